#include "rtps/primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rtps/guid.h"
#include "rtps/tests/rtps_log_capture.h"

using korvane::test::fromHex;
using korvane::test::hexOf;
using korvane::test::normHex;
using korvane::test::RtpsLogCapture;

namespace {

struct StreamOver {
  std::vector<char> bytes;
  QEXCdrStream s{};
  explicit StreamOver(size_t n, uint8_t endian = QEX_CDR_LITTLE_ENDIAN) : bytes(n, 0) {
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(n));
    QEXCdrStream_setEndian(&s, endian);
  }
  explicit StreamOver(const std::string &hex, uint8_t endian = QEX_CDR_LITTLE_ENDIAN) : bytes(fromHex(hex)) {
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_setEndian(&s, endian);
  }
  int32_t offset() const { return QEXCdrStream_getCurrentPositionOffset(&s); }
  std::string written() const { return hexOf(bytes.data(), static_cast<size_t>(offset())); }
};

}  // namespace

TEST(RtpsGuid, CompareIsUnsignedWordByWord) {
  struct Case {
    MIGRtpsGuid a, b;
    int expected;
  } cases[] = {
      {{{1, 0, 0}, 5}, {{0xFFFFFFFFu, 0, 0}, 0}, -1},
      {{{1, 2, 3}, 4}, {{1, 2, 3}, 4}, 0},
      {{{1, 2, 3}, 0x80000000u}, {{1, 2, 3}, 1}, 1},
      {{{1, 2, 0xFFFFFFFFu}, 0}, {{1, 3, 0}, 0}, -1},
      {{{7, 0x80000000u, 0}, 0}, {{7, 0x7FFFFFFFu, 9}, 9}, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, MIGRtpsGuid_compare(&c.a, &c.b));
    EXPECT_EQ(-c.expected, MIGRtpsGuid_compare(&c.b, &c.a));
  }
}

TEST(RtpsGuid, TextFormIsBase32SevenDigitsPerWord) {
  char buf[MIG_RTPS_GUID_STRING_LENGTH + 1];
  memset(buf, '#', sizeof buf);
  MIGRtpsGuid zero = GUID_UNKNOWN;
  MIGRtpsGuid_toString(&zero, buf);
  EXPECT_EQ('#', buf[28]) << "no terminator is written";
  buf[28] = 0;
  EXPECT_STREQ("0000000000000000000000000000", buf);

  MIGRtpsGuid g = {{0xFFFFFFFFu, 31, 32}, 0x12345678u};
  MIGRtpsGuid_toString(&g, buf);
  buf[28] = 0;
  EXPECT_STREQ("3VVVVVV000000V00000100938LJO", buf);
}

TEST(RtpsGuid, OrderConversionsAndStreamFormsUseNetworkOrder) {
  const MIGRtpsGuid g = {{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x000001C2u};
  MIGRtpsGuid net, back;
  MIGRtpsGuid_toNetworkOrder(&net, &g);
  EXPECT_EQ("01 02 03 04 05 06 07 08 09 0a 0b 0c 00 00 01 c2", hexOf(&net, 16));
  MIGRtpsGuid_toHostOrder(&back, &net);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&g, &back));

  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    StreamOver s(17, endian);
    QEXCdrStream_setCurrentPositionOffset(&s.s, 1);  // no alignment: starts at an odd offset
    ASSERT_EQ(1, MIGRtpsGuid_serialize(nullptr, &g, &s.s));
    EXPECT_EQ("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 00 00 01 c2", s.written());
    QEXCdrStream_setCurrentPositionOffset(&s.s, 1);
    MIGRtpsGuid r{};
    ASSERT_EQ(1, MIGRtpsGuid_deserialize(nullptr, &r, &s.s));
    EXPECT_EQ(0, MIGRtpsGuid_compare(&g, &r));
    // One octet short: the fourth word fails.
    QEXCdrStream_setCurrentPositionOffset(&s.s, 2);
    EXPECT_EQ(0, MIGRtpsGuid_deserialize(nullptr, &r, &s.s));
  }

  StreamOver be(20, QEX_CDR_BIG_ENDIAN), le(20, QEX_CDR_LITTLE_ENDIAN);
  QEXCdrStream_setCurrentPositionOffset(&be.s, 2);
  ASSERT_EQ(1, MIGRtpsGuid_serializeInStreamOrder(nullptr, &g, &be.s));
  EXPECT_EQ("00 00 00 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 00 00 01 c2", be.written());
  ASSERT_EQ(1, MIGRtpsGuid_serializeInStreamOrder(nullptr, &g, &le.s));
  EXPECT_EQ("04 03 02 01 08 07 06 05 0c 0b 0a 09 c2 01 00 00", le.written());

  EXPECT_EQ(16u, MIGRtpsGuid_getSerializedSize(0));
  EXPECT_EQ(19u, MIGRtpsGuid_getSerializedSize(1));
  EXPECT_EQ(4u, MIGRtpsId_getSerializedSize(8));
  EXPECT_EQ(5u, MIGRtpsId_getSerializedSize(7));
}

