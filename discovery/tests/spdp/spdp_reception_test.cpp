// Participant announcements received by a participant with simple participant discovery: datagrams
// of other participants go through the passive facade into the real detector, whose listener
// asserts, removes or unregisters the announcing participants.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "discovery/spdp/spdp_reception.h"
#include "discovery/tests/spdp/spdp_reception_fixture.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/service/records/remote_endpoint_record.h"

using namespace spdptest;

namespace {

constexpr MIGRtpsGuidPrefix PEER = {0x01020304, 0x05060708, 0x090A0B0C};
constexpr MIGRtpsGuidPrefix OTHER_PEER = {0x11121314, 0x15161718, 0x191A1B1C};

Announcement alive(const MIGRtpsGuidPrefix &prefix, uint32_t sn) {
  Announcement a;
  a.prefix = prefix;
  a.sn = sn;
  return a;
}
Announcement gone(const MIGRtpsGuidPrefix &prefix, uint32_t sn, Change change, bool keyHash = true) {
  Announcement a = alive(prefix, sn);
  a.change = change;
  a.keyHash = keyHash;
  return a;
}

class SpdpReceptionTest : public SpdpReceptionFixture {
 protected:
  // The liveliness of the remote announcer of the prefix as the service keeps it; kind -1 when the
  // service has no such writer.
  PRESLivelinessQosPolicy announcerLiveliness(const MIGRtpsGuidPrefix &prefix) {
    PRESLivelinessQosPolicy out{};
    out.kind = -1;
    withRemoteWriter(prefix, DISC_SPDP_ANNOUNCER_OBJECT_ID, [&](REDACursor *c) {
      out = static_cast<const PRESPsServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(c))->livelinessQosPolicy;
    });
    return out;
  }
  // The lifespan the service keeps for the remote writer; zero when it has no such writer.
  QEXNtpTime remoteWriterLifespan(const MIGRtpsGuidPrefix &prefix, uint32_t objectId) {
    PRESPsServiceRemoteWriterRW rw{};
    withRemoteWriter(prefix, objectId, [&](REDACursor *c) {
      if (!REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0)) rw = {};
    });
    return rw.lifespanQosPolicy;
  }
  // The time the participant last stamped the remote participant alive; zero when it has no record.
  QEXNtpTime livelinessStamp(const MIGRtpsGuidPrefix &prefix) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, participant_->remoteParticipantCursorPerWorker->_objectPerWorker));
    PRESRemoteParticipantRW rw{};
    if (c == nullptr || !REDACursor_start(c, nullptr)) return rw.autoLivelinessTs;
    if (!REDACursor_gotoKeyEqual(c, nullptr, &prefix) || !REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0)) {
      rw = {};
    }
    REDACursor_finish(c);
    return rw.autoLivelinessTs;
  }
  template <typename F>
  void withRemoteWriter(const MIGRtpsGuidPrefix &prefix, uint32_t objectId, F read) {
    const MIGRtpsGuid guid{prefix, objectId};
    REDACursorPerWorker *handle = service_->tables.remoteWriterCursor[0];
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, handle->_objectPerWorker));
    if (!REDACursor_start(c, nullptr)) return;
    if (REDACursor_gotoKeyEqual(c, nullptr, &guid)) read(c);
    REDACursor_finish(c);
  }
};

TEST_F(SpdpReceptionTest, NewParticipantIsAssertedWithItsAnnouncer) {
  announce(alive(PEER, 1));
  EXPECT_TRUE(discovered(PEER)) << log_.text();
  EXPECT_TRUE(knownToParticipant(PEER));
  EXPECT_TRUE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));
  const PRESLivelinessQosPolicy liveliness = announcerLiveliness(PEER);
  EXPECT_EQ(2, liveliness.kind);  // manual by topic: the announcements keep it alive
  EXPECT_EQ(2, liveliness.leaseDuration.sec);
  // Its announcements never expire: a changed one reaches the detector through the match.
  EXPECT_EQ(0x7FFFFFFF, remoteWriterLifespan(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID).sec);
  EXPECT_EQ(1, lines("discovered new participant: host=0x01020304, app=0x05060708, instance=0x090A0B0C"));
  EXPECT_EQ(1, lines("onDataAvailable:at {"));

  // A repeat changes nothing but is reported as a modification, without a time line.
  announce(alive(PEER, 2));
  EXPECT_TRUE(discovered(PEER));
  EXPECT_EQ(1, lines("discovered modified participant: host=0x01020304"));
  EXPECT_EQ(1, lines("onDataAvailable:at {"));
}

