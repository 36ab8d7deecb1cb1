// Sparse records beyond finding them: the walkers (count, highest id, end of a nested list), free
// space reused first fit with neighbouring free records joined and large runs split, removing
// records, and the header writers; in both byte orders.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "korvane/dds_dynamic_data_utility.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::dd::HeapCheckedParamTest;
using korvane::test::dd::primitive;
using korvane::test::dd::Stream;
using korvane::test::dd::Types;

struct Record {
  uint16_t id;
  uint16_t length;
  uint8_t fill = 0xAB;
};

// Records (id 0: the end marker alone) with their content filled.
Bytes records(uint8_t endian, const std::vector<Record> &list) {
  Bytes b(endian);
  for (const Record &r : list) {
    b.align(4).u16(r.id);
    if (r.id == 0) break;
    b.u16(r.length).fill(r.length, r.fill);
  }
  return b;
}

std::pair<uint16_t, uint16_t> header(uint16_t id, uint16_t length) { return {id, length}; }

class DynamicDataSparseSpaceTest : public HeapCheckedParamTest<uint8_t> {
 protected:
  uint8_t e() const { return GetParam(); }
  // The id and length of the record header at offset.
  std::pair<uint16_t, uint16_t> headerAt(const Stream &s, int32_t offset) const {
    Stream copy(s.bytes, e());
    copy.seek(offset);
    DDS_UnsignedShort id = 0;
    DDS_UnsignedShort length = 0;
    QEXCdrStream_deserialize2ByteFast(&copy.stream, &id);
    QEXCdrStream_deserialize2ByteFast(&copy.stream, &length);
    return {id, length};
  }
};

TEST_P(DynamicDataSparseSpaceTest, WalkersCountAndFindTheHighestId) {
  Stream s(records(e(), {{3, 4}, {9, 8}, {0xFFFF, 4}, {4, 0}}));
  EXPECT_EQ(DDS_DynamicDataUtility_count_sparse_membersI(&s.stream), 4u);
  s.seek(0);
  EXPECT_EQ(DDS_DynamicDataStream_max_sparse_member_idI(&s.stream), 9);
  s.seek(0);
  EXPECT_FALSE(DDS_DynamicDataStream_skip_sparse_typeI(&s.stream)) << "no end marker";

  // Nested in compact data, the list ends with its id 0.
  Bytes nested = records(e(), {{3, 4}, {0xFFFF, 4}, {0, 0}});
  const size_t listEnd = nested.size();
  nested.u32(0x12345678);
  Stream n(nested);
  EXPECT_TRUE(DDS_DynamicDataStream_skip_sparse_typeI(&n.stream));
  EXPECT_EQ(static_cast<size_t>(n.position()), listEnd);
  n.seek(0);
  EXPECT_EQ(DDS_DynamicDataUtility_count_sparse_membersI(&n.stream), 2u);
  n.seek(0);
  EXPECT_EQ(DDS_DynamicDataStream_max_sparse_member_idI(&n.stream), 3) << "free records do not count";

  // A sparse type as a member walks the same way.
  Types types;
  DDS_TypeCode *sparse = types.sparse("Sp", {{"a", 3}}, primitive(DDS_TK_LONG));
  DDS_TypeCode *holder = types.structure("Holder", {{"id", primitive(DDS_TK_SHORT)}, {"sp", sparse}});
  Bytes member(e());
  member.u16(5).align(4);
  const Bytes list = records(e(), {{3, 4}, {0, 0}});
  for (char c : list.bytes()) member.u8(static_cast<uint8_t>(c));
  Stream m(member);
  EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&m.stream, holder), member.size());
  EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&m.stream, holder), 2u);
}

TEST_P(DynamicDataSparseSpaceTest, InconsistentRecordsEndTheWalk) {
  ApiLogCapture log;
  // A length that runs past the end.
  Bytes b = records(e(), {{3, 4}});
  b.u16(7).u16(40).fill(8, 0);
  Stream s(b);
  EXPECT_EQ(DDS_DynamicDataUtility_count_sparse_membersI(&s.stream), 1u);
  EXPECT_TRUE(log.contains("DDS_DynamicDataUtility_count_sparse_membersI:internal error trying to walk sparse type -- "
                           "inconsistent?"))
      << log.text();
  s.seek(0);
  EXPECT_FALSE(DDS_DynamicDataStream_skip_sparse_typeI(&s.stream));
  EXPECT_TRUE(log.contains("DDS_DynamicDataStream_skip_sparse_typeI:internal error")) << log.text();
  // A stream without bytes has no records.
  Stream empty(std::vector<char>(), e());
  EXPECT_EQ(DDS_DynamicDataUtility_count_sparse_membersI(&empty.stream), 0u);
  EXPECT_EQ(DDS_DynamicDataStream_max_sparse_member_idI(&empty.stream), 0);
  EXPECT_FALSE(DDS_DynamicDataStream_skip_sparse_typeI(&empty.stream));
}

