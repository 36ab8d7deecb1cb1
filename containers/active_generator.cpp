#include "containers/active_generator.h"

#include <cstdio>
#include <cstring>

#include "platform/heap.h"

const QEXEventActiveGeneratorProperty QEX_EVENT_ACTIVE_GENERATOR_PROPERTY_DEFAULT = {
    QEX_EVENT_POOL_GROWTH_DEFAULT, 0, -1, 0x12, {}, 0, 0, 0};

namespace {

constexpr uint32_t SUB = QEXEventLog_SUBMODULE_ACTIVE_GENERATOR;

bool takeMutex(QEXOsapiSemaphore *mutex) {
  return QEXOsapiSemaphore_take(mutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
}

bool giveMutex(QEXOsapiSemaphore *mutex) { return QEXOsapiSemaphore_give(mutex) == QEX_OSAPI_SEMAPHORE_STATUS_OK; }

// Frees what creation has built so far; the thread, when there is one, has stopped or is joined
// here.
void releaseGenerator(QEXEventActiveGenerator *me) {
  if (me->thread != nullptr) {
    if (me->thread->thread != nullptr) {
      // The default factory's destroy waits for the thread's end, so the worker below is no longer
      // in use when it goes.
      QEXOsapiThreadFactory_destroyThread(me->threadFactory, me->thread->thread);
    }
    if (me->thread->worker != nullptr) {
      REDAWorkerFactory_destroyWorker(me->workerFactory, me->thread->worker);
    }
    QEXOsapiHeap_freeStructure(me->thread);
    me->thread = nullptr;
  }
  if (me->ownsThreadFactory && me->threadFactory != nullptr) {
    QEXOsapiThreadFactory_delete(me->threadFactory);
  }
  me->threadFactory = nullptr;
  if (me->eventPool != nullptr) {
    QEXEventGenerator_returnAllEA(&me->eventList, me->eventPool);
    QEXEventGenerator_returnAllEA(&me->firingList, me->eventPool);
  }
  if (me->mutex != nullptr) {
    QEXOsapiSemaphore_delete(me->mutex);
  }
  if (me->eventPool != nullptr) {
    REDAFastBufferPool_delete(me->eventPool);
  }
  if (me->syncSemaphore != nullptr) {
    QEXOsapiSemaphore_delete(me->syncSemaphore);
  }
  QEXOsapiHeap_freeStructure(me);
}

}  // namespace

const char *QEXEventActiveGenerator_getName(const QEXEventActiveGenerator *generator) {
  if (generator == nullptr || generator->thread == nullptr) {
    return nullptr;
  }
  return generator->thread->worker != nullptr ? generator->thread->worker->_name : nullptr;
}

QEXEventActiveGenerator *QEXEventActiveGenerator_new(const char *name, REDAWorkerFactory *workerFactory,
                                                     QEXClock *clock, QEXEventTimer *timer,
                                                     QEXEventActiveGeneratorListener *listener,
                                                     const QEXEventActiveGeneratorProperty *property,
                                                     QEXOsapiThreadFactory *threadFactory, REDAWorker * /*worker*/) {
  const char *const METHOD_NAME = "QEXEventActiveGenerator_new";
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME,
                            workerFactory == nullptr || clock == nullptr || timer == nullptr || listener == nullptr,
                            return nullptr);
  QEXEventActiveGenerator *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXEventActiveGenerator", QEXEventLog_g_module, SUB,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  me->state.store(QEX_EVENT_THREAD_STATE_STOPPED, std::memory_order_relaxed);
  me->listener = listener;
  me->workerFactory = workerFactory;
  REDAInlineList_init(&me->eventList);
  REDAInlineList_init(&me->firingList);
  me->clock = clock;
  me->timer = timer;
  me->wakeupTime = QEXNtpTime{0, 0};
  me->isFiring = 0;

