// The stream writers: room for a member's value, the layout kept valid whatever the order.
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
#include "api/tests/dynamic_data/dynamic_data_sample_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_utility.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::dd::HeapCheckedTest;

using korvane::test::dd::Sample;

// Checks how asserting a member on a writable stream makes room for its value and keeps the
// sample's layout valid. The common path is to seed a sample with hand-built bytes, open a fresh
// stream over it, assert a member with its kind and size, write the value at the cursor the assert
// leaves, and then compare the stored bytes, the member counts or a second lookup. The assert has
// to come first, since the value helpers only write at the current position and do not reserve
// space. Structs, unions and sparse samples are covered, along with the refusals for wrong kinds,
// sizes and stream states.
struct Writer {
  explicit Writer(DDS_DynamicData *sample) { DDS_DynamicDataStream_setup(&stream, sample, DDS_BOOLEAN_FALSE); }
  QEXCdrStream *cdr() { return &stream._cdr_stream; }
  void u32(uint32_t v) {
    // A fatal assertion returns from this helper only, so the calling test carries on after a
    // failed alignment.
    ASSERT_TRUE(QEXCdrStream_align(cdr(), 4));
    QEXCdrStream_serialize4ByteFast(cdr(), &v);
  }
  void string(const std::string &s) {
    // The length word counts the terminating NUL, so "cd" is stored as 3 followed by three bytes.
    u32(static_cast<uint32_t>(s.size() + 1));
    memcpy(QEXCdrStream_getCurrentPosition(cdr()), s.c_str(), s.size() + 1);
    // memcpy leaves the stream's cursor where it was, so it is moved past the characters and the
    // NUL by hand.
    QEXCdrStream_incrementCurrentPosition(cdr(), static_cast<int32_t>(s.size() + 1));
  }
  DDS_DynamicDataStream stream;
};

// Built from a range rather than a C string, so zero bytes inside the encoding survive the
// comparison.
std::string raw(const Bytes &b) { return std::string(b.bytes().begin(), b.bytes().end()); }

// The string stored for member at the cursor a goto_member leaves.
std::string readString(DDS_DynamicData *sample, const char *member) {
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, sample, DDS_BOOLEAN_TRUE);
  // Failures come back as marker texts instead of assertions, so the caller's EXPECT_EQ shows
  // which step went wrong.
  if (!DDS_DynamicDataStream_goto_member(&cursor, member, 0)) return "<not stored>";
  QEXCdrStream *cdr = &cursor._cdr_stream;
  uint32_t length = 0;
  if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) return "<cut>";
  QEXCdrStream_deserialize4ByteFast(cdr, &length);
  // Zero has to be refused before the subtraction below, because length is unsigned and length - 1
  // would wrap. For "ab" the stored length is 3 and two characters are returned.
  if (length == 0 || !QEXCdrStream_checkSize(cdr, static_cast<int32_t>(length))) return "<bad>";
  return std::string(QEXCdrStream_getCurrentPosition(cdr), length - 1);
}

using DynamicDataWritersTest = HeapCheckedTest;

