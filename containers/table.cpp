#include "containers/table.h"

#include <cstring>
#include <new>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "containers/precondition.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_TABLE;

bool isPowerOfTwo(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

int64_t alignUp(int64_t value, int64_t alignment) { return (value + alignment - 1) & -alignment; }

// A copy of a type, owned by the table.
REDAOrderedDataType *copyType(const REDAOrderedDataType *type) {
  REDAOrderedDataType *copy = nullptr;
  if (QEXOsapiHeap_allocateStructure(&copy, "struct REDAOrderedDataType") == nullptr) {
    return nullptr;
  }
  REDAOrderedDataType_define(copy, type->size, type->alignment, type->compareFnc, type->printFnc);
  return copy;
}

void freeTableMemory(REDATable *table) {
  if (table->_hashedSkiplist != nullptr) {
    REDAHashedSkiplist_delete(table->_hashedSkiplist);
  }
  if (table->_recordAllocator != nullptr) {
    if (table->_recordPool != nullptr) {
      table->_recordAllocator->deletePool(table->_recordPool);
    }
    QEXOsapiHeap_freeStructure(table->_recordAllocator);
  }
  QEXOsapiHeap_freeStructure(table->_keyType);
  QEXOsapiHeap_freeStructure(table->_readOnlyAreaType);
  QEXOsapiHeap_freeStructure(table->_readWriteAreaType);
  QEXOsapiHeap_freeStructure(table);
}

// Enters the table's area and then the admin area, runs fn, and leaves both.
template <typename Fn>
int withTableAndAdminAreas(REDATable *table, REDAWorker *worker, Fn fn) {
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, table->_tableEA)) {
    return 0;
  }
  int ok = REDAWorker_enterExclusiveArea(worker, nullptr, table->_adminEA);
  if (ok) {
    fn();
    ok = REDAWorker_leaveExclusiveArea(worker, nullptr, table->_adminEA);
  }
  return REDAWorker_leaveExclusiveArea(worker, nullptr, table->_tableEA) && ok;
}

REDACursor *cursorOfNode(REDAInlineListNode *node) { return reinterpret_cast<REDACursor *>(node); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Default record allocator

void REDARecordAllocatorDefault_initialize(REDARecordAllocator *allocator) {
  allocator->initPool = &REDARecordAllocatorDefault_initPool;
  allocator->deletePool = &REDARecordAllocatorDefault_deletePool;
  allocator->getNewRecord = &REDARecordAllocatorDefault_getNewRecord;
  allocator->freeRecord = &REDARecordAllocatorDefault_freeRecord;
}

int REDARecordAllocatorDefault_initPool(REDATable *table, const REDAFastBufferPoolGrowthProperty *growthProperty,
                                        int keySize, int keyAlignment, int adminSize, int adminAlignment,
                                        int readOnlySize, int readOnlyAlignment, int readWriteSize,
                                        int readWriteAlignment) {
  const char *const METHOD_NAME = "REDARecordAllocatorDefault_initPool";
  // Sizes and alignments come from the callers' types: refuse what no layout can hold.
  if (keySize < 0 || adminSize < 0 || readOnlySize < 0 || readWriteSize < 0 || !isPowerOfTwo(keyAlignment) ||
      !isPowerOfTwo(adminAlignment) || !isPowerOfTwo(readOnlyAlignment) || !isPowerOfTwo(readWriteAlignment)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "record layout");
    return 0;
  }
  int64_t adminOffset = alignUp(keySize, adminAlignment);
  int64_t readOnlyOffset = alignUp(adminOffset + adminSize, readOnlyAlignment);
  int64_t readWriteOffset = alignUp(readOnlyOffset + readOnlySize, readWriteAlignment);
  int64_t recordSize = readWriteOffset + readWriteSize;
  int64_t recordAlignment = keyAlignment;
  for (int64_t a : {adminAlignment, readOnlyAlignment, readWriteAlignment}) {
    recordAlignment = a > recordAlignment ? a : recordAlignment;
  }
  if (recordSize > INT32_MAX) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "record layout");
    return 0;
  }
  table->_keyOffset = 0;
  table->_adminAreaOffset = static_cast<int32_t>(adminOffset);
  table->_readOnlyAreaOffset = static_cast<int32_t>(readOnlyOffset);
  table->_readWriteAreaOffset = static_cast<int32_t>(readWriteOffset);

  REDAFastBufferPoolProperty property = {};
  // A table grows without limit, so its records come on demand: the initial count asked for (often
  // a per-peer allocation sized for many peers) is made only as far as one page goes, and only
  // once the first record is asserted.
  property.growth = *growthProperty;
  property.multiThreadedAccess = 0;  // the table's area serialises every use
  property.zeroBufferContent = 0;
  property.unlimitedGrowth = 1;
  table->_recordPool = REDAFastBufferPool_newOnDemand(static_cast<int>(recordSize), static_cast<int>(recordAlignment),
                                                      &property);
  if (table->_recordPool == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "fast buffer pool");
    return 0;
  }
  return 1;
}

