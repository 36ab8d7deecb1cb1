// The detectors' listeners fed through the real reader: REMOTE's announcer DATA handed to the
// participant's interpreter reaches the publication or subscription detector (reliable reader,
// keyed store, data available) and is reported to the endpoint discovery services.
#include <gtest/gtest.h>

#include "discovery/sedp/sedp_reception.h"
#include "discovery/tests/sedp/sedp_fixture.h"
#include "presentation/service/status/endpoint_status.h"

using namespace sedptest;

namespace {

class SedpReception : public SedpTest {
 protected:
  void SetUp() override {
    SedpTest::SetUp();
    if (HasFatalFailure()) return;
    createAndEnable();
    if (HasFatalFailure()) return;
    discoverRemote();
  }
  const MIGRtpsGuid writer_ = guidOf(REMOTE, 0x00000102);
  const MIGRtpsGuid reader_ = guidOf(REMOTE, 0x00000207);
};

TEST_F(SedpReception, AnnouncedEndpointsAreAssertedAndTheirDisposesRemoveThem) {
  receivePublications({alive(1, writer_)});
  EXPECT_TRUE(discRecordExists(true, writer_)) << discLog_.text();
  EXPECT_TRUE(serviceKnows(writer_));
  EXPECT_EQ(1, discLog_.count("discovered publication: ")) << discLog_.text();
  receiveSubscriptions({alive(1, reader_, false)});
  EXPECT_TRUE(discRecordExists(false, reader_)) << discLog_.text();
  EXPECT_TRUE(serviceKnows(reader_));

  receivePublications({disposed(2, writer_)});
  EXPECT_FALSE(discRecordExists(true, writer_)) << discLog_.text();
  EXPECT_FALSE(serviceKnows(writer_));
  EXPECT_EQ(1, discLog_.count("discovered disposed publication: ")) << discLog_.text();
  receiveSubscriptions({disposed(2, reader_)});
  EXPECT_FALSE(discRecordExists(false, reader_)) << discLog_.text();
  EXPECT_EQ(0, discLog_.count("!remove remote endpoint")) << discLog_.text();
}

// An announcement of one of the local participant's own endpoints is taken and dropped, without a
// report or a log line.
TEST_F(SedpReception, OwnEndpointIsDropped) {
  const MIGRtpsGuid own = guidOf(guid_.prefix, 0x00000302);
  discLog_.clear();
  receivePublications({alive(1, own)});
  EXPECT_FALSE(discRecordExists(true, own));
  EXPECT_EQ(0, discRecordCount(true));
  EXPECT_EQ(0, discLog_.count("discovered publication")) << discLog_.text();
}

// REMOTE announcing an endpoint of THIRD speaks for a participant it is not: dropped with a
// warning; nor does REMOTE's dispose or unregistration of THIRD's own endpoint remove it.
TEST_F(SedpReception, EndpointWhosePrefixIsNotItsWritersIsDropped) {
  const MIGRtpsGuid foreign = guidOf(THIRD, 0x00000402);
  receivePublications({alive(1, foreign)});
  EXPECT_FALSE(discRecordExists(true, foreign));
  EXPECT_FALSE(serviceKnows(foreign));
  EXPECT_EQ(0, discRecordCount(true));
  EXPECT_EQ(1, discLog_.count("announced by")) << discLog_.text();

  // THIRD itself announces the endpoint.
  PRESRemoteParticipantProperty third;
  PRESRemoteParticipantProperty_initialize(&third);
  third.parameter = remoteParameter(DISC_SEDP_BUILTIN_ENDPOINT_MASK);
  const PRESRemoteParticipantKey key = THIRD;
  ASSERT_EQ(1, PRESParticipant_assertRemoteParticipantWithDefaultVerifiedProperty(participant_, nullptr,
                                                                                  &third.parameter, &key, &third,
                                                                                  worker_));
  disctest::FullPublication pub;
  pub.sample.guid = foreign;
  pub.sample.participantGuid = guidOf(THIRD, 0x000001C1);
  DISCDiscoveredBy byThird{};
  byThird.writerGuid = guidOf(THIRD, DISC_SEDP_PUBLICATION_WRITER_OID);
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_assertRemoteWriter(sedp_->_plugin, nullptr, &pub.sample, &byThird,
                                                              nullptr, worker_))
      << discLog_.text();
  ASSERT_TRUE(discRecordExists(true, foreign));
  discLog_.clear();
  receivePublications({disposed(2, foreign, 1)});
  receivePublications({disposed(3, foreign, 2)});
  EXPECT_TRUE(discRecordExists(true, foreign)) << discLog_.text();
  EXPECT_TRUE(serviceKnows(foreign));
  EXPECT_EQ(0, discLog_.count("discovered disposed publication")) << discLog_.text();
}

