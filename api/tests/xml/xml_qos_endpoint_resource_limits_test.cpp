// The readers of the data reader's and data writer's resource limits and of the built-in discovery
// readers' limits, called as the end-tag reader and the discovery configuration reader call them.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/xml/xml_endpoint_resource_limits.h"
#include "korvane/dds_discovery_config.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

// Every member given a value of its own, each integer different, each boolean the opposite of
// its default, so that a member read into another's field shows.
TEST(XmlQosBuiltinReaderLimits, EveryMemberIntoItsField) {
  // Stands outside any QoS record, because the handler takes the structure to fill as an argument.
  // It has to be initialised before its defaults are read below.
  DDS_BuiltinTopicReaderResourceLimits_t limits;
  DDS_BuiltinTopicReaderResourceLimits_initialize(&limits);
  // Copied before the handler runs, so both structures start from the same defaults and the two
  // booleans can be flipped relative to them further down.
  DDS_BuiltinTopicReaderResourceLimits_t expected = limits;
  struct Row {
    const char *tag;
    const char *text;
  };
  // The boolean texts are worked out from the defaults while the table is built, before a handler
  // call can change them. One boolean uses true/false and the other yes/no, so both word pairs are
  // read. The hexadecimal text 0x6F is 6*16 + 15 = 111, which carries on the sequence after 110.
  const Row rows[] = {
      {"initial_samples", "101"},
      {"max_samples", "102"},
      {"initial_infos", "103"},
      {"max_infos", "104"},
      {"initial_outstanding_reads", "105"},
      {"max_outstanding_reads", "106"},
      {"max_samples_per_read", "107"},
      {"disable_fragmentation_support", limits.disable_fragmentation_support ? "false" : "true"},
      {"max_fragmented_samples", "108"},
      {"initial_fragmented_samples", "109"},
      {"max_fragmented_samples_per_remote_writer", "110"},
      {"max_fragments_per_sample", "0x6F"},
      {"dynamically_allocate_fragmented_samples", limits.dynamically_allocate_fragmented_samples ? "no" : "yes"},
  };
  QosRecord record(DDS_XML_PARTICIPANT_QOS);
  // Zeroed, so error starts at 0. The rows share this context, so one check after the loop covers
  // a failure in any of them.
  DDS_XMLContext context{};
  ApiLogCapture log;
  // The rows write into the same structure one after another, so a later member landing in an
  // earlier member's field also shows in the comparisons at the end.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.tag);
    // A result of 1 means the tag was recognised as a member of these limits. Whether its text
    // converted is reported separately, through context.error.
    EXPECT_EQ(DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement(record.get(), &limits, row.tag, row.text,
                                                                      "participant_reader_resource_limits", &context),
              1);
  }
  EXPECT_EQ(context.error, 0) << log.text();
  // The expected values are written out by hand and not taken from the rows, so a tag paired with
  // the wrong field cannot cancel itself out.
  expected.initial_samples = 101;
  expected.max_samples = 102;
  expected.initial_infos = 103;
  expected.max_infos = 104;
  expected.initial_outstanding_reads = 105;
  expected.max_outstanding_reads = 106;
  expected.max_samples_per_read = 107;
  // Matches the text chosen in the table: a default of 0 gave the text "true" and gives 1 here,
  // while a default of 1 gave "false" and gives 0.
  expected.disable_fragmentation_support = !expected.disable_fragmentation_support;
  expected.max_fragmented_samples = 108;
  expected.initial_fragmented_samples = 109;
  expected.max_fragmented_samples_per_remote_writer = 110;
  // The decimal value of the 0x6F given in the table, which shows that the prefix selects base 16.
  expected.max_fragments_per_sample = 111;
  expected.dynamically_allocate_fragmented_samples = !expected.dynamically_allocate_fragmented_samples;
  // Compared field by field, so a failure names the member that went wrong.
  EXPECT_EQ(limits.initial_samples, expected.initial_samples);
  EXPECT_EQ(limits.max_samples, expected.max_samples);
  EXPECT_EQ(limits.initial_infos, expected.initial_infos);
  EXPECT_EQ(limits.max_infos, expected.max_infos);
  EXPECT_EQ(limits.initial_outstanding_reads, expected.initial_outstanding_reads);
  EXPECT_EQ(limits.max_outstanding_reads, expected.max_outstanding_reads);
  EXPECT_EQ(limits.max_samples_per_read, expected.max_samples_per_read);
  EXPECT_EQ(limits.disable_fragmentation_support, expected.disable_fragmentation_support);
  EXPECT_EQ(limits.max_fragmented_samples, expected.max_fragmented_samples);
  EXPECT_EQ(limits.initial_fragmented_samples, expected.initial_fragmented_samples);
  EXPECT_EQ(limits.max_fragmented_samples_per_remote_writer, expected.max_fragmented_samples_per_remote_writer);
  EXPECT_EQ(limits.max_fragments_per_sample, expected.max_fragments_per_sample);
  EXPECT_EQ(limits.dynamically_allocate_fragmented_samples, expected.dynamically_allocate_fragmented_samples);
}