// The detector's liveliness-updated callback: the activity of a known participant's announcer (a
// repeat of the announcement already received, which is not delivered again) stamps the
// participant alive; the activity of another of its writers, or of the local participant's own
// announcer, stamps nothing; a participant without a record is told apart and not created. (The
// repeats on the wire are the authentication run's AnAdmittedPeerOutlivesItsLease.)
TEST_F(SpdpReceptionTest, AnAnnouncersActivityKeepsItsParticipantAlive) {
  announce(alive(PEER, 1));
  ASSERT_TRUE(knownToParticipant(PEER)) << log_.text();
  struct Case {
    const char *name;
    MIGRtpsGuid writer;
    bool stamps;
  };
  const Case cases[] = {
      {"the participant's announcer", {PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID}, true},
      {"another writer of the participant", {PEER, 0x000200C2}, false},
      {"the local announcer", {guid_.prefix, DISC_SPDP_ANNOUNCER_OBJECT_ID}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QEXNtpTime before = livelinessStamp(PEER);
    manual_.now.sec += 50;
    DISCSimpleParticipantDiscoveryPluginReaderListener_onLivelinessUpdated(&plugin_->detectorListener.base,
                                                                           plugin_->detector, &c.writer, worker_);
    EXPECT_EQ(c.stamps ? manual_.now.sec : before.sec, livelinessStamp(PEER).sec) << log_.text();
  }
  const MIGRtpsGuid unknown = {{0x0A0B0C0D, 1, 2}, DISC_SPDP_ANNOUNCER_OBJECT_ID};
  DISCSimpleParticipantDiscoveryPluginReaderListener_onLivelinessUpdated(&plugin_->detectorListener.base,
                                                                         plugin_->detector, &unknown, worker_);
  EXPECT_FALSE(knownToParticipant(unknown.prefix));
  EXPECT_EQ(1, lines("!update remote participant liveliness"));
}

TEST_F(SpdpReceptionTest, OwnAnnouncementIsDropped) {
  announce(alive(guid_.prefix, 1));
  EXPECT_FALSE(discovered(guid_.prefix));
  EXPECT_EQ(0, lines("discovered new participant"));
  EXPECT_FALSE(remoteWriterKnown(guid_.prefix, DISC_SPDP_ANNOUNCER_OBJECT_ID));
}

TEST_F(SpdpReceptionTest, AnnouncementWithoutKeyHashFindsTheParticipant) {
  Announcement a = alive(PEER, 1);
  a.keyHash = false;
  announce(a);
  EXPECT_TRUE(discovered(PEER)) << log_.text();
  EXPECT_TRUE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));
}

// A participant deleted cleanly disposes its announcement: it goes at once, with its announcer.
// Whether the dispose names it by key hash or only by its serialized key (status info 3, no key
// hash), it is found. A participant that only unregisters its announcement (status info 2, which
// reaches the stateless detector as the instance's writer leaving it) says the same of itself: it
// goes at once too, not when its lease runs out.
TEST_F(SpdpReceptionTest, DisposedParticipantIsRemovedAtOnce) {
  struct Case {
    const char *name;
    Change change;
    bool keyHash;
  };
  const Case cases[] = {{"dispose with key hash", Change::Disposed, true},
                        {"dispose and unregister, serialized key only", Change::DisposedUnregistered, false},
                        {"unregister without dispose", Change::Unregistered, true}};
  uint32_t host = 0x21000000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const MIGRtpsGuidPrefix prefix{++host, 0x05060708, 0x090A0B0C};
    announce(alive(prefix, 1));
    ASSERT_TRUE(discovered(prefix)) << log_.text();
    ASSERT_TRUE(remoteWriterKnown(prefix, DISC_SPDP_ANNOUNCER_OBJECT_ID));
    announce(gone(prefix, 2, c.change, c.keyHash));
    EXPECT_FALSE(discovered(prefix)) << log_.text();
    EXPECT_FALSE(knownToParticipant(prefix));
    EXPECT_FALSE(remoteWriterKnown(prefix, DISC_SPDP_ANNOUNCER_OBJECT_ID));
  }
  EXPECT_EQ(2, lines("discovered disposed participant"));
  EXPECT_EQ(1, lines("discovered unregistered participant"));
  EXPECT_EQ(0, lines("!remove remote"));
}

