/*
 * Checks the skip list against a std::set in 40000 random steps for each of five compares, then
 * pins single behaviours on small hand-built lists. The random test encodes numbers as records
 * whose keys ascend with the numbers, so the set predicts each result, and expectMatches compares
 * the whole structure. The small tests share a fixture with an empty list of maximum level 5 and
 * can fix node levels through allocator.levels. A removed node belongs to the caller, who must
 * free it before the allocator's live count is checked. The last tests cover how levels are drawn
 * and bounded.
 */
#include "containers/skiplist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "containers/ordered_data_type.h"
#include "containers/tests/log_capture.h"
#include "containers/tests/skiplist_test_allocator.h"
#include "testsupport/test_env.h"

namespace {

// A listed object that begins with its key: up to six 32-bit words.
struct Record {
  // The single-word compares read the first word, the quad compare the first four and the sext
  // compare all six.
  uint32_t words[6];
};

// Uses < and > instead of a subtraction, which could overflow for keys far apart and turn the
// order round.
int compareSigned(const void *a, const void *b) {
  int32_t x;
  int32_t y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The count goes to the int handed over at initialisation, so a count above zero shows that the
// list passes its user-data pointer on.
int compareWithCounter(const void *a, const void *b, void *userData) {
  ++*static_cast<int *>(userData);
  return REDAOrderedDataType_compareUInt(a, b);
}

// One way of ordering records: how a value becomes a key, and the compare that orders the keys in
// the order of the values.
struct CompareKind {
  // Becomes the suffix of the test name, so it must be made of letters and digits.
  const char *name;
  REDASkiplistCompareFunction compare;  // null: the user-data compare
  // The record is zeroed beforehand, so an encoder writes only the words it needs.
  void (*encode)(uint32_t value, Record *record);
  // The value list.fastCompare must have after initialisation: 1 for the three library compares
  // listed below, 0 for the two defined in the test.
  int expectedFastCompare;
};

// Values spread over the whole word, so that an order taken as signed would show.
void encodeWord0(uint32_t v, Record *r) { r->words[0] = v * 1073741u; }
// Maps 0 to 3999 onto -5000 to -1001, which still ascend with the value.
void encodeSigned(uint32_t v, Record *r) { r->words[0] = static_cast<uint32_t>(static_cast<int32_t>(v) - 5000); }
// Keys that tie in their leading words, so that every word takes part in the order.
void encodeQuad(uint32_t v, Record *r) {
  // The words take bits 6 and up, bits 4 and 5, bit 3, and bits 0 to 2 of v, so no two values
  // share a key. Value 93 gives 0x4000000, 1, 1, 5, and 92 differs from it only in the last word,
  // 4.
  r->words[0] = (v >> 6) * 0x4000000u;
  r->words[1] = (v >> 4) & 3u;
  r->words[2] = (v >> 3) & 1u;
  r->words[3] = v & 7u;
}
void encodeSext(uint32_t v, Record *r) {
  // Words 1 to 3 are the same in each record, so values with an equal v >> 6 are told apart by
  // word 4 (bits 3 to 5) and word 5 (bits 0 to 2) alone. Value 93 gives 3 and 0x80000005 there.
  r->words[0] = (v >> 6) * 0x4000000u;
  r->words[1] = 0xFFFFFFFFu;
  r->words[2] = 0;
  r->words[3] = 0;
  r->words[4] = (v >> 3) & 7u;
  r->words[5] = 0x80000000u | (v & 7u);
}

// An encoder added here must give distinct keys that ascend over the tested values; otherwise the
// set would predict wrong answers for a correct list.
const CompareKind KINDS[] = {
    {"UInt", REDAOrderedDataType_compareUInt, encodeWord0, 1},
    {"QuadUInt", REDAOrderedDataType_compareQuadUInt, encodeQuad, 1},
    {"SextUInt", REDAOrderedDataType_compareSextUInt, encodeSext, 1},
    {"Signed", compareSigned, encodeSigned, 0},
    {"UserData", nullptr, encodeWord0, 0},
};

class SkiplistDifferential : public ::testing::TestWithParam<CompareKind> {};

// Checks every invariant of a quiet list against the expected set of values.
void expectMatches(REDASkiplist *list, const std::set<uint32_t> &expected, const std::vector<Record> &records) {
  // A failed ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to end the test as well.
  ASSERT_EQ(static_cast<int32_t>(expected.size()), REDASkiplist_getNodeCount(list));
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(list, &node);
  // The first node's backward link leads to the head and not to null, so the chain check starts
  // there.
  REDASkiplistNode *previous = list->head;
  auto it = expected.begin();
  while (REDASkiplist_gotoNextNode(list, &node)) {
    // Comes before *it is read, since a surplus node in the list would otherwise dereference the
    // end iterator.
    ASSERT_NE(it, expected.end());
    EXPECT_EQ(&records[*it], node->userData);
    EXPECT_EQ(previous, node->backward);
    ASSERT_LE(node->level, list->level.load());
    previous = node;
    ++it;
  }
  // Catches the opposite case, a walk that ends before the set does.
  EXPECT_EQ(it, expected.end());
  EXPECT_EQ(nullptr, node);
  // The list level is the highest linked level of the head.
  int top = 0;
  // In an empty list the head has no links, so top stays 0 and the list level must be 0 too.
  for (int i = 0; i <= list->head->level; ++i) {
    if (list->head->forward[i].load() != nullptr) {
      top = i;
    }
  }
  EXPECT_EQ(top, list->level.load());
  REDASkiplistNode *last = nullptr;
  if (expected.empty()) {
    EXPECT_EQ(0, REDASkiplist_gotoLastNode(list, &last));
  } else {
    ASSERT_EQ(1, REDASkiplist_gotoLastNode(list, &last));
    EXPECT_EQ(&records[*expected.rbegin()], last->userData);
  }
}

TEST_P(SkiplistDifferential, AgreesWithAnOrderedSetUnderRandomOperations) {
  const CompareKind &kind = GetParam();
  // Keeps encodeWord0 within 32 bits: 3999 * 1073741 = 4293890259 still fits, so no key wraps
  // round and the order holds.
  constexpr uint32_t VALUES = 4000;
  std::vector<Record> records(VALUES);
  std::vector<Record> probes(VALUES);
  for (uint32_t v = 0; v < VALUES; ++v) {
    std::memset(&records[v], 0, sizeof(Record));
    kind.encode(v, &records[v]);
    probes[v] = records[v];  // equal keys in other objects: finds compare keys, not addresses
  }
  korvane::test::SkiplistTestAllocator allocator;
  REDASkiplistDescription desc{};
  // Gives 12 for 4000 values, as 2^12 = 4096.
  allocator.describe(&desc, static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(VALUES)), false);
  REDASkiplist list{};
  int calls = 0;
  if (kind.compare != nullptr) {
    ASSERT_EQ(1, REDASkiplist_init(&list, &desc, kind.compare, nullptr, 0, 0));
  } else {
    ASSERT_EQ(1, REDASkiplist_initWithUserDataCompare(&list, &desc, compareWithCounter, &calls, nullptr, 0, 0));
  }
  EXPECT_EQ(kind.expectedFastCompare, list.fastCompare);

  std::mt19937_64 rng(korvane::test::seed());
  std::set<uint32_t> expected;
  for (int step = 0; step < 40000; ++step) {
    const uint32_t v = static_cast<uint32_t>(rng() % VALUES);
    // Of eight outcomes three insert, two remove, two search and one appends.
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2: {
        int existed = -1;
        REDASkiplistNode *node = REDASkiplist_assertNodeEA(&list, &existed, &records[v], 0, 7);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(expected.count(v) ? 1 : 0, existed);
        EXPECT_EQ(&records[v], node->userData);
        // An existing node keeps its own flag, which is 0 if the append branch made it, so 7 is
        // expected of new nodes only.
        if (existed == 0) {
          EXPECT_EQ(7, node->userFlag);
        }
        expected.insert(v);
        break;
      }
      case 3:
      case 4: {
        // The probe is another object with an equal key, yet the node that comes back must hold
        // the record that was inserted.
        REDASkiplistNode *node = REDASkiplist_removeNodeEA(&list, &probes[v]);
        ASSERT_EQ(expected.count(v) ? true : false, node != nullptr) << v;
        if (node != nullptr) {
          EXPECT_EQ(&records[v], node->userData);
          // Removing only unlinks the node; without this call the live count at the end would stay
          // above zero.
          REDASkiplist_freeNode(&list, node);
          expected.erase(v);
        }
        break;
      }
      case 5:
      case 6: {
        // Starts as a non-null address that is no node, so a null answer must have been written by
        // the search.
        REDASkiplistNode *answer = reinterpret_cast<REDASkiplistNode *>(&step);
        int found = -1;
        REDASkiplist_findNode(&list, &answer, &found, &probes[v]);
        // The first value not below v is what the search must give. With 10 and 20 in the set, 15
        // leads to 20 with found 0, 20 to itself with found 1, and 25 to null with found 0.
        auto it = expected.lower_bound(v);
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
      default: {
        // Append past the current largest value, without comparisons.
        const uint32_t next = expected.empty() ? v : *expected.rbegin() + 1;
        // Appending needs a key above all those in the list, which the largest value plus one
        // provides: 20 is followed by 21. Once 3999 is in the list, next is 4000, which has no
        // record, and the step does nothing.
        if (next < VALUES) {
          ASSERT_NE(nullptr, REDASkiplist_addNonExistingNodeAtEndEA(&list, &records[next], 0, 0));
          expected.insert(next);
        }
        break;
      }
    }
    // A full check walks the whole list, so it runs at steps 0, 997, 1994 and so on, 41 times in
    // all, and once more after the loop.
    if (step % 997 == 0) {
      ASSERT_NO_FATAL_FAILURE(expectMatches(&list, expected, records));
    }
  }
  ASSERT_NO_FATAL_FAILURE(expectMatches(&list, expected, records));
  if (kind.compare == nullptr) {
    EXPECT_GT(calls, 0);
  }
  REDASkiplist_finalize(&list);
  EXPECT_EQ(0, REDASkiplist_isInitialized(&list));
  EXPECT_EQ(0, allocator.live.load());
}

INSTANTIATE_TEST_SUITE_P(Compares, SkiplistDifferential, ::testing::ValuesIn(KINDS),
                         [](const ::testing::TestParamInfo<CompareKind> &info) { return std::string(info.param.name); });

// Sets up an initialised, empty list for each test and checks after it that no node is left. Tests
// that remove nodes or make further lists from this allocator must give them back themselves.
class SkiplistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    allocator.describe(&desc, 5, true);
    ASSERT_EQ(1, REDASkiplist_init(&list, &desc, REDAOrderedDataType_compareUInt, nullptr, 0, 0));
    for (uint32_t i = 0; i < 64; ++i) {
      // Steps of ten leave gaps for probes that equal no key, such as 25 between 20 and 30.
      keys[i] = i * 10;
    }
  }
  void TearDown() override {
    // Finalizing twice does no harm, so a test may already have finalized the list.
    REDASkiplist_finalize(&list);
    EXPECT_EQ(0, allocator.live.load());
  }
  // Takes an index and not a key: insert(3) adds key 30. The node keeps the address of keys[3];
  // the result is null if the insertion is refused.
  REDASkiplistNode *insert(uint32_t index) { return REDASkiplist_assertNodeEA(&list, nullptr, &keys[index], 0, 0); }

  korvane::test::SkiplistTestAllocator allocator;
  REDASkiplistDescription desc{};
  REDASkiplist list{};
  uint32_t keys[64];
};

