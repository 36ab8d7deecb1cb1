// The availability reader of data writer and data reader QoS: every member from a document, the
// endpoint-group list replacing the inherited one, the waiting times by their enclosing element,
// and the refusals with their lines.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_availability.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;
using Groups = std::vector<std::pair<std::string, DDS_Long>>;

Groups groupsOf(const DDS_AvailabilityQosPolicy &a) {
  Groups out;
  const DDS_EndpointGroupSeq &seq = a.required_matched_endpoint_groups;
  for (int32_t i = 0; i < seq.length(); ++i) {
    out.emplace_back(seq[i].role_name == nullptr ? "<null>" : seq[i].role_name, seq[i].quorum_count);
  }
  return out;
}

const char *const kKindTags[] = {"datawriter_qos", "datareader_qos"};

class XmlQosAvailability : public korvane::test::QosDocumentTest {
 protected:
  DDS_AvailabilityQosPolicy *policyOf(const char *kindTag, const std::string &body, const std::string &base = "") {
    const std::string open = std::string("<") + kindTag + ">\n";
    const std::string close = std::string("</") + kindTag + ">\n";
    DDS_XMLQos *qos = parse(document(open + body + close, base), kindTag);
    if (qos == nullptr) return nullptr;
    return qos->qosKind == DDS_XML_DATAWRITER_QOS ? &DDS_XMLDataWriterQos_get_dds_qos(qos)->availability
                                                  : &DDS_XMLDataReaderQos_get_dds_qos(qos)->availability;
  }
};

TEST_F(XmlQosAvailability, EveryMemberInBothKinds) {
  for (const char *kindTag : kKindTags) {
    SCOPED_TRACE(kindTag);
    ApiLogCapture log;
    const std::string open = std::string("<") + kindTag + ">\n";
    const std::string close = std::string("</") + kindTag + ">\n";
    DDS_XMLQos *qos = parse(document(open +
                                         "<availability>\n"
                                         "  <enable_required_subscriptions>true</enable_required_subscriptions>\n"
                                         "  <max_data_availability_waiting_time><sec>1</sec><nanosec>2</nanosec>"
                                         "</max_data_availability_waiting_time>\n"
                                         "  <max_endpoint_availability_waiting_time><sec>3</sec><nanosec>4</nanosec>"
                                         "</max_endpoint_availability_waiting_time>\n"
                                         "  <required_matched_endpoint_groups>\n"
                                         "    <element><role_name>A</role_name><quorum_count>2</quorum_count></element>\n"
                                         "    <element><role_name>B</role_name><quorum_count>LENGTH_UNLIMITED"
                                         "</quorum_count></element>\n"
                                         "  </required_matched_endpoint_groups>\n"
                                         "</availability>\n"
                                         "<deadline><period><sec>9</sec></period></deadline>\n" +
                                         close),
                            kindTag);
    ASSERT_NE(qos, nullptr) << log.text();
    DDS_AvailabilityQosPolicy expected;
    DDS_AvailabilityQosPolicy_initialize(&expected);
    ASSERT_FALSE(expected.enable_required_subscriptions);
    expected.enable_required_subscriptions = 1;
    expected.max_data_availability_waiting_time = {1, 2};
    expected.max_endpoint_availability_waiting_time = {3, 4};
    ASSERT_TRUE(expected.required_matched_endpoint_groups.ensure_length(2, 2));
    expected.required_matched_endpoint_groups[0].role_name = DDS_String_dup("A");
    expected.required_matched_endpoint_groups[0].quorum_count = 2;
    expected.required_matched_endpoint_groups[1].role_name = DDS_String_dup("B");
    expected.required_matched_endpoint_groups[1].quorum_count = -1;
    if (qos->qosKind == DDS_XML_DATAWRITER_QOS) {
      DDS_DataWriterQos writer;
      ASSERT_EQ(DDS_DataWriterQos_initialize(&writer), DDS_RETCODE_OK);
      ASSERT_NE(DDS_AvailabilityQosPolicy_copy(&writer.availability, &expected), nullptr);
      writer.deadline.period.sec = 9;
      EXPECT_TRUE(DDS_DataWriterQos_equals(&writer, DDS_XMLDataWriterQos_get_dds_qos(qos))) << log.text();
      DDS_DataWriterQos_finalize(&writer);
    } else {
      DDS_DataReaderQos reader;
      ASSERT_EQ(DDS_DataReaderQos_initialize(&reader), DDS_RETCODE_OK);
      ASSERT_NE(DDS_AvailabilityQosPolicy_copy(&reader.availability, &expected), nullptr);
      reader.deadline.period.sec = 9;
      EXPECT_TRUE(DDS_DataReaderQos_equals(&reader, DDS_XMLDataReaderQos_get_dds_qos(qos))) << log.text();
      DDS_DataReaderQos_finalize(&reader);
    }
    DDS_AvailabilityQosPolicy_finalize(&expected);
    release();
  }
}

