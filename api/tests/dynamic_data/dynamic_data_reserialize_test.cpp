// Member reserialization between a DynamicData sample and a plain CDR stream: byte order converted
// value by value, key members alone on request, stored lengths checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "api/tests/dynamic_data/dynamic_data_whole_sample_support.h"
#include "korvane/dds_dynamic_data.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::dd::HeapCheckedTest;
using namespace korvane::test::ws;

// Most tests here store a sample in one order and write the stream in the other, so a value copied
// without conversion would come out with its bytes reversed.
constexpr uint8_t LE = QEX_CDR_LITTLE_ENDIAN;
constexpr uint8_t BE = QEX_CDR_BIG_ENDIAN;

// The sample's members (or only its keys) copied one by one to a plain stream, as the
// serialization of a whole sample does.
bool copyMembers(DDS_DynamicData *sample, QEXCdrStream *out, bool keyOnly = false) {
  // The cursor reads the sample while out collects the result. A sample with no first member
  // counts as a failure, as does any member that cannot be aligned or copied; running out of
  // members is the normal end and returns true.
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, sample, DDS_BOOLEAN_TRUE);
  if (!DDS_DynamicDataStream_first_member(&cursor)) return false;
  for (;;) {
    // Aligned before the key test, since a member that is skipped has to be stepped over from its
    // proper start just like one that is copied.
    if (!DDS_DynamicDataStream_align(&cursor)) return false;
    bool next = false;
    if (keyOnly && !DDS_DynamicDataSearch_is_member_key(&cursor.search)) {
      // A skipped member's bytes still lie ahead of the cursor, so this step moves past them.
      // After a copy the cursor has already read them, and the step below must not move it a
      // second time.
      next = DDS_DynamicDataStream_next_member(&cursor);
    } else {
      if (!DDS_DynamicDataStream_reserialize_from_member(out, &cursor, keyOnly ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE)) {
        return false;
      }
      next = DDS_DynamicDataStream_next_member_no_advance(&cursor);
    }
    if (!next) return true;
  }
}

using DynamicDataReserializeTest = HeapCheckedTest;

TEST_F(DynamicDataReserializeTest, EveryPrimitiveChangesByteOrderOnTheWay) {
  RefTypes types;
  // The sizes are mixed on purpose: the octet ends at offset 7, so one byte of padding comes
  // before the double at 8. The octet has no byte order and must come through unchanged.
  DDS_TypeCode *t = types.structure(
      "P", {{"l", &DDS_g_tc_long}, {"s", &DDS_g_tc_short}, {"o", &DDS_g_tc_octet}, {"d", &DDS_g_tc_double},
            {"ll", &DDS_g_tc_longlong}, {"f", &DDS_g_tc_float}});
  Owned sample(t, toBytes(Bytes(LE).u32(0x01020304).u16(0x0506).u8(7).f64(1.5).u64(0x1112131415161718ULL)
                              .u32(0x3F800000)),
               LE);
  Plain out(BE);
  ASSERT_TRUE(copyMembers(sample.data, &out.stream));
  // The long stored as 04 03 02 01 goes out as 01 02 03 04.
  EXPECT_EQ(out.written(), toBytes(Bytes(BE).u32(0x01020304).u16(0x0506).u8(7).f64(1.5)
                                       .u64(0x1112131415161718ULL).u32(0x3F800000)));
}

