// Core time: signed 32-bit seconds and an unsigned 32-bit binary fraction of a second
// (fraction / 2^32 s). Seconds 0x7FFFFFFF mean infinite wherever a time-out or duration is given.
#pragma once

#include <cstdint>

struct QEXNtpTime {
  int32_t sec;
  uint32_t frac;
};

constexpr int32_t QEX_NTP_TIME_SEC_MAX = 0x7FFFFFFF;
constexpr uint32_t QEX_NTP_TIME_FRAC_MAX = 0xFFFFFFFFu;
// The fraction units of one millisecond: slightly less than the exact 4294967.296.
constexpr uint32_t QEX_NTP_TIME_FRAC_PER_MILLISECOND = 4294912u;

inline bool QEXNtpTime_isInfinite(const QEXNtpTime *t) { return t == nullptr || t->sec == QEX_NTP_TIME_SEC_MAX; }

// The fraction of m milliseconds (m below 1000): m x 4294912.
constexpr uint32_t QEXNtpTime_fractionFromMilliseconds(uint32_t m) { return (m << 22) + ((m * 393u) << 8); }

// A fraction rounded to the nearest millisecond (0 to 1000): fraction x 1000 / 2^32.
constexpr uint32_t QEXNtpTime_millisecondsFromFraction(uint32_t f) { return (f - f / 64 - f / 128 + 0x200000u) >> 22; }

// A non-negative time in whole milliseconds, the fraction rounded (a rounding to 1000 carries
// into the seconds).
constexpr uint64_t QEXNtpTime_toMilliseconds(const QEXNtpTime &t) {
  return static_cast<uint64_t>(t.sec) * 1000u + QEXNtpTime_millisecondsFromFraction(t.frac);
}

// a + b with the carry out of the fraction added to the seconds.
inline QEXNtpTime QEXNtpTime_add(const QEXNtpTime &a, const QEXNtpTime &b) {
  uint64_t frac = static_cast<uint64_t>(a.frac) + b.frac;
  QEXNtpTime r;
  r.sec = static_cast<int32_t>(static_cast<uint32_t>(a.sec) + static_cast<uint32_t>(b.sec) +
                               static_cast<uint32_t>(frac >> 32));
  r.frac = static_cast<uint32_t>(frac);
  return r;
}

// a - b with the borrow taken from the seconds.
inline QEXNtpTime QEXNtpTime_subtract(const QEXNtpTime &a, const QEXNtpTime &b) {
  QEXNtpTime r;
  uint32_t borrow = a.frac < b.frac ? 1u : 0u;
  r.frac = a.frac - b.frac;
  r.sec = static_cast<int32_t>(static_cast<uint32_t>(a.sec) - static_cast<uint32_t>(b.sec) - borrow);
  return r;
}

inline int QEXNtpTime_compare(const QEXNtpTime &a, const QEXNtpTime &b) {
  if (a.sec != b.sec) {
    return a.sec < b.sec ? -1 : 1;
  }
  if (a.frac != b.frac) {
    return a.frac < b.frac ? -1 : 1;
  }
  return 0;
}
