// Several workers insert, change, remove and walk the records of one table while another worker
// cleans the database up; every record inserted is finalized exactly once, and no reader ever sees
// a record whose memory was reused.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "containers/tests/database_fixture.h"
#include "testsupport/test_env.h"

namespace korvane::test {
namespace {

// Workers draw keys from 0 to 47, so they keep colliding on the same records. The per-key vectors
// below have this length and are indexed by the key itself.
constexpr uint32_t KEY_COUNT = 48;

// One per worker thread. A thread writes only to its own element and the test reads it after the
// join, which is why plain integers are enough.
struct ThreadResult {
  // Counts inserts that made a new record; replacing an existing one leaves the count alone.
  std::vector<int> inserted = std::vector<int>(KEY_COUNT, 0);
  int removed = 0;
  int walks = 0;
  int acceptedCopies = 0;
  std::vector<std::string> errors;
};

class DatabaseStressTest : public DatabaseTest {
 protected:
  // Runs one random operation per iteration, on a cursor that is started and finished within it. A
  // cursor that fails to start ends the whole run of this worker; other failures are recorded and
  // the loop goes on.
  void mutate(TestTable *t, REDAWorker *w, uint64_t seed, int iterations, ThreadResult *result) {
    std::mt19937_64 random(seed);
    std::vector<REDAWeakReference> references(KEY_COUNT);
    auto fail = [&](const std::string &what) { result->errors.push_back(what); };
    for (int i = 0; i < iterations; ++i) {
      uint32_t key = static_cast<uint32_t>(random() % KEY_COUNT);
      REDACursor *c = cursorOf(t, w);
      if (c == nullptr || !REDACursor_start(c, nullptr)) {
        fail("start");
        return;
      }
      switch (random() % 5) {
        case 0: {  // insert or replace
          TestReadOnlyArea ro = {key, key * 3u};
          TestReadWriteArea rw;
          // All eight words get the iteration number, while the change in place also sets the top
          // bit. Iteration 7 writes 7 here and 0x80000007 there, so a copy that mixes the two
          // shows unequal words.
          for (uint32_t &word : rw.words) {
            word = static_cast<uint32_t>(i);
          }
          int exists = -1;
          REDAWeakReference wr{};
          if (!REDACursor_lockTable(c, nullptr) ||
              !REDACursor_assertAndReplaceRecord(c, nullptr, &exists, &wr, &key, &ro, &rw, recordEA_)) {
            fail("insert");
          } else {
            // Kept for replaced records too. It may go stale when another worker removes the
            // record, which the resolving case allows for.
            references[key] = wr;
            if (exists == 0) {
              ++result->inserted[key];
            }
          }
          break;
        }
        case 1: {  // remove
          int alreadyRemoved = -1;
          // Not finding the key is normal here, since it may have been removed before or never
          // inserted.
          if (REDACursor_lockTable(c, nullptr) && REDACursor_gotoKeyEqual(c, nullptr, &key)) {
            if (!REDACursor_removeRecord(c, nullptr, &alreadyRemoved)) {
              fail("remove");
            } else if (alreadyRemoved == 0) {
              ++result->removed;
            }
          }
          break;
        }
        case 2: {  // change in place
          if (REDACursor_gotoKeyEqual(c, nullptr, &key)) {
            auto *area = static_cast<TestReadWriteArea *>(REDACursor_modifyReadWriteArea(c, nullptr));
            if (area == nullptr) {
              fail("modify");
            } else {
              for (uint32_t &word : area->words) {
                word = static_cast<uint32_t>(i) | 0x80000000u;
              }
              REDACursor_finishReadWriteArea(c);
            }
          }
          break;
        }
        case 3: {  // resolve a reference this worker made
          // The manager is null until this worker has inserted the key. A reference that no longer
          // resolves is accepted; only one that leads to a different key is an error.
          if (references[key]._manager != nullptr && REDACursor_gotoWeakReference(c, nullptr, &references[key]) &&
              *static_cast<const uint32_t *>(REDACursor_getKey(c)) != key) {
            fail("reference led to another record");
          }
          break;
        }
        default: {  // walk without any lock
          uint32_t previous = 0;
          // Needed because key 0 is valid: compared with the initial 0 in previous, it would be
          // reported as out of order.
          bool first = true;
          REDACursor_gotoTop(c);
          while (REDACursor_gotoNext(c)) {
            uint32_t k = *static_cast<const uint32_t *>(REDACursor_getKey(c));
            const auto *ro = static_cast<const TestReadOnlyArea *>(REDACursor_getReadOnlyArea(c));
            if (ro->keyCopy != k || ro->tag != k * 3u) {
              fail("read-only area does not match its key");
            }
            if (!first && k <= previous) {
              fail("walk out of order");
            }
            TestReadWriteArea copy;
            // A refused copy is no error, but its buffer is uninitialized and must not be read.
            if (REDACursor_copyReadWriteArea(c, nullptr, &copy, sizeof copy, 0, 1)) {
              ++result->acceptedCopies;
              for (uint32_t word : copy.words) {
                if (word != copy.words[0]) {
                  fail("torn copy accepted");
                }
              }
            }
            previous = k;
            first = false;
          }
          ++result->walks;
        }
      }
      // The cases leave by break even after a failure, so this runs for every cursor that was
      // started.
      REDACursor_finish(c);
    }
  }
};

TEST_F(DatabaseStressTest, InsertRemoveWalkAndCleanupFinalizeEveryRecordOnce) {
  const uint64_t baseSeed = seed();
  TestTable *t = makeTable("stress", WITH_BOTH);
  constexpr int THREADS = 4;
  constexpr int ITERATIONS = 20000;
  std::vector<REDAWorker *> workers;
  for (int i = 0; i < THREADS; ++i) {
    workers.push_back(newWorker(("mutator " + std::to_string(i)).c_str()));
  }
  REDAWorker *cleaner = newWorker("cleaner");

  std::atomic<bool> stop{false};
  std::atomic<int> cleanups{0};
  std::atomic<int> failedCleanups{0};
  std::thread cleanerThread([&] {
    while (!stop.load()) {
      if (REDADatabase_cleanup(database_, nullptr, cleaner)) {
        ++cleanups;
      } else {
        ++failedCleanups;
      }
      std::this_thread::yield();
    }
  });
  // Sized before the threads start, because each thread keeps a pointer to its element and growth
  // would move them.
  std::vector<ThreadResult> results(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] { mutate(t, workers[i], baseSeed + static_cast<uint64_t>(i), ITERATIONS, &results[i]); });
  }
  for (auto &th : threads) {
    th.join();
  }
  // Set only after the mutators have joined, so cleanup overlaps their whole run.
  stop = true;
  cleanerThread.join();