TEST_F(DynamicDataReserializeTest, CollectionsAndUnionsKeepTheirShape) {
  RefTypes types;
  ddtest::Types more;
  DDS_TypeCode *points = types.sequence(5, more.point);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // A member with two labels: its second one comes through as stored.
  DDS_TypeCode *u2 = types.keep(ddtest::unionOf("U2", &DDS_g_tc_long, -1,
                                                {{"d", {1, 3}, &DDS_g_tc_double}, {"s", {2}, types.string8}}));
  (void)ex;
  // The shapes differ in what precedes their values: the empty sequence is a count of 0 alone, the
  // other sequence has a count of 2, and the array has no count. The union starts with its
  // discriminator, here 3, the second label of d; writing the first label, 1, would lose the
  // stored value.
  DDS_TypeCode *t = types.structure("C", {{"none", points}, {"two", points}, {"arr", types.array(2, more.point)},
                                          {"u", u2}, {"w", types.string(4)}});
  const Bytes stored = Bytes(LE)
                           .u32(0)
                           .u32(2).u32(1).u32(2).u32(3).u32(4)
                           .u32(5).u32(6).u32(7).u32(8)
                           .u32(3).f64(2.5)
                           .str("abc");
  Owned sample(t, toBytes(stored), LE);
  Plain out(BE);
  ASSERT_TRUE(copyMembers(sample.data, &out.stream));
  EXPECT_EQ(out.written(), toBytes(Bytes(BE)
                                       .u32(0)
                                       .u32(2).u32(1).u32(2).u32(3).u32(4)
                                       .u32(5).u32(6).u32(7).u32(8)
                                       .u32(3).f64(2.5)
                                       .str("abc")));
  // And back: the plain stream read into a sample in declaration order.
  Plain in(out.written(), BE);
  Owned filled(t);
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, filled.data, DDS_BOOLEAN_FALSE);
  DDS_DynamicDataStream_point_at_endI(&cursor);
  // The cursor is placed once more after the storage has grown to 128 bytes, so that it writes
  // into the storage that now exists.
  ASSERT_EQ(DDS_DynamicData_ensure_buffer_size(filled.data, 128), DDS_RETCODE_OK);
  DDS_DynamicDataStream_point_at_endI(&cursor);
  // The search walks the type's members in declaration order, and each call takes the next value
  // from the plain stream and appends it to the sample. Skipping a member would put every later
  // one in the wrong place.
  ASSERT_TRUE(DDS_DynamicDataSearch_first_member(&cursor.search));
  do {
    ASSERT_TRUE(DDS_DynamicDataStream_reserialize_to_member(&cursor, &in.stream, DDS_BOOLEAN_FALSE));
  } while (DDS_DynamicDataSearch_next_member(&cursor.search));
  // Nothing may be left over in the input. The stream was big endian, yet the filled storage must
  // equal the little-endian original, so the values were converted on the way in as well.
  EXPECT_EQ(QEXCdrStream_getRemainder(&in.stream), 0);
  const int32_t end = QEXCdrStream_getCurrentPositionOffset(&cursor._cdr_stream);
  const char *p = DDS_DynamicDataBuffer_get_storage(&filled->_buffer);
  EXPECT_EQ(std::vector<uint8_t>(p, p + end), toBytes(stored));
}

TEST_F(DynamicDataReserializeTest, KeyOnlyKeepsTheKeysAtEveryLevel) {
  RefTypes types;
  // The struct in is a key of K, but only k is a key inside it. A key-only copy therefore leaves
  // out other at the outer level and v at the inner one: from 7, "ab", 99, 5, 66 it keeps 7, "ab",
  // 5.
  DDS_TypeCode *inner = types.structure("In", {{"k", &DDS_g_tc_short}, {"v", &DDS_g_tc_long}}, {"k"});
  DDS_TypeCode *keyed = types.structure(
      "K", {{"id", &DDS_g_tc_long}, {"name", types.string8}, {"other", &DDS_g_tc_long}, {"in", inner}},
      {"id", "name", "in"});
  const Bytes stored = Bytes(LE).u32(7).str("ab").u32(99).u16(5).u32(66);
  Owned sample(keyed, toBytes(stored), LE);
  Plain keys(LE);
  ASSERT_TRUE(copyMembers(sample.data, &keys.stream, true));
  EXPECT_EQ(keys.written(), toBytes(Bytes(LE).u32(7).str("ab").u16(5)));

  // Read back from the keys alone: the others at their defaults.
  Plain in(keys.written(), LE);
  Owned filled(keyed);
  // The storage is sized before the cursor is set up, so placing the cursor once is enough here.
  ASSERT_EQ(DDS_DynamicData_ensure_buffer_size(filled.data, 64), DDS_RETCODE_OK);
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, filled.data, DDS_BOOLEAN_FALSE);
  DDS_DynamicDataStream_point_at_endI(&cursor);
  ASSERT_TRUE(DDS_DynamicDataSearch_first_member(&cursor.search));
  do {
    if (DDS_DynamicDataSearch_is_member_key(&cursor.search)) {
      ASSERT_TRUE(DDS_DynamicDataStream_reserialize_to_member(&cursor, &in.stream, DDS_BOOLEAN_TRUE));
    } else {
      // A member that is no key has no bytes in the stream but still needs its place in the
      // sample, so it is written as zero. For in, the key-only read does the same with v, which
      // gives 7, "ab", 0, 5, 0.
      ASSERT_TRUE(DDS_DynamicDataStream_zero_current_member(&cursor));
    }
  } while (DDS_DynamicDataSearch_next_member(&cursor.search));
  const int32_t end = QEXCdrStream_getCurrentPositionOffset(&cursor._cdr_stream);
  const char *p = DDS_DynamicDataBuffer_get_storage(&filled->_buffer);
  EXPECT_EQ(std::vector<uint8_t>(p, p + end), toBytes(Bytes(LE).u32(7).str("ab").u32(0).u16(5).u32(0)));
}

