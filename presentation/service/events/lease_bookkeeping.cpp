// The service's liveliness minima and the recompute that schedules the liveliness checks.
#include "presentation/service/events/lease_bookkeeping.h"

#include "containers/cursor.h"
#include "containers/worker.h"
#include "platform/log.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/deadline_events.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/service/events/service_events.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"
#include "protocol/facade.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr QEXNtpTime INFINITE = PRES_PS_SERVICE_TIME_INFINITE;
constexpr QEXNtpTime ZERO = PRES_PS_SERVICE_TIME_ZERO;
constexpr int32_t AUTOMATIC = 0;
constexpr int32_t MANUAL_BY_PARTICIPANT = 1;
constexpr int32_t MANUAL_BY_TOPIC = 2;
// Mask tested against a writer's endpoint security attributes. It splits the automatic writers
// into two groups, each with its own minimum assert period in the service.
constexpr uint32_t FLAGGED_ENDPOINT = 0x20;
constexpr int PRES_RETCODE_UNSUPPORTED_OPERATION = 0x020D1002;

bool isInfinite(const QEXNtpTime &t) { return PRESPsServiceTime_isInfinite(t); }
bool equal(const QEXNtpTime &a, const QEXNtpTime &b) { return PRESPsServiceTime_equal(a, b); }
bool less(const QEXNtpTime &a, const QEXNtpTime &b) { return PRESPsServiceTime_less(a, b); }
const QEXNtpTime &smaller(const QEXNtpTime &a, const QEXNtpTime &b) { return PRESPsServiceTime_smaller(a, b); }
QEXNtpTime plus(const QEXNtpTime &a, const QEXNtpTime &b) { return PRESPsServiceTime_add(a, b); }
QEXNtpTime half(const QEXNtpTime &t) { return PRESPsServiceTime_half(t); }

// Prefers the facade's internal clock and falls back to the service's own. Without either, the
// time is zero. Times computed here are compared with stored reference times, so both should come
// from the same clock.
QEXNtpTime nowOf(PRESPsService *service) {
  QEXNtpTime t = ZERO;
  QEXClock *clock = service->_facade != nullptr && service->_facade->internalClock != nullptr
                        ? service->_facade->internalClock
                        : service->_clock;
  if (clock != nullptr) clock->getTime(clock, &t);
  return t;
}

// Posts one of the service's events (never merged); false after "!add %s". A check whose handler
// is not installed is not scheduled.
template <typename Storage>
bool post(PRESPsService *service, PRESPsServiceEventListener *listener, const QEXNtpTime &at, const Storage &value,
          const char *method) {
  // A missing handler counts as success, so callers carry on as if the check had been scheduled.
  // Only a missing generator or a refused event makes this function fail.
  if (listener->base.onEvent == nullptr) return true;
  QEXEventGenerator *generator = service->_facade != nullptr ? service->_facade->eventGenerator : nullptr;
  const QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(value);
  if (generator == nullptr || !generator->postEvent(generator, &at, &ZERO, &listener->base, &storage, 0)) {
    PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "event");
    return false;
  }
  return true;
}

// Posts the table scan as an event due at time zero, meaning as soon as the event thread gets to
// it. The caller, which may be holding an endpoint's record, does not walk the whole table itself.
bool postRecompute(PRESPsService *service, int32_t endpointKind, int32_t livelinessKind, int32_t flagged,
                   const char *method) {
  const PRESPsServiceFindMinLeaseEventStorage value{endpointKind, livelinessKind, flagged};
  return post(service, &service->eventListeners.findMinAssertPeriodOrLeaseDuration, ZERO, value, method);
}

// Reads the current epoch and check period from the service, so it must come after
// setReaderMinimum; otherwise the event would carry the previous epoch. An infinite period means
// there is nothing to watch, and that counts as success.
bool postReaderCheck(PRESPsService *service, const char *method) {
  if (isInfinite(service->readerLivelinessCheckPeriod)) return true;
  const PRESPsServiceLivelinessEventStorage value{service->readerLivelinessEpoch.load(), 0};
  return post(service, &service->eventListeners.readerLiveliness,
              plus(nowOf(service), service->readerLivelinessCheckPeriod), value, method);
}

