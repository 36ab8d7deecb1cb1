/*
 * Offers three time sources behind one table of function pointers, QEXClock, which sits at the
 * start of each clock's structure so that the functions here can cast the pointer back to their
 * own type. The system clock passes on the utility's time, the monotonic clock extends a wrapping
 * 32-bit millisecond counter with an offset, and the high-resolution clock divides a raw counter
 * by its frequency. Times are seconds plus a 32-bit binary fraction. The two calibration functions
 * at the end work through getTime, so they take any of the three. A clock must be deleted by the
 * function of its own kind.
 */
#include "platform/clock.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/heap.h"
#include "platform/os_error.h"
#include "platform/time_utility.h"

#define QEX_CLOCK_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_CLOCK, 0, NUMBER), FORMAT}
QEX_CLOCK_MESSAGE(QEXClock_LOG_EPOCH_RANGE_xXd, 0x000, "epoch range {%08x,%08X}, frequency %d Hz\n");
QEX_CLOCK_MESSAGE(QEXClock_LOG_COUNT_PERIOD_Xd, 0x001, "count period %#X, precision bit %d\n");
QEX_CLOCK_MESSAGE(QEXClock_LOG_NEGATIVE_NOW_xX, 0x002, "now {%08x,%08X} < 0\n");
QEX_CLOCK_MESSAGE(QEXClock_LOG_ROLLOVER_xXxX, 0x003, "rollover {%08x,%08X} + {%08x,%08X}\n");
QEX_CLOCK_MESSAGE(QEXClock_LOG_GET_TIME_FAILURE, 0x004, "!getTime\n");
QEX_CLOCK_MESSAGE(QEXClock_LOG_OVERHEAD_ERROR, 0x005, "error calculating clock overhead\n");
QEX_CLOCK_MESSAGE(QEXClock_LOG_SPIN_ERROR, 0x006, "error calculating spin per microsecond\n");

