// The crypto state of a new match on a participant without security plug-ins (nothing to do, the
// match record untouched) and with them for the volatile-message-secure endpoints, whose matches
// exchange no tokens; and the hand-over of a match's per-channel crypto nodes.
#include "presentation/service/matching/match_security.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

template <typename T>
std::vector<unsigned char> bytesOf(const T &record) {
  std::vector<unsigned char> bytes(sizeof record);
  std::memcpy(bytes.data(), static_cast<const void *>(&record), sizeof record);
  return bytes;
}

class MatchSecurityTest : public ParticipantRecordTest {
 protected:
  MatchSecurityTest() { withRemoteTables_ = false; }
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    if (HasFatalFailure()) return;
    service_ = std::make_unique<PRESPsService>();
    service_->_participant = me_.get();
  }
  // A writer-side match record with every byte set, so that any write shows.
  std::unique_ptr<PRESPsServiceWrrRW> filledWriterMatch() {
    auto rw = std::make_unique<PRESPsServiceWrrRW>();
    std::memset(static_cast<void *>(rw.get()), 0xA5, sizeof *rw);
    return rw;
  }
  std::unique_ptr<PRESPsService> service_;
  PRESLocalEndpointSecurity local_{};
};

TEST_F(MatchSecurityTest, WithoutSecurityPlugInsEveryPairIsReadyAndItsRecordUntouched) {
  auto wrr = filledWriterMatch();
  auto rrw = std::make_unique<PRESPsServiceRrwRW>();
  std::memset(static_cast<void *>(rrw.get()), 0x5A, sizeof *rrw);
  const std::vector<unsigned char> wrrBefore = bytesOf(*wrr);
  const std::vector<unsigned char> rrwBefore = bytesOf(*rrw);
  const PRESPsServiceMatchSecurity writerSide = PRESPsServiceWrrRW_getMatchSecurity(wrr.get());
  const PRESPsServiceMatchSecurity readerSide = PRESPsServiceRrwRW_getMatchSecurity(rrw.get());
  local_.attributes.endpointSecurityAttributes = 0x1C;
  local_.localCryptoHandle = reinterpret_cast<PRESSecurityHandle>(0x44);

  // A writer with three channels and a protected remote reader; a reader matched with channel 2.
  const PRESPsServiceMatchingKey writerKey = {{{7, 8, 9}, 0x107}, 0x102};
  const PRESPsServiceMatchingKey readerKey = {{{7, 8, 9}, 0x302}, 0x207};
  EXPECT_EQ(1, PRESPsService_assertMatchSecurity(service_.get(), &local_, 1, &writerKey, 3, &writerSide, worker_));
  EXPECT_EQ(1, PRESPsService_assertMatchSecurity(service_.get(), &local_, 0, &readerKey, 2, &readerSide, worker_));
  // Even a local object id of no endpoint kind: there is nothing to judge without the plug-ins.
  const PRESPsServiceMatchingKey oddKey = {{{7, 8, 9}, 0x302}, 0x1C1};
  EXPECT_EQ(1, PRESPsService_assertMatchSecurity(service_.get(), &local_, 0, &oddKey, 1, &readerSide, worker_));
  EXPECT_EQ(wrrBefore, bytesOf(*wrr));
  EXPECT_EQ(rrwBefore, bytesOf(*rrw));
  EXPECT_FALSE(log_.contains("!")) << log_.text();
}

TEST_F(MatchSecurityTest, ANullArgumentFails) {
  auto wrr = filledWriterMatch();
  const PRESPsServiceMatchSecurity match = PRESPsServiceWrrRW_getMatchSecurity(wrr.get());
  const PRESPsServiceMatchingKey key = {{{7, 8, 9}, 0x107}, 0x102};
  EXPECT_EQ(0, PRESPsService_assertMatchSecurity(service_.get(), &local_, 0, nullptr, 1, &match, worker_));
  EXPECT_TRUE(log_.contains("!precondition: matchingKey == ((void *)0)")) << log_.text();
  EXPECT_EQ(0, PRESPsService_assertMatchSecurity(service_.get(), &local_, 0, &key, 1, nullptr, worker_));
  EXPECT_TRUE(log_.contains("!precondition: rwMatch == ((void *)0)"));
  service_->_participant = nullptr;
  EXPECT_EQ(0, PRESPsService_assertMatchSecurity(service_.get(), &local_, 0, &key, 1, &match, worker_));
  EXPECT_TRUE(log_.contains("!precondition: me->_participant == ((void *)0)"));
}

