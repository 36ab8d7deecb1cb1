// The participant factory's record and its internal operations: construction and destruction,
// the factory lock, workers and exclusive areas, and the words that participant creation and the
// publish/subscribe service read from it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "api/domain/domain_participant.h"
#include "containers/inline_list.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_thread_factory.h"
#include "platform/semaphore.h"
#include "presentation/service/core/service_listener_records.h"
#include "protocol/facade.h"

struct DDS_QosProvider;
struct DDS_FactoryXmlPlugin;
struct DDS_DomainParticipantConfigParams_t;
#include "korvane/dds_xml_object.h"
struct REDAWorkerFactory;

struct DDS_DomainParticipantFactoryImpl {
  // Participants built by this factory and not yet destroyed; read without the lock.
  std::atomic<DDS_Long> _participantCount{0};
  DDS_DomainParticipantFactoryQos _qos;
  DDS_DomainParticipantQos _defaultParticipantQos;
  REDAInlineList _participantList{};
  // "DomainParticipantFactory Mutex", recursive.
  QEXOsapiSemaphore *_mutex{nullptr};
  // Written under _mutex, read without it.
  std::atomic<DDS_DomainParticipantFactoryThreadListener *> _threadListener{nullptr};
  std::atomic<uintptr_t> _serviceParam{0};
  DDS_Registry *_registry{nullptr};
  DDS_QosProvider *_qosProvider{nullptr};
  // Enables a topic query; stays empty until topic queries exist.
  PRESPsServiceTopicQueryListenerEnabler _topicQueryListener{};
  // The six service finalize pairs (reader, writer, readerGroup = subscriber, writerGroup =
  // publisher, read condition, topic query) and the three presentation pairs (topic,
  // content-filtered topic, flow controller), filled by the modules of those objects.
  PRESPsServiceEntityFinalizeListener _serviceFinalizeListeners{};
  // The started and stopped forwarders; their data is _threadListener.
  COMMENDActiveFacadeThreadListener _threadForwarders{};
  DDS_FactoryParticipantListener _participantListener;
  DDS_RemoteEndpointConfigListener _remoteEndpointConfigListener{};
  std::atomic<DDS_Long> _participantDiscoveryPluginsCreated{0};
  std::atomic<DDS_Long> _endpointDiscoveryPluginsCreated{0};
  std::atomic<DDS_Long> _workerFactoryCreated{0};
  DDS_FactoryXmlPlugin *_xmlPlugin{nullptr};
  // Copied and replaced under _mutex.
  DDS_ThreadFactory _threadFactory{};
  DDS_ThreadFactory *_defaultThreadFactory{nullptr};
  DDS_UnsignedLongLong _spinPerMicrosecond{0};
  DDS_Long _spinPerMicrosecondPending{0};

  // Creations from configuration that walk the loaded documents after giving the factory lock
  // back; counted under the factory lock, dropped under _configPinMutex, which _configPinIdle
  // signals when the count reaches 0.
  std::mutex _configPinMutex;
  std::condition_variable _configPinIdle;
  DDS_Long _configCreationCount{0};

  DDS_DomainParticipantFactoryImpl() = default;
  DDS_DomainParticipantFactoryImpl(const DDS_DomainParticipantFactoryImpl &) = delete;
  DDS_DomainParticipantFactoryImpl &operator=(const DDS_DomainParticipantFactoryImpl &) = delete;
};

// Lifecycle. newI gives a complete record or null; deleteI gives OK, ERROR or
// PRECONDITION_NOT_MET (participants left). A refusal or a failed take of the mutex leaves the
// record whole; an ERROR from the give at the end comes after the record was destroyed, and
// *destroyed (may be null) tells the two apart.
DDS_DomainParticipantFactory *DDS_DomainParticipantFactory_newI(const char *welcome);
DDS_ReturnCode_t DDS_DomainParticipantFactory_initializeI(DDS_DomainParticipantFactory *self, const char *welcome);
DDS_ReturnCode_t DDS_DomainParticipantFactory_deleteI(DDS_DomainParticipantFactory *self, bool *destroyed = nullptr);
const char *DDS_DomainParticipantFactory_get_version_stringI();

// "ERROR: Inconsistent QoS", for the factory QoS and the default participant QoS alike.
extern const QEXLogMessage DDS_LOG_FACTORY_INCONSISTENT_QOS;

// The factory lock (recursive); OK or ERROR.
DDS_ReturnCode_t DDS_DomainParticipantFactory_lockI(DDS_DomainParticipantFactory *self);
DDS_ReturnCode_t DDS_DomainParticipantFactory_unlockI(DDS_DomainParticipantFactory *self);
// The same lock for a public operation named method: false after "!lock factory"; the give logs
// "!" and unlockText when it fails.
bool DDS_DomainParticipantFactory_lockLoggedI(DDS_DomainParticipantFactory *self, const char *method);
void DDS_DomainParticipantFactory_unlockLoggedI(DDS_DomainParticipantFactory *self, const char *method,
                                               const char *unlockText = "unlock factory");

