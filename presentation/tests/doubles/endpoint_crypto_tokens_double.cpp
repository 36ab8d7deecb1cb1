// Test-only stand-ins for the processing of received endpoint crypto tokens and the return of a
// tracked security-channel sample, which the security channel provides. They fail a test that
// reaches them unless it said how many calls it expects (TrackedSampleCalls).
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

int PRESSecurityChannel_returnTrackedSample(PRESSecurityChannel * /*channel*/, PRESSecurityChannelSample *trackedSample,
                                            int32_t /*messageKind*/) {
  TrackedSampleCalls &c = TrackedSampleCalls::instance();
  if (c.returnedAllowed <= static_cast<int>(c.returned.size())) {
    ADD_FAILURE() << "PRESSecurityChannel_returnTrackedSample reached";
  }
  c.returned.push_back(trackedSample);
  return 1;
}
