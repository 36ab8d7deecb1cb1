// The building blocks of the asynchronous wait set: the counting condition's count and trigger,
// the settings' comparison and copy, and the completion token's state table.
#include "api/base/counting_condition.h"

#include <gtest/gtest.h>

#include "api/base/async_waitset_completion_token.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_async_waitset.h"
#include "korvane/dds_string.h"

namespace korvane::test {
namespace {

class CountingConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    condition_ = DDS_CountingCondition_new();
    ASSERT_NE(condition_, nullptr);
  }
  void TearDown() override { EXPECT_EQ(DDS_RETCODE_OK, DDS_CountingCondition_delete(condition_)); }
  bool triggered() { return DDS_Condition_get_trigger_value(DDS_CountingCondition_as_condition(condition_)) != 0; }

  DDS_CountingCondition *condition_ = nullptr;
};

struct CountStep {
  bool increment;
  DDS_Long n;
  DDS_ReturnCode_t result;
  DDS_Long count;
  bool triggered;
};

TEST_F(CountingConditionTest, TriggerFollowsTheCount) {
  const CountStep steps[] = {
      {true, 0, DDS_RETCODE_OK, 0, false},           // nothing to count: stays untriggered
      {false, 2, DDS_RETCODE_OK, 0, false},          // below 0 is kept at 0, trigger untouched
      {true, 3, DDS_RETCODE_OK, 3, true},            // leaving 0 triggers
      {false, 1, DDS_RETCODE_OK, 2, true},           // still above 0
      {true, -1, DDS_RETCODE_BAD_PARAMETER, 2, true},
      {false, -1, DDS_RETCODE_BAD_PARAMETER, 2, true},
      {false, 5, DDS_RETCODE_OK, 0, false},          // past 0: cleared, count 0
      {true, 0x7FFFFFFF, DDS_RETCODE_OK, 0x7FFFFFFF, true},
      {true, 1, DDS_RETCODE_BAD_PARAMETER, 0x7FFFFFFF, true},  // would wrap: refused, unchanged
      {false, 0x7FFFFFFF, DDS_RETCODE_OK, 0, false},
  };
  int index = 0;
  for (const CountStep &s : steps) {
    SCOPED_TRACE(index++);
    EXPECT_EQ(s.result, s.increment ? DDS_CountingCondition_increment(condition_, s.n)
                                    : DDS_CountingCondition_decrement(condition_, s.n));
    EXPECT_EQ(s.count, DDS_CountingCondition_get_count(condition_));
    EXPECT_EQ(s.triggered, triggered());
  }
}

