// The participant's publish/subscribe service module: creation of the service from the
// participant QoS and its registration, enabling, the deletion precondition, shutdown and
// deletion, the service part of the participant QoS, and the monitoring status listener.
#include "api/domain/participant_service.h"

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_factory.h"
#include "api/qos/participant_qos.h"
#include "api/qos/participant_qos_conversions.h"
#include "containers/active_database.h"
#include "platform/heap.h"
#include "presentation/participant/participant_services.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_core.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// A presentation fail reason as a return code.
DDS_ReturnCode_t mapped(int failReason) { return DDS_ReturnCode_from_presentation_return_codeI(failReason); }

PRESService *methodsOf(PRESPsService *service) { return PRESPsService_asService(service); }

// All three callbacks set: the listener is worth installing.
bool isComplete(const PRESRemoteEndpointConfigListener *listener) {
  return listener != nullptr && listener->onAfterRemoteEndpointCreation != nullptr &&
         listener->onAfterRemoteEndpointDestruction != nullptr &&
         listener->onAfterRemoteEndpointPropertyChanged != nullptr;
}
}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantService_initialize(
    DDS_DomainParticipantService *self, DDS_DomainParticipantFactory *factory, const DDS_DomainParticipantQos *qos,
    PRESParticipant *participant, DDS_DomainParticipant * /*dds_participant*/, QEXNetioConfigurator *configurator,
    const PRESPsServiceListener *service_listener, DDS_StatusMask mask,
    PRESRemoteEndpointConfigListener *remote_endpoint_config_listener,
    const PRESPsServiceBuiltinChannelForwarder *builtin_channel_forwarder, QEXEventActiveDatabase *active_db,
    REDAExclusiveArea *table_ea, REDAExclusiveArea *remote_ea, REDAExclusiveArea *blocking_ea, QEXClock *clock,
    REDAWorkerFactory *worker_factory, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantService_initialize";
  PRESPsServiceDescription description{};
  description.serviceListenerMask = DDS_StatusMask_to_presentation_maskI(mask);
  DDSLog_precondition(SUB, METHOD,
                      self == (0) || qos == (0) || blocking_ea == (0) || participant == (0) || worker_factory == (0) ||
                          active_db == (0) || clock == (0) || table_ea == (0) || remote_ea == (0) || worker == (0),
                      return DDS_RETCODE_BAD_PARAMETER);

  DDS_ReturnCode_t rc = DDS_DomainParticipantQos_to_service_property(qos, &description.property);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "QoS");
    goto fail;
  }
  description.participant = participant;
  description.configuratorIn = configurator;
  description.workerFactory = worker_factory;
  description.database = active_db->database;
  description.clock = clock;
  description.tableEa = table_ea;
  description.remoteEa = remote_ea;
  description.blockingWriteEa = blocking_ea;
  description.statusListener = nullptr;
  if (const PRESPsServiceTopicQueryListenerEnabler *enabler =
          DDS_DomainParticipantFactory_get_topic_query_listenerI(factory)) {
    description.hooks.topicQueryListenerEnabler = *enabler;
  }
  description.hooks.entityFinalizeListener = DDS_DomainParticipantFactory_get_service_finalize_listenersI(factory);
  description.hooks.factoryValue = reinterpret_cast<void *>(DDS_DomainParticipantFactory_get_service_paramI(factory));
  description.serviceListener = service_listener;
  description.builtinChannelForwarder = builtin_channel_forwarder;

  self->_service = PRESPsService_new(&description, worker);
  if (self->_service == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "publish/subscribe service (participant_index collision?)");
    rc = DDS_RETCODE_OUT_OF_RESOURCES;
    goto fail;
  }
  self->_serviceId = DDS_DOMAIN_PARTICIPANT_SERVICE_ID;
  self->_statusListener = nullptr;

  if (!PRESParticipant_assertService(participant, self->_serviceId, methodsOf(self->_service), worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "install publish/subscribe service");
    rc = DDS_RETCODE_ERROR;
    goto fail;
  }
  if (isComplete(remote_endpoint_config_listener) &&
      !PRESParticipant_setRemoteEndpointconfigListener(participant, self->_serviceId, remote_endpoint_config_listener,
                                                       worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "RemoteEndpointConfigListener");
    rc = DDS_RETCODE_ERROR;
    goto fail;
  }
  return DDS_RETCODE_OK;

fail:
  DDS_DomainParticipantService_prefinalize(self, participant, worker);
  DDS_DomainParticipantService_finalize(self, participant, worker);
  return rc;
}

