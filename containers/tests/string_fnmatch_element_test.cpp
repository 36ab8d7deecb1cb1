// Matching a data list against a pattern list with shell-style patterns, as the filter's LIKE and
// MATCH comparisons do: any element length, quotes, flags and the null-list precondition.
#include "containers/string.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// The list walk against a reference that splits with std::string: random lists over a small
// alphabet (delimiters, quotes, wildcards, backslashes) with elements up to 400 characters.
std::vector<std::string> referenceSplit(std::string list, char delimiter) {
  if (!list.empty() && list[0] == '\'') {
    list.erase(0, 1);
  }
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t at = list.find(delimiter, start);
    std::string e = list.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!e.empty() && e.back() == '\'') {
      e.pop_back();
    }
    out.push_back(e);
    if (at == std::string::npos) {
      return out;
    }
    start = at + 1;
  }
}

TEST(StringFnmatchElementTest, AgreesWithASplitReferenceOnRandomLists) {
  std::mt19937 random(49);
  const char alphabet[] = "ab,'*?[]\\/";
  auto make = [&](bool longElements) {
    std::string s;
    const int n = static_cast<int>(random() % 5);
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        s += ',';
      }
      const int length = longElements && random() % 3 == 0 ? 250 + static_cast<int>(random() % 150)
                                                            : static_cast<int>(random() % 5);
      for (int k = 0; k < length; ++k) {
        s += (longElements && k < length - 3) ? 'a' : alphabet[random() % (sizeof(alphabet) - 1)];
      }
    }
    return s;
  };
  int matches = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string data = make(round % 2 == 0);
    const std::string patterns = make(round % 2 == 0);
    int expected = 0;
    for (const std::string &p : referenceSplit(patterns, ',')) {
      for (const std::string &d : referenceSplit(data, ',')) {
        const int r = REDAString_isPattern(p.c_str()) ? REDAString_fnmatch(p.c_str(), d.c_str(), SQL_FLAGS)
                                                      : (p == d ? 0 : 1);
        expected |= r == 0 ? 1 : 0;
      }
    }
    int flags = SQL_FLAGS;
    ASSERT_EQ(expected, REDAString_hasMatchingFnmatchElement(data.c_str(), patterns.c_str(), ',', &flags))
        << "data \"" << data << "\" patterns \"" << patterns << "\"";
    matches += expected;
  }
  EXPECT_GT(matches, 400);
  EXPECT_LT(matches, 3600);
}

}  // namespace
