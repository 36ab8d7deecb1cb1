// A participant made by the factory with the test suite loaded: its presentation participant
// holds the forwarder table (which it checks at its creation), and deleting the participant gives
// every handle and token back to the suite through the forwarders.
#include <gtest/gtest.h>

#include "api/domain/participant_security_forwarders.h"
#include "api/domain/participant_security_hooks.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/secure_participant_fixture.h"
#include "presentation/participant/participant_security_state.h"

namespace korvane::test {
namespace {

TEST_F(SecureParticipantTest, ThePresentationParticipantHoldsTheTableAndDeletionGivesEverythingBack) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(control_->createCalls, 1);
  PRESParticipantSecurity security{};
  ASSERT_TRUE(PRESParticipant_getSecurity(p->_presentation._presentationParticipant, &security));
  EXPECT_EQ(security.forwarder, DDS_DomainParticipantTrustPlugins_get_security_forwarderI());
  EXPECT_GT(outstanding(), 0);
  // The suite offers no private signing: no signature, and signing leaves an empty one.
  EXPECT_EQ(DDS_DomainParticipant_get_max_private_signature_sizeI(p), 0);
  char bytes[4];
  REDABuffer signature = {4, bytes};
  const REDABuffer data = {1, bytes};
  EXPECT_TRUE(DDS_DomainParticipant_private_signI(p, &signature, &data));
  EXPECT_EQ(signature.length, 0);

  ApiLogCapture log;
  ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
  participants_.clear();
  EXPECT_EQ(log.count("!security function"), 0) << log.text();
  EXPECT_EQ(control_->identityHandles, 0);
  EXPECT_EQ(control_->permissionsHandles, 0);
  EXPECT_EQ(control_->cryptoHandles, 0);
  EXPECT_EQ(control_->identityTokens, 0);
  EXPECT_EQ(control_->permissionsTokens, 0);
  EXPECT_EQ(control_->credentialTokens, 0);
  EXPECT_EQ(control_->deleteCalls, 1);
}

}  // namespace
}  // namespace korvane::test
