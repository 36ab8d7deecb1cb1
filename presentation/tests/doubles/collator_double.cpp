// Test-only stand-ins for the keyed reader collator, which the collator work provides. No test
// may reach them: only enabling gives a reader its collator.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_teardown.h"

int PRESCstReaderCollator_hasOutstandingLoans(PRESCstReaderCollator *) {
  ADD_FAILURE() << "PRESCstReaderCollator_hasOutstandingLoans reached";
  return 1;
}
void PRESCstReaderCollator_finalizeDurableState(PRESCstReaderCollator *, REDAWorker *) {
  ADD_FAILURE() << "PRESCstReaderCollator_finalizeDurableState reached";
}
void PRESCstReaderCollator_delete(PRESCstReaderCollator *, REDAWorker *) {
  ADD_FAILURE() << "PRESCstReaderCollator_delete reached";
}
