// The topic queries a writer answers, and their release with the writer.
#include "presentation/service/topic_queries/writer_topic_queries.h"

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/skiplist.h"
#include "containers/skiplist_default_allocator.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/writer/ps_writer.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

bool dispatchesTopicQueries(const PRESPsServiceWriterRW *rw) { return rw->_topicQueryDispatch.enable != 0; }

REDAFastBufferPool *newPool(size_t size, size_t alignment, const REDAFastBufferPoolGrowthProperty &growth) {
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  property.growth = growth;
  return REDAFastBufferPool_new(static_cast<int32_t>(size), static_cast<int32_t>(alignment), &property);
}

int compareGuids(const void *nodeUserData, const void *searchArgument) {
  return MIGRtpsGuid_compare(static_cast<const MIGRtpsGuid *>(nodeUserData),
                             static_cast<const MIGRtpsGuid *>(searchArgument));
}
}  // namespace

int PRESPsService_initializeWriterActiveTopicQueryList(PRESPsServiceWriterRW *rwWriter) {
  const char *const METHOD = "PRESPsService_initializeWriterActiveTopicQueryList";
  PRES_precondition(SUB, METHOD, rwWriter == nullptr, "rwWriter == ((void *)0)", return 0);
  REDAInlineList_init(&rwWriter->_activeTopicQueryList);
  if (!dispatchesTopicQueries(rwWriter)) return 1;
  const auto *service = rwWriter->_endpoint != nullptr
                            ? reinterpret_cast<const PRESPsService *>(rwWriter->_endpoint->_parent.service)
                            : nullptr;
  const PRESWriterResourceLimitsQosPolicy &limits = rwWriter->_writerResourceLimits;
  // The service's maximum, not the writer's: the queries a writer answers are the remote ones.
  const REDAFastBufferPoolGrowthProperty growth = {
      limits.initialActiveTopicQueries > 0 ? limits.initialActiveTopicQueries : 1,
      service != nullptr ? service->remoteTopicQueryAllocation.maximal : -1, limits.activeTopicQueryIncrement};
  rwWriter->_activeTopicQueryBufferPool =
      newPool(sizeof(PRESPsWriterActiveTopicQuery), alignof(PRESPsWriterActiveTopicQuery), growth);
  return rwWriter->_activeTopicQueryBufferPool != nullptr ? 1 : 0;
}

int PRESPsService_initializeWriterMatchedTopicQueryList(PRESPsService *service, PRESPsServiceWriterRW *rwWriter) {
  const char *const METHOD = "PRESPsService_initializeWriterMatchedTopicQueryList";
  PRES_precondition(SUB, METHOD, rwWriter == nullptr, "rwWriter == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  if (!dispatchesTopicQueries(rwWriter)) return 1;
  const REDAFastBufferPoolGrowthProperty &growth = service->remoteTopicQueryAllocation;
  rwWriter->_matchedTopicQueryGuidBufferPool = newPool(sizeof(MIGRtpsGuid), alignof(MIGRtpsGuid), growth);
  if (rwWriter->_matchedTopicQueryGuidBufferPool == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "matched TopicQuery GUID buffer pool");
    return 0;
  }
  const int8_t level = static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(growth.maximal));
  if (!REDASkiplist_newDefaultAllocator(&rwWriter->_matchedTopicQueryListDescription, level,
                                        growth.initial > 0 ? growth.initial : 1)) {
    rwWriter->_matchedTopicQueryListDescription = REDASkiplistDescription{};
    PRES_logError(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "skiplist description");
    return 0;
  }
  rwWriter->_matchedTopicQueryList =
      REDASkiplist_new(&rwWriter->_matchedTopicQueryListDescription, &compareGuids, nullptr, 0, 0);
  if (rwWriter->_matchedTopicQueryList == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "skiplist");
    return 0;
  }
  return 1;
}

int PRESPsService_initializeServiceRequestAcceptedBufferPool(PRESPsServiceWriterRW *rwWriter) {
  const char *const METHOD = "PRESPsService_initializeServiceRequestAcceptedBufferPool";
  PRES_precondition(SUB, METHOD, rwWriter == nullptr, "rwWriter == ((void *)0)", return 0);
  if (!dispatchesTopicQueries(rwWriter)) return 1;
  rwWriter->_serviceRequestAcceptedHandleBufferPool =
      newPool(sizeof(PRESServiceRequestAcceptedStatus), alignof(PRESServiceRequestAcceptedStatus),
              REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT.growth);
  return rwWriter->_serviceRequestAcceptedHandleBufferPool != nullptr ? 1 : 0;
}

void *PRESPsService_getServiceRequestAcceptedBuffer(PRESPsServiceWriterRW *rwWriter) {
  const char *const METHOD = "PRESPsService_getServiceRequestAcceptedBuffer";
  PRES_precondition(SUB, METHOD, rwWriter == nullptr, "rwWriter == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, rwWriter->_serviceRequestAcceptedHandleBufferPool == nullptr,
                    "rwWriter->_serviceRequestAcceptedHandleBufferPool == ((void *)0)", return nullptr);
  return REDAFastBufferPool_getBuffer(rwWriter->_serviceRequestAcceptedHandleBufferPool);
}

