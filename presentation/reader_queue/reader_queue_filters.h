// The unkeyed reader queue's query-condition filters and its upkeep of the reader's named indexes:
// which samples pass each filter, the READ and NOT_READ counts behind the query-condition state,
// and the samples handed to the index manager. The operations the service calls (installing and
// removing a filter, the state words, the index operations) are declared with the queue's other
// operations in presentation/reader/reader_queue_operations.h.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "presentation/reader/reader_queue_operations.h"

struct PRESPsReaderQueue;
struct PRESPsReaderQueueEntry;
struct PRESPsReaderQueueSample;

// Evaluates the visible samples against the filter of that index and rebuilds its state word in
// queryConditionState (the changed mask followed by one state word per filter index).
void PRESPsReaderQueue_initializeQueryConditionInventory(PRESPsReaderQueue *me, int filterIndex,
                                                         uint32_t *queryConditionState);
// Evaluates the samples of an entry against one filter (reset: evaluate again samples already
// evaluated), counts those that pass and links them into the filter's members; buffer (may be
// null) is where samples are serialized for a filter on the serialized form. 1 when every sample
// was handled.
int PRESPsReaderQueue_evaluateEntryForQueryCondition(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                                     int filterIndex, int reset, REDABuffer *buffer,
                                                     uint32_t *queryConditionState, const char *callingLocation);
// Links a sample into the member list of one filter; 1 on success, 0 when no member node is left.
int PRESPsReaderQueue_addSampleToQueryFilterQueueFnc(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample,
                                                     int filterIndex);

// The state word of one installed filter from its READ and NOT_READ counts and the queue's view
// and instance states; marking a filter changed in a query-condition change record (null: no
// record); and counting one sample of that sample state in or out of a filter, marking the filter
// changed when its count crosses zero.
uint32_t PRESPsReaderQueue_queryFilterStateWord(PRESPsReaderQueue *me, int filterIndex);
void PRESPsReaderQueue_markQueryFilterChanged(PRESPsReaderQueue *me, int filterIndex, uint32_t *queryConditionState);
void PRESPsReaderQueue_countSampleInQueryFilter(PRESPsReaderQueue *me, int filterIndex, int32_t sampleState, int up,
                                                uint32_t *queryConditionState);

// Index upkeep: every sample of an entry added (1, or 0 with none left added), removed, one sample
// removed or updated, and every visible sample updated after the instance state changed (only
// while an index condition selects by view or instance state).
int PRESPsReaderQueue_addEntryToIndexManager(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry);
void PRESPsReaderQueue_removeEntryFromIndexManager(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry);
void PRESPsReaderQueue_removeSampleFromIndexManager(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample);
void PRESPsReaderQueue_updateSampleInIndexManager(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample);
void PRESPsReaderQueue_updateInstanceStateInIndexManager(PRESPsReaderQueue *me);