DDS_ReturnCode_t DDS_DomainParticipantService_enable(DDS_DomainParticipantService *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantService_enable";
  DDSLog_precondition(SUB, METHOD, self == (0) || self->_service == (0) || worker == (0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  int failReason = PRES_RETCODE_OK;
  PRESService *methods = methodsOf(self->_service);
  if (!methods->enable(methods, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "enable publish/subscribe service");
    return mapped(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantService_checkShutdownPrecondition(DDS_DomainParticipantService *self,
                                                                        PRESParticipant *participant,
                                                                        REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantService_checkShutdownPrecondition";
  DDSLog_precondition(SUB, METHOD, participant == (0) || worker == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (self == nullptr || self->_service == nullptr) return DDS_RETCODE_OK;
  PRESService *methods = methodsOf(self->_service);
  if (methods->hasGroup(methods, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "service has outstanding publisher/subscriber");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantService_prefinalize(DDS_DomainParticipantService *self,
                                                          PRESParticipant *participant, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantService_prefinalize";
  DDSLog_precondition(SUB, METHOD, participant == (0) || worker == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (self == nullptr || self->_service == nullptr) return DDS_RETCODE_OK;
  PRESService *methods = methodsOf(self->_service);
  // A service the participant does not hold (its registration failed) has no listener to take
  // out; its shutdown still has to run, or its tables would outlive it.
  const bool registered = PRESParticipant_getService(participant, self->_serviceId) == methods;
  if (registered && !PRESParticipant_setRemoteEndpointconfigListener(participant, self->_serviceId, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "RemoteEndpointConfigListener");
    return DDS_RETCODE_ERROR;
  }
  int failReason = PRES_RETCODE_OK;
  // Its result does not stop the tear-down.
  if (registered) PRESParticipant_removeService(participant, &failReason, self->_serviceId, worker);
  if (!methods->shutdown(methods, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "shut down publish/subscribe service");
    return mapped(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantService_finalize(DDS_DomainParticipantService *self,
                                                       PRESParticipant *participant, REDAWorker *worker) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantService_finalize", participant == (0) || worker == (0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  // The status listener is the module's own heap block: it goes with the service.
  DDS_DomainParticipantService_unset_status_listener(self, nullptr, worker);
  if (self == nullptr || self->_service == nullptr) return DDS_RETCODE_OK;
  PRESPsService *service = self->_service;
  self->_service = nullptr;
  PRESService *methods = methodsOf(service);
  methods->delete_(methods, worker);
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantService_get_qos(DDS_DomainParticipantService *self, DDS_DomainParticipantQos *qos,
                                          REDAWorker *worker) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantService_get_qos", self == (0) || qos == (0) || worker == (0),
                      return);
  PRESPsServiceProperty property{};
  if (self->_service != nullptr) PRESPsService_getProperty(self->_service, &property, worker);
  DDS_DomainParticipantQos_from_service_property(qos, &property);
}

DDS_ReturnCode_t DDS_DomainParticipantService_set_qos(DDS_DomainParticipantService *self,
                                                      const DDS_DomainParticipantQos *qos, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantService_set_qos";
  DDSLog_precondition(SUB, METHOD, self == (0) || qos == (0) || worker == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipantQos current;
  DDS_DomainParticipantService_get_qos(self, &current, worker);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  if (!DDS_DomainParticipantQos_is_service_qos_equal(qos, &current)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "QoS");
    rc = DDS_RETCODE_IMMUTABLE_POLICY;
  }
  DDS_DomainParticipantQos_finalize(&current);
  return rc;
}

DDS_Long DDS_DomainParticipantService_get_service_id(const DDS_DomainParticipantService *self) {
  return self != nullptr ? self->_serviceId : 0;
}

PRESPsService *DDS_DomainParticipantService_get_service(const DDS_DomainParticipantService *self) {
  return self != nullptr ? self->_service : nullptr;
}

PRESPsServiceStatusListener *DDS_DomainParticipantService_create_status_listener(DDS_DomainParticipantService *self,
                                                                                 void *listener_data) {
  static const char *const METHOD = "DDS_DomainParticipantService_create_status_listener";
  DDSLog_precondition(SUB, METHOD, self == (0), return nullptr);
  PRESPsServiceStatusListener *listener = nullptr;
  if (QEXOsapiHeap_allocateStructure(&listener, "struct PRESPsServiceStatusListener") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "listener");
    return nullptr;
  }
  listener->listenerData = listener_data;
  listener->onNewWriterLocatorPair = DDS_DomainParticipantMonitoring_onNewWriterLocatorPair;
  listener->onDeletedWriterLocatorPair = DDS_DomainParticipantMonitoring_onDeletedWriterLocatorPair;
  listener->onNewMatchingPair = DDS_DomainParticipantMonitoring_onNewMatchingPair;
  listener->onDeletedMatchingPair = DDS_DomainParticipantMonitoring_onDeletedMatchingPair;
  return listener;
}

DDS_ReturnCode_t DDS_DomainParticipantService_set_status_listener(DDS_DomainParticipantService *self,
                                                                  void *listener_data, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantService_set_status_listener";
  DDSLog_precondition(SUB, METHOD, self == (0) || self->_service == (0) || worker == (0), return DDS_RETCODE_ERROR);
  PRESPsServiceStatusListener *listener = DDS_DomainParticipantService_create_status_listener(self, listener_data);
  if (listener == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "Status Listener");
    return DDS_RETCODE_ERROR;
  }
  // A listener set before is taken out first, so that none is left behind.
  DDS_DomainParticipantService_unset_status_listener(self, listener_data, worker);
  self->_statusListener = listener;
  PRESPsService_setStatusListener(self->_service, listener, worker);
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantService_unset_status_listener(DDS_DomainParticipantService *self, void * /*listener_data*/,
                                                        REDAWorker *worker) {
  if (self == nullptr || self->_statusListener == nullptr) return;
  if (self->_service != nullptr) PRESPsService_setStatusListener(self->_service, nullptr, worker);
  QEXOsapiHeap_freeStructure(self->_statusListener);
  self->_statusListener = nullptr;
}
