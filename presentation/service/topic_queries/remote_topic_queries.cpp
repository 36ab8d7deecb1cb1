// The topic queries remote readers sent: the table's store, removal and lookup, and their
// reception and cancelling.
#include "presentation/service/topic_queries/remote_topic_queries.h"

#include <cstring>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/skiplist.h"
#include "platform/log.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/channels/builtin_channel_dispatch.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/writer_matching.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/topic_queries/remote_topic_query_dispatch.h"
#include "presentation/service/topic_queries/remote_topic_query_table.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/writer/writer_events.h"
#include "presentation/writer/writer_record.h"
#include "presentation/writer/writer_topic_query_publication.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
const QEXLogMessage TOPIC_QUERY_DOES_NOT_EXIST = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0C2),
                                                  "topic query does not exist\n"};
const QEXLogMessage EXCEED_MAXIMUM_COUNT_sd = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0C3),
                                               "%s exceed maximum count %d\n"};
const QEXLogMessage EXISTING_TOPIC_QUERY = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0C4),
                                            "unexpected TopicQuery with already existing GUID received\n"};
const QEXLogMessage RECEIVED_TOPIC_QUERY_ss = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0D2), "%s%s\n"};
const QEXLogMessage RECEIVED_CANCELLATION = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0D3),
                                           "participant received a Topic Query cancellation\n"};
const QEXLogMessage FOREIGN_TOPIC_QUERY_xxxxxxx = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0D4),
    "Topic Query for reader %x %x %x %x sent by participant %x %x %x dropped: only a reader's own participant "
    "may ask for it\n"};
const QEXLogMessage TOO_MANY_PARAMETERS_xxxxd = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0D6),
    "Topic Query of reader %x %x %x %x dropped: its filter parameters are malformed or more than %d\n"};
const QEXLogMessage FOREIGN_CANCELLATION_xxxxxx = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0D5),
    "Topic Query cancellation for reader of participant %x %x %x sent by participant %x %x %x ignored: only the "
    "reader's own participant may cancel it\n"};
constexpr int32_t FAIL_OK = 0x020D1000;
constexpr int32_t FAIL_ERROR = 0x020D1001;
constexpr int32_t FAIL_OUT_OF_RESOURCES = 0x020D1003;
constexpr int32_t SERVICE_REQUEST_TOPIC_QUERY = 1;
constexpr int32_t ALIVE_INSTANCE_STATE = 1;

void setFailReason(int *failReason, int32_t value) {
  if (failReason != nullptr) *failReason = value;
}

// Whether the selection's parameters are a well-formed list a filter can take: a query with more
// would only be refused by every writer's filter compile, after taking a place in the table.
bool acceptableParameters(const PRESSequenceString &parameters) {
  if (parameters.length == 0) return true;
  const int count = PRESSequenceString_getStringCount(&parameters);
  return count > 0 && count <= PRES_CONTENT_FILTER_PARAMETER_COUNT_MAX;
}

// Whether a removal request names the reader: the reader itself, a participant's readers
// (object id 0) or every reader with an object id (prefix 0).
bool concernsReader(const MIGRtpsGuid &request, const MIGRtpsGuid &reader) {
  if (request.objectId == 0) return MIGRtpsGuidPrefix_equals(request.prefix, reader.prefix);
  if (MIGRtpsGuidPrefix_isUnknown(request.prefix)) return request.objectId == reader.objectId;
  return MIGRtpsGuid_compare(&request, &reader) == 0;
}

// The property change epoch of the remote reader: 1 with *found 0 when the service does not know
// it, 0 after the logged failure.
int remoteReaderEpoch(PRESPsService *service, PRESPsServiceCursors &cursors, const MIGRtpsGuid &readerGuid,
                      int *found, int64_t *epoch, const char *method) {
  *found = 0;
  *epoch = 0;
  REDACursor *cursor = cursors.start(service->tables.remoteReaderCursor[1], PRES_PS_REMOTE_READER_TABLE_NAME, false);
  if (cursor == nullptr) return 0;
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &readerGuid)) return 1;
  const auto *rw = static_cast<const PRESPsServiceRemoteReaderRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_READER_TABLE_NAME);
    return 0;
  }
  *epoch = rw->vendorValue;
  REDACursor_finishReadWriteArea(cursor);
  *found = 1;
  return 1;
}

