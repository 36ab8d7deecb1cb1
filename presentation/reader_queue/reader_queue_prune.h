// The unkeyed reader queue's time- and rule-driven removal of visible samples, and the two rules
// that decide between its remote writers: the deadline and exclusive ownership (one owner for the
// whole queue, the topic having no key). pruneAndUpdate and checkDeadline, which the service
// calls, are declared with the queue's other operations in
// presentation/reader/reader_queue_operations.h. All run under the reader's exclusive area.
#pragma once

#include "presentation/reader/reader_queue_operations.h"

#include <cstdint>

struct PRESPsReaderQueue;
struct PRESPsReaderQueueEntry;
struct PRESPsReaderQueueSample;
struct PRESPsReaderQueueRemoteWriterQueue;

// 1 when the writer of that queue should own the queue's single instance (or already does).
int PRESPsReaderQueue_shouldBeOwner(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue);
// Elects the owner again among the active writer queues (without the present owner when
// excludeOwner is set).
void PRESPsReaderQueue_recalculateOwnership(PRESPsReaderQueue *me, int excludeOwner);

// The removals that pruning, take, finish and the KEEP_LAST depth share. queryConditionState (may
// be null) is the change record in which a filter whose count crosses zero is marked.
//
// Takes a visible entry off the polled list: the first-unread cursor moves past it, it leaves the
// subscriber's group sample list, it is marked removed and its visible samples leave the polled
// count.
void PRESPsReaderQueue_unlinkPolledEntry(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry);
// Counts one visible sample out of every filter it passes (its READ or NOT_READ count) and gives
// back its filter-member nodes.
void PRESPsReaderQueue_removeSampleFromFilterCounts(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample,
                                                    uint32_t *queryConditionState);
// Withdraws one visible sample of an entry: marked taken, out of the indexes, unlinked, out of the
// read and unread entry counts and the filters (countPolled: out of the polled count too), and
// returned unless it is on loan. 1 when it was returned.
int PRESPsReaderQueue_withdrawVisibleSample(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                            PRESPsReaderQueueSample *sample, int countPolled,
                                            uint32_t *queryConditionState);
// Gives back an entry already unlinked from the polled list and not on loan: out of the indexes,
// the sample count, the read and unread entry counts and the filters, then returned.
void PRESPsReaderQueue_giveBackUnlinkedEntry(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                             uint32_t *queryConditionState);
// Removes a visible entry (expired, or emptied by takes): off the polled list, then given back
// whole when nothing of it is on loan, else each remaining sample withdrawn (those not lent go
// back now, the record waits for the loans' end). The number of samples that went back.
int32_t PRESPsReaderQueue_removePolledEntry(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                            uint32_t *queryConditionState);
// Withdraws the instance-state pseudo-sample: out of the group sample list, the read or unread
// entry count and every filter.
void PRESPsReaderQueue_withdrawPseudoSample(PRESPsReaderQueue *me, uint32_t *queryConditionState);
