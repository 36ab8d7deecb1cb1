// The reliable writer's timed events that announce what it holds and watch whether its readers
// answer: the periodic, late-joiner and virtual heartbeats, the acknowledgement delay of readers
// that send no positive acknowledgements, and the liveliness heartbeat.
#include <cstring>

#include "containers/cursor.h"
#include "protocol/commend_log.h"
#include "protocol/writer_service.h"
#include "rtps/generator.h"
#include "rtps/guid.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;

const QEXLogMessage LOG_PERIODIC_HB = {
    QEXLog_makeId(M, 11, 0x001),
    "%s:[%d,%u] writer oid 0x%x sends periodic %s HB for sn (%#010d,%08u)-(%#010d,%08u), epoch(%d)\n"};
const QEXLogMessage LOG_LIVELINESS_HB = {QEXLog_makeId(M, 11, 0x002),
                                         "%s: writer oid 0x%x sends liveliness HB for sn (%#010d,%08u)-(%#010d,%08u)\n"};
const QEXLogMessage LOG_ADD_TO_MIG_s = {QEXLog_makeId(M, 11, 0x003), "!add %s to MIG\n"};
const QEXLogMessage LOG_UNFREEZE_s = {QEXLog_makeId(M, 11, 0x004), "!unfreeze %s\n"};

const char *const WT = COMMEND_SRW_WRITER_TABLE_NAME;
const char *const RT = COMMEND_SRW_REMOTE_READER_TABLE_NAME;
const char *const LT = COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME;
const char *const GT = COMMEND_SRW_GROUP_TABLE_NAME;

// onAckDelayUpdateEvent reads this value, left by the listener, as no keep duration still running,
// and puts the last available number plus one in its place.
constexpr REDASequenceNumber SN_MAX = {0x7FFFFFFF, 0xFFFFFFFFu};
// Written into lateJoinerLastSn once a late joiner has caught up. The minima skip a reader that
// carries it, so it must keep the bits their test looks for.
constexpr REDASequenceNumber SN_UNKNOWN_VALUE = {-1, 0xFFFFFFFFu};
// The wait before an event tries again when it could not reach its writer or its destination
// array.
constexpr QEXNtpTime ONE_SECOND = {1, 0};
constexpr QEXNtpTime TIME_ZERO = {0, 0};


// The cast holds for listeners that really are of the service's own event listener type, so the
// events here must be posted with those.
COMMENDSrWriterService *serviceOf(QEXEventGeneratorListener *listener) {
  return reinterpret_cast<COMMENDSrWriterServiceEventListener *>(listener)->service;
}

// The writer record of an event, positioned and open for change.
struct WriterAt {
  const uint32_t *key = nullptr;
  const COMMENDSrWriterRO *ro = nullptr;
  // Non-null after openWriter has succeeded; a failure to open any of the three parts clears it
  // again.
  COMMENDSrWriterRW *rw = nullptr;
  bool gone = false;  // the writer no longer exists
};

// Starts the writer cursor and goes to the storage's writer. A writer that is gone is reported
// through gone, silently; any other failure logs.
bool openWriter(WriterAt *w, COMMENDSrWriterService *me, COMMENDSrWriterCursorStack *cursors, const COMMENDSrWriterEventStorage &s,
                const char *method, REDAWorker *worker) {
  // The writer's cursor has to be the first one pushed: later steps take cursors[0] as the
  // writer's cursor. It stays on the caller's stack because key, ro and rw are used after this
  // function returns.
  REDACursor *c = cursors->push(
      COMMENDSrWriterService_startCursor(me->_writerCursorPW[1], worker, method, WT, false));
  if (c == nullptr) return false;
  int failReason = 0;
  if (!REDACursor_gotoWeakReference(c, &failReason, &s.writer)) {
    // Both reasons mean that the writer was removed between the posting of the event and its
    // firing, which is ordinary and ends the event. Other reasons may pass, so gone stays false
    // and the heartbeat events try again.
    if (failReason == REDA_FAIL_REASON_REFERENT_GONE || failReason == REDA_FAIL_REASON_NOT_FOUND) {
      w->gone = true;
    } else {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, WT);
    }
    return false;
  }
  w->key = static_cast<const uint32_t *>(REDACursor_getKey(c));
  w->ro = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(c));
  w->rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
  if (w->key == nullptr || w->ro == nullptr || w->rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, WT);
    w->rw = nullptr;
    return false;
  }
  return true;
}

bool eventArgumentsPresent(const char *method, QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                           QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                           const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  COMMEND_precondition(SUB, method,
                       listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) ||
                           now == ((void *)0) || time == ((void *)0) || snooze == ((void *)0) ||
                           storage == ((void *)0) || worker == ((void *)0),
                       return false);
  return true;
}

// The array belongs to the worker, and an event fills it anew for each reader. The message for one
// reader must therefore be built before the destinations of the next are collected.
REDAWeakReference *destinationArrayOf(COMMENDSrWriterService *me, const char *method, REDAWorker *worker) {
  auto *d = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->_destinationArrayPW));
  if (d == nullptr) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "worker-specific object");
  return d;
}

// The next time counts from now, not from the time the event was due. An event due at 100 that
// runs at 102 with a period of 3 comes next at 105, so a delay does not lead to a burst of
// catch-up runs.
void fireAfter(QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime &now, const QEXNtpTime &period) {
  *newTime = COMMENDSrWriterService_addTime(now, period);
  *newSnooze = TIME_ZERO;
}

// The common front of the heartbeat events: the service, the storage, the worker's destination
// array and the writer, open for change. false when the event ends here with *result: 0 for a
// writer that is gone, 1 (again in a second) when the writer cannot be reached for now, so that
// a passing shortage does not silence the writer's heartbeats for good.
struct EventFront {
  COMMENDSrWriterService *me = nullptr;
  COMMENDSrWriterEventStorage storage{};
  REDAWeakReference *destinations = nullptr;
  WriterAt writer;
};
// On success the storage is copied, the destination array is present and the writer is open with
// its cursor at the bottom of the stack. A missing argument also ends the event with 0, since
// there may be nowhere to write the next time.
bool eventFront(EventFront *f, COMMENDSrWriterCursorStack *cursors, int32_t *result, const char *method,
                QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
                const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                REDAWorker *worker) {
  *result = 0;
  if (!eventArgumentsPresent(method, listener, newTime, newSnooze, now, time, snooze, storage, worker)) return false;
  f->me = serviceOf(listener);
  // The generator's storage is opaque memory; copying its bytes into the typed structure avoids
  // reading it through a pointer of another type.
  std::memcpy(&f->storage, storage, sizeof f->storage);
  f->destinations = destinationArrayOf(f->me, method, worker);
  // gone can be set only once openWriter has run, so a missing destination array takes the retry
  // path below.
  if (f->destinations == nullptr || !openWriter(&f->writer, f->me, cursors, f->storage, method, worker)) {
    if (f->writer.gone) return false;
    fireAfter(newTime, newSnooze, *now, ONE_SECOND);
    *result = 1;
    return false;
  }
  return true;
}

// The presentation layer refreshes the writer's first available numbers before a pass.
void refreshQueue(const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *rw, REDAWorker *worker) {
  // The listener is followed without a test, so callers must have found it non-null first.
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  if (sl->onQueueUpdate == nullptr) return;
  // The listener is handed the addresses of the first available numbers and updates them in place.
  // The statistics are copied afterwards, and the heartbeats of the pass announce the refreshed
  // numbers.
  sl->onQueueUpdate(sl, &rw->parent._firstAvailableSn, &rw->parent._firstAvailableVirtualSn, &ro->_writerInfo,
                    worker);
  if (rw->parent._stats != nullptr) {
    rw->parent._stats->first_available_sample_sequence_number = rw->parent._firstAvailableSn;
    rw->parent._stats->first_available_sample_virtual_sequence_number = rw->parent._firstAvailableVirtualSn;
  }
}

