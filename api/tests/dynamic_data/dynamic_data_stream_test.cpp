// The stream cursor over a sample's bytes: compact and sparse walks, goto_member with the position
// cache, nested values, member counts and sizes.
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
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_utility.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::dd::HeapCheckedTest;

// A sample of type holding bytes (as compact data unless the section kind says otherwise).
struct Sample {
  // Fatal assertions cannot be used in a constructor, so a failure here is recorded and the test
  // goes on. The null check keeps a failed creation from reaching the initialize call.
  Sample(const DDS_TypeCode *type, const Bytes &bytes, DDS_Long section = DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT)
      : data(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY)) {
    EXPECT_NE(data, nullptr);
    // Empty bytes skip the initialize call, so the sample stays as DDS_DynamicData_new left it.
    // The no-data cases rely on this.
    if (data != nullptr && bytes.size() > 0) {
      EXPECT_EQ(DDS_DynamicData_initialize_from_bufferI(
                    data, bytes.bytes().data(), static_cast<DDS_Long>(bytes.size()), 0,
                    bytes.endian() == QEX_CDR_BIG_ENDIAN ? DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND
                                                         : DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                    section),
                DDS_RETCODE_OK);
    }
  }
  ~Sample() {
    if (data != nullptr) DDS_DynamicData_delete(data);
  }
  // The destructor deletes data, so a copy would delete the same sample twice.
  Sample(const Sample &) = delete;
  Sample &operator=(const Sample &) = delete;
  DDS_DynamicData *operator->() const { return data; }
  DDS_DynamicData *data;
};

// The stream works on the sample passed in and does not own it, so the sample must outlive the
// cursor. Offsets found by a walk are kept in the sample's cache, which other cursors over the
// same sample share.
struct Cursor {
  explicit Cursor(DDS_DynamicData *sample) { DDS_DynamicDataStream_setup(&stream, sample, DDS_BOOLEAN_TRUE); }
  // Relative to the window the stream has at the moment. Tests that enter a sparse section behind
  // a compact one, or a nested value, compare absolute() instead.
  int32_t offset() const { return QEXCdrStream_getCurrentPositionOffset(&stream._cdr_stream); }
  // From the first data byte, whatever window the stream has.
  int64_t absolute(const DDS_DynamicData *sample) const {
    return stream._cdr_stream._currentPosition - DDS_DynamicDataBuffer_get_storage(&sample->_buffer);
  }
  DDS_DynamicDataStream stream;
};

// S = {7, "ab", [1, -2], {{1,2,3},{4,5,6}}, u.d = 1.5}, p unset.
Bytes sBytes(uint8_t endian) {
  // The layout is id 0 to 4, name's length word at 4 and its three bytes up to 11, one padding
  // byte, pts's count at 12 and its two shorts up to 20, arr up to 44, the discriminator up to 48
  // and the double up to 56. The positions and sizes expected of this sample follow from it.
  Bytes b(endian);
  b.u32(7).str("ab").u32(2).u16(1).u16(0xFFFE);
  for (uint32_t i = 1; i <= 6; ++i) b.u32(i);
  b.u32(1).f64(1.5);
  return b;
}

using DynamicDataStreamTest = HeapCheckedTest;

