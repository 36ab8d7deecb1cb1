/*
 * Tests the participant resource limits policy through its C functions: defaults, copy, the
 * consistency check, the plain, discovery and service comparisons, and the XML save. Two tables of
 * member pointers pair allocations and counts with their names, so that a loop can change one
 * field at a time. A typical test takes an initialized policy, applies a change, calls the
 * function and compares the result, and often the captured log text, with exact expectations. The
 * order of the allocation table matters, because the expected check order and the saved element
 * order are both built from it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/qos/policy_rule_table.h"
#include "api/tests/save_buffer.h"
#include "korvane/dds_participant_resource_limits.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::pairLine;
using korvane::test::policyLine;
using korvane::test::runEquality;
using korvane::test::runRules;
using korvane::test::SaveBuffer;
using Limits = DDS_DomainParticipantResourceLimitsQosPolicy;
using Alloc = DDS_AllocationSettings_t;
using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;
using Change = std::function<void(Limits *)>;

// Log lines start with the name of the function that reports, so these strings must match the
// library's function names letter for letter. This one is handed to policyLine and pairLine, which
// build the expected line for a failed rule.
constexpr const char *kCheck = "DDS_DomainParticipantResourceLimitsQosPolicy_is_consistent";
// Expected discovery lines are put together by hand from this name, then ":!", the text of the
// difference and a newline.
constexpr const char *kDiscovery = "DDS_DomainParticipantResourceLimitsQosPolicy_is_discovery_qos_equal";

// Callers change the returned value freely. The tests also copy the struct by plain assignment and
// rarely finalize it, so a new field that owned memory would call for changes here and in those
// tests.
Limits defaults() {
  Limits p;
  DDS_DomainParticipantResourceLimitsQosPolicy_initialize(&p);
  return p;
}

// The element names one level below the outermost element, in order.
Names children(const std::string &text) {
  // Works line by line and relies on the writer's layout: four spaces of indent per level and one
  // element start per line. It does not parse XML, so a different indent would give an empty or
  // wrong list rather than an error.
  Names names;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Text without a final newline still yields its last line; start then lies one past the size
    // and the loop ends.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Exactly four spaces must come before the bracket. A nested line such as initial_count has
    // eight, so it fails the prefix test, and a closing tag is dropped for the slash at index 5.
    // The size test has to stay ahead of the read of line[5].
    if (line.rfind("    <", 0) != 0 || line.size() < 6 || line[5] == '/' || line[4] != '<') continue;
    // The name runs from index 5 to the closing bracket, or to a space if attributes follow. For
    // max_partitions the bracket is at index 19, so 19 - 5 = 14 characters are taken.
    names.push_back(line.substr(5, line.find_first_of("> ", 5) - 5));
  }
  return names;
}

// Uses a fresh buffer per call, so results can be compared with each other. A null base asks for
// the full element. The returned text does not tell whether the save failed; a test that cares
// must hold its own SaveBuffer and look at context.failed.
std::string saved(const Limits &p, const Limits *base) {
  SaveBuffer out;
  DDS_DomainParticipantResourceLimitsQosPolicy_save(&p, base, &out.context);
  return out.text();
}

// The seventeen allocations in table order, the remote topic queries apart.
const std::vector<std::pair<const char *, Alloc Limits::*>> &allocations() {
  // Three tests depend on this order: the list of default initial counts is matched by position,
  // the consistency order is this table with one entry put in at index 8, and the saved XML starts
  // with these names. The strings also appear in expected log lines and as element names, so they
  // must equal the field names.
  static const std::vector<std::pair<const char *, Alloc Limits::*>> table = {
      {"local_writer_allocation", &Limits::local_writer_allocation},
      {"local_reader_allocation", &Limits::local_reader_allocation},
      {"local_publisher_allocation", &Limits::local_publisher_allocation},
      {"local_subscriber_allocation", &Limits::local_subscriber_allocation},
      {"local_topic_allocation", &Limits::local_topic_allocation},
      {"remote_writer_allocation", &Limits::remote_writer_allocation},
      {"remote_reader_allocation", &Limits::remote_reader_allocation},
      {"remote_participant_allocation", &Limits::remote_participant_allocation},
      {"matching_writer_reader_pair_allocation", &Limits::matching_writer_reader_pair_allocation},
      {"matching_reader_writer_pair_allocation", &Limits::matching_reader_writer_pair_allocation},
      {"ignored_entity_allocation", &Limits::ignored_entity_allocation},
      {"content_filtered_topic_allocation", &Limits::content_filtered_topic_allocation},
      {"content_filter_allocation", &Limits::content_filter_allocation},
      {"read_condition_allocation", &Limits::read_condition_allocation},
      {"query_condition_allocation", &Limits::query_condition_allocation},
      {"outstanding_asynchronous_sample_allocation", &Limits::outstanding_asynchronous_sample_allocation},
      {"flow_controller_allocation", &Limits::flow_controller_allocation},
  };
  return table;
}

// Every 32-bit count with its default, in table order.
const std::vector<std::tuple<const char *, DDS_Long Limits::*, DDS_Long>> &counts() {
  // The third value is the expected default. The tests loop over this table without relying on its
  // order, but its size of 43 enters the field total in the equality test. A count without an XML
  // element, such as inter_participant_data_max_length, belongs here as well.
  static const std::vector<std::tuple<const char *, DDS_Long Limits::*, DDS_Long>> table = {
      {"local_writer_hash_buckets", &Limits::local_writer_hash_buckets, 4},
      {"local_reader_hash_buckets", &Limits::local_reader_hash_buckets, 4},
      {"local_publisher_hash_buckets", &Limits::local_publisher_hash_buckets, 1},
      {"local_subscriber_hash_buckets", &Limits::local_subscriber_hash_buckets, 1},
      {"local_topic_hash_buckets", &Limits::local_topic_hash_buckets, 4},
      {"remote_writer_hash_buckets", &Limits::remote_writer_hash_buckets, 16},
      {"remote_reader_hash_buckets", &Limits::remote_reader_hash_buckets, 16},
      {"remote_participant_hash_buckets", &Limits::remote_participant_hash_buckets, 4},
      {"matching_writer_reader_pair_hash_buckets", &Limits::matching_writer_reader_pair_hash_buckets, 32},
      {"matching_reader_writer_pair_hash_buckets", &Limits::matching_reader_writer_pair_hash_buckets, 32},
      {"ignored_entity_hash_buckets", &Limits::ignored_entity_hash_buckets, 1},
      {"content_filtered_topic_hash_buckets", &Limits::content_filtered_topic_hash_buckets, 1},
      {"content_filter_hash_buckets", &Limits::content_filter_hash_buckets, 1},
      {"flow_controller_hash_buckets", &Limits::flow_controller_hash_buckets, 1},
      {"max_gather_destinations", &Limits::max_gather_destinations, 16},
      {"participant_user_data_max_length", &Limits::participant_user_data_max_length, 256},
      {"inter_participant_data_max_length", &Limits::inter_participant_data_max_length, 256},
      {"topic_data_max_length", &Limits::topic_data_max_length, 256},
      {"publisher_group_data_max_length", &Limits::publisher_group_data_max_length, 256},
      {"subscriber_group_data_max_length", &Limits::subscriber_group_data_max_length, 256},
      {"writer_user_data_max_length", &Limits::writer_user_data_max_length, 256},
      {"reader_user_data_max_length", &Limits::reader_user_data_max_length, 256},
      {"max_partitions", &Limits::max_partitions, 64},
      {"max_partition_cumulative_characters", &Limits::max_partition_cumulative_characters, 256},
      {"type_code_max_serialized_length", &Limits::type_code_max_serialized_length, 2048},
      {"type_object_max_serialized_length", &Limits::type_object_max_serialized_length, 3072},
      {"serialized_type_object_dynamic_allocation_threshold",
       &Limits::serialized_type_object_dynamic_allocation_threshold, 3072},
      {"type_object_max_deserialized_length", &Limits::type_object_max_deserialized_length, -1},
      {"deserialized_type_object_dynamic_allocation_threshold",
       &Limits::deserialized_type_object_dynamic_allocation_threshold, 4096},
      {"contentfilter_property_max_length", &Limits::contentfilter_property_max_length, 256},
      {"channel_seq_max_length", &Limits::channel_seq_max_length, 32},
      {"channel_filter_expression_max_length", &Limits::channel_filter_expression_max_length, 256},
      {"participant_property_list_max_length", &Limits::participant_property_list_max_length, 32},
      {"participant_property_string_max_length", &Limits::participant_property_string_max_length, 4096},
      {"writer_property_list_max_length", &Limits::writer_property_list_max_length, 32},
      {"writer_property_string_max_length", &Limits::writer_property_string_max_length, 1024},
      {"reader_property_list_max_length", &Limits::reader_property_list_max_length, 32},
      {"reader_property_string_max_length", &Limits::reader_property_string_max_length, 1024},
      {"discovery_plugin_manager_limit", &Limits::discovery_plugin_manager_limit, 256},
      {"max_endpoint_groups", &Limits::max_endpoint_groups, 32},
      {"max_endpoint_group_cumulative_characters", &Limits::max_endpoint_group_cumulative_characters, 1024},
      {"transport_info_list_max_length", &Limits::transport_info_list_max_length, 12},
      {"remote_topic_query_hash_buckets", &Limits::remote_topic_query_hash_buckets, 1},
  };
  return table;
}

// ---------------------------------------------------------------------------------------------
// Defaults, finalize, copy
// ---------------------------------------------------------------------------------------------
TEST(ParticipantQosResourceLimits, DefaultsOfBothInitializersFieldByField) {
  // Matched to allocations() by index: the fifth value, 16, is for local_topic_allocation. An
  // allocation added to that table needs its value at the same position here, or the loop below
  // reads past the end of this list.
  const std::vector<DDS_Long> initials = {16, 16, 4, 4, 16, 64, 64, 16, 32, 32, 8, 4, 4, 4, 4, 64, 4};
  Limits fromDefault;
  // get_default and initialize write every field: start both from different garbage.
  Limits garbage;
  // A field that get_default failed to write would keep the bytes 5A 5A 5A 5A, which is not the
  // default of any count, so the checks below would catch it.
  for (size_t i = 0; i < sizeof(Limits); ++i) reinterpret_cast<unsigned char *>(&garbage)[i] = 0x5A;
  fromDefault = garbage;
  DDS_DomainParticipantResourceLimitsQosPolicy_get_default(&fromDefault);
  Limits fromInitialize = garbage;
  // The second pattern differs from the first on purpose. A field left unwritten by both functions
  // would then hold different bytes in the two policies, and the closing equals call would see
  // them as unequal.
  for (size_t i = 0; i < sizeof(Limits); ++i) reinterpret_cast<unsigned char *>(&fromInitialize)[i] = 0xC3;
  DDS_DomainParticipantResourceLimitsQosPolicy_initialize(&fromInitialize);
  for (const Limits *p : {&fromDefault, &fromInitialize}) {
    for (size_t i = 0; i < allocations().size(); ++i) {
      const Alloc &a = p->*(allocations()[i].second);
      EXPECT_EQ(initials[i], a.initial_count) << allocations()[i].first;
      EXPECT_EQ(-1, a.max_count) << allocations()[i].first;
      EXPECT_EQ(-1, a.incremental_count) << allocations()[i].first;
    }
    // Checked outside the loop because this allocation is not part of allocations(); its initial
    // count is 1.
    EXPECT_EQ(1, p->remote_topic_query_allocation.initial_count);
    EXPECT_EQ(-1, p->remote_topic_query_allocation.max_count);
    EXPECT_EQ(-1, p->remote_topic_query_allocation.incremental_count);
    for (const auto &[name, field, value] : counts()) EXPECT_EQ(value, p->*field) << name;
    EXPECT_EQ(DDS_BOOLEAN_FALSE, p->service_option_1);
    EXPECT_EQ(DDS_BOOLEAN_FALSE, p->service_option_2);
    EXPECT_EQ(DDS_NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT, p->ignored_entity_replacement_kind);
  }
  EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&fromDefault, &fromInitialize));
  // The checks above compare with a bare -1; this line ties that number to the constant for no
  // limit.
  EXPECT_EQ(-1, DDS_LENGTH_UNLIMITED);
}

TEST(ParticipantQosResourceLimits, NullArgumentsAreLoggedByName) {
  ApiLogCapture log;
  DDS_DomainParticipantResourceLimitsQosPolicy_initialize(nullptr);
  DDS_DomainParticipantResourceLimitsQosPolicy_finalize(nullptr);
  Limits p = defaults();
  // Finalizing a valid policy must log nothing, so the expected list has no entry for this call.
  // The policy is used once more at the end of the test, which therefore also expects it to stay
  // readable after finalize.
  DDS_DomainParticipantResourceLimitsQosPolicy_finalize(&p);
  // With both pointers null only src is named, which shows that copy looks at src first and
  // reports one fault per call. A refused copy returns null instead of dst.
  EXPECT_EQ(nullptr, DDS_DomainParticipantResourceLimitsQosPolicy_copy(nullptr, nullptr));
  EXPECT_EQ(nullptr, DDS_DomainParticipantResourceLimitsQosPolicy_copy(nullptr, &p));
  EXPECT_EQ(nullptr, DDS_DomainParticipantResourceLimitsQosPolicy_copy(&p, nullptr));
  EXPECT_EQ((Lines{
                "DDS_DomainParticipantResourceLimitsQosPolicy_initialize:ERROR: Bad parameter: self\n",
                "DDS_DomainParticipantResourceLimitsQosPolicy_finalize:ERROR: Bad parameter: self\n",
                "DDS_DomainParticipantResourceLimitsQosPolicy_copy:ERROR: Bad parameter: src\n",
                "DDS_DomainParticipantResourceLimitsQosPolicy_copy:ERROR: Bad parameter: dst\n",
                "DDS_DomainParticipantResourceLimitsQosPolicy_copy:ERROR: Bad parameter: src\n",
            }),
            log.all());
  EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&p, &p));
}

TEST(ParticipantQosResourceLimits, CopyTakesTheWholeValue) {
  Limits src = defaults();
  // The second value in the braces is max_count, which is why 9 is expected after the copy. All
  // four fields changed here differ from their defaults, so a copy that skipped one would leave
  // dst unequal to src.
  src.remote_topic_query_allocation = {2, 9, 3};
  src.discovery_plugin_manager_limit = 7;
  src.service_option_2 = DDS_BOOLEAN_TRUE;
  src.ignored_entity_replacement_kind = DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT;
  Limits dst = defaults();
  // On success copy hands back the destination pointer itself.
  EXPECT_EQ(&dst, DDS_DomainParticipantResourceLimitsQosPolicy_copy(&dst, &src));
  EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&dst, &src));
  // These two checks read the fields directly, so they hold even if equals were to overlook one of
  // them.
  EXPECT_EQ(9, dst.remote_topic_query_allocation.max_count);
  EXPECT_EQ(7, dst.discovery_plugin_manager_limit);
}

// ---------------------------------------------------------------------------------------------
// Consistency
// ---------------------------------------------------------------------------------------------
TEST(ParticipantQosResourceLimits, RangeRules) {
  const char *M = kCheck;
  // A failed range rule writes a single line, whereas a failed allocation rule writes two, as the
  // next test shows.
  auto one = [](const std::string &line) { return Lines{line}; };
  // Each row has a label, a change to a default policy and the expected log lines; an empty list
  // stands for an accepted value. Limits are probed on both sides: gather destinations pass at 16
  // and 1000000 and fail at 15 and 1000001. The deserialized type object length may be -1 for no
  // limit or else must reach its threshold: 4096 passes against 4096, 1000 fails with a line
  // naming both fields, and -2 fails the field's own range and gives just that line.
  runRules<Limits>(
      "resource limits", DDS_DomainParticipantResourceLimitsQosPolicy_is_consistent,
      DDS_DomainParticipantResourceLimitsQosPolicy_initialize,
      {
          {"defaults", [](Limits *) {}, {}},
          {"gather 15", [](Limits *p) { p->max_gather_destinations = 15; }, one(policyLine(M, "max_gather_destinations"))},
          {"gather 16", [](Limits *p) { p->max_gather_destinations = 16; }, {}},
          {"gather 1000000", [](Limits *p) { p->max_gather_destinations = 1000000; }, {}},
          {"gather 1000001", [](Limits *p) { p->max_gather_destinations = 1000001; },
           one(policyLine(M, "max_gather_destinations"))},
          {"partitions 64", [](Limits *p) { p->max_partitions = 64; }, {}},
          {"partitions 65", [](Limits *p) { p->max_partitions = 65; }, one(policyLine(M, "max_partitions"))},
          {"partitions -1", [](Limits *p) { p->max_partitions = -1; }, one(policyLine(M, "max_partitions"))},
          {"partition characters 257", [](Limits *p) { p->max_partition_cumulative_characters = 257; },
           one(policyLine(M, "max_partition_cumulative_characters"))},
          {"partition characters 0", [](Limits *p) { p->max_partition_cumulative_characters = 0; }, {}},
          {"local writer buckets 0", [](Limits *p) { p->local_writer_hash_buckets = 0; },
           one(policyLine(M, "local_writer_hash_buckets"))},
          {"flow controller buckets 10001", [](Limits *p) { p->flow_controller_hash_buckets = 10001; },
           one(policyLine(M, "flow_controller_hash_buckets"))},
          {"flow controller buckets 10000", [](Limits *p) { p->flow_controller_hash_buckets = 10000; }, {}},
          {"ignored buckets 0", [](Limits *p) { p->ignored_entity_hash_buckets = 0; },
           one(policyLine(M, "ignored_entity_hash_buckets"))},
          {"user data -1", [](Limits *p) { p->participant_user_data_max_length = -1; },
           one(policyLine(M, "participant_user_data_max_length"))},
          {"reader user data INT32_MAX", [](Limits *p) { p->reader_user_data_max_length = 2147483647; }, {}},
          {"subscriber group data -5", [](Limits *p) { p->subscriber_group_data_max_length = -5; },
           one(policyLine(M, "subscriber_group_data_max_length"))},
          {"content filter property 65536", [](Limits *p) { p->contentfilter_property_max_length = 65536; },
           one(policyLine(M, "contentfilter_property_max_length"))},
          {"channel filter expression 65536", [](Limits *p) { p->channel_filter_expression_max_length = 65536; },
           one(policyLine(M, "channel_filter_expression_max_length"))},
          {"type code 65535", [](Limits *p) { p->type_code_max_serialized_length = 65535; }, {}},
          {"type code 65536", [](Limits *p) { p->type_code_max_serialized_length = 65536; },
           one(policyLine(M, "type_code_max_serialized_length"))},
          {"type object serialized -1", [](Limits *p) { p->type_object_max_serialized_length = -1; },
           one(policyLine(M, "type_object_max_serialized_length"))},
          {"type object deserialized -2", [](Limits *p) { p->type_object_max_deserialized_length = -2; },
           one(policyLine(M, "type_object_max_deserialized_length"))},
          {"deserialized threshold -1", [](Limits *p) { p->deserialized_type_object_dynamic_allocation_threshold = -1; },
           one(policyLine(M, "deserialized_type_object_dynamic_allocation_threshold"))},
          {"deserialized 1000 under threshold 4096", [](Limits *p) { p->type_object_max_deserialized_length = 1000; },
           one(pairLine(M, "deserialized_type_object_dynamic_allocation_threshold",
                        "type_object_max_deserialized_length"))},
          {"deserialized 4096 at threshold 4096", [](Limits *p) { p->type_object_max_deserialized_length = 4096; }, {}},
          {"participant property list 65536", [](Limits *p) { p->participant_property_list_max_length = 65536; },
           one(policyLine(M, "participant_property_list_max_length"))},
          {"reader property string -1", [](Limits *p) { p->reader_property_string_max_length = -1; },
           one(policyLine(M, "reader_property_string_max_length"))},
          {"endpoint groups 65536", [](Limits *p) { p->max_endpoint_groups = 65536; },
           one(policyLine(M, "max_endpoint_groups"))},
          {"endpoint group characters 65536", [](Limits *p) { p->max_endpoint_group_cumulative_characters = 65536; },
           one(policyLine(M, "max_endpoint_group_cumulative_characters"))},
          {"transport info 100", [](Limits *p) { p->transport_info_list_max_length = 100; }, {}},
          {"transport info 101", [](Limits *p) { p->transport_info_list_max_length = 101; },
           one(policyLine(M, "transport_info_list_max_length: range [0, 100]"))},
          // Fields without a rule.
          {"unchecked fields", [](Limits *p) {
             // All these values are accepted together, so later code cannot count on the
             // consistency check to have bounded them. The bucket count of 0 stands out, since 0
             // is refused for other bucket counts such as local_writer_hash_buckets.
             p->inter_participant_data_max_length = -7;
             p->service_option_1 = 9;
             p->serialized_type_object_dynamic_allocation_threshold = -3;
             p->channel_seq_max_length = -4;
             p->discovery_plugin_manager_limit = -5;
             p->ignored_entity_replacement_kind = static_cast<DDS_IgnoredEntityReplacementKind_t>(7);
             p->remote_topic_query_hash_buckets = 0;
           }, {}},
          // The first failing rule is the only one reported.
          {"buckets before gather before transport info", [](Limits *p) {
             // Three rules are broken at once and the bucket rule is the one reported, although
             // its field is set last. The result follows the order of the checks, not the order in
             // which a caller filled in the policy.
             p->transport_info_list_max_length = 101;
             p->max_gather_destinations = 1;
             p->content_filter_hash_buckets = 0;
           }, one(policyLine(M, "content_filter_hash_buckets"))},
          {"partitions before property limits", [](Limits *p) {
             // Both values are out of range, but the partition rule is reached first and ends the
             // check.
             p->max_endpoint_groups = -1;
             p->max_partitions = 65;
           }, one(policyLine(M, "max_partitions"))},
      });
}

TEST(ParticipantQosResourceLimits, AllocationRulesComeFirstInTheirOwnOrder) {
  // Each allocation's own line comes first, then the field's name; remote topic queries are
  // checked ninth, before the matching pairs.
  std::vector<std::pair<const char *, Alloc Limits::*>> order(allocations().begin(), allocations().begin() + 8);
  // The first eight table entries end with remote_participant_allocation, so this one takes index
  // 8, the ninth place. The saved XML keeps a different order, with this allocation near the end.
  order.emplace_back("remote_topic_query_allocation", &Limits::remote_topic_query_allocation);
  order.insert(order.end(), allocations().begin() + 8, allocations().end());
  // One allocation is broken per pass, so this loop shows that each has a rule and that it comes
  // before the bucket rules. The order among allocations is probed by the case with two faults
  // after the loop.
  for (const auto &[name, field] : order) {
    Limits p = defaults();
    (p.*field).max_count = 0;
    // A bucket count of 0 would log its own line if the check got that far. Exactly two lines
    // therefore prove that it stopped at the allocation.
    p.local_writer_hash_buckets = 0;  // later rules are not reached
    ApiLogCapture log;
    EXPECT_FALSE(DDS_DomainParticipantResourceLimitsQosPolicy_is_consistent(&p)) << name;
    const Lines lines = log.all();
    // This has to be an ASSERT: with fewer than two lines, the read of lines[1] below would be out
    // of bounds.
    ASSERT_EQ(2u, lines.size()) << name << "\n" << log.text();
    // Only the second line, which names the field, is compared. The first comes from the check of
    // the allocation itself, and its text is not pinned here.
    EXPECT_EQ(policyLine(kCheck, name), lines[1]);
  }
  // Two broken allocations: only the earlier one in the check's order is reported.
  Limits p = defaults();
  // This field sits tenth in the check order and the remote topic queries ninth, so the report
  // must name the latter, even though this field was set first and comes earlier in allocations().
  p.matching_writer_reader_pair_allocation.initial_count = -1;
  p.remote_topic_query_allocation.max_count = 0;
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DomainParticipantResourceLimitsQosPolicy_is_consistent(&p));
  ASSERT_EQ(2u, log.all().size()) << log.text();
  EXPECT_EQ(policyLine(kCheck, "remote_topic_query_allocation"), log.all()[1]);
}

TEST(ParticipantQosResourceLimits, RemoteTopicQueryMaxZeroRefusedButBucketsZeroAccepted) {
  Limits p = defaults();
  // No other field is changed yet, so the pass can only mean that 0 buckets are allowed here. The
  // value stays in place for the second call, where the allocation alone causes the refusal.
  p.remote_topic_query_hash_buckets = 0;
  EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_is_consistent(&p));
  p.remote_topic_query_allocation.max_count = 0;
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DomainParticipantResourceLimitsQosPolicy_is_consistent(&p));
  // The allocation's own line comes first, so the line with the field name is the last one.
  EXPECT_EQ(policyLine(kCheck, "remote_topic_query_allocation"), log.all().back());
}

// ---------------------------------------------------------------------------------------------
// Equality: every field takes part
// ---------------------------------------------------------------------------------------------
TEST(ParticipantQosResourceLimits, EqualsComparesEveryField) {
  // Null arguments are covered by a shared helper, so the list below deals only with real
  // policies.
  korvane::test::expectNullEquality<Limits>(DDS_DomainParticipantResourceLimitsQosPolicy_equals);
  // Each entry must leave the field different from its default. A change that happened to set the
  // default value would look like a field that equals ignores.
  std::vector<std::pair<const char *, std::function<void(Limits *)>>> fields;
  for (const auto &[name, field] : allocations()) {
    // A lambda in C++17 cannot capture a structured binding, so the member pointer is first copied
    // to an ordinary variable.
    Alloc Limits::*f = field;
    // Adding 1 works whatever the default is, for example 16 becomes 17. The fixed values 5000 and
    // 3 below work because max_count and incremental_count default to -1 in all allocations.
    fields.emplace_back(name, [f](Limits *p) { (p->*f).initial_count += 1; });
    fields.emplace_back(name, [f](Limits *p) { (p->*f).max_count = 5000; });
    fields.emplace_back(name, [f](Limits *p) { (p->*f).incremental_count = 3; });
  }
  fields.emplace_back("remote_topic_query_allocation.initial_count",
                      [](Limits *p) { p->remote_topic_query_allocation.initial_count = 2; });
  fields.emplace_back("remote_topic_query_allocation.max_count",
                      [](Limits *p) { p->remote_topic_query_allocation.max_count = 8; });
  fields.emplace_back("remote_topic_query_allocation.incremental_count",
                      [](Limits *p) { p->remote_topic_query_allocation.incremental_count = 2; });
  for (const auto &[name, field, value] : counts()) {
    DDS_Long Limits::*f = field;
    // The step also works for the one count that defaults to -1:
    // type_object_max_deserialized_length becomes 0. The result need not be a consistent policy,
    // since equals is the only function under test.
    fields.emplace_back(name, [f](Limits *p) { p->*f += 1; });
  }
  fields.emplace_back("service_option_1", [](Limits *p) { p->service_option_1 = DDS_BOOLEAN_TRUE; });
  fields.emplace_back("service_option_2", [](Limits *p) { p->service_option_2 = DDS_BOOLEAN_TRUE; });
  fields.emplace_back("ignored_entity_replacement_kind", [](Limits *p) {
    p->ignored_entity_replacement_kind = DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT;
  });
  // 17 allocations with three members each give 51, the remote topic queries add 3, the counts 43
  // and the fields listed by hand 3, so 100 in all. A field added to the policy needs an entry
  // here and a new total, because nothing in this test finds it by itself.
  EXPECT_EQ(3u * 17 + 3 + 43 + 3, fields.size());
  runEquality<Limits>(DDS_DomainParticipantResourceLimitsQosPolicy_equals,
                      DDS_DomainParticipantResourceLimitsQosPolicy_initialize, fields);
}

// A participant QoS writes the element only when equals says it differs from its base: a change
// to any one field must therefore reach the saved text.
TEST(ParticipantQosResourceLimits, AChangeToAnyOfTheOnceSkippedFieldsIsSaved) {
  const Limits base = defaults();
  // The third value is the text that must turn up in the output. For the allocation it is only an
  // initial count of 6, which is enough because no allocation has 6 as its default, so a match can
  // come only from the change.
  const std::vector<std::tuple<const char *, Change, std::string>> rows = {
      {"channel_seq_max_length", [](Limits *p) { p->channel_seq_max_length = 33; },
       "<channel_seq_max_length>33</channel_seq_max_length>"},
      {"channel_filter_expression_max_length", [](Limits *p) { p->channel_filter_expression_max_length = 300; },
       "<channel_filter_expression_max_length>300</channel_filter_expression_max_length>"},
      {"remote_topic_query_allocation", [](Limits *p) { p->remote_topic_query_allocation.initial_count = 6; },
       "<initial_count>6</initial_count>"},
      {"remote_topic_query_hash_buckets", [](Limits *p) { p->remote_topic_query_hash_buckets = 7; },
       "<remote_topic_query_hash_buckets>7</remote_topic_query_hash_buckets>"},
  };
  for (const auto &[name, change, expected] : rows) {
    Limits p = defaults();
    change(&p);
    // If equals missed the change, a participant QoS would leave out the whole element and the new
    // value would be lost without a message. This is therefore tested before the saved text.
    ASSERT_FALSE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&p, &base)) << name;
    EXPECT_NE(std::string::npos, saved(p, &base).find(expected)) << name;
  }
  // The plug-in manager limit has no element; equality alone keeps a participant QoS from
  // calling two such policies the same.
  Limits p = defaults();
  // Changing 256 to 512 must make the policies unequal, yet the saved text stays the same as for
  // the unchanged policy. A limit set in code is thus not visible in saved XML.
  p.discovery_plugin_manager_limit = 512;
  EXPECT_FALSE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&p, &base));
  EXPECT_EQ(saved(base, &base), saved(p, &base));
}

// ---------------------------------------------------------------------------------------------
// Discovery and service comparisons
// ---------------------------------------------------------------------------------------------
TEST(ParticipantQosResourceLimits, DiscoveryComparisonStopsAtTheFirstDifferenceWithAWarning) {
  // The rows follow the order in which the library compares the fields, and the second half of the
  // loop below relies on it. A new compared field must go in at its true place. The prefix "equal
  // " is part of the logged text for some fields and absent for others, so it is written out in
  // each row.
  const std::vector<std::tuple<Change, const char *>> rows = {
      {[](Limits *p) { p->remote_participant_allocation.initial_count = 1; },
       "equal remote_participant_allocation.initial_count"},
      {[](Limits *p) { p->remote_participant_allocation.max_count = 99; }, "equal remote_participant_allocation.max_count"},
      {[](Limits *p) { p->remote_writer_allocation.initial_count = 1; }, "equal remote_writer_allocation.initial_count"},
      {[](Limits *p) { p->remote_writer_allocation.max_count = 99; }, "equal remote_writer_allocation.max_count"},
      {[](Limits *p) { p->remote_reader_allocation.initial_count = 1; }, "equal remote_reader_allocation.initial_count"},
      {[](Limits *p) { p->remote_reader_allocation.max_count = 99; }, "equal remote_reader_allocation.max_count"},
      {[](Limits *p) { p->local_writer_allocation.initial_count = 1; }, "equal local_writer_allocation.initial_count"},
      {[](Limits *p) { p->local_writer_allocation.max_count = 99; }, "equal local_writer_allocation.max_count"},
      {[](Limits *p) { p->local_reader_allocation.initial_count = 1; }, "equal local_reader_allocation.initial_count"},
      {[](Limits *p) { p->local_reader_allocation.max_count = 99; }, "equal local_reader_allocation.max_count"},
      {[](Limits *p) { p->participant_user_data_max_length = 1; }, "equal participant_user_data_max_length"},
      {[](Limits *p) { p->topic_data_max_length = 1; }, "equal topic_data_max_length"},
      {[](Limits *p) { p->writer_user_data_max_length = 1; }, "equal writer_user_data_max_length"},
      {[](Limits *p) { p->publisher_group_data_max_length = 1; }, "equal publisher_group_data_max_length"},
      {[](Limits *p) { p->reader_user_data_max_length = 1; }, "equal reader_user_data_max_length"},
      {[](Limits *p) { p->subscriber_group_data_max_length = 1; }, "equal subscriber_group_data_max_length"},
      {[](Limits *p) { p->type_code_max_serialized_length = 1; }, "equal type_code_max_serialized_length"},
      {[](Limits *p) { p->type_object_max_serialized_length = 1; }, "equal type_object_max_serialized_length"},
      {[](Limits *p) { p->serialized_type_object_dynamic_allocation_threshold = 1; },
       "equal serialized_type_object_dynamic_allocation_threshold"},
      {[](Limits *p) { p->type_object_max_deserialized_length = 1; }, "equal type_object_max_deserialized_length"},
      {[](Limits *p) { p->deserialized_type_object_dynamic_allocation_threshold = 1; },
       "equal deserialized_type_object_dynamic_allocation_threshold"},
      {[](Limits *p) { p->contentfilter_property_max_length = 1; }, "contentfilter_property_max_length"},
      {[](Limits *p) { p->channel_seq_max_length = 1; }, "channel_seq_max_length"},
      {[](Limits *p) { p->channel_filter_expression_max_length = 1; }, "channel_filter_expression_max_length"},
      {[](Limits *p) { p->participant_property_list_max_length = 1; }, "participant_property_list_max_length"},
      {[](Limits *p) { p->writer_property_list_max_length = 1; }, "writer_property_list_max_length"},
      {[](Limits *p) { p->reader_property_list_max_length = 1; }, "reader_property_list_max_length"},
      {[](Limits *p) { p->participant_property_string_max_length = 1; }, "participant_property_string_max_length"},
      {[](Limits *p) { p->writer_property_string_max_length = 1; }, "writer_property_string_max_length"},
      {[](Limits *p) { p->reader_property_string_max_length = 1; }, "reader_property_string_max_length"},
      {[](Limits *p) { p->transport_info_list_max_length = 1; }, "transport_info_list_max_length"},
      {[](Limits *p) { p->remote_topic_query_allocation.initial_count = 3; },
       "equal remote_topic_query_allocation.initial_count"},
      {[](Limits *p) { p->remote_topic_query_allocation.max_count = 3; }, "equal remote_topic_query_allocation.max_count"},
  };
  const Limits base = defaults();
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto &[change, text] = rows[i];
    Limits p = defaults();
    // First the row's change stands alone, which shows that this field by itself is enough to make
    // the policies differ.
    change(&p);
    ApiLogCapture log;
    EXPECT_FALSE(DDS_DomainParticipantResourceLimitsQosPolicy_is_discovery_qos_equal(&base, &p)) << text;
    // The whole log is compared, so an extra line fails the test just as a missing one does.
    EXPECT_EQ(Lines{std::string(kDiscovery) + ":!" + text + "\n"}, log.all());
    // With every later row changed too, only this row's difference is reported.
    for (size_t j = i + 1; j < rows.size(); ++j) std::get<0>(rows[j])(&p);
    ApiLogCapture again;
    EXPECT_FALSE(DDS_DomainParticipantResourceLimitsQosPolicy_is_discovery_qos_equal(&base, &p)) << text;
    EXPECT_EQ(Lines{std::string(kDiscovery) + ":!" + text + "\n"}, again.all());
  }
  // Values that do not shape discovery: equal, nothing logged.
  Limits p = defaults();
  // Five changes are made to one policy, so a single comparison covers them all. They mark the
  // limits of the discovery check: for local writers it looks at the initial and maximum counts
  // but not at the increment, and for remote topic queries it leaves out the bucket count too.
  p.max_partitions = 3;
  p.local_writer_allocation.incremental_count = 7;
  p.remote_topic_query_allocation.incremental_count = 7;
  p.remote_topic_query_hash_buckets = 9;
  p.local_topic_hash_buckets = 9;
  ApiLogCapture log;
  EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_is_discovery_qos_equal(&base, &p));
  EXPECT_TRUE(log.all().empty()) << log.text();
}

// A channel_seq_max_length of 64 against the default of 32 makes both plain equality and the
// discovery comparison fail.
TEST(ParticipantQosResourceLimits, ChannelSequenceLengthEqualButNotForDiscovery) {
  Limits l = defaults();
  Limits r = defaults();
  r.channel_seq_max_length = 64;
  // Plain equality compares it too, so the two differ everywhere.
  EXPECT_FALSE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&l, &r));
  // The capture starts after the call to equals, so the expected single line covers the discovery
  // comparison alone.
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DomainParticipantResourceLimitsQosPolicy_is_discovery_qos_equal(&l, &r));
  EXPECT_EQ(Lines{std::string(kDiscovery) + ":!channel_seq_max_length\n"}, log.all());
}

// The service comparison has a strict and a lenient form. The lenient one gives way only on the
// writer and reader property string lengths, where the requested value may be smaller than the
// current one; for the other rows both forms give the same answer.
TEST(ParticipantQosResourceLimits, ServiceCompatibility) {
  struct Row {
    const char *name;
    Change change;
    // Expected answer with the last argument true, and also of is_service_qos_equal, which must
    // agree with the strict form.
    bool strict;
    // Expected answer with the last argument false.
    bool nonStrict;
  };
  // Which members count differs from field to field. For local and remote writers a changed
  // max_count is ignored, while for read conditions and remote topic queries it matters. For
  // matching pairs the initial count is ignored but the increment is compared. The property list
  // lengths get no leniency: 31 against 32 fails in both forms, unlike a shorter property string.
  const std::vector<Row> rows = {
      {"defaults", [](Limits *) {}, true, true},
      {"writer property string 800 against 814", [](Limits *p) { p->writer_property_string_max_length = 800; }, false,
       true},
      {"writer property string 900 against 814", [](Limits *p) { p->writer_property_string_max_length = 900; }, false,
       false},
      {"reader property string 10 against 814", [](Limits *p) { p->reader_property_string_max_length = 10; }, false,
       true},
      {"writer property list", [](Limits *p) { p->writer_property_list_max_length = 31; }, false, false},
      {"reader property list", [](Limits *p) { p->reader_property_list_max_length = 33; }, false, false},
      {"local writer max count ignored", [](Limits *p) { p->local_writer_allocation.max_count = 100; }, true, true},
      {"local writer initial", [](Limits *p) { p->local_writer_allocation.initial_count = 1; }, false, false},
      {"local reader increment", [](Limits *p) { p->local_reader_allocation.incremental_count = 2; }, false, false},
      {"local reader buckets", [](Limits *p) { p->local_reader_hash_buckets = 2; }, false, false},
      {"writer user data", [](Limits *p) { p->writer_user_data_max_length = 2; }, false, false},
      {"remote reader initial", [](Limits *p) { p->remote_reader_allocation.initial_count = 2; }, false, false},
      {"remote writer max count ignored", [](Limits *p) { p->remote_writer_allocation.max_count = 70; }, true, true},
      {"matching pair initial ignored", [](Limits *p) { p->matching_writer_reader_pair_allocation.initial_count = 1; },
       true, true},
      {"matching pair increment", [](Limits *p) { p->matching_reader_writer_pair_allocation.incremental_count = 1; },
       false, false},
      {"matching pair buckets", [](Limits *p) { p->matching_writer_reader_pair_hash_buckets = 1; }, false, false},
      {"subscriber group data", [](Limits *p) { p->subscriber_group_data_max_length = 1; }, false, false},
      {"publisher buckets", [](Limits *p) { p->local_publisher_hash_buckets = 2; }, false, false},
      {"gather", [](Limits *p) { p->max_gather_destinations = 17; }, false, false},
      {"service option 2", [](Limits *p) { p->service_option_2 = DDS_BOOLEAN_TRUE; }, false, false},
      {"channel sequence", [](Limits *p) { p->channel_seq_max_length = 1; }, false, false},
      {"read condition max", [](Limits *p) { p->read_condition_allocation.max_count = 9; }, false, false},
      {"query condition increment", [](Limits *p) { p->query_condition_allocation.incremental_count = 9; }, false,
       false},
      {"endpoint groups", [](Limits *p) { p->max_endpoint_groups = 1; }, false, false},
      {"remote topic query max", [](Limits *p) { p->remote_topic_query_allocation.max_count = 4; }, false, false},
      {"remote topic query buckets", [](Limits *p) { p->remote_topic_query_hash_buckets = 4; }, false, false},
      {"discovery-only values ignored", [](Limits *p) {
         // Six changes in one row, none of which may affect the service answer. Five of these
         // fields do take part in the discovery comparison; max_partitions is left out of both.
         p->remote_participant_allocation.initial_count = 1;
         p->participant_user_data_max_length = 1;
         p->max_partitions = 1;
         p->participant_property_string_max_length = 1;
         p->transport_info_list_max_length = 1;
         p->type_code_max_serialized_length = 1;
       }, true, true},
  };
  for (const Row &row : rows) {
    Limits current = defaults();
    // The base is lowered from the default of 1024 so that 800 and 900 fall on different sides of
    // it. Against 1024 both would be smaller, and the row that expects the lenient form to refuse
    // 900 would fail.
    current.writer_property_string_max_length = 814;
    current.reader_property_string_max_length = 814;
    // Copied after the two lengths are set, so the row's change is the only difference between the
    // policies.
    Limits requested = current;
    row.change(&requested);
    ApiLogCapture log;
    // The argument order matters, because the lenient form treats the sides differently: 800
    // requested against a current 814 passes, and swapping them would ask for 814 against 800.
    EXPECT_EQ(row.strict, DDS_DomainParticipantResourceLimitsQosPolicy_is_service_qos_compatible(&requested, &current,
                                                                                                DDS_BOOLEAN_TRUE) != 0)
        << row.name;
    EXPECT_EQ(row.strict, DDS_DomainParticipantResourceLimitsQosPolicy_is_service_qos_equal(&requested, &current) != 0)
        << row.name;
    EXPECT_EQ(row.nonStrict, DDS_DomainParticipantResourceLimitsQosPolicy_is_service_qos_compatible(
                                 &requested, &current, DDS_BOOLEAN_FALSE) != 0)
        << row.name;
    // Unlike the discovery comparison, this one stays silent when it refuses, so a caller that
    // wants a message has to write its own.
    EXPECT_TRUE(log.all().empty()) << row.name << log.text();
  }
}

// ---------------------------------------------------------------------------------------------
// XML
// ---------------------------------------------------------------------------------------------
const Names &savedChildren() {
  // The list is built once, on first use. It is compared whole with the output, so its order must
  // be the order in which save writes the elements. The tests below also rely on
  // ignored_entity_replacement_kind being third from the end; an element added after it means
  // changing their offsets.
  static const Names names = [] {
    Names n;
    // Gives the first 17 names; the 43 listed below bring the total to 60. Fields that have no XML
    // element must stay out of this list.
    for (const auto &[name, field] : allocations()) n.push_back(name);
    for (const char *name :
         {"local_writer_hash_buckets", "local_reader_hash_buckets", "local_publisher_hash_buckets",
          "local_subscriber_hash_buckets", "local_topic_hash_buckets", "remote_writer_hash_buckets",
          "remote_reader_hash_buckets", "remote_participant_hash_buckets", "matching_writer_reader_pair_hash_buckets",
          "matching_reader_writer_pair_hash_buckets", "ignored_entity_hash_buckets",
          "content_filtered_topic_hash_buckets", "content_filter_hash_buckets", "flow_controller_hash_buckets",
          "max_gather_destinations", "participant_user_data_max_length", "topic_data_max_length",
          "publisher_group_data_max_length", "subscriber_group_data_max_length", "writer_user_data_max_length",
          "reader_user_data_max_length", "max_partitions", "max_partition_cumulative_characters",
          "type_code_max_serialized_length", "type_object_max_serialized_length",
          "serialized_type_object_dynamic_allocation_threshold", "type_object_max_deserialized_length",
          "deserialized_type_object_dynamic_allocation_threshold", "contentfilter_property_max_length",
          "channel_seq_max_length", "channel_filter_expression_max_length", "participant_property_list_max_length",
          "participant_property_string_max_length", "writer_property_list_max_length",
          "writer_property_string_max_length", "reader_property_list_max_length", "reader_property_string_max_length",
          "max_endpoint_groups", "max_endpoint_group_cumulative_characters", "transport_info_list_max_length",
          "ignored_entity_replacement_kind", "remote_topic_query_allocation", "remote_topic_query_hash_buckets"}) {
      n.push_back(name);
    }
    return n;
  }();
  return names;
}

TEST(ParticipantQosResourceLimits, SaveWritesSixtyChildrenAndOmitsAnUnchangedReplacementKind) {
  const Limits p = defaults();
  // With a null base there is nothing to compare against, so the replacement kind is written even
  // though it holds its default.
  const std::string full = saved(p, nullptr);
  EXPECT_EQ(60u, children(full).size());
  EXPECT_EQ(savedChildren(), children(full));
  // Searching backwards from position 0 can match only at the very start, so this tests that
  // nothing comes before the opening tag.
  EXPECT_EQ(0u, full.rfind("<resource_limits>\n", 0)) << full;
  EXPECT_NE(std::string::npos, full.find("</resource_limits>\n"));
  EXPECT_NE(std::string::npos,
            full.find("    <type_object_max_deserialized_length>LENGTH_UNLIMITED</type_object_max_deserialized_length>\n"));
  EXPECT_NE(std::string::npos, full.find("    <type_object_max_serialized_length>3072</type_object_max_serialized_length>\n"));
  EXPECT_NE(std::string::npos,
            full.find("    <ignored_entity_replacement_kind>NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT"
                      "</ignored_entity_replacement_kind>\n"));
  // The same value -1 is written in two ways: max_count as LENGTH_UNLIMITED and incremental_count
  // as the plain number. The eight spaces before the inner elements are what lets children() tell
  // them from the outer ones.
  EXPECT_NE(std::string::npos, full.find("    <local_writer_allocation>\n"
                                         "        <initial_count>16</initial_count>\n"
                                         "        <max_count>LENGTH_UNLIMITED</max_count>\n"
                                         "        <incremental_count>-1</incremental_count>\n"
                                         "    </local_writer_allocation>\n"));
  // No element for the fields without an XML form.
  for (const char *hidden : {"inter_participant_data_max_length", "service_option_1", "service_option_2",
                             "discovery_plugin_manager_limit"}) {
    // The search covers the whole text, so the name may not turn up at any level.
    EXPECT_EQ(std::string::npos, full.find(hidden)) << hidden;
  }

  // Comparing the policy with itself drops one element only, so 60 becomes 59. The other fields
  // are written whether or not they match the base; leaving out an unchanged policy as a whole is
  // up to the participant QoS.
  const Names against = children(saved(p, &p));
  EXPECT_EQ(59u, against.size());
  Names expected = savedChildren();
  // Third from the end is the replacement kind, ahead of the two remote topic query elements.
  expected.erase(expected.end() - 3);
  EXPECT_EQ(expected, against);

  Limits changed = p;
  // Once the kind differs from the base the element is back, so the count returns to 60.
  changed.ignored_entity_replacement_kind = DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT;
  const std::string differs = saved(changed, &p);
  EXPECT_EQ(60u, children(differs).size());
  EXPECT_NE(std::string::npos, differs.find(">NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT<"));
}

TEST(ParticipantQosResourceLimits, SaveOfAnUnknownReplacementKindFailsTheContext) {
  Limits p = defaults();
  // The cast makes a value that save has no name for. The consistency check does not look at this
  // field, so such a policy can get as far as saving.
  p.ignored_entity_replacement_kind = static_cast<DDS_IgnoredEntityReplacementKind_t>(2);
  SaveBuffer out;
  ApiLogCapture log;
  DDS_DomainParticipantResourceLimitsQosPolicy_save(&p, nullptr, &out.context);
  // Save reports failure through the context and not through a return value, so a caller has to
  // look at this flag.
  EXPECT_EQ(1, out.context.failed);
  EXPECT_EQ(Lines{"DDS_DomainParticipantResourceLimitsQosPolicy_save:found inconsistent entity resource_limits, "
                  "field ignored_entity_replacement_kind\n"},
            log.all());
  // The elements before the bad field, 57 of them, are already in the buffer when the failure is
  // found. Nothing is rolled back, so the text of a failed save must not be used as XML.
  Names upTo(savedChildren().begin(), savedChildren().end() - 3);
  EXPECT_EQ(upTo, children(out.text()));
  EXPECT_EQ(std::string::npos, out.text().find("</resource_limits>"));  // left open
  // The context has failed: a later save writes nothing.
  const uint32_t length = out.context.length;
  const Limits good = defaults();
  DDS_DomainParticipantResourceLimitsQosPolicy_save(&good, nullptr, &out.context);
  EXPECT_EQ(length, out.context.length);
  // Against a base holding the same unknown kind the field is skipped and the save completes.
  SaveBuffer same;
  // The kind is compared with the base before it is turned into text, so two equal unknown values
  // never reach the failing step. A finished save is therefore no proof that the kind is valid.
  DDS_DomainParticipantResourceLimitsQosPolicy_save(&p, &p, &same.context);
  EXPECT_EQ(0, same.context.failed);
  EXPECT_EQ(59u, children(same.text()).size());
}

TEST(ParticipantQosResourceLimits, SaveLogsAMissingArgument) {
  const Limits p = defaults();
  ApiLogCapture log;
  // Both required pointers are null here and still only one line is logged, since a single
  // condition covers them. A null base is not part of that condition.
  DDS_DomainParticipantResourceLimitsQosPolicy_save(nullptr, nullptr, nullptr);
  SaveBuffer out;
  // The destination is valid this time, which lets the last check see whether anything was
  // written.
  DDS_DomainParticipantResourceLimitsQosPolicy_save(nullptr, &p, &out.context);
  DDS_DomainParticipantResourceLimitsQosPolicy_save(&p, &p, nullptr);
  // The expected text repeats the library's condition word for word, with the null pointer spelled
  // ((void *)0). It does not say which argument was missing, so the same line serves all three
  // calls.
  const std::string line = "DDS_DomainParticipantResourceLimitsQosPolicy_save:!precondition: (self == ((void *)0) || "
                           "dst == ((void *)0))\n";
  EXPECT_EQ((Lines{line, line, line}), log.all());
  // The missing policy must be noticed before the opening tag is written, so the buffer stays
  // empty.
  EXPECT_EQ(0u, out.context.length);
}

}  // namespace