TEST_F(MatchSecurityTest, WithPlugInsTheVolatileMessageSecureMatchNeedsNoTokenExchange) {
  RecordingSecurityForwarder plugins;
  me_->_security.forwarder = &plugins.table;
  auto wrr = std::make_unique<PRESPsServiceWrrRW>();
  const PRESPsServiceMatchSecurity match = PRESPsServiceWrrRW_getMatchSecurity(wrr.get());
  // The participant's own volatile-message-secure reader, matched with its writer.
  const PRESPsServiceMatchingKey key = {{me_->_parent.guid.prefix, 0xFF0202C4u}, 0xFF0202C3u};
  EXPECT_EQ(1, PRESPsService_assertMatchSecurity(service_.get(), &local_, 0, &key, 1, &match, worker_))
      << log_.text();
  EXPECT_EQ(1, wrr->remoteCryptoTokensSet);
  EXPECT_EQ(nullptr, wrr->cryptoTokensSample);
  EXPECT_EQ(nullptr, wrr->_interceptorHandleState.remoteEndpointHandle);
  // The participant-level nodes of its one channel lie in the record itself.
  EXPECT_EQ(wrr->_interceptorHandleState.matchedParticipantNodeArray, wrr->_interceptorHandleState.matchedParticipantNodes);
  EXPECT_TRUE(plugins.calls.empty()) << plugins.calls.front();

  // With the plug-ins a local object id of no endpoint kind is refused.
  const PRESPsServiceMatchingKey oddKey = {{me_->_parent.guid.prefix, 0xFF0202C4u}, 0x1C1};
  log_.clear();
  EXPECT_EQ(0, PRESPsService_assertMatchSecurity(service_.get(), &local_, 0, &oddKey, 1, &match, worker_));
  EXPECT_TRUE(log_.contains("!precondition: localEndpointKind == MIG_RTPS_RW_TYPE_UNKNOWN")) << log_.text();
  me_->_security.forwarder = nullptr;
}