TEST_F(DynamicDataStreamTest, GotoMemberFindsEachStoredMemberByIdAndByNameInBothByteOrders) {
  ddtest::Types types;
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    Sample sample(types.s, sBytes(endian));
    // The offset paired with a name is where the member before it ends. name ends at 11, so pts is
    // expected at 11 although its count word sits at 12: goto_member stops short of the padding
    // and aligning is a separate step.
    const std::vector<std::pair<const char *, int32_t>> members = {
        {"id", 0}, {"name", 4}, {"pts", 11}, {"arr", 20}, {"u", 44}};  // before any padding
    for (size_t i = 0; i < members.size(); ++i) {
      // A new cursor starts at the beginning, so the lookup does not continue from where the
      // previous one stopped. What earlier lookups put in the sample's cache is still there.
      Cursor byId(sample.data);
      // A null name selects by id, and ids in this struct run from 1 in declaration order, hence i
      // + 1. A lookup by name passes 0 as the id.
      ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&byId.stream, nullptr, static_cast<DDS_Long>(i + 1))) << i;
      EXPECT_EQ(byId.offset(), members[i].second) << members[i].first;
      EXPECT_EQ(DDS_DynamicDataSearch_get_member_id(&byId.stream.search), static_cast<DDS_Long>(i + 1));
      Cursor byName(sample.data);
      ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&byName.stream, members[i].first, 0));
      EXPECT_EQ(byName.offset(), members[i].second) << members[i].first;
    }
    // The walk recorded the offsets; p is not stored.
    EXPECT_GE(sample->_cache.offset_count, 5u);
    // Cache entries are indexed from 0 and ids from 1, so entry 3 belongs to arr, id 4.
    EXPECT_EQ(sample->_cache.offsets[3], 20);
    Cursor p(sample.data);
    // p is declared but unset, and nope is not declared at all. goto_member returns false for
    // both, so false alone does not say that the type lacks the member.
    EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&p.stream, "p", 0));
    EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&p.stream, "nope", 0));
    // The value at the position is the member's.
    Cursor id(sample.data);
    ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&id.stream, "arr", 0));
    // Two rows of three 4-byte elements make 24 bytes.
    EXPECT_EQ(DDS_DynamicDataStream_get_current_member_size(&id.stream), 24u);
    DDS_UnsignedLong first = 0;
    QEXCdrStream_deserialize4ByteFast(&id.stream._cdr_stream, &first);
    EXPECT_EQ(first, 1u);
  }
}

TEST_F(DynamicDataStreamTest, AStructMemberInTheSparseSectionShadowsItsCompactCopy) {
  ddtest::Types types;
  // id and name compact, then pts written last as a sparse record {id 3, 8 bytes}.
  Bytes b;
  // name ends at 11, so the sparse record's header starts at 12 and its value at 16. The value is
  // the count 1 and the short 5, with the 6 filling the record up to its stated 8 bytes. The two
  // zero shorts at 24 end the list, and the data ends at 28.
  b.u32(7).str("ab").u16(3).u16(8).u32(1).u16(5).u16(6).u16(0).u16(0);
  Sample sample(types.s, b);
  DDS_DynamicDataFormat &format = sample->_buffer._format;
  // The sample was initialized as a single compact section, so the split is written into the
  // format by hand. The compact section ends at 11, just after name's terminator, and the sparse
  // one at the end of the data.
  format.section_count = 2;
  format.sections[0] = {DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT, 11, 0, 2};
  format.sections[1] = {DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE, static_cast<DDS_UnsignedLong>(b.size()), 3, 3};
  Cursor cursor(sample.data);
  ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&cursor.stream, "pts", 0));
  EXPECT_EQ(cursor.absolute(sample.data), 16);  // the record's value
  EXPECT_EQ(cursor.stream._member_size, 8u);
  // The same cursor must be able to return from the sparse section to an earlier member in the
  // compact one.
  ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&cursor.stream, nullptr, 2));
  EXPECT_EQ(cursor.absolute(sample.data), 4);
  // Data split over a compact and a sparse section does not count as optimized storage.
  EXPECT_FALSE(DDS_DynamicDataStream_is_storage_optimizedI(&cursor.stream));
  // Members come by id, the sparse one included.
  Cursor walk(sample.data);
  ASSERT_TRUE(DDS_DynamicDataStream_first_member(&walk.stream));
  EXPECT_EQ(DDS_DynamicDataSearch_get_member_id(&walk.stream.search), 1);
  ASSERT_TRUE(DDS_DynamicDataStream_next_member(&walk.stream));
  EXPECT_EQ(DDS_DynamicDataSearch_get_member_id(&walk.stream.search), 2);
  ASSERT_TRUE(DDS_DynamicDataStream_next_member(&walk.stream));
  EXPECT_EQ(DDS_DynamicDataSearch_get_member_id(&walk.stream.search), 3);
  EXPECT_EQ(walk.absolute(sample.data), 16);
  // pts is the last stored member; arr, u and p have neither compact bytes nor a sparse record, so
  // the walk ends here.
  EXPECT_FALSE(DDS_DynamicDataStream_next_member(&walk.stream));
}