// Stops one query on the writer whose area is open: the active query goes, its GUID leaves the
// writer's matched list, and the accepted-request count goes back, its snapshot posted for the
// writer's listener. The query is stopped before the notification is tried, so that a failing
// notification cannot leave the writer serving a query the table no longer holds. 0 after the
// logged failure.
int cancelOnWriter(PRESPsService *me, int *failReason, PRESPsServiceWriterRW *rw, const MIGRtpsGuid &topicQueryGuid,
                   const char *method) {
  if (!PRESPsWriter_cancelActiveTopicQuery(rw, &topicQueryGuid)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "cancel topic query");
    return 0;
  }
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(rw->_matchedTopicQueryList, &topicQueryGuid);
  PRES_precondition(SUB, method, node == nullptr, "node == (0)", return 0);
  if (node->userData != nullptr) REDAFastBufferPool_returnBuffer(rw->_matchedTopicQueryGuidBufferPool, node->userData);
  REDASkiplist_freeNode(rw->_matchedTopicQueryList, node);
  PRESServiceRequestAcceptedStatus &status = rw->statuses.serviceRequestAccepted;
  // The count falls by one, and so does its change since the listener last saw it.
  --status.currentCount;
  --status.currentCountChange;
  auto *buffer = static_cast<PRESServiceRequestAcceptedStatus *>(PRESPsService_getServiceRequestAcceptedBuffer(rw));
  if (buffer == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, "instance handle buffer");
    setFailReason(failReason, FAIL_OUT_OF_RESOURCES);
    return 0;
  }
  *buffer = status;
  static constexpr QEXNtpTime AT_ONCE = {0, 0};
  QEXEventGenerator *generator = me->_facade->eventGenerator;
  const QEXEventGeneratorListenerStorage storage =
      PRESPsServiceEvent_toStorage(PRESPsServiceRequestAcceptedEventStorage{rw->endpoint.selfReference, buffer});
  if (!generator->postEvent(generator, &AT_ONCE, &AT_ONCE, &me->eventListeners.writerServiceRequestAccepted.base,
                            &storage, PRES_SERVICE_REQUEST_ACCEPTED_EVENT_COMPARE_LENGTH)) {
    PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "event");
    REDAFastBufferPool_returnBuffer(rw->_serviceRequestAcceptedHandleBufferPool, buffer);
    return 0;
  }
  return 1;
}

bool servesTopicQuery(PRESPsServiceWriterRW *rw, const MIGRtpsGuid &topicQueryGuid) {
  if (!rw->_topicQueryDispatch.enable || rw->_endpoint == nullptr ||
      rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED ||
      rw->_matchedTopicQueryList == nullptr) {
    return false;
  }
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(rw->_matchedTopicQueryList, &node, &found, &topicQueryGuid);
  return found != 0;
}

// The queries of the related reader's participant already in the table, walked on the locked
// cursor (the table holds at most its cap, so the walk is bounded).
int32_t queriesOfParticipant(REDACursor *cursor, const MIGRtpsGuidPrefix &prefix) {
  int32_t n = 0;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const auto *ro = static_cast<const PRESPsServiceRemoteTopicQueryRO *>(REDACursor_getReadOnlyArea(cursor));
    if (ro != nullptr && std::memcmp(&ro->relatedReaderGuid.prefix, &prefix, sizeof(prefix)) == 0) ++n;
  }
  return n;
}
}  // namespace

