// The constant-expression evaluator on its own: values, 32-bit wrap-around arithmetic, the token
// and grammar errors with their messages and codes, the nesting bound, and names given values by a
// lookup of the test's own.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>

#include "api/tests/api_log_capture.h"
#include "api/xml/xml_type_expression.h"

namespace {

using korvane::test::ApiLogCapture;

// Names and their values; a name not in the map has no value (code 3).
struct Names {
  // Keys are the full spelling used in the expression, including any scope marks, so M::K and
  // ::Top are single entries.
  std::map<std::string, DDS_Long> values;
  // Counts every call of the lookup, so a test can show that a word or a piece of a number never
  // got that far.
  int calls = 0;
};

// The callback given to the evaluator, which passes the Names object back through userData. It
// writes the value only when the name is found, and otherwise reports through its return code
// alone.
DDS_Long lookUpName(DDS_ExpressionEvaluator *, DDS_Long *value, const char *name, void *userData) {
  Names *names = static_cast<Names *>(userData);
  // Counted before the search, so that names without a value are included.
  ++names->calls;
  auto it = names->values.find(name);
  if (it == names->values.end()) return DDS_EXPRESSION_UNRESOLVED;
  *value = it->second;
  return DDS_EXPRESSION_OK;
}

// The return code together with the result, because several tests check what the result holds
// after a failure.
struct Evaluation {
  DDS_Long code;
  DDS_Long value;
};

// Uses a new evaluator for each text and deletes it before returning, so no state passes from one
// expression to the next. Without names there is no callback either, and an expression that uses a
// name then fails with a resource error. The report argument decides whether an unresolved name is
// logged.
Evaluation evaluate(const std::string &text, Names *names = nullptr, bool report = true) {
  DDS_ExpressionEvaluator *evaluator =
      DDS_ExpressionEvaluator_new(names != nullptr ? lookUpName : nullptr, names, report ? 1 : 0);
  EXPECT_NE(evaluator, nullptr);
  // No test expects 12345, so when a failed evaluation is checked for 0, that 0 was really written
  // by the evaluator.
  Evaluation e{-1, 12345};
  // The check above does not end the function, as gtest's fatal assertions work only in functions
  // returning void. This return keeps a null evaluator from being used.
  if (evaluator == nullptr) return e;
  e.code = DDS_ExpressionEvaluator_evaluate(evaluator, &e.value, text.c_str());
  DDS_ExpressionEvaluator_delete(evaluator);
  return e;
}

struct ValueCase {
  const char *text;
  DDS_Long value;
};

TEST(XmlTypeExpressionValues, EvaluateToTheirValues) {
  // Worked precedence: 6 & 3 is 2, 2 ^ 1 is 3 and 3 | 8 is 11. In 1 | 2 ^ 3 the right side gives 1
  // first, so the result is 1, where working from left to right would give 0. A remainder takes
  // the sign of its left operand, so -7 % 3 is -1, and a fraction is dropped, so 1.9 is 1.
  const ValueCase cases[] = {
      {"(1 << 4) | 3", 19},
      {"7 / 2", 3},
      {"-7 % 3", -1},
      {"~0", -1},
      {"2 + 3 * 4", 14},
      {"0x10 + 'A'", 81},
      {"(2 + 3) * 4", 20},
      {"10 - 2 - 3", 5},  // left-associative
      {"100 / 10 / 5", 2},
      {"6 & 3 ^ 1 | 8", 11},  // & binds tighter than ^, ^ tighter than |
      {"1 | 2 ^ 3", 1},
      {"-8 >> 1", -4},  // arithmetic shift
      {"1 << 33", 2},   // the count is taken modulo 32
      {"+5", 5},
      {"'\\n'", 10},
      {"'\\t' + '\\b' + '\\v' + '\\f' + '\\r'", 9 + 8 + 11 + 12 + 13},
      {"'\\a'", 7},
      {"'\\\\'", 92},
      {"'\\''", 39},
      {"'\\\"'", 34},
      {"'\xC3'", -61},  // a character is a signed 8-bit value
      {"1.9", 1},
      {"1.", 1},
      {"TRUE", 1},
      {"true + True", 2},
      {"FaLsE", 0},
      {"1 2", 1},  // text after a complete expression is not read
      {" \t\r\n\v\f42\n", 42},
      {"0x1F", 31},
      {"0XfF", 255},
      {"0xFFFFFFFF", -1},
      {"4294967295", -1},
  };
  for (const ValueCase &c : cases) {
    SCOPED_TRACE(c.text);
    Evaluation e = evaluate(c.text);
    EXPECT_EQ(e.code, DDS_EXPRESSION_OK);
    EXPECT_EQ(e.value, c.value);
  }
}

// Every step is 32-bit two's complement: what overflows wraps, and the two quotients that trap in
// native arithmetic do not (this table runs clean under the undefined-behaviour sanitizer).
TEST(XmlTypeExpressionValues, ArithmeticWrapsInThirtyTwoBits) {
  // Worked wraps: 65537 squared is 2^32 + 131072 + 1, which leaves 131073, and 2147483647 * 2 is
  // 4294967294, which reads as -2. Tokens saturate where sums wrap: 0x100000000 becomes
  // 4294967295, that is -1, so adding 1 gives 0, where a wrapped token would have given 1.
  const ValueCase cases[] = {
      {"2147483647 + 1", INT_MIN},
      {"-2147483647 - 2", INT_MAX},
      {"65536 * 65536", 0},
      {"65537 * 65537", 131073},
      {"2147483647 * 2", -2},
      {"1 << 31", INT_MIN},
      {"-1 << 31", INT_MIN},
      {"3 << 31", INT_MIN},
      {"-2147483648", INT_MIN},  // the negation of INT_MIN is INT_MIN
      {"-(-2147483647 - 1)", INT_MIN},
      {"(-2147483647 - 1) / -1", INT_MIN},
      {"(-2147483647 - 1) % -1", 0},
      {"~2147483647", INT_MIN},
      {"0x80000000", INT_MIN},
      // A value token beyond 32 bits is the largest 32-bit value, as the 32-bit conversion gives.
      {"0x100000000", -1},
      {"4294967296", -1},
      {"99999999999999999999999", -1},
      {"0x100000000 + 1", 0},
      {"4294967296 + 2", 1},
  };
  for (const ValueCase &c : cases) {
    SCOPED_TRACE(c.text);
    Evaluation e = evaluate(c.text);
    EXPECT_EQ(e.code, DDS_EXPRESSION_OK);
    EXPECT_EQ(e.value, c.value);
  }
}

// The message is a fragment looked for anywhere in the log, so a row may include the column or
// leave it out.
struct ErrorCase {
  const char *text;
  DDS_Long code;
  const char *message;
};

TEST(XmlTypeExpressionErrors, RejectedWithCodeAndMessage) {
  // Columns count from 0: in "3 < 1" the sign is at 2, and the error is at 3, where the second
  // sign was expected. An operand takes a single sign, so "- -5" and "~~1" fail. Zero divisors are
  // found by value, not by spelling: 4294967296 saturates to -1, and adding 1 makes 0.
  const ErrorCase cases[] = {
      {"1.2.3", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected '.'"},
      {"0x1.2", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected '.'"},
      {"0x1x", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected 'x'"},
      {"1.2x", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected 'x'"},
      {"12e", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected hexadecimal digit"},
      {"a:b", DDS_EXPRESSION_SYNTAX_ERROR, "expected '::'"},
      {"a:::b", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected ':'"},
      {"()", DDS_EXPRESSION_SYNTAX_ERROR, "empty parenthesis expression"},
      {"(1", DDS_EXPRESSION_SYNTAX_ERROR, "expected ')'"},
      {"(1 2)", DDS_EXPRESSION_SYNTAX_ERROR, "expected ')'"},
      {"1 +", DDS_EXPRESSION_SYNTAX_ERROR, "expected '(' or number"},
      {"1 * )", DDS_EXPRESSION_SYNTAX_ERROR, "expected '(' or number"},
      {"- -5", DDS_EXPRESSION_SYNTAX_ERROR, "expected '(' or number"},
      {"~~1", DDS_EXPRESSION_SYNTAX_ERROR, "expected '(' or number"},
      {"3 < 1", DDS_EXPRESSION_SYNTAX_ERROR, "column 3: expected '<'"},
      {"3 > 1", DDS_EXPRESSION_SYNTAX_ERROR, "expected '>'"},
      {"'\\q'", DDS_EXPRESSION_SYNTAX_ERROR, "invalid scape character"},
      {"''", DDS_EXPRESSION_SYNTAX_ERROR, "empty character"},
      {"'a", DDS_EXPRESSION_SYNTAX_ERROR, "expected '''"},
      {"'ab'", DDS_EXPRESSION_SYNTAX_ERROR, "expected '''"},
      {"'", DDS_EXPRESSION_SYNTAX_ERROR, "expected '''"},
      {"", DDS_EXPRESSION_SYNTAX_ERROR, "empty expression"},
      {" \t ", DDS_EXPRESSION_SYNTAX_ERROR, "empty expression"},
      {"$", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected character"},
      {"1 + $", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected character"},
      {"1 / 0", DDS_EXPRESSION_SYNTAX_ERROR, "division by zero"},
      {"1 % 0", DDS_EXPRESSION_SYNTAX_ERROR, "division by zero"},
      {"(-2147483647 - 1) / (1 - 1)", DDS_EXPRESSION_SYNTAX_ERROR, "division by zero"},
      {"5 % (4294967296 + 1)", DDS_EXPRESSION_SYNTAX_ERROR, "division by zero"},
      {"Name", DDS_EXPRESSION_RESOURCE_ERROR, "getVariableValue has not been set"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.text);
    ApiLogCapture log;
    Evaluation e = evaluate(c.text);
    EXPECT_EQ(e.code, c.code);
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    // Only syntax errors are required to name a column. The row with an unset lookup is a resource
    // error and is checked by its message alone.
    if (c.code == DDS_EXPRESSION_SYNTAX_ERROR) {
      EXPECT_TRUE(log.contains("expression parse error at column ")) << log.text();
    }
  }
}

// A number token is the whole run of letters, digits, "_" and "." after a digit: a run that is no
// number as a whole is refused, naming it, rather than read as a shorter number with the rest
// taken for a name. The names defined here would give such a misread a value.
TEST(XmlTypeExpressionNumbers, ARunIsReadWholeOrRefusedByName) {
  // In "12.5 + 1" the fraction is dropped before the addition, giving 12 + 1 = 13. In "0x10*2" the
  // operator ends the run without a space, giving 16 * 2 = 32.
  const ValueCase valid[] = {
      {"0", 0},          {"42", 42},          {"007", 7},  // a leading 0 is no octal prefix
      {"010", 10},       {"08", 8},           {"12.5", 12}, {"12.5 + 1", 13}, {"1.", 1},
      {"0x1f", 31},      {"0X00", 0},         {"0xABCDEF", 11259375},        {"0x10*2", 32},
      {"0x7fffffff", INT_MAX},
  };
  for (const ValueCase &c : valid) {
    SCOPED_TRACE(c.text);
    Names names;
    Evaluation e = evaluate(c.text, &names);
    EXPECT_EQ(e.code, DDS_EXPRESSION_OK);
    EXPECT_EQ(e.value, c.value);
  }
  // The column is where the number starts, not where the offending character stands: "1 + 0x1G"
  // reports column 4, the position of its 0.
  const ErrorCase refused[] = {
      {"1x5", DDS_EXPRESSION_SYNTAX_ERROR, "column 0: invalid HEX value in number '1x5'"},
      {"0x", DDS_EXPRESSION_SYNTAX_ERROR, "column 0: invalid HEX value in number '0x'"},
      {"0X + 1", DDS_EXPRESSION_SYNTAX_ERROR, "invalid HEX value in number '0X'"},
      {"00x1", DDS_EXPRESSION_SYNTAX_ERROR, "invalid HEX value in number '00x1'"},
      {"0x1G", DDS_EXPRESSION_SYNTAX_ERROR, "column 0: invalid character in number '0x1G'"},
      {"1 + 0x1G", DDS_EXPRESSION_SYNTAX_ERROR, "column 4: invalid character in number '0x1G'"},
      {"12z", DDS_EXPRESSION_SYNTAX_ERROR, "invalid character in number '12z'"},
      {"3u", DDS_EXPRESSION_SYNTAX_ERROR, "invalid character in number '3u'"},
      {"1_000", DDS_EXPRESSION_SYNTAX_ERROR, "invalid character in number '1_000'"},
      {"12.5.1", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected '.' in number '12.5.1'"},
      {"12.5z", DDS_EXPRESSION_SYNTAX_ERROR, "invalid character in number '12.5z'"},
      {"0x1.z", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected '.' in number '0x1.z'"},
      {"12e5", DDS_EXPRESSION_SYNTAX_ERROR, "unexpected hexadecimal digit in number '12e5'"},
  };
  for (const ErrorCase &c : refused) {
    SCOPED_TRACE(c.text);
    Names names;
    for (const char *name : {"x5", "G", "z", "u", "_000", "X", "e5"}) names.values[name] = 5;
    ApiLogCapture log;
    Evaluation e = evaluate(c.text, &names);
    EXPECT_EQ(e.code, c.code);
    // A refused expression sets the result to 0. It neither keeps the caller's old value nor
    // leaves the part computed so far.
    EXPECT_EQ(e.value, 0);
    EXPECT_TRUE(log.contains("expression parse error at column ")) << log.text();
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    EXPECT_EQ(names.calls, 0) << "no part of a number is looked up as a name";
  }
}

// The limit is on the length of one token, not on its value.
TEST(XmlTypeExpressionErrors, TokensLongerThan254CharactersAreRefused) {
  // 253 zeros and a 7 make the longest accepted token while the value stays 7, so saturation of
  // large numbers plays no part here.
  const std::string digits254 = std::string(253, '0') + "7";
  EXPECT_EQ(evaluate(digits254).value, 7);
  EXPECT_EQ(evaluate(digits254).code, DDS_EXPRESSION_OK);

  Names names;
  // The same limit for names: 254 characters are still looked up, and 3 * 2 gives 6.
  names.values[std::string(254, 'n')] = 3;
  EXPECT_EQ(evaluate(std::string(254, 'n') + " * 2", &names).value, 6);

  // One character more is a resource error, for digits and names alike. Length is judged before
  // value: a shorter number that is too large saturates to -1, but this one is refused. The last
  // text has its long token after an operator, so later tokens are covered as well.
  for (const std::string &text : {std::string(255, '1'), std::string(255, 'n'), "1 + " + std::string(4000, '9')}) {
    ApiLogCapture log;
    Evaluation e = evaluate(text, &names);
    EXPECT_EQ(e.code, DDS_EXPRESSION_RESOURCE_ERROR);
    EXPECT_TRUE(log.contains("is too long")) << log.text();
  }
}

// Each of the three pointers is null in turn while the other two are valid, so each one is shown
// to be checked by itself.
TEST(XmlTypeExpressionErrors, NullArgumentsAreAPrecondition) {
  ApiLogCapture log;
  DDS_ExpressionEvaluator *evaluator = DDS_ExpressionEvaluator_new(nullptr, nullptr, 0);
  ASSERT_NE(evaluator, nullptr);
  DDS_Long result = 9;
  EXPECT_EQ(DDS_ExpressionEvaluator_evaluate(nullptr, &result, "1"), DDS_EXPRESSION_INVALID_ARGUMENT);
  EXPECT_EQ(DDS_ExpressionEvaluator_evaluate(evaluator, nullptr, "1"), DDS_EXPRESSION_INVALID_ARGUMENT);
  EXPECT_EQ(DDS_ExpressionEvaluator_evaluate(evaluator, &result, nullptr), DDS_EXPRESSION_INVALID_ARGUMENT);
  // The logged text is the failed condition itself, with the null constant written out in full.
  // The evaluator was made with reporting off, so this message does not depend on that setting.
  EXPECT_TRUE(log.contains("self == ((void *)0) || result == ((void *)0) || expr == ((void *)0)")) << log.text();
  DDS_ExpressionEvaluator_delete(evaluator);
}

// Parentheses nest 256 deep; one more is refused with a clean error, and so is a text of 100,000
// opening parentheses, without exhausting the stack.
TEST(XmlTypeExpressionErrors, NestingIsBounded) {
  const int limit = DDS_ExpressionEvaluator_MAX_DEPTH;
  // Pins the number itself. The texts below are built from the constant and would follow a changed
  // bound without complaint.
  EXPECT_EQ(limit, 256);
  Evaluation deepest = evaluate(std::string(limit, '(') + "5" + std::string(limit, ')'));
  EXPECT_EQ(deepest.code, DDS_EXPRESSION_OK);
  EXPECT_EQ(deepest.value, 5);
  // The sign inside the innermost pair takes no nesting level of its own. The product after the
  // last closing parenthesis shows that evaluation carries on normally once all levels are closed:
  // -5 * 2 is -10.
  Evaluation unary = evaluate(std::string(limit, '(') + "-5" + std::string(limit, ')') + " * 2");
  EXPECT_EQ(unary.value, -10);

  // Two of these texts never close their parentheses, yet the error named is the depth and not a
  // missing ')'. The bound therefore has to be enforced on the way in. The last text nests in the
  // right operand of a sum, which must be covered too.
  for (const std::string &text : {std::string(limit + 1, '(') + "5" + std::string(limit + 1, ')'),
                                  std::string(100000, '('), "1 + " + std::string(100000, '(') + "1"}) {
    ApiLogCapture log;
    Evaluation e = evaluate(text);
    EXPECT_EQ(e.code, DDS_EXPRESSION_SYNTAX_ERROR);
    EXPECT_TRUE(log.contains("expression nested too deeply")) << log.text();
  }
}

TEST(XmlTypeExpressionNames, NamesTakeTheirValuesFromTheLookup) {
  Names names;
  names.values["N"] = -5;
  names.values["M::K"] = 7;
  names.values["::Top"] = 100;
  names.values["_x1"] = 2;
  // "N * N" is -5 * -5 = 25, and "-N" is allowed because the minus carried by the value does not
  // count as a second sign, whereas the text "- -5" is refused. "::Top / _x1" is 100 / 2 = 50,
  // with the leading scope mark kept as part of the name.
  const ValueCase cases[] = {
      {"N + 1", -4},  // a substituted negative value is a number, not an operator
      {"N * N", 25},
      {"-N", 5},
      {"M::K << 1", 14},
      {"::Top / _x1", 50},
      {"(N)", -5},
      {"true + N", -4},  // true and false never reach the lookup
  };
  for (const ValueCase &c : cases) {
    SCOPED_TRACE(c.text);
    Evaluation e = evaluate(c.text, &names);
    EXPECT_EQ(e.code, DDS_EXPRESSION_OK);
    EXPECT_EQ(e.value, c.value);
  }
  // The table above has already used the lookup, so the count must go back to 0 before it can show
  // that TRUE and false cause no call.
  names.calls = 0;
  evaluate("TRUE | false", &names);
  EXPECT_EQ(names.calls, 0);
}

TEST(XmlTypeExpressionNames, ANameWithoutValueEndsTheEvaluationReportedOnlyOnRequest) {
  Names names;
  // A has a value, so the evaluation gets past it and stops at the second name.
  names.values["A"] = 1;
  {
    ApiLogCapture log;
    Evaluation e = evaluate("A + Missing", &names, false);
    EXPECT_EQ(e.code, DDS_EXPRESSION_UNRESOLVED);
    // The sum is given up as a whole: the result is 0, not the 1 that A had already supplied.
    EXPECT_EQ(e.value, 0);
    EXPECT_FALSE(log.contains("error getting expression value")) << log.text();
  }
  {
    ApiLogCapture log;
    Evaluation e = evaluate("Missing", &names, true);
    EXPECT_EQ(e.code, DDS_EXPRESSION_UNRESOLVED);
    EXPECT_TRUE(log.contains("error getting expression value")) << log.text();
    // A text that consists only of an unresolved name must not be reported as if nothing had been
    // written there.
    EXPECT_FALSE(log.contains("empty expression")) << log.text();
  }
}

// Calls the token reader directly, without the evaluation around it. Each call reads one token
// from the cursor onwards, so the three calls give the number, the operator and the end of the
// text.
TEST(XmlTypeExpressionNames, TokenReaderLeavesKindAtTheEndOfTheText) {
  DDS_ExpressionEvaluator *evaluator = DDS_ExpressionEvaluator_new(nullptr, nullptr, 0);
  ASSERT_NE(evaluator, nullptr);
  const char *text = "0x1f <<";
  // The test sets both positions by hand, since it never calls evaluate, which is the function
  // that takes a text.
  evaluator->start = text;
  evaluator->cursor = text;
  ASSERT_EQ(DDS_ExpressionEvaluator_get_next_token(evaluator), DDS_EXPRESSION_OK);
  EXPECT_STREQ(evaluator->token, "31");  // hexadecimal numbers become their decimal text
  EXPECT_EQ(evaluator->tokenKind, DDS_EXPRESSION_TOKEN_VALUE);
  ASSERT_EQ(DDS_ExpressionEvaluator_get_next_token(evaluator), DDS_EXPRESSION_OK);
  EXPECT_STREQ(evaluator->token, "<<");
  EXPECT_EQ(evaluator->tokenKind, DDS_EXPRESSION_TOKEN_OPERATOR);
  // Reaching the end is no error: the call succeeds and leaves an empty token. The kind still says
  // operator from the "<<" before it, so a caller has to recognize the end by the empty token and
  // not by the kind.
  ASSERT_EQ(DDS_ExpressionEvaluator_get_next_token(evaluator), DDS_EXPRESSION_OK);
  EXPECT_STREQ(evaluator->token, "");
  EXPECT_EQ(evaluator->tokenKind, DDS_EXPRESSION_TOKEN_OPERATOR);
  DDS_ExpressionEvaluator_delete(evaluator);
}

}  // namespace
