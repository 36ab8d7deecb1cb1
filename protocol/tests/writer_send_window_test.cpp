// The send window: the two resize rules and the periodic event that applies them.
#include <vector>

#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

// Checks how the writer's send window grows and shrinks, first by calling each resize rule on a
// bare writer area, then by firing the periodic event on writers in a real service. Every window
// starts from the same settings: grow to 105 percent, shrink to 50 percent, a push/pull threshold
// of 2 and a period of 10 s, and the expected sizes follow from these in integer arithmetic. The
// rules only change the writer's area, while the event also honours the hold time, tells the
// listener, updates the statistics and returns its next time.
COMMENDSrWriterRW windowOf(int32_t size, int32_t min, int32_t max) {
  COMMENDSrWriterRW rw{};
  rw._sendWindowSize = size;
  rw._minSendWindowSize = min;
  rw._maxSendWindowSize = max;
  rw._sendWindowIncreaseFactor = 105;
  rw._sendWindowDecreaseFactor = 50;
  rw._sendWindowRatioThreshold = 2;
  rw._samplesPerPiggybackHeartbeat = 8;
  rw._sendWindowUpdatePeriod = {10, 0};
  return rw;
}

// The rule returns 1 only if the size changed, so a window already at its bound gives 0. In the
// large case 30000000 x 105 is 3150000000, above the int32_t maximum of 2147483647, so the product
// needs a wider type.
TEST(WriterSendWindowTest, TheNackRuleGrowsAndShrinksWithinTheBounds) {
  struct Case {
    int32_t size, min, max;
    bool nack;
    int32_t expected;
    int changed;
  } cases[] = {
      {1, 1, 256, false, 2, 1},      // 1 x 105 / 100 = 1: one more
      {100, 1, 256, false, 105, 1},
      {250, 1, 256, false, 256, 1},  // capped at the maximum
      {256, 1, 256, false, 256, 0},
      {256, 40, 256, true, 128, 1},
      {128, 40, 256, true, 64, 1},
      {64, 40, 256, true, 40, 1},    // raised to the minimum, not 32
      {40, 40, 256, true, 40, 0},
      {30000000, 1, 40000000, false, 31500000, 1},  // the product does not wrap
      {40000000, 1000, 40000000, true, 20000000, 1},
  };
  for (const Case &c : cases) {
    COMMENDSrWriterRW rw = windowOf(c.size, c.min, c.max);
    COMMENDLocalWriterStatistics stats{};
    stats.received_nack_count = 7;
    rw.parent._stats = &stats;
    // The rule looks for NACKs since its last run: 6 against the 7 in the statistics means a new
    // one and shrinks the window, while 7 against 7 means none and grows it.
    rw._sendWindowNackCount = c.nack ? 6 : 7;
    COMMENDSrWriterRO ro{};
    EXPECT_EQ(c.changed, COMMENDSrWriterService_resizeWindowBasedOnNacks(&ro, &rw)) << c.size;
    EXPECT_EQ(c.expected, rw._sendWindowSize) << c.size;
    EXPECT_EQ(7u, rw._sendWindowNackCount) << c.size;  // follows the statistics in every case
    // Only a real shrink sets the counter, to the 8 samples per piggyback heartbeat. Growth, or a
    // window already at its minimum, leaves it at 0.
    EXPECT_EQ(c.nack && c.changed ? 8 : 0, rw._piggybackHeartbeatCounter) << c.size;
  }
}