int PRESPsService_assertRemoteTopicQuery(PRESPsService *service, int *failReason, REDAWeakReference *weakReference,
                                         const PRESTopicQuerySelection *query, const MIGRtpsGuid *topicQueryGuid,
                                         const MIGRtpsGuid *relatedReaderGuid,
                                         const PRESTypePluginInstanceHandle *topicQueryInstanceHandle,
                                         int64_t syncSequenceNumber, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_assertRemoteTopicQuery";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || query == nullptr || topicQueryGuid == nullptr ||
                        relatedReaderGuid == nullptr || topicQueryInstanceHandle == nullptr || worker == nullptr,
                    "service == (0) || query == (0) || topicQueryGuid == (0) || relatedReaderGuid == (0) || "
                    "topicQueryInstanceHandle == (0) || worker == (0)",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor =
      cursors.start(service->tables.remoteTopicQueryCursor, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, true);
  if (cursor == nullptr) return 0;
  // The table is bounded also when the configured maximum is unlimited, and one remote
  // participant cannot take all of it. Both are checked before the insert, so a repeated GUID is
  // refused too when full.
  const int32_t configured = service->remoteTopicQueryAllocation.maximal;
  const int32_t cap = configured < 0 ? PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_UNLIMITED_CAP : configured;
  const int32_t count = REDACursor_getTableRecordCount(cursor);
  if (count >= cap) {
    if (failReason != nullptr) *failReason = FAIL_OUT_OF_RESOURCES;
    PRES_logError(SUB, METHOD, &EXCEED_MAXIMUM_COUNT_sd, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, cap);
    return 0;
  }
  // Below 32 queries in all no participant can hold 32: the walk is needed only above.
  if (count >= PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_PER_PARTICIPANT_MAX &&
      queriesOfParticipant(cursor, relatedReaderGuid->prefix) >= PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_PER_PARTICIPANT_MAX) {
    if (failReason != nullptr) *failReason = FAIL_OUT_OF_RESOURCES;
    PRES_logError(SUB, METHOD, &EXCEED_MAXIMUM_COUNT_sd, "topic queries of one remote participant",
                  PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_PER_PARTICIPANT_MAX);
    return 0;
  }
  PRESPsServiceRemoteTopicQueryRO ro{};
  ro.relatedReaderGuid = *relatedReaderGuid;
  ro.topicQueryInstanceHandle = *topicQueryInstanceHandle;
  int exists = 0;
  auto *rw = static_cast<PRESPsServiceRemoteTopicQueryRW *>(REDACursor_assertAndModifyReadWriteArea(
      cursor, nullptr, &exists, weakReference, topicQueryGuid, &ro, service->_tableEa));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
    return 0;
  }
  if (exists) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &EXISTING_TOPIC_QUERY);
    REDACursor_finishReadWriteArea(cursor);
    return 1;
  }
  if (!PRESTopicQuerySelection_copy(&rw->selection, query)) {
    // A record left with an empty selection would later be served unfiltered: it goes.
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy query selection");
    REDACursor_finishReadWriteArea(cursor);
    if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
      PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
    }
    return 0;
  }
  rw->state = PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_WAITING;
  rw->syncSequenceNumber = syncSequenceNumber;
  REDACursor_finishReadWriteArea(cursor);
  return 1;
}

int PRESPsService_removeRemoteTopicQuery(PRESPsService *service, int *removed, const MIGRtpsGuid *topicQueryGuid,
                                         REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_removeRemoteTopicQuery";
  PRES_precondition(SUB, METHOD, service == nullptr || topicQueryGuid == nullptr || worker == nullptr,
                    "service == (0) || topicQueryGuid == (0) || worker == (0)", return 0);
  if (removed != nullptr) *removed = 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor =
      cursors.start(service->tables.remoteTopicQueryCursor, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, true);
  if (cursor == nullptr) return 0;
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, topicQueryGuid)) {
    PRES_logWarning(SUB, METHOD, &TOPIC_QUERY_DOES_NOT_EXIST);
    return 1;
  }
  // The table's finalizer frees the record's selection.
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
    return 0;
  }
  if (removed != nullptr) *removed = 1;
  return 1;
}

