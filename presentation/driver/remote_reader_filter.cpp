// The service's writer-side filtering of one written sample.
#include "presentation/driver/remote_reader_filter.h"

#include <cstring>

#include "containers/cursor.h"
#include "presentation/driver/writer_history_driver_internal.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
// Table names for the log messages, such as the modify failure reported by open.
constexpr const char *FILTERED_TYPE_WRITER = "pres filtered type writer";
constexpr const char *WRITER_MATCH = "pres writer matching remote reader";
constexpr const char *REMOTE_READER = "pres psRemoteReader";
constexpr const char *FILTERED_WRR = "pres filtered writer remote reader";

// Ends the ordered table walks below: they start at a writer's first record and stop at the first
// key for which this is false.
bool sameWriter(const PRESPsServiceEndpointKey &a, const PRESPsServiceEndpointKey &b) {
  return a.groupObjectId == b.groupObjectId && a.objectId == b.objectId;
}

// Every filtered bit set: a reader passes only where a later step clears its bit.
void setAllFiltered(COMMENDFilterStatusEx *s) {
  s->resultMask = 0xFFFFFFFFu;
  if (s->extension != nullptr) {
    // The resultMask of extension entry 0 is used as the entry count, itself included, so filter
    // bits begin at entry 1. A count of 3 means entries 1 and 2 are set.
    for (uint32_t k = 1; k < s->extension[0].resultMask; ++k) {
      s->extension[k].resultMask = 0xFFFFFFFFu;
    }
  }
}

// Moves an entry to the front of the list of passed readers, so the last one pushed comes first.
// Without a list the node is left untouched.
void pushEntry(REDAInlineList *list, REDAInlineListNode *node) {
  if (list == nullptr) return;
  // The node may still be linked from an earlier sample. It can be in one list at a time, so it is
  // unlinked before its links are initialized again.
  if (node->inlineList != nullptr) {
    REDAInlineList_removeNodeEA(node->inlineList, node);
  }
  REDAInlineListNode_init(node);
  REDAInlineList_addNodeToFrontEA(list, node);
}

bool hasCompiledFilter(const PRESPsServiceWrrRW *match) {
  return match->_contentFilterPolicy != nullptr && match->_contentFilterPolicy->handle != nullptr;
}

// The cursors of one walk, finished last first on every way out.
struct Cursors {
  // Room for the two cursors PRESPsService_filterRemoteReaders starts itself; a third would need a
  // larger array. The cursors it receives from its caller are not put here and stay open.
  REDACursor *stack[2] = {};
  int count = 0;
  ~Cursors() {
    while (count > 0) REDACursor_finish(stack[--count]);
  }
};

// Opens a record's read-write area by weak reference on a cursor: null when the record is gone
// (gone true) or cannot be opened ("!modify %s", gone false).
template <typename RW>
RW *open(REDACursor *cursor, const REDAWeakReference *wr, const char *table, const char *method, bool *gone) {
  *gone = false;
  // A missing record is told apart from a failure so that callers can skip a reader that has left
  // and still fail on a real error.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, wr)) {
    *gone = true;
    return nullptr;
  }
  RW *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
  }
  // On success the area stays open, and the caller must call REDACursor_finishReadWriteArea before
  // moving on, on its early exits too.
  return rw;
}

}  // namespace

int PRESPsServiceRemoteReaderRW_isContentFiltered(const PRESPsServiceRemoteReaderRW *rw) {
  return rw->contentFilterProperty.filterExpression != nullptr && rw->contentFilterProperty.filterExpression[0] != 0
             ? 1
             : 0;
}

