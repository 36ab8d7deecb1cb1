// Acknowledgement, reclaim and unblock requests: the protocol's and the service's notifications
// turned into the plug-in's reclaim calls, the counting and sequence-number queries with their
// sentinel session ids, and the one-shot unblock requests of writers blocked on a full history.
#include <cstring>

#include "presentation/driver/writer_history_driver_internal.h"

namespace {

// Dereferences me without a check, so a precondition that calls it has to test me for null first
// and let the || stop there.
bool isBestEffort(const PRESWriterHistoryDriver *me) {
  return me->_property.reliabilityQos.kind == PRES_BEST_EFFORT_RELIABILITY_QOS;
}

// Guards the per-session arrays lastAcknowledgedSn and lastAsynchPubCompletedSn before they are
// indexed. Negative ids fail too, so the sentinel ids -2 and -3 are not accepted where this check
// applies.
bool validSession(const PRESWriterHistoryDriver *me, int32_t sessionId) {
  return sessionId >= 0 && sessionId < me->_sessionCount;
}

// After a reclaim: the requests are served when samples became reusable, under application
// acknowledgement, or once durable subscriptions were handed to the history.
void serveAfterReclaim(PRESWriterHistoryDriver *me, int32_t samplesReusable, REDAWorker *worker) {
  if (samplesReusable || me->_property.reliabilityQos.acknowledgmentKind != PRES_PROTOCOL_ACKNOWLEDGMENT_MODE ||
      me->_durableSubscriptionsSet) {
    PRESWriterHistoryDriver_serviceUnblockRequests(me, worker);
  }
}

// Moves the plug-in's reclaim boundary for one session and then serves blocked writers.
// firstNonReclaimable is exclusive: it names the first sample that must stay, one past the last
// that may go. snOut is handed on as given and is null on the completion paths. Returns 1 on
// success; on a plug-in failure it returns 0 and no request is served.
int changeFirstNonReclaimable(PRESWriterHistoryDriver *me, const char *method, REDASequenceNumber *snOut,
                              int32_t sessionId, const MIGRtpsGuid *readerGuid, int32_t flag,
                              const REDASequenceNumber &firstNonReclaimable, const QEXNtpTime *now, REDAWorker *worker) {
  // Stays 0 unless the plug-in reports reusable samples, so the decision in serveAfterReclaim
  // never reads an unset value.
  int32_t reusable = 0;
  const int32_t r = me->_whPlugin->change_first_non_reclaimable_sn(me->_whPlugin, &reusable, snOut, me->_whHnd,
                                                                   sessionId, readerGuid, flag, &firstNonReclaimable, now);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(method, r, "change_first_non_reclaimable_sn");
    return 0;
  }
  serveAfterReclaim(me, reusable, worker);
  return 1;
}

// A sample of the session is reclaimable once it is both acknowledged and sent.
REDASequenceNumber reclaimBoundary(const PRESWriterHistoryDriver *me, int32_t sessionId) {
  // Takes the smaller of the two marks, because a sample counts as done only when both have passed
  // it. With 5 acknowledged and 8 sent the result is 5; with 9 acknowledged and 8 sent it is 8.
  // The session id must already be validated, as nothing is checked here.
  const REDASequenceNumber &acked = me->lastAcknowledgedSn[sessionId];
  const REDASequenceNumber &sent = me->lastAsynchPubCompletedSn[sessionId];
  return REDASequenceNumber_compare(acked, sent) < 0 ? acked : sent;
}

