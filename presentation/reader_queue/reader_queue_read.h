// The unkeyed reader queue's read, take and loans. The forms the service calls (read, take, the
// instance and next-sample forms, finish and the sample arrays) are declared with the queue's
// other operations in presentation/reader/reader_queue_operations.h; the common walk, the
// next-instance forms, and the helpers the receive path and the filters use are declared here.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "presentation/reader/reader_queue_operations.h"

struct PRESPsReaderQueue;
struct PRESPsReaderQueueEntry;
struct PRESPsReaderQueueSample;
struct PRESPsReaderQueueRemoteWriterQueue;
struct PRESSampleInfo;
struct REDAWorker;

// The walk behind every read and take: handle null or the nil handle (another handle yields no
// samples), take 0 or 1.
int PRESPsReaderQueue_readOrTake(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount,
                                 void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                 const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask,
                                 int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                                 PRESPsIndexCondition *indexCondition, uint32_t *readConditionState,
                                 uint32_t *queryConditionState, int take, REDAWorker *worker);
int PRESPsReaderQueue_readNextInstance(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray,
                                       int32_t *dataCount, void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                       const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask,
                                       int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                                       uint32_t *readConditionState, uint32_t *queryConditionState,
                                       REDAWorker *worker);
int PRESPsReaderQueue_takeNextInstance(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray,
                                       int32_t *dataCount, void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                       const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask,
                                       int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                                       uint32_t *readConditionState, uint32_t *queryConditionState,
                                       REDAWorker *worker);
int PRESPsReaderQueue_readOrTakeNextSample(PRESPsReaderQueue *me, int *validSample, void *data, PRESSampleInfo *info,
                                           uint32_t *readConditionState, uint32_t *queryConditionState, int take,
                                           REDAWorker *worker);
// Fills the fields an index compares from a stored sample; nothing else is written.
void PRESPsReaderQueue_loanedSampleInfoFromSample(PRESPsReaderQueue *me, PRESSampleInfo *loanedSampleInfo,
                                                  const PRESPsReaderQueueSample *sample);
int32_t PRESPsReaderQueue_getPolledSampleCount(PRESPsReaderQueue *me);
// Gives back the entries of the list from first (the whole list when null), undoing what they
// reserved in the remote-writer queue when one is named.
void PRESPsReaderQueue_returnCurrentEntries(PRESPsReaderQueue *me, REDAInlineList *entryList,
                                            PRESPsReaderQueueEntry *first,
                                            PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue);
// Unlinks the sample from every filter it belongs to (the filters' counts are the caller's).
void PRESPsReaderQueue_removeSampleFromQueryConditionFilters(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample);
// Empties the member list of one filter, clearing its bit in each member sample.
void PRESPsReaderQueue_removeFilterSampleNodes(PRESPsReaderQueue *me, int filterIndex);
