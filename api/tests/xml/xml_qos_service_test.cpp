// The readers of service, the subscriber protocol, the time-based filter and the reserved port
// mask: member tables, mask names and refusals, called as the end-tag reader and the wire protocol
// reader call them and through whole documents.
#include <gtest/gtest.h>

#include <string>

#include "api/qos/datareader_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_service_elements.h"
#include "platform/heap.h"
#include "xml/object.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

using Handler = void (*)(DDS_XMLQos *, const char *, const char *, DDS_XMLContext *);

TEST(XmlQosService, Kinds) {
  struct Row {
    const char *tag;
    const char *text;
    DDS_ServiceQosPolicyKind expected;
    bool refused;
  };
  const Row rows[] = {
      {"kind", "no_service_qos", DDS_NO_SERVICE_QOS, false},
      {"kind", "DDS_BRELVAN_SERVICE_QOS", DDS_PERSISTENCE_SERVICE_QOS, false},
      {"KIND", "sotrim_service_qos", DDS_SOTRIM_SERVICE_QOS, false},
      {"kind", "DDS_KAVELD_SERVICE_QOS", DDS_KAVELD_SERVICE_QOS, false},
      {"kind", "Dunmar_Service_Qos", DDS_DUNMAR_SERVICE_QOS, false},
      {"kind", "FENTORI_SERVICE_QOS", DDS_FENTORI_SERVICE_QOS, false},
      {"kind", "DDS_HOLVEK_SERVICE_QOS", DDS_HOLVEK_SERVICE_QOS, false},
      {"kind", "3", DDS_SOTRIM_SERVICE_QOS, true},
      {"kind", "HOLVEK", DDS_SOTRIM_SERVICE_QOS, true},
      {"kind", "", DDS_SOTRIM_SERVICE_QOS, true},
      // The closing of the element itself, and any other tag, change nothing.
      {"service", "HOLVEK_SERVICE_QOS", DDS_SOTRIM_SERVICE_QOS, false},
  };
  for (DDS_XMLQosKind kind : {DDS_XML_DATAWRITER_QOS, DDS_XML_DATAREADER_QOS}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(row.tag) + "=" + row.text + " kind " + std::to_string(kind));
      QosRecord record(kind);
      DDS_ServiceQosPolicy &service =
          kind == DDS_XML_DATAWRITER_QOS ? record->qos.writer.service : record->qos.reader.service;
      service.kind = DDS_SOTRIM_SERVICE_QOS;
      DDS_XMLContext context{};
      ApiLogCapture log;
      DDS_XMLQos_onEndServiceElement(record.get(), row.tag, row.text, &context);
      EXPECT_EQ(service.kind, row.expected);
      EXPECT_EQ(context.error, row.refused ? 1 : 0);
      EXPECT_EQ(log.count("The value associated to the tag 'kind' is not valid"), row.refused ? 1 : 0);
    }
  }
}

