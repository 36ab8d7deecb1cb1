// A reusable thread barrier of two gates: size threads must arrive before any leaves, and a new
// cycle may start while the last threads of the previous one are still leaving.
#pragma once

#include <cstdint>

#include "platform/semaphore.h"

struct QEXOsapiBarrier {
  QEXOsapiSemaphore *mutex;      // guards size and count
  QEXOsapiSemaphore *entryGate;  // binary, created taken
  QEXOsapiSemaphore *exitGate;   // binary, created available
  int32_t size;                  // threads that must arrive, at least 2 at creation
  int32_t count;                 // threads between arrival and departure
};

QEXOsapiBarrier *QEXOsapiBarrier_new(int32_t size);
bool QEXOsapiBarrier_initialize(QEXOsapiBarrier *me, int32_t size);
void QEXOsapiBarrier_finalize(QEXOsapiBarrier *me);
void QEXOsapiBarrier_delete(QEXOsapiBarrier *me);
// Blocks until size threads have arrived. An arrival beyond size is refused with ERROR and leaves
// the barrier as it was.
QEXOsapiSemaphoreStatus QEXOsapiBarrier_wait(QEXOsapiBarrier *me);
QEXOsapiSemaphoreStatus QEXOsapiBarrier_modifySize(QEXOsapiBarrier *me, int32_t newSize);
