/*
 * Checks how a filter expression is parsed into rows of terms and how two such expressions are
 * judged to overlap. A parsed expression is a grid: the rows are alternatives, the terms along a
 * row must hold together, and a term needed by several rows appears in each of them. The parse
 * tests flatten that grid to text, compare it and free it through its first term. The intersect
 * tests pass two texts directly and expect 0 only where each pair of rows contradicts itself, so
 * an expression that fails to parse yields 1.
 */
#include "containers/sql_expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/tests/log_capture.h"

namespace {

// Indexed directly by a term's opcode, so the order must follow the opcode values; an opcode
// without an entry here would make rowsOf read past the end.
const char *const OPS[] = {"=", "<>", ">", "<", ">=", "<=", "BETWEEN", "MATCH"};

// The rows of a parsed expression as texts "field op value[..upper]"; a term left empty is "".
std::vector<std::vector<std::string>> rowsOf(const REDASqlExpressionTerm *expression) {
  std::vector<std::vector<std::string>> rows;
  // The first term of a row carries the link to the next row, so the outer walk goes from row head
  // to row head. A null expression gives no rows.
  for (const REDASqlExpressionTerm *row = expression; row != nullptr; row = row->nextRow) {
    rows.emplace_back();
    for (const REDASqlExpressionTerm *t = row; t != nullptr; t = t->nextTerm) {
      // A trailing AND leaves a term without a field. It is caught here because building a
      // std::string from a null pointer is undefined.
      if (t->fieldName == nullptr) {
        rows.back().emplace_back();
        continue;
      }
      std::string text = std::string(t->fieldName) + " " + OPS[t->opcode] + " " + t->value;
      if (t->upperValue != nullptr) {
        text += std::string("..") + t->upperValue;
      }
      rows.back().push_back(text);
    }
  }
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

struct ParseCase {
  const char *text;
  Rows rows;
};

// Terms outside a group are repeated in each row the group opens. In "(a = 1 OR b = 2) AND c = 3"
// the group opens two rows and c = 3 joins both. A plain OR starts a fresh row instead, so in "x =
// 1 AND y <> 'a' OR z >= 3" the z term stands alone.
TEST(SqlExpressionParse, SpreadsParenthesisedAlternativesOverRows) {
  const ParseCase cases[] = {
      {"x = 1", {{"x = 1"}}},
      {"x = 1 AND y <> 'a' OR z >= 3", {{"x = 1", "y <> 'a'"}, {"z >= 3"}}},
      {"x = 1 AND (a = 1 OR b = 2) AND y = 3", {{"x = 1", "a = 1", "y = 3"}, {"x = 1", "b = 2", "y = 3"}}},
      {"x = 1 AND (a = 1 OR b = 2 OR c = 3)", {{"x = 1", "a = 1"}, {"x = 1", "b = 2"}, {"x = 1", "c = 3"}}},
      {"(a = 1 OR b = 2) AND c = 3", {{"a = 1", "c = 3"}, {"b = 2", "c = 3"}}},
      {"a = 1 OR (b = 2 OR c = 3)", {{"a = 1"}, {"b = 2"}, {"c = 3"}}},
      {"( a = 1 or b = 2 ) and c <= 3", {{"a = 1", "c <= 3"}, {"b = 2", "c <= 3"}}},
      {"v BETWEEN 1 and 5 AND w match 'x*'", {{"v BETWEEN 1..5", "w MATCH 'x*'"}}},
      {"x = 1 AND (y between 2 AND 3)", {{"x = 1", "y BETWEEN 2..3"}}},
      {"  x  =  1  AND  ", {{"x = 1", ""}}},
  };
  for (const ParseCase &c : cases) {
    REDASqlExpressionTerm *expression = nullptr;
    ASSERT_EQ(1, REDAString_parseSQLExpression(&expression, c.text, ' ', nullptr)) << c.text;
    EXPECT_EQ(c.rows, rowsOf(expression)) << c.text;
    // The first term stands for the whole grid here; rowsOf has already copied the texts into
    // strings of its own.
    REDAString_freeSQLExpression(expression);
  }
}

TEST(SqlExpressionParse, CopiesShareTheTextsOfTheirOriginal) {
  REDASqlExpressionTerm *e = nullptr;
  ASSERT_EQ(1, REDAString_parseSQLExpression(&e, "(a = 1 OR b = 2) AND c = 3", ' ', nullptr));
  const REDASqlExpressionTerm *c1 = e->nextTerm;           // the copy in the first row
  const REDASqlExpressionTerm *c2 = e->nextRow->nextTerm;  // the original in the second
  EXPECT_EQ(1, c1->isCopy);
  EXPECT_EQ(0, c2->isCopy);
  // These are char pointers, so EXPECT_EQ compares addresses: the copy must point at the very same
  // field name, not merely at an equal text.
  EXPECT_EQ(c2->fieldName, c1->fieldName);
  // The first row is a = 1, c = 3, so the tail kept on its first term is the c term. The group
  // mark is expected on that same term.
  EXPECT_EQ(c1, e->rowTail);
  EXPECT_EQ(c1, e->rowGroupMark);
  REDAString_freeSQLExpression(e);
}

TEST(SqlExpressionParse, SubstitutesParametersOfTheReader) {
  // The parameters lie back to back, each ended by a NUL. The literal is split after each \0
  // because a digit written straight after it would be read as part of the octal escape, as in
  // \07.
  const char texts[] = "'first'\0" "42\0" "7";
  const REDASqlExpressionParameters parameters = {texts, 3};
  REDASqlExpressionTerm *e = nullptr;
  // Parameters are picked by index, not by order of appearance: %2 gives the lower bound 7 and %1
  // the upper bound 42.
  ASSERT_EQ(1, REDAString_parseSQLExpression(&e, "a = %0 AND (b BETWEEN %2 AND %1)", ' ', &parameters));
  EXPECT_EQ((Rows{{"a = 'first'", "b BETWEEN 7..42"}}), rowsOf(e));
  REDAString_freeSQLExpression(e);
}

// With one parameter given, %0 would be the sole valid index, so %1 is already out of range.
// Without parameters even %0 is refused, with a different message.
TEST(SqlExpressionParse, RefusesWhatItCannotReadWithItsMessage) {
  const char texts[] = "1";
  const REDASqlExpressionParameters one = {texts, 1};
  const struct {
    const char *text;
    bool withParameters;
    const char *message;
  } cases[] = {
      {"x = 1 AND ((a = 1))", false, "parenthesis complexity exceeded for match"},
      {"x = 1 AND (a = 1 OR (b = 2))", false, "parenthesis complexity exceeded for match"},
      {"x", false, "syntax error partial term"},
      {"", false, "syntax error partial term"},
      {"x =", false, "syntax error missing operand"},
      {"x == 1", false, "syntax error no match for opcode"},
      {"x LIKE 1", false, "syntax error no match for opcode"},
      {"x BETWEEN 1 OR 4", false, "syntax error missing AND from BETWEEN range"},
      {"x = %0", false, "publisher filter does not support parameters"},
      {"x BETWEEN 1 AND %0", false, "publisher filter does not support parameters"},
      {"x = %1", true, "parameter index exceeds number of parameters"},
      {"x = %", true, "parameter index exceeds number of parameters"},
      {"x = %0a", true, "parameter index exceeds number of parameters"},
      {"x = %99999999999999999999", true, "parameter index exceeds number of parameters"},
      {"x = 1)", false, "unmatched parenthesis"},
      {"x = 1 ) AND y = 2", false, "unmatched parenthesis"},
      {"x = 1 NOT y = 2", false, "NOT connector unsupported"},
      {"x = 1 XOR y = 2", false, "no match for connector verb"},
      {"x = 1 OR", false, "no match for connector verb"},
  };
  for (const auto &c : cases) {
    korvane::test::ContainersLogCapture log;
    // Starts as a non-null pointer that must never be followed. Were it null from the outset, the
    // check below could not show that a failed parse resets the output.
    REDASqlExpressionTerm *e = reinterpret_cast<REDASqlExpressionTerm *>(&log);
    EXPECT_EQ(0, REDAString_parseSQLExpression(&e, c.text, ' ', c.withParameters ? &one : nullptr)) << c.text;
    EXPECT_EQ(nullptr, e);
    EXPECT_TRUE(log.contains(std::string("REDAString_parseSQLExpression:!") + c.message)) << c.text;
  }
}

TEST(SqlExpressionParse, AnExpressionBeyondTheRowOrTermLimitIsNotParsed) {
  // Each group of two alternatives doubles the rows: ten groups give the most rows allowed.
  std::string text = "x = 1";
  // The rows go 1, 2, 4 and so on up to 2^10 = 1024, which has to equal the row limit for the size
  // check below to hold.
  for (int group = 0; group < 10; ++group) {
    text += " AND (g" + std::to_string(group) + " = 1 OR g" + std::to_string(group) + " = 2)";
  }
  REDASqlExpressionTerm *e = nullptr;
  ASSERT_EQ(1, REDAString_parseSQLExpression(&e, text.c_str(), ' ', nullptr));
  EXPECT_EQ(static_cast<size_t>(REDA_SQL_EXPRESSION_ROW_COUNT_MAX), rowsOf(e).size());
  REDAString_freeSQLExpression(e);
  // Each of the 1024 rows contains x = 1, so none is compatible with x = 2 and the answer is a
  // true 0.
  EXPECT_EQ(0, REDAString_sqlExpressionsIntersect("x = 2", text.c_str(), ' ', nullptr));

  korvane::test::ContainersLogCapture log;
  // An eleventh group would need 2048 rows, twice the limit.
  const std::string tooMany = text + " AND (h = 1 OR h = 2)";
  EXPECT_EQ(0, REDAString_parseSQLExpression(&e, tooMany.c_str(), ' ', nullptr));
  EXPECT_TRUE(log.contains("REDAString_parseSQLExpression:!expression too complex"));
  // The x terms still contradict each other, yet the answer turns to 1 because the reader's side
  // no longer parses.
  EXPECT_EQ(1, REDAString_sqlExpressionsIntersect("x = 2", tooMany.c_str(), ' ', nullptr));

  std::string longRow = "x = 1";
  // Together with x = 1 this makes one term more than a row may hold, while the number of rows
  // stays at one.
  for (int i = 0; i < REDA_SQL_EXPRESSION_TERM_COUNT_MAX; ++i) {
    longRow += " AND y = 2";
  }
  // The message expected next is the same as the one logged above, so without clearing the check
  // would pass on the old entry.
  log.clear();
  EXPECT_EQ(0, REDAString_parseSQLExpression(&e, longRow.c_str(), ' ', nullptr));
  EXPECT_TRUE(log.contains("REDAString_parseSQLExpression:!expression too complex"));
  EXPECT_EQ(1, REDAString_sqlExpressionsIntersect("x = 2", longRow.c_str(), ' ', nullptr));
}

// An expected value of 1 means that an overlap was not ruled out, which includes pairs that cannot
// be decided; 0 means that no data can satisfy both sides.
struct IntersectCase {
  const char *writer;
  const char *reader;
  int expected;
};

// Bounds decide the numeric pairs: x > 5 against BETWEEN 1 AND 5 fails because 5 itself is
// excluded, while x >= 5 against x <= 5 meets at 5. Terms on different fields never conflict.
// Across rows a single compatible pair is enough: "x = 1 OR y = 2" overlaps "x = 2 AND y = 2"
// through its second row.
TEST(SqlExpressionIntersect, ComparesTermsOnTheSameField) {
  const IntersectCase cases[] = {
      {"x = 5", "x > 7", 0},
      {"x = 5", "x >= 5", 1},
      {"x = 5", "y > 7", 1},
      {"X = 5", "x > 7", 0},  // field names without case
      {"x BETWEEN 1 AND 4", "x BETWEEN 5 AND 9", 0},
      {"x BETWEEN 1 AND 4", "x BETWEEN 4 AND 9", 1},
      {"x between 1 and 4", "x between 5 and 9", 0},
      {"x = 'a'", "x = 'b'", 1},  // quoted values are not numbers
      {"x = 5", "x <> 5", 0},
      {"x = 5", "x <> 6", 1},
      {"x = 5", "x < 5", 0},
      {"x = 5", "x <= 5", 1},
      {"x = 5", "x BETWEEN 5 AND 6", 1},
      {"x = 7", "x BETWEEN 5 AND 6", 0},
      {"x <> 5", "x BETWEEN 5 AND 5", 1},
      {"x > 5", "x < 6", 1},
      {"x > 5", "x < 5", 0},
      {"x > 5", "x <= 5", 0},
      {"x > 5", "x BETWEEN 1 AND 5", 0},
      {"x > 5", "x BETWEEN 1 AND 6", 1},
      {"x < 3", "x >= 3", 0},
      {"x < 3", "x BETWEEN 3 AND 9", 0},
      {"x < 4", "x BETWEEN 3 AND 9", 1},
      {"x >= 5", "x <= 5", 1},
      {"x >= 6", "x <= 5", 0},
      {"x >= 9", "x BETWEEN 3 AND 9", 1},
      {"x >= 10", "x BETWEEN 3 AND 9", 0},
      {"x <= 3", "x BETWEEN 3 AND 9", 1},
      {"x <= 2", "x BETWEEN 3 AND 9", 0},
      {"x > 1", "x > 100", 1},
      {"x = 1.5", "x > 1", 1},
      {"x = 1.5", "x > 2", 0},
      {"x < 1e2", "x > 150", 0},
      {"x = -3", "x > -4", 1},
      {"x = -3", "x > -2", 0},
      // Integers are decimal: a leading zero is no octal mark.
      {"x = 08", "x = 8", 1},
      {"x = 010", "x = 10", 1},
      {"x = 010", "x = 8", 0},
      // Values that are no whole number cannot be decided.
      {"x = 5-", "x = 6", 1},
      {"x = 99999999999999999999", "x = 1", 1},
      {"x = 1", "x = 2", 0},
      // Rows: every pair of rows is tried.
      {"x = 1 OR y = 2", "x = 2 AND y = 3", 0},
      {"x = 1 OR y = 2", "x = 2 AND y = 2", 1},
      {"x = 1 AND y = 2", "x = 1 OR y = 3", 1},
      {"x = 1 AND (a = 1 OR b = 2) AND y = 3", "a = 2 AND b = 3", 0},
      {"x = 1 AND (a = 1 OR b = 2) AND y = 3", "a = 2", 1},
      {"(a = 1 OR b = 2) AND c = 3", "a = 5 AND b = 5", 0},
      {"(a = 1 OR b = 2) AND c = 3", "c = 4", 0},
      {"(a = 1 OR b = 2) AND c = 3", "a = 1 AND c = 3", 1},
      // An alternative of a leading group holds on its own: a = 1 satisfies the reader.
      {"b = 3 AND a = 1", "(a = 1 OR b = 2)", 1},
      {"b = 3 AND a = 1", "a = 1 OR (b = 2 OR c = 3)", 1},
      {"b = 3 AND a = 2", "(a = 1 OR b = 2)", 0},
      {"x = 1 AND ", "x = 2", 0},  // a term left empty holds
      // Patterns.
      {"x MATCH 'a/*'", "x MATCH 'b/*'", 0},
      {"x MATCH 'a/*'", "x MATCH 'a/b'", 1},
      {"x match 'a'", "x match 'b'", 0},
      {"x MATCH 'a,b'", "x MATCH 'c,b'", 1},
      {"x MATCH 'a,b'", "x MATCH 'c,d'", 0},
      {"x MATCH 'a'", "x = 5", 1},
      {"x MATCH 5", "x = 5", 1},
      // Whatever does not parse intersects.
      {"x = 1 AND ((a = 1))", "x = 2", 1},
      {"x = 1", "x = 2)", 1},
      {"x = 1", "x = 2 NOT y = 3", 1},
      {"x = %0", "x = 2", 1},
      {"x = 1", "x = 2 XOR y = 3", 1},
      {"", "x = 2", 1},
  };
  for (const IntersectCase &c : cases) {
    // No parameters are passed, so the "x = %0" case fails to parse and lands on 1.
    EXPECT_EQ(c.expected, REDAString_sqlExpressionsIntersect(c.writer, c.reader, ' ', nullptr))
        << c.writer << " / " << c.reader;
  }
}

TEST(SqlExpressionIntersect, ReplacesTheReadersParameters) {
  const char texts[] = "'LOT_COMPLETED'\0" "3";
  const REDASqlExpressionParameters parameters = {texts, 2};
  EXPECT_EQ(0, REDAString_sqlExpressionsIntersect("x = 2", "x = %1", ' ', &parameters));
  EXPECT_EQ(1, REDAString_sqlExpressionsIntersect("x = 3", "x = %1", ' ', &parameters));
  // The status row says nothing about x, so it is compatible with x = 2 even though the other row,
  // x = 3, is not.
  EXPECT_EQ(1, REDAString_sqlExpressionsIntersect("x = 2", "status = %0 OR x = %1", ' ', &parameters));
  // An index beyond the parameters fails the parse: the answer is 1.
  const REDASqlExpressionParameters single = {texts, 1};
  EXPECT_EQ(1, REDAString_sqlExpressionsIntersect("x = 2", "x = %1", ' ', &single));
  EXPECT_EQ(1, REDAString_sqlExpressionsIntersect("x = 2", "x = %0", ' ', nullptr));
}

// The check looks at characters more than at shape: "" and "1-" are accepted, whereas a quote or a
// second leading minus is refused. That is why an accepted text may still have no usable value, as
// with "x = 5-" in the intersect cases.
TEST(SqlExpressionNumbers, RecogniseTheirCharacters) {
  const struct {
    const char *text;
    int number;
    int floating;
  } cases[] = {{"12", 1, 0}, {"", 1, 0},     {"-1", 1, 0},  {"1.5", 1, 1}, {"1e5", 1, 1},   {"+1E-5", 0, 1},
               {"1-", 1, 0}, {"1..2", 0, 1}, {"--1", 0, 0}, {"'1'", 0, 0}, {"0x10", 0, 0}, {"1ee2", 0, 1}};
  for (const auto &c : cases) {
    int floating = 0;
    EXPECT_EQ(c.number, REDAString_isNumber(c.text, &floating)) << c.text;
    // The floating column counts only for accepted texts; for refused ones such as "1..2" the
    // output is left unchecked.
    if (c.number) {
      EXPECT_EQ(c.floating, floating) << c.text;
    }
  }
  EXPECT_EQ(1, REDAString_isNumber("3", nullptr));
}

}  // namespace
