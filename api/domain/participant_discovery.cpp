#include "api/domain/participant_discovery.h"

#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/base/protocol_status_conversions.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_configurator.h"
#include "api/domain/participant_index.h"
#include "api/pubsub/data_reader.h"
#include "api/qos/participant_qos_conversions.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/manager/remote_participants.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_announcements.h"
#include "discovery/spdp/spdp_plugin.h"
#include "netio/configurator.h"
#include "netio/locator.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/participant/remote/remote_participant_removal.h"
#include "presentation/reader/reader_status.h"
#include "korvane/dds_topic.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = DDS_DOMAIN_PARTICIPANT_DISCOVERY_LOG_GROUP;

const QEXLogMessage LOG_PLUGIN_DISABLED_s = {QEXLog_makeId(M, G, 0x00), "builtin discovery plugin %s disabled\n"};
const QEXLogMessage LOG_VALUE_OF_ss = {QEXLog_makeId(M, G, 0x01), "value of: %s=\"%s\"\n"};
const QEXLogMessage LOG_DETERMINE_PEER_LOCATORS = {QEXLog_makeId(M, G, 0x02), "!determine peer locators\n"};
const QEXLogMessage LOG_NO_PEER_LOCATORS_sss = {
    QEXLog_makeId(M, G, 0x03),
    "no peer locators for: peer descriptor(s) = \"%s\", transports = \"%s\", enabled_transports = \"%s\"\n"};
const QEXLogMessage LOG_ENABLE_FAILURE_s = {QEXLog_makeId(M, G, 0x04), "!enable %s\n"};
const QEXLogMessage LOG_INVALID_s = {QEXLog_makeId(M, G, 0x05), "invalid %s\n"};
const QEXLogMessage LOG_DETERMINE_PEER_LOCATORS_sss = {
    QEXLog_makeId(M, G, 0x06),
    "!determine peer locators, peer descriptor = \"%s\", transports = \"%s\", enabled_transports = \"%s\"\n"};
const QEXLogMessage LOG_TOO_MANY_PEER_LOCATORS_dsss = {
    QEXLog_makeId(M, G, 0x07),
    "too many (> %d) peer locators, ignoring some; peer descriptor = \"%s\", transports = \"%s\", "
    "enabled_transports = \"%s\"\n"};
const QEXLogMessage LOG_IGNORE_REMOTE_FAILURE_s = {QEXLog_makeId(M, G, 0x08), "ERROR: Failed to ignore remote %s\n"};
const QEXLogMessage LOG_GET_FAILURE_s = {QEXLog_makeId(M, G, 0x09), "!get %s\n"};
const QEXLogMessage LOG_DELETE_FAILURE_s = {QEXLog_makeId(M, G, 0x0A), "!delete %s\n"};

bool participantDiscoveryWanted(const DDS_DomainParticipantDiscovery *self) {
  return self->spdpEnabled || self->edsClientEnabled;
}
bool endpointDiscoveryWanted(const DDS_DomainParticipantDiscovery *self) {
  return self->sedpEnabled || self->edsClientEnabled;
}

// The elements of seq joined by commas into out (size bytes), cut to fit.
void joinPeers(const DDS_StringSeq *seq, char *out, size_t size) {
  out[0] = '\0';
  if (seq == nullptr) return;
  auto *s = const_cast<DDS_StringSeq *>(seq);
  const DDS_Long n = DDS_StringSeq_get_length(s);
  size_t used = 0;
  for (DDS_Long i = 0; i < n && used + 1 < size; ++i) {
    const char *peer = DDS_StringSeq_get(s, i);
    const int w = std::snprintf(out + used, size - used, "%s%s", i == 0 ? "" : ",", peer != nullptr ? peer : "");
    if (w < 0) break;
    used += static_cast<size_t>(w);
    if (used >= size) used = size - 1;
  }
}