TEST_F(DynamicDataStreamTest, ASequenceSampleHoldsItsElementsAndAnIdPastThemIsNotStored) {
  ddtest::Types types;
  Bytes b;
  // A sequence as the whole sample is stored without a count word. The 6 bytes of 2-byte elements
  // give the count of 3 checked below.
  b.u16(10).u16(20).u16(30);
  Sample sample(types.shortSeq10, b);
  EXPECT_EQ(DDS_DynamicData_get_member_count(sample.data), 3u);
  EXPECT_EQ(sample->_cache.count, 3);
  Cursor cursor(sample.data);
  ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&cursor.stream, nullptr, 3));
  // Element ids start at 1, so element 3 starts at (3 - 1) * 2 = 4.
  EXPECT_EQ(cursor.offset(), 4);
  // Id 4 is within the bound of 10 but has no stored element. After the failed lookup the same
  // cursor is used again for an id past the bound.
  EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&cursor.stream, nullptr, 4));
  EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&cursor.stream, nullptr, 11));  // beyond the bound
  Cursor exists(sample.data);
  // member_exists requires a stream that has not moved yet, so these checks use new cursors. For a
  // sequence it looks at the stored elements and not at the bound: 5 is allowed but absent.
  EXPECT_TRUE(DDS_DynamicDataStream_member_exists(&exists.stream, nullptr, 2));
  Cursor absent(sample.data);
  EXPECT_FALSE(DDS_DynamicDataStream_member_exists(&absent.stream, nullptr, 5));
  // A struct answers from its type, stored or not.
  Sample s(types.s, sBytes(QEX_CDR_LITTLE_ENDIAN));
  Cursor declared(s.data);
  // p is unset and still exists here, and the count is the six declared members although five are
  // stored. For a sequence both answers come from the data.
  EXPECT_TRUE(DDS_DynamicDataStream_member_exists(&declared.stream, "p", 0));
  EXPECT_EQ(DDS_DynamicData_get_member_count(s.data), 6u);
}

// Element 65,537 and beyond are reached by id (a 16-bit position would wrap), and the cache keeps
// offsets only as far as its 1,024 entries.
TEST_F(DynamicDataStreamTest, ElementsPast65536OfALargeArrayAreReachedById) {
  ddtest::Types types;
  korvane::test::dd::Types more;
  const DDS_UnsignedLong count = 70000;
  DDS_TypeCode *points = more.array({count}, types.point);
  Bytes b;
  // An element is two 4-byte values, 8 bytes with no padding. The first holds the element's id, so
  // a lookup that lands on the wrong element is seen in the value as well as in the offset.
  for (uint32_t i = 0; i < count; ++i) b.u32(i + 1).u32(0);
  Sample sample(points, b);
  // The cache length is capped and does not grow with the 70,000 elements.
  ASSERT_EQ(sample->_cache.length, DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH);
  // The order matters: a long walk from an empty cache, the last element, then back to 3, which
  // has a cache entry, to 1025, the first id without one, and to the last id before the 16-bit
  // limit is passed.
  for (DDS_Long id : {65537, 70000, 3, 1025, 65536}) {
    Cursor cursor(sample.data);
    ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&cursor.stream, nullptr, id)) << id;
    // For id 65537 this is 65536 * 8 = 524288. A position wrapped to 16 bits would give 0, the
    // first element.
    EXPECT_EQ(cursor.offset(), (id - 1) * 8) << id;
    DDS_UnsignedLong x = 0;
    QEXCdrStream_deserialize4ByteFast(&cursor.stream._cdr_stream, &x);
    EXPECT_EQ(x, static_cast<DDS_UnsignedLong>(id));
    EXPECT_LE(sample->_cache.offset_count, sample->_cache.length);
  }
  EXPECT_EQ(sample->_cache.offset_count, DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH);
  // The last entry belongs to element 1024, which starts at 8184.
  EXPECT_EQ(sample->_cache.offsets[1023], 1023 * 8);
  Cursor past(sample.data);
  EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&past.stream, nullptr, 70001));
}