namespace {

#define CLOCK_LOG(SUB, LEVEL, METHOD, ...) QEXLog_emit(QEXClockLog_g_module, SUB, LEVEL, METHOD, __VA_ARGS__)
// Passes "return false" on as the action for a failed check, so it fits only functions that return
// bool.
#define CLOCK_PRECONDITION(SUB, METHOD, COND) \
  QEXLog_preconditionNoText(QEXClockLog_g_module, SUB, METHOD, COND, return false)

// The largest time that signed seconds and a 32-bit fraction can hold, for the clocks that add no
// wrap period of their own.
constexpr QEXNtpTime kUnboundedEpoch = {0x7FFFFFFF, 0xFFFFFFFFu};
constexpr QEXNtpTime kMillisecond = {0, QEX_NTP_TIME_FRAC_PER_MILLISECOND};
// 2^32 milliseconds: 0xFFFFFFFF ms {4294967, 0x4B84DF00} and one more millisecond.
constexpr QEXNtpTime kMonotonicEpoch = {4294967, 0x4BC66800u};

// Seconds go in the high half and the fraction in the low half, so the monotonic clock can load or
// store its whole offset in one atomic operation. {1, 0x80000000} becomes 0x0000000180000000.
uint64_t pack(const QEXNtpTime &t) { return (static_cast<uint64_t>(static_cast<uint32_t>(t.sec)) << 32) | t.frac; }
QEXNtpTime unpack(uint64_t v) {
  return {static_cast<int32_t>(static_cast<uint32_t>(v >> 32)), static_cast<uint32_t>(v)};
}

// One second less than the epoch range, so that a caller keeping to this period reads the clock
// before a whole range has gone by. For the monotonic clock that is 4294966 seconds and the same
// fraction; two wraps between reads would look like one.
bool requiredCallPeriod(const QEXClock *clock, QEXNtpTime *period) {
  period->sec = clock->epochRange.sec - 1;
  period->frac = clock->epochRange.frac;
  return true;
}

void logCreated(uint32_t submodule, const char *method, const QEXClock *clock) {
  CLOCK_LOG(submodule, QEXLog_LEVEL_STATUS_LOCAL, method, &QEXClock_LOG_EPOCH_RANGE_xXd,
            static_cast<unsigned>(clock->epochRange.sec), clock->epochRange.frac, clock->frequency);
}

// The fraction of remainder / divisor, both normalised by shift so that the divisor's top bit is
// bit 31: each bit from 31 down is decided against the halved, truncated divisor.
uint32_t fractionOf(uint32_t remainder, uint32_t divisor, int shift) {
  // The remainder must be below the divisor, or this shift could push its top bits out. Shifting
  // both by the same amount leaves their ratio unchanged.
  uint32_t d = divisor << shift;
  uint32_t x = remainder << shift;
  uint32_t bit = 0x80000000u;
  uint32_t fraction = 0;
  for (;;) {
    // Halved before the first comparison because bit 31 stands for one half. For 1 / 4 with shift
    // 29, x is 0x20000000: d = 0x40000000 is too big, then d = 0x20000000 fits and sets
    // 0x40000000, a quarter. A normalised divisor gives 31 rounds before d reaches 0, so bit 0 of
    // the result stays 0.
    d >>= 1;
    if (d == 0) {
      break;
    }
    if (x >= d) {
      x -= d;
      fraction += bit;
    }
    bit >>= 1;
  }
  return fraction;
}

uint64_t systemNanoseconds(void *) {
  struct timespec t;
  // The raw clock is not slewed by time synchronisation, so intervals follow the hardware rate.
  // The count is in nanoseconds, which is why setCounter pairs this function with a frequency of
  // 1000000000.
  clock_gettime(CLOCK_MONOTONIC_RAW, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

// __builtin_clz is undefined for 0, so that case is answered separately.
int leadingZeros(uint32_t v) { return v == 0 ? 32 : __builtin_clz(v); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// System clock

QEXClock *QEXSystemClock_init() {
  const char *const METHOD_NAME = "QEXSystemClock_init";
  QEXSystemClock *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXSystemClock", QEXClockLog_g_module,
                                          QEXClockLog_SUBMODULE_SYSTEM, METHOD_NAME) == nullptr) {
    return nullptr;
  }
  me->parent.getTime = QEXSystemClock_getTime;
  me->parent.getResolution = QEXSystemClock_getResolution;
  me->parent.getRequiredCallPeriod = QEXSystemClock_getRequiredCallPeriod;
  me->parent.reset = QEXSystemClock_reset;
  me->parent.epochRange = kUnboundedEpoch;
  // Kept in the structure but not handed out: getResolution of this clock answers false.
  me->parent.resolution = kMillisecond;
  me->parent.frequency = 1000;
  logCreated(QEXClockLog_SUBMODULE_SYSTEM, METHOD_NAME, &me->parent);
  return &me->parent;
}

// Null is accepted and ignored. The function pointers are cleared before the memory goes back to
// the heap.
void QEXSystemClock_delete(QEXClock *clock) {
  if (clock == nullptr) {
    return;
  }
  QEXSystemClock *me = reinterpret_cast<QEXSystemClock *>(clock);
  std::memset(me, 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}

bool QEXSystemClock_getTime(QEXClock *clock, QEXNtpTime *time) {
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_SYSTEM, "QEXSystemClock_getTime", clock == nullptr || time == nullptr);
  return QEXOsapiUtility_getTime(time);
}

// *resolution is left unwritten, so a caller must look at the result before reading it.
bool QEXSystemClock_getResolution(QEXClock *clock, QEXNtpTime *resolution) {
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_SYSTEM, "QEXSystemClock_getResolution",
                     clock == nullptr || resolution == nullptr);
  return false;  // no resolution is offered
}

bool QEXSystemClock_getRequiredCallPeriod(QEXClock *clock, QEXNtpTime *period) {
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_SYSTEM, "QEXSystemClock_getRequiredCallPeriod",
                     clock == nullptr || period == nullptr);
  return requiredCallPeriod(clock, period);
}

// Nothing is kept between reads, so there is nothing to restart. It uses no member of the
// structure, which lets the high-resolution clock share it.
bool QEXSystemClock_reset(QEXClock *clock) {
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_SYSTEM, "QEXSystemClock_reset", clock == nullptr);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Monotonic clock

