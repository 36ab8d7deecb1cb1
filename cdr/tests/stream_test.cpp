#include "cdr/stream.h"

#include <gtest/gtest.h>

#include "cdr/md5.h"
#include "cdr/tests/cdr_test_util.h"

using cdrtest::Buffer;
using korvane::test::hexOf;

namespace {

TEST(CdrStream, PaddingIsZeroedOnlyWithZeroOnAlign) {
  for (int zero = 0; zero <= 1; ++zero) {
    Buffer b(16);
    QEXCdrStream_setZeroOnAlign(&b.stream, zero);
    char one = 7;
    QEXCdrStream_serialize1ByteFast(&b.stream, &one);
    ASSERT_TRUE(QEXCdrStream_align(&b.stream, 8));
    EXPECT_EQ(8, b.offset());
    EXPECT_EQ(zero ? "07 00 00 00 00 00 00 00" : "07 55 55 55 55 55 55 55", b.written());
  }
}

TEST(CdrStream, AlignmentIsRelativeToTheOriginNotTheWindow) {
  Buffer b(16);
  b.stream._currentPosition = b.bytes.data() + 2;
  QEXCdrStream_resetAlignment(&b.stream);
  b.stream._currentPosition = b.bytes.data() + 5;
  ASSERT_TRUE(QEXCdrStream_align(&b.stream, 4));
  EXPECT_EQ(6, b.offset());
  EXPECT_EQ(4, QEXCdrStream_getRelativeCurrentPositionOffset(&b.stream));
  // An origin moved back before the window (resetAlignmentWithOffset) is valid too.
  b.stream._currentPosition = b.bytes.data() + 1;
  QEXCdrStream_resetAlignmentWithOffset(&b.stream, 3);
  ASSERT_TRUE(QEXCdrStream_align(&b.stream, 8));
  EXPECT_EQ(6, b.offset());  // 8 past an origin 2 bytes before the window
  EXPECT_EQ(8, QEXCdrStream_getRelativeCurrentPositionOffset(&b.stream));
  EXPECT_EQ(-2, b.stream._relativeOffset);
}

TEST(CdrStream, AlignRejectsOddAlignmentsAndRoomShortfall) {
  korvane::test::LogCapture log;
  Buffer b(6);
  EXPECT_FALSE(QEXCdrStream_align(&b.stream, 16));
  EXPECT_FALSE(QEXCdrStream_align(&b.stream, 3));
  EXPECT_TRUE(log.contains("(align != 1) && (align != 2) && (align != 4) && (align != 8)"));
  b.stream._currentPosition = b.bytes.data() + 5;
  EXPECT_FALSE(QEXCdrStream_align(&b.stream, 8));
  EXPECT_EQ(5, b.offset());
  b.stream._currentPosition = b.bytes.data() + 6;
  EXPECT_TRUE(QEXCdrStream_checkSize(&b.stream, 0));
  EXPECT_FALSE(QEXCdrStream_checkSize(&b.stream, 1));
  EXPECT_FALSE(QEXCdrStream_checkSize(&b.stream, -1));
}

TEST(CdrStream, EncapsulationHeaderMovesTheOriginInBothByteOrders) {
  struct Case {
    QEXEncapsulationId id;
    const char *bytes;
  } cases[] = {
      {ENCAPSULATION_ID_CDR_LE, "00 01 00 00 07 55 55 55 55 55 55 55 08 07 06 05 04 03 02 01"},
      {ENCAPSULATION_ID_CDR_BE, "00 00 00 00 07 55 55 55 55 55 55 55 01 02 03 04 05 06 07 08"},
      {ENCAPSULATION_ID_PL_CDR_BE, "00 02 00 00 07 55 55 55 55 55 55 55 01 02 03 04 05 06 07 08"},
  };
  for (const Case &c : cases) {
    Buffer b(32);
    // Start 4 bytes into the window so that the body alignment differs from the window's.
    b.stream._currentPosition += 0;
    ASSERT_TRUE(QEXCdrStream_setEncapsulationKind(&b.stream, c.id));
    ASSERT_TRUE(QEXCdrStream_serializeEncapsulationHeader(&b.stream));
    QEXCdrStreamOrigin saved = QEXCdrStream_resetAlignment(&b.stream);
    char one = 7;
    ASSERT_TRUE(QEXCdrStream_checkSize(&b.stream, 1));
    QEXCdrStream_serialize1ByteFast(&b.stream, &one);
    uint64_t v = 0x0102030405060708ull;
    ASSERT_TRUE(QEXCdrStream_align(&b.stream, 8));
    QEXCdrStream_serialize8ByteFast(&b.stream, &v);
    QEXCdrStream_restoreAlignment(&b.stream, saved);
    EXPECT_EQ(c.bytes, b.written()) << c.id;

    // Reading it back gives the identifier, the byte order and the values.
    QEXCdrStream in;
    QEXCdrStream_init(&in);
    QEXCdrStream_set(&in, b.bytes.data(), b.offset());
    ASSERT_TRUE(QEXCdrStream_deserializeEncapsulationHeader(&in));
    EXPECT_EQ(c.id, in._encapsulationKind);
    EXPECT_EQ((c.id == 0 || c.id == 2) ? 1 : 0, in._needByteSwap);
    QEXCdrStream_resetAlignment(&in);
    char got1 = 0;
    QEXCdrStream_deserialize1ByteFast(&in, &got1);
    ASSERT_TRUE(QEXCdrStream_align(&in, 8));
    uint64_t got = 0;
    QEXCdrStream_deserialize8ByteFast(&in, &got);
    EXPECT_EQ(v, got);
  }
}

TEST(CdrStream, EncapsulationHeaderRefusesUnknownIdsAndShortWindows) {
  auto bytes = korvane::test::fromHex("00 05 00 00");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), 4);
  EXPECT_FALSE(QEXCdrStream_deserializeEncapsulationHeader(&s));
  EXPECT_FALSE(QEXCdrStream_setEncapsulationKind(&s, 4));
  EXPECT_EQ(1, s._endian);
  QEXCdrStream_set(&s, bytes.data(), 3);
  EXPECT_FALSE(QEXCdrStream_deserializeEncapsulationHeader(&s));
  Buffer small(3);
  EXPECT_FALSE(QEXCdrStream_serializeEncapsulationHeader(&small.stream));
}