int PRESPsService_lookupRemoteTopicQuery(PRESPsService *service, PRESTopicQuerySelection *query,
                                         MIGRtpsGuid *relatedReaderGuid, REDACursor **cursor,
                                         const MIGRtpsGuid *topicQueryGuid, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_lookupRemoteTopicQuery";
  PRES_precondition(SUB, METHOD, service == nullptr || cursor == nullptr || topicQueryGuid == nullptr || worker == nullptr,
                    "service == (0) || cursor == (0) || topicQueryGuid == (0) || worker == (0)", return 0);
  *cursor = nullptr;
  REDACursor *c = PRESParticipantTable_startCursor(service->tables.remoteTopicQueryCursor, worker, METHOD,
                                                   PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, false);
  if (c == nullptr) return -1;
  if (!REDACursor_gotoKeyEqual(c, nullptr, topicQueryGuid)) {
    REDACursor_finish(c);
    return 0;
  }
  if (relatedReaderGuid != nullptr) {
    const auto *ro = static_cast<const PRESPsServiceRemoteTopicQueryRO *>(REDACursor_getReadOnlyArea(c));
    if (ro == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
      REDACursor_finish(c);
      return -1;
    }
    *relatedReaderGuid = ro->relatedReaderGuid;
  }
  if (query != nullptr) {
    const auto *rw = static_cast<const PRESPsServiceRemoteTopicQueryRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
      REDACursor_finish(c);
      return -1;
    }
    *query = rw->selection;  // as held: the record keeps owning it
  }
  *cursor = c;
  return 1;
}

