// Test-only stand-in for the unkeyed reader queue's commit of a virtual sample, which a later
// part of this layer provides. The collator's tests hold only collator entries in their virtual
// samples, so no test may reach it.
#include <gtest/gtest.h>

#include "presentation/collator/reader_collator.h"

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
