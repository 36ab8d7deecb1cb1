// Test-only stand-ins for the unkeyed reader queue's read walk, virtual-writer and
// acknowledgement helpers, until their definitions land. No test may reach them.
#include <gtest/gtest.h>

#include "presentation/reader_queue/reader_queue_read.h"
#include "presentation/reader_queue/reader_queue_virtual.h"

int PRESPsReaderQueue_readOrTake(PRESPsReaderQueue *, int32_t *, void ***, int32_t *, void ***, int32_t *, int32_t,
                                 const PRESTypePluginInstanceHandle *, int32_t, int32_t, int32_t, int32_t,
                                 PRESPsIndexCondition *, uint32_t *, uint32_t *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_readOrTake reached";
  return 0;
}
int PRESPsReaderQueue_readNextInstance(PRESPsReaderQueue *, int32_t *, void ***, int32_t *, void ***, int32_t *,
                                       int32_t, const PRESTypePluginInstanceHandle *, int32_t, int32_t, int32_t,
                                       int32_t, uint32_t *, uint32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_readNextInstance reached";
  return 0;
}
int PRESPsReaderQueue_takeNextInstance(PRESPsReaderQueue *, int32_t *, void ***, int32_t *, void ***, int32_t *,
                                       int32_t, const PRESTypePluginInstanceHandle *, int32_t, int32_t, int32_t,
                                       int32_t, uint32_t *, uint32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_takeNextInstance reached";
  return 0;
}
int PRESPsReaderQueue_readOrTakeNextSample(PRESPsReaderQueue *, int *, void *, PRESSampleInfo *, uint32_t *,
                                           uint32_t *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_readOrTakeNextSample reached";
  return 0;
}
void PRESPsReaderQueue_loanedSampleInfoFromSample(PRESPsReaderQueue *, PRESSampleInfo *,
                                                  const PRESPsReaderQueueSample *) {
  ADD_FAILURE() << "PRESPsReaderQueue_loanedSampleInfoFromSample reached";
}
int32_t PRESPsReaderQueue_getPolledSampleCount(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getPolledSampleCount reached";
  return 0;
}
void PRESPsReaderQueue_returnCurrentEntries(PRESPsReaderQueue *, REDAInlineList *, PRESPsReaderQueueEntry *,
                                            PRESPsReaderQueueRemoteWriterQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_returnCurrentEntries reached";
}
void PRESPsReaderQueue_removeSampleFromQueryConditionFilters(PRESPsReaderQueue *, PRESPsReaderQueueSample *) {
  ADD_FAILURE() << "PRESPsReaderQueue_removeSampleFromQueryConditionFilters reached";
}
void PRESPsReaderQueue_removeFilterSampleNodes(PRESPsReaderQueue *, int) {
  ADD_FAILURE() << "PRESPsReaderQueue_removeFilterSampleNodes reached";
}
int PRESPsReaderQueue_addQueueEntryToVirtualWriterQueue(PRESPsReaderQueue *, int32_t *, int32_t *, int32_t *,
                                                        int32_t *, PRESPsReaderQueueRemoteWriterQueue *,
                                                        PRESPsReaderQueueEntry *, const QEXNtpTime *,
                                                        const QEXNtpTime *, uint32_t *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_addQueueEntryToVirtualWriterQueue reached";
  return 0;
}
int PRESPsReaderQueue_acknowledgeVirtualSample(PRESPsReaderQueue *, int *, PRESReaderQueueVirtualWriter *,
                                               const MIGRtpsGuid *, const REDASequenceNumber *,
                                               const PRESAckResponseData *, int) {
  ADD_FAILURE() << "PRESPsReaderQueue_acknowledgeVirtualSample reached";
  return 0;
}
int PRESPsReaderQueue_acknowledgeVirtualSamples(PRESPsReaderQueue *, PRESReaderQueueVirtualWriter *,
                                                const MIGRtpsGuid *, const REDASequenceNumber *,
                                                const REDASequenceNumber *, const PRESAckResponseData *) {
  ADD_FAILURE() << "PRESPsReaderQueue_acknowledgeVirtualSamples reached";
  return 0;
}
int PRESPsReaderQueue_acknowledgeAllReadSamples(PRESPsReaderQueue *, const PRESAckResponseData *) {
  ADD_FAILURE() << "PRESPsReaderQueue_acknowledgeAllReadSamples reached";
  return 0;
}
void PRESPsReaderQueue_assertAckedRemoteWritersFromVirtualWriter(PRESPsReaderQueue *, PRESReaderQueueVirtualWriter *,
                                                                 uint32_t) {
  ADD_FAILURE() << "PRESPsReaderQueue_assertAckedRemoteWritersFromVirtualWriter reached";
}
PRESReaderQueuePhysicalWriter *PRESPsReaderQueue_getFirstPhysicalWriter(PRESPsReaderQueue *,
                                                                        PRESPsReaderQueueRemoteWriterQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getFirstPhysicalWriter reached";
  return nullptr;
}
PRESReaderQueuePhysicalWriter *PRESPsReaderQueue_getNextPhysicalWriter(PRESPsReaderQueue *,
                                                                       PRESPsReaderQueueRemoteWriterQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getNextPhysicalWriter reached";
  return nullptr;
}