// The destinations of a reader's periodic heartbeat: its unicast destinations, or, with
// multicast periodic heartbeats, those of its multicast locators that have not had a heartbeat
// of the current count yet. *raised says whether the count was raised in this run.
bool collectDestinations(int32_t *count, bool *multicast, REDAWeakReference *destinations, int32_t capacity,
                         COMMENDSrWriterRW *rw, COMMENDSrWriterRemoteReaderRW *rr, REDACursor *locators,
                         bool *raised, const char *method) {
  *count = 0;
  *multicast = false;
  // The stored count is cut to the size of the reader's array, so the loop stays inside it.
  const int32_t mc = rr->multicastLocatorCount < COMMEND_SRW_MULTICAST_LOCATOR_MAX ? rr->multicastLocatorCount
                                                                                 : COMMEND_SRW_MULTICAST_LOCATOR_MAX;
  // A reader with multicast locators is also served by unicast when the writer does not send its
  // periodic heartbeats by multicast. A reader with no locator of either kind leaves the count at
  // 0, which is success and not a failure.
  if (!rw->_sendMulticastPeriodicHeartbeats || mc <= 0) {
    int32_t uc = rr->unicastLocatorCount < COMMEND_SRW_UNICAST_LOCATOR_MAX ? rr->unicastLocatorCount
                                                                          : COMMEND_SRW_UNICAST_LOCATOR_MAX;
    if (uc > capacity) uc = capacity;
    for (int32_t i = 0; i < uc; ++i) destinations[(*count)++] = rr->unicastDestinationWRs[i];
    return true;
  }
  *multicast = true;
  // The count must rise before the locators are looked at: they still hold the count of an earlier
  // run, and without the rise they would look served already.
  if (!*raised) {
    ++rw->_heartbeatCount;
    *raised = true;
  }
  for (int32_t i = 0; i < mc && *count < capacity; ++i) {
    auto *l = static_cast<COMMENDSrWriterLocatorRW *>(
        COMMENDSrWriterService_modifyRecord(locators, &rr->multicastLocatorWRs[i], method, LT));
    // The failure is logged by modifyRecord, and no locator record is open at this point.
    if (l == nullptr) return false;
    // Serial order: a count that wrapped is still newer.
    if (static_cast<int32_t>(l->lastHeartbeatCount - rw->_heartbeatCount) < 0) {
      // With the count raised from 7 to 8, a locator at 7 is taken and set to 8. A second reader
      // on the same locator then finds no difference and gets no destination, so a group hears one
      // heartbeat per run, however many readers share it.
      destinations[(*count)++] = rr->multicastDestinationWRs[i];
      l->lastHeartbeatCount = rw->_heartbeatCount;
    }
    // The record is closed before the cursor moves to the next locator.
    REDACursor_finishReadWriteArea(locators);
  }
  return true;
}

// True when one of the reader's multicast groups carried a repair less than a period ago.
bool recentlyRepairedByMulticast(bool *failed, const COMMENDSrWriterRW *rw, const COMMENDSrWriterRemoteReaderRW *rr,
                                 REDACursor *groups, const QEXNtpTime &now, const char *method) {
  *failed = false;
  // failed tells a group record that could not be opened from a plain no; the caller must look at
  // it before it uses the result. With no groups, or no group cursor, the answer is no.
  const int32_t n = rr->groupCount < COMMEND_SRW_MULTICAST_LOCATOR_MAX ? rr->groupCount
                                                                      : COMMEND_SRW_MULTICAST_LOCATOR_MAX;
  bool recent = false;
  for (int32_t i = 0; i < n && groups != nullptr; ++i) {
    auto *g = static_cast<COMMENDSrWriterGroupRW *>(
        COMMENDSrWriterService_modifyRecord(groups, &rr->groupWRs[i], method, GT));
    if (g == nullptr) {
      *failed = true;
      return false;
    }
    // With a period of 3 seconds, a repair 2 seconds ago is recent and one exactly 3 seconds ago
    // is not.
    if (QEXNtpTime_compare(COMMENDSrWriterService_elapsedSince(now, g->timeOfLastMulticastRepair),
                           rw->_currentHeartbeatPeriod) < 0) {
      recent = true;
    }
    REDACursor_finishReadWriteArea(groups);
  }
  return recent;
}

// One heartbeat message to the destinations: reader id the reader's GUID for unicast, the zero
// GUID for multicast; the crypto receivers of the reader go with unicast messages.
bool sendHeartbeat(COMMENDSrWriterService *me, COMMENDSrWriterRW *rw, uint32_t writerOid,
                   COMMENDSrWriterRemoteReaderRW *rr, const REDAWeakReference *destinations, int32_t count,
                   bool multicast, bool *raised, const REDASequenceNumber &highest,
                   const REDASequenceNumber &highestVirtual, const char *method, REDAWorker *worker) {
  // Leaves the message open on success: the caller must call finishMessage before it begins
  // another one or counts the heartbeat as sent.
  MIGGenerator *generator = me->_facade->generator;
  if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, destinations, count,
                                 rw->parent._transportPriority, &rw->parent._secureReceivers, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return false;
  }
  // Has to come after beginMessage, which is given the same receiver set, and before the heartbeat
  // is added. A multicast message is meant for more readers than this one, so it gets none of this
  // reader's.
  if (!multicast) MIGGeneratorSecureReceivers_addToMessage(&rw->parent._secureReceivers, &rr->secureReceiverInfo);
  // Heartbeats of one run share one count. For multicast collectDestinations has raised it
  // already, so it is raised here just when the first heartbeat of the run goes by unicast.
  if (!*raised) {
    ++rw->_heartbeatCount;
    *raised = true;
  }
  const MIGRtpsGuid readerGuid = multicast || rr->keyPtr == nullptr ? MIGRtpsGuid{} : rr->keyPtr->readerGuid;
  // The flags are 0, so the final flag is absent and the reader is expected to answer; the passes
  // here depend on those answers to see progress.
  if (!COMMENDSrWriterService_addHeartbeat(generator, 0, &readerGuid, writerOid, &rw->parent._firstAvailableSn,
                                           &highest, &rw->parent._firstAvailableVirtualSn, &highestVirtual,
                                           static_cast<int32_t>(rw->_heartbeatCount),
                                           COMMENDSrWriterService_heartbeatKind(rw), worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "HEARTBEAT");
    return false;
  }
  return true;
}

// Ends the message begun by the caller. Statistics, request counts and the clearing of
// needsHeartbeat wait for its success.
bool finishMessage(COMMENDSrWriterService *me, const char *method, REDAWorker *worker) {
  if (!MIGGenerator_finishMessage(me->_facade->generator, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    return false;
  }
  return true;
}

// Holds the remote-reader table through a walk over the writer's pending-acknowledgement lists,
// which reach the readers' records by their list nodes, not through a cursor: a reader that a
// listener removes during the walk then stays in memory until the walk is over, however soon the
// database's cleanup runs.
REDACursor *holdReaders(COMMENDSrWriterService *me, COMMENDSrWriterCursorStack *cursors, const char *method,
                        REDAWorker *worker) {
  return cursors->push(COMMENDSrWriterService_startCursor(me->_remoteReaderCursorPW[1], worker, method, RT, false));
}

// The readers of the writer that have not answered since their match (their first ACKNACK may
// have come before it and been dropped), each asked again once a period with a heartbeat that
// wants an answer, whatever the writer holds. Walked through the held remote-reader cursor.
bool askReadersNotHeardFrom(COMMENDSrWriterService *me, const WriterAt &w, REDACursor *readers, REDACursor *locators,
                            REDAWeakReference *destinations, const QEXNtpTime &now, bool *raised, const char *method,
                            REDAWorker *worker) {
  // Walks the remote-reader table and not the pending lists, because a reader that has
  // acknowledged nothing yet may owe nothing and so be on neither list.
  COMMENDSrWriterRW *rw = w.rw;
  const uint32_t oid = *w.key;
  COMMENDSrWriterRemoteReaderKey first{};
  first.writerOid = oid;
  // The seek key holds the writer's id with the rest zero, so it lands on the writer's first
  // reader. This relies on the table being ordered by writer id before reader.
  bool more = REDACursor_gotoKeyLargerOrEqual(readers, nullptr, &first) != 0;
  while (more) {
    const auto *key = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readers));
    // The first key of another writer ends the walk, as does a missing key.
    if (key == nullptr || key->writerOid != oid) break;
    const auto *rro = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(readers));
    auto *rr = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
    if (rro == nullptr || rr == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RT);
      return false;
    }
    bool ok = true;
    // Late joiners are left to their own event. For the others both waits must be over: the
    // heartbeat period since the last heartbeat, and the growing wait between requests to a silent
    // reader.
    if ((rr->flags & COMMEND_SRW_RR_FLAG_VALID) && rr->awaitingFirstAck && !rr->lateJoiner &&
        QEXNtpTime_compare(COMMENDSrWriterService_elapsedSince(now, rr->timeOfLastHeartbeat),
                           rw->_currentHeartbeatPeriod) >= 0 &&
        COMMENDSrWriterService_maySolicitSilentReader(rw, rr, now)) {
      REDASequenceNumber highest{}, highestVirtual{};
      int32_t count = 0;
      bool multicast = false;
      // Asks for the numbers to announce; the reader's acknowledged state and its place in the
      // pending lists are left to the pass before this one.
      ok = COMMENDSrWriterService_getHighestSnAnnounced(&highest, &highestVirtual, w.ro->_trackLocatorSnState, rw,
                                                        locators, rro, rr) != 0;
      if (!ok) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getHighestSnAnnounced");
      ok = ok && collectDestinations(&count, &multicast, destinations, me->_destinationFanoutMax, rw, rr, locators,
                                     raised, method);
      // A count of 0 is no failure: the reader's group may have had its heartbeat earlier in this
      // run. Neither the reader's heartbeat time nor its request count changes then.
      if (ok && count > 0) {
        // Set before sending, so after a failed attempt the reader waits a period before it is
        // asked again.
        rr->timeOfLastHeartbeat = now;
        ok = sendHeartbeat(me, rw, oid, rr, destinations, count, multicast, raised, highest, highestVirtual, method,
                           worker) &&
             finishMessage(me, method, worker);
        if (ok) {
          // A request is counted once the message has gone out, so a failed one does not use up
          // the reader's limited number of requests.
          COMMENDSrWriterService_noteSilentReaderSolicited(rw, rr, now);
          COMMENDSrWriterService_countSentHeartbeat(me, rw, rro, rr, locators, worker);
        }
      }
    }
    // The record is closed on failure as well, before the return and before the cursor moves on.
    REDACursor_finishReadWriteArea(readers);
    if (!ok) return false;
    more = REDACursor_gotoNext(readers) != 0;
  }
  return true;
}