TEST(RtpsGuid, SkipChecksItsFlagsAndTheRoom) {
  RtpsLogCapture log;
  StreamOver s(20);
  QEXCdrStream_setCurrentPositionOffset(&s.s, 1);
  EXPECT_EQ(1, MIGRtpsGuid_skip(nullptr, &s.s, 0, 1));
  EXPECT_EQ(20, s.offset()) << "aligned to 4, then four words";
  EXPECT_EQ(0, log.count("!precondition"));
  EXPECT_EQ(0, MIGRtpsGuid_skip(nullptr, &s.s, 1, 1));
  EXPECT_EQ(0, MIGRtpsGuid_skip(nullptr, &s.s, 0, 0));
  EXPECT_EQ(2, log.count("!precondition"));
  QEXCdrStream_setCurrentPositionOffset(&s.s, 5);
  EXPECT_EQ(0, MIGRtpsGuid_skip(nullptr, &s.s, 0, 1)) << "from offset 8 only 12 octets remain";
}

TEST(RtpsRawReaders, ReadInTheGivenOrderAndAdvance) {
  const std::vector<char> b = fromHex("01 02 03 04 ff ff ff fe 00 00 00 05");
  const char *p = b.data();
  uint32_t u = 0;
  ASSERT_EQ(1, MIGRtps_deserializeUnsignedLong(&u, &p, 0));
  EXPECT_EQ(0x04030201u, u);
  p = b.data();
  ASSERT_EQ(1, MIGRtps_deserializeUnsignedLong(&u, &p, 1));
  EXPECT_EQ(0x01020304u, u);
  EXPECT_EQ(b.data() + 4, p);
  uint16_t s = 0;
  p = b.data();
  MIGRtps_deserializeUnsignedShort(&s, &p, 1);
  EXPECT_EQ(0x0102, s);
  EXPECT_EQ(b.data() + 2, p);
  MIGRtpsEpoch e = 0;
  p = b.data() + 8;
  MIGRtpsEpoch_deserialize(&e, &p, 1);
  EXPECT_EQ(5u, e);
  REDASequenceNumber sn{};
  p = b.data() + 4;
  ASSERT_EQ(1, MIGRtpsSequenceNumber_deserialize(&sn, &p, 1));
  EXPECT_EQ(-2, sn.high);
  EXPECT_EQ(5u, sn.low);
  EXPECT_EQ(b.data() + 12, p);

  RtpsLogCapture log;
  EXPECT_EQ(0, MIGRtps_deserializeUnsignedLong(nullptr, &p, 0));
  EXPECT_EQ(0, MIGRtpsSequenceNumber_deserialize(&sn, nullptr, 0));
  EXPECT_EQ(2, log.count("!precondition"));
}

TEST(RtpsSequenceNumber, DistanceIsAbsoluteAndSaturates) {
  struct Case {
    REDASequenceNumber a, b;
    int32_t expected;
  } cases[] = {
      {{0, 5}, {0, 2}, 3},
      {{0, 2}, {0, 5}, 3},
      {{1, 0}, {0, 0}, 0x7FFFFFFF},
      {{0, 0x80000000u}, {0, 0}, 0x7FFFFFFF},
      {{0, 0x7FFFFFFFu}, {0, 0}, 0x7FFFFFFF},
      {{1, 2}, {0, 0xFFFFFFFEu}, 4},          // borrow across the high word
      {{-1, 0xFFFFFFFFu}, {0, 1}, 2},          // SN_UNKNOWN is below every positive number
      {{5, 9}, {5, 9}, 0},
      {{0x7FFFFFFF, 0}, {-0x7FFFFFFF - 1, 0}, 0x7FFFFFFF},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, MIGRtpsSequenceNumber_getDistance(&c.a, &c.b)) << c.a.high << ":" << c.a.low;
  }
  RtpsLogCapture log;
  EXPECT_EQ(-1, MIGRtpsSequenceNumber_getDistance(nullptr, &cases[0].a));
}

