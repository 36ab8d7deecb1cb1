// The security channels of two whole participants on UDPv4 loopback, A and B, each with the
// built-in channel endpoints the function interface makes (presentation/tests/fixtures/
// builtin_channels.h): what one participant writes through its security channel or its
// service-request writer reaches the other's reader and is handed to the other participant with
// the service id its channel gives, its writer and its sample hash. With a scripted security
// suite on each participant (presentation/tests/fixtures/scripted_security_suite.h), the
// authentication handshake runs over those channels between the two.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "presentation/tests/fixtures/sample_exchange.h"
#include "presentation/tests/fixtures/security_pair.h"
#include "presentation/writer/writer_status.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

TEST_F(AuthenticatingPair, HandshakeReachesStateSevenOnBothSides) {
  scriptHandshake();
  assertBothWays();
  ASSERT_TRUE(bothAuthorized()) << "A holds B in " << stateOf(&a_, b_) << ", B holds A in " << stateOf(&b_, a_)
                                << "\n"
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
  pastTheTimeOut();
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

  // A service request of an unknown service id, directed from A's service-request writer to B's
  // reader: B's participant accepts it and has no use for it.
  const MIGRtpsGuid serviceRequestWriterOfA{a_.guid.prefix, PRES_SERVICE_REQUEST_WRITER_ENTITY_ID};
  TestTypeSample request{};
  request.guid = {a_.guid.prefix, 0x000001C1};
  request.value = 3;
  int32_t failReason = 0;
  ASSERT_EQ(1, channelsA_.writeServiceRequest(request, &b_.guid.prefix, &failReason))
      << std::hex << failReason << "\n"
      << log_.text();
  BuiltinChannelDispatch got3;
  ASSERT_TRUE(waitUntil([&] {
    for (const BuiltinChannelDispatch &d : channelsB_.dispatches()) {
      if (d.channel == kServiceRequestChannelName) {
        got3 = d;
        return true;
      }
    }
    return false;
  })) << "the service request did not reach B\n"
      << log_.text();
  EXPECT_EQ(3, got3.serviceId);
  EXPECT_EQ(PRES_SERVICE_REQUEST_READER_ENTITY_ID, got3.readerObjectId);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&serviceRequestWriterOfA, &got3.writer));
  EXPECT_TRUE(got3.hashComputed);
  EXPECT_EQ(1, got3.result) << "a service request of an unknown id is accepted";
  EXPECT_TRUE(log_.contains("Received unknown service request 3")) << log_.text();
}


// With a time-out of 4 s: room for a message lost before the match and for the repeats.
class SlowAuthenticatingPair : public AuthenticatingPair {
 protected:
  SlowAuthenticatingPair() : AuthenticatingPair(4) {}
};

// A's first "FIN" is lost on its way to B: B sends "REP" again, A answers the repeat with the same
// "FIN" (the same message identity) without asking its plug-in again, and B reaches 7.
TEST_F(SlowAuthenticatingPair, ALostFinalMessageIsSentAgainForTheRepeatedReply) {
  // The rule keeps its own state: it stays with the channels until they go.
  channelsB_.setDropRule([lost = false](const BuiltinChannelDispatch &d) mutable {
    if (lost || d.data != "FIN") return false;
    lost = true;
    return true;
  });
  scriptHandshake();
  assertBothWays();
  ASSERT_TRUE(bothAuthorized()) << describe() << log_.text();
  const std::vector<BuiltinChannelDispatch> fins = withText(channelsB_, "FIN");
  ASSERT_GE(fins.size(), 2u);
  EXPECT_TRUE(fins[0].dropped);
  EXPECT_FALSE(fins[1].dropped);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&fins[0].message.messageIdentitySource, &fins[1].message.messageIdentitySource));
  EXPECT_EQ(fins[0].message.messageIdentitySequenceNumber, fins[1].message.messageIdentitySequenceNumber)
      << "the final message answers the repeat as it stood";
  EXPECT_GE(withText(channelsA_, "REP").size(), 2u) << "B sent its reply again";
  EXPECT_EQ(1, suiteA_.count("processHandshake")) << "the repeated reply reached the plug-in again";
  EXPECT_EQ(1, suiteB_.count("processHandshake"));
}