// Keeps the three values in step: the minimum lease, a new epoch that tells later checks from
// those already posted, and the check period. The period is capped by the loss detection limit:
// with a limit of 60 s, a minimum of 10 s gives 10 s and a minimum of 100 s gives 60 s.
void setReaderMinimum(PRESPsService *service, const QEXNtpTime &minimum) {
  service->readerMinLeaseDuration = minimum;
  service->readerLivelinessEpoch.fetch_add(1, std::memory_order_acq_rel);
  service->readerLivelinessCheckPeriod = smaller(service->maxLivelinessLossDetectionPeriod, minimum);
}

// Uses this worker's own cursor object and starts it. A non-null result must be closed by the
// caller with REDACursor_finish on every path; on null there is nothing to close.
REDACursor *startCursor(REDACursorPerWorker *handle, const char *table, const char *method,
                        REDAWorker *worker) {
  auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker, handle->_objectPerWorker));
  if (c == nullptr || !REDACursor_start(c, nullptr)) {
    PRES_logError(SUB, method, &PRESLog_START_CURSOR_FAILURE_s, table);
    return nullptr;
  }
  return c;
}

// Rebuilds the minimum by visiting every reader, which is needed when the reader that held the
// minimum has moved away from it. Runs inside the table's exclusive area, entered by
// PRESPsService_findMinLeaseDuration.
bool findReaderMinimum(PRESPsService *service, const char *method, REDAWorker *worker) {
  REDACursor *c = startCursor(service->tables.readerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION],
                              PRES_PS_READER_TABLE_NAME, method, worker);
  if (c == nullptr) return false;
  // With no readers, or only infinite leases, the result stays infinite. Leases of 10 s, infinite
  // and 4 s give 4 s.
  QEXNtpTime minTime = INFINITE;
  bool ok = true;
  REDACursor_gotoTop(c);
  while (REDACursor_gotoNext(c)) {
    PRESLivelinessQosPolicy liveliness{};
    if (!REDACursor_copyReadWriteArea(c, nullptr, &liveliness, sizeof liveliness,
                                      offsetof(PRESPsServiceReaderRW, _liveliness), 0)) {
      PRES_logError(SUB, method, &PRESLog_COPY_IN_TABLE_FAILURE_s, PRES_PS_READER_TABLE_NAME);
      ok = false;
      // Leaves the loop rather than the function, so that the cursor is still finished below.
      break;
    }
    minTime = smaller(minTime, liveliness.leaseDuration);
  }
  REDACursor_finish(c);
  // A scan that broke off has seen only some of the readers, so its partial minimum is dropped and
  // the stored one stays in force.
  if (!ok) return false;
  setReaderMinimum(service, minTime);
  return postReaderCheck(service, method);
}

