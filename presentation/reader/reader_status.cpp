// The reader's statuses, listener call, statistics, exclusive area and matched-writer walk. Each
// operation but the walk's steps opens the reader's record in "pres psReader" through the worker's
// cursor and keeps it open for modification while it reads or changes it, which orders it with
// the service threads that raise the same statuses.
#include "presentation/reader/reader_status.h"

#include <cstring>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/status/endpoint_status_access.h"
#include "protocol/be_reader_service.h"
#include "protocol/sr_reader_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
// Value that setError stores through failReason; getNextMatchingPsWriter writes it before its
// precondition check.
constexpr int RETCODE_ERROR = 0x020D1001;
// A reader whose _serviceKind equals this value never counts as delegating reliability, whatever
// its durability.
constexpr int32_t SERVICE_KIND_APART = 1;
// This kind and the next are the two durability kinds for which a reader can delegate reliability;
// with any other kind, only one protocol reader is asked for statistics.
constexpr int32_t DURABILITY_TRANSIENT = 2;
constexpr int32_t DURABILITY_PERSISTENT = 3;
// The counters of a local reader record that the best-effort reader adds under delegated
// reliability: the first 23, and the six after the 24th value.
constexpr int DELEGATED_LEADING_COUNTERS = 23;
// Index 24 is the 25th 64-bit word. With the leading run ending before index 23, the word at index
// 23 is the one left out of the sum, so the reliable reader's own value stays there.
constexpr int DELEGATED_TRAILING_FIRST = 24;
// Exclusive end of the trailing run: indexes 24 to 29 are added, six words, which with the 23
// leading ones makes 29 of the 30. A field inserted into the local statistics record shifts these
// indexes, so the three constants must change with its layout.
constexpr int LOCAL_COUNTERS = 30;
// Length of the leading run of 64-bit words summed for one matched writer;
// uncommitted_sample_count is added by name after it.
constexpr int MATCHED_COUNTERS = 26;
// The cache counters that topic-query stores add to the reader's own.
constexpr int TOPIC_QUERY_CACHE_COUNTERS = 3;

// Constructing this opens the reader's record under a state rule. A null rw() means the record
// cannot be used, so callers test it before touching a field and return 0.
typedef PRESPsServiceEndpointRecord<PRESPsReader> ReaderRecord;
// Rule used by the statistics functions here, in contrast to the status setters, which pass Any.
constexpr PRESPsServiceEndpointStateRule NOT_DESTROYED = PRESPsServiceEndpointStateRule::NotDestroyed;

// Callers that want no reason may pass null.
void setError(int *failReason) {
  if (failReason != nullptr) *failReason = RETCODE_ERROR;
}

PRESPsService *serviceOf(const PRESPsReader *reader) { return PRESPsServiceEndpoint_getService(reader); }

// The setters check no state.
template <typename Status, typename Field>
int setStatus(PRESPsReader *me, int *failReason, const Status *status, Field field, const char *method,
              REDAWorker *worker) {
  // Field is a pointer to a member of PRESPsReaderStatuses, so this one body serves all six
  // setters. The status type and the member must belong together, as both are passed on unchanged.
  return PRESPsServiceEndpoint_setStatus(me, failReason, status, field, PRESPsServiceEndpointStateRule::Any, method,
                                         worker);
}

// The statistics of one store: the unkeyed reader queue of kinds 0x03, 0x04 and 0x3C, else the
// keyed collator.
void readStore(bool unkeyed, void *store, PRESPsDataReaderCacheStatus *stats, int clearChanges) {
  // The flag decides how the untyped pointer is cast, so it must describe the same reader that the
  // store came from. A wrong flag would read a collator as a plain queue, or the reverse.
  if (unkeyed) {
    PRESPsReaderQueue_getStatistics(static_cast<PRESPsReaderQueue *>(store), stats, 0, clearChanges);
  } else {
    PRESCstReaderCollator_getStatistics(static_cast<PRESCstReaderCollator *>(store), stats, 0, clearChanges);
  }
}

