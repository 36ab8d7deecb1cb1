// Primitive arrays and sequences, strings, skipping, and comparing and copying between streams.
#include <gtest/gtest.h>

#include "cdr/stream.h"
#include "cdr/tests/cdr_test_util.h"
#include "cdr/type_string.h"
#include "platform/heap.h"

using cdrtest::Buffer;

namespace {

// ---------------------------------------------------------------------------------------------
// Primitive arrays and sequences: every width, both byte orders
// ---------------------------------------------------------------------------------------------
struct KindCase {
  // Goes to each array and sequence call, and to the size and alignment lookups that the expected
  // text is built from.
  QEXCdrPrimitiveType type;
  const char *le;  // a sequence of two elements 0x01.. and 0x11.., written after one leading byte
  // The same values in big-endian: the length word and the bytes inside each element are reversed,
  // while the elements keep their order.
  const char *be;
};

// Each kind is written after one lead byte, so the stream stands at offset 1 and the padding shows
// up in the text. The sequence, array and pointer forms must agree on the element bytes, and
// reading must restore the original memory.
TEST(CdrPrimitiveSequence, GoldenBytesOfEveryKindInBothByteOrders) {
  // Element i holds bytes i*0x10 + 1, + 2, ... in memory order (little-endian values).
  const KindCase cases[] = {
      {QEX_CDR_CHAR_TYPE, "ff 55 55 55 02 00 00 00 01 11", "ff 55 55 55 00 00 00 02 01 11"},
      {QEX_CDR_OCTET_TYPE, "ff 55 55 55 02 00 00 00 01 11", "ff 55 55 55 00 00 00 02 01 11"},
      {QEX_CDR_BOOLEAN_TYPE, "ff 55 55 55 02 00 00 00 01 11", "ff 55 55 55 00 00 00 02 01 11"},
      {QEX_CDR_SHORT_TYPE, "ff 55 55 55 02 00 00 00 01 02 11 12", "ff 55 55 55 00 00 00 02 02 01 12 11"},
      {QEX_CDR_UNSIGNED_SHORT_TYPE, "ff 55 55 55 02 00 00 00 01 02 11 12", "ff 55 55 55 00 00 00 02 02 01 12 11"},
      {QEX_CDR_WCHAR_TYPE, "ff 55 55 55 02 00 00 00 01 02 03 04 11 12 13 14",
       "ff 55 55 55 00 00 00 02 04 03 02 01 14 13 12 11"},
      {QEX_CDR_LONG_TYPE, "ff 55 55 55 02 00 00 00 01 02 03 04 11 12 13 14",
       "ff 55 55 55 00 00 00 02 04 03 02 01 14 13 12 11"},
      {QEX_CDR_UNSIGNED_LONG_TYPE, "ff 55 55 55 02 00 00 00 01 02 03 04 11 12 13 14",
       "ff 55 55 55 00 00 00 02 04 03 02 01 14 13 12 11"},
      {QEX_CDR_FLOAT_TYPE, "ff 55 55 55 02 00 00 00 01 02 03 04 11 12 13 14",
       "ff 55 55 55 00 00 00 02 04 03 02 01 14 13 12 11"},
      {QEX_CDR_ENUM_TYPE, "ff 55 55 55 02 00 00 00 01 02 03 04 11 12 13 14",
       "ff 55 55 55 00 00 00 02 04 03 02 01 14 13 12 11"},
      // The length word ends 8-aligned here, so 8-byte elements need no padding after it.
      {QEX_CDR_LONG_LONG_TYPE,
       "ff 55 55 55 02 00 00 00 01 02 03 04 05 06 07 08 11 12 13 14 15 16 17 18",
       "ff 55 55 55 00 00 00 02 08 07 06 05 04 03 02 01 18 17 16 15 14 13 12 11"},
      {QEX_CDR_UNSIGNED_LONG_LONG_TYPE,
       "ff 55 55 55 02 00 00 00 01 02 03 04 05 06 07 08 11 12 13 14 15 16 17 18",
       "ff 55 55 55 00 00 00 02 08 07 06 05 04 03 02 01 18 17 16 15 14 13 12 11"},
      {QEX_CDR_DOUBLE_TYPE,
       "ff 55 55 55 02 00 00 00 01 02 03 04 05 06 07 08 11 12 13 14 15 16 17 18",
       "ff 55 55 55 00 00 00 02 08 07 06 05 04 03 02 01 18 17 16 15 14 13 12 11"},
      {QEX_CDR_LONG_DOUBLE_TYPE,
       "ff 55 55 55 02 00 00 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 "
       "11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20",
       "ff 55 55 55 00 00 00 02 10 0f 0e 0d 0c 0b 0a 09 08 07 06 05 04 03 02 01 "
       "20 1f 1e 1d 1c 1b 1a 19 18 17 16 15 14 13 12 11"},
  };
  for (const KindCase &c : cases) {
    // The element size comes from the library, so a wrong size for a kind shifts the filled memory
    // and shows as a mismatch with the golden text.
    uint32_t size = QEXCdrType_getPrimitiveTypeSize(c.type);
    // Room for two elements of the widest kind here, the 16-byte long double.
    unsigned char memory[32];
    // For a 2-byte kind this gives 01 02 for element 0 and 11 12 for element 1. The little-endian
    // text repeats memory order, so the expected strings hold on a little-endian host.
    for (uint32_t e = 0; e < 2; ++e)
      for (uint32_t k = 0; k < size; ++k) memory[e * size + k] = static_cast<unsigned char>(e * 0x10 + k + 1);
    // Endian 0 selects the big-endian text and 1 the little-endian one, matching the stream's own
    // flag.
    for (uint8_t endian = 0; endian <= 1; ++endian) {
      // The longest case takes 8 bytes of lead, padding and length plus 32 bytes of elements, so
      // 40 of the 64 are used.
      Buffer b(64, endian);
      char lead = static_cast<char>(0xff);
      // Moves the position to offset 1. The length word then starts at offset 4, and the three
      // bytes skipped keep the buffer's 0x55 fill, which is why the golden text has 55 there.
      QEXCdrStream_serialize1ByteFast(&b.stream, &lead);
      ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&b.stream, memory, 2, 2, c.type)) << c.type;
      EXPECT_EQ(endian ? c.le : c.be, b.written()) << "kind " << c.type << " endian " << int(endian);

      // The array form: the lead byte, padding up to the kind's alignment, the same elements.
      Buffer a(64, endian);
      // The array has no length word, so the padding after this byte depends on the element
      // alignment instead.
      QEXCdrStream_serialize1ByteFast(&a.stream, &lead);
      ASSERT_TRUE(QEXCdrStream_serializePrimitiveArray(&a.stream, memory, 2, c.type));
      // Cuts the first 8 bytes of text, 24 characters, and leaves the elements. Lead, padding and
      // length take the same number of characters in both byte orders, so one literal measures
      // both.
      std::string elements = std::string(endian ? c.le : c.be).substr(strlen("ff 55 55 55 00 00 00 02 "));
      uint32_t alignment = QEXCdrType_getPrimitiveTypeAlignment(c.type);
      std::string expected = "ff";
      // Starts at 1 because the lead byte already fills offset 0. Alignment 1 adds nothing, 4 adds
      // three fill bytes and 8 adds seven.
      for (uint32_t k = 1; k < alignment; ++k) expected += " 55";
      EXPECT_EQ(expected + " " + elements, a.written()) << "array kind " << c.type << " endian " << int(endian);
      // Back to offset 1, not 0: the read has to meet the same misalignment as the write to skip
      // the same padding.
      a.stream._currentPosition = a.bytes.data() + 1;
      unsigned char arrayBack[32] = {};
      ASSERT_TRUE(QEXCdrStream_deserializePrimitiveArray(&a.stream, arrayBack, 2, c.type));
      EXPECT_EQ(0, memcmp(memory, arrayBack, 2 * size));

      // The pointer form writes the same bytes.
      Buffer p(64, endian);
      QEXCdrStream_serialize1ByteFast(&p.stream, &lead);
      // One pointer per element, both into the same memory, so the output can be compared with
      // that of the contiguous form.
      const void *pointers[2] = {memory, memory + size};
      ASSERT_TRUE(QEXCdrStream_serializePrimitivePointerSequence(&p.stream, pointers, 2, 2, c.type));
      EXPECT_EQ(b.written(), p.written()) << c.type;

      // Reading gives back the memory bytes, through both forms.
      b.stream._currentPosition = b.bytes.data() + 1;
      unsigned char back[32] = {};
      uint32_t length = 0;
      ASSERT_TRUE(QEXCdrStream_deserializePrimitiveSequence(&b.stream, back, &length, 2, c.type));
      EXPECT_EQ(2u, length);
      EXPECT_EQ(0, memcmp(memory, back, 2 * size)) << c.type;
      // The first read consumed the sequence, so the pointer form needs the position set back
      // again.
      b.stream._currentPosition = b.bytes.data() + 1;
      // 16 bytes each, enough for one long double; the two targets are separate arrays, not one
      // block.
      unsigned char e0[16] = {}, e1[16] = {};
      void *outs[2] = {e0, e1};
      ASSERT_TRUE(QEXCdrStream_deserializePrimitivePointerSequence(&b.stream, outs, &length, 2, c.type));
      // The second element is the one compared, since it shows that the read went on to the next
      // pointer.
      EXPECT_EQ(0, memcmp(memory + size, e1, size));
    }
  }
}

