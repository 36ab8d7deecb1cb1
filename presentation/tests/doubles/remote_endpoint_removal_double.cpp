// Test-only stand-in for removing a remote endpoint, which matching provides. No test may reach
// it: only enabling asserts a local endpoint among the remote ones.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_teardown.h"

int PRESPsService_removeRemoteEndpoint(PRESPsService *, int *, const MIGRtpsGuid *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_removeRemoteEndpoint reached";
  return 0;
}
