#include "presentation/participant/participant_config.h"

#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_property_store.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

bool isEnabled(const PRESParticipant *me) { return PRESParticipant_isEnabled(me) != 0; }

// On an enabled participant: tells the configuration listener of the changed property and signs
// the new discovery data into the trusted state. False when the trusted state cannot be updated.
bool reportPropertyChange(PRESParticipant *me, REDAWorker *worker, const char *method) {
  if (!isEnabled(me)) return true;
  PRESLocalParticipantConfigListener *l = me->localParticipantConfigListener.load(std::memory_order_acquire);
  if (l != nullptr) l->onAfterLocalParticipantPropertyChanged(l, &me->_parent.guid, &me->_property, worker);
  if (!PRESParticipant_updateTrustedState(me)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "update trusted state");
    return false;
  }
  return true;
}

}  // namespace

bool PRESParticipant_enterArea(PRESParticipant *me, REDAWorker *worker, const char *method) {
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, me->tableEa)) {
    PRES_logError(SUB, method, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return false;
  }
  return true;
}

bool PRESParticipant_leaveArea(PRESParticipant *me, REDAWorker *worker, const char *method) {
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, me->tableEa)) {
    PRES_logError(SUB, method, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return false;
  }
  return true;
}

uint32_t PRESParticipant_getHostId(const PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_getHostId", me == nullptr, "me == (0)", return 0);
  return me->_parent.guid.prefix.hostId;
}

uint32_t PRESParticipant_getAppId(const PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_getAppId", me == nullptr, "me == (0)", return 0);
  return me->_parent.guid.prefix.appId;
}

uint32_t PRESParticipant_getInstanceId(const PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_getInstanceId", me == nullptr, "me == (0)", return 0);
  return me->_parent.guid.prefix.instanceId;
}

int PRESParticipant_getGuid(const PRESParticipant *me, MIGRtpsGuid *guid) {
  PRES_precondition(SUB, "PRESParticipant_getGuid", me == nullptr || guid == nullptr, "me == (0) || guid == (0)",
                    return 0);
  *guid = me->_parent.guid;
  return 1;
}

const PRESParticipantListener *PRESParticipant_getListener(const PRESParticipant *me, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_getListener", me == nullptr || worker == nullptr,
                    "me == (0) || worker == (0)", return nullptr);
  return me->listener.load(std::memory_order_acquire);
}

int PRESParticipant_setListener(PRESParticipant *me, const PRESParticipantListener *listener, PRESStatusKind mask,
                                REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_setListener";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  const bool wantsInconsistentTopic = (mask & PRES_INCONSISTENT_TOPIC_STATUS) != 0;
  PRES_precondition(
      SUB, METHOD,
      wantsInconsistentTopic && listener != nullptr && listener->topicListener.onInconsistentTopic == nullptr,
      "((mask & (PRESStatusKind)(0x0001 << 0)) != 0) && (listener != (0) && "
      "listener->topicListener.onInconsistentTopic == (0))",
      return 0);
  me->listenerMask.store(mask, std::memory_order_release);
  me->listener.store(listener, std::memory_order_release);
  if (!isEnabled(me) || listener == nullptr || !wantsInconsistentTopic) return 1;
  // Changes that arrived while no listener wanted them are delivered now, on the event thread.
  QEXEventGenerator *generator = me->facade == nullptr ? nullptr : me->facade->eventGenerator;
  const QEXNtpTime zero{0, 0};
  const QEXEventGeneratorListenerStorage storage{};
  if (generator == nullptr ||
      !generator->postEvent(generator, &zero, &zero, &me->notifyInconsistentTopicListener.base, &storage, 0)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
    return 0;
  }
  return 1;
}

PRESLocalParticipantConfigListener *PRESParticipant_getLocalParticipantConfigListener(const PRESParticipant *me,
                                                                                      REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_getLocalParticipantConfigListener", me == nullptr || worker == nullptr,
                    "me == (0) || worker == (0)", return nullptr);
  return me->localParticipantConfigListener.load(std::memory_order_acquire);
}

