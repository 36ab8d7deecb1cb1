/*
 * Checks whether two wildcard patterns can match a common text, first with tables of chosen cases
 * and then with random patterns. The table tests cover whole patterns, separated lists, single
 * brackets and the ends of path segments. The random test takes the C library's fnmatch as its
 * reference and checks one direction: a shared text forbids the answer "none can". Result senses
 * differ between the functions: for whole patterns and segment tails 0 means a common text is
 * possible, while for lists and brackets 1 means there is a match.
 */
#include "containers/pattern_intersection.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testsupport/test_env.h"

namespace {

// With these flags a backslash is an ordinary character and wildcards do not match a slash.
constexpr int PATH_FLAGS = REDA_FNMATCH_NOESCAPE | REDA_FNMATCH_PATHNAME;

// The function takes its flags by address, so the by-value parameter provides a local copy to
// point to.
int intersects(const char *a, const char *b, int flags = PATH_FLAGS) {
  return REDAString_patternsIntersect(a, b, &flags);
}

TEST(PatternIntersection, TellsPatternsThatNoTextCanMatchTogether) {
  // "*c" and "ab*" share "abc", so they may intersect; "a*b" and "a*c" cannot, as their last
  // characters differ. "*y/x" fails against "/x" because its first segment must end in y while the
  // other's is empty.
  const struct {
    const char *a;
    const char *b;
    int expected;  // 0: some text may match both; 1: none can
  } cases[] = {
      {"a/*", "b/*", 1},   {"a/*", "a/b", 0},     {"a/b", "a/c", 1},     {"*", "abc", 0},
      {"a*", "b*", 1},     {"*c", "*d", 1},       {"*c", "ab*", 0},      {"a?c", "abc", 0},
      {"a?c", "abd", 1},   {"a/b", "a", 1},       {"a", "a*", 0},        {"a", "a**", 0},
      {"a/*/c", "a/b/*", 0}, {"*.xml", "a.xml", 0}, {"*.xml", "*.txt", 1}, {"abc", "*bc", 0},
      {"abc", "*xbc", 1},  {"a*b", "a*c", 1},     {"a*b", "a*b", 0},     {"*/x", "/x", 0},
      {"*y/x", "/x", 1},   {"[ab]x", "[bc]x", 0}, {"[ab]x", "[cd]x", 1}, {"[a-c]", "b", 0},
      {"[a-c]", "d", 1},   {"[!a]", "b", 0},      {"[!a]", "a", 1},      {"[!a]", "[a]", 1},
      {"[!a]", "[ab]", 0}, {"[a-cx]", "[b]", 0},  {"[ab]", "?", 0},      {"[ab]c", "*bc", 0},
      {"x[a/]", "xa", 1},  {"", "", 0},           {"", "*", 0},          {"", "a", 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.expected, intersects(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(c.expected, intersects(c.b, c.a)) << c.b << " / " << c.a;
  }
  EXPECT_EQ(1, intersects("ABC", "abc"));
  EXPECT_EQ(0, intersects("ABC", "abc", PATH_FLAGS | REDA_FNMATCH_CASEFOLD));
  EXPECT_EQ(0, intersects("[A-C]x", "bX", PATH_FLAGS | REDA_FNMATCH_CASEFOLD));
}

TEST(PatternIntersection, ListsIntersectWhenSomePairOfElementsDoes) {
  int flags = PATH_FLAGS;
  EXPECT_EQ(1, REDAString_hasIntersectingPatternElement("'a/*,c'", "'x,a/b'", ',', &flags));
  EXPECT_EQ(0, REDAString_hasIntersectingPatternElement("'a/*,c'", "'x,b/b'", ',', &flags));
  const std::string longElement(300, 'a');
  EXPECT_EQ(0, REDAString_hasIntersectingPatternElement(longElement.c_str(), "b", ',', &flags));
}

TEST(PatternIntersection, BracketsIntersectOnACommonCharacter) {
  // An unclosed "[ab" counts as a literal "[", so only that character is consumed and "ab"
  // remains. A reversed range such as "[c-a]" is empty, while a leading "]" or a trailing "-" is a
  // member.
  const struct {
    const char *a;
    const char *b;
    int expected;
    const char *restA;
  } cases[] = {
      {"[a-c]x", "[c-e]", 1, "x"}, {"[a-c]", "[d-e]", 0, ""}, {"[c-a]", "[a-z]", 0, ""}, {"[]a]", "[]]", 1, ""},
      {"[^a]", "[a]", 0, ""},      {"[ab", "[[]", 1, "ab"},   {"[a-]", "[-]", 1, ""},
  };
  for (const auto &c : cases) {
    // The call moves both pointers past what it consumed, so it works on copies and the table
    // stays usable for the failure messages.
    const char *a = c.a;
    const char *b = c.b;
    EXPECT_EQ(c.expected, REDAString_bracketsIntersect(&a, &b, PATH_FLAGS)) << c.a << " / " << c.b;
    EXPECT_STREQ(c.restA, a) << c.a;
    EXPECT_EQ('\0', *b) << c.b;
  }
}

// The slash ends the segment, so "abc/x" counts as "abc". "bc" against "*abc" is refused because
// the text runs out while an "a" is still required.
TEST(PatternIntersection, SegmentTailsCompareFromTheirEnds) {
  EXPECT_EQ(0, REDAString_segmentTailsIntersect("abc/x", "*bc", PATH_FLAGS));
  EXPECT_EQ(1, REDAString_segmentTailsIntersect("abc/x", "*bd", PATH_FLAGS));
  EXPECT_EQ(1, REDAString_segmentTailsIntersect("bc", "*abc", PATH_FLAGS));
  EXPECT_EQ(0, REDAString_segmentTailsIntersect("bc", "*bc", PATH_FLAGS));
  EXPECT_EQ(1, REDAString_segmentTailsIntersect("a?c", "*xbc", PATH_FLAGS));
  EXPECT_EQ(0, REDAString_segmentTailsIntersect("x[ab]", "*b", PATH_FLAGS));  // a bracket: undecided
}

// Whenever some text matches both patterns, the answer must be "may intersect": a wrong "none can"
// would cut a reader off from data it asked for. Checked against the C library's matcher over every
// short text.
TEST(PatternIntersection, NeverDeniesAnIntersectionThatATextShows) {
  const std::vector<std::string> pieces = {"a", "b", "/", "*", "?", "[ab]", "[!a]", "[a-b]", "[b]"};
  std::vector<std::string> texts = {""};
  for (size_t length = 1; length <= 4; ++length) {
    // The count is fixed before the loop because push_back grows the vector. Each round extends
    // the texts of the previous length, giving 1 + 3 + 9 + 27 + 81 = 121 texts.
    const size_t before = texts.size();
    for (size_t i = 0; i < before; ++i) {
      if (texts[i].size() == length - 1) {
        for (const char *c : {"a", "b", "/"}) {
          texts.push_back(texts[i] + c);
        }
      }
    }
  }
  std::mt19937_64 rng(korvane::test::seed());
  auto randomPattern = [&] {
    std::string p;
    const size_t n = 1 + rng() % 4;
    for (size_t i = 0; i < n; ++i) {
      p += pieces[rng() % pieces.size()];
    }
    return p;
  };
  int checked = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string a = randomPattern();
    const std::string b = randomPattern();
    for (const std::string &t : texts) {
      // A pair with no shared text in the list is skipped rather than expected to give 1, since a
      // longer text might still match both.
      if (fnmatch(a.c_str(), t.c_str(), FNM_NOESCAPE | FNM_PATHNAME) == 0 &&
          fnmatch(b.c_str(), t.c_str(), FNM_NOESCAPE | FNM_PATHNAME) == 0) {
        ++checked;
        ASSERT_EQ(0, intersects(a.c_str(), b.c_str())) << a << " / " << b << " both match \"" << t << '"';
        ASSERT_EQ(0, intersects(b.c_str(), a.c_str())) << b << " / " << a << " both match \"" << t << '"';
        // One shared text settles the pair, so the counter counts pairs and not texts.
        break;
      }
    }
  }
  // Without this minimum the test could pass with no pair ever compared.
  EXPECT_GT(checked, 100);
}

}  // namespace
