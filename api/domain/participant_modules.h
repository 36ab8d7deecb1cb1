// The records of the participant's internal modules, held by value in the participant record:
// exclusive areas, table database, transports, presentation glue, publish/subscribe service,
// discovery, liveliness, locator ping, security plug-ins and channel, monitoring, and the
// built-in entities. The modules' own code fills them; creation copies them in.
#pragma once

#include <atomic>
#include <mutex>

#include "containers/inline_list.h"
#include "containers/worker.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_data_holder.h"
#include "api/domain/participant_index.h"
#include "containers/weak_reference.h"
#include "korvane/dds_discovery_config.h"
#include "korvane/dds_discovery_qos.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_domain_participant.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "korvane/dds_time.h"
#include "korvane/dds_transport_properties.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_types.h"
#include "platform/library.h"
#include "presentation/participant/participant_core.h"
#include "transports/intra.h"
#include "transports/shmem.h"
#include "transports/udp_property.h"
#include "presentation/values/value_types.h"
#include "transports/intra.h"
#include "transports/shmem.h"
#include "transports/udp_property.h"

struct PRESPsService;
struct PRESPsServiceStatusListener;
struct PRESInterParticipant;
struct PRESLocatorPingChannel;
struct PRESSecurityChannel;
struct QEXNetioConfigurator;
struct QEXEventActiveObjectListener;
struct ZOVA_Transport_Plugin;
struct ZOVA_Discovery_EndpointPlugin;
struct ZOVA_Discovery_ParticipantPlugin;
struct QEXEventSmartTimer;
struct QEXEventActiveDatabase;
struct QEXOsapiSemaphore;
struct REDAFastBufferPool;
struct DISCPluginManager;
struct TrustPluginSuite;
struct DDS_ParticipantBuiltinTopicDataPool;
struct DDS_PublicationBuiltinTopicDataPool;
struct DDS_SubscriptionBuiltinTopicDataPool;
struct DDS_DomainParticipant;
struct DDS_DomainParticipantFactoryImpl;
typedef DDS_DomainParticipantFactoryImpl DDS_DomainParticipantFactory;
struct DDS_DomainParticipantDatabaseListener;
struct DDS_DomainParticipantMonitoringValue;
struct DDS_Topic;
struct DDS_Publisher;
struct DDS_Subscriber;
struct DDS_DataReader;
struct DDS_DataWriter;

// The participant's exclusive areas and their levels; all five are the table area when the
// participant shares one area.
struct DDS_DomainParticipantConcurrency {
  REDAExclusiveArea *tableEA;
  REDAExclusiveArea *recordEA;
  REDAExclusiveArea *remoteEndpointEA;
  REDAExclusiveArea *blockingEA;
  REDAExclusiveArea *databaseEA;
  // The level of a publisher's and of a subscriber's own area when their QoS leaves it automatic.
  DDS_Long defaultPublisherLevel;
  DDS_Long defaultSubscriberLevel;
  // The QoS level unchanged (-1: automatic).
  DDS_Long level;
};

// The table database with its cleanup thread.
struct DDS_DomainParticipantDatabase {
  QEXEventSmartTimer *timer;
  // Given when the cleanup thread ends.
  QEXOsapiSemaphore *shutdownSemaphore;
  QEXEventActiveDatabase *activeDatabase;
  // Told when the cleanup thread starts and ends; null when none.
  void *threadListener;
  DDS_DomainParticipantDatabaseListener *listener;
  DDS_Duration_t shutdownTimeout;
  // Non-zero once prefinalize has seen the cleanup thread report its end.
  DDS_Long threadEnded;
};

// The publish/subscribe service module: the service object, the id under which the presentation
// participant holds it, a spare word, and the monitoring status listener (null when none).
struct DDS_DomainParticipantService {
  PRESPsService *_service;
  DDS_Long _serviceId;
  DDS_Long _spare;
  PRESPsServiceStatusListener *_statusListener;
};

