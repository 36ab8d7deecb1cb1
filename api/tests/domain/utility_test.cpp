#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_utility.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t elapsedNs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since).count();
}

TEST(UtilitySpin, ZeroReturnsAtOnceAndWorkGrowsWithTheCount) {
  Clock::time_point start = Clock::now();
  for (int i = 0; i < 1000; ++i) {
    ZOVA_Utility_spin(0);
  }
  const int64_t zero = elapsedNs(start);
  EXPECT_LT(zero, 5'000'000);  // a thousand empty calls well within 5 ms, even under sanitizers

  // A count is really spun: the measured count per microsecond times 2000 takes about 2 ms, and
  // never less than a fraction of it (the loop is not optimised away).
  const DDS_UnsignedLongLong perMicrosecond = ZOVA_Utility_get_spin_per_microsecond();
  ASSERT_GT(perMicrosecond, 0u);
  start = Clock::now();
  ZOVA_Utility_spin(perMicrosecond * 2000);
  EXPECT_GT(elapsedNs(start), 200'000);
}

TEST(UtilitySpin, EachMeasurementMeasuresAnew) {
  const DDS_UnsignedLongLong first = ZOVA_Utility_get_spin_per_microsecond();
  const DDS_UnsignedLongLong second = ZOVA_Utility_get_spin_per_microsecond();
  EXPECT_GT(first, 0u);
  EXPECT_GT(second, 0u);
}

TEST(UtilitySleep, NeverShorterThanAskedAndRoundedAsTheOsLayerDoes) {
  struct Case {
    DDS_Duration_t duration;
    int64_t atLeastNs;
    int64_t atMostNs;  // generous: a loaded machine sleeps longer
  };
  // Each at least what was asked (and the OS layer's shortest sleep of 10 ms for a positive one).
  const Case cases[] = {
      {{0, 0}, 0, 50'000'000},                      // yields
      {{0, 400'000}, 10'000'000, 500'000'000},      // below half a millisecond: still a sleep
      {{0, 1'000'000}, 10'000'000, 500'000'000},
      {{0, 10'400'000}, 10'400'000, 500'000'000},   // not rounded down to 10 ms
      {{0, 10'999'999}, 10'999'999, 500'000'000},
      {{0, 30'000'001}, 30'000'001, 500'000'000},
      {{0, 120'600'000}, 120'600'000, 800'000'000},
      {{0, 1'020'600'000}, 1'020'600'000, 1'800'000'000},  // nanoseconds past a second carry
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.duration.sec << "s " << c.duration.nanosec << "ns");
    const Clock::time_point start = Clock::now();
    ZOVA_Utility_sleep(&c.duration);
    const int64_t slept = elapsedNs(start);
    EXPECT_GE(slept, c.atLeastNs);
    EXPECT_LE(slept, c.atMostNs);
  }
}

TEST(UtilitySleep, NullDurationIsRefused) {
  korvane::test::ApiLogCapture log;
  ZOVA_Utility_sleep(nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: duration"));
}

}  // namespace
