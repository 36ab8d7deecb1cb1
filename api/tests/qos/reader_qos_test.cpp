// The data reader QoS over a participant record: defaults and what is saved of them, the members a
// topic QoS gives, copies that own their storage with failures naming the member, equality naming
// the first differing policy (transport priority aside), the cross-policy rules with their exact
// lines, and the reader's entity-name helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/topic_qos.h"
#include "api/qos/transport_qos.h"
#include "korvane/dds_participant_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/qos_record_support.h"
#include "api/tests/qos/qos_copy_failures.h"
#include "api/tests/qos/saved_text.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// With a null base, the members a reader saves are all written; with a base, only those that
// differ from it, so two equal records give an empty text.
std::string saved(const DDS_DataReaderQos &qos, const DDS_DataReaderQos *base) {
  return savedText([&](QEXXMLSaveContext *c) { DDS_DataReaderQos_save(&qos, base, c); });
}

// Nested lines are indented, so a '<' in the first column marks a top-level element. Closing lines
// are skipped, and the result keeps the order of the text.
std::vector<std::string> topLevelElements(const std::string &xml) {
  std::vector<std::string> members;
  std::istringstream lines(xml);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 2 && line[0] == '<' && line[1] != '/') {
      // Cuts at the first '>', so only the tag name remains even if content follows on the same
      // line. For "<deadline>" the bracket is at index 9 and the eight characters from index 1 are
      // taken.
      members.push_back(line.substr(1, line.find('>') - 1));
    }
  }
  return members;
}

using ReaderQos = SelfInitializedQos<DDS_DataReaderQos, &DDS_DataReaderQos_initialize, &DDS_DataReaderQos_finalize>;
using WriterQos = SelfInitializedQos<DDS_DataWriterQos, &DDS_DataWriterQos_initialize, &DDS_DataWriterQos_finalize>;
using TopicQos = SelfInitializedQos<DDS_TopicQos, &DDS_TopicQos_initialize, &DDS_TopicQos_finalize>;

// Appends one required endpoint group with a quorum of 1. The ASSERT inside ends only this helper
// and not the calling test, which goes on with the failure recorded.
void addGroup(DDS_DataReaderQos &q, const char *role) {
  const DDS_Long n = q.availability.required_matched_endpoint_groups.length();
  // Length and maximum both grow by one, so the new last element has index n, the length before
  // the call.
  ASSERT_TRUE(DDS_EndpointGroupSeq_ensure_length(&q.availability.required_matched_endpoint_groups, n + 1, n + 1));
  DDS_String_replace(&q.availability.required_matched_endpoint_groups[n].role_name, role);
  q.availability.required_matched_endpoint_groups[n].quorum_count = 1;
}

// Appends one multicast setting; repeated calls add to the list and do not replace what is there.
void addMulticast(DDS_DataReaderQos &q, const char *address, DDS_Long port) {
  const DDS_Long n = q.multicast.value.length();
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&q.multicast.value, n + 1, n + 1));
  DDS_String_replace(&q.multicast.value[n].receive_address, address);
  q.multicast.value[n].receive_port = port;
}

TEST(ReaderQosMembers, ConstructionBuildsTheOwningMembersOnly) {
  // A member-wise copy would leave two records owning the same strings and sequences. Copies
  // therefore have to go through DDS_DataReaderQos_copy.
  static_assert(!std::is_copy_constructible_v<DDS_DataReaderQos> && !std::is_copy_assignable_v<DDS_DataReaderQos>);
  // The plain record and not ReaderQos, because the state between construction and initialize is
  // what is examined here.
  DDS_DataReaderQos qos;
  EXPECT_EQ(qos.user_data.value.maximum(), 0);
  EXPECT_EQ(qos.property.value.maximum(), 0);
  EXPECT_EQ(qos.multicast.value.maximum(), 0);
  EXPECT_EQ(qos.subscription_name.name, nullptr);
  // The value members are zero until a fill.
  EXPECT_EQ(qos.history.depth, 0);
  EXPECT_EQ(qos.deadline.period.sec, 0);
  EXPECT_EQ(qos.type_consistency.kind, 0);
  // The depth going from 0 to 1 shows that the defaults come from this call and not from the
  // constructor.
  EXPECT_EQ(DDS_DataReaderQos_initialize(&qos), DDS_RETCODE_OK);
  EXPECT_EQ(qos.history.depth, 1);
  // Gives the record an allocated string that no finalize call releases, so the destructor has
  // something to free.
  ASSERT_EQ(DDS_EntityNameHelper_setDataReaderEntityName(&qos, "r"), DDS_RETCODE_OK);
  // The destructor releases what the members hold (ASan finds a leak otherwise).
}

