// The table database: the in-memory store in which the layers above keep their entity state.
//
// A database holds named tables, reached only through cursors (one cursor per table and per
// worker), with records that refer to each other through weak references. The database keeps a
// table of tables (one record per table, keyed by the table's address), the per-worker cursors on
// it, the exclusive areas it made for its users, and a cleanup that frees removed records and
// removed tables once no started cursor can still stand on them.
//
// How modules use it: at creation, REDADatabase_createTable for each table (keeping the table
// reference) and REDADatabase_createCursorPerWorker with that reference (keeping the handle); at
// run time, REDAWorker_assertObject(worker, handle->_objectPerWorker) gives the worker's cursor;
// at deletion, REDADatabase_destroyCursorPerWorker and REDACursor_removeTable.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/table.h"

// Submodule bit of the database in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_DATABASE = 0x1000;

struct REDADatabaseProperty {
  REDAFastBufferPoolGrowthProperty growth;  // growth of the record pool of the table of tables
  int8_t maxSkiplistLevel;                  // highest level of every table's skip lists, 1 to 31
  int32_t initialRecordCount;               // initial node count of the skip-list node pools, >= 1
  int32_t weakReferenceCountInit;           // initial number of weak references, >= 1
  int32_t weakReferenceCountMax;            // most weak references in use; -1 for no limit
};

// The defaults used when REDADatabase_new is given no property: 2, -1, -1, 7, 128, 1, -1.
extern const REDADatabaseProperty REDA_DATABASE_PROPERTY_DEFAULT;

// An exclusive area made through the database.
struct REDADatabaseEANode {
  REDAInlineListNode _node;
  REDAExclusiveArea *_ea;
};

struct REDADatabase {
  REDAWorkerFactory *workerFactory;  // not owned
  REDAExclusiveArea *adminEA;        // not owned
  REDASkiplistDescription allocator;
  REDAWeakReferenceManager *weakReferenceManager;
  REDATable *tableOfTables;
  REDAObjectPerWorker *tableOfTablesCursorPerWorker;
  REDAInlineList *listOfEAs;
  int32_t initialRecordCount;
};

// The handle a module keeps for one of its tables: its objects per worker are cursors on it.
struct REDACursorPerWorker {
  REDAObjectPerWorker *_objectPerWorker;
  REDADatabase *_database;
  REDAWeakReference _tableReference;
};

REDADatabase *REDADatabase_new(REDAWorkerFactory *workerFactory, REDAExclusiveArea *adminEA,
                               const REDADatabaseProperty *property, REDAWorker *worker);
int REDADatabase_delete(REDADatabase *database, REDAWorker *worker);
void REDADatabase_getProperty(REDADatabase *me, REDADatabaseProperty *property, REDAWorker *worker);
REDAWorkerFactory *REDADatabase_getWorkerFactory(REDADatabase *database);

int REDADatabase_createTable(REDADatabase *database, REDAWeakReference *tableReference, const char *tableName,
                             const REDAOrderedDataType *keyType, const REDAOrderedDataType *readOnlyAreaType,
                             const REDAOrderedDataType *readWriteAreaType, const REDAHashDefinition *hashDescription,
                             REDAExclusiveArea *tableEA, REDATableFinalizeFunction tableFinalizeFnc,
                             void *tableFinalizeParam, REDARecordFinalizeFunction recordFinalizeFnc,
                             void *recordFinalizeParam, const REDAFastBufferPoolGrowthProperty *growthPropertyIn,
                             void *userData, REDAWorker *worker);
int REDADatabase_findTable(REDADatabase *database, REDAWeakReference *tableReference, const char *tableName,
                           REDAWorker *worker);
int REDADatabase_bindCursor(REDADatabase *database, REDACursor *cursor, const REDAWeakReference *tableReference,
                            REDAWorker *worker);

REDACursorPerWorker *REDADatabase_createCursorPerWorker(REDADatabase *database,
                                                        const REDAWeakReference *tableReference);
void REDADatabase_destroyCursorPerWorker(REDADatabase *database, REDACursorPerWorker *cursorPerWorker,
                                         REDAWorker *worker);

REDAExclusiveArea *REDADatabase_createExclusiveArea(REDADatabase *database, int level, REDAWorker *worker);
void REDADatabase_destroyExclusiveArea(REDADatabase *database, REDAExclusiveArea *ea, REDAWorker *worker);

int REDADatabase_cleanup(REDADatabase *database, int *databaseCanBeDeleted, REDAWorker *worker);
int REDADatabase_listTables(REDADatabase *database, REDAWorker *worker);

// The per-worker object functions of the cursors.
void *REDADatabase_createCursorForWorker(void *cursorPerWorker, REDAWorker *worker);
void REDADatabase_destroyCursorForWorker(void *cursor, void *cursorPerWorker, REDAWorker *worker);
void *REDADatabase_createTableOfTablesCursor(void *database, REDAWorker *worker);
void REDADatabase_destroyTableOfTablesCursor(void *cursor, void *database, REDAWorker *worker);
// The record-finalize function of the table of tables: deletes the table the record names.
void REDADatabase_onTableOfTablesRecordFinalized(void *database, void *key, void *readOnlyArea,
                                                 void *readWriteArea, REDAWorker *worker);

// The interactive console on the standard input and output: returns when the user types "e" or
// the input ends.
void REDADatabase_interactive(REDADatabase *database, REDAWorker *worker);
int REDADatabaseInterfactive_printDatabaseStatus(REDADatabase *database, int detail);
int REDADatabaseInterfactive_printTableStatus(REDADatabase *database, const REDAWeakReference *tableReference,
                                              int detail, REDAWorker *worker);
int REDADatabaseInterfactive_listRecords(REDADatabase *database, const REDAWeakReference *tableReference,
                                         const char *tableName, REDAWorker *worker);
int REDADatabaseInterfactive_listTables(REDADatabase *database, REDAWorker *worker);
int REDADatabaseInterfactive_gotoTable(REDADatabase *database, REDAWeakReference *tableReference,
                                       const char *tableName, REDAWorker *worker);
void REDADatabaseInterfactive_printHelp();

// Submodule bit of the interactive console.
constexpr uint32_t REDALog_SUBMODULE_INTERACTIVE = 0x4000;

// Messages of the per-worker objects that hold cursors and other worker-specific state.
extern const QEXLogMessage REDA_LOG_WORKER_GET_OBJECT_FAILURE;     // "!get worker-specific object\n"
extern const QEXLogMessage REDA_LOG_WORKER_CREATE_OBJECT_FAILURE;  // "!create worker-specific object\n"

extern const QEXLogMessage REDA_LOG_DATABASE_CREATE_TABLE_FAILURE_s;   // "!create table %s\n"
extern const QEXLogMessage REDA_LOG_DATABASE_CLEANUP_TABLE_FAILURE_s;  // "!clean up %s table\n"