int REDARecordAllocatorDefault_deletePool(REDAFastBufferPool *pool) {
  REDAFastBufferPool_delete(pool);
  return 1;
}

void *REDARecordAllocatorDefault_getNewRecord(REDAFastBufferPool *pool, int *failReason) {
  REDA_PRECONDITION(SUB, "REDARecordAllocatorDefault_getNewRecord", pool == nullptr, "pool == (0)",
                    return nullptr);
  void *record = REDAFastBufferPool_getBuffer(pool);
  if (failReason != nullptr) {
    *failReason = record == nullptr ? 1 : 0;
  }
  return record;
}

void REDARecordAllocatorDefault_freeRecord(REDAFastBufferPool *pool, void *ptr) {
  REDA_PRECONDITION(SUB, "REDARecordAllocatorDefault_freeRecord", ptr == nullptr || pool == nullptr,
                    "ptr == (0) || pool==(0)", return);
  REDAFastBufferPool_returnBuffer(pool, ptr);
}

const REDAFastBufferPoolProperty *REDARecordAllocatorDefault_getProperty(REDAFastBufferPool *pool) {
  return REDAFastBufferPool_getProperty(pool);
}

// ---------------------------------------------------------------------------------------------
// Creation and deletion

REDATable *REDATable_new(const char *tableName, const REDAOrderedDataType *keyType,
                         const REDAOrderedDataType *readOnlyAreaType, const REDAOrderedDataType *readWriteAreaType,
                         const REDAHashDefinition *hashDescription, REDASkiplistDescription *skiplistDesc,
                         const REDAFastBufferPoolGrowthProperty *growthPropertyIn,
                         REDAWeakReferenceManager *weakReferenceManager, REDAExclusiveArea *tableEA,
                         REDAExclusiveArea *adminEA, REDATableFinalizeFunction tableFinalizeFnc,
                         void *tableFinalizeParam, REDARecordFinalizeFunction recordFinalizeFnc,
                         void *recordFinalizeParam, void *userData, REDAWorker *worker) {
  const char *const METHOD_NAME = "REDATable_new";
  REDA_PRECONDITION(SUB, METHOD_NAME,
                    keyType == nullptr || skiplistDesc == nullptr || weakReferenceManager == nullptr ||
                        tableEA == nullptr || adminEA == nullptr || !growthPropertyIn || worker == nullptr,
                    "keyType == ((void *)0) || skiplistDesc == ((void *)0) || weakReferenceManager == ((void *)0) "
                    "|| tableEA == ((void *)0) || adminEA == ((void *)0) || !growthPropertyIn || worker == ((void "
                    "*)0)",
                    return nullptr);

  REDATable *table = nullptr;
  if (QEXOsapiHeap_allocateStructure(&table, "struct REDATable") == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "table");
    return nullptr;
  }
  if (tableName != nullptr) {
    std::strncpy(table->_name, tableName, REDA_TABLE_NAME_LENGTH_MAX);
    table->_name[REDA_TABLE_NAME_LENGTH_MAX] = '\0';
  }
  table->_tableEA = tableEA;
  table->_adminEA = adminEA;
  table->_weakReferenceManager = weakReferenceManager;

  table->_keyType = copyType(keyType);
  bool ok = table->_keyType != nullptr;
  if (ok && readOnlyAreaType != nullptr) {
    table->_readOnlyAreaType = copyType(readOnlyAreaType);
    ok = table->_readOnlyAreaType != nullptr;
  }
  if (ok && readWriteAreaType != nullptr) {
    table->_readWriteAreaType = copyType(readWriteAreaType);
    ok = table->_readWriteAreaType != nullptr;
  }
  if (!ok) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "ordered data types");
    freeTableMemory(table);
    return nullptr;
  }

  table->_tableFinalizeFnc = tableFinalizeFnc;
  table->_tableFinalizeParam = tableFinalizeParam;
  table->_recordFinalizeFnc = recordFinalizeFnc;
  table->_recordFinalizeParam = recordFinalizeParam;
  table->_userData = userData;
  table->_tableIsFinalized = 0;

  // An area the table does not have takes no room and needs no alignment.
  auto areaSize = [](const REDAOrderedDataType *t) { return t != nullptr ? t->size : 0; };
  auto areaAlignment = [](const REDAOrderedDataType *t) { return t != nullptr && t->size > 0 ? t->alignment : 1; };
  if (QEXOsapiHeap_allocateStructure(&table->_recordAllocator, "struct REDARecordAllocator") == nullptr ||
      (REDARecordAllocatorDefault_initialize(table->_recordAllocator),
       !table->_recordAllocator->initPool(table, growthPropertyIn, table->_keyType->size,
                                          table->_keyType->alignment, static_cast<int>(sizeof(REDARecordAdminArea)),
                                          static_cast<int>(alignof(REDARecordAdminArea)),
                                          areaSize(table->_readOnlyAreaType), areaAlignment(table->_readOnlyAreaType),
                                          areaSize(table->_readWriteAreaType),
                                          areaAlignment(table->_readWriteAreaType)))) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "initAllocators");
    freeTableMemory(table);
    return nullptr;
  }

  table->_hashedSkiplist = REDAHashedSkiplist_new(skiplistDesc, table->_keyType->compareFnc, hashDescription);
  if (table->_hashedSkiplist == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "init hashed skiplist inside table");
    freeTableMemory(table);
    return nullptr;
  }

  REDAInlineList_init(&table->_cursorList);
  table->_removedRecords = nullptr;
  table->_removedRecordCount.store(0, std::memory_order_relaxed);
  table->_tableEpoch.store(REDA_TABLE_EPOCH_FIRST, std::memory_order_relaxed);

  // The table shares both areas: count it in, so that neither is destroyed before the table.
  int referenced = 0;
  int left = withTableAndAdminAreas(table, worker, [&] {
    REDAExclusiveArea_addReference(table->_adminEA);
    REDAExclusiveArea_addReference(table->_tableEA);
    referenced = 1;
  });
  if (!left || !referenced) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "table references");
    if (referenced) {
      REDAExclusiveArea_removeReference(table->_adminEA);
      REDAExclusiveArea_removeReference(table->_tableEA);
    }
    freeTableMemory(table);
    return nullptr;
  }
  return table;
}

