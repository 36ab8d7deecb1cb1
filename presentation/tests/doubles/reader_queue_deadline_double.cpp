// Test-only stand-in for the plain reader queue's deadline check, which the queue work provides.
// No test may reach it: every reader the tests make is keyed, so its store is a collator.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

int PRESPsReaderQueue_checkDeadline(PRESPsReaderQueue *, QEXNtpTime *, const QEXNtpTime *) {
  ADD_FAILURE() << "PRESPsReaderQueue_checkDeadline reached";
  return 0;
}
