// Test-only stand-in for the security channel's write event, which a later part of this layer
// provides. No test may reach it: security messages exist only on handshake paths and for
// participants whose authorization produced crypto tokens.
#include <gtest/gtest.h>

#include "presentation/participant/remote/remote_participant_channels.h"

int PRESParticipant_writeOrChangeWriteEvent(PRESParticipant * /*me*/, int32_t serviceId,
                                            const MIGRtpsGuid * /*destParticipantId*/,
                                            const REDAWeakReference * /*destParticipantWR*/,
                                            const void * /*relatedMessageMetaData*/,
                                            PRESSecurityChannelSample * /*sample*/, int /*isSecondary*/,
                                            int /*generateMetaData*/, int /*cancel*/, REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESParticipant_writeOrChangeWriteEvent reached (service id " << serviceId << ")";
  return 0;
}