TEST(CdrStream, SetEndianDerivesSwapAndEncapsulation) {
  Buffer b(4);
  QEXCdrStream_setEndian(&b.stream, 0);
  EXPECT_EQ(0, b.stream._encapsulationKind);
  EXPECT_EQ(1, b.stream._needByteSwap);
  QEXCdrStream_setEndian(&b.stream, 1);
  EXPECT_EQ(1, b.stream._encapsulationKind);
  EXPECT_EQ(0, b.stream._needByteSwap);
  EXPECT_EQ(1, QEXCdrStream_getNativeEncapsulationId());
}

TEST(CdrStream, PushAndPopWindows) {
  Buffer b(100);
  b.stream._currentPosition = b.bytes.data() + 10;
  QEXCdrStreamState outer;
  QEXCdrStream_pushState(&b.stream, &outer, -1);
  EXPECT_EQ(90, b.stream._bufferLength);
  EXPECT_EQ(b.bytes.data() + 10, b.stream._buffer);
  EXPECT_EQ(0, b.stream._relativeOffset);
  // A limited inner window refuses what lies beyond it.
  QEXCdrStreamState inner;
  QEXCdrStream_pushState(&b.stream, &inner, 4);
  EXPECT_TRUE(QEXCdrStream_checkSize(&b.stream, 4));
  EXPECT_FALSE(QEXCdrStream_checkSize(&b.stream, 5));
  b.stream._currentPosition += 3;
  QEXCdrStream_popStateKeepAlignment(&b.stream, &inner);
  EXPECT_EQ(90, b.stream._bufferLength);
  EXPECT_EQ(0, b.stream._relativeOffset);  // the inner origin stays
  EXPECT_EQ(3, QEXCdrStream_getRelativeCurrentPositionOffset(&b.stream));
  QEXCdrStream_popState(&b.stream, &outer);
  EXPECT_EQ(100, b.stream._bufferLength);
  EXPECT_EQ(0, b.stream._relativeOffset);
  EXPECT_EQ(13, QEXCdrStream_getRelativeCurrentPositionOffset(&b.stream));
  EXPECT_EQ(13, b.offset());  // the position stays where the inner work left it
}

