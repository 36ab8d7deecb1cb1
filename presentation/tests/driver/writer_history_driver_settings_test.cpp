// Timing settings on the manual clock (the longest deadline and lifespan and one fraction more,
// lifespan pruning, deadline checks), durable subscriptions and the unblock rule they change, the
// send windows of several sessions, and the session and statistics questions passed through.
#include <gtest/gtest.h>

#include "presentation/tests/driver/driver_fixture.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

// Each test fills the fixture's property, and sessions where there are several, before make builds
// the driver from them. It then calls the driver's C functions and judges them by the return
// value, by driver->_property, by the log or by the words a listener was served. Times are handed
// in as values computed from the manual clock, so no test waits for real time to pass. Unblock
// requests go in through addRequest and stay pending until some driver call serves them. The
// statistics test also asks the wrapped real history directly and compares the two answers.
class DriverSettingsTest : public DriverTest {
 protected:
  // Prunes as if the time were at and returns the driver's answer, which the tests read as 1 when
  // samples were freed and 0 when none were. The two sequence numbers the call reports are
  // dropped.
  int prune(const QEXNtpTime &at) {
    REDASequenceNumber first{}, firstVirtual{};
    return PRESWriterHistoryDriver_pruneLifespanExpiredEntries(driver, &first, &firstVirtual, 0, &at, 0, worker_);
  }
  // The word goes into the first of the request's four storage words, and the tests look for that
  // same word in l.served to see which request was answered.
  int addRequest(RecordingUnblockListener &l, uint32_t word) {
    const uint32_t storage[4] = {word, 0, 0, 0};
    return PRESWriterHistoryDriver_addUnblockRequest(driver, &l.listener, storage, worker_);
  }
};

// In whole seconds: {100000000, 0} is still accepted, while one fraction more is refused.
constexpr int32_t kLongest = 100000000;

TEST_F(DriverSettingsTest, DeadlineAndLifespanAcceptTheLongestDurationAndNoMore) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  struct Case {
    QEXNtpTime value;
    bool deadline, lifespan;
  };
  // A seconds part of 0x7FFFFFFF counts as infinite whatever its fraction, so fractions 0, 5 and
  // 0xFFFFFFFF are all accepted although the value is far above kLongest.
  const Case cases[] = {
      {{kLongest, 0}, true, true},
      {{kLongest, 1}, false, false},
      {{kLongest + 1, 0}, false, false},
      {{0x7FFFFFFF, 5}, true, true},  // infinite
      {{0x7FFFFFFF, 0}, true, true},
      {{0x7FFFFFFF, 0xFFFFFFFFu}, true, true},
      {{0, 1}, true, true},
  };
  PresLogCapture log;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.value.sec) + "." + std::to_string(c.value.frac));
    // A value that no case uses, stored past the setters: a refused setting shows as 3 and 3 still
    // in place, an accepted one as the case's own value.
    const QEXNtpTime before{3, 3};
    driver->_property.deadlineQos.deadlinePeriod = before;
    driver->_property.lifespanQos.duration = before;
    // Without this, a refusal logged by an earlier case would count against the accepted values
    // that follow it.
    log.clear();
    PRESWriterHistoryDriver_setDeadlinePeriod(driver, &c.value);
    PRESWriterHistoryDriver_setLifespan(driver, &c.value);
    const QEXNtpTime &d = driver->_property.deadlineQos.deadlinePeriod;
    const QEXNtpTime &l = driver->_property.lifespanQos.duration;
    EXPECT_EQ(c.deadline ? c.value.sec : before.sec, d.sec);
    EXPECT_EQ(c.deadline ? c.value.frac : before.frac, d.frac);
    EXPECT_EQ(c.lifespan ? c.value.sec : before.sec, l.sec);
    EXPECT_EQ(c.lifespan ? c.value.frac : before.frac, l.frac);
    // Checked both ways: a refusal must name its limit in the log, and an accepted value must not.
    EXPECT_EQ(!c.deadline, log.contains("maxDeadlinePeriod"));
    EXPECT_EQ(!c.lifespan, log.contains("maxLifespanDuration"));
  }
}

