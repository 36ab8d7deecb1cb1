// The active event generator: an event generator with a thread of its own ("rEvt%03dp%d" by
// default) that sleeps on a timer until the earliest deadline, fires every due event and goes back
// to sleep.
//
// The owner stops it with shutdown, which only asks the thread to stop and wakes it; the thread
// reports its end through the listener's onStopped; delete then joins the thread and frees
// everything. Delete is refused while the thread runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "containers/worker.h"
#include "platform/clock.h"
#include "platform/semaphore.h"
#include "platform/thread.h"
#include "platform/thread_factory.h"

struct QEXEventActiveGenerator;

typedef void (*QEXEventActiveGeneratorListenerOnStoppedFunction)(QEXEventActiveGenerator *generator, void *param,
                                                                  REDAWorker *worker);
typedef void (*QEXEventActiveGeneratorListenerOnStartedFunction)(QEXEventActiveGenerator *generator, void *param,
                                                                  REDAWorker *worker);

struct QEXEventActiveGeneratorListener {
  QEXEventActiveGeneratorListenerOnStoppedFunction onStopped;  // may be null
  void *onStoppedParam;
  QEXEventActiveGeneratorListenerOnStartedFunction onStarted;  // may be null
  void *onStartedParam;
};

struct QEXEventActiveGeneratorProperty {
  REDAFastBufferPoolGrowthProperty eventPoolGrowth;  // 100, -1, -1
  int32_t threadPriority;                            // 0
  int32_t threadStackSize;                           // -1: the platform's default
  int32_t threadOptions;                             // 0x12
  QEXOsapiCpuBitmap threadCpuBitmap;                 // all zero
  int32_t domainId;                                  // first number of the default thread name
  int32_t participantId;                             // second number of the default thread name
  int32_t participantIdIsIndex;                      // 1: "rEvt%03dp%d", else "rEvt%03d%x"
};

extern const QEXEventActiveGeneratorProperty QEX_EVENT_ACTIVE_GENERATOR_PROPERTY_DEFAULT;

// The longest name a caller may give.
constexpr int32_t QEX_EVENT_ACTIVE_GENERATOR_NAME_LENGTH_MAX = 48;

// The record handed to the thread.
struct QEXEventActiveGeneratorThread {
  QEXEventActiveGenerator *generator;
  REDAWorker *worker;
  void *thread;  // the thread factory's handle
};

// postEvent comes first (the QEXEventGenerator interface).
struct QEXEventActiveGenerator : QEXEventGenerator {
  REDAFastBufferPool *eventPool;
  REDAInlineList eventList;   // pending events, newest at the front, not sorted
  REDAInlineList firingList;  // the events of the cycle being fired
  QEXNtpTime wakeupTime;      // when the thread is due to wake; under mutex
  QEXOsapiSemaphore *mutex;   // guards both lists, wakeupTime and isFiring
  QEXClock *clock;
  int32_t isFiring;           // 1 while the thread runs listeners without the mutex; under mutex
  QEXEventTimer *timer;
  std::atomic<int32_t> state;  // QEX_EVENT_THREAD_STATE_*
  QEXOsapiThreadFactory *threadFactory;
  int32_t ownsThreadFactory;
  QEXEventActiveGeneratorThread *thread;
  REDAWorkerFactory *workerFactory;
  QEXEventActiveGeneratorListener *listener;
  QEXEventActiveGeneratorProperty property;
  QEXOsapiSemaphore *syncSemaphore;  // binary: the new thread gives it once it runs
};

// name may be null (the default name), at most 48 characters; property null means the defaults;
// threadFactory null makes the default factory, owned by the generator. Returns once the thread
// runs.
QEXEventActiveGenerator *QEXEventActiveGenerator_new(const char *name, REDAWorkerFactory *workerFactory,
                                                     QEXClock *clock, QEXEventTimer *timer,
                                                     QEXEventActiveGeneratorListener *listener,
                                                     const QEXEventActiveGeneratorProperty *property,
                                                     QEXOsapiThreadFactory *threadFactory, REDAWorker *worker);
int32_t QEXEventActiveGenerator_postEvent(QEXEventGenerator *generator, const QEXNtpTime *time,
                                          const QEXNtpTime *snooze, QEXEventGeneratorListener *listener,
                                          const QEXEventGeneratorListenerStorage *listenerStorage,
                                          int32_t storageLength);
// Asks the thread to stop and wakes it; does not wait. 1 at once for a stopped generator; a
// generator that is not running (created, or already shutting down) is a precondition failure.
int32_t QEXEventActiveGenerator_shutdown(QEXEventActiveGenerator *generator, REDAWorker *worker);
// Refused ("!precondition", nothing freed) while the thread runs or shuts down; otherwise joins the
// thread and frees everything. A null generator is ignored.
void QEXEventActiveGenerator_delete(QEXEventActiveGenerator *generator, REDAWorker *worker);
// The thread's name (and its worker's).
const char *QEXEventActiveGenerator_getName(const QEXEventActiveGenerator *generator);
void *QEXEventActiveGeneratorThread_loop(void *param);
