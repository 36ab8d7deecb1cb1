#include "netio/cursor_stack.h"

REDACursor *QEXNetioCursor_start(REDACursorPerWorker *perWorker, const char *tableName, REDACursor **stack,
                                 int *stackIndex, QEXLogModule *module, uint32_t submodule, const char *method,
                                 REDAWorker *worker) {
  REDACursor *cursor = nullptr;
  if (perWorker != nullptr && worker != nullptr && *stackIndex < QEX_NETIO_CURSOR_STACK_SIZE) {
    cursor = static_cast<REDACursor *>(REDAWorker_assertObject(worker, perWorker->_objectPerWorker));
  }
  if (cursor == nullptr || !REDACursor_start(cursor, nullptr)) {
    QEXLog_emit(*module, submodule, QEXLog_LEVEL_ERROR, method, &REDA_LOG_CURSOR_START_FAILURE_s, tableName);
    return nullptr;
  }
  stack[(*stackIndex)++] = cursor;
  return cursor;
}

bool QEXNetioCursor_lock(REDACursor *cursor, const char *tableName, QEXLogModule *module, uint32_t submodule,
                         const char *method) {
  if (!REDACursor_lockTable(cursor, nullptr)) {
    QEXLog_emit(*module, submodule, QEXLog_LEVEL_ERROR, method, &REDA_LOG_CURSOR_LOCK_FAILURE_s, tableName);
    return false;
  }
  return true;
}

void QEXNetioCursor_removeTableWithOwnCursor(REDADatabase *database, const REDAWeakReference *table,
                                             REDAWorker *worker) {
  REDACursor cursor{};
  if (!REDADatabase_bindCursor(database, &cursor, table, worker)) {
    return;
  }
  if (REDACursor_start(&cursor, nullptr)) {
    if (REDACursor_lockTable(&cursor, nullptr)) {
      REDACursor_removeTable(&cursor, nullptr, nullptr);
    }
    REDACursor_finish(&cursor);
  }
  REDACursor_unbind(&cursor, worker);
}