// One scan serves three liveliness kinds. For automatic writers it finds the shortest assert
// period and hands it to the participant; for the two manual kinds it finds the earliest moment at
// which a writer has to be looked at and posts a check for then. The flagged argument matters only
// for the automatic kind.
bool findWriterMinimum(PRESPsService *service, int32_t k, int32_t flagged, const char *method, REDAWorker *worker) {
  QEXNtpTime participantLivelinessTs = ZERO;
  // Writers of this kind share the participant's last assertion, so it is read once before the
  // scan and compared with each writer's own reference time.
  if (k == MANUAL_BY_PARTICIPANT &&
      !PRESParticipant_getLastLivelinessUpdate(service->_participant, &participantLivelinessTs, worker)) {
    return false;
  }
  // Taken once, so that all writers in the scan are judged against the same moment.
  const QEXNtpTime now = nowOf(service);
  REDACursor *c = startCursor(service->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION],
                              PRES_PS_WRITER_TABLE_NAME, method, worker);
  if (c == nullptr) return false;
  QEXNtpTime autoMinAssertPeriod = INFINITE;
  QEXNtpTime manualMinLeaseDuration = INFINITE;
  QEXNtpTime minTime = INFINITE;
  bool lost = false;
  bool ok = true;
  REDACursor_gotoTop(c);
  while (REDACursor_gotoNext(c)) {
    PRESLivelinessQosPolicy liveliness{};
    if (!REDACursor_copyReadWriteArea(c, nullptr, &liveliness, sizeof liveliness,
                                      offsetof(PRESPsServiceWriterRW, _liveliness), 0)) {
      PRES_logError(SUB, method, &PRESLog_COPY_IN_TABLE_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      ok = false;
      break;
    }
    // The policy is copied out first, and the record is opened for modification only for writers
    // of the wanted kind with a finite lease. An infinite lease cannot expire, so such writers do
    // not influence any minimum.
    if (liveliness.kind != k || isInfinite(liveliness.leaseDuration)) continue;
    auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      ok = false;
      break;
    }
    PRESPsWriter *writer = rw->_endpoint;
    // A writer that is not enabled is left out of the minima, but its record is already open, so
    // control must still reach the finish call at the end of the loop body.
    const bool enabled =
        writer != nullptr && writer->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
    if (enabled) {
      const QEXNtpTime &lease = liveliness.leaseDuration;
      if (k == AUTOMATIC) {
        const bool writerFlagged = (writer->security.attributes.endpointSecurityAttributes & FLAGGED_ENDPOINT) != 0;
        // Only the group that was asked for is counted. Mixing the two would store one group's
        // assert period as the other's minimum.
        if (writerFlagged == (flagged != 0)) autoMinAssertPeriod = smaller(autoMinAssertPeriod, rw->_assertPeriod);
      } else if (k == MANUAL_BY_PARTICIPANT) {
        manualMinLeaseDuration = smaller(manualMinLeaseDuration, lease);
        QEXNtpTime nextCheck;
        // The last participant assertion is older than this writer's reference time, so it says
        // nothing about this writer. The reference restarts at now, and the writer gets a whole
        // lease from here instead of being judged by an assertion made before its time.
        if (less(participantLivelinessTs, rw->_livelinessReferenceTime)) {
          rw->_livelinessReferenceTime = now;
          nextCheck = plus(rw->_livelinessReferenceTime, half(lease));
        } else {
          nextCheck = plus(participantLivelinessTs, half(lease));
          const QEXNtpTime nextLost = plus(participantLivelinessTs, lease);
          // The first check falls at half the lease and the second at its end. With an assertion
          // at 100 s and a lease of 10 s, a scan at 103 s plans 105 s, and a scan at 105 s or 106
          // s plans 110 s. A scan at 111 s finds 110 s already past and marks the writer lost.
          if (!less(now, nextCheck)) nextCheck = nextLost;
          // A writer found lost pins the next check to now; the scan goes on, so that the
          // minimum lease covers every writer.
          if (less(nextLost, now)) lost = true;
        }
        minTime = smaller(minTime, nextCheck);
      } else if (k == MANUAL_BY_TOPIC) {
        QEXNtpTime nextLost;
        // Here each writer's own manual assertion counts, and there is no half-lease step. An
        // assertion at 100 s with a lease of 10 s plans 110 s; if the reference time is newer than
        // the assertion, the lease is counted from now instead.
        if (less(rw->_lastManualAssertionTime, rw->_livelinessReferenceTime)) {
          rw->_livelinessReferenceTime = now;
          nextLost = plus(rw->_livelinessReferenceTime, lease);
        } else {
          nextLost = plus(rw->_lastManualAssertionTime, lease);
          if (less(nextLost, now)) lost = true;
        }
        minTime = smaller(minTime, nextLost);
      }
    }
    // Closes the record opened in this pass. The failing paths above leave the loop before a
    // record is open, so they do not need it.
    REDACursor_finishReadWriteArea(c);
  }
  REDACursor_finish(c);
  if (!ok) return false;
  // Replaces a time that may lie in the past or belong to another writer, so the check is posted
  // for the present moment.
  if (lost) minTime = now;
  // The automatic kind posts no check of its own. The new minimum is stored for later comparisons
  // and passed to the participant as its update rate, even when it is infinite because no writer
  // counted.
  if (k == AUTOMATIC) {
    (flagged ? service->automaticFlaggedMinAssertPeriod : service->automaticMinAssertPeriod) = autoMinAssertPeriod;
    PRESParticipant_setLivelinessUpdateRate(service->_participant, &service->_parent, &autoMinAssertPeriod, flagged,
                                            worker);
    return true;
  }
  uint32_t epoch = 0;
  if (k == MANUAL_BY_PARTICIPANT) {
    service->manualByParticipantMinLeaseDuration = manualMinLeaseDuration;
    // fetch_add returns the value before the addition, so the 1 is added again to get the epoch
    // now stored. The posted event has to carry that number, not the previous one.
    epoch = service->manualByParticipantLivelinessEpoch.fetch_add(1, std::memory_order_acq_rel) + 1;
  } else if (k == MANUAL_BY_TOPIC) {
    epoch = service->manualByTopicLivelinessEpoch.fetch_add(1, std::memory_order_acq_rel) + 1;
  } else {
    return true;
  }
  // The epoch has already moved on at this point, so with no enabled writer left to watch, earlier
  // checks are outdated and no new one takes their place.
  if (isInfinite(minTime)) return true;
  const PRESPsServiceLivelinessEventStorage value{epoch, k};
  return post(service, &service->eventListeners.writerLiveliness, minTime, value, method);
}
}  // namespace

