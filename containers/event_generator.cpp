/*
 * Moves timed events through a cycle between two lists. A post puts an event into the pending list
 * or updates it there, gathering moves the due ones to the firing list, firing calls their
 * listeners, and rescheduling puts the kept ones back and returns the rest to the pool. The steps
 * must run in that order, with the mutex held for all but the firing. The valid flag carries the
 * verdict of listener or poster from firing to rescheduling. The remaining functions help the
 * threads that drive such cycles with their names, thread factory, start and sleep.
 */
#include "containers/event_generator.h"

#include "containers/logger.h"

#include <atomic>
#include <cstdio>
#include <cstring>

// The constants are visible to other sources only because the included header declares them extern
// first; a const defined at namespace scope without that would be local to this source. Group and
// number together identify a message within the module, so numbers may restart in each group. The
// letters at the end of a name follow the format's arguments: sdd takes a string and two integers.
#define QEX_EVENT_MESSAGE(NAME, GROUP, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_EVENT, GROUP, NUMBER), FORMAT}
QEX_EVENT_MESSAGE(QEXEvent_LOG_THREAD_STARTING_UP_sdd, 1, 0x000,
                  "event thread starting up: name=%s, priority=%d, stack=%dB\n");
QEX_EVENT_MESSAGE(QEXEvent_LOG_GATHERING_s, 1, 0x001, "%s gathering events\n");
QEX_EVENT_MESSAGE(QEXEvent_LOG_FIRING_s, 1, 0x002, "%s firing events\n");
QEX_EVENT_MESSAGE(QEXEvent_LOG_RESCHEDULING_s, 1, 0x003, "%s rescheduling events\n");
QEX_EVENT_MESSAGE(QEXEvent_LOG_SLEEPING_ss, 1, 0x004, "%s sleeping %s\n");
QEX_EVENT_MESSAGE(QEXEvent_LOG_SHUTTING_DOWN_s, 1, 0x005, "%s shutting down\n");
QEX_EVENT_MESSAGE(QEXEvent_LOG_GET_TIME_FAILURE, 1, 0x006, "!getTime\n");
QEX_EVENT_MESSAGE(QEXEvent_LOG_GC_THREAD_STARTING_UP_sdd, 2, 0x000,
                  "database gc thread starting up: name=%s, priority=%d, stack=%dB\n");
QEX_EVENT_MESSAGE(QEXEvent_LOG_COLLECTING_GARBAGE_s, 2, 0x001, "%s collecting garbage\n");

namespace {

constexpr uint32_t SUB = QEXEventLog_SUBMODULE_GENERATOR;

QEXEventGeneratorEvent *eventOf(REDAInlineListNode *node) {
  // The node is the event's first member.
  return reinterpret_cast<QEXEventGeneratorEvent *>(node);
}

int32_t loadValid(QEXEventGeneratorEvent *event) {
  return std::atomic_ref<int32_t>(event->valid).load(std::memory_order_acquire);
}

void storeValid(QEXEventGeneratorEvent *event, int32_t value) {
  std::atomic_ref<int32_t>(event->valid).store(value, std::memory_order_release);
}

}  // namespace

QEXNtpTime QEXEventGenerator_computeDeadline(const QEXNtpTime &time, const QEXNtpTime &snooze) {
  if (time.sec == QEX_NTP_TIME_SEC_MAX || snooze.sec == QEX_NTP_TIME_SEC_MAX) {
    return QEX_EVENT_TIME_INFINITE;
  }
  // The unsigned sum wraps, and a result smaller than an operand reveals the carry. With fractions
  // 0x80000000 and 0x80000000 the sum is 0, so one second is carried: {1, 0x80000000} plus {0,
  // 0x80000000} gives {2, 0}.
  const uint32_t frac = time.frac + snooze.frac;
  const int64_t carry = (frac < time.frac || frac < snooze.frac) ? 1 : 0;
  // Added in 64 bits, since two large 32-bit seconds would overflow before the range check below
  // could see them.
  const int64_t sec = static_cast<int64_t>(time.sec) + snooze.sec + carry;
  // A sum past the largest time would wrap into the past and have the thread spin; an event that
  // far away is as good as never due.
  if (sec >= QEX_NTP_TIME_SEC_MAX) {
    return QEX_EVENT_TIME_INFINITE;
  }
  return QEXNtpTime{static_cast<int32_t>(sec), frac};
}

