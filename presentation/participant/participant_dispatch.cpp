#include "presentation/participant/participant_dispatch.h"

#include "presentation/participant/participant_core.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/participant/topics/topic.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

const QEXLogMessage NO_SERVICE_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0A0), "no service with ID %d\n"};

bool isEnabled(const PRESParticipant *me) { return PRESParticipant_isEnabled(me) != 0; }

}  // namespace

PRESService *PRESParticipant_getServiceOrWarn(PRESParticipant *me, int32_t serviceId, const char *method) {
  PRESService *service = PRESParticipant_getService(me, serviceId);
  if (service == nullptr) PRES_logWarning(SUB, method, &NO_SERVICE_d, serviceId);
  return service;
}

int PRESParticipant_destroyGroup(PRESParticipant *me, int *failReason, PRESGroup *group, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_destroyGroup",
                    me == nullptr || group == nullptr || worker == nullptr ||
                        me->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_DESTROYED ||
                        group->_parent.participant != me,
                    "me == (0) || group == (0) || worker == (0) || ((me->_parent).state == "
                    "PRES_ENTITY_STATE_DESTROYED) || group->_parent.participant != me",
                    return 0);
  PRESService *service = group->service;
  return service->destroyGroup(service, failReason, group, worker);
}

int PRESParticipant_destroyLocalEndpoint(PRESParticipant *me, int *failReason, PRESGroup *group,
                                         PRESLocalEndpoint *endpoint, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_destroyLocalEndpoint";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, endpoint == nullptr, "endpoint == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD,
                    me->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_DESTROYED,
                    "((me->_parent).state == PRES_ENTITY_STATE_DESTROYED)", return 0);
  PRES_precondition(SUB, METHOD, group->_parent.participant != me, "group->_parent.participant != me", return 0);
  PRES_precondition(SUB, METHOD, endpoint->parent.participant != me, "endpoint->parent.participant != me",
                    return 0);
  PRESService *service = endpoint->service;
  if (!service->destroyLocalEndpoint(service, failReason, group, endpoint, worker)) return 0;
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

namespace {

// The operations on one remote endpoint: the fail reason ERROR, the check (bad, logged as text),
// then the service with the id, on which call runs.
template <typename Call>
int withServiceById(PRESParticipant *me, int *failReason, int32_t serviceId, bool bad, const char *text,
                    const char *method, Call call) {
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, method, bad, text, return 0);
  PRESService *service = PRESParticipant_getServiceOrWarn(me, serviceId, method);
  return service == nullptr ? 0 : call(service);
}

}  // namespace

int PRESParticipant_assertRemoteEndpoint(PRESParticipant *me, int *failReason, int32_t serviceId,
                                         const MIGRtpsGuid *guid, const void *property, REDAWorker *worker) {
  return withServiceById(
      me, failReason, serviceId,
      me == nullptr || guid == nullptr || property == nullptr || worker == nullptr || !isEnabled(me),
      "me == ((void *)0) || guid == ((void *)0) || property == ((void *)0) || worker == ((void *)0) || "
      "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
      "PRESParticipant_assertRemoteEndpoint",
      [&](PRESService *s) { return s->assertRemoteEndpoint(s, failReason, guid, property, worker); });
}

int PRESParticipant_removeRemoteEndpoint(PRESParticipant *me, int *failReason, int32_t serviceId,
                                         const MIGRtpsGuid *guid, REDAWorker *worker) {
  return withServiceById(me, failReason, serviceId,
                         me == nullptr || guid == nullptr || worker == nullptr || !isEnabled(me),
                         "me == ((void *)0) || guid == ((void *)0) || worker == ((void *)0) || !((me->_parent).state "
                         "== PRES_ENTITY_STATE_ENABLED)",
                         "PRESParticipant_removeRemoteEndpoint",
                         [&](PRESService *s) { return s->removeRemoteEndpoint(s, failReason, guid, worker); });
}

int PRESParticipant_unregisterRemoteEndpoint(PRESParticipant *me, int *failReason, int32_t serviceId,
                                             const MIGRtpsGuid *guid, REDAWorker *worker) {
  return withServiceById(me, failReason, serviceId,
                         me == nullptr || guid == nullptr || worker == nullptr || !isEnabled(me),
                         "me == ((void *)0) || guid == ((void *)0) || worker == ((void *)0) ||!((me->_parent).state "
                         "== PRES_ENTITY_STATE_ENABLED)",
                         "PRESParticipant_unregisterRemoteEndpoint",
                         [&](PRESService *s) { return s->unregisterRemoteEndpoint(s, failReason, guid, worker); });
}

