// The per-worker timing records: one zeroed record per worker thread, the gate of the level and
// submodule bits, and the descriptor read by workers while it is made and destroyed.
#include "presentation/values/worker_stat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Checks the process-wide descriptor behind the per-worker timing records against a real worker
// factory. Each test starts with a new factory and a main worker, initializes the descriptor
// through that factory, and then looks at the gate, the records or the global pointer. Log bitmaps
// are global too, so they are saved before a test and put back after it. The descriptor is
// finalized while its factory and worker still exist, and the factory is deleted last.
class PresWorkerStatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = REDAWorkerFactory_new(32);
    ASSERT_NE(nullptr, factory_);
    worker_ = REDAWorkerFactory_createWorker(factory_, "main");
    PRESLog_getBitmaps(&sub_, &inst_);
  }
  void TearDown() override {
    PRESLog_setBitmaps(sub_, inst_);
    PRESWorkerStat_finalize(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }
  REDAWorker *newWorker() {
    // Test threads call this at the same time, so the lock lets one createWorker at a time run on
    // the shared factory.
    std::lock_guard<std::mutex> g(mutex_);
    return REDAWorkerFactory_createWorker(factory_, "stat");
  }
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  std::mutex mutex_;
  uint32_t sub_ = 0, inst_ = 0;
};

TEST_F(PresWorkerStatTest, OnlyWithTheDescriptorAndBothMaskBits) {
  // Both mask bits are on from here, so the missing descriptor alone must keep the gate shut.
  PRESLog_setBitmaps(0xFFFFFFFFu, inst_ | PRESLog_LEVEL_STATISTICS);
  EXPECT_FALSE(PRESWorkerStat_isEnabled());  // no descriptor yet
  ASSERT_EQ(1, PRESWorkerStat_initialize(factory_));
  REDAObjectPerWorker *made = PRESWorkerStat_g_objectPerWorker.load();
  EXPECT_EQ(1, PRESWorkerStat_initialize(factory_));
  EXPECT_EQ(made, PRESWorkerStat_g_objectPerWorker.load());  // made once
  EXPECT_TRUE(PRESWorkerStat_isEnabled());
  // Clears one submodule bit and keeps the level; the next call does the reverse, so each bit is
  // shown to be needed by itself.
  PRESLog_setBitmaps(0xFFFFFFFFu & ~PRESLog_SUBMODULE_PS_SERVICE, inst_ | PRESLog_LEVEL_STATISTICS);
  EXPECT_FALSE(PRESWorkerStat_isEnabled());
  PRESLog_setBitmaps(0xFFFFFFFFu, inst_ & ~PRESLog_LEVEL_STATISTICS);
  EXPECT_FALSE(PRESWorkerStat_isEnabled());
  PRESWorkerStat_finalize(factory_, worker_);
  EXPECT_EQ(nullptr, PRESWorkerStat_g_objectPerWorker.load());
  // And again after a finalize, for a later factory.
  EXPECT_EQ(1, PRESWorkerStat_initialize(factory_));
  EXPECT_NE(nullptr, PRESWorkerStat_g_objectPerWorker.load());
}

TEST_F(PresWorkerStatTest, EachWorkerThreadGetsItsOwnZeroedRecord) {
  ASSERT_EQ(1, PRESWorkerStat_initialize(factory_));
  constexpr int kThreads = 8;
  std::vector<PRESWorkerStat *> records(kThreads, nullptr);
  std::vector<std::thread> threads;
  std::atomic<int> zeroed{0};
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop goes on changing i while the thread runs.
    threads.emplace_back([&, i] {
      REDAWorker *w = newWorker();
      REDAObjectPerWorker *d = PRESWorkerStat_g_objectPerWorker.load(std::memory_order_acquire);
      auto *stat = static_cast<PRESWorkerStat *>(REDAWorker_assertObject(w, d));
      // An early return leaves this thread's slot null, which the checks after the join report.
      if (stat == nullptr) return;
      const PRESWorkerStat zero{};
      if (memcmp(stat, &zero, sizeof(zero)) == 0) zeroed.fetch_add(1);
      for (int r = 0; r < 1000; ++r) {
        // The thread's index goes into frac: thread 3 ends with {999, 3}, and a record shared with
        // another thread could show that thread's index instead.
        stat->writeRequested = QEXNtpTime{r, static_cast<uint32_t>(i)};
        stat->remoteWriterQueueAdd = stat->writeRequested;
      }
      // The vector has its full size beforehand and each thread writes its own slot, so no lock is
      // needed.
      records[i] = stat;
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(kThreads, zeroed.load());
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_NE(nullptr, records[i]);
    EXPECT_EQ(static_cast<uint32_t>(i), records[i]->writeRequested.frac);
    for (int j = 0; j < i; ++j) EXPECT_NE(records[i], records[j]);
  }
}

TEST_F(PresWorkerStatTest, DescriptorMadeOnceWhileOtherThreadsLookAtIt) {
  std::atomic<bool> stop{false};
  std::atomic<int> seen{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        if (PRESWorkerStat_g_objectPerWorker.load(std::memory_order_acquire) != nullptr) seen.fetch_add(1);
      }
    });
  }
  std::vector<std::thread> makers;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i) {
    // A call that finds the descriptor already made also returns 1, so four makers add up to 4.
    makers.emplace_back([&] { ok.fetch_add(PRESWorkerStat_initialize(factory_)); });
  }
  for (std::thread &t : makers) t.join();
  // Readers loop until this is set, so joining them first would hang.
  stop = true;
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(4, ok.load());
  EXPECT_NE(nullptr, PRESWorkerStat_g_objectPerWorker.load());
}

}  // namespace