uint32_t QEXMonotonicClock_getSystemTicks(void *) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // The cast below keeps the low 32 bits, so the count wraps to 0 after 2^32 milliseconds, about
  // 49.7 days. At 4294967 s and 296 ms the sum is 4294967296 and the result 0; kMonotonicEpoch is
  // that same span.
  uint64_t ms = static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

bool QEXMonotonicClock_isSupported() { return true; }

QEXClock *QEXMonotonicClock_new() {
  const char *const METHOD_NAME = "QEXMonotonicClock_new";
  QEXMonotonicClock *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXMonotonicClock", QEXClockLog_g_module,
                                          QEXClockLog_SUBMODULE_MONOTONIC, METHOD_NAME) == nullptr) {
    return nullptr;
  }
  // The mutex is the one other resource the clock owns, so it is made before the members are
  // filled in, and a failure has just the structure to free.
  me->mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->mutex == nullptr) {
    CLOCK_LOG(QEXClockLog_SUBMODULE_MONOTONIC, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "mutex");
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  me->parent.getTime = QEXMonotonicClock_getTime;
  me->parent.getResolution = QEXMonotonicClock_getResolution;
  me->parent.getRequiredCallPeriod = QEXMonotonicClock_getRequiredCallPeriod;
  me->parent.reset = QEXMonotonicClock_reset;
  me->parent.epochRange = kMonotonicEpoch;
  me->parent.resolution = kMillisecond;
  me->parent.frequency = 1000;
  // Relaxed stores are enough here, as no other thread can have the clock yet. Generation 0 means
  // that no wrap has been added; -1 is reserved for an update in progress.
  me->offset.store(0, std::memory_order_relaxed);
  me->lastSeconds.store(0, std::memory_order_relaxed);
  me->generation.store(0, std::memory_order_relaxed);
  me->tickSource = QEXMonotonicClock_getSystemTicks;
  me->tickParam = nullptr;
  logCreated(QEXClockLog_SUBMODULE_MONOTONIC, METHOD_NAME, &me->parent);
  return &me->parent;
}

// No thread may still be reading the clock, since getTime uses the mutex deleted here.
void QEXMonotonicClock_delete(QEXClock *clock) {
  if (clock == nullptr) {
    return;
  }
  QEXMonotonicClock *me = reinterpret_cast<QEXMonotonicClock *>(clock);
  QEXOsapiSemaphore_delete(me->mutex);
  me->mutex = nullptr;
  std::memset(&me->parent, 0, sizeof me->parent);
  QEXOsapiHeap_freeStructure(me);
}

// A null source brings back the system counter and drops param. The two members are stored one
// after the other without the mutex, so change them before other threads read the clock. The
// offset and last seconds are kept: if the last read gave 100 s and the new source starts at 5 s,
// the next read takes this for a wrap, unless the clock is reset first.
void QEXMonotonicClock_setTickSource(QEXClock *clock, QEXMonotonicClockTickFunction source, void *param) {
  if (clock == nullptr) {
    return;
  }
  QEXMonotonicClock *me = reinterpret_cast<QEXMonotonicClock *>(clock);
  me->tickSource = source != nullptr ? source : QEXMonotonicClock_getSystemTicks;
  me->tickParam = source != nullptr ? param : nullptr;
}

