/*
 * Pins down the string helpers: shell-style matching, element lists, tokens, comparison, copying,
 * closest-name lookup, conversion and printing. Most tests run a table of inputs with expected
 * results. The matcher is tested in two further ways, against a slow recursive reference on random
 * input and against a pattern that would defeat naive backtracking. Tests that expect a refusal or
 * printed output create a log capture first and read the text back from it. Conversion tests
 * preload their outputs with a marker value, so that a failed call can be seen to leave them
 * alone.
 */
#include "containers/string.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>

#include "containers/tests/log_capture.h"
#include "platform/heap.h"
#include "testsupport/test_env.h"

namespace {

constexpr int PATH = REDA_FNMATCH_PATHNAME;
// The dot separator takes effect only together with the path flag, so the two are always combined
// here.
constexpr int DOTS = REDA_FNMATCH_PATHNAME | REDA_FNMATCH_DOT_SEPARATOR;
constexpr int PERIOD = REDA_FNMATCH_PERIOD;
constexpr int LEADING = REDA_FNMATCH_LEADING_DIR;
constexpr int FOLD = REDA_FNMATCH_CASEFOLD;
constexpr int NOESC = REDA_FNMATCH_NOESCAPE;

struct MatchCase {
  const char *pattern;
  int flags;
  const char *text;
  bool matches;
};

const MatchCase kMatchCases[] = {
    // Separators.
    {"*.xml", 0, "a/b.xml", true},
    {"*.xml", PATH, "a/b.xml", false},
    {"a/*/c", PATH, "a/b/c", true},
    {"a/*", PATH, "a/b/c", false},
    {"a/*", PATH | LEADING, "a/b/c", true},
    {"a*", PATH, "a", true},
    {"a?c", PATH, "a/c", false},
    {"a?c", 0, "a/c", true},
    {"a[/]b", PATH, "a/b", false},
    {"a[/]b", 0, "a/b", true},
    {"abc", LEADING, "abc/def", true},
    {"abc", LEADING, "abcd", false},
    // The '.' separator.
    {"a.*", DOTS, "a.b", true},
    {"a.*", DOTS, "a.b.c", false},
    {"a.*.c", DOTS, "a.b.c", true},
    {"a.*.c", DOTS, "a.bc", false},
    {"a.?", DOTS, "a..", false},
    {"a.*", PATH, "a.b.c", true},   // '/' is the separator without DOT_SEPARATOR
    {"a.*", 0, "a.b.c", true},
    {"a/*", DOTS, "a/b.c", false},  // '.' separates, '/' is ordinary
    {"a.*", DOTS | PERIOD, "a.b.c", true},  // PERIOD brings '/' back as the separator
    {"*?", DOTS | PERIOD, "ab/", false},     // ... for the whole match, after stars too
    {"*[/]", DOTS | PERIOD, "a/", false},
    {"*?", DOTS, "ab/", true},
    // Leading periods.
    {"*", PERIOD, ".hidden", false},
    {"?hidden", PERIOD, ".hidden", false},
    {"[.]hidden", PERIOD, ".hidden", false},
    {".*", PERIOD, ".hidden", true},
    {"*", PERIOD, "a.b", true},
    {"a/*", PATH | PERIOD, "a/.x", false},
    {"a/*", PATH, "a/.x", true},
    {"a*", PERIOD, "a.x", true},
    // Brackets.
    {"[!a-c]x", 0, "dx", true},
    {"[!a-c]x", 0, "bx", false},
    {"[^a-c]x", 0, "dx", true},
    {"[a-c]x", 0, "cx", true},
    {"[]a]", 0, "]", true},
    {"[]a]", 0, "a", true},
    {"[]a]", 0, "b", false},
    {"[!]]", 0, "a", true},
    {"[!]]", 0, "]", false},
    {"x[a-]", 0, "x-", true},
    {"x[a-]", 0, "xb", false},
    {"[a\\]]", 0, "]", true},
    {"[a-\\z]", 0, "q", true},
    {"[a-", 0, "[a-", true},  // unterminated: '[' is ordinary
    {"[a-", 0, "a", false},
    {"[a", 0, "[a", true},
    {"[", 0, "[", true},
    {"[A-C]x", FOLD, "bx", true},
    {"[a-c]", 0, "B", false},
    {"[a-c]", FOLD, "B", true},
    // Escapes.
    {"\\*", 0, "*", true},
    {"\\*", 0, "x", false},
    {"\\*", NOESC, "\\abc", true},
    {"\\*", NOESC, "\\", true},
    {"\\*", NOESC, "*", false},
    {"a\\", 0, "a\\", true},  // a backslash that ends the pattern stands for itself
    {"\\?", 0, "?", true},
    {"\\?", 0, "x", false},
    // Plain characters, stars, case.
    {"", 0, "", true},
    {"", 0, "a", false},
    {"abc", 0, "abc", true},
    {"ABC", 0, "abc", false},
    {"ABC", FOLD, "abc", true},
    {"**a", 0, "xya", true},
    {"*a*b*c", 0, "xxaxxbxxc", true},
    {"*a*b*c", 0, "xxaxxcxxb", false},
    {"a*", 0, "", false},
    {"*", 0, "", true},
    {"?", 0, "", false},
};

TEST(StringFnmatchTest, PatternFlagTextTable) {
  for (const MatchCase &c : kMatchCases) {
    EXPECT_EQ(c.matches ? REDA_FNMATCH_MATCH : REDA_FNMATCH_NOMATCH, REDAString_fnmatch(c.pattern, c.text, c.flags))
        << "pattern '" << c.pattern << "' flags 0x" << std::hex << c.flags << " text '" << c.text << "'";
  }
  // A null pattern or text counts as no match instead of being read.
  EXPECT_EQ(REDA_FNMATCH_NOMATCH, REDAString_fnmatch(nullptr, "a", 0));
  EXPECT_EQ(REDA_FNMATCH_NOMATCH, REDAString_fnmatch("a", nullptr, 0));
}

// The shell-style match as a plain recursive search over every position of every star: slow, but
// obviously the rule. The library's match must agree with it on every pattern, text and flag set.
// The separator is chosen once from the caller's flags, brackets included: clearing PERIOD for the
// tries after a star does not turn a '/' separator into '.'.
int referenceMatch(const char *pattern, const char *text, int flags, int callerFlags = -1) {
  // The default of -1 marks the outermost call. Recursive calls pass the original flags along,
  // because their own flags have lost PERIOD and would choose a different separator.
  if (callerFlags < 0) {
    callerFlags = flags;
  }
  const bool pathname = (flags & PATH) != 0;
  const char sep = (pathname && (callerFlags & REDA_FNMATCH_DOT_SEPARATOR) != 0 && (callerFlags & PERIOD) == 0)
                       ? '.'
                       : '/';
  // In a recursive call this is the retry position, not the beginning of the whole text. That does
  // no harm, as PERIOD is cleared there and the test below cannot fire.
  const char *const start = text;
  auto leadingPeriod = [&](const char *t) {
    // Comparing with start comes first, so t[-1] is never read in front of the text.
    return *t == '.' && (flags & PERIOD) != 0 && (t == start || (pathname && t[-1] == '/'));
  };
  for (;;) {
    char c = *pattern++;
    switch (c) {
      case '\0':
        // The pattern is used up, so the text must be too. LEADING also accepts a separator next:
        // "abc" matches "abc/def" but not "abcd".
        return (*text == '\0' || ((flags & LEADING) != 0 && *text == sep)) ? 0 : 1;
      case '?':
        if (*text == '\0' || (*text == sep && pathname) || leadingPeriod(text)) {
          return 1;
        }
        ++text;
        break;
      case '*':
        // A run of stars means the same as one star; skipping it avoids nested searches that would
        // give the same answer.
        while (*pattern == '*') {
          ++pattern;
        }
        if (leadingPeriod(text)) {
          return 1;
        }
        if (*pattern == '\0') {
          // A final star takes the rest of the text. Under PATH that fails if a separator remains,
          // unless LEADING allows the match to end in front of it.
          return (!pathname || (flags & LEADING) != 0 || std::strchr(text, sep) == nullptr) ? 0 : 1;
        }
        if (*pattern == sep && pathname) {
          text = std::strchr(text, sep);
          if (text == nullptr) {
            return 1;
          }
          break;
        }
        // The end of the text needs no try: what follows the star here is neither another star nor
        // the end of the pattern, so it consumes at least one character.
        for (; *text != '\0'; ++text) {
          if (referenceMatch(pattern, text, flags & ~PERIOD, callerFlags) == 0) {
            return 0;
          }
          // Checked after the try, so the rest of the pattern may begin at the separator, as an
          // escaped '/' does, but the star never swallows it.
          if (*text == sep && pathname) {
            break;
          }
        }
        return 1;
      case '[': {
        if (*text == '\0' || (*text == sep && pathname) || leadingPeriod(text)) {
          return 1;
        }
        const char *rest = nullptr;
        // Returns 1 for a match, 0 for none and -1 for an unterminated bracket. The library's own
        // bracket function is used, so the random comparison covers the walk around it, while
        // MatchBracketReportsTheRest covers the bracket.
        const int r = REDAString_matchBracket(pattern, *text, callerFlags, &rest);
        // An unterminated '[' is an ordinary character and must equal the text's. The pattern is
        // then left just behind it, so "[a-" goes on to compare 'a' and '-'.
        if (r == 0 || (r < 0 && *text != '[')) {
          return 1;
        }
        if (r == 1) {
          pattern = rest;
        }
        ++text;
        break;
      }
      case '\\':
        if ((flags & NOESC) == 0) {
          c = *pattern++;
          // A backslash at the very end stands for itself. Stepping back lets the next turn see
          // the terminator again instead of reading beyond it.
          if (c == '\0') {
            c = '\\';
            --pattern;
          }
        }
        [[fallthrough]];
      default:
        // At the end of the text this compares with NUL, which c can never be here, so text does
        // not advance past its terminator. The casts are needed because tolower is undefined for
        // negative char values.
        if (c != *text && !((flags & FOLD) != 0 &&
                            std::tolower(static_cast<unsigned char>(c)) == std::tolower(static_cast<unsigned char>(*text)))) {
          return 1;
        }
        ++text;
        break;
    }
  }
}

TEST(StringFnmatchTest, AgreesWithTheFullSearchOnRandomPatterns) {
  std::mt19937_64 random(korvane::test::seed());
  // The star is listed twice to be drawn twice as often as the other characters.
  const char patternChars[] = "ab./*?*[]!-\\A";
  const char textChars[] = "ab./[\\*A-";
  // Lengths run from 0 to maxLength inclusive, so empty patterns and empty texts occur as well.
  auto draw = [&](const char *alphabet, size_t size, size_t maxLength) {
    std::string s(random() % (maxLength + 1), ' ');
    for (char &ch : s) {
      ch = alphabet[random() % size];
    }
    return s;
  };
  int matches = 0;
  for (int i = 0; i < 60000; ++i) {
    // Subtracting one leaves out the literal's terminator, which would otherwise be drawn and cut
    // the string short. The limit of 9 characters keeps the recursive search affordable.
    const std::string pattern = draw(patternChars, sizeof patternChars - 1, 9);
    const std::string text = draw(textChars, sizeof textChars - 1, 9);
    // Values from 0 to 63 cover each combination of the six lowest flag bits.
    const int flags = static_cast<int>(random() % 64);
    const int expected = referenceMatch(pattern.c_str(), text.c_str(), flags);
    matches += expected == 0;
    // The raw results are compared, so the library must return exactly 0 for a match and 1 for a
    // mismatch, as the reference does.
    ASSERT_EQ(expected, REDAString_fnmatch(pattern.c_str(), text.c_str(), flags))
        << "pattern '" << pattern << "' text '" << text << "' flags 0x" << std::hex << flags;
  }
  EXPECT_GT(matches, 1000);  // the draw exercises matches, not only refusals
}

// Many stars against a long text that almost matches: a search that tries every star at every
// position would not finish; this returns at once.
TEST(StringFnmatchTest, ManyStarsDoNotExplode) {
  std::string pattern;
  for (int i = 0; i < 120; ++i) {
    pattern += "*a";
  }
  // The 120 "*a" pairs can be placed among 250 letters in a huge number of ways, and each fails
  // only at the missing 'b'.
  pattern += "*b";
  const std::string text(250, 'a');
  EXPECT_EQ(REDA_FNMATCH_NOMATCH, REDAString_fnmatch(pattern.c_str(), text.c_str(), 0));
  EXPECT_EQ(REDA_FNMATCH_NOMATCH, REDAString_fnmatch(pattern.c_str(), text.c_str(), PATH | PERIOD));
  EXPECT_EQ(REDA_FNMATCH_MATCH, REDAString_fnmatch(pattern.c_str(), (text + "b").c_str(), 0));
  // The shortened pattern has 202 characters and the text 250. Both fit the 255-character element
  // limit, so the 0 comes from the search and not from a refusal.
  EXPECT_EQ(0, REDAString_hasMatchingPatternElement(text.c_str(), pattern.substr(0, 200).append("*b").c_str(), ','));
}

TEST(StringFnmatchTest, MatchBracketReportsTheRest) {
  const char *rest = nullptr;
  // The pattern is passed from just behind the opening '['.
  const char *p = "a-c]tail";
  EXPECT_EQ(1, REDAString_matchBracket(p, 'b', 0, &rest));
  EXPECT_STREQ("tail", rest);
  // Reset before each check, so that the value seen afterwards was written by the call under test.
  // A bracket that is closed but does not match still reports what follows it.
  rest = nullptr;
  EXPECT_EQ(0, REDAString_matchBracket(p, 'd', 0, &rest));
  EXPECT_STREQ("tail", rest);
  rest = nullptr;
  EXPECT_EQ(-1, REDAString_matchBracket("a-", 'a', 0, &rest));
  EXPECT_EQ(-1, REDAString_matchBracket("a-\\", 'a', 0, &rest));
  EXPECT_EQ(-1, REDAString_matchBracket("ab\\", 'a', 0, &rest));
  // Still null from the reset above: the three unterminated brackets must leave the output
  // untouched.
  EXPECT_EQ(nullptr, rest);
  // Under the path flag a '/' inside the set makes the bracket fail, even for 'a', which is also
  // listed.
  EXPECT_EQ(0, REDAString_matchBracket("/a]", 'a', REDA_FNMATCH_PATHNAME, &rest));
  // The escaped ']' is a member of the set and the second one closes it. The backslash itself is
  // no member, as the next check shows.
  EXPECT_EQ(1, REDAString_matchBracket("\\]]", ']', 0, &rest));
  EXPECT_EQ(0, REDAString_matchBracket("\\]]", '\\', 0, &rest));
  EXPECT_EQ(1, REDAString_matchBracket("\\]]", '\\', REDA_FNMATCH_NOESCAPE, &rest));  // '\' then the first ']' closes
  EXPECT_STREQ("]", rest);
}

// A special character counts only after an even number of backslashes: two of them before '*' form
// an escaped backslash and leave the star active, three escape the star as well. A lone '!' counts
// as special even outside a bracket.
TEST(StringPatternTest, IsPatternCountsEscapes) {
  const struct {
    const char *text;
    int pattern;
  } cases[] = {
      {"plain", 0}, {"", 0},          {"a*", 1},       {"a?", 1},     {"[ab]", 1},   {"!", 1},
      {"abc!", 1},  {"abc\\!", 0},    {"a\\\\*", 1},   {"\\[x", 0},   {"\\*\\?", 0}, {"\\\\\\*", 0},
      {"\\*x*", 1}, {"a.b.c", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.pattern, REDAString_isPattern(c.text)) << c.text;
  }
  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(0, REDAString_isPattern(nullptr));
  EXPECT_TRUE(log.contains("REDAString_isPattern:NULL object"));
}

TEST(StringPatternTest, ElementListsMatchPatternsAndQuotes) {
  // Here either list may hold the pattern, as the swapped call below confirms. The quote in front
  // of the list is dropped, so "b*" is compared with "bc".
  EXPECT_EQ(1, REDAString_hasMatchingPatternElement("a,b*", "'bc,d'", ','));
  EXPECT_EQ(1, REDAString_hasMatchingPatternElement("'bc,d'", "a,b*", ','));
  EXPECT_EQ(1, REDAString_hasMatchingPatternElement("x,y", "'z,y'", ','));  // trailing quote dropped
  EXPECT_EQ(0, REDAString_hasMatchingPatternElement("a*", "a?", ','));      // two patterns never match
  EXPECT_EQ(0, REDAString_hasMatchingPatternElement("a*", "a*", ','));
  EXPECT_EQ(0, REDAString_hasMatchingPatternElement("a,b", "c,d", ','));
  EXPECT_EQ(1, REDAString_hasMatchingElement("a,b,c", "x,c", ','));
  EXPECT_EQ(0, REDAString_hasMatchingElement("a,b*", "bc", ','));  // exact only
  EXPECT_EQ(1, REDAString_hasMatchingElement("a;b", "b", ';'));

  int dots = REDA_FNMATCH_PATHNAME | REDA_FNMATCH_DOT_SEPARATOR;
  int none = 0;
  // With '.' as the separator the star stops after "b", leaving ".c" unmatched; without flags it
  // takes "b.c" whole.
  EXPECT_EQ(0, REDAString_hasMatchingPatternElementWithFlags("a.b.c", "a.*", ',', &dots));
  EXPECT_EQ(1, REDAString_hasMatchingPatternElementWithFlags("a.b.c", "a.*", ',', &none));
  EXPECT_EQ(1, REDAString_hasMatchingPatternElementWithFlags("q,a.b", "x,a.*", ',', &dots));
  // Only elements of the second list are taken as patterns.
  EXPECT_EQ(0, REDAString_hasMatchingPatternElementWithFlags("a*", "abc", ',', &none));

  EXPECT_EQ(1, REDAString_hasPatternsOnly("a*,b?,[c]", ','));
  EXPECT_EQ(0, REDAString_hasPatternsOnly("a*,b", ','));
  // Both outer quotes are removed before the elements are judged; each element must be a pattern
  // for the answer to be 1.
  EXPECT_EQ(1, REDAString_hasPatternsOnly("'a*,b?'", ','));

  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(0, REDAString_hasMatchingElement(nullptr, "a", ','));
  EXPECT_TRUE(log.contains("REDAString_hasMatchingElementInternal:!precondition: s1==((void *)0) || s2==((void *)0)"));
}

// The matching functions copy elements into fixed buffers: an element longer than they hold is
// refused (it matches nothing) and neither overflows nor stops the other elements from matching.
TEST(StringPatternTest, OverlongElementNeitherOverflowsNorMatches) {
  korvane::test::ContainersLogCapture log;
  const std::string longName(300, 'x');
  const std::string longPattern = std::string(299, 'x') + "*";
  // The two names are identical, yet the answer is 0, because at 300 characters neither is
  // compared at all.
  EXPECT_EQ(0, REDAString_hasMatchingElement(longName.c_str(), longName.c_str(), ','));
  EXPECT_TRUE(log.contains("longer than 255"));
  EXPECT_EQ(1, REDAString_hasMatchingElement((longName + ",abc").c_str(), ("abc," + longName).c_str(), ','));
  EXPECT_EQ(0, REDAString_hasMatchingPatternElement(longName.c_str(), longPattern.c_str(), ','));
  // The long name would fit the long pattern, but both are refused; the 1 comes from "q" against
  // "q*".
  EXPECT_EQ(1, REDAString_hasMatchingPatternElement(("q," + longName).c_str(), (longPattern + ",q*").c_str(), ','));
  int flags = 0;
  EXPECT_EQ(0, REDAString_hasMatchingPatternElementWithFlags(longName.c_str(), longPattern.c_str(), ',', &flags));
  // An element of exactly 255 characters is still compared.
  const std::string edge(255, 'y');
  // The surrounding quotes do not count towards the 255 characters.
  EXPECT_EQ(1, REDAString_hasMatchingElement(edge.c_str(), ("'" + edge + "'").c_str(), ','));
  // This check is not bound by the limit: it recognises the star at the end of a 300-character
  // element.
  EXPECT_EQ(1, REDAString_hasPatternsOnly(longPattern.c_str(), ','));
  EXPECT_EQ(0, REDAString_hasPatternsOnly(longName.c_str(), ','));
  // fnmatch itself has no buffer.
  EXPECT_EQ(REDA_FNMATCH_MATCH, REDAString_fnmatch(longPattern.c_str(), longName.c_str(), 0));
}

TEST(StringTokenTest, TokensCountsAndLastToken) {
  int32_t length = -1;
  // The result points behind the delimiter and the length describes the token in front of it. Null
  // means that the token was the last one, while an empty string means that a delimiter was found
  // with nothing after it.
  const char *next = REDAString_getToken(&length, "ab,cd", ',');
  EXPECT_STREQ("cd", next);
  EXPECT_EQ(2, length);
  EXPECT_EQ(nullptr, REDAString_getToken(&length, "cdef", ','));
  EXPECT_EQ(4, length);
  EXPECT_STREQ("", REDAString_getToken(&length, ",", ','));
  EXPECT_EQ(0, length);

  const struct {
    const char *text;
    // A trailing delimiter opens no further token, so "a,b," counts 2 and "," counts 1; empty
    // tokens at the front or in the middle do count.
    int32_t count;
  } counts[] = {{"a,,b", 3}, {"a,b,", 2}, {"", 0}, {",a", 2}, {"a", 1}, {",", 1}, {"a,b,c", 3}};
  for (const auto &c : counts) {
    EXPECT_EQ(c.count, REDAString_getTokenCount(c.text, ',')) << "'" << c.text << "'";
  }
  EXPECT_EQ(nullptr, REDAString_getLastToken("abc", '.'));
  EXPECT_STREQ("c", REDAString_getLastToken("a.b.c", '.'));
  EXPECT_STREQ("", REDAString_getLastToken("a.", '.'));
  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(nullptr, REDAString_getLastToken(nullptr, '.'));
  EXPECT_TRUE(log.contains("!precondition: str==((void *)0)"));
}

TEST(StringCompareTest, CaseInsensitiveCompareSearchAndTrim) {
  EXPECT_EQ(0, REDAString_compareIgnoreCase("Hello", "hELLO"));
  // The result is the difference of the first pair that differs after case folding, here -1, and
  // not just a sign.
  EXPECT_EQ('C' - 'D', REDAString_compareIgnoreCase("abc", "ABD"));
  EXPECT_GT(REDAString_compareIgnoreCase("abcd", "ABC"), 0);
  EXPECT_LT(REDAString_compareIgnoreCase("ab", "ABC"), 0);
  // The limit stops the comparison before 'X' and 'y'. With a limit beyond the end, as in the call
  // with 10, the terminator ends it.
  EXPECT_EQ(0, REDAString_compareIgnoreCaseN("abcX", "ABCy", 3));
  EXPECT_NE(0, REDAString_compareIgnoreCaseN("abcX", "ABCy", 4));
  EXPECT_EQ(0, REDAString_compareIgnoreCaseN("ab", "AB", 10));
  // Equal octets and differing ones, in one string, and strings equal as they stand.
  EXPECT_EQ(0, REDAString_compareIgnoreCase("same", "same"));
  EXPECT_EQ(0, REDAString_compareIgnoreCase("", ""));
  EXPECT_EQ('C' - 'D', REDAString_compareIgnoreCase("aBc", "abd"));
  EXPECT_EQ('B' - 'C', REDAString_compareIgnoreCaseN("xyb", "xYc", 3));
  EXPECT_EQ(0, REDAString_compareIgnoreCaseN("same", "same", 10));
  EXPECT_LT(REDAString_compareExact("a", "b", nullptr), 0);
  EXPECT_EQ(0, REDAString_compareExact("a", "a", nullptr));

  const char *text = "Hello World";
  // Pointers are compared, so the result must lie inside the searched text itself.
  EXPECT_EQ(text + 6, REDAString_findIgnoreCase(text, "WORLD"));
  EXPECT_EQ(text + 2, REDAString_findIgnoreCase(text, "lLo"));
  EXPECT_EQ(text, REDAString_findIgnoreCase(text, ""));
  EXPECT_EQ(nullptr, REDAString_findIgnoreCase(text, "worlds"));
  EXPECT_EQ(nullptr, REDAString_findIgnoreCase(nullptr, "x"));
  EXPECT_EQ(text, REDAString_findIgnoreCase(text, nullptr));

  // The strings are arrays because trimming writes into them. The result is the string itself when
  // the cut falls right behind its first character, as for "a   ", and null in the other cases
  // here.
  char a[] = "ab  \t";
  EXPECT_EQ(nullptr, REDAString_trimTrailingSpaces(a));
  EXPECT_STREQ("ab", a);
  char b[] = "a   ";
  EXPECT_EQ(b, REDAString_trimTrailingSpaces(b));
  EXPECT_STREQ("a", b);
  char c[] = "  ";
  EXPECT_EQ(c, REDAString_trimTrailingSpaces(c));
  EXPECT_STREQ(" ", c);  // the first character is never touched
  char d[] = "";
  EXPECT_EQ(nullptr, REDAString_trimTrailingSpaces(d));
  char e[] = "abc";
  EXPECT_EQ(nullptr, REDAString_trimTrailingSpaces(e));
  EXPECT_STREQ("abc", e);
}

TEST(StringCopyTest, DuplicateAndReplace) {
  char *copy = REDAString_duplicate("text");
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ("text", copy);
  // The duplicate belongs to the caller and goes back through the matching heap function, not
  // through free.
  QEXOsapiHeap_freeString(copy);
  EXPECT_EQ(nullptr, REDAString_duplicate(nullptr));

  // Starts null, which replace accepts as "nothing held yet". The pointer may change with each
  // call, so held must be read again afterwards.
  char *held = nullptr;
  EXPECT_EQ(nullptr, REDAString_replace(nullptr, "x"));
  ASSERT_NE(nullptr, REDAString_replace(&held, "short"));
  EXPECT_STREQ("short", held);
  ASSERT_NE(nullptr, REDAString_replace(&held, "a much longer text than before"));
  EXPECT_STREQ("a much longer text than before", held);
  ASSERT_NE(nullptr, REDAString_replace(&held, "s"));
  EXPECT_STREQ("s", held);
  // A source taken from the held text itself: the whole of it, then its tail.
  ASSERT_NE(nullptr, REDAString_replace(&held, "prefix-tail"));
  // The source overlaps the held text, so it must be copied before the old text is lost. Offset 7
  // in "prefix-tail" gives "tail", and offset 4 in "tail" is its terminator, hence the empty
  // result.
  EXPECT_STREQ("prefix-tail", REDAString_replace(&held, held));
  EXPECT_STREQ("tail", REDAString_replace(&held, held + 7));
  EXPECT_STREQ("", REDAString_replace(&held, held + 4));
  // A null source clears the held pointer, so nothing is left for the test to free.
  EXPECT_EQ(nullptr, REDAString_replace(&held, nullptr));
  EXPECT_EQ(nullptr, held);
}

TEST(StringValidateNameTest, ClosestReferenceAndDistance) {
  const char *const refs[] = {"udp", "shmem", ""};
  int32_t index = -1;
  int32_t distance = -1;
  // The result is 1 only for an exact hit; otherwise index and distance describe the nearest
  // reference. Turning "upd" into "udp" costs 2 because swapped letters count as two edits.
  EXPECT_EQ(0, REDAString_validateName(&index, &distance, "upd", refs, 1));
  EXPECT_EQ(0, index);
  EXPECT_EQ(2, distance);
  EXPECT_EQ(1, REDAString_validateName(&index, &distance, "shmem", refs, 1));
  EXPECT_EQ(1, index);
  EXPECT_EQ(0, distance);
  EXPECT_EQ(0, REDAString_validateName(&index, &distance, "SHMEM", refs, 1));
  EXPECT_EQ(0, index);  // 5 from both: a tie keeps the first
  EXPECT_EQ(5, distance);
  // With 0 as the last argument case is ignored, so the same name that was 5 edits away now
  // matches at distance 0.
  EXPECT_EQ(1, REDAString_validateName(&index, &distance, "SHMEM", refs, 0));
  EXPECT_EQ(0, distance);
  EXPECT_EQ(0, REDAString_validateName(&index, &distance, "", refs, 1));
  EXPECT_EQ(0, index);
  EXPECT_EQ(3, distance);
  EXPECT_EQ(1, REDAString_validateName(nullptr, nullptr, "udp", refs, 1));
  const char *const empty[] = {""};
  index = 9;
  // With no reference to compare against, the index keeps the 9 set above.
  EXPECT_EQ(0, REDAString_validateName(&index, nullptr, "udp", empty, 1));
  EXPECT_EQ(9, index);
  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(0, REDAString_validateName(&index, &distance, nullptr, refs, 1));
  EXPECT_TRUE(log.contains("inString==((void *)0) || referenceStrings==((void *)0)"));
}

TEST(StringConversionTest, BooleanTexts) {
  const struct {
    const char *text;
    int ok;
    int value;
  } cases[] = {{"1", 1, 1},   {"yes", 1, 1}, {"TRUE", 1, 1},  {"True", 1, 1}, {"YES", 1, 1},
               {"0", 1, 0},   {"no", 1, 0},  {"FALSE", 1, 0}, {"on", 0, 0},   {"", 0, 0},
               {"truex", 0, 0}, {"2", 0, 0}, {" true", 0, 0}};
  for (const auto &c : cases) {
    // Any value other than 0 and 1 serves as the marker: a refused text must leave it in place.
    // Texts are matched whole, so "truex" and " true" are refused.
    int value = 42;
    EXPECT_EQ(c.ok, REDAString_strToBoolean(c.text, &value)) << c.text;
    EXPECT_EQ(c.ok ? c.value : 42, value) << c.text;
  }
  korvane::test::ContainersLogCapture log;
  int value = 0;
  EXPECT_EQ(0, REDAString_strToBoolean(nullptr, &value));
  EXPECT_EQ(0, REDAString_strToBoolean("1", nullptr));
  EXPECT_TRUE(log.contains("!precondition: str==((void *)0)"));
  EXPECT_TRUE(log.contains("!precondition: boolOut==((void *)0)"));
}

// The signed reader detects the base, so "0x10" is 16 and "010" is 8, and it ignores what follows
// the digits. Values outside 32 bits are refused rather than clipped.
TEST(StringConversionTest, NumberTextsNeedADigitAndARange) {
  const struct {
    const char *text;
    int ok;
    int32_t value;
  } ints[] = {{"0x10", 1, 16},       {"010", 1, 8},         {"-5", 1, -5},          {"  42", 1, 42},
              {"12abc", 1, 12},      {"0", 1, 0},           {"2147483647", 1, INT32_MAX},
              {"-2147483648", 1, INT32_MIN}, {"2147483648", 0, 0}, {"-2147483649", 0, 0},
              {"99999999999999999999", 0, 0}, {"abc", 0, 0}, {"", 0, 0}, {"-", 0, 0}, {"x10", 0, 0}};
  for (const auto &c : ints) {
    int32_t v = 77;
    EXPECT_EQ(c.ok, REDAString_strToInt(c.text, &v)) << c.text;
    EXPECT_EQ(c.ok ? c.value : 77, v) << c.text;
  }
  int32_t iv = 0;
  EXPECT_EQ(0, REDAString_strToInt(nullptr, &iv));

  const struct {
    const char *text;
    int ok;
    // A minus sign is refused instead of wrapping to a large value. The last case is 2^64, which
    // overflows even a 64-bit intermediate.
    uint32_t value;
  } longs[] = {{"4294967295", 1, 4294967295u}, {"0", 1, 0},      {"12x", 1, 12}, {"4294967296", 0, 0},
               {"abc", 0, 0},                  {"", 0, 0},       {"-1", 0, 0},   {"18446744073709551616", 0, 0}};
  for (const auto &c : longs) {
    uint32_t v = 77;
    EXPECT_EQ(c.ok, REDAString_strToUnsignedLong(c.text, &v)) << c.text;
    EXPECT_EQ(c.ok ? c.value : 77u, v) << c.text;
  }

  const struct {
    const char *text;
    int ok;
    // This reader is decimal: "0x10" stops at the 'x' and gives 0, unlike the signed reader above.
    uint16_t value;
  } shorts[] = {{"65535", 1, 65535}, {"0", 1, 0}, {"7 ", 1, 7}, {"65536", 0, 0}, {"-1", 0, 0},
                {"x", 0, 0},         {"", 0, 0},  {"0x10", 1, 0}};
  for (const auto &c : shorts) {
    uint16_t v = 77;
    EXPECT_EQ(c.ok, REDAString_strToUnsignedShort(c.text, &v)) << c.text;
    EXPECT_EQ(c.ok ? c.value : 77, v) << c.text;
  }
}

TEST(StringPrintTest, SpacesIndentAndHex) {
  korvane::test::ContainersLogCapture log;
  REDAString_printSpaces(3);
  EXPECT_EQ("   ", log.text());
  // The capture accumulates and the checks compare its whole text, so it has to be emptied between
  // calls.
  log.clear();
  REDAString_printIndent(2);
  // Each indent level is three spaces wide.
  EXPECT_EQ("      ", log.text());
  log.clear();
  const unsigned char bytes[] = {0x01, 0xAB, 0x00, 0xFF};
  EXPECT_EQ(4, REDAString_printHex(bytes, 4));
  // The prefix appears once, and each byte takes two lowercase digits with its leading zero kept.
  // The returned 4 equals the number of bytes, not of characters.
  EXPECT_EQ("0x01ab00ff", log.text());
}

}  // namespace
