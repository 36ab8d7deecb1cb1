/*
 * Keeps the set of tables as a table itself: each table is a record in the table of tables whose
 * key is the table's address, and finalizing that record deletes the table. Creating, finding,
 * binding and listing go through the calling worker's own cursor on that table, which is started
 * and finished within the operation. Removal is split into steps: a cleanup finalizes tables that
 * are no longer needed, removes their records, frees those records once no cursor can reach them,
 * and then frees unreferenced exclusive areas. The database can be deleted only after a cleanup
 * finds nothing left.
 */
#include "containers/database.h"

#include <cstring>

#include "containers/precondition.h"
#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"

const QEXLogMessage REDA_LOG_DATABASE_CREATE_TABLE_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_REDA, 0xC, 0x000),
                                                                "!create table %s\n"};
const QEXLogMessage REDA_LOG_DATABASE_CLEANUP_TABLE_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_REDA, 0xC, 0x001),
                                                                 "!clean up %s table\n"};

const QEXLogMessage REDA_LOG_WORKER_GET_OBJECT_FAILURE = {QEXLog_makeId(QEXLog_MODULE_REDA, 0x8, 0x003),
                                                          "!get worker-specific object\n"};
const QEXLogMessage REDA_LOG_WORKER_CREATE_OBJECT_FAILURE = {QEXLog_makeId(QEXLog_MODULE_REDA, 0x8, 0x004),
                                                             "!create worker-specific object\n"};

// Stands in for a null property in REDADatabase_new. The precondition there has already run by
// then, so it examines only a property that the caller supplied.
const REDADatabaseProperty REDA_DATABASE_PROPERTY_DEFAULT = {{2, -1, -1}, 7, 128, 1, -1};

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_DATABASE;

// The key is the pointer's own bytes, so key points to a REDATable *, not to a table. Copying the
// bytes makes no assumption about the alignment of the key inside the record.
REDATable *tableOfKey(const void *key) {
  REDATable *table = nullptr;
  std::memcpy(&table, key, sizeof table);
  return table;
}

// The worker's cursor on the table of tables, started for one operation and finished when the
// operation's scope ends.
class TableOfTablesCursor {
 public:
  // The cursor belongs to the worker and not to this object, so two live instances for one worker
  // and database would share it. Operations therefore let one scope end before calling another
  // that opens its own, as REDADatabase_delete does with REDADatabase_cleanup.
  TableOfTablesCursor(REDADatabase *database, REDAWorker *worker)
      : cursor_(static_cast<REDACursor *>(REDAWorker_assertObject(worker, database->tableOfTablesCursorPerWorker))) {
    // Stays false both when the worker has no cursor and when the start fails; a caller that must
    // tell these apart checks get() for null.
    started_ = cursor_ != nullptr && REDACursor_start(cursor_, nullptr);
  }
  ~TableOfTablesCursor() { finish(); }
  // A copy would finish the same cursor a second time, possibly after the worker had started it
  // for another operation.
  TableOfTablesCursor(const TableOfTablesCursor &) = delete;
  TableOfTablesCursor &operator=(const TableOfTablesCursor &) = delete;

  bool started() const { return started_; }
  REDACursor *get() const { return cursor_; }
  // Also releases a table lock that is still held, so operations may return while locked and leave
  // the unlocking to the destructor. Clearing started_ makes a second call harmless.
  void finish() {
    if (started_) {
      REDACursor_finish(cursor_);
      started_ = false;
    }
  }
  // Calls fn(table) for every table, in the index's order, until fn returns false; the cursor
  // stands on the table's record meanwhile. False when fn stopped the walk.
  template <typename Fn>
  bool forEachTable(Fn fn) {
    // The top is a position before the first record, so the first gotoNext reaches the first table
    // and an empty index ends the loop at once.
    REDACursor_gotoTop(cursor_);
    while (REDACursor_gotoNext(cursor_)) {
      if (!fn(tableOfKey(REDACursor_getKey(cursor_)))) {
        // The cursor is left on the record that stopped the walk; REDADatabase_findTable relies on
        // this to make its weak reference.
        return false;
      }
    }
    return true;
  }

