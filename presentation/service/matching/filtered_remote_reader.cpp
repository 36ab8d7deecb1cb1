// Writer-side filtering of remote readers.
#include "presentation/service/matching/filtered_remote_reader.h"

#include <cstring>

#include "containers/cursor.h"
#include "containers/inline_list.h"
#include "containers/sql_expression.h"
#include "containers/weak_reference.h"
#include "history/writer_history.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr const char *LOCATOR_FILTER_POOL_NAME = "pres match locator filter";

const QEXLogMessage SESSION_ds = {QEXLog_makeId(M, 8, 0xE01), "session %d %s\n"};
const QEXLogMessage NO_INTERSECTION = {QEXLog_makeId(M, 8, 0xE02),
                                       "no intersection of writer filter and reader filter\n"};

constexpr int32_t REFILTER_ALL = PRES_PS_SERVICE_REFILTER_ALL;
constexpr int32_t REFILTER_NONE = PRES_PS_SERVICE_REFILTER_NONE;
constexpr int32_t REFILTER_ON_DEMAND = PRES_PS_SERVICE_REFILTER_ON_DEMAND;

bool sameWriter(const PRESPsServiceEndpointKey &a, const PRESPsServiceEndpointKey &b) {
  return a.groupObjectId == b.groupObjectId && a.objectId == b.objectId;
}

// Positions the cursor on the first record from start on, among the records of start's writer,
// whose reader is remoteReaderWR; its key, or null when the writer has none.
const PRESFilteredWrrKey *gotoReaderRecord(REDACursor *cursor, const PRESFilteredWrrKey &start,
                                           const REDAWeakReference *remoteReaderWR) {
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &start)) return nullptr;
  do {
    const auto *key = static_cast<const PRESFilteredWrrKey *>(REDACursor_getKey(cursor));
    if (key == nullptr || !sameWriter(key->writerKey, start.writerKey)) return nullptr;
    const auto *ro = static_cast<const PRESFilteredWrrRO *>(REDACursor_getReadOnlyArea(cursor));
    if (ro != nullptr && REDAWeakReference_compare(&ro->remoteReaderWR, remoteReaderWR) == 0) return key;
  } while (REDACursor_gotoNext(cursor));
  return nullptr;
}

bool isEmpty(const char *text) { return text == nullptr || text[0] == '\0'; }

// The channel's expression: its octets when they hold a terminated text, else null.
const char *channelExpression(const PRESLocatorFilterProperty &filter) {
  const PRESSequenceOctet &e = filter.filterExpression;
  if (e._buffer == nullptr || e._length == 0 || e._length > e._maximum) return nullptr;
  if (std::memchr(e._buffer, '\0', e._length) == nullptr) return nullptr;
  return reinterpret_cast<const char *>(e._buffer);
}

void logSession(const char *method, int32_t session, const char *text) {
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_TRACE_PRES, method, &SESSION_ds, session, text);
}

}  // namespace

int32_t PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters(const PRESPsServiceWriterRW *rw,
                                                                 const int32_t *pluginClassId) {
  PRES_precondition(SUB, "PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters", rw == nullptr,
                    "rw == ((void *)0)", return 0);
  int32_t classId = 0;
  if (rw->_whDriver != nullptr) {
    classId = PRESWriterHistoryDriver_getPluginClassId(rw->_whDriver);
  } else if (pluginClassId != nullptr) {
    classId = *pluginClassId;
  }
  const int32_t maximum = rw->_writerResourceLimits.maxRemoteReaderFilters;
  // The database history filters for every reader: any limit but 0 means no limit there.
  if (classId == ZOVA_WRITERHISTORY_ODBC_CLASS_ID) return maximum != 0 ? -1 : 0;
  return maximum;
}

