// A data reader's read and take over its own store and its topic queries' stores, the loan's
// return, the instance look-up, a sample's key and the reader's own instance handle.
#include "presentation/reader/reader_read.h"

#include <cstddef>
#include <cstring>

#include "cdr/type_plugin.h"
#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/entity.h"
#include "presentation/pres_log.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/reader/reader_timed_events.h"
#include "presentation/reader/sample_info.h"
#include "presentation/reader/topic_query.h"
#include "presentation/reader/topic_query_queue_info.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/events/service_events.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *READER_TABLE = "pres psReader";
constexpr uint32_t STREAM_OWN_STORE = 0x1;
constexpr uint32_t STREAM_TOPIC_QUERY_STORES = 0x2;
// The query-condition change set: the mask of filter indexes, then one state per index.
constexpr int QUERY_STATE_WORDS = 1 + PRES_QUERY_CONDITION_STATE_COUNT;
static_assert(QUERY_STATE_WORDS == PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS, "one condition-state layout");
constexpr int32_t KEY_HASH_LENGTH = 16;

// What the reader's object id says of its samples.
enum class SampleType { Cst, Ps, Unknown };

SampleType sampleTypeOf(const PRESPsReader *me) {
  switch (me->_parent.parent.guid.objectId & 0x3F) {
    case 0x02:
    case 0x07:
    case 0x3D:
      return SampleType::Cst;
    case 0x03:
    case 0x04:
    case 0x3C:
      return SampleType::Ps;
    default:
      return SampleType::Unknown;
  }
}

// One sample store of the reader: an unkeyed queue or a collator.
struct Store {
  void *p = nullptr;
  bool ps = false;
  PRESCstReaderCollator *collator() const { return ps ? nullptr : static_cast<PRESCstReaderCollator *>(p); }
  PRESPsReaderQueue *queue() const { return ps ? static_cast<PRESPsReaderQueue *>(p) : nullptr; }
};

Store ownStoreOf(const PRESPsServiceReaderRW *rw, bool ps) {
  return ps ? Store{rw->_queue, true} : Store{rw->_collator, false};
}

// Calls f(store, own) with the reader's own store, then the store of each enabled topic query in
// list order, until f answers false.
template <typename F>
void forEachStore(PRESPsServiceReaderRW *rw, bool ps, F f) {
  if (!f(ownStoreOf(rw, ps), true)) return;
  for (PRESTopicQuery *q = rw->_topicQueryList; q != nullptr; q = PRESTopicQuery_getNextTopicQuery(q)) {
    void *store = PRESTopicQuery_getQueue(q);
    if (store == nullptr) continue;
    if (!f(Store{store, ps}, false)) return;
  }
}

bool streamSelects(uint32_t streamKindMask, bool own) {
  return (streamKindMask & (own ? STREAM_OWN_STORE : STREAM_TOPIC_QUERY_STORES)) != 0;
}

// The reader's record through the worker's main cursor, its area open for change (which enters the
// table's area); finished with the operation's cursors. Null after the logged failure, or when
// the reader is not enabled.
PRESPsServiceReaderRW *reachRecord(PRESPsServiceCursors &cursors, PRESPsReader *me, const char *method,
                                   const QEXLogMessage *disabledMessage, const char *disabledText) {
  REDACursor *cursor = nullptr;
  return PRESPsReader_openEnabledRecord(cursors, me, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, method, &cursor,
                                        disabledMessage, disabledText);
}

PRESPsServiceReaderRW *reachEnabledRecord(PRESPsServiceCursors &cursors, PRESPsReader *me, const char *method) {
  return reachRecord(cursors, me, method, &QEX_LOG_ALREADY_DESTROYED_s, READER_TABLE);
}

bool hasTopicQueries(const PRESPsServiceReaderRW *rw) { return rw->_topicQueryList != nullptr; }

// The accumulators of one walk over the stores.
struct WalkState {
  uint32_t readConditionState = 0;
  uint32_t queryConditionState[QUERY_STATE_WORDS] = {};
  bool reported = false;  // a store reported its state into the accumulators
  void clearQueryChanges() { std::memset(queryConditionState, 0, sizeof queryConditionState); }
};

// Brings the reader's read, query and index conditions into line with its stores after a walk:
// from what the walk's stores reported, or from all of the reader's stores when the walk went over
// several of them or none reported.
void updateConditionStates(PRESPsServiceReaderRW *rw, const WalkState &walk, bool unionOverStores,
                           REDAWorker *worker) {
  uint32_t readState = walk.readConditionState;
  uint32_t queryState[QUERY_STATE_WORDS];
  std::memcpy(queryState, walk.queryConditionState, sizeof queryState);
  if (unionOverStores || !walk.reported) {
    readState = PRESReadCondition_getReadConditionState(rw);
    PRESReadCondition_getQueryConditionState(rw, queryState);
  }
  PRESPsService_updateReaderConditions(rw, readState, queryState, false, worker);
}