// An announcement followed by a dispose in one take: both samples read disposed (the instance's
// state); only the last of the instance (rank 0) is acted on.
TEST_F(SpdpReceptionTest, NotAliveSampleAboveRankZeroIsSkipped) {
  announce(alive(PEER, 1));
  ASSERT_TRUE(discovered(PEER));
  announceTogether({alive(PEER, 2), gone(PEER, 3, Change::Disposed)});
  EXPECT_FALSE(discovered(PEER)) << log_.text();
  EXPECT_EQ(1, lines("discovered disposed participant")) << log_.text();
  EXPECT_EQ(0, lines("!remove remote")) << log_.text();
}

// Who is taken depends on the plug-in's mode: a participant-announcement server only by an EDS
// client, and in PA-only mode nothing but such a server.
TEST_F(SpdpReceptionTest, ModesIgnoreParticipantsTheyDoNotServe) {
  Announcement server = alive(PEER, 1);
  server.endpoints = 0x3 | DISC_BUILTIN_ENDPOINT_PARTICIPANT_PROXY_ANNOUNCER | DISC_BUILTIN_ENDPOINT_PARTICIPANT_STATE_DETECTOR;
  announce(server);
  EXPECT_FALSE(discovered(PEER)) << log_.text();
  EXPECT_EQ(1, lines("SPDP-only mode, ignored PA server participant: host=0x01020304, app=0x05060708, "
                     "instance=0x090A0B0C"));

  plugin_->property.paOnlyMode = 1;
  announce(alive(OTHER_PEER, 1));
  plugin_->property.paOnlyMode = 0;
  EXPECT_FALSE(discovered(OTHER_PEER)) << log_.text();
  EXPECT_EQ(1, lines("PA-only mode, ignored discovered participant: host=0x11121314"));
}

TEST_F(SpdpReceptionTest, IgnoredParticipantIsNotDiscoveredAgain) {
  announce(alive(PEER, 1));
  ASSERT_TRUE(discovered(PEER));
  const MIGRtpsGuid guid{PEER, DISC_SPDP_PARTICIPANT_OBJECT_ID};
  ASSERT_EQ(1, PRESParticipant_ignoreRemoteParticipant(participant_, &guid, worker_)) << log_.text();
  EXPECT_FALSE(discovered(PEER)) << log_.text();
  announce(alive(PEER, 2));
  EXPECT_FALSE(discovered(PEER)) << log_.text();
  EXPECT_FALSE(knownToParticipant(PEER));

  // Ignored before it was ever heard of.
  const MIGRtpsGuid other{OTHER_PEER, DISC_SPDP_PARTICIPANT_OBJECT_ID};
  ASSERT_EQ(1, PRESParticipant_ignoreRemoteParticipant(participant_, &other, worker_)) << log_.text();
  announce(alive(OTHER_PEER, 1));
  EXPECT_FALSE(discovered(OTHER_PEER));
  EXPECT_FALSE(remoteWriterKnown(OTHER_PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));
  EXPECT_EQ(1, lines("ignored remote participant: host=0x11121314")) << log_.text();
}

// The participant refuses the first assertion (its remote participant table is full); the detector
// keeps no instance of the refused participant, so its next announcement is new again: it is
// accepted, and the announcer is asserted then, so that the participant's lease is tracked.
TEST_F(SpdpReceptionTest, AnnouncerAssertedOnceARefusedParticipantIsAccepted) {
  participant_->_property.remoteParticipantTable.growth.maximal = 0;
  announce(alive(PEER, 1));
  ASSERT_FALSE(knownToParticipant(PEER)) << log_.text();
  EXPECT_EQ(1, lines("onDataAvailable:!assert remote participant")) << log_.text();
  EXPECT_FALSE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));

  participant_->_property.remoteParticipantTable.growth.maximal = -1;
  announce(alive(PEER, 2));
  EXPECT_TRUE(discovered(PEER)) << log_.text();
  EXPECT_TRUE(knownToParticipant(PEER));
  EXPECT_EQ(2, lines("discovered new participant: host=0x01020304"));
  EXPECT_EQ(0, lines("discovered modified participant: host=0x01020304"));
  EXPECT_TRUE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID)) << log_.text();
  EXPECT_EQ(2, announcerLiveliness(PEER).leaseDuration.sec);
}

