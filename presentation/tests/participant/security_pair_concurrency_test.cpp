// The security channels of two whole participants on UDPv4 loopback, A and B, each with the
// built-in channel endpoints the function interface makes (presentation/tests/fixtures/
// builtin_channels.h): what one participant writes through its security channel or its
// service-request writer reaches the other's reader and is handed to the other participant with
// the service id its channel gives, its writer and its sample hash. With a scripted security
// suite on each participant (presentation/tests/fixtures/scripted_security_suite.h), the
// authentication handshake runs over those channels between the two.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "containers/cursor.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/remote/remote_participant_removal.h"
#include "presentation/participant/remote/secure_builtin_endpoints.h"
#include "presentation/tests/fixtures/builtin_channels.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/scripted_security_suite.h"
#include "presentation/tests/fixtures/suite_on_the_wire.h"

namespace korvane::test {
namespace {

class SecurityPair : public ParticipantPairTest {
 protected:
  void SetUp() override {
    ParticipantPairTest::SetUp();
    if (HasFatalFailure()) return;
    for (auto [side, channels] : {std::pair{&a_, &channelsA_}, std::pair{&b_, &channelsB_}}) {
      channels->create(side->participant, side->service, kPairServiceId, worker_);
      ASSERT_FALSE(HasFatalFailure()) << side->name << "\n" << log_.text();
      channels->enable();
      ASSERT_FALSE(HasFatalFailure()) << side->name << "\n" << log_.text();
    }
  }
  void TearDown() override {
    // Each side's record of its peer goes first: its security record gives its samples back to
    // the channel, which goes next.
    for (auto [side, peer] : {std::pair{&a_, &b_}, std::pair{&b_, &a_}}) {
      if (side->participant == nullptr) continue;
      const PRESRemoteParticipantKey key = peer->guid.prefix;
      int reason = 0;
      PRESParticipant_removeRemoteParticipantWithEndpoints(side->participant, &reason, &key, worker_);
      int canBeDeleted = 0;
      REDADatabase_cleanup(side->database(), &canBeDeleted, worker_);
    }
    wakeParticipants();
    channelsA_.destroy();
    channelsB_.destroy();
    ParticipantPairTest::TearDown();
  }

  // Each participant told of the other's stateless message reader, as the assertion of a
  // participant with an identity token does.
  void assertAuthenticationEndpoints() {
    for (auto [side, peer] : {std::pair{&a_, &b_}, std::pair{&b_, &a_}}) {
      int reason = 0;
      const PRESRemoteParticipantProperty p = announcementOf(*peer);
      ASSERT_EQ(1, PRESParticipant_assertAuthenticationEndpoints(side->participant, &reason, &peer->guid.prefix,
                                                                 &p.parameter, worker_))
          << std::hex << reason << "\n"
          << log_.text();
    }
  }

  BuiltinChannels channelsA_, channelsB_;
};

// The pair with authentication on: each participant made with its own scripted suite and an
// authentication time-out of 2 s, each told of the other with an identity token.
class AuthenticatingPair : public SecurityPair {
 protected:
  static constexpr int kTimeoutSeconds = 2;

  AuthenticatingPair() {
    for (auto [side, suite, security] :
         {std::tuple{&a_, &suiteA_, &securityA_}, std::tuple{&b_, &suiteB_, &securityB_}}) {
      putSuiteOnTheWire(*suite);
      security->forwarder = &suite->table;
      security->identityHandle = kLocalIdentity;
      side->security = security;
      // Matching reads the remote participant's security record while it holds the remote
      // endpoint's record: with separate areas that is refused (the area order), so these runs use
      // the participant's shared-area setting.
      side->sharedAreas = true;
      side->adjustProperty = [this](PRESParticipantProperty *p) {
        p->parameter.properties = {1, 1, &timeoutProperty_, 0, 0, nullptr};
        // As the function interface sets up a participant with plug-ins that protect submessages.
        p->facadeProperty.generatorProperty.submessageProtectionEnabled = 1;
        p->facadeProperty.interpreterProperty.decodeEnabled = 1;
      };
    }
  }

  void TearDown() override {
    SecurityPair::TearDown();
    for (auto [name, suite] : {std::pair{"A", &suiteA_}, std::pair{"B", &suiteB_}}) {
      for (const auto &[handle, slot] : suite->outstandingHandles()) {
        ADD_FAILURE() << name << ": a handle of " << slot << " was never given back";
      }
    }
  }
  ~AuthenticatingPair() override {
    takeSuiteOffTheWire(suiteA_);
    takeSuiteOffTheWire(suiteB_);
  }

