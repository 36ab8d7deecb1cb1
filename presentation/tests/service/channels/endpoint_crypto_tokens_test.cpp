// Received endpoint crypto tokens on a service whose participant has security plug-ins: a
// protected remote reader or writer stays unreported until its tokens pass, then its match is
// reported once; tokens that come before discovery wait, are replaced by newer ones and are
// applied when the pair is matched; either endpoint's end and the remote participant's removal
// give the saved samples back; tokens reach the match through the built-in channel's dispatch and
// its event; a peer naming endpoints it never announces cannot grow the pending
// tables past their cap; and tokens the service cannot place change nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "presentation/service/channels/pending_matches.h"
#include "presentation/service/matching/matching.h"
#include "presentation/tests/service/reader_matching_fixture.h"
#include "presentation/tests/service/secure_matching_fixture.h"
#include "presentation/tests/service/writer_matching_fixture.h"

namespace korvane::test {
namespace {

constexpr uint32_t PROTECTED = 0x4;  // submessage protection
const PRESSecurityHandle MATCHED_HANDLE = reinterpret_cast<PRESSecurityHandle>(0xE1);

// ---------------------------------------------------------------------------------------------
// A local writer and remote readers.
// ---------------------------------------------------------------------------------------------
class WriterTokensTest : public SecureMatchingFixtureOn<WriterMatchingFixture> {
 protected:
  void SetUp() override {
    SecureMatchingFixtureOn<WriterMatchingFixture>::SetUp();
    if (HasFatalFailure()) return;
    // The writer protects its submessages, as its remote readers require; it sends no tokens of
    // its own (it has no crypto handle).
    rw_->_endpoint->security.attributes.endpointSecurityAttributes = PROTECTED;
  }
  RemoteReaderSpec protectedReader(uint32_t n) {
    RemoteReaderSpec s = compatibleReader(n);
    s.ro.securityAttributes = PROTECTED;
    return s;
  }
  // The reader asserted and linked with the writer, as discovery and its link event leave it.
  REDAWeakReference discover(const RemoteReaderSpec &s) {
    const REDAWeakReference wr = addReader(s);
    EXPECT_EQ(1, linkFromReader(wr)) << log_.text();
    return wr;
  }
  PRESPsServiceWrrRW matchOf(const RemoteReaderSpec &s) {
    PRESPsServiceWrrRW m{};
    EXPECT_TRUE(findMatch(s.guid, &m));
    return m;
  }
};

TEST_F(WriterTokensTest, AProtectedReaderIsReportedOnceItsTokensPassAndOnlyOnce) {
  // An unprotected reader is reported at its link; a protected one waits for its tokens.
  discover(compatibleReader(1));
  EXPECT_EQ(1, matched().currentCount);
  const RemoteReaderSpec r = protectedReader(2);
  discover(r);
  EXPECT_EQ(MATCHED_HANDLE, matchOf(r)._interceptorHandleState.remoteEndpointHandle);
  EXPECT_EQ(1, matched().currentCount);
  EXPECT_EQ(0, matchOf(r).remoteCryptoTokensSet);

  EXPECT_EQ(1, sendTokens(r.guid, writerOid(), "reader tokens 1")) << log_.text();
  EXPECT_EQ((std::vector<TokensCall>{{"reader", nullptr, MATCHED_HANDLE, "reader tokens 1"}}), tokensCalls_);
  EXPECT_EQ(2, matched().currentCount);
  EXPECT_EQ(2, matched().totalCount);
  EXPECT_EQ(1, matchOf(r).remoteCryptoTokensSet);
  EXPECT_EQ(1, matchOf(r)._isMatchReported);
  EXPECT_TRUE(log_.contains("security: received datareader crypto tokens")) << log_.text();

  // Tokens sent again reach the plug-in; the match is not reported a second time.
  EXPECT_EQ(1, sendTokens(r.guid, writerOid(), "reader tokens 2"));
  ASSERT_EQ(2u, tokensCalls_.size());
  EXPECT_EQ("reader tokens 2", tokensCalls_[1].tokens);
  EXPECT_EQ(2, matched().currentCount);
  EXPECT_EQ(2, matched().totalCount);
  EXPECT_TRUE(pending(true).empty());
}

// The tokens as they arrive: the built-in channel's sample passes slot 19, whose crypto tokens
// event hands it on; a sample whose writer is not of the participant its identity names goes no
// further.
TEST_F(WriterTokensTest, TokensThatPassTheBuiltinChannelAndItsEventReportTheMatch) {
  const RemoteReaderSpec r = protectedReader(8);
  discover(r);
  const MIGRtpsGuidPrefix elsewhere = {0x61, 0x62, 0x63};
  generator_->posts.clear();
  EXPECT_EQ(1, dispatchTokens(r.guid, writerOid(), "forged", elsewhere)) << log_.text();
  EXPECT_TRUE(generator_->posts.empty());
  EXPECT_EQ(1, dispatchTokens(r.guid, writerOid(), "delivered", r.guid.prefix)) << log_.text();
  ASSERT_EQ(1u, generator_->posts.size());
  EXPECT_EQ(0, matched().currentCount) << "nothing before the event fires";
  fireKeptPosts();
  EXPECT_EQ((std::vector<TokensCall>{{"reader", nullptr, MATCHED_HANDLE, "delivered"}}), tokensCalls_);
  EXPECT_EQ(1, matched().currentCount);
  EXPECT_EQ(0, forwarder_.outstanding) << "the event gave its tracked copy back";
}

TEST_F(WriterTokensTest, ARefusalLeavesTheMatchWaitingForLaterTokens) {
  const RemoteReaderSpec r = protectedReader(1);
  discover(r);
  tokensAnswer_ = 0;
  EXPECT_EQ(0, sendTokens(r.guid, writerOid(), "refused"));
  EXPECT_TRUE(log_.contains("!security function set remote endpoint crypto tokens")) << log_.text();
  EXPECT_EQ(0, matchOf(r).remoteCryptoTokensSet);
  EXPECT_EQ(0, matched().currentCount);
  tokensAnswer_ = 1;
  EXPECT_EQ(1, sendTokens(r.guid, writerOid(), "accepted"));
  EXPECT_EQ(1, matched().currentCount);
  EXPECT_EQ(2u, tokensCalls_.size());
}

TEST_F(WriterTokensTest, TokensBeforeDiscoveryWaitAreReplacedByNewerOnesAndAppliedAtTheMatch) {
  const RemoteReaderSpec r = protectedReader(3);
  EXPECT_EQ(1, sendTokens(r.guid, writerOid(), "early"));
  EXPECT_TRUE(log_.contains("security: remote endpoint not discovered yet.")) << log_.text();
  ASSERT_EQ(1u, pending(true).size());
  EXPECT_EQ("early", pending(true)[0].tokens);
  EXPECT_EQ(1, forwarder_.outstanding);  // the saved copy
  EXPECT_EQ(1, sendTokens(r.guid, writerOid(), "newer"));
  const std::vector<PendingCopy> saved = pending(true);
  ASSERT_EQ(1u, saved.size());
  EXPECT_EQ("newer", saved[0].tokens);
  EXPECT_EQ(0, std::memcmp(&r.guid, &saved[0].key.remoteGuid, sizeof r.guid));
  EXPECT_EQ(writerOid(), saved[0].key.localObjectId);
  EXPECT_EQ(1, forwarder_.outstanding) << "the first copy went back when the newer one came";
  EXPECT_TRUE(tokensCalls_.empty());
  EXPECT_TRUE(pending(false).empty());

  // Discovery reports the reader: the match takes the saved tokens and is reported at once.
  discover(r);
  EXPECT_EQ((std::vector<TokensCall>{{"reader", nullptr, MATCHED_HANDLE, "newer"}}), tokensCalls_);
  EXPECT_EQ(1, matched().currentCount);
  EXPECT_EQ(1, matchOf(r).remoteCryptoTokensSet);
  EXPECT_TRUE(pending(true).empty());
  cleanup();
  EXPECT_EQ(0, forwarder_.outstanding);
}

TEST_F(WriterTokensTest, RemovingEitherEndpointGivesItsSavedTokensBack) {
  int failReason = 0;
  PRESLocalEndpoint *other = ops()->createLocalEndpoint(ops(), &failReason, nullptr, publisher_, &topic_->localTopicWR,
                                                        &typePlugin_, 0x02, nullptr, nullptr, 0, worker_);
  ASSERT_NE(nullptr, other) << log_.text();
  const uint32_t otherOid = other->parent.guid.objectId;
  const RemoteReaderSpec a = protectedReader(4);
  const RemoteReaderSpec b = protectedReader(5);
  for (uint32_t local : {writerOid(), otherOid}) {
    EXPECT_EQ(1, sendTokens(a.guid, local, "a"));
    EXPECT_EQ(1, sendTokens(b.guid, local, "b"));
  }
  ASSERT_EQ(4u, pending(true).size());
  EXPECT_EQ(4, forwarder_.outstanding);

  // The remote reader's removal drops its tokens for both writers.
  EXPECT_EQ(0, ops()->removeRemoteEndpoint(ops(), &failReason, &a.guid, worker_));  // it was never asserted
  std::vector<PendingCopy> left = pending(true);
  ASSERT_EQ(2u, left.size());
  for (const PendingCopy &p : left) EXPECT_EQ("b", p.tokens);
  // The local writer's destruction drops the tokens waiting for it.
  ASSERT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, publisher_, other, worker_)) << log_.text();
  left = pending(true);
  ASSERT_EQ(1u, left.size());
  EXPECT_EQ(writerOid(), left[0].key.localObjectId);
  cleanup();
  EXPECT_EQ(1, forwarder_.outstanding);
  EXPECT_TRUE(tokensCalls_.empty());
}

