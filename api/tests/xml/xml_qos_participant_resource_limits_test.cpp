// The reader of the participant's resource limits: the allocation members routed by the member
// kind of their enclosing element, the plain limits matched by tag, the replacement kind, the
// refusals, and the element read in whole documents.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_reader_fixture.h"
#include "api/xml/xml_participant_resource_limits.h"

namespace korvane::test {
namespace {

constexpr int32_t kFirstAllocationKind = 26;

// The allocation settings in the order of their member kinds 26 to 43.
DDS_AllocationSettings_t *allocationByKind(DDS_DomainParticipantResourceLimitsQosPolicy &p, int32_t kind) {
  DDS_AllocationSettings_t *const byKind[] = {
      &p.local_writer_allocation,
      &p.local_reader_allocation,
      &p.local_publisher_allocation,
      &p.local_subscriber_allocation,
      &p.local_topic_allocation,
      &p.remote_writer_allocation,
      &p.remote_reader_allocation,
      &p.remote_topic_query_allocation,
      &p.remote_participant_allocation,
      &p.matching_writer_reader_pair_allocation,
      &p.matching_reader_writer_pair_allocation,
      &p.ignored_entity_allocation,
      &p.content_filtered_topic_allocation,
      &p.content_filter_allocation,
      &p.read_condition_allocation,
      &p.query_condition_allocation,
      &p.outstanding_asynchronous_sample_allocation,
      &p.flow_controller_allocation,
  };
  return byKind[kind - kFirstAllocationKind];
}

void closeMember(QosRecord &record, int32_t enclosingKind, const char *tag, const char *text,
                 DDS_XMLContext *context) {
  record->_depth = 2;
  record->_memberKinds[0] = enclosingKind;
  DDS_XMLQos_onEndParticipantResourceLimitsElement(record.get(), tag, text, context);
}

// Each of the eighteen kinds fills its own setting and no other.
TEST(XmlQosParticipantResourceLimits, EveryAllocationKindFillsItsOwnSetting) {
  for (int32_t kind = kFirstAllocationKind; kind <= 43; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    QosRecord record(DDS_XML_PARTICIPANT_QOS);
    DDS_DomainParticipantResourceLimitsQosPolicy &limits = record->qos.participant.resource_limits;
    DDS_DomainParticipantResourceLimitsQosPolicy expected = limits;
    DDS_XMLContext context{};
    closeMember(record, kind, "initial_count", "0x10", &context);
    closeMember(record, kind, "MAX_COUNT", "LENGTH_UNLIMITED", &context);
    closeMember(record, kind, "incremental_count", "-7", &context);
    closeMember(record, kind, "max_count", "1234", &context);  // a repeated member overwrites
    EXPECT_EQ(context.error, 0);
    *allocationByKind(expected, kind) = {16, 1234, -7};
    EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&limits, &expected));
    const DDS_AllocationSettings_t got = *allocationByKind(limits, kind);
    EXPECT_EQ(got.initial_count, 16);
    EXPECT_EQ(got.max_count, 1234);
    EXPECT_EQ(got.incremental_count, -7);
  }
}