// Every read and take ends the reader's data-available and its group's data-on-readers status.
void resetDataAvailable(PRESPsReader *me, REDAWorker *worker) {
  me->_dataAvailablePending = 0;
  PRESStatusCondition_reset_trigger(&me->_parent.parent.statusCondition, PRES_DATA_AVAILABLE_STATUS, worker);
  PRESPsReaderGroup *group = me->_group;
  if (group != nullptr) {
    group->_dataOnReadersPending = 0;
    PRESStatusCondition_reset_trigger(&group->_parent._parent.statusCondition, PRES_DATA_ON_READERS_STATUS, worker);
  }
}

void **asVoidArray(PRESSampleInfo **infoArray) { return reinterpret_cast<void **>(infoArray); }
void ***asVoidArrayRef(PRESSampleInfo ***infoArray) { return reinterpret_cast<void ***>(infoArray); }

bool getArrays(const Store &own, void ***dataArray, PRESSampleInfo ***infoArray) {
  if (own.p == nullptr) return false;
  return (own.ps ? PRESPsReaderQueue_getSampleArray(own.queue(), asVoidArrayRef(infoArray), dataArray)
                 : PRESCstReaderCollator_getSampleArrays(own.collator(), asVoidArrayRef(infoArray), dataArray)) != 0;
}

void returnArrays(const Store &own, void ***dataArray, PRESSampleInfo ***infoArray) {
  if (own.p == nullptr || (*dataArray == nullptr && *infoArray == nullptr)) return;
  if (own.ps) {
    PRESPsReaderQueue_returnSampleArrays(own.queue(), asVoidArrayRef(infoArray), dataArray);
  } else {
    PRESCstReaderCollator_returnSampleArrays(own.collator(), asVoidArrayRef(infoArray), dataArray);
  }
}

void finishStore(const Store &store, void **dataArray, int32_t dataCount, PRESSampleInfo **infoArray,
                 int32_t infoCount, WalkState &walk, REDAWorker *worker) {
  if (store.ps) {
    PRESPsReaderQueue_finish(store.queue(), dataArray, dataCount, asVoidArray(infoArray), infoCount,
                             &walk.readConditionState, walk.queryConditionState, worker);
  } else {
    PRESCstReaderCollator_finish(store.collator(), dataArray, dataCount, asVoidArray(infoArray), infoCount,
                                 &walk.readConditionState, walk.queryConditionState, worker);
  }
  walk.reported = true;
}

// The arrays a read or take holds at its end. When the reader has topic queries, one pair was
// obtained up front for every store; a walk that failed returns what the stores had already lent
// before the arrays go back (a loan nobody holds could never be returned). A walk that found
// nothing gives the pair back too.
void settleArrays(PRESPsServiceReaderRW *rw, const Store &own, bool ok, void ***dataArray, int32_t *dataCount,
                  PRESSampleInfo ***infoArray, int32_t *infoCount, REDAWorker *worker) {
  if (!ok && *infoCount > 0 && *infoArray != nullptr) {
    WalkState ignored;
    forEachStore(rw, own.ps, [&](const Store &store, bool) {
      finishStore(store, *dataArray, *dataCount, *infoArray, *infoCount, ignored, worker);
      return true;
    });
  }
  if (!ok || *infoCount == 0) {
    *dataCount = 0;
    *infoCount = 0;
    returnArrays(own, dataArray, infoArray);
  }
}

int32_t limitOf(const PRESPsServiceReaderRW *rw, int32_t maxSamples) {
  return maxSamples == -1 ? rw->_readerResourceLimits.maxSamplesPerRead : maxSamples;
}

// Compares two handles: validity, then length (the shorter first), then at most 16 octets.
int compareHandles(const PRESTypePluginInstanceHandle &a, const PRESTypePluginInstanceHandle &b) {
  if (a.isValid != b.isValid) return a.isValid < b.isValid ? -1 : 1;
  if (a.length != b.length) return a.length < b.length ? -1 : 1;
  const size_t n = a.length < static_cast<uint32_t>(KEY_HASH_LENGTH) ? a.length : KEY_HASH_LENGTH;
  return n == 0 ? 0 : std::memcmp(a.keyHash, b.keyHash, n);
}

PRESTypePluginInstanceHandle nilHandle() { return PRES_CST_READER_COLLATOR_NIL_HANDLE; }

