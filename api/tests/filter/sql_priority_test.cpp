// The priority filter: its tokenizer and compiler codes, the group evaluation over the sample
// information's priority, and the class operations' handling of old programs and failures.
#include "api/filter/sql_priority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_filter_sample_info.h"
#include "platform/heap.h"

namespace {

DDS_FilterSampleInfo infoWithPriority(DDS_Long priority) {
  DDS_FilterSampleInfo info;
  info.priority = priority;
  return info;
}

bool passes(void *program, DDS_Long priority) {
  const DDS_FilterSampleInfo info = infoWithPriority(priority);
  return DDS_PriFilter_evaluate(nullptr, program, nullptr, &info) == DDS_BOOLEAN_TRUE;
}

struct Case {
  const char *expression;
  int result;
  std::vector<DDS_Long> pass;
  std::vector<DDS_Long> fail;
};

TEST(SqlPriorityFilter, CompileCodesAndEvaluationTable) {
  const Case cases[] = {
      {"@priority > 5", DDS_PRIFILTER_OK, {6, 100}, {5, -1}},
      {"@priority >= 1 AND @priority <= 3 OR @priority = 10", DDS_PRIFILTER_OK, {1, 2, 3, 10}, {0, 4, 5, 11}},
      // The leading group is evaluated with the rest of the list.
      {"( @priority < 0 ) OR @priority > 100", DDS_PRIFILTER_OK, {-1, 101}, {0, 50, 100}},
      {"@priority>5", DDS_PRIFILTER_SYNTAX_ERROR, {}, {}},
      {"@PRIORITY = 0x10", DDS_PRIFILTER_OK, {16}, {10, 0}},
      {"@Priority = 010 or @priority = -3", DDS_PRIFILTER_OK, {8, -3}, {10, 3}},
      {"@priority <> 7 and @priority < 9", DDS_PRIFILTER_OK, {0, 8}, {7, 9}},
      // A token of two closing parentheses closes one level only.
      {"( ( @priority = 1 ))", DDS_PRIFILTER_UNMATCHED_NESTING, {}, {}},
      {"( ( @priority = 1 ) )", DDS_PRIFILTER_OK, {1}, {2}},
      {"((@priority = 1 ) )", DDS_PRIFILTER_OK, {1}, {0}},
      {"   ", DDS_PRIFILTER_UNMATCHED_NESTING, {}, {}},
      {"", DDS_PRIFILTER_EMPTY_EXPRESSION, {}, {}},
      {"@priority = 1 (", DDS_PRIFILTER_UNMATCHED_NESTING, {}, {}},
      // Without a connector the group after the term joins it by OR.
      {"@priority = 1 ( @priority = 2 )", DDS_PRIFILTER_OK, {1, 2}, {0, 3}},
      {"@priority = 1 AND ( @priority = 2 OR @priority = 1 )", DDS_PRIFILTER_OK, {1}, {2, 0}},
      {"@priority > 0 AND ( @priority < 3 OR @priority > 8 ) AND @priority <> 9", DDS_PRIFILTER_OK, {1, 2, 10},
       {0, 3, 8, 9}},
      {"@priority == 1", DDS_PRIFILTER_SYNTAX_ERROR, {}, {}},
      {"@priority = x", DDS_PRIFILTER_SYNTAX_ERROR, {}, {}},
      {"priority = 1", DDS_PRIFILTER_SYNTAX_ERROR, {}, {}},
      {"@priority = 1 XOR @priority = 2", DDS_PRIFILTER_SYNTAX_ERROR, {}, {}},
      {"@priority = 1 AND", DDS_PRIFILTER_UNMATCHED_NESTING, {}, {}},
      {"@priority =", DDS_PRIFILTER_UNMATCHED_NESTING, {}, {}},
      {"@priority = 1 )", DDS_PRIFILTER_UNMATCHED_NESTING, {}, {}},
      // Numbers beyond 32 bits are held to the 32-bit range.
      {"@priority >= 99999999999", DDS_PRIFILTER_OK, {2147483647}, {2147483646}},
      {"@priority <= -99999999999", DDS_PRIFILTER_OK, {-2147483647 - 1}, {-2147483647}},
  };
  for (const Case &c : cases) {
    DDS_PriFilterProgram *program = reinterpret_cast<DDS_PriFilterProgram *>(1);
    EXPECT_EQ(c.result, DDS_PriFilter_compile_expressionI(&program, c.expression)) << c.expression;
    if (c.result != DDS_PRIFILTER_OK) {
      EXPECT_EQ(nullptr, program) << c.expression;
      continue;
    }
    ASSERT_NE(nullptr, program) << c.expression;
    EXPECT_EQ(DDS_PRIFILTER_OPCODE_END, program->terms[program->termCount].opcode) << c.expression;
    for (DDS_Long p : c.pass) {
      EXPECT_TRUE(passes(program, p)) << c.expression << " with " << p;
    }
    for (DDS_Long p : c.fail) {
      EXPECT_FALSE(passes(program, p)) << c.expression << " with " << p;
    }
    DDS_PriFilter_delete(nullptr, program);
  }
}

TEST(SqlPriorityFilter, TermsRecordRelationValueConnectorAndDepth) {
  DDS_PriFilterProgram *program = nullptr;
  ASSERT_EQ(DDS_PRIFILTER_OK,
            DDS_PriFilter_compile_expressionI(&program, "@priority <= 3 AND ( @priority > -2 or @priority = 4 )"));
  ASSERT_EQ(3, program->termCount);
  const PriorityExpression expected[] = {
      {DDS_PRIFILTER_OPCODE_LESS_OR_EQUAL, 3, 1, 0},
      {DDS_PRIFILTER_OPCODE_GREATER, -2, 0, 1},
      {DDS_PRIFILTER_OPCODE_EQUAL, 4, 0, 1},
      {DDS_PRIFILTER_OPCODE_END, 0, 0, 0},
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(expected[i].opcode, program->terms[i].opcode) << i;
    EXPECT_EQ(expected[i].value, program->terms[i].value) << i;
    EXPECT_EQ(expected[i].isAnd, program->terms[i].isAnd) << i;
    EXPECT_EQ(expected[i].depth, program->terms[i].depth) << i;
  }
  DDS_PriFilter_delete(nullptr, program);
}

TEST(SqlPriorityFilter, TheTightestExpressionsFitTheirTermArray) {
  // 13 characters give room for two entries: the comparison and the end term.
  DDS_PriFilterProgram *program = nullptr;
  ASSERT_EQ(DDS_PRIFILTER_OK, DDS_PriFilter_compile_expressionI(&program, "@priority = 1"));
  EXPECT_EQ(1, program->termCount);
  EXPECT_EQ(DDS_PRIFILTER_OPCODE_END, program->terms[1].opcode);
  DDS_PriFilter_delete(nullptr, program);
  // 120 comparisons nested as tightly as the grammar allows; the deepest one is the last.
  std::string nested = "@priority = 1";
  for (int i = 0; i < 119; ++i) {
    nested += " ( @priority = " + std::to_string(i + 2);
  }
  for (int i = 0; i < 119; ++i) {
    nested += " )";
  }
  ASSERT_EQ(DDS_PRIFILTER_OK, DDS_PriFilter_compile_expressionI(&program, nested.c_str()));
  ASSERT_EQ(120, program->termCount);
  EXPECT_EQ(119, program->terms[119].depth);
  EXPECT_EQ(DDS_PRIFILTER_OPCODE_END, program->terms[120].opcode);
  EXPECT_TRUE(passes(program, 1));
  EXPECT_TRUE(passes(program, 120));
  EXPECT_TRUE(passes(program, 64));
  EXPECT_FALSE(passes(program, 121));
  DDS_PriFilter_delete(nullptr, program);
}

TEST(SqlPriorityFilter, ClassOperationsKeepTheOldProgramOnFailure) {
  korvane::test::ApiLogCapture log;
  void *old = nullptr;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PriFilter_compile(nullptr, &old, "@priority = 1 OR @priority = 2", nullptr, nullptr,
                                                  nullptr, nullptr));
  ASSERT_NE(nullptr, old);
  EXPECT_TRUE(passes(old, 2));

