// The participant's shared liveliness bookkeeping, the automatic liveliness rate over services,
// and read access to remote participants and the ignore list, on real tables.
#include "presentation/participant/participant_liveliness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "platform/clock.h"
#include "platform/semaphore.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/pres_log.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/tests/participant_harness.h"

namespace {

constexpr QEXNtpTime kInfinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

class ParticipantLiveliness : public korvane::test::ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    me_->_parent.state = PRES_ENTITY_STATE_ENABLED;
  }

  PRESParticipantServiceNode *addService(PRESService *service) {
    auto node = std::make_unique<PRESParticipantServiceNode>();
    node->service = service;
    node->livelinessRate = kInfinite;
    node->secureLivelinessRate = kInfinite;
    REDAInlineList_addNodeToFrontEA(&me_->serviceList, &node->node);
    nodes_.push_back(std::move(node));
    return nodes_.back().get();
  }

  void insertRemote(uint32_t host, QEXNtpTime manual, QEXNtpTime automatic, int shmemIncompatible) {
    PRESRemoteParticipantKey key{host, 9, 9};
    PRESRemoteParticipantRO ro{};
    ro.isShmemTransportIncompatible = shmemIncompatible;
    auto rw = std::make_unique<PRESRemoteParticipantRW>();
    rw->manualLivelinessTs = manual;
    rw->autoLivelinessTs = automatic;
    rw->secureManualLivelinessTs = {manual.sec + 1000, 0};
    rw->secureAutoLivelinessTs = {automatic.sec + 1000, 0};
    insert(me_->remoteParticipantCursorPerWorker, &key, &ro, rw.get());
  }

  std::vector<std::unique_ptr<PRESParticipantServiceNode>> nodes_;
};

TEST_F(ParticipantLiveliness, CheckRefreshesOnlyAfterAReport) {
  QEXNtpTime ts{};
  clock_.now = {5, 0};
  ASSERT_EQ(PRESParticipant_refresh(me_.get(), worker_), 1);
  clock_.now = {7, 0};
  ASSERT_EQ(PRESParticipant_checkLiveliness(me_.get(), &ts, worker_), 1);
  EXPECT_EQ(ts.sec, 5) << "no report since the refresh: the stored time stamp";
  ASSERT_EQ(PRESParticipant_updateLiveliness(me_.get(), &clock_.now, worker_), 1);
  clock_.now = {9, 0};
  ASSERT_EQ(PRESParticipant_checkLiveliness(me_.get(), &ts, worker_), 1);
  EXPECT_EQ(ts.sec, 9) << "a report came in: refreshed now";
  EXPECT_EQ(me_->manualLivelinessAsserted.load(), 0);
  clock_.now = {11, 0};
  ASSERT_EQ(PRESParticipant_checkLiveliness(me_.get(), &ts, worker_), 1);
  EXPECT_EQ(ts.sec, 9) << "a second check without a report keeps the time stamp";
  QEXNtpTime last{};
  ASSERT_EQ(PRESParticipant_getLastLivelinessUpdate(me_.get(), &last, worker_), 1);
  EXPECT_EQ(last.sec, 7);
  ASSERT_EQ(PRESParticipant_assertLiveliness(me_.get(), worker_), 1);
  EXPECT_EQ(me_->manualLivelinessAsserted.load(), 1);
  ASSERT_EQ(PRESParticipant_getLastLivelinessUpdate(me_.get(), &last, worker_), 1);
  EXPECT_EQ(last.sec, 11);
}

TEST_F(ParticipantLiveliness, EveryLivelinessOperationRequiresTheEnabledState) {
  me_->_parent.state = PRES_ENTITY_STATE_CREATED;
  QEXNtpTime ts{};
  EXPECT_EQ(PRESParticipant_assertLiveliness(me_.get(), worker_), 0);
  EXPECT_EQ(PRESParticipant_updateLiveliness(me_.get(), &ts, worker_), 0);
  EXPECT_EQ(PRESParticipant_checkLiveliness(me_.get(), &ts, worker_), 0);
  EXPECT_EQ(PRESParticipant_refresh(me_.get(), worker_), 0);
  EXPECT_EQ(PRESParticipant_getLastLivelinessUpdate(me_.get(), &ts, worker_), 0);
  MIGRtpsGuid g{{1, 2, 3}, 0};
  EXPECT_EQ(PRESParticipant_isEndpointIgnored(me_.get(), &g, worker_), 0);
  EXPECT_TRUE(log_.contains("!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)"));
}

TEST_F(ParticipantLiveliness, RateIsTheMinimumOverServicesPerKind) {
  PRESService a{}, b{}, stranger{};
  addService(&a);
  addService(&b);
  const QEXNtpTime ten{10, 0}, two{2, 0};
  PRESParticipant_setLivelinessUpdateRate(me_.get(), &a, &ten, 0, worker_);
  PRESParticipant_setLivelinessUpdateRate(me_.get(), &b, &two, 0, worker_);
  EXPECT_EQ(me_->livelinessRate.sec, 2);
  EXPECT_TRUE(QEXNtpTime_isInfinite(&me_->secureLivelinessRate)) << "the secure rate is apart";
  PRESParticipant_setLivelinessUpdateRate(me_.get(), &b, &kInfinite, 0, worker_);
  EXPECT_EQ(me_->livelinessRate.sec, 10);
  PRESParticipant_setLivelinessUpdateRate(me_.get(), &stranger, &two, 0, worker_);
  EXPECT_EQ(me_->livelinessRate.sec, 10) << "a service not in the list changes no node";
  PRESParticipant_setLivelinessUpdateRate(me_.get(), &a, &two, 1, worker_);
  EXPECT_EQ(me_->secureLivelinessRate.sec, 2);
  EXPECT_EQ(me_->livelinessRate.sec, 10);
  PRESParticipant_setLivelinessUpdateRate(me_.get(), &a, &kInfinite, 0, worker_);
  EXPECT_TRUE(QEXNtpTime_isInfinite(&me_->livelinessRate)) << "back to infinite when every service asks so";
  const QEXNtpTime negativeFraction{1, 0xFFFFFFFFu}, later{1, 1};
  PRESParticipant_setLivelinessUpdateRate(me_.get(), &a, &negativeFraction, 0, worker_);
  PRESParticipant_setLivelinessUpdateRate(me_.get(), &b, &later, 0, worker_);
  EXPECT_EQ(me_->livelinessRate.frac, 1u) << "fractions order unsigned";
}

