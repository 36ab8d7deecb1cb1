/*
 * Two counters in the record decide who builds the mutex: starterCount elects one caller,
 * initializedCount tells the rest that they may go on to lock. The take and give calls apply the
 * same routines to this file's own record. Because the mutex is recursive, a thread must unlock as
 * many times as it locked.
 */
#include "platform/global_lock.h"

#include <cerrno>
#include <ctime>

#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/semaphore.h"

namespace {

QEXOsapiStaticLock g_globalLock{};

// nanosleep writes the unslept time back into t, so a sleep cut short by a signal resumes with the
// remainder.
void sleepOneMillisecond() {
  struct timespec t = {0, 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

int QEXOsapi_globalLock(QEXOsapiStaticLock *lock) {
  const char *const METHOD_NAME = "QEXOsapi_globalLock";
  if (lock == nullptr) {
    return -1;
  }
  if (lock->initializedCount.load(std::memory_order_acquire) == 0) {
    // fetch_add returns the previous value: of three racing callers one sees 0 and initialises,
    // while those that see 1 and 2 wait.
    if (lock->starterCount.fetch_add(1, std::memory_order_acq_rel) == 0) {
      pthread_mutexattr_t attr;
      pthread_mutexattr_init(&attr);
      pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
      int rc = pthread_mutex_init(&lock->mutex, &attr);
      pthread_mutexattr_destroy(&attr);
      if (rc != 0) {
        QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, METHOD_NAME,
                                     "pthread_mutex_init", rc);
      }
      if (lock->initializedCount.fetch_add(1, std::memory_order_acq_rel) + 1 != 1) {
        QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, QEXLog_LEVEL_ERROR, METHOD_NAME,
                    &QEX_LOG_OS_FAILURE_sXs, "QEXOsapi_global_lock", 1u, "");
      }
    } else {
      // There is no lock to block on yet, so the others poll.
      while (lock->initializedCount.load(std::memory_order_acquire) == 0) {
        sleepOneMillisecond();
      }
    }
  }
  int rc = pthread_mutex_lock(&lock->mutex);
  if (rc != 0) {
    QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, METHOD_NAME,
                                 "pthread_mutex_lock", rc);
    return rc;
  }
  return 0;
}

int QEXOsapi_globalUnlock(QEXOsapiStaticLock *lock) {
  // A zero count means the mutex memory has not been set up and must not be touched.
  if (lock == nullptr || lock->initializedCount.load(std::memory_order_acquire) == 0) {
    return -1;
  }
  int rc = pthread_mutex_unlock(&lock->mutex);
  if (rc != 0) {
    QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, "QEXOsapi_globalUnlock",
                                 "pthread_mutex_unlock", rc);
  }
  return rc;
}

int QEXOsapi_takeGlobalLock() { return QEXOsapi_globalLock(&g_globalLock); }

int QEXOsapi_giveGlobalLock() { return QEXOsapi_globalUnlock(&g_globalLock); }