// Takes a reader that stopped answering out of the active ones, then tells the activity listener.
// The listener may remove the reader at once: *removed then says so, and the walk must leave the
// reader's record alone from here on (the removal has counted it out of the writer).
bool inactivate(COMMENDSrWriterRW *rw, COMMENDSrWriterRemoteReaderRW *rr, REDACursor *writerCursor, bool *removed,
                const char *method, REDAWorker *worker) {
  *removed = false;
  // Done before anything changes: if it fails, the reader is still active and the counters still
  // match.
  if (!REDACursor_unfreezeReadWriteArea(writerCursor)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, WT);
    return false;
  }
  // The flag and the two counters change together, so the sum of active and inactive readers stays
  // the same. They change before the listener is called, so a removal from inside the listener
  // finds the reader inactive.
  rr->flags &= ~COMMEND_SRW_RR_FLAG_ACTIVE;
  --rw->_numActiveRR;
  ++rw->_numInactiveRR;
  COMMENDWriterActivityListener *al = rw->_aListener;
  // The listener may clear the valid flag by removing the reader. Reading the flag afterwards
  // works because holdReaders keeps the record in memory during the walk.
  if (al->onRemoteReaderInactive != nullptr) al->onRemoteReaderInactive(al, rr->roPtr, worker);
  *removed = (rr->flags & COMMEND_SRW_RR_FLAG_VALID) == 0;
  return true;
}

// A null virtualSn means that the caller has set the writer's virtual number itself, and the
// statistics then copy it here. The sample listener must be non-null; the events check that before
// they start a pass.
void reportFirstUnacked(const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *rw, REDASequenceNumber *virtualSn,
                        REDAWorker *worker) {
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  if (sl->onFirstUnackedSnChange != nullptr) {
    sl->onFirstUnackedSnChange(sl, virtualSn, &ro->_writerInfo, nullptr, 0, &rw->_firstUnackedSn, worker);
  }
  if (rw->parent._stats != nullptr) {
    rw->parent._stats->first_unacknowledged_sample_sequence_number = rw->_firstUnackedSn;
    if (virtualSn == nullptr) {
      rw->parent._stats->first_unacknowledged_sample_virtual_sequence_number = rw->_firstUnackedVirtualSn;
    }
  }
}

// The pass of the periodic event over the pending-acknowledgement readers. false on a failure
// (logged); the event then fires again at the next period all the same.
bool periodicPass(COMMENDSrWriterService *me, const WriterAt &w, REDACursor *writerCursor,
                  REDAWeakReference *destinations, const QEXNtpTime &now, COMMENDSrWriterCursorStack *cursors, const char *method,
                  REDAWorker *worker) {
  // For each pending reader the pass refreshes its number, decides whether a heartbeat is due,
  // retires it after too many runs without progress, counts it for the minimum and sends. The
  // writer's value and counters are changed after the whole walk has succeeded, so an early return
  // leaves them as they were.
  COMMENDSrWriterRW *rw = w.rw;
  const COMMENDSrWriterRO *ro = w.ro;
  const uint32_t oid = *w.key;
  COMMENDSrWriterServiceMinima m;
  m.minUnacked = REDASequenceNumber_plusOne(rw->parent._lastAvailableSn);
  // Shared by the walk and by askReadersNotHeardFrom, so the writer's heartbeat count rises at
  // most once in the pass.
  bool raised = false;
  REDACursor *groups =
      cursors->push(COMMENDSrWriterService_startCursor(me->_groupCursorPW, worker, method, GT, false));
  if (groups == nullptr) return false;
  REDACursor *locators =
      cursors->push(COMMENDSrWriterService_startCursor(me->_locatorCursorPW[1], worker, method, LT, false));
  if (locators == nullptr) return false;
  REDACursor *readers = holdReaders(me, cursors, method, worker);
  if (readers == nullptr) return false;

  COMMENDSrWriterServiceRRPendingAckIterator it;
  COMMENDSrWriterServiceRRPendingAckIterator_initialize(&it, rw);
  while (COMMENDSrWriterRemoteReaderRW *rr = COMMENDSrWriterServiceRRPendingAckIterator_next(&it)) {
    // A reader removed during the pass can still be met through its list node; the valid flag
    // filters it out before its other fields are used.
    if (!(rr->flags & COMMEND_SRW_RR_FLAG_VALID) || rr->roPtr == nullptr) continue;
    const COMMENDSrWriterRemoteReaderRO *rro = rr->roPtr;
    REDASequenceNumber highest{}, highestVirtual{};
    // A copy, because updateLowestUnackSn writes rr->firstUnackedSn at its start and goes on
    // reading its input. Passing the field itself would make the later comparisons see the limited
    // value.
    const REDASequenceNumber first = rr->firstUnackedSn;
    if (!COMMENDSrWriterService_updateLowestUnackSn(&highest, &highestVirtual, ro->_trackLocatorSnState, rw, locators,
                                                    rro, rr, &first)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "updateLowestUnackSn");
      return false;
    }
    const bool positive = !rro->disablePositiveAcks;
    // A reader that must stay listed, or sends no positive acknowledgements, takes the longer path
    // even with nothing outstanding.
    if (positive && !rr->holdInPendingAckList && REDASequenceNumber_compare(rr->firstUnackedSn, rw->parent._lastAvailableSn) > 0) {
      // Everything acknowledged: no heartbeat.
      rr->nonProgressCount = 0;
      // This branch leaves before countAgainstWriter, so it does the counting itself. The reader
      // is at the last available number plus one, and it is at the writer's value only if the
      // writer has got there too.
      if (REDASequenceNumber_compare(rr->firstUnackedSn, rw->_firstUnackedSn) == 0) {
        COMMENDSrWriterService_setFirstUnackedSubscription(rw, rr);
        ++m.at;
      }
      // With 10 available the minimum starts at 11, and a reader at 11 counts. Once another reader
      // has brought the minimum down to 7, further readers at 11 no longer do.
      if (REDASequenceNumber_compare(rr->firstUnackedSn, m.minUnacked) == 0) ++m.atMin;
      continue;
    }
    int32_t count = 0;
    bool multicast = false;
    // Asking makes sense only for something already announced: with 8 announced, a reader that
    // lacks 8 qualifies and one that waits for 9 does not.
    if (REDASequenceNumber_compare(rr->firstUnackedSn, highest) <= 0) {
      // A reader written samples without a heartbeat has had none that announces them, however
      // recent its last one: an earlier heartbeat must not put this one off by a period.
      if ((rr->needsHeartbeat ||
           QEXNtpTime_compare(COMMENDSrWriterService_elapsedSince(now, rr->timeOfLastHeartbeat),
                              rw->_currentHeartbeatPeriod) >= 0) &&
          COMMENDSrWriterService_maySolicitSilentReader(rw, rr, now)) {
        bool failed = false;
        const bool recent = recentlyRepairedByMulticast(&failed, rw, rr, groups, now, method);
        if (failed) return false;
        // A repair sent to the reader's group less than a period ago puts the heartbeat off. The
        // run still counts as one without progress below.
        if (!recent) {
          if (!collectDestinations(&count, &multicast, destinations, me->_destinationFanoutMax, rw, rr, locators,
                                   &raised, method)) {
            return false;
          }
          // The time is set even when the group was already served for another reader in this run,
          // since that heartbeat reached this reader as well.
          rr->timeOfLastHeartbeat = now;
        }
      }
      if (positive && !rr->lateJoiner) {
        // Counts runs of the pass in which announced samples stay unacknowledged, not heartbeats
        // sent.
        ++rr->nonProgressCount;
        // With a limit of 10, the eleventh run in a row without progress makes the reader
        // inactive. A negative limit switches this off, and a reader that is already inactive is
        // not taken out twice.
        if (rr->nonProgressCount > rw->_maxHeartbeatRetries && rw->_maxHeartbeatRetries >= 0 &&
            (rr->flags & COMMEND_SRW_RR_FLAG_ACTIVE)) {
          bool removed = false;
          if (!inactivate(rw, rr, writerCursor, &removed, method, worker)) return false;
          // The record belongs to a removed reader from here on, so it is neither counted nor sent
          // anything.
          if (removed) continue;
        }
      }
    }
    // Comes after the inactivation, so a reader retired in this run no longer holds the writer's
    // value back.
    if ((rr->flags & COMMEND_SRW_RR_FLAG_ACTIVE) && positive) m.countAgainstWriter(rw, rr);
    // Late joiners are counted above, but their heartbeats come from their own event, which the
    // other branch posts if it is not running.
    if (!rr->lateJoiner && count > 0) {
      if (!sendHeartbeat(me, rw, oid, rr, destinations, count, multicast, &raised, highest, highestVirtual, method,
                         worker)) {
        return false;
      }
      COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_PERIODIC_HB, method, now.sec, now.frac, oid,
                  multicast ? "multicast" : "unicast", rw->parent._firstAvailableSn.high,
                  rw->parent._firstAvailableSn.low, highest.high, highest.low, static_cast<int>(rw->_heartbeatCount));
      if (!finishMessage(me, method, worker)) return false;
      // Cleared after the message has been finished. After a failure it stays set, and the next
      // run does not wait for the period.
      rr->needsHeartbeat = 0;
      COMMENDSrWriterService_noteSilentReaderSolicited(rw, rr, now);
      COMMENDSrWriterService_countSentHeartbeat(me, rw, rro, rr, locators, worker);
    } else if (rr->lateJoiner && !rw->_lateJoinerHeartbeatPosted) {
      // The event is posted at the clock's present time, so it can run at once; the time of this
      // event serves if the clock cannot be read.
      QEXNtpTime at{};
      QEXClock *clock = me->_facade->internalClock;
      if (clock == nullptr || !clock->getTime(clock, &at)) at = now;
      if (!COMMENDSrWriterService_postLateJoinerHeartbeatEvent(me, rw, &at, method)) return false;
    }
  }

  // Reached when the walk has seen the whole list, so the counters are fresh and the request for a
  // recount made by updateUnackedCounters is fulfilled.
  rw->_numRRBehindCurUnackedSn = m.behind;
  rw->_numRRAtCurUnackedSn = m.at;
  rw->_recomputeFirstUnackedByAll = 0;

  bool move = false;
  // Needs a caught-up reader above both the writer's value and the plain minimum. Writer at 3,
  // late joiner at 5 and caught-up reader at 12 meet it; the writer then goes to 12, or to the
  // late joiners' last number if that is lower.
  if (m.haveNonLJ && REDASequenceNumber_compare(rw->_firstUnackedSn, m.minNonLJ) < 0 && REDASequenceNumber_compare(m.minUnacked, m.minNonLJ) < 0) {
    // The late joiners still catching up no longer hold the writer back.
    m.passLateJoiners(rw);
    move = true;
  } else if (m.behind == 0 && m.at == 0 && REDASequenceNumber_compare(rw->_firstUnackedSn, m.minUnacked) < 0) {
    move = true;
  }
  if (move) {
    // passLateJoiners has counted both numbers anew, while after an ordinary move no reader lies
    // below the minimum. Both are stored together with the value they refer to.
    rw->_numRRAtCurUnackedSn = m.atMin;
    rw->_numRRBehindCurUnackedSn = m.behindMin;
    rw->_firstUnackedSn = m.minUnacked;
    reportFirstUnacked(ro, rw, &rw->_firstUnackedVirtualSn, worker);
  }
  // Runs after the new value has been stored, so a failure while asking silent readers does not
  // undo the progress found above.
  if (rw->_numAwaitingFirstAckRR > 0 &&
      !askReadersNotHeardFrom(me, w, readers, locators, destinations, now, &raised, method, worker)) {
    return false;
  }
  return true;
}