 private:
  REDACursor *cursor_;
  bool started_ = false;
};

}  // namespace

// Builds the parts in order of dependency: the table of tables needs the allocator and the weak
// reference manager, and the per-worker cursors need the table. A failure at any step falls
// through to one release sequence at the end. The worker factory and the admin area stay the
// caller's, and REDADatabase_delete does not release them.
REDADatabase *REDADatabase_new(REDAWorkerFactory *workerFactory, REDAExclusiveArea *adminEA,
                               const REDADatabaseProperty *property, REDAWorker *worker) {
  const char *const METHOD_NAME = "REDADatabase_new";
  // A limit on weak references must be positive or exactly -1: 16 and -1 pass, 0 and -2 are
  // refused.
  REDA_PRECONDITION(SUB, METHOD_NAME,
                    adminEA == nullptr ||
                        (property != nullptr && property->weakReferenceCountMax <= 0 &&
                         property->weakReferenceCountMax != -1) ||
                        workerFactory == nullptr || worker == nullptr,
                    "adminEA == ((void *)0) || (property != ((void *)0) && property->weakReferenceCountMax <= 0 && "
                    "property->weakReferenceCountMax != (-1))|| workerFactory == ((void *)0) || worker == ((void "
                    "*)0)",
                    return nullptr);
  if (property == nullptr) {
    property = &REDA_DATABASE_PROPERTY_DEFAULT;
  }
  auto fail = [&](const char *what) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, what);
  };

  REDADatabase *database = nullptr;
  // The release sequence tests members for null to learn what was made, so it depends on the
  // structure starting with null pointers.
  if (QEXOsapiHeap_allocateStructure(&database, "struct REDADatabase") == nullptr) {
    fail("database");
    return nullptr;
  }
  database->workerFactory = workerFactory;
  database->adminEA = adminEA;
  database->initialRecordCount = property->initialRecordCount;

  // The allocator is embedded in the database and has no pointer to test, so a flag records
  // whether it has to be released.
  bool allocatorMade = false;
  if (!REDASkiplist_newDefaultAllocatorSafe(&database->allocator, property->maxSkiplistLevel,
                                            property->initialRecordCount)) {
    fail("allocator");
  } else if (allocatorMade = true,
             (database->weakReferenceManager = REDAWeakReferenceManager_new(
                  property->weakReferenceCountInit, property->weakReferenceCountMax, adminEA)) == nullptr) {
    // The flag is set by the comma expression in the condition before the manager is created, so
    // this failure still releases the allocator.
    fail("weakReferenceManager");
  } else {
    // The key is the table's address, compared pointer-wide.
    const REDAOrderedDataType keyType = {static_cast<int32_t>(sizeof(REDATable *)),
                                         static_cast<int32_t>(alignof(REDATable *)),
                                         &REDAOrderedDataType_comparePointer, nullptr};
    // The admin area is passed both as the table's own area and as its admin area, so locking the
    // table of tables enters the database's admin area. Records have a key but no read-only or
    // read-write area, and the finalize callback ties a table's lifetime to that of its record.
    database->tableOfTables =
        REDATable_new("tableOfTables", &keyType, nullptr, nullptr, nullptr, &database->allocator, &property->growth,
                      database->weakReferenceManager, adminEA, adminEA, nullptr, nullptr,
                      &REDADatabase_onTableOfTablesRecordFinalized, database, nullptr, worker);
    if (database->tableOfTables == nullptr) {
      fail("tableOfTables");
    } else if ((database->tableOfTablesCursorPerWorker = REDAWorkerFactory_createObjectPerWorker(
                    workerFactory, nullptr, &REDADatabase_createTableOfTablesCursor, database,
                    &REDADatabase_destroyTableOfTablesCursor, database)) == nullptr) {
      fail("tableOfTablesCursorPerWorker");
    } else if (QEXOsapiHeap_allocateStructure(&database->listOfEAs, "struct REDAInlineList") == nullptr) {
      fail("listOfEAs");
    } else {
      // Creating the list was the last step that can fail, which is why the release sequence below
      // has no case for it.
      REDAInlineList_init(database->listOfEAs);
      return database;
    }
  }

  // Release what was made.
  if (database->tableOfTablesCursorPerWorker != nullptr) {
    // Cursors go first because they are bound to a table that is still live here, and unbinding
    // has to reach it. The table then goes before the manager and the allocator it was built with.
    REDAWorkerFactory_destroyObjectPerWorker(workerFactory, database->tableOfTablesCursorPerWorker, worker);
  }
  if (database->tableOfTables != nullptr) {
    REDATable_destroyUnused(database->tableOfTables, worker);
  }
  if (database->weakReferenceManager != nullptr) {
    REDAWeakReferenceManager_delete(database->weakReferenceManager);
  }
  if (allocatorMade) {
    REDASkiplist_deleteDefaultAllocatorSafe(&database->allocator);
  }
  QEXOsapiHeap_freeStructure(database);
  return nullptr;
}

