#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/barrier.h"
#include "platform/global_lock.h"
#include "platform/semaphore.h"
#include "platform/tests/log_capture.h"

namespace {

using korvane::test::LogCapture;
using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Reads a field of the semaphore under its own mutex.
int32_t pended(QEXOsapiSemaphore *s) {
  pthread_mutex_lock(&s->mutex);
  int32_t n = s->pendedThreadCount;
  pthread_mutex_unlock(&s->mutex);
  return n;
}

int32_t barrierCount(QEXOsapiBarrier *b) {
  QEXOsapiSemaphore_take(b->mutex, nullptr);
  int32_t n = b->count;
  QEXOsapiSemaphore_give(b->mutex);
  return n;
}

template <typename F>
bool eventually(F condition) {
  Clock::time_point start = Clock::now();
  while (!condition()) {
    if (msSince(start) > 20000) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Starts n threads that each wait once at the barrier and count a successful pass.
std::vector<std::thread> startWaiters(QEXOsapiBarrier *b, int n, std::atomic<int> *passed) {
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([b, passed] {
      if (QEXOsapiBarrier_wait(b) == QEX_OSAPI_SEMAPHORE_STATUS_OK) {
        passed->fetch_add(1);
      }
    });
  }
  return threads;
}

TEST(SemaphoreConcurrency, BinaryHandsOverEveryGive) {
  QEXOsapiSemaphoreProperty closed = {0, 0};
  QEXOsapiSemaphore *ping = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &closed);
  QEXOsapiSemaphore *pong = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &closed);
  ASSERT_NE(nullptr, ping);
  ASSERT_NE(nullptr, pong);
  constexpr int kRounds = 2000;
  int seen = 0;
  std::thread peer([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(ping, nullptr));
      ++seen;
      ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(pong));
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(ping));
    ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(pong, nullptr));
  }
  peer.join();
  EXPECT_EQ(kRounds, seen);
  QEXOsapiSemaphore_delete(ping);
  QEXOsapiSemaphore_delete(pong);
}

TEST(SemaphoreConcurrency, TimedTakeIsWokenByAGive) {
  QEXOsapiSemaphoreProperty closed = {0, 0};
  QEXOsapiSemaphore *s = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_COUNTING, &closed);
  ASSERT_NE(nullptr, s);
  std::thread giver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QEXOsapiSemaphore_give(s);
  });
  QEXNtpTime tenSeconds = {10, 0};
  Clock::time_point start = Clock::now();
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &tenSeconds));
  EXPECT_LT(msSince(start), 9000);
  giver.join();
  QEXOsapiSemaphore_delete(s);
}

TEST(SemaphoreConcurrency, MutexTakeIgnoresItsTimeout) {
  QEXOsapiSemaphore *m = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  ASSERT_NE(nullptr, m);
  std::atomic<bool> held{false};
  std::thread holder([&] {
    QEXOsapiSemaphore_take(m, nullptr);
    held.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QEXOsapiSemaphore_give(m);
  });
  ASSERT_TRUE(eventually([&] { return held.load(); }));
  QEXNtpTime tenMs = {0, 0x028F5C28u};
  Clock::time_point start = Clock::now();
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(m, &tenMs));
  EXPECT_GE(msSince(start), 50);
  QEXOsapiSemaphore_give(m);
  holder.join();
  QEXOsapiSemaphore_delete(m);
}

TEST(SemaphoreConcurrency, BroadcastWakesExactlyTheCurrentWaiters) {
  QEXOsapiSemaphore *s = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BROADCAST, nullptr);
  ASSERT_NE(nullptr, s);
  constexpr int kWaiters = 3;
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&] {
      QEXNtpTime thirtySeconds = {30, 0};
      if (QEXOsapiSemaphore_take(s, &thirtySeconds) == QEX_OSAPI_SEMAPHORE_STATUS_OK) {
        woken.fetch_add(1);
      }
    });
  }
  ASSERT_TRUE(eventually([&] { return pended(s) == kWaiters; }));
  Clock::time_point start = Clock::now();
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(s));
  for (std::thread &t : waiters) {
    t.join();
  }
  EXPECT_EQ(kWaiters, woken.load());
  EXPECT_LT(msSince(start), 20000);
  EXPECT_EQ(0, pended(s));

  // The give is spent: a thread that comes afterwards waits out its time-out.
  QEXNtpTime hundredMs = {0, 0x1999999Au};
  start = Clock::now();
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(s, &hundredMs));
  EXPECT_GE(msSince(start), 100);
  QEXOsapiSemaphore_delete(s);
}

