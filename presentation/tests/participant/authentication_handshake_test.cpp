#include "presentation/participant/authentication_handshake.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "platform/sample_hash.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/security_channel.h"
#include "presentation/participant/security_channel_write_event.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/tests/fixtures/generic_message_forwarder.h"
#include "presentation/tests/fixtures/received_sample_info.h"
#include "presentation/tests/fixtures/scripted_security_suite.h"
#include "presentation/tests/participant/security_record_fixture.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

// The suite passes the creation checks, answers each slot from its script then its default, and
// finds itself from the participant when two suites are alive.
TEST(ScriptedSecuritySuiteTest, FillsEverySlotAndAnswersEachCallFromItsScript) {
  ScriptedSecuritySuite a;
  ScriptedSecuritySuite b;
  PRESParticipantSecurity security{};
  security.forwarder = &a.table;
  EXPECT_EQ(1, PRESParticipant_checkSecurityForwarder(&security, "test"));

  PRESParticipant pa{};
  PRESParticipant pb{};
  pa._security.forwarder = &a.table;
  pb._security.forwarder = &b.table;
  a.script("processHandshake", {{.result = PRES_VALIDATION_OK_FINAL_MESSAGE, .message = "FIN"}});
  b.setDefault("processHandshake", {.result = PRES_VALIDATION_OK});
  TestGenericMessage in{};
  TestGenericMessage out{};
  std::snprintf(in.data, sizeof in.data, "REP");
  const MIGRtpsGuidPrefix remote{7, 8, 9};
  auto *handshake = reinterpret_cast<PRESSecurityHandle>(0x77);
  auto *inSample = reinterpret_cast<const PRESSecurityChannelSample *>(&in);
  auto *outSample = reinterpret_cast<PRESSecurityChannelSample *>(&out);
  EXPECT_EQ(PRES_VALIDATION_OK_FINAL_MESSAGE, a.table.processHandshake(&pa, outSample, inSample, handshake, &remote));
  EXPECT_STREQ("FIN", out.data);
  EXPECT_EQ(PRES_VALIDATION_FAILED, a.table.processHandshake(&pa, outSample, inSample, handshake, &remote))
      << "the default once the script is used up";
  EXPECT_EQ(PRES_VALIDATION_OK, b.table.processHandshake(&pb, outSample, inSample, handshake, &remote));
  ASSERT_EQ(2u, a.calls().size());
  EXPECT_EQ("REP", a.calls()[0].messageIn);
  EXPECT_EQ(0, std::memcmp(&remote, &a.calls()[0].remote, sizeof remote));
  EXPECT_EQ(std::vector<PRESSecurityHandle>{handshake}, a.calls()[0].handles);
  EXPECT_EQ(1, b.count("processHandshake"));

  // Handles are fresh per call and counted until they come back.
  PRESSecurityHandle identity = nullptr;
  PRESSecurityHandle handshakeOut = nullptr;
  PRESSecurityChannelSample *request = nullptr;
  a.script("getPreAuthenticatedRemoteParticipantSecurityState",
           {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REQ", .handshakeHandle = true}});
  PRESIdentityToken token{};
  const PRESTrustedParticipantInfo info{};
  EXPECT_EQ(PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE,
            a.table.getPreAuthenticatedRemoteParticipantSecurityState(&pa, &identity, &handshakeOut, &request,
                                                                      outSample, nullptr, nullptr, &token, &remote,
                                                                      nullptr, &info));
  EXPECT_STREQ("REQ", out.data);
  EXPECT_EQ(nullptr, request);
  ASSERT_NE(nullptr, identity);
  ASSERT_NE(nullptr, handshakeOut);
  EXPECT_NE(identity, handshakeOut);
  EXPECT_EQ(2u, a.outstandingHandles().size());
  EXPECT_EQ(1, a.table.returnIdentityHandle(&pa, identity));
  EXPECT_EQ(1, a.table.returnHandshakeHandle(&pa, handshakeOut));
  EXPECT_TRUE(a.outstandingHandles().empty());
  EXPECT_EQ((std::vector<std::string>{"processHandshake", "processHandshake",
                                      "getPreAuthenticatedRemoteParticipantSecurityState"}),
            a.slotNames(false));

  // Tagging: what goes out carries the tag; only a tagged buffer comes back in.
  char plainText[] = "payload";
  const REDABuffer plain = {7, plainText};
  char encodedBytes[16] = {};
  REDABuffer encoded = {sizeof encodedBytes, encodedBytes};
  EXPECT_EQ(1, a.table.transformOutgoingDataWriterSubmessage(&pa, &encoded, &plain, 1, nullptr, nullptr));
  EXPECT_EQ(11, encoded.length);
  char back[16] = {};
  REDABuffer decoded = {sizeof back, back};
  EXPECT_EQ(1, a.table.transformIncomingDataWriterSubmessage(&pa, &decoded, &encoded, nullptr, nullptr));
  EXPECT_EQ(std::string("payload"), std::string(back, static_cast<size_t>(decoded.length)));
  decoded.length = sizeof back;
  EXPECT_EQ(0, a.table.transformIncomingDataWriterSubmessage(&pa, &decoded, &plain, nullptr, nullptr));
  REDABuffer small = {8, encodedBytes};
  EXPECT_EQ(0, a.table.transformOutgoingDataWriterSubmessage(&pa, &small, &plain, 1, nullptr, nullptr))
      << "never past the output's room";
}


// A participant record with security on and the scripted suite installed, its remote participant
// table, a security channel over the test generic message forwarder whose writers are not there
// (a message written at once fails, as "!security channel write dds.sec.auth message"), and an
// event generator that keeps the posts (the resend events, the time-outs).
class AuthenticationHandshakeTest : public SecurityRecordTest {
 protected:
  void SetUp() override {
    SecurityRecordTest::SetUp();
    if (HasFatalFailure()) return;
    me_->authenticationTimeout = {60, 0};
    me_->_property.securityEnabled = 1;
    me_->_security.forwarder = &suite_.table;
    me_->_security.identityHandle = kLocalIdentity;
    const REDAFastBufferPoolProperty pool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    me_->sampleHashPool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(PRESSampleHashNode)),
                                                 static_cast<int32_t>(alignof(PRESSampleHashNode)), &pool);
    me_->_securityState.interceptorHandlePool =
        REDAFastBufferPool_new(static_cast<int32_t>(sizeof(PRESRemoteParticipantInterceptorHandleNode)),
                               static_cast<int32_t>(alignof(PRESRemoteParticipantInterceptorHandleNode)), &pool);
  }
  void TearDown() override {
    // Every record goes, and its finalizer gives its samples, hashes and handles back while the
    // channel is still there.
    removeAll();
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    EXPECT_EQ(0, forwarder_.outstanding) << "a security channel sample was not given back";
    REDAFastBufferPoolInfo hashes{};
    REDAFastBufferPool_getInfo(me_->sampleHashPool, &hashes);
    EXPECT_EQ(0, hashes.buffersInUse) << "a sample hash node was not given back";
    SecurityRecordTest::TearDown();
    REDAFastBufferPool_delete(me_->sampleHashPool);
    me_->sampleHashPool = nullptr;
    REDAFastBufferPool_delete(me_->_securityState.interceptorHandlePool);
    me_->_securityState.interceptorHandlePool = nullptr;
    me_->_security.forwarder = nullptr;
  }

  REDACursor *cursor() { return remoteParticipantCursor(); }
  // The remote participant as discovery left it: its primary record in the state, with the
  // identity handle (unless none), the handshake handle and message when this side began, and its
  // weak reference in both security records.
  struct Remote {
    int32_t state = PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS;
    bool identity = true;
    bool began = false;  // this side began: a handshake handle and its request "REQ"
    int32_t secondaryState = 0;
  };
  void insertRemote(const Remote &r) {
    PRESRemoteParticipantRO ro{};
    // The identity token it announced, held as a channel sample.
    ro.identityTokenSample = PRESSecurityChannel_getSample(channel_, -1, "ID");
    auto rw = std::make_unique<PRESRemoteParticipantRW>();
    rw->security = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->secondarySecurity = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->security.state = r.state;
    rw->security.identityHandle = r.identity ? kRemoteIdentity : nullptr;
    if (r.began) {
      rw->security.handshakeHandle = kHandshake;
      rw->security.handshakeMessage = PRESSecurityChannel_getSample(channel_, PRES_SECURITY_CHANNEL_AUTH, "REQ");
      rw->security.resendHandshake = 1;
    }
    rw->secondarySecurity.state = r.secondaryState;
    PRESSampleHashList_initialize(&rw->sampleHashList);
    insert(me_->remoteParticipantCursorPerWorker, &remote_, &ro, rw.get());
    wr_ = remoteParticipantWeakReference(remote_);
    REDACursor *c = cursor();
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
    ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &remote_));
    auto *area = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, area);
    area->security.remoteParticipantWR = wr_;
    if (r.secondaryState != 0) area->secondarySecurity.remoteParticipantWR = wr_;
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }
  // A copy of the record's read-write area, or nothing when the record is gone.
  std::unique_ptr<PRESRemoteParticipantRW> readRemote() { return readRemoteParticipant(remote_); }
  int32_t hashCount() {
    std::unique_ptr<PRESRemoteParticipantRW> rw = readRemote();
    return rw == nullptr ? -1 : rw->sampleHashList._list._size;
  }
  void removeAll() { removeRemoteParticipants(); }

  // A received message of the remote participant: its text, its meta data (identity numbered sn
  // from the remote participant's stateless writer) and its sample information (the hash of its
  // text, and the writer that delivered it).
  struct Received {
    TestGenericMessage sample{};
    PRESParticipantGenericMessage meta{};
    PRESSampleInfo info{};
    const PRESSecurityChannelSample *message() const {
      return reinterpret_cast<const PRESSecurityChannelSample *>(&sample);
    }
  };
  Received received(const char *text, int64_t sn, const MIGRtpsGuidPrefix *sender = nullptr) {
    Received r;
    std::snprintf(r.sample.data, sizeof r.sample.data, "%s", text);
    r.meta.messageIdentitySource = {remote_, PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID};
    r.meta.messageIdentitySequenceNumber = sn;
    const MIGRtpsGuid writer = {sender != nullptr ? *sender : remote_, PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID};
    r.info = receivedSampleInfo(writer);
    PRESSampleHash_compute(&r.info.sample_hash, text, static_cast<int>(std::strlen(text)));
    return r;
  }
  void handshake(const Received &r) {
    PRESParticipant_processHandshake(me_.get(), &r.info, &r.meta, r.message(), worker_);
  }
  void authRequest(const Received &r) {
    PRESParticipant_processAuthRequest(me_.get(), &r.info, &r.meta, r.message(), worker_);
  }
  // The security channel write events posted for a service id.
  std::vector<RecordingGenerator::Post> writeEvents(int32_t serviceId) {
    std::vector<RecordingGenerator::Post> out;
    for (const RecordingGenerator::Post &p : generator_->posts) {
      if (p.listener != &me_->securityChannelWriteListener.base) continue;
      PRESSecurityChannelWriteEventStorage s{};
      std::memcpy(&s, &p.storage, sizeof s);
      if (s.serviceId == serviceId && !s.cancelled) out.push_back(p);
    }
    return out;
  }
  int sendAttempts() const { return log_.count("!security channel write dds.sec.auth message"); }
  std::vector<std::string> pluginCalls() const { return suite_.slotNames(false); }

  static inline PRESSecurityHandle const kLocalIdentity = reinterpret_cast<PRESSecurityHandle>(0x10D);
  static inline PRESSecurityHandle const kRemoteIdentity = reinterpret_cast<PRESSecurityHandle>(0x1D);
  static inline PRESSecurityHandle const kHandshake = reinterpret_cast<PRESSecurityHandle>(0x45);
  ScriptedSecuritySuite suite_;
  const MIGRtpsGuidPrefix remote_{7, 8, 9};
  REDAWeakReference wr_{};
};