void REDATable_delete(REDATable *table) {
  REDA_PRECONDITION(SUB, "REDATable_delete", table == nullptr || !table->_tableIsFinalized,
                    "table == ((void *)0) || !table->_tableIsFinalized", return);
  freeTableMemory(table);
}

int REDATable_finalizeUnused(REDATable *table, REDAWorker *worker) {
  int ok = withTableAndAdminAreas(table, worker, [&] {
    table->_tableEpoch.store(REDA_TABLE_EPOCH_REMOVED, std::memory_order_seq_cst);
    REDAExclusiveArea_removeReference(table->_adminEA);
    REDAExclusiveArea_removeReference(table->_tableEA);
  });
  table->_tableIsFinalized = 1;
  return ok;
}

void REDATable_destroyUnused(REDATable *table, REDAWorker *worker) {
  REDATable_finalizeUnused(table, worker);
  REDATable_delete(table);
}

const REDAFastBufferPoolProperty *REDATable_getAllocationBlockSize(REDATable *me) {
  REDA_PRECONDITION(SUB, "REDATable_getAllocationBlockSize", me == nullptr, "me == ((void *)0)", return nullptr);
  return REDARecordAllocatorDefault_getProperty(me->_recordPool);
}

// ---------------------------------------------------------------------------------------------
// Cursors