// Returns 0 while something still prevents deletion, leaving the database allocated so that the
// caller can try again later. The database pointer is invalid once 1 is returned.
int REDADatabase_delete(REDADatabase *database, REDAWorker *worker) {
  REDATable *tables = database->tableOfTables;
  // A first attempt removes the table of tables; one that could not finalize it yet resumes here.
  if (tables->_tableEpoch.load(std::memory_order_relaxed) != REDA_TABLE_EPOCH_REMOVED) {
    int canBeDeleted = 0;
    // Both results matter: the cleanup can succeed and still report that tables, removed records
    // or exclusive areas remain.
    if (!REDADatabase_cleanup(database, &canBeDeleted, worker) || !canBeDeleted) {
      return 0;
    }
    // This scope ends before the table of tables is cleaned below, so the worker's own cursor is
    // finished and its lock released by then.
    TableOfTablesCursor cursor(database, worker);
    if (!cursor.started() || !REDACursor_lockTable(cursor.get(), nullptr) ||
        !REDACursor_removeTable(cursor.get(), nullptr, nullptr)) {
      return 0;
    }
  }
  int canBeDeleted = 0;
  if (!REDATable_cleanup(tables, &canBeDeleted, worker) || !canBeDeleted) {
    return 0;
  }
  // The allocator and the weak reference manager are released further down because the table was
  // built on them.
  REDATable_delete(tables);
  database->tableOfTables = nullptr;
  // Frees just the list head; the cleanup that allowed the removal reported the list as empty.
  QEXOsapiHeap_freeStructure(database->listOfEAs);
  // Every worker's cursor on the table of tables is detached already: unbinding does not touch the
  // freed table.
  REDAWorkerFactory_destroyObjectPerWorker(database->workerFactory, database->tableOfTablesCursorPerWorker, worker);
  REDASkiplist_deleteDefaultAllocatorSafe(&database->allocator);
  REDAWeakReferenceManager_delete(database->weakReferenceManager);
  QEXOsapiHeap_freeStructure(database);
  return 1;
}

// Reads the values back from the parts that use them; only the initial record count is kept in the
// database itself. The admin area is not entered.
void REDADatabase_getProperty(REDADatabase *me, REDADatabaseProperty *property, REDAWorker *worker) {
  REDA_PRECONDITION(SUB, "REDADatabase_getProperty", me == nullptr || property == nullptr || worker == nullptr,
                    "me == ((void *)0) || property == ((void *)0) || worker == ((void *)0)", return);
  property->growth = REDATable_getAllocationBlockSize(me->tableOfTables)->growth;
  property->maxSkiplistLevel = me->allocator.maximumLevel;
  property->initialRecordCount = me->initialRecordCount;
  property->weakReferenceCountInit = REDAWeakReferenceManager_getWeakRefCountInit(me->weakReferenceManager);
  property->weakReferenceCountMax = REDAWeakReferenceManager_getWeakRefCountMax(me->weakReferenceManager);
}

