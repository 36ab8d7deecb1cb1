// Test-only stand-in for the security channel's sample return, which a later layer provides. No
// test may reach it: held security samples exist only once remote participants authenticate.
#include <gtest/gtest.h>

#include "presentation/participant/participant_security.h"

int PRESSecurityChannel_returnSample(PRESSecurityChannel * /*channel*/, PRESSecurityChannelSample * /*sample*/,
                                     int32_t serviceId, REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESSecurityChannel_returnSample reached (service id " << serviceId << ")";
  return 0;
}