// A valid match that is missing its remote reader's record: the plug-in has the tokens and the
// match is marked, but nothing can be reported for a reader the service no longer holds.
TEST_F(WriterTokensTest, AMatchWhoseReaderRecordIsGoneTakesTheTokensWithoutAReport) {
  const RemoteReaderSpec r = protectedReader(6);
  const REDAWeakReference wr = discover(r);
  ASSERT_TRUE(removeRecord(service_->tables.remoteReaderCursor[0], wr));
  EXPECT_EQ(0, sendTokens(r.guid, writerOid(), "late"));
  EXPECT_TRUE(log_.contains("!security function get remote reader entry")) << log_.text();
  EXPECT_EQ(1u, tokensCalls_.size());
  EXPECT_EQ(1, matchOf(r).remoteCryptoTokensSet);
  EXPECT_EQ(0, matched().currentCount);
}

// Tokens the service cannot place: nothing is handed to the plug-in and nothing is saved.
TEST_F(WriterTokensTest, TokensThatNameNoUsableLocalEndpointOrSenderChangeNothing) {
  const RemoteReaderSpec r = protectedReader(7);
  discover(r);
  const MIGRtpsGuid unknownKind = {r.guid.prefix, 0x701u};
  struct Case {
    const char *what;
    MIGRtpsGuid sender;
    MIGRtpsGuidPrefix destination;
    uint32_t localObjectId;
    const char *logged;
  };
  const MIGRtpsGuidPrefix own = participant_->_parent.guid.prefix;
  const MIGRtpsGuidPrefix foreign = {own.hostId + 1, own.appId, own.instanceId};
  const Case cases[] = {
      {"no local endpoint with the object id", r.guid, own, 0x7702u,
       "security: destination endpoint of crypto tokens no longer exists"},
      {"another participant's endpoint", r.guid, foreign, writerOid(),
       "security: ignoring crypto tokens whose destination is an endpoint of another participant"},
      {"a sender of no endpoint kind", unknownKind, own, writerOid(),
       "security: ignoring crypto tokens whose sender is neither a datawriter nor a datareader"},
  };
  for (const Case &c : cases) {
    log_.clear();
    PRESSecurityChannelSample *message = PRESSecurityChannel_getSample(&channel_, 5, "misplaced");
    ASSERT_NE(nullptr, message);
    PRESParticipantGenericMessage header{};
    header.sourceEndpointGuid = c.sender;
    header.destinationEndpointGuid = {c.destination, c.localObjectId};
    EXPECT_EQ(0, PRESPsService_processEndpointCryptoTokens(service_, &header, message, worker_)) << c.what;
    EXPECT_TRUE(log_.contains(c.logged)) << c.what << "\n" << log_.text();
    EXPECT_EQ(1, PRESSecurityChannel_returnSample(&channel_, message, 5, worker_));
  }
  EXPECT_TRUE(tokensCalls_.empty());
  EXPECT_TRUE(pending(true).empty());
  EXPECT_EQ(0, matchOf(r).remoteCryptoTokensSet);
  EXPECT_EQ(0, matched().currentCount);
}

