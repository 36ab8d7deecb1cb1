// Wait sets across threads: a blocked waiter woken by a trigger, by unmasking, and by the event
// count; the gathering delay; a second waiter and a deletion refused while a thread waits; one
// condition waking two wait sets. Each case learns that its waiter is blocked from the wait set's
// own flags, so no case depends on how the threads are scheduled.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "api/pubsub/wait_set.h"
#include "api/tests/pubsub/wait_set_fixture.h"
#include "korvane/dds_wait_set.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;

class WaitSetConcurrencyTest : public WaitSetFixture {};

constexpr DDS_Duration_t kZero = {0, 0};
constexpr DDS_Duration_t kLong = {30, 0};

// One wait on another thread: its result and the conditions it listed.
struct Waiter {
  std::atomic<DDS_ReturnCode_t> result{DDS_RETCODE_ERROR};
  std::vector<DDS_Condition *> listed;
  std::atomic<bool> done{false};
};

void waitOn(DDS_WaitSet *ws, const DDS_Duration_t &timeout, Waiter *out) {
  DDS_ConditionSeq seq;
  out->result = DDS_WaitSet_wait(ws, &seq, &timeout);
  out->listed = WaitSetFixture::elements(&seq);
  out->done = true;
}

TEST_F(WaitSetConcurrencyTest, ATriggerOnAnotherThreadEndsABlockedWait) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *a = newCondition();
  DDS_Condition *b = newCondition();
  ASSERT_EQ(DDS_WaitSet_attach_condition(ws, a), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_WaitSet_attach_condition(ws, b), DDS_RETCODE_OK);
  Waiter waiter;
  {
    WorkerThread thread(factory_, [&] { waitOn(ws, kLong, &waiter); });
    ASSERT_NO_FATAL_FAILURE(awaitBlocked(ws));
    trigger(a);
  }
  EXPECT_EQ(waiter.result, DDS_RETCODE_OK);
  EXPECT_EQ(waiter.listed, (std::vector<DDS_Condition *>{a}));
}

