// The writer's statuses, listener call, statistics and accessors. Each operation but the instance
// handle opens the writer's record in "pres psWriter" through the worker's cursor and keeps it
// open for modification while it reads or changes it, which orders it with the service threads
// that raise the same statuses.
#include "presentation/writer/writer_status.h"

#include <algorithm>
#include <cstring>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/status/endpoint_status_access.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"
#include "protocol/be_writer_service.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
// In this file only PRESPsWriter_getWriterHistory stores these two codes; the status setters and
// the listener call hand failReason on to the shared endpoint routines. Both codes are nonzero, so
// failReason has to be compared with the constants and not tested like the 1 or 0 that the
// functions return.
constexpr int RETCODE_OK = 0x020D1000;
constexpr int RETCODE_ERROR = 0x020D1001;

// Counters of the protocol records: pairs of a count and its change.
constexpr int LOCAL_COUNTERS = 30;
// The unit is one 64-bit word, not a pair: 30 words are 15 counts with their changes, the first
// 240 bytes of the record, and the 20 of the locator record are 10 pairs. A count has to agree
// with the offset where the matching copyTail starts; a counter added to a record without raising
// its constant would no longer be summed over the sessions.
constexpr int MATCHED_COUNTERS = 30;
constexpr int LOCATOR_COUNTERS = 20;

// Used as a local object in each operation: the constructor opens the record and rw() is null when
// that failed, so the null test has to come before any use. Pointers taken from rw() are meant for
// the time the local lives, which is why the functions finish their protocol or history calls
// before they return.
typedef PRESPsServiceEndpointRecord<PRESPsWriter> WriterRecord;
constexpr PRESPsServiceEndpointStateRule NOT_DESTROYED = PRESPsServiceEndpointStateRule::NotDestroyed;

// Field is a pointer to a member of PRESPsWriterStatuses, deduced apart from Status, so one helper
// serves records of different types. It also fixes the state rule, so that every setter treats the
// writer's state alike.
template <typename Status, typename Field>
int setStatus(PRESPsWriter *me, int *failReason, const Status *status, Field field, const char *method,
              REDAWorker *worker) {
  return PRESPsServiceEndpoint_setStatus(me, failReason, status, field, NOT_DESTROYED, method, worker);
}

PRESPsService *serviceOf(const PRESPsWriter *writer) { return PRESPsServiceEndpoint_getService(writer); }

// failReason is optional for callers, so it is tested before it is written.
void setError(int *failReason) {
  if (failReason != nullptr) *failReason = RETCODE_ERROR;
}

// Gives the address of the method table embedded in the service, or null when the service has no
// best-effort protocol writer. The test has to come first: the address of a member reached through
// a null pointer would not reliably compare equal to null, and the callers' null checks would let
// it through.
COMMENDWriterService *bestEffortService(PRESPsService *service) {
  return service->_beWriterService != nullptr ? &service->_beWriterService->methods : nullptr;
}
COMMENDWriterService *reliableService(PRESPsService *service) {
  return service->_srWriterService != nullptr ? &service->_srWriterService->methods : nullptr;
}

// Treats both records as plain arrays of 64-bit words, so it is valid only for records that begin
// with at least count such words. The sum goes on top of what the target already holds, which is
// why targets are put in their initial form beforehand. The addition is unsigned and wraps modulo
// 2^64.
void addCounters(uint64_t *to, const uint64_t *from, int count) {
  for (int i = 0; i < count; ++i) to[i] += from[i];
}