// The kind is taken from the object id in the endpoint's GUID, so it depends on the reader's
// identity and not on which store pointer happens to be set.
bool isUnkeyed(const PRESPsServiceReaderRW *rw) {
  return PRESPsReader_isUnkeyedKind(rw->_endpoint->_parent.parent.guid.objectId);
}

// The result loses its type because the two stores are unrelated classes. Callers ask isUnkeyed
// again before casting back, and must allow for null when the reader has no such store.
void *ownStore(const PRESPsServiceReaderRW *rw) {
  return isUnkeyed(rw) ? static_cast<void *>(rw->_queue) : static_cast<void *>(rw->_collator);
}

// The reader's own store's statistics, zeros without a store.
void readOwnStore(const PRESPsServiceReaderRW *rw, PRESPsDataReaderCacheStatus *stats, int clearChanges) {
  *stats = PRESPsDataReaderCacheStatus{};
  // The caller's structure has been zeroed by now, so a reader without a store reports zeros and
  // not whatever the caller left there.
  void *store = ownStore(rw);
  if (store != nullptr) readStore(isUnkeyed(rw), store, stats, clearChanges);
}

// Either sign is enough: a reference without a manager, or one whose index is the all-ones value.
// Callers use this to avoid asking a protocol service about a reader that was never registered
// with it.
bool isUnset(const REDAWeakReference &wr) { return wr._manager == nullptr || wr._referentIndex == 0xFFFFFFFFu; }

// Delegated reliability: the best-effort protocol reader counts beside the reliable one.
bool delegatesReliability(const PRESPsServiceReaderRW *rw) {
  // All three conditions must hold: the reader's flag, a service kind other than 1, and durability
  // 2 or 3. For example, a flagged reader with durability 2 and service kind 0 delegates, while
  // the same reader with durability 1 does not. The callers ask this only for reliable readers,
  // after the reliable service has answered.
  return rw->_delegateReliability && rw->_serviceKind != SERVICE_KIND_APART &&
         (rw->_durability.kind == DURABILITY_TRANSIENT || rw->_durability.kind == DURABILITY_PERSISTENT);
}

// Gives the method table embedded in the service object, or null when the participant's service
// has no best-effort reader service. The helpers below accept that null and report failure.
COMMENDReaderService *bestEffortService(PRESPsService *service) {
  return service->_beReaderService != nullptr ? &service->_beReaderService->methods : nullptr;
}
COMMENDReaderService *reliableService(PRESPsService *service) {
  return service->_srReaderService != nullptr ? &service->_srReaderService->methods : nullptr;
}

// Adds the half-open range from first up to but not including end, so 24 and 30 add six words.
// Callers pass whole statistics structures viewed as 64-bit words, which holds only while the
// fields in the range are 64 bits wide and laid out in the same order on both sides.
void addCounters(uint64_t *to, const uint64_t *from, int first, int end) {
  for (int i = first; i < end; ++i) to[i] += from[i];
}

