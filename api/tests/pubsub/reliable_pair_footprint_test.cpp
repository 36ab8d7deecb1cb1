// What a participant with one reliable writer and one reliable reader holds of the middleware's
// heap once they are made: the tables sized for many remote endpoints, the reader's sample
// pools and the discovery pools sized for many remote publications make a page of their records
// at once and the rest as they are used, so that the creation stays well under what preallocating
// every initial count took (7.3 MB).
#include <gtest/gtest.h>

#include <cstdint>

#include "api/bench/bench_pair_support.h"
#include "api/domain/domain_participant.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "platform/heap_monitor.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

// The monitor counts the bytes of every block from the start of the program.
const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

int64_t heapBytes() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.currentUsage;
}

// The bound on the heap a participant, its groups, one topic and a reliable keep-all writer and
// reader of it hold after their creation.
constexpr int64_t kCreationHeapBound = 5 * 1024 * 1024 + 512 * 1024;

TEST(ReliablePairFootprint, AParticipantWithAReliableWriterAndReaderHoldsLessThanItsBound) {
  ASSERT_TRUE(g_heapMonitoring);
  const uint32_t base = claimTestPorts(38000, 64, 16);
  ASSERT_NE(base, 0u);
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(factory, nullptr);
  const int64_t before = heapBytes();
  DDS_DomainParticipantQos qos;
  BenchPair_participantQos(&qos, factory, base, DDS_TRANSPORTBUILTIN_UDPv4, "builtin.udpv4://127.0.0.1");
  DDS_DomainParticipant *participant =
      DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DomainParticipantQos_finalize(&qos);
  ASSERT_NE(participant, nullptr);
  TestType key8{TestTypeKind::Key8};
  ASSERT_EQ(registerKey8Type(participant, key8), DDS_RETCODE_OK);
  DDS_Topic *topic = DDS_DomainParticipant_create_topic(participant, "Footprint", kKey8TypeName,
                                                        &DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  DDS_Publisher *publisher =
      DDS_DomainParticipant_create_publisher(participant, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  DDS_Subscriber *subscriber =
      DDS_DomainParticipant_create_subscriber(participant, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  ASSERT_NE(publisher, nullptr);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataWriterQos wq;
  DDS_DataWriterQos_initialize(&wq);
  wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataWriter *writer = DDS_Publisher_create_datawriter(publisher, topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&wq);
  DDS_DataReader *reader = BenchPair_reliableReader(subscriber, topic, nullptr);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  const int64_t made = heapBytes() - before;
  std::printf("   heap held after the creation: %lld bytes\n", static_cast<long long>(made));
  EXPECT_LT(made, kCreationHeapBound);
  // The user still reads back the initial counts it did not set.
  DDS_DataReaderQos rq, defaults;
  DDS_DataReaderQos_initialize(&rq);
  DDS_DataReaderQos_initialize(&defaults);
  ASSERT_EQ(DDS_DataReader_get_qos(reader, &rq), DDS_RETCODE_OK);
  EXPECT_EQ(rq.resource_limits.initial_samples, defaults.resource_limits.initial_samples);
  EXPECT_EQ(rq.resource_limits.max_samples, defaults.resource_limits.max_samples);
  DDS_DataReaderQos_finalize(&rq);
  DDS_DataReaderQos_finalize(&defaults);
  DDS_DomainParticipantQos pq;
  DDS_DomainParticipantQos_initialize(&pq);
  ASSERT_EQ(DDS_DomainParticipant_get_qos(participant, &pq), DDS_RETCODE_OK);
  EXPECT_EQ(pq.resource_limits.remote_writer_allocation.initial_count, 64);
  EXPECT_EQ(pq.resource_limits.remote_reader_allocation.initial_count, 64);
  DDS_DomainParticipantQos_finalize(&pq);
  BenchPair_destroy(factory, &participant);
}

}  // namespace
}  // namespace korvane::test