// Endpoint announcements are dropped as fast as a peer sends them: a flood of one kind of drop
// writes its first line, counts the rest, and reports their number with the first drop after the
// 10 s period, for each kind on its own.
TEST_F(SedpReception, AFloodOfDroppedAnnouncementsWritesOneLineAndThenACount) {
  constexpr int kFlood = 200;
  uint32_t sn = 0, entity = 0x100;
  const struct {
    const char *name;
    const char *line;
    MIGRtpsGuidPrefix prefix;
  } rows[] = {{"the unknown prefix", "the unknown GUID prefix (writer 0X1020304,0X5060708,0X90A0B0C,0X3C2)",
               MIGRtpsGuidPrefix{0, 0, 0}},
              {"another participant's endpoint", "remote endpoint announced by another participant's writer", THIRD}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
    discLog_.clear();
    auto send = [&] { receivePublications({alive(++sn, guidOf(row.prefix, (++entity << 8) | 0x02))}); };
    for (int i = 0; i < kFlood; ++i) send();
    EXPECT_EQ(1, discLog_.count(row.line)) << discLog_.text();
    manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
    send();
    EXPECT_EQ(2, discLog_.count(row.line)) << discLog_.text();
    EXPECT_EQ(1, discLog_.count(std::to_string(kFlood) + " times in the last 11 s")) << discLog_.text();
    EXPECT_EQ(0, discRecordCount(true));
  }
}

// Disposes of another participant's endpoints, sent by REMOTE, are dropped as they come: one line,
// then a count; THIRD's endpoints stay.
TEST_F(SedpReception, AFloodOfForeignDisposesWritesOneLineAndThenACount) {
  constexpr int kFlood = 100;
  discoverRemote(DISC_SEDP_BUILTIN_ENDPOINT_MASK, THIRD);
  if (HasFatalFailure()) return;
  std::vector<MIGRtpsGuid> endpoints;
  std::vector<Announcement> announced;
  for (int i = 0; i <= kFlood; ++i) {
    endpoints.push_back(guidOf(THIRD, ((0x300u + i) << 8) | 0x02));
    announced.push_back(alive(i + 1, endpoints.back()));
  }
  receivePublications(announced, nullptr, THIRD);
  ASSERT_EQ(kFlood + 1, discRecordCount(true)) << discLog_.text();
  manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
  discLog_.clear();
  uint32_t sn = 0;
  for (int i = 0; i < kFlood; ++i) receivePublications({disposed(++sn, endpoints[i])});
  const char *line = "not announced by its own participant (writer 0X1020304,0X5060708,0X90A0B0C,0X3C2)";
  EXPECT_EQ(1, discLog_.count(line)) << discLog_.text();
  manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
  receivePublications({disposed(++sn, endpoints[kFlood])});
  EXPECT_EQ(2, discLog_.count(line)) << discLog_.text();
  EXPECT_EQ(1, discLog_.count(std::to_string(kFlood) + " times in the last 11 s")) << discLog_.text();
  EXPECT_EQ(kFlood + 1, discRecordCount(true));
}