void chooseNextPeriod(COMMENDSrWriterRW *rw) {
  // The late-joiner period is pulled down to the heartbeat period when it is longer, and is not
  // raised again here: a fast period of 1 second turns 3 into 1, and it stays 1 when the normal
  // period returns.
  rw->_currentHeartbeatPeriod = rw->_useFastHeartbeat ? rw->_fastHeartbeatPeriod : rw->parent._heartbeatPeriod;
  if (QEXNtpTime_compare(rw->_currentHeartbeatPeriod, rw->_lateJoinerHeartbeatPeriod) < 0) {
    rw->_lateJoinerHeartbeatPeriod = rw->_currentHeartbeatPeriod;
  }
}

}  // namespace

// On success the cursor is left on the open record, and the caller must finish the read-write area
// before it moves the cursor. The result has no type, so the caller's cast has to match the table
// of the cursor. Both failures are logged here and return null.
void *COMMENDSrWriterService_modifyRecord(REDACursor *cursor, const REDAWeakReference *record, const char *method,
                                          const char *table) {
  if (!REDACursor_gotoWeakReference(cursor, nullptr, record)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, table);
    return nullptr;
  }
  void *area = REDACursor_modifyReadWriteArea(cursor, nullptr);
  if (area == nullptr) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, table);
  return area;
}

// A time still to come, or one with the largest seconds value, counts as no time elapsed and not
// as a negative span: now 10 and since 12 give 0. With a period above zero, a heartbeat is then
// not yet due.
QEXNtpTime COMMENDSrWriterService_elapsedSince(const QEXNtpTime &now, const QEXNtpTime &since) {
  if (since.sec == QEX_NTP_TIME_SEC_MAX || QEXNtpTime_compare(now, since) <= 0) return TIME_ZERO;
  return QEXNtpTime_subtract(now, since);
}

// Limits only readers that have not answered since their match. A limit of 0 or less means no
// limit and no wait. With a limit of 5, the sixth request is refused for good; before that, the
// time set by noteSilentReaderSolicited decides.
bool COMMENDSrWriterService_maySolicitSilentReader(const COMMENDSrWriterRW *rwWriter,
                                                   const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                   const QEXNtpTime &now) {
  if (!rwRemoteReader->awaitingFirstAck || rwWriter->_silentPeerMaxRequests <= 0) return true;
  if (rwRemoteReader->silentRequestCount >= rwWriter->_silentPeerMaxRequests) return false;
  return QEXNtpTime_compare(now, rwRemoteReader->silentNextRequestTime) >= 0;
}

// Call this once for each heartbeat that was really sent, as it both counts the request and sets
// the earliest time of the next. For a reader that has answered it does nothing.
void COMMENDSrWriterService_noteSilentReaderSolicited(const COMMENDSrWriterRW *rwWriter,
                                                      COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                      const QEXNtpTime &now) {
  COMMENDSrWriterRemoteReaderRW *rr = rwRemoteReader;
  if (!rr->awaitingFirstAck) return;
  ++rr->silentRequestCount;
  // The first wait is a heartbeat period; each next one doubles, up to the ceiling (a ceiling
  // below the heartbeat period holds the wait at that period).
  QEXNtpTime period = rr->silentRequestCount == 1 ? rwWriter->_currentHeartbeatPeriod
                                                  : COMMENDSrWriterService_addTime(rr->silentRequestPeriod,
                                                                                   rr->silentRequestPeriod);
  // The ceiling is applied before the floor, so the heartbeat period wins when the ceiling is
  // lower. With a period of 1 second and a ceiling of 10, the waits are 1, 2, 4, 8, 10 and 10
  // seconds.
  if (QEXNtpTime_compare(period, rwWriter->_silentPeerMaxPeriod) > 0) period = rwWriter->_silentPeerMaxPeriod;
  if (QEXNtpTime_compare(period, rwWriter->_currentHeartbeatPeriod) < 0) period = rwWriter->_currentHeartbeatPeriod;
  rr->silentRequestPeriod = period;
  rr->silentNextRequestTime = COMMENDSrWriterService_addTime(now, period);
}

// The flag is tested first so that the writer's counter falls once per reader, however often the
// reader answers. The request count need not be reset, as it is not looked at once the flag is
// clear.
void COMMENDSrWriterService_noteReaderAnswered(COMMENDSrWriterRW *rwWriter,
                                              COMMENDSrWriterRemoteReaderRW *rwRemoteReader) {
  if (!rwRemoteReader->awaitingFirstAck) return;
  rwRemoteReader->awaitingFirstAck = 0;
  --rwWriter->_numAwaitingFirstAckRR;
}

// Adds the same event to the writer, the reader and the reader's locators, skipping a missing
// statistics block. Callers use it after finishMessage has succeeded, so failed heartbeats do not
// show up.
void COMMENDSrWriterService_countSentHeartbeat(COMMENDSrWriterService *me, COMMENDSrWriterRW *rwWriter,
                                               const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                               COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                               REDACursor *locatorCursor, REDAWorker *worker) {
  if (rwWriter->parent._stats != nullptr) {
    COMMENDStatistics_addEvent(&rwWriter->parent._stats->sent_heartbeat_count, 32);
  }
  if (rwRemoteReader->stats != nullptr) {
    COMMENDStatistics_addEvent(&rwRemoteReader->stats->sent_heartbeat_count, 32);
  }
  COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(me, roRemoteReader, rwRemoteReader,
                                                                   COMMEND_SRW_STATS_EVENT_HEARTBEAT, 32,
                                                                   locatorCursor, worker);
}

