/*
 * Runs the participant's purge pass under a clock that the tests move by hand, so that periods and
 * lease expiry are checked without waiting. The fixture hangs a passive event generator into the
 * facade, makes the listener from the participant's property and swaps its callback for a counting
 * one before starting it. A test then sets the time, fires what is due and reads the number of
 * passes. The facade must have its generator before the listener starts, and the generator must go
 * before the listener. The expiry and liveliness tests start no listener and call the
 * participant's functions directly.
 */
#include "presentation/participant/remote/participant_purge.h"

#include <gtest/gtest.h>

#include "containers/passive_generator.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant_harness.h"
#include "protocol/facade.h"

namespace korvane::test {
namespace {

// At file scope because the callback is a plain function that is not handed the fixture.
int g_passes = 0;

// Forwards all arguments and the result, so the real pass still purges and chooses its next time;
// only the count is added.
int32_t countingPass(QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                     const QEXNtpTime *now, const QEXNtpTime *time, const QEXNtpTime *snooze,
                     QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  ++g_passes;
  return PRESRemoteParticipantPurgeListener_onEvent(listener, newTime, newSnooze, now, time, snooze, storage, worker);
}

QEXNtpTime ms(int64_t milliseconds) {
  // Whole seconds and the rest are converted apart: 10900 gives 10 s and the fraction of 900 ms.
  return {static_cast<int32_t>(milliseconds / 1000),
          QEXNtpTime_fractionFromMilliseconds(static_cast<uint32_t>(milliseconds % 1000))};
}

// The purge listener on a passive event generator driven by the harness's hand-moved clock.
class ParticipantPurgeTest : public ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    g_passes = 0;
    generator_ = QEXEventPassiveGenerator_new(&clock_.base, nullptr);
    ASSERT_NE(nullptr, generator_);
    facade_.eventGenerator = generator_;
    me_->facade = &facade_;
  }
  void TearDown() override {
    QEXEventPassiveGenerator_delete(generator_);
    // Still null in the tests that never start a listener.
    PRESRemoteParticipantPurgeListener_delete(listener_);
    ParticipantRecordTest::TearDown();
  }
  void startWithPeriod(QEXNtpTime maxPeriod) {
    // The period must be in the property before the listener is initialized from it.
    me_->_property.maxLivelinessLossDetectionPeriod = maxPeriod;
    listener_ = PRESRemoteParticipantPurgeListener_initialize(me_.get());
    ASSERT_NE(nullptr, listener_);
    // Swapped between initialize and start, so that the very first pass is counted too.
    listener_->listener.onEvent = &countingPass;
    ASSERT_EQ(1, PRESRemoteParticipantPurgeListener_start(listener_));
  }
  // Moves the clock to start + milliseconds and fires what is due.
  void fireAt(int64_t milliseconds) {
    // Counted from start_, not from the last call: fireAt(60000) means 160 s on the clock wherever
    // it stood before.
    clock_.now = QEXNtpTime_add(start_, ms(milliseconds));
    ASSERT_EQ(1, QEXEventPassiveGenerator_fire(generator_, worker_));
  }
  void addRemoteParticipant(uint32_t host, QEXNtpTime lease) {
    PRESRemoteParticipantKey key{host, 1, 1};
    PRESRemoteParticipantRO ro{};
    ro.leaseDuration = lease;
    PRESRemoteParticipantRW rw{};
    // The lease runs from the clock's present value, so a test sets clock_.now before adding a
    // participant.
    rw.autoLivelinessTs = clock_.now;
    insert(me_->remoteParticipantCursorPerWorker, &key, &ro, &rw);
  }

  COMMENDFacade facade_{};
  QEXEventPassiveGenerator *generator_ = nullptr;
  PRESRemoteParticipantPurgeListener *listener_ = nullptr;
  QEXNtpTime start_{100, 0};
};

// A detection period of 0 or below never makes the pass run faster than its floor.
TEST_F(ParticipantPurgeTest, ANonPositivePeriodFiresAtMostThreeTimesInTwoSeconds) {
  for (QEXNtpTime period : {QEXNtpTime{0, 0}, QEXNtpTime{-1, 0}}) {
    SCOPED_TRACE(period.sec);
    g_passes = 0;
    // A listener goes only with the generator that may still hold its event.
    QEXEventPassiveGenerator_delete(generator_);
    generator_ = QEXEventPassiveGenerator_new(&clock_.base, nullptr);
    ASSERT_NE(nullptr, generator_);
    facade_.eventGenerator = generator_;
    PRESRemoteParticipantPurgeListener_delete(listener_);
    clock_.now = start_;
    startWithPeriod(period);
    // The generator is fired 41 times, from 0 to 2000 ms in steps of 50. A period of 0 taken
    // literally could run the pass at every one of them; the lower bound below shows that the pass
    // does run.
    for (int64_t t = 0; t <= 2000; t += 50) fireAt(t);
    EXPECT_LE(g_passes, 3);
    EXPECT_GE(g_passes, 1);
  }
}