// One instance's read or take in one store; found is set when the store has the instance.
bool instanceInStore(const Store &store, bool own, int *storeFailReason, void ***dataArray, int32_t *dataCount,
                     PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t take, int32_t limit,
                     const PRESTypePluginInstanceHandle *handle, uint32_t s, uint32_t v, uint32_t i,
                     uint32_t streamKindMask, int32_t queryConditionIndex, WalkState &walk, bool *found,
                     const char *method, REDAWorker *worker) {
  const auto sm = static_cast<int32_t>(s), vm = static_cast<int32_t>(v), im = static_cast<int32_t>(i);
  if (store.ps) {
    if (!streamSelects(streamKindMask, own)) return true;
    const int ok = (take ? PRESPsReaderQueue_takeInstance : PRESPsReaderQueue_readInstance)(
        store.queue(), storeFailReason, dataArray, dataCount, asVoidArrayRef(infoArray), infoCount, limit, handle, sm,
        vm, im, queryConditionIndex, &walk.readConditionState, walk.queryConditionState, worker);
    walk.reported = true;
    if (!ok) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, take ? "queue takeInstance" : "queue readInstance");
      return false;
    }
    return true;
  }
  if (!streamSelects(streamKindMask, own)) {
    if (PRESCstReaderCollator_isInstanceRegistered(store.collator(), handle)) *found = true;
    return true;
  }
  int32_t instanceFailReason = PRES_RETCODE_OK;
  const int ok = (take ? PRESCstReaderCollator_takeInstance : PRESCstReaderCollator_readInstance)(
      store.collator(), storeFailReason, &instanceFailReason, dataArray, dataCount, asVoidArrayRef(infoArray),
      infoCount, limit, handle, sm, vm, im, queryConditionIndex, &walk.readConditionState, walk.queryConditionState,
      worker);
  walk.reported = true;
  if (ok) {
    *found = true;
    return true;
  }
  if (instanceFailReason == PRES_RETCODE_NO_INSTANCE) return true;
  PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "collator readInstance");
  return false;
}

// Walks every store with the instance read or take of handle, until the limit is reached.
bool walkInstance(PRESPsServiceReaderRW *rw, bool ps, int *storeFailReason, void ***dataArray, int32_t *dataCount,
                  PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t take, int32_t limit,
                  const PRESTypePluginInstanceHandle *handle, uint32_t s, uint32_t v, uint32_t i,
                  uint32_t streamKindMask, int32_t queryConditionIndex, WalkState &walk, bool *found,
                  const char *method, REDAWorker *worker) {
  bool ok = true;
  forEachStore(rw, ps, [&](const Store &store, bool own) {
    if (store.p == nullptr) return true;
    if (!instanceInStore(store, own, storeFailReason, dataArray, dataCount, infoArray, infoCount, take, limit, handle,
                         s, v, i, streamKindMask, queryConditionIndex, walk, found, method, worker)) {
      ok = false;
      return false;
    }
    return *infoCount < limit;
  });
  return ok;
}

// A handle of a length other than 16 is no handle of this system: it is refused before it
// reaches a store.
bool handleLengthRefused(const PRESTypePluginInstanceHandle *handle, const char *method) {
  if (handle->length == static_cast<uint32_t>(KEY_HASH_LENGTH)) return false;
  PRES_logError(SUB, method, &QEX_LOG_PRECONDITION_s, "handle->length != 16");
  return true;
}