// A missing service, a method left out of its table and a failed call all give 0, so the caller
// cannot tell them apart. Where a missing service is acceptable, the caller tests for it first.
// The other three wrappers work the same way.
int getLocal(COMMENDReaderService *s, COMMENDLocalReaderStatistics *stats, const REDAWeakReference *reader, int clear,
             REDAWorker *worker) {
  return s != nullptr && s->getLocalReaderStatistics != nullptr &&
         s->getLocalReaderStatistics(s, stats, reader, clear, worker) != 0;
}
int setLocal(COMMENDReaderService *s, const COMMENDLocalReaderStatistics *stats, const REDAWeakReference *reader,
             REDAWorker *worker) {
  return s != nullptr && s->setLocalReaderStatistics != nullptr &&
         s->setLocalReaderStatistics(s, stats, reader, worker) != 0;
}
int getMatched(COMMENDReaderService *s, COMMENDMatchedPublicationStatistics *stats, const MIGRtpsGuid *guid,
               const REDAWeakReference *reader, int clear, REDAWorker *worker) {
  return s != nullptr && s->getMatchedPublicationStatistics != nullptr &&
         s->getMatchedPublicationStatistics(s, stats, guid, reader, clear, worker) != 0;
}
int setMatched(COMMENDReaderService *s, const COMMENDMatchedPublicationStatistics *stats, const MIGRtpsGuid *guid,
               const REDAWeakReference *reader, REDAWorker *worker) {
  return s != nullptr && s->setMatchedPublicationStatistics != nullptr &&
         s->setMatchedPublicationStatistics(s, stats, guid, reader, worker) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statuses
// ---------------------------------------------------------------------------------------------
int PRESPsReader_getRequestedDeadlineMissedStatus(PRESPsReader *me, PRESRequestedDeadlineMissedStatus *status,
                                                  int clearChange, REDAWorker *worker) {
  // The status type and the literal go together: each getter here passes its own value, and the
  // shared function receives it to know which status is meant. Copying a getter for another status
  // means changing both, as well as the method name used in the log.
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x0020, "PRESPsReader_getRequestedDeadlineMissedStatus", worker);
}
int PRESPsReader_getRequestedIncompatibleQosStatus(PRESPsReader *me, PRESRequestedIncompatibleQosStatus *status,
                                                   int clearChange, REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x0040, "PRESPsReader_getRequestedIncompatibleQosStatus", worker);
}
int PRESPsReader_getSampleRejectedStatus(PRESPsReader *me, PRESSampleRejectedStatus *status, int clearChange,
                                         REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x0008, "PRESPsReader_getSampleRejectedStatus", worker);
}
int PRESPsReader_getLivelinessChangedStatus(PRESPsReader *me, PRESLivelinessChangedStatus *status, int clearChange,
                                            REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x0010, "PRESPsReader_getLivelinessChangedStatus", worker);
}
int PRESPsReader_getSampleLostStatus(PRESPsReader *me, PRESSampleLostStatus *status, int clearChange,
                                     REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x0002, "PRESPsReader_getSampleLostStatus", worker);
}
int PRESPsReader_getSubscriptionMatchStatus(PRESPsReader *me, PRESSubscriptionMatchStatus *status, int clearChange,
                                            REDAWorker *worker) {
  return PRESPsServiceEndpoint_getStatus(me, status, clearChange, 0x4000, "PRESPsReader_getSubscriptionMatchStatus", worker);
}

int PRESPsReader_setRequestedDeadlineMissedStatus(PRESPsReader *me, int *failReason,
                                                  const PRESRequestedDeadlineMissedStatus *status,
                                                  REDAWorker *worker) {
  // The pointer to member picks the slot that is overwritten, and failReason is handed on for the
  // shared function to fill.
  return setStatus(me, failReason, status, &PRESPsReaderStatuses::requestedDeadlineMissed,
                   "PRESPsReader_setRequestedDeadlineMissedStatus", worker);
}
int PRESPsReader_setRequestedIncompatibleQosStatus(PRESPsReader *me, int *failReason,
                                                   const PRESRequestedIncompatibleQosStatus *status,
                                                   REDAWorker *worker) {
  return setStatus(me, failReason, status, &PRESPsReaderStatuses::requestedIncompatibleQos,
                   "PRESPsReader_setRequestedIncompatibleQosStatus", worker);
}
int PRESPsReader_setSampleRejectedStatus(PRESPsReader *me, int *failReason, const PRESSampleRejectedStatus *status,
                                         REDAWorker *worker) {
  return setStatus(me, failReason, status, &PRESPsReaderStatuses::sampleRejected,
                   "PRESPsReader_setSampleRejectedStatus", worker);
}
int PRESPsReader_setLivelinessChangedStatus(PRESPsReader *me, int *failReason,
                                            const PRESLivelinessChangedStatus *status, REDAWorker *worker) {
  return setStatus(me, failReason, status, &PRESPsReaderStatuses::livelinessChanged,
                   "PRESPsReader_setLivelinessChangedStatus", worker);
}
int PRESPsReader_setSampleLostStatus(PRESPsReader *me, int *failReason, const PRESSampleLostStatus *status,
                                     REDAWorker *worker) {
  return setStatus(me, failReason, status, &PRESPsReaderStatuses::sampleLost, "PRESPsReader_setSampleLostStatus",
                   worker);
}
int PRESPsReader_setSubscriptionMatchStatus(PRESPsReader *me, int *failReason,
                                            const PRESSubscriptionMatchStatus *status, REDAWorker *worker) {
  return setStatus(me, failReason, status, &PRESPsReaderStatuses::subscriptionMatch,
                   "PRESPsReader_setSubscriptionMatchStatus", worker);
}

