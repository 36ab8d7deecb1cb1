// Test-only stand-ins for the security channel, its write event, the authentication handshake
// and the participant crypto tokens while they are being written: each fails the test that
// reaches it.
#include <gtest/gtest.h>

#include "presentation/participant/authentication_handshake.h"
#include "presentation/participant/participant_crypto_tokens.h"
#include "presentation/participant/security_channel.h"
#include "presentation/participant/security_channel_write_event.h"

PRESSecurityChannel *PRESSecurityChannel_new(PRESParticipant *, const PRESSecurityChannelProperty *, REDAWorker *) {
  ADD_FAILURE() << "PRESSecurityChannel_new reached";
  return 0;
}
int PRESSecurityChannel_enable(PRESSecurityChannel *, REDAWorker *) {
  ADD_FAILURE() << "PRESSecurityChannel_enable reached";
  return 0;
}
int PRESSecurityChannel_shutdown(PRESSecurityChannel *, REDAWorker *) {
  ADD_FAILURE() << "PRESSecurityChannel_shutdown reached";
  return 0;
}
void PRESSecurityChannel_delete(PRESSecurityChannel *, REDAWorker *) {
  ADD_FAILURE() << "PRESSecurityChannel_delete reached";
}
PRESSecurityChannelSample *PRESSecurityChannel_getTrackedSample(PRESSecurityChannel *, int32_t, const void *) {
  ADD_FAILURE() << "PRESSecurityChannel_getTrackedSample reached";
  return 0;
}
int PRESSecurityChannel_generateSampleMetaData(PRESSecurityChannel *, int32_t, PRESSecurityChannelSample *,
                                               const PRESMessageIdentity *) {
  ADD_FAILURE() << "PRESSecurityChannel_generateSampleMetaData reached";
  return 0;
}
int PRESSecurityChannel_write(PRESSecurityChannel *, int32_t, const MIGRtpsGuidPrefix *, PRESSecurityChannelSample *,
                              REDAWorker *) {
  ADD_FAILURE() << "PRESSecurityChannel_write reached";
  return 0;
}
const char *PRESSecurityChannel_getMessageClassId(int32_t) {
  ADD_FAILURE() << "PRESSecurityChannel_getMessageClassId reached";
  return 0;
}
int32_t PRESParticipant_onSecurityChannelWriteEvent(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *,
                                                    const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                    QEXEventGeneratorListenerStorage *, REDAWorker *) {
  ADD_FAILURE() << "PRESParticipant_onSecurityChannelWriteEvent reached";
  return 0;
}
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
