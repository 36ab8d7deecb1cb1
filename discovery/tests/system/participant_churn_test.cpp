// Peers that come and go on a harness participant with discovery as its owner sets it up (both
// plug-ins, the liveliness channel, the harness's remote-participant maximum): peers that fall
// silent without a goodbye, whether they announce the usual built-in endpoints or none at all,
// leave room for as many new peers as the maximum allows, round after round, and a peer beyond the
// maximum is refused. The announcements are handed to the thread-less participant as datagrams.
#include <gtest/gtest.h>

#include <cstdint>

#include "discovery/tests/spdp/spdp_reception_fixture.h"
#include "discovery/tests/system/discovery_exchange.h"
#include "netio/tests/fake_plugin.h"
#include "presentation/tests/participant_harness.h"
#include "rtps/tests/interpreter_feed.h"

namespace korvane::test {
namespace {

// The announcement datagrams of the participant-discovery tests.
struct Announcements : spdptest::SpdpReceptionFixture {
  using spdptest::SpdpReceptionFixture::datagramOf;
};

constexpr int32_t kMaximumPeers = 4;

class ParticipantChurnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.now = {100, 0};
    DiscoveryHarnessSettings s;
    s.prefix = {0x0A0A0A0A, 2, 3};
    s.ports = DiscoveryHarness_testPorts(7400, 0);
    s.passive = true;
    s.clock = &clock_.base;
    s.transport = udp_.plugin();
    s.announcementPeriod = {1, 0};
    s.maximumRemoteParticipants = kMaximumPeers;
    const char *failed = DiscoveryHarness_create(&me_, s);
    if (failed == nullptr) failed = DiscoveryHarness_enable(&me_);
    ASSERT_EQ(nullptr, failed) << failed;
  }
  void TearDown() override {
    const char *failed = DiscoveryHarness_destroy(&me_);
    EXPECT_EQ(nullptr, failed) << failed;
  }

  COMMENDPassiveFacade *facade() { return static_cast<COMMENDPassiveFacade *>(me_.participant->facade); }
  static MIGRtpsGuidPrefix peer(uint32_t n) { return MIGRtpsGuidPrefix{0x51000000 + n, 0x05060708, 0x090A0B0C}; }
  // One announcement of the peer with the endpoint set given and a lease of two seconds.
  void announce(uint32_t n, uint32_t endpoints) {
    spdptest::Announcement a;
    a.prefix = peer(n);
    a.endpoints = endpoints;
    a.leaseSeconds = 2;
    parseDatagram(facade()->interpreter, Announcements::datagramOf(a), clock_.now, me_.worker);
    COMMENDPassiveFacade_fireEvents(facade(), me_.worker);
  }
  bool known(uint32_t n) { return DiscoveryExchange_remoteParticipantStamp(me_, peer(n), nullptr); }
  // Several leases pass without a word from anyone.
  void leasesRunOut() {
    for (int i = 0; i < 10; ++i) {
      clock_.now.sec += 1;
      COMMENDPassiveFacade_fireEvents(facade(), me_.worker);
    }
  }

  ManualClock clock_;
  FakePlugin udp_{QEX_NETIO_LOCATOR_KIND_UDPv4, 32, 65507, "udpv4"};
  DiscoveryParticipant me_;
  uint32_t next_ = 0;
};

TEST_F(ParticipantChurnTest, PeersThatFallSilentLeaveRoomForNewOnes) {
  const struct {
    const char *name;
    uint32_t endpoints;
  } kinds[] = {{"with participant and endpoint discovery", 0xC3F}, {"with no endpoint at all", 0}};
  for (int round = 0; round < 3; ++round) {
    for (const auto &k : kinds) {
      SCOPED_TRACE(std::string(k.name) + ", round " + std::to_string(round));
      const uint32_t first = next_;
      for (int32_t i = 0; i < kMaximumPeers; ++i) announce(next_++, k.endpoints);
      for (uint32_t n = first; n < next_; ++n) ASSERT_TRUE(known(n)) << "peer " << n - first;
      // One more than the maximum: refused.
      announce(next_++, k.endpoints);
      EXPECT_FALSE(known(next_ - 1));
      leasesRunOut();
      for (uint32_t n = first; n < next_; ++n) ASSERT_FALSE(known(n)) << "peer " << n - first;
    }
  }
}

}  // namespace
}  // namespace korvane::test
