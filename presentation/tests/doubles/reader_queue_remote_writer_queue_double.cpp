// Test-only stand-ins for the plain reader queue's remote-writer queues and their commit, which
// the queue work provides. No test may reach them: every reader the tests make is keyed, so its
// store is a collator.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

PRESPsReaderQueueRemoteWriterQueue *PRESPsReaderQueue_getRemoteWriterQueue(
    PRESPsReaderQueue *, int *failReason, REDASequenceNumber *, const MIGRtpsGuid *, const MIGRtpsGuid *,
    const MIGRtpsGuid *, const PRESLifespanQosPolicy *, const int32_t *, const PRESServiceQosPolicy *,
    const char *const *, const PRESPresentationQosPolicy *, const PRESPropertyQosPolicy *, int) {
  ADD_FAILURE() << "PRESPsReaderQueue_getRemoteWriterQueue reached";
  if (failReason != nullptr) *failReason = 1;
  return nullptr;
}
void PRESPsReaderQueue_activateRemoteWriterQueue(PRESPsReaderQueue *, PRESPsReaderQueueRemoteWriterQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_activateRemoteWriterQueue reached";
}
int PRESPsReaderQueue_inactivateRemoteWriterQueue(PRESPsReaderQueue *, PRESPsReaderQueueRemoteWriterQueue *,
                                                  uint32_t *, uint32_t *, const QEXNtpTime *, const QEXNtpTime *) {
  ADD_FAILURE() << "PRESPsReaderQueue_inactivateRemoteWriterQueue reached";
  return 0;
}
int PRESPsReaderQueueRemoteWriterQueue_getAcknowledgementState(PRESPsReaderQueueRemoteWriterQueue *,
                                                               MIGRtpsAppAck *) {
  ADD_FAILURE() << "PRESPsReaderQueueRemoteWriterQueue_getAcknowledgementState reached";
  return 0;
}
int PRESPsReaderQueue_returnRemoteWriterQueue(PRESPsReaderQueue *, PRESPsReaderQueueRemoteWriterQueue *, uint32_t *,
                                              uint32_t *, const QEXNtpTime *, const QEXNtpTime *) {
  ADD_FAILURE() << "PRESPsReaderQueue_returnRemoteWriterQueue reached";
  return 0;
}

const MIGRtpsGuid *PRESPsReaderQueueRemoteWriterQueue_getWriterGuid(PRESPsReaderQueueRemoteWriterQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueueRemoteWriterQueue_getWriterGuid reached";
  return nullptr;
}
PRESPsReaderQueueRemoteWriterQueue *PRESPsReaderQueue_findRemoteWriterQueue(PRESPsReaderQueue *, const MIGRtpsGuid *) {
  ADD_FAILURE() << "PRESPsReaderQueue_findRemoteWriterQueue reached";
  return nullptr;
}
int PRESPsReaderQueue_returnAllRemoteWriterQueues(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_returnAllRemoteWriterQueues reached";
  return 0;
}
int PRESPsReaderQueue_addSample(PRESPsReaderQueue *, int *, int *, int32_t *, PRESCstReaderCollatorTransformFunction,
                                const void *, void *, const MIGRtpsGuid *, const QEXNtpTime *, int32_t,
                                const QEXNtpTime *, const QEXNtpTime *, uint32_t *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_addSample reached";
  return 0;
}
