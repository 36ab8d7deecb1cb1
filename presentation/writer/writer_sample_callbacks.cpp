// The sample callbacks of the writer sample listener.
#include "presentation/writer/writer_sample_callbacks.h"

#include <cstring>

#include "containers/cursor.h"
#include "history/writer_history.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/records/match_record.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_loaned_sample.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"
#include "rtps/filter_status.h"
#include "rtps/writer_info.h"

namespace {

// Answers the protocol writers' calls about a local writer's samples: lending one, taking it back,
// serializing it on demand, giving back its serialized bytes and collecting writer information.
// Each callback gets the service from the listener and the writer's record through a callback
// scope, and returns 0 when there is no record. A lent sample is a view over a history sample; the
// protocol holds its generator part, from which later callbacks find the view again. Every sample
// lent by a data request needs a loan finish, which ends the history's loan and then the view's.
// Serializing and returning buffers work on the view in between, through a separate
// nested-callback cursor.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int32_t NO_FILTER_INDEX = PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX;
constexpr int32_t REFILTER_ON_DEMAND = 2;
constexpr int32_t GROUP_ACCESS_SCOPE = 2;
constexpr int FILTERED_WRR_CURSOR_DATA_REQUEST = 1;
constexpr int MATCH_CURSOR_DATA_REQUEST = 1;

PRESPsService *serviceOf(COMMENDWriterSampleListener *listener) {
  // Relies on listenerData holding the service, as the initialization below sets it.
  return static_cast<PRESPsService *>(listener->listenerData);
}

// Bit 0 of a protocol filter status: the first word says rejected, the second not evaluated.
void markNotEvaluated(uint32_t *filterStatus) {
  // A null status is accepted, because the protocol may ask without wanting a filter result. The
  // first word is left as it was.
  if (filterStatus != nullptr) filterStatus[1] |= 1u;
}

// The reader filter to evaluate on demand for the filter index: the content filter of the match
// that the index's filtered-reader record names, or null when no record has the index. 0 after a
// logged failure to reach the match.
int findReaderFilter(PRESPsService *service, PRESPsServiceCursors &cursors, const PRESPsServiceEndpointKey &writerKey,
                     int32_t filterIndex, const PRESContentFilterPolicy **filter, const char *method) {
  *filter = nullptr;
  // Both cursors belong to the caller's set and stay open after this function returns.
  REDACursor *filtered = cursors.start(service->tables.filteredWriterRemoteReaderCursor[FILTERED_WRR_CURSOR_DATA_REQUEST],
                                       PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME, false);
  if (filtered == nullptr) return 0;
  REDACursor *matches = cursors.start(service->tables.writerMatchCursor[MATCH_CURSOR_DATA_REQUEST],
                                      PRES_PS_WRITER_MATCH_TABLE_NAME, false);
  if (matches == nullptr) return 0;
  // The key ends in two flags that the caller does not know, so the four combinations are tried in
  // turn and the first record found wins. An index stored with flags 1 and 0 is found at the third
  // lookup.
  static constexpr int32_t FLAG_PAIRS[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const PRESFilteredWrrRO *ro = nullptr;
  for (const auto &pair : FLAG_PAIRS) {
    const PRESFilteredWrrKey key = {writerKey, static_cast<uint32_t>(filterIndex), pair[0], pair[1]};
    if (REDACursor_gotoKeyEqual(filtered, nullptr, &key)) {
      ro = static_cast<const PRESFilteredWrrRO *>(REDACursor_getReadOnlyArea(filtered));
      if (ro != nullptr) break;
    }
  }
  // An index without a record is not a failure: the caller gets 1 and a null filter, and its
  // request goes on without one.
  if (ro == nullptr) return 1;
  if (!REDACursor_gotoWeakReference(matches, nullptr, &ro->matchWR)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
    return 0;
  }
  // The area is taken only to read the policy pointer, which may itself be null, and is finished
  // again before returning.
  auto *match = static_cast<PRESPsServiceWrrRW *>(REDACursor_modifyReadWriteArea(matches, nullptr));
  if (match == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
    return 0;
  }
  *filter = match->_contentFilterPolicy;
  REDACursor_finishReadWriteArea(matches);
  return 1;
}

// The index of the sample's serialized-data entry for the encapsulation: the current one when it
// has it, else the first that has it (made current); -1 after "!matching encapsulation id".
int32_t selectEncapsulation(const PRESPsServiceLoanedSample *view, uint16_t encapsulationId, const char *method) {
  ZOVA_WriterHistory_Sample *s = view->historySample;
  const int32_t count = view->serializedDataCount;
  const int32_t current = s->encapsulationIndex;
  // The bounds are checked first because the stored index need not fit this view's entries. With
  // two entries and entry 0 current, a request for the second one's id falls through to the loop,
  // which makes 1 current; repeating the request then returns here.
  if (current >= 0 && current < count && s->serializedData[current].encapsulationId == encapsulationId) {
    return current;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (s->serializedData[i].encapsulationId == encapsulationId) {
      s->encapsulationIndex = i;
      return i;
    }
  }
  PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "matching encapsulation id");
  return -1;
}

// The result points at the sample's own cookie bytes, so it is usable only as long as the sample
// is. A negative stored length, such as -1, becomes 0, which the serialize callback rejects as an
// empty cookie.
PRESSequenceOctet cookieOf(const ZOVA_WriterHistory_Sample *s) {
  const uint32_t length = s->cookie.length > 0 ? static_cast<uint32_t>(s->cookie.length) : 0;
  return {length, length, reinterpret_cast<uint8_t *>(s->cookie.pointer)};
}

// Adds the information of the writer's session to the list; 0 after the logged failure.
bool addWriterInfo(MIGRtpsWriterInfoList *list, PRESPsServiceWriterRW *rw, int32_t sessionId, const char *method) {
  MIGRtpsWriterInfo *info = nullptr;
  // A driver that reports success but leaves the pointer null counts as a failure too, so the list
  // never receives a null entry.
  if (!PRESWriterHistoryDriver_getWriterInfo(rw->_whDriver, &info, sessionId) || info == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "getWriterInfo");
    return false;
  }
  if (!MIGRtpsWriterInfoList_addWriterInfo(list, info)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "addWriterInfo");
    return false;
  }
  return true;
}

}  // namespace

