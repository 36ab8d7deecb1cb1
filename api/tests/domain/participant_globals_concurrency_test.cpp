/*
 * Races threads against the process-wide participant globals and checks what must hold in whatever
 * order they run: one worker factory, a worker of its own for each thread, callback records that
 * do not leak between workers, and instance ids without repeats. The threads of a test meet at a
 * shared counter so that their calls overlap, store results in slots of their own or in an atomic
 * count, and are judged after the join. The fixture only initializes the globals; a worker needs
 * the worker factory, so the tests request that first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "api/domain/participant_globals.h"
#include "api/domain/rtps_app_id_generator.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_factory_qos.h"

namespace {

class ParticipantGlobalsConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ = DDS_DomainParticipantGlobals_get_instanceI();
    ASSERT_EQ(DDS_DomainParticipantGlobals_initializeI(g_), DDS_RETCODE_OK);
    factoryMutex_ = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
    ASSERT_NE(factoryMutex_, nullptr);
    DDS_SystemResourceLimitsQosPolicy_get_default(&qos_.resource_limits);
  }
  void TearDown() override {
    DDS_DomainParticipantGlobals_finalizeI(g_);
    QEXOsapiSemaphore_delete(factoryMutex_);
  }
  DDS_DomainParticipantGlobals *g_ = nullptr;
  QEXOsapiSemaphore *factoryMutex_ = nullptr;
  DDS_DomainParticipantFactoryQos qos_;
};

// Threads start together at the gate.
void startTogether(std::atomic<int> &gate, int count) {
  // Exactly count threads must come here: with fewer, the counter never reaches count and those
  // waiting spin forever. Yielding leaves the processor to threads that have yet to arrive.
  gate.fetch_add(1);
  while (gate.load() < count) {
    std::this_thread::yield();
  }
}

TEST_F(ParticipantGlobalsConcurrencyTest, SixtyFourThreadsRacingTheFirstRequestMakeOneWorkerFactory) {
  constexpr int THREADS = 64;
  std::vector<REDAWorkerFactory *> factories(THREADS, nullptr);
  std::vector<REDAWorker *> workers(THREADS, nullptr);
  // Starts at -1, so a slot that was never written counts neither as made (0) nor as found (1).
  std::vector<int> existed(THREADS, -1);
  std::atomic<int> gate{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    // The index is copied because the loop moves on while the thread runs; the rest is taken by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      startTogether(gate, THREADS);
      factories[i] = DDS_DomainParticipantGlobals_initializeWorkerFactoryI(g_, &qos_, factoryMutex_, &existed[i]);
      // This thread's own factory request has returned by now, so the factory is there whichever
      // thread made it.
      workers[i] = DDS_DomainParticipantGlobals_get_worker_per_threadI(g_);
      // Each thread's worker is its own and stays its own.
      EXPECT_EQ(DDS_DomainParticipantGlobals_get_worker_per_threadI(g_), workers[i]);
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  ASSERT_NE(factories[0], nullptr);
  int made = 0;
  std::set<REDAWorker *> distinct;
  for (int i = 0; i < THREADS; ++i) {
    EXPECT_EQ(factories[i], factories[0]);
    made += existed[i] == 0 ? 1 : 0;
    ASSERT_NE(workers[i], nullptr);
    distinct.insert(workers[i]);
  }
  EXPECT_EQ(made, 1);
  // The set drops repeated pointers, so a size of 64 means that no two threads shared a worker.
  EXPECT_EQ(distinct.size(), static_cast<size_t>(THREADS));
}

TEST_F(ParticipantGlobalsConcurrencyTest, CallbackRecordsAndLegalityChecksArePerWorker) {
  ASSERT_NE(DDS_DomainParticipantGlobals_initializeWorkerFactoryI(g_, &qos_, factoryMutex_, nullptr), nullptr);
  korvane::test::ApiLogCapture log;  // the refusals' lines
  constexpr int THREADS = 8;
  constexpr int ROUNDS = 2000;
  std::atomic<int> gate{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&] {
      REDAWorker *w = DDS_DomainParticipantGlobals_get_worker_per_threadI(g_);
      // Only the address counts as the entity, and a local gives each thread a different one.
      char entity = 0;
      auto *e = reinterpret_cast<DDS_Entity *>(&entity);
      startTogether(gate, THREADS);
      for (int r = 0; r < ROUNDS; ++r) {
        if (!DDS_DomainParticipantGlobals_is_operation_legalI(g_, nullptr, nullptr, w)) {
          wrong.fetch_add(1);
        }
        // Recorded with no area and without forbidding operations, so the refusal that follows
        // comes from the callback being in progress alone. Clearing it at the end of the round
        // makes the next round's first check legal again.
        DDS_DomainParticipantGlobals_set_callback_infoI(g_, e, nullptr, 1, 0, w);
        // This worker's own callback refuses a factory-level operation, whatever the others do.
        if (DDS_DomainParticipantGlobals_is_operation_legalI(g_, nullptr, nullptr, w)) {
          wrong.fetch_add(1);
        }
        DDS_DomainParticipantGlobals_clear_callback_infoI(g_, w);
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ParticipantGlobalsConcurrencyTest, InstanceIdsDrawnOnManyThreadsAreAllDifferent) {
  DDS_RtpsAppIdGenerator *gen = g_->rtpsAppIdGenerator;
  ASSERT_NE(gen, nullptr);
  constexpr int THREADS = 8;
  constexpr int DRAWS = 500;
  // Sized before the threads start, so each one appends to its own inner vector without a lock.
  std::vector<std::vector<uint32_t>> drawn(THREADS);
  std::vector<uint32_t> macWords(THREADS, 0);
  std::atomic<int> gate{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      startTogether(gate, THREADS);
      // The hardware address is read once, whichever thread comes first.
      macWords[i] = DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac(gen);
      for (int d = 0; d < DRAWS; ++d) {
        drawn[i].push_back(DDS_RtpsAppIdGenerator_generate_rtps_instance_id(gen));
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  std::set<uint32_t> all;
  for (int i = 0; i < THREADS; ++i) {
    all.insert(drawn[i].begin(), drawn[i].end());
    EXPECT_EQ(macWords[i], macWords[0]);
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(THREADS * DRAWS));
  EXPECT_EQ(*all.begin(), 1u);
  // With 8 threads drawing 500 ids each, 4000 distinct values between 1 and 4000 leave no gap: the
  // ids are exactly 1 to 4000.
  EXPECT_EQ(*all.rbegin(), static_cast<uint32_t>(THREADS * DRAWS));
}

}  // namespace
