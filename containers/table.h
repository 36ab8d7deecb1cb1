// Tables of the table database: records ordered by key in a hashed skip list, each record one
// buffer of the table's pool (key, admin area, read-only area, read-write area), with deferred
// removal governed by table epochs.
//
// A removed record leaves the index at once but keeps its memory until no cursor that was started
// before the removal is still started: every removal advances the table epoch and stamps the
// record with it, every started cursor carries the epoch it started at, and the cleanup deletes a
// removed record only when each bound cursor is not started or started at or after the removal.
// A removed table keeps its memory the same way until no cursor is started on it; it is then
// finalized, and the database's cleanup frees it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "containers/hashed_skiplist.h"
#include "containers/inline_list.h"
#include "containers/ordered_data_type.h"
#include "platform/log.h"

struct REDACursor;
struct REDAExclusiveArea;
struct REDAFastBufferPool;
struct REDAFastBufferPoolGrowthProperty;
struct REDAFastBufferPoolProperty;
struct REDATable;
struct REDAWeakReferenceManager;
struct REDAWorker;

// Submodule bit of tables, cursors and weak references in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_TABLE = 0x800;

// Table epoch values shared by tables, cursors and records.
enum : uint32_t {
  REDA_TABLE_EPOCH_NOT_STARTED = 0,  // cursor not started; record live
  REDA_TABLE_EPOCH_STARTING = 1,     // cursor starting or unbinding
  REDA_TABLE_EPOCH_REMOVED = 2,      // table removed; record removed after its table
  REDA_TABLE_EPOCH_FIRST = 3,        // the first ordinary epoch (after creation and after a wrap)
};

// Called once when a table is finalized.
typedef void (*REDATableFinalizeFunction)(void *tableFinalizeParam, void *recordFinalizeParam, void *userData,
                                          REDAWorker *worker);
// Called for every record just before it is deleted; an area the table does not have is null.
typedef void (*REDARecordFinalizeFunction)(void *recordFinalizeParam, void *key, void *readOnlyArea,
                                           void *readWriteArea, REDAWorker *worker);

// The administrative area inside every record.
struct REDARecordAdminArea {
  // The record's referent slot in the weak-reference manager, -1 when it has none. Written under
  // the table's area and the database's admin area, read without a lock by weak-reference lookups.
  std::atomic<int32_t> _weakReferenceIndex;
  // Guards the read-write area; null exactly when the table has no read-write area.
  REDAExclusiveArea *_recordEA;
  // Next entry of the table's removed-record list (under the table's area).
  REDASkiplistNode *_nextRemoved;
  // The cursor that has the read-write area open (under the record's area).
  REDACursor *_modifyingCursor;
  // 0 while the record is live; the removal epoch once removed.
  std::atomic<uint32_t> _te_tableEpoch;
  // The sequence word of the read-write area: 0 at creation and while a cursor writes it,
  // otherwise advanced (never to 0) by each completed write.
  std::atomic<uint32_t> _modificationEpoch;
};

// The four record functions of a table.
struct REDARecordAllocator {
  int (*initPool)(REDATable *table, const REDAFastBufferPoolGrowthProperty *growthProperty, int keySize,
                  int keyAlignment, int adminSize, int adminAlignment, int readOnlySize, int readOnlyAlignment,
                  int readWriteSize, int readWriteAlignment);
  int (*deletePool)(REDAFastBufferPool *pool);
  void *(*getNewRecord)(REDAFastBufferPool *pool, int *failReason);
  void (*freeRecord)(REDAFastBufferPool *pool, void *record);
};

// The longest table name kept; longer names are cut.
constexpr int REDA_TABLE_NAME_LENGTH_MAX = 80;

struct REDATable {
  REDAFastBufferPool *_recordPool;
  int32_t _keyOffset;
  int32_t _adminAreaOffset;
  int32_t _readOnlyAreaOffset;
  int32_t _readWriteAreaOffset;
  REDAHashedSkiplist *_hashedSkiplist;
  REDAExclusiveArea *_adminEA;
  REDAExclusiveArea *_tableEA;
  REDAWeakReferenceManager *_weakReferenceManager;
  REDAOrderedDataType *_keyType;
  REDAOrderedDataType *_readOnlyAreaType;
  REDAOrderedDataType *_readWriteAreaType;
  REDATableFinalizeFunction _tableFinalizeFnc;
  void *_tableFinalizeParam;
  int _tableIsFinalized;
  REDARecordFinalizeFunction _recordFinalizeFnc;
  void *_recordFinalizeParam;
  REDARecordAllocator *_recordAllocator;
  // Written under the table's area, read without a lock when cursors start.
  std::atomic<uint32_t> _tableEpoch;
  REDAInlineList _cursorList;
  REDASkiplistNode *_removedRecords;
  void *_userData;
  char _name[REDA_TABLE_NAME_LENGTH_MAX + 1];
  // Length of _removedRecords, kept so that snapshots need not walk a list that a cleanup frees.
  std::atomic<int32_t> _removedRecordCount;
};