// Fills the service's own listener record. listenerData matters as much as the functions, since
// every callback finds its service through it.
void PRESPsService_initWriterSampleCallbacks(PRESPsService *service) {
  COMMENDWriterSampleListener &l = service->protocolListeners.writerSampleListener;
  l.onDataRequest = &PRESPsService_writerSampleListenerOnDataRequest;
  l.onDataLoanFinish = &PRESPsService_writerSampleListenerOnDataLoanFinish;
  l.onSerializeSample = &PRESPsService_writerSampleListenerOnSerializeSample;
  l.onReturnSerializationBuffer = &PRESPsService_writerSampleListenerOnReturnSerializationBuffer;
  l.onWriterInfoListRequest = &PRESPsService_writerSampleListenerOnWriterInfoListRequest;
  l.listenerData = service;
}

// Chooses the filter index, finds the reader filter if it must be evaluated now, asks the history
// driver, reports the filter result and lends the sample as a view. A nonzero return with
// *dataValid at 0 means the request worked but there is nothing to send; *sample is then not set.
// keepDuration, filterStatus and the two virtual sequence numbers may be null.
int PRESPsService_writerSampleListenerOnDataRequest(
    COMMENDWriterSampleListener *listener, MIGGeneratorSample **sample, int *dataValid,
    REDASequenceNumber *firstRelevantSn, REDASequenceNumber *nextRelevantSn, REDASequenceNumber *firstRelevantVirtualSn,
    REDASequenceNumber *nextRelevantVirtualSn, void *keepDuration, const COMMENDWriterInfo *storage,
    const REDASequenceNumber *requestSn, int32_t filterIndex, uint32_t *filterStatus, const QEXNtpTime *now,
    const MIGRtpsGuid *remoteReaderGuid, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnDataRequest";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || sample == nullptr || dataValid == nullptr || firstRelevantSn == nullptr ||
                        nextRelevantSn == nullptr || storage == nullptr || requestSn == nullptr || worker == nullptr,
                    "listener == ((void *)0) || sample == ((void *)0) || dataValid == ((void *)0) || "
                    "firstRelevantSn == ((void *)0) || nextRelevantSn == ((void *)0) || storage == ((void *)0) || "
                    "requestSn == ((void *)0) || worker == ((void *)0)",
                    return 0);
  *dataValid = 0;
  PRESPsService *service = serviceOf(listener);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  const int32_t sessionId = scope.sessionId();

  // No reader filter applies to the answers of a topic query.
  int32_t index = filterIndex;
  // With a locator filter of 2 entries, sessions 0 to 2 keep the reader's filter index, and
  // sessions from 3 on count as topic-query sessions and lose it.
  if (rw->_topicQueryDispatch.enable &&
      static_cast<uint32_t>(sessionId) >= rw->_locatorFilter._seq_length + 1u) {
    index = NO_FILTER_INDEX;
  }
  // Declared at function level so that the match cursor stays open until the driver has used
  // readerFilter, which comes from the match record.
  PRESPsServiceCursors filterCursors(worker, METHOD);
  const PRESContentFilterPolicy *readerFilter = nullptr;
  // The filter is looked up only when the history refilters on demand or the number of reader
  // filters is unlimited. Otherwise the driver is asked with the index and a null filter.
  if (index != NO_FILTER_INDEX && (rw->_history.refilter == REFILTER_ON_DEMAND ||
                                   PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters(rw, nullptr) == -1)) {
    const auto *writerKey = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(scope.cursor()));
    if (writerKey == nullptr ||
        !findReaderFilter(service, filterCursors, *writerKey, index, &readerFilter, METHOD)) {
      // Tells the protocol that there is no filter result, so it does not take an old one for the
      // answer to this request.
      markNotEvaluated(filterStatus);
      return 0;
    }
  }
  if (keepDuration != nullptr) {
    PRESWriterHistoryDriver_scaleSampleKeepDuration(rw->_whDriver, static_cast<const QEXNtpTime *>(keepDuration));
  }

  // The writer's own filter status keeps its allocated indexes as clear "no result" bits; the
  // driver leaves the request's result for the index there.
  COMMENDFilterStatusEx scratch{0, 0xFFFFFFFFu, nullptr, nullptr, nullptr};
  COMMENDFilterStatusEx *writerStatus = rw->_filterStatus != nullptr ? rw->_filterStatus : &scratch;
  // Read before the request, because the driver writes its result into the same status and may
  // change this bit.
  const bool allocated = index != NO_FILTER_INDEX && index >= 0 && PRESFilterStatus_isIndexEvaluated(writerStatus, index);
  int32_t before[2];
  // Must be read before the driver call: the queue check further down compares the counts from
  // before and after the request.
  PRESPsService_getWriterNonReclaimableCounts(rw, before);
  REDASequenceNumber firstVirtual{}, nextVirtual{};
  ZOVA_WriterHistory_Sample *historySample = nullptr;
  // The caller's virtual number outputs are optional, so local ones take their place when they are
  // null.
  int result = PRESWriterHistoryDriver_requestData(
      rw->_whDriver, &historySample, dataValid, firstRelevantSn, nextRelevantSn,
      firstRelevantVirtualSn != nullptr ? firstRelevantVirtualSn : &firstVirtual,
      nextRelevantVirtualSn != nullptr ? nextRelevantVirtualSn : &nextVirtual, requestSn, remoteReaderGuid, index,
      writerStatus, readerFilter, sessionId, now, worker);
  if (filterStatus != nullptr) {
    // The writer's status has one bit for each index, while the caller's answer sits in bit 0. For
    // index 5, evaluated and rejected, bit 0 of the second word is cleared and bit 0 of the first
    // is set; evaluated and passed clears both. The other bits keep their values.
    if (index != NO_FILTER_INDEX && index >= 0 && PRESFilterStatus_isIndexEvaluated(writerStatus, index)) {
      filterStatus[1] &= ~1u;
      filterStatus[0] = (filterStatus[0] & ~1u) | (PRESFilterStatus_isIndexFiltered(writerStatus, index) ? 1u : 0u);
    } else {
      markNotEvaluated(filterStatus);
    }
  }
  // Puts the clear bit back for an index that had it before the request. Without this, a request
  // that left no result would make the index look unallocated to the next one.
  if (allocated) PRESFilterStatus_setIndexEvaluated(writerStatus, index, 1);
  int32_t after[2];
  PRESPsService_getWriterNonReclaimableCounts(rw, after);
  // Done before the early return below, so a change in the counts is also noticed when the request
  // failed or gave no data.
  if (rw->_isReliable) {
    PRESPsService_checkReliableQueueStatus(service, rw, before[0], after[0], before[1], after[1], worker);
  }
  // The driver's result is passed on unchanged, since a request without valid data can still be a
  // success whose relevant sequence numbers the caller needs. A missing sample clears *dataValid
  // even if the driver had set it.
  if (!result || !*dataValid || historySample == nullptr) {
    *dataValid = 0;
    return result;
  }
  historySample->writerInlineQos =
      rw->immutableInlineQos._length >= 1 ? reinterpret_cast<const char *>(rw->immutableInlineQos._buffer) : nullptr;
  PRESPsServiceLoanedSample *view = PRESPsServiceLoanedSample_lend(rw, historySample, METHOD);
  if (view == nullptr) {
    // The protocol gets nothing it could give back: the history's loan ends here.
    PRESWriterHistoryDriver_finish(rw->_whDriver, historySample, now, worker);
    *dataValid = 0;
    return 0;
  }
  *sample = &view->generator;
  return result;
}