// The sum over the sessions of one protocol statistics record: each session's best-effort
// writer's record, and with a reliable writer the reliable one's too, whose first session also
// gives the words after the counters (copyTail). Fill runs one protocol service's getter.
template <typename Stats, typename Init, typename Fill, typename CopyTail>
int sumSessions(PRESPsServiceWriterRW *rw, Stats *out, int counters, Init init, Fill fill, CopyTail copyTail,
                const char *beMessage, const char *srMessage, const char *method) {
  // The caller must have initialized *out, because counters are only ever added to it. A failure
  // in a later session returns 0 with the earlier sessions already added, so the contents of *out
  // mean something only when the result is 1.
  PRESPsService *service = serviceOf(rw->_endpoint);
  // At least one pass is made: a session count of 0 still reads channel 0, while a count of 3
  // reads channels 0, 1 and 2.
  const int32_t sessions = std::max(rw->_sessionCount, 1);
  for (int32_t i = 0; i < sessions; ++i) {
    const PRESPsServiceWriterInfo &channel = PRESPsServiceWriterRW_getChannel(rw, i);
    Stats scratch;
    init(&scratch);
    COMMENDWriterService *be = bestEffortService(service);
    // A protocol service that is absent is treated like a getter that failed, and either one ends
    // the whole sum. This is stricter than sumSessionsOfReader, where a writer that gives no
    // answer is passed over.
    if (be == nullptr || !fill(be, &scratch, &channel.bestEffortWriterWR)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, beMessage);
      return 0;
    }
    addCounters(reinterpret_cast<uint64_t *>(out), reinterpret_cast<const uint64_t *>(&scratch), counters);
    // A best-effort writer has nothing more to add for this session, and copyTail is then never
    // reached: the words after the counters in *out keep the form the caller gave them.
    if (!rw->_isReliable) continue;
    // The scratch record is used a second time, so it goes back to its initial form first; a field
    // the reliable getter left alone would otherwise still hold the best-effort value and be
    // counted twice.
    init(&scratch);
    COMMENDWriterService *sr = reliableService(service);
    if (sr == nullptr || !fill(sr, &scratch, &channel.reliableWriterWR)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, srMessage);
      return 0;
    }
    // For example, with two sessions where one counter reads 5 best-effort and 7 reliable in
    // session 0, then 2 and 4 in session 1, the result is 18.
    addCounters(reinterpret_cast<uint64_t *>(out), reinterpret_cast<const uint64_t *>(&scratch), counters);
    // The words after the counters are copied rather than added, so they must come from a single
    // source; later sessions change the counters only.
    if (i == 0) copyTail(out, scratch);
  }
  return 1;
}

// The same for one matched reader: a reader is matched with the reliable protocol writer or with
// the best-effort one, not with both, so a protocol writer that does not know it is passed over;
// the words after the counters come from the first session's writer that knows it, the reliable
// one first. Fails with beMessage when no writer of any session knows the reader.
template <typename Stats, typename Init, typename Fill, typename CopyTail>
int sumSessionsOfReader(PRESPsServiceWriterRW *rw, Stats *out, int counters, Init init, Fill fill, CopyTail copyTail,
                        const char *beMessage, const char *method) {
  PRESPsService *service = serviceOf(rw->_endpoint);
  const int32_t sessions = std::max(rw->_sessionCount, 1);
  // Tells whether a writer of an earlier session knew the reader. It is updated only after both
  // writers of a session were asked, while tailTaken covers the session in progress; together they
  // let copyTail run once at most.
  bool found = false;
  for (int32_t i = 0; i < sessions; ++i) {
    const PRESPsServiceWriterInfo &channel = PRESPsServiceWriterRW_getChannel(rw, i);
    bool tailTaken = false;
    // Asks one protocol writer and adds its counters if it answers. A missing service or a getter
    // that returns 0 just leaves the sum as it was. The scratch record is local to the call, so
    // nothing carries over from the writer asked before.
    const auto take = [&](COMMENDWriterService *s, const REDAWeakReference *wr) {
      Stats scratch;
      init(&scratch);
      if (s == nullptr || !fill(s, &scratch, wr)) return;
      addCounters(reinterpret_cast<uint64_t *>(out), reinterpret_cast<const uint64_t *>(&scratch), counters);
      // If session 0 does not know the reader and session 1 does, both flags are still false at
      // session 1, and its record supplies the tail. In session 2 found is already true, so only
      // the counters are added.
      if (!found && !tailTaken) copyTail(out, scratch);
      tailTaken = true;
    };
    // The order matters: whichever writer answers first supplies the words after the counters, so
    // asking the reliable one first gives it precedence.
    if (rw->_isReliable) take(reliableService(service), &channel.reliableWriterWR);
    take(bestEffortService(service), &channel.bestEffortWriterWR);
    found = found || tailTaken;
  }
  // The error is logged once, after all sessions were tried, since a single writer that does not
  // know the reader is an expected case.
  if (!found) PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, beMessage);
  return found ? 1 : 0;
}

