// Sample signatures: their CDR form in both byte orders, hostile lengths, and the octets that
// sample and trusted-state signatures cover.
#include "presentation/values/sample_signature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "containers/buffer.h"
#include "presentation/tests/pres_log_capture.h"
#include "testsupport/hex.h"

namespace {

using korvane::test::fromHex;
using korvane::test::hexOf;
using korvane::test::PresLogCapture;

// The value array is filled to its full size whatever length is asked for. A length above the
// maximum can therefore be set for the refusal tests without writing outside the array.
PRESSampleSignature signatureOf(uint32_t length) {
  PRESSampleSignature s{};
  // All octets of the epoch and the nonce differ, so a swapped byte order shows in the stream.
  s.epoch = 0x0102030405060708ULL;
  s.nonce = 0x0A0B0C0Du;
  s.length = length;
  for (uint32_t i = 0; i < PRES_SAMPLE_SIGNATURE_MAX_LENGTH; ++i) s.value[i] = static_cast<uint8_t>(0xA0 + i);
  return s;
}

// A stream over buf in the given byte order, with 4 octets already written so that the epoch
// needs padding.
void openStream(QEXCdrStream *stream, std::vector<char> &buf, uint8_t endian) {
  QEXCdrStream_init(stream);
  QEXCdrStream_set(stream, buf.data(), static_cast<int32_t>(buf.size()));
  QEXCdrStream_setEndian(stream, endian);
  // The padding before the epoch is written as zeros. Without this setting the buffer's earlier
  // contents could remain in the octets compared later.
  QEXCdrStream_setZeroOnAlign(stream, 1);
  memset(buf.data(), 0xEE, 4);
  QEXCdrStream_incrementCurrentPosition(stream, 4);
}

TEST(PresSampleSignature, WireFormInBothByteOrders) {
  const PRESSampleSignature s = signatureOf(3);
  // Writing starts at offset 4, so 4 octets of padding bring the 8-octet epoch to offset 8. With
  // nonce, length and 3 value octets the total is 4 + 4 + 8 + 4 + 4 + 3 = 27. Byte order affects
  // the three numbers but not the value octets.
  struct Row {
    uint8_t endian;
    const char *octets;
  } rows[] = {
      {QEX_CDR_BIG_ENDIAN, "ee ee ee ee 00 00 00 00 01 02 03 04 05 06 07 08 0a 0b 0c 0d 00 00 00 03 a0 a1 a2"},
      {QEX_CDR_LITTLE_ENDIAN, "ee ee ee ee 00 00 00 00 08 07 06 05 04 03 02 01 0d 0c 0b 0a 03 00 00 00 a0 a1 a2"},
  };
  for (const Row &row : rows) {
    std::vector<char> buf(64, 0x55);
    QEXCdrStream stream{};
    openStream(&stream, buf, row.endian);
    ASSERT_EQ(1, PRESSampleSignature_serialize(nullptr, &s, &stream, 0, 0, 1, nullptr));
    const int32_t written = QEXCdrStream_getCurrentPositionOffset(&stream);
    EXPECT_EQ(row.octets, hexOf(buf.data(), static_cast<size_t>(written)));
    // And back.
    QEXCdrStream in{};
    QEXCdrStream_init(&in);
    // The input ends exactly where the output ended, so a read of more than was written would
    // fail. Skipping the same 4 octets keeps the alignment equal on both sides.
    QEXCdrStream_set(&in, buf.data(), written);
    QEXCdrStream_setEndian(&in, row.endian);
    QEXCdrStream_incrementCurrentPosition(&in, 4);
    PRESSampleSignature back{};
    // localState is not part of the wire form. The 9 shows that deserializing resets it to 0 and
    // does not leave an old value behind.
    back.localState = 9;
    ASSERT_EQ(1, PRESSampleSignature_deserialize(nullptr, &back, &in, 0, 1, nullptr));
    EXPECT_EQ(s.epoch, back.epoch);
    EXPECT_EQ(s.nonce, back.nonce);
    EXPECT_EQ(3u, back.length);
    EXPECT_EQ(0, memcmp(back.value, s.value, 3));
    EXPECT_EQ(0, back.localState);
  }
}

TEST(PresSampleSignature, EmptyValueAndHostileLengths) {
  PresLogCapture log;
  // n = 0: epoch, nonce and a zero length, nothing more.
  const PRESSampleSignature empty = signatureOf(0);
  std::vector<char> buf(64, 0);
  QEXCdrStream out{};
  QEXCdrStream_init(&out);
  QEXCdrStream_set(&out, buf.data(), 64);
  ASSERT_EQ(1, PRESSampleSignature_serialize(nullptr, &empty, &out, 0, 0, 1, nullptr));
  // 8 + 4 + 4 octets. Nothing was written beforehand, so the epoch is aligned already and needs no
  // padding.
  EXPECT_EQ(16, QEXCdrStream_getCurrentPositionOffset(&out));
  // A length of 513 is refused on both sides.
  PRESSampleSignature big = signatureOf(513);
  QEXCdrStream_set(&out, buf.data(), 64);
  EXPECT_EQ(0, PRESSampleSignature_serialize(nullptr, &big, &out, 0, 0, 1, nullptr));
  EXPECT_TRUE(log.contains("serialization error: sampleSignature value"));
  // 513 (little-endian 01 02 00 00) with more than enough octets behind it: the bound is the
  // value's room, not the stream.
  std::vector<char> hostile = fromHex("01000000 00000000 02000000 01020000");
  hostile.resize(16 + 600, 0x11);
  QEXCdrStream in{};
  QEXCdrStream_init(&in);
  QEXCdrStream_set(&in, hostile.data(), static_cast<int32_t>(hostile.size()));
  PRESSampleSignature back{};
  EXPECT_EQ(0, PRESSampleSignature_deserialize(nullptr, &back, &in, 0, 1, nullptr));
  EXPECT_TRUE(log.contains("deserialization error: sampleSignature value"));
  // A length past the stream's end.
  std::vector<char> past = fromHex("01000000 00000000 02000000 08000000 aabb");
  QEXCdrStream_set(&in, past.data(), static_cast<int32_t>(past.size()));
  // The previous case logged the same text, so without clearing the log the check below would pass
  // on the old message.
  log.clear();
  // The length field says 8 while only the two octets aa and bb follow.
  EXPECT_EQ(0, PRESSampleSignature_deserialize(nullptr, &back, &in, 0, 1, nullptr));
  EXPECT_TRUE(log.contains("deserialization error: sampleSignature value"));
  // Truncated before the nonce.
  QEXCdrStream_set(&in, past.data(), 10);
  EXPECT_EQ(0, PRESSampleSignature_deserialize(nullptr, &back, &in, 0, 1, nullptr));
  EXPECT_TRUE(log.contains("deserialization error: sampleSignature nonce"));
  // Never with an encapsulation header.
  EXPECT_EQ(0, PRESSampleSignature_serialize(nullptr, &empty, &out, 1, 0, 1, nullptr));
  EXPECT_TRUE(log.contains("serializeEncapsulation == (1)"));
}

TEST(PresSampleSignature, SignedOctetsOfASampleAndOfTheTrustedState) {
  PRESSampleHash hash{};
  for (int i = 0; i < 16; ++i) hash.value[i] = static_cast<uint8_t>(0xC0 + i);
  hash.length = 16;
  hash.flags = PRESSampleHash_FLAG_VALID;
  char octets[32];
  memset(octets, 0x99, sizeof(octets));
  REDABuffer buffer{32, octets};
  // The first number takes 8 octets and the next two 4 each, all big-endian, and the 16 hash
  // octets follow: 32 in all, exactly the buffer's size.
  ASSERT_TRUE(PRESSampleSignatureUtil_marshallSampleSignatureDataI(&buffer, 1, 2, 1, &hash));
  EXPECT_EQ(32, buffer.length);
  EXPECT_EQ("00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 01 "
            "c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf",
            hexOf(octets, 32));
  PRESSampleHash invalid = hash;
  // Without the valid flag the hash is left out even though its length is still 16, so 16 octets
  // remain. The -1 fills all 8 octets of its field with ff.
  invalid.flags = 0;
  // The buffer's length goes in as the room available and comes out as the octets used, so it has
  // to be set again before each call.
  buffer = REDABuffer{32, octets};
  ASSERT_TRUE(PRESSampleSignatureUtil_marshallSampleSignatureDataI(&buffer, -1, 7, 2, &invalid));
  EXPECT_EQ(16, buffer.length);
  EXPECT_EQ("ff ff ff ff ff ff ff ff 00 00 00 07 00 00 00 02", hexOf(octets, 16));
  PresLogCapture log;
  // Of 20 octets the numbers take 16, and the 4 left cannot hold the hash. With 10, the first
  // number fits and 2 octets remain for the 4-octet nonce. The log names the field that did not
  // fit.
  buffer = REDABuffer{20, octets};
  EXPECT_FALSE(PRESSampleSignatureUtil_marshallSampleSignatureDataI(&buffer, 1, 2, 1, &hash));
  EXPECT_TRUE(log.contains("serialization error: sample hash value"));
  buffer = REDABuffer{10, octets};
  EXPECT_FALSE(PRESSampleSignatureUtil_marshallSampleSignatureDataI(&buffer, 1, 2, 1, &hash));
  EXPECT_TRUE(log.contains("serialization error: nonce"));

  // 8 + 4 + 16 = 28 octets, with no padding between the fields. The last 4 octets of the buffer do
  // not count.
  PRESTrustedState state{5, 6, hash};
  buffer = REDABuffer{32, octets};
  ASSERT_TRUE(PRESTrustedState_marshallSignatureDataI(&state, &buffer));
  EXPECT_EQ(28, buffer.length);
  EXPECT_EQ("00 00 00 00 00 00 00 05 00 00 00 06 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf",
            hexOf(octets, 28));
}

TEST(PresSampleSignature, PrintShowsTheFields) {
  PresLogCapture log;
  const PRESSampleSignature s = signatureOf(2);
  // Only the title and two labels are looked for, so the way the values are formatted is left
  // open.
  PRESSampleSignature_print(&s, "sig", 0);
  EXPECT_TRUE(log.contains("sig:"));
  EXPECT_TRUE(log.contains("Nonce"));
  EXPECT_TRUE(log.contains("Signature"));
}

}  // namespace