TEST_F(SkiplistTest, AnEqualKeyReturnsTheExistingNodeAndLeavesTheListAlone) {
  REDASkiplistNode *first = insert(3);
  uint32_t same = 30;
  int existed = -1;
  EXPECT_EQ(first, REDASkiplist_assertNodeEA(&list, &existed, &same, 0, 0));
  EXPECT_EQ(1, existed);
  EXPECT_EQ(&keys[3], first->userData);  // the new user data is not stored
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&list));
}

TEST_F(SkiplistTest, FindGivesTheEqualOrTheFollowingNode) {
  REDASkiplistNode *answer = nullptr;
  int found = -1;
  uint32_t probe = 25;
  REDASkiplist_findNode(&list, &answer, &found, &probe);
  EXPECT_EQ(nullptr, answer);  // empty list
  EXPECT_EQ(0, found);
  // Levels of the next nodes in the order of insertion. Keys 10 to 40 get 1, 0, 2 and 0, so 20 and
  // 40 are linked at level 0 only and a search has to come down to find them.
  allocator.levels = {1, 0, 2, 0};
  insert(1);
  insert(2);
  insert(3);
  insert(4);
  REDASkiplist_findNode(&list, &answer, &found, &probe);  // between 20 and 30
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(&keys[3], answer->userData);
  EXPECT_EQ(0, found);
  probe = 20;
  // The found pointer may be null when only the node is wanted.
  REDASkiplist_findNode(&list, &answer, nullptr, &probe);
  EXPECT_EQ(&keys[2], answer->userData);
  probe = 41;
  REDASkiplist_findNode(&list, &answer, &found, &probe);  // above all
  EXPECT_EQ(nullptr, answer);
  EXPECT_EQ(0, found);
}