TEST_F(DynamicDataReserializeTest, ASparseValueGoesOutAsHeadedRecordsButCannotBeFilledFromPlainCdr) {
  RefTypes types;
  ddtest::Types more;
  DDS_TypeCode *holder = types.structure("H", {{"a", &DDS_g_tc_long}, {"sp", more.sp}});
  // sp stored compact: records of b1 (id 10) and c (id 7, a short padded to 4), its end marker.
  const Bytes stored = Bytes(LE).u32(1).u16(10).u16(4).u32(9).u16(7).u16(4).u16(3).u16(0).u16(0);
  Owned sample(holder, toBytes(stored), LE);
  Plain out(BE);
  // The records keep their stored order, id 10 before id 7, and their headers are converted to big
  // endian along with the values.
  ASSERT_TRUE(copyMembers(sample.data, &out.stream));
  EXPECT_EQ(out.written(), toBytes(Bytes(BE).u32(1).u16(10).u16(4).u32(9).u16(7).u16(4).u16(3).u16(0).u16(0)));

  Plain in(out.written(), BE);
  Owned filled(holder);
  ASSERT_EQ(DDS_DynamicData_ensure_buffer_size(filled.data, 64), DDS_RETCODE_OK);
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, filled.data, DDS_BOOLEAN_FALSE);
  DDS_DynamicDataStream_point_at_endI(&cursor);
  // The cursor goes straight to sp by name, because the refusal depends on the member's type and
  // not on the members before it.
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&cursor.search, "sp", 0));
  EXPECT_FALSE(DDS_DynamicDataStream_reserialize_to_member(&cursor, &in.stream, DDS_BOOLEAN_FALSE));
}

TEST_F(DynamicDataReserializeTest, MissingStreamsArePreconditionFailures) {
  RefTypes types;
  Owned sample(types.ref, REF_LE, LE);
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, sample.data, DDS_BOOLEAN_TRUE);
  Plain out(LE);
  ApiLogCapture log;
  // Each of the four operations is called with one of its two streams missing. They report it with
  // the same text, which is why the log must hold it four times.
  EXPECT_FALSE(DDS_DynamicDataStream_reserialize_from_member(nullptr, &cursor, DDS_BOOLEAN_FALSE));
  EXPECT_FALSE(DDS_DynamicDataStream_reserialize_to_member(&cursor, nullptr, DDS_BOOLEAN_FALSE));
  EXPECT_FALSE(DDS_DynamicDataStream_reserialize_from_member_subtype(&out.stream, nullptr, 0, DDS_BOOLEAN_FALSE));
  EXPECT_FALSE(DDS_DynamicDataStream_reserialize_to_member_subtype(nullptr, &out.stream, 0, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(log.count("!precondition: stream == (0) || from_stream == (0)"), 4);
}

// Stored values that are not what their type allows stop the copy.
struct BadStored {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char *name;
  Bytes bytes;
};

class DynamicDataReserializeMalformedTest : public korvane::test::dd::HeapCheckedParamTest<BadStored> {};

TEST_P(DynamicDataReserializeMalformedTest, StopsTheCopy) {
  RefTypes types;
  ddtest::Types more;
  // The bounds the rows play against: eight characters for s, two points for pts and ten shorts
  // for shorts.
  DDS_TypeCode *t = types.structure("M", {{"s", types.string8}, {"pts", types.sequence(2, more.point)},
                                          {"shorts", types.shortSeq10}});
  Owned sample(t, toBytes(GetParam().bytes), LE);
  Plain out(BE);
  EXPECT_FALSE(copyMembers(sample.data, &out.stream));
}

// A string's length counts its terminator, so 0 is not valid and even an empty string is stored as
// 1 and a zero byte. Length 12 means eleven characters where eight are allowed. The two sequences
// above their bounds, three points and eleven shorts, have all their elements present, so only the
// bound check can stop them. In the last row the count of 2 is allowed, but two points need four
// longs and three are there.
INSTANTIATE_TEST_SUITE_P(
    Rows, DynamicDataReserializeMalformedTest,
    ::testing::Values(BadStored{"StringLengthZero", Bytes(LE).u32(0).u32(0).u32(0)},
                      BadStored{"StringWithoutTerminator", Bytes(LE).u32(2).u8('a').u8('b').u32(0).u32(0)},
                      BadStored{"StringAboveItsBound", Bytes(LE).u32(12).fill(11, 'a').u8(0).u32(0).u32(0)},
                      BadStored{"StructSequenceAboveItsBound",
                                Bytes(LE).u32(1).u8(0).u32(3).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(0)},
                      BadStored{"PrimitiveSequenceAboveItsBound", Bytes(LE).u32(1).u8(0).u32(0).u32(11).fill(22, 1)},
                      BadStored{"ElementsBeyondTheData", Bytes(LE).u32(1).u8(0).u32(2).u32(1).u32(2).u32(3)}),
    [](const ::testing::TestParamInfo<BadStored> &info) { return std::string(info.param.name); });

}  // namespace
