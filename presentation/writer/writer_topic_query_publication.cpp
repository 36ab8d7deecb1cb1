// A writer answering topic queries: its active queries and their publication.
#include "presentation/writer/writer_topic_query_publication.h"

#include "platform/log.h"
#include "presentation/pres_log.h"
#include "presentation/service/ps_service.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
const QEXLogMessage ACTIVE_TOPIC_QUERY_CANCELLED = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0C1),
                                                    "an active topic query has been cancelled\n"};
}  // namespace

int PRESPsWriter_cancelActiveTopicQuery(PRESPsServiceWriterRW *rwWriter, const MIGRtpsGuid *topicQueryGuid) {
  const char *const METHOD = "PRESPsWriter_cancelActiveTopicQuery";
  for (auto *tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(REDAInlineList_getFirst(&rwWriter->_activeTopicQueryList));
       tq != nullptr; tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(tq->node.next)) {
    if (MIGRtpsGuid_compare(&tq->topicQueryGuid, topicQueryGuid) == 0) {
      PRESPsWriter_finalizeTopicQuery(rwWriter, tq);
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &ACTIVE_TOPIC_QUERY_CANCELLED);
      break;
    }
  }
  return 1;
}
