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
