// Test-only stand-in for giving a reader's match's remote-writer queues back, which matching
// provides. No test may reach it: only matching makes those queues.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_teardown.h"

int PRESPsService_returnMatchingRemoteWriterQueues(PRESPsService *, PRESPsServiceReaderRW *, PRESPsServiceRrwRW *, int,
                                                   const QEXNtpTime *, const QEXNtpTime *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_returnMatchingRemoteWriterQueues reached";
  return 0;
}