// Reads without the mutex in the usual case. The generation is read before and after the offset,
// and an equal value shows that no wrap was added in between; otherwise the thread waits for the
// update and starts again. The mutex is taken when a wrap is found or an update has to be waited
// for.
bool QEXMonotonicClock_getTime(QEXClock *clock, QEXNtpTime *now) {
  const char *const METHOD_NAME = "QEXMonotonicClock_getTime";
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_MONOTONIC, METHOD_NAME, clock == nullptr || now == nullptr);
  QEXMonotonicClock *me = reinterpret_cast<QEXMonotonicClock *>(clock);

  // Waits for a thread that is adding a wrap period: its mutex is held meanwhile.
  auto waitForUpdate = [&]() {
    // Nothing is done under the mutex: getting it is proof that the updating thread has left its
    // section.
    if (QEXOsapiSemaphore_take(me->mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      CLOCK_LOG(QEXClockLog_SUBMODULE_MONOTONIC, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
      return false;
    }
    if (QEXOsapiSemaphore_give(me->mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      CLOCK_LOG(QEXClockLog_SUBMODULE_MONOTONIC, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
      return false;
    }
    return true;
  };

  int32_t generation;
  int32_t lastSeconds;
  QEXNtpTime t;
  for (;;) {
    generation = me->generation.load(std::memory_order_acquire);
    // Loaded before the ticks are read, so a later second stored by another thread in the meantime
    // cannot make this reading look like a wrap.
    lastSeconds = me->lastSeconds.load(std::memory_order_acquire);
    if (generation == -1) {
      if (!waitForUpdate()) {
        return false;
      }
      continue;
    }
    uint32_t ticks = me->tickSource(me->tickParam);
    // 1500 ticks become 1 second and the fraction for 500 ms.
    QEXNtpTime raw = {static_cast<int32_t>(ticks / 1000u), QEXNtpTime_fractionFromMilliseconds(ticks % 1000u)};
    t = QEXNtpTime_add(raw, unpack(me->offset.load(std::memory_order_acquire)));
    // An unchanged generation means that the offset just added belongs to it; the wrap handling
    // below relies on that pairing.
    if (me->generation.load(std::memory_order_acquire) == generation) {
      break;
    }
    if (!waitForUpdate()) {
      return false;
    }
  }

  // Example: the last read gave 4294967 s and the counter now stands at 5 ms after wrapping. t is
  // {0, 5 ms}, its seconds are lower, and adding the range gives 4294967 s and 301 ms, so time
  // goes on forward.
  if (t.sec < lastSeconds) {
    // The tick counter wrapped since the last read: the first thread to see it adds one epoch
    // range to the offset; every thread that computed with the old offset adds it to its time.
    if (QEXOsapiSemaphore_take(me->mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      CLOCK_LOG(QEXClockLog_SUBMODULE_MONOTONIC, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
      return false;
    }
    // Checked again under the mutex: if several threads saw the same wrap, the later ones find the
    // generation already moved on and must not add the range a second time.
    if (me->generation.load(std::memory_order_acquire) == generation) {
      // Set to -1 before the offset changes, so a reader that starts now waits, and one already
      // past its first load fails the comparison and retries. The new generation is published
      // after the offset.
      me->generation.store(-1, std::memory_order_release);
      QEXNtpTime offset = QEXNtpTime_add(unpack(me->offset.load(std::memory_order_relaxed)), me->parent.epochRange);
      me->offset.store(pack(offset), std::memory_order_release);
      me->generation.store(generation + 1, std::memory_order_release);
      CLOCK_LOG(QEXClockLog_SUBMODULE_MONOTONIC, QEXLog_LEVEL_STATUS_ALL, METHOD_NAME, &QEXClock_LOG_ROLLOVER_xXxX,
                static_cast<unsigned>(t.sec), t.frac, static_cast<unsigned>(me->parent.epochRange.sec),
                me->parent.epochRange.frac);
    }
    if (QEXOsapiSemaphore_give(me->mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      CLOCK_LOG(QEXClockLog_SUBMODULE_MONOTONIC, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
      return false;
    }
    // Done by the thread that updated the offset and by those that did not, because t was computed
    // with the old offset in both cases.
    t = QEXNtpTime_add(t, me->parent.epochRange);
  }
  me->lastSeconds.store(t.sec, std::memory_order_release);
  *now = t;
  // *now and the last seconds are already stored at this point, so a false result can come with a
  // negative time in *now.
  if (t.sec < 0) {
    CLOCK_LOG(QEXClockLog_SUBMODULE_MONOTONIC, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_NEGATIVE_NOW_xX,
              static_cast<unsigned>(t.sec), t.frac);
    return false;
  }
  return true;
}

bool QEXMonotonicClock_getResolution(QEXClock *clock, QEXNtpTime *resolution) {
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_MONOTONIC, "QEXMonotonicClock_getResolution",
                     clock == nullptr || resolution == nullptr);
  return false;
}

bool QEXMonotonicClock_getRequiredCallPeriod(QEXClock *clock, QEXNtpTime *period) {
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_MONOTONIC, "QEXMonotonicClock_getRequiredCallPeriod",
                     clock == nullptr || period == nullptr);
  return requiredCallPeriod(clock, period);
}

// Drops the accumulated wraps, so later reads give the plain tick count again, not zero. The mutex
// is not taken, so no other thread should be in getTime meanwhile.
bool QEXMonotonicClock_reset(QEXClock *clock) {
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_MONOTONIC, "QEXMonotonicClock_reset", clock == nullptr);
  QEXMonotonicClock *me = reinterpret_cast<QEXMonotonicClock *>(clock);
  me->offset.store(0, std::memory_order_release);
  me->lastSeconds.store(0, std::memory_order_release);
  me->generation.store(0, std::memory_order_release);
  return true;
}

// ---------------------------------------------------------------------------------------------
// High-resolution clock

QEXClock *QEXHighResolutionClock_new() {
  const char *const METHOD_NAME = "QEXHighResolutionClock_new";
  QEXHighResolutionClock *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXHighResolutionClock", QEXClockLog_g_module,
                                          QEXClockLog_SUBMODULE_HIGH_RESOLUTION, METHOD_NAME) == nullptr) {
    return nullptr;
  }
  struct timespec res;
  // Serves as a check that the raw clock can be used; the value in res is not read, as the
  // resolution is worked out from the frequency in setCounter.
  if (clock_getres(CLOCK_MONOTONIC_RAW, &res) != 0) {
    QEXOsapiUtility_logOsFailure(&QEXClockLog_g_module, QEXClockLog_SUBMODULE_HIGH_RESOLUTION, METHOD_NAME,
                                 "clock_getres", errno);
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  me->parent.getTime = QEXHighResolutionClock_getTime;
  me->parent.getResolution = QEXHighResolutionClock_getResolution;
  me->parent.getRequiredCallPeriod = QEXHighResolutionClock_getRequiredCallPeriod;
  me->parent.reset = QEXSystemClock_reset;
  me->parent.epochRange = kUnboundedEpoch;
  // Null selects the system counter. This call also fills in the frequency, which getTime divides
  // by, so it has to come before the clock is handed out.
  QEXHighResolutionClock_setCounter(&me->parent, nullptr, nullptr, 0);
  return &me->parent;
}

bool QEXHighResolutionClock_setCounter(QEXClock *clock, QEXHighResolutionClockCounterFunction counter, void *param,
                                       uint64_t frequency) {
  const char *const METHOD_NAME = "QEXHighResolutionClock_setCounter";
  // A counter without a frequency is refused, because the frequency is a divisor below and in
  // getTime.
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_HIGH_RESOLUTION, METHOD_NAME,
                     clock == nullptr || (counter != nullptr && frequency == 0));
  QEXHighResolutionClock *me = reinterpret_cast<QEXHighResolutionClock *>(clock);
  if (counter == nullptr) {
    counter = systemNanoseconds;
    param = nullptr;
    frequency = 1000000000u;
  }
  int shifts = 0;
  // getTime works with a 32-bit divisor, so a higher frequency is halved until it fits, and the
  // count is later shifted by the same number of places. 6000000000 Hz becomes 3000000000 with one
  // shift.
  while (frequency > 0xFFFFFFFFu) {
    frequency >>= 1;
    ++shifts;
  }
  uint32_t f = static_cast<uint32_t>(frequency);
  me->counter = counter;
  me->counterParam = param;
  me->frequencyShift = shifts;
  me->counterFrequency = f;
  me->normalizingShift = leadingZeros(f);
  // The public frequency is signed and is capped: 3000000000 shows as 2147483647, while
  // counterFrequency keeps the full value for the arithmetic.
  me->parent.frequency = static_cast<int32_t>(f > 0x7FFFFFFFu ? 0x7FFFFFFFu : f);
  // One count lasts 1 / f seconds, so the whole part is 0 except at 1 Hz, where the resolution is
  // {1, 0}.
  me->parent.resolution.sec = static_cast<int32_t>(1u / f);
  me->parent.resolution.frac = fractionOf(1u % f, f, me->normalizingShift);
  logCreated(QEXClockLog_SUBMODULE_HIGH_RESOLUTION, METHOD_NAME, &me->parent);
  CLOCK_LOG(QEXClockLog_SUBMODULE_HIGH_RESOLUTION, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME,
            &QEXClock_LOG_COUNT_PERIOD_Xd, 0xFFFFFFFFu, me->normalizingShift);
  return true;
}

void QEXHighResolutionClock_delete(QEXClock *clock) {
  if (clock == nullptr) {
    return;
  }
  QEXHighResolutionClock *me = reinterpret_cast<QEXHighResolutionClock *>(clock);
  std::memset(me, 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}

bool QEXHighResolutionClock_getTime(QEXClock *clock, QEXNtpTime *time) {
  const char *const METHOD_NAME = "QEXHighResolutionClock_getTime";
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_HIGH_RESOLUTION, METHOD_NAME, clock == nullptr || time == nullptr);
  QEXHighResolutionClock *me = reinterpret_cast<QEXHighResolutionClock *>(clock);
  // Shifted to match the reduced frequency. With 1000000000 Hz and a count of 1500000000, the
  // quotient is 1 second and the remainder 500000000 gives the fraction 0x80000000, one half.
  uint64_t count = me->counter(me->counterParam) >> me->frequencyShift;
  uint32_t f = me->counterFrequency;
  time->sec = static_cast<int32_t>(static_cast<uint32_t>(count / f));
  time->frac = fractionOf(static_cast<uint32_t>(count % f), f, me->normalizingShift);
  // Counts of 2^31 seconds or more come out negative in the signed field; the value stays in *time
  // although the call answers false.
  if (time->sec < 0) {
    CLOCK_LOG(QEXClockLog_SUBMODULE_HIGH_RESOLUTION, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_NEGATIVE_NOW_xX,
              static_cast<unsigned>(time->sec), time->frac);
    return false;
  }
  return true;
}

bool QEXHighResolutionClock_getResolution(QEXClock *clock, QEXNtpTime *resolution) {
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_HIGH_RESOLUTION, "QEXHighResolutionClock_getResolution",
                     clock == nullptr || resolution == nullptr);
  *resolution = clock->resolution;
  return true;
}

bool QEXHighResolutionClock_getRequiredCallPeriod(QEXClock *clock, QEXNtpTime *period) {
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_HIGH_RESOLUTION, "QEXHighResolutionClock_getRequiredCallPeriod",
                     clock == nullptr || period == nullptr);
  return requiredCallPeriod(clock, period);
}

