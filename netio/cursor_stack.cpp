/*
 * Starts and locks table cursors for network I/O operations, and creates or removes the set of
 * tables an owner holds. A started cursor goes onto the caller's stack, whose index tells what
 * must be finished later; locking is a separate step on the same cursor. Creation counts tables as
 * it goes, while removal binds temporary cursors of its own.
 */
#include "netio/cursor_stack.h"

#include "netio/locator.h"
#include "netio/netio_log.h"

REDACursor *QEXNetioCursor_start(REDACursorPerWorker *perWorker, const char *tableName, REDACursor **stack,
                                 int *stackIndex, uint32_t submodule, const char *method, REDAWorker *worker) {
  REDACursor *cursor = nullptr;
  // A null per-worker cursor, a null worker and a full stack all end in the start failure below.
  // Testing for room first means no cursor is started without a slot to finish it from.
  if (perWorker != nullptr && worker != nullptr && *stackIndex < QEX_NETIO_CURSOR_STACK_SIZE) {
    cursor = static_cast<REDACursor *>(REDAWorker_assertObject(worker, perWorker->_objectPerWorker));
  }
  if (cursor == nullptr || !REDACursor_start(cursor, nullptr)) {
    QEXLog_emit(QEXNetioLog_g_module, submodule, QEXLog_LEVEL_ERROR, method, &REDA_LOG_CURSOR_START_FAILURE_s,
                tableName);
    return nullptr;
  }
  stack[(*stackIndex)++] = cursor;
  return cursor;
}

bool QEXNetioCursor_lock(REDACursor *cursor, const char *tableName, uint32_t submodule, const char *method) {
  if (cursor == nullptr) {
    return false;
  }
  if (!REDACursor_lockTable(cursor, nullptr)) {
    QEXLog_emit(QEXNetioLog_g_module, submodule, QEXLog_LEVEL_ERROR, method, &REDA_LOG_CURSOR_LOCK_FAILURE_s,
                tableName);
    return false;
  }
  return true;
}

bool QEXNetioCursor_createTables(REDADatabase *database, REDAExclusiveArea *tableEA, const QEXNetioOwnedTable *tables,
                                 int count, REDATableFinalizeFunction tableFinalized, void *owner,
                                 std::atomic<int32_t> *tableCount, uint32_t submodule, const char *method,
                                 REDAWorker *worker) {
  for (int i = 0; i < count; ++i) {
    const QEXNetioOwnedTable &t = tables[i];
    if (!REDADatabase_createTable(database, t.table, t.name, t.keyType, t.readOnlyAreaType, t.readWriteAreaType,
                                  nullptr, tableEA, tableFinalized, owner, nullptr, nullptr, t.growth, nullptr,
                                  worker)) {
      QEXLog_emit(QEXNetioLog_g_module, submodule, QEXLog_LEVEL_ERROR, method,
                  &REDA_LOG_DATABASE_CREATE_TABLE_FAILURE_s, t.name);
      return false;
    }
    // Counted table by table: if the third creation fails, the count has risen by 2, matching the
    // tables that exist.
    tableCount->fetch_add(1);
  }
  bool made = true;
  // There is no early exit, so each cursor slot is set, to a cursor or to null, before the failure
  // is reported.
  for (int i = 0; i < count; ++i) {
    *tables[i].cursor = REDADatabase_createCursorPerWorker(database, tables[i].table);
    made = made && *tables[i].cursor != nullptr;
  }
  if (!made) {
    QEXLog_emit(QEXNetioLog_g_module, submodule, QEXLog_LEVEL_ERROR, method, &REDA_LOG_WORKER_CREATE_OBJECT_FAILURE);
  }
  return made;
}

int QEXNetioCursor_removeTablesWithOwnCursors(REDADatabase *database, const REDAWeakReference *const tables[],
                                              int count, REDAWorker *worker) {
  int all = 1;
  for (int i = 0; i < count; ++i) {
    // A table without a valid reference has nothing to remove and does not lower the result.
    if (QEXNetioWeakReference_isInvalid(tables[i])) {
      continue;
    }
    REDACursor cursor{};
    if (!REDADatabase_bindCursor(database, &cursor, tables[i], worker)) {
      all = 0;
      continue;
    }
    int removed = 0;
    if (REDACursor_start(&cursor, nullptr)) {
      if (REDACursor_lockTable(&cursor, nullptr)) {
        removed = REDACursor_removeTable(&cursor, nullptr, nullptr);
      }
      REDACursor_finish(&cursor);
    }
    // Reached on each path after a successful bind, even when the start, lock or removal failed.
    REDACursor_unbind(&cursor, worker);
    if (!removed) all = 0;
  }
  return all;
}
