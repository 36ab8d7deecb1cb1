// Re-evaluating the reader-side matches of a changed local reader or remote writer.
#include <algorithm>
#include <cstring>

#include "containers/ordered_data_type.h"
#include "platform/log.h"
#include "platform/semaphore.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/endpoint_compatibility.h"
#include "presentation/service/matching/filtered_remote_reader.h"
#include "presentation/service/matching/match_security.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/matching/matching_remote_writer_queues.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/matching/reader_matching.h"
#include "presentation/service/matching/reader_matching_walk.h"
#include "presentation/service/status/listener_dispatch.h"
#include "protocol/sr_reader_service.h"

namespace {

// Brings existing match records back in line with the current state of their two endpoints after
// one endpoint changed. Two entry points walk the match table, one picking the records of a local
// reader, the other the key range of a remote writer, and both hand a pair to evaluatePair through
// a PairPass. That function judges the pair as a whole, then links, refreshes or takes down its
// sessions, and only afterwards settles the marks and reports that belong to the pair. The walk
// and evaluatePair share one match cursor, so a record must be finished before the call, and the
// cursor is put back on session 0 before the walk goes on.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage REMOVE_REMOTE_sxs = {QEXLog_makeId(M, 8, 0xF23),
                                         "remove remote %s, local 0x%08X in %s service\n"};

// The mask is 0x1C, and one of the three bits in the writer's security attributes is enough to
// make evaluatePair pass the pair on as remotely protected.
constexpr uint32_t PROTECTED_ATTRIBUTES = 0x4u | 0x8u | 0x10u;

// Which side changed: the walk's pairs and the rules that differ between the two operations.
enum class ChangedSide { LOCAL_READER, REMOTE_WRITER };

// The time a store records for what it was given back: the reception clock's, unless that clock
// is the event clock, whose time the event brought.
QEXNtpTime receptionTimeOf(PRESPsService *service, const QEXNtpTime *now) {
  // The event's time stays the answer when the service has no reception clock, as well as when
  // both clocks are the same object.
  QEXNtpTime t = *now;
  QEXClock *clock = service->_receptionClock;
  if (clock != nullptr && clock != service->_eventClock) clock->getTime(clock, &t);
  return t;
}

// One pair's re-evaluation; the reader's and the remote writer's records are open for change, the
// match cursor stands on the pair's record of session 0 and is put back there at the end.
struct PairPass {
  PRESPsService *service;
  ChangedSide side;
  PRESPsServiceReaderRW *r;
  // This is session 0's GUID; the other sessions' keys are derived from it with
  // PRESPsService_getRrwSessionKey.
  const MIGRtpsGuid *writerGuid;
  const PRESPsServiceRemoteWriterRO *wro;
  PRESPsServiceRemoteWriterRW *w;
  REDACursor *matchCursor;
  // Borrowed from the walk, which reuses the one buffer for its pairs, so the contents hold only
  // for the pair under evaluation.
  PRESSequenceLocatorFilterMatchStatus *filterStatus;
  // Set only by the remote-writer operation, and only when the writer's record carries the
  // lifespanChanged mark.
  bool applyLifespan;
  QEXNtpTime now;
  QEXNtpTime reception;
  const char *method;
  REDAWorker *worker;
};

