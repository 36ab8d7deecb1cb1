// Test-only failing stand-ins for the reader queue's operations that are declared but not built
// yet; each goes as its operation is defined.
#include <gtest/gtest.h>

#include "presentation/reader_queue/reader_queue.h"

void PRESPsReaderQueueProperty_getDefault(PRESPsReaderQueueProperty *) {
  ADD_FAILURE() << "PRESPsReaderQueueProperty_getDefault reached";
}
