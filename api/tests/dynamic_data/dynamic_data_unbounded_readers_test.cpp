// Real DataReaders of types without a bound: the Unbounded fixture registered through the
// DynamicData type support, and a keyed mutable type with an unbounded string member defined in
// an XML types document and registered by a participant made from an XML configuration. Neither
// reader's creation holds a buffer sized by the type's unbounded maximum (2 GiB for every pooled
// sample): the middleware heap grows by less than 64 MiB from before the creation to after the
// reader exists. A sample carrying a text of 100,000 characters then arrives whole, sized by what
// it measures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/domain/factory_autoenable.h"
#include "api/tests/domain/xml_config_fixture.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_type_support.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_implicit.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_typecode.h"

namespace korvane::test {
namespace {

using dd::g_heapMonitoring;

// The middleware heap's bytes in use.
int64_t heapBytes() { return dd::heapStat().currentUsage; }

// What creating a reader of an unbounded type may hold at most: the preallocation it replaces was
// 2 GiB for each pooled sample.
constexpr int64_t kReaderHeapBound = 64LL * 1024 * 1024;
constexpr size_t kLargeText = 100000;

// Takes the first DynamicData sample that reaches reader within ten seconds, the string member
// named member in *text; a fatal failure when none arrives.
void takeText(DDS_DataReader *reader, const char *member, std::string *text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    DDS_SampleInfoSeq infos;
    void **received = nullptr;
    DDS_Long count = 0;
    DDS_Boolean loan = DDS_BOOLEAN_FALSE;
    const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
        reader, &loan, &received, &count, &infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr, sizeof(DDS_DynamicData),
        DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
    if (rc == DDS_RETCODE_OK) {
      ASSERT_EQ(count, 1);
      char *value = nullptr;
      DDS_UnsignedLong size = 0;
      EXPECT_EQ(DDS_DynamicData_get_string(static_cast<DDS_DynamicData *>(received[0]), &value, &size, member, 0),
                DDS_RETCODE_OK);
      if (value != nullptr) *text = value;
      DDS_String_free(value);
      EXPECT_EQ(DDS_DataReader_return_loan_untypedI(reader, received, count, &infos), DDS_RETCODE_OK);
      return;
    }
    ASSERT_EQ(rc, DDS_RETCODE_NO_DATA);
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no sample arrived";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// ---------------------------------------------------------------------------------------------
// The Unbounded fixture through the DynamicData type support
// ---------------------------------------------------------------------------------------------
class DynamicDataUnboundedReaderTest : public ReliableEndpointsFixture {
 protected:
  ~DynamicDataUnboundedReaderTest() override { DDS_DynamicDataTypeSupport_delete(support_); }
  DDS_DynamicDataTypeSupport *support_ = nullptr;
};

TEST_F(DynamicDataUnboundedReaderTest, AReaderOfTheUnboundedFixtureStartsSmallAndTakesALargeText) {
  ASSERT_TRUE(g_heapMonitoring);
  ddtest::Types types;
  const int64_t before = heapBytes();
  const DDS_DynamicDataTypeProperty_t property;
  support_ = DDS_DynamicDataTypeSupport_new(types.unbounded, &property);
  ASSERT_NE(support_, nullptr);
  ASSERT_EQ(DDS_DynamicDataTypeSupport_register_type(support_, participant_, "Unbounded"), DDS_RETCODE_OK);
  DDS_Topic *topic = createTopic(participant_, "UnboundedTopic", "Unbounded");
  ASSERT_NE(topic, nullptr);
  DDS_DataReader *reader = makeReliableReader(topic);
  ASSERT_NE(reader, nullptr);
  const int64_t made = heapBytes() - before;
  std::printf("   heap held by the reader's creation: %lld bytes\n", static_cast<long long>(made));
  EXPECT_LT(made, kReaderHeapBound);

  // A reliable sample above the datagram size goes out in fragments, from the publishing thread.
  DDS_DataWriter *writer = makeReliableWriter(
      publisher_, topic, [](DDS_DataWriterQos *wq) { wq->publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS; });
  ASSERT_NE(writer, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer));
  DDS_DynamicData *sample = DDS_DynamicDataTypeSupport_create_data(support_);
  ASSERT_NE(sample, nullptr);
  const std::string text(kLargeText, 'u');
  EXPECT_EQ(DDS_DynamicData_set_string(sample, "text", 0, text.c_str()), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicDataTypeSupport_delete_data(support_, sample), DDS_RETCODE_OK);
  std::string got;
  ASSERT_NO_FATAL_FAILURE(takeText(reader, "text", &got));
  EXPECT_EQ(got.size(), kLargeText);
  EXPECT_EQ(got, text);
}

// ---------------------------------------------------------------------------------------------
// A type of an XML types document, registered by a participant made from its configuration
// ---------------------------------------------------------------------------------------------
class XmlUnboundedReaderTest : public XmlConfigFixture {
 protected:
  ~XmlUnboundedReaderTest() override { DDS_DynamicDataTypeSupport_delete(support_); }
  // The writer's samples are made by a support of its own, registered nowhere.
  DDS_DynamicDataTypeSupport *support_ = nullptr;
};

TEST_F(XmlUnboundedReaderTest, AReaderOfAnXmlTypeWithAnUnboundedStringStartsSmallAndTakesALargeText) {
  ASSERT_TRUE(g_heapMonitoring);
  // The participant's writer and reader match each other, so it is enabled as it is made.
  ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, true));
  const std::string participantQos =
      "<participant_qos><wire_protocol><rtps_well_known_ports><port_base>" + std::to_string(base_) +
      "</port_base></rtps_well_known_ports></wire_protocol><property><value>"
      "<element><name>dds.transport.UDPv4.builtin.parent.allow_interfaces</name><value>127.0.0.1</value></element>"
      "</value></property></participant_qos>";
  const std::string reliable =
      "<reliability><kind>RELIABLE_RELIABILITY_QOS</kind></reliability>"
      "<history><kind>KEEP_ALL_HISTORY_QOS</kind></history>";
  ASSERT_NO_FATAL_FAILURE(load(R"(
  <types><struct name="Note" extensibility="mutable">
    <member name="id" type="long" key="true"/>
    <member name="text" type="string" stringMaxLength="2147483647"/></struct></types>
  <domain_participant_library name="L"><domain_participant name="P" domain_ref="DL::D">)" +
                               participantQos + R"(
    <register_type name="Note" type_ref="Note"/>
    <topic name="NoteTopic" register_type_ref="Note"/>
    <subscriber name="Sub"><data_reader name="R" topic_ref="NoteTopic"><datareader_qos>)" +
                               reliable + R"(</datareader_qos></data_reader></subscriber>
  </domain_participant></domain_participant_library>)"));

  const int64_t before = heapBytes();
  DDS_DomainParticipant *participant = fromConfig("L::P");
  ASSERT_NE(participant, nullptr);
  DDS_DataReader *reader = DDS_DomainParticipant_lookup_datareader_by_name(participant, "Sub::R");
  ASSERT_NE(reader, nullptr);
  const int64_t made = heapBytes() - before;
  std::printf("   heap held by the participant and its reader: %lld bytes\n", static_cast<long long>(made));
  EXPECT_LT(made, kReaderHeapBound);

  // The writer of the same registered type, beside the reader.
  const DDS_TypeCode *type = DDS_DomainParticipant_get_typecode(participant, "Note");
  ASSERT_NE(type, nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_TRUE(DDS_TypeCode_is_unbounded(type, DDS_BOOLEAN_FALSE, &ex));
  DDS_Topic *topic = DDS_Topic_narrow(DDS_DomainParticipant_lookup_topicdescription(participant, "NoteTopic"));
  ASSERT_NE(topic, nullptr);
  DDS_Publisher *publisher =
      DDS_DomainParticipant_create_publisher(participant, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriterQos wq;
  ASSERT_EQ(DDS_DataWriterQos_initialize(&wq), DDS_RETCODE_OK);
  wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  wq.publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  DDS_DataWriter *writer = DDS_Publisher_create_datawriter(publisher, topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&wq);
  ASSERT_NE(writer, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer));

  const DDS_DynamicDataTypeProperty_t property;
  support_ = DDS_DynamicDataTypeSupport_new(type, &property);
  ASSERT_NE(support_, nullptr);
  DDS_DynamicData *sample = DDS_DynamicDataTypeSupport_create_data(support_);
  ASSERT_NE(sample, nullptr);
  const std::string text(kLargeText, 'n');
  EXPECT_EQ(DDS_DynamicData_set_long(sample, "id", 0, 7), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_set_string(sample, "text", 0, text.c_str()), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicDataTypeSupport_delete_data(support_, sample), DDS_RETCODE_OK);
  std::string got;
  ASSERT_NO_FATAL_FAILURE(takeText(reader, "text", &got));
  EXPECT_EQ(got.size(), kLargeText);
  EXPECT_EQ(got, text);
}

}  // namespace
}  // namespace korvane::test
