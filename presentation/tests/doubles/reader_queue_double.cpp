// Test-only stand-ins for the reader queue's creation, settings and accessors, which the queue
// work provides. No test may reach them: only enabling gives a reader its queue, and the tests
// give stores only to keyed readers.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"
#include "presentation/service/deadline_events.h"
#include "presentation/service/endpoint_teardown.h"

void PRESPsReaderQueue_finalizeOdbc(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_finalizeOdbc reached";
}
void PRESPsReaderQueue_delete(PRESPsReaderQueue *) { ADD_FAILURE() << "PRESPsReaderQueue_delete reached"; }
