// Test-only stand-ins for the participant liveliness channel, which a later layer provides. No
// test may reach them: they are called only with a channel attached.
#include <gtest/gtest.h>

#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/remote/remote_participant_channels.h"

void PRESInterParticipant_changeAutomaticLivelinessRate(PRESInterParticipant * /*channel*/,
                                                        const QEXNtpTime * /*rate*/, int /*secure*/,
                                                        REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESInterParticipant_changeAutomaticLivelinessRate reached";
}

void PRESInterParticipant_changeManualLivelinessAsserted(PRESInterParticipant * /*channel*/,
                                                         REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESInterParticipant_changeManualLivelinessAsserted reached";
}

int PRESInterParticipant_assertRemoteParticipant(PRESInterParticipant * /*channel*/, int * /*failReason*/,
                                                 const MIGRtpsGuidPrefix * /*remoteParticipantId*/,
                                                 const PRESRemoteParticipantProperty * /*property*/,
                                                 REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESInterParticipant_assertRemoteParticipant reached";
  return 0;
}

int PRESInterParticipant_removeRemoteParticipant(PRESInterParticipant * /*channel*/,
                                                 const MIGRtpsGuidPrefix * /*remoteParticipantId*/,
                                                 REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESInterParticipant_removeRemoteParticipant reached";
  return 0;
}
