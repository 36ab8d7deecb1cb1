// The liveliness checks of writers with manual liveliness and of the remote writers local
// readers depend on.
#include "presentation/service/events/liveliness_events.h"

#include <cstring>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "platform/log.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/pres_log.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/deadline_events.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/events/service_event_frame.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching_remote_writer_queues.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/service/status/match_status.h"
#include "presentation/writer/writer_record.h"
#include "protocol/facade.h"

namespace {
// Submodule tag given to each log call below, so messages from both handlers are filed under the
// service.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int32_t AUTOMATIC = 0;
constexpr int32_t MANUAL_BY_PARTICIPANT = 1;
constexpr int32_t MANUAL_BY_TOPIC = 2;
constexpr PRESStatusKind LIVELINESS_LOST = 0x100;
// Tested in a remote writer's security attributes, and only when SECURITY_ATTRIBUTES_UNSET is
// clear: 0x20 selects the secure liveliness stamps, 0x80000020 does not.
constexpr uint32_t SECURE_LIVELINESS_FLAG = 0x20;
constexpr uint32_t SECURITY_ATTRIBUTES_UNSET = 0x80000000u;
// Index into the service's array of match cursors. The reader handler starts this slot and walks
// it as its outer loop, while the remote writer and reader cursors are repositioned for each pair.
constexpr int MATCH_CURSOR = 1;
constexpr int REMOTE_WRITER_CURSOR = 1;

const QEXLogMessage CHECK_LIVELINESS_EVENT_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0xC31),
                                                "check %s liveliness event\n"};
const QEXLogMessage LIVELINESS_CHANGE_ss = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0xC32),
                                            "%s liveliness change to %s\n"};


// ---------------------------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------------------------

// A liveliness value of the service, which the lease bookkeeping changes under the service's area,
// read under that area; false after "!take semaphore" or "!give semaphore".
bool readUnderArea(PRESPsService *service, const QEXNtpTime &value, QEXNtpTime *out, const char *method,
                   REDAWorker *worker) {
  // The area keeps the copy from mixing with an update that the lease bookkeeping makes under the
  // same area. It is held for the copy alone, so callers compute and scan without it.
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, service->_tableEa)) {
    PRES_logError(SUB, method, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return false;
  }
  *out = value;
  // By now the output has been written, but the result is still false. Both callers then return 0,
  // so the copied value is not used after a failed release.
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, service->_tableEa)) {
    PRES_logError(SUB, method, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return false;
  }
  return true;
}

// One more loss of the writer's liveliness, offered to its listeners.
void raiseLivelinessLost(PRESPsService *service, PRESPsServiceWriterRW *rw, REDAWorker *worker) {
  // The caller has the writer's read-write area open and already unfrozen. Both counters go up
  // before the notification, so what listeners are offered includes this loss.
  PRESLivelinessLostStatus &s = rw->statuses.livelinessLost;
  s.totalCount = PRESPsService_addSaturatedCount(s.totalCount, 1);
  s.totalCountChange = PRESPsService_addSaturatedCount(s.totalCountChange, 1);
  PRESPsService_notifyWriterStatus(service, rw, LIVELINESS_LOST, worker);
}

