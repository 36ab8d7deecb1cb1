// Test-only failing stand-ins for the reader queue's operations that are declared but not built
// yet; each goes as its operation is defined.
#include <gtest/gtest.h>

#include "presentation/reader_queue/reader_queue.h"

// Gives the reader queue's storing, lookup and return operations bodies that only record a gtest
// failure. ADD_FAILURE does not stop the test, so control goes back to the caller with 0, a null
// pointer or nothing. Output parameters and queue state stay untouched, which means a property
// passed to the first function keeps whatever the caller had in it.
void PRESPsReaderQueueProperty_getDefault(PRESPsReaderQueueProperty *) {
  ADD_FAILURE() << "PRESPsReaderQueueProperty_getDefault reached";
}
int PRESPsReaderQueue_storeSampleToEntry(PRESPsReaderQueue *, int *, int32_t *, REDAInlineList *,
                                         PRESPsReaderQueueRemoteWriterQueue *, const MIGGeneratorSample *,
                                         const PRESCstReaderCollatorLocalData *, PRESSecurityHandle, int32_t, int,
                                         int, int, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_storeSampleToEntry reached";
  // Neither the int nor the int32_t output is set, so after this 0 they hold the caller's own
  // values.
  return 0;
}
int PRESPsReaderQueue_storeInlineQos(PRESPsReaderQueue *, PRESPsReaderQueueEntry *, const MIGGeneratorSample *,
                                     const PRESCstReaderCollatorLocalData *, PRESPsReaderQueueRemoteWriterQueue *,
                                     REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_storeInlineQos reached";
  return 0;
}
int PRESPsReaderQueue_storeBatchSampleInfo(PRESPsReaderQueue *, int32_t *, PRESPsReaderQueueEntry *,
                                           PRESPsReaderQueueSample *, const MIGGeneratorSample *,
                                           PRESPsReaderQueueRemoteWriterQueue *, const PRESPsReaderQueueSample *) {
  ADD_FAILURE() << "PRESPsReaderQueue_storeBatchSampleInfo reached";
  // The sample and its entry are left as they were; no batch information is recorded in them.
  return 0;
}
int PRESPsReaderQueue_storeSampleData(PRESPsReaderQueue *, PRESPsReaderQueueEntry *, PRESPsReaderQueueSample *,
                                      const MIGGeneratorSample *, const PRESCstReaderCollatorLocalData *,
                                      PRESSecurityHandle, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_storeSampleData reached";
  return 0;
}
PRESPsReaderQueueEntry *PRESPsReaderQueue_getQueueEntry(PRESPsReaderQueue *, int *, int, int, int, int) {
  ADD_FAILURE() << "PRESPsReaderQueue_getQueueEntry reached";
  // No entry is looked up or created, so the caller has to cope with null here.
  return nullptr;
}
// The entry is not given back to the queue, and with no return value the recorded failure is the
// only sign of the call.
void PRESPsReaderQueue_returnQueueEntry(PRESPsReaderQueue *, PRESPsReaderQueueEntry *) {
  ADD_FAILURE() << "PRESPsReaderQueue_returnQueueEntry reached";
}
void PRESPsReaderQueue_returnQueueSample(PRESPsReaderQueue *, PRESPsReaderQueueEntry *, PRESPsReaderQueueSample *) {
  ADD_FAILURE() << "PRESPsReaderQueue_returnQueueSample reached";
}