int PRESParticipant_removeRemoteEndpointsByTopic(PRESParticipant *me, int *failReason, int32_t *removedCount,
                                                 const REDAWeakReference *topicTypeWR, REDAWorker *worker) {
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, "PRESParticipant_removeRemoteEndpointsByTopic",
                    me == nullptr || topicTypeWR == nullptr || worker == nullptr || !isEnabled(me),
                    "me == ((void *)0) || topicTypeWR == ((void *)0) || worker == ((void *)0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  if (removedCount != nullptr) *removedCount = 0;
  int ok = 1;
  PRESParticipant_forEachService(me, [&](PRESService *service) {
    // The operation is optional in a service record: a service without it keeps no remote
    // endpoints by topic.
    if (service->removeRemoteEndpointsByTopic == nullptr) return true;
    int32_t removed = 0;
    if (!service->removeRemoteEndpointsByTopic(service, failReason, &removed, topicTypeWR, worker)) ok = 0;
    if (ok && removedCount != nullptr) *removedCount += removed;
    return true;
  });
  return ok;
}

namespace {

int removeMatching(PRESParticipant *me, const MIGRtpsGuid &pattern, const char *method, REDAWorker *worker) {
  PRES_precondition(SUB, method, me == nullptr || worker == nullptr || !isEnabled(me),
                    "me == ((void *)0) || worker == ((void *)0) || !((me->_parent).state == "
                    "PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  return PRESParticipant_removeRemoteEndpointsFromServices(me, &pattern, 1, worker);
}

}  // namespace

int PRESParticipant_removeRemoteEndpointsOfRemoteParticipant(PRESParticipant *me, const MIGRtpsGuidPrefix *prefix,
                                                             REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_removeRemoteEndpointsOfRemoteParticipant", prefix == nullptr,
                    "prefix == ((void *)0)", return 0);
  return removeMatching(me, MIGRtpsGuid{*prefix, 0}, "PRESParticipant_removeRemoteEndpointsOfRemoteParticipant",
                        worker);
}

int PRESParticipant_removeRemoteEndpointsWithOid(PRESParticipant *me, uint32_t objectId, REDAWorker *worker) {
  return removeMatching(me, MIGRtpsGuid{{0, 0, 0}, objectId}, "PRESParticipant_removeRemoteEndpointsWithOid",
                        worker);
}

int PRESParticipant_unregisterRemoteEndpointsOfRemoteParticipant(PRESParticipant *me,
                                                                 const MIGRtpsGuidPrefix *prefix,
                                                                 REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_unregisterRemoteEndpointsOfRemoteParticipant",
                    me == nullptr || worker == nullptr || prefix == nullptr || !isEnabled(me),
                    "me == ((void *)0) || worker == ((void *)0) || !((me->_parent).state == "
                    "PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  const MIGRtpsGuid pattern{*prefix, 0};
  int ok = 1;
  PRESParticipant_forEachService(me, [&](PRESService *service) {
    if (!service->unregisterMatchingRemoteEndpoints(service, &pattern, worker)) ok = 0;
    return true;
  });
  return ok;
}

int PRESParticipant_notifyServicesOfTopicDataChange(PRESParticipant *me, const REDAWeakReference *topicTypeWR,
                                                    const PRESSequenceOctet *topicData, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_notifyServicesOfTopicDataChange",
                    me == nullptr || topicTypeWR == nullptr || topicData == nullptr || worker == nullptr,
                    "me == ((void *)0) || topicTypeWR == ((void *)0) || topicData == ((void *)0) || worker == "
                    "((void *)0)",
                    return 0);
  int ok = 1;
  PRESParticipant_forEachService(me, [&](PRESService *service) {
    if (!service->notifyOfTopicDataChange(service, topicTypeWR, topicData, worker)) ok = 0;
    return true;
  });
  return ok;
}

int PRESParticipant_dispatchBuiltinChannelSample(PRESParticipant *me, void *outValue, const char *channelTopicName,
                                                 int32_t kind, void *value1, void *value2, void *value3,
                                                 REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_dispatchBuiltinChannelSample";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, channelTopicName == nullptr, "channelTopicName == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->tableEa, PRESLog_g_module, SUB, METHOD)) return 0;
  int ok = 1;
  PRESParticipant_forEachService(me, [&](PRESService *service) {
    if (service->dispatchBuiltinChannelSample == nullptr) return true;  // a service without built-in channels
    if (!service->dispatchBuiltinChannelSample(service, outValue, channelTopicName, kind, value1, value2, value3,
                                               worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "dispatch");
      ok = 0;
      return false;
    }
    return true;
  });
  if (!REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->tableEa, PRESLog_g_module, SUB, METHOD)) ok = 0;
  return ok;
}

int PRESParticipant_finalizeFilteredRemoteReader(PRESParticipant *me, int * /*failReason*/,
                                                 const REDAWeakReference *contentFilterWR, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_finalizeFilteredRemoteReader",
                    me == nullptr || contentFilterWR == nullptr || worker == nullptr,
                    "me == ((void *)0) || contentFilterWR == ((void *)0) || worker == ((void *)0)", return 0);
  return PRESParticipantServiceList_finalizeFilteredRemoteReader(&me->serviceList, contentFilterWR, worker);
}

int PRESParticipant_finalizeFilteredTypeWriter(PRESParticipant *me, const REDAWeakReference *stringWR,
                                               REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_finalizeFilteredTypeWriter",
                    me == nullptr || stringWR == nullptr || worker == nullptr,
                    "me == ((void *)0) || stringWR == ((void *)0) || worker == ((void *)0)", return 0);
  return PRESParticipantServiceList_finalizeFilteredTypeWriter(&me->serviceList, stringWR, worker);
}

