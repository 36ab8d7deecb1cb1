// Another implementation's traffic through our discovery: the 90 datagrams of its capture, in the
// order they were sent, handed to a thread-less participant that has the GUID prefix of one of the
// capture's two participants (so that its namesake's datagrams are ignored as its own), with the
// plug-in manager, both discovery plug-ins and the liveliness channel. A transport that records
// what it is given catches everything we send back. What our discovery makes of the other
// participant is held against the tests' own reading of the capture (foreign_capture.h), and
// every datagram we send against the wire rules and the tests' own parameter-list decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "discovery/tests/system/discovery_exchange.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "discovery/tests/system/foreign_capture.h"
#include "netio/tests/fake_plugin.h"
#include "presentation/tests/participant_harness.h"
#include "protocol/tests/send_hook.h"
#include "protocol/tests/wire_rules.h"
#include "rtps/tests/interpreter_feed.h"

namespace korvane::test {
namespace {

// The capture's datagrams are handed over a tenth of a second apart: its participants' leases
// (10 s) cover the whole session.
constexpr uint32_t kGapFraction = 0x1999999A;

QEXNtpTime timeOfDatagram(size_t i) {
  const uint64_t fraction = static_cast<uint64_t>(kGapFraction) * i;
  return {static_cast<int32_t>(100 + (fraction >> 32)), static_cast<uint32_t>(fraction)};
}

std::string locatorText(const QEXNetioLocator &l) {
  const uint8_t *a = l.address.network_ordered_value;
  return std::to_string(a[12]) + "." + std::to_string(a[13]) + "." + std::to_string(a[14]) + "." +
         std::to_string(a[15]) + ":" + std::to_string(l.port);
}

bool sameGuid(const pltest::Guid &a, const MIGRtpsGuid &b) {
  return a.prefix[0] == b.prefix.hostId && a.prefix[1] == b.prefix.appId && a.prefix[2] == b.prefix.instanceId &&
         a.entity == b.objectId;
}

class ForeignTrafficTest : public ::testing::Test {
 protected:
  void SetUp() override {
    datagrams_ = disctest::capturedDatagrams();
    ASSERT_EQ(90u, datagrams_.size());
    const std::vector<MIGRtpsGuidPrefix> prefixes = disctest::capturedParticipants(datagrams_);
    ASSERT_EQ(2u, prefixes.size());
    theirs_ = prefixes[0];
    ours_ = prefixes[1];
    std::string error;
    std::optional<disctest::ForeignParticipant> f = disctest::foreignParticipant(datagrams_, theirs_, &error);
    ASSERT_TRUE(f.has_value()) << error;
    foreign_ = *f;

    clock_.now = timeOfDatagram(0);
    DiscoveryHarnessSettings s;
    s.prefix = ours_;
    s.domainId = 0;
    s.participantIndex = 0;
    s.ports = DiscoveryHarness_testPorts(7400, 0);
    s.passive = true;
    s.clock = &clock_.base;
    s.transport = udp_.plugin();
    s.leaseDuration = {10, 0};
    s.announcementPeriod = {1, 0};
    const char *failed = DiscoveryRecorder_startRecorded(&me_, s, &recorder_);
    ASSERT_EQ(nullptr, failed) << failed;
  }
  void TearDown() override {
    const char *failed = DiscoveryHarness_destroy(&me_);
    EXPECT_EQ(nullptr, failed) << failed;
  }

  COMMENDPassiveFacade *facade() { return static_cast<COMMENDPassiveFacade *>(me_.participant->facade); }
  // Datagram i at its time, then what is due by then.
  void receive(size_t i) {
    clock_.now = timeOfDatagram(i);
    parseDatagram(facade()->interpreter, datagrams_[i], clock_.now, me_.worker);
    COMMENDPassiveFacade_fireEvents(facade(), me_.worker);
  }