REDAWorkerFactory *REDADatabase_getWorkerFactory(REDADatabase *database) { return database->workerFactory; }

// ---------------------------------------------------------------------------------------------
// Tables

int REDADatabase_createTable(REDADatabase *database, REDAWeakReference *tableReference, const char *tableName,
                             const REDAOrderedDataType *keyType, const REDAOrderedDataType *readOnlyAreaType,
                             const REDAOrderedDataType *readWriteAreaType, const REDAHashDefinition *hashDescription,
                             REDAExclusiveArea *tableEA, REDATableFinalizeFunction tableFinalizeFnc,
                             void *tableFinalizeParam, REDARecordFinalizeFunction recordFinalizeFnc,
                             void *recordFinalizeParam, const REDAFastBufferPoolGrowthProperty *growthPropertyIn,
                             void *userData, REDAWorker *worker) {
  // The growth property is required here, unlike the property of REDADatabase_new, which has a
  // default. A null tableReference is accepted and means that the caller wants no reference.
  REDA_PRECONDITION(SUB, "REDADatabase_createTable",
                    database == nullptr || keyType == nullptr || tableEA == nullptr || !growthPropertyIn ||
                        worker == nullptr,
                    "database==((void *)0) || keyType==((void *)0) || tableEA==((void *)0) || !growthPropertyIn || "
                    "worker==((void *)0)",
                    return 0);
  TableOfTablesCursor tables(database, worker);
  if (!tables.started()) {
    return 0;
  }
  REDACursor *cursor = tables.get();
  // Until its record is inserted below, the new table cannot be found through the table of tables,
  // so a failure before that point concerns this worker alone.
  REDATable *table = REDATable_new(tableName, keyType, readOnlyAreaType, readWriteAreaType, hashDescription,
                                   &database->allocator, growthPropertyIn, database->weakReferenceManager, tableEA,
                                   database->adminEA, tableFinalizeFnc, tableFinalizeParam, recordFinalizeFnc,
                                   recordFinalizeParam, userData, worker);
  if (table == nullptr) {
    return 0;
  }
  // The outcome decides who frees the table after a failure: this function if no record was
  // inserted, the record's finalization if one was.
  enum { LISTED, NOT_LISTED, UNREACHABLE } outcome = LISTED;
  if (!REDACursor_lockTable(cursor, nullptr) ||
      !REDACursor_assertRecord(cursor, nullptr, nullptr, nullptr, &table, nullptr)) {
    // Covers a failed lock as well as a failed insertion. The key argument is the address of the
    // local pointer because the key is the pointer value. It cannot match a listed table, since a
    // table stays allocated until its record is finalized.
    outcome = NOT_LISTED;
  } else if (tableReference != nullptr && !REDACursor_getWeakReference(cursor, nullptr, tableReference)) {
    // Listed already, but nobody can reach it: take it out again.
    REDACursor_removeRecord(cursor, nullptr, nullptr);
    // The removed record still names the table and will delete it when finalized, so destroying
    // the table here as well would free it twice.
    outcome = UNREACHABLE;
  }
  if (outcome == LISTED) {
    // The lock is still held at this point; the destructor of tables finishes the cursor and so
    // releases it.
    return 1;
  }
  // The table of tables is unlocked before the new table's areas are entered (they rank below
  // it); the cursor stays started, so that a cleanup cannot free a removed record meanwhile.
  if (cursor->_state & REDA_CURSOR_STATE_LOCKED) {
    // The state is tested because the failure may have been that of the lock itself, in which case
    // there is nothing to unlock.
    REDACursor_unlockTable(cursor);
  }
  if (outcome == NOT_LISTED) {
    // A table whose record cannot be inserted is not left behind.
    REDATable_destroyUnused(table, worker);
  } else {
    // The cleanup of the table of tables frees it with its record.
    REDATable_finalizeUnused(table, worker);
  }
  return 0;
}

