/*
 * Runs posted events on a thread of its own, counts the thread's users and brings the thread to an
 * orderly end. Initialization builds a timer, a stop semaphore and the generator that uses both; a
 * posted event then goes to the generator together with the one listener that all events share.
 * When the generator stops, its callback gives the semaphore, and that give is what a waiting
 * shutdown takes. The record must be cleared before its first initialization, and must stay at one
 * address while the generator exists, since the generator is handed pointers into it.
 */
#include "presentation/service/endpoints/event_thread.h"

#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
const QEXLogMessage WAIT_TIMED_OUT = {QEXLog_makeId(M, 8, 0x201), "!%s\n"};
}  // namespace

// Frees nothing. It prepares fresh memory: the initialization reads generator to see whether the
// thread exists, and the finalization deletes whatever pointer is not null.
void PRESEventThread_clear(PRESEventThread *self) {
  if (self == nullptr) return;
  self->refCount = 0;
  self->timer = nullptr;
  self->generator = nullptr;
  self->semaphore = nullptr;
  self->storageCompareLength = 0;
}

int PRESEventThread_initialize(PRESEventThread *self, const char *name, REDAWorkerFactory *workerFactory,
                               QEXClock *clock, QEXOsapiThreadFactory *threadFactory,
                               const QEXEventActiveGeneratorProperty *property,
                               QEXEventGeneratorListenerOnEventFunction handler, int32_t storageCompareLength,
                               REDAWorker *worker) {
  const char *const METHOD = "PRESEventThread_initialize";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == (0)", return 0);
  PRES_precondition(SUB, METHOD, name == nullptr, "name == (0)", return 0);
  PRES_precondition(SUB, METHOD, workerFactory == nullptr, "workerFactory == (0)", return 0);
  PRES_precondition(SUB, METHOD, clock == nullptr, "clock == (0)", return 0);
  PRES_precondition(SUB, METHOD, property == nullptr, "property == (0)", return 0);
  // A generator marks a finished initialization. The count is not raised on this path, so a
  // further user has to call PRESEventThread_increaseReferenceCount itself.
  if (self->generator != nullptr) return 1;
  self->timer = QEXEventSmartTimer_new();
  if (self->timer == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "timer");
    return 0;
  }
  // Created before the generator, because the stop callback gives this semaphore and must find it
  // in place whenever the thread ends.
  self->semaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  if (self->semaphore == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "binary semaphore");
    PRESEventThread_finalize(self, worker);
    return 0;
  }
  // Both listeners are filled in before the generator exists, as its thread may call them from
  // then on. The record itself is the callback's parameter.
  self->generatorListener = {&PRESEventThread_onStoppedEvent, self, nullptr, nullptr};
  self->eventListener.onEvent = handler;
  self->generator = QEXEventActiveGenerator_new(name, workerFactory, clock, self->timer, &self->generatorListener,
                                                property, threadFactory, worker);
  if (self->generator == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "event generator");
    PRESEventThread_finalize(self, worker);
    return 0;
  }
  self->storageCompareLength = storageCompareLength;
  // The caller that started the thread is the first user. With two more users the count is 3, and
  // the third decrease is the one that returns 1.
  self->refCount = 1;
  return 1;
}

void PRESEventThread_increaseReferenceCount(PRESEventThread *self) {
  PRES_precondition(SUB, "PRESEventThread_increaseReferenceCount", self == nullptr, "self == (0)", return);
  // The first use is set by the initialization alone; counting cannot bring a thread into being.
  PRES_precondition(SUB, "PRESEventThread_increaseReferenceCount", self->refCount == 0, "self->refCount == 0",
                    return);
  ++self->refCount;
}

int PRESEventThread_decreaseReference(PRESEventThread *self) {
  PRES_precondition(SUB, "PRESEventThread_decreaseReference", self == nullptr || self->refCount <= 0,
                    "self == (0) || self->refCount <= 0", return 0);
  // Reaching 0 stops nothing here; the caller acts on the 1. Going from 2 to 1 returns 0, as does
  // a refused call.
  return --self->refCount == 0 ? 1 : 0;
}

int32_t PRESEventThread_getReferenceCount(const PRESEventThread *self) { return self == nullptr ? 0 : self->refCount; }