void setReason(int *failReason, int value) {
  if (failReason != nullptr) *failReason = value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Read and take
// ---------------------------------------------------------------------------------------------
int PRESPsReader_readOrTakeI(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                             PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t take, int32_t maxSamples,
                             uint32_t sampleStateMask, uint32_t viewStateMask, uint32_t instanceStateMask,
                             uint32_t streamKindMask, int32_t queryConditionIndex, PRESCondition *indexCondition,
                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_readOrTakeI";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || dataArray == nullptr || dataCount == nullptr || infoArray == nullptr ||
                        infoCount == nullptr || worker == nullptr,
                    "me == (0) || dataArray == (0) || dataCount == (0) || infoArray == (0) || infoCount == (0) || "
                    "worker == (0)",
                    return 0);
  *dataArray = nullptr;
  *infoArray = nullptr;
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = reachEnabledRecord(cursors, me, METHOD);
  if (rw == nullptr) return 0;
  const bool ps = sampleTypeOf(me) == SampleType::Ps;
  const Store own = ownStoreOf(rw, ps);
  const bool withTopicQueries = hasTopicQueries(rw);
  if (withTopicQueries && !getArrays(own, dataArray, infoArray)) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "data/info array");
    return 0;
  }
  *dataCount = 0;
  *infoCount = 0;
  WalkState walk;
  const int32_t limit = limitOf(rw, maxSamples);
  auto *index = reinterpret_cast<PRESPsIndexCondition *>(indexCondition);
  const auto s = static_cast<int32_t>(sampleStateMask), v = static_cast<int32_t>(viewStateMask),
             i = static_cast<int32_t>(instanceStateMask);
  bool ok = true;
  forEachStore(rw, ps, [&](const Store &store, bool isOwn) {
    if (store.p != nullptr && streamSelects(streamKindMask, isOwn)) {
      int stored = 0;
      const char *text = nullptr;
      if (store.ps) {
        stored = (take ? PRESPsReaderQueue_take : PRESPsReaderQueue_read)(
            store.queue(), failReason, dataArray, dataCount, asVoidArrayRef(infoArray), infoCount, limit, s, v, i,
            queryConditionIndex, index, &walk.readConditionState, walk.queryConditionState, worker);
        text = take ? "queue take" : "queue read";
      } else {
        stored = (take ? PRESCstReaderCollator_take : PRESCstReaderCollator_read)(
            store.collator(), failReason, dataArray, dataCount, asVoidArrayRef(infoArray), infoCount, limit, s, v, i,
            queryConditionIndex, index, &walk.readConditionState, walk.queryConditionState, worker);
        text = take ? "collator take" : "collator read";
      }
      walk.reported = true;
      if (!stored) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, text);
        ok = false;
        return false;
      }
    }
    return *infoCount < limit;
  });
  if (withTopicQueries || !ok) settleArrays(rw, own, ok, dataArray, dataCount, infoArray, infoCount, worker);
  if (!ok) return 0;
  updateConditionStates(rw, walk, withTopicQueries, worker);
  resetDataAvailable(me, worker);
  return 1;
}

int PRESPsReader_read(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                      PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples, uint32_t sampleStateMask,
                      uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker) {
  return PRESPsReader_readOrTakeI(me, failReason, dataArray, dataCount, infoArray, infoCount, 0, maxSamples,
                                  sampleStateMask, viewStateMask, instanceStateMask, 0xFF, -1, nullptr, worker);
}

int PRESPsReader_take(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                      PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples, uint32_t sampleStateMask,
                      uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker) {
  return PRESPsReader_readOrTakeI(me, failReason, dataArray, dataCount, infoArray, infoCount, 1, maxSamples,
                                  sampleStateMask, viewStateMask, instanceStateMask, 0xFF, -1, nullptr, worker);
}

// ---------------------------------------------------------------------------------------------
// One instance, the next instance
// ---------------------------------------------------------------------------------------------
int PRESPsReader_readOrTakeInstanceI(PRESPsReader *me, int *storeFailReason, int *failReason, void ***dataArray,
                                     int32_t *dataCount, PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t take,
                                     int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                     uint32_t sampleStateMask, uint32_t viewStateMask, uint32_t instanceStateMask,
                                     uint32_t streamKindMask, int32_t queryConditionIndex, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_readOrTakeInstanceI";
  setReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || dataArray == nullptr || dataCount == nullptr || infoArray == nullptr ||
                        infoCount == nullptr || handle == nullptr || worker == nullptr,
                    "me == (0) || dataArray == (0) || dataCount == (0) || infoArray == (0) || infoCount == (0) || "
                    "handle == (0) || worker == (0)",
                    return 0);
  if (handleLengthRefused(handle, METHOD)) return 0;
  *dataArray = nullptr;
  *infoArray = nullptr;
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = reachEnabledRecord(cursors, me, METHOD);
  if (rw == nullptr) return 0;
  const bool ps = sampleTypeOf(me) == SampleType::Ps;
  const bool nil = PRESTypePluginInstanceHandle_isNil(handle) != 0;
  PRES_precondition(SUB, METHOD, ps && !nil, "(handle compared with the nil handle) != 0", return 0);
  PRES_precondition(SUB, METHOD, !ps && nil, "(handle compared with the nil handle) == 0", return 0);
  const Store own = ownStoreOf(rw, ps);
  const bool withTopicQueries = hasTopicQueries(rw);
  if (withTopicQueries && !getArrays(own, dataArray, infoArray)) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "data/info array");
    return 0;
  }
  *dataCount = 0;
  *infoCount = 0;
  WalkState walk;
  bool found = ps;
  const bool ok = walkInstance(rw, ps, storeFailReason, dataArray, dataCount, infoArray, infoCount, take,
                               limitOf(rw, maxSamples), handle, sampleStateMask, viewStateMask, instanceStateMask,
                               streamKindMask, queryConditionIndex, walk, &found, METHOD, worker);
  if (withTopicQueries || !ok || !found) {
    settleArrays(rw, own, ok, dataArray, dataCount, infoArray, infoCount, worker);
  }
  if (!ok) return 0;
  if (!found) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_s, "collator no such instance");
    setReason(failReason, PRES_RETCODE_NO_INSTANCE);
    return 0;
  }
  updateConditionStates(rw, walk, withTopicQueries, worker);
  resetDataAvailable(me, worker);
  setReason(failReason, PRES_RETCODE_OK);
  return 1;
}

