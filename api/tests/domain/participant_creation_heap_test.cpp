// Enabling a created participant with each of its allocations failed in turn: the enable returns
// OK or an error, the participant is then deleted, and afterwards the heap, the threads and the
// factory's participant list are as before (where a rare road makes a pool of the process grow,
// the same failure made again must leave the heap where the first left it). One whole life (create, enable, delete) comes first,
// so that what the factory's worker and the process keep for later participants is in the
// baseline. The allocations are shared out over kShards test instances (each takes every
// kShards-th one), so that the sweep runs in parallel processes.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/pubsub/heap_sweep_fixture.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "testsupport/proc_counters.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

constexpr int kShards = 16;

// The parameter is the shard: the instance fails the allocations n with n % kShards == shard.
class ParticipantEnableHeapTest : public HeapSweepFixture {
 protected:
  ParticipantEnableHeapTest() : HeapSweepFixture(37000, kShards) {}

  void addProperty(const char *name, const char *value) { addTestParticipantProperty(&qos_, name, value); }
  DDS_DomainParticipant *createDisabled() {
    return DDS_DomainParticipantFactory_create_participant_disabled(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
  }
  DDS_Long listed() {
    DDS_DomainParticipantSeq seq;
    EXPECT_EQ(DDS_DomainParticipantFactory_get_participants(factory_, &seq), DDS_RETCODE_OK);
    const DDS_Long n = DDS_DomainParticipantSeq_get_length(&seq);
    DDS_DomainParticipantSeq_finalize(&seq);
    return n;
  }
};

TEST_P(ParticipantEnableHeapTest, EachAllocationOfEnablingFailedInTurnLeavesNothingAfterTheDeletion) {
  const int shard = GetParam();
  // One whole life first, of two participants at once: a failed reservation of index 0 moves an
  // enabling to index 1, and what the process keeps for each index it has used is in the baseline.
  DDS_DomainParticipant *first = createDisabled();
  ASSERT_NE(first, nullptr) << log_.text();
  ASSERT_EQ(DDS_Entity_enable(&first->_entity), DDS_RETCODE_OK) << log_.text();
  DDS_DomainParticipant *second = createDisabled();
  ASSERT_NE(second, nullptr) << log_.text();
  ASSERT_EQ(DDS_Entity_enable(&second->_entity), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(second->_participantId.load(), 1);
  ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, second), DDS_RETCODE_OK) << log_.text();
  ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, first), DDS_RETCODE_OK) << log_.text();
  const int threads = threadCountSettledAt(threadCount());
  int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();

  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  // One counted life: create, enable (its allocations counted), delete.
  auto countedLife = [&]() -> int64_t {
    DDS_DomainParticipant *counted = createDisabled();
    EXPECT_NE(counted, nullptr) << log_.text();
    if (counted == nullptr) return 0;
    const int64_t made = countAllocations([&] { rc = DDS_Entity_enable(&counted->_entity); });
    EXPECT_EQ(rc, DDS_RETCODE_OK) << log_.text();
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, counted), DDS_RETCODE_OK) << log_.text();
    EXPECT_EQ(threadCountSettledAt(threads), threads);
    return made;
  };
  const int64_t allocations = countedLife();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(expectHeapKept(&heap, [&] { countedLife(); }));
  ASSERT_GT(allocations, 0);
  std::cout << "enabling makes " << allocations << " allocations on the test's thread\n";

  // One life with allocation n failed; the code enabling returned.
  auto failedLife = [&](int64_t n) -> DDS_ReturnCode_t {
    DDS_DomainParticipant *p = createDisabled();
    EXPECT_NE(p, nullptr) << "allocation " << n << "\n" << log_.text();
    if (p == nullptr) return DDS_RETCODE_ERROR;
    log_.clear();
    DDS_ReturnCode_t code = DDS_RETCODE_ERROR;
    EXPECT_TRUE(failAllocation(n, [&] { code = DDS_Entity_enable(&p->_entity); }))
        << "enabling made fewer allocations than " << n + 1;
    EXPECT_TRUE(code == DDS_RETCODE_OK || code == DDS_RETCODE_ERROR || code == DDS_RETCODE_OUT_OF_RESOURCES)
        << "allocation " << n << ": " << code;
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK)
        << "allocation " << n << "\n" << log_.text();
    return code;
  };
  int64_t failures = 0;
  for (int64_t n = shard; n < allocations; n += kShards) {
    rc = failedLife(n);
    ASSERT_FALSE(HasFailure()) << "allocation " << n;
    if (rc != DDS_RETCODE_OK) ++failures;
    ASSERT_EQ(listed(), 0) << "allocation " << n;
    ASSERT_EQ(factory_->_participantCount.load(), 0) << "allocation " << n;
    ASSERT_EQ(threadCountSettledAt(threads), threads) << "allocation " << n << "\n" << log_.text();
    const int64_t after = QEXOsapiHeap_g_outstandingAllocations.load();
    if (after != heap) {
      // A pool of the process that a rare road made grow keeps its growth; what the road leaks it
      // leaks again. The same failure once more must leave the heap where the first left it.
      ASSERT_GT(after, heap) << "allocation " << n << ": more blocks freed than allocated";
      failedLife(n);
      ASSERT_FALSE(HasFailure()) << "allocation " << n << " again";
      ASSERT_EQ(threadCountSettledAt(threads), threads) << "allocation " << n << " again";
      ASSERT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), after)
          << "blocks left again after failing allocation " << n << (rc == DDS_RETCODE_OK ? " (enabling survived)" : "")
          << "\n" << log_.text();
      std::cout << "allocation " << n << " failed: " << after - heap << " blocks kept once by the process\n";
      heap = after;
    }
  }
  EXPECT_GT(failures, 0) << "some allocation of enabling is needed";
}

INSTANTIATE_TEST_SUITE_P(EveryShardOfTheAllocations, ParticipantEnableHeapTest, ::testing::Range(0, kShards),
                         heapSweepShardName);

}  // namespace
}  // namespace korvane::test
