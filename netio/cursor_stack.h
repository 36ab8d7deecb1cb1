// The cursors one network I/O operation has started, finished last-started first when the
// operation ends, and the start and lock steps that log their failures with the table's name.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/cursor.h"
#include "containers/database.h"

constexpr int QEX_NETIO_CURSOR_STACK_SIZE = 8;

// The worker's cursor of a table, started and pushed on a caller's stack; null after logging
// "!start <table>" under the network I/O module's submodule and the caller's method.
REDACursor *QEXNetioCursor_start(REDACursorPerWorker *perWorker, const char *tableName, REDACursor **stack,
                                 int *stackIndex, uint32_t submodule, const char *method, REDAWorker *worker);
// Locks the table of a started cursor; false after logging "!lock <table>", and false at once for
// a null cursor (a start that failed and logged already).
bool QEXNetioCursor_lock(REDACursor *cursor, const char *tableName, uint32_t submodule, const char *method);

// The cursor stack of one operation, which names the submodule and the method its messages go
// under. Once a start has failed, later starts on the stack do nothing and return null, so that an
// operation may start all its cursors and lock them before it tests anything.
struct QEXNetioCursorStack {
  REDACursor *cursors[QEX_NETIO_CURSOR_STACK_SIZE] = {};
  int count = 0;
  uint32_t submodule;
  const char *method;
  bool failed = false;

  QEXNetioCursorStack(uint32_t submoduleIn, const char *methodIn) : submodule(submoduleIn), method(methodIn) {}
  QEXNetioCursorStack(const QEXNetioCursorStack &) = delete;
  QEXNetioCursorStack &operator=(const QEXNetioCursorStack &) = delete;
  ~QEXNetioCursorStack() { finishAll(); }

  void finishAll() {
    while (count > 0) {
      REDACursor_finish(cursors[--count]);
    }
  }
  REDACursor *start(REDACursorPerWorker *perWorker, const char *tableName, REDAWorker *worker) {
    REDACursor *cursor =
        failed ? nullptr : QEXNetioCursor_start(perWorker, tableName, cursors, &count, submodule, method, worker);
    failed = cursor == nullptr;
    return cursor;
  }
  bool lock(REDACursor *cursor, const char *tableName) {
    return QEXNetioCursor_lock(cursor, tableName, submodule, method);
  }
  // start, then lock; null when either fails.
  REDACursor *startLocked(REDACursorPerWorker *perWorker, const char *tableName, REDAWorker *worker) {
    REDACursor *cursor = start(perWorker, tableName, worker);
    return lock(cursor, tableName) ? cursor : nullptr;
  }
};

// One table of an owner that counts its tables (the network sender and receiver): the database calls
// the owner's finalize function with the owner when the table goes.
struct QEXNetioOwnedTable {
  REDAWeakReference *table;
  const char *name;
  const REDAOrderedDataType *keyType;
  const REDAOrderedDataType *readOnlyAreaType;
  const REDAOrderedDataType *readWriteAreaType;
  const REDAFastBufferPoolGrowthProperty *growth;
  REDACursorPerWorker **cursor;
};

// Creates the tables in order, adding one to *tableCount for each table made, then the per-worker
// cursor of each; false at the first failure, after logging it under the submodule and method.
// The caller undoes a partial creation (its cursors and the tables counted).
bool QEXNetioCursor_createTables(REDADatabase *database, REDAExclusiveArea *tableEA, const QEXNetioOwnedTable *tables,
                                 int count, REDATableFinalizeFunction tableFinalized, void *owner,
                                 std::atomic<int32_t> *tableCount, uint32_t submodule, const char *method,
                                 REDAWorker *worker);

// Removes the tables (those whose reference is valid) through a cursor bound for this one removal:
// for owners whose creation failed before their per-worker cursors existed. 1 when every one of
// them was removed.
int QEXNetioCursor_removeTablesWithOwnCursors(REDADatabase *database, const REDAWeakReference *const tables[],
                                               int count, REDAWorker *worker);