int PRESPsReader_readOrTakeNextInstanceI(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                         PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t take,
                                         int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                         uint32_t sampleStateMask, uint32_t viewStateMask,
                                         uint32_t instanceStateMask, uint32_t streamKindMask,
                                         int32_t queryConditionIndex, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_readOrTakeNextInstanceI";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || dataArray == nullptr || dataCount == nullptr || infoArray == nullptr ||
                        infoCount == nullptr || handle == nullptr || worker == nullptr,
                    "me == (0) || dataArray == (0) || dataCount == (0) || infoArray == (0) || infoCount == (0) || "
                    "handle == (0) || worker == (0)",
                    return 0);
  if (handleLengthRefused(handle, METHOD)) {
    setReason(failReason, PRES_RETCODE_ERROR);
    return 0;
  }
  *dataArray = nullptr;
  *infoArray = nullptr;
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = reachEnabledRecord(cursors, me, METHOD);
  if (rw == nullptr) return 0;
  const bool ps = sampleTypeOf(me) == SampleType::Ps;
  const Store own = ownStoreOf(rw, ps);
  const bool withTopicQueries = hasTopicQueries(rw);
  if (withTopicQueries && !getArrays(own, dataArray, infoArray)) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "data/info array");
    return 0;
  }
  *dataCount = 0;
  *infoCount = 0;
  const int32_t limit = limitOf(rw, maxSamples);
  PRESTypePluginInstanceHandle current = *handle;
  if (!ps) PRESPsReader_getNextInstanceHandle(rw, &current, handle);
  WalkState walk;
  bool ok = true;
  while (*dataCount == 0 && (ps || current.isValid != 0)) {
    walk.clearQueryChanges();
    bool found = false;
    ok = walkInstance(rw, ps, failReason, dataArray, dataCount, infoArray, infoCount, take, limit, &current,
                      sampleStateMask, viewStateMask, instanceStateMask, streamKindMask, queryConditionIndex, walk,
                      &found, METHOD, worker);
    if (!ok || ps) break;
    const PRESTypePluginInstanceHandle previous = current;
    PRESPsReader_getNextInstanceHandle(rw, &current, &previous);
  }
  if (withTopicQueries || !ok) settleArrays(rw, own, ok, dataArray, dataCount, infoArray, infoCount, worker);
  if (!ok) return 0;
  updateConditionStates(rw, walk, withTopicQueries, worker);
  resetDataAvailable(me, worker);
  return 1;
}

int PRESPsReader_readInstance(PRESPsReader *me, int *storeFailReason, int *failReason, void ***dataArray,
                              int32_t *dataCount, PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                              const PRESTypePluginInstanceHandle *handle, uint32_t sampleStateMask,
                              uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker) {
  return PRESPsReader_readOrTakeInstanceI(me, storeFailReason, failReason, dataArray, dataCount, infoArray, infoCount,
                                          0, maxSamples, handle, sampleStateMask, viewStateMask, instanceStateMask,
                                          0xFF, -1, worker);
}

int PRESPsReader_takeInstance(PRESPsReader *me, int *storeFailReason, int *failReason, void ***dataArray,
                              int32_t *dataCount, PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                              const PRESTypePluginInstanceHandle *handle, uint32_t sampleStateMask,
                              uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker) {
  return PRESPsReader_readOrTakeInstanceI(me, storeFailReason, failReason, dataArray, dataCount, infoArray, infoCount,
                                          1, maxSamples, handle, sampleStateMask, viewStateMask, instanceStateMask,
                                          0xFF, -1, worker);
}

int PRESPsReader_readNextInstance(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                  PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                  const PRESTypePluginInstanceHandle *handle, uint32_t sampleStateMask,
                                  uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker) {
  return PRESPsReader_readOrTakeNextInstanceI(me, failReason, dataArray, dataCount, infoArray, infoCount, 0,
                                              maxSamples, handle, sampleStateMask, viewStateMask, instanceStateMask,
                                              0xFF, -1, worker);
}

int PRESPsReader_takeNextInstance(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                  PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                  const PRESTypePluginInstanceHandle *handle, uint32_t sampleStateMask,
                                  uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker) {
  return PRESPsReader_readOrTakeNextInstanceI(me, failReason, dataArray, dataCount, infoArray, infoCount, 1,
                                              maxSamples, handle, sampleStateMask, viewStateMask, instanceStateMask,
                                              0xFF, -1, worker);
}

