// Test-only stand-ins for the authentication handshake while it is being written: each fails the
// test that reaches it.
#include <gtest/gtest.h>

#include "presentation/participant/authentication_handshake.h"

void PRESParticipant_processHandshake(PRESParticipant *, const PRESSampleInfo *, const PRESParticipantGenericMessage *,
                                      const PRESSecurityChannelSample *, REDAWorker *) {
  ADD_FAILURE() << "PRESParticipant_processHandshake reached";
}
void PRESParticipant_processAuthRequest(PRESParticipant *, const PRESSampleInfo *,
                                        const PRESParticipantGenericMessage *, const PRESSecurityChannelSample *,
                                        REDAWorker *) {
  ADD_FAILURE() << "PRESParticipant_processAuthRequest reached";
}
