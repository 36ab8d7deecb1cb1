// The topic QoS over a real participant record (its presentation participant from the harness):
// defaults and their saved XML, copies, member-by-member equality, the checks against the
// participant with their exact lines, and the conversions to and from the topic property.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "api/qos/topic_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/qos_record_support.h"
#include "api/tests/qos/saved_text.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

// Exercises DDS_TopicQos from bare construction through saving, copying, comparing and checking to
// its conversion into a PRESTopicProperty and back. Tests that need no participant are plain
// TESTs; those of the fixture share one participant record, whose topic data limit is set before
// each body runs. A change is made on an initialized QoS, then the return code, the captured log
// lines or the saved XML is compared with exact text. In the conversions the property borrows the
// topic data buffer of the QoS, so the QoS has to outlive its use.
std::string saved(const DDS_TopicQos &qos, const DDS_TopicQos *base) {
  return savedText([&](QEXXMLSaveContext *c) { DDS_TopicQos_save(&qos, base, c); });
}

// A topic QoS that initializes and finalizes itself.
using TopicQos = SelfInitializedQos<DDS_TopicQos, &DDS_TopicQos_initialize, &DDS_TopicQos_finalize>;

class TopicQosTest : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so participant_ is not used when no
    // record could be made.
    ASSERT_NE(make(), nullptr);
    // The rows below are built around this limit: 256 octets pass, 257 fail, and the buffer lent
    // by the setup has a maximum of 256. Changing it means changing those numbers too.
    participant_->_topicDataMaxLength = 256;
  }
};

TEST(TopicQosMembers, ConstructionAllocatesNothingAndZeroesThePolicies) {
  // The bare type is used here instead of the self-initializing wrapper, since the wrapper would
  // hide what the constructor alone leaves behind.
  DDS_TopicQos qos;
  EXPECT_EQ(qos.topic_data.value.maximum(), 0);
  EXPECT_EQ(qos.topic_data.value.get_contiguous_buffer(), nullptr);
  EXPECT_EQ(qos.history.depth, 0);
  EXPECT_EQ(qos.resource_limits.initial_samples, 0);
  EXPECT_EQ(qos.deadline.period.sec, 0);
  // Initialize over a constructed object leaks nothing, and the destructor frees the topic data.
  EXPECT_EQ(DDS_TopicQos_initialize(&qos), DDS_RETCODE_OK);
  // The eight octets are left in place on purpose: no finalize call follows, so releasing them is
  // up to the destructor at the end of the scope.
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&qos.topic_data.value, 8, 8));
  // A member-wise copy could leave two objects owning one topic data buffer. Copies have to go
  // through DDS_TopicQos_copy, which gives the target its own buffer and can report a failure.
  static_assert(!std::is_copy_constructible_v<DDS_TopicQos> && !std::is_copy_assignable_v<DDS_TopicQos>);
  static_assert(!std::is_copy_assignable_v<DDS_TopicDataQosPolicy>);
  static_assert(std::is_copy_assignable_v<DDS_UserDataQosPolicy>);
}

TEST(TopicQosDefaults, SavedWithANullBaseIsTheCommittedDocument) {
  TopicQos qos;
  const std::string xml = saved(qos, nullptr);
  // The whole text is compared, so a changed default, member order or indentation fails here and
  // the committed file has to be updated with it.
  EXPECT_EQ(xml, readFile(std::string(KORVANE_TEST_DATA_DIR) + "/topic_qos_default.xml"));
  EXPECT_TRUE(wellFormedInRoot(xml));
  EXPECT_NE(xml.find("<reliability>\n    <kind>BEST_EFFORT_RELIABILITY_QOS</kind>"), std::string::npos);
  // Thirteen members, in their order; the protocol member is never written.
  const std::vector<std::string> members = openingLines(xml);
  // The vector comparison checks the order as well as the set, so a member moved within the save
  // is caught even if its content is unchanged.
  EXPECT_EQ(members, (std::vector<std::string>{"topic_data", "durability", "durability_service", "deadline",
                                                "latency_budget", "liveliness", "reliability", "destination_order",
                                                "history", "resource_limits", "transport_priority", "lifespan",
                                                "ownership"}));
  EXPECT_EQ(xml.find("protocol"), std::string::npos);
  // A null base writes every listed member, while a base with equal values writes nothing at all,
  // not even an empty element.
  TopicQos base;
  EXPECT_EQ(saved(qos, &base), "");
}

