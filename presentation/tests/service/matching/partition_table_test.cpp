// The participant-wide partition table: holders and their reference counts, the length limit, and
// the partition test of two holders with both switches.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/tests/service/service_fixture.h"
#include "testsupport/test_env.h"

namespace korvane::test {
namespace {

// A partition text in caller storage of exactly its size.
struct Partition {
  std::string text;
  PRESPartitionQosPolicy policy{};
  explicit Partition(std::string t) : text(std::move(t)) {
    policy._maximum = static_cast<uint32_t>(text.size() + 1);
    policy._length = static_cast<uint32_t>(text.size());
    policy.str = text.data();
  }
};

REDAWeakReference invalidReference() {
  REDAWeakReference wr;
  REDAWeakReference_setInvalid(&wr);
  return wr;
}

class PartitionTableTest : public ServiceRecordTest {
 protected:
  // A holder moved to the list; false when the move was refused.
  bool hold(REDAWeakReference *holder, const std::string &list) {
    Partition p(list);
    return PRESPsService_updateGroupPartition(service_.get(), holder, &p.policy, worker_) == 1;
  }
  // Each record's text and reference count.
  std::map<std::string, int32_t> records() {
    std::map<std::string, int32_t> out;
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, service_->tables._partitionCursorPerWorker->_objectPerWorker));
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    REDACursor_gotoTop(c);
    while (REDACursor_gotoNext(c)) {
      PRESPsQosTablePartitionRW rw{};
      EXPECT_TRUE(REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0));
      out[static_cast<const char *>(REDACursor_getKey(c))] = rw.referenceCount;
    }
    REDACursor_finish(c);
    return out;
  }
  std::string textOf(const REDAWeakReference &holder) {
    char buffer[2048];
    PRESPartitionQosPolicy out{sizeof buffer, 0, buffer};
    EXPECT_EQ(PRESPsService_copyGroupPartition(service_.get(), &out, &holder, worker_), 1);
    return std::string(buffer, out._length);
  }
  int match(const char *left, const char *right) {
    REDAWeakReference l = invalidReference();
    REDAWeakReference r = invalidReference();
    if (left != nullptr) {
      EXPECT_TRUE(hold(&l, left));
    }
    if (right != nullptr) {
      EXPECT_TRUE(hold(&r, right));
    }
    const int result = PRESPsService_matchPartitions(service_.get(), &l, &r, worker_);
    const int reversed = PRESPsService_matchPartitions(service_.get(), &r, &l, worker_);
    EXPECT_EQ(result, reversed) << "the partition test is symmetric";
    if (left != nullptr) {
      EXPECT_TRUE(hold(&l, ""));
    }
    if (right != nullptr) {
      EXPECT_TRUE(hold(&r, ""));
    }
    return result;
  }
};

// Lists of null are holders in the default partition (no reference).
struct MatchCase {
  const char *left;
  const char *right;
  int matchesAll;
  int patternsExclude;
  int expected;
};

TEST_F(PartitionTableTest, MatchMatrixWithBothSwitches) {
  const MatchCase cases[] = {
      {"A,B", "B,C", 0, 0, 1},
      {"A", "a", 0, 0, 0},  // case-sensitive
      {"A*", "AB", 0, 0, 1},
      {"[AB]x", "Bx", 0, 0, 1},
      {"A", "B", 0, 0, 0},
      {nullptr, nullptr, 0, 0, 1},
      {nullptr, "A,", 0, 0, 1},  // the list holds the empty name
      {nullptr, "X*", 0, 0, 1},  // patterns only: in the default partition
      {nullptr, "X", 0, 0, 0},
      {"A*", "B*", 0, 0, 1},  // both patterns only
      {"A*", "A?", 0, 0, 1},
      {"A*", "B", 0, 0, 0},
      {"A*,C", "C", 0, 0, 1},
      {nullptr, "X", 1, 0, 1},  // the default partition matches all
      {nullptr, "X*", 1, 0, 1},
      {"A,", "X", 1, 0, 1},  // a list with the empty name matches all
      {"A", "X", 1, 0, 0},
      {"A*", "B*", 0, 1, 0},  // patterns never match each other
      {"A*", "A?", 0, 1, 0},
      {nullptr, "X*", 0, 1, 0},
      {"A*", "AB", 0, 1, 1},
      {nullptr, nullptr, 0, 1, 1},
      {nullptr, "X*", 1, 1, 1},
      {"A*", "B*", 1, 1, 0},
  };
  for (const MatchCase &c : cases) {
    createPartitionTable(256, c.matchesAll, c.patternsExclude);
    EXPECT_EQ(match(c.left, c.right), c.expected)
        << (c.left ? c.left : "(default)") << " / " << (c.right ? c.right : "(default)")
        << " all=" << c.matchesAll << " exclude=" << c.patternsExclude;
    EXPECT_TRUE(records().empty());
    PRESPsQosTable_destroyPartitionTable(service_.get(), worker_);
  }
}

// An element longer than the matcher compares is refused (an error line) and matches nothing,
// even an equal element; the list's other elements still match.
TEST_F(PartitionTableTest, ElementOverTheMatcherLengthIsRefused) {
  createPartitionTable(1024);
  const std::string longest(255, 'a');
  const std::string tooLong(256, 'a');
  EXPECT_EQ(match(longest.c_str(), longest.c_str()), 1);
  EXPECT_FALSE(log_.contains("longer than 255"));
  EXPECT_EQ(match(tooLong.c_str(), tooLong.c_str()), 0);
  EXPECT_TRUE(log_.contains("list element longer than 255 characters"));
  EXPECT_EQ(match(("x," + tooLong).c_str(), ("y,x," + tooLong).c_str()), 1);
  const std::string longPattern = tooLong + "*";
  EXPECT_EQ(match(longPattern.c_str(), (tooLong + "b").c_str()), 0);
}

