// A data reader's read and query conditions: the state words a condition selects, the reader's
// condition lists (its record's first two carried lists: read conditions, then query conditions,
// newest first) and their deletion with the shared query filters.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "presentation/reader/read_condition.h"
#include "presentation/reader/reader_read.h"

struct PRESPsService;
struct PRESPsServiceReaderRW;
struct REDAWorker;

// The state word of the sample, view, instance and stream-kind combinations the four masks select
// (bit s + 2v + 4i + 12k).
uint32_t PRESReadCondition_getStateMask(uint32_t sampleStateMask, uint32_t viewStateMask, uint32_t instanceStateMask,
                                        uint32_t streamKindMask);
// The state word the condition selects.
uint32_t PRESReadCondition_getConditionStateMask(const PRESPsReadCondition *self);

// Hands one filter of the reader's table to one store (a plain queue when unkeyed, else a
// collator), which evaluates it over the samples it holds: the filter's state word in that store.
uint32_t PRESPsReader_addFilterToStore(void *store, bool unkeyed, const PRESPsQueryConditionFilter *f);
REDAInlineList *PRESPsReader_getReadConditionListEA(PRESPsServiceReaderRW *rwReader);
REDAInlineList *PRESPsReader_getQueryConditionListEA(PRESPsServiceReaderRW *rwReader);
int32_t PRESPsReader_getReadConditionCountEA(const PRESPsServiceReaderRW *rwReader);
int32_t PRESPsReader_getQueryConditionCountEA(const PRESPsServiceReaderRW *rwReader);

// A new read condition of the reader, or null: a mask of 0 is refused ("empty mask"), the
// service's pool may be empty. The condition's trigger value follows the reader's samples.
PRESCondition *PRESPsReader_createReadCondition(PRESPsReader *me, uint32_t sampleStateMask, uint32_t viewStateMask,
                                                uint32_t instanceStateMask, uint32_t streamKindMask,
                                                REDAWorker *worker);
// A new query condition: its filter (class name, expression, parameters) is shared with the
// reader's query conditions of equal filter, else compiled into a free entry of the reader's
// filter table (at most its maximum filter count). The parameters are copied.
PRESCondition *PRESPsReader_createQueryCondition(PRESPsReader *me, uint32_t sampleStateMask, uint32_t viewStateMask,
                                                 uint32_t instanceStateMask, uint32_t streamKindMask,
                                                 const char *filter_expression, const char *const *filter_parameters,
                                                 int32_t parameter_length, const char *filter_name_in,
                                                 REDAWorker *worker);
// The fail reason of deleting the condition (OK, or 0x020D1014 for a condition of another reader).
int32_t PRESPsReader_deleteReadCondition(PRESPsReader *me, PRESCondition *self, REDAWorker *worker);
// New parameters for the query condition's filter. A shared filter moves the condition to an
// entry of its own (0x020D1003 when none is free). A compile that fails leaves the condition with
// its old filter and parameters and hands the filter's error code out.
int PRESPsQueryCondition_setQueryParameters(PRESPsQueryCondition *self, int *failReason,
                                            const char *const *filter_parameters, int32_t parameterCount,
                                            REDAWorker *worker);
// The condition's parameters (not a copy) and their count; null with 0x020D1014 without filter.
char **PRESPsQueryCondition_getQueryParameters(PRESPsQueryCondition *self, int32_t *paramLength, int *failReason,
                                               REDAWorker *worker);
const char *PRESPsQueryCondition_getQueryExpression(PRESPsQueryCondition *self, REDAWorker *worker);

// The condition creation both forms share: a query condition when query is set.
PRESCondition *PRESPsReader_createReadOrQueryConditionI(PRESPsReader *me, uint32_t s, uint32_t v, uint32_t i,
                                                        uint32_t k, bool query, const char *expression,
                                                        const char *const *parameters, int32_t parameterLength,
                                                        const char *filterName, REDAWorker *worker);

