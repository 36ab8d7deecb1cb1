// The function interface's participant record: the entity base, the default QoS of the entities
// it creates, copies of its modules' records, its listener, the QoS values other modules need
// quickly, and the accessors through which the rest of the interface reaches them. The record is
// the user-object area of its presentation participant; participant creation fills it once.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "api/domain/entity.h"
#include "api/domain/participant_globals.h"
#include "api/domain/participant_modules.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_flow_controller.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"
#include "korvane/dds_user_object.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_config.h"
#include "presentation/service/core/service_listener_records.h"
#include "transports/plugin.h"

struct DDS_ThreadFactoryAdapter;
struct DDS_DomainParticipantQos;

// The remote-endpoint configuration listener a participant copies from its factory: listener
// data and two callbacks, installed on the presentation participant when all three are set.
struct DDS_RemoteEndpointConfigListener {
  void *listener_data;
  PRESEndpointConfigListener_Callback on_after_remote_endpoint_creation;
  PRESEndpointConfigListener_Callback on_after_remote_endpoint_destruction;
};

struct DDS_DomainParticipant {
  // The entity base: no owner, the table area, the participant's four operations.
  DDS_Entity _entity;
  // The default QoS of the entities the participant creates.
  DDS_TopicQos _defaultTopicQos;
  DDS_PublisherQos _defaultPublisherQos;
  DDS_SubscriberQos _defaultSubscriberQos;
  DDS_DataWriterQos _defaultDataWriterQos;
  DDS_DataReaderQos _defaultDataReaderQos;
  DDS_FlowControllerProperty_t _defaultFlowControllerProperty;
  // Guards every read and write of the defaults above and of their library and profile names.
  std::mutex _defaultsMutex;
  // Made on first use; read without the participant's lock.
  std::atomic<DDS_Publisher *> _implicitPublisher;
  std::atomic<DDS_Subscriber *> _implicitSubscriber;
  DDS_DomainId_t _domainId;
  DDS_DomainParticipantService _service;
  DDS_DomainParticipantDiscovery _discovery;
  DDS_DomainParticipantLiveliness _liveliness;
  DDS_DomainParticipantLocatorPing _locatorPing;
  DDS_DomainParticipantTrustPlugins _trustPlugins;
  DDS_DomainParticipantTrustPluginsChannel _trustPluginsChannel;
  DDS_DomainParticipantMonitoring _monitoring;
  // The QoS's user-object sizes and alignments of every entity kind.
  DDS_UserObjectQosPolicy _userObjectQos;
  DDS_Boolean _useSharedExclusiveArea;
  // Resource limits copied from the QoS's resource_limits at creation, in this order.
  DDS_Long _participantUserDataMaxLength;
  DDS_Long _topicDataMaxLength;
  DDS_Long _publisherGroupDataMaxLength;
  DDS_Long _subscriberGroupDataMaxLength;
  DDS_Long _writerUserDataMaxLength;
  DDS_Long _readerUserDataMaxLength;
  DDS_Long _maxEndpointGroups;
  DDS_Long _maxEndpointGroupCumulativeCharacters;
  DDS_Long _maxPartitions;
  DDS_Long _maxPartitionCumulativeCharacters;
  DDS_Long _channelSeqMaxLength;
  DDS_Long _channelFilterExpressionMaxLength;
  DDS_Long _participantPropertyStringMaxLength;
  DDS_Long _participantPropertyListMaxLength;
  DDS_Long _transportInfoListMaxLength;
  DDS_Long _writerPropertyStringMaxLength;
  DDS_Long _writerPropertyListMaxLength;
  DDS_Long _readerPropertyStringMaxLength;
  DDS_Long _readerPropertyListMaxLength;
  // The bytes reserved for the RTPS message overhead ("dds.participant.protocol.rtps_overhead");
  // -1 when the participant was given none.
  DDS_Long _rtpsOverhead;
  // The per-process globals; null once the participant's service is finalized.
  DDS_DomainParticipantGlobals *_globals;
  DDS_DomainParticipantConcurrency _concurrency;
  DDS_DomainParticipantDatabase _database;
  DDS_DomainParticipantConfigurator _configurator;
  DDS_DomainParticipantPresentation _presentation;
  DDS_DomainParticipantListener _listener;
  // Guards _listener: it is replaced and copied whole under it (a leaf lock).
  std::mutex _listenerLock;
  // Copied from the factory at creation.
  DDS_RemoteEndpointConfigListener _remoteEndpointConfigListener;
  // The participant's GUID as four host-order words.
  DDS_UnsignedLong _guid[4];
  // Handed to the transports: they call it when network interfaces change.
  ZOVA_Transport_Listener _interfaceListener;
  DDS_Builtin _builtin;
  // The QoS's participant index at creation (-1 automatic), the index in force once enabled.
  std::atomic<DDS_Long> _participantId;
  // Held by enabling and both participant-index operations: one thread chooses the index. Recursive:
  // enabling the contained entities may ask for the index on the enabling thread.
  mutable std::recursive_mutex _enableMutex;
  // OK, or the code of an enabling that failed once the participant counted as enabled; a later
  // enabling returns it.
  DDS_ReturnCode_t _enableResult;
  DDS_DomainParticipantListNode _factoryNode;
  DDS_Long _sqlFilterRegistered;
  DDS_Long _stringMatchFilterRegistered;
  DDS_Long _priorityFilterRegistered;
  // The default library and profile names, and those of the topic, writer and reader defaults.
  char *_defaultLibrary;
  char *_defaultProfileLibrary;
  char *_defaultProfile;
  char *_defaultTopicQosLibrary;
  char *_defaultTopicQosProfile;
  DDS_Long _defaultTopicQosFromProfile;  // 1: the default is the profile named above
  char *_defaultDataWriterQosLibrary;
  char *_defaultDataWriterQosProfile;
  DDS_Long _defaultDataWriterQosFromProfile;  // 1: the default is the profile named above
  char *_defaultDataReaderQosLibrary;
  char *_defaultDataReaderQosProfile;
  DDS_Long _defaultDataReaderQosFromProfile;  // 1: the default is the profile named above
  DDS_MonitoringListener _monitoringListener;
  std::atomic<DDS_Long> _monitoringListenerInstalled;
  // The QoS's protocol.vendor_specific_entity.
  DDS_Long _vendorSpecificEntity;
  DDS_Publisher *_virtualSubscriptionPublisher;
  DDS_DataWriter *_virtualSubscriptionWriter;
  DDS_Topic *_virtualSubscriptionTopic;
  DDS_ThreadFactoryAdapter *_threadFactoryAdapter;
  // Set by deletion; read without a lock.
  std::atomic<DDS_Long> _isBeingDestroyed;
  // Held by a QoS change from its first check to its last change: one change at a time, checked
  // and applied whole. Taken before any other lock of the participant, never while one is held.
  std::mutex _setQosMutex;
};
static_assert(offsetof(DDS_DomainParticipant, _entity) == 0, "a participant's address is its entity's");

