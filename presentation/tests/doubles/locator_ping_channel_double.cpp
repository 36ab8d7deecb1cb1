// Test-only stand-ins for the locator ping channel, which a later layer provides. No test may
// reach them (they are called only with a channel attached) unless it said how many calls of the
// remote endpoints' destinations it expects and what they answer (PingChannelCalls).
#include <gtest/gtest.h>

#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/tests/doubles/ping_channel_calls.h"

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

namespace korvane::test {
PingChannelCalls &PingChannelCalls::instance() {
  static PingChannelCalls calls;
  return calls;
}
}  // namespace korvane::test

using korvane::test::PingChannelCalls;

int PRESLocatorPingChannel_assertRemoteEndpointDestinations(PRESLocatorPingChannel * /*channel*/,
                                                            const MIGRtpsGuid * /*remoteEndpointGuid*/,
                                                            const void * /*property*/, const void * /*oldProperty*/,
                                                            REDAWorker * /*worker*/) {
  PingChannelCalls &c = PingChannelCalls::instance();
  if (++c.asserts > c.assertsAllowed) ADD_FAILURE() << "PRESLocatorPingChannel_assertRemoteEndpointDestinations reached";
  return c.assertAnswer;
}

int PRESLocatorPingChannel_removeDestinations(PRESLocatorPingChannel * /*channel*/, const QEXNetioLocator *locators,
                                              int32_t count, REDAWorker * /*worker*/) {
  PingChannelCalls &c = PingChannelCalls::instance();
  if (++c.removes > c.removesAllowed) ADD_FAILURE() << "PRESLocatorPingChannel_removeDestinations reached";
  std::vector<uint32_t> ports;
  for (int32_t i = 0; i < count; ++i) ports.push_back(locators[i].port);
  c.removedPorts.push_back(ports);
  return c.removeAnswer;
}