  int inserted = 0;
  int removed = 0;
  std::vector<int> insertedPerKey(KEY_COUNT, 0);
  for (const ThreadResult &r : results) {
    for (const std::string &e : r.errors) {
      ADD_FAILURE() << e;
    }
    for (uint32_t k = 0; k < KEY_COUNT; ++k) {
      insertedPerKey[k] += r.inserted[k];
      inserted += r.inserted[k];
    }
    removed += r.removed;
    EXPECT_GT(r.walks, 0);
  }
  EXPECT_GT(cleanups.load(), 0);
  EXPECT_GT(inserted, 0);
  EXPECT_GT(removed, 0);
  EXPECT_GT(results[0].acceptedCopies, 0);
  EXPECT_EQ(0, failedCleanups.load());
  // Removed records may still wait for a cleanup, so the total can lag behind. A higher total
  // would mean a record was finalized twice or while still present.
  EXPECT_LE(t->finalized.total(), removed);

  // What is left goes with the table.
  int remaining = static_cast<int>(keys(t).size());
  // With 100 new records and 60 counted removals, 40 keys must be left.
  EXPECT_EQ(inserted, removed + remaining);
  // Only the database's table goes here. The counter stays readable until teardown, where the
  // second call returns at once.
  destroyTable(t);
  ASSERT_EQ(1, t->finalized.tableCount());
  EXPECT_EQ(removed + remaining, t->finalized.total());
  for (uint32_t k = 0; k < KEY_COUNT; ++k) {
    // Checked per key because a lost finalization of one key and a double one of another would
    // cancel out in the total.
    EXPECT_EQ(insertedPerKey[k], t->finalized.recordCount(k)) << "key " << k;
  }
  EXPECT_FALSE(t->finalized.corrupted);
}

}  // namespace
}  // namespace korvane::test
