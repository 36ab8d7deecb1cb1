// The secure submessage headers: reading (wrong ids, lengths at and past the buffer's end, buffers
// too short for a header), writing (rounding, the 16-bit limit), INFO_SRC and the search.
#include "presentation/channel_types/secure_submessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "presentation/tests/pres_log_capture.h"
#include "testsupport/hex.h"

namespace {

using korvane::test::fromHex;
using korvane::test::hexOf;
using korvane::test::PresLogCapture;

REDABuffer over(std::vector<char> &bytes, int32_t length = -1) {
  return REDABuffer{length < 0 ? static_cast<int32_t>(bytes.size()) : length, bytes.data()};
}

TEST(PresSecureSubmessage, ReadersAcceptALengthThatFitsAndRefuseOneMore) {
  // The same SEC_BODY with the length big-endian (flags 0) and little-endian (flags 1).
  for (const char *header : {"30 00 00 04", "30 01 04 00"}) {
    std::vector<char> bytes = fromHex(std::string(header) + " a1 a2 a3 a4");
    REDABuffer message = over(bytes);
    REDABuffer payload{-1, nullptr};
    EXPECT_EQ(8, PRESSecureSubmessage_deserializeBody(&payload, &message)) << header;
    EXPECT_EQ(bytes.data() + 4, payload.pointer);
    EXPECT_EQ(4, payload.length);
    // One octet fewer in the buffer than the length says.
    REDABuffer cut = over(bytes, 7);
    REDABuffer untouched{-7, nullptr};
    EXPECT_EQ(0, PRESSecureSubmessage_deserializeBody(&untouched, &cut));
    EXPECT_EQ(-7, untouched.length);
    // Wrong id for the body; the postfix reader takes 0x32 or, with the SRTPS flag, 0x34.
    bytes[0] = 0x32;
    EXPECT_EQ(0, PRESSecureSubmessage_deserializeBody(nullptr, &message));
    EXPECT_EQ(8, PRESSecureSubmessage_deserializePostfix(nullptr, &message, 0));
    EXPECT_EQ(0, PRESSecureSubmessage_deserializePostfix(nullptr, &message, 1));
    bytes[0] = 0x34;
    EXPECT_EQ(8, PRESSecureSubmessage_deserializePostfix(nullptr, &message, 1));
  }
}

TEST(PresSecureSubmessage, PrefixNeedsItsEightIdentifierOctets) {
  std::vector<char> bytes = fromHex("31 01 08 00 01 02 03 04 05 06 07 08");
  REDABuffer message = over(bytes);
  uint8_t id[8] = {};
  REDABuffer payload{-1, nullptr};
  EXPECT_EQ(12, PRESSecureSubmessage_deserializePrefix(id, &payload, &message, 0));
  EXPECT_EQ("01 02 03 04 05 06 07 08", hexOf(id, 8));
  EXPECT_EQ(0, payload.length);
  EXPECT_EQ(bytes.data() + 12, payload.pointer);
  EXPECT_EQ(0, PRESSecureSubmessage_deserializePrefix(id, &payload, &message, 1));  // 0x33 expected
  bytes[2] = 7;
  EXPECT_EQ(0, PRESSecureSubmessage_deserializePrefix(nullptr, nullptr, &message, 0));
}

TEST(PresSecureSubmessage, FewerThanFourOctetsAreNoHeader) {
  // A header claiming a zero-length payload, cut to 0..3 octets (ASan watches the reads).
  for (int32_t n = -1; n < 4; ++n) {
    std::vector<char> bytes(static_cast<size_t>(n < 0 ? 0 : n));
    const char full[4] = {0x30, 0x01, 0x00, 0x00};
    if (!bytes.empty()) memcpy(bytes.data(), full, bytes.size());
    REDABuffer message{n, bytes.data()};
    int32_t id = 99;
    EXPECT_EQ(0, PRESSecureSubmessage_deserializeHeader(&id, nullptr, nullptr, &message)) << n;
    EXPECT_EQ(99, id);
    EXPECT_EQ(0, PRESSecureSubmessage_deserializeBody(nullptr, &message)) << n;
    EXPECT_EQ(0, PRESSecureSubmessage_deserializePostfix(nullptr, &message, 0)) << n;
    EXPECT_EQ(0, PRESSecureSubmessage_deserializePrefix(nullptr, nullptr, &message, 0)) << n;
    // The search stops at the buffer's length even when a wanted header lies in the octets after it.
    std::vector<char> padded = fromHex("15 01 00 00");
    REDABuffer shortMessage{n, padded.data()};
    REDABuffer found{};
    EXPECT_EQ(0, PRESSecureSubmessage_findSubmessage(&found, &shortMessage, 0x15)) << n;
    EXPECT_EQ(nullptr, found.pointer);
  }
}

TEST(PresSecureSubmessage, HeaderReaderSignExtendsTheId) {
  std::vector<char> bytes = fromHex("f0 00 01 02");
  REDABuffer message = over(bytes);
  int32_t id = 0;
  uint8_t flags = 9;
  uint16_t length = 0;
  EXPECT_EQ(4, PRESSecureSubmessage_deserializeHeader(&id, &flags, &length, &message));
  EXPECT_EQ(-16, id);
  EXPECT_EQ(0, flags);
  EXPECT_EQ(0x0102, length);
  bytes[1] = 0x01;
  EXPECT_EQ(4, PRESSecureSubmessage_deserializeHeader(&id, &flags, &length, &message));
  EXPECT_EQ(0x0201, length);
}

TEST(PresSecureSubmessage, WritersRoundTheLengthAndRefuseWhatSixteenBitsCannotHold) {
  std::vector<char> bytes(0x10020, 0x5A);
  REDABuffer buffer{0, bytes.data()};
  REDABuffer payload{};
  // A body of 5 octets: length 8, a payload of 8, 12 octets used.
  PRESSecureSubmessage_serializeBody(&buffer, &payload, 5);
  EXPECT_EQ(12, buffer.length);
  EXPECT_EQ("30 01 08 00", hexOf(bytes.data(), 4));
  EXPECT_EQ(bytes.data() + 4, payload.pointer);
  EXPECT_EQ(8, payload.length);
  // An empty prefix: length 8 for the identifier, an empty payload after it.
  const uint8_t kind[4] = {0, 0, 2, 1};
  const uint8_t keyId[4] = {0xA, 0xB, 0xC, 0xD};
  PRESSecureSubmessage_serializePrefix(&buffer, &payload, kind, keyId, 0, 1);
  EXPECT_EQ(24, buffer.length);
  EXPECT_EQ("33 01 08 00 00 00 02 01 0a 0b 0c 0d", hexOf(bytes.data() + 12, 12));
  EXPECT_EQ(0, payload.length);
  EXPECT_EQ(bytes.data() + 24, payload.pointer);
  // The largest rounded lengths that fit, then one step more.
  struct Row {
    int which;  // 0 body, 1 postfix, 2 prefix
    uint32_t payloadLength;
    bool accepted;
  } rows[] = {{0, 65532, true}, {0, 65533, false}, {1, 65535, false}, {1, 0xFFFFFFFFu, false},
              {2, 65524, true}, {2, 65525, false}, {2, 0xFFFFFFF8u, false}};
  PresLogCapture log;
  for (const Row &row : rows) {
    REDABuffer out{0, bytes.data()};
    REDABuffer p{-3, bytes.data()};
    memset(bytes.data(), 0x5A, 4);
    if (row.which == 0) {
      PRESSecureSubmessage_serializeBody(&out, &p, row.payloadLength);
    } else if (row.which == 1) {
      PRESSecureSubmessage_serializePostfix(&out, &p, row.payloadLength, 0);
    } else {
      PRESSecureSubmessage_serializePrefix(&out, &p, kind, keyId, row.payloadLength, 0);
    }
    if (row.accepted) {
      EXPECT_EQ(4 + 0xFFFC, out.length) << row.payloadLength;
      EXPECT_EQ(0xFFFC - (row.which == 2 ? 8 : 0), p.length);
      EXPECT_EQ("fc ff", hexOf(bytes.data() + 2, 2));
    } else {
      EXPECT_EQ(0, out.length) << row.payloadLength;
      EXPECT_EQ(nullptr, p.pointer);
      EXPECT_EQ(0, p.length);
      EXPECT_EQ("5a 5a 5a 5a", hexOf(bytes.data(), 4));
    }
  }
  EXPECT_EQ(5, log.count("length > 0xFFFF"));
}

TEST(PresSecureSubmessage, InfoSourceCopiesAndMatchesTheMessageHeader) {
  std::vector<char> header =
      fromHex("52 54 50 53 02 03 01 01 c0 a8 00 01 00 00 00 07 00 00 00 09 ff ff ff ff");
  // Stale octets in the output must not reach the wire: the unused field is written as zeros.
  std::vector<char> info(24, static_cast<char>(0xAA));
  auto *h = reinterpret_cast<uint8_t *>(header.data());
  auto *i = reinterpret_cast<uint8_t *>(info.data());
  EXPECT_EQ(24, PRESSecureSubmessage_serializeInfoSource(i, h));
  EXPECT_EQ("0c 01 14 00 00 00 00 00 02 03 01 01 c0 a8 00 01 00 00 00 07 00 00 00 09", hexOf(i, 24));
  EXPECT_EQ(1, PRESSecureSubmessage_infoSourceMatchesHeader(i, h));
  for (int k = 4; k < 20; ++k) {
    header[static_cast<size_t>(k)] ^= 0x01;
    EXPECT_EQ(0, PRESSecureSubmessage_infoSourceMatchesHeader(i, h)) << k;
    header[static_cast<size_t>(k)] ^= 0x01;
  }
}

TEST(PresSecureSubmessage, SearchFindsAnIdOrReportsWhereTheWalkEnded) {
  // SEC_PREFIX (8), SEC_BODY (4), a vendor submessage 0x80 (0), SEC_POSTFIX (0): 36 octets.
  std::vector<char> bytes = fromHex(
      "31 01 08 00 00 00 00 00 00 00 00 00  30 00 00 04 aa bb cc dd  80 01 00 00  32 01 00 00");
  ASSERT_EQ(28u, bytes.size());
  REDABuffer message = over(bytes);
  REDABuffer found{};
  EXPECT_EQ(0, PRESSecureSubmessage_findSubmessage(&found, &message, 0x31));
  EXPECT_EQ(bytes.data(), found.pointer);
  EXPECT_EQ(28, found.length);
  EXPECT_EQ(12, PRESSecureSubmessage_findSubmessage(&found, &message, 0x30));
  EXPECT_EQ(16, found.length);
  EXPECT_EQ(24, PRESSecureSubmessage_findSubmessage(&found, &message, 0x32));
  // An id from 0x80 on matches only as a negative number.
  EXPECT_EQ(28, PRESSecureSubmessage_findSubmessage(&found, &message, 0x80));
  EXPECT_EQ(nullptr, found.pointer);
  EXPECT_EQ(20, PRESSecureSubmessage_findSubmessage(&found, &message, -128));
  // Absent from a buffer the submessages fill: the buffer's length, nothing found.
  EXPECT_EQ(28, PRESSecureSubmessage_findSubmessage(&found, &message, 0x15));
  EXPECT_EQ(nullptr, found.pointer);
  EXPECT_EQ(0, found.length);
  // One to three trailing octets are no header; a payload past the end is malformed.
  for (int extra = 1; extra <= 3; ++extra) {
    std::vector<char> longer = bytes;
    longer.resize(bytes.size() + static_cast<size_t>(extra), 0x15);
    REDABuffer m = over(longer);
    EXPECT_EQ(0, PRESSecureSubmessage_findSubmessage(&found, &m, 0x15)) << extra;
    EXPECT_EQ(nullptr, found.pointer);
  }
  REDABuffer cut = over(bytes, 19);
  EXPECT_EQ(0, PRESSecureSubmessage_findSubmessage(&found, &cut, 0x32));
  EXPECT_EQ(nullptr, found.pointer);
}

}  // namespace
