// Test-only stand-in for the plain reader queue's virtual writer list, which the queue work
// provides. No test may reach it: every reader the tests give a store is keyed, and its list is
// the collator's.
#include <gtest/gtest.h>

#include "presentation/service/reader_queue_listener.h"

PRESReaderQueueVirtualWriterList *PRESPsReaderQueue_getVirtualWriterList(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getVirtualWriterList reached";
  return nullptr;
}
