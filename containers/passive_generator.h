// The passive event generator: an event generator without a thread. Its owner calls
// QEXEventPassiveGenerator_fire whenever it wants the due events fired, on the calling thread; the
// owner serialises fire (two threads must not fire one generator at once). Posts may come from any
// thread, a listener running in fire included.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "containers/worker.h"
#include "platform/clock.h"
#include "platform/semaphore.h"

struct QEXEventPassiveGeneratorProperty {
  REDAFastBufferPoolGrowthProperty eventPoolGrowth;  // 100, -1, -1
};

extern const QEXEventPassiveGeneratorProperty QEX_EVENT_PASSIVE_GENERATOR_PROPERTY_DEFAULT;

// postEvent comes first (the QEXEventGenerator interface).
struct QEXEventPassiveGenerator : QEXEventGenerator {
  REDAFastBufferPool *eventPool;
  REDAInlineList eventList;   // pending events, newest at the front
  REDAInlineList firingList;  // the events of the cycle being fired
  QEXOsapiSemaphore *mutex;   // guards both lists
  QEXClock *clock;
  QEXEventPassiveGeneratorProperty property;
};

QEXEventPassiveGenerator *QEXEventPassiveGenerator_new(QEXClock *clock, const QEXEventPassiveGeneratorProperty *property);
int32_t QEXEventPassiveGenerator_postEvent(QEXEventGenerator *generator, const QEXNtpTime *time,
                                           const QEXNtpTime *snooze, QEXEventGeneratorListener *listener,
                                           const QEXEventGeneratorListenerStorage *listenerStorage,
                                           int32_t storageLength);
// Fires every due event once, on the calling thread. 0 when the clock can't be read (nothing is
// fired then) or the mutex fails.
int32_t QEXEventPassiveGenerator_fire(QEXEventPassiveGenerator *generator, REDAWorker *worker);
void QEXEventPassiveGenerator_delete(QEXEventPassiveGenerator *generator);