TEST_F(PartitionTableTest, TextLengthLimitIsTheTableKeyLessItsTerminator) {
  createPartitionTable(256);
  REDAWeakReference holder = invalidReference();
  ASSERT_TRUE(hold(&holder, "keep"));
  EXPECT_FALSE(hold(&holder, std::string(256, 'x')));  // one over
  EXPECT_EQ(textOf(holder), "keep") << "a refused text leaves the holder where it was";
  const std::string longest(255, 'x');
  EXPECT_TRUE(hold(&holder, longest));
  EXPECT_EQ(textOf(holder), longest);
  EXPECT_EQ(records(), (std::map<std::string, int32_t>{{longest, 1}}));
  EXPECT_TRUE(hold(&holder, ""));
  EXPECT_TRUE(records().empty());
}

TEST_F(PartitionTableTest, HoldersMoveTheirReference) {
  createPartitionTable(256);
  REDAWeakReference a = invalidReference();
  REDAWeakReference b = invalidReference();
  ASSERT_TRUE(hold(&a, "P,Q"));
  ASSERT_TRUE(hold(&b, "P,Q"));
  EXPECT_EQ(REDAWeakReference_compare(&a, &b), 0);
  EXPECT_EQ(records(), (std::map<std::string, int32_t>{{"P,Q", 2}}));
  ASSERT_TRUE(hold(&a, "P,Q"));  // the same list again changes nothing
  EXPECT_EQ(records(), (std::map<std::string, int32_t>{{"P,Q", 2}}));
  ASSERT_TRUE(hold(&a, "R"));
  EXPECT_EQ(records(), (std::map<std::string, int32_t>{{"P,Q", 1}, {"R", 1}}));
  // A local endpoint counts as a holder of its group's record.
  ASSERT_EQ(PRESPsQosTable_incrementPartitionReferenceCount(service_.get(), &b, worker_), 1);
  EXPECT_EQ(records()["P,Q"], 2);
  ASSERT_EQ(PRESPsQosTable_removePartition(service_.get(), &b, worker_), 1);
  ASSERT_TRUE(hold(&b, ""));
  EXPECT_EQ(b._referentIndex, REDA_WEAK_REFERENCE_INDEX_INVALID);
  EXPECT_EQ(textOf(b), "");
  EXPECT_EQ(records(), (std::map<std::string, int32_t>{{"R", 1}}));
  ASSERT_TRUE(hold(&a, ""));
  EXPECT_TRUE(records().empty());
}

TEST_F(PartitionTableTest, CopyRefusesADestinationTooSmall) {
  createPartitionTable(256);
  REDAWeakReference holder = invalidReference();
  ASSERT_TRUE(hold(&holder, "abcd"));
  char small[4] = {'z', 'z', 'z', 'z'};
  PRESPartitionQosPolicy out{sizeof small, 0, small};
  EXPECT_EQ(PRESPsQosTable_copyPartitionString(service_.get(), &out, &holder, worker_), 0);
  EXPECT_TRUE(log_.contains("partition sequence not large enough to be copied"));
  EXPECT_EQ(small[0], 'z');
  char exact[5];
  out = {sizeof exact, 0, exact};
  EXPECT_EQ(PRESPsQosTable_copyPartitionString(service_.get(), &out, &holder, worker_), 1);
  EXPECT_STREQ(exact, "abcd");
  EXPECT_EQ(out._length, 4u);
  // A key shorter than the table's key size is found after a lookup from a short buffer.
  Partition shortBuffer("abcd");
  REDAWeakReference found;
  EXPECT_EQ(PRESPsQosTable_lookupPartition(service_.get(), &found, &shortBuffer.policy, worker_), 1);
  EXPECT_EQ(REDAWeakReference_compare(&found, &holder), 0);
  Partition absent("abc");
  EXPECT_EQ(PRESPsQosTable_lookupPartition(service_.get(), &found, &absent.policy, worker_), 0);
  ASSERT_TRUE(hold(&holder, ""));
}

// Holders take, move and drop references at random; every record's count equals the holders that
// name it, and the table is empty once every holder is in the default partition.
TEST_F(PartitionTableTest, RandomHoldersKeepCountsEqualToHolders) {
  createPartitionTable(64);
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed);
  const std::vector<std::string> lists = {"", "A", "A,B", "B*", "C,D,E", std::string(63, 'q'), "x?"};
  std::vector<REDAWeakReference> holders(12, invalidReference());
  std::vector<std::string> texts(holders.size());
  for (int step = 0; step < 2000; ++step) {
    const size_t h = random() % holders.size();
    const std::string &list = lists[random() % lists.size()];
    ASSERT_TRUE(hold(&holders[h], list)) << "seed " << seed << " step " << step;
    texts[h] = list;
    if (step % 97 == 0) {
      std::map<std::string, int32_t> expected;
      for (const std::string &t : texts) {
        if (!t.empty()) ++expected[t];
      }
      ASSERT_EQ(records(), expected) << "seed " << seed << " step " << step;
      for (size_t i = 0; i < holders.size(); ++i) EXPECT_EQ(textOf(holders[i]), texts[i]) << "seed " << seed;
    }
  }
  for (REDAWeakReference &holder : holders) ASSERT_TRUE(hold(&holder, ""));
  EXPECT_TRUE(records().empty()) << "seed " << seed;
}

}  // namespace
}  // namespace korvane::test