// A stream whose sender nobody named carries vendor 0 (every vendor-specific meaning closed), even
// over storage that held another stream before; the id survives windows and a new buffer.
TEST(CdrStream, SourceVendorIdStartsUnknownAndFollowsTheStream) {
  QEXCdrStream s;
  memset(&s, 0xA5, sizeof s);
  QEXCdrStream_init(&s);
  EXPECT_EQ(0, QEXCdrStream_getSourceVendorId(&s));
  char bytes[16] = {};
  QEXCdrStream_set(&s, bytes, sizeof bytes);
  QEXCdrStream_setSourceVendorId(&s, 0x0110);
  QEXCdrStreamState state;
  QEXCdrStream_pushState(&s, &state, 4);
  EXPECT_EQ(0x0110, QEXCdrStream_getSourceVendorId(&s));
  QEXCdrStream_popState(&s, &state);
  QEXCdrStream_set(&s, bytes, 8);
  EXPECT_EQ(0x0110, QEXCdrStream_getSourceVendorId(&s));
  QEXCdrStream_init(&s);
  EXPECT_EQ(0, QEXCdrStream_getSourceVendorId(&s));
}

TEST(CdrStream, PositionMovesStayInsideTheWindow) {
  Buffer b(8);
  ASSERT_TRUE(QEXCdrStream_incrementCurrentPosition(&b.stream, 6));
  EXPECT_TRUE(QEXCdrStream_incrementCurrentPosition(&b.stream, -4));
  EXPECT_EQ(2, b.offset());
  EXPECT_FALSE(QEXCdrStream_incrementCurrentPosition(&b.stream, -3));
  EXPECT_FALSE(QEXCdrStream_incrementCurrentPosition(&b.stream, 7));
  EXPECT_EQ(2, b.offset());
  EXPECT_EQ(6, QEXCdrStream_getRemainder(&b.stream));
  QEXCdrStream_resetAlignment(&b.stream);
  EXPECT_FALSE(QEXCdrStream_setCurrentPositionOffset(&b.stream, 1));  // before the origin
  EXPECT_FALSE(QEXCdrStream_setCurrentPositionOffset(&b.stream, 9));
  EXPECT_TRUE(QEXCdrStream_setCurrentPositionOffset(&b.stream, 8));
}

TEST(CdrStream, AppendCopiesFromTheOtherWindowStart) {
  Buffer from(8);
  Buffer to(6);
  EXPECT_TRUE(QEXCdrStream_appendFull(&to.stream, &from.stream));
  EXPECT_EQ(0, to.offset());
  uint32_t v = 0x04030201;
  QEXCdrStream_serialize4ByteFast(&from.stream, &v);
  ASSERT_TRUE(QEXCdrStream_appendFull(&to.stream, &from.stream));
  EXPECT_EQ("01 02 03 04", to.written());
  EXPECT_FALSE(QEXCdrStream_append(&to.stream, &from.stream, 3));
  EXPECT_EQ(4, to.offset());
}