// ---------------------------------------------------------------------------------------------
// Calibration

bool QEXClock_getTimeOverhead(QEXClock *clock, QEXNtpTime *overhead) {
  const char *const METHOD_NAME = "QEXClock_getTimeOverhead";
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_COMMON, METHOD_NAME,
                     clock == nullptr || overhead == nullptr || clock->getTime == nullptr);
  QEXNtpTime begin, last;
  if (!clock->getTime(clock, &begin)) {
    CLOCK_LOG(QEXClockLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_GET_TIME_FAILURE);
    return false;
  }
  last = begin;
  // last is overwritten on each pass, so at the end begin and last lie 100 reads apart.
  for (int i = 0; i < 100; ++i) {
    if (!clock->getTime(clock, &last)) {
      CLOCK_LOG(QEXClockLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_GET_TIME_FAILURE);
      return false;
    }
  }
  // A clock that was set back during the loop gives no usable span, so the overhead is zeroed and
  // the call fails.
  if (QEXNtpTime_compare(last, begin) < 0) {
    CLOCK_LOG(QEXClockLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_OVERHEAD_ERROR);
    overhead->sec = 0;
    overhead->frac = 0;
    return false;
  }
  QEXNtpTime d = QEXNtpTime_subtract(last, begin);
  // Packs the span into 16 bits of seconds and 16 of fraction, so that one 32-bit division gives
  // the average. A span of {0, 0x01000000}, about 3.9 ms, is 256 units; divided by 100 it is 2, or
  // about 30 microseconds. Spans under 100 units, about 1.5 ms, give an overhead of 0.
  uint32_t fixed = (static_cast<uint32_t>(d.sec) << 16) | (d.frac >> 16);
  fixed /= 100;
  overhead->sec = static_cast<int32_t>(fixed >> 16);
  overhead->frac = fixed << 16;
  return true;
}

