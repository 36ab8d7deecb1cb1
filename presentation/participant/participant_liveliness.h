// The liveliness bookkeeping all writers of a participant share (manual assertions, the last
// liveliness report, the automatic liveliness rate the services ask for) and read access to what
// the participant stores about remote participants: their liveliness time stamps, shared-memory
// compatibility, the ignore list and an iteration over all of them.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "platform/ntp_time.h"
#include "presentation/participant/participant_core.h"

// The participant liveliness channel's side, told when the participant's liveliness changes.
void PRESInterParticipant_changeAutomaticLivelinessRate(PRESInterParticipant *channel, const QEXNtpTime *rate,
                                                        int secure, REDAWorker *worker);
void PRESInterParticipant_changeManualLivelinessAsserted(PRESInterParticipant *channel, REDAWorker *worker);

int PRESParticipant_assertLiveliness(PRESParticipant *me, REDAWorker *worker);
int PRESParticipant_updateLiveliness(PRESParticipant *me, const QEXNtpTime *now, REDAWorker *worker);
int PRESParticipant_checkLiveliness(PRESParticipant *me, QEXNtpTime *manualLivelinessTs, REDAWorker *worker);
int PRESParticipant_refresh(PRESParticipant *me, REDAWorker *worker);
int PRESParticipant_refreshInternal(PRESParticipant *me, QEXNtpTime *timestamp, REDAWorker *worker);
int PRESParticipant_getLastLivelinessUpdate(PRESParticipant *me, QEXNtpTime *livelinessLastUpdate,
                                            REDAWorker *worker);
int PRESParticipant_getLocalOrRemoteParticipantLivelinessTs(PRESParticipant *me, QEXNtpTime *manualLivelinessTs,
                                                            QEXNtpTime *autoLivelinessTs,
                                                            const MIGRtpsGuidPrefix *prefix, int secure,
                                                            REDAWorker *worker);
void PRESParticipant_setLivelinessUpdateRate(PRESParticipant *me, PRESService *service, const QEXNtpTime *rate,
                                             int secure, REDAWorker *worker);
int PRESParticipant_getLocalOrRemoteParticipantShmemTransportCompatibility(PRESParticipant *me, int *incompatible,
                                                                           const MIGRtpsGuidPrefix *prefix,
                                                                           REDAWorker *worker);
int PRESParticipant_isEndpointIgnored(PRESParticipant *me, const MIGRtpsGuid *guid, REDAWorker *worker);

// Iteration over the remote participants: begin, next until 0, end, all on one worker, which
// must not use its remote-participant cursor for anything else in between.
int PRESParticipant_beginGetRemoteParticipants(PRESParticipant *me, REDACursor **iterator, int32_t *recordCount,
                                               REDAWorker *worker);
int PRESParticipant_getNextRemoteParticipant(PRESParticipant *me, int *failReason, REDACursor *iterator,
                                             MIGRtpsGuidPrefix *prefix, REDAWorker *worker);
int PRESParticipant_endGetRemoteParticipants(PRESParticipant *me, REDACursor *iterator, REDAWorker *worker);
int PRESParticipant_lockTable(PRESParticipant *me, REDAWorker *worker);
int PRESParticipant_unlockTable(PRESParticipant *me, REDAWorker *worker);
REDACursor *PRESParticipant_getRemoteParticipantIterator(PRESParticipant *me, REDAWorker *worker,
                                                         int32_t *recordCount);
void PRESParticipant_returnRemoteParticipantIterator(REDACursor *iterator);
