#include "api/domain/participant_listener.h"

#include <mutex>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/entity.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/domain/participant_service.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_log.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/service/core/ps_service.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t TOPIC_SUB = DDS_SUBMODULE_MASK_TOPIC;
constexpr uint32_t PUB_SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t SUBSCRIPTION_SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t LISTENER_GROUP = 0x9E;

const QEXLogMessage LOG_MASK_NONE = {QEXLog_makeId(M, LISTENER_GROUP, 0x00),
                                     "Warning: setting a listener with STATUS_MASK_NONE will disable all callbacks\n"};
const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, LISTENER_GROUP, 0x01),
                                             "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_LOCK_FAILED = {QEXLog_makeId(M, LISTENER_GROUP, 0x02), "ERROR: failed to lock entity\n"};
const QEXLogMessage LOG_UNLOCK_FAILED = {QEXLog_makeId(M, LISTENER_GROUP, 0x03), "ERROR: failed to unlock entity\n"};
const QEXLogMessage LOG_ALREADY_ENABLED = {QEXLog_makeId(M, LISTENER_GROUP, 0x04),
                                           "ERROR: participant has already been enabled\n"};
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, LISTENER_GROUP, 0x05), "!get %s\n"};

void warnIfMaskNone(const void *listener, DDS_StatusMask mask, DDS_Boolean warn, uint32_t submodule,
                    const char *method) {
  if (warn && listener != nullptr && mask == DDS_STATUS_MASK_NONE) {
    DDSLog_warning(submodule, method, &LOG_MASK_NONE);
  }
}

// False when a bit of mask is set whose callback is null.
template <typename F>
bool needs(DDS_StatusMask mask, DDS_StatusMask bit, F callback) {
  return (mask & bit) == 0 || callback != nullptr;
}

bool isEnabled(DDS_DomainParticipant *self) {
  return self->_entity._isEnabledFn != nullptr && self->_entity._isEnabledFn(&self->_entity);
}