void COMMENDSrWriterService_countSentGap(COMMENDSrWriterService *me, COMMENDSrWriterRW *rwWriter,
                                         const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                         COMMENDSrWriterRemoteReaderRW *rwRemoteReader, int32_t gapSize,
                                         REDACursor *locatorCursor, REDAWorker *worker) {
  // A negative size counts as 0; converted directly to an unsigned type it would become a huge
  // number and spoil the totals.
  const uint64_t size = gapSize > 0 ? static_cast<uint64_t>(gapSize) : 0;
  if (rwWriter->parent._stats != nullptr) {
    COMMENDStatistics_addEvent(&rwWriter->parent._stats->sent_gap_count, size);
  }
  if (rwRemoteReader->stats != nullptr) {
    COMMENDStatistics_addEvent(&rwRemoteReader->stats->sent_gap_count, size);
  }
  COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(me, roRemoteReader, rwRemoteReader,
                                                                   COMMEND_SRW_STATS_EVENT_GAP,
                                                                   static_cast<uint32_t>(size), locatorCursor, worker);
}

// At most one late-joiner event is pending for a writer, and a second call succeeds without
// posting. The event carries the present epoch and ends itself if the writer's epoch has moved on.
int COMMENDSrWriterService_postLateJoinerHeartbeatEvent(COMMENDSrWriterService *me, COMMENDSrWriterRW *rwWriter,
                                                        const QEXNtpTime *time, const char *method) {
  if (rwWriter->_lateJoinerHeartbeatPosted) return 1;
  if (!COMMENDSrWriterService_postWriterEvent(me, &me->_lateJoinerHeartbeatEventListener, time, &rwWriter->_selfWR,
                                              rwWriter->_heartbeatEpoch, method, "event late joiner heartbeat")) {
    return 0;
  }
  // Set only after the post succeeded; otherwise later calls would take an event for pending that
  // does not exist.
  rwWriter->_lateJoinerHeartbeatPosted = 1;
  return 1;
}

// Lengthens the time for which samples are kept for readers without positive acknowledgements.
// Returns 0 only when the listener refuses the new duration, which stays stored in the writer all
// the same. The sample listener must be non-null.
int COMMENDSrWriterService_increaseKeepDuration(const COMMENDSrWriterRO *roWriter, COMMENDSrWriterRW *rwWriter,
                                                const QEXNtpTime *now, const char *method, REDAWorker *worker) {
  COMMENDSrWriterRW *rw = rwWriter;
  // Both times move on even when the duration is already at its maximum, so onAckDelayUpdateEvent
  // does not shorten it until they have passed.
  rw->_minKeepDurationExpiryTime = COMMENDSrWriterService_addTime(*now, rw->_minSampleKeepDuration);
  rw->_nextKeepDurationIncreaseTime = COMMENDSrWriterService_addTime(*now, rw->_keepDurationIncreaseHoldOff);
  if (QEXNtpTime_compare(rw->_sampleKeepDuration, rw->_maxSampleKeepDuration) >= 0) return 1;
  QEXNtpTime grown = COMMENDSrWriterService_scaleTime(rw->_sampleKeepDuration, rw->_keepDurationIncreaseFactor);
  // Growth stops at the maximum: with a maximum of 10 seconds, a scaled value of 12 is stored as
  // 10.
  if (QEXNtpTime_compare(grown, rw->_maxSampleKeepDuration) > 0) grown = rw->_maxSampleKeepDuration;
  rw->_sampleKeepDuration = grown;
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  if (sl->onKeepDurationChange != nullptr &&
      !sl->onKeepDurationChange(sl, &roWriter->_writerInfo, &rw->_sampleKeepDuration, now, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onKeepDurationChange");
    return 0;
  }
  return 1;
}

// Returns 1 to fire again at *newTime and 0 to end. Once past its checks it returns 1, even when
// there was nothing to send, so the periodic chain goes on for as long as the writer and its epoch
// last.
int32_t COMMENDSrWriterService_onSendHeartbeatEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                    QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                    const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_onSendHeartbeatEvent";
  COMMENDSrWriterCursorStack cursors;
  EventFront f;
  int32_t early = 0;
  if (!eventFront(&f, &cursors, &early, method, listener, newTime, newSnooze, now, time, snooze, storage, worker)) {
    return early;
  }
  COMMENDSrWriterService *me = f.me;
  const COMMENDSrWriterEventStorage &s = f.storage;
  REDAWeakReference *destinations = f.destinations;
  const WriterAt &w = f.writer;
  COMMENDSrWriterRW *rw = w.rw;
  if (rw->parent._sListener == nullptr || rw->_aListener == nullptr) return 0;
  // An event posted for an earlier epoch ends here, so two periodic chains do not run side by side
  // after the epoch has changed.
  if (s.epoch != rw->_heartbeatEpoch) return 0;
  refreshQueue(w.ro, rw, worker);

  // The first unacknowledged number lies past the last sample when nothing is owed: with 10
  // available, 11 means that all is acknowledged.
  const bool allAcked = REDASequenceNumber_compare(rw->_firstUnackedSn, rw->parent._lastAvailableSn) > 0;
  // The pass is skipped only when no reader of any kind needs it. One that sends no positive
  // acknowledgements, one that is inactive or one that has yet to answer is enough to run it.
  bool quiet = rw->_numPositiveAcksDisabledRR == 0 && allAcked && rw->_numRRBehindCurUnackedSn == 0 &&
               rw->_numInactiveRR == 0 && rw->_numAwaitingFirstAckRR == 0;
  if (!quiet && rw->_numActiveRR == 0 && !allAcked) {
    // Nobody to wait for: everything counts as acknowledged.
    rw->_firstUnackedSn = REDASequenceNumber_plusOne(rw->parent._lastAvailableSn);
    // Both numbers are set before the report, which passes a null virtual number for that reason.
    rw->_firstUnackedVirtualSn = REDASequenceNumber_plusOne(rw->parent._lastAvailableVirtualSn);
    reportFirstUnacked(w.ro, rw, nullptr, worker);
    // The value has just moved past the last sample, so the acknowledgement tests drop out, and
    // the kinds of reader that need a pass for other reasons are looked at again.
    quiet = rw->_numPositiveAcksDisabledRR == 0 && rw->_numInactiveRR == 0 && rw->_numAwaitingFirstAckRR == 0;
  }
  if (!quiet) {
    // Whatever fails in the pass is logged there; the writer keeps heartbeating.
    periodicPass(me, w, cursors.cursors[0], destinations, *now, &cursors, method, worker);
    chooseNextPeriod(rw);
  }
  // The period may have been changed by chooseNextPeriod just above; after a quiet run the earlier
  // one is kept.
  fireAfter(newTime, newSnooze, *now, rw->_currentHeartbeatPeriod);
  return 1;
}