// A pre-authenticates B with a final message (result 5): A sends it every second until the
// time-out, then no more (the first may go before B's reader is matched).
TEST_F(SlowAuthenticatingPair, AFinalMessageOfThePreAuthenticationRepeatsUntilTheTimeOut) {
  suiteA_.script("getPreAuthenticatedRemoteParticipantSecurityState",
                 {{.result = PRES_VALIDATION_OK_FINAL_MESSAGE, .message = "FIN", .handshakeHandle = true}});
  ASSERT_EQ(1, assertWithIdentityToken(&a_, b_));
  pastTheTimeOut();
  const size_t sent = withText(channelsB_, "FIN").size();
  EXPECT_GE(sent, 2u) << "repeated every second until the time-out\n" << describe();
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, stateOf(&a_, b_)) << "a final message needs no answer";
  EXPECT_LE(sent, static_cast<size_t>(timeoutSeconds_ + 2)) << describe();
  pastTheTimeOut();
  EXPECT_EQ(sent, withText(channelsB_, "FIN").size()) << "still sent after the time-out";
}

// B never answers (it holds no record of A, so it ignores A's "REQ"): at the time-out A removes
// the participant it holds in state 2.
TEST_F(AuthenticatingPair, ASilentPeerIsRemovedAtTheTimeOut) {
  suiteA_.script("getPreAuthenticatedRemoteParticipantSecurityState",
                 {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REQ", .handshakeHandle = true}});
  ASSERT_EQ(1, assertWithIdentityToken(&a_, b_));
  EXPECT_EQ(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, stateOf(&a_, b_));
  ASSERT_TRUE(waitUntil([&] { return !withText(channelsB_, "REQ").empty(); })) << describe();
  EXPECT_EQ(0, suiteB_.count("beginHandshakeReply")) << "B answered a participant it does not know";
  EXPECT_TRUE(waitUntil([&] { return stateOf(&a_, b_) == -1; }, (timeoutSeconds_ + 3) * 1000))
      << "B is still held in " << stateOf(&a_, b_) << "\n"
      << log_.text();
}

// The same silent peer on an A that admits unauthenticated participants: at the time-out B is
// admitted in state 5, as a participant without an identity token (no key-exchange endpoints).
class AuthenticatingPairAdmittingUnauthenticated : public AuthenticatingPair {
 protected:
  AuthenticatingPairAdmittingUnauthenticated() { securityA_.allowUnauthenticatedParticipants = 1; }
};

TEST_F(AuthenticatingPairAdmittingUnauthenticated, ASilentPeerIsAdmittedUnauthenticatedAtTheTimeOut) {
  suiteA_.script("getPreAuthenticatedRemoteParticipantSecurityState",
                 {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REQ", .handshakeHandle = true}});
  ASSERT_EQ(1, assertWithIdentityToken(&a_, b_));
  ASSERT_TRUE(waitUntil([&] { return stateOf(&a_, b_) == PRES_SECURITY_STATE_UNAUTHENTICATED; },
                        (timeoutSeconds_ + 3) * 1000))
      << "B is held in " << stateOf(&a_, b_) << "\n"
      << log_.text();
  // Handed on without its identity token: the key-exchange endpoints of B are never asserted.
  pastTheTimeOut();
  EXPECT_FALSE(writerMatchesAnyone(channelsA_.volatileWriter())) << "B's key-exchange reader was asserted";
  EXPECT_EQ(0, suiteA_.count("getAuthenticatedRemoteParticipantSecurityState"));
}

// The endings of an attempt at A: a trust mismatch removes B; access denied ignores B; a
// pre-authentication that needs no handshake (result 0) whose access is denied ends the assertion
// with 0 and B ignored.
TEST_F(AuthenticatingPair, ATrustMismatchRemovesThePeer) {
  scriptHandshake();
  suiteA_.script("verifyRemoteParticipantTrustedState", {{.result = 0}});
  assertBothWays();
  EXPECT_TRUE(waitUntil([&] { return suiteA_.count("verifyRemoteParticipantTrustedState") > 0 && stateOf(&a_, b_) == -1; }))
      << "B is held in " << stateOf(&a_, b_) << "\n"
      << describe() << log_.text();
  EXPECT_EQ(0, suiteA_.count("getAuthenticatedRemoteParticipantSecurityState"));
  // Removed, not ignored: B asserted again is taken again.
  suiteA_.script("getPreAuthenticatedRemoteParticipantSecurityState",
                 {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REQ", .handshakeHandle = true}});
  EXPECT_EQ(1, assertWithIdentityToken(&a_, b_));
  EXPECT_NE(-1, stateOf(&a_, b_));
}

TEST_F(AuthenticatingPair, AccessDeniedIgnoresThePeer) {
  scriptHandshake();
  suiteA_.clearScripts();
  suiteA_.script("getPreAuthenticatedRemoteParticipantSecurityState",
                 {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REQ", .handshakeHandle = true}});
  suiteA_.script("processHandshake", {{.result = PRES_VALIDATION_OK_FINAL_MESSAGE, .message = "FIN"}});
  suiteA_.script("getAuthenticatedRemoteParticipantSecurityState", {{.result = 0}});
  assertBothWays();
  EXPECT_TRUE(waitUntil([&] {
    return suiteA_.count("getAuthenticatedRemoteParticipantSecurityState") > 0 && stateOf(&a_, b_) == -1;
  })) << "B is held in " << stateOf(&a_, b_) << "\n"
      << describe() << log_.text();
  expectIgnored();
}

TEST_F(AuthenticatingPair, PreAuthenticatedThenDeniedAtTheAssertionIgnoresThePeer) {
  suiteA_.script("getPreAuthenticatedRemoteParticipantSecurityState", {{.result = PRES_VALIDATION_OK}});
  suiteA_.script("getAuthenticatedRemoteParticipantSecurityState", {{.result = 0}});
  int reason = 0;
  EXPECT_EQ(0, assertIdentified(&a_, b_, &reason));
  EXPECT_EQ(PRES_RETCODE_ERROR, reason) << std::hex << reason;
  EXPECT_EQ(-1, stateOf(&a_, b_));
  EXPECT_EQ(0, suiteA_.count("beginHandshakeReply") + suiteA_.count("processHandshake"));
  expectIgnored();
}

// Three participants: A and B as above, and C, which lies about who it is. C's forwarder writes
// B's prefix into the message identity of what it stamps; its writers still are C's.
class ForgingPair : public AuthenticatingPair {
 protected:
  ForgingPair() {
    putSuiteOnTheWire(suiteC_);
    securityC_.forwarder = &suiteC_.table;
    securityC_.identityHandle = kLocalIdentity;
    c_.security = &securityC_;
    c_.adjustProperty = a_.adjustProperty;
  }
  ~ForgingPair() override { takeSuiteOffTheWire(suiteC_); }

  void SetUp() override {
    AuthenticatingPair::SetUp();
    if (HasFatalFailure()) return;
    makeSeparateBase(&third_);
    if (HasFatalFailure()) return;
    c_.recordEa = third_.recordEa;
    c_.name = "C";
    c_.base = &third_.base;
    c_.guid = {{a_.guid.prefix.hostId, a_.guid.prefix.appId, a_.guid.prefix.instanceId + 2}, a_.guid.objectId};
    // Two ports of a range of their own: the pair's four are A's and B's.
    c_.userPort = claimTestPorts(18200, 512, 2);
    ASSERT_NE(0u, c_.userPort);
    makeParticipant(&c_);
    if (HasFatalFailure()) return;
    channelsC_.create(c_.participant, c_.service, kPairServiceId, worker_);
    ASSERT_FALSE(HasFatalFailure()) << log_.text();
    channelsC_.enable();
    ASSERT_FALSE(HasFatalFailure()) << log_.text();
  }
  void TearDown() override {
    // C's records and A's record of C go first, then C with its channels and its base.
    removeRecordsOfPeers({{&a_, &c_}, {&c_, &a_}, {&c_, &b_}});
    if (c_.participant != nullptr && !c_.woken) {
      EXPECT_EQ(1, PRESParticipant_preShutdownWakeup(c_.participant, nullptr, worker_));
      c_.woken = true;
    }
    channelsC_.destroy();
    destroyParticipant(&c_);
    destroySeparateBase(&third_);
    AuthenticatingPair::TearDown();
    for (const auto &[handle, slot] : suiteC_.outstandingHandles()) {
      ADD_FAILURE() << "C: a handle of " << slot << " was never given back";
    }
  }

  // The number of sample hashes A keeps for B (-1 without a record).
  int32_t hashesOfBOnA() {
    PRESRemoteParticipantRW rw{};
    return readRecord(&a_, b_, &rw) ? rw.sampleHashList._list._size : -1;
  }
  void forgeAsB() {
    channelsC_.forwarder().forgedSourcePrefix = b_.guid.prefix;
    channelsC_.forwarder().forgeSourcePrefix = true;
  }

  SeparateBase third_;  // C's
  PairParticipant c_;
  ScriptedSecuritySuite suiteC_;
  PRESParticipantSecurity securityC_{};
  BuiltinChannels channelsC_;
};

// B's record on A is in 1 (A's suite failed its pre-authentication). C sends A a "dds.sec.auth"
// whose identity names B: A sees that the writer that delivered it is C's and drops it before any
// plug-in call; B keeps its record, in 1, with no hash kept.
TEST_F(ForgingPair, AHandshakeMessageClaimingAnotherParticipantIsDropped) {
  suiteA_.script("getPreAuthenticatedRemoteParticipantSecurityState", {{.result = PRES_VALIDATION_FAILED}});
  ASSERT_EQ(1, assertWithIdentityToken(&a_, b_));
  ASSERT_EQ(PRES_SECURITY_STATE_AUTHENTICATION_FAILED, stateOf(&a_, b_));
  // C holds A pending its authentication: C's stateless writer is told of A's stateless reader.
  suiteC_.script("getPreAuthenticatedRemoteParticipantSecurityState",
                 {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE}});
  ASSERT_EQ(1, assertWithIdentityToken(&c_, a_));
  forgeAsB();
  const size_t callsBefore = suiteA_.calls().size();
  ASSERT_TRUE(waitUntil([&] {
    if (!withText(channelsA_, "FORGED").empty()) return true;
    EXPECT_EQ(1, channelsC_.sendThroughChannel(PRES_SECURITY_CHANNEL_AUTH, "FORGED", a_.guid.prefix));
    return false;
  })) << "nothing reached A's stateless reader\n"
      << log_.text();
  const BuiltinChannelDispatch forged = withText(channelsA_, "FORGED").front();
  EXPECT_EQ(0, std::memcmp(&b_.guid.prefix, &forged.message.messageIdentitySource.prefix, sizeof b_.guid.prefix));
  EXPECT_EQ(0, std::memcmp(&c_.guid.prefix, &forged.writer.prefix, sizeof c_.guid.prefix));
  EXPECT_EQ(1, forged.result) << "a dropped message is no failure of the dispatch";
  EXPECT_TRUE(log_.contains("its writer belongs to participant")) << log_.text();
  EXPECT_EQ(callsBefore, suiteA_.calls().size()) << "a plug-in was called for the forged message";
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHENTICATION_FAILED, stateOf(&a_, b_)) << "B's record changed";
  EXPECT_EQ(0, hashesOfBOnA());
}

// A, B and C all reach 7 on each other's A side. Then C sends A participant crypto tokens whose
// identity names B, and tokens of its own meant for B: A applies neither.
TEST_F(ForgingPair, CryptoTokensClaimingAnotherParticipantOrMeantForOneAreDropped) {
  // Every participant's suite answers any peer alike: A begins, the others reply.
  suiteA_.setDefault("getPreAuthenticatedRemoteParticipantSecurityState",
                     {.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REQ", .handshakeHandle = true});
  suiteA_.setDefault("processHandshake", {.result = PRES_VALIDATION_OK_FINAL_MESSAGE, .message = "FIN"});
  for (ScriptedSecuritySuite *suite : {&suiteB_, &suiteC_}) {
    suite->setDefault("getPreAuthenticatedRemoteParticipantSecurityState",
                      {.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE});
    suite->setDefault("beginHandshakeReply",
                      {.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REP", .handshakeHandle = true});
    suite->setDefault("processHandshake", {.result = PRES_VALIDATION_OK});
  }
  for (ScriptedSecuritySuite *suite : {&suiteA_, &suiteB_, &suiteC_}) {
    suite->setDefault("getAuthenticatedRemoteParticipantSecurityState", {.result = 1, .message = "PTOK"});
  }
  ASSERT_EQ(1, assertWithIdentityToken(&b_, a_));
  ASSERT_EQ(1, assertWithIdentityToken(&c_, a_));
  ASSERT_EQ(1, assertWithIdentityToken(&a_, b_));
  ASSERT_EQ(1, assertWithIdentityToken(&a_, c_));
  ASSERT_TRUE(waitUntil([&] {
    return stateOf(&a_, b_) == PRES_SECURITY_STATE_AUTHORIZED && stateOf(&a_, c_) == PRES_SECURITY_STATE_AUTHORIZED &&
           stateOf(&c_, a_) == PRES_SECURITY_STATE_AUTHORIZED &&
           suiteA_.count("setRemoteParticipantInterceptorState") >= 2 &&
           suiteC_.count("setRemoteParticipantInterceptorState") >= 1;
  }, 10000)) << "A holds B in " << stateOf(&a_, b_) << " and C in " << stateOf(&a_, c_) << "\n"
             << describe() << log_.text();
  const int applied = suiteA_.count("setRemoteParticipantInterceptorState");

  // Over C's secure volatile writer, matched with A's reader now.
  forgeAsB();
  ASSERT_EQ(1, channelsC_.sendThroughChannel(PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS, "CLAIMS-B",
                                             a_.guid.prefix));
  channelsC_.forwarder().forgeSourcePrefix = false;
  const MIGRtpsGuid bParticipant{b_.guid.prefix, 0x000001C1};
  ASSERT_EQ(1, channelsC_.sendThroughChannel(PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS, "FOR-B",
                                             a_.guid.prefix, nullptr, &bParticipant));
  ASSERT_TRUE(waitUntil([&] {
    return !withText(channelsA_, "CLAIMS-B").empty() && !withText(channelsA_, "FOR-B").empty();
  })) << describe() << log_.text();
  EXPECT_EQ(applied, suiteA_.count("setRemoteParticipantInterceptorState"))
      << "tokens that were not C's own were applied\n"
      << describe();
  EXPECT_TRUE(log_.contains("its writer belongs to participant")) << log_.text();
  EXPECT_TRUE(log_.contains("dropped participant key material addressed to participant")) << log_.text();
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, stateOf(&a_, b_));
}

// A reliable writer on A and a reliable reader on B whose submessages are protected, told to each
// other once both participants are at 7. While B's datareader tokens are held back, A's writer has
// the match (the matched-reader listing shows every active, compatible pair) but does not report
// it: its publication-matched count stays 0 and nothing reaches B. Once the tokens pass, the match
// is reported once and the 10 samples it writes cross through the suite's tagging transforms.
class ProtectedEndpointsPair : public ProtectedPair {
 protected:
  // The writer's reported matches (its publication-matched status), -1 when it cannot be read.
  int32_t reportedMatches() {
    PRESPublicationMatchStatus status{};
    if (!PRESPsWriter_getPublicationMatchStatus(reinterpret_cast<PRESPsWriter *>(a_.endpoint), &status, 0, worker_)) {
      return -1;
    }
    return status.currentCount;
  }
};

TEST_F(ProtectedEndpointsPair, ProtectedEndpointsMatchOnceTheirTokensPassAndCarryTenSamples) {
  // B's datareader tokens wait at A until released.
  channelsA_.setHoldRule(
      [](const BuiltinChannelDispatch &d) { return d.serviceId == PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS; });
  authorizeAndTellProtectedEndpoints();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(waitUntil([&] { return channelsA_.heldCount() > 0; })) << "B's reader sent no tokens\n"
                                                                     << describe() << log_.text();
  ASSERT_TRUE(waitUntil([&] { return suiteB_.count("setRemoteDataWriterInterceptorState") > 0; }))
      << "A's writer tokens did not reach B's plug-in\n"
      << describe() << log_.text();
  ASSERT_TRUE(waitUntil([&] { return pairWriterMatched(); })) << describe() << log_.text();
  EXPECT_FALSE(waitUntil([&] { return reportedMatches() != 0; }, 1000)) << "reported before the reader's tokens passed";
  EXPECT_EQ(0, suiteA_.count("setRemoteDataReaderInterceptorState"));

  // The released tokens are applied on A's event thread, after the dispatch has returned.
  EXPECT_EQ(1, channelsA_.releaseHeld());
  ASSERT_TRUE(waitUntil([&] { return suiteA_.count("setRemoteDataReaderInterceptorState") > 0; }))
      << describe() << log_.text();
  ASSERT_TRUE(waitUntil([&] { return reportedMatches() == 1; })) << describe() << log_.text();
  const std::vector<ScriptedCall> applied = suiteA_.callsTo("setRemoteDataReaderInterceptorState");
  ASSERT_EQ(1u, applied.size());
  EXPECT_EQ("DRTOK", applied[0].messageIn);
  const std::vector<ScriptedCall> appliedOnB = suiteB_.callsTo("setRemoteDataWriterInterceptorState");
  ASSERT_EQ(1u, appliedOnB.size());
  EXPECT_EQ("DWTOK", appliedOnB[0].messageIn);

  const int encodedBefore = suiteA_.count("transformOutgoingDataWriterSubmessage");
  const int decodedBefore = suiteB_.count("transformIncomingDataWriterSubmessage");
  // The writer keeps a few samples until they are acknowledged: a write that finds its history
  // full is tried again once the reader's acknowledgements free it.
  std::vector<Arrival> arrivals;
  for (int32_t i = 1; i <= 10; ++i) {
    auto sample = makeTestSample(static_cast<uint8_t>(i % 3), i);
    int32_t failReason = 0;
    ASSERT_TRUE(waitUntil([&] {
      EXPECT_GE(takeAvailable(b_.endpoint, &arrivals, worker_), 0);
      return writeTestSample(a_.endpoint, *sample, worker_, &failReason) == 1;
    })) << "sample " << i << ": " << std::hex << failReason << log_.text();
  }
  ASSERT_TRUE(waitUntil([&] {
    EXPECT_GE(takeAvailable(b_.endpoint, &arrivals, worker_), 0);
    return arrivals.size() >= 10;
  })) << arrivals.size() << " taken\n"
      << log_.text();
  // Each sample once; a take hands them out by instance, each instance's in the order written.
  EXPECT_EQ(10u, arrivals.size());
  std::vector<int> seen(11, 0);
  std::vector<int32_t> lastOfInstance(3, 0);
  for (const Arrival &a : arrivals) {
    ASSERT_TRUE(a.value >= 1 && a.value <= 10 && a.instance >= 0 && a.instance < 3) << a.value;
    ++seen[static_cast<size_t>(a.value)];
    EXPECT_LT(lastOfInstance[static_cast<size_t>(a.instance)], a.value);
    lastOfInstance[static_cast<size_t>(a.instance)] = a.value;
  }
  std::vector<int> once(11, 1);
  once[0] = 0;
  EXPECT_EQ(once, seen);
  EXPECT_GE(suiteA_.count("transformOutgoingDataWriterSubmessage") - encodedBefore, 10) << "a sample went out plain";
  EXPECT_GE(suiteB_.count("transformIncomingDataWriterSubmessage") - decodedBefore, 10);
  EXPECT_EQ(1u, suiteA_.callsTo("setRemoteDataReaderInterceptorState").size()) << "the match was made again";
}

}  // namespace
}  // namespace korvane::test
