// Test-only stand-ins for the exclusive-area and table-database modules' QoS getters, which the
// participant record's QoS assembly calls. They come with the participant internals; until then
// no test may reach them, so each fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"

void DDS_DomainParticipantConcurrency_get_qos(const DDS_DomainParticipantConcurrency *, DDS_ExclusiveAreaQosPolicy *) {
  ADD_FAILURE() << "DDS_DomainParticipantConcurrency_get_qos is not available before the participant internals exist";
}

void DDS_DomainParticipantDatabase_get_qos(const DDS_DomainParticipantDatabase *, DDS_DatabaseQosPolicy *) {
  ADD_FAILURE() << "DDS_DomainParticipantDatabase_get_qos is not available before the participant internals exist";
}