// Ends a loan made by the data request. The sample must be the generator part of a lent view,
// because the view is worked out from it. When the writer's record is gone, neither the view nor
// the history is touched.
int PRESPsService_writerSampleListenerOnDataLoanFinish(COMMENDWriterSampleListener *listener,
                                                       MIGGeneratorSample *sample, const COMMENDWriterInfo *storage,
                                                       REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnDataLoanFinish";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || storage == nullptr || sample == nullptr || worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || sample == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(listener);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  PRESPsServiceLoanedSample *view = PRESPsServiceLoanedSample_fromGenerator(sample);
  int32_t before[2];
  // Finishing a loan can change the counts, so they are read on both sides of it, as in the data
  // request.
  PRESPsService_getWriterNonReclaimableCounts(rw, before);
  PRESWriterHistoryDriver_finish(rw->_whDriver, view->historySample, nullptr, worker);
  int32_t after[2];
  PRESPsService_getWriterNonReclaimableCounts(rw, after);
  if (rw->_isReliable) {
    PRESPsService_checkReliableQueueStatus(service, rw, before[0], after[0], before[1], after[1], worker);
  }
  // Comes after the history's finish, which still reads the history sample through the view.
  PRESPsServiceLoanedSample_return(rw, view);
  return 1;
}

