// The participant resource limits into the creation properties of the participant's inner
// layers (the presentation participant, the publish/subscribe service, the discovery plug-in
// manager, the simple discovery plug-ins and the liveliness channel), and part of them back.
// Only the named targets are written; every other field keeps the target's own value.
#pragma once

#include <cstdint>

#include "discovery/manager/plugin_manager.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_participant_resource_limits.h"
#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/participant_core.h"
#include "presentation/service/core/ps_service.h"

// The smallest writer and reader property list and string limits handed on: room for the
// properties the middleware itself adds.
inline constexpr DDS_Long DDS_RESOURCE_LIMITS_RESERVED_PROPERTY_COUNT = 14;
inline constexpr DDS_Long DDS_RESOURCE_LIMITS_RESERVED_PROPERTY_STRING_LENGTH = 814;

// 2 x count when count is positive (saturated), else -1 (unlimited).
DDS_Long DDS_DomainParticipantResourceLimitsQosPolicy_twiceOrUnlimitedI(DDS_Long count);
// dividend <= 0: -1; divisor <= 0: the dividend; else the quotient rounded up.
DDS_Long DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(DDS_Long dividend, DDS_Long divisor);

void DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_qos_policy(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self, PRESParticipantProperty *dst);
void DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_qos_policy(
    DDS_DomainParticipantResourceLimitsQosPolicy *self, const PRESParticipantProperty *src);
// 0, or 1 (logged) when max_partition_cumulative_characters is outside [0, 256].
DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_service_property(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self, PRESPsServiceProperty *dst);
void DDS_DomainParticipantResourceLimitsQosPolicy_from_service_property(DDS_DomainParticipantResourceLimitsQosPolicy *self,
                                                                        const PRESPsServiceProperty *src);
void DDS_DomainParticipantResourceLimitsQosPolicy_to_plugin_manager_property(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self, DISCPluginManagerProperty *dst);
// The data-length limits both simple discovery plug-ins share; 1 (logged) on a partition limit
// out of range, with only the six data lengths before it written.
DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_discovery_property(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self, DISCSimpleEndpointDiscoveryPluginProperty *dst);
DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_discovery_property(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self, DISCSimpleParticipantDiscoveryPluginProperty *dst);
DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_participant_discovery_property(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self, DISCSimpleParticipantDiscoveryPluginProperty *dst);
DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_endpoint_discovery_property(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self, DISCSimpleEndpointDiscoveryPluginProperty *dst);
DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_liveliness_property(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self, PRESInterParticipantProperty *dst);
// false (logged) for a kind outside the table; dst is then unchanged.
bool DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_ignored_entity_replacement_policy(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self, int32_t *dst);
bool DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_ignored_entity_replacement_policy(
    DDS_DomainParticipantResourceLimitsQosPolicy *self, int32_t src);
