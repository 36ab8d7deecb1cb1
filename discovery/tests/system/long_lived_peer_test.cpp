// A peer that stays for long: two thread-less participants, A and B, on one injected clock, each
// on a transport that hands what it is given to the test, which passes every datagram to the
// participant that owns its destination port. Both announce themselves every second with a lease
// of 10 s; their services check the liveliness of the remote writers they follow once per
// liveliness loss detection period (60 s). While B keeps announcing itself, A discovers it once
// and only once over more than three such periods: B's participant announcer never falls silent
// to A, A never forgets and re-creates B, and A's endpoint discovery readers never start again
// from the first sequence number. A writer that B adds late is discovered, its deletion is seen,
// and B's own farewell removes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discovery/tests/system/datagram_relay.h"
#include "discovery/tests/system/discovery_exchange.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "netio/tests/fake_plugin.h"
#include "presentation/tests/participant_harness.h"
#include "protocol/tests/send_hook.h"
#include "protocol/tests/wire_rules.h"
#include "rtps/tests/interpreter_feed.h"

namespace korvane::test {
namespace {

constexpr int32_t kLeaseSeconds = 10;
// The clock moves in steps of a tenth of a second; every step fires what is due on both sides and
// hands over what they sent.
constexpr uint32_t kStepFraction = 0x1999999A;
constexpr uint32_t kPublicationsWriter = 0x000003C2;
constexpr uint32_t kSubscriptionsWriter = 0x000004C2;
constexpr uint8_t kAckNack = 0x06;

class LongLivedPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.now = {100, 0};
    const MIGRtpsGuidPrefix prefixes[2] = {{0x4b4f4c01, 0x0102, 0xA}, {0x4b4f4c01, 0x0102, 0xB}};
    for (int i = 0; i < 2; ++i) {
      DiscoveryHarnessSettings s;
      s.prefix = prefixes[i];
      s.participantIndex = i;
      s.ports = DiscoveryHarness_testPorts(7400, i);
      s.domainBroadcast = false;
      const DomainPorts other = DiscoveryHarness_testPorts(7400, 1 - i);
      s.peers.push_back(DiscoveryHarness_udpv4(htonl(INADDR_LOOPBACK), other.metatrafficUnicast));
      s.leaseDuration = {kLeaseSeconds, 0};
      s.announcementPeriod = {1, 0};
      s.passive = true;
      s.clock = &clock_.base;
      s.transport = udp_[i].plugin();
      const char *failed = DiscoveryRecorder_startRecorded(&side_[i], s, &recorder_[i]);
      ASSERT_EQ(nullptr, failed) << "participant " << i << ": " << failed;
    }
  }
  void TearDown() override {
    EXPECT_TRUE(DiscoveryExchange_destroy(&writer_));
    for (DiscoveryParticipant &p : side_) {
      if (p.factory == nullptr) continue;
      const char *failed = DiscoveryHarness_destroy(&p);
      EXPECT_EQ(nullptr, failed) << failed;
    }
  }

  DiscoveryParticipant &a() { return side_[0]; }
  DiscoveryParticipant &b() { return side_[1]; }
  MIGRtpsGuidPrefix prefixOf(int i) const { return side_[i].settings.prefix; }

  // Runs both participants until the clock reads seconds after the start.
  void runUntil(double seconds) {
    const QEXNtpTime until = DiscoveryHarness_time(100 + seconds);
    while (QEXNtpTime_compare(clock_.now, until) < 0) {
      clock_.now = QEXNtpTime_add(clock_.now, QEXNtpTime{0, kStepFraction});
      for (DiscoveryParticipant &p : side_) {
        if (p.participant != nullptr) COMMENDPassiveFacade_fireEvents(DatagramRelay_facadeOf(p), p.worker);
      }
      relay_.deliver(side_, 2, clock_.now);
      if (HasFatalFailure()) return;
    }
  }

  // What participant i sends: kept for the other, and A's ACKNACKs to B's endpoint announcers
  // read on the way.
  bool onSent(int i, const std::vector<unsigned char> &d, const SendDestination &to) {
    relay_.add(i, d, static_cast<uint32_t>(to.port));
    if (i != 0) return false;
    WireHeader header{};
    std::string error;
    walkRtpsDatagram(d, &header, &error, [&](const WireSubmessage &s) {
      if (s.id != kAckNack || s.length < 20) return;
      const uint32_t writer = wireEntity(s, 4);
      if (writer != kPublicationsWriter && writer != kSubscriptionsWriter) return;
      ackNackBases_.push_back({writer, wireSn(s, 8), clock_.now});
    });
    return false;
  }

  // An ACKNACK of A's endpoint discovery readers: the announcer it went to, its base, when.
  struct AckNackBase {
    uint32_t writer;
    int64_t base;
    QEXNtpTime at;
  };

