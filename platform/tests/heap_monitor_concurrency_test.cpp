/*
 * Runs the heap monitor under several threads that allocate, grow and release blocks through their
 * own contexts, then compares the global totals. The totals are exact because monitoring starts
 * with no block outstanding and is read after all threads have joined.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/heap_monitor.h"

namespace {

// Threads labelling their allocations with their own topics while others allocate and release:
// the statistics add up and every record goes away with its block.
TEST(HeapMonitorConcurrency, ThreadsAllocateWithTheirOwnContexts) {
  ASSERT_EQ(0, QEXOsapiHeap_g_outstandingAllocations.load());
  ASSERT_EQ(1, QEXOsapiHeap_enableMonitoring());
  constexpr int kThreads = 4;
  constexpr int kRounds = 500;
  std::vector<std::thread> threads;
  std::vector<int> distinctContexts(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &distinctContexts] {
      QEXOsapiHeapContext *ctx = QEXOsapiHeap_getContext();
      if (ctx == nullptr) {
        // An early return leaves this thread's entry at 0, which is reported after the join.
        return;
      }
      distinctContexts[t] = 1;
      // Threads 0 and 2 use equal topic text from separate strings, as do 1 and 3.
      std::string topic = "topic" + std::to_string(t % 2);
      for (int i = 0; i < kRounds; ++i) {
        ctx->topic_name = (i % 3 == 0) ? topic.c_str() : nullptr;
        char *s = nullptr;
        int *a = nullptr;
        QEXOsapiHeap_allocateString(&s, static_cast<size_t>(i % 17));
        QEXOsapiHeap_allocateArray(&a, 4, "int");
        QEXOsapiHeap_reallocateArray(&a, 64, "int");
        QEXOsapiHeap_freeString(s);
        QEXOsapiHeap_freeArray(a);
      }
      // The context must not keep a pointer into topic, which ends with this function.
      ctx->topic_name = nullptr;
      QEXOsapiHeap_deleteThreadContext();
    });
  }
  for (std::thread &th : threads) {
    th.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(1, distinctContexts[t]) << "thread " << t << " got no context";
  }
  QEXOsapiHeapStat st;
  QEXOsapiHeap_statGet(&st);
  EXPECT_EQ(0, st.currentUsage);
  // A reallocation counts as a release plus an allocation, so each round makes three of both: 4 *
  // 500 * 3 = 6000. Ids start at 1, which makes the next one 6001.
  EXPECT_EQ(kThreads * kRounds * 3, st.allocCount);
  EXPECT_EQ(kThreads * kRounds * 3, st.freeCount);
  EXPECT_EQ(kThreads * kRounds * 3 + 1, st.nextBlockId);
  EXPECT_GE(st.highWatermark, 256);
  QEXOsapiHeap_disableMonitoring();
  EXPECT_FALSE(QEXOsapiHeap_g_monitoringEnabled.load());
}

}  // namespace
