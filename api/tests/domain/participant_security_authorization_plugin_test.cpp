// Authorizing a remote participant over the test suite, which offers no check of a remote
// participant's trusted state: the check fails closed and the peer is not authorized, unless the
// participant turns signature validation off, when authorization goes on.
#include <gtest/gtest.h>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/secure_participant_fixture.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/remote/remote_participant_security.h"

namespace korvane::test {
namespace {

// A remote participant that authenticated is authorized only after its trusted state is checked.
// The test suite cannot check one: the check fails closed and the peer is not authorized, unless
// the participant turns signature validation off, when authorization goes on.
TEST_F(SecureParticipantTest, AuthorizationFailsClosedWithoutTheTrustedStateCheckUnlessValidationIsOff) {
  control_->matchRemoteParticipants = 1;
  for (const bool validationOff : {false, true}) {
    SCOPED_TRACE(validationOff ? "validation off" : "validation on");
    if (validationOff) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(
                    &qos_.property, "dds.participant.discovery_config.disable_signature_validation", "true",
                    DDS_BOOLEAN_TRUE),
                DDS_RETCODE_OK);
    }
    DDS_DomainParticipant *p = make();
    ASSERT_NE(p, nullptr);
    PRESParticipant *pres = p->_presentation._presentationParticipant;
    char remoteIdentity = 0, handshake = 0;
    PRESRemoteParticipantSecurity security = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    security.identityHandle = &remoteIdentity;
    security.handshakeHandle = &handshake;
    PRESParticipantParameter parameter{};
    PRESTrustedState state{};
    const MIGRtpsGuidPrefix remote = {0x11, 0x22, 0x33};
    ApiLogCapture log;
    PRESParticipant_authorizeRemoteParticipant(pres, &security, &parameter, &state, &remote);
    if (validationOff) {
      EXPECT_EQ(security.state, PRES_SECURITY_STATE_AUTHORIZED) << log.text();
      EXPECT_NE(security.interceptorHandleNode, nullptr);
    } else {
      EXPECT_EQ(security.state, PRES_SECURITY_STATE_TRUST_MISMATCH) << log.text();
      EXPECT_EQ(security.interceptorHandleNode, nullptr);
      EXPECT_EQ(control_->cryptoHandles, 1) << "only the local participant's";
    }
    ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
    participants_.clear();
    EXPECT_EQ(control_->cryptoHandles, 0);
  }
}

}  // namespace
}  // namespace korvane::test
