// Test-only stand-in for the liveliness module's QoS getter, which the participant record's QoS
// assembly calls. It comes with the participant internals; until then no test may reach it, so
// it fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"

void DDS_DomainParticipantLiveliness_get_qos(DDS_DomainParticipantLiveliness *, DDS_DomainParticipantQos *,
                                             REDAWorker *) {
  ADD_FAILURE() << "DDS_DomainParticipantLiveliness_get_qos is not available before the participant internals "
                   "exist";
}
