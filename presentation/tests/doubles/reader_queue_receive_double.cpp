// Test-only stand-ins for the plain reader queue's receive side, which the queue work provides.
// No test may reach them: every reader the tests give a store is keyed.
#include <gtest/gtest.h>

#include "presentation/service/reader_sample_listener.h"

int PRESPsReaderQueue_newAnonData(PRESPsReaderQueue *, int *, int32_t *, int32_t *, int32_t *, int32_t *,
                                  const MIGGeneratorSample *, const QEXNtpTime *, const QEXNtpTime *, uint32_t *,
                                  REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_newAnonData reached";
  return 0;
}
PRESReaderQueueComittalInfo *PRESPsReaderQueue_getCommittalInfo(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getCommittalInfo reached";
  return nullptr;
}
REDAInlineList *PRESPsReaderQueue_getCommittalInfoList(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getCommittalInfoList reached";
  return nullptr;
}
