// The standard policy elements read from whole documents: every member of the ten policies in the
// three kinds that have them, against QoS built by hand from the defaults, and the refusals with
// the line of the offending element.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_topic_qos.h"
#include "platform/heap.h"
#include "xml/object.h"

namespace {

using korvane::test::ApiLogCapture;

class XmlQosStandardDocument : public korvane::test::QosDocumentTest {
 protected:
  static std::string inProfile(const std::string &elements) { return document(elements); }
};

// The policies common to the three kinds, as one block of elements.
const char *const kCommonPolicies =
    "  <deadline><period><sec>DURATION_INFINITE_SEC</sec><nanosec>DURATION_INFINITE_NSEC</nanosec></period></deadline>\n"
    "  <latency_budget><duration><sec>3</sec><nanosec>4</nanosec></duration></latency_budget>\n"
    "  <liveliness><kind>MANUAL_BY_TOPIC_LIVELINESS_QOS</kind>\n"
    "    <lease_duration><sec>5</sec><nanosec>6</nanosec></lease_duration>\n"
    "    <assertions_per_lease_duration>0x7</assertions_per_lease_duration></liveliness>\n"
    "  <ownership><kind>dds_exclusive_ownership_qos</kind></ownership>\n"
    "  <history><kind>KEEP_ALL_HISTORY_QOS</kind><depth>8</depth><refilter>ALL_REFILTER_QOS</refilter></history>\n"
    "  <destination_order><kind>BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS</kind>\n"
    "    <scope>TOPIC_SCOPE_DESTINATIONORDER_QOS</scope>\n"
    "    <source_timestamp_tolerance><sec>9</sec><nanosec>10</nanosec></source_timestamp_tolerance>\n"
    "  </destination_order>\n"
    "  <durability><kind>TRANSIENT_LOCAL_DURABILITY_QOS</kind><direct_communication>false</direct_communication>\n"
    "  </durability>\n";

const char *const kTopicAndWriterPolicies =
    "  <lifespan><duration><sec>11</sec><nanosec>12</nanosec></duration></lifespan>\n"
    "  <durability_service><service_cleanup_delay><sec>13</sec><nanosec>14</nanosec></service_cleanup_delay>\n"
    "    <history_kind>KEEP_ALL_HISTORY_QOS</history_kind><history_depth>15</history_depth>\n"
    "    <max_samples>LENGTH_UNLIMITED</max_samples><max_instances>16</max_instances>\n"
    "    <max_samples_per_instance>17</max_samples_per_instance></durability_service>\n";

template <class Qos>
void setCommon(Qos *q) {
  q->deadline.period = {0x7FFFFFFF, 0x7FFFFFFFu};
  q->latency_budget.duration = {3, 4};
  q->liveliness.kind = DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS;
  q->liveliness.lease_duration = {5, 6};
  q->liveliness.assertions_per_lease_duration = 7;
  q->ownership.kind = DDS_EXCLUSIVE_OWNERSHIP_QOS;
  q->history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  q->history.depth = 8;
  q->history.refilter = DDS_ALL_REFILTER_QOS;
  q->destination_order.kind = DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
  q->destination_order.scope = DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS;
  q->destination_order.source_timestamp_tolerance = {9, 10u};
  q->durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  q->durability.direct_communication = 0;
}

template <class Qos>
void setTopicAndWriter(Qos *q) {
  q->lifespan.duration = {11, 12u};
  q->durability_service.service_cleanup_delay = {13, 14u};
  q->durability_service.history_kind = DDS_KEEP_ALL_HISTORY_QOS;
  q->durability_service.history_depth = 15;
  q->durability_service.max_samples = -1;
  q->durability_service.max_instances = 16;
  q->durability_service.max_samples_per_instance = 17;
}

TEST_F(XmlQosStandardDocument, WriterGetsEveryMember) {
  ApiLogCapture log;
  DDS_XMLQos *qos = parse(inProfile(std::string("<datawriter_qos>\n") + kCommonPolicies + kTopicAndWriterPolicies +
                                    "  <ownership_strength><value>0x20</value></ownership_strength>\n"
                                    "</datawriter_qos>\n"),
                          "datawriter_qos");
  ASSERT_NE(qos, nullptr) << log.text();
  DDS_DataWriterQos expected;
  ASSERT_EQ(DDS_DataWriterQos_initialize(&expected), DDS_RETCODE_OK);
  setCommon(&expected);
  setTopicAndWriter(&expected);
  expected.ownership_strength.value = 32;
  EXPECT_TRUE(DDS_DataWriterQos_equals(&expected, DDS_XMLDataWriterQos_get_dds_qos(qos))) << log.text();
  DDS_DataWriterQos_finalize(&expected);
}

TEST_F(XmlQosStandardDocument, TopicGetsEveryMember) {
  ApiLogCapture log;
  DDS_XMLQos *qos =
      parse(inProfile(std::string("<topic_qos>\n") + kCommonPolicies + kTopicAndWriterPolicies + "</topic_qos>\n"),
            "topic_qos");
  ASSERT_NE(qos, nullptr) << log.text();
  DDS_TopicQos expected;
  ASSERT_EQ(DDS_TopicQos_initialize(&expected), DDS_RETCODE_OK);
  setCommon(&expected);
  setTopicAndWriter(&expected);
  EXPECT_TRUE(DDS_TopicQos_equals(&expected, DDS_XMLTopicQos_get_dds_qos(qos))) << log.text();
  DDS_TopicQos_finalize(&expected);
}

TEST_F(XmlQosStandardDocument, ReaderGetsEveryMember) {
  ApiLogCapture log;
  DDS_XMLQos *qos = parse(inProfile(std::string("<datareader_qos>\n") + kCommonPolicies + "</datareader_qos>\n"),
                          "datareader_qos");
  ASSERT_NE(qos, nullptr) << log.text();
  DDS_DataReaderQos expected;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&expected), DDS_RETCODE_OK);
  setCommon(&expected);
  EXPECT_TRUE(DDS_DataReaderQos_equals(&expected, DDS_XMLDataReaderQos_get_dds_qos(qos))) << log.text();
  DDS_DataReaderQos_finalize(&expected);
}

