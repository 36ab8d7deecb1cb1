// A data reader's indexes and index conditions, over its sample store's index manager.
#include "presentation/reader/reader_index_conditions.h"

#include "presentation/collator/reader_collator.h"
#include "presentation/conditions/condition.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"

namespace {

// Forwards a reader's index and index-condition requests to whichever sample store the reader has,
// a queue or a collator. The four entry points check their arguments and then hand a lambda to
// withStore. That helper opens the reader's record for change, picks the store, turns away a
// reader that is being destroyed or has no store, and closes the record once the lambda is done.
// The record also carries _hasIndexCondition, a count that condition creation raises and condition
// deletion lowers.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// The cast holds only while the service kept in the endpoint base really is a PRESPsService.
PRESPsService *serviceOf(PRESPsReader *reader) { return reinterpret_cast<PRESPsService *>(reader->_parent.service); }

// The reader's store: its queue for an unkeyed reader, else its collator (either may be null).
struct ReaderStore {
  PRESPsReaderQueue *queue = nullptr;
  PRESCstReaderCollator *collator = nullptr;
  // Once this is true, a null queue implies a collator, which is why the lambdas below test the
  // queue alone.
  bool present() const { return queue != nullptr || collator != nullptr; }
};

// The kind in the object id decides, not which pointer happens to be set, so at most one member is
// filled. A reader whose kind calls for a queue but has none yet comes out as having no store.
ReaderStore storeOf(const PRESPsServiceReaderRW *rw) {
  ReaderStore store;
  if (PRESPsReader_isUnkeyedKind(rw->_endpoint->_parent.parent.guid.objectId)) {
    store.queue = rw->_queue;
  } else {
    store.collator = rw->_collator;
  }
  return store;
}

// What f answers of the reader's record (through the condition cursor, open for change) and its
// store; fallback after a logged failure, also when the reader has no store.
template <typename R, typename F>
R withStore(PRESPsReader *me, bool lock, const char *method, REDAWorker *worker, R fallback, F f) {
  // Declared first so that it outlives the cursor taken from it, through f and the finish call.
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw =
      PRESPsReader_openRecord(cursors, me, PRES_PS_SERVICE_READER_CURSOR_CONDITION, lock, method, &cursor);
  if (rw == nullptr) return fallback;
  R result = fallback;
  const ReaderStore store = storeOf(rw);
  // Tested before the store, so that a reader under destruction is reported as such even when its
  // store is already gone.
  if (PRESPsReader_isBeingDestroyed(me)) {
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, "pres psReader");
  } else if (!store.present()) {
    PRES_logError(SUB, method, &QEX_LOG_PRECONDITION_s, "store == (0)");
  } else {
    // A return inside f leaves the lambda alone, so the finish call below runs whichever way f
    // ends.
    result = f(rw, store, cursor);
  }
  REDACursor_finishReadWriteArea(cursor);
  return result;
}

}  // namespace

bool PRESPsReader_isUnkeyedKind(uint32_t objectId) {
  // The mask drops the two top bits of the last octet. An id ending in 0xC4 gives 0x04 and counts
  // as unkeyed, just like one ending in 0x04; one ending in 0xC7 gives 0x07 and does not.
  const uint32_t kind = objectId & 0x3F;
  return kind == 0x03 || kind == 0x04 || kind == 0x3C;
}

int PRESPsReader_createIndexI(PRESPsReader *me, const char *index_name, PRESReaderQueueIndexCompareFunction compareFnc,
                              REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_createIndexI";
  PRES_precondition(SUB, METHOD, me == nullptr || index_name == nullptr || worker == nullptr,
                    "me == (0) || index_name == (0) || worker == (0)", return 0);
  // The size and alignment of the conditions' user object are settled here, when the index is
  // made; creating a condition later passes neither.
  const PRESPsServiceUserObjectSetting &setting =
      serviceOf(me)->userObjects[PRES_PS_SERVICE_USER_OBJECT_INDEX_CONDITION];
  return withStore(me, false, METHOD, worker, 0, [&](PRESPsServiceReaderRW *, const ReaderStore &store,
                                                     REDACursor *cursor) {
    REDAExclusiveArea *ea = REDACursor_getRecordEA(cursor);
    return store.queue != nullptr ? PRESPsReaderQueue_createIndex(store.queue, index_name, compareFnc, ea,
                                                                  setting.size, setting.alignment)
                                  : PRESCstReaderCollator_createIndex(store.collator, index_name, compareFnc, ea,
                                                                      setting.size, setting.alignment);
  });
}

