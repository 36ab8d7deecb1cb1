// The trigger values of a reader's read and query conditions follow the reader's state words:
// one bit per combination of sample, view and instance state and stream kind that at least one
// sample has now. Each set of conditions (the read conditions, the query conditions of one
// filter index) keeps a triple: the combinations present now, the union of its conditions' masks
// and the bits last brought up to date. An update sets the conditions whose combinations came and
// resets those whose combinations all went; the delayed form only tags the ones to set, which a
// later fire sets (or, when their combinations went again meanwhile, only signals).
#pragma once

#include <cstdint>

struct PRESPsServiceReaderRW;
struct REDAWorker;

// The state word of an unkeyed queue's counters: 0 for a view, instance or stream value outside
// the single values.
uint32_t PRESReadCondition_computeQueueState(int32_t readCount, int32_t notReadCount, uint32_t viewState,
                                             uint32_t instanceState, uint32_t streamKind);

// Bring the read conditions (or the query conditions of the filter index) up to date with their
// triple, whose current word the caller has stored; 1.
int PRESReadCondition_updateReadConditionTriggers(PRESPsServiceReaderRW *rwReader, REDAWorker *worker);
int PRESReadCondition_updateReadConditionTriggersDelayed(PRESPsServiceReaderRW *rwReader, REDAWorker *worker);
int PRESReadCondition_updateQueryConditionTriggers(PRESPsServiceReaderRW *rwReader, int32_t filterIndex,
                                                   REDAWorker *worker);
int PRESReadCondition_updateQueryConditionTriggersDelayed(PRESPsServiceReaderRW *rwReader, int32_t filterIndex,
                                                          REDAWorker *worker);
// Sets every tagged condition whose combinations are still present, signals the others; 1 when
// one was tagged.
int PRESReadCondition_fireDelayedTriggers(PRESPsServiceReaderRW *rwReader, REDAWorker *worker);

// The read-condition state of the reader's sample store ORed with that of every topic query's
// store; 0 when the reader has neither.
uint32_t PRESReadCondition_getReadConditionState(PRESPsServiceReaderRW *rwReader);
// The query-condition state record (word 0 the set of filter indexes, word 1 + n the state word of
// index n) of the reader's store, with every topic query store's record ORed in word by word.
void PRESReadCondition_getQueryConditionState(PRESPsServiceReaderRW *rwReader, uint32_t *queryConditionState);

// The reader's index conditions follow its store's active and inactivated lists: the active ones
// are set (the delayed form only tags them), the inactivated ones reset at once. 1 when any
// condition was set, tagged or reset.
int PRESPsReader_updateIndexConditionChanges(PRESPsServiceReaderRW *rwReader, REDAWorker *worker);
int PRESPsReader_updateIndexConditionChangesDelayedFnc(PRESPsServiceReaderRW *rwReader, REDAWorker *worker);
// Sets every tagged active index condition and clears its tag; 1 when one was tagged.
int PRESIndexCondition_wakeupTagged(PRESPsServiceReaderRW *rwReader, REDAWorker *worker);
