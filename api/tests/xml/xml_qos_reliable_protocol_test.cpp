// The readers of the reliable reader and writer settings, called as an enclosing policy's
// end-element handler calls them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/xml/xml_reliable_protocol.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

// Exercises two handlers that write into a settings struct handed to them by pointer, while the
// record supplies only the depth and the enclosing member kinds. Their result says whether the tag
// was theirs: 1 even when the value is refused, 0 for a foreign tag, which must leave no log
// entry, error or change. Refusals are reported separately, through the context's error flag and
// the log. The tests start from the library defaults and often compare whole structs, so that a
// write to the wrong field shows as well as a missing one.
DDS_RtpsReliableReaderProtocol_t readerDefaults() {
  DDS_RtpsReliableReaderProtocol_t settings;
  DDS_RtpsReliableReaderProtocol_get_default(&settings);
  return settings;
}
// Filled completely by the library before use, since the tests copy and compare the whole struct
// and not just the field under test.
DDS_RtpsReliableWriterProtocol_t writerDefaults() {
  DDS_RtpsReliableWriterProtocol_t settings;
  DDS_RtpsReliableWriterProtocol_get_default(&settings);
  return settings;
}

// Every duration of the reader settings, reached through the member kind of its element; the
// other half of the duration keeps its value.
TEST(XmlQosReliableReaderSettings, DurationsByEnclosingKind) {
  struct Row {
    int32_t kind;
    DDS_Duration_t DDS_RtpsReliableReaderProtocol_t::*field;
  };
  // Kind 18 is absent from the sequence because it belongs to the writer's
  // nack_suppression_duration; the next test checks that the reader handler refuses it.
  const Row rows[] = {
      {15, &DDS_RtpsReliableReaderProtocol_t::min_heartbeat_response_delay},
      {16, &DDS_RtpsReliableReaderProtocol_t::max_heartbeat_response_delay},
      {17, &DDS_RtpsReliableReaderProtocol_t::heartbeat_suppression_duration},
      {19, &DDS_RtpsReliableReaderProtocol_t::nack_period},
      {20, &DDS_RtpsReliableReaderProtocol_t::round_trip_time},
      {21, &DDS_RtpsReliableReaderProtocol_t::app_ack_period},
      {22, &DDS_RtpsReliableReaderProtocol_t::min_app_ack_response_keep_duration},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.kind);
    QosRecord record(DDS_XML_DATAREADER_QOS);
    // The kind is stored for the same level as _depth, since that is where the handler finds which
    // duration encloses the sec or nanosec.
    record->_depth = 3;
    record.setMemberKind(3, row.kind);
    DDS_RtpsReliableReaderProtocol_t settings = readerDefaults();
    (settings.*row.field) = {7, 77};
    // Copied after the field was seeded with {7, 77}, so the duration should go to {5, 77} after
    // the first call and {5, 0x7FFFFFFF} after the second, with the rest of the struct unchanged.
    DDS_RtpsReliableReaderProtocol_t expected = settings;
    DDS_XMLContext context{};
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(record.get(), &settings, "SEC", "5", "r", &context),
              1);
    (expected.*row.field).sec = 5;
    EXPECT_TRUE(DDS_RtpsReliableReaderProtocol_equals(&settings, &expected));
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(record.get(), &settings, "nanosec",
                                                                "DURATION_INFINITE_NSEC", "r", &context),
              1);
    (expected.*row.field).nanosec = 0x7FFFFFFFu;
    EXPECT_TRUE(DDS_RtpsReliableReaderProtocol_equals(&settings, &expected));
    EXPECT_EQ(context.error, 0);
  }
}