int PRESPsService_assertFilteredTypeWriterRecord(PRESPsService *service, PRESFilteredTypeWriterRO *ro,
                                                 REDAWeakReference *wr, PRESPsServiceWriterRW *rwWriter,
                                                 const PRESPsServiceEndpointKey *writerKey,
                                                 const char *filterClassName, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_assertFilteredTypeWriterRecord";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || ro == nullptr || rwWriter == nullptr || writerKey == nullptr ||
                        filterClassName == nullptr || worker == nullptr,
                    "service == ((void *)0) || ro == ((void *)0) || rwWriter == ((void *)0) || writerKey == "
                    "((void *)0) || filterClassName == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESFilteredTypeWriterKey key{*writerKey, REDAWeakReference{}};
  if (!PRESParticipant_lookupStringWeakReference(service->_participant, &key.filterNameWR, filterClassName, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, filterClassName);
    return 0;
  }
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor =
      cursors.start(service->tables.filteredTypeWriterCursor, PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME, true);
  if (cursor == nullptr) return 0;

  if (REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    const auto *found = static_cast<const PRESFilteredTypeWriterRO *>(REDACursor_getReadOnlyArea(cursor));
    if (found == nullptr) return 0;
    *ro = *found;
    if (wr != nullptr && !REDACursor_getWeakReference(cursor, nullptr, wr)) return 0;
    return 1;
  }

  PRESFilteredTypeWriterRO record{};
  if (!PRESParticipant_lookupContentFilterType(service->_participant, filterClassName, &record.presContentFilter,
                                               nullptr, 0, worker)) {
    PRES_logWarning(SUB, METHOD, &PRESLog_CONTENT_FILTER_TYPE_NOT_REGISTERED_s, filterClassName);
    return 0;
  }
  const PRESContentFilter &filter = record.presContentFilter;
  if (filter.writerAttach == nullptr) return 0;  // the type cannot filter on the writer's side
  PRESContentFilterWriterAttachParameters parameters{
      service->remoteReaderAllocation.initial, service->remoteReaderAllocation.maximal,
      service->remoteReaderAllocation.increment,
      PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters(rwWriter, nullptr)};
  if (!filter.writerAttach(filter.filterData, &record.reservedData, &parameters)) return 0;

  int alreadyExists = 0;
  REDAWeakReference recordWR{};
  if (!REDACursor_assertRecord(cursor, nullptr, &alreadyExists, &recordWR, &key, &record) || alreadyExists) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ASSERT_FAILURE_s, PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME);
    // No record keeps what the attach made for the writer.
    if (!alreadyExists && filter.writerDetach != nullptr) filter.writerDetach(filter.filterData, record.reservedData);
    return 0;
  }
  *ro = record;
  if (wr != nullptr) *wr = recordWR;
  return 1;
}

int PRESPsService_assertFilteredwrrRecord(PRESPsService *service, const PRESPsServiceEndpointKey *writerKey,
                                          const REDAWeakReference *remoteReaderWR, const REDAWeakReference *matchWR,
                                          uint32_t filterIndex, REDAExclusiveArea *ea, int32_t flags,
                                          int32_t remoteReaderReliable, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_assertFilteredwrrRecord";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || writerKey == nullptr || remoteReaderWR == nullptr || matchWR == nullptr ||
                        ea == nullptr || worker == nullptr,
                    "service == ((void *)0) || writerKey == ((void *)0) || remoteReaderWR == ((void *)0) || "
                    "matchWR == ((void *)0) || ea == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = cursors.start(service->tables.filteredWriterRemoteReaderCursor[0],
                                     PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME, true);
  if (cursor == nullptr) return 0;
  const bool keyOnly = (flags & PRES_FILTERED_WRR_FLAG_KEY_ONLY) != 0;
  const PRESFilteredWrrKey key{*writerKey, filterIndex, (flags & PRES_FILTERED_WRR_FLAG_WRITER_COMPILED) ? 0 : 1,
                               keyOnly ? 0 : 1};
  const PRESFilteredWrrRO ro{*remoteReaderWR, *matchWR};
  if (REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_CREATED_s, PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME);
    return 0;
  }
  int alreadyExists = 0;
  auto *rw = static_cast<PRESFilteredWrrRW *>(
      REDACursor_assertAndModifyReadWriteArea(cursor, nullptr, &alreadyExists, nullptr, &key, &ro, ea));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ASSERT_FAILURE_s, PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME);
    return 0;
  }
  if (alreadyExists) {
    REDACursor_finishReadWriteArea(cursor);
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_CREATED_s, PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME);
    return 0;
  }
  REDAInlineListNode_init(&rw->node);
  REDAWeakReference_setInvalid(&rw->matchFilterReference);
  rw->remoteReaderReliable = remoteReaderReliable;
  REDAWeakReference_setInvalid(&rw->filteredwrrWR);
  if (keyOnly && !REDACursor_getWeakReference(cursor, nullptr, &rw->filteredwrrWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME);
    REDAWeakReference_setInvalid(&rw->filteredwrrWR);
    REDACursor_finishReadWriteArea(cursor);
    if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
      PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME);
    }
    return 0;
  }
  REDACursor_finishReadWriteArea(cursor);
  return 1;
}

