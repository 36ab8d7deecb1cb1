// Nanoseconds and the 2^-32 s fraction: the nearest fraction both ways, the round trip that gives
// every nanosecond value back (also from a fraction a sender rounded down), and the comparison of
// durations to the nanosecond.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ntp_nanoseconds.h"

namespace {

TEST(NtpNanoseconds, NanosecondsBecomeTheNearestFraction) {
  struct Row {
    uint32_t ns;
    uint32_t frac;
  };
  const Row rows[] = {
      {0u, 0u},
      {1u, 4u},                    // 4.29 units
      {2u, 9u},                    // 8.59 units: rounded up
      {50000000u, 214748365u},     // 214748364.8: what other implementations send for 50 ms
      {100000000u, 429496730u},    // 429496729.6
      {500000000u, 0x80000000u},   // exactly half a second
      {999999999u, 4294967292u},   // 4294967291.7, below 2^32
  };
  for (const Row &r : rows) {
    EXPECT_EQ(QEXNtpTime_fractionFromNanoseconds(r.ns), r.frac) << r.ns;
  }
  // A fraction rounds to the nearest nanosecond; the largest reach a whole second.
  const Row back[] = {
      {0u, 0u}, {1u, 4u}, {50000000u, 214748365u}, {499999999u, 0x7FFFFFFBu}, {499999999u, 0x7FFFFFFCu},
      {500000000u, 0x80000000u}, {999999999u, 0xFFFFFFFDu}, {1000000000u, 0xFFFFFFFEu}, {1000000000u, 0xFFFFFFFFu},
  };
  for (const Row &r : back) {
    EXPECT_EQ(QEXNtpTime_nanosecondsFromFraction(r.frac), r.ns) << r.frac;
  }
}

// Every nanosecond value of a second (sampled with a step prime to 10^9, and the last thousand)
// comes back from its fraction, and from the fraction one below it that rounding down would give.
TEST(NtpNanoseconds, EveryNanosecondComesBackFromItsFraction) {
  auto check = [](uint32_t ns) {
    const uint32_t nearest = QEXNtpTime_fractionFromNanoseconds(ns);
    const uint32_t truncated = static_cast<uint32_t>((static_cast<uint64_t>(ns) << 32) / 1000000000u);
    ASSERT_EQ(QEXNtpTime_nanosecondsFromFraction(nearest), ns) << ns;
    ASSERT_EQ(QEXNtpTime_nanosecondsFromFraction(truncated), ns) << ns;
  };
  for (uint32_t ns = 0; ns < 1000000000u; ns += 997u) check(ns);
  for (uint32_t ns = 999999000u; ns < 1000000000u; ++ns) check(ns);
}

TEST(NtpNanoseconds, DurationsCompareToTheNanosecond) {
  constexpr QEXNtpTime infinite{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  struct Row {
    const char *what;
    QEXNtpTime a;
    QEXNtpTime b;
    int result;
  };
  const Row rows[] = {
      {"50 ms rounded to nearest and down", {0, 214748365u}, {0, 214748364u}, 0},
      {"one fraction unit within a nanosecond", {5, 8u}, {5, 7u}, 0},
      {"one nanosecond more", {5, 9u}, {5, 4u}, 1},
      {"one nanosecond less", {0, 214748360u}, {0, 214748365u}, -1},
      {"the largest fraction is the next second", {5, 0xFFFFFFFFu}, {6, 0u}, 0},
      {"seconds first", {1, 0u}, {0, 0xFFFFFFF0u}, 1},
      {"infinite equals infinite whatever the fraction", infinite, {QEX_NTP_TIME_SEC_MAX, 0u}, 0},
      {"infinite exceeds the longest finite", infinite, {QEX_NTP_TIME_SEC_MAX - 1, 0xFFFFFFFFu}, 1},
      {"finite below infinite", {0, 1u}, infinite, -1},
      {"zero", {0, 0u}, {0, 0u}, 0},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(QEXNtpTime_compareDuration(r.a, r.b), r.result) << r.what;
    EXPECT_EQ(QEXNtpTime_compareDuration(r.b, r.a), -r.result) << r.what << " (swapped)";
  }
}

}  // namespace