// A sample lives for its lifespan from its source timestamp and is pruned once that much time
// has passed; the pruning that frees samples wakes a blocked writer.
TEST_F(DriverSettingsTest, LifespanPruningOnTheManualClock) {
  property.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;  // kept until pruned
  property.historyKind = 1;
  property.lifespanQos.duration = {kLongest, 0};
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(1, 1);
  ASSERT_EQ(1, write(sample.get()));
  finishAll();
  RecordingUnblockListener l;
  ASSERT_EQ(1, addRequest(l, 5));
  // The test does not move the clock after the write, so this stands for the sample's source
  // timestamp. The bounds below need its fraction to be 0: the lifespan then ends exactly at
  // {written.sec + 100000000, 0}.
  const QEXNtpTime written = manual_.now;
  EXPECT_EQ(0, prune({written.sec + kLongest - 1, 0xFFFFFFFFu})) << "alive one fraction before its end";
  EXPECT_TRUE(l.served.empty());
  // Reaching the end exactly already counts as expired, and this same call serves the waiting
  // request.
  EXPECT_EQ(1, prune({written.sec + kLongest, 0}));
  EXPECT_EQ((std::vector<uint32_t>{5}), l.served);
  EXPECT_EQ(0, prune({written.sec + kLongest, 1})) << "nothing left to free";
  // The count starts at -1, so the 0 expected below must have come from the driver.
  int32_t id = 0, count = -1;
  PRESWriterHistoryDriver_getNonReclaimableCount(driver, &count, 1, &id);
  EXPECT_EQ(0, count);
}

// A deadline check names the last instance that missed its deadline, in the handle form of the
// key kind.
TEST_F(DriverSettingsTest, ADeadlineCheckReportsTheLastMissingInstance) {
  struct Case {
    TestTypeKind kind;
    bool md5;
    int32_t validity;
  };
  // The expected isValid tells the handle forms apart: 0 for no key, 1 for the plain eight-octet
  // key, 2 when the key hash is forced to MD5.
  const Case cases[] = {{TestTypeKind::Unkeyed, false, 0}, {TestTypeKind::Key8, false, 1}, {TestTypeKind::Key8, true, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.validity);
    // The choice of MD5 is given twice, to the driver here and to the type below, and both must be
    // in place before make.
    property.forceMD5KeyHash = c.md5 ? 1 : 0;
    property.deadlineQos.deadlinePeriod = {1, 0};
    TestType type(c.kind, c.md5);
    ASSERT_NE(nullptr, make(type));
    auto sample = makeTestSample(0x10, 1);
    ASSERT_EQ(1, write(sample.get()));
    finishAll();
    int32_t missed = -1;
    PRESTypePluginInstanceHandle last;
    PRESTypePluginInstanceHandle_setNil(&last);
    QEXNtpTime next{};
    // Half a second into the current second (0x80000000 of 2^32), inside the one-second period, so
    // nothing is missed yet.
    const QEXNtpTime soon{manual_.now.sec, 0x80000000u};
    ASSERT_EQ(1, PRESWriterHistoryDriver_checkDeadline(driver, &missed, &last, &next, &soon));
    EXPECT_EQ(0, missed);
    // Two seconds on is past the one-second period for every instance the history holds.
    const QEXNtpTime late{manual_.now.sec + 2, 0};
    ASSERT_EQ(1, PRESWriterHistoryDriver_checkDeadline(driver, &missed, &last, &next, &late));
    // A keyed history also holds the all-zero key instance that enabling registers.
    EXPECT_EQ(c.kind == TestTypeKind::Unkeyed ? 1 : 2, missed);
    EXPECT_EQ(c.validity, last.isValid);
    EXPECT_EQ(16u, last.length);
    // Of the two instances a keyed history reports, the last must be the written one, so its
    // handle is looked up from the sample and compared.
    if (c.kind != TestTypeKind::Unkeyed) {
      PRESTypePluginInstanceHandle registered;
      PRESTypePluginInstanceHandle_setNil(&registered);
      PRESWriterHistoryDriver_lookupInstance(driver, sample.get(), &registered);
      EXPECT_EQ(1, PRESTypePluginInstanceHandle_equals(&registered, &last));
    } else {
      EXPECT_EQ(1, PRESTypePluginInstanceHandle_isNil(&last));
    }
    // The next turn makes a new driver, and this one has to go while the type it was made with is
    // still in scope.
    deleteDriver();
  }
}