// The base's list has three entries; the first list member of the derived element drops them.
TEST_F(XmlQosAvailability, EndpointGroupLists) {
  const std::string base =
      "<datawriter_qos><availability><required_matched_endpoint_groups>"
      "<element><role_name>X</role_name></element><element><role_name>Y</role_name></element>"
      "<element><role_name>Z</role_name><quorum_count>7</quorum_count></element>"
      "</required_matched_endpoint_groups></availability></datawriter_qos>";
  struct Case {
    const char *body;  // inside availability
    Groups expected;
  };
  const Case cases[] = {
      {"<required_matched_endpoint_groups><element><role_name>A</role_name><quorum_count>2</quorum_count></element>"
       "<element><role_name>B</role_name><quorum_count>LENGTH_UNLIMITED</quorum_count></element>"
       "</required_matched_endpoint_groups>",
       {{"A", 2}, {"B", -1}}},
      {"<required_matched_endpoint_groups><element/><element><quorum_count>3</quorum_count></element>"
       "</required_matched_endpoint_groups>",
       {{"<null>", 3}}},
      // An empty element still drops the inherited list.
      {"<required_matched_endpoint_groups><element></element></required_matched_endpoint_groups>", {}},
      {"<role_name>direct</role_name>", {{"direct", 1}}},
      {"<required_matched_endpoint_groups><role_name>loose</role_name><quorum_count>4</quorum_count>"
       "</required_matched_endpoint_groups>",
       {{"loose", 4}}},
      {"<required_matched_endpoint_groups><element><role_name>first</role_name><role_name>second</role_name>"
       "</element><element><quorum_count>0x10</quorum_count></element></required_matched_endpoint_groups>",
       {{"second", 1}, {"<null>", 16}}},
      // Without any list member the inherited list stays.
      {"<enable_required_subscriptions>true</enable_required_subscriptions>"
       "<required_matched_endpoint_groups></required_matched_endpoint_groups>",
       {{"X", 1}, {"Y", 1}, {"Z", 7}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    ApiLogCapture log;
    DDS_AvailabilityQosPolicy *a =
        policyOf("datawriter_qos", std::string("<availability>") + c.body + "</availability>\n", base);
    ASSERT_NE(a, nullptr) << log.text();
    EXPECT_EQ(groupsOf(*a), c.expected);
    release();
  }
}

TEST_F(XmlQosAvailability, WaitingTimes) {
  const std::string base =
      "<datareader_qos><availability>"
      "<max_data_availability_waiting_time><sec>10</sec><nanosec>11</nanosec></max_data_availability_waiting_time>"
      "<max_endpoint_availability_waiting_time><sec>12</sec><nanosec>13</nanosec>"
      "</max_endpoint_availability_waiting_time></availability></datareader_qos>";
  struct Case {
    const char *body;
    DDS_Duration_t data;
    DDS_Duration_t endpoint;
  };
  const Case cases[] = {
      {"<max_endpoint_availability_waiting_time><sec>5</sec></max_endpoint_availability_waiting_time>",
       {10, 11},
       {5, 13}},
      {"<MAX_DATA_AVAILABILITY_WAITING_TIME><nanosec>DURATION_INFINITE_NSEC</nanosec>"
       "</MAX_DATA_AVAILABILITY_WAITING_TIME>",
       {10, 2147483647},
       {12, 13}},
      {"<max_data_availability_waiting_time><sec>DURATION_INFINITE_SEC</sec></max_data_availability_waiting_time>"
       "<max_endpoint_availability_waiting_time><nanosec>0x10</nanosec></max_endpoint_availability_waiting_time>",
       {2147483647, 11},
       {12, 16}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    ApiLogCapture log;
    DDS_AvailabilityQosPolicy *a =
        policyOf("datareader_qos", std::string("<availability>") + c.body + "</availability>\n", base);
    ASSERT_NE(a, nullptr) << log.text();
    EXPECT_EQ(a->max_data_availability_waiting_time.sec, c.data.sec);
    EXPECT_EQ(a->max_data_availability_waiting_time.nanosec, c.data.nanosec);
    EXPECT_EQ(a->max_endpoint_availability_waiting_time.sec, c.endpoint.sec);
    EXPECT_EQ(a->max_endpoint_availability_waiting_time.nanosec, c.endpoint.nanosec);
    EXPECT_EQ(a->required_matched_endpoint_groups.length(), 0);
    release();
  }
}

TEST_F(XmlQosAvailability, RefusalsNameTheirLine) {
  struct Row {
    const char *body;  // the availability element opens on line 5
    const char *message;
  };
  const Row rows[] = {
      {"<availability>\n<sec>1</sec>\n</availability>\n", "!precondition: self->_depth < 2"},
      {"<availability>\n<nanosec>1</nanosec>\n</availability>\n", "!precondition: self->_depth < 2"},
      {"<availability>\n<required_matched_endpoint_groups>\n<sec>1</sec>\n</required_matched_endpoint_groups>\n"
       "</availability>\n",
       "Parse error at line 7: field does not exist in qos policy"},
      {"<availability>\n<max_blocking_time><nanosec>1</nanosec></max_blocking_time>\n</availability>\n",
       "Parse error at line 6: field does not exist in qos policy"},
      {"<availability>\n\n<enable_required_subscriptions>on</enable_required_subscriptions>\n</availability>\n",
       "Parse error at line 7: boolean expected"},
      {"<availability>\n<max_data_availability_waiting_time><sec>soon</sec></max_data_availability_waiting_time>\n"
       "</availability>\n",
       "Parse error at line 6: integer expected"},
      {"<availability>\n<required_matched_endpoint_groups><element>\n<quorum_count>all</quorum_count>\n"
       "</element></required_matched_endpoint_groups>\n</availability>\n",
       "Parse error at line 7: integer expected"},
  };
  for (const char *kindTag : kKindTags) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(kindTag) + ": " + row.body);
      EXPECT_TRUE(refused(document(std::string("<") + kindTag + ">\n" + row.body + "</" + kindTag + ">\n"),
                          row.message));
    }
  }
}