// Before the record, the state and the identity: a message of a participant discovery has not
// reported is ignored and creates nothing; one whose primary attempt failed (1) removes it; one
// without an identity removes it unless unauthenticated participants are allowed; one while the
// participant is admitted with no re-authentication under way is ignored. None reaches the
// plug-in.
TEST_F(AuthenticationHandshakeTest, MessagesThatNoAttemptAwaitsNeverReachThePlugin) {
  handshake(received("REQ", 1));
  EXPECT_TRUE(log_.contains("ignoring received handshake (no discovery information available yet)")) << log_.text();
  EXPECT_EQ(nullptr, readRemote()) << "nothing created";

  struct Case {
    const char *name;
    Remote remote;
    int32_t allowUnauthenticated;
    bool removed;
    const char *logged;
  };
  Remote failed;
  failed.state = PRES_SECURITY_STATE_AUTHENTICATION_FAILED;
  Remote anonymous;
  anonymous.identity = false;
  Remote admitted;
  admitted.state = PRES_SECURITY_STATE_AUTHORIZED;
  Remote unauthenticated;
  unauthenticated.state = PRES_SECURITY_STATE_UNAUTHENTICATED;
  const Case cases[] = {
      {"primary attempt failed", failed, 0, true, "removing remote participant"},
      {"no identity, unauthenticated refused", anonymous, 0, true,
       "remote participant identity is null and local participant does not accept unauthenticated participants"},
      {"no identity, unauthenticated allowed", anonymous, 1, false, nullptr},
      {"authorized, no secondary attempt", admitted, 0, false,
       "ignoring received handshake (already authenticated, no secondary authentication in progress)"},
      {"admitted unauthenticated, no secondary attempt", unauthenticated, 0, false,
       "ignoring received handshake (already authenticated, no secondary authentication in progress)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    insertRemote(c.remote);
    me_->_security.allowUnauthenticatedParticipants = c.allowUnauthenticated;
    log_.clear();
    suite_.clearCalls();
    handshake(received("REQ", 1));
    EXPECT_EQ(c.removed, readRemote() == nullptr) << log_.text();
    if (c.logged != nullptr) {
      EXPECT_TRUE(log_.contains(c.logged)) << log_.text();
    }
    EXPECT_TRUE(pluginCalls().empty());
    if (!c.removed) {
      EXPECT_EQ(0, hashCount()) << "an ignored message is not remembered";
    }
    EXPECT_TRUE(writeEvents(PRES_SECURITY_CHANNEL_AUTH).empty());
    removeAll();
  }
}

// A message whose identity names the participant but that another participant's writer
// delivered is dropped before anything: the participant, in 1, is not removed.
TEST_F(AuthenticationHandshakeTest, AMessageNotSentByTheParticipantItNamesIsDropped) {
  Remote failed;
  failed.state = PRES_SECURITY_STATE_AUTHENTICATION_FAILED;
  insertRemote(failed);
  const MIGRtpsGuidPrefix other{0x0C, 0x0C, 0x0C};
  handshake(received("REQ", 1, &other));
  authRequest(received("AREQ", 2, &other));
  EXPECT_NE(nullptr, readRemote()) << log_.text();
  EXPECT_EQ(0, hashCount());
  EXPECT_TRUE(pluginCalls().empty());
  EXPECT_EQ(2, log_.count("ignoring received message whose source is not the participant that sent it")) << log_.text();
  Received unknownWriter = received("REQ", 3);
  unknownWriter.info.publication_handle.isValid = 0;
  handshake(unknownWriter);
  EXPECT_NE(nullptr, readRemote()) << "a message of an unknown writer is dropped too";
}

// A repetition never reaches the plug-in again; the list keeps the 10 most recent messages, so an
// eleventh pushes the first out and the first is then new again. Each new answer replaces the
// record's message, which goes back to the channel, and is stamped as related to the message it
// answers.
TEST_F(AuthenticationHandshakeTest, EachMessageReachesThePluginOnceAndTenAreRemembered) {
  Remote began;
  began.began = true;
  insertRemote(began);
  std::unique_ptr<PRESRemoteParticipantRW> before = readRemote();
  ASSERT_NE(nullptr, before);
  PRESSecurityChannelSample *request = before->security.handshakeMessage;
  suite_.setDefault("processHandshake", {.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "NEXT"});

  handshake(received("REP-1", 41));
  handshake(received("REP-1", 41));
  EXPECT_EQ(1, suite_.count("processHandshake")) << "the repetition is not handed on";
  ASSERT_EQ(1u, suite_.calls().size());
  EXPECT_EQ("REP-1", suite_.calls()[0].messageIn);
  EXPECT_EQ(std::vector<PRESSecurityHandle>{kHandshake}, suite_.calls()[0].handles);
  EXPECT_EQ(0, std::memcmp(&remote_, &suite_.calls()[0].remote, sizeof remote_));
  EXPECT_EQ(1u, writeEvents(PRES_SECURITY_CHANNEL_AUTH).size()) << "an answer that is not final is not re-sent";
  EXPECT_EQ(0, sendAttempts()) << log_.text();
  std::unique_ptr<PRESRemoteParticipantRW> rw = readRemote();
  ASSERT_NE(nullptr, rw);
  EXPECT_EQ(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, rw->security.state);
  EXPECT_EQ(1, rw->security.resendHandshake);
  ASSERT_NE(nullptr, rw->security.handshakeMessage);
  const TestGenericMessage *answer = testMessageOf(rw->security.handshakeMessage);
  EXPECT_STREQ("NEXT", answer->data);
  EXPECT_EQ(1, answer->stampedCount);
  EXPECT_EQ(41, answer->stamped.relatedMessageIdentitySequenceNumber);
  EXPECT_EQ(0, std::memcmp(&remote_, &answer->stamped.relatedMessageIdentitySource.prefix, sizeof remote_));
  ASSERT_EQ(1u, forwarder_.deleted.size());
  EXPECT_EQ(request, forwarder_.deleted[0]) << "the message the answer replaced went back";
  // The resend event is the record's: it sends whatever the record then holds, every second.
  const RecordingGenerator::Post post = writeEvents(PRES_SECURITY_CHANNEL_AUTH)[0];
  PRESSecurityChannelWriteEventStorage storage{};
  std::memcpy(&storage, &post.storage, sizeof storage);
  EXPECT_EQ(0, std::memcmp(&wr_, &storage.remoteParticipantWR, sizeof wr_));
  EXPECT_EQ(0, storage.isSecondary);

  for (int i = 2; i <= 11; ++i) handshake(received(("REP-" + std::to_string(i)).c_str(), 40 + i));
  EXPECT_EQ(11, suite_.count("processHandshake"));
  EXPECT_EQ(10, hashCount());
  handshake(received("REP-11", 51));
  EXPECT_EQ(11, suite_.count("processHandshake")) << "the newest is remembered";
  handshake(received("REP-1", 41));
  EXPECT_EQ(12, suite_.count("processHandshake")) << "the first was pushed out, so it is new again";
  EXPECT_EQ(10, hashCount());
}

// The plug-in step's answers: a reply with a message but no handshake handle is a precondition
// failure; results 2 and 3 are unexpected; a failure is ignored (its repetition is still a
// duplicate); a missing slot is a precondition failure. None changes the state or sends
// anything, and the unused sample goes back.
TEST_F(AuthenticationHandshakeTest, AnswersThatCannotGoOnChangeNothingAndSendNothing) {
  struct Case {
    const char *name;
    bool began;
    ScriptedAnswer answer;
    const char *logged;
  };
  const Case cases[] = {
      {"reply 4 without a handshake handle", false,
       {.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REP", .handshakeHandle = false},
       "remoteSecurity->latestValidationResult != PRES_VALIDATION_FAILED && remoteSecurity->handshakeHandle == "
       "((void *)0)"},
      {"reply 2", false, {.result = PRES_VALIDATION_PENDING_RETRY, .handshakeHandle = true},
       "begin_handshake_reply returned UNEXPECTED value"},
      {"reply 3", false, {.result = PRES_VALIDATION_PENDING_HANDSHAKE_REQUEST, .handshakeHandle = true},
       "begin_handshake_reply returned UNEXPECTED value"},
      {"process 2", true, {.result = PRES_VALIDATION_PENDING_RETRY}, "process_handshake returned UNEXPECTED value"},
      {"process 3", true, {.result = PRES_VALIDATION_PENDING_HANDSHAKE_REQUEST},
       "process_handshake returned UNEXPECTED value"},
      {"reply 9", false, {.result = 9, .handshakeHandle = true}, "begin_handshake_reply returned UNEXPECTED value"},
      {"reply failed", false, {.result = PRES_VALIDATION_FAILED, .handshakeHandle = false},
       "begin_handshake_reply returned VALIDATION_FAILED, ignoring received handshake message"},
      {"process failed", true, {.result = PRES_VALIDATION_FAILED},
       "process_handshake returned VALIDATION_FAILED, ignoring received handshake message"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Remote r;
    r.began = c.began;
    insertRemote(r);
    suite_.clearCalls();
    suite_.script(c.began ? "processHandshake" : "beginHandshakeReply", {c.answer});
    generator_->posts.clear();
    log_.clear();
    const int outstanding = forwarder_.outstanding;
    handshake(received("REQ", 1));
    EXPECT_TRUE(log_.contains(c.logged)) << log_.text();
    EXPECT_EQ(1, suite_.count(c.began ? "processHandshake" : "beginHandshakeReply"));
    std::unique_ptr<PRESRemoteParticipantRW> rw = readRemote();
    ASSERT_NE(nullptr, rw);
    EXPECT_EQ(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, rw->security.state);
    EXPECT_EQ(c.answer.result, rw->security.latestValidationResult);
    EXPECT_EQ(c.began ? 1 : 0, rw->security.resendHandshake);
    EXPECT_EQ(c.began, rw->security.handshakeMessage != nullptr) << "the record keeps what it had";
    EXPECT_TRUE(writeEvents(PRES_SECURITY_CHANNEL_AUTH).empty());
    EXPECT_EQ(0, sendAttempts());
    EXPECT_EQ(outstanding, forwarder_.outstanding) << "the unused sample went back";
    handshake(received("REQ", 1));
    EXPECT_EQ(1, static_cast<int>(suite_.calls().size())) << "the repetition is a duplicate";
    removeAll();
  }

  // Without the slot the forwarder must offer, nothing is sent either.
  insertRemote(Remote{});
  log_.clear();
  suite_.clearCalls();
  const auto reply = suite_.table.beginHandshakeReply;
  suite_.table.beginHandshakeReply = nullptr;
  handshake(received("REQ", 1));
  suite_.table.beginHandshakeReply = reply;
  EXPECT_TRUE(log_.contains("securityForwarder->beginHandshakeReply == ((void *)0)")) << log_.text();
  EXPECT_TRUE(writeEvents(PRES_SECURITY_CHANNEL_AUTH).empty());
  ASSERT_NE(nullptr, readRemote());
  EXPECT_EQ(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, readRemote()->security.state);
}

// The replier's first answer: begin handshake reply is handed the peer's request, the remote and
// local identities and the remote participant; its answer becomes the record's message, sent at
// once and then every second by the record's event.
TEST_F(AuthenticationHandshakeTest, TheReplyToAPeersRequestIsSentAndRepeatedByItsEvent) {
  insertRemote(Remote{});
  suite_.script("beginHandshakeReply",
                {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REP", .handshakeHandle = true}});
  handshake(received("REQ", 7));
  const std::vector<ScriptedCall> calls = suite_.callsTo("beginHandshakeReply");
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("REQ", calls[0].messageIn);
  EXPECT_EQ((std::vector<PRESSecurityHandle>{kRemoteIdentity, kLocalIdentity}), calls[0].handles);
  std::unique_ptr<PRESRemoteParticipantRW> rw = readRemote();
  ASSERT_NE(nullptr, rw);
  EXPECT_EQ(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, rw->security.state);
  EXPECT_NE(nullptr, rw->security.handshakeHandle);
  ASSERT_NE(nullptr, rw->security.handshakeMessage);
  EXPECT_STREQ("REP", testMessageOf(rw->security.handshakeMessage)->data);
  EXPECT_EQ(1, rw->security.resendHandshake);
  EXPECT_EQ(1u, writeEvents(PRES_SECURITY_CHANNEL_AUTH).size());
  EXPECT_TRUE(log_.contains("posted auth_handshake periodic event")) << log_.text();
  // Its authentication request event (there is none in 2) is left alone.
  EXPECT_EQ(1u, generator_->posts.size());
}

// An attempt that authenticates is authorized at once: granted, the participant goes on as
// admitted with its crypto tokens posted and its authentication request cancelled; a trusted state
// that does not verify removes it; access denied ignores it. A final answer that cannot be written
// removes it too.
TEST_F(AuthenticationHandshakeTest, AnAuthenticatedAttemptIsAuthorizedRemovedOrIgnored) {
  struct Case {
    const char *name;
    ScriptedAnswer process;
    int trusted;
    int authorized;
    int32_t state;  // the record's state afterwards, or -1 for a record gone
    bool ignored;
    const char *logged;
  };
  const Case cases[] = {
      {"authenticated and granted", {.result = PRES_VALIDATION_OK}, 1, 1, PRES_SECURITY_STATE_AUTHORIZED, false,
       nullptr},
      {"trust mismatch", {.result = PRES_VALIDATION_OK}, 0, 1, -1, false, "removing remote participant"},
      {"final answer not written", {.result = PRES_VALIDATION_OK_FINAL_MESSAGE, .message = "FIN"}, 1, 1, -1, false,
       "!send auth message"},
      // Last: the participant stays ignored.
      {"access denied", {.result = PRES_VALIDATION_OK}, 1, 0, -1, true, "ignoring not authorized remote participant"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Remote began;
    began.began = true;
    insertRemote(began);
    suite_.clearCalls();
    suite_.clearScripts();
    suite_.script("processHandshake", {c.process});
    suite_.script("verifyRemoteParticipantTrustedState", {{.result = c.trusted}});
    suite_.script("getAuthenticatedRemoteParticipantSecurityState", {{.result = c.authorized, .message = "PTOK"}});
    generator_->posts.clear();
    log_.clear();
    handshake(received("REP", 2));
    std::unique_ptr<PRESRemoteParticipantRW> rw = readRemote();
    if (c.logged != nullptr) {
      EXPECT_TRUE(log_.contains(c.logged)) << log_.text();
    }
    if (c.state < 0) {
      EXPECT_EQ(nullptr, rw) << log_.text();
    } else {
      ASSERT_NE(nullptr, rw) << log_.text();
      EXPECT_EQ(c.state, rw->security.state);
      EXPECT_EQ(0, rw->security.resendHandshake) << "re-sending stops";
      EXPECT_NE(nullptr, rw->security.permissionsHandle);
      ASSERT_NE(nullptr, rw->security.cryptoTokensMessage);
      EXPECT_EQ(1u, writeEvents(PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS).size()) << "its tokens are posted";
    }
    const MIGRtpsGuid asEntity = {remote_, 0};
    auto *c2 = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, me_->ignoredEntityCursorPerWorker->_objectPerWorker));
    ASSERT_TRUE(REDACursor_start(c2, nullptr));
    EXPECT_EQ(c.ignored, REDACursor_gotoKeyEqual(c2, nullptr, &asEntity) != 0);
    REDACursor_finish(c2);
    EXPECT_EQ(c.ignored ? 1 : 0, me_->deniedEntityList._size) << "an entry of denied access, under its ceiling";
    if (c.process.result == PRES_VALIDATION_OK) {
      // The authentication request event of the record is cancelled once the handshake is over.
      int cancelled = 0;
      for (const RecordingGenerator::Post &p : generator_->posts) {
        PRESSecurityChannelWriteEventStorage s{};
        std::memcpy(&s, &p.storage, sizeof s);
        cancelled += s.serviceId == PRES_SECURITY_CHANNEL_AUTH_REQUEST && s.cancelled ? 1 : 0;
      }
      EXPECT_EQ(1, cancelled);
    }
    removeAll();
  }
}

// An authentication request from a participant held in 7 with no re-authentication running
// starts a secondary attempt with the request handed to the plug-in; one the plug-in
// authenticates at once replaces the primary record at 7. A repeated request, a request from a
// participant not admitted yet, and one while a secondary attempt runs change nothing.
TEST_F(AuthenticationHandshakeTest, AnAuthenticationRequestStartsASecondaryAttemptThatReplacesThePrimary) {
  struct Case {
    const char *name;
    int32_t state;
    int32_t secondaryState;
    bool starts;
  };
  const Case refused[] = {
      {"failed", PRES_SECURITY_STATE_AUTHENTICATION_FAILED, 0, false},
      {"in handshake", PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 0, false},
      {"admitted unauthenticated", PRES_SECURITY_STATE_UNAUTHENTICATED, 0, false},
      {"secondary attempt running", PRES_SECURITY_STATE_AUTHORIZED, PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, false},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.name);
    Remote r;
    r.state = c.state;
    r.secondaryState = c.secondaryState;
    insertRemote(r);
    suite_.clearCalls();
    authRequest(received("AREQ", 1));
    EXPECT_TRUE(pluginCalls().empty());
    std::unique_ptr<PRESRemoteParticipantRW> rw = readRemote();
    ASSERT_NE(nullptr, rw);
    EXPECT_EQ(c.state, rw->security.state);
    EXPECT_EQ(c.secondaryState, rw->secondarySecurity.state);
    EXPECT_EQ(0, hashCount());
    removeAll();
  }

  Remote admitted;
  admitted.state = PRES_SECURITY_STATE_AUTHORIZED;
  insertRemote(admitted);
  suite_.clearCalls();
  suite_.script("getPreAuthenticatedRemoteParticipantSecurityState", {{.result = PRES_VALIDATION_OK}});
  suite_.script("getAuthenticatedRemoteParticipantSecurityState", {{.result = 1, .message = "PTOK2"}});
  log_.clear();
  authRequest(received("AREQ", 1));
  EXPECT_TRUE(log_.contains("processing auth request...")) << log_.text();
  const std::vector<ScriptedCall> preAuthentications =
      suite_.callsTo("getPreAuthenticatedRemoteParticipantSecurityState");
  ASSERT_EQ(1u, preAuthentications.size());
  EXPECT_EQ("AREQ", preAuthentications[0].messageIn) << "the plug-in processes the peer's request";
  std::unique_ptr<PRESRemoteParticipantRW> rw = readRemote();
  ASSERT_NE(nullptr, rw) << log_.text();
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, rw->security.state);
  EXPECT_EQ(0, rw->secondarySecurity.state) << "the secondary record moved into the primary one";
  EXPECT_NE(kRemoteIdentity, rw->security.identityHandle) << "the new attempt's identity";
  EXPECT_NE(nullptr, rw->security.identityHandle);
  ASSERT_NE(nullptr, rw->security.cryptoTokensMessage);
  EXPECT_STREQ("PTOK2", testMessageOf(rw->security.cryptoTokensMessage)->data);
  EXPECT_EQ(1u, writeEvents(PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS).size());
  // The time-out of the secondary attempt was posted, keyed by the record and the secondary flag.
  ASSERT_FALSE(generator_->posts.empty());
  PRESCheckAuthenticationEventStorage timeout{};
  std::memcpy(&timeout, &generator_->posts.front().storage, sizeof timeout);
  EXPECT_EQ(&me_->checkAuthenticationInProgressListener.base, generator_->posts.front().listener);
  EXPECT_EQ(1, timeout.isSecondary);
  EXPECT_EQ(0, timeout.allowUnauthenticatedOnTimeout);

  suite_.clearCalls();
  authRequest(received("AREQ", 1));
  EXPECT_TRUE(pluginCalls().empty()) << "a repeated request is dropped";
}

// A secondary attempt that waits for the peer runs its handshake in the secondary record; a
// failing one neither removes nor ignores the admitted participant, and one that does not end in
// time is only dropped.
TEST_F(AuthenticationHandshakeTest, ASecondaryAttemptRunsBesideThePrimaryAndOnlyItsOwnEndDropsIt) {
  Remote admitted;
  admitted.state = PRES_SECURITY_STATE_AUTHORIZED;
  insertRemote(admitted);
  suite_.script("getPreAuthenticatedRemoteParticipantSecurityState",
                {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE}});
  authRequest(received("AREQ", 1));
  std::unique_ptr<PRESRemoteParticipantRW> rw = readRemote();
  ASSERT_NE(nullptr, rw) << log_.text();
  ASSERT_EQ(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, rw->secondarySecurity.state);
  ASSERT_EQ(1u, generator_->posts.size()) << "its time-out";
  const RecordingGenerator::Post timeout = generator_->posts.front();

  // The peer's handshake goes to the secondary record; access denied leaves the participant.
  suite_.script("beginHandshakeReply", {{.result = PRES_VALIDATION_OK, .handshakeHandle = true}});
  suite_.script("getAuthenticatedRemoteParticipantSecurityState", {{.result = 0}});
  log_.clear();
  handshake(received("REQ", 2));
  EXPECT_EQ(1, suite_.count("beginHandshakeReply"));
  rw = readRemote();
  ASSERT_NE(nullptr, rw) << "not removed or ignored\n" << log_.text();
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, rw->security.state);
  EXPECT_EQ(PRES_SECURITY_STATE_NOT_AUTHORIZED, rw->secondarySecurity.state);
  EXPECT_FALSE(log_.contains("ignoring not authorized remote participant")) << log_.text();

  // Its time-out finds an unexpected state and keeps the record; a new attempt's time-out in 2
  // drops only the secondary record.
  modifyRemoteParticipant(remote_, [](PRESRemoteParticipantRW *area) {
    area->secondarySecurity.state = PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS;
  });
  if (HasFatalFailure()) return;
  RecordingGenerator::Post fired = timeout;
  QEXNtpTime newTime{}, newSnooze{};
  const QEXNtpTime now{500, 0};
  EXPECT_EQ(0, fired.listener->onEvent(fired.listener, &newTime, &newSnooze, &now, &fired.time, &fired.snooze,
                                       &fired.storage, worker_));
  rw = readRemote();
  ASSERT_NE(nullptr, rw) << log_.text();
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, rw->security.state);
  EXPECT_EQ(0, rw->secondarySecurity.state);
  EXPECT_EQ(nullptr, rw->secondarySecurity.handshakeHandle) << "the dropped attempt's handles went back";
  EXPECT_FALSE(log_.contains("removing remote participant")) << log_.text();
}

}  // namespace
}  // namespace korvane::test