// Alignment counts from the start of the buffer, so the same sequence takes 16 bytes at offset 0
// and 12 bytes at offset 4.
TEST(CdrPrimitiveSequence, PaddingBeforeEightByteElementsDependsOnTheLengthWord) {
  uint64_t v = 0x0102030405060708ull;
  Buffer aligned(32);
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&aligned.stream, &v, 1, 1, QEX_CDR_LONG_LONG_TYPE));
  // The length word ends at offset 4, so four fill bytes stay before the value at offset 8.
  EXPECT_EQ("01 00 00 00 55 55 55 55 08 07 06 05 04 03 02 01", aligned.written());
  Buffer shifted(32);
  // From offset 4 the length word ends at 8, which is already aligned for the value.
  shifted.stream._currentPosition += 4;
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&shifted.stream, &v, 1, 1, QEX_CDR_LONG_LONG_TYPE));
  // 4 skipped, 4 of length and 8 of value make 16, with no room left for padding.
  EXPECT_EQ(16, shifted.offset());
  // Two-byte elements can follow the length word directly, because offset 4 is already a multiple
  // of 2.
  uint16_t s = 0x0102;
  Buffer shorts(32);
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&shorts.stream, &s, 1, 1, QEX_CDR_SHORT_TYPE));
  EXPECT_EQ("01 00 00 00 02 01", shorts.written());
  // A long double array aligns to 8, not 16, and takes 16 bytes per element.
  unsigned char ld[16] = {1};
  Buffer arr(40);
  // Offset 8 is a multiple of 8 but not of 16, so it tells the two alignments apart: the array
  // ends at 24 with the first and would end at 32 with the second.
  arr.stream._currentPosition += 8;
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveArray(&arr.stream, ld, 1, QEX_CDR_LONG_DOUBLE_TYPE));
  EXPECT_EQ(24, arr.offset());
}

