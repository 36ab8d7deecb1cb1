// The protocol policies of data readers and data writers, read from documents and called as the
// end-tag reader calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_reader_fixture.h"
#include "api/xml/xml_reliable_protocol.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::profileDocument;
using korvane::test::QosRecord;
using korvane::test::QosTree;

// Checks the protocol policies along two routes. Profile documents are built as text, parsed
// through QosTree, and the QoS found by its qualified name is compared with one filled in by hand
// from the defaults. The end-tag handlers are also called directly on a QosRecord whose _depth and
// enclosing member kind the test sets itself, so wrong placements can be staged without a
// document. A refusal shows as context.error turning 1 together with a captured message, so the
// ApiLogCapture is created before the call it watches.
constexpr int32_t kInitialVirtualSequenceNumber = 13;
// Both kinds are given to setMemberKind for level 2. The writer's handler needs them because a
// "value" element can belong to either parent: under 13 it is read as a sequence number, under 14
// as a list of sixteen octets.
constexpr int32_t kVirtualGuid = 14;

// Nests sec and nanosec inside the tag, one level deeper than a plain number would be.
// duration("nack_period", 14, 2004) gives a nack_period element holding sec 14 and nanosec 2004.
std::string duration(const char *tag, int sec, int nanosec) {
  return std::string("<") + tag + "><sec>" + std::to_string(sec) + "</sec><nanosec>" + std::to_string(nanosec) +
         "</nanosec></" + tag + ">\n";
}

// Every member of the writer's protocol policy, each away from its default.
TEST(XmlQosWriterProtocolDocument, EveryMember) {
  std::string settings;
  // The order here must match longFields further down, since value and field are paired only by
  // position. A tag added to one list and not to the other shifts the numbers after it.
  const char *const longs[] = {"low_watermark", "high_watermark", "samples_per_virtual_heartbeat",
                               "max_heartbeat_retries", "heartbeats_per_max_samples", "max_bytes_per_nack_response",
                               "disable_positive_acks_decrease_sample_keep_duration_factor",
                               "disable_positive_acks_increase_sample_keep_duration_factor",
                               "min_send_window_size", "max_send_window_size", "send_window_increase_factor",
                               "send_window_decrease_factor", "multicast_resend_threshold"};
  // Counting from 101 gives each tag its own number, low_watermark 101 up to
  // multicast_resend_threshold 113, so a value stored in a neighbouring member makes the
  // comparison fail.
  int n = 101;
  for (const char *tag : longs) {
    settings += std::string("<") + tag + ">" + std::to_string(n++) + "</" + tag + ">\n";
  }
  // Paired by position with durationFields, as the integer tags are with longFields.
  const char *const durations[] = {"heartbeat_period", "fast_heartbeat_period", "late_joiner_heartbeat_period",
                                   "virtual_heartbeat_period", "min_nack_response_delay", "max_nack_response_delay",
                                   "nack_suppression_duration",
                                   "disable_positive_acks_min_sample_keep_duration",
                                   "disable_positive_acks_max_sample_keep_duration",
                                   "disable_positive_acks_sample_min_separation", "send_window_update_period"};
  n = 1;
  for (const char *tag : durations) {
    // Seconds and nanoseconds differ within one duration as well as between durations:
    // heartbeat_period becomes 1 s and 1001 ns, send_window_update_period 11 s and 1011 ns.
    // Swapping the two parts would therefore show.
    settings += duration(tag, n, 1000 + n);
    ++n;
  }
  settings +=
      "<inactivate_nonprogressing_readers>true</inactivate_nonprogressing_readers>\n"
      "<disable_positive_acks_enable_adaptive_sample_keep_duration>false"
      "</disable_positive_acks_enable_adaptive_sample_keep_duration>\n"
      "<disable_positive_acks_enable_spin_wait>true</disable_positive_acks_enable_spin_wait>\n"
      "<enable_multicast_periodic_heartbeat>true</enable_multicast_periodic_heartbeat>\n";
  std::string guid;
  // Yields "1,2,...,16" with no comma after the last number, because the list has to hold exactly
  // sixteen entries.
  for (int i = 1; i <= 16; ++i) guid += std::to_string(i) + (i < 16 ? "," : "");
  // The object id 0x80000000 and the low word 4294967295 both lie above the largest signed 32-bit
  // number, so they show that the upper half of the unsigned range survives. The reliability
  // element after the closing protocol tag shows that the next policy is still read in its proper
  // place.
  const std::string body =
      "<datawriter_qos name=\"w\">\n<protocol>\n"
      "<virtual_guid><value>" + guid + "</value></virtual_guid>\n"
      "<rtps_object_id>0x80000000</rtps_object_id>\n"
      "<push_on_write>false</push_on_write>\n"
      "<disable_positive_acks>true</disable_positive_acks>\n"
      "<disable_inline_keyhash>true</disable_inline_keyhash>\n"
      "<serialize_key_with_dispose>true</serialize_key_with_dispose>\n"
      "<propagate_app_ack_with_no_response>false</propagate_app_ack_with_no_response>\n"
      "<rtps_reliable_writer>\n" + settings + "</rtps_reliable_writer>\n"
      "<initial_virtual_sequence_number><high>7</high><low>4294967295</low></initial_virtual_sequence_number>\n"
      "<vendor_specific_entity>true</vendor_specific_entity>\n"
      "</protocol>\n<reliability><kind>RELIABLE_RELIABILITY_QOS</kind></reliability>\n</datawriter_qos>\n";

  QosTree tree;
  // Both assertions return from the test when they fail. They stand before expected is
  // initialized, so no path leaves that QoS without its finalize.
  ASSERT_NE(tree.parse(profileDocument(body)), nullptr);
  DDS_XMLQos *w = tree.qos("L::P::w");
  ASSERT_NE(w, nullptr);

  DDS_DataWriterQos expected;
  DDS_DataWriterQos_initialize(&expected);
  // Starting from the defaults makes the final comparison cover the members the document does not
  // mention: they must have kept their default values.
  DDS_DataWriterQos_get_defaultI(&expected);
  DDS_DataWriterProtocolQosPolicy &p = expected.protocol;
  for (int i = 0; i < 16; ++i) p.virtual_guid.value[i] = static_cast<uint8_t>(i + 1);
  p.rtps_object_id = 0x80000000u;
  p.push_on_write = 0;
  p.disable_positive_acks = 1;
  p.disable_inline_keyhash = 1;
  p.serialize_key_with_dispose = 1;
  p.propagate_app_ack_with_no_response = 0;
  DDS_RtpsReliableWriterProtocol_t &s = p.rtps_reliable_writer;
  // Same order as the longs array of tags, so that the second count from 101 gives each field the
  // number its tag was written with.
  DDS_Long *const longFields[] = {&s.low_watermark, &s.high_watermark, &s.samples_per_virtual_heartbeat,
                                  &s.max_heartbeat_retries, &s.heartbeats_per_max_samples,
                                  &s.max_bytes_per_nack_response,
                                  &s.disable_positive_acks_decrease_sample_keep_duration_factor,
                                  &s.disable_positive_acks_increase_sample_keep_duration_factor,
                                  &s.min_send_window_size, &s.max_send_window_size, &s.send_window_increase_factor,
                                  &s.send_window_decrease_factor, &s.multicast_resend_threshold};
  n = 101;
  for (DDS_Long *f : longFields) *f = n++;
  DDS_Duration_t *const durationFields[] = {
      &s.heartbeat_period, &s.fast_heartbeat_period, &s.late_joiner_heartbeat_period, &s.virtual_heartbeat_period,
      &s.min_nack_response_delay, &s.max_nack_response_delay, &s.nack_suppression_duration,
      &s.disable_positive_acks_min_sample_keep_duration, &s.disable_positive_acks_max_sample_keep_duration,
      &s.disable_positive_acks_sample_min_separation, &s.send_window_update_period};
  // The count restarts at 1 to repeat the numbers used for the document; the fourth field,
  // virtual_heartbeat_period, gets 4 s and 1004 ns in both places.
  n = 1;
  for (DDS_Duration_t *f : durationFields) {
    *f = {n, static_cast<DDS_UnsignedLong>(1000 + n)};
    ++n;
  }
  s.inactivate_nonprogressing_readers = 1;
  s.disable_positive_acks_enable_adaptive_sample_keep_duration = 0;
  s.disable_positive_acks_enable_spin_wait = 1;
  s.enable_multicast_periodic_heartbeat = 1;
  // High word first, then low word, matching the separate high and low elements of the document.
  p.initial_virtual_sequence_number = {7, 0xFFFFFFFFu};
  p.vendor_specific_entity = 1;
  expected.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;

  // The narrow checks come before the comparison of the whole QoS, so a failure points at the part
  // that differs instead of only saying that something does. EXPECT is used throughout so that the
  // finalize below is reached.
  EXPECT_TRUE(DDS_RtpsReliableWriterProtocol_equals(&w->qos.writer.protocol.rtps_reliable_writer, &s));
  EXPECT_EQ(std::memcmp(w->qos.writer.protocol.virtual_guid.value, p.virtual_guid.value, 16), 0);
  EXPECT_EQ(w->qos.writer.protocol.rtps_object_id, 0x80000000u);
  EXPECT_EQ(w->qos.writer.protocol.initial_virtual_sequence_number.high, 7);
  EXPECT_EQ(w->qos.writer.protocol.initial_virtual_sequence_number.low, 0xFFFFFFFFu);
  EXPECT_EQ(w->qos.writer.protocol.vendor_specific_entity, 1);
  EXPECT_TRUE(DDS_DataWriterQos_equals(&w->qos.writer, &expected));
  DDS_DataWriterQos_finalize(&expected);
}

// Follows the same plan as the writer's test: text and expected fields are numbered in step, then
// compared as a whole. The numbers start elsewhere, at 11 s and 2001 ns for the durations.
TEST(XmlQosReaderProtocolDocument, EveryMember) {
  std::string settings =
      "<receive_window_size>77</receive_window_size>\n<samples_per_app_ack>5</samples_per_app_ack>\n";
  const char *const durations[] = {"min_heartbeat_response_delay", "max_heartbeat_response_delay",
                                   "heartbeat_suppression_duration", "nack_period", "round_trip_time",
                                   "app_ack_period", "min_app_ack_response_keep_duration"};
  int n = 1;
  for (const char *tag : durations) {
    // With n running from 1 to 7, min_heartbeat_response_delay is 11 s and 2001 ns, and
    // min_app_ack_response_keep_duration is 17 s and 2007 ns.
    settings += duration(tag, 10 + n, 2000 + n);
    ++n;
  }
  // The guid counts down from 16, so a reversed array would be noticed. The object id has all 32
  // bits set, and "yes" stands beside "true" to cover a second spelling of a boolean.
  const std::string body =
      "<datareader_qos name=\"r\">\n<protocol>\n"
      "<virtual_guid><value>16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1</value></virtual_guid>\n"
      "<rtps_object_id>4294967295</rtps_object_id>\n"
      "<expects_inline_qos>yes</expects_inline_qos>\n"
      "<disable_positive_acks>true</disable_positive_acks>\n"
      "<propagate_dispose_of_unregistered_instances>true</propagate_dispose_of_unregistered_instances>\n"
      "<propagate_unregister_of_disposed_instances>true</propagate_unregister_of_disposed_instances>\n"
      "<rtps_reliable_reader>\n" + settings + "</rtps_reliable_reader>\n"
      "<vendor_specific_entity>true</vendor_specific_entity>\n"
      "</protocol>\n<history><depth>9</depth></history>\n</datareader_qos>\n";

  QosTree tree;
  ASSERT_NE(tree.parse(profileDocument(body)), nullptr);
  DDS_XMLQos *r = tree.qos("L::P::r");
  ASSERT_NE(r, nullptr);

  DDS_DataReaderQos expected;
  DDS_DataReaderQos_initialize(&expected);
  DDS_DataReaderQos_get_defaultI(&expected);
  DDS_DataReaderProtocolQosPolicy &p = expected.protocol;
  // Octet 0 is 16 and octet 15 is 1, the order in which the document lists them.
  for (int i = 0; i < 16; ++i) p.virtual_guid.value[i] = static_cast<uint8_t>(16 - i);
  p.rtps_object_id = 0xFFFFFFFFu;
  p.expects_inline_qos = 1;
  p.disable_positive_acks = 1;
  p.propagate_dispose_of_unregistered_instances = 1;
  p.propagate_unregister_of_disposed_instances = 1;
  DDS_RtpsReliableReaderProtocol_t &s = p.rtps_reliable_reader;
  s.receive_window_size = 77;
  s.samples_per_app_ack = 5;
  // Must keep the order of the reader's duration tags above, as the two lists meet only through n.
  DDS_Duration_t *const durationFields[] = {&s.min_heartbeat_response_delay, &s.max_heartbeat_response_delay,
                                            &s.heartbeat_suppression_duration, &s.nack_period, &s.round_trip_time,
                                            &s.app_ack_period, &s.min_app_ack_response_keep_duration};
  n = 1;
  for (DDS_Duration_t *f : durationFields) {
    *f = {10 + n, static_cast<DDS_UnsignedLong>(2000 + n)};
    ++n;
  }
  p.vendor_specific_entity = 1;
  expected.history.depth = 9;

  EXPECT_TRUE(DDS_RtpsReliableReaderProtocol_equals(&r->qos.reader.protocol.rtps_reliable_reader, &s));
  EXPECT_EQ(std::memcmp(r->qos.reader.protocol.virtual_guid.value, p.virtual_guid.value, 16), 0);
  EXPECT_EQ(r->qos.reader.protocol.vendor_specific_entity, 1);
  EXPECT_TRUE(DDS_DataReaderQos_equals(&r->qos.reader, &expected));
  DDS_DataReaderQos_finalize(&expected);
}

// Each settings element reaches only its own kind's handler: a reader's settings in a writer's
// protocol are no member of it.
TEST(XmlQosWriterProtocolDocument, ReaderDurationInWriterIsRefusedWithItsLine) {
  QosTree tree;
  ApiLogCapture log;
  EXPECT_EQ(tree.parse(profileDocument("<datawriter_qos name=\"w\">\n<protocol>\n<rtps_reliable_writer>\n"
                                       "<nack_period>\n<sec>1</sec>\n</nack_period>\n</rtps_reliable_writer>\n"
                                       "</protocol>\n</datawriter_qos>\n")),
            nullptr);
  EXPECT_EQ(log.count("Parse error at line 8: field does not exist in qos policy"), 1);
}

// Calls the reader's handler without a parser. The table checks which texts and depths are
// accepted or refused; the part after it checks what the accepted texts store and which tags are
// passed over.
TEST(XmlQosReaderProtocol, Members) {
  struct Row {
    const char *tag;
    const char *text;
    // Depth 1 is directly inside protocol, 2 is inside one of its containers such as virtual_guid,
    // and 3 is inside a duration of the reliable reader settings.
    int32_t depth;
    const char *error;  // null: accepted
  };
  // A list of fifteen numbers fails on its size, while "1,x" is reported for the entry that is no
  // number, although it is too short as well. The sec rows differ only in depth: at 3 the tag
  // reaches the settings and matches no member there, at 1 the depth precondition already stops
  // it.
  const Row rows[] = {
      {"value", "guid_auto", 2, nullptr},
      {"value", "DDS_GUID_AUTO", 2, nullptr},
      {"value", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", 2, "unexpected array size"},
      {"value", "1,x", 2, "integer expected"},
      {"rtps_object_id", "RTPS_AUTO_ID", 1, nullptr},
      {"rtps_object_id", "none", 1, "integer expected"},
      {"expects_inline_qos", "NO", 1, nullptr},
      {"expects_inline_qos", "maybe", 1, "boolean expected"},
      {"vendor_specific_entity", "maybe", 1, "boolean expected"},
      {"sec", "1", 3, "field does not exist in qos policy"},
      {"sec", "1", 1, "!precondition: self->_depth < 2"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    // A fresh record, context and capture for each row keep an earlier refusal from leaking into
    // the next one, since context.error is not cleared between calls here.
    QosRecord record(DDS_XML_DATAREADER_QOS);
    record->_depth = row.depth;
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndDataReaderProtocolElement(record.get(), row.tag, row.text, &context);
    if (row.error == nullptr) {
      EXPECT_EQ(context.error, 0);
    } else {
      EXPECT_EQ(context.error, 1);
      EXPECT_EQ(log.count(row.error), 1);
    }
  }

  QosRecord record(DDS_XML_DATAREADER_QOS);
  DDS_DataReaderProtocolQosPolicy &p = record->qos.reader.protocol;
  DDS_XMLContext context{};
  // The members are first given values unlike the expected results. Otherwise an automatic guid or
  // id, which is stored as zeros, could not be told from a member that was never written.
  std::memset(p.virtual_guid.value, 0xAB, 16);
  p.rtps_object_id = 5;
  p.expects_inline_qos = 1;
  record->_depth = 2;
  DDS_XMLQos_onEndDataReaderProtocolElement(record.get(), "value", "guid_auto", &context);
  const DDS_Octet zero[16] = {};
  EXPECT_EQ(std::memcmp(p.virtual_guid.value, zero, 16), 0);
  // The depth goes back to 1 because the object id and the flags sit directly in protocol, whereas
  // the guid's value was one level further in.
  record->_depth = 1;
  // The tag is given in capitals to show that tag names are matched without regard to case.
  DDS_XMLQos_onEndDataReaderProtocolElement(record.get(), "RTPS_OBJECT_ID", "RTPS_AUTO_ID", &context);
  EXPECT_EQ(p.rtps_object_id, 0u);
  DDS_XMLQos_onEndDataReaderProtocolElement(record.get(), "expects_inline_qos", "NO", &context);
  EXPECT_EQ(p.expects_inline_qos, 0);
  // Container end tags and a writer-only member change nothing.
  const DDS_DataReaderProtocolQosPolicy before = p;
  ApiLogCapture log;
  // Here "high" belongs to the writer's sequence number, so the reader's handler has to pass it
  // over like push_on_write. Nothing is logged either, unlike the sec rows above, which are
  // refused.
  for (const char *tag : {"virtual_guid", "rtps_reliable_reader", "protocol", "push_on_write", "high"}) {
    DDS_XMLQos_onEndDataReaderProtocolElement(record.get(), tag, "1", &context);
  }
  EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0);
  EXPECT_EQ(context.error, 0);
  EXPECT_TRUE(log.all().empty());
}

// Covers the sequence number in its two forms, one 64-bit value or separate high and low words,
// and how the enclosing member decides what a tag means. Each row starts from the defaults, so a
// refused text must leave both words as they were.
TEST(XmlQosWriterProtocol, SequenceNumberGuidAndPlacement) {
  struct Row {
    const char *tag;
    const char *text;
    int32_t enclosingKind;  // -1: directly in protocol
    DDS_Long high;
    DDS_UnsignedLong low;
    const char *error;  // null: accepted
  };
  const DDS_Long H = -1;
  const DDS_UnsignedLong L = 0xFFFFFFFFu;  // the automatic number the defaults hold
  // A single value is split at bit 32: 4294967297 is 2^32 + 1, hence high 1 and low 1. A leading
  // zero means octal, so "010" stores 8. In 0xFFFFFFFF00000002 the upper word has all bits set,
  // which is -1 in the signed high member. For low, "-2" wraps to 4294967294.
  const Row rows[] = {
      {"value", "4294967297", kInitialVirtualSequenceNumber, 1, 1, nullptr},
      {"value", "0x100000001", kInitialVirtualSequenceNumber, 1, 1, nullptr},
      {"value", "010", kInitialVirtualSequenceNumber, 0, 8, nullptr},
      {"value", "0xFFFFFFFF00000002", kInitialVirtualSequenceNumber, -1, 2, nullptr},
      {"value", "AUTO_SEQUENCE_NUMBER", kInitialVirtualSequenceNumber, H, L, nullptr},
      {"value", "none", kInitialVirtualSequenceNumber, H, L, "unsigned long long expected"},
      {"value", "1", 0, H, L, "field does not exist in qos policy"},
      {"value", "1", -1, H, L, "!precondition: self->_depth < 2"},
      {"high", "-1", kInitialVirtualSequenceNumber, -1, L, nullptr},
      {"high", "LENGTH_UNLIMITED", kInitialVirtualSequenceNumber, -1, L, nullptr},
      {"high", "12", kInitialVirtualSequenceNumber, 12, L, nullptr},
      {"low", "-1", kInitialVirtualSequenceNumber, H, 0xFFFFFFFFu, nullptr},
      {"low", "LENGTH_UNLIMITED", kInitialVirtualSequenceNumber, H, 0xFFFFFFFFu, nullptr},
      {"low", "3000000000", kInitialVirtualSequenceNumber, H, 3000000000u, nullptr},
      {"low", "4294967294", kInitialVirtualSequenceNumber, H, 4294967294u, nullptr},
      {"low", "-2", kInitialVirtualSequenceNumber, H, 4294967294u, nullptr},
      {"low", "0x10", kInitialVirtualSequenceNumber, H, 16u, nullptr},
      {"low", "lots", kInitialVirtualSequenceNumber, H, L, "integer expected"},
      // The number is read before the placement is looked at.
      {"high", "x", kVirtualGuid, H, L, "integer expected"},
      {"high", "1", kVirtualGuid, H, L, "field does not exist in qos policy"},
      {"low", "1", -1, H, L, "!precondition: self->_depth < 2"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text + " in " + std::to_string(row.enclosingKind));
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    DDS_DataWriterProtocolQosPolicy &p = record->qos.writer.protocol;
    // Guards the table itself: rows that change one word expect the other at its default, and
    // refused rows expect both there.
    ASSERT_EQ(p.initial_virtual_sequence_number.high, H);
    ASSERT_EQ(p.initial_virtual_sequence_number.low, L);
    // A negative kind means that no container is open, so only the depth is set; otherwise the
    // element sits at level 2 under the given kind.
    if (row.enclosingKind < 0) {
      record->_depth = 1;
    } else {
      record->_depth = 2;
      record.setMemberKind(2, row.enclosingKind);
    }
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndDataWriterProtocolElement(record.get(), row.tag, row.text, &context);
    // Some accepted rows, such as high "-1", store what was already there. For them only the error
    // flag staying 0 tells acceptance from refusal.
    EXPECT_EQ(p.initial_virtual_sequence_number.high, row.high);
    EXPECT_EQ(p.initial_virtual_sequence_number.low, row.low);
    if (row.error == nullptr) {
      EXPECT_EQ(context.error, 0);
    } else {
      EXPECT_EQ(context.error, 1);
      EXPECT_EQ(log.count(row.error), 1);
    }
  }

  QosRecord record(DDS_XML_DATAWRITER_QOS);
  DDS_DataWriterProtocolQosPolicy &p = record->qos.writer.protocol;
  DDS_XMLContext context{};
  record->_depth = 2;
  // With the guid as parent the same "value" tag takes sixteen octets. The last one is 255, the
  // largest an octet can hold.
  record.setMemberKind(2, kVirtualGuid);
  DDS_XMLQos_onEndDataWriterProtocolElement(record.get(), "value", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,255",
                                            &context);
  EXPECT_EQ(p.virtual_guid.value[0], 1);
  EXPECT_EQ(p.virtual_guid.value[15], 255);
  DDS_XMLQos_onEndDataWriterProtocolElement(record.get(), "VALUE", "guid_auto", &context);
  const DDS_Octet zero[16] = {};
  EXPECT_EQ(std::memcmp(p.virtual_guid.value, zero, 16), 0);
  record->_depth = 1;
  // 3000000000 is beyond the signed 32-bit maximum of 2147483647 and must arrive unchanged. It
  // also leaves the id nonzero, so the automatic id that follows has something to reset.
  DDS_XMLQos_onEndDataWriterProtocolElement(record.get(), "rtps_object_id", "3000000000", &context);
  EXPECT_EQ(p.rtps_object_id, 3000000000u);
  DDS_XMLQos_onEndDataWriterProtocolElement(record.get(), "rtps_object_id", "DDS_RTPS_AUTO_ID", &context);
  EXPECT_EQ(p.rtps_object_id, 0u);
  DDS_XMLQos_onEndDataWriterProtocolElement(record.get(), "push_on_write", "false", &context);
  EXPECT_EQ(p.push_on_write, 0);
  // The context is shared by the calls above, so this one check covers them all.
  EXPECT_EQ(context.error, 0);

  // A reader-only member and the containers' end tags change nothing and log nothing.
  const DDS_DataWriterProtocolQosPolicy before = p;
  ApiLogCapture log;
  for (const char *tag : {"expects_inline_qos", "virtual_guid", "initial_virtual_sequence_number",
                          "rtps_reliable_writer", "heartbeat_period"}) {
    DDS_XMLQos_onEndDataWriterProtocolElement(record.get(), tag, "1", &context);
  }
  EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0);
  EXPECT_TRUE(log.all().empty());
  // A sec under the sequence number goes to the writer settings, which refuse it.
  record->_depth = 2;
  record.setMemberKind(2, kInitialVirtualSequenceNumber);
  // The capture was empty just before, so the single message counted below comes from this call.
  DDS_XMLQos_onEndDataWriterProtocolElement(record.get(), "sec", "1", &context);
  EXPECT_EQ(log.count("field does not exist in qos policy"), 1);
  EXPECT_EQ(context.error, 1);
}

// The low word as the policy's writer saves it reads back equal.
TEST(XmlQosWriterProtocolDocument, SavedLowWordReloads) {
  QosTree tree;
  // The first QoS spells out the automatic number, high -1 and low 4294967295, and then opens the
  // reliable writer settings to show that the sequence number does not disturb what follows. The
  // second uses the single form: 0x2FFFFFFFE splits into high 2 and low 0xFFFFFFFE, which is
  // 4294967294.
  ASSERT_NE(tree.parse(profileDocument("<datawriter_qos name=\"w\"><protocol><initial_virtual_sequence_number>"
                                       "<high>-1</high><low>4294967295</low></initial_virtual_sequence_number>"
                                       "<rtps_reliable_writer><heartbeat_period><sec>4</sec></heartbeat_period>"
                                       "</rtps_reliable_writer></protocol></datawriter_qos>\n"
                                       "<datawriter_qos name=\"v\"><protocol><initial_virtual_sequence_number>"
                                       "<value>0x2FFFFFFFE</value></initial_virtual_sequence_number>"
                                       "</protocol></datawriter_qos>\n")),
            nullptr);
  DDS_XMLQos *w = tree.qos("L::P::w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->qos.writer.protocol.initial_virtual_sequence_number.high, -1);
  EXPECT_EQ(w->qos.writer.protocol.initial_virtual_sequence_number.low, 4294967295u);
  EXPECT_EQ(w->qos.writer.protocol.rtps_reliable_writer.heartbeat_period.sec, 4);
  DDS_XMLQos *v = tree.qos("L::P::v");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->qos.writer.protocol.initial_virtual_sequence_number.high, 2);
  EXPECT_EQ(v->qos.writer.protocol.initial_virtual_sequence_number.low, 4294967294u);
}

// Only the QoS kind the handler belongs to is read.
TEST(XmlQosEndpointProtocol, OtherKindsAreLeftAlone) {
  // The text "x" is no number and would be refused if it were read. An error flag of 0 and an
  // empty log therefore show that the kind of the QoS is checked before the text.
  for (DDS_XMLQosKind kind : {DDS_XML_PARTICIPANT_QOS, DDS_XML_TOPIC_QOS, DDS_XML_PUBLISHER_QOS}) {
    QosRecord record(kind);
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndDataReaderProtocolElement(record.get(), "rtps_object_id", "x", &context);
    DDS_XMLQos_onEndDataWriterProtocolElement(record.get(), "rtps_object_id", "x", &context);
    EXPECT_EQ(context.error, 0);
    EXPECT_TRUE(log.all().empty());
  }
}

}  // namespace
