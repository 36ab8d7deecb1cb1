// The delivery policies: defaults, equality over every field, the consistency rules with their
// exact log lines, the saved XML, and the conversions through every presentation form they have
// (words a form has beyond the policy keep what they held).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/qos/delivery_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/saved_text.h"

namespace korvane::test {
namespace {

// Written into destination words before a conversion, so a word that still holds it afterwards was
// not touched. It sits far below the int32_t maximum, so kSentinel + 1 is also a valid second
// marker.
constexpr int32_t kSentinel = 0x5A5A5A5A;

// ---------------------------------------------------------------------------------------------
// Defaults and equality: changing any one field makes two defaults unequal.
// ---------------------------------------------------------------------------------------------
template <typename Policy>
struct FieldChange {
  // Printed when an expectation fails, as the loop below runs the same lines for each field.
  const char *field;
  // Must move its field away from the default value. A change that assigns the default again would
  // leave the two policies equal and fail the inequality check.
  std::function<void(Policy &)> change;
};

// Policy has to be named by the caller: the changes arrive as a nested brace list from which it
// can't be deduced. The generic lambdas in that list become std::function<void(Policy &)> through
// it. Coverage is as wide as the list, so a field added to a policy needs its own entry here to be
// tested.
template <typename Policy, typename GetDefault, typename Equals>
void expectEveryFieldCounts(GetDefault getDefault, Equals equals, const std::vector<FieldChange<Policy>> &changes) {
  Policy a{};
  Policy b{};
  getDefault(&a);
  getDefault(&b);
  EXPECT_TRUE(equals(&a, &b));
  // Null pointers are valid input to the equality functions: two nulls are equal, and one null
  // against a policy is unequal whichever side it is on.
  EXPECT_TRUE(equals(nullptr, nullptr));
  EXPECT_FALSE(equals(&a, nullptr));
  EXPECT_FALSE(equals(nullptr, &a));
  for (const auto &c : changes) {
    // A fresh default for each change, so that one differing field alone must cause the
    // inequality. Reusing the object would pile up earlier changes and hide a field the comparison
    // skips.
    Policy changed{};
    getDefault(&changed);
    c.change(changed);
    EXPECT_FALSE(equals(&a, &changed)) << c.field;
    Policy copy = changed;  // plain values: assignment is the copy
    // The counterpart to the check above: the changed value still equals its own copy, so the
    // inequality came from the field and not from a comparison that rejects non-default values.
    EXPECT_TRUE(equals(&copy, &changed)) << c.field;
  }
}

// Pins the default values as literals, since the equality test below only compares defaults with
// each other and would pass with wrong ones.
TEST(DeliveryPolicies, DefaultsAreThePolicyValues) {
  DDS_DurabilityQosPolicy d{};
  DDS_DurabilityQosPolicy_get_default(&d);
  EXPECT_EQ(d.kind, DDS_VOLATILE_DURABILITY_QOS);
  EXPECT_EQ(d.direct_communication, 1);
  DDS_DurabilityServiceQosPolicy s{};
  // A stale value that get_default has to overwrite: the depth must read 1 below, not 9.
  s.history_depth = 9;
  DDS_DurabilityServiceQosPolicy_get_default(&s);
  EXPECT_EQ(s.service_cleanup_delay.sec, 0);
  EXPECT_EQ(s.service_cleanup_delay.nanosec, 0u);
  EXPECT_EQ(s.history_kind, DDS_KEEP_LAST_HISTORY_QOS);
  EXPECT_EQ(s.history_depth, 1);
  // -1 is the unlimited marker for these counts; the saved XML writes it as LENGTH_UNLIMITED.
  EXPECT_EQ(s.max_samples, -1);
  EXPECT_EQ(s.max_instances, -1);
  EXPECT_EQ(s.max_samples_per_instance, -1);
  DDS_ReliabilityQosPolicy r{};
  DDS_ReliabilityQosPolicy_get_default(&r);
  EXPECT_EQ(r.kind, DDS_BEST_EFFORT_RELIABILITY_QOS);
  EXPECT_EQ(r.max_blocking_time.sec, 0);
  // 100000000 ns is 100 ms, the default time a write may block.
  EXPECT_EQ(r.max_blocking_time.nanosec, 100000000u);
  EXPECT_EQ(r.acknowledgment_kind, DDS_PROTOCOL_ACKNOWLEDGMENT_MODE);
  DDS_HistoryQosPolicy h{};
  DDS_HistoryQosPolicy_get_default(&h);
  EXPECT_EQ(h.kind, DDS_KEEP_LAST_HISTORY_QOS);
  EXPECT_EQ(h.depth, 1);
  EXPECT_EQ(h.refilter, DDS_NONE_REFILTER_QOS);
  DDS_ResourceLimitsQosPolicy l{};
  DDS_ResourceLimitsQosPolicy_get_default(&l);
  EXPECT_EQ(l.max_samples, -1);
  EXPECT_EQ(l.max_instances, -1);
  EXPECT_EQ(l.max_samples_per_instance, -1);
  EXPECT_EQ(l.initial_samples, 32);
  EXPECT_EQ(l.initial_instances, 32);
  EXPECT_EQ(l.instance_hash_buckets, 1);
  DDS_DestinationOrderQosPolicy o{};
  DDS_DestinationOrderQosPolicy_get_default(&o);
  EXPECT_EQ(o.kind, DDS_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS);
  EXPECT_EQ(o.scope, DDS_INSTANCE_SCOPE_DESTINATIONORDER_QOS);
  EXPECT_EQ(o.source_timestamp_tolerance.sec, 30);
  EXPECT_EQ(o.source_timestamp_tolerance.nanosec, 0u);
}

// Each lambda assigns a value that differs from the default pinned in the previous test, for
// example direct_communication 0 against 1.
TEST(DeliveryPolicies, EqualityLooksAtEveryField) {
  expectEveryFieldCounts<DDS_DurabilityQosPolicy>(
      DDS_DurabilityQosPolicy_get_default, DDS_DurabilityQosPolicy_equals,
      {{"kind", [](auto &p) { p.kind = DDS_PERSISTENT_DURABILITY_QOS; }},
       {"direct_communication", [](auto &p) { p.direct_communication = 0; }}});
  // One nanosecond is enough to make the delays differ, so the comparison must look at both parts
  // of the duration and not at the seconds alone.
  expectEveryFieldCounts<DDS_DurabilityServiceQosPolicy>(
      DDS_DurabilityServiceQosPolicy_get_default, DDS_DurabilityServiceQosPolicy_equals,
      {{"service_cleanup_delay", [](auto &p) { p.service_cleanup_delay.nanosec = 1; }},
       {"history_kind", [](auto &p) { p.history_kind = DDS_KEEP_ALL_HISTORY_QOS; }},
       {"history_depth", [](auto &p) { p.history_depth = 2; }},
       {"max_samples", [](auto &p) { p.max_samples = 3; }},
       {"max_instances", [](auto &p) { p.max_instances = 4; }},
       {"max_samples_per_instance", [](auto &p) { p.max_samples_per_instance = 5; }}});
  expectEveryFieldCounts<DDS_ReliabilityQosPolicy>(
      DDS_ReliabilityQosPolicy_get_default, DDS_ReliabilityQosPolicy_equals,
      {{"kind", [](auto &p) { p.kind = DDS_RELIABLE_RELIABILITY_QOS; }},
       {"max_blocking_time", [](auto &p) { p.max_blocking_time.sec = 1; }},
       {"acknowledgment_kind", [](auto &p) { p.acknowledgment_kind = DDS_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE; }}});
  expectEveryFieldCounts<DDS_HistoryQosPolicy>(
      DDS_HistoryQosPolicy_get_default, DDS_HistoryQosPolicy_equals,
      {{"kind", [](auto &p) { p.kind = DDS_KEEP_ALL_HISTORY_QOS; }},
       {"depth", [](auto &p) { p.depth = 7; }},
       {"refilter", [](auto &p) { p.refilter = DDS_ON_DEMAND_REFILTER_QOS; }}});
  // The first five fields can all be set to 1, because their defaults are -1 or 32. The bucket
  // count defaults to 1 already, so it takes 2 to be a change.
  expectEveryFieldCounts<DDS_ResourceLimitsQosPolicy>(
      DDS_ResourceLimitsQosPolicy_get_default, DDS_ResourceLimitsQosPolicy_equals,
      {{"max_samples", [](auto &p) { p.max_samples = 1; }},
       {"max_instances", [](auto &p) { p.max_instances = 1; }},
       {"max_samples_per_instance", [](auto &p) { p.max_samples_per_instance = 1; }},
       {"initial_samples", [](auto &p) { p.initial_samples = 1; }},
       {"initial_instances", [](auto &p) { p.initial_instances = 1; }},
       {"instance_hash_buckets", [](auto &p) { p.instance_hash_buckets = 2; }}});
  // Turns the default tolerance of 30 s into 30 s and 1 ns, the smallest difference a duration can
  // hold.
  expectEveryFieldCounts<DDS_DestinationOrderQosPolicy>(
      DDS_DestinationOrderQosPolicy_get_default, DDS_DestinationOrderQosPolicy_equals,
      {{"kind", [](auto &p) { p.kind = DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS; }},
       {"scope", [](auto &p) { p.scope = DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS; }},
       {"source_timestamp_tolerance", [](auto &p) { p.source_timestamp_tolerance.nanosec = 1; }}});
}

TEST(DeliveryPolicies, DurationsCompareAsDurations) {
  // Two spellings of infinite are one value.
  DDS_ReliabilityQosPolicy a{};
  DDS_ReliabilityQosPolicy_get_default(&a);
  // Copied after the defaults are filled in, so the two policies can differ in nothing but the
  // blocking time.
  DDS_ReliabilityQosPolicy b = a;
  // Here the seconds part alone says infinite, and in b the nanoseconds part alone does. Either
  // part makes the whole duration infinite, so the 5 seconds in b carry no weight. A comparison
  // part by part would call these unequal.
  a.max_blocking_time = {DDS_DURATION_INFINITE_SEC, 0u};
  b.max_blocking_time = {5, DDS_DURATION_INFINITE_NSEC};
  EXPECT_TRUE(DDS_ReliabilityQosPolicy_equals(&a, &b));
}

// ---------------------------------------------------------------------------------------------
// Consistency
// ---------------------------------------------------------------------------------------------
struct CheckRow {
  // Names the row in a failure message.
  const char *what;
  std::function<bool(ApiLogCapture &)> run;  // the check's result
  std::vector<std::string> lines;          // exactly these lines; none when accepted
};

// The expected result is not stored in the row but follows from its lines: no lines means the
// check must accept, and any line means it must refuse. This ties the two together, so a silent
// refusal and an accepted policy that still logs both fail.
void runChecks(const std::vector<CheckRow> &rows) {
  for (const CheckRow &row : rows) {
    // Created anew before the check runs, so that lines from an earlier row can't count towards
    // this one.
    ApiLogCapture log;
    const bool result = row.run(log);
    EXPECT_EQ(result, row.lines.empty()) << row.what;
    EXPECT_EQ(log.all(), row.lines) << row.what;
  }
}

// Fills the policy by position, in the order of its members: the three maxima, then the two
// initial counts, then the buckets. All parameters share one type, so swapped arguments still
// compile.
DDS_ResourceLimitsQosPolicy limits(DDS_Long maxSamples, DDS_Long maxInstances, DDS_Long perInstance,
                                   DDS_Long initialSamples, DDS_Long initialInstances, DDS_Long buckets) {
  return {maxSamples, maxInstances, perInstance, initialSamples, initialInstances, buckets};
}

// Boundary rows for the range of each field and for the rules between two fields. A rejected row
// expects exactly one line, which names the field or the pair at fault.
TEST(DeliveryPolicies, ResourceLimitRules) {
  // The two prefixes differ in "policy" and "policies": the first goes before one field that is
  // out of range, the second before two fields that contradict each other.
  const std::string single = "DDS_ResourceLimitsQosPolicy_is_consistentI:inconsistent QoS policy: ";
  const std::string pair = "DDS_ResourceLimitsQosPolicy_is_consistentI:inconsistent QoS policies: ";
  auto check = [](DDS_ResourceLimitsQosPolicy l) {
    // The policy is captured by value because the lambda runs later, inside runChecks, when the
    // parameter l is gone.
    return [l](ApiLogCapture &) { return DDS_ResourceLimitsQosPolicy_is_consistentI(&l) != 0; };
  };
  // The maxima accept -1 or a value from 1 to their limit: 100000000 samples pass and 100000001 do
  // not. Unlimited counts as larger than any number, so 20 per instance under max_samples -1
  // passes while 41 under 40 is refused. The initial counts have no unlimited form. With
  // max_samples 0 the initial 32 is also above the maximum, yet one line is expected, so checking
  // ends at the first broken rule. The row with 40 keeps its maximum above the initial 32 so that
  // the per-instance rule is the one that trips.
  runChecks({
      {"defaults", check(limits(-1, -1, -1, 32, 32, 1)), {}},
      {"upper ends", check(limits(100000000, 1000000, 100000000, 100000000, 1000000, 1000000)), {}},
      {"max_samples 0", check(limits(0, -1, -1, 32, 32, 1)), {single + "max_samples\n"}},
      {"max_samples above", check(limits(100000001, -1, -1, 32, 32, 1)), {single + "max_samples\n"}},
      {"max_instances 0", check(limits(-1, 0, -1, 32, 32, 1)), {single + "max_instances\n"}},
      {"max_instances above", check(limits(-1, 1000001, -1, 32, 32, 1)), {single + "max_instances\n"}},
      {"per instance 0", check(limits(-1, -1, 0, 32, 32, 1)), {single + "max_samples_per_instance\n"}},
      {"per instance over max", check(limits(40, -1, 41, 32, 32, 1)),
       {pair + "max_samples and max_samples_per_instance\n"}},
      {"per instance over unlimited max", check(limits(-1, -1, 20, 32, 32, 1)), {}},
      {"initial_samples -1", check(limits(-1, -1, -1, -1, 32, 1)), {single + "initial_samples\n"}},
      {"initial over max", check(limits(10, -1, -1, 32, 32, 1)), {pair + "max_samples and initial_samples\n"}},
      {"initial_instances 0", check(limits(-1, -1, -1, 32, 0, 1)), {single + "initial_instances\n"}},
      {"initial instances over max", check(limits(-1, 10, -1, 32, 32, 1)),
       {pair + "max_instances and initial_instances\n"}},
      {"buckets -1", check(limits(-1, -1, -1, 32, 32, -1)), {}},
      {"buckets 0", check(limits(-1, -1, -1, 32, 32, 0)), {single + "instance_hash_buckets\n"}},
  });
}

// Three separate checks share one table. The small factories below turn a row's numbers into a
// call, with the fields that don't matter to the row held at valid values.
TEST(DeliveryPolicies, HistoryReliabilityAndLimitsAgainstHistory) {
  auto history = [](DDS_Long depth) {
    return [depth](ApiLogCapture &) {
      DDS_HistoryQosPolicy h{DDS_KEEP_LAST_HISTORY_QOS, depth, DDS_NONE_REFILTER_QOS};
      return DDS_HistoryQosPolicy_is_consistentI(&h) != 0;
    };
  };
  auto reliability = [](DDS_ReliabilityQosPolicyKind kind, DDS_Duration_t blocking, DDS_AcknowledgmentModeKind ack) {
    // Captures by copy, since the factory's parameters end with the call and the check runs
    // afterwards.
    return [=](ApiLogCapture &) {
      DDS_ReliabilityQosPolicy r{kind, blocking, ack};
      return DDS_ReliabilityQosPolicy_is_consistentI(&r) != 0;
    };
  };
  auto againstHistory = [](DDS_Long maxSamples, DDS_Long perInstance, DDS_HistoryQosPolicyKind kind, DDS_Long depth) {
    return [=](ApiLogCapture &) {
      // The initial counts stay at 32 even where maxSamples is 4. The limits alone would break
      // their own rule there, but the check against history looks at depth and reports just that.
      DDS_ResourceLimitsQosPolicy l = limits(maxSamples, -1, perInstance, 32, 32, 1);
      DDS_HistoryQosPolicy h{kind, depth, DDS_NONE_REFILTER_QOS};
      return DDS_ResourceLimitsQosPolicy_is_consistent_w_historyI(&l, &h) != 0;
    };
  };
  const std::string hist = "DDS_HistoryQosPolicy_is_consistentI:inconsistent QoS policy: depth\n";
  // Cut off inside the word, so that a row can finish it as "y: " for one field or "ies: " for
  // two.
  const std::string rel = "DDS_ReliabilityQosPolicy_is_consistentI:inconsistent QoS polic";
  const std::string w = "DDS_ResourceLimitsQosPolicy_is_consistent_w_historyI:inconsistent QoS policies: history.depth and ";
  // Depth runs from 1 to 100000000. Blocking time may be infinite or at most 365 days: 365 * 86400
  // = 31536000 s passes, and one nanosecond more is refused. Application acknowledgment needs
  // reliable delivery. Against history, the per-instance limit must be at least the depth, so 5
  // against 5 passes and 1 against 5 fails, under keep-all too. When that limit is unlimited,
  // max_samples takes its place: 4 is below 5 and fails. With both unlimited any depth fits.
  runChecks({
      {"depth 0", history(0), {hist}},
      {"depth 1", history(1), {}},
      {"depth 100000000", history(100000000), {}},
      {"depth 100000001", history(100000001), {hist}},
      {"best effort, protocol ack", reliability(DDS_BEST_EFFORT_RELIABILITY_QOS, {0, 0u}, DDS_PROTOCOL_ACKNOWLEDGMENT_MODE), {}},
      {"best effort, application ack",
       reliability(DDS_BEST_EFFORT_RELIABILITY_QOS, {0, 0u}, DDS_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE),
       {rel + "ies: reliability.kind and reliability.acknowledgmentKind\n"}},
      {"reliable, application ack",
       reliability(DDS_RELIABLE_RELIABILITY_QOS, {0, 0u}, DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE), {}},
      {"blocking infinite", reliability(DDS_RELIABLE_RELIABILITY_QOS, DDS_DURATION_INFINITE, DDS_PROTOCOL_ACKNOWLEDGMENT_MODE), {}},
      {"blocking a year", reliability(DDS_RELIABLE_RELIABILITY_QOS, {31536000, 0u}, DDS_PROTOCOL_ACKNOWLEDGMENT_MODE), {}},
      {"blocking a year and 1 ns",
       reliability(DDS_RELIABLE_RELIABILITY_QOS, {31536000, 1u}, DDS_PROTOCOL_ACKNOWLEDGMENT_MODE),
       {rel + "y: max_blocking_time\n"}},
      {"blocking negative", reliability(DDS_RELIABLE_RELIABILITY_QOS, {-2, 0u}, DDS_PROTOCOL_ACKNOWLEDGMENT_MODE),
       {rel + "y: max_blocking_time\n"}},
      {"per instance 1 vs depth 5", againstHistory(-1, 1, DDS_KEEP_LAST_HISTORY_QOS, 5),
       {w + "resource_limits.max_samples_per_instance\n"}},
      {"also under keep all", againstHistory(-1, 1, DDS_KEEP_ALL_HISTORY_QOS, 5),
       {w + "resource_limits.max_samples_per_instance\n"}},
      {"per instance 5 vs depth 5", againstHistory(-1, 5, DDS_KEEP_LAST_HISTORY_QOS, 5), {}},
      {"max 4 vs depth 5, per instance unlimited", againstHistory(4, -1, DDS_KEEP_LAST_HISTORY_QOS, 5),
       {w + "resource_limits.max_samples (max_samples_per_instance is unlimited)\n"}},
      {"both unlimited", againstHistory(-1, -1, DDS_KEEP_LAST_HISTORY_QOS, 5), {}},
  });
}

// ---------------------------------------------------------------------------------------------
// XML output
// ---------------------------------------------------------------------------------------------
TEST(DeliveryPolicies, SavedFragments) {
  // The saved text is compared whole, so tag order, four-space indentation and the final newline
  // are all part of the expectation. The null second argument means there is no base to compare
  // with.
  DDS_DurabilityQosPolicy d{DDS_TRANSIENT_LOCAL_DURABILITY_QOS, 0};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_DurabilityQosPolicy_save(&d, nullptr, c); }),
            "<durability>\n    <kind>TRANSIENT_LOCAL_DURABILITY_QOS</kind>\n"
            "    <direct_communication>false</direct_communication>\n</durability>\n");
  // A base of the same kind leaves the kind out.
  DDS_DurabilityQosPolicy sameKind{DDS_TRANSIENT_LOCAL_DURABILITY_QOS, 1};
  // direct_communication stays because the base holds 1 and the policy 0. Elements are dropped one
  // at a time, not the fragment as a whole.
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_DurabilityQosPolicy_save(&d, &sameKind, c); }),
            "<durability>\n    <direct_communication>false</direct_communication>\n</durability>\n");

  // The cleanup delay of 9 s and 9 ns is set to show that it is not saved: the expected fragment
  // starts at history_kind even though there is no base.
  DDS_DurabilityServiceQosPolicy s{{9, 9u}, DDS_KEEP_ALL_HISTORY_QOS, 4, 100, -1, 20};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_DurabilityServiceQosPolicy_save(&s, nullptr, c); }),
            "<durability_service>\n    <history_kind>KEEP_ALL_HISTORY_QOS</history_kind>\n"
            "    <history_depth>4</history_depth>\n    <max_samples>100</max_samples>\n"
            "    <max_instances>LENGTH_UNLIMITED</max_instances>\n"
            "    <max_samples_per_instance>20</max_samples_per_instance>\n</durability_service>\n");

  // The blocking time becomes a nested element, one indentation level deeper than its neighbours.
  DDS_ReliabilityQosPolicy r{DDS_RELIABLE_RELIABILITY_QOS, {1, 2u}, DDS_APPLICATION_ORDERED_ACKNOWLEDGMENT_MODE};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_ReliabilityQosPolicy_save(&r, nullptr, c); }),
            "<reliability>\n    <kind>RELIABLE_RELIABILITY_QOS</kind>\n    <max_blocking_time>\n"
            "        <sec>1</sec>\n        <nanosec>2</nanosec>\n    </max_blocking_time>\n"
            "    <acknowledgment_kind>APPLICATION_ORDERED_ACKNOWLEDGMENT_MODE</acknowledgment_kind>\n"
            "</reliability>\n");

  DDS_HistoryQosPolicy h{DDS_KEEP_LAST_HISTORY_QOS, 6, DDS_ALL_REFILTER_QOS};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_HistoryQosPolicy_save(&h, nullptr, c); }),
            "<history>\n    <kind>KEEP_LAST_HISTORY_QOS</kind>\n    <depth>6</depth>\n"
            "    <refilter>ALL_REFILTER_QOS</refilter>\n</history>\n");

  // The same -1 is written in two ways: as LENGTH_UNLIMITED for the maxima, and as the plain
  // number for instance_hash_buckets.
  DDS_ResourceLimitsQosPolicy l = limits(-1, 7, -1, 3, 2, -1);
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_ResourceLimitsQosPolicy_save(&l, nullptr, c); }),
            "<resource_limits>\n    <max_samples>LENGTH_UNLIMITED</max_samples>\n"
            "    <max_instances>7</max_instances>\n"
            "    <max_samples_per_instance>LENGTH_UNLIMITED</max_samples_per_instance>\n"
            "    <initial_samples>3</initial_samples>\n    <initial_instances>2</initial_instances>\n"
            "    <instance_hash_buckets>-1</instance_hash_buckets>\n</resource_limits>\n");

  // An infinite duration is written with a name for each part instead of two large numbers.
  DDS_DestinationOrderQosPolicy o{DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS, DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS,
                                  DDS_DURATION_INFINITE};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_DestinationOrderQosPolicy_save(&o, nullptr, c); }),
            "<destination_order>\n    <kind>BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS</kind>\n"
            "    <scope>TOPIC_SCOPE_DESTINATIONORDER_QOS</scope>\n    <source_timestamp_tolerance>\n"
            "        <sec>DURATION_INFINITE_SEC</sec>\n        <nanosec>DURATION_INFINITE_NSEC</nanosec>\n"
            "    </source_timestamp_tolerance>\n</destination_order>\n");
}

