// Test-only stand-ins for the unkeyed reader queue's statistics, which the queue work provides.
// No test may reach them: the tests give stores only to keyed readers.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

void PRESPsReaderQueue_getStatistics(PRESPsReaderQueue *, PRESPsDataReaderCacheStatus *, int, int) {
  ADD_FAILURE() << "PRESPsReaderQueue_getStatistics reached";
}
void PRESPsReaderQueue_setStatistics(PRESPsReaderQueue *, const PRESPsDataReaderCacheStatus *) {
  ADD_FAILURE() << "PRESPsReaderQueue_setStatistics reached";
}