// Works from the key and the recorded mask alone. The two bits are tested independently, so a mask
// of NONE makes the call do nothing, which is the case for a session that was never linked.
void removeFromServices(PRESPsService *service, const PRESPsServiceMatchingKey &key, uint32_t mask,
                        const char *method, REDAWorker *worker) {
  char text[64] = "";
  REDABuffer b{static_cast<int32_t>(sizeof text), text};
  REDAOrderedDataType_toStringQuadUInt(&key.remoteGuid, &b);
  if ((mask & PRES_PS_SERVICE_MATCHING_BEST_EFFORT) != 0 && service->_beReaderService != nullptr) {
    auto *ber = reinterpret_cast<COMMENDReaderService *>(service->_beReaderService);
    ber->removeRemoteWriter(ber, key.localObjectId, &key.remoteGuid, worker);
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &REMOVE_REMOTE_sxs, text, key.localObjectId,
                "best effort reader");
  }
  if ((mask & PRES_PS_SERVICE_MATCHING_RELIABLE) != 0 && service->_srReaderService != nullptr) {
    auto *srr = reinterpret_cast<COMMENDReaderService *>(service->_srReaderService);
    srr->removeRemoteWriter(srr, key.localObjectId, &key.remoteGuid, worker);
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &REMOVE_REMOTE_sxs, text, key.localObjectId,
                "reliable reader");
  }
}

// The remote writer's new lifespan given to the match's queue in the reader's own store, and the
// reader's conditions brought up to date at once.
void applyLifespan(PairPass &p, const PRESPsServiceMatchingKey &key, PRESPsServiceRrwRW *m) {
  const PRESLifespanQosPolicy lifespan = {p.w->lifespanQosPolicy};
  uint32_t readState = 0;
  uint32_t queryState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
  // The object id's kind picks the store: an unkeyed reader keeps samples in its reader queue, a
  // keyed one in its collator, and the match record has a separate queue pointer for each.
  if (PRESPsReader_isUnkeyedKind(key.localObjectId)) {
    auto *q = static_cast<PRESPsReaderQueueRemoteWriterQueue *>(m->_readerQueueRemoteWriterQueue);
    // Without a queue for this match there is nothing to re-time, so the reader's conditions are
    // left alone too.
    if (q == nullptr || p.r->_queue == nullptr) return;
    PRESPsReaderQueue_setRemoteWriterLifespan(p.r->_queue, q, &key.remoteGuid, &lifespan, &p.now, &readState,
                                              queryState);
  } else {
    auto *q = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(m->_collatorRemoteWriterQueue);
    if (q == nullptr || p.r->_collator == nullptr) return;
    // An equal duration ends the work here, before the collator is touched and before the
    // conditions are evaluated.
    if (QEXNtpTime_compare(q->lifespanQos.duration, lifespan.duration) == 0) return;
    PRESCstReaderCollator_setRemoteWriterLifespan(p.r->_collator, q, &key.remoteGuid, &lifespan, &p.now, &readState,
                                                  queryState);
  }
  PRESPsService_updateReaderConditions(p.r, readState, queryState, false, p.worker);
}

// Which sessions of the pair are active after this pass: those active now or newly linked that
// still match (an inactive one stays inactive).
struct SessionForecast {
  bool active[PRES_MAX_MATCH_SESSION_COUNT] = {};
  int32_t count = 0;
  // Tells whether the pair keeps an active session besides s. With count 2 and active {true,
  // false}, otherActive(1) is true and otherActive(0) is false.
  bool otherActive(int32_t s) const {
    for (int32_t t = 0; t < count; ++t) {
      if (t != s && active[t]) return true;
    }
    return false;
  }
};

// The pair's verdict comes first; a per-session filter result can only narrow it. With ANY_CHANNEL
// and two results {1, 0}, session 0 matches and session 1 does not, while a session 2 beyond the
// results follows the pair and matches.
bool sessionMatches(const PairPass &p, bool pairMatched, int filterResult, int32_t s) {
  if (!pairMatched) return false;
  if ((filterResult == PRES_LOCATOR_FILTER_MATCH_NONE || filterResult == PRES_LOCATOR_FILTER_MATCH_ANY_CHANNEL) &&
      p.filterStatus->_buffer != nullptr && static_cast<uint32_t>(s) < p.filterStatus->_length) {
    return p.filterStatus->_buffer[s].isMatched != 0;
  }
  return true;
}

