// Parameter-list writers and the list reader, with real discovery payloads of another implementation.
#include "cdr/parameter_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "cdr/tests/cdr_test_util.h"
#include "platform/log_rate.h"

using cdrtest::Buffer;

namespace {

// The log capture with the CDR module's masks open as well.
class CdrLogCapture : public korvane::test::LogCapture {
 public:
  CdrLogCapture() { openModule(&QEXCdrLog_getBitmaps, &QEXCdrLog_setBitmaps); }
};

TEST(CdrParameterList, WideValuesCountAlignmentFromTheirOwnStart) {
  // Header at offset 4 of the list: the 8-byte value starts right after it, at offset 8 - 4 = 4
  // from the list's 8-aligned origin, yet needs no padding because it has its own origin.
  Buffer b(64);
  uint32_t first = 7;
  ASSERT_TRUE(PRESTypePlugin_serializePrimitiveParameter(&b.stream, &first, QEX_CDR_OCTET_TYPE, 0x70));
  uint64_t v = 0x0102030405060708ull;
  ASSERT_TRUE(PRESTypePlugin_serializePrimitiveParameter(&b.stream, &v, QEX_CDR_LONG_LONG_TYPE, 0x8015));
  EXPECT_EQ("70 00 04 00 07 00 00 00 15 80 08 00 08 07 06 05 04 03 02 01", b.written());
  EXPECT_EQ(0, b.stream._relativeOffset);
}

int failingSerialize(void *, const void *, QEXCdrStream *stream, int, QEXEncapsulationId, int, void *) {
  uint32_t junk = 0xFFFFFFFF;
  QEXCdrStream_serialize4ByteFast(stream, &junk);
  return 0;
}

int threeBytes(void *, const void *, QEXCdrStream *stream, int, QEXEncapsulationId, int, void *) {
  if (!QEXCdrStream_checkSize(stream, 3)) return 0;
  memcpy(stream->_currentPosition, "abc", 3);
  stream->_currentPosition += 3;
  return 1;
}

TEST(CdrParameterList, FailedValueLeavesNothingBehind) {
  Buffer b(64);
  int dummy = 0;
  EXPECT_FALSE(PRESTypePlugin_serializeNonPrimitiveParameter(&b.stream, &dummy, &failingSerialize, 0x40, 0, 3, 1,
                                                             nullptr, nullptr));
  EXPECT_EQ(0, b.offset());
  // A value that does not fit fails the same way.
  Buffer small(6);
  EXPECT_FALSE(PRESTypePlugin_serializeStringParameter(&small.stream, "abcdef", 256, 5));
  EXPECT_EQ(0, small.offset());
  // A string of 256 characters does not fit the maximum 256.
  korvane::test::LogCapture log;
  std::string s256(256, 'x');
  Buffer big(512);
  EXPECT_FALSE(PRESTypePlugin_serializeStringParameter(&big.stream, s256.c_str(), 256, 5));
  EXPECT_TRUE(log.contains("!precondition"));
}

// Every writer in both byte orders: the header's id and patched length, the value, the zeroed
// padding to 4 that the length counts, the long form and the sentinel.
TEST(CdrParameterList, GoldenBytesInBothByteOrders) {
  const uint32_t u32 = 0x04030201;
  const uint16_t u16 = 0x0201;
  const uint64_t u64 = 0x0102030405060708ull;
  int dummy = 0;
  const struct {
    const char *name;
    int (*write)(QEXCdrStream *, const void *);
    const void *value;
    const char *le;
    const char *be;
  } cases[] = {
      {"unsigned long", [](QEXCdrStream *s, const void *v) {
         return PRESTypePlugin_serializePrimitiveParameter(s, v, QEX_CDR_UNSIGNED_LONG_TYPE, 0x58);
       }, &u32, "58 00 04 00 01 02 03 04", "00 58 00 04 04 03 02 01"},
      {"short padded to 4", [](QEXCdrStream *s, const void *v) {
         return PRESTypePlugin_serializePrimitiveParameter(s, v, QEX_CDR_UNSIGNED_SHORT_TYPE, 0x70);
       }, &u16, "70 00 04 00 01 02 00 00", "00 70 00 04 02 01 00 00"},
      {"long long", [](QEXCdrStream *s, const void *v) {
         return PRESTypePlugin_serializePrimitiveParameter(s, v, QEX_CDR_LONG_LONG_TYPE, 0x8015);
       }, &u64, "15 80 08 00 08 07 06 05 04 03 02 01", "80 15 00 08 01 02 03 04 05 06 07 08"},
      {"string", [](QEXCdrStream *s, const void *) {
         return PRESTypePlugin_serializeStringParameter(s, "ab", 256, 5);
       }, nullptr, "05 00 08 00 03 00 00 00 61 62 00 00", "00 05 00 08 00 00 00 03 61 62 00 00"},
      {"long form", [](QEXCdrStream *s, const void *v) {
         return PRESTypePlugin_serializeNonPrimitiveExtendedParameter(s, v, &threeBytes, 0x72, 0, 3, 1, nullptr,
                                                                      nullptr);
       }, &dummy, "01 3f 08 00 72 00 00 00 04 00 00 00 61 62 63 00", "3f 01 00 08 00 00 00 72 00 00 00 04 61 62 63 00"},
      {"sentinel", [](QEXCdrStream *s, const void *) { return PRESTypePlugin_serializeParameterSequenceEnd(s); },
       nullptr, "01 00 00 00", "00 01 00 00"},
  };
  for (const auto &c : cases) {
    for (uint8_t endian : {uint8_t{1}, uint8_t{0}}) {
      Buffer b(64, endian);
      ASSERT_TRUE(c.write(&b.stream, c.value)) << c.name << " endian " << int(endian);
      EXPECT_EQ(endian ? c.le : c.be, b.written()) << c.name << " endian " << int(endian);
    }
  }
}

// What the reader hands the value function.
struct Seen {
  std::vector<uint32_t> ids;
  std::vector<uint32_t> lengths;
  std::map<uint32_t, std::vector<char>> values;
  int defaultsSet = 0;
  bool rejectId = false;
  uint32_t rejectedId = 0;
  bool windowChecked = true;
};

void setDefaults(void *record) { static_cast<Seen *>(record)->defaultsSet++; }

int recordValue(void *, int *ok, void *record, QEXCdrStream *stream, uint32_t id, uint32_t length, int, int, void *) {
  Seen *seen = static_cast<Seen *>(record);
  seen->ids.push_back(id);
  seen->lengths.push_back(length);
  // The value function sees exactly the value: its window ends with it.
  if (QEXCdrStream_getRemainder(stream) != static_cast<int32_t>(length) || stream->_relativeOffset != 0) {
    seen->windowChecked = false;
  }
  seen->values[id] = std::vector<char>(stream->_currentPosition, stream->_currentPosition + length);
  // Reading past the window is impossible through the checked operations.
  if (QEXCdrStream_checkSize(stream, static_cast<int32_t>(length) + 1)) {
    seen->windowChecked = false;
  }
  *ok = !(seen->rejectId && id == seen->rejectedId);
  return 1;
}

TEST(CdrParameterList, ReaderMapsShortIdsAndSkipsExtendedHeaderExcess) {
  auto list = korvane::test::fromHex(
      "05 40 04 00 61 62 63 00 "                          // id 0x4005: must-understand to bit 30
      "01 3f 0c 00 72 00 00 00 04 00 00 00 ee ee ee ee "  // long form, 4 excess header bytes
      "78 79 7a 00 "
      "01 00 00 00");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, list.data(), static_cast<int32_t>(list.size()));
  Seen seen;
  ASSERT_TRUE(PRESTypePlugin_deserializeParameterSequence(&seen, &s, &setDefaults, &recordValue, 0, 1, nullptr, nullptr));
  EXPECT_EQ(1, seen.defaultsSet);
  ASSERT_EQ(2u, seen.ids.size());
  EXPECT_EQ(0x40000005u, seen.ids[0]);
  EXPECT_EQ(0x72u, seen.ids[1]);
  EXPECT_EQ("78 79 7a 00", korvane::test::hexOf(seen.values[0x72].data(), 4));
  EXPECT_TRUE(seen.windowChecked);
  EXPECT_EQ(list.data() + list.size(), s._currentPosition);
}

