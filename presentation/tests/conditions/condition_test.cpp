// Status and guard conditions, and wait sets driven from one thread: trigger, reset and enable
// masks, attaching and detaching, masks, time-outs and deletion.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "presentation/pres_log.h"
#include "presentation/tests/conditions/condition_fixture.h"

namespace {

using korvane::test::ConditionFixture;
using korvane::test::PresLogCapture;
using Clock = std::chrono::steady_clock;

// Exercises conditions and wait sets from the test's own thread, where a wait can end only through
// what was triggered before it or through its time-out. Attaching links a condition and a wait set
// by a node list on each side, and a trigger value that changes between zero and nonzero moves the
// wait set's _triggeredCount. The tests read both lists and that count directly, then use
// waitAndCollect to see what a waiter would get. The conditions are mostly locals, so wait sets
// are deleted before the test returns, while the conditions they may still list are alive.
class StatusConditionTest : public ConditionFixture {};

// The steps of a row act on one condition and only the end state is checked. In the row that
// disables one of two pending bits, the triggers 0x80 and 0x2 leave 0x82 pending; SET_MASK 0x2
// with 0x82 current then keeps 0x82 & 0x2 = 0x2, so the value stays 1.
TEST_F(StatusConditionTest, TriggerResetAndEnableMaskTable) {
  // Each row starts from a fresh condition attached to a wait set, applies the steps and checks
  // the trigger value, the triggered bits and whether the wait set saw the condition triggered.
  enum Op { TRIGGER, TRIGGER_NOTIFIED, RESET, SET_MASK };
  struct Step {
    Op op;
    // For the trigger and reset steps these are status bits; for SET_MASK they are the whole new
    // enabled mask, not bits to add.
    uint32_t bits;
    uint32_t current;  // the entity's current status changes, for SET_MASK
  };
  struct Row {
    const char *what;
    std::vector<Step> steps;
    // Expected value, 0 or 1. It also serves as the expected _triggeredCount, because the row's
    // condition is the only one attached.
    int32_t trigger;
    uint32_t triggered;
  } rows[] = {
      {"bit not enabled changes nothing", {{SET_MASK, 0x2, 0}, {TRIGGER, 0x4, 0}}, 0, 0},
      {"enabled bit sets the value", {{TRIGGER, 0x4, 0}}, 1, 0x4},
      {"reset of the only bit clears it", {{TRIGGER, 0x4, 0}, {RESET, 0x4, 0}}, 0, 0},
      {"reset of one of two keeps it", {{TRIGGER, 0x4, 0}, {TRIGGER, 0x10, 0}, {RESET, 0x4, 0}}, 1, 0x10},
      {"listener notified leaves value and bits", {{TRIGGER_NOTIFIED, 0x4, 0}}, 0, 0},
      {"enabling a pending bit triggers", {{SET_MASK, 0x0, 0}, {SET_MASK, 0x80, 0x80}}, 1, 0x80},
      {"enabling a bit not pending does not", {{SET_MASK, 0x0, 0}, {SET_MASK, 0x80, 0x10}}, 0, 0},
      {"disabling the last pending bit clears", {{TRIGGER, 0x80, 0}, {SET_MASK, 0x0, 0x80}}, 0, 0},
      {"disabling one of two pending bits", {{TRIGGER, 0x80, 0}, {TRIGGER, 0x2, 0}, {SET_MASK, 0x2, 0x82}}, 1, 0x2},
      {"bits 12 and 16 start disabled", {{TRIGGER, 0x1000 | 0x10000, 0}}, 0, 0},
  };
  for (const Row &row : rows) {
    PRESStatusCondition sc;
    PRESStatusCondition_initialize(&sc, conditionEa_, worker_);
    // 0x1EEFFF is 0x1FFFFF without bit 12 (0x1000) and bit 16 (0x10000). The last row depends on
    // this: 0x11000 & 0x1EEFFF is 0, so its trigger has no effect.
    EXPECT_EQ(0x1EEFFFu, PRESStatusCondition_get_enabled_statuses(&sc, worker_)) << row.what;
    PRESWaitSet *ws = newWaitSet();
    ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &sc._base, worker_));
    // The status steps run with the condition's area held by the calling worker. It is left again
    // before the value is read and the wait starts.
    ASSERT_TRUE(REDAWorker_enterExclusiveArea(worker_, nullptr, conditionEa_));
    for (const Step &s : row.steps) {
      switch (s.op) {
        case TRIGGER: PRESStatusCondition_trigger(&sc, s.bits, 0, worker_); break;
        case TRIGGER_NOTIFIED: PRESStatusCondition_trigger(&sc, s.bits, 1, worker_); break;
        case RESET: PRESStatusCondition_reset_trigger(&sc, s.bits, worker_); break;
        case SET_MASK:
          EXPECT_EQ(0x020D1000, PRESStatusCondition_set_enabled_statuses(&sc, s.bits, s.current, worker_));
          break;
      }
    }
    ASSERT_TRUE(REDAWorker_leaveExclusiveArea(worker_, nullptr, conditionEa_));
    EXPECT_EQ(row.trigger, PRESCondition_get_trigger_value(&sc._base, worker_)) << row.what;
    EXPECT_EQ(row.triggered, sc.triggeredStatuses) << row.what;
    EXPECT_EQ(static_cast<uint32_t>(row.trigger), ws->_triggeredCount) << row.what;
    // A zero time-out turns the wait into a poll: 0x020D1000 if something is triggered, 0x020D100A
    // if not. The TRIGGER_NOTIFIED row expects the time-out code too, so a signal given while
    // nobody waits is not kept for the next wait.
    EXPECT_EQ(row.trigger ? 0x020D1000 : 0x020D100A, waitAndCollect(ws, QEXNtpTime{0, 0}, nullptr, worker_))
        << row.what;
    EXPECT_EQ(1, PRESStatusCondition_finalize(&sc, worker_));
    EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
  }
}

