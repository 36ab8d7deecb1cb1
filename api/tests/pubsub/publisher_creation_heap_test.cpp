// A publisher's creation with each of its allocations failed in turn: creation gives a publisher
// or null, what was made is deleted with the participant, and afterwards the heap and the threads
// are as before. One whole life (participant, publisher, deletion) comes first, so that what the
// factory and the process keep for later participants is in the baseline. The allocations are
// shared out over kShards test instances (each takes every kShards-th one).
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/pubsub/publisher.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "testsupport/proc_counters.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

constexpr int kShards = 4;

class PublisherCreationHeapTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    std::thread([] {}).join();
    base_ = claimTestPorts(38400, 32, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    ASSERT_TRUE(g_heapMonitoring);
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_, base_, {0, 10000000}));
  }
  void TearDown() override {
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  // One life: a participant, a publisher made with allocation n failing (none when n < 0), both
  // deleted. The publisher or null.
  bool life(int64_t n, bool *made) {
    DDS_DomainParticipant *p =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
    EXPECT_NE(p, nullptr) << log_.text();
    if (p == nullptr) return false;
    DDS_PublisherQos qos;
    DDS_PublisherQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipant_get_default_publisher_qos(p, &qos), DDS_RETCODE_OK);
    DDS_Publisher *publisher = nullptr;
    DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
    auto create = [&] {
      publisher = DDS_Publisher_createI(&needEnable, p, &qos, DDS_BOOLEAN_FALSE, nullptr, DDS_STATUS_MASK_NONE, 0,
                                        nullptr);
    };
    bool injected = true;
    if (n < 0) {
      create();
    } else {
      injected = failAllocation(n, create);
    }
    DDS_PublisherQos_finalize(&qos);
    *made = publisher != nullptr;
    if (publisher != nullptr) {
      EXPECT_EQ(DDS_Publisher_destroyI(publisher), DDS_RETCODE_OK) << log_.text();
    }
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK) << log_.text();
    return injected;
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  ApiLogCapture log_;
};

TEST_P(PublisherCreationHeapTest, EachAllocationOfCreationFailedInTurnLeavesNothingBehind) {
  const int shard = GetParam();
  bool made = false;
  ASSERT_TRUE(life(-1, &made));
  ASSERT_TRUE(made) << log_.text();
  const int threads = threadCountSettledAt(threadCount());
  const int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();

  // The allocations of one creation, on a participant made beforehand.
  DDS_DomainParticipant *p =
      DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(p, nullptr) << log_.text();
  DDS_PublisherQos qos;
  DDS_PublisherQos_initialize(&qos);
  ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(p, &qos), DDS_RETCODE_OK);
  DDS_Publisher *counted = nullptr;
  const int64_t allocations = countAllocations([&] {
    counted = DDS_Publisher_createI(nullptr, p, &qos, DDS_BOOLEAN_FALSE, nullptr, DDS_STATUS_MASK_NONE, 0, nullptr);
  });
  DDS_PublisherQos_finalize(&qos);
  ASSERT_NE(counted, nullptr) << log_.text();
  ASSERT_EQ(DDS_Publisher_destroyI(counted), DDS_RETCODE_OK) << log_.text();
  ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK) << log_.text();
  ASSERT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), heap);
  ASSERT_GT(allocations, 0);

  int refused = 0;
  for (int64_t n = shard; n < allocations; n += kShards) {
    log_.clear();
    ASSERT_TRUE(life(n, &made)) << "creation made fewer allocations than " << n + 1;
    ASSERT_FALSE(HasFailure()) << "allocation " << n;
    if (!made) ++refused;
    ASSERT_EQ(threadCountSettledAt(threads), threads) << "allocation " << n;
    ASSERT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), heap)
        << "blocks left after failing allocation " << n << (made ? " (creation survived)" : "") << "\n"
        << log_.text();
  }
  std::cout << "shard " << shard << ": " << refused << " failed creations of " << allocations << " allocations\n";
}

INSTANTIATE_TEST_SUITE_P(EveryShardOfTheAllocations, PublisherCreationHeapTest, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int> &info) { return "shard" + std::to_string(info.param); });

}  // namespace
}  // namespace korvane::test
