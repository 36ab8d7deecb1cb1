// Test-only stand-ins for the security channel's samples, which a later layer provides. No test
// may reach them: samples are taken and held only once remote participants authenticate, and the
// participants of these tests have no security channel.
#include <gtest/gtest.h>

#include "presentation/participant/participant_security.h"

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
