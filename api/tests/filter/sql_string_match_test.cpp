// The string-match rewrite: "<member> MATCH <operand>" and its parameter become "<member> MATCH %0"
// and one quoted pattern list, written into a sequence of the caller's choosing; the caller's
// parameters are only read.
#include "api/filter/sql_string_match.h"

#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

// The defaults match no successful outcome: a refused rewrite leaves length at -1 and both strings
// empty, so a table row that expects success cannot pass by accident.
struct Rewrite {
  int result = 1;
  std::string expression;
  std::string parameter;
  DDS_Long length = -1;
};

// Runs one rewrite and checks what holds for every row: success gives an expression, while refusal
// leaves it null and the output sequence empty. The results are copied into strings before the
// expression is freed and the sequences go out of scope, so the returned value owns all it holds.
Rewrite rewrite(const char *expression, const char *const *parameters, DDS_Long count) {
  DDS_StringSeq given;
  // With a count of 0 the array is never read, which lets the table pass an array whose only entry
  // is null.
  if (count > 0) {
    EXPECT_TRUE(DDS_StringSeq_from_string_array(&given, parameters, count));
  }
  DDS_StringSeq out;
  char *newExpression = nullptr;
  Rewrite r;
  r.result = DDS_StringMatchFilter_adjust_parametersI(expression, &given, &newExpression, &out);
  if (r.result == 0) {
    EXPECT_NE(nullptr, newExpression);
    r.expression = newExpression;
    r.length = DDS_StringSeq_get_length(&out);
    // Element 0 is read only when it is the sole one; any other length reaches the caller through
    // r.length.
    if (r.length == 1) {
      r.parameter = *DDS_StringSeq_get_reference(&out, 0);
    }
  } else {
    EXPECT_EQ(nullptr, newExpression);
    EXPECT_EQ(0, DDS_StringSeq_get_length(&out));
  }
  DDS_String_free(newExpression);
  return r;
}

TEST(SqlStringMatch, RewriteTable) {
  struct Case {
    const char *expression;
    const char *parameter;  // null: no parameter
    const char *newExpression;
    const char *newParameter;
  };
  // The first " MATCH " splits the text. A leading quote on the operand costs it its first and
  // last characters: 'a' AND x = 1 becomes a' AND x = before the new quotes go around it. An
  // operand without a leading quote, such as c MATCH 'd', is kept whole. Operand and parameter are
  // then joined with a comma, which is left out when either is empty.
  const Case cases[] = {
      {"name MATCH 'a,b'", nullptr, "name MATCH %0", "'a,b'"},
      {"name MATCH 'a'", "b", "name MATCH %0", "'a,b'"},
      {"name MATCH %0", "x,y", "name MATCH %0", "'x,y'"},
      {"name MATCH %0", "'x'", "name MATCH %0", "'x'"},
      {"name MATCH ''", nullptr, "name MATCH %0", "''"},
      {"name MATCH \"a*\"", "\"b?\"", "name MATCH %0", "'a*,b?'"},
      {"name MATCH \"\"", "''", "name MATCH %0", "''"},
      {"name MATCH    'p'", "", "name MATCH %0", "'p'"},
      {"name MATCH %0", nullptr, "name MATCH %0", "''"},
      // The operand runs to the end of the expression, further text included.
      {"name MATCH 'a' AND x = 1", nullptr, "name MATCH %0", "'a' AND x = '"},
      {"a.b MATCH c MATCH 'd'", nullptr, "a.b MATCH %0", "'c MATCH 'd''"},
      // A lone quote holds no pattern.
      {"name MATCH '", "'", "name MATCH %0", "''"},
      {"name MATCH ", "z", "name MATCH %0", "'z'"},
  };
  for (const Case &c : cases) {
    const char *const parameters[] = {c.parameter};
    const Rewrite r = rewrite(c.expression, parameters, c.parameter == nullptr ? 0 : 1);
    ASSERT_EQ(0, r.result) << c.expression;
    EXPECT_EQ(c.newExpression, r.expression) << c.expression;
    EXPECT_EQ(1, r.length) << c.expression;
    EXPECT_EQ(c.newParameter, r.parameter) << c.expression;
  }
}

