// Test-only stand-in for the processing of received endpoint crypto tokens, which the security
// channel provides. It fails a test that reaches it unless the test said how many calls it expects
// (TrackedSampleCalls).
#include <gtest/gtest.h>

#include "presentation/service/matching_events.h"
#include "presentation/tests/doubles/tracked_sample_calls.h"

namespace korvane::test {
TrackedSampleCalls &TrackedSampleCalls::instance() {
  static TrackedSampleCalls calls;
  return calls;
}
}  // namespace korvane::test

using korvane::test::TrackedSampleCalls;

int PRESPsService_processEndpointCryptoTokens(PRESPsService * /*me*/, const PRESParticipantGenericMessage * /*message*/,
                                              PRESSecurityChannelSample * /*trackedSample*/, REDAWorker * /*worker*/) {
  TrackedSampleCalls &c = TrackedSampleCalls::instance();
  if (c.processedAllowed <= c.processed) ADD_FAILURE() << "PRESPsService_processEndpointCryptoTokens reached";
  ++c.processed;
  return 1;
}