int REDADatabase_findTable(REDADatabase *database, REDAWeakReference *tableReference, const char *tableName,
                           REDAWorker *worker) {
  REDA_PRECONDITION(SUB, "REDADatabase_findTable", database == nullptr || tableName == nullptr || worker == nullptr,
                    "database==((void *)0) || tableName==((void *)0) || worker==((void *)0)", return 0);
  // The walk compares names without locking. The index is ordered by address, so when two tables
  // share a name, their addresses and not their order of creation decide which is found.
  TableOfTablesCursor tables(database, worker);
  if (!tables.started()) {
    return 0;
  }
  // Only the first table with the name is found.
  bool found = !tables.forEachTable([&](const REDATable *table) { return std::strcmp(table->_name, tableName) != 0; });
  if (!found) {
    return 0;
  }
  // Without a reference to fill, the call is a plain test of whether the name exists.
  if (tableReference == nullptr) {
    return 1;
  }
  // The cursor still stands on the matching record, because the walk stopped there. The lock is
  // taken just for making the reference and ends with the scope.
  return REDACursor_lockTable(tables.get(), nullptr) && REDACursor_getWeakReference(tables.get(), nullptr, tableReference);
}

int REDADatabase_bindCursor(REDADatabase *database, REDACursor *cursor, const REDAWeakReference *tableReference,
                            REDAWorker *worker) {
  const char *const METHOD_NAME = "REDADatabase_bindCursor";
  REDA_PRECONDITION(SUB, METHOD_NAME,
                    database == nullptr || cursor == nullptr || tableReference == nullptr || worker == nullptr,
                    "database==((void *)0) || cursor==((void *)0) || tableReference==0 || worker==((void *)0)",
                    return 0);
  // A missing cursor returns silently below, whereas a cursor that exists but cannot be started is
  // logged.
  TableOfTablesCursor tables(database, worker);
  if (tables.get() == nullptr) {
    return 0;
  }
  if (!tables.started()) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &REDA_LOG_CURSOR_START_FAILURE_s, "table");
    return 0;
  }
  if (!REDACursor_gotoWeakReference(tables.get(), nullptr, tableReference)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD_NAME, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s,
                "table");
    return 0;
  }
  // The cursor in tables stays started until the bind has returned. That keeps the record in
  // memory even if another worker removes it meanwhile, and with it the table, which is deleted
  // only when the record is finalized.
  return REDATable_bindCursor(tableOfKey(REDACursor_getKey(tables.get())), cursor, worker);
}

// ---------------------------------------------------------------------------------------------
// Per-worker cursors

void *REDADatabase_createTableOfTablesCursor(void *database, REDAWorker *worker) {
  // Binds straight to the table instead of calling REDADatabase_bindCursor, which needs this
  // worker's cursor on the table of tables, the very object being created here.
  REDACursor *cursor = nullptr;
  if (QEXOsapiHeap_allocateStructure(&cursor, "struct REDACursor") == nullptr) {
    return nullptr;
  }
  if (!REDATable_bindCursor(static_cast<REDADatabase *>(database)->tableOfTables, cursor, worker)) {
    QEXOsapiHeap_freeStructure(cursor);
    return nullptr;
  }
  return cursor;
}

