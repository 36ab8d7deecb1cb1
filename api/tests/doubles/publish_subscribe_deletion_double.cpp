// Test-only stand-ins for the deletion of publishers, subscribers and writers, which the removal
// of a participant's implicit entities calls. They come with the publishers and subscribers; until
// then no group exists to be deleted, so a test that reaches one fails.
#include <gtest/gtest.h>

#include "api/domain/participant_deletion.h"

DDS_ReturnCode_t DDS_DomainParticipant_delete_publisher(DDS_DomainParticipant *, DDS_Publisher *) {
  ADD_FAILURE() << "DDS_DomainParticipant_delete_publisher is not available before the publishers exist";
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DomainParticipant_delete_subscriber(DDS_DomainParticipant *, DDS_Subscriber *) {
  ADD_FAILURE() << "DDS_DomainParticipant_delete_subscriber is not available before the subscribers exist";
  return DDS_RETCODE_ERROR;
}
