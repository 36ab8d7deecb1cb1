// A subscriber's creation with each of its allocations failed in turn: creation gives a subscriber
// or null, what was made is deleted with the participant, and afterwards the heap and the threads
// are as before. One whole life (participant, subscriber, deletion) comes first, so that what the
// factory and the process keep for later participants is in the baseline. The allocations are
// shared out over kShards test instances (each takes every kShards-th one).
#include <gtest/gtest.h>

#include <cstdint>

#include "api/domain/domain_participant.h"
#include "api/pubsub/subscriber.h"
#include "api/tests/pubsub/heap_sweep_fixture.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_subscriber_qos.h"

namespace korvane::test {
namespace {

constexpr int kShards = 4;

class SubscriberCreationHeapTest : public HeapSweepFixture {
 protected:
  SubscriberCreationHeapTest() : HeapSweepFixture(38600, kShards) {}

  // The participant's default reader QoS carries a property, so that copying it into the new
  // subscriber (after the record is built) allocates too.
  void givePropertyToDefaultReaderQos(DDS_DomainParticipant *p) {
    DDS_DataReaderQos readerQos;
    DDS_DataReaderQos_initialize(&readerQos);
    EXPECT_EQ(DDS_DomainParticipant_get_default_datareader_qos(p, &readerQos), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_PropertyQosPolicyHelper_add_property(&readerQos.property, "lot.reader.note", "sweep",
                                                       DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipant_set_default_datareader_qos(p, &readerQos), DDS_RETCODE_OK);
    DDS_DataReaderQos_finalize(&readerQos);
  }

  // The subscriber made on p with allocation n failing (none when n < 0), or null; with counted,
  // the creation's allocations are counted there instead.
  DDS_Subscriber *create(DDS_DomainParticipant *p, int64_t n, bool *injected, int64_t *counted = nullptr) {
    DDS_SubscriberQos qos;
    DDS_SubscriberQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipant_get_default_subscriber_qos(p, &qos), DDS_RETCODE_OK);
    DDS_Subscriber *subscriber = nullptr;
    DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
    auto creation = [&] {
      subscriber = DDS_Subscriber_createI(&needEnable, p, &qos, DDS_BOOLEAN_FALSE, nullptr, DDS_STATUS_MASK_NONE, 0,
                                          nullptr);
    };
    if (counted != nullptr) {
      *counted = countAllocations(creation);
      *injected = true;
    } else {
      *injected = runFailingAllocation(n, creation);
    }
    DDS_SubscriberQos_finalize(&qos);
    return subscriber;
  }
  void tearDown(DDS_DomainParticipant *p, DDS_Subscriber *subscriber) {
    if (subscriber != nullptr) {
      EXPECT_EQ(DDS_Subscriber_destroyI(subscriber), DDS_RETCODE_OK) << log_.text();
    }
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK) << log_.text();
  }

  // One life: a participant, a subscriber made with allocation n failing, both deleted.
  bool life(int64_t n, bool *made) {
    DDS_DomainParticipant *p = createParticipant();
    if (p == nullptr) return false;
    givePropertyToDefaultReaderQos(p);
    bool injected = false;
    DDS_Subscriber *subscriber = create(p, n, &injected);
    *made = subscriber != nullptr;
    tearDown(p, subscriber);
    return injected;
  }
  // The allocations of one creation, on a participant made beforehand.
  int64_t countOne() {
    DDS_DomainParticipant *p = createParticipant();
    if (p == nullptr) return 0;
    givePropertyToDefaultReaderQos(p);
    bool injected = false;
    int64_t allocations = 0;
    DDS_Subscriber *counted = create(p, -1, &injected, &allocations);
    EXPECT_NE(counted, nullptr) << log_.text();
    tearDown(p, counted);
    return allocations;
  }
};

TEST_P(SubscriberCreationHeapTest, EachAllocationOfCreationFailedInTurnLeavesNothingBehind) {
  sweepCreation([this](int64_t n, bool *made) { return life(n, made); }, [this] { return countOne(); });
}

INSTANTIATE_TEST_SUITE_P(EveryShardOfTheAllocations, SubscriberCreationHeapTest, ::testing::Range(0, kShards),
                         heapSweepShardName);

}  // namespace
}  // namespace korvane::test