TEST(ReaderQosDefaults, BestEffortWithTheLongToleranceWhereTheWriterIsReliable) {
  ReaderQos qos;
  WriterQos writer;
  EXPECT_EQ(qos.reliability.kind, DDS_BEST_EFFORT_RELIABILITY_QOS);
  EXPECT_EQ(writer.reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  // Both tolerances are checked field by field, since the reader's 30 s and the writer's 100 ms
  // sit in different fields.
  EXPECT_EQ(qos.destination_order.source_timestamp_tolerance.sec, 30);
  EXPECT_EQ(qos.destination_order.source_timestamp_tolerance.nanosec, 0u);
  EXPECT_EQ(writer.destination_order.source_timestamp_tolerance.sec, 0);
  EXPECT_EQ(writer.destination_order.source_timestamp_tolerance.nanosec, 100000000u);
  EXPECT_EQ(qos.reliability.max_blocking_time.nanosec, 100000000u);
  EXPECT_EQ(qos.deadline.period.sec, DDS_DURATION_INFINITE_SEC);
  EXPECT_EQ(qos.reader_data_lifecycle.autopurge_nowriter_samples_delay.sec, DDS_DURATION_INFINITE_SEC);
  EXPECT_EQ(qos.reader_data_lifecycle.autopurge_disposed_samples_delay.sec, DDS_DURATION_INFINITE_SEC);
  EXPECT_EQ(qos.type_consistency.kind, DDS_ALLOW_TYPE_COERCION);
  EXPECT_EQ(qos.multicast.kind, DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS);
  EXPECT_EQ(qos.multicast.value.length(), 0);
  EXPECT_EQ(qos.type_support.cdr_padding_kind, DDS_AUTO_CDR_PADDING);
  // An unlimited maximum goes together with a finite starting count of 32. The limit helpers
  // further down rely on knowing this default.
  EXPECT_EQ(qos.resource_limits.max_samples, -1);
  EXPECT_EQ(qos.resource_limits.initial_samples, 32);

  // get_default over a filled QoS releases what it held and gives the same values.
  DDS_DataReaderQos defaulted;
  // A plain record again, so initialize and finalize are called by hand; the matching finalize is
  // the last line of this test.
  DDS_DataReaderQos_initialize(&defaulted);
  // The settings, the group and the role name all hold allocated memory, so the default fill below
  // has to release them before it overwrites the members.
  addMulticast(defaulted, "239.255.0.9", 7411);
  addGroup(defaulted, "g");
  ASSERT_EQ(DDS_EntityNameHelper_setDataReaderEntityRoleName(&defaulted, "role"), DDS_RETCODE_OK);
  defaulted.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  DDS_DataReaderQos_get_defaultI(&defaulted);
  // Equality covers the reliability, the multicast list, the group and the role name changed
  // above, so each of them must be back at its default.
  EXPECT_TRUE(DDS_DataReaderQos_equals(&qos, &defaulted));

  const std::string xml = saved(qos, nullptr);
  EXPECT_TRUE(wellFormedInRoot(xml));
  // The comparison is on the ordered list, so the sequence of the nineteen elements is fixed as
  // well as their presence. A newly saved member must be added at its own position.
  EXPECT_EQ(topLevelElements(xml),
            (std::vector<std::string>{"durability", "deadline", "latency_budget", "liveliness", "reliability",
                                      "destination_order", "history", "resource_limits", "user_data", "ownership",
                                      "time_based_filter", "reader_data_lifecycle", "reader_resource_limits",
                                      "protocol", "transport_selection", "unicast", "multicast",
                                      "availability", "transport_priority"}));
  EXPECT_NE(xml.find("<kind>BEST_EFFORT_RELIABILITY_QOS</kind>"), std::string::npos);
  // Both records hold default values, so a save against the base has no difference to write.
  EXPECT_EQ(saved(qos, &defaulted), "");
  // Members that are never written: a change to them alone writes nothing.
  ReaderQos hidden;
  hidden.service.kind = DDS_PERSISTENCE_SERVICE_QOS;
  hidden.type_support.cdr_padding_kind = DDS_ZERO_CDR_PADDING;
  hidden.type_consistency.kind = DDS_DISALLOW_TYPE_COERCION;
  ASSERT_TRUE(DDS_TransportEncapsulationSettingsSeq_ensure_length(&hidden.encapsulation.value, 1, 1));
  ASSERT_EQ(DDS_EntityNameHelper_setDataReaderEntityName(&hidden, "r"), DDS_RETCODE_OK);
  // Shows that the changes above are real differences. Without it, the empty text below could
  // simply mean that nothing had changed.
  EXPECT_FALSE(DDS_DataReaderQos_equals(&hidden, &qos));
  EXPECT_EQ(saved(hidden, &qos), "");

  ApiLogCapture log;
  // Initialize and finalize report a null record through their return code and log one line each,
  // hence the count of 2.
  EXPECT_EQ(DDS_DataReaderQos_initialize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataReaderQos_finalize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2);
  // This function returns nothing, so the precondition line is the only sign that it refused.
  DDS_DataReaderQos_save(nullptr, nullptr, nullptr);
  EXPECT_EQ(log.count("!precondition: self == (0) || dst == (0)"), 1);
  // Releases what the hand-initialized record still holds.
  DDS_DataReaderQos_finalize(&defaulted);
}

TEST(ReaderQosDefaults, ATopicQosGivesItsTenMembersOnly) {
  ReaderQos qos;
  // Three members that a topic QoS does not supply, set beforehand so that an overwrite or a reset
  // would show.
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&qos.user_data.value, 2, 2));
  qos.time_based_filter.minimum_separation = {1, 0u};
  qos.reader_resource_limits.max_infos = 9;
  TopicQos topic;
  // Each of the ten members a topic does supply gets a value that can be told apart afterwards, so
  // a member left out of the copy is noticed.
  topic.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  topic.destination_order.source_timestamp_tolerance = {0, 5u};
  topic.history.depth = 7;
  topic.transport_priority.value = 3;
  topic.ownership.kind = DDS_EXCLUSIVE_OWNERSHIP_QOS;
  topic.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  topic.resource_limits.max_instances = 6;
  topic.deadline.period = {4, 0u};
  topic.latency_budget.duration = {0, 7u};
  topic.liveliness.kind = DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS;
  // The values are taken over one member at a time, into a record that already holds other
  // settings. It is not a fresh fill, so the order matters to callers: reader-specific settings
  // made before it survive, while these ten are replaced.
  DDS_DataReaderQos_copy_from_topic_qos(&qos, &topic);
  EXPECT_EQ(qos.reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(qos.destination_order.source_timestamp_tolerance.nanosec, 5u);
  EXPECT_EQ(qos.history.depth, 7);
  EXPECT_EQ(qos.transport_priority.value, 3);
  EXPECT_EQ(qos.ownership.kind, DDS_EXCLUSIVE_OWNERSHIP_QOS);
  EXPECT_EQ(qos.durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  EXPECT_EQ(qos.resource_limits.max_instances, 6);
  EXPECT_EQ(qos.deadline.period.sec, 4);
  EXPECT_EQ(qos.latency_budget.duration.nanosec, 7u);
  EXPECT_EQ(qos.liveliness.kind, DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS);
  // The reader's own members stay.
  EXPECT_EQ(qos.user_data.value.length(), 2);
  // The topic record never set a separation or an info limit, so the values seen here can only be
  // the reader's own from before the copy.
  EXPECT_EQ(qos.time_based_filter.minimum_separation.sec, 1);
  EXPECT_EQ(qos.reader_resource_limits.max_infos, 9);
}

TEST(ReaderQosCopy, CopiesOwnTheirStorageAndFailuresNameTheMember) {
  // The source gets content in every member that owns memory, so that copying each of them has
  // something to allocate, and distinctive numbers in several plain members.
  ReaderQos src;
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&src.user_data.value, 3, 3));
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&src.transport_selection.enabled_transports, 1, 1));
  DDS_String_replace(&src.transport_selection.enabled_transports[0], "udpv4");
  ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_ensure_length(&src.unicast.value, 1, 1));
  src.unicast.value[0].receive_port = 7500;
  addMulticast(src, "239.255.0.9", 7411);
  ASSERT_TRUE(DDS_TransportEncapsulationSettingsSeq_ensure_length(&src.encapsulation.value, 1, 1));
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&src.encapsulation.value[0].transports, 1, 1));
  DDS_String_replace(&src.encapsulation.value[0].transports[0], "shmem");
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&src.property, "a", "b", DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  addGroup(src, "archiver");
  ASSERT_EQ(DDS_EntityNameHelper_setDataReaderEntityName(&src, "reader"), DDS_RETCODE_OK);
  // Any address serves here, since the pointer is only compared and never followed.
  src.type_support.plugin_data = &src;
  src.transport_priority.value = 5;
  src.type_consistency.kind = DDS_DISALLOW_TYPE_COERCION;
  src.reader_resource_limits.max_infos = 77;
  {
    // The copy lives in an inner scope and is finalized before the source is read again. If both
    // shared a string, the checks after the scope would read released memory.
    ReaderQos dst;
    ASSERT_EQ(DDS_DataReaderQos_copy(&dst, &src), DDS_RETCODE_OK);
    EXPECT_TRUE(DDS_DataReaderQos_equals(&dst, &src));
    // Different addresses with equal text show that the string was duplicated and not shared; the
    // same is checked for the subscription name below.
    EXPECT_NE(dst.multicast.value[0].receive_address, src.multicast.value[0].receive_address);
    EXPECT_STREQ(dst.multicast.value[0].receive_address, "239.255.0.9");
    EXPECT_NE(dst.subscription_name.name, src.subscription_name.name);
    EXPECT_EQ(dst.type_support.plugin_data, &src) << "the plug-in data is shared";
    // Equality cannot prove this member was copied, as it leaves transport priority out, so it is
    // checked separately.
    EXPECT_EQ(dst.transport_priority.value, 5) << "copied although equality ignores it";
    EXPECT_EQ(dst.type_consistency.kind, DDS_DISALLOW_TYPE_COERCION);
    EXPECT_EQ(dst.reader_resource_limits.max_infos, 77);
  }
  EXPECT_STREQ(src.transport_selection.enabled_transports[0], "udpv4");
  EXPECT_STREQ(src.encapsulation.value[0].transports[0], "shmem");

  // The members that own allocated memory, named as the log names them. A failure line is the
  // prefix below followed by one of these names, so a new owning member belongs here and must also
  // be filled in the source above.
  const std::vector<std::string> members = {"user_data", "transport_selection", "unicast", "multicast",
                                            "encapsulation", "property", "availability", "subscription_name"};
  expectCopyFailuresNamed<ReaderQos, DDS_DataReaderQos>(src, DDS_DataReaderQos_copy, DDS_DataReaderQos_equals,
                                                        "DDS_DataReaderQos_copy:ERROR: Failed to copy ", members);
}

