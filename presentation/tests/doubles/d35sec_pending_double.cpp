// Test-only stand-ins for the authentication handshake and the participant crypto tokens while
// they are being written: each fails the test that reaches it.
#include <gtest/gtest.h>

#include "presentation/participant/authentication_handshake.h"
#include "presentation/participant/participant_crypto_tokens.h"

void PRESParticipant_processHandshake(PRESParticipant *, const PRESSampleInfo *, const PRESParticipantGenericMessage *,
                                      const PRESSecurityChannelSample *, REDAWorker *) {
  ADD_FAILURE() << "PRESParticipant_processHandshake reached";
}
void PRESParticipant_processAuthRequest(PRESParticipant *, const PRESSampleInfo *,
                                        const PRESParticipantGenericMessage *, const PRESSecurityChannelSample *,
                                        REDAWorker *) {
  ADD_FAILURE() << "PRESParticipant_processAuthRequest reached";
}
int32_t PRESParticipant_onCheckAuthenticationInProgressListenerEvent(QEXEventGeneratorListener *, QEXNtpTime *,
                                                                     QEXNtpTime *, const QEXNtpTime *,
                                                                     const QEXNtpTime *, const QEXNtpTime *,
                                                                     QEXEventGeneratorListenerStorage *,
                                                                     REDAWorker *) {
  ADD_FAILURE() << "PRESParticipant_onCheckAuthenticationInProgressListenerEvent reached";
  return 0;
}
void PRESParticipant_processParticipantCryptoTokens(PRESParticipant *, const PRESParticipantGenericMessage *,
                                                    const PRESSecurityChannelSample *, REDAWorker *) {
  ADD_FAILURE() << "PRESParticipant_processParticipantCryptoTokens reached";
}
int PRESParticipant_verifyRemoteParticipantSignedDataI(PRESParticipant *, const MIGRtpsGuidPrefix *,
                                                       const PRESSecurityOctets *, const PRESSecurityOctets *,
                                                       REDAWorker *) {
  ADD_FAILURE() << "PRESParticipant_verifyRemoteParticipantSignedDataI reached";
  return 0;
}
int PRESParticipant_verifySignedDataWithRemoteSecurity(PRESParticipant *, const PRESRemoteParticipantSecurity *,
                                                       const MIGRtpsGuidPrefix *, const PRESSecurityOctets *,
                                                       const PRESSecurityOctets *) {
  ADD_FAILURE() << "PRESParticipant_verifySignedDataWithRemoteSecurity reached";
  return 0;
}
