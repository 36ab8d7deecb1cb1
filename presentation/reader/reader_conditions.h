// A data reader's read and query conditions: the state words a condition selects, the reader's
// condition lists (its record's first two carried lists: read conditions, then query conditions,
// newest first) and their deletion with the shared query filters.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "presentation/reader/read_condition.h"

struct PRESPsService;
struct PRESPsServiceReaderRW;
struct REDAWorker;

// The state word of the sample, view, instance and stream-kind combinations the four masks select
// (bit s + 2v + 4i + 12k).
uint32_t PRESReadCondition_getStateMask(uint32_t sampleStateMask, uint32_t viewStateMask, uint32_t instanceStateMask,
                                        uint32_t streamKindMask);
// The state word the condition selects.
uint32_t PRESReadCondition_getConditionStateMask(const PRESPsReadCondition *self);

REDAInlineList *PRESPsReader_getReadConditionListEA(PRESPsServiceReaderRW *rwReader);
REDAInlineList *PRESPsReader_getQueryConditionListEA(PRESPsServiceReaderRW *rwReader);
int32_t PRESPsReader_getReadConditionCountEA(const PRESPsServiceReaderRW *rwReader);
int32_t PRESPsReader_getQueryConditionCountEA(const PRESPsServiceReaderRW *rwReader);

// Deletes one read or query condition of the reader whose record the cursor holds (rwReader open
// for change): detached from its wait sets, its filter released with its last condition, its
// record back in its pool. 0 for a condition of another reader ("reader not owner").
int PRESPsReader_deleteReadOrQueryConditionWithCursor(PRESPsReader *me, int *failReason,
                                                      PRESPsReadCondition *condition, REDACursor *cursor,
                                                      PRESPsServiceReaderRW *rwReader, REDAWorker *worker);
// Deletes every read condition, then every query condition, of the reader on which the cursor
// stands; a failure is logged and the others still go. 1 when all went.
int PRESPsReader_destroyAllConditionsWithCursor(PRESPsService *service, int *failReason, REDACursor *readerCursor,
                                                REDAWorker *worker);
