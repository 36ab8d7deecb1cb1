// Test-only stand-in for the topic description's participant, which the participant listener
// forwarders use. It comes with the topics of the participant; until then a test that reaches it
// fails.
#include <gtest/gtest.h>

#include "api/domain/participant_listener_forwarders.h"

DDS_DomainParticipant *DDS_TopicDescription_get_participant(DDS_TopicDescription *) {
  ADD_FAILURE() << "DDS_TopicDescription_get_participant is not available before participant creation exists";
  return nullptr;
}
