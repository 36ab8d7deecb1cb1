// The remote-writer queues of a reader's match.
#include "presentation/service/matching/matching_remote_writer_queues.h"

#include "containers/inline_list.h"
#include "platform/log.h"
#include "presentation/pres_log.h"
#include "presentation/reader/topic_query.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

void *ownStore(PRESPsServiceReaderRW *rwReader, int isCollator) {
  return isCollator ? static_cast<void *>(rwReader->_collator) : static_cast<void *>(rwReader->_queue);
}
}  // namespace

void *PRESPsService_getFirstMatchingReaderQueue(PRESPsService *me, PRESPsServiceMatchingReaderQueueIterator *it,
                                                int forTopicQueries, int isCollator, PRESPsServiceReaderRW *rwReader) {
  static const char *const METHOD = "PRESPsService_getFirstMatchingReaderQueue";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, it == nullptr, "it == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, rwReader == nullptr, "rwReader == ((void *)0)", return nullptr);
  it->topicQuery = nullptr;
  if (!forTopicQueries) return ownStore(rwReader, isCollator);
  PRESTopicQuery *first = rwReader->_topicQueryList;
  if (first == nullptr) return nullptr;
  it->topicQuery = first;
  return PRESTopicQuery_getQueue(first);
}

void *PRESPsService_getNextMatchingReaderQueue(PRESPsService *me, PRESPsServiceMatchingReaderQueueIterator *it) {
  static const char *const METHOD = "PRESPsService_getNextMatchingReaderQueue";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, it == nullptr, "it == ((void *)0)", return nullptr);
  if (it->topicQuery == nullptr) return nullptr;
  auto *next = reinterpret_cast<PRESTopicQuery *>(it->topicQuery->node.next);
  it->topicQuery = next;
  return next != nullptr ? PRESTopicQuery_getQueue(next) : nullptr;
}

int PRESPsService_getMatchingRemoteWriterQueues(PRESPsService *me, REDASequenceNumber *lastAppProcessedSn,
                                                int forTopicQueries, int isCollator, PRESPsServiceReaderRW *rwReader,
                                                const MIGRtpsGuid *writerGuid,
                                                const PRESPsServiceRemoteWriterRO *roRemoteWriter,
                                                const PRESPsServiceRemoteWriterRW *rwRemoteWriter,
                                                PRESPsServiceRrwRW *rwRrw) {
  static const char *const METHOD = "PRESPsService_getMatchingRemoteWriterQueues";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, lastAppProcessedSn == nullptr, "lastAppProcessedSn == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwReader == nullptr, "rwReader == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, writerGuid == nullptr, "writerGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, roRemoteWriter == nullptr, "roRemoteWriter == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwRemoteWriter == nullptr, "rwRemoteWriter == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwRrw == nullptr, "rwRrw == ((void *)0)", return 0);
  *lastAppProcessedSn = {0, 0};
  // A further session of a writer that already has its queue is not counted against the limits.
  const int exempt = !forTopicQueries && MIGRtpsGuid_compare(writerGuid, &rwRrw->_remoteWriterGuid) != 0 ? 1 : 0;
  const PRESLifespanQosPolicy lifespan = {rwRemoteWriter->lifespanQosPolicy};
  const char *const *roleName = &roRemoteWriter->entityName.roleName;
  PRESPsServiceMatchingReaderQueueIterator it{};
  int index = 0;
  for (void *store = PRESPsService_getFirstMatchingReaderQueue(me, &it, forTopicQueries, isCollator, rwReader);
       store != nullptr; store = PRESPsService_getNextMatchingReaderQueue(me, &it), ++index) {
    int failReason = 0;
    REDAInlineListNode *node = nullptr;
    void *queue = nullptr;
    if (isCollator) {
      auto *collator = static_cast<PRESCstReaderCollator *>(store);
      PRESCstReaderCollatorRemoteWriterQueue *q = PRESCstReaderCollator_getRemoteWriterQueue(
          collator, &failReason, lastAppProcessedSn, writerGuid, &roRemoteWriter->virtualGuid,
          &roRemoteWriter->groupVirtualGuid, &lifespan, nullptr, &roRemoteWriter->serviceQosPolicy, roleName,
          &roRemoteWriter->presentationQosPolicy, &rwRemoteWriter->propertyQosPolicy, exempt);
      if (q != nullptr) node = &PRESCstReaderCollator_getRemoteWriterQueueNode(collator, q)->node;
      queue = q;
    } else {
      auto *plain = static_cast<PRESPsReaderQueue *>(store);
      PRESPsReaderQueueRemoteWriterQueue *q = PRESPsReaderQueue_getRemoteWriterQueue(
          plain, &failReason, lastAppProcessedSn, writerGuid, &roRemoteWriter->virtualGuid,
          &roRemoteWriter->groupVirtualGuid, &lifespan, nullptr, &roRemoteWriter->serviceQosPolicy, roleName,
          &roRemoteWriter->presentationQosPolicy, &rwRemoteWriter->propertyQosPolicy, exempt);
      if (q != nullptr) node = PRESPsReaderQueue_getRemoteWriterQueueNode(plain, q);
      queue = q;
    }
    if (queue == nullptr || node == nullptr) {
      const int outOfResources =
          isCollator ? PRES_COLLATOR_OUT_OF_RESOURCES_REASON : PRES_READER_QUEUE_OUT_OF_RESOURCES_REASON;
      if (queue == nullptr && failReason == outOfResources) {
        PRES_logWarning(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "remoteWriterQueue");
        continue;
      }
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "remoteWriterQueue");
      return 0;
    }
    REDAInlineList_addNodeToBackEA(&rwRrw->_remoteWriterQueueList, node);
    if (index == 0 && !forTopicQueries) {
      if (isCollator) {
        rwRrw->_collatorRemoteWriterQueue = queue;
      } else {
        rwRrw->_readerQueueRemoteWriterQueue = queue;
      }
    }
  }
  return 1;
}