TEST(XmlQosParticipantResourceLimits, PlainLimitsAndReplacementKind) {
  struct Row {
    const char *tag;
    const char *text;
    DDS_Long DDS_DomainParticipantResourceLimitsQosPolicy::*member;
    DDS_Long value;
  };
  using L = DDS_DomainParticipantResourceLimitsQosPolicy;
  const Row rows[] = {
      {"local_writer_hash_buckets", "3", &L::local_writer_hash_buckets, 3},
      {"Local_Writer_Hash_Buckets", "0x20", &L::local_writer_hash_buckets, 32},
      {"local_reader_hash_buckets", "4", &L::local_reader_hash_buckets, 4},
      {"local_publisher_hash_buckets", "5", &L::local_publisher_hash_buckets, 5},
      {"local_subscriber_hash_buckets", "6", &L::local_subscriber_hash_buckets, 6},
      {"local_topic_hash_buckets", "7", &L::local_topic_hash_buckets, 7},
      {"remote_writer_hash_buckets", "8", &L::remote_writer_hash_buckets, 8},
      {"remote_reader_hash_buckets", "9", &L::remote_reader_hash_buckets, 9},
      {"remote_topic_query_hash_buckets", "10", &L::remote_topic_query_hash_buckets, 10},
      {"remote_participant_hash_buckets", "11", &L::remote_participant_hash_buckets, 11},
      {"matching_writer_reader_pair_hash_buckets", "12", &L::matching_writer_reader_pair_hash_buckets, 12},
      {"matching_reader_writer_pair_hash_buckets", "13", &L::matching_reader_writer_pair_hash_buckets, 13},
      {"ignored_entity_hash_buckets", "14", &L::ignored_entity_hash_buckets, 14},
      {"content_filtered_topic_hash_buckets", "15", &L::content_filtered_topic_hash_buckets, 15},
      {"content_filter_hash_buckets", "16", &L::content_filter_hash_buckets, 16},
      {"flow_controller_hash_buckets", "17", &L::flow_controller_hash_buckets, 17},
      {"max_gather_destinations", "18", &L::max_gather_destinations, 18},
      {"participant_user_data_max_length", "19", &L::participant_user_data_max_length, 19},
      {"topic_data_max_length", "20", &L::topic_data_max_length, 20},
      {"publisher_group_data_max_length", "21", &L::publisher_group_data_max_length, 21},
      {"subscriber_group_data_max_length", "22", &L::subscriber_group_data_max_length, 22},
      {"writer_user_data_max_length", "23", &L::writer_user_data_max_length, 23},
      {"reader_user_data_max_length", "24", &L::reader_user_data_max_length, 24},
      {"max_partitions", "64", &L::max_partitions, 64},
      {"max_partitions", "LENGTH_UNLIMITED", &L::max_partitions, -1},
      {"max_partitions", "-5", &L::max_partitions, -5},
      {"max_partition_cumulative_characters", "25", &L::max_partition_cumulative_characters, 25},
      {"max_endpoint_groups", "26", &L::max_endpoint_groups, 26},
      {"max_endpoint_group_cumulative_characters", "27", &L::max_endpoint_group_cumulative_characters, 27},
      {"type_code_max_serialized_length", "28", &L::type_code_max_serialized_length, 28},
      {"type_object_max_serialized_length", "29", &L::type_object_max_serialized_length, 29},
      {"serialized_type_object_dynamic_allocation_threshold", "30",
       &L::serialized_type_object_dynamic_allocation_threshold, 30},
      {"type_object_max_deserialized_length", "LENGTH_AUTO", &L::type_object_max_deserialized_length, -2},
      {"deserialized_type_object_dynamic_allocation_threshold", "31",
       &L::deserialized_type_object_dynamic_allocation_threshold, 31},
      {"contentfilter_property_max_length", "32", &L::contentfilter_property_max_length, 32},
      {"channel_seq_max_length", "33", &L::channel_seq_max_length, 33},
      {"channel_filter_expression_max_length", "34", &L::channel_filter_expression_max_length, 34},
      {"participant_property_list_max_length", "35", &L::participant_property_list_max_length, 35},
      {"participant_property_string_max_length", "36", &L::participant_property_string_max_length, 36},
      {"writer_property_list_max_length", "37", &L::writer_property_list_max_length, 37},
      {"writer_property_string_max_length", "38", &L::writer_property_string_max_length, 38},
      {"reader_property_list_max_length", "39", &L::reader_property_list_max_length, 39},
      {"reader_property_string_max_length", "40", &L::reader_property_string_max_length, 40},
      {"transport_info_list_max_length", "DURATION_INFINITE_SEC", &L::transport_info_list_max_length, 2147483647},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    QosRecord record(DDS_XML_PARTICIPANT_QOS);
    DDS_DomainParticipantResourceLimitsQosPolicy &limits = record->qos.participant.resource_limits;
    DDS_DomainParticipantResourceLimitsQosPolicy expected = limits;
    expected.*row.member = row.value;
    DDS_XMLContext context{};
    // Matched by tag alone, whatever the depth.
    record->_depth = 5;
    DDS_XMLQos_onEndParticipantResourceLimitsElement(record.get(), row.tag, row.text, &context);
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(limits.*row.member, row.value);
    EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&limits, &expected));
  }

  QosRecord record(DDS_XML_PARTICIPANT_QOS);
  DDS_DomainParticipantResourceLimitsQosPolicy &limits = record->qos.participant.resource_limits;
  DDS_XMLContext context{};
  const struct {
    const char *text;
    DDS_IgnoredEntityReplacementKind_t kind;
  } kinds[] = {
      {"not_alive_first_ignored_entity_replacement", DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT},
      {"DDS_NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT", DDS_NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT},
      {"DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT", DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT},
      {"no_replacement_ignored_entity_replacement", DDS_NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT},
  };
  for (const auto &k : kinds) {
    DDS_XMLQos_onEndParticipantResourceLimitsElement(record.get(), "ignored_entity_replacement_kind", k.text,
                                                     &context);
    EXPECT_EQ(limits.ignored_entity_replacement_kind, k.kind) << k.text;
  }
  EXPECT_EQ(context.error, 0);
}

