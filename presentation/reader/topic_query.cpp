// The topic queries of a data reader.
#include "presentation/reader/topic_query.h"

#include "platform/heap.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/ps_service.h"
#include "presentation/service/reader_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

void setFailReason(int *failReason, int32_t value) {
  if (failReason != nullptr) *failReason = value;
}

// Takes the topic query off the reader's list, which begins at rwReader->_topicQueryList.
void unlink(PRESPsServiceReaderRW *rwReader, PRESTopicQuery *topicQuery) {
  PRESTopicQuery **link = &rwReader->_topicQueryList;
  while (*link != nullptr && *link != topicQuery) link = reinterpret_cast<PRESTopicQuery **>(&(*link)->node.next);
  if (*link == topicQuery) *link = reinterpret_cast<PRESTopicQuery *>(topicQuery->node.next);
}

}  // namespace

int PRESPsService_deleteTopicQueryWithCursor(PRESPsService *service, int *failReason, PRESTopicQuery *topicQuery,
                                             REDACursor * /*readerCursor*/, PRESPsServiceReaderRW *rwReader,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_deleteTopicQueryWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || topicQuery == nullptr || rwReader == nullptr || worker == nullptr,
                    "service == (0) || topicQuery == (0) || rwReader == (0) || worker == (0)", return 0);
  const int32_t state = rwReader->_endpoint->_parent.parent.state.load(std::memory_order_acquire);
  if (state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, "pres psReader");
    return 0;
  }
  if (topicQuery->queue != nullptr || topicQuery->collator != nullptr) {
    // A store is made only by enabling the query, which comes with the reader's stores.
    PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "enabled topic query");
    return 0;
  }
  unlink(rwReader, topicQuery);
  PRESTopicQuerySelection_finalize(&topicQuery->selection);
  const PRESPsServiceEntityFinalizeListener *finalize = service->hooks.entityFinalizeListener;
  if (topicQuery->userObject != nullptr && finalize != nullptr && finalize->topicQuery.finalize != nullptr) {
    finalize->topicQuery.finalize(finalize->topicQuery.parameter, topicQuery->userObject, worker);
  }
  QEXOsapiHeap_freeStructure(topicQuery);
  setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

int PRESPsService_destroyAllTopicQueriesWithCursor(PRESPsService *service, int *failReason, REDACursor *readerCursor,
                                                   REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyAllTopicQueriesWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || readerCursor == nullptr || worker == nullptr,
                    "service == (0) || readerCursor == (0) || worker == (0)", return 0);
  auto *rw = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(readerCursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, "pres psReader");
    return 0;
  }
  bool ok = true;
  PRESTopicQuery *topicQuery = rw->_topicQueryList;
  while (topicQuery != nullptr) {
    auto *next = reinterpret_cast<PRESTopicQuery *>(topicQuery->node.next);
    int reason = PRES_RETCODE_ERROR;
    if (!PRESPsService_deleteTopicQueryWithCursor(service, &reason, topicQuery, readerCursor, rw, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "topic query");
      setFailReason(failReason, reason);
      ok = false;
      break;
    }
    topicQuery = next;
  }
  REDACursor_finishReadWriteArea(readerCursor);
  if (ok) setFailReason(failReason, PRES_RETCODE_OK);
  return ok ? 1 : 0;
}