// The target is the one limits structure passed: the other two readers' limits stay as they were.
TEST(XmlQosBuiltinReaderLimits, WritesOnlyTheGivenReadersLimits) {
  QosRecord record(DDS_XML_PARTICIPANT_QOS);
  // Points into the record's own QoS. The handler is still told which reader's limits to fill by
  // the pointer it receives, not by searching the record.
  DDS_DiscoveryConfigQosPolicy *config = &record->qos.participant.discovery_config;
  // A known start that differs from the -1 written later, so the call is certain to change the
  // field whatever its default is.
  config->publication_reader_resource_limits.max_samples = 10;
  DDS_DiscoveryConfigQosPolicy before;
  // The snapshot has to be initialised before it can be the target of a copy, and it is finalised
  // at the end of the test.
  DDS_DiscoveryConfigQosPolicy_initialize(&before);
  // Taken after the 10 is set, so the snapshot and the live policy differ only by what the handler
  // does.
  ASSERT_NE(DDS_DiscoveryConfigQosPolicy_copy(&before, config), nullptr);
  DDS_XMLContext context{};
  EXPECT_EQ(DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement(
                record.get(), &config->publication_reader_resource_limits, "max_samples", "LENGTH_UNLIMITED",
                "publication_reader_resource_limits", &context),
            1);
  EXPECT_EQ(context.error, 0);
  EXPECT_EQ(config->publication_reader_resource_limits.max_samples, -1);
  // Shows that the comparison notices this field at all. Without this step, the equality expected
  // below would prove little.
  EXPECT_FALSE(DDS_DiscoveryConfigQosPolicy_equals(&before, config));
  // Makes the one expected change in the snapshot too. If the two are then equal, the handler
  // altered nothing else that the comparison covers, including the limits of the other readers.
  before.publication_reader_resource_limits.max_samples = -1;
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_equals(&before, config));
  DDS_DiscoveryConfigQosPolicy_finalize(&before);
}