// Covers the limits on both sides: a length above the maximum, a length equal to it, and an empty
// sequence with no element memory at all.
TEST(CdrPrimitiveSequence, MaximumAndEmptySequences) {
  korvane::test::LogCapture log;
  uint32_t values[3] = {1, 2, 3};
  Buffer b(32);
  EXPECT_FALSE(QEXCdrStream_serializePrimitiveSequence(&b.stream, values, 3, 2, QEX_CDR_LONG_TYPE));
  // The length is checked before anything is written, so a refused sequence leaves the stream
  // where it was and the same buffer can be used next.
  EXPECT_EQ(0, b.offset());
  EXPECT_TRUE(log.contains("sequence length (3) exceeds maximum (2)"));

  // A length equal to the maximum is accepted.
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&b.stream, values, 3, 3, QEX_CDR_LONG_TYPE));
  b.stream._currentPosition = b.bytes.data();
  // Holds two elements, as the maximum passed to the read says, while the wire carries three.
  uint32_t out[2] = {};
  uint32_t length = 0;
  EXPECT_FALSE(QEXCdrStream_deserializePrimitiveSequence(&b.stream, out, &length, 2, QEX_CDR_LONG_TYPE));
  EXPECT_EQ(3u, length);  // the wire length is reported although the read failed

  Buffer empty(8);
  // With length 0 a null element pointer is accepted and the length word alone is written.
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&empty.stream, nullptr, 0, 0, QEX_CDR_LONG_TYPE));
  EXPECT_EQ("00 00 00 00", empty.written());
  empty.stream._currentPosition = empty.bytes.data();
  // A stale value, to show that the read stores 0 instead of leaving the variable alone.
  length = 9;
  EXPECT_TRUE(QEXCdrStream_deserializePrimitiveSequence(&empty.stream, nullptr, &length, 5, QEX_CDR_LONG_TYPE));
  EXPECT_EQ(0u, length);
}

TEST(CdrPrimitiveSequence, HugeWireLengthsFailBeforeTouchingMemory) {
  // A length word whose product with the element size wraps 32 bits must not pass the room check.
  auto bytes = korvane::test::fromHex("00 00 00 40 01 02 03 04");  // 0x40000000 elements of 4 bytes
  // A bare stream over the eight bytes: the length word and one element, far less than the length
  // claims.
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), 8);
  uint32_t out[1] = {7};
  uint32_t length = 0;
  // The maximum is the largest 32-bit value, so it cannot be what stops the read. 0x40000000 x 4
  // is 0 in 32 bits, and a room check on that product would let the read through.
  EXPECT_FALSE(QEXCdrStream_deserializePrimitiveSequence(&s, out, &length, 0xFFFFFFFFu, QEX_CDR_LONG_TYPE));
  EXPECT_EQ(0x40000000u, length);
  // The element memory still holds its first value, so the failure came before any element was
  // copied.
  EXPECT_EQ(7u, out[0]);
  // The skip must start from the length word again, wherever the failed read left the position.
  s._currentPosition = s._buffer;
  EXPECT_FALSE(QEXCdrStream_skipPrimitiveSequence(&s, &length, QEX_CDR_LONG_TYPE));
}