PRESStatusKind PRESPsReader_getStatusChange(PRESPsReader *me, REDAWorker *worker) {
  // Unlike the single-status getters this takes no clearChange argument.
  return PRESPsServiceEndpoint_getStatusChange(me, "PRESPsReader_getStatusChange", worker);
}

int PRESPsReader_callListener(PRESPsReader *me, int *failReason, PRESStatusKind mask, REDAWorker *worker) {
  // The mask is handed on as given; this function neither filters it nor looks at the reader's
  // state itself.
  return PRESPsServiceEndpoint_callListener(me, failReason, mask, "PRESPsReader_callListener", worker);
}

// ---------------------------------------------------------------------------------------------
// Statistics
// ---------------------------------------------------------------------------------------------
int PRESPsReader_getDataReaderCacheStatus(PRESPsReader *me, PRESPsDataReaderCacheStatus *status, int,
                                          REDAWorker *worker) {
  // Starts from the reader's own store and adds the leading counters of each topic query's store.
  // The unnamed int parameter is ignored: the stores are read with a clear flag of 0, so asking
  // for the cache status does not request a reset of their changes.
  const char *const METHOD = "PRESPsReader_getDataReaderCacheStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || worker == ((void *)0)", return 0);
  *status = PRESPsDataReaderCacheStatus{};
  ReaderRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  PRESPsServiceReaderRW *rw = record.rw();
  // This fills the whole structure, so it has to come before the loop, which only adds to it.
  // Running it later would wipe the topic-query sums.
  readOwnStore(rw, status, 0);
  const bool unkeyed = isUnkeyed(rw);
  for (PRESTopicQuery *q = rw->_topicQueryList; q != nullptr; q = PRESTopicQuery_getNextTopicQuery(q)) {
    void *store = PRESTopicQuery_getQueue(q);
    // The walk ends at the first query without a store, so queries behind it in the list are not
    // counted.
    if (store == nullptr) break;
    // A fresh scratch per query is needed because readStore writes to its target and does not add.
    // Only the first three words are carried over; the remaining fields keep the values of the
    // reader's own store. With 10 in the first counter of the own store and 4 and 1 in two query
    // stores, the caller gets 15.
    PRESPsDataReaderCacheStatus scratch{};
    readStore(unkeyed, store, &scratch, 0);
    addCounters(reinterpret_cast<uint64_t *>(status), reinterpret_cast<const uint64_t *>(&scratch), 0,
                TOPIC_QUERY_CACHE_COUNTERS);
  }
  return 1;
}

int PRESPsReader_setDataReaderCacheStatus(PRESPsReader *me, const PRESPsDataReaderCacheStatus *status,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_setDataReaderCacheStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || worker == ((void *)0)", return 0);
  ReaderRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  void *store = ownStore(record.rw());
  // Without a store there is nothing to write, and this counts as success. The topic-query stores
  // are not written by this function either, although the getter adds their counters.
  if (store == nullptr) return 1;
  if (isUnkeyed(record.rw())) {
    PRESPsReaderQueue_setStatistics(static_cast<PRESPsReaderQueue *>(store), status);
  } else {
    PRESCstReaderCollator_setStatistics(static_cast<PRESCstReaderCollator *>(store), status);
  }
  return 1;
}