int PRESPsService_lookupFilteredWrrRecord(PRESFilteredWrrKey *key, REDACursor *cursor,
                                          const PRESPsServiceEndpointKey *writerKey,
                                          const REDAWeakReference *remoteReaderWR) {
  PRES_precondition(SUB, "PRESPsService_lookupFilteredWrrRecord",
                    key == nullptr || cursor == nullptr || writerKey == nullptr || remoteReaderWR == nullptr,
                    "key == ((void *)0) || cursor == ((void *)0) || writerKey == ((void *)0) || remoteReaderWR == "
                    "((void *)0)",
                    return 0);
  const PRESFilteredWrrKey *found = gotoReaderRecord(cursor, PRESFilteredWrrKey{*writerKey, 0, 0, 0}, remoteReaderWR);
  if (found == nullptr) return 0;
  *key = *found;
  return 1;
}

int PRESPsService_updateFilteredWrrRecord(int32_t *notWriterCompiled, REDACursor *cursor,
                                          const REDAWeakReference *remoteReaderWR,
                                          const REDAWeakReference *matchFilterReference,
                                          const PRESFilteredWrrKey *searchKey) {
  const char *const METHOD = "PRESPsService_updateFilteredWrrRecord";
  PRES_precondition(SUB, METHOD,
                    cursor == nullptr || remoteReaderWR == nullptr || matchFilterReference == nullptr ||
                        searchKey == nullptr,
                    "cursor == ((void *)0) || remoteReaderWR == ((void *)0) || matchFilterReference == ((void *)0) "
                    "|| searchKey == ((void *)0)",
                    return 0);
  const PRESFilteredWrrKey *found = gotoReaderRecord(cursor, *searchKey, remoteReaderWR);
  if (found == nullptr) return 0;
  const int32_t word = found->notWriterCompiled;
  if (notWriterCompiled != nullptr) *notWriterCompiled = word;
  if (word == 0) return 1;
  auto *rw = static_cast<PRESFilteredWrrRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "modify rw area pres filtered writer remote reader table");
    return 0;
  }
  rw->matchFilterReference = *matchFilterReference;
  REDACursor_finishReadWriteArea(cursor);
  return 1;
}

int PRESPsService_updateFilterStatus(int *isKeyOnly, REDACursor *cursor, PRESPsServiceWriterRW *rwWriter,
                                     PRESPsServiceWrrRW *rwMatch, const REDAWeakReference *remoteReaderWR,
                                     const PRESPsServiceEndpointKey *writerKey) {
  PRES_precondition(SUB, "PRESPsService_updateFilterStatus",
                    cursor == nullptr || rwWriter == nullptr || rwMatch == nullptr || remoteReaderWR == nullptr ||
                        writerKey == nullptr,
                    "cursor == ((void *)0) || rwWriter == ((void *)0) || rwMatch == ((void *)0) || remoteReaderWR "
                    "== ((void *)0) || writerKey == ((void *)0)",
                    return 0);
  const PRESFilteredWrrKey *found = gotoReaderRecord(cursor, PRESFilteredWrrKey{*writerKey, 0, 0, 0}, remoteReaderWR);
  if (found == nullptr) return 1;
  if (isKeyOnly != nullptr) *isKeyOnly = found->notKeyOnly == 0 ? 1 : 0;
  // A writer that is not enabled has no history to refilter yet.
  if (rwWriter->_whDriver == nullptr) return 1;
  int32_t refilterSession = 0;
  switch (rwWriter->_history.refilter) {
    case REFILTER_ALL:
      PRESWriterHistoryDriver_refilter(rwWriter->_whDriver, static_cast<int32_t>(found->filterIndex),
                                       rwMatch->_contentFilterPolicy, 1, &refilterSession);
      break;
    case REFILTER_NONE:
    case REFILTER_ON_DEMAND:
      PRESWriterHistoryDriver_refilter(rwWriter->_whDriver, static_cast<int32_t>(found->filterIndex), nullptr, 1,
                                       &refilterSession);
      break;
    default:
      break;
  }
  return 1;
}