TEST_F(ParticipantLiveliness, TimeStampsOfTheLocalAndOfRemoteParticipants) {
  insertRemote(7, {30, 0}, {40, 0}, 1);
  QEXNtpTime manual{}, automatic{};
  const MIGRtpsGuidPrefix own{1, 2, 3}, remote{7, 9, 9}, unknown{8, 9, 9};
  me_->manualLivelinessTs = {3, 0};
  clock_.now = {77, 0};
  ASSERT_EQ(PRESParticipant_getLocalOrRemoteParticipantLivelinessTs(me_.get(), &manual, &automatic, &own, 1, worker_),
            1);
  EXPECT_EQ(manual.sec, 3);
  EXPECT_EQ(automatic.sec, 77);
  ASSERT_EQ(
      PRESParticipant_getLocalOrRemoteParticipantLivelinessTs(me_.get(), &manual, &automatic, &remote, 0, worker_), 1);
  EXPECT_EQ(manual.sec, 30);
  EXPECT_EQ(automatic.sec, 40);
  ASSERT_EQ(
      PRESParticipant_getLocalOrRemoteParticipantLivelinessTs(me_.get(), &manual, &automatic, &remote, 1, worker_), 1);
  EXPECT_EQ(manual.sec, 1030);
  EXPECT_EQ(automatic.sec, 1040);
  EXPECT_EQ(
      PRESParticipant_getLocalOrRemoteParticipantLivelinessTs(me_.get(), &manual, &automatic, &unknown, 0, worker_), 0);
  EXPECT_TRUE(log_.contains("!goto key remoteParticipant"));

  int incompatible = -1;
  ASSERT_EQ(PRESParticipant_getLocalOrRemoteParticipantShmemTransportCompatibility(me_.get(), &incompatible, &own,
                                                                                   worker_),
            1);
  EXPECT_EQ(incompatible, 0);
  ASSERT_EQ(PRESParticipant_getLocalOrRemoteParticipantShmemTransportCompatibility(me_.get(), &incompatible, &remote,
                                                                                   worker_),
            1);
  EXPECT_EQ(incompatible, 1);
}

TEST_F(ParticipantLiveliness, IteratingRemoteParticipantsRestartsAfterTheEnd) {
  REDACursor *it = nullptr;
  int32_t count = -1;
  int failReason = 0;
  MIGRtpsGuidPrefix p{};
  ASSERT_EQ(PRESParticipant_beginGetRemoteParticipants(me_.get(), &it, &count, worker_), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(PRESParticipant_getNextRemoteParticipant(me_.get(), &failReason, it, &p, worker_), 0);
  EXPECT_EQ(failReason, PRES_RETCODE_OK);
  ASSERT_EQ(PRESParticipant_endGetRemoteParticipants(me_.get(), it, worker_), 1);

  insertRemote(5, {}, {}, 0);
  insertRemote(6, {}, {}, 0);
  ASSERT_EQ(PRESParticipant_beginGetRemoteParticipants(me_.get(), &it, &count, worker_), 1);
  EXPECT_EQ(count, 2);
  std::vector<uint32_t> hosts;
  while (PRESParticipant_getNextRemoteParticipant(me_.get(), &failReason, it, &p, worker_)) hosts.push_back(p.hostId);
  EXPECT_EQ(hosts, (std::vector<uint32_t>{5, 6}));
  ASSERT_EQ(PRESParticipant_getNextRemoteParticipant(me_.get(), &failReason, it, &p, worker_), 1);
  EXPECT_EQ(p.hostId, 5u) << "after the end the next call starts again from the first record";
  ASSERT_EQ(PRESParticipant_endGetRemoteParticipants(me_.get(), it, worker_), 1);
}

TEST_F(ParticipantLiveliness, AWholeParticipantIgnoredCoversItsEndpointsButAnEndpointNotItsSiblings) {
  const MIGRtpsGuid participant{{4, 4, 4}, 0};
  const MIGRtpsGuid endpoint{{5, 5, 5}, 0x102};
  PRESIgnoredEntityRW rw{};
  insert(me_->ignoredEntityCursorPerWorker, &participant, nullptr, &rw);
  insert(me_->ignoredEntityCursorPerWorker, &endpoint, nullptr, &rw);
  const MIGRtpsGuid writerOfIgnored{{4, 4, 4}, 0x302};
  const MIGRtpsGuid sibling{{5, 5, 5}, 0x202};
  EXPECT_EQ(PRESParticipant_isEndpointIgnored(me_.get(), &writerOfIgnored, worker_), 1);
  EXPECT_EQ(PRESParticipant_isEndpointIgnored(me_.get(), &endpoint, worker_), 1);
  EXPECT_EQ(PRESParticipant_isEndpointIgnored(me_.get(), &sibling, worker_), 0);
}

}  // namespace