TEST_F(WaitSetConcurrencyTest, UnmaskingATriggeredConditionWakesTheWaiter) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *a = newCondition();
  ASSERT_EQ(DDS_WaitSet_attach_condition(ws, a), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_WaitSet_mask_condition(ws, a, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  trigger(a);
  Waiter waiter;
  {
    WorkerThread thread(factory_, [&] { waitOn(ws, kLong, &waiter); });
    ASSERT_NO_FATAL_FAILURE(awaitBlocked(ws));  // the masked condition did not end it
    ASSERT_EQ(DDS_WaitSet_mask_condition(ws, a, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  }
  EXPECT_EQ(waiter.result, DDS_RETCODE_OK);
  EXPECT_EQ(waiter.listed, (std::vector<DDS_Condition *>{a}));
}

TEST_F(WaitSetConcurrencyTest, AMaskedConditionTriggeredDuringTheWaitEndsItWithNothingListed) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *a = newCondition();
  ASSERT_EQ(DDS_WaitSet_attach_condition(ws, a), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_WaitSet_mask_condition(ws, a, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  Waiter waiter;
  {
    WorkerThread thread(factory_, [&] { waitOn(ws, kLong, &waiter); });
    ASSERT_NO_FATAL_FAILURE(awaitBlocked(ws));
    trigger(a);
  }
  EXPECT_EQ(waiter.result, DDS_RETCODE_OK);
  EXPECT_TRUE(waiter.listed.empty());
}

TEST_F(WaitSetConcurrencyTest, WithCountThreeOneEventEndsTheWaitAfterTheDelayAndThreeAtOnce) {
  const DDS_WaitSetProperty_t gathering = {3, {1, 0}};
  DDS_WaitSet *ws = newWaitSet(&gathering);
  ASSERT_NE(ws, nullptr);
  DDS_Condition *a = newCondition();
  DDS_Condition *b = newCondition();
  DDS_Condition *c = newCondition();
  for (DDS_Condition *x : {a, b, c}) ASSERT_EQ(DDS_WaitSet_attach_condition(ws, x), DDS_RETCODE_OK);

  Waiter one;
  Clock::time_point started;
  Clock::time_point ended;
  {
    WorkerThread thread(factory_, [&] {
      started = Clock::now();
      waitOn(ws, kLong, &one);
      ended = Clock::now();
    });
    ASSERT_NO_FATAL_FAILURE(awaitBlocked(ws));
    trigger(a);
  }
  EXPECT_EQ(one.result, DDS_RETCODE_OK);
  EXPECT_EQ(one.listed, (std::vector<DDS_Condition *>{a}));
  EXPECT_GE(ended - started, std::chrono::milliseconds(990)) << "one event waits out the delay";
  trigger(a, false);

  // Three events reach the count: the waiter is woken without waiting out a delay of an hour.
  const DDS_WaitSetProperty_t hour = {3, {3600, 0}};
  ASSERT_EQ(DDS_WaitSet_set_property(ws, &hour), DDS_RETCODE_OK);
  Waiter three;
  {
    WorkerThread thread(factory_, [&] {
      started = Clock::now();
      waitOn(ws, kLong, &three);
      ended = Clock::now();
    });
    ASSERT_NO_FATAL_FAILURE(awaitBlocked(ws));
    trigger(a);
    trigger(b);
    trigger(c);
  }
  EXPECT_EQ(three.result, DDS_RETCODE_OK);
  EXPECT_EQ(three.listed, (std::vector<DDS_Condition *>{c, b, a}));
  EXPECT_LT(ended - started, std::chrono::seconds(20)) << "woken by the count, not by the 30 s time-out";
}

TEST_F(WaitSetConcurrencyTest, ASecondWaiterAndADeletionAreRefusedWhileAThreadWaits) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *a = newCondition();
  ASSERT_EQ(DDS_WaitSet_attach_condition(ws, a), DDS_RETCODE_OK);
  Waiter first;
  {
    WorkerThread thread(factory_, [&] { waitOn(ws, kLong, &first); });
    ASSERT_NO_FATAL_FAILURE(awaitBlocked(ws));

    DDS_ConditionSeq seq;
    ASSERT_TRUE(DDS_ConditionSeq_set_length(&seq, 1));
    EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(DDS_ConditionSeq_get_length(&seq), 0);
    EXPECT_EQ(DDS_WaitSet_delete(ws), DDS_RETCODE_ERROR);
    EXPECT_FALSE(first.done) << "the refused deletion left the waiter alone";

    trigger(a);  // the wait set is still whole and wakes its waiter
  }
  EXPECT_EQ(first.result, DDS_RETCODE_OK);
  EXPECT_EQ(first.listed, (std::vector<DDS_Condition *>{a}));
  // Usable afterwards; the teardown deletes it.
  DDS_ConditionSeq seq;
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_OK);
}

TEST_F(WaitSetConcurrencyTest, OneConditionWakesTwoWaitSets) {
  DDS_WaitSet *left = newWaitSet();
  DDS_WaitSet *right = newWaitSet();
  DDS_Condition *shared = newCondition();
  ASSERT_EQ(DDS_WaitSet_attach_condition(left, shared), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_WaitSet_attach_condition(right, shared), DDS_RETCODE_OK);
  Waiter onLeft;
  Waiter onRight;
  {
    WorkerThread l(factory_, [&] { waitOn(left, kLong, &onLeft); });
    WorkerThread r(factory_, [&] { waitOn(right, kLong, &onRight); });
    ASSERT_NO_FATAL_FAILURE(awaitBlocked(left));
    ASSERT_NO_FATAL_FAILURE(awaitBlocked(right));
    trigger(shared);
  }
  EXPECT_EQ(onLeft.result, DDS_RETCODE_OK);
  EXPECT_EQ(onRight.result, DDS_RETCODE_OK);
  EXPECT_EQ(onLeft.listed, (std::vector<DDS_Condition *>{shared}));
  EXPECT_EQ(onRight.listed, (std::vector<DDS_Condition *>{shared}));
}

}  // namespace
}  // namespace korvane::test