// GUIDPREFIX_UNKNOWN names no participant: an announcement whose participant GUID has the
// all-zero prefix is dropped with a warning that names its sender, whatever prefix its message
// header carries, and neither it nor its removal reaches the participant.
// Announcements are dropped as fast as a peer sends them: a flood of one kind of drop writes its
// first line, counts the rest, and reports their number with the first drop after the 10 s
// period, for each kind on its own.
TEST_F(SpdpReceptionTest, AFloodOfDroppedAnnouncementsWritesOneLineAndThenACount) {
  constexpr int kFlood = 300;
  uint32_t sn = 0;
  announce(alive(PEER, ++sn));
  ASSERT_TRUE(knownToParticipant(PEER)) << log_.text();
  const MIGRtpsGuidPrefix unknown{0, 0, 0};
  const struct {
    const char *name;
    const char *line;
    std::function<void()> send;
  } rows[] = {
      {"the unknown prefix", "dropped participant announcement with the unknown GUID prefix, sent by host=0x01020304",
       [&] {
         receive(datagramOf(alive(unknown, ++sn), DISC_SPDP_ANNOUNCER_OBJECT_ID, DISC_SPDP_DETECTOR_OBJECT_ID, &PEER));
       }},
      {"a removal sent by another participant", "dropped removal of participant host=0x01020304",
       [&] {
         receive(datagramOf(gone(PEER, ++sn, Change::Disposed), DISC_SPDP_ANNOUNCER_OBJECT_ID,
                            DISC_SPDP_DETECTOR_OBJECT_ID, &OTHER_PEER));
         announce(alive(PEER, ++sn));
       }},
      {"a participant ignored in PA-only mode", "PA-only mode, ignored discovered participant: host=0x11121314",
       [&] {
         plugin_->property.paOnlyMode = 1;
         announce(alive(OTHER_PEER, ++sn));
         plugin_->property.paOnlyMode = 0;
       }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
    discLog_.clear();
    for (int i = 0; i < kFlood; ++i) row.send();
    EXPECT_EQ(1, lines(row.line)) << discLog_.text();
    manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
    row.send();
    EXPECT_EQ(2, lines(row.line)) << discLog_.text();
    EXPECT_EQ(1, lines(std::to_string(kFlood) + " times in the last 11 s")) << discLog_.text();
  }
  EXPECT_TRUE(knownToParticipant(PEER));
}

TEST_F(SpdpReceptionTest, AnAnnouncementOfTheUnknownPrefixIsDropped) {
  const MIGRtpsGuidPrefix unknown{0, 0, 0};
  announce(alive(unknown, 1));
  // Past the drops' rate period: the second sender's drop has a line of its own.
  manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
  receive(datagramOf(alive(unknown, 2), DISC_SPDP_ANNOUNCER_OBJECT_ID, DISC_SPDP_DETECTOR_OBJECT_ID, &PEER));
  EXPECT_FALSE(discovered(unknown)) << log_.text();
  EXPECT_FALSE(knownToParticipant(unknown));
  EXPECT_FALSE(remoteWriterKnown(unknown, DISC_SPDP_ANNOUNCER_OBJECT_ID));
  EXPECT_EQ(0, lines("discovered new participant")) << log_.text();
  EXPECT_EQ(1, lines("dropped participant announcement with the unknown GUID prefix, sent by host=0x00000000, "
                     "app=0x00000000, instance=0x00000000"))
      << log_.text();
  EXPECT_EQ(1, lines("dropped participant announcement with the unknown GUID prefix, sent by host=0x01020304, "
                     "app=0x05060708, instance=0x090A0B0C"))
      << log_.text();
  announce(gone(unknown, 3, Change::Disposed));
  EXPECT_EQ(0, lines("discovered disposed participant")) << log_.text();
  EXPECT_EQ(0, lines("!remove")) << log_.text();
}

// A participant's GUID ends in ENTITYID_PARTICIPANT (0x000001C1): an announcement keyed by another
// entity id (with the key hash or only the parameter list) names no participant. It is dropped with
// a warning naming the entity id, like the unknown prefix, and neither it nor its removal reaches
// the participant; the same prefix with the participant's entity id is then discovered.
TEST_F(SpdpReceptionTest, AnAnnouncementWhoseGuidIsNotAParticipantsIsDropped) {
  const struct {
    const char *name;
    uint32_t entityId;
    bool keyHash;
  } rows[] = {
      {"a user writer's entity id", 0x000080C1, true},
      {"no key hash, the parameter list's GUID only", 0x000080C1, false},
      {"the announcer's entity id", DISC_SPDP_ANNOUNCER_OBJECT_ID, true},
      {"entity id 0", 0x00000000, true},
  };
  uint32_t sn = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
    discLog_.clear();
    Announcement a = alive(PEER, ++sn);
    a.entityId = row.entityId;
    a.keyHash = row.keyHash;
    announce(a);
    EXPECT_FALSE(knownToParticipant(PEER)) << log_.text();
    EXPECT_FALSE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));
    EXPECT_FALSE(discovered(PEER));
    char line[160];
    std::snprintf(line, sizeof line,
                  "dropped participant announcement whose GUID entity id 0x%08X is not the participant's: "
                  "host=0x01020304, app=0x05060708, instance=0x090A0B0C",
                  row.entityId);
    EXPECT_EQ(1, lines(line)) << discLog_.text();
    EXPECT_EQ(0, lines("discovered new participant")) << discLog_.text();
    Announcement removal = gone(PEER, ++sn, Change::Disposed, row.keyHash);
    removal.entityId = row.entityId;
    announce(removal);
    EXPECT_EQ(0, lines("discovered disposed participant")) << discLog_.text();
  }
  announce(alive(PEER, ++sn));
  EXPECT_TRUE(knownToParticipant(PEER)) << log_.text();
  EXPECT_EQ(1, lines("discovered new participant: host=0x01020304")) << discLog_.text();
}