// The port of a peer's locators for one participant index.
void peerPorts(const DDS_PeerDescriptor_t &d, const DDS_RtpsWellKnownPorts_t &p, DDS_DomainId_t domainId,
               DDS_Long index, uint32_t *unicast, uint32_t *multicast) {
  if (d.kind == DDS_RTPS_PEER_DESCRIPTOR_KIND) {
    *unicast = *multicast = static_cast<uint32_t>(d.port);
    return;
  }
  const int64_t domainBase = static_cast<int64_t>(p.port_base) + static_cast<int64_t>(p.domain_id_gain) * domainId;
  *unicast = static_cast<uint32_t>(domainBase + static_cast<int64_t>(p.participant_id_gain) * index +
                                   p.builtin_unicast_port_offset);
  *multicast = static_cast<uint32_t>(domainBase + p.builtin_multicast_port_offset);
}

// add_peer and remove_peer: the peer's locators for every participant index of its range, handed
// to apply (which logs its own failure). 0 or 1.
template <typename Apply>
int forEachPeerIndex(DDS_DomainParticipantDiscovery *self, DDS_Long *count, const char *peer,
                     const DDS_RtpsWellKnownPorts_t *ports, QEXNetioConfigurator *netioConfigurator,
                     REDAWorker *worker, const char *method, Apply apply) {
  if (self == nullptr || self->spdpPlugin == nullptr) return 1;
  DDSLog_precondition(SUB, method,
                      peer == ((void *)0) || ports == ((void *)0) || netioConfigurator == ((void *)0) ||
                          worker == ((void *)0),
                      return 1);
  DDS_PeerDescriptor_t descriptor = DDS_PEER_DESCRIPTOR_INITIALIZER;
  const DDS_Long maxIndex = DDS_DomainParticipantPresentation_get_max_participant_index(
      ports->port_base, ports->domain_id_gain, ports->participant_id_gain, ports->builtin_multicast_port_offset,
      ports->builtin_unicast_port_offset, ports->user_multicast_port_offset, ports->user_unicast_port_offset);
  if (DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&descriptor, peer, maxIndex) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOG_INVALID_s, "peer descriptor");
    return 1;
  }
  if (descriptor.kind == DDS_RTPS_PEER_DESCRIPTOR_KIND &&
      DDS_DomainParticipantConfigurator_is_tcp_transport_locator(netioConfigurator, descriptor.locator, worker)) {
    DDS_DiscoveryQosPolicy_appendLocatorPortString(&descriptor);
  }
  const char *aliases = self->spdpProperty.enabledTransports;
  // The locators are resolved against the participant's enabled transports alone.
  const char *enabledTransports = "";
  QEXNetioLocator locators[DDS_DOMAIN_PARTICIPANT_DISCOVERY_PEER_LOCATOR_MAX];
  std::memset(static_cast<void *>(locators), 0, sizeof locators);
  int excess = 0;
  int found = 0;
  if (!QEXNetioConfigurator_populateLocatorsFromLocatorString(
          netioConfigurator, &excess, &found, locators, DDS_DOMAIN_PARTICIPANT_DISCOVERY_PEER_LOCATOR_MAX,
          descriptor.locator, 0, aliases, enabledTransports, 0, 1, 0, worker)) {
    DDSLog_error(SUB, method, &LOG_DETERMINE_PEER_LOCATORS_sss, peer, aliases, enabledTransports);
    return 1;
  }
  if (found == 0) {
    DDSLog_warning(SUB, method, &LOG_NO_PEER_LOCATORS_sss, peer, aliases, enabledTransports);
    return 0;
  }
  if (excess != 0) {
    DDSLog_warning(SUB, method, &LOG_TOO_MANY_PEER_LOCATORS_dsss, DDS_DOMAIN_PARTICIPANT_DISCOVERY_PEER_LOCATOR_MAX,
                   peer, aliases, enabledTransports);
  }
  for (DDS_Long index = descriptor.min_participant_index; index <= descriptor.max_participant_index; ++index) {
    uint32_t unicast = 0;
    uint32_t multicast = 0;
    peerPorts(descriptor, *ports, self->domainId, index, &unicast, &multicast);
    for (int i = 0; i < found; ++i) {
      locators[i].port = QEXNetioLocator_isMulticast(&locators[i]) ? multicast : unicast;
    }
    if (!apply(locators, found)) return 1;
  }
  if (count != nullptr) *count += found;
  return 0;
}

}  // namespace

