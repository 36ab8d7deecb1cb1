// The participant's discovery module: the discovery plug-in manager and the built-in simple
// participant and endpoint discovery plug-ins it drives, made from the participant QoS; the peers
// of the discovery QoS (and later add_peer and remove_peer) as announcement destinations, the
// domain broadcast destination, and the status of the built-in publication and subscription
// readers. The record (DDS_DomainParticipantDiscovery) is held by value in the participant record
// and holds no pointer into itself.
#pragma once

#include "api/domain/participant_modules.h"
#include "containers/database.h"
#include "korvane/dds_discovery_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_protocol_status.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "korvane/dds_string_seq.h"
#include "platform/log.h"

struct QEXNetioConfigurator;
struct MIGRtpsGuid;

// Log groups of the discovery module (0x8A) and of its discovery plug-in loading (0x8B).
inline constexpr uint32_t DDS_DOMAIN_PARTICIPANT_DISCOVERY_LOG_GROUP = 0x8A;
inline constexpr uint32_t DDS_DOMAIN_PARTICIPANT_DISCOVERY_PLUGINS_LOG_GROUP = 0x8B;

// The most locators one peer descriptor resolves to.
inline constexpr int DDS_DOMAIN_PARTICIPANT_DISCOVERY_PEER_LOCATOR_MAX = 51;
// The enabled-transports text filled while a peer is resolved: 128 characters and its terminator.
inline constexpr int DDS_DOMAIN_PARTICIPANT_DISCOVERY_ENABLED_TRANSPORTS_LENGTH_MAX = 128;
// Texts made of the initial peers for log lines are cut at this many bytes.
inline constexpr int DDS_DOMAIN_PARTICIPANT_DISCOVERY_PEERS_TEXT_MAX = 4096;

// The built-in domain broadcast destination: 239.255.0.1, port 7400, whatever the domain.
inline constexpr uint32_t DDS_DOMAIN_PARTICIPANT_DISCOVERY_DOMAIN_BROADCAST_ADDRESS = 0xEFFF0001u;
inline constexpr uint32_t DDS_DOMAIN_PARTICIPANT_DISCOVERY_DOMAIN_BROADCAST_PORT = 7400u;

// Empty record: the three plug-in flags 1, every pointer null, the plug-in properties at their
// defaults.
void DDS_DomainParticipantDiscovery_get_default(DDS_DomainParticipantDiscovery *self);

// Makes the manager and the plug-ins the QoS asks for (nothing is announced yet). 0, or the failing
// step's code after undoing everything (shutdown, then finalize). The presentation participant
// gives the GUID prefix words; serviceId is the publish/subscribe service's registration id.
DDS_ReturnCode_t DDS_DomainParticipantDiscovery_initialize(
    DDS_DomainParticipantDiscovery *self, DDS_DomainId_t domainId, DDS_DomainParticipant *participant,
    const DDS_DomainParticipantQos *qos, PRESParticipant *presentationParticipant, DDS_Long serviceId,
    REDAExclusiveArea *readerGroupEA, REDAExclusiveArea *writerGroupEA, REDAExclusiveArea *tableEA,
    REDAExclusiveArea *recordEA, REDADatabase *database, REDAWorker *worker);
// The participant discovery plug-in (edsOnly when only the EDS client is wanted). 0 or 1.
int DDS_DomainParticipantDiscovery_createSPDP(DDS_DomainParticipantDiscovery *self,
                                              PRESParticipant *presentationParticipant, REDAWorker *worker);
// Asserts the initial peers (failures only logged) and, with assertDomainBroadcast, the domain
// broadcast destination; then enables the plug-ins. 0, or 1 when a plug-in cannot be enabled.
int DDS_DomainParticipantDiscovery_enableI(DDS_DomainParticipantDiscovery *self, DDS_Boolean assertDomainBroadcast,
                                           const DDS_StringSeq *initialPeers, const DDS_RtpsWellKnownPorts_t *ports,
                                           PRESParticipant *presentationParticipant,
                                           QEXNetioConfigurator *netioConfigurator, REDAWorker *worker);
// One peer descriptor's locators, one destination per participant index of its range. count
// (may be null) grows by the number of locators. 0 or 1; a peer without locators is 0.
int DDS_DomainParticipantDiscovery_add_peer(DDS_DomainParticipantDiscovery *self, DDS_Long *count, const char *peer,
                                            const DDS_RtpsWellKnownPorts_t *ports,
                                            PRESParticipant *presentationParticipant,
                                            QEXNetioConfigurator *netioConfigurator, REDAWorker *worker);
int DDS_DomainParticipantDiscovery_remove_peer(DDS_DomainParticipantDiscovery *self, DDS_Long *count,
                                               const char *peer, const DDS_RtpsWellKnownPorts_t *ports,
                                               PRESParticipant *presentationParticipant,
                                               QEXNetioConfigurator *netioConfigurator, REDAWorker *worker);
int DDS_DomainParticipantDiscovery_resume_endpoint_discovery(DDS_DomainParticipantDiscovery *self,
                                                             const MIGRtpsGuid *remoteParticipantGuid,
                                                             REDAWorker *worker);
// OK, or IMMUTABLE_POLICY when multicast_receive_addresses or enable_endpoint_discovery would change.
DDS_ReturnCode_t DDS_DomainParticipantDiscovery_set_qosI(DDS_DomainParticipantDiscovery *self,
                                                         const DDS_DomainParticipantQos *qos,
                                                         const DDS_DiscoveryQosPolicy *current, REDAWorker *worker);
// DDS_DomainParticipantDiscovery_get_qos (the discovery configuration taken at initialize) is
// declared with the other module getters in api/domain/domain_participant.h.
// 1 with the status of the built-in publication (publicationReader) or subscription reader, else 0.
int DDS_DomainParticipantDiscovery_get_builtin_reader_cache_statusI(DDS_DomainParticipantDiscovery *self,
                                                                    DDS_DataReaderCacheStatus *status,
                                                                    DDS_Boolean passThrough,
                                                                    DDS_Boolean publicationReader,
                                                                    REDAWorker *worker);
int DDS_DomainParticipantDiscovery_get_builtin_reader_protocol_statusI(DDS_DomainParticipantDiscovery *self,
                                                                       DDS_DataReaderProtocolStatus *status,
                                                                       DDS_Boolean passThrough,
                                                                       DDS_Boolean publicationReader,
                                                                       REDAWorker *worker);
DISCPluginManager *DDS_DomainParticipantDiscovery_get_plugin_manager(const DDS_DomainParticipantDiscovery *self);
// Hands a built-in reader of "DCPSParticipant", "DCPSPublication", "DCPSSubscription" or
// "DCPSTopic" to the plug-in manager with its kind's transform: the manager's answer, false at
// once for any other topic. unused is not read.
struct DDS_DataReader;
bool DDS_DomainParticipantDiscovery_register_builtin_reader(DDS_DomainParticipantDiscovery *self, void *unused,
                                                            DDS_DataReader *reader, REDAWorker *worker);
// Shuts the plug-ins and the manager down once; a second call does nothing. 0, or 1 when a step failed
// (every step is still run).
int DDS_DomainParticipantDiscovery_shutdownI(DDS_DomainParticipantDiscovery *self, REDAWorker *worker);
// Deletes the plug-ins and the manager and clears the record's objects; nothing for a record that
// was never initialized.
void DDS_DomainParticipantDiscovery_finalize(DDS_DomainParticipantDiscovery *self, REDAWorker *worker);