// Decides from the old and new values whether the stored minimum can have changed, and if so posts
// a scan. It does not change the minimum itself; that happens later in findWriterMinimum. A result
// of 1 therefore means "nothing to do or scan posted", not "minimum updated".
int PRESPsService_updateWriterMinAssertPeriodOrLeaseDuration(PRESPsService *service,
                                                             const QEXNtpTime *oldAssertPeriod,
                                                             const QEXNtpTime *newAssertPeriod,
                                                             const QEXNtpTime *oldLeaseDuration,
                                                             const QEXNtpTime *newLeaseDuration,
                                                             int32_t livelinessKind, int32_t flagged,
                                                             REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_updateWriterMinAssertPeriodOrLeaseDuration";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, oldAssertPeriod == nullptr, "oldAssertPeriod == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, newAssertPeriod == nullptr, "newAssertPeriod == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, oldLeaseDuration == nullptr, "oldLeaseDuration == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, newLeaseDuration == nullptr, "newLeaseDuration == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  bool recompute = false;
  if (livelinessKind == AUTOMATIC) {
    if (equal(*oldAssertPeriod, *newAssertPeriod)) return 1;
    const QEXNtpTime &m = flagged ? service->automaticFlaggedMinAssertPeriod : service->automaticMinAssertPeriod;
    // A scan is needed when the new period undercuts the minimum or when the old one was the
    // minimum. With a minimum of 5 s, a change from 8 s to 3 s or from 5 s to 9 s posts a scan,
    // while 8 s to 6 s does not.
    recompute = less(*newAssertPeriod, m) || (equal(*oldAssertPeriod, m) && !isInfinite(m));
  } else if (livelinessKind == MANUAL_BY_PARTICIPANT || livelinessKind == MANUAL_BY_TOPIC) {
    if (equal(*oldLeaseDuration, *newLeaseDuration)) return 1;
    // For the manual kinds the next check depends on assertion times as well as on leases, so any
    // change of lease calls for a scan.
    recompute = true;
  } else {
    return 1;
  }
  if (recompute && !postRecompute(service, PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER, livelinessKind, flagged, METHOD)) {
    return 0;
  }
  return 1;
}

// Lowering the minimum is done on the spot, since the new lease is then the shortest. Raising it
// needs a scan, because other readers may have the same or the next shortest lease. With a minimum
// of 4 s, a change from 10 s to 2 s is stored at once, 4 s to 8 s posts a scan, and 10 s to 6 s
// does neither.
int PRESPsService_updateReaderMinLeaseDuration(PRESPsService *service, const QEXNtpTime *oldLeaseDuration,
                                               const QEXNtpTime *newLeaseDuration, int32_t livelinessKind,
                                               int32_t flagged, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_updateReaderMinLeaseDuration";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, oldLeaseDuration == nullptr, "oldLeaseDuration == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, newLeaseDuration == nullptr, "newLeaseDuration == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  bool reschedule = false;
  bool recompute = false;
  if (less(*newLeaseDuration, service->readerMinLeaseDuration)) {
    setReaderMinimum(service, *newLeaseDuration);
    reschedule = true;
  } else if (equal(*oldLeaseDuration, service->readerMinLeaseDuration) && !isInfinite(*oldLeaseDuration) &&
             !equal(*oldLeaseDuration, *newLeaseDuration)) {
    recompute = true;
  }
  // Picks up a loss detection limit that is now below the period in use. After setReaderMinimum
  // this cannot be true, as the period was just capped there, so it matters when the minimum was
  // left alone.
  if (less(service->maxLivelinessLossDetectionPeriod, service->readerLivelinessCheckPeriod)) {
    service->readerLivelinessCheckPeriod = service->maxLivelinessLossDetectionPeriod;
    reschedule = true;
  }
  if (reschedule && !postReaderCheck(service, METHOD)) return 0;
  // The kind and flag travel with the event, but the reader scan ignores them: it takes the
  // shortest lease of all readers.
  if (recompute && !postRecompute(service, PRES_PS_SERVICE_LEASE_ENDPOINT_READER, livelinessKind, flagged, METHOD)) {
    return 0;
  }
  return 1;
}

