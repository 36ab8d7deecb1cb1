// The SQL filter scanner: token sequences of the rules and their priorities, token values, the
// seven modes, bytes of 0x80 and above in every mode, and that nothing reaches the standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/filter/sql_scanner.h"

namespace {

// The tokens of a text up to the end (0) or the first -1, which are included.
struct Scan {
  std::vector<int> codes;
  std::vector<DDS_SqlFilterSTYPE> values;
  std::string copy;  // the scanner's copy, to turn addresses into offsets
  std::vector<long> offsets;  // text-valued tokens: offset of the address, else -1
};

Scan scan(const std::string &text) {
  Scan s;
  yyscan_t scanner = nullptr;
  EXPECT_EQ(0, DDS_SqlFilterlex_init(&scanner));
  DDS_SqlFilterBuffer *b = DDS_SqlFilter_scan_bytes(text.data(), static_cast<int>(text.size()), scanner);
  EXPECT_NE(nullptr, b);
  for (int guard = 0; guard < 1000; ++guard) {
    DDS_SqlFilterSTYPE v{};
    int t = DDS_SqlFilterlex(&v, scanner);
    s.codes.push_back(t);
    s.values.push_back(v);
    bool textual = t == DDS_SQLFILTER_TOKEN_FIELDNAMESTART || t == DDS_SQLFILTER_TOKEN_FIELDNAMEEND ||
                   t == DDS_SQLFILTER_TOKEN_STRINGVALUESTART || t == DDS_SQLFILTER_TOKEN_STRINGVALUEEND ||
                   t == DDS_SQLFILTER_TOKEN_HEXPARAM;
    s.offsets.push_back(textual ? static_cast<long>(v.text - b->bytes) : -1);
    if (t <= 0) {
      break;
    }
  }
  DDS_SqlFilterlex_destroy(scanner);
  return s;
}

constexpr int FS = DDS_SQLFILTER_TOKEN_FIELDNAMESTART;
constexpr int FE = DDS_SQLFILTER_TOKEN_FIELDNAMEEND;
constexpr int SS = DDS_SQLFILTER_TOKEN_STRINGVALUESTART;
constexpr int SE = DDS_SQLFILTER_TOKEN_STRINGVALUEEND;
constexpr int L = DDS_SQLFILTER_TOKEN_LONG;
constexpr int LL = DDS_SQLFILTER_TOKEN_LONGLONG;
constexpr int F = DDS_SQLFILTER_TOKEN_FLOAT;
constexpr int P = DDS_SQLFILTER_TOKEN_PARAMETER;
constexpr int EQ = DDS_SQLFILTER_TOKEN_EQ;

TEST(SqlScanner, TokenSequencesFollowTheRulesAndTheirPriorities) {
  struct Case {
    const char *text;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"lotStatus = 'LOT_COMPLETED' OR nextController = %0",
       {FS, FE, EQ, SS, SE, DDS_SQLFILTER_TOKEN_OR, FS, FE, EQ, P, 0}},
      // Keywords continued by a name character are names; NULL never is.
      {"ORDER > 3 and notes = 'x'", {FS, FE, DDS_SQLFILTER_TOKEN_GT, L, DDS_SQLFILTER_TOKEN_AND, FS, FE, EQ, SS, SE, 0}},
      {"nullable = 1", {DDS_SQLFILTER_TOKEN_NULL, FS, FE, EQ, L, 0}},
      {"nothing TRUEx likes", {FS, FE, FS, FE, FS, FE, 0}},
      {"And aNd AND or Not", {DDS_SQLFILTER_TOKEN_AND, DDS_SQLFILTER_TOKEN_AND, DDS_SQLFILTER_TOKEN_AND,
                              DDS_SQLFILTER_TOKEN_OR, DDS_SQLFILTER_TOKEN_NOT, 0}},
      {"true FALSE null between like match",
       {DDS_SQLFILTER_TOKEN_TRUE, DDS_SQLFILTER_TOKEN_FALSE, DDS_SQLFILTER_TOKEN_NULL, DDS_SQLFILTER_TOKEN_BETWEEN,
        DDS_SQLFILTER_TOKEN_LIKE, DDS_SQLFILTER_TOKEN_MATCH, 0}},
      // E5 is a float text (one the conversion cannot read), so E5x is no name.
      {"E5x = 1", {DDS_SQLFILTER_TOKEN_UNREADABLE, FS, FE, EQ, L, 0}},
      {"E5", {DDS_SQLFILTER_TOKEN_UNREADABLE, 0}},
      // 5. is the integer 5 and an unmatched full stop; # ends the text the same way.
      {"x = 5.", {FS, FE, EQ, L, -1}},
      {"x = 1 # comment", {FS, FE, EQ, L, -1}},
      {"%12 %123", {P, P, L, 0}},
      {"% 1", {-1}},
      {"a[1][2].b = 3", {FS, FE, EQ, L, 0}},
      {"a[x] = 3", {FS, FE, -1}},
      {"@related_reader_guid.value = &hex(01 02 03)",
       {FS, FE, EQ, DDS_SQLFILTER_TOKEN_AMPERSAND, DDS_SQLFILTER_TOKEN_HEX, DDS_SQLFILTER_TOKEN_LPAREN,
        DDS_SQLFILTER_TOKEN_HEXPARAM, DDS_SQLFILTER_TOKEN_RPAREN, 0}},
      {"&\nHeX \t\n( 0a )", {DDS_SQLFILTER_TOKEN_AMPERSAND, DDS_SQLFILTER_TOKEN_HEX, DDS_SQLFILTER_TOKEN_LPAREN,
                             DDS_SQLFILTER_TOKEN_HEXPARAM, DDS_SQLFILTER_TOKEN_RPAREN, 0}},
      {"& hex(01)", {DDS_SQLFILTER_TOKEN_AMPERSAND, -1}},
      {"&hex x", {DDS_SQLFILTER_TOKEN_AMPERSAND, DDS_SQLFILTER_TOKEN_HEX, -1}},
      {"1.5 1e3 .5 2.5e-3f 1E+2L 0x1.8p+01", {F, F, F, F, F, F, 0}},
      {"+5L -5L 0x10 0X1fL 7 -3", {LL, LL, L, LL, L, L, 0}},
      {"( ) >= <= <> < > = :",
       {DDS_SQLFILTER_TOKEN_LPAREN, DDS_SQLFILTER_TOKEN_RPAREN, DDS_SQLFILTER_TOKEN_GE, DDS_SQLFILTER_TOKEN_LE,
        DDS_SQLFILTER_TOKEN_NE, DDS_SQLFILTER_TOKEN_LT, DDS_SQLFILTER_TOKEN_GT, EQ, DDS_SQLFILTER_TOKEN_COLON, 0}},
      {"x LIKE 'a*'", {FS, FE, DDS_SQLFILTER_TOKEN_LIKE, SS, SE, 0}},
      {"'unterminated", {SS, 0}},
      {"", {0}},
      {" \t\n ", {0}},
      {"abc", {FS, FE, 0}},
      // Texts the number conversion cannot read are refused, never given a value.
      {"+", {DDS_SQLFILTER_TOKEN_UNREADABLE, 0}},
      {"x=-", {FS, FE, EQ, DDS_SQLFILTER_TOKEN_UNREADABLE, 0}},
      {"p+01", {DDS_SQLFILTER_TOKEN_UNREADABLE, 0}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.codes, scan(c.text).codes) << c.text;
  }
}