// Shared body of the three completion entry points. A writer that is not best effort records the
// completion and reclaims up to the combined boundary. A best-effort writer has no acknowledgement
// to wait for, so the completion alone frees either everything up to the sample or just that one
// sample.
int completeAsynchPub(PRESWriterHistoryDriver *me, const char *method, const REDASequenceNumber *completedSn,
                      ZOVA_WriterHistory_Sample *completedSample, int32_t sessionId, const QEXNtpTime *now,
                      bool andPrior, REDAWorker *worker) {
  // Callers pass exactly one of completedSn and completedSample; the sample is dereferenced only
  // when the number is null.
  const REDASequenceNumber c = completedSn != nullptr ? *completedSn : completedSample->sn;
  if (!isBestEffort(me)) {
    // The check sits inside this branch because only here does the session id index the driver's
    // own arrays. The best-effort branches just pass it to the plug-in.
    WHD_PRECONDITION(method, !validSession(me, sessionId), "sessionId >= me->_sessionCount", return 0);
    // The mark must be stored before the boundary is computed, since reclaimBoundary reads it
    // back. If 12 completes while 9 is the last acknowledged number, the boundary is 9 and the
    // plug-in gets 10 as the first sample to keep. The later acknowledgement then releases 10 to
    // 12 through changeFirstUnackedSn.
    me->lastAsynchPubCompletedSn[sessionId] = c;
    const REDASequenceNumber first = REDASequenceNumber_plusOne(reclaimBoundary(me, sessionId));
    return changeFirstNonReclaimable(me, method, nullptr, sessionId, nullptr, 0, first, now, worker);
  }
  // Completing number c with andPrior makes c + 1 the first sample to keep, so completing 20
  // releases 20 and all before it in the session. The marks in lastAsynchPubCompletedSn are left
  // alone for best-effort writers.
  if (andPrior) {
    return changeFirstNonReclaimable(me, method, nullptr, sessionId, nullptr, 0, REDASequenceNumber_plusOne(c), now,
                                     worker);
  }
  int32_t reusable = 0;
  // Releases a single sample and leaves earlier ones as they are, which suits completions that
  // arrive out of order. The sample is identified by pointer or by number, never both: the number
  // is passed as null when a sample is given.
  const int32_t r = me->_whPlugin->make_sample_reclaimable(me->_whPlugin, &reusable, me->_whHnd, completedSample,
                                                           sessionId, completedSample != nullptr ? nullptr : completedSn,
                                                           now);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(method, r, "make_sample_reclaimable");
    return 0;
  }
  serveAfterReclaim(me, reusable, worker);
  return 1;
}

// The counting operations with the sentinel ids -2 (largest) and -3 (sum).
typedef int32_t (*CountFunction)(ZOVA_WriterHistory_Plugin *self, int32_t *count_out, ZOVA_WriterHistory_Handle *history,
                                 int32_t sessionCount, const int32_t *sessionIds);

// Remembers where the sentinel ids stood in a caller's array. A position of -1 means that sentinel
// was absent; realIds is true when at least one entry was an ordinary session id.
struct Sentinels {
  int32_t maxPosition = -1;
  int32_t sumPosition = -1;
  bool realIds = false;
};

// Swaps each sentinel for session 0 so that the plug-in sees a usable id at every position, and
// records the place for later. For {2, -2, 5} the array becomes {2, 0, 5}, maxPosition is 1 and
// realIds is true. One position is kept per sentinel, so an array must hold each of them at most
// once. The caller's array is modified until restoreSentinels runs.
Sentinels takeSentinels(int32_t *sessionIds, int32_t count) {
  Sentinels s;
  for (int32_t i = 0; i < count; ++i) {
    if (sessionIds[i] == PRES_WRITER_HISTORY_DRIVER_MAX_ACROSS_SESSIONS_ID) {
      sessionIds[i] = 0;
      s.maxPosition = i;
    } else if (sessionIds[i] == PRES_WRITER_HISTORY_DRIVER_SUM_ACROSS_SESSIONS_ID) {
      sessionIds[i] = 0;
      s.sumPosition = i;
    } else {
      s.realIds = true;
    }
  }
  return s;
}

// Undoes takeSentinels on the caller's array. Each exit after takeSentinels has to pass through
// here, or the caller would find session 0 where it had asked for a maximum or a sum.
void restoreSentinels(int32_t *sessionIds, const Sentinels &s) {
  if (s.maxPosition >= 0) sessionIds[s.maxPosition] = PRES_WRITER_HISTORY_DRIVER_MAX_ACROSS_SESSIONS_ID;
  if (s.sumPosition >= 0) sessionIds[s.sumPosition] = PRES_WRITER_HISTORY_DRIVER_SUM_ACROSS_SESSIONS_ID;
}

