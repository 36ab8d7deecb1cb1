/*
 * Runs the bounded copy, tokenizing, UTF-8, surrogate, formatting and number helpers on fixed
 * inputs and compares both the return value and the bytes left in the output. Several tests walk a
 * table, so a new case is often just a new row. Sizes differ in meaning between helpers: copying
 * and concatenation take a maximum length without the terminator, while formatting and the
 * delimited join take a total size that includes it. A LogCapture is created before the calls
 * whose messages a test checks.
 */
#include "platform/string_utility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/tests/log_capture.h"

namespace {

using korvane::test::LogCapture;

// One row for the four copy and concatenation functions; concatenate and n together select which
// of them runs.
struct BoundedCase {
  const char *name;
  const char *initial;  // existing text for the concatenations
  const char *source;
  // Counts characters without the terminator, so the function may use maxLength + 1 bytes.
  size_t maxLength;
  size_t n;             // SIZE_MAX: the form without n
  bool concatenate;
  const char *expected;
  // Tells which return value is due: the buffer when the text fits, nullptr when it was cut.
  // Stopping at n is not a cut: "abcdef" with n = 2 gives "ab" and still fits, while n = 5 with
  // room for 3 gives "abc" and nullptr.
  bool fits;
};

TEST(StringUtility, BoundedCopyAndConcatenation) {
  const BoundedCase cases[] = {
      {"copy fits", "", "abc", 3, SIZE_MAX, false, "abc", true},
      {"copy cut", "", "abcd", 3, SIZE_MAX, false, "abc", false},
      {"copy empty", "", "", 0, SIZE_MAX, false, "", true},
      {"copy into zero", "", "a", 0, SIZE_MAX, false, "", false},
      {"ncopy takes n", "", "abcdef", 10, 2, false, "ab", true},
      {"ncopy cut", "", "abcdef", 3, 5, false, "abc", false},
      {"cat fits", "abc", "de", 5, SIZE_MAX, true, "abcde", true},
      {"cat cut", "abc", "def", 5, SIZE_MAX, true, "abcde", false},
      {"ncat takes n", "ab", "cdef", 10, 1, true, "abc", true},
      {"cat on full", "abcde", "", 5, SIZE_MAX, true, "abcde", true},
  };
  for (const BoundedCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A guard byte after the buffer of maxLength + 1 bytes catches any write past it.
    std::vector<char> buffer(c.maxLength + 2, 'Z');
    // Gives the concatenations their existing text and the copies an empty string. The initial
    // text must be no longer than maxLength, or this copy would itself overwrite the guard byte.
    std::memcpy(buffer.data(), c.initial, std::strlen(c.initial) + 1);
    char *r;
    if (c.concatenate) {
      r = c.n == SIZE_MAX ? QEXOsapiUtility_strcat(buffer.data(), c.maxLength, c.source)
                          : QEXOsapiUtility_strncat(buffer.data(), c.maxLength, c.source, c.n);
    } else {
      r = c.n == SIZE_MAX ? QEXOsapiUtility_strcpy(buffer.data(), c.maxLength, c.source)
                          : QEXOsapiUtility_strncpy(buffer.data(), c.maxLength, c.source, c.n);
    }
    EXPECT_EQ(c.fits ? buffer.data() : nullptr, r);
    EXPECT_STREQ(c.expected, buffer.data());
    // With maxLength 3 the buffer has 5 bytes: indexes 0 to 3 for text and terminator, index 4 for
    // the guard.
    EXPECT_EQ('Z', buffer[c.maxLength + 1]);
  }
}

TEST(StringUtility, ConcatenationLooksForTheEndWithinTheBufferOnly) {
  // No terminator within maximum length + 1 characters: nothing more is appended and the text
  // is cut at the maximum length.
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(nullptr, QEXOsapiUtility_strcat(buffer, 3, "y"));
  // The memset left no terminator in the buffer, so this comparison relies on the call having
  // written one at index 3.
  EXPECT_STREQ("xxx", buffer);
  // Index 4 is the first byte past the 3 + 1 the call may touch.
  EXPECT_EQ('x', buffer[4]);
}

TEST(StringUtility, TokenizerIsReentrant) {
  // Leading, doubled and trailing commas are all present: runs of delimiters are skipped and yield
  // no empty tokens, so only "a" and "b" come out.
  char text[] = ",,a,,b,";
  char *cursor = nullptr;
  char *t1 = QEXOsapiUtility_strtok(text, ",", &cursor);
  ASSERT_NE(nullptr, t1);
  EXPECT_STREQ("a", t1);
  // A second tokenizer runs in between on its own cursor.
  char other[] = "x y";
  char *cursor2 = nullptr;
  EXPECT_STREQ("x", QEXOsapiUtility_strtok(other, " ", &cursor2));
  // A null text continues from the cursor, the only place where the position is kept between
  // calls.
  char *t2 = QEXOsapiUtility_strtok(nullptr, ",", &cursor);
  ASSERT_NE(nullptr, t2);
  EXPECT_STREQ("b", t2);
  EXPECT_EQ(nullptr, QEXOsapiUtility_strtok(nullptr, ",", &cursor));
  // Asking again after the end still gives nullptr; the cursor does not wrap round to the start.
  EXPECT_EQ(nullptr, QEXOsapiUtility_strtok(nullptr, ",", &cursor));
  // The second cursor still stands after "x", although the first tokenizer has run to its end
  // meanwhile.
  EXPECT_STREQ("y", QEXOsapiUtility_strtok(nullptr, " ", &cursor2));

  char only[] = ",,,";
  // Passing a text starts afresh, so the exhausted cursor can be reused. A text of delimiters
  // alone has no token.
  EXPECT_EQ(nullptr, QEXOsapiUtility_strtokInternal(only, ",", &cursor));
}

TEST(StringUtility, Trim) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {{"   ", ""}, {" x ", "x"}, {"\t\r\n\v\fa b\n", "a b"}, {"", ""}, {"x", "x"}};
  for (const auto &c : cases) {
    std::string s = c.in;
    // The trim function takes modifiable text, so the literal is copied and terminated by hand.
    // The result is read through the returned pointer, which need not be the start of the buffer.
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back('\0');
    EXPECT_STREQ(c.out, QEXOsapiUtility_trim(buf.data())) << '"' << c.in << '"';
  }
}