// Builds the record in the presentation participant's user-object area (null, after "!create
// participant core storage", when there is none): the entity base over the table area, the
// listener (null: no listener), the module records copied in, the cached QoS values and the
// default QoS of created entities.
DDS_DomainParticipant *DDS_DomainParticipant_newI(DDS_DomainParticipantFactory *factory,
                                                  PRESParticipant *presentation_participant,
                                                  DDS_DomainId_t domain_id,
                                                  const DDS_DomainParticipantListener *listener,
                                                  DDS_DomainParticipantGlobals *globals,
                                                  const DDS_DomainParticipantConcurrency *concurrency,
                                                  const DDS_DomainParticipantDatabase *database,
                                                  const DDS_DomainParticipantConfigurator *configurator,
                                                  const DDS_DomainParticipantPresentation *presentation,
                                                  const DDS_DomainParticipantTrustPlugins *trust_plugins,
                                                  const DDS_DomainParticipantQos *qos);
// The first and the final tear-down of the service module; finalize also clears _globals.
DDS_ReturnCode_t DDS_DomainParticipant_prefinalizeI(DDS_DomainParticipant *self, REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipant_finalizeI(DDS_DomainParticipant *self, REDAWorker *worker);
// Ends the lifetime of the members newI started (the default QoS and the module records); the
// storage stays the presentation participant's.
void DDS_DomainParticipant_destroyI(DDS_DomainParticipant *self);

// The participant's QoS assembled from its modules; with_user_data_and_properties also fetches
// the user data and property list.
DDS_ReturnCode_t DDS_DomainParticipant_get_qosI(DDS_DomainParticipant *self, DDS_DomainParticipantQos *qos,
                                                DDS_Boolean with_user_data_and_properties);
void DDS_DomainParticipant_get_user_object_qosI(const DDS_DomainParticipant *self,
                                                DDS_UserObjectQosPolicy *user_object_qos);
DDS_DomainParticipantFactory *DDS_DomainParticipant_get_participant_factoryI(DDS_DomainParticipant *self);
DDS_DomainParticipant *DDS_DomainParticipant_get_from_presentation_participantI(
    const PRESParticipant *presentation_participant);
// An area for a new contained entity: the table area when use_table_area or the participant
// shares one area, else a new area of level.
REDAExclusiveArea *DDS_DomainParticipant_get_ref_counting_exclusive_area(DDS_DomainParticipant *self, int level,
                                                                        DDS_Boolean use_table_area);

// The participant's entity operations (stored in _entity).
DDS_Boolean DDS_DomainParticipant_is_enabledI(DDS_Entity *self);
DDS_InstanceHandle_t DDS_DomainParticipant_get_instance_handleI(DDS_Entity *self);
// Enabling and status changes come with the participant's enabling and its listener.
DDS_ReturnCode_t DDS_DomainParticipant_enableI(DDS_Entity *self);
DDS_StatusMask DDS_DomainParticipant_get_status_changesI(DDS_Entity *self);
// The function of _interfaceListener (listener data: the participant).
void DDS_DomainParticipant_onNetworkInterfaceChanged(void *listener_data, ZOVA_Transport_Plugin *plugin,
                                                     const ZOVA_Transport_Interface *change);

// Accessors of fields set at creation; no check, no log.
PRESPsService *DDS_DomainParticipant_get_publish_subscribe_serviceI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_service_idI(const DDS_DomainParticipant *self);
DISCPluginManager *DDS_DomainParticipant_get_discovery_plugin_managerI(const DDS_DomainParticipant *self);
DDS_DiscoveryConfigQosPolicy *DDS_DomainParticipant_get_discovery_configurationI(DDS_DomainParticipant *self);
DDS_Builtin *DDS_DomainParticipant_get_builtin_data_readersI(DDS_DomainParticipant *self);
DDS_DomainParticipantListNode *DDS_DomainParticipant_get_participant_list_nodeI(DDS_DomainParticipant *self);
REDAExclusiveArea *DDS_DomainParticipant_get_topic_exclusive_areaI(const DDS_DomainParticipant *self);
DDS_Boolean DDS_DomainParticipant_is_vendor_specificI(const DDS_DomainParticipant *self);
DDS_Boolean DDS_DomainParticipant_is_builtin_subscriberI(const DDS_DomainParticipant *self,
                                                         const DDS_Subscriber *subscriber);

// The module functions get_qosI assembles the QoS from (the participant internals).
struct DDS_ExclusiveAreaQosPolicy;
struct DDS_DatabaseQosPolicy;
void DDS_DomainParticipantConcurrency_get_qos(const DDS_DomainParticipantConcurrency *self,
                                              DDS_ExclusiveAreaQosPolicy *qos);
void DDS_DomainParticipantDatabase_get_qos(const DDS_DomainParticipantDatabase *self, DDS_DatabaseQosPolicy *qos);
void DDS_DomainParticipantConfigurator_get_qos(DDS_DomainParticipantConfigurator *self,
                                               DDS_DomainParticipantQos *qos, REDAWorker *worker);
// OK, or the failure after the module's own message.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_get_qos(DDS_DomainParticipantPresentation *self,
                                                           DDS_DomainParticipant *participant,
                                                           DDS_DomainParticipantQos *qos,
                                                           DDS_Boolean with_user_data_and_properties,
                                                           REDAWorker *worker);