TEST(ReaderQosEquality, EveryMemberButTransportPriorityIsComparedAndNamed) {
  using Change = std::function<void(DDS_DataReaderQos &)>;
  // One change to a default record, and the policy name that the log line must show for it.
  struct Row {
    Change change;
    const char *policy;
  };
  // Each row changes a single member, so the reported name can only be that one. The names are
  // matched exactly as logged and do not follow one pattern: some begin with DDS_, some do not,
  // and the liveliness entry ends in _equals.
  const Row rows[] = {
      {[](DDS_DataReaderQos &q) { addGroup(q, "g"); }, "DDS_AvailabilityQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.deadline.period = {1, 0u}; }, "DDS_DeadlineQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.destination_order.scope = DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS; },
       "DestinationOrderQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.durability.kind = DDS_TRANSIENT_DURABILITY_QOS; }, "DDS_DurabilityQosPolicy"},
      {[](DDS_DataReaderQos &q) { DDS_TransportEncapsulationSettingsSeq_ensure_length(&q.encapsulation.value, 1, 1); },
       "DDS_TransportEncapsulationQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.history.depth = 3; }, "DDS_HistoryQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.latency_budget.duration = {0, 1u}; }, "DDS_LatencyBudgetQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.liveliness.lease_duration = {5, 0u}; }, "DDS_LivelinessQosPolicy_equals"},
      {[](DDS_DataReaderQos &q) { q.multicast.kind = DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS; },
       "TransportMulticastQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.ownership.kind = DDS_EXCLUSIVE_OWNERSHIP_QOS; }, "DDS_OwnershipQosPolicy"},
      {[](DDS_DataReaderQos &q) { DDS_PropertyQosPolicyHelper_add_property(&q.property, "n", "v", DDS_BOOLEAN_FALSE); },
       "DDS_PropertyQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.protocol.rtps_object_id = 5; }, "DataReaderProtocolQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.reader_data_lifecycle.autopurge_nowriter_samples_delay = {1, 0u}; },
       "ReaderDataLifecycleQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.reader_resource_limits.max_infos = 3; }, "DataReaderResourceLimitsQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS; }, "DDS_ReliabilityQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.resource_limits.max_instances = 4; }, "DDS_ResourceLimitsQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.service.kind = DDS_PERSISTENCE_SERVICE_QOS; }, "DDS_ServiceQosPolicy"},
      {[](DDS_DataReaderQos &q) { DDS_EntityNameHelper_setDataReaderEntityRoleName(&q, "r"); }, "EntityNameQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.time_based_filter.minimum_separation = {0, 1u}; }, "TimeBasedFilterQosPolicy"},
      {[](DDS_DataReaderQos &q) { DDS_StringSeq_ensure_length(&q.transport_selection.enabled_transports, 1, 1); },
       "TransportSelectionQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.type_consistency.kind = DDS_DISALLOW_TYPE_COERCION; },
       "TypeConsistencyEnforcementQosPolicy"},
      {[](DDS_DataReaderQos &q) { q.type_support.plugin_data = &q; }, "DDS_TypeSupportQosPolicy"},
      {[](DDS_DataReaderQos &q) { DDS_TransportUnicastSettingsSeq_ensure_length(&q.unicast.value, 1, 1); },
       "DDS_TransportUnicastQosPolicy"},
      {[](DDS_DataReaderQos &q) { DDS_OctetSeq_ensure_length(&q.user_data.value, 1, 1); }, "DDS_UserDataQosPolicy"},
  };
  ReaderQos base;
  for (const Row &row : rows) {
    // A new record for each row keeps earlier changes from adding a second difference, which might
    // then be reported in place of the intended one.
    ReaderQos changed;
    row.change(changed);
    // Created after the change, so anything logged while making it is not counted.
    ApiLogCapture log;
    EXPECT_FALSE(DDS_DataReaderQos_equals(&base, &changed)) << row.policy;
    // The whole list of lines is compared, so a second line would fail the row as well: one
    // difference gives exactly one line.
    EXPECT_EQ(log.all(),
              std::vector<std::string>{std::string("DDS_DataReaderQos_equals: ") + row.policy + " unequal\n"});
  }
  // The transport priority takes no part in equality, but a save against the other writes it.
  ReaderQos prioritized;
  prioritized.transport_priority.value = 4;
  {
    ApiLogCapture log;
    EXPECT_TRUE(DDS_DataReaderQos_equals(&base, &prioritized));
    EXPECT_TRUE(log.all().empty());
  }
  // Saving and equality disagree here on purpose of their rules: equal records can still give a
  // non-empty difference. An empty save is therefore the stricter test for this member.
  EXPECT_EQ(saved(prioritized, &base), "<transport_priority>\n    <value>4</value>\n</transport_priority>\n");
  // Two null records count as equal, while a null and a real one differ in either order.
  EXPECT_TRUE(DDS_DataReaderQos_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_DataReaderQos_equals(&base, nullptr));
  EXPECT_FALSE(DDS_DataReaderQos_equals(nullptr, &base));
}