// Records (5, L 8), (free, L 4), (free, L 8), (7, L 4): the two free records are one run of
// 4 + 4 + 8 = 16 content bytes at offset 12.
TEST_P(DynamicDataSparseSpaceTest, FreeSpaceIsReusedFirstFitAndSplit) {
  const std::vector<Record> list = {{5, 8}, {0xFFFF, 4}, {0xFFFF, 8}, {7, 4}};
  {
    Stream s(records(e(), list));
    const std::vector<char> before = s.bytes;
    EXPECT_EQ(DDS_DynamicDataUtility_check_following_sparse_extra_spaceI(&s.stream, 0), 0) << "at record 5's id";
    ASSERT_TRUE(DDS_DynamicDataUtility_goto_free_sparse_spaceI(&s.stream, 16));
    EXPECT_EQ(s.position(), 12);
    EXPECT_EQ(s.bytes, before) << "an exact fit splits nothing";
  }
  {
    Stream s(records(e(), list));
    ASSERT_TRUE(DDS_DynamicDataUtility_goto_free_sparse_spaceI(&s.stream, 8));
    EXPECT_EQ(s.position(), 12);
    // A free record of 4 after the 8 content bytes (16 + 8 = 24).
    EXPECT_EQ(headerAt(s, 24), header(0xFFFF, 4));
    // The caller's record goes at the run's header; the list reads on to record 7.
    ASSERT_TRUE(QEXCdrStream_write_param_header(&s.stream, 11, 8));
    Stream again(s.bytes, e());
    DDS_UnsignedShort length = 0;
    EXPECT_TRUE(DDS_DynamicDataUtility_goto_sparse_member_id(&again.stream, 7, &length, nullptr));
    EXPECT_EQ(length, 4);
    again.seek(0);
    EXPECT_EQ(DDS_DynamicDataUtility_count_sparse_membersI(&again.stream), 4u);
  }
  {
    Stream s(records(e(), list));
    const std::vector<char> before = s.bytes;
    EXPECT_FALSE(DDS_DynamicDataUtility_goto_free_sparse_spaceI(&s.stream, 20));
    EXPECT_EQ(s.bytes, before);
  }
  {
    // First fit: a later run that fits is found past one that does not.
    Stream s(records(e(), {{0xFFFF, 4}, {5, 4}, {0xFFFF, 12}, {0xFFFF, 4}}));
    ASSERT_TRUE(DDS_DynamicDataUtility_goto_free_sparse_spaceI(&s.stream, 20));
    EXPECT_EQ(s.position(), 16);
  }
}

// Free records whose joined content would pass 65532 bytes are not joined: one header cannot
// describe them, and a wrapped length would cut the list (the record after the run was lost).
TEST_P(DynamicDataSparseSpaceTest, JoinedFreeSpaceStaysWithinOneRecord) {
  const std::vector<Record> list = {{0xFFFF, 40000}, {0xFFFF, 40000}, {9, 4, 0x5C}};
  Stream s(records(e(), list));
  s.seek(4);
  EXPECT_EQ(DDS_DynamicDataUtility_check_following_sparse_extra_spaceI(&s.stream, 40000), 0)
      << "40000 + 4 + 40000 passes 65532";
  EXPECT_EQ(s.position(), 4);
  s.seek(0);
  ASSERT_TRUE(DDS_DynamicDataUtility_goto_free_sparse_spaceI(&s.stream, 8));
  EXPECT_EQ(s.position(), 0);
  ASSERT_TRUE(QEXCdrStream_write_param_header(&s.stream, 3, 8));
  // The sample reads back whole: the new record, the rest of the first run, the second run and
  // record 9 with its value.
  Stream r(s.bytes, e());
  EXPECT_EQ(DDS_DynamicDataUtility_count_sparse_membersI(&r.stream), 4u);
  r.seek(0);
  DDS_UnsignedShort length = 0;
  ASSERT_TRUE(DDS_DynamicDataUtility_goto_sparse_member_id(&r.stream, 9, &length, nullptr));
  EXPECT_EQ(length, 4);
  EXPECT_EQ(r.bytes[static_cast<size_t>(r.position())], static_cast<char>(0x5C));
  EXPECT_EQ(headerAt(s, 12), header(0xFFFF, 39988));

  // Up to the limit the run is joined: 30000 + 4 + 35528 = 65532.
  Stream fits(records(e(), {{0xFFFF, 30000}, {0xFFFF, 35528}, {9, 4}}));
  fits.seek(4);
  EXPECT_EQ(DDS_DynamicDataUtility_check_following_sparse_extra_spaceI(&fits.stream, 30000), 35532);
  fits.seek(0);
  ASSERT_TRUE(DDS_DynamicDataUtility_goto_free_sparse_spaceI(&fits.stream, 65532));
  EXPECT_EQ(fits.position(), 0);
}

