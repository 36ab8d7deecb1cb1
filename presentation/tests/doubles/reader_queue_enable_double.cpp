// Test-only stand-in for enabling the plain reader queue, which the queue work provides. No test
// may reach it: only an unkeyed reader has such a queue, and its creation is a double too.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

int PRESPsReaderQueue_enable(PRESPsReaderQueue *, const QEXNtpTime *) {
  ADD_FAILURE() << "PRESPsReaderQueue_enable reached";
  return 0;
}
