// Content filter and locator filter properties, locator filter policy sequences and the sample
// hash list.
#include "presentation/values/filter_property.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "presentation/values/sample_hash_list.h"
#include "presentation/tests/pres_log_capture.h"

namespace {

using korvane::test::PresLogCapture;

// The copy must give the destination its own storage: strings compare by content, the parameter
// pointers must differ, and a second copy into the same destination must replace what the first
// one left. The source stays a view into one local string throughout, so nothing in it is ever
// finalized.
TEST(PresContentFilterProperty, CopyIntoOwnedStringsAndParameterBlock) {
  // Discovery's form: strings and parameters in one block.
  std::string block = std::string("cft") + '\0' + "topic" + '\0' + "SQL" + '\0' + "x > %0" + '\0' + "5" + '\0' +
                      "abc" + '\0';
  PRESContentFilterProperty src{};
  // The block is 27 octets: the four strings take 4, 6, 4 and 7, which puts the parameters at
  // offset 21 and leaves 6 octets for them.
  src.maximum = src.length = static_cast<int32_t>(block.size());
  src.buffer = block.data();
  src.contentFilterName = block.data();
  src.relatedTopicName = block.data() + 4;
  src.filterName = block.data() + 10;
  src.filterExpression = block.data() + 14;
  src.parameters = block.data() + 21;
  src.parameterCount = 2;
  PRESContentFilterProperty dst{};
  ASSERT_TRUE(PRESContentFilterProperty_copy(&dst, &src));
  EXPECT_STREQ("cft", dst.contentFilterName);
  EXPECT_STREQ("x > %0", dst.filterExpression);
  EXPECT_NE(src.parameters, dst.parameters);
  // The parameters are two strings back to back, so a string comparison would stop after "5";
  // comparing all 6 octets also covers "abc" and its terminator.
  EXPECT_EQ(0, memcmp(dst.parameters, "5\0abc\0", 6));
  EXPECT_EQ(2, dst.parameterCount);
  EXPECT_EQ(0, dst.maximum);  // the block fields are not the copy's
  // A second copy reuses and resizes what the destination owns.
  src.filterExpression = src.relatedTopicName;
  ASSERT_TRUE(PRESContentFilterProperty_copy(&dst, &src));
  EXPECT_STREQ("topic", dst.filterExpression);
  // A length that does not even cover the strings leaves no parameter block to read.
  PresLogCapture log;
  // Name, topic, filter name and expression now need 4 + 6 + 4 + 6 = 20 octets, so a length of 5
  // has to be refused.
  src.length = 5;
  EXPECT_FALSE(PRESContentFilterProperty_copy(&dst, &src));
  // Finalizing must work after a failed copy too, and it clears the pointers and the count.
  PRESContentFilterProperty_finalize(&dst);
  EXPECT_EQ(nullptr, dst.contentFilterName);
  EXPECT_EQ(nullptr, dst.parameters);
  EXPECT_EQ(0, dst.parameterCount);
}

// A locator filter property over its own storage.
struct LocatorFilters {
  std::vector<PRESLocatorFilterProperty> filters;
  std::vector<uint8_t> data;
  char name[PRES_LOCATOR_FILTER_NAME_SIZE] = {};
  PRESLocatorFilterQosProperty p{};
  // The property points into this object's own vectors and name array, so the vectors must not be
  // resized and the object must not be copied while the property is in use. The 8 extra octets of
  // 0xEE lie beyond the advertised data maximum and show whether a copy writes past it.
  LocatorFilters(uint32_t maximum, uint32_t dataMaximum) : filters(maximum), data(dataMaximum + 8, 0xEE) {
    p._seq_maximum = maximum;
    p._seq_buffer = filters.data();
    p._filter_name = name;
    p._data_maximum = dataMaximum;
    p._data_buffer = data.data();
  }
  // Appends one filter and packs its expression behind the earlier ones. Nothing is checked here,
  // so the caller must have sized both areas for all the filters it adds.
  void add(const std::string &expression, int32_t value, uint8_t lastOctet) {
    PRESLocatorFilterProperty &f = filters[p._seq_length++];
    f.locators.count = 1;
    f.locators.locators[0].kind = 1;
    f.locators.locators[0].address.network_ordered_value[15] = lastOctet;
    memcpy(data.data() + p._data_length, expression.c_str(), expression.size() + 1);
    // Both counts include the terminator. The buffer address is taken before the data length moves
    // on, so it points at the expression just written.
    f.filterExpression = {static_cast<uint32_t>(expression.size() + 1), static_cast<uint32_t>(expression.size() + 1),
                          data.data() + p._data_length};
    p._data_length += static_cast<uint32_t>(expression.size() + 1);
    f.filterValue = value;
  }
};

TEST(PresLocatorFilterProperty, CopyFitsExpressionsIntoTheDataArea) {
  LocatorFilters src(2, 12);
  strcpy(src.name, "filter");
  src.add("a > ", 1, 1);    // 5 octets with the terminator
  src.add("b < 10", 2, 2);  // 7
  ASSERT_EQ(12u, src.p._data_length);
  // The source holds 12 octets, yet the copy is expected to need a data area one octet larger:
  // after the first 5 of 13, 8 remain for the 7 of the second.
  LocatorFilters thirteen(2, 13);
  ASSERT_TRUE(PRESLocatorFilterQosProperty_copy(&thirteen.p, &src.p));
  EXPECT_EQ(12u, thirteen.p._data_length);
  EXPECT_EQ(2u, thirteen.p._seq_length);
  EXPECT_STREQ("filter", thirteen.name);
  EXPECT_STREQ("b < 10", reinterpret_cast<const char *>(thirteen.filters[1].filterExpression._buffer));
  EXPECT_EQ(0, PRESLocatorFilterQosProperty_compare(&thirteen.p, &src.p));
  PresLogCapture log;
  // With 12, exactly 7 octets remain for the second expression of 7, and that is expected to fail.
  // The first filter has been copied by then, so a failed copy can leave the destination partly
  // filled.
  LocatorFilters twelve(2, 12);
  EXPECT_FALSE(PRESLocatorFilterQosProperty_copy(&twelve.p, &src.p));
  EXPECT_EQ(1u, twelve.p._seq_length);  // the first filter stays counted
  // A full data area gives no room rather than wrapping around.
  LocatorFilters full(2, 12);
  full.p._data_length = 12;
  // Only the source's count is cleared; its two filters still refer to their expressions, which
  // need room in the destination.
  src.p._data_length = 0;
  EXPECT_FALSE(PRESLocatorFilterQosProperty_copy(&full.p, &src.p));
  // Index 12 is the first guard octet, so an unchanged 0xEE means the copy wrote nothing there.
  EXPECT_EQ(0xEE, full.data[12]);
}

TEST(PresLocatorFilterProperty, CompareSkipsTheNameAndStopsAtTheFirstDifference) {
  LocatorFilters a(2, 32), b(2, 32);
  strcpy(a.name, "one");
  strcpy(b.name, "two");
  a.add("x", 1, 1);
  a.add("y", 5, 1);
  b.add("x", 2, 1);
  b.add("z", 0, 9);
  // The first filters differ only in their value, 1 against 2, which decides the result before the
  // second filters matter.
  EXPECT_EQ(-1, PRESLocatorFilterQosProperty_compare(&a.p, &b.p));
  b.filters[0].filterValue = 1;
  // The second filters have values 5 and 0, which alone would give a positive result; the negative
  // one shows that the value is not what decides here.
  EXPECT_LT(PRESLocatorFilterQosProperty_compare(&a.p, &b.p), 0);  // the second filter's locators
  LocatorFilters c(2, 32);
  strcpy(c.name, "three");
  c.add("x", 1, 1);
  c.add("y", 5, 1);
  EXPECT_EQ(0, PRESLocatorFilterQosProperty_compare(&a.p, &c.p));
  // With a shorter sequence whose remaining filter is equal, the longer one compares greater.
  c.p._seq_length = 1;
  EXPECT_EQ(1, PRESLocatorFilterQosProperty_compare(&a.p, &c.p));
}

// The tests use these functions only for their addresses and never call them. The two evaluate
// functions have different bodies, so a linker that folds identical functions cannot merge them.
int evaluateOne(void *, void *, const void *, const void *) { return 1; }
int evaluateTwo(void *, void *, const void *, const void *) { return 0; }
void finalizeOne(void *, void *) {}

TEST(PresLocatorFilterPolicy, CompareAndCopy) {
  int compiled[2] = {};
  int classData = 0;
  // The first entry matches all and has no compiled filter; the second has a compiled filter, the
  // value 7 and a priority marker of 1.
  PRESLocatorFilterPolicyEntry entries[2] = {{nullptr, 1, 0, 0}, {&compiled[1], 0, 7, 1}};
  PRESLocatorFilterPolicyEntry copies[2] = {};
  PRESSequenceLocatorFilterPolicy a{};
  a.evaluate = evaluateOne;
  a.finalize = finalizeOne;
  a.classFlag = 10;
  a.classFilterData = &classData;
  a._seq_maximum = 2;
  a._seq_length = 2;
  a._seq_buffer = entries;
  PRESSequenceLocatorFilterPolicy to{};
  to._seq_maximum = 2;
  to._seq_buffer = copies;
  // The pointers are copied as they are, so afterwards both sequences refer to the same compiled
  // filters and class data.
  ASSERT_TRUE(PRESSequenceLocatorFilterPolicy_copy(&to, &a));
  // Operations, objects and entries arrive whole: the copy calls what the original calls.
  EXPECT_EQ(to.evaluate, evaluateOne);
  EXPECT_EQ(to.finalize, finalizeOne);
  EXPECT_EQ(to.classFilterData, &classData);
  EXPECT_EQ(copies[1].compiledFilter, &compiled[1]);
  EXPECT_EQ(copies[1].perFilterValue, 7);
  EXPECT_EQ(copies[0].matchesAll, 1);
  EXPECT_EQ(to._seq_buffer, copies) << "the destination keeps its own entries";
  EXPECT_EQ(0, PRESSequenceLocatorFilterPolicy_compare(&to, &a));
  // From here each change is undone before the next one, so every comparison sees a single
  // difference. Here it is 10 - 3 = 7.
  to.classFlag = 3;
  EXPECT_EQ(7, PRESSequenceLocatorFilterPolicy_compare(&a, &to));  // the class flag by difference
  to.classFlag = 10;
  copies[1].priorityMarker = 0;
  EXPECT_GT(PRESSequenceLocatorFilterPolicy_compare(&a, &to), 0);
  copies[1].priorityMarker = 1;
  copies[1].compiledFilter = &compiled[0];
  EXPECT_NE(0, PRESSequenceLocatorFilterPolicy_compare(&a, &to));
  copies[1].compiledFilter = &compiled[1];
  to.evaluate = evaluateTwo;
  EXPECT_NE(0, PRESSequenceLocatorFilterPolicy_compare(&a, &to));
  // Swapping the arguments must flip the sign, also when the difference lies in a function
  // pointer.
  EXPECT_EQ(-PRESSequenceLocatorFilterPolicy_compare(&a, &to), PRESSequenceLocatorFilterPolicy_compare(&to, &a));
  to.evaluate = evaluateOne;
  to.classFilterData = nullptr;
  EXPECT_NE(0, PRESSequenceLocatorFilterPolicy_compare(&a, &to));
  PresLogCapture log;
  // The array still has two entries; only the advertised maximum drops below the source's length
  // of 2.
  to._seq_maximum = 1;
  EXPECT_FALSE(PRESSequenceLocatorFilterPolicy_copy(&to, &a));
  EXPECT_TRUE(log.contains("(from->_seq_length > to->_seq_maximum)"));
}

// Hashes the octets of the integer, so equal numbers give equal hashes. The values depend on the
// host's byte order, which does no harm because the tests only compare them with each other.
PRESSampleHash hashOf(int i) {
  PRESSampleHash h{};
  PRESSampleHash_compute(&h, &i, sizeof(i));
  return h;
}

TEST(PresSampleHashList, TenNewestAndARepeatedHashMovesToTheFront) {
  REDAFastBufferPoolProperty property = {{2, -1, -1}, 0, 0, 0};
  // The list takes its nodes from this pool, so the buffers need the size and alignment of a node,
  // and the pool must be able to supply ten at once.
  REDAFastBufferPool *pool = REDAFastBufferPool_new(sizeof(PRESSampleHashNode), alignof(PRESSampleHashNode), &property);
  ASSERT_NE(nullptr, pool);
  PRESSampleHashList list;
  PRESSampleHashList_initialize(&list);
  // Fills the list to its limit, from 9 as the newest down to 0 as the oldest.
  for (int i = 0; i < 10; ++i) {
    PRESSampleHash h = hashOf(i);
    ASSERT_NE(nullptr, PRESSampleHashList_addSampleHash(&list, pool, &h));
  }
  // Asserting hash 0 finds it and makes it the newest.
  bool exists = false;
  PRESSampleHash h0 = hashOf(0);
  ASSERT_TRUE(PRESSampleHashList_assertSampleHash(&list, &exists, pool, &h0));
  EXPECT_TRUE(exists);
  // The eleventh distinct hash drops the oldest, now hash 1.
  PRESSampleHash h10 = hashOf(10);
  // The order was 0, 9, 8 down to 1; adding 10 pushes out 1. Had hash 0 not moved to the front, it
  // would have been the one to go.
  ASSERT_TRUE(PRESSampleHashList_assertSampleHash(&list, &exists, pool, &h10));
  EXPECT_FALSE(exists);
  EXPECT_EQ(10, list._list._size);
  PRESSampleHash h1 = hashOf(1);
  EXPECT_EQ(nullptr, PRESSampleHashList_getSampleHashNode(&list, &h1));
  // Hash 0 survives eight more additions (nine after it was asserted) and goes with the tenth.
  for (int i = 11; i < 19; ++i) {
    PRESSampleHash h = hashOf(i);
    ASSERT_NE(nullptr, PRESSampleHashList_addSampleHash(&list, pool, &h));
  }
  // The list now holds 18 down to 10 and then 0, ten entries with hash 0 the oldest.
  EXPECT_NE(nullptr, PRESSampleHashList_getSampleHashNode(&list, &h0));
  PRESSampleHash h19 = hashOf(19);
  ASSERT_NE(nullptr, PRESSampleHashList_addSampleHash(&list, pool, &h19));
  EXPECT_EQ(nullptr, PRESSampleHashList_getSampleHashNode(&list, &h0));
  // The cast relies on the list links being at the very start of the sample hash node.
  PRESSampleHashNode *newest = reinterpret_cast<PRESSampleHashNode *>(REDAInlineList_getFirst(&list._list));
  EXPECT_EQ(0, PRESSampleHash_compare(&newest->sampleHash, &h19));
  EXPECT_EQ(nullptr, newest->userData);
  // The list must be finalized before the pool is deleted, because its nodes live in the pool's
  // buffers.
  PRESSampleHashList_finalize(&list, pool);
  EXPECT_EQ(0, list._list._size);
  REDAFastBufferPool_delete(pool);
}

TEST(PresSampleHashList, ExhaustedPoolIsReported) {
  REDAFastBufferPoolProperty property = {{1, 1, 0}, 0, 0, 0};
  REDAFastBufferPool *pool = REDAFastBufferPool_new(sizeof(PRESSampleHashNode), alignof(PRESSampleHashNode), &property);
  ASSERT_NE(nullptr, pool);
  PRESSampleHashList list;
  PRESSampleHashList_initialize(&list);
  PRESSampleHash a = hashOf(1), b = hashOf(2);
  ASSERT_NE(nullptr, PRESSampleHashList_addSampleHash(&list, pool, &a));
  PresLogCapture log;
  // Starts as true so that the false expected below can only come from the call, even though the
  // call fails.
  bool exists = true;
  EXPECT_FALSE(PRESSampleHashList_assertSampleHash(&list, &exists, pool, &b));
  EXPECT_FALSE(exists);
  // The failure is logged twice, once where the buffer is missing and once by the assert that
  // needed the new node.
  EXPECT_TRUE(log.contains("!get buffer for sampleHashBuffer"));
  EXPECT_TRUE(log.contains("!addSampleHash"));
  PRESSampleHashList_finalize(&list, pool);
  REDAFastBufferPool_delete(pool);
}

}  // namespace
