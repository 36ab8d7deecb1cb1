#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "containers/tests/log_capture.h"
#include "containers/tests/worker_fixture.h"
#include "containers/worker.h"

namespace {

using namespace std::chrono_literals;

// Generous: only a hang fails these waits.
constexpr auto kHang = 20s;

class WorkerConcurrencyTest : public korvane::test::WorkerFactoryFixture {};

// While another thread holds a level-10 area, a worker at level 20 that asks for it is refused at
// once rather than waiting for the holder.
TEST_F(WorkerConcurrencyTest, RefusedEntryNeverBlocksWhileAnotherThreadHoldsTheArea) {
  korvane::test::ContainersLogCapture log;
  REDAExclusiveArea *ten = area(10);
  REDAExclusiveArea *twenty = area(20);
  REDAWorker *holder = REDAWorkerFactory_createWorker(factory, "holder");
  REDAWorker *asker = REDAWorkerFactory_createWorker(factory, "asker");

  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> releaseFuture = release.get_future().share();
  std::thread t([&] {
    EXPECT_EQ(1, REDAWorker_enterExclusiveArea(holder, nullptr, ten));
    entered.set_value();
    releaseFuture.wait();
    EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(holder, nullptr, ten));
  });
  entered.get_future().wait();

  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(asker, nullptr, twenty));
  auto attempt = std::async(std::launch::async, [&] {
    int32_t reason = 0;
    const int result = REDAWorker_enterExclusiveArea(asker, &reason, ten);
    return std::make_pair(result, reason);
  });
  const bool returned = attempt.wait_for(kHang) == std::future_status::ready;
  release.set_value();
  t.join();
  ASSERT_TRUE(returned) << "a refused entry blocked";
  const auto [result, reason] = attempt.get();
  EXPECT_EQ(0, result);
  EXPECT_EQ(REDA_WORKER_FAIL_REASON_LEVEL, reason);
  EXPECT_TRUE(log.contains("worker asker deadlock risk: cannot enter"));
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(asker, nullptr, twenty));
}

// A second worker waits for the holder's last leave, not its first.
TEST_F(WorkerConcurrencyTest, SecondWorkerBlocksUntilTheLastLeave) {
  REDAExclusiveArea *ea = area(5);
  REDAWorker *first = REDAWorkerFactory_createWorker(factory, "first");
  REDAWorker *second = REDAWorkerFactory_createWorker(factory, "second");
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(first, nullptr, ea));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(first, nullptr, ea));

  std::atomic<int> stage{0};  // 1: first left once; 2: first left for the last time
  std::atomic<int> seenAtEntry{-1};
  std::promise<void> started;
  std::thread t([&] {
    started.set_value();
    ASSERT_EQ(1, REDAWorker_enterExclusiveArea(second, nullptr, ea));
    seenAtEntry.store(stage.load());
    EXPECT_EQ(second, ea->_workerInEA.load());
    EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(second, nullptr, ea));
  });
  started.get_future().wait();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(-1, seenAtEntry.load());
  stage.store(1);
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(first, nullptr, ea));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(-1, seenAtEntry.load()) << "entered while the area was still held";
  stage.store(2);
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(first, nullptr, ea));
  t.join();
  EXPECT_EQ(2, seenAtEntry.load());
}

// An entry that finds the area's bookkeeping corrupted after taking its mutex gives the mutex back:
// the area stays free for every other thread.
TEST_F(WorkerConcurrencyTest, EntryRefusedAfterTheMutexWasTakenGivesItBack) {
  korvane::test::ContainersLogCapture log;
  REDAExclusiveArea *ea = area(5);
  REDAWorker *w = REDAWorkerFactory_createWorker(factory, "w");
  ea->_enteredCount = 1;  // counted as entered, but held by no worker
  EXPECT_EQ(0, REDAWorker_enterExclusiveArea(w, nullptr, ea));
  EXPECT_TRUE(log.contains("!EA (workerInEA == NULL)"));
  EXPECT_EQ(0, w->_currentLevel);
  EXPECT_EQ(0, w->_inEA._size);
  ea->_enteredCount = 0;

  // The mutex is recursive, so only another thread can tell whether it was left held.
  int tryLock = -1;
  std::thread other([&] {
    tryLock = pthread_mutex_trylock(&ea->_mutex->mutex);
    if (tryLock == 0) {
      pthread_mutex_unlock(&ea->_mutex->mutex);
    }
  });
  other.join();
  EXPECT_EQ(0, tryLock) << "the refused entry kept the area's mutex";
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w, nullptr, ea));
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w, nullptr, ea));
}

// Many workers nesting two areas in level order keep the guarded data consistent.
TEST_F(WorkerConcurrencyTest, NestedAreasExcludeEachOtherUnderLoad) {
  REDAExclusiveArea *low = area(10);
  REDAExclusiveArea *high = area(20);
  REDAAtomicLongLong counter;
  ASSERT_EQ(1, REDAAtomicLongLong_initialize(&counter, high));
  constexpr int kThreads = 6;
  constexpr int kRounds = 2000;
  int64_t plain = 0;  // guarded by low
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      REDAWorker *w = REDAWorkerFactory_createWorker(factory, ("w" + std::to_string(i)).c_str());
      for (int r = 0; r < kRounds; ++r) {
        int64_t v = 0;
        if (!REDAWorker_enterExclusiveArea(w, nullptr, low) || !REDAWorker_enterExclusiveArea(w, nullptr, low)) {
          ++failures;
          continue;
        }
        ++plain;
        if (!REDAAtomicLongLong_increment(&counter, &v, w)) {  // enters high inside low
          ++failures;
        }
        if (!REDAWorker_leaveExclusiveArea(w, nullptr, low) || !REDAWorker_leaveExclusiveArea(w, nullptr, low)) {
          ++failures;
        }
      }
      EXPECT_EQ(0, w->_currentLevel);
      REDAWorkerFactory_destroyWorker(factory, w);
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(kThreads * kRounds, plain);
  EXPECT_EQ(kThreads * kRounds, counter._value);
}

// Each thread gets a worker of its own from the registry; workers come and go under the factory's
// mutex.
TEST(WorkerPerThreadConcurrencyTest, EveryThreadHasItsOwnWorker) {
  REDAWorkerPerThread *registry = REDAWorkerPerThread_new(nullptr);
  ASSERT_NE(nullptr, registry);
  constexpr int kThreads = 8;
  std::vector<REDAWorker *> seen(kThreads, nullptr);
  std::vector<std::string> names(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      REDAWorker *w = REDAWorkerPerThread_getWorker(registry);
      seen[i] = w;
      names[i] = w != nullptr ? w->_name : "";
      EXPECT_EQ(w, REDAWorkerPerThread_getWorker(registry));
      ready.fetch_add(1);
      while (ready.load() < kThreads) {  // all alive at once, so no identifier is reused
        std::this_thread::yield();
      }
      if (i % 2 == 0) {
        REDAWorkerPerThread_deleteWorker(registry);
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  std::set<REDAWorker *> distinct(seen.begin(), seen.end());
  std::set<std::string> distinctNames(names.begin(), names.end());
  EXPECT_EQ(static_cast<size_t>(kThreads), distinct.size());
  EXPECT_EQ(static_cast<size_t>(kThreads), distinctNames.size());
  EXPECT_EQ(0u, distinct.count(nullptr));
  EXPECT_EQ(kThreads / 2, REDAWorkerFactory_getWorkerCount(registry->_factory));
  REDAWorkerPerThread_delete(registry);  // frees the workers of the threads that kept theirs
}

}  // namespace
