// The data writer QoS over a participant record: defaults and their saved XML, the members a
// topic QoS gives, copies that own their storage with failures naming the member, equality naming
// the first differing policy, the cross-policy rules with their exact lines, the support check,
// the conversion's refusals of reserved writers, the way back from the presentation writer
// property, and the writer's entity-name helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/topic_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/qos_copy_failures.h"
#include "api/tests/qos/qos_record_support.h"
#include "api/tests/qos/saved_text.h"
#include "korvane/dds_content_filter_names.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// Tests the data writer QoS from construction through defaults, copying, comparison and saving to
// the checks and conversions that need a participant. Most tests start from a default QoS, change
// one thing, and compare the result or the exact log lines. Logs are captured only after the
// setup, so that the counted lines belong to the call under test. The participant tests share a
// fixture that holds just a record with limits, not a running participant. Much of the log text is
// matched word for word, so rewording a message in the QoS code means changing it here too.
std::string saved(const DDS_DataWriterQos &qos, const DDS_DataWriterQos *base) {
  return savedText([&](QEXXMLSaveContext *c) { DDS_DataWriterQos_save(&qos, base, c); });
}

// Relies on the saved layout: top-level elements start in the first column and nested ones are
// indented, so looking at the first character is enough. Closing tags are skipped by their slash.
// For <history> the closing bracket is at index 8, so 7 characters from index 1 give the name.
std::vector<std::string> topLevelElements(const std::string &xml) {
  std::vector<std::string> members;
  std::istringstream lines(xml);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 2 && line[0] == '<' && line[1] != '/') {
      members.push_back(line.substr(1, line.find('>') - 1));
    }
  }
  return members;
}

using WriterQos = SelfInitializedQos<DDS_DataWriterQos, &DDS_DataWriterQos_initialize, &DDS_DataWriterQos_finalize>;

using TopicQos = SelfInitializedQos<DDS_TopicQos, &DDS_TopicQos_initialize, &DDS_TopicQos_finalize>;

// Appends a required endpoint group, so repeated calls add up. It also switches on required
// subscriptions, which means a test using it changes two members of the availability policy.
void addGroup(DDS_DataWriterQos &q, const char *role) {
  // The old length doubles as the index of the new element, so it has to be read before the
  // sequence grows.
  const DDS_Long n = q.availability.required_matched_endpoint_groups.length();
  // A failed ASSERT returns from this helper only; the calling test carries on and fails at its
  // own checks.
  ASSERT_TRUE(DDS_EndpointGroupSeq_ensure_length(&q.availability.required_matched_endpoint_groups, n + 1, n + 1));
  DDS_String_replace(&q.availability.required_matched_endpoint_groups[n].role_name, role);
  q.availability.required_matched_endpoint_groups[n].quorum_count = 1;
  q.availability.enable_required_subscriptions = DDS_BOOLEAN_TRUE;
}

// Appends a channel with the given filter expression. The filter name is left alone, so the
// channel belongs to whatever filter the QoS has at that time.
void addChannel(DDS_DataWriterQos &q, const char *expression) {
  const DDS_Long n = q.multi_channel.channels.length();
  ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&q.multi_channel.channels, n + 1, n + 1));
  DDS_String_replace(&q.multi_channel.channels[n].filter_expression, expression);
}