// After durable subscriptions were handed to the history, every acknowledgement serves the
// unblock requests; a failed hand-over changes nothing.
TEST_F(DriverSettingsTest, DurableSubscriptionsMakeEveryAcknowledgementServe) {
  property.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  RecordingUnblockListener l;
  const REDASequenceNumber one{0, 1};
  // Acknowledges the same number each time, and the test writes no sample. A served request can
  // therefore not come from samples being freed, only from the rule under test.
  auto acknowledge = [&]() {
    ASSERT_EQ(1, PRESWriterHistoryDriver_changeFirstUnackedSn(driver, nullptr, &one, 0, nullptr, 0, &manual_.now,
                                                              worker_));
  };
  // This one request stays pending through the first two acknowledgements and is served by the
  // third.
  ASSERT_EQ(1, addRequest(l, 1));
  acknowledge();
  EXPECT_TRUE(l.served.empty());

  PresLogCapture log;
  // A name of 300 characters is more than the history takes, which makes the hand-over fail.
  const std::string tooLong(300, 'n');
  const ZOVA_WriterHistory_DurableSubscription bad{tooLong.c_str(), 1};
  EXPECT_EQ(0, PRESWriterHistoryDriver_setDurableSubscriptions(driver, &bad, 1, worker_));
  EXPECT_TRUE(log.contains("PRESWriterHistoryDriver_setDurableSubscriptions"));
  acknowledge();
  EXPECT_TRUE(l.served.empty()) << "a failed hand-over leaves the rule";

  const ZOVA_WriterHistory_DurableSubscription good{"archive", 1};
  EXPECT_EQ(1, PRESWriterHistoryDriver_setDurableSubscriptions(driver, &good, 1, worker_));
  acknowledge();
  EXPECT_EQ((std::vector<uint32_t>{1}), l.served);
}

// The driver has to remember every session's size, not just the smallest, because raising the
// smallest must bring the next one up.
TEST_F(DriverSettingsTest, TheSendWindowIsTheSmallestOfTheSessions) {
  sessions = 3;
  property.numberOfSessions = 3;
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  int32_t smallest = 0;
  PRESWriterHistoryDriver_setSendWindowSize(driver, &smallest, 40, 0);
  PRESWriterHistoryDriver_setSendWindowSize(driver, &smallest, 30, 1);
  PRESWriterHistoryDriver_setSendWindowSize(driver, &smallest, 50, 2);
  EXPECT_EQ(30, smallest);
  struct Step {
    int32_t session, size, expected;
  };
  // The steps build on each other. From 40, 30, 50: session 1 to 60 leaves 40 the smallest,
  // session 0 to 70 leaves 50, and session 2 to 10 makes it 10.
  for (const Step &s : {Step{1, 60, 40}, Step{0, 70, 50}, Step{2, 10, 10}}) {
    PRESWriterHistoryDriver_setSendWindowSize(driver, &smallest, s.size, s.session);
    EXPECT_EQ(s.expected, smallest) << s.session << " to " << s.size;
  }
}

TEST_F(DriverSettingsTest, SessionsAndStatisticsComeFromTheHistory) {
  sessions = 2;
  property.numberOfSessions = 2;
  property.historyKind = 1;
  property.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;  // the samples stay until acknowledged
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  EXPECT_EQ(2, PRESWriterHistoryDriver_getSessionCount(driver));
  const int32_t *ids = PRESWriterHistoryDriver_getSessions(driver);
  ASSERT_NE(nullptr, ids);
  EXPECT_EQ(0, ids[0]);
  EXPECT_EQ(1, ids[1]);
  auto sample = makeTestSample(1, 1);
  ASSERT_EQ(1, write(sample.get()));
  // Writing the same sample object again adds a second sample, so session 0 counts 2.
  ASSERT_EQ(1, write(sample.get()));
  finishAll();
  int32_t count = -1;
  ASSERT_EQ(1, PRESWriterHistoryDriver_getSessionSampleCount(driver, &failReason, &count, 0));
  EXPECT_EQ(2, count);
  ZOVA_WriterHistory_Statistics stats{};
  ASSERT_EQ(1, PRESWriterHistoryDriver_getStatistics(driver, &stats));
  ZOVA_WriterHistory_Statistics direct{};
  // Asks the real history behind the wrapper with the driver's own handle. The plug-in answers 0
  // for success where the driver's functions answer 1.
  ASSERT_EQ(0, wrapped.real->get_statistics(wrapped.real, &direct, driver->_whHnd));
  EXPECT_EQ(direct.sampleCount, stats.sampleCount);
  EXPECT_EQ(direct.sampleCountPeak, stats.sampleCountPeak);
  const ZOVA_WriterHistory_Statistics set{0, 9};
  ASSERT_EQ(1, PRESWriterHistoryDriver_setStatistics(driver, &set));
  ASSERT_EQ(1, PRESWriterHistoryDriver_getStatistics(driver, &stats));
  // The peak is compared with what the history itself now reports, so the driver must read it
  // afresh after the set.
  ASSERT_EQ(0, wrapped.real->get_statistics(wrapped.real, &direct, driver->_whHnd));
  EXPECT_EQ(direct.sampleCountPeak, stats.sampleCountPeak);
}

}  // namespace
}  // namespace korvane::test
