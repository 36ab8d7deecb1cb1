// Test-only stand-ins for the security channel's samples, which a later layer provides. No test
// may reach them: samples are taken and held only once remote participants authenticate, and the
// participants of these tests have no security channel. The return of a tracked sample, which the
// crypto tokens event makes, is allowed as often as a test says (TrackedSampleCalls).
#include <gtest/gtest.h>

#include "presentation/participant/participant_security.h"
#include "presentation/service/matching_events.h"
#include "presentation/tests/doubles/tracked_sample_calls.h"

int PRESSecurityChannel_returnSample(PRESSecurityChannel * /*channel*/, PRESSecurityChannelSample * /*sample*/,
                                     int32_t serviceId, REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESSecurityChannel_returnSample reached (service id " << serviceId << ")";
  return 0;
}

PRESSecurityChannelSample *PRESSecurityChannel_getSample(PRESSecurityChannel * /*channel*/, int32_t serviceId,
                                                         const void * /*initialContent*/) {
  ADD_FAILURE() << "PRESSecurityChannel_getSample reached (service id " << serviceId << ")";
  return nullptr;
}

int PRESSecurityChannel_returnTrackedSample(PRESSecurityChannel * /*channel*/, PRESSecurityChannelSample *trackedSample,
                                            int32_t /*messageKind*/) {
  korvane::test::TrackedSampleCalls &c = korvane::test::TrackedSampleCalls::instance();
  if (c.returnedAllowed <= static_cast<int>(c.returned.size())) {
    ADD_FAILURE() << "PRESSecurityChannel_returnTrackedSample reached";
  }
  c.returned.push_back(trackedSample);
  return 1;
}
