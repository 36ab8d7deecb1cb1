// Serialized sizes of arrays and sequences of strings and of non-primitive elements.
#include "types/serialized_size.h"

#include <gtest/gtest.h>

#include "types/tests/type_code_builder.h"

namespace {

// Checks the size helpers against sizes worked out by hand, with small element callbacks standing
// in for real type plug-ins. Each callback uses pad4 to count the bytes up to the next multiple of
// 4, then adds its data, so an expected sum shows where padding falls between elements. Failures
// are checked twice where a message matters: by the 0 result, and by the condition text in a log
// capture that must be created before the call.
uint32_t pad4(uint32_t x) { return (4 - (x & 3)) & 3; }

// Counts the calls of fiveBytes, which has no parameter to carry a counter. It lives across tests
// and calls, so it is set to 0 before each count that is checked.
int g_calls = 0;

// An element of pad4 + 5 bytes (a length word and one octet) from any alignment.
uint32_t fiveBytes(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t alignment) {
  ++g_calls;
  // From alignment 0 this gives 5, from 5 it gives 3 + 5 = 8: the size depends on where the
  // element starts, so a plain product of length and size would be wrong.
  return pad4(alignment) + 5;
}
uint32_t fiveBytesEx(PRESTypePluginEndpointData, void *param, int, QEXEncapsulationId, uint32_t alignment) {
  // The counter arrives through the opaque pointer, so a right count also shows that the pointer
  // came through unchanged.
  ++*static_cast<int *>(param);
  return pad4(alignment) + 5;
}
// A sample's size is its own first byte's value, after 4-alignment.
uint32_t sampleSize(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t alignment, const void *sample) {
  return pad4(alignment) + *static_cast<const uint8_t *>(sample);
}
// Two of these already add up to 2^32, one more than the largest 32-bit result.
uint32_t huge(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t, const void *) { return 0x80000000u; }
uint32_t hugeMax(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t) { return 0x10000000u; }

TEST(SerializedSize, StringMaximumsGolden) {
  // Each string takes 4 length bytes and 6 characters. The ends fall at 10, 22 and 34, with 2
  // bytes of padding before the second and third; nothing is padded after the last.
  EXPECT_EQ(34u, QEXCdrType_getStringArrayMaxSizeSerialized(0, 3, 6, QEX_CDR_CHAR_TYPE));
  // A wide character takes 4 bytes, so each string is 4 + 3 * 4 = 16 and no padding is needed.
  EXPECT_EQ(32u, QEXCdrType_getStringArrayMaxSizeSerialized(0, 2, 3, QEX_CDR_WCHAR_TYPE));
  // From 2, the strings end at 14 and 26; the result is the distance from the start, 26 - 2 = 24,
  // not the end position.
  EXPECT_EQ(24u, QEXCdrType_getStringArrayMaxSizeSerialized(2, 2, 6, QEX_CDR_CHAR_TYPE));
  // 3 bytes of padding and the length word reach 8, then two strings of 8 bytes reach 24, and 24 -
  // 1 = 23.
  EXPECT_EQ(23u, QEXCdrType_getStringSequenceMaxSizeSerialized(1, 2, 4, QEX_CDR_CHAR_TYPE));
  EXPECT_EQ(4u, QEXCdrType_getStringSequenceMaxSizeSerialized(0, 0, 1, QEX_CDR_CHAR_TYPE));
  // The length word, eight strings of 261 bytes padded to 264, and a last one without padding: 4 +
  // 2112 + 261.
  EXPECT_EQ(2377u, QEXCdrType_getStringSequenceMaxSizeSerialized(0, 9, 257, QEX_CDR_CHAR_TYPE));
  tctest::LogCapture log;
  EXPECT_EQ(0u, QEXCdrType_getStringArrayMaxSizeSerialized(0, 0, 6, QEX_CDR_CHAR_TYPE));
  // Length 0 and a failure both return 0; the empty log is what tells the valid empty array from
  // an error.
  EXPECT_TRUE(log.all().empty());
  EXPECT_EQ(0u, QEXCdrType_getStringArrayMaxSizeSerialized(0, 3, 0, QEX_CDR_CHAR_TYPE));
  EXPECT_TRUE(log.contains("maximumStringLength <1"));
  EXPECT_EQ(0u, QEXCdrType_getStringSequenceMaxSizeSerialized(0, 2, 4, QEX_CDR_OCTET_TYPE));
  EXPECT_TRUE(log.contains("type!=QEX_CDR_WCHAR_TYPE && type!=QEX_CDR_CHAR_TYPE"));
  // Past 32 bits: a failure, not a wrapped number.
  EXPECT_EQ(0u, QEXCdrType_getStringArrayMaxSizeSerialized(0, 100000, 65536, QEX_CDR_WCHAR_TYPE));
  EXPECT_EQ(0u, QEXCdrType_getStringSequenceMaxSizeSerialized(0, 0xFFFFFFFFu, 257, QEX_CDR_CHAR_TYPE));
}

TEST(SerializedSize, StringCurrentSizes) {
  const char *strings[] = {"ab", ""};
  // "ab" takes 4 + 3 bytes with its terminator, then 1 of padding, then 4 + 1 for the empty
  // string.
  EXPECT_EQ(13u, QEXCdrType_getStringArraySerializedSize(0, 2, strings, QEX_CDR_CHAR_TYPE));
  EXPECT_EQ(4u + 13u, QEXCdrStream_getStringSequenceSerializedSize(0, strings, 2, QEX_CDR_CHAR_TYPE));
  const QEXCdrWchar w[] = {'x', 'y', 0};
  const QEXCdrWchar *wide[] = {w};
  EXPECT_EQ(1u + 4u + 12u, QEXCdrType_getStringArraySerializedSize(3, 1, wide, QEX_CDR_WCHAR_TYPE));
  const char *null = nullptr;
  const char *ab = "ab";
  const void *holders[] = {&ab, &null};
  // A holder that points to a null string is valid and counts as a bare length word of 4 bytes,
  // without a terminator. The wide form below counts 8 for the same case.
  EXPECT_EQ(7u + 1u + 4u, QEXCdrType_getStringPointerArraySerializedSize(0, 2, holders, QEX_CDR_CHAR_TYPE));
  const QEXCdrWchar *nullWide = nullptr;
  const void *wideHolders[] = {&nullWide};
  EXPECT_EQ(8u, QEXCdrType_getStringPointerArraySerializedSize(0, 1, wideHolders, QEX_CDR_WCHAR_TYPE));
  EXPECT_EQ(4u + 7u + 1u + 4u, QEXCdrStream_getStringPointerSequenceSerializedSize(0, holders, 2, QEX_CDR_CHAR_TYPE));
  tctest::LogCapture log;
  // Here the holder itself is null, which fails, unlike a holder whose string is null.
  const void *missing[] = {&ab, nullptr};
  EXPECT_EQ(0u, QEXCdrType_getStringPointerArraySerializedSize(0, 2, missing, QEX_CDR_CHAR_TYPE));
  EXPECT_TRUE(log.contains("charStringPtr == ((void *)0)"));
  const char *withNull[] = {"ab", nullptr};
  EXPECT_EQ(0u, QEXCdrType_getStringArraySerializedSize(0, 2, withNull, QEX_CDR_CHAR_TYPE));
  EXPECT_TRUE(log.contains("((const QEXCdrChar **)in)[i] == ((void *)0)"));
  // The null check comes before the length counts, so even an array of length 0 needs a non-null
  // pointer.
  EXPECT_EQ(0u, QEXCdrType_getStringArraySerializedSize(0, 0, nullptr, QEX_CDR_CHAR_TYPE));
  EXPECT_TRUE(log.contains("in == ((void *)0) || (type!=QEX_CDR_WCHAR_TYPE && type!=QEX_CDR_CHAR_TYPE)"));
  EXPECT_EQ(0u, QEXCdrType_getStringArraySerializedSize(0, 1, strings, QEX_CDR_OCTET_TYPE));
}

TEST(SerializedSize, NonPrimitiveMaximumsExtrapolateOnePeriod) {
  g_calls = 0;
  // The first element takes 5 bytes and the other 999 take 8 each: 5 + 7992 = 7997. Two callback
  // calls are enough, as the sizes repeat once the start alignment does.
  EXPECT_EQ(7997u, QEXCdrType_getNonPrimitiveArrayMaxSizeSerialized(0, 1000, &fiveBytes, 0, 0, nullptr));
  EXPECT_EQ(2, g_calls);
  int exCalls = 0;
  EXPECT_EQ(7997u, QEXCdrType_getNonPrimitiveArrayMaxSizeSerializedEx(&exCalls, 0, 1000, &fiveBytesEx, 0, 0, nullptr));
  EXPECT_EQ(2, exCalls);
  g_calls = 0;
  EXPECT_EQ(0u, QEXCdrType_getNonPrimitiveArrayMaxSizeSerialized(0, 0, &fiveBytes, 0, 0, nullptr));
  EXPECT_EQ(0, g_calls);
  EXPECT_EQ(4u, QEXCdrType_getNonPrimitiveSequenceMaxSizeSerialized(0, 0, &fiveBytes, 0, 0, nullptr));
  // From ca 1: 3 bytes of padding and the length, then 1000 elements from 4 (5, then 8 each).
  EXPECT_EQ(7u + 7997u, QEXCdrType_getNonPrimitiveSequenceMaxSizeSerialized(1, 1000, &fiveBytes, 0, 0, nullptr));
  exCalls = 0;
  EXPECT_EQ(4u + 7997u, QEXCdrType_getNonPrimitiveSequenceMaxSizeSerializedEx(&exCalls, 0, 1000, &fiveBytesEx, 0, 0, nullptr));
  // Past 32 bits: 0, not a wrapped sum.
  EXPECT_EQ(0u, QEXCdrType_getNonPrimitiveArrayMaxSizeSerialized(0, 100, &hugeMax, 0, 0, nullptr));
  EXPECT_EQ(0u, QEXCdrType_getNonPrimitiveSequenceMaxSizeSerialized(0, 100, &hugeMax, 0, 0, nullptr));
  tctest::LogCapture log;
  EXPECT_EQ(0u, QEXCdrType_getNonPrimitiveArrayMaxSizeSerialized(0, 3, nullptr, 0, 0, nullptr));
  EXPECT_TRUE(log.contains("getSerializedSampleMaxSizeFunction == ((void *)0)"));
}

TEST(SerializedSize, NonPrimitiveCurrentSizesAndFailingArrays) {
  const uint8_t samples[] = {3, 6, 1};
  // The element size of 1 is the step between samples in memory, while the callback reads the
  // serialized size from each byte. The elements end at 3, 10 and 13.
  EXPECT_EQ(3u + 1u + 6u + 2u + 1u, QEXCdrType_getNonPrimitiveArraySerializedSize(0, 3, 1, &sampleSize, 0, 0, samples, nullptr));
  EXPECT_EQ(4u + 3u + 1u + 6u + 2u + 1u,
            QEXCdrStream_getNonPrimitiveSequenceSerializedSize(0, 3, 1, &sampleSize, 0, 0, samples, nullptr));
  // The pointers reverse the first two samples, so the sum shows that sizes follow the pointer
  // order and not the order in memory.
  const void *pointers[] = {&samples[1], &samples[0]};
  EXPECT_EQ(6u + 2u + 3u, QEXCdrStream_getNonPrimitivePointerArraySerializedSize(0, 2, 1, &sampleSize, 0, 0, pointers, nullptr));
  EXPECT_EQ(4u + 6u + 2u + 3u,
            QEXCdrStream_getNonPrimitivePointerSequenceSerializedSize(0, 2, 1, &sampleSize, 0, 0, pointers, nullptr));
  // An empty sequence without an array is just its length; the array form refuses a null array.
  EXPECT_EQ(3u + 4u, QEXCdrStream_getNonPrimitiveSequenceSerializedSize(1, 0, 1, &sampleSize, 0, 0, nullptr, nullptr));
  tctest::LogCapture log;
  EXPECT_EQ(0u, QEXCdrType_getNonPrimitiveArraySerializedSize(0, 0, 1, &sampleSize, 0, 0, nullptr, nullptr));
  EXPECT_TRUE(log.contains("in == ((void *)0) || getSerializedSampleSizeFunction == ((void *)0)"));
  // A failing array fails the sequence that holds it: its length bytes alone would size a buffer
  // too small for the elements.
  const void *withNull[] = {&samples[0], nullptr};
  EXPECT_EQ(0u, QEXCdrStream_getNonPrimitivePointerArraySerializedSize(0, 2, 1, &sampleSize, 0, 0, withNull, nullptr));
  EXPECT_TRUE(log.contains("in[i] == ((void *)0)"));
  EXPECT_EQ(0u, QEXCdrStream_getNonPrimitivePointerSequenceSerializedSize(0, 2, 1, &sampleSize, 0, 0, withNull, nullptr));
  const char *strings[] = {"ab", nullptr};
  EXPECT_EQ(0u, QEXCdrStream_getStringSequenceSerializedSize(0, strings, 2, QEX_CDR_CHAR_TYPE));
  const char *ab = "ab";
  const void *holders[] = {&ab, nullptr};
  EXPECT_EQ(0u, QEXCdrStream_getStringPointerSequenceSerializedSize(0, holders, 2, QEX_CDR_CHAR_TYPE));
  // Elements whose sizes pass 32 bits fail the array and the sequence.
  EXPECT_EQ(0u, QEXCdrType_getNonPrimitiveArraySerializedSize(0, 3, 1, &huge, 0, 0, samples, nullptr));
  EXPECT_EQ(0u, QEXCdrStream_getNonPrimitiveSequenceSerializedSize(0, 3, 1, &huge, 0, 0, samples, nullptr));
}

}  // namespace
