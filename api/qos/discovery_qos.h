// The discovery policy at the boundary to the network and discovery layers: its check, its
// comparison that reports an attempt to change it on an enabled participant, the transport alias
// list of its enabled transports, the participant's metatraffic locators and its part of the simple
// participant and endpoint discovery properties.
#pragma once

#include "korvane/dds_discovery_qos.h"
#include "korvane/dds_rtps_well_known_ports.h"

struct DISCSimpleEndpointDiscoveryPluginProperty;
struct DISCSimpleParticipantDiscoveryPluginProperty;
struct PRESLocatorQosPolicy;
struct QEXNetioConfigurator;
struct REDAWorker;

// With log set, the first difference is logged as an attempt to change an immutable policy.
DDS_Boolean DDS_DiscoveryQosPolicy_is_equalI(const DDS_DiscoveryQosPolicy *left, const DDS_DiscoveryQosPolicy *right,
                                             DDS_Boolean log);
// No null or empty transport alias or multicast address, at most four multicast addresses.
DDS_Boolean DDS_DiscoveryQosPolicy_is_consistentI(const DDS_DiscoveryQosPolicy *self);

// enabled_transports from alias_list split at ","; a null list changes nothing (OK).
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_from_alias_list(DDS_DiscoveryQosPolicy *self, const char *alias_list);
// enabled_transports joined into alias_list (DDS_TRANSPORT_ALIAS_LIST_SIZE bytes).
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_to_alias_list(const DDS_DiscoveryQosPolicy *self, char *alias_list);

// The metatraffic unicast locators of participant_index in domain_id (at most max_count, itself at
// most the list's room) into list; transports (DDS_TRANSPORT_ALIAS_LIST_SIZE bytes, may be null)
// receives the alias list. OK, ERROR, or the code of a failed alias join.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_to_unicast_locators(const DDS_DiscoveryQosPolicy *self,
                                                            PRESLocatorQosPolicy *list, char *transports,
                                                            const DDS_RtpsWellKnownPorts_t *ports, DDS_Long max_count,
                                                            DDS_Long domain_id, DDS_Long participant_index,
                                                            QEXNetioConfigurator *configurator, REDAWorker *worker);
// The metatraffic multicast locators of the multicast receive addresses in domain_id.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_to_multicast_locators(const DDS_DiscoveryQosPolicy *self,
                                                              PRESLocatorQosPolicy *list, char *transports,
                                                              const DDS_RtpsWellKnownPorts_t *ports,
                                                              DDS_Long max_count, DDS_Long domain_id,
                                                              QEXNetioConfigurator *configurator, REDAWorker *worker);

// Unknown-peer acceptance, transport priority and alias lists into the participant discovery
// property: 0, or the non-zero result of a failed alias join.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_to_spdp_property(const DDS_DiscoveryQosPolicy *self,
                                                         DISCSimpleParticipantDiscoveryPluginProperty *property);
// Alias lists and transport priority of the four endpoint-discovery channels.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_to_sedp_property(const DDS_DiscoveryQosPolicy *self,
                                                         DISCSimpleEndpointDiscoveryPluginProperty *property);