// Hands the caller's record to the first session's best-effort writer, then a record in the
// initial form to its reliable writer (so that the next read returns the set counters).
template <typename Stats, typename Init, typename Set>
int setFirstSession(PRESPsServiceWriterRW *rw, const Stats *status, Init init, Set set, const char *beMessage,
                    const char *srMessage, const char *method) {
  PRESPsService *service = serviceOf(rw->_endpoint);
  const PRESPsServiceWriterInfo &channel = PRESPsServiceWriterRW_getChannel(rw, 0);
  COMMENDWriterService *be = bestEffortService(service);
  // The best-effort writer takes the caller's values even when the writer is reliable, because the
  // sum reads that protocol writer in both cases.
  if (be == nullptr || !set(be, status, &channel.bestEffortWriterWR)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, beMessage);
    return 0;
  }
  if (!rw->_isReliable) return 1;
  // The getters add the two protocol writers together, so the value may be stored in only one of
  // them. With one session, a counter set to 10 reads back as 10 + 0; handing the caller's record
  // to both would give 20.
  Stats initial;
  init(&initial);
  COMMENDWriterService *sr = reliableService(service);
  // When this step fails the best-effort writer already holds the new values; nothing is rolled
  // back, and the result 0 covers both steps.
  if (sr == nullptr || !set(sr, &initial, &channel.reliableWriterWR)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, srMessage);
    return 0;
  }
  return 1;
}

}  // namespace

// Puts the embedded statistics in their initial form and clears the one word outside them.
// PRESPsWriter_getDataWriterProtocolStatus sums into the statistics member only, so lastWord is
// still 0 in what it returns.
void PRESDataWriterProtocolStatus_initialize(PRESDataWriterProtocolStatus *status) {
  COMMENDLocalWriterStatistics_initialize(&status->statistics);
  status->lastWord = 0;
}

// ---------------------------------------------------------------------------------------------
// Statuses
// ---------------------------------------------------------------------------------------------
int PRESPsWriter_getOfferedDeadlineMissedStatus(PRESPsWriter *me, PRESOfferedDeadlineMissedStatus *status,
                                                int clearChange, REDAWorker *worker) {
  // The getters of this group differ in the record type and in the single status bit they pass,
  // here 0x0200. A new getter needs both to name the same status, since the shared routine does
  // the rest from these arguments.
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x0200, "PRESPsWriter_getOfferedDeadlineMissedStatus", worker);
}
int PRESPsWriter_getOfferedIncompatibleQosStatus(PRESPsWriter *me, PRESOfferedIncompatibleQosStatus *status,
                                                 int clearChange, REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x0400, "PRESPsWriter_getOfferedIncompatibleQosStatus", worker);
}
int PRESPsWriter_getLivelinessLostStatus(PRESPsWriter *me, PRESLivelinessLostStatus *status, int clearChange,
                                         REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x0100, "PRESPsWriter_getLivelinessLostStatus", worker);
}
int PRESPsWriter_getLivelinessChangedStatus(PRESPsWriter *me, PRESLivelinessChangedStatus *status, int clearChange,
                                            REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x0800, "PRESPsWriter_getLivelinessChangedStatus", worker);
}
int PRESPsWriter_getPublicationMatchStatus(PRESPsWriter *me, PRESPublicationMatchStatus *status, int clearChange,
                                           REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x2000, "PRESPsWriter_getPublicationMatchStatus", worker);
}
int PRESPsWriter_getPublicationReliableQueueStatus(PRESPsWriter *me, PRESPublicationReliableQueueStatus *status,
                                                   int clearChange, REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x8000, "PRESPsWriter_getPublicationReliableQueueStatus", worker);
}
int PRESPsWriter_getServiceRequestAcceptedStatus(PRESPsWriter *me, PRESServiceRequestAcceptedStatus *status,
                                                 int clearChange, REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x100000, "PRESPsWriter_getServiceRequestAcceptedStatus", worker);
}