// The built-in plug-in slots and the custom transport and discovery plug-in slots of the
// configurator.
inline constexpr int DDS_DOMAINPARTICIPANT_CONFIGURATOR_BUILTIN_PLUGIN_MAX = 4;
inline constexpr int DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX = 8;

// The transport configurator module: the network configurator the participant's transports are
// installed in, the built-in, custom and discovery plug-ins it installed, the stored property
// records of the built-in transports and the QoS values it keeps.
struct DDS_DomainParticipantConfigurator {
  // 0 not enabled, 1 enabled.
  DDS_Long state;
  // The participant's active database (not owned); its cleanup thread finalizes the network
  // configurator's tables.
  QEXEventActiveDatabase *database;
  // Told by the network configurator when its shutdown has completed; gives shutdownSemaphore.
  // Both are owned: the semaphore serves this one event only.
  QEXEventActiveObjectListener *shutdownListener;
  QEXOsapiSemaphore *shutdownSemaphore;
  DDS_Duration_t shutdownTimeout;
  // Owned.
  QEXNetioConfigurator *_netioConfigurator;
  // Non-zero once the network configurator was shut down and the wait for its completion timed
  // out: the next finalize only waits again and deletes.
  DDS_Long shutdownPending;
  DDS_TransportBuiltinKindMask transportBuiltinMask;
  DDS_Long receiverPoolBufferSize;
  DDS_Long remoteParticipantIncrementalCount;
  DDS_WireProtocolQosPolicy wireProtocol;
  // Owned plug-ins, filled from the first slot on; an empty slot is null.
  ZOVA_Transport_Plugin *builtinPlugins[DDS_DOMAINPARTICIPANT_CONFIGURATOR_BUILTIN_PLUGIN_MAX];
  // Slot i: the i-th name of "dds.transport.load_plugins"; with the library it came from.
  ZOVA_Transport_Plugin *customPlugins[DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX];
  QEXOsapiLibrary customPluginLibraries[DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX];
  // The stored records of the built-in transports and which of their strings the property setup
  // allocated.
  ZOVA_Transport_Intra_Property intraProperty;
  ZOVA_Transport_Shmem_Property shmemProperty;
  ZOVA_Transport_UDP_Property udpv4Property;
  ZOVA_Transport_UDP_Property udpv6Property;
  ZOVA_Transport_PropertyAllocations shmemAllocations;
  ZOVA_Transport_PropertyAllocations udpv4Allocations;
  ZOVA_Transport_PropertyAllocations udpv6Allocations;
  // Discovery plug-ins named by the properties, their libraries, and whether each was registered
  // with the discovery plug-in manager.
  ZOVA_Discovery_EndpointPlugin *endpointDiscoveryPlugins[DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX];
  ZOVA_Discovery_ParticipantPlugin *participantDiscoveryPlugins[DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX];
  QEXOsapiLibrary endpointDiscoveryLibraries[DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX];
  QEXOsapiLibrary participantDiscoveryLibraries[DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX];
  DDS_Boolean endpointDiscoveryPluginsRegistered[DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX];
  DDS_Boolean participantDiscoveryPluginsRegistered[DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX];
  // The database module's table area (not owned); enable and disable run inside it.
  REDAExclusiveArea *tableEA;
};

// A mutex for a record that is copied whole while nobody else can see it (made up, then moved
// into the participant; reset at finalize): a copy is a fresh, unlocked mutex.
struct DDS_RecordMutex {
  std::mutex mutex;
  DDS_RecordMutex() = default;
  DDS_RecordMutex(const DDS_RecordMutex &) {}
  DDS_RecordMutex &operator=(const DDS_RecordMutex &) { return *this; }
};

