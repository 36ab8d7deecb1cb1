// A data reader's creation through its subscriber with each of its allocations failed in turn:
// creation gives a reader or null, what was made goes with the subscriber and the participant,
// and afterwards the heap and the threads are as before. One whole life comes first, so that what
// the factory and the process keep for later participants is in the baseline. The allocations
// are shared out over kShards test instances (each takes every kShards-th one).
#include <gtest/gtest.h>

#include <cstdint>

#include "api/domain/domain_participant.h"
#include "api/tests/pubsub/heap_sweep_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_topic.h"

namespace korvane::test {
namespace {

constexpr int kShards = 4;

class DataReaderCreationHeapTest : public HeapSweepFixture {
 protected:
  DataReaderCreationHeapTest() : HeapSweepFixture(38500, kShards) {}

  // A participant with the keyed type, its topic and a subscriber; null on failure.
  DDS_DomainParticipant *ground(DDS_Subscriber **subscriber, DDS_Topic **topic) {
    DDS_DomainParticipant *p = createParticipant();
    if (p == nullptr) return nullptr;
    EXPECT_EQ(DDS_KeyedStringTypeSupport_register_type(p, "DDS::KeyedString"), DDS_RETCODE_OK);
    *topic = DDS_DomainParticipant_create_topic(p, "KeyedTopic", "DDS::KeyedString", &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                                DDS_STATUS_MASK_NONE);
    *subscriber = DDS_DomainParticipant_create_subscriber(p, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr,
                                                          DDS_STATUS_MASK_NONE);
    EXPECT_NE(*topic, nullptr);
    EXPECT_NE(*subscriber, nullptr);
    return p;
  }
  // Every entity of the participant, then the participant.
  void tearDown(DDS_DomainParticipant *p) {
    EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK) << log_.text();
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK) << log_.text();
  }

  // On a fresh ground, the reader made with allocation n failing (none when n < 0); with counted,
  // the creation's allocations are counted there instead. Whether a reader was made goes to made.
  bool life(int64_t n, bool *made, int64_t *counted = nullptr) {
    DDS_Subscriber *subscriber = nullptr;
    DDS_Topic *topic = nullptr;
    DDS_DomainParticipant *p = ground(&subscriber, &topic);
    if (p == nullptr || subscriber == nullptr || topic == nullptr) return false;
    DDS_DataReaderQos qos;
    EXPECT_EQ(DDS_Subscriber_get_default_datareader_qos(subscriber, &qos), DDS_RETCODE_OK);
    DDS_DataReader *reader = nullptr;
    auto create = [&] {
      reader = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(topic), &qos, nullptr,
                                                DDS_STATUS_MASK_NONE);
    };
    bool injected = true;
    if (counted != nullptr) {
      *counted = countAllocations(create);
    } else {
      injected = runFailingAllocation(n, create);
    }
    DDS_DataReaderQos_finalize(&qos);
    *made = reader != nullptr;
    tearDown(p);
    return injected;
  }
  // The allocations of one creation, on a ground made beforehand.
  int64_t countOne() {
    bool made = false;
    int64_t allocations = 0;
    EXPECT_TRUE(life(-1, &made, &allocations));
    EXPECT_TRUE(made) << log_.text();
    return allocations;
  }
};

TEST_P(DataReaderCreationHeapTest, EachAllocationOfCreationFailedInTurnLeavesNothingBehind) {
  sweepCreation([this](int64_t n, bool *made) { return life(n, made); }, [this] { return countOne(); });
}

INSTANTIATE_TEST_SUITE_P(EveryShardOfTheAllocations, DataReaderCreationHeapTest, ::testing::Range(0, kShards),
                         heapSweepShardName);

}  // namespace
}  // namespace korvane::test
