// Test-only stand-in for the participant's status-changes operation, which the participant record
// stores in its entity base. It comes with participant creation; until then no test may reach
// it, so it fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"

DDS_StatusMask DDS_DomainParticipant_get_status_changesI(DDS_Entity *) {
  ADD_FAILURE() << "DDS_DomainParticipant_get_status_changesI is not available before participant creation exists";
  return 0;
}