// Creation, repeated posts and rescheduling all set times through here, which keeps the stored
// deadline equal to time plus snooze.
void QEXEventGeneratorEvent_setTime(QEXEventGeneratorEvent *event, const QEXNtpTime &time, const QEXNtpTime &snooze) {
  event->time = time;
  event->snooze = snooze;
  event->deadline = QEXEventGenerator_computeDeadline(time, snooze);
}

void QEXEventGenerator_timeToString(char *text, int32_t size, const QEXNtpTime &time) {
  // Seconds are printed as unsigned, so -1 shows as ffffffff; {1, 0x80000000} gives
  // "{00000001,80000000}", which is 19 characters and the terminator.
  std::snprintf(text, static_cast<size_t>(size), "{%08x,%08X}", static_cast<uint32_t>(time.sec), time.frac);
}

QEXEventGeneratorEvent *QEXEventGenerator_createEvent(REDAFastBufferPool *eventPool, const QEXNtpTime *time,
                                                      const QEXNtpTime *snooze, QEXEventGeneratorListener *listener,
                                                      const QEXEventGeneratorListenerStorage *listenerStorage) {
  const char *const METHOD_NAME = "QEXEventGenerator_createEvent";
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME,
                            eventPool == nullptr || time == nullptr || snooze == nullptr || listener == nullptr ||
                                listenerStorage == nullptr,
                            return nullptr);
  auto *event = static_cast<QEXEventGeneratorEvent *>(REDAFastBufferPool_getBuffer(eventPool));
  if (event == nullptr) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "event");
    return nullptr;
  }
  QEXEventGeneratorEvent_setTime(event, *time, *snooze);
  event->listener = listener;
  std::memcpy(&event->listenerStorage, listenerStorage, sizeof event->listenerStorage);
  std::memset(&event->firingStorage, 0, sizeof event->firingStorage);
  // A plain store is enough here, because the record is in no list yet and no other thread can
  // reach it.
  event->valid = 1;
  REDAInlineListNode_init(&event->node);
  return event;
}

QEXEventGeneratorEvent *QEXEventGenerator_findEventInListEA(REDAInlineList *list, QEXEventGeneratorListener *listener,
                                                            const QEXEventGeneratorListenerStorage *listenerStorage,
                                                            int32_t storageLength) {
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, "QEXEventGenerator_findEventInListEA",
                            list == nullptr || listenerStorage == nullptr || storageLength < 0 ||
                                storageLength > QEX_EVENT_LISTENER_STORAGE_SIZE,
                            return nullptr);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    QEXEventGeneratorEvent *event = eventOf(n);
    // The listener is compared by address, so two listener objects with the same function and
    // equal storage still have separate events.
    if (event->listener == listener &&
        std::memcmp(&event->listenerStorage, listenerStorage, static_cast<size_t>(storageLength)) == 0) {
      return event;
    }
  }
  return nullptr;
}

bool QEXEventGenerator_checkPostArguments(const char *methodName, uint32_t submodule, QEXEventGenerator *generator,
                                          const QEXNtpTime *time, const QEXNtpTime *snooze,
                                          QEXEventGeneratorListener *listener,
                                          const QEXEventGeneratorListenerStorage *listenerStorage) {
  // A negative snooze is refused because it would put the deadline before the event's time. The
  // time itself may lie in the past; such an event is due at the next gathering.
  QEXLog_preconditionNoText(QEXEventLog_g_module, submodule, methodName,
                            generator == nullptr || time == nullptr || snooze == nullptr || listener == nullptr ||
                                listener->onEvent == nullptr || listenerStorage == nullptr || snooze->sec < 0,
                            return false);
  return true;
}

