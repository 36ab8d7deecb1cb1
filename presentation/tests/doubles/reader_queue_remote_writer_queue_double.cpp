// Test-only stand-in for the plain reader queue's injection of a local sample, which the queue
// work provides. No test may reach it: every reader the tests make is keyed, so its store is a
// collator.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

int PRESPsReaderQueue_addSample(PRESPsReaderQueue *, int *, int *, int32_t *, PRESCstReaderCollatorTransformFunction,
                                const void *, void *, const MIGRtpsGuid *, const QEXNtpTime *, int32_t,
                                const QEXNtpTime *, const QEXNtpTime *, uint32_t *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_addSample reached";
  return 0;
}