// Creates a worker's cursor from the handle registered by REDADatabase_createCursorPerWorker. The
// table is looked up through its weak reference at this moment, so the result is null if the table
// has gone since the handle was made.
void *REDADatabase_createCursorForWorker(void *cursorPerWorker, REDAWorker *worker) {
  REDACursorPerWorker *handle = static_cast<REDACursorPerWorker *>(cursorPerWorker);
  REDACursor *cursor = nullptr;
  if (QEXOsapiHeap_allocateStructure(&cursor, "struct REDACursor") == nullptr) {
    return nullptr;
  }
  if (!REDADatabase_bindCursor(handle->_database, cursor, &handle->_tableReference, worker)) {
    QEXOsapiHeap_freeStructure(cursor);
    return nullptr;
  }
  return cursor;
}

// Serves cursors on ordinary tables and, through the wrapper below, those on the table of tables.
// The middle argument is unused, so either owner can be passed.
void REDADatabase_destroyCursorForWorker(void *cursor, void * /*cursorPerWorker*/, REDAWorker *worker) {
  REDACursor *c = static_cast<REDACursor *>(cursor);
  if (c == nullptr) {
    return;
  }
  // The cursor is linked into its table's list by a node inside itself, so it must be unlinked
  // before its memory is freed. A state of zero afterwards, with even the bound bit gone, shows
  // that this succeeded.
  REDACursor_unbind(c, worker);
  if (c->_state != 0) {
    // Still listed in its table (started, or its admin area refused us): freeing it would leave
    // a dangling entry that every cleanup reads. Keep it; the failure has been logged.
    return;
  }
  QEXOsapiHeap_freeStructure(c);
}

void REDADatabase_destroyTableOfTablesCursor(void *cursor, void *database, REDAWorker *worker) {
  REDADatabase_destroyCursorForWorker(cursor, database, worker);
}

// Returns a handle through which each worker gets its own cursor on the table. The handle is also
// the parameter of both callbacks, so it must outlive the per-worker objects.
REDACursorPerWorker *REDADatabase_createCursorPerWorker(REDADatabase *database,
                                                        const REDAWeakReference *tableReference) {
  const char *const METHOD_NAME = "REDADatabase_createCursorPerWorker";
  REDA_PRECONDITION(SUB, METHOD_NAME, database == nullptr || tableReference == nullptr,
                    "database == ((void *)0) || tableReference == ((void *)0)", return nullptr);
  REDACursorPerWorker *handle = nullptr;
  if (QEXOsapiHeap_allocateStructure(&handle, "struct REDACursorPerWorker") == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "cursor per worker");
    return nullptr;
  }
  handle->_database = database;
  // The reference is copied, so the caller's may go away. Both fields are filled before the
  // factory receives the handle, because the create callback reads them.
  handle->_tableReference = *tableReference;
  handle->_objectPerWorker =
      REDAWorkerFactory_createObjectPerWorker(database->workerFactory, nullptr, &REDADatabase_createCursorForWorker,
                                              handle, &REDADatabase_destroyCursorForWorker, handle);
  if (handle->_objectPerWorker == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD_NAME,
                &REDA_LOG_WORKER_CREATE_OBJECT_FAILURE);
    QEXOsapiHeap_freeStructure(handle);
    return nullptr;
  }
  return handle;
}

void REDADatabase_destroyCursorPerWorker(REDADatabase *database, REDACursorPerWorker *cursorPerWorker,
                                         REDAWorker *worker) {
  const char *const METHOD_NAME = "REDADatabase_destroyCursorPerWorker";
  REDA_PRECONDITION(SUB, METHOD_NAME, database == nullptr, "database == ((void *)0)", return);
  REDA_PRECONDITION(SUB, METHOD_NAME, worker == nullptr, "worker == ((void *)0)", return);
  // A null handle is accepted, so a caller can release one whose creation failed.
  if (cursorPerWorker == nullptr) {
    return;
  }
  // Destroys the workers' cursors before the handle is freed, since the handle is still registered
  // as their callback parameter.
  REDAWorkerFactory_destroyObjectPerWorker(database->workerFactory, cursorPerWorker->_objectPerWorker, worker);
  QEXOsapiHeap_freeStructure(cursorPerWorker);
}

