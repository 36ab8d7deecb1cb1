#include "containers/sequence_number_interval_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "containers/tests/log_capture.h"
#include "containers/tests/skiplist_test_allocator.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::ContainersLogCapture;
using Interval = REDASequenceNumberListInterval;
using List = REDASequenceNumberIntervalList;

REDASequenceNumber sn(int64_t v) { return REDASequenceNumber_fromInt64(v); }
int64_t value(const REDASequenceNumber &s) { return REDASequenceNumber_toInt64(s); }

// User data as text; "" is none.
struct UserData {
  explicit UserData(const std::string &text) : text(text) {
    buffer.length = static_cast<int32_t>(this->text.size());
    buffer.pointer = this->text.empty() ? nullptr : this->text.data();
  }
  const REDABuffer *get() const { return text.empty() ? nullptr : &buffer; }
  std::string text;
  REDABuffer buffer;
};

// A list over counted pools and a counting node allocator: every test ends by checking that the
// list gave back every interval record, user-data block and skip-list node it took.
class IntervalListTest : public ::testing::Test {
 protected:
  void SetUp() override { list = make(0); }
  void TearDown() override {
    for (List &l : lists) {
      REDASequenceNumberIntervalList_finalize(&l);
    }
    EXPECT_EQ(0, inUse(intervalPool));
    EXPECT_EQ(0, inUse(userDataPool));
    EXPECT_EQ(0, allocator.live.load());
    REDAFastBufferPool_delete(intervalPool);
    REDAFastBufferPool_delete(userDataPool);
  }

  static int32_t inUse(REDAFastBufferPool *pool) {
    REDAFastBufferPoolInfo info;
    REDAFastBufferPool_getInfo(pool, &info);
    return info.buffersInUse;
  }

  // A list that the fixture finalizes at the end.
  List *make(int ordered, bool withUserData = true) {
    lists.emplace_back();
    List *l = &lists.back();
    EXPECT_EQ(1, REDASequenceNumberIntervalList_initialize(l, &desc, intervalPool,
                                                           withUserData ? userDataPool : nullptr, ordered));
    return l;
  }

  // Asserts one number; returns alreadyExists, or -1 when the assert failed.
  int add(List *l, int64_t v, const std::string &ud = "", const QEXNtpTime *expiration = nullptr) {
    UserData u(ud);
    REDASequenceNumber s = sn(v);
    int exists = -7;
    REDASkiplistNode *node =
        REDASequenceNumberIntervalList_assertSequenceNumberWithUserData(l, &exists, &s, u.get(), expiration);
    if (node == nullptr) {
      return -1;
    }
    const Interval *holder = static_cast<const Interval *>(node->userData);
    EXPECT_LE(value(holder->firstSn), v);
    EXPECT_GE(value(holder->lastSn), v);
    return exists;
  }
  // Asserts an interval; returns changed, or -1 when the assert failed.
  int addRange(List *l, int64_t first, int64_t last, const std::string &ud = "", const QEXNtpTime *expiration = nullptr) {
    UserData u(ud);
    REDASequenceNumber f = sn(first);
    REDASequenceNumber s = sn(last);
    int changed = -7;
    if (!REDASequenceNumberIntervalList_assertInterval(l, &changed, &f, &s, u.get(), expiration)) {
      return -1;
    }
    return changed;
  }
  int remove(List *l, int64_t v) {
    REDASequenceNumber s = sn(v);
    return REDASequenceNumberIntervalList_deleteSequenceNumber(l, &s);
  }

  // The intervals as "[first,last]", with ":data" for user data and "!" once invalidated, joined by
  // blanks. Checks the list's invariants on the way.
  std::string contents(List *l) {
    std::string text;
    int count = 0;
    int valid = 0;
    int64_t previousLast = 0;
    for (Interval *i = REDASequenceNumberIntervalList_getFirstInterval(l); i != nullptr;
         i = REDASequenceNumberIntervalList_getNextInterval(l)) {
      EXPECT_LE(value(i->firstSn), value(i->lastSn));
      if (count > 0) {
        EXPECT_LT(previousLast, value(i->firstSn)) << "overlap";
      }
      EXPECT_EQ(i, i->skiplistNode->userData);
      EXPECT_EQ(i->userDataValid != 0, i->node.inlineList == &l->expirationList);
      previousLast = value(i->lastSn);
      valid += i->userDataValid;
      ++count;
      text += (text.empty() ? "" : " ") + std::string("[") + std::to_string(value(i->firstSn)) + "," +
              std::to_string(value(i->lastSn)) + "]";
      if (i->userData.length > 0) {
        text += ":" + std::string(i->userData.pointer, static_cast<size_t>(i->userData.length));
      }
      if (!i->userDataValid) {
        text += "!";
      }
    }
    EXPECT_EQ(count, REDASequenceNumberIntervalList_getIntervalCount(l));
    EXPECT_EQ(valid, l->expirationList._size);
    return text;
  }