TEST_F(DynamicDataWritersTest, WritingMemberFiveAfterOneAndTwoFillsTheMembersBetween) {
  korvane::test::dd::Types more;
  DDS_TypeCode *five = more.structure("Five", {{"a", &DDS_g_tc_long}, {"b", &DDS_g_tc_long}, {"c", &DDS_g_tc_short},
                                               {"d", &DDS_g_tc_double}, {"e", &DDS_g_tc_long}});
  Sample sample(five, Bytes().u32(1).u32(2), 2);
  Writer w(sample.data);
  // Only a and b are stored at this point. Asserting e has to put c and d in front of it, which
  // the expected bytes show as zeros, and both counts go from 2 to 5 because the filled members
  // count as well.
  ASSERT_EQ(DDS_DynamicDataStream_assert_primitive_member(&w.stream, "e", 0, DDS_TK_LONG), DDS_RETCODE_OK);
  w.u32(5);
  EXPECT_EQ(sample.bytes(), raw(Bytes().u32(1).u32(2).u16(0).f64(0).u32(5)));
  EXPECT_EQ(sample->_cache.count, 5);
  EXPECT_EQ(sample->_buffer._member_count, 5);
  // Overwritten in place.
  Writer again(sample.data);
  // With a null name the member is found by id, and id 1 is a: the first word changes from 1 to 9
  // and the rest stays as it was.
  ASSERT_EQ(DDS_DynamicDataStream_assert_primitive_member(&again.stream, nullptr, 1, DDS_TK_LONG), DDS_RETCODE_OK);
  again.u32(9);
  EXPECT_EQ(sample.bytes(), raw(Bytes().u32(9).u32(2).u16(0).f64(0).u32(5)));
  // The first write into an empty sample.
  Sample empty(five);
  Writer first(empty.data);
  // Filling covers only the members before the one asserted. As a is the first, the sample ends up
  // with four bytes and one member, and b to e stay absent.
  ASSERT_EQ(DDS_DynamicDataStream_assert_primitive_member(&first.stream, "a", 0, DDS_TK_LONG), DDS_RETCODE_OK);
  first.u32(4);
  EXPECT_EQ(empty.bytes(), raw(Bytes().u32(4)));
  EXPECT_EQ(empty->_cache.count, 1);
}

TEST_F(DynamicDataWritersTest, TheValueKindMustBeTheMembersAndTheJavaFormTakesTheOtherSign) {
  ddtest::Types types;
  korvane::test::dd::Types more;
  DDS_TypeCode *e = more.enumeration("E", {{"A", 0}, {"B", 1}});
  DDS_TypeCode *t = more.structure("T", {{"s", &DDS_g_tc_short}, {"e", e}, {"l", &DDS_g_tc_long}});
  Sample sample(t);
  Writer plain(sample.data);
  // A short and an unsigned short have the same size, yet the plain form refuses the mismatch. The
  // same request through the _java form succeeds below.
  EXPECT_EQ(DDS_DynamicDataStream_assert_primitive_member(&plain.stream, "s", 0, DDS_TK_USHORT),
            DDS_RETCODE_ILLEGAL_OPERATION);
  Writer java(sample.data);
  EXPECT_EQ(DDS_DynamicDataStream_assert_primitive_member_java(&java.stream, "s", 0, DDS_TK_USHORT), DDS_RETCODE_OK);
  // An enum member is written as a long, and both forms accept that kind without any sign
  // exception.
  for (auto assertFn : {&DDS_DynamicDataStream_assert_primitive_member, &DDS_DynamicDataStream_assert_primitive_member_java}) {
    Writer w(sample.data);
    EXPECT_EQ(assertFn(&w.stream, "e", 0, DDS_TK_LONG), DDS_RETCODE_OK);
  }
  Writer wrong(sample.data);
  EXPECT_EQ(DDS_DynamicDataStream_assert_primitive_member(&wrong.stream, "l", 0, DDS_TK_DOUBLE),
            DDS_RETCODE_ILLEGAL_OPERATION);
  Writer unknown(sample.data);
  // A name the type lacks gives the general error code, unlike a kind mismatch on an existing
  // member, which gives ILLEGAL_OPERATION.
  EXPECT_EQ(DDS_DynamicDataStream_assert_primitive_member(&unknown.stream, "nope", 0, DDS_TK_LONG),
            DDS_RETCODE_ERROR);

  ApiLogCapture log;
  DDS_DynamicDataStream readOnly;
  DDS_DynamicDataStream_setup(&readOnly, sample.data, DDS_BOOLEAN_TRUE);
  EXPECT_EQ(DDS_DynamicDataStream_assert_primitive_member(&readOnly, "l", 0, DDS_TK_LONG), DDS_RETCODE_ERROR);
  Writer nested(sample.data);
  // Set by hand to look like a stream already placed at a member. An assert must start from a
  // stream whose member_index is 0, which is why each assert in these tests gets its own Writer.
  nested.stream.member_index = 1;
  EXPECT_EQ(DDS_DynamicDataStream_assert_primitive_member(&nested.stream, "l", 0, DDS_TK_LONG), DDS_RETCODE_ERROR);
  // Two hits: one for the read-only stream and one for the nonzero member_index.
  EXPECT_EQ(log.count("!precondition: stream == (0) || stream->_is_const || stream->member_index != 0"), 2);
  Writer badKind(sample.data);
  // The kind matches member l here, but a long is not a kind the string call handles, so it fails
  // with a logged error.
  EXPECT_EQ(DDS_DynamicDataStream_assert_string_member(&badKind.stream, "l", 0, DDS_TK_LONG, 1), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("internal error trying to bad type kind"));
}