int PRESPsReader_deleteIndexI(PRESPsReader *me, const char *index_name, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_deleteIndexI";
  PRES_precondition(SUB, METHOD, me == nullptr || index_name == nullptr || worker == nullptr,
                    "me == (0) || index_name == (0) || worker == (0)", return 0);
  return withStore(me, false, METHOD, worker, 0, [&](PRESPsServiceReaderRW *, const ReaderStore &store, REDACursor *) {
    // The store's own reason stays in this local: the caller learns success or failure and nothing
    // more.
    int failReason = PRES_RETCODE_ERROR;
    return store.queue != nullptr ? PRESPsReaderQueue_deleteIndex(store.queue, index_name, &failReason)
                                  : PRESCstReaderCollator_deleteIndex(store.collator, index_name, &failReason);
  });
}

PRESPsIndexCondition *PRESPsReader_createIndexConditionI(PRESPsReader *me, const char *indexName,
                                                         const PRESSampleInfo *presSampleInfo,
                                                         int32_t sampleStateMask, int32_t viewStateMask,
                                                         int32_t instanceStateMask, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_createIndexConditionI";
  PRES_precondition(SUB, METHOD, me == nullptr || indexName == nullptr || presSampleInfo == nullptr || worker == nullptr,
                    "me == (0) || indexName == (0) || presSampleInfo == (0) || worker == (0)", return nullptr);
  // A typed null, because R is deduced from this argument. A bare nullptr would make R
  // std::nullptr_t, to which the lambda's result could not be assigned.
  PRESPsIndexCondition *none = nullptr;
  return withStore(me, false, METHOD, worker, none, [&](PRESPsServiceReaderRW *rw, const ReaderStore &store,
                                                        REDACursor *) {
    PRESPsIndexCondition *condition =
        store.queue != nullptr
            ? PRESPsReaderQueue_createIndexCondition(store.queue, me, indexName, presSampleInfo, sampleStateMask,
                                                     viewStateMask, instanceStateMask)
            : PRESCstReaderCollator_createIndexCondition(store.collator, me, indexName, presSampleInfo,
                                                         sampleStateMask, viewStateMask, instanceStateMask);
    if (condition == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "index condition");
      return condition;
    }
    // Raised only for a condition the store really made, so that each successful deletion has one
    // unit to take back.
    ++rw->_hasIndexCondition;
    // A condition whose index already holds a matching sample triggers at its creation.
    if (me->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED) {
      // Comes after the count is raised, so the update works on a record that already includes the
      // new condition. A reader in any state but enabled keeps the condition without this update.
      PRESPsReader_updateIndexConditionChanges(rw, worker);
    }
    return condition;
  });
}

// The order is check, detach, finalize, delete: each step still needs the condition that the last
// one gives up. Unlike the other three calls, this one passes true for withStore's lock argument.
int32_t PRESPsReader_deleteIndexCondition(PRESPsReader *me, PRESCondition *presCondition, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_deleteIndexCondition";
  PRES_precondition(SUB, METHOD, me == nullptr || presCondition == nullptr || worker == nullptr,
                    "me == (0) || presCondition == (0) || worker == (0)", return PRES_RETCODE_ERROR);
  auto *condition = reinterpret_cast<PRESPsIndexCondition *>(presCondition);  // the base leads the record
  return withStore(me, true, METHOD, worker, PRES_RETCODE_ERROR, [&](PRESPsServiceReaderRW *rw,
                                                                    const ReaderStore &store, REDACursor *) {
    // Asked before anything touches the condition, so one that belongs to another reader is left
    // as it was.
    const int held = store.queue != nullptr
                         ? PRESPsReaderQueue_containsIndexCondition(store.queue, me, condition)
                         : PRESCstReaderCollator_containsIndexCondition(store.collator, me, condition);
    if (!held) return PRES_RETCODE_OK;  // not this reader's: nothing to delete
    // When detaching fails, the condition stays in the store and in the count.
    if (!PRESCondition_detach(presCondition, worker)) return PRES_RETCODE_ERROR;
    PRESPsService_indexConditionFinalize(serviceOf(me), condition, worker);
    const int deleted = store.queue != nullptr ? PRESPsReaderQueue_deleteIndexCondition(store.queue, me, condition)
                                               : PRESCstReaderCollator_deleteIndexCondition(store.collator, me,
                                                                                            condition);
    // The store confirmed the condition a few steps earlier under the same open record, so a
    // refusal now is logged as a broken precondition.
    if (!deleted) {
      PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "!containsIndexCondition");
      return PRES_RETCODE_ERROR;
    }
    // The guard keeps the count from passing below zero: 2 becomes 1, and 0 stays 0.
    if (rw->_hasIndexCondition > 0) --rw->_hasIndexCondition;
    return PRES_RETCODE_OK;
  });
}
