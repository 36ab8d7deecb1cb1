// The reader of the participant's wire_protocol element, called as the end-tag reader calls it and
// from documents.
#include <gtest/gtest.h>

#include <string>

#include "api/qos/participant_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_wire_lifecycle.h"
#include "korvane/dds_participant_qos.h"
#include "platform/heap.h"
#include "xml/object.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

// Each integer member with the unsigned grammar: base 16 after 0x or 0X, else base 10 (a leading
// 0 is not octal), a minus modulo 2^32, RTPS_AUTO_ID 0, a number without digits refused with 0
// stored.
TEST(XmlQosWireProtocol, IntegerMembers) {
  // Pairs a tag with a reader of the field it should set. The lambdas capture nothing, so they
  // convert to plain function pointers, and the casts bring signed and unsigned members to one
  // type for comparison.
  struct Field {
    const char *tag;
    uint32_t (*get)(const DDS_WireProtocolQosPolicy &);
  };
  // All eleven integer members, four directly in the policy and seven in the well-known ports. The
  // count of untouched fields further down depends on this number, so a new entry must change it
  // too.
  const Field fields[] = {
      {"participant_id", [](const DDS_WireProtocolQosPolicy &w) { return static_cast<uint32_t>(w.participant_id); }},
      {"rtps_host_id", [](const DDS_WireProtocolQosPolicy &w) { return w.rtps_host_id; }},
      {"rtps_app_id", [](const DDS_WireProtocolQosPolicy &w) { return w.rtps_app_id; }},
      {"rtps_instance_id", [](const DDS_WireProtocolQosPolicy &w) { return w.rtps_instance_id; }},
      {"port_base",
       [](const DDS_WireProtocolQosPolicy &w) { return static_cast<uint32_t>(w.rtps_well_known_ports.port_base); }},
      {"domain_id_gain",
       [](const DDS_WireProtocolQosPolicy &w) {
         return static_cast<uint32_t>(w.rtps_well_known_ports.domain_id_gain);
       }},
      {"participant_id_gain",
       [](const DDS_WireProtocolQosPolicy &w) {
         return static_cast<uint32_t>(w.rtps_well_known_ports.participant_id_gain);
       }},
      {"builtin_multicast_port_offset",
       [](const DDS_WireProtocolQosPolicy &w) {
         return static_cast<uint32_t>(w.rtps_well_known_ports.builtin_multicast_port_offset);
       }},
      {"builtin_unicast_port_offset",
       [](const DDS_WireProtocolQosPolicy &w) {
         return static_cast<uint32_t>(w.rtps_well_known_ports.builtin_unicast_port_offset);
       }},
      {"user_multicast_port_offset",
       [](const DDS_WireProtocolQosPolicy &w) {
         return static_cast<uint32_t>(w.rtps_well_known_ports.user_multicast_port_offset);
       }},
      {"user_unicast_port_offset",
       [](const DDS_WireProtocolQosPolicy &w) {
         return static_cast<uint32_t>(w.rtps_well_known_ports.user_unicast_port_offset);
       }},
  };
  struct Value {
    const char *text;
    uint32_t stored;
    bool refused;
  };
  // No row may store 55, the value every field starts with, or the written field would be counted
  // as untouched. The refused "none" still moves its field, from 55 to 0, so the count is the same
  // for refused and accepted rows.
  const Value values[] = {
      {"0x1F", 31u, false},       {"0X10", 16u, false},         {"010", 10u, false},
      {"-1", 0xFFFFFFFFu, false}, {"-2", 4294967294u, false},   {"RTPS_AUTO_ID", 0u, false},
      {"dds_rtps_auto_id", 0u, false}, {"4294967296", 4294967295u, false}, {"none", 0u, true},
  };
  // Every tag is tried with every text, 11 times 9 cases, so a member read with a different
  // grammar from the others shows up.
  for (const Field &f : fields) {
    for (const Value &v : values) {
      SCOPED_TRACE(std::string(f.tag) + "=" + v.text);
      QosRecord record(DDS_XML_PARTICIPANT_QOS);
      DDS_WireProtocolQosPolicy &wire = record->qos.participant.wire_protocol;
      wire.participant_id = 55;
      wire.rtps_host_id = wire.rtps_app_id = wire.rtps_instance_id = 55;
      // Seven values for the seven ports. Together with the four members set above, each field in
      // the table now holds 55.
      wire.rtps_well_known_ports = {55, 55, 55, 55, 55, 55, 55};
      DDS_XMLContext context{};
      ApiLogCapture log;
      // Matched by tag alone: a port written directly in wire_protocol sets the well-known port.
      record->_depth = 1;
      DDS_XMLQos_onEndWireProtocolElement(record.get(), f.tag, v.text, &context);
      // Checked on a refusal as well, where the stored 0 is part of the expected behaviour.
      EXPECT_EQ(f.get(wire), v.stored);
      EXPECT_EQ(context.error, v.refused ? 1 : 0);
      if (v.refused) {
        EXPECT_TRUE(log.contains("Parse error: integer expected")) << log.text();
      }
      // Nothing else moved.
      int untouched = 0;
      // Reads all the fields back, the written one included. A tag that wrote to the wrong field
      // fails the value check above, and one that wrote to a second field as well leaves only 9
      // here.
      for (const Field &other : fields) {
        if (other.get(wire) == 55u) ++untouched;
      }
      // Eleven fields less the one just written.
      EXPECT_EQ(untouched, 10);
    }
  }
}

TEST(XmlQosWireProtocol, EnumeratorBooleansMaskAndRefusals) {
  struct Row {
    const char *tag;
    const char *text;
    // Searched for as a part of the log text, so it need not be the whole message.
    const char *error;  // null: accepted
  };
  // The rows cover words in any case with or without the prefix, a number where an enumerator word
  // is due, a boolean outside the accepted words and a mask ending in a bar. The last two rows
  // show that the tag of the nested element and an unknown tag pass without an error. "rror"
  // leaves the beginning of the mask message open.
  const Row rows[] = {
      {"rtps_auto_id_kind", "rtps_auto_id_from_uuid", nullptr},
      {"RTPS_AUTO_ID_KIND", "DDS_RTPS_AUTO_ID_FROM_MAC", nullptr},
      {"rtps_auto_id_kind", "2", "Parse error at line 0: The value associated to the tag 'rtps_auto_id_kind' is not valid"},
      {"compute_crc", "off", "Parse error: boolean expected"},
      {"check_crc", "2", "Parse error: boolean expected"},
      {"rtps_reserved_port_mask", "BUILTIN_UNICAST|", "rror"},
      {"rtps_well_known_ports", "", nullptr},
      {"unknown_member", "7", nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    QosRecord record(DDS_XML_PARTICIPANT_QOS);
    DDS_WireProtocolQosPolicy &wire = record->qos.participant.wire_protocol;
    // Taken before the call, so a refusal is compared with what the record really held and not
    // with assumed defaults.
    DDS_WireProtocolQosPolicy before = wire;
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndWireProtocolElement(record.get(), row.tag, row.text, &context);
    if (row.error == nullptr) {
      EXPECT_EQ(context.error, 0) << log.text();
    } else {
      EXPECT_EQ(context.error, 1);
      EXPECT_TRUE(log.contains(row.error)) << log.text();
      // A refusal leaves every field as it was.
      EXPECT_TRUE(DDS_WireProtocolQosPolicy_equals(&before, &wire));
      // The mask and the two flags are compared one by one, so the check does not rest on the
      // equals function covering them.
      EXPECT_EQ(wire.rtps_reserved_port_mask, before.rtps_reserved_port_mask);
      EXPECT_EQ(wire.compute_crc, before.compute_crc);
      EXPECT_EQ(wire.check_crc, before.check_crc);
    }
  }

  // From here on one record and one context serve all the calls, so the single error check after
  // the mask covers every one of them.
  QosRecord record(DDS_XML_PARTICIPANT_QOS);
  DDS_WireProtocolQosPolicy &wire = record->qos.participant.wire_protocol;
  DDS_XMLContext context{};
  DDS_XMLQos_onEndWireProtocolElement(record.get(), "rtps_auto_id_kind", "RTPS_AUTO_ID_FROM_UUID", &context);
  EXPECT_EQ(wire.rtps_auto_id_kind, DDS_RTPS_AUTO_ID_FROM_UUID);
  DDS_XMLQos_onEndWireProtocolElement(record.get(), "compute_crc", "true", &context);
  DDS_XMLQos_onEndWireProtocolElement(record.get(), "check_crc", "1", &context);
  EXPECT_EQ(wire.compute_crc, 1);
  EXPECT_EQ(wire.check_crc, 1);
  // Each flag goes to 1 and then back to 0, so at least one of the two steps must change it,
  // whatever the default was.
  DDS_XMLQos_onEndWireProtocolElement(record.get(), "compute_crc", "false", &context);
  DDS_XMLQos_onEndWireProtocolElement(record.get(), "check_crc", "no", &context);
  EXPECT_EQ(wire.compute_crc, 0);
  EXPECT_EQ(wire.check_crc, 0);
  // The reserved port mask is handed to the mask reader: its names ORed.
  DDS_XMLQos_onEndWireProtocolElement(record.get(), "rtps_reserved_port_mask", "BUILTIN_UNICAST|USER_MULTICAST",
                                      &context);
  // USER_MULTICAST is 0x8, as the document test below expects for that name alone, and
  // BUILTIN_UNICAST adds 0x1.
  EXPECT_EQ(wire.rtps_reserved_port_mask, 0x9u);
  EXPECT_EQ(context.error, 0);

  // A record of another kind gives the reader no wire_protocol to write to. It must report that as
  // a failed precondition and set the error flag, even though the tag and the text are valid.
  for (DDS_XMLQosKind kind : {DDS_XML_TOPIC_QOS, DDS_XML_DATAWRITER_QOS, DDS_XML_PARTICIPANT_FACTORY_QOS}) {
    QosRecord other(kind);
    DDS_XMLContext otherContext{};
    ApiLogCapture log;
    DDS_XMLQos_onEndWireProtocolElement(other.get(), "participant_id", "1", &otherContext);
    EXPECT_EQ(otherContext.error, 1);
    EXPECT_TRUE(log.contains("!precondition: wireProtocol == ((void *)0)")) << log.text();
  }
}

// Puts a wire_protocol body inside a participant_qos, so each test writes only the part it is
// about.
class XmlQosWireProtocolDocument : public korvane::test::QosDocumentTest {
 protected:
  // The body follows the opening tag without a line break, so its first line shares the line of
  // participant_qos. The expected line numbers in the refusal test rely on that.
  static std::string inProfile(const std::string &body) {
    return document("<participant_qos>" + body + "</participant_qos>\n");
  }
  // Hides the two-argument parse of the base class, so the call must be qualified: an unqualified
  // one would find only this overload.
  DDS_XMLQos *parse(const std::string &body) { return QosDocumentTest::parse(inProfile(body), "participant_qos"); }
};

// The built-in baseline's wire_protocol.
TEST_F(XmlQosWireProtocolDocument, Baseline) {
  ApiLogCapture log;
  DDS_XMLQos *qos = parse(
      "\n<wire_protocol>\n"
      "  <participant_id>-1</participant_id>\n"
      "  <rtps_auto_id_kind>RTPS_AUTO_ID_FROM_IP</rtps_auto_id_kind>\n"
      "  <rtps_host_id>RTPS_AUTO_ID</rtps_host_id><rtps_app_id>RTPS_AUTO_ID</rtps_app_id>\n"
      "  <rtps_instance_id>RTPS_AUTO_ID</rtps_instance_id>\n"
      "  <rtps_well_known_ports><port_base>7400</port_base><domain_id_gain>250</domain_id_gain>\n"
      "    <participant_id_gain>2</participant_id_gain>\n"
      "    <builtin_multicast_port_offset>0</builtin_multicast_port_offset>\n"
      "    <builtin_unicast_port_offset>10</builtin_unicast_port_offset>\n"
      "    <user_multicast_port_offset>1</user_multicast_port_offset>\n"
      "    <user_unicast_port_offset>11</user_unicast_port_offset></rtps_well_known_ports>\n"
      "  <rtps_reserved_port_mask>MASK_DEFAULT</rtps_reserved_port_mask>\n"
      "</wire_protocol>\n");
  // Stops the test here on a failed parse, because the lines below dereference the result.
  ASSERT_NE(qos, nullptr) << log.text();
  const DDS_WireProtocolQosPolicy &wire = qos->qos.participant.wire_protocol;
  // The cast makes the check hold whether the member is signed or unsigned: -1 becomes 0xFFFFFFFF
  // either way.
  EXPECT_EQ(static_cast<uint32_t>(wire.participant_id), 0xFFFFFFFFu);
  EXPECT_EQ(wire.rtps_auto_id_kind, DDS_RTPS_AUTO_ID_FROM_IP);
  EXPECT_EQ(wire.rtps_host_id, 0u);
  EXPECT_EQ(wire.rtps_app_id, 0u);
  EXPECT_EQ(wire.rtps_instance_id, 0u);
  const DDS_RtpsWellKnownPorts_t &p = wire.rtps_well_known_ports;
  EXPECT_EQ(p.port_base, 7400);
  EXPECT_EQ(p.domain_id_gain, 250);
  EXPECT_EQ(p.participant_id_gain, 2);
  EXPECT_EQ(p.builtin_multicast_port_offset, 0);
  EXPECT_EQ(p.builtin_unicast_port_offset, 10);
  EXPECT_EQ(p.user_multicast_port_offset, 1);
  EXPECT_EQ(p.user_unicast_port_offset, 11);
  // MASK_DEFAULT stands for 0x7, which lacks the 0x8 of USER_MULTICAST.
  EXPECT_EQ(wire.rtps_reserved_port_mask, 0x7u);
}

// Every member set to a value other than its default.
TEST_F(XmlQosWireProtocolDocument, EveryMemberAndPartialElement) {
  ApiLogCapture log;
  // The three ids use three spellings of a number: 0x1F is 31, 0X10 is 16, and 010 is 10 because a
  // leading 0 does not mean octal. The ports all differ from each other, so two swapped members
  // would show.
  DDS_XMLQos *qos = parse(
      "<wire_protocol><participant_id>3</participant_id>\n"
      "  <rtps_auto_id_kind>RTPS_AUTO_ID_FROM_MAC</rtps_auto_id_kind>\n"
      "  <rtps_host_id>0x1F</rtps_host_id><rtps_app_id>0X10</rtps_app_id><rtps_instance_id>010</rtps_instance_id>\n"
      "  <compute_crc>true</compute_crc><check_crc>false</check_crc>\n"
      "  <rtps_well_known_ports><port_base>8400</port_base><domain_id_gain>200</domain_id_gain>\n"
      "    <participant_id_gain>4</participant_id_gain>\n"
      "    <builtin_multicast_port_offset>5</builtin_multicast_port_offset>\n"
      "    <builtin_unicast_port_offset>6</builtin_unicast_port_offset>\n"
      "    <user_multicast_port_offset>7</user_multicast_port_offset>\n"
      "    <user_unicast_port_offset>8</user_unicast_port_offset></rtps_well_known_ports>\n"
      "  <rtps_reserved_port_mask>USER_MULTICAST</rtps_reserved_port_mask></wire_protocol>\n");
  ASSERT_NE(qos, nullptr) << log.text();
  DDS_WireProtocolQosPolicy expected;
  // Starts from the defaults and then overrides what the document sets. check_crc is not
  // overridden; its false is checked directly further down.
  DDS_WireProtocolQosPolicy_get_default(&expected);
  expected.participant_id = 3;
  expected.rtps_auto_id_kind = DDS_RTPS_AUTO_ID_FROM_MAC;
  expected.rtps_host_id = 31;
  expected.rtps_app_id = 16;
  expected.rtps_instance_id = 10;
  // Filled by position, in the same order as the elements in the document: port_base, the two
  // gains, then the four offsets. Reordering the struct's members would break this line without a
  // compile error.
  expected.rtps_well_known_ports = {8400, 200, 4, 5, 6, 7, 8};
  expected.rtps_reserved_port_mask = 0x8u;
  expected.compute_crc = 1;
  const DDS_WireProtocolQosPolicy &wire = qos->qos.participant.wire_protocol;
  EXPECT_TRUE(DDS_WireProtocolQosPolicy_equals(&expected, &wire));
  EXPECT_EQ(wire.rtps_reserved_port_mask, 0x8u);
  EXPECT_EQ(wire.rtps_auto_id_kind, DDS_RTPS_AUTO_ID_FROM_MAC);
  EXPECT_EQ(wire.compute_crc, 1);
  EXPECT_EQ(wire.check_crc, 0);
  EXPECT_EQ(wire.rtps_well_known_ports.user_unicast_port_offset, 8);
  // The rest of the participant QoS is the default's.
  DDS_DomainParticipantQos defaults;
  // The structure must be initialized before the defaults are fetched into it, and it is finalized
  // at the end of the test.
  ASSERT_EQ(DDS_DomainParticipantQos_initialize(&defaults), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&defaults), DDS_RETCODE_OK);
  // Takes over the parsed policy so that it can no longer differ, and the comparison below then
  // speaks only for the other policies.
  defaults.wire_protocol = wire;
  // A second capture, opened after the parse, so a mismatch prints what the comparison logged.
  ApiLogCapture equalsLog;
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(&defaults, &qos->qos.participant)) << equalsLog.text();
  DDS_DomainParticipantQos_finalize(&defaults);
}

