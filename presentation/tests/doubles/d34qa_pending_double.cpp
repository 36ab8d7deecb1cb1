// Test-only failing stand-ins for the reader queue's operations that are declared but not built
// yet; each goes as its operation is defined.
#include <gtest/gtest.h>

#include "presentation/reader_queue/reader_queue.h"

void PRESPsReaderQueueProperty_getDefault(PRESPsReaderQueueProperty *) {
  ADD_FAILURE() << "PRESPsReaderQueueProperty_getDefault reached";
}
int PRESPsReaderQueueProperty_copy(PRESPsReaderQueueProperty *, const PRESPsReaderQueueProperty *) {
  ADD_FAILURE() << "PRESPsReaderQueueProperty_copy reached";
  return 0;
}
void PRESPsReaderQueueProperty_finalize(PRESPsReaderQueueProperty *) {
  ADD_FAILURE() << "PRESPsReaderQueueProperty_finalize reached";
}
int PRESPsReaderQueueEntry_compare(const void *, const void *) {
  ADD_FAILURE() << "PRESPsReaderQueueEntry_compare reached";
  return 0;
}
void PRESPsReaderQueue_setContentFilterPolicy(PRESPsReaderQueue *, PRESContentFilterPolicy *) {
  ADD_FAILURE() << "PRESPsReaderQueue_setContentFilterPolicy reached";
}
void PRESPsReaderQueue_setMinimumSeparation(PRESPsReaderQueue *, const QEXNtpTime *) {
  ADD_FAILURE() << "PRESPsReaderQueue_setMinimumSeparation reached";
}
void PRESPsReaderQueue_setReaderDataLifecyclePolicy(PRESPsReaderQueue *, const PRESReaderDataLifecycleQosPolicy *,
                                                    const QEXNtpTime *, uint32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_setReaderDataLifecyclePolicy reached";
}
PRESReaderQueueVirtualReader *PRESPsReaderQueue_getVirtualReader(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getVirtualReader reached";
  return nullptr;
}
int PRESPsReaderQueue_initializeSampleInfo(void *, void *) {
  ADD_FAILURE() << "PRESPsReaderQueue_initializeSampleInfo reached";
  return 0;
}
void PRESPsReaderQueue_finalizeSampleInfo(void *, void *) {
  ADD_FAILURE() << "PRESPsReaderQueue_finalizeSampleInfo reached";
}
int PRESPsReaderQueue_storeSampleToEntry(PRESPsReaderQueue *, int *, int32_t *, REDAInlineList *,
                                         PRESPsReaderQueueRemoteWriterQueue *, const MIGGeneratorSample *,
                                         const PRESCstReaderCollatorLocalData *, PRESSecurityHandle, int32_t, int,
                                         int, int, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_storeSampleToEntry reached";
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
  return nullptr;
}
void PRESPsReaderQueue_returnQueueEntry(PRESPsReaderQueue *, PRESPsReaderQueueEntry *) {
  ADD_FAILURE() << "PRESPsReaderQueue_returnQueueEntry reached";
}
void PRESPsReaderQueue_returnQueueSample(PRESPsReaderQueue *, PRESPsReaderQueueEntry *, PRESPsReaderQueueSample *) {
  ADD_FAILURE() << "PRESPsReaderQueue_returnQueueSample reached";
}
char *PRESPsReaderQueue_getSampleBuffer(PRESPsReaderQueue *, int32_t *, const void *, int32_t, int) {
  ADD_FAILURE() << "PRESPsReaderQueue_getSampleBuffer reached";
  return nullptr;
}
char *PRESPsReaderQueue_getSampleBufferWithSize(PRESPsReaderQueue *, int32_t) {
  ADD_FAILURE() << "PRESPsReaderQueue_getSampleBufferWithSize reached";
  return nullptr;
}
void PRESPsReaderQueue_returnSampleBuffer(PRESPsReaderQueue *, char *) {
  ADD_FAILURE() << "PRESPsReaderQueue_returnSampleBuffer reached";
}