TEST(TopicQosDefaults, GetDefaultReleasesTheTopicDataAndResetsEveryMember) {
  TopicQos qos;
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&qos.topic_data.value, 10, 10));
  qos.history.depth = 9;
  qos.deadline.period = {1, 0u};
  // The saved XML never shows this member, so only the equality check at the end can tell whether
  // the reset reached it.
  qos.protocol.vendor_specific_entity = 1;
  DDS_TopicQos_get_defaultI(&qos);
  // A maximum of 0 means the buffer itself was given up. Setting only the length to 0 would keep
  // the ten octets allocated and fail here.
  EXPECT_EQ(qos.topic_data.value.maximum(), 0);
  TopicQos fresh;
  EXPECT_TRUE(DDS_TopicQos_equals(&qos, &fresh));
}

TEST(TopicQosCopy, CopiesEveryMemberAndOwnsItsTopicData) {
  TopicQos in;
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&in.topic_data.value, 3, 3));
  in.topic_data.value[2] = 33;
  in.ownership.kind = DDS_EXCLUSIVE_OWNERSHIP_QOS;
  in.lifespan.duration = {4, 0u};
  // The protocol member is copied as well, although the save leaves it out; the equality check
  // below would fail without it.
  in.protocol.vendor_specific_entity = 1;
  TopicQos out;
  ASSERT_EQ(DDS_TopicQos_copy(&out, &in), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_TopicQos_equals(&out, &in));
  // Equal content at a different address shows a deep copy. With a shared buffer, finalizing both
  // objects would release the same memory twice.
  EXPECT_NE(out.topic_data.value.get_contiguous_buffer(), in.topic_data.value.get_contiguous_buffer());
  ApiLogCapture log;
  // Each call passes a single null, so the two lines name the argument that was refused and their
  // order is just that of the calls.
  EXPECT_EQ(DDS_TopicQos_copy(nullptr, &in), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_TopicQos_copy(&out, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.all(), (std::vector<std::string>{"DDS_TopicQos_copy:ERROR: Bad parameter: out\n",
                                                  "DDS_TopicQos_copy:ERROR: Bad parameter: in\n"}));
}

TEST(TopicQosEquality, EachMemberCountsAndNamesItsPolicy) {
  struct Row {
    std::function<void(DDS_TopicQos &)> change;
    const char *policy;
  };
  // Each row changes one member only, so the comparison has one policy to name. The names are
  // literal: some carry the DDS_ prefix and others do not, and the log has to match each as it
  // stands.
  const Row rows[] = {
      {[](DDS_TopicQos &q) { q.deadline.period = {1, 0u}; }, "DDS_DeadlineQosPolicy"},
      {[](DDS_TopicQos &q) { q.destination_order.scope = DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS; },
       "DestinationOrderQosPolicy"},
      {[](DDS_TopicQos &q) { q.durability.kind = DDS_TRANSIENT_DURABILITY_QOS; }, "DDS_DurabilityQosPolicy"},
      {[](DDS_TopicQos &q) { q.durability_service.history_depth = 3; }, "DDS_DurabilityServiceQosPolicy"},
      {[](DDS_TopicQos &q) { q.history.depth = 3; }, "DDS_HistoryQosPolicy"},
      {[](DDS_TopicQos &q) { q.latency_budget.duration = {0, 1u}; }, "DDS_LatencyBudgetQosPolicy"},
      {[](DDS_TopicQos &q) { q.lifespan.duration = {1, 0u}; }, "DDS_LifespanQosPolicy"},
      {[](DDS_TopicQos &q) { q.liveliness.assertions_per_lease_duration = 4; }, "DDS_LivelinessQosPolicy"},
      {[](DDS_TopicQos &q) { q.ownership.kind = DDS_EXCLUSIVE_OWNERSHIP_QOS; }, "DDS_OwnershipQosPolicy"},
      {[](DDS_TopicQos &q) { q.protocol.vendor_specific_entity = 1; }, "TopicProtocolQosPolicy"},
      {[](DDS_TopicQos &q) { q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS; }, "DDS_ReliabilityQosPolicy"},
      {[](DDS_TopicQos &q) { q.resource_limits.instance_hash_buckets = 2; }, "DDS_ResourceLimitsQosPolicy"},
      {[](DDS_TopicQos &q) { DDS_OctetSeq_ensure_length(&q.topic_data.value, 1, 1); }, "TopicDataQosPolicy"},
      {[](DDS_TopicQos &q) { q.transport_priority.value = 1; }, "DDS_TransportPriorityQosPolicy"},
  };
  TopicQos base;
  for (const Row &row : rows) {
    TopicQos changed;
    row.change(changed);
    // The capture starts after the change has been made, so the log holds only what the comparison
    // writes: a single line for the unequal policy.
    ApiLogCapture log;
    EXPECT_FALSE(DDS_TopicQos_equals(&base, &changed)) << row.policy;
    EXPECT_EQ(log.all(), std::vector<std::string>{std::string("DDS_TopicQos_equals: ") + row.policy + " unequal\n"});
  }
  // Differing in the protocol alone: unequal, yet their saves against each other write nothing.
  TopicQos vendor;
  vendor.protocol.vendor_specific_entity = 1;
  EXPECT_EQ(saved(vendor, &base), "");
  // Two null pointers count as equal, whereas a null against a real QoS is unequal; neither call
  // may dereference the null.
  EXPECT_TRUE(DDS_TopicQos_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_TopicQos_equals(&base, nullptr));
}

