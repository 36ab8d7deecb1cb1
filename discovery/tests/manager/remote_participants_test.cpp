// The manager's remote-participant operations: offering a participant to the endpoint plug-ins up
// to the redundancy level, the resumption and authentication gates, the copy of the participant
// data kept while endpoint discovery waits, and the removal of a participant's endpoint records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/manager/remote_participants.h"
#include "discovery/tests/manager/participant_services_fixture.h"

namespace disctest {
namespace {

struct RedundancyCase {
  const char *name;
  int32_t level;
  std::vector<int> answers;
  int offered;              // endpoint plug-ins offered the participant
  const char *warning;      // the warning logged, or null
};

class RedundancyTest : public ParticipantServicesTest, public ::testing::WithParamInterface<RedundancyCase> {
 protected:
  RedundancyTest() { endpointAnswers_ = GetParam().answers; }
  void configure(DISCPluginManagerProperty *p) override { p->endpointPluginRedundancyLevel = GetParam().level; }
};

TEST_P(RedundancyTest, OffersUpToTheLevel) {
  const RedundancyCase &c = GetParam();
  RemoteParticipantData d = remote(0x60);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_)) << discLog_.text();
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(c.offered, rw._numActivatedEdpPlugins[0]);
  for (size_t i = 0; i < edp_.size(); ++i) {
    EXPECT_EQ(static_cast<int>(i) < c.offered ? 1 : 0, edp_[i]->count("offered")) << "plug-in " << i;
    if (static_cast<int>(i) < c.offered) {
      EXPECT_EQ(c.answers[i], rw._edpListenerResult[0][i]);
    }
  }
  const bool warned = discLog_.count("EDP") > 0;
  if (c.warning == nullptr) {
    EXPECT_FALSE(warned) << discLog_.text();
  } else {
    EXPECT_EQ(1, discLog_.count(c.warning)) << discLog_.text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedundancyTest,
    ::testing::Values(
        RedundancyCase{"TwoOfThreeAccepting", 2, {1, 1, 1}, 2, nullptr},
        RedundancyCase{"TwoWithOneAcceptance", 2, {0, 1, 0}, 3,
                       "only 1 EDP(s) accepted new remote participant (desired redundancy 2)"},
        RedundancyCase{"AllWithoutAcceptance", -1, {0, 0}, 2, "no EDPs accepted new remote participant"},
        RedundancyCase{"AllAccepting", -1, {1, 1, 1}, 3, nullptr},
        RedundancyCase{"OneStopsAtTheFirstAcceptance", 1, {0, 1, 1}, 2, nullptr},
        RedundancyCase{"ZeroStopsAtTheFirstAcceptance", 0, {1, 1}, 1, nullptr}),
    [](const ::testing::TestParamInfo<RedundancyCase> &info) { return std::string(info.param.name); });

class ResumptionTest : public ParticipantServicesTest {
 protected:
  void configure(DISCPluginManagerProperty *p) override { p->enableEndpointDiscovery = 0; }
};

TEST_F(ResumptionTest, AParticipantWaitsUntilResumedWithItsKeptData) {
  RemoteParticipantData d = remote(0x61);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_)) << discLog_.text();
  EXPECT_EQ(0, edp_[0]->count("offered"));
  EXPECT_EQ(1, discLog_.count("pending endpoint discovery resumption"));
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(0, rw._endpointDiscoveryEnabled);
  ASSERT_NE(nullptr, rw._participantData.parameter);
  EXPECT_EQ(0, PRESLocatorQosPolicy_compare(&rw._participantData.parameter->metatrafficUnicastLocators,
                                            &d.parameter.metatrafficUnicastLocators));

  ASSERT_EQ(1, DISCPluginManager_resumeEndpointDiscovery(manager_, &d.guid(), worker_)) << discLog_.text();
  const auto calls = edp_[0]->calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(0, MIGRtpsGuid_compare(&calls[0].guid, &d.guid()));
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(1, rw._endpointDiscoveryEnabled);

  EXPECT_EQ(1, DISCPluginManager_resumeEndpointDiscovery(manager_, &d.guid(), worker_));
  EXPECT_EQ(1, discLog_.count("endpoint discovery already enabled for participant"));
  EXPECT_EQ(1, edp_[0]->count("offered"));

  const MIGRtpsGuid unknown{remotePrefix(0x98), 0x1C1};
  EXPECT_EQ(0, DISCPluginManager_resumeEndpointDiscovery(manager_, &unknown, worker_));
  EXPECT_EQ(1, discLog_.count("remote participant not previously asserted by plugin"));
}

