// Waiting for a topic name against the thread that enables it: the waiter registers and checks
// under the "topicSemaphore" lock, the enabler marks the topic and gives the waiters under the
// same lock, so no wake-up is lost, and a give that arrives after a wait gave up never ends the
// worker's next wait early.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "presentation/participant/topics/topic_waiters.h"
#include "presentation/tests/participant_table_fixture.h"

namespace korvane::test {
namespace {

class TopicWaitTest : public ParticipantTableTest {
 protected:
  void SetUp() override {
    ParticipantTableTest::SetUp();
    const REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
    ASSERT_EQ(1, PRESParticipant_createTopicSemaphoreTable(&table_, &cursors_, database_, recordEA_, &growth, worker_));
    semaphores_ = PRESParticipant_createTopicSemaphorePerWorker(factory_);
    ASSERT_NE(nullptr, semaphores_);
    // Any reference serves as the waited-for name; the waiters' table only compares it.
    name_ = table_;
  }
  void TearDown() override {
    REDAWorkerFactory_destroyObjectPerWorker(factory_, semaphores_, worker_);
    removeParticipantTable(database_, table_, cursors_, worker_);
    ParticipantTableTest::TearDown();
  }

  struct Flag {
    std::atomic<int> enabled{0};
    std::atomic<int> checks{0};
  };
  static bool check(void *param, REDAWorker *) {
    auto *f = static_cast<Flag *>(param);
    f->checks.fetch_add(1);
    return f->enabled.load() != 0;
  }

  bool wait(Flag &flag, QEXNtpTime timeout, REDAWorker *worker) {
    return PRESParticipant_waitForTopicName(cursors_, semaphores_, &name_, &timeout, &check, &flag, worker);
  }

  // The enabler's side: mark and give under the waiters' lock.
  void enable(Flag &flag, REDAWorker *worker, const REDAWeakReference &name) {
    REDACursor *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker, cursors_->_objectPerWorker));
    ASSERT_EQ(1, REDACursor_start(c, nullptr));
    ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
    flag.enabled.store(1);
    EXPECT_TRUE(PRESParticipant_giveTopicWaiters(c, &name));
    REDACursor_finish(c);
  }

  int waiterCount() {
    REDACursor *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, cursors_->_objectPerWorker));
    REDACursor_start(c, nullptr);
    REDACursor_lockTable(c, nullptr);
    int n = REDACursor_getTableRecordCount(c);
    REDACursor_finish(c);
    return n;
  }

  REDAWeakReference table_{};
  REDACursorPerWorker *cursors_ = nullptr;
  REDAObjectPerWorker *semaphores_ = nullptr;
  REDAWeakReference name_{};
};

TEST_F(TopicWaitTest, WaitAgainstEnableNeverLosesTheWakeUp) {
  REDAWorker *waiter = newWorker("waiter");
  REDAWorker *enabler = newWorker("enabler");
  for (int round = 0; round < 1000; ++round) {
    Flag flag;
    std::thread t([&] { enable(flag, enabler, name_); });
    // Far longer than any round needs: a lost wake-up shows as a time-out.
    EXPECT_TRUE(wait(flag, QEXNtpTime{20, 0}, waiter)) << "round " << round;
    t.join();
    ASSERT_EQ(0, waiterCount()) << "round " << round;
  }
}

TEST_F(TopicWaitTest, EveryWaiterOfTheNameWakes) {
  Flag flag;
  constexpr int N = 4;
  std::atomic<int> woken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < N; ++i) {
    REDAWorker *w = newWorker("waiter");
    threads.emplace_back([&, w] { woken += wait(flag, QEXNtpTime{20, 0}, w) ? 1 : 0; });
  }
  while (waiterCount() < N) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  enable(flag, worker_, name_);
  for (auto &t : threads) t.join();
  EXPECT_EQ(N, woken.load());
  EXPECT_EQ(0, waiterCount());
}

TEST_F(TopicWaitTest, AWaitWithoutTimeOutChecksOnceAndDoesNotRegister) {
  Flag flag;
  EXPECT_FALSE(wait(flag, QEXNtpTime{0, 0}, worker_));
  EXPECT_FALSE(wait(flag, QEXNtpTime{-1, 0xFFFFFFFFu}, worker_));
  EXPECT_EQ(2, flag.checks.load());
  EXPECT_EQ(0, waiterCount());
  flag.enabled = 1;
  EXPECT_TRUE(wait(flag, QEXNtpTime{0, 0}, worker_));
}

// A give for another name, or one left pending from a wait that had already given up, must not
// end a wait before its time-out.
TEST_F(TopicWaitTest, AStaleGiveNeverEndsALaterWaitEarly) {
  REDAWorker *waiter = newWorker("waiter");
  auto *semaphore = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(waiter, semaphores_));
  ASSERT_NE(nullptr, semaphore);
  // What a give that reached the worker after its last wait had ended leaves behind.
  ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(semaphore));
  Flag flag;
  const QEXNtpTime timeout{0, QEXNtpTime_fractionFromMilliseconds(300)};
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait(flag, timeout, waiter));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(2, flag.checks.load()) << "the stale give is cleared before the wait, not taken as a wake-up";

  // A wake-up that finds nothing (here a give while registered, with nothing enabled) waits on.
  Flag other;
  std::thread t([&] {
    while (waiterCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    REDACursor *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, cursors_->_objectPerWorker));
    REDACursor_start(c, nullptr);
    REDACursor_lockTable(c, nullptr);
    PRESParticipant_giveTopicWaiters(c, &name_);
    REDACursor_finish(c);
  });
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait(other, timeout, waiter));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  t.join();
  EXPECT_GE(other.checks.load(), 3);  // before, after the wake-up, after the time-out
  EXPECT_EQ(0, waiterCount());
}

}  // namespace
}  // namespace korvane::test