// An endpoint GUID with the all-zero prefix belongs to no participant: its announcement is dropped
// with a warning that names the writer, before anything else looks at it. The detector keeps no
// instance of it, so its later dispose finds nothing to report.
TEST_F(SedpReception, AnEndpointOfTheUnknownPrefixIsDropped) {
  const MIGRtpsGuid unknown = guidOf(MIGRtpsGuidPrefix{0, 0, 0}, 0x00000502);
  discLog_.clear();
  receivePublications({alive(1, unknown)});
  receivePublications({disposed(2, unknown)});
  EXPECT_FALSE(discRecordExists(true, unknown));
  EXPECT_FALSE(serviceKnows(unknown));
  EXPECT_EQ(1, discLog_.count("dropped endpoint 0,0,0,0X502: the unknown GUID prefix "
                              "(writer 0X1020304,0X5060708,0X90A0B0C,0X3C2)"))
      << discLog_.text();
  EXPECT_EQ(0, discLog_.count("discovered publication")) << discLog_.text();
  EXPECT_EQ(0, discLog_.count("announced by")) << discLog_.text();
}

// A dispose followed by a new announcement of the same endpoint, received in one take, leaves the
// endpoint asserted, once, from the announcement's data, and nothing removed. (The detectors keep
// one sample per endpoint: the take holds the announcement alone.)
TEST_F(SedpReception, DisposeFollowedByANewAnnouncementInOneTakeAssertsOnce) {
  receivePublications({alive(1, writer_)});
  ASSERT_TRUE(discRecordExists(true, writer_)) << discLog_.text();
  discLog_.clear();
  // Numbers 3 and 4 wait for 2 in the reliable reader; 2 lets all three through in one take.
  const uint32_t four = 4;
  receivePublications({disposed(3, writer_), alive(4, writer_)}, &four);
  receivePublications({alive(2, writer_)}, &four);
  EXPECT_TRUE(discRecordExists(true, writer_)) << discLog_.text();
  EXPECT_TRUE(serviceKnows(writer_));
  EXPECT_EQ(1, discLog_.count("discovered publication: ")) << discLog_.text();
  EXPECT_EQ(0, discLog_.count("discovered disposed publication")) << discLog_.text();
  EXPECT_EQ(0, discLog_.count("!assert remote endpoint")) << discLog_.text();
}

// Another implementation's forms: an announcement without a key hash (the key is the endpoint
// GUID in its payload) and a dispose that carries only the serialized key both find the instance.
TEST_F(SedpReception, AnnouncementWithoutKeyHashAndKeyOnlyDisposeFindTheInstance) {
  Announcement a = alive(1, writer_);
  a.keyHash = false;
  receivePublications({a});
  ASSERT_TRUE(discRecordExists(true, writer_)) << discLog_.text();
  ASSERT_TRUE(serviceKnows(writer_));

  Announcement d = disposed(2, writer_, 3);
  d.keyHash = false;
  d.payload = serializedKey(writer_);
  d.keyOnly = true;
  receivePublications({d});
  EXPECT_FALSE(discRecordExists(true, writer_)) << discLog_.text();
  EXPECT_FALSE(serviceKnows(writer_));
}

// An unregistered announcement withdraws this plug-in's assertion; for a reader this plug-in does
// not assert, the failure is quiet, for a writer it is logged.
TEST_F(SedpReception, UnregisteredEndpointIsWithdrawn) {
  receiveSubscriptions({alive(1, reader_, false)});
  ASSERT_TRUE(discRecordExists(false, reader_)) << discLog_.text();
  receiveSubscriptions({disposed(2, reader_, 2)});
  EXPECT_FALSE(discRecordExists(false, reader_)) << discLog_.text();
  EXPECT_EQ(1, discLog_.count("discovered unregistered subscription: ")) << discLog_.text();
}