// Fills the serialized-data entry for one encapsulation of a lent sample, first asking the
// application for the data if the sample was written with only a cookie. Returns 1 only when the
// driver serialized the sample.
int PRESPsService_writerSampleListenerOnSerializeSample(COMMENDWriterSampleListener *listener,
                                                        const COMMENDWriterInfo *storage, MIGGeneratorSample *sample,
                                                        uint16_t encapsulationId, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnSerializeSample";
  PRES_precondition(SUB, METHOD, listener == nullptr || storage == nullptr || sample == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || sample == ((void *)0)", return 0);
  PRESPsServiceWriterCallbackScope scope(serviceOf(listener), storage, PRES_PS_SERVICE_WRITER_CURSOR_NESTED_CALLBACK,
                                         METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  PRESPsServiceLoanedSample *view = PRESPsServiceLoanedSample_fromGenerator(sample);
  ZOVA_WriterHistory_Sample *s = view->historySample;

  // A sample written without its data: the application turns the cookie into the data.
  PRESPsWriterListener *l = rw->listener;
  const PRESSequenceOctet cookie = cookieOf(s);
  void *lentData = nullptr;
  // Only a sample flagged as carrying data needs the application here. One without the flag is
  // serialized with its null data pointer.
  if (s->userData == nullptr && (s->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_DATA) != 0) {
    // The cookie is all the application gets to tell which data is wanted, so an empty one fails
    // before the listener is called.
    if (cookie._length == 0) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s, "zero length cookie");
      return 0;
    }
    if (l != nullptr && l->onDataRequest != nullptr) {
      // The listener holds the callback under another function type, so it is cast to the type it
      // is called with. Without a callback userData stays null and the next check ends the call.
      s->userData = reinterpret_cast<PRESPsWriterListener_DataRequestFunction>(l->onDataRequest)(l, rw->_endpoint,
                                                                                                 &cookie, worker);
    }
    if (s->userData == nullptr) {
      PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_s, "data to serialize is NULL");
      return 0;
    }
    // Set only for data the application has just lent; data that came with the sample leaves it
    // null and is not handed to onDataReturn below.
    lentData = const_cast<void *>(s->userData);
  }

  int result = 0;
  const int32_t index = selectEncapsulation(view, encapsulationId, METHOD);
  if (index >= 0) {
    // The driver writes into the buffer of the chosen history entry directly, not into a copy.
    if (PRESWriterHistoryDriver_serializeSample(rw->_whDriver, nullptr, &s->serializedData[index].buffer, s,
                                                encapsulationId, worker)) {
      result = 1;
    } else {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "serialize sample");
    }
    // Runs after a failure as well, since the driver may have changed the entry's buffer, and the
    // protocol works with the view rather than the history sample.
    PRESPsServiceLoanedSample_syncSerializedData(view);
  }
  // Data the application lent goes back to it, whatever the serialization gave.
  if (lentData != nullptr) {
    if (l != nullptr && l->onDataReturn != nullptr) {
      reinterpret_cast<PRESPsWriterListener_DataReturnFunction>(l->onDataReturn)(l, rw->_endpoint, lentData, &cookie,
                                                                                 worker);
    }
    // The sample must not keep a pointer to data that has been given back. With userData null
    // again, a later serialization asks for the data once more with the same cookie.
    s->userData = nullptr;
  }
  return result;
}