TEST_F(StatusConditionTest, ArgumentChecksAreLogged) {
  PresLogCapture log;
  EXPECT_EQ(0x020D100D, PRESStatusCondition_set_enabled_statuses(nullptr, 1, 0, worker_));
  EXPECT_TRUE(log.contains("!precondition: self == (0) || worker == (0)"));
  // The getter has no return code to report a null condition with, so it answers with an empty
  // mask.
  EXPECT_EQ(0u, PRESStatusCondition_get_enabled_statuses(nullptr, worker_));
  int object = 0;
  EXPECT_EQ(nullptr, PRESGuardCondition_new(&object, nullptr, worker_));
  EXPECT_TRUE(log.contains("worker == (0) || ea == (0) || userObject == (0)"));
  EXPECT_EQ(0x020D100D, PRESWaitSet_attach_condition(nullptr, nullptr, worker_));
  EXPECT_EQ(0x020D100D, PRESWaitSet_wait(nullptr, nullptr, worker_));
}

class WaitSetTest : public ConditionFixture {};

// The trigger value is normalized and counted by change: setting 5 reads back as 1, and setting 5
// again leaves _triggeredCount at 1, since the count is of triggered conditions and not of set
// calls.
TEST_F(WaitSetTest, GuardConditionValueAndWaitSetBookkeeping) {
  int object = 1;
  PRESWaitSet *ws = newWaitSet();
  PRESGuardCondition *g = newAttachedGuard(&object, ws);
  ASSERT_NE(nullptr, g);
  PRESGuardCondition_set_trigger_value(g, 5, worker_);
  EXPECT_EQ(1, PRESCondition_get_trigger_value(&g->_base, worker_));
  PRESGuardCondition_set_trigger_value(g, 5, worker_);
  EXPECT_EQ(1u, ws->_triggeredCount);
  std::vector<void *> active;
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, QEXNtpTime{0, 0}, &active, worker_));
  // The iterator hands out the user object given at creation, not the condition itself.
  EXPECT_EQ(std::vector<void *>{&object}, active);
  PRESGuardCondition_set_trigger_value(g, 0, worker_);
  EXPECT_EQ(0, PRESCondition_get_trigger_value(&g->_base, worker_));
  EXPECT_EQ(0u, ws->_triggeredCount);
  // The guard is deleted while still attached, and the empty list on the next line shows that its
  // deletion also takes its node out of the wait set.
  EXPECT_EQ(1, PRESGuardCondition_delete(g, worker_));
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(&ws->_conditionNodeList));
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
}