int REDATable_bindCursor(REDATable *t, REDACursor *c, REDAWorker *w) {
  REDA_PRECONDITION(SUB, "REDATable_bindCursor", t == nullptr || c == nullptr || w == nullptr,
                    "(t==((void *)0)) || (c==((void *)0)) || (w==((void *)0))", return 0);
  REDAInlineListNode_init(&c->_node);
  c->_state = 0;
  c->_worker = w;
  c->_current = nullptr;
  c->_previous = nullptr;
  c->_adminEA = t->_adminEA;
  if (!REDAWorker_enterExclusiveArea(w, nullptr, t->_adminEA)) {
    return 0;
  }
  int bound = 0;
  if (t->_tableEpoch.load(std::memory_order_relaxed) != REDA_TABLE_EPOCH_REMOVED) {
    c->_modificationEpoch = 0;
    c->_te_tableEpoch.store(REDA_TABLE_EPOCH_NOT_STARTED, std::memory_order_relaxed);
    c->_te_table = t;
    c->_tableRemoved.store(0, std::memory_order_relaxed);
    c->_tableFinalized.store(0, std::memory_order_relaxed);
    REDAInlineList_addNodeToFrontEA(&t->_cursorList, &c->_node);
    c->_state = REDA_CURSOR_STATE_BOUND;
    bound = 1;
  }
  int left = REDAWorker_leaveExclusiveArea(w, nullptr, t->_adminEA);
  return bound && left;
}

int REDATable_unbindCursor(REDATable *table, int * /*failReason*/, REDACursor *cursor) {
  REDA_PRECONDITION(SUB, "REDATable_unbindCursor", table == nullptr || cursor == nullptr,
                    "table == ((void *)0) || cursor == ((void *)0)", return 0);
  if (cursor->_node.inlineList == &table->_cursorList) {
    REDAInlineList_removeNodeEA(&table->_cursorList, &cursor->_node);
  }
  return 1;
}

void REDATable_markCursorsRemoved(REDATable *table) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&table->_cursorList); n != nullptr; n = n->next) {
    cursorOfNode(n)->_tableRemoved.store(1, std::memory_order_seq_cst);
  }
}

void REDATable_markCursorsFinalized(REDATable *table) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&table->_cursorList); n != nullptr; n = n->next) {
    cursorOfNode(n)->_tableFinalized.store(1, std::memory_order_release);
  }
}

// ---------------------------------------------------------------------------------------------
// Epochs
//
// A cursor's epoch is written by its own thread without a lock and read here under the admin
// area. Starting writes 1 first and only then reads the table's epoch, and a removal unlinks its
// record (and takes its weak referent back) before it advances the table's epoch; with these four
// accesses sequentially consistent, a cleaner that reads 0 knows that the cursor will see the
// advanced epoch, and with it the unlinked index. A cursor caught at 1 may have read the old epoch
// and not yet published it, so it holds removed records back until the next cleanup.
// Publishing the epoch read, and the 0 a finished cursor stores, need only release: a cleaner
// that reads the published epoch compares it by value and one that still reads 1 holds back, and
// the reads a cursor made before it stored 0 are done before a cleaner that reads the 0 frees
// anything. Only the store of 1 must come before the read of the table's epoch (a full barrier),
// once per start.

int REDATableEpoch_recordCanBeDeleted(const REDACursor *cursor, const REDARecordAdminArea *record) {
  REDA_PRECONDITION(SUB, "REDATableEpoch_recordCanBeDeleted",
                    cursor == nullptr ||
                        record->_te_tableEpoch.load(std::memory_order_relaxed) == REDA_TABLE_EPOCH_NOT_STARTED,
                    "(cursor == ((void *)0)) || (record->_te_tableEpoch == ((0)))", return 0);
  uint32_t cursorEpoch = cursor->_te_tableEpoch.load(std::memory_order_seq_cst);
  if (cursorEpoch == REDA_TABLE_EPOCH_NOT_STARTED) {
    return 1;
  }
  if (cursorEpoch == REDA_TABLE_EPOCH_STARTING) {
    return 0;
  }
  uint32_t recordEpoch = record->_te_tableEpoch.load(std::memory_order_relaxed);
  return (cursorEpoch - recordEpoch) < 0x80000000u ? 1 : 0;
}