// The writers of the kind: each one that missed its lease reports liveliness lost once; minTime
// becomes the earliest next check. False when the event must end.
bool scanWriters(PRESPsService *service, int32_t kind, const QEXNtpTime &now, const QEXNtpTime &participantTs,
                 QEXNtpTime *minTime, const char *method, REDAWorker *worker) {
  const char *table = PRES_PS_WRITER_TABLE_NAME;
  // No path below ends the cursor explicitly. That is left to this object, so the cursor must not
  // be used beyond its scope.
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *c = cursors.start(
      PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK), table,
      false);
  if (c == nullptr) return false;
  REDACursor_gotoTop(c);
  while (REDACursor_gotoNext(c)) {
    // Only the policy is copied at first. Writers of another kind or with an infinite lease are
    // passed over without opening their record for modification.
    PRESLivelinessQosPolicy liveliness{};
    if (!REDACursor_copyReadWriteArea(c, nullptr, &liveliness, sizeof liveliness,
                                      offsetof(PRESPsServiceWriterRW, _liveliness), 0)) {
      PRES_logError(SUB, method, &PRESLog_COPY_IN_TABLE_FAILURE_s, table);
      // A failed copy costs only this writer its check, whereas a failed modify further down ends
      // the whole event.
      continue;
    }
    if (liveliness.kind != kind || PRESPsServiceTime_isInfinite(liveliness.leaseDuration)) continue;
    auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
      return false;
    }
    PRESPsWriter *writer = rw->_endpoint;
    // A writer that is detached or not enabled is neither judged nor counted in minTime. The area
    // opened above must be finished before moving on.
    if (writer == nullptr ||
        writer->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
      REDACursor_finishReadWriteArea(c);
      continue;
    }
    const QEXNtpTime &lease = liveliness.leaseDuration;
    // A reference into the record, so assigning to it below stores the value for the next check.
    // It holds the time of the last reported loss, or the last check that found no assertion
    // since.
    QEXNtpTime &reference = rw->_livelinessReferenceTime;
    // The time the lease is counted from, and the interval to the next check of this writer.
    const QEXNtpTime &since = kind == MANUAL_BY_PARTICIPANT ? participantTs : rw->_lastManualAssertionTime;
    // A participant's assertion serves many writers, so it is looked at halfway through the lease
    // as well: a lease of 10 gives a step of 5. By topic the step is the full lease, and the next
    // check falls exactly when the lease would run out.
    const QEXNtpTime step = kind == MANUAL_BY_PARTICIPANT ? PRESPsServiceTime_half(lease) : lease;
    QEXNtpTime next;
    bool lost = false;
    // This branch is what makes a loss count once. By topic with lease 10 and last assertion 100,
    // the check at 110 reports a loss and sets the reference to 110. At 120 the assertion is still
    // older than the reference, so nothing is reported and the next check is 130. An assertion at
    // 125 leads back to the other branch.
    if (PRESPsServiceTime_less(since, reference)) {
      // Nothing asserted since the reference time: the lease counts from now.
      reference = now;
      next = PRESPsServiceTime_add(now, step);
    } else {
      const QEXNtpTime lostAt = PRESPsServiceTime_add(since, lease);
      next = PRESPsServiceTime_add(since, step);
      // A check at exactly the end of the lease counts as lost: asserted at 100 with lease 10, a
      // check at 110 is already too late. The reader side differs, since there a silence equal to
      // the lease is still alive.
      lost = !PRESPsServiceTime_less(now, lostAt);
      // The halfway point has passed but the lease has not, so the next check moves to the end of
      // the lease. Asserted at 100 with lease 10 and now 106, the halfway time 105 would lie in
      // the past, so 110 is used.
      if (!lost && !PRESPsServiceTime_less(now, next)) next = lostAt;
    }
    if (lost) {
      // Done before the reference time and the counters change. If it fails, the loss stays
      // unrecorded in this writer and the event ends.
      if (!REDACursor_unfreezeReadWriteArea(c)) {
        PRES_logError(SUB, method, &PRESLog_UNFREEZE_FAILURE_s, table);
        REDACursor_finishReadWriteArea(c);
        return false;
      }
      // Moving the reference to now puts every earlier assertion before it, so the next check
      // reports nothing more unless a newer assertion has arrived and expired as well.
      reference = now;
      next = PRESPsServiceTime_add(now, step);
      raiseLivelinessLost(service, rw, worker);
    }
    *minTime = PRESPsServiceTime_smaller(*minTime, next);
    REDACursor_finishReadWriteArea(c);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------------------------

// The leading words of a match's read-write area that tell whether the pair takes part.
struct MatchHead {
  int32_t state;
  int32_t isMatched;
  uint32_t matchingKindMask;
};
static_assert(offsetof(PRESPsServiceRrwRW, _isMatched) == offsetof(PRESPsServiceRrwRW, _state) + 4 &&
                  offsetof(PRESPsServiceRrwRW, _matchingKindMask) == offsetof(PRESPsServiceRrwRW, _state) + 8,
              "the three leading words of a match are copied together");

// The state is tested as a bit mask, not compared, so any state carrying the invalid bit is left
// out. A pair whose kind mask is zero is left out too.
bool takesPart(int32_t state, int32_t isMatched, uint32_t matchingKindMask) {
  return isMatched != 0 && (state & PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID) == 0 && matchingKindMask != 0;
}

