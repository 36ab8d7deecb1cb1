// Test-only stand-ins for the security channel's samples, which a later layer provides. No test
// may reach them: held security samples exist only once remote participants authenticate, and a
// writer takes crypto tokens from the channel only for a history that stores them.
#include <gtest/gtest.h>

#include "presentation/participant/participant_security.h"

int PRESSecurityChannel_returnSample(PRESSecurityChannel * /*channel*/, PRESSecurityChannelSample * /*sample*/,
                                     int32_t serviceId, REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESSecurityChannel_returnSample reached (service id " << serviceId << ")";
  return 0;
}

PRESSecurityChannelSample *PRESSecurityChannel_getSample(PRESSecurityChannel * /*channel*/, int32_t kind,
                                                         REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESSecurityChannel_getSample reached (kind " << kind << ")";
  return nullptr;
}
