// Arrays and sequences of constructed elements.
#include "cdr/nonprimitive_collection.h"

#include <gtest/gtest.h>

#include <vector>

#include "cdr/fuzz/cdr_decoders.h"
#include "cdr/tests/cdr_test_util.h"

using cdrtest::Buffer;

namespace {

// Checks sequences whose elements are handled by a function passed in: writing them, reading them
// back, skipping them and computing the memory they take once read. writeFirstWord records the
// element addresses it receives in the shared g_calls, so the first test can check the stride as
// well as the bytes. The round-trip test runs its passes over one buffer and must move the stream
// back to the start before each new pass. The last test feeds hand-written bytes to the size and
// skip functions.
struct Calls {
  std::vector<const void *> elements;
};
// Shared by the whole file, so a test that counts calls must clear it first and check the count
// before serializing anything else.
Calls g_calls;

// Writes one 4-byte value per element: the element's first word.
int writeFirstWord(void *, const void *element, QEXCdrStream *s, int, QEXEncapsulationId, int, void *) {
  // Recorded before the space check, so an element that fails to fit is listed too.
  g_calls.elements.push_back(element);
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return 0;
  QEXCdrStream_serialize4ByteFast(s, element);
  return 1;
}

TEST(CdrNonPrimitive, SequenceCallsTheElementFunctionPerElement) {
  g_calls.elements.clear();
  uint64_t elements[2] = {0x11, 0x22};
  Buffer b(32);
  ASSERT_TRUE(QEXCdrStream_serializeNonPrimitiveSequence(&b.stream, elements, 2, 2, 8, &writeFirstWord, 0, 0, 1,
                                                         nullptr, nullptr));
  // The count 2 comes first, then the low four bytes of each 8-byte element: the stride is 8 in
  // memory but 4 on the wire.
  EXPECT_EQ("02 00 00 00 11 00 00 00 22 00 00 00", b.written());
  ASSERT_EQ(2u, g_calls.elements.size());
  EXPECT_EQ(8, static_cast<const char *>(g_calls.elements[1]) - static_cast<const char *>(g_calls.elements[0]));

  korvane::test::LogCapture log;
  uint64_t ten[10] = {};
  Buffer c(64);
  EXPECT_FALSE(QEXCdrStream_serializeNonPrimitiveSequence(&c.stream, ten, 10, 9, 8, &writeFirstWord, 0, 0, 1,
                                                          nullptr, nullptr));
  // An oversized length is refused before even the count is written.
  EXPECT_EQ(0, c.offset());
  EXPECT_TRUE(log.contains("sequence length (10) exceeds maximum (9)"));

  const void *pointers[2] = {&elements[0], nullptr};
  Buffer p(32);
  EXPECT_FALSE(QEXCdrStream_serializeNonPrimitivePointerSequence(&p.stream, pointers, 2, 2, &writeFirstWord, 0, 0,
                                                                 1, nullptr, nullptr));
  // The null second pointer fails the call, but the count and the first element stay in the
  // buffer; a caller that needs the old position must restore it.
  EXPECT_EQ("02 00 00 00 11 00 00 00", p.written());
}

TEST(CdrNonPrimitive, ElementsWithStringsRoundTripAndSkip) {
  using cdrfuzz::Element;
  Element in[3] = {{1, const_cast<char *>("sugar")}, {2, const_cast<char *>("")}, {3, const_cast<char *>("milk")}};
  for (uint8_t endian = 0; endian <= 1; ++endian) {
    Buffer b(128, endian);
    ASSERT_TRUE(QEXCdrStream_serializeNonPrimitiveSequence(&b.stream, in, 3, 3, sizeof(Element),
                                                           &cdrfuzz::serializeElement, 0, 0, 1, nullptr, nullptr));
    // End of the written sequence, which the skip below must reach exactly.
    int32_t written = b.offset();
    b.stream._currentPosition = b.bytes.data();
    Element out[3] = {};
    uint32_t length = 0;
    ASSERT_TRUE(QEXCdrStream_deserializeNonPrimitiveSequece(&b.stream, out, &length, 3, sizeof(Element),
                                                            &cdrfuzz::deserializeElement, 0, 1, nullptr, nullptr));
    EXPECT_EQ(3u, length);
    EXPECT_EQ(3, out[2].id);
    EXPECT_STREQ("milk", out[2].name);
    cdrfuzz::freeElements(out, 3);

    b.stream._currentPosition = b.bytes.data();
    Element two[2] = {};
    EXPECT_FALSE(QEXCdrStream_deserializeNonPrimitiveSequece(&b.stream, two, &length, 2, sizeof(Element),
                                                             &cdrfuzz::deserializeElement, 0, 1, nullptr, nullptr));
    EXPECT_EQ(3u, length);  // reported before the maximum check

    b.stream._currentPosition = b.bytes.data();
    ASSERT_TRUE(QEXCdrStream_skipNonPrimitiveSequence(&b.stream, &length, sizeof(Element), &cdrfuzz::skipElement, 0,
                                                      1, nullptr, nullptr));
    EXPECT_EQ(written, b.offset());

    // Deserialized size: the element array padded to 8 from the caller's alignment, plus each
    // element's string storage.
    b.stream._currentPosition = b.bytes.data();
    uint32_t size = 0;
    ASSERT_TRUE(QEXCdrStream_getNonPrimitiveSequenceDeserializedSize(nullptr, &size, &cdrfuzz::elementDeserializedSize,
                                                                     sizeof(Element), 4, &b.stream, nullptr));
    // Starting at alignment 4, 4 bytes of padding reach 8. The strings add their terminators:
    // "sugar" takes 6, the empty one 1 and "milk" 5.
    EXPECT_EQ(4u + 3 * sizeof(Element) + 6 + 1 + 5, size);
  }
}

// Reports no extra storage but still consumes one octet, because the size is found by walking the
// serialized elements.
int noExtra(void *, uint32_t *size, int, int, uint32_t, int, QEXCdrStream *s, void *) {
  *size = 0;
  return QEXCdrStream_skipPrimitiveArray(s, 1, QEX_CDR_OCTET_TYPE);
}

TEST(CdrNonPrimitive, DeserializedSizeEdgeCases) {
  auto three = korvane::test::fromHex("03 00 00 00 01 02 03");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, three.data(), static_cast<int32_t>(three.size()));
  // A nonzero start shows that the result is assigned, not added to.
  uint32_t size = 99;
  ASSERT_TRUE(QEXCdrStream_getNonPrimitiveSequenceDeserializedSize(nullptr, &size, &noExtra, 8, 4, &s, nullptr));
  // 4 bytes of padding from alignment 4 to 8, plus 3 elements of 8 bytes.
  EXPECT_EQ(28u, size);
  auto empty = korvane::test::fromHex("00 00 00 00");
  QEXCdrStream_set(&s, empty.data(), 4);
  ASSERT_TRUE(QEXCdrStream_getNonPrimitiveSequenceDeserializedSize(nullptr, &size, &noExtra, 8, 4, &s, nullptr));
  // An empty sequence needs no array, so the padding is not counted either.
  EXPECT_EQ(0u, size);
  // A count that the remaining bytes cannot carry, or whose array size leaves 32 bits, is refused.
  auto hostile = korvane::test::fromHex("ff ff ff 7f 00 00 00 00");
  QEXCdrStream_set(&s, hostile.data(), 8);
  // 0x7fffffff elements of 0x10000 bytes come to nearly 2^47, far beyond 32 bits.
  EXPECT_FALSE(QEXCdrStream_getNonPrimitiveSequenceDeserializedSize(nullptr, &size, &noExtra, 0x10000, 0, &s, nullptr));
  QEXCdrStream_set(&s, hostile.data(), 8);
  uint32_t length = 0;
  EXPECT_FALSE(QEXCdrStream_skipNonPrimitiveSequence(&s, &length, 8, &cdrfuzz::skipElement, 0, 1, nullptr, nullptr));
  // The count read from the stream is reported even though the skip fails, so a length alone does
  // not mean success.
  EXPECT_EQ(0x7fffffffu, length);
}

}  // namespace
