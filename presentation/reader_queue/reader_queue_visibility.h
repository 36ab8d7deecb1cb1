// Making the unkeyed reader queue's entries visible to read and take: the filters an entry passes
// on its way (ownership, durability, duplicates, old samples, content and time-based filters,
// destination order), the single instance's state machine, the KEEP_LAST depth and replacement,
// and the virtual writers' last committed numbers.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "presentation/reader/reader_queue_operations.h"

struct PRESPsReaderQueue;
struct PRESPsReaderQueueEntry;
struct PRESPsReaderQueueRemoteWriterQueue;
struct PRESReaderQueueVirtualWriter;

// 1 when the entry became visible, else 0 (it was given back). remoteWriterQueue is null for an
// anonymous writer's entry. Counts start at 0; a reason is written only with its count.
int PRESPsReaderQueue_addQueueEntryToPolled(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                            int32_t *rejectedCount, int32_t *rejectedReason,
                                            PRESPsReaderQueueEntry *entry, const QEXNtpTime *receptionTsIn,
                                            const QEXNtpTime *now,
                                            PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                            uint32_t *readConditionState, uint32_t *queryConditionState);
// KEEP_LAST only: withdraws count visible samples, oldest first; droppedCount (may be null) gets
// the number removed. 1 when exactly count were removed.
int PRESPsReaderQueue_dropQueueEntries(PRESPsReaderQueue *me, int32_t *droppedCount, int32_t count,
                                       uint32_t *readConditionState, uint32_t *queryConditionState);
// Moves the virtual writers past the numbers of an entry (entry may be null), acknowledging under
// application acknowledgement the numbers the application will never see.
void PRESPsReaderQueue_updateLastCommitedSn(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                            PRESReaderQueueVirtualWriter *originalVirtualWriter,
                                            const REDASequenceNumber *newLastCommitedOrigSn,
                                            PRESReaderQueueVirtualWriter *virtualWriter,
                                            const REDASequenceNumber *newLastCommitedSn);
// The instance's transitions: to NOT_ALIVE_NO_WRITERS when the last active writer queue (cause)
// goes away, and back to ALIVE when an entry becomes visible. queryConditionState may be null.
void PRESPsReaderQueue_changeToNoWriters(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *cause,
                                         const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                         uint32_t *readConditionState, uint32_t *queryConditionState);
void PRESPsReaderQueue_changeToAlive(PRESPsReaderQueue *me, uint32_t *queryConditionState);