TEST(RtpsParameterValues, WireFormsInBothByteOrders) {
  // Octet pair: the first octet is the value's high byte, whatever the stream order.
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    StreamOver s("02 01", endian);
    uint16_t v = 0;
    ASSERT_EQ(1, MIGRtps_deserializeOctetPair(nullptr, &v, &s.s));
    EXPECT_EQ(0x0201, v);
    StreamOver w(2, endian);
    const uint16_t one = 0x0101;
    ASSERT_EQ(1, MIGRtps_serializeOctetPair(nullptr, &one, &w.s));
    EXPECT_EQ("01 01", w.written());
    StreamOver shortStream(1, endian);
    EXPECT_EQ(0, MIGRtps_serializeOctetPair(nullptr, &one, &shortStream.s));
  }
  EXPECT_EQ(2u, MIGRtps_getOctetPairMaxSizeSerialized(3));

  // IPv4 address: aligned, one value in stream order whose big-endian octets are the address.
  {
    StreamOver le(8, QEX_CDR_LITTLE_ENDIAN), be(8, QEX_CDR_BIG_ENDIAN);
    ZOVA_Transport_Address a{};
    a.network_ordered_value[12] = 127;
    a.network_ordered_value[15] = 1;
    QEXCdrStream_setCurrentPositionOffset(&le.s, 1);
    QEXCdrStream_setCurrentPositionOffset(&be.s, 1);
    ASSERT_EQ(1, MIGRtps_serializeIpv4Address(nullptr, &a, &le.s));
    ASSERT_EQ(1, MIGRtps_serializeIpv4Address(nullptr, &a, &be.s));
    EXPECT_EQ("00 00 00 00 01 00 00 7f", le.written());
    EXPECT_EQ("00 00 00 00 7f 00 00 01", be.written());
    ZOVA_Transport_Address r;
    memset(&r, 0xEE, sizeof r);
    QEXCdrStream_setCurrentPositionOffset(&le.s, 1);
    ASSERT_EQ(1, MIGRtps_deserializeIpv4Address(nullptr, &r, &le.s));
    EXPECT_EQ(0, memcmp(&a, &r, sizeof r));
    EXPECT_EQ(7u, MIGRtps_getIpv4AddressMaxSizeSerialized(1));
  }

  // Boolean: only octet 1 is true; writing any value but 1 gives 0.
  {
    StreamOver s("00 01 02 ff");
    const int32_t expected[] = {0, 1, 0, 0};
    for (int32_t e : expected) {
      int32_t v = -7;
      ASSERT_EQ(1, MIGRtps_deserializeBoolean(nullptr, &v, &s.s));
      EXPECT_EQ(e, v);
    }
    int32_t v = 0;
    EXPECT_EQ(0, MIGRtps_deserializeBoolean(nullptr, &v, &s.s));
    StreamOver w(2);
    const int32_t one = 1, two = 2;
    MIGRtps_serializeBoolean(nullptr, &one, &w.s);
    MIGRtps_serializeBoolean(nullptr, &two, &w.s);
    EXPECT_EQ("01 00", w.written());
  }

  // Time and sequence-number values: two aligned words in stream order, copied as they are.
  {
    StreamOver be(12, QEX_CDR_BIG_ENDIAN);
    QEXCdrStream_setCurrentPositionOffset(&be.s, 2);
    const QEXNtpTime t = {-2, 0x80000000u};
    ASSERT_EQ(1, MIGRtps_serializeTime(nullptr, &t, &be.s));
    EXPECT_EQ("00 00 00 00 ff ff ff fe 80 00 00 00", be.written());
    QEXCdrStream_setCurrentPositionOffset(&be.s, 1);
    QEXNtpTime r{};
    ASSERT_EQ(1, MIGRtps_deserializeTime(nullptr, &r, &be.s));
    EXPECT_EQ(-2, r.sec);
    EXPECT_EQ(0x80000000u, r.frac);
    StreamOver le(8);
    const REDASequenceNumber sn = {1, 2};
    ASSERT_EQ(1, MIGRtps_serializeSequenceNumberValue(nullptr, &sn, &le.s));
    EXPECT_EQ("01 00 00 00 02 00 00 00", le.written());
    QEXCdrStream_setCurrentPositionOffset(&le.s, 1);
    REDASequenceNumber rs{};
    EXPECT_EQ(0, MIGRtps_deserializeSequenceNumberValue(nullptr, &rs, &le.s)) << "padding leaves 4 octets, not 8";
    EXPECT_EQ(8u, MIGRtps_getTimeMaxSizeSerialized(0));
    EXPECT_EQ(11u, MIGRtps_getSequenceNumberValueMaxSizeSerialized(1));
  }

  // Status info: network order, unaligned, in either stream order.
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    StreamOver w(5, endian);
    QEXCdrStream_setCurrentPositionOffset(&w.s, 1);
    const MIGRtpsStatusInfo si = 0x00000003u;
    ASSERT_EQ(1, MIGRtpsStatusInfo_serialize(nullptr, &si, &w.s));
    EXPECT_EQ("00 00 00 00 03", w.written());
    QEXCdrStream_setCurrentPositionOffset(&w.s, 1);
    MIGRtpsStatusInfo r = 0;
    ASSERT_EQ(1, MIGRtpsStatusInfo_deserialize(nullptr, &r, &w.s));
    EXPECT_EQ(3u, r);
    EXPECT_EQ(0, MIGRtpsStatusInfo_deserialize(nullptr, &r, &w.s));
  }
}

