// The process-wide global lock: a recursive lock that needs no creation call, initialised on its
// first use, for the places where nothing else exists yet (the first creation of the participant
// factory). It is never destroyed.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

// A zero-initialised static record; the first user initialises the mutex while concurrent first
// users wait for it.
struct QEXOsapiStaticLock {
  std::atomic<int32_t> starterCount;
  std::atomic<int32_t> initializedCount;
  pthread_mutex_t mutex;
};

// Enter and leave the given record. Both return 0 on success.
int QEXOsapi_globalLock(QEXOsapiStaticLock *lock);
int QEXOsapi_globalUnlock(QEXOsapiStaticLock *lock);
// The same on the process's one global lock.
int QEXOsapi_takeGlobalLock();
int QEXOsapi_giveGlobalLock();
