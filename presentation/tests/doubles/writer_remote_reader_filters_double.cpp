// Test-only stand-in for the number of reader filters a writer evaluates, which matching
// provides. No test may reach it: the tests give a writer filter indexes only with the on-demand
// refilter policy, which does not ask for the number.
#include <gtest/gtest.h>

#include "presentation/service/writer_record.h"

int32_t PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters(const PRESPsServiceWriterRW *, const int32_t *) {
  ADD_FAILURE() << "PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters reached";
  return 0;
}