int PRESPsWriter_setOfferedDeadlineMissedStatus(PRESPsWriter *me, int *failReason,
                                                const PRESOfferedDeadlineMissedStatus *status, REDAWorker *worker) {
  // The setters name the target by its member in PRESPsWriterStatuses, where the getters pass a
  // bit. A status that is both read and set therefore has its identity written down in two places,
  // which have to be kept in step.
  return setStatus(me, failReason, status, &PRESPsWriterStatuses::offeredDeadlineMissed,
                   "PRESPsWriter_setOfferedDeadlineMissedStatus", worker);
}
int PRESPsWriter_setOfferedIncompatibleQosStatus(PRESPsWriter *me, int *failReason,
                                                 const PRESOfferedIncompatibleQosStatus *status, REDAWorker *worker) {
  return setStatus(me, failReason, status, &PRESPsWriterStatuses::offeredIncompatibleQos,
                   "PRESPsWriter_setOfferedIncompatibleQosStatus", worker);
}
int PRESPsWriter_setLivelinessLostStatus(PRESPsWriter *me, int *failReason, const PRESLivelinessLostStatus *status,
                                         REDAWorker *worker) {
  return setStatus(me, failReason, status, &PRESPsWriterStatuses::livelinessLost,
                   "PRESPsWriter_setLivelinessLostStatus", worker);
}
int PRESPsWriter_setLivelinessChangedStatus(PRESPsWriter *me, int *failReason,
                                            const PRESLivelinessChangedStatus *status, REDAWorker *worker) {
  return setStatus(me, failReason, status, &PRESPsWriterStatuses::livelinessChanged,
                   "PRESPsWriter_setLivelinessChangedStatus", worker);
}
int PRESPsWriter_setPublicationMatchStatus(PRESPsWriter *me, int *failReason,
                                           const PRESPublicationMatchStatus *status, REDAWorker *worker) {
  return setStatus(me, failReason, status, &PRESPsWriterStatuses::publicationMatch,
                   "PRESPsWriter_setPublicationMatchStatus", worker);
}
int PRESPsWriter_setPublicationReliableQueueStatus(PRESPsWriter *me, int *failReason,
                                                   const PRESPublicationReliableQueueStatus *status,
                                                   REDAWorker *worker) {
  return setStatus(me, failReason, status, &PRESPsWriterStatuses::publicationReliableQueue,
                   "PRESPsWriter_setPublicationReliableQueueStatus", worker);
}
int PRESPsWriter_setServicerequestAcceptedStatus(PRESPsWriter *me, const PRESServiceRequestAcceptedStatus *status,
                                                 REDAWorker *worker) {
  // This setter has no failReason parameter and passes null in its place, so the return value is
  // all its caller learns about a failure.
  return setStatus(me, nullptr, status, &PRESPsWriterStatuses::serviceRequestAccepted,
                   "PRESPsWriter_setServicerequestAcceptedStatus", worker);
}

PRESStatusKind PRESPsWriter_getStatusChange(PRESPsWriter *me, REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatusChange(me, "PRESPsWriter_getStatusChange", worker);
}

int PRESPsWriter_callListener(PRESPsWriter *me, int *failReason, PRESStatusKind mask, REDAWorker *worker) {
  return PRESPsServiceEndpoint_callListener(me, failReason, mask, "PRESPsWriter_callListener", worker);
}

// ---------------------------------------------------------------------------------------------
// Statistics and durable subscriptions
// ---------------------------------------------------------------------------------------------
int PRESPsWriter_getDataWriterCacheStatus(PRESPsWriter *me, PRESPsDataWriterCacheStatus *status, int,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getDataWriterCacheStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || worker == ((void *)0)", return 0);
  WriterRecord record(me, NOT_DESTROYED, METHOD, worker);
  // The caller's status is cleared only after this test, so a record that cannot be opened leaves
  // it untouched. The protocol status getters work the other way round and reset their output
  // first.
  if (record.rw() == nullptr) return 0;
  *status = PRESPsDataWriterCacheStatus{};
  // A writer without a history driver is not an error: the call succeeds and reports zero for both
  // counts.
  if (record.rw()->_whDriver == nullptr) return 1;
  ZOVA_WriterHistory_Statistics stats{};
  // The counts go to a local record first, so a failing driver leaves the caller with the cleared
  // status and not with half-filled numbers.
  if (!PRESWriterHistoryDriver_getStatistics(record.rw()->_whDriver, &stats)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "WHDriver getStatistics");
    return 0;
  }
  status->sampleCount = stats.sampleCount;
  status->sampleCountPeak = stats.sampleCountPeak;
  return 1;
}

int PRESPsWriter_setDataWriterCacheStatus(PRESPsWriter *me, const PRESPsDataWriterCacheStatus *status,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_setDataWriterCacheStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || worker == ((void *)0)", return 0);
  WriterRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  // The history keeps 32-bit counts: the low words are what it can hold.
  const ZOVA_WriterHistory_Statistics stats{static_cast<int32_t>(static_cast<uint32_t>(status->sampleCount)),
                                            static_cast<int32_t>(static_cast<uint32_t>(status->sampleCountPeak))};
  // Each count is reduced modulo 2^32 on the way: 4294967301 (2^32 + 5) reaches the history as 5.
  // The explicit casts are also needed by the language, since brace initialization rejects a
  // narrowing conversion.
  if (!PRESWriterHistoryDriver_setStatistics(record.rw()->_whDriver, &stats)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "WHDriver setStatistics");
    return 0;
  }
  return 1;
}