TEST_F(DynamicDataWritersTest, SwitchingAUnionKeepsOnlyTheNewMember) {
  ddtest::Types types;
  // The seed is the discriminator 1, four bytes of padding to bring the double to offset 8, and
  // the double itself: 16 bytes in all.
  Sample sample(types.u, Bytes().u32(1).u32(0).f64(1.5), 1);
  Writer w(sample.data);
  ASSERT_EQ(DDS_DynamicDataStream_assert_primitive_member(&w.stream, "o", 0, DDS_TK_OCTET), DDS_RETCODE_OK);
  const uint8_t o = 0x5A;
  memcpy(QEXCdrStream_getCurrentPosition(w.cdr()), &o, 1);
  // Four bytes of discriminator plus one octet. The larger size of the former double must not
  // linger.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&sample->_buffer), 5u);
  EXPECT_EQ(sample->_cache.count, 1);
  DDS_DynamicDataStream find;
  DDS_DynamicDataStream_setup(&find, sample.data, DDS_BOOLEAN_TRUE);
  EXPECT_TRUE(DDS_DynamicDataStream_goto_member(&find, "o", 0));
  // Set up again so that the second lookup does not start from where the first one stopped.
  DDS_DynamicDataStream_setup(&find, sample.data, DDS_BOOLEAN_TRUE);
  EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&find, "d", 0));
}

TEST_F(DynamicDataWritersTest, AStringOfAnotherSizeMovesToTheSparseSectionInAStructAndGrowsInPlaceInAUnion) {
  ddtest::Types types;
  Bytes stored;
  stored.u32(7).str("ab");
  Sample sample(types.s, stored, 2);
  {
    // The same encoded size: in place.
    Writer w(sample.data);
    // The size argument leaves out the NUL: 2 here, while the encoding takes three characters'
    // worth of bytes, the same as the stored "ab".
    ASSERT_EQ(DDS_DynamicDataStream_assert_string_member(&w.stream, "name", 0, DDS_TK_STRING, 2), DDS_RETCODE_OK);
    w.string("cd");
    EXPECT_EQ(sample.bytes(), raw(Bytes().u32(7).str("cd")));
  }
  {
    Writer w(sample.data);
    ASSERT_EQ(DDS_DynamicDataStream_assert_string_member(&w.stream, "name", 0, DDS_TK_STRING, 6), DDS_RETCODE_OK);
    w.string("abcdef");
    // Both an old compact copy and a new sparse one now exist, so this also checks that a lookup
    // lands on the new one.
    EXPECT_EQ(readString(sample.data, "name"), "abcdef");
    // Eleven bytes are the long (4), the length word (4) and "cd" with its NUL (3).
    EXPECT_EQ(sample.bytes().substr(0, 11), raw(Bytes().u32(7).str("cd")));  // the compact bytes stay
    EXPECT_EQ(sample->_buffer._format.section_count, 2);
    // Over its bound: refused.
    Writer tooLong(sample.data);
    EXPECT_EQ(DDS_DynamicDataStream_assert_string_member(&tooLong.stream, "name", 0, DDS_TK_STRING, 9),
              DDS_RETCODE_ILLEGAL_OPERATION);
  }
  {
    Sample u(types.u, Bytes().u32(2).str("hi"), 1);
    Writer w(u.data);
    ASSERT_EQ(DDS_DynamicDataStream_assert_string_member(&w.stream, "s", 0, DDS_TK_STRING, 6), DDS_RETCODE_OK);
    w.string("grown!");
    EXPECT_EQ(readString(u.data, "s"), "grown!");
    EXPECT_EQ(u->_buffer._format.section_count, 1);
    // At least the discriminator (4), the length word (4) and "grown!" with its NUL (7), 15 bytes.
    // The test leaves room for a larger size.
    EXPECT_GE(DDS_DynamicDataBuffer_get_data_size(&u->_buffer), 4u + 4u + 7u);
  }
}

