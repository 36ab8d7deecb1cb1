// Test-only stand-ins for the discovery harness's steps until the plug-ins they make are there.
// No test reaches them yet: each one fails the test that does.
#include <gtest/gtest.h>

#include "discovery/tests/fixtures/discovery_harness.h"

namespace korvane::test {

uint32_t DiscoveryHarness_claimTestPorts() {
  ADD_FAILURE() << "DiscoveryHarness_claimTestPorts reached";
  return 0;
}

void DiscoveryHarness_fillParticipantDiscoveryProperty(DISCSimpleParticipantDiscoveryPluginProperty *,
                                                       const DiscoveryHarnessSettings &, int32_t) {
  ADD_FAILURE() << "DiscoveryHarness_fillParticipantDiscoveryProperty reached";
}

void DiscoveryHarness_fillEndpointDiscoveryProperty(DISCSimpleEndpointDiscoveryPluginProperty *,
                                                    const DiscoveryHarnessSettings &, int32_t) {
  ADD_FAILURE() << "DiscoveryHarness_fillEndpointDiscoveryProperty reached";
}

void DiscoveryHarness_fillChannelProperty(PRESInterParticipantProperty *, const DiscoveryHarnessSettings &, int32_t) {
  ADD_FAILURE() << "DiscoveryHarness_fillChannelProperty reached";
}

const char *DiscoveryHarness_create(DiscoveryParticipant *, const DiscoveryHarnessSettings &) {
  ADD_FAILURE() << "DiscoveryHarness_create reached";
  return "pending";
}

const char *DiscoveryHarness_enable(DiscoveryParticipant *) {
  ADD_FAILURE() << "DiscoveryHarness_enable reached";
  return "pending";
}

const char *DiscoveryHarness_addPeers(DiscoveryParticipant *, const std::vector<QEXNetioLocator> &) {
  ADD_FAILURE() << "DiscoveryHarness_addPeers reached";
  return "pending";
}

const char *DiscoveryHarness_removePeers(DiscoveryParticipant *, const std::vector<QEXNetioLocator> &) {
  ADD_FAILURE() << "DiscoveryHarness_removePeers reached";
  return "pending";
}

const char *DiscoveryHarness_destroy(DiscoveryParticipant *) {
  ADD_FAILURE() << "DiscoveryHarness_destroy reached";
  return "pending";
}

QEXNetioLocator DiscoveryHarness_loopbackPeer(const DiscoveryParticipant &) {
  ADD_FAILURE() << "DiscoveryHarness_loopbackPeer reached";
  return QEXNetioLocator{};
}

}  // namespace korvane::test
