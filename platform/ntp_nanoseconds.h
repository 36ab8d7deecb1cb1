// Core time and nanoseconds: the rounding conversions between a 2^-32 s fraction and nanoseconds,
// and the comparison of durations to the nanosecond that QoS matching uses.
#pragma once

#include <cstdint>

#include "platform/ntp_time.h"

// Nanoseconds as the nearest fraction: ns x 2^32 / 10^9, rounded to the nearest unit. Below one
// second the conversion is exact in the sense that QEXNtpTime_nanosecondsFromFraction gives the same
// nanoseconds back (a fraction unit is 0.23 ns); 50 ms is 214748365, as other implementations send
// it. Nanoseconds of a second or more give only the low 32 bits of the result.
constexpr uint32_t QEXNtpTime_fractionFromNanoseconds(uint32_t ns) {
  return static_cast<uint32_t>(((static_cast<uint64_t>(ns) << 32) + 500000000u) / 1000000000u);
}

// A fraction as the nearest nanoseconds: fraction x 10^9 / 2^32, rounded to the nearest. The
// largest fractions (from 0xFFFFFFFE) round to 1,000,000,000, which the caller carries into the
// seconds. A fraction that was rounded down or up from a nanosecond value gives that value back.
constexpr uint32_t QEXNtpTime_nanosecondsFromFraction(uint32_t f) {
  return static_cast<uint32_t>((static_cast<uint64_t>(f) * 1000000000u + 0x80000000u) >> 32);
}

// Two durations compared to the nanosecond: -1, 0 or 1. Seconds 0x7FFFFFFF are infinite, equal
// to each other and longer than every finite duration. Fractions that round to the same
// nanosecond are equal, so a duration and its round trip through seconds and nanoseconds compare
// equal, whether the sender rounded its fraction down or to the nearest.
inline int QEXNtpTime_compareDuration(const QEXNtpTime &a, const QEXNtpTime &b) {
  const bool aInfinite = a.sec == QEX_NTP_TIME_SEC_MAX;
  const bool bInfinite = b.sec == QEX_NTP_TIME_SEC_MAX;
  if (aInfinite || bInfinite) {
    return aInfinite == bInfinite ? 0 : (aInfinite ? 1 : -1);
  }
  const int64_t na = int64_t{a.sec} * 1000000000 + QEXNtpTime_nanosecondsFromFraction(a.frac);
  const int64_t nb = int64_t{b.sec} * 1000000000 + QEXNtpTime_nanosecondsFromFraction(b.frac);
  return na < nb ? -1 : (na > nb ? 1 : 0);
}
