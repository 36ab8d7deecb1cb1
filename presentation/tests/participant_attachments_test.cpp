// Attaching the built-in channels and the discovery forwarder, and the ownership test.
#include "presentation/participant_attachments.h"

#include <gtest/gtest.h>

#include "presentation/tests/participant_harness.h"

namespace {

using ParticipantAttachments = korvane::test::ParticipantRecordTest;

// Fills the transformSampleToCdr slot so that a forwarder passes the setter's null check. The
// tests compare forwarder addresses only, so what it returns is not looked at.
int serialize(const char *, int32_t, const MIGRtpsGuid *, uint32_t *, char *, const PRESParticipantParameter *, int) {
  return 1;
}

TEST_F(ParticipantAttachments, ChannelsAttachOnceAndDetachWithNull) {
  // Made-up addresses, told apart by value alone: the test relies on the setters storing and
  // comparing a channel without following the pointer.
  auto *first = reinterpret_cast<PRESInterParticipant *>(0x10);
  auto *second = reinterpret_cast<PRESInterParticipant *>(0x20);
  EXPECT_EQ(PRESParticipant_setInterParticipantChannel(me_.get(), first), 1);
  EXPECT_EQ(PRESParticipant_setInterParticipantChannel(me_.get(), second), 0);
  EXPECT_EQ(me_->_interParticipantChannel.load(), first) << "the first attachment stays";
  EXPECT_TRUE(log_.contains("(channel != ((void *)0)) && (me->_interParticipantChannel != ((void *)0))"));
  // Detaching empties the field, which is why the second channel, refused three lines up, is
  // accepted by the next call.
  EXPECT_EQ(PRESParticipant_setInterParticipantChannel(me_.get(), nullptr), 1);
  EXPECT_EQ(PRESParticipant_setInterParticipantChannel(me_.get(), second), 1);
  EXPECT_EQ(me_->_interParticipantChannel.load(), second);
  PRESParticipant_setInterParticipantChannel(me_.get(), nullptr);

  auto *ping = reinterpret_cast<PRESLocatorPingChannel *>(0x30);
  EXPECT_EQ(PRESParticipant_setLocatorPingChannel(me_.get(), ping), 1);
  EXPECT_EQ(PRESParticipant_setLocatorPingChannel(me_.get(), ping), 0);
  auto *security = reinterpret_cast<PRESSecurityChannel *>(0x40);
  EXPECT_EQ(PRESParticipant_setSecurityChannel(me_.get(), security), 1);
  EXPECT_EQ(PRESParticipant_setSecurityChannel(me_.get(), security), 0);
  EXPECT_TRUE(log_.contains("me->_securityState.channel != ((void *)0)"));
  // Clears the made-up addresses directly, so that none is left in the record when TearDown passes
  // it on.
  me_->_locatorPingChannel = nullptr;
  me_->_securityState.channel = nullptr;
}

TEST_F(ParticipantAttachments, DiscoveryForwarderIsReplacedAndOneWithoutItsOperationRefused) {
  // The participant keeps the forwarder's address, as the comparisons with &b show, so these three
  // have to outlive their attachment.
  const PRESParticipantBuiltinChannelDiscoveryForwarder a{&serialize}, b{&serialize}, empty{nullptr};
  EXPECT_EQ(PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_.get(), &a, worker_), 1);
  EXPECT_EQ(PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_.get(), &b, worker_), 1);
  EXPECT_EQ(me_->builtinChannelDiscoveryForwarder.load(), &b);
  EXPECT_EQ(PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_.get(), &empty, worker_), 0);
  EXPECT_TRUE(log_.contains("forwarder->transformSampleToCdr == ((void *)0)"));
  // A refused forwarder leaves the one attached before it in place.
  EXPECT_EQ(me_->builtinChannelDiscoveryForwarder.load(), &b);
  EXPECT_EQ(PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_.get(), nullptr, worker_), 1);
  EXPECT_EQ(me_->builtinChannelDiscoveryForwarder.load(), nullptr);
  // A valid forwarder is still refused when the worker is null.
  EXPECT_EQ(PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_.get(), &a, nullptr), 0);
}

TEST_F(ParticipantAttachments, ContainsEntityOfOwnEndpointsOnly) {
  const MIGRtpsGuid own = me_->_parent.guid;
  const MIGRtpsGuid writer{own.prefix, 0x102};
  // Same object id as writer, but the prefix differs in its last word (4 instead of 3), so only
  // the prefix can make the answer 0.
  const MIGRtpsGuid foreign{{1, 2, 4}, 0x102};
  // The participant's own GUID has the right prefix, yet it is not one of the entities it
  // contains.
  EXPECT_EQ(PRESParticipant_containsEntity(me_.get(), &own), 0);
  EXPECT_EQ(PRESParticipant_containsEntity(me_.get(), &writer), 1);
  EXPECT_EQ(PRESParticipant_containsEntity(me_.get(), &foreign), 0);
  EXPECT_EQ(PRESParticipant_containsEntity(me_.get(), nullptr), 0);
}

}  // namespace
