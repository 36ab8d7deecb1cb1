// A publisher's creation with each of its allocations failed in turn: creation gives a publisher
// or null, what was made is deleted with the participant, and afterwards the heap and the threads
// are as before. One whole life (participant, publisher, deletion) comes first, so that what the
// factory and the process keep for later participants is in the baseline. The allocations are
// shared out over kShards test instances (each takes every kShards-th one).
#include <gtest/gtest.h>

#include <cstdint>

#include "api/domain/domain_participant.h"
#include "api/pubsub/publisher.h"
#include "api/tests/pubsub/heap_sweep_fixture.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_publisher_qos.h"

namespace korvane::test {
namespace {

constexpr int kShards = 4;

class PublisherCreationHeapTest : public HeapSweepFixture {
 protected:
  PublisherCreationHeapTest() : HeapSweepFixture(38400, kShards) {}

  // The publisher made on p with allocation n failing (none when n < 0), or null; with counted,
  // the creation's allocations are counted there instead.
  DDS_Publisher *create(DDS_DomainParticipant *p, int64_t n, bool *injected, int64_t *counted = nullptr) {
    DDS_PublisherQos qos;
    DDS_PublisherQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipant_get_default_publisher_qos(p, &qos), DDS_RETCODE_OK);
    DDS_Publisher *publisher = nullptr;
    DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
    auto creation = [&] {
      publisher = DDS_Publisher_createI(&needEnable, p, &qos, DDS_BOOLEAN_FALSE, nullptr, DDS_STATUS_MASK_NONE, 0,
                                        nullptr);
    };
    if (counted != nullptr) {
      *counted = countAllocations(creation);
      *injected = true;
    } else {
      *injected = runFailingAllocation(n, creation);
    }
    DDS_PublisherQos_finalize(&qos);
    return publisher;
  }
  void tearDown(DDS_DomainParticipant *p, DDS_Publisher *publisher) {
    if (publisher != nullptr) {
      EXPECT_EQ(DDS_Publisher_destroyI(publisher), DDS_RETCODE_OK) << log_.text();
    }
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK) << log_.text();
  }

  // One life: a participant, a publisher made with allocation n failing, both deleted.
  bool life(int64_t n, bool *made) {
    DDS_DomainParticipant *p = createParticipant();
    if (p == nullptr) return false;
    bool injected = false;
    DDS_Publisher *publisher = create(p, n, &injected);
    *made = publisher != nullptr;
    tearDown(p, publisher);
    return injected;
  }
  // The allocations of one creation, on a participant made beforehand.
  int64_t countOne() {
    DDS_DomainParticipant *p = createParticipant();
    if (p == nullptr) return 0;
    bool injected = false;
    int64_t allocations = 0;
    DDS_Publisher *counted = create(p, -1, &injected, &allocations);
    EXPECT_NE(counted, nullptr) << log_.text();
    tearDown(p, counted);
    return allocations;
  }
};

TEST_P(PublisherCreationHeapTest, EachAllocationOfCreationFailedInTurnLeavesNothingBehind) {
  sweepCreation([this](int64_t n, bool *made) { return life(n, made); }, [this] { return countOne(); });
}

INSTANTIATE_TEST_SUITE_P(EveryShardOfTheAllocations, PublisherCreationHeapTest, ::testing::Range(0, kShards),
                         heapSweepShardName);

}  // namespace
}  // namespace korvane::test
