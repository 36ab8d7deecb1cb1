// Test-only stand-in for the unkeyed reader queue's pruning, which the queue work provides. No test
// may reach it: the tests give stores only to keyed readers.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

int PRESPsReaderQueue_pruneAndUpdate(PRESPsReaderQueue *, const QEXNtpTime *, int32_t, int, const uint32_t *, int32_t,
                                     const QEXNtpTime *, int, uint32_t *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_pruneAndUpdate reached";
  return 0;
}