int PRESPsReader_getDataReaderProtocolStatus(PRESPsReader *me, PRESDataReaderProtocolStatus *status, int clearChange,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_getDataReaderProtocolStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || worker == ((void *)0)", return 0);
  // Cleared before the record is opened, so a caller that gets 0 for an unusable record finds
  // zeros in the structure.
  std::memset(static_cast<void *>(status), 0, sizeof *status);
  ReaderRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  PRESPsServiceReaderRW *rw = record.rw();
  PRESPsService *service = serviceOf(me);
  // The store is read, and its changes cleared if asked, before either protocol service is
  // consulted. A failure below therefore returns 0 with the cache part already filled and its
  // clearing already requested.
  readOwnStore(rw, &status->cache, clearChange);
  if (rw->_isReliable) {
    COMMENDReaderService *sr = reliableService(service);
    // A reliable reader not registered with the reliable service is no error: the caller gets the
    // cache part and zeros for the protocol part.
    if (sr == nullptr || isUnset(rw->_srRtpsReaderWR)) return 1;
    if (!getLocal(sr, &status->statistics, &rw->_srRtpsReaderWR, clearChange, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "srr getLocalReaderStatistics");
      return 0;
    }
    if (!delegatesReliability(rw)) return 1;
    // The best-effort share goes into a scratch structure because the service writes its target,
    // and the reliable figures already stand in status. Both calls get the same clearChange, so
    // the two shares start their next change period together.
    COMMENDLocalReaderStatistics scratch{};
    if (!getLocal(bestEffortService(service), &scratch, &rw->_beRtpsReaderWR, clearChange, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "ber getLocalReaderStatistics");
      return 0;
    }
    auto *to = reinterpret_cast<uint64_t *>(&status->statistics);
    const auto *from = reinterpret_cast<const uint64_t *>(&scratch);
    // The sum is made in two runs around index 23. If the reliable reader holds 100 and the
    // best-effort one 7 at index 5, the caller gets 107; at index 23 the reliable value is kept as
    // it is.
    addCounters(to, from, 0, DELEGATED_LEADING_COUNTERS);
    addCounters(to, from, DELEGATED_TRAILING_FIRST, LOCAL_COUNTERS);
    return 1;
  }
  COMMENDReaderService *be = bestEffortService(service);
  // For a best-effort reader a missing service or an unset reference skips the call, and the
  // protocol part stays zero. A failed call is logged but still returns 1, unlike the reliable
  // branch, which returns 0.
  if (be != nullptr && !isUnset(rw->_beRtpsReaderWR) &&
      !getLocal(be, &status->statistics, &rw->_beRtpsReaderWR, clearChange, worker)) {
    // The store's part is still worth answering.
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "ber getLocalReaderStatistics");
  }
  return 1;
}

int PRESPsReader_setDataReaderProtocolStatus(PRESPsReader *me, const PRESDataReaderProtocolStatus *status,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_setDataReaderProtocolStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || worker == ((void *)0)", return 0);
  ReaderRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  PRESPsServiceReaderRW *rw = record.rw();
  PRESPsService *service = serviceOf(me);
  // The cache part is written first and is not taken back if a protocol service refuses its part
  // below, so a return of 0 can leave the store already changed.
  void *store = ownStore(rw);
  if (store != nullptr) {
    if (isUnkeyed(rw)) {
      PRESPsReaderQueue_setStatistics(static_cast<PRESPsReaderQueue *>(store), &status->cache);
    } else {
      PRESCstReaderCollator_setStatistics(static_cast<PRESCstReaderCollator *>(store), &status->cache);
    }
  }
  if (rw->_isReliable) {
    // No separate test for a missing service here: the wrapper turns it into a failure, so setting
    // a reliable reader without the reliable service returns 0, where the getter would return 1
    // with zeros.
    if (!setLocal(reliableService(service), &status->statistics, &rw->_srRtpsReaderWR, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "srr setLocalReaderStatistics");
      return 0;
    }
    if (!delegatesReliability(rw)) return 1;
    // The getter adds both protocol readers together, so the whole value goes to the reliable one
    // and zeros to the other. Setting 100 then reads back as 100 + 0; if the best-effort reader
    // kept an old 7, it would read back as 107. A failure to write the zeros is logged only.
    const COMMENDLocalReaderStatistics zeros{};
    if (!setLocal(bestEffortService(service), &zeros, &rw->_beRtpsReaderWR, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "ber setLocalReaderStatistics");
    }
    return 1;
  }
  // Best-effort readers treat a refused write as a logged event and still return 1, since the
  // cache part has been handled.
  if (!setLocal(bestEffortService(service), &status->statistics, &rw->_beRtpsReaderWR, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "ber setLocalReaderStatistics");
  }
  return 1;
}