int REDATableEpoch_startCursor(REDACursor *cursor, int *failReason) {
  cursor->_te_tableEpoch.store(REDA_TABLE_EPOCH_STARTING, std::memory_order_seq_cst);
  // The flag is tested before the table is touched: a removed table may already be freed.
  if (cursor->_tableRemoved.load(std::memory_order_seq_cst) == 0) {
    uint32_t epoch = cursor->_te_table->_tableEpoch.load(std::memory_order_seq_cst);
    if (epoch != REDA_TABLE_EPOCH_REMOVED) {
      cursor->_te_tableEpoch.store(epoch, std::memory_order_release);
      return 1;
    }
  }
  cursor->_te_tableEpoch.store(REDA_TABLE_EPOCH_NOT_STARTED, std::memory_order_seq_cst);
  if (failReason != nullptr) {
    *failReason = REDA_FAIL_REASON_TABLE_REMOVED;
  }
  return 0;
}

int REDATable_recordCanBeDeleted(REDATable *table, const REDARecordAdminArea *record) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&table->_cursorList); n != nullptr; n = n->next) {
    if (!REDATableEpoch_recordCanBeDeleted(cursorOfNode(n), record)) {
      return 0;
    }
  }
  return 1;
}

int REDATable_canBeFinalized(REDATable *table) {
  if (table->_tableEpoch.load(std::memory_order_relaxed) != REDA_TABLE_EPOCH_REMOVED) {
    return 0;
  }
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&table->_cursorList); n != nullptr; n = n->next) {
    if (cursorOfNode(n)->_te_tableEpoch.load(std::memory_order_seq_cst) != REDA_TABLE_EPOCH_NOT_STARTED) {
      return 0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Records

void REDARecordAdminArea_init(REDARecordAdminArea *adminArea, REDAExclusiveArea *recordEA) {
  new (adminArea) REDARecordAdminArea();
  adminArea->_weakReferenceIndex.store(-1, std::memory_order_relaxed);
  adminArea->_recordEA = recordEA;
  adminArea->_nextRemoved = nullptr;
  adminArea->_modifyingCursor = nullptr;
  adminArea->_te_tableEpoch.store(0, std::memory_order_relaxed);
  adminArea->_modificationEpoch.store(0, std::memory_order_relaxed);
}

REDASkiplistNode *REDATable_assertRecordTableEA(REDATable *table, int *failReason, int *alreadyExists,
                                                const void *key, const void *readOnlyArea,
                                                REDAExclusiveArea *recordEA) {
  const char *const METHOD_NAME = "REDATable_assertRecordTableEA";
  REDA_PRECONDITION(
      SUB, METHOD_NAME,
      table == nullptr || key == nullptr ||
          (readOnlyArea == nullptr) != (REDATable_getReadOnlyAreaSize(table) == 0) ||
          (recordEA == nullptr) != (REDATable_getReadWriteAreaSize(table) == 0),
      "(table == ((void *)0)) || (key == ((void *)0)) || (readOnlyArea==((void *)0)) != "
      "((((table)->_readOnlyAreaType != ((void *)0)) ? (((table)->_readOnlyAreaType)->_instanceSize) : 0)==0) || "
      "((recordEA==((void *)0)) != ((((table)->_readWriteAreaType != ((void *)0)) ? "
      "(((table)->_readWriteAreaType)->_instanceSize) : 0)==0))",
      if (failReason != nullptr) *failReason = REDA_FAIL_REASON_PRECONDITION;
      return nullptr);

  if (table->_tableEpoch.load(std::memory_order_relaxed) == REDA_TABLE_EPOCH_REMOVED) {
    if (failReason != nullptr) {
      *failReason = REDA_FAIL_REASON_TABLE_REMOVED;
    }
    return nullptr;
  }

  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDAHashedSkiplist_findNode(table->_hashedSkiplist, &node, &found, key);
  if (found) {
    const unsigned char *record = REDATable_getRecord(node);
    const REDARecordAdminArea *admin = REDATable_getAdminArea(table, node);
    if (admin->_recordEA != recordEA ||
        (readOnlyArea != nullptr &&
         table->_readOnlyAreaType->compareFnc(record + table->_readOnlyAreaOffset, readOnlyArea) != 0)) {
      if (failReason != nullptr) {
        *failReason = REDA_FAIL_REASON_RECORD_MISMATCH;
      }
      return nullptr;
    }
    if (alreadyExists != nullptr) {
      *alreadyExists = 1;
    }
    return node;
  }

  unsigned char *record = static_cast<unsigned char *>(table->_recordAllocator->getNewRecord(table->_recordPool,
                                                                                              nullptr));
  if (record == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "record");
    if (failReason != nullptr) {
      *failReason = REDA_FAIL_REASON_OUT_OF_RESOURCES;
    }
    return nullptr;
  }
  REDARecordAdminArea_init(reinterpret_cast<REDARecordAdminArea *>(record + table->_adminAreaOffset), recordEA);
  std::memcpy(record + table->_keyOffset, key, static_cast<size_t>(table->_keyType->size));
  if (readOnlyArea != nullptr) {
    std::memcpy(record + table->_readOnlyAreaOffset, readOnlyArea,
                static_cast<size_t>(table->_readOnlyAreaType->size));
  }

  // The key and the read-only area are complete before the record enters the index.
  int exists = 0;
  node = REDAHashedSkiplist_assertNodeEA(table->_hashedSkiplist, &exists, record, 0);
  if (node == nullptr || exists) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "assertNodeEA");
    if (failReason != nullptr) {
      *failReason = REDA_FAIL_REASON_OUT_OF_RESOURCES;
    }
    table->_recordAllocator->freeRecord(table->_recordPool, record);
    return nullptr;
  }
  if (recordEA != nullptr) {
    REDAExclusiveArea_addReference(recordEA);
  }
  if (alreadyExists != nullptr) {
    *alreadyExists = 0;
  }
  return node;
}