TEST(WriterSendWindowTest, ThreeLowRatioPeriodsShrinkTheWindowAndHoldItForTwoPeriods) {
  COMMENDSrWriterRW rw = windowOf(200, 40, 256);
  COMMENDSrWriterRO ro{};
  const QEXNtpTime now = {100, 0};
  for (int period = 1; period <= 2; ++period) {
    rw._periodPushedSampleCount = 9;
    rw._periodPulledSampleCount = 5;  // ratio 1, below 2
    // 9 / 5 is 1 in integer division. The first two low periods are only counted and do not touch
    // the size.
    EXPECT_EQ(0, COMMENDSrWriterService_resizeWindowBasedOnPushPullRatio(&ro, &rw, &now));
    EXPECT_EQ(period, rw._lowRatioPeriodCount);
  }
  rw._periodPushedSampleCount = 9;
  rw._periodPulledSampleCount = 5;
  // The third low period in a row halves 200 to 100 and restarts the count. The hold ends two
  // periods of 10 s after now: 100 + 20 = 120.
  EXPECT_EQ(1, COMMENDSrWriterService_resizeWindowBasedOnPushPullRatio(&ro, &rw, &now));
  EXPECT_EQ(100, rw._sendWindowSize);
  EXPECT_EQ(0, rw._lowRatioPeriodCount);
  EXPECT_EQ(8, rw._piggybackHeartbeatCounter);
  EXPECT_EQ(120, rw._nextSendWindowIncreaseTime.sec);
  // A good period (10 / 5 = 2, and a period without repairs) grows it.
  rw._periodPushedSampleCount = 10;
  rw._periodPulledSampleCount = 5;
  // The window grows at time 100 although the hold runs to 120: the rule itself does not check the
  // hold, the event does.
  EXPECT_EQ(1, COMMENDSrWriterService_resizeWindowBasedOnPushPullRatio(&ro, &rw, &now));
  EXPECT_EQ(105, rw._sendWindowSize);
  rw._periodPulledSampleCount = 0;
  EXPECT_EQ(1, COMMENDSrWriterService_resizeWindowBasedOnPushPullRatio(&ro, &rw, &now));
  // 105 x 105 / 100 is 110, rounded down. Zero repairs count as a good period, so the ratio must
  // not be computed by dividing by them.
  EXPECT_EQ(110, rw._sendWindowSize);
  // An infinite period keeps the hold infinite instead of wrapping.
  rw._sendWindowUpdatePeriod = QEX_EVENT_TIME_INFINITE;
  // Three low periods are needed again to reach the shrink that sets the hold time.
  for (int i = 0; i < 3; ++i) {
    rw._periodPushedSampleCount = 1;
    rw._periodPulledSampleCount = 5;
    COMMENDSrWriterService_resizeWindowBasedOnPushPullRatio(&ro, &rw, &now);
  }
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, rw._nextSendWindowIncreaseTime.sec);
}

// The listener entry is a plain function pointer, so the reported sizes go to static storage. It
// outlives each test and has to be cleared in SetUp.
struct WindowCalls {
  static inline std::vector<int32_t> sizes;
  static int call(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, int32_t *piggyback, int32_t size,
                  REDAWorker *) {
    sizes.push_back(size);
    *piggyback = 3;
    // The 3 handed back through piggyback replaces the writer's samples per piggyback heartbeat,
    // which the event test checks.
    return 1;
  }
};

class WriterSendWindowEventTest : public WriterServiceFixture {
 protected:
  void SetUp() override {
    WriterServiceFixture::SetUp();
    facade.internalClock = &clock.base;
    ASSERT_TRUE(makeService());
    COMMENDSrWriterRO nackRule{};
    // This flag selects the NACK rule for the first writer. The second is made without it and
    // follows the push/pull ratio.
    nackRule._startWithMinSendWindow = 1;
    writer = addWriter(0x102, nullptr, &nackRule);
    pushPull = addWriter(0x202);
    sListener.onSendWindowChange = &WindowCalls::call;
    WindowCalls::sizes.clear();
    // The braced list copies both references before the loop starts, so the assignment to writer
    // in setUpWindow cannot lose the first one. The NACK writer comes last and therefore stays the
    // current one.
    for (const REDAWeakReference &w : {pushPull, writer}) setUpWindow(w);
  }
  void setUpWindow(const REDAWeakReference &w) {
    writer = w;
    change([&](COMMENDSrWriterRW *rw) {
      // The next assignment overwrites the whole area, including the pointer to the statistics, so
      // that pointer is saved and put back.
      COMMENDLocalWriterStatistics *stats = rw->parent._stats;
      *rw = windowOf(256, 40, 256);
      rw->parent._stats = stats;
      rw->parent._sListener = &sListener;
      rw->_aListener = &aListener;
      rw->_sendWindowEventPosted = 1;
      // With no active reader the push/pull writer would go straight to the maximum instead of
      // applying its ratio.
      rw->_numActiveRR = 1;
    });
  }
  template <typename F>
  void change(F f) {
    REDACursor *c = cursorOf(service->_writerCursorPW[0]);
    // Acts on whichever writer the member currently names. Tests switch to the other one by
    // assigning that member.
    ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &writer));
    f(static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr)));
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }
  int32_t fire(QEXNtpTime *next, const REDAWeakReference *which = nullptr) {
    QEXEventGeneratorListenerStorage storage;
    std::memset(&storage, 0, sizeof storage);
    // The event learns its writer from a weak reference at the start of the storage, the rest of
    // which is zero.
    std::memcpy(&storage, which != nullptr ? which : &writer, sizeof writer);
    QEXNtpTime snoozeOut{}, at{}, snooze{};
    return COMMENDSrWriterService_onSendWindowEvent(&service->_sendWindowEventListener.base, next, &snoozeOut,
                                                    &clock.now, &at, &snooze, &storage, worker);
  }
  FixedClock clock;
  REDAWeakReference writer{}, pushPull{};
  COMMENDWriterSampleListener sListener{};
  COMMENDWriterActivityListener aListener{};
};