// The liveliness time stamps of remote participants, fetched once per run of records of one
// participant (and security class).
struct ParticipantStamps {
  // False until a fetch has succeeded, so the zeroed prefix below is not mistaken for a
  // participant already looked up.
  bool known = false;
  MIGRtpsGuidPrefix prefix{};
  int secure = 0;
  QEXNtpTime manual{}, automatic{};
  bool fetch(PRESPsService *service, const MIGRtpsGuidPrefix &p, int s, const char *method, REDAWorker *worker) {
    // Only the last participant is remembered. Neighbouring records of one participant share a
    // single lookup; records that alternate between two participants look up each time. The secure
    // flag is part of the comparison because the two classes have separate stamps.
    if (known && secure == s && std::memcmp(&prefix, &p, sizeof p) == 0) return true;
    if (!PRESParticipant_getLocalOrRemoteParticipantLivelinessTs(service->_participant, &manual, &automatic, &p, s,
                                                                 worker)) {
      // The lookup writes straight into the cached stamps, so after a failure they may no longer
      // belong to the remembered prefix and must not be reused.
      known = false;
      PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "getLocalOrRemoteParticipantLivelinessTs");
      return false;
    }
    known = true;
    prefix = p;
    secure = s;
    return true;
  }
};

// Whether the matched-status report of a pair is due: a writer of several sessions reports once
// per run of its session records of one reader, when any of them counts.
struct MatchedStatusGate {
  bool gate = false;
  uint32_t readerObjectId = 0;
  MIGRtpsGuid sessionGuid{};
  bool next(int32_t sessionCount, const PRESPsServiceMatchingKey &key, const PRESPsServiceRrwRW &m) {
    const bool counts = m._isMatchReported != 0;
    // With one session at most there is no run to collect, so the record's own flag decides and
    // the remembered reader and writer are left as they were.
    if (sessionCount <= 1) {
      gate = counts;
      return gate;
    }
    static const MIGRtpsGuid NONE{};
    // A run goes on while both the reader and the remote writer guid stay the same. A zero
    // sessionGuid means no run has begun yet, so the first record starts one.
    const bool continues = key.localObjectId == readerObjectId &&
                           std::memcmp(&sessionGuid, &NONE, sizeof NONE) != 0 &&
                           std::memcmp(&sessionGuid, &m._remoteWriterGuid, sizeof sessionGuid) == 0;
    if (continues) {
      // The flag accumulates along the run: records with flags 0, 1, 0 give false, true, true. The
      // first record of the next run starts again from its own flag.
      gate = gate || counts;
    } else {
      gate = counts;
      readerObjectId = key.localObjectId;
      sessionGuid = m._remoteWriterGuid;
    }
    return gate;
  }
};

// The silence of a remote writer of liveliness kind k: since its participant's automatic
// assertion, the later of its participant's manual assertion and its own activity, or its own
// activity; zero for another kind. A built-in writer lives as long as its participant: whatever
// shows the participant alive (its announcements, its liveliness messages) counts as its own
// activity too.
QEXNtpTime silenceOf(int32_t kind, const QEXNtpTime &now, const ParticipantStamps &stamps,
                     const QEXNtpTime &writerActivity, bool builtin) {
  // For a built-in writer the participant's automatic assertion can only move the activity
  // forward, since the later of the two times is taken.
  const QEXNtpTime &activity = builtin ? PRESPsServiceTime_later(writerActivity, stamps.automatic) : writerActivity;
  // Points at one of the arguments or at the stamps, without copying, so it is good only during
  // this call.
  const QEXNtpTime *since = nullptr;
  if (kind == AUTOMATIC) since = &stamps.automatic;
  if (kind == MANUAL_BY_PARTICIPANT) since = &PRESPsServiceTime_later(activity, stamps.manual);
  if (kind == MANUAL_BY_TOPIC) since = &activity;
  // With zero silence a lease of any length is not exceeded, so checkPair settles a writer of an
  // unrecognised kind as active.
  if (since == nullptr) return PRES_PS_SERVICE_TIME_ZERO;
  // By participant, with own activity at 104, manual assertion at 107 and now 115, the silence is
  // 8: a lease of 8 still holds and a lease of 7 has run out.
  return PRESPsServiceTime_subtract(now, *since);
}

// The committal lists of the stores a pair's queues lie in (the reader's own and those of its
// topic queries), each once.
struct CommittalLists {
  static constexpr int CAPACITY = 8;
  REDAInlineList *lists[CAPACITY] = {};
  int count = 0;
  void add(REDAInlineList *list) {
    // Several queues of a pair can lie in one store. Comparing the list pointers keeps checkPair
    // from notifying the same list twice.
    for (int i = 0; i < count; ++i) {
      if (lists[i] == list) return;
    }
    // Past the capacity a store's changes are reported with its next change.
    if (count < CAPACITY) lists[count++] = list;
  }
};

