// The security helpers for plug-ins: the trusted participant information, the sample-hash test
// and the secure-submessage readers and writers as a plug-in sees them.
#include "korvane/dds_security_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "presentation/participant/participant_types.h"

namespace {

using korvane::test::ApiLogCapture;

TEST(SecuritySupport, TrustedInfoKeepsTheVendorOctetsInOrderAndTheVersion) {
  struct Case {
    uint8_t high, low;
  };
  // The two octets differ in both pairs, so swapping them would show, and the version numbers 7,
  // 2, 1 and 9 differ so that no two fields can be mixed up unnoticed.
  for (const Case c : {Case{0x0F, 0x01}, Case{0x12, 0x34}}) {
    const PRESTrustedParticipantInfo pres = {{c.high, c.low}, {7, 2, 1, 9}};
    DDS_TrustedParticipantInfo info{};
    DDS_TrustedParticipantInfo_fromPresentationQosPolicy(&info, &pres);
    EXPECT_EQ(info.vendor_id[0], c.high);
    EXPECT_EQ(info.vendor_id[1], c.low);
    EXPECT_EQ(info.product_version.major, 7);
    EXPECT_EQ(info.product_version.minor, 2);
    EXPECT_EQ(info.product_version.release, 1);
    EXPECT_EQ(info.product_version.revision, 9);
  }
}

TEST(SecuritySupport, ASampleHashIsValidOnceComputedAndANullOneIsRefused) {
  DDS_SampleHash_t hash;
  PRESSampleHash_initialize(&hash);
  EXPECT_FALSE(DDS_SampleHash_is_valid(&hash));
  // The length 3 covers the letters without the terminating null.
  PRESSampleHash_compute(&hash, "lot", 3);
  EXPECT_TRUE(DDS_SampleHash_is_valid(&hash));
  ApiLogCapture log;
  EXPECT_FALSE(DDS_SampleHash_is_valid(nullptr));
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 1) << log.text();
}

TEST(SecuritySupport, WritersRoundTheBodyAndReadersGiveItBack) {
  std::vector<char> bytes(64, 0);
  // The length is the fill mark: each writer appends at it and moves it on, while the pointer
  // stays at the start of the 64 octets.
  REDABuffer stream = {0, bytes.data()};
  REDABuffer body{};
  DDS_SecuritySubmessage_writeBodyHeader(&stream, &body, 5);
  EXPECT_EQ(stream.length, 12);  // header and 5 rounded to 8
  EXPECT_EQ(body.pointer, bytes.data() + 4);
  // A submessage header is the id, the flags and a 16-bit length. Flag bit 0 means little-endian,
  // so the length 8 is stored as 8, 0.
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x30);
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(bytes[2], 8);
  EXPECT_EQ(bytes[3], 0);

  const uint8_t kind[4] = {0, 0, 1, 2};
  const uint8_t keyId[4] = {9, 8, 7, 6};
  // TRUE selects the prefix with id 0x33, as the search below shows. Kind and key id take 8 octets
  // and the 4 asked for follow them, so with its header the prefix takes 4 + 8 + 4 = 16.
  DDS_SecuritySubmessage_writePrefix(&stream, &body, kind, keyId, 4, DDS_BOOLEAN_TRUE);
  DDS_SecuritySubmessage_writePostfixHeader(&stream, &body, 0, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(stream.length, 12 + 4 + 12 + 4);

  REDABuffer all = {stream.length, bytes.data()};
  REDABuffer found{};
  // The result is an offset from the start: the search steps over the 12 octets of the body
  // submessage.
  EXPECT_EQ(DDS_SecuritySubmessage_find(&found, &all, 0x33), 12);
  REDABuffer rest{};
  uint8_t id[8] = {};
  EXPECT_EQ(DDS_SecuritySubmessage_readPrefix(id, &rest, &found, DDS_BOOLEAN_TRUE), 16);
  EXPECT_EQ(0, std::memcmp(id, "\x00\x00\x01\x02\x09\x08\x07\x06", 8));
  // What is left after the kind and key id are the 4 further octets.
  EXPECT_EQ(rest.length, 4);
  // The same octets are not a SEC_PREFIX.
  EXPECT_EQ(DDS_SecuritySubmessage_readPrefix(id, &rest, &found, DDS_BOOLEAN_FALSE), 0);
  REDABuffer first = {all.length, bytes.data()};
  // The reader gives back the padded length 8, not the 5 first asked for, since the header carries
  // only the rounded value.
  EXPECT_EQ(DDS_SecuritySubmessage_readBody(&rest, &first), 12);
  EXPECT_EQ(rest.length, 8);
  DDS_Long readId = 0;
  DDS_Octet flags = 0;
  DDS_UnsignedShort length = 0;
  EXPECT_EQ(DDS_SecuritySubmessage_readHeader(&readId, &flags, &length, &first), 4);
  EXPECT_EQ(readId, 0x30);
  EXPECT_EQ(length, 8);
  // The postfix starts after the body and the prefix, 12 + 16 = 28.
  EXPECT_EQ(DDS_SecuritySubmessage_find(&found, &all, 0x32), 28);
  EXPECT_EQ(DDS_SecuritySubmessage_readPostfix(&rest, &found, DDS_BOOLEAN_FALSE), 4);
  // An id that does not occur yields the whole length, here 32, and a null pointer, so a caller
  // can tell it from a real offset.
  EXPECT_EQ(DDS_SecuritySubmessage_find(&found, &all, 0x15), all.length);
  EXPECT_EQ(found.pointer, nullptr);
}

TEST(SecuritySupport, APrefixBodyUnderEightOctetsIsRefused) {
  // SEC_PREFIX, little-endian, body of 4.
  const char bytes[] = {0x31, 0x01, 0x04, 0x00, 1, 2, 3, 4};
  REDABuffer message = {8, const_cast<char *>(bytes)};
  // The 77 and the 0xEE octets are markers: a refusal returns 0 and must leave both outputs as
  // they were.
  REDABuffer rest = {77, nullptr};
  uint8_t id[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // The message is complete, 4 of header and 4 of body, but kind and key id alone need 8, so the
  // length check has to refuse it.
  EXPECT_EQ(DDS_SecuritySubmessage_readPrefix(id, &rest, &message, DDS_BOOLEAN_FALSE), 0);
  EXPECT_EQ(rest.length, 77);
  EXPECT_EQ(id[0], 0xEE);
}

TEST(SecuritySupport, InfoSourceZeroesItsUnusedFieldAndMatchesItsHeader) {
  const uint8_t header[20] = {'R', 'T', 'P', 'S', 2, 3, 0x0F, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  uint8_t info[24];
  // Filled with 0xAA so that the unused field is zero only if the writer sets it.
  std::memset(info, 0xAA, sizeof info);
  EXPECT_EQ(DDS_SecuritySubmessage_writeInfoSource(info, header), 24);
  // The first four octets are the submessage header with length 20, then come four zeros, then the
  // message header without its leading "RTPS": 4 + 4 + 16 = 24.
  const uint8_t expected[24] = {0x0C, 0x01, 20, 0, 0, 0, 0, 0, 2, 3, 0x0F, 0x01,
                                1,    2,    3,  4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(0, std::memcmp(info, expected, sizeof expected));
  EXPECT_TRUE(DDS_SecuritySubmessage_matchesMessageHeader(info, header));
  // Flips one bit in the last octet, 12 becoming 13, to show that the comparison reaches the end
  // of the prefix.
  info[23] ^= 1;
  EXPECT_FALSE(DDS_SecuritySubmessage_matchesMessageHeader(info, header));
}

}  // namespace