QEXEventGeneratorEvent *QEXEventGenerator_postEA(const char *methodName, uint32_t submodule, REDAFastBufferPool *pool,
                                                 REDAInlineList *eventList, REDAInlineList *firingList,
                                                 const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                 QEXEventGeneratorListener *listener,
                                                 const QEXEventGeneratorListenerStorage *listenerStorage,
                                                 int32_t storageLength) {
  QEXEventGeneratorEvent *event = nullptr;
  // Length 0 means the post has no identity: it skips both searches and adds a new event each
  // time, even if an equal one is pending.
  if (storageLength != 0) {
    event = QEXEventGenerator_findEventInListEA(eventList, listener, listenerStorage, storageLength);
    if (event == nullptr) {
      // An event being fired right now is dropped when its cycle ends, whatever its listener
      // returns; the post then adds a fresh one.
      QEXEventGeneratorEvent *firing =
          QEXEventGenerator_findEventInListEA(firingList, listener, listenerStorage, storageLength);
      if (firing != nullptr) {
        storeValid(firing, 0);
      }
    }
  }
  if (event != nullptr) {
    // The pending event keeps its place in the list, which is unsorted, so a new time needs no
    // relinking.
    QEXEventGeneratorEvent_setTime(event, *time, *snooze);
    // Only the leading bytes were compared, so the rest may differ and the whole storage is
    // replaced.
    std::memcpy(&event->listenerStorage, listenerStorage, sizeof event->listenerStorage);
    return event;
  }
  event = QEXEventGenerator_createEvent(pool, time, snooze, listener, listenerStorage);
  if (event == nullptr) {
    QEXLog_emit(QEXEventLog_g_module, submodule, QEXLog_LEVEL_ERROR, methodName, &QEX_LOG_CREATION_FAILURE_s,
                "event");
    return nullptr;
  }
  REDAInlineList_addNodeToFrontEA(eventList, &event->node);
  return event;
}

void QEXEventGenerator_gatherEA(REDAInlineList *eventList, REDAInlineList *firingList, const QEXNtpTime &now,
                                QEXNtpTime *nextTime) {
  REDAInlineListNode *n = REDAInlineList_getFirst(eventList);
  while (n != nullptr) {
    // The successor is read first, because moving the node to the other list changes its links.
    REDAInlineListNode *next = n->next;
    QEXEventGeneratorEvent *event = eventOf(n);
    if (QEXNtpTime_compare(event->time, now) <= 0) {
      REDAInlineList_removeNodeEA(eventList, n);
      // Adding to the front reverses the order, and rescheduling reverses it again. Due events A,
      // B are fired as B, A and, if both are kept, return to the pending list as A, B.
      REDAInlineList_addNodeToFrontEA(firingList, n);
    } else if (nextTime != nullptr && QEXNtpTime_compare(event->deadline, *nextTime) < 0) {
      *nextTime = event->deadline;
    }
    n = next;
  }
}

void QEXEventGenerator_fireList(REDAInlineList *firingList, const QEXNtpTime &now, QEXNtpTime *nextTime,
                                bool presetSnooze, REDAWorker *worker) {
  // Only the firing thread changes the firing list's links between gathering and rescheduling;
  // posters only read it (and clear valid) under the mutex.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(firingList); n != nullptr; n = n->next) {
    QEXEventGeneratorEvent *event = eventOf(n);
    // Reading listenerStorage without the mutex works because posters write it only for pending
    // events; for a firing one they just compare it.
    std::memcpy(&event->firingStorage, &event->listenerStorage, sizeof event->firingStorage);
    QEXNtpTime newTime = {0, 0};
    // Without the preset, a listener that leaves newSnooze alone gets a deadline equal to its new
    // time. A newTime left alone stays {0, 0}, so a listener that keeps its event has to write it.
    QEXNtpTime newSnooze = presetSnooze ? event->snooze : QEXNtpTime{0, 0};
    const QEXNtpTime time = event->time;
    const QEXNtpTime snooze = event->snooze;
    const int32_t keep = event->listener->onEvent(event->listener, &newTime, &newSnooze, &now, &time, &snooze,
                                                  &event->firingStorage, worker);
    // A dropped event stays linked until rescheduling, so the loop can still follow its next
    // pointer.
    if (keep == 0) {
      storeValid(event, 0);
    } else if (loadValid(event) == 1) {
      QEXEventGeneratorEvent_setTime(event, newTime, newSnooze);
      if (nextTime != nullptr && QEXNtpTime_compare(event->deadline, *nextTime) < 0) {
        *nextTime = event->deadline;
      }
    }
  }
}

