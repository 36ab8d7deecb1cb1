// The participant's flow controllers: its three built-in controllers and the controllers
// configured through its "dds.flow_controller.token_bucket." properties.
#pragma once

#include "korvane/dds_flow_controller.h"
#include "korvane/dds_property_qos_policy.h"

// The prefix of the flow-controller properties; a controller configured by them is named with it.
extern const char *const DDS_FLOW_CONTROLLER_PROPERTY_PREFIX;  // "dds.flow_controller.token_bucket."

// A controller; is_builtin marks it as one the participant removes itself at deletion.
DDS_FlowController *DDS_DomainParticipant_create_flowcontrollerI(DDS_DomainParticipant *self, const char *name,
                                                                 DDS_Boolean is_builtin,
                                                                 const DDS_FlowControllerProperty_t *property);
// Creates or updates a controller for every name the properties (all of the prefix) configure;
// a value that does not read costs a warning. ERROR only for the set-up's own bookkeeping.
DDS_ReturnCode_t DDS_DomainParticipant_setup_flow_controllers(DDS_DomainParticipant *self,
                                                             const DDS_PropertyQosPolicy *properties);
// The refusals of that set-up without its changes: OK when every controller the properties
// configure would take its property; else the first refusal's code (INCONSISTENT_POLICY, or
// IMMUTABLE_POLICY from an existing controller's fixed settings).
DDS_ReturnCode_t DDS_DomainParticipant_check_flow_controllersI(DDS_DomainParticipant *self,
                                                              const DDS_PropertyQosPolicy *properties);
// The three built-in controllers; ERROR at the first that cannot be made (those made stay).
DDS_ReturnCode_t DDS_DomainParticipant_createBuiltinFlowControllersI(DDS_DomainParticipant *self);
// Deletes the built-in controllers that exist; ERROR at the first that cannot be deleted.
DDS_ReturnCode_t DDS_DomainParticipant_deleteBuiltinFlowControllersI(DDS_DomainParticipant *self);