void PRESPsService_activateMatchingRemoteWriterQueues(PRESPsService *service, uint32_t readerObjectId,
                                                      PRESPsServiceRrwRW *rwRrw) {
  static const char *const METHOD = "PRESPsService_activateMatchingRemoteWriterQueues";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, rwRrw == nullptr, "rwRrw == ((void *)0)", return);
  const bool plain = PRESPsReader_isUnkeyedKind(readerObjectId);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&rwRrw->_remoteWriterQueueList); n != nullptr; n = n->next) {
    void *owner = reinterpret_cast<PRESCstReaderCollatorListNode *>(n)->owner;
    if (plain) {
      auto *q = static_cast<PRESPsReaderQueueRemoteWriterQueue *>(owner);
      PRESPsReaderQueue_activateRemoteWriterQueue(PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(q), q);
    } else {
      auto *q = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(owner);
      PRESCstReaderCollator_activateRemoteWriterQueue(PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue(q), q);
    }
  }
}

void PRESPsService_returnMatchingRemoteWriterQueues(uint32_t *readConditionState, uint32_t *queryConditionState,
                                                    int *sampleAvailable, PRESPsServiceRrwRW *rwRrw,
                                                    const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now,
                                                    int isCollator, int mayBecomeNoWriters) {
  static const char *const METHOD = "PRESPsService_returnMatchingRemoteWriterQueues";
  PRES_precondition(SUB, METHOD, rwRrw == nullptr, "rwRrw == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, receptionTimestamp == nullptr, "receptionTimestamp == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, now == nullptr, "now == ((void *)0)", return);
  uint32_t localReadState = 0;
  uint32_t localQueryState[1 + PRES_QUERY_CONDITION_STATE_COUNT] = {};
  int localAvailable = 0;
  if (readConditionState == nullptr) readConditionState = &localReadState;
  if (queryConditionState == nullptr) queryConditionState = localQueryState;
  if (sampleAvailable == nullptr) sampleAvailable = &localAvailable;
  *sampleAvailable = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&rwRrw->_remoteWriterQueueList); n != nullptr;
       n = REDAInlineList_getFirst(&rwRrw->_remoteWriterQueueList)) {
    *readConditionState = 0;
    queryConditionState[0] = 0;
    REDAInlineList_removeNodeEA(&rwRrw->_remoteWriterQueueList, n);
    void *owner = reinterpret_cast<PRESCstReaderCollatorListNode *>(n)->owner;
    int available = 0;
    if (isCollator) {
      auto *q = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(owner);
      available = PRESCstReaderCollator_returnRemoteWriterQueue(PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue(q),
                                                                q, readConditionState, queryConditionState,
                                                                receptionTimestamp, now, mayBecomeNoWriters);
    } else {
      auto *q = static_cast<PRESPsReaderQueueRemoteWriterQueue *>(owner);
      available = PRESPsReaderQueue_returnRemoteWriterQueue(PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(q), q,
                                                            readConditionState, queryConditionState,
                                                            receptionTimestamp, now);
    }
    if (available != 0) *sampleAvailable = 1;
  }
  rwRrw->_readerQueueRemoteWriterQueue = nullptr;
  rwRrw->_collatorRemoteWriterQueue = nullptr;
}