void DDS_DomainParticipantService_get_qos(DDS_DomainParticipantService *self, DDS_DomainParticipantQos *qos,
                                          REDAWorker *worker);
void DDS_DomainParticipantDiscovery_get_qos(DDS_DomainParticipantDiscovery *self, DDS_DomainParticipantQos *qos,
                                            REDAWorker *worker);
void DDS_DomainParticipantLiveliness_get_qos(DDS_DomainParticipantLiveliness *self, DDS_DomainParticipantQos *qos,
                                             REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipantService_prefinalize(DDS_DomainParticipantService *self,
                                                          PRESParticipant *participant, REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipantService_finalize(DDS_DomainParticipantService *self,
                                                       PRESParticipant *participant, REDAWorker *worker);

// The calling thread's worker for this participant's process (made on the thread's first call),
// or null: a null participant ("!precondition"), a finalized one, or a worker that cannot be made.
REDAWorker *DDS_DomainParticipant_get_workerI(const DDS_DomainParticipant *self);

// The cached resource limits, one each; 0 for a null participant ("!precondition").
DDS_Long DDS_DomainParticipant_get_participant_user_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_topic_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_publisher_group_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_subscriber_group_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_writer_user_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_reader_user_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_endpoint_group_max_countI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_max_partitionsI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_max_partition_cumulative_charactersI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_channel_seq_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_channel_filter_expression_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_participant_property_list_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_participant_property_string_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_writer_property_list_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_writer_property_string_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_reader_property_list_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_reader_property_string_max_lengthI(const DDS_DomainParticipant *self);
// The RTPS message overhead the participant reserves, -1 when none; 0 for a null participant
// ("!precondition").
DDS_Long DDS_DomainParticipant_get_rtps_overheadI(const DDS_DomainParticipant *self);

// The id of the publish/subscribe service in its presentation participant; 0 for a null
// participant ("!precondition").
DDS_Long DDS_DomainParticipant_get_publish_subscribe_service_idI(const DDS_DomainParticipant *self);
// The most locators an entity of this participant announces; 0 for a null participant.
DDS_Long DDS_DomainParticipant_get_max_announced_locator_list_sizeI(const DDS_DomainParticipant *self);
// The ports the participant's default locators are computed from; null for a null participant.
const DDS_RtpsWellKnownPorts_t *DDS_DomainParticipant_get_rtps_well_known_portsI(const DDS_DomainParticipant *self);
// Readies the participant's transports for the participant index to be read (the participant's
// enabling step; defined with the participant's enabling).
void DDS_DomainParticipant_before_get_participant_indexI(const DDS_DomainParticipant *self);
// The participant index in force; negative when none could be chosen (defined with the
// participant's enabling).
DDS_Long DDS_DomainParticipant_get_participant_indexI(const DDS_DomainParticipant *self);
// The participant's QoS as it is in force, into qos (which must be initialized).
DDS_ReturnCode_t DDS_DomainParticipant_get_qos(DDS_DomainParticipant *self, DDS_DomainParticipantQos *qos);
// The network configurator its transports are installed in; null for a null participant.
QEXNetioConfigurator *DDS_DomainParticipant_get_netio_configuratorI(const DDS_DomainParticipant *self);
// The participant's presentation participant; null for a null participant.
PRESParticipant *DDS_DomainParticipant_get_presentation_participantI(const DDS_DomainParticipant *self);
