// Default values written into serialized bytes, and samples filled with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_sample_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_typecode_size.h"

namespace {

using korvane::test::dd::Bytes;
using korvane::test::dd::HeapCheckedTest;

using korvane::test::dd::Sample;

// The default of member of holder written into a stream of its own from offset 0.
std::string defaultOf(const DDS_TypeCode *holder, const char *member) {
  Sample sample(holder);
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, sample.data, DDS_BOOLEAN_FALSE);
  // The search must stand on the member before zero_member is called, because the cursor is what
  // tells it which type to write a default for.
  EXPECT_TRUE(DDS_DynamicDataSearch_find_in_type(&cursor.search, member, 0));
  // Filled with 'x' so that zeros found in the result were really written and are not left over
  // from the buffer.
  std::vector<char> out(256, 'x');
  QEXCdrStream target;
  QEXCdrStream_init(&target);
  QEXCdrStream_set(&target, out.data(), static_cast<int32_t>(out.size()));
  // The byte order is fixed, so the expected bytes below hold on a host of either order.
  QEXCdrStream_setEndian(&target, QEX_CDR_LITTLE_ENDIAN);
  EXPECT_TRUE(DDS_DynamicDataStream_zero_member(&target, &cursor)) << member;
  // Cut at the stream position, so the length of the result is the number of bytes written, and
  // zero bytes inside it are kept.
  return std::string(out.data(), static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&target)));
}

std::string raw(const Bytes &b) { return std::string(b.bytes().begin(), b.bytes().end()); }

using DynamicDataDefaultsTest = HeapCheckedTest;

TEST_F(DynamicDataDefaultsTest, DefaultValuesByKind) {
  ddtest::Types types;
  korvane::test::dd::Types more;
  DDS_TypeCode *sds = more.structure("SDS", {{"s", &DDS_g_tc_short}, {"d", &DDS_g_tc_double}, {"t", more.string(4)}});
  DDS_TypeCode *seven = more.enumeration("Seven", {{"A", 7}, {"B", 8}});
  DDS_TypeCode *ul = more.unionOf("UL", 1, {{"d", {1}, &DDS_g_tc_double}, {"l", {2}, &DDS_g_tc_long}});
  DDS_TypeCode *holder = more.structure(
      "Holder", {{"sds", sds}, {"e", seven}, {"ul", ul}, {"w", more.wstring(4)}, {"q", types.shortSeq10},
                 {"a", more.array({3}, &DDS_g_tc_octet)}, {"sp", types.spBase}, {"ld", &DDS_g_tc_longdouble}});
  // short, padding to 8, double, an empty string: 21 bytes.
  Bytes expected;
  expected.u16(0).f64(0).u32(1).u8(0);
  EXPECT_EQ(defaultOf(holder, "sds"), raw(expected));
  EXPECT_EQ(expected.size(), 21u);
  // The explicit length 4 is needed because a string built from the literal alone would end at the
  // first zero byte.
  EXPECT_EQ(defaultOf(holder, "e"), std::string("\x07\0\0\0", 4));  // the first enumerator, not 0
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  Bytes union_;
  // The discriminator is asked from the type and not assumed. The 4 zero bytes after it are the
  // size of the long l; the double d would have needed padding and 8 bytes.
  union_.u32(static_cast<uint32_t>(DDS_TypeCode_select_default_discriminator(ul, &ex))).u32(0);
  EXPECT_EQ(defaultOf(holder, "ul"), raw(union_));
  // The length 1 counts the terminator, which takes 4 bytes here, so an empty wide string is 8
  // bytes long.
  EXPECT_EQ(defaultOf(holder, "w"), std::string("\x01\0\0\0\0\0\0\0", 8));
  // A sequence defaults to its count of 0 alone, while the array below has no count and writes its
  // three octets.
  EXPECT_EQ(defaultOf(holder, "q"), std::string(4, '\0'));
  EXPECT_EQ(defaultOf(holder, "a"), std::string(3, '\0'));
  EXPECT_EQ(defaultOf(holder, "sp"), std::string(2, '\0'));
  EXPECT_EQ(defaultOf(holder, "ld"), std::string(16, '\0'));
  // What is written is what the type says its default takes.
  EXPECT_EQ(DDS_TypeCode_get_type_serialized_min_size(sds, DDS_BOOLEAN_FALSE, 0, 0, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE),
            21u);
}