int PRESPsReader_getMatchedPublicationDataReaderProtocolStatus(PRESPsReader *me,
                                                               PRESMatchedPublicationProtocolStatus *status,
                                                               const MIGRtpsGuid *publicationGuid, int clearChange,
                                                               REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_getMatchedPublicationDataReaderProtocolStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || publicationGuid == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || publicationGuid == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  // The later branches may return 1 without any service having written to status, so these zeros
  // are then the answer.
  std::memset(static_cast<void *>(status), 0, sizeof *status);
  ReaderRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  PRESPsServiceReaderRW *rw = record.rw();
  PRESPsService *service = serviceOf(me);
  if (rw->_isReliable) {
    COMMENDReaderService *sr = reliableService(service);
    // Without the reliable service the answer is success with zeros. Unlike the local statistics,
    // no test for an unset reader reference is made here; the reference goes to the service as it
    // is.
    if (sr == nullptr) return 1;
    if (!getMatched(sr, status, publicationGuid, &rw->_srRtpsReaderWR, clearChange, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "srr getMatchedPublicationStatistics");
      return 0;
    }
    if (!delegatesReliability(rw)) return 1;
    // Same pattern as for the local statistics: the second service fills a scratch structure,
    // which is then added to the reliable figures. Here a failure of either service returns 0, and
    // status may already hold the reliable share alone.
    COMMENDMatchedPublicationStatistics scratch{};
    if (!getMatched(bestEffortService(service), &scratch, publicationGuid, &rw->_beRtpsReaderWR, clearChange,
                    worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "ber getMatchedPublicationStatistics");
      return 0;
    }
    // One unbroken run from index 0 to 25, with no word left out as there is in the local
    // statistics.
    addCounters(reinterpret_cast<uint64_t *>(status), reinterpret_cast<const uint64_t *>(&scratch), 0,
                MATCHED_COUNTERS);
    // Handled by name, apart from the run of 26. If that run is ever widened to cover this field,
    // this line must go or the field is counted twice.
    status->uncommitted_sample_count += scratch.uncommitted_sample_count;
    return 1;
  }
  COMMENDReaderService *be = bestEffortService(service);
  // A missing service leaves the zeros and returns 1, but a service that fails to answer for this
  // writer returns 0.
  if (be != nullptr && !getMatched(be, status, publicationGuid, &rw->_beRtpsReaderWR, clearChange, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "ber getMatchedPublicationStatistics");
    return 0;
  }
  return 1;
}