TEST_F(SkiplistTest, RemovingTheOnlyNodeEmptiesTheListAndTheNextInsertionIsLast) {
  REDASkiplistNode *node = nullptr;
  EXPECT_EQ(0, REDASkiplist_gotoLastNode(&list, &node));
  EXPECT_EQ(nullptr, node);  // never held a node
  allocator.levels = {3};
  insert(5);
  // The list takes the level of its tallest node, here 3, and falls back to 0 when that node is
  // removed.
  EXPECT_EQ(3, REDASkiplist_getLevel(&list));
  REDASkiplistNode *removed = REDASkiplist_removeNodeEA(&list, &keys[5]);
  ASSERT_NE(nullptr, removed);
  EXPECT_EQ(0, REDASkiplist_getNodeCount(&list));
  EXPECT_EQ(0, REDASkiplist_getLevel(&list));
  EXPECT_EQ(0, REDASkiplist_gotoLastNode(&list, &node));
  // After a removal the end of the list is the head, while a list that never held a node gives
  // null. The result is 0 both times, so a caller must go by the result and not by the pointer.
  EXPECT_EQ(list.head, node);
  REDASkiplist_freeNode(&list, removed);
  EXPECT_EQ(nullptr, REDASkiplist_removeNodeEA(&list, &keys[5]));  // absent: null
  insert(7);
  ASSERT_EQ(1, REDASkiplist_gotoLastNode(&list, &node));
  EXPECT_EQ(&keys[7], node->userData);
}