void PRESPsReader_getNextInstanceHandle(PRESPsServiceReaderRW *rwReader, PRESTypePluginInstanceHandle *handle,
                                        const PRESTypePluginInstanceHandle *currentHandle) {
  const char *const METHOD = "PRESPsReader_getNextInstanceHandle";
  PRES_precondition(SUB, METHOD, rwReader == nullptr || handle == nullptr || currentHandle == nullptr,
                    "rwReader == (0) || handle == (0) || currentHandle == (0)", return);
  PRESTypePluginInstanceHandle kept = nilHandle();
  auto consider = [&](PRESCstReaderCollator *collator) {
    if (collator == nullptr) return;
    PRESTypePluginInstanceHandle answer = nilHandle();
    PRESCstReaderCollator_getNextInstanceHandle(collator, &answer, currentHandle);
    if (answer.isValid == 0) return;
    if (kept.isValid == 0 || compareHandles(answer, kept) < 0) kept = answer;
  };
  consider(rwReader->_collator);
  for (PRESTopicQuery *q = rwReader->_topicQueryList; q != nullptr; q = PRESTopicQuery_getNextTopicQuery(q)) {
    consider(q->collator);
  }
  *handle = kept;
}

// ---------------------------------------------------------------------------------------------
// The next sample
// ---------------------------------------------------------------------------------------------
int PRESPsReader_readOrTakeNextSampleI(PRESPsReader *me, int *validSample, void *data, PRESSampleInfo *info,
                                       int32_t take, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_readOrTakeNextSampleI";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || validSample == nullptr || data == nullptr || info == nullptr || worker == nullptr,
                    "me == (0) || validSample == (0) || data == (0) || info == (0) || worker == (0)", return 0);
  *validSample = 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = reachEnabledRecord(cursors, me, METHOD);
  if (rw == nullptr) return 0;
  const bool ps = sampleTypeOf(me) == SampleType::Ps;
  WalkState walk;
  bool ok = true;
  forEachStore(rw, ps, [&](const Store &store, bool) {
    if (store.p == nullptr) return true;
    int done = 0;
    const char *text = nullptr;
    if (store.ps) {
      done = (take ? PRESPsReaderQueue_takeNextSample : PRESPsReaderQueue_readNextSample)(
          store.queue(), validSample, data, info, &walk.readConditionState, walk.queryConditionState, worker);
      text = take ? "queue takeNextSample" : "queue readNextSample";
    } else {
      done = (take ? PRESCstReaderCollator_takeNextSample : PRESCstReaderCollator_readNextSample)(
          store.collator(), validSample, data, info, &walk.readConditionState, walk.queryConditionState, worker);
      text = take ? "collator takeNextSample" : "collator readNextSample";
    }
    walk.reported = true;
    if (!done) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, text);
      ok = false;
      return false;
    }
    return *validSample == 0;
  });
  if (!ok) return 0;
  updateConditionStates(rw, walk, hasTopicQueries(rw), worker);
  resetDataAvailable(me, worker);
  return 1;
}

int PRESPsReader_readNextSample(PRESPsReader *me, int *validSample, void *data, PRESSampleInfo *info,
                                REDAWorker *worker) {
  return PRESPsReader_readOrTakeNextSampleI(me, validSample, data, info, 0, worker);
}

int PRESPsReader_takeNextSample(PRESPsReader *me, int *validSample, void *data, PRESSampleInfo *info,
                                REDAWorker *worker) {
  return PRESPsReader_readOrTakeNextSampleI(me, validSample, data, info, 1, worker);
}

// ---------------------------------------------------------------------------------------------
// Copy and finish
// ---------------------------------------------------------------------------------------------
int PRESPsReader_copyToSampleArray(PRESPsReader *me, void *dst, void **dataArray, int32_t stride, int32_t count,
                                   REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_copyToSampleArray";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || worker == nullptr || count < 0 || stride < 0 ||
                        (count > 0 && (dst == nullptr || dataArray == nullptr)),
                    "me == (0) || worker == (0) || count < 0 || stride < 0 || (count > 0 && (dst == (0) || "
                    "dataArray == (0)))",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = reachRecord(cursors, me, METHOD, &QEX_LOG_ANY_FAILURE_s, "endpoint not enabled");
  if (rw == nullptr) return 0;
  PRESTypePlugin *plugin = rw->_typePlugin;
  auto *out = static_cast<char *>(dst);
  for (int32_t k = 0; k < count; ++k) {
    if (!plugin->copySampleFnc(rw->endpointData, out, dataArray[k])) return 0;
    out += stride;
  }
  return 1;
}

