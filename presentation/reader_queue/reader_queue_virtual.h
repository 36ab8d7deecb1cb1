// The unkeyed reader queue's virtual samples and application acknowledgement: committed entries
// wait in their virtual writer's queue until that writer may deliver them, and the application's
// acknowledgements are counted per remote writer until an APP_ACK is due. commitVirtualWriter,
// commitVirtualSample and confirmAcknowledgement, which the service calls, are declared elsewhere
// (presentation/reader/reader_queue_operations.h, presentation/collator/reader_collator.h).
#pragma once

#include <cstdint>

#include "presentation/reader/reader_queue_operations.h"

struct PRESPsReaderQueue;
struct PRESPsReaderQueueEntry;
struct PRESPsReaderQueueRemoteWriterQueue;

// Hands a committed entry to its virtual writer's queue; 1 when data became available.
int PRESPsReaderQueue_addQueueEntryToVirtualWriterQueue(PRESPsReaderQueue *me, int32_t *lostCount,
                                                        int32_t *lostReason, int32_t *rejectedCount,
                                                        int32_t *rejectedReason,
                                                        PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                                        PRESPsReaderQueueEntry *entry, const QEXNtpTime *timestamp,
                                                        const QEXNtpTime *now, uint32_t *readConditionState,
                                                        uint32_t *queryConditionState);
// One virtual sequence number acknowledged, on the virtual writer or the one of the GUID (one of
// them given); modified (may be null) tells whether anything changed.
int PRESPsReaderQueue_acknowledgeVirtualSample(PRESPsReaderQueue *me, int *modified,
                                               PRESReaderQueueVirtualWriter *virtualWriter,
                                               const MIGRtpsGuid *virtualWriterGuid,
                                               const REDASequenceNumber *virtualSn,
                                               const PRESAckResponseData *responseData, int persistNow);
// The interval from first to last acknowledged.
int PRESPsReaderQueue_acknowledgeVirtualSamples(PRESPsReaderQueue *me, PRESReaderQueueVirtualWriter *virtualWriter,
                                                const MIGRtpsGuid *virtualWriterGuid,
                                                const REDASequenceNumber *firstSn, const REDASequenceNumber *lastSn,
                                                const PRESAckResponseData *responseData);
// Every sample the application has read acknowledged.
int PRESPsReaderQueue_acknowledgeAllReadSamples(PRESPsReaderQueue *me, const PRESAckResponseData *responseData);
// Counts newly acknowledged samples for the remote writers of the virtual writer.
void PRESPsReaderQueue_assertAckedRemoteWritersFromVirtualWriter(PRESPsReaderQueue *me,
                                                                 PRESReaderQueueVirtualWriter *virtualWriter,
                                                                 uint32_t newlyAcknowledged);
// The physical writers of a remote-writer queue, the cursor kept in the queue.
PRESReaderQueuePhysicalWriter *PRESPsReaderQueue_getFirstPhysicalWriter(
    PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue);
PRESReaderQueuePhysicalWriter *PRESPsReaderQueue_getNextPhysicalWriter(
    PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue);