int PRESPsService_findMinLeaseDuration(PRESPsService *service, int32_t endpointKind, int32_t livelinessKind,
                                       int32_t flagged, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_findMinLeaseDuration";
  PRES_precondition(SUB, METHOD, service == nullptr || worker == nullptr,
                    "service == ((void *)0) || worker == ((void *)0)", return 0);
  // The scan and the update of the stored minima run inside the table's exclusive area. The
  // helpers return their result instead of leaving the area themselves, so the single leave below
  // covers success and failure alike.
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, service->_tableEa)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  bool ok = true;
  if (endpointKind == PRES_PS_SERVICE_LEASE_ENDPOINT_READER) {
    ok = findReaderMinimum(service, METHOD, worker);
  } else if (endpointKind == PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER) {
    ok = findWriterMinimum(service, livelinessKind, flagged, METHOD, worker);
  }
  REDAWorker_leaveExclusiveArea(worker, nullptr, service->_tableEa);
  return ok ? 1 : 0;
}

// Runs the scan that postRecompute asked for, on the event thread. It returns 0 on every path, so
// the event is not repeated, and a failed scan is only logged; the next change that needs a
// recompute posts a fresh event.
int32_t PRESPsService_onFindMinAssertPeriodOrLeaseDurationListener(QEXEventGeneratorListener *listener, QEXNtpTime *,
                                                                    QEXNtpTime *, const QEXNtpTime *,
                                                                    const QEXNtpTime *, const QEXNtpTime *,
                                                                    QEXEventGeneratorListenerStorage *storage,
                                                                    REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_onFindMinAssertPeriodOrLeaseDurationListener";
  PRES_precondition(SUB, METHOD, listener == nullptr || storage == nullptr || worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsService *service = PRESPsServiceEventListener_getService(listener);
  if (service == nullptr || service->_enabled.load(std::memory_order_acquire) == 0) return 0;
  const auto value = PRESPsServiceEvent_fromStorage<PRESPsServiceFindMinLeaseEventStorage>(storage);
  if (!PRESPsService_findMinLeaseDuration(service, value.endpointKind, value.livelinessKind, value.flagged, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "find min lease duration");
  }
  return 0;
}

// Restarts an endpoint's deadline chain from the period in its record, so the caller must store
// the new period there first. The rw pointer is untyped and endpointKind alone says what it points
// to; a mismatch would make the casts below read the wrong record.
int PRESPsService_updateDeadline(PRESPsService *service, void *rw, int32_t endpointKind, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_updateDeadline";
  PRES_precondition(SUB, METHOD, service == nullptr || rw == nullptr || worker == nullptr,
                    "service == ((void *)0) || rw == ((void *)0) || worker == ((void *)0)", return 0);
  const bool isWriter = endpointKind == PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER;
  if (!isWriter && endpointKind != PRES_PS_SERVICE_LEASE_ENDPOINT_READER) return 1;
  auto *rwWriter = static_cast<PRESPsServiceWriterRW *>(rw);
  auto *rwReader = static_cast<PRESPsServiceReaderRW *>(rw);
  const QEXNtpTime period = isWriter ? rwWriter->_deadline : rwReader->_deadline;
  // A reference, so that raising it below changes the record itself and not a copy.
  uint32_t &epoch = isWriter ? rwWriter->_deadlineEpoch : rwReader->_deadlineEpoch;
  if (isInfinite(period)) {
    ++epoch;  // a pending deadline event ends at its next firing
    return 1;
  }
  const QEXNtpTime now = nowOf(service);
  int32_t missed = 0;
  PRESInstanceHandle lastHandle;
  QEXNtpTime nextDeadline = INFINITE;
  if (isWriter) {
    // The history gets the new period before it is asked, so that the check which follows works
    // with the new value.
    PRESWriterHistoryDriver_setDeadlinePeriod(rwWriter->_whDriver, &period);
    if (!PRESPsService_checkWriterDeadline(rwWriter, &missed, &lastHandle, &nextDeadline, &now)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "check deadline");
      // The epoch has not been raised yet, so after a failed check an existing chain still matches
      // the record and keeps running.
      return 0;
    }
  } else {
    if (PRESPsReader_isUnkeyedKind(rwReader->endpoint._parent.parent.guid.objectId)) {
      if (rwReader->_queue != nullptr) PRESPsReaderQueue_setDeadlinePeriod(rwReader->_queue, &period);
    } else if (rwReader->_collator != nullptr) {
      PRESCstReaderCollator_setDeadlinePeriod(rwReader->_collator, &period);
    }
    // Passing false has an unkeyed reader's queue checked even while no writer is matched, unlike
    // in the periodic event.
    PRESPsService_checkReaderDeadline(rwReader, false, &missed, &lastHandle, &nextDeadline, &now);
  }
  // Raised before the event is built, so the new event carries the new number and any event still
  // pending from the former chain ends when it fires. If the epoch goes from 4 to 5, the event
  // below holds 5.
  ++epoch;
  // With no instance waiting for a deadline, the first firing is one period from now: at 100 s
  // with a period of 5 s, that is 105 s.
  if (isInfinite(nextDeadline)) nextDeadline = plus(now, period);
  if (!isInfinite(nextDeadline)) {
    // The event holds a weak reference and not the record's address, because the endpoint may be
    // gone by the time it fires.
    const PRESPsServiceDeadlineEventStorage value{
        isWriter ? rwWriter->endpoint.selfReference : rwReader->endpoint.selfReference, epoch};
    if (!post(service, isWriter ? &service->eventListeners.writerDeadline : &service->eventListeners.readerDeadline,
              nextDeadline, value, METHOD)) {
      return 0;
    }
  }
  // Reported last, after the epoch and the next event are in place, because the record is given up
  // while the listeners are called.
  if (missed > 0) {
    if (isWriter) {
      PRESPsService_reportWriterDeadlineMissed(service, rwWriter, missed, lastHandle, worker);
    } else {
      PRESPsService_reportReaderDeadlineMissed(service, rwReader, missed, lastHandle, worker);
    }
  }
  return 1;
}

