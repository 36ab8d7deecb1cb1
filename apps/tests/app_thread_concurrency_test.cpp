// AppThread: the body runs on a thread of its own with its argument, and deleting the AppThread
// waits for the body, so the thread never outlives its owner.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "apps/common/app_mutex.h"
#include "apps/common/app_thread.h"

namespace {

struct BodyState {
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  std::atomic<bool> finished{false};
  std::thread::id ranOn;
};

void Body(void *argument) {
  auto *state = static_cast<BodyState *>(argument);
  state->ranOn = std::this_thread::get_id();
  state->runs.fetch_add(1);
  while (!state->release.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  state->finished.store(true);
}

TEST(AppThread, BodyRunsWithItsArgumentAndIsJoinedOnDelete) {
  BodyState state;
  auto *thread = new AppThread(&Body, &state);
  EXPECT_EQ(thread->GetHandle(), 0u);
  thread->Start();
  EXPECT_NE(thread->GetHandle(), 0u);
  // A second start leaves the running thread alone.
  thread->Start();
  while (state.runs.load() == 0) {
    std::this_thread::yield();
  }
  state.release.store(true);
  delete thread;
  EXPECT_TRUE(state.finished.load());
  EXPECT_EQ(state.runs.load(), 1);
  EXPECT_NE(state.ranOn, std::this_thread::get_id());
}

TEST(AppThread, NeverStartedThreadIsDeletedAtOnce) {
  BodyState state;
  { AppThread thread(&Body, &state); }
  EXPECT_EQ(state.runs.load(), 0);
}

TEST(AppMutex, ExcludesOtherThreadsUntilFullyUnlocked) {
  AppMutex mutex;
  std::atomic<bool> entered{false};
  mutex.Lock();
  mutex.Lock();
  std::thread other([&] {
    mutex.Lock();
    entered.store(true);
    mutex.Unlock();
  });
  mutex.Unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered.load());
  mutex.Unlock();
  other.join();
  EXPECT_TRUE(entered.load());
}

}  // namespace
