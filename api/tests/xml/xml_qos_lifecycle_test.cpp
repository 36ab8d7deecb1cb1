// The readers of the data, topic protocol, topic-query dispatch, type consistency, type support and
// writer data lifecycle elements: called as the end-tag reader calls them, and from documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_wire_lifecycle.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_topic_qos.h"
#include "platform/heap.h"
#include "xml/object.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

using Handler = void (*)(DDS_XMLQos *, const char *, const char *, DDS_XMLContext *);

// The member kind a test records for an enclosing autopurge_disposed_instances_delay element. With
// it recorded, a closing sec or nanosec must land in that duration of the policy.
constexpr int32_t kDisposedInstancesDelay = 25;
// The same for the unregistered instances delay. Together with the constant above it covers the
// two durations the writer data lifecycle policy holds.
constexpr int32_t kUnregisteredInstancesDelay = 85;
constexpr int32_t kOtherKind = 24;  // autopurge_disposed_samples_delay, a reader's delay

// Copies the octets into a vector of int, so that a failed comparison prints numbers instead of
// characters. An empty sequence gives an empty vector, which is how the rows below express an
// emptied list.
std::vector<int> octetsOf(DDS_OctetSeq *seq) {
  std::vector<int> out;
  for (DDS_Long i = 0; i < DDS_OctetSeq_get_length(seq); ++i) {
    out.push_back(*DDS_OctetSeq_get_reference(seq, i));
  }
  return out;
}

// user_data of the three kinds and topic_data: the octet list replaces the sequence; other tags
// and a refused list leave it as it was.
TEST(XmlQosLifecycle, DataOctets) {
  // One QoS kind together with the handler that reads its octets. Participant, writer and reader
  // share the user data handler, while the topic has one of its own.
  struct Target {
    DDS_XMLQosKind kind;
    Handler handler;
  };
  const Target targets[] = {
      {DDS_XML_PARTICIPANT_QOS, DDS_XMLQos_onEndUserDataElement},
      {DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndUserDataElement},
      {DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndUserDataElement},
      {DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndTopicDataElement},
  };
  // One text for the value tag, with the octets that must be in the sequence afterwards and the
  // message expected on refusal.
  struct Row {
    const char *text;
    std::vector<int> octets;  // after the row, starting from {9}
    const char *error;        // null: accepted
  };
  // A single run of 2048 digits without a comma. The refusal expected for it is the one about
  // length, not the one about a bad integer.
  const std::string tooLong(2048, '1');
  // Numbers outside 0 to 255 are accepted and only their low eight bits are kept: 256 becomes 0,
  // -1 becomes 255 and 0x10 is 16. An empty text is a valid empty list and removes the 9. A
  // refused list stores none of its items, so "1,,2" leaves {9} and not {1}.
  const Row rows[] = {
      {"1,2,255", {1, 2, 255}, nullptr},
      {"256,-1,0x10", {0, 255, 16}, nullptr},
      {"", {}, nullptr},
      {"1,,2", {9}, "integer expected"},
      {tooLong.c_str(), {9}, "octet sequence too long"},
  };
  for (const Target &t : targets) {
    for (const Row &row : rows) {
      // The text is cut to 20 characters so that the row with 2048 digits doesn't flood the trace.
      SCOPED_TRACE(std::to_string(t.kind) + " " + std::string(row.text).substr(0, 20));
      // Each row starts from its own record, so octets stored for one row can't make the next one
      // pass.
      QosRecord record(t.kind);
      // The sequence sits at a different place in each kind's QoS, so it must be picked by the
      // kind the record was built with.
      DDS_OctetSeq *seq = t.kind == DDS_XML_PARTICIPANT_QOS ? &record->qos.participant.user_data.value
                          : t.kind == DDS_XML_DATAWRITER_QOS ? &record->qos.writer.user_data.value
                          : t.kind == DDS_XML_DATAREADER_QOS ? &record->qos.reader.user_data.value
                                                             : &record->qos.topic.topic_data.value;
      // Zeroed, so the error flag starts at 0 and no parser is bound to it. Messages logged
      // through such a context carry no real line number.
      DDS_XMLContext context{};
      // Seeds the sequence with {9}. This tells replacing from appending: after "1,2,255" the
      // result must be {1, 2, 255}, not {9, 1, 2, 255}. It also makes an untouched sequence
      // recognizable after a refusal.
      t.handler(record.get(), "value", "9", &context);
      ASSERT_EQ(octetsOf(seq), std::vector<int>{9});
      // Another tag is not the octets.
      t.handler(record.get(), "other", "1,2", &context);
      EXPECT_EQ(octetsOf(seq), std::vector<int>{9});
      // Capturing starts after the two setup calls, so a message found below was logged by the
      // row's own call.
      ApiLogCapture log;
      // The tag is in upper case here and in lower case in the seeding call; both must be taken as
      // the same member.
      t.handler(record.get(), "VALUE", row.text, &context);
      EXPECT_EQ(octetsOf(seq), row.octets);
      EXPECT_EQ(context.error, row.error == nullptr ? 0 : 1);
      if (row.error != nullptr) {
        EXPECT_TRUE(log.contains(row.error)) << log.text();
      }
    }
  }
}