class ReaderQosParticipant : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    // The participant must exist before its limits are written below, so a failure here has to
    // stop the setup.
    ASSERT_NE(make(), nullptr);
    // The participant QoS's default limits.
    participant_->_readerUserDataMaxLength = 256;
    // The small limits decide which rows below fail: three properties exceed 2, nine groups exceed
    // 8, and 257 octets of user data exceed 256.
    participant_->_readerPropertyListMaxLength = 2;
    participant_->_readerPropertyStringMaxLength = 1024;
    participant_->_maxEndpointGroups = 8;
    participant_->_maxEndpointGroupCumulativeCharacters = 1024;
  }
};

// The starting count follows the maximum, because the default of 32 would be above a maximum of 10
// and the row could then fail for another reason than the one it names.
void sampleLimits(DDS_DataReaderQos &q, DDS_Long maxSamples, DDS_Long perRemoteWriter) {
  q.resource_limits.max_samples = maxSamples;
  q.resource_limits.initial_samples = maxSamples;
  q.reader_resource_limits.max_samples_per_remote_writer = perRemoteWriter;
}

void instanceLimits(DDS_DataReaderQos &q, DDS_Long maxInstances, DDS_Long maxTotalInstances) {
  q.resource_limits.max_instances = maxInstances;
  // A negative maximum stands for no finite limit, and copying it would give a negative starting
  // count, so the default is kept. With a finite maximum the starting count is set to match it.
  if (maxInstances >= 0) {
    q.resource_limits.initial_instances = maxInstances;
  }
  q.reader_resource_limits.max_total_instances = maxTotalInstances;
}

