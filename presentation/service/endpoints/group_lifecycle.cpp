// Enabling and destroying the groups of the service through a cursor on the group's record: the
// group itself, all of its endpoints, and the event threads of a writer group.
//
// Every refusal of a destruction (a group already destroyed, a group that still has endpoints)
// comes before anything of the group is touched, so that a refused group keeps working: its status
// condition still wakes the wait sets it is attached to.
#include <cstdint>

#include "presentation/conditions/status_condition.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/endpoints/group_endpoint_walk.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/service/records/group_record.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

void setFailReason(int *failReason, int32_t value) {
  if (failReason != nullptr) *failReason = value;
}

PRESEntity *groupEntityOf(int32_t groupType, void *rwGroup) {
  if (groupType == MIG_RTPS_RW_TYPE_WRITER) {
    return &static_cast<PRESPsServiceWriterGroupRW *>(rwGroup)->_groupEntity->_parent._parent;
  }
  return &static_cast<PRESPsServiceReaderGroupRW *>(rwGroup)->_groupEntity->_parent._parent;
}

bool isGroupType(int32_t groupType) {
  return groupType == MIG_RTPS_RW_TYPE_WRITER || groupType == MIG_RTPS_RW_TYPE_READER;
}

}  // namespace

int PRESPsService_enableGroupWithCursor(PRESPsService *me, int32_t groupType, REDACursor *groupCursor,
                                        REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_enableGroupWithCursor";
  PRES_precondition(SUB, METHOD, me == nullptr || groupCursor == nullptr || worker == nullptr,
                    "me == ((void *)0) || groupCursor == ((void *)0) || worker == ((void *)0)", return 0);
  if (!isGroupType(groupType)) return 1;
  const char *table = PRESPsService_getGroupTableName(groupType);
  void *rw = REDACursor_modifyReadWriteArea(groupCursor, nullptr);
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, table);
    return 0;
  }
  PRESEntity *entity = groupEntityOf(groupType, rw);
  if (entity->state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED) {
    REDACursor_finishReadWriteArea(groupCursor);
    return 1;
  }
  entity->state.store(PRES_ENTITY_STATE_ENABLED, std::memory_order_release);
  const bool writer = groupType == MIG_RTPS_RW_TYPE_WRITER;
  auto *w = static_cast<PRESPsServiceWriterGroupRW *>(rw);
  auto *r = static_cast<PRESPsServiceReaderGroupRW *>(rw);
  const int32_t autoenable = writer ? w->_entityFactoryAutoenable : r->_entityFactoryAutoenable;
  PRESSequenceOctet groupData{};
  REDAWeakReference partition{};
  PRESPresentationQosPolicy presentation{};
  PRESAsynchronousPublisherQosPolicy asynchronousPublisher{};
  const uint32_t objectId = entity->guid.objectId;
  if (autoenable) {
    groupData = writer ? w->_groupData : r->_groupData;
    partition = writer ? w->_partition : r->_partition;
    presentation = writer ? PRESPresentationQosPolicy{w->_accessScope, w->_coherentAccess, w->_orderedAccess}
                          : PRESPresentationQosPolicy{r->_accessScope, r->_coherentAccess, r->_orderedAccess};
    if (writer) asynchronousPublisher = w->_asynchronousPublisher;
  }
  REDACursor_finishReadWriteArea(groupCursor);
  if (autoenable &&
      !PRESPsService_enableAllLocalEndpointsInGroupWithCursor(me, groupType, objectId, &groupData, &partition,
                                                              &presentation, writer ? &asynchronousPublisher : nullptr,
                                                              groupCursor, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "enableAllLocalEndpointsInGroupWithCursor");
    return 0;
  }
  return 1;
}

int PRESPsService_enableAllLocalEndpointsInGroupWithCursor(
    PRESPsService *service, int32_t groupType, uint32_t groupObjectId, const PRESSequenceOctet *groupData,
    const REDAWeakReference *partitionWR, const PRESPresentationQosPolicy *presentationQos,
    const PRESAsynchronousPublisherQosPolicy *asynchronousPublisher, REDACursor *groupCursor, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_enableAllLocalEndpointsInGroupWithCursor";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || groupData == nullptr || partitionWR == nullptr ||
                        presentationQos == nullptr || worker == nullptr,
                    "service == ((void *)0) || groupData == ((void *)0) || partitionWR == ((void *)0) || "
                    "presentationQos == ((void *)0) || worker == ((void *)0)",
                    return 0);
  if (!isGroupType(groupType)) return 1;
  const bool writer = groupType == MIG_RTPS_RW_TYPE_WRITER;
  return PRESPsService_walkGroupEndpoints(service, groupType, groupObjectId, PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK,
                                         true, false, METHOD, worker, [&](REDACursor *cursor) {
    if (!PRESPsService_enableLocalEndpointWithCursor(service, groupType, groupData, partitionWR, presentationQos,
                                                     writer ? asynchronousPublisher : nullptr, groupCursor, cursor,
                                                     worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "enable endpoint");
      return false;
    }
    return true;
  }) ? 1 : 0;
}