// A participant's removal is taken only from the participant itself: a dispose that a third
// participant sends naming PEER (with or without the unregistration) leaves PEER and its
// announcer known, with a warning that names both; so does its unregistration of PEER, which the
// detector's store does not even hand on while PEER's own writer keeps the instance. PEER's own
// dispose still removes it.
TEST_F(SpdpReceptionTest, ARemovalSentByAnotherParticipantIsDropped) {
  uint32_t sn = 1;
  announce(alive(PEER, sn));
  ASSERT_TRUE(knownToParticipant(PEER)) << log_.text();
  struct Case {
    Change change;
    int warnings;
  };
  const Case cases[] = {{Change::Disposed, 1}, {Change::DisposedUnregistered, 1}, {Change::Unregistered, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.change));
    discLog_.clear();
    // Past the drops' rate period: each case's drop has a line of its own.
    manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
    receive(datagramOf(gone(PEER, ++sn, c.change), DISC_SPDP_ANNOUNCER_OBJECT_ID, DISC_SPDP_DETECTOR_OBJECT_ID,
                       &OTHER_PEER));
    EXPECT_TRUE(discovered(PEER)) << log_.text();
    EXPECT_TRUE(knownToParticipant(PEER));
    EXPECT_TRUE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));
    EXPECT_EQ(c.warnings, lines("dropped removal of participant host=0x01020304, app=0x05060708, "
                                "instance=0x090A0B0C: not sent by it (writer host=0x11121314, app=0x15161718, "
                                "instance=0x191A1B1C)"))
        << log_.text();
    EXPECT_EQ(0, lines("discovered disposed participant") + lines("discovered unregistered participant"));
    // PEER announces again, so that the instance is alive for the next case.
    announce(alive(PEER, ++sn));
  }
  announce(gone(PEER, ++sn, Change::Disposed));
  EXPECT_FALSE(knownToParticipant(PEER)) << log_.text();
  EXPECT_FALSE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));
}

// A participant whose prefix holds zero words (another implementation's participants have prefixes
// such as 010f7f01.xxxxxxxx.00000000) that goes silent is purged once its lease ran out, and its
// endpoints go with it, as for any other participant.
TEST_F(SpdpReceptionTest, ASilentParticipantWithZeroWordsInItsPrefixIsPurgedWithItsEndpoints) {
  const MIGRtpsGuidPrefix prefixes[] = {{0x01020304, 0x05060708, 0}, {0x01020304, 0, 0x090A0B0C}};
  char topic[] = "Praline";
  char type[] = "Shape";
  for (const MIGRtpsGuidPrefix &prefix : prefixes) {
    announce(alive(prefix, 1));
    ASSERT_TRUE(knownToParticipant(prefix)) << log_.text();
    ASSERT_TRUE(remoteWriterKnown(prefix, DISC_SPDP_ANNOUNCER_OBJECT_ID));
    // One of its user endpoints, as endpoint discovery asserts it.
    PRESPsRemoteReaderProperty reader;
    PRESPsRemoteReaderProperty_initialize(&reader);
    reader.parameter.topic = topic;
    reader.parameter.typeName = type;
    const MIGRtpsGuid readerGuid{prefix, 0x00000107};
    int failReason = 0;
    ASSERT_EQ(1, PRESParticipant_assertRemoteEndpoint(participant_, &failReason, DISC_PUBLISH_SUBSCRIBE_SERVICE_ID,
                                                      &readerGuid, &reader, worker_))
        << log_.text();
    ASSERT_TRUE(remoteReaderKnown(prefix, 0x00000107));
  }
  manual_.now.sec += 3;  // past the announced lease of 2 s
  fire(participant_);    // the purge pass
  fire(participant_);    // the removal of the matches it posted
  for (const MIGRtpsGuidPrefix &prefix : prefixes) {
    SCOPED_TRACE(::testing::Message() << std::hex << prefix.hostId << "." << prefix.appId << "." << prefix.instanceId);
    EXPECT_FALSE(knownToParticipant(prefix)) << log_.text();
    EXPECT_FALSE(discovered(prefix));
    EXPECT_FALSE(remoteWriterKnown(prefix, DISC_SPDP_ANNOUNCER_OBJECT_ID));
    EXPECT_FALSE(remoteReaderKnown(prefix, 0x00000107));
  }
  EXPECT_EQ(0, lines("!precondition")) << log_.text();
  EXPECT_EQ(0, lines("!remove endpoints of remote participant")) << log_.text();
}

}  // namespace

