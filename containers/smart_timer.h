// The smart timer: the timed sleep that event threads sleep on, which another thread can cut
// short. It fills the QEXEventTimer interface (start, sleep, wakeup) over a binary semaphore: a
// wake-up given while nobody sleeps stays pending and makes the next sleep return at once; several
// such wake-ups count as one.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "platform/semaphore.h"

// The interface slots come first (start, sleep, wakeup); callers pass the timer itself as the
// first argument of each.
struct QEXEventSmartTimer : QEXEventTimer {
  QEXOsapiSemaphore *semaphore;  // binary, created empty
};

QEXEventSmartTimer *QEXEventSmartTimer_new();
void QEXEventSmartTimer_delete(QEXEventSmartTimer *timer);
// Does nothing; 1.
int32_t QEXEventSmartTimer_start(QEXEventTimer *timer);
// 1 when the duration passed or a wake-up came (infinite seconds sleep until woken); 0 on a
// semaphore error.
int32_t QEXEventSmartTimer_sleep(QEXEventTimer *timer, const QEXNtpTime *duration);
// 1, or 0 when the semaphore can't be given.
int32_t QEXEventSmartTimer_wakeup(QEXEventTimer *timer);