TEST(XmlQosReliableReaderSettings, PlainMembersRefusalsAndForeignTags) {
  struct Row {
    const char *tag;
    const char *text;
    int32_t depth;
    int32_t kind;     // member kind of the enclosing element
    // 1 means the tag was recognised, whether or not its value was accepted; 0 means the tag is
    // not handled here.
    int32_t result;
    const char *error;  // null: accepted
  };
  // The rows also fix the order of the checks. Depth 1 fails although 19 is a valid kind, and abc
  // is reported as a bad number even where the kind would be refused too. The closing of
  // nack_period itself counts as a foreign tag: only its sec and nanosec children are handled.
  const Row rows[] = {
      {"receive_window_size", "0x20", 2, 0, 1, nullptr},
      {"SAMPLES_PER_APP_ACK", "LENGTH_UNLIMITED", 2, 0, 1, nullptr},
      {"receive_window_size", "many", 2, 0, 1, "integer expected"},
      // The writer's own duration and an element that is no duration at all.
      {"sec", "1", 3, 18, 1, "field does not exist in qos policy"},
      {"sec", "1", 3, 3, 1, "field does not exist in qos policy"},
      {"nanosec", "1", 3, 0, 1, "field does not exist in qos policy"},
      // The number is looked at before the enclosing kind.
      {"sec", "abc", 3, 0, 1, "integer expected"},
      {"sec", "abc", 3, 19, 1, "integer expected"},
      {"nanosec", "1", 1, 19, 1, "!precondition: self->_depth < 2"},
      {"vendor_specific_entity", "true", 2, 0, 0, nullptr},
      {"low_watermark", "3", 2, 0, 0, nullptr},
      {"nack_period", "", 2, 19, 0, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text + " kind " + std::to_string(row.kind));
    QosRecord record(DDS_XML_DATAREADER_QOS);
    record->_depth = row.depth;
    // The row with depth 1 gets no member kind at all; its kind column has no effect, because the
    // handler stops at the depth check.
    if (row.depth >= 2) {
      record.setMemberKind(row.depth, row.kind);
    }
    DDS_RtpsReliableReaderProtocol_t settings = readerDefaults();
    const DDS_RtpsReliableReaderProtocol_t before = settings;
    DDS_XMLContext context{};
    ApiLogCapture log;
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(record.get(), &settings, row.tag, row.text, "r",
                                                                &context),
              row.result);
    if (row.error != nullptr) {
      EXPECT_EQ(context.error, 1);
      // Exactly one message: a refusal must not go on to a later check and be reported twice.
      EXPECT_EQ(log.count(row.error), 1);
      // Only the duration halves are compared after a refusal. A refused receive_window_size does
      // change its field, as the end of this test shows.
      if (std::strcmp(row.tag, "sec") == 0 || std::strcmp(row.tag, "nanosec") == 0) {
        EXPECT_TRUE(DDS_RtpsReliableReaderProtocol_equals(&settings, &before));
      }
    } else {
      EXPECT_EQ(context.error, 0);
      if (row.result == 0) {
        EXPECT_TRUE(log.all().empty());
        // Compares raw bytes, so a foreign tag may not touch the struct anywhere.
        EXPECT_EQ(std::memcmp(&settings, &before, sizeof(settings)), 0);
      }
    }
  }

  // The table above checks only that these two texts are accepted; this part checks the stored
  // numbers, 0x20 as 32 and LENGTH_UNLIMITED as -1.
  QosRecord record(DDS_XML_DATAREADER_QOS);
  DDS_XMLContext context{};
  DDS_RtpsReliableReaderProtocol_t settings = readerDefaults();
  DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(record.get(), &settings, "receive_window_size", "0x20", "r",
                                                    &context);
  DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(record.get(), &settings, "samples_per_app_ack",
                                                    "LENGTH_UNLIMITED", "r", &context);
  EXPECT_EQ(settings.receive_window_size, 32);
  EXPECT_EQ(settings.samples_per_app_ack, -1);
  // A refused integer keeps what the conversion gave.
  ApiLogCapture log;
  DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(record.get(), &settings, "receive_window_size", "x", "r",
                                                    &context);
  // The 32 stored earlier is gone: the text x converts to 0, and that is written although the call
  // reports an error. Callers cannot count on the old value after a refused plain integer.
  EXPECT_EQ(settings.receive_window_size, 0);
}

// A failure earlier in the document is neither taken for a refusal of this value nor cleared.
TEST(XmlQosReliableReaderSettings, EarlierFailureStaysFlaggedAndValueIsStored) {
  QosRecord record(DDS_XML_DATAREADER_QOS);
  record->_depth = 3;
  record.setMemberKind(3, 19);
  DDS_RtpsReliableReaderProtocol_t settings = readerDefaults();
  DDS_XMLContext context{};
  // Set before the call, as if an earlier element had failed. A handler that judged its own
  // conversion by this flag would drop the 9, and one that reset the flag would hide the earlier
  // failure.
  context.error = 1;
  EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(record.get(), &settings, "sec", "9", "r", &context),
            1);
  EXPECT_EQ(settings.nack_period.sec, 9);
  EXPECT_EQ(context.error, 1);
}