// Fills the sentinel positions from a count of every session; false when that count fails.
bool fillSentinels(PRESWriterHistoryDriver *me, const char *method, const char *slot, CountFunction f, int32_t *counts,
                   const Sentinels &s) {
  // Counts all sessions into the driver's own _sessionCounts buffer, separate from the caller's
  // counts. That buffer is shared by both counting queries, so its contents last only until the
  // next such call. On failure counts is left untouched.
  const int32_t r = f(me->_whPlugin, me->_sessionCounts, me->_whHnd, me->_sessionCount, me->_sessionIds);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(method, r, slot);
    return false;
  }
  // Starts below any real count, so a driver with zero sessions reports -1 as the largest and 0 as
  // the sum.
  int32_t largest = -1;
  // Summed in 64 bits so that adding many 32-bit counts cannot overflow before the limit is
  // applied.
  int64_t sum = 0;
  for (int32_t i = 0; i < me->_sessionCount; ++i) {
    if (me->_sessionCounts[i] > largest) largest = me->_sessionCounts[i];
    sum += me->_sessionCounts[i];
  }
  // Writes only the positions that were asked for. Counts of 4, 9 and 2 give 9 for the largest and
  // 15 for the sum.
  if (s.maxPosition >= 0) counts[s.maxPosition] = largest;
  // A sum that does not fit is reported as INT32_MAX: two sessions of 2000000000 each add up to
  // 4000000000 and yield 2147483647 rather than a wrapped negative value.
  if (s.sumPosition >= 0) counts[s.sumPosition] = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
  return true;
}

}  // namespace

// Turns an acknowledgement into a reclaim. Without asynchronous publishing, or with a nonzero
// flag, the caller's number goes to the plug-in unchanged. Otherwise it is held back to what has
// also been sent.
int PRESWriterHistoryDriver_changeFirstUnackedSn(PRESWriterHistoryDriver *me, REDASequenceNumber *snOut,
                                                 const REDASequenceNumber *firstUnackedSn, int32_t sessionId,
                                                 const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t flag,
                                                 const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_changeFirstUnackedSn";
  WHD_PRECONDITION(METHOD, me == nullptr || firstUnackedSn == nullptr || isBestEffort(me),
                   "me == ((void *)0) || firstUnackedSn == ((void *)0) || me->_property.reliabilityQos.kind == "
                   "PRES_BEST_EFFORT_RELIABILITY_QOS",
                   return 0);
  REDASequenceNumber first = *firstUnackedSn;
  // Only this case touches the session arrays, so only this case validates sessionId. A call with
  // a nonzero flag must not move the session's acknowledged mark.
  if (me->_property.asynchronousPublishing && flag == 0) {
    WHD_PRECONDITION(METHOD, !validSession(me, sessionId), "sessionId >= me->_sessionCount", return 0);
    // The argument names the first number still unacknowledged, while the array holds the last
    // acknowledged one, hence the minus one. With firstUnackedSn 11 and 7 as the last sent, 10 is
    // stored, the boundary is 7 and the plug-in gets 8. Samples 8 to 10 wait for
    // completeAsynchPub.
    me->lastAcknowledgedSn[sessionId] = PRESWriterHistoryDriver_snMinusOne(*firstUnackedSn);
    first = REDASequenceNumber_plusOne(reclaimBoundary(me, sessionId));
  }
  return changeFirstNonReclaimable(me, METHOD, snOut, sessionId, remoteReaderVirtualGuid, flag, first, now, worker);
}

// Reports one sent sample by number. For a best-effort writer just that sample is released; for
// other writers the number becomes the session's sent mark.
int PRESWriterHistoryDriver_completeBeAsynchPub(PRESWriterHistoryDriver *me, const REDASequenceNumber *completedSn,
                                                int32_t sessionId, const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_completeBeAsynchPub";
  WHD_PRECONDITION(METHOD, me == nullptr || completedSn == nullptr || !me->_property.asynchronousPublishing,
                   "me == ((void *)0) || completedSn == ((void *)0) || !me->_property.asynchronousPublishing",
                   return 0);
  return completeAsynchPub(me, METHOD, completedSn, nullptr, sessionId, now, false, worker);
}

