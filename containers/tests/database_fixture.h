// A small table database for the tests: a worker factory, the database's admin area (level 50),
// a table area (level 10) and a record area (level 40) made through the database, and helpers to
// make tables of 32-bit keys, capture the log and count finalizations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/database_info.h"
#include "containers/ordered_data_type.h"
#include "containers/worker.h"
#include "containers/tests/log_capture.h"
#include "platform/log.h"

namespace korvane::test {

// The read-only area of the test tables: derived from the key, so that a reader can tell a
// record's areas belong together.
struct TestReadOnlyArea {
  uint32_t keyCopy;
  // Three times the key, wrapping at 32 bits: key 5 gives 15.
  uint32_t tag;
};
// The read-write area: every word holds the same value, so a torn copy is visible.
struct TestReadWriteArea {
  uint32_t words[8];
};

// Compares raw bytes, which is not numeric order on a little-endian machine: a first word of 256
// sorts before 1 there.
inline int compareReadOnlyArea(const void *a, const void *b) { return std::memcmp(a, b, sizeof(TestReadOnlyArea)); }

// Counts finalizations per key and per table.
struct FinalizeCounter {
  // The callbacks run on whichever thread finalizes a record, possibly while another thread reads
  // the totals.
  std::mutex mutex;
  std::map<uint32_t, int> records;
  int tables = 0;
  int totalRecords = 0;
  // Never reset, so one mismatch at any time stays visible to the end of the test.
  bool corrupted = false;

  // The database hands back the counter as param, since a plain function pointer carries no
  // object. The key and area are copied out with memcpy, so nothing is assumed about their
  // alignment.
  static void onRecord(void *param, void *key, void *readOnlyArea, void * /*readWriteArea*/, REDAWorker *) {
    auto *self = static_cast<FinalizeCounter *>(param);
    uint32_t k = 0;
    std::memcpy(&k, key, sizeof k);
    std::lock_guard<std::mutex> lock(self->mutex);
    // Null for tables made without a read-only area, which have nothing to compare with the key.
    if (readOnlyArea != nullptr) {
      TestReadOnlyArea ro;
      std::memcpy(&ro, readOnlyArea, sizeof ro);
      if (ro.keyCopy != k) {
        self->corrupted = true;
      }
    }
    ++self->records[k];
    ++self->totalRecords;
  }
  static void onTable(void *param, void *, void *, REDAWorker *) {
    auto *self = static_cast<FinalizeCounter *>(param);
    std::lock_guard<std::mutex> lock(self->mutex);
    ++self->tables;
  }
  int recordCount(uint32_t key) {
    std::lock_guard<std::mutex> lock(mutex);
    // A lookup with [] would add an entry for a key that was never finalized; find leaves the map
    // as it is and the answer is 0.
    auto it = records.find(key);
    return it == records.end() ? 0 : it->second;
  }
  int total() {
    std::lock_guard<std::mutex> lock(mutex);
    return totalRecords;
  }
  int tableCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return tables;
  }
};

// Which areas a test table has.
enum TableAreas { KEY_ONLY = 0, WITH_READ_ONLY = 1, WITH_READ_WRITE = 2, WITH_BOTH = 3 };

// The database holds the address of the counter as callback parameter, so this object must not
// move and has to outlive the table.
struct TestTable {
  REDAWeakReference reference{};
  // Null also marks a table that was never completed or is already destroyed; destroyTable then
  // does nothing.
  REDACursorPerWorker *cursors = nullptr;
  FinalizeCounter finalized;
};

// Owns the factory, workers, areas, database and tables of one test. Helpers that take a worker
// fall back to worker_ when it is null.
class DatabaseTest : public ::testing::Test {
 protected:
  // Builds from the bottom up: the worker and the admin area need the factory, and the database
  // needs all three. A failed assertion returns at once and leaves the later members null, which
  // TearDown checks for.
  void SetUp() override {
    log_ = std::make_unique<ContainersLogCapture>();
    factory_ = REDAWorkerFactory_new(64);
    ASSERT_NE(nullptr, factory_);
    worker_ = REDAWorkerFactory_createWorker(factory_, "test worker");
    ASSERT_NE(nullptr, worker_);
    adminEA_ = REDAWorkerFactory_createExclusiveArea(factory_, 50);
    ASSERT_NE(nullptr, adminEA_);
    database_ = REDADatabase_new(factory_, adminEA_, property(), worker_);
    ASSERT_NE(nullptr, database_);
    // Made through the database and so destroyed through it, unlike adminEA_, which belongs to the
    // factory.
    tableEA_ = REDADatabase_createExclusiveArea(database_, 10, worker_);
    recordEA_ = REDADatabase_createExclusiveArea(database_, 40, worker_);
    ASSERT_NE(nullptr, tableEA_);
    ASSERT_NE(nullptr, recordEA_);
  }

