// A participant with authentication on signs its participant announcements: a thread-less harness
// participant, on a transport that records what it is given, with a scripted security suite. Each
// announcement DATA carries in its inline QoS a sample signature (0x8019) of the participant's
// session nonce and the signature the suite made over the sample's epoch, nonce, status info and
// hash; a participant without authentication announces no signature. Everything sent keeps to
// the wire rules.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "discovery/spdp/spdp_plugin.h"
#include "discovery/tests/fixtures/discovery_harness.h"
#include "netio/tests/fake_plugin.h"
#include "presentation/tests/fixtures/scripted_security_suite.h"
#include "presentation/tests/participant_harness.h"
#include "protocol/tests/send_hook.h"
#include "protocol/tests/wire_rules.h"

namespace korvane::test {
namespace {

constexpr uint16_t kPidSampleSignature = 0x8019;

// The sample signature parameter of one announcement DATA, as sent.
struct SentSignature {
  uint64_t epoch = 0;
  uint32_t nonce = 0;
  std::string value;
};

class SignedAnnouncements : public ::testing::Test {
 protected:
  // Makes and enables the participant, with authentication on when secure.
  void start(bool secure) {
    security_.forwarder = &suite_.table;
    security_.localInterceptorHandle = reinterpret_cast<PRESSecurityHandle>(0x1100);
    security_.identityHandle = reinterpret_cast<PRESSecurityHandle>(0x1200);
    security_.permissionsHandle = reinterpret_cast<PRESSecurityHandle>(0x1300);
    clock_.now = {100, 0};
    DiscoveryHarnessSettings s;
    s.prefix = {0x4b4f5451, 0x0A0B0C0D, 1};
    s.ports = DiscoveryHarness_testPorts(7400, 0);
    s.domainBroadcast = false;
    s.passive = true;
    s.clock = &clock_.base;
    s.transport = udp_.plugin();
    s.announcementPeriod = {1, 0};
    s.participantDiscoveryOnly = true;
    s.peers.push_back(DiscoveryHarness_udpv4(htonl(INADDR_LOOPBACK), 7999));
    s.security = secure ? &security_ : nullptr;
    const char *failed = DiscoveryHarness_create(&me_, s);
    if (failed == nullptr) failed = DiscoveryHarness_enable(&me_);
    ASSERT_EQ(nullptr, failed) << failed;
  }
  void TearDown() override {
    const char *failed = DiscoveryHarness_destroy(&me_);
    EXPECT_EQ(nullptr, failed) << failed;
  }

  // Lets the participant announce itself for a few periods.
  void announceForAWhile() {
    auto *facade = static_cast<COMMENDPassiveFacade *>(me_.participant->facade);
    for (int i = 0; i < 8; ++i) {
      clock_.now.sec += 1;
      COMMENDPassiveFacade_fireEvents(facade, me_.worker);
    }
  }

  // What each announcement DATA carried as its sample signature (empty value and nonce 0 when
  // it had none), in the order they were sent.
  std::vector<SentSignature> announcementSignatures(int *announcements) {
    std::lock_guard<std::mutex> lock(mutex_);
    *announcements = announcements_;
    return signatures_;
  }

  void onSent(const std::vector<unsigned char> &d, const SendDestination &to) {
    wire_.check(d, to);
    WireHeader header{};
    std::string error;
    walkRtpsDatagram(d, &header, &error, [&](const WireSubmessage &s) {
      if (s.id != 0x15 || s.length < 20 || wireEntity(s, 8) != DISC_SPDP_ANNOUNCER_OBJECT_ID) return;
      std::lock_guard<std::mutex> lock(mutex_);
      ++announcements_;
      if ((s.flags & 0x02) == 0) return;
      uint32_t at = 4 + wireU16(s, 2);
      while (at + 4 <= s.length) {
        const uint16_t pid = wireU16(s, at), len = wireU16(s, at + 2);
        at += 4;
        if (pid == 0x0001 || at + len > s.length) break;
        if (pid == kPidSampleSignature && len >= 16) {
          SentSignature sig;
          sig.epoch = static_cast<uint64_t>(wireU32(s, at + 4)) << 32 | wireU32(s, at);
          sig.nonce = wireU32(s, at + 8);
          const uint32_t length = wireU32(s, at + 12);
          if (16 + length <= len) sig.value.assign(reinterpret_cast<const char *>(s.body + at + 16), length);
          signatures_.push_back(sig);
        }
        at += len;
      }
    });
  }