int PRESPsService_hasMatchingFilter(PRESPsService *service, const PRESLocatorFilterQosProperty *locatorFilter,
                                    const PRESContentFilterProperty *readerFilter,
                                    PRESSequenceLocatorFilterMatchStatus *status) {
  const char *const METHOD = "PRESPsService_hasMatchingFilter";
  PRES_precondition(SUB, METHOD, service == nullptr || locatorFilter == nullptr || status == nullptr,
                    "service == ((void *)0) || locatorFilter == ((void *)0) || status == ((void *)0)", return 0);
  REDAFastBufferPool *pool = service->pools.locatorFilterMatchStatusBufferPool;
  const uint32_t channels = locatorFilter->_seq_length;
  if (channels == 0) return PRES_LOCATOR_FILTER_MATCH_NO_CHANNELS;

  bool matched = false;
  if (readerFilter == nullptr || readerFilter->filterExpression == nullptr) {
    if (status->_buffer == nullptr) return PRES_LOCATOR_FILTER_MATCH_NO_READER_FILTER;
    if (PRESPsService_returnBufferFromSequenceLocatorFilterMatchStatus(status, pool)) {
      return PRES_LOCATOR_FILTER_MATCH_NO_READER_FILTER;
    }
    PRES_logError(SUB, METHOD, &PRESLog_RETURN_BUFFER_FAILURE_s, LOCATOR_FILTER_POOL_NAME);
  } else if (std::strcmp(locatorFilter->_filter_name != nullptr ? locatorFilter->_filter_name : "",
                         readerFilter->filterName != nullptr ? readerFilter->filterName : "") != 0) {
    logSession(METHOD, 0, "Set filter TRUE (different filter names)");
    return PRES_LOCATOR_FILTER_MATCH_OTHER_FILTER_TYPE;
  } else if (status->_buffer == nullptr &&
             (pool == nullptr ||
              !PRESPsService_getBufferForSequenceLocatorFilterMatchStatus(status, pool, service->channelSeqMaxLength))) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, LOCATOR_FILTER_POOL_NAME);
  } else if (channels > status->_maximum || locatorFilter->_seq_buffer == nullptr) {
    // More channels than the service's pool buffers hold: no entry is written past the buffer.
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, LOCATOR_FILTER_POOL_NAME);
  } else {
    status->_length = channels;
    const char *readerExpression = readerFilter->filterExpression;
    for (uint32_t i = 0; i < channels; ++i) {
      const char *expression = channelExpression(locatorFilter->_seq_buffer[i]);
      const auto session = static_cast<int32_t>(i);
      int32_t entry = 1;
      if (!isEmpty(expression) && !isEmpty(readerExpression)) {
        entry = PRESPsService_intersectFilterExpressions(expression, readerExpression, ' ', readerFilter);
        logSession(METHOD, session, entry ? "Set filter TRUE (intersection)" : "Set filter FALSE (intersection)");
      } else {
        logSession(METHOD, session, "Set filter TRUE (empty expressions)");
      }
      status->_buffer[i].isMatched = entry;
      if (entry == 1) matched = true;
    }
    if (matched) return PRES_LOCATOR_FILTER_MATCH_ANY_CHANNEL;
  }
  PRES_logWarning(SUB, METHOD, &NO_INTERSECTION);
  return PRES_LOCATOR_FILTER_MATCH_NONE;
}

int PRESPsService_intersectFilterExpressions(const char *locatorExpression, const char *readerExpression,
                                             char separator, const PRESContentFilterProperty *readerFilter) {
  PRES_precondition(SUB, "PRESPsService_intersectFilterExpressions",
                    locatorExpression == nullptr || readerExpression == nullptr || readerFilter == nullptr,
                    "locatorExpression == ((void *)0) || readerExpression == ((void *)0) || readerFilter == "
                    "((void *)0)",
                    return 0);
  if (readerExpression[0] == '\0') return 1;
  const REDASqlExpressionParameters parameters{readerFilter->parameters, readerFilter->parameterCount};
  return REDAString_sqlExpressionsIntersect(locatorExpression, readerExpression, separator, &parameters);
}