// Tags compared without regard to case; bad values taken (1 returned) but refused and flagged;
// a tag of none of the members left to the caller.
TEST(XmlQosBuiltinReaderLimits, CaseRefusalsAndForeignTags) {
  struct Row {
    const char *tag;
    const char *text;
    // The expected return value: 1 when the tag belongs to these limits, even if its text is bad,
    // and 0 when it does not.
    int taken;
    const char *error;  // null: accepted
  };
  // The return value and the error flag are independent. "off" and "many" belong to known members
  // and so return 1 with an error, while max_remote_writers, a member of the data reader's limits
  // and not of these, returns 0 without one.
  const Row rows[] = {
      {"MAX_INFOS", "7", 1, nullptr},
      {"Disable_Fragmentation_Support", "0", 1, nullptr},
      {"disable_fragmentation_support", "off", 1, "boolean expected"},
      {"initial_samples", "many", 1, "integer expected"},
      {"max_remote_writers", "3", 0, nullptr},
      {"sec", "3", 0, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    // The record, limits, context and log are made anew for each row, so an error flagged by one
    // row cannot be mistaken for the next row's.
    QosRecord record(DDS_XML_PARTICIPANT_QOS);
    DDS_BuiltinTopicReaderResourceLimits_t limits;
    DDS_BuiltinTopicReaderResourceLimits_initialize(&limits);
    // Starting from 1 makes a wrongly accepted "off" visible, since it would turn the field to 0.
    limits.disable_fragmentation_support = 1;
    // Must follow the assignment above, or the later comparison would be made against the default
    // instead of the 1.
    const DDS_BuiltinTopicReaderResourceLimits_t before = limits;
    DDS_XMLContext context{};
    ApiLogCapture log;
    EXPECT_EQ(DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement(record.get(), &limits, row.tag, row.text,
                                                                      "subscription_reader_resource_limits", &context),
              row.taken);
    if (row.error == nullptr) {
      EXPECT_EQ(context.error, 0) << log.text();
    } else {
      EXPECT_EQ(context.error, 1);
      EXPECT_TRUE(log.contains(row.error)) << log.text();
    }
    // Selects the two refused and the two foreign rows. The two accepted rows have their stored
    // values checked after the loop instead.
    if (row.taken == 0 || row.error != nullptr) {
      // Nothing taken, or a refused boolean: the structure as it was (the refused integer row
      // writes initial_samples, whose failed conversion the value forms define).
      if (std::string(row.tag) != "initial_samples") {
        EXPECT_EQ(limits.disable_fragmentation_support, before.disable_fragmentation_support);
        EXPECT_EQ(limits.max_infos, before.max_infos);
        EXPECT_EQ(limits.initial_samples, before.initial_samples);
      }
    }
  }
  // The loop checks only the result and the error flag of the two accepted rows. Here the same
  // texts are read again to see the values arrive.
  QosRecord record(DDS_XML_PARTICIPANT_QOS);
  DDS_BuiltinTopicReaderResourceLimits_t limits;
  DDS_BuiltinTopicReaderResourceLimits_initialize(&limits);
  DDS_XMLContext context{};
  // The upper-case tag has to reach the same field as max_infos. The element name "x" is none of
  // the real ones, and the value is stored all the same.
  DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement(record.get(), &limits, "MAX_INFOS", "7", "x", &context);
  EXPECT_EQ(limits.max_infos, 7);
  // Set to 1 first, so that reading "0" has to change the field for the check to pass.
  limits.disable_fragmentation_support = 1;
  DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement(record.get(), &limits, "disable_fragmentation_support", "0",
                                                          "x", &context);
  EXPECT_EQ(limits.disable_fragmentation_support, 0);
}

// The reader's limits: every member into its own field, each integer different.
TEST(XmlQosReaderResourceLimits, EveryMemberIntoItsField) {
  QosRecord record(DDS_XML_DATAREADER_QOS);
  // This handler takes no limits pointer; it finds the policy inside the record it is given. The
  // reference therefore watches the very structure that the calls write to.
  DDS_DataReaderResourceLimitsQosPolicy &limits = record->qos.reader.reader_resource_limits;
  // A copy by value, taken while the policy still holds its defaults. It does not follow the later
  // writes as the reference does.
  DDS_DataReaderResourceLimitsQosPolicy expected = limits;
  struct Row {
    const char *tag;
    const char *text;
  };
  // The integers run from 201 to 224, one for each integer member, so two swapped fields cannot
  // compare equal. Each of the three booleans gets the opposite of its default, read through the
  // reference before the first handler call.
  const Row rows[] = {
      {"max_remote_writers", "201"},
      {"max_remote_writers_per_instance", "202"},
      {"max_samples_per_remote_writer", "203"},
      {"max_infos", "204"},
      {"initial_remote_writers", "205"},
      {"initial_remote_writers_per_instance", "206"},
      {"initial_infos", "207"},
      {"initial_outstanding_reads", "208"},
      {"max_outstanding_reads", "209"},
      {"max_samples_per_read", "210"},
      {"disable_fragmentation_support", limits.disable_fragmentation_support ? "false" : "true"},
      {"max_fragmented_samples", "211"},
      {"initial_fragmented_samples", "212"},
      {"max_fragmented_samples_per_remote_writer", "213"},
      {"max_fragments_per_sample", "214"},
      {"dynamically_allocate_fragmented_samples", limits.dynamically_allocate_fragmented_samples ? "false" : "true"},
      {"max_total_instances", "215"},
      {"max_remote_virtual_writers", "216"},
      {"initial_remote_virtual_writers", "217"},
      {"max_remote_writers_per_sample", "218"},
      {"max_remote_virtual_writers_per_instance", "219"},
      {"initial_remote_virtual_writers_per_instance", "220"},
      {"max_query_condition_filters", "221"},
      {"max_app_ack_response_length", "222"},
      {"keep_minimum_state_for_instances", limits.keep_minimum_state_for_instances ? "false" : "true"},
      {"max_topic_queries", "223"},
      {"initial_topic_queries", "224"},
  };
  DDS_XMLContext context{};
  ApiLogCapture log;
  // No result is looked at here. A tag that was not recognised would show up as a field still
  // holding its default when the policies are compared.
  for (const Row &row : rows) {
    DDS_XMLQos_onEndDataReaderResourceLimitsElement(record.get(), row.tag, row.text, &context);
  }
  EXPECT_EQ(context.error, 0) << log.text();
  expected.max_remote_writers = 201;
  expected.max_remote_writers_per_instance = 202;
  expected.max_samples_per_remote_writer = 203;
  expected.max_infos = 204;
  expected.initial_remote_writers = 205;
  expected.initial_remote_writers_per_instance = 206;
  expected.initial_infos = 207;
  expected.initial_outstanding_reads = 208;
  expected.max_outstanding_reads = 209;
  expected.max_samples_per_read = 210;
  // The flip mirrors the text chosen in the table, so the test holds whichever default the field
  // has.
  expected.disable_fragmentation_support = !expected.disable_fragmentation_support;
  expected.max_fragmented_samples = 211;
  expected.initial_fragmented_samples = 212;
  expected.max_fragmented_samples_per_remote_writer = 213;
  expected.max_fragments_per_sample = 214;
  expected.dynamically_allocate_fragmented_samples = !expected.dynamically_allocate_fragmented_samples;
  expected.max_total_instances = 215;
  expected.max_remote_virtual_writers = 216;
  expected.initial_remote_virtual_writers = 217;
  expected.max_remote_writers_per_sample = 218;
  expected.max_remote_virtual_writers_per_instance = 219;
  expected.initial_remote_virtual_writers_per_instance = 220;
  expected.max_query_condition_filters = 221;
  expected.max_app_ack_response_length = 222;
  expected.keep_minimum_state_for_instances = !expected.keep_minimum_state_for_instances;
  expected.max_topic_queries = 223;
  expected.initial_topic_queries = 224;
  // Compares the policies as a whole, so a stray write to another compared field fails the test as
  // well as a missing one.
  EXPECT_TRUE(DDS_DataReaderResourceLimitsQosPolicy_equals(&expected, &limits));
  // These four fields are also compared directly, so their result does not depend on which fields
  // the equality function looks at.
  EXPECT_EQ(limits.max_topic_queries, 223);
  EXPECT_EQ(limits.initial_topic_queries, 224);
  EXPECT_EQ(limits.max_remote_writers_per_sample, 218);
  EXPECT_EQ(limits.max_remote_virtual_writers_per_instance, 219);
}

// The value forms: the whole symbolic vocabulary in every integer member, boolean words, and the
// refusals, each flagged with its message.
TEST(XmlQosReaderResourceLimits, ValueForms) {
  struct Row {
    const char *tag;
    const char *text;
    DDS_Long value;     // expected in the field (integers) or 0/1 (booleans); ignored on error
    const char *error;  // null: accepted
  };
  // Symbolic words are not tied to the member they seem meant for: max_infos takes a thread
  // priority word as 3 and a duration word as 2147483647, the largest 32-bit signed value. Digits
  // are read up to the first character that does not fit, so "12abc" gives 12, while "abc" has no
  // leading digit and is refused. 0x20 is 2*16 = 32.
  const Row rows[] = {
      {"max_remote_writers", "LENGTH_UNLIMITED", -1, nullptr},
      {"max_remote_writers", "length_unlimited", -1, nullptr},
      {"max_total_instances", "AUTO_MAX_TOTAL_INSTANCES", 0, nullptr},
      {"max_total_instances", "LENGTH_AUTO", -2, nullptr},
      {"max_infos", "0x20", 32, nullptr},
      {"max_infos", "12abc", 12, nullptr},
      {"max_infos", "THREAD_PRIORITY_HIGH", 3, nullptr},
      {"max_infos", "DURATION_INFINITE_SEC", 2147483647, nullptr},
      {"MAX_INFOS", "9", 9, nullptr},
      {"max_infos", "abc", 0, "integer expected"},
      {"disable_fragmentation_support", "YES", 1, nullptr},
      {"disable_fragmentation_support", "2", 0, "boolean expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    // A new record for each row, so a value left by the previous row cannot satisfy a check.
    QosRecord record(DDS_XML_DATAREADER_QOS);
    DDS_DataReaderResourceLimitsQosPolicy &limits = record->qos.reader.reader_resource_limits;
    // Starting from 0 means that "YES" has to change the field, and that a refused "2" taken as
    // true would show.
    limits.disable_fragmentation_support = 0;
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndDataReaderResourceLimitsElement(record.get(), row.tag, row.text, &context);
    const bool isBoolean = std::string(row.tag) == "disable_fragmentation_support";
    if (row.error == nullptr) {
      EXPECT_EQ(context.error, 0) << log.text();
      // Both refusal messages, "integer expected" and "boolean expected", contain this word, so
      // one search rules out either of them for an accepted text.
      EXPECT_FALSE(log.contains("expected")) << log.text();
      if (isBoolean) {
        EXPECT_EQ(limits.disable_fragmentation_support, row.value);
      } else if (std::string(row.tag) == "max_total_instances") {
        EXPECT_EQ(limits.max_total_instances, row.value);
      } else if (std::string(row.tag) == "max_remote_writers") {
        EXPECT_EQ(limits.max_remote_writers, row.value);
      } else {
        // Reached by every other integer row. The upper-case MAX_INFOS row ends here too, because
        // the comparisons above are case-sensitive and match none of its letters.
        EXPECT_EQ(limits.max_infos, row.value);
      }
    } else {
      // For the refused integer only the flag and the message are checked, not what the field
      // holds afterwards.
      EXPECT_EQ(context.error, 1);
      EXPECT_TRUE(log.contains(row.error)) << log.text();
      if (isBoolean) {
        EXPECT_EQ(limits.disable_fragmentation_support, 0);  // kept
      }
    }
  }
}

// Tags of no member, and a call on a QoS of another kind, change nothing and log nothing.
TEST(XmlQosReaderResourceLimits, ForeignTagsAndKindsChangeNothing) {
  QosRecord record(DDS_XML_DATAREADER_QOS);
  DDS_DataReaderResourceLimitsQosPolicy before = record->qos.reader.reader_resource_limits;
  DDS_XMLContext context{};
  ApiLogCapture log;
  // Two of these are members of other limits: max_samples of the built-in readers' and
  // instance_replacement of the data writer's. They must not be picked up here.
  for (const char *tag : {"max_samples", "instance_replacement", "sec", "element"}) {
    DDS_XMLQos_onEndDataReaderResourceLimitsElement(record.get(), tag, "5", &context);
  }
  EXPECT_TRUE(DDS_DataReaderResourceLimitsQosPolicy_equals(&before, &record->qos.reader.reader_resource_limits));

  QosRecord writer(DDS_XML_DATAWRITER_QOS);
  // The whole writer QoS is saved, not just its limits, because a write meant for a reader policy
  // could land anywhere in it.
  DDS_DataWriterQos writerBefore;
  // The copy needs an initialised target. The structure is finalised once the comparison is done.
  ASSERT_EQ(DDS_DataWriterQos_initialize(&writerBefore), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DataWriterQos_copy(&writerBefore, &writer->qos.writer), DDS_RETCODE_OK);
  // Both tags are real members of the reader's limits, so it is the kind of the QoS alone that
  // makes these calls do nothing.
  DDS_XMLQos_onEndDataReaderResourceLimitsElement(writer.get(), "max_infos", "0", &context);
  DDS_XMLQos_onEndDataReaderResourceLimitsElement(writer.get(), "disable_fragmentation_support", "true", &context);
  EXPECT_TRUE(DDS_DataWriterQos_equals(&writerBefore, &writer->qos.writer));
  DDS_DataWriterQos_finalize(&writerBefore);
  // The context and the log served both halves of the test, so these two checks cover the foreign
  // tags and the foreign kind together. A wrong kind passes silently here, whereas the writer's
  // handler flags it as an argument failure.
  EXPECT_EQ(context.error, 0);
  EXPECT_EQ(log.text(), "");
}

// The writer's limits: every member into its own field, each integer different.
TEST(XmlQosWriterResourceLimits, EveryMemberIntoItsField) {
  QosRecord record(DDS_XML_DATAWRITER_QOS);
  // Refers to the policy inside the record, which the handler finds by itself from the record's
  // kind.
  DDS_DataWriterResourceLimitsQosPolicy &limits = record->qos.writer.writer_resource_limits;
  DDS_DataWriterResourceLimitsQosPolicy expected = limits;
  struct Row {
    const char *tag;
    const char *text;
  };
  // The eleven integers run from 301 to 311. The replacement word is given in lower case and in
  // its short form, and the two booleans are the opposite of their defaults.
  const Row rows[] = {
      {"initial_concurrent_blocking_threads", "301"},
      {"max_concurrent_blocking_threads", "302"},
      {"max_remote_reader_filters", "303"},
      {"initial_batches", "304"},
      {"max_batches", "305"},
      {"instance_replacement", "alive_or_disposed"},
      {"replace_empty_instances", limits.replace_empty_instances ? "false" : "true"},
      {"autoregister_instances", limits.autoregister_instances ? "false" : "true"},
      {"initial_virtual_writers", "306"},
      {"max_virtual_writers", "307"},
      {"max_app_ack_remote_readers", "308"},
      {"max_remote_readers", "309"},
      {"max_active_topic_queries", "310"},
      {"initial_active_topic_queries", "311"},
  };
  DDS_XMLContext context{};
  ApiLogCapture log;
  for (const Row &row : rows) {
    DDS_XMLQos_onEndDataWriterResourceLimitsElement(record.get(), row.tag, row.text, &context);
  }
  EXPECT_EQ(context.error, 0) << log.text();
  expected.initial_concurrent_blocking_threads = 301;
  expected.max_concurrent_blocking_threads = 302;
  expected.max_remote_reader_filters = 303;
  expected.initial_batches = 304;
  expected.max_batches = 305;
  // The enumerator that the short word "alive_or_disposed" stands for.
  expected.instance_replacement = DDS_ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT;
  expected.replace_empty_instances = !expected.replace_empty_instances;
  expected.autoregister_instances = !expected.autoregister_instances;
  expected.initial_virtual_writers = 306;
  expected.max_virtual_writers = 307;
  expected.max_app_ack_remote_readers = 308;
  expected.max_remote_readers = 309;
  expected.max_active_topic_queries = 310;
  expected.initial_active_topic_queries = 311;
  // Covers the policy as a whole. The direct comparisons that follow do not rely on what the
  // equality function compares.
  EXPECT_TRUE(DDS_DataWriterResourceLimitsQosPolicy_equals(&expected, &limits));
  EXPECT_EQ(limits.max_remote_readers, 309);
  EXPECT_EQ(limits.max_app_ack_remote_readers, 308);
  EXPECT_EQ(limits.max_active_topic_queries, 310);
  EXPECT_EQ(limits.initial_active_topic_queries, 311);
}

// All eighteen replacement words, in any case; the values do not follow the words' order; an
// unknown word keeps the field without a message.
TEST(XmlQosWriterResourceLimits, InstanceReplacementWords) {
  struct Row {
    const char *text;
    DDS_Long value;  // -1: unchanged
  };
  // Each kind is accepted in three forms: the bare word, the word with its suffix, and that with
  // the DDS_ prefix as well. The prefix without the suffix, as in DDS_ALIVE, is not a form. Nor is
  // a number, even 3, which is the value of one of the kinds, and a word with a letter missing is
  // not matched to its nearest neighbour.
  const Row rows[] = {
      {"UNREGISTERED", 0},
      {"UNREGISTERED_INSTANCE_REPLACEMENT", 0},
      {"DDS_UNREGISTERED_INSTANCE_REPLACEMENT", 0},
      {"alive", 1},
      {"ALIVE_INSTANCE_REPLACEMENT", 1},
      {"DDS_ALIVE_INSTANCE_REPLACEMENT", 1},
      {"DISPOSED", 2},
      {"Disposed_Instance_Replacement", 2},
      {"DDS_DISPOSED_INSTANCE_REPLACEMENT", 2},
      {"DISPOSED_THEN_ALIVE", 4},
      {"DISPOSED_THEN_ALIVE_INSTANCE_REPLACEMENT", 4},
      {"DDS_DISPOSED_THEN_ALIVE_INSTANCE_REPLACEMENT", 4},
      {"ALIVE_THEN_DISPOSED", 3},
      {"ALIVE_THEN_DISPOSED_INSTANCE_REPLACEMENT", 3},
      {"DDS_ALIVE_THEN_DISPOSED_INSTANCE_REPLACEMENT", 3},
      {"ALIVE_OR_DISPOSED", 5},
      {"ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT", 5},
      {"DDS_ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT", 5},
      {"ALIVE_THEN_DISPOSD", -1},
      {"3", -1},
      {"DDS_ALIVE", -1},
      {"", -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    DDS_DataWriterResourceLimitsQosPolicy &limits = record->qos.writer.writer_resource_limits;
    // A starting value that none of the accepted rows gives back unchanged.
    limits.instance_replacement = static_cast<DDS_DataWriterResourceLimitsInstanceReplacementKind_t>(42);
    DDS_XMLContext context{};
    ApiLogCapture log;
    // The tag is in upper case in every row, so the tag is matched without regard to case as well
    // as the word.
    DDS_XMLQos_onEndDataWriterResourceLimitsElement(record.get(), "INSTANCE_REPLACEMENT", row.text, &context);
    // Expected for the unknown words too: unlike a bad integer or boolean, they neither fail the
    // document nor log.
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(log.text(), "");
    // Turns the -1 marker into the starting value. For "alive" the field must be 1, and for "3" it
    // must still be 42.
    EXPECT_EQ(static_cast<DDS_Long>(limits.instance_replacement), row.value == -1 ? 42 : row.value);
  }
}

// Checks three outcomes of the writer's handler in turn: values that convert or are refused, tags
// that belong to other policies, and a QoS that has no writer limits. Only refused values and the
// wrong kind set the error flag.
TEST(XmlQosWriterResourceLimits, ValueFormsAndPrecondition) {
  struct Row {
    const char *tag;
    const char *text;
    DDS_Long value;
    const char *error;
  };
  // For the refused "N" the expected 1 is the starting value, which shows that the field is kept;
  // "no" is accepted and gives 0. The 0 in the "lots" row is not compared with anything.
  const Row rows[] = {
      {"max_concurrent_blocking_threads", "LENGTH_UNLIMITED", -1, nullptr},
      {"max_batches", "0x10", 16, nullptr},
      {"MAX_BATCHES", "LENGTH_AUTO", -2, nullptr},
      {"max_remote_readers", "lots", 0, "integer expected"},
      {"autoregister_instances", "no", 0, nullptr},
      {"autoregister_instances", "N", 1, "boolean expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    DDS_DataWriterResourceLimitsQosPolicy &limits = record->qos.writer.writer_resource_limits;
    // Starts at 1 so that "no" has to change the field and a refused "N" has to leave it alone.
    limits.autoregister_instances = 1;
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndDataWriterResourceLimitsElement(record.get(), row.tag, row.text, &context);
    const std::string tag = row.tag;
    if (row.error == nullptr) {
      EXPECT_EQ(context.error, 0) << log.text();
    } else {
      EXPECT_EQ(context.error, 1);
      EXPECT_TRUE(log.contains(row.error)) << log.text();
    }
    if (tag == "autoregister_instances") {
      EXPECT_EQ(limits.autoregister_instances, row.value);
    } else if (tag == "max_concurrent_blocking_threads") {
      // The comparison on the tag is case-sensitive, so the upper-case MAX_BATCHES row falls
      // through to the last branch together with max_batches. The max_remote_readers row is left
      // out, as its text is refused and its field is not checked.
      EXPECT_EQ(limits.max_concurrent_blocking_threads, row.value);
    } else if (tag != "max_remote_readers") {
      EXPECT_EQ(limits.max_batches, row.value);
    }
  }

  // Tags of no member: nothing changes, nothing is logged.
  QosRecord writer(DDS_XML_DATAWRITER_QOS);
  DDS_DataWriterResourceLimitsQosPolicy before = writer->qos.writer.writer_resource_limits;
  // Used by both remaining parts: it must still be 0 after the foreign tags, and only the call on
  // the reader QoS may set it.
  DDS_XMLContext context{};
  {
    // Kept in an inner scope, so this capture ends before the next one is made for the reader QoS.
    ApiLogCapture log;
    // max_infos and max_samples are members of reader limits; neither may be taken as a writer
    // member.
    for (const char *tag : {"max_infos", "max_samples", "internal_length_limit", "sec"}) {
      DDS_XMLQos_onEndDataWriterResourceLimitsElement(writer.get(), tag, "7", &context);
    }
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(DDS_DataWriterResourceLimitsQosPolicy_equals(&before, &writer->qos.writer.writer_resource_limits));
  }

  // Called on a QoS of another kind: an argument failure, flagged.
  QosRecord reader(DDS_XML_DATAREADER_QOS);
  // Saved so that the failed call can be shown to leave the limits of the kind it was wrongly
  // given untouched.
  DDS_DataReaderResourceLimitsQosPolicy readerBefore = reader->qos.reader.reader_resource_limits;
  ApiLogCapture log;
  DDS_XMLQos_onEndDataWriterResourceLimitsElement(reader.get(), "max_batches", "7", &context);
  EXPECT_EQ(context.error, 1);
  // The logged expression has the null pointer in its expanded form, so the text searched for has
  // to spell it that way.
  EXPECT_TRUE(log.contains("dataWriterResourceLimits == ((void *)0)")) << log.text();
  EXPECT_TRUE(DDS_DataReaderResourceLimitsQosPolicy_equals(&readerBefore, &reader->qos.reader.reader_resource_limits));
}

}  // namespace