// Sends heartbeats to late joiners alone, at their own period, and goes on while one was sent or
// has to be tried again. It starts from postLateJoinerHeartbeatEvent, which the periodic pass
// calls when it meets a late joiner and no such event is posted.
int32_t COMMENDSrWriterService_onSendLateJoinerHeartbeatEvent(QEXEventGeneratorListener *listener,
                                                              QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                                              const QEXNtpTime *now, const QEXNtpTime *time,
                                                              const QEXNtpTime *snooze,
                                                              QEXEventGeneratorListenerStorage *storage,
                                                              REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_onSendLateJoinerHeartbeatEvent";
  COMMENDSrWriterCursorStack cursors;
  EventFront f;
  int32_t early = 0;
  if (!eventFront(&f, &cursors, &early, method, listener, newTime, newSnooze, now, time, snooze, storage, worker)) {
    return early;
  }
  COMMENDSrWriterService *me = f.me;
  const COMMENDSrWriterEventStorage &s = f.storage;
  REDAWeakReference *destinations = f.destinations;
  const WriterAt &w = f.writer;
  COMMENDSrWriterRW *rw = w.rw;
  const COMMENDSrWriterRO *ro = w.ro;
  int32_t result = 0;
  // A loop that runs once: each break leads to the common end, where the next time is set and the
  // posted flag takes the result. A plain return from inside would leave that flag set with no
  // event behind it.
  do {
    if (rw->parent._sListener == nullptr || rw->_aListener == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "writer already destroyed");
      // A destroyed writer has a new epoch: the event ends below.
      result = s.epoch == rw->_heartbeatEpoch ? 1 : 0;
      break;
    }
    refreshQueue(ro, rw, worker);
    REDACursor *locators =
        cursors.push(COMMENDSrWriterService_startCursor(me->_locatorCursorPW[1], worker, method, LT, false));
    if (locators == nullptr || !holdReaders(me, &cursors, method, worker)) {
      result = 1;
      break;
    }
    // fatal ends the event, while retry keeps it running although the walk stopped or a reader has
    // to wait. After a fatal end the periodic pass posts a new event if it still meets a late
    // joiner.
    bool raised = false, sent = false, fatal = false, retry = false;
    COMMENDSrWriterServiceRRPendingAckIterator it;
    COMMENDSrWriterServiceRRPendingAckIterator_initialize(&it, rw);
    while (COMMENDSrWriterRemoteReaderRW *rr = COMMENDSrWriterServiceRRPendingAckIterator_next(&it)) {
      if (!(rr->flags & COMMEND_SRW_RR_FLAG_VALID) || !rr->lateJoiner || rr->roPtr == nullptr) continue;
      const COMMENDSrWriterRemoteReaderRO *rro = rr->roPtr;
      REDASequenceNumber highest{}, highestVirtual{};
      // Copied for the same reason as in the periodic pass: the callee changes the field while it
      // still reads its input.
      const REDASequenceNumber first = rr->firstUnackedSn;
      if (!COMMENDSrWriterService_updateLowestUnackSn(&highest, &highestVirtual, ro->_trackLocatorSnState, rw,
                                                      locators, rro, rr, &first)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "updateLowestUnackSn");
        fatal = true;
        break;
      }
      const bool positive = !rro->disablePositiveAcks;
      if (positive) {
        // The reader has drawn level with the writer's value, so it needs no special heartbeats
        // and the periodic pass takes it over from here.
        if (REDASequenceNumber_compare(rr->firstUnackedSn, rw->_firstUnackedSn) >= 0) {
          rr->lateJoiner = 0;
          // With a last number of 9, a reader at 10 has all that it joined late for and counts as
          // caught up. A reader at 8 leaves the late joiners too, but keeps its last number, which
          // can still limit how far the writer moves.
          if (REDASequenceNumber_compare(rr->lateJoinerLastSn, rr->firstUnackedSn) < 0) {
            rr->caughtUp = 1;
            rr->lateJoinerLastSn = SN_UNKNOWN_VALUE;
          }
          continue;
        }
      } else if (rr->caughtUp && QEXNtpTime_compare(*now, rr->keepDurationDeadline) >= 0) {
        rr->lateJoiner = 0;
        continue;
      }
      // A late joiner that has never answered is asked no more once its requests are spent;
      // between them the event keeps running for it.
      if (!COMMENDSrWriterService_maySolicitSilentReader(rw, rr, *now)) {
        // The wait between two requests keeps the event alive; spent requests do not. If spent
        // readers are all that is left, the event ends.
        if (rw->_silentPeerMaxRequests <= 0 || rr->silentRequestCount < rw->_silentPeerMaxRequests) retry = true;
        continue;
      }
      int32_t count = 0;
      bool multicast = false;
      if (!collectDestinations(&count, &multicast, destinations, me->_destinationFanoutMax, rw, rr, locators,
                               &raised, method)) {
        // The walk stops, but the readers not reached get their turn when the event fires again.
        retry = true;
        break;
      }
      rr->timeOfLastHeartbeat = *now;
      if (count > 0) {
        if (!sendHeartbeat(me, rw, *w.key, rr, destinations, count, multicast, &raised, highest, highestVirtual,
                           method, worker) ||
            !finishMessage(me, method, worker)) {
          retry = true;
          break;
        }
        sent = true;
        // Noted after finishMessage has succeeded, so a failed attempt does not use up one of a
        // silent reader's requests.
        COMMENDSrWriterService_noteSilentReaderSolicited(rw, rr, *now);
        COMMENDSrWriterService_countSentHeartbeat(me, rw, rro, rr, locators, worker);
      }
      if (positive) {
        // Rises even when no destination was left for the reader, for instance because its group
        // was served in this run. The limit works as in the periodic pass, with a negative one
        // meaning no limit.
        ++rr->nonProgressCount;
        if (rr->nonProgressCount > rw->_maxHeartbeatRetries && rw->_maxHeartbeatRetries >= 0 &&
            (rr->flags & COMMEND_SRW_RR_FLAG_ACTIVE)) {
          // The reader's place is read before inactivate, because the listener called there may
          // remove the reader.
          const int c = REDASequenceNumber_compare(rr->firstUnackedSn, rw->_firstUnackedSn);
          bool removed = false;
          if (!inactivate(rw, rr, cursors.cursors[0], &removed, method, worker)) {
            fatal = true;
            break;
          }
          // The reader no longer counts as active, so it leaves the counter of its place. Left in,
          // it would keep the writer's value from moving on.
          if (c < 0) --rw->_numRRBehindCurUnackedSn;
          if (c == 0) --rw->_numRRAtCurUnackedSn;
        }
      }
    }
    if (fatal) break;
    // For an event from an older epoch the result stays 0, so it is not scheduled again.
    if (s.epoch != rw->_heartbeatEpoch) break;
    result = sent || retry ? 1 : 0;
  } while (false);
  if (result) fireAfter(newTime, newSnooze, *now, rw->_lateJoinerHeartbeatPeriod);
  // The next late joiner posts the event anew once this one ends.
  rw->_lateJoinerHeartbeatPosted = result;
  return result;
}

namespace {

// The trailing heartbeat's pass: a heartbeat to each reader that was written samples no heartbeat
// announced yet and has not acknowledged them. Nothing else of the periodic pass: a reader's
// retries count periodic heartbeats only, and late joiners keep their own heartbeat.
bool trailingPass(COMMENDSrWriterService *me, const WriterAt &w, REDAWeakReference *destinations,
                  const QEXNtpTime &now, COMMENDSrWriterCursorStack *cursors, const char *method, REDAWorker *worker) {
  // The numbers to announce are read without changing the reader's acknowledged state, and the
  // minima are left alone. A failure stops the walk, and the readers after it keep needsHeartbeat
  // for the periodic pass.
  COMMENDSrWriterRW *rw = w.rw;
  REDACursor *locators =
      cursors->push(COMMENDSrWriterService_startCursor(me->_locatorCursorPW[1], worker, method, LT, false));
  if (locators == nullptr) return false;
  if (holdReaders(me, cursors, method, worker) == nullptr) return false;
  bool raised = false;
  COMMENDSrWriterServiceRRPendingAckIterator it;
  COMMENDSrWriterServiceRRPendingAckIterator_initialize(&it, rw);
  while (COMMENDSrWriterRemoteReaderRW *rr = COMMENDSrWriterServiceRRPendingAckIterator_next(&it)) {
    if (!(rr->flags & COMMEND_SRW_RR_FLAG_VALID) || rr->roPtr == nullptr || !rr->needsHeartbeat || rr->lateJoiner) {
      continue;
    }
    REDASequenceNumber highest{}, highestVirtual{};
    if (!COMMENDSrWriterService_getHighestSnAnnounced(&highest, &highestVirtual, w.ro->_trackLocatorSnState, rw,
                                                      locators, rr->roPtr, rr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getHighestSnAnnounced");
      return false;
    }
    // With 8 the highest announced, a reader that waits for 9 has all of it. The mark is cleared
    // without a message, as a heartbeat would ask for nothing new.
    if (REDASequenceNumber_compare(rr->firstUnackedSn, highest) > 0) {
      rr->needsHeartbeat = 0;  // acknowledged meanwhile
      continue;
    }
    // The mark stays set, so the periodic pass sends this heartbeat as soon as the silent reader
    // may be asked, without waiting out the period.
    if (!COMMENDSrWriterService_maySolicitSilentReader(rw, rr, now)) continue;
    int32_t count = 0;
    bool multicast = false;
    if (!collectDestinations(&count, &multicast, destinations, me->_destinationFanoutMax, rw, rr, locators, &raised,
                             method)) {
      return false;
    }
    // No destination was left, so the mark stays and a later pass decides again.
    if (count == 0) continue;
    if (!sendHeartbeat(me, rw, *w.key, rr, destinations, count, multicast, &raised, highest, highestVirtual, method,
                       worker) ||
        !finishMessage(me, method, worker)) {
      return false;
    }
    // Time, mark and request count change after the message has gone out; a failed attempt leaves
    // the reader due at the next periodic pass.
    rr->timeOfLastHeartbeat = now;
    rr->needsHeartbeat = 0;
    COMMENDSrWriterService_noteSilentReaderSolicited(rw, rr, now);
    COMMENDSrWriterService_countSentHeartbeat(me, rw, rr->roPtr, rr, locators, worker);
  }
  return true;
}

}  // namespace

// Fires once after a burst of writes, so readers learn of the last samples without waiting for the
// periodic heartbeat. It returns 1 only to put itself off while writing goes on, and 0 after its
// pass. The periodic chain is independent of it.
int32_t COMMENDSrWriterService_onSendTrailingHeartbeatEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                            QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                            const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                            QEXEventGeneratorListenerStorage *storage,
                                                            REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_onSendTrailingHeartbeatEvent";
  COMMENDSrWriterCursorStack cursors;
  EventFront f;
  int32_t early = 0;
  if (!eventFront(&f, &cursors, &early, method, listener, newTime, newSnooze, now, time, snooze, storage, worker)) {
    return early;
  }
  COMMENDSrWriterRW *rw = f.writer.rw;
  if (rw->parent._sListener == nullptr || rw->_aListener == nullptr || !rw->_trailingHeartbeat) {
    // The flag is cleared on this way out too, or later writes would count on an event that has
    // ended.
    rw->_trailingHeartbeatPosted = 0;
    return 0;
  }
  // The burst goes on: again the trailing delay after its last write.
  const QEXNtpTime due = COMMENDSrWriterService_addTime(rw->_trailingHeartbeatLastWrite, rw->_trailingHeartbeatDelay);
  // Last write at 20 with a delay of 2 makes the event due at 22. If it fires at 21 it moves
  // itself to 22, and the posted flag stays set, so one event serves the whole burst.
  if (QEXNtpTime_compare(*now, due) < 0) {
    *newTime = due;
    *newSnooze = TIME_ZERO;
    return 1;
  }
  // A write from here on posts the event again.
  rw->_trailingHeartbeatPosted = 0;
  refreshQueue(f.writer.ro, rw, worker);
  // Whatever fails in the pass is logged there; the periodic heartbeat still comes.
  trailingPass(f.me, f.writer, f.destinations, *now, &cursors, method, worker);
  return 0;
}