TEST(StringUtility, DelimitedString) {
  LogCapture log;
  char buffer[8];
  const char *ab[] = {"ab"};
  // The delimiter follows the last element too: "ab", ';' and the terminator need exactly the 4
  // bytes given.
  ASSERT_TRUE(QEXOsapiUtility_stringArrayToDelimitedString(buffer, 4, ';', ab, 1));
  EXPECT_STREQ("ab;", buffer);

  const char *two[] = {"a", "b"};
  ASSERT_TRUE(QEXOsapiUtility_stringArrayToDelimitedString(buffer, 8, ',', two, 2));
  EXPECT_STREQ("a,b,", buffer);

  const char *abc[] = {"abc"};
  // "abc", ';' and the terminator need 5 bytes, one more than available.
  EXPECT_FALSE(QEXOsapiUtility_stringArrayToDelimitedString(buffer, 4, ';', abc, 1));
  EXPECT_EQ(1, log.count("available space 4 < 5"));
  log.clear();
  const char *abcd[] = {"abcd"};
  // In full this would need 6 bytes, yet the message again says 5, which is the element and a
  // terminator without the delimiter. The figure is therefore not the total need.
  EXPECT_FALSE(QEXOsapiUtility_stringArrayToDelimitedString(buffer, 4, ';', abcd, 1));
  EXPECT_EQ(1, log.count("available space 4 < 5"));

  // With a count of zero the array may be null, and one byte is enough for the empty result.
  EXPECT_TRUE(QEXOsapiUtility_stringArrayToDelimitedString(buffer, 1, ';', nullptr, 0));
  EXPECT_STREQ("", buffer);
}