// The pointer forms work element by element and stop at the first null pointer. What was handled
// before it stays done; nothing is rolled back.
TEST(CdrPrimitiveArray, NullPointerStopsThePointerForms) {
  uint32_t a = 1, b2 = 2;
  const void *in[3] = {&a, nullptr, &b2};
  Buffer b(16);
  EXPECT_FALSE(QEXCdrStream_serializePrimitivePointerArray(&b.stream, in, 3, QEX_CDR_LONG_TYPE));
  // The first element was written before the null was met, and the value behind it, 2, was not
  // reached.
  EXPECT_EQ("01 00 00 00", b.written());
  b.stream._currentPosition = b.bytes.data();
  uint32_t x = 0;
  // The null stands second, so one element is delivered before the read fails.
  void *out[2] = {&x, nullptr};
  EXPECT_FALSE(QEXCdrStream_deserializePrimitivePointerArray(&b.stream, out, 2, QEX_CDR_LONG_TYPE));
  EXPECT_EQ(1u, x);
}

// In memory a boolean may take 1, 2 or 4 bytes, but on the wire it takes one octet. The last
// argument of both calls gives the memory width.
TEST(CdrBooleanArray, EveryMemoryWidthTakesOneWireByte) {
  for (int width : {1, 2, 4}) {
    // Three elements of the widest form, 4 bytes each.
    unsigned char memory[12] = {};
    // Sets the lowest byte of each element to 0, 1, 0, which on a little-endian host is the
    // element's value at each of the widths.
    for (int i = 0; i < 3; ++i) memory[i * width] = static_cast<unsigned char>(i & 1);
    Buffer b(16);
    ASSERT_TRUE(QEXCdrStream_serializeVariableSizeBooleanSequence(&b.stream, memory, 3, 3, width));
    // A marker straight after the sequence: any extra byte written for a wider boolean would push
    // it away from offset 7.
    char after = 9;
    QEXCdrStream_serialize1ByteFast(&b.stream, &after);
    EXPECT_EQ("03 00 00 00 00 01 00 09", b.written()) << width;
    b.stream._currentPosition = b.bytes.data();
    unsigned char back[12];
    // The fill differs from 0 and 1, so the comparison below also proves that the upper bytes of
    // wide booleans get cleared by the read.
    memset(back, 0xEE, sizeof(back));
    uint32_t length = 0;
    ASSERT_TRUE(QEXCdrStream_deserializeVariableSizedBooleanSequence(&b.stream, back, &length, 3, width));
    EXPECT_EQ(0, memcmp(memory, back, static_cast<size_t>(3 * width)));
    // The read takes 4 bytes of length and 3 of elements and stops before the marker.
    EXPECT_EQ(8 - 1, b.offset());
  }
  Buffer bad(8);
  unsigned char m[3] = {};
  // A memory width of 3 is none of the supported ones, so the call fails before writing.
  EXPECT_FALSE(QEXCdrStream_serializedVariableSizedBooleanArray(&bad.stream, m, 3, 3));
  EXPECT_EQ(0, bad.offset());
}

// ---------------------------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------------------------
TEST(CdrString, LengthCountsTheTerminator) {
  // A null string travels as length 0 with no characters, an empty one as length 1 with its
  // terminator. The two differ on the wire but read back alike, as an empty string.
  struct Case {
    const char *value;
    const char *le;
    const char *be;
  } cases[] = {
      {nullptr, "00 00 00 00", "00 00 00 00"},
      {"", "01 00 00 00 00", "00 00 00 01 00"},
      {"abc", "04 00 00 00 61 62 63 00", "00 00 00 04 61 62 63 00"},
  };
  for (const Case &c : cases) {
    for (uint8_t endian = 0; endian <= 1; ++endian) {
      Buffer b(16, endian);
      ASSERT_TRUE(QEXCdrStream_serializeString(&b.stream, c.value, 257));
      EXPECT_EQ(endian ? c.le : c.be, b.written());
      b.stream._currentPosition = b.bytes.data();
      // Filled with letters so that the null case, which has no characters to copy, must still
      // store a terminator of its own.
      char out[8] = "zzzzzz";
      ASSERT_TRUE(QEXCdrStream_deserializeString(&b.stream, out, 257));
      EXPECT_STREQ(c.value == nullptr ? "" : c.value, out);
    }
  }
}