  void *fresh = reinterpret_cast<void *>(1);
  EXPECT_EQ(DDS_RETCODE_ERROR,
            DDS_PriFilter_compile(nullptr, &fresh, "@priority>5", nullptr, nullptr, nullptr, old));
  EXPECT_EQ(nullptr, fresh);
  EXPECT_TRUE(log.contains("PRIORITY FILTER compiler failed with error-code SYNTAX_ERROR")) << log.text();
  // The failed recompilation left the previous program in force (and alive: ASan would tell).
  EXPECT_TRUE(passes(old, 1));
  EXPECT_FALSE(passes(old, 3));

  log.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_PriFilter_compile(nullptr, &fresh, nullptr, nullptr, nullptr, nullptr, old));
  EXPECT_TRUE(log.contains("PRIORITY FILTER compiler failed with error-code EMPTY_EXPRESSION")) << log.text();
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_PriFilter_compile(nullptr, &fresh, "( @priority = 3", nullptr, nullptr, nullptr,
                                                     old));
  EXPECT_TRUE(log.contains("PRIORITY FILTER compiler failed with error-code UNMATCHED_NESTING")) << log.text();

  // A successful recompilation releases the old program (LSan and ASan check the release).
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PriFilter_compile(nullptr, &fresh, "@priority = 3", nullptr, nullptr, nullptr, old));
  EXPECT_TRUE(passes(fresh, 3));
  EXPECT_FALSE(passes(fresh, 1));
  DDS_PriFilter_delete(nullptr, fresh);
  DDS_PriFilter_delete(nullptr, nullptr);
}

