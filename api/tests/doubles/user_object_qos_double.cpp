// Test-only stand-ins for the user-object conversions into the presentation participant and the
// publish/subscribe service and their comparison, which work through every entity kind's size and
// alignment calculators over the entity records. They come with the participant internals; until
// then no test may reach them, so each fails the test that does.
#include <gtest/gtest.h>

#include "api/qos/user_object.h"

void DDS_UserObjectQosPolicy_to_presentation_qos_policy(const DDS_UserObjectQosPolicy *, PRESParticipantProperty *) {
  ADD_FAILURE() << "DDS_UserObjectQosPolicy_to_presentation_qos_policy is not available before the participant "
                   "internals exist";
}

void DDS_UserObjectQosPolicy_to_service_property(const DDS_UserObjectQosPolicy *, PRESPsServiceProperty *) {
  ADD_FAILURE() << "DDS_UserObjectQosPolicy_to_service_property is not available before the participant internals "
                   "exist";
}

DDS_Boolean DDS_UserObjectQosPolicy_is_service_qos_equal(const DDS_UserObjectQosPolicy *,
                                                         const DDS_UserObjectQosPolicy *) {
  ADD_FAILURE() << "DDS_UserObjectQosPolicy_is_service_qos_equal is not available before the participant internals "
                   "exist";
  return DDS_BOOLEAN_FALSE;
}
