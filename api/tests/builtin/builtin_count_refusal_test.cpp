// A peer's sequence count that the bytes left cannot hold is refused with a logged line, and a
// peer that keeps sending such counts cannot flood the log: each reader's first refusal is logged
// at once, the ones that follow within the period only counted. The refusal is noted for the site
// that drops the peer's sample, which logs it with the sender.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/builtin/builtin_common.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_data_holder.h"
#include "korvane/dds_locator_reachability.h"
#include "korvane/dds_service_request.h"
#include "korvane/dds_topic_query_types.h"
#include "platform/log_rate.h"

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

void appendLe32(std::vector<char> *b, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) b->push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A locator-reachability list whose member 0 parameter holds the count and room for two locators.
std::vector<char> reachabilityWithCount(uint32_t count) {
  std::vector<char> b = {0x00, 0x03, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00};  // PL_CDR_LE, extended header
  appendLe32(&b, 0);                                                       // member id
  appendLe32(&b, 4 + 48);                                                  // parameter length
  appendLe32(&b, count);
  b.resize(b.size() + 48, 0);
  b.insert(b.end(), {0x02, 0x7F, 0x00, 0x00});  // list end
  return b;
}

// A service request whose body length is followed by 64 octets.
std::vector<char> serviceRequestWithCount(uint32_t count) {
  std::vector<char> b = {0x00, 0x01, 0x00, 0x00};  // CDR_LE
  appendLe32(&b, 1);                                // service id
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<char>(0x10 + i));
  appendLe32(&b, count);
  b.resize(b.size() + 64, static_cast<char>(0xAB));
  return b;
}

// A topic-query selection whose filter-parameters parameter holds the count and 8 more bytes.
std::vector<char> selectionWithCount(uint32_t count) {
  std::vector<char> b = {0x00, 0x03, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00};
  appendLe32(&b, 2);      // filter_parameters
  appendLe32(&b, 4 + 8);  // parameter length
  appendLe32(&b, count);
  b.resize(b.size() + 8, 0);
  b.insert(b.end(), {0x02, 0x7F, 0x00, 0x00});
  return b;
}

// The sample in a heap block of exactly its length, so that the address build catches a read past it.
std::unique_ptr<char[]> exactly(const std::vector<char> &bytes) {
  std::unique_ptr<char[]> block(new char[bytes.size()]);
  std::memcpy(block.get(), bytes.data(), bytes.size());
  return block;
}

bool readReachability(const std::vector<char> &bytes) {
  DDS_LocatorReachabilityData d;
  return DDS_LocatorReachabilityDataPlugin_deserialize_from_cdr_buffer(&d, exactly(bytes).get(),
                                                                       static_cast<unsigned int>(bytes.size())) != 0;
}
bool readServiceRequest(const std::vector<char> &bytes) {
  DDS_ServiceRequest s;
  return DDS_ServiceRequestPlugin_deserialize_from_cdr_buffer(&s, exactly(bytes).get(),
                                                              static_cast<unsigned int>(bytes.size())) != 0;
}
bool readSelection(const std::vector<char> &bytes) {
  DDS_TopicQuerySelection s;
  EXPECT_TRUE(DDS_TopicQuerySelection_initialize(&s));
  return DDS_TopicQuerySelectionPlugin_deserialize_from_cdr_buffer(&s, exactly(bytes).get(),
                                                                   static_cast<unsigned int>(bytes.size())) != 0;
}

struct PeerCountCase {
  const char *type;
  const char *method;                                  // the refusal's log line names it
  std::function<std::vector<char>(uint32_t)> bytes;
  std::function<bool(const std::vector<char> &)> read;
  uint32_t oneTooMany;                                 // the smallest count the bytes left cannot hold
  int64_t bytesLeft;                                   // after the count
};

// Every message type that reads a peer's count refuses one the bytes after it cannot hold, logs
// the first refusal once, only counts the ones within the period that follow, and notes the
// refusal for the site that drops the peer's sample.
TEST(BuiltinCountRefusal, EveryMessageTypeRefusesNotesAndRateLimitsACountBeyondItsBytes) {
  const PeerCountCase cases[] = {
      {"locator reachability", "DDS_LocatorReachabilityDataPlugin_deserialize", reachabilityWithCount,
       readReachability, 3, 48},
      {"service request", "DDS_ServiceRequestPlugin_deserialize", serviceRequestWithCount, readServiceRequest, 65,
       64},
      {"topic-query selection", "DDS_TopicQuerySelectionPlugin_deserialize_sample", selectionWithCount,
       readSelection, 3, 8},
  };
  for (const PeerCountCase &c : cases) {
    SCOPED_TRACE(c.type);
    {
      ApiLogCapture log;
      QEXLog_takeInputFault();
      EXPECT_FALSE(c.read(c.bytes(c.oneTooMany)));
      EXPECT_EQ(QEXLog_takeInputFault(), DDS_BUILTIN_COUNT_REFUSED_FAULT);
      const std::string line = "sequence count " + std::to_string(c.oneTooMany) + " does not fit in the " +
                               std::to_string(c.bytesLeft) + " bytes left";
      EXPECT_EQ(log.count(line), 1) << log.text();
      EXPECT_EQ(log.count("does not fit"), 1) << log.text();
      EXPECT_TRUE(log.contains(c.method)) << log.text();
    }
    {
      // The same peer at line rate, with every count up to the widest: refused and noted every time,
      // no further line within the period.
      ApiLogCapture log;
      for (uint32_t count : {c.oneTooMany, 0x10000000u, 0x7FFFFFFEu, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (int i = 0; i < 100; ++i) {
          EXPECT_FALSE(c.read(c.bytes(count))) << count;
          EXPECT_EQ(QEXLog_takeInputFault(), DDS_BUILTIN_COUNT_REFUSED_FAULT) << count;
        }
      }
      EXPECT_EQ(log.count("does not fit"), 0) << log.text();
    }
    // A count that fits is read, and notes nothing.
    EXPECT_TRUE(c.read(c.bytes(0)));
    EXPECT_EQ(QEXLog_takeInputFault(), nullptr);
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
  QEXLog_takeInputFault();
  EXPECT_TRUE(DDS_BuiltinType_checkPeerCountI(&stream, 1, 24, kReaderA));
  EXPECT_TRUE(DDS_BuiltinType_checkPeerCountI(&stream, 0, 24, kReaderA));
  EXPECT_EQ(log.count("does not fit"), 0) << log.text();
  EXPECT_EQ(QEXLog_takeInputFault(), nullptr) << "a count that fits is no fault";
  EXPECT_FALSE(DDS_BuiltinType_checkPeerCountI(&stream, 2, 24, kReaderA));
  EXPECT_STREQ(QEXLog_takeInputFault(), "sequence count larger than the bytes left");
  EXPECT_FALSE(DDS_BuiltinType_checkPeerCountI(&stream, 0xFFFFFFFFu, 1, kReaderA));
  // Another reader's refusal has a line of its own.
  EXPECT_FALSE(DDS_BuiltinType_checkPeerCountI(&stream, 3, 24, kReaderB));
  EXPECT_EQ(log.count("sequence count 2 does not fit in the 24 bytes left"), 1) << log.text();
  EXPECT_EQ(log.count("sequence count 4294967295"), 0) << log.text();
  EXPECT_EQ(log.count(kReaderB), 1) << log.text();
}

}  // namespace
}  // namespace korvane::test
