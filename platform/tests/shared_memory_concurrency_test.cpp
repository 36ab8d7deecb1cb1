// The inter-process semaphores with takers on threads of this process: a waiting take sleeps until
// a give, a give wakes every waiter, a timed take ends with the count or at its time-out.
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/tests/eventually.h"
#include "platform/tests/log_capture.h"
#include "platform/tests/shared_memory_keys.h"
#include "platform/tests/thread_switches.h"

namespace {

using korvane::test::eventually;
using korvane::test::keyOf;

constexpr int32_t INVALID = QEX_OSAPI_SHARED_MEMORY_STATUS_INVALID;
constexpr int32_t OK = QEX_OSAPI_SHARED_MEMORY_STATUS_OK;

class SharedMemorySemaphoreTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int n = 0; n < 4; ++n) {
      korvane::test::removeKey(keyOf(n));
    }
  }
  korvane::test::LogCapture log_;
};

// A thread of this process that takes the semaphore once.
struct ThreadTaker {
  std::atomic<pid_t> tid{0};
  std::atomic<bool> taken{false};
  std::thread thread;
  ThreadTaker(QEXOsapiSharedMemorySemMutex *sem, int32_t kind)
      : thread([this, sem, kind] {
          tid = korvane::test::currentThreadId();
          EXPECT_EQ(1, QEXOsapiSharedMemorySemMutex_take(sem, nullptr, kind));
          taken = true;
        }) {}
  ~ThreadTaker() { thread.join(); }
  ThreadTaker(const ThreadTaker &) = delete;
  ThreadTaker &operator=(const ThreadTaker &) = delete;
  // Waits until the thread runs, and a moment more for its take to block.
  void waitUntilTaking() {
    EXPECT_TRUE(eventually([&] { return tid.load() != 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  long long switches() const { return korvane::test::threadSwitches(tid.load()); }
};

// A taker that waits sleeps until a give: nothing else wakes it while nothing is given.
TEST_F(SharedMemorySemaphoreTest, AWaitingTakerSleepsUntilAGive) {
  for (int32_t kind : {QEX_OSAPI_SHARED_MEMORY_SEMAPHORE, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE}) {
    QEXOsapiSharedMemorySemMutex sem;
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&sem, nullptr, keyOf(kind), kind));
    {
      ThreadTaker taker(&sem, kind);
      taker.waitUntilTaking();
      const long long before = taker.switches();
      std::this_thread::sleep_for(std::chrono::milliseconds(450));
      EXPECT_LE(taker.switches() - before, 1) << "kind " << kind << ": the taker woke with nothing given";
      EXPECT_FALSE(taker.taken.load());
      EXPECT_EQ(1, QEXOsapiSharedMemorySemMutex_give(&sem, nullptr, kind));
    }
    ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&sem, kind));
  }
}

// A give wakes every waiting taker: one takes the count, the others go back to sleep. Were only one
// woken, a process killed between its wake-up and its take would swallow the give while a living
// taker slept on.
TEST_F(SharedMemorySemaphoreTest, AGiveWakesEveryWaitingTaker) {
  constexpr int32_t kind = QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE;
  QEXOsapiSharedMemorySemMutex sem;
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&sem, nullptr, keyOf(2), kind));
  {
    ThreadTaker takers[2] = {{&sem, kind}, {&sem, kind}};
    for (ThreadTaker &t : takers) t.waitUntilTaking();
    const long long before[2] = {takers[0].switches(), takers[1].switches()};
    EXPECT_EQ(1, QEXOsapiSharedMemorySemMutex_give(&sem, nullptr, kind));
    EXPECT_TRUE(eventually([&] { return takers[0].taken.load() || takers[1].taken.load(); }));
    const int other = takers[0].taken.load() ? 1 : 0;
    EXPECT_TRUE(eventually([&] { return takers[other].switches() > before[other]; }))
        << "the other taker was not woken";
    EXPECT_FALSE(takers[other].taken.load()) << "one give, one take";
    EXPECT_EQ(1, QEXOsapiSharedMemorySemMutex_give(&sem, nullptr, kind));
  }
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&sem, kind));
}

// A timed take ends with the count as soon as it is there, or without it at its time-out; the
// mutex kind and a negative time-out are refused.
TEST_F(SharedMemorySemaphoreTest, ATimedTakeEndsWithTheCountOrAtItsTimeOut) {
  int32_t key = keyOf(3);
  constexpr int32_t kind = QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE;
  QEXOsapiSharedMemorySemMutex sem;
  QEXOsapiSharedMemorySemMutex mutex;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&sem, &status, key, kind));
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&mutex, &status, key, QEX_OSAPI_SHARED_MEMORY_MUTEX));
  const QEXNtpTime tenth = {0, 0x1999999Au};
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_takeWithTimeout(&sem, &status, kind, &tenth));
  EXPECT_EQ(QEX_OSAPI_SHARED_MEMORY_STATUS_TIMEOUT, status);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(99));

  const QEXNtpTime hour = {3600, 0};
  std::thread giver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QEXOsapiSharedMemorySemMutex_give(&sem, nullptr, kind);
  });
  EXPECT_EQ(1, QEXOsapiSharedMemorySemMutex_takeWithTimeout(&sem, &status, kind, &hour));
  EXPECT_EQ(OK, status);
  giver.join();

  log_.clear();
  EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_takeWithTimeout(&mutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX, &tenth));
  EXPECT_EQ(INVALID, status);
  const QEXNtpTime negative = {-1, 0};
  EXPECT_EQ(0, QEXOsapiSharedMemorySemMutex_takeWithTimeout(&sem, &status, kind, &negative));
  EXPECT_EQ(INVALID, status);
  EXPECT_EQ(2, log_.count("!precondition")) << log_.text();
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&mutex, QEX_OSAPI_SHARED_MEMORY_MUTEX));
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_delete(&sem, kind));
}

}  // namespace
