// The cursors one network I/O operation has started, finished last-started first when the
// operation ends, and the start and lock steps that log their failures with the table's name.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/database.h"

constexpr int QEX_NETIO_CURSOR_STACK_SIZE = 8;

struct QEXNetioCursorStack {
  REDACursor *cursors[QEX_NETIO_CURSOR_STACK_SIZE] = {};
  int count = 0;

  QEXNetioCursorStack() = default;
  QEXNetioCursorStack(const QEXNetioCursorStack &) = delete;
  QEXNetioCursorStack &operator=(const QEXNetioCursorStack &) = delete;
  ~QEXNetioCursorStack() { finishAll(); }

  void finishAll() {
    while (count > 0) {
      REDACursor_finish(cursors[--count]);
    }
  }
};

// The worker's cursor of a table, started and pushed on the stack; null after logging
// "!start <table>" (module mask pair, submodule and method of the caller).
REDACursor *QEXNetioCursor_start(REDACursorPerWorker *perWorker, const char *tableName, REDACursor **stack,
                                 int *stackIndex, QEXLogModule *module, uint32_t submodule, const char *method,
                                 REDAWorker *worker);
// Locks the table of a started cursor; false after logging "!lock <table>".
bool QEXNetioCursor_lock(REDACursor *cursor, const char *tableName, QEXLogModule *module, uint32_t submodule,
                         const char *method);

// Removes a table through a cursor bound for this one removal (for owners whose creation failed
// before their per-worker cursors existed).
void QEXNetioCursor_removeTableWithOwnCursor(REDADatabase *database, const REDAWeakReference *table,
                                             REDAWorker *worker);