TEST(SqlScanner, TokenValues) {
  struct IntCase {
    const char *text;
    int code;
    int64_t value;
  };
  const IntCase ints[] = {
      {"+5L", LL, 5},
      {"-5L", LL, -5},
      {"18446744073709551617L", LL, 1},  // wraps modulo 2^64
      {"-0x10L", LL, -16},
      {"0x7fffffff", L, 0x7fffffff},
      {"0xFFFFFFFF", L, -1},
      {"4294967296", L, -1},  // above 2^32-1: 0xFFFFFFFF
      {"-1", L, -1},
      {"-4294967295", L, 1},  // negated modulo 2^32
      {"+17", L, 17},
  };
  for (const IntCase &c : ints) {
    Scan s = scan(c.text);
    ASSERT_EQ(c.code, s.codes[0]) << c.text;
    EXPECT_EQ(c.value, c.code == LL ? s.values[0].longLongValue : s.values[0].longValue) << c.text;
  }
  struct FloatCase {
    const char *text;
    double value;
  };
  const FloatCase floats[] = {
      {"1.5", 1.5}, {"-.5", -0.5}, {"1e3", 1000.0}, {"2.5e-3f", static_cast<double>(2.5e-3f)},
      {"0x1.8p+01", 3.0}, {"1E+2L", 100.0},
  };
  for (const FloatCase &c : floats) {
    Scan s = scan(c.text);
    ASSERT_EQ(F, s.codes[0]) << c.text;
    EXPECT_EQ(c.value, s.values[0].doubleValue) << c.text;
  }
  Scan p = scan("%12 %7");
  EXPECT_EQ(12, p.values[0].parameter);
  EXPECT_EQ(7, p.values[1].parameter);
}