TEST(XmlQosSubscriberProtocol, VendorSpecificEntity) {
  struct Row {
    const char *tag;
    const char *text;
    DDS_Boolean initial;
    DDS_Boolean expected;
    bool refused;
  };
  const Row rows[] = {
      {"vendor_specific_entity", "no", DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE, false},
      {"Vendor_Specific_Entity", "TRUE", DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, false},
      {"vendor_specific_entity", "2", DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, true},
      {"kind", "false", DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    QosRecord record(DDS_XML_SUBSCRIBER_QOS);
    record->qos.subscriber.protocol.vendor_specific_entity = row.initial;
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndSubscriberProtocolElement(record.get(), row.tag, row.text, &context);
    EXPECT_EQ(record->qos.subscriber.protocol.vendor_specific_entity, row.expected);
    EXPECT_EQ(context.error, row.refused ? 1 : 0);
    EXPECT_EQ(log.count("Parse error: boolean expected"), row.refused ? 1 : 0);
  }
}

TEST(XmlQosTimeBasedFilter, SecondsAndNanoseconds) {
  QosRecord record(DDS_XML_DATAREADER_QOS);
  DDS_Duration_t &separation = record->qos.reader.time_based_filter.minimum_separation;
  DDS_XMLContext context{};
  record->_depth = 2;
  DDS_XMLQos_onEndTimeBasedFilterElement(record.get(), "sec", "0", &context);
  DDS_XMLQos_onEndTimeBasedFilterElement(record.get(), "NANOSEC", "100000000", &context);
  EXPECT_EQ(separation.sec, 0);
  EXPECT_EQ(separation.nanosec, 100000000u);
  // The enclosing element is not examined.
  record->_depth = 1;
  DDS_XMLQos_onEndTimeBasedFilterElement(record.get(), "sec", "7", &context);
  EXPECT_EQ(separation.sec, 7);
  DDS_XMLQos_onEndTimeBasedFilterElement(record.get(), "nanosec", "DURATION_ZERO_NSEC", &context);
  EXPECT_EQ(separation.nanosec, 0u);
  DDS_XMLQos_onEndTimeBasedFilterElement(record.get(), "minimum_separation", "", &context);
  EXPECT_EQ(separation.sec, 7);
  EXPECT_EQ(context.error, 0);

  ApiLogCapture log;
  DDS_XMLQos_onEndTimeBasedFilterElement(record.get(), "sec", "soon", &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_EQ(log.count("Parse error: integer expected"), 1) << log.text();
  EXPECT_EQ(separation.sec, 0);
}

TEST(XmlQosService, KindWithoutThePolicyIsAPrecondition) {
  struct Row {
    Handler handler;
    DDS_XMLQosKind kind;
    const char *expression;
  };
  const Row rows[] = {
      {&DDS_XMLQos_onEndServiceElement, DDS_XML_TOPIC_QOS, "service == ((void *)0)"},
      {&DDS_XMLQos_onEndServiceElement, DDS_XML_PARTICIPANT_QOS, "service == ((void *)0)"},
      {&DDS_XMLQos_onEndSubscriberProtocolElement, DDS_XML_PUBLISHER_QOS, "protocol == ((void *)0)"},
      {&DDS_XMLQos_onEndTimeBasedFilterElement, DDS_XML_DATAWRITER_QOS, "timeBasedFilter == ((void *)0)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.expression);
    QosRecord record(row.kind);
    DDS_XMLContext context{};
    ApiLogCapture log;
    row.handler(record.get(), "kind", "1", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_EQ(log.count(std::string("!precondition: ") + row.expression), 1) << log.text();
  }
}

TEST(XmlQosReservedPortMask, Names) {
  constexpr DDS_UnsignedLong kBefore = 0x40u;
  struct Row {
    std::string text;
    DDS_UnsignedLong expected;  // kBefore when refused
    const char *error;          // null: accepted
  };
  const std::string invalid = "The value associated to the tag 'rtps_reserved_port_mask' is not valid";
  const Row rows[] = {
      {"BUILTIN_UNICAST | USER_MULTICAST", 0x9u, nullptr},
      {"MASK_DEFAULT", 0x7u, nullptr},
      {" mask_default|DDS_RTPS_RESERVED_PORT_USER_MULTICAST ", 0xFu, nullptr},
      {"RTPS_RESERVED_PORT_BUILTIN_MULTICAST", 0x2u, nullptr},
      {"DDS_RTPS_RESERVED_PORT_USER_UNICAST", 0x4u, nullptr},
      {"MASK_NONE", 0x0u, nullptr},
      {"MASK_ALL | BUILTIN_UNICAST", 0xFFFFFFFFu, nullptr},
      {"", 0x0u, nullptr},
      {"  \t\n ", 0x0u, nullptr},
      {"BUILTIN_UNICAST|", kBefore, invalid.c_str()},
      {"BUILTIN_UNICAST||USER_UNICAST", kBefore, invalid.c_str()},
      {"|USER_UNICAST", kBefore, invalid.c_str()},
      {"BUILTIN", kBefore, invalid.c_str()},
      {"0x9", kBefore, invalid.c_str()},
      {"USER_UNICAST | MASK_SOME", kBefore, invalid.c_str()},
      {std::string(2048, 'A'), kBefore, "Parse error at line 0: reserved kind mask too long"},
      {"MASK_ALL" + std::string(2047 - 8, ' '), 0xFFFFFFFFu, nullptr},
      {std::string(2047, 'A'), kBefore, invalid.c_str()},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE("'" + row.text.substr(0, 60) + "' of " + std::to_string(row.text.size()));
    QosRecord record(DDS_XML_PARTICIPANT_QOS);
    DDS_UnsignedLong mask = kBefore;
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndRtpsReservedKindMaskElement(record.get(), &mask, "rtps_reserved_port_mask", row.text.c_str(),
                                                &context);
    EXPECT_EQ(mask, row.expected);
    if (row.error == nullptr) {
      EXPECT_EQ(context.error, 0) << log.text();
    } else {
      EXPECT_EQ(context.error, 1);
      EXPECT_EQ(log.count(row.error), 1) << log.text();
      EXPECT_EQ(log.all().size(), 1u) << log.text();
    }
  }
}

class XmlQosServiceDocument : public korvane::test::QosDocumentTest {
 protected:
  // The first element of tag in profile L::P of the last parsed tree, or null.
  DDS_XMLQos *qosOf(const char *tag) { return qosIn("L::P", tag); }
  void parse(const std::string &elements) { load(document(elements)); }
};

TEST_F(XmlQosServiceDocument, EveryMemberOfEachKind) {
  parse(
      "<subscriber_qos><protocol><vendor_specific_entity>true</vendor_specific_entity></protocol>\n"
      "</subscriber_qos>\n"
      "<datawriter_qos><service><kind>DUNMAR_SERVICE_QOS</kind></service></datawriter_qos>\n"
      "<datareader_qos><service><kind>dds_holvek_service_qos</kind></service>\n"
      "  <time_based_filter><minimum_separation><sec>3</sec><nanosec>100000000</nanosec></minimum_separation>\n"
      "  </time_based_filter>\n"
      "</datareader_qos>\n");
  ASSERT_NE(root_, nullptr);

  DDS_XMLQos *subscriber = qosOf("subscriber_qos");
  ASSERT_NE(subscriber, nullptr);
  DDS_SubscriberQos expectedSubscriber;
  DDS_SubscriberQos_initialize(&expectedSubscriber);
  DDS_SubscriberQos_get_defaultI(&expectedSubscriber);
  expectedSubscriber.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  EXPECT_TRUE(DDS_SubscriberQos_equals(&subscriber->qos.subscriber, &expectedSubscriber));
  DDS_SubscriberQos_finalize(&expectedSubscriber);

  DDS_XMLQos *writer = qosOf("datawriter_qos");
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->qos.writer.service.kind, DDS_DUNMAR_SERVICE_QOS);

  DDS_XMLQos *reader = qosOf("datareader_qos");
  ASSERT_NE(reader, nullptr);
  DDS_DataReaderQos expectedReader;
  DDS_DataReaderQos_initialize(&expectedReader);
  DDS_DataReaderQos_get_defaultI(&expectedReader);
  expectedReader.service.kind = DDS_HOLVEK_SERVICE_QOS;
  expectedReader.time_based_filter.minimum_separation = {3, 100000000u};
  EXPECT_TRUE(DDS_DataReaderQos_equals(&reader->qos.reader, &expectedReader));
  DDS_DataReaderQos_finalize(&expectedReader);
}

TEST_F(XmlQosServiceDocument, RefusalCarriesTheLine) {
  ApiLogCapture log;
  parse("<datareader_qos>\n<service>\n<kind>3</kind>\n</service>\n</datareader_qos>\n");
  EXPECT_EQ(root_, nullptr);
  EXPECT_EQ(log.count("Parse error at line 6: The value associated to the tag 'kind' is not valid"), 1)
      << log.text();
}

}  // namespace