// Each remote-writer queue of the pair inactivated in its store, what the store reports written
// into its committal record, which joins the store's committal list. The lowest sequence number
// is taken again while a thread waits for historical data.
void inactivateQueues(PRESPsServiceReaderRW *reader, const PRESPsServiceRrwRO *ro, PRESPsServiceRrwRW *m,
                      bool keyed, const QEXNtpTime &timestamp, const QEXNtpTime &now, CommittalLists *lists) {
  REDAInlineList *list = nullptr;
  // Four conditions must hold together: the pair is no topic query session, it has not opted out
  // of the historical wait, the reader has a wait semaphore, and the first heartbeat number
  // differs from -1:0xFFFFFFFF. Otherwise _nextSn is left alone.
  const bool refreshLowestSn = !ro->topicQuerySession && !m->_noHistoricalWait &&
                               reader->_historicalWaitSemaphore != nullptr &&
                               !(m->_firstHeartbeatSn.high == -1 && m->_firstHeartbeatSn.low == 0xFFFFFFFFu);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&m->_remoteWriterQueueList); n != nullptr; n = n->next) {
    // Both queue kinds are linked through the same node type, and nothing in the node tells them
    // apart. The keyed argument alone decides the cast of the owner, so it must agree with the
    // reader's kind.
    void *owner = reinterpret_cast<PRESCstReaderCollatorListNode *>(n)->owner;
    PRESReaderQueueStoreOutputs out;
    PRESReaderQueueComittalInfo *ci = nullptr;
    if (keyed) {
      auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(owner);
      PRESCstReaderCollator *collator = PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue(queue);
      out.dataAvailable = PRESCstReaderCollator_inactivateRemoteWriterQueue(collator, queue, &out.readState,
                                                                            out.queryState, &timestamp, &now);
      if (refreshLowestSn) PRESCstReaderCollator_getRemoteWriterLowestSn(collator, &m->_nextSn, queue);
      ci = PRESCstReaderCollator_getCommittalInfo(collator);
      list = PRESCstReaderCollator_getCommittalInfoList(collator);
    } else {
      auto *queue = static_cast<PRESPsReaderQueueRemoteWriterQueue *>(owner);
      PRESPsReaderQueue *store = PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(queue);
      // A queue that belongs to no store has nothing to inactivate or report, and the walk goes on
      // with the next one.
      if (store == nullptr) continue;
      out.dataAvailable = PRESPsReaderQueue_inactivateRemoteWriterQueue(store, queue, &out.readState, out.queryState,
                                                                        &timestamp, &now);
      if (refreshLowestSn) PRESPsReaderQueue_getRemoteWriterLowestSn(store, &m->_nextSn, queue);
      ci = PRESPsReaderQueue_getCommittalInfo(store);
      list = PRESPsReaderQueue_getCommittalInfoList(store);
    }
    if (ci == nullptr || list == nullptr) continue;
    out.into(ci, false);
    // The node is part of the committal record itself, so linking it again while it is in the list
    // would break the links. It is therefore initialised and added only when the list is empty.
    if (REDAInlineList_getFirst(list) == nullptr) {
      REDAInlineListNode_init(&ci->node);
      REDAInlineList_addNodeToBackEA(list, &ci->node);
    }
    lists->add(list);
  }
}

// The cursors of the reader event, and what one Rrw record's step has open.
struct ReaderScan {
  PRESPsService *service = nullptr;
  const char *method = nullptr;
  REDAWorker *worker = nullptr;
  // Used for measuring silence and for scheduling. The separate timestamp below goes to the queues
  // and the notifications, and may come from another clock.
  QEXNtpTime now{};
  QEXNtpTime timestamp{};
  REDACursor *matchCursor = nullptr;
  REDACursor *remoteWriterCursor = nullptr;
  REDACursor *readerCursor = nullptr;
  // The stamps and the gate carry over from one record to the next, so their results depend on the
  // order in which the match cursor delivers the pairs.
  ParticipantStamps stamps;
  MatchedStatusGate gate;
};

// NEXT covers both a finished pair and one that needs no change. FAIL makes the handler return 0
// at once, leaving the remaining pairs unchecked and no next time set.
enum class Step { NEXT, FAIL };