void QEXEventGenerator_rescheduleEA(REDAInlineList *eventList, REDAInlineList *firingList, REDAFastBufferPool *pool) {
  REDAInlineListNode *n;
  while ((n = REDAInlineList_getFirst(firingList)) != nullptr) {
    REDAInlineList_removeNodeEA(firingList, n);
    QEXEventGeneratorEvent *event = eventOf(n);
    // The flag is checked again because a poster may have cleared it after this event was fired
    // but before the mutex was taken.
    if (loadValid(event) == 1) {
      // This relies on the firing step having filled firingStorage for every event in the list. An
      // event that skipped it would lose its storage to old contents, which are zeros in a newly
      // created one.
      std::memcpy(&event->listenerStorage, &event->firingStorage, sizeof event->listenerStorage);
      REDAInlineList_addNodeToFrontEA(eventList, n);
    } else {
      REDAFastBufferPool_returnBuffer(pool, event);
    }
  }
}

void QEXEventGenerator_returnAllEA(REDAInlineList *list, REDAFastBufferPool *pool) {
  REDAInlineListNode *n;
  // Starts over from the front each time, because a record's links must not be read after it went
  // back to the pool. Listeners are not told about the events discarded here.
  while ((n = REDAInlineList_getFirst(list)) != nullptr) {
    REDAInlineList_removeNodeEA(list, n);
    REDAFastBufferPool_returnBuffer(pool, eventOf(n));
  }
}

void QEXEventThread_formatName(char *out, int32_t size, const char *prefix, int32_t domainId, int32_t participantId,
                               int32_t participantIdIsIndex) {
  // With prefix "x" and domain 7, participant index 2 gives "x007p2", while identifier 255 gives
  // "x007ff". Only the value 1 selects the index form, and a name that is too long is cut to fit
  // the buffer.
  if (participantIdIsIndex == 1) {
    std::snprintf(out, static_cast<size_t>(size), "%s%03dp%d", prefix, domainId, participantId);
  } else {
    std::snprintf(out, static_cast<size_t>(size), "%s%03d%x", prefix, domainId, static_cast<unsigned>(participantId));
  }
}

QEXOsapiThreadFactory *QEXEventThread_assertThreadFactory(QEXOsapiThreadFactory *given, int32_t *owned) {
  *owned = 0;
  // A given factory remains the caller's and is reported as not owned. The flag is also 0 when no
  // default factory could be made, so it is 1 only together with a factory that the caller has to
  // dispose of.
  if (given != nullptr) {
    return given;
  }
  QEXOsapiThreadFactory *factory = QEXOsapiThreadFactory_newDefault();
  *owned = factory != nullptr ? 1 : 0;
  return factory;
}

void QEXEventThread_begin(REDAWorker *worker, uint32_t submodule, const char *methodName) {
  // The worker's log name serves both the creation message and the thread itself, so log lines and
  // thread listings can be matched.
  const char *name = REDAWorker_getLogName(worker);
  ADVLOGLogger_initializeThread(worker);
  QEXLog_emit(QEXEventLog_g_module, submodule, QEXLog_LEVEL_STATUS_LOCAL, methodName, &QEX_LOG_CREATED_s, name);
  QEXOsapiThread_setName(name);
}

bool QEXEventThread_sleep(QEXEventTimer *timer, const QEXNtpTime &duration, const char *name, uint32_t submodule,
                          const char *methodName) {
  // The duration's text is only made when one of the two messages that show it can go out (a plain
  // mask test: the message-level hook is called by the messages themselves).
  char text[32] = "";
  // If the masks change between this test and the messages, a message may go out with an empty
  // duration; the sleep itself is unaffected.
  if ((QEXEventLog_g_module.instrumentationMask.load(std::memory_order_relaxed) &
       (QEXLog_LEVEL_STATUS_ALL | QEXLog_LEVEL_ERROR)) != 0 &&
      (QEXEventLog_g_module.submoduleMask.load(std::memory_order_relaxed) & submodule) != 0) {
    QEXEventGenerator_timeToString(text, static_cast<int32_t>(sizeof text), duration);
  }
  QEXLog_emit(QEXEventLog_g_module, submodule, QEXLog_LEVEL_STATUS_ALL, methodName, &QEXEvent_LOG_SLEEPING_ss, name,
              text);
  // A wakeup before the duration has passed also counts as success, so true does not mean that the
  // full time went by.
  if (!timer->sleep(timer, &duration)) {
    QEXLog_emit(QEXEventLog_g_module, submodule, QEXLog_LEVEL_ERROR, methodName, &QEX_LOG_SLEEP_FAILURE_s, text);
    return false;
  }
  return true;
}