// A wire_protocol holding only the two flags changes nothing else.
TEST_F(XmlQosWireProtocolDocument, PartialElementKeepsTheRest) {
  ApiLogCapture log;
  // Two different words for true, "true" and "yes", must both give 1.
  DDS_XMLQos *qos = parse("<wire_protocol><compute_crc>true</compute_crc><check_crc>yes</check_crc></wire_protocol>");
  ASSERT_NE(qos, nullptr) << log.text();
  DDS_WireProtocolQosPolicy expected;
  // The expected policy is the default with just the two flags raised, so any other member the
  // parse disturbed makes the comparison fail.
  DDS_WireProtocolQosPolicy_get_default(&expected);
  const DDS_WireProtocolQosPolicy &wire = qos->qos.participant.wire_protocol;
  EXPECT_EQ(wire.compute_crc, 1);
  EXPECT_EQ(wire.check_crc, 1);
  expected.compute_crc = 1;
  expected.check_crc = 1;
  EXPECT_TRUE(DDS_WireProtocolQosPolicy_equals(&expected, &wire));
  // Checked apart from equals, like the mask in the tests above.
  EXPECT_EQ(wire.rtps_reserved_port_mask, expected.rtps_reserved_port_mask);
}

TEST_F(XmlQosWireProtocolDocument, RefusalsNameTheirLine) {
  struct Row {
    const char *body;  // participant_qos opens on line 4
    const char *message;
  };
  const Row rows[] = {
      {"<wire_protocol>\n<rtps_auto_id_kind>2</rtps_auto_id_kind></wire_protocol>",
       "Parse error at line 5: The value associated to the tag 'rtps_auto_id_kind' is not valid"},
      {"<wire_protocol>\n\n<check_crc>off</check_crc></wire_protocol>", "Parse error at line 6: boolean expected"},
      {"<wire_protocol>\n<rtps_well_known_ports>\n<port_base>x</port_base></rtps_well_known_ports></wire_protocol>",
       "Parse error at line 6: integer expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    ApiLogCapture log;
    // Calls the parser directly because the expected result is a null root, not a QoS object. The
    // temporary string lives until the end of this statement, so the pointer stays valid for the
    // whole parse.
    DDS_XMLObject *root = korvane::test::XmlQosParser_parseString(parser_, inProfile(row.body).c_str());
    EXPECT_EQ(root, nullptr);
    // A failed EXPECT does not end the test, so a tree returned against expectation is freed here
    // before the next row runs.
    if (root != nullptr) korvane::test::XmlQosParser_freeTree(parser_, root);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
  }
}

}  // namespace
