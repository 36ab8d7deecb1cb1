// The pending matches themselves, on a service whose participant has authentication on: applying
// and dropping one pair's saved tokens, dropping a remote endpoint's, a local endpoint's and a
// remote participant's, the per-participant cap over both tables, and the finalizer that gives the
// saved samples back when the database lets the removed records go.
#include "presentation/service/channels/pending_matches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/matching/match_security.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/tests/service/secure_matching_fixture.h"
#include "presentation/tests/service/writer_matching_fixture.h"

namespace korvane::test {
namespace {

constexpr uint32_t LOCAL_WRITER = 0x80000102u;
constexpr uint32_t OTHER_LOCAL_WRITER = 0x80000202u;
constexpr uint32_t LOCAL_READER = 0x80000107u;
const PRESSecurityHandle LOCAL_HANDLE = reinterpret_cast<PRESSecurityHandle>(0xE2);
const PRESSecurityHandle REMOTE_HANDLE = reinterpret_cast<PRESSecurityHandle>(0xE1);

class PendingMatchesTest : public SecureMatchingFixtureOn<WriterMatchingFixture> {
 protected:
  // Saves a tokens message (its data the text) for the pair, under the publisher's area.
  int save(const MIGRtpsGuid &remote, uint32_t localObjectId, const char *tokens) {
    const int32_t kind = (localObjectId & 0x3Fu) == 0x02 ? PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS
                                                          : PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS;
    PRESSecurityChannelSample *message = PRESSecurityChannel_getSample(&channel_, kind, tokens);
    EXPECT_NE(nullptr, message);
    const PRESPsServiceMatchingKey key = {remote, localObjectId};
    const int saved = PRESPsService_assertPendingMatch(service_, &key, message, publisherArea(), worker_);
    EXPECT_EQ(1, PRESSecurityChannel_returnSample(&channel_, message, kind, worker_));
    return saved;
  }
  REDAExclusiveArea *publisherArea() { return reinterpret_cast<PRESPsWriterGroup *>(publisher_)->_ea; }
  // The data of the pair's saved message, "" when there is none.
  std::string savedFor(const MIGRtpsGuid &remote, uint32_t localObjectId) {
    const bool writerTable = (localObjectId & 0x3Fu) == 0x02;
    for (const PendingCopy &p : pending(writerTable)) {
      if (std::memcmp(&p.key.remoteGuid, &remote, sizeof remote) == 0 && p.key.localObjectId == localObjectId) {
        return p.tokens;
      }
    }
    return "";
  }
  size_t pendingCount() { return pending(true).size() + pending(false).size(); }