// The maximum includes the terminator. Three failures are told apart here: a string too long to
// write, one too long for the reader's maximum, and one whose last received byte is not zero.
TEST(CdrString, MaximumAndMissingTerminator) {
  korvane::test::LogCapture log;
  // 256 characters and the terminator make exactly the maximum of 257.
  std::string s256(256, 'x');
  Buffer b(300);
  ASSERT_TRUE(QEXCdrStream_serializeString(&b.stream, s256.c_str(), 257));
  Buffer c(300);
  std::string s257(257, 'x');
  EXPECT_FALSE(QEXCdrStream_serializeString(&c.stream, s257.c_str(), 257));
  // 257 characters need 258 bytes; the refusal comes before the length word is written.
  EXPECT_EQ(0, c.offset());
  EXPECT_TRUE(log.contains("!precondition"));

  b.stream._currentPosition = b.bytes.data();
  std::vector<char> out(300);
  EXPECT_TRUE(QEXCdrStream_deserializeString(&b.stream, out.data(), 257));
  b.stream._currentPosition = b.bytes.data();
  // The wire length is 257, so a reader with a maximum of 256 refuses what a reader with 257 has
  // just accepted.
  EXPECT_FALSE(QEXCdrStream_deserializeString(&b.stream, out.data(), 256));

  // Length 3 promises two characters and a terminator, but the third byte is the letter c.
  auto unterminated = korvane::test::fromHex("03 00 00 00 61 62 63");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, unterminated.data(), 7);
  char o[4];
  EXPECT_FALSE(QEXCdrStream_deserializeString(&s, o, 10));
  // After the failure the position stands behind the length word, not behind the characters.
  EXPECT_EQ(unterminated.data() + 4, s._currentPosition);
  // The copied bytes are left as a string: nothing that measures it later runs past them.
  EXPECT_STREQ("ab", o);

  // An allocating read keeps its exact buffer in the slot, and that buffer too is a string.
  QEXCdrStream_set(&s, unterminated.data(), 7);
  // A null slot together with a last argument of 1 makes the read allocate the buffer itself.
  char *slot = nullptr;
  EXPECT_FALSE(QEXCdrStream_deserializeStringEx(&s, &slot, 10, 1));
  // The slot is set although the call failed, so the caller has to free it in this case too.
  ASSERT_NE(nullptr, slot);
  EXPECT_EQ(2u, strlen(slot));
  QEXOsapiHeap_freeString(slot);
}

TEST(CdrString, AllocatingReadReplacesTheSlotWithAnExactBuffer) {
  Buffer b(32);
  ASSERT_TRUE(QEXCdrStream_serializeString(&b.stream, "abc", 10));
  // The null string follows so that the second read finds a zero length and has no characters to
  // copy.
  ASSERT_TRUE(QEXCdrStream_serializeString(&b.stream, nullptr, 10));
  b.stream._currentPosition = b.bytes.data();
  // The slot starts with a larger buffer than needed. The test frees just the last buffer, so
  // dealing with the earlier ones is up to the reads.
  char *slot = QEXCdrType_allocString(40);
  ASSERT_TRUE(QEXCdrStream_deserializeStringEx(&b.stream, &slot, 10, 1));
  EXPECT_STREQ("abc", slot);
  ASSERT_TRUE(QEXCdrStream_deserializeStringEx(&b.stream, &slot, 10, 1));
  EXPECT_STREQ("", slot);
  QEXOsapiHeap_freeString(slot);

  // A length that the rest of the data cannot hold fails before the slot is touched.
  auto lying = korvane::test::fromHex("00 01 00 00 61");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, lying.data(), 5);
  char *kept = QEXCdrType_allocString(3);
  char *before = kept;
  // The huge maximum lets the length pass that check, so the missing data must be what fails the
  // read.
  EXPECT_FALSE(QEXCdrStream_deserializeStringEx(&s, &kept, 0x7fffffff, 1));
  EXPECT_EQ(before, kept);
  QEXOsapiHeap_freeString(kept);
}

TEST(CdrWstring, BigEndianBytesAndTerminatorCheck) {
  // Wide characters take 4 bytes each, in memory and on the wire.
  QEXCdrWchar ab[3] = {'a', 'b', 0};
  Buffer b(32, 0);
  // The length on the wire is 3, two characters and the terminator, and equals the maximum given.
  ASSERT_TRUE(QEXCdrStream_serializeWstring(&b.stream, ab, 3));
  EXPECT_EQ("00 00 00 03 00 00 00 61 00 00 00 62 00 00 00 00", b.written());
  b.stream._currentPosition = b.bytes.data();
  QEXCdrWchar *slot = nullptr;
  ASSERT_TRUE(QEXCdrStream_deserializeWstringEx(&b.stream, &slot, 3, 1));
  EXPECT_EQ(2u, QEXCdrType_getWstringLength(slot));
  QEXCdrType_freeWstring(slot);

  // A received wide string whose last character is not zero is refused: a reader allocating
  // exactly 4 x length would otherwise hold a buffer that every length count runs past.
  auto bad = korvane::test::fromHex("02 00 00 00 61 00 00 00 62 00 00 00");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bad.data(), static_cast<int32_t>(bad.size()));
  QEXCdrWchar *w = nullptr;
  EXPECT_FALSE(QEXCdrStream_deserializeWstringEx(&s, &w, 10, 1));
  // The slot keeps its buffer of exactly two characters; measuring it stays inside them.
  ASSERT_NE(nullptr, w);
  // The read put a zero over the second and last character, so only the first still counts.
  EXPECT_EQ(1u, QEXCdrType_getWstringLength(w));
  QEXCdrType_freeWstring(w);
  QEXCdrStream_set(&s, bad.data(), static_cast<int32_t>(bad.size()));
  // The same data read into a buffer of the caller's: here too the last character ends up zero
  // although the call fails.
  QEXCdrWchar fixed[2] = {'x', 'y'};
  EXPECT_FALSE(QEXCdrStream_deserializeWstring(&s, fixed, 2));
  EXPECT_EQ(0u, fixed[1]);

  // Length 0 leaves an empty wide string.
  auto zero = korvane::test::fromHex("00 00 00 00");
  QEXCdrStream_set(&s, zero.data(), 4);
  // Filled with letters, so the zero in the first place must come from the read, as length 0
  // carries no character.
  QEXCdrWchar out[2] = {'x', 'y'};
  ASSERT_TRUE(QEXCdrStream_deserializeWstring(&s, out, 4));
  EXPECT_EQ(0u, out[0]);
}