// The scalar members of the topic protocol, topic-query dispatch, type consistency and type
// support, each with its refusal.
TEST(XmlQosLifecycle, ScalarMembers) {
  {
    QosRecord record(DDS_XML_TOPIC_QOS);
    DDS_XMLContext context{};
    // Mixed case in the tag must not matter, and the word yes counts as true.
    DDS_XMLQos_onEndTopicProtocolElement(record.get(), "Vendor_Specific_Entity", "yes", &context);
    EXPECT_EQ(record->qos.topic.protocol.vendor_specific_entity, 1);
    ApiLogCapture log;
    // The word on is not among the accepted booleans. With no parser bound, the message has the
    // short form without a line number.
    DDS_XMLQos_onEndTopicProtocolElement(record.get(), "vendor_specific_entity", "on", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains("Parse error: boolean expected")) << log.text();
  }
  {
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    // A reference into the record, so the checks further down see what the handler stored there.
    DDS_TopicQueryDispatchQosPolicy &q = record->qos.writer.topic_query_dispatch;
    DDS_XMLContext context{};
    DDS_XMLQos_onEndTopicQueryElement(record.get(), "enable", "true", &context);
    // The policy element is at depth 1, so a sec closing with depth 2 stands for one inside
    // publication_period.
    record->_depth = 2;
    DDS_XMLQos_onEndTopicQueryElement(record.get(), "sec", "7", &context);
    // The symbolic word is read as the number 0. An upper-case tag reaches the same field.
    DDS_XMLQos_onEndTopicQueryElement(record.get(), "NANOSEC", "DURATION_ZERO_NSEC", &context);
    // A sec directly in the policy, outside publication_period, still sets the period.
    record->_depth = 1;
    DDS_XMLQos_onEndTopicQueryElement(record.get(), "sec", "8", &context);
    DDS_XMLQos_onEndTopicQueryElement(record.get(), "samples_per_period", "LENGTH_UNLIMITED", &context);
    // The container's own end tag arrives with empty text. It must neither raise an error nor
    // reset the period its members have just set.
    DDS_XMLQos_onEndTopicQueryElement(record.get(), "publication_period", "", &context);
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(q.enable, 1);
    // The value is 8 because the later sec, given at depth 1, overwrote the 7 given at depth 2.
    EXPECT_EQ(q.publication_period.sec, 8);
    EXPECT_EQ(q.publication_period.nanosec, 0u);
    // LENGTH_UNLIMITED is stored as -1.
    EXPECT_EQ(q.samples_per_period, -1);
    ApiLogCapture log;
    DDS_XMLQos_onEndTopicQueryElement(record.get(), "samples_per_period", "many", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains("integer expected"));
  }

  // One enumerator word for one handler. The kind decides which QoS the record holds, and so which
  // copy of the policy is inspected.
  struct EnumRow {
    DDS_XMLQosKind kind;
    Handler handler;
    const char *tag;
    const char *text;
    DDS_Long expected;  // -1: refused
  };
  // Enumerator names are accepted with or without the DDS_ prefix and in either case. A number is
  // refused even when it equals an enumerator's value, as "1" does for allowing coercion. A
  // shortened name such as AUTO is refused too.
  const EnumRow rows[] = {
      {DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndTypeConsistencyElement, "kind", "DISALLOW_TYPE_COERCION", 0},
      {DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndTypeConsistencyElement, "KIND", "dds_allow_type_coercion", 1},
      {DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndTypeConsistencyElement, "kind", "1", -1},
      {DDS_XML_PARTICIPANT_QOS, DDS_XMLQos_onEndTypeSupportElement, "cdr_padding_kind", "ZERO_CDR_PADDING", 0},
      {DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndTypeSupportElement, "cdr_padding_kind", "DDS_NOT_SET_CDR_PADDING", 1},
      {DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndTypeSupportElement, "CDR_PADDING_KIND", "auto_cdr_padding", 2},
      {DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndTypeSupportElement, "cdr_padding_kind", "AUTO", -1},
  };
  for (const EnumRow &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    QosRecord record(row.kind);
    // The enum field is viewed as a DDS_Long so that it can be set to 7 and compared with the
    // plain numbers in the table. At this point only an address is taken; rows for type support
    // point it elsewhere before anything is written.
    DDS_Long *field = reinterpret_cast<DDS_Long *>(&record->qos.reader.type_consistency.kind);
    if (row.handler == DDS_XMLQos_onEndTypeSupportElement) {
      // Type support exists in the participant, writer and reader QoS, each with its own copy, so
      // the copy belonging to the row's kind is selected.
      DDS_TypeSupportQosPolicy *ts = row.kind == DDS_XML_PARTICIPANT_QOS ? &record->qos.participant.type_support
                                     : row.kind == DDS_XML_DATAWRITER_QOS ? &record->qos.writer.type_support
                                                                          : &record->qos.reader.type_support;
      field = reinterpret_cast<DDS_Long *>(&ts->cdr_padding_kind);
    }
    *field = 7;  // neither enumerator: shows what the handler stored
    DDS_XMLContext context{};
    ApiLogCapture log;
    // The row's own call comes first. The plugin_data call after it shares the context, so the
    // checks below also show that a good member leaves an earlier refusal flagged.
    row.handler(record.get(), row.tag, row.text, &context);
    // plugin_data is accepted with any text and changes nothing.
    row.handler(record.get(), "plugin_data", "0x1234", &context);
    // A refused word must leave the 7 in place, so neither a default nor a partial result is
    // stored.
    if (row.expected < 0) {
      EXPECT_EQ(*field, 7);
      EXPECT_EQ(context.error, 1);
      // The message quotes the member's name, which depends on the handler. Its line is 0 because
      // the context has no parser to ask for a position.
      const std::string name = row.handler == DDS_XMLQos_onEndTypeConsistencyElement ? "kind" : "cdr_padding_kind";
      EXPECT_TRUE(log.contains("Parse error at line 0: The value associated to the tag '" + name + "' is not valid"))
          << log.text();
    } else {
      EXPECT_EQ(*field, row.expected);
      EXPECT_EQ(context.error, 0) << log.text();
    }
  }
  // A fresh record, used to look at the pointer itself: plugin_data text is accepted, but it is
  // neither converted into a pointer nor stored, so the field stays null.
  QosRecord record(DDS_XML_DATAWRITER_QOS);
  DDS_XMLContext context{};
  DDS_XMLQos_onEndTypeSupportElement(record.get(), "plugin_data", "anything", &context);
  EXPECT_EQ(record->qos.writer.type_support.plugin_data, nullptr);
  EXPECT_EQ(context.error, 0);
}

// Every handler called for a QoS kind that lacks its policy: the precondition naming it, the
// error flag set, nothing touched.
TEST(XmlQosLifecycle, KindWithoutThePolicyIsAPrecondition) {
  // A handler paired with a kind whose QoS doesn't have the policy that handler writes to, and the
  // text of the condition that must be reported.
  struct Row {
    Handler handler;
    DDS_XMLQosKind kind;
    const char *tag;
    const char *expression;
  };
  // The expected expressions spell null as ((void *)0) and are searched for character by character
  // in the log. User data appears twice, for the topic and for the publisher, because one handler
  // serves several kinds and must refuse the others.
  const Row rows[] = {
      {DDS_XMLQos_onEndTopicDataElement, DDS_XML_DATAWRITER_QOS, "value", "topicData == ((void *)0)"},
      {DDS_XMLQos_onEndUserDataElement, DDS_XML_TOPIC_QOS, "value", "userData == ((void *)0)"},
      {DDS_XMLQos_onEndUserDataElement, DDS_XML_PUBLISHER_QOS, "value", "userData == ((void *)0)"},
      {DDS_XMLQos_onEndTopicProtocolElement, DDS_XML_PARTICIPANT_QOS, "vendor_specific_entity",
       "protocol == ((void *)0)"},
      {DDS_XMLQos_onEndTopicQueryElement, DDS_XML_DATAREADER_QOS, "enable", "topic_query == ((void *)0)"},
      {DDS_XMLQos_onEndTypeConsistencyElement, DDS_XML_DATAWRITER_QOS, "kind", "typeConsistency == ((void *)0)"},
      {DDS_XMLQos_onEndTypeSupportElement, DDS_XML_TOPIC_QOS, "cdr_padding_kind", "typeSupport == ((void *)0)"},
      {DDS_XMLQos_onEndWriterQosDataLifecycleElement, DDS_XML_DATAREADER_QOS, "autodispose_unregistered_instances",
       "writerDataLifecycle == ((void *)0)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.expression);
    QosRecord record(row.kind);
    DDS_XMLContext context{};
    ApiLogCapture log;
    // The tags are ones each handler knows, so the refusal comes from the missing policy and not
    // from an unknown member.
    row.handler(record.get(), row.tag, "1", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains(std::string("!precondition: ") + row.expression)) << log.text();
  }
}

// The writer data lifecycle reader on a policy given by the caller (as discovery_config gives
// its three): the duration chosen by the enclosing element's member kind.
TEST(XmlQosLifecycle, WriterDataLifecycleDurations) {
  // One closing sec or nanosec. The depth is that of the element around it, and enclosingKind is
  // the member kind recorded for that element.
  struct Row {
    int32_t depth;
    int32_t enclosingKind;
    const char *tag;
    const char *text;
    const char *error;  // null: stored
  };
  // The policy is at depth 1 and a delay element normally at depth 2; the row at depth 3 shows
  // that the kind is looked up at the current depth, not at a fixed one. A sec at depth 1 has no
  // enclosing delay and fails the precondition. The number is read before the duration is chosen:
  // kOtherKind with "soon" reports a bad integer, while the same kind with "1" reports the missing
  // field.
  const Row rows[] = {
      {2, kUnregisteredInstancesDelay, "sec", "DURATION_INFINITE_SEC", nullptr},
      {2, kUnregisteredInstancesDelay, "NANOSEC", "DURATION_INFINITE_NSEC", nullptr},
      {3, kDisposedInstancesDelay, "sec", "-4", nullptr},
      {2, kDisposedInstancesDelay, "nanosec", "0x10", nullptr},
      {1, 0, "sec", "1", "!precondition: self->_depth < 2"},
      {2, kOtherKind, "sec", "1", "Parse error at line 0: field does not exist in qos policy"},
      {2, 0, "nanosec", "1", "Parse error at line 0: field does not exist in qos policy"},
      {2, kOtherKind, "sec", "soon", "integer expected"},
      {2, kDisposedInstancesDelay, "nanosec", "later", "integer expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text + " at " + std::to_string(row.depth));
    // This record only supplies the depth and the member kinds. The policy being written is the
    // local one passed to the handler, so the participant kind doesn't matter here.
    QosRecord record(DDS_XML_PARTICIPANT_QOS);
    DDS_WriterDataLifecycleQosPolicy policy{};
    // Four different numbers, 11 to 14, so that a value stored in the wrong duration or the wrong
    // half of one shows up.
    policy.autopurge_unregistered_instances_delay = {11, 12u};
    policy.autopurge_disposed_instances_delay = {13, 14u};
    // Starts as a copy of the policy. An accepted row changes one field in it, a refused row none,
    // and then all four fields are compared.
    DDS_WriterDataLifecycleQosPolicy expected = policy;
    record->_depth = row.depth;
    // Member kinds are kept from depth 2 on, at index depth - 2, so a depth of 1 has no slot to
    // fill.
    if (row.depth >= 2) record.setMemberKind(row.depth, row.enclosingKind);
    DDS_XMLContext context{};
    ApiLogCapture log;
    // This entry point takes the policy as an argument. The one used after the loop takes none and
    // works on the policy inside the record's own writer QoS.
    DDS_XMLQos_onEndWriterDataLifecycleElement(record.get(), &policy, row.tag, row.text, &context);
    if (row.error == nullptr) {
      EXPECT_EQ(context.error, 0) << log.text();
      // Picks the same duration the handler should have picked, by the same rule: the kind of the
      // enclosing element.
      DDS_Duration_t &d = row.enclosingKind == kUnregisteredInstancesDelay
                              ? expected.autopurge_unregistered_instances_delay
                              : expected.autopurge_disposed_instances_delay;
      const bool isSec = std::string(row.tag) == "sec";
      if (isSec) {
        // Accepted sec rows hold either "-4" or the infinite word. A negative number is stored as
        // it is, and the word becomes 0x7FFFFFFF.
        d.sec = std::string(row.text) == "-4" ? -4 : 0x7FFFFFFF;
      } else {
        // The infinite nanosec word is also 0x7FFFFFFF, far above the nanoseconds in one second,
        // so it serves as a marker and not as a quantity.
        d.nanosec = std::string(row.text) == "0x10" ? 16u : 0x7FFFFFFFu;
      }
    } else {
      EXPECT_EQ(context.error, 1);
      EXPECT_TRUE(log.contains(row.error)) << log.text();
    }
    // A refused member leaves both durations unchanged.
    EXPECT_EQ(policy.autopurge_unregistered_instances_delay.sec, expected.autopurge_unregistered_instances_delay.sec);
    EXPECT_EQ(policy.autopurge_unregistered_instances_delay.nanosec,
              expected.autopurge_unregistered_instances_delay.nanosec);
    EXPECT_EQ(policy.autopurge_disposed_instances_delay.sec, expected.autopurge_disposed_instances_delay.sec);
    EXPECT_EQ(policy.autopurge_disposed_instances_delay.nanosec, expected.autopurge_disposed_instances_delay.nanosec);
  }

  // The flag at any depth; the containers themselves change nothing; a refusal keeps an earlier
  // error flag set.
  QosRecord record(DDS_XML_DATAWRITER_QOS);
  // From here on the policy is the one in the writer QoS, reached through the record by the
  // handler itself.
  DDS_WriterDataLifecycleQosPolicy &own = record->qos.writer.writer_data_lifecycle;
  DDS_XMLContext context{};
  record->_depth = 1;
  DDS_XMLQos_onEndWriterQosDataLifecycleElement(record.get(), "autodispose_unregistered_instances", "false",
                                                &context);
  EXPECT_EQ(own.autodispose_unregistered_instances, 0);
  // The closing tag of a delay element carries no value of its own. It must pass without an error,
  // since its sec and nanosec have already been stored.
  DDS_XMLQos_onEndWriterQosDataLifecycleElement(record.get(), "autopurge_disposed_instances_delay", "", &context);
  EXPECT_EQ(context.error, 0);
  ApiLogCapture log;
  // The flag is now 1 in a context that is deliberately kept for the calls that follow.
  DDS_XMLQos_onEndWriterQosDataLifecycleElement(record.get(), "autodispose_unregistered_instances", "maybe",
                                                &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.contains("boolean expected"));
  // Moves inside a delay element; both the depth and the kind recorded for that depth are needed
  // before a sec can be placed.
  record->_depth = 2;
  record.setMemberKind(2, kDisposedInstancesDelay);
  DDS_XMLQos_onEndWriterQosDataLifecycleElement(record.get(), "sec", "5", &context);
  EXPECT_EQ(own.autopurge_disposed_instances_delay.sec, 5);
  EXPECT_EQ(context.error, 1);  // the earlier refusal is not cleared by a good member
}

// Fixture for the tests that go through the real parser. It lets a test write only the QoS
// elements and supplies the library and profile around them.
class XmlQosLifecycleDocument : public korvane::test::QosDocumentTest {
 protected:
  // The elements in profile L::P; the first element of tag there, or null.
  DDS_XMLQos *parse(const std::string &elements, const char *tag) {
    // The qualified name is needed because this method hides the base class's parse; an
    // unqualified call would find this method again.
    return QosDocumentTest::parse(document(elements), tag);
  }
};

// Reads one writer element holding all five policies and compares the result with a QoS filled in
// by hand. The duration and count values are all different, 3 to 9, so members stored in each
// other's place are noticed.
TEST_F(XmlQosLifecycleDocument, WriterGetsEveryMember) {
  ApiLogCapture log;
  DDS_XMLQos *qos = parse(
      "<datawriter_qos>\n"
      "  <user_data><value>1,2,255</value></user_data>\n"
      "  <type_support><plugin_data>x</plugin_data><cdr_padding_kind>ZERO_CDR_PADDING</cdr_padding_kind>"
      "</type_support>\n"
      "  <topic_query_dispatch><enable>true</enable>\n"
      "    <publication_period><sec>3</sec><nanosec>4</nanosec></publication_period>\n"
      "    <samples_per_period>5</samples_per_period></topic_query_dispatch>\n"
      "  <writer_data_lifecycle>\n"
      "    <autodispose_unregistered_instances>false</autodispose_unregistered_instances>\n"
      "    <autopurge_unregistered_instances_delay><sec>6</sec><nanosec>7</nanosec>"
      "</autopurge_unregistered_instances_delay>\n"
      "    <autopurge_disposed_instances_delay><sec>8</sec><nanosec>9</nanosec>"
      "</autopurge_disposed_instances_delay>\n"
      "  </writer_data_lifecycle>\n"
      "</datawriter_qos>\n",
      "datawriter_qos");
  ASSERT_NE(qos, nullptr) << log.text();
  // Starts from the initialized defaults and gets only what the document sets. The comparison then
  // also fails if reading changed some other part of the writer QoS. The document's plugin_data
  // has no counterpart here because its text is not stored.
  DDS_DataWriterQos expected;
  ASSERT_EQ(DDS_DataWriterQos_initialize(&expected), DDS_RETCODE_OK);
  const DDS_Octet octets[] = {1, 2, 255};
  ASSERT_TRUE(DDS_OctetSeq_from_array(&expected.user_data.value, octets, 3));
  expected.type_support.cdr_padding_kind = DDS_ZERO_CDR_PADDING;
  expected.topic_query_dispatch.enable = 1;
  expected.topic_query_dispatch.publication_period = {3, 4u};
  expected.topic_query_dispatch.samples_per_period = 5;
  expected.writer_data_lifecycle.autodispose_unregistered_instances = 0;
  expected.writer_data_lifecycle.autopurge_unregistered_instances_delay = {6, 7u};
  expected.writer_data_lifecycle.autopurge_disposed_instances_delay = {8, 9u};
  DDS_DataWriterQos *got = DDS_XMLDataWriterQos_get_dds_qos(qos);
  // Compares the whole QoS at once. The checks after it read chosen fields directly, so they don't
  // depend on what the equality function looks at.
  EXPECT_TRUE(DDS_DataWriterQos_equals(&expected, got)) << log.text();
  EXPECT_EQ(octetsOf(&got->user_data.value), (std::vector<int>{1, 2, 255}));
  EXPECT_EQ(got->type_support.cdr_padding_kind, DDS_ZERO_CDR_PADDING);
  EXPECT_EQ(got->topic_query_dispatch.publication_period.nanosec, 4u);
  EXPECT_EQ(got->writer_data_lifecycle.autopurge_unregistered_instances_delay.nanosec, 7u);
  EXPECT_EQ(got->writer_data_lifecycle.autopurge_disposed_instances_delay.sec, 8);
  // Releases the QoS built by this test. The one behind got belongs to the parsed element and is
  // not finalized here.
  DDS_DataWriterQos_finalize(&expected);
}

// Puts three QoS elements in one profile, so the handlers are also exercised one element after
// another in a single parse. Only the reader is returned by parse; the other two are looked up in
// the tree.
TEST_F(XmlQosLifecycleDocument, ReaderParticipantAndTopicGetEveryMember) {
  ApiLogCapture log;
  DDS_XMLQos *reader = parse(
      "<datareader_qos>\n"
      "  <user_data><value>7</value></user_data>\n"
      "  <type_support><cdr_padding_kind>NOT_SET_CDR_PADDING</cdr_padding_kind></type_support>\n"
      "  <type_consistency><kind>DISALLOW_TYPE_COERCION</kind></type_consistency>\n"
      "</datareader_qos>\n"
      "<participant_qos>\n"
      "  <user_data><value>8,9</value></user_data>\n"
      "  <type_support><cdr_padding_kind>DDS_ZERO_CDR_PADDING</cdr_padding_kind></type_support>\n"
      "</participant_qos>\n"
      "<topic_qos>\n"
      "  <topic_data><value>0x10</value></topic_data>\n"
      "  <protocol><vendor_specific_entity>yes</vendor_specific_entity></protocol>\n"
      "</topic_qos>\n",
      "datareader_qos");
  // Must stop the test on failure, since the reader is dereferenced below and the profile is
  // looked up in the same tree.
  ASSERT_NE(reader, nullptr) << log.text();
  DDS_DataReaderQos expectedReader;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&expectedReader), DDS_RETCODE_OK);
  const DDS_Octet seven[] = {7};
  ASSERT_TRUE(DDS_OctetSeq_from_array(&expectedReader.user_data.value, seven, 1));
  // Differs from the participant's padding in the same document, so a value written to the wrong
  // element would be seen.
  expectedReader.type_support.cdr_padding_kind = DDS_NOT_SET_CDR_PADDING;
  expectedReader.type_consistency.kind = DDS_DISALLOW_TYPE_COERCION;
  DDS_DataReaderQos *gotReader = DDS_XMLDataReaderQos_get_dds_qos(reader);
  EXPECT_TRUE(DDS_DataReaderQos_equals(&expectedReader, gotReader));
  EXPECT_EQ(gotReader->type_consistency.kind, DDS_DISALLOW_TYPE_COERCION);
  EXPECT_EQ(gotReader->type_support.cdr_padding_kind, DDS_NOT_SET_CDR_PADDING);
  DDS_DataReaderQos_finalize(&expectedReader);

  // The profile is found by its qualified name, library and profile joined by a double colon, and
  // its children are then searched by tag.
  DDS_XMLObject *profile = korvane::test::XmlQosParser_lookup(root_, "L::P");
  // The search returns a generic tree node. The cast is valid because an element with this tag is
  // a QoS element.
  auto *participant = reinterpret_cast<DDS_XMLQos *>(QEXXMLObject_getFirstChildWithTag(profile, "participant_qos"));
  auto *topic = reinterpret_cast<DDS_XMLQos *>(QEXXMLObject_getFirstChildWithTag(profile, "topic_qos"));
  ASSERT_NE(participant, nullptr);
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(octetsOf(&participant->qos.participant.user_data.value), (std::vector<int>{8, 9}));
  EXPECT_EQ(participant->qos.participant.type_support.cdr_padding_kind, DDS_ZERO_CDR_PADDING);
  // The hexadecimal form works through the parser as well: 0x10 is the single octet 16.
  EXPECT_EQ(octetsOf(&topic->qos.topic.topic_data.value), (std::vector<int>{16}));
  EXPECT_EQ(topic->qos.topic.protocol.vendor_specific_entity, 1);
}

// The built-in baseline's forms: an element without value, or holding only white space, leaves
// the octets alone; the infinite delay; the disposed delay as inherited.
TEST_F(XmlQosLifecycleDocument, BaselineForms) {
  ApiLogCapture log;
  DDS_XMLQos *qos = parse(
      "<datawriter_qos>\n"
      "  <user_data></user_data>\n"
      "  <topic_query_dispatch><enable>false</enable>\n"
      "    <publication_period><sec>1</sec><nanosec>DURATION_ZERO_NSEC</nanosec></publication_period>\n"
      "    <samples_per_period>LENGTH_UNLIMITED</samples_per_period></topic_query_dispatch>\n"
      "  <writer_data_lifecycle>\n"
      "    <autodispose_unregistered_instances>true</autodispose_unregistered_instances>\n"
      "    <autopurge_unregistered_instances_delay><sec>DURATION_INFINITE_SEC</sec>\n"
      "      <nanosec>DURATION_INFINITE_NSEC</nanosec></autopurge_unregistered_instances_delay>\n"
      "  </writer_data_lifecycle>\n"
      "</datawriter_qos>\n",
      "datawriter_qos");
  ASSERT_NE(qos, nullptr) << log.text();
  // Supplies the reference values for the delay the document leaves out.
  DDS_DataWriterQos defaults;
  ASSERT_EQ(DDS_DataWriterQos_initialize(&defaults), DDS_RETCODE_OK);
  DDS_DataWriterQos *got = DDS_XMLDataWriterQos_get_dds_qos(qos);
  // The user_data element contains no value element, so no octet list is read and the sequence
  // keeps its initial length of 0.
  EXPECT_EQ(DDS_OctetSeq_get_length(&got->user_data.value), 0);
  EXPECT_EQ(got->topic_query_dispatch.enable, 0);
  EXPECT_EQ(got->topic_query_dispatch.publication_period.sec, 1);
  // The document's word DURATION_ZERO_NSEC, read as 0 next to a sec of 1, makes a period of
  // exactly one second.
  EXPECT_EQ(got->topic_query_dispatch.publication_period.nanosec, 0u);
  EXPECT_EQ(got->topic_query_dispatch.samples_per_period, -1);
  EXPECT_EQ(got->writer_data_lifecycle.autodispose_unregistered_instances, 1);
  // An infinite delay is written with two words, and each half is stored as 0x7FFFFFFF.
  EXPECT_EQ(got->writer_data_lifecycle.autopurge_unregistered_instances_delay.sec, 0x7FFFFFFF);
  EXPECT_EQ(got->writer_data_lifecycle.autopurge_unregistered_instances_delay.nanosec, 0x7FFFFFFFu);
  // Compared with the initialized defaults and not with a literal, so the check stays right if the
  // default delay is changed.
  EXPECT_EQ(got->writer_data_lifecycle.autopurge_disposed_instances_delay.sec,
            defaults.writer_data_lifecycle.autopurge_disposed_instances_delay.sec);
  EXPECT_EQ(got->writer_data_lifecycle.autopurge_disposed_instances_delay.nanosec,
            defaults.writer_data_lifecycle.autopurge_disposed_instances_delay.nanosec);
  DDS_DataWriterQos_finalize(&defaults);
}

// Refusals fail the document and name the line of the refused member.
TEST_F(XmlQosLifecycleDocument, RefusalsNameTheirLine) {
  // One faulty element body and the message that must appear in the log.
  struct Row {
    const char *qosTag;
    const char *body;  // after the QoS element's tag, on line 4
    const char *message;
  };
  const Row rows[] = {
      {"datawriter_qos", "<writer_data_lifecycle>\n<sec>1</sec>\n</writer_data_lifecycle>\n", "self->_depth < 2"},
      {"datawriter_qos", "<writer_data_lifecycle>\n<period>\n<sec>1</sec>\n</period>\n</writer_data_lifecycle>\n",
       "Parse error at line 6: field does not exist in qos policy"},
      {"datawriter_qos", "<writer_data_lifecycle>\n<period>\n<sec>x</sec>\n</period>\n</writer_data_lifecycle>\n",
       "Parse error at line 6: integer expected"},
      {"datareader_qos", "<type_consistency>\n<kind>1</kind>\n</type_consistency>\n",
       "Parse error at line 5: The value associated to the tag 'kind' is not valid"},
      {"datawriter_qos", "<type_support>\n\n<cdr_padding_kind>AUTO</cdr_padding_kind></type_support>\n",
       "Parse error at line 6: The value associated to the tag 'cdr_padding_kind' is not valid"},
      {"datawriter_qos", "<user_data>\n<value>1,,2</value>\n</user_data>\n", "Parse error at line 5: integer expected"},
      {"datawriter_qos", "<topic_query_dispatch>\n<enable>off</enable>\n</topic_query_dispatch>\n",
       "Parse error at line 5: boolean expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    ApiLogCapture log;
    const std::string document = std::string("<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"P\">\n<") +
                                 row.qosTag + ">" + row.body + "</" + row.qosTag +
                                 ">\n</qos_profile>\n</qos_library>\n</dds>\n";
    DDS_XMLObject *root = korvane::test::XmlQosParser_parseString(parser_, document.c_str());
    EXPECT_EQ(root, nullptr);
    // Runs only if a faulty document was accepted after all. The tree is then released, so the
    // remaining rows can still run with the same parser.
    if (root != nullptr) korvane::test::XmlQosParser_freeTree(parser_, root);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
  }
}

}  // namespace