// ---------------------------------------------------------------------------------------------
// Exclusive areas

REDAExclusiveArea *REDADatabase_createExclusiveArea(REDADatabase *database, int level, REDAWorker *worker) {
  const char *const METHOD_NAME = "REDADatabase_createExclusiveArea";
  REDA_PRECONDITION(SUB, METHOD_NAME, database == nullptr || level < 1 || worker == nullptr,
                    "database==((void *)0) || level < 1 || worker == ((void *)0)", return nullptr);
  REDADatabaseEANode *node = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&node, "struct REDADatabaseEANode", REDALog_g_module, SUB, METHOD_NAME) ==
      nullptr) {
    return nullptr;
  }
  REDAInlineListNode_init(&node->_node);
  // The area is created before the admin area is entered; until it is listed, each failure has to
  // release the area and its node here.
  node->_ea = REDAWorkerFactory_createExclusiveArea(database->workerFactory, level);
  if (node->_ea == nullptr) {
    QEXOsapiHeap_freeStructure(node);
    return nullptr;
  }
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, database->adminEA)) {
    REDAWorkerFactory_destroyExclusiveArea(database->workerFactory, node->_ea);
    QEXOsapiHeap_freeStructure(node);
    return nullptr;
  }
  // The creator's reference, taken back by REDADatabase_destroyExclusiveArea.
  REDAExclusiveArea_addReference(node->_ea);
  // The reference is counted and the node listed within one stay in the admin area. A cleanup,
  // which scans the list under the same area, therefore cannot find the new area with a count of
  // zero and destroy it.
  REDAInlineList_addNodeToFrontEA(database->listOfEAs, &node->_node);
  REDAExclusiveArea *ea = node->_ea;
  // The node stays listed even if leaving fails; the area is usable and the cleanup releases it.
  REDAWorker_leaveExclusiveArea(worker, nullptr, database->adminEA);
  return ea;
}

// Drops the creator's reference and frees nothing. If that was the last one, taking the count from
// 1 to 0, a later REDADatabase_cleanup destroys the area; otherwise it lives on for its other
// users. If the admin area cannot be entered, the reference stays.
void REDADatabase_destroyExclusiveArea(REDADatabase *database, REDAExclusiveArea *ea, REDAWorker *worker) {
  REDA_PRECONDITION(SUB, "REDADatabase_destroyExclusiveArea", database == nullptr || ea == nullptr,
                    "database==((void *)0) || ea == ((void *)0)", return);
  // Reference counts of shared areas change under the admin area, where the cleanup reads them.
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, database->adminEA)) {
    return;
  }
  REDAExclusiveArea_removeReference(ea);
  REDAWorker_leaveExclusiveArea(worker, nullptr, database->adminEA);
}

// ---------------------------------------------------------------------------------------------
// Cleanup