TEST(WriterQosMembers, ConstructionBuildsTheOwningMembersOnly) {
  // Copying has to go through DDS_DataWriterQos_copy, which can report a failure. A memberwise
  // copy would leave two objects holding the same strings and buffers, so the type must not
  // compile with one.
  static_assert(!std::is_copy_constructible_v<DDS_DataWriterQos> && !std::is_copy_assignable_v<DDS_DataWriterQos>);
  DDS_DataWriterQos qos;
  // Compares pointers, not text: a default name is the shared constant itself, so construction
  // allocates nothing for it.
  EXPECT_EQ(qos.multi_channel.filter_name, DDS_STRINGMATCHFILTER_NAME);
  EXPECT_EQ(qos.publish_mode.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
  // A maximum of 0 means that no storage has been reserved, not merely that the sequence is empty.
  EXPECT_EQ(qos.user_data.value.maximum(), 0);
  EXPECT_EQ(qos.property.value.maximum(), 0);
  EXPECT_EQ(qos.publication_name.name, nullptr);
  // The value members are zero until a fill.
  EXPECT_EQ(qos.reliability.kind, DDS_BEST_EFFORT_RELIABILITY_QOS);
  EXPECT_EQ(qos.history.depth, 0);
  EXPECT_EQ(qos.deadline.period.sec, 0);
  // The fill is a separate step after construction: the history depth goes from 0 to 1 here. Code
  // that uses a QoS without it works with zeros.
  EXPECT_EQ(DDS_DataWriterQos_initialize(&qos), DDS_RETCODE_OK);
  EXPECT_EQ(qos.history.depth, 1);
  ASSERT_EQ(DDS_EntityNameHelper_setDataWriterEntityName(&qos, "w"), DDS_RETCODE_OK);
  // The destructor releases what the members hold (ASan finds a leak otherwise).
}

TEST(WriterQosDefaults, ReliableWithShortTolerancesAndTheCommittedDocument) {
  WriterQos qos;
  // These defaults differ from a topic's in reliability, which the topic test below relies on to
  // see the change.
  EXPECT_EQ(qos.reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(qos.reliability.max_blocking_time.sec, 0);
  // 100000000 nanoseconds are a tenth of a second, for the blocking time and for the source
  // time-stamp tolerance alike.
  EXPECT_EQ(qos.reliability.max_blocking_time.nanosec, 100000000u);
  EXPECT_EQ(qos.destination_order.source_timestamp_tolerance.sec, 0);
  EXPECT_EQ(qos.destination_order.source_timestamp_tolerance.nanosec, 100000000u);
  EXPECT_TRUE(qos.writer_data_lifecycle.autodispose_unregistered_instances);
  EXPECT_EQ(qos.writer_data_lifecycle.autopurge_disposed_instances_delay.sec, DDS_DURATION_INFINITE_SEC);
  EXPECT_EQ(qos.type_support.cdr_padding_kind, DDS_AUTO_CDR_PADDING);
  EXPECT_FALSE(qos.batch.enable);

  // get_default over a filled QoS releases what it held and gives the same values.
  DDS_DataWriterQos defaulted;
  DDS_DataWriterQos_initialize(&defaulted);
  // The channel and the copied filter name give get_default something to release; a fill that
  // simply overwrote the members would leak both.
  addChannel(defaulted, "x > 1");
  defaulted.multi_channel.filter_name = DDS_String_dup("mine");
  DDS_DataWriterQos_get_defaultI(&defaulted);
  EXPECT_TRUE(DDS_DataWriterQos_equals(&qos, &defaulted));
  // The address is compared again, so the heap copy "mine" must be gone and the shared constant
  // back in its place.
  EXPECT_EQ(defaulted.multi_channel.filter_name, DDS_STRINGMATCHFILTER_NAME);

  const std::string xml = saved(qos, nullptr);
  // The text must match the committed document exactly, spaces included. A changed default or a
  // new saved member therefore needs the document updated along with the code.
  EXPECT_EQ(xml, readFile(std::string(KORVANE_TEST_DATA_DIR) + "/datawriter_qos_default.xml"));
  // The saved text is a run of elements with no single root, so it has to be put inside one before
  // it can be checked as a document.
  EXPECT_TRUE(wellFormedInRoot(xml));
  // The order of the elements is part of the expectation, not just their presence.
  EXPECT_EQ(topLevelElements(xml),
            (std::vector<std::string>{"durability", "durability_service", "deadline", "latency_budget", "liveliness",
                                      "reliability", "destination_order", "history", "resource_limits",
                                      "transport_priority", "lifespan", "user_data", "ownership",
                                      "ownership_strength", "writer_data_lifecycle", "writer_resource_limits",
                                      "protocol", "transport_selection", "unicast", "publish_mode", "batch",
                                      "multi_channel", "availability", "topic_query_dispatch"}));
  // Given a base, saving writes only what differs from it, so two equal QoS objects give empty
  // text.
  EXPECT_EQ(saved(qos, &defaulted), "");
  // Members that are never written: a change to them alone writes nothing.
  WriterQos hidden;
  hidden.service.kind = DDS_PERSISTENCE_SERVICE_QOS;
  hidden.type_support.cdr_padding_kind = DDS_ZERO_CDR_PADDING;
  ASSERT_EQ(DDS_EntityNameHelper_setDataWriterEntityName(&hidden, "w"), DDS_RETCODE_OK);
  // Equality does see the members that are never saved, so empty saved text does not prove that
  // two QoS objects are equal.
  EXPECT_FALSE(DDS_DataWriterQos_equals(&hidden, &qos));
  EXPECT_EQ(saved(hidden, &qos), "");
  hidden.ownership_strength.value = 4;
  // A visible change brings out its own element only; the hidden differences made above still do
  // not appear.
  EXPECT_EQ(saved(hidden, &qos), "<ownership_strength>\n    <value>4</value>\n</ownership_strength>\n");

  ApiLogCapture log;
  EXPECT_EQ(DDS_DataWriterQos_initialize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriterQos_finalize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  // One line for each of the two calls, so both must reject the null pointer and name the same
  // parameter.
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2);
  EXPECT_EQ(saved(qos, nullptr).size(), xml.size());
  // This object is not wrapped in WriterQos, so it is finalized by hand. Its destructor still runs
  // at the end of the test, so finalize has to leave members that can be destroyed again.
  DDS_DataWriterQos_finalize(&defaulted);
}

TEST(WriterQosDefaults, ATopicQosGivesItsTwelveMembersOnly) {
  WriterQos qos;
  // The user data, the protocol flag and the strength get values other than their defaults, so
  // that a copy reaching beyond the topic's members would be seen overwriting them.
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&qos.user_data.value, 2, 2));
  qos.protocol.push_on_write = DDS_BOOLEAN_FALSE;
  qos.ownership_strength.value = 9;
  TopicQos topic;
  topic.history.depth = 7;
  topic.transport_priority.value = 3;
  DDS_DataWriterQos_copy_from_topic_qos(&qos, &topic);
  // The writer started out reliable, so best effort can only have come from the topic. Applying a
  // topic QoS can thus weaken a writer's default reliability.
  EXPECT_EQ(qos.reliability.kind, DDS_BEST_EFFORT_RELIABILITY_QOS);
  // Compared with the topic's value rather than a fixed number, since the topic's default
  // tolerance is not this test's concern.
  EXPECT_EQ(qos.destination_order.source_timestamp_tolerance.sec, topic.destination_order.source_timestamp_tolerance.sec);
  EXPECT_EQ(qos.history.depth, 7);
  EXPECT_EQ(qos.transport_priority.value, 3);
  EXPECT_EQ(qos.user_data.value.length(), 2);
  EXPECT_FALSE(qos.protocol.push_on_write);
  EXPECT_EQ(qos.ownership_strength.value, 9);
}

