// The reader queue listener and the availability time-outs.
#include "presentation/reader/reader_queue_listener.h"

#include <cstring>

#include "containers/cursor.h"
#include "platform/log.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/store/virtual_writer.h"
#include "protocol/facade.h"

namespace {

// Limits how long a sample store may hold data back while it waits for endpoint groups, initial
// data or earlier samples, and releases that data when the limit passes. The store's callbacks
// stamp the start of a wait and post an event for the head of its wait list. When the event fires,
// its handler finds the reader or group again through AvailabilityTarget, marks expired entries as
// over, unlinks them and commits their virtual writer. It then returns 1 with the expiry of the
// new head as the next firing time, or 0 to end the event. PRESPsService_initAvailabilityEvents
// and PRESPsService_fillReaderQueueListener must run before the callbacks do.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr QEXNtpTime ZERO = {0, 0};

// Undoes the casts of PRESPsService_fillReaderQueueListener: a flag of 1 is kept as a pointer with
// the value 1, which must be read as a number and not followed.
intptr_t wordOf(const PRESReaderQueueListenerStorage *storage, int index) {
  return reinterpret_cast<intptr_t>(storage->field[index]);
}
PRESPsService *serviceOf(const PRESReaderQueueListenerStorage *storage) {
  return static_cast<PRESPsService *>(storage->field[PRES_PS_SERVICE_QUEUE_LISTENER_SERVICE]);
}

// A null clock reads as time zero.
QEXNtpTime timeOf(QEXClock *clock) {
  QEXNtpTime t = ZERO;
  if (clock != nullptr) clock->getTime(clock, &t);
  return t;
}
// The participant's clock, which the receive facade holds.
QEXNtpTime participantNow(PRESPsService *service) {
  COMMENDFacade *facade = service->_facade;
  // Falls back to the service's own clock when there is no facade or it has no internal clock.
  // Start times taken here are later compared with the now given to the event handlers, so both
  // must share one time base.
  return timeOf(facade != nullptr && facade->internalClock != nullptr ? facade->internalClock : service->_clock);
}
// The reception timestamp: the facade's timestamp clock.
QEXNtpTime receptionTimestamp(PRESPsService *service, const QEXNtpTime &now) {
  COMMENDFacade *facade = service->_facade;
  // Without an external clock the reception time is simply the now passed in.
  return facade != nullptr && facade->externalClock != nullptr ? timeOf(facade->externalClock) : now;
}

// The first virtual writer of the kind's wait list, and the time-out of the kind.
PRESReaderQueueVirtualWriter *firstWaiting(PRESReaderQueueVirtualWriterList *list, int32_t kind) {
  // Anything other than the endpoint kind is treated as initial data, here and in timeoutOf, so
  // the two agree on the list and its time-out.
  return kind == PRES_PS_SERVICE_AVAILABILITY_KIND_ENDPOINT
             ? PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(list)
             : PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInInitialDataAvailabilityTimeoutList(list);
}
// The initial-data wait uses the data availability time-out, the same value that limits the wait
// of a single sample.
QEXNtpTime timeoutOf(PRESReaderQueueVirtualWriterList *list, int32_t kind) {
  return kind == PRES_PS_SERVICE_AVAILABILITY_KIND_ENDPOINT
             ? *PRESReaderQueueVirtualWriterList_getEndpointAvailabilityTimeout(list)
             : *PRESReaderQueueVirtualWriterList_getDataAvailabilityTimeout(list);
}
// The common steps of the three waits a store asks to time: the entry gets now as its start time;
// only the first entry of its list posts (the pending event covers the ones behind it), due at now
// plus the time-out. False after "!add %s".
bool timeWait(PRESReaderQueueListenerStorage *storage, PRESPsServiceEventListener *record,
              const QEXNtpTime &timeout, int32_t kind, bool first, QEXNtpTime *startTime, const char *method) {
  PRESPsService *service = serviceOf(storage);
  const QEXNtpTime now = participantNow(service);
  *startTime = now;
  // The handler moves its event on from one head to the next, so an entry behind the head needs
  // just its start time. The caller finds first by comparing with the list head, which means the
  // store must have linked the entry before it calls.
  if (!first) return true;
  const QEXNtpTime wakeUp = PRESPsServiceTime_add(now, timeout);
  const auto *target =
      static_cast<const REDAWeakReference *>(storage->field[PRES_PS_SERVICE_QUEUE_LISTENER_NOTIFY_TARGET]);
  QEXEventGenerator *generator = service->_facade != nullptr ? service->_facade->eventGenerator : nullptr;
  // An entry that is not the head never gets this far, so a missing target or generator shows up
  // only when an event has to be posted.
  if (target == nullptr || generator == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "event");
    return false;
  }
  PRESPsServiceAvailabilityEventStorage value{};
  // The reference is copied into the event, which may outlive the reader or group. The handler
  // therefore has to look the record up again and accept that it may be gone.
  value.targetWR = *target;
  // Scope and keyed flag travel with the event because the handler receives the event's storage,
  // not the queue listener's.
  value.isGroupScope = static_cast<int32_t>(wordOf(storage, PRES_PS_SERVICE_QUEUE_LISTENER_GROUP_SCOPE));
  value.isKeyed = static_cast<int32_t>(wordOf(storage, PRES_PS_SERVICE_QUEUE_LISTENER_KEYED));
  value.kind = kind;
  const QEXEventGeneratorListenerStorage event = PRESPsServiceEvent_toStorage(value);
  // The listener record decides which handler runs, through the onEvent that
  // PRESPsService_initAvailabilityEvents stored in it.
  if (!generator->postEvent(generator, &wakeUp, &ZERO, &record->base, &event,
                            PRES_PS_SERVICE_AVAILABILITY_EVENT_COMPARE_LENGTH)) {
    PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "event");
    return false;
  }
  return true;
}