TEST_F(DynamicDataStreamTest, AUnionMemberIsStoredWhenTheDiscriminatorSelectsIt) {
  ddtest::Types types;
  {
    Bytes b;
    // The discriminator 2 selects s, whose length word follows directly at offset 4.
    b.u32(2).str("hi");
    Sample sample(types.u, b);
    Cursor s(sample.data);
    EXPECT_TRUE(DDS_DynamicDataStream_goto_member(&s.stream, nullptr, 2));
    EXPECT_EQ(s.offset(), 4);
    Cursor byName(sample.data);
    EXPECT_TRUE(DDS_DynamicDataStream_goto_member(&byName.stream, "s", 0));
    Cursor other(sample.data);
    // d is declared in the union, but the discriminator selects s. A lookup must not read the
    // string's bytes as a double.
    EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&other.stream, "d", 0));
    Cursor first(sample.data);
    ASSERT_TRUE(DDS_DynamicDataStream_first_member(&first.stream));
    EXPECT_STREQ(DDS_DynamicDataSearch_get_member_name(&first.stream.search), "s");
    // The other declared members are alternatives to s and not successors, so there is nothing to
    // go on to.
    EXPECT_FALSE(DDS_DynamicDataStream_next_member_no_advance(&first.stream));  // one member only
  }
  {
    // No label carries 9: the default member o is the stored one.
    Bytes b;
    b.u32(9).u8(0x5A);
    Sample sample(types.u, b);
    Cursor o(sample.data);
    EXPECT_TRUE(DDS_DynamicDataStream_goto_member(&o.stream, "o", 0));
    Cursor d(sample.data);
    EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&d.stream, "d", 0));
    Cursor first(sample.data);
    ASSERT_TRUE(DDS_DynamicDataStream_first_member(&first.stream));
    EXPECT_STREQ(DDS_DynamicDataSearch_get_member_name(&first.stream.search), "o");
  }
  {
    // Only the discriminator: no member.
    Bytes b;
    // The value 2 selects s, but no bytes follow the discriminator. Selection alone does not make
    // a member stored.
    b.u32(2);
    Sample sample(types.u, b);
    Cursor s(sample.data);
    EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&s.stream, "s", 0));
  }
}

TEST_F(DynamicDataStreamTest, SparseRecordsAreWalkedPastFreeSpaceAndFoundByIdOrName) {
  ddtest::Types types;
  // b1 (id 10), a free record of 4 bytes, a as its double representation (id 6), end.
  Bytes b;
  // The record headers are at 0, 8 and 16, 4 bytes each, with the values behind them at 4, 12 and
  // 20. The end record starts with id 0.
  b.u16(10).u16(4).u32(77).u16(0xFFFF).u16(4).u32(0).u16(6).u16(8).f64(2.5).u16(0).u16(0);
  Sample sample(types.sp, b, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);
  Cursor a(sample.data);
  // The lookup by name must accept a record that holds another representation of the member. It
  // reports the id found in the record, 6.
  ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&a.stream, "a", 0));
  // The value starts right after its header, at 16 + 4. A double in a sparse record is therefore
  // not moved to a multiple of 8.
  EXPECT_EQ(a.offset(), 20);
  EXPECT_EQ(DDS_DynamicDataSearch_get_member_id(&a.stream.search), 6);
  EXPECT_EQ(a.stream._member_size, 8u);
  Cursor byId(sample.data);
  ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&byId.stream, nullptr, 10));
  EXPECT_EQ(byId.offset(), 4);
  Cursor absent(sample.data);
  EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&absent.stream, nullptr, 7));

  Cursor walk(sample.data);
  ASSERT_TRUE(DDS_DynamicDataStream_first_member(&walk.stream));
  // Within one sparse section the walk follows storage order, so id 10 comes before id 6. The free
  // record between them is stepped over by its length.
  EXPECT_EQ(DDS_DynamicDataSearch_get_member_id(&walk.stream.search), 10);
  ASSERT_TRUE(DDS_DynamicDataStream_next_member(&walk.stream));
  EXPECT_EQ(DDS_DynamicDataSearch_get_member_id(&walk.stream.search), 6);
  EXPECT_FALSE(DDS_DynamicDataStream_next_member(&walk.stream));

  // Free records count by index, and make the storage not optimized.
  Cursor index(sample.data);
  ASSERT_TRUE(DDS_DynamicDataStream_goto_sparse_member_index(&index.stream, 2));
  // Indexes start at 0, so index 2 is the third record. The position is its header at 16, whereas
  // goto_member stops at the value at 20.
  EXPECT_EQ(index.offset(), 16);
  EXPECT_FALSE(DDS_DynamicDataStream_is_storage_optimizedI(&index.stream));
  // The count is of records: two values and the free one.
  EXPECT_EQ(DDS_DynamicData_get_member_count(sample.data), 3u);
}

