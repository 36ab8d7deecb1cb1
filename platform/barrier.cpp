/*
 * Makes a group of threads wait for one another, cycle after cycle, with a mutex over size and
 * count and two binary semaphores used as gates. In QEXOsapiBarrier_wait a thread counts itself
 * in, passes the entry gate, counts itself out and passes the exit gate. The last one in closes
 * the exit and opens the entry; the last one out does the reverse, which leaves the gates as they
 * were created. Finalizing must wait until no thread is inside.
 */
#include "platform/barrier.h"

#include <cstring>

#include "platform/heap.h"
#include "platform/log.h"

namespace {

#define BARRIER_LOG(METHOD, ...) \
  QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, QEXLog_LEVEL_ERROR, METHOD, __VA_ARGS__)

// Takes or gives, logging a failure; returns the status.
QEXOsapiSemaphoreStatus take(QEXOsapiSemaphore *s, const char *method) {
  QEXOsapiSemaphoreStatus st = QEXOsapiSemaphore_take(s, nullptr);
  if (st != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    BARRIER_LOG(method, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
  }
  return st;
}

QEXOsapiSemaphoreStatus give(QEXOsapiSemaphore *s, const char *method) {
  QEXOsapiSemaphoreStatus st = QEXOsapiSemaphore_give(s);
  if (st != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    BARRIER_LOG(method, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  }
  return st;
}

// Passes a gate: waits until it is open and leaves it open for the next thread.
QEXOsapiSemaphoreStatus pass(QEXOsapiSemaphore *gate, const char *method) {
  QEXOsapiSemaphoreStatus st = take(gate, method);
  return st == QEX_OSAPI_SEMAPHORE_STATUS_OK ? give(gate, method) : st;
}

// Closes one gate and opens the other.
QEXOsapiSemaphoreStatus swapGates(QEXOsapiSemaphore *close, QEXOsapiSemaphore *open, const char *method) {
  // Closing comes first, so a failed take leaves the second gate shut and the two are not open
  // together. The take may wait for a thread in the middle of pass(), which gives the gate back
  // without needing the mutex the caller holds.
  QEXOsapiSemaphoreStatus st = take(close, method);
  return st == QEX_OSAPI_SEMAPHORE_STATUS_OK ? give(open, method) : st;
}

}  // namespace

bool QEXOsapiBarrier_initialize(QEXOsapiBarrier *me, int32_t size) {
  const char *const METHOD_NAME = "QEXOsapiBarrier_initialize";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, METHOD_NAME, me == nullptr,
                            return false);
  // Zeroed before the size check and the creations, so that finalize after a failed creation meets
  // null, not stray values, in the members not yet set.
  std::memset(me, 0, sizeof *me);
  if (size <= 1) {
    BARRIER_LOG(METHOD_NAME, &QEX_LOG_INVALID_s, "barrier size. It must be a number >= 2");
    return false;
  }
  // The second member is the starting state: 0 makes the gate taken, 1 makes it available.
  QEXOsapiSemaphoreProperty closed = {0, 0};
  QEXOsapiSemaphoreProperty open = {0, 1};
  me->mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->mutex == nullptr) {
    BARRIER_LOG(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "mutex");
    QEXOsapiBarrier_finalize(me);
    return false;
  }
  me->entryGate = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &closed);
  if (me->entryGate == nullptr) {
    BARRIER_LOG(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "first QEXOsapiSemaphore");
    QEXOsapiBarrier_finalize(me);
    return false;
  }
  me->exitGate = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &open);
  if (me->exitGate == nullptr) {
    BARRIER_LOG(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "second QEXOsapiSemaphore");
    QEXOsapiBarrier_finalize(me);
    return false;
  }
  me->size = size;
  me->count = 0;
  return true;
}

QEXOsapiBarrier *QEXOsapiBarrier_new(int32_t size) {
  const char *const METHOD_NAME = "QEXOsapiBarrier_new";
  QEXOsapiBarrier *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXOsapiBarrier", QEXOsapiLog_g_module,
                                          QEXOsapiLog_SUBMODULE_SEMAPHORE, METHOD_NAME) == nullptr) {
    return nullptr;
  }
  if (!QEXOsapiBarrier_initialize(me, size)) {
    BARRIER_LOG(METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "QEXOsapiBarrier");
    // A failed initialize has already finalized whatever semaphores it made, so just the structure
    // is left to free.
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  return me;
}

