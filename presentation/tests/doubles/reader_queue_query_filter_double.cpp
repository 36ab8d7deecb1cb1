// Test-only stand-ins for the reader queue's removal of a query-condition filter, which the
// queue work provides. No test may reach them: the tests give stores only to
// keyed readers, whose conditions read the collator.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

void PRESPsReaderQueue_removeQueryConditionFilter(PRESPsReaderQueue *, int) {
  ADD_FAILURE() << "PRESPsReaderQueue_removeQueryConditionFilter reached";
}
