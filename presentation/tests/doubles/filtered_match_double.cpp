// Test-only stand-ins for the security and filter state of matches, which matching provides. No
// test may reach the first: no match with crypto state exists before matching. Destroying an
// enabled writer reaches the second; before matching a writer has no filtered reader records, so
// it reports success, as the real one does with nothing to remove, and notes the call.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_teardown.h"
#include "presentation/tests/doubles/matching_calls.h"

int PRESPsService_removeMatchSecurity(PRESPsService *, const MIGRtpsGuid *, const PRESPsServiceMatchingKey *,
                                      PRESInterceptorHandleState *, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_removeMatchSecurity reached";
  return 0;
}

int PRESPsService_remoteAllFilteredwrrRecord(PRESPsService *, const PRESPsServiceEndpointKey *, REDAWorker *) {
  return korvane::test::noteMatchingCall("PRESPsService_remoteAllFilteredwrrRecord");
}