  // Undoes SetUp in reverse, and also runs after a SetUp that stopped halfway.
  void TearDown() override {
    if (database_ != nullptr) {
      // Tables go before the areas they were created with. Those a test has already destroyed are
      // skipped inside the call.
      for (TestTable *t : tables_) {
        destroyTable(t);
      }
      REDADatabase_destroyExclusiveArea(database_, tableEA_, worker_);
      REDADatabase_destroyExclusiveArea(database_, recordEA_, worker_);
      int canBeDeleted = 0;
      EXPECT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
      EXPECT_EQ(1, canBeDeleted) << "the test left tables or areas behind";
      EXPECT_EQ(1, REDADatabase_delete(database_, worker_));
    }
    // Freed only after the database is deleted, because finalizers write into these objects up to
    // then.
    for (TestTable *t : tables_) {
      delete t;
    }
    for (REDAWorker *w : extraWorkers_) {
      REDAWorkerFactory_destroyWorker(factory_, w);
    }
    if (adminEA_ != nullptr) {
      REDAWorkerFactory_destroyExclusiveArea(factory_, adminEA_);
    }
    if (worker_ != nullptr) {
      REDAWorkerFactory_destroyWorker(factory_, worker_);
    }
    if (factory_ != nullptr) {
      REDAWorkerFactory_delete(factory_);
    }
    log_.reset();
  }

  // The property the database is made with; null for the defaults.
  virtual const REDADatabaseProperty *property() { return nullptr; }

  // The fixture keeps ownership and destroys the worker in TearDown. The list has no lock, so call
  // this from the test's own thread before starting others.
  REDAWorker *newWorker(const char *name) {
    REDAWorker *w = REDAWorkerFactory_createWorker(factory_, name);
    extraWorkers_.push_back(w);
    return w;
  }

  // Makes a table of 32-bit keys and its per-worker cursors.
  TestTable *makeTable(const char *name, TableAreas areas, const REDAHashDefinition *hash = nullptr) {
    REDAOrderedDataType key;
    REDAOrderedDataType_define(&key, 4, 4, &REDAOrderedDataType_compareUInt, nullptr);
    REDAOrderedDataType ro;
    REDAOrderedDataType_define(&ro, sizeof(TestReadOnlyArea), alignof(TestReadOnlyArea), &compareReadOnlyArea,
                               nullptr);
    REDAOrderedDataType rw;
    REDAOrderedDataType_define(&rw, sizeof(TestReadWriteArea), alignof(TestReadWriteArea), &compareReadOnlyArea,
                               nullptr);
    REDAFastBufferPoolGrowthProperty growth = {2, -1, -1};
    auto *t = new TestTable;
    // Listed before the table is created, so TearDown frees the object even if creation fails.
    tables_.push_back(t);
    // The enum values are bits: WITH_BOTH is 3 and passes both types, KEY_ONLY is 0 and passes
    // null for both.
    int ok = REDADatabase_createTable(database_, &t->reference, name, &key, (areas & WITH_READ_ONLY) ? &ro : nullptr,
                                      (areas & WITH_READ_WRITE) ? &rw : nullptr, hash, tableEA_,
                                      &FinalizeCounter::onTable, &t->finalized, &FinalizeCounter::onRecord,
                                      &t->finalized, &growth, t, worker_);
    // EXPECT rather than ASSERT, since the fatal form returns without a value and does not compile
    // in a function that returns a pointer.
    EXPECT_EQ(1, ok);
    t->cursors = REDADatabase_createCursorPerWorker(database_, &t->reference);
    EXPECT_NE(nullptr, t->cursors);
    return t;
  }

  // Reads t->cursors, which destroyTable sets to null, so it must not be called for a destroyed
  // table.
  REDACursor *cursorOf(TestTable *t, REDAWorker *w = nullptr) {
    return static_cast<REDACursor *>(REDAWorker_assertObject(w != nullptr ? w : worker_, t->cursors->_objectPerWorker));
  }

