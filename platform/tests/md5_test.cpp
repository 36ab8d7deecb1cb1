/*
 * These tests check the MD5 functions against known digests and against each other: one call over
 * a whole message must equal the same bytes fed in pieces or as a list of buffers. The streaming
 * calls run as init, update, final on one state, whose bit counter is inspected directly. The
 * sample hash tests build on the same digests, and the last tests cover the integer-to-pointer and
 * byte order conversions.
 */
#include "platform/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sample_hash.h"
#include "platform/utility_conversion.h"

#include "platform/tests/log_capture.h"
#include "testsupport/hex.h"

namespace {

using korvane::test::hexOf;

// Gives the 16 digest bytes as 32 hex digits without a separator, the form of the expected
// strings.
std::string md5Hex(const std::string &text) {
  uint8_t d[16];
  QEXOsapiMD5_compute(d, text.data(), static_cast<int>(text.size()));
  return hexOf(d, 16, "");
}

// A message that is not a repetition of a short pattern, so that block boundaries matter.
std::vector<uint8_t> message(size_t n) {
  // A linear congruential generator with a fixed seed, so every run gets the same bytes. The top
  // byte is taken because the low bits of such a generator repeat after a short period.
  std::vector<uint8_t> m(n);
  uint32_t x = 0x12345678u;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    m[i] = static_cast<uint8_t>(x >> 24);
  }
  return m;
}

TEST(MD5, ReproducesTheTestSuiteOfTheStandard) {
  struct Case {
    const char *text;
    const char *digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case &c : cases) {
    // One side is a std::string, so this compares characters, not pointers. The last two texts, of
    // 62 and 80 bytes, each need two blocks once padded.
    EXPECT_EQ(c.digest, md5Hex(c.text)) << '"' << c.text << '"';
  }
}

TEST(MD5, PaddingBoundaries) {
  // Messages of 55, 56, 63, 64 and 65 bytes put the length field in the same block or in an extra
  // one; digests of "a" repeated, cross-checked with an independent tool.
  struct Case {
    size_t n;
    const char *digest;
  } cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},
      {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"},
      {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"},
  };
  // Padding takes at least one byte and the bit count eight: 55 + 9 = 64 just fills a block, while
  // 56 + 9 = 65 spills into a second one.
  for (const Case &c : cases) {
    EXPECT_EQ(c.digest, md5Hex(std::string(c.n, 'a'))) << c.n;
  }
}

TEST(MD5, UpdatingInPiecesGivesTheSameDigest) {
  std::vector<uint8_t> m = message(1000);
  uint8_t whole[16];
  QEXOsapiMD5_compute(whole, m.data(), static_cast<int>(m.size()));
  // Sizes around the 64-byte block make pieces end just before, on and just after a boundary. Size
  // 7 leaves a last piece of 6 bytes, since 1000 = 142 * 7 + 6.
  for (size_t chunk : {1u, 63u, 64u, 65u, 7u, 128u}) {
    QEXOsapiMD5State s;
    QEXOsapiMD5_init(&s);
    for (size_t off = 0; off < m.size(); off += chunk) {
      size_t n = std::min(chunk, m.size() - off);
      QEXOsapiMD5_update(&s, m.data() + off, static_cast<int>(n));
    }
    // The counter is in bits, 1000 * 8. It has to be read before the final call, which counts the
    // padding too.
    EXPECT_EQ(8000u, s.count[0]) << "chunk " << chunk;
    uint8_t d[16];
    QEXOsapiMD5_final(&s, d);
    EXPECT_EQ(hexOf(whole, 16, ""), hexOf(d, 16, "")) << "chunk " << chunk;
  }
}

TEST(MD5, NonPositiveLengthsAddNothing) {
  QEXOsapiMD5State s;
  QEXOsapiMD5_init(&s);
  const char junk[4] = {'x', 'y', 'z', 'w'};
  QEXOsapiMD5_update(&s, junk, 0);
  QEXOsapiMD5_update(&s, junk, -1);
  // Taken as unsigned, such a length would run far beyond the four bytes of junk; the counters and
  // the empty-message digest show that nothing was read in.
  QEXOsapiMD5_update(&s, junk, -1000000);
  EXPECT_EQ(0u, s.count[0]);
  EXPECT_EQ(0u, s.count[1]);
  uint8_t d[16];
  QEXOsapiMD5_final(&s, d);
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", hexOf(d, 16, ""));
}

TEST(MD5, BitCountCarriesIntoTheHighWord) {
  QEXOsapiMD5State s;
  QEXOsapiMD5_init(&s);
  // Setting the counter by hand avoids hashing 512 MiB. Two more bytes add 16 bits: 0xFFFFFFF8 +
  // 16 = 2^32 + 8, so the low word is 8 and the high word 1.
  s.count[0] = 0xFFFFFFF8u;  // one byte short of 2^32 bits
  std::vector<uint8_t> m = message(64);
  QEXOsapiMD5_update(&s, m.data(), 2);
  EXPECT_EQ(8u, s.count[0]);
  EXPECT_EQ(1u, s.count[1]);
}