// A virtual writer's wait of the kind: for the endpoint groups (its wait ends when they are
// complete) or for its initial data, each with its own time-out and listener record.
int timeVirtualWriterWait(PRESReaderQueueListener *listener, PRESReaderQueueListenerStorage *storage,
                          PRESReaderQueueVirtualWriter *virtualWriter, int32_t kind, const char *method) {
  PRES_precondition(SUB, method, listener == nullptr || virtualWriter == nullptr || storage == nullptr,
                    "listener == ((void *)0) || virtualWriter == ((void *)0) || storage == ((void *)0)", return 0);
  const bool endpoint = kind == PRES_PS_SERVICE_AVAILABILITY_KIND_ENDPOINT;
  // A wait that a handler has already ended is not started again; the store gets 1 as if it had
  // been timed.
  if (endpoint ? virtualWriter->endpointWaitOver : virtualWriter->initialDataWaitOver) return 1;
  PRESReaderQueueVirtualWriterList *list = virtualWriter->virtualWriterList;
  PRESPsServiceEventListeners &records = serviceOf(storage)->eventListeners;
  // Each kind has its own listener record, so the two waits of one virtual writer are timed by
  // separate events.
  return timeWait(storage,
                  endpoint ? &records.virtualWriterAvailabilityTimeout : &records.secondVirtualWriterAvailabilityTimeout,
                  timeoutOf(list, kind), kind, firstWaiting(list, kind) == virtualWriter,
                  endpoint ? &virtualWriter->endpointAvailabilityStartTime
                           : &virtualWriter->initialDataAvailabilityStartTime,
                  method)
             ? 1
             : 0;
}

// The record an availability event addresses (the reader, or its group with group scope), held
// through the worker's cursor, and the virtual writer list its store keeps. list is null when the
// event must end (after the failure's log, or silently for a group no longer alive).
class AvailabilityTarget {
 public:
  // Does all the lookup, so a handler need only test list(). The failure paths leave list_ null,
  // and a record claimed before the failure is still given back by the destructor.
  AvailabilityTarget(QEXEventGeneratorListener *listener, const QEXEventGeneratorListenerStorage *storage,
                     const char *method, REDAWorker *worker)
      : cursors_(worker, method),
        method_(method),
        service_(PRESPsServiceEventListener_getService(listener)),
        event_(PRESPsServiceEvent_fromStorage<PRESPsServiceAvailabilityEventStorage>(storage)) {
    if (event_.isGroupScope == 1) {
      openGroup(service_, event_);
    } else {
      openReader(service_, event_);
    }
  }
  // A copy would finish the same read-write area a second time.
  AvailabilityTarget(const AvailabilityTarget &) = delete;
  AvailabilityTarget &operator=(const AvailabilityTarget &) = delete;
  ~AvailabilityTarget() {
    // Also runs after unfreeze, which leaves claimed_ set. The body executes before cursors_ is
    // destroyed, so the cursor is still usable here.
    if (claimed_) REDACursor_finishReadWriteArea(cursor_);
  }

