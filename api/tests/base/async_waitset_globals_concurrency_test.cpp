// The asynchronous wait-set globals under concurrent use: first uses from many threads make one
// worker registry and one key, and pool threads take, mark and give back their workers while
// application threads unregister, without a data race.
#include "api/base/async_waitset_globals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_pair_fixture.h"

namespace korvane::test {
namespace {

using AsyncWaitSetGlobalsConcurrencyTest = FactoryPairTest;

TEST_F(AsyncWaitSetGlobalsConcurrencyTest, ConcurrentFirstUsesMakeOneRegistry) {
  constexpr size_t THREADS = 16;
  // Sized before the threads start, so each thread writes only its own slot and no lock is needed.
  std::vector<DDS_AsyncWaitSetGlobals *> seen(THREADS, nullptr);
  std::vector<REDAWorkerPerThread *> registries(THREADS, nullptr);
  // Holds the threads in a spin until all have been created, so that their first calls overlap
  // instead of running one after another.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < THREADS; ++i) {
    // The index is captured by value because the loop variable changes while the threads run.
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = DDS_AsyncWaitSetGlobals_get_instance();
      if (seen[i] != nullptr) {
        registries[i] = seen[i]->_workerPerThread;
        EXPECT_NE(nullptr, DDS_AsyncWaitSetGlobals_getWorker(seen[i]));
        // Each thread gives back its own worker before it ends.
        DDS_AsyncWaitSetGlobals_deleteWorker(seen[i]);
      }
    });
  }
  go = true;
  for (std::thread &t : threads) t.join();
  // The slots are read after the joins, which make the threads' writes visible here.
  for (size_t i = 0; i < THREADS; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(nullptr, seen[i]);
    EXPECT_EQ(seen[0], seen[i]);
    EXPECT_EQ(registries[0], registries[i]);
  }
  EXPECT_TRUE(seen[0]->_keyCreated);
}

TEST_F(AsyncWaitSetGlobalsConcurrencyTest, PoolThreadsAndApplicationThreadsUnregisterSideBySide) {
  ApiLogCapture log;
  DDS_AsyncWaitSetGlobals *g = DDS_AsyncWaitSetGlobals_get_instance();
  ASSERT_NE(g, nullptr);
  constexpr int THREADS = 8, ROUNDS = 50;
  std::atomic<int> refused{0}, accepted{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    // Even-numbered threads play pool threads and odd ones application threads, four of each.
    const bool pool = i % 2 == 0;
    threads.emplace_back([&, pool] {
      // Only the address matters: a non-null mark makes the thread count as a pool thread. It
      // lives on this thread's stack, so the mark is cleared before the thread ends.
      int record = 0;
      for (int r = 0; r < ROUNDS; ++r) {
        REDAWorker *dds = DDS_AsyncWaitSetGlobals_getDdsWorker(g);
        REDAWorker *own = DDS_AsyncWaitSetGlobals_getWorker(g);
        EXPECT_NE(nullptr, dds);
        EXPECT_NE(nullptr, own);
        if (pool) DDS_AsyncWaitSetGlobals_setThreadSpecific(g, &record);
        (DDS_AsyncWaitSetGlobals_unregisterThread(g) == DDS_RETCODE_OK ? accepted : refused)++;
        // A refused unregistering leaves the thread's own worker in place, so a pool thread clears
        // its mark and deletes that worker itself. For application threads the accepted call has
        // already removed it.
        if (pool) {
          DDS_AsyncWaitSetGlobals_setThreadSpecific(g, nullptr);
          DDS_AsyncWaitSetGlobals_deleteWorker(g);
        }
        // Both kinds of thread return this worker explicitly, because unregistering from the
        // globals does not take it.
        DDS_AsyncWaitSetGlobals_deleteDdsWorkerI(g, dds);
      }
    });
  }
  for (std::thread &t : threads) t.join();
  // Four threads of each kind run 50 rounds, so exactly 200 calls are refused and 200 accepted;
  // any other split means that a mark was missed or seen by the wrong thread.
  EXPECT_EQ(THREADS / 2 * ROUNDS, refused.load());
  EXPECT_EQ(THREADS / 2 * ROUNDS, accepted.load());
}

}  // namespace
}  // namespace korvane::test
