// A peer's sequence count that the bytes left cannot hold is refused with a logged line, and a
// peer that keeps sending such counts cannot flood the log: each reader's first refusal is logged
// at once, the ones that follow within the period only counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api/builtin/builtin_common.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_data_holder.h"

namespace korvane::test {
namespace {

// Four bytes of a little-endian count, then a few bytes that cannot hold it.
std::vector<char> hostileCount(uint32_t count) {
  std::vector<char> b = {static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
                         static_cast<char>((count >> 16) & 0xFF), static_cast<char>(count >> 24)};
  b.resize(16, 0);
  return b;
}

TEST(BuiltinCountRefusal, AReaderLogsItsFirstRefusalThenOnlyCounts) {
  const char *const method = "DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer";
  const std::vector<char> bytes = hostileCount(0x10000000u);
  {
    ApiLogCapture log;
    DDS_DataHolderSeq seq;
    EXPECT_FALSE(DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer(&seq, bytes.data(),
                                                                     static_cast<unsigned int>(bytes.size())));
    EXPECT_EQ(seq.length(), 0);
    EXPECT_EQ(log.count("sequence count 268435456 does not fit in the 16 bytes left"), 1) << log.text();
    EXPECT_TRUE(log.contains(method)) << log.text();
  }
  {
    // The same peer at line rate: refused every time, no further line within the period.
    ApiLogCapture log;
    for (int i = 0; i < 1000; ++i) {
      DDS_DataHolderSeq seq;
      EXPECT_FALSE(DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer(&seq, bytes.data(),
                                                                       static_cast<unsigned int>(bytes.size())));
    }
    EXPECT_EQ(log.count("does not fit"), 0) << log.text();
  }
}

// Rates are kept per method name, by its address: one name per reader.
constexpr const char *kReaderA = "ReaderA";
constexpr const char *kReaderB = "ReaderB";

TEST(BuiltinCountRefusal, TheSharedCheckLogsOnlyRefusalsAndEachReaderApart) {
  std::vector<char> buffer(24, 0);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer.data(), static_cast<int32_t>(buffer.size()));
  ApiLogCapture log;
  EXPECT_TRUE(DDS_BuiltinType_checkPeerCountI(&stream, 1, 24, kReaderA));
  EXPECT_TRUE(DDS_BuiltinType_checkPeerCountI(&stream, 0, 24, kReaderA));
  EXPECT_EQ(log.count("does not fit"), 0) << log.text();
  EXPECT_FALSE(DDS_BuiltinType_checkPeerCountI(&stream, 2, 24, kReaderA));
  EXPECT_FALSE(DDS_BuiltinType_checkPeerCountI(&stream, 0xFFFFFFFFu, 1, kReaderA));
  // Another reader's refusal has a line of its own.
  EXPECT_FALSE(DDS_BuiltinType_checkPeerCountI(&stream, 3, 24, kReaderB));
  EXPECT_EQ(log.count("sequence count 2 does not fit in the 24 bytes left"), 1) << log.text();
  EXPECT_EQ(log.count("sequence count 4294967295"), 0) << log.text();
  EXPECT_EQ(log.count(kReaderB), 1) << log.text();
}

}  // namespace
}  // namespace korvane::test
