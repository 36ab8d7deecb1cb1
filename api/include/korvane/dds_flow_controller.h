// The property of a flow controller: the order in which it serves its writers and the token
// bucket that paces them. A plain value: copying is assignment.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct PRESFlowControllerProperty;

typedef DDS_Long DDS_FlowControllerSchedulingPolicy;
inline constexpr DDS_FlowControllerSchedulingPolicy DDS_RR_FLOW_CONTROLLER_SCHED_POLICY = 0;
inline constexpr DDS_FlowControllerSchedulingPolicy DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY = 1;
inline constexpr DDS_FlowControllerSchedulingPolicy DDS_HPF_FLOW_CONTROLLER_SCHED_POLICY = 2;

// Counts of -1 are unlimited.
struct DDS_FlowControllerTokenBucketProperty_t {
  DDS_Long max_tokens;
  DDS_Long tokens_added_per_period;
  DDS_Long tokens_leaked_per_period;
  DDS_Duration_t period;  // may be infinite
  DDS_Long bytes_per_token;
};

struct DDS_FlowControllerProperty_t {
  DDS_FlowControllerSchedulingPolicy scheduling_policy;
  DDS_FlowControllerTokenBucketProperty_t token_bucket;
};

// EDF; unlimited tokens added, none leaked, a period of 1 s, unlimited bytes per token.
inline constexpr DDS_FlowControllerProperty_t DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT = {
    DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY, {-1, -1, 0, {1, 0}, -1}};

// The default into property; OK, or BAD_PARAMETER for a null property.
DDS_ReturnCode_t DDS_FlowControllerProperty_get_default(DDS_FlowControllerProperty_t *property);
// Every field; BAD_PARAMETER ("out" or "in") for a null argument.
DDS_ReturnCode_t DDS_FlowControllerProperty_copy(DDS_FlowControllerProperty_t *out,
                                                 const DDS_FlowControllerProperty_t *in);
