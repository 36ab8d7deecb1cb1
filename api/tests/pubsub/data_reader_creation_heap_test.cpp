// A data reader's creation through its subscriber with each of its allocations failed in turn:
// creation gives a reader or null, what was made goes with the subscriber and the participant,
// and afterwards the heap and the threads are as before. One whole life comes first, so that what
// the factory and the process keep for later participants is in the baseline. The allocations
// are shared out over kShards test instances (each takes every kShards-th one).
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_topic.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "testsupport/proc_counters.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

constexpr int kShards = 4;

class DataReaderCreationHeapTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    std::thread([] {}).join();
    base_ = claimTestPorts(38500, 32, 16);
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

  // A participant with the keyed type, its topic and a subscriber; null on failure.
  DDS_DomainParticipant *ground(DDS_Subscriber **subscriber, DDS_Topic **topic) {
    DDS_DomainParticipant *p =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
    EXPECT_NE(p, nullptr) << log_.text();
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

  // One life with the reader's creation failing at allocation n (none when n < 0).
  bool life(int64_t n, bool *made) {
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
    if (n < 0) {
      create();
    } else {
      injected = failAllocation(n, create);
    }
    DDS_DataReaderQos_finalize(&qos);
    *made = reader != nullptr;
    tearDown(p);
    return injected;
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  ApiLogCapture log_;
};

TEST_P(DataReaderCreationHeapTest, EachAllocationOfCreationFailedInTurnLeavesNothingBehind) {
  const int shard = GetParam();
  bool made = false;
  ASSERT_TRUE(life(-1, &made));
  ASSERT_TRUE(made) << log_.text();
  const int threads = threadCountSettledAt(threadCount());
  const int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();

  // The allocations of one creation, on a participant made beforehand.
  DDS_Subscriber *subscriber = nullptr;
  DDS_Topic *topic = nullptr;
  DDS_DomainParticipant *p = ground(&subscriber, &topic);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReaderQos qos;
  ASSERT_EQ(DDS_Subscriber_get_default_datareader_qos(subscriber, &qos), DDS_RETCODE_OK);
  DDS_DataReader *counted = nullptr;
  const int64_t allocations = countAllocations([&] {
    counted = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(topic), &qos, nullptr,
                                               DDS_STATUS_MASK_NONE);
  });
  DDS_DataReaderQos_finalize(&qos);
  ASSERT_NE(counted, nullptr) << log_.text();
  tearDown(p);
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

INSTANTIATE_TEST_SUITE_P(EveryShardOfTheAllocations, DataReaderCreationHeapTest, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int> &info) { return "shard" + std::to_string(info.param); });

}  // namespace
}  // namespace korvane::test
