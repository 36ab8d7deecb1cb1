// Failing stand-ins for the batch road and the publisher group while they are being built: a
// test that reaches one fails.
#include <gtest/gtest.h>

#include "presentation/writer/writer_batch.h"

// Defines three batch writing functions that leave their parameters unnamed, so they read no
// argument and write through no pointer. Each records a non-fatal gtest failure and returns 0, so
// the calling code carries on and the test is marked failed.
int PRESPsWriter_writeBatchInternal(PRESPsWriter *, int32_t *, int32_t, int32_t, const PRESInstanceHandle *,
                                    const PRESOriginalWriterInfo *, const void *, PRESWriterHistoryDriver *,
                                    PRESPsWriterWriteParams *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_writeBatchInternal reached";
  return 0;
}

int PRESPsWriter_writeBatchWithCursor(int32_t *, PRESPsService *, int32_t, int32_t, const PRESInstanceHandle *,
                                      const PRESOriginalWriterInfo *, const PRESOriginalWriterInfo *, const void *,
                                      const PRESInstanceHandle *, const QEXNtpTime *, REDACursor *,
                                      PRESPsServiceWriterRW *, const QEXNtpTime *, uint16_t,
                                      PRESPsWriterWriteParams *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_writeBatchWithCursor reached";
  // The int32_t pointer is not written, so a caller that reads a reason from it sees only what it
  // stored there itself.
  return 0;
}

int PRESPsWriter_flushBatchInternal(PRESPsWriter *, int32_t *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_flushBatchInternal reached";
  return 0;
}
