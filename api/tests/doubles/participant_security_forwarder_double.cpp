// Test-only stand-in for the presentation participant's forwarders to the security plug-ins. A
// creation reaches it only once a security suite has loaded; until the security hooks exist no test
// may, so it fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/participant_creation.h"

const PRESSecurityForwarder *DDS_DomainParticipantTrustPlugins_get_security_forwarderI() {
  ADD_FAILURE() << "DDS_DomainParticipantTrustPlugins_get_security_forwarderI is not available before the security "
                   "hooks exist";
  return nullptr;
}
