// The flow controller record. It is not allocated by itself: it occupies the start of the
// user-object area the presentation layer reserves inside every presentation flow controller,
// followed by the application's user object.
#pragma once

#include "korvane/dds_types.h"
#include "korvane/dds_user_object.h"

struct DDS_DomainParticipant;
struct PRESFlowController;

struct DDS_FlowController {
  // Set to 1 once the object interface takes the user object.
  DDS_Long _userObjectClaimed{};
  // The application's user object behind this record; null when the participant reserves none.
  void *_userObject{};
  DDS_DomainParticipant *_participant{};
  PRESFlowController *_presFlowController{};
  // The creation property's is_vendor_specific.
  DDS_Boolean _isVendorSpecific{};
};

// The allocation size and alignment of a flow controller with the flow_controller_user_object
// settings.
DDS_Long DDS_FlowController_compute_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_FlowController_compute_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);

struct DDS_FlowControllerProperty_t;
struct DDS_FlowControllerSeq;

// The presentation flow controller of that name for participant, and this record in its
// user-object area; null after the message ("name not unique" for a taken name).
DDS_FlowController *DDS_FlowController_createI(DDS_DomainParticipant *participant, const char *name,
                                               DDS_Boolean is_builtin, const DDS_FlowControllerProperty_t *property);
// The refusals of set_property without its change, for a property already resolved from the
// default marker: INCONSISTENT_POLICY, or IMMUTABLE_POLICY for a changed scheduling policy,
// vendor-specific flag or a period turning infinite or finite (logged as set_property logs them).
DDS_ReturnCode_t DDS_FlowController_check_propertyI(DDS_FlowController *self,
                                                   const DDS_FlowControllerProperty_t *wanted);
// OK for null; PRECONDITION_NOT_MET (and the controller stays) while writers use it.
DDS_ReturnCode_t DDS_FlowController_destroyI(DDS_FlowController *self);
// The participant's controller of that name, or null (no message).
DDS_FlowController *DDS_FlowController_lookupI(DDS_DomainParticipant *participant, const char *name);
// Every controller of participant into flow_controllers (logged as the participant's listing).
DDS_ReturnCode_t DDS_FlowController_get_flowcontrollersI(DDS_DomainParticipant *participant,
                                                        DDS_FlowControllerSeq *flow_controllers);
// The user object for the object interface's wrapper: claiming marks it taken and returns it;
// get returns it once claimed, else null.
void *DDS_FlowController_claim_user_objectI(DDS_FlowController *self);
void *DDS_FlowController_get_user_objectI(const DDS_FlowController *self);
struct REDAWorker;
// The factory's finalizer of flow controllers: when the wrapper-finalize record's flow-controller
// entry has a callback, calls it with the entry's data, the controller's claimed user object (null
// when unclaimed) and worker.
void DDS_FlowController_finalizeI(void *finalize_record, void *flow_controller, REDAWorker *worker);