TEST_F(ReaderQosParticipant, CrossPolicyRulesWithTheirLines) {
  using Change = std::function<void(DDS_DataReaderQos &)>;
  // A null error normally means the record is consistent; a warning alone does not change that
  // answer. The type consistency row is the exception and is handled by name in the loop.
  struct Row {
    const char *name;
    Change change;
    const char *error;    // the check's error line, null when consistent
    const char *warning;  // the check's warning line, null for none
  };
  // The exact line shared by the rows about one pair of limits; the other pair has its own line
  // next.
  const char *perWriter =
      "inconsistent QoS policies: reader_resource_limits.max_samples_per_remote_writer and resource_limits.max_samples";
  const char *instances =
      "inconsistent QoS policies: reader_resource_limits.max_total_instances and resource_limits.max_instances";
  const Row rows[] = {
      {"defaults", [](DDS_DataReaderQos &) {}, nullptr, nullptr},
      {"deadline 1 s, separation 1 s",
       [](DDS_DataReaderQos &q) {
         // A separation equal to the deadline is still allowed; the next row shows that 2 s
         // against 1 s is not.
         q.deadline.period = {1, 0u};
         q.time_based_filter.minimum_separation = {1, 0u};
       },
       nullptr, nullptr},
      {"deadline 1 s, separation 2 s",
       [](DDS_DataReaderQos &q) {
         q.deadline.period = {1, 0u};
         q.time_based_filter.minimum_separation = {2, 0u};
       },
       "inconsistent QoS policies: deadline.period and time_based_filter.minimum_separation", nullptr},
      {"user data at the participant's limit",
       [](DDS_DataReaderQos &q) { DDS_OctetSeq_ensure_length(&q.user_data.value, 256, 256); }, nullptr, nullptr},
      {"user data above it", [](DDS_DataReaderQos &q) { DDS_OctetSeq_ensure_length(&q.user_data.value, 257, 257); },
       "inconsistent QoS policies: user_data.value.length and "
       "DDS_DomainParticipantQos.resource_limits.reader_user_data_max_length",
       nullptr},
      {"max_samples 10, per remote writer unlimited", [](DDS_DataReaderQos &q) { sampleLimits(q, 10, -1); }, nullptr,
       nullptr},
      {"max_samples 10, per remote writer 10", [](DDS_DataReaderQos &q) { sampleLimits(q, 10, 10); }, nullptr,
       nullptr},
      {"max_samples 10, per remote writer 11", [](DDS_DataReaderQos &q) { sampleLimits(q, 10, 11); }, perWriter,
       nullptr},
      // The reader resource limits refuse a negative count of their own before the pair rule.
      {"max_samples 10, per remote writer -5", [](DDS_DataReaderQos &q) { sampleLimits(q, 10, -5); },
       "inconsistent QoS policy: reader_resource_limits", nullptr},
      {"max_samples unlimited skips the rule",
       [](DDS_DataReaderQos &q) { q.reader_resource_limits.max_samples_per_remote_writer = 11; }, nullptr, nullptr},
      {"total instances automatic (0)", [](DDS_DataReaderQos &q) { instanceLimits(q, -1, 0); }, nullptr, nullptr},
      {"total instances LENGTH_AUTO (-2)", [](DDS_DataReaderQos &q) { instanceLimits(q, -1, -2); }, nullptr, nullptr},
      {"total instances 10, instances unlimited", [](DDS_DataReaderQos &q) { instanceLimits(q, -1, 10); }, instances,
       nullptr},
      {"total instances 10, instances 11", [](DDS_DataReaderQos &q) { instanceLimits(q, 11, 10); }, instances,
       nullptr},
      {"total instances 10, instances 10", [](DDS_DataReaderQos &q) { instanceLimits(q, 10, 10); }, nullptr, nullptr},
      {"three properties over a limit of two",
       [](DDS_DataReaderQos &q) {
         for (const char *n : {"a", "b", "c"}) DDS_PropertyQosPolicyHelper_add_property(&q.property, n, "v", 0);
       },
       "inconsistent QoS policy: property", nullptr},
      {"a built-in reader with three properties",
       [](DDS_DataReaderQos &q) {
         // Marks the reader as built-in. The same three properties that fail in the row above then
         // pass, so the participant's property limit does not apply to such readers.
         q.protocol.meta_entity = DDS_BOOLEAN_TRUE;
         for (const char *n : {"a", "b", "c"}) DDS_PropertyQosPolicyHelper_add_property(&q.property, n, "v", 0);
       },
       nullptr, nullptr},
      {"nine required groups over a limit of eight",
       [](DDS_DataReaderQos &q) {
         // The ninth group is the first one over the limit of 8 set in the fixture.
         for (int i = 0; i < 9; ++i) addGroup(q, "g");
       },
       "inconsistent QoS policy: availability", nullptr},
      {"a 256-character subscription name",
       [](DDS_DataReaderQos &q) { DDS_EntityNameHelper_setDataReaderEntityName(&q, std::string(256, 'n').c_str()); },
       "inconsistent QoS policy: subscription_name", nullptr},
      {"best effort, transient local",
       [](DDS_DataReaderQos &q) { q.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS; }, nullptr,
       "DataReader with best effort reliablity and durability set to TRANSIENT_LOCAL or TRANSIENT or PERSISTENT will "
       "not receive historical data"},
      {"reliable, persistent",
       [](DDS_DataReaderQos &q) {
         // Counterpart to the warning row above: with reliable delivery, a durability beyond
         // volatile is consistent and gives no warning.
         q.durability.kind = DDS_PERSISTENT_DURABILITY_QOS;
         q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
       },
       nullptr, nullptr},
      // The policy's own error line, then the reader's at warning level; the answer is false.
      {"type consistency kind 2",
       [](DDS_DataReaderQos &q) { q.type_consistency.kind = static_cast<DDS_TypeConsistencyKind>(2); }, nullptr,
       "inconsistent QoS policy: type_consistency"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ReaderQos q;
    r.change(q);
    ApiLogCapture log;
    // The row is recognised by its name, so renaming it in the table means changing this string
    // too. It carries a warning and no error, yet must be answered with false.
    const bool typeRow = std::string(r.name) == "type consistency kind 2";
    const bool consistent = DDS_DataReaderQos_is_consistentI(&q, participant_) == DDS_BOOLEAN_TRUE;
    EXPECT_EQ(consistent, r.error == nullptr && !typeRow);
    // Counts only lines written by the reader's own check. Lines from the check of a single policy
    // carry that policy's function name and are left out.
    const int own = log.count("DDS_DataReaderQos_is_consistentI:");
    EXPECT_EQ(own, (r.error != nullptr ? 1 : 0) + (r.warning != nullptr ? 1 : 0));
    // The error text may follow the function name directly or after "ERROR: ". The two forms
    // cannot match the same line, so a sum of 1 means the message appeared once in one of them.
    if (r.error != nullptr) {
      EXPECT_EQ(log.count(std::string("DDS_DataReaderQos_is_consistentI:ERROR: ") + r.error + "\n") +
                    log.count(std::string("DDS_DataReaderQos_is_consistentI:") + r.error + "\n"),
                1);
    }
    if (r.warning != nullptr) {
      EXPECT_EQ(log.count(std::string("DDS_DataReaderQos_is_consistentI:") + r.warning + "\n"), 1);
    }
    if (typeRow) {
      // Order matters here: the policy's own complaint comes first, and the reader's line, which
      // only names the policy, comes second.
      const std::vector<std::string> lines = log.all();
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_NE(lines[0].find("DDS_TypeConsistencyEnforcementQosPolicy_is_consistentI"), std::string::npos);
      EXPECT_NE(lines[1].find("DDS_DataReaderQos_is_consistentI"), std::string::npos);
    }
  }
  ApiLogCapture log;
  ReaderQos q;
  // Both arguments are required, and each missing one gives false and one precondition line, even
  // when the other argument is usable.
  EXPECT_FALSE(DDS_DataReaderQos_is_consistentI(&q, nullptr));
  EXPECT_FALSE(DDS_DataReaderQos_is_consistentI(nullptr, participant_));
  EXPECT_EQ(log.count("!precondition"), 2);
}

TEST_F(ReaderQosParticipant, TheWayBackFromTheReaderProperty) {
  ReaderQos q;
  // Fills transports, a multicast address and an encapsulation, three members that the conversion
  // back has to leave as they are.
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&q.transport_selection.enabled_transports, 1, 1));
  DDS_String_replace(&q.transport_selection.enabled_transports[0], "udpv4");
  addMulticast(q, "239.255.0.9", 7411);
  ASSERT_TRUE(DDS_TransportEncapsulationSettingsSeq_ensure_length(&q.encapsulation.value, 1, 1));
  PRESPsReaderProperty property;
  PRESPsReaderProperty_initialize(&property);
  // Prepares the property's buffers, which the lines below write into directly. The record passed
  // here is the one the values are later read back into.
  ASSERT_EQ(DDS_DataReaderQos_setup_presentation_qosI(&q, &property, 16, 4, 128, 2, 64), DDS_RETCODE_OK);
  // The name is written with strcpy below, so the test must stop here if no buffer was provided.
  ASSERT_NE(property.subscriptionName.name, nullptr);
  // As the presentation layer fills it.
  property.durability.kind = 1;  // transient local
  DDS_Duration_t deadline = {2, 500u};
  // The presentation layer keeps times in NTP form. Only the seconds are compared after the way
  // back, as a count of nanoseconds need not survive a binary fraction exactly.
  DDS_Duration_to_ntp_time(&deadline, &property.deadline.period);
  DDS_Duration_t separation = {1, 0u};
  DDS_Duration_to_ntp_time(&separation, &property.timeBasedFilter.minimumSeparation);
  property.transportPriority.value = 4;
  // Kind 0 is expected back as DDS_DISALLOW_TYPE_COERCION, which differs from the reader's
  // default, so the check below cannot pass by leaving the member alone.
  property.typeConsistency.kind = 0;
  property.userData._buffer[0] = 0x5A;
  // The length is set by hand to match the one octet written; the conversion takes this as the
  // size of the user data.
  property.userData._length = 1;
  std::strcpy(property.subscriptionName.name, "station");
  // An empty role name, written as a terminator in place, since the buffer already exists.
  property.subscriptionName.roleName[0] = '\0';
  ASSERT_EQ(DDS_DataReaderQos_from_presentation_qos(&q, &property), DDS_RETCODE_OK);
  EXPECT_EQ(q.durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  EXPECT_EQ(q.deadline.period.sec, 2);
  EXPECT_EQ(q.time_based_filter.minimum_separation.sec, 1);
  EXPECT_EQ(q.transport_priority.value, 4);
  EXPECT_EQ(q.type_consistency.kind, DDS_DISALLOW_TYPE_COERCION);
  ASSERT_EQ(q.user_data.value.length(), 1);
  EXPECT_EQ(q.user_data.value[0], 0x5A);
  EXPECT_STREQ(DDS_EntityNameHelper_getDataReaderEntityName(&q), "station");
  // The members kept with the entity are not touched.
  EXPECT_STREQ(q.transport_selection.enabled_transports[0], "udpv4");
  // ASSERT before the element is read, because an emptied list would make the index below invalid.
  ASSERT_EQ(q.multicast.value.length(), 1);
  EXPECT_EQ(q.multicast.value[0].receive_port, 7411);
  EXPECT_EQ(q.encapsulation.value.length(), 1);
  // An unknown type-consistency kind is the last step's failure, with its name.
  property.typeConsistency.kind = 7;
  {
    ApiLogCapture log;
    EXPECT_NE(DDS_DataReaderQos_from_presentation_qos(&q, &property), DDS_RETCODE_OK);
    EXPECT_EQ(log.count("DDS_DataReaderQos_from_presentation_qos:ERROR: Failed to get type_consistency"), 1);
  }
  // Releasing takes two calls. This first one frees the subscription name, and the pointer is null
  // afterwards.
  EXPECT_EQ(DDS_DataReaderQos_finalize_presentation_policiesI(&property), DDS_RETCODE_OK);
  EXPECT_EQ(property.subscriptionName.name, nullptr);
  // The second call frees the property buffer and the required groups, which the first one is not
  // asserted to touch. Both are needed to give back all that the setup call provided.
  DDS_DataReaderQos_finalize_presentation_qosI(&property);
  EXPECT_EQ(property.property._buffer, nullptr);
  EXPECT_EQ(property.availability.required_matched_endpoint_groups.buffer, nullptr);

  ApiLogCapture log;
  EXPECT_EQ(DDS_DataReaderQos_from_presentation_qos(nullptr, &property), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataReaderQos_setup_presentation_qosI(&q, nullptr, 1, 1, 1, 1, 1), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataReaderQos_finalize_presentation_policiesI(nullptr), DDS_RETCODE_BAD_PARAMETER);
  DDS_DataReaderQos_finalize_presentation_qosI(nullptr);
  // Four calls with a null pointer, four lines. The last of them returns nothing, so the count is
  // the only check on it.
  EXPECT_EQ(log.count("!precondition"), 4);
}