TEST(SqlPriorityFilter, MissingInputAndDamagedProgramsGiveFalse) {
  korvane::test::ApiLogCapture log;
  void *program = nullptr;
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_PriFilter_compile(nullptr, &program, "@priority >= 0 AND @priority < 5", nullptr, nullptr, nullptr,
                                  nullptr));
  const DDS_FilterSampleInfo info = infoWithPriority(1);
  EXPECT_EQ(DDS_BOOLEAN_FALSE, DDS_PriFilter_evaluate(nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(DDS_BOOLEAN_FALSE, DDS_PriFilter_evaluate(nullptr, program, nullptr, nullptr));
  EXPECT_TRUE(passes(program, 1));

  auto *p = static_cast<DDS_PriFilterProgram *>(program);
  p->terms[1].opcode = 9;
  EXPECT_FALSE(passes(program, 1));
  EXPECT_TRUE(log.contains("illegal opcode in expression")) << log.text();
  p->terms[1].opcode = DDS_PRIFILTER_OPCODE_END;
  EXPECT_FALSE(passes(program, 1));
  EXPECT_TRUE(log.contains("overrun expression length")) << log.text();
  DDS_PriFilter_delete(nullptr, program);
}

TEST(SqlPriorityFilter, FailedAllocationsGiveTheAllocationCode) {
  for (int64_t countdown = 0; countdown < 3; ++countdown) {
    DDS_PriFilterProgram *program = nullptr;
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    QEXOsapiHeap_setFailureCountdown(countdown);
    const int result = DDS_PriFilter_compile_expressionI(&program, "@priority = 1 OR @priority = 2");
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(DDS_PRIFILTER_ALLOCATION_ERROR, result) << countdown;
    EXPECT_EQ(nullptr, program);
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << countdown;
  }
}

TEST(SqlPriorityFilter, ResultNames) {
  EXPECT_STREQ("OK", DDS_PriFilter_result_name(0));
  EXPECT_STREQ("SYNTAX_ERROR", DDS_PriFilter_result_name(-1));
  EXPECT_STREQ("EMPTY_EXPRESSION", DDS_PriFilter_result_name(-2));
  EXPECT_STREQ("INVALID_EXPRESSION", DDS_PriFilter_result_name(-3));
  EXPECT_STREQ("UNMATCHED_NESTING", DDS_PriFilter_result_name(-4));
  EXPECT_STREQ("ALLOCATON_ERROR", DDS_PriFilter_result_name(-5));
}

}  // namespace
