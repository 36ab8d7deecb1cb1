// Peer input that the participant drops after the message interpreter passed it on: samples that
// cannot be read and samples refused for good by a full reader. Each drop is an error line that
// names the fault, the sending writer and the local reader, rate-limited per fault (the first,
// then a count at most once every 10 s in the line of the first sender counted), so that a peer
// sending bad data at line rate cannot flood the log. The rates live in the participant
// (droppedInputLog), shared by every log site of its peers' input, each site's kinds its own.
// A count that no later occurrence writes is written by the participant's timed flush event
// (armed by each site after its occurrence) and when the participant is deleted.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"

#include "platform/log_rate.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"

struct PRESParticipant;

// "dropped DATA of writer 0x%08X,0x%08X,0x%08X,0x%08X for reader 0x%08X: %s%s"
extern const QEXLogMessage PRESLog_DROPPED_SAMPLE_XXXXXss;
// "refused remote participant host=0x%08x, app=0x%08x, instance=0x%08x: the remote participant
// table holds its maximum of %d%s"
extern const QEXLogMessage PRESLog_REMOTE_PARTICIPANT_REFUSED_xxxds;

// Logs a dropped sample of writerGuid for the local reader. fault is a literal (the kind of the
// drop); now is the reception time.
void PRESParticipant_logDroppedSample(PRESParticipant *me, const MIGRtpsGuid *writerGuid, uint32_t readerObjectId,
                                      const char *fault, const QEXNtpTime *now, const char *method);

// The rate of one kind of drop or refusal of the participant's peers' input (kind: a message
// template or a literal), for the sites that log with their own template.
QEXLogRate *PRESParticipant_getDroppedInputRate(PRESParticipant *me, const void *kind);

// Called by a site after each occurrence it logged through the participant's rates: posts the
// flush event (one period later, on the participant's clock) unless it is posted already.
void PRESParticipant_armDroppedInputFlush(PRESParticipant *me);

// Writes the counts held (force: all of them, at once; else those the flush before saw held).
// The lines written.
int PRESParticipant_flushDroppedInput(PRESParticipant *me, int force);

// The flush event: flushes, and runs again one period later while a count is held.
int32_t PRESParticipant_onFlushDroppedInputEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                 QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                 const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                 QEXEventGeneratorListenerStorage *listenerStorage,
                                                 REDAWorker *worker);

// Logs that a new remote participant was refused because the participant's remote-participant
// table holds its ceiling (the property's remote participant table maximum), rate-limited.
void PRESParticipant_logRefusedRemoteParticipant(PRESParticipant *me, const MIGRtpsGuidPrefix *prefix, int32_t limit,
                                                 const char *method);

// A reliable writer's samples that a reader's store gave up for one of its resource limits after
// the protocol took them as received (the writer will not send them again): an error line that
// names the writer and the limit, once per writer queue (*logged is its mark). The caller counts
// the samples as rejected.
void PRESReaderStore_logLimitLoss(int32_t *logged, const MIGRtpsGuid *writerGuid, int32_t count,
                                  int32_t rejectedReason, uint32_t submodule, const char *method);

// What a reader's rejected-sample reason means, for the drop line: a literal; null for reason 0.
const char *PRESParticipant_rejectedReasonText(int32_t rejectedReason);