// Fills the members that hold storage, copies them, and lets the copy go first. Afterwards the
// source must be intact, and copies that fail must name the member they stopped at.
TEST(WriterQosCopy, CopiesOwnTheirStorageAndFailuresNameTheMember) {
  WriterQos src;
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&src.user_data.value, 3, 3));
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&src.transport_selection.enabled_transports, 1, 1));
  DDS_String_replace(&src.transport_selection.enabled_transports[0], "udpv4");
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&src.property, "a", "b", DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  // A heap copy takes the place of the default name, so the source owns this string and the copy
  // needs one of its own.
  src.publish_mode.flow_controller_name = DDS_String_dup("pacer");
  addChannel(src, "x > 5");
  // The cast is needed because the member is a plain char pointer. The source now refers to a
  // shared constant that must not be freed when the QoS is finalized.
  src.multi_channel.filter_name = const_cast<char *>(DDS_SQLFILTER_NAME);
  addGroup(src, "archiver");
  ASSERT_EQ(DDS_EntityNameHelper_setDataWriterEntityName(&src, "writer"), DDS_RETCODE_OK);
  // Any address would do; the source's own is used simply because it is easy to recognize in the
  // copy.
  src.type_support.plugin_data = &src;
  src.batch.enable = DDS_BOOLEAN_TRUE;
  {
    // The inner scope destroys the copy before the source is looked at again. Had the copy shared
    // a buffer or string, the source would now point to freed memory.
    WriterQos dst;
    ASSERT_EQ(DDS_DataWriterQos_copy(&dst, &src), DDS_RETCODE_OK);
    EXPECT_TRUE(DDS_DataWriterQos_equals(&dst, &src));
    EXPECT_NE(dst.publish_mode.flow_controller_name, src.publish_mode.flow_controller_name);
    // Even a built-in filter name is duplicated once it is not the default, so the copy releases
    // its own string and not the constant.
    EXPECT_NE(dst.multi_channel.filter_name, DDS_SQLFILTER_NAME);
    EXPECT_NE(dst.publication_name.name, src.publication_name.name);
    EXPECT_EQ(dst.type_support.plugin_data, &src) << "the plug-in data is shared";
  }
  EXPECT_EQ(src.multi_channel.filter_name, DDS_SQLFILTER_NAME);
  // Reads the string after the copy is gone, which shows that releasing the copy did not touch the
  // source's storage.
  EXPECT_STREQ(src.transport_selection.enabled_transports[0], "udpv4");

  // These are the members that were given storage above. A new member that allocates should be
  // filled in the source and added here, or its failure goes untested.
  const std::vector<std::string> members = {"user_data", "transport_selection", "publish_mode", "property",
                                            "multi_channel", "availability", "publication_name"};
  expectCopyFailuresNamed<WriterQos, DDS_DataWriterQos>(src, DDS_DataWriterQos_copy, DDS_DataWriterQos_equals,
                                                        "DDS_DataWriterQos_copy:ERROR: Failed to copy ", members);
}