// Evaluates the pair; false when a session could not be brought to its new state (logged; the
// pair's other sessions were still handled).
bool evaluatePair(PairPass &p) {
  PRESPsService *service = p.service;
  PRESPsServiceReaderRW *r = p.r;
  PRESPsReader *reader = r->_endpoint;
  const uint32_t readerOid = reader->_parent.parent.guid.objectId;
  // The count is bounded by the record's session arrays and by the most sessions a match may have,
  // so it can index the forecast's fixed array.
  const int32_t sessionCount = PRESPsService_getRemoteWriterSessionCount(p.w);
  const bool keyed = !PRESPsReader_isUnkeyedKind(readerOid);

  const bool partitions = PRESPsService_matchPartitions(service, &p.w->partitionWR, &r->_groupPartition, p.worker) != 0;
  const bool durability = PRESPsService_isReaderDurabilityServiceCompatible(r, p.wro) != 0;
  bool matched = partitions && durability;
  // The QoS test works on a copy, so the reader's own status stays unchanged unless the copy is
  // reported near the end of this function.
  PRESRequestedIncompatibleQosStatus qosStatus = r->statuses.requestedIncompatibleQos;
  if (matched) {
    // Runs only when partitions and durability already agree. A mismatch in either of those
    // therefore never counts as a QoS incompatibility.
    matched = PRESPsService_isRemoteWriterLocalReaderCompatible(&qosStatus, p.writerGuid, p.wro, p.w, r) != 0;
    // The writer's own incompatible mark overrules a passed QoS test, but only in the operation
    // started by a change of the writer.
    if (p.side == ChangedSide::REMOTE_WRITER && p.w->_isIncompatible != 0) matched = false;
  }
  // Stays at NO_CHANNELS when the writer has no locator filter or the pair has already failed,
  // which makes the sessions follow the pair's verdict.
  int filterResult = PRES_LOCATOR_FILTER_MATCH_NO_CHANNELS;
  // The buffer may still hold the previous pair's results; a zero length keeps sessionMatches from
  // reading them.
  p.filterStatus->_length = 0;
  if (p.w->locatorFilter._seq_length > 0 && matched) {
    filterResult = PRESPsService_hasMatchingFilter(service, &p.w->locatorFilter, &r->_contentFilterProperty,
                                                   p.filterStatus);
    matched = filterResult != PRES_LOCATOR_FILTER_MATCH_NONE;
  }

  // The states the sessions have now, for the no-writers rule of the sessions that stop matching.
  SessionForecast forecast;
  // A separate pass is needed because taking down session s depends on the fate of sessions the
  // main loop has not reached yet. If session 0 stops and session 1 stays, the main loop must know
  // about session 1 while it is still at session 0.
  forecast.count = sessionCount;
  for (int32_t s = 0; s < sessionCount; ++s) {
    const PRESPsServiceMatchingKey key = PRESPsService_getRrwSessionKey(p.writerGuid, s, readerOid);
    if (!REDACursor_gotoKeyEqual(p.matchCursor, nullptr, &key)) continue;
    auto *m = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(p.matchCursor, nullptr));
    if (m == nullptr) continue;
    // INVALID together with mask NONE marks a session that is not linked and that the main loop
    // will try to link if it matches.
    const bool activeOrNew = m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE ||
                             (m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID &&
                              m->_matchingKindMask == PRES_PS_SERVICE_MATCHING_NONE);
    forecast.active[s] = activeOrNew && sessionMatches(p, matched, filterResult, s);
    // The main loop opens the same records again, so the area is closed before the cursor moves
    // on.
    REDACursor_finishReadWriteArea(p.matchCursor);
  }

  bool ok = true;
  bool wasMatched = false;
  bool wasActive = false;
  // Reports follow the pair's reported mark, so that NEW_ACTIVE and its end alternate even when a
  // session was matched but could not be linked before.
  bool wasReported = false;
  bool nowReported = false;
  bool anyLinked = false;
  bool delayedTriggers = false;
  bool pairCountKept = false;
  int32_t firstLinkedSession = -1;
  const bool remoteProtected = (p.wro->securityAttributes & PROTECTED_ATTRIBUTES) != 0;

  for (int32_t s = 0; s < sessionCount; ++s) {
    const PRESPsServiceMatchingKey key = PRESPsService_getRrwSessionKey(p.writerGuid, s, readerOid);
    // A missing record fails the operation but not the pair: the remaining sessions are still
    // brought to their new state.
    if (!REDACursor_gotoKeyEqual(p.matchCursor, nullptr, &key)) {
      PRES_logError(SUB, p.method, &PRESLog_GOTO_KEY_FAILURE_s, "look up matched session writer");
      ok = false;
      continue;
    }
    const auto *ro = static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(p.matchCursor));
    auto *m = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(p.matchCursor, nullptr));
    if (m == nullptr || ro == nullptr) {
      PRES_logError(SUB, p.method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
      if (m != nullptr) REDACursor_finishReadWriteArea(p.matchCursor);
      ok = false;
      continue;
    }
    // A deleted record is left untouched and adds nothing to the pair's matched, active or
    // reported marks.
    if (m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED) {
      REDACursor_finishReadWriteArea(p.matchCursor);
      continue;
    }
    wasReported = wasReported || m->_isMatchReported != 0;
    REDAWeakReference matchWR{};
    REDACursor_getWeakReference(p.matchCursor, nullptr, &matchWR);
    // Holds pointers to this iteration's key and to the open record, so it must not be used once
    // the record is finished.
    PRESPsServiceRrwSession session{r, readerOid, p.writerGuid, p.wro, p.w, &key, s, ro->topicQuerySession,
                                    m, matchWR,   p.matchCursor};
    // Collected before the next line overwrites the mark; the incompatible-QoS report later needs
    // to know that some session matched until now.
    wasMatched = wasMatched || m->_isMatched != 0;
    m->_isMatched = sessionMatches(p, matched, filterResult, s) ? 1 : 0;

    if (m->_isMatched) {
      bool secured = true;
      // Security is asserted only while the record has no remote handle, and before linking, so a
      // session whose assertion fails is neither linked nor refreshed in this pass.
      if (m->_interceptorHandleState.remoteEndpointHandle == nullptr) {
        const PRESPsServiceMatchSecurity security = PRESPsServiceRrwRW_getMatchSecurity(m);
        if (!PRESPsService_assertMatchSecurity(service, &reader->security, remoteProtected ? 1 : 0, &key, s, &security,
                                               p.worker)) {
          PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "process match security");
          secured = false;
        }
      }
      if (secured) {
        // Both conditions must hold. A failed link leaves the record INVALID with mask NONE, so a
        // later pass finds it here again and retries.
        const bool newlyLinked = m->_matchingKindMask == PRES_PS_SERVICE_MATCHING_NONE &&
                                 m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID;
        bool linked = !newlyLinked;
        if (newlyLinked) {
          if (PRESPsService_linkRrwSession(service, &session, p.method, p.worker)) {
            linked = true;
            // PRESPsService_linkRrwSession sets the mask but not the state; making the record
            // ACTIVE is left to its caller.
            m->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
            if (!r->_takeSnapshot) PRESPsService_countOwingHistoricalData(r, ro, m);
            // Counts linked sessions rather than readers: a reader linked to two sessions of this
            // writer adds 2, and each ACTIVE session taken down below subtracts 1.
            ++p.w->_matchedReaderCount;
          } else {
            ok = false;
          }
        }
        // After a reader change, sessions that were linked before keep their reporting marks as
        // they are.
        if (linked && (newlyLinked || p.side == ChangedSide::REMOTE_WRITER)) {
          // A session with a remote security handle has to wait for the remote crypto tokens
          // before it can mark the match as reported; one without a handle has nothing to wait
          // for.
          const bool tokensReady =
              m->_interceptorHandleState.remoteEndpointHandle == nullptr || m->remoteCryptoTokensSet == 1;
          if (!anyLinked) {
            m->_isReportingSession = 1;
            if (tokensReady) m->_isMatchReported = 1;
          } else {
            // Once a session has been newly linked in this pass, later ones give up the marks, so
            // the pair is not carried twice. With two new sessions, session 0 gets the marks and
            // session 1 has them cleared.
            m->_isReportingSession = 0;
            m->_isMatchReported = 0;
          }
          if (newlyLinked) anyLinked = true;
        }
        // A session linked in this pass was just asserted with the writer's current settings, so
        // only older links need the refresh.
        if (linked && !newlyLinked && p.side == ChangedSide::REMOTE_WRITER) {
          if (!PRESPsService_refreshRrwSession(service, &session, p.method, p.worker)) ok = false;
          if (p.applyLifespan) applyLifespan(p, key, m);
        }
      }
    } else {
      // The order matters from here on: the protocol services let go of the session first, then
      // its queues are returned, and only then are the record's pointers, state and mask cleared.
      const uint32_t mask = m->_matchingKindMask;
      removeFromServices(service, key, mask, p.method, p.worker);
      if (m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE) {
        // Remembered for the pair's report, which tells ACTIVE_DELETED from INACTIVE_DROPPED by
        // it.
        wasActive = true;
        if (p.w->_matchedReaderCount > 0) --p.w->_matchedReaderCount;
      }
      // The pair leaves the count of those owing historical data, whatever its state.
      if (!PRESPsService_releaseOwedHistoricalData(r, m, p.method)) ok = false;
      if (REDAInlineList_getFirst(&m->_remoteWriterQueueList) != nullptr) {
        uint32_t readState = 0;
        uint32_t queryState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
        int available = 0;
        // Instances that only this writer kept alive in this reader lose their writer, unless
        // another session of the pair stays active.
        PRESPsService_returnMatchingRemoteWriterQueues(&readState, queryState, &available, m, &p.reception, &p.now,
                                                       keyed ? 1 : 0, forecast.otherActive(s) ? 0 : 1);
        // Giving back the queues can leave data ready to read, so the pending marks on the reader
        // and its group are set before the reader is notified.
        if (available) {
          reader->_dataAvailablePending = 1;
          if (reader->_group != nullptr) reader->_group->_dataOnReadersPending = 1;
          PRESPsService_notifyReaderDataAvailable(service, r, p.worker);
        }
        // Triggers are held back here and fired once after the loop, when the pair's records are
        // settled and closed.
        if (PRESPsService_updateReaderConditions(r, readState, queryState, true, p.worker)) delayedTriggers = true;
      }
      // The queues were given back above; null pointers make a later applyLifespan return early
      // instead of using them.
      m->_readerQueueRemoteWriterQueue = nullptr;
      m->_collatorRemoteWriterQueue = nullptr;
      // INVALID with mask NONE is what the linking branch looks for, so the session can be linked
      // anew if the pair matches again.
      m->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID;
      m->_matchingKindMask = PRES_PS_SERVICE_MATCHING_NONE;
      m->_isReportingSession = 0;
      m->_isMatchReported = 0;
      PRESPsService_uncountRrwPair(service, m);
    }
    nowReported = nowReported || m->_isMatchReported != 0;
    if (m->_matchingKindMask != PRES_PS_SERVICE_MATCHING_NONE) {
      if (firstLinkedSession < 0) firstLinkedSession = s;
      if (m->_isPairCounted) pairCountKept = true;
    } else {
      // Also reached by a matched session that could not be linked. Only a record holding the
      // count mark lowers the count, so repeating the call after a takedown changes nothing.
      PRESPsService_uncountRrwPair(service, m);
    }
    REDACursor_finishReadWriteArea(p.matchCursor);
  }

  // A linked pair is counted once, by one of its linked records, and keeps its report on one of
  // them when the session that carried both stopped.
  const bool moveReport = wasReported && !nowReported && firstLinkedSession >= 0;
  // Suppose session 0 held both marks and stopped while session 1 stays linked: pairCountKept is
  // false, moveReport is true and firstLinkedSession is 1. Session 1 then takes over the count and
  // the report, and no status change is reported.
  if ((!pairCountKept || moveReport) && firstLinkedSession >= 0) {
    const PRESPsServiceMatchingKey key = PRESPsService_getRrwSessionKey(p.writerGuid, firstLinkedSession, readerOid);
    if (REDACursor_gotoKeyEqual(p.matchCursor, nullptr, &key)) {
      if (auto *m = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(p.matchCursor, nullptr))) {
        if (!pairCountKept) PRESPsService_countRrwPair(service, readerOid, m);
        if (moveReport) {
          m->_isReportingSession = 1;
          m->_isMatchReported = 1;
          nowReported = true;
        }
        REDACursor_finishReadWriteArea(p.matchCursor);
      }
    }
  }

  // Reported only on the step from matched to unmatched, and only when partitions, durability and
  // the filter are not the cause, which leaves the compatibility verdict.
  if (wasMatched && !matched && partitions && durability && filterResult != PRES_LOCATOR_FILTER_MATCH_NONE) {
    PRESPsService_reportRequestedIncompatibleQos(service, r, &qosStatus, p.worker);
  }
  // Compares the pair before and after the pass, so a pair that loses one of two sessions but
  // keeps its report mark reports nothing.
  if (wasReported && !nowReported) {
    PRESPsService_reportDeletedRrwPair(service, r, p.writerGuid, wasActive, p.worker);
  } else if (!wasReported && nowReported) {
    PRESPsService_reportNewRrwPair(service, r, p.writerGuid, p.worker);
  }
  if (delayedTriggers) {
    PRESReadCondition_fireDelayedTriggers(r, p.worker);
    PRESIndexCondition_wakeupTagged(r, p.worker);
  }
  // Back on session 0, so that the walk goes on after it.
  const PRESPsServiceMatchingKey first = PRESPsService_getRrwSessionKey(p.writerGuid, 0, readerOid);
  // The caller's loop advances with gotoNext from wherever the cursor stands, so a failure here
  // fails the pair even if its sessions all went well.
  if (!REDACursor_gotoKeyLargerOrEqual(p.matchCursor, nullptr, &first)) {
    PRES_logError(SUB, p.method, &PRESLog_GOTO_KEY_FAILURE_s, "look up matched session writer");
    return false;
  }
  return ok;
}

}  // namespace