void QEXOsapiBarrier_finalize(QEXOsapiBarrier *me) {
  if (me == nullptr) {
    return;
  }
  QEXOsapiSemaphore_delete(me->entryGate);
  QEXOsapiSemaphore_delete(me->exitGate);
  QEXOsapiSemaphore_delete(me->mutex);
  std::memset(me, 0, sizeof *me);
}

void QEXOsapiBarrier_delete(QEXOsapiBarrier *me) {
  if (me == nullptr) {
    return;
  }
  QEXOsapiBarrier_finalize(me);
  QEXOsapiHeap_freeStructure(me);
}

// With size 2, the first thread raises count to 1 and stops at the entry gate; the second raises
// it to 2 and opens that gate for both. On the way out, one thread lowers count to 1 and stops at
// the exit gate, then the other lowers it to 0 and opens it.
QEXOsapiSemaphoreStatus QEXOsapiBarrier_wait(QEXOsapiBarrier *me) {
  const char *const METHOD_NAME = "QEXOsapiBarrier_wait";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, METHOD_NAME, me == nullptr,
                            return QEX_OSAPI_SEMAPHORE_STATUS_ERROR);
  QEXOsapiSemaphoreStatus st = take(me->mutex, METHOD_NAME);
  if (st != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return st;
  }
  QEXOsapiSemaphoreStatus result = QEX_OSAPI_SEMAPHORE_STATUS_OK;
  ++me->count;
  if (me->count == me->size) {
    result = swapGates(me->exitGate, me->entryGate, METHOD_NAME);
  } else if (me->count > me->size) {
    // One thread too many: refuse it and leave the count of the others as it was, or they
    // would never see it return to 0 and hang at the exit gate.
    --me->count;
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
    result = QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  }
  // The mutex is given back before the wait at the gate; a thread sleeping with it held would keep
  // the remaining arrivals from being counted.
  st = give(me->mutex, METHOD_NAME);
  if (result != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return result;
  }
  if (st != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return st;
  }

  st = pass(me->entryGate, METHOD_NAME);
  if (st != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return st;
  }

  st = take(me->mutex, METHOD_NAME);
  if (st != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return st;
  }
  --me->count;
  if (me->count == 0) {
    result = swapGates(me->entryGate, me->exitGate, METHOD_NAME);
  } else if (me->count < 0) {
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
  }
  st = give(me->mutex, METHOD_NAME);
  if (result != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return result;
  }
  if (st != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return st;
  }
  // Without this second gate a quick thread could call wait again and walk through the entry gate
  // while it is still open for the current cycle.
  return pass(me->exitGate, METHOD_NAME);
}

QEXOsapiSemaphoreStatus QEXOsapiBarrier_modifySize(QEXOsapiBarrier *me, int32_t newSize) {
  const char *const METHOD_NAME = "QEXOsapiBarrier_modifySize";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_SEMAPHORE, METHOD_NAME,
                            me == nullptr || newSize <= 0, return QEX_OSAPI_SEMAPHORE_STATUS_ERROR);
  QEXOsapiSemaphoreStatus st = take(me->mutex, METHOD_NAME);
  if (st != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return st;
  }
  QEXOsapiSemaphoreStatus result = QEX_OSAPI_SEMAPHORE_STATUS_OK;
  // Example with size 4 and 2 threads waiting: a new size of 3 is just stored and one more arrival
  // releases them, 2 releases them now, and 1 is refused with size left at 4.
  if (newSize > me->size || me->count < newSize) {
    me->size = newSize;
  } else if (me->count == newSize) {
    // The waiting threads are now all there are: release them as the last arrival would.
    me->size = newSize;
    result = swapGates(me->exitGate, me->entryGate, METHOD_NAME);
  } else {
    BARRIER_LOG(METHOD_NAME, &QEX_LOG_ANY_s, "current number of threads waiting is bigger than the new size");
    result = QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  }
  if (give(me->mutex, METHOD_NAME) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  }
  return result;
}