// The kind argument chooses between narrow and wide strings, and 10 and 5 are the maximum lengths
// of one string. Each string has its own length word, aligned to 4.
TEST(CdrStringSequence, NarrowAndWideSelectedByKind) {
  const char *narrow[2] = {"ab", "c"};
  Buffer b(64);
  ASSERT_TRUE(QEXCdrStream_serializeStringSequence(&b.stream, narrow, 2, 2, 10, QEX_CDR_CHAR_TYPE));
  // The first string ends at offset 11, so one fill byte precedes the second length word at 12.
  EXPECT_EQ("02 00 00 00 03 00 00 00 61 62 00 55 02 00 00 00 63 00", b.written());
  b.stream._currentPosition = b.bytes.data();
  char *slots[2] = {nullptr, nullptr};
  uint32_t length = 0;
  // Written with the char kind and read with the octet kind: both stand for narrow strings. The
  // null slots get their buffers from the read.
  ASSERT_TRUE(QEXCdrStream_deserializeStringSequenceEx(&b.stream, slots, &length, 2, 10, QEX_CDR_OCTET_TYPE, 1));
  EXPECT_STREQ("ab", slots[0]);
  EXPECT_STREQ("c", slots[1]);
  QEXCdrType_finalizeStringArray(slots, 2, 0);
  // Finalizing frees the strings and also clears the slots, so no dangling pointer is left in the
  // array.
  EXPECT_EQ(nullptr, slots[0]);

  QEXCdrWchar w0[2] = {'x', 0};
  const QEXCdrWchar *wide[1] = {w0};
  Buffer w(32);
  ASSERT_TRUE(QEXCdrStream_serializeStringSequence(&w.stream, wide, 1, 1, 5, QEX_CDR_WCHAR_TYPE));
  EXPECT_EQ("01 00 00 00 02 00 00 00 78 00 00 00 00 00 00 00", w.written());

  // Skipping measures what the strings take once deserialized.
  b.stream._currentPosition = b.bytes.data();
  uint32_t result = 0;
  ASSERT_TRUE(QEXCdrStream_skipStringSequenceAndGetLength(&b.stream, &length, 10, QEX_CDR_CHAR_TYPE, &result));
  // 3 bytes for "ab" and 2 for "c", terminators included; the length words and the padding are
  // left out.
  EXPECT_EQ(5u, result);
  w.stream._currentPosition = w.bytes.data();
  ASSERT_TRUE(QEXCdrStream_skipStringSequenceAndGetLength(&w.stream, &length, 5, QEX_CDR_WCHAR_TYPE, &result));
  // Two wide characters, the terminator being one, at 4 bytes each.
  EXPECT_EQ(8u, result);
}

// Each 16-bit character is widened to a 4-byte wire value on writing and narrowed on reading. Both
// the signed and the unsigned short kind are accepted for the memory side.
TEST(CdrCorbaWchar, TwoByteCharactersTravelAsFourBytes) {
  uint16_t in[2] = {0x00E9, 0x0041};
  Buffer b(16);
  ASSERT_TRUE(QEXCdrStream_serializeCORBAWCharArray(&b.stream, in, 2, QEX_CDR_UNSIGNED_SHORT_TYPE));
  EXPECT_EQ("e9 00 00 00 41 00 00 00", b.written());
  auto wide = korvane::test::fromHex("01 00 01 00");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, wide.data(), 4);
  uint16_t out = 0;
  ASSERT_TRUE(QEXCdrStream_deserializeCORBAWCharArray(&s, &out, 1, QEX_CDR_SHORT_TYPE));
  // The wire value is 0x00010001; the upper half does not fit in 16 bits and is dropped without an
  // error.
  EXPECT_EQ(0x0001, out);
}