// Scans the whole match table, because its keys are ordered by remote GUID and one reader's
// records are not adjacent. Returns 1 when the work is done or the reader is gone or not enabled,
// and 0 on a failure; a failed pair does not stop the scan.
int PRESPsService_modifyLocalReaderInRrwTable(PRESPsService *me, const REDAWeakReference *readerWR,
                                              const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_modifyLocalReaderInRrwTable";
  PRES_precondition(SUB, METHOD, me == nullptr || readerWR == nullptr || now == nullptr || worker == nullptr,
                    "me == ((void *)0) || readerWR == ((void *)0) || now == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsServiceRrwWalk walk(me, METHOD, worker);
  if (!walk.start(true, false)) return 0;
  PRESPsServiceReaderRW *r = nullptr;
  REDAExclusiveArea *readerEA = nullptr;
  const PRESPsServiceRrwReaderOpening opened = walk.openReader(readerWR, false, &r, &readerEA);
  if (opened != PRESPsServiceRrwReaderOpening::OPEN) return opened == PRESPsServiceRrwReaderOpening::FAILED ? 0 : 1;
  const uint32_t readerOid = r->_endpoint->_parent.parent.guid.objectId;
  int result = 1;
  REDACursor_gotoTop(walk.matchCursor);
  while (REDACursor_gotoNext(walk.matchCursor)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(walk.matchCursor));
    const auto *ro = static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(walk.matchCursor));
    if (key == nullptr || ro == nullptr || key->localObjectId != readerOid) continue;
    auto *m = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(walk.matchCursor, nullptr));
    if (m == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
      result = 0;
      break;
    }
    // The key's GUID equals the stored writer GUID only in the record of session 0. Going on from
    // that record alone evaluates a pair once, since evaluatePair visits the other sessions
    // itself.
    const bool sessionZero = MIGRtpsGuid_compare(&key->remoteGuid, &m->_remoteWriterGuid) == 0;
    const bool deleted = m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED;
    // Copied because the record is closed on the next line and evaluatePair moves the cursor away
    // from it.
    const MIGRtpsGuid writerGuid = m->_remoteWriterGuid;
    REDACursor_finishReadWriteArea(walk.matchCursor);
    if (!sessionZero || deleted) continue;
    // A writer that has left its table is no failure; its record is skipped and the result stays
    // as it was.
    if (!REDACursor_gotoWeakReference(walk.remoteWriterCursor, nullptr, &ro->remoteWriterWR)) {
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &PRESLog_GOTO_WR_FAILURE_s,
                  PRES_PS_REMOTE_WRITER_TABLE_NAME);
      continue;
    }
    const auto *wro =
        static_cast<const PRESPsServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(walk.remoteWriterCursor));
    auto *w = static_cast<PRESPsServiceRemoteWriterRW *>(
        REDACursor_modifyReadWriteArea(walk.remoteWriterCursor, nullptr));
    if (w == nullptr || wro == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_WRITER_TABLE_NAME);
      if (w != nullptr) REDACursor_finishReadWriteArea(walk.remoteWriterCursor);
      result = 0;
      break;
    }
    if (w->isAsserted) {
      // Lifespan is not applied here, as this operation follows a change of the reader and not of
      // the writer.
      PairPass pass{me,  ChangedSide::LOCAL_READER, r, &writerGuid, wro, w, walk.matchCursor, walk.filterStatus(),
                    false, *now, receptionTimeOf(me, now), METHOD, worker};
      if (!evaluatePair(pass)) result = 0;
    }
    REDACursor_finishReadWriteArea(walk.remoteWriterCursor);
  }
  // Reached from the normal end of the loop and from its breaks alike, so the reader's area is
  // closed on both ways out.
  REDACursor_finishReadWriteArea(walk.readerCursor);
  return result;
}