int PRESPsService_dispatchReceivedTopicQuerySample(PRESPsService *service, int *failReason,
                                                   const char *channelTopicName, int32_t serviceId, void *sample,
                                                   void *sampleInfo, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_dispatchReceivedTopicQuerySample";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || channelTopicName == nullptr || sampleInfo == nullptr || worker == nullptr,
                    "service == (0) || channelTopicName == (0) || sampleInfo == (0) || worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, serviceId != SERVICE_REQUEST_TOPIC_QUERY, "serviceId != 1", return 0);
  setFailReason(failReason, FAIL_ERROR);
  const PRESPsServiceBuiltinChannelForwarder *forwarder = service->_builtinChannelForwarder;
  PRES_precondition(SUB, METHOD,
                    forwarder == nullptr || forwarder->transformSampleToPres == nullptr ||
                        forwarder->returnPresSampleLoan == nullptr,
                    "the service's built-in channel forwarder cannot transform samples", return 0);
  PRESTopicQueryDispatchInfo dispatchInfo{};
  dispatchInfo.topicQueryInstanceHandle.length = 16;
  int result = 0;
  int reason = FAIL_ERROR;
  if (!forwarder->transformSampleToPres(channelTopicName, serviceId, sampleInfo, &dispatchInfo, sample)) {
    PRES_logError(SUB, METHOD, &PRES_PS_SERVICE_BUILTIN_CHANNEL_TRANSFORM_FAILURE_s, channelTopicName);
  } else {
    const auto &info = *static_cast<const PRESSampleInfo *>(sampleInfo);
    // Only the related reader's own participant may ask for a query or cancel one: another
    // participant could otherwise have every writer resend its history to a reader that never
    // asked, or stop the queries of others.
    MIGRtpsGuid writer;
    PRESSampleInfo_getWriterGuid(&info, &writer);
    const MIGRtpsGuidPrefix &sender = writer.prefix;
    if ((info.instance_state & ALIVE_INSTANCE_STATE) == 0) {
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &RECEIVED_CANCELLATION);
      MIGRtpsGuid owner{};
      REDACursor *cursor = nullptr;
      const int found = PRESPsService_lookupRemoteTopicQuery(service, nullptr, &owner, &cursor,
                                                             &dispatchInfo.topicQueryGuid, worker);
      if (cursor != nullptr) REDACursor_finish(cursor);
      if (found < 0) {
        // The owner cannot be checked: the cancellation is dropped, the query stays its reader's.
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "look up the cancelled TopicQuery's reader");
      } else if (found > 0 && !PRESSampleInfo_speaksForParticipant(&info, owner.prefix)) {
        PRES_logWarning(SUB, METHOD, &FOREIGN_CANCELLATION_xxxxxx, owner.prefix.hostId, owner.prefix.appId,
                        owner.prefix.instanceId, sender.hostId, sender.appId, sender.instanceId);
        result = 1;
        reason = FAIL_OK;
      } else if (!PRESPsService_cancelTopicQuery(service, &reason, &dispatchInfo.topicQueryGuid, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "cancel TopicQuery");
      } else {
        result = 1;
      }
    } else if (!info.valid_data) {
      result = 1;
      reason = FAIL_OK;
    } else if (!PRESSampleInfo_speaksForParticipant(&info, dispatchInfo.relatedReaderGuid.prefix)) {
      const MIGRtpsGuid &r = dispatchInfo.relatedReaderGuid;
      PRES_logWarning(SUB, METHOD, &FOREIGN_TOPIC_QUERY_xxxxxxx, r.prefix.hostId, r.prefix.appId, r.prefix.instanceId,
                      r.objectId, sender.hostId, sender.appId, sender.instanceId);
      result = 1;
      reason = FAIL_OK;
    } else if (!acceptableParameters(dispatchInfo.selection.filterParameters)) {
      const MIGRtpsGuid &r = dispatchInfo.relatedReaderGuid;
      PRES_logWarning(SUB, METHOD, &TOO_MANY_PARAMETERS_xxxxd, r.prefix.hostId, r.prefix.appId, r.prefix.instanceId,
                      r.objectId, PRES_CONTENT_FILTER_PARAMETER_COUNT_MAX);
      result = 1;
      reason = FAIL_OK;
    } else {
      const char *expression = dispatchInfo.selection.filterExpression;
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &RECEIVED_TOPIC_QUERY_ss,
                  "participant received a Topic Query with filter expression ",
                  expression != nullptr ? expression : "");
      if (!PRESPsService_dispatchTopicQueryOnReception(service, &reason, &dispatchInfo, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "dispatch");
      } else {
        result = 1;
      }
    }
  }
  // The forwarder's loan goes back whatever became of the sample.
  if (!forwarder->returnPresSampleLoan(channelTopicName, serviceId, nullptr, &dispatchInfo)) {
    PRES_logError(SUB, METHOD, &PRES_PS_SERVICE_BUILTIN_CHANNEL_RETURN_LOAN_FAILURE_s, channelTopicName);
    setFailReason(failReason, FAIL_ERROR);
    return 0;
  }
  setFailReason(failReason, result ? FAIL_OK : reason);
  return result;
}