// Every allocation of a parse that rebuilds a list over a base fails once: the parse then fails
// cleanly and returns every block; the list's own failures are reported as internal errors.
TEST_F(XmlQosAvailability, AFailedAllocationAnywhereLeavesNothingBehind) {
  const std::string text = document(
      "<datawriter_qos><availability><required_matched_endpoint_groups>"
      "<element><role_name>A</role_name><quorum_count>2</quorum_count></element>"
      "<element><role_name>B</role_name></element><element><quorum_count>4</quorum_count></element>"
      "</required_matched_endpoint_groups></availability></datawriter_qos>\n",
      "<datawriter_qos><availability><required_matched_endpoint_groups>"
      "<element><role_name>X</role_name></element></required_matched_endpoint_groups></availability>"
      "</datawriter_qos>");
  ApiLogCapture log;
  int failures = 0;
  for (int64_t countdown = 0; countdown < 10000; ++countdown) {
    const int64_t before = korvane::test::heapBlocksInUse();
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_XMLObject *root = korvane::test::XmlQosParser_parseString(parser_, text.c_str());
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (root != nullptr) {
      if (!injected) {
        DDS_XMLObject *profile = korvane::test::XmlQosParser_lookup(root, "L::P");
        ASSERT_NE(profile, nullptr);
        auto *qos = reinterpret_cast<DDS_XMLQos *>(QEXXMLObject_getFirstChildWithTag(profile, "datawriter_qos"));
        ASSERT_NE(qos, nullptr);
        EXPECT_EQ(groupsOf(DDS_XMLDataWriterQos_get_dds_qos(qos)->availability),
                  (Groups{{"A", 2}, {"B", 1}, {"<null>", 4}}));
      }
      korvane::test::XmlQosParser_freeTree(parser_, root);
      EXPECT_EQ(korvane::test::heapBlocksInUse(), before);
      if (!injected) break;
      continue;
    }
    ++failures;
    EXPECT_TRUE(injected) << "only an injected failure fails the parse";
    EXPECT_EQ(korvane::test::heapBlocksInUse(), before) << "countdown " << countdown;
  }
  EXPECT_GT(failures, 5);
  EXPECT_TRUE(log.contains("DDS_XMLQos_onEndAvailabilityElement:Internal error while parsing line 5: "
                           "failed to ensure sequence length"))
      << log.text();
  EXPECT_TRUE(log.contains("DDS_XMLQos_onEndAvailabilityElement:Internal error while parsing line 5: duplicate string"))
      << log.text();
}

// Called as the end-tag reader calls it: a waiting time refused is not stored, even after an
// earlier refusal; a quorum count is converted in place; other kinds are refused.
TEST(XmlQosAvailabilityHandler, DirectCalls) {
  QosRecord writer(DDS_XML_DATAWRITER_QOS);
  DDS_AvailabilityQosPolicy &a = writer->qos.writer.availability;
  a.max_data_availability_waiting_time = {3, 4};
  writer.setMemberKind(2, DDS_XMLQos_MEMBER_MAX_DATA_AVAILABILITY_WAITING_TIME);
  writer->_depth = 2;
  DDS_XMLContext context{};
  {
    ApiLogCapture log;
    DDS_XMLQos_onEndAvailabilityElement(writer.get(), "sec", "x", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains("integer expected")) << log.text();
    DDS_XMLQos_onEndAvailabilityElement(writer.get(), "nanosec", "y", &context);
    EXPECT_EQ(a.max_data_availability_waiting_time.sec, 3);
    EXPECT_EQ(a.max_data_availability_waiting_time.nanosec, 4u);
  }
  const DDS_XMLQosKind others[] = {DDS_XML_PARTICIPANT_QOS, DDS_XML_TOPIC_QOS, DDS_XML_PUBLISHER_QOS,
                                   DDS_XML_SUBSCRIBER_QOS};
  for (DDS_XMLQosKind kind : others) {
    SCOPED_TRACE(kind);
    QosRecord record(kind);
    DDS_XMLContext other{};
    ApiLogCapture log;
    DDS_XMLQos_onEndAvailabilityElement(record.get(), "role_name", "A", &other);
    EXPECT_EQ(other.error, 1);
    EXPECT_TRUE(log.contains("!precondition: availability == ((void *)0)")) << log.text();
  }
}

}  // namespace
