// The test double of a batching writer's flush (the writer's batching provides the real one).
#include "presentation/tests/doubles/writer_batch_flush_double.h"

#include <gtest/gtest.h>

#include "presentation/service/deadline_events.h"

namespace korvane::test {
WriterBatchFlushDouble &writerBatchFlushDouble() {
  static WriterBatchFlushDouble state;
  return state;
}
}  // namespace korvane::test

int PRESPsWriter_flushBatchWithCursor(int *failReason, PRESPsService *, PRESPsServiceWriterRW *, REDACursor *, int,
                                      int, const QEXNtpTime *, REDAWorker *) {
  korvane::test::WriterBatchFlushDouble &d = korvane::test::writerBatchFlushDouble();
  ++d.calls;
  if (!d.armed) {
    ADD_FAILURE() << "PRESPsWriter_flushBatchWithCursor reached";
    if (failReason != nullptr) *failReason = 0x020D1001;
    return 0;
  }
  if (d.result == 0 && failReason != nullptr) *failReason = d.failReason;
  return d.result;
}
