// Internal to the protocol layer: the cursor start both reliable services use.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/buffer_pool.h"
#include "containers/database.h"
#include "containers/hashed_skiplist.h"
#include "containers/worker.h"
#include "protocol/commend_log.h"

// The worker's cursor of a cursor-per-worker handle, started, and locked when lock is set; null
// after logging "!start %s" or "!lock %s" with the table's name under method, in submodule.
inline REDACursor *COMMENDService_startCursor(uint32_t submodule, REDACursorPerWorker *perWorker, REDAWorker *worker,
                                              const char *method, const char *table, bool lock) {
  auto *cursor = static_cast<REDACursor *>(REDAWorker_assertObject(worker, perWorker->_objectPerWorker));
  if (cursor == nullptr || !REDACursor_start(cursor, nullptr)) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_START_FAILURE_s, table);
    return nullptr;
  }
  if (lock && !REDACursor_lockTable(cursor, nullptr)) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_LOCK_FAILURE_s, table);
    REDACursor_finish(cursor);
    return nullptr;
  }
  return cursor;
}

// One table of a service and the handle of its first cursor.
struct COMMENDServiceTable {
  REDACursorPerWorker *perWorker;  // null: the table is passed over
  const char *name;
};

// A service's shutdown: starts and locks the cursor of every table in order; once all are held,
// removes the tables in the same order ("!remove table %s" for one that cannot be removed, and the
// next is still removed), then finishes the cursors in reverse order. When a cursor cannot be
// started or locked, no table is removed, or with allOrNone unset only the tables before it are.
// At most 8 tables.
inline void COMMENDService_removeTables(uint32_t submodule, const COMMENDServiceTable *tables, int count,
                                        const char *method, REDAWorker *worker, bool allOrNone = true) {
  constexpr int MAX = 8;
  REDACursor *cursors[MAX] = {};
  if (count > MAX) count = MAX;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    if (tables[i].perWorker == nullptr) continue;
    cursors[i] = COMMENDService_startCursor(submodule, tables[i].perWorker, worker, method, tables[i].name, true);
    ok = cursors[i] != nullptr;
  }
  for (int i = 0; i < count && (ok || !allOrNone); ++i) {
    if (cursors[i] != nullptr && !REDACursor_removeTable(cursors[i], nullptr, nullptr)) {
      COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_TABLE_FAILURE_s, tables[i].name);
    }
  }
  for (int i = count - 1; i >= 0; --i) {
    if (cursors[i] != nullptr) REDACursor_finish(cursors[i]);
  }
}

// One table of a service, made in the database at reference under tableEA, keyed by integer hash
// into hashBuckets buckets, with the record finalizer when finalize is set; readOnly null for a
// table without a read-only area, readWrite likewise. Once it exists, a cursor-per-worker handle
// of it goes to each non-null place of cursors. "!create table %s" when the table cannot be made
// (no handle is made then), "!create worker-specific object" for each handle that cannot (the
// rest are still made; when the first cannot, the table is removed again). False when anything
// failed.
inline bool COMMENDService_createTable(uint32_t submodule, REDADatabase *database, REDAWeakReference *reference,
                                       const char *name, const REDAOrderedDataType *key,
                                       const REDAOrderedDataType *readOnly, const REDAOrderedDataType *readWrite,
                                       int32_t hashBuckets, const REDAFastBufferPoolGrowthProperty &growth,
                                       REDAExclusiveArea *tableEA, REDARecordFinalizeFunction finalize,
                                       void *finalizeParam, REDACursorPerWorker **const *cursors, int cursorCount,
                                       const char *method, REDAWorker *worker) {
  REDAHashDefinition hash = {&REDAHashedSkiplist_hashInt, hashBuckets};
  if (!REDADatabase_createTable(database, reference, name, key, readOnly, readWrite, &hash, tableEA, nullptr,
                                nullptr, finalize, finalizeParam, &growth, nullptr, worker)) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_TABLE_FAILURE_s, name);
    return false;
  }
  bool ok = true;
  for (int i = 0; i < cursorCount; ++i) {
    if (cursors[i] == nullptr) continue;
    *cursors[i] = REDADatabase_createCursorPerWorker(database, reference);
    if (*cursors[i] == nullptr) {
      COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_WORKER_OBJECT_FAILURE);
      ok = false;
    }
  }
  if (cursorCount > 0 && cursors[0] != nullptr && *cursors[0] == nullptr) {
    // A service removes its tables through their first handles: without one this table would
    // stay in the database, which could then never be shut down. It goes now.
    REDACursorPerWorker *own = REDADatabase_createCursorPerWorker(database, reference);
    if (own == nullptr) {
      COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_WORKER_OBJECT_FAILURE);
    } else {
      const COMMENDServiceTable table = {own, name};
      COMMENDService_removeTables(submodule, &table, 1, method, worker);
      REDADatabase_destroyCursorPerWorker(database, own, worker);
    }
  }
  return ok;
}
