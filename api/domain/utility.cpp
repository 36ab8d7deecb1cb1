#include "korvane/dds_utility.h"

#include "api/base/api_log.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "platform/thread.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_ASYNC_WAITSET;
const QEXLogMessage kSpinMeasureFailure = {QEXLog_makeId(M, 0x7C, 0x00), "error calculating spin per microsecond\n"};
}  // namespace

void ZOVA_Utility_sleep(const DDS_Duration_t *duration) {
  const char *const METHOD_NAME = "ZOVA_Utility_sleep";
  DDSLog_checkParameter(SUB, METHOD_NAME, duration == nullptr, "duration", return);
  QEXNtpTime time;
  DDS_Duration_to_ntp_time(duration, &time);
  if (!QEXNtpTime_isInfinite(&time) && time.sec >= 0) {
    // The OS layer sleeps whole milliseconds, rounded to the nearest: round up instead, so that
    // the thread never sleeps less than asked (0.4 ms would yield, 10.4 ms sleep 10 ms).
    const uint64_t ns = static_cast<uint64_t>(duration->sec) * 1'000'000'000u + duration->nanosec;
    const uint64_t ms = (ns + 999'999u) / 1'000'000u;
    const uint64_t sec = ms / 1000u;
    if (sec < static_cast<uint64_t>(QEX_NTP_TIME_SEC_MAX)) {
      time.sec = static_cast<int32_t>(sec);
      time.frac = QEXNtpTime_fractionFromMilliseconds(static_cast<uint32_t>(ms % 1000u));
    } else {
      time.sec = QEX_NTP_TIME_SEC_MAX - 1;
      time.frac = 0;
    }
  }
  QEXOsapiThread_sleep(&time);
}

DDS_UnsignedLongLong ZOVA_Utility_get_spin_per_microsecond() {
  const char *const METHOD_NAME = "ZOVA_Utility_get_spin_per_microsecond";
  QEXClock *clock = QEXHighResolutionClock_new();
  if (clock == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_CREATE_FAILURE_s, "clock");
    return 0;
  }
  uint64_t spins = 0;
  const bool measured = QEXClock_getSpinPerMicrosecond(clock, &spins);
  QEXHighResolutionClock_delete(clock);
  if (!measured) {
    DDSLog_error(SUB, METHOD_NAME, &kSpinMeasureFailure);
    return 0;
  }
  return spins;
}

void ZOVA_Utility_spin(DDS_UnsignedLongLong spinCount) {
  // The calibration loop's body, through volatile storage so that the compiler keeps every
  // iteration's work.
  volatile uint64_t a = 0;
  volatile uint64_t b = 0;
  volatile uint64_t c = 0;
  for (uint64_t i = 0; i < spinCount; ++i) {
    a = 3;
    b = 1;
    c = (a / b) * i;
  }
  (void)c;
}