TEST_F(SkiplistTest, RemovingByUserDataTakesOnlyTheEqualNodeThatHoldsIt) {
  allocator.levels = {2, 0, 1};
  insert(1);
  insert(2);
  insert(3);
  uint32_t sameAsSecond = 20;  // equal to the second node's key, but not the data it holds
  // The key equals that of the second node, but the data is matched by address, so nothing is
  // unlinked.
  EXPECT_EQ(nullptr, REDASkiplist_removeNodeOfUserDataEA(&list, &sameAsSecond, &sameAsSecond));
  EXPECT_EQ(nullptr, REDASkiplist_removeNodeOfUserDataEA(&list, &keys[4], &keys[4]));  // no equal node
  EXPECT_EQ(3, REDASkiplist_getNodeCount(&list));
  // The search key may come from another object as long as it is equal; the last argument must be
  // the very pointer the node holds.
  REDASkiplistNode *removed = REDASkiplist_removeNodeOfUserDataEA(&list, &sameAsSecond, &keys[2]);
  ASSERT_NE(nullptr, removed);
  EXPECT_EQ(&keys[2], removed->userData);
  REDASkiplist_freeNode(&list, removed);
  EXPECT_EQ(2, REDASkiplist_getNodeCount(&list));
  // The others still in order, on every level.
  REDASkiplistNode *answer = nullptr;
  int found = 0;
  // With 20 gone, the search for it gives the following node, 30, and no exact match.
  REDASkiplist_findNode(&list, &answer, &found, &keys[2]);
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(0, found);
  EXPECT_EQ(&keys[3], answer->userData);
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(&list, &node);
  ASSERT_EQ(1, REDASkiplist_gotoNextNode(&list, &node));
  EXPECT_EQ(&keys[1], node->userData);
  ASSERT_EQ(1, REDASkiplist_gotoNextNode(&list, &node));
  EXPECT_EQ(&keys[3], node->userData);
  EXPECT_EQ(0, REDASkiplist_gotoNextNode(&list, &node));
  removed = REDASkiplist_removeNodeOfUserDataEA(&list, &keys[3], &keys[3]);  // the last: the list's end moves back
  ASSERT_NE(nullptr, removed);
  REDASkiplist_freeNode(&list, removed);
  ASSERT_EQ(1, REDASkiplist_gotoLastNode(&list, &node));
  EXPECT_EQ(&keys[1], node->userData);
}