  // Inserts a record (with areas matching the table) through the worker's cursor.
  bool insert(TestTable *t, uint32_t key, REDAWeakReference *wr = nullptr, REDAWorker *w = nullptr,
              uint32_t value = 0) {
    REDACursor *c = cursorOf(t, w);
    if (c == nullptr || !REDACursor_start(c, nullptr)) {
      return false;
    }
    // From here on failures only clear ok, so that the started cursor is still finished below.
    bool ok = REDACursor_lockTable(c, nullptr) == 1;
    TestReadOnlyArea ro = {key, key * 3u};
    const void *roArg = REDACursor_tableHasReadOnlyArea(c) ? &ro : nullptr;
    if (ok && REDACursor_tableHasReadWriteArea(c)) {
      TestReadWriteArea rw;
      for (uint32_t &word : rw.words) {
        word = value;
      }
      // Replaces the read-write area of an existing record. The caller is not told whether the key
      // was new: true means only that the record is there.
      ok = REDACursor_assertAndReplaceRecord(c, nullptr, nullptr, wr, &key, roArg, &rw, recordEA_) == 1;
    } else if (ok) {
      ok = REDACursor_assertRecord(c, nullptr, nullptr, wr, &key, roArg) == 1;
    }
    REDACursor_finish(c);
    return ok;
  }

  // Removes a record through the worker's cursor; false when it is not there.
  bool remove(TestTable *t, uint32_t key, REDAWorker *w = nullptr) {
    REDACursor *c = cursorOf(t, w);
    if (c == nullptr || !REDACursor_start(c, nullptr)) {
      return false;
    }
    // The order counts: take the table, find the record, then remove it. The first step that fails
    // skips the others.
    bool ok = REDACursor_lockTable(c, nullptr) && REDACursor_gotoKeyEqual(c, nullptr, &key) &&
              REDACursor_removeRecord(c, nullptr, nullptr);
    REDACursor_finish(c);
    return ok;
  }

  // The keys of the table, walked from the top.
  std::vector<uint32_t> keys(TestTable *t, REDAWorker *w = nullptr) {
    // Also returned empty when the cursor cannot start, so an empty result alone does not prove an
    // empty table.
    std::vector<uint32_t> result;
    REDACursor *c = cursorOf(t, w);
    if (c == nullptr || !REDACursor_start(c, nullptr)) {
      return result;
    }
    REDACursor_gotoTop(c);
    // The first step after gotoTop lands on the first record, so none is skipped.
    while (REDACursor_gotoNext(c)) {
      uint32_t k = 0;
      std::memcpy(&k, REDACursor_getKey(c), sizeof k);
      result.push_back(k);
    }
    REDACursor_finish(c);
    return result;
  }

  int cleanup(int *canBeDeleted = nullptr) { return REDADatabase_cleanup(database_, canBeDeleted, worker_); }

  // Removes the table and cleans up until it is freed.
  void destroyTable(TestTable *t) {
    if (t->cursors == nullptr) {
      return;
    }
    REDACursor *c = cursorOf(t);
    // Failures are passed over, because a test may have removed the table itself. The cursors must
    // be given up in that case too.
    if (c != nullptr && REDACursor_start(c, nullptr)) {
      if (REDACursor_lockTable(c, nullptr)) {
        REDACursor_removeTable(c, nullptr, nullptr);
      }
      REDACursor_finish(c);
    }
    REDADatabase_destroyCursorPerWorker(database_, t->cursors, worker_);
    // Makes a second call harmless, such as the one from TearDown.
    t->cursors = nullptr;
    cleanup();
  }

  int tableCount() {
    REDADatabaseInfo *info = REDADatabaseInfo_new(database_);
    // -1 keeps a failed snapshot apart from a database with no tables. The count is read before
    // the snapshot is deleted.
    int n = info != nullptr ? info->tableCount : -1;
    REDADatabaseInfo_delete(info);
    return n;
  }

  ContainersLogCapture &log() { return *log_; }

  std::unique_ptr<ContainersLogCapture> log_;
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *adminEA_ = nullptr;
  REDADatabase *database_ = nullptr;
  REDAExclusiveArea *tableEA_ = nullptr;
  REDAExclusiveArea *recordEA_ = nullptr;
  // Raw owning pointers, kept after destroyTable so that tests can still read the counters.
  std::vector<TestTable *> tables_;
  std::vector<REDAWorker *> extraWorkers_;
};

}  // namespace korvane::test