// Same as completeBeAsynchPub but identified by the sample itself, which spares the best-effort
// path a number to resolve. Other writers use only its sn, which is read before the plug-in is
// called.
int PRESWriterHistoryDriver_completeBeAsynchPubBySample(PRESWriterHistoryDriver *me,
                                                        ZOVA_WriterHistory_Sample *completedSample, int32_t sessionId,
                                                        const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_completeBeAsynchPubBySample";
  WHD_PRECONDITION(METHOD, me == nullptr || completedSample == nullptr || !me->_property.asynchronousPublishing,
                   "me == ((void *)0) || completedSample == ((void *)0) || !me->_property.asynchronousPublishing",
                   return 0);
  return completeAsynchPub(me, METHOD, nullptr, completedSample, sessionId, now, false, worker);
}

// Differs from the two calls above in releasing earlier samples as well for best-effort writers,
// and in not requiring asynchronousPublishing. For other writers andPrior changes nothing, since
// their boundary already covers all earlier numbers.
int PRESWriterHistoryDriver_completeBeAsynchPubAndPrior(PRESWriterHistoryDriver *me,
                                                        const REDASequenceNumber *completedSn, int32_t sessionId,
                                                        const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_completeBeAsynchPubAndPrior";
  WHD_PRECONDITION(METHOD, me == nullptr || completedSn == nullptr, "me == ((void *)0) || completedSn == ((void *)0)",
                   return 0);
  return completeAsynchPub(me, METHOD, completedSn, nullptr, sessionId, now, true, worker);
}

int PRESWriterHistoryDriver_assertAckDelayElapsed(PRESWriterHistoryDriver *me, REDASequenceNumber *firstNonElapsedSn,
                                                  QEXNtpTime *firstNonElapsedTimestamp,
                                                  const QEXNtpTime *expirationTime, int32_t sessionCount,
                                                  const int32_t *sessionIds, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_assertAckDelayElapsed";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || firstNonElapsedSn == nullptr || firstNonElapsedTimestamp == nullptr ||
                       expirationTime == nullptr || isBestEffort(me),
                   "me == ((void *)0) || firstNonElapsedSn == ((void *)0) || firstNonElapsedTimestamp == ((void *)0) "
                   "|| expirationTime == ((void *)0) || me->_property.reliabilityQos.kind == "
                   "PRES_BEST_EFFORT_RELIABILITY_QOS",
                   return 0);
  int32_t reusable = 0;
  // The plug-in writes the timestamp into the driver's own field, which
  // getFirstNonReclaimableTimestamp later returns without another plug-in call. The caller's copy
  // is made only after success, so on failure firstNonElapsedTimestamp keeps its old value.
  const int32_t r = me->_whPlugin->check_sample_keep_duration(me->_whPlugin, &reusable, firstNonElapsedSn,
                                                              &me->_firstNonReclaimableTimestamp, me->_whHnd,
                                                              sessionCount, sessionIds, expirationTime);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "check_sample_keep_duration");
    return 0;
  }
  *firstNonElapsedTimestamp = me->_firstNonReclaimableTimestamp;
  serveAfterReclaim(me, reusable, worker);
  return 1;
}

// Hands an application acknowledgement to the plug-in and wakes blocked writers only if it made
// samples reusable. failReason is optional and written only when the plug-in fails, so a
// precondition failure leaves it as it was.
int PRESWriterHistoryDriver_assertAppAck(PRESWriterHistoryDriver *me, int32_t *failReason,
                                         MIGRtpsAppAckPerVirtualWriter *vwAppAck, const MIGRtpsGuid *remoteReaderGuid,
                                         const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t sessionId,
                                         const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_assertAppAck";
  WHD_PRECONDITION(METHOD, me == nullptr || vwAppAck == nullptr || remoteReaderGuid == nullptr || worker == nullptr,
                   "me == ((void *)0) || vwAppAck == ((void *)0) || remoteReaderGuid == ((void *)0) || worker == "
                   "((void *)0)",
                   return 0);
  int32_t reusable = 0;
  int32_t r;
  {
    // The braces end the heap context's lifetime right after the plug-in call, so error mapping
    // and the unblock callbacks run outside it.
    PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
    r = me->_whPlugin->assert_app_ack(me->_whPlugin, &reusable, me->_whHnd, vwAppAck, remoteReaderGuid,
                                      remoteReaderVirtualGuid, sessionId, now, worker);
  }
  if (r != 0) {
    const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "assert_app_ack");
    if (failReason != nullptr) *failReason = reason;
    return 0;
  }
  // Tests reusable directly instead of going through serveAfterReclaim, so neither the
  // acknowledgement kind nor durable subscriptions can trigger service here.
  if (reusable) {
    PRESWriterHistoryDriver_serviceUnblockRequests(me, worker);
  }
  return 1;
}