TEST(WriterQosEquality, EveryMemberIsComparedAndNamed) {
  using Change = std::function<void(DDS_DataWriterQos &)>;
  // A row changes a single policy and gives the name that the comparison must log for it.
  struct Row {
    Change change;
    const char *policy;
  };
  // The names are the exact text of the log, so the destination order's stands without the DDS_
  // prefix the others have. For sequences a length of 1 against 0 is enough to differ; the
  // elements need no contents.
  const Row rows[] = {
      {[](DDS_DataWriterQos &q) { addGroup(q, "g"); }, "DDS_AvailabilityQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.batch.max_samples = 3; }, "DDS_BatchQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.deadline.period = {1, 0u}; }, "DDS_DeadlineQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.destination_order.scope = DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS; },
       "DestinationOrderQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.durability.kind = DDS_TRANSIENT_DURABILITY_QOS; }, "DDS_DurabilityQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.durability_service.history_depth = 3; }, "DDS_DurabilityServiceQosPolicy"},
      {[](DDS_DataWriterQos &q) { DDS_TransportEncapsulationSettingsSeq_ensure_length(&q.encapsulation.value, 1, 1); },
       "DDS_TransportEncapsulationQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.history.depth = 3; }, "DDS_HistoryQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.latency_budget.duration = {0, 1u}; }, "DDS_LatencyBudgetQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.lifespan.duration = {1, 0u}; }, "DDS_LifespanQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.liveliness.assertions_per_lease_duration = 4; }, "DDS_LivelinessQosPolicy"},
      {[](DDS_DataWriterQos &q) { addChannel(q, "x > 1"); }, "DDS_MultiChannelQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.ownership.kind = DDS_EXCLUSIVE_OWNERSHIP_QOS; }, "DDS_OwnershipQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.ownership_strength.value = 1; }, "DDS_OwnershipStrengthQosPolicy"},
      {[](DDS_DataWriterQos &q) { DDS_PropertyQosPolicyHelper_add_property(&q.property, "n", "v", DDS_BOOLEAN_FALSE); },
       "DDS_PropertyQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.protocol.rtps_object_id = 5; }, "DDS_DataWriterProtocolQosPolicy"},
      {[](DDS_DataWriterQos &q) { DDS_EntityNameHelper_setDataWriterEntityRoleName(&q, "r"); },
       "DDS_EntityNameQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.publish_mode.priority = 2; }, "DDS_PublishModeQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.reliability.max_blocking_time = {1, 0u}; }, "DDS_ReliabilityQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.resource_limits.max_instances = 4; }, "DDS_ResourceLimitsQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.service.kind = DDS_PERSISTENCE_SERVICE_QOS; }, "DDS_ServiceQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.transport_priority.value = 1; }, "DDS_TransportPriorityQosPolicy"},
      {[](DDS_DataWriterQos &q) { DDS_StringSeq_ensure_length(&q.transport_selection.enabled_transports, 1, 1); },
       "DDS_TransportSelectionQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.type_support.plugin_data = &q; }, "DDS_TypeSupportQosPolicy"},
      {[](DDS_DataWriterQos &q) { DDS_TransportUnicastSettingsSeq_ensure_length(&q.unicast.value, 1, 1); },
       "DDS_TransportUnicastQosPolicy"},
      {[](DDS_DataWriterQos &q) { DDS_OctetSeq_ensure_length(&q.user_data.value, 1, 1); }, "DDS_UserDataQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_FALSE; },
       "DDS_WriterDataLifecycleQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.writer_resource_limits.max_batches = 3; }, "DDS_DataWriterResourceLimitsQosPolicy"},
      {[](DDS_DataWriterQos &q) { q.topic_query_dispatch.samples_per_period = 3; },
       "DDS_TopicQueryDispatchQosPolicy"},
  };
  WriterQos base;
  for (const Row &row : rows) {
    // A new default QoS for each row, so differences do not pile up and hide which policy was
    // found.
    WriterQos changed;
    row.change(changed);
    ApiLogCapture log;
    EXPECT_FALSE(DDS_DataWriterQos_equals(&base, &changed)) << row.policy;
    // The whole log is compared, not counted: exactly one line naming the changed policy, and
    // nothing about the policies that are equal.
    EXPECT_EQ(log.all(),
              std::vector<std::string>{std::string("DDS_DataWriterQos_equals: ") + row.policy + " unequal\n"});
  }
  // The property lists compare in order.
  WriterQos ab, ba;
  // Both lists hold the same two properties, added in opposite order, so only a comparison that
  // respects order finds a difference.
  DDS_PropertyQosPolicyHelper_add_property(&ab.property, "a", "1", DDS_BOOLEAN_FALSE);
  DDS_PropertyQosPolicyHelper_add_property(&ab.property, "b", "2", DDS_BOOLEAN_FALSE);
  DDS_PropertyQosPolicyHelper_add_property(&ba.property, "b", "2", DDS_BOOLEAN_FALSE);
  DDS_PropertyQosPolicyHelper_add_property(&ba.property, "a", "1", DDS_BOOLEAN_FALSE);
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DataWriterQos_equals(&ab, &ba));
  EXPECT_EQ(log.count("DDS_PropertyQosPolicy unequal"), 1);
  // Two null pointers are equal to each other, but null is not equal to a QoS, and neither call
  // may read through the null pointer.
  EXPECT_TRUE(DDS_DataWriterQos_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_DataWriterQos_equals(&ab, nullptr));
}

// Gives the tests a participant record with only the limits filled in. The checks read the limits
// from the record, so no participant has to be created or started.
class WriterQosParticipant : public ::testing::Test {
 protected:
  void SetUp() override {
    // The participant QoS's default limits.
    participant_._writerUserDataMaxLength = 256;
    // With a limit of two, a third property is the first to be refused.
    participant_._writerPropertyListMaxLength = 2;
    participant_._writerPropertyStringMaxLength = 1024;
    participant_._maxEndpointGroups = 8;
    participant_._maxEndpointGroupCumulativeCharacters = 1024;
    participant_._channelSeqMaxLength = 32;
    participant_._channelFilterExpressionMaxLength = 256;
    participant_._presentation._maxAnnouncedLocatorListSize = 8;
  }
  // This record has no flow controllers: the writers checked against it publish without a
  // controller name (the publish mode's own tests cover the lookup).
  static void withoutControllerName(DDS_DataWriterQos &q) { DDS_PublishModeQosPolicy_finalize(&q.publish_mode); }
  DDS_DomainParticipant participant_{};
};

