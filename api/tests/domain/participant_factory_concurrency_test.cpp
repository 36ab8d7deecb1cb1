#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/domain/participant_globals.h"
#include "api/tests/domain/participant_factory_fixture.h"

namespace {

class ParticipantFactoryConcurrencyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { korvane::test::enterEmptyProfileDirectory(); }
  void TearDown() override { EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_finalize_instance()); }
};

TEST_F(ParticipantFactoryConcurrencyTest, SixteenThreadsGetOneFactory) {
  constexpr int THREADS = 16;
  std::atomic<int> ready{0};
  std::vector<DDS_DomainParticipantFactory *> seen(THREADS, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < THREADS) {
      }
      seen[i] = DDS_DomainParticipantFactory_get_instance();
    });
  }
  for (std::thread &t : threads) t.join();
  ASSERT_NE(nullptr, seen[0]);
  for (DDS_DomainParticipantFactory *f : seen) EXPECT_EQ(seen[0], f);
  // One record was made: it holds the globals' only reference.
  EXPECT_EQ(1u, DDS_DomainParticipantGlobals_get_instanceI()->refCount);
}

void *createA(void *, const char *, const DDS_ThreadSettings_t *, DDS_ThreadFactory_OnSpawnedMethod, void *) {
  return nullptr;
}
void deleteA(void *, void *) {}
void *createB(void *, const char *, const DDS_ThreadSettings_t *, DDS_ThreadFactory_OnSpawnedMethod, void *) {
  return nullptr;
}
void deleteB(void *, void *) {}
void *beforeA(DDS_Entity *, DDS_ReturnCode_t *, void *) { return nullptr; }
void afterA(DDS_Entity *, DDS_ReturnCode_t, void *, void *) {}

// Setters of the thread factory and the hook table run against readers: each read sees one whole
// installed value (TSan reports any unguarded access).
TEST_F(ParticipantFactoryConcurrencyTest, SettersAgainstReaders) {
  DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(nullptr, f);
  int dataA = 0;
  int dataB = 0;
  const DDS_ThreadFactory a = {&dataA, createA, deleteA};
  const DDS_ThreadFactory b = {&dataB, createB, deleteB};
  const DDS_ThreadFactory initial = DDS_DomainParticipantFactory_get_thread_factory(f);
  DDS_FactoryParticipantListener hooks;
  hooks.on_before_entity_enabled = beforeA;
  hooks.on_after_entity_enabled = afterA;
  hooks.listener_data = &dataA;

  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread setter([&] {
    for (int i = 0; i < 2000; ++i) {
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_thread_factory(f, (i & 1) != 0 ? &a : &b));
      const DDS_FactoryParticipantListener *table = (i & 1) != 0 ? &hooks : nullptr;
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_set_participant_listener(f, table));
      DDS_DomainParticipantFactory_set_service_paramI(f, static_cast<uintptr_t>(i));
    }
    stop.store(true);
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      DDS_FactoryParticipantListener *table = DDS_DomainParticipantFactory_get_participant_listener(f);
      while (!stop.load()) {
        const DDS_ThreadFactory t = DDS_DomainParticipantFactory_get_thread_factory(f);
        const bool whole = (t.factory_data == &dataA && t.create_thread == createA && t.delete_thread == deleteA) ||
                           (t.factory_data == &dataB && t.create_thread == createB && t.delete_thread == deleteB) ||
                           (t.factory_data == initial.factory_data && t.create_thread == initial.create_thread);
        if (!whole) torn.fetch_add(1);
        auto before = table->on_before_entity_enabled.load(std::memory_order_acquire);
        if (before != nullptr && before != &beforeA) torn.fetch_add(1);
        (void)table->listener_data.load(std::memory_order_acquire);
        (void)DDS_DomainParticipantFactory_get_service_paramI(f);
      }
    });
  }
  setter.join();
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(0, torn.load());
}

}  // namespace
