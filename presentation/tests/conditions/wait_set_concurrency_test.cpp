// Wait sets woken from other threads: guard conditions, event counts and delays, signals of status
// conditions, a second waiter, deletion racing attachment, and triggers from many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "presentation/tests/conditions/condition_fixture.h"

namespace {

using korvane::test::ConditionFixture;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Puts the main thread into a wait and lets helper threads trigger, attach, unmask or delete while
// it is blocked. Each helper creates its own worker, since a worker belongs to one thread, and
// sleeps first so that the wait has most likely begun. The helpers capture the test's locals by
// reference, so they are joined before those locals are checked for the last time or go out of
// scope. Waits that should be woken have a 10 s time-out, which turns a lost wake-up into a
// failure instead of a hang.
class WaitSetConcurrencyTest : public ConditionFixture {};

TEST_F(WaitSetConcurrencyTest, GuardConditionSetAfter200msWakesATenSecondWait) {
  int object = 7;
  PRESWaitSet *ws = newWaitSet();
  PRESGuardCondition *g = newAttachedGuard(&object, ws);
  ASSERT_NE(nullptr, g);
  // Taken before the setter thread exists, so its 200 ms sleep lies wholly inside the measured
  // time and the lower bound holds however the threads are scheduled.
  const auto start = Clock::now();
  std::thread setter([&] {
    REDAWorker *w = newWorker("setter");
    std::this_thread::sleep_for(milliseconds(200));
    PRESGuardCondition_set_trigger_value(g, 1, w);
  });
  std::vector<void *> active;
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, ms(10000), &active, worker_));
  const auto elapsed = Clock::now() - start;
  setter.join();
  EXPECT_GE(elapsed, milliseconds(200));
  EXPECT_EQ(std::vector<void *>{&object}, active);
  EXPECT_EQ(1, PRESGuardCondition_delete(g, worker_));
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
}

TEST_F(WaitSetConcurrencyTest, EventCountGathersTriggersUntilTheDelay) {
  PRESCondition c[3];
  int objects[3] = {};
  // The waiter wakes early only after three trigger events; with fewer, it looks for triggered
  // conditions at the end of each 100 ms slice.
  PRESWaitSet *ws = newWaitSet(3, ms(100));
  for (int i = 0; i < 3; ++i) {
    initCondition(&c[i], &objects[i]);
    ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &c[i], worker_));
  }
  // One trigger: the waiter is woken at the end of a delay slice, not by the trigger itself.
  const auto start = Clock::now();
  std::thread one([&] {
    REDAWorker *w = newWorker("one");
    std::this_thread::sleep_for(milliseconds(50));
    PRESCondition_set_trigger_valueI(&c[0], 1, w);
  });
  std::vector<void *> active;
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, ms(10000), &active, worker_));
  one.join();
  // The trigger comes at about 50 ms, so waking on it directly would show as roughly 50 ms here;
  // the slice cannot end before 100 ms.
  EXPECT_GE(Clock::now() - start, milliseconds(100));
  EXPECT_EQ(std::vector<void *>{&objects[0]}, active);
  // Without this reset the next wait would start with c[0] already triggered, and setting it again
  // would be no change to count as an event.
  PRESCondition_set_trigger_valueI(&c[0], 0, worker_);

  // Three trigger events reach the count: the waiter wakes with all three active.
  const QEXNtpTime longDelay = ms(20000);
  // At 20 s the delay is longer than the wait's 10 s time-out, so no slice can end in time and the
  // early wake-up has to come from the third event.
  ASSERT_EQ(0x020D1000, PRESWaitSet_setWakeupOptions(ws, 3, &longDelay, worker_));
  std::thread three([&] {
    REDAWorker *w = newWorker("three");
    std::this_thread::sleep_for(milliseconds(50));
    for (int i = 0; i < 3; ++i) PRESCondition_set_trigger_valueI(&c[i], 1, w);
  });
  active.clear();
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, ms(10000), &active, worker_));
  three.join();
  EXPECT_EQ(3u, active.size());
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
}

