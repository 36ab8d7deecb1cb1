// A fixture for the tests that fail each allocation of one operation in turn: the factory, a test
// participant QoS on a block of ports of its own, and the sweep that compares the heap and the
// threads after every failed allocation with a baseline. The parameter is the shard: an instance
// fails the allocations n with n % shards == shard, so that the sweep runs in parallel processes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_qos.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "testsupport/proc_counters.h"
#include "testsupport/test_ports.h"

namespace korvane::test {

// The name of a sweep instance: its shard.
inline std::string heapSweepShardName(const ::testing::TestParamInfo<int> &info) {
  return "shard" + std::to_string(info.param);
}

inline const bool g_heapSweepMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

class HeapSweepFixture : public ::testing::TestWithParam<int> {
 protected:
  HeapSweepFixture(uint32_t portBase, int shards) : portBase_(portBase), shards_(shards) {}

  void SetUp() override {
    enterEmptyProfileDirectory();
    // A thread started and joined first, so that a sanitizer's own background thread is there
    // before any count.
    std::thread([] {}).join();
    base_ = claimTestPorts(portBase_, 32, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    ASSERT_TRUE(g_heapSweepMonitoring);
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    // Threads polled for their end every 10 ms, so that each deletion is quick.
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_, base_, {0, 10000000}));
  }
  void TearDown() override {
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  // An enabled participant of the test QoS (null, with a failure, when none is made).
  DDS_DomainParticipant *createParticipant() {
    DDS_DomainParticipant *p =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
    EXPECT_NE(p, nullptr) << log_.text();
    return p;
  }

  // Runs create as it is when n < 0, else with allocation n failing; false when create made
  // fewer than n + 1 allocations.
  static bool runFailingAllocation(int64_t n, const std::function<void()> &create) {
    if (n < 0) {
      create();
      return true;
    }
    return failAllocation(n, create);
  }

  // The sweep of one creation. life(n, &made) is a whole life (the ground, the creation with
  // allocation n failing, none when n < 0, and the deletion of everything), telling whether the
  // creation gave an entity and whether the failure was injected; countOne makes the ground, counts
  // the allocations of the creation alone and deletes everything again. One life comes first, so
  // that what the factory and the process keep for later participants is in the baseline.
  void sweepCreation(const std::function<bool(int64_t, bool *)> &life, const std::function<int64_t()> &countOne) {
    const int shard = GetParam();
    bool made = false;
    ASSERT_TRUE(life(-1, &made));
    ASSERT_TRUE(made) << log_.text();
    const int threads = threadCountSettledAt(threadCount());
    int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();

    const int64_t allocations = countOne();
    ASSERT_FALSE(HasFailure()) << log_.text();
    ASSERT_NO_FATAL_FAILURE(expectHeapKept(&heap, [&] { countOne(); }));
    ASSERT_GT(allocations, 0);

    int refused = 0;
    int grown = 0;
    int64_t expected = heap;
    for (int64_t n = shard; n < allocations; n += shards_) {
      log_.clear();
      ASSERT_TRUE(life(n, &made)) << "creation made fewer allocations than " << n + 1;
      ASSERT_FALSE(HasFailure()) << "allocation " << n;
      if (!made) ++refused;
      ASSERT_EQ(threadCountSettledAt(threads), threads) << "allocation " << n;
      const int64_t after = QEXOsapiHeap_g_outstandingAllocations.load();
      if (after == expected) continue;
      // A pool of the process (the workers of threads that came and went at other moments under
      // load) may grow once and keep its growth; what a road leaks it leaks again. So the same
      // failure once more must leave the heap where the first left it, and the pools grow only a
      // few times in a whole sweep.
      ASSERT_GT(after, expected) << "allocation " << n << ": more blocks freed than allocated";
      const std::string firstLog = log_.text();
      log_.clear();
      ASSERT_TRUE(life(n, &made));
      ASSERT_FALSE(HasFailure()) << "allocation " << n << " again";
      ASSERT_EQ(threadCountSettledAt(threads), threads) << "allocation " << n << " again";
      ASSERT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), after)
          << "blocks left again after failing allocation " << n << (made ? " (creation survived)" : "") << "\n"
          << firstLog;
      ASSERT_LE(++grown, 3) << "the heap grew after " << grown << " failed allocations, the last " << n << "\n"
                            << firstLog;
      std::cout << "allocation " << n << ": " << after - expected << " blocks kept once by the process\n";
      expected = after;
    }
    std::cout << "shard " << shard << ": " << refused << " failed creations of " << allocations << " allocations\n";
  }

  // After a life that gives back all it took: the heap as *heap left it, or, where a pool of the
  // process grew meanwhile (the workers of threads that came and went at other moments under
  // load), grown once: the same life again (again) grows it no further, and where that leaves it
  // is the baseline from then on. A life that leaks leaks again and fails here.
  void expectHeapKept(int64_t *heap, const std::function<void()> &again) {
    const int64_t after = QEXOsapiHeap_g_outstandingAllocations.load();
    if (after == *heap) return;
    ASSERT_GT(after, *heap) << "more blocks freed than allocated";
    again();
    ASSERT_FALSE(HasFailure()) << log_.text();
    const int64_t afterAgain = QEXOsapiHeap_g_outstandingAllocations.load();
    ASSERT_LE(afterAgain, after) << "the same life left " << afterAgain - after << " more blocks";
    ASSERT_GE(afterAgain, *heap) << "more blocks freed than allocated";
    std::cout << after - *heap << " blocks kept by the process after the counted life, "
              << afterAgain - *heap << " after it again\n";
    *heap = afterAgain;
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  ApiLogCapture log_;

 private:
  uint32_t portBase_;
  int shards_;
};

}  // namespace korvane::test