TEST(SqlStringMatch, RefusalsNameTheirReason) {
  struct Case {
    const char *expression;
    DDS_Long count;
    const char *message;
  };
  // The operator is matched in upper case and with a space on both sides, so "match" and
  // "MATCH'a'" both count as no operator.
  const Case cases[] = {
      {"name MATCH %1", 0, "ERROR: Bad parameter: parameter index out of range"},
      {"name MATCH %", 1, "ERROR: Bad parameter: parameter index out of range"},
      {"name match 'a'", 0, "ERROR: Bad parameter: filter_expression"},
      {"name MATCH'a'", 0, "ERROR: Bad parameter: filter_expression"},
      {nullptr, 0, "ERROR: Bad parameter: filter_expression"},
      // Two parameters are refused before the expression is looked at.
      {"no operator at all", 2, "ERROR: Bad parameter: too many filter_parameters"},
  };
  const char *const parameters[] = {"a", "b"};
  for (const Case &c : cases) {
    // A new capture for each row keeps the count of exactly one message to that row's refusal.
    korvane::test::ApiLogCapture log;
    EXPECT_EQ(1, rewrite(c.expression, parameters, c.count).result) << c.message;
    EXPECT_EQ(1, log.count("ERROR: Bad parameter:")) << log.text();
    EXPECT_TRUE(log.contains(c.message)) << log.text();
  }
  korvane::test::ApiLogCapture log;
  char *newExpression = nullptr;
  DDS_StringSeq out;
  // A null sequence is refused, unlike the empty one that the rewrite table passes for "no
  // parameter".
  EXPECT_EQ(1, DDS_StringMatchFilter_adjust_parametersI("n MATCH 'a'", nullptr, &newExpression, &out));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: filter_parameters")) << log.text();
  EXPECT_EQ(nullptr, newExpression);
}

TEST(SqlStringMatch, TheCallersSequenceIsOnlyRead) {
  // A sequence that lends its buffer and strings, as a caller with stack storage does.
  char pattern[] = "x,y";
  char *slots[1] = {pattern};
  DDS_StringSeq lent;
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&lent, slots, 1, 1));
  DDS_StringSeq out;
  char *newExpression = nullptr;
  // The operand comes first and the parameter after it, its own comma kept: w and x,y give w,x,y.
  ASSERT_EQ(0, DDS_StringMatchFilter_adjust_parametersI("name MATCH 'w'", &lent, &newExpression, &out));
  EXPECT_STREQ("name MATCH %0", newExpression);
  EXPECT_STREQ("'w,x,y'", *DDS_StringSeq_get_reference(&out, 0));
  EXPECT_EQ(1, DDS_StringSeq_get_length(&lent));
  // The slot's address shows that the string was not replaced, and the comparison below shows that
  // its characters were not edited.
  EXPECT_EQ(pattern, slots[0]);
  EXPECT_STREQ("x,y", pattern);
  DDS_String_free(newExpression);
  ASSERT_TRUE(DDS_StringSeq_unloan(&lent));

  // An owning sequence keeps its own string too.
  const char *const texts[] = {"'k'"};
  DDS_StringSeq owned;
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&owned, texts, 1));
  // The address is kept because comparing text alone would miss a string replaced by an equal
  // copy.
  char *before = *DDS_StringSeq_get_reference(&owned, 0);
  // The destination still holds 'w,x,y' from the first call, so this also checks that an earlier
  // result is replaced and not added to.
  ASSERT_EQ(0, DDS_StringMatchFilter_adjust_parametersI("s MATCH %0", &owned, &newExpression, &out));
  EXPECT_EQ(before, *DDS_StringSeq_get_reference(&owned, 0));
  EXPECT_STREQ("'k'", before);
  EXPECT_STREQ("'k'", *DDS_StringSeq_get_reference(&out, 0));
  DDS_String_free(newExpression);

  // A lent destination is refused: the rewrite would have to free a string that is not its own.
  korvane::test::ApiLogCapture log;
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&lent, slots, 1, 1));
  // newExpression was freed just above, so it is neither read nor freed after this refusal.
  EXPECT_EQ(1, DDS_StringMatchFilter_adjust_parametersI("name MATCH 'w'", &owned, &newExpression, &lent));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: new_parameters")) << log.text();
  EXPECT_EQ(pattern, slots[0]);
  ASSERT_TRUE(DDS_StringSeq_unloan(&lent));
}

TEST(SqlStringMatch, AFailedAllocationLeavesEverythingAsItWas) {
  const char *const texts[] = {"b"};
  DDS_StringSeq given;
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&given, texts, 1));
  // Each countdown has to hit an allocation inside the rewrite. If the rewrite came to need fewer
  // of them, the last round would succeed and this bound would have to shrink.
  for (int64_t countdown = 0; countdown < 3; ++countdown) {
    DDS_StringSeq out;
    char *newExpression = nullptr;
    // Taken once the input exists, so the comparison below covers only what the rewrite itself
    // allocates and releases.
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    QEXOsapiHeap_setFailureCountdown(countdown);
    const int result = DDS_StringMatchFilter_adjust_parametersI("n MATCH 'a'", &given, &newExpression, &out);
    // Switched off before any check runs, so that the injected failure cannot strike outside the
    // rewrite.
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(1, result) << countdown;
    EXPECT_EQ(nullptr, newExpression);
    EXPECT_EQ(0, DDS_StringSeq_get_length(&out));
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << countdown;
    EXPECT_STREQ("b", *DDS_StringSeq_get_reference(&given, 0));
  }
}

}  // namespace
