// The publisher group: the local writers of a participant that share one presentation policy.
// Coherent sets (begin and end, nesting; the outermost end flushes every batching writer's open
// batch and then writes each writer's end-of-set marker), suspension counting, the group's
// instance handle, the walk over its writers and the group's exclusive area.
//
// failReason (may be null) receives a presentation result code: 0x020D1001 on entry and, unless
// said otherwise, left so on success too (callers read it only after a failure).
#pragma once

#include <cstdint>

#include "presentation/service/status/endpoint_status.h"

struct PRESPsWriter;
struct PRESPsWriterGroup;
struct REDACursor;
struct REDAExclusiveArea;
struct REDAWorker;

// End of a coherent set that was never begun; resume of publications that were never suspended.
constexpr int32_t PRES_PS_WRITER_GROUP_RETCODE_NO_COHERENT_SET = 0x020D1010;
constexpr int32_t PRES_PS_WRITER_GROUP_RETCODE_NOT_SUSPENDED = 0x020D1011;

int PRESPsWriterGroup_beginCoherentChanges(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker);
int PRESPsWriterGroup_endCoherentChanges(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker);
int PRESPsWriterGroup_suspendPublications(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker);
int PRESPsWriterGroup_resumePublications(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker);

// The group's GUID, each word most significant octet first, length 16, valid.
void PRESPsWriterGroup_getInstanceHandle(const PRESPsWriterGroup *group, PRESInstanceHandle *handle);

// Locks the group and opens *iterator_out, a started cursor on "pres psWriter"; count_out (may be
// null) receives the group's local writer count. The group stays locked until
// PRESPsWriterGroup_endGetPsWriters. 1 or 0.
int PRESPsWriterGroup_beginGetPsWriters(PRESPsWriterGroup *group, REDACursor **iterator_out, int32_t *count_out,
                                        REDAWorker *worker);
// The next writer of the group, or null at the end (failReason 0 then and on every step); after a
// null result the next call starts again at the first writer.
PRESPsWriter *PRESPsWriterGroup_getNextPsWriter(PRESPsWriterGroup *group, int32_t *failReason, REDACursor *iterator,
                                                REDAWorker *worker);
int PRESPsWriterGroup_endGetPsWriters(PRESPsWriterGroup *group, REDACursor *iterator, REDAWorker *worker);
// The started writer cursor of an iteration, or null; count_out as above.
REDACursor *PRESPsWriterGroup_getPsWriters(PRESPsWriterGroup *group, int32_t *count_out, REDAWorker *worker);

// The group record's exclusive area (null for a group being destroyed), and entering and leaving
// it through the worker. 1 or 0.
REDAExclusiveArea *PRESPsWriterGroup_getEA(PRESPsWriterGroup *group, REDAWorker *worker);
int PRESPsWriterGroup_lock(PRESPsWriterGroup *group, REDAWorker *worker);
int PRESPsWriterGroup_unlock(PRESPsWriterGroup *group, REDAWorker *worker);