// The conversion's steps before the participant's locators: each row stops at an invalid
// destination order (after the isolation step) or at a refusal, so no participant index is read.
void unconvertibleOrder(DDS_DataReaderQos &q) {
  q.destination_order.kind = static_cast<DDS_DestinationOrderQosPolicyKind>(9);
}

TEST_F(ReaderQosParticipant, ReservedReadersTheConversionRefuses) {
  struct Row {
    // The key goes into the record's protocol settings and the object id is passed to the
    // conversion; together they select the reserved reader that the row is about.
    DDS_UnsignedLong entityKey;
    DDS_UnsignedLong objectId;
    const char *line;
  } rows[] = {
      {0x100, 0x000100C7, "unsupported spdp participant reader"},
      {0x201, 0x00020187, "unsupported locator ping reader"},
      {0x201, 0x000201C7, "ERROR: Bad parameter: object-id"},
  };
  // Differs from the 7 that each property starts with, so finding 1 afterwards proves that the
  // participant's service was written into it.
  participant_->_service._serviceId = 1;
  for (const Row &r : rows) {
    ReaderQos q;
    // The built-in mark goes together with the key below. The readers later in this test that are
    // not reserved leave both at their defaults.
    q.protocol.meta_entity = DDS_BOOLEAN_TRUE;
    q.protocol.rtps_object_id = r.entityKey;
    ReaderQos effective;
    PRESPsReaderProperty property{};
    // Starts with the matched bit, so its removal can be seen. From a zero mask, a conversion that
    // only added the reserved mark would pass as well.
    property.readerKindMask = PRES_PS_SERVICE_READER_PROPERTY_MATCHED;
    property.serviceId = 7;
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataReaderQos_to_presentation_qos(&q, &effective.multicast, &property, "abc", participant_,
                                                    r.objectId),
              DDS_RETCODE_ERROR);
    EXPECT_EQ(log.count(std::string("DDS_DataReaderQos_to_presentation_qos:") + r.line + "\n"), 1) << r.line;
    // Marked reserved before the refusal: the first bit cleared, the reserved mark set, the
    // reserved channel asked for, the participant's service named.
    EXPECT_EQ(property.readerKindMask, PRES_PS_SERVICE_READER_PROPERTY_ANON);
    // No writer is assigned to a refused reader; the accepted one further down gets one.
    EXPECT_EQ(property.protocol.anonSourceObjectId, 0u);
    EXPECT_EQ(property.reservedChannel, 1);
    EXPECT_EQ(property.serviceId, 1);
  }
  // The stateless-message reader is accepted and hears its writer.
  ReaderQos q;
  // Same key as the second and third rows, but an object id that is accepted, so only the later
  // destination order step stops the conversion.
  q.protocol.meta_entity = DDS_BOOLEAN_TRUE;
  q.protocol.rtps_object_id = 0x201;
  unconvertibleOrder(q);
  ReaderQos effective;
  PRESPsReaderProperty property{};
  ApiLogCapture log;
  EXPECT_NE(DDS_DataReaderQos_to_presentation_qos(&q, &effective.multicast, &property, "abc", participant_,
                                                  0x000201C4),
            DDS_RETCODE_OK);
  // The failure must be the one from the destination order. That shows the conversion went past
  // the step that refused the three rows above.
  EXPECT_EQ(log.count("DDS_DataReaderQos_to_presentation_qos:ERROR: Failed to set destination_order"), 1);
  // The writer's id is the reader's with another last byte: 0x000201C4 listens to 0x000201C3, the
  // RTPS kinds for a built-in reader and writer without a key.
  EXPECT_EQ(property.protocol.anonSourceObjectId, 0x000201C3u);
  EXPECT_EQ(property.readerKindMask, PRES_PS_SERVICE_READER_PROPERTY_ANON);
  EXPECT_EQ(property.reservedChannel, 1);
  EXPECT_EQ(property.serviceId, 1);

  // Readers that are not reserved: the secure volatile-message reader takes the reserved channel,
  // any other keeps the flag as it was; both are made in the participant's service.
  const struct {
    // The first two ids differ only in the last byte, C4 against C3, and only the first takes the
    // reserved channel. The third is an ordinary id.
    DDS_UnsignedLong objectId;
    int32_t reservedChannel;
  } plain[] = {{0xFF0202C4, 1}, {0xFF0202C3, 0}, {0x80000007, 0}};
  // Changed to 0 while each property starts with 7, so the service id must be overwritten for
  // readers that are not reserved too.
  participant_->_service._serviceId = 0;
  for (const auto &r : plain) {
    ReaderQos q;
    unconvertibleOrder(q);
    ReaderQos effective;
    PRESPsReaderProperty property{};
    property.serviceId = 7;
    ApiLogCapture log;
    EXPECT_NE(DDS_DataReaderQos_to_presentation_qos(&q, &effective.multicast, &property, "abc", participant_,
                                                    r.objectId),
              DDS_RETCODE_OK);
    EXPECT_EQ(property.reservedChannel, r.reservedChannel) << std::hex << r.objectId;
    EXPECT_EQ(property.serviceId, 0);
    // The mask began at zero and stays there: neither the matched bit nor the reserved mark is
    // added for these readers.
    EXPECT_EQ(property.readerKindMask, 0u);
  }
  // The presentation default: no reserved channel.
  PRESPsReaderProperty defaults;
  // A property set up by its own initializer, unlike the zero-filled ones above, so that default
  // is checked separately.
  PRESPsReaderProperty_initialize(&defaults);
  EXPECT_EQ(defaults.reservedChannel, 0);
}