TEST(TopicQosSave, OnlyTheMembersThatDifferFromTheBase) {
  TopicQos base;
  TopicQos qos;
  qos.ownership.kind = DDS_EXCLUSIVE_OWNERSHIP_QOS;
  // Only one field of the durability differs, so its element holds that field alone and no kind.
  // It also comes out before the ownership although it is set after it: the member order rules,
  // not the order of the changes.
  qos.durability.direct_communication = 0;
  EXPECT_EQ(saved(qos, &base),
            "<durability>\n    <direct_communication>false</direct_communication>\n</durability>\n"
            "<ownership>\n    <kind>EXCLUSIVE_OWNERSHIP_QOS</kind>\n</ownership>\n");
}

TEST_F(TopicQosTest, ConsistencyAgainstTheParticipant) {
  struct Row {
    const char *what;
    std::function<void(DDS_TopicQos &)> change;
    // Serves twice: as the exact log expected, and as the verdict, since an empty list means that
    // the QoS must be found consistent.
    std::vector<std::string> lines;
  };
  const std::string member = "DDS_TopicQos_is_consistentI:inconsistent QoS policy: ";
  // A policy that fails its own check leaves two lines, first the detail from the policy and then
  // the member line from the topic QoS. A conflict between two settings, such as topic data
  // against the participant or history against resource limits, leaves a single line naming both.
  const std::vector<Row> rows = {
      {"defaults", [](DDS_TopicQos &) {}, {}},
      {"topic data at the maximum", [](DDS_TopicQos &q) { DDS_OctetSeq_ensure_length(&q.topic_data.value, 256, 256); },
       {}},
      {"topic data one octet over",
       [](DDS_TopicQos &q) {
         // 257 is one more than the 256 set in SetUp. The zero deadline would add two lines of its
         // own if the check went on after the first failure.
         DDS_OctetSeq_ensure_length(&q.topic_data.value, 257, 257);
         q.deadline.period = {0, 0u};  // not reached: the topic data comes first
       },
       {"DDS_TopicQos_is_consistentI:inconsistent QoS policies: topic_data.value.length and "
        "DDS_DomainParticipantQos.resource_limits.topic_data_max_length\n"}},
      {"deadline zero", [](DDS_TopicQos &q) { q.deadline.period = {0, 0u}; },
       {"DDS_DeadlineQosPolicy_is_consistentI:inconsistent QoS policy: period\n", member + "deadline\n"}},
      {"liveliness with one assertion", [](DDS_TopicQos &q) { q.liveliness.assertions_per_lease_duration = 1; },
       {"DDS_LivelinessQosPolicy_is_consistentI:inconsistent QoS policy: assertions_per_lease_duration is not in the "
        "range [2, 100000000]\n",
        member + "liveliness\n"}},
      {"reliability", [](DDS_TopicQos &q) { q.reliability.max_blocking_time = {31536001, 0u}; },
       {"DDS_ReliabilityQosPolicy_is_consistentI:inconsistent QoS policy: max_blocking_time\n",
        member + "reliability\n"}},
      {"history depth 0", [](DDS_TopicQos &q) { q.history.depth = 0; },
       {"DDS_HistoryQosPolicy_is_consistentI:inconsistent QoS policy: depth\n", member + "history\n"}},
      {"depth 5 with 2 per instance",
       [](DDS_TopicQos &q) {
         // No line blames either policy alone; it is the pair that fails, as a depth of 5 samples
         // for each instance does not fit into a maximum of 2.
         q.history.depth = 5;
         q.resource_limits.max_samples_per_instance = 2;
       },
       {"DDS_ResourceLimitsQosPolicy_is_consistent_w_historyI:inconsistent QoS policies: history.depth and "
        "resource_limits.max_samples_per_instance\n"}},
      {"resource limits", [](DDS_TopicQos &q) { q.resource_limits.instance_hash_buckets = 0; },
       {"DDS_ResourceLimitsQosPolicy_is_consistentI:inconsistent QoS policy: instance_hash_buckets\n",
        member + "resource_limits\n"}},
      {"lifespan zero", [](DDS_TopicQos &q) { q.lifespan.duration = {0, 0u}; },
       {"DDS_LifespanQosPolicy_is_consistentI:inconsistent QoS policy: duration\n", member + "lifespan\n"}},
      {"durability is not checked", [](DDS_TopicQos &q) { q.durability.kind = static_cast<DDS_DurabilityQosPolicyKind>(9); },
       {}},
  };
  for (const Row &row : rows) {
    TopicQos qos;
    row.change(qos);
    ApiLogCapture log;
    // The result is turned into a bool so that it can be compared with the verdict the row
    // implies.
    EXPECT_EQ(DDS_TopicQos_is_consistentI(&qos, participant_) != 0, row.lines.empty()) << row.what;
    EXPECT_EQ(log.all(), row.lines) << row.what;
  }
  // The limit is the participant's.
  participant_->_topicDataMaxLength = 300;
  // The same 257 octets that failed above now pass under 300, so the limit is read from the
  // participant at each call and not fixed earlier.
  TopicQos qos;
  DDS_OctetSeq_ensure_length(&qos.topic_data.value, 257, 257);
  EXPECT_TRUE(DDS_TopicQos_is_consistentI(&qos, participant_));
}