// Evaluates the writer against the readers it has match records with. Returns 1 when the writer is
// gone or not asserted, and 0 when a table operation or a pair failed; a failed pair does not keep
// the later readers from being evaluated.
int PRESPsService_modifyRemoteWriterInRrwTable(PRESPsService *me, const REDAWeakReference *remoteWriterWR,
                                               const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_modifyRemoteWriterInRrwTable";
  PRES_precondition(SUB, METHOD, me == nullptr || remoteWriterWR == nullptr || worker == nullptr,
                    "service == ((void *)0) || remoteWriterWR == ((void *)0) || worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, now == nullptr, "now == ((void *)0)", return 0);
  PRESPsServiceRrwWalk walk(me, METHOD, worker);
  if (!walk.start(true, false)) return 0;
  const MIGRtpsGuid *writerKey = nullptr;
  const PRESPsServiceRemoteWriterRO *wro = nullptr;
  // The writer cursor stays on this record for the rest of the operation, which is what lets wro
  // and the later reopenings of the writer rely on it.
  const PRESPsServiceRrwReaderOpening found = walk.findWriter(remoteWriterWR, &writerKey, &wro);
  if (found != PRESPsServiceRrwReaderOpening::OPEN) return found == PRESPsServiceRrwReaderOpening::FAILED ? 0 : 1;
  PRESPsServiceRemoteWriterRW copy{};
  // A copy is enough to read the flags, and it leaves the writer's area closed so that each pair
  // can open the reader first and the writer second.
  if (!REDACursor_copyReadWriteArea(walk.remoteWriterCursor, nullptr, &copy, static_cast<int>(sizeof copy), 0, 0)) {
    PRES_logError(SUB, METHOD, &PRESLog_COPY_IN_TABLE_FAILURE_s, PRES_PS_REMOTE_WRITER_TABLE_NAME);
    return 0;
  }
  if (!copy.isAsserted) return 1;
  const MIGRtpsGuid writerGuid = *writerKey;
  // Every matched reader's queue takes a changed lifespan; the mark goes once all have it.
  const bool lifespanChanged = copy.lifespanChanged != 0;
  // Taken once, so the pairs of this walk share one reception time.
  const QEXNtpTime reception = receptionTimeOf(me, now);
  int result = 1;
  // Object id 0 sorts before the other ids, so the search lands on the writer's first record
  // whichever reader it belongs to.
  const PRESPsServiceMatchingKey start = PRESPsService_getRrwSessionKey(&writerGuid, 0, 0);
  for (bool on = REDACursor_gotoKeyLargerOrEqual(walk.matchCursor, nullptr, &start) != 0; on;
       on = REDACursor_gotoNext(walk.matchCursor) != 0) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(walk.matchCursor));
    const auto *ro = static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(walk.matchCursor));
    // Records of one remote GUID are adjacent, so the first different GUID ends the range. Only
    // session 0's records are walked; further sessions have other GUIDs and are reached by
    // evaluatePair.
    if (key == nullptr || ro == nullptr || MIGRtpsGuid_compare(&key->remoteGuid, &writerGuid) != 0) break;
    auto *m = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(walk.matchCursor, nullptr));
    if (m == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
      result = 0;
      break;
    }
    const bool deleted = m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED;
    REDACursor_finishReadWriteArea(walk.matchCursor);
    if (deleted) continue;
    if (!REDACursor_gotoWeakReference(walk.readerCursor, nullptr, &ro->readerWR)) {
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &PRESLog_GOTO_WR_FAILURE_s,
                  PRES_PS_READER_TABLE_NAME);
      continue;
    }
    PRESPsServiceReaderRW *r = nullptr;
    REDAExclusiveArea *readerEA = nullptr;
    const PRESPsServiceRrwReaderOpening opened = walk.openCurrentReader(0, &PRESLog_GET_FAILURE_s, &r, &readerEA);
    if (opened == PRESPsServiceRrwReaderOpening::NOTHING_TO_DO) continue;
    // When opening the writer fails, openCurrentWriter has already finished the reader's area, so
    // the break below leaves neither area open.
    PRESPsServiceRemoteWriterRW *w = opened == PRESPsServiceRrwReaderOpening::OPEN ? walk.openCurrentWriter() : nullptr;
    if (w == nullptr) {
      result = 0;
      break;
    }
    PairPass pass{me,    ChangedSide::REMOTE_WRITER, r,   &writerGuid, wro, w, walk.matchCursor, walk.filterStatus(),
                  lifespanChanged, *now, reception, METHOD, worker};
    if (!evaluatePair(pass)) result = 0;
    // The areas are closed in the reverse of the order they were opened in, before the next reader
    // is looked up.
    REDACursor_finishReadWriteArea(walk.remoteWriterCursor);
    REDACursor_finishReadWriteArea(walk.readerCursor);
  }
  if (lifespanChanged) {
    // The writer's area was closed after each pair, so it is opened once more to clear the mark in
    // the table; the earlier copy would not reach it.
    if (auto *w = static_cast<PRESPsServiceRemoteWriterRW *>(
            REDACursor_modifyReadWriteArea(walk.remoteWriterCursor, nullptr))) {
      w->lifespanChanged = 0;
      REDACursor_finishReadWriteArea(walk.remoteWriterCursor);
    } else {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_WRITER_TABLE_NAME);
      result = 0;
    }
  }
  return result;
}