void DDS_DomainParticipantDiscovery_get_default(DDS_DomainParticipantDiscovery *self) {
  self->domainId = 0;
  self->isShutdown = 0;
  self->pluginManager = nullptr;
  self->spdpEnabled = 1;
  self->sedpEnabled = 1;
  self->edsClientEnabled = 1;
  self->spdpPlugin = nullptr;
  self->sedpPlugin = nullptr;
  DISCSimpleParticipantDiscoveryPluginProperty_initialize(&self->spdpProperty);
  DISCSimpleEndpointDiscoveryPluginProperty_initialize(&self->sedpProperty);
  self->writerGroupEA = nullptr;
  self->readerGroupEA = nullptr;
  DDS_DiscoveryConfigQosPolicy_finalize(&self->discoveryConfig);
  DDS_DiscoveryConfigQosPolicy_initialize(&self->discoveryConfig);
}

DDS_ReturnCode_t DDS_DomainParticipantDiscovery_initialize(
    DDS_DomainParticipantDiscovery *self, DDS_DomainId_t domainId, DDS_DomainParticipant *participant,
    const DDS_DomainParticipantQos *qos, PRESParticipant *presentationParticipant, DDS_Long serviceId,
    REDAExclusiveArea *readerGroupEA, REDAExclusiveArea *writerGroupEA, REDAExclusiveArea *tableEA,
    REDAExclusiveArea *recordEA, REDADatabase *database, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDiscovery_initialize";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || qos == ((void *)0) || presentationParticipant == ((void *)0) ||
                          worker == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  DISCPluginManagerProperty managerProperty;
  DISCPluginManagerProperty_getDefault(&managerProperty);
  DDS_DomainParticipantDiscovery_get_default(self);

  const DDS_DiscoveryConfigBuiltinPluginKindMask mask = qos->discovery_config.builtin_discovery_plugins;
  if ((mask & DDS_DISCOVERYCONFIG_BUILTIN_SPDP) == 0) {
    DDSLog_local(SUB, METHOD, &LOG_PLUGIN_DISABLED_s, "Simple Participant Discovery Protocol");
    self->spdpEnabled = 0;
  }
  if ((mask & DDS_DISCOVERYCONFIG_BUILTIN_SEDP) == 0) {
    DDSLog_local(SUB, METHOD, &LOG_PLUGIN_DISABLED_s, "Simple Endpoint Discovery Protocol");
    self->sedpEnabled = 0;
  }
  if ((mask & DDS_DISCOVERYCONFIG_BUILTIN_EDS) == 0) {
    DDSLog_local(SUB, METHOD, &LOG_PLUGIN_DISABLED_s, "PA Client");
    self->edsClientEnabled = 0;
  }

  self->domainId = domainId;
  self->isShutdown = 0;
  self->readerGroupEA = readerGroupEA;
  self->writerGroupEA = writerGroupEA;
  if (DDS_DiscoveryConfigQosPolicy_copy(&self->discoveryConfig, &qos->discovery_config) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "DiscoveryConfigQosPolicy_copy");
    goto fail;
  }

  {
    const MIGRtpsGuidPrefix prefix = {PRESParticipant_getHostId(presentationParticipant),
                                      PRESParticipant_getAppId(presentationParticipant),
                                      PRESParticipant_getInstanceId(presentationParticipant)};
    managerProperty.participantGuidPrefix = prefix;
    managerProperty.domainId = domainId;
    managerProperty.ignoreForeignDomainParticipants = qos->discovery_config.ignore_default_domain_announcements ? 1 : 0;
    DDS_DomainParticipantQos_to_discovery_plugin_manager_property(qos, &managerProperty);
    self->pluginManager =
        DISCPluginManager_new(presentationParticipant, database, tableEA, recordEA, &managerProperty, worker);
    if (self->pluginManager == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "plug-in manager");
      goto fail;
    }

    if (participantDiscoveryWanted(self)) {
      self->spdpProperty.guidPrefix = prefix;
      self->spdpProperty.serviceId = serviceId;
      rc = DDS_DomainParticipantQos_to_simple_participant_discovery_property(qos, &self->spdpProperty, participant);
      if (rc != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "discovery QoS to SPDP property");
        goto fail;
      }
      if (DDS_DomainParticipantDiscovery_createSPDP(self, presentationParticipant, worker) != 0) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "simple participant discovery plugin");
        rc = DDS_RETCODE_ERROR;
        goto fail;
      }
    }
    if (!endpointDiscoveryWanted(self)) return DDS_RETCODE_OK;

    self->sedpProperty.hostId = prefix.hostId;
    self->sedpProperty.appId = prefix.appId;
    self->sedpProperty.instanceId = prefix.instanceId;
    self->sedpProperty.serviceId = serviceId;
    rc = DDS_DomainParticipantQos_to_simple_endpoint_discovery_property(qos, &self->sedpProperty, participant);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "discovery QoS to SEDP property");
      goto fail;
    }
    self->sedpPlugin = DISCSimpleEndpointDiscoveryPlugin_new(presentationParticipant, self->readerGroupEA,
                                                             self->writerGroupEA, &self->sedpProperty,
                                                             self->pluginManager, worker);
    if (self->sedpPlugin == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "SEDP initialize");
      rc = DDS_RETCODE_ERROR;
      goto fail;
    }
  }
  return DDS_RETCODE_OK;