// Registers a reader with the plug-in. With ackMode 0 no request is served even when samples
// became reusable, so worker is used only for a nonzero mode.
int PRESWriterHistoryDriver_assertRemoteReader(PRESWriterHistoryDriver *me, const MIGRtpsGuid *remoteReaderGuid,
                                               const MIGRtpsGuid *remoteReaderVirtualGuid,
                                               const char *durableSubscriptionName, int32_t sessionId, int32_t ackMode,
                                               int32_t isActive, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_assertRemoteReader";
  WHD_PRECONDITION(METHOD, me == nullptr || remoteReaderGuid == nullptr,
                   "me == ((void *)0) || remoteReaderGuid == ((void *)0)", return 0);
  int32_t reusable = 0;
  int32_t r;
  {
    // Confined to the plug-in call, as in assertAppAck; the requests are served after it is gone.
    PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
    // The plug-in takes the acknowledgement mode before the session.
    r = me->_whPlugin->assert_remote_reader(me->_whPlugin, &reusable, me->_whHnd, remoteReaderGuid,
                                            remoteReaderVirtualGuid, durableSubscriptionName, ackMode, sessionId,
                                            isActive);
  }
  if (r != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "assert_remote_reader");
    return 0;
  }
  if (reusable && ackMode != 0) {
    PRESWriterHistoryDriver_serviceUnblockRequests(me, worker);
  }
  return 1;
}

int PRESWriterHistoryDriver_removeRemoteReader(PRESWriterHistoryDriver *me, const MIGRtpsGuid *remoteReaderGuid,
                                               const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t sessionId,
                                               int32_t ackMode, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_removeRemoteReader";
  // worker may be null when ackMode is 0, because it is needed only to serve requests and that
  // happens only for a nonzero mode.
  WHD_PRECONDITION(METHOD, me == nullptr || remoteReaderGuid == nullptr || (worker == nullptr && ackMode != 0),
                   "me == ((void *)0) || remoteReaderGuid == ((void *)0) || (worker == ((void *)0) && ackMode != 0)",
                   return 0);
  int32_t spaceAvailable = 0;
  const int32_t r = me->_whPlugin->remove_app_ack_reader(me->_whPlugin, &spaceAvailable, me->_whHnd, remoteReaderGuid,
                                                         remoteReaderVirtualGuid, ackMode, sessionId);
  if (r != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "remove_app_ack_reader");
    return 0;
  }
  // Removing a reader can free samples that were waiting for its acknowledgement, so blocked
  // writers get their chance here too.
  if (spaceAvailable && ackMode != 0) {
    PRESWriterHistoryDriver_serviceUnblockRequests(me, worker);
  }
  return 1;
}

int PRESWriterHistoryDriver_isSampleAppAck(PRESWriterHistoryDriver *me, int32_t *failReason, int32_t *isAppAck,
                                           const PRESOriginalWriterInfo *identity) {
  const char *const METHOD = "PRESWriterHistoryDriver_isSampleAppAck";
  // Set before the preconditions so that a rejected argument also leaves a reason behind. A
  // plug-in failure replaces it with the mapped one. Success does not reset it, so it has meaning
  // only when the result is 0.
  if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR;
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, isAppAck == nullptr, "isAppAck == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, identity == nullptr, "identity == ((void *)0)", return 0);
  // Rebuilds the identity in the plug-in's own type. The copy lives on the stack and its address
  // is good only for the duration of the call.
  const ZOVA_WriterHistory_OriginalWriterInfo copy = {identity->writerGuid, identity->sn};
  const int32_t r = me->_whPlugin->is_sample_app_ack(me->_whPlugin, isAppAck, me->_whHnd, &copy);
  if (r != 0) {
    const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "is_sample_app_ack");
    if (failReason != nullptr) *failReason = reason;
    return 0;
  }
  return 1;
}

