// The dds root's default QoS of each kind, read from the object marked is_default_qos, over the
// test parser's classes.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_qos.h"
#include "platform/heap_monitor.h"

namespace {

using namespace korvane::test;

// Checks which QoS records the dds root hands out as defaults. Each test loads one or more
// documents through the fixture and compares the getters' pointers with the records of elements
// looked up by qualified name. Successive loads go into the same tree, so marks from different
// documents meet on one root, and a rejected document leaves that tree in place. Monitoring is
// switched on during static initialization, before a test takes its block count, because the leak
// check in TearDown rests on it.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

class XmlQosDdsDefaults : public ::testing::Test {
 protected:
  // The baseline is taken before a parser exists, since parsers are created on demand, so their
  // blocks count as well. A failed assertion here skips the test body, but TearDown still runs and
  // finds null parsers.
  void SetUp() override {
    ASSERT_TRUE(g_monitoring);
    blocksBefore_ = heapBlocksInUse();
  }
  // Each tree is freed with the parser that built it, and before that parser is destroyed. The
  // heap comparison comes last, when nothing of the test's own should remain.
  void TearDown() override {
    for (DDS_XMLParser *parser : {parser_, ignoringParser_}) {
      if (parser == nullptr) continue;
      XmlQosParser_freeTree(parser, parser == parser_ ? root_ : ignoringRoot_);
      XmlQosParser_destroy(parser);
    }
    EXPECT_EQ(heapBlocksInUse(), blocksBefore_) << "the trees and the parsers leave no block behind";
  }
  // Passing root_ on makes a second document extend the existing tree, so the tests expect the
  // same dds pointer again. A failed parse leaves root_ as it was, which keeps the earlier tree
  // available for lookups and for TearDown. Null means that no parser was created, the parse
  // failed or the root is no dds root.
  DDS_XMLDds *load(const std::string &document) {
    if (parser_ == nullptr) parser_ = XmlQosParser_create();
    if (parser_ == nullptr) return nullptr;
    DDS_XMLObject *root = XmlQosParser_parseString(parser_, document.c_str(), root_);
    if (root != nullptr) root_ = root;
    return root == nullptr ? nullptr : DDS_XMLDds_narrowI(root);
  }
  // The cast is unchecked, so the name has to be that of a QoS element such as "L::P::any", not of
  // a profile or library.
  DDS_XMLQos *element(const char *qualifiedName) {
    return reinterpret_cast<DDS_XMLQos *>(XmlQosParser_lookup(root_, qualifiedName));
  }

  DDS_XMLParser *parser_ = nullptr;
  DDS_XMLObject *root_ = nullptr;
  // A second parser and tree kept apart from the first pair, so that TearDown can match each root
  // with its own parser.
  DDS_XMLParser *ignoringParser_ = nullptr;
  DDS_XMLObject *ignoringRoot_ = nullptr;
  int64_t blocksBefore_ = 0;
};

// Makes exactly seven getter calls, and ANullRootIsAPrecondition counts one log message for each.
// Adding or removing a call here changes that number.
void expectNoDefaults(DDS_XMLDds *dds) {
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantQos(dds), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultTopicQos(dds, "T"), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultTopicQos(dds, nullptr), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultPublisherQos(dds), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultSubscriberQos(dds), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultDatawriterQos(dds, "T"), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultDatareaderQos(dds, nullptr), nullptr);
}

// The profile does hold a writer and a participant element, so null comes from the absence of a
// mark and not from an empty tree.
TEST_F(XmlQosDdsDefaults, WithoutAMarkEveryGetterAnswersNull) {
  DDS_XMLDds *dds = load(
      "<dds><qos_library name=\"L\"><qos_profile name=\"P\"><datawriter_qos/><participant_qos/></qos_profile>"
      "</qos_library></dds>");
  ASSERT_NE(dds, nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), nullptr);
  expectNoDefaults(dds);
}

// A marked profile answers with its own elements (by topic where the kind takes one) and says
// null where only the parser's built-in default would answer.
TEST_F(XmlQosDdsDefaults, AMarkedProfileAnswersWithItsElementsAndNullForTheBuiltinDefault) {
  DDS_XMLDds *dds = load(
      "<dds><qos_library name=\"L\"><qos_profile name=\"P\" is_default_qos=\"true\">"
      "<datawriter_qos name=\"sensors\" topic_filter=\"Sensor*\"/><datawriter_qos name=\"any\"/>"
      "<topic_qos name=\"t\"/><subscriber_qos name=\"s\"/>"
      "</qos_profile></qos_library></dds>");
  ASSERT_NE(dds, nullptr);
  ASSERT_EQ(DDS_XMLDds_getDefaultQosObject(dds), XmlQosParser_lookup(root_, "L::P"));
  // "SensorA" matches the filter "Sensor*" and gets the first element. "Alarm" does not match and
  // falls to the element without a filter, as does a null topic.
  EXPECT_EQ(DDS_XMLDds_getDefaultDatawriterQos(dds, "SensorA"), DDS_XMLDataWriterQos_get_dds_qos(element("L::P::sensors")));
  EXPECT_EQ(DDS_XMLDds_getDefaultDatawriterQos(dds, "Alarm"), DDS_XMLDataWriterQos_get_dds_qos(element("L::P::any")));
  EXPECT_EQ(DDS_XMLDds_getDefaultDatawriterQos(dds, nullptr), DDS_XMLDataWriterQos_get_dds_qos(element("L::P::any")));
  EXPECT_EQ(DDS_XMLDds_getDefaultTopicQos(dds, "X"), DDS_XMLTopicQos_get_dds_qos(element("L::P::t")));
  EXPECT_EQ(DDS_XMLDds_getDefaultSubscriberQos(dds), DDS_XMLSubscriberQos_get_dds_qos(element("L::P::s")));
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantQos(dds), nullptr) << "no participant_qos and no base";
  EXPECT_EQ(DDS_XMLDds_getDefaultPublisherQos(dds), nullptr);
  // The writer elements would match this topic, but a reader is asked for, and the profile and its
  // kinds do not stand in for one another.
  EXPECT_EQ(DDS_XMLDds_getDefaultDatareaderQos(dds, "SensorA"), nullptr);
}

// P is marked but empty, so the reader QoS has to come from its base B. The mark is written as "1"
// here, which counts like "true".
TEST_F(XmlQosDdsDefaults, AMarkedProfileAnswersThroughItsBase) {
  DDS_XMLDds *dds = load(
      "<dds><qos_library name=\"L\"><qos_profile name=\"B\"><datareader_qos name=\"r\"/></qos_profile>"
      "<qos_profile name=\"P\" base_name=\"B\" is_default_qos=\"1\"/></qos_library></dds>");
  ASSERT_NE(dds, nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultDatareaderQos(dds, "T"), DDS_XMLDataReaderQos_get_dds_qos(element("L::B::r")));
  EXPECT_EQ(DDS_XMLDds_getDefaultDatawriterQos(dds, "T"), nullptr);
}

// A QoS element marked directly is the default of its kind for every topic, whatever its filter.
TEST_F(XmlQosDdsDefaults, AMarkedQosElementAnswersForItsKindOnly) {
  DDS_XMLDds *dds = load(
      "<dds><qos_library name=\"L\"><qos_profile name=\"P\">"
      "<datawriter_qos name=\"w\" topic_filter=\"Only*\"/>"
      "</qos_profile></qos_library></dds>");
  ASSERT_NE(dds, nullptr);
  // The element's own mark is read by the QoS element; here the root is marked directly.
  DDS_XMLDds_setDefaultQosProfileI(root_, XmlQosParser_lookup(root_, "L::P::w"));
  ASSERT_EQ(DDS_XMLDds_getDefaultQosObject(dds), XmlQosParser_lookup(root_, "L::P::w"));
  // Fetched once and required to be non-null, so that the comparisons below cannot succeed by
  // matching null with null.
  const DDS_DataWriterQos *writer = DDS_XMLDataWriterQos_get_dds_qos(element("L::P::w"));
  ASSERT_NE(writer, nullptr);
  // "Other" does not match the filter "Only*", yet the marked element still answers.
  EXPECT_EQ(DDS_XMLDds_getDefaultDatawriterQos(dds, "Other"), writer);
  EXPECT_EQ(DDS_XMLDds_getDefaultDatawriterQos(dds, nullptr), writer);
  EXPECT_EQ(DDS_XMLDds_getDefaultDatareaderQos(dds, "Other"), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultTopicQos(dds, "Other"), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantQos(dds), nullptr);

  // A later document's element that carries the mark itself, directly in a library.
  ASSERT_EQ(load("<dds><qos_library name=\"M\"><datareader_qos name=\"r\" is_default_qos=\"true\"/>"
                 "</qos_library></dds>"),
            dds);
  ASSERT_EQ(DDS_XMLDds_getDefaultQosObject(dds), XmlQosParser_lookup(root_, "M::r"));
  EXPECT_EQ(DDS_XMLDds_getDefaultDatareaderQos(dds, "Any"), DDS_XMLDataReaderQos_get_dds_qos(element("M::r")));
  // The mark on M::r has replaced the one on L::P::w, so the writer getter that answered above now
  // gives null although that element is still in the tree.
  EXPECT_EQ(DDS_XMLDds_getDefaultDatawriterQos(dds, "Any"), nullptr);
}

TEST_F(XmlQosDdsDefaults, TheLaterMarkWinsAcrossDocumentsAndSurvivesAFailedOne) {
  DDS_XMLDds *dds = load(
      "<dds><qos_library name=\"L\"><qos_profile name=\"A\" is_default_qos=\"true\"><publisher_qos name=\"p\"/>"
      "</qos_profile></qos_library></dds>");
  ASSERT_NE(dds, nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultPublisherQos(dds), DDS_XMLPublisherQos_get_dds_qos(element("L::A::p")));
  // B carries both marks, so one load moves the default QoS object from A to B and sets the
  // participant factory object too.
  ASSERT_EQ(load("<dds><qos_library name=\"M\"><qos_profile name=\"B\" is_default_qos=\"true\""
                 " is_default_participant_factory_profile=\"true\"><publisher_qos name=\"p\"/>"
                 "</qos_profile></qos_library></dds>"),
            dds);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), XmlQosParser_lookup(root_, "M::B"));
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(dds), XmlQosParser_lookup(root_, "M::B"));
  EXPECT_EQ(DDS_XMLDds_getDefaultPublisherQos(dds), DDS_XMLPublisherQos_get_dds_qos(element("M::B::p")));

  ApiLogCapture log;
  EXPECT_EQ(load("<dds><qos_library name=\"N\">\n<qos_profile name=\"C\" is_default_qos=\"maybe\"/>"
                 "</qos_library></dds>"),
            nullptr);
  EXPECT_TRUE(log.contains("line 2")) << log.text();
  // The failed load must leave the marks of the earlier documents alone: B stays the default and
  // nothing points to the refused profile C.
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), XmlQosParser_lookup(root_, "M::B"));
  EXPECT_EQ(DDS_XMLDds_getDefaultPublisherQos(dds), DDS_XMLPublisherQos_get_dds_qos(element("M::B::p")));
}

TEST_F(XmlQosDdsDefaults, AParserThatIgnoresMarksKeepsNone) {
  // The argument true makes a parser that disregards the marks. The document below carries both
  // marks and a participant element, so only the ignored marks can explain the null answers.
  ignoringParser_ = XmlQosParser_create(true);
  ASSERT_NE(ignoringParser_, nullptr);
  ignoringRoot_ = XmlQosParser_parseString(
      ignoringParser_,
      "<dds><qos_library name=\"L\"><qos_profile name=\"P\" is_default_qos=\"true\""
      " is_default_participant_factory_profile=\"true\"><participant_qos/></qos_profile></qos_library></dds>");
  ASSERT_NE(ignoringRoot_, nullptr);
  DDS_XMLDds *dds = DDS_XMLDds_narrowI(ignoringRoot_);
  ASSERT_NE(dds, nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(dds), nullptr);
  expectNoDefaults(dds);
}

// No document is loaded, so no parser is created. Every getter called with the null root has to
// return null and log the precondition once, which makes seven messages.
TEST_F(XmlQosDdsDefaults, ANullRootIsAPrecondition) {
  ApiLogCapture log;
  expectNoDefaults(nullptr);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 7) << log.text();
}

}  // namespace
