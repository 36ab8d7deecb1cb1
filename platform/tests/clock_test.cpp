#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include "platform/tests/log_capture.h"
#include "platform/time_utility.h"

namespace {

using korvane::test::LogCapture;

uint32_t g_ticks = 0;
uint32_t fixedTicks(void *) { return g_ticks; }

uint64_t g_count = 0;
uint64_t fixedCount(void *) { return g_count; }

TEST(NtpTime, MillisecondConversions) {
  EXPECT_EQ(0x3FFFCA00u, QEXNtpTime_fractionFromMilliseconds(250));
  EXPECT_EQ(4294912u, QEXNtpTime_fractionFromMilliseconds(1));
  EXPECT_EQ(500u, QEXNtpTime_millisecondsFromFraction(0x80000000u));
  EXPECT_EQ(1000u, QEXNtpTime_millisecondsFromFraction(0xFFFFFFFFu));
  EXPECT_EQ(10u, QEXNtpTime_millisecondsFromFraction(0x028F5C28u));
  EXPECT_EQ(0u, QEXNtpTime_millisecondsFromFraction(0));
  EXPECT_EQ(2000u, QEXNtpTime_toMilliseconds({1, 0xFFFFFFFFu}));
  // Every millisecond survives the round trip.
  for (uint32_t m = 0; m < 1000; ++m) {
    ASSERT_EQ(m, QEXNtpTime_millisecondsFromFraction(QEXNtpTime_fractionFromMilliseconds(m))) << m;
  }
  QEXNtpTime sum = QEXNtpTime_add({1, 0xFFFFFFFFu}, {0, 1});
  EXPECT_EQ(2, sum.sec);
  EXPECT_EQ(0u, sum.frac);
  QEXNtpTime diff = QEXNtpTime_subtract({2, 0}, {0, 1});
  EXPECT_EQ(1, diff.sec);
  EXPECT_EQ(0xFFFFFFFFu, diff.frac);
}

// The wall clock's second, read as finely as the system clock reads it: time() comes from the
// coarse clock, which may still show the previous second when the fine one has moved on.
int64_t wallSecond() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

TEST(SystemClock, ReadsTheWallClockInMilliseconds) {
  QEXClock *clock = QEXSystemClock_init();
  ASSERT_NE(nullptr, clock);
  QEXNtpTime t;
  int64_t before = wallSecond();
  ASSERT_TRUE(clock->getTime(clock, &t));
  int64_t after = wallSecond();
  EXPECT_GE(static_cast<int64_t>(t.sec), before);
  EXPECT_LE(static_cast<int64_t>(t.sec), after);
  // The fraction is a whole number of milliseconds in the 4294912 unit.
  EXPECT_EQ(0u, t.frac % 4294912u);
  EXPECT_LT(t.frac / 4294912u, 1000u);

  QEXNtpTime r = {7, 7};
  EXPECT_FALSE(clock->getResolution(clock, &r));
  EXPECT_EQ(7, r.sec);
  QEXNtpTime period;
  ASSERT_TRUE(clock->getRequiredCallPeriod(clock, &period));
  EXPECT_EQ(0x7FFFFFFE, period.sec);
  EXPECT_EQ(0xFFFFFFFFu, period.frac);
  EXPECT_TRUE(clock->reset(clock));
  EXPECT_EQ(1000, clock->frequency);
  QEXSystemClock_delete(clock);
}

TEST(MonotonicClock, ConstantsAndReset) {
  ASSERT_TRUE(QEXMonotonicClock_isSupported());
  QEXClock *clock = QEXMonotonicClock_new();
  ASSERT_NE(nullptr, clock);
  EXPECT_EQ(4294967, clock->epochRange.sec);
  EXPECT_EQ(0x4BC66800u, clock->epochRange.frac);
  QEXNtpTime period;
  ASSERT_TRUE(clock->getRequiredCallPeriod(clock, &period));
  EXPECT_EQ(4294966, period.sec);
  EXPECT_EQ(0x4BC66800u, period.frac);
  QEXNtpTime r;
  EXPECT_FALSE(clock->getResolution(clock, &r));

  // The system's ticks are steady.
  QEXNtpTime a, b;
  ASSERT_TRUE(clock->getTime(clock, &a));
  ASSERT_TRUE(clock->getTime(clock, &b));
  EXPECT_GE(QEXNtpTime_compare(b, a), 0);
  QEXMonotonicClock_delete(clock);
}

TEST(MonotonicClock, WrapAddsTheEpochRangeOnce) {
  LogCapture log;
  QEXClock *clock = QEXMonotonicClock_new();
  ASSERT_NE(nullptr, clock);
  QEXMonotonicClock_setTickSource(clock, fixedTicks, nullptr);
  QEXMonotonicClock *mono = reinterpret_cast<QEXMonotonicClock *>(clock);

  g_ticks = 0xFFFFFFFFu - 5;  // 4294967 s and 290 ms
  QEXNtpTime before;
  ASSERT_TRUE(clock->getTime(clock, &before));
  EXPECT_EQ(4294967, before.sec);
  EXPECT_EQ(290u * 4294912u, before.frac);

  g_ticks = 10;  // the counter wrapped
  QEXNtpTime after;
  ASSERT_TRUE(clock->getTime(clock, &after));
  EXPECT_GT(QEXNtpTime_compare(after, before), 0);
  // 2^32 + 10 ms: the epoch range plus 10 ms, carried.
  QEXNtpTime expected = QEXNtpTime_add(clock->epochRange, {0, 10u * 4294912u});
  EXPECT_EQ(expected.sec, after.sec);
  EXPECT_EQ(expected.frac, after.frac);
  EXPECT_EQ(1, mono->generation.load());

  // Later reads keep the offset and do not add it again.
  g_ticks = 20;
  QEXNtpTime later;
  ASSERT_TRUE(clock->getTime(clock, &later));
  EXPECT_GT(QEXNtpTime_compare(later, after), 0);
  EXPECT_EQ(1, mono->generation.load());
  EXPECT_EQ(1, log.count("rollover"));

  ASSERT_TRUE(clock->reset(clock));
  ASSERT_TRUE(clock->getTime(clock, &later));
  EXPECT_EQ(0, later.sec);
  QEXMonotonicClock_delete(clock);
}

TEST(HighResolutionClock, ResolutionAndReadingsOfAnInjectedCounter) {
  LogCapture log;
  QEXClock *clock = QEXHighResolutionClock_new();
  ASSERT_NE(nullptr, clock);
  // A 10 MHz counter: 1/10^7 s is 429.5 fraction units; the halved, truncated divisor gives 432.
  ASSERT_TRUE(QEXHighResolutionClock_setCounter(clock, fixedCount, nullptr, 10000000u));
  EXPECT_TRUE(log.contains("precision bit 8"));
  QEXNtpTime r;
  ASSERT_TRUE(clock->getResolution(clock, &r));
  EXPECT_EQ(0, r.sec);
  EXPECT_EQ(432u, r.frac);
  EXPECT_EQ(10000000, clock->frequency);

  g_count = 25000000u;  // 2.5 s
  QEXNtpTime t;
  ASSERT_TRUE(clock->getTime(clock, &t));
  EXPECT_EQ(2, t.sec);
  EXPECT_NEAR(static_cast<double>(t.frac), 2147483648.0, 2147483648.0 * 1e-6);

  // A counter faster than 32 bits can count per second is shifted into range.
  ASSERT_TRUE(QEXHighResolutionClock_setCounter(clock, fixedCount, nullptr, 0x300000000ull));
  auto *hr = reinterpret_cast<QEXHighResolutionClock *>(clock);
  EXPECT_EQ(2, hr->frequencyShift);
  g_count = 0x300000000ull * 3;
  ASSERT_TRUE(clock->getTime(clock, &t));
  EXPECT_EQ(3, t.sec);

  QEXNtpTime period;
  ASSERT_TRUE(clock->getRequiredCallPeriod(clock, &period));
  EXPECT_EQ(0x7FFFFFFE, period.sec);
  QEXHighResolutionClock_delete(clock);
}

TEST(HighResolutionClock, SystemCounterAdvances) {
  QEXClock *clock = QEXHighResolutionClock_new();
  ASSERT_NE(nullptr, clock);
  QEXNtpTime a, b;
  ASSERT_TRUE(clock->getTime(clock, &a));
  struct timespec pause = {0, 2000000};
  nanosleep(&pause, nullptr);
  ASSERT_TRUE(clock->getTime(clock, &b));
  QEXNtpTime d = QEXNtpTime_subtract(b, a);
  EXPECT_GE(QEXNtpTime_toMilliseconds(d), 2u);
  QEXHighResolutionClock_delete(clock);
}

TEST(Clock, Calibration) {
  QEXClock *clock = QEXHighResolutionClock_new();
  ASSERT_NE(nullptr, clock);
  QEXNtpTime overhead = {-1, 0};
  ASSERT_TRUE(QEXClock_getTimeOverhead(clock, &overhead));
  EXPECT_EQ(0, overhead.sec);
  uint64_t spins = 0;
  ASSERT_TRUE(QEXClock_getSpinPerMicrosecond(clock, &spins));
  EXPECT_GT(spins, 0u);

  // A clock that stands still cannot be calibrated.
  LogCapture log;
  ASSERT_TRUE(QEXHighResolutionClock_setCounter(clock, fixedCount, nullptr, 1000000000u));
  g_count = 5;
  EXPECT_FALSE(QEXClock_getSpinPerMicrosecond(clock, &spins));
  EXPECT_TRUE(log.contains("error calculating spin per microsecond"));
  EXPECT_FALSE(QEXClock_getTimeOverhead(nullptr, &overhead));
  QEXHighResolutionClock_delete(clock);
}

TEST(TimeUtility, GetTimeAndHrtime) {
  QEXNtpTime t;
  ASSERT_TRUE(QEXOsapiUtility_getTime(&t));
  EXPECT_GT(t.sec, 1500000000);
  uint64_t a = QEXOsapiUtility_gethrtime();
  struct timespec pause = {0, 1000000};
  nanosleep(&pause, nullptr);
  uint64_t b = QEXOsapiUtility_gethrtime();
  EXPECT_EQ(0u, a % 1000);
  EXPECT_EQ(0u, b % 1000);
  EXPECT_GE(b - a, 1000000u);
}

TEST(TimeUtility, NumericHelpers) {
  const struct {
    uint32_t value;
    bool roundDown;
    int32_t expected;
  } log2Cases[] = {{8, false, 3}, {8, true, 3}, {9, false, 4}, {9, true, 3}, {1, false, 0},
                   {1, true, 0},  {0, false, 0}, {0x80000000u, false, 31}, {0x7FFFFFFFu, true, 30}};
  for (const auto &c : log2Cases) {
    EXPECT_EQ(c.expected, QEXOsapiUtility_log2(c.value, c.roundDown)) << c.value << " " << c.roundDown;
  }
  EXPECT_EQ(1, QEXOsapiUtility_pow2(0));
  EXPECT_EQ(1024, QEXOsapiUtility_pow2(10));

  EXPECT_TRUE(QEXOsapiUtility_doubleIsInfinity(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(QEXOsapiUtility_floatIsInfinity(-std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(QEXOsapiUtility_doubleIsInfinity(std::nan("")));
  EXPECT_TRUE(QEXOsapiUtility_doubleIsNaN(std::nan("")));
  EXPECT_TRUE(QEXOsapiUtility_floatIsNaN(std::nanf("")));
  EXPECT_FALSE(QEXOsapiUtility_floatIsNaN(1.0f));
}

// The integer forms of the float checks: infinity of either sign is infinite and no NaN; a NaN of
// either sign or payload is a NaN and not infinite; every finite value is neither.
TEST(TimeUtility, InfinityAndNanTable) {
  struct Case {
    const char *name;
    double value;
    int infinite;
    int nan;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"+inf", inf, 1, 0},
      {"-inf", -inf, 1, 0},
      {"quiet NaN", std::numeric_limits<double>::quiet_NaN(), 0, 1},
      {"negative NaN", -std::numeric_limits<double>::quiet_NaN(), 0, 1},
      {"NaN with payload", std::nan("0x5"), 0, 1},
      {"zero", 0.0, 0, 0},
      {"negative zero", -0.0, 0, 0},
      {"largest", std::numeric_limits<double>::max(), 0, 0},
      {"lowest", std::numeric_limits<double>::lowest(), 0, 0},
      {"smallest subnormal", std::numeric_limits<double>::denorm_min(), 0, 0},
      {"one and a half", 1.5, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.infinite, QEXOsapiUtility_isInfiniteDouble(c.value));
    EXPECT_EQ(c.nan != 0, QEXOsapiUtility_isNanDouble(c.value) != 0);
    // The same class as a float (the largest double becomes +inf there, so it is left out).
    if (c.value == std::numeric_limits<double>::max() || c.value == std::numeric_limits<double>::lowest() ||
        c.value == std::numeric_limits<double>::denorm_min()) {
      continue;
    }
    const float f = static_cast<float>(c.value);
    EXPECT_EQ(c.infinite, QEXOsapiUtility_isInfiniteFloat(f));
    EXPECT_EQ(c.nan != 0, QEXOsapiUtility_isNanFloat(f) != 0);
  }
  EXPECT_EQ(0, QEXOsapiUtility_isInfiniteFloat(std::numeric_limits<float>::max()));
  EXPECT_EQ(0, QEXOsapiUtility_isInfiniteFloat(std::numeric_limits<float>::denorm_min()));
  EXPECT_EQ(1, QEXOsapiUtility_isInfiniteFloat(-std::numeric_limits<float>::infinity()));
  EXPECT_NE(0, QEXOsapiUtility_isNanFloat(-std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(0, QEXOsapiUtility_isNanFloat(std::numeric_limits<float>::infinity()));
}

TEST(TimeUtility, RandomNumbersStayInRange) {
  QEXOsapiUtility_setRandomSeed(12345);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    int32_t r = QEXOsapiUtility_rand();
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 32767);
    ASSERT_EQ(5, QEXOsapiUtility_getRandomInRange(5, 5));
    int32_t v = QEXOsapiUtility_getRandomInRange(0, 10);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 10);
    sawLow = sawLow || v == 0;
    sawHigh = sawHigh || v == 10;
    int32_t n = QEXOsapiUtility_getRandomInRange(-10, -2);
    ASSERT_GE(n, -10);
    ASSERT_LE(n, -2);
  }
  EXPECT_TRUE(sawLow);
  EXPECT_TRUE(sawHigh);
  // The same seed gives the same sequence.
  QEXOsapiUtility_setRandomSeed(777);
  int32_t first = QEXOsapiUtility_rand();
  QEXOsapiUtility_setRandomSeed(777);
  EXPECT_EQ(first, QEXOsapiUtility_rand());
}

// Threads drawing at once share the one sequence: each draw takes its own step of it, so the
// draws of four threads after a seed are, together, the draws one thread makes after that seed.
TEST(TimeUtility, ThreadsDrawingAtOnceShareOneSequence) {
  constexpr int kThreads = 4, kEach = 5000;
  QEXOsapiUtility_setRandomSeed(4242);
  std::vector<int32_t> alone;
  for (int i = 0; i < kThreads * kEach; ++i) alone.push_back(QEXOsapiUtility_rand());
  QEXOsapiUtility_setRandomSeed(4242);
  std::vector<std::vector<int32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kEach; ++i) drawn[t].push_back(QEXOsapiUtility_rand());
    });
  }
  for (std::thread &t : threads) t.join();
  std::vector<int32_t> together;
  for (const auto &d : drawn) together.insert(together.end(), d.begin(), d.end());
  std::sort(alone.begin(), alone.end());
  std::sort(together.begin(), together.end());
  EXPECT_EQ(alone, together);
}

}  // namespace