TEST_F(WaitSetConcurrencyTest, ListenerNotifiedStatusSignalWakesWithoutChangingTheValue) {
  PRESStatusCondition sc;
  PRESStatusCondition_initialize(&sc, conditionEa_, worker_);
  int object = 3;
  PRESStatusCondition_set_user_object(&sc, &object);
  PRESWaitSet *ws = newWaitSet();
  ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &sc._base, worker_));
  std::thread entity([&] {
    REDAWorker *w = newWorker("entity");
    // The sleep matters for more than timing here: a signal with the listener already notified
    // leaves no trigger value behind, so one sent before the wait begins would be missed and the
    // wait would time out.
    std::this_thread::sleep_for(milliseconds(100));
    REDAWorker_enterExclusiveArea(w, nullptr, conditionEa_);
    PRESStatusCondition_trigger(&sc, PRES_DATA_AVAILABLE_STATUS, 1, w);
    REDAWorker_leaveExclusiveArea(w, nullptr, conditionEa_);
  });
  std::vector<void *> active;
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, ms(10000), &active, worker_));
  entity.join();
  // The condition is reported as active for this one wait because of the signal alone, while its
  // value and its triggered bits both stay 0.
  EXPECT_EQ(std::vector<void *>{&object}, active);
  EXPECT_EQ(0, PRESCondition_get_trigger_value(&sc._base, worker_));
  EXPECT_EQ(0u, sc.triggeredStatuses);
  EXPECT_EQ(1, PRESStatusCondition_finalize(&sc, worker_));
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
}

TEST_F(WaitSetConcurrencyTest, AttachingATriggeredConditionOrUnmaskingOneWakesTheWaiter) {
  int a = 1, b = 2;
  PRESCondition ca, cb;
  initCondition(&ca, &a);
  initCondition(&cb, &b);
  PRESCondition_set_trigger_valueI(&ca, 1, worker_);
  PRESCondition_set_trigger_valueI(&cb, 1, worker_);
  PRESWaitSet *ws = newWaitSet();
  std::thread attacher([&] {
    REDAWorker *w = newWorker("attacher");
    std::this_thread::sleep_for(milliseconds(100));
    PRESWaitSet_attach_condition(ws, &ca, w);
  });
  std::vector<void *> active;
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, ms(10000), &active, worker_));
  attacher.join();
  EXPECT_EQ(std::vector<void *>{&a}, active);
  // A masked triggered condition does not end a wait; unmasking it during the wait does.
  ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &cb, worker_));
  ASSERT_EQ(0x020D1000, PRESWaitSet_mask_condition(ws, &cb, 0, worker_));
  // ca is still triggered and would end the next wait at once, so it is detached, leaving only the
  // masked cb.
  ASSERT_EQ(0x020D1000, PRESWaitSet_detach_condition(ws, &ca, worker_));
  // Taken before the unmasker starts its 100 ms, so the wait is measured from no later than that.
  const auto start = Clock::now();
  std::thread unmasker([&] {
    REDAWorker *w = newWorker("unmasker");
    std::this_thread::sleep_for(milliseconds(100));
    PRESWaitSet_mask_condition(ws, &cb, 1, w);
  });
  active.clear();
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, ms(10000), &active, worker_));
  unmasker.join();
  EXPECT_GE(Clock::now() - start, milliseconds(100));
  EXPECT_EQ(std::vector<void *>{&b}, active);
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
}

TEST_F(WaitSetConcurrencyTest, SecondWaiterAndDeleteDuringAWaitAreRefused) {
  PRESCondition c;
  int object = 1;
  initCondition(&c, &object);
  PRESWaitSet *ws = newWaitSet();
  ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &c, worker_));
  // The starting values 0 and -1 differ from the expected 0x020D100E and 0, so a call that never
  // ran cannot pass for a refusal.
  std::atomic<int32_t> second{0};
  std::atomic<int> deleted{-1};
  std::thread other([&] {
    REDAWorker *w = newWorker("other");
    std::this_thread::sleep_for(milliseconds(100));
    QEXNtpTime zero{0, 0};
    // The zero time-out keeps this thread from blocking if the second wait were let in; it has to
    // go on to the trigger below, which is what ends the main thread's wait.
    second = PRESWaitSet_wait(ws, &zero, w);
    deleted = PRESWaitSet_delete(ws, w);
    PRESCondition_set_trigger_valueI(&c, 1, w);
  });
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, ms(10000), nullptr, worker_));
  other.join();
  EXPECT_EQ(0x020D100E, second.load());
  EXPECT_EQ(0, deleted.load());
  // The same delete that returned 0 during the wait succeeds once waitAndCollect has ended it.
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
  EXPECT_EQ(0, c._waitSetNodeList._size);
}

