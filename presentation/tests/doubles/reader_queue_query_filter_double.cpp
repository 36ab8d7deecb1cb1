// Test-only stand-ins for the reader queue's condition states, query-condition filters and
// indexes, which the queue work provides. No test may reach them: the tests give stores only to
// keyed readers, whose conditions read the collator.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

uint32_t PRESPsReaderQueue_getReadConditionState(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getReadConditionState reached";
  return 0;
}
void PRESPsReaderQueue_getQueryConditionState(PRESPsReaderQueue *, uint32_t *queryConditionState) {
  ADD_FAILURE() << "PRESPsReaderQueue_getQueryConditionState reached";
  for (int w = 0; w < 33; ++w) queryConditionState[w] = 0;
}
void PRESPsReaderQueue_addQueryConditionFilter(PRESPsReaderQueue *, int, void *, void *,
                                               PRESContentFilter_EvaluateFunction,
                                               PRESContentFilter_EvaluateOnSerializedFunction, void *, int, void *,
                                               uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_addQueryConditionFilter reached";
}
void PRESPsReaderQueue_removeQueryConditionFilter(PRESPsReaderQueue *, int) {
  ADD_FAILURE() << "PRESPsReaderQueue_removeQueryConditionFilter reached";
}
int PRESPsReaderQueue_createIndex(PRESPsReaderQueue *, const char *, PRESReaderQueueIndexCompareFunction,
                                  REDAExclusiveArea *, int32_t, int32_t) {
  ADD_FAILURE() << "PRESPsReaderQueue_createIndex reached";
  return 0;
}
int PRESPsReaderQueue_deleteIndex(PRESPsReaderQueue *, const char *, int *) {
  ADD_FAILURE() << "PRESPsReaderQueue_deleteIndex reached";
  return 0;
}
PRESPsIndexCondition *PRESPsReaderQueue_createIndexCondition(PRESPsReaderQueue *, void *, const char *,
                                                             const PRESSampleInfo *, int32_t, int32_t, int32_t) {
  ADD_FAILURE() << "PRESPsReaderQueue_createIndexCondition reached";
  return nullptr;
}
int PRESPsReaderQueue_deleteIndexCondition(PRESPsReaderQueue *, void *, PRESPsIndexCondition *) {
  ADD_FAILURE() << "PRESPsReaderQueue_deleteIndexCondition reached";
  return 0;
}
int PRESPsReaderQueue_containsIndexCondition(PRESPsReaderQueue *, void *, PRESPsIndexCondition *) {
  ADD_FAILURE() << "PRESPsReaderQueue_containsIndexCondition reached";
  return 0;
}
void PRESPsReaderQueue_getIndexConditionLists(PRESPsReaderQueue *, REDAInlineList **outActiveList,
                                              REDAInlineList **outInactivatedList) {
  ADD_FAILURE() << "PRESPsReaderQueue_getIndexConditionLists reached";
  *outActiveList = nullptr;
  *outInactivatedList = nullptr;
}