TEST_F(SkiplistTest, BackwardNavigationStopsOnTheHead) {
  insert(2);
  insert(1);
  insert(3);
  REDASkiplistNode *node = nullptr;
  // The keys went in as 20, 10, 30, so the walk back over 30, 20, 10 shows that inserting in front
  // of a node also sets its backward link.
  ASSERT_EQ(1, REDASkiplist_gotoLastNode(&list, &node));
  EXPECT_EQ(1, REDASkiplist_gotoPreviousNode(&list, &node));
  EXPECT_EQ(&keys[2], node->userData);
  EXPECT_EQ(1, REDASkiplist_gotoPreviousNode(&list, &node));
  EXPECT_EQ(&keys[1], node->userData);
  // The backward walk ends with node on the head, unlike the forward walk, which ends with null.
  EXPECT_EQ(0, REDASkiplist_gotoPreviousNode(&list, &node));
  EXPECT_EQ(list.head, node);
}

TEST_F(SkiplistTest, AFailedNodeCreationLeavesTheNodesUnchanged) {
  korvane::test::ContainersLogCapture log;
  insert(1);
  allocator.refuse = true;
  int existed = -1;
  EXPECT_EQ(nullptr, REDASkiplist_assertNodeEA(&list, &existed, &keys[2], 0, 0));
  // A failed creation leaves existed unwritten, so a caller must look at the returned node first.
  EXPECT_EQ(-1, existed);
  EXPECT_EQ(nullptr, REDASkiplist_addNonExistingNodeAtEndEA(&list, &keys[3], 0, 0));
  EXPECT_TRUE(log.contains("REDASkiplist_assertNodeEA:!create node"));
  EXPECT_TRUE(log.contains("REDASkiplist_addNonExistingNodeAtEndEA:!create node"));
  // The same failure is logged by the node function as well as by the list function.
  EXPECT_TRUE(log.contains("REDASkiplistNode_new:!create node"));
  allocator.refuse = false;
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&list));
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(&list, &node);
  ASSERT_EQ(1, REDASkiplist_gotoNextNode(&list, &node));
  EXPECT_EQ(&keys[1], node->userData);
  EXPECT_EQ(0, REDASkiplist_gotoNextNode(&list, &node));
}