TEST(StringUtility, Utf8CharLengthFollowsTheWellFormedTable) {
  // The rejected rows sit right next to accepted ones. E0 9F BF would decode to 0x7FF, which fits
  // in two bytes; ED A0 80 would give the surrogate 0xD800; F4 90 80 80 would give 0x110000. In
  // the cut rows the literal's terminator stands where a continuation byte is due.
  const struct {
    const char *bytes;
    int length;
  } cases[] = {
      {"A", 1},
      {"\xC2\x80", 2},
      {"\xDF\xBF", 2},
      {"\xC0\x80", -1},          // overlong
      {"\xC1\xBF", -1},          // overlong
      {"\xE0\xA0\x80", 3},
      {"\xE0\x9F\xBF", -1},      // overlong
      {"\xED\x9F\xBF", 3},
      {"\xED\xA0\x80", -1},      // surrogate
      {"\xEF\xBF\xBF", 3},
      {"\xF0\x90\x80\x80", 4},
      {"\xF0\x8F\xBF\xBF", -1},  // overlong
      {"\xF4\x8F\xBF\xBF", 4},
      {"\xF4\x90\x80\x80", -1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", -1},
      {"\x80", -1},              // lone continuation
      {"\xE2\x82", -1},          // cut by the terminator
      {"\xF0\x90\x80", -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.length, QEXOsapiUtility_utf8CharLength(c.bytes)) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(StringUtility, Utf8EncodeDecodeRoundTrip) {
  // Unsigned bytes, because a plain char holding 0xE2 may be negative and would then not equal
  // 0xE2.
  unsigned char out[4] = {0, 0, 0, 0};
  EXPECT_EQ(3, QEXOsapiUtility_utf8Encode(reinterpret_cast<char *>(out), 4, 0x20AC));
  EXPECT_EQ(0xE2, out[0]);
  EXPECT_EQ(0x82, out[1]);
  EXPECT_EQ(0xAC, out[2]);
  // When space is short the result is the negated number of bytes needed. No sequence is longer
  // than 4, so -5 is free to mark a value that is not encodable, such as a surrogate or anything
  // above 0x10FFFF.
  EXPECT_EQ(-3, QEXOsapiUtility_utf8Encode(reinterpret_cast<char *>(out), 2, 0x20AC));
  EXPECT_EQ(-1, QEXOsapiUtility_utf8Encode(reinterpret_cast<char *>(out), 0, 'a'));
  EXPECT_EQ(-4, QEXOsapiUtility_utf8Encode(reinterpret_cast<char *>(out), 3, 0x1F600));
  EXPECT_EQ(-5, QEXOsapiUtility_utf8Encode(reinterpret_cast<char *>(out), 4, 0xD800));
  EXPECT_EQ(-5, QEXOsapiUtility_utf8Encode(reinterpret_cast<char *>(out), 4, 0x110000));
  // A null output only measures, so a size of 0 is no error here.
  EXPECT_EQ(4, QEXOsapiUtility_utf8Encode(nullptr, 0, 0x10FFFF));

  // Every boundary code point survives encode then decode.
  const uint32_t points[] = {0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
  for (uint32_t cp : points) {
    // The encoder gets 4 of the 5 bytes; the last stays zero and terminates the text for the
    // decoder.
    char buf[5] = {0, 0, 0, 0, 0};
    int n = QEXOsapiUtility_utf8Encode(buf, 4, cp);
    ASSERT_GT(n, 0);
    // Code point 0 encodes to a zero byte, which in a terminated string is the end of the text, so
    // it is not decoded back.
    if (cp == 0) {
      continue;
    }
    uint32_t back = 0;
    EXPECT_EQ(n, QEXOsapiUtility_utf8Decode(&back, buf));
    EXPECT_EQ(cp, back);
  }
  EXPECT_TRUE(QEXOsapiUtility_isValidUtf8("a\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_FALSE(QEXOsapiUtility_isValidUtf8("a\xE2\x82"));
}

TEST(StringUtility, Utf8ToWide) {
  LogCapture log;
  QEXOsapiWideChar out[4];
  EXPECT_EQ(2, QEXOsapiUtility_stringUtf8ToUtf16(out, 4, "a\xE2\x82\xAC"));
  EXPECT_EQ(0x61u, out[0]);
  EXPECT_EQ(0x20ACu, out[1]);
  EXPECT_EQ(0u, out[2]);
  // A null output returns the length without the terminator.
  EXPECT_EQ(5, QEXOsapiUtility_stringUtf8ToUtf16(nullptr, 0, "hello"));

  // Each kind of failure has its own code: -3 for a character beyond the Basic Multilingual Plane,
  // -2 for malformed input, -1 for too little space.
  EXPECT_EQ(-3, QEXOsapiUtility_stringUtf8ToUtf16(out, 4, "\xF0\x9F\x98\x80"));
  EXPECT_TRUE(log.contains("not part of the Basic Multilingual Plane"));
  EXPECT_EQ(-2, QEXOsapiUtility_stringUtf8ToUtf16(out, 4, "\xC0\x80"));
  EXPECT_TRUE(log.contains("invalid UTF-8 string"));
  // Four characters and a terminator do not fit in four.
  EXPECT_EQ(-1, QEXOsapiUtility_stringUtf8ToUtf16(out, 4, "abcd"));
  EXPECT_TRUE(log.contains("available space 4 < 5"));
  // Room for nothing but the terminator of an empty text.
  EXPECT_EQ(0, QEXOsapiUtility_stringUtf8ToUtf16(out, 1, ""));
  EXPECT_EQ(-1, QEXOsapiUtility_stringUtf8ToUtf16(out, 0, ""));
}

TEST(StringUtility, WideToUtf8) {
  LogCapture log;
  const QEXOsapiWideChar text[] = {'a', 0x20AC, 0x1F600};
  char out[16];
  // The conversion leaves termination to the caller; the zeroed buffer supplies it for the string
  // comparison below.
  std::memset(out, 0, sizeof out);
  // The bytes add up to 1 + 3 + 4 = 8, and a size of 9 leaves one over.
  EXPECT_EQ(8, QEXOsapiUtility_stringUtf16ToUtf8(out, 9, text, 3));
  EXPECT_STREQ("a\xE2\x82\xAC\xF0\x9F\x98\x80", out);
  EXPECT_EQ(8, QEXOsapiUtility_stringUtf16ToUtf8(nullptr, 0, text, 3));
  // One byte stays free for the caller's terminator.
  EXPECT_EQ(-1, QEXOsapiUtility_stringUtf16ToUtf8(out, 8, text, 3));
  EXPECT_TRUE(log.contains("available space 8 <"));
  // These two values would form U+1F600 as a UTF-16 pair, but here one element is one whole code
  // point, so surrogates are rejected even when paired.
  const QEXOsapiWideChar surrogate[] = {0xD83D, 0xDE00};
  EXPECT_EQ(-2, QEXOsapiUtility_stringUtf16ToUtf8(out, 16, surrogate, 2));
  EXPECT_TRUE(log.contains("invalid UTF-16 string"));
}

TEST(StringUtility, Surrogates) {
  uint16_t high = 0, low = 0;
  // 0x1F600 - 0x10000 = 0xF600; its upper ten bits 0x3D give 0xD83D and its lower ten bits 0x200
  // give 0xDE00.
  ASSERT_TRUE(QEXOsapiUtility_codePointToSurrogates(&high, &low, 0x1F600));
  EXPECT_EQ(0xD83D, high);
  EXPECT_EQ(0xDE00, low);
  uint32_t cp = 0;
  ASSERT_TRUE(QEXOsapiUtility_codePointFromSurrogates(&cp, 0xDBFF, 0xDFFF));
  EXPECT_EQ(0x10FFFFu, cp);
  // A low surrogate in the high position fails, and so does a high one in the low position on the
  // next line.
  EXPECT_FALSE(QEXOsapiUtility_codePointFromSurrogates(&cp, 0xDC00, 0xDC00));
  EXPECT_FALSE(QEXOsapiUtility_codePointFromSurrogates(&cp, 0xD800, 0xD800));
  EXPECT_FALSE(QEXOsapiUtility_codePointToSurrogates(&high, &low, 0xFFFF));
  EXPECT_FALSE(QEXOsapiUtility_codePointToSurrogates(&high, &low, 0x110000));
}

// The printers' form: 1 and the pair for U+10000 to U+10FFFF, else 0 and both outputs untouched.
TEST(StringUtility, CodePointToSurrogatesTable) {
  struct Case {
    uint32_t codePoint;
    int result;
    uint16_t high;
    uint16_t low;
  };
  const Case cases[] = {
      {0x10000, 1, 0xD800, 0xDC00},  {0x1F600, 1, 0xD83D, 0xDE00}, {0x103FF, 1, 0xD800, 0xDFFF},
      {0x10400, 1, 0xD801, 0xDC00},  {0x10FFFF, 1, 0xDBFF, 0xDFFF}, {0x0, 0, 0, 0},
      {0x41, 0, 0, 0},               {0xD83D, 0, 0, 0},             {0xFFFF, 0, 0, 0},
      {0x110000, 0, 0, 0},           {0xFFFFFFFF, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.codePoint);
    // Recognizable values that differ from the table's zeros, so a write on a refused code point
    // shows up.
    uint16_t high = 0x1234, low = 0x5678;
    ASSERT_EQ(c.result, QEXOsapiUtility_stringCodePointToSurrogates(&high, &low, c.codePoint));
    EXPECT_EQ(c.result == 1 ? c.high : 0x1234, high);
    EXPECT_EQ(c.result == 1 ? c.low : 0x5678, low);
    if (c.result == 1) {
      uint32_t back = 0;
      ASSERT_TRUE(QEXOsapiUtility_codePointFromSurrogates(&back, high, low));
      EXPECT_EQ(c.codePoint, back);
    }
  }
  uint16_t only = 0;
  // If either output is null, the other must stay unwritten as well; both halves of 0x1F600 are
  // nonzero, so a write would be seen.
  EXPECT_EQ(0, QEXOsapiUtility_stringCodePointToSurrogates(&only, nullptr, 0x1F600));
  EXPECT_EQ(0, QEXOsapiUtility_stringCodePointToSurrogates(nullptr, &only, 0x1F600));
  EXPECT_EQ(0, only);
}

TEST(StringUtility, BoundedFormatting) {
  char buffer[8];
  std::memset(buffer, 'Z', sizeof buffer);
  // Unlike the standard snprintf, a cut text returns -1 and not the full length; the part that
  // fits is still stored and terminated.
  EXPECT_EQ(-1, QEXOsapiUtility_snprintf(buffer, 4, "%s", "0123456789"));
  EXPECT_STREQ("012", buffer);
  EXPECT_EQ('Z', buffer[4]);
  EXPECT_EQ(10, QEXOsapiUtility_snprintf(nullptr, 0, "%s", "0123456789"));
  EXPECT_EQ(3, QEXOsapiUtility_snprintfWithFlag(buffer, sizeof buffer, 99, "%d", 123));
  EXPECT_STREQ("123", buffer);
  // Exactly size - 1 characters fit; size characters do not.
  EXPECT_EQ(7, QEXOsapiUtility_snprintf(buffer, 8, "%s", "1234567"));
  EXPECT_EQ(-1, QEXOsapiUtility_snprintf(buffer, 8, "%s", "12345678"));
}

TEST(StringUtility, NumberParsers) {
  int64_t s = 0;
  // Leading blanks are skipped and parsing stops at the first character that is no digit, so
  // trailing text is no failure.
  EXPECT_TRUE(QEXOsapiUtility_strToLongLong("  -42x", &s));
  EXPECT_EQ(-42, s);
  EXPECT_TRUE(QEXOsapiUtility_strToLongLong("9223372036854775807", &s));
  EXPECT_EQ(INT64_MAX, s);
  EXPECT_FALSE(QEXOsapiUtility_strToLongLong("abc", &s));
  EXPECT_FALSE(QEXOsapiUtility_strToLongLong("9223372036854775808", &s));

  uint64_t u = 7;
  EXPECT_TRUE(QEXOsapiUtility_strToUnsignedLongLong("ff", &u, 16));
  EXPECT_EQ(255u, u);
  EXPECT_TRUE(QEXOsapiUtility_strToUnsignedLongLong("18446744073709551615", &u, 10));
  EXPECT_EQ(UINT64_MAX, u);
  // A text without digits is not read as 0, and an overflow is not clamped.
  u = 7;
  EXPECT_FALSE(QEXOsapiUtility_strToUnsignedLongLong("abc", &u, 10));
  // A failed parse leaves the output as it was.
  EXPECT_EQ(7u, u);
  EXPECT_FALSE(QEXOsapiUtility_strToUnsignedLongLong("", &u, 10));
  EXPECT_FALSE(QEXOsapiUtility_strToUnsignedLongLong("18446744073709551616", &u, 10));

  void *p = nullptr;
  EXPECT_TRUE(QEXOsapiUtility_hexStringToPointer("0x1234abcd", &p));
  EXPECT_EQ(reinterpret_cast<void *>(static_cast<uintptr_t>(0x1234abcd)), p);
  // Zero is refused although it is valid hexadecimal, so a successful call does not yield a null
  // pointer.
  EXPECT_FALSE(QEXOsapiUtility_hexStringToPointer("0", &p));
  EXPECT_FALSE(QEXOsapiUtility_hexStringToPointer("zz", &p));
}

TEST(StringUtility, PrintLongLong) {
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  ASSERT_NE(nullptr, f);
  // 19 digits and the sign. INT64_MIN has no positive counterpart in int64_t, so printing it by
  // plain negation would overflow.
  EXPECT_EQ(20, QEXOsapiUtility_fprintLongLong(f, INT64_MIN));
  EXPECT_EQ(1, std::fputc(' ', f) == ' ' ? 1 : 0);
  EXPECT_EQ(20, QEXOsapiUtility_fprintUnsignedLongLong(f, UINT64_MAX));
  // The text pointer is only dependable after a flush or close, so the stream is closed before the
  // comparison. The memory then belongs to the caller and is freed below.
  std::fclose(f);
  EXPECT_STREQ("-9223372036854775808 18446744073709551615", text);
  free(text);
}

}  // namespace