TEST_F(CountingConditionTest, OverflowIsNamedAndLeavesTheCount) {
  ASSERT_EQ(DDS_RETCODE_OK, DDS_CountingCondition_increment(condition_, 0x7FFFFFFF));
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_CountingCondition_increment(condition_, 1));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: count"));
  EXPECT_EQ(0x7FFFFFFF, DDS_CountingCondition_get_count(condition_));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_CountingCondition_increment(nullptr, 1));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_CountingCondition_delete(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Settings

TEST(AsyncWaitSetPropertyTest, DefaultsAndDeepCopy) {
  DDS_AsyncWaitSetProperty_t p;
  EXPECT_EQ(1, p.waitset_property.max_event_count);
  EXPECT_EQ(DDS_DURATION_INFINITE_SEC, p.waitset_property.max_event_delay.sec);
  EXPECT_EQ(1, p.thread_pool_size);
  EXPECT_EQ(nullptr, p.thread_name_prefix);
  EXPECT_EQ(DDS_DURATION_INFINITE_SEC, p.wait_timeout.sec);
  EXPECT_EQ(1, p.level);
  EXPECT_EQ(-1, p.thread_settings.stack_size);

  DDS_AsyncWaitSetProperty_t from;
  from.thread_pool_size = 4;
  from.level = 7;
  from.wait_timeout = {2, 5};
  DDS_String_replace(&from.thread_name_prefix, "pool");
  DDS_AsyncWaitSetProperty_t copy;
  ASSERT_EQ(&copy, DDS_AsyncWaitSetProperty_t_copy(&copy, &from));
  EXPECT_TRUE(DDS_AsyncWaitSetProperty_is_equal(&copy, &from));
  ASSERT_NE(nullptr, copy.thread_name_prefix);
  EXPECT_NE(copy.thread_name_prefix, from.thread_name_prefix);
  EXPECT_STREQ("pool", copy.thread_name_prefix);
  // A null prefix copied over one frees it.
  DDS_AsyncWaitSetProperty_t plain;
  ASSERT_EQ(&copy, DDS_AsyncWaitSetProperty_t_copy(&copy, &plain));
  EXPECT_EQ(nullptr, copy.thread_name_prefix);
  EXPECT_EQ(nullptr, DDS_AsyncWaitSetProperty_t_copy(nullptr, &plain));
  EXPECT_EQ(nullptr, DDS_AsyncWaitSetProperty_t_copy(&copy, nullptr));
  DDS_AsyncWaitSetProperty_t_finalize(nullptr);
}

struct EqualityCase {
  const char *what;
  void (*change)(DDS_AsyncWaitSetProperty_t *);
  bool bothSides;  // the change made to both properties, else to the right one only
  bool equal;
};

TEST(AsyncWaitSetPropertyTest, EqualityTable) {
  const EqualityCase cases[] = {
      {"defaults", [](DDS_AsyncWaitSetProperty_t *) {}, false, true},
      {"thread settings ignored",
       [](DDS_AsyncWaitSetProperty_t *p) {
         p->thread_settings.priority = 5;
         p->thread_settings.stack_size = 65536;
         p->thread_settings.mask = DDS_THREAD_SETTINGS_REALTIME_PRIORITY;
       },
       false, true},
      {"prefix a against a in another buffer",
       [](DDS_AsyncWaitSetProperty_t *p) { DDS_String_replace(&p->thread_name_prefix, "a"); }, true, true},
      {"pool size", [](DDS_AsyncWaitSetProperty_t *p) { p->thread_pool_size = 2; }, false, false},
      {"level", [](DDS_AsyncWaitSetProperty_t *p) { p->level = 2; }, false, false},
      {"event count", [](DDS_AsyncWaitSetProperty_t *p) { p->waitset_property.max_event_count = 3; }, false, false},
      {"event delay", [](DDS_AsyncWaitSetProperty_t *p) { p->waitset_property.max_event_delay = {1, 0}; }, false,
       false},
      {"wait time-out seconds", [](DDS_AsyncWaitSetProperty_t *p) { p->wait_timeout.sec = 1; }, false, false},
      {"wait time-out nanoseconds", [](DDS_AsyncWaitSetProperty_t *p) { p->wait_timeout.nanosec = 1; }, false,
       false},
  };
  for (const EqualityCase &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_AsyncWaitSetProperty_t left;
    DDS_AsyncWaitSetProperty_t right;
    if (c.bothSides) c.change(&left);
    c.change(&right);
    if (c.bothSides && left.thread_name_prefix != nullptr) {
      EXPECT_NE(left.thread_name_prefix, right.thread_name_prefix);
    }
    EXPECT_EQ(c.equal, DDS_AsyncWaitSetProperty_is_equal(&left, &right) != 0);
    EXPECT_EQ(c.equal, DDS_AsyncWaitSetProperty_is_equal(&right, &left) != 0);
  }
  // A null prefix and "a" differ, either way round.
  DDS_AsyncWaitSetProperty_t none;
  DDS_AsyncWaitSetProperty_t a;
  DDS_String_replace(&a.thread_name_prefix, "a");
  EXPECT_FALSE(DDS_AsyncWaitSetProperty_is_equal(&none, &a));
  EXPECT_FALSE(DDS_AsyncWaitSetProperty_is_equal(&a, &none));
  DDS_AsyncWaitSetProperty_t b;
  DDS_String_replace(&b.thread_name_prefix, "b");
  EXPECT_FALSE(DDS_AsyncWaitSetProperty_is_equal(&a, &b));
  EXPECT_FALSE(DDS_AsyncWaitSetProperty_is_equal(nullptr, &a));
  EXPECT_FALSE(DDS_AsyncWaitSetProperty_is_equal(&a, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Token states

TEST(AsyncWaitSetCompletionTokenTest, TransitionTable) {
  constexpr DDS_UnsignedLong IDLE = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_IDLE;
  constexpr DDS_UnsignedLong PENDING = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_PENDING;
  constexpr DDS_UnsignedLong EXECUTED = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_EXECUTED;
  constexpr DDS_UnsignedLong INVALID = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_INVALID;
  constexpr auto SUBMIT = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_EVENT_SUBMIT;
  constexpr auto RUN = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_EVENT_EXECUTED;
  constexpr auto WAIT = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_EVENT_WAIT;
  struct Row {
    DDS_UnsignedLong state;
    DDS_AsyncWaitSetCompletionTokenEvent event;
    DDS_UnsignedLong next;
  };
  const Row rows[] = {
      {IDLE, SUBMIT, PENDING},        {IDLE, RUN, INVALID},       {IDLE, WAIT, IDLE},
      {PENDING, SUBMIT, INVALID},     {PENDING, RUN, EXECUTED},   {PENDING, WAIT, IDLE},
      {EXECUTED, SUBMIT, INVALID},    {EXECUTED, RUN, INVALID},   {EXECUTED, WAIT, IDLE},
      // Values outside the table never lead anywhere.
      {INVALID, SUBMIT, INVALID},     {INVALID, WAIT, INVALID},   {7, RUN, INVALID},
      {IDLE, static_cast<DDS_AsyncWaitSetCompletionTokenEvent>(3), INVALID},
      {IDLE, static_cast<DDS_AsyncWaitSetCompletionTokenEvent>(-1), INVALID},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "state " << r.state << " event " << r.event);
    EXPECT_EQ(r.next, DDS_AsyncWaitSetCompletionToken_transitionI(r.state, r.event));
  }
}

TEST(AsyncWaitSetCompletionTokenTest, ReservedValuesAndNullArguments) {
  EXPECT_NE(DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL);
  const DDS_Duration_t zero = DDS_DURATION_ZERO;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetCompletionToken_wait(DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT, &zero));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetCompletionToken_wait(DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL, &zero));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_AsyncWaitSetCompletionToken_wait(nullptr, &zero));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER,
            DDS_AsyncWaitSetCompletionToken_wait(DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL, nullptr));
  // A semaphore token's handler: a notification is taken by one wait, a reset clears one left.
  DDS_SemaphoreAsyncWaitSetCompletionToken *token = DDS_SemaphoreAsyncWaitSetCompletionToken_new(nullptr);
  ASSERT_NE(token, nullptr);
  const QEXNtpTime none = {0, 0};
  EXPECT_EQ(DDS_RETCODE_TIMEOUT, DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_wait(token, &token->_base, &none));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_notify(token));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_wait(token, &token->_base, &none));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_notify(token));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_reset(token));
  EXPECT_EQ(DDS_RETCODE_TIMEOUT, DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_wait(token, &token->_base, &none));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_notify(nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_reset(nullptr));
  DDS_SemaphoreAsyncWaitSetCompletionToken_delete(token);
}

}  // namespace
}  // namespace korvane::test
