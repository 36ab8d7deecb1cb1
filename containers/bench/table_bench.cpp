// A cursor's unit of work on a table of N records: start, find a record by key, copy its
// read-write area without a lock, finish.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/ordered_data_type.h"
#include "containers/skiplist.h"
#include "containers/worker.h"

namespace {

// The record's read-write area: eight 4-byte words, so each successful read copies 32 bytes.
struct Payload {
  uint32_t words[8];
};

// A database with one table of `count` records keyed 0, 2, 4, ...
struct Fixture {
  // The pointers start as null so that the destructor can tell how far the constructor got.
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDAExclusiveArea *adminEA = nullptr;
  REDADatabase *database = nullptr;
  REDAExclusiveArea *tableEA = nullptr;
  REDAExclusiveArea *recordEA = nullptr;
  REDACursorPerWorker *cursors = nullptr;
  bool ok = false;

  // Builds the database and fills the table. A failed step returns early with ok still false
  // instead of throwing, so the destructor runs and releases what was made.
  explicit Fixture(int32_t count) {
    factory = REDAWorkerFactory_new(16);
    worker = REDAWorkerFactory_createWorker(factory, "bench");
    adminEA = REDAWorkerFactory_createExclusiveArea(factory, 50);
    REDADatabaseProperty property = REDA_DATABASE_PROPERTY_DEFAULT;
    // The skip-list level limit is derived from the record count, so that the index suits each
    // table size measured.
    property.maxSkiplistLevel = static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(count));
    property.initialRecordCount = count;
    database = REDADatabase_new(factory, adminEA, &property, worker);
    if (database == nullptr) {
      return;
    }
    tableEA = REDADatabase_createExclusiveArea(database, 10, worker);
    recordEA = REDADatabase_createExclusiveArea(database, 40, worker);
    REDAOrderedDataType key, rw;
    REDAOrderedDataType_define(&key, 4, 4, &REDAOrderedDataType_compareUInt, nullptr);
    REDAOrderedDataType_define(&rw, sizeof(Payload), alignof(Payload), &REDAOrderedDataType_compareUInt, nullptr);
    REDAFastBufferPoolGrowthProperty growth = {count, -1, -1};
    REDAWeakReference reference{};
    if (!REDADatabase_createTable(database, &reference, "bench", &key, nullptr, &rw, nullptr, tableEA, nullptr,
                                  nullptr, nullptr, nullptr, &growth, nullptr, worker)) {
      return;
    }
    cursors = REDADatabase_createCursorPerWorker(database, &reference);
    REDACursor *c = cursor();
    if (c == nullptr || !REDACursor_start(c, nullptr) || !REDACursor_lockTable(c, nullptr)) {
      return;
    }
    Payload payload = {{1, 2, 3, 4, 5, 6, 7, 8}};
    for (int32_t i = 0; i < count; ++i) {
      // Keys are even: a count of 1000 gives 0 to 1998. The benchmark draws its keys by the same
      // rule and so looks up only existing records.
      uint32_t k = static_cast<uint32_t>(i) * 2;
      if (!REDACursor_assertAndReplaceRecord(c, nullptr, nullptr, nullptr, &k, nullptr, &payload, recordEA)) {
        // The cursor is finished on this path as well, because the destructor starts the same
        // cursor again to remove the table.
        REDACursor_finish(c);
        return;
      }
    }
    REDACursor_finish(c);
    ok = true;
  }

  // Fetches the cursor that belongs to this worker. It dereferences cursors, so that member must
  // be set first; the destructor checks it before calling.
  REDACursor *cursor() { return static_cast<REDACursor *>(REDAWorker_assertObject(worker, cursors->_objectPerWorker)); }

  // Takes things down in reverse order of dependence: the table through a cursor, then the
  // cursors, the areas and the database, and last the factory that the worker and the admin area
  // came from. If no database was made, only the factory's own objects are released.
  ~Fixture() {
    if (database != nullptr) {
      if (cursors != nullptr) {
        REDACursor *c = cursor();
        if (c != nullptr && REDACursor_start(c, nullptr)) {
          if (REDACursor_lockTable(c, nullptr)) {
            REDACursor_removeTable(c, nullptr, nullptr);
          }
          // Pairs with the successful start, whether or not the table could be locked.
          REDACursor_finish(c);
        }
        REDADatabase_destroyCursorPerWorker(database, cursors, worker);
      }
      REDADatabase_destroyExclusiveArea(database, tableEA, worker);
      REDADatabase_destroyExclusiveArea(database, recordEA, worker);
      REDADatabase_cleanup(database, nullptr, worker);
      REDADatabase_delete(database, worker);
    }
    REDAWorkerFactory_destroyExclusiveArea(factory, adminEA);
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }
};

void BM_GotoKeyEqualAndRead(benchmark::State &state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  Fixture fixture(count);
  // Without this check the loop would time lookups in an incomplete table.
  if (!fixture.ok) {
    state.SkipWithError("table setup failed");
    return;
  }
  REDACursor *c = fixture.cursor();
  std::mt19937 random(12345);
  std::vector<uint32_t> keys(4096);
  for (uint32_t &k : keys) {
    // The remainder keeps the index below count, and doubling turns it into a stored key. For a
    // count of 1000, a draw of 2357 gives index 357 and key 714. Drawing the keys beforehand keeps
    // the generator out of the timed loop.
    k = static_cast<uint32_t>(random() % static_cast<uint32_t>(count)) * 2;
  }
  size_t next = 0;
  uint64_t found = 0;
  for (auto _ : state) {
    REDACursor_start(c, nullptr);
    if (REDACursor_gotoKeyEqual(c, nullptr, &keys[next])) {
      Payload copy;
      // Adds up the results of the copies, so that a run in which none succeeded can be told apart
      // afterwards.
      found += static_cast<uint64_t>(REDACursor_copyReadWriteArea(c, nullptr, &copy, sizeof copy, 0, 1));
      benchmark::DoNotOptimize(copy);
    }
    REDACursor_finish(c);
    // The mask wraps the index only because the number of keys, 4096, is a power of two: 4095 + 1
    // = 4096, and 4096 & 4095 = 0. Another size would need a remainder or a compare.
    next = (next + 1) & (keys.size() - 1);
  }
  // Reports an error only if no copy at all succeeded; single misses go unnoticed.
  if (found == 0) {
    state.SkipWithError("no record found");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GotoKeyEqualAndRead)->Arg(1000)->Arg(100000)->Arg(1000000);

}  // namespace