// Every refusal: one message, the flag set, and the state the refusal leaves.
TEST(XmlQosParticipantResourceLimits, Refusals) {
  struct Row {
    const char *tag;
    const char *text;
    int32_t depth;
    int32_t enclosingKind;
    const char *message;
  };
  const Row rows[] = {
      {"initial_count", "5", 1, 0, "self->_depth < 2"},
      {"initial_count", "abc", 1, 0, "integer expected"},
      {"max_count", "5", 1, 0, "self->_depth < 2"},
      {"incremental_count", "5", 1, 0, "self->_depth < 2"},
      {"incremental_count", "abc", 1, 0, "self->_depth < 2"},
      {"initial_count", "5", 2, 25, "field does not exist in qos policy"},
      {"max_count", "5", 2, 44, "field does not exist in qos policy"},
      {"incremental_count", "abc", 2, 26, "integer expected"},
      {"max_count", "abc", 2, 26, "integer expected"},
      {"ignored_entity_replacement_kind", "1", 1, 0,
       "Parse error at line 0: The value associated to the tag 'ignored_entity_replacement_kind' is not valid"},
      {"max_partitions", "abc", 1, 0, "integer expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text + " depth " + std::to_string(row.depth));
    QosRecord record(DDS_XML_PARTICIPANT_QOS);
    DDS_DomainParticipantResourceLimitsQosPolicy &limits = record->qos.participant.resource_limits;
    limits.ignored_entity_replacement_kind = DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT;
    DDS_DomainParticipantResourceLimitsQosPolicy before = limits;
    record->_depth = row.depth;
    record->_memberKinds[0] = row.enclosingKind;
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndParticipantResourceLimitsElement(record.get(), row.tag, row.text, &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
    if (std::string(row.tag) == "max_partitions") {
      // A refused plain member holds what the conversion gave.
      before.max_partitions = 0;
    }
    EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&limits, &before));
  }
}

// An allocation member refused after an earlier refusal of the same parse still leaves its
// setting as it was.
TEST(XmlQosParticipantResourceLimits, RefusalAfterAnEarlierOneStoresNothing) {
  QosRecord record(DDS_XML_PARTICIPANT_QOS);
  DDS_DomainParticipantResourceLimitsQosPolicy &limits = record->qos.participant.resource_limits;
  const DDS_AllocationSettings_t before = limits.local_writer_allocation;
  DDS_XMLContext context{};
  context.error = 1;
  ApiLogCapture log;
  closeMember(record, 26, "initial_count", "abc", &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.contains("integer expected"));
  EXPECT_EQ(limits.local_writer_allocation.initial_count, before.initial_count);
  // A sound member after the earlier refusal still reads, and the flag stays.
  closeMember(record, 26, "initial_count", "9", &context);
  EXPECT_EQ(limits.local_writer_allocation.initial_count, 9);
  EXPECT_EQ(context.error, 1);
}