TEST(CdrParameterList, ReaderFailuresAndVendorSpecificParameters) {
  // No sentinel: fails at the end.
  auto noSentinel = korvane::test::fromHex("05 00 04 00 61 62 63 00");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, noSentinel.data(), static_cast<int32_t>(noSentinel.size()));
  Seen seen;
  EXPECT_FALSE(PRESTypePlugin_deserializeParameterSequence(&seen, &s, &setDefaults, &recordValue, 0, 1, nullptr, nullptr));
  // A length beyond the data fails before the value function is called.
  auto tooLong = korvane::test::fromHex("05 00 08 00 61 62 63 00 01 00 00 00");
  QEXCdrStream_set(&s, tooLong.data(), static_cast<int32_t>(tooLong.size()) - 4);
  Seen seen2;
  CdrLogCapture log;
  QEXLog_takeInputFault();
  EXPECT_FALSE(PRESTypePlugin_deserializeParameterSequence(&seen2, &s, &setDefaults, &recordValue, 0, 1, nullptr, nullptr));
  EXPECT_TRUE(seen2.ids.empty());
  // A warning here (a peer can send such lists at line rate); the reason is noted for the site
  // that drops the peer's data and logs it once.
  EXPECT_TRUE(log.contains("dropped malformed data: parameter length beyond the data"));
  const char *fault = QEXLog_takeInputFault();
  ASSERT_NE(fault, nullptr);
  EXPECT_STREQ(fault, "parameter length beyond the data");
  // A rejected value fails the list.
  auto ok = korvane::test::fromHex("05 00 04 00 61 62 63 00 01 00 00 00");
  QEXCdrStream_set(&s, ok.data(), static_cast<int32_t>(ok.size()));
  Seen seen3;
  seen3.rejectId = true;
  seen3.rejectedId = 5;
  EXPECT_FALSE(PRESTypePlugin_deserializeParameterSequence(&seen3, &s, &setDefaults, &recordValue, 0, 1, nullptr, nullptr));

  // A vendor-specific parameter reaches the value function only from this system's own vendor.
  auto vendor = korvane::test::fromHex("07 80 04 00 01 02 03 04 05 00 00 00 01 00 00 00");
  for (uint16_t sender : {PRES_TYPEPLUGIN_UNKNOWN_VENDOR_ID, uint16_t{0x0110}, PRES_TYPEPLUGIN_OWN_VENDOR_ID}) {
    QEXCdrStream_set(&s, vendor.data(), static_cast<int32_t>(vendor.size()));
    Seen v;
    ASSERT_TRUE(PRESTypePlugin_deserializeParameterSequenceFromVendor(&v, &s, &setDefaults, &recordValue, 0, 1, nullptr,
                                                                      nullptr, sender));
    if (sender == PRES_TYPEPLUGIN_OWN_VENDOR_ID) {
      ASSERT_EQ(2u, v.ids.size());
      EXPECT_EQ(0x80000007u, v.ids[0]);
    } else {
      ASSERT_EQ(1u, v.ids.size());
      EXPECT_EQ(5u, v.ids[0]);
    }
  }
}

