// The TypeObject record sequences move whole records and never release what a record refers to;
// type ids order by kind, then by the identifier the kind selects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/seq/type_object_seq.h"
#include "platform/heap.h"

namespace {

// Checks how type ids are ordered and how sequences of type records copy, grow and shrink.
// primitive and constructed build the ids for a table of comparisons, judged by sign or by exact
// value. The record tests run on a fixture that compares the number of outstanding heap blocks
// before and after, and they finalize their sequences in the test body. Names stay with the test,
// as the records hold plain pointers to them.
DDS_TypeId primitive(int16_t kind, int16_t value, uint64_t rest = 0) {
  DDS_TypeId id{};
  // The full 64 bits are written before the 16-bit id that overlays them, because the other order
  // would overwrite the id. On a little-endian machine a value such as 0x1111000000000000 then
  // keeps its upper bits.
  id._u.constructed_type_id = rest;
  id._d = kind;
  id._u.primitive_type_id = value;
  return id;
}

DDS_TypeId constructed(int16_t kind, uint64_t value) {
  DDS_TypeId id{};
  id._d = kind;
  id._u.constructed_type_id = value;
  return id;
}

int sign(DDS_Long v) { return (v > 0) - (v < 0); }

TEST(TypeIdCompare, KindFirstThenTheSelectedIdentifier) {
  struct Row {
    const char *what;
    DDS_TypeId left, right;
    DDS_Long exact;  // the exact result where the difference is defined, else only its sign counts
    bool exactMatters;
    int expectedSign;
  };
  // The wide rows pick values that a shortcut would get wrong. 1 and 2^32 + 1 share their low 32
  // bits, so a truncated difference would be 0; 2^63 is negative when read as signed, yet must
  // rank above 1. For the kinds, 32767 - (-32768) = 65535 needs more than 16 bits.
  const std::vector<Row> rows = {
      {"kinds 5 and 22", primitive(5, 9), constructed(22, 1), -17, true, -1},
      {"kinds 32767 and -32768", constructed(32767, 0), constructed(-32768, 0), 65535, true, 1},
      {"primitive ids 5 and 7", primitive(5, 5), primitive(5, 7), -2, true, -1},
      {"kind 13 reads only the 16 primitive bits", primitive(13, 4, 0x1111000000000000ULL),
       primitive(13, 4, 0x2222000000000000ULL), 0, true, 0},
      {"constructed 1 vs 2^32 + 1", constructed(14, 1), constructed(14, (1ULL << 32) + 1), 0, false, -1},
      {"constructed 2^32 + 1 vs 1", constructed(14, (1ULL << 32) + 1), constructed(14, 1), 0, false, 1},
      {"constructed 2^63 vs 1", constructed(14, 1ULL << 63), constructed(14, 1), 0, false, 1},
      {"negative kind, 1 vs 2^32 + 1", constructed(-1, 1), constructed(-1, (1ULL << 32) + 1), 0, false, -1},
      {"negative kind, 2^63 vs 1", constructed(-1, 1ULL << 63), constructed(-1, 1), 0, false, 1},
      {"all 64 bits unsigned", constructed(22, ~0ULL), constructed(22, 0), 0, false, 1},
      {"equal constructed ids", constructed(22, 0xABCDEF0123456789ULL), constructed(22, 0xABCDEF0123456789ULL), 0,
       true, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const DDS_Long result = DDS_TypeId_compareI(&r.left, &r.right);
    EXPECT_EQ(r.expectedSign, sign(result));
    if (r.exactMatters) {
      EXPECT_EQ(r.exact, result);
    }
  }
}

class TypeObjectRecordSequences : public ::testing::Test {
 protected:
  // The locals of a test body are destroyed before TearDown runs, and blocks_ was read when the
  // fixture was built, so a difference here means the test left a block behind or released one too
  // many.
  void TearDown() override { EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load()); }
  int64_t blocks_ = QEXOsapiHeap_g_outstandingAllocations.load();
};

// Records are copied byte for byte: a copy shares what a record points at, and neither the copy's
// finalize nor a shrink to 0 releases it.
TEST_F(TypeObjectRecordSequences, CopiesShareWhatRecordsReferToAndReleaseOnlyBuffers) {
  // The names live on the stack, so a sequence that tried to free one would be releasing memory
  // the heap never gave out.
  char names[3][8] = {"a", "bb", "ccc"};
  DDS_MemberSeq src;
  ASSERT_TRUE(DDS_MemberSeq_ensure_length(&src, 3, 3));
  for (int i = 0; i < 3; ++i) {
    DDS_Member *m = DDS_MemberSeq_get_reference(&src, i);
    m->property.name = names[i];
    m->property.member_id = static_cast<QEXCdrTypeObjectMemberId>(10 + i);
    // Shifts of 40 to 42 set bits above the low 32, so a copy that cut the id short would show.
    m->property.type_id = constructed(22, 1ULL << (40 + i));
  }
  DDS_MemberSeq copy;
  ASSERT_NE(nullptr, DDS_MemberSeq_copy(&copy, &src));
  ASSERT_EQ(3, DDS_MemberSeq_get_length(&copy));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0, memcmp(DDS_MemberSeq_get_reference(&src, i), DDS_MemberSeq_get_reference(&copy, i),
                        sizeof(DDS_Member)));
    // Compares the two char pointers, not the texts: the copy must point at the very same array.
    EXPECT_EQ(names[i], DDS_MemberSeq_get_reference(&copy, i)->property.name);
  }
  // get is a copy of the record, get_reference the slot itself.
  DDS_Member got = DDS_MemberSeq_get(&copy, 1);
  got.property.member_id = 99;
  EXPECT_EQ(99u, got.property.member_id);
  EXPECT_EQ(11u, DDS_MemberSeq_get(&copy, 1).property.member_id);
  DDS_MemberSeq_get_reference(&copy, 1)->property.member_id = 77;
  EXPECT_EQ(77u, DDS_MemberSeq_get(&copy, 1).property.member_id);

  EXPECT_TRUE(DDS_MemberSeq_set_maximum(&copy, 0));
  EXPECT_TRUE(DDS_MemberSeq_finalize(&copy));
  EXPECT_STREQ("ccc", DDS_MemberSeq_get_reference(&src, 2)->property.name);
  EXPECT_TRUE(DDS_MemberSeq_finalize(&src));
}