  std::vector<std::vector<char>> datagrams_;
  MIGRtpsGuidPrefix theirs_{}, ours_{};
  disctest::ForeignParticipant foreign_;
  ManualClock clock_;
  FakePlugin udp_{QEX_NETIO_LOCATOR_KIND_UDPv4, 32, 65507, "udpv4"};
  // Every datagram we send, against the wire rules. The periodic announcement to the domain
  // broadcast destination alone carries the alternate header magic "RTPX" (read like "RTPS" by
  // this system, dropped by other implementations, which learn of us from the announcements to
  // their own locators): it is checked as the RTPS message it otherwise is, and counted.
  WireRuleCheck wire_{{}};
  std::mutex rtpxMutex_;
  std::vector<SendDestination> rtpxDestinations_;
  SendHook hook_{udp_.plugin(), [this](const std::vector<unsigned char> &d, const SendDestination &to) {
                   std::vector<unsigned char> copy = d;
                   if (copy.size() >= 4 && std::memcmp(copy.data(), "RTPX", 4) == 0) {
                     std::memcpy(copy.data(), "RTPS", 4);
                     std::lock_guard<std::mutex> g(rtpxMutex_);
                     rtpxDestinations_.push_back(to);
                   }
                   wire_.check(copy, to);
                   return true;
                 }};
  DiscoveryParticipant me_;
  DiscoveryRecorder recorder_;
};

TEST_F(ForeignTrafficTest, ItsParticipantAndEndpointsAreDiscoveredKeptAliveAndRemovedInTheOrderItSaysGoodbye) {
  // The participant messages of the other participant (writer 0x000200c2) keep it alive: the
  // first one is in the datagram that follows its second batch of endpoint announcements.
  size_t firstMessage = datagrams_.size();
  for (const disctest::CapturedData &c : foreign_.data) {
    if (c.writer == disctest::kParticipantMessageWriter) firstMessage = std::min(firstMessage, c.datagram);
  }
  ASSERT_LT(firstMessage, datagrams_.size());
  for (size_t i = 0; i < datagrams_.size(); ++i) {
    receive(i);
    if (HasFatalFailure()) return;
    if (i == firstMessage) {
      // Its key names the sender itself: the sender's liveliness is refreshed.
      QEXNtpTime stamp{};
      ASSERT_TRUE(DiscoveryExchange_remoteParticipantStamp(me_, theirs_, &stamp)) << "datagram " << i;
      EXPECT_EQ(timeOfDatagram(i).sec, stamp.sec);
      EXPECT_EQ(timeOfDatagram(i).frac, stamp.frac);
    }
  }

  // The other participant, once, as it announced itself; our namesake not at all.
  const std::vector<DiscoveryEvent> found = recorder_.eventsOf(DiscoveryEvent::PARTICIPANT_DISCOVERED, theirs_);
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ(0x0110, found[0].vendorId);
  EXPECT_EQ(10, found[0].lease.sec);
  EXPECT_EQ(0u, found[0].lease.frac);
  EXPECT_EQ(0xfc3fu, found[0].endpointSet);
  std::vector<std::string> announced, recorded, announcedDefault, recordedDefault;
  for (const std::string &l : foreign_.locators) {
    if (l.rfind("50:", 0) == 0) announced.push_back(l.substr(3));         // metatraffic unicast
    if (l.rfind("49:", 0) == 0) announcedDefault.push_back(l.substr(3));  // default unicast
  }
  for (const QEXNetioLocator &l : found[0].metatrafficUnicast) recorded.push_back(locatorText(l));
  for (const QEXNetioLocator &l : found[0].defaultUnicast) recordedDefault.push_back(locatorText(l));
  EXPECT_EQ(announced, recorded);
  // Its vendor-range parameters are read by the header's vendor id, not as ours: the 0x8007 it
  // sends (our extended unicast locator) adds no locator.
  EXPECT_EQ(announcedDefault, recordedDefault);
  EXPECT_EQ(0u, recorder_.count(DiscoveryEvent::PARTICIPANT_DISCOVERED, ours_));

  // Its endpoints as remote writers and readers, with the names its announcements carry.
  std::vector<DiscoveryEvent> endpoints = recorder_.eventsOf(DiscoveryEvent::WRITER_DISCOVERED, theirs_);
  for (const DiscoveryEvent &e : recorder_.eventsOf(DiscoveryEvent::READER_DISCOVERED, theirs_)) endpoints.push_back(e);
  EXPECT_EQ(foreign_.endpoints.size(), endpoints.size());
  for (const disctest::ForeignEndpoint &f : foreign_.endpoints) {
    SCOPED_TRACE(f.topic + " " + std::to_string(f.guid.entity));
    int matches = 0;
    for (const DiscoveryEvent &e : endpoints) {
      if (!sameGuid(f.guid, e.guid)) continue;
      ++matches;
      EXPECT_EQ(f.isWriter, e.kind == DiscoveryEvent::WRITER_DISCOVERED);
      EXPECT_EQ(f.topic, e.topic);
      EXPECT_EQ(f.type, e.type);
      EXPECT_EQ(0x0110, e.vendorId);
    }
    EXPECT_EQ(1, matches);
  }

  // At the end its endpoints, then the participant, are disposed with serialized keys and no key
  // hash: each endpoint is removed, then the participant.
  const std::vector<DiscoveryEvent> events = recorder_.events();
  size_t participantLost = events.size();
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == DiscoveryEvent::PARTICIPANT_LOST && MIGRtpsGuidPrefix_equals(events[i].guid.prefix, theirs_)) {
      participantLost = i;
    }
  }
  ASSERT_LT(participantLost, events.size()) << "the participant was not removed";
  for (const disctest::ForeignEndpoint &f : foreign_.endpoints) {
    bool lostBefore = false;
    for (size_t i = 0; i < participantLost; ++i) {
      lostBefore = lostBefore || (events[i].kind == DiscoveryEvent::ENDPOINT_LOST && sameGuid(f.guid, events[i].guid));
    }
    EXPECT_TRUE(lostBefore) << "endpoint " << std::hex << f.guid.entity << " was not removed before its participant";
  }
  EXPECT_FALSE(DiscoveryExchange_remoteParticipantStamp(me_, theirs_, nullptr));