fail:
  if (rc == DDS_RETCODE_OK) rc = DDS_RETCODE_ERROR;
  // The participant discovery plug-in's topics, groups and endpoints are taken down by its
  // listener only when the participant is deleted, which this participant no longer reaches
  // through the manager: they go here, so that nothing made for discovery stays behind.
  if (self->spdpPlugin != nullptr && !DISCSimpleParticipantDiscoveryPlugin_destroyEntities(self->spdpPlugin, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_DELETE_FAILURE_s, "simple participant discovery plugin entities");
  }
  DDS_DomainParticipantDiscovery_shutdownI(self, worker);
  DDS_DomainParticipantDiscovery_finalize(self, worker);
  return rc;
}

int DDS_DomainParticipantDiscovery_createSPDP(DDS_DomainParticipantDiscovery *self,
                                              PRESParticipant *presentationParticipant, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDiscovery_createSPDP";
  self->spdpProperty.paOnlyMode = (self->spdpEnabled == 0 && self->edsClientEnabled == 1) ? 1 : 0;
  self->spdpPlugin = DISCSimpleParticipantDiscoveryPlugin_new(presentationParticipant, nullptr, 0,
                                                              self->readerGroupEA, self->writerGroupEA,
                                                              &self->spdpProperty, self->edsClientEnabled,
                                                              self->pluginManager, worker);
  if (self->spdpPlugin == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "SPDP initialize");
    return 1;
  }
  return 0;
}