// Sends each reader the writer's virtual information by unicast when its virtual period has
// passed. Failures after the checks end the run and not the event, which comes back at the next
// virtual period.
int32_t COMMENDSrWriterService_onSendHeartbeatVirtualEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                           QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                           const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                           QEXEventGeneratorListenerStorage *storage,
                                                           REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_onSendHeartbeatVirtualEvent";
  COMMENDSrWriterCursorStack cursors;
  EventFront f;
  int32_t early = 0;
  if (!eventFront(&f, &cursors, &early, method, listener, newTime, newSnooze, now, time, snooze, storage, worker)) {
    return early;
  }
  COMMENDSrWriterService *me = f.me;
  REDAWeakReference *destinations = f.destinations;
  const WriterAt &w = f.writer;
  COMMENDSrWriterRW *rw = w.rw;
  const COMMENDSrWriterRO *ro = w.ro;
  if (rw->parent._sListener == nullptr || rw->_aListener == nullptr) return 0;
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  // Without this callback there is nothing to put in the heartbeat, so the event ends instead of
  // failing at each period.
  if (sl->onWriterInfoListRequest == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION_s,
                "rwWriter->parent._sListener->onWriterInfoListRequest == ((void *)0)");
    return 0;
  }
  // From here on a failure is logged and the event goes on at the next period.
  do {
    REDACursor *readers = cursors.push(COMMENDSrWriterService_startCursor(
        me->_remoteReaderCursorPW[1], worker, method, COMMEND_SRW_REMOTE_READER_TABLE_NAME, false));
    if (readers == nullptr) break;
    // Raised once per run before any message is built, so the virtual heartbeats of a run carry
    // one count.
    ++rw->_virtualHeartbeatCount;
    MIGRtpsWriterInfoList *list = nullptr;
    // The list is asked for once, and the same list goes into the heartbeat of each reader in the
    // run.
    if (!sl->onWriterInfoListRequest(sl, &ro->_writerInfo, &list, ro->_channelIndex, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onWriterInfoListRequest");
      break;
    }
    REDACursor *locators =
        cursors.push(COMMENDSrWriterService_startCursor(me->_locatorCursorPW[1], worker, method, LT, false));
    if (locators == nullptr) break;
    COMMENDSrWriterRemoteReaderKey first{};
    first.writerOid = *w.key;
    // The same walk as in askReadersNotHeardFrom: from the first key of this writer until a key of
    // another writer turns up.
    bool more = REDACursor_gotoKeyLargerOrEqual(readers, nullptr, &first) != 0;
    while (more) {
      const auto *key = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readers));
      if (key == nullptr || key->writerOid != *w.key) break;
      const auto *rro = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(readers));
      auto *rr = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
      if (rro == nullptr || rr == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s,
                    COMMEND_SRW_REMOTE_READER_TABLE_NAME);
        break;
      }
      bool ok = true;
      int32_t uc = rr->unicastLocatorCount < COMMEND_SRW_UNICAST_LOCATOR_MAX ? rr->unicastLocatorCount
                                                                            : COMMEND_SRW_UNICAST_LOCATOR_MAX;
      // The reader's array and the worker's destination array both limit the count, so the copy
      // below overruns neither.
      if (uc > me->_destinationFanoutMax) uc = me->_destinationFanoutMax;
      if ((rr->flags & COMMEND_SRW_RR_FLAG_VALID) && rr->locatorCounted && uc > 0) {
        for (int32_t i = 0; i < uc; ++i) destinations[i] = rr->unicastDestinationWRs[i];
        const REDASequenceNumber firstUnacked = rr->firstUnackedSn;
        // Called for what it does to the reader's record: it brings the time of the last virtual
        // heartbeat up to date from the locators. The test that follows depends on that, so the
        // order matters; the announced numbers are not needed and are passed as null.
        if (!COMMENDSrWriterService_updateLowestUnackSn(nullptr, nullptr, ro->_trackLocatorSnState, rw, locators, rro,
                                                        rr, &firstUnacked)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "updateLowestUnackSn");
          ok = false;
        } else if (QEXNtpTime_compare(COMMENDSrWriterService_elapsedSince(*now, rr->timeOfLastVirtualHeartbeat),
                                      rw->_virtualHeartbeatPeriod) >= 0) {
          MIGGenerator *generator = me->_facade->generator;
          if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, destinations, uc,
                                         rw->parent._transportPriority, &rw->parent._secureReceivers, worker)) {
            COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
            ok = false;
          } else {
            MIGGeneratorSecureReceivers_addToMessage(&rw->parent._secureReceivers, &rr->secureReceiverInfo);
            // The heartbeat names the reader by the GUID in its key and is added after the
            // reader's receivers, as in sendHeartbeat.
            if (!MIGGenerator_addHeartbeatVirtual(generator, 0, &key->readerGuid, *w.key, list,
                                                  static_cast<int32_t>(rw->_virtualHeartbeatCount), worker)) {
              COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "HEARTBEAT_VIRTUAL");
              ok = false;
            } else {
              ok = finishMessage(me, method, worker);
            }
          }
        }
      }
      // The reader's record is closed whether or not the message succeeded, before the loop ends
      // or the cursor moves.
      REDACursor_finishReadWriteArea(readers);
      if (!ok) break;
      more = REDACursor_gotoNext(readers) != 0;
    }
  } while (false);
  fireAfter(newTime, newSnooze, *now, rw->_virtualHeartbeatPeriod);
  return 1;
}

