// Test-only stand-ins for the participant index operations of the participant's enabling, which
// the writer QoS conversion calls before it computes the writer's default unicast locators. They
// come with the participant's enabling; until then no test may reach them, so each fails the
// test that does.
#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"

void DDS_DomainParticipant_before_get_participant_indexI(const DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_DomainParticipant_before_get_participant_indexI is not available before the participant's "
                   "enabling exists";
}

DDS_Long DDS_DomainParticipant_get_participant_indexI(const DDS_DomainParticipant *) {
  ADD_FAILURE() << "DDS_DomainParticipant_get_participant_indexI is not available before the participant's enabling "
                   "exists";
  return -1;
}
