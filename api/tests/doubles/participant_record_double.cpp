// Test-only stand-in for the participant's get-QoS, which the reader QoS conversion calls to read
// the participant's multicast mapping for an automatic multicast address. It comes with the
// participant factory; until then no test may reach it, so it fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"

DDS_ReturnCode_t DDS_DomainParticipant_get_qos(DDS_DomainParticipant *, DDS_DomainParticipantQos *) {
  ADD_FAILURE() << "DDS_DomainParticipant_get_qos is not available before the participant factory exists";
  return DDS_RETCODE_ERROR;
}
