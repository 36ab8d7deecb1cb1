// The event threads of a writer group: the batch-flush thread and the topic-query-dispatch
// thread. Each is an active event generator (its own thread sleeping on a timer) with a binary
// semaphore the thread gives when it stops, and a count of the writers that use it. The first
// writer that needs a thread initializes it; later ones count themselves in; the group stops it,
// joins it and finalizes it when the group is destroyed.
//
// A stopped thread is always waited for: a thread never outlives the group that holds it, so a
// wait without a time-out waits until the thread has ended.
#pragma once

#include <cstdint>

#include "containers/active_generator.h"
#include "containers/event_generator.h"
#include "containers/smart_timer.h"
#include "platform/semaphore.h"

struct PRESEventThread {
  int32_t refCount;  // writers using the thread; 0: never started
  QEXEventSmartTimer *timer;
  QEXEventActiveGeneratorListener generatorListener;
  QEXEventGeneratorListener eventListener;  // the listener of every event posted through the thread
  QEXEventActiveGenerator *generator;
  QEXOsapiSemaphore *semaphore;  // given by the thread when it stops
  int32_t storageCompareLength;
};

void PRESEventThread_clear(PRESEventThread *self);
// 1 also when already initialized (nothing changes then). threadFactory may be null.
int PRESEventThread_initialize(PRESEventThread *self, const char *name, REDAWorkerFactory *workerFactory,
                               QEXClock *clock, QEXOsapiThreadFactory *threadFactory,
                               const QEXEventActiveGeneratorProperty *property,
                               QEXEventGeneratorListenerOnEventFunction handler, int32_t storageCompareLength,
                               REDAWorker *worker);
void PRESEventThread_increaseReferenceCount(PRESEventThread *self);
// 1 when the count has reached 0.
int PRESEventThread_decreaseReference(PRESEventThread *self);
int32_t PRESEventThread_getReferenceCount(const PRESEventThread *self);
int PRESEventThread_postEvent(PRESEventThread *self, const QEXNtpTime *wakeupTime, const QEXNtpTime *snooze,
                              const QEXEventGeneratorListenerStorage *storage);
void PRESEventThread_onStoppedEvent(QEXEventActiveGenerator *generator, void *onStoppedParam, REDAWorker *worker);
int PRESEventThread_shutdown(PRESEventThread *self, REDAWorker *worker);
// Waits until the thread has stopped: at most timeout, or without limit when timeout is null.
int PRESEventThread_waitForShutdown(PRESEventThread *self, const QEXNtpTime *timeout);
int PRESEventThread_finalize(PRESEventThread *self, REDAWorker *worker);
// The release of a group's thread: shutdown, a wait without limit for the thread's end (a handler
// that is still running finishes first), then finalize. A thread that was never started only
// finalizes. 1 when every step succeeded.
int PRESEventThread_stop(PRESEventThread *self, REDAWorker *worker);
