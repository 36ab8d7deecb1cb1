// Test-only stand-ins for the participant's listener copy and the topic description's
// participant, which the participant listener forwarders use. They come with participant
// creation; until then a test that reaches one fails.
#include <gtest/gtest.h>

#include "api/domain/participant_listener_forwarders.h"

DDS_ReturnCode_t DDS_DomainParticipant_get_listenerXI(DDS_DomainParticipant *, DDS_DomainParticipantListener *) {
  ADD_FAILURE() << "DDS_DomainParticipant_get_listenerXI is not available before participant creation exists";
  return DDS_RETCODE_ERROR;
}

DDS_DomainParticipant *DDS_TopicDescription_get_participant(DDS_TopicDescription *) {
  ADD_FAILURE() << "DDS_TopicDescription_get_participant is not available before participant creation exists";
  return nullptr;
}