TEST_F(DynamicDataWritersTest, SparseRecordsAreReusedAndAppended) {
  ddtest::Types types;
  // A free record of 4 bytes, then a (id 5).
  Bytes b;
  // Each record is a 16-bit id, a 16-bit length and the value. Id 0xFFFF marks free space, which
  // is not included in the member count of 1 passed below.
  b.u16(0xFFFF).u16(4).u32(0).u16(5).u16(4).u32(3);
  Sample sample(types.sp, b, 1, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);
  Writer w(sample.data);
  // The value needs exactly the four free bytes, so b1 (id 10) takes over the first record and the
  // one for id 5 does not move.
  ASSERT_EQ(DDS_DynamicDataStream_assert_primitive_member(&w.stream, "b1", 0, DDS_TK_LONG), DDS_RETCODE_OK);
  w.u32(44);
  EXPECT_EQ(sample.bytes(), raw(Bytes().u16(10).u16(4).u32(44).u16(5).u16(4).u32(3)));
  EXPECT_TRUE(DDS_DynamicDataStream_is_storage_optimizedI(&w.stream));
  // No free space left: appended.
  Writer c(sample.data);
  ASSERT_EQ(DDS_DynamicDataStream_assert_primitive_member(&c.stream, "c", 0, DDS_TK_SHORT), DDS_RETCODE_OK);
  const uint16_t value = 6;
  QEXCdrStream_serialize2ByteFast(c.cdr(), &value);
  // The short fills two bytes, but its record has length 4: the value 6 is followed by two bytes
  // of zero padding.
  EXPECT_EQ(sample.bytes(), raw(Bytes().u16(10).u16(4).u32(44).u16(5).u16(4).u32(3).u16(7).u16(4).u16(6).u16(0)));
  // A record removed becomes free space.
  DDS_DynamicDataStream find;
  // Opened writable, because the member found through this stream is then removed through it.
  DDS_DynamicDataStream_setup(&find, sample.data, DDS_BOOLEAN_FALSE);
  ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&find, nullptr, 5));
  const DDS_Long before = sample->_cache.count;
  ASSERT_EQ(DDS_DynamicDataStream_remove_current_member(&find), DDS_RETCODE_OK);
  EXPECT_EQ(sample->_cache.count, before - 1);
  // Offset 8 is the header of the second record, after 2 + 2 + 4 bytes of the first. The id turns
  // into the free mark while the length stays 4, so the record after it can still be reached.
  EXPECT_EQ(sample.bytes().substr(8, 4), raw(Bytes().u16(0xFFFF).u16(4)));
}

