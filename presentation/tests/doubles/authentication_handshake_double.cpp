// Test-only stand-in for the authentication handshake's time-out, which a later part of this layer
// provides. No test may reach it: it is posted only for a remote participant that announced an
// identity token, and those tests go through the handshake.
#include <gtest/gtest.h>

#include "presentation/participant/remote/remote_participant_channels.h"

int PRESParticipant_postCheckAuthenticationTimeoutEvent(PRESParticipant * /*me*/,
                                                        const REDAWeakReference * /*destParticipantWR*/,
                                                        int /*allowUnauthenticatedOnTimeout*/, int /*isSecondary*/,
                                                        REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESParticipant_postCheckAuthenticationTimeoutEvent reached";
  return 0;
}