  PRESReaderQueueVirtualWriterList *list() const { return list_; }
  PRESPsService *service() const { return service_; }
  const PRESPsServiceAvailabilityEventStorage &event() const { return event_; }
  // Gives the claim on the record up before the store commits and the reader is notified; false
  // after "!unfreeze %s".
  bool unfreeze() {
    if (REDACursor_unfreezeReadWriteArea(cursor_)) return true;
    PRES_logError(SUB, method_, &PRESLog_UNFREEZE_FAILURE_s, table_);
    return false;
  }
  // The virtual writer's deliverable samples committed in its store (into its own change record)
  // and what became available reported; false after the notification's failure.
  bool commit(PRESPsService *service, PRESReaderQueueVirtualWriter *virtualWriter, const QEXNtpTime &reception,
              const QEXNtpTime &now, REDAWorker *worker) {
    // The counts the commit reports reach the reader through the change record.
    int32_t lostCount = 0, lostReason = 0, rejectedCount = 0, rejectedReason = 0;
    // The two states serve the commit calls alone; the notification below is given the virtual
    // writer's committalList instead.
    uint32_t readState = 0;
    uint32_t queryState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
    // keyed_ must match the kind of store behind the virtual writer, since it selects which
    // store's commit runs.
    if (keyed_) {
      int needsRetry = 0;
      PRESTypePluginInstanceHandle keyHash{};
      PRESCstReaderCollator_commitVirtualWriter(nullptr, virtualWriter, &needsRetry, &lostCount, &lostReason,
                                                &rejectedCount, &rejectedReason, &keyHash, &reception, &now,
                                                &readState, queryState);
    } else {
      PRESPsReaderQueue_commitVirtualWriter(nullptr, &lostCount, &lostReason, &rejectedCount, &rejectedReason,
                                            virtualWriter, &reception, &now, &readState, queryState);
    }
    // Has to follow the commit, which fills the change record that is passed here.
    if (!PRESPsService_readerNotifyOfReaderQueueChanges(service, &virtualWriter->committalList, nullptr, &now,
                                                        &reception, 1, 0, worker)) {
      PRES_logError(SUB, method_, &PRESLog_ANY_FAILURE_s, "notify reader queue changes");
      return false;
    }
    return true;
  }

 private:
  // The record of the weak reference, claimed; null after the failure's log.
  void *claim(REDACursorPerWorker *handle, const REDAWeakReference &wr) {
    // table_ names the table to open as well as the one in the log messages, so openGroup and
    // openReader set it before they call this.
    cursor_ = cursors_.start(handle, table_, false);
    if (cursor_ == nullptr) return nullptr;
    // A warning rather than an error: the reader or group may have been deleted between the
    // posting of the event and its firing.
    if (!REDACursor_gotoWeakReference(cursor_, nullptr, &wr)) {
      PRES_logWarning(SUB, method_, &PRESLog_GOTO_WR_FAILURE_s, table_);
      return nullptr;
    }
    void *rw = REDACursor_modifyReadWriteArea(cursor_, nullptr);
    if (rw == nullptr) {
      PRES_logError(SUB, method_, &PRESLog_MODIFY_FAILURE_s, table_);
      return nullptr;
    }
    // Set only once the area is really claimed, so the destructor does not finish one that was
    // never opened.
    claimed_ = true;
    return rw;
  }
  void openGroup(PRESPsService *service, const PRESPsServiceAvailabilityEventStorage &event) {
    table_ = PRES_PS_READER_GROUP_TABLE_NAME;
    auto *rw = static_cast<PRESPsServiceReaderGroupRW *>(claim(
        PRESPsService_getGroupCursor(service, MIG_RTPS_RW_TYPE_READER, PRES_PS_SERVICE_GROUP_CURSOR_ENDPOINT),
        event.targetWR));
    if (rw == nullptr) return;
    // A group that is not enabled ends the event without a log, whereas openReader logs a warning
    // in the same case.
    if (rw->_groupEntity == nullptr ||
        rw->_groupEntity->_parent._parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
      return;
    }
    // The group's readers share the list; the keyed word names the kind of their stores.
    keyed_ = event.isKeyed == 1;
    if (rw->virtualWriterList == nullptr) {
      PRES_logError(SUB, method_, &QEX_LOG_ALREADY_DESTROYED_s, "reader queue");
      return;
    }
    list_ = rw->virtualWriterList;
  }
  void openReader(PRESPsService *service, const PRESPsServiceAvailabilityEventStorage &event) {
    table_ = PRES_PS_READER_TABLE_NAME;
    auto *rw = static_cast<PRESPsServiceReaderRW *>(
        claim(PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_READER, PRES_PS_SERVICE_READER_CURSOR_CALLBACK),
              event.targetWR));
    if (rw == nullptr) return;
    PRESPsReader *reader = rw->_endpoint;
    if (reader == nullptr ||
        reader->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
      PRES_logWarning(SUB, method_, &QEX_LOG_ALREADY_DESTROYED_s, table_);
      return;
    }
    // Taken from the reader's own object id, not from the event's keyed word that openGroup relies
    // on.
    keyed_ = PRESPsService_isKeyedReaderKind(reader->_parent.parent.guid.objectId);
    PRESReaderQueueVirtualWriterList *list = nullptr;
    // The store is picked by which pointer is set, while commit goes by keyed_, so a keyed reader
    // must be the one that has the collator.
    if (rw->_collator != nullptr) {
      list = PRESCstReaderCollator_getVirtualWriterList(rw->_collator);
    } else if (rw->_queue != nullptr) {
      list = PRESPsReaderQueue_getVirtualWriterList(rw->_queue);
    } else {
      PRES_logError(SUB, method_, &QEX_LOG_ALREADY_DESTROYED_s, "reader queue");
      return;
    }
    if (list == nullptr) {
      PRES_logError(SUB, method_, &QEX_LOG_ALREADY_DESTROYED_s, "virtual writer queue");
      return;
    }
    list_ = list;
  }

  PRESPsServiceCursors cursors_;
  const char *method_;
  PRESPsService *service_;
  PRESPsServiceAvailabilityEventStorage event_;
  const char *table_ = "";
  REDACursor *cursor_ = nullptr;
  bool claimed_ = false;
  bool keyed_ = false;
  PRESReaderQueueVirtualWriterList *list_ = nullptr;
};

