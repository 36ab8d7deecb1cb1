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

constexpr DDS_Duration_t kZero = {0, 0};
constexpr DDS_Duration_t kLong = {30, 0};

// One wait on another thread: its result, the conditions it listed, and how long it took.
struct Waiter {
  std::atomic<DDS_ReturnCode_t> result{DDS_RETCODE_ERROR};
  std::vector<DDS_Condition *> listed;
  std::atomic<bool> done{false};
  Clock::duration took{};
};

class WaitSetConcurrencyTest : public WaitSetFixture {
 protected:
  // Runs a 30-second wait on ws on another thread, calls action once that thread is blocked in
  // it, and returns when the wait has ended.
  template <typename Action>
  void waitWhile(DDS_WaitSet *ws, Waiter *waiter, Action action) {
    WorkerThread thread(factory_, [ws, waiter] {
      const Clock::time_point started = Clock::now();
      DDS_ConditionSeq seq;
      waiter->result = DDS_WaitSet_wait(ws, &seq, &kLong);
      waiter->took = Clock::now() - started;
      waiter->listed = WaitSetFixture::elements(&seq);
      waiter->done = true;
    });
    ASSERT_NO_FATAL_FAILURE(awaitBlocked(ws));
    action();
  }
};

TEST_F(WaitSetConcurrencyTest, ATriggerOnAnotherThreadEndsABlockedWait) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *a = attachNew(ws, 2)[0];
  Waiter waiter;
  waitWhile(ws, &waiter, [&] { trigger(a); });
  EXPECT_EQ(waiter.result, DDS_RETCODE_OK);
  EXPECT_EQ(waiter.listed, (std::vector<DDS_Condition *>{a}));
}

TEST_F(WaitSetConcurrencyTest, UnmaskingATriggeredConditionWakesTheWaiter) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *a = attachNew(ws, 1)[0];
  ASSERT_EQ(DDS_WaitSet_mask_condition(ws, a, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  trigger(a);
  Waiter waiter;
  // Blocked: the masked condition did not end the wait.
  waitWhile(ws, &waiter, [&] { EXPECT_EQ(DDS_WaitSet_mask_condition(ws, a, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK); });
  EXPECT_EQ(waiter.result, DDS_RETCODE_OK);
  EXPECT_EQ(waiter.listed, (std::vector<DDS_Condition *>{a}));
}

TEST_F(WaitSetConcurrencyTest, AMaskedConditionTriggeredDuringTheWaitEndsItWithNothingListed) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *a = attachNew(ws, 1)[0];
  ASSERT_EQ(DDS_WaitSet_mask_condition(ws, a, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  Waiter waiter;
  waitWhile(ws, &waiter, [&] { trigger(a); });
  EXPECT_EQ(waiter.result, DDS_RETCODE_OK);
  EXPECT_TRUE(waiter.listed.empty());
}

TEST_F(WaitSetConcurrencyTest, WithCountThreeOneEventEndsTheWaitAfterTheDelayAndThreeAtOnce) {
  const DDS_WaitSetProperty_t gathering = {3, {1, 0}};
  DDS_WaitSet *ws = newWaitSet(&gathering);
  ASSERT_NE(ws, nullptr);
  const std::vector<DDS_Condition *> abc = attachNew(ws, 3);
  Waiter one;
  waitWhile(ws, &one, [&] { trigger(abc[0]); });
  EXPECT_EQ(one.result, DDS_RETCODE_OK);
  EXPECT_EQ(one.listed, (std::vector<DDS_Condition *>{abc[0]}));
  EXPECT_GE(one.took, std::chrono::milliseconds(990)) << "one event waits out the delay";
  trigger(abc[0], false);

  // Three events reach the count: the waiter is woken without waiting out a delay of an hour.
  const DDS_WaitSetProperty_t hour = {3, {3600, 0}};
  ASSERT_EQ(DDS_WaitSet_set_property(ws, &hour), DDS_RETCODE_OK);
  Waiter three;
  waitWhile(ws, &three, [&] {
    for (DDS_Condition *c : abc) trigger(c);
  });
  EXPECT_EQ(three.result, DDS_RETCODE_OK);
  EXPECT_EQ(three.listed, (std::vector<DDS_Condition *>{abc[2], abc[1], abc[0]}));
  EXPECT_LT(three.took, std::chrono::seconds(20)) << "woken by the count, not by the 30 s time-out";
}

TEST_F(WaitSetConcurrencyTest, ACountSetDuringAWaitCountsItsEventsAtOnce) {
  const DDS_WaitSetProperty_t hour = {3, {3600, 0}};
  DDS_WaitSet *ws = newWaitSet(&hour);
  ASSERT_NE(ws, nullptr);
  DDS_Condition *a = attachNew(ws, 1)[0];
  Waiter waiter;
  waitWhile(ws, &waiter, [&] {
    // The wait set's area is free while the waiter is blocked: the property changes now.
    const DDS_WaitSetProperty_t single = {1, {3600, 0}};
    EXPECT_EQ(DDS_WaitSet_set_property(ws, &single), DDS_RETCODE_OK);
    trigger(a);
  });
  EXPECT_EQ(waiter.result, DDS_RETCODE_OK);
  EXPECT_EQ(waiter.listed, (std::vector<DDS_Condition *>{a}));
  EXPECT_LT(waiter.took, std::chrono::seconds(20)) << "one event reached the new count of 1";
}

TEST_F(WaitSetConcurrencyTest, ASecondWaiterAndADeletionAreRefusedWhileAThreadWaits) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *a = attachNew(ws, 1)[0];
  Waiter first;
  waitWhile(ws, &first, [&] {
    DDS_ConditionSeq seq;
    ASSERT_TRUE(DDS_ConditionSeq_set_length(&seq, 1));
    EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(DDS_ConditionSeq_get_length(&seq), 0);
    EXPECT_EQ(DDS_WaitSet_delete(ws), DDS_RETCODE_ERROR);
    EXPECT_FALSE(first.done) << "the refused deletion left the waiter alone";
    trigger(a);  // the wait set is still whole and wakes its waiter
  });
  EXPECT_EQ(first.result, DDS_RETCODE_OK);
  EXPECT_EQ(first.listed, (std::vector<DDS_Condition *>{a}));
  // Usable afterwards; the teardown deletes it.
  DDS_ConditionSeq seq;
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_OK);
}

TEST_F(WaitSetConcurrencyTest, OneConditionWakesTwoWaitSets) {
  DDS_WaitSet *left = newWaitSet();
  DDS_WaitSet *right = newWaitSet();
  DDS_Condition *shared = attachNew(left, 1)[0];
  ASSERT_EQ(DDS_WaitSet_attach_condition(right, shared), DDS_RETCODE_OK);
  Waiter onLeft;
  Waiter onRight;
  waitWhile(left, &onLeft, [&] { waitWhile(right, &onRight, [&] { trigger(shared); }); });
  EXPECT_EQ(onLeft.result, DDS_RETCODE_OK);
  EXPECT_EQ(onRight.result, DDS_RETCODE_OK);
  EXPECT_EQ(onLeft.listed, (std::vector<DDS_Condition *>{shared}));
  EXPECT_EQ(onRight.listed, (std::vector<DDS_Condition *>{shared}));
}

}  // namespace
}  // namespace korvane::test
