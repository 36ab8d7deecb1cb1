// Test-only stand-in for removing a remote endpoint, which remote-endpoint removal provides.
// Destroying an enabled endpoint that was asserted among the service's own remote endpoints
// reaches it: it notes the call and reports success, as the removal of an endpoint the stand-in
// of the assertion never recorded would.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_teardown.h"
#include "presentation/tests/doubles/matching_calls.h"

int PRESPsService_removeRemoteEndpoint(PRESPsService *, int *, const MIGRtpsGuid *, REDAWorker *) {
  return korvane::test::noteMatchingCall("PRESPsService_removeRemoteEndpoint");
}