// The arguments of an event handler: true, after "!precondition: %s", when one is null.
bool eventArgumentMissing(const char *method, const QEXEventGeneratorListener *listener, const QEXNtpTime *newTime,
                          const QEXNtpTime *newSnooze, const QEXNtpTime *now,
                          const QEXEventGeneratorListenerStorage *storage, const REDAWorker *worker) {
  // The macro's last argument is the statement run on a failed check, so reaching the final return
  // means that all six pointers are set. The handlers answer a true with 0, which ends the event.
  PRES_precondition(SUB, method,
                    listener == nullptr || newTime == nullptr || newSnooze == nullptr || now == nullptr ||
                        storage == nullptr || worker == nullptr,
                    "listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) || now == "
                    "((void *)0) || storage == ((void *)0) || worker == ((void *)0)",
                    return true);
  return false;
}

// Each wait counts from the start time its own callback recorded.
QEXNtpTime expiryOf(const PRESReaderQueueVirtualWriter *virtualWriter, int32_t kind, const QEXNtpTime &timeout) {
  return PRESPsServiceTime_add(kind == PRES_PS_SERVICE_AVAILABILITY_KIND_ENDPOINT
                                   ? virtualWriter->endpointAvailabilityStartTime
                                   : virtualWriter->initialDataAvailabilityStartTime,
                               timeout);
}
// A start at 100 s with a time-out of 2 s expires at 102 s. The handlers compare with <=, so a
// firing at exactly 102 s already counts as expired.
QEXNtpTime expiryOf(const PRESReaderQueueVirtualSample *virtualSample, const QEXNtpTime &timeout) {
  return PRESPsServiceTime_add(virtualSample->waitStartTime, timeout);
}

}  // namespace

