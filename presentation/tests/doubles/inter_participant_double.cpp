// Test-only stand-ins for the participant liveliness channel, which a later layer provides. No
// test may reach them: they are called only with a channel attached.
#include <gtest/gtest.h>

#include "presentation/participant/participant_liveliness.h"

void PRESInterParticipant_changeAutomaticLivelinessRate(PRESInterParticipant * /*channel*/,
                                                        const QEXNtpTime * /*rate*/, int /*secure*/,
                                                        REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESInterParticipant_changeAutomaticLivelinessRate reached";
}

void PRESInterParticipant_changeManualLivelinessAsserted(PRESInterParticipant * /*channel*/,
                                                         REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESInterParticipant_changeManualLivelinessAsserted reached";
}