// Each row sets up one combination of policies and gives the exact error and warning lines it must
// cause. Rows that pass mark the boundary next to a row that fails.
TEST_F(WriterQosParticipant, CrossPolicyRulesWithTheirLines) {
  using Change = std::function<void(DDS_DataWriterQos &)>;
  // Error and warning are separate because a warning alone does not make the check fail.
  struct Row {
    const char *name;
    Change change;
    const char *error;    // the check's error line, null when consistent
    const char *warning;  // a warning line, null for none
  };
  const char *instanceOrder =
      "inconsistent QoS policy: DataWriter with source timestamp destination order and instance scope has to be used "
      "with thread safe write set to true in Batch Qos Policy";
  const Row rows[] = {
      {"defaults", [](DDS_DataWriterQos &) {}, nullptr, nullptr},
      {"source order per instance without thread-safe writes, batching off",
       [](DDS_DataWriterQos &q) {
         // The scope is left at its default, which is per instance, and batching stays off. The
         // rule on thread-safe writes therefore applies even to a writer that does not batch.
         q.destination_order.kind = DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
         q.batch.thread_safe_write = DDS_BOOLEAN_FALSE;
       },
       instanceOrder, nullptr},
      {"the same with topic scope",
       [](DDS_DataWriterQos &q) {
         q.destination_order.kind = DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
         // The same settings pass once the order is kept per topic, which shows that the scope is
         // what triggers the rule.
         q.destination_order.scope = DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS;
         q.batch.thread_safe_write = DDS_BOOLEAN_FALSE;
       },
       nullptr, nullptr},
      {"source order per instance, batching with a time-stamp resolution",
       [](DDS_DataWriterQos &q) {
         q.destination_order.kind = DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
         q.batch.enable = DDS_BOOLEAN_TRUE;
         // One nanosecond is the smallest value above zero, so any resolution at all is refused
         // together with source order per instance.
         q.batch.source_timestamp_resolution = {0, 1u};
       },
       "inconsistent QoS policy: DataWriter with source timestamp destination order and instance scope can be used "
       "only with DDS_DURATION_ZERO source timestamp resolution in Batch Qos Policy",
       nullptr},
      {"user data above the participant's limit",
       [](DDS_DataWriterQos &q) { DDS_OctetSeq_ensure_length(&q.user_data.value, 257, 257); },
       "inconsistent QoS policies: user_data.value.length and "
       "DDS_DomainParticipantQos.resource_limits.writer_user_data_max_length",
       nullptr},
      {"max_samples 10, high watermark 11",
       [](DDS_DataWriterQos &q) {
         q.resource_limits.max_samples = 10;
         // The initial count is brought down with the maximum so that those two agree and the
         // watermark is the only thing wrong.
         q.resource_limits.initial_samples = 10;
         q.protocol.rtps_reliable_writer.high_watermark = 11;
         // Eight heartbeats are below the ten samples, which keeps the heartbeat rule out of this
         // row.
         q.protocol.rtps_reliable_writer.heartbeats_per_max_samples = 8;
       },
       "inconsistent QoS policies: protocol.rtps_reliable_writer.high_watermark and resource_limits.max_samples",
       nullptr},
      {"max_samples 10, high watermark 10",
       [](DDS_DataWriterQos &q) {
         q.resource_limits.max_samples = 10;
         q.resource_limits.initial_samples = 10;
         // Exactly at the limit: a high watermark of 10 with 10 samples is accepted, while 11 in
         // the row above is not.
         q.protocol.rtps_reliable_writer.high_watermark = 10;
         q.protocol.rtps_reliable_writer.low_watermark = 0;
         q.protocol.rtps_reliable_writer.heartbeats_per_max_samples = 8;
       },
       nullptr, nullptr},
      {"max_samples 10, eleven heartbeats",
       [](DDS_DataWriterQos &q) {
         q.resource_limits.max_samples = 10;
         q.resource_limits.initial_samples = 10;
         q.protocol.rtps_reliable_writer.high_watermark = 10;
         q.protocol.rtps_reliable_writer.low_watermark = 0;
         // The watermarks are those of the accepted row above, so the step from 8 to 11 heartbeats
         // is the only cause of the error.
         q.protocol.rtps_reliable_writer.heartbeats_per_max_samples = 11;
       },
       "inconsistent QoS policies: protocol.rtps_reliable_writer.heartbeats_per_max_samples and "
       "resource_limits.max_samples",
       nullptr},
      // A reliable writer's protocol refuses a zero window of its own: best effort here.
      {"send window -1 and 0",
       [](DDS_DataWriterQos &q) {
         q.reliability.kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
         // A minimum of -1 goes with a maximum of 0, while the next row shows it refused with a
         // maximum of 1.
         q.protocol.rtps_reliable_writer.min_send_window_size = -1;
         q.protocol.rtps_reliable_writer.max_send_window_size = 0;
       },
       nullptr, nullptr},
      {"send window -1 and 1",
       [](DDS_DataWriterQos &q) {
         // As signed numbers -1 is below 1, and yet the pair is refused, so the check does not
         // simply compare the two values.
         q.protocol.rtps_reliable_writer.min_send_window_size = -1;
         q.protocol.rtps_reliable_writer.max_send_window_size = 1;
       },
       "inconsistent QoS policies: protocol.rtps_reliable_writer.min_send_window_size and "
       "protocol.rtps_reliable_writer.max_send_window_size",
       nullptr},
      {"send window 5 and -1",
       [](DDS_DataWriterQos &q) {
         // A set minimum with a maximum of -1 is refused as well, so -1 does not serve as an open
         // upper end here.
         q.protocol.rtps_reliable_writer.min_send_window_size = 5;
         q.protocol.rtps_reliable_writer.max_send_window_size = -1;
       },
       "inconsistent QoS policies: protocol.rtps_reliable_writer.min_send_window_size and "
       "protocol.rtps_reliable_writer.max_send_window_size",
       nullptr},
      {"three properties over a limit of two",
       [](DDS_DataWriterQos &q) {
         for (const char *n : {"a", "b", "c"}) DDS_PropertyQosPolicyHelper_add_property(&q.property, n, "v", 0);
       },
       "inconsistent QoS policy: property", nullptr},
      {"a built-in writer with three properties",
       [](DDS_DataWriterQos &q) {
         // The same three properties as in the row above, but on a built-in writer, to which the
         // participant's property limit does not apply.
         q.protocol.meta_entity = DDS_BOOLEAN_TRUE;
         for (const char *n : {"a", "b", "c"}) DDS_PropertyQosPolicyHelper_add_property(&q.property, n, "v", 0);
       },
       nullptr, nullptr},
      {"33 channels",
       [](DDS_DataWriterQos &q) {
         for (int i = 0; i < 33; ++i) addChannel(q, "x > 1");
       },
       "inconsistent QoS policy: multi_channel", nullptr},
      {"batching with heartbeats above max_batches",
       [](DDS_DataWriterQos &q) {
         // With batching on, the heartbeats are also measured against the number of batches: 5 is
         // more than 4. The initial count is set equal to the maximum so that this pair agrees.
         q.batch.enable = DDS_BOOLEAN_TRUE;
         q.writer_resource_limits.initial_batches = 4;
         q.writer_resource_limits.max_batches = 4;
         q.protocol.rtps_reliable_writer.heartbeats_per_max_samples = 5;
       },
       "inconsistent QoS policies: protocol.rtps_reliable_writer.heartbeats_per_max_samples and "
       "writer_resource_limits.max_batches",
       nullptr},
      {"best effort, transient local",
       [](DDS_DataWriterQos &q) {
         // Allowed, but pointless for late readers, so the check passes and only warns.
         q.reliability.kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
         q.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
       },
       nullptr,
       "DataWriter with best effort reliablity and durability set to TRANSIENT_LOCAL or TRANSIENT or PERSISTENT will "
       "not send historical data"},
      {"best effort, transient local, a required group",
       [](DDS_DataWriterQos &q) {
         // The groups' own warning replaces the one about historical data from the row above: the
         // loop counts exactly two lines, this error and this warning.
         q.reliability.kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
         q.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
         addGroup(q, "archiver");
       },
       "inconsistent QoS policy: required_matched_endpoint_groups",
       "DataWriter with required_matched_endpoint_groups > 0 cannot be used with  best effort reliability kind"},
      {"reliable, volatile, a required group", [](DDS_DataWriterQos &q) { addGroup(q, "archiver"); },
       "inconsistent QoS policy: required_matched_endpoint_groups",
       "DataWriter with required_matched_endpoint_groups > 0 cannot be used with volatile durability kind"},
      {"reliable, transient local, a required group",
       [](DDS_DataWriterQos &q) {
         // With the default reliability this is the combination that required groups need:
         // reliable, and not volatile.
         q.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
         addGroup(q, "archiver");
       },
       nullptr, nullptr},
      {"a 256-character publication name",
       [](DDS_DataWriterQos &q) { DDS_EntityNameHelper_setDataWriterEntityName(&q, std::string(256, 'n').c_str()); },
       "inconsistent QoS policy: publication_name", nullptr},
      {"topic-query dispatch with batching",
       [](DDS_DataWriterQos &q) {
         // Each setting is acceptable alone, as the batching rows and the defaults show in part;
         // it is the pair that is refused.
         q.topic_query_dispatch.enable = DDS_BOOLEAN_TRUE;
         q.batch.enable = DDS_BOOLEAN_TRUE;
       },
       "inconsistent QoS policy: topic_query_dispatch", nullptr},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    WriterQos q;
    // Has to come before the row's change, so that a change to the publish mode would not be
    // undone by it.
    withoutControllerName(q);
    r.change(q);
    ApiLogCapture log;
    // A row without an error line must pass, even when it has a warning. The result is compared
    // with the constant to get a bool for the comparison.
    EXPECT_EQ(DDS_DataWriterQos_is_consistentI(&q, &participant_, nullptr) == DDS_BOOLEAN_TRUE, r.error == nullptr);
    // Counts by the function's prefix, because checks of single policies called on the way may log
    // lines of their own.
    const int own = log.count("DDS_DataWriterQos_is_consistentI:");
    // The total rules out extra lines, and the checks after it make sure that the lines are the
    // right ones.
    EXPECT_EQ(own, (r.error != nullptr ? 1 : 0) + (r.warning != nullptr ? 1 : 0));
    if (r.error != nullptr) {
      EXPECT_EQ(log.count(std::string("DDS_DataWriterQos_is_consistentI:") + r.error + "\n"), 1);
    }
    if (r.warning != nullptr) {
      EXPECT_EQ(log.count(std::string("DDS_DataWriterQos_is_consistentI:") + r.warning + "\n"), 1);
    }
    if (r.error != nullptr && r.warning != nullptr) {
      // The error line comes first.
      const std::vector<std::string> lines = log.all();
      // The index lines.size() - 2 is unsigned and would wrap round with fewer than two lines, so
      // the test has to stop here in that case.
      ASSERT_GE(lines.size(), 2u);
      EXPECT_NE(lines[lines.size() - 2].find(r.error), std::string::npos);
      EXPECT_NE(lines.back().find(r.warning), std::string::npos);
    }
  }
}

