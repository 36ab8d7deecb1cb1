// The participant-discovery listener of the simple plug-in, through the manager that calls it: the
// built-in endpoints it asks for, the enable sequence, remote participants' locators entering and
// leaving the destination list, and the teardown.
#include <gtest/gtest.h>

#include "discovery/spdp/spdp_listener.h"
#include "discovery/tests/spdp/spdp_reception_fixture.h"

using namespace spdptest;

namespace {

constexpr MIGRtpsGuidPrefix PEER = {0x01020304, 0x05060708, 0x090A0B0C};

Announcement announcement(uint32_t sn, uint16_t port) {
  Announcement a;
  a.prefix = PEER;
  a.sn = sn;
  a.unicastPort = port;
  return a;
}

class SpdpListenerTest : public SpdpReceptionFixture {};

class SpdpListenerEdsClientTest : public SpdpReceptionFixture {
 protected:
  SpdpListenerEdsClientTest() { edsClient_ = true; }
};

uint32_t askedEndpoints(DISCSimpleParticipantDiscoveryPlugin *plugin, REDAWorker *worker) {
  uint32_t bits = 0;
  QEXEventGeneratorListenerStorage storage{};
  DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled(&plugin->listener,
                                                                                  plugin->pluginHandle, &bits, &storage,
                                                                                  worker);
  return bits;
}

TEST_F(SpdpListenerTest, EnabledPluginAnnouncesAndAsksForItsTwoEndpoints) {
  EXPECT_EQ(0x3u, askedEndpoints(plugin_, worker_));
  EXPECT_EQ(0x3u, manager_->builtinEndpointMask & 0x3FFu);
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, plugin_->detector->_parent.parent.state.load());
  for (const char *failure : {"!enable topic", "!enable group", "!enable detector", "!enable endpoint"}) {
    EXPECT_EQ(std::string::npos, enableLog_.find(failure)) << enableLog_;
  }
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, plugin_->announcer->_parent.parent.state.load());
  EXPECT_EQ(std::string::npos, enableLog_.find("!enable announcer")) << enableLog_;
  EXPECT_EQ(std::string::npos, enableLog_.find("!write")) << enableLog_;
}

TEST_F(SpdpListenerEdsClientTest, EdsClientAsksForItsProxyDetectorAndStateAnnouncerToo) {
  EXPECT_EQ(0x183u, askedEndpoints(plugin_, worker_));
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, plugin_->proxyReader->_parent.parent.state.load());
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, plugin_->stateWriter->_parent.parent.state.load());
}

// A discovered participant's metatraffic locator becomes a destination; a change of its locators
// takes the old one out first; its removal, by dispose or by the end of its lease, takes it out.
TEST_F(SpdpListenerTest, DepartedParticipantsLeaveTheDestinationList) {
  announce(announcement(1, 7410));
  ASSERT_TRUE(discovered(PEER)) << log_.text();
  EXPECT_EQ(1, destinationReferences(7410));
  EXPECT_EQ(1, lines("adding peer participant: host=0x01020304"));

  announce(announcement(2, 7412));
  EXPECT_EQ(0, destinationReferences(7410)) << log_.text();
  EXPECT_EQ(1, destinationReferences(7412));
  EXPECT_EQ(2, lines("adding peer participant: host=0x01020304"));

  Announcement dispose = announcement(3, 7412);
  dispose.change = Change::Disposed;
  announce(dispose);
  EXPECT_FALSE(discovered(PEER));
  EXPECT_EQ(0, destinationReferences(7412)) << log_.text();
}

TEST_F(SpdpListenerTest, ParticipantWhoseLeaseEndsLeavesTheDestinationList) {
  announce(announcement(1, 7410));
  ASSERT_TRUE(discovered(PEER)) << log_.text();
  ASSERT_EQ(1, destinationReferences(7410));
  // The announced lease is 2 s; nothing more comes. The participant's purge runs on its own
  // period.
  for (int i = 0; i < 200 && knownToParticipant(PEER); ++i) {
    manual_.now.sec += 1;
    fire(participant_);
  }
  EXPECT_FALSE(knownToParticipant(PEER)) << log_.text();
  EXPECT_FALSE(discovered(PEER));
  EXPECT_EQ(0, destinationReferences(7410));
}

// The teardown disposes the announcement, removes the remote built-in endpoints, the participants
// of both cookies and the cookies, and destroys every endpoint of the plug-in.
TEST_F(SpdpListenerTest, TeardownRemovesWhatTheParticipantLearned) {
  announce(announcement(1, 7410));
  ASSERT_TRUE(discovered(PEER)) << log_.text();
  ASSERT_TRUE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));
  preShutdown();
  EXPECT_FALSE(discovered(PEER));
  EXPECT_FALSE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));
  EXPECT_EQ(nullptr, plugin_->detector);
  EXPECT_EQ(nullptr, plugin_->announcer);
  EXPECT_EQ(nullptr, plugin_->readerGroup);
  EXPECT_EQ(nullptr, plugin_->writerGroup);
  EXPECT_EQ(nullptr, plugin_->topic);
  EXPECT_EQ(0, plugin_->enabled.load());
  EXPECT_EQ(0, lines("!remove") + lines("!destroy")) << log_.text();
  EXPECT_EQ(0, lines("!dispose")) << log_.text();
}

}  // namespace