// The presentation glue of a participant; its first member is the presentation participant. The
// participant allocates it zeroed; initialize fills it and finalize leaves it as it was.
struct DDS_DomainParticipantPresentation {
  // Owned; null before initialize and after finalize.
  PRESParticipant *_presentationParticipant;
  DDS_DomainId_t _domainId;
  // The id that names the participant's threads: wire_protocol.participant_id when given, else
  // the one derived from the RTPS application and instance ids.
  DDS_Long _participantId;
  DDS_Long _participantIdExplicit;
  // The policies the presentation participant does not keep: taken at creation and on every
  // accepted set_qos, reported by get_qos and used to compute the locators. _cacheMutex guards
  // the five: set_qos rewrites them while get_qos, enabling, the peers and the interface-change
  // handler read them, so each reader copies what it uses under it
  // (DDS_DomainParticipantPresentation_copy_cached_qosI). A leaf lock: nothing but copies runs
  // while it is held.
  DDS_RecordMutex _cacheMutex;
  DDS_TransportUnicastQosPolicy _cachedDefaultUnicast;
  DDS_TransportMulticastMappingQosPolicy _cachedMulticastMapping;
  DDS_DiscoveryQosPolicy _cachedDiscovery;
  DDS_RtpsWellKnownPorts_t _cachedWellKnownPorts;
  DDS_Long _cachedReservedPortMask;
  // The participant's four locator lists; the user-traffic multicast list stays empty.
  PRESLocatorQosPolicy _cachedDefaultUnicastLocator;
  PRESLocatorQosPolicy _cachedMetatrafficUnicastLocator;
  PRESMulticastLocatorQosPolicy _cachedDefaultMulticastLocator;
  PRESMulticastLocatorQosPolicy _cachedMetatrafficMulticastLocator;
  REDAWeakReference _metatrafficMulticastEntryport;
  REDAWeakReference _usertrafficMulticastEntryport;
  DDS_DomainParticipantEntryports _metatrafficUnicastEntryports;
  DDS_DomainParticipantEntryports _usertrafficUnicastEntryports;
  // The participant's transport registry; not owned.
  QEXNetioConfigurator *_configurator;
  // Set once the participant index and the locator lists are reserved.
  DDS_Long _entryportsReserved;
  // The most unicast locators computed at the reservation, 0 to 16
  // ("dds.domain_participant.max_announced_locator_list_size").
  DDS_Long _maxAnnouncedLocatorListSize;
  // Non-zero: the locator reachability lease is infinite and the locator ping channel is not made.
  DDS_Long _reachabilityLeaseInfinite;
  // The discovery configuration the participant runs with (discovery_config of the QoS).
  DDS_DiscoveryConfigQosPolicy _discoveryConfig;
  // The identity and permissions tokens lent to the presentation participant, which keeps them in
  // its property: their arrays live until finalize.
  PRESDataHolder _securityTokens[2];
};

// Discovery: the plug-in manager and the built-in participant and endpoint discovery plug-ins.
struct DDS_DomainParticipantDiscovery {
  DDS_DomainId_t domainId;
  DDS_Long isShutdown;
  DISCPluginManager *pluginManager;
  DDS_Long spdpEnabled;
  DDS_Long sedpEnabled;
  DDS_Long edsClientEnabled;
  DISCSimpleParticipantDiscoveryPlugin *spdpPlugin;
  DISCSimpleEndpointDiscoveryPlugin *sedpPlugin;
  DISCSimpleParticipantDiscoveryPluginProperty spdpProperty;
  DISCSimpleEndpointDiscoveryPluginProperty sedpProperty;
  REDAExclusiveArea *writerGroupEA;
  REDAExclusiveArea *readerGroupEA;
  DDS_DiscoveryConfigQosPolicy discoveryConfig;
};

// The inter-participant liveliness channel and the resource-limit word it keeps.
struct DDS_DomainParticipantLiveliness {
  PRESInterParticipant *channel;
  DDS_Long keptResourceLimit;
};

// The locator ping channel; null when the participant has none.
struct DDS_DomainParticipantLocatorPing {
  PRESLocatorPingChannel *channel;
};