// Reads a reader's property change epoch from its record. The epoch output is written only on the
// successful reader path, so callers should not rely on it after any other outcome.
int PRESPsService_getLocalEndpointPropertyChangeEpoch(PRESPsService *me, int *failReason, int64_t *propertyChangeEpoch,
                                                      const PRESLocalEndpoint *endpoint, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_getLocalEndpointPropertyChangeEpoch";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, failReason == nullptr, "failReason == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, propertyChangeEpoch == nullptr, "propertyChangeEpoch == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, endpoint == nullptr, "endpoint == ((void *)0)", return 0);
  const int32_t rwType = PRESParticipant_getEndpointType(endpoint->parent.guid.objectId);
  if (rwType == MIG_RTPS_RW_TYPE_WRITER) {
    PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "property change epoch not available for writer endpoints");
    *failReason = PRES_RETCODE_UNSUPPORTED_OPERATION;
    // For a writer the result is 1 but failReason is set and the epoch is left untouched, so the
    // result alone does not show that an epoch was delivered.
    return 1;
  }
  if (rwType != MIG_RTPS_RW_TYPE_READER) return 1;
  REDACursor *c = startCursor(me->tables.readerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_LOOKUP],
                              PRES_PS_READER_TABLE_NAME, METHOD, worker);
  if (c == nullptr) return 0;
  int result = 0;
  // The cast relies on the object id having just shown a reader; the endpoint passed in must be
  // the base part of a PRESPsReader.
  const auto *reader = reinterpret_cast<const PRESPsReader *>(endpoint);
  if (!REDACursor_gotoWeakReference(c, nullptr, &reader->selfReference)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_READER_TABLE_NAME);
  } else if (auto *rw = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr)); rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    *failReason = PRES_RETCODE_BAD_PARAMETER;
  } else {
    const int32_t state = rw->endpoint._parent.parent.state.load(std::memory_order_acquire);
    // A record can still be found while its reader is being shut down, so the state is tested
    // before the epoch is read. Control then still passes through the finish calls below, which
    // close the record and the cursor.
    if (state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_READER_TABLE_NAME);
      *failReason = PRES_RETCODE_BAD_PARAMETER;
    } else {
      *propertyChangeEpoch = rw->_propertyChangeEpoch;
      result = 1;
    }
    REDACursor_finishReadWriteArea(c);
  }
  REDACursor_finish(c);
  return result;
}