// Gives the driver back the serialized bytes of one encapsulation of a lent sample. Returns 0 when
// no entry has that encapsulation or the driver refuses the buffer.
int PRESPsService_writerSampleListenerOnReturnSerializationBuffer(COMMENDWriterSampleListener *listener,
                                                                  const COMMENDWriterInfo *storage,
                                                                  MIGGeneratorSample *sample,
                                                                  uint16_t encapsulationId, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnReturnSerializationBuffer";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || storage == nullptr || sample == nullptr || worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || sample == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsServiceWriterCallbackScope scope(serviceOf(listener), storage, PRES_PS_SERVICE_WRITER_CURSOR_NESTED_CALLBACK,
                                         METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  // Without its writer's record the view may be gone with the writer: nothing is touched.
  if (rw == nullptr) return 0;
  PRESPsServiceLoanedSample *view = PRESPsServiceLoanedSample_fromGenerator(sample);
  ZOVA_WriterHistory_Sample *s = view->historySample;
  int result = 0;
  const int32_t index = selectEncapsulation(view, encapsulationId, METHOD);
  if (index >= 0) {
    // A reference, so the reset below empties the history's entry itself.
    REDABuffer &buffer = s->serializedData[index].buffer;
    if (PRESWriterHistoryDriver_returnSerializationBuffer(rw->_whDriver, nullptr, &buffer, encapsulationId, worker)) {
      // Emptied only after the driver took the buffer, so it cannot be used or returned a second
      // time; after a failure the entry keeps it.
      buffer = {0, nullptr};
      result = 1;
    } else {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "return serialization buffer");
    }
    PRESPsServiceLoanedSample_syncSerializedData(view);
  }
  // Cleared whatever the result, even when no entry matched the encapsulation.
  s->userData = nullptr;
  return result;
}