// A peer that names 10,000 endpoints it never announces keeps at most the cap of pending records;
// its removal (a departed remote participant) gives them all back, and another peer is not held to
// the first one's count.
TEST_F(WriterTokensTest, TokensForTenThousandUnknownEndpointsOfOnePeerStayWithinTheCapAndGoWithThePeer) {
  const MIGRtpsGuidPrefix peer = {0x77, 0x78, 0x79};
  const MIGRtpsGuidPrefix other = {0x77, 0x78, 0x7A};
  int saved = 0;
  for (uint32_t i = 1; i <= 10000; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "t%u", i);
    saved += sendTokens({peer, (i << 8) | 0x07u}, writerOid(), text);
  }
  EXPECT_EQ(PRES_PS_SERVICE_PENDING_MATCH_MAX_PER_REMOTE_PARTICIPANT, saved);
  EXPECT_EQ(static_cast<size_t>(PRES_PS_SERVICE_PENDING_MATCH_MAX_PER_REMOTE_PARTICIPANT), pending(true).size());
  EXPECT_TRUE(log_.contains("remote participant 77 78 79 already holds 64 pending crypto tokens")) << log_.text();
  // A saved pair still takes newer tokens at the cap.
  EXPECT_EQ(1, sendTokens({peer, (1u << 8) | 0x07u}, writerOid(), "t1 again"));
  int firstSeen = 0;
  for (const PendingCopy &p : pending(true)) {
    if (p.key.remoteGuid.objectId == 0x107u) {
      ++firstSeen;
      EXPECT_EQ("t1 again", p.tokens);
    }
  }
  EXPECT_EQ(1, firstSeen);
  EXPECT_EQ(1, sendTokens({other, 0x107u}, writerOid(), "other"));
  EXPECT_EQ(static_cast<size_t>(PRES_PS_SERVICE_PENDING_MATCH_MAX_PER_REMOTE_PARTICIPANT + 1), pending(true).size());
  EXPECT_TRUE(tokensCalls_.empty());

  const MIGRtpsGuid departed = {peer, 0};
  const QEXNtpTime t = now();
  ASSERT_EQ(1, PRESPsService_internalRemoveMatchingRemoteEndpoints(service_, &departed, 1, nullptr, &t, worker_))
      << log_.text();
  const std::vector<PendingCopy> left = pending(true);
  ASSERT_EQ(1u, left.size());
  EXPECT_EQ("other", left[0].tokens);
  cleanup();
  EXPECT_EQ(1, forwarder_.outstanding);
}

