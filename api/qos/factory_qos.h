// The participant factory's QoS checks and the internal operations of its policies.
#pragma once

#include "korvane/dds_factory_qos.h"

// Overwrites qos with the defaults (no release: give it a freshly initialized structure); a null
// qos is only logged.
void DDS_DomainParticipantFactoryQos_get_defaultI(DDS_DomainParticipantFactoryQos *qos);
// resource_limits, profile, then logging; the first inconsistency is logged and gives FALSE.
DDS_Boolean DDS_DomainParticipantFactoryQos_is_consistentI(const DDS_DomainParticipantFactoryQos *qos);
// Whether requested may replace current once the process-wide worker factory exists: with inUse
// (this factory has used it) max_objects_per_thread may not change; in any case it may not exceed
// capacityInForce, the value the worker factory was made with.
DDS_Boolean DDS_DomainParticipantFactoryQos_check_immutableI(const DDS_DomainParticipantFactoryQos *current,
                                                             const DDS_DomainParticipantFactoryQos *requested,
                                                             DDS_Boolean inUse, DDS_Long capacityInForce);

// Always TRUE.
DDS_Boolean DDS_ProfileQosPolicy_is_consistentI(const DDS_ProfileQosPolicy *self);
// 1 <= max_objects_per_thread <= 1000000000, else logged ("max_objects_per_thread") and FALSE.
DDS_Boolean DDS_SystemResourceLimitsQosPolicy_is_consistentI(const DDS_SystemResourceLimitsQosPolicy *self);