  // Peer asserted to side as discovery asserts a participant that announces an identity token; 1
  // when it is recorded, admitted or pending its authentication.
  int assertWithIdentityToken(PairParticipant *side, const PairParticipant &peer) {
    PRESRemoteParticipantProperty p = announcementOf(peer);
    p.parameter.identityToken.classId = identityClass_;
    const PRESRemoteParticipantKey key = peer.guid.prefix;
    int reason = 0;
    const int ok = PRESParticipant_assertRemoteParticipantWithDefaultVerifiedProperty(side->participant, &reason,
                                                                                      &p.parameter, &key, &p, worker_) ||
                   reason == PRES_RETCODE_NOT_ADMITTED;
    EXPECT_TRUE(ok) << side->name << " " << std::hex << reason << "\n" << log_.text();
    return ok ? 1 : 0;
  }

  // The state of side's primary security record of peer; -1 when side holds no record of it.
  int32_t stateOf(PairParticipant *side, const PairParticipant &peer) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, side->participant->remoteParticipantCursorPerWorker->_objectPerWorker));
    PRESRemoteParticipantRW rw{};
    if (c == nullptr || !REDACursor_start(c, nullptr)) return -1;
    const bool found = REDACursor_gotoKeyEqual(c, nullptr, &peer.guid.prefix) &&
                       REDACursor_copyReadWriteArea(c, nullptr, &rw, static_cast<int>(sizeof rw), 0, 0);
    REDACursor_finish(c);
    return found ? rw.security.state : -1;
  }

  // The "dds.sec.auth" messages that reached the peer's stateless reader from side so far.
  static size_t authMessagesFrom(BuiltinChannels &peerChannels, const PairParticipant &side) {
    size_t n = 0;
    for (const BuiltinChannelDispatch &d : peerChannels.dispatches()) {
      if (d.serviceId == PRES_SECURITY_CHANNEL_AUTH && d.writer.prefix.hostId == side.guid.prefix.hostId &&
          d.writer.prefix.instanceId == side.guid.prefix.instanceId) {
        ++n;
      }
    }
    return n;
  }

  // The calls of the handshake and of the authorization that follows it, in order.
  static std::vector<std::string> handshakeCalls(const ScriptedSecuritySuite &suite) {
    static const char *const kSlots[] = {"getPreAuthenticatedRemoteParticipantSecurityState", "beginHandshakeReply",
                                         "processHandshake", "verifyRemoteParticipantTrustedState",
                                         "getAuthenticatedRemoteParticipantSecurityState",
                                         "setRemoteParticipantInterceptorState"};
    std::vector<std::string> out;
    for (const std::string &name : suite.slotNames(false)) {
      for (const char *slot : kSlots) {
        if (name == slot) out.push_back(name);
      }
    }
    return out;
  }

  // What each suite was called for and what each participant's readers took, for a failure's
  // message.
  std::string describe() {
    std::string out;
    for (auto [name, suite, channels] :
         {std::tuple{"A", &suiteA_, &channelsA_}, std::tuple{"B", &suiteB_, &channelsB_}}) {
      out += std::string(name) + " calls:";
      for (const std::string &slot : suite->slotNames(false)) out += " " + slot;
      out += "\n" + std::string(name) + " took:";
      for (const BuiltinChannelDispatch &d : channels->dispatches()) {
        out += " " + std::to_string(d.serviceId) + "/" + d.data + "=" + std::to_string(d.result);
      }
      out += "\n";
    }
    return out;
  }

  static inline const PRESSecurityHandle kLocalIdentity = reinterpret_cast<PRESSecurityHandle>(0x1D0);
  ScriptedSecuritySuite suiteA_, suiteB_;
  PRESParticipantSecurity securityA_{}, securityB_{};
  PRESProperty timeoutProperty_{const_cast<char *>("dds.participant.trust_plugins.authentication_timeout.sec"),
                                const_cast<char *>("2"), 0};
  char identityClass_[32] = "DDS:Auth:PKI-DH:1.0";
};

