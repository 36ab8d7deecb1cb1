// The placement refusals of the policy-element readers, read from whole documents: a sec, nanosec
// or nested member directly in its policy element ("self->_depth < 2") or inside an element that
// is none of the policy's durations ("field does not exist in qos policy", with the line of the
// refused element), each logged under the reader that refuses it. Then the halves of a duration
// refused after an earlier failure of the same document: they store nothing.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_database.h"
#include "api/xml/xml_discovery_config.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_reliability_limits.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

class XmlQosHandlerErrors : public korvane::test::QosDocumentTest {};

constexpr const char *kDepth = "self->_depth < 2";

// "field does not exist in qos policy" on the given line.
std::string missingAt(int line) {
  return "Parse error at line " + std::to_string(line) + ": field does not exist in qos policy";
}

TEST_F(XmlQosHandlerErrors, PlacementRefusalsOfEveryReader) {
  struct Row {
    const char *qos;   // the QoS element, opened on line 4, its content from line 5
    const char *body;
    int line;          // the line of the "field does not exist" report; 0 for the depth check
    const char *method;
  };
  const Row rows[] = {
      // Asynchronous publisher: a thread member outside the three thread elements.
      {"publisher_qos", "<asynchronous_publisher>\n<mask>STDIO</mask></asynchronous_publisher>", 6,
       "DDS_XMLQos_onEndAsynchronousPublisherElement"},
      {"publisher_qos", "<asynchronous_publisher><disable_asynchronous_write>\n\n<priority>3</priority>"
                        "</disable_asynchronous_write></asynchronous_publisher>",
       7, "DDS_XMLQos_onEndAsynchronousPublisherElement"},
      {"participant_qos", "<discovery_config><asynchronous_publisher>\n<stack_size>9</stack_size>"
                          "</asynchronous_publisher></discovery_config>",
       6, "DDS_XMLQos_onEndAsynchronousPublisherElement"},
      // Availability.
      {"datawriter_qos", "<availability>\n<sec>1</sec></availability>", 0, "DDS_XMLQos_onEndAvailabilityElement"},
      {"datareader_qos", "<availability><required_matched_endpoint_groups>\n<nanosec>1</nanosec>"
                         "</required_matched_endpoint_groups></availability>",
       6, "DDS_XMLQos_onEndAvailabilityElement"},
      // Batch.
      {"datawriter_qos", "<batch>\n<nanosec>1</nanosec></batch>", 0, "DDS_XMLQos_onEndBatchElement"},
      {"datawriter_qos", "<batch><max_samples>\n\n<sec>1</sec></max_samples></batch>", 7,
       "DDS_XMLQos_onEndBatchElement"},
      // Database: a duration half in the thread element.
      {"participant_qos", "<database>\n<sec>1</sec></database>", 0, "DDS_XMLQos_onEndDatabaseElement"},
      {"participant_qos", "<database><thread>\n<sec>1</sec></thread></database>", 6,
       "DDS_XMLQos_onEndDatabaseElement"},
      // Discovery configuration: its own durations, and the nested readers' placements.
      {"participant_qos", "<discovery_config>\n<sec>1</sec></discovery_config>", 6,
       "DDS_XMLQos_onEndDiscoveryConfigElement"},
      {"participant_qos", "<discovery_config><initial_participant_announcements>\n<nanosec>1</nanosec>"
                          "</initial_participant_announcements></discovery_config>",
       6, "DDS_XMLQos_onEndDiscoveryConfigElement"},
      {"participant_qos", "<discovery_config><publication_writer>\n<sec>1</sec></publication_writer></discovery_config>",
       6, "DDS_XMLQos_onEndRtpsReliableWriterProtocolElement"},
      {"participant_qos", "<discovery_config><participant_proxy_reader>\n\n<sec>1</sec></participant_proxy_reader>"
                          "</discovery_config>",
       7, "DDS_XMLQos_onEndRtpsReliableReaderProtocolElement"},
      {"participant_qos", "<discovery_config><service_request_writer_data_lifecycle>\n<sec>1</sec>"
                          "</service_request_writer_data_lifecycle></discovery_config>",
       6, "DDS_XMLQos_onEndWriterDataLifecycleElement"},
      // Writer protocol: the sequence number's words, the GUID's value, the reliable writer.
      {"datawriter_qos", "<protocol>\n<high>1</high></protocol>", 0, "DDS_XMLQos_onEndDataWriterProtocolElement"},
      {"datawriter_qos", "<protocol>\n<low>1</low></protocol>", 0, "DDS_XMLQos_onEndDataWriterProtocolElement"},
      {"datawriter_qos", "<protocol>\n<value>1</value></protocol>", 0, "DDS_XMLQos_onEndDataWriterProtocolElement"},
      {"datawriter_qos", "<protocol><virtual_guid>\n<high>1</high></virtual_guid></protocol>", 6,
       "DDS_XMLQos_onEndDataWriterProtocolElement"},
      {"datawriter_qos", "<protocol><rtps_reliable_writer>\n\n<value>1</value></rtps_reliable_writer></protocol>", 7,
       "DDS_XMLQos_onEndDataWriterProtocolElement"},
      {"datawriter_qos", "<protocol>\n<sec>1</sec></protocol>", 0, "DDS_XMLQos_onEndRtpsReliableWriterProtocolElement"},
      {"datawriter_qos", "<protocol><initial_virtual_sequence_number>\n<sec>1</sec></initial_virtual_sequence_number>"
                         "</protocol>",
       6, "DDS_XMLQos_onEndRtpsReliableWriterProtocolElement"},
      {"datawriter_qos", "<protocol><rtps_reliable_writer><round_trip_time>\n<sec>1</sec></round_trip_time>"
                         "</rtps_reliable_writer></protocol>",
       6, "DDS_XMLQos_onEndRtpsReliableWriterProtocolElement"},
      // Reader protocol: a writer's duration is none of the reader's.
      {"datareader_qos", "<protocol>\n<nanosec>1</nanosec></protocol>", 0,
       "DDS_XMLQos_onEndRtpsReliableReaderProtocolElement"},
      {"datareader_qos", "<protocol><rtps_reliable_reader><nack_suppression_duration>\n<sec>1</sec>"
                         "</nack_suppression_duration></rtps_reliable_reader></protocol>",
       6, "DDS_XMLQos_onEndRtpsReliableReaderProtocolElement"},
      // Participant resource limits: the allocation members outside an allocation element.
      {"participant_qos", "<resource_limits>\n<initial_count>5</initial_count></resource_limits>", 0,
       "DDS_XMLQos_onEndParticipantResourceLimitsElement"},
      {"participant_qos", "<resource_limits>\n<incremental_count>abc</incremental_count></resource_limits>", 0,
       "DDS_XMLQos_onEndParticipantResourceLimitsElement"},
      {"participant_qos", "<resource_limits><max_partitions>\n<max_count>5</max_count></max_partitions>"
                          "</resource_limits>",
       6, "DDS_XMLQos_onEndParticipantResourceLimitsElement"},
      // Discovery lists: an item outside every list.
      {"participant_qos", "<discovery>\n<element>builtin.udpv4://</element></discovery>", 6,
       "DDS_XMLQos_onEndDiscoveryElement"},
      // Destination order: its one duration.
      {"datawriter_qos", "<destination_order>\n<sec>1</sec></destination_order>", 0,
       "DDS_XMLQos_onEndDestinationOrderElement"},
      {"datareader_qos", "<destination_order><scope>\n<nanosec>1</nanosec></scope></destination_order>", 6,
       "DDS_XMLQos_onEndDestinationOrderElement"},
      // Writer and reader data lifecycles.
      {"datawriter_qos", "<writer_data_lifecycle>\n<sec>1</sec></writer_data_lifecycle>", 0,
       "DDS_XMLQos_onEndWriterDataLifecycleElement"},
      {"datawriter_qos", "<writer_data_lifecycle><autopurge_disposed_samples_delay>\n<sec>1</sec>"
                         "</autopurge_disposed_samples_delay></writer_data_lifecycle>",
       6, "DDS_XMLQos_onEndWriterDataLifecycleElement"},
      {"datareader_qos", "<reader_data_lifecycle>\n<nanosec>1</nanosec></reader_data_lifecycle>", 0,
       "DDS_XMLQos_onEndReaderDataLifecycleElement"},
      {"datareader_qos", "<reader_data_lifecycle><autopurge_unregistered_instances_delay>\n<sec>1</sec>"
                         "</autopurge_unregistered_instances_delay></reader_data_lifecycle>",
       6, "DDS_XMLQos_onEndReaderDataLifecycleElement"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.qos) + ": " + row.body);
    const std::string text =
        document(std::string("<") + row.qos + ">\n" + row.body + "\n</" + row.qos + ">\n");
    ApiLogCapture log;
    DDS_XMLObject *tree = korvane::test::XmlQosParser_parseString(parser_, text.c_str());
    EXPECT_EQ(tree, nullptr);
    if (tree != nullptr) korvane::test::XmlQosParser_freeTree(parser_, tree);
    EXPECT_TRUE(log.contains(row.line == 0 ? std::string(kDepth) : missingAt(row.line))) << log.text();
    EXPECT_TRUE(log.contains(row.method)) << log.text();
    // One refusal ends the reading: the other message is never logged as well.
    EXPECT_FALSE(log.contains(row.line == 0 ? "field does not exist" : kDepth)) << log.text();
  }
}