// With the plug-in's own limits a detector keeps every endpoint announced: eight writers and eight
// readers of one participant, and then the writers of a second one.
TEST_F(SedpReception, EveryEndpointOfTwoParticipantsIsDiscovered) {
  std::vector<Announcement> writers, readers, third;
  for (uint32_t i = 1; i <= 8; ++i) {
    writers.push_back(alive(i, guidOf(REMOTE, (i << 8) | 0x02)));
    readers.push_back(alive(i, guidOf(REMOTE, (i << 8) | 0x07), false));
    third.push_back(alive(i, guidOf(THIRD, (i << 8) | 0x02)));
  }
  receivePublications(writers);
  receiveSubscriptions(readers);
  EXPECT_EQ(8, discRecordCount(true)) << discLog_.text();
  EXPECT_EQ(8, discRecordCount(false)) << discLog_.text();
  discoverRemote(DISC_SEDP_BUILTIN_ENDPOINT_MASK, THIRD);
  receivePublications(third, nullptr, THIRD);
  EXPECT_EQ(16, discRecordCount(true)) << discLog_.text();
  for (const Announcement &a : third) EXPECT_TRUE(serviceKnows(a.key));
}

// A publication detector that holds two remote writers: each writer that goes, and each endpoint
// that is never asserted, takes its instance along, so that two new writers always fit.
class SedpDetectorLimits : public SedpTest {
 protected:
  void SetUp() override {
    SedpTest::SetUp();
    if (HasFatalFailure()) return;
    // The manager's limits, which the detector reads when it is made: any number of remote
    // participants, two remote writers.
    manager_->property.remoteParticipantAllocation = {1, -1, -1};
    manager_->property.remoteWriterAllocation = {1, 2, -1};
    createAndEnable();
    if (HasFatalFailure()) return;
    discoverRemote();
  }
  // Two writers of the participant, announced by REMOTE.
  std::vector<MIGRtpsGuid> announceTwo(const MIGRtpsGuidPrefix &prefix) {
    const std::vector<MIGRtpsGuid> g = {guidOf(prefix, (++entity_ << 8) | 0x02), guidOf(prefix, (++entity_ << 8) | 0x02)};
    receivePublications({alive(++sn_, g[0]), alive(++sn_, g[1])});
    return g;
  }
  uint32_t sn_ = 0;
  uint32_t entity_ = 0;
};

TEST_F(SedpDetectorLimits, AnEndpointThatGoesOrIsRefusedLeavesRoomForANewOne) {
  const struct {
    const char *name;
    uint32_t statusInfo;
  } endings[] = {{"disposed", 1}, {"unregistered", 2}, {"disposed and unregistered", 3}};
  for (const auto &e : endings) {
    SCOPED_TRACE(e.name);
    const std::vector<MIGRtpsGuid> g = announceTwo(REMOTE);
    ASSERT_EQ(2, discRecordCount(true)) << discLog_.text();
    receivePublications({disposed(++sn_, g[0], e.statusInfo), disposed(++sn_, g[1], e.statusInfo)});
    ASSERT_EQ(0, discRecordCount(true)) << discLog_.text();
  }
  // Never asserted: endpoints announced in another participant's name, or the local participant's.
  for (const MIGRtpsGuidPrefix &prefix : {THIRD, guid_.prefix}) {
    announceTwo(prefix);
    ASSERT_EQ(0, discRecordCount(true)) << discLog_.text();
  }
  SCOPED_TRACE("after the refused ones");
  const std::vector<MIGRtpsGuid> g = announceTwo(REMOTE);
  EXPECT_EQ(2, discRecordCount(true)) << discLog_.text();
  EXPECT_TRUE(serviceKnows(g[0]));
  EXPECT_TRUE(serviceKnows(g[1]));
}