TEST(RtpsParameterValues, LocatorsCheckEveryPartBeforeCopying) {
  QEXNetioLocator loc{};
  loc.kind = 1;
  loc.port = 7410;
  loc.address.network_ordered_value[12] = 192;
  loc.address.network_ordered_value[15] = 7;
  StreamOver be(40, QEX_CDR_BIG_ENDIAN);
  ASSERT_EQ(1, MIGRtps_serializeLocatorWithEncapsulations(nullptr, &loc, &be.s));
  EXPECT_EQ(normHex("00000001 00001cf2 00000000 00000000 00000000 c0000007"), be.written())
      << "no encapsulation: no sequence";
  loc.encapsulationCount = 2;
  loc.encapsulation[0] = 1;
  loc.encapsulation[1] = 3;
  StreamOver le(40);
  ASSERT_EQ(1, MIGRtps_serializeLocatorWithEncapsulations(nullptr, &loc, &le.s));
  EXPECT_EQ(normHex("01000000 f21c0000 00000000 00000000 00000000 c0000007 02000000 0100 0300"), le.written());
  QEXCdrStream_setCurrentPositionOffset(&le.s, 0);
  QEXNetioLocator r{};
  ASSERT_EQ(1, MIGRtps_deserializeLocatorWithEncapsulations(nullptr, &r, &le.s));
  EXPECT_EQ(0, memcmp(&loc, &r, sizeof r));

  // Nine encapsulations are refused.
  StreamOver nine(normHex("01000000 f21c0000 00000000 00000000 00000000 c0000007 09000000") +
                  " 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00");
  EXPECT_EQ(0, MIGRtps_deserializeLocatorWithEncapsulations(nullptr, &r, &nine.s));
  // A count that claims more identifiers than the stream holds.
  StreamOver truncated(normHex("01000000 f21c0000 00000000 00000000 00000000 c0000007 02000000 0100"));
  EXPECT_EQ(0, MIGRtps_deserializeLocatorWithEncapsulations(nullptr, &r, &truncated.s));
  // A locator whose address is cut short leaves the record untouched.
  StreamOver cut(normHex("01000000 f21c0000 00000000 00000000 000000"));
  QEXNetioLocator untouched{};
  untouched.kind = -1;
  EXPECT_EQ(0, MIGRtps_deserializeLocator(nullptr, &untouched, &cut.s));
  EXPECT_EQ(-1, untouched.kind);

  EXPECT_EQ(24u, MIGRtps_getLocatorMaxSizeSerialized(0));
  EXPECT_EQ(27u, MIGRtps_getLocatorMaxSizeSerialized(1));
  EXPECT_EQ(24u + 4 + 16, MIGRtps_getLocatorWithEncapsulationsMaxSizeSerialized(0));

  StreamOver ipv6(28);
  QEXCdrStream_setCurrentPositionOffset(&ipv6.s, 1);
  EXPECT_EQ(1, MIGRtps_skipIpv6Locator(nullptr, &ipv6.s, 0, 1));
  EXPECT_EQ(28, ipv6.offset());
  QEXCdrStream_setCurrentPositionOffset(&ipv6.s, 5);
  EXPECT_EQ(0, MIGRtps_skipIpv6Locator(nullptr, &ipv6.s, 0, 1));
}

