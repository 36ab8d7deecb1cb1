// Test-only stand-ins for the reader queue, which the queue work provides. No test may reach
// them: only enabling gives a reader its queue.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_teardown.h"

int PRESPsReaderQueue_hasOutstandingLoans(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_hasOutstandingLoans reached";
  return 1;
}
void PRESPsReaderQueue_finalizeOdbc(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_finalizeOdbc reached";
}
void PRESPsReaderQueue_delete(PRESPsReaderQueue *) { ADD_FAILURE() << "PRESPsReaderQueue_delete reached"; }