int REDATable_removeRecordTableEA(REDATable *table, int *failReason, const void *key, REDAWorker *worker) {
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDAHashedSkiplist_findNode(table->_hashedSkiplist, &node, &found, key);
  if (!found) {
    if (failReason != nullptr) {
      *failReason = REDA_FAIL_REASON_OUT_OF_RESOURCES;
    }
    return 0;
  }
  REDARecordAdminArea *admin = REDATable_getAdminArea(table, node);
  // A record with a weak referent gives it back under the admin area; entering it before the
  // record leaves the index makes sure that the referent cannot outlive the record.
  int32_t referent = admin->_weakReferenceIndex.load(std::memory_order_relaxed);
  if (referent != -1 && !REDAWorker_enterExclusiveArea(worker, failReason, table->_adminEA)) {
    return 0;
  }
  REDAHashedSkiplist_removeNodeEA(table->_hashedSkiplist, key);

  // The weak referent goes before the epoch advances: a cursor that starts at the new epoch must
  // find every reference to the record already invalid, or it could resolve one to a record that
  // a cleanup may free while the cursor stands on it.
  if (referent != -1) {
    REDAWeakReferenceManager_removeWeakReferent(table->_weakReferenceManager, static_cast<uint32_t>(referent),
                                               worker);
    REDAWorker_leaveExclusiveArea(worker, nullptr, table->_adminEA);
  }

  uint32_t current = table->_tableEpoch.load(std::memory_order_relaxed);
  uint32_t epoch = REDA_TABLE_EPOCH_REMOVED;
  if (current != REDA_TABLE_EPOCH_REMOVED) {
    epoch = current + 1;
    if (epoch < REDA_TABLE_EPOCH_FIRST) {
      epoch = REDA_TABLE_EPOCH_FIRST;
    }
  }
  admin->_te_tableEpoch.store(epoch, std::memory_order_relaxed);
  table->_tableEpoch.store(epoch, std::memory_order_seq_cst);

  admin->_nextRemoved = table->_removedRecords;
  table->_removedRecords = node;
  table->_removedRecordCount.fetch_add(1, std::memory_order_relaxed);
  return 1;
}