// One Rrw record: the remote writer's liveliness decides the pair's state; a change is applied to
// the remote writer's active-match count, the pair's queues, the reader's historical-data count
// and statuses.
Step checkPair(ReaderScan &s) {
  const char *matchTable = PRES_PS_READER_MATCH_TABLE_NAME;
  const char *writerTable = PRES_PS_REMOTE_WRITER_TABLE_NAME;
  const char *readerTable = PRES_PS_READER_TABLE_NAME;
  const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(s.matchCursor));
  const auto *ro = static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(s.matchCursor));
  if (key == nullptr || ro == nullptr) {
    PRES_logError(SUB, s.method, &PRESLog_GET_FAILURE_s, matchTable);
    return Step::FAIL;
  }
  // These words are read without opening the record for modification, which keeps the usual
  // unchanged pair cheap. They can be out of date later, so they are tested again once the record
  // is open.
  MatchHead head{};
  if (!REDACursor_copyReadWriteArea(s.matchCursor, nullptr, &head.state, sizeof head.state,
                                    offsetof(PRESPsServiceRrwRW, _state), 0) ||
      !REDACursor_copyReadWriteArea(s.matchCursor, nullptr, &head.isMatched, sizeof head.isMatched,
                                    offsetof(PRESPsServiceRrwRW, _isMatched), 0) ||
      !REDACursor_copyReadWriteArea(s.matchCursor, nullptr, &head.matchingKindMask, sizeof head.matchingKindMask,
                                    offsetof(PRESPsServiceRrwRW, _matchingKindMask), 0)) {
    PRES_logError(SUB, s.method, &PRESLog_COPY_IN_TABLE_FAILURE_s, matchTable);
    return Step::FAIL;
  }
  if (!takesPart(head.state, head.isMatched, head.matchingKindMask)) return Step::NEXT;

  // The remote writer's liveliness, from a copy of its record.
  if (!REDACursor_gotoWeakReference(s.remoteWriterCursor, nullptr, &ro->remoteWriterWR)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, s.method, &PRESLog_GOTO_WR_FAILURE_s,
                writerTable);
    // The remote writer's record can no longer be reached, so there is no liveliness to judge.
    // This is not treated as a failure of the scan.
    return Step::NEXT;
  }
  const auto *writerRo = static_cast<const PRESPsServiceRemoteWriterRO *>(
      REDACursor_getReadOnlyArea(s.remoteWriterCursor));
  if (writerRo == nullptr) {
    PRES_logError(SUB, s.method, &PRESLog_GET_FAILURE_s, writerTable);
    return Step::FAIL;
  }
  // The copy is enough to reach a decision. The record itself is opened only once a change is
  // certain, because the active-match count must be altered there and not in the copy.
  PRESPsServiceRemoteWriterRW writerCopy{};
  if (!REDACursor_copyReadWriteArea(s.remoteWriterCursor, nullptr, &writerCopy, sizeof writerCopy, 0, 0)) {
    PRES_logError(SUB, s.method, &PRESLog_COPY_IN_TABLE_FAILURE_s, writerTable);
    return Step::FAIL;
  }
  // Until the writer is marked as asserted, the pair keeps whatever state it has.
  if (writerCopy.isAsserted == 0) return Step::NEXT;
  const int32_t kind = writerRo->livelinessQosPolicy.kind;
  const QEXNtpTime &lease = writerRo->livelinessQosPolicy.leaseDuration;
  // An infinite lease cannot run out, so an active pair needs no check. An inactive one goes on,
  // because it may still have to become active.
  if (PRESPsServiceTime_isInfinite(lease) && head.state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE) return Step::NEXT;
  const uint32_t attributes = writerRo->securityAttributes;
  const int secure = (attributes & SECURITY_ATTRIBUTES_UNSET) == 0 && (attributes & SECURE_LIVELINESS_FLAG) != 0;
  // Fetched before any area is opened for modification, so a failure here can return without
  // finishing anything.
  if (!s.stamps.fetch(s.service, key->remoteGuid.prefix, secure, s.method, s.worker)) return Step::FAIL;
  // A silence of exactly the lease is still alive.
  const QEXNtpTime silence = silenceOf(kind, s.now, s.stamps, writerCopy.lastActivityTime,
                                       PRESParticipant_isBuiltinEndpoint(key->remoteGuid.objectId));
  // With lease 10, a silence of 10 gives active and 10 plus the smallest step gives inactive.
  const int32_t newState = PRESPsServiceTime_less(lease, silence) ? PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE
                                                : PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
  if (newState == head.state) return Step::NEXT;

  auto *m = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(s.matchCursor, nullptr));
  if (m == nullptr) {
    PRES_logError(SUB, s.method, &PRESLog_GET_FAILURE_s, matchTable);
    return Step::FAIL;
  }
  // Another thread may have changed the pair since the copy was taken, so state and match are
  // tested again. The mask is passed as 1, which leaves it out of this second test.
  if (!takesPart(m->_state, m->_isMatched, 1) || m->_state == newState) {
    REDACursor_finishReadWriteArea(s.matchCursor);
    return Step::NEXT;
  }
  m->_state = newState;
  // Asked for each pair that changes, even when nothing will be reported for it, since later
  // records of the same run build on the accumulated flag.
  const bool gate = s.gate.next(writerCopy.sessionCount, *key, *m);

  // From here on, areas are open for modification, and each way out has to finish those opened so
  // far.
  if (!REDACursor_gotoWeakReference(s.readerCursor, nullptr, &ro->readerWR)) {
    PRES_logWarning(SUB, s.method, &PRESLog_GOTO_WR_FAILURE_s, readerTable);
    REDACursor_finishReadWriteArea(s.matchCursor);
    return Step::FAIL;
  }
  auto *reader = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(s.readerCursor, nullptr));
  if (reader == nullptr) {
    PRES_logError(SUB, s.method, &PRESLog_GET_FAILURE_s, readerTable);
    REDACursor_finishReadWriteArea(s.matchCursor);
    return Step::FAIL;
  }
  if (reader->_endpoint == nullptr ||
      reader->_endpoint->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    REDACursor_finishReadWriteArea(s.matchCursor);
    REDACursor_finishReadWriteArea(s.readerCursor);
    return Step::NEXT;
  }
  auto *writer = static_cast<PRESPsServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(s.remoteWriterCursor,
                                                                                            nullptr));
  if (writer == nullptr) {
    PRES_logError(SUB, s.method, &PRESLog_GET_FAILURE_s, writerTable);
    REDACursor_finishReadWriteArea(s.matchCursor);
    REDACursor_finishReadWriteArea(s.readerCursor);
    return Step::FAIL;
  }
  // The reader's object id tells which kind of store holds its queues: collators for a keyed
  // reader, plain reader queues for an unkeyed one.
  const bool keyed = !PRESPsReader_isUnkeyedKind(key->localObjectId);
  bool newlyChanged = false;
  bool ok = true;
  CommittalLists committalLists;
  if (newState == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE) {
    // The count belongs to the remote writer and must be read before it is raised. Going from 0 to
    // 1 is the change worth reporting; going from 1 to 2 only activates this pair's queues.
    newlyChanged = writer->_matchedReaderCount == 0;
    ++writer->_matchedReaderCount;
    PRESPsService_activateMatchingRemoteWriterQueues(s.service, key->localObjectId, m);
    if (newlyChanged) PRESPsService_countOwingHistoricalData(reader, ro, m);
  } else {
    // The test keeps the count from going below zero. Going from 1 to 0 is the reportable change,
    // while a count already at 0 stays there and reports nothing.
    if (writer->_matchedReaderCount > 0) {
      --writer->_matchedReaderCount;
      newlyChanged = writer->_matchedReaderCount == 0;
    }
    // Owed historical data is given back only with the last active match. If that fails the queues
    // are left as they are, but control still runs on to the finishing calls before FAIL is
    // returned.
    if (newlyChanged && !PRESPsService_releaseOwedHistoricalData(reader, m, s.method)) ok = false;
    if (ok) inactivateQueues(reader, ro, m, keyed, s.timestamp, s.now, &committalLists);
  }
  // The match and remote writer areas are finished before any notification goes out. Only the
  // reader's stays open, because the status update below works on it.
  REDACursor_finishReadWriteArea(s.matchCursor);
  REDACursor_finishReadWriteArea(s.remoteWriterCursor);
  if (!ok) {
    REDACursor_finishReadWriteArea(s.readerCursor);
    return Step::FAIL;
  }
  if (!REDACursor_unfreezeReadWriteArea(s.readerCursor)) {
    PRES_logError(SUB, s.method, &PRESLog_UNFREEZE_FAILURE_s, readerTable);
    REDACursor_finishReadWriteArea(s.readerCursor);
    return Step::FAIL;
  }
  // The conditions of what the inactivation changed, and data available when it changed the store.
  for (int i = 0; i < committalLists.count; ++i) {
    REDAInlineList *list = committalLists.lists[i];
    // The list is tested again because an earlier notification may have emptied it. A failed
    // notification is only logged: the pair's state has already changed, and the other lists still
    // get their turn.
    if (REDAInlineList_getFirst(list) != nullptr &&
        !PRESPsService_readerNotifyOfReaderQueueChanges(s.service, list, nullptr, &s.timestamp, &s.timestamp, 0,
                                                        ro->topicQuerySession, s.worker)) {
      PRES_logError(SUB, s.method, &PRESLog_ANY_FAILURE_s, "notify reader queue changes");
    }
  }
  // Both parts are needed: the writer's count must have crossed between 0 and 1, and the gate must
  // say that this run of sessions is to be reported. A second active pair of the same writer fails
  // the first part.
  if (newlyChanged && gate) {
    const bool alive = newState == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
    PRESPsService_updateLocalReaderMatchStatus(
        s.service, reader, &key->remoteGuid,
        alive ? PRES_PS_SERVICE_MATCH_BECAME_ACTIVE : PRES_PS_SERVICE_MATCH_BECAME_INACTIVE, s.worker);
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_TRACE_PRES, s.method, &LIVELINESS_CHANGE_ss, "reader",
                alive ? "BECAME_ACTIVE" : "BECAME_INACTIVE");
  }
  REDACursor_finishReadWriteArea(s.readerCursor);
  return Step::NEXT;
}

}  // namespace