int PRESPsWriter_getDataWriterProtocolStatus(PRESPsWriter *me, PRESDataWriterProtocolStatus *status, int clearChange,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getDataWriterProtocolStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || worker == ((void *)0)", return 0);
  // This has to precede the sum, because sumSessions adds to whatever is there: a counter left at
  // 100 by an earlier read would turn a true total of 5 into 105. It also means that the caller's
  // old values are gone even when the record cannot be opened.
  PRESDataWriterProtocolStatus_initialize(status);
  WriterRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  // clearChange and worker are captured and passed to each protocol writer asked, so a request to
  // clear reaches the writers of every session and not just the first.
  return sumSessions(
      record.rw(), &status->statistics, LOCAL_COUNTERS, COMMENDLocalWriterStatistics_initialize,
      [&](COMMENDWriterService *s, COMMENDLocalWriterStatistics *stats, const REDAWeakReference *wr) {
        // A service whose table lacks this operation is reported like a failed call, which makes
        // sumSessions log it and return 0.
        return s->getLocalWriterStatistics != nullptr &&
               s->getLocalWriterStatistics(s, stats, wr, clearChange, worker) != 0;
      },
      [](COMMENDLocalWriterStatistics *out, const COMMENDLocalWriterStatistics &first) {
        // Everything after the counters.
        const size_t from = offsetof(COMMENDLocalWriterStatistics, send_window_size);
        // Copies from send_window_size to the end of the record and leaves the summed counters
        // before it alone. Since first is a reference, sizeof yields the size of the whole
        // structure, and a field added after send_window_size is copied with no change here.
        std::memcpy(reinterpret_cast<char *>(out) + from, reinterpret_cast<const char *>(&first) + from,
                    sizeof first - from);
      },
      "bew getLocalWriterStatistics", "srw getLocalWriterStatistics", METHOD);
}

int PRESPsWriter_setDataWriterProtocolStatus(PRESPsWriter *me, const PRESDataWriterProtocolStatus *status,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_setDataWriterProtocolStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || worker == ((void *)0)", return 0);
  WriterRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  // Only the statistics member is handed on; lastWord of the caller's status is not stored
  // anywhere.
  return setFirstSession(
      record.rw(), &status->statistics, COMMENDLocalWriterStatistics_initialize,
      [&](COMMENDWriterService *s, const COMMENDLocalWriterStatistics *stats, const REDAWeakReference *wr) {
        return s->setLocalWriterStatistics != nullptr && s->setLocalWriterStatistics(s, stats, wr, worker) != 0;
      },
      "bew setLocalWriterStatistics", "srw setLocalWriterStatistics", METHOD);
}

int PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus(PRESPsWriter *me,
                                                                PRESMatchedSubscriptionProtocolStatus *status,
                                                                const MIGRtpsGuid *subscriptionGuid,
                                                                int clearChange, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || subscriptionGuid == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || subscriptionGuid == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  // The sum over the sessions starts from this initial form. It is also what the caller finds when
  // no protocol writer knows the reader, so the result has to be checked before the numbers are
  // used.
  COMMENDMatchedSubscriptionStats_initialize(status);
  WriterRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  return sumSessionsOfReader(
      record.rw(), status, MATCHED_COUNTERS, COMMENDMatchedSubscriptionStats_initialize,
      [&](COMMENDWriterService *s, COMMENDMatchedSubscriptionStats *stats, const REDAWeakReference *wr) {
        // In this lookup a table without the operation counts as a writer that does not know the
        // reader: it is skipped, and the call fails only if no other writer answers.
        return s->getMatchedSubscriptionStatistics != nullptr &&
               s->getMatchedSubscriptionStatistics(s, stats, subscriptionGuid, wr, clearChange, worker) != 0;
      },
      [](COMMENDMatchedSubscriptionStats *out, const COMMENDMatchedSubscriptionStats &first) {
        const size_t from = offsetof(COMMENDMatchedSubscriptionStats, first_available_sample_sequence_number);
        // Same scheme as for the local statistics: the counters were added word by word, and the
        // rest, from the first available sequence number on, is taken as one block from a single
        // writer.
        std::memcpy(reinterpret_cast<char *>(out) + from, reinterpret_cast<const char *>(&first) + from,
                    sizeof first - from);
      },
      "bew getMatchedSubscriptionStatistics", METHOD);
}

int PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatus(PRESPsWriter *me,
                                                                const PRESMatchedSubscriptionProtocolStatus *status,
                                                                const MIGRtpsGuid *subscriptionGuid,
                                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || subscriptionGuid == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || subscriptionGuid == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  WriterRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  // The record goes to the first session's protocol writer that is matched with the reader (a
  // reader is matched with one of them), so that the next read returns it.
  PRESPsServiceWriterRW *rw = record.rw();
  PRESPsService *service = serviceOf(rw->_endpoint);
  const PRESPsServiceWriterInfo &channel = PRESPsServiceWriterRW_getChannel(rw, 0);
  // Returns true only if the protocol writer exists, offers the operation and accepted the record
  // for this reader; each of the other outcomes lets the next candidate be tried.
  const auto set = [&](COMMENDWriterService *s, const REDAWeakReference *wr) {
    return s != nullptr && s->setMatchedSubscriptionStatistics != nullptr &&
           s->setMatchedSubscriptionStatistics(s, status, subscriptionGuid, wr, worker) != 0;
  };
  // Short-circuit evaluation stores the record in one protocol writer at most: the best-effort
  // writer is asked only when the writer is not reliable or its reliable side refused. The order
  // is the same as in sumSessionsOfReader, so a read meets the same writer first.
  if ((rw->_isReliable && set(reliableService(service), &channel.reliableWriterWR)) ||
      set(bestEffortService(service), &channel.bestEffortWriterWR)) {
    return 1;
  }
  // Reached after all candidates refused. The message names the best-effort operation even for a
  // reliable writer, because that attempt is the last one made.
  PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "bew setMatchedSubscriptionStatistics");
  return 0;
}

int PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatusByLocator(
    PRESPsWriter *me, PRESMatchedSubscriptionLocatorProtocolStatus *status, const QEXNetioLocator *locator,
    int clearChange, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatusByLocator";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || locator == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || locator == ((void *)0) || worker == ((void *)0)",
                    return 0);
  *status = PRESMatchedSubscriptionLocatorProtocolStatus{};
  // The status was zeroed before the record is opened, so the caller finds zeros when opening
  // fails; the sum also depends on that zero start.
  WriterRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  // Uses the plain sum and not the one for a matched reader, so for a reliable writer the counts
  // of both protocol writers are added for the locator, and each writer asked has to answer or the
  // call returns 0. The tail function is empty: only the 20 counter words are carried over, and
  // anything after them stays zero.
  return sumSessions(
      record.rw(), status, LOCATOR_COUNTERS,
      [](COMMENDMatchedLocatorStats *s) { *s = COMMENDMatchedLocatorStats{}; },
      [&](COMMENDWriterService *s, COMMENDMatchedLocatorStats *stats, const REDAWeakReference *wr) {
        return s->getMatchedSubscriptionStatisticsByLocator != nullptr &&
               s->getMatchedSubscriptionStatisticsByLocator(s, stats, locator, wr, clearChange, worker) != 0;
      },
      [](COMMENDMatchedLocatorStats *, const COMMENDMatchedLocatorStats &) {},
      "bew getMatchedSubscriptionStatisticsByLocator", "srw getMatchedSubscriptionStatisticsByLocator", METHOD);
}

int PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatusByLocator(
    PRESPsWriter *me, const PRESMatchedSubscriptionLocatorProtocolStatus *status, const QEXNetioLocator *locator,
    REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatusByLocator";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || locator == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || locator == ((void *)0) || worker == ((void *)0)",
                    return 0);
  WriterRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  // The initial form for this record is all zeros, so the reliable writer adds nothing to what the
  // best-effort writer was given when the two are summed again.
  return setFirstSession(
      record.rw(), status, [](COMMENDMatchedLocatorStats *s) { *s = COMMENDMatchedLocatorStats{}; },
      [&](COMMENDWriterService *s, const COMMENDMatchedLocatorStats *stats, const REDAWeakReference *wr) {
        return s->setMatchedSubscriptionStatisticsByLocator != nullptr &&
               s->setMatchedSubscriptionStatisticsByLocator(s, stats, locator, wr, worker) != 0;
      },
      "bew setMatchedSubscriptionStatisticsByLocator", "srw setMatchedSubscriptionStatisticsByLocator", METHOD);
}

