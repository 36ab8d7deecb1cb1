#include "platform/semaphore.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/barrier.h"
#include "platform/global_lock.h"
#include "platform/tests/log_capture.h"

namespace {

using korvane::test::LogCapture;
using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

QEXOsapiSemaphore *binary(int32_t initial) {
  QEXOsapiSemaphoreProperty p = {0, initial};
  return QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &p);
}

TEST(Semaphore, TimeoutTable) {
  const struct {
    QEXNtpTime timeout;
    int64_t waitMs;  // the least the take must wait
  } cases[] = {
      {{0, 0}, 1},                 // a zero time-out still waits up to 1 ms
      {{0, 4294912u}, 1},          // 1 ms
      {{0, 0x028F5C28u}, 10},      // 10 ms
      {{0, 0x80000000u}, 500},     // half a second
      {{1, 0xFFFFFFFFu}, 2000},    // the rounding carries into the seconds
  };
  QEXOsapiSemaphore *s = binary(0);
  ASSERT_NE(nullptr, s);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.waitMs);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(s, &c.timeout));
    int64_t elapsed = msSince(start);
    EXPECT_GE(elapsed, c.waitMs);
    EXPECT_LT(elapsed, c.waitMs + 5000);
  }
  QEXOsapiSemaphore_delete(s);
}

TEST(Semaphore, NegativeTimeoutIsRefusedAtOnce) {
  LogCapture log;
  QEXOsapiSemaphore *s = binary(1);
  ASSERT_NE(nullptr, s);
  QEXNtpTime negative = {-1, 0};
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_ERROR, QEXOsapiSemaphore_take(s, &negative));
  EXPECT_TRUE(log.contains("!precondition"));
  // The refused take consumed nothing.
  QEXNtpTime zero = {0, 0};
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &zero));
  QEXOsapiSemaphore_delete(s);
}

TEST(Semaphore, BinarySaturatesAtOne) {
  QEXOsapiSemaphore *s = binary(0);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(s));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(s));
  QEXNtpTime shortWait = {0, 0x028F5C28u};
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &shortWait));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(s, &shortWait));
  QEXOsapiSemaphore_delete(s);

  // Created available: one take passes.
  s = binary(5);
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &shortWait));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(s, &shortWait));
  QEXOsapiSemaphore_delete(s);
}

TEST(Semaphore, CountingCountsAndSaturatesAtTheMaximum) {
  QEXOsapiSemaphoreProperty p = {1, 3};
  QEXOsapiSemaphore *s = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_COUNTING, &p);
  ASSERT_NE(nullptr, s);
  QEXNtpTime zero = {0, 0};
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(s));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &zero)) << i;
  }
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(s, &zero));
  QEXOsapiSemaphore_delete(s);

  p.initialCount = QEX_OSAPI_SEMAPHORE_COUNT_MAX;
  s = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_COUNTING, &p);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(s));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_COUNT_MAX, s->count);
  QEXOsapiSemaphore_delete(s);
}

TEST(Semaphore, MutexIsRecursive) {
  QEXOsapiSemaphore *m = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  ASSERT_NE(nullptr, m);
  QEXNtpTime zero = {0, 0};
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(m, &zero));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(m, nullptr));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(m));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(m));
  QEXOsapiSemaphore_delete(m);
}

TEST(Semaphore, BroadcastWithNobodyWaitingIsLost) {
  QEXOsapiSemaphore *s = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BROADCAST, nullptr);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(s));
  QEXNtpTime wait = {0, 0x028F5C28u};
  Clock::time_point start = Clock::now();
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(s, &wait));
  EXPECT_GE(msSince(start), 10);
  QEXOsapiSemaphore_delete(s);

  // Created available, the first take passes at once.
  QEXOsapiSemaphoreProperty p = {0, 1};
  s = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BROADCAST, &p);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &wait));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(s, &wait));
  QEXOsapiSemaphore_delete(s);
}

TEST(Semaphore, BadArguments) {
  LogCapture log;
  EXPECT_EQ(nullptr, QEXOsapiSemaphore_new(0x12345, nullptr));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_ERROR, QEXOsapiSemaphore_take(nullptr, nullptr));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_ERROR, QEXOsapiSemaphore_give(nullptr));
  EXPECT_EQ(3, log.count("!precondition"));
  QEXOsapiSemaphore_delete(nullptr);
}

TEST(Semaphore, TakeFailureHookIsInertUntilSetThenFailsOnce) {
  const QEXNtpTime none = {0, 0};
  QEXOsapiSemaphoreProperty counted = {0, 4};
  QEXOsapiSemaphore *s = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_COUNTING, &counted);
  QEXOsapiSemaphore *mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  ASSERT_NE(nullptr, s);
  ASSERT_NE(nullptr, mutex);
  // Unset, no take ever fails on its account.
  EXPECT_EQ(-1, QEXOsapiSemaphore_getTakeFailureCountdown());
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &none));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &none));

  // One more take passes, the next fails at once while the count is still there, and the hook is
  // then spent. Mutex takes are not counted.
  QEXOsapiSemaphore_setTakeFailureCountdown(1);
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(mutex, nullptr));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(mutex));
  EXPECT_EQ(1, QEXOsapiSemaphore_getTakeFailureCountdown());
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &none));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_ERROR, QEXOsapiSemaphore_take(s, &none));
  EXPECT_EQ(-1, QEXOsapiSemaphore_getTakeFailureCountdown());
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &none));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(s, &none));

  // Set and turned off again before it is due: inert.
  QEXOsapiSemaphore_setTakeFailureCountdown(0);
  QEXOsapiSemaphore_setTakeFailureCountdown(-7);
  EXPECT_EQ(-1, QEXOsapiSemaphore_getTakeFailureCountdown());
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(s));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s, &none));
  QEXOsapiSemaphore_delete(mutex);
  QEXOsapiSemaphore_delete(s);
}

TEST(Barrier, Creation) {
  LogCapture log;
  EXPECT_EQ(nullptr, QEXOsapiBarrier_new(1));
  EXPECT_TRUE(log.contains("invalid barrier size. It must be a number >= 2"));
  QEXOsapiBarrier b;
  ASSERT_TRUE(QEXOsapiBarrier_initialize(&b, 2));
  EXPECT_EQ(2, b.size);
  EXPECT_EQ(0, b.count);
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_ERROR, QEXOsapiBarrier_modifySize(&b, 0));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiBarrier_modifySize(&b, 5));
  EXPECT_EQ(5, b.size);
  QEXOsapiBarrier_finalize(&b);
  EXPECT_EQ(nullptr, b.mutex);
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_ERROR, QEXOsapiBarrier_wait(nullptr));
}

TEST(GlobalLock, IsRecursiveAndReturnsZero) {
  EXPECT_EQ(0, QEXOsapi_takeGlobalLock());
  EXPECT_EQ(0, QEXOsapi_takeGlobalLock());
  EXPECT_EQ(0, QEXOsapi_giveGlobalLock());
  EXPECT_EQ(0, QEXOsapi_giveGlobalLock());
  // A record that was never entered cannot be left.
  static QEXOsapiStaticLock unused{};
  EXPECT_NE(0, QEXOsapi_globalUnlock(&unused));
}

}  // namespace