// A sec or nanosec refused when the document has already failed once is still a refusal: the
// duration keeps its value and the flag stays set.
TEST(XmlQosHandlerErrorsAfterFailure, RefusedHalfStoresNothing) {
  struct Row {
    DDS_XMLQosKind kind;
    int32_t memberKind;  // of the enclosing duration, at depth 2
    void (*handler)(DDS_XMLQos *, const char *, const char *, DDS_XMLContext *);
    DDS_Duration_t *(*duration)(DDS_XMLQos *);
  };
  const Row rows[] = {
      {DDS_XML_DATAREADER_QOS, 23, DDS_XMLQos_onEndReaderDataLifecycleElement,
       [](DDS_XMLQos *q) { return &q->qos.reader.reader_data_lifecycle.autopurge_nowriter_samples_delay; }},
      {DDS_XML_PARTICIPANT_QOS, 44, DDS_XMLQos_onEndDatabaseElement,
       [](DDS_XMLQos *q) { return &q->qos.participant.database.shutdown_timeout; }},
      {DDS_XML_PARTICIPANT_QOS, 54, DDS_XMLQos_onEndDiscoveryConfigElement,
       [](DDS_XMLQos *q) { return &q->qos.participant.discovery_config.participant_liveliness_lease_duration; }},
  };
  for (const Row &row : rows) {
    for (const char *tag : {"sec", "nanosec"}) {
      SCOPED_TRACE(std::to_string(row.memberKind) + " " + tag);
      QosRecord record(row.kind);
      record->_depth = 2;
      record.setMemberKind(2, row.memberKind);
      *row.duration(record.get()) = {7, 8};
      DDS_XMLContext context{};
      context.error = 1;
      ApiLogCapture log;
      row.handler(record.get(), tag, "abc", &context);
      EXPECT_TRUE(log.contains("integer expected")) << log.text();
      EXPECT_EQ(row.duration(record.get())->sec, 7);
      EXPECT_EQ(row.duration(record.get())->nanosec, 8u);
      EXPECT_EQ(context.error, 1);
      // A good half after the earlier failure is stored.
      row.handler(record.get(), tag, "9", &context);
      EXPECT_EQ(std::string(tag) == "sec" ? row.duration(record.get())->sec
                                          : static_cast<DDS_Long>(row.duration(record.get())->nanosec),
                9);
    }
  }
}

}  // namespace
