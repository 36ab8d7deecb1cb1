#include "netio/cursor_stack.h"

#include "netio/locator.h"
#include "netio/netio_log.h"

REDACursor *QEXNetioCursor_start(REDACursorPerWorker *perWorker, const char *tableName, REDACursor **stack,
                                 int *stackIndex, uint32_t submodule, const char *method, REDAWorker *worker) {
  REDACursor *cursor = nullptr;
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

void QEXNetioCursor_removeTablesWithOwnCursors(REDADatabase *database, const REDAWeakReference *const tables[],
                                               int count, REDAWorker *worker) {
  for (int i = 0; i < count; ++i) {
    if (QEXNetioWeakReference_isInvalid(tables[i])) {
      continue;
    }
    REDACursor cursor{};
    if (!REDADatabase_bindCursor(database, &cursor, tables[i], worker)) {
      continue;
    }
    if (REDACursor_start(&cursor, nullptr)) {
      if (REDACursor_lockTable(&cursor, nullptr)) {
        REDACursor_removeTable(&cursor, nullptr, nullptr);
      }
      REDACursor_finish(&cursor);
    }
    REDACursor_unbind(&cursor, worker);
  }
}
