// Test-only stand-in for the participant's enable operation, which the participant record stores
// in its entity base. It comes with participant creation; until then no test may reach it, so it
// fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"

DDS_ReturnCode_t DDS_DomainParticipant_enableI(DDS_Entity *) {
  ADD_FAILURE() << "DDS_DomainParticipant_enableI is not available before participant creation exists";
  return DDS_RETCODE_ERROR;
}