// Lets the writer move on by time for readers that send no positive acknowledgements: a sample
// counts as done once its keep duration has run out. The run may first shorten an adaptive
// duration, then asks the listener for the first number still being kept, and fires again at the
// next expiry.
int32_t COMMENDSrWriterService_onAckDelayUpdateEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                     QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                     const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                     QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_onAckDelayUpdateEvent";
  if (!eventArgumentsPresent(method, listener, newTime, newSnooze, now, time, snooze, storage, worker)) return 0;
  COMMENDSrWriterService *me = serviceOf(listener);
  COMMENDSrWriterEventStorage s;
  std::memcpy(&s, storage, sizeof s);
  COMMENDSrWriterCursorStack cursors;
  WriterAt w;
  if (!openWriter(&w, me, &cursors, s, method, worker)) return 0;
  COMMENDSrWriterRW *rw = w.rw;
  const COMMENDSrWriterRO *ro = w.ro;
  if (rw->_numPositiveAcksDisabledRR == 0 || rw->parent._sListener == nullptr) {
    // The event ends here, and clearing the flag lets it be posted anew when such a reader turns
    // up.
    rw->_ackStateUpdateEventPosted = 0;
    return 0;
  }
  // Null tells the listener that the duration has not changed; otherwise it points to the
  // shortened one.
  const QEXNtpTime *shrunk = nullptr;
  // Two waits must be over before the duration may shrink: the hold-off after the last change and
  // the minimum keep duration, which increaseKeepDuration both restarts.
  if (rw->_adaptiveSampleKeepDuration && QEXNtpTime_compare(*now, rw->_nextKeepDurationIncreaseTime) > 0 &&
      QEXNtpTime_compare(*now, rw->_minKeepDurationExpiryTime) > 0) {
    rw->_minKeepDurationExpiryTime = COMMENDSrWriterService_addTime(*now, rw->_minSampleKeepDuration);
    if (QEXNtpTime_compare(rw->_sampleKeepDuration, rw->_minSampleKeepDuration) > 0) {
      QEXNtpTime d = COMMENDSrWriterService_scaleTime(rw->_sampleKeepDuration, rw->_keepDurationDecreaseFactor);
      // The floor is the minimum duration: with a minimum of 4 seconds, a scaled value of 3 is
      // stored as 4.
      if (QEXNtpTime_compare(d, rw->_minSampleKeepDuration) < 0) d = rw->_minSampleKeepDuration;
      rw->_sampleKeepDuration = d;
      shrunk = &rw->_sampleKeepDuration;
      // Shrinking restarts the hold-off, so the next cut has to wait for it again.
      rw->_nextKeepDurationIncreaseTime = COMMENDSrWriterService_addTime(*now, rw->_keepDurationIncreaseHoldOff);
    }
  }
  // With 10 available, a first number of 11 means that no sample is still being kept, and the
  // listener is not asked.
  if (REDASequenceNumber_compare(rw->_firstUnelapsedKeepDurationSn, rw->parent._lastAvailableSn) <= 0) {
    COMMENDWriterSampleListener *sl = rw->parent._sListener;
    if (sl->onFirstNonElapsedSnUpdate == nullptr ||
        !sl->onFirstNonElapsedSnUpdate(sl, &ro->_writerInfo, &rw->_firstUnelapsedKeepDurationSn,
                                       &rw->_nextKeepDurationExpiry, shrunk, now, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onFirstNonElapsedSnUpdate");
    } else {
      // The replacement keeps the number comparable with the last available one: with 10 available
      // it becomes 11, and the next written sample lies exactly at it.
      if (REDASequenceNumber_compare(rw->_firstUnelapsedKeepDurationSn, SN_MAX) == 0) {
        rw->_firstUnelapsedKeepDurationSn = REDASequenceNumber_plusOne(rw->parent._lastAvailableSn);
      }
      if (rw->parent._stats != nullptr) {
        rw->parent._stats->first_unelapsed_keep_duration_sample_sequence_number = rw->_firstUnelapsedKeepDurationSn;
      }
      // Time alone may move the writer's value only when no active reader acknowledges; otherwise
      // such a reader could still be missing the samples passed over. The value moves forward
      // only.
      if (rw->_numActiveRR == rw->_numPositiveAcksDisabledRR &&
          REDASequenceNumber_compare(rw->_firstUnackedSn, rw->_firstUnelapsedKeepDurationSn) < 0) {
        rw->_firstUnackedSn = rw->_firstUnelapsedKeepDurationSn;
        if (rw->parent._stats != nullptr) {
          rw->parent._stats->first_unacknowledged_sample_sequence_number = rw->_firstUnackedSn;
          // No single reader holds the new value, so the handle of the one that held the old value
          // is wiped.
          std::memset(rw->parent._stats->first_unacknowledged_sample_subscription_handle, 0,
                      sizeof rw->parent._stats->first_unacknowledged_sample_subscription_handle);
        }
      }
      // No keep duration is running any more. The event ends, and the cleared flag allows a new
      // post.
      if (REDASequenceNumber_compare(rw->_firstUnelapsedKeepDurationSn, rw->parent._lastAvailableSn) > 0) {
        rw->_ackStateUpdateEventPosted = 0;
        return 0;
      }
    }
  }
  // The listener's next expiry is used when there is one. Otherwise the minimum duration is added
  // to the previous check time and not to now, so the checks keep an even spacing.
  const QEXNtpTime next = rw->_nextKeepDurationExpiry.sec != QEX_NTP_TIME_SEC_MAX
                              ? rw->_nextKeepDurationExpiry
                              : COMMENDSrWriterService_addTime(rw->_nextAckDelayCheckTime, rw->_minSampleKeepDuration);
  rw->_nextAckDelayCheckTime = next;
  *newTime = next;
  *newSnooze = TIME_ZERO;
  return 1;
}

namespace {

// Flag bits of the RTPS heartbeat message: with the final bit a reader need not answer, and the
// liveliness bit marks a sign of life. They combine by bitwise or into 0x06.
constexpr uint8_t HEARTBEAT_FINAL = 0x02;
constexpr uint8_t HEARTBEAT_LIVELINESS = 0x04;

// One heartbeat of the flags given, announcing what the writer holds, to every reader of the
// writer through its destination group, when due (rw) says one is due; 1 also when none is.
// Liveliness heartbeats are logged and not counted with the writer's heartbeats.
template <typename Due>
int heartbeatEveryReader(COMMENDWriterService *service, const REDAWeakReference *writer, uint8_t flags,
                         const char *method, REDAWorker *worker, Due due) {
  // Sends one message outside the timed events. It returns 0 for missing arguments, a writer that
  // cannot be opened, one without its listeners or a failed send, so callers cannot read 1 as
  // proof that something was sent.
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method, me == ((void *)0) || writer == ((void *)0) || worker == ((void *)0), return 0);
  COMMENDSrWriterCursorStack cursors;
  // These calls use the first of the two writer cursors, while the timed events start the second.
  REDACursor *c = cursors.push(COMMENDSrWriterService_startCursor(me->_writerCursorPW[0], worker, method, WT, false));
  if (c == nullptr) return 0;
  if (!REDACursor_gotoWeakReference(c, nullptr, writer)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, WT);
    return 0;
  }
  const auto *key = static_cast<const uint32_t *>(REDACursor_getKey(c));
  const auto *ro = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(c));
  auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
  if (key == nullptr || ro == nullptr || rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, WT);
    return 0;
  }
  if (rw->parent._sListener == nullptr || rw->_aListener == nullptr) return 0;
  // Checked before the message is begun and before the count rises, so a call with nothing due
  // leaves no trace in the writer.
  if (!due(rw)) return 1;
  MIGGenerator *generator = me->_facade->generator;
  // The group stands in for the destination list, hence the null array with a count of 0.
  if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, ro->_destinationGroup, nullptr, 0,
                                 rw->parent._transportPriority, &rw->parent._secureReceivers, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return 0;
  }
  // RTPS readers ignore a heartbeat whose count they have already seen, so each message sent here
  // needs a new one, the liveliness heartbeats included.
  ++rw->_heartbeatCount;
  const bool liveliness = (flags & HEARTBEAT_LIVELINESS) != 0;
  if (liveliness) {
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_LIVELINESS_HB, method, *key,
                rw->parent._firstAvailableSn.high, rw->parent._firstAvailableSn.low, rw->parent._lastAvailableSn.high,
                rw->parent._lastAvailableSn.low);
  }
  // A zero GUID addresses no reader in particular, so each one reached through the group takes the
  // heartbeat as its own.
  const MIGRtpsGuid everyone{};
  if (!COMMENDSrWriterService_addHeartbeat(generator, flags, &everyone, *key, &rw->parent._firstAvailableSn,
                                           &rw->parent._lastAvailableSn, &rw->parent._firstAvailableVirtualSn,
                                           &rw->parent._lastAvailableVirtualSn,
                                           static_cast<int32_t>(rw->_heartbeatCount),
                                           COMMENDSrWriterService_heartbeatKind(rw), worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "HEARTBEAT");
    return 0;
  }
  if (!finishMessage(me, method, worker)) return 0;
  // Counted after the message has been finished, as in the timed events.
  if (!liveliness && rw->parent._stats != nullptr) {
    COMMENDStatistics_addEvent(&rw->parent._stats->sent_heartbeat_count, 32);
  }
  return 1;
}

}  // namespace

// The flags are 0, so the readers are asked to answer at once instead of at the next periodic
// heartbeat. The call does not wait for those answers.
int COMMENDSrWriterService_requestAcknowledgements(COMMENDWriterService *service, const REDAWeakReference *writer,
                                                   REDAWorker *worker) {
  // Due when an active reader that acknowledges still owes something the writer holds.
  return heartbeatEveryReader(service, writer, 0, "COMMENDSrWriterService_requestAcknowledgements", worker,
                              [](const COMMENDSrWriterRW *rw) {
                                // With 10 available, a first unacknowledged number of 10 makes it
                                // due and 11 does not. If the active readers all have positive
                                // acknowledgements disabled, nobody would answer and nothing is
                                // sent.
                                return rw->_numActiveRR != rw->_numPositiveAcksDisabledRR &&
                                       REDASequenceNumber_compare(rw->_firstUnackedSn, rw->parent._lastAvailableSn) <= 0;
                              });
}

// The final flag goes along with liveliness, so the readers learn that the writer is alive and
// need not answer.
int COMMENDSrWriterService_assertLiveliness(COMMENDWriterService *service, const REDAWeakReference *writer,
                                            REDAWorker *worker) {
  return heartbeatEveryReader(service, writer, HEARTBEAT_FINAL | HEARTBEAT_LIVELINESS,
                              "COMMENDSrWriterService_assertLiveliness", worker,
                              [](const COMMENDSrWriterRW *rw) { return rw->_numActiveRR + rw->_numInactiveRR != 0; });
}