// The security plug-ins: the suite (null when no security is configured), the local permissions
// credential token and the pools of discovery samples handed to access control.
struct DDS_DomainParticipantTrustTokens;
struct DDS_DomainParticipantTrustPlugins {
  TrustPluginSuite *trustPlugins;
  DDS_DataHolder permissionsCredentialToken;
  // The local participant's identity and permissions tokens, lent to its presentation participant
  // (which gives them back through the forwarders); freed by finalize. Shared by the copies of
  // the record, so finalized once.
  DDS_DomainParticipantTrustTokens *localTokens;
  DDS_ParticipantBuiltinTopicDataPool *participantPool;
  DDS_PublicationBuiltinTopicDataPool *publicationPool;
  DDS_SubscriptionBuiltinTopicDataPool *subscriptionPool;
};

// The secure built-in channel.
struct DDS_DomainParticipantTrustPluginsChannel {
  PRESParticipant *participant;
  REDAFastBufferPool *genericMessagePool;
  REDAFastBufferPool *dataHolderPool;
  PRESSecurityChannel *_channel;
};

// The monitoring hooks: the loaded plug-in, what it attached for this participant, and the
// factory whose registry holds the plug-in.
struct DDS_DomainParticipantMonitoring {
  DDS_DomainParticipantMonitoringValue *value;
  void *handle;
  DDS_DomainParticipantFactory *factory;
};

// One monitoring callback: (entity, listener data).
typedef void (*DDS_MonitoringListener_Callback)(void *entity, void *listener_data);

// The monitoring listener: 25 callbacks in their slot order, then the listener data.
struct DDS_MonitoringListener {
  DDS_MonitoringListener_Callback callbacks[25];
  void *listener_data;
};

// The entities the middleware creates for itself inside the participant; references the record
// does not own. The three groups are read without the participant's lock.
struct DDS_Builtin {
  std::atomic<DDS_Subscriber *> _builtinSubscriber;
  std::atomic<DDS_Subscriber *> _builtinMetaSubscriber;
  std::atomic<DDS_Publisher *> _builtinPublisher;
  DDS_Topic *_builtinParticipantTopic;
  DDS_Topic *_builtinPublicationTopic;
  DDS_Topic *_builtinSubscriptionTopic;
  DDS_Topic *_builtinTopicTopic;
  DDS_Topic *_builtinServiceRequestInternalTopic;
  DDS_Topic *_builtinServiceRequestSecureInternalTopic;
  DDS_Topic *_builtinServiceRequestTopic;
  DDS_Topic *_builtinParticipantStatelessMessageTopic;
  DDS_Topic *_builtinParticipantVolatileMessageSecureTopic;
  DDS_DataReader *_builtinParticipantDataReader;
  DDS_DataReader *_builtinPublicationDataReader;
  DDS_DataReader *_builtinSubscriptionDataReader;
  DDS_DataReader *_builtinTopicDataReader;
  DDS_DataReader *_builtinServiceRequestDataReader;
  DDS_DataReader *_builtinServiceRequestSecureDataReader;
  DDS_DataReader *_builtinServiceRequestUserDataReader;
  DDS_DataReader *_builtinParticipantStatelessMessageDataReader;
  DDS_DataReader *_builtinParticipantVolatileMessageSecureDataReader;
  DDS_DataWriter *_builtinServiceRequestDataWriter;
  DDS_DataWriter *_builtinServiceRequestSecureDataWriter;
  DDS_DataWriter *_builtinParticipantStatelessMessageDataWriter;
  DDS_DataWriter *_builtinParticipantVolatileMessageSecureDataWriter;
  // Non-zero: only the service requests of this service id reach the user's reader.
  DDS_Long _serviceRequestServiceIdFilter;
};

// The node by which the factory lists its participants.
struct DDS_DomainParticipantListNode {
  REDAInlineListNode _node;
  DDS_DomainParticipant *_participant;
  DDS_DomainId_t _domainId;
};