TEST(BarrierConcurrency, ReleasesOnlyWhenAllArrivedAndIsReusable) {
  constexpr int kThreads = 4;
  constexpr int kCycles = 300;
  QEXOsapiBarrier *b = QEXOsapiBarrier_new(kThreads);
  ASSERT_NE(nullptr, b);
  std::atomic<int> arrivals[kCycles];
  for (auto &a : arrivals) {
    a.store(0);
  }
  std::atomic<int> early{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int c = 0; c < kCycles; ++c) {
        arrivals[c].fetch_add(1);
        if (QEXOsapiBarrier_wait(b) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
          failures.fetch_add(1);
        }
        // Nobody leaves a cycle before everybody arrived in it.
        if (arrivals[c].load() != kThreads) {
          early.fetch_add(1);
        }
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0, early.load());
  EXPECT_EQ(0, b->count);
  QEXOsapiBarrier_delete(b);
}

TEST(BarrierConcurrency, AnExtraArrivalIsRefusedWithoutWedgingTheOthers) {
  LogCapture log;
  QEXOsapiBarrier *b = QEXOsapiBarrier_new(3);
  ASSERT_NE(nullptr, b);
  std::atomic<int> passed{0};
  std::vector<std::thread> threads = startWaiters(b, 2, &passed);
  ASSERT_TRUE(eventually([&] { return barrierCount(b) == 2; }));
  // With the barrier's (recursive) mutex held, release the two waiters by shrinking the barrier to
  // them: they pass the entry gate and stop before leaving, so a third arrival is one too many.
  ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(b->mutex, nullptr));
  ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiBarrier_modifySize(b, 2));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_ERROR, QEXOsapiBarrier_wait(b));
  EXPECT_EQ(2, b->count);
  QEXOsapiSemaphore_give(b->mutex);
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_EQ(2, passed.load());
  EXPECT_EQ(0, b->count);
  EXPECT_TRUE(log.contains("!precondition"));

  // And the barrier still works for the next cycle.
  std::thread other([&] { EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiBarrier_wait(b)); });
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiBarrier_wait(b));
  other.join();
  QEXOsapiBarrier_delete(b);
}

TEST(BarrierConcurrency, ShrinkingToTheWaitersReleasesThem) {
  LogCapture log;
  QEXOsapiBarrier *b = QEXOsapiBarrier_new(4);
  ASSERT_NE(nullptr, b);
  std::atomic<int> passed{0};
  std::vector<std::thread> threads = startWaiters(b, 2, &passed);
  ASSERT_TRUE(eventually([&] { return barrierCount(b) == 2; }));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_ERROR, QEXOsapiBarrier_modifySize(b, 1));
  EXPECT_TRUE(log.contains("current number of threads waiting is bigger than the new size"));
  EXPECT_EQ(4, b->size);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(0, passed.load());
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiBarrier_modifySize(b, 3));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiBarrier_modifySize(b, 2));
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_EQ(2, passed.load());
  QEXOsapiBarrier_delete(b);
}

TEST(GlobalLockConcurrency, ConcurrentFirstUseInitialisesOnceAndExcludes) {
  static QEXOsapiStaticLock lock{};
  constexpr int kThreads = 8;
  constexpr int kRounds = 500;
  std::atomic<bool> go{false};
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> failures{0};
  int counter = 0;  // guarded by the lock only
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) {
      }
      for (int i = 0; i < kRounds; ++i) {
        if (QEXOsapi_globalLock(&lock) != 0) {
          failures.fetch_add(1);
          continue;
        }
        if (inside.fetch_add(1) != 0) {
          overlaps.fetch_add(1);
        }
        ++counter;
        inside.fetch_sub(1);
        if (QEXOsapi_globalUnlock(&lock) != 0) {
          failures.fetch_add(1);
        }
      }
    });
  }
  go.store(true);
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0, overlaps.load());
  EXPECT_EQ(kThreads * kRounds, counter);
  EXPECT_EQ(1, lock.initializedCount.load());
}

}  // namespace

// The injected take failure belongs to the thread that set it.
TEST(SemaphoreConcurrency, TakeFailureHookStaysWithItsThread) {
  const QEXNtpTime none = {0, 0};
  QEXOsapiSemaphoreProperty counted = {0, 2};
  QEXOsapiSemaphore *s = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_COUNTING, &counted);
  ASSERT_NE(nullptr, s);
  QEXOsapiSemaphore_setTakeFailureCountdown(0);
  QEXOsapiSemaphoreStatus otherThread = QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  std::thread([&] { otherThread = QEXOsapiSemaphore_take(s, &none); }).join();
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, otherThread);
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_ERROR, QEXOsapiSemaphore_take(s, &none));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &none));
  QEXOsapiSemaphore_delete(s);
}