TEST_F(WriterSendWindowEventTest, TheEventResizesReportsAndComesBackOnePeriodLater) {
  EXPECT_EQ(&COMMENDSrWriterService_onSendWindowEvent, service->_sendWindowEventListener.base.onEvent);
  // New NACKs: the window halves, the layer above hears it and the statistics show it.
  change([](COMMENDSrWriterRW *rw) { rw->parent._stats->received_nack_count = 3; });
  QEXNtpTime next{};
  ASSERT_EQ(1, fire(&next));
  // The next time is now plus one period, 100 + 10.
  EXPECT_EQ(110, next.sec);
  EXPECT_EQ(std::vector<int32_t>{128}, WindowCalls::sizes);
  change([](COMMENDSrWriterRW *rw) {
    EXPECT_EQ(128, rw->parent._stats->send_window_size);
    EXPECT_EQ(256, rw->_previousSendWindowSize);
    EXPECT_EQ(3, rw->_samplesPerPiggybackHeartbeat);
  });
  // Not past the hold time: no resize, but the event comes back.
  change([](COMMENDSrWriterRW *rw) { rw->_nextSendWindowIncreaseTime = {100, 0}; });
  ASSERT_EQ(1, fire(&next));
  EXPECT_EQ(1u, WindowCalls::sizes.size());
  // Without readers the push/pull rule returns to the maximum; the NACK rule keeps its size.
  change([](COMMENDSrWriterRW *rw) { rw->_numActiveRR = 0; });
  ASSERT_EQ(1, fire(&next));
  EXPECT_EQ(1u, WindowCalls::sizes.size());
  change([](COMMENDSrWriterRW *rw) { EXPECT_EQ(128, rw->_sendWindowSize); });
  REDAWeakReference nackWriter = writer;
  writer = pushPull;
  change([](COMMENDSrWriterRW *rw) {
    // 100 lies well below the maximum, so the jump to 256 differs from ordinary growth, which
    // would give 105.
    rw->_sendWindowSize = 100;
    rw->_numActiveRR = 0;
  });
  ASSERT_EQ(1, fire(&next));
  EXPECT_EQ((std::vector<int32_t>{128, 256}), WindowCalls::sizes);
  change([](COMMENDSrWriterRW *rw) { EXPECT_EQ(256, rw->parent._stats->send_window_size); });
  writer = nackWriter;
  // An infinite period gives an infinite next time.
  change([](COMMENDSrWriterRW *rw) { rw->_sendWindowUpdatePeriod = QEX_EVENT_TIME_INFINITE; });
  ASSERT_EQ(1, fire(&next));
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, next.sec);
}

TEST_F(WriterSendWindowEventTest, TheEventEndsSilentlyForAWriterCutOffOrGone) {
  WriterLogCapture log;
  QEXNtpTime next{};
  // A null activity listener marks the writer as cut off. The event then returns 0 so as not to
  // come back, and clears the posted flag.
  change([](COMMENDSrWriterRW *rw) { rw->_aListener = nullptr; });
  EXPECT_EQ(0, fire(&next));
  change([](COMMENDSrWriterRW *rw) { EXPECT_EQ(0, rw->_sendWindowEventPosted); });
  // The storage still holds the reference, but the record is gone. The event ends the same way,
  // without logging the failed lookup.
  removeRecord(service->_writerCursorPW[0], writer);
  EXPECT_EQ(0, fire(&next));
  EXPECT_TRUE(log.all().empty()) << log.text();
  EXPECT_TRUE(WindowCalls::sizes.empty());
}

}  // namespace
}  // namespace korvane::test