void PRESPsService_finalizeWriterActiveTopicQueryList(PRESPsServiceWriterRW *rwWriter) {
  const char *const METHOD = "PRESPsService_finalizeWriterActiveTopicQueryList";
  PRES_precondition(SUB, METHOD, rwWriter == nullptr, "rwWriter == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, rwWriter->_activeTopicQueryList._size != 0,
                    "(&rwWriter->_activeTopicQueryList)->_size != 0", (void)0);
  if (rwWriter->_activeTopicQueryBufferPool != nullptr) REDAFastBufferPool_delete(rwWriter->_activeTopicQueryBufferPool);
  rwWriter->_activeTopicQueryBufferPool = nullptr;
}

void PRESPsService_finalizeWriterMatchedTopicQueryList(PRESPsService *service, PRESPsServiceWriterRW *rwWriter) {
  const char *const METHOD = "PRESPsService_finalizeWriterMatchedTopicQueryList";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, rwWriter == nullptr, "rwWriter == ((void *)0)", return);
  if (rwWriter->_matchedTopicQueryList != nullptr) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(rwWriter->_matchedTopicQueryList, &node);
    while (REDASkiplist_gotoNextNode(rwWriter->_matchedTopicQueryList, &node)) {
      if (rwWriter->_matchedTopicQueryGuidBufferPool != nullptr && node->userData != nullptr) {
        REDAFastBufferPool_returnBuffer(rwWriter->_matchedTopicQueryGuidBufferPool, node->userData);
      }
    }
    REDASkiplist_delete(rwWriter->_matchedTopicQueryList);
    rwWriter->_matchedTopicQueryList = nullptr;
  }
  if (rwWriter->_matchedTopicQueryListDescription.nodeCreateFnc != nullptr) {
    REDASkiplist_deleteDefaultAllocator(&rwWriter->_matchedTopicQueryListDescription);
  }
  rwWriter->_matchedTopicQueryListDescription = REDASkiplistDescription{};
  if (rwWriter->_matchedTopicQueryGuidBufferPool != nullptr) {
    REDAFastBufferPool_delete(rwWriter->_matchedTopicQueryGuidBufferPool);
  }
  rwWriter->_matchedTopicQueryGuidBufferPool = nullptr;
}

void PRESPsService_finalizeServiceRequestAcceptedBufferPool(PRESPsServiceWriterRW *rwWriter) {
  const char *const METHOD = "PRESPsService_finalizeServiceRequestAcceptedBufferPool";
  PRES_precondition(SUB, METHOD, rwWriter == nullptr, "rwWriter == ((void *)0)", return);
  if (rwWriter->_serviceRequestAcceptedHandleBufferPool != nullptr) {
    REDAFastBufferPool_delete(rwWriter->_serviceRequestAcceptedHandleBufferPool);
  }
  rwWriter->_serviceRequestAcceptedHandleBufferPool = nullptr;
}

PRESPsWriterActiveTopicQuery *PRESPsWriter_finalizeTopicQuery(PRESPsServiceWriterRW *rwWriter,
                                                              PRESPsWriterActiveTopicQuery *tq) {
  const char *const METHOD = "PRESPsWriter_finalizeTopicQuery";
  PRES_precondition(SUB, METHOD, rwWriter == nullptr || rwWriter->_activeTopicQueryBufferPool == nullptr,
                    "rwWriter->_activeTopicQueryBufferPool == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, tq == nullptr, "tq == ((void *)0)", return nullptr);
  PRESParticipant_finalizeContentFilteredTopicPolicy(&tq->iterator.filter);
  auto *next = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(tq->node.next);
  REDAInlineList_removeNodeEA(&rwWriter->_activeTopicQueryList, &tq->node);
  REDAFastBufferPool_returnBuffer(rwWriter->_activeTopicQueryBufferPool, tq);
  return next;
}

int PRESPsWriter_cancelAllActiveTopicQueries(PRESPsServiceWriterRW *rwWriter) {
  if (rwWriter == nullptr) return 1;
  auto *tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(REDAInlineList_getFirst(&rwWriter->_activeTopicQueryList));
  // A list without its pool is left (the finalize logs it and answers null).
  while (tq != nullptr) tq = PRESPsWriter_finalizeTopicQuery(rwWriter, tq);
  return 1;
}

void PRESPsService_removeFilteredTypeWriterRecord(PRESPsService *service, const PRESPsServiceEndpointKey *writerKey,
                                                  REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_removeFilteredTypeWriterRecord";
  PRES_precondition(SUB, METHOD, service == nullptr || writerKey == nullptr || worker == nullptr,
                    "service == ((void *)0) || writerKey == ((void *)0) || worker == ((void *)0)", return);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor =
      cursors.start(service->tables.filteredTypeWriterCursor, PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME, true);
  if (cursor == nullptr) return;
  const PRESFilteredTypeWriterKey first = {*writerKey, REDAWeakReference{}};
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &first)) return;
  do {
    const auto *key = static_cast<const PRESFilteredTypeWriterKey *>(REDACursor_getKey(cursor));
    if (key == nullptr || key->writerKey.groupObjectId != writerKey->groupObjectId ||
        key->writerKey.objectId != writerKey->objectId) {
      break;
    }
    const auto *ro = static_cast<const PRESFilteredTypeWriterRO *>(REDACursor_getReadOnlyArea(cursor));
    if (ro != nullptr && ro->presContentFilter.writerDetach != nullptr) {
      ro->presContentFilter.writerDetach(ro->presContentFilter.filterData, ro->reservedData);
    }
    if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
      PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME);
    }
  } while (REDACursor_gotoNext(cursor));
}
