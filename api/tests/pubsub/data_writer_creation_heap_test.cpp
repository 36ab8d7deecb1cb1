// A data writer's creation through its publisher (which leaves it disabled) with each of its
// allocations failed in turn: creation gives a writer or null; a writer that is made holds the
// creation's transport selection, which set_qos may never change afterwards; a refused creation
// leaves the publisher without a writer; what was made goes with the participant, and afterwards
// the heap and the threads are as before. One whole life comes first, so that what the factory and
// the process keep for later participants is in the baseline. The allocations are shared out over
// kShards test instances (each takes every kShards-th one).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/tests/pubsub/heap_sweep_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_channel_settings.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_topic.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

constexpr int kShards = 2;
constexpr const char *kTransport = "udpv4";

class DataWriterCreationHeapTest : public HeapSweepFixture {
 protected:
  DataWriterCreationHeapTest() : HeapSweepFixture(38600, kShards) {}

  // A participant with the keyed type, its topic and a publisher; null on failure.
  DDS_DomainParticipant *ground(DDS_Publisher **publisher, DDS_Topic **topic) {
    DDS_DomainParticipant *p = createParticipant();
    if (p == nullptr) return nullptr;
    EXPECT_EQ(DDS_KeyedStringTypeSupport_register_type(p, "DDS::KeyedString"), DDS_RETCODE_OK);
    *topic = DDS_DomainParticipant_create_topic(p, "KeyedTopic", "DDS::KeyedString", &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                                DDS_STATUS_MASK_NONE);
    // The writers stay disabled: the sweep is the creation's, not the enabling's.
    DDS_PublisherQos publisherQos;
    DDS_PublisherQos_initialize(&publisherQos);
    EXPECT_EQ(DDS_DomainParticipant_get_default_publisher_qos(p, &publisherQos), DDS_RETCODE_OK);
    publisherQos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
    *publisher = DDS_DomainParticipant_create_publisher(p, &publisherQos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_PublisherQos_finalize(&publisherQos);
    EXPECT_NE(*topic, nullptr);
    EXPECT_NE(*publisher, nullptr);
    return p;
  }
  // Every entity of the participant, then the participant.
  void tearDown(DDS_DomainParticipant *p) {
    EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK) << log_.text();
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK) << log_.text();
  }
  // The publisher's default writer QoS with one selected transport, and with two filtered
  // channels when channels is set.
  void creationQos(DDS_Publisher *publisher, DDS_DataWriterQos *qos, bool channels = false) {
    ASSERT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher, qos), DDS_RETCODE_OK);
    ASSERT_TRUE(DDS_StringSeq_ensure_length(&qos->transport_selection.enabled_transports, 1, 1));
    DDS_String_replace(&qos->transport_selection.enabled_transports[0], kTransport);
    if (channels) {
      ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&qos->multi_channel.channels, 2, 2));
      DDS_String_replace(&qos->multi_channel.channels[0].filter_expression, "key = 'a'");
      DDS_String_replace(&qos->multi_channel.channels[1].filter_expression, "key = 'b'");
    }
  }
  // The writer reports the creation's transport selection, and setting its QoS again is accepted.
  void expectCreationPolicies(DDS_DataWriter *writer, int64_t n) {
    DDS_DataWriterQos qos;
    ASSERT_EQ(DDS_DataWriter_get_qos(writer, &qos), DDS_RETCODE_OK) << "allocation " << n;
    ASSERT_EQ(DDS_StringSeq_get_length(&qos.transport_selection.enabled_transports), 1)
        << "a writer made with allocation " << n << " failing lost its transport selection";
    EXPECT_STREQ(qos.transport_selection.enabled_transports[0], kTransport) << "allocation " << n;
    EXPECT_EQ(DDS_DataWriter_set_qos(writer, &qos), DDS_RETCODE_OK) << "allocation " << n << "\n" << log_.text();
    DDS_DataWriterQos_finalize(&qos);
  }

  // One life with the writer's creation failing at allocation n (none when n < 0); with counted,
  // the creation's allocations are counted there instead. Whether a writer was made goes to made.
  bool life(int64_t n, bool *made, bool channels = false, int64_t *counted = nullptr) {
    DDS_Publisher *publisher = nullptr;
    DDS_Topic *topic = nullptr;
    DDS_DomainParticipant *p = ground(&publisher, &topic);
    if (p == nullptr || publisher == nullptr || topic == nullptr) return false;
    DDS_DataWriterQos qos;
    creationQos(publisher, &qos, channels);
    DDS_DataWriter *writer = nullptr;
    auto create = [&] {
      writer = DDS_Publisher_create_datawriter(publisher, topic, &qos, nullptr, DDS_STATUS_MASK_NONE);
    };
    bool injected = true;
    if (counted != nullptr) {
      *counted = countAllocations(create);
    } else {
      injected = runFailingAllocation(n, create);
    }
    DDS_DataWriterQos_finalize(&qos);
    *made = writer != nullptr;
    if (writer != nullptr) {
      expectCreationPolicies(writer, n);
    } else {
      EXPECT_EQ(DDS_Publisher_lookup_datawriter(publisher, "KeyedTopic"), nullptr)
          << "a refused creation left a writer (allocation " << n << ")";
    }
    tearDown(p);
    return injected;
  }
  // The allocations of one creation, on a ground made beforehand.
  int64_t countOne() {
    bool made = false;
    int64_t allocations = 0;
    EXPECT_TRUE(life(-1, &made, false, &allocations));
    EXPECT_TRUE(made) << log_.text();
    return allocations;
  }
};

TEST_P(DataWriterCreationHeapTest, EachAllocationOfCreationFailedInTurnGivesAWholeWriterOrNoneAndLeavesNothingBehind) {
  sweepCreation([this](int64_t n, bool *made) { return life(n, made); }, [this] { return countOne(); });
}

// The compiled channel filters the writer takes over go with it: a second whole life of a writer
// with two filtered channels leaves the heap as the first one did, or, where a pool of the process
// grew once under load, a third life grows it no further.
TEST_F(DataWriterCreationHeapTest, TheCompiledChannelFiltersGoWithTheWriter) {
  // The count can lag the deletion by a few blocks that a middleware thread frees just after.
  auto settledAtMost = [](int64_t target) {
    int64_t now = QEXOsapiHeap_g_outstandingAllocations.load();
    for (int i = 0; i < 200 && now > target; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      now = QEXOsapiHeap_g_outstandingAllocations.load();
    }
    return now;
  };
  bool made = false;
  ASSERT_TRUE(life(-1, &made, true));
  ASSERT_TRUE(made) << log_.text();
  int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();
  ASSERT_TRUE(life(-1, &made, true));
  ASSERT_TRUE(made) << log_.text();
  const int64_t after = settledAtMost(heap);
  ASSERT_NO_FATAL_FAILURE(expectHeapKept(&heap, [&] {
    ASSERT_TRUE(life(-1, &made, true));
    ASSERT_TRUE(made) << log_.text();
    settledAtMost(after);
  }));
}

INSTANTIATE_TEST_SUITE_P(EveryShardOfTheAllocations, DataWriterCreationHeapTest, ::testing::Range(0, kShards),
                         heapSweepShardName);

}  // namespace
}  // namespace korvane::test