TEST_F(ReaderQosParticipant, AnIsolatedReaderIsBestEffortAtThePresentationLayer) {
  struct Row {
    // The accepted spellings are TRUE, yes and 1. "on" is not among them and leaves the reader as
    // it was, just like "false" or no property at all.
    const char *value;  // null: no property
    bool isolated;
  } rows[] = {{nullptr, false}, {"TRUE", true}, {"yes", true}, {"1", true}, {"false", false}, {"on", false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.value != nullptr ? r.value : "(none)");
    ReaderQos q;
    // Reliable is requested in every row, so a best-effort result can only come from the isolation
    // step.
    q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    if (r.value != nullptr) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&q.property, "dds.data_reader.is_isolated", r.value,
                                                         DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
    // Stops the conversion right after the step under test, so the results can be read from a
    // property that is only partly filled.
    unconvertibleOrder(q);
    ReaderQos effective;
    PRESPsReaderProperty property{};
    // Starts at 1, so that a cleared flag can be told from one that was never set.
    property.carriedFlagE = 1;
    ApiLogCapture log;
    EXPECT_NE(DDS_DataReaderQos_to_presentation_qos(&q, &effective.multicast, &property, "abc", participant_,
                                                    0x80000007),
              DDS_RETCODE_OK);
    // In the presentation layer's numbering 1 is best effort and 2 is reliable. The row with "yes"
    // ends at 1 although the record itself asks for reliable delivery.
    EXPECT_EQ(property.reliability.kind, r.isolated ? 1 : 2);
    EXPECT_EQ(property.carriedFlagE, r.isolated ? 0 : 1);
    EXPECT_EQ(property.readerKindMask, 0u) << "not a reserved reader";
  }
  ApiLogCapture log;
  ReaderQos q;
  PRESPsReaderProperty property{};
  // The effective multicast policy is a required argument; without it the call is refused as a bad
  // parameter and logs one line.
  EXPECT_EQ(DDS_DataReaderQos_to_presentation_qos(&q, nullptr, &property, "abc", participant_, 1),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("!precondition"), 1);
}

