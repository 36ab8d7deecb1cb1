// A data reader's indexes and index conditions: named orders over the reader's samples that its
// sample store's index manager keeps, each with conditions on a reference sample.
#pragma once

#include <cstdint>

#include "presentation/store/reader_queue_index.h"

struct PRESCondition;
struct PRESPsReader;
struct PRESSampleInfo;
struct REDAWorker;

// An index of that name in the reader's store, in the order of compareFnc; 0 when the reader has
// no store yet (it is not enabled) or the store refuses (the name is taken).
int PRESPsReader_createIndexI(PRESPsReader *me, const char *index_name, PRESReaderQueueIndexCompareFunction compareFnc,
                              REDAWorker *worker);
// Deletes the named index of the reader's store; refused while the index holds conditions.
int PRESPsReader_deleteIndexI(PRESPsReader *me, const char *index_name, REDAWorker *worker);
// A condition of the reader on the named index, for samples ordered equal to the reference
// sample and in the three states; it triggers at once when the index already holds such a sample.
PRESPsIndexCondition *PRESPsReader_createIndexConditionI(PRESPsReader *me, const char *indexName,
                                                         const PRESSampleInfo *presSampleInfo,
                                                         int32_t sampleStateMask, int32_t viewStateMask,
                                                         int32_t instanceStateMask, REDAWorker *worker);
// Detaches the index condition from its wait sets and deletes it when the reader's store holds it
// for this reader; the fail reason (OK also when the store does not hold it).
int32_t PRESPsReader_deleteIndexCondition(PRESPsReader *me, PRESCondition *presCondition, REDAWorker *worker);
