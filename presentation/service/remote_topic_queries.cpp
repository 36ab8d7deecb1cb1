// The topic queries remote readers sent: the table's store, removal and lookup, and their
// reception and cancelling.
#include "presentation/service/remote_topic_queries.h"

#include <cstring>

#include "platform/log.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/ps_service.h"
#include "presentation/service/remote_topic_query_table.h"
#include "presentation/service/service_access.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
const QEXLogMessage TOPIC_QUERY_DOES_NOT_EXIST = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0C2),
                                                  "topic query does not exist\n"};
// The text names what was full, the table or one participant's share, and the limit that applied.
const QEXLogMessage EXCEED_MAXIMUM_COUNT_sd = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0C3),
                                               "%s exceed maximum count %d\n"};
const QEXLogMessage EXISTING_TOPIC_QUERY = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0C4),
                                            "unexpected TopicQuery with already existing GUID received\n"};
// Both limits report this same value, so only the log message tells a caller's failures apart.
constexpr int32_t FAIL_OUT_OF_RESOURCES = 0x020D1003;

// The queries of the related reader's participant already in the table, walked on the locked
// cursor (the table holds at most its cap, so the walk is bounded).
int32_t queriesOfParticipant(REDACursor *cursor, const MIGRtpsGuidPrefix &prefix) {
  // The walk moves the cursor away from wherever it stood, so a caller must position it again by
  // key afterwards.
  int32_t n = 0;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const auto *ro = static_cast<const PRESPsServiceRemoteTopicQueryRO *>(REDACursor_getReadOnlyArea(cursor));
    // A query is charged to the participant of its related reader, not to the prefix of the topic
    // query's own GUID, which is the table's key.
    if (ro != nullptr && std::memcmp(&ro->relatedReaderGuid.prefix, &prefix, sizeof(prefix)) == 0) ++n;
  }
  return n;
}
}  // namespace

// The limits are checked first, then the record is found or inserted by GUID, then filled.
// failReason is written only when a limit refuses the query, so a caller must preset it to
// recognise the other failures. weakReference is handed to the insert, before the selection is
// copied; after a result of 0 it must not be used, as the record may already be gone.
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
  // A negative maximum stands for unlimited and is replaced by the fixed cap. A maximum of 0 stays
  // 0 and refuses every query, since a count of 0 already reaches it.
  const int32_t cap = configured < 0 ? PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_UNLIMITED_CAP : configured;
  // The comparison is "at least" because the new record is not counted yet: with a cap of 8, the
  // eighth query sees 7 and passes, the ninth sees 8 and is refused.
  if (REDACursor_getTableRecordCount(cursor) >= cap) {
    if (failReason != nullptr) *failReason = FAIL_OUT_OF_RESOURCES;
    PRES_logError(SUB, METHOD, &EXCEED_MAXIMUM_COUNT_sd, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, cap);
    return 0;
  }
  if (queriesOfParticipant(cursor, relatedReaderGuid->prefix) >= PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_PER_PARTICIPANT_MAX) {
    if (failReason != nullptr) *failReason = FAIL_OUT_OF_RESOURCES;
    PRES_logError(SUB, METHOD, &EXCEED_MAXIMUM_COUNT_sd, "topic queries of one remote participant",
                  PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_PER_PARTICIPANT_MAX);
    return 0;
  }
  PRESPsServiceRemoteTopicQueryRO ro{};
  ro.relatedReaderGuid = *relatedReaderGuid;
  ro.topicQueryInstanceHandle = *topicQueryInstanceHandle;
  int exists = 0;
  // One call looks up the GUID, inserts the record if it is new and opens its write area. Each
  // path after a non-null result has to finish that area.
  auto *rw = static_cast<PRESPsServiceRemoteTopicQueryRW *>(REDACursor_assertAndModifyReadWriteArea(
      cursor, nullptr, &exists, weakReference, topicQueryGuid, &ro, service->_tableEa));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
    return 0;
  }
  // A repeated GUID counts as success, but the stored selection, state and sequence number stay as
  // the first reception left them; the new query's values are dropped.
  if (exists) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &EXISTING_TOPIC_QUERY);
    REDACursor_finishReadWriteArea(cursor);
    return 1;
  }
  if (!PRESTopicQuerySelection_copy(&rw->selection, query)) {
    // A record left with an empty selection would later be served unfiltered: it goes.
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy query selection");
    // The write area is finished before the removal, which works on the record the cursor still
    // stands on. If the removal fails too, that is only logged, and the caller gets 0 either way.
    REDACursor_finishReadWriteArea(cursor);
    if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
      PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
    }
    return 0;
  }
  // State and sequence number are set only once the selection is complete, and before the write
  // area is finished.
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
  // Cleared up front so that each later exit without a removal reports 0; a refused argument
  // returns before this and leaves it unwritten.
  if (removed != nullptr) *removed = 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor =
      cursors.start(service->tables.remoteTopicQueryCursor, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, true);
  if (cursor == nullptr) return 0;
  // An unknown GUID is only a warning and returns 1, so cancelling twice is harmless. The caller
  // tells the cases apart by removed: 1 with removed 0 means nothing was there, 1 with removed 1
  // means the record was deleted.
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