// Distinct values in every member, through the property and back.
TEST_F(TopicQosTest, RoundTripThroughTheTopicProperty) {
  // The values differ between neighbouring fields so that a conversion mixing up two of them would
  // show up as unequal after the way back.
  TopicQos qos;
  qos.durability = {DDS_TRANSIENT_LOCAL_DURABILITY_QOS, 0};
  qos.durability_service = {{1, 0u}, DDS_KEEP_ALL_HISTORY_QOS, 2, 300, 40, 5};
  qos.deadline.period = {6, 0u};
  qos.latency_budget.duration = {0, 7000u};
  qos.liveliness = {DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS, {8, 0u}, 9};
  qos.reliability = {DDS_RELIABLE_RELIABILITY_QOS, {10, 0u}, DDS_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE};
  qos.destination_order = {DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS, DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS,
                           {11, 0u}};
  qos.history = {DDS_KEEP_LAST_HISTORY_QOS, 12, DDS_ON_DEMAND_REFILTER_QOS};
  qos.resource_limits = {1300, 140, 150, 16, 17, 18};
  qos.transport_priority.value = 19;
  qos.lifespan.duration = {20, 0u};
  qos.ownership.kind = DDS_EXCLUSIVE_OWNERSHIP_QOS;
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&qos.topic_data.value, 4, 4));
  // The last of the four octets is marked, so a copy that stops short of the full length is
  // noticed.
  qos.topic_data.value[3] = 21;
  ASSERT_TRUE(DDS_TopicQos_is_consistentI(&qos, participant_));

  PRESTopicProperty property;
  PRESTopicProperty_getDefault(&property);
  // A marker in a field the topic QoS has no value for: the conversion has to leave it alone,
  // which is checked after the call.
  property.immutable_part.resourceLimits.sampleCount.increment = 0x5A5A;
  ASSERT_EQ(DDS_TopicQos_to_presentation_qos(&qos, DDS_BOOLEAN_TRUE, &property), DDS_RETCODE_OK);
  // The 1 comes from the DDS_BOOLEAN_TRUE argument. This QoS never sets its own
  // vendor_specific_entity, and the equality table above shows that the default is not 1.
  EXPECT_EQ(property.immutable_part.vendorSpecificEntity, 1);
  EXPECT_EQ(property.immutable_part.reliability.kind, 2);
  EXPECT_EQ(property.immutable_part.resourceLimits.sampleCount.maximal, 1300);
  EXPECT_EQ(property.immutable_part.resourceLimits.sampleCount.increment, 0x5A5A);
  EXPECT_EQ(property.mutable_part.transportPriority, 19);
  // The topic data is lent, not copied: the property points into the buffer of qos. Resizing or
  // finalizing qos while the property is in use would leave the pointer dangling.
  EXPECT_EQ(property.mutable_part.topicData._buffer, qos.topic_data.value.get_contiguous_buffer());
  EXPECT_EQ(property.mutable_part.topicData._length, 4u);

  TopicQos back;
  back.protocol.vendor_specific_entity = 0;
  // The way back needs room in the target beforehand. A maximum of 8 holds the four octets, while
  // the small target below has a maximum of 0 and is refused.
  ASSERT_TRUE(DDS_OctetSeq_set_maximum(&back.topic_data.value, 8));
  ASSERT_EQ(DDS_TopicQos_from_presentation_qos(&back, &property), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_TopicQos_equals(&qos, &back));
  // Unlike the way out, the way back copies the octets, so back stays valid once qos and the
  // property are gone.
  EXPECT_NE(back.topic_data.value.get_contiguous_buffer(), qos.topic_data.value.get_contiguous_buffer());

  // A target too small for the topic data fails under its own name.
  TopicQos small;
  ApiLogCapture log;
  EXPECT_EQ(DDS_TopicQos_from_presentation_qos(&small, &property), DDS_RETCODE_ERROR);
  // Only this line is counted, so further lines from the calls beneath it do not matter to the
  // test.
  EXPECT_EQ(log.count("DDS_TopicQos_from_presentation_qos:ERROR: Failed to get topic_qos"), 1);
}