TEST(XmlQosReliableWriterSettings, EveryPlainMember) {
  struct LongRow {
    const char *tag;
    // A pointer to member lets one loop body set the expected field for each tag, so adding a
    // member takes one more row.
    DDS_Long DDS_RtpsReliableWriterProtocol_t::*field;
  };
  const LongRow longs[] = {
      {"low_watermark", &DDS_RtpsReliableWriterProtocol_t::low_watermark},
      {"high_watermark", &DDS_RtpsReliableWriterProtocol_t::high_watermark},
      {"samples_per_virtual_heartbeat", &DDS_RtpsReliableWriterProtocol_t::samples_per_virtual_heartbeat},
      {"max_heartbeat_retries", &DDS_RtpsReliableWriterProtocol_t::max_heartbeat_retries},
      {"heartbeats_per_max_samples", &DDS_RtpsReliableWriterProtocol_t::heartbeats_per_max_samples},
      {"max_bytes_per_nack_response", &DDS_RtpsReliableWriterProtocol_t::max_bytes_per_nack_response},
      {"disable_positive_acks_decrease_sample_keep_duration_factor",
       &DDS_RtpsReliableWriterProtocol_t::disable_positive_acks_decrease_sample_keep_duration_factor},
      {"disable_positive_acks_increase_sample_keep_duration_factor",
       &DDS_RtpsReliableWriterProtocol_t::disable_positive_acks_increase_sample_keep_duration_factor},
      {"min_send_window_size", &DDS_RtpsReliableWriterProtocol_t::min_send_window_size},
      {"max_send_window_size", &DDS_RtpsReliableWriterProtocol_t::max_send_window_size},
      {"send_window_increase_factor", &DDS_RtpsReliableWriterProtocol_t::send_window_increase_factor},
      {"send_window_decrease_factor", &DDS_RtpsReliableWriterProtocol_t::send_window_decrease_factor},
      {"multicast_resend_threshold", &DDS_RtpsReliableWriterProtocol_t::multicast_resend_threshold},
  };
  for (const LongRow &row : longs) {
    SCOPED_TRACE(row.tag);
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    DDS_RtpsReliableWriterProtocol_t settings = writerDefaults();
    DDS_RtpsReliableWriterProtocol_t expected = settings;
    DDS_XMLContext context{};
    std::string upper = row.tag;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF, which a plain char can hold.
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The upper-case tag shows that matching ignores case. The negative number is stored as it is
    // in each of these fields, so this handler applies no range check, even to window sizes and
    // watermarks.
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(record.get(), &settings, upper.c_str(), "-12345",
                                                                "w", &context),
              1);
    expected.*row.field = -12345;
    // Only the addressed field was changed in the expected copy, so two tags mapped to the same
    // member or swapped with each other would fail here.
    EXPECT_TRUE(DDS_RtpsReliableWriterProtocol_equals(&settings, &expected));
    EXPECT_EQ(context.error, 0);
  }

  struct BooleanRow {
    const char *tag;
    DDS_Boolean DDS_RtpsReliableWriterProtocol_t::*field;
  };
  const BooleanRow booleans[] = {
      {"inactivate_nonprogressing_readers", &DDS_RtpsReliableWriterProtocol_t::inactivate_nonprogressing_readers},
      {"disable_positive_acks_enable_adaptive_sample_keep_duration",
       &DDS_RtpsReliableWriterProtocol_t::disable_positive_acks_enable_adaptive_sample_keep_duration},
      {"disable_positive_acks_enable_spin_wait",
       &DDS_RtpsReliableWriterProtocol_t::disable_positive_acks_enable_spin_wait},
      {"enable_multicast_periodic_heartbeat",
       &DDS_RtpsReliableWriterProtocol_t::enable_multicast_periodic_heartbeat},
  };
  for (const BooleanRow &row : booleans) {
    SCOPED_TRACE(row.tag);
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    DDS_RtpsReliableWriterProtocol_t settings = writerDefaults();
    // Cleared first, so that reading 1 after the call proves a write whatever the library default
    // is.
    settings.*row.field = 0;
    DDS_XMLContext context{};
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(record.get(), &settings, row.tag, "yes", "w",
                                                                &context),
              1);
    EXPECT_EQ(settings.*row.field, 1);
    EXPECT_EQ(context.error, 0);
    // A word outside the boolean table is refused and the member keeps its value.
    ApiLogCapture log;
    // The result is still 1, since the tag is known and only its value is bad. Unlike a refused
    // plain integer in the reader settings, a refused boolean leaves the field alone.
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(record.get(), &settings, row.tag, "enabled", "w",
                                                                &context),
              1);
    EXPECT_EQ(settings.*row.field, 1);
    EXPECT_EQ(context.error, 1);
    EXPECT_EQ(log.count("boolean expected"), 1);
  }
}

