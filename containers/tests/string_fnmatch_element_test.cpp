// Matching a data list against a pattern list with shell-style patterns, as the filter's LIKE and
// MATCH comparisons do: any element length, quotes, flags and the null-list precondition.
#include "containers/string.h"

#include <gtest/gtest.h>

#include <string>

#include "containers/tests/log_capture.h"

namespace {

constexpr int SQL_FLAGS = REDA_FNMATCH_NOESCAPE | REDA_FNMATCH_PATHNAME;

struct ListCase {
  const char *data;
  const char *patterns;
  int flags;
  int expected;
};

const ListCase kListCases[] = {
    {"abc", "abc", SQL_FLAGS, 1},
    {"abc", "abd", SQL_FLAGS, 0},
    {"abc", "a*", SQL_FLAGS, 1},
    {"x,abc", "q,a?c", SQL_FLAGS, 1},
    {"'x,abc'", "'q,abc'", SQL_FLAGS, 1},  // quotes at the list start and element end dropped
    {"a%", "a%", SQL_FLAGS, 1},            // '%' is an ordinary character
    {"ab", "a%", SQL_FLAGS, 0},
    {"a/b", "a*", SQL_FLAGS, 0},  // '/' is a separator under the path flag
    {"a/b", "a*", 0, 1},
    {"a\\b", "a\\b", SQL_FLAGS, 1},   // not a pattern: exact
    {"a\\?", "a\\?", SQL_FLAGS, 1},   // an escaped '?' makes no pattern: exact
    {"a\\b", "a\\?", SQL_FLAGS, 0},
    {"a\\\\b", "a\\\\?", SQL_FLAGS, 1},  // two backslashes: a pattern, backslashes literal
    {"a*", "abc", SQL_FLAGS, 0},      // only pattern-list elements are patterns
    {"b", "[a-c]", SQL_FLAGS, 1},
    {"d", "[a-c]", SQL_FLAGS, 0},
    {"a,b", "[a,b]", SQL_FLAGS, 0},   // the delimiter splits a bracket: "[a" and "b]"
    {"ABC", "abc", SQL_FLAGS, 0},     // case-sensitive
    {"", "", SQL_FLAGS, 1},
    {"a,", ",z", SQL_FLAGS, 1},       // empty elements compare equal
};

TEST(StringFnmatchElementTest, ListCaseTable) {
  for (const ListCase &c : kListCases) {
    int flags = c.flags;
    EXPECT_EQ(c.expected, REDAString_hasMatchingFnmatchElement(c.data, c.patterns, ',', &flags))
        << "data \"" << c.data << "\" patterns \"" << c.patterns << "\" flags " << c.flags;
  }
}

TEST(StringFnmatchElementTest, NullFlagsMeanNoneAndNullListsAreRefused) {
  EXPECT_EQ(1, REDAString_hasMatchingFnmatchElement("a/b", "a*", ',', nullptr));
  EXPECT_EQ(1, REDAString_hasMatchingFnmatchElement("a;b", "x;b", ';', nullptr));
  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(0, REDAString_hasMatchingFnmatchElement(nullptr, "a", ',', nullptr));
  EXPECT_EQ(0, REDAString_hasMatchingFnmatchElement("a", nullptr, ',', nullptr));
  EXPECT_TRUE(log.contains(
      "REDAString_hasMatchingFnmatchElement:!precondition: s1==((void *)0) || s2==((void *)0)"));
}

// Elements of 300 characters (beyond any fixed element buffer) are compared whole: a long pattern
// matches, two long names that differ only in their last character do not, and lists longer than
// the stack copy work the same.
TEST(StringFnmatchElementTest, ElementsOfAnyLengthAreComparedWhole) {
  const std::string a(300, 'a');
  const std::string aDiffersLast = std::string(299, 'a') + "b";
  const std::string pattern = std::string(290, 'a') + "*";
  int flags = SQL_FLAGS;
  EXPECT_EQ(1, REDAString_hasMatchingFnmatchElement(a.c_str(), a.c_str(), ',', &flags));
  EXPECT_EQ(0, REDAString_hasMatchingFnmatchElement(a.c_str(), aDiffersLast.c_str(), ',', &flags));
  EXPECT_EQ(1, REDAString_hasMatchingFnmatchElement(aDiffersLast.c_str(), pattern.c_str(), ',', &flags));
  EXPECT_EQ(0, REDAString_hasMatchingFnmatchElement(("x," + a).c_str(), (std::string(301, 'a') + "*,y").c_str(), ',',
                                                    &flags));
  std::string manyData;
  std::string manyPatterns;
  for (int i = 0; i < 20; ++i) {
    manyData += std::string(300, static_cast<char>('a' + i)) + ",";
    manyPatterns += "'" + std::string(300, static_cast<char>('A' + i)) + "',";
  }
  manyData.pop_back();
  EXPECT_EQ(0, REDAString_hasMatchingFnmatchElement(manyData.c_str(), manyPatterns.c_str(), ',', &flags));
  const std::string last = std::string(299, 't') + "?'";
  EXPECT_EQ(1, REDAString_hasMatchingFnmatchElement(manyData.c_str(), (manyPatterns + last).c_str(), ',', &flags));
  // The caller's lists are left as they were.
  EXPECT_EQ(20u * 301u - 1u, manyData.size());
  EXPECT_EQ('\'', manyPatterns[0]);
}

}  // namespace
