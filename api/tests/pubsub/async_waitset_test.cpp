// The asynchronous wait set while its pool is not started: creation and its refusals, requests
// run on the caller, condition records, completion tokens and deletion.
#include "api/pubsub/async_waitset.h"

#include <gtest/gtest.h>

#include "api/pubsub/wait_set.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/async_waitset_fixture.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"

namespace korvane::test {
namespace {

// One refused pool setting, with the name of the parameter that the error message has to blame.
struct RefusedSize {
  DDS_Long threads;
  DDS_Long level;
  const char *parameter;
};

// Each row must give a null set and an error naming the offending field, so a refusal for the
// wrong reason fails the test too.
TEST(AsyncWaitSetCreationTest, RefusesPoolsThatCouldNeverCompleteARequest) {
  // The first three rows keep level at 1 and vary the size: zero, minus one and the most negative
  // 32-bit value. The last two use valid sizes, so only the level can be at fault; 39 is one above
  // the 38 accepted further down, and 0x7FFFFFFF is the largest 32-bit value.
  const RefusedSize cases[] = {
      {0, 1, "thread_pool_size"},
      {-1, 1, "thread_pool_size"},
      {static_cast<DDS_Long>(0x80000000u), 1, "thread_pool_size"},
      {1, 39, "level"},
      {2, 0x7FFFFFFF, "level"},
  };
  for (const RefusedSize &c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, level " << c.level);
    DDS_AsyncWaitSetProperty_t property;
    poolProperty(&property, c.threads, nullptr, c.level);
    ApiLogCapture log;
    EXPECT_EQ(nullptr, DDS_AsyncWaitSet_new(&property));
    EXPECT_TRUE(log.contains(std::string("ERROR: Bad parameter: ") + c.parameter));
  }
  // The highest level whose critical area still ranks below the conditions' areas is accepted.
  DDS_AsyncWaitSetProperty_t highest;
  poolProperty(&highest, 2, nullptr, 38);
  DDS_AsyncWaitSet *aws = DDS_AsyncWaitSet_new(&highest);
  ASSERT_NE(nullptr, aws);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
  EXPECT_EQ(nullptr, DDS_AsyncWaitSet_new(nullptr));
  // The same settings were accepted just above, so this refusal comes from the null arguments and
  // not from the pool size or level.
  EXPECT_EQ(nullptr, DDS_AsyncWaitSet_new_with_thread_factory(&highest, nullptr, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_AsyncWaitSet_delete(nullptr));
}

// Counts the allocations of one create and delete, then repeats creation with allocation 0, 1, 2
// and so on failing. Whatever the failure point, creation must either clean up after itself or
// give a set that can be deleted normally.
TEST(AsyncWaitSetCreationTest, FailedAllocationDuringCreationLeavesNothing) {
  DDS_AsyncWaitSetProperty_t property;
  poolProperty(&property, 3, "sweep");
  // The calling thread's workers exist before the sweep, so that it counts the set's own
  // allocations only.
  DDS_AsyncWaitSet *warm = DDS_AsyncWaitSet_new(&property);
  ASSERT_NE(nullptr, warm);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(warm));
  const int64_t made = countAllocations([&] { EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(DDS_AsyncWaitSet_new(&property))); });
  // Guards against an empty sweep: with a count of zero the loop below would not run and the test
  // would pass without checking anything.
  ASSERT_GT(made, 5);
  // The baseline is read after the warm-up and counting runs, so what those leave allocated is not
  // taken for a leak of the sweep.
  const int64_t outstanding = QEXOsapiHeap_g_outstandingAllocations.load();
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    DDS_AsyncWaitSet *aws = nullptr;
    EXPECT_TRUE(failAllocation(n, [&] { aws = DDS_AsyncWaitSet_new(&property); }));
    // Creation is allowed to succeed in spite of the failed allocation. Such a set has to be
    // deleted here, or its memory would upset the final comparison.
    if (aws != nullptr) {
      EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
    }
  }
  if (QEXOsapiHeap_g_monitoringEnabled.load()) {
    EXPECT_EQ(outstanding, QEXOsapiHeap_g_outstandingAllocations.load());
  }
}

// Holds one set that its tests never start, so submitted tasks run on the test's own thread and
// counts can be checked as soon as a call returns.
class AsyncWaitSetIdleTest : public ::testing::Test {
 protected:
  void make(DDS_Long threads) {
    DDS_AsyncWaitSetProperty_t property;
    poolProperty(&property, threads);
    aws_ = DDS_AsyncWaitSet_new(&property);
    ASSERT_NE(nullptr, aws_);
  }
  // Runs after the locals of the test body are destroyed, and expects deletion to succeed. A test
  // must therefore return each token it borrowed from this set before it ends.
  void TearDown() override {
    if (aws_ != nullptr) {
      EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws_));
    }
  }
  DDS_AsyncWaitSet *aws_ = nullptr;
};

