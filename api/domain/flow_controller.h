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