namespace {

// A detector that holds two participants. It keeps an instance only while its participant is
// known: a participant that said goodbye, went silent, was refused or ignored, or the local
// participant itself, leaves room for new ones.
class SpdpDetectorLimitTest : public SpdpReceptionTest {
 protected:
  // The detector is made for two participants; the manager takes any number afterwards, so that
  // the detector alone is the ceiling.
  void configure(DISCSimpleParticipantDiscoveryPluginProperty & /*p*/) override {
    manager_->property.remoteParticipantAllocation = {1, 2, -1};
  }
  void SetUp() override {
    SpdpReceptionTest::SetUp();
    if (manager_ != nullptr) manager_->property.remoteParticipantAllocation.maximal = -1;
  }
  MIGRtpsGuidPrefix nextPeer() { return MIGRtpsGuidPrefix{0x41000000 + ++peers_, 0x05060708, 0x090A0B0C}; }
  // Two new participants are discovered, then say goodbye.
  void expectRoomForTwo() {
    const MIGRtpsGuidPrefix a = nextPeer(), b = nextPeer();
    announce(alive(a, 1));
    announce(alive(b, 1));
    ASSERT_TRUE(discovered(a) && discovered(b)) << log_.text();
    announce(gone(a, 2, Change::Disposed));
    announce(gone(b, 2, Change::Disposed));
    ASSERT_FALSE(discovered(a) || discovered(b)) << log_.text();
  }
  // Lets the time of several leases pass.
  void leasesRunOut() {
    for (int i = 0; i < 10; ++i) {
      manual_.now.sec += 1;
      fire(participant_);
    }
  }
  uint32_t peers_ = 0;
};

TEST_F(SpdpDetectorLimitTest, AParticipantThatIsGoneOrRefusedLeavesNoInstance) {
  struct Case {
    const char *name;
    std::function<void(const MIGRtpsGuidPrefix &)> meet;  // what becomes of one participant
  };
  const Case cases[] = {
      {"disposed", [&](const MIGRtpsGuidPrefix &p) {
         announce(alive(p, 1));
         announce(gone(p, 2, Change::Disposed));
       }},
      {"silent", [&](const MIGRtpsGuidPrefix &p) { announce(alive(p, 1)); }},
      {"silent, without an announcer to follow", [&](const MIGRtpsGuidPrefix &p) {
         Announcement a = alive(p, 1);
         a.endpoints = DISC_BUILTIN_ENDPOINT_PARTICIPANT_DETECTOR;
         announce(a);
       }},
      {"refused by the participant", [&](const MIGRtpsGuidPrefix &p) {
         participant_->_property.remoteParticipantTable.growth.maximal = 0;
         announce(alive(p, 1));
         participant_->_property.remoteParticipantTable.growth.maximal = -1;
       }},
      {"refused at the plug-in manager's ceiling", [&](const MIGRtpsGuidPrefix &p) {
         const int32_t ceiling = manager_->property.remoteParticipantAllocation.maximal;
         manager_->property.remoteParticipantAllocation.maximal = 0;
         announce(alive(p, 1));
         manager_->property.remoteParticipantAllocation.maximal = ceiling;
       }},
      {"ignored", [&](const MIGRtpsGuidPrefix &p) {
         const MIGRtpsGuid guid{p, DISC_SPDP_PARTICIPANT_OBJECT_ID};
         ASSERT_EQ(1, PRESParticipant_ignoreRemoteParticipant(participant_, &guid, worker_)) << log_.text();
         announce(alive(p, 1));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const MIGRtpsGuidPrefix a = nextPeer(), b = nextPeer();
    c.meet(a);
    c.meet(b);
    leasesRunOut();
    ASSERT_FALSE(discovered(a) || discovered(b)) << log_.text();
    expectRoomForTwo();
    if (HasFatalFailure()) return;
  }
  SCOPED_TRACE("the local participant's own announcements");
  for (uint32_t sn = 1; sn <= 3; ++sn) announce(alive(guid_.prefix, sn));
  expectRoomForTwo();
}

}  // namespace

namespace {

// An EDS client: what a participant-announcement server relays is handed to the proxy listener.
class SpdpProxyReceptionTest : public SpdpReceptionTest {
 protected:
  SpdpProxyReceptionTest() { edsClient_ = true; }
  // Authentication on or off for what the listeners see of the participant.
  void authentication(bool on) { participant_->_property.securityEnabled = on ? 1 : 0; }
};

// Without unknown peers accepted, a participant is taken first-hand or relayed only when one of
// its metatraffic locators is a destination of the plug-in (a configured peer); the others are
// left out without a word.
TEST_F(SpdpProxyReceptionTest, WithoutUnknownPeersOnlyParticipantsAtAPeerLocatorAreTaken) {
  plugin_->acceptUnknownPeers = 0;
  QEXNetioLocator peer{};
  peer.kind = 1;
  peer.address.network_ordered_value[12] = 127;
  peer.address.network_ordered_value[15] = 1;
  peer.port = 7410;
  ASSERT_EQ(1, DISCSimpleParticipantDiscoveryPlugin_assertDestinations(plugin_, &peer, 1, worker_)) << log_.text();
  const MIGRtpsGuidPrefix relayedAtPeer = {0x41424344, 0x45464748, 0x494A4B4C};
  const MIGRtpsGuidPrefix relayedElsewhere = {0x51525354, 0x55565758, 0x595A5B5C};
  Announcement elsewhere = alive(OTHER_PEER, 1);
  elsewhere.unicastPort = 7999;
  Announcement relayed = alive(relayedElsewhere, 1);
  relayed.unicastPort = 7999;
  announce(alive(PEER, 1));
  announce(elsewhere);
  relay({alive(relayedAtPeer, 1), relayed});
  EXPECT_TRUE(discovered(PEER)) << log_.text();
  EXPECT_TRUE(discovered(relayedAtPeer)) << log_.text();
  EXPECT_FALSE(discovered(OTHER_PEER));
  EXPECT_FALSE(knownToParticipant(OTHER_PEER));
  EXPECT_FALSE(discovered(relayedElsewhere));
  EXPECT_FALSE(knownToParticipant(relayedElsewhere));
  EXPECT_EQ(0, lines("!")) << log_.text();
}

// A participant-announcement server discovered first-hand: its proxy writer and its participant-state
// reader are asserted, and the state reader matches the local state writer.
TEST_F(SpdpProxyReceptionTest, ServerEndpointsAreAssertedAndMatched) {
  const MIGRtpsGuidPrefix server = {0x31323334, 0x35363738, 0x393A3B3C};
  Announcement a = alive(server, 1);
  a.endpoints = 0x3 | DISC_BUILTIN_ENDPOINT_PARTICIPANT_PROXY_ANNOUNCER | DISC_BUILTIN_ENDPOINT_PARTICIPANT_STATE_DETECTOR;
  announce(a);
  ASSERT_TRUE(discovered(server)) << log_.text();
  EXPECT_TRUE(remoteWriterKnown(server, DISC_SPDP_ANNOUNCER_OBJECT_ID));
  EXPECT_TRUE(remoteWriterKnown(server, DISC_SPDP_PROXY_WRITER_OBJECT_ID));
  EXPECT_TRUE(remoteReaderKnown(server, DISC_SPDP_STATE_READER_OBJECT_ID));
  // What the server relays never expires.
  EXPECT_EQ(0x7FFFFFFF, remoteWriterLifespan(server, DISC_SPDP_PROXY_WRITER_OBJECT_ID).sec);
  fire(participant_);  // the matching events
  EXPECT_EQ(0, lines("incompatible")) << log_.text();
}

TEST_F(SpdpProxyReceptionTest, RelayedParticipantIsAssertedWithoutAuthentication) {
  relay({alive(PEER, 1)});
  EXPECT_TRUE(discovered(PEER)) << log_.text();
  EXPECT_TRUE(knownToParticipant(PEER));
  // Relayed participants bring no remote endpoints of their own.
  EXPECT_FALSE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));
  EXPECT_EQ(0, lines("!write")) << log_.text();
}

// While authentication is on, nothing a relay sends is taken: neither a participant nor the
// removal of one learned first-hand.
TEST_F(SpdpProxyReceptionTest, RelayedParticipantsAreRefusedWhileAuthenticationIsOn) {
  announce(alive(OTHER_PEER, 1));
  ASSERT_TRUE(discovered(OTHER_PEER)) << log_.text();
  authentication(true);
  // Each refusal names its participant; the second comes after the refusals' rate period, so
  // that it has a line of its own.
  relay({alive(PEER, 1)});
  manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
  relay({gone(OTHER_PEER, 2, Change::Disposed)});
  authentication(false);
  EXPECT_FALSE(discovered(PEER)) << log_.text();
  EXPECT_FALSE(knownToParticipant(PEER));
  EXPECT_TRUE(discovered(OTHER_PEER));
  EXPECT_TRUE(knownToParticipant(OTHER_PEER));
  EXPECT_EQ(1, lines("relayed participant refused, authentication is enabled: host=0x01020304"));
  EXPECT_EQ(1, lines("relayed participant refused, authentication is enabled: host=0x11121314"));
}

}  // namespace

