// Test-only stand-in for the factory's participant lookup by built-in topic key, which the
// factory's entity lookup calls. It comes with participant lookup; until then no participant
// exists to be found and no test may reach it, so it fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/participant_factory_profiles.h"

DDS_DomainParticipant *DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(
    DDS_DomainParticipantFactory *, const DDS_BuiltinTopicKey_t *) {
  ADD_FAILURE() << "DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key is not available before "
                   "participant lookup exists";
  return nullptr;
}
