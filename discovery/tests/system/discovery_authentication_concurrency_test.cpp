// Discovery with authentication on: two participants with discovery on UDPv4 loopback, A and B,
// each with a scripted security suite and the built-in channels of the handshake and the token
// exchange, find each other by their (signed) participant announcements, authenticate each other
// through the handshake the suites script, and only then go on with endpoint discovery: each has
// its secure endpoint discovery endpoints and announces them (0x000F0000), and the peer's endpoint
// discovery takes it with them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "discovery/sedp/sedp_plugin.h"
#include "discovery/tests/system/discovery_exchange.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/tests/fixtures/builtin_channels.h"
#include "presentation/tests/fixtures/sample_exchange.h"
#include "presentation/tests/fixtures/scripted_security_suite.h"
#include "presentation/tests/fixtures/suite_on_the_wire.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {
namespace {

// One side: its suite and local security handles, the participant, its built-in channels, what its
// discovery saw and its user endpoint.
struct SecureSide {
  const char *name = "";
  ScriptedSecuritySuite suite;
  PRESParticipantSecurity security{};
  DiscoveryParticipant discovery;
  BuiltinChannels channels;
  DiscoveryRecorder recorder;
  bool channelsMade = false;
};

DiscoveryHarnessSettings settingsOf(uint32_t base, int index, const PRESParticipantSecurity *security,
                                    QEXNtpTime lease) {
  DiscoveryHarnessSettings s;
  s.prefix = {0x4b4f5441, static_cast<uint32_t>(getpid()), static_cast<uint32_t>(index + 1)};
  s.participantIndex = index;
  s.ports = DiscoveryHarness_testPorts(base, index);
  s.domainBroadcast = false;
  s.peers.push_back(
      DiscoveryHarness_udpv4(htonl(INADDR_LOOPBACK), DiscoveryHarness_testPorts(base, 1 - index).metatrafficUnicast));
  s.leaseDuration = lease;
  s.security = security;
  // Protected submessages cross the wire in the secure submessage form.
  s.protectSubmessages = true;
  return s;
}

// A copy of the participant's record of the peer; false when it has none.
bool peerRecord(DiscoveryParticipant &me, const MIGRtpsGuidPrefix &peer, PRESRemoteParticipantRW *rw) {
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(me.worker, me.participant->remoteParticipantCursorPerWorker->_objectPerWorker));
  if (c == nullptr || !REDACursor_start(c, nullptr)) return false;
  const bool found =
      REDACursor_gotoKeyEqual(c, nullptr, &peer) && REDACursor_copyReadWriteArea(c, nullptr, rw, sizeof *rw, 0, 0);
  REDACursor_finish(c);
  return found;
}

// The security state of the participant's record of the peer; -1 when it has none.
int32_t peerState(DiscoveryParticipant &me, const MIGRtpsGuidPrefix &peer) {
  PRESRemoteParticipantRW rw{};
  return peerRecord(me, peer, &rw) ? rw.security.state : -1;
}