TEST_F(AuthenticatingPair, HandshakeReachesStateSevenOnBothSides) {
  // A begins with "REQ"; B replies "REP"; A's "FIN" is final; both then authorize with "PTOK".
  suiteA_.script("getPreAuthenticatedRemoteParticipantSecurityState",
                 {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REQ", .handshakeHandle = true}});
  suiteB_.script("getPreAuthenticatedRemoteParticipantSecurityState",
                 {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE}});
  suiteB_.script("beginHandshakeReply",
                 {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REP", .handshakeHandle = true}});
  suiteA_.script("processHandshake", {{.result = PRES_VALIDATION_OK_FINAL_MESSAGE, .message = "FIN"}});
  suiteB_.script("processHandshake", {{.result = PRES_VALIDATION_OK}});
  for (ScriptedSecuritySuite *suite : {&suiteA_, &suiteB_}) {
    suite->script("getAuthenticatedRemoteParticipantSecurityState", {{.result = 1, .message = "PTOK"}});
  }
  // B first, so that A's "REQ" finds B's record waiting for it.
  ASSERT_EQ(1, assertWithIdentityToken(&b_, a_));
  ASSERT_EQ(1, assertWithIdentityToken(&a_, b_));

  ASSERT_TRUE(waitUntil([&] {
    return stateOf(&a_, b_) == PRES_SECURITY_STATE_AUTHORIZED && stateOf(&b_, a_) == PRES_SECURITY_STATE_AUTHORIZED &&
           suiteA_.count("setRemoteParticipantInterceptorState") > 0 &&
           suiteB_.count("setRemoteParticipantInterceptorState") > 0;
  }, 10000)) << "A holds B in " << stateOf(&a_, b_) << ", B holds A in " << stateOf(&b_, a_) << "\n"
             << describe() << log_.text();

  const std::vector<std::string> initiator = {"getPreAuthenticatedRemoteParticipantSecurityState", "processHandshake",
                                              "verifyRemoteParticipantTrustedState",
                                              "getAuthenticatedRemoteParticipantSecurityState",
                                              "setRemoteParticipantInterceptorState"};
  const std::vector<std::string> replier = {"getPreAuthenticatedRemoteParticipantSecurityState", "beginHandshakeReply",
                                            "processHandshake", "verifyRemoteParticipantTrustedState",
                                            "getAuthenticatedRemoteParticipantSecurityState",
                                            "setRemoteParticipantInterceptorState"};
  EXPECT_EQ(initiator, handshakeCalls(suiteA_));
  EXPECT_EQ(replier, handshakeCalls(suiteB_));
  // Each saw the peer's messages and named the peer.
  const auto only = [](const ScriptedSecuritySuite &suite, const char *slot) {
    const std::vector<ScriptedCall> calls = suite.callsTo(slot);
    EXPECT_EQ(1u, calls.size()) << slot;
    return calls.empty() ? ScriptedCall{} : calls.front();
  };
  const ScriptedCall reply = only(suiteB_, "beginHandshakeReply");
  EXPECT_EQ("REQ", reply.messageIn);
  EXPECT_EQ(0, std::memcmp(&a_.guid.prefix, &reply.remote, sizeof a_.guid.prefix));
  const ScriptedCall processed = only(suiteA_, "processHandshake");
  EXPECT_EQ("REP", processed.messageIn);
  EXPECT_EQ(0, std::memcmp(&b_.guid.prefix, &processed.remote, sizeof b_.guid.prefix));
  EXPECT_EQ("FIN", only(suiteB_, "processHandshake").messageIn);
  EXPECT_EQ("PTOK", only(suiteA_, "setRemoteParticipantInterceptorState").messageIn);
  EXPECT_EQ("PTOK", only(suiteB_, "setRemoteParticipantInterceptorState").messageIn);

  // Past the time-out neither sends "dds.sec.auth" again.
  const size_t fromA = authMessagesFrom(channelsB_, a_), fromB = authMessagesFrom(channelsA_, b_);
  std::this_thread::sleep_for(std::chrono::milliseconds(kTimeoutSeconds * 1000 + 700));
  EXPECT_EQ(fromA, authMessagesFrom(channelsB_, a_)) << "A sent the handshake again after it ended";
  EXPECT_EQ(fromB, authMessagesFrom(channelsA_, b_)) << "B sent the handshake again after it ended";
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, stateOf(&a_, b_));
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, stateOf(&b_, a_));
}

TEST_F(SecurityPair, BuiltinChannelsHandEachSampleOnWithItsServiceIdWriterAndHash) {
  // Generic messages are only recorded here: no participant of this pair authenticates.
  channelsB_.setDispatching(false, true);
  assertParticipantsToEachOther();
  if (HasFatalFailure()) return;
  assertAuthenticationEndpoints();
  if (HasFatalFailure()) return;

  // Through A's security channel: a handshake message and an authentication request to B, the
  // second stamped in reply to the first; then one whose identity names another participant.
  const MIGRtpsGuid statelessWriterOfA{a_.guid.prefix, PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID};
  // Sent until one arrives: best effort, and the first ones may go out before the match.
  int64_t reqSent = 0;
  ASSERT_TRUE(waitUntil([&] {
    if (channelsB_.dispatchCount() > 0) return true;
    EXPECT_EQ(1, channelsA_.sendThroughChannel(PRES_SECURITY_CHANNEL_AUTH, "REQ", b_.guid.prefix)) << log_.text();
    ++reqSent;
    return false;
  })) << "nothing reached B's stateless reader\n"
      << log_.text();
  const PRESMessageIdentity related{statelessWriterOfA, 1};
  ASSERT_EQ(1, channelsA_.sendThroughChannel(PRES_SECURITY_CHANNEL_AUTH_REQUEST, "AREQ", b_.guid.prefix, &related));
  const MIGRtpsGuidPrefix forged{0x0F0F0F0F, 0x0E0E0E0E, 0x0D0D0D0D};
  channelsA_.forwarder().forgedSourcePrefix = forged;
  channelsA_.forwarder().forgeSourcePrefix = true;
  ASSERT_EQ(1, channelsA_.sendThroughChannel(PRES_SECURITY_CHANNEL_AUTH, "FORGED", b_.guid.prefix));
  channelsA_.forwarder().forgeSourcePrefix = false;
  const auto withData = [&](const char *text, BuiltinChannelDispatch *out) {
    for (const BuiltinChannelDispatch &d : channelsB_.dispatches()) {
      if (d.data == text) {
        *out = d;
        return true;
      }
    }
    return false;
  };
  BuiltinChannelDispatch authRequest, lie;
  ASSERT_TRUE(waitUntil([&] { return withData("AREQ", &authRequest) && withData("FORGED", &lie); }))
      << log_.text();

  const std::vector<BuiltinChannelDispatch> got = channelsB_.dispatches();
  // The first REQ that arrived (best effort: the earlier ones may have gone before the match).
  const BuiltinChannelDispatch &req = got.front();
  EXPECT_EQ(kGenericMessageChannelName, req.channel);
  EXPECT_EQ(PRES_STATELESS_MESSAGE_READER_ENTITY_ID, req.readerObjectId);
  EXPECT_EQ(PRES_SECURITY_CHANNEL_AUTH, req.serviceId);
  EXPECT_EQ("dds.sec.auth", req.classId);
  EXPECT_EQ("REQ", req.data);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&statelessWriterOfA, &req.writer))
      << "the publication handle names A's writer: " << std::hex << req.writer.prefix.hostId << " "
      << req.writer.prefix.appId << " " << req.writer.prefix.instanceId << " " << req.writer.objectId << " vs "
      << statelessWriterOfA.prefix.hostId << " " << statelessWriterOfA.prefix.appId << " "
      << statelessWriterOfA.prefix.instanceId;
  EXPECT_EQ(0, MIGRtpsGuid_compare(&statelessWriterOfA, &req.message.messageIdentitySource));
  EXPECT_GE(req.message.messageIdentitySequenceNumber, 1);
  EXPECT_TRUE(req.hashComputed) << "the reader computes sample hashes";

  EXPECT_EQ(PRES_SECURITY_CHANNEL_AUTH_REQUEST, authRequest.serviceId);
  EXPECT_EQ("com.qex.sec.auth.request", authRequest.classId);
  EXPECT_EQ("AREQ", authRequest.data);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&statelessWriterOfA, &authRequest.message.relatedMessageIdentitySource));
  EXPECT_EQ(1, authRequest.message.relatedMessageIdentitySequenceNumber);
  EXPECT_EQ(reqSent + 1, authRequest.message.messageIdentitySequenceNumber)
      << "the stateless writer numbers every message it stamps";

  // The forged one: its identity names the forged prefix, its publication handle still A's writer.
  EXPECT_EQ(0, std::memcmp(&forged, &lie.message.messageIdentitySource.prefix, sizeof forged));
  EXPECT_EQ(0, MIGRtpsGuid_compare(&statelessWriterOfA, &lie.writer));

}

}  // namespace
}  // namespace korvane::test
