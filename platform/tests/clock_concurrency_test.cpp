#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/tests/log_capture.h"

namespace {

using korvane::test::LogCapture;

std::atomic<uint32_t> g_ticks{0};
uint32_t injectedTicks(void *) { return g_ticks.load(); }

TEST(MonotonicClockConcurrency, WrapIsAddedOnceUnderConcurrentReaders) {
  LogCapture log;
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    QEXClock *clock = QEXMonotonicClock_new();
    ASSERT_NE(nullptr, clock);
    QEXMonotonicClock_setTickSource(clock, injectedTicks, nullptr);
    auto *mono = reinterpret_cast<QEXMonotonicClock *>(clock);
    g_ticks.store(0xFFFFFFFFu - 100);
    QEXNtpTime before;
    ASSERT_TRUE(clock->getTime(clock, &before));

    g_ticks.store(50);  // wrapped
    std::atomic<bool> go{false};
    std::atomic<int> backwards{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
      readers.emplace_back([&] {
        while (!go.load()) {
        }
        QEXNtpTime previous = before;
        for (int i = 0; i < 200; ++i) {
          QEXNtpTime now;
          if (!clock->getTime(clock, &now)) {
            failures.fetch_add(1);
            continue;
          }
          if (QEXNtpTime_compare(now, previous) < 0) {
            backwards.fetch_add(1);
          }
          previous = now;
          if (i == 100) {
            g_ticks.fetch_add(1);  // time moves on while others read
          }
        }
      });
    }
    go.store(true);
    for (std::thread &t : readers) {
      t.join();
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, backwards.load());
    EXPECT_EQ(1, mono->generation.load());
    QEXNtpTime offset = {static_cast<int32_t>(mono->offset.load() >> 32), static_cast<uint32_t>(mono->offset.load())};
    EXPECT_EQ(clock->epochRange.sec, offset.sec);
    EXPECT_EQ(clock->epochRange.frac, offset.frac);
    QEXMonotonicClock_delete(clock);
  }
  EXPECT_EQ(kRounds, log.count("rollover"));
}

}  // namespace