int PRESPsReader_setMatchedPublicationDataReaderProtocolStatus(PRESPsReader *me,
                                                               const PRESMatchedPublicationProtocolStatus *status,
                                                               const MIGRtpsGuid *publicationGuid,
                                                               REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_setMatchedPublicationDataReaderProtocolStatus";
  PRES_precondition(SUB, METHOD, me == nullptr || status == nullptr || publicationGuid == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || publicationGuid == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  ReaderRecord record(me, NOT_DESTROYED, METHOD, worker);
  if (record.rw() == nullptr) return 0;
  PRESPsServiceReaderRW *rw = record.rw();
  PRESPsService *service = serviceOf(me);
  if (rw->_isReliable) {
    if (!setMatched(reliableService(service), status, publicationGuid, &rw->_srRtpsReaderWR, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "srr setMatchedPublicationStatistics");
      return 0;
    }
    if (!delegatesReliability(rw)) return 1;
    // Zeros go to the best-effort reader for the same reason as in the local setter: the getter
    // sums both. Here a failure to write them returns 0, although the reliable side has already
    // taken the new values.
    COMMENDMatchedPublicationStatistics zeros;
    std::memset(static_cast<void *>(&zeros), 0, sizeof zeros);
    if (!setMatched(bestEffortService(service), &zeros, publicationGuid, &rw->_beRtpsReaderWR, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "ber setMatchedPublicationStatistics");
      return 0;
    }
    return 1;
  }
  // A missing best-effort service is a failure when setting, while the getter above accepts it and
  // answers with zeros.
  if (!setMatched(bestEffortService(service), status, publicationGuid, &rw->_beRtpsReaderWR, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "ber setMatchedPublicationStatistics");
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Accessors and the exclusive area
// ---------------------------------------------------------------------------------------------
void *PRESPsReader_getEndpointData(PRESPsReader *me, REDAWorker *worker) {
  return PRESPsServiceEndpoint_getEndpointData(me, "PRESPsReader_getEndpointData", worker);
}

REDAExclusiveArea *PRESPsReader_getEA(PRESPsReader *me, REDAWorker *worker) {
  return PRESPsServiceEndpoint_getEA(me, "PRESPsReader_getEA", worker);
}

int PRESPsReader_lock(PRESPsReader *me, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_lock";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  // The area is looked up from the reader on each call, and unlock repeats the lookup, so the
  // caller keeps no handle. Each successful lock needs its own unlock with the same reader and
  // worker.
  return PRESPsServiceEndpoint_enterArea(PRESPsReader_getEA(me, worker), METHOD, worker);
}

int PRESPsReader_unlock(PRESPsReader *me, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_unlock";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  return PRESPsServiceEndpoint_leaveArea(PRESPsReader_getEA(me, worker), METHOD, worker);
}

// ---------------------------------------------------------------------------------------------
// The matched writers
// ---------------------------------------------------------------------------------------------
int PRESPsReader_beginGetMatchingPsWriters(PRESPsReader *me, REDACursor **iterator, int32_t *count,
                                           REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_beginGetMatchingPsWriters";
  PRES_precondition(SUB, METHOD, me == nullptr || iterator == nullptr || worker == nullptr,
                    "me == ((void *)0) || iterator == ((void *)0) || worker == ((void *)0)", return 0);
  // The area is taken before the cursor is opened and stays held when this returns 1, so the
  // caller holds it through the whole walk. Only endGetMatchingPsWriters gives it back; leaving
  // the walk early without that call keeps the area held.
  if (!PRESPsReader_lock(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsReader_lock");
    return 0;
  }
  REDACursor *cursor = PRESPsReader_getMatchingPsWriterIterator(me, count, worker);
  if (cursor == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsReader_getMatchingPsWriterIterator");
    // The failed walk must release the area itself, since the caller gets no iterator to pass to
    // endGetMatchingPsWriters. The caller's iterator is left untouched in this case.
    PRESPsReader_unlock(me, worker);
    return 0;
  }
  *iterator = cursor;
  return 1;
}

REDACursor *PRESPsReader_getMatchingPsWriterIterator(PRESPsReader *me, int32_t *count, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_getMatchingPsWriterIterator";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return nullptr);
  // Opens the walk without taking the reader's area; beginGetMatchingPsWriters adds the locking. A
  // cursor obtained directly from here is given back with returnMatchingPsWriterIterator, not with
  // endGetMatchingPsWriters, which would also leave an area that was never entered.
  REDACursor *cursor = PRESParticipantTable_startCursor(serviceOf(me)->tables.readerMatchCursor[0], worker, METHOD,
                                                        PRES_PS_READER_MATCH_TABLE_NAME, false);
  if (cursor == nullptr) return nullptr;
  REDACursor_gotoTop(cursor);
  // This is the record count of the table, taken before the filters of getNextMatchingPsWriter
  // apply. Treat it as a bound for sizing and not as the number of handles the walk will return.
  if (count != nullptr) *count = REDACursor_getTableRecordCount(cursor);
  return cursor;
}

int PRESPsReader_getNextMatchingPsWriter(PRESPsReader *me, int *failReason, REDACursor *iterator,
                                         PRESInstanceHandle *handle, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_getNextMatchingPsWriter";
  // Set ahead of the precondition, so a call refused for a null argument also carries a reason.
  setError(failReason);
  PRES_precondition(SUB, METHOD, me == nullptr || iterator == nullptr || handle == nullptr || worker == nullptr,
                    "me == ((void *)0) || iterator == ((void *)0) || handle == ((void *)0) || worker == ((void *)0)",
                    return 0);
  const char *table = PRES_PS_READER_MATCH_TABLE_NAME;
  const uint32_t objectId = me->_parent.parent.guid.objectId;
  // A walk that ran off the end starts over from the top.
  if (iterator->_current == nullptr) REDACursor_gotoTop(iterator);
  while (REDACursor_gotoNext(iterator)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(iterator));
    // The table holds the pairs of other local readers too, so records are chosen by the reader's
    // object id. With records for readers A, B, A, a walk for A looks at all three and passes over
    // the second.
    if (key == nullptr || key->localObjectId != objectId) continue;
    const auto *ro = static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(iterator));
    // An unreadable record is logged and skipped, so one bad pair does not end the walk. A failure
    // to open the read-write area below is treated more strictly and returns 0.
    if (ro == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, table);
      continue;
    }
    // Pairs that exist for a topic query are not reported as matched writers. This is decided from
    // the read-only area, before the read-write area is opened, so there is nothing to finish on
    // this path.
    if (ro->topicQuerySession) continue;
    // Opened for modification although nothing is changed, because the state read below can be
    // changed by other threads. From here on, each path must reach finishReadWriteArea before it
    // moves the cursor or returns.
    auto *m = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(iterator, nullptr));
    if (m == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, table);
      return 0;
    }
    // A pair without a remote endpoint handle passes at once. With a handle, the pair counts only
    // after remoteCryptoTokensSet has become 1, so a writer still exchanging its tokens stays out
    // of the list.
    const bool securityMatched =
        m->_interceptorHandleState.remoteEndpointHandle == nullptr || m->remoteCryptoTokensSet == 1;
    // All three must hold. An active, matched pair that has a handle but whose token flag is 0 is
    // not reported, and the loop goes on to the next record; a later walk can return it once the
    // flag is 1.
    const bool reported = m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE && m->_isMatched && securityMatched;
    // The GUID is copied out before the area is finished, because m may be used only while the
    // area is open. The handle is written for a reported pair only.
    if (reported) PRESTopic_guidToInstanceHandle(handle, &m->_remoteWriterGuid);
    REDACursor_finishReadWriteArea(iterator);
    if (reported) return 1;
  }
  return 0;
}

int PRESPsReader_endGetMatchingPsWriters(PRESPsReader *me, REDACursor *iterator, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_endGetMatchingPsWriters";
  PRES_precondition(SUB, METHOD, me == nullptr || iterator == nullptr || worker == nullptr,
                    "me == ((void *)0) || iterator == ((void *)0) || worker == ((void *)0)", return 0);
  // The cursor is finished before the area is left, the reverse of the order in
  // beginGetMatchingPsWriters. The iterator is therefore spent even when the unlock fails and 0 is
  // returned, and must not be used again.
  PRESPsReader_returnMatchingPsWriterIterator(iterator);
  if (!PRESPsReader_unlock(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsReader_unlock");
    return 0;
  }
  return 1;
}

void PRESPsReader_returnMatchingPsWriterIterator(REDACursor *iterator) {
  // Null is accepted, so a caller may hand back the result of a failed getMatchingPsWriterIterator
  // without testing it.
  if (iterator != nullptr) REDACursor_finish(iterator);
}
