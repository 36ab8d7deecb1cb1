// Test-only stand-ins for the writer's liveliness and destination operations until they are built.
#include <gtest/gtest.h>

#include "presentation/writer/writer_destinations.h"

int32_t PRESPsWriter_getMatchedDestinations(PRESPsWriter *, QEXNetioLocator *, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getMatchedDestinations reached";
  return 0;
}
int PRESPsWriter_beginGetMatchingPsReaders(PRESPsWriter *, REDACursor **, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_beginGetMatchingPsReaders reached";
  return 0;
}
int PRESPsWriter_endGetMatchingPsReaders(PRESPsWriter *, REDACursor *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_endGetMatchingPsReaders reached";
  return 0;
}