  ManualClock clock_;
  FakePlugin udp_[2] = {{QEX_NETIO_LOCATOR_KIND_UDPv4, 32, 65507, "udpv4"},
                        {QEX_NETIO_LOCATOR_KIND_UDPv4, 32, 65507, "udpv4"}};
  DatagramRelay relay_;
  std::vector<AckNackBase> ackNackBases_;
  SendHook hooks_[2] = {{udp_[0].plugin(),
                         [this](const std::vector<unsigned char> &d, const SendDestination &to) {
                           return onSent(0, d, to);
                         }},
                        {udp_[1].plugin(), [this](const std::vector<unsigned char> &d, const SendDestination &to) {
                           return onSent(1, d, to);
                         }}};
  DiscoveryRecorder recorder_[2];
  DiscoveryParticipant side_[2];
  DiscoveryExchange writer_;
};

TEST_F(LongLivedPeerTest, APeerThatKeepsAnnouncingItselfIsDiscoveredOnceOverManyLivelinessChecks) {
  const double period = DiscoveryHarness_seconds(a().service->maxLivelinessLossDetectionPeriod);
  ASSERT_GT(period, 2.0 * kLeaseSeconds) << "every check must come long after the lease of a record made before it";
  // Two and a half detection periods of announcements only.
  runUntil(2.5 * period);
  if (HasFatalFailure()) return;
  EXPECT_EQ(1u, recorder_[0].count(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixOf(1))) << "A did not find B once";
  EXPECT_EQ(1u, recorder_[1].count(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixOf(0))) << "B did not find A once";

  // B adds a writer late: A discovers it through its reader of publication announcements.
  ASSERT_EQ(nullptr, DiscoveryExchange_makeTopic(&writer_, &b()));
  ASSERT_EQ(nullptr, DiscoveryExchange_makeEndpoint(&writer_, true));
  const MIGRtpsGuid writer = DiscoveryExchange_guid(writer_);
  const QEXNtpTime added = clock_.now;
  runUntil(2.5 * period + kLeaseSeconds);
  if (HasFatalFailure()) return;
  std::vector<DiscoveryEvent> found = recorder_[0].eventsOf(DiscoveryEvent::WRITER_DISCOVERED, prefixOf(1));
  ASSERT_EQ(1u, found.size()) << "A did not discover B's late writer once";
  EXPECT_EQ(0, MIGRtpsGuid_compare(&writer, &found[0].guid));
  EXPECT_EQ(kExchangeTopicName, found[0].topic);

  // Past the third check B deletes it: A sees it go.
  runUntil(3.2 * period);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(DiscoveryExchange_destroyEndpoint(&writer_));
  runUntil(3.2 * period + kLeaseSeconds);
  if (HasFatalFailure()) return;
  EXPECT_EQ(1u, recorder_[0].count(DiscoveryEvent::ENDPOINT_LOST, prefixOf(1))) << "A did not see B's writer go";

  // All along each knew the other as the one participant it found first.
  EXPECT_EQ(1u, recorder_[0].count(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixOf(1)));
  EXPECT_EQ(0u, recorder_[0].count(DiscoveryEvent::PARTICIPANT_LOST, prefixOf(1)));
  EXPECT_EQ(1u, recorder_[1].count(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixOf(0)));
  EXPECT_EQ(0u, recorder_[1].count(DiscoveryEvent::PARTICIPANT_LOST, prefixOf(0)));
  // Once A had B's publication, its publication reader acknowledged from behind it on: a reader
  // made again would ask from the first number.
  bool sawPublication = false;
  for (const AckNackBase &ack : ackNackBases_) {
    if (ack.writer != kPublicationsWriter || QEXNtpTime_compare(ack.at, added) < 0) continue;
    if (ack.base > 1) sawPublication = true;
    if (sawPublication) {
      EXPECT_GT(ack.base, 1) << "A's publication reader started again at " << DiscoveryHarness_seconds(ack.at) - 100
                             << " s";
    }
  }
  EXPECT_TRUE(sawPublication) << "A never acknowledged B's publication";

  // B goes with its farewell: A removes it, and B is still the one participant it discovered.
  EXPECT_TRUE(DiscoveryExchange_destroy(&writer_));
  const char *failed = DiscoveryHarness_destroy(&b());
  EXPECT_EQ(nullptr, failed) << failed;
  relay_.deliver(side_, 2, clock_.now);
  if (HasFatalFailure()) return;
  EXPECT_EQ(1u, recorder_[0].count(DiscoveryEvent::PARTICIPANT_LOST, prefixOf(1))) << "A did not take B's farewell";
  EXPECT_EQ(1u, recorder_[0].count(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixOf(1)));
  EXPECT_FALSE(DiscoveryExchange_remoteParticipantStamp(a(), prefixOf(1), nullptr));
}

}  // namespace
}  // namespace korvane::test