TEST(SqlScanner, NamesStringsAndHexDigitsAreSpansOfTheCopy) {
  struct Case {
    const char *text;
    long start;
    long end;
  };
  // FIELDNAMESTART and FIELDNAMEEND delimit the name; the end character is read again.
  const Case names[] = {
      {"a[1][2].b = 3", 0, 9},      {"x.y[0x1F].z>1", 0, 11}, {"a[ 0x1]", 0, 1},
      {"ORDER>1", 0, 5},            {"  _n", 2, 4},           {"a\nb = 1", 0, 3},
      {"@related_reader_guid.value=1", 0, 26}, {"a[]", 0, 1},  {"a[1", 0, 1},
  };
  for (const Case &c : names) {
    Scan s = scan(c.text);
    ASSERT_GE(s.codes.size(), 2u) << c.text;
    EXPECT_EQ(FS, s.codes[0]) << c.text;
    EXPECT_EQ(FE, s.codes[1]) << c.text;
    EXPECT_EQ(c.start, s.offsets[0]) << c.text;
    EXPECT_EQ(c.end, s.offsets[1]) << c.text;
  }
  // The literal lies between its quotes; a line feed stays part of it.
  Scan str = scan("'a\nb' 'c'");
  EXPECT_EQ((std::vector<int>{SS, SE, SS, SE, 0}), str.codes);
  EXPECT_EQ(1, str.offsets[0]);
  EXPECT_EQ(4, str.offsets[1]);
  EXPECT_EQ(7, str.offsets[2]);
  EXPECT_EQ(8, str.offsets[3]);
  // Characters that are no digits are skipped in the two hex modes.
  Scan hex = scan("&hex(zz0a 1 yy)q=1");
  EXPECT_EQ((std::vector<int>{DDS_SQLFILTER_TOKEN_AMPERSAND, DDS_SQLFILTER_TOKEN_HEX, DDS_SQLFILTER_TOKEN_LPAREN,
                              DDS_SQLFILTER_TOKEN_HEXPARAM, DDS_SQLFILTER_TOKEN_RPAREN, FS, FE, EQ, L, 0}),
            hex.codes);
  EXPECT_EQ(7, hex.offsets[3]);
}