// Record access by the table's layout.
inline unsigned char *REDATable_getRecord(const REDASkiplistNode *node) {
  return static_cast<unsigned char *>(node->userData);
}
inline REDARecordAdminArea *REDATable_getAdminArea(const REDATable *table, const REDASkiplistNode *node) {
  return reinterpret_cast<REDARecordAdminArea *>(REDATable_getRecord(node) + table->_adminAreaOffset);
}
inline int REDATable_getReadOnlyAreaSize(const REDATable *table) {
  return table->_readOnlyAreaType != nullptr ? table->_readOnlyAreaType->size : 0;
}
inline int REDATable_getReadWriteAreaSize(const REDATable *table) {
  return table->_readWriteAreaType != nullptr ? table->_readWriteAreaType->size : 0;
}

// Creates a table. The types are copied; the hash description may be null (a single skip list).
REDATable *REDATable_new(const char *tableName, const REDAOrderedDataType *keyType,
                         const REDAOrderedDataType *readOnlyAreaType, const REDAOrderedDataType *readWriteAreaType,
                         const REDAHashDefinition *hashDescription, REDASkiplistDescription *skiplistDesc,
                         const REDAFastBufferPoolGrowthProperty *growthPropertyIn,
                         REDAWeakReferenceManager *weakReferenceManager, REDAExclusiveArea *tableEA,
                         REDAExclusiveArea *adminEA, REDATableFinalizeFunction tableFinalizeFnc,
                         void *tableFinalizeParam, REDARecordFinalizeFunction recordFinalizeFnc,
                         void *recordFinalizeParam, void *userData, REDAWorker *worker);
// Frees a finalized table.
void REDATable_delete(REDATable *table);
// Undoes REDATable_new for a table that no cursor was ever bound to and no record references:
// releases its area references and frees it. Its finalize function is not called.
void REDATable_destroyUnused(REDATable *table, REDAWorker *worker);
// Releases the area references of such a table and marks it finalized without freeing it (its
// record in the table of tables frees it later).
int REDATable_finalizeUnused(REDATable *table, REDAWorker *worker);

int REDATable_bindCursor(REDATable *t, REDACursor *c, REDAWorker *w);
// Removes the cursor from the bound-cursor list; the caller holds the admin area.
int REDATable_unbindCursor(REDATable *table, int *failReason, REDACursor *cursor);

// A new record is counted into recordEA: the caller then holds the admin area too, under which the
// reference counts of shared areas change.
REDASkiplistNode *REDATable_assertRecordTableEA(REDATable *table, int *failReason, int *alreadyExists,
                                                const void *key, const void *readOnlyArea,
                                                REDAExclusiveArea *recordEA);
int REDATable_removeRecordTableEA(REDATable *table, int *failReason, const void *key, REDAWorker *worker);
int REDATable_removeTableTableEA(REDATable *t, int *failReason, REDAWorker *w);
int REDATable_cleanup(REDATable *table, int *tableCanBeDeleted, REDAWorker *worker);
const REDAFastBufferPoolProperty *REDATable_getAllocationBlockSize(REDATable *me);

// The epoch rule.
int REDATableEpoch_recordCanBeDeleted(const REDACursor *cursor, const REDARecordAdminArea *record);
int REDATableEpoch_startCursor(REDACursor *cursor, int *failReason);

// Internal steps of removal and cleanup.
int REDATable_purgeRemovedRecords(REDATable *table, REDAWorker *worker);
int REDATable_deleteRemovedRecord(REDATable *table, REDASkiplistNode *node, REDAWorker *worker);
int REDATable_deleteAllRemovedRecords(REDATable *table, REDAWorker *worker);
int REDATable_recordCanBeDeleted(REDATable *table, const REDARecordAdminArea *record);
int REDATable_canBeFinalized(REDATable *table);
void REDATable_markCursorsRemoved(REDATable *table);
void REDATable_markCursorsFinalized(REDATable *table);
void REDARecordAdminArea_init(REDARecordAdminArea *adminArea, REDAExclusiveArea *recordEA);

// The default record allocator: records laid out as key, admin area, read-only area, read-write
// area, taken from a fast buffer pool of the table.
void REDARecordAllocatorDefault_initialize(REDARecordAllocator *allocator);
int REDARecordAllocatorDefault_initPool(REDATable *table, const REDAFastBufferPoolGrowthProperty *growthProperty,
                                        int keySize, int keyAlignment, int adminSize, int adminAlignment,
                                        int readOnlySize, int readOnlyAlignment, int readWriteSize,
                                        int readWriteAlignment);
int REDARecordAllocatorDefault_deletePool(REDAFastBufferPool *pool);
void *REDARecordAllocatorDefault_getNewRecord(REDAFastBufferPool *pool, int *failReason);
void REDARecordAllocatorDefault_freeRecord(REDAFastBufferPool *pool, void *ptr);
const REDAFastBufferPoolProperty *REDARecordAllocatorDefault_getProperty(REDAFastBufferPool *pool);
