/*
 * Reads the system clocks and supplies small numeric helpers, among them a lock-free random
 * generator. The wall-clock functions fill a caller's QEXNtpTime, while the counter reads the raw
 * monotonic clock, which setting the wall clock does not move. Random draws share one process-wide
 * state: a draw that finds it unseeded seeds it from the time, and range draws scale a basic draw.
 */
#include "platform/time_utility.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/string_utility.h"

namespace {

std::atomic<bool> g_randomSeeded{false};
// The generator's state: a 64-bit linear congruential sequence shared by every thread, each draw
// one compare-and-swap (the C library's rand takes a lock for each), its 15-bit values taken from
// the state's high bits.
std::atomic<uint64_t> g_randomState{1};
// The increment is odd and the multiplier is one more than a multiple of four, so modulo 2^64 the
// sequence visits every state before repeating and any seed works, 0 included.
constexpr uint64_t kRandomMultiplier = 6364136223846793005ull;
constexpr uint64_t kRandomIncrement = 1442695040888963407ull;
std::atomic<uint64_t> g_countsPerMicrosecond{0};

const QEXLogMessage kCalibrationFailure = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 5, 0x000),
                                           "unable to calibrate real-time clock\n"};

}  // namespace

bool QEXOsapiUtility_getTimeAdv(QEXNtpTime *time, bool logNegative) {
  const char *const METHOD_NAME = "QEXOsapiUtility_getTime";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME, time == nullptr,
                            return false);
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
    return false;
  }
  // Keeps the low 32 bits, read as signed: 2147483648 seconds becomes INT32_MIN, which the check
  // below rejects after both fields are written.
  time->sec = static_cast<int32_t>(static_cast<uint32_t>(now.tv_sec));
  time->frac = QEXNtpTime_fractionFromMilliseconds(static_cast<uint32_t>(now.tv_nsec / 1000000L));
  if (time->sec < 0) {
    if (logNegative) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEXClock_LOG_NEGATIVE_NOW_xX, static_cast<unsigned>(time->sec), time->frac);
    }
    return false;
  }
  return true;
}

bool QEXOsapiUtility_getTime(QEXNtpTime *time) { return QEXOsapiUtility_getTimeAdv(time, true); }

uint64_t QEXOsapiUtility_gethrtime() {
  // The counter is the monotonic clock in nanoseconds: a frequency of 10^9 counts per second.
  uint64_t perMicrosecond = g_countsPerMicrosecond.load(std::memory_order_relaxed);
  if (perMicrosecond == 0) {
    struct timespec res;
    // Only tests that the clock can be queried; res is not used. A failure leaves the cached value
    // 0, so the next call tries again.
    if (clock_getres(CLOCK_MONOTONIC_RAW, &res) != 0) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, "QEXOsapiUtility_gethrtime",
                  &kCalibrationFailure);
      return 0;
    }
    perMicrosecond = 1000000000u / 1000000u;
    g_countsPerMicrosecond.store(perMicrosecond, std::memory_order_relaxed);
  }
  struct timespec t;
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &t) != 0) {
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, "QEXOsapiUtility_gethrtime",
                &QEX_LOG_ANY_FAILURE_s, "clock_gettime");
    return 0;
  }
  uint64_t counter = static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
  // Integer division drops the part below a microsecond: 1234567 becomes 1234, then 1234000.
  return (counter / perMicrosecond) * 1000u;
}

bool QEXOsapiUtility_doubleIsInfinity(double value) { return std::isinf(value); }
bool QEXOsapiUtility_floatIsInfinity(float value) { return std::isinf(value); }
bool QEXOsapiUtility_doubleIsNaN(double value) { return std::isnan(value); }
bool QEXOsapiUtility_floatIsNaN(float value) { return std::isnan(value); }
int QEXOsapiUtility_isInfiniteDouble(double value) { return std::isinf(value) ? 1 : 0; }
int QEXOsapiUtility_isInfiniteFloat(float value) { return std::isinf(value) ? 1 : 0; }
int QEXOsapiUtility_isNanDouble(double value) { return std::isnan(value) ? 1 : 0; }
int QEXOsapiUtility_isNanFloat(float value) { return std::isnan(value) ? 1 : 0; }

// Doubles c until it reaches value: 5 stops at c = 8 with k = 3, giving 2 when rounding down. Zero
// returns 0 either way.
int32_t QEXOsapiUtility_log2(uint32_t value, bool roundDown) {
  uint64_t c = 1;
  int32_t k = 0;
  while (c < value) {
    c <<= 1;
    ++k;
  }
  if (c == value || value == 0) {
    return k;
  }
  return roundDown ? k - 1 : k;
}

int32_t QEXOsapiUtility_pow2(int32_t count) {
  // A count of 31 yields INT32_MIN, the bit pattern of 2^31; other counts outside 0 to 30 yield 0
  // and never reach the shift.
  if (count < 0 || count > 30) {
    return count == 31 ? INT32_MIN : 0;
  }
  return static_cast<int32_t>(1u << count);
}

void QEXOsapiUtility_setRandomSeed(uint32_t seed) {
  // Stored before the release below, so a thread that sees the flag also sees the seed.
  g_randomState.store(seed, std::memory_order_relaxed);
  g_randomSeeded.store(true, std::memory_order_release);
}

void QEXOsapiUtility_seedRandom() { QEXOsapiUtility_setRandomSeed(static_cast<uint32_t>(std::time(nullptr))); }

int32_t QEXOsapiUtility_rand() {
  if (!g_randomSeeded.load(std::memory_order_acquire)) {
    QEXOsapiUtility_seedRandom();
  }
  uint64_t state = g_randomState.load(std::memory_order_relaxed);
  uint64_t next = 0;
  do {
    // A failed exchange reloads state, so each retry starts from the latest value.
    next = state * kRandomMultiplier + kRandomIncrement;
  } while (!g_randomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
  const int32_t r = static_cast<int32_t>((next >> 33) & 0x7FFFu);  // the generator's 15-bit range
  // Folds 0 to 32767 onto 1 to 32767; both 0 and 32767 give 1.
  return r % 32767 + 1;
}

int32_t QEXOsapiUtility_getRandomInRange(int32_t low, int32_t high) {
  int32_t r = QEXOsapiUtility_rand();
  double v = (static_cast<double>(r) / 32767.0) *
             static_cast<double>(static_cast<int64_t>(high) - static_cast<int64_t>(low));
  // Rounds to nearest, since the cast below truncates: for 0 to 10, a draw of 32767 gives 10.5 and
  // so 10. The negative branch serves high below low.
  v = v < 0 ? v - 0.5 : v + 0.5;
  return static_cast<int32_t>(static_cast<int64_t>(low) + static_cast<int64_t>(v));
}
