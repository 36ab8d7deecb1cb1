// Test-only stand-ins for the plain reader queue's virtual samples and application
// acknowledgement, which the queue work provides. No test may reach them: the collator's tests
// hold only collator entries in their virtual samples, the availability time-outs commit keyed
// readers' virtual writers through the collator, and every reader the tests give a store is keyed.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

int PRESPsReaderQueue_commitVirtualWriter(PRESPsReaderQueue *, int32_t *, int32_t *, int32_t *, int32_t *,
                                          PRESReaderQueueVirtualWriter *, const QEXNtpTime *, const QEXNtpTime *,
                                          uint32_t *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_commitVirtualWriter reached";
  return 0;
}
int PRESPsReaderQueue_commitVirtualSample(PRESPsReaderQueue * /*queue*/, PRESReaderQueueVirtualSample *virtualSample,
                                          REDAInlineList * /*committalInfoList*/, int32_t * /*lostCount*/,
                                          int32_t * /*lostReason*/, int32_t * /*rejectedCount*/,
                                          int32_t * /*rejectedReason*/, const QEXNtpTime * /*timestamp*/,
                                          const QEXNtpTime * /*now*/, uint32_t * /*readConditionState*/,
                                          uint32_t * /*queryConditionState*/, int32_t accessScope) {
  ADD_FAILURE() << "PRESPsReaderQueue_commitVirtualSample reached (access scope " << accessScope << ", "
                << (virtualSample != nullptr ? virtualSample->copyCount : -1) << " copies)";
  return 0;
}
int PRESPsReaderQueue_confirmAcknowledgement(PRESPsReaderQueue *, const MIGRtpsGuid *, MIGRtpsAppAck *,
                                             const QEXNtpTime *) {
  ADD_FAILURE() << "PRESPsReaderQueue_confirmAcknowledgement reached";
  return 0;
}