int serializeTwo(void *, const void *record, QEXCdrStream *stream, int, QEXEncapsulationId, int, void *) {
  const uint32_t *values = static_cast<const uint32_t *>(record);
  return PRESTypePlugin_serializePrimitiveParameter(stream, &values[0], QEX_CDR_UNSIGNED_LONG_TYPE, 0x58) &&
         PRESTypePlugin_serializeStringParameter(stream, "topic", 256, 5);
}

TEST(CdrParameterList, WrittenListReadsBack) {
  for (uint8_t endian = 0; endian <= 1; ++endian) {
    Buffer b(128, endian);
    uint32_t record[1] = {0x3f};
    ASSERT_TRUE(PRESTypePlugin_serializeParameterSequence(&b.stream, record, &serializeTwo, 0, 3, 1, nullptr, nullptr));
    QEXCdrStream in;
    QEXCdrStream_init(&in);
    QEXCdrStream_setEndian(&in, endian);
    QEXCdrStream_set(&in, b.bytes.data(), b.offset());
    Seen seen;
    ASSERT_TRUE(PRESTypePlugin_deserializeParameterSequence(&seen, &in, &setDefaults, &recordValue, 0, 1, nullptr, nullptr));
    ASSERT_EQ(2u, seen.ids.size());
    EXPECT_EQ(0x58u, seen.ids[0]);
    EXPECT_EQ(4u, seen.lengths[0]);
    EXPECT_EQ(5u, seen.ids[1]);
    EXPECT_EQ(12u, seen.lengths[1]);
  }
  EXPECT_EQ(4u, PRESTypePlugin_getParameterHeaderSerializedSize(0));
  EXPECT_EQ(7u, PRESTypePlugin_getParameterHeaderSerializedSize(1));
}

