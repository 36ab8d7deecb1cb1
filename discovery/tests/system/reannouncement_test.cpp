// What a participant sends when it discovers another: its announcement again, meant for the new
// participant alone. Thread-less participants on one clock that never moves (so that no periodic
// announcement falls due), each on a transport that hands what it is given to the test, which
// passes a datagram sent to the domain's multicast port to every other participant and one sent
// to a unicast port to its owner. As a participant's QoS sets it up by default, the domain's
// multicast group is among each participant's peers and the unicast locators of a discovered
// participant join its destinations: then the repeats for a discovered participant go to its
// unicast locator and never to the multicast group, which every participant of the domain hears
// (with N participants started together, N discoveries each sending every repeat to all N). Where
// the discovered participant's unicast locator is not among the destinations (multicast
// destinations in use), the multicast group is still the way to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "discovery/spdp/spdp_plugin.h"
#include "discovery/tests/fixtures/discovery_harness.h"
#include "discovery/tests/system/datagram_relay.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "netio/tests/fake_plugin.h"
#include "presentation/tests/participant_harness.h"
#include "protocol/tests/send_hook.h"
#include "protocol/tests/wire_rules.h"
#include "rtps/tests/interpreter_feed.h"

namespace korvane::test {
namespace {

constexpr uint32_t kParticipantAnnouncer = 0x000100C2;
constexpr uint8_t kData = 0x15;
constexpr uint32_t kPortBase = 7400;

class ReannouncementTest : public ::testing::Test {
 protected:
  static constexpr int kParticipants = 3;

  void TearDown() override {
    for (DiscoveryParticipant &p : side_) {
      if (p.factory == nullptr) continue;
      const char *failed = DiscoveryHarness_destroy(&p);
      EXPECT_EQ(nullptr, failed) << failed;
    }
  }

  // Makes and enables participant i; with multicastDestinations its participant discovery uses
  // multicast destinations (a discovered participant's unicast locators then stay out of them).
  void start(int i, bool multicastDestinations = false) {
    DiscoveryHarnessSettings s;
    s.prefix = {0x4b4f4c02, 0x0102, static_cast<uint32_t>(0xA + i)};
    s.participantIndex = i;
    s.ports = DiscoveryHarness_testPorts(kPortBase, i);
    s.peers.push_back(DiscoveryHarness_domainBroadcastLocator(s.ports));
    s.passive = true;
    s.clock = &clock_.base;
    s.transport = udp_[i].plugin();
    const char *failed = DiscoveryRecorder_startRecorded(&side_[i], s, &recorder_[i]);
    ASSERT_EQ(nullptr, failed) << "participant " << i << ": " << failed;
    if (multicastDestinations) side_[i].participantDiscovery->useMulticastDestinations = 1;
  }

  // Fires what is due on every participant and hands over what they send, until nothing more is
  // sent; the clock stays where it is.
  void settle() {
    for (int round = 0; round < 1000; ++round) {
      for (DiscoveryParticipant &p : side_) {
        if (p.participant != nullptr) COMMENDPassiveFacade_fireEvents(DatagramRelay_facadeOf(p), p.worker);
      }
      if (relay_.empty()) return;
      relay_.deliver(side_, kParticipants, clock_.now);
      if (HasFatalFailure()) return;
    }
    FAIL() << "events still fire after 1000 rounds";
  }

  bool onSent(int i, const std::vector<unsigned char> &d, const SendDestination &to) {
    relay_.add(i, d, static_cast<uint32_t>(to.port));
    WireHeader header{};
    std::string error;
    bool announcement = false;
    walkRtpsDatagram(d, &header, &error, [&](const WireSubmessage &s) {
      if (s.id == kData && s.length >= 12 && wireEntity(s, 8) == kParticipantAnnouncer) announcement = true;
    });
    if (announcement) ++announcements_[i][static_cast<uint32_t>(to.port)];
    return false;
  }

  // The participant announcements i sent to the port so far.
  int announcementsTo(int i, uint32_t port) { return announcements_[i][port]; }
  static uint32_t multicastPort() { return DiscoveryHarness_testPorts(kPortBase, 0).metatrafficMulticast; }
  static uint32_t unicastPortOf(int i) { return DiscoveryHarness_testPorts(kPortBase, i).metatrafficUnicast; }
  size_t discovered(int i, int other) {
    return recorder_[i].count(DiscoveryEvent::PARTICIPANT_DISCOVERED, side_[other].settings.prefix);
  }

  ManualClock clock_;
  FakePlugin udp_[kParticipants] = {{QEX_NETIO_LOCATOR_KIND_UDPv4, 32, 65507, "udpv4"},
                                    {QEX_NETIO_LOCATOR_KIND_UDPv4, 32, 65507, "udpv4"},
                                    {QEX_NETIO_LOCATOR_KIND_UDPv4, 32, 65507, "udpv4"}};
  DatagramRelay relay_;
  std::map<uint32_t, int> announcements_[kParticipants];
  SendHook::Function sentBy(int i) {
    return [this, i](const std::vector<unsigned char> &d, const SendDestination &to) { return onSent(i, d, to); };
  }
  SendHook hooks_[kParticipants] = {{udp_[0].plugin(), sentBy(0)}, {udp_[1].plugin(), sentBy(1)},
                                    {udp_[2].plugin(), sentBy(2)}};
  DiscoveryRecorder recorder_[kParticipants];
  DiscoveryParticipant side_[kParticipants];
};

// The first participant announces itself to the group alone; each one that comes later is
// discovered and gets the first's repeats at its unicast locator, while the first sends the group
// nothing more than it did alone.
TEST_F(ReannouncementTest, TheRepeatsForADiscoveredParticipantGoToItsUnicastLocatorOnly) {
  clock_.now = {100, 0};
  start(0);
  settle();
  const int alone = announcementsTo(0, multicastPort());
  ASSERT_GE(alone, 1) << "a participant alone announces itself to the domain's group";
  for (int i = 1; i < kParticipants; ++i) {
    start(i);
    settle();
    if (HasFatalFailure()) return;
    for (int j = 0; j < i; ++j) {
      EXPECT_EQ(1u, discovered(j, i)) << j << " discovers " << i;
      EXPECT_EQ(1u, discovered(i, j)) << i << " discovers " << j;
    }
    EXPECT_GE(announcementsTo(0, unicastPortOf(i)), 1) << "the first re-announces itself to participant " << i;
  }
  EXPECT_EQ(alone, announcementsTo(0, multicastPort()))
      << "discovering the others added announcements to the group that every participant hears";
}

// With multicast destinations the discovered participant's unicast locator stays out of the
// destinations, and the group is the way the repeats reach it.
TEST_F(ReannouncementTest, WithMulticastDestinationsTheRepeatsGoToTheGroup) {
  clock_.now = {100, 0};
  start(0, true);
  settle();
  const int alone = announcementsTo(0, multicastPort());
  start(1, true);
  settle();
  if (HasFatalFailure()) return;
  EXPECT_EQ(1u, discovered(0, 1));
  EXPECT_EQ(1u, discovered(1, 0));
  EXPECT_EQ(0, announcementsTo(0, unicastPortOf(1))) << "its unicast locator is no destination";
  EXPECT_GT(announcementsTo(0, multicastPort()), alone) << "the repeats for participant 1 reach it by the group";
}

}  // namespace
}  // namespace korvane::test