int PRESParticipant_setLocalParticipantConfigListener(PRESParticipant *me, PRESLocalParticipantConfigListener *listener,
                                                      REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_setLocalParticipantConfigListener";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  if (listener != nullptr) {
    PRES_precondition(SUB, METHOD, listener->onAfterLocalParticipantEnabled == nullptr,
                      "listener->onAfterLocalParticipantEnabled == (0)", return 0);
    PRES_precondition(SUB, METHOD, listener->onAfterLocalParticipantPropertyChanged == nullptr,
                      "listener->onAfterLocalParticipantPropertyChanged == (0)", return 0);
    PRES_precondition(SUB, METHOD, listener->onBeforeLocalParticipantDeleted == nullptr,
                      "listener->onBeforeLocalParticipantDeleted == (0)", return 0);
    PRES_precondition(SUB, METHOD, listener->onAfterLocalParticipantDeleted == nullptr,
                      "listener->onAfterLocalParticipantDeleted == (0)", return 0);
    PRES_precondition(SUB, METHOD, listener->onBeforeRemoteParticipantIgnored == nullptr,
                      "listener->onBeforeRemoteParticipantIgnored == (0)", return 0);
    PRES_precondition(SUB, METHOD, listener->onAfterRemoteParticipantAuthenticated == nullptr,
                      "listener->onAfterRemoteParticipantAuthenticated == (0)", return 0);
  }
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->tableEa, PRESLog_g_module, SUB, METHOD)) return 0;
  me->localParticipantConfigListener.store(listener, std::memory_order_release);
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->tableEa, PRESLog_g_module, SUB, METHOD);
  return 1;
}

namespace {

// The checks of the endpoint listener operations, then the service with the id (a warning and null
// when there is none). listenerIncomplete tells whether a given listener lacks a required callback.
PRESService *endpointListenerService(PRESParticipant *me, int32_t serviceId, bool listenerIncomplete,
                                     const char *listenerText, REDAWorker *worker, const char *method) {
  PRES_precondition(SUB, method, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return nullptr);
  PRES_precondition(SUB, method, listenerIncomplete, listenerText, return nullptr);
  return PRESParticipant_getServiceOrWarn(me, serviceId, method);
}

}  // namespace

void *PRESParticipant_getLocalEndpointConfigListener(PRESParticipant *me, int32_t serviceId, REDAWorker *worker) {
  PRESService *s =
      endpointListenerService(me, serviceId, false, "", worker, "PRESParticipant_getLocalEndpointConfigListener");
  return s == nullptr ? nullptr : s->getLocalEndpointConfigListener(s);
}

int PRESParticipant_setLocalEndpointconfigListener(PRESParticipant *me, int32_t serviceId,
                                                   PRESLocalEndpointConfigListener *listener, REDAWorker *worker) {
  const bool incomplete = listener != nullptr && (listener->onAfterLocalEndpointEnabled == nullptr ||
                                                  listener->onAfterLocalEndpointDestruction == nullptr ||
                                                  listener->onAfterLocalEndpointPropertyChanged == nullptr);
  PRESService *s = endpointListenerService(
      me, serviceId, incomplete,
      "listener->onAfterLocalEndpointEnabled == (0) || listener->onAfterLocalEndpointDestruction == (0) || "
      "listener->onAfterLocalEndpointPropertyChanged == (0)",
      worker, "PRESParticipant_setLocalEndpointconfigListener");
  return s == nullptr ? 0 : s->setLocalEndpointConfigListener(s, listener, worker);
}

void *PRESParticipant_getRemoteEndpointConfigListener(PRESParticipant *me, int32_t serviceId, REDAWorker *worker) {
  PRESService *s =
      endpointListenerService(me, serviceId, false, "", worker, "PRESParticipant_getRemoteEndpointConfigListener");
  return s == nullptr ? nullptr : s->getRemoteEndpointConfigListener(s);
}

int PRESParticipant_setRemoteEndpointconfigListener(PRESParticipant *me, int32_t serviceId,
                                                    PRESRemoteEndpointConfigListener *listener, REDAWorker *worker) {
  const bool incomplete = listener != nullptr && (listener->onAfterRemoteEndpointCreation == nullptr ||
                                                  listener->onAfterRemoteEndpointDestruction == nullptr ||
                                                  listener->onAfterRemoteEndpointPropertyChanged == nullptr);
  PRESService *s = endpointListenerService(
      me, serviceId, incomplete,
      "listener->onAfterRemoteEndpointCreation == (0) || listener->onAfterRemoteEndpointDestruction == (0) || "
      "listener->onAfterRemoteEndpointPropertyChanged == (0)",
      worker, "PRESParticipant_setRemoteEndpointconfigListener");
  return s == nullptr ? 0 : s->setRemoteEndpointConfigListener(s, listener, worker);
}