// A peer announcing more writers than the detector holds (the manager's ceiling, two here): the
// rest are refused, not acknowledged, with one line that names the first refused endpoint (and
// so its participant); the table never holds more than the ceiling. Once another participant's
// writer has gone, the refused writer that the peer's announcer sends again is taken.
TEST_F(SedpDetectorLimits, EndpointsBeyondTheCeilingAreRefusedWithOneLineAndTakenOnceThereIsRoom) {
  constexpr int kAnnounced = 40;
  discoverRemote(DISC_SEDP_BUILTIN_ENDPOINT_MASK, THIRD);
  if (HasFatalFailure()) return;
  const MIGRtpsGuid third = guidOf(THIRD, 0x00000902);
  receivePublications({alive(1, third)}, nullptr, THIRD);
  ASSERT_TRUE(serviceKnows(third)) << discLog_.text();

  std::vector<MIGRtpsGuid> g;
  std::vector<Announcement> all;
  for (int i = 0; i < kAnnounced; ++i) {
    g.push_back(guidOf(REMOTE, (++entity_ << 8) | 0x02));
    all.push_back(alive(++sn_, g.back()));
  }
  discLog_.clear();
  for (const Announcement &a : all) receivePublications({a});
  EXPECT_EQ(2, discRecordCount(true)) << discLog_.text();
  EXPECT_TRUE(serviceKnows(g[0]));
  EXPECT_FALSE(serviceKnows(g[1]));
  EXPECT_EQ(1, discLog_.count("publicationOnSampleRejected:")) << discLog_.text();
  EXPECT_EQ(1, discLog_.count("3c7 {1020304,5060708,90A0B0C,202}; reason 1")) << discLog_.text();
  EXPECT_EQ(0, discLog_.count("!get key")) << discLog_.text();

  // THIRD's writer goes; REMOTE's announcer repairs what was never acknowledged.
  receivePublications({disposed(2, third)}, nullptr, THIRD);
  EXPECT_FALSE(serviceKnows(third));
  for (int i = 1; i < kAnnounced; ++i) receivePublications({all[i]});
  EXPECT_EQ(2, discRecordCount(true)) << discLog_.text();
  EXPECT_TRUE(serviceKnows(g[1])) << discLog_.text();
  EXPECT_FALSE(serviceKnows(g[2]));
}

// Lost and rejected samples only write a line, rate-limited; a rejection for the instances limit
// names no key.
TEST_F(SedpReception, LostAndRejectedSamplesWriteAWarningLine) {
  PRESPsReaderListener *listener = &sedp_->_publicationDetectorListener._parent;
  discLog_.clear();
  PRESSampleLostStatus lost{3, 1, 0};
  listener->onSampleLost(listener, sedp_->_publicationDetector, &lost, worker_);
  EXPECT_EQ(1, discLog_.count("DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleLost: 3c7; total 3, delta 1"))
      << discLog_.text();
  PRESSampleRejectedStatus rejected{};
  rejected.totalCount = 2;
  rejected.totalCountChange = 1;
  rejected.lastReason = 1;
  listener->onSampleRejected(listener, sedp_->_publicationDetector, &rejected, worker_);
  EXPECT_EQ(1, discLog_.count("publicationOnSampleRejected: 3c7 {0,0,0,0}; reason 1, total 2, delta 1"))
      << discLog_.text();
  EXPECT_EQ(0, discRecordCount(true));

  // Each refused announcement changes the status: a flood of them writes no line of its own, and
  // the first change after the 10 s period reports how many there were.
  constexpr int kFlood = 100;
  for (int i = 0; i < kFlood; ++i) {
    ++rejected.totalCount;
    listener->onSampleRejected(listener, sedp_->_publicationDetector, &rejected, worker_);
    ++lost.totalCount;
    listener->onSampleLost(listener, sedp_->_publicationDetector, &lost, worker_);
  }
  EXPECT_EQ(1, discLog_.count("publicationOnSampleRejected:")) << discLog_.text();
  EXPECT_EQ(1, discLog_.count("publicationOnSampleLost:")) << discLog_.text();
  manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
  listener->onSampleRejected(listener, sedp_->_publicationDetector, &rejected, worker_);
  listener->onSampleLost(listener, sedp_->_publicationDetector, &lost, worker_);
  EXPECT_EQ(2, discLog_.count(std::to_string(kFlood + 1) + " times in the last 11 s")) << discLog_.text();
}

}  // namespace
