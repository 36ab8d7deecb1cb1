// Waiting for a topic name against the thread that enables it: the waiter registers and checks
// under the "topicSemaphore" lock, the enabler marks the topic and gives the waiters under the
// same lock, so no wake-up is lost, and a give that arrives after a wait gave up never ends the
// worker's next wait early.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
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

// Ends, after a deadline, a wait that ignores its time-out: from then on it runs rescue (which
// enables what the waits look for and gives their semaphores) every 100 ms until cancelled, so a
// regressed wait returns instead of hanging the test until CTest's limit.
class WaitRescue {
 public:
  explicit WaitRescue(std::function<void()> rescue)
      : thread_([this, rescue] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (cancel_.wait_for(lock, std::chrono::seconds(10), [this] { return cancelled_; })) return;
          fired_ = true;
          while (!cancelled_) {
            lock.unlock();
            rescue();
            lock.lock();
            cancel_.wait_for(lock, std::chrono::milliseconds(100), [this] { return cancelled_; });
          }
        }) {}
  // True when the deadline passed before the test was done.
  bool cancel() {
    {
      std::lock_guard<std::mutex> g(mutex_);
      cancelled_ = true;
    }
    cancel_.notify_all();
    thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cancel_;
  bool cancelled_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// A give for another name, or one left pending from a wait that had already given up, must not
// end a wait before its time-out.
TEST_F(TopicWaitTest, AStaleGiveNeverEndsALaterWaitEarly) {
  REDAWorker *waiter = newWorker("waiter");
  REDAWorker *giver = newWorker("giver");
  REDAWorker *rescuer = newWorker("rescuer");
  auto giveWaiters = [this](REDAWorker *worker) {
    REDACursor *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker, cursors_->_objectPerWorker));
    REDACursor_start(c, nullptr);
    REDACursor_lockTable(c, nullptr);
    PRESParticipant_giveTopicWaiters(c, &name_);
    REDACursor_finish(c);
  };
  Flag flag;
  Flag other;
  WaitRescue rescue([&] {
    flag.enabled = 1;
    other.enabled = 1;
    giveWaiters(rescuer);
  });

  auto *semaphore = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(waiter, semaphores_));
  ASSERT_NE(nullptr, semaphore);
  // What a give that reached the worker after its last wait had ended leaves behind.
  ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(semaphore));
  const QEXNtpTime timeout{0, QEXNtpTime_fractionFromMilliseconds(300)};
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait(flag, timeout, waiter));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(2, flag.checks.load()) << "the stale give is cleared before the wait, not taken as a wake-up";

  // A wake-up that finds nothing (here a give while registered, with nothing enabled) waits on.
  std::atomic<bool> registered{false};
  std::thread t([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waiterCount() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    registered = waiterCount() != 0;
    giveWaiters(giver);
  });
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait(other, timeout, waiter));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  t.join();
  EXPECT_TRUE(registered.load()) << "the wait never registered its worker";
  EXPECT_GE(other.checks.load(), 3);  // before, after the wake-up, after the time-out
  EXPECT_EQ(0, waiterCount());
  EXPECT_FALSE(rescue.cancel()) << "a wait outlived its time-out by seconds and was ended from outside";
}

}  // namespace
}  // namespace korvane::test