TEST_F(DynamicDataStreamTest, ANestedValueAlignsAsInTheWholeSampleAndPopLeavesThePositionAfterIt) {
  ddtest::Types types;
  Sample sample(types.s, sBytes(QEX_CDR_LITTLE_ENDIAN));
  Cursor cursor(sample.data);
  ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&cursor.stream, "u", 0));
  ASSERT_EQ(cursor.offset(), 44);
  DDS_DynamicDataStreamState state{};
  // The saved state is needed by both reset_state and pop_state below, so it has to live until the
  // nested value is left. The stream stays marked dirty in between.
  DDS_DynamicDataStream_push_state(&cursor.stream, &state);
  EXPECT_TRUE(QEXCdrStream_isDirty(&cursor.stream._cdr_stream));
  ASSERT_TRUE(DDS_DynamicDataStream_first_member(&cursor.stream));
  EXPECT_STREQ(DDS_DynamicDataSearch_get_member_name(&cursor.stream.search), "d");
  // The discriminator ends at 48; the double is 8-aligned from the sample's start, so at 48.
  ASSERT_TRUE(DDS_DynamicDataStream_align(&cursor.stream));
  EXPECT_EQ(cursor.absolute(sample.data), 48);
  double d = 0;
  QEXCdrStream_deserialize8ByteFast(&cursor.stream._cdr_stream, &d);
  EXPECT_EQ(d, 1.5);
  // Walked twice: back to the value's start.
  DDS_DynamicDataStream_reset_state(&cursor.stream._cdr_stream, &state);
  EXPECT_EQ(cursor.absolute(sample.data), 44);
  ASSERT_TRUE(DDS_DynamicDataStream_first_member(&cursor.stream));
  ASSERT_TRUE(DDS_DynamicDataStream_align(&cursor.stream));
  EXPECT_EQ(cursor.absolute(sample.data), 48);
  QEXCdrStream_deserialize8ByteFast(&cursor.stream._cdr_stream, &d);
  // The outer search is restored to u, but the position is not taken back to 44. It stays behind
  // the double that was read, at 48 + 8 = 56, so an outer walk can go on from there.
  DDS_DynamicDataStream_pop_state(&cursor.stream, &state);
  EXPECT_FALSE(QEXCdrStream_isDirty(&cursor.stream._cdr_stream));
  EXPECT_EQ(cursor.absolute(sample.data), 56);
  EXPECT_STREQ(DDS_DynamicDataSearch_get_member_name(&cursor.stream.search), "u");
  DDS_DynamicDataStream_reset_position(&cursor.stream);
  EXPECT_EQ(cursor.offset(), 0);
  EXPECT_EQ(cursor.stream.member_index, 0u);
}

TEST_F(DynamicDataStreamTest, APlainWalkVisitsTheStoredMembersInOrder) {
  ddtest::Types types;
  Sample sample(types.s, sBytes(QEX_CDR_BIG_ENDIAN));
  Cursor walk(sample.data);
  std::vector<std::string> names;
  // The limit of 10 names ends the loop if the walk does not stop by itself, so a mistake shows as
  // a wrong list and not as a hang.
  for (bool more = DDS_DynamicDataStream_first_member(&walk.stream); more && names.size() < 10;
       more = DDS_DynamicDataStream_next_member(&walk.stream)) {
    // After u all 56 bytes are used up. The check keeps p out of the list should the walk move on
    // to it, since it has no bytes.
    if (!QEXCdrStream_getRemainder(&walk.stream._cdr_stream)) break;
    names.push_back(DDS_DynamicDataSearch_get_member_name(&walk.stream.search));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "pts", "arr", "u"}));
  EXPECT_TRUE(DDS_DynamicDataStream_is_storage_optimizedI(&walk.stream));
  Cursor sizeOfName(sample.data);
  ASSERT_TRUE(DDS_DynamicDataStream_goto_member(&sizeOfName.stream, "name", 0));
  // The length word and the three bytes of "ab" with its zero make 7; the padding byte before pts
  // is not counted.
  EXPECT_EQ(DDS_DynamicDataStream_get_current_member_size_as_compact_type(&sizeOfName.stream), 7u);
}