int PRESPsWriter_getDurableSubscriptionInfo(PRESPsWriter *me, WriterHistoryDurableSubscription **durSub,
                                            const char *durSubName, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getDurableSubscriptionInfo";
  PRES_precondition(SUB, METHOD, me == nullptr || durSub == nullptr || durSubName == nullptr || worker == nullptr,
                    "me == ((void *)0) || durSub == ((void *)0) || durSubName == ((void *)0) || worker == ((void *)0)",
                    return 0);
  WriterRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  // The history looks the subscription up by name while the writer's record is open. What it
  // stores in *durSub is passed on as it is; this function neither copies nor releases it.
  if (!PRESWriterHistoryDriver_getDurableSubscriptionInfo(record.rw()->_whDriver, durSub, durSubName)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "durable subscription info");
    return 0;
  }
  return 1;
}

int PRESPsWriter_setDurableSubscriptionInfo(PRESPsWriter *me, WriterHistoryDurableSubscription *durSub,
                                            REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_setDurableSubscriptionInfo";
  PRES_precondition(SUB, METHOD, me == nullptr || durSub == nullptr || worker == nullptr,
                    "me == ((void *)0) || durSub == ((void *)0) || worker == ((void *)0)", return 0);
  WriterRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  // The pointer goes straight to the history driver, and this function does not release it on
  // success or on failure.
  if (!PRESWriterHistoryDriver_setDurableSubscriptionInfo(record.rw()->_whDriver, durSub)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "set durable subscription info");
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Accessors and the exclusive area
// ---------------------------------------------------------------------------------------------
void *PRESPsWriter_getEndpointData(PRESPsWriter *me, REDAWorker *worker) {
  return PRESPsServiceEndpoint_getEndpointData(me, "PRESPsWriter_getEndpointData", worker);
}

void PRESPsWriter_getInstanceHandle(PRESPsWriter *me, PRESInstanceHandle *handle) {
  const char *const METHOD = "PRESPsWriter_getInstanceHandle";
  PRES_precondition(SUB, METHOD, me == nullptr || handle == nullptr, "me == ((void *)0) || handle == ((void *)0)",
                    return);
  // The handle is derived from the GUID held in the writer object itself, so no worker and no
  // table record are needed. The function returns nothing; a caller that passes null arguments
  // gets no handle and no result code.
  PRESTopic_guidToInstanceHandle(handle, &me->_parent.parent.guid);
}

PRESWriterHistoryDriver *PRESPsWriter_getWriterHistory(PRESPsWriter *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getWriterHistory";
  // The error code is stored before the first check, so every early return below already reports a
  // failure, and only the path that reaches the end replaces it.
  setError(failReason);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return nullptr);
  // The one operation here that accepts a writer in any state; with NOT_DESTROYED the history
  // could not be obtained from a writer that rule rejects.
  WriterRecord record(me, PRESPsServiceEndpointStateRule::Any, METHOD, worker);
  if (record.rw() == nullptr) return nullptr;
  // The driver may be null for a writer without a history, as
  // PRESPsWriter_getDataWriterCacheStatus allows for. A null result together with RETCODE_OK thus
  // differs from a null result with RETCODE_ERROR, and callers that care have to pass failReason.
  if (failReason != nullptr) *failReason = RETCODE_OK;
  return record.rw()->_whDriver;
}

REDAExclusiveArea *PRESPsWriter_getEA(PRESPsWriter *me, REDAWorker *worker) {
  return PRESPsServiceEndpoint_getEA(me, "PRESPsWriter_getEA", worker);
}

// Enters the area that PRESPsWriter_getEA names for the writer and reports the outcome as the
// result, which the caller has to check before relying on the area. PRESPsWriter_unlock is the
// counterpart, to be called with the same writer and worker.
int PRESPsWriter_lock(PRESPsWriter *me, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_lock";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  return PRESPsServiceEndpoint_enterArea(PRESPsWriter_getEA(me, worker), METHOD, worker);
}

int PRESPsWriter_unlock(PRESPsWriter *me, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_unlock";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  // The area is looked up again and not remembered from the lock call, so the caller keeps no more
  // than the writer and the worker between the two. The lookup therefore has to give the same area
  // both times.
  return PRESPsServiceEndpoint_leaveArea(PRESPsWriter_getEA(me, worker), METHOD, worker);
}