  ManualClock clock_;
  ScriptedSecuritySuite suite_;
  PRESParticipantSecurity security_{};
  FakePlugin udp_{QEX_NETIO_LOCATOR_KIND_UDPv4, 32, 65507, "udpv4"};
  WireRuleCheck wire_{{}};
  std::mutex mutex_;
  int announcements_ = 0;
  std::vector<SentSignature> signatures_;
  SendHook hook_{udp_.plugin(), [this](const std::vector<unsigned char> &d, const SendDestination &to) {
                   onSent(d, to);
                   return true;
                 }};
  DiscoveryParticipant me_;
};

TEST_F(SignedAnnouncements, EachAnnouncementCarriesTheSessionNonceAndTheSuitesSignature) {
  start(true);
  if (HasFatalFailure()) return;
  announceForAWhile();
  int announcements = 0;
  const std::vector<SentSignature> signatures = announcementSignatures(&announcements);
  ASSERT_GE(announcements, 2) << "the participant did not announce itself";
  ASSERT_EQ(size_t(announcements), signatures.size()) << "an announcement went out unsigned";
  const uint32_t nonce = PRESParticipant_getSessionNonce(me_.participant);
  EXPECT_NE(0u, nonce);
  for (const SentSignature &s : signatures) {
    EXPECT_EQ(nonce, s.nonce);
    EXPECT_EQ(std::string(ScriptedSecuritySuite::kTag, sizeof ScriptedSecuritySuite::kTag), s.value);
  }
  // What the suite signed: the announcement's epoch and the nonce, big-endian, then status info
  // 0 (alive) and the sample's hash.
  const std::vector<ScriptedCall> signs = suite_.callsTo("privateSign");
  ASSERT_FALSE(signs.empty());
  std::set<uint64_t> signedEpochs;
  for (const ScriptedCall &c : signs) {
    ASSERT_EQ(32u, c.messageIn.size());
    const auto *b = reinterpret_cast<const unsigned char *>(c.messageIn.data());
    uint64_t epoch = 0;
    for (int i = 0; i < 8; ++i) epoch = epoch << 8 | b[i];
    signedEpochs.insert(epoch);
    EXPECT_EQ(nonce, uint32_t(b[8]) << 24 | uint32_t(b[9]) << 16 | uint32_t(b[10]) << 8 | b[11]);
    EXPECT_EQ(0u, uint32_t(b[12]) << 24 | uint32_t(b[13]) << 16 | uint32_t(b[14]) << 8 | b[15]);
  }
  for (const SentSignature &s : signatures) {
    EXPECT_EQ(1u, signedEpochs.count(s.epoch)) << "an announcement carries an epoch the suite never signed";
  }
  EXPECT_EQ(0, wire_.violations()) << wire_.summary();
}

TEST_F(SignedAnnouncements, WithoutAuthenticationNothingIsSigned) {
  start(false);
  if (HasFatalFailure()) return;
  announceForAWhile();
  int announcements = 0;
  EXPECT_TRUE(announcementSignatures(&announcements).empty());
  EXPECT_GE(announcements, 2) << "the participant did not announce itself";
  EXPECT_EQ(0, suite_.count("privateSign"));
  EXPECT_EQ(0, wire_.violations()) << wire_.summary();
}

}  // namespace
}  // namespace korvane::test
