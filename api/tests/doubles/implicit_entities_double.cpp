// Test-only stand-ins for the participant's implicit publisher and subscriber, which the default
// plug-in support entries forward to. They come with the conditions and built-in entities; until
// then a test that reaches one fails.
#include <gtest/gtest.h>

#include "api/base/default_plugin_support.h"

DDS_Publisher *DDS_DomainParticipant_get_implicit_publisher(DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_DomainParticipant_get_implicit_publisher is not available before the implicit entities exist";
  return nullptr;
}

DDS_Subscriber *DDS_DomainParticipant_get_implicit_subscriber(DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_DomainParticipant_get_implicit_subscriber is not available before the implicit entities "
                   "exist";
  return nullptr;
}