TEST_F(DynamicDataDefaultsTest, MembersMissingBeforeAWrittenOneAreFilledWithDefaults) {
  ddtest::Types types;
  Bytes b;
  b.u32(7).str("ab");
  Sample sample(types.s, b);
  // The bytes were handed over directly, so the number of members they hold is set by hand.
  // Filling starts after this count.
  sample->_cache.count = 2;
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, sample.data, DDS_BOOLEAN_FALSE);
  // Fills the gap before member 5, which is members 3 and 4, and so takes the count from 2 to 4.
  // Member 5 itself is left to whoever writes it.
  ASSERT_EQ(DDS_DynamicDataStream_zero_members_upto(&cursor, 5), DDS_RETCODE_OK);
  EXPECT_EQ(sample->_cache.count, 4);
  // pts: an empty sequence at 12; arr: six zero longs.
  Bytes expected;
  // The id and the string take 4 + 4 + 3 = 11 bytes, and one byte of padding puts the count of pts
  // at 12. The six longs follow from 16 to 40.
  expected.u32(7).str("ab").u32(0);
  for (int i = 0; i < 6; ++i) expected.u32(0);
  EXPECT_EQ(sample.bytes(), raw(expected));
  // Room was made for member 5 as well.
  EXPECT_GE(DDS_DynamicDataBuffer_get_size(&sample->_buffer), expected.size() + 8);
  // Nothing missing: nothing written.
  DDS_DynamicDataStream again;
  DDS_DynamicDataStream_setup(&again, sample.data, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(DDS_DynamicDataStream_zero_members_upto(&again, 3), DDS_RETCODE_OK);
  EXPECT_EQ(sample.bytes(), raw(expected));
}

TEST_F(DynamicDataDefaultsTest, DefaultRecordsGoToTheSparseSection) {
  ddtest::Types types;
  Bytes b;
  b.u32(7);
  Sample sample(types.s, b);
  sample->_cache.count = 1;
  ASSERT_EQ(DDS_DynamicDataBuffer_assert_sparse_section(&sample->_buffer, 2), 1);
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, sample.data, DDS_BOOLEAN_FALSE);
  ASSERT_EQ(DDS_DynamicDataStream_sparse_section_zero_upto(&cursor, 2, 3), DDS_RETCODE_OK);
  Bytes expected;
  // Record 2 is an empty string: length 1, the terminator and 3 bytes of padding make its content
  // 8 bytes. Record 3 is an empty sequence, just its count of 4 bytes. The two records raise the
  // member count from 1 to 3.
  expected.u32(7).u16(2).u16(8).u32(1).u32(0).u16(3).u16(4).u32(0);
  EXPECT_EQ(sample.bytes(), raw(expected));
  EXPECT_EQ(sample->_cache.count, 3);
  // Both are found by id as stored members.
  DDS_DynamicDataStream find;
  DDS_DynamicDataStream_setup(&find, sample.data, DDS_BOOLEAN_TRUE);
  EXPECT_TRUE(DDS_DynamicDataStream_goto_member(&find, "pts", 0));
}