// ---------------------------------------------------------------------------------------------
// A local reader and remote writers.
// ---------------------------------------------------------------------------------------------
class ReaderTokensTest : public SecureMatchingFixtureOn<ReaderMatchingFixture> {
 protected:
  void SetUp() override {
    SecureMatchingFixtureOn<ReaderMatchingFixture>::SetUp();
    if (HasFatalFailure()) return;
    reader()->_endpoint->security.attributes.endpointSecurityAttributes = PROTECTED;
  }
  void TearDown() override {
    for (const MIGRtpsGuidPrefix &p : handled_) setInterceptorNode(p, nullptr);
    SecureMatchingFixtureOn<ReaderMatchingFixture>::TearDown();
  }
  // A protected remote writer of participant n, whose record the authentication left with its
  // interceptor handle.
  MatchingRemoteWriter &protectedWriter(uint32_t n, const char *partition = "") {
    MatchingRemoteWriter &w = addWriter(n, partition, 1, [](PRESPsServiceRemoteWriterRO &ro, PRESPsServiceRemoteWriterRW &) {
      ro.securityAttributes = PROTECTED;
    });
    setInterceptorNode(w.guid.prefix, &interceptorNode_);
    handled_.push_back(w.guid.prefix);
    return w;
  }
  void setInterceptorNode(const MIGRtpsGuidPrefix &prefix, PRESRemoteParticipantInterceptorHandleNode *node) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, participant_->remoteParticipantCursorPerWorker->_objectPerWorker));
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &prefix));
    auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    rw->security.interceptorHandleNode = node;
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }
  const PRESSubscriptionMatchStatus &matched() { return reader()->statuses.subscriptionMatch; }

  PRESRemoteParticipantInterceptorHandleNode interceptorNode_{{}, reinterpret_cast<PRESSecurityHandle>(0xC1), {0}};
  std::vector<MIGRtpsGuidPrefix> handled_;
};

