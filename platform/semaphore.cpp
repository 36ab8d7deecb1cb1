/*
 * Implements the four semaphore kinds on a pthread mutex and, except for the mutex kind, a
 * condition variable. A take of the binary or counting kind waits until the count is above 0 and
 * lowers it; a broadcast take waits until the generation differs from the one it saw on entry. A
 * give changes that state under the same mutex and then signals one waiter or all of them. The
 * mutex kind skips this and locks or unlocks the pthread mutex directly, so that mutex stays held
 * between take and give. A per-thread countdown can make a waiting take fail on purpose.
 */
#include "platform/semaphore.h"

#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/heap.h"
#include "platform/log.h"
#include "platform/os_error.h"

namespace {

// Takes still to pass before the injected failure; -1 means off. Being thread-local, it needs no
// lock and leaves the takes of other threads alone.
thread_local int64_t g_takeFailureCountdown = -1;

// Whether the calling thread's injected take failure is due now.
bool takeFailureDue() {
  // With a countdown of 2, two calls lower it to 1 and then 0 and return false; the third finds 0
  // and reports the failure. The test for -1 comes first so that an inactive countdown is not
  // lowered.
  if (g_takeFailureCountdown == -1 || g_takeFailureCountdown-- != 0) return false;
  g_takeFailureCountdown = -1;
  return true;
}

#define SEM_LOG_OS(METHOD, CALL, ERR) \
  QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, METHOD, CALL, ERR)

bool isKind(int32_t kind) {
  return kind == QEX_OSAPI_SEMAPHORE_KIND_BINARY || kind == QEX_OSAPI_SEMAPHORE_KIND_COUNTING ||
         kind == QEX_OSAPI_SEMAPHORE_KIND_MUTEX || kind == QEX_OSAPI_SEMAPHORE_KIND_BROADCAST;
}

// The absolute monotonic deadline of a time-out; false when the wait has no limit (infinite, or
// a deadline past what the clock can express).
bool deadlineOf(const QEXNtpTime *timeout, struct timespec *deadline) {
  if (QEXNtpTime_isInfinite(timeout)) {
    return false;
  }
  uint64_t ms = QEXNtpTime_toMilliseconds(*timeout);
  // A time-out that converts to 0 ms becomes 1 ms, so a take that finds nothing available still
  // waits briefly.
  if (ms <= 1) {
    ms = 1;
  }
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t seconds = ms / 1000u;
  long nanos = now.tv_nsec + static_cast<long>(ms % 1000u) * 1000000L;
  // Carries into the seconds, since tv_nsec must stay below one second. For 2500 ms at a clock
  // fraction of 800000000 ns, the sum 1300000000 becomes 300000000 and the seconds go from 2 to 3.
  if (nanos >= 1000000000L) {
    nanos -= 1000000000L;
    ++seconds;
  }
  // With both parts at most half the range, the addition below cannot overflow. A larger time-out
  // is treated as a wait without limit.
  if (seconds > static_cast<uint64_t>(LLONG_MAX / 2) || now.tv_sec > LLONG_MAX / 2) {
    return false;
  }
  deadline->tv_sec = now.tv_sec + static_cast<time_t>(seconds);
  deadline->tv_nsec = nanos;
  return true;
}

// Waits on the condition, the semaphore's mutex held, until ready() holds. The deadline is
// computed only when a wait is needed. TIMEOUT when it passed first (a give that raced with the
// time-out still counts).
template <typename Ready>
QEXOsapiSemaphoreStatus waitUntil(QEXOsapiSemaphore *me, const QEXNtpTime *timeout, Ready ready) {
  struct timespec deadline;
  bool limited = false;
  bool computed = false;
  // A condition wait can return without a matching give, so ready() is tested again after each
  // wake-up. The deadline is absolute and computed once, so repeated wake-ups do not lengthen the
  // wait.
  while (!ready()) {
    if (!computed) {
      limited = deadlineOf(timeout, &deadline);
      computed = true;
    }
    int rc = limited ? pthread_cond_timedwait(&me->condition, &me->mutex, &deadline)
                     : pthread_cond_wait(&me->condition, &me->mutex);
    if (rc == ETIMEDOUT) {
      return ready() ? QEX_OSAPI_SEMAPHORE_STATUS_OK : QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT;
    }
    if (rc != 0) {
      SEM_LOG_OS("QEXOsapiSemaphore_take", "pthread_cond_wait", rc);
      return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
    }
  }
  return QEX_OSAPI_SEMAPHORE_STATUS_OK;
}

// Runs take() with the mutex held.
template <typename Take>
QEXOsapiSemaphoreStatus takeLocked(QEXOsapiSemaphore *me, Take take) {
  int rc = pthread_mutex_lock(&me->mutex);
  if (rc != 0) {
    SEM_LOG_OS("QEXOsapiSemaphore_take", "pthread_mutex_lock", rc);
    return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  }
  QEXOsapiSemaphoreStatus status = take();
  pthread_mutex_unlock(&me->mutex);
  return status;
}