int DDS_DomainParticipantDiscovery_enableI(DDS_DomainParticipantDiscovery *self, DDS_Boolean assertDomainBroadcast,
                                           const DDS_StringSeq *initialPeers, const DDS_RtpsWellKnownPorts_t *ports,
                                           PRESParticipant *presentationParticipant,
                                           QEXNetioConfigurator *netioConfigurator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDiscovery_enableI";
  if (self == nullptr) return 1;
  if (participantDiscoveryWanted(self) && self->spdpPlugin != nullptr) {
    char joined[DDS_DOMAIN_PARTICIPANT_DISCOVERY_PEERS_TEXT_MAX + 1];
    joinPeers(initialPeers, joined, sizeof joined);
    DDSLog_local(SUB, METHOD, &LOG_VALUE_OF_ss, "initial_peers", joined);
    DDS_Long count = 0;
    const DDS_Long n = initialPeers != nullptr ? DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(initialPeers)) : 0;
    for (DDS_Long i = 0; i < n; ++i) {
      const char *peer = DDS_StringSeq_get(const_cast<DDS_StringSeq *>(initialPeers), i);
      if (DDS_DomainParticipantDiscovery_add_peer(self, &count, peer != nullptr ? peer : "", ports,
                                                  presentationParticipant, netioConfigurator, worker) != 0) {
        DDSLog_error(SUB, METHOD, &LOG_DETERMINE_PEER_LOCATORS);
      }
    }
    if (count == 0) {
      DDSLog_warning(SUB, METHOD, &LOG_NO_PEER_LOCATORS_sss, joined, self->spdpProperty.enabledTransports, "");
    }
    if (assertDomainBroadcast) {
      QEXNetioLocator broadcast;
      std::memset(static_cast<void *>(&broadcast), 0, sizeof broadcast);
      broadcast.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
      const uint32_t a = DDS_DOMAIN_PARTICIPANT_DISCOVERY_DOMAIN_BROADCAST_ADDRESS;
      broadcast.address.network_ordered_value[12] = static_cast<uint8_t>(a >> 24);
      broadcast.address.network_ordered_value[13] = static_cast<uint8_t>(a >> 16);
      broadcast.address.network_ordered_value[14] = static_cast<uint8_t>(a >> 8);
      broadcast.address.network_ordered_value[15] = static_cast<uint8_t>(a);
      broadcast.port = DDS_DOMAIN_PARTICIPANT_DISCOVERY_DOMAIN_BROADCAST_PORT;
      if (!DISCSimpleParticipantDiscoveryPlugin_assertDomainBroadcastDestination(self->spdpPlugin, &broadcast,
                                                                                 worker)) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "error asserting domain broadcast locator");
      }
    }
    if (!DISCSimpleParticipantDiscoveryPlugin_enable(self->spdpPlugin, worker)) {
      DDSLog_error(SUB, METHOD, &LOG_ENABLE_FAILURE_s, "simple participant discovery plugin");
      return 1;
    }
  }
  if (endpointDiscoveryWanted(self) && self->sedpPlugin != nullptr) {
    if (!DISCSimpleEndpointDiscoveryPlugin_enable(self->sedpPlugin, worker)) {
      DDSLog_error(SUB, METHOD, &LOG_ENABLE_FAILURE_s, "simple endpoint discovery plugin");
      return 1;
    }
  }
  return 0;
}

int DDS_DomainParticipantDiscovery_add_peer(DDS_DomainParticipantDiscovery *self, DDS_Long *count, const char *peer,
                                            const DDS_RtpsWellKnownPorts_t *ports,
                                            PRESParticipant *presentationParticipant,
                                            QEXNetioConfigurator *netioConfigurator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDiscovery_add_peer";
  return forEachPeerIndex(self, count, peer, ports, netioConfigurator, worker, METHOD,
                          [&](const QEXNetioLocator *locators, int n) {
                            for (int i = 0; i < n; ++i) {
                              if (!PRESParticipant_unignoreLocator(presentationParticipant, &locators[i], worker)) {
                                DDSLog_error(SUB, METHOD, &LOG_IGNORE_REMOTE_FAILURE_s, "participant");
                                return false;
                              }
                            }
                            if (!DISCSimpleParticipantDiscoveryPlugin_assertDestinations(self->spdpPlugin, locators,
                                                                                         n, worker)) {
                              DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, peer);
                              return false;
                            }
                            return true;
                          });
}

