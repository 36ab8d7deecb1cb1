// Test-only stand-in for asserting a remote endpoint, which remote-endpoint assertion provides.
// It records its call and reports success.
#include "presentation/service/matching.h"
#include "presentation/tests/doubles/matching_calls.h"

int PRESPsService_assertRemoteEndpoint(PRESPsService *, int *failReason, const MIGRtpsGuid *, const void *, int,
                                       REDAWorker *) {
  if (failReason != nullptr) {
    *failReason = 0;
  }
  return korvane::test::noteMatchingCall("PRESPsService_assertRemoteEndpoint");
}