TEST_F(DynamicDataDefaultsTest, CompletingASampleAppendsOnlyWhatIsMissing) {
  ddtest::Types types;
  korvane::test::dd::Types more;
  {
    // An array of 10 longs holding 4: six defaults more.
    Bytes b;
    for (uint32_t i = 1; i <= 4; ++i) b.u32(i);
    Sample sample(more.array({10}, &DDS_g_tc_long), b);
    DDS_DynamicDataStream cursor;
    DDS_DynamicDataStream_setup(&cursor, sample.data, DDS_BOOLEAN_FALSE);
    ASSERT_TRUE(DDS_DynamicDataStream_append_default_members(&cursor));
    EXPECT_EQ(sample->_cache.count, 10);
    Bytes expected = b;
    for (int i = 0; i < 6; ++i) expected.u32(0);
    EXPECT_EQ(sample.bytes(), raw(expected));
  }
  {
    // A union holding a member is complete.
    Bytes b;
    // Discriminator 1 selects the double, and the zero long after it is the padding that brings
    // the double to offset 8.
    b.u32(1).u32(0).f64(2.5);
    Sample sample(types.u, b);
    sample->_cache.count = 1;
    DDS_DynamicDataStream cursor;
    DDS_DynamicDataStream_setup(&cursor, sample.data, DDS_BOOLEAN_FALSE);
    ASSERT_TRUE(DDS_DynamicDataStream_append_default_members(&cursor));
    EXPECT_EQ(sample.bytes(), raw(b));
  }
  {
    // An empty union gets the member of discriminator 0: here the default member o.
    Sample sample(types.u);
    sample->_cache.count = 0;
    DDS_DynamicDataStream cursor;
    DDS_DynamicDataStream_setup(&cursor, sample.data, DDS_BOOLEAN_FALSE);
    ASSERT_TRUE(DDS_DynamicDataStream_append_default_members(&cursor));
    EXPECT_EQ(sample->_cache.count, 1);
    // The 5 bytes are the discriminator of 4 and the single octet of o.
    ASSERT_EQ(DDS_DynamicDataBuffer_get_data_size(&sample->_buffer), 5u);
    DDS_DynamicDataStream find;
    DDS_DynamicDataStream_setup(&find, sample.data, DDS_BOOLEAN_TRUE);
    EXPECT_TRUE(DDS_DynamicDataStream_goto_member(&find, "o", 0));
  }
  {
    // A struct with its first member: the second as its default.
    Sample sample(types.point, Bytes().u32(3));
    sample->_cache.count = 1;
    DDS_DynamicDataStream cursor;
    DDS_DynamicDataStream_setup(&cursor, sample.data, DDS_BOOLEAN_FALSE);
    ASSERT_TRUE(DDS_DynamicDataStream_append_default_members(&cursor));
    EXPECT_EQ(sample.bytes(), raw(Bytes().u32(3).u32(0)));
    EXPECT_EQ(sample->_cache.count, 2);
  }
}

TEST_F(DynamicDataDefaultsTest, ASparseSampleGainsARecordForAnAbsentRequiredMember) {
  ddtest::Types types;
  // Only a (id 5) of Sp is stored; the required b1 (id 10) of its base is not.
  Bytes b;
  b.u16(5).u16(4).u32(9);
  // The bytes are declared as a sparse section, so they are read as records of id, length and
  // content: id 5, 4 bytes, value 9.
  Sample sample(types.sp, b, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);
  sample->_cache.count = 1;
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, sample.data, DDS_BOOLEAN_FALSE);
  ASSERT_TRUE(DDS_DynamicDataStream_append_required_sparse_members(&cursor, DDS_BOOLEAN_FALSE));
  const std::string bytes = sample.bytes();
  // The stored record and the new one take 8 bytes each. The size is only bounded from below, and
  // the two records are then compared one at a time.
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(bytes.substr(0, 8), raw(b));  // the stored record is left alone
  EXPECT_EQ(bytes.substr(8, 8), raw(Bytes().u16(10).u16(4).u32(0)));
  DDS_DynamicDataStream find;
  DDS_DynamicDataStream_setup(&find, sample.data, DDS_BOOLEAN_TRUE);
  EXPECT_TRUE(DDS_DynamicDataStream_goto_member(&find, "b1", 0));
  // Again: nothing more to add.
  const std::string before = sample.bytes();
  DDS_DynamicDataStream again;
  DDS_DynamicDataStream_setup(&again, sample.data, DDS_BOOLEAN_FALSE);
  ASSERT_TRUE(DDS_DynamicDataStream_append_required_sparse_members(&again, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(sample.bytes(), before);
}

}  // namespace