// ---------------------------------------------------------------------------------------------
// Real discovery payloads written by an independent implementation
// ---------------------------------------------------------------------------------------------
struct Payload {
  std::string entity;
  std::vector<char> bytes;
};

std::vector<Payload> loadPayloads() {
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/cyclonedds-0.10-discovery-payloads.hex");
  std::vector<Payload> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Payload p;
    std::string hexText;
    fields >> p.entity >> hexText;
    if (hexText.empty()) continue;
    p.bytes = korvane::test::fromHex(hexText);
    out.push_back(std::move(p));
  }
  return out;
}

TEST(CdrParameterList, EveryDiscoveryPayloadReadsToItsSentinel) {
  std::vector<Payload> payloads = loadPayloads();
  ASSERT_EQ(30u, payloads.size());
  std::set<uint32_t> allIds;
  std::set<uint32_t> idsSeenFromUnknownVendor;
  for (const Payload &p : payloads) {
    // An exact-size heap copy: reading one byte past it is caught by the address sanitizer.
    std::unique_ptr<char[]> exact(new char[p.bytes.size()]);
    memcpy(exact.get(), p.bytes.data(), p.bytes.size());
    for (uint16_t sender : {PRES_TYPEPLUGIN_UNKNOWN_VENDOR_ID, PRES_TYPEPLUGIN_OWN_VENDOR_ID}) {
      QEXCdrStream s;
      QEXCdrStream_init(&s);
      QEXCdrStream_set(&s, exact.get(), static_cast<int32_t>(p.bytes.size()));
      ASSERT_TRUE(QEXCdrStream_deserializeEncapsulationHeader(&s)) << p.entity;
      EXPECT_EQ(ENCAPSULATION_ID_PL_CDR_LE, s._encapsulationKind);
      QEXCdrStream_resetAlignment(&s);
      Seen seen;
      ASSERT_TRUE(PRESTypePlugin_deserializeParameterSequenceFromVendor(&seen, &s, &setDefaults, &recordValue, 0, 1,
                                                                        nullptr, nullptr, sender))
          << p.entity;
      EXPECT_EQ(exact.get() + p.bytes.size(), s._currentPosition) << "the sentinel ends the payload";
      EXPECT_TRUE(seen.windowChecked);
      for (uint32_t id : seen.ids) {
        // Back to the 16-bit wire id for comparison with the description.
        uint32_t wire = (id & 0x3FFF) | ((id >> 16) & 0xC000);
        allIds.insert(wire);
        if (sender == PRES_TYPEPLUGIN_UNKNOWN_VENDOR_ID) {
          idsSeenFromUnknownVendor.insert(wire);
        }
      }
      if (seen.values.count(0x16)) {
        EXPECT_EQ("01 10", korvane::test::hexOf(seen.values[0x16].data(), 2));  // the sender's vendor id
      }
      if (seen.values.count(0x50)) {
        EXPECT_EQ(16u, seen.values[0x50].size());
      }
    }
  }
  EXPECT_EQ(24u, allIds.size());
  for (uint32_t id : {0x0015u, 0x0016u, 0x0050u, 0x0058u, 0x0031u, 0x0032u, 0x0033u, 0x0048u, 0x0005u, 0x0007u,
                      0x005au, 0x0073u, 0x0075u, 0x8007u, 0x800cu, 0x8019u}) {
    EXPECT_TRUE(allIds.count(id)) << std::hex << id;
  }
  // That vendor's own parameters are passed over when the sender is not this system.
  for (uint32_t id : {0x8007u, 0x800cu, 0x8019u}) {
    EXPECT_FALSE(idsSeenFromUnknownVendor.count(id)) << std::hex << id;
  }
}

TEST(CdrParameterList, StrToUnsignedShort) {
  struct Case {
    const char *text;
    int ok;
    uint16_t value;
  } cases[] = {{"0", 1, 0}, {"65535", 1, 65535}, {"65536", 0, 0}, {"-1", 0, 0}, {"x", 0, 0}, {"12ab", 1, 12}};
  for (const Case &c : cases) {
    uint16_t v = 0;
    EXPECT_EQ(c.ok, PRESTypePlugin_strToUnsignedShort(c.text, &v)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.value, v);
    }
  }
}

}  // namespace
