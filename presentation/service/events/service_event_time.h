// The time arithmetic of the service's timed events and liveliness bookkeeping, on core times
// (signed seconds, unsigned fraction): the infinite time is seconds 0x7FFFFFFF, a sum with an
// infinite operand (or one past the largest time) is infinite, a difference from an infinite
// time stamp is zero, and half a duration is the 64-bit value shifted right by one.
#pragma once

#include <cstdint>

#include "platform/ntp_time.h"

constexpr QEXNtpTime PRES_PS_SERVICE_TIME_INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
constexpr QEXNtpTime PRES_PS_SERVICE_TIME_ZERO = {0, 0};

inline bool PRESPsServiceTime_isInfinite(const QEXNtpTime &t) { return t.sec == QEX_NTP_TIME_SEC_MAX; }
inline bool PRESPsServiceTime_equal(const QEXNtpTime &a, const QEXNtpTime &b) {
  return QEXNtpTime_compare(a, b) == 0;
}
inline bool PRESPsServiceTime_less(const QEXNtpTime &a, const QEXNtpTime &b) { return QEXNtpTime_compare(a, b) < 0; }
inline const QEXNtpTime &PRESPsServiceTime_smaller(const QEXNtpTime &a, const QEXNtpTime &b) {
  return PRESPsServiceTime_less(b, a) ? b : a;
}
inline const QEXNtpTime &PRESPsServiceTime_later(const QEXNtpTime &a, const QEXNtpTime &b) {
  return PRESPsServiceTime_less(a, b) ? b : a;
}
inline QEXNtpTime PRESPsServiceTime_add(const QEXNtpTime &a, const QEXNtpTime &b) {
  if (PRESPsServiceTime_isInfinite(a) || PRESPsServiceTime_isInfinite(b)) return PRES_PS_SERVICE_TIME_INFINITE;
  const int64_t sec = static_cast<int64_t>(a.sec) + b.sec + ((static_cast<uint64_t>(a.frac) + b.frac) >> 32);
  if (sec >= QEX_NTP_TIME_SEC_MAX) return PRES_PS_SERVICE_TIME_INFINITE;
  return QEXNtpTime_add(a, b);
}
// a - b for a time a not before the time stamp b; zero when b is infinite.
inline QEXNtpTime PRESPsServiceTime_subtract(const QEXNtpTime &a, const QEXNtpTime &b) {
  if (PRESPsServiceTime_isInfinite(b)) return PRES_PS_SERVICE_TIME_ZERO;
  const int64_t va = static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(a.sec)) << 32 | a.frac);
  const int64_t vb = static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(b.sec)) << 32 | b.frac);
  const uint64_t d = static_cast<uint64_t>(va) - static_cast<uint64_t>(vb);
  return {static_cast<int32_t>(d >> 32), static_cast<uint32_t>(d)};
}
inline QEXNtpTime PRESPsServiceTime_half(const QEXNtpTime &t) {
  const uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(t.sec)) << 32 | t.frac) >> 1;
  return {static_cast<int32_t>(v >> 32), static_cast<uint32_t>(v)};
}