TEST(RtpsKeyHash, LengthsAndTextForms) {
  RtpsLogCapture log;
  MIGRtpsKeyHash kh{};
  for (int i = 0; i < 16; ++i) kh.value[i] = static_cast<unsigned char>(i * 17);
  kh.length = 15;
  StreamOver w(16, QEX_CDR_BIG_ENDIAN);
  EXPECT_EQ(0, MIGRtps_serializeKeyHash(nullptr, &kh, &w.s));
  EXPECT_EQ(1, log.count("!precondition"));
  kh.length = 16;
  ASSERT_EQ(1, MIGRtps_serializeKeyHash(nullptr, &kh, &w.s));
  EXPECT_EQ("00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff", w.written());
  QEXCdrStream_setCurrentPositionOffset(&w.s, 0);
  MIGRtpsKeyHash r{};
  r.length = 3;
  ASSERT_EQ(1, MIGRtps_deserializeKeyHash(nullptr, &r, &w.s));
  EXPECT_EQ(16u, r.length);
  EXPECT_EQ(0, memcmp(kh.value, r.value, 16));

  char text[64];
  REDABuffer b = {36, text};
  EXPECT_EQ(nullptr, MIGRtpsKeyHash_toString(&kh, &b)) << "16 octets need 37 characters";
  b.length = 37;
  ASSERT_EQ(text, MIGRtpsKeyHash_toString(&kh, &b));
  EXPECT_EQ(37, b.length);
  EXPECT_STREQ("(16)00112233445566778899aabbccddeeff", text);
  MIGRtpsKeyHash small = kh;
  small.length = 2;
  b.length = 64;
  ASSERT_NE(nullptr, MIGRtpsKeyHash_toString(&small, &b));
  EXPECT_STREQ("(02)0011", text);
  EXPECT_EQ(9, b.length);
  MIGRtpsKeyHash bogus = kh;
  bogus.length = 200;  // never read past the 16 octets of the value
  b.length = 64;
  EXPECT_EQ(nullptr, MIGRtpsKeyHash_toString(&bogus, &b));

  MIGRtpsKeyHash net, host;
  MIGRtpsKeyHash_toNetworkOrder(&net, &kh);
  EXPECT_EQ("00 00 00 10", hexOf(&net.length, 4));
  MIGRtpsKeyHash_toHostOrder(&host, &net);
  EXPECT_EQ(16u, host.length);
  EXPECT_EQ(0, memcmp(host.value, kh.value, 16));
}

TEST(RtpsParameterList, SkipStopsAtTheSentinelAndRefusesTruncation) {
  struct Case {
    const char *hex;
    int swap;
    uint32_t available;
    int ok;
    long consumed;
  } cases[] = {
      {"01 00 00 00", 0, 4, 1, 4},                            // only the sentinel
      {"01 00 ab cd", 0, 4, 1, 4},                            // the sentinel's length is not read
      {"01 00 00", 0, 3, 0, 0},                               // 3 octets available
      {"70 00 04 00 aa bb cc dd 01 00 00 00", 0, 12, 1, 12},  // one parameter, little-endian
      {"00 70 00 04 aa bb cc dd 00 01 00 00", 1, 12, 1, 12},  // the same, big-endian
      {"70 00 08 00 aa bb cc dd 01 00 00 00", 0, 12, 0, 0},   // the length overruns into the sentinel
      {"70 00 09 00 aa bb cc dd 01 00 00 00", 0, 12, 0, 0},   // the length exceeds what is left
      {"70 00 04 00 aa bb cc dd", 0, 8, 0, 0},                // no sentinel
      {"70 00 02 00 aa bb 01 00 00 00", 0, 10, 1, 10},        // lengths are not rounded
  };
  for (const Case &c : cases) {
    std::vector<char> b = fromHex(c.hex);
    const char *p = b.data();
    EXPECT_EQ(c.ok, MIGRtps_skipParameterList(&p, c.swap, c.available)) << c.hex;
    if (c.ok) {
      EXPECT_EQ(c.consumed, p - b.data()) << c.hex;
    }
  }
}