// Collects writer information into a list that lives in the writer's group, and gives the caller a
// pointer to it. Every request empties and refills that list, so a result holds only until the
// next request from any writer of the same group. sessionId counts only when a single writer is
// reported.
int PRESPsService_writerSampleListenerOnWriterInfoListRequest(COMMENDWriterSampleListener *listener,
                                                              const COMMENDWriterInfo *storage,
                                                              MIGRtpsWriterInfoList **list, int32_t sessionId,
                                                              REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnWriterInfoListRequest";
  PRES_precondition(SUB, METHOD, listener == nullptr || storage == nullptr || list == nullptr || worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || list == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(listener);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  PRESPsWriterGroup *group = rw->_endpoint->_group;
  if (group == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
    return 0;
  }
  MIGRtpsWriterInfoList *infoList = &group->writerInfoList;
  // Without this the entries of the previous request would stay in the list beside the new ones.
  if (!MIGRtpsWriterInfoList_removeAllWriterInfo(infoList)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "removeAllWriterInfo");
    return 0;
  }
  // Outside group access scope, and for service kind 1 even inside it, the answer is just the
  // requested session of this writer.
  if (rw->_groupAccessScope != GROUP_ACCESS_SCOPE || rw->_serviceKind == 1) {
    if (!addWriterInfo(infoList, rw, sessionId, METHOD)) return 0;
    *list = infoList;
    return 1;
  }

  // Group access scope: every session of every enabled writer of the group, in key order.
  const REDAWeakReference groupWR = group->selfReference;
  // The walk below takes the read-write area of every writer in the group, this one included, so
  // the scope's own hold ends first.
  if (!scope.unfreeze()) return 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor =
      cursors.start(PRESPsService_getGroupCursor(service, MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_GROUP_CURSOR_ITERATION),
                    PRES_PS_WRITER_GROUP_TABLE_NAME, false);
  if (groupCursor == nullptr) return 0;
  // A group that can no longer be reached is logged as a status message, not as an error, but
  // still fails the request.
  if (!REDACursor_gotoWeakReference(groupCursor, nullptr, &groupWR)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &PRESLog_GOTO_WR_FAILURE_s,
                PRES_PS_WRITER_GROUP_TABLE_NAME);
    return 0;
  }
  // The area's content is not used; the record is held only while its key is read.
  if (REDACursor_modifyReadWriteArea(groupCursor, nullptr) == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
    return 0;
  }
  const auto *groupKey = static_cast<const PRESPsServiceGroupKey *>(REDACursor_getKey(groupCursor));
  // The id is copied while the record is held. A null key is reported only after the area is
  // finished, so both outcomes let the group record go.
  const uint32_t groupObjectId = groupKey != nullptr ? groupKey->objectId : 0;
  REDACursor_finishReadWriteArea(groupCursor);
  if (groupKey == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
    return 0;
  }
  REDACursor *writers = cursors.start(
      PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_WRITER_CURSOR_NESTED_CALLBACK),
      PRES_PS_WRITER_TABLE_NAME, false);
  if (writers == nullptr) return 0;
  // The walk relies on keys being ordered by group first and then by object id. For group 7 it
  // starts at the first key not below (7, 0), which is the group's first writer, and stops at the
  // first key of another group, such as (8, 1).
  const PRESPsServiceEndpointKey first = {groupObjectId, 0};
  if (!REDACursor_gotoKeyLargerOrEqual(writers, nullptr, &first)) return 0;
  do {
    const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(writers));
    if (key == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      return 0;
    }
    // Reaching another group's writer is the normal end of the walk and leads to success.
    if (key->groupObjectId != groupObjectId) break;
    auto *member = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (member == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      return 0;
    }
    // Failures inside the loop are kept in ok instead of returning at once, so that the member's
    // area is finished first.
    bool ok = true;
    // Members not yet enabled are skipped without failing the request; they have no driver to ask.
    if (PRESPsServiceWriterRW_isEnabled(member) && member->_whDriver != nullptr) {
      const int32_t sessionCount = PRESWriterHistoryDriver_getSessionCount(member->_whDriver);
      // The driver's array holds the session ids, which need not be 0, 1, 2 and so on, so its
      // entries are passed on and not the loop index. An enabled member without sessions is an
      // error.
      const int32_t *sessions = sessionCount > 0 ? PRESWriterHistoryDriver_getSessions(member->_whDriver) : nullptr;
      if (sessionCount <= 0) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "getSessionCount");
        ok = false;
      } else if (sessions == nullptr) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "getSessions");
        ok = false;
      }
      for (int32_t i = 0; ok && i < sessionCount; ++i) ok = addWriterInfo(infoList, member, sessions[i], METHOD);
    }
    REDACursor_finishReadWriteArea(writers);
    // One failing member fails the whole request. The group's list may then be partly filled, but
    // *list is not set, because that happens only after the complete walk.
    if (!ok) return 0;
  } while (REDACursor_gotoNext(writers));
  *list = infoList;
  return 1;
}