TEST_F(WaitSetConcurrencyTest, AttachWhileTheWaitSetIsDeletedLeavesNoDanglingNode) {
  // The attach is held on the condition's area after it passed the wait set's first check; the
  // delete begins meanwhile. Once the attach goes on it must find the wait set disabled and take
  // its own node back, and the delete must not free the wait set before that.
  for (int round = 0; round < 5; ++round) {
    PRESCondition c;
    int object = 1;
    initCondition(&c, &object);
    PRESWaitSet *ws = newWaitSet();
    // Holding the condition's area here stops the attacher partway through. The two 50 ms sleeps
    // let first the attacher and then the deleter get as far as they can before the area is
    // released.
    ASSERT_TRUE(REDAWorker_enterExclusiveArea(worker_, nullptr, conditionEa_));
    std::atomic<int32_t> attached{0};
    std::atomic<int> deleted{-1};
    std::thread attacher([&] {
      REDAWorker *w = newWorker("attacher");
      attached = PRESWaitSet_attach_condition(ws, &c, w);
    });
    std::this_thread::sleep_for(milliseconds(50));
    std::thread deleter([&] {
      REDAWorker *w = newWorker("deleter");
      deleted = PRESWaitSet_delete(ws, w);
    });
    std::this_thread::sleep_for(milliseconds(50));
    ASSERT_TRUE(REDAWorker_leaveExclusiveArea(worker_, nullptr, conditionEa_));
    attacher.join();
    deleter.join();
    EXPECT_EQ(1, deleted.load());
    // The sleeps make the overlap likely but not certain, so both outcomes are accepted:
    // 0x020D1004 when the attach finds the wait set disabled, 0x020D1000 when it finishes first.
    // Either way the condition must end with no node.
    EXPECT_TRUE(attached.load() == 0x020D1004 || attached.load() == 0x020D1000) << std::hex << attached.load();
    EXPECT_EQ(0, c._waitSetNodeList._size) << "a node names the deleted wait set";
    // A trigger must not reach the deleted wait set.
    EXPECT_EQ(1, PRESCondition_set_trigger_valueI(&c, 1, worker_));
  }
}

// Every condition is changed by two threads: c[t] by thread t and by the thread before it, so c[0]
// is shared by threads 0 and 7. The counts must come out exact after all the interleaved changes.
TEST_F(WaitSetConcurrencyTest, TriggersFromEightThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  PRESCondition c[kThreads];
  int objects[kThreads] = {};
  PRESWaitSet *ws = newWaitSet();
  for (int i = 0; i < kThreads; ++i) {
    initCondition(&c[i], &objects[i]);
    ASSERT_EQ(0x020D1000, PRESWaitSet_attach_condition(ws, &c[i], worker_));
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      REDAWorker *w = newWorker("trigger");
      for (int r = 0; r < kRounds; ++r) {
        PRESCondition_set_trigger_valueI(&c[t], 1, w);
        PRESCondition_set_trigger_valueI(&c[(t + 1) % kThreads], 2, w);
        PRESCondition_set_trigger_valueI(&c[t], 0, w);
      }
      // Only thread t ever sets c[t] to 0, and this is its last call. The neighbour can at most
      // write 2 afterwards, so each condition ends nonzero whatever the order, and the final count
      // is exactly 8.
      PRESCondition_set_trigger_valueI(&c[t], 1, w);
    });
  }
  std::thread waiter([&] {
    REDAWorker *w = newWorker("waiter");
    while (!stop.load()) {
      // The 10 ms time-out brings the loop back to the stop flag even when nothing is triggered.
      waitAndCollect(ws, ms(10), nullptr, w);
    }
  });
  // The triggering threads finish first, then the waiter is stopped and joined, so nothing else
  // touches the wait set when _triggeredCount is read without a lock.
  for (std::thread &t : threads) t.join();
  stop = true;
  waiter.join();
  EXPECT_EQ(static_cast<uint32_t>(kThreads), ws->_triggeredCount);
  std::vector<void *> active;
  EXPECT_EQ(0x020D1000, waitAndCollect(ws, QEXNtpTime{0, 0}, &active, worker_));
  EXPECT_EQ(static_cast<size_t>(kThreads), active.size());
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
}

}  // namespace