// The third argument tells whether the object id was assigned automatically. A null pointer leaves
// the rule out, and so does true; only false, an id chosen by the user, makes it clash with
// channels.
TEST_F(WriterQosParticipant, TheObjectIdRuleAppliesOnlyToASetQosOfAChosenId) {
  WriterQos q;
  withoutControllerName(q);
  q.protocol.rtps_object_id = 0x200;
  addChannel(q, "x > 1");
  // The names give the meaning of the flag, which says "automatic": an id the user chose is
  // therefore false.
  const DDS_Boolean chosen = DDS_BOOLEAN_FALSE;
  const DDS_Boolean automatic = DDS_BOOLEAN_TRUE;
  ApiLogCapture log;
  EXPECT_TRUE(DDS_DataWriterQos_is_consistentI(&q, &participant_, nullptr));
  EXPECT_TRUE(DDS_DataWriterQos_is_consistentI(&q, &participant_, &automatic));
  EXPECT_FALSE(DDS_DataWriterQos_is_consistentI(&q, &participant_, &chosen));
  // One line after three checks, so the two calls that passed did not log the conflict either.
  EXPECT_EQ(log.count("inconsistent QoS policies: protocol.rtps_object_id and multi_channel"), 1);
  // Taking the channel away, with the id unchanged, makes the refused call pass, so it was the
  // pair that failed and not the id.
  DDS_ChannelSettingsSeq_set_length(&q.multi_channel.channels, 0);
  EXPECT_TRUE(DDS_DataWriterQos_is_consistentI(&q, &participant_, &chosen));
}

