// Test-only stand-ins for the plain reader queue's receive side, which the queue work provides.
// No test may reach them: every reader the tests give a store is keyed.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

int PRESPsReaderQueue_newData(PRESPsReaderQueue *, int *, int32_t *, int32_t *, int32_t *, int32_t *, uint32_t *,
                              PRESPsReaderQueueRemoteWriterQueue *, const REDASequenceNumber *,
                              const REDASequenceNumber *, int, const MIGGeneratorSample *,
                              const PRESCstReaderCollatorLocalData *, PRESSecurityHandle, int32_t, int32_t,
                              const QEXNtpTime *, const QEXNtpTime *, uint32_t *, uint32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_newData reached";
  return 0;
}
int PRESPsReaderQueue_newAnonData(PRESPsReaderQueue *, int *, int32_t *, int32_t *, int32_t *, int32_t *,
                                  const MIGGeneratorSample *, const QEXNtpTime *, const QEXNtpTime *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_newAnonData reached";
  return 0;
}
int PRESPsReaderQueue_newWriterInfo(PRESPsReaderQueue *, int32_t *, int32_t *, int32_t *, int32_t *, int *,
                                    PRESPsReaderQueueRemoteWriterQueue *, const QEXNtpTime *, const QEXNtpTime *,
                                    uint32_t *, uint32_t *, MIGRtpsWriterInfoList *) {
  ADD_FAILURE() << "PRESPsReaderQueue_newWriterInfo reached";
  return 0;
}