TEST(XmlQosReliableWriterSettings, DurationsByEnclosingKind) {
  struct Row {
    int32_t kind;
    DDS_Duration_t DDS_RtpsReliableWriterProtocol_t::*field;  // null: refused
  };
  // The refused kinds include 15, 17 and 19, which are durations of the reader settings, so the
  // two handlers do not accept each other's elements. Kind 18 lies among the reader's numbers yet
  // belongs here.
  const Row rows[] = {
      {3, &DDS_RtpsReliableWriterProtocol_t::heartbeat_period},
      {4, &DDS_RtpsReliableWriterProtocol_t::fast_heartbeat_period},
      {5, &DDS_RtpsReliableWriterProtocol_t::late_joiner_heartbeat_period},
      {6, &DDS_RtpsReliableWriterProtocol_t::virtual_heartbeat_period},
      {7, &DDS_RtpsReliableWriterProtocol_t::min_nack_response_delay},
      {8, &DDS_RtpsReliableWriterProtocol_t::max_nack_response_delay},
      {9, &DDS_RtpsReliableWriterProtocol_t::disable_positive_acks_min_sample_keep_duration},
      {10, &DDS_RtpsReliableWriterProtocol_t::disable_positive_acks_max_sample_keep_duration},
      {11, &DDS_RtpsReliableWriterProtocol_t::disable_positive_acks_sample_min_separation},
      {12, &DDS_RtpsReliableWriterProtocol_t::send_window_update_period},
      {18, &DDS_RtpsReliableWriterProtocol_t::nack_suppression_duration},
      {0, nullptr},
      {2, nullptr},
      {13, nullptr},
      {14, nullptr},
      {15, nullptr},
      {17, nullptr},
      {19, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.kind);
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    // One level deeper than in the reader test: the handler follows the current depth and does not
    // assume a fixed nesting level.
    record->_depth = 4;
    record.setMemberKind(4, row.kind);
    DDS_RtpsReliableWriterProtocol_t settings = writerDefaults();
    DDS_RtpsReliableWriterProtocol_t expected = settings;
    DDS_XMLContext context{};
    ApiLogCapture log;
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(record.get(), &settings, "sec", "2", "w", &context),
              1);
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(record.get(), &settings, "NanoSec", "3", "w",
                                                                &context),
              1);
    // A refused kind leaves the expected copy at the defaults, so the one comparison after this
    // branch serves both cases.
    if (row.field != nullptr) {
      (expected.*row.field) = {2, 3};
      EXPECT_EQ(context.error, 0);
    } else {
      EXPECT_EQ(context.error, 1);
      // One message for each of the two calls, sec and nanosec.
      EXPECT_EQ(log.count("field does not exist in qos policy"), 2);
    }
    EXPECT_TRUE(DDS_RtpsReliableWriterProtocol_equals(&settings, &expected));
  }
}

TEST(XmlQosReliableWriterSettings, RefusedNumbersAndForeignTags) {
  QosRecord record(DDS_XML_DATAWRITER_QOS);
  record->_depth = 3;
  // Kind 3 is heartbeat_period, a valid target, so in the first block the bad number is the only
  // reason for refusal.
  record.setMemberKind(3, 3);
  DDS_RtpsReliableWriterProtocol_t settings = writerDefaults();
  // Serves all the blocks below, which share one settings struct; this works because none of them
  // may change it.
  const DDS_RtpsReliableWriterProtocol_t before = settings;
  {
    DDS_XMLContext context{};
    ApiLogCapture log;
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(record.get(), &settings, "sec", "abc", "w", &context),
              1);
    EXPECT_EQ(context.error, 1);
    EXPECT_EQ(log.count("integer expected"), 1);
    EXPECT_TRUE(DDS_RtpsReliableWriterProtocol_equals(&settings, &before));
  }
  {
    // Here the number is good and only the depth is too small, so this refusal cannot be confused
    // with the one before.
    record->_depth = 1;
    DDS_XMLContext context{};
    ApiLogCapture log;
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(record.get(), &settings, "sec", "1", "w", &context),
              1);
    EXPECT_EQ(context.error, 1);
    EXPECT_EQ(log.count("!precondition: self->_depth < 2"), 1);
    EXPECT_TRUE(DDS_RtpsReliableWriterProtocol_equals(&settings, &before));
  }
  // None of these is a member the handler stores: one is a reader setting, and heartbeat_period is
  // a duration element whose value arrives through its children. The text 5 would be a valid
  // integer, so 0 comes from the tag alone.
  for (const char *tag : {"receive_window_size", "heartbeat_period", "rtps_reliable_writer", "value"}) {
    SCOPED_TRACE(tag);
    // Undoes the depth of 1 left by the previous block.
    record->_depth = 2;
    DDS_XMLContext context{};
    ApiLogCapture log;
    EXPECT_EQ(DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(record.get(), &settings, tag, "5", "w", &context), 0);
    EXPECT_EQ(context.error, 0);
    EXPECT_TRUE(log.all().empty());
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof(settings)), 0);
  }
}

}  // namespace