TEST_F(WaitSetTest, AttachingAnAttachedConditionChangesNothing) {
  int a = 1;
  PRESCondition c;
  initCondition(&c, &a);
  // Triggered before it is attached, so the count of 1 checked below comes from the attach calls;
  // the second attach must not raise it to 2.
  PRESCondition_set_trigger_valueI(&c, 1, worker_);
  PRESWaitSet *ws = newWaitSet();
  EXPECT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &c, worker_));
  EXPECT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &c, worker_));
  EXPECT_EQ(1, ws->_conditionNodeList._size);
  EXPECT_EQ(1, c._waitSetNodeList._size);
  EXPECT_EQ(1u, ws->_triggeredCount);
  std::vector<void *> active;
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, QEXNtpTime{0, 0}, &active, worker_));
  EXPECT_EQ(1u, active.size());
  // One detach undoes the attachment wholly.
  EXPECT_EQ(0x020D1000, PRESWaitSet_detach_condition(ws, &c, worker_));
  EXPECT_EQ(0, ws->_conditionNodeList._size);
  EXPECT_EQ(0, c._waitSetNodeList._size);
  EXPECT_EQ(0u, ws->_triggeredCount);
  PresLogCapture log;
  // A repeated attach succeeds quietly, but a repeated detach is an error: it returns 0x020D100F
  // and logs that the wait set has no such condition.
  EXPECT_EQ(0x020D100F, PRESWaitSet_detach_condition(ws, &c, worker_));
  EXPECT_TRUE(log.contains("!waitset no condition"));
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
}

TEST_F(WaitSetTest, MaskedConditionIsNotReportedAndZeroTimeOutReleasesTheArea) {
  int a = 1, b = 2;
  PRESCondition ca, cb;
  initCondition(&ca, &a);
  initCondition(&cb, &b);
  PRESWaitSet *ws = newWaitSet();
  ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &ca, worker_));
  ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &cb, worker_));
  PRESCondition_set_trigger_valueI(&ca, 1, worker_);
  // Masking leaves the condition attached and its trigger value set; it only stops the wait set
  // from counting it as a reason to wake.
  ASSERT_EQ(0x020D1000, PRESWaitSet_mask_condition(ws, &ca, 0, worker_));
  EXPECT_EQ(0x020D100A, waitAndCollect(ws, QEXNtpTime{0, 0}, nullptr, worker_));
  // A second wait is not refused as "in progress": the failed wait left the area and the flag.
  EXPECT_EQ(0x020D100A, waitAndCollect(ws, QEXNtpTime{0, 0}, nullptr, worker_));
  // Unmasking brings back the trigger that was set before the mask, without a new call to set it.
  // Only a is reported, as cb was never triggered.
  ASSERT_EQ(0x020D1000, PRESWaitSet_mask_condition(ws, &ca, 1, worker_));
  std::vector<void *> active;
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, QEXNtpTime{0, 0}, &active, worker_));
  EXPECT_EQ(std::vector<void *>{&a}, active);
  // Set then reset before a wait: not triggered any more.
  PRESCondition_set_trigger_valueI(&ca, 0, worker_);
  EXPECT_EQ(0x020D100A, waitAndCollect(ws, QEXNtpTime{0, 0}, nullptr, worker_));
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
  EXPECT_EQ(0, ca._waitSetNodeList._size);
  EXPECT_EQ(0, cb._waitSetNodeList._size);
}

// Only a lower bound is checked, so a slow or busy machine cannot fail the test; steady_clock
// keeps clock adjustments out of the measurement.
TEST_F(WaitSetTest, WaitWithoutTriggerLastsAtLeastItsTimeOut) {
  PRESCondition c;
  int a = 1;
  initCondition(&c, &a);
  PRESWaitSet *ws = newWaitSet();
  ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &c, worker_));
  const auto start = Clock::now();
  EXPECT_EQ(0x020D100A, waitAndCollect(ws, ms(200), nullptr, worker_));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
}

TEST_F(WaitSetTest, EventCountAboveOneWithZeroDelayEndsAtItsTimeOut) {
  PRESCondition c;
  int a = 1;
  initCondition(&c, &a);
  // A count of 3 makes the wait gather events in slices of the delay, and a delay of zero gives
  // slices of no length. The 60 s bound below is far above the 200 ms time-out and is there to
  // catch a wait that overruns it badly.
  PRESWaitSet *ws = newWaitSet(3, QEXNtpTime{0, 0});
  ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &c, worker_));
  const auto start = Clock::now();
  EXPECT_EQ(0x020D100A, waitAndCollect(ws, ms(200), nullptr, worker_));
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(200));
  EXPECT_LT(elapsed, std::chrono::seconds(60));
  // The same with a delay shorter than the time-out, sliced.
  int32_t count = 0;
  QEXNtpTime delay{};
  const QEXNtpTime tenMs = ms(10);
  // With a 10 ms delay the 100 ms wait spans about ten slices, and ending one of them without a
  // trigger must not end the wait.
  ASSERT_EQ(0x020D1000, PRESWaitSet_setWakeupOptions(ws, 3, &tenMs, worker_));
  ASSERT_EQ(0x020D1000, PRESWaitSet_getWakeupOptions(ws, &count, &delay, worker_));
  EXPECT_EQ(3, count);
  const auto start2 = Clock::now();
  EXPECT_EQ(0x020D100A, waitAndCollect(ws, ms(100), nullptr, worker_));
  EXPECT_GE(Clock::now() - start2, std::chrono::milliseconds(100));
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
}

