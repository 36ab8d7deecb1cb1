// Internal to the protocol layer: the cursor start both reliable services use.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/database.h"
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