// ---------------------------------------------------------------------------------------------
// Skipping
// ---------------------------------------------------------------------------------------------
TEST(CdrSkip, SequencesStringsAndMeasuredLengths) {
  // The skips move past data without storing it, and the measuring variants also report the bytes
  // its elements would take in memory.
  uint64_t values[3] = {1, 2, 3};
  Buffer b(64);
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&b.stream, values, 3, 3, QEX_CDR_LONG_LONG_TYPE));
  b.stream._currentPosition = b.bytes.data();
  uint32_t length = 0, result = 0;
  ASSERT_TRUE(QEXCdrStream_skipPrimitiveSequenceAndGetLength(&b.stream, &length, QEX_CDR_LONG_LONG_TYPE, &result));
  // 4 bytes of length, 4 of padding and 24 of elements.
  EXPECT_EQ(32, b.offset());
  // The measured size covers the elements alone, three of 8 bytes.
  EXPECT_EQ(24u, result);

  auto null = korvane::test::fromHex("00 00 00 00");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, null.data(), 4);
  // Length 0 is where the two string skips differ: the plain one refuses it and the measuring one
  // below accepts it with a size of 0.
  EXPECT_FALSE(QEXCdrStream_skipString(&s, 10));
  s._currentPosition = s._buffer;
  ASSERT_TRUE(QEXCdrStream_skipStringAndGetLength(&s, 10, &result));
  EXPECT_EQ(0u, result);

  Buffer str(32);
  ASSERT_TRUE(QEXCdrStream_serializeString(&str.stream, "abcdef", 10));
  str.stream._currentPosition = str.bytes.data();
  // Six characters and the terminator make 7, one more than the maximum.
  EXPECT_FALSE(QEXCdrStream_skipString(&str.stream, 6));
  str.stream._currentPosition = str.bytes.data();
  EXPECT_FALSE(QEXCdrStream_skipStringAndGetLength(&str.stream, 6, &result));

  QEXCdrWchar w[4] = {'a', 'b', 'c', 0};
  Buffer ws(32);
  ASSERT_TRUE(QEXCdrStream_serializeWstring(&ws.stream, w, 4));
  ws.stream._currentPosition = ws.bytes.data();
  ASSERT_TRUE(QEXCdrStream_skipWstringAndGetLength(&ws.stream, 1, &result));  // wide maximum not compared
  // Four wide characters of 4 bytes, the terminator included.
  EXPECT_EQ(16u, result);

  // The length says 16 bytes and two follow. The maximum of 100 allows 16, so the room left in the
  // stream is what fails both skips.
  auto lying = korvane::test::fromHex("10 00 00 00 61 62");
  QEXCdrStream_set(&s, lying.data(), 6);
  EXPECT_FALSE(QEXCdrStream_skipString(&s, 100));
  s._currentPosition = s._buffer;
  EXPECT_FALSE(QEXCdrStream_skipStringAndGetLength(&s, 100, &result));
  // As with the failed string read, the length word stays consumed and the position stops right
  // behind it.
  EXPECT_EQ(lying.data() + 4, s._currentPosition);

  const char *two[2] = {"ab", "c"};
  Buffer arr(32);
  ASSERT_TRUE(QEXCdrStream_serializeStringArray(&arr.stream, two, 2, 10, QEX_CDR_CHAR_TYPE));
  arr.stream._currentPosition = arr.bytes.data();
  ASSERT_TRUE(QEXCdrStream_skipStringArrayAndGetLength(&arr.stream, 2, 10, QEX_CDR_CHAR_TYPE, &result));
  // An array has no count word, so the caller passes 2; the size is again 3 + 2 with terminators.
  EXPECT_EQ(5u, result);
}

// ---------------------------------------------------------------------------------------------
// Comparing and copying between streams
// ---------------------------------------------------------------------------------------------
TEST(CdrCrossStream, CompareAcrossByteOrders) {
  // The same values are written in both byte orders, so the buffers differ byte for byte and the
  // comparison has to work on values.
  uint32_t values[3] = {1, 2, 3};
  Buffer le(32, 1), be(32, 0);
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&le.stream, values, 3, 3, QEX_CDR_LONG_TYPE));
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&be.stream, values, 3, 3, QEX_CDR_LONG_TYPE));
  le.stream._currentPosition = le.bytes.data();
  be.stream._currentPosition = be.bytes.data();
  uint32_t length = 0;
  EXPECT_TRUE(QEXCdrStream_equalPrimitiveSequenceFromStream(&le.stream, &be.stream, &length, 3, QEX_CDR_LONG_TYPE));
  EXPECT_EQ(3u, length);
  // Comparing puts the position back at the start of the sequence, so the next check can use the
  // same streams without a rewind.
  EXPECT_EQ(0, le.offset());
  // Three elements against a maximum of 2: the result is false even though the contents match.
  EXPECT_FALSE(QEXCdrStream_equalPrimitiveSequenceFromStream(&le.stream, &be.stream, &length, 2, QEX_CDR_LONG_TYPE));

  // The array form expects no length word, so both streams are moved past theirs.
  le.stream._currentPosition = le.bytes.data() + 4;
  be.stream._currentPosition = be.bytes.data() + 4;
  EXPECT_TRUE(QEXCdrStream_equalPrimitiveArrayFromStream(&le.stream, &be.stream, 3, QEX_CDR_LONG_TYPE));
  // Offset 15 is the lowest byte of the third big-endian element (4 + 2 x 4 + 3), so the value 3
  // becomes 9.
  be.bytes[15] = 9;
  EXPECT_FALSE(QEXCdrStream_equalPrimitiveArrayFromStream(&le.stream, &be.stream, 3, QEX_CDR_LONG_TYPE));
  // Positions are restored after a mismatch as well as after a match.
  EXPECT_EQ(4, le.offset());
  EXPECT_EQ(4, be.offset());

  // A prefix is not equal.
  Buffer shorter(32, 1);
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&shorter.stream, values, 2, 3, QEX_CDR_LONG_TYPE));
  shorter.stream._currentPosition = shorter.bytes.data();
  le.stream._currentPosition = le.bytes.data();
  // A null length pointer is accepted when the caller does not need the length.
  EXPECT_FALSE(QEXCdrStream_equalPrimitiveSequenceFromStream(&le.stream, &shorter.stream, nullptr, 3,
                                                            QEX_CDR_LONG_TYPE));
}

