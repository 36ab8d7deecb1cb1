/*
 * Runs four threads that each fill, thin out and clear a list of their own, while the lists draw
 * their nodes from one shared allocator. After the joins each pool in use must report no buffer in
 * use, and then the allocator is deleted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/ordered_data_type.h"
#include "containers/skiplist_default_allocator.h"

namespace {

// Lists guarded by different locks share one thread-safe allocator: nodes are made and given back
// on several threads at once.
TEST(SkiplistConcurrency, TheSafeAllocatorServesListsOnSeveralThreads) {
  REDASkiplistDescription desc{};
  ASSERT_EQ(1, REDASkiplist_newDefaultAllocatorSafe(&desc, 10, 4));
  constexpr int THREADS = 4;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      // Keys and list belong to one thread and need no lock; the description and its pools are
      // what the threads share.
      std::vector<uint32_t> keys(500);
      REDASkiplist list{};
      if (!REDASkiplist_init(&list, &desc, REDAOrderedDataType_compareUInt, nullptr, 0, 0)) {
        failures.fetch_add(1);
        return;
      }
      for (int round = 0; round < 20; ++round) {
        for (uint32_t i = 0; i < keys.size(); ++i) {
          keys[i] = i;
          if (REDASkiplist_assertNodeEA(&list, nullptr, &keys[i], 0, 0) == nullptr) {
            failures.fetch_add(1);
          }
        }
        for (uint32_t i = 0; i < keys.size(); i += 2) {
          // Gives back 250 of the 500 nodes one by one; clear returns the other 250, so the next
          // round starts empty.
          REDASkiplist_freeNode(&list, REDASkiplist_removeNodeEA(&list, &keys[i]));
        }
        REDASkiplist_clear(&list);
      }
      REDASkiplist_finalize(&list);
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_EQ(0, failures.load());
  auto *param = static_cast<REDASkiplistDefaultAllocatorParameter *>(desc.nodeCreateParam);
  // Level 10 is included because the list heads are nodes of the maximum level.
  for (int level = 0; level <= 10; ++level) {
    if (param->poolArray[level] == nullptr) {
      continue;  // no node of this level was ever asked for
    }
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(param->poolArray[level], &info);
    EXPECT_EQ(0, info.buffersInUse) << level;
  }
  REDASkiplist_deleteDefaultAllocatorSafe(&desc);
}

}  // namespace