TEST_F(SkiplistTest, ALevelAboveTheMaximumIsRefusedAndALevelAbove31IsCut) {
  korvane::test::ContainersLogCapture log;
  // One above the fixture's maximum of 5: the insertion fails instead of being lowered to 5.
  allocator.levels = {6};
  EXPECT_EQ(nullptr, insert(1));
  EXPECT_TRUE(log.contains("!precondition: level > list->_desc->maximumLevel"));
  EXPECT_EQ(0, REDASkiplist_getNodeCount(&list));
  // The refused level is not the list's: later walks start at the head's own links.
  EXPECT_EQ(0, REDASkiplist_getLevel(&list));
  ASSERT_NE(nullptr, insert(2));
  REDASkiplistNode *kept = nullptr;
  int keptFound = 0;
  REDASkiplist_findNode(&list, &kept, &keptFound, &keys[2]);
  EXPECT_EQ(1, keptFound);
  // With a head of level 31, a level function answering 40 gets level 31.
  REDASkiplistDescription tall{};
  allocator.describe(&tall, 31, true);
  REDASkiplist tallList{};
  ASSERT_EQ(1, REDASkiplist_init(&tallList, &tall, REDAOrderedDataType_compareUInt, nullptr, 0, 0));
  // The first node is cut from 40 to 31, which this list's maximum just allows; the second is
  // raised from -3 to 0.
  allocator.levels = {40, -3};
  REDASkiplistNode *node = REDASkiplist_assertNodeEA(&tallList, nullptr, &keys[1], 0, 0);
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(31, node->level);
  node = REDASkiplist_assertNodeEA(&tallList, nullptr, &keys[2], 0, 0);
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(0, node->level);  // a negative level is linked at level 0
  REDASkiplistNode *found = nullptr;
  REDASkiplist_findNode(&tallList, &found, nullptr, &keys[2]);
  EXPECT_EQ(node, found);
  // This list shares the fixture's allocator, so its nodes and head must be gone before TearDown
  // looks at the live count.
  REDASkiplist_finalize(&tallList);
}

TEST_F(SkiplistTest, FinalizeDestroysEveryNodeOnceAndClearKeepsTheListUsable) {
  insert(1);
  insert(2);
  REDASkiplist_clear(&list);
  // Clear destroys the two nodes but keeps the head, which is why the list can take new nodes at
  // once.
  EXPECT_EQ(2, allocator.destroyed.load());
  EXPECT_EQ(0, REDASkiplist_getNodeCount(&list));
  REDASkiplistNode *node = nullptr;
  EXPECT_EQ(0, REDASkiplist_gotoLastNode(&list, &node));
  EXPECT_EQ(nullptr, node);  // last is reset, as after initialisation
  EXPECT_EQ(1, REDASkiplist_isInitialized(&list));
  insert(3);
  insert(4);
  REDASkiplist_finalize(&list);
  EXPECT_EQ(5, allocator.destroyed.load());  // the two nodes and the head
  // The second call finds a list that is no longer initialised and must not destroy the head
  // again.
  REDASkiplist_finalize(&list);
  EXPECT_EQ(5, allocator.destroyed.load());
  EXPECT_EQ(0, list.magic);
  EXPECT_EQ(nullptr, list.head);
}

TEST_F(SkiplistTest, ASnapshotCountsNodesPerLevelAndPrintsThem) {
  korvane::test::ContainersLogCapture log;
  allocator.levels = {2, 0, 1, 0};
  for (uint32_t i = 1; i <= 4; ++i) {
    insert(i);
  }
  REDASkiplistInfo *info = REDASkiplistInfo_new(&list);
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(4, info->nodeCount);
  EXPECT_EQ(2, info->level);
  EXPECT_EQ(5, info->maximumLevel);
  // A node counts once, at its own highest level, so 2 + 1 + 1 gives the four nodes; the links it
  // has on lower levels are not counted there.
  EXPECT_EQ(2, info->nodesAtLevel[0]);
  EXPECT_EQ(1, info->nodesAtLevel[1]);
  EXPECT_EQ(1, info->nodesAtLevel[2]);
  // The sum covers the list structure, the head at the maximum level 5 and the four nodes by
  // level, but not the snapshot itself.
  EXPECT_EQ(static_cast<int32_t>(sizeof(REDASkiplist) + REDASkiplistNode_getSize(5) + 2 * REDASkiplistNode_getSize(0) +
                                 REDASkiplistNode_getSize(1) + REDASkiplistNode_getSize(2)),
            info->memoryConsumption);
  // Drops earlier messages, so that the text compared below is that of the print alone.
  log.clear();
  REDASkiplistInfo_print(info, 2);
  const std::string text = log.text();
  char head[64];
  // Built with the same conversion as the expected line, because the form of %p depends on the
  // platform.
  std::snprintf(head, sizeof head, "  SKIPLISTINFO FOR LIST 0x%p\n", static_cast<void *>(&list));
  EXPECT_EQ(std::string(head) + "    number of nodes        : 4\n" + "      (nodes@level : 2@0 1@1 1@2 ... 0@5)\n" +
                "    memory consumption     : " + std::to_string(info->memoryConsumption) +
                " bytes (list overhead and current nodes)\n",
            text);
  REDASkiplistInfo_delete(info);
}