// Asks the plug-in directly and passes the caller's timestamp pointer through, so the driver's
// cached _firstNonReclaimableTimestamp is not updated. That pointer is not part of the
// precondition.
int PRESWriterHistoryDriver_getFirstNonReclaimableSn(PRESWriterHistoryDriver *me,
                                                     REDASequenceNumber *firstNonReclaimableSn,
                                                     QEXNtpTime *firstNonReclaimableTimestamp, int32_t sessionCount,
                                                     const int32_t *sessionIds, REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_getFirstNonReclaimableSn";
  WHD_PRECONDITION(METHOD, me == nullptr || firstNonReclaimableSn == nullptr || isBestEffort(me),
                   "me == ((void *)0) || firstNonReclaimableSn == ((void *)0) || me->_property.reliabilityQos.kind == "
                   "PRES_BEST_EFFORT_RELIABILITY_QOS",
                   return 0);
  const int32_t r = me->_whPlugin->get_first_non_reclaimable_sn(
      me->_whPlugin, firstNonReclaimableSn, firstNonReclaimableTimestamp, me->_whHnd, sessionCount, sessionIds);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "get_first_non_reclaimable_sn");
    return 0;
  }
  return 1;
}

int PRESWriterHistoryDriver_getLastAvailableSn(PRESWriterHistoryDriver *me, REDASequenceNumber *lastAvailableSn,
                                               int32_t sessionCount, const int32_t *sessionIds) {
  const char *const METHOD = "PRESWriterHistoryDriver_getLastAvailableSn";
  WHD_PRECONDITION(METHOD, me == nullptr || lastAvailableSn == nullptr || isBestEffort(me),
                   "me == ((void *)0) || lastAvailableSn == ((void *)0) || me->_property.reliabilityQos.kind == "
                   "PRES_BEST_EFFORT_RELIABILITY_QOS",
                   return 0);
  const int32_t r =
      me->_whPlugin->get_last_available_sn(me->_whPlugin, lastAvailableSn, me->_whHnd, sessionCount, sessionIds);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "get_last_available_sn");
    return 0;
  }
  return 1;
}

// Fills counts[i] for sessionIds[i], where an entry may be a sentinel. Ordinary ids and sentinels
// are answered by separate plug-in calls, and sessionIds looks unchanged to the caller afterwards.
// There is no return value; failures are only reported through mapPluginRetcode.
void PRESWriterHistoryDriver_getNonReclaimableCount(PRESWriterHistoryDriver *me, int32_t *counts, int32_t count,
                                                    int32_t *sessionIds) {
  const char *const METHOD = "PRESWriterHistoryDriver_getNonReclaimableCount";
  const char *const SLOT = "get_non_reclaimable_samples_count";
  WHD_PRECONDITION(METHOD, me == nullptr || counts == nullptr || sessionIds == nullptr, "me == ((void *)0)", return);
  const CountFunction f = me->_whPlugin->get_non_reclaimable_samples_count;
  const Sentinels s = takeSentinels(sessionIds, count);
  // With one session, its count is both the largest and the sum. The sentinels were replaced by 0,
  // so this single call already puts the right number in their positions and fillSentinels is not
  // needed.
  if (me->_sessionCount == 1) {
    const int32_t r = f(me->_whPlugin, counts, me->_whHnd, count, sessionIds);
    if (r != 0) PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, SLOT);
    restoreSentinels(sessionIds, s);
    return;
  }
  // Skipped when the array holds sentinels only, since their values come from fillSentinels. In a
  // mixed array this call also writes session 0's count at the sentinel positions, so it has to
  // run before they are filled.
  if (s.realIds) {
    const int32_t r = f(me->_whPlugin, counts, me->_whHnd, count, sessionIds);
    if (r != 0) PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, SLOT);
  }
  // Reached even when the call for the ordinary ids failed, so the sentinel positions can still be
  // answered.
  if (s.maxPosition >= 0 || s.sumPosition >= 0) {
    fillSentinels(me, METHOD, SLOT, f, counts, s);
  }
  restoreSentinels(sessionIds, s);
}