// The loaded documents pinned by creations from configuration. pin runs with the factory lock
// held, before the creation gives it back to walk the configuration; unpin ends the walk.
// Changes that free documents (reload, unload, unloading an element, the cleanup of a failed
// element load) take the lock through lock_unpinnedI, which waits until no creation walks them,
// and refuse with PRECONDITION_NOT_MET when called from inside a creation on the calling thread;
// ERROR when the lock cannot be taken. It must not be called with the factory lock held.
void DDS_DomainParticipantFactory_pin_documentsI(DDS_DomainParticipantFactory *self);
void DDS_DomainParticipantFactory_unpin_documentsI(DDS_DomainParticipantFactory *self);
DDS_ReturnCode_t DDS_DomainParticipantFactory_lock_unpinnedI(DDS_DomainParticipantFactory *self);
// Whether the function interface logs errors: the gate of the lines the creations from
// configuration print.
bool DDS_DomainParticipantFactory_error_level_onI();
// The creation from configuration with a provider (null: the factory's own).
DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_from_config_w_paramsI(
    DDS_DomainParticipantFactory *self, DDS_QosProvider *provider, const char *configuration_name,
    const DDS_DomainParticipantConfigParams_t *params);
// What the entity creations from configuration share: the lazy load, the lookup of
// configuration_name under the factory lock, the pin, the lock given back. The pinned object, or
// null after the message of the failed step (*result: ERROR); the caller unpins.
DDS_XMLObject *DDS_DomainParticipantFactory_pin_config_objectI(DDS_DomainParticipantFactory *self,
                                                              const char *method, const char *configuration_name,
                                                              DDS_ReturnCode_t *result);

DDS_ThreadFactory DDS_DomainParticipantFactory_get_default_thread_factoryI(DDS_DomainParticipantFactory *self);

// The process worker factory, made on first use from this factory's QoS; *existed tells whether
// it was there before (may be null).
REDAWorkerFactory *DDS_DomainParticipantFactory_get_worker_factoryI(DDS_DomainParticipantFactory *self,
                                                                    DDS_Boolean *existed);
// The calling thread's worker, made on its first request; null on failure.
REDAWorker *DDS_DomainParticipantFactory_get_workerI(DDS_DomainParticipantFactory *self);

// OK when the calling thread may delete participant; ILLEGAL_OPERATION inside a callback that
// forbids it; BAD_PARAMETER for a null factory.
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_delete_participant_permissionI(DDS_DomainParticipantFactory *self,
                                                                                 DDS_DomainParticipant *participant);

DDS_QosProvider *DDS_DomainParticipantFactory_get_qos_providerI(DDS_DomainParticipantFactory *self);
DDS_XMLObject *DDS_DomainParticipantFactory_get_xml_rootI(DDS_DomainParticipantFactory *self);
DDS_FactoryXmlPlugin *DDS_DomainParticipantFactory_get_factory_plugin_supportI(DDS_DomainParticipantFactory *self);
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_factory_plugin_service_qosI(DDS_DomainParticipantFactory *self,
                                                                             DDS_Long value);
DDS_ReturnCode_t DDS_DomainParticipantFactory_register_type_supportI(DDS_DomainParticipantFactory *self,
                                                                     DDS_RegisterTypeFunction register_type_fcn,
                                                                     const char *type_name);

// The data word of all nine finalize listeners.
void DDS_DomainParticipantFactory_set_finalize_listener_dataI(DDS_DomainParticipantFactory *self, void *data);
PRESPsServiceTopicQueryListenerEnabler *DDS_DomainParticipantFactory_get_topic_query_listenerI(
    DDS_DomainParticipantFactory *self);
PRESPsServiceEntityFinalizeListener *DDS_DomainParticipantFactory_get_service_finalize_listenersI(
    DDS_DomainParticipantFactory *self);
uintptr_t DDS_DomainParticipantFactory_get_service_paramI(DDS_DomainParticipantFactory *self);
void DDS_DomainParticipantFactory_set_service_paramI(DDS_DomainParticipantFactory *self, uintptr_t value);
// The nine finalize pairs every presentation participant and service of this factory is given
// (the presentation participant calls the topic, content-filtered topic and flow-controller ones).
PRESPsServiceEntityFinalizeListener *DDS_DomainParticipantFactory_get_finalize_listenerI(
    DDS_DomainParticipantFactory *self);
// The two thread forwarders handed to every presentation participant, or null while the factory
// has no thread listener.
COMMENDActiveFacadeThreadListener *DDS_DomainParticipantFactory_get_thread_listenerI(
    DDS_DomainParticipantFactory *self);
DDS_RemoteEndpointConfigListener *DDS_DomainParticipantFactory_get_remote_endpoint_config_listenerI(
    DDS_DomainParticipantFactory *self);
DDS_RemoteEndpointConfigListener *DDS_DomainParticipantFactory_set_remote_endpoint_config_listenerI(
    DDS_DomainParticipantFactory *self, const DDS_RemoteEndpointConfigListener *listener);
DDS_DomainParticipantFactory *DDS_DomainParticipantFactory_set_thread_listenerI(
    DDS_DomainParticipantFactory *self, DDS_DomainParticipantFactoryThreadListener *listener);
DDS_DomainParticipantFactoryThreadListener *DDS_DomainParticipantFactory_peek_thread_listenerI(
    DDS_DomainParticipantFactory *self);
// The forwarders handed to the presentation participant: (caller, listener, worker); nothing
// when the listener is null.
void DDS_DomainParticipantFactory_thread_started_forwarderI(COMMENDFacade *caller, void *listener, REDAWorker *worker);
void DDS_DomainParticipantFactory_thread_stopped_forwarderI(COMMENDFacade *caller, void *listener, REDAWorker *worker);
// Marks that a participant of this factory made the process-wide discovery type plug-ins.
void DDS_DomainParticipantFactory_set_uses_participant_discoveryI(DDS_DomainParticipantFactory *self);
void DDS_DomainParticipantFactory_set_uses_endpoint_discoveryI(DDS_DomainParticipantFactory *self);
// Whether the participant globals exist.
DDS_Boolean DDS_DomainParticipantFactory_is_initializedI();
