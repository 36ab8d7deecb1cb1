// The participant QoS handed to the participant's inner layers: the presentation participant's
// creation property (and its read-back), the publish/subscribe service property, the discovery
// plug-in manager, the simple participant and endpoint discovery plug-ins, the inter-participant
// liveliness channel and the locator ping channel.
#pragma once

#include "discovery/manager/plugin_manager.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_participant_qos.h"
#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/locator_ping_channel.h"
#include "presentation/participant/participant_core.h"
#include "presentation/service/core/ps_service.h"

struct DDS_DomainParticipant;

// Every member that reaches the presentation participant, last the service-enabled flag; the
// participant name's strings are lent, not copied. The first member that fails is logged and its
// code returned.
DDS_ReturnCode_t DDS_DomainParticipantQos_to_presentation_qos(const DDS_DomainParticipantQos *self,
                                                              PRESParticipantProperty *property);
// Reads those members back; the code of the last (type support). transport_builtin,
// default_unicast, discovery, exclusive_area, multicast_mapping and protocol are left.
DDS_ReturnCode_t DDS_DomainParticipantQos_from_presentation_qos(DDS_DomainParticipantQos *self,
                                                                const PRESParticipantProperty *property);
// Lends the QoS's buffers to the property before the presentation layer fills it: user data of
// user_data_maximum octets, property_max_count properties in property_string_size octets, a
// name of DDS_ENTITY_NAME_MAX_LENGTH characters. The first non-zero code.
DDS_ReturnCode_t DDS_DomainParticipantQos_setup_presentation_policiesI(DDS_DomainParticipantQos *self,
                                                                       PRESParticipantProperty *property,
                                                                       DDS_Long user_data_maximum,
                                                                       DDS_Long property_max_count,
                                                                       DDS_Long property_string_size);
DDS_ReturnCode_t DDS_DomainParticipantQos_finalize_presentation_policiesI(PRESParticipantProperty *property);

// The resource limits (whose failure is returned), the discovery configuration and the user
// objects.
DDS_ReturnCode_t DDS_DomainParticipantQos_to_service_property(const DDS_DomainParticipantQos *self,
                                                              PRESPsServiceProperty *property);
void DDS_DomainParticipantQos_from_service_property(DDS_DomainParticipantQos *self,
                                                    const PRESPsServiceProperty *property);
void DDS_DomainParticipantQos_to_discovery_plugin_manager_property(const DDS_DomainParticipantQos *self,
                                                                   DISCPluginManagerProperty *property);
// The first failing member is logged and its code returned.
DDS_ReturnCode_t DDS_DomainParticipantQos_to_simple_participant_discovery_property(
    const DDS_DomainParticipantQos *self, DISCSimpleParticipantDiscoveryPluginProperty *property,
    const DDS_DomainParticipant *participant);
DDS_ReturnCode_t DDS_DomainParticipantQos_to_simple_endpoint_discovery_property(
    const DDS_DomainParticipantQos *self, DISCSimpleEndpointDiscoveryPluginProperty *property,
    const DDS_DomainParticipant *participant);
// Every member is converted whatever an earlier one gave; each failure is logged and the first
// one's code returned (an enabled-transports list too long for the channel among them).
DDS_ReturnCode_t DDS_DomainParticipantQos_to_liveliness_property(const DDS_DomainParticipantQos *self,
                                                                 PRESInterParticipantProperty *property);
// Only the discovery traffic's transport priority.
void DDS_DomainParticipantQos_to_locator_ping_property(const DDS_DomainParticipantQos *self,
                                                       PRESLocatorPingChannelProperty *property);