int PRESPsService_dispatchTopicQueryOnReception(PRESPsService *service, int *failReason,
                                                const PRESTopicQueryDispatchInfo *presTopicQueryDispatchInfo,
                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_dispatchTopicQueryOnReception";
  PRES_precondition(SUB, METHOD, service == nullptr || presTopicQueryDispatchInfo == nullptr || worker == nullptr,
                    "service == (0) || presTopicQueryDispatchInfo == (0) || worker == (0)", return 0);
  const PRESTopicQueryDispatchInfo &info = *presTopicQueryDispatchInfo;
  setFailReason(failReason, FAIL_ERROR);
  REDAWeakReference queryWR{};
  if (!PRESPsService_assertRemoteTopicQuery(service, failReason, &queryWR, &info.selection, &info.topicQueryGuid,
                                            &info.relatedReaderGuid, &info.topicQueryInstanceHandle,
                                            info.syncSequenceNumber, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "remote topic query");
    return 0;
  }
  setFailReason(failReason, FAIL_ERROR);
  int known = 0;
  int64_t epoch = 0;
  PRESTopicQuerySelection selection;
  PRESTopicQuerySelection_initialize(&selection);
  PRESPsServiceRemoteTopicQueryRO stored{};
  bool dispatch = false;
  {
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *cursor =
        cursors.start(service->tables.remoteTopicQueryCursor, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, false);
    if (cursor == nullptr) return 0;
    if (!REDACursor_gotoWeakReference(cursor, nullptr, &queryWR)) {
      PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
      return 0;
    }
    // The query as stored: a repeated GUID keeps the reader, instance and selection that first
    // came with it, so a sample naming another reader under that GUID can neither redirect the
    // query nor have writers begin it for the wrong reader (who would then refuse it to the right
    // one).
    const auto *ro = static_cast<const PRESPsServiceRemoteTopicQueryRO *>(REDACursor_getReadOnlyArea(cursor));
    if (ro == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
      return 0;
    }
    stored = *ro;
    // A query of a reader not known yet waits for the reader's first match.
    if (!remoteReaderEpoch(service, cursors, stored.relatedReaderGuid, &known, &epoch, METHOD)) return 0;
    if (!known) {
      setFailReason(failReason, FAIL_OK);
      return 1;
    }
    auto *rw = static_cast<PRESPsServiceRemoteTopicQueryRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
      return 0;
    }
    PRESPsServiceRemoteTopicQueryStateTransition transition{};
    PRESPsServiceRemoteTopicQueryState_getNextState(&transition, rw, PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_RECEIVED,
                                                    epoch);
    dispatch = transition.dispatch != 0;
    // Copied: once the area is closed, a removal on another thread may free the record's.
    const bool copied = !dispatch || PRESTopicQuerySelection_copy(&selection, &rw->selection) != 0;
    REDACursor_finishReadWriteArea(cursor);
    if (!copied) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy query selection");
      PRESTopicQuerySelection_finalize(&selection);
      return 0;
    }
  }
  if (!dispatch) {
    setFailReason(failReason, FAIL_OK);
    return 1;
  }
  int reason = FAIL_ERROR;
  if (PRESPsService_dispatchTopicQueryI(service, &reason, &selection, &info.topicQueryGuid, &stored.relatedReaderGuid,
                                        &stored.topicQueryInstanceHandle, worker)) {
    reason = FAIL_OK;
  } else {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "dispatch topic query");
  }
  PRESTopicQuerySelection_finalize(&selection);
  setFailReason(failReason, reason);
  return reason == FAIL_OK ? 1 : 0;
}

int PRESPsService_dispatchTopicQueryI(PRESPsService *me, int *failReason, const PRESTopicQuerySelection *query,
                                      const MIGRtpsGuid *topicQueryGuid, const MIGRtpsGuid *relatedReaderGuid,
                                      const PRESTypePluginInstanceHandle *topicQueryInstanceHandle,
                                      REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_dispatchTopicQueryI";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || query == nullptr || topicQueryGuid == nullptr || relatedReaderGuid == nullptr ||
                        topicQueryInstanceHandle == nullptr || worker == nullptr,
                    "me == (0) || query == (0) || topicQueryGuid == (0) || relatedReaderGuid == (0) || "
                    "topicQueryInstanceHandle == (0) || worker == (0)",
                    return 0);
  setFailReason(failReason, FAIL_ERROR);
  PRESPsServiceWriterMatchingRemoteReaderIterator iterator{};
  if (!PRESPsService_getWriterMatchingRemoteReaderIterator(me, &iterator, relatedReaderGuid, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "writer match iterator");
    return 0;
  }
  PRESTypePluginInstanceHandle readerHandle{};
  PRESTopic_guidToInstanceHandle(&readerHandle, relatedReaderGuid);
  int reason = FAIL_OK;
  while (PRESPsServiceWriterMatchingRemoteReaderIterator_findNext(&iterator)) {
    int writerReason = FAIL_ERROR;
    if (!PRESPsWriter_beginTopicQueryPublication(PRESPsServiceWriterMatchingRemoteReaderIterator_getWriterCursor(&iterator),
                                                 nullptr, &writerReason, query, topicQueryGuid, &readerHandle,
                                                 topicQueryInstanceHandle, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "dispatch topic query to writer");
      reason = writerReason != FAIL_OK ? writerReason : FAIL_ERROR;
      break;
    }
  }
  PRESPsServiceWriterMatchingRemoteReaderIterator_finish(&iterator);
  setFailReason(failReason, reason);
  return reason == FAIL_OK ? 1 : 0;
}