  const char *failure = nullptr;
  char threadName[QEX_EVENT_ACTIVE_GENERATOR_NAME_LENGTH_MAX + 1];
  me->property = property != nullptr ? *property : QEX_EVENT_ACTIVE_GENERATOR_PROPERTY_DEFAULT;
  me->threadFactory = QEXEventThread_assertThreadFactory(threadFactory, &me->ownsThreadFactory);
  if (me->threadFactory == nullptr) {
    failure = "thread factory";
  }
  if (failure == nullptr) {
    REDAFastBufferPoolProperty poolProperty = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    poolProperty.growth = me->property.eventPoolGrowth;
    me->eventPool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(QEXEventGeneratorEvent)),
                                           static_cast<int32_t>(alignof(QEXEventGeneratorEvent)), &poolProperty);
    if (me->eventPool == nullptr) {
      failure = "fast buffer pool";
    }
  }
  if (failure == nullptr) {
    me->mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
    if (me->mutex == nullptr) {
      failure = "mutex";
    }
  }
  if (failure == nullptr) {
    me->syncSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
    if (me->syncSemaphore == nullptr) {
      failure = "synchronization semaphore";
    }
  }
  if (failure != nullptr) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, failure);
    releaseGenerator(me);
    return nullptr;
  }
  if (QEXOsapiHeap_allocateStructureOrLog(&me->thread, "struct QEXEventActiveGeneratorThread", QEXEventLog_g_module,
                                          SUB, METHOD_NAME) == nullptr) {
    releaseGenerator(me);
    return nullptr;
  }
  me->thread->generator = me;

  if (name != nullptr) {
    if (std::strlen(name) > static_cast<size_t>(QEX_EVENT_ACTIVE_GENERATOR_NAME_LENGTH_MAX)) {
      QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_s,
                  "active generator name too long");
      releaseGenerator(me);
      return nullptr;
    }
    std::snprintf(threadName, sizeof threadName, "%s", name);
  } else {
    QEXEventThread_formatName(threadName, sizeof threadName, "rEvt", me->property.domainId,
                              me->property.participantId, me->property.participantIdIsIndex);
  }
  me->thread->worker = REDAWorkerFactory_createWorker(workerFactory, threadName);
  if (me->thread->worker == nullptr) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, threadName);
    releaseGenerator(me);
    return nullptr;
  }

  me->state.store(QEX_EVENT_THREAD_STATE_CREATED, std::memory_order_release);
  QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME, &QEXEvent_LOG_THREAD_STARTING_UP_sdd,
              threadName, me->property.threadPriority, me->property.threadStackSize);
  me->thread->thread = QEXOsapiThreadFactory_createThread(
      me->threadFactory, threadName, me->property.threadPriority, me->property.threadOptions,
      me->property.threadStackSize, &me->property.threadCpuBitmap, QEXEventActiveGeneratorThread_loop, me->thread);
  if (me->thread->thread == nullptr) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, threadName);
    me->state.store(QEX_EVENT_THREAD_STATE_STOPPED, std::memory_order_release);
    releaseGenerator(me);
    return nullptr;
  }
  if (QEXOsapiSemaphore_take(me->syncSemaphore, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    // The thread was started: stop it (it leaves its loop at once when it had not yet begun)
    // and join it before the generator goes.
    me->state.store(QEX_EVENT_THREAD_STATE_SHUTTING_DOWN, std::memory_order_release);
    me->timer->wakeup(me->timer);
    releaseGenerator(me);
    return nullptr;
  }
  me->postEvent = QEXEventActiveGenerator_postEvent;
  return me;
}

int32_t QEXEventActiveGenerator_postEvent(QEXEventGenerator *generator, const QEXNtpTime *time,
                                          const QEXNtpTime *snooze, QEXEventGeneratorListener *listener,
                                          const QEXEventGeneratorListenerStorage *listenerStorage,
                                          int32_t storageLength) {
  const char *const METHOD_NAME = "QEXEventActiveGenerator_postEvent";
  if (!QEXEventGenerator_checkPostArguments(METHOD_NAME, SUB, generator, time, snooze, listener, listenerStorage)) {
    return 0;
  }
  auto *me = static_cast<QEXEventActiveGenerator *>(generator);
  if (!takeMutex(me->mutex)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return 0;
  }
  QEXEventGeneratorEvent *event = QEXEventGenerator_postEA(METHOD_NAME, SUB, me->eventPool, &me->eventList,
                                                           &me->firingList, time, snooze, listener, listenerStorage,
                                                           storageLength);
  if (event == nullptr) {
    giveMutex(me->mutex);
    return 0;
  }
  bool wake = false;
  if (QEXNtpTime_compare(event->deadline, me->wakeupTime) < 0) {
    me->wakeupTime = event->deadline;
    // While the thread fires it compares its next time with wakeupTime when it reschedules.
    wake = me->isFiring == 0;
  }
  if (!giveMutex(me->mutex)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return 0;
  }
  if (wake && !me->timer->wakeup(me->timer)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "wakeup");
    return 0;
  }
  return 1;
}