QEXOsapiSemaphoreStatus takeCount(QEXOsapiSemaphore *me, const QEXNtpTime *timeout) {
  return takeLocked(me, [me, timeout]() -> QEXOsapiSemaphoreStatus {
    QEXOsapiSemaphoreStatus status = waitUntil(me, timeout, [me] { return me->count > 0; });
    if (status == QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      // The test and this decrement happen under one hold of the mutex, so two woken threads
      // cannot take the same count.
      --me->count;
    }
    return status;
  });
}

QEXOsapiSemaphoreStatus takeBroadcast(QEXOsapiSemaphore *me, const QEXNtpTime *timeout) {
  return takeLocked(me, [me, timeout]() -> QEXOsapiSemaphoreStatus {
    if (me->count > 0) {
      // Created available: the first take passes at once.
      --me->count;
      return QEX_OSAPI_SEMAPHORE_STATUS_OK;
    }
    // Only a give made after this thread began to wait wakes it.
    uint64_t generation = me->generation;
    // Raised before the wait releases the mutex, so a give that gets the mutex afterwards sees
    // this waiter. It is lowered again on every outcome, time-out and error included; otherwise a
    // later give would count a thread that has left.
    ++me->pendedThreadCount;
    QEXOsapiSemaphoreStatus status =
        waitUntil(me, timeout, [me, generation] { return me->generation != generation; });
    --me->pendedThreadCount;
    return status;
  });
}

}  // namespace

// Returns null for an unknown kind or when a resource cannot be made, after undoing the earlier
// steps. Without a property the initial count is 0.
QEXOsapiSemaphore *QEXOsapiSemaphore_new(int32_t kind, const QEXOsapiSemaphoreProperty *property) {
  const char *const METHOD_NAME = "QEXOsapiSemaphore_new";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, METHOD_NAME, !isKind(kind),
                            return nullptr);
  int32_t initialCount = property != nullptr ? property->initialCount : 0;
  QEXOsapiSemaphore *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct QEXOsapiSemaphore") == nullptr) {
    return nullptr;
  }
  me->kind = kind;
  pthread_mutexattr_t mutexAttr;
  pthread_mutexattr_init(&mutexAttr);
  if (kind == QEX_OSAPI_SEMAPHORE_KIND_MUTEX) {
    // Lets the owning thread take it again; each take then needs its own give.
    pthread_mutexattr_settype(&mutexAttr, PTHREAD_MUTEX_RECURSIVE);
  }
  int rc = pthread_mutex_init(&me->mutex, &mutexAttr);
  pthread_mutexattr_destroy(&mutexAttr);
  if (rc != 0) {
    SEM_LOG_OS(METHOD_NAME, "pthread_mutex_init", rc);
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &QEX_LOG_CREATION_FAILURE_s, "pendedThreadCountMutex");
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  if (kind != QEX_OSAPI_SEMAPHORE_KIND_MUTEX) {
    pthread_condattr_t condAttr;
    pthread_condattr_init(&condAttr);
    // Must be the clock that deadlineOf reads, because the timed wait compares its absolute
    // deadline against the condition's clock.
    pthread_condattr_setclock(&condAttr, CLOCK_MONOTONIC);
    rc = pthread_cond_init(&me->condition, &condAttr);
    pthread_condattr_destroy(&condAttr);
    if (rc != 0) {
      SEM_LOG_OS(METHOD_NAME, "pthread_cond_init", rc);
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEX_LOG_CREATION_FAILURE_s, "handle");
      pthread_mutex_destroy(&me->mutex);
      QEXOsapiHeap_freeStructure(me);
      return nullptr;
    }
  }
  switch (kind) {
    case QEX_OSAPI_SEMAPHORE_KIND_COUNTING:
      // A negative initial count becomes 0.
      me->count = initialCount > 0 ? initialCount : 0;
      break;
    case QEX_OSAPI_SEMAPHORE_KIND_BINARY:
    case QEX_OSAPI_SEMAPHORE_KIND_BROADCAST:
      // Any non-zero value means available: 5 and -1 both give 1.
      me->count = initialCount != 0 ? 1 : 0;
      break;
    default:
      me->count = 0;
      break;
  }
  return me;
}

// Null is ignored. When a destroy call fails, the failure is logged and the structure is not
// freed.
void QEXOsapiSemaphore_delete(QEXOsapiSemaphore *me) {
  const char *const METHOD_NAME = "QEXOsapiSemaphore_delete";
  if (me == nullptr) {
    return;
  }
  if (me->kind != QEX_OSAPI_SEMAPHORE_KIND_MUTEX) {
    int rc = pthread_cond_destroy(&me->condition);
    if (rc != 0) {
      SEM_LOG_OS(METHOD_NAME, "pthread_cond_destroy", rc);
      return;
    }
  }
  int rc = pthread_mutex_destroy(&me->mutex);
  if (rc != 0) {
    SEM_LOG_OS(METHOD_NAME, "pthread_mutex_destroy", rc);
    return;
  }
  me->kind = 0;
  QEXOsapiHeap_freeStructure(me);
}

