// Test-only stand-in for the plain reader queue's commit of a virtual writer, which the queue work
// provides. No test may reach it: the availability time-outs commit keyed readers' virtual writers
// through the collator.
#include <gtest/gtest.h>

#include "presentation/service/reader_queue_listener.h"

int PRESPsReaderQueue_commitVirtualWriter(PRESPsReaderQueue *, int32_t *, int32_t *, int32_t *, int32_t *,
                                          PRESReaderQueueVirtualWriter *, const QEXNtpTime *, const QEXNtpTime *,
                                          uint32_t *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_commitVirtualWriter reached";
  return 0;
}
