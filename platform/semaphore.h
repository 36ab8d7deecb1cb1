// The OS layer's blocking primitive: one semaphore type of four kinds (binary, counting,
// recursive mutex, broadcast) with a timed take that answers with a status code.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "platform/ntp_time.h"
#include "korvane/platform/semaphore.h"

enum : int32_t {
  QEX_OSAPI_SEMAPHORE_KIND_BINARY = 0x02020008,
  QEX_OSAPI_SEMAPHORE_KIND_COUNTING = 0x02020009,
  QEX_OSAPI_SEMAPHORE_KIND_MUTEX = 0x0202000A,
  QEX_OSAPI_SEMAPHORE_KIND_BROADCAST = 0x0202000B,
};

typedef int32_t QEXOsapiSemaphoreStatus;
enum : int32_t {
  QEX_OSAPI_SEMAPHORE_STATUS_OK = 0x020200F8,
  QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT = 0x020200F9,
  QEX_OSAPI_SEMAPHORE_STATUS_ERROR = 0x020200FF,
};

// The largest count of a counting semaphore.
constexpr int32_t QEX_OSAPI_SEMAPHORE_COUNT_MAX = 0x7FFFFFFF;

// Submodule bit of semaphores and barriers in the OS layer's mask pair.
constexpr uint32_t QEXOsapiLog_SUBMODULE_SEMAPHORE = 0x8;

// Binary, counting and broadcast kinds are a mutex, a condition variable on the monotonic clock
// and a count; the mutex kind is a recursive mutex. A broadcast give wakes the threads waiting at
// that moment (those that saw the current generation) and is lost when none waits.
struct QEXOsapiSemaphore {
  int32_t kind;
  pthread_mutex_t mutex;
  pthread_cond_t condition;  // not used by the mutex kind
  int32_t count;
  uint64_t generation;        // broadcast kind: raised by every give that finds waiters
  int32_t pendedThreadCount;  // broadcast kind: threads waiting in take
};

QEXOsapiSemaphore *QEXOsapiSemaphore_new(int32_t kind, const QEXOsapiSemaphoreProperty *property);
void QEXOsapiSemaphore_delete(QEXOsapiSemaphore *me);
// timeout null, or seconds 0x7FFFFFFF: without limit. A zero time-out still waits up to 1 ms.
// The mutex kind ignores the time-out.
QEXOsapiSemaphoreStatus QEXOsapiSemaphore_take(QEXOsapiSemaphore *me, const QEXNtpTime *timeout);
QEXOsapiSemaphoreStatus QEXOsapiSemaphore_give(QEXOsapiSemaphore *me);

// A test's failure injection, inert unless set: after takes more takes of a waiting kind (binary,
// counting, broadcast) on the calling thread, its next such take fails once with the error result,
// as a broken OS primitive would, without waiting. Mutex takes are not counted (exclusive areas
// and pools take them on every entry). -1 turns it off. The getter gives the takes still to come
// before the failure, -1 once it has failed or when none was set.
void QEXOsapiSemaphore_setTakeFailureCountdown(int64_t takes);
int64_t QEXOsapiSemaphore_getTakeFailureCountdown();