TEST(XmlQosParticipantResourceLimits, OtherKindsHaveNoTargetAndForeignMembersChangeNothing) {
  for (DDS_XMLQosKind kind : {DDS_XML_TOPIC_QOS, DDS_XML_PUBLISHER_QOS, DDS_XML_SUBSCRIBER_QOS,
                              DDS_XML_DATAWRITER_QOS, DDS_XML_DATAREADER_QOS, DDS_XML_PARTICIPANT_FACTORY_QOS}) {
    QosRecord record(kind);
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndParticipantResourceLimitsElement(record.get(), "max_partitions", "3", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains("resourceLimits == ((void *)0)")) << log.text();
  }

  QosRecord record(DDS_XML_PARTICIPANT_QOS);
  DDS_DomainParticipantResourceLimitsQosPolicy &limits = record->qos.participant.resource_limits;
  const DDS_DomainParticipantResourceLimitsQosPolicy before = limits;
  DDS_XMLContext context{};
  ApiLogCapture log;
  for (const char *tag : {"max_samples", "max_instances", "max_samples_per_instance", "initial_samples",
                          "initial_instances", "instance_hash_buckets", "type_signature_list_max_length",
                          "max_endpoint_groups_cumulative_characters", "local_writer_allocation"}) {
    record->_depth = 1;
    DDS_XMLQos_onEndParticipantResourceLimitsElement(record.get(), tag, "77", &context);
  }
  EXPECT_EQ(context.error, 0);
  EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&limits, &before));
}

TEST(XmlQosParticipantResourceLimits, DocumentSetsEveryMemberAndReportsTheLine) {
  std::string body =
      "<participant_qos name=\"p\">\n"
      "<resource_limits>\n";
  const char *const allocations[] = {
      "local_writer_allocation",
      "local_reader_allocation",
      "local_publisher_allocation",
      "local_subscriber_allocation",
      "local_topic_allocation",
      "remote_writer_allocation",
      "remote_reader_allocation",
      "remote_topic_query_allocation",
      "remote_participant_allocation",
      "matching_writer_reader_pair_allocation",
      "matching_reader_writer_pair_allocation",
      "ignored_entity_allocation",
      "content_filtered_topic_allocation",
      "content_filter_allocation",
      "read_condition_allocation",
      "query_condition_allocation",
      "outstanding_asynchronous_sample_allocation",
      "flow_controller_allocation",
  };
  for (int i = 0; i < 18; ++i) {
    body += std::string("<") + allocations[i] + "><initial_count>" + std::to_string(100 + i) +
            "</initial_count><max_count>" + std::to_string(200 + i) + "</max_count><incremental_count>" +
            std::to_string(300 + i) + "</incremental_count></" + allocations[i] + ">\n";
  }
  body +=
      "<max_samples>5</max_samples><max_partitions>65</max_partitions>"
      "<ignored_entity_replacement_kind>NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT</ignored_entity_replacement_kind>\n"
      "<remote_topic_query_hash_buckets>3</remote_topic_query_hash_buckets>\n"
      "</resource_limits>\n"
      "</participant_qos>\n"
      "<participant_qos name=\"d\" base_name=\"L::P::p\">\n"
      "<resource_limits><remote_topic_query_allocation><max_count>LENGTH_UNLIMITED</max_count>"
      "</remote_topic_query_allocation></resource_limits>\n"
      "</participant_qos>\n";
  const int64_t blocksBefore = liveHeapBlocks();
  {
    QosTree tree;
    ApiLogCapture log;
    ASSERT_NE(tree.parse(profileDocument(body)), nullptr) << log.text();
    DDS_XMLQos *p = tree.qos("L::P::p");
    DDS_XMLQos *d = tree.qos("L::P::d");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(d, nullptr);
    DDS_DomainParticipantQos defaults;
    DDS_DomainParticipantQos_initialize(&defaults);
    DDS_DomainParticipantQos_get_defaultI(&defaults);
    DDS_DomainParticipantResourceLimitsQosPolicy expected = defaults.resource_limits;
    for (int i = 0; i < 18; ++i) {
      *allocationByKind(expected, kFirstAllocationKind + i) = {100 + i, 200 + i, 300 + i};
    }
    expected.max_partitions = 65;
    expected.ignored_entity_replacement_kind = DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT;
    expected.remote_topic_query_hash_buckets = 3;
    EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&p->qos.participant.resource_limits, &expected));
    // The rest of the participant QoS keeps its defaults.
    DDS_DomainParticipantQos withLimits;
    DDS_DomainParticipantQos_initialize(&withLimits);
    DDS_DomainParticipantQos_copy(&withLimits, &defaults);
    withLimits.resource_limits = expected;
    EXPECT_TRUE(DDS_DomainParticipantQos_equals(&p->qos.participant, &withLimits));
    // The derived element changes one member of one inherited setting.
    expected.remote_topic_query_allocation.max_count = -1;
    EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&d->qos.participant.resource_limits, &expected));
    DDS_DomainParticipantQos_finalize(&withLimits);
    DDS_DomainParticipantQos_finalize(&defaults);
  }
  EXPECT_EQ(liveHeapBlocks(), blocksBefore);

  const struct {
    const char *member;
    const char *message;
  } bad[] = {
      {"<initial_count>5</initial_count>", "self->_depth < 2"},
      {"<local_writer_allocation><max_count>x</max_count></local_writer_allocation>",
       "Parse error at line 6: integer expected"},
      {"<ignored_entity_replacement_kind>1</ignored_entity_replacement_kind>",
       "Parse error at line 6: The value associated to the tag 'ignored_entity_replacement_kind' is not valid"},
  };
  for (const auto &b : bad) {
    SCOPED_TRACE(b.member);
    QosTree tree;
    ApiLogCapture log;
    EXPECT_EQ(tree.parse(profileDocument(std::string("<participant_qos name=\"p\">\n<resource_limits>\n") +
                                         b.member + "\n</resource_limits>\n</participant_qos>\n")),
              nullptr);
    EXPECT_TRUE(log.contains(b.message)) << log.text();
  }
}