// Has to run before any of these events is posted, since the event generator reaches the handlers
// through these pointers. Both kinds of manual writer share one handler and are told apart by the
// event's storage.
void PRESPsService_initLivelinessAndDeadlineEvents(PRESPsService *service) {
  PRESPsServiceEventListeners &e = service->eventListeners;
  e.writerDeadline.base.onEvent = &PRESPsService_onWriterDeadlineEvent;
  e.readerDeadline.base.onEvent = &PRESPsService_onReaderDeadlineEvent;
  e.writerLiveliness.base.onEvent = &PRESPsService_onWriterLivelinessEvent;
  e.readerLiveliness.base.onEvent = &PRESPsService_onReaderLivelinessEvent;
}

// Returns 1 with the time of the next check in newTime to keep the chain going, or 0 to end it.
// Any failure on the way also returns 0.
int32_t PRESPsService_onWriterLivelinessEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                              QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                              const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                              REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_onWriterLivelinessEvent";
  PRESPsServiceLivelinessEventStorage event{};
  // The storage is read ahead of the argument check because the liveliness kind is part of that
  // check. With null storage the event stays zeroed and the check is left to reject the call.
  if (storage != nullptr) event = PRESPsServiceEvent_fromStorage<PRESPsServiceLivelinessEventStorage>(storage);
  PRESPsService *service = PRESPsServiceEvent_getEnabledService(
      listener, newTime, newSnooze, now, time, snooze, storage, worker, METHOD,
      storage != nullptr && event.livelinessKind == AUTOMATIC,
      "listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) || now == ((void *)0) || "
      "time == ((void *)0) || snooze == ((void *)0) || storage == ((void *)0) || worker == ((void *)0) || "
      "service == ((void *)0) || kind == PRES_AUTOMATIC_LIVELINESS_QOS");
  if (service == nullptr) return 0;
  const int32_t kind = event.livelinessKind;
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &CHECK_LIVELINESS_EVENT_s,
              kind == MANUAL_BY_PARTICIPANT ? "MANUAL_BY_PARTICIPANT writers" : "MANUAL_BY_TOPIC writers");
  // Automatic liveliness was already refused above, so this catches values that are none of the
  // three kinds.
  if (kind != MANUAL_BY_PARTICIPANT && kind != MANUAL_BY_TOPIC) {
    PRES_precondition(SUB, METHOD, true, "kind != PRES_MANUAL_BY_PARTICIPANT_LIVELINESS_QOS && "
                      "kind != PRES_MANUAL_BY_TOPIC_LIVELINESS_QOS", return 0);
  }
  // Stays infinite when the scan finds no enabled writer of this kind with a finite lease, and
  // that is then handed back as the next time.
  QEXNtpTime minTime = PRES_PS_SERVICE_TIME_INFINITE;
  QEXNtpTime participantTs = PRES_PS_SERVICE_TIME_ZERO;
  bool scan = true;
  if (kind == MANUAL_BY_PARTICIPANT) {
    QEXNtpTime manualTs{};
    if (!PRESParticipant_checkLiveliness(service->_participant, &manualTs, worker)) return 0;
    QEXNtpTime minLease{};
    if (!readUnderArea(service, service->manualByParticipantMinLeaseDuration, &minLease, METHOD, worker)) return 0;
    if (!PRESParticipant_getLastLivelinessUpdate(service->_participant, &participantTs, worker)) return 0;
    QEXNtpTime nextCheck = PRESPsServiceTime_add(participantTs, PRESPsServiceTime_half(minLease));
    const QEXNtpTime lost = PRESPsServiceTime_add(participantTs, minLease);
    // A shortcut that spares the walk over all writers. With the last update at 100 and a smallest
    // lease of 10, a check at 103 returns 105 and one at 106 returns 110; only from 110 on are the
    // writers scanned.
    if (PRESPsServiceTime_less(*now, lost)) {
      // No writer of this kind can have lost its liveliness yet.
      if (!PRESPsServiceTime_less(*now, nextCheck)) nextCheck = lost;
      minTime = nextCheck;
      scan = false;
    }
  }
  // By topic the scan is always made, since each writer has its own assertion time. participantTs
  // is then still zero and plays no part.
  if (scan && !scanWriters(service, kind, *now, participantTs, &minTime, METHOD, worker)) return 0;
  // A superseded chain has made its check once more and ends.
  const std::atomic<uint32_t> &epoch = kind == MANUAL_BY_PARTICIPANT ? service->manualByParticipantLivelinessEpoch
                                                                     : service->manualByTopicLivelinessEpoch;
  // The epoch is loaded after the scan, so a new chain begun while the writers were being checked
  // also ends this one, and two chains do not go on side by side.
  if (event.epoch != epoch.load(std::memory_order_acquire)) return 0;
  *newTime = minTime;
  *newSnooze = *snooze;
  return 1;
}

