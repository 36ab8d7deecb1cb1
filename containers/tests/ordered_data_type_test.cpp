/*
 * Checks ordering, printing, text conversion and binary search for keys made of 32-bit words. One
 * nine-word key structure is handed to functions of different widths, so a case can also show that
 * words beyond a function's width are ignored. The compare functions share one signature, which
 * lets the tests keep them in tables, look them up by key size and pass them to the search.
 * Refused arguments are checked twice: by the returned or unchanged value, and by the message in a
 * log capture created before the call.
 */
#include "containers/ordered_data_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/tests/log_capture.h"

namespace {

// Nine words is the widest key compared here. A narrower function gets the same structure and
// reads its leading words.
struct Words {
  uint32_t w[9];
};

// Words not listed stay zero, so words({7}) is 7 followed by eight zeros. There is no bound check:
// a list of more than nine values would write past the array.
Words words(std::initializer_list<uint32_t> list) {
  Words k{};
  int i = 0;
  for (uint32_t v : list) {
    k.w[i++] = v;
  }
  return k;
}

// The expected result is for fn(a, b). The loop derives the swapped result from it, so a row needs
// only one direction.
struct CompareCase {
  const char *name;
  REDAOrderedDataTypeCompareFunction fn;
  Words a;
  Words b;
  int32_t expected;
};

TEST(OrderedDataTypeTest, WordComparesReturnExactlyMinusOneZeroOne) {
  // Several rows rule out comparing by subtraction. 0x7FFFFFFF minus 0x80000000 wraps to
  // 0xFFFFFFFF, which is -1 as a signed word, although the first operand is the larger. Other rows
  // set the same bits against signed and unsigned functions: 0xFFFFFFFF in word 1 is below 0 for
  // DoubleInt and above it for DoubleUInt. The sequence number rows need both rules at once, a
  // signed high word and an unsigned low word.
  const CompareCase cases[] = {
      {"Int -1 < 1", REDAOrderedDataType_compareInt, words({0xFFFFFFFFu}), words({1}), -1},
      {"UInt 1 < 0xFFFFFFFF", REDAOrderedDataType_compareUInt, words({1}), words({0xFFFFFFFFu}), -1},
      {"UInt far apart", REDAOrderedDataType_compareUInt, words({0xFFFFFFFFu}), words({0}), 1},
      {"UInt equal", REDAOrderedDataType_compareUInt, words({7}), words({7}), 0},
      {"Int far apart", REDAOrderedDataType_compareInt, words({0x7FFFFFFF}), words({0x80000000u}), 1},
      {"DoubleInt signed word 1", REDAOrderedDataType_compareDoubleInt, words({1, 0xFFFFFFFFu}), words({1, 0}), -1},
      {"DoubleUInt word 1", REDAOrderedDataType_compareDoubleUInt, words({1, 0xFFFFFFFFu}), words({1, 0}), 1},
      {"DoubleUInt word 0 wins", REDAOrderedDataType_compareDoubleUInt, words({2, 0}), words({1, 9}), 1},
      {"TripleInt", REDAOrderedDataType_compareTripleInt, words({0, 0, 0x80000000u}), words({0, 0, 0}), -1},
      {"TripleUInt", REDAOrderedDataType_compareTripleUInt, words({0, 0, 0x80000000u}), words({0, 0, 0}), 1},
      {"QuadUInt word 3 only", REDAOrderedDataType_compareQuadUInt, words({5, 5, 5, 1}), words({5, 5, 5, 2}), -1},
      {"QuadUInt word 0 over word 3", REDAOrderedDataType_compareQuadUInt, words({6, 5, 5, 1}),
       words({5, 5, 5, 2}), 1},
      {"QuadUInt equal", REDAOrderedDataType_compareQuadUInt, words({1, 2, 3, 4}), words({1, 2, 3, 4}), 0},
      {"QuadInt", REDAOrderedDataType_compareQuadInt, words({0, 0, 0, 0xFFFFFFFFu}), words({0, 0, 0, 1}), -1},
      {"QuintInt", REDAOrderedDataType_compareQuintInt, words({0, 0, 0, 0, 0xFFFFFFFFu}), words({0, 0, 0, 0, 0}), -1},
      {"QuintUInt word 4", REDAOrderedDataType_compareQuintUInt, words({0, 0, 0, 0, 0xFFFFFFFFu}),
       words({0, 0, 0, 0, 0}), 1},
      {"SextUInt word 5", REDAOrderedDataType_compareSextUInt, words({1, 1, 1, 1, 1, 3}), words({1, 1, 1, 1, 1, 9}),
       -1},
      {"SextUInt ignores word 6", REDAOrderedDataType_compareSextUInt, words({1, 1, 1, 1, 1, 1, 5}),
       words({1, 1, 1, 1, 1, 1, 6}), 0},
      {"NonupleUInt word 8", REDAOrderedDataType_compareNonupleUInt, words({0, 0, 0, 0, 0, 0, 0, 0, 2}),
       words({0, 0, 0, 0, 0, 0, 0, 0, 1}), 1},
      {"SN high -1 < 0", REDAOrderedDataType_compareSequenceNumber, words({0xFFFFFFFFu, 5}), words({0, 0}), -1},
      {"SN low unsigned", REDAOrderedDataType_compareSequenceNumber, words({3, 0xFFFFFFFFu}), words({3, 0}), 1},
      {"SN equal", REDAOrderedDataType_compareSequenceNumber, words({3, 4}), words({3, 4}), 0},
  };
  for (const CompareCase &c : cases) {
    EXPECT_EQ(c.expected, c.fn(&c.a, &c.b)) << c.name;
    // Negation is a valid expectation because results are exactly -1, 0 or 1, and an equal pair
    // stays 0 both ways.
    EXPECT_EQ(-c.expected, c.fn(&c.b, &c.a)) << c.name << " (swapped)";
  }
}

// The function receives the address of a stored pointer value, not the pointer itself, hence &a
// and &b.
TEST(OrderedDataTypeTest, PointerCompareUsesTheWholePointer) {
  // Two handles that differ only in their upper 32 bits must not be equal.
  const uintptr_t a = (static_cast<uintptr_t>(1) << 40) | 0x10;
  // Both values have 0x10 in the low half, while the upper halves are 0x100 and 0x200. A
  // comparison cut to 32 bits would call them equal.
  const uintptr_t b = (static_cast<uintptr_t>(2) << 40) | 0x10;
  // The shifts by 40 need a 64-bit uintptr_t; in a narrower type they would be undefined.
  static_assert(sizeof(uintptr_t) == 8, "64-bit build");
  EXPECT_EQ(-1, REDAOrderedDataType_comparePointer(&a, &b));
  EXPECT_EQ(1, REDAOrderedDataType_comparePointer(&b, &a));
  EXPECT_EQ(0, REDAOrderedDataType_comparePointer(&a, &a));
}

// The pointed-to values 1 and 2 differ, yet the two pointers compare equal because both are
// present. An absent value sorts before a present one.
TEST(OrderedDataTypeTest, PresenceLooksOnlyAtThePointers) {
  int x = 1, y = 2;
  EXPECT_EQ(0, REDAOrderedDataType_comparePresence(nullptr, nullptr));
  EXPECT_EQ(0, REDAOrderedDataType_comparePresence(&x, &y));
  EXPECT_EQ(-1, REDAOrderedDataType_comparePresence(nullptr, &y));
  EXPECT_EQ(1, REDAOrderedDataType_comparePresence(&x, nullptr));
}

TEST(OrderedDataTypeTest, CompareFromSizeAndUnsupported) {
  // Sizes are in bytes and map to unsigned compares of size / 4 words, from 4 bytes (one word) to
  // 24 (six words).
  const struct {
    int32_t size;
    REDAOrderedDataTypeCompareFunction fn;
  } supported[] = {{4, REDAOrderedDataType_compareUInt},      {8, REDAOrderedDataType_compareDoubleUInt},
                   {12, REDAOrderedDataType_compareTripleUInt}, {16, REDAOrderedDataType_compareQuadUInt},
                   {20, REDAOrderedDataType_compareQuintUInt},  {24, REDAOrderedDataType_compareSextUInt}};
  korvane::test::ContainersLogCapture log;
  for (const auto &c : supported) {
    EXPECT_EQ(c.fn, REDAOrderedDataType_defineCompareFromSize(c.size)) << c.size;
  }
  EXPECT_TRUE(log.all().empty());
  // Being a multiple of four is not enough: 28 is refused, and so is 36, although a nine-word
  // compare exists and can be named directly.
  for (int32_t size : {0, 7, 28, 36, -4}) {
    log.clear();
    REDAOrderedDataTypeCompareFunction fn = REDAOrderedDataType_defineCompareFromSize(size);
    // A refused size still yields a callable function rather than null, so a caller cannot detect
    // the failure by a null check.
    EXPECT_EQ(&REDAOrderedDataType_compareUnsupported, fn) << size;
    EXPECT_EQ(1, log.count("REDAOrderedDataType_defineCompareFromSize:!create unsupported size")) << size;
  }
  log.clear();
  const Words a = words({1}), b = words({2});
  // The fallback reports different keys as equal in both directions and logs on each call, which
  // is why two messages are expected below.
  EXPECT_EQ(0, REDAOrderedDataType_compareUnsupported(&a, &b));
  EXPECT_EQ(0, REDAOrderedDataType_compareUnsupported(&b, &a));
  EXPECT_EQ(2, log.count("REDAOrderedDataType_compareUnsupported:NULL REDAOrderedDataType_compare - unsupported size"));
}

TEST(OrderedDataTypeTest, DefineChecksItsArguments) {
  REDAOrderedDataType t;
  REDAOrderedDataType_define(&t, 16, 4, REDAOrderedDataType_compareQuadUInt, REDAOrderedDataType_printQuadUInt);
  EXPECT_EQ(16, t.size);
  EXPECT_EQ(4, t.alignment);
  EXPECT_EQ(&REDAOrderedDataType_compareQuadUInt, t.compareFnc);
  EXPECT_EQ(&REDAOrderedDataType_printQuadUInt, t.printFnc);
  korvane::test::ContainersLogCapture log;
  // A refused definition must leave the earlier one whole: size stays 16 and the compare function
  // stays in place.
  REDAOrderedDataType_define(&t, -1, 8, nullptr, nullptr);
  EXPECT_EQ(16, t.size);
  EXPECT_EQ(&REDAOrderedDataType_compareQuadUInt, t.compareFnc);
  EXPECT_TRUE(log.contains("REDAOrderedDataType_define:!precondition: size < 0"));
  REDAOrderedDataType_define(nullptr, 4, 4, nullptr, nullptr);
  EXPECT_TRUE(log.contains("REDAOrderedDataType_define:!precondition: dataType == ((void *)0)"));
  // Zero is the lowest size accepted, since the check refuses only negative values.
  REDAOrderedDataType_define(&t, 0, 1, nullptr, nullptr);
  EXPECT_EQ(0, t.size);
}

// Each indent level adds three spaces, so indent 2 puts six before "guid". A null description
// drops the name together with its colon. The expected texts also pin the mixed letter case: from
// three words up, the first word prints as 0xab and the following ones as 0XCD.
TEST(OrderedDataTypeTest, PrintFormats) {
  korvane::test::ContainersLogCapture log;
  const Words k = words({0xab, 0xcd, 0xef, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc});
  const struct {
    REDAOrderedDataTypePrintFunction fn;
    const char *desc;
    int32_t indent;
    const char *expected;
  } cases[] = {
      {REDAOrderedDataType_printUInt, "key", 0, "key: 0XAB\n"},
      {REDAOrderedDataType_printDoubleUInt, nullptr, 1, "   0XAB,0XCD\n"},
      {REDAOrderedDataType_printTripleUInt, "k", 0, "k: 0xab, 0XCD, 0XEF\n"},
      {REDAOrderedDataType_printQuadUInt, "guid", 2, "      guid: 0xab, 0XCD, 0XEF, 0X12\n"},
      {REDAOrderedDataType_printQuintUInt, nullptr, 0, "0xab, 0XCD, 0XEF, 0X12, 0X34\n"},
      {REDAOrderedDataType_printNonupleUInt, nullptr, 0,
       "0xab, 0XCD, 0XEF, 0X12, 0X34, 0X56, 0X78, 0X9A, 0XBC\n"},
  };
  for (const auto &c : cases) {
    log.clear();
    c.fn(&k, c.desc, c.indent);
    EXPECT_EQ(c.expected, log.text());
  }
}

// The required size is 11 bytes a word: two for the 0X prefix, eight digits, and one for a comma
// or the terminator. Three words at full width take 32 characters plus the terminator, exactly 33.
// The requirement depends on the width and not on the value, so short texts such as
// "0XFFFFFFFF,0X10" still need 22 bytes.
TEST(OrderedDataTypeTest, ToStringNeedsTheFullTextSize) {
  const Words k = words({0xFFFFFFFFu, 0x10, 0, 0xA, 0xB, 1, 2, 3, 4});
  const struct {
    char *(*fn)(const void *, REDABuffer *);
    int32_t size;
    const char *expected;
  } cases[] = {
      {REDAOrderedDataType_toStringUInt, 11, "0XFFFFFFFF"},
      {REDAOrderedDataType_toStringDoubleUInt, 22, "0XFFFFFFFF,0X10"},
      {REDAOrderedDataType_toStringTripleUInt, 33, "0xFFFFFFFF,0x00000010,0x00000000"},
      {REDAOrderedDataType_toStringQuadUInt, 44, "0XFFFFFFFF,0X10,0,0XA"},
      {REDAOrderedDataType_toStringQuintUInt, 55, "0XFFFFFFFF,0X10,0,0XA,0XB"},
      {REDAOrderedDataType_toStringNonupleUInt, 99, "0XFFFFFFFF,0X10,0,0XA,0XB,0X1,0X2,0X3,0X4"},
  };
  for (const auto &c : cases) {
    // The 128 bytes exceed the largest size, 99, so the byte just past the declared buffer can be
    // read to detect an overrun.
    std::vector<char> storage(128, '#');
    // One byte too few must fail before anything is written: the result is null, the length is
    // unchanged and the first filler byte survives.
    REDABuffer small = {c.size - 1, storage.data()};
    EXPECT_EQ(nullptr, c.fn(&k, &small)) << c.size;
    EXPECT_EQ(c.size - 1, small.length);
    EXPECT_EQ('#', storage[0]);
    REDABuffer buffer = {c.size, storage.data()};
    EXPECT_EQ(storage.data(), c.fn(&k, &buffer)) << c.size;
    EXPECT_STREQ(c.expected, storage.data());
    EXPECT_EQ(c.size, buffer.length);  // the text size, not the length written
    EXPECT_EQ('#', storage[c.size]);   // nothing written past the buffer
  }
}

int32_t compareInts(const void *a, const void *b) { return REDAOrderedDataType_compareInt(a, b); }

TEST(OrderedDataTypeTest, BinarySearchFindsEveryElementAndNothingElse) {
  const int32_t one[] = {5};
  const int32_t key5 = 5, key4 = 4, key6 = 6;
  // An empty array, a null key, a null array and a negative count all give null, the same result
  // as a key that is not found.
  EXPECT_EQ(nullptr, REDAOrderedDataType_binarySearch(&key5, one, 0, sizeof(int32_t), compareInts));
  EXPECT_EQ(&one[0], REDAOrderedDataType_binarySearch(&key5, one, 1, sizeof(int32_t), compareInts));
  EXPECT_EQ(nullptr, REDAOrderedDataType_binarySearch(&key4, one, 1, sizeof(int32_t), compareInts));
  EXPECT_EQ(nullptr, REDAOrderedDataType_binarySearch(&key6, one, 1, sizeof(int32_t), compareInts));
  EXPECT_EQ(nullptr, REDAOrderedDataType_binarySearch(nullptr, one, 1, sizeof(int32_t), compareInts));
  EXPECT_EQ(nullptr, REDAOrderedDataType_binarySearch(&key5, nullptr, 1, sizeof(int32_t), compareInts));
  EXPECT_EQ(nullptr, REDAOrderedDataType_binarySearch(&key5, one, -3, sizeof(int32_t), compareInts));

  // Records of 16-byte keys with a payload: elementSize steps over the whole record.
  struct Record {
    // The key comes first because the compare function reads from the start of the element. It
    // looks at the first 16 bytes, and the remaining words stay zero.
    Words key;
    int payload;
  };
  std::vector<Record> records;
  for (uint32_t i = 0; i < 37; ++i) {
    // The search needs ascending keys. Record 9 has the key {0, 0, 0, 18} and record 10 has {1, 0,
    // 0, 0}, which is larger because word 0 decides first.
    records.push_back({words({i / 10, 0, 0, (i % 10) * 2}), static_cast<int>(i)});
  }
  for (uint32_t i = 0; i < 37; ++i) {
    const Words present = words({i / 10, 0, 0, (i % 10) * 2});
    // Stored last words are even, so an odd one is never present. For i = 19 the key {1, 0, 0, 19}
    // falls between two records; for i = 36 the key {3, 0, 0, 13} lies past the last one.
    const Words absent = words({i / 10, 0, 0, (i % 10) * 2 + 1});
    void *found = REDAOrderedDataType_binarySearch(&present, records.data(), 37, sizeof(Record),
                                                   REDAOrderedDataType_compareQuadUInt);
    ASSERT_NE(nullptr, found) << i;
    EXPECT_EQ(static_cast<int>(i), static_cast<Record *>(found)->payload);
    EXPECT_EQ(nullptr, REDAOrderedDataType_binarySearch(&absent, records.data(), 37, sizeof(Record),
                                                        REDAOrderedDataType_compareQuadUInt))
        << i;
  }
}

}  // namespace