TEST_F(ParticipantPurgeTest, ThePeriodFollowsTheShortestAliveLease) {
  // 7 last showed liveliness at 65 s, so that it is still alive at both passes below (an expired
  // lease takes no part in the period).
  clock_.now = QEXNtpTime_add(start_, ms(65000));
  addRemoteParticipant(7, ms(10000));
  clock_.now = start_;
  addRemoteParticipant(8, ms(0));  // a lease of 0 is no period
  // Started at 100 s on the clock, so the first pass is due at 160 s. It finds the 10 s lease of
  // 7, which lasts until 175 s, and sets the next pass for 170 s.
  startWithPeriod(ms(60000));
  fireAt(59900);
  EXPECT_EQ(0, g_passes);
  fireAt(60000);
  EXPECT_EQ(1, g_passes);  // one period after the start
  fireAt(69900);
  EXPECT_EQ(1, g_passes);
  fireAt(70000);
  EXPECT_EQ(2, g_passes);  // then the 10 s lease of the alive participant
  EXPECT_EQ(10, listener_->period.sec);
}

TEST_F(ParticipantPurgeTest, AShorterDetectionPeriodReschedulesTheStartedPass) {
  clock_.now = start_;
  startWithPeriod(ms(60000));
  QEXNtpTime same = ms(60000);
  PRESRemoteParticipantPurgeListener_updateDetectionPeriod(listener_, &same);
  fireAt(4000);
  QEXNtpTime shorter = ms(5000);
  // Called at 4 s, so the pass moves from 60 s to 9 s: the new period counts from the call, not
  // from the start.
  PRESRemoteParticipantPurgeListener_updateDetectionPeriod(listener_, &shorter);  // now + 5 s
  fireAt(8900);
  EXPECT_EQ(0, g_passes);
  fireAt(9000);
  EXPECT_EQ(1, g_passes);
}

TEST_F(ParticipantPurgeTest, LeaseExpiryCountsEqualAsExpiredAndCarriesTheFraction) {
  QEXNtpTime infinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  QEXNtpTime last = ms(10900);
  QEXNtpTime lease = ms(200);
  clock_.now = ms(11000);
  // 10.9 s plus 0.2 s is 11.1 s, so at 11.0 s the lease still runs. If the carry out of the
  // fraction were lost, the sum would be 10.1 s and the lease would look expired.
  EXPECT_EQ(0, PRESParticipant_isLivelinessExpired(me_.get(), &last, &lease));
  // Adding the two values, rather than converting 11100 ms, gives the very fraction the expiry
  // check computes, so that equality is really tested.
  clock_.now = QEXNtpTime_add(last, lease);  // 11.1 s exactly
  EXPECT_EQ(1, PRESParticipant_isLivelinessExpired(me_.get(), &last, &lease));
  EXPECT_EQ(11, clock_.now.sec);
  EXPECT_EQ(0, PRESParticipant_isLivelinessExpired(me_.get(), &last, &infinite));
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

TEST_F(ParticipantPurgeTest, LivelinessStampsTheChannelsOwnFields) {
  clock_.now = start_;
  addRemoteParticipant(9, ms(10000));
  PRESRemoteParticipantKey key{9, 1, 1};
  int failReason = 0;
  // The harness participant is not enabled yet, so the call is refused although the record exists.
  EXPECT_EQ(0, PRESParticipant_updateRemoteParticipantLiveliness(me_.get(), &failReason, &key, 1, 1, worker_));
  EXPECT_TRUE(log_.contains("PRES_ENTITY_STATE_ENABLED"));  // only an enabled participant takes liveliness
  me_->_parent.state = PRES_ENTITY_STATE_ENABLED;
  // Far from the 100 s of the record's first stamp, so a renewed field can be told from an
  // untouched one.
  clock_.now = ms(200000);
  ASSERT_EQ(1, PRESParticipant_updateRemoteParticipantLiveliness(me_.get(), &failReason, &key, 1, 1, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, me_->remoteParticipantCursorPerWorker->_objectPerWorker));
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(c, nullptr, &key));
  PRESRemoteParticipantRW rw{};
  ASSERT_EQ(1, REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0));
  // The area was copied into rw, so the cursor can be given back before the values are checked.
  REDACursor_finish(c);
  EXPECT_EQ(200, rw.secureAutoLivelinessTs.sec);
  EXPECT_EQ(200, rw.secureManualLivelinessTs.sec);
  EXPECT_EQ(start_.sec, rw.autoLivelinessTs.sec);  // the plain fields are left alone
  EXPECT_EQ(0, rw.manualLivelinessTs.sec);

  PRESRemoteParticipantKey unknown{10, 1, 1};
  EXPECT_EQ(0, PRESParticipant_updateRemoteParticipantLiveliness(me_.get(), &failReason, &unknown, 0, 0, worker_));
  EXPECT_TRUE(log_.contains("!goto key remoteParticipant"));
  // Undoes the enabling above before TearDown runs.
  me_->_parent.state = PRES_ENTITY_STATE_CREATED;
}

}  // namespace
}  // namespace korvane::test
