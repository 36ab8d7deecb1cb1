// The unkeyed reader queue's remote-writer queues and their in-order commit. The operations the
// service calls (creation, activation, inactivation, return, commitData, lostData, the lowest
// number and the acknowledgement state) are declared with the queue's other operations in
// presentation/reader/reader_queue_operations.h; the two commit stages, which the receive path
// also runs, are declared here.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "presentation/reader/reader_queue_operations.h"

struct PRESPsReaderQueue;
struct PRESPsReaderQueueRemoteWriterQueue;

// Settles every stored entry below firstRelevantSn: delivered in order, dropped as lost when its
// coherent set can no longer complete, or (discard) given back undelivered. 1 when data became
// available; lostCount and rejectedCount are the stage's own counts.
int PRESPsReaderQueue_updateRemoteWriterQueueFirstRelevant(
    PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason,
    PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue, const REDASequenceNumber *firstRelevantSn, int discard,
    const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState);
// Delivers the consecutive run of stored entries from firstRelevantSn on, stopping at the first
// gap or at a coherent set not yet complete. 1 when data became available.
int PRESPsReaderQueue_commitRemoteWriterQueue(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                              int32_t *rejectedCount, int32_t *rejectedReason,
                                              PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                              const REDASequenceNumber *firstRelevantSn, const QEXNtpTime *timestamp,
                                              const QEXNtpTime *now, uint32_t *readConditionState,
                                              uint32_t *queryConditionState);