int REDATable_removeTableTableEA(REDATable *t, int * /*failReason*/, REDAWorker *w) {
  const char *const METHOD_NAME = "REDATable_removeTableTableEA";
  REDA_PRECONDITION(SUB, METHOD_NAME, t == nullptr || w == nullptr, "t == ((void *)0) || w == ((void *)0)",
                    return 0);
  // Record by record, so that each is stamped with an ordinary epoch; only then the table.
  for (;;) {
    REDASkiplistNode *node = nullptr;
    REDAHashedSkiplist_gotoTopNode(t->_hashedSkiplist, &node);
    if (!REDAHashedSkiplist_gotoNextNode(t->_hashedSkiplist, &node)) {
      break;
    }
    if (!REDATable_removeRecordTableEA(t, nullptr, REDATable_getRecord(node) + t->_keyOffset, w)) {
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD_NAME, &QEX_LOG_ALREADY_DESTROYED_s, "node");
      return 0;
    }
  }
  if (!REDAWorker_enterExclusiveArea(w, nullptr, t->_adminEA)) {
    return 0;
  }
  t->_tableEpoch.store(REDA_TABLE_EPOCH_REMOVED, std::memory_order_seq_cst);
  REDATable_markCursorsRemoved(t);
  return REDAWorker_leaveExclusiveArea(w, nullptr, t->_adminEA);
}

// ---------------------------------------------------------------------------------------------
// Deletion of removed records and cleanup

int REDATable_deleteRemovedRecord(REDATable *table, REDASkiplistNode *node, REDAWorker *worker) {
  unsigned char *record = REDATable_getRecord(node);
  REDARecordAdminArea *admin = REDATable_getAdminArea(table, node);
  REDAExclusiveArea *recordEA = admin->_recordEA;
  if (recordEA != nullptr) {
    // Wait out any holder of the record's area and take the record's reference out holding both
    // that area and the admin area, under which the database's cleanup looks for areas nobody
    // references any more: it cannot see the count drop while this worker still holds the area.
    if (!REDAWorker_enterExclusiveArea(worker, nullptr, recordEA)) {
      return 0;
    }
    if (!REDAWorker_enterExclusiveArea(worker, nullptr, table->_adminEA)) {
      REDAWorker_leaveExclusiveArea(worker, nullptr, recordEA);
      return 0;
    }
    REDAExclusiveArea_removeReference(recordEA);
    int left = REDAWorker_leaveExclusiveArea(worker, nullptr, recordEA);
    left = REDAWorker_leaveExclusiveArea(worker, nullptr, table->_adminEA) && left;
    if (!left) {
      return 0;
    }
  }
  if (table->_recordFinalizeFnc != nullptr) {
    table->_recordFinalizeFnc(table->_recordFinalizeParam, record + table->_keyOffset,
                              REDATable_getReadOnlyAreaSize(table) > 0 ? record + table->_readOnlyAreaOffset
                                                                       : nullptr,
                              REDATable_getReadWriteAreaSize(table) > 0 ? record + table->_readWriteAreaOffset
                                                                        : nullptr,
                              worker);
  }
  REDAHashedSkiplist_deleteNode(table->_hashedSkiplist, node);
  table->_recordAllocator->freeRecord(table->_recordPool, record);
  return 1;
}

namespace {

// Deletes the records of a chain unlinked from _removedRecords; on a failure the records not yet
// deleted go back onto the list for the next cleanup.
int deleteChain(REDATable *table, REDASkiplistNode *chain, REDAWorker *worker) {
  while (chain != nullptr) {
    REDARecordAdminArea *admin = REDATable_getAdminArea(table, chain);
    REDASkiplistNode *next = admin->_nextRemoved;
    if (!REDATable_deleteRemovedRecord(table, chain, worker)) {
      REDASkiplistNode *tail = chain;
      while (REDATable_getAdminArea(table, tail)->_nextRemoved != nullptr) {
        tail = REDATable_getAdminArea(table, tail)->_nextRemoved;
      }
      REDATable_getAdminArea(table, tail)->_nextRemoved = table->_removedRecords;
      table->_removedRecords = chain;
      return 0;
    }
    table->_removedRecordCount.fetch_sub(1, std::memory_order_relaxed);
    chain = next;
  }
  return 1;
}

}  // namespace

int REDATable_deleteAllRemovedRecords(REDATable *table, REDAWorker *worker) {
  REDASkiplistNode *chain = table->_removedRecords;
  table->_removedRecords = nullptr;
  return deleteChain(table, chain, worker);
}