void *QEXEventActiveGeneratorThread_loop(void *param) {
  const char *const METHOD_NAME = "QEXEventActiveGeneratorThread_loop";
  auto *record = static_cast<QEXEventActiveGeneratorThread *>(param);
  QEXEventActiveGenerator *me = record->generator;
  REDAWorker *worker = record->worker;
  const char *name = REDAWorker_getLogName(worker);

  // A creator that gave up waiting for this thread has already asked it to stop.
  int32_t expected = QEX_EVENT_THREAD_STATE_CREATED;
  me->state.compare_exchange_strong(expected, QEX_EVENT_THREAD_STATE_RUNNING, std::memory_order_acq_rel);
  bool run = true;
  if (QEXOsapiSemaphore_give(me->syncSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    run = false;
  }
  if (run) {
    QEXEventThread_begin(worker, SUB, METHOD_NAME);
    if (me->listener->onStarted != nullptr) {
      me->listener->onStarted(me, me->listener->onStartedParam, worker);
    }
    if (!me->timer->start(me->timer)) {
      QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "start timer");
      run = false;
    }
  }
  while (run && (me->state.load(std::memory_order_acquire) & QEX_EVENT_THREAD_STATE_RUNNING) != 0) {
    // Gather.
    QEXNtpTime nextTime = QEX_EVENT_TIME_INFINITE;
    QEXNtpTime now;
    if (!me->clock->getTime(me->clock, &now)) {
      QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXEvent_LOG_GET_TIME_FAILURE);
      break;
    }
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD_NAME, &QEXEvent_LOG_GATHERING_s, name);
    if (!takeMutex(me->mutex)) {
      QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
      break;
    }
    QEXEventGenerator_gatherEA(&me->eventList, &me->firingList, now, &nextTime);
    me->wakeupTime = nextTime;
    me->isFiring = 1;
    if (!giveMutex(me->mutex)) {
      QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
      break;
    }

    // Fire, without the mutex.
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD_NAME, &QEXEvent_LOG_FIRING_s, name);
    QEXEventGenerator_fireList(&me->firingList, now, &nextTime, true, worker);

    // Reschedule.
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD_NAME, &QEXEvent_LOG_RESCHEDULING_s, name);
    if (!takeMutex(me->mutex)) {
      QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
      break;
    }
    QEXEventGenerator_rescheduleEA(&me->eventList, &me->firingList, me->eventPool);
    if (QEXNtpTime_compare(nextTime, me->wakeupTime) < 0) {
      me->wakeupTime = nextTime;
    } else {
      // A post during the firing phase may have lowered the wake-up time.
      nextTime = me->wakeupTime;
      if (QEXNtpTime_compare(nextTime, now) < 0) {
        nextTime = now;
        me->wakeupTime = now;
      }
    }
    me->isFiring = 0;
    if (!giveMutex(me->mutex)) {
      QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
      break;
    }

    // Sleep until the next deadline.
    QEXNtpTime sleepTime = {0, 0};
    if (now.sec != QEX_NTP_TIME_SEC_MAX) {
      sleepTime = QEXNtpTime_subtract(nextTime, now);
    }
    if (sleepTime.sec < 0 || (sleepTime.sec == 0 && sleepTime.frac == 0)) {
      continue;
    }
    if (!QEXEventThread_sleep(me->timer, sleepTime, name, SUB, METHOD_NAME)) {
      break;
    }
  }
  QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME, &QEX_LOG_STOPPED_s, name);
  me->state.store(QEX_EVENT_THREAD_STATE_STOPPED, std::memory_order_release);
  if (me->listener->onStopped != nullptr) {
    me->listener->onStopped(me, me->listener->onStoppedParam, worker);
  }
  return nullptr;
}

int32_t QEXEventActiveGenerator_shutdown(QEXEventActiveGenerator *generator, REDAWorker *worker) {
  const char *const METHOD_NAME = "QEXEventActiveGenerator_shutdown";
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME, generator == nullptr, return 0);
  int32_t state = generator->state.load(std::memory_order_acquire);
  if (state == QEX_EVENT_THREAD_STATE_STOPPED) {
    return 1;
  }
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME, state != QEX_EVENT_THREAD_STATE_RUNNING,
                            return 0);
  if (worker != nullptr) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME, &QEXEvent_LOG_SHUTTING_DOWN_s,
                REDAWorker_getLogName(worker));
  }
  // The thread may leave its loop on a failure meanwhile; its stopped state is then kept.
  if (!generator->state.compare_exchange_strong(state, QEX_EVENT_THREAD_STATE_SHUTTING_DOWN,
                                                std::memory_order_acq_rel)) {
    return 1;
  }
  if (!generator->timer->wakeup(generator->timer)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "wakeup");
    return 0;
  }
  return 1;
}

void QEXEventActiveGenerator_delete(QEXEventActiveGenerator *generator, REDAWorker * /*worker*/) {
  const char *const METHOD_NAME = "QEXEventActiveGenerator_delete";
  if (generator == nullptr) {
    return;
  }
  const int32_t state = generator->state.load(std::memory_order_acquire);
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME,
                            state == QEX_EVENT_THREAD_STATE_RUNNING || state == QEX_EVENT_THREAD_STATE_SHUTTING_DOWN,
                            return);
  releaseGenerator(generator);
}