class DiscoveryAuthentication : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = DiscoveryHarness_claimTestPorts();
    ASSERT_NE(0u, base_);
    sides_[0].name = "A";
    sides_[1].name = "B";
    for (int i = 0; i < 2; ++i) {
      SecureSide &s = sides_[i];
      s.security.forwarder = &s.suite.table;
      s.security.localInterceptorHandle = reinterpret_cast<PRESSecurityHandle>(0x1100 + 0x10 * i);
      s.security.identityHandle = reinterpret_cast<PRESSecurityHandle>(0x1200 + 0x10 * i);
      s.security.permissionsHandle = reinterpret_cast<PRESSecurityHandle>(0x1300 + 0x10 * i);
      s.security.isDiscoveryProtected = 1;
      // Every endpoint the participant makes answers with the attributes its property gave.
      s.suite.setDefault("getEndpointAttributes", {.result = 1, .attributes = 0});
      putSuiteOnTheWire(s.suite);
    }
    scriptHandshake();
  }

  // The handshake as the suites script it: A leads (its pre-authentication gives a
  // handshake handle and "REQ"), B replies "REP", A finishes with "FIN"; both authorize with a
  // tokens message "PTOK".
  void scriptHandshake() {
    ScriptedSecuritySuite &a = sides_[0].suite;
    ScriptedSecuritySuite &b = sides_[1].suite;
    a.script("getPreAuthenticatedRemoteParticipantSecurityState",
             {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REQ", .handshakeHandle = true}});
    b.script("getPreAuthenticatedRemoteParticipantSecurityState", {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE}});
    b.script("beginHandshakeReply",
             {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REP", .handshakeHandle = true}});
    a.script("processHandshake", {{.result = PRES_VALIDATION_OK_FINAL_MESSAGE, .message = "FIN"}});
    b.script("processHandshake", {{.result = PRES_VALIDATION_OK}});
    for (ScriptedSecuritySuite *s : {&a, &b}) {
      s->script("getAuthenticatedRemoteParticipantSecurityState", {{.result = 1, .message = "PTOK"}});
    }
  }

  // Makes both participants with their channels and starts them.
  void start(QEXNtpTime lease = {30, 0}) {
    for (int i = 0; i < 2; ++i) {
      SecureSide &s = sides_[i];
      const char *failed = DiscoveryHarness_create(&s.discovery, settingsOf(base_, i, &s.security, lease));
      if (failed == nullptr) {
        failed = s.recorder.attach(s.discovery.manager, &s.discovery.service->_parent, kDiscoveryHarnessServiceId,
                                   s.discovery.worker);
      }
      ASSERT_EQ(nullptr, failed) << s.name << ": " << failed;
      // The channels are made on the enabled participant, before it announces itself.
      s.discovery.beforeAnnouncing = [&s]() -> const char * {
        s.channels.create(s.discovery.participant, s.discovery.service, kDiscoveryHarnessServiceId,
                          s.discovery.worker);
        s.channelsMade = true;
        if (::testing::Test::HasFatalFailure()) return "built-in channels";
        s.channels.enable();
        return ::testing::Test::HasFatalFailure() ? "built-in channels enable" : nullptr;
      };
    }
    for (SecureSide &s : sides_) {
      const char *failed = DiscoveryHarness_enable(&s.discovery);
      ASSERT_EQ(nullptr, failed) << s.name << ": " << failed;
    }
  }

  void TearDown() override {
    for (DiscoveryExchange *e : {&writer_, &reader_}) EXPECT_TRUE(DiscoveryExchange_destroy(e));
    for (SecureSide &s : sides_) {
      if (s.discovery.participant != nullptr && s.discovery.enabled) {
        EXPECT_EQ(1, PRESParticipant_preShutdown(s.discovery.participant, s.discovery.worker)) << s.name;
      }
    }
    for (SecureSide &s : sides_) {
      if (s.channelsMade) s.channels.destroy();
      s.channelsMade = false;
    }
    for (SecureSide &s : sides_) {
      const char *failed = DiscoveryHarness_destroy(&s.discovery);
      EXPECT_EQ(nullptr, failed) << s.name << ": " << failed;
      // Every handle the suite gave out came back with the participant.
      for (const auto &[handle, slot] : s.suite.outstandingHandles()) {
        ADD_FAILURE() << s.name << ": a handle of " << slot << " was not given back";
      }
    }
  }
  ~DiscoveryAuthentication() override {
    for (SecureSide &s : sides_) takeSuiteOffTheWire(s.suite);
  }

  // Both sides hold the other admitted (7).
  void waitUntilAdmitted() {
    ASSERT_TRUE(DiscoveryExchange_waitUntil(
        [&] {
          return peerState(sides_[0].discovery, prefixOf(1)) == PRES_SECURITY_STATE_AUTHORIZED &&
                 peerState(sides_[1].discovery, prefixOf(0)) == PRES_SECURITY_STATE_AUTHORIZED;
        },
        15000))
        << "A holds B in " << peerState(sides_[0].discovery, prefixOf(1)) << ", B holds A in "
        << peerState(sides_[1].discovery, prefixOf(0));
  }

  // Both sides started, and on until each holds the other admitted.
  void startAdmitted(QEXNtpTime lease = {30, 0}) {
    start(lease);
    if (HasFatalFailure()) return;
    waitUntilAdmitted();
  }

  const MIGRtpsGuidPrefix &prefixOf(int i) const { return sides_[i].discovery.settings.prefix; }

  uint32_t base_ = 0;
  SecureSide sides_[2];
  DiscoveryExchange writer_, reader_;  // A's writer, B's reader
};

constexpr uint32_t kSubmessageProtected = 0x4;

TEST_F(DiscoveryAuthentication, PeersAuthenticateByTheHandshakeAndAnnounceTheirSecureDiscoveryEndpoints) {
  start();
  if (HasFatalFailure()) return;
  SecureSide &a = sides_[0];
  SecureSide &b = sides_[1];

  // The handshake admits each participant on the other's side.
  ASSERT_TRUE(DiscoveryExchange_waitUntil(
      [&] {
        return peerState(a.discovery, prefixOf(1)) == PRES_SECURITY_STATE_AUTHORIZED &&
               peerState(b.discovery, prefixOf(0)) == PRES_SECURITY_STATE_AUTHORIZED;
      },
      15000))
      << "A holds B in " << peerState(a.discovery, prefixOf(1)) << ", B holds A in "
      << peerState(b.discovery, prefixOf(0));
  EXPECT_EQ(1, a.suite.count("processHandshake"));
  EXPECT_EQ(1, b.suite.count("beginHandshakeReply"));
  EXPECT_EQ(1, b.suite.count("processHandshake"));
  for (SecureSide *s : {&a, &b}) {
    SCOPED_TRACE(s->name);
    EXPECT_EQ(1, s->suite.count("getAuthenticatedRemoteParticipantSecurityState"));
    // Each side's secure endpoint discovery endpoints exist.
    DISCSimpleEndpointDiscoveryPlugin *sedp = s->discovery.endpointDiscovery;
    ASSERT_NE(nullptr, sedp);
    EXPECT_NE(nullptr, sedp->_securePublicationAnnouncer);
    EXPECT_NE(nullptr, sedp->_securePublicationDetector);
    EXPECT_NE(nullptr, sedp->_secureSubscriptionAnnouncer);
    EXPECT_NE(nullptr, sedp->_secureSubscriptionDetector);
  }

  // Each announced the secure endpoint discovery endpoints, and the peer took them.
  ASSERT_TRUE(DiscoveryExchange_waitUntil(
      [&] {
        for (int i = 0; i < 2; ++i) {
          bool seen = false;
          for (const DiscoveryEvent &e : sides_[i].recorder.events()) {
            seen = seen || (e.kind == DiscoveryEvent::PARTICIPANT_DISCOVERED &&
                            std::memcmp(&e.guid.prefix, &prefixOf(1 - i), sizeof(MIGRtpsGuidPrefix)) == 0 &&
                            (e.endpointSet & DISC_SEDP_SECURE_BUILTIN_ENDPOINT_MASK) ==
                                DISC_SEDP_SECURE_BUILTIN_ENDPOINT_MASK);
          }
          if (!seen) return false;
        }
        return true;
      },
      15000))
      << "a peer's secure endpoint discovery endpoints were not announced";
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sides_[i].name);
    // Endpoint discovery was offered the peer once, when it was authenticated.
    EXPECT_EQ(1u, sides_[i].recorder.eventsOf(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixOf(1 - i)).size());
    // The peer's secure announcers and detectors are the service's remote endpoints.
    PRESPsService *service = sides_[i].discovery.service;
    REDAWorker *worker = sides_[i].discovery.worker;
    for (uint32_t oid : {DISC_SEDP_SECURE_PUBLICATION_WRITER_OID, DISC_SEDP_SECURE_SUBSCRIPTION_WRITER_OID}) {
      EXPECT_TRUE(DiscoveryExchange_waitUntil(
          [&] { return tableHoldsGuid(worker, service->tables.remoteWriterCursor[0], MIGRtpsGuid{prefixOf(1 - i), oid}); },
          15000))
          << std::hex << oid;
    }
    for (uint32_t oid : {DISC_SEDP_SECURE_PUBLICATION_READER_OID, DISC_SEDP_SECURE_SUBSCRIPTION_READER_OID}) {
      EXPECT_TRUE(DiscoveryExchange_waitUntil(
          [&] { return tableHoldsGuid(worker, service->tables.remoteReaderCursor[0], MIGRtpsGuid{prefixOf(1 - i), oid}); },
          15000))
          << std::hex << oid;
    }
  }

  // Endpoint discovery with the admitted peer leaves it admitted.
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, peerState(a.discovery, prefixOf(1)));
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, peerState(b.discovery, prefixOf(0)));
}

