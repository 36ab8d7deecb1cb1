// Event generators: timed events posted with an absolute time, a snooze (how late the event may
// fire), a listener and 32 bytes of listener storage. When its time has come the generator calls
// the listener's onEvent; a nonzero result keeps the event, rescheduled at the time and snooze
// the listener gives back, 0 drops it.
//
// QEXEventGenerator is the common interface, a record whose only public slot is postEvent. The
// active generator (containers/active_generator.h) fires on a thread of its own; the passive one
// (containers/passive_generator.h) fires when its owner asks. Both keep their events alike: an
// unsorted pending list, a firing list, a pool of event records and one mutex.
//
// This header also holds the timer interface that event threads sleep on and the messages of the
// event machinery module.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/worker.h"
#include "platform/log.h"
#include "platform/ntp_time.h"
#include "platform/thread_factory.h"

// Submodule bits of the event machinery module's mask pair.
enum : uint32_t {
  QEXEventLog_SUBMODULE_SMART_TIMER = 0x02,
  QEXEventLog_SUBMODULE_GENERATOR = 0x04,
  QEXEventLog_SUBMODULE_PASSIVE_GENERATOR = 0x08,
  QEXEventLog_SUBMODULE_ACTIVE_GENERATOR = 0x10,
  QEXEventLog_SUBMODULE_ACTIVE_DATABASE = 0x20,
};

// Event machinery messages (module 0x06).
extern const QEXLogMessage QEXEvent_LOG_THREAD_STARTING_UP_sdd;     // "event thread starting up: name=%s, priority=%d, stack=%dB\n"
extern const QEXLogMessage QEXEvent_LOG_GC_THREAD_STARTING_UP_sdd;  // "database gc thread starting up: name=%s, priority=%d, stack=%dB\n"
extern const QEXLogMessage QEXEvent_LOG_GATHERING_s;                // "%s gathering events\n"
extern const QEXLogMessage QEXEvent_LOG_FIRING_s;                   // "%s firing events\n"
extern const QEXLogMessage QEXEvent_LOG_RESCHEDULING_s;             // "%s rescheduling events\n"
extern const QEXLogMessage QEXEvent_LOG_SLEEPING_ss;                // "%s sleeping %s\n"
extern const QEXLogMessage QEXEvent_LOG_SHUTTING_DOWN_s;            // "%s shutting down\n"
extern const QEXLogMessage QEXEvent_LOG_COLLECTING_GARBAGE_s;       // "%s collecting garbage\n"
extern const QEXLogMessage QEXEvent_LOG_GET_TIME_FAILURE;           // "!getTime\n"

// States of the objects that own a thread (bit values: the thread loops while bit 0x1 is set).
enum : int32_t {
  QEX_EVENT_THREAD_STATE_CREATED = 0,
  QEX_EVENT_THREAD_STATE_RUNNING = 1,
  QEX_EVENT_THREAD_STATE_SHUTTING_DOWN = 4,
  QEX_EVENT_THREAD_STATE_STOPPED = 8,
};

// The infinite core time.
constexpr QEXNtpTime QEX_EVENT_TIME_INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// Listener storage: 32 bytes owned by the poster's layout. Every post copies all of it into the
// event; the storage length of a post says how many leading bytes identify the event.
constexpr int32_t QEX_EVENT_LISTENER_STORAGE_SIZE = 32;
struct QEXEventGeneratorListenerStorage {
  union {
    uint32_t field[8];
    void *pointer[QEX_EVENT_LISTENER_STORAGE_SIZE / sizeof(void *)];
  };
};
static_assert(sizeof(QEXEventGeneratorListenerStorage) == QEX_EVENT_LISTENER_STORAGE_SIZE);

struct QEXEventGeneratorListener;

// Called when the event's time has come. newTime and newSnooze must be written when the result is
// nonzero (the active generator presets newSnooze to the current snooze); changes to the storage
// stay with the event.
typedef int32_t (*QEXEventGeneratorListenerOnEventFunction)(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                            QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                            const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                            QEXEventGeneratorListenerStorage *listenerStorage,
                                                            REDAWorker *worker);

// The poster's listener; the poster may extend it with its own data behind onEvent.
struct QEXEventGeneratorListener {
  QEXEventGeneratorListenerOnEventFunction onEvent;
};

struct QEXEventGenerator;

typedef int32_t (*QEXEventGeneratorPostEventFunction)(QEXEventGenerator *generator, const QEXNtpTime *time,
                                                      const QEXNtpTime *snooze, QEXEventGeneratorListener *listener,
                                                      const QEXEventGeneratorListenerStorage *listenerStorage,
                                                      int32_t storageLength);

// The common interface: posters reach a generator only through this slot,
// generator->postEvent(generator, &time, &snooze, &listener, &storage, length).
struct QEXEventGenerator {
  QEXEventGeneratorPostEventFunction postEvent;
};

// One event, a buffer of its generator's event pool.
struct QEXEventGeneratorEvent {
  REDAInlineListNode node;  // in the pending list or the firing list
  QEXNtpTime deadline;      // time + snooze; infinite when either is infinite or the sum overflows
  QEXNtpTime time;
  QEXNtpTime snooze;
  QEXEventGeneratorListener *listener;
  QEXEventGeneratorListenerStorage listenerStorage;
  // 1 keep after firing, 0 drop at the end of the current cycle. A poster clears it, under the
  // generator's mutex, while the firing thread reads it without the mutex: both go through
  // std::atomic_ref.
  int32_t valid;
  // The storage the listener works on while the event fires: posters compare listenerStorage of
  // firing events under the mutex, so the listener's changes are copied back only when the
  // firing list is taken apart, under the mutex.
  QEXEventGeneratorListenerStorage firingStorage;
};

