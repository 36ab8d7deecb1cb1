// Test-only stand-in for the presentation module's QoS getter, which the participant record's QoS
// assembly calls. It comes with the participant internals; until then no test may reach it, so
// it fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"

DDS_ReturnCode_t DDS_DomainParticipantPresentation_get_qos(DDS_DomainParticipantPresentation *,
                                                           DDS_DomainParticipant *, DDS_DomainParticipantQos *,
                                                           DDS_Boolean, REDAWorker *) {
  ADD_FAILURE() << "DDS_DomainParticipantPresentation_get_qos is not available before the participant internals "
                   "exist";
  return DDS_RETCODE_ERROR;
}
