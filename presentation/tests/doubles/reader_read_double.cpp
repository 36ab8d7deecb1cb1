// Test-only stand-ins for the reader's read and take, which the reader's sample access provides.
// No test may reach them: only an enabled reader has samples to lend.
#include <gtest/gtest.h>

#include "presentation/reader/reader_read.h"

int PRESPsReader_readOrTakeI(PRESPsReader *, int *, void ***, int32_t *, PRESSampleInfo ***, int32_t *, int32_t,
                             int32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t, PRESCondition *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_readOrTakeI reached";
  return 0;
}
int PRESPsReader_readOrTakeInstanceI(PRESPsReader *, int *, int *, void ***, int32_t *, PRESSampleInfo ***, int32_t *,
                                     int32_t, int32_t, const PRESTypePluginInstanceHandle *, uint32_t, uint32_t,
                                     uint32_t, uint32_t, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_readOrTakeInstanceI reached";
  return 0;
}
int PRESPsReader_readOrTakeNextInstanceI(PRESPsReader *, int *, void ***, int32_t *, PRESSampleInfo ***, int32_t *,
                                         int32_t, int32_t, const PRESTypePluginInstanceHandle *, uint32_t, uint32_t,
                                         uint32_t, uint32_t, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_readOrTakeNextInstanceI reached";
  return 0;
}