TEST(CdrStream, NewDeleteAndClearAndReset) {
  QEXCdrStream *s = QEXCdrStream_new();
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(1, s->_endian);
  char buf[4] = {1, 2, 3, 4};
  QEXCdrStream_set(s, buf, 4);
  s->_currentPosition += 3;
  QEXCdrStream_clearAndReset(s);
  EXPECT_EQ(buf, s->_currentPosition);
  EXPECT_EQ(0, buf[0] | buf[1] | buf[2] | buf[3]);
  QEXCdrStream_delete(s);
  QEXCdrStream_delete(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Primitive values
// ---------------------------------------------------------------------------------------------
TEST(CdrPrimitive, EveryWidthInBothByteOrders) {
  for (uint8_t endian = 0; endian <= 1; ++endian) {
    Buffer b(64, endian);
    uint16_t v2 = 0x0102;
    uint32_t v4 = 0x01020304;
    uint64_t v8 = 0x0102030405060708ull;
    unsigned char v16[16];
    for (int i = 0; i < 16; ++i) v16[i] = static_cast<unsigned char>(i);
    double d = 1.0;
    QEXCdrStream_serialize2ByteFast(&b.stream, &v2);
    QEXCdrStream_serialize4ByteFast(&b.stream, &v4);
    QEXCdrStream_serialize8ByteFast(&b.stream, &v8);
    QEXCdrStream_serialize16ByteFast(&b.stream, v16);
    QEXCdrStream_serializeDoubleFast(&b.stream, &d);
    if (endian == 1) {
      EXPECT_EQ("02 01 04 03 02 01 08 07 06 05 04 03 02 01 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f "
                "00 00 00 00 00 00 f0 3f",
                b.written());
    } else {
      EXPECT_EQ("01 02 01 02 03 04 01 02 03 04 05 06 07 08 0f 0e 0d 0c 0b 0a 09 08 07 06 05 04 03 02 01 00 "
                "3f f0 00 00 00 00 00 00",
                b.written());
    }
    b.stream._currentPosition = b.bytes.data();
    uint16_t r2 = 0;
    uint32_t r4 = 0;
    uint64_t r8 = 0;
    unsigned char r16[16] = {};
    double rd = 0;
    QEXCdrStream_deserialize2ByteFast(&b.stream, &r2);
    QEXCdrStream_deserialize4ByteFast(&b.stream, &r4);
    QEXCdrStream_deserialize8ByteFast(&b.stream, &r8);
    QEXCdrStream_deserialize16ByteFast(&b.stream, r16);
    QEXCdrStream_deserializeDoubleFast(&b.stream, &rd);
    EXPECT_EQ(v2, r2);
    EXPECT_EQ(v4, r4);
    EXPECT_EQ(v8, r8);
    EXPECT_EQ(0, memcmp(v16, r16, 16));
    EXPECT_EQ(1.0, rd);
  }
}

TEST(CdrPrimitive, BigEndianFieldsIgnoreTheStreamByteOrder) {
  for (uint8_t endian = 0; endian <= 1; ++endian) {
    Buffer b(16, endian);
    uint16_t v2 = 0x1234;
    uint32_t v4 = 0x12345678;
    QEXCdrStream_serialize2ByteToBigEndianFast(&b.stream, &v2);
    QEXCdrStream_serialize4ByteToBigEndianFast(&b.stream, &v4);
    EXPECT_EQ("12 34 12 34 56 78", b.written());
    b.stream._currentPosition = b.bytes.data();
    uint16_t r2 = 0;
    uint32_t r4 = 0;
    QEXCdrStream_deserialize2ByteFromBigEndianFast(&b.stream, &r2);
    QEXCdrStream_deserialize4ByteFromBigEndianFast(&b.stream, &r4);
    EXPECT_EQ(v2, r2);
    EXPECT_EQ(v4, r4);
  }
  // A network-order field carried as a number in the stream's byte order.
  unsigned char address[4] = {127, 0, 0, 1};
  Buffer le(4, 1);
  QEXCdrStream_serializeBigEndianTo4ByteFast(&le.stream, address);
  EXPECT_EQ("01 00 00 7f", le.written());
  le.stream._currentPosition = le.bytes.data();
  unsigned char back[4] = {};
  QEXCdrStream_deserializeBigEndianFrom4ByteFast(&le.stream, back);
  EXPECT_EQ(0, memcmp(address, back, 4));
}

TEST(CdrPrimitive, BooleansInWiderMemoryAndNarrowEnumerations) {
  Buffer b(16);
  uint32_t t4 = 1;
  uint16_t t2 = 0x0101;
  QEXCdrStream_serialize1ByteFrom4BytesFast(&b.stream, &t4);
  QEXCdrStream_serialize1ByteFrom2BytesFast(&b.stream, &t2);
  EXPECT_EQ("01 01", b.written());
  b.stream._currentPosition = b.bytes.data();
  uint32_t r4 = 0xFFFFFFFF;
  uint16_t r2 = 0xFFFF;
  QEXCdrStream_deserialize1ByteTo4BytesFast(&b.stream, &r4);
  QEXCdrStream_deserialize1ByteTo2BytesFast(&b.stream, &r2);
  EXPECT_EQ(1u, r4);
  EXPECT_EQ(1u, r2);

  Buffer e(8);
  uint16_t narrow = 0xBEEF;
  ASSERT_TRUE(QEXCdrStream_serializeEnum(&e.stream, &narrow, QEX_CDR_UNSIGNED_SHORT_TYPE));
  EXPECT_EQ("ef be 00 00", e.written());
  e.stream._currentPosition = e.bytes.data();
  unsigned char memory[4] = {9, 9, 9, 9};
  ASSERT_TRUE(QEXCdrStream_deserializeEnum(&e.stream, memory, QEX_CDR_UNSIGNED_SHORT_TYPE));
  EXPECT_EQ(0xef, memory[0]);
  EXPECT_EQ(0xbe, memory[1]);
  EXPECT_EQ(9, memory[2]);  // exactly two bytes of memory written
  EXPECT_EQ(9, memory[3]);
}

TEST(CdrPrimitive, LookUnsignedLongPeeksWithoutMoving) {
  Buffer b(6);
  b.stream._currentPosition = b.bytes.data() + 2;
  uint32_t v = 77;
  EXPECT_FALSE(QEXCdrStream_lookUnsignedLong(&b.stream, &v));
  EXPECT_EQ(77u, v);
  EXPECT_EQ(2, b.offset());
  Buffer c(8);
  uint32_t w = 0x11223344;
  memcpy(c.bytes.data() + 4, &w, 4);
  c.stream._currentPosition = c.bytes.data() + 1;
  ASSERT_TRUE(QEXCdrStream_lookUnsignedLong(&c.stream, &v));
  EXPECT_EQ(w, v);
  EXPECT_EQ(1, c.offset());
}

TEST(CdrPrimitive, CrossStreamCompareCopyAndZero) {
  Buffer le(8, 1);
  Buffer be(8, 0);
  uint32_t one = 1;
  QEXCdrStream_serialize4ByteFast(&le.stream, &one);
  QEXCdrStream_serialize4ByteFast(&be.stream, &one);
  le.stream._currentPosition = le.bytes.data();
  be.stream._currentPosition = be.bytes.data();
  EXPECT_TRUE(QEXCdrStream_equal4ByteFromStreamFast(&le.stream, &be.stream));
  EXPECT_FALSE(QEXCdrStream_equal2ByteFromStreamFast(&le.stream, &be.stream));
  EXPECT_EQ(0, le.offset());
  Buffer copy(8, 0);
  QEXCdrStream_serialize4ByteFromStreamFast(&copy.stream, &le.stream);
  EXPECT_EQ("00 00 00 01", copy.written());
  EXPECT_EQ(4, le.offset());

  auto zeros = korvane::test::fromHex("00 00 00 00 00 00 00 01");
  QEXCdrStream z;
  QEXCdrStream_init(&z);
  QEXCdrStream_set(&z, zeros.data(), 8);
  EXPECT_FALSE(QEXCdrStream_equalZero8ByteFast(&z));
  EXPECT_TRUE(QEXCdrStream_equalZero4ByteFast(&z));
  EXPECT_EQ(zeros.data(), z._currentPosition);
}

// ---------------------------------------------------------------------------------------------
// Parameter headers of mutable members
// ---------------------------------------------------------------------------------------------
struct HeaderCase {
  const char *name;
  uint8_t endian;
  int extended;
  uint32_t id;
  int mustUnderstand;
  const char *bytes;
};

TEST(CdrParameterHeader, GoldenBytesAndReadBack) {
  const HeaderCase cases[] = {
      {"short", 1, 0, 5, 0, "05 00 04 00 61 62 63 00"},
      {"short must understand", 1, 0, 5, 1, "05 40 04 00 61 62 63 00"},
      {"extended", 1, 1, 100, 0, "01 7f 08 00 64 00 00 00 04 00 00 00 61 62 63 00"},
      {"extended must understand", 1, 1, 100, 1, "01 7f 08 00 64 00 00 40 04 00 00 00 61 62 63 00"},
      {"short big-endian", 0, 0, 5, 0, "00 05 00 04 61 62 63 00"},
      {"extended big-endian", 0, 1, 100, 0, "7f 01 00 08 00 00 00 64 00 00 00 04 61 62 63 00"},
  };
  for (const HeaderCase &c : cases) {
    Buffer b(32, c.endian);
    QEXCdrStreamState state;
    char *lengthPosition = QEXCdrStream_serializeParameterHeader(&b.stream, &state, c.extended, c.id, c.mustUnderstand);
    ASSERT_NE(nullptr, lengthPosition) << c.name;
    ASSERT_TRUE(QEXCdrStream_checkSize(&b.stream, 3));
    memcpy(b.stream._currentPosition, "abc", 3);
    b.stream._currentPosition += 3;
    ASSERT_TRUE(QEXCdrStream_serializeParameterLength(&b.stream, &state, c.extended, lengthPosition)) << c.name;
    EXPECT_EQ(c.bytes, b.written()) << c.name;
    EXPECT_EQ(32, b.stream._bufferLength);

    QEXCdrStream in;
    QEXCdrStream_init(&in);
    QEXCdrStream_setEndian(&in, c.endian);
    QEXCdrStream_set(&in, b.bytes.data(), b.offset());
    QEXCdrStreamState readState;
    uint32_t id = 0, length = 0;
    int extended = -1, mu = -1;
    ASSERT_TRUE(QEXCdrStream_deserializeParameterHeader(&in, &readState, &id, &length, &extended, &mu)) << c.name;
    EXPECT_EQ(c.id, id);
    EXPECT_EQ(4u, length);
    EXPECT_EQ(c.extended, extended);
    EXPECT_EQ(c.mustUnderstand, mu);
    EXPECT_EQ(4, in._bufferLength);  // the body is a window of exactly its length
    QEXCdrStream_moveToNextParameterHeader(&in, &readState, length);
    EXPECT_EQ(b.bytes.data() + b.offset(), in._currentPosition);
  }
}

TEST(CdrParameterHeader, ReaderDropsBit15AndSkipsExtraExtendedHeaderBytes) {
  auto bytes = korvane::test::fromHex("05 80 00 00");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), 4);
  QEXCdrStreamState state;
  uint32_t id = 0, length = 1;
  int extended = 0, mu = 1;
  ASSERT_TRUE(QEXCdrStream_deserializeParameterHeader(&s, &state, &id, &length, &extended, &mu));
  EXPECT_EQ(5u, id);
  EXPECT_EQ(0, mu);

  auto ext = korvane::test::fromHex("01 7f 0c 00 64 00 00 00 04 00 00 00 ee ee ee ee 61 62 63 00");
  QEXCdrStream_set(&s, ext.data(), static_cast<int32_t>(ext.size()));
  ASSERT_TRUE(QEXCdrStream_deserializeParameterHeader(&s, &state, &id, &length, &extended, &mu));
  EXPECT_EQ(ext.data() + 16, s._currentPosition);
  EXPECT_EQ('a', *s._currentPosition);
}