  // What we sent on the way: standard RTPS, our discovery data decoding by the tests' own reading.
  EXPECT_GT(wire_.datagrams(), 0);
  EXPECT_EQ(0, wire_.violations()) << wire_.summary();
  std::vector<FakeSend> sent;
  {
    std::lock_guard<std::mutex> g(udp_.mutex);
    sent = udp_.sends;
  }
  int discoveryData = 0;
  for (const FakeSend &s : sent) {
    const std::vector<unsigned char> d(s.bytes.begin(), s.bytes.end());
    WireHeader header{};
    std::string error;
    if (d.size() == 16) continue;  // the transport's reachability ping
    std::vector<unsigned char> copy = d;
    if (copy.size() >= 4 && std::memcmp(copy.data(), "RTPX", 4) == 0) std::memcpy(copy.data(), "RTPS", 4);
    ASSERT_TRUE(walkRtpsDatagram(copy, &header, &error, [](const WireSubmessage &) {})) << error;
    const std::vector<std::vector<char>> one = {std::vector<char>(copy.begin(), copy.end())};
    const std::vector<disctest::CapturedData> data = disctest::capturedData(one, ours_, &error);
    EXPECT_TRUE(error.empty()) << error;
    for (const disctest::CapturedData &c : data) {
      if ((c.writer != disctest::kParticipantAnnouncer && c.writer != disctest::kPublicationAnnouncer &&
           c.writer != disctest::kSubscriptionAnnouncer) ||
          c.payload.empty()) {
        continue;
      }
      std::string why;
      EXPECT_TRUE(pltest::decode(c.payload, true, false, &why).has_value())
          << "writer " << std::hex << c.writer << " sequence number " << std::dec << c.sequenceNumber << ": " << why;
      ++discoveryData;
    }
    EXPECT_EQ(0x0F01, header.vendorId);
  }
  EXPECT_GT(discoveryData, 0) << "we announced nothing";
  std::lock_guard<std::mutex> g(rtpxMutex_);
  for (const SendDestination &to : rtpxDestinations_) {
    EXPECT_EQ(0, std::memcmp(&to.address.network_ordered_value[12], kDomainBroadcastAddress, 4))
        << "an RTPX message to another destination than the domain broadcast";
    EXPECT_EQ(me_.settings.ports.metatrafficMulticast, to.port);
  }
}

}  // namespace
}  // namespace korvane::test