TEST(MatchInterceptorNodes, ChannelNodesGoToTheReceiverSlotsInOrderAndAbsentArraysLeaveTheirSlot) {
  PRESInterceptorHandleState state{};
  MIGInterceptorHandleNode directedEndpoint[3]{}, directedParticipant[3]{}, matchedEndpoint[3]{};
  state.directedEndpointNodes = directedEndpoint;
  state.directedParticipantNodes = directedParticipant;
  state.matchedEndpointNodes = matchedEndpoint;  // no matched participant nodes
  MIGInterceptorHandleNode kept{};
  MIGGeneratorRemoteEndpointReceivers receivers{&kept, &kept, &kept, &kept};
  PRESPsService_getInterceptorNodes(&state, &receivers, 2);
  EXPECT_EQ(&directedEndpoint[2], receivers.messageSubmessageNode);
  EXPECT_EQ(&directedParticipant[2], receivers.messageMessageNode);
  EXPECT_EQ(&matchedEndpoint[2], receivers.allSubmessageNode);
  EXPECT_EQ(&kept, receivers.allMessageNode);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// Removing a match's security: nothing without plug-ins; with them the node arrays are released
// (a heap array too) and the remote endpoint is unregistered by the kind the local one faces.
TEST_F(MatchSecurityTest, RemovalReleasesTheNodeArraysAndUnregistersTheRemoteEndpoint) {
  const MIGRtpsGuid localWriter = {me_->_parent.guid.prefix, 0x102};
  const PRESPsServiceMatchingKey key = {{{7, 8, 9}, 0x107}, 0x102};
  PRESInterceptorHandleState state{};
  state.matchedParticipantNodes = state.matchedParticipantNodeArray;
  state.remoteEndpointHandle = reinterpret_cast<PRESSecurityHandle>(0xE1);
  const PRESInterceptorHandleState before = state;
  EXPECT_EQ(1, PRESPsService_removeMatchSecurity(service_.get(), &localWriter, &key, &state, 3, worker_));
  EXPECT_EQ(0, std::memcmp(&before, &state, sizeof state));

  RecordingSecurityForwarder plugins;
  static std::vector<std::pair<std::string, PRESSecurityHandle>> unregistered;
  unregistered.clear();
  plugins.table.unregisterDataReader = [](PRESParticipant *, PRESSecurityHandle h) {
    unregistered.emplace_back("reader", h);
    return 1;
  };
  plugins.table.unregisterDataWriter = [](PRESParticipant *, PRESSecurityHandle h) {
    unregistered.emplace_back("writer", h);
    return 0;
  };
  me_->_security.forwarder = &plugins.table;
  // Three channels: the endpoint arrays lie on the heap, as the match made them.
  MIGInterceptorHandleNode *matched = nullptr;
  MIGInterceptorHandleNode *directed = nullptr;
  ASSERT_EQ(1, PRESInterceptorHandleState_assertNodeArray(&matched, 3, state.matchedEndpointNodeArray));
  ASSERT_EQ(1, PRESInterceptorHandleState_assertNodeArray(&directed, 3, state.directedEndpointNodeArray));
  state.matchedEndpointNodes = matched;
  state.directedEndpointNodes = directed;
  REDAInlineList list;
  REDAInlineList_init(&list);
  REDAInlineList_addNodeToBackEA(&list, &state.matchedParticipantNodes[0].node);
  REDAInlineList_addNodeToBackEA(&list, &matched[2].node);
  EXPECT_EQ(1, PRESPsService_removeMatchSecurity(service_.get(), &localWriter, &key, &state, 3, worker_))
      << log_.text();
  EXPECT_EQ(0, list._size);
  EXPECT_EQ(nullptr, state.matchedParticipantNodes);
  EXPECT_EQ(nullptr, state.matchedEndpointNodes);
  EXPECT_EQ(nullptr, state.directedEndpointNodes);
  EXPECT_EQ(nullptr, state.remoteEndpointHandle);
  ASSERT_EQ(1u, unregistered.size());
  EXPECT_EQ("reader", unregistered[0].first);
  EXPECT_EQ(reinterpret_cast<PRESSecurityHandle>(0xE1), unregistered[0].second);

  // A local reader's remote writer; the plug-in's refusal is reported, the handle still cleared.
  const MIGRtpsGuid localReader = {me_->_parent.guid.prefix, 0x207};
  state.remoteEndpointHandle = reinterpret_cast<PRESSecurityHandle>(0xE2);
  state.matchedEndpointNodes = state.matchedEndpointNodeArray;
  state.directedEndpointNodes = state.directedEndpointNodeArray;
  EXPECT_EQ(0, PRESPsService_removeMatchSecurity(service_.get(), &localReader, &key, &state, 1, worker_));
  EXPECT_TRUE(log_.contains("!security function unregister endpoint")) << log_.text();
  EXPECT_EQ(nullptr, state.remoteEndpointHandle);
  EXPECT_EQ("writer", unregistered.back().first);
  // A handle without its endpoint nodes is refused.
  state.remoteEndpointHandle = reinterpret_cast<PRESSecurityHandle>(0xE3);
  EXPECT_EQ(0, PRESPsService_removeMatchSecurity(service_.get(), &localReader, &key, &state, 1, worker_));
  EXPECT_TRUE(log_.contains("matchedEndpointNodes == ((void *)0)"));
  // A local object id of no endpoint kind is refused.
  const MIGRtpsGuid odd = {me_->_parent.guid.prefix, 0x1C1};
  EXPECT_EQ(0, PRESPsService_removeMatchSecurity(service_.get(), &odd, &key, &state, 1, worker_));
  EXPECT_TRUE(log_.contains("localEndpointType == MIG_RTPS_RW_TYPE_UNKNOWN"));
  me_->_security.forwarder = nullptr;
}

}  // namespace
}  // namespace korvane::test