// Same scheme as getNonReclaimableCount for the application-acknowledged count, except that a
// failed first call ends the query and the sentinel positions are not filled.
void PRESWriterHistoryDriver_getAppAckNonReclaimableCount(PRESWriterHistoryDriver *me, int32_t *counts, int32_t count,
                                                          int32_t *sessionIds) {
  const char *const METHOD = "PRESWriterHistoryDriver_getAppAckNonReclaimableCount";
  const char *const SLOT = "get_app_ack_non_reclaimable_samples_count";
  WHD_PRECONDITION(METHOD, me == nullptr || counts == nullptr || sessionIds == nullptr, "me == ((void *)0)", return);
  const CountFunction f = me->_whPlugin->get_app_ack_non_reclaimable_samples_count;
  const Sentinels s = takeSentinels(sessionIds, count);
  // One call serves both the single-session case and the ordinary ids of several sessions; the
  // inner test then decides whether sentinels remain to be worked out.
  if (me->_sessionCount == 1 || s.realIds) {
    const int32_t r = f(me->_whPlugin, counts, me->_whHnd, count, sessionIds);
    if (r != 0) {
      PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, SLOT);
      restoreSentinels(sessionIds, s);
      return;
    }
    if (me->_sessionCount == 1) {
      restoreSentinels(sessionIds, s);
      return;
    }
  }
  if (s.maxPosition >= 0 || s.sumPosition >= 0) {
    fillSentinels(me, METHOD, SLOT, f, counts, s);
  }
  restoreSentinels(sessionIds, s);
}

// Gives the last number that is both acknowledged and sent for each listed session, from the
// driver's arrays alone. It applies the same minimum as reclaimBoundary: 5 acknowledged and 8 sent
// give 5. This is the inclusive end, one less than what the plug-in receives as the first sample
// to keep.
void PRESWriterHistoryDriver_getHighestReclaimableSn(PRESWriterHistoryDriver *me, REDASequenceNumber *sns,
                                                     int32_t count, const int32_t *sessionIds) {
  const char *const METHOD = "PRESWriterHistoryDriver_getHighestReclaimableSn";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || sns == nullptr || sessionIds == nullptr || !me->_property.asynchronousPublishing ||
                       isBestEffort(me),
                   "me == ((void *)0) || sns == ((void *)0) || !me->_property.asynchronousPublishing || "
                   "me->_property.reliabilityQos.kind == PRES_BEST_EFFORT_RELIABILITY_QOS",
                   return);
  for (int32_t i = 0; i < count; ++i) {
    // Checked per entry, so a bad id ends the loop with the earlier sns already written and the
    // later ones untouched. Sentinel ids are negative and are rejected here.
    WHD_PRECONDITION(METHOD, !validSession(me, sessionIds[i]), "sessionIds[i] >= me->_sessionCount", return);
    const REDASequenceNumber &acked = me->lastAcknowledgedSn[sessionIds[i]];
    const REDASequenceNumber &sent = me->lastAsynchPubCompletedSn[sessionIds[i]];
    sns[i] = REDASequenceNumber_compare(acked, sent) < 0 ? acked : sent;
  }
}

// Returns the value that the latest successful keep-duration check left in the driver, without
// asking the plug-in to recompute it.
int PRESWriterHistoryDriver_getFirstNonReclaimableTimestamp(PRESWriterHistoryDriver *me, QEXNtpTime *timestamp) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_getFirstNonReclaimableTimestamp", me == nullptr || timestamp == nullptr,
                   "me == ((void *)0) || timestamp == ((void *)0)", return 0);
  *timestamp = me->_firstNonReclaimableTimestamp;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Unblock requests
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_addUnblockRequest(PRESWriterHistoryDriver *me,
                                              PRESWriterHistoryDriverUnblockListener *listener, const void *storage,
                                              REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_addUnblockRequest";
  WHD_PRECONDITION(METHOD, me == nullptr || listener == nullptr || storage == nullptr,
                   "me == ((void *)0) || listener == ((void *)0) || storage == ((void *)0)", return 0);
  // Requests come from a pool. When it yields no buffer the call warns and returns 0 with the list
  // unchanged, and the listener will not be called for this attempt.
  auto *request = static_cast<PRESWriterHistoryDriverUnblockRequest *>(REDAFastBufferPool_getBuffer(me->unblockRequestPool));
  if (request == nullptr) {
    WHD_WARN(METHOD, &QEX_LOG_CREATION_FAILURE_s, "request");
    return 0;
  }
  // A pooled buffer may still carry links from an earlier use, so the node is reset before it
  // joins the list.
  REDAInlineListNode_init(&request->node);
  request->listener = listener;
  // Copies the full size of the request's storage whatever the caller uses of it, so storage must
  // point to at least that many readable bytes. The caller may reuse its own buffer afterwards.
  std::memcpy(request->storage, storage, sizeof(request->storage));
  // Appending keeps the list in arrival order, which is the order of service. Duplicates are not
  // detected: the same listener and storage added twice get two callbacks.
  REDAInlineList_addNodeToBackEA(&me->unblockRequestList, &request->node);
  return 1;
}