// A task that counts its runs through the data pointer. A plain int is enough because the pool is
// idle and the calling thread makes the increments.
struct Counted {
  int runs = 0;
  static int execute(void *data) {
    ++static_cast<Counted *>(data)->runs;
    return 0;
  }
};

// One submission stands for one run per pool thread, so a pool of 3 adds three runs each time: 3
// after the first call, 6 after the second. Both predefined tokens behave alike here.
TEST_F(AsyncWaitSetIdleTest, TaskBeforeStartRunsPoolSizeTimesOnTheCaller) {
  make(3);
  Counted counted;
  const DDS_AsyncWaitSetTask task{&counted, &Counted::execute};
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_submit_task(aws_, &task, nullptr, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT));
  EXPECT_EQ(3, counted.runs);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_submit_task(aws_, &task, nullptr, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL));
  EXPECT_EQ(6, counted.runs);
  // Work done on the caller must leave no request pending, which would otherwise show as a
  // non-zero count.
  EXPECT_EQ(0, DDS_CountingCondition_get_count(aws_->_requestCondition));
  const DDS_AsyncWaitSetTask noFunction{&counted, nullptr};
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER,
            DDS_AsyncWaitSet_submit_task(aws_, &noFunction, nullptr, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL));
}

TEST_F(AsyncWaitSetIdleTest, ConditionRecordsBeforeStart) {
  make(2);
  HandledCondition a;
  HandledCondition b;
  struct Events {
    int attached = 0;
    int detached = 0;
  } events;
  DDS_AsyncWaitSetProperty_t property;
  poolProperty(&property, 2);
  // Value initialisation leaves the callbacks that are not set below null.
  DDS_AsyncWaitSetListener listener{};
  listener.listener_data = &events;
  listener.on_condition_attached = [](void *d, DDS_Condition *) { ++static_cast<Events *>(d)->attached; };
  listener.on_condition_detached = [](void *d, DDS_Condition *) { ++static_cast<Events *>(d)->detached; };
  DDS_AsyncWaitSet *listened = DDS_AsyncWaitSet_new_with_listener(&property, &listener);
  ASSERT_NE(nullptr, listened);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(listened, a.condition()));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(listened, a.condition()));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(listened, b.condition()));
  // Three attach calls succeeded but only two conditions are new, so the repeated one must not be
  // reported to the listener.
  EXPECT_EQ(2, events.attached);
  // Attached twice: one record and one attachment (the request condition is the third).
  DDS_ConditionSeq conditions;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_get_conditions(listened, &conditions));
  EXPECT_EQ(3, DDS_ConditionSeq_get_length(&conditions));
  EXPECT_TRUE(DDS_AsyncWaitSet_isHandlerAttached(listened, a.condition()));
  // Records keep the order of attachment.
  DDS_AsyncWaitSet_start_condition_iteratorI(listened);
  EXPECT_EQ(a.condition(), DDS_AsyncWaitSet_get_next_conditionI(listened));
  EXPECT_EQ(b.condition(), DDS_AsyncWaitSet_get_next_conditionI(listened));
  EXPECT_EQ(nullptr, DDS_AsyncWaitSet_get_next_conditionI(listened));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_detach_condition(listened, a.condition()));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_detach_condition(listened, a.condition()));
  // The second detach finds nothing to remove; it still returns OK, but without a second event.
  EXPECT_EQ(1, events.detached);
  EXPECT_FALSE(DDS_AsyncWaitSet_isHandlerAttached(listened, a.condition()));
  // Deletion detaches what is left.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(listened));
  // One event from the explicit detach of a and one for b during deletion. The request condition,
  // although listed among the conditions, is not reported.
  EXPECT_EQ(2, events.detached);
}

// Stopping a set that was never started succeeds and changes nothing, while the calls that need a
// real token or a dispatching thread are refused with their own messages.
TEST_F(AsyncWaitSetIdleTest, StopAndUnlockOffThePool) {
  make(1);
  HandledCondition a;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_stop(aws_));
  EXPECT_FALSE(DDS_AsyncWaitSet_is_started(aws_));
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER,
            DDS_AsyncWaitSet_stop_with_completion_token(aws_, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL));
  EXPECT_TRUE(log.contains("completion_token. NIL is not allowed for stop"));
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSet_unlock_condition(aws_, a.condition()));
  EXPECT_TRUE(log.contains("a condition can be unlocked only from a dispatching thread"));
}