TEST_F(DynamicDataWritersTest, ArraysAndSequencesOfPrimitives) {
  ddtest::Types types;
  Bytes stored;
  stored.u32(7).str("ab").u32(2).u16(1).u16(0xFFFE);
  // This one sample is carried through all the blocks below, so each depends on what the earlier
  // ones stored.
  Sample sample(types.s, stored, 3);
  auto shorts = [](Writer &w, std::vector<uint16_t> values) {
    // Writes the elements only. The sequence's length word is already in place when the assert
    // returns.
    for (uint16_t v : values) QEXCdrStream_serialize2ByteFast(w.cdr(), &v);
  };
  {
    // The same count: in place, the length word written again.
    Writer w(sample.data);
    ASSERT_EQ(DDS_DynamicDataStream_assert_array_or_seq_member(&w.stream, "pts", 0, DDS_TK_SHORT, 2), DDS_RETCODE_OK);
    shorts(w, {3, 4});
    EXPECT_EQ(sample.bytes(), raw(Bytes().u32(7).str("ab").u32(2).u16(3).u16(4)));
  }
  {
    // The signed element kind's partner only through the _java form; more elements than the bound never.
    Writer plain(sample.data);
    EXPECT_EQ(DDS_DynamicDataStream_assert_array_or_seq_member(&plain.stream, "pts", 0, DDS_TK_USHORT, 2),
              DDS_RETCODE_ILLEGAL_OPERATION);
    Writer java(sample.data);
    EXPECT_EQ(DDS_DynamicDataStream_assert_array_or_seq_member_java(&java.stream, "pts", 0, DDS_TK_USHORT, 2),
              DDS_RETCODE_OK);
    Writer over(sample.data);
    EXPECT_EQ(DDS_DynamicDataStream_assert_array_or_seq_member(&over.stream, "pts", 0, DDS_TK_SHORT, 11),
              DDS_RETCODE_ILLEGAL_OPERATION);
  }
  {
    // The array after them: appended in order, six longs at 20.
    Writer w(sample.data);
    ASSERT_EQ(DDS_DynamicDataStream_assert_array_or_seq_member(&w.stream, "arr", 0, DDS_TK_LONG, 6), DDS_RETCODE_OK);
    // The long ends at 4, the string at 11, padding brings the sequence length to 12, and its two
    // shorts end at 20.
    EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(w.cdr()), 20);
    for (uint32_t i = 1; i <= 6; ++i) w.u32(i * 10);
    EXPECT_EQ(sample->_cache.count, 4);
    Writer wrongCount(sample.data);
    // An array needs its exact element count, so five of six is refused, whereas a sequence may
    // change its count within its bound.
    EXPECT_EQ(DDS_DynamicDataStream_assert_array_or_seq_member(&wrongCount.stream, "arr", 0, DDS_TK_LONG, 5),
              DDS_RETCODE_ILLEGAL_OPERATION);
  }
  {
    // More elements: the sequence moves to the sparse section; the compact bytes stay.
    Writer w(sample.data);
    // Three shorts would run from 16 to 22 and overwrite the start of arr at 20, so the sequence
    // cannot grow where it is.
    ASSERT_EQ(DDS_DynamicDataStream_assert_array_or_seq_member(&w.stream, "pts", 0, DDS_TK_SHORT, 3), DDS_RETCODE_OK);
    shorts(w, {5, 6, 7});
    EXPECT_EQ(sample->_buffer._format.section_count, 2);
    DDS_DynamicDataStream find;
    DDS_DynamicDataStream_setup(&find, sample.data, DDS_BOOLEAN_TRUE);
    ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&find, "pts", 0));
    EXPECT_EQ(QEXCdrStream_peekUnsignedLong(&find._cdr_stream), 3u);
    Bytes compact;
    // The compact copy still holds the former two elements, 3 and 4, and arr behind it is intact.
    compact.u32(7).str("ab").u32(2).u16(3).u16(4);
    for (uint32_t i = 1; i <= 6; ++i) compact.u32(i * 10);
    EXPECT_EQ(sample.bytes().substr(0, compact.size()), raw(compact));
  }
}

}  // namespace