// The storage keeps pointers to the selfReference members of the reader and its group, not copies,
// so those objects must stay alive for as long as the store can call back.
void PRESPsService_fillReaderQueueListener(PRESPsService *service, PRESPsServiceReaderRW *rwReader, int keyed,
                                           PRESReaderQueueListener *listener,
                                           PRESReaderQueueListenerStorage *storage) {
  listener->onLostRequiredMatchedEndpointGroups = &PRESPsService_readerQueueListenerOnLostRequiredMatchedEndpointGroups;
  listener->onDiscoveredRequiredMatchedEndpointGroups =
      &PRESPsService_readerQueueListenerOnDiscoveredRequiredMatchedEndpointGroups;
  listener->onNewVirtualSample = &PRESPsService_readerQueueListenerOnNewVirtualSample;
  listener->onSendAppAck = &PRESPsService_readerQueueListenerOnSendAppAck;
  PRESPsReader *reader = rwReader->_endpoint;
  // The comparison is >=, so a scope ranked above group is handled as group scope too.
  const bool groupScope = rwReader->_groupAccessScope >= PRES_GROUP_PRESENTATION_QOS;
  REDAWeakReference *readerWR = reader != nullptr ? &reader->selfReference : nullptr;
  // With group scope the readers share one virtual writer list, kept in the group's record, so the
  // event has to address the group rather than a single reader.
  REDAWeakReference *target = groupScope && reader != nullptr && reader->_group != nullptr
                                  ? &reader->_group->selfReference
                                  : readerWR;
  *storage = PRESReaderQueueListenerStorage{};
  storage->field[PRES_PS_SERVICE_QUEUE_LISTENER_GROUP_SCOPE] = reinterpret_cast<void *>(intptr_t{groupScope ? 1 : 0});
  storage->field[PRES_PS_SERVICE_QUEUE_LISTENER_SERVICE] = service;
  storage->field[PRES_PS_SERVICE_QUEUE_LISTENER_NOTIFY_TARGET] = target;
  // Any nonzero keyed becomes 1, because openGroup tests the word for exactly 1.
  storage->field[PRES_PS_SERVICE_QUEUE_LISTENER_KEYED] = reinterpret_cast<void *>(intptr_t{keyed ? 1 : 0});
  // Kept apart from the notify target: an application acknowledgment concerns this one reader even
  // when availability events go to its group.
  storage->field[PRES_PS_SERVICE_QUEUE_LISTENER_READER] = readerWR;
}

// Missing endpoint groups start the endpoint wait. The result is 1 also when the wait is already
// over or queued behind another, and 0 after a failure.
int PRESPsService_readerQueueListenerOnLostRequiredMatchedEndpointGroups(PRESReaderQueueListener *listener,
                                                                         PRESReaderQueueListenerStorage *storage,
                                                                         PRESReaderQueueVirtualWriter *virtualWriter) {
  return timeVirtualWriterWait(listener, storage, virtualWriter, PRES_PS_SERVICE_AVAILABILITY_KIND_ENDPOINT,
                               "PRESPsService_readerQueueListenerOnLostRequiredMatchedEndpointGroups");
}

int PRESPsService_readerQueueListenerOnDiscoveredRequiredMatchedEndpointGroups(
    PRESReaderQueueListener *listener, PRESReaderQueueListenerStorage *storage,
    PRESReaderQueueVirtualWriter *virtualWriter) {
  // With the groups found, what is left to wait for is the virtual writer's initial data, so this
  // starts the second wait with its own start time.
  return timeVirtualWriterWait(listener, storage, virtualWriter, PRES_PS_SERVICE_AVAILABILITY_KIND_INITIAL_DATA,
                               "PRESPsService_readerQueueListenerOnDiscoveredRequiredMatchedEndpointGroups");
}

// Times the wait of a single sample. Its list holds virtual samples although the getter's name
// speaks of a virtual writer, which is why the head is compared with virtualSample.
int PRESPsService_readerQueueListenerOnNewVirtualSample(PRESReaderQueueListener *listener,
                                                        PRESReaderQueueListenerStorage *storage,
                                                        PRESReaderQueueVirtualWriter *virtualWriter,
                                                        PRESReaderQueueVirtualSample *virtualSample) {
  static const char *const METHOD = "PRESPsService_readerQueueListenerOnNewVirtualSample";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || virtualWriter == nullptr || storage == nullptr || virtualSample == nullptr,
                    "listener == ((void *)0) || virtualWriter == ((void *)0) || storage == ((void *)0) || "
                    "virtualSample == ((void *)0)",
                    return 0);
  // Set by PRESPsService_onDataAvailabilityTimeoutListener once the sample has waited long enough,
  // so such a sample is not timed again.
  if (virtualSample->waitOver) return 1;
  PRESReaderQueueVirtualWriterList *list = virtualWriter->virtualWriterList;
  // The data-availability event carries no kind.
  return timeWait(storage, &serviceOf(storage)->eventListeners.dataAvailabilityTimeout,
                  *PRESReaderQueueVirtualWriterList_getDataAvailabilityTimeout(list), 0,
                  PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInDataAvailabilityTimeoutList(list) ==
                      virtualSample,
                  &virtualSample->waitStartTime, METHOD)
             ? 1
             : 0;
}