void PRESParticipant_cleanup(PRESParticipant *me, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_cleanup";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return);
  if (!isEnabled(me)) return;
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->tableEa, PRESLog_g_module, SUB, METHOD)) return;
  PRESParticipant_forEachService(me, [&](PRESService *service) {
    if (service->cleanup != nullptr) service->cleanup(service, worker);
    return true;
  });
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->tableEa, PRESLog_g_module, SUB, METHOD);
}

bool PRESParticipant_isTopicKind(uint32_t objectId) {
  switch (objectId & 0xFFu) {
    case 0x0A:
    case 0x4A:
    case 0x8A:
    case 0xCA:
    case 0x3F:
      return true;
    default:
      return false;
  }
}

PRESLocalEndpoint *PRESParticipant_createLocalEndpoint(PRESParticipant *me, int *failReason, void *outValue,
                                                       PRESGroup *group, PRESTopic *topic, int32_t objectIdOrKind,
                                                       const void *property, const void *listener,
                                                       PRESStatusKind mask, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_createLocalEndpoint";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || group == nullptr || topic == nullptr || worker == nullptr ||
                        topic->parent.participant != me,
                    "me == ((void *)0) || group == ((void *)0) || topic == ((void *)0) || worker == ((void *)0) || "
                    "topic->parent.participant != me",
                    return nullptr);
  const PRESTypePlugin *plugin = PRESParticipant_getTypePluginFromTopicType(me, topic, worker);
  if (plugin == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "get type plug-in");
    return nullptr;
  }
  PRESService *service = group->service;
  PRESLocalEndpoint *endpoint =
      service->createLocalEndpoint(service, failReason, outValue, group, &topic->localTopicWR,
                                   const_cast<PRESTypePlugin *>(plugin), objectIdOrKind, property, listener, mask,
                                   worker);
  if (endpoint != nullptr) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return endpoint;
}

void *PRESParticipant_lookupEntity(PRESParticipant *me, int *failReason, const MIGRtpsGuid *guid, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupEntity";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, guid == nullptr, "guid == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return nullptr);
  if (!PRESParticipant_isTopicKind(guid->objectId)) {
    void *entity = nullptr;
    PRESParticipant_forEachService(me, [&](PRESService *service) {
      if (service->lookupEntity != nullptr) entity = service->lookupEntity(service, failReason, guid, worker);
      return entity == nullptr;
    });
    return entity;
  }
  // Topics are only in the local topic table; the services are not asked.
  REDACursor *cursor =
      PRESParticipantTable_startCursor(me->localTopicCursorPerWorker, worker, METHOD, "localTopic", false);
  if (cursor == nullptr) return nullptr;
  PRESTopic *found = nullptr;
  for (REDACursor_gotoTop(cursor); found == nullptr && REDACursor_gotoNext(cursor);) {
    auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, "localTopic");
      break;
    }
    const MIGRtpsGuid &g = rw->topic->parent.guid;
    if (g.prefix.hostId == guid->prefix.hostId && g.prefix.appId == guid->prefix.appId &&
        g.prefix.instanceId == guid->prefix.instanceId && g.objectId == guid->objectId) {
      found = rw->topic;
    }
    REDACursor_finishReadWriteArea(cursor);
  }
  REDACursor_finish(cursor);
  return found;
}

int PRESParticipant_lookupTypePluginParticipantData(PRESParticipant *me, const REDAWeakReference *localTopicWR,
                                                    PRESTypePluginParticipantData *participantData,
                                                    REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupTypePluginParticipantData";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  if (localTopicWR == nullptr || participantData == nullptr) return 0;
  REDACursor *topics =
      PRESParticipantTable_startCursor(me->localTopicCursorPerWorker, worker, METHOD, "localTopic", false);
  if (topics == nullptr) return 0;
  REDAWeakReference localTypeWR{};
  bool ok = false;
  if (!REDACursor_gotoWeakReference(topics, nullptr, localTopicWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_TEXT_s, "invalid topic");
  } else {
    localTypeWR = static_cast<const PRESLocalTopicRO *>(REDACursor_getReadOnlyArea(topics))->localTypeWR;
    ok = true;
  }
  REDACursor_finish(topics);
  if (!ok) return 0;
  REDACursor *types =
      PRESParticipantTable_startCursor(me->localTypeCursorPerWorker, worker, METHOD, "localType", false);
  if (types == nullptr) return 0;
  ok = false;
  if (!REDACursor_gotoWeakReference(types, nullptr, &localTypeWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, "localType");
  } else if (auto *rw = static_cast<PRESLocalTypeRW *>(REDACursor_modifyReadWriteArea(types, nullptr));
             rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, "localType");
  } else {
    *participantData = rw->participantData;
    REDACursor_finishReadWriteArea(types);
    ok = true;
  }
  REDACursor_finish(types);
  return ok ? 1 : 0;
}