// A condition removed from the wait set while its conditions are walked (by the walking worker,
// which holds the wait set's area) is skipped: the walk goes on with the node after it.
TEST_F(WaitSetTest, TheConditionIteratorStepsPastARemovedCondition) {
  struct Case {
    int removeAfter;  // conditions returned before the removal
    int removed;      // index of the removed condition
    std::vector<int> visited;
  };
  // Attached 0, 1, 2: the walk runs newest first, 2, 1, 0.
  const Case cases[] = {
      {1, 1, {2, 0}},     // the node the iterator stands on
      {2, 0, {2, 1}},     // the last node, which the iterator stands on
      {1, 0, {2, 1}},     // a node further on
      {1, 2, {2, 1, 0}},  // the node just returned
  };
  for (const Case &k : cases) {
    PRESCondition c[3];
    int objects[3] = {0, 1, 2};
    PRESWaitSet *ws = newWaitSet();
    for (int i = 0; i < 3; ++i) {
      initCondition(&c[i], &objects[i]);
      ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &c[i], worker_));
    }
    std::vector<int> visited;
    // Mode 0 walks every attached condition, triggered or not, which is why three untriggered ones
    // are counted here; waitAndCollect passes 1 to get the active ones only.
    ASSERT_EQ(3, PRESWaitSet_start_conditions_iterator(ws, 0, worker_));
    for (void *o = PRESWaitSet_get_next_condition(ws, 0, worker_); o != nullptr;
         o = PRESWaitSet_get_next_condition(ws, 0, worker_)) {
      visited.push_back(*static_cast<int *>(o));
      if (static_cast<int>(visited.size()) == k.removeAfter) {
        // In the first case the walk returns 2, condition 1 is removed, and the next call must
        // return 0 rather than follow the removed node.
        EXPECT_EQ(0x020D1000, PRESWaitSet_remove_condition(ws, &c[k.removed], worker_));
      }
      // Stops a walk that goes round in circles: a fourth entry already makes the comparison below
      // fail, so the test reports it instead of hanging.
      if (visited.size() > 3) break;
    }
    PRESWaitSet_end_conditions_iterator(ws, worker_);
    EXPECT_EQ(k.visited, visited) << "removed " << k.removed << " after " << k.removeAfter;
    // PRESWaitSet_remove_condition took the node off the wait set's list during the walk; this
    // call takes off the condition's side of the link once the walk has ended.
    EXPECT_EQ(0x020D1000, PRESCondition_remove_waitset(&c[k.removed], ws, worker_));
    EXPECT_EQ(2, ws->_conditionNodeList._size);
    EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
  }
}

TEST_F(WaitSetTest, DeleteRefusesASecondDeleteAndDetachesEveryCondition) {
  PRESCondition c[3];
  int objects[3] = {};
  PRESWaitSet *ws = newWaitSet();
  PRESWaitSet *other = newWaitSet();
  for (int i = 0; i < 3; ++i) {
    initCondition(&c[i], &objects[i]);
    ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &c[i], worker_));
    ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(other, &c[i], worker_));
  }
  // c[1] is attached to both wait sets, so this raises the count of each. The count in other must
  // survive the deletion of ws.
  PRESCondition_set_trigger_valueI(&c[1], 1, worker_);
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(1, c[i]._waitSetNodeList._size);
    // The list returns its generic node, and the cast relies on that node standing at the start of
    // WaitSetNode. The size check above makes sure there is a first node to read.
    EXPECT_EQ(other, reinterpret_cast<WaitSetNode *>(REDAInlineList_getFirst(&c[i]._waitSetNodeList))->_presWaitSetPtr);
  }
  // Triggers after the delete reach only the wait set that is left.
  PRESCondition_set_trigger_valueI(&c[2], 1, worker_);
  // The 2 is c[1], triggered before the delete, plus c[2], triggered after it.
  EXPECT_EQ(2u, other->_triggeredCount);
  for (int i = 0; i < 3; ++i) {
    // Detaches the condition from whatever wait sets it is in, without naming one; for the two
    // triggered conditions this also brings the count back down to 0.
    EXPECT_EQ(1, PRESCondition_detach(&c[i], worker_));
  }
  EXPECT_EQ(0, other->_conditionNodeList._size);
  EXPECT_EQ(0u, other->_triggeredCount);
  EXPECT_EQ(1, PRESWaitSet_delete(other, worker_));
}

}  // namespace