int PRESPsService_readerQueueListenerOnSendAppAck(PRESReaderQueueListener *listener,
                                                  PRESReaderQueueListenerStorage *storage) {
  static const char *const METHOD = "PRESPsService_readerQueueListenerOnSendAppAck";
  PRES_precondition(SUB, METHOD, listener == nullptr || storage == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0)", return 0);
  const auto *readerWR = static_cast<const REDAWeakReference *>(storage->field[PRES_PS_SERVICE_QUEUE_LISTENER_READER]);
  // Posted as an event, so the acknowledgment is not sent from inside the store's callback.
  if (!PRESPsService_postReaderImmediateAppAckSendEvent(serviceOf(storage), readerWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "post app ack event");
    return 0;
  }
  return 1;
}

// Serves both waits of a virtual writer; the kind in the event selects the list, the start time
// and the flags. The claim on the record is given up before a commit, or by the destructor when
// nothing has expired.
int32_t PRESPsService_onVirtualWriterAvailabilityTimeoutListener(QEXEventGeneratorListener *listener,
                                                                 QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                                                 const QEXNtpTime *now, const QEXNtpTime *,
                                                                 const QEXNtpTime *,
                                                                 QEXEventGeneratorListenerStorage *storage,
                                                                 REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_onVirtualWriterAvailabilityTimeoutListener";
  if (eventArgumentMissing(METHOD, listener, newTime, newSnooze, now, storage, worker)) return 0;
  AvailabilityTarget target(listener, storage, METHOD, worker);
  PRESReaderQueueVirtualWriterList *list = target.list();
  if (list == nullptr) return 0;
  PRESPsService *service = target.service();
  const int32_t kind = target.event().kind == PRES_PS_SERVICE_AVAILABILITY_KIND_ENDPOINT
                           ? PRES_PS_SERVICE_AVAILABILITY_KIND_ENDPOINT
                           : PRES_PS_SERVICE_AVAILABILITY_KIND_INITIAL_DATA;
  // Read from the list at each firing instead of being carried in the event, so the value in force
  // now decides.
  const QEXNtpTime timeout = timeoutOf(list, kind);
  PRESReaderQueueVirtualWriter *first = firstWaiting(list, kind);
  // The list may have emptied since the event was posted. The event then ends, and the next entry
  // to become head posts a new one.
  if (first == nullptr) return 0;
  // One expired writer a firing; a next one already expired is handled when the event fires again
  // at its (past) time.
  if (QEXNtpTime_compare(expiryOf(first, kind, timeout), *now) <= 0) {
    if (kind == PRES_PS_SERVICE_AVAILABILITY_KIND_ENDPOINT) {
      // Released for delivery as if its groups were complete.
      first->endpointWaitOver = 1;
      // An endpoint time-out ends both waits, since
      // PRESPsService_onDataAvailabilityTimeoutListener commits a virtual writer only when both
      // flags are set.
      first->initialDataWaitOver = 1;
      // Without the removal, the lookup below would return this same writer and the event would
      // keep firing for it.
      PRESReaderQueueVirtualWriterList_removeVirtualWriterFromEndpointAvailabilityTimeoutList(list, first);
    } else {
      // Leaves endpointWaitOver as it is: this time-out says nothing about the endpoint groups.
      first->initialDataWaitOver = 1;
      PRESReaderQueueVirtualWriterList_removeVirtualWriterFromInitialDataAvailabilityTimeoutList(list, first);
    }
    if (!target.unfreeze()) return 0;
    const QEXNtpTime reception = receptionTimestamp(service, *now);
    if (!target.commit(service, first, reception, *now, worker)) return 0;
  }
  // Looked up again because the head may have changed. With a time-out of 5 s and writers waiting
  // since 10 s and 12 s, the firing at 15 s releases the first and sets the next firing to 17 s.
  // Had it fired at 14 s, nothing would be released and the next firing would be at 15 s.
  PRESReaderQueueVirtualWriter *next = firstWaiting(list, kind);
  if (next == nullptr) return 0;
  *newTime = expiryOf(next, kind, timeout);
  *newSnooze = ZERO;
  return 1;
}