TEST_F(TopicQosTest, AFailingMemberStopsTheConversion) {
  TopicQos qos;
  // A value outside the known kinds, which the conversion refuses. Ownership is converted late, so
  // the members before it show how far the work got.
  qos.ownership.kind = static_cast<DDS_OwnershipQosPolicyKind>(5);
  qos.lifespan.duration = {3, 0u};
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&qos.topic_data.value, 2, 2));
  PRESTopicProperty property{};
  // A marker that neither value of the flag argument would produce, so a stored flag cannot be
  // mistaken for an untouched one.
  property.immutable_part.vendorSpecificEntity = 7;
  ApiLogCapture log;
  EXPECT_EQ(DDS_TopicQos_to_presentation_qos(&qos, DDS_BOOLEAN_TRUE, &property), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.all(), (std::vector<std::string>{
                           "OwnershipQosPolicy_to_presentation_qos_policy:ERROR: Failed to set ownership (unknown kind)\n",
                           "DDS_TopicQos_to_presentation_qos:ERROR: Failed to set ownership\n"}));
  // Everything before the ownership is converted; the flag and the topic data are not stored.
  EXPECT_EQ(property.immutable_part.reliability.kind, 1);
  EXPECT_EQ(property.mutable_part.lifespan.sec, 3);
  // The call passed DDS_BOOLEAN_TRUE, which would have stored 1. The 7 is still there because the
  // flag is written only after the ownership succeeds.
  EXPECT_EQ(property.immutable_part.vendorSpecificEntity, 7);
  EXPECT_EQ(property.mutable_part.topicData._buffer, nullptr);

  // The way back stops at the first bad member too, leaving the later ones as they were.
  log.clear();
  PRESTopicProperty good;
  PRESTopicProperty_getDefault(&good);
  // The same bad ownership fails with the flag off too. The next two lines mend the kind and
  // convert again, which yields a complete property to spoil afterwards.
  ASSERT_EQ(DDS_TopicQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &good), DDS_RETCODE_BAD_PARAMETER);
  qos.ownership.kind = DDS_SHARED_OWNERSHIP_QOS;
  ASSERT_EQ(DDS_TopicQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &good), DDS_RETCODE_OK);
  // Spoils the history after a successful conversion, so the members read before it are good and
  // the failure falls exactly there.
  good.immutable_part.history.kind = 4;
  TopicQos back;
  // The resource limits are read after the history. If the conversion went on past the failure,
  // this 99 would be overwritten.
  back.resource_limits.initial_samples = 99;
  log.clear();
  EXPECT_EQ(DDS_TopicQos_from_presentation_qos(&back, &good), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("DDS_TopicQos_from_presentation_qos:ERROR: Failed to get history"), 1);
  EXPECT_EQ(back.resource_limits.initial_samples, 99);
}

TEST_F(TopicQosTest, SetupLendsTheTopicDataSizedByTheParticipant) {
  TopicQos qos;
  PRESTopicProperty property{};
  ASSERT_EQ(DDS_TopicQos_setup_presentation_qosI(&qos, &property,
                                                 DDS_DomainParticipant_get_topic_data_max_lengthI(participant_)),
            DDS_RETCODE_OK);
  // The QoS starts without a buffer, so the setup has to reserve one of the given size in it. The
  // length stays 0: there is room for 256 octets, but no data yet.
  EXPECT_EQ(property.mutable_part.topicData._maximum, 256u);
  EXPECT_EQ(property.mutable_part.topicData._length, 0u);
  // The memory belongs to qos, which releases it at the end of the scope, so the property must not
  // be used beyond that.
  EXPECT_EQ(property.mutable_part.topicData._buffer, qos.topic_data.value.get_contiguous_buffer());
}

}  // namespace
}  // namespace korvane::test