int PRESPsService_destroyAllLocalEndpointsInGroupWithCursor(PRESPsService *service, int *failReason,
                                                            int32_t groupType, void *rwGroup, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyAllLocalEndpointsInGroupWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || rwGroup == nullptr || worker == nullptr,
                    "service == ((void *)0) || rwGroup == ((void *)0) || worker == ((void *)0)", return 0);
  if (!isGroupType(groupType)) return 1;
  const uint32_t groupObjectId = groupEntityOf(groupType, rwGroup)->guid.objectId;
  return PRESPsService_walkGroupEndpoints(service, groupType, groupObjectId, PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK,
                                         true, false, METHOD, worker, [&](REDACursor *cursor) {
    int destroyFailReason = PRES_RETCODE_ERROR;
    bool ok = true;
    if (groupType == MIG_RTPS_RW_TYPE_WRITER) {
      if (!PRESPsService_destroyLocalEndpointWithCursor(service, &destroyFailReason, groupType, rwGroup, cursor,
                                                        worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "local writer");
        ok = false;
      }
    } else if (!PRESPsReader_destroyAllConditionsWithCursor(service, &destroyFailReason, cursor, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "read conditions");
      ok = false;
    } else if (!PRESPsService_destroyAllTopicQueriesWithCursor(service, &destroyFailReason, cursor, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "topic queries");
      ok = false;
    } else if (!PRESPsService_destroyLocalEndpointWithCursor(service, &destroyFailReason, groupType, rwGroup, cursor,
                                                             worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "local reader");
      ok = false;
    }
    if (!ok) setFailReason(failReason, destroyFailReason);
    return ok;
  }) ? 1 : 0;
}

int PRESPsService_releaseWriterGroupEventThread(REDACursor *groupCursor, void **rwGroup, PRESEventThread *eventThread,
                                                const QEXNtpTime *timeout, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_releaseWriterGroupEventThread";
  PRES_precondition(SUB, METHOD, groupCursor == nullptr, "groupCursor == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwGroup == nullptr, "rwGroup == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwGroup != nullptr && *rwGroup == nullptr, "*rwGroup == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, eventThread == nullptr, "eventThread == ((void *)0)", return 0);
  if (eventThread->generator == nullptr) return 1;
  if (!PRESEventThread_shutdown(eventThread, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "shutdown event thread");
    return 0;
  }
  // The group reads as destroyed while its area is given up for the wait: a handler still running
  // on the thread may open the group's record, and posts no new work to it.
  PRESEntity *entity = groupEntityOf(MIG_RTPS_RW_TYPE_WRITER, *rwGroup);
  const int32_t state = entity->state.load(std::memory_order_acquire);
  entity->state.store(PRES_ENTITY_STATE_DESTROYED, std::memory_order_release);
  REDACursor_finishReadWriteArea(groupCursor);
  const int waited = PRESEventThread_waitForShutdown(eventThread, timeout);
  *rwGroup = REDACursor_modifyReadWriteArea(groupCursor, nullptr);
  if (*rwGroup == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "group");
    return 0;
  }
  entity->state.store(state, std::memory_order_release);
  if (!waited) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "wait for shutdown");
    return 0;
  }
  if (!PRESEventThread_finalize(eventThread, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "event thread");
    return 0;
  }
  return 1;
}

int PRESPsService_destroyGroupWithCursor(PRESPsService *me, int *failReason, int32_t groupType,
                                         REDACursor *groupCursor, void *rwGroup, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyGroupWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || groupCursor == nullptr || rwGroup == nullptr || worker == nullptr,
                    "me == ((void *)0) || groupCursor == ((void *)0) || rwGroup == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  if (!isGroupType(groupType)) return 1;
  const char *table = PRESPsService_getGroupTableName(groupType);
  PRESEntity *entity = groupEntityOf(groupType, rwGroup);
  if (entity->state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_DESTROYED) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, table);
    return 0;
  }
  const int32_t endpointCount = groupType == MIG_RTPS_RW_TYPE_WRITER
                                    ? static_cast<PRESPsServiceWriterGroupRW *>(rwGroup)->_endpointCount
                                    : static_cast<PRESPsServiceReaderGroupRW *>(rwGroup)->_endpointCount;
  if (endpointCount > 0) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "no local endpoint in group");
    setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
    return 0;
  }
  // No refusal is left: the group goes.
  PRESStatusCondition_finalize(&entity->statusCondition, worker);
  void *rw = rwGroup;
  if (groupType == MIG_RTPS_RW_TYPE_WRITER) {
    PRESPsWriterGroup *group = static_cast<PRESPsServiceWriterGroupRW *>(rw)->_groupEntity;
    // The threads are joined without a time limit: a thread never outlives the group whose memory
    // its last handler and its stop notification use.
    if (!PRESPsService_releaseWriterGroupEventThread(groupCursor, &rw, &group->batchEventThread, nullptr, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "batch event thread");
    }
    if (rw != nullptr &&
        !PRESPsService_releaseWriterGroupEventThread(groupCursor, &rw, &group->topicQueryDispatchEventThread, nullptr,
                                                     worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "topic-query-dispatch event thread");
    }
    if (rw == nullptr) return 0;
    auto *w = static_cast<PRESPsServiceWriterGroupRW *>(rw);
    w->listener = nullptr;
    w->listenerMask = PRES_PS_SERVICE_LISTENER_MASK_CLEARED;
  } else {
    auto *r = static_cast<PRESPsServiceReaderGroupRW *>(rw);
    r->listener = nullptr;
    r->listenerMask = PRES_PS_SERVICE_LISTENER_MASK_CLEARED;
  }
  const uint32_t objectId = entity->guid.objectId;
  if (!REDACursor_removeRecord(groupCursor, nullptr, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, table);
    return 0;
  }
  // Its partition reference, its reader-side stores and its buffers: a removed record is read by
  // nobody, and its finalizer finds them cleared.
  PRESPsService_releaseGroupParts(me, groupType, rw, worker);
  if (PRESEntity_isCountedKind(objectId)) {
    --(groupType == MIG_RTPS_RW_TYPE_WRITER ? me->_userWriterGroupCount : me->_userReaderGroupCount);
  }
  entity->state.store(PRES_ENTITY_STATE_DESTROYED, std::memory_order_release);
  return 1;
}