bool QEXClock_getSpinPerMicrosecond(QEXClock *clock, uint64_t *spins) {
  const char *const METHOD_NAME = "QEXClock_getSpinPerMicrosecond";
  CLOCK_PRECONDITION(QEXClockLog_SUBMODULE_COMMON, METHOD_NAME,
                     clock == nullptr || spins == nullptr || clock->getTime == nullptr);
  constexpr int kLoopCount = 20000;
  QEXNtpTime beginTime, traversalTime;
  if (!clock->getTime(clock, &beginTime)) {
    CLOCK_LOG(QEXClockLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_GET_TIME_FAILURE);
    return false;
  }
  traversalTime = beginTime;
  // Volatile forces the compiler to keep the stores and the arithmetic, which would otherwise
  // vanish as unused.
  volatile uint64_t a = 0, b = 0, c = 0;
  for (int round = 0; round < 100; ++round) {
    if (!clock->getTime(clock, &traversalTime)) {
      CLOCK_LOG(QEXClockLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_GET_TIME_FAILURE);
      return false;
    }
    for (int j = 0; j < kLoopCount; ++j) {
      a = 3;
      b = 1;
      c = (a / b) * static_cast<uint64_t>(j);
    }
  }
  (void)c;
  QEXNtpTime elapsed = QEXNtpTime_subtract(traversalTime, beginTime);
  // The clock has to have moved forward; one too coarse for the loop, or set back meanwhile,
  // cannot calibrate anything.
  if (QEXNtpTime_compare(traversalTime, beginTime) <= 0) {
    CLOCK_LOG(QEXClockLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_SPIN_ERROR);
    return false;
  }
  QEXNtpTime overhead;
  if (!QEXClock_getTimeOverhead(clock, &overhead)) {
    CLOCK_LOG(QEXClockLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_OVERHEAD_ERROR);
    return false;
  }
  // Ensures that a positive span is left once the overhead is taken off.
  if (QEXNtpTime_compare(elapsed, overhead) <= 0) {
    CLOCK_LOG(QEXClockLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_SPIN_ERROR);
    return false;
  }
  elapsed = QEXNtpTime_subtract(elapsed, overhead);
  uint64_t nanoFraction = 0;
  if (elapsed.frac != 0) {
    // Turns the binary fraction into nanoseconds. The shifted value needs at most 61 bits, so it
    // cannot overflow. Half a second, 0x80000000, gives 500000000 from the division and 500000001
    // after the increment below.
    nanoFraction = (static_cast<uint64_t>(elapsed.frac) << 29) / 0x89705F41u;
    if (elapsed.frac != 0x89705F41u) {
      nanoFraction += 1;
    }
  }
  uint64_t nanoseconds = static_cast<uint64_t>(elapsed.sec) * 1000000000u + nanoFraction;
  // With 4000000 ns elapsed, a round counts as 40000 ns, and 20000 * 1000 / 40000 gives 500 spins
  // per microsecond. A result of 0 has to be caught first, as it is the divisor.
  uint64_t perRound = nanoseconds / 100u;
  if (perRound == 0) {
    // A span too short to measure gives no calibration.
    CLOCK_LOG(QEXClockLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXClock_LOG_SPIN_ERROR);
    return false;
  }
  *spins = (static_cast<uint64_t>(kLoopCount) * 1000u) / perRound;
  return true;
}
