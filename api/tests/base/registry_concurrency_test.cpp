#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/base/registry.h"
#include "korvane/dds_registry.h"

namespace {

// Threads sharing names: every value is created once per life of its record and finalised once,
// every caller of one life gets the same value, and nothing is left at the end.
struct Shared {
  std::atomic<int> creates{0};
  std::atomic<int> finalizes{0};
  std::atomic<int> live{0};   // values created and not yet finalised
  std::atomic<int> wrong{0};  // a caller that got another life's value or a finalised one

  static void *create(const char *, void *param) {
    auto *self = static_cast<Shared *>(param);
    self->creates.fetch_add(1);
    self->live.fetch_add(1);
    return new std::atomic<int>(1);  // 1: alive
  }
  static void finalize(const char *, void *value, void *param) {
    auto *self = static_cast<Shared *>(param);
    auto *alive = static_cast<std::atomic<int> *>(value);
    if (alive->exchange(0) != 1) {
      self->wrong.fetch_add(1);
    }
    delete alive;
    self->finalizes.fetch_add(1);
    self->live.fetch_sub(1);
  }
};

TEST(RegistryConcurrency, AddFindReleaseCountsUnderThreads) {
  DDS_Registry *registry = DDS_Registry_new(nullptr, &DDS_REGISTRY_CONFIG_DEFAULT);
  ASSERT_NE(nullptr, registry);
  Shared shared;
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string own = "own" + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        const char *name = (i % 2 == 0) ? "shared" : own.c_str();
        auto *v = static_cast<std::atomic<int> *>(
            DDS_Registry_addRecord(nullptr, registry, name, &Shared::create, &shared, &Shared::finalize, &shared));
        auto *f = static_cast<std::atomic<int> *>(DDS_Registry_findRecord(nullptr, registry, name));
        if (v == nullptr || v != f || v->load() != 1) {
          shared.wrong.fetch_add(1);
        }
        EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, name));
        EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, name));
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_EQ(0, shared.wrong.load());
  EXPECT_EQ(0, shared.live.load());
  EXPECT_EQ(shared.creates.load(), shared.finalizes.load());
  // Each thread's own name lives alone: one life per round.
  EXPECT_GE(shared.creates.load(), kThreads * kRounds / 2);
  EXPECT_EQ(-1, DDS_Registry_getReferenceCountI(registry, "shared"));
  EXPECT_EQ(0, registry->_recordList->_size);
  EXPECT_TRUE(DDS_Registry_delete(registry));
}

// A caller holding the registry's lock keeps every other thread's operation waiting until it
// gives the lock back.
TEST(RegistryConcurrency, LockHoldsOtherThreadsOff) {
  DDS_Registry *registry = DDS_Registry_new(nullptr, &DDS_REGISTRY_CONFIG_DEFAULT);
  ASSERT_NE(nullptr, registry);
  Shared shared;
  ASSERT_TRUE(DDS_Registry_lock(registry));
  std::atomic<bool> added{false};
  std::thread other([&] {
    DDS_Registry_addRecord(nullptr, registry, "x", &Shared::create, &shared, &Shared::finalize, &shared);
    added.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(added.load());
  EXPECT_EQ(0, shared.creates.load());
  ASSERT_TRUE(DDS_Registry_unlock(registry));
  other.join();
  EXPECT_TRUE(added.load());
  EXPECT_EQ(1, shared.creates.load());
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "x"));
  EXPECT_EQ(1, shared.finalizes.load());
  EXPECT_TRUE(DDS_Registry_delete(registry));
}

}  // namespace