DDS_DomainParticipantListener copyOf(DDS_DomainParticipant *self) {
  std::lock_guard<std::mutex> guard(self->_listenerLock);
  return self->_listener;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Listener mask rules

DDS_Boolean DDS_Topic_check_listener_maskI(const DDS_TopicListener *listener, DDS_StatusMask mask,
                                           DDS_Boolean warn_if_mask_none) {
  warnIfMaskNone(listener, mask, warn_if_mask_none, TOPIC_SUB, "DDS_Topic_check_listener_maskI");
  if (listener == nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  return needs(mask, DDS_INCONSISTENT_TOPIC_STATUS, listener->on_inconsistent_topic) ? DDS_BOOLEAN_TRUE
                                                                                     : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DataWriter_check_listener_maskI(const DDS_DataWriterListener *listener, DDS_StatusMask mask,
                                                DDS_Boolean warn_if_mask_none) {
  warnIfMaskNone(listener, mask, warn_if_mask_none, PUB_SUB, "DDS_DataWriter_check_listener_maskI");
  if (listener == nullptr || mask == DDS_STATUS_MASK_NONE) {
    return DDS_BOOLEAN_TRUE;
  }
  const bool ok = needs(mask, DDS_OFFERED_DEADLINE_MISSED_STATUS, listener->on_offered_deadline_missed) &&
                  needs(mask, DDS_OFFERED_INCOMPATIBLE_QOS_STATUS, listener->on_offered_incompatible_qos) &&
                  needs(mask, DDS_LIVELINESS_LOST_STATUS, listener->on_liveliness_lost) &&
                  needs(mask, DDS_PUBLICATION_MATCHED_STATUS, listener->on_publication_matched) &&
                  needs(mask, DDS_APPLICATION_ACKNOWLEDGMENT_STATUS, listener->on_application_acknowledgment) &&
                  needs(mask, DDS_SERVICE_REQUEST_ACCEPTED_STATUS, listener->on_service_request_accepted);
  return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_Publisher_check_listener_maskI(const DDS_PublisherListener *listener, DDS_StatusMask mask,
                                               DDS_Boolean warn_if_mask_none) {
  warnIfMaskNone(listener, mask, warn_if_mask_none, PUB_SUB, "DDS_Publisher_check_listener_maskI");
  return DDS_DataWriter_check_listener_maskI(listener != nullptr ? &listener->as_datawriterlistener : nullptr, mask,
                                             DDS_BOOLEAN_FALSE);
}

DDS_Boolean DDS_DataReader_check_listener_maskI(const DDS_DataReaderListener *listener, DDS_StatusMask mask,
                                                DDS_Boolean warn_if_mask_none) {
  warnIfMaskNone(listener, mask, warn_if_mask_none, SUBSCRIPTION_SUB, "DDS_DataReader_check_listener_maskI");
  if (listener == nullptr || mask == DDS_STATUS_MASK_NONE) {
    return DDS_BOOLEAN_TRUE;
  }
  const bool ok = needs(mask, DDS_REQUESTED_DEADLINE_MISSED_STATUS, listener->on_requested_deadline_missed) &&
                  needs(mask, DDS_REQUESTED_INCOMPATIBLE_QOS_STATUS, listener->on_requested_incompatible_qos) &&
                  needs(mask, DDS_SAMPLE_REJECTED_STATUS, listener->on_sample_rejected) &&
                  needs(mask, DDS_LIVELINESS_CHANGED_STATUS, listener->on_liveliness_changed) &&
                  needs(mask, DDS_DATA_AVAILABLE_STATUS, listener->on_data_available) &&
                  needs(mask, DDS_SUBSCRIPTION_MATCHED_STATUS, listener->on_subscription_matched) &&
                  needs(mask, DDS_SAMPLE_LOST_STATUS, listener->on_sample_lost);
  return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_Subscriber_check_listener_maskI(const DDS_SubscriberListener *listener, DDS_StatusMask mask,
                                                DDS_Boolean warn_if_mask_none) {
  warnIfMaskNone(listener, mask, warn_if_mask_none, SUBSCRIPTION_SUB, "DDS_Subscriber_check_listener_maskI");
  if (listener == nullptr || mask == DDS_STATUS_MASK_NONE) {
    return DDS_BOOLEAN_TRUE;
  }
  if (!needs(mask, DDS_DATA_ON_READERS_STATUS, listener->on_data_on_readers)) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_DataReader_check_listener_maskI(&listener->as_datareaderlistener, mask, DDS_BOOLEAN_FALSE);
}

DDS_Boolean DDS_DomainParticipant_check_listener_maskI(const DDS_DomainParticipantListener *listener,
                                                       DDS_StatusMask mask, DDS_Boolean warn_if_mask_none) {
  if (listener == nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  warnIfMaskNone(listener, mask, warn_if_mask_none, SUB, "DDS_DomainParticipant_check_listener_maskI");
  const bool ok =
      DDS_Topic_check_listener_maskI(&listener->as_topiclistener, mask, DDS_BOOLEAN_FALSE) &&
      DDS_Publisher_check_listener_maskI(&listener->as_publisherlistener, mask, DDS_BOOLEAN_FALSE) &&
      DDS_Subscriber_check_listener_maskI(&listener->as_subscriberlistener, mask, DDS_BOOLEAN_FALSE);
  return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// The participant listener

DDS_ReturnCode_t DDS_DomainParticipant_refresh_presentation_listenerI(DDS_DomainParticipant *self,
                                                                      const DDS_DomainParticipantListener *listener,
                                                                      uint32_t presentation_mask) {
  static const char *const METHOD = "DDS_DomainParticipant_refresh_presentation_listenerI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  const DDS_DomainParticipantListenerForwarders &table = DDS_DomainParticipant_listener_forwarders;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  const bool ok1 = presentation != nullptr &&
                   PRESParticipant_setListener(presentation, listener != nullptr ? &table.participantListener : nullptr,
                                               presentation_mask, worker) != 0;
  // The service is given its part even when the presentation participant refused.
  PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(self);
  const bool ok2 =
      service != nullptr && service->_parent.setServiceListener != nullptr &&
      service->_parent.setServiceListener(&service->_parent, listener != nullptr ? &table.serviceListener : nullptr,
                                          presentation_mask) != 0;
  if (ok1 && ok2) {
    return DDS_RETCODE_OK;
  }
  DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "listener");
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DomainParticipant_set_listenerI(DDS_DomainParticipant *self,
                                                     const DDS_DomainParticipantListener *listener,
                                                     DDS_StatusMask mask, DDS_Boolean warn_if_mask_none) {
  static const char *const METHOD = "DDS_DomainParticipant_set_listenerI";
  uint32_t presentationMask = DDS_StatusMask_to_presentation_maskI(mask);
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *context = DDS_DomainEntity_enter_contextI(&self->_entity, nullptr);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_SET_LISTENER, 1, "Participant");
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  DDS_FactoryParticipantListener *hooks = nullptr;
  DDS_FactoryParticipantListener_BeforeFunction before = nullptr;
  DDS_FactoryParticipantListener_AfterFunction after = nullptr;
  void *hookData = nullptr;
  void *beforeValue = nullptr;
  DDS_DomainParticipantListener xListener{};
  DDS_StatusMask xMask = mask;
  REDAWorker *worker = nullptr;

  if (!DDS_DomainParticipant_check_listener_maskI(listener, mask, warn_if_mask_none)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "listener");
    result = DDS_RETCODE_BAD_PARAMETER;
    goto done;
  }
  worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr || !DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea,
                                                                       DDS_BOOLEAN_FALSE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    result = DDS_RETCODE_ILLEGAL_OPERATION;
    goto done;
  }
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_LOCK_FAILED);
    result = DDS_RETCODE_ERROR;
    goto done;
  }
  hooks = DDS_DomainParticipantFactory_get_participant_listener(self->_entity._factory);
  if (hooks != nullptr) {
    // Both slots from one table, loaded before either is called.
    before = hooks->on_before_participant_listener_set.load(std::memory_order_acquire);
    after = hooks->on_after_participant_listener_set.load(std::memory_order_acquire);
    hookData = hooks->listener_data.load(std::memory_order_acquire);
  }
  if (before != nullptr) {
    if (listener != nullptr) {
      xListener = *listener;
    }
    beforeValue = before(self, &xListener, &xMask, &result, hookData);
    if (result == DDS_RETCODE_OK) {
      presentationMask = DDS_StatusMask_to_presentation_maskI(xMask);
      listener = &xListener;
    }
  }
  if (result == DDS_RETCODE_OK) {
    result = DDS_DomainParticipant_refresh_presentation_listenerI(self, listener, presentationMask);
    if (result == DDS_RETCODE_OK) {
      // Published whole: the forwarders copy it under the same lock.
      std::lock_guard<std::mutex> guard(self->_listenerLock);
      self->_listener = listener != nullptr ? *listener : DDS_DomainParticipantListener{};
    }
  }
  if (after != nullptr) {
    after(self, result, beforeValue, hookData);
  }
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_UNLOCK_FAILED);
  }
done:
  ADVLOGContext_leave(context, &DDS_ACTIVITY_SET_LISTENER);
  DDS_DomainEntity_leave_contextI(context);
  return result;
}