// What the element read is written back by the QoS element's save and reads back equal.
TEST(XmlQosParticipantResourceLimits, SavedElementReadsBackEqual) {
  const int64_t blocksBefore = liveHeapBlocks();
  {
    ApiLogCapture log;
    SavingTree tree;
    ASSERT_TRUE(tree.parse(profileDocument(
      "<participant_qos name=\"p\">\n"
      "<resource_limits><local_writer_allocation><initial_count>3</initial_count><max_count>LENGTH_UNLIMITED"
      "</max_count><incremental_count>2</incremental_count></local_writer_allocation>"
      "<remote_topic_query_allocation><initial_count>4</initial_count><max_count>40</max_count>"
      "</remote_topic_query_allocation><flow_controller_allocation><max_count>77</max_count>"
      "</flow_controller_allocation><remote_topic_query_hash_buckets>5</remote_topic_query_hash_buckets>"
      "<max_partitions>65</max_partitions><transport_info_list_max_length>13</transport_info_list_max_length>"
      "<ignored_entity_replacement_kind>NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT"
      "</ignored_entity_replacement_kind></resource_limits>\n"
      "</participant_qos>\n")))
        << log.text();
    DDS_XMLQos *first = tree.qos("L::P::p");
    ASSERT_NE(first, nullptr);
    SaveBuffer out(1);
    DDS_XMLObject_save(reinterpret_cast<DDS_XMLObject *>(first), &out.context);
    const std::string text = out.text();
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("<remote_topic_query_allocation>"), std::string::npos);
    SavingTree again;
    ASSERT_TRUE(again.parse("<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"P\">\n" + text +
                          "</qos_profile>\n</qos_library>\n</dds>\n"))
        << log.text();
    DDS_XMLQos *second = again.qos("L::P::p");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(DDS_DomainParticipantQos_equals(&first->qos.participant, &second->qos.participant));
  }
  EXPECT_EQ(liveHeapBlocks(), blocksBefore);
}

}  // namespace
}  // namespace korvane::test