// Every byte of 0x80 and above, in each of the seven modes: part of a string literal, else -1.
TEST(SqlScanner, HighBytesOnlyInsideStringLiterals) {
  for (int c = 0x80; c <= 0xFF; ++c) {
    const std::string h(1, static_cast<char>(c));
    SCOPED_TRACE(c);
    EXPECT_EQ((std::vector<int>{-1}), scan(h).codes);
    EXPECT_EQ((std::vector<int>{-1}), scan("  " + h + "a").codes);
    Scan s = scan("'a" + h + h + "'");
    EXPECT_EQ((std::vector<int>{SS, SE, 0}), s.codes);
    EXPECT_EQ(4, s.offsets[1]);
    EXPECT_EQ((std::vector<int>{FS, FE, -1}), scan("ab" + h).codes);
    EXPECT_EQ((std::vector<int>{DDS_SQLFILTER_TOKEN_AMPERSAND, -1}), scan("&" + h + "hex").codes);
    EXPECT_EQ((std::vector<int>{DDS_SQLFILTER_TOKEN_AMPERSAND, DDS_SQLFILTER_TOKEN_HEX, -1}),
              scan("&hex" + h + "(").codes);
    EXPECT_EQ((std::vector<int>{DDS_SQLFILTER_TOKEN_AMPERSAND, DDS_SQLFILTER_TOKEN_HEX, DDS_SQLFILTER_TOKEN_LPAREN, -1}),
              scan("&hex(" + h + "01)").codes);
    EXPECT_EQ((std::vector<int>{DDS_SQLFILTER_TOKEN_AMPERSAND, DDS_SQLFILTER_TOKEN_HEX, DDS_SQLFILTER_TOKEN_LPAREN,
                                DDS_SQLFILTER_TOKEN_HEXPARAM, -1}),
              scan("&hex(01" + h + ")").codes);
  }
}

TEST(SqlScanner, EmbeddedZeroBytesAndReuse) {
  // A zero byte inside the text is a character like any other, not its end.
  const char text[] = {'a', '\0', '=', '1'};
  yyscan_t scanner = nullptr;
  ASSERT_EQ(0, DDS_SqlFilterlex_init(&scanner));
  ASSERT_NE(nullptr, DDS_SqlFilter_scan_bytes(text, 4, scanner));
  DDS_SqlFilterSTYPE v{};
  EXPECT_EQ(FS, DDS_SqlFilterlex(&v, scanner));
  EXPECT_EQ(FE, DDS_SqlFilterlex(&v, scanner));
  EXPECT_EQ(-1, DDS_SqlFilterlex(&v, scanner));
  EXPECT_EQ(EQ, DDS_SqlFilterlex(&v, scanner));
  // A second text replaces the first and starts in normal mode.
  ASSERT_NE(nullptr, DDS_SqlFilter_scan_string("'x", scanner));
  EXPECT_EQ(SS, DDS_SqlFilterlex(&v, scanner));
  ASSERT_NE(nullptr, DDS_SqlFilter_scan_string("TRUE", scanner));
  EXPECT_EQ(DDS_SQLFILTER_TOKEN_TRUE, DDS_SqlFilterlex(&v, scanner));
  EXPECT_EQ(0, DDS_SqlFilterlex(&v, scanner));
  EXPECT_EQ(0, DDS_SqlFilterlex(&v, scanner));
  EXPECT_EQ(0, DDS_SqlFilterlex_destroy(scanner));
}

TEST(SqlScanner, TokenNames) {
  EXPECT_STREQ("$end", DDS_SqlFilter_token_name(0));
  EXPECT_STREQ("\"long integer value\"", DDS_SqlFilter_token_name(258));
  EXPECT_STREQ("FIELDNAMESTART", DDS_SqlFilter_token_name(261));
  EXPECT_STREQ("\"<>\"", DDS_SqlFilter_token_name(277));
  EXPECT_STREQ("\"hex\"", DDS_SqlFilter_token_name(285));
  EXPECT_STREQ("\"NULL\"", DDS_SqlFilter_token_name(287));
  EXPECT_STREQ("$undefined", DDS_SqlFilter_token_name(288));
}

// Line feeds and skipped characters of every mode are dropped, never echoed.
TEST(SqlScanner, NothingReachesTheStandardOutput) {
  std::fflush(stdout);
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const int saved = dup(1);
  ASSERT_GE(saved, 0);
  ASSERT_GE(dup2(fds[1], 1), 0);
  const char *texts[] = {
      "'line\nfeed' = a\nb",           "&\n\nhex\n(\n0a\n)",         "&hex(zz!!01 02??\n)",
      "&hex(01 \x01\x7f stuff \n)",    "a\n.b\n[1]\n = 'x\n\ny'",    "&hex(\n\n\n",
  };
  for (const char *t : texts) {
    scan(t);
  }
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  char buf[256];
  ssize_t n = read(fds[0], buf, sizeof(buf));
  close(fds[0]);
  EXPECT_LE(n, 0) << std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace
