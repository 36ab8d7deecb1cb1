// Application documents read by the configuration parser with its built-in document type
// definition: the topics, groups, writers and readers that entity creation reads afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_endpoint_config.h"
#include "api/xml/xml_parser.h"
#include "api/xml/xml_participant_config.h"
#include "api/xml/xml_topic_config.h"
#include "korvane/dds_xml_object.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace {

using korvane::test::ApiLogCapture;

using korvane::test::heapBlocksInUse;

// Runs while the globals are initialized, ahead of the test bodies, so both block counts a test
// compares come from a monitored heap. Anything but 1 from the call makes SetUp fail at its first
// check.
const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

// The three history depths all differ (8 in the default profile, 3 on the topic, 5 on the writer),
// so a depth read back tells which element supplied it. The raw string starts right at the XML
// declaration because XML allows nothing before it, not even a newline.
const char kDocument[] = R"(<?xml version="1.0"?>
<dds>
  <qos_library name="Q">
    <qos_profile name="Def" is_default_qos="true">
      <datareader_qos topic_filter="Square"><history><depth>8</depth></history></datareader_qos>
    </qos_profile>
  </qos_library>
  <types><struct name="ShapeType"><member name="x" type="int32"/></struct></types>
  <domain_library name="DL">
    <domain name="D" domain_id="4">
      <register_type name="Shape" type_ref="ShapeType"/>
      <topic name="Circle" register_type_ref="Shape"/>
    </domain>
  </domain_library>
  <domain_participant_library name="PL">
    <domain_participant name="P" domain_ref="DL::D">
      <topic name="T1" register_type_ref="Shape">
        <registered_name>Square</registered_name>
        <topic_qos><history><depth>3</depth></history></topic_qos>
      </topic>
      <publisher name="Pub" multiplicity="0x3">
        <data_writer name="W" topic_ref="Circle" multiplicity="2">
          <datawriter_qos><history><depth>5</depth></history></datawriter_qos>
        </data_writer>
      </publisher>
      <subscriber name="Sub">
        <data_reader name="R" topic_ref="T1">
          <filter name="f" kind="builtin.stringMatch">
            <expression>a*</expression>
            <parameter_list><param>p0</param><param>p1</param></parameter_list>
          </filter>
        </data_reader>
      </subscriber>
    </domain_participant>
  </domain_participant_library>
</dds>
)";

// Each test gets a parser of its own and at most one tree, held in root_. The heap count from
// before the parser existed must be reached again once tree and parser are gone, so each test here
// is also a leak check.
class XmlConfigApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, but TearDown still runs; that is why TearDown
    // tests both pointers for null.
    ASSERT_TRUE(g_heapMonitoring);
    // Taken before the parser is made, so that the parser's own blocks are part of what must be
    // returned.
    before_ = heapBlocksInUse();
    parser_ = DDS_XMLParser_new(0);
    ASSERT_NE(nullptr, parser_);
  }
  void TearDown() override {
    // The tree goes first, because freeing it takes the parser as an argument. The count is read
    // only after both are gone.
    if (root_ != nullptr) DDS_XMLParser_freeDOM(parser_, root_);
    if (parser_ != nullptr) DDS_XMLParser_delete(parser_);
    EXPECT_EQ(before_, heapBlocksInUse());
  }
  // Parses the text as an array of one piece and hands the current root_ back to the parser. A
  // failed parse returns null and leaves root_ as it was, so a tree from an earlier call is still
  // freed; callers must judge success by the return value, not by root_.
  DDS_XMLObject *parse(const std::string &text) {
    const char *pieces[] = {text.c_str()};
    DDS_XMLObject *result = DDS_XMLParser_parse_from_string(parser_, nullptr, 0, pieces, 1, root_);
    if (result != nullptr) root_ = result;
    return result;
  }
  // Names are qualified from the library down, as in "PL::P::Pub::W". Before the first successful
  // parse the answer is null, without calling into the parser.
  DDS_XMLObject *lookup(const char *name) { return root_ == nullptr ? nullptr : DDS_XMLObject_lookup(root_, name); }

  int64_t before_ = 0;
  DDS_XMLParser *parser_ = nullptr;
  // Non-null means TearDown will free it, so a test that frees the tree itself has to reset this
  // to null.
  DDS_XMLObject *root_ = nullptr;
};

// Building a std::string from a null pointer is undefined, so null becomes "(null)" and shows up
// as an ordinary mismatch.
std::string str(const char *text) { return text == nullptr ? "(null)" : text; }

TEST_F(XmlConfigApplicationTest, ParsedObjectsAnswerTheirAccessors) {
  ASSERT_NE(nullptr, parse(kDocument));
  DDS_XMLTopic *topic = DDS_XMLTopic_narrow(lookup("PL::P::T1"));
  DDS_XMLPublisher *pub = DDS_XMLPublisher_narrow(lookup("PL::P::Pub"));
  DDS_XMLSubscriber *sub = DDS_XMLSubscriber_narrow(lookup("PL::P::Sub"));
  DDS_XMLDataWriter *writer = DDS_XMLDataWriter_narrow(lookup("PL::P::Pub::W"));
  DDS_XMLDataReader *reader = DDS_XMLDataReader_narrow(lookup("PL::P::Sub::R"));
  // All five are checked together before the first accessor gets one of them.
  ASSERT_TRUE(topic != nullptr && pub != nullptr && sub != nullptr && writer != nullptr && reader != nullptr);

  // The registered_name element wins over the name attribute: the element is called T1, the topic
  // Square.
  EXPECT_EQ("Square", str(DDS_XMLTopic_get_topic_name(topic)));
  EXPECT_EQ("Shape", str(DDS_XMLTopic_get_xml_register_type_name(topic)));
  // Multiplicity accepts hexadecimal, 0x3 giving 3, and is 1 for the subscriber, which states
  // none.
  EXPECT_EQ(3, DDS_XMLPublisher_get_multiplicity(pub));
  EXPECT_EQ(1, DDS_XMLSubscriber_get_multiplicity(sub));
  EXPECT_EQ(2u, DDS_XMLDataWriter_get_multiplicity(writer));
  EXPECT_EQ(writer, DDS_XMLPublisher_get_first_xml_datawriter(pub));
  EXPECT_EQ(reader, DDS_XMLSubscriber_getXmlDataReader(sub, "R"));
  // The reader sits inside Sub, so the answer has to pass over the subscriber to reach participant
  // P.
  EXPECT_EQ(lookup("PL::P"), reinterpret_cast<DDS_XMLObject *>(DDS_XMLDataReader_get_parent_xml_participant(reader)));

  EXPECT_TRUE(DDS_XmlDataReader_has_filter(reader));
  // The built-in kind is reported under another name than the document's "builtin.stringMatch".
  // The filtered topic's name joins topic_ref and the filter's name, T1 and f, and does not use
  // the registered name Square.
  EXPECT_EQ("DDSSTRINGMATCH", str(DDS_XmlDataReader_get_filter_name(reader)));
  EXPECT_EQ("T1::f", str(DDS_XmlDataReader_get_filtered_topic_name(reader)));
  EXPECT_EQ("a*", str(DDS_XmlDataReader_get_filter_expression(reader)));
  // The length is asserted first because the next line takes a reference to index 1, the second
  // parameter.
  ASSERT_EQ(2, DDS_StringSeq_get_length(DDS_XmlDataReader_get_filter_parameters(reader)));
  EXPECT_EQ("p1", str(*DDS_StringSeq_get_reference(DDS_XmlDataReader_get_filter_parameters(reader), 1)));

  DDS_TopicQos topicQos;
  DDS_DataWriterQos writerQos;
  DDS_DataReaderQos readerQos;
  // The getters fill structures that must already be initialized; each is finalized at the end,
  // before TearDown counts blocks.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TopicQos_initialize(&topicQos));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriterQos_initialize(&writerQos));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&readerQos));
  ApiLogCapture log;
  EXPECT_TRUE(DDS_XMLTopic_get_topic_qos(topic, &topicQos));
  EXPECT_TRUE(DDS_XMLDataWriter_get_datawriter_qos(writer, &writerQos));
  EXPECT_EQ(3, topicQos.history.depth);
  EXPECT_EQ(5, writerQos.history.depth);
  // Has to come before the reader's QoS is read, since that call logs this very text. Topic and
  // writer carry QoS of their own and need no default.
  EXPECT_FALSE(log.contains("Default QoS profile")) << log.text();
  // The reader's topic is Square: the document's default profile answers for it.
  EXPECT_TRUE(DDS_XMLDataReader_get_datareader_qos(reader, &readerQos));
  EXPECT_EQ(8, readerQos.history.depth);
  EXPECT_TRUE(log.contains(
      "DDS_XMLDataReader_get_datareader_qos: Default QoS profile will be used for entity ::PL::P::Sub::R"))
      << log.text();
  DDS_TopicQos_finalize(&topicQos);
  DDS_DataWriterQos_finalize(&writerQos);
  DDS_DataReaderQos_finalize(&readerQos);
}

TEST_F(XmlConfigApplicationTest, CheckedAgainstTheDefinition) {
  const std::string head = R"(<dds>
<domain_library name="DL"><domain name="D"><register_type name="S" type_ref="X"/>
<topic name="C" register_type_ref="S"/></domain></domain_library>
<domain_participant_library name="PL"><domain_participant name="P" domain_ref="DL::D">
)";
  const std::string tail = "\n</domain_participant></domain_participant_library>\n</dds>\n";
  // Two cases are accepted and three refused: a missing required attribute on a topic and on a
  // reader, and a writer placed inside a subscriber.
  const struct {
    const char *body;
    const char *message;  // null: accepted
  } kCases[] = {
      {R"(<topic name="T" register_type_ref="S"><registered_name>A</registered_name></topic>)", nullptr},
      {R"(<topic name="T"/>)", "Parse error at line 5: Attribute 'register_type_ref' is required"},
      {R"(<data_reader name="R"/>)", "Parse error at line 5: Attribute 'topic_ref' is required"},
      {R"(<subscriber name="S"><data_writer name="W" topic_ref="C"/></subscriber>)",
       "Parse error at line 5: Unexpected tag 'data_writer'"},
      {R"(<data_reader name="R" topic_ref="C"><filter kind="builtin.sql"><expression>x=1</expression>
<parameter_list><param>1</param></parameter_list></filter><datareader_qos/></data_reader>)",
       nullptr},
  };
  // One parser serves all cases, so the last document also shows that it still accepts input after
  // three failed parses.
  for (const auto &c : kCases) {
    ApiLogCapture log;
    DDS_XMLObject *result = parse(head + c.body + tail);
    EXPECT_EQ(c.message == nullptr, result != nullptr) << c.body << "\n" << log.text();
    if (c.message != nullptr) {
      EXPECT_TRUE(log.contains(c.message)) << c.body << "\n" << log.text();
    }
    // Dropping the tree after each case lets the next parse start from a null root, and the reset
    // keeps TearDown from freeing the same tree twice.
    if (root_ != nullptr) {
      DDS_XMLParser_freeDOM(parser_, root_);
      root_ = nullptr;
    }
  }
}

}  // namespace