namespace {

// Posts the reader's retried commit for the store of the topic query (zeros for the reader's
// own collator), due at once; the whole storage identifies the pending event.
bool postRetryCommit(PRESPsService *service, const PRESPsReader *me, const MIGRtpsGuid *topicQueryGuid) {
  static constexpr QEXNtpTime AT_ONCE = {0, 0};
  PRESPsServiceReaderRetryCommitEventStorage event;
  std::memset(&event, 0, sizeof event);
  event.readerWR = me->selfReference;
  if (topicQueryGuid != nullptr) PRESOctetGuid_fromRtpsGuid(&event.topicQueryGuid, topicQueryGuid);
  const QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
  QEXEventGenerator *generator = service->_facade->eventGenerator;
  return generator->postEvent(generator, &AT_ONCE, &AT_ONCE, &service->eventListeners.readerRetryCommit.base,
                              &storage, PRES_READER_RETRY_COMMIT_EVENT_COMPARE_LENGTH) != 0;
}

bool storeHasLoans(const Store &store) {
  return (store.ps ? PRESPsReaderQueue_hasOutstandingLoans(store.queue())
                   : PRESCstReaderCollator_hasOutstandingLoans(store.collator())) != 0;
}

void deleteStore(const Store &store) {
  if (store.ps) {
    PRESPsReaderQueue_delete(store.queue());
  } else {
    PRESCstReaderCollator_delete(store.collator());
  }
}

}  // namespace

void PRESPsReader_finish(PRESPsReader *me, void **dataArray, int32_t dataCount, PRESSampleInfo **infoArray,
                         int32_t infoCount, int32_t retryRejected, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_finish";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw =
      PRESPsReader_openRecord(cursors, me, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, false, METHOD, &cursor);
  if (rw == nullptr) return;
  const bool ps = sampleTypeOf(me) == SampleType::Ps;
  const Store own = ownStoreOf(rw, ps);
  // However it ends, the arrays go back to the pool of the reader's own store.
  struct ArraysBack {
    const Store &own;
    void **data;
    PRESSampleInfo **info;
    ~ArraysBack() { returnArrays(own, &data, &info); }
  } back{own, dataArray, infoArray};
  if (rw->_endpoint == nullptr ||
      rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, READER_TABLE);
    return;
  }
  auto *service = reinterpret_cast<PRESPsService *>(me->_parent.service);
  bool retry = retryRejected != 0;
  WalkState walk;
  // Every store is finished, even after a failed post: a store left out would keep its samples on
  // loan for ever, and a deleted topic query's store would never be freed.
  auto finishOne = [&](const Store &store, const MIGRtpsGuid *topicQueryGuid) {
    if (store.p == nullptr) return;
    finishStore(store, dataArray, dataCount, infoArray, infoCount, walk, worker);
    if (!retry || store.ps || !PRESCstReaderCollator_getRetryCommitForRejectedSamples(store.collator())) return;
    if (!postRetryCommit(service, me, topicQueryGuid)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "reader retry commit event");
    }
  };
  finishOne(own, nullptr);
  REDAInlineList *list = PRESPsReader_getTopicQueryQueueListEA(rw);
  bool listed = false;
  for (REDAInlineListNode *node = REDAInlineList_getFirst(list); node != nullptr;) {
    REDAInlineListNode *next = node->next;
    auto *queueInfo = reinterpret_cast<PRESTopicQueryQueueInfo *>(node);
    listed = true;
    if (queueInfo->deleted) retry = false;
    const Store store{queueInfo->queue, ps};
    finishOne(store, &queueInfo->topicQueryGuid);
    if (queueInfo->deleted && store.p != nullptr && !storeHasLoans(store)) {
      REDAInlineList_removeNodeEA(list, node);
      deleteStore(store);
    }
    node = next;
  }
  updateConditionStates(rw, walk, listed || hasTopicQueries(rw), worker);
}

// ---------------------------------------------------------------------------------------------
// Instances and keys
// ---------------------------------------------------------------------------------------------
namespace {

// The key hash of a GUID key: its four host-order words, each most significant octet first.
PRESTypePluginInstanceHandle guidHandle(const MIGRtpsGuid &guid) {
  PRESOctetGuid octets;
  PRESOctetGuid_fromRtpsGuid(&octets, &guid);
  PRESTypePluginInstanceHandle handle{};
  std::memcpy(handle.keyHash, octets.value, sizeof handle.keyHash);
  handle.length = KEY_HASH_LENGTH;
  handle.isValid = 1;
  return handle;
}

MIGRtpsGuid guidOfKeyHolder(const void *keyHolder) {
  const auto *words = static_cast<const uint32_t *>(keyHolder);
  MIGRtpsGuid guid{};
  guid.prefix.hostId = words[0];
  guid.prefix.appId = words[1];
  guid.prefix.instanceId = words[2];
  guid.objectId = words[3];
  return guid;
}

}  // namespace