// Each refusal fails the document and names the line of the element whose text was refused.
TEST_F(XmlQosStandardDocument, RefusalsNameTheirLine) {
  struct Row {
    const char *body;  // inside <datawriter_qos>, which opens on line 4
    const char *message;
  };
  const Row rows[] = {
      {"<history>\n<kind>KEEP_ALL</kind>\n</history>\n",
       "Parse error at line 5: The value associated to the tag 'kind' is not valid"},
      {"<ownership_strength>\n\n<value>abc</value></ownership_strength>\n", "Parse error at line 6: integer expected"},
      {"<durability><direct_communication>\n2</direct_communication></durability>\n",
       "Parse error at line 5: boolean expected"},
      {"<destination_order>\n<sec>1</sec>\n</destination_order>\n", "self->_depth < 2"},
      {"<destination_order>\n<period>\n<sec>1</sec>\n</period>\n</destination_order>\n",
       "Parse error at line 6: field does not exist in qos policy"},
      {"<deadline><period><nanosec>x</nanosec></period></deadline>\n", "Parse error at line 4: integer expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    ApiLogCapture log;
    DDS_XMLObject *root = korvane::test::XmlQosParser_parseString(
        parser_, inProfile(std::string("<datawriter_qos>") + row.body + "</datawriter_qos>\n").c_str());
    EXPECT_EQ(root, nullptr);
    if (root != nullptr) korvane::test::XmlQosParser_freeTree(parser_, root);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
  }
}

// A closing duration element and a member that the policy does not have change nothing.
TEST_F(XmlQosStandardDocument, UnknownMembersAndClosingDurationsChangeNothing) {
  ApiLogCapture log;
  DDS_XMLQos *qos = parse(inProfile("<datareader_qos>\n"
                                    "  <deadline><period></period></deadline>\n"
                                    "  <latency_budget><duration/></latency_budget>\n"
                                    "  <ownership><strength>4</strength></ownership>\n"
                                    "</datareader_qos>\n"),
                          "datareader_qos");
  ASSERT_NE(qos, nullptr) << log.text();
  DDS_DataReaderQos expected;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&expected), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DataReaderQos_equals(&expected, DDS_XMLDataReaderQos_get_dds_qos(qos))) << log.text();
  DDS_DataReaderQos_finalize(&expected);
}

}  // namespace