// Runs the support check over combinations of history plug-in, batching and channels. The memory
// plug-in allows both features, and the durable one refuses each.
TEST(WriterQosSupport, TheDurableHistoryRefusesBatchingAndChannels) {
  struct Row {
    bool durable, batching, channels, supported;
    int lines;
  } rows[] = {
      {false, true, true, true, 0},  {true, false, false, true, 0}, {true, true, false, false, 1},
      {true, false, true, false, 1}, {true, true, true, false, 2},
  };
  for (const Row &r : rows) {
    WriterQos q;
    // The kind of history is known only from this property, so the check has to look the plug-in
    // name up by text.
    DDS_PropertyQosPolicyHelper_add_property(&q.property, "dds.data_writer.history.plugin_name",
                                             r.durable ? "dds.data_writer.history.odbc_plugin.builtin"
                                                       : "dds.data_writer.history.memory_plugin",
                                             DDS_BOOLEAN_FALSE);
    q.batch.enable = r.batching;
    if (r.channels) addChannel(q, "x > 1");
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriterQos_is_supportedI(&q) == DDS_BOOLEAN_TRUE, r.supported);
    // Matches the common start of both messages, so the row with batching and channels expects 2:
    // the check goes on after its first finding.
    EXPECT_EQ(log.count("unsupported durable writer history and "), r.lines);
    // Batching alone is no reason for this line: the first row has it with the memory history and
    // expects none.
    EXPECT_EQ(log.count("unsupported durable writer history and batch\n"), r.batching && !r.supported ? 1 : 0);
    EXPECT_EQ(log.count("unsupported durable writer history and multi-channel\n"), r.channels && !r.supported ? 1 : 0);
  }
}

// Built-in writers whose ids the conversion must turn away, followed by a failure in an ordinary
// member. In both cases the line in the log has to say what was refused.
TEST_F(WriterQosParticipant, ReservedWritersTheConversionRefuses) {
  struct Row {
    DDS_UnsignedLong entityKey;
    DDS_UnsignedLong objectId;
    const char *line;
  } rows[] = {
      {0x100, 0x000100C2, "unsupported spdp participant writer"},
      {0x201, 0x00020182, "unsupported locator ping writer"},
      {0x201, 0x000201C7, "ERROR: Bad parameter: object-id"},
  };
  for (const Row &r : rows) {
    WriterQos q;
    // Marks the writer as built in, without which these ids would not be treated as reserved.
    q.protocol.meta_entity = DDS_BOOLEAN_TRUE;
    q.protocol.rtps_object_id = r.entityKey;
    PRESPsWriterProperty property{};
    // Starts with a bit set that the conversion has to clear, so the final value shows a replaced
    // mark and not one merely added.
    property.writerKindMask = 0x1;
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriterQos_to_presentation_qosI(&q, &property, &participant_, r.objectId), DDS_RETCODE_ERROR);
    EXPECT_EQ(log.count(std::string("DDS_DataWriterQos_to_presentation_qosI:") + r.line + "\n"), 1) << r.line;
    // Marked reserved before the refusal: the first bit cleared, the reserved mark set.
    EXPECT_EQ(property.writerKindMask, PRES_PS_SERVICE_WRITER_PROPERTY_ANON);
  }
  // A member that does not convert stops the conversion with its name, before the locators.
  WriterQos q;
  // The value 9 is not one of the durability kinds, so the conversion of that member fails while
  // everything else keeps its defaults.
  q.durability.kind = static_cast<DDS_DurabilityQosPolicyKind>(9);
  PRESPsWriterProperty property{};
  ApiLogCapture log;
  EXPECT_NE(DDS_DataWriterQos_to_presentation_qosI(&q, &property, &participant_, 0x80000002), DDS_RETCODE_OK);
  EXPECT_EQ(log.count("DDS_DataWriterQos_to_presentation_qosI:ERROR: Failed to set durability"), 1);
}