int REDADatabase_cleanup(REDADatabase *database, int *databaseCanBeDeleted, REDAWorker *worker) {
  const char *const METHOD_NAME = "REDADatabase_cleanup";
  REDA_PRECONDITION(SUB, METHOD_NAME, database == nullptr || worker == nullptr,
                    "database==((void *)0) || worker==((void *)0)", return 0);
  {
    // The block ends before the table of tables is cleaned: a cursor started before the removals
    // would keep those very records in memory, and nothing could be freed in this pass.
    TableOfTablesCursor tables(database, worker);
    if (!tables.started()) {
      return 0;
    }
    REDACursor *cursor = tables.get();
    // The table of tables is locked separately for each removal and not during the walk, so no
    // table is cleaned while this cursor holds that lock.
    bool walked = tables.forEachTable([&](REDATable *table) {
      int tableCanBeDeleted = 0;
      if (!REDATable_cleanup(table, &tableCanBeDeleted, worker)) {
        QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &REDA_LOG_DATABASE_CLEANUP_TABLE_FAILURE_s,
                    table->_name);
        return false;
      }
      if (!tableCanBeDeleted) {
        // A table that is still in use is no error; it stays listed and the walk goes on.
        return true;
      }
      // The walk goes on from the removed record.
      if (!REDACursor_lockTable(cursor, nullptr)) {
        return false;
      }
      int removed = REDACursor_removeRecord(cursor, nullptr, nullptr);
      REDACursor_unlockTable(cursor);
      // Anything but a successful removal stops the walk and makes the whole cleanup return 0.
      // Tables handled earlier in the walk stay removed.
      return removed == 1;
    });
    if (!walked) {
      return 0;
    }
  }
  // Deletes the table records removed above (and earlier) that no cursor can reach: each
  // deletion frees its finalized table.
  if (!REDATable_cleanup(database->tableOfTables, nullptr, worker)) {
    return 0;
  }

  if (!REDAWorker_enterExclusiveArea(worker, nullptr, database->adminEA)) {
    return 0;
  }
  REDAInlineListNode *n = REDAInlineList_getFirst(database->listOfEAs);
  while (n != nullptr) {
    // Read before the node may be freed below.
    REDAInlineListNode *next = n->next;
    // The cast depends on _node lying at the very start of REDADatabaseEANode.
    REDADatabaseEANode *node = reinterpret_cast<REDADatabaseEANode *>(n);
    // An area still held by a worker is left for a later cleanup.
    if (REDAExclusiveArea_getReferenceCount(node->_ea) == 0 &&
        node->_ea->_workerInEA.load(std::memory_order_acquire) == nullptr) {
      REDAInlineList_removeNodeEA(database->listOfEAs, n);
      REDAWorkerFactory_destroyExclusiveArea(database->workerFactory, node->_ea);
      QEXOsapiHeap_freeStructure(node);
    }
    n = next;
  }
  // Taken while the admin area is still held, because the list can change as soon as it is left.
  int empty = database->listOfEAs->_size == 0;
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, database->adminEA)) {
    return 0;
  }
  if (databaseCanBeDeleted != nullptr) {
    // Listed and removed records both count. With a table's record removed but still held by
    // another worker's started cursor, the node count is 0 and the removed count 1, so the answer
    // is 0. The result is written only on this path, so callers set their variable to 0
    // beforehand.
    const REDATable *tables = database->tableOfTables;
    *databaseCanBeDeleted = empty && REDAHashedSkiplist_getNodeCount(tables->_hashedSkiplist) == 0 &&
                                    tables->_removedRecordCount.load(std::memory_order_relaxed) == 0
                                ? 1
                                : 0;
  }
  return 1;
}

int REDADatabase_listTables(REDADatabase *database, REDAWorker *worker) {
  REDA_PRECONDITION(SUB, "REDADatabase_listTables", database == nullptr || worker == nullptr,
                    "database==((void *)0) || worker==((void *)0)", return 0);
  TableOfTablesCursor tables(database, worker);
  if (!tables.started()) {
    return 0;
  }
  QEXLog_printf("List of Tables in Database\n");
  QEXLog_printf("--------------------------\n");
  int number = 0;
  // The callback always continues, so the walk's result carries no information. Numbering starts
  // at 1, and an empty database prints just the heading and still returns 1.
  tables.forEachTable([&](const REDATable *table) {
    QEXLog_printf("%d: %s\n", ++number, table->_name);
    return true;
  });
  return 1;
}

// Runs when a record of the table of tables is finalized, which is what delays freeing a table
// until no started cursor can still reach its record.
void REDADatabase_onTableOfTablesRecordFinalized(void * /*database*/, void *key, void * /*readOnlyArea*/,
                                                 void * /*readWriteArea*/, REDAWorker * /*worker*/) {
  REDATable_delete(tableOfKey(key));
}