int DDS_DomainParticipantDiscovery_remove_peer(DDS_DomainParticipantDiscovery *self, DDS_Long *count,
                                               const char *peer, const DDS_RtpsWellKnownPorts_t *ports,
                                               PRESParticipant *presentationParticipant,
                                               QEXNetioConfigurator *netioConfigurator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDiscovery_remove_peer";
  return forEachPeerIndex(self, count, peer, ports, netioConfigurator, worker, METHOD,
                          [&](const QEXNetioLocator *locators, int n) {
                            for (int i = 0; i < n; ++i) {
                              MIGRtpsGuid removed{};
                              if (!PRESParticipant_removeRemoteParticipantFromLocator(presentationParticipant,
                                                                                      &locators[i], &removed,
                                                                                      worker)) {
                                DDSLog_error(SUB, METHOD, &LOG_IGNORE_REMOTE_FAILURE_s, "participant");
                                return false;
                              }
                            }
                            if (!DISCSimpleParticipantDiscoveryPlugin_removeDestinations(self->spdpPlugin, locators,
                                                                                         n, worker)) {
                              DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, peer);
                              return false;
                            }
                            return true;
                          });
}

int DDS_DomainParticipantDiscovery_resume_endpoint_discovery(DDS_DomainParticipantDiscovery *self,
                                                             const MIGRtpsGuid *remoteParticipantGuid,
                                                             REDAWorker *worker) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantDiscovery_resume_endpoint_discovery", self == ((void *)0),
                      return 1);
  return DISCPluginManager_resumeEndpointDiscovery(self->pluginManager, remoteParticipantGuid, worker) ? 0 : 1;
}

DDS_ReturnCode_t DDS_DomainParticipantDiscovery_set_qosI(DDS_DomainParticipantDiscovery *,
                                                         const DDS_DomainParticipantQos *qos,
                                                         const DDS_DiscoveryQosPolicy *current, REDAWorker *) {
  static const char *const METHOD = "DDS_DomainParticipantDiscovery_set_qosI";
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0) || current == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_StringSeq_equals(const_cast<DDS_StringSeq *>(&qos->discovery.multicast_receive_addresses),
                            const_cast<DDS_StringSeq *>(&current->multicast_receive_addresses))) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "discovery.multicast_receive_addresses");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  if ((qos->discovery.enable_endpoint_discovery != 0) != (current->enable_endpoint_discovery != 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "discovery.enable_endpoint_discovery");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantDiscovery_get_qos(DDS_DomainParticipantDiscovery *self, DDS_DomainParticipantQos *qos,
                                            REDAWorker *) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantDiscovery_get_qos", self == ((void *)0) || qos == ((void *)0),
                      return);
  if (DDS_DiscoveryConfigQosPolicy_copy(&qos->discovery_config, &self->discoveryConfig) == nullptr) {
    DDSLog_error(SUB, "DDS_DomainParticipantDiscovery_get_qos", &DDS_LOG_COPY_FAILURE_s, "discovery_config");
  }
}

namespace {

// The built-in publication or subscription reader; null (logged) when there is none.
PRESPsReader *builtinReader(DDS_DomainParticipantDiscovery *self, DDS_Boolean publicationReader, const char *method) {
  PRESPsReader *reader = nullptr;
  if (self->sedpPlugin != nullptr) {
    reader = publicationReader ? DISCSimpleEndpointDiscoveryPlugin_getPublicationDetector(self->sedpPlugin)
                               : DISCSimpleEndpointDiscoveryPlugin_getSubscriptionDetector(self->sedpPlugin);
  }
  if (reader == nullptr) DDSLog_error(SUB, method, &LOG_GET_FAILURE_s, "built-in reader");
  return reader;
}

}  // namespace

int DDS_DomainParticipantDiscovery_get_builtin_reader_cache_statusI(DDS_DomainParticipantDiscovery *self,
                                                                    DDS_DataReaderCacheStatus *status,
                                                                    DDS_Boolean passThrough,
                                                                    DDS_Boolean publicationReader,
                                                                    REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDiscovery_get_builtin_reader_cache_statusI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, status == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, worker == ((void *)0), return 0);
  PRESPsReader *reader = builtinReader(self, publicationReader, METHOD);
  if (reader == nullptr) return 0;
  PRESPsDataReaderCacheStatus presentation{};
  if (!PRESPsReader_getDataReaderCacheStatus(reader, &presentation, passThrough ? 1 : 0, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "getDataReaderCacheStatus");
    return 0;
  }
  DDS_DataReaderCacheStatus_from_presentation_status(status, &presentation);
  return 1;
}

