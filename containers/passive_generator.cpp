/*
 * Queues timed events from callers and fires the due ones only when its owner asks. postEvent adds
 * to the lists under the mutex, with events drawn from one pool. A fire cycle reads the clock,
 * gathers due events into firingList under the mutex, runs the listeners with it released, then
 * takes it again to reschedule. The constructor and QEXEventPassiveGenerator_delete share the
 * cleanup, so a half-built generator is torn down by the same code as a finished one.
 */
#include "containers/passive_generator.h"

#include "platform/heap.h"

const QEXEventPassiveGeneratorProperty QEX_EVENT_PASSIVE_GENERATOR_PROPERTY_DEFAULT = {QEX_EVENT_POOL_GROWTH_DEFAULT};

namespace {

constexpr uint32_t SUB = QEXEventLog_SUBMODULE_PASSIVE_GENERATOR;

// Any status other than OK counts as failure, and the callers then leave without touching the
// lists.
bool takeMutex(QEXOsapiSemaphore *mutex) {
  return QEXOsapiSemaphore_take(mutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
}

bool giveMutex(QEXOsapiSemaphore *mutex) { return QEXOsapiSemaphore_give(mutex) == QEX_OSAPI_SEMAPHORE_STATUS_OK; }

}  // namespace

QEXEventPassiveGenerator *QEXEventPassiveGenerator_new(QEXClock *clock, const QEXEventPassiveGeneratorProperty *property) {
  const char *const METHOD_NAME = "QEXEventPassiveGenerator_new";
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME, clock == nullptr, return nullptr);
  QEXEventPassiveGenerator *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXEventPassiveGenerator", QEXEventLog_g_module, SUB,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  me->property = property != nullptr ? *property : QEX_EVENT_PASSIVE_GENERATOR_PROPERTY_DEFAULT;
  // Both lists are set up before anything that can fail later, because delete walks them as soon
  // as a pool exists, as it does when creating the mutex fails.
  REDAInlineList_init(&me->eventList);
  REDAInlineList_init(&me->firingList);
  REDAFastBufferPoolProperty poolProperty = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  // Only the growth settings come from the caller's property; the rest of the pool's properties
  // keep their defaults.
  poolProperty.growth = me->property.eventPoolGrowth;
  me->eventPool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(QEXEventGeneratorEvent)),
                                         static_cast<int32_t>(alignof(QEXEventGeneratorEvent)), &poolProperty);
  if (me->eventPool == nullptr) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "fastBufferPool");
    QEXEventPassiveGenerator_delete(me);
    return nullptr;
  }
  me->mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->mutex == nullptr) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "mutex");
    QEXEventPassiveGenerator_delete(me);
    return nullptr;
  }
  // The generator keeps this pointer and delete does not release the clock, so the clock must
  // outlive the generator.
  me->clock = clock;
  // Callers that hold only the QEXEventGenerator base reach this implementation through the
  // pointer.
  me->postEvent = QEXEventPassiveGenerator_postEvent;
  return me;
}

int32_t QEXEventPassiveGenerator_postEvent(QEXEventGenerator *generator, const QEXNtpTime *time,
                                           const QEXNtpTime *snooze, QEXEventGeneratorListener *listener,
                                           const QEXEventGeneratorListenerStorage *listenerStorage,
                                           int32_t storageLength) {
  const char *const METHOD_NAME = "QEXEventPassiveGenerator_postEvent";
  if (!QEXEventGenerator_checkPostArguments(METHOD_NAME, SUB, generator, time, snooze, listener, listenerStorage)) {
    return 0;
  }
  // The cast holds only for a generator that really is a QEXEventPassiveGenerator; it comes after
  // the argument check and is not itself checked.
  auto *me = static_cast<QEXEventPassiveGenerator *>(generator);
  if (!takeMutex(me->mutex)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return 0;
  }
  // The search runs only for a positive identifying length.
  QEXEventGeneratorEvent *event =
      QEXEventGenerator_postEA(METHOD_NAME, SUB, me->eventPool, &me->eventList, &me->firingList, time, snooze,
                               listener, listenerStorage, storageLength > 0 ? storageLength : 0);
  if (!giveMutex(me->mutex)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return 0;
  }
  // The event is only tested for null here. With the mutex released another thread may already be
  // working on it, so it must not be dereferenced.
  return event != nullptr ? 1 : 0;
}

int32_t QEXEventPassiveGenerator_fire(QEXEventPassiveGenerator *generator, REDAWorker *worker) {
  const char *const METHOD_NAME = "QEXEventPassiveGenerator_fire";
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME, generator == nullptr, return 0);
  // The time is read once and used for both gathering and firing, so the whole cycle works with a
  // single moment.
  QEXNtpTime now;
  if (!generator->clock->getTime(generator->clock, &now)) {
    // Without a time nothing can be known to be due: nothing fires in this cycle.
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD_NAME, &QEXEvent_LOG_GET_TIME_FAILURE);
    return 0;
  }
  if (!takeMutex(generator->mutex)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return 0;
  }
  QEXEventGenerator_gatherEA(&generator->eventList, &generator->firingList, now, nullptr);
  if (!giveMutex(generator->mutex)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return 0;
  }
  // The mutex is free while listeners run, because a listener may call postEvent, which takes the
  // same mutex. firingList is used here without it, which is why two fire calls must not overlap.
  QEXEventGenerator_fireList(&generator->firingList, now, nullptr, false, worker);
  if (!takeMutex(generator->mutex)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    // From here on a result of 0 does not mean that nothing fired, as the listeners have already
    // had their turn.
    return 0;
  }
  // The mutex is needed again because eventList and the pool are also used by postEvent on other
  // threads.
  QEXEventGenerator_rescheduleEA(&generator->eventList, &generator->firingList, generator->eventPool);
  if (!giveMutex(generator->mutex)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return 0;
  }
  return 1;
}

// Null is accepted and ignored. The mutex is not taken, so the caller must make sure that no
// thread is still posting or firing.
void QEXEventPassiveGenerator_delete(QEXEventPassiveGenerator *generator) {
  if (generator == nullptr) {
    return;
  }
  // Events from both lists go back before the pool itself is deleted below; the other order would
  // hand them to a pool that is gone.
  if (generator->eventPool != nullptr) {
    QEXEventGenerator_returnAllEA(&generator->eventList, generator->eventPool);
    QEXEventGenerator_returnAllEA(&generator->firingList, generator->eventPool);
  }
  if (generator->mutex != nullptr) {
    QEXOsapiSemaphore_delete(generator->mutex);
  }
  if (generator->eventPool != nullptr) {
    REDAFastBufferPool_delete(generator->eventPool);
  }
  // The structure goes last, since the steps above still read its fields.
  QEXOsapiHeap_freeStructure(generator);
}