int REDATable_purgeRemovedRecords(REDATable *table, REDAWorker *worker) {
  if (table->_removedRecords == nullptr) {
    return 1;
  }
  // Decide under the admin area which records no cursor can reach any more, unlink them, and
  // delete them after leaving it (a record's area ranks below the admin area).
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, table->_adminEA)) {
    return 0;
  }
  REDASkiplistNode *chain = nullptr;
  REDASkiplistNode **chainTail = &chain;
  REDASkiplistNode **link = &table->_removedRecords;
  while (*link != nullptr) {
    REDASkiplistNode *node = *link;
    REDARecordAdminArea *admin = REDATable_getAdminArea(table, node);
    if (REDATable_recordCanBeDeleted(table, admin)) {
      *link = admin->_nextRemoved;
      admin->_nextRemoved = nullptr;
      *chainTail = node;
      chainTail = &admin->_nextRemoved;
    } else {
      link = &admin->_nextRemoved;
    }
  }
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, table->_adminEA)) {
    // Put them back untouched; the next cleanup tries again.
    *chainTail = table->_removedRecords;
    table->_removedRecords = chain;
    return 0;
  }
  return deleteChain(table, chain, worker);
}

int REDATable_cleanup(REDATable *table, int *tableCanBeDeleted, REDAWorker *worker) {
  REDA_PRECONDITION(SUB, "REDATable_cleanup", table == nullptr || worker == nullptr,
                    "table == ((void *)0) || worker == ((void *)0)", return 0);
  int canBeDeleted = 0;
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, table->_tableEA)) {
    return 0;
  }
  int ok = 1;
  if (table->_tableIsFinalized) {
    canBeDeleted = 1;
  } else if (!REDAWorker_enterExclusiveArea(worker, nullptr, table->_adminEA)) {
    ok = 0;
  } else if (REDATable_canBeFinalized(table)) {
    // Detach every cursor: none is started, and none will touch the table again.
    REDATable_markCursorsFinalized(table);
    REDAInlineList_removeAllNodesEA(&table->_cursorList);
    ok = REDAWorker_leaveExclusiveArea(worker, nullptr, table->_adminEA);
    if (!REDATable_deleteAllRemovedRecords(table, worker)) {
      // The records not deleted stay listed; the next cleanup finds the table still finalizable
      // (no cursor is bound any more) and finishes the job.
      REDAWorker_leaveExclusiveArea(worker, nullptr, table->_tableEA);
      if (tableCanBeDeleted != nullptr) {
        *tableCanBeDeleted = 0;
      }
      return 0;
    }
    if (table->_tableFinalizeFnc != nullptr) {
      table->_tableFinalizeFnc(table->_tableFinalizeParam, table->_recordFinalizeParam, table->_userData, worker);
    }
    table->_tableIsFinalized = 1;
    canBeDeleted = 1;
    // Release the table's references last, with the table's area already left: the database's
    // cleanup destroys unreferenced areas under the admin area and must not find this one held.
    if (REDAWorker_enterExclusiveArea(worker, nullptr, table->_adminEA)) {
      int left = REDAWorker_leaveExclusiveArea(worker, nullptr, table->_tableEA);
      REDAExclusiveArea_removeReference(table->_adminEA);
      REDAExclusiveArea_removeReference(table->_tableEA);
      ok = REDAWorker_leaveExclusiveArea(worker, nullptr, table->_adminEA) && left && ok;
    } else {
      REDAWorker_leaveExclusiveArea(worker, nullptr, table->_tableEA);
      ok = 0;
    }
    if (tableCanBeDeleted != nullptr) {
      *tableCanBeDeleted = canBeDeleted;
    }
    return ok;
  } else {
    ok = REDAWorker_leaveExclusiveArea(worker, nullptr, table->_adminEA);
    ok = ok && REDATable_purgeRemovedRecords(table, worker);
  }
  ok = REDAWorker_leaveExclusiveArea(worker, nullptr, table->_tableEA) && ok;
  if (tableCanBeDeleted != nullptr) {
    *tableCanBeDeleted = canBeDeleted;
  }
  return ok;
}
