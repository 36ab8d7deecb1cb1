// Session epochs drawn by many signing threads at once are all distinct.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "presentation/participant/participant_core.h"

namespace {

// Eight threads share one participant and draw without any lock, so the counter itself has to be
// atomic.
TEST(ParticipantSessionConcurrency, EpochsFromManyThreadsAreDistinct) {
  constexpr int kThreads = 8;
  constexpr int kDraws = 20000;
  auto me = std::make_unique<PRESParticipant>();
  // Sized before the threads start, so each thread touches only its own inner vector.
  std::vector<std::vector<int32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      drawn[t].reserve(kDraws);
      for (int i = 0; i < kDraws; ++i) drawn[t].push_back(PRESParticipant_getSessionEpoch(me.get()));
    });
  }
  for (auto &th : threads) th.join();
  std::set<int32_t> all;
  for (const auto &v : drawn) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads) * kDraws);
  // With 8 * 20000 = 160000 distinct values, a lowest of 1 and a highest of 160000 leave no gap.
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), kThreads * kDraws);
  EXPECT_EQ(me->sessionEpoch.load(), static_cast<uint64_t>(kThreads) * kDraws);
}

}  // namespace
