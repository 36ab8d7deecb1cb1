// Test-only stand-in for the batch-flush event of a batching writer, which the writer's batching
// provides. Enabling hands it to a writer group's batch-flush thread; no test may fire it.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_enable.h"

int32_t PRESPsWriter_onFlushBatch(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *,
                                  const QEXNtpTime *, const QEXNtpTime *, QEXEventGeneratorListenerStorage *,
                                  REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_onFlushBatch reached";
  return 0;
}
