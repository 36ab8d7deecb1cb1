// Clocks: one interface of four operations behind which stand the system clock (wall-clock time
// since 1970), the monotonic clock (milliseconds since system start, extended past the wrap of a
// 32-bit millisecond tick counter) and the high-resolution clock (a nanosecond counter).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/log.h"
#include "platform/ntp_time.h"
#include "platform/semaphore.h"

struct QEXClock;

typedef bool (*QEXClockGetTimeFunction)(QEXClock *clock, QEXNtpTime *time);
typedef bool (*QEXClockGetResolutionFunction)(QEXClock *clock, QEXNtpTime *resolution);
typedef bool (*QEXClockGetRequiredCallPeriodFunction)(QEXClock *clock, QEXNtpTime *period);
typedef bool (*QEXClockResetFunction)(QEXClock *clock);

// Submodule bits of the clock module.
enum : uint32_t {
  QEXClockLog_SUBMODULE_SYSTEM = 0x1,
  QEXClockLog_SUBMODULE_HIGH_RESOLUTION = 0x2,
  QEXClockLog_SUBMODULE_MONOTONIC = 0x4,
  QEXClockLog_SUBMODULE_COMMON = 0x8,
};

// Clock messages (clock module).
extern const QEXLogMessage QEXClock_LOG_EPOCH_RANGE_xXd;   // "epoch range {%08x,%08X}, frequency %d Hz"
extern const QEXLogMessage QEXClock_LOG_COUNT_PERIOD_Xd;   // "count period %#X, precision bit %d"
extern const QEXLogMessage QEXClock_LOG_NEGATIVE_NOW_xX;   // "now {%08x,%08X} < 0"
extern const QEXLogMessage QEXClock_LOG_ROLLOVER_xXxX;     // "rollover {%08x,%08X} + {%08x,%08X}"
extern const QEXLogMessage QEXClock_LOG_GET_TIME_FAILURE;  // "!getTime"
extern const QEXLogMessage QEXClock_LOG_OVERHEAD_ERROR;    // "error calculating clock overhead"
extern const QEXLogMessage QEXClock_LOG_SPIN_ERROR;        // "error calculating spin per microsecond"

// The clock interface: four operations in this slot order, then the common data.
struct QEXClock {
  QEXClockGetTimeFunction getTime;
  QEXClockGetResolutionFunction getResolution;
  QEXClockGetRequiredCallPeriodFunction getRequiredCallPeriod;
  QEXClockResetFunction reset;
  QEXNtpTime epochRange;  // the largest time the clock represents before it wraps
  QEXNtpTime resolution;
  int32_t frequency;      // ticks per second
};

struct QEXSystemClock {
  QEXClock parent;
};

// The source of the monotonic clock's 32-bit millisecond ticks; replaceable so that the wrap can
// be exercised.
typedef uint32_t (*QEXMonotonicClockTickFunction)(void *param);

struct QEXMonotonicClock {
  QEXClock parent;
  QEXOsapiSemaphore *mutex;
  // The wrap periods added so far, seconds in the high word and the fraction in the low word.
  // Written under the mutex while the generation is -1, read without it.
  std::atomic<uint64_t> offset;
  std::atomic<int32_t> lastSeconds;
  std::atomic<int32_t> generation;  // -1 while a wrap is being added
  QEXMonotonicClockTickFunction tickSource;
  void *tickParam;
};

// The source of the high-resolution counter and its frequency in counts per second.
typedef uint64_t (*QEXHighResolutionClockCounterFunction)(void *param);

struct QEXHighResolutionClock {
  QEXClock parent;
  int32_t normalizingShift;  // leading zero bits of the 32-bit frequency
  int32_t frequencyShift;    // right shifts that brought the frequency into 32 bits
  uint32_t counterFrequency; // counts per second after those shifts
  QEXHighResolutionClockCounterFunction counter;
  void *counterParam;
};

QEXClock *QEXSystemClock_init();
void QEXSystemClock_delete(QEXClock *clock);
bool QEXSystemClock_getTime(QEXClock *clock, QEXNtpTime *time);
bool QEXSystemClock_getResolution(QEXClock *clock, QEXNtpTime *resolution);
bool QEXSystemClock_getRequiredCallPeriod(QEXClock *clock, QEXNtpTime *period);
bool QEXSystemClock_reset(QEXClock *clock);

bool QEXMonotonicClock_isSupported();
QEXClock *QEXMonotonicClock_new();
void QEXMonotonicClock_delete(QEXClock *clock);
bool QEXMonotonicClock_getTime(QEXClock *clock, QEXNtpTime *time);
bool QEXMonotonicClock_getResolution(QEXClock *clock, QEXNtpTime *resolution);
bool QEXMonotonicClock_getRequiredCallPeriod(QEXClock *clock, QEXNtpTime *period);
bool QEXMonotonicClock_reset(QEXClock *clock);
// Replaces the tick source (null restores the system's). Set it before the clock is shared.
void QEXMonotonicClock_setTickSource(QEXClock *clock, QEXMonotonicClockTickFunction source, void *param);
// The system's millisecond tick counter: CLOCK_MONOTONIC in milliseconds, cut to 32 bits.
uint32_t QEXMonotonicClock_getSystemTicks(void *param);

QEXClock *QEXHighResolutionClock_new();
void QEXHighResolutionClock_delete(QEXClock *clock);
bool QEXHighResolutionClock_getTime(QEXClock *clock, QEXNtpTime *time);
bool QEXHighResolutionClock_getResolution(QEXClock *clock, QEXNtpTime *resolution);
bool QEXHighResolutionClock_getRequiredCallPeriod(QEXClock *clock, QEXNtpTime *period);
// Replaces the counter and its frequency, recomputing the shifts and the resolution (null counter
// restores the system's nanosecond counter). Set it before the clock is shared.
bool QEXHighResolutionClock_setCounter(QEXClock *clock, QEXHighResolutionClockCounterFunction counter, void *param,
                                       uint64_t frequency);

// The cost of one read of the clock, and how many rounds of the calibration loop run per
// microsecond.
bool QEXClock_getTimeOverhead(QEXClock *clock, QEXNtpTime *overhead);
bool QEXClock_getSpinPerMicrosecond(QEXClock *clock, uint64_t *spins);