TEST_F(SkiplistTest, FailedChecksLogTheirExpressionAndReturnTheFailureValue) {
  korvane::test::ContainersLogCapture log;
  REDASkiplistNode *node = nullptr;
  EXPECT_EQ(nullptr, REDASkiplist_assertNodeEA(nullptr, nullptr, &keys[1], 0, 0));
  EXPECT_EQ(nullptr, REDASkiplist_removeNodeEA(nullptr, &keys[1]));
  EXPECT_EQ(-1, REDASkiplist_getNodeCount(nullptr));
  EXPECT_EQ(-1, REDASkiplist_getLevel(nullptr));
  EXPECT_EQ(0, REDASkiplist_isInitialized(nullptr));
  // The five calls above log the same expression but fail with different values: null for a node,
  // -1 for a count or level, 0 for a yes-or-no answer.
  EXPECT_EQ(5, log.count("!precondition: list == ((void *)0)"));
  REDASkiplist_findNode(&list, &node, nullptr, nullptr);
  EXPECT_TRUE(log.contains(
      "REDASkiplist_findNode:!precondition: list == ((void *)0) || answer == ((void *)0) || searchKey == ((void *)0)"));
  EXPECT_EQ(0, REDASkiplist_gotoNextNode(&list, &node));  // *node is null
  EXPECT_TRUE(log.contains("!precondition: list==((void *)0) || node==((void *)0) || *node==((void *)0)"));
  // A zeroed description has no create or destroy function, so init must refuse it and leave the
  // list without its magic value.
  REDASkiplistDescription broken{};
  REDASkiplist other{};
  EXPECT_EQ(0, REDASkiplist_init(&other, &broken, REDAOrderedDataType_compareUInt, nullptr, 0, 0));
  EXPECT_TRUE(log.contains("REDASkiplist_init:!precondition: desc == ((void *)0) || desc->nodeCreateFnc == ((void "
                           "*)0) || desc->nodeDestroyFnc == ((void *)0) || compareFnc == ((void *)0)"));
  EXPECT_NE(REDA_SKIPLIST_MAGIC, other.magic);
  // The description is valid here, so the null compare is the sole reason for the refusal.
  EXPECT_EQ(nullptr, REDASkiplist_newWithUserDataCompare(&desc, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_TRUE(log.contains("REDASkiplist_new:!precondition: desc == ((void *)0) || desc->nodeCreateFnc == ((void "
                           "*)0) || desc->nodeDestroyFnc == ((void *)0) || compareWithUserDataFnc == ((void *)0)"));
}

TEST_F(SkiplistTest, AHeadThatCannotBeMadeFailsCreation) {
  korvane::test::ContainersLogCapture log;
  allocator.refuse = true;
  EXPECT_EQ(nullptr, REDASkiplist_new(&desc, REDAOrderedDataType_compareUInt, nullptr, 0, 0));
  EXPECT_TRUE(log.contains("REDASkiplist_init:!create head"));
  EXPECT_TRUE(log.contains("REDASkiplist_new:!init list"));
  allocator.refuse = false;
  // User data, bucket index and flag given at creation end up on the head, which is made with the
  // maximum level.
  REDASkiplist *made = REDASkiplist_new(&desc, REDAOrderedDataType_compareUInt, &keys[9], 4, 2);
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(&keys[9], made->head->userData);
  EXPECT_EQ(4, made->head->bucketIndex);
  EXPECT_EQ(2, made->head->userFlag);
  EXPECT_EQ(5, made->head->level);
  // Must come before TearDown, since this head also counts as live in the fixture's allocator.
  REDASkiplist_delete(made);
}

TEST(SkiplistLevels, RandomLevelsStayWithinLog2OfTheCountAndTheMaximum) {
  korvane::test::SkiplistTestAllocator allocator;
  REDASkiplistDescription desc{};
  // A maximum this high leaves the number of nodes as the effective bound: even at the last
  // insertion log2 allows only 12.
  allocator.describe(&desc, 31, false);
  REDASkiplist list{};
  ASSERT_EQ(1, REDASkiplist_init(&list, &desc, REDAOrderedDataType_compareUInt, nullptr, 0, 0));
  std::vector<uint32_t> keys(5000);
  for (uint32_t i = 0; i < keys.size(); ++i) {
    keys[i] = i;
    REDASkiplistNode *node = REDASkiplist_addNonExistingNodeAtEndEA(&list, &keys[i], 0, 0);
    ASSERT_NE(nullptr, node);
    int floorLog2 = 0;
    // Finds the largest power of two not above i, the number of nodes already in the list. For i =
    // 5, 2 and 4 pass and 8 does not, so the level may be at most 2.
    while (i > 1 && (2u << floorLog2) <= i) {
      ++floorLog2;
    }
    ASSERT_LE(node->level, i <= 1 ? 0 : floorLog2) << "insertion " << i;
  }
  REDASkiplist_finalize(&list);

  // Each further level with probability 1/2, capped by the maximum level.
  int atLeast1 = 0;
  int atLeast2 = 0;
  constexpr int DRAWS = 20000;
  for (int i = 0; i < DRAWS; ++i) {
    // A count of 2^20 allows levels up to 20, so that bound barely touches the shares measured
    // here.
    const int8_t level = REDASkiplist_getRandomLevel(nullptr, 31, 1 << 20);
    atLeast1 += level >= 1;
    atLeast2 += level >= 2;
    ASSERT_LE(REDASkiplist_getRandomLevel(nullptr, 3, 1 << 20), 3);
  }
  // Half of the 20000 draws, about 10000, should reach level 1, and the bounds accept 8001 to
  // 11999. Level 2 should come about 5000 times, with 4001 to 5999 accepted, so random variation
  // does not fail the test.
  EXPECT_GT(atLeast1, DRAWS * 4 / 10);
  EXPECT_LT(atLeast1, DRAWS * 6 / 10);
  EXPECT_GT(atLeast2, DRAWS * 2 / 10);
  EXPECT_LT(atLeast2, DRAWS * 3 / 10);
  // With one node or none, log2 leaves no room above level 0.
  EXPECT_EQ(0, REDASkiplist_getRandomLevel(nullptr, 31, 1));
  EXPECT_EQ(0, REDASkiplist_getRandomLevel(nullptr, 31, 0));
}

TEST(SkiplistLevels, OptimumMaximumLevelIsTheCeilingOfLog2) {
  // A count of 1 gives 1 although its log2 is 0, and a count of zero or less gives the full 31.
  // The pairs around a power of two show the rounding up: 1024 gives 10, 1025 already 11.
  const struct {
    int32_t count;
    int expected;
  } cases[] = {{1, 1}, {0, 31}, {-1, 31}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {1000, 10}, {1024, 10}, {1025, 11},
               {0x7FFFFFFF, 31}};
  for (const auto &c : cases) {
    EXPECT_EQ(c.expected, REDASkiplist_getOptimumMaximumLevel(c.count)) << c.count;
  }
}

}  // namespace