int PRESEventThread_postEvent(PRESEventThread *self, const QEXNtpTime *wakeupTime, const QEXNtpTime *snooze,
                              const QEXEventGeneratorListenerStorage *storage) {
  const char *const METHOD = "PRESEventThread_postEvent";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == (0)", return 0);
  PRES_precondition(SUB, METHOD, wakeupTime == nullptr, "wakeupTime == (0)", return 0);
  PRES_precondition(SUB, METHOD, snooze == nullptr, "snooze == (0)", return 0);
  PRES_precondition(SUB, METHOD, storage == nullptr, "storage == (0)", return 0);
  PRES_precondition(SUB, METHOD, self->generator == nullptr, "self->generator == (0)", return 0);
  // Every event carries the handler given at initialization, so events differ only by their times
  // and storage.
  return self->generator->postEvent(self->generator, wakeupTime, snooze, &self->eventListener, storage,
                                    self->storageCompareLength) != 0
             ? 1
             : 0;
}

void PRESEventThread_onStoppedEvent(QEXEventActiveGenerator * /*generator*/, void *onStoppedParam,
                                    REDAWorker * /*worker*/) {
  PRES_precondition(SUB, "PRESEventThread_onStoppedEvent", onStoppedParam == nullptr, "onStoppedParam == (0)",
                    return);
  auto *self = static_cast<PRESEventThread *>(onStoppedParam);
  // A binary semaphore keeps a give until it is taken, so the thread may end before anyone has
  // begun to wait.
  if (QEXOsapiSemaphore_give(self->semaphore) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    PRES_logError(SUB, "PRESEventThread_onStoppedEvent", &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  }
}

int PRESEventThread_shutdown(PRESEventThread *self, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESEventThread_shutdown", self == nullptr, "self == (0)", return 0);
  if (self->generator == nullptr) return 1;
  // Success means that the stop was accepted, not that the thread has ended;
  // PRESEventThread_waitForShutdown tells that.
  if (!QEXEventActiveGenerator_shutdown(self->generator, worker)) {
    PRES_logError(SUB, "PRESEventThread_shutdown", &QEX_LOG_DESTRUCTION_FAILURE_s, "event generator");
    return 0;
  }
  return 1;
}

int PRESEventThread_waitForShutdown(PRESEventThread *self, const QEXNtpTime *timeout) {
  const char *const METHOD = "PRESEventThread_waitForShutdown";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == (0)", return 0);
  if (self->generator == nullptr || self->semaphore == nullptr) return 1;
  // A null time-out waits until the thread has given the semaphore on its way out.
  const QEXOsapiSemaphoreStatus status = QEXOsapiSemaphore_take(self->semaphore, timeout);
  if (status == QEX_OSAPI_SEMAPHORE_STATUS_OK) return 1;
  if (status == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT) {
    PRES_logError(SUB, METHOD, &WAIT_TIMED_OUT, "wait for shutdown timed out");
  } else {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
  }
  return 0;
}

int PRESEventThread_finalize(PRESEventThread *self, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESEventThread_finalize", self == nullptr, "self == (0)", return 0);
  // The generator goes first because it works with the timer and its stop callback uses the
  // semaphore. Each pointer is nulled after its deletion, so a repeated call does nothing and a
  // half-built record can be released from a failed initialization.
  if (self->generator != nullptr) {
    QEXEventActiveGenerator_delete(self->generator, worker);
    self->generator = nullptr;
  }
  if (self->timer != nullptr) {
    QEXEventSmartTimer_delete(self->timer);
    self->timer = nullptr;
  }
  if (self->semaphore != nullptr) {
    QEXOsapiSemaphore_delete(self->semaphore);
    self->semaphore = nullptr;
  }
  return 1;
}

int PRESEventThread_stop(PRESEventThread *self, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESEventThread_stop", self == nullptr, "self == (0)", return 0);
  if (self->generator == nullptr) return PRESEventThread_finalize(self, worker);
  // The && matters: after a refused shutdown the wait is skipped, since a wait without limit might
  // never see a give.
  const int stopped = PRESEventThread_shutdown(self, worker) && PRESEventThread_waitForShutdown(self, nullptr);
  if (!stopped) {
    // A thread that did not stop keeps what it runs on: freeing it would leave the thread on freed
    // memory.
    return 0;
  }
  return PRESEventThread_finalize(self, worker);
}
