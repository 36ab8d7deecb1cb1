/*
 * Takes snapshots of workers, worker factories, exclusive areas, weak-reference managers, tables
 * and whole databases, prints them as indented text and frees them. A snapshot copies counts and
 * sizes and keeps the address of the object it describes, which the print functions here show but
 * do not follow. Snapshots nest: a database's holds those of its factory, reference manager, table
 * of tables and admin area, and an area's holds that of the worker inside it. Building goes on
 * when a nested snapshot cannot be made, so printing and deleting test each nested pointer first.
 * The caller deletes just the outermost snapshot, which takes the nested ones with it.
 */
#include "containers/database_info.h"

#include <cstring>

#include "containers/database.h"
#include "containers/precondition.h"
#include "containers/string.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB_DATABASE = REDALog_SUBMODULE_DATABASE;
constexpr uint32_t SUB_TABLE = REDALog_SUBMODULE_TABLE;
constexpr uint32_t SUB_WORKER = 0x100;

// One printed line: the indentation, then the text.
void line(int indent, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The format attribute on the declaration lets the compiler check the variable arguments against
// the format string. No newline is added here, so each format has to end with its own.
void line(int indent, const char *format, ...) {
  REDAString_printSpaces(indent);
  va_list ap;
  va_start(ap, format);
  QEXLog_vprintf(format, ap);
  va_end(ap);
}

// Limits the upper end only: 3000000000 becomes 2147483647, while smaller values go through the
// cast. The callers pass sums and products of sizes and counts, which are worked out in 64 bits
// first so that there is a true value to limit.
int32_t clampToInt32(int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Workers and worker factories

REDAWorkerInfo *REDAWorkerInfo_new(REDAWorker *worker) {
  REDA_PRECONDITION(SUB_WORKER, "REDAWorkerInfo_new", worker == nullptr, "worker==((void *)0)", return nullptr);
  REDAWorkerInfo *info = nullptr;
  // The object count below is incremented without being set first, so this depends on the
  // allocation handing back zeroed memory. The other snapshots that count slots or leave nested
  // pointers unset depend on it too.
  if (QEXOsapiHeap_allocateStructure(&info, "struct REDAWorkerInfo") == nullptr) {
    return nullptr;
  }
  info->worker = worker;
  // The snapshot owns this copy, so the name can still be printed when the worker is gone. If the
  // copy fails the name is null: printing then shows an empty string and deleting skips it.
  info->name = REDAString_duplicate(worker->_name);
  info->exclusiveAreaCount = worker->_inEA._size;
  info->currentLevel = worker->_currentLevel;
  // The slot array has the length its manager states, so without a manager no slot may be read and
  // the count stays 0. Slots can be empty in between: with 4 slots and objects in slots 0 and 2,
  // the loop counts 2.
  int slots = worker->_manager != nullptr ? worker->_manager->_maxStorageCount : 0;
  for (int i = 0; i < slots; ++i) {
    if (worker->_workerSpecificObject[i] != nullptr) {
      ++info->objectCount;
    }
  }
  return info;
}

void REDAWorkerInfo_print(const REDAWorkerInfo *info, int indent, int /*detail*/) {
  REDA_PRECONDITION(SUB_WORKER, "REDAWorkerInfo_print", info == nullptr, "info==((void *)0)", return);
  line(indent, "WORKERINFO FOR WORKER 0x%p %s\n", static_cast<void *>(info->worker),
       info->name != nullptr ? info->name : "");
  line(indent, "  this worker has entered %d exclusive areas\n", info->exclusiveAreaCount);
  line(indent, "  highest level of exclusive area entered is %d\n", info->currentLevel);
  line(indent, "  there are %d worker specific objects in this worker\n", info->objectCount);
}

void REDAWorkerInfo_delete(REDAWorkerInfo *info) {
  REDA_PRECONDITION(SUB_WORKER, "REDAWorkerInfo_delete", info == nullptr, "info==((void *)0)", return);
  // The name has to go before the structure that holds the only pointer to it, and through the
  // string function rather than the structure one.
  if (info->name != nullptr) {
    QEXOsapiHeap_freeString(info->name);
  }
  QEXOsapiHeap_freeStructure(info);
}

REDAWorkerFactoryInfo *REDAWorkerFactoryInfo_new(REDAWorkerFactory *workerFactory) {
  REDA_PRECONDITION(SUB_WORKER, "REDAWorkerFactoryInfo_new", workerFactory == nullptr,
                    "workerFactory==((void *)0)", return nullptr);
  REDAWorkerFactoryInfo *info = nullptr;
  if (QEXOsapiHeap_allocateStructure(&info, "struct REDAWorkerFactoryInfo") == nullptr) {
    return nullptr;
  }
  info->workerFactory = workerFactory;
  info->workerCount = workerFactory->_workerList._size;
  // This is the capacity, not the use. Every slot up to it has to be looked at, since the used
  // ones are recognised by being non-null and not by their position; the number found is reported
  // separately.
  info->maxStorageCount = workerFactory->_maxStorageCount;
  for (int i = 0; i < workerFactory->_maxStorageCount; ++i) {
    if (workerFactory->_objectPerWorker[i] != nullptr) {
      ++info->objectPerWorkerCount;
    }
  }
  return info;
}

void REDAWorkerFactoryInfo_print(const REDAWorkerFactoryInfo *info, int indent, int /*detail*/) {
  REDA_PRECONDITION(SUB_WORKER, "REDAWorkerFactoryInfo_print", info == nullptr, "info==((void *)0)", return);
  line(indent, "WORKERFACTORYINFO FOR WORKERFACTORY 0x%p\n", static_cast<void *>(info->workerFactory));
  line(indent, "  there are %d workers in the worker factory\n", info->workerCount);
  line(indent, "  maximum number of object per worker is %d\n", info->maxStorageCount);
  line(indent, "  there are %d object per worker in the worker factory\n", info->objectPerWorkerCount);
}

void REDAWorkerFactoryInfo_delete(REDAWorkerFactoryInfo *info) {
  REDA_PRECONDITION(SUB_WORKER, "REDAWorkerFactoryInfo_delete", info == nullptr, "info==((void *)0)", return);
  QEXOsapiHeap_freeStructure(info);
}

// ---------------------------------------------------------------------------------------------
// Exclusive areas

REDAExclusiveAreaInfo *REDAExclusiveAreaInfo_new(REDAExclusiveArea *exclusiveArea) {
  REDA_PRECONDITION(SUB_WORKER, "REDAExclusiveAreaInfo_new", exclusiveArea == nullptr,
                    "exclusiveArea==((void *)0)", return nullptr);
  REDAExclusiveAreaInfo *info = nullptr;
  if (QEXOsapiHeap_allocateStructure(&info, "struct REDAExclusiveAreaInfo") == nullptr) {
    return nullptr;
  }
  info->exclusiveArea = exclusiveArea;
  // Read once into a local, so that the test and the nested snapshot work on the same worker. When
  // nobody is in the area, workerInfo stays null, and printing takes that as the sign of an empty
  // area.
  REDAWorker *holder = exclusiveArea->_workerInEA;
  if (holder != nullptr) {
    info->workerInfo = REDAWorkerInfo_new(holder);
  }
  info->enteredCount = exclusiveArea->_enteredCount;
  info->level = exclusiveArea->_level;
  info->refCount = exclusiveArea->_refCount;
  return info;
}

void REDAExclusiveAreaInfo_print(const REDAExclusiveAreaInfo *info, int indent, int detail) {
  REDA_PRECONDITION(SUB_WORKER, "REDAExclusiveAreaInfo_print", info == nullptr, "info==((void *)0)", return);
  line(indent, "EXCLUSIVEAREAINFO FOR EXCLUSIVEAREA 0x%p\n", static_cast<void *>(info->exclusiveArea));
  line(indent, "  level is %d\n", info->level);
  line(indent, "  ref count is %d\n", info->refCount);
  if (info->workerInfo != nullptr) {
    REDAWorkerInfo_print(info->workerInfo, indent + 2, detail);
    // The entry count belongs to the worker printed just above, so it is shown only together with
    // that worker.
    line(indent, "  worker has entered this exclusive area %d times\n", info->enteredCount);
  } else {
    line(indent, "  there are no workers in this exclusive area\n");
  }
}

void REDAExclusiveAreaInfo_delete(REDAExclusiveAreaInfo *info) {
  REDA_PRECONDITION(SUB_WORKER, "REDAExclusiveAreaInfo_delete", info == nullptr, "info==((void *)0)", return);
  if (info->workerInfo != nullptr) {
    // The nested snapshot was made for this one alone and is shared with no other, so it is
    // deleted here, before the pointer to it is lost.
    REDAWorkerInfo_delete(info->workerInfo);
  }
  QEXOsapiHeap_freeStructure(info);
}

// ---------------------------------------------------------------------------------------------
// Weak-reference managers

int REDAWeakReferenceManagerInfo_get(REDAWeakReferenceManager *weakReferenceManager,
                                     REDAWeakReferenceManagerInfo *info) {
  REDA_PRECONDITION(SUB_TABLE, "REDAWeakReferenceManagerInfo_get",
                    weakReferenceManager == nullptr || info == nullptr,
                    "weakReferenceManager==((void *)0) || info==((void *)0)", return 0);
  // Fills a structure the caller provides, so the numbers can be had without a heap allocation;
  // REDAWeakReferenceManagerInfo_new uses the same code for its own structure. The result is 0
  // only when an argument is null, and then nothing is written.
  info->weakReferenceManager = weakReferenceManager;
  info->maxCount = weakReferenceManager->_maxCount;
  info->inUseCount = weakReferenceManager->_inUseCount;
  info->highestInUseCount = weakReferenceManager->_highestInUseCount;
  info->allocatedCount = weakReferenceManager->_allocatedCount;
  return 1;
}

REDAWeakReferenceManagerInfo *REDAWeakReferenceManagerInfo_new(REDAWeakReferenceManager *weakReferenceManager) {
  REDA_PRECONDITION(SUB_TABLE, "REDAWeakReferenceManagerInfo_new", weakReferenceManager == nullptr,
                    "weakReferenceManager==((void *)0)", return nullptr);
  REDAWeakReferenceManagerInfo *info = nullptr;
  if (QEXOsapiHeap_allocateStructure(&info, "struct REDAWeakReferenceManagerInfo") == nullptr) {
    return nullptr;
  }
  // The result can be ignored: both pointers are known to be non-null here, and a null argument is
  // the only way this call fails.
  REDAWeakReferenceManagerInfo_get(weakReferenceManager, info);
  return info;
}

void REDAWeakReferenceManagerInfo_print(const REDAWeakReferenceManagerInfo *info, int indent, int /*detail*/) {
  REDA_PRECONDITION(SUB_TABLE, "REDAWeakReferenceManagerInfo_print", info == nullptr, "info==((void *)0)",
                    return);
  line(indent, "WEAKREFERENCEMANAGERINFO FOR WEAKREFERENCEMANAGER 0x%p\n",
       static_cast<void *>(info->weakReferenceManager));
  line(indent, "  weak references in use: %d\n", info->inUseCount);
  line(indent, "  higuest use of weak references: %d\n", info->highestInUseCount);
  line(indent, "  currently allocated weak references: %d\n", info->allocatedCount);
  line(indent, "  maximum number of weak references permitted: %d\n", info->maxCount);
}

void REDAWeakReferenceManagerInfo_delete(REDAWeakReferenceManagerInfo *info) {
  REDA_PRECONDITION(SUB_TABLE, "REDAWeakReferenceManagerInfo_delete", info == nullptr, "info==((void *)0)",
                    return);
  QEXOsapiHeap_freeStructure(info);
}

// ---------------------------------------------------------------------------------------------
// Tables

REDATableInfo *REDATableInfo_new(REDATable *table) {
  REDA_PRECONDITION(SUB_TABLE, "REDATableInfo_new", table == nullptr, "table==((void *)0)", return nullptr);
  REDATableInfo *info = nullptr;
  if (QEXOsapiHeap_allocateStructure(&info, "struct REDATableInfo") == nullptr) {
    return nullptr;
  }
  info->table = table;
  // A finalized table has released its areas, which may be gone: only its state is told.
  if (table->_tableIsFinalized || table->_hashedSkiplist == nullptr) {
    // Returning here leaves the counts, the name and the nested pointers as the allocation set
    // them. REDATableInfo_print stops after the state for the same reason, and
    // REDATableInfo_delete copes because it tests each pointer.
    info->state = REDA_TABLE_INFO_STATE_READY_TO_BE_DELETED;
    return info;
  }
  // The epoch is loaded once and the state is derived from the stored copy, so the two printed
  // values agree even if the table is removed meanwhile. Relaxed order is enough for a number that
  // is only reported.
  info->epoch = table->_tableEpoch.load(std::memory_order_relaxed);
  info->state = info->epoch == REDA_TABLE_EPOCH_REMOVED ? REDA_TABLE_INFO_STATE_REMOVED : REDA_TABLE_INFO_STATE_ALIVE;
  info->hashedSkiplistInfo = REDAHashedSkiplistInfo_new(table->_hashedSkiplist);
  info->recordCount = REDAHashedSkiplist_getNodeCount(table->_hashedSkiplist);
  info->removedCount = table->_removedRecordCount.load(std::memory_order_relaxed);
  info->cursorCount = table->_cursorList._size;
  // Read straight from the key type, so a table that gets this far must have one.
  info->keySize = table->_keyType->size;
  info->readOnlySize = REDATable_getReadOnlyAreaSize(table);
  info->readWriteSize = REDATable_getReadWriteAreaSize(table);
  // The cast on the first term makes the whole sum 64 bits wide. With a 16-byte key, a 32-byte
  // read-only area, an 80-byte read-write area and, say, a 40-byte admin area, a record takes 168
  // bytes.
  int64_t recordSize = static_cast<int64_t>(info->keySize) + info->readOnlySize + info->readWriteSize +
                       static_cast<int64_t>(sizeof(REDARecordAdminArea));
  info->recordSize = clampToInt32(recordSize);
  // If the skip-list snapshot could not be made, the record count stands in for its node count and
  // the index memory is taken as 0, so the total then leaves out the index.
  int64_t nodes = info->hashedSkiplistInfo != nullptr ? info->hashedSkiplistInfo->nodeCount : info->recordCount;
  int64_t indexMemory = info->hashedSkiplistInfo != nullptr ? info->hashedSkiplistInfo->memoryConsumption : 0;
  // Removed records wait for cleanup and still take up memory, so they are counted along with the
  // nodes. For 168-byte records, 10 nodes and 3 removed records this gives 168 * 13 = 2184 bytes,
  // plus the index and the table structure. The unclamped recordSize is used, which keeps the
  // product in 64 bits; 3 million records of 1000 bytes would already pass the 32-bit limit.
  info->memory = clampToInt32(recordSize * (info->removedCount + nodes) + indexMemory +
                              static_cast<int64_t>(sizeof(REDATable)));
  // Copies the full length of the destination and not just up to the terminator, so the table's
  // name array must be at least as long as the one in the snapshot.
  std::memcpy(info->name, table->_name, sizeof info->name);
  info->weakReferenceManagerInfo = REDAWeakReferenceManagerInfo_new(table->_weakReferenceManager);
  // The two areas get separate snapshots even if they are the same object, so that deleting the
  // table's snapshot never frees one twice.
  info->adminEAInfo = REDAExclusiveAreaInfo_new(table->_adminEA);
  info->tableEAInfo = REDAExclusiveAreaInfo_new(table->_tableEA);
  return info;
}

void REDATableInfo_print(const REDATableInfo *info, int indent, int detail) {
  REDA_PRECONDITION(SUB_TABLE, "REDATableInfo_print", info == nullptr, "info==((void *)0)", return);
  line(indent, "TABLEINFO FOR TABLE 0x%p %s\n", static_cast<void *>(info->table), info->name);
  const char *state = info->state == REDA_TABLE_INFO_STATE_READY_TO_BE_DELETED ? "ready to be deleted"
                      : info->state == REDA_TABLE_INFO_STATE_REMOVED           ? "removed"
                                                                               : "alive";
  line(indent, "  state: %s\n", state);
  // Nothing past the state was filled in for such a table, so printing more would show zeros as if
  // they were measured.
  if (info->state == REDA_TABLE_INFO_STATE_READY_TO_BE_DELETED) {
    return;
  }
  if (info->hashedSkiplistInfo != nullptr) {
    REDAHashedSkiplistInfo_print(info->hashedSkiplistInfo, indent + 2);
  }
  line(indent, "  there are %d records in the table\n", info->recordCount);
  line(indent, "  there are %d removed records pending deletion\n", info->removedCount);
  line(indent, "  total memory usage is %d bytes (approx)\n", info->memory);
  line(indent, "    key is %d bytes per record\n", info->keySize);
  line(indent, "    readOnlyArea is %d bytes per record\n", info->readOnlySize);
  line(indent, "    readWriteArea is %d bytes per record\n", info->readWriteSize);
  line(indent, "    each record requires %d bytes\n", info->recordSize);
  line(indent, "  there are %d cursors bound to the table\n", info->cursorCount);
  if (info->weakReferenceManagerInfo != nullptr) {
    REDAWeakReferenceManagerInfo_print(info->weakReferenceManagerInfo, indent + 2, detail);
  }
  if (info->adminEAInfo != nullptr) {
    REDAExclusiveAreaInfo_print(info->adminEAInfo, indent + 2, detail);
  }
  if (info->tableEAInfo != nullptr) {
    REDAExclusiveAreaInfo_print(info->tableEAInfo, indent + 2, detail);
  }
  // The cast makes the argument match %d whatever integer type the epoch has.
  line(indent, "  table epoch is %d\n", static_cast<int>(info->epoch));
}

void REDATableInfo_delete(REDATableInfo *info) {
  REDA_PRECONDITION(SUB_TABLE, "REDATableInfo_delete", info == nullptr, "info==((void *)0)", return);
  // Each nested pointer may be null, either because its snapshot could not be made or because the
  // table was already finalized. The structure itself goes last, since it holds the pointers.
  if (info->hashedSkiplistInfo != nullptr) {
    REDAHashedSkiplistInfo_delete(info->hashedSkiplistInfo);
  }
  if (info->weakReferenceManagerInfo != nullptr) {
    REDAWeakReferenceManagerInfo_delete(info->weakReferenceManagerInfo);
  }
  if (info->adminEAInfo != nullptr) {
    REDAExclusiveAreaInfo_delete(info->adminEAInfo);
  }
  if (info->tableEAInfo != nullptr) {
    REDAExclusiveAreaInfo_delete(info->tableEAInfo);
  }
  QEXOsapiHeap_freeStructure(info);
}

// ---------------------------------------------------------------------------------------------
// Databases

REDADatabaseInfo *REDADatabaseInfo_new(REDADatabase *database) {
  REDA_PRECONDITION(SUB_DATABASE, "REDADatabaseInfo_new", database == nullptr, "database==((void *)0)",
                    return nullptr);
  REDADatabaseInfo *info = nullptr;
  if (QEXOsapiHeap_allocateStructure(&info, "struct REDADatabaseInfo") == nullptr) {
    return nullptr;
  }
  info->database = database;
  // The table of tables has one record per table, so its node count is the number of tables: three
  // created tables give 3.
  info->tableCount = REDAHashedSkiplist_getNodeCount(database->tableOfTables->_hashedSkiplist);
  info->maxSkiplistLevel = database->allocator.maximumLevel;
  info->workerFactoryInfo = REDAWorkerFactoryInfo_new(database->workerFactory);
  info->weakReferenceManagerInfo = REDAWeakReferenceManagerInfo_new(database->weakReferenceManager);
  // Only the table of tables is described in full here. The other tables are just counted, and a
  // caller who wants their details makes a REDATableInfo for each.
  info->tableOfTablesInfo = REDATableInfo_new(database->tableOfTables);
  info->adminEAInfo = REDAExclusiveAreaInfo_new(database->adminEA);
  return info;
}

void REDADatabaseInfo_print(const REDADatabaseInfo *info, int indent, int detail) {
  REDA_PRECONDITION(SUB_DATABASE, "REDADatabaseInfo_print", info == nullptr, "info==((void *)0)", return);
  line(indent, "DATABASEINFO FOR DATABASE 0x%p\n", static_cast<void *>(info->database));
  line(indent, "  there are %d tables in the database\n", info->tableCount);
  line(indent, "  maximum list level for all tables is %d\n", info->maxSkiplistLevel);
  if (info->workerFactoryInfo != nullptr) {
    REDAWorkerFactoryInfo_print(info->workerFactoryInfo, indent + 2, detail);
  }
  if (info->weakReferenceManagerInfo != nullptr) {
    REDAWeakReferenceManagerInfo_print(info->weakReferenceManagerInfo, indent + 2, detail);
  }
  if (info->tableOfTablesInfo != nullptr) {
    REDATableInfo_print(info->tableOfTablesInfo, indent + 2, detail);
  }
  if (info->adminEAInfo != nullptr) {
    REDAExclusiveAreaInfo_print(info->adminEAInfo, indent + 2, detail);
  }
}

void REDADatabaseInfo_delete(REDADatabaseInfo *info) {
  REDA_PRECONDITION(SUB_DATABASE, "REDADatabaseInfo_delete", info == nullptr, "info==((void *)0)", return);
  // Same order as for a table: the nested snapshots first, each tested for null, then the
  // structure that points to them. The database itself is not touched.
  if (info->workerFactoryInfo != nullptr) {
    REDAWorkerFactoryInfo_delete(info->workerFactoryInfo);
  }
  if (info->weakReferenceManagerInfo != nullptr) {
    REDAWeakReferenceManagerInfo_delete(info->weakReferenceManagerInfo);
  }
  if (info->tableOfTablesInfo != nullptr) {
    REDATableInfo_delete(info->tableOfTablesInfo);
  }
  if (info->adminEAInfo != nullptr) {
    REDAExclusiveAreaInfo_delete(info->adminEAInfo);
  }
  QEXOsapiHeap_freeStructure(info);
}
