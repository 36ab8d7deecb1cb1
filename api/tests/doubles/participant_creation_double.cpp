// Test-only stand-ins for the topic creation and the content-filtered topic creation that the
// default plug-in support entries forward to. They come with participant creation; until then no
// test may reach them, so each fails the test that does.
#include <gtest/gtest.h>

#include "api/base/default_plugin_support.h"

DDS_Topic *DDS_DomainParticipant_create_topic(DDS_DomainParticipant *, const char *, const char *,
                                              const DDS_TopicQos *, const DDS_TopicListener *, DDS_StatusMask) {
  ADD_FAILURE() << "DDS_DomainParticipant_create_topic is not available before participant creation exists";
  return nullptr;
}
