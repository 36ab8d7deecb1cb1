// The security channels of two whole participants on UDPv4 loopback, A and B, each with the
// built-in channel endpoints the function interface makes (presentation/tests/fixtures/
// builtin_channels.h): what one participant writes through its security channel or its
// service-request writer reaches the other's reader and is handed to the other participant with
// the service id its channel gives, its writer and its sample hash.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "presentation/participant/remote/secure_builtin_endpoints.h"
#include "presentation/tests/fixtures/builtin_channels.h"
#include "presentation/tests/fixtures/participant_pair.h"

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
