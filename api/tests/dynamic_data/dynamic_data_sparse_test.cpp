// Finding sparse records: found and absent ids in both byte orders, the end marker's offset, free
// records passed over, and lists cut short or with lengths past the end.
#include "korvane/dds_dynamic_data_utility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api/tests/api_log_capture.h"

namespace {

struct Record {
  uint16_t id;
  uint16_t length;
};

// Records laid out with content bytes filled with 0xAB, in the given byte order.
std::vector<char> records(const std::vector<Record> &list, uint8_t endian) {
  std::vector<char> bytes;
  auto put16 = [&](uint16_t v) {
    if (endian == QEX_CDR_BIG_ENDIAN) {
      bytes.push_back(static_cast<char>(v >> 8));
      bytes.push_back(static_cast<char>(v & 0xFF));
    } else {
      bytes.push_back(static_cast<char>(v & 0xFF));
      bytes.push_back(static_cast<char>(v >> 8));
    }
  };
  for (const Record &r : list) {
    put16(r.id);
    if (r.id == 0) {
      break;
    }
    put16(r.length);
    bytes.insert(bytes.end(), r.length, static_cast<char>(0xAB));
  }
  return bytes;
}

struct Stream {
  explicit Stream(std::vector<char> b, uint8_t endian) : bytes(std::move(b)) {
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_setEndian(&stream, endian);
  }
  int32_t position() const { return QEXCdrStream_getCurrentPositionOffset(&stream); }
  std::vector<char> bytes;
  QEXCdrStream stream{};
};

class DynamicDataSparseTest : public ::testing::TestWithParam<uint8_t> {};

TEST_P(DynamicDataSparseTest, FindsRecordsPastOthersAndFreeOnes) {
  // 5 (L 8) at 0, free (L 4) at 12, 7 (L 4) at 20, end at 28.
  const std::vector<Record> list = {{5, 8}, {0xFFFF, 4}, {7, 4}, {0, 0}};
  struct Case {
    uint16_t id;
    bool found;
    int32_t headerOffset;  // -1: not written
    int32_t contentOffset;
  };
  const Case cases[] = {
      {5, true, 0, 4}, {0xFFFF, true, 12, 16}, {7, true, 20, 24}, {9, false, 28, -1}, {0, true, 28, -1},
  };
  for (const Case &c : cases) {
    Stream s(records(list, GetParam()), GetParam());
    DDS_UnsignedShort length = 0x5555;
    DDS_UnsignedLong header = 0xDEADBEEF;
    EXPECT_EQ(c.found ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE,
              DDS_DynamicDataUtility_goto_sparse_member_id(&s.stream, c.id, c.id == 0 ? nullptr : &length, &header))
        << "id " << c.id;
    EXPECT_EQ(static_cast<DDS_UnsignedLong>(c.headerOffset), header) << "id " << c.id;
    if (c.found && c.id != 0) {
      EXPECT_EQ(c.contentOffset, s.position()) << "id " << c.id;
      EXPECT_EQ(c.id == 5 ? 8 : 4, length) << "id " << c.id;
    }
  }
  // Without the length the position is left just after the id.
  Stream s(records(list, GetParam()), GetParam());
  EXPECT_EQ(DDS_BOOLEAN_TRUE, DDS_DynamicDataUtility_goto_sparse_member_id(&s.stream, 7, nullptr, nullptr));
  EXPECT_EQ(22, s.position());
}

TEST_P(DynamicDataSparseTest, AListThatBeginsWithTheEndMarkerHoldsNothing) {
  Stream s(records({{0, 0}, {0, 0}}, GetParam()), GetParam());
  s.bytes.resize(4, 0);
  QEXCdrStream_set(&s.stream, s.bytes.data(), 4);
  for (uint16_t id : {1, 2, 0xFFFF}) {
    QEXCdrStream_resetPosition(&s.stream);
    DDS_UnsignedLong header = 77;
    EXPECT_EQ(DDS_BOOLEAN_FALSE, DDS_DynamicDataUtility_goto_sparse_member_id(&s.stream, id, nullptr, &header));
    EXPECT_EQ(0u, header);
  }
}

// Ends of data: the list stops where the bytes stop (a section without an end marker), a length
// runs past the end, an id is cut in half; none reads beyond the stream or reports a header.
TEST_P(DynamicDataSparseTest, ShortAndInconsistentListsAreNotFound) {
  const uint8_t e = GetParam();
  struct Case {
    const char *what;
    std::vector<char> bytes;
  };
  std::vector<char> cut = records({{5, 4}, {6, 4}}, e);
  std::vector<char> longLength = records({{5, 4}}, e);
  longLength[e == QEX_CDR_BIG_ENDIAN ? 3 : 2] = 0x40;  // length 64 over 4 bytes
  std::vector<char> halfId = records({{5, 4}}, e);
  halfId.push_back(1);
  std::vector<char> huge = records({{5, 0xFFFC}}, e);
  huge.resize(16);
  const Case cases[] = {
      {"no end marker", cut}, {"length past the end", longLength}, {"half an id", halfId},
      {"65532-byte length over 12 bytes", huge}, {"empty", {}},
  };
  for (const Case &c : cases) {
    std::vector<char> bytes = c.bytes;
    // The stream's window is exactly the bytes: a heap copy of that size lets ASan see any read past it.
    std::vector<char> exact(bytes.begin(), bytes.end());
    Stream s(exact, e);
    DDS_UnsignedLong header = 99;
    DDS_UnsignedShort length = 0;
    EXPECT_EQ(DDS_BOOLEAN_FALSE, DDS_DynamicDataUtility_goto_sparse_member_id(&s.stream, 9, &length, &header))
        << c.what;
    EXPECT_EQ(99u, header) << c.what;
    EXPECT_LE(s.position(), static_cast<int32_t>(s.bytes.size())) << c.what;
  }
}

// Records start at multiples of 4 from the origin: a position 2 past it is aligned first.
TEST_P(DynamicDataSparseTest, AlignsToTheRecordBoundaryFirst) {
  std::vector<char> bytes = {0x11, 0x22, 0, 0};
  std::vector<char> list = records({{3, 4}, {0, 0}}, GetParam());
  bytes.insert(bytes.end(), list.begin(), list.end());
  Stream s(bytes, GetParam());
  QEXCdrStream_incrementCurrentPosition(&s.stream, 2);
  DDS_UnsignedLong header = 0;
  EXPECT_EQ(DDS_BOOLEAN_TRUE, DDS_DynamicDataUtility_goto_sparse_member_id(&s.stream, 3, nullptr, &header));
  EXPECT_EQ(4u, header);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DynamicDataSparseTest, ::testing::Values(QEX_CDR_BIG_ENDIAN, QEX_CDR_LITTLE_ENDIAN));

TEST(DynamicDataSparsePreconditionTest, NullStreamAndStreamWithoutBuffer) {
  korvane::test::ApiLogCapture log;
  EXPECT_EQ(DDS_BOOLEAN_FALSE, DDS_DynamicDataUtility_goto_sparse_member_id(nullptr, 1, nullptr, nullptr));
  EXPECT_TRUE(log.contains("DDS_DynamicDataUtility_goto_sparse_member_id:!precondition: stream == (0)"));
  QEXCdrStream stream{};
  QEXCdrStream_init(&stream);
  EXPECT_EQ(DDS_BOOLEAN_FALSE, DDS_DynamicDataUtility_goto_sparse_member_id(&stream, 1, nullptr, nullptr));
}

}  // namespace