// What the effective multicast policy of an automatic reader gets: the participant's mapping of
// its topic into the one setting, with the setting's port and transports as they were.
TEST(ReaderQosMulticast, TheAutomaticAddressComesFromTheParticipantsMapping) {
  DDS_DomainParticipantQos participantQos;
  // This record is a plain one, not a self-initializing wrapper, so it needs the finalize at the
  // end of the test.
  ASSERT_EQ(DDS_DomainParticipantQos_initialize(&participantQos), DDS_RETCODE_OK);
  DDS_TransportMulticastMappingQosPolicy &mapping = participantQos.multicast_mapping;
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&mapping.value, 1, 1));
  // Three candidate addresses for one topic expression. The result expected below belongs to this
  // list and the topic name "abc" together; changing either one means working out the expected
  // address again.
  DDS_String_replace(&mapping.value[0].addresses, "239.255.1.1,239.255.1.2,239.255.1.3");
  // The pattern matches any topic name, so the entry applies to "abc".
  DDS_String_replace(&mapping.value[0].topic_expression, "*");
  ReaderQos q;
  addMulticast(q, "AUTOMATIC", 7411);
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&q.multicast.value[0].transports, 1, 1));
  DDS_String_replace(&q.multicast.value[0].transports[0], "udpv4");
  // A reference into the sequence, so nothing may resize the list while it is in use. The
  // conversion writes its result straight into this element.
  DDS_TransportMulticastSettings_t &setting = q.multicast.value[0];
  ASSERT_EQ(DDS_TransportMulticastMappingQosPolicy_to_TransportMulticastSettings(&mapping, "abc", &setting),
            DDS_RETCODE_OK);
  EXPECT_STREQ(setting.receive_address, "239.255.1.3");
  // Port and transports were set before the conversion and must come through unchanged; only the
  // address is replaced.
  EXPECT_EQ(setting.receive_port, 7411);
  ASSERT_EQ(setting.transports.length(), 1);
  EXPECT_STREQ(setting.transports[0], "udpv4");
  DDS_DomainParticipantQos_finalize(&participantQos);
}

TEST(ReaderQosNames, HelpersReadAndWriteTheSubscriptionName) {
  ReaderQos qos;
  EXPECT_EQ(DDS_EntityNameHelper_getDataReaderEntityName(&qos), nullptr);
  ASSERT_EQ(DDS_EntityNameHelper_setDataReaderEntityName(&qos, "first"), DDS_RETCODE_OK);
  // A second call replaces the first name, and the helper has to release the old string. The role
  // name is stored separately and does not affect it.
  ASSERT_EQ(DDS_EntityNameHelper_setDataReaderEntityName(&qos, "second"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_EntityNameHelper_setDataReaderEntityRoleName(&qos, "role"), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_EntityNameHelper_getDataReaderEntityName(&qos), "second");
  // The getter hands out the record's own pointer, so it stays valid only until the name is
  // replaced or the record is finalized, and the caller must not free it.
  EXPECT_EQ(DDS_EntityNameHelper_getDataReaderEntityName(&qos), qos.subscription_name.name) << "not a copy";
  EXPECT_EQ(DDS_EntityNameHelper_getDataReaderEntityRoleName(&qos), qos.subscription_name.role_name);
  EXPECT_STREQ(qos.subscription_name.role_name, "role");

  ApiLogCapture log;
  EXPECT_EQ(DDS_EntityNameHelper_getDataReaderEntityName(nullptr), nullptr);
  EXPECT_EQ(DDS_EntityNameHelper_getDataReaderEntityRoleName(nullptr), nullptr);
  // Both getters use the same precondition text, so the two calls add up to 2 here.
  EXPECT_EQ(log.count("!precondition: dataReaderQos == ((void *)0)"), 2);
  EXPECT_EQ(DDS_EntityNameHelper_setDataReaderEntityName(&qos, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_EntityNameHelper_setDataReaderEntityName(nullptr, "x"), DDS_RETCODE_BAD_PARAMETER);
  // One call lacks the name, the other the record, and both give the same line. The role setter
  // has its own text and is counted separately below.
  EXPECT_EQ(log.count("!precondition: dataReaderQos == ((void *)0) || entityName == ((void *)0)"), 2);
  EXPECT_EQ(DDS_EntityNameHelper_setDataReaderEntityRoleName(&qos, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("!precondition: dataReaderQos == ((void *)0) || entityRoleName == ((void *)0)"), 1);
  // The refused calls left the stored name alone: a null argument does not clear it.
  EXPECT_STREQ(qos.subscription_name.name, "second");
}

}  // namespace
}  // namespace korvane::test
