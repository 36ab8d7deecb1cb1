// The topic queries remote readers sent: the table's store, removal and lookup, and their
// reception and cancelling.
#include "presentation/service/remote_topic_queries.h"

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
}  // namespace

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