// The timer an event thread sleeps on: three operations in this slot order, each given the timer.
struct QEXEventTimer;
typedef int32_t (*QEXEventTimerStartFunction)(QEXEventTimer *timer);
typedef int32_t (*QEXEventTimerSleepFunction)(QEXEventTimer *timer, const QEXNtpTime *duration);
typedef int32_t (*QEXEventTimerWakeupFunction)(QEXEventTimer *timer);
struct QEXEventTimer {
  QEXEventTimerStartFunction start;
  QEXEventTimerSleepFunction sleep;  // returns when the duration has passed or wakeup was called
  QEXEventTimerWakeupFunction wakeup;
};

// The growth of an event pool (initial, maximal, increment; negative maximal is unlimited).
constexpr REDAFastBufferPoolGrowthProperty QEX_EVENT_POOL_GROWTH_DEFAULT = {100, -1, -1};

// Takes a record from the pool and fills it (valid 1). Null when any argument is missing or the
// pool has no record left.
QEXEventGeneratorEvent *QEXEventGenerator_createEvent(REDAFastBufferPool *eventPool, const QEXNtpTime *time,
                                                      const QEXNtpTime *snooze, QEXEventGeneratorListener *listener,
                                                      const QEXEventGeneratorListenerStorage *listenerStorage);
// The first event of the list, from the front, of that listener whose first storageLength bytes
// of storage equal those given (0 matches any event of the listener). The caller holds the
// generator's mutex. A length above 32 is a precondition failure and finds nothing.
QEXEventGeneratorEvent *QEXEventGenerator_findEventInListEA(REDAInlineList *list, QEXEventGeneratorListener *listener,
                                                            const QEXEventGeneratorListenerStorage *listenerStorage,
                                                            int32_t storageLength);

// Helpers shared by the generators and the threads of the event machinery.
// time + snooze with the carry out of the fraction; infinite when either seconds are infinite or
// the seconds overflow.
QEXNtpTime QEXEventGenerator_computeDeadline(const QEXNtpTime &time, const QEXNtpTime &snooze);
// Sets the event's time, snooze and deadline.
void QEXEventGeneratorEvent_setTime(QEXEventGeneratorEvent *event, const QEXNtpTime &time, const QEXNtpTime &snooze);
// Prints a core time as "{%08x,%08X}" into text (at least 24 characters).
void QEXEventGenerator_timeToString(char *text, int32_t size, const QEXNtpTime &time);
// The argument checks that every postEvent makes.
bool QEXEventGenerator_checkPostArguments(const char *methodName, uint32_t submodule, QEXEventGenerator *generator,
                                          const QEXNtpTime *time, const QEXNtpTime *snooze,
                                          QEXEventGeneratorListener *listener,
                                          const QEXEventGeneratorListenerStorage *listenerStorage);
// Steps of a post shared by both generators, run under the generator's mutex: moves the event that
// the identifying prefix finds in the pending list, marks one found in the firing list as not
// valid, or adds a new event to the front of the pending list. Null when no record can be had.
QEXEventGeneratorEvent *QEXEventGenerator_postEA(const char *methodName, uint32_t submodule, REDAFastBufferPool *pool,
                                                 REDAInlineList *eventList, REDAInlineList *firingList,
                                                 const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                 QEXEventGeneratorListener *listener,
                                                 const QEXEventGeneratorListenerStorage *listenerStorage,
                                                 int32_t storageLength);
// Moves every event of eventList whose time is not later than now to the front of firingList; the
// others lower *nextTime to their deadline (when nextTime is given).
void QEXEventGenerator_gatherEA(REDAInlineList *eventList, REDAInlineList *firingList, const QEXNtpTime &now,
                                QEXNtpTime *nextTime);
// Calls the listener of every event of firingList, front to back, without the mutex. Kept events
// get their new time; *nextTime is lowered to their new deadlines. presetSnooze: newSnooze starts
// as the event's snooze.
void QEXEventGenerator_fireList(REDAInlineList *firingList, const QEXNtpTime &now, QEXNtpTime *nextTime,
                                bool presetSnooze, REDAWorker *worker);
// Takes firingList apart, front to back: valid events go to the front of eventList with the
// storage their listener left, the others back to the pool.
void QEXEventGenerator_rescheduleEA(REDAInlineList *eventList, REDAInlineList *firingList, REDAFastBufferPool *pool);
// Returns every event of the list to the pool.
void QEXEventGenerator_returnAllEA(REDAInlineList *list, REDAFastBufferPool *pool);

// Helpers of the threads of the event machinery (event threads, the database cleanup thread).
// "<prefix>%03dp%d" with a participant index, else "<prefix>%03d%x".
void QEXEventThread_formatName(char *out, int32_t size, const char *prefix, int32_t domainId, int32_t participantId,
                               int32_t participantIdIsIndex);
// The given thread factory, or a new default one (then *owned is 1); null when that fails.
QEXOsapiThreadFactory *QEXEventThread_assertThreadFactory(QEXOsapiThreadFactory *given, int32_t *owned);
// How every such thread begins: the advanced logger's thread hook with the thread's worker,
// "created <name>", the thread's name set.
void QEXEventThread_begin(REDAWorker *worker, uint32_t submodule, const char *methodName);
// Sleeps on the timer for the duration, logging "<name> sleeping <duration>" first; false after
// logging a failed sleep.
bool QEXEventThread_sleep(QEXEventTimer *timer, const QEXNtpTime &duration, const char *name, uint32_t submodule,
                          const char *methodName);