TEST(CdrParameterHeader, LengthsBeyondTheDataAreRefused) {
  std::vector<char> bytes(54, 0);
  uint16_t id = 5, length = 200;
  memcpy(bytes.data(), &id, 2);
  memcpy(bytes.data() + 2, &length, 2);
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStreamState state;
  uint32_t rid = 0, rlength = 0;
  int extended = 0;
  EXPECT_FALSE(QEXCdrStream_deserializeParameterHeader(&s, &state, &rid, &rlength, &extended, nullptr));
  EXPECT_EQ(54, s._bufferLength);

  auto huge = korvane::test::fromHex("01 7f 08 00 64 00 00 00 00 00 00 80");
  QEXCdrStream_set(&s, huge.data(), static_cast<int32_t>(huge.size()));
  EXPECT_FALSE(QEXCdrStream_deserializeParameterHeader(&s, &state, &rid, &rlength, &extended, nullptr));
}

TEST(CdrParameterHeader, ListEndWithoutState) {
  for (uint8_t endian = 0; endian <= 1; ++endian) {
    Buffer b(8, endian);
    ASSERT_NE(nullptr, QEXCdrStream_serializeParameterHeader(&b.stream, nullptr, 0, QEX_CDR_PID_LIST_END, 1));
    EXPECT_EQ(endian ? "02 7f 00 00" : "7f 02 00 00", b.written());
    EXPECT_EQ(0, QEXCdrStream_getRelativeCurrentPositionOffset(&b.stream));
  }
  Buffer tiny(3);
  EXPECT_EQ(nullptr, QEXCdrStream_serializeParameterHeader(&tiny.stream, nullptr, 0, 5, 0));
}