  korvane::test::SkiplistTestAllocator allocator;
  REDASkiplistDescription desc = [this] {
    REDASkiplistDescription d;
    allocator.describe(&d, 8, false);
    return d;
  }();
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  REDAFastBufferPool *intervalPool =
      REDAFastBufferPool_new(sizeof(Interval), alignof(Interval), &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  REDAFastBufferPool *userDataPool = REDAFastBufferPool_new(8, 8, &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  std::deque<List> lists;
  List *list = nullptr;
};

// One step of a script: assert a number (expect = alreadyExists), assert an interval (expect =
// changed) or delete a number (expect = result); -1 expects nothing.
struct Step {
  char op;  // 'n' number, 'i' interval, 'd' delete
  int64_t first;
  int64_t last;
  const char *ud;
  int expect;
};

struct ScriptCase {
  const char *name;
  int ordered;
  std::vector<Step> steps;
  const char *result;
};

TEST_F(IntervalListTest, AssertAndDeleteCases) {
  const ScriptCase cases[] = {
      {"numbers join into one interval", 0, {{'n', 5, 0, "", 0}, {'n', 7, 0, "", 0}, {'n', 6, 0, "", 0}, {'n', 6, 0, "", 1}},
       "[5,7]"},
      {"a number joins only the neighbour with its user data", 0,
       {{'n', 5, 0, "X", 0}, {'n', 7, 0, "Y", 0}, {'n', 6, 0, "X", 0}}, "[5,6]:X [7,7]:Y"},
      {"a number joins both neighbours with its user data", 0,
       {{'n', 5, 0, "X", 0}, {'n', 7, 0, "X", 0}, {'n', 6, 0, "X", 0}}, "[5,7]:X"},
      {"a number held with other user data stays", 0, {{'n', 5, 0, "X", 0}, {'n', 5, 0, "Y", 1}}, "[5,5]:X"},
      {"a number starts the interval after it", 0, {{'n', 8, 0, "", 0}, {'n', 7, 0, "", 0}}, "[7,8]"},
      {"numbers across the low word's carry", 0,
       {{'n', 0xFFFFFFFFll, 0, "", 0}, {'n', 0x100000000ll, 0, "", 0}}, "[4294967295,4294967296]"},
      {"negative numbers", 0, {{'n', -1, 0, "", 0}, {'n', 0, 0, "", 0}, {'n', -3, 0, "", 0}}, "[-3,-3] [-1,0]"},
      {"ordered: the first number holds everything from 1", 0 + 1, {{'n', 10, 0, "", 0}, {'n', 4, 0, "", 1}},
       "[1,10]"},
      {"ordered: a later number with the same user data extends", 1, {{'n', 10, 0, "X", 0}, {'n', 15, 0, "X", 0}},
       "[1,15]:X"},
      {"ordered: a later number with other user data adds an interval", 1,
       {{'n', 10, 0, "X", 0}, {'n', 15, 0, "Y", 0}, {'n', 12, 0, "Z", 1}}, "[1,10]:X [11,15]:Y"},
      {"ordered: an interval asserts its last number", 1, {{'i', 20, 30, "", 1}, {'i', 3, 8, "", 0}}, "[1,30]"},
      {"interval over touching and separate ones", 0, {{'i', 1, 2, "", 1}, {'n', 5, 0, "", 0}, {'i', 3, 8, "", 1}},
       "[1,8]"},
      {"interval inside one interval", 0, {{'i', 1, 10, "", 1}, {'i', 3, 8, "", 0}}, "[1,10]"},
      {"interval extends the last one", 0, {{'i', 1, 2, "", 1}, {'i', 2, 5, "", 1}}, "[1,5]"},
      {"gaps filled between held ends count as a change", 0,
       {{'i', 1, 2, "", 1}, {'i', 5, 6, "", 1}, {'i', 1, 6, "", 1}, {'i', 1, 6, "", 0}}, "[1,6]"},
      {"gaps take the user data of the assert", 0,
       {{'n', 1, 0, "X", 0}, {'n', 2, 0, "X", 0}, {'n', 4, 0, "Y", 0}, {'n', 6, 0, "X", 0}, {'i', 9, 10, "", 1},
        {'i', 1, 10, "X", 1}},
       "[1,3]:X [4,4]:Y [5,8]:X [9,10]"},
      {"a run of matching intervals becomes one", 0,
       {{'n', 1, 0, "X", 0}, {'n', 3, 0, "X", 0}, {'n', 5, 0, "X", 0}, {'n', 7, 0, "Y", 0}, {'i', 1, 6, "X", 1}},
       "[1,6]:X [7,7]:Y"},
      {"the end joins an interval starting after it", 0,
       {{'n', 1, 0, "", 0}, {'n', 9, 0, "", 0}, {'i', 3, 8, "", 1}}, "[1,1] [3,9]"},
      {"an interval beginning in one with other user data", 0,
       {{'i', 1, 3, "Y", 1}, {'i', 2, 6, "X", 1}}, "[1,3]:Y [4,6]:X"},
      {"an interval ending in one with other user data", 0,
       {{'n', 1, 0, "X", 0}, {'i', 5, 9, "Y", 1}, {'i', 1, 7, "X", 1}}, "[1,4]:X [5,9]:Y"},
      {"delete in the middle", 0, {{'i', 1, 9, "", 1}, {'d', 5, 0, "", 1}}, "[1,4] [6,9]"},
      {"delete the first and the last", 0, {{'i', 1, 9, "", 1}, {'d', 1, 0, "", 1}, {'d', 9, 0, "", 1}}, "[2,8]"},
      {"delete the only number", 0, {{'n', 5, 0, "X", 0}, {'d', 5, 0, "", 1}}, ""},
      {"delete a number not held", 0, {{'i', 1, 3, "", 1}, {'d', 7, 0, "", 1}}, "[1,3]"},
      {"the pieces of a delete lose their user data", 0, {{'i', 1, 3, "X", 1}, {'d', 2, 0, "", 1}}, "[1,1] [3,3]"},
  };
  for (const ScriptCase &c : cases) {
    SCOPED_TRACE(c.name);
    List *l = make(c.ordered);
    for (const Step &s : c.steps) {
      int got = s.op == 'n' ? add(l, s.first, s.ud) : s.op == 'i' ? addRange(l, s.first, s.last, s.ud)
                                                                   : remove(l, s.first);
      if (s.expect >= 0) {
        EXPECT_EQ(s.expect, got) << s.op << " " << s.first << " " << s.last << " " << s.ud;
      }
    }
    EXPECT_EQ(c.result, contents(l));
    REDASequenceNumberIntervalList_clear(l);
    EXPECT_EQ("", contents(l));
  }
}

TEST_F(IntervalListTest, RefusedAsserts) {
  ContainersLogCapture log;
  EXPECT_EQ(-1, addRange(list, 3, 2));
  EXPECT_TRUE(log.contains("!precondition: self == ((void *)0) || self->intervalPool == ((void *)0) || "
                           "firstSn == ((void *)0) || lastSn == ((void *)0) || ((((lastSn)->high) > "
                           "((firstSn)->high)) ? 1 : ((((lastSn)->high) < ((firstSn)->high)) ? -1 : "
                           "((((lastSn)->low) > ((firstSn)->low)) ? 1 : ((((lastSn)->low) < ((firstSn)->low)) ? "
                           "-1 : 0)))) < 0\n"))
      << log.text();
  EXPECT_EQ(-1, add(list, 1, "too-long-data"));  // the pool's buffers hold 8 bytes
  EXPECT_TRUE(log.contains("REDASequenceNumberIntervalList_createInterval:!user data is too big\n")) << log.text();
  EXPECT_EQ("", contents(list));

  List *plain = make(0, false);
  List *ordered = make(1, false);
  log.clear();
  EXPECT_EQ(-1, add(plain, 1, "X"));
  EXPECT_TRUE(log.contains("REDASequenceNumberIntervalList_assertExplicitSequenceNumberWithUserData:!user data not "
                           "enabled\n"))
      << log.text();
  EXPECT_EQ(-1, add(ordered, 1, "X"));
  EXPECT_EQ(-1, addRange(plain, 1, 4, "X"));
  EXPECT_EQ(2, log.count("!precondition\n")) << log.text();
  EXPECT_EQ(0, add(plain, 1));  // without user data it works
  // An ordered list is one range from 1: a number before 1 cannot end it.
  EXPECT_EQ(-1, add(ordered, 0));
  EXPECT_EQ("[1,1]", contents(plain));
  EXPECT_EQ("", contents(ordered));
}

TEST_F(IntervalListTest, AnExhaustedPoolFailsAndLeavesTheList) {
  REDAFastBufferPoolProperty two = {{2, 2, 0}, 0, 0, 0};
  REDAFastBufferPool *small = REDAFastBufferPool_new(sizeof(Interval), alignof(Interval), &two);
  List l;
  ASSERT_EQ(1, REDASequenceNumberIntervalList_initialize(&l, &desc, small, userDataPool, 0));
  EXPECT_EQ(0, add(&l, 1));
  EXPECT_EQ(0, add(&l, 3));
  ContainersLogCapture log;
  EXPECT_EQ(-1, add(&l, 5));
  EXPECT_TRUE(log.contains("REDASequenceNumberIntervalList_createInterval:!get new interval\n")) << log.text();
  EXPECT_EQ(0, add(&l, 2));  // a join needs no record; one goes back
  EXPECT_EQ(0, add(&l, 5));
  EXPECT_EQ("[1,3] [5,5]", contents(&l));
  REDASequenceNumberIntervalList_finalize(&l);
  EXPECT_EQ(0, inUse(small));
  REDAFastBufferPool_delete(small);
}

TEST_F(IntervalListTest, CountsAndContiguousNumbers) {
  EXPECT_EQ(0u, REDASequenceNumberIntervalList_getSampleCount(list));
  REDASequenceNumber lowest = sn(99);
  REDASequenceNumberIntervalList_findLowestContiguousNumber(list, &lowest);
  EXPECT_EQ(0, value(lowest));

  ASSERT_EQ(1, addRange(list, 1, 4));
  ASSERT_EQ(1, addRange(list, 5, 8, "Y"));
  ASSERT_EQ(1, addRange(list, 10, 12));
  EXPECT_EQ(11u, REDASequenceNumberIntervalList_getSampleCount(list));
  REDASequenceNumberIntervalList_findLowestContiguousNumber(list, &lowest);
  EXPECT_EQ(8, value(lowest));  // touching intervals with other user data count as contiguous
  EXPECT_EQ(12, value(REDASequenceNumberIntervalList_getLastInterval(list)->lastSn));

  List *other = make(0);
  ASSERT_EQ(1, addRange(other, 2, 3));
  REDASequenceNumberIntervalList_findLowestContiguousNumber(other, &lowest);
  EXPECT_EQ(0, value(lowest));
  // Numbers before 1 neither start nor stop the run from 1.
  ASSERT_EQ(1, addRange(other, -4, -2));
  ASSERT_EQ(1, addRange(other, 0, 1));
  REDASequenceNumberIntervalList_findLowestContiguousNumber(other, &lowest);
  EXPECT_EQ(3, value(lowest));
  // The count takes the difference of the 64-bit values.
  List *wide = make(0);
  REDASequenceNumber first = {0, 0xFFFFFFFFu};
  REDASequenceNumber last = {1, 0};
  ASSERT_EQ(1, REDASequenceNumberIntervalList_assertInterval(wide, nullptr, &first, &last, nullptr, nullptr));
  EXPECT_EQ(2u, REDASequenceNumberIntervalList_getSampleCount(wide));
  ASSERT_EQ(1, addRange(wide, -(int64_t{1} << 40), int64_t{1} << 40));
  EXPECT_EQ((uint64_t{1} << 41) + 1, REDASequenceNumberIntervalList_getSampleCount(wide));
  // No last interval in a list never filled, nor in one emptied again.
  List *empty = make(0);
  EXPECT_EQ(nullptr, REDASequenceNumberIntervalList_getLastInterval(empty));
  ASSERT_EQ(0, add(empty, 5));
  ASSERT_EQ(1, remove(empty, 5));
  EXPECT_EQ(nullptr, REDASequenceNumberIntervalList_getLastInterval(empty));
}

TEST_F(IntervalListTest, AWalkSurvivesTheRemovalOfItsInterval) {
  for (int64_t v : {1, 3, 5, 7}) {
    ASSERT_EQ(0, add(list, v));
  }
  Interval *i = REDASequenceNumberIntervalList_getFirstInterval(list);
  i = REDASequenceNumberIntervalList_getNextInterval(list);
  ASSERT_EQ(3, value(i->firstSn));
  ASSERT_EQ(1, remove(list, 3));  // the walk stood on it
  i = REDASequenceNumberIntervalList_getNextInterval(list);
  ASSERT_NE(nullptr, i);
  EXPECT_EQ(5, value(i->firstSn));
  i = REDASequenceNumberIntervalList_getNextInterval(list);
  EXPECT_EQ(7, value(i->firstSn));
  EXPECT_EQ(nullptr, REDASequenceNumberIntervalList_getNextInterval(list));
  EXPECT_EQ(nullptr, REDASequenceNumberIntervalList_getNextInterval(list));
}

struct SetCase {
  std::vector<std::pair<int64_t, int64_t>> a, b;
  const char *intersection;
  const char *difference;  // a minus b
};

TEST_F(IntervalListTest, IntersectAndSubtract) {
  const SetCase cases[] = {
      {{{1, 10}}, {{3, 4}, {8, 20}}, "[3,4] [8,10]", "[1,2] [5,7]"},
      {{}, {{1, 5}}, "", ""},
      {{{1, 5}}, {}, "", "[1,5]"},
      {{{1, 5}}, {{1, 5}}, "[1,5]", ""},
      {{{1, 2}, {10, 12}}, {{4, 8}}, "", "[1,2] [10,12]"},
      // every relative position of an interval of a and one of b
      {{{1, 3}, {5, 10}, {12, 14}, {20, 30}, {40, 41}}, {{2, 2}, {4, 6}, {9, 12}, {14, 25}, {28, 28}, {50, 60}},
       "[2,2] [5,6] [9,10] [12,12] [14,14] [20,25] [28,28]", "[1,1] [3,3] [7,8] [13,13] [26,27] [29,30] [40,41]"},
  };
  for (const SetCase &c : cases) {
    List &a = *make(0), &b = *make(0), &out = *make(0);
    for (auto [f, l] : c.a) {
      ASSERT_EQ(1, addRange(&a, f, l, "A"));
    }
    for (auto [f, l] : c.b) {
      ASSERT_EQ(1, addRange(&b, f, l));
    }
    ASSERT_EQ(1, addRange(&out, 100, 200));  // cleared first
    ASSERT_EQ(1, REDASequenceNumberIntervalList_intersect(&out, &a, &b));
    EXPECT_EQ(c.intersection, contents(&out));
    ASSERT_EQ(1, REDASequenceNumberIntervalList_substract(&out, &a, &b));
    EXPECT_EQ(c.difference, contents(&out));
  }
  ContainersLogCapture log;
  EXPECT_EQ(0, REDASequenceNumberIntervalList_substract(list, list, list));
  EXPECT_EQ(0, REDASequenceNumberIntervalList_intersect(nullptr, list, list));
  EXPECT_EQ(2, log.count("!precondition: "));
}

TEST_F(IntervalListTest, MergeKeepsOrGivesUserData) {
  List &source = *make(0);
  ASSERT_EQ(1, addRange(&source, 3, 4, "S"));
  ASSERT_EQ(1, addRange(&source, 9, 9));
  ASSERT_EQ(1, addRange(list, 1, 2, "S"));
  ASSERT_EQ(1, addRange(list, 5, 6, "T"));
  int modified = -1;
  ASSERT_EQ(1, REDASequenceNumberIntervalList_merge(list, &modified, &source));
  EXPECT_EQ(1, modified);
  EXPECT_EQ("[1,4]:S [5,6]:T [9,9]", contents(list));
  ASSERT_EQ(1, REDASequenceNumberIntervalList_merge(list, &modified, &source));
  EXPECT_EQ(0, modified);

  List &target = *make(0);
  UserData u("G");
  ASSERT_EQ(1, REDASequenceNumberIntervalList_mergeWithUserData(&target, &modified, &source, u.get(), nullptr));
  EXPECT_EQ(1, modified);
  EXPECT_EQ("[3,4]:G [9,9]:G", contents(&target));
  ContainersLogCapture log;
  EXPECT_EQ(0, REDASequenceNumberIntervalList_merge(list, &modified, list));
  EXPECT_TRUE(log.contains("self == srcLst")) << log.text();
}

QEXNtpTime at(int32_t sec) { return QEXNtpTime{sec, 0}; }

TEST_F(IntervalListTest, UserDataExpiresInOrderOfRefresh) {
  QEXNtpTime t10 = at(10), t5 = at(5), t50 = at(50), now = at(20);
  ASSERT_EQ(0, add(list, 1, "X", &t10));
  ASSERT_EQ(0, add(list, 3, "Y"));  // no expiration: the walk stops here
  ASSERT_EQ(0, add(list, 5, "Z", &t5));
  REDASequenceNumberIntervalList_invalidateExpiredUserData(list, &now);
  EXPECT_EQ("[1,1]! [3,3]:Y [5,5]:Z", contents(list));

  // A join refreshes the interval: it moves behind the others and takes the new time.
  List &l = *make(0);
  ASSERT_EQ(0, add(&l, 1, "X", &t10));
  ASSERT_EQ(0, add(&l, 3, "Y", &t10));
  ASSERT_EQ(0, add(&l, 2, "X", &t50));
  REDASequenceNumberIntervalList_invalidateExpiredUserData(&l, &now);
  EXPECT_EQ("[1,2]:X [3,3]!", contents(&l));
  QEXNtpTime later = at(60);
  REDASequenceNumberIntervalList_invalidateExpiredUserData(&l, &later);
  EXPECT_EQ("[1,3]!", contents(&l));  // invalidated neighbours join
  // An invalidated interval matches nothing.
  ASSERT_EQ(0, add(&l, 4));
  ASSERT_EQ(0, add(&l, 0));
  EXPECT_EQ("[0,0] [1,3]! [4,4]", contents(&l));
}

TEST_F(IntervalListTest, InvalidationJoinsInvalidatedNeighbours) {
  ASSERT_EQ(0, add(list, 1, "X"));
  ASSERT_EQ(0, add(list, 2, "Y"));
  ASSERT_EQ(0, add(list, 3, "Z"));
  ASSERT_EQ(0, add(list, 5, "Z"));
  auto nodeOf = [this](int64_t v) {
    REDASequenceNumber s = sn(v);
    int exists = 0;
    return REDASequenceNumberIntervalList_assertExplicitSequenceNumberWithUserData(list, &exists, &s, nullptr,
                                                                                   nullptr);
  };
  ASSERT_NE(nullptr, REDASequenceNumberIntervalList_invalidateIntervalUserData(list, nodeOf(1)));
  ASSERT_NE(nullptr, REDASequenceNumberIntervalList_invalidateIntervalUserData(list, nodeOf(3)));
  EXPECT_EQ("[1,1]! [2,2]:Y [3,3]! [5,5]:Z", contents(list));
  Interval *middle = REDASequenceNumberIntervalList_invalidateIntervalUserData(list, nodeOf(2));
  ASSERT_NE(nullptr, middle);
  EXPECT_EQ(1, value(middle->firstSn));
  EXPECT_EQ(3, value(middle->lastSn));
  EXPECT_EQ(nullptr, middle->userData.pointer);
  EXPECT_EQ("[1,3]! [5,5]:Z", contents(list));
  EXPECT_EQ(1, inUse(userDataPool));
}

TEST_F(IntervalListTest, BufferFormIsSixteenNativeBytesPerInterval) {
  ASSERT_EQ(1, addRange(list, 1, 2));
  ASSERT_EQ(1, addRange(list, 3, 5, "Y"));
  REDASequenceNumber first = {-1, 0xFFFFFFFFu};
  REDASequenceNumber last = {-1, 0xFFFFFFFFu};
  ASSERT_EQ(1, REDASequenceNumberIntervalList_assertInterval(list, nullptr, &first, &last, nullptr, nullptr));
  first = {2, 7};
  last = {3, 0x01020304u};
  ASSERT_EQ(1, REDASequenceNumberIntervalList_assertInterval(list, nullptr, &first, &last, nullptr, nullptr));

  unsigned char bytes[80];
  REDABuffer buffer = {0, reinterpret_cast<char *>(bytes)};
  ASSERT_EQ(1, REDASequenceNumberIntervalList_toBuffer(list, &buffer, 80, 1, 0));
  ASSERT_EQ(48, buffer.length);
  const unsigned char expected[48] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // [-1,-1]
      0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,  // [1,5]
      0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01,
  };
  EXPECT_EQ(0, std::memcmp(expected, bytes, 48));

  ASSERT_EQ(1, REDASequenceNumberIntervalList_toBuffer(list, &buffer, 80, 0, 0));
  EXPECT_EQ(64, buffer.length);  // [1,2] and [3,5] apart

  // Too small: cut with truncation allowed, refused otherwise.
  ASSERT_EQ(1, remove(list, -1));
  buffer.length = 99;
  EXPECT_EQ(1, REDASequenceNumberIntervalList_toBuffer(list, &buffer, 24, 0, 1));
  EXPECT_EQ(16, buffer.length);
  EXPECT_EQ(1u, bytes[4]);
  EXPECT_EQ(2u, bytes[12]);
  ContainersLogCapture log;
  EXPECT_EQ(0, REDASequenceNumberIntervalList_toBuffer(list, &buffer, 24, 0, 0));
  EXPECT_TRUE(log.contains("REDASequenceNumberIntervalList_toBuffer:!reached maximum buffer length\n"));
  EXPECT_EQ(1, REDASequenceNumberIntervalList_toBuffer(list, &buffer, 48, 0, 0));
  EXPECT_EQ(48, buffer.length);

  // Back: the entries are asserted into the list as it is, without user data.
  List &back = *make(0);
  ASSERT_EQ(0, add(&back, 4));
  ASSERT_EQ(1, REDASequenceNumberIntervalList_fromBuffer(&back, &buffer));
  EXPECT_EQ("[1,5] [8589934599,12901810948]", contents(&back));

  log.clear();
  REDABuffer odd = {24, buffer.pointer};
  EXPECT_EQ(0, REDASequenceNumberIntervalList_fromBuffer(&back, &odd));
  REDABuffer negative = {-16, buffer.pointer};
  EXPECT_EQ(0, REDASequenceNumberIntervalList_fromBuffer(&back, &negative));
  EXPECT_EQ(2, log.count("REDASequenceNumberIntervalList_fromBuffer:!incorrect buffer length\n")) << log.text();
  // A stored entry whose end lies before its start is refused.
  unsigned char reversed[16] = {0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0};
  REDABuffer bad = {16, reinterpret_cast<char *>(reversed)};
  EXPECT_EQ(0, REDASequenceNumberIntervalList_fromBuffer(&back, &bad));
  EXPECT_TRUE(log.contains("REDASequenceNumberIntervalList_fromBuffer:!assert sn interval\n")) << log.text();
  EXPECT_EQ("[1,5] [8589934599,12901810948]", contents(&back));

  // Stored entries at the ends of the number range neither wrap around nor join across them.
  const int64_t ends[][2] = {{INT64_MAX, INT64_MAX}, {INT64_MIN, INT64_MIN}, {INT64_MAX - 1, INT64_MAX - 1},
                             {INT64_MIN + 1, INT64_MIN + 2}};
  std::vector<char> stored;
  for (const auto &e : ends) {
    const REDASequenceNumber f = sn(e[0]), l = sn(e[1]);
    for (const uint32_t w : {static_cast<uint32_t>(f.high), f.low, static_cast<uint32_t>(l.high), l.low}) {
      stored.insert(stored.end(), reinterpret_cast<const char *>(&w), reinterpret_cast<const char *>(&w) + 4);
    }
  }
  List &edges = *make(0);
  REDABuffer edgeBuffer = {static_cast<int32_t>(stored.size()), stored.data()};
  ASSERT_EQ(1, REDASequenceNumberIntervalList_fromBuffer(&edges, &edgeBuffer));
  EXPECT_EQ("[" + std::to_string(INT64_MIN) + "," + std::to_string(INT64_MIN + 2) + "] [" +
                std::to_string(INT64_MAX - 1) + "," + std::to_string(INT64_MAX) + "]",
            contents(&edges));
  REDASequenceNumber minimum = sn(INT64_MIN);
  ASSERT_EQ(1, remove(&edges, INT64_MIN));
  EXPECT_EQ(0, REDASequenceNumberInterval_containsSequenceNumber(&edges, &minimum));
  EXPECT_EQ(4u, REDASequenceNumberIntervalList_getSampleCount(&edges));
}

TEST_F(IntervalListTest, Printing) {
  ASSERT_EQ(1, addRange(list, 1, 2));
  ASSERT_EQ(1, addRange(list, 5, 0x100000000ll));
  testing::internal::CaptureStdout();
  REDASequenceNumberIntervalList_print(list);
  std::fflush(stdout);
  EXPECT_EQ("{[1,2][5,4294967296]}", testing::internal::GetCapturedStdout());

  ContainersLogCapture log;
  REDASequenceNumber s = {1, 0xAB};
  REDASequenceNumber_print(&s, "lastSn", 1);
  REDASequenceNumber_print(&s, nullptr, 0);
  EXPECT_EQ("   lastSn: (0X00000001,000000AB)\n(0X00000001,000000AB)\n", log.text());
}

TEST_F(IntervalListTest, NewAndDelete) {
  List *l = REDASequenceNumberIntervalList_new(&desc, intervalPool, userDataPool, 0);
  ASSERT_NE(nullptr, l);
  ASSERT_EQ(1, addRange(l, 1, 5, "X"));
  ASSERT_EQ(0, add(l, 9));
  REDASequenceNumberIntervalList_delete(l);
  ContainersLogCapture log;
  EXPECT_EQ(nullptr, REDASequenceNumberIntervalList_new(nullptr, intervalPool, nullptr, 0));
  EXPECT_TRUE(log.contains("!precondition: listDes == ((void *)0) || intervalPool == ((void *)0)\n"));
  REDASequenceNumberIntervalList_finalize(list);
  REDASequenceNumberIntervalList_finalize(list);  // a second finalize does nothing
}

// The held numbers follow a std::set through random asserts, deletes and set operations; every
// report (alreadyExists, changed, modified) agrees with the set, and the list's structure stays
// sound: sorted, apart, and touching intervals joined when their user data match.
TEST_F(IntervalListTest, RandomOperationsAgreeWithASet) {
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed);
  auto pick = [&](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(random);
  };
  const char *const userData[] = {"", "", "P", "Q"};
  auto held = [&](List *l) {
    std::set<int64_t> s;
    for (Interval *i = REDASequenceNumberIntervalList_getFirstInterval(l); i != nullptr;
         i = REDASequenceNumberIntervalList_getNextInterval(l)) {
      for (int64_t v = value(i->firstSn); v <= value(i->lastSn); ++v) {
        s.insert(v);
      }
    }
    return s;
  };
  auto checkJoined = [&](List *l) {
    Interval *prev = nullptr;
    for (Interval *i = REDASequenceNumberIntervalList_getFirstInterval(l); i != nullptr;
         i = REDASequenceNumberIntervalList_getNextInterval(l)) {
      if (prev != nullptr && value(prev->lastSn) + 1 == value(i->firstSn)) {
        bool sameData = prev->userData.length == i->userData.length &&
                        (i->userData.length == 0 ||
                         std::memcmp(prev->userData.pointer, i->userData.pointer,
                                     static_cast<size_t>(i->userData.length)) == 0);
        EXPECT_FALSE(prev->userDataValid && i->userDataValid && sameData)
            << "touching intervals with the same user data at " << value(i->firstSn);
        EXPECT_FALSE(!prev->userDataValid && !i->userDataValid) << "touching invalidated intervals";
      }
      prev = i;
    }
  };