// An admitted peer keeps being announced: its announcements (and its secure liveliness) keep it
// alive well past its lease.
TEST_F(DiscoveryAuthentication, AnAdmittedPeerOutlivesItsLease) {
  startAdmitted({3, 0});
  if (HasFatalFailure()) return;
  // Three leases later both are still admitted, and neither lost the other.
  std::this_thread::sleep_for(std::chrono::seconds(9));
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, peerState(sides_[0].discovery, prefixOf(1)));
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, peerState(sides_[1].discovery, prefixOf(0)));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sides_[i].name);
    EXPECT_TRUE(sides_[i].recorder.eventsOf(DiscoveryEvent::PARTICIPANT_LOST, prefixOf(1 - i)).empty());
  }
}

// With both admitted, a protected writer on A and a protected reader on B are announced over the
// secure endpoint discovery endpoints, match once their tokens have passed, and carry samples
// through the suites' transforms.
TEST_F(DiscoveryAuthentication, AProtectedWriterAndReaderMatchOverTheSecureEndpointDiscovery) {
  startAdmitted();
  if (HasFatalFailure()) return;
  SecureSide &a = sides_[0];
  SecureSide &b = sides_[1];
  const char *failed = DiscoveryExchange_makeTopic(&writer_, &a.discovery);
  if (failed == nullptr) failed = DiscoveryExchange_makeEndpoint(&writer_, true, kSubmessageProtected);
  if (failed == nullptr) failed = DiscoveryExchange_makeTopic(&reader_, &b.discovery);
  if (failed == nullptr) failed = DiscoveryExchange_makeEndpoint(&reader_, false, kSubmessageProtected);
  ASSERT_EQ(nullptr, failed) << failed;

  ASSERT_TRUE(DiscoveryExchange_waitUntil(
      [&] { return DiscoveryExchange_matchedCount(writer_) == 1 && DiscoveryExchange_matchedCount(reader_) == 1; },
      20000))
      << "writer matched " << DiscoveryExchange_matchedCount(writer_) << ", reader matched "
      << DiscoveryExchange_matchedCount(reader_);
  // Each learnt of the other's endpoint from the secure endpoint discovery writers.
  EXPECT_EQ(1u, b.recorder.eventsOf(DiscoveryEvent::WRITER_DISCOVERED, prefixOf(0)).size());
  EXPECT_EQ(1u, a.recorder.eventsOf(DiscoveryEvent::READER_DISCOVERED, prefixOf(1)).size());
  // The endpoints' own tokens went both ways.
  EXPECT_GE(b.suite.count("setRemoteDataWriterInterceptorState"), 1);
  EXPECT_GE(a.suite.count("setRemoteDataReaderInterceptorState"), 1);

  constexpr int kSamples = 10;
  for (int i = 1; i <= kSamples; ++i) {
    int failReason = 0;
    ASSERT_EQ(1, writeTestSample(writer_.endpoint, DiscoveryExchange_sample(i, 1), a.discovery.worker, &failReason))
        << std::hex << failReason;
  }
  std::vector<Arrival> arrivals;
  ASSERT_TRUE(DiscoveryExchange_waitUntil(
      [&] {
        EXPECT_GE(takeAvailable(reader_.endpoint, &arrivals, b.discovery.worker), 0);
        return arrivals.size() >= static_cast<size_t>(kSamples);
      },
      20000))
      << arrivals.size() << " samples arrived";
  ASSERT_EQ(static_cast<size_t>(kSamples), arrivals.size());
  for (int i = 0; i < kSamples; ++i) EXPECT_EQ(i + 1, arrivals[i].value);
  // They crossed the wire protected.
  EXPECT_GE(a.suite.count("transformOutgoingDataWriterSubmessage"), kSamples);
  EXPECT_GE(b.suite.count("transformIncomingDataWriterSubmessage"), kSamples);
  EXPECT_EQ(1, DiscoveryExchange_matchedCount(writer_));
  EXPECT_EQ(1, DiscoveryExchange_matchedCount(reader_));
}

