// Test-only stand-ins for the participant's built-in subscriber and publisher look-ups, which come
// with the implicit and built-in groups; until then a test that reaches one fails (tests keep the
// built-in entities off).
#include <gtest/gtest.h>

#include "api/builtin/builtin_entities.h"

DDS_Subscriber *DDS_DomainParticipant_get_builtin_subscriberI(DDS_DomainParticipant *, DDS_Boolean *, DDS_Boolean *,
                                                              DDS_Boolean, DDS_Long) {
  ADD_FAILURE() << "DDS_DomainParticipant_get_builtin_subscriberI is not available before the built-in entities "
                   "exist";
  return nullptr;
}

DDS_Publisher *DDS_DomainParticipant_get_builtin_publisherI(DDS_DomainParticipant *, DDS_Boolean *, DDS_Boolean *,
                                                            DDS_Boolean) {
  ADD_FAILURE() << "DDS_DomainParticipant_get_builtin_publisherI is not available before the built-in entities "
                   "exist";
  return nullptr;
}