TEST_F(DynamicDataStreamTest, PreconditionsAreLoggedAndTruncatedBytesEndTheWalk) {
  ddtest::Types types;
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DynamicDataStream_goto_member(nullptr, "id", 0));
  EXPECT_EQ(DDS_DynamicDataStream_count_members(nullptr), 0u);
  EXPECT_TRUE(log.contains("!precondition: stream == (0) || stream->_buffer == (0) || stream->_cache == (0) || "
                           "stream->_data == (0) || stream->search.curr_type == (0)"));
  DDS_DynamicDataStream_push_state(nullptr, nullptr);
  EXPECT_TRUE(log.contains("DDS_DynamicDataStream_push_state:!precondition: stream == (0) || state == (0)"));
  // A sample cut in the middle of name: name and everything after it is not stored.
  Bytes b;
  // The length word promises three bytes, but the data ends after one.
  b.u32(7).u32(3).u8('a');
  Sample sample(types.s, b);
  Cursor cursor(sample.data);
  // name is found because it starts within the data; the lookup does not check its value. Reaching
  // pts means stepping over name, and that fails on the missing bytes.
  EXPECT_TRUE(DDS_DynamicDataStream_goto_member(&cursor.stream, "name", 0));
  EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&cursor.stream, "pts", 0));
  Cursor exists(sample.data);
  // Setting the index by hand stands in for a cursor that has already moved. member_exists then
  // refuses even the declared id.
  exists.stream.member_index = 1;
  EXPECT_FALSE(DDS_DynamicDataStream_member_exists(&exists.stream, "id", 0));
  EXPECT_TRUE(log.contains("!precondition: stream == (0) || stream->member_index != 0"));
  // No data at all.
  Sample empty(types.s, Bytes());
  Cursor none(empty.data);
  EXPECT_FALSE(DDS_DynamicDataStream_goto_member(&none.stream, "id", 0));
}

TEST_F(DynamicDataStreamTest, TheSerializedSizeIsWhatTheWalkOverTheStoredMembersGives) {
  ddtest::Types types;
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    Sample sample(types.s, sBytes(endian));
    Cursor walked(sample.data);
    // Plain CDR from offset 0: the 56 stored bytes (p is not set).
    EXPECT_EQ(DDS_DynamicDataStream_get_serialized_size_with_align(&walked.stream, 1, DDS_BOOLEAN_FALSE, 0,
                                                                   DDS_BOOLEAN_FALSE),
              56u);
    // From offset 4 the double moves to the next multiple of 8.
    Cursor shifted(sample.data);
    // The walk starts at 4, so the discriminator ends at 52 and the double moves to 56 and ends at
    // 64. The size is 64 - 4 = 60, which includes 4 bytes of padding.
    EXPECT_EQ(DDS_DynamicDataStream_get_serialized_size_with_align(&shifted.stream, 1, DDS_BOOLEAN_FALSE, 4,
                                                                   DDS_BOOLEAN_FALSE),
              60u);
    Cursor stored(sample.data);
    EXPECT_EQ(DDS_DynamicDataStream_get_serialized_size_with_align(&stored.stream, 0x7FFFFFFF, DDS_BOOLEAN_TRUE, -1,
                                                                   DDS_BOOLEAN_FALSE),
              56u);
  }
  // A sequence sample without data is its length word.
  Sample seq(types.shortSeq10, Bytes());
  for (DDS_Boolean framing : {DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE}) {
    Cursor c(seq.data);
    EXPECT_EQ(DDS_DynamicDataStream_get_serialized_size_with_align(&c.stream, 1, framing, -1, DDS_BOOLEAN_FALSE), 4u);
  }
  // Sparse records: each 4-aligned with its header; the end id with the framing.
  Bytes records;
  // The records take 4 + 4 and 4 + 8 bytes, 20 in all. With framing the 2-byte end id is added,
  // which gives 22, although the end takes two shorts in these bytes.
  records.u16(10).u16(4).u32(77).u16(6).u16(8).f64(2.5).u16(0).u16(0);
  Sample sp(types.sp, records, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);
  Cursor plain(sp.data);
  EXPECT_EQ(DDS_DynamicDataStream_get_serialized_size_with_align(&plain.stream, 1, DDS_BOOLEAN_FALSE, 0,
                                                                 DDS_BOOLEAN_FALSE),
            20u);
  Cursor framed(sp.data);
  EXPECT_EQ(DDS_DynamicDataStream_get_serialized_size_with_align(&framed.stream, 1, DDS_BOOLEAN_TRUE, 0,
                                                                 DDS_BOOLEAN_FALSE),
            22u);
  // A union without data: nothing to walk.
  Sample u(types.u, Bytes());
  Cursor none(u.data);
  EXPECT_EQ(DDS_DynamicDataStream_get_serialized_size_with_align(&none.stream, 1, DDS_BOOLEAN_FALSE, -1,
                                                                 DDS_BOOLEAN_FALSE),
            0u);
  // Started after the call with -1, so the messages checked below come from the two calls that
  // follow. Their result is 0 as well, and the log is what tells a refusal from an empty union.
  ApiLogCapture log;
  Cursor explicitStart(u.data);
  EXPECT_EQ(DDS_DynamicDataStream_get_serialized_size_with_align(&explicitStart.stream, 1, DDS_BOOLEAN_FALSE, 0,
                                                                 DDS_BOOLEAN_FALSE),
            0u);
  EXPECT_TRUE(log.contains("internal error trying to init stream"));
  Cursor badKind(u.data);
  EXPECT_EQ(DDS_DynamicDataStream_get_serialized_size_with_align(&badKind.stream, 5, DDS_BOOLEAN_FALSE, -1,
                                                                 DDS_BOOLEAN_FALSE),
            0u);
  EXPECT_TRUE(log.contains("!precondition: stream == (0) || initial_align < -1"));
}