TEST_F(ResumptionTest, TheKeptNameFollowsTheAnnouncement) {
  RemoteParticipantData d = remote(0x62);
  char name[] = "station 7";
  d.parameter.participantName.name = name;
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_)) << discLog_.text();
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(d.guid(), &rw));
  ASSERT_NE(nullptr, rw._participantData.parameter->participantName.name);
  EXPECT_STREQ(name, rw._participantData.parameter->participantName.name);
  d.parameter.participantName.name = nullptr;
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(nullptr, rw._participantData.parameter->participantName.name);
  d.parameter.participantName.name = name;
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_STREQ(name, rw._participantData.parameter->participantName.name);
}

TEST_F(ParticipantServicesTest, ResumingWhileEnabledForAllChangesNothing) {
  RemoteParticipantData d = remote(0x63);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  EXPECT_EQ(1, DISCPluginManager_resumeEndpointDiscovery(manager_, &d.guid(), worker_));
  EXPECT_EQ(1, discLog_.count("endpoint discovery is enabled for all the remote participants"));
  EXPECT_EQ(1, edp_[0]->count("offered"));
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(nullptr, rw._participantData.parameter);
}

// A participant pending authentication is offered once it is authenticated, for every plug-in
// that asserts it; a second report offers it again.
class AuthenticationGateTest : public ParticipantServicesTest {
 protected:
  AuthenticationGateTest() { participantPlugins_ = 2; }
};

TEST_F(AuthenticationGateTest, AuthenticationOffersForEveryAsserter) {
  RemoteParticipantData d = remote(0x64);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  ASSERT_EQ(1, pdp_[1]->assertParticipant(d, worker_));
  edp_[0]->clear();
  modifyRecord(d.guid(), [](DISCRemoteParticipantRW *rw) { rw->_pendingAuthentication = 1; });
  PRESLocalParticipantConfigListener *listener = &manager_->localParticipantConfigListener;
  ASSERT_EQ(1, DISCPluginManager_onAfterRemoteParticipantAuthenticated(listener, &d.guid(), &d.parameter, worker_));
  EXPECT_EQ(2, edp_[0]->count("offered"));
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(0, rw._pendingAuthentication);
  ASSERT_EQ(1, DISCPluginManager_onAfterRemoteParticipantAuthenticated(listener, &d.guid(), &d.parameter, worker_));
  EXPECT_EQ(4, edp_[0]->count("offered"));
  const MIGRtpsGuid unknown{remotePrefix(0x97), 0x1C1};
  EXPECT_EQ(1, DISCPluginManager_onAfterRemoteParticipantAuthenticated(listener, &unknown, &d.parameter, worker_));
}

// Dropping the endpoint records of one participant leaves those of the next one.
TEST_F(ParticipantServicesTest, UnregisteringAParticipantsEndpointsLeavesTheNextParticipantsRecords) {
  const MIGRtpsGuidPrefix first = remotePrefix(0x65);
  const MIGRtpsGuidPrefix next{0x65, 0x0BADC0DE, 8};
  const MIGRtpsGuid guids[] = {{first, 0x102}, {first, 0x202}, {next, 0x102}};
  {
    DISCTableCursor cursor(manager_->remoteWriterCursorPerWorker, DISC_REMOTE_WRITER_TABLE_NAME, "test", worker_);
    ASSERT_TRUE(cursor.start(true));
    for (const MIGRtpsGuid &g : guids) {
      DISCRemoteEndpointRO ro{};
      int exists = 0;
      REDAWeakReference wr{};
      ASSERT_NE(nullptr, REDACursor_assertAndModifyReadWriteArea(cursor.get(), nullptr, &exists, &wr, &g, &ro,
                                                                 manager_->tableEA));
      REDACursor_finishReadWriteArea(cursor.get());
    }
  }
  const MIGRtpsGuid participant{first, 0x1C1};
  int failReason = 0;
  ASSERT_EQ(1, DISCPluginManager_unregisterRemoteEndpointsOfRemoteParticipant(manager_, &failReason, &participant,
                                                                              worker_))
      << discLog_.text();
  EXPECT_EQ(1, failReason);
  DISCTableCursor cursor(manager_->remoteWriterCursorPerWorker, DISC_REMOTE_WRITER_TABLE_NAME, "test", worker_);
  ASSERT_TRUE(cursor.start(false));
  EXPECT_EQ(1, REDACursor_getTableRecordCount(cursor.get()));
  EXPECT_TRUE(REDACursor_gotoKeyEqual(cursor.get(), nullptr, &guids[2]));
}

}  // namespace
}  // namespace disctest