// An admitted peer's changed announcement is checked against what it was admitted with: the new
// sample, signed by its announcer, is verified with the peer's suite before it is taken.
TEST_F(DiscoveryAuthentication, AChangedAnnouncementOfAnAdmittedPeerIsVerifiedBeforeItIsTaken) {
  startAdmitted();
  if (HasFatalFailure()) return;
  SecureSide &a = sides_[0];
  SecureSide &b = sides_[1];
  const int signedBefore = a.suite.count("privateSign");
  const int verifiedBefore = b.suite.count("verifyPrivateSignature");
  PRESRemoteParticipantRW before{};
  ASSERT_TRUE(peerRecord(b.discovery, prefixOf(0), &before));
  const PRESSampleHash hashBefore = before.sampleHash;

  PRESParticipantProperty p{};
  ASSERT_EQ(1, PRESParticipant_getProperty(a.discovery.participant, &p, a.discovery.worker));
  uint8_t data[] = {0x5A, 0x17};
  p.parameter.userData = {2, 2, data};
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_setProperty(a.discovery.participant, &failReason, &p, a.discovery.worker))
      << std::hex << failReason;

  EXPECT_TRUE(DiscoveryExchange_waitUntil([&] { return a.suite.count("privateSign") > signedBefore; }, 10000))
      << "A did not sign its changed announcement";
  ASSERT_TRUE(DiscoveryExchange_waitUntil(
      [&] { return b.suite.count("verifyPrivateSignature") > verifiedBefore; }, 10000))
      << "B never verified A's changed announcement";
  // B took the changed sample: its record holds the new sample's hash.
  EXPECT_TRUE(DiscoveryExchange_waitUntil(
      [&] {
        PRESRemoteParticipantRW rw{};
        return peerRecord(b.discovery, prefixOf(0), &rw) && PRESSampleHash_compare(&rw.sampleHash, &hashBefore) != 0;
      },
      10000))
      << "B did not take A's changed announcement";
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, peerState(b.discovery, prefixOf(0)));
}

}  // namespace
}  // namespace korvane::test