DDS_ReturnCode_t DDS_DomainParticipant_set_listener(DDS_DomainParticipant *self,
                                                    const DDS_DomainParticipantListener *listener,
                                                    DDS_StatusMask mask) {
  return DDS_DomainParticipant_set_listenerI(self, listener, mask, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_listenerX(DDS_DomainParticipant *self,
                                                     DDS_DomainParticipantListener *listener) {
  static const char *const METHOD = "DDS_DomainParticipant_get_listenerX";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(self->_entity._factory);
  DDS_FactoryParticipantListener_ListenerGetFunction get =
      hooks != nullptr ? hooks->on_participant_listener_get.load(std::memory_order_acquire) : nullptr;
  if (get != nullptr) {
    DDS_DomainParticipantListener reported{};
    const void *given = get(&reported, self, hooks->listener_data.load(std::memory_order_acquire));
    *listener = given != nullptr ? *static_cast<const DDS_DomainParticipantListener *>(given) : reported;
    return DDS_RETCODE_OK;
  }
  *listener = copyOf(self);
  return DDS_RETCODE_OK;
}

DDS_DomainParticipantListener DDS_DomainParticipant_get_listener(DDS_DomainParticipant *self) {
  DDS_DomainParticipantListener listener{};
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_DomainParticipant_get_listener", &DDS_LOG_BAD_PARAMETER_s, "self");
    return listener;
  }
  DDS_DomainParticipant_get_listenerX(self, &listener);
  return listener;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_listenerXI(DDS_DomainParticipant *self,
                                                      DDS_DomainParticipantListener *listener) {
  static const char *const METHOD = "DDS_DomainParticipant_get_listenerXI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  *listener = copyOf(self);
  return DDS_RETCODE_OK;
}

DDS_StatusMask DDS_DomainParticipant_get_status_changesI(DDS_Entity *entity) {
  static const char *const METHOD = "DDS_DomainParticipant_get_status_changesI";
  DDSLog_precondition(SUB, METHOD, entity == ((void *)0), return 0);
  auto *self = reinterpret_cast<DDS_DomainParticipant *>(entity);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr || !DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea,
                                                                       DDS_BOOLEAN_FALSE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return 0;
  }
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  if (presentation == nullptr) {
    return 0;
  }
  return DDS_StatusMask_from_presentation_maskI(PRESParticipant_getStatusChanges(presentation, worker));
}

// ---------------------------------------------------------------------------------------------
// Monitoring and tampering listeners

DDS_ReturnCode_t DDS_DomainParticipant_set_monitoring_listener(DDS_DomainParticipant *self,
                                                               const DDS_MonitoringListener *listener) {
  static const char *const METHOD = "DDS_DomainParticipant_set_monitoring_listener";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  if (isEnabled(self)) {
    DDSLog_error(SUB, METHOD, &LOG_ALREADY_ENABLED);
    return DDS_RETCODE_ERROR;
  }
  if (self->_monitoringListenerInstalled.load(std::memory_order_acquire) != 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "monitoring listener");
    return DDS_RETCODE_ERROR;
  }
  self->_monitoringListener = *listener;
  DDS_DomainParticipantService_set_status_listener(&self->_service, self,
                                                   DDS_DomainParticipantGlobals_get_worker_per_threadI(self->_globals));
  self->_monitoringListenerInstalled.store(1, std::memory_order_release);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipant_unset_monitoring_listener(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_unset_monitoring_listener";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  self->_monitoringListenerInstalled.store(0, std::memory_order_release);
  DDS_DomainParticipantService_unset_status_listener(&self->_service, self,
                                                     DDS_DomainParticipantGlobals_get_worker_per_threadI(self->_globals));
  DDS_Subscriber *builtinSubscriber = self->_builtin._builtinSubscriber.load(std::memory_order_acquire);
  if (builtinSubscriber != nullptr) {
    DDS_Subscriber_unset_monitoring_listenerI(builtinSubscriber);
  }
  return DDS_RETCODE_OK;
}

DDS_DomainParticipantMonitoring *DDS_DomainParticipant_get_monitoringI(DDS_DomainParticipant *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipant_get_monitoringI", self == nullptr, "self", return nullptr);
  return self->_monitoringListenerInstalled.load(std::memory_order_acquire) != 0 ? &self->_monitoring : nullptr;
}

DDS_ReturnCode_t DDS_DomainParticipant_set_tampering_listener(DDS_DomainParticipant *self,
                                                              const MIGGeneratorListener *listener) {
  static const char *const METHOD = "DDS_DomainParticipant_set_tampering_listener";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_LOCK_FAILED);
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  COMMENDFacade *facade = presentation != nullptr ? PRESParticipant_getFacade(presentation) : nullptr;
  if (facade == nullptr || facade->generator == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "facade");
    result = DDS_RETCODE_ERROR;
  } else if (listener != nullptr) {
    // The generator keeps its own copy; it refuses one unless fault injection is on.
    MIGGenerator_setListener(facade->generator, listener);
  }
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_UNLOCK_FAILED);
  }
  return result;
}