  const MIGRtpsGuidPrefix peer_ = {0x51, 0x52, 0x53};
  const MIGRtpsGuidPrefix otherPeer_ = {0x51, 0x52, 0x54};
};

TEST_F(PendingMatchesTest, ASecondMessageForThePairReplacesTheFirst) {
  const MIGRtpsGuid reader = {peer_, 0x107u};
  EXPECT_EQ(1, save(reader, LOCAL_WRITER, "first"));
  EXPECT_EQ(1, save(reader, LOCAL_WRITER, "second"));
  EXPECT_EQ(1u, pending(true).size());
  EXPECT_EQ("second", savedFor(reader, LOCAL_WRITER));
  EXPECT_EQ(1, forwarder_.outstanding) << "the first copy is back at once";
  // A key of no endpoint kind is refused.
  log_.clear();
  EXPECT_EQ(0, save(reader, 0x801u, "odd"));
  EXPECT_TRUE(log_.contains("!precondition: localEndpointType == MIG_RTPS_RW_TYPE_UNKNOWN")) << log_.text();
}

TEST_F(PendingMatchesTest, ApplyingOnePairsTokensAtItsMatch) {
  struct Case {
    const char *what;
    uint32_t local;
    bool saved;
    PRESSecurityHandle remoteHandle;
    int pluginAnswer;
    int result;
    int32_t failReason;
    std::vector<TokensCall> calls;
    bool kept;
    const char *logged;
  };
  const Case cases[] = {
      {"nothing saved", LOCAL_WRITER, false, REMOTE_HANDLE, 1, 0, PRES_RETCODE_NO_PENDING_MATCH, {}, false, nullptr},
      {"a writer's saved datareader tokens", LOCAL_WRITER, true, REMOTE_HANDLE, 1, 1, PRES_RETCODE_OK,
       {{"reader", LOCAL_HANDLE, REMOTE_HANDLE, "saved"}}, false, nullptr},
      {"a reader's saved datawriter tokens", LOCAL_READER, true, REMOTE_HANDLE, 1, 1, PRES_RETCODE_OK,
       {{"writer", LOCAL_HANDLE, REMOTE_HANDLE, "saved"}}, false, nullptr},
      {"refused by the plug-in", LOCAL_WRITER, true, REMOTE_HANDLE, 0, 0, PRES_RETCODE_ERROR,
       {{"reader", LOCAL_HANDLE, REMOTE_HANDLE, "saved"}}, true, "!set remote endpoint crypto tokens"},
      {"a match without remote crypto handle", LOCAL_WRITER, true, nullptr, 1, 0, PRES_RETCODE_ERROR, {}, false,
       "security: no remote crypto handle. Got crypto tokens from endpoint that is not compatible with local "
       "endpoint."},
  };
  uint32_t n = 0;
  for (const Case &c : cases) {
    const MIGRtpsGuid remote = {peer_, (++n << 8) | ((c.local & 0x3Fu) == 0x02 ? 0x07u : 0x02u)};
    if (c.saved) {
      ASSERT_EQ(1, save(remote, c.local, "saved")) << c.what;
    }
    tokensCalls_.clear();
    tokensAnswer_ = c.pluginAnswer;
    log_.clear();
    const PRESPsServiceMatchingKey key = {remote, c.local};
    const PRESPsServicePendingMatchProcessingData data = {
        (c.local & 0x3Fu) == 0x02 ? MIG_RTPS_RW_TYPE_WRITER : MIG_RTPS_RW_TYPE_READER, LOCAL_HANDLE, c.remoteHandle};
    int32_t failReason = 0;
    EXPECT_EQ(c.result, PRESPsService_removePendingMatch(service_, &key, &data, &failReason, worker_)) << c.what;
    EXPECT_EQ(c.failReason, failReason) << c.what;
    EXPECT_EQ(c.calls, tokensCalls_) << c.what;
    EXPECT_EQ(c.kept ? "saved" : "", savedFor(remote, c.local)) << c.what;
    if (c.logged != nullptr) {
      EXPECT_TRUE(log_.contains(c.logged)) << c.what << "\n" << log_.text();
    }
  }
  tokensAnswer_ = 1;
  cleanup();
  EXPECT_EQ(1, forwarder_.outstanding) << "only the refused pair's copy is still saved";
}

TEST_F(PendingMatchesTest, ARemoteEndpointsAndALocalEndpointsTokensGoWithThem) {
  const MIGRtpsGuid r1 = {peer_, 0x107u};
  const MIGRtpsGuid r2 = {peer_, 0x207u};
  const MIGRtpsGuid w1 = {peer_, 0x102u};
  ASSERT_EQ(1, save(r1, LOCAL_WRITER, "r1-w"));
  ASSERT_EQ(1, save(r1, OTHER_LOCAL_WRITER, "r1-o"));
  ASSERT_EQ(1, save(r2, LOCAL_WRITER, "r2-w"));
  ASSERT_EQ(1, save(w1, LOCAL_READER, "w1-r"));

  // All of one remote reader's, both local writers'.
  EXPECT_EQ(1, PRESPsService_removeRemoteEndpointPendingMatches(service_, &r1, 0, worker_));
  EXPECT_EQ("", savedFor(r1, LOCAL_WRITER));
  EXPECT_EQ("", savedFor(r1, OTHER_LOCAL_WRITER));
  EXPECT_EQ("r2-w", savedFor(r2, LOCAL_WRITER));
  EXPECT_EQ("w1-r", savedFor(w1, LOCAL_READER));
  // One pair of a remote writer's: another local endpoint's object id removes nothing.
  EXPECT_EQ(1, PRESPsService_removeRemoteEndpointPendingMatches(service_, &w1, 0x80000207u, worker_));
  EXPECT_EQ("w1-r", savedFor(w1, LOCAL_READER));
  EXPECT_EQ(1, PRESPsService_removeRemoteEndpointPendingMatches(service_, &w1, LOCAL_READER, worker_));
  EXPECT_EQ("", savedFor(w1, LOCAL_READER));
  // A local writer's, whichever remote reader sent them.
  ASSERT_EQ(1, save(r1, LOCAL_WRITER, "r1-w again"));
  int failReason = 0;
  PRESPsService_removeLocalEndpointPendingMatches(service_, LOCAL_WRITER, &failReason, worker_);
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(0u, pendingCount());
  cleanup();
  EXPECT_EQ(0, forwarder_.outstanding);
}

// At most the cap for one remote participant over both tables; a saved pair is still replaced at
// the cap, another participant has a cap of its own, and the participant's removal takes its
// records from both tables.
TEST_F(PendingMatchesTest, TheCapCountsOneParticipantsRecordsInBothTables) {
  const int32_t cap = PRES_PS_SERVICE_PENDING_MATCH_MAX_PER_REMOTE_PARTICIPANT;
  for (int32_t i = 1; i <= 40; ++i) {
    ASSERT_EQ(1, save({peer_, (static_cast<uint32_t>(i) << 8) | 0x07u}, LOCAL_WRITER, "r")) << i;
  }
  for (int32_t i = 1; i <= cap - 40; ++i) {
    ASSERT_EQ(1, save({peer_, (static_cast<uint32_t>(i) << 8) | 0x02u}, LOCAL_READER, "w")) << i;
  }
  EXPECT_EQ(0, save({peer_, 0x999907u}, LOCAL_WRITER, "over"));
  EXPECT_EQ(0, save({peer_, 0x999902u}, LOCAL_READER, "over"));
  EXPECT_TRUE(log_.contains("remote participant 51 52 53 already holds 64 pending crypto tokens")) << log_.text();
  EXPECT_EQ(static_cast<size_t>(cap), pendingCount());
  EXPECT_EQ(1, save({peer_, 0x107u}, LOCAL_WRITER, "replaced"));
  EXPECT_EQ("replaced", savedFor({peer_, 0x107u}, LOCAL_WRITER));
  EXPECT_EQ(1, save({otherPeer_, 0x107u}, LOCAL_WRITER, "other"));

  EXPECT_EQ(1, PRESPsService_removeRemoteParticipantPendingMatches(service_, &peer_, worker_));
  EXPECT_EQ(1u, pendingCount());
  EXPECT_EQ("other", savedFor({otherPeer_, 0x107u}, LOCAL_WRITER));
  // Room again for the peer.
  EXPECT_EQ(1, save({peer_, 0x999907u}, LOCAL_WRITER, "after"));
  cleanup();
  EXPECT_EQ(2, forwarder_.outstanding);
}

TEST_F(PendingMatchesTest, TheFinalizerGivesTheSampleBackWhenTheDatabaseLetsTheRecordGo) {
  const MIGRtpsGuid reader = {peer_, 0x107u};
  ASSERT_EQ(1, save(reader, LOCAL_WRITER, "kept"));
  EXPECT_EQ(1, PRESPsService_removeRemoteEndpointPendingMatches(service_, &reader, 0, worker_));
  const size_t returnedBefore = forwarder_.deleted.size();
  cleanup();
  ASSERT_EQ(returnedBefore + 1, forwarder_.deleted.size());
  EXPECT_EQ(0, forwarder_.outstanding);

  // An empty record and missing arguments.
  PRESPsServicePendingMatchRW empty{};
  PRESPsService_finalizePendingMatchRecord(service_, nullptr, nullptr, &empty, worker_);
  EXPECT_EQ(returnedBefore + 1, forwarder_.deleted.size());
  log_.clear();
  PRESPsService_finalizePendingMatchRecord(service_, nullptr, nullptr, nullptr, worker_);
  EXPECT_TRUE(log_.contains("!precondition: rw == (0)")) << log_.text();
  PRESPsService_finalizePendingMatchRecord(nullptr, nullptr, nullptr, &empty, worker_);
  EXPECT_TRUE(log_.contains("!precondition: service == (0)")) << log_.text();
}

}  // namespace
}  // namespace korvane::test