// Adds nothing of its own: the kind stored in the event tells the shared handler that this is the
// endpoint wait.
int32_t PRESPsService_onEndpointAvailabilityTimeoutListener(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                            QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                            const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                            QEXEventGeneratorListenerStorage *storage,
                                                            REDAWorker *worker) {
  return PRESPsService_onVirtualWriterAvailabilityTimeoutListener(listener, newTime, newSnooze, now, time, snooze,
                                                                  storage, worker);
}

// Forwards in the same way; timeVirtualWriterWait put the initial-data kind into the event, so the
// shared handler takes its other branch.
int32_t PRESPsService_onInitialDataAvailabilityTimeoutListener(QEXEventGeneratorListener *listener,
                                                               QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                                               const QEXNtpTime *now, const QEXNtpTime *time,
                                                               const QEXNtpTime *snooze,
                                                               QEXEventGeneratorListenerStorage *storage,
                                                               REDAWorker *worker) {
  return PRESPsService_onVirtualWriterAvailabilityTimeoutListener(listener, newTime, newSnooze, now, time, snooze,
                                                                  storage, worker);
}

// Releases samples rather than virtual writers. With a time-out of 3 s, samples waiting since 1 s,
// 2 s and 4 s and a firing at 5 s, the first two (expiring at 4 s and 5 s) are released and the
// next firing is set to 7 s.
int32_t PRESPsService_onDataAvailabilityTimeoutListener(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                        QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                        const QEXNtpTime *, const QEXNtpTime *,
                                                        QEXEventGeneratorListenerStorage *storage,
                                                        REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_onDataAvailabilityTimeoutListener";
  if (eventArgumentMissing(METHOD, listener, newTime, newSnooze, now, storage, worker)) return 0;
  AvailabilityTarget target(listener, storage, METHOD, worker);
  PRESReaderQueueVirtualWriterList *list = target.list();
  if (list == nullptr) return 0;
  PRESPsService *service = target.service();
  // Done once ahead of the loop, since each pass may commit and notify.
  if (!target.unfreeze()) return 0;
  // One reception time is shared by everything this firing commits.
  const QEXNtpTime reception = receptionTimestamp(service, *now);
  const QEXNtpTime timeout = *PRESReaderQueueVirtualWriterList_getDataAvailabilityTimeout(list);
  // Every expired sample in one firing.
  PRESReaderQueueVirtualSample *first = nullptr;
  // Stops at the first sample that has not expired, which relies on the list being in order of
  // start time. Afterwards first is that sample, or null when the list has run empty.
  while ((first = PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInDataAvailabilityTimeoutList(list)) !=
             nullptr &&
         QEXNtpTime_compare(expiryOf(first, timeout), *now) <= 0) {
    // Marked and unlinked before the commit, so that the commit sees the sample's wait as over and
    // the loop moves on to a new head.
    first->waitOver = 1;
    PRESReaderQueueVirtualWriterList_removeVirtualSampleFromDataAvailabilityTimeoutList(list, first);
    PRESReaderQueueVirtualWriter *virtualWriter = first->virtualWriter;
    // A virtual writer still in one of its own waits is not committed here. Its sample stays
    // marked as over, ready for the commit that comes when that wait times out.
    if (virtualWriter != nullptr && virtualWriter->endpointWaitOver && virtualWriter->initialDataWaitOver &&
        !target.commit(service, virtualWriter, reception, *now, worker)) {
      return 0;
    }
  }
  // No sample is waiting, so the event ends; the next one to become head posts a new event.
  if (first == nullptr) return 0;
  *newTime = expiryOf(first, timeout);
  *newSnooze = ZERO;
  return 1;
}

// Must run before any wait is timed, because a posted event refers to one of these records and
// reaches its handler through onEvent.
void PRESPsService_initAvailabilityEvents(PRESPsService *service) {
  PRESPsServiceEventListeners &e = service->eventListeners;
  e.virtualWriterAvailabilityTimeout.base.onEvent = &PRESPsService_onEndpointAvailabilityTimeoutListener;
  e.dataAvailabilityTimeout.base.onEvent = &PRESPsService_onDataAvailabilityTimeoutListener;
  // The pairing has to match timeVirtualWriterWait, which posts initial-data waits with this
  // second record and endpoint waits with the first.
  e.secondVirtualWriterAvailabilityTimeout.base.onEvent = &PRESPsService_onInitialDataAvailabilityTimeoutListener;
}