  for (int round = 0; round < 40 && !HasFailure(); ++round) {
    List &a = *make(0), &b = *make(0), &out = *make(0);
    std::set<int64_t> setA, setB;
    for (int step = 0; step < 150 && !HasFailure(); ++step) {
      const bool onA = pick(0, 3) != 0;
      List *l = onA ? &a : &b;
      std::set<int64_t> &s = onA ? setA : setB;
      const std::string ud = userData[pick(0, 3)];
      const int64_t v = pick(-5, 120);
      switch (pick(0, 9)) {
        case 0: case 1: case 2: {
          int exists = add(l, v, ud);
          EXPECT_EQ(s.count(v) ? 1 : 0, exists) << v;
          s.insert(v);
          break;
        }
        case 3: case 4: case 5: {
          int64_t last = v + pick(0, 15);
          bool grows = false;
          for (int64_t x = v; x <= last; ++x) {
            grows |= s.insert(x).second;
          }
          EXPECT_EQ(grows ? 1 : 0, addRange(l, v, last, ud)) << v << ".." << last;
          break;
        }
        case 6: {
          EXPECT_EQ(1, remove(l, v));
          s.erase(v);
          break;
        }
        case 7: {
          // Invalidate the user data of the interval holding v, when there is one.
          REDASequenceNumber key = sn(v);
          if (REDASequenceNumberInterval_containsSequenceNumber(l, &key)) {
            int exists = 0;
            REDASkiplistNode *node =
                REDASequenceNumberIntervalList_assertExplicitSequenceNumberWithUserData(l, &exists, &key, nullptr,
                                                                                        nullptr);
            ASSERT_EQ(1, exists);
            ASSERT_NE(nullptr, REDASequenceNumberIntervalList_invalidateIntervalUserData(l, node));
          }
          break;
        }
        case 8: {
          int modified = -1;
          List *src = onA ? &b : &a;
          std::set<int64_t> &srcSet = onA ? setB : setA;
          bool grows = false;
          for (int64_t x : srcSet) {
            grows |= s.insert(x).second;
          }
          ASSERT_EQ(1, REDASequenceNumberIntervalList_merge(l, &modified, src));
          EXPECT_EQ(grows ? 1 : 0, modified);
          break;
        }
        default: {
          std::set<int64_t> both, difference;
          for (int64_t x : setA) {
            (setB.count(x) ? both : difference).insert(x);
          }
          ASSERT_EQ(1, REDASequenceNumberIntervalList_intersect(&out, &a, &b));
          EXPECT_EQ(both, held(&out));
          ASSERT_EQ(1, REDASequenceNumberIntervalList_substract(&out, &a, &b));
          EXPECT_EQ(difference, held(&out));
          checkJoined(&out);
          break;
        }
      }
      EXPECT_EQ(s, held(l));
      checkJoined(l);
      contents(l);
      EXPECT_EQ(s.size(), REDASequenceNumberIntervalList_getSampleCount(l));
      REDASequenceNumber s1 = sn(1);
      EXPECT_EQ(s.count(1) ? 1 : 0, REDASequenceNumberInterval_containsSequenceNumber(l, &s1));
    }
    // The stored form holds the same numbers, and read back into an empty list gives them again.
    std::vector<char> bytes(static_cast<size_t>(16 * (REDASequenceNumberIntervalList_getIntervalCount(&a) + 1)));
    REDABuffer buffer = {0, bytes.data()};
    ASSERT_EQ(1, REDASequenceNumberIntervalList_toBuffer(&a, &buffer, static_cast<int32_t>(bytes.size()),
                                                         static_cast<int>(round % 2), 0));
    REDASequenceNumberIntervalList_clear(&out);
    ASSERT_EQ(1, REDASequenceNumberIntervalList_fromBuffer(&out, &buffer));
    EXPECT_EQ(setA, held(&out));
    REDASequenceNumber lowest;
    REDASequenceNumberIntervalList_findLowestContiguousNumber(&a, &lowest);
    int64_t expectedLowest = 0;
    while (setA.count(expectedLowest + 1)) {
      ++expectedLowest;
    }
    EXPECT_EQ(expectedLowest, value(lowest));
    for (List *l : {&a, &b, &out}) {
      REDASequenceNumberIntervalList_finalize(l);
    }
    EXPECT_EQ(0, inUse(intervalPool));
    EXPECT_EQ(0, inUse(userDataPool));
  }
  if (HasFailure()) {
    ADD_FAILURE() << "seed " << seed;
  }
}

}  // namespace