TEST(CdrCrossStream, ZeroTestsOfStrings) {
  // A string counts as zero if it is null or empty. Length 1 alone is not enough: the single byte
  // has to be 0, so "01 00 00 00 41" is not zero.
  struct Case {
    const char *bytes;
    int narrowZero;
  } cases[] = {{"00 00 00 00", 1}, {"01 00 00 00 00", 1}, {"01 00 00 00 41", 0}, {"02 00 00 00 41 00", 0}};
  for (const Case &c : cases) {
    auto bytes = korvane::test::fromHex(c.bytes);
    QEXCdrStream s;
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(c.narrowZero, QEXCdrStream_equalZeroString(&s)) << c.bytes;
    // The test only looks: the string is still unread afterwards.
    EXPECT_EQ(bytes.data(), s._currentPosition);
  }
  // The wide form of an empty string: length 1 and one 4-byte zero character.
  auto wide = korvane::test::fromHex("01 00 00 00 00 00 00 00");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, wide.data(), 8);
  EXPECT_TRUE(QEXCdrStream_equalZeroWstring(&s));
  auto zeros = korvane::test::fromHex("55 55 00 00 00 00");
  QEXCdrStream_set(&s, zeros.data(), 6);
  // From offset 1 the array of shorts aligns to 2 and skips the 0x55 there. Without that step the
  // fill byte would be read as part of an element.
  s._currentPosition += 1;
  EXPECT_TRUE(QEXCdrStream_equalZeroPrimitiveArray(&s, 2, QEX_CDR_SHORT_TYPE));
}

// The copy reads with one stream's byte order and alignment and writes with the other's. The input
// has padding after its length word and the output has none, so raw bytes could not simply be
// moved across.
TEST(CdrCrossStream, CopySwapsAndPadsEachStreamOnItsOwn) {
  uint64_t values[2] = {0x0102030405060708ull, 0x1112131415161718ull};
  Buffer be(32, 0);
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequence(&be.stream, values, 2, 2, QEX_CDR_LONG_LONG_TYPE));
  be.stream._currentPosition = be.bytes.data();
  Buffer le(40, 1);
  le.stream._currentPosition += 4;  // the output's length word ends 8-aligned: no padding there
  uint32_t length = 0;
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequenceFromStream(&le.stream, &be.stream, &length, 2,
                                                                QEX_CDR_LONG_LONG_TYPE));
  EXPECT_EQ("55 55 55 55 02 00 00 00 08 07 06 05 04 03 02 01 18 17 16 15 14 13 12 11", le.written());
  // The input side took 4 bytes of length, 4 of padding and 16 of elements.
  EXPECT_EQ(24, be.offset());

  Buffer same(32, 0);
  be.stream._currentPosition = be.bytes.data();
  ASSERT_TRUE(QEXCdrStream_serializePrimitiveSequenceFromStream(&same.stream, &be.stream, nullptr, 2,
                                                                QEX_CDR_LONG_LONG_TYPE));
  // With equal byte order and equal start offset the result matches the input byte for byte; the
  // padding matches because both buffers carry the same fill.
  EXPECT_EQ(korvane::test::hexOf(be.bytes.data(), 24), same.written());

  Buffer s1(16), s2(16, 0);
  ASSERT_TRUE(QEXCdrStream_serializeString(&s1.stream, nullptr, 4));
  s1.stream._currentPosition = s1.bytes.data();
  ASSERT_TRUE(QEXCdrStream_serializeStringFromStream(&s2.stream, &s1.stream, 4));
  // A null string stays null through the copy: length 0, not the length 1 of an empty string.
  EXPECT_EQ("00 00 00 00", s2.written());
}

}  // namespace