TEST_F(ReaderTokensTest, AProtectedWriterIsMatchedOnceItsTokensPassAndOnlyOnce) {
  MatchingRemoteWriter &w = protectedWriter(1);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  ASSERT_EQ(1u, matchesOf(w).size());
  EXPECT_EQ(MATCHED_HANDLE, matchesOf(w)[0].rw._interceptorHandleState.remoteEndpointHandle);
  EXPECT_EQ(0, matched().currentCount);

  EXPECT_EQ(1, sendTokens(w.guid, readerObjectId(), "writer tokens 1")) << log_.text();
  EXPECT_EQ((std::vector<TokensCall>{{"writer", nullptr, MATCHED_HANDLE, "writer tokens 1"}}), tokensCalls_);
  EXPECT_EQ(1, matched().currentCount);
  EXPECT_EQ(1, matchesOf(w)[0].rw.remoteCryptoTokensSet);
  EXPECT_TRUE(log_.contains("security: received datawriter crypto tokens")) << log_.text();
  EXPECT_EQ(1, sendTokens(w.guid, readerObjectId(), "writer tokens 2"));
  EXPECT_EQ(2u, tokensCalls_.size());
  EXPECT_EQ(1, matched().currentCount);
  EXPECT_EQ(1, matched().totalCount);
}

TEST_F(ReaderTokensTest, DatawriterTokensThatPassTheBuiltinChannelAndItsEventMatchTheWriter) {
  MatchingRemoteWriter &w = protectedWriter(5);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  EXPECT_EQ(1, dispatchTokens(w.guid, readerObjectId(), "delivered", w.guid.prefix)) << log_.text();
  EXPECT_EQ(0, matched().currentCount) << "nothing before the event fires";
  fire(participant_);
  EXPECT_EQ((std::vector<TokensCall>{{"writer", nullptr, MATCHED_HANDLE, "delivered"}}), tokensCalls_);
  EXPECT_EQ(1, matched().currentCount);
  EXPECT_EQ(0, forwarder_.outstanding) << "the event gave its tracked copy back";
}

TEST_F(ReaderTokensTest, TokensBeforeDiscoveryAreAppliedWhenTheWriterIsMatched) {
  const MIGRtpsGuid writerGuid = guidOf(2, 0x00000102u);
  EXPECT_EQ(1, sendTokens(writerGuid, readerObjectId(), "early"));
  ASSERT_EQ(1u, pending(false).size());
  EXPECT_TRUE(pending(true).empty());
  MatchingRemoteWriter &w = protectedWriter(2);
  ASSERT_EQ(0, std::memcmp(&writerGuid, &w.guid, sizeof writerGuid));
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  EXPECT_EQ((std::vector<TokensCall>{{"writer", nullptr, MATCHED_HANDLE, "early"}}), tokensCalls_);
  EXPECT_EQ(1, matched().currentCount);
  EXPECT_TRUE(pending(false).empty());
  cleanup();
  EXPECT_EQ(0, forwarder_.outstanding);
}

// A pair that is not a valid match keeps its tokens until it becomes one; a valid match without a
// remote crypto handle (an unprotected writer) drops them.
TEST_F(ReaderTokensTest, TokensForAnInvalidPairWaitForItsMatchAndForAMatchWithoutRemoteHandleAreDropped) {
  MatchingRemoteWriter &elsewhere = protectedWriter(3, "another partition");
  ASSERT_EQ(1, linkWriter(elsewhere)) << log_.text();
  ASSERT_EQ(1u, matchesOf(elsewhere).size());
  ASSERT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, matchesOf(elsewhere)[0].rw._state);
  EXPECT_EQ(1, sendTokens(elsewhere.guid, readerObjectId(), "kept"));
  ASSERT_EQ(1u, pending(false).size());
  EXPECT_EQ("kept", pending(false)[0].tokens);

  MatchingRemoteWriter &plain = addWriter(4);
  ASSERT_EQ(1, linkWriter(plain)) << log_.text();
  ASSERT_EQ(1, matched().currentCount);
  EXPECT_EQ(0, sendTokens(plain.guid, readerObjectId(), "unwanted"));
  EXPECT_TRUE(log_.contains("no remote crypto handle. Got crypto tokens from session writer that is not compatible "
                            "with this reader."))
      << log_.text();
  EXPECT_EQ(1u, pending(false).size());
  EXPECT_TRUE(tokensCalls_.empty());

  // The first writer moves to the reader's partition: the pair becomes a match and takes the
  // tokens kept for it.
  movePartition(elsewhere, "");
  ASSERT_EQ(1, reevaluateWriter(elsewhere)) << log_.text();
  EXPECT_EQ((std::vector<TokensCall>{{"writer", nullptr, MATCHED_HANDLE, "kept"}}), tokensCalls_);
  EXPECT_EQ(1, matchesOf(elsewhere)[0].rw.remoteCryptoTokensSet);
  EXPECT_EQ(2, matched().currentCount);
  EXPECT_TRUE(pending(false).empty());
}

}  // namespace
}  // namespace korvane::test