TEST(MD5, BuffersDigestTheirConcatenation) {
  std::vector<uint8_t> m = message(300);
  uint8_t whole[16];
  QEXOsapiMD5_compute(whole, m.data(), 300);

  // The pieces cover 2 + 68 + 0 + 230 = 300 bytes without a gap. The second crosses the first
  // block boundary, and the empty third shares its address with the fourth.
  const void *buffers[] = {m.data(), m.data() + 2, m.data() + 70, m.data() + 70};
  int lengths[] = {2, 68, 0, 230};
  uint8_t d[16];
  QEXOsapiMD5_computeFromBuffers(d, buffers, 4, lengths);
  EXPECT_EQ(hexOf(whole, 16, ""), hexOf(d, 16, ""));

  // With a count of zero both arrays may be null, and the digest is that of the empty message.
  QEXOsapiMD5_computeFromBuffers(d, nullptr, 0, nullptr);
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", hexOf(d, 16, ""));
}

TEST(MD5, FinalLeavesTheStateAndDoesNotClearIt) {
  QEXOsapiMD5State s;
  QEXOsapiMD5_init(&s);
  // After the final call the counter no longer measures the message, so a state needs another init
  // before it can digest something new.
  QEXOsapiMD5_update(&s, "abc", 3);
  uint8_t d[16];
  QEXOsapiMD5_final(&s, d);
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", hexOf(d, 16, ""));
  // 3 bytes + padding + count = one block of 512 bits.
  EXPECT_EQ(512u, s.count[0]);
}

TEST(SampleHash, ComputeSetsDigestLengthAndValidBitKeepingOtherFlags) {
  struct Case {
    uint8_t flagsBefore;
    uint8_t flagsAfter;
  } cases[] = {{0x00, 0x01}, {0x01, 0x01}, {0xF0, 0xF1}, {0xFE, 0xFF}};
  for (const Case &c : cases) {
    PRESSampleHash h;
    // The fill pattern shows that value and length are written by the call. The flags are set
    // afterwards, as the fill would overwrite them; the call then adds bit 0, turning 0xF0 into
    // 0xF1.
    std::memset(&h, 0xAA, sizeof h);
    h.flags = c.flagsBefore;
    PRESSampleHash_compute(&h, "abc", 3);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", hexOf(h.value, 16, ""));
    EXPECT_EQ(16, h.length);
    EXPECT_EQ(c.flagsAfter, h.flags) << int(c.flagsBefore);
  }
  PRESSampleHash e{};
  PRESSampleHash_compute(&e, nullptr, 0);
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", hexOf(e.value, 16, ""));
  EXPECT_EQ(16, e.length);
  EXPECT_EQ(1, e.flags);
}

TEST(UtilityConversion, IntegersSurviveAPointerSlot) {
  for (int32_t v : {0, 1, -1, 12345, INT32_MIN, INT32_MAX}) {
    void *p = QEXOsapiUtility_intToPointer(v);
    EXPECT_EQ(v, QEXOsapiUtility_pointerToInt(p));
  }
  // The word outside the integer's bits is zero, so a marker never reads as a null slot by chance.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(QEXOsapiUtility_intToPointer(-1)), 0xFFFFFFFFu);
  // Zero maps to null, so a slot holding 0 looks the same as an empty one.
  EXPECT_EQ(nullptr, QEXOsapiUtility_intToPointer(0));
}

TEST(UtilityConversion, HostToNetworkByteOrderReversesAllowedSizes) {
  const unsigned char in[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int size : {1, 2, 4, 8, 16}) {
    unsigned char out[16] = {};
    ASSERT_EQ(1, QEXOsapiUtility_hostToNetworkByteOrder(out, in, size)) << size;
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(in[size - 1 - i], out[i]) << size << " " << i;
    }
  }
  // In place works too.
  unsigned char same[4] = {1, 2, 3, 4};
  // With one array as source and target, a plain reversed copy would write 4 over the 1 before
  // reading it and give 4 3 3 4.
  ASSERT_EQ(1, QEXOsapiUtility_hostToNetworkByteOrder(same, same, 4));
  EXPECT_EQ(0, std::memcmp(same, "\x04\x03\x02\x01", 4));

  korvane::test::LogCapture log;
  unsigned char untouched[4] = {9, 9, 9, 9};
  // Size 3 is refused with the output left as it was; a null output is refused as well, and a
  // precondition message is logged.
  EXPECT_EQ(0, QEXOsapiUtility_hostToNetworkByteOrder(untouched, in, 3));
  EXPECT_EQ(0, std::memcmp(untouched, "\x09\x09\x09\x09", 4));
  EXPECT_EQ(0, QEXOsapiUtility_hostToNetworkByteOrder(nullptr, in, 4));
  EXPECT_TRUE(log.contains("!precondition"));
}

TEST(UtilityConversion, NetworkToHostOrder) {
  const uint8_t wire[4] = {0x7F, 0x00, 0x00, 0x01};
  uint32_t word;
  // Copying keeps the wire order in memory, whatever the alignment. A little-endian host reads
  // 0x0100007F, which the conversion turns into 0x7F000001.
  std::memcpy(&word, wire, 4);
  EXPECT_EQ(0x7F000001u, QEXOsapiUtility_ntohl(word));
}

}  // namespace