TEST_P(DynamicDataSparseSpaceTest, RemovingRecords) {
  Stream s(records(e(), {{5, 8}, {7, 4}, {0, 0}}));
  const std::vector<char> before = s.bytes;
  EXPECT_FALSE(DDS_DynamicDataUtility_remove_sparse_member(&s.stream, 6));
  EXPECT_EQ(s.bytes, before);
  s.seek(0);
  EXPECT_FALSE(DDS_DynamicDataUtility_remove_sparse_member(&s.stream, 0)) << "the end marker is no record";
  EXPECT_EQ(s.bytes, before);
  s.seek(0);
  ASSERT_TRUE(DDS_DynamicDataUtility_remove_sparse_member(&s.stream, 7));
  EXPECT_EQ(headerAt(s, 12), header(0xFFFF, 4));
  s.seek(0);
  EXPECT_FALSE(DDS_DynamicDataUtility_move_to_sparse_member(&s.stream, 7));
  s.seek(0);
  ASSERT_TRUE(DDS_DynamicDataUtility_move_to_sparse_member(&s.stream, 5));
  EXPECT_EQ(s.position(), 2) << "just after the id";
  s.seek(4);
  ASSERT_TRUE(DDS_DynamicDataUtility_remove_current_sparse_member(&s.stream));
  EXPECT_EQ(headerAt(s, 0), header(0xFFFF, 8));
  EXPECT_EQ(s.position(), 4);
}

TEST_P(DynamicDataSparseSpaceTest, HeaderWriters) {
  ApiLogCapture log;
  Stream s(std::vector<char>(16, 0x77), e());
  s.seek(1);
  EXPECT_FALSE(QEXCdrStream_write_param_header(&s.stream, 3, 6));
  EXPECT_TRUE(log.contains("QEXCdrStream_write_param_header:!precondition: (member_size & 0x03) != 0"));
  EXPECT_EQ(s.bytes, std::vector<char>(16, 0x77)) << "nothing written";
  ASSERT_TRUE(QEXCdrStream_write_param_header(&s.stream, 0x1234, 8));
  EXPECT_EQ(s.position(), 8) << "aligned to 4 first";
  EXPECT_EQ(headerAt(s, 4), header(0x1234, 8));
  // Rewriting: the id and the length, or the id alone; the position stays.
  ASSERT_TRUE(QEXCdrStream_reset_sparse_member_header(&s.stream, 0x2222, 12));
  EXPECT_EQ(headerAt(s, 4), header(0x2222, 12));
  ASSERT_TRUE(QEXCdrStream_reset_sparse_member_header(&s.stream, 0x3333, 0));
  EXPECT_EQ(headerAt(s, 4), header(0x3333, 12));
  EXPECT_EQ(s.position(), 8);
  ASSERT_TRUE(QEXCdrStream_reset_sparse_member_size(&s.stream, 4));
  EXPECT_EQ(headerAt(s, 4), header(0x3333, 4));
  EXPECT_FALSE(QEXCdrStream_reset_sparse_member_size(&s.stream, 5));
  EXPECT_FALSE(QEXCdrStream_reset_sparse_member_header(&s.stream, 1, 2));
  EXPECT_EQ(log.count("(new_size & 0x03) != 0"), 2);
  // No room for a header.
  Stream tight(std::vector<char>(3, 0), e());
  EXPECT_FALSE(QEXCdrStream_write_param_header(&tight.stream, 1, 4));
  Stream start(std::vector<char>(8, 0), e());
  EXPECT_FALSE(QEXCdrStream_reset_sparse_member_header(&start.stream, 1, 4)) << "no header before the start";
}

TEST_P(DynamicDataSparseSpaceTest, SplitAndPeek) {
  Stream s(records(e(), {{0xFFFF, 12}}));
  s.seek(4);
  // Less than a header of spare room: nothing written.
  const std::vector<char> before = s.bytes;
  EXPECT_TRUE(DDS_DynamicDataUtility_split_sparse_empty_spaceI(&s.stream, 12, 0));
  EXPECT_EQ(s.bytes, before);
  EXPECT_TRUE(DDS_DynamicDataUtility_split_sparse_empty_spaceI(&s.stream, 4, 8));
  EXPECT_EQ(headerAt(s, 8), header(0xFFFF, 4));
  EXPECT_EQ(s.position(), 4);

  Bytes b(e());
  b.u16(1).u32(0xA1B2C3D4);
  Stream p(b);
  p.seek(1);
  EXPECT_EQ(QEXCdrStream_peekUnsignedLong(&p.stream), 0xA1B2C3D4u);
  EXPECT_EQ(p.position(), 4) << "the alignment stays, the value is not passed";
  p.seek(5);
  EXPECT_EQ(QEXCdrStream_peekUnsignedLong(&p.stream), 0u) << "fewer than 4 bytes left";
  ApiLogCapture log;
  EXPECT_EQ(QEXCdrStream_peekUnsignedLong(nullptr), 0u);
  EXPECT_FALSE(DDS_DynamicDataUtility_goto_free_sparse_spaceI(nullptr, 4));
  EXPECT_EQ(log.count("!precondition: stream == (0)"), 2);
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, DynamicDataSparseSpaceTest,
                         ::testing::Values(QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN),
                         [](const ::testing::TestParamInfo<uint8_t> &info) {
                           return std::string(info.param == QEX_CDR_BIG_ENDIAN ? "Big" : "Little");
                         });

}  // namespace