// Fills a presentation property by hand and converts it back into a QoS. Members that the property
// carries must be taken over, and those kept only with the entity must stay.
TEST_F(WriterQosParticipant, TheWayBackFromTheWriterProperty) {
  WriterQos q;
  // The transport and the channel are set up front as the members that must survive the
  // conversion.
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&q.transport_selection.enabled_transports, 1, 1));
  DDS_String_replace(&q.transport_selection.enabled_transports[0], "udpv4");
  addChannel(q, "x > 1");
  PRESPsWriterProperty property;
  PRESPsWriterProperty_initialize(&property);
  // Has to come before the property is filled, because the lines below write straight into its
  // user-data buffer and name strings.
  ASSERT_EQ(DDS_DataWriterQos_setup_presentation_qosI(&q, &property, 16, 4, 128, 2, 64), DDS_RETCODE_OK);
  // As the presentation layer fills it.
  property.durability.kind = 1;  // transient local
  DDS_Duration_t deadline = {2, 500u};
  // The property keeps durations as NTP time, whose fraction counts in 1/2^32 seconds. 500
  // nanoseconds are about 2147.48 such units and have no exact value there, and the check below
  // looks at the seconds only.
  DDS_Duration_to_ntp_time(&deadline, &property.deadline.period);
  property.ownershipStrength.value = 12;
  property.transportPriority.value = 4;
  // Buffer and length are separate fields, so writing the octet has no effect on the QoS until the
  // length says that it is there.
  property.userData._buffer[0] = 0x5A;
  property.userData._length = 1;
  // The default is true, so a false value afterwards must have come from the property.
  property.writerDataLifecycle.autodisposeUnregisteredInstances = 0;
  std::strcpy(property.publicationName.name, "station");
  // An empty role name is written explicitly, so that the conversion finds a terminated string
  // there.
  property.publicationName.roleName[0] = '\0';
  ASSERT_EQ(DDS_DataWriterQos_from_presentation_qos(&q, &property, &participant_), DDS_RETCODE_OK);
  EXPECT_EQ(q.durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  EXPECT_EQ(q.deadline.period.sec, 2);
  EXPECT_EQ(q.ownership_strength.value, 12);
  EXPECT_EQ(q.transport_priority.value, 4);
  ASSERT_EQ(q.user_data.value.length(), 1);
  EXPECT_EQ(q.user_data.value[0], 0x5A);
  EXPECT_FALSE(q.writer_data_lifecycle.autodispose_unregistered_instances);
  EXPECT_STREQ(DDS_EntityNameHelper_getDataWriterEntityName(&q), "station");
  // The members kept with the entity are not touched.
  EXPECT_STREQ(q.transport_selection.enabled_transports[0], "udpv4");
  EXPECT_EQ(q.multi_channel.channels.length(), 1);
  // Releases the policies first, which also clears the name pointer, and the call after it
  // finishes with the rest of the property.
  EXPECT_EQ(DDS_DataWriterQos_finalize_presentation_policiesI(&property), DDS_RETCODE_OK);
  EXPECT_EQ(property.publicationName.name, nullptr);
  DDS_DataWriterQos_finalize_presentation_qosI(&property);
}

// Covers the helpers in ordinary use and then with null arguments, where each must log its own
// precondition.
TEST(WriterQosNames, HelpersReadAndWriteThePublicationName) {
  WriterQos qos;
  EXPECT_EQ(DDS_EntityNameHelper_getDataWriterEntityName(&qos), nullptr);
  ASSERT_EQ(DDS_EntityNameHelper_setDataWriterEntityName(&qos, "first"), DDS_RETCODE_OK);
  // Setting a name twice has to release the first one and leave only the second.
  ASSERT_EQ(DDS_EntityNameHelper_setDataWriterEntityName(&qos, "second"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_EntityNameHelper_setDataWriterEntityRoleName(&qos, "role"), DDS_RETCODE_OK);
  // The getter hands out the QoS's own pointer and no copy, so callers must not free it or keep it
  // past the next change of the name.
  EXPECT_EQ(DDS_EntityNameHelper_getDataWriterEntityName(&qos), qos.publication_name.name);
  EXPECT_STREQ(DDS_EntityNameHelper_getDataWriterEntityName(&qos), "second");
  EXPECT_STREQ(DDS_EntityNameHelper_getDataWriterEntityRoleName(&qos), "role");

  ApiLogCapture log;
  EXPECT_EQ(DDS_EntityNameHelper_getDataWriterEntityName(nullptr), nullptr);
  EXPECT_EQ(DDS_EntityNameHelper_getDataWriterEntityRoleName(nullptr), nullptr);
  // Counted before the setters run: their messages begin with the same text and would raise the
  // number if this check came later.
  EXPECT_EQ(log.count("!precondition: dataWriterQos == ((void *)0)"), 2);
  EXPECT_EQ(DDS_EntityNameHelper_setDataWriterEntityName(nullptr, "x"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("!precondition: dataWriterQos == ((void *)0) || entityName == ((void *)0)"), 1);
  EXPECT_EQ(DDS_EntityNameHelper_setDataWriterEntityRoleName(&qos, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("!precondition: dataWriterQos == ((void *)0) || entityRoleName == ((void *)0)"), 1);
  // The refused call must leave the earlier role name in place, so the argument has to be checked
  // before the old string is released.
  EXPECT_STREQ(qos.publication_name.role_name, "role");
}

}  // namespace
}  // namespace korvane::test