int PRESParticipant_getProperty(PRESParticipant *me, PRESParticipantProperty *property, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getProperty";
  PRES_precondition(SUB, METHOD, me == nullptr || property == nullptr || worker == nullptr,
                    "me == (0) || property == (0) || worker == (0)", return 0);
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  PRESParticipantParameter &out = property->parameter;
  // The caller's own storage of the deep members survives the whole copy.
  const PRESSequenceOctet userData = out.userData;
  const PRESPropertyQosPolicy properties = out.properties;
  const PRESEntityNameQosPolicy name = out.participantName;
  const PRESTransportInfoSeq transportInfo = out.transportInfo;
  *property = me->_property;
  out.userData = userData;
  out.properties = properties;
  out.participantName = name;
  out.transportInfo = transportInfo;
  const PRESParticipantParameter &in = me->_property.parameter;
  int ok = 1;
  if (out.userData._buffer != nullptr && !PRESSequenceOctet_copy(&out.userData, &in.userData)) {
    PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, "Participant");
    ok = 0;
  } else if (out.properties._buffer != nullptr && !PRESPropertyQosPolicy_copy(&out.properties, &in.properties)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copyPropertyPolicy");
    ok = 0;
  } else if ((out.participantName.name != nullptr || out.participantName.roleName != nullptr) &&
             !PRESEntityNameQosPolicy_copy(&out.participantName, &in.participantName)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copyParticipantName");
    ok = 0;
  } else if (out.transportInfo._buffer != nullptr &&
             !PRESTransportInfoSeq_copy(&out.transportInfo, &in.transportInfo)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "PRESTransportInfoSeq_copy");
    ok = 0;
  }
  PRESParticipant_leaveArea(me, worker, METHOD);
  return ok;
}

namespace {

// The checks of a property change; the caller holds the participant's area.
int checkPropertyInArea(const PRESParticipant *me, int *failReason, const PRESParticipantProperty *property) {
  if (PRESParticipant_compareImmutableProperty(me, property) != 0) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_IMMUTABLE_POLICY);
    return 0;
  }
  // A refused name is refused before anything is stored, so a refusal changes nothing.
  if (!PRESParticipant_checkMutableProperty(me, property)) return 0;
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

}  // namespace

int PRESParticipant_checkProperty(PRESParticipant *me, int *failReason, const PRESParticipantProperty *property,
                                  REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_checkProperty";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || property == nullptr || worker == nullptr,
                    "me == (0) || property == (0) || worker == (0)", return 0);
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  int ok = checkPropertyInArea(me, failReason, property);
  if (!PRESParticipant_leaveArea(me, worker, METHOD)) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
    ok = 0;
  }
  return ok;
}

int PRESParticipant_setProperty(PRESParticipant *me, int *failReason, const PRESParticipantProperty *property,
                                REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_setProperty";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || property == nullptr || worker == nullptr,
                    "me == (0) || property == (0) || worker == (0)", return 0);
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  // Checked and stored under one hold: an enable in between cannot let a refused name through
  // after the rest was stored.
  int ok = checkPropertyInArea(me, failReason, property);
  if (ok) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
    int changed = 0;
    ok = PRESParticipant_storeMutableProperty(me, &changed, property);
    if (ok && changed && !reportPropertyChange(me, worker, METHOD)) ok = 0;
    if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  }
  if (!PRESParticipant_leaveArea(me, worker, METHOD)) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
    ok = 0;
  }
  return ok;
}

int PRESParticipant_setPeerHostEpoch(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_setPeerHostEpoch";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  int32_t &epoch = me->_property.parameter.peerHostEpoch;
  epoch = static_cast<int32_t>(static_cast<uint32_t>(epoch) + 1u);  // a counter that wraps
  int ok = reportPropertyChange(me, worker, METHOD) ? 1 : 0;
  if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  if (!PRESParticipant_leaveArea(me, worker, METHOD)) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
    ok = 0;
  }
  return ok;
}
