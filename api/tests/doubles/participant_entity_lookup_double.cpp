// Test-only stand-in for the participant's entity lookup by built-in topic key, which the
// factory's entity lookup calls once it found the participant. It comes with the participant's
// security hooks; until then no test may reach it, so it fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/participant_factory_profiles.h"

DDS_Entity *DDS_DomainParticipant_lookup_entity(DDS_DomainParticipant *, const DDS_BuiltinTopicKey_t *) {
  ADD_FAILURE() << "DDS_DomainParticipant_lookup_entity is not available before the participant's security hooks "
                   "exist";
  return nullptr;
}