namespace {

// A reader of the announcements that keeps several samples per participant (the detector keeps
// one), so that one take can find a dispose and the announcement after it: the detector's
// listener is handed it.
class SpdpDeepReaderTest : public SpdpReceptionTest {
 protected:
  static constexpr uint32_t kDeepReaderObjectId = 0x00F100C7;
  void SetUp() override {
    SpdpReceptionTest::SetUp();
    if (HasFatalFailure()) return;
    PRESPsReaderProperty p = plugin_->detectorProperty;
    p.history.depth = 4;
    p.resourceLimits.maxSamples = 16;
    p.resourceLimits.maxSamplesPerInstance = 4;
    p.readerResourceLimits.maxSamplesPerRemoteWriter = 4;
    p.readerResourceLimits.maxInfos = 16;
    int failReason = 0;
    PRESLocalEndpoint *e = PRESParticipant_createLocalEndpoint(participant_, &failReason, nullptr, plugin_->readerGroup,
                                                               plugin_->topic, static_cast<int32_t>(kDeepReaderObjectId),
                                                               &p, nullptr, 0, worker_);
    ASSERT_NE(e, nullptr) << log_.text();
    deepReader_ = reinterpret_cast<PRESPsReader *>(e);
    ASSERT_EQ(1, ops()->enableLocalEndpoint(ops(), &failReason, e, worker_)) << log_.text();
  }
  void TearDown() override {
    if (deepReader_ != nullptr) {
      EXPECT_EQ(1, PRESParticipant_destroyLocalEndpoint(participant_, nullptr, plugin_->readerGroup,
                                                        reinterpret_cast<PRESLocalEndpoint *>(deepReader_), worker_))
          << log_.text();
    }
    SpdpReceptionTest::TearDown();
  }
  void toDeepReader(const Announcement &a) {
    receive(datagramOf(a, DISC_SPDP_ANNOUNCER_OBJECT_ID, kDeepReaderObjectId));
  }
  PRESPsReader *deepReader_ = nullptr;
};

// A dispose and a new announcement of a known participant in one take: only the announcement is
// acted on, once. (This store drops the dispose's sample when the instance comes back, so the take
// holds the announcement alone; a store that kept it would lend it with the instance's alive state
// and without data, which the listener does not assert.)
TEST_F(SpdpDeepReaderTest, DisposeThenAnnouncementInOneTakeIsAssertedOnce) {
  auto takeAll = [&] {
    DISCSimpleParticipantDiscoveryPluginReaderListener_onDataAvailable(&plugin_->detectorListener.base, deepReader_,
                                                                      worker_);
  };
  toDeepReader(alive(PEER, 1));
  takeAll();
  ASSERT_TRUE(discovered(PEER)) << log_.text();
  discLog_.clear();
  toDeepReader(gone(PEER, 2, Change::Disposed));
  toDeepReader(alive(PEER, 3));
  takeAll();
  EXPECT_TRUE(discovered(PEER)) << log_.text();
  EXPECT_TRUE(remoteWriterKnown(PEER, DISC_SPDP_ANNOUNCER_OBJECT_ID));
  EXPECT_EQ(0, lines("discovered disposed participant")) << log_.text();
  EXPECT_EQ(1, lines("discovered new participant") + lines("discovered modified participant")) << log_.text();
}

}  // namespace