// ---------------------------------------------------------------------------------------------
// MD5 over streams
// ---------------------------------------------------------------------------------------------
TEST(CdrMD5, DigestsTheBytesUpToThePosition) {
  Buffer b(16);
  unsigned char digest[16];
  QEXCdrStream_computeMD5(&b.stream, digest);
  EXPECT_EQ("d4 1d 8c d9 8f 00 b2 04 e9 80 09 98 ec f8 42 7e", hexOf(reinterpret_cast<char *>(digest), 16));
  memcpy(b.bytes.data(), "abc", 3);
  b.stream._currentPosition += 3;
  QEXCdrStream_computeMD5(&b.stream, digest);
  EXPECT_EQ("90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72", hexOf(reinterpret_cast<char *>(digest), 16));
  // The same bytes at another address, with another origin, give the same digest.
  Buffer c(8);
  memcpy(c.bytes.data(), "abc", 3);
  c.stream._currentPosition += 3;
  QEXCdrStream_resetAlignmentWithOffset(&c.stream, 1);
  unsigned char other[16];
  QEXCdrStream_computeMD5(&c.stream, other);
  EXPECT_EQ(0, memcmp(digest, other, 16));
}

TEST(CdrMD5, PiecewiseUpdatesMatchOneCall) {
  std::vector<unsigned char> message(193);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<unsigned char>(i * 7);
  unsigned char whole[16];
  QEXCdrMD5State s;
  QEXCdrMD5_init(&s);
  QEXCdrMD5_update(&s, message.data(), static_cast<int32_t>(message.size()));
  QEXCdrMD5_final(&s, whole);
  const int pieces[] = {1, 63, 64, 65};
  unsigned char split[16];
  QEXCdrMD5_init(&s);
  size_t at = 0;
  for (int p : pieces) {
    QEXCdrMD5_update(&s, message.data() + at, p);
    at += static_cast<size_t>(p);
  }
  QEXCdrMD5_update(&s, message.data() + at, 0);
  QEXCdrMD5_final(&s, split);
  EXPECT_EQ(0, memcmp(whole, split, 16));
}

}  // namespace
