// Attaching the built-in channels and the discovery forwarder, and the ownership test.
#include "presentation/participant/participant_attachments.h"

#include <gtest/gtest.h>

#include <cstring>

#include "presentation/tests/participant_harness.h"

namespace {

using ParticipantAttachments = korvane::test::ParticipantRecordTest;

// The forwarder tests need no more than a non-null operation pointer, so this ignores its
// arguments and writes no output.
int serialize(const char *, int32_t, const MIGRtpsGuid *, uint32_t *, char *, const PRESParticipantParameter *, int) {
  return 1;
}

TEST_F(ParticipantAttachments, ChannelsAttachOnceAndDetachWithNull) {
  // These are made-up addresses with no object behind them. The setters may store and compare such
  // a pointer, but following it would be undefined behaviour.
  auto *first = reinterpret_cast<PRESInterParticipant *>(0x10);
  auto *second = reinterpret_cast<PRESInterParticipant *>(0x20);
  EXPECT_EQ(PRESParticipant_setInterParticipantChannel(me_.get(), first), 1);
  EXPECT_EQ(PRESParticipant_setInterParticipantChannel(me_.get(), second), 0);
  EXPECT_EQ(me_->_interParticipantChannel.load(), first) << "the first attachment stays";
  EXPECT_TRUE(log_.contains("(channel != ((void *)0)) && (me->_interParticipantChannel != ((void *)0))"));
  // Null empties the slot, so replacing a channel takes two calls: detach with null, then attach
  // the new one.
  EXPECT_EQ(PRESParticipant_setInterParticipantChannel(me_.get(), nullptr), 1);
  EXPECT_EQ(PRESParticipant_setInterParticipantChannel(me_.get(), second), 1);
  EXPECT_EQ(me_->_interParticipantChannel.load(), second);
  PRESParticipant_setInterParticipantChannel(me_.get(), nullptr);

  auto *ping = reinterpret_cast<PRESLocatorPingChannel *>(0x30);
  EXPECT_EQ(PRESParticipant_setLocatorPingChannel(me_.get(), ping), 1);
  // Even the same pointer is refused, because the check asks whether the slot is taken and not
  // whether the channel differs.
  EXPECT_EQ(PRESParticipant_setLocatorPingChannel(me_.get(), ping), 0);
  auto *security = reinterpret_cast<PRESSecurityChannel *>(0x40);
  EXPECT_EQ(PRESParticipant_setSecurityChannel(me_.get(), security), 1);
  EXPECT_EQ(PRESParticipant_setSecurityChannel(me_.get(), security), 0);
  EXPECT_TRUE(log_.contains("me->_securityState.channel != ((void *)0)"));
  // Both slots are cleared by hand so that the fixture's teardown does not find the addresses 0x30
  // and 0x40 in the participant.
  me_->_locatorPingChannel = nullptr;
  me_->_securityState.channel = nullptr;
}

TEST_F(ParticipantAttachments, DiscoveryForwarderIsReplacedAndOneWithoutItsOperationRefused) {
  // a and b share one operation and differ only in their own address. The check for &b below
  // therefore shows that the participant keeps the caller's pointer, so a forwarder must live as
  // long as it is attached.
  const PRESParticipantBuiltinChannelDiscoveryForwarder a{&serialize}, b{&serialize}, empty{nullptr};
  EXPECT_EQ(PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_.get(), &a, worker_), 1);
  EXPECT_EQ(PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_.get(), &b, worker_), 1);
  EXPECT_EQ(me_->builtinChannelDiscoveryForwarder.load(), &b);
  EXPECT_EQ(PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_.get(), &empty, worker_), 0);
  EXPECT_TRUE(log_.contains("forwarder->transformSampleToCdr == ((void *)0)"));
  EXPECT_EQ(me_->builtinChannelDiscoveryForwarder.load(), &b);
  // Null detaches and is exempt from the check for a missing operation. It also leaves no pointer
  // to these locals behind.
  EXPECT_EQ(PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_.get(), nullptr, worker_), 1);
  EXPECT_EQ(me_->builtinChannelDiscoveryForwarder.load(), nullptr);
  EXPECT_EQ(PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_.get(), &a, nullptr), 0);
}

TEST_F(ParticipantAttachments, ContainsEntityOfOwnEndpointsOnly) {
  const MIGRtpsGuid own = me_->_parent.guid;
  // No endpoint with this object id is created here, so the answer 1 comes from the GUID: the
  // participant's prefix with an object id other than its own. The participant's own GUID has that
  // prefix too, yet gives 0.
  const MIGRtpsGuid writer{own.prefix, 0x102};
  const MIGRtpsGuid foreign{{1, 2, 4}, 0x102};
  EXPECT_EQ(PRESParticipant_containsEntity(me_.get(), &own), 0);
  EXPECT_EQ(PRESParticipant_containsEntity(me_.get(), &writer), 1);
  EXPECT_EQ(PRESParticipant_containsEntity(me_.get(), &foreign), 0);
  EXPECT_EQ(PRESParticipant_containsEntity(me_.get(), nullptr), 0);
}

}  // namespace

namespace {

TEST_F(ParticipantAttachments, PlainAccessors) {
  // The prefix bytes all differ, so a swapped byte or word would show: 0x01020304 must become 1,
  // 2, 3, 4 and the object id 0x000001C1 must become 0, 0, 1, 0xC1.
  me_->_parent.guid = {{0x01020304, 0x05060708, 0x090A0B0C}, 0x000001C1};
  PRESTypePluginInstanceHandle h{};
  PRESParticipant_getInstanceHandle(me_.get(), &h);
  const unsigned char expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 1, 0xC1};
  EXPECT_EQ(std::memcmp(h.keyHash, expected, 16), 0) << "each word most significant byte first";
  EXPECT_EQ(h.length, 16u);
  EXPECT_EQ(h.isValid, 1);
  PRESTypePluginInstanceHandle untouched{};
  // The 7 is a marker: with a null participant the handle must come back as it was passed in.
  untouched.length = 7;
  PRESParticipant_getInstanceHandle(nullptr, &untouched);
  EXPECT_EQ(untouched.length, 7u);
  EXPECT_EQ(PRESParticipant_getStatusChanges(me_.get(), worker_), 0u);
  int userObject = 0;
  me_->_parent.userObject = &userObject;
  EXPECT_EQ(PRESParticipant_getUserObject(me_.get()), &userObject);
  EXPECT_EQ(PRESParticipant_isEnabled(me_.get()), 0);
  // Written directly, without the enable call, since the accessor is expected to answer from this
  // field.
  me_->_parent.state = PRES_ENTITY_STATE_ENABLED;
  EXPECT_EQ(PRESParticipant_isEnabled(me_.get()), 1);
  EXPECT_EQ(PRESParticipant_getFacade(me_.get()), nullptr);
}

}  // namespace