int PRESPsService_cancelTopicQuery(PRESPsService *me, int *failReason, const MIGRtpsGuid *topicQueryGuid,
                                   REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_cancelTopicQuery";
  PRES_precondition(SUB, METHOD, me == nullptr || topicQueryGuid == nullptr || worker == nullptr,
                    "me == (0) || topicQueryGuid == (0) || worker == (0)", return 0);
  setFailReason(failReason, FAIL_ERROR);
  // The walk over the writers is started before the record goes: a walk that cannot be had (its
  // cursor is made on a worker's first use, and that can fail) leaves the query stored and served
  // as it was, for a later cancellation to find, instead of writers serving a query the table no
  // longer holds.
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = cursors.start(me->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION],
                                     PRES_PS_WRITER_TABLE_NAME, false);
  if (cursor == nullptr) return 0;
  int removed = 0;
  if (!PRESPsService_removeRemoteTopicQuery(me, &removed, topicQueryGuid, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_REMOVE_FAILURE_s, "remote topic query");
    return 0;
  }
  if (!removed) {
    setFailReason(failReason, FAIL_OK);
    return 1;
  }
  // The record is gone from the table: every writer that serves the query is told, also after a
  // writer that could not be, since no later cancellation would find the query again.
  int result = 1;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "current writer");
      result = 0;
      continue;
    }
    const bool ok = !servesTopicQuery(rw, *topicQueryGuid) || cancelOnWriter(me, failReason, rw, *topicQueryGuid, METHOD);
    REDACursor_finishReadWriteArea(cursor);
    if (!ok) result = 0;
  }
  if (result) setFailReason(failReason, FAIL_OK);
  return result;
}

int PRESPsService_cancelRemoteReaderTopicQueries(PRESPsService *service, int32_t *cancelled,
                                                 const MIGRtpsGuid *remoteGuid, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_cancelRemoteReaderTopicQueries";
  PRES_precondition(SUB, METHOD, service == nullptr || remoteGuid == nullptr || worker == nullptr,
                    "service == (0) || remoteGuid == (0) || worker == (0)", return 0);
  if (cancelled != nullptr) *cancelled = 0;
  // The GUIDs first (the table is capped, so the list is bounded): each cancel then takes the
  // table's cursor of its own.
  std::vector<MIGRtpsGuid> queries;
  PRESPsServiceRemoteTopicQueryIterator *iterator = PRESPsService_getRemoteTopicQueryIterator(service, worker);
  if (iterator == nullptr) return 0;
  const MIGRtpsGuid *key = nullptr;
  const PRESPsServiceRemoteTopicQueryRO *ro = nullptr;
  while (PRESPsServiceRemoteTopicQueryIterator_next(iterator, &key, &ro, worker)) {
    if (concernsReader(*remoteGuid, ro->relatedReaderGuid)) queries.push_back(*key);
  }
  PRESPsServiceRemoteTopicQueryIterator_finish(iterator);
  int result = 1;
  for (const MIGRtpsGuid &query : queries) {
    int failReason = 0;
    if (!PRESPsService_cancelTopicQuery(service, &failReason, &query, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "cancel TopicQuery");
      result = 0;
    } else if (cancelled != nullptr) {
      ++*cancelled;
    }
  }
  return result;
}
