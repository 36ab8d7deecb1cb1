// Test-only stand-ins for the removal and unregistration of one remote participant, which a later
// part of this layer provides. No test may reach them: the purge pass calls them only for an
// expired remote participant record.
#include <gtest/gtest.h>

#include "presentation/participant/remote/participant_purge.h"

int PRESParticipant_removeRemoteParticipantWithEndpoints(PRESParticipant * /*me*/, int * /*failReason*/,
                                                         const PRESRemoteParticipantKey * /*remoteParticipantKey*/,
                                                         REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESParticipant_removeRemoteParticipantWithEndpoints reached";
  return 0;
}

int PRESParticipant_unregisterRemoteParticipant(PRESParticipant * /*me*/, int * /*failReason*/,
                                                const PRESRemoteParticipantKey * /*remoteParticipantKey*/,
                                                REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESParticipant_unregisterRemoteParticipant reached";
  return 0;
}