// Every negative value is stored as -1, the one value that takeFailureDue treats as off. 0 makes
// the next waiting take fail.
void QEXOsapiSemaphore_setTakeFailureCountdown(int64_t takes) { g_takeFailureCountdown = takes < 0 ? -1 : takes; }
int64_t QEXOsapiSemaphore_getTakeFailureCountdown() { return g_takeFailureCountdown; }

QEXOsapiSemaphoreStatus QEXOsapiSemaphore_take(QEXOsapiSemaphore *me, const QEXNtpTime *timeout) {
  const char *const METHOD_NAME = "QEXOsapiSemaphore_take";
  // A negative time-out is refused before the kind is looked at, so this holds for the mutex kind
  // too.
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, METHOD_NAME,
                            me == nullptr || (timeout != nullptr && timeout->sec < 0),
                            return QEX_OSAPI_SEMAPHORE_STATUS_ERROR);
  switch (me->kind) {
    case QEX_OSAPI_SEMAPHORE_KIND_MUTEX: {
      int rc = pthread_mutex_lock(&me->mutex);
      if (rc != 0) {
        SEM_LOG_OS(METHOD_NAME, "pthread_mutex_lock", rc);
        return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
      }
      return QEX_OSAPI_SEMAPHORE_STATUS_OK;
    }
    case QEX_OSAPI_SEMAPHORE_KIND_BROADCAST:
      // Asked only in the cases of the waiting kinds, so a mutex take does not use up the
      // countdown.
      if (takeFailureDue()) return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
      return takeBroadcast(me, timeout);
    case QEX_OSAPI_SEMAPHORE_KIND_BINARY:
    case QEX_OSAPI_SEMAPHORE_KIND_COUNTING:
      if (takeFailureDue()) return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
      return takeCount(me, timeout);
    default:
      return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  }
}

QEXOsapiSemaphoreStatus QEXOsapiSemaphore_give(QEXOsapiSemaphore *me) {
  const char *const METHOD_NAME = "QEXOsapiSemaphore_give";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, METHOD_NAME, me == nullptr,
                            return QEX_OSAPI_SEMAPHORE_STATUS_ERROR);
  if (!isKind(me->kind)) {
    return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  }
  int rc;
  if (me->kind == QEX_OSAPI_SEMAPHORE_KIND_MUTEX) {
    // Must run on the thread that holds the mutex: unlocking a recursive mutex from another thread
    // fails, and the give returns the error status.
    rc = pthread_mutex_unlock(&me->mutex);
    if (rc != 0) {
      SEM_LOG_OS(METHOD_NAME, "pthread_mutex_unlock", rc);
      return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
    }
    return QEX_OSAPI_SEMAPHORE_STATUS_OK;
  }
  rc = pthread_mutex_lock(&me->mutex);
  if (rc != 0) {
    SEM_LOG_OS(METHOD_NAME, "pthread_mutex_lock", rc);
    return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  }
  bool wake = false;
  bool wakeAll = false;
  switch (me->kind) {
    case QEX_OSAPI_SEMAPHORE_KIND_BINARY:
      // Giving an available binary semaphore is harmless: it stays at 1.
      wake = me->count == 0;
      me->count = 1;
      break;
    case QEX_OSAPI_SEMAPHORE_KIND_COUNTING:
      // At the maximum the count stays put and nobody is woken, yet the give still returns OK.
      if (me->count < QEX_OSAPI_SEMAPHORE_COUNT_MAX) {
        ++me->count;
        wake = true;
      }
      break;
    default:  // broadcast: only the threads waiting now are woken
      if (me->pendedThreadCount > 0) {
        // Woken threads look only for a difference, so a second give before they run, say from 7
        // through 8 to 9, still releases each of them once.
        ++me->generation;
        wakeAll = true;
      }
      break;
  }
  if (wakeAll) {
    rc = pthread_cond_broadcast(&me->condition);
  } else if (wake) {
    // One waiter is enough, as this give made a single count available.
    rc = pthread_cond_signal(&me->condition);
  } else {
    rc = 0;
  }
  pthread_mutex_unlock(&me->mutex);
  // The result is checked after the unlock, so logging does not hold up other threads. The changed
  // count or generation stays even when the wake-up call failed.
  if (rc != 0) {
    SEM_LOG_OS(METHOD_NAME, wakeAll ? "pthread_cond_broadcast" : "pthread_cond_signal", rc);
    return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  }
  return QEX_OSAPI_SEMAPHORE_STATUS_OK;
}
