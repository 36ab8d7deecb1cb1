// Test-only stand-ins for the security module's forwarders to the authentication plug-in's
// private signing. They come with the security hooks; until then no participant has a suite that
// signs, so a test that reaches one fails.
#include <gtest/gtest.h>

#include "api/domain/participant_security_hooks.h"

DDS_Long DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize(PRESParticipant *) {
  ADD_FAILURE() << "DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize is not available before "
                   "the security hooks exist";
  return -1;
}

DDS_Boolean DDS_DomainParticipantTrustPlugins_forwardPrivateSign(PRESParticipant *, REDABuffer *, const REDABuffer *) {
  ADD_FAILURE() << "DDS_DomainParticipantTrustPlugins_forwardPrivateSign is not available before the security hooks "
                   "exist";
  return DDS_BOOLEAN_FALSE;
}