// Stored lengths beyond their bounds are malformed data: sizing fails instead of counting them.
TEST_F(DynamicDataStreamTest, SizingRefusesStoredLengthsBeyondTheirBounds) {
  ddtest::Types types;
  // Apart from the one fault its name tells, a case is meant to be well formed, so the failure can
  // be traced to that fault.
  struct Case {
    const char *name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  {
    Bytes b;  // pts claims 11 elements, its bound is 10 (the bytes are there)
    // The 11 shorts really follow, so a check against the end of the data alone would let this
    // pass.
    b.u32(7).str("ab").u32(11);
    for (int i = 0; i < 11; ++i) b.u16(1);
    cases.push_back({"sequence over its bound", b});
  }
  {
    Bytes b;  // name claims 10 characters with the zero, its bound is 8
    // The bound of 8 does not count the zero, so 9 is the largest length allowed.
    b.u32(7).u32(10).fill(10, 'a');
    cases.push_back({"string over its bound", b});
  }
  {
    Bytes b;  // pts claims 2^31 - 1 elements with 4 bytes behind
    // At 2 bytes an element the claim is 4,294,967,294 bytes, 2 short of 2^32. Adding the start at
    // 16 in 32 bits would wrap to 14 and look like a position inside the data.
    b.u32(7).str("ab").u32(0x7FFFFFFF).u32(0);
    cases.push_back({"count beyond the data", b});
  }
  {
    Bytes b;  // the union's double is cut short
    b.u32(7).str("ab").u32(0);
    for (uint32_t i = 1; i <= 6; ++i) b.u32(i);
    // With pts empty the discriminator takes 40 to 44. The first zero word is the padding up to
    // 48, and the second is half of the double.
    b.u32(1).u32(0).u32(0);
    cases.push_back({"cut-short double", b});
  }
  for (const Case &c : cases) {
    // Initializing accepts these bytes, since the constructor expects DDS_RETCODE_OK. The lengths
    // are checked when the sample is sized.
    Sample sample(types.s, c.bytes);
    ApiLogCapture log;
    Cursor cursor(sample.data);
    EXPECT_EQ(DDS_DynamicDataStream_get_serialized_size_with_align(&cursor.stream, 1, DDS_BOOLEAN_FALSE, 0,
                                                                   DDS_BOOLEAN_FALSE),
              0u)
        << c.name;
    // A size of 0 is also what an empty union gives, so the message is needed to show that sizing
    // failed. The log is new for each case, so an earlier case cannot supply it.
    EXPECT_TRUE(log.contains("internal error trying to get_size_member")) << c.name;
  }
}

}  // namespace