// Walks every match of the local readers through checkPair, then sets its own next time by a fixed
// period and not by the earliest lease to expire, as the writer handler does.
int32_t PRESPsService_onReaderLivelinessEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                              QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                              const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                              REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_onReaderLivelinessEvent";
  PRESPsService *service = PRESPsServiceEvent_getEnabledService(listener, newTime, newSnooze, now, time, snooze,
                                                                storage, worker, METHOD);
  if (service == nullptr) return 0;
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceLivelinessEventStorage>(storage);
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &CHECK_LIVELINESS_EVENT_s, "readers");
  ReaderScan s;
  s.service = service;
  s.method = METHOD;
  s.worker = worker;
  s.now = *now;
  s.timestamp = *now;
  COMMENDFacade *facade = service->_facade;
  // Only a distinct external clock is asked for the time. Otherwise the timestamp stays equal to
  // now.
  if (facade != nullptr && facade->externalClock != nullptr && facade->externalClock != facade->internalClock) {
    facade->externalClock->getTime(facade->externalClock, &s.timestamp);
  }
  {
    // The block ends the life of the cursors before the service's area is entered below to read
    // the check period.
    PRESPsServiceCursors cursors(worker, METHOD);
    s.matchCursor = cursors.start(service->tables.readerMatchCursor[MATCH_CURSOR], PRES_PS_READER_MATCH_TABLE_NAME,
                                  false);
    if (s.matchCursor == nullptr) return 0;
    s.remoteWriterCursor = cursors.start(service->tables.remoteWriterCursor[REMOTE_WRITER_CURSOR],
                                         PRES_PS_REMOTE_WRITER_TABLE_NAME, false);
    if (s.remoteWriterCursor == nullptr) return 0;
    s.readerCursor = cursors.start(service->tables.readerCursor[PRES_PS_SERVICE_READER_CURSOR_CALLBACK],
                                   PRES_PS_READER_TABLE_NAME, false);
    if (s.readerCursor == nullptr) return 0;
    REDACursor_gotoTop(s.matchCursor);
    while (REDACursor_gotoNext(s.matchCursor)) {
      if (checkPair(s) == Step::FAIL) return 0;
    }
  }
  // Checked only after the scan, so a superseded chain still applies the changes it found before
  // it ends.
  if (event.epoch != service->readerLivelinessEpoch.load(std::memory_order_acquire)) return 0;
  // The check period is the smaller of the readers' smallest lease and the detection bound.
  QEXNtpTime period{};
  // Read afresh at each check, so a changed period takes effect with the next scheduling.
  if (!readUnderArea(service, service->readerLivelinessCheckPeriod, &period, METHOD, worker)) return 0;
  *newTime = PRESPsServiceTime_add(*now, period);
  *newSnooze = *snooze;
  // The next check counts from now and not from the time this one was due: due at 100 but run at
  // 102 with a period of 5, it comes at 107.
  return 1;
}
