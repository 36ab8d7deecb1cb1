// Test-only stand-ins for the locator ping channel, which a later layer provides. No test may
// reach them: they are called only with a channel attached.
#include <gtest/gtest.h>

#include "presentation/participant/remote/remote_participant_channels.h"

int PRESLocatorPingChannel_assertRemoteParticipant(PRESLocatorPingChannel * /*channel*/,
                                                   const MIGRtpsGuidPrefix * /*remoteParticipantId*/,
                                                   const PRESParticipantParameter * /*parameter*/,
                                                   const PRESParticipantParameter * /*oldParameter*/,
                                                   REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESLocatorPingChannel_assertRemoteParticipant reached";
  return 0;
}

int PRESLocatorPingChannel_removeRemoteParticipant(PRESLocatorPingChannel * /*channel*/,
                                                   const MIGRtpsGuidPrefix * /*remoteParticipantId*/,
                                                   const PRESMulticastLocatorQosPolicy * /*metatrafficMulticast*/,
                                                   const PRESLocatorQosPolicy * /*metatrafficUnicast*/,
                                                   const PRESMulticastLocatorQosPolicy * /*defaultMulticast*/,
                                                   const PRESLocatorQosPolicy * /*defaultUnicast*/,
                                                   REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESLocatorPingChannel_removeRemoteParticipant reached";
  return 0;
}

int PRESLocatorPingChannel_removeDestinations(PRESLocatorPingChannel * /*channel*/, const QEXNetioLocator * /*locators*/,
                                              int32_t /*count*/, REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESLocatorPingChannel_removeDestinations reached";
  return 0;
}
