#include "containers/hashed_skiplist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "containers/ordered_data_type.h"
#include "containers/tests/log_capture.h"
#include "containers/tests/skiplist_test_allocator.h"
#include "platform/heap.h"
#include "testsupport/test_env.h"

namespace {

// The same sums as the built-in hash, through a function the list does not recognise, so that the
// call path is taken.
int hashByCall(const void *key, int32_t bucketCount) {
  uint32_t w[2];
  std::memcpy(w, key, sizeof w);
  const int32_t r = static_cast<int32_t>(w[0] + w[1]) % bucketCount;
  return r < 0 ? -r : r;
}

class HashedSkiplistTest : public ::testing::Test {
 protected:
  void SetUp() override { allocator.describe(&desc, 10, false); }
  void TearDown() override { EXPECT_EQ(0, allocator.live.load()); }
  korvane::test::SkiplistTestAllocator allocator;
  REDASkiplistDescription desc{};
};

TEST_F(HashedSkiplistTest, FewerThanFourBucketsMakeASingleListThatNeverHashes) {
  const struct {
    bool given;
    int32_t buckets;
    int32_t expected;
  } cases[] = {{false, 0, 1}, {true, 1, 1}, {true, 2, 1}, {true, 3, 1}, {true, 4, 4}, {true, 13, 13}};
  for (const auto &c : cases) {
    const REDAHashDefinition def = {REDAHashedSkiplist_hashInt, c.buckets};
    REDAHashedSkiplist *list = REDAHashedSkiplist_new(&desc, REDAOrderedDataType_compareUInt, c.given ? &def : nullptr);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(c.expected, list->bucketCount) << c.buckets;
    EXPECT_EQ(c.expected == 1 ? nullptr : REDAHashedSkiplist_hashInt, list->hashFnc);
    for (int32_t i = 0; i < list->bucketCount; ++i) {
      EXPECT_EQ(i, list->hashBucket[i]->head->bucketIndex);
    }
    REDAHashedSkiplist_delete(list);
  }
}

TEST_F(HashedSkiplistTest, WordSumHashesTakeTheMagnitudeOfTheSignedRemainder) {
  const uint32_t ten = 10;
  const uint32_t minusTen = 0xFFFFFFF6u;
  const uint32_t wrap[2] = {0x7FFFFFFFu, 1u};
  EXPECT_EQ(3, REDAHashedSkiplist_hashInt(&ten, 7));
  EXPECT_EQ(3, REDAHashedSkiplist_hashInt(&minusTen, 7));
  EXPECT_EQ(2, REDAHashedSkiplist_hashDoubleInt(wrap, 7));
  const uint32_t words[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(6 % 5, REDAHashedSkiplist_hashTripleInt(words, 5));
  EXPECT_EQ(10 % 7, REDAHashedSkiplist_hashQuadInt(words, 7));
  EXPECT_EQ(15 % 11, REDAHashedSkiplist_hashQuintInt(words, 11));
  std::mt19937_64 rng(korvane::test::seed());
  for (int i = 0; i < 10000; ++i) {
    uint32_t key[5];
    for (uint32_t &w : key) {
      w = static_cast<uint32_t>(rng());
    }
    const int32_t buckets = 4 + static_cast<int32_t>(rng() % 60);
    for (int b : {REDAHashedSkiplist_hashInt(key, buckets), REDAHashedSkiplist_hashDoubleInt(key, buckets),
                  REDAHashedSkiplist_hashQuintInt(key, buckets)}) {
      ASSERT_GE(b, 0);
      ASSERT_LT(b, buckets);
    }
  }
}

// A randomized comparison with an ordered set, with one bucket, with built-in hashing (computed
// inline) and with a called hash function.
TEST_F(HashedSkiplistTest, AgreesWithAnOrderedSetUnderRandomOperations) {
  const REDAHashDefinition inlineHash = {REDAHashedSkiplist_hashDoubleInt, 7};
  const REDAHashDefinition calledHash = {hashByCall, 7};
  for (const REDAHashDefinition *def : {static_cast<const REDAHashDefinition *>(nullptr), &inlineHash, &calledHash}) {
    constexpr uint32_t VALUES = 3000;
    // Two-word keys: the first word is the order, the second a scatter that the hash also sums.
    std::vector<std::pair<uint32_t, uint32_t>> records(VALUES);
    for (uint32_t v = 0; v < VALUES; ++v) {
      records[v] = {v * 1431655u, (v * 2654435761u) >> 7};
    }
    REDAHashedSkiplist *list = REDAHashedSkiplist_new(&desc, REDAOrderedDataType_compareDoubleUInt, def);
    ASSERT_NE(nullptr, list);
    const int32_t buckets = list->bucketCount;
    auto bucketOf = [&](uint32_t v) { return buckets == 1 ? 0 : hashByCall(&records[v], buckets); };
    std::mt19937_64 rng(korvane::test::seed());
    std::set<uint32_t> expected;
    for (int step = 0; step < 30000; ++step) {
      const uint32_t v = static_cast<uint32_t>(rng() % VALUES);
      std::pair<uint32_t, uint32_t> probe = records[v];
      switch (rng() % 3) {
        case 0: {
          int existed = -1;
          REDASkiplistNode *node = REDAHashedSkiplist_assertNodeEA(list, &existed, &records[v], 0);
          ASSERT_NE(nullptr, node);
          EXPECT_EQ(expected.count(v) ? 1 : 0, existed);
          EXPECT_EQ(bucketOf(v), node->bucketIndex);
          expected.insert(v);
          break;
        }
        case 1: {
          REDASkiplistNode *node = REDAHashedSkiplist_removeNodeEA(list, &probe);
          ASSERT_EQ(expected.count(v) != 0, node != nullptr);
          if (node != nullptr) {
            EXPECT_EQ(&records[v], node->userData);
            REDAHashedSkiplist_deleteNode(list, node);
            expected.erase(v);
          }
          break;
        }
        default: {
          REDASkiplistNode *answer = nullptr;
          int found = -1;
          REDAHashedSkiplist_findNode(list, &answer, &found, &probe);
          // The answer is searched in the key's bucket only.
          auto it = std::find_if(expected.lower_bound(v), expected.end(),
                                 [&](uint32_t e) { return bucketOf(e) == bucketOf(v); });
          if (it == expected.end()) {
            EXPECT_EQ(nullptr, answer);
            EXPECT_EQ(0, found);
          } else {
            ASSERT_NE(nullptr, answer);
            EXPECT_EQ(&records[*it], answer->userData);
            EXPECT_EQ(*it == v ? 1 : 0, found);
          }
          break;
        }
      }
      ASSERT_EQ(static_cast<int32_t>(expected.size()), REDAHashedSkiplist_getNodeCount(list));
    }
    // A full walk: bucket by bucket, key order within each.
    std::vector<std::pair<int, uint32_t>> order;
    for (uint32_t v : expected) {
      order.emplace_back(bucketOf(v), v);
    }
    std::sort(order.begin(), order.end());
    REDASkiplistNode *node = nullptr;
    REDAHashedSkiplist_gotoTopNode(list, &node);
    size_t i = 0;
    while (REDAHashedSkiplist_gotoNextNode(list, &node)) {
      ASSERT_LT(i, order.size());
      EXPECT_EQ(&records[order[i].second], node->userData);
      ++i;
    }
    EXPECT_EQ(order.size(), i);
    EXPECT_EQ(nullptr, node);  // after the last node of the last non-empty bucket
    REDAHashedSkiplist_clear(list);
    EXPECT_EQ(0, REDAHashedSkiplist_getNodeCount(list));
    REDAHashedSkiplist_gotoTopNode(list, &node);
    EXPECT_EQ(0, REDAHashedSkiplist_gotoNextNode(list, &node));
    REDAHashedSkiplist_delete(list);
  }
}

TEST_F(HashedSkiplistTest, WalksSkipEmptyBucketsAndSnapshotsListNonEmptyOnes) {
  korvane::test::ContainersLogCapture log;
  const REDAHashDefinition def = {REDAHashedSkiplist_hashInt, 6};
  REDAHashedSkiplist *list = REDAHashedSkiplist_new(&desc, REDAOrderedDataType_compareUInt, &def);
  ASSERT_NE(nullptr, list);
  uint32_t keys[] = {13, 1, 7, 4, 10};  // buckets 1, 1, 1, 4, 4
  for (uint32_t &k : keys) {
    ASSERT_NE(nullptr, REDAHashedSkiplist_assertNodeEA(list, nullptr, &k, 0));
  }
  std::vector<uint32_t> walked;
  REDASkiplistNode *node = nullptr;
  REDAHashedSkiplist_gotoTopNode(list, &node);
  while (REDAHashedSkiplist_gotoNextNode(list, &node)) {
    walked.push_back(*static_cast<uint32_t *>(node->userData));
  }
  EXPECT_EQ((std::vector<uint32_t>{1, 7, 13, 4, 10}), walked);

  REDAHashedSkiplistInfo *info = REDAHashedSkiplistInfo_new(list);
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(5, info->nodeCount);
  EXPECT_EQ(6, info->bucketCount);
  int32_t sum = static_cast<int32_t>(sizeof(REDAHashedSkiplist));
  for (int32_t i = 0; i < 6; ++i) {
    sum += info->bucketInfo[i]->memoryConsumption;
  }
  EXPECT_EQ(sum, info->memoryConsumption);
  log.clear();
  REDAHashedSkiplistInfo_print(info, 0);
  const std::string text = log.text();
  EXPECT_NE(std::string::npos, text.find("  number of buckets      : 6\n    (nodes@bucket : 3@1 2@4)\n")) << text;
  REDAHashedSkiplistInfo_delete(info);

  REDAHashedSkiplistInfo onStack{};
  ASSERT_EQ(&onStack, REDAHashedSkiplistInfo_init(list, &onStack));
  EXPECT_EQ(3, onStack.bucketInfo[1]->nodeCount);
  for (int32_t i = 0; i < onStack.bucketCount; ++i) {
    REDASkiplistInfo_delete(onStack.bucketInfo[i]);
  }
  QEXOsapiHeap_freeArray(onStack.bucketInfo);
  REDAHashedSkiplist_delete(list);
}

TEST_F(HashedSkiplistTest, FailedChecksReturnTheirFailureValues) {
  korvane::test::ContainersLogCapture log;
  uint32_t key = 1;
  REDASkiplistNode *node = nullptr;
  EXPECT_EQ(nullptr, REDAHashedSkiplist_new(&desc, nullptr, nullptr));
  EXPECT_EQ(nullptr, REDAHashedSkiplist_assertNodeEA(nullptr, nullptr, &key, 0));
  EXPECT_TRUE(log.contains("REDAHashedSkiplist_assertNodeEA:!precondition: (list==((void *)0)) || (userData==((void *)0))"));
  EXPECT_EQ(nullptr, REDAHashedSkiplist_removeNodeEA(nullptr, &key));
  EXPECT_EQ(-1, REDAHashedSkiplist_getNodeCount(nullptr));
  REDAHashedSkiplist_findNode(nullptr, &node, nullptr, &key);
  EXPECT_EQ(0, REDAHashedSkiplist_gotoNextNode(nullptr, &node));
  EXPECT_EQ(nullptr, REDAHashedSkiplistInfo_new(nullptr));
  EXPECT_EQ(nullptr, REDAHashedSkiplistInfo_init(nullptr, nullptr));
  EXPECT_TRUE(log.contains("REDAHashedSkiplistInfo_new:!precondition: list==((void *)0) || info==((void *)0)"));
  REDAHashedSkiplist_delete(nullptr);
  REDAHashedSkiplist_clear(nullptr);
}

}  // namespace
