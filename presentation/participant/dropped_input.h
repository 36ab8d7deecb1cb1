// Peer input that the participant drops after the message interpreter passed it on: samples that
// cannot be read and samples refused for good by a full reader. Each drop is an error line that
// names the fault, the sending writer and the local reader, rate-limited per fault (the first,
// then a count at most once every 10 s), so that a peer sending bad data at line rate cannot
// flood the log. The rates live in the participant (droppedInputLog), shared by every log site
// of its peers' input, each site's kinds its own.
#pragma once

#include <cstdint>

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
