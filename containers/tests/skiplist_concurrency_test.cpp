/*
 * Runs one writer thread against lock-free readers, first on a plain and then on a hashed skip
 * list, and checks that the readers meet no broken order and miss no lasting key. The even keys go
 * in before the threads start and the writer changes only odd ones, so a full walk must count 1000
 * even keys. The threads report through atomic counters, which the main thread checks after
 * joining. Removed nodes are given back after the joins, then the list itself, and the allocator's
 * live count must end at zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "containers/hashed_skiplist.h"
#include "containers/ordered_data_type.h"
#include "containers/skiplist.h"
#include "containers/tests/skiplist_test_allocator.h"
#include "testsupport/test_env.h"

namespace {

constexpr uint32_t KEYS = 2000;

// Walks the list without the writer's lock: every key must come in strictly ascending order, and
// every key that stays in the list for the whole walk must be met. Returns false on a violation.
bool walkIsConsistent(REDASkiplist *list, uint32_t *evenSeen) {
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(list, &node);
  // Signed and wider than a key, so that -1 lies below key 0 and a first node with key 0 passes
  // the strict comparison.
  int64_t previous = -1;
  uint32_t even = 0;
  while (REDASkiplist_gotoNextNode(list, &node)) {
    const uint32_t key = *static_cast<const uint32_t *>(node->userData);
    if (static_cast<int64_t>(key) <= previous) {
      // Leaves evenSeen as it was; the caller tests the result first, so the missing count does no
      // harm.
      return false;
    }
    previous = key;
    even += (key % 2 == 0) ? 1 : 0;
  }
  *evenSeen = even;
  return true;
}

// One writer inserts and removes the odd keys while readers walk and search without a lock; the
// even keys stay in the list throughout. Removed nodes are kept until the readers have stopped.
TEST(SkiplistConcurrency, LockFreeReadersWalkInOrderWhileOneWriterChangesTheList) {
  // The nodes point into this vector (userData is &keys[i]), so it has its full size from the
  // start and must not be resized while the list lives.
  std::vector<uint32_t> keys(KEYS);
  for (uint32_t i = 0; i < KEYS; ++i) {
    keys[i] = i * 3u;  // the parity of i is that of the key
  }
  korvane::test::SkiplistTestAllocator allocator;
  REDASkiplistDescription desc{};
  // For 2000 keys the optimum is 11, since 2^11 = 2048 is the first power of two that is large
  // enough.
  allocator.describe(&desc, static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(KEYS)), false);
  REDASkiplist list{};
  ASSERT_EQ(1, REDASkiplist_init(&list, &desc, REDAOrderedDataType_compareUInt, nullptr, 0, 0));
  for (uint32_t i = 0; i < KEYS; i += 2) {
    ASSERT_NE(nullptr, REDASkiplist_assertNodeEA(&list, nullptr, &keys[i], 0, 0));
  }

  std::atomic<bool> stop{false};
  std::atomic<int> violations{0};
  std::atomic<int64_t> walks{0};
  std::vector<REDASkiplistNode *> removed;
  const uint64_t seed = korvane::test::seed();

  std::thread writer([&] {
    std::mt19937_64 rng(seed);
    for (int step = 0; step < 60000; ++step) {
      // The remainder is 0 to 999, so i is odd, from 1 to 1999: a remainder of 7 gives index 15
      // and key 45. The key may be present or not; inserting a present one returns its node,
      // removing an absent one returns null.
      const uint32_t i = static_cast<uint32_t>(rng() % (KEYS / 2)) * 2 + 1;
      if (rng() % 2 == 0) {
        REDASkiplist_assertNodeEA(&list, nullptr, &keys[i], 0, 0);
      } else if (REDASkiplistNode *node = REDASkiplist_removeNodeEA(&list, &keys[i])) {
        // Not freed here, because a reader may still stand on this node and follow its links.
        removed.push_back(node);
      }
    }
    stop.store(true);
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&, r] {
      std::mt19937_64 rng(seed + 1 + static_cast<uint64_t>(r));
      while (!stop.load()) {
        uint32_t evenSeen = 0;
        if (!walkIsConsistent(&list, &evenSeen) || evenSeen != KEYS / 2) {
          violations.fetch_add(1);
        }
        for (int k = 0; k < 50; ++k) {
          // An even index, hence a key the writer leaves alone: the search must report an exact
          // match on the very object inserted before the threads started.
          const uint32_t i = static_cast<uint32_t>(rng() % (KEYS / 2)) * 2;
          REDASkiplistNode *answer = nullptr;
          int found = 0;
          REDASkiplist_findNode(&list, &answer, &found, &keys[i]);
          if (found != 1 || answer == nullptr || answer->userData != &keys[i]) {
            violations.fetch_add(1);
          }
        }
        walks.fetch_add(1);
      }
    });
  }
  writer.join();
  for (std::thread &t : readers) {
    t.join();
  }
  EXPECT_EQ(0, violations.load());
  // Without one finished round, zero violations would prove nothing.
  EXPECT_GT(walks.load(), 0);
  // These nodes are unlinked, so finalize cannot reach them; they go back while the list is still
  // initialised.
  for (REDASkiplistNode *node : removed) {
    REDASkiplist_freeNode(&list, node);
  }
  REDASkiplist_finalize(&list);
  EXPECT_EQ(0, allocator.live.load());
}

// The same with a hashed list: its forward walk crosses buckets without the lock.
TEST(SkiplistConcurrency, LockFreeReadersWalkEveryBucketWhileOneWriterChangesIt) {
  std::vector<uint32_t> keys(KEYS);
  for (uint32_t i = 0; i < KEYS; ++i) {
    keys[i] = i;
  }
  korvane::test::SkiplistTestAllocator allocator;
  REDASkiplistDescription desc{};
  allocator.describe(&desc, 8, false);
  const REDAHashDefinition hash = {REDAHashedSkiplist_hashInt, 5};
  REDAHashedSkiplist *list = REDAHashedSkiplist_new(&desc, REDAOrderedDataType_compareUInt, &hash);
  ASSERT_NE(nullptr, list);
  for (uint32_t i = 0; i < KEYS; i += 2) {
    ASSERT_NE(nullptr, REDAHashedSkiplist_assertNodeEA(list, nullptr, &keys[i], 0));
  }
  std::atomic<bool> stop{false};
  std::atomic<int> violations{0};
  std::vector<REDASkiplistNode *> removed;
  const uint64_t seed = korvane::test::seed();
  std::thread writer([&] {
    std::mt19937_64 rng(seed);
    for (int step = 0; step < 40000; ++step) {
      const uint32_t i = static_cast<uint32_t>(rng() % (KEYS / 2)) * 2 + 1;
      if (rng() % 2 == 0) {
        REDAHashedSkiplist_assertNodeEA(list, nullptr, &keys[i], 0);
      } else if (REDASkiplistNode *node = REDAHashedSkiplist_removeNodeEA(list, &keys[i])) {
        removed.push_back(node);
      }
    }
    stop.store(true);
  });
  std::thread reader([&] {
    while (!stop.load()) {
      REDASkiplistNode *node = nullptr;
      REDAHashedSkiplist_gotoTopNode(list, &node);
      int32_t bucket = 0;
      int64_t previous = -1;
      uint32_t even = 0;
      while (REDAHashedSkiplist_gotoNextNode(list, &node)) {
        const uint32_t key = *static_cast<const uint32_t *>(node->userData);
        // Keys ascend only inside a bucket, while the bucket index may stay or grow but not fall.
        // Key 1990 of bucket 0 may thus be followed by key 6 of bucket 1. The last condition
        // checks that each node sits in the bucket of its key modulo 5.
        if (node->bucketIndex < bucket || (node->bucketIndex == bucket && static_cast<int64_t>(key) <= previous) ||
            static_cast<int32_t>(key % 5) != node->bucketIndex) {
          violations.fetch_add(1);
        }
        if (node->bucketIndex != bucket) {
          bucket = node->bucketIndex;
        }
        previous = key;
        even += key % 2 == 0 ? 1 : 0;
      }
      // The even keys fall 200 to a bucket, so a walk that skipped one bucket would count 800.
      if (even != KEYS / 2) {
        violations.fetch_add(1);
      }
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(0, violations.load());
  for (REDASkiplistNode *node : removed) {
    REDAHashedSkiplist_deleteNode(list, node);
  }
  REDAHashedSkiplist_delete(list);
  EXPECT_EQ(0, allocator.live.load());
}

}  // namespace
