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
#include "presentation/reader/reader_record_access.h"
#include "presentation/service/callback_cursor_slots.h"
#include "presentation/service/ps_service.h"
#include "presentation/service/reader_record.h"
#include "presentation/service/service_access.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

PRESPsService *serviceOf(PRESPsReader *reader) { return reinterpret_cast<PRESPsService *>(reader->_parent.service); }

// The reader's store: its queue for an unkeyed reader, else its collator (either may be null).
struct ReaderStore {
  PRESPsReaderQueue *queue = nullptr;
  PRESCstReaderCollator *collator = nullptr;
  bool present() const { return queue != nullptr || collator != nullptr; }
};

ReaderStore storeOf(const PRESPsServiceReaderRW *rw) {
  ReaderStore store;
  if (PRESPsReader_isUnkeyedKind(rw->_endpoint->_parent.parent.guid.objectId)) {
    store.queue = rw->_queue;
  } else {
    store.collator = rw->_collator;
  }
  return store;
}

// The reader's record (through the condition cursor, open for change) and its store; null after a
// logged failure, also when the reader has no store.
PRESPsServiceReaderRW *openWithStore(PRESPsServiceCursors &cursors, PRESPsReader *me, bool lock, const char *method,
                                     REDACursor **cursor, ReaderStore *store) {
  PRESPsServiceReaderRW *rw =
      PRESPsReader_openRecord(cursors, me, PRES_PS_SERVICE_READER_CURSOR_CONDITION, lock, method, cursor);
  if (rw == nullptr) return nullptr;
  if (PRESPsReader_isBeingDestroyed(me)) {
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, "pres psReader");
    REDACursor_finishReadWriteArea(*cursor);
    return nullptr;
  }
  *store = storeOf(rw);
  if (!store->present()) {
    PRES_logError(SUB, method, &QEX_LOG_PRECONDITION_s, "store == (0)");
    REDACursor_finishReadWriteArea(*cursor);
    return nullptr;
  }
  return rw;
}

}  // namespace

bool PRESPsReader_isUnkeyedKind(uint32_t objectId) {
  const uint32_t kind = objectId & 0x3F;
  return kind == 0x03 || kind == 0x04 || kind == 0x3C;
}

int PRESPsReader_createIndexI(PRESPsReader *me, const char *index_name, PRESReaderQueueIndexCompareFunction compareFnc,
                              REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_createIndexI";
  PRES_precondition(SUB, METHOD, me == nullptr || index_name == nullptr || worker == nullptr,
                    "me == (0) || index_name == (0) || worker == (0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  ReaderStore store;
  if (openWithStore(cursors, me, false, METHOD, &cursor, &store) == nullptr) return 0;
  const PRESPsServiceUserObjectSetting &setting =
      serviceOf(me)->userObjects[PRES_PS_SERVICE_USER_OBJECT_INDEX_CONDITION];
  REDAExclusiveArea *ea = REDACursor_getRecordEA(cursor);
  const int ok = store.queue != nullptr ? PRESPsReaderQueue_createIndex(store.queue, index_name, compareFnc, ea,
                                                                         setting.size, setting.alignment)
                                        : PRESCstReaderCollator_createIndex(store.collator, index_name, compareFnc,
                                                                            ea, setting.size, setting.alignment);
  REDACursor_finishReadWriteArea(cursor);
  return ok;
}

int PRESPsReader_deleteIndexI(PRESPsReader *me, const char *index_name, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_deleteIndexI";
  PRES_precondition(SUB, METHOD, me == nullptr || index_name == nullptr || worker == nullptr,
                    "me == (0) || index_name == (0) || worker == (0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  ReaderStore store;
  if (openWithStore(cursors, me, false, METHOD, &cursor, &store) == nullptr) return 0;
  int failReason = PRES_RETCODE_ERROR;
  const int ok = store.queue != nullptr ? PRESPsReaderQueue_deleteIndex(store.queue, index_name, &failReason)
                                        : PRESCstReaderCollator_deleteIndex(store.collator, index_name, &failReason);
  REDACursor_finishReadWriteArea(cursor);
  return ok;
}

PRESPsIndexCondition *PRESPsReader_createIndexConditionI(PRESPsReader *me, const char *indexName,
                                                         const PRESSampleInfo *presSampleInfo,
                                                         int32_t sampleStateMask, int32_t viewStateMask,
                                                         int32_t instanceStateMask, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_createIndexConditionI";
  PRES_precondition(SUB, METHOD, me == nullptr || indexName == nullptr || presSampleInfo == nullptr || worker == nullptr,
                    "me == (0) || indexName == (0) || presSampleInfo == (0) || worker == (0)", return nullptr);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  ReaderStore store;
  PRESPsServiceReaderRW *rw = openWithStore(cursors, me, false, METHOD, &cursor, &store);
  if (rw == nullptr) return nullptr;
  PRESPsIndexCondition *condition =
      store.queue != nullptr
          ? PRESPsReaderQueue_createIndexCondition(store.queue, me, indexName, presSampleInfo, sampleStateMask,
                                                   viewStateMask, instanceStateMask)
          : PRESCstReaderCollator_createIndexCondition(store.collator, me, indexName, presSampleInfo, sampleStateMask,
                                                       viewStateMask, instanceStateMask);
  if (condition == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "index condition");
  } else {
    ++rw->_hasIndexCondition;
    // A condition whose index already holds a matching sample triggers at its creation.
    if (me->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED) {
      PRESPsReader_updateIndexConditionChanges(rw, worker);
    }
  }
  REDACursor_finishReadWriteArea(cursor);
  return condition;
}

int32_t PRESPsReader_deleteIndexCondition(PRESPsReader *me, PRESCondition *presCondition, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_deleteIndexCondition";
  PRES_precondition(SUB, METHOD, me == nullptr || presCondition == nullptr || worker == nullptr,
                    "me == (0) || presCondition == (0) || worker == (0)", return PRES_RETCODE_ERROR);
  auto *condition = reinterpret_cast<PRESPsIndexCondition *>(presCondition);  // the base leads the record
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  ReaderStore store;
  PRESPsServiceReaderRW *rw = openWithStore(cursors, me, true, METHOD, &cursor, &store);
  if (rw == nullptr) return PRES_RETCODE_ERROR;
  int32_t failReason = PRES_RETCODE_OK;
  const int held = store.queue != nullptr ? PRESPsReaderQueue_containsIndexCondition(store.queue, me, condition)
                                          : PRESCstReaderCollator_containsIndexCondition(store.collator, me, condition);
  if (held) {
    if (!PRESCondition_detach(presCondition, worker)) {
      failReason = PRES_RETCODE_ERROR;
    } else {
      PRESPsService_indexConditionFinalize(serviceOf(me), condition, worker);
      const int deleted = store.queue != nullptr
                              ? PRESPsReaderQueue_deleteIndexCondition(store.queue, me, condition)
                              : PRESCstReaderCollator_deleteIndexCondition(store.collator, me, condition);
      if (!deleted) {
        PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "!containsIndexCondition");
        failReason = PRES_RETCODE_ERROR;
      } else if (rw->_hasIndexCondition > 0) {
        --rw->_hasIndexCondition;
      }
    }
  }
  REDACursor_finishReadWriteArea(cursor);
  return failReason;
}