int DDS_DomainParticipantDiscovery_get_builtin_reader_protocol_statusI(DDS_DomainParticipantDiscovery *self,
                                                                       DDS_DataReaderProtocolStatus *status,
                                                                       DDS_Boolean passThrough,
                                                                       DDS_Boolean publicationReader,
                                                                       REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDiscovery_get_builtin_reader_protocol_statusI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, status == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, worker == ((void *)0), return 0);
  PRESPsReader *reader = builtinReader(self, publicationReader, METHOD);
  if (reader == nullptr) return 0;
  PRESDataReaderProtocolStatus presentation{};
  if (!PRESPsReader_getDataReaderProtocolStatus(reader, &presentation, passThrough ? 1 : 0, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "getDataReaderProtocolStatus");
    return 0;
  }
  DDS_DataReaderProtocolStatus_from_presentation_status(status, &presentation);
  return 1;
}

DISCPluginManager *DDS_DomainParticipantDiscovery_get_plugin_manager(const DDS_DomainParticipantDiscovery *self) {
  return self != nullptr ? self->pluginManager : nullptr;
}

bool DDS_DomainParticipantDiscovery_register_builtin_reader(DDS_DomainParticipantDiscovery *self, void * /*unused*/,
                                                            DDS_DataReader *reader, REDAWorker *worker) {
  if (self == nullptr || reader == nullptr || self->pluginManager == nullptr) {
    return false;
  }
  DDS_Long kind = 0;
  if (!DDS_Builtin_get_builtin_topic_kindI(&kind, DDS_TopicDescription_get_name(reader->_topicDescription))) {
    return false;
  }
  return DISCPluginManager_registerBuiltinTopic(self->pluginManager, kind, reader->_presentationReader,
                                                DDS_Builtin_get_builtin_topic_transformI(kind), worker) != 0;
}

int DDS_DomainParticipantDiscovery_shutdownI(DDS_DomainParticipantDiscovery *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDiscovery_shutdownI";
  if (self == nullptr || self->isShutdown) return 0;
  self->isShutdown = 1;
  int result = 0;
  if (participantDiscoveryWanted(self) && self->spdpPlugin != nullptr &&
      !DISCSimpleParticipantDiscoveryPlugin_shutdown(self->spdpPlugin, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_DELETE_FAILURE_s, "simple participant discovery plugin");
    result = 1;
  }
  if (endpointDiscoveryWanted(self) && self->sedpPlugin != nullptr &&
      !DISCSimpleEndpointDiscoveryPlugin_shutdown(self->sedpPlugin, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_DELETE_FAILURE_s, "simple endpoint discovery plugin");
    result = 1;
  }
  if (self->pluginManager != nullptr && !DISCPluginManager_shutdown(self->pluginManager, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_DELETE_FAILURE_s, "plugin manager");
    return 1;
  }
  return result;
}

void DDS_DomainParticipantDiscovery_finalize(DDS_DomainParticipantDiscovery *self, REDAWorker *worker) {
  if (self == nullptr) return;
  if (self->spdpPlugin != nullptr) {
    DISCSimpleParticipantDiscoveryPlugin_delete(self->spdpPlugin);
    self->spdpPlugin = nullptr;
  }
  if (self->sedpPlugin != nullptr) {
    DISCSimpleEndpointDiscoveryPlugin_delete(self->sedpPlugin);
    self->sedpPlugin = nullptr;
  }
  if (self->pluginManager != nullptr) {
    DISCPluginManager_delete(self->pluginManager, worker);
    self->pluginManager = nullptr;
  }
  DDS_DiscoveryConfigQosPolicy_finalize(&self->discoveryConfig);
}