// A kind without a name in its table can't be written, so the save logs one line with the entity
// and field and marks the context as failed. That mark then holds for later saves into the same
// context.
TEST(DeliveryPolicies, AKindOutsideItsTableStopsTheSave) {
  struct Row {
    const char *what;
    // Captures the policies below by reference; they live until the end of the test, longer than
    // the rows.
    std::function<void(QEXXMLSaveContext *)> save;
    const char *line;
  };
  // One field is out of range in each policy and the others are valid, so the logged field name
  // can be pinned. The bad values lie just past the end of a table, such as 3 after the three
  // refilter kinds, or just before its start, as with -1 for durability.
  DDS_HistoryQosPolicy h{DDS_KEEP_LAST_HISTORY_QOS, 1, static_cast<DDS_RefilterQosPolicyKind>(3)};
  DDS_ReliabilityQosPolicy r{DDS_RELIABLE_RELIABILITY_QOS, {0, 0u}, static_cast<DDS_AcknowledgmentModeKind>(4)};
  DDS_DurabilityQosPolicy d{static_cast<DDS_DurabilityQosPolicyKind>(-1), 1};
  DDS_DestinationOrderQosPolicy o{DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS,
                                  static_cast<DDS_DestinationOrderQosPolicyScopeKind>(2), {0, 0u}};
  const Row rows[] = {
      {"history refilter", [&](QEXXMLSaveContext *c) { DDS_HistoryQosPolicy_save(&h, nullptr, c); },
       "DDS_HistoryQosPolicy_save:found inconsistent entity history, field refilter\n"},
      {"reliability acknowledgment", [&](QEXXMLSaveContext *c) { DDS_ReliabilityQosPolicy_save(&r, nullptr, c); },
       "DDS_ReliabilityQosPolicy_save:found inconsistent entity reliability, field acknowledgment_kind\n"},
      {"durability kind", [&](QEXXMLSaveContext *c) { DDS_DurabilityQosPolicy_save(&d, nullptr, c); },
       "DDS_DurabilityQosPolicy_save:found inconsistent entity durability, field kind\n"},
      {"destination order scope", [&](QEXXMLSaveContext *c) { DDS_DestinationOrderQosPolicy_save(&o, nullptr, c); },
       "DDS_DestinationOrderQosPolicy_save:found inconsistent entity destination_order, field scope\n"},
  };
  for (const Row &row : rows) {
    ApiLogCapture log;
    // A new context for each row, because the failure mark of the previous row would stop this
    // save before it reached its bad field.
    QEXXMLSaveContext c;
    QEXXMLSaveContext_initialize(&c);
    row.save(&c);
    EXPECT_NE(c.failed, 0) << row.what;
    EXPECT_EQ(log.all(), std::vector<std::string>{row.line}) << row.what;
    // Compared with the length at this point and not with zero, since text may already have been
    // written before the bad field was reached.
    const uint32_t before = c.length;
    DDS_HistoryQosPolicy good{};
    DDS_HistoryQosPolicy_get_default(&good);
    // A valid policy adds nothing to a failed context, so a run of saves can be checked once at
    // the end through the failed mark.
    DDS_HistoryQosPolicy_save(&good, nullptr, &c);
    EXPECT_EQ(c.length, before) << row.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------
TEST(DeliveryPolicies, ReliabilityThroughBothForms) {
  // 3.5 s is used because half a second has an exact binary fraction, which gives a literal to
  // compare with below.
  const DDS_ReliabilityQosPolicy in{DDS_RELIABLE_RELIABILITY_QOS, {3, 500000000u},
                                    DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE};
  // The conversion functions have one name for two destination types. The type of this argument
  // selects the topic form here and the endpoint form further down.
  PRESReliabilityQosPolicy topic{};
  ASSERT_EQ(DDS_ReliabilityQosPolicy_to_presentation_qos_policy(&in, &topic), DDS_RETCODE_OK);
  EXPECT_EQ(topic.kind, 2);
  EXPECT_EQ(topic.maxBlockingTime.sec, 3);
  QEXNtpTime blocking{};
  DDS_Duration_to_ntp_time(&in.max_blocking_time, &blocking);
  // The policy conversion must agree exactly with the shared duration conversion, whatever
  // rounding that uses.
  EXPECT_EQ(topic.maxBlockingTime.frac, blocking.frac);
  // The fraction counts units of 2^-32 s, so 0.5 s is 0x80000000. One unit either way is allowed
  // for rounding.
  EXPECT_NEAR(topic.maxBlockingTime.frac, 0x80000000u, 1u);
  EXPECT_EQ(topic.acknowledgmentKind, 3);
  DDS_ReliabilityQosPolicy back{};
  ASSERT_EQ(DDS_ReliabilityQosPolicy_from_presentation_qos_policy(&back, &topic), DDS_RETCODE_OK);
  // The way back must restore exactly 500000000 ns, even if the stored fraction is one unit off.
  EXPECT_TRUE(DDS_ReliabilityQosPolicy_equals(&in, &back));

  PRESEndpointReliabilityQosPolicy endpoint{};
  // The policy has no value for these two words, so the conversion must leave them alone. Two
  // different markers also reveal a write that puts one into the other.
  endpoint.carriedWord = kSentinel;
  endpoint.maxSamples = kSentinel + 1;
  ASSERT_EQ(DDS_ReliabilityQosPolicy_to_presentation_qos_policy(&in, &endpoint), DDS_RETCODE_OK);
  EXPECT_EQ(endpoint.kind, 2);
  EXPECT_EQ(endpoint.acknowledgmentKind, 3);
  EXPECT_EQ(endpoint.carriedWord, kSentinel);
  EXPECT_EQ(endpoint.maxSamples, kSentinel + 1);
  DDS_ReliabilityQosPolicy back2{};
  ASSERT_EQ(DDS_ReliabilityQosPolicy_from_presentation_qos_policy(&back2, &endpoint), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_ReliabilityQosPolicy_equals(&in, &back2));
}

TEST(DeliveryPolicies, ReliabilityRefusesUnknownValuesInOrder) {
  ApiLogCapture log;
  // The kind 0 is unknown, while the blocking time and acknowledgment mode are valid. This shows
  // which fields are still converted when the kind is refused.
  PRESReliabilityQosPolicy bad{0, {1, 0u}, 1};
  // The time and mode start out different from what the source converts to, so a change in them
  // proves a write.
  DDS_ReliabilityQosPolicy out{DDS_RELIABLE_RELIABILITY_QOS, {0, 0u}, DDS_PROTOCOL_ACKNOWLEDGMENT_MODE};
  EXPECT_EQ(DDS_ReliabilityQosPolicy_from_presentation_qos_policy(&out, &bad), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.all(), std::vector<std::string>{
                           "DDS_ReliabilityQosPolicy_from_presentation_reliability_kind:ERROR: Bad parameter: src\n"});
  EXPECT_EQ(out.max_blocking_time.sec, 1);  // converted before the kind
  // A refused conversion is not undone: the mode has already been replaced, so a caller can't rely
  // on the destination being unchanged after BAD_PARAMETER.
  EXPECT_EQ(out.acknowledgment_kind, DDS_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE);
  EXPECT_EQ(out.kind, DDS_RELIABLE_RELIABILITY_QOS);  // untouched
  log.clear();
  // A bad acknowledgment mode stops before the kind.
  DDS_ReliabilityQosPolicy in{static_cast<DDS_ReliabilityQosPolicyKind>(7), {0, 0u},
                              static_cast<DDS_AcknowledgmentModeKind>(9)};
  // Both kind 7 and mode 9 are invalid in the source. The markers show that neither word is
  // written once the mode has been refused.
  PRESReliabilityQosPolicy twin{kSentinel, {0, 0u}, kSentinel};
  EXPECT_EQ(DDS_ReliabilityQosPolicy_to_presentation_qos_policy(&in, &twin), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(twin.kind, kSentinel);
  EXPECT_EQ(twin.acknowledgmentKind, kSentinel);
  EXPECT_EQ(log.count("DDS_ReliabilityQosPolicy_to_presentation_appack_mode_kind:ERROR: Bad parameter: self"), 1);
}

TEST(DeliveryPolicies, ResourceLimitsThroughBothFormsKeepTheIncrements) {
  // Six different numbers, so that a value landing in the wrong field shows up.
  const DDS_ResourceLimitsQosPolicy in = limits(1000, 200, 50, 11, 12, 13);
  // All eight words start marked: six must be overwritten, and the two increments, which the
  // policy doesn't have, must survive.
  PRESResourceLimitsQosPolicy endpoint{kSentinel, kSentinel, kSentinel, kSentinel,
                                       kSentinel, kSentinel, kSentinel, kSentinel};
  EXPECT_EQ(DDS_ResourceLimitsQosPolicy_to_presentation_qos_policy(&in, &endpoint), DDS_RETCODE_OK);
  EXPECT_EQ(endpoint.initialSamples, 11);
  EXPECT_EQ(endpoint.maxSamples, 1000);
  EXPECT_EQ(endpoint.sampleIncrement, kSentinel);
  EXPECT_EQ(endpoint.initialInstances, 12);
  EXPECT_EQ(endpoint.maxInstances, 200);
  EXPECT_EQ(endpoint.instanceIncrement, kSentinel);
  EXPECT_EQ(endpoint.maxSamplesPerInstance, 50);
  EXPECT_EQ(endpoint.instanceHashBuckets, 13);
  DDS_ResourceLimitsQosPolicy back{};
  EXPECT_EQ(DDS_ResourceLimitsQosPolicy_from_presentation_qos_policy(&back, &endpoint), DDS_RETCODE_OK);
  // The increments still hold the marker at this point, and the way back ignores them.
  EXPECT_TRUE(DDS_ResourceLimitsQosPolicy_equals(&in, &back));

  // The topic form groups the same words into one triple for samples and one for instances,
  // followed by the two single counts.
  PRESTopicResourceLimitsQosPolicy topic{{kSentinel, kSentinel, kSentinel}, {kSentinel, kSentinel, kSentinel},
                                         kSentinel, kSentinel};
  EXPECT_EQ(DDS_ResourceLimitsQosPolicy_to_presentation_qos_policy(&in, &topic), DDS_RETCODE_OK);
  EXPECT_EQ(topic.sampleCount.initial, 11);
  EXPECT_EQ(topic.sampleCount.maximal, 1000);
  EXPECT_EQ(topic.sampleCount.increment, kSentinel);
  EXPECT_EQ(topic.instanceCount.initial, 12);
  EXPECT_EQ(topic.instanceCount.maximal, 200);
  EXPECT_EQ(topic.instanceCount.increment, kSentinel);
  EXPECT_EQ(topic.maxSamplesPerInstance, 50);
  EXPECT_EQ(topic.instanceHashBuckets, 13);
  DDS_ResourceLimitsQosPolicy back2{};
  EXPECT_EQ(DDS_ResourceLimitsQosPolicy_from_presentation_qos_policy(&back2, &topic), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_ResourceLimitsQosPolicy_equals(&in, &back2));
}

TEST(DeliveryPolicies, DurabilityServiceThroughBothForms) {
  // 2.25 s gives the fraction 0.25 * 2^32 = 0x40000000, checked below with one unit of tolerance.
  const DDS_DurabilityServiceQosPolicy in{{2, 250000000u}, DDS_KEEP_ALL_HISTORY_QOS, 8, 300, 30, 10};
  PRESDurabilityServiceQosPolicy endpoint{};
  // The endpoint form nests a full history and full resource limits, which hold more than this
  // policy does. The refilter and the initial counts, increments and buckets have no source here,
  // so they are marked beforehand.
  endpoint.history.refilter = kSentinel;
  endpoint.resourceLimits = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
  ASSERT_EQ(DDS_DurabilityServiceQosPolicy_to_presentation_qos_policy(&in, &endpoint), DDS_RETCODE_OK);
  EXPECT_EQ(endpoint.serviceCleanupDelay.sec, 2);
  EXPECT_NEAR(endpoint.serviceCleanupDelay.frac, 0x40000000u, 1u);
  EXPECT_EQ(endpoint.history.kind, 1);
  EXPECT_EQ(endpoint.history.depth, 8);
  EXPECT_EQ(endpoint.history.refilter, kSentinel);
  EXPECT_EQ(endpoint.resourceLimits.maxSamples, 300);
  EXPECT_EQ(endpoint.resourceLimits.maxInstances, 30);
  EXPECT_EQ(endpoint.resourceLimits.maxSamplesPerInstance, 10);
  // Unlike the conversion of the resource limits policy itself, this one must leave the initial
  // counts and the buckets alone and write the three maxima only.
  EXPECT_EQ(endpoint.resourceLimits.initialSamples, kSentinel);
  EXPECT_EQ(endpoint.resourceLimits.initialInstances, kSentinel);
  EXPECT_EQ(endpoint.resourceLimits.instanceHashBuckets, kSentinel);
  DDS_DurabilityServiceQosPolicy back{};
  ASSERT_EQ(DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(&back, &endpoint), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DurabilityServiceQosPolicy_equals(&in, &back));

  PRESTopicDurabilityServiceQosPolicy topic{};
  topic.resourceLimits = {{kSentinel, kSentinel, kSentinel}, {kSentinel, kSentinel, kSentinel}, kSentinel, kSentinel};
  ASSERT_EQ(DDS_DurabilityServiceQosPolicy_to_presentation_qos_policy(&in, &topic), DDS_RETCODE_OK);
  EXPECT_EQ(topic.resourceLimits.sampleCount.maximal, 300);
  EXPECT_EQ(topic.resourceLimits.instanceCount.maximal, 30);
  EXPECT_EQ(topic.resourceLimits.maxSamplesPerInstance, 10);
  EXPECT_EQ(topic.resourceLimits.sampleCount.initial, kSentinel);
  EXPECT_EQ(topic.resourceLimits.instanceHashBuckets, kSentinel);
  DDS_DurabilityServiceQosPolicy back2{};
  ASSERT_EQ(DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(&back2, &topic), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DurabilityServiceQosPolicy_equals(&in, &back2));

  // A bad history kind returns at once: the delay is converted, the counts are not.
  ApiLogCapture log;
  // Starts from the valid policy, so the history kind is the single reason for the refusal.
  DDS_DurabilityServiceQosPolicy bad = in;
  bad.history_kind = static_cast<DDS_HistoryQosPolicyKind>(5);
  PRESDurabilityServiceQosPolicy twin{};
  // Marks a count that would become 300 if the conversion went on past the bad kind.
  twin.resourceLimits.maxSamples = kSentinel;
  EXPECT_EQ(DDS_DurabilityServiceQosPolicy_to_presentation_qos_policy(&bad, &twin), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(twin.serviceCleanupDelay.sec, 2);
  EXPECT_EQ(twin.resourceLimits.maxSamples, kSentinel);
  EXPECT_EQ(log.all(), std::vector<std::string>{"HistoryQosPolicyKind_to_presentation_qos_policy_kind:ERROR: Bad "
                                                "parameter: history (unknown kind)\n"});
}

TEST(DeliveryPolicies, DurabilityHistoryAndDestinationOrderConversions) {
  DDS_DurabilityQosPolicy d{DDS_PERSISTENT_DURABILITY_QOS, 1};
  PRESDurabilityQosPolicy pd{};
  ASSERT_EQ(DDS_DurabilityQosPolicy_to_presentation_qos_policy(&d, &pd), DDS_RETCODE_OK);
  EXPECT_EQ(pd.kind, 3);
  EXPECT_EQ(pd.direct_communication, 1);
  // 0x100 is nonzero as a whole word but its low byte is 0, so the flag reads back as 0. A plain
  // test for nonzero would give 1.
  pd.direct_communication = 0x100;  // only the low byte comes back
  DDS_DurabilityQosPolicy db{};
  ASSERT_EQ(DDS_DurabilityQosPolicy_from_presentation_qos_policy(&db, &pd), DDS_RETCODE_OK);
  EXPECT_EQ(db.kind, DDS_PERSISTENT_DURABILITY_QOS);
  EXPECT_EQ(db.direct_communication, 0);

  // The refilter numbers change places for NONE and ALL.
  const DDS_RefilterQosPolicyKind refilters[] = {DDS_NONE_REFILTER_QOS, DDS_ALL_REFILTER_QOS,
                                                 DDS_ON_DEMAND_REFILTER_QOS};
  // Paired by index with the list above: NONE becomes 1, ALL becomes 0 and ON_DEMAND stays 2.
  // Copying the number straight across would pass for ON_DEMAND alone.
  const int32_t presentationRefilters[] = {1, 0, 2};
  for (int i = 0; i < 3; ++i) {
    // The depth changes with the index, 17 to 19, so each pass has its own value to carry through.
    DDS_HistoryQosPolicy h{DDS_KEEP_ALL_HISTORY_QOS, 17 + i, refilters[i]};
    PRESHistoryQosPolicy ph{};
    ASSERT_EQ(DDS_HistoryQosPolicy_to_presentation_qos_policy(&h, &ph), DDS_RETCODE_OK);
    EXPECT_EQ(ph.kind, 1);
    EXPECT_EQ(ph.depth, 17 + i);
    EXPECT_EQ(ph.refilter, presentationRefilters[i]);
    DDS_HistoryQosPolicy hb{};
    ASSERT_EQ(DDS_HistoryQosPolicy_from_presentation_qos_policy(&hb, &ph), DDS_RETCODE_OK);
    EXPECT_TRUE(DDS_HistoryQosPolicy_equals(&h, &hb));
  }
  {
    // A bad kind still converts the rest; a bad refilter fails silently.
    ApiLogCapture log;
    // Kind 9 is unknown, depth 4 is copied, and refilter 1 comes back as NONE through the swapped
    // numbering.
    PRESHistoryQosPolicy ph{9, 4, 1};
    DDS_HistoryQosPolicy hb{};
    EXPECT_EQ(DDS_HistoryQosPolicy_from_presentation_qos_policy(&hb, &ph), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(hb.depth, 4);
    EXPECT_EQ(hb.refilter, DDS_NONE_REFILTER_QOS);
    EXPECT_EQ(log.all().size(), 1u);
    // Drops the line from the bad kind, so the empty log below speaks for the refilter alone.
    log.clear();
    // Kind 0 is valid here and refilter 3 is not. The return code is the one sign of this failure,
    // so a caller that watches just the log would miss it.
    PRESHistoryQosPolicy pr{0, 4, 3};
    EXPECT_EQ(DDS_HistoryQosPolicy_from_presentation_qos_policy(&hb, &pr), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.all().empty());
  }

  DDS_DestinationOrderQosPolicy o{DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS, DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS,
                                  {4, 0u}};
  PRESDestinationOrderQosPolicy po{};
  ASSERT_EQ(DDS_DestinationOrderQosPolicy_to_presentation_qos_policy(&o, &po), DDS_RETCODE_OK);
  EXPECT_EQ(po.kind, 1);
  EXPECT_EQ(po.scope, 1);
  EXPECT_EQ(po.sourceTimestampTolerance.sec, 4);
  DDS_DestinationOrderQosPolicy ob{};
  ASSERT_EQ(DDS_DestinationOrderQosPolicy_from_presentation_qos_policy(&ob, &po), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DestinationOrderQosPolicy_equals(&o, &ob));
  // A scope of 7 gives 3, yet the tolerance is converted.
  ApiLogCapture log;
  o.scope = static_cast<DDS_DestinationOrderQosPolicyScopeKind>(7);
  o.source_timestamp_tolerance = {8, 0u};
  // The scope starts marked and the tolerance at zero, which separates what is written from what
  // is skipped: kind and tolerance change, scope keeps the marker.
  PRESDestinationOrderQosPolicy po2{kSentinel, kSentinel, {0, 0u}};
  EXPECT_EQ(DDS_DestinationOrderQosPolicy_to_presentation_qos_policy(&o, &po2), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(po2.kind, 1);
  EXPECT_EQ(po2.scope, kSentinel);
  EXPECT_EQ(po2.sourceTimestampTolerance.sec, 8);
  // The text is compared character by character, so "accesScope" has to stay spelled exactly as it
  // is logged.
  EXPECT_EQ(log.all(), std::vector<std::string>{"DDS_DestinationOrderQosPolicy_to_presentation_qos_policy:ERROR: Bad "
                                                "parameter: destination order (unknown accesScope)\n"});
}

}  // namespace
}  // namespace korvane::test
