// Info snapshots of the objects of the table database, for diagnosis: each copies its object's
// counters at one moment (and holds the snapshots of the objects it contains), prints them
// through the plain print function, and is then deleted. Snapshots take no lock: their numbers
// are exact only while the described objects are quiet.
//
// Every print function takes the snapshot, an indentation in spaces and a detail level that is
// handed down unchanged; sub-snapshots print at indent + 2. A null sub-snapshot is skipped.
#pragma once

#include <cstdint>

#include "containers/hashed_skiplist.h"
#include "containers/table.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"

struct REDADatabase;

struct REDAWorkerInfo {
  REDAWorker *worker;
  char *name;                // copy of the worker's name, or null
  int32_t exclusiveAreaCount;  // areas the worker holds
  int32_t currentLevel;
  int32_t objectCount;       // per-worker objects of this worker that exist
};

struct REDAWorkerFactoryInfo {
  REDAWorkerFactory *workerFactory;
  int32_t workerCount;
  int32_t maxStorageCount;
  int32_t objectPerWorkerCount;  // descriptors in use
};

struct REDAExclusiveAreaInfo {
  REDAExclusiveArea *exclusiveArea;
  REDAWorkerInfo *workerInfo;  // of the holding worker, only while the area is held
  int32_t enteredCount;
  int32_t level;
  int32_t refCount;
};

struct REDAWeakReferenceManagerInfo {
  REDAWeakReferenceManager *weakReferenceManager;
  int32_t maxCount;
  int32_t inUseCount;
  int32_t highestInUseCount;
  int32_t allocatedCount;
};

// Table states of a snapshot.
enum : int32_t {
  REDA_TABLE_INFO_STATE_ALIVE = 0,
  REDA_TABLE_INFO_STATE_REMOVED = 1,
  REDA_TABLE_INFO_STATE_READY_TO_BE_DELETED = 2,  // finalized: only the address and the state are filled
};

struct REDATableInfo {
  REDATable *table;
  int32_t state;
  REDAHashedSkiplistInfo *hashedSkiplistInfo;
  int32_t recordCount;
  int32_t removedCount;
  int32_t cursorCount;
  int32_t keySize;
  int32_t readOnlySize;
  int32_t readWriteSize;
  int32_t recordSize;
  int32_t memory;  // approximate bytes, capped at INT32_MAX
  char name[REDA_TABLE_NAME_LENGTH_MAX + 1];
  REDAWeakReferenceManagerInfo *weakReferenceManagerInfo;
  REDAExclusiveAreaInfo *adminEAInfo;
  REDAExclusiveAreaInfo *tableEAInfo;
  uint32_t epoch;
};

struct REDADatabaseInfo {
  REDADatabase *database;
  int32_t tableCount;
  int32_t maxSkiplistLevel;
  REDAWorkerFactoryInfo *workerFactoryInfo;
  REDAWeakReferenceManagerInfo *weakReferenceManagerInfo;
  REDATableInfo *tableOfTablesInfo;
  REDAExclusiveAreaInfo *adminEAInfo;
};

REDADatabaseInfo *REDADatabaseInfo_new(REDADatabase *database);
void REDADatabaseInfo_print(const REDADatabaseInfo *info, int indent, int detail);
void REDADatabaseInfo_delete(REDADatabaseInfo *info);

REDATableInfo *REDATableInfo_new(REDATable *table);
void REDATableInfo_print(const REDATableInfo *info, int indent, int detail);
void REDATableInfo_delete(REDATableInfo *info);

REDAExclusiveAreaInfo *REDAExclusiveAreaInfo_new(REDAExclusiveArea *exclusiveArea);
void REDAExclusiveAreaInfo_print(const REDAExclusiveAreaInfo *info, int indent, int detail);
void REDAExclusiveAreaInfo_delete(REDAExclusiveAreaInfo *info);

REDAWorkerFactoryInfo *REDAWorkerFactoryInfo_new(REDAWorkerFactory *workerFactory);
void REDAWorkerFactoryInfo_print(const REDAWorkerFactoryInfo *info, int indent, int detail);
void REDAWorkerFactoryInfo_delete(REDAWorkerFactoryInfo *info);

REDAWorkerInfo *REDAWorkerInfo_new(REDAWorker *worker);
void REDAWorkerInfo_print(const REDAWorkerInfo *info, int indent, int detail);
void REDAWorkerInfo_delete(REDAWorkerInfo *info);

REDAWeakReferenceManagerInfo *REDAWeakReferenceManagerInfo_new(REDAWeakReferenceManager *weakReferenceManager);
int REDAWeakReferenceManagerInfo_get(REDAWeakReferenceManager *weakReferenceManager,
                                     REDAWeakReferenceManagerInfo *info);
void REDAWeakReferenceManagerInfo_print(const REDAWeakReferenceManagerInfo *info, int indent, int detail);
void REDAWeakReferenceManagerInfo_delete(REDAWeakReferenceManagerInfo *info);