// Drops every request that matches both listener and storage, not just the first. Finding none is
// not an error.
void PRESWriterHistoryDriver_removeUnblockRequest(PRESWriterHistoryDriver *me,
                                                  PRESWriterHistoryDriverUnblockListener *listener, const void *storage,
                                                  REDAWorker * /*worker*/) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_removeUnblockRequest",
                   me == nullptr || listener == nullptr || storage == nullptr,
                   "me == ((void *)0) || listener == ((void *)0) || storage == ((void *)0)", return);
  REDAInlineListNode *node = REDAInlineList_getFirst(&me->unblockRequestList);
  // The size is read once at the start and bounds the walk, together with the null test on the
  // node.
  for (int32_t n = me->unblockRequestList._size; n > 0 && node != nullptr; --n) {
    // The successor is fetched first because the node may be unlinked and its buffer returned to
    // the pool below.
    REDAInlineListNode *next = node->next;
    // The cast from node to request relies on node being the first member of the request type;
    // moving it would break this and serviceUnblockRequests.
    auto *request = reinterpret_cast<PRESWriterHistoryDriverUnblockRequest *>(node);
    // The comparison covers all storage bytes, padding and unused tail included, so the caller
    // must present the same full contents it passed to addUnblockRequest.
    if (request->listener == listener && std::memcmp(request->storage, storage, sizeof(request->storage)) == 0) {
      REDAInlineList_removeNodeEA(&me->unblockRequestList, node);
      REDAFastBufferPool_returnBuffer(me->unblockRequestPool, request);
    }
    node = next;
  }
}

void PRESWriterHistoryDriver_serviceUnblockRequests(PRESWriterHistoryDriver *me, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_serviceUnblockRequests";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  // Oldest first, each once; a request a callback adds is served in the same pass, so a callback
  // must not add one on every call.
  while (me->unblockRequestList._size > 0) {
    REDAInlineListNode *node = REDAInlineList_getFirst(&me->unblockRequestList);
    // A list with a positive size but no first node is inconsistent; leaving here avoids looping
    // forever on a size that would never fall.
    if (node == nullptr) {
      WHD_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "unblockRequestList");
      return;
    }
    auto *request = reinterpret_cast<PRESWriterHistoryDriverUnblockRequest *>(node);
    // The request is still linked and its buffer still owned by the list during the callback,
    // because the listener receives a pointer into that buffer. The listener must not keep the
    // pointer, as the buffer returns to the pool right after, and must not remove this same
    // request itself.
    request->listener->onUnblock(request->listener, request->storage, worker);
    REDAInlineList_removeNodeEA(&me->unblockRequestList, node);
    REDAFastBufferPool_returnBuffer(me->unblockRequestPool, request);
  }
}

// Orders entries by virtualGuid alone, so two entries with equal guids compare as the same
// whatever else they hold. A null argument yields 1, not equality.
int PRESWriterHistoryDriverVirtualWriterInfo_compareFnc(const void *left, const void *right) {
  WHD_PRECONDITION("PRESWriterHistoryDriverVirtualWriterInfo_compareFnc", left == nullptr || right == nullptr,
                   "left == ((void *)0) || right == ((void *)0)", return 1);
  return MIGRtpsGuid_compare(&static_cast<const PRESWriterHistoryDriverVirtualWriterInfo *>(left)->virtualGuid,
                             &static_cast<const PRESWriterHistoryDriverVirtualWriterInfo *>(right)->virtualGuid);
}
