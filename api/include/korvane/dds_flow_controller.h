// The property of a flow controller: the order in which it serves its writers and the token
// bucket that paces them. A plain value: copying is assignment.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_FlowController;
struct DDS_FlowControllerSeq;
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
  // Fixed for the controller's life; a controller created with it set counts as built in.
  DDS_Boolean is_vendor_specific;
};

// The same structure under the name the participant's operations use.
typedef DDS_FlowControllerProperty_t DDS_FlowControllerProperty;

// EDF; unlimited tokens added, none leaked, a period of 1 s, unlimited bytes per token, not
// vendor-specific. Passed by address to the operations that take a property it stands for the
// participant's current default property.
inline constexpr DDS_FlowControllerProperty_t DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT = {
    DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY, {-1, -1, 0, {1, 0}, -1}, DDS_BOOLEAN_FALSE};

// The default into property; OK, or BAD_PARAMETER for a null property.
DDS_ReturnCode_t DDS_FlowControllerProperty_get_default(DDS_FlowControllerProperty_t *property);
// Every field; BAD_PARAMETER ("out" or "in") for a null argument.
DDS_ReturnCode_t DDS_FlowControllerProperty_copy(DDS_FlowControllerProperty_t *out,
                                                 const DDS_FlowControllerProperty_t *in);

// ---------------------------------------------------------------------------------------------
// A flow controller
// ---------------------------------------------------------------------------------------------

// The controller's name (borrowed) and participant; null for a null controller.
const char *DDS_FlowController_get_name(DDS_FlowController *self);
DDS_DomainParticipant *DDS_FlowController_get_participant(DDS_FlowController *self);
// The current property; OK, ERROR, or BAD_PARAMETER for a null argument.
DDS_ReturnCode_t DDS_FlowController_get_property(DDS_FlowController *self, DDS_FlowControllerProperty_t *property);
// Changes the token bucket (the default marker: the participant's default property). The
// scheduling policy, is_vendor_specific and whether the period is infinite are fixed:
// IMMUTABLE_POLICY; INCONSISTENT_POLICY for an inconsistent property.
DDS_ReturnCode_t DDS_FlowController_set_property(DDS_FlowController *self,
                                                 const DDS_FlowControllerProperty_t *property);
// Adds tokens now; OK, or ERROR when the controller refuses.
DDS_ReturnCode_t DDS_FlowController_trigger_flow(DDS_FlowController *self);

// ---------------------------------------------------------------------------------------------
// The participant's flow controllers
// ---------------------------------------------------------------------------------------------

// A new user flow controller (the marker: the participant's default property); null for a bad
// argument, an inconsistent property or a name the participant already uses.
DDS_FlowController *DDS_DomainParticipant_create_flowcontroller(DDS_DomainParticipant *self, const char *name,
                                                                const DDS_FlowControllerProperty_t *property);
// PRECONDITION_NOT_MET while writers use the controller.
DDS_ReturnCode_t DDS_DomainParticipant_delete_flowcontroller(DDS_DomainParticipant *self, DDS_FlowController *fc);
// The participant's controller of that name, or null.
DDS_FlowController *DDS_DomainParticipant_lookup_flowcontroller(DDS_DomainParticipant *self, const char *name);
// The property later controllers created with the marker get.
DDS_ReturnCode_t DDS_DomainParticipant_get_default_flowcontroller_property(DDS_DomainParticipant *self,
                                                                          DDS_FlowControllerProperty_t *property);
// The marker changes nothing; INCONSISTENT_POLICY for an inconsistent property.
DDS_ReturnCode_t DDS_DomainParticipant_set_default_flowcontroller_property(
    DDS_DomainParticipant *self, const DDS_FlowControllerProperty_t *property);
// Every controller of the participant, the built-in ones included. A sequence that owns its
// buffer grows; a loaned one keeps what fits and gives OUT_OF_RESOURCES.
DDS_ReturnCode_t DDS_DomainParticipant_get_flowcontrollers(DDS_DomainParticipant *self,
                                                          DDS_FlowControllerSeq *flow_controllers);