TEST_F(TypeObjectRecordSequences, GrowthExposesZeroRecordsAndShrinkKeepsTheFirst) {
  DDS_TypeObjectUnionMemberSeq s;
  ASSERT_TRUE(DDS_TypeObjectUnionMemberSeq_ensure_length(&s, 2, 2));
  DDS_TypeObjectUnionMemberSeq_get_reference(&s, 0)->property.member_id = 1;
  DDS_TypeObjectUnionMemberSeq_get_reference(&s, 1)->property.member_id = 2;
  // Raising the maximum makes room first; setting the length to 5 then exposes slots 2 to 4, which
  // must read as zero and not as leftover memory.
  ASSERT_TRUE(DDS_TypeObjectUnionMemberSeq_set_maximum(&s, 5));
  ASSERT_TRUE(DDS_TypeObjectUnionMemberSeq_set_length(&s, 5));
  const DDS_TypeObjectUnionMember zero{};
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(0, memcmp(&zero, DDS_TypeObjectUnionMemberSeq_get_reference(&s, i), sizeof zero)) << i;
  }
  // Lowering the maximum below the length of 5 cuts the length to 1 and keeps record 0.
  ASSERT_TRUE(DDS_TypeObjectUnionMemberSeq_set_maximum(&s, 1));
  EXPECT_EQ(1, DDS_TypeObjectUnionMemberSeq_get_length(&s));
  EXPECT_EQ(1u, DDS_TypeObjectUnionMemberSeq_get_reference(&s, 0)->property.member_id);
  EXPECT_TRUE(DDS_TypeObjectUnionMemberSeq_finalize(&s));

  // The element flags are kept but change nothing.
  DDS_TypeLibraryElementSeq e;
  DDS_TypeAllocationParams_t none{};
  none.allocate_pointers = DDS_BOOLEAN_FALSE;
  none.allocate_optional_members = DDS_BOOLEAN_FALSE;
  none.allocate_memory = DDS_BOOLEAN_FALSE;
  ASSERT_TRUE(DDS_TypeLibraryElementSeq_set_element_allocation_params(&e, &none));
  DDS_TypeAllocationParams_t back{};
  DDS_TypeLibraryElementSeq_get_element_allocation_params(&e, &back);
  EXPECT_FALSE(back.allocate_pointers);
  EXPECT_FALSE(back.allocate_memory);
  ASSERT_TRUE(DDS_TypeLibraryElementSeq_ensure_length(&e, 2, 4));
  EXPECT_EQ(4, DDS_TypeLibraryElementSeq_get_maximum(&e));
  EXPECT_TRUE(DDS_TypeLibraryElementSeq_finalize(&e));
}

}  // namespace