void PRESPsReader_lookupInstance(PRESPsReader *me, const void *keyHolder, PRESTypePluginInstanceHandle *handle,
                                 REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_lookupInstance";
  PRES_precondition(SUB, METHOD, me == nullptr || keyHolder == nullptr || handle == nullptr || worker == nullptr,
                    "me == (0) || keyHolder == (0) || handle == (0) || worker == (0)", return);
  *handle = nilHandle();
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = reachEnabledRecord(cursors, me, METHOD);
  if (rw == nullptr) return;
  const SampleType type = sampleTypeOf(me);
  PRES_precondition(SUB, METHOD, type == SampleType::Ps, "sampleType == MIG_RTPS_SAMPLE_TYPE_PS", return);
  if (type != SampleType::Cst || rw->_collator == nullptr) return;
  switch (rw->_typePlugin->getKeyKindFnc()) {
    case PRES_TYPEPLUGIN_GUID_KEY: {
      const PRESTypePluginInstanceHandle guid = guidHandle(guidOfKeyHolder(keyHolder));
      MIGRtpsKeyHash keyHash{};
      std::memcpy(keyHash.value, guid.keyHash, sizeof keyHash.value);
      keyHash.length = KEY_HASH_LENGTH;
      PRESCstReaderCollatorKeyedEntry *keyed = PRESCstReaderCollator_findInstance(rw->_collator, &keyHash);
      if (keyed != nullptr && keyed->registeredInstance != nullptr) *handle = guid;
      return;
    }
    case PRES_TYPEPLUGIN_USER_KEY:
      PRESCstReaderCollator_lookupInstance(rw->_collator, keyHolder, handle);
      return;
    default:
      return;
  }
}

int PRESPsReader_getReaderKey(PRESPsReader *me, int *failReason, void *keyHolder,
                              const PRESTypePluginInstanceHandle *instanceHandle, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_getReaderKey";
  setReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || keyHolder == nullptr || instanceHandle == nullptr || worker == nullptr,
                    "me == (0) || keyHolder == (0) || instanceHandle == (0) || worker == (0)", return 0);
  if (handleLengthRefused(instanceHandle, METHOD)) return 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = reachEnabledRecord(cursors, me, METHOD);
  if (rw == nullptr) return 0;
  const SampleType type = sampleTypeOf(me);
  PRES_precondition(SUB, METHOD, type == SampleType::Ps, "sampleType == MIG_RTPS_SAMPLE_TYPE_PS", return 0);
  if (type != SampleType::Cst) {
    setReason(failReason, PRES_RETCODE_OK);
    return 1;
  }
  int collatorReason = 0;
  int ok = 0;
  switch (rw->_typePlugin->getKeyKindFnc()) {
    case PRES_TYPEPLUGIN_GUID_KEY:
      ok = PRESCstReaderCollator_getKeyX(rw->_collator, &collatorReason, static_cast<uint32_t *>(keyHolder),
                                         instanceHandle);
      break;
    case PRES_TYPEPLUGIN_USER_KEY:
      ok = PRESCstReaderCollator_getKey(rw->_collator, &collatorReason, keyHolder, instanceHandle);
      break;
    default:
      return 0;
  }
  if (ok) {
    setReason(failReason, PRES_RETCODE_OK);
    return 1;
  }
  if (collatorReason == 2) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "collator getKey no instance");
    setReason(failReason, PRES_RETCODE_NO_INSTANCE);
  }
  return 0;
}

int PRESPsReader_purgeInstance(PRESPsReader *me, int *failReason, const PRESTypePluginInstanceHandle *instanceHandle,
                               REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_purgeInstance";
  setReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || instanceHandle == nullptr || worker == nullptr,
                    "me == (0) || instanceHandle == (0) || worker == (0)", return 0);
  if (handleLengthRefused(instanceHandle, METHOD)) return 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = reachEnabledRecord(cursors, me, METHOD);
  if (rw == nullptr) return 0;
  if (sampleTypeOf(me) != SampleType::Cst || rw->_collator == nullptr) {
    setReason(failReason, PRES_RETCODE_NO_INSTANCE);
    return 0;
  }
  MIGRtpsKeyHash keyHash{};
  std::memcpy(keyHash.value, instanceHandle->keyHash, sizeof keyHash.value);
  keyHash.length = instanceHandle->length;
  return PRESCstReaderCollator_purgeInstance(rw->_collator, failReason, &keyHash);
}

void PRESPsReader_getInstanceHandle(const PRESPsReader *me, PRESTypePluginInstanceHandle *handle) {
  const char *const METHOD = "PRESPsReader_getInstanceHandle";
  PRES_precondition(SUB, METHOD, me == nullptr || handle == nullptr, "me == (0) || handle == (0)", return);
  *handle = guidHandle(me->_parent.parent.guid);
}