// Follows one token round its cycle: idle, executed by a submission, idle again after a wait. Then
// it checks who may use or return the token, and that a loan blocks deletion.
TEST_F(AsyncWaitSetIdleTest, TokensOfAnIdlePool) {
  make(2);
  DDS_AsyncWaitSetCompletionToken *token = DDS_AsyncWaitSet_create_completion_token(aws_);
  ASSERT_NE(nullptr, token);
  // A zero time-out is enough throughout, because an idle pool finishes the task on the caller
  // before submission returns.
  const DDS_Duration_t zero = DDS_DURATION_ZERO;
  // Idle: a wait returns at once.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetCompletionToken_wait(token, &zero));
  Counted counted;
  const DDS_AsyncWaitSetTask task{&counted, &Counted::execute};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_submit_task(aws_, &task, nullptr, token));
  EXPECT_EQ(DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_EXECUTED, token->_state);
  // Executed and not waited on: a new submission is refused.
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSet_submit_task(aws_, &task, nullptr, token));
  EXPECT_TRUE(log.contains("invalid completion token state"));
  // A token that is executed but not waited on is refused for its state, which is reported
  // differently from one still in use.
  EXPECT_FALSE(log.contains("completion token currently in use"));
  // Still 2, one run per thread of the first submission: the refused one must not run the task at
  // all.
  EXPECT_EQ(2, counted.runs);
  // The wait is what takes the token from executed back to idle and makes the next submission
  // acceptable.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetCompletionToken_wait(token, &zero));
  EXPECT_EQ(DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_IDLE, token->_state);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_submit_task(aws_, &task, nullptr, token));
  EXPECT_EQ(4, counted.runs);
  // An executed token may be given back; it comes out of the next loan idle.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete_completion_token(aws_, token));
  DDS_AsyncWaitSetCompletionToken *reused = DDS_AsyncWaitSet_create_completion_token(aws_);
  ASSERT_NE(nullptr, reused);
  EXPECT_EQ(DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_IDLE, reused->_state);
  // Another set's token is refused, for submission and for deletion.
  DDS_AsyncWaitSetProperty_t property;
  DDS_AsyncWaitSet *other = DDS_AsyncWaitSet_new(&property);
  ASSERT_NE(nullptr, other);
  // Drops the earlier messages so that the checks below can only match new ones.
  log.clear();
  // The token is idle at this point, so its owner is the only reason left for refusing it.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSet_submit_task(other, &task, nullptr, reused));
  EXPECT_TRUE(log.contains("completion token does not belong to this AWS"));
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSet_delete_completion_token(other, reused));
  EXPECT_TRUE(log.contains("the specified completion token was not loaned from this AsyncWaitSet"));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(other));
  // A token on loan keeps the set from being deleted, and the set stays as it was.
  log.clear();
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSet_delete(aws_));
  EXPECT_TRUE(log.contains("AsyncWaitSet. There are alive completion tokens created from this object."));
  // Shows that the refused deletion left the set working.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_submit_task(aws_, &task, nullptr, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL));
  // Ends the loan, without which the deletion in TearDown would be refused as above.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete_completion_token(aws_, reused));
  // The NIL token was never loaned, yet giving it back is accepted.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete_completion_token(aws_, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL));
}

// Creates the set directly, since make() offers no way to choose prefix, level or event count;
// storing it in aws_ leaves its deletion to TearDown.
TEST_F(AsyncWaitSetIdleTest, PropertyReadBack) {
  DDS_AsyncWaitSetProperty_t property;
  poolProperty(&property, 3, "reader", 5);
  property.waitset_property.max_event_count = 4;
  aws_ = DDS_AsyncWaitSet_new(&property);
  ASSERT_NE(nullptr, aws_);
  DDS_AsyncWaitSetProperty_t back;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_get_property(aws_, &back));
  EXPECT_TRUE(DDS_AsyncWaitSetProperty_is_equal(&property, &back));
  DDS_WaitSetProperty_t shared;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_WaitSet_get_property(DDS_AsyncWaitSet_get_waitsetI(aws_), &shared));
  // The nested wait set settings must reach the inner wait set itself, not merely be stored and
  // returned by the property getter.
  EXPECT_EQ(4, shared.max_event_count);
}

}  // namespace
}  // namespace korvane::test