// The reader's conditions in list order (newest first), and their counts; null or 0 when the
// reader's record cannot be opened.
PRESCondition *PRESPsReader_getFirstReadCondition(PRESPsReader *me, REDAWorker *worker);
PRESCondition *PRESPsReader_getFirstQueryCondition(PRESPsReader *me, REDAWorker *worker);
PRESCondition *PRESPsReader_getNextReadCondition(PRESPsReader *me, PRESCondition *condition, REDAWorker *worker);
PRESCondition *PRESPsReader_getNextQueryCondition(PRESPsReader *me, PRESCondition *condition, REDAWorker *worker);
int32_t PRESPsReader_getReadConditionCount(PRESPsReader *me, REDAWorker *worker);
int32_t PRESPsReader_getQueryConditionCount(PRESPsReader *me, REDAWorker *worker);
// The reader's record through the worker's condition cursor, pushed on the caller's cursor stack
// (finished by the caller); null when the reader is destroyed or cannot be reached.
PRESPsServiceReaderRW *PRESPsReader_getRwReader(PRESPsReader *me, REDACursor **cursorStack, int *cursorCount,
                                                REDAWorker *worker);
// Deletes every condition of the reader (its record opened here).
int PRESPsReader_destroyAllConditions(PRESPsReader *me, int *failReason, REDAWorker *worker);

PRESPsReader *PRESPsReadCondition_getDataReader(const PRESPsReadCondition *self);
uint32_t PRESPsReadCondition_getSampleStateMask(const PRESPsReadCondition *self);
uint32_t PRESPsReadCondition_getViewStateMask(const PRESPsReadCondition *self);
uint32_t PRESPsReadCondition_getInstanceStateMask(const PRESPsReadCondition *self);
uint32_t PRESPsReadCondition_getStreamKindMask(const PRESPsReadCondition *self);
void *PRESPsReadCondition_getUserObject(const PRESPsReadCondition *self);

// The filter class every query condition may name without a registered type: it accepts every
// sample.
extern const char *const PRES_SPECIAL_TEST_FILTER_NAME;  // "PRESSpecialTestFilter"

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

// Read and take through a condition: the condition must be the reader's own (its owner for an
// index condition, which only the first two take), else 0 with 0x020D1014 ("reader not owner").
// The samples are lent through dataArray and infoArray as the reader's read lends them.
struct PRESSampleInfo;
struct PRESTypePluginInstanceHandle;
int PRESPsReader_readWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                PRESCondition *condition, REDAWorker *worker);
int PRESPsReader_takeWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                PRESCondition *condition, REDAWorker *worker);
int PRESPsReader_readInstanceWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                        PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                        const PRESTypePluginInstanceHandle *handle, PRESCondition *condition,
                                        REDAWorker *worker);
int PRESPsReader_takeInstanceWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                        PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                        const PRESTypePluginInstanceHandle *handle, PRESCondition *condition,
                                        REDAWorker *worker);
int PRESPsReader_readNextInstanceWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                            PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                            const PRESTypePluginInstanceHandle *previousHandle,
                                            PRESCondition *condition, REDAWorker *worker);
int PRESPsReader_takeNextInstanceWCondition(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                            PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                            const PRESTypePluginInstanceHandle *previousHandle,
                                            PRESCondition *condition, REDAWorker *worker);

// An index condition's masks, and its finalization (the function interface is told, when the
// condition has a user object).
struct PRESPsIndexCondition;
int32_t PRESPsIndexCondition_getSampleStateMask(const PRESPsIndexCondition *self);
int32_t PRESPsIndexCondition_getViewStateMask(const PRESPsIndexCondition *self);
int32_t PRESPsIndexCondition_getInstanceStateMask(const PRESPsIndexCondition *self);
void PRESPsService_indexConditionFinalize(PRESPsService *service, PRESPsIndexCondition *indexCondition,
                                          REDAWorker *worker);