// Returns 1 when all steps completed. A return of 0 can come after bits have been changed and
// entries pushed, so the status and the list are a full result only with 1. Each step adds to the
// same two outputs: a cleared filter bit for a passing reader that has an index, and its node in
// the list.
int PRESPsService_filterRemoteReaders(PRESPsService *me, const PRESPsServiceEndpointKey *writerKey,
                                      REDACursor *remoteReaderCursor, REDACursor *matchCursor, int evaluateOnSerialize,
                                      const void *sample, QEXCdrStream *serializedSample,
                                      const PRESFilterSampleInfo *metaData, PRESPsServiceWriterRW *rwWriter,
                                      ZOVA_WriterHistory_Instance *instance, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_filterRemoteReaders";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, writerKey == nullptr, "writerKey == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteReaderCursor == nullptr, "remoteReaderCursor == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, matchCursor == nullptr, "matchCursor == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwWriter == nullptr || rwWriter->_filterStatus == nullptr, "rwWriter == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, metaData == nullptr, "metaData == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, evaluateOnSerialize == 1 && serializedSample == nullptr,
                    "(evaluateOnSerialize == (1) && serializedSample == ((void *)0))", return 0);
  // 2. The cursors of the filter types and of the match records.
  Cursors cursors;
  REDACursor *typeCursor = PRESParticipantTable_startCursor(me->tables.filteredTypeWriterCursor, worker, METHOD,
                                                            FILTERED_TYPE_WRITER, false);
  if (typeCursor == nullptr) return 0;
  // Registered at once, so that a failure to start the second cursor still finishes this one.
  cursors.stack[cursors.count++] = typeCursor;
  REDACursor *wrrCursor = PRESParticipantTable_startCursor(me->tables.writerMatchCursor[0], worker, METHOD,
                                                           WRITER_MATCH, false);
  if (wrrCursor == nullptr) return 0;
  cursors.stack[cursors.count++] = wrrCursor;
  COMMENDFilterStatusEx *status = rwWriter->_filterStatus;
  REDAInlineList *passed = status->filteredReaders;
  PRESWriterHistoryDriver *driver = rwWriter->_whDriver;
  // 3. The instance's cache of key-only readers is valid for one filter epoch.
  const bool useCache = instance != nullptr && instance->filterEpoch == rwWriter->_filterEpoch;
  // The list was built under another epoch and is emptied before the reader-level step fills it
  // again; otherwise readers that passed older filters would stay in it. With the instance at
  // epoch 4 and the writer at 5, this sample rebuilds the list and the next one of the same
  // instance can use it.
  if (!useCache && instance != nullptr && driver != nullptr && driver->_keyOnlyReaderPool != nullptr) {
    PRESWriterHistoryDriver_resetFilteredReaderList(driver, instance);
  }
  // 4.
  if (useCache || rwWriter->_filterOptimization) {
    // Some rejected readers are not visited below: type-level cookies name passing readers alone,
    // and with the cache key-only readers missing from the list are skipped. Starting with every
    // bit filtered gives them the right result. In the remaining case the bits start as the caller
    // left them.
    setAllFiltered(status);
  }
  // 5. Type-level evaluation.
  PRESFilteredTypeWriterKey typeKey{};
  // The walk begins at the first record not below this key, and the records of one writer follow
  // each other, so the writer check in the loop ends it.
  typeKey.writerKey = *writerKey;
  REDAWeakReference_setInvalid(&typeKey.filterNameWR);
  for (int more = REDACursor_gotoKeyLargerOrEqual(typeCursor, nullptr, &typeKey); more;
       more = REDACursor_gotoNext(typeCursor)) {
    const auto *key = static_cast<const PRESFilteredTypeWriterKey *>(REDACursor_getKey(typeCursor));
    if (key == nullptr || !sameWriter(key->writerKey, *writerKey)) break;
    const auto *ro = static_cast<const PRESFilteredTypeWriterRO *>(REDACursor_getReadOnlyArea(typeCursor));
    const PRESContentFilter &filter = ro->presContentFilter;
    // Both sides must agree: a filter type that cannot read serialized data gets the plain sample
    // even when the caller asked for serialized evaluation.
    const bool onSerialized = filter.evaluateOnSerializedEnabled && evaluateOnSerialize;
    auto *cookies = static_cast<PRESContentFilterCookieSeq *>(filter.writerEvaluate(
        filter.filterData, ro->reservedData, onSerialized ? static_cast<const void *>(serializedSample) : sample,
        metaData));
    // Null means the evaluation failed. A sample that passes no reader is reported by a sequence
    // of length 0, for which the loop below does nothing.
    if (cookies == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "writer evaluate failed");
      return 0;
    }
    for (uint32_t c = 0; c < cookies->_length; ++c) {
      const PRESContentFilterCookie *cookie = cookies->_buffer != nullptr ? &cookies->_buffer[c] : nullptr;
      // A cookie must hold at least the weak reference, since that is what leads to the reader's
      // match record.
      if (cookie == nullptr || cookie->_buffer == nullptr || cookie->_length < sizeof(REDAWeakReference)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "error retrieving cookie");
        return 0;
      }
      PRESContentFilterCookieData data{};
      // The bytes are copied into a zeroed local, so the cookie buffer needs no particular
      // alignment. A cookie that holds just the weak reference leaves readerGuid zero, and octets
      // beyond the structure are ignored.
      std::memcpy(&data, cookie->_buffer,
                  cookie->_length < sizeof(data) ? cookie->_length : sizeof(data));
      bool gone = false;
      auto *match = open<PRESPsServiceWrrRW>(wrrCursor, &data.matchWR, WRITER_MATCH, METHOD, &gone);
      if (gone) {
        if (filter.writerFinalize != nullptr) {
          // The match record has gone while the filter still names the reader. The filter is
          // handed the cookie's data to finalize that reader, and the other cookies are still
          // processed.
          filter.writerFinalize(filter.filterData, ro->reservedData, &data);
        }
        continue;
      }
      if (match == nullptr) return 0;
      // A reader without a filter index has no bit to clear but is still added to the passed list.
      if (match->_filterIndex != PRES_PS_SERVICE_NO_FILTER_INDEX) {
        PRESFilterStatus_setIndexFiltered(status, match->_filterIndex, 0);
      }
      pushEntry(passed, &match->_writerFilterNode);
      REDACursor_finishReadWriteArea(wrrCursor);
    }
    if (filter.writerReturnLoan != nullptr) {
      // The cookies are on loan from the filter, so they go back after the last one has been read.
      filter.writerReturnLoan(filter.filterData, ro->reservedData, cookies);
    }
  }
  // 6. Reader-level evaluation; with the cache only the readers whose filters are not key-only.
  bool insertFailed = false;
  PRESFilteredWrrKey readerKey{};
  readerKey.writerKey = *writerKey;
  readerKey.filterIndex = 0;
  // The loop checks the writer and not these two flags, so the start position alone decides who is
  // skipped. Starting at notWriterCompiled 1 leaves out the readers covered by the type-level
  // step, and notKeyOnly 1 leaves out the cached ones. This relies on the table's key order
  // placing records with flag 0 ahead of those with 1; a change of that order would evaluate
  // readers twice or miss them.
  readerKey.notWriterCompiled = 1;
  readerKey.notKeyOnly = useCache ? 1 : 0;
  for (int more = REDACursor_gotoKeyLargerOrEqual(matchCursor, nullptr, &readerKey); more;
       more = REDACursor_gotoNext(matchCursor)) {
    const auto *key = static_cast<const PRESFilteredWrrKey *>(REDACursor_getKey(matchCursor));
    if (key == nullptr || !sameWriter(key->writerKey, *writerKey)) break;
    const auto *ro = static_cast<const PRESFilteredWrrRO *>(REDACursor_getReadOnlyArea(matchCursor));
    bool gone = false;
    auto *reader = open<PRESPsServiceRemoteReaderRW>(remoteReaderCursor, &ro->remoteReaderWR,
                                                     REMOTE_READER, METHOD, &gone);
    if (gone) continue;
    if (reader == nullptr) return 0;
    auto *match = open<PRESPsServiceWrrRW>(wrrCursor, &ro->matchWR, WRITER_MATCH, METHOD, &gone);
    if (match == nullptr) {
      // The reader's area is already open here, so it is closed both when the match record has
      // gone and when it cannot be opened.
      REDACursor_finishReadWriteArea(remoteReaderCursor);
      if (gone) continue;
      return 0;
    }
    const int32_t i = static_cast<int32_t>(key->filterIndex);
    // A reader with no filter expression, no compiled filter or no index is not evaluated: it
    // counts as passing and no filter bit is written for it.
    bool passes = true;
    if (PRESPsServiceRemoteReaderRW_isContentFiltered(reader) && hasCompiledFilter(match) &&
        i != PRES_PS_SERVICE_NO_FILTER_INDEX) {
      const PRESContentFilterPolicy *policy = match->_contentFilterPolicy;
      PRESFilterStatus_setIndexFiltered(status, i, 0);
      // The serialized form is used when the caller asks for it, the policy enables it and the
      // policy supplies the function; failing one of these, the plain sample is evaluated. A
      // non-zero verdict means the reader passes.
      const int verdict = evaluateOnSerialize && policy->evaluateOnSerializedEnabled && policy->evaluateOnSerialized != nullptr
                              ? policy->evaluateOnSerialized(policy->filterData, policy->handle, serializedSample, metaData)
                              : policy->evaluate(policy->filterData, policy->handle, sample, metaData);
      if (!verdict) {
        PRESFilterStatus_setIndexFiltered(status, i, 1);
        passes = false;
      }
    }
    if (passes && passed != nullptr) {
      // The list node and the weak reference for the cache live in this record's read-write area,
      // so it has to be opened before either is used.
      auto *entry = static_cast<PRESFilteredWrrRW *>(REDACursor_modifyReadWriteArea(matchCursor, nullptr));
      if (entry == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, FILTERED_WRR);
        REDACursor_finishReadWriteArea(wrrCursor);
        REDACursor_finishReadWriteArea(remoteReaderCursor);
        return 0;
      }
      // Readers whose filter reads only key fields get the same verdict for every sample of the
      // instance, so those that pass are remembered. With the cache in use the walk started beyond
      // them, so none is added twice.
      if (key->notKeyOnly == 0 && instance != nullptr && !insertFailed && driver != nullptr &&
          driver->_keyOnlyReaderPool != nullptr) {
        // The record's own reference, which the service keeps in it for key-only readers.
        if (!PRESWriterHistoryDriver_addFilteredReaderToInstance(driver, instance, &entry->filteredwrrWR)) {
          PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "reader to the filtered reader list");
          // The sample itself is still filtered correctly. The flag stops further inserts and
          // keeps the epoch from advancing below, so the incomplete list is not taken for a valid
          // cache and the next sample rebuilds it.
          insertFailed = true;
        }
      }
      pushEntry(passed, &entry->node);
      REDACursor_finishReadWriteArea(matchCursor);
    }
    REDACursor_finishReadWriteArea(wrrCursor);
    REDACursor_finishReadWriteArea(remoteReaderCursor);
  }
  // 7. The cached key-only readers pass without evaluation.
  if (useCache) {
    REDAInlineListNode *node = REDAInlineList_getFirst(&instance->keyOnlyFilteredReadersList);
    while (node != nullptr) {
      // Read before the node is handled, because the removal below takes the node out of the list.
      REDAInlineListNode *next = node->next;
      auto *cached = reinterpret_cast<PRESWriterHistoryDriverKeyOnlyReaderNode *>(node);
      if (!REDACursor_gotoWeakReference(matchCursor, nullptr, &cached->filteredwrrWR)) {
        if (driver != nullptr) {
          // The reader's record no longer exists, so its entry is dropped from the instance and
          // later samples do not look it up again.
          PRESWriterHistoryDriver_removeFilteredReaderFromInstance(driver, instance, cached);
        }
        node = next;
        continue;
      }
      const auto *key = static_cast<const PRESFilteredWrrKey *>(REDACursor_getKey(matchCursor));
      const auto *ro = static_cast<const PRESFilteredWrrRO *>(REDACursor_getReadOnlyArea(matchCursor));
      bool gone = false;
      auto *reader = open<PRESPsServiceRemoteReaderRW>(remoteReaderCursor, &ro->remoteReaderWR,
                                                       REMOTE_READER, METHOD, &gone);
      if (reader == nullptr) return 0;
      auto *match = open<PRESPsServiceWrrRW>(wrrCursor, &ro->matchWR, WRITER_MATCH, METHOD, &gone);
      if (match == nullptr) {
        REDACursor_finishReadWriteArea(remoteReaderCursor);
        return 0;
      }
      if (PRESPsServiceRemoteReaderRW_isContentFiltered(reader) && hasCompiledFilter(match) &&
          key->filterIndex != static_cast<uint32_t>(PRES_PS_SERVICE_NO_FILTER_INDEX)) {
        auto *entry = static_cast<PRESFilteredWrrRW *>(REDACursor_modifyReadWriteArea(matchCursor, nullptr));
        if (entry != nullptr) {
          // All bits were set to filtered at the start when the cache is used, so a cached reader
          // needs its own bit cleared to pass.
          PRESFilterStatus_setIndexFiltered(status, static_cast<int32_t>(key->filterIndex), 0);
          pushEntry(passed, &entry->node);
          REDACursor_finishReadWriteArea(matchCursor);
        }
      }
      REDACursor_finishReadWriteArea(wrrCursor);
      REDACursor_finishReadWriteArea(remoteReaderCursor);
      node = next;
    }
  }
  // 8. The cache now belongs to the writer's epoch.
  if (!useCache && instance != nullptr && !insertFailed) {
    // Done last, after the list has been rebuilt, so an early return leaves the old epoch and the
    // next sample evaluates again. It is also skipped after a failed insert. Once the epochs
    // match, later samples of this instance take the cached path until the writer's epoch changes.
    instance->filterEpoch = rwWriter->_filterEpoch;
  }
  return 1;
}
