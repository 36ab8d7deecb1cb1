// The timing, ownership and lifecycle policies: defaults, equality, the checks with their exact
// lines, the saved XML and the conversions, including the time-based filter's own arithmetic.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/qos/timing_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/saved_text.h"

namespace korvane::test {
namespace {

// A value no conversion here should produce, used to show that a field was left unwritten.
constexpr int32_t kSentinel = 0x5A5A5A5A;

// One policy check and its expected outcome. `line` is the complete log line with its newline, so
// a changed message text fails the test as well as a changed rule.
struct CheckRow {
  const char *what;
  std::function<bool()> run;
  const char *line;  // null when accepted
};

void runChecks(const std::vector<CheckRow> &rows) {
  for (const CheckRow &row : rows) {
    // The capture belongs to one row, so a line logged by an earlier row cannot satisfy or spoil a
    // later one.
    ApiLogCapture log;
    const bool result = row.run();
    EXPECT_EQ(result, row.line == nullptr) << row.what;
    if (row.line == nullptr) {
      EXPECT_TRUE(log.all().empty()) << row.what;
    } else {
      // The vector must match as a whole: a rejected policy logs exactly one line, even when more
      // than one of its values could be objected to.
      EXPECT_EQ(log.all(), std::vector<std::string>{row.line}) << row.what;
    }
  }
}

// The duration is captured by value and the policy is built only when the row runs, so the check
// happens while that row's log capture is active. The helpers below work the same way.
std::function<bool()> deadline(DDS_Duration_t d) {
  return [d] {
    DDS_DeadlineQosPolicy p{d};
    return DDS_DeadlineQosPolicy_is_consistentI(&p) != 0;
  };
}
std::function<bool()> lifespan(DDS_Duration_t d) {
  return [d] {
    DDS_LifespanQosPolicy p{d};
    return DDS_LifespanQosPolicy_is_consistentI(&p) != 0;
  };
}
std::function<bool()> filter(DDS_Duration_t d) {
  return [d] {
    DDS_TimeBasedFilterQosPolicy p{d};
    return DDS_TimeBasedFilterQosPolicy_is_consistentI(&p) != 0;
  };
}
std::function<bool()> strength(DDS_Long v) {
  return [v] {
    DDS_OwnershipStrengthQosPolicy p{v};
    return DDS_OwnershipStrengthQosPolicy_is_consistentI(&p) != 0;
  };
}
// `check` is handed through to the consistency function and decides whether the number of
// assertions is examined; the lease itself is examined either way.
std::function<bool()> liveliness(DDS_Duration_t lease, DDS_Long assertions, bool check) {
  return [=] {
    DDS_LivelinessQosPolicy p{DDS_AUTOMATIC_LIVELINESS_QOS, lease, assertions};
    return DDS_LivelinessQosPolicy_is_consistentI(&p, check) != 0;
  };
}
// All three arguments have the same type and are placed by position, so swapping two of them
// compiles and would only show as a wrong field name in the expected line.
std::function<bool()> readerLifecycle(DDS_Duration_t nowriter, DDS_Duration_t disposedSamples,
                                      DDS_Duration_t disposedInstances) {
  return [=] {
    DDS_ReaderDataLifecycleQosPolicy p{nowriter, disposedSamples, disposedInstances};
    return DDS_ReaderDataLifecycleQosPolicy_is_consistentI(&p) != 0;
  };
}

TEST(TimingPolicies, ConsistencyRules) {
  const DDS_Duration_t inf = DDS_DURATION_INFINITE;
  // 365 days of 86400 s are 31536000 s. That is the longest finite duration accepted in these
  // rows, and a single nanosecond more is refused.
  const DDS_Duration_t year = {31536000, 0u};
  const DDS_Duration_t yearAnd1 = {31536000, 1u};
  // Zero and infinity are treated differently by each policy. Deadline and lifespan refuse zero
  // and accept infinity, while the filter accepts zero and refuses infinity. In the reader
  // lifecycle the delay for disposed instances passes as zero or infinite but not as 10 s, whereas
  // the no-writer delay refuses zero.
  runChecks({
      {"deadline zero", deadline({0, 0u}), "DDS_DeadlineQosPolicy_is_consistentI:inconsistent QoS policy: period\n"},
      {"deadline 1 ns", deadline({0, 1u}), nullptr},
      {"deadline a year", deadline(year), nullptr},
      {"deadline past a year", deadline(yearAnd1),
       "DDS_DeadlineQosPolicy_is_consistentI:inconsistent QoS policy: period\n"},
      {"deadline infinite", deadline(inf), nullptr},
      {"lifespan zero", lifespan({0, 0u}), "DDS_LifespanQosPolicy_is_consistentI:inconsistent QoS policy: duration\n"},
      {"lifespan 1 ns", lifespan({0, 1u}), nullptr},
      {"lifespan infinite", lifespan(inf), nullptr},
      {"filter infinite", filter(inf),
       "DDS_TimeBasedFilterQosPolicy_is_consistentI:inconsistent QoS policy: minimum_separation\n"},
      {"filter a year", filter(year), nullptr},
      {"filter zero", filter({0, 0u}), nullptr},
      {"strength -1", strength(-1), "DDS_OwnershipStrengthQosPolicy_is_consistentI:inconsistent QoS policy: value\n"},
      {"strength 1000000", strength(1000000), nullptr},
      {"strength 1000001", strength(1000001),
       "DDS_OwnershipStrengthQosPolicy_is_consistentI:inconsistent QoS policy: value\n"},
      {"reader lifecycle disposed instances 10 s", readerLifecycle(inf, inf, {10, 0u}),
       "DDS_ReaderDataLifecycleQosPolicy_is_consistentI:inconsistent QoS policy: autopurge_disposed_instances_delay\n"},
      {"reader lifecycle disposed instances zero", readerLifecycle(inf, inf, {0, 0u}), nullptr},
      {"reader lifecycle all infinite", readerLifecycle(inf, inf, inf), nullptr},
      {"reader lifecycle no-writer zero", readerLifecycle({0, 0u}, inf, inf),
       "DDS_ReaderDataLifecycleQosPolicy_is_consistentI:inconsistent QoS policy: autopurge_nowriter_samples_delay\n"},
      {"reader lifecycle disposed samples past a year", readerLifecycle(inf, yearAnd1, inf),
       "DDS_ReaderDataLifecycleQosPolicy_is_consistentI:inconsistent QoS policy: autopurge_disposed_samples_delay\n"},
  });
}

TEST(TimingPolicies, LivelinessRateBoundary) {
  const char *range =
      "DDS_LivelinessQosPolicy_is_consistentI:inconsistent QoS policy: assertions_per_lease_duration is not in the "
      "range [2, 100000000]\n";
  const char *rate =
      "DDS_LivelinessQosPolicy_is_consistentI:inconsistent QoS policy: assertions_per_lease_duration is set to more "
      "than 1000000 assertions per second\n";
  // The quotient in the row names is the lease in units of 2^-32 s divided by the assertions:
  // 4294967296 / 1000000 gives 4294, which is still accepted, and / 2000000 gives 2147, which is
  // too fast. A zero lease gives 0 and so fails as a rate, not as a lease. The count's range is
  // settled first: 100000001 in one second also exceeds the rate but logs only the range line.
  // With the flag off, a zero lease with 1 assertion passes, while a lease past a year is still
  // refused.
  runChecks({
      {"1 s, 1000000 assertions (quotient 4294)", liveliness({1, 0u}, 1000000, true), nullptr},
      {"1 s, 2000000 assertions (quotient 2147)", liveliness({1, 0u}, 2000000, true), rate},
      {"1 s, 1 assertion", liveliness({1, 0u}, 1, true), range},
      {"1 s, 100000001 assertions", liveliness({1, 0u}, 100000001, true), range},
      {"65536 s, 2 assertions", liveliness({65536, 0u}, 2, true), nullptr},
      {"zero lease checked", liveliness({0, 0u}, 3, true), rate},
      {"zero lease unchecked", liveliness({0, 0u}, 1, false), nullptr},
      {"infinite lease", liveliness(DDS_DURATION_INFINITE, 100000000, true), nullptr},
      {"lease past a year", liveliness({31536000, 1u}, 3, false),
       "DDS_LivelinessQosPolicy_is_consistentI:inconsistent QoS policy: lease_duration\n"},
  });
}

TEST(TimingPolicies, DefaultsAndEquality) {
  DDS_LivelinessQosPolicy l{};
  DDS_LivelinessQosPolicy_get_default(&l);
  EXPECT_EQ(l.kind, DDS_AUTOMATIC_LIVELINESS_QOS);
  EXPECT_EQ(l.lease_duration.sec, DDS_DURATION_INFINITE_SEC);
  EXPECT_EQ(l.lease_duration.nanosec, DDS_DURATION_INFINITE_NSEC);
  EXPECT_EQ(l.assertions_per_lease_duration, 3);
  // Each comparison starts again from a copy of the defaults, so only one field differs at a time.
  DDS_LivelinessQosPolicy l2 = l;
  l2.assertions_per_lease_duration = 4;
  EXPECT_FALSE(DDS_LivelinessQosPolicy_equals(&l, &l2));
  l2 = l;
  l2.kind = DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS;
  EXPECT_FALSE(DDS_LivelinessQosPolicy_equals(&l, &l2));
  l2 = l;
  // The nanoseconds alone mark this as infinite, whatever the seconds say, so it equals the
  // default lease although the two differ member by member.
  l2.lease_duration = {5, DDS_DURATION_INFINITE_NSEC};  // another spelling of infinite
  EXPECT_TRUE(DDS_LivelinessQosPolicy_equals(&l, &l2));
  // Two nulls count as equal, and a null never equals a real policy here.
  EXPECT_TRUE(DDS_LivelinessQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_LivelinessQosPolicy_equals(&l, nullptr));

  DDS_PresentationQosPolicy p{};
  DDS_PresentationQosPolicy_get_default(&p);
  EXPECT_EQ(p.access_scope, DDS_INSTANCE_PRESENTATION_QOS);
  EXPECT_EQ(p.coherent_access, 0);
  EXPECT_EQ(p.ordered_access, 0);
  // Each pass changes one field of a fresh copy. A field left out of the comparison would make its
  // pass fail, and the field number is printed.
  for (int field = 0; field < 3; ++field) {
    DDS_PresentationQosPolicy q = p;
    if (field == 0) q.access_scope = DDS_GROUP_PRESENTATION_QOS;
    if (field == 1) q.coherent_access = 1;
    if (field == 2) q.ordered_access = 1;
    EXPECT_FALSE(DDS_PresentationQosPolicy_equals(&p, &q)) << field;
  }

  DDS_ReaderDataLifecycleQosPolicy r{};
  DDS_ReaderDataLifecycleQosPolicy_get_default(&r);
  EXPECT_EQ(r.autopurge_disposed_instances_delay.sec, DDS_DURATION_INFINITE_SEC);
  // Compared exactly: two spellings of infinite differ here.
  DDS_ReaderDataLifecycleQosPolicy r2 = r;
  // The nanoseconds keep their infinite value, the same spelling that the liveliness comparison
  // above accepts as equal.
  r2.autopurge_nowriter_samples_delay.sec = 5;
  EXPECT_FALSE(DDS_ReaderDataLifecycleQosPolicy_equals(&r, &r2));

  // The four duration numbers are all different, so a copy that mixed up the two delays would not
  // compare equal.
  const DDS_WriterDataLifecycleQosPolicy w{1, {2, 3u}, {4, 5u}};
  DDS_WriterDataLifecycleQosPolicy wc{};
  EXPECT_EQ(DDS_WriterDataLifecycleQosPolicy_copy(&wc, &w), &wc);
  EXPECT_TRUE(DDS_WriterDataLifecycleQosPolicy_equals(&w, &wc));
  // Changes the last member only, from 5 to 6 ns, to show that the comparison reaches the end of
  // the structure.
  wc.autopurge_disposed_instances_delay.nanosec = 6;
  EXPECT_FALSE(DDS_WriterDataLifecycleQosPolicy_equals(&w, &wc));

  const DDS_LatencyBudgetQosPolicy b{{7, 8u}};
  DDS_LatencyBudgetQosPolicy bc{};
  EXPECT_EQ(DDS_LatencyBudgetQosPolicy_copy(&bc, &b), &bc);
  EXPECT_TRUE(DDS_LatencyBudgetQosPolicy_equals(&b, &bc));

  // Starts at 1, and the strength below at 9, so that reading 0 proves the defaults were written.
  DDS_TopicProtocolQosPolicy t{1};
  DDS_TopicProtocolQosPolicy_get_default(&t);
  EXPECT_EQ(t.vendor_specific_entity, 0);
  DDS_OwnershipStrengthQosPolicy s{9};
  DDS_OwnershipStrengthQosPolicy_get_default(&s);
  EXPECT_EQ(s.value, 0);
}

TEST(TimingPolicies, SavedFragments) {
  DDS_LivelinessQosPolicy l{DDS_MANUAL_BY_PARTICIPANT_LIVELINESS_QOS, {10, 0u}, 4};
  // The expected text fixes the layout as well as the values: four spaces per level, one element
  // per line and a newline after the closing tag.
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_LivelinessQosPolicy_save(&l, nullptr, c); }),
            "<liveliness>\n    <kind>MANUAL_BY_PARTICIPANT_LIVELINESS_QOS</kind>\n    <lease_duration>\n"
            "        <sec>10</sec>\n        <nanosec>0</nanosec>\n    </lease_duration>\n"
            "    <assertions_per_lease_duration>4</assertions_per_lease_duration>\n</liveliness>\n");
  // Access scope is saved by name and the two flags as the words true and false, not as 1 and 0.
  DDS_PresentationQosPolicy p{DDS_TOPIC_PRESENTATION_QOS, 1, 0};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_PresentationQosPolicy_save(&p, nullptr, c); }),
            "<presentation>\n    <access_scope>TOPIC_PRESENTATION_QOS</access_scope>\n"
            "    <coherent_access>true</coherent_access>\n    <ordered_access>false</ordered_access>\n"
            "</presentation>\n");
  DDS_OwnershipStrengthQosPolicy s{12};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_OwnershipStrengthQosPolicy_save(&s, nullptr, c); }),
            "<ownership_strength>\n    <value>12</value>\n</ownership_strength>\n");
  DDS_EntityFactoryQosPolicy f{1};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_EntityFactoryQosPolicy_save(&f, nullptr, c); }),
            "<entity_factory>\n    <autoenable_created_entities>true</autoenable_created_entities>\n"
            "</entity_factory>\n");
  DDS_TimeBasedFilterQosPolicy t{{0, 5u}};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_TimeBasedFilterQosPolicy_save(&t, nullptr, c); }),
            "<time_based_filter>\n    <minimum_separation>\n        <sec>0</sec>\n        <nanosec>5</nanosec>\n"
            "    </minimum_separation>\n</time_based_filter>\n");
  // An infinite delay of the writer's lifecycle is left out.
  DDS_WriterDataLifecycleQosPolicy w{1, DDS_DURATION_INFINITE, {3, 0u}};
  // This save function takes the element's name as its first argument, unlike the others here. The
  // infinite delay for unregistered instances leaves no element behind, while the finite 3 s delay
  // is written.
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) {
              DDS_WriterDataLifecycleQosPolicy_save("writer_data_lifecycle", &w, nullptr, c);
            }),
            "<writer_data_lifecycle>\n"
            "    <autodispose_unregistered_instances>true</autodispose_unregistered_instances>\n"
            "    <autopurge_disposed_instances_delay>\n        <sec>3</sec>\n        <nanosec>0</nanosec>\n"
            "    </autopurge_disposed_instances_delay>\n</writer_data_lifecycle>\n");
  // Three different delays, so finding 2 s under the disposed-samples element shows that it was
  // not taken from a neighbouring field.
  DDS_ReaderDataLifecycleQosPolicy r{{1, 0u}, {2, 0u}, {0, 0u}};
  const std::string rs =
      savedText([&](QEXXMLSaveContext *c) { DDS_ReaderDataLifecycleQosPolicy_save(&r, nullptr, c); });
  EXPECT_TRUE(wellFormedInRoot(rs));
  EXPECT_NE(rs.find("<autopurge_disposed_samples_delay>\n        <sec>2</sec>"), std::string::npos);

  // The capture starts only here, so the exact comparison below concerns the failing save and not
  // the ones before it.
  ApiLogCapture log;
  QEXXMLSaveContext c;
  QEXXMLSaveContext_initialize(&c);
  // The four known scopes convert to 0 through 3, so 4 has no name to save.
  DDS_PresentationQosPolicy bad{static_cast<DDS_PresentationQosPolicyAccessScopeKind>(4), 0, 0};
  DDS_PresentationQosPolicy_save(&bad, nullptr, &c);
  // The failure is read from the context's flag; a caller has to look there after saving.
  EXPECT_NE(c.failed, 0);
  EXPECT_EQ(log.all(), std::vector<std::string>{
                           "DDS_PresentationQosPolicy_save:found inconsistent entity presentation, field access_scope\n"});
}

TEST(TimingPolicies, ConversionsKeepEveryField) {
  // Seconds and assertion count differ from each other and from zero, so a field that was dropped
  // or swapped cannot pass unnoticed.
  DDS_LivelinessQosPolicy l{DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS, {6, 0u}, 9};
  PRESLivelinessQosPolicy pl{};
  ASSERT_EQ(LivelinessQosPolicy_to_presentation_qos_policy(&l, &pl), DDS_RETCODE_OK);
  // Kinds are compared with plain numbers on the presentation side, which pins the mapping itself.
  // A round trip alone would also succeed if both directions used the same wrong number.
  EXPECT_EQ(pl.kind, 2);
  EXPECT_EQ(pl.leaseDuration.sec, 6);
  EXPECT_EQ(pl.assertionsPerLeaseDuration, 9);
  DDS_LivelinessQosPolicy lb{};
  ASSERT_EQ(LivelinessQosPolicy_from_presentation_qos_policy(&lb, &pl), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_LivelinessQosPolicy_equals(&l, &lb));

  DDS_PresentationQosPolicy p{DDS_HIGHEST_OFFERED_PRESENTATION_QOS, 1, 0};
  PRESPresentationQosPolicy pp{};
  ASSERT_EQ(PresentationQosPolicy_to_presentation_qos_policy(&p, &pp), DDS_RETCODE_OK);
  EXPECT_EQ(pp.accessScope, 3);
  EXPECT_EQ(pp.coherentAccess, 1);
  EXPECT_EQ(pp.orderedAccess, 0);
  DDS_PresentationQosPolicy pb{};
  ASSERT_EQ(PresentationQosPolicy_from_presentation_qos_policy(&pb, &pp), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_PresentationQosPolicy_equals(&p, &pb));

  DDS_OwnershipQosPolicy o{DDS_EXCLUSIVE_OWNERSHIP_QOS};
  PRESOwnershipQosPolicy po{};
  ASSERT_EQ(OwnershipQosPolicy_to_presentation_qos_policy(&o, &po), DDS_RETCODE_OK);
  EXPECT_EQ(po.kind, 1);

  // One finite and one infinite delay, to cover both branches of the duration conversion.
  const DDS_WriterDataLifecycleQosPolicy w{1, {2, 0u}, DDS_DURATION_INFINITE};
  PRESWriterDataLifecycleQosPolicy pw{};
  ASSERT_EQ(DDS_WriterDataLifecycleQosPolicy_to_presentation_qos_policy(&w, &pw), DDS_RETCODE_OK);
  EXPECT_EQ(pw.autodisposeUnregisteredInstances, 1);
  EXPECT_EQ(pw.autopurgeUnregisteredInstancesDelay.sec, 2);
  // An infinite delay becomes the largest value in both words. Both are checked because seconds
  // alone would not tell it from a long finite time.
  EXPECT_EQ(pw.autopurgeDisposedInstancesDelay.sec, QEX_NTP_TIME_SEC_MAX);
  EXPECT_EQ(pw.autopurgeDisposedInstancesDelay.frac, QEX_NTP_TIME_FRAC_MAX);

  // Whole seconds have a fraction of zero, so this round trip is exact and does not depend on
  // rounding.
  const DDS_ReaderDataLifecycleQosPolicy r{{1, 0u}, {2, 0u}, {3, 0u}};
  PRESReaderDataLifecycleQosPolicy pr{};
  ASSERT_EQ(DDS_ReaderDataLifecycleQosPolicy_to_presentation_qos_policy(&r, &pr), DDS_RETCODE_OK);
  DDS_ReaderDataLifecycleQosPolicy rb{};
  ASSERT_EQ(DDS_ReaderDataLifecycleQosPolicy_from_presentation_qos_policy(&rb, &pr), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_ReaderDataLifecycleQosPolicy_equals(&r, &rb));
}

TEST(TimingPolicies, UnknownKindsAreRefusedAfterTheOtherFields) {
  ApiLogCapture log;
  DDS_PresentationQosPolicy p{static_cast<DDS_PresentationQosPolicyAccessScopeKind>(4), 1, 1};
  // The scope starts at the sentinel and the two flags at 0, opposite to what is converted, so the
  // checks can tell a written field from an untouched one.
  PRESPresentationQosPolicy pp{kSentinel, 0, 0};
  EXPECT_EQ(PresentationQosPolicy_to_presentation_qos_policy(&p, &pp), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(pp.coherentAccess, 1);
  EXPECT_EQ(pp.orderedAccess, 1);
  // On a refused kind the destination keeps its previous scope, although the flags have already
  // been replaced. A caller that gets the error therefore holds a partly updated policy.
  EXPECT_EQ(pp.accessScope, kSentinel);
  EXPECT_EQ(log.all(), std::vector<std::string>{"PresentationQosPolicy_to_presentation_qos_policy:ERROR: Failed to "
                                                "set presentation (unknown kind)\n"});
  log.clear();
  // Kind 3 is one past the manual-by-topic value 2. The same order holds when reading: lease and
  // assertions arrive, then the kind is refused.
  PRESLivelinessQosPolicy pl{3, {4, 0u}, 5};
  DDS_LivelinessQosPolicy l{DDS_AUTOMATIC_LIVELINESS_QOS, {0, 0u}, 0};
  EXPECT_EQ(LivelinessQosPolicy_from_presentation_qos_policy(&l, &pl), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(l.lease_duration.sec, 4);
  EXPECT_EQ(l.assertions_per_lease_duration, 5);
  EXPECT_EQ(log.all(), std::vector<std::string>{"LivelinessQosPolicy_from_presentation_qos_policy:ERROR: Failed to "
                                                "get livliness (unknown kind)\n"});
  log.clear();
  PRESOwnershipQosPolicy po{2};
  // Starts at exclusive, the kind that converts to 1, so a fall back to some default on the
  // unknown value 2 would be noticed.
  DDS_OwnershipQosPolicy o{DDS_EXCLUSIVE_OWNERSHIP_QOS};
  EXPECT_EQ(OwnershipQosPolicy_from_presentation_qos_policy(&o, &po), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(o.kind, DDS_EXCLUSIVE_OWNERSHIP_QOS);
  EXPECT_EQ(log.count("ownership (unknown kind)"), 1);
}

// The time-based filter's conversions, both ways: carried seconds, the nearest fraction.
TEST(TimingPolicies, TimeBasedFilterRoundTrips) {
  // `back` is the expected result after both conversions, with the nanoseconds brought below one
  // second; its seconds are also expected in the intermediate form.
  struct Row {
    DDS_Duration_t in;
    DDS_Duration_t back;
  };
  // Rounding to the nearest matters in both directions. One nanosecond is about 4.29 units of
  // 2^-32 s and is stored as 4; converted back, 4 units are 0.93 ns, which truncation would turn
  // into 0. At the other end 999999999 ns must not round up into the next second. For the carry, 2
  // s and 4000000000 ns are 2 + 4 = 6 s with nothing left over.
  const Row rows[] = {
      {{0, 0u}, {0, 0u}},
      {{0, 1u}, {0, 1u}},
      {{0, 999999999u}, {0, 999999999u}},
      {{1, 500000000u}, {1, 500000000u}},
      {{31536000, 0u}, {31536000, 0u}},
      // Whole seconds held in the nanoseconds are carried, not lost to the fraction's width.
      {{0, 1500000000u}, {1, 500000000u}},
      {{2, 4000000000u}, {6, 0u}},
  };
  for (const Row &row : rows) {
    DDS_TimeBasedFilterQosPolicy f{row.in};
    PRESTimeBasedFilterQosPolicy pf{};
    ASSERT_EQ(DDS_TimeBasedFilterQosPolicy_to_presentation_qos_policy(&f, &pf), DDS_RETCODE_OK);
    // Checking the seconds between the two conversions shows that the carry happens on the way in
    // and is not repaired on the way back.
    EXPECT_EQ(pf.minimumSeparation.sec, row.back.sec) << row.in.sec << " s " << row.in.nanosec << " ns";
    DDS_TimeBasedFilterQosPolicy b{};
    ASSERT_EQ(DDS_TimeBasedFilterQosPolicy_from_presentation_qos_policy(&b, &pf), DDS_RETCODE_OK);
    EXPECT_EQ(b.minimum_separation.sec, row.back.sec) << row.in.sec << " s " << row.in.nanosec << " ns";
    EXPECT_EQ(b.minimum_separation.nanosec, row.back.nanosec) << row.in.sec << " s " << row.in.nanosec << " ns";
  }
  // Half a second is the fraction 2^31 exactly, 50 ms the nearest fraction 214748365.
  DDS_TimeBasedFilterQosPolicy half{{0, 1500000000u}};
  PRESTimeBasedFilterQosPolicy pf{};
  DDS_TimeBasedFilterQosPolicy_to_presentation_qos_policy(&half, &pf);
  EXPECT_EQ(pf.minimumSeparation.frac, 0x80000000u);
  // 0.05 * 2^32 is 214748364.8, so the expected 214748365 tells rounding from truncation, which
  // would give 214748364.
  DDS_TimeBasedFilterQosPolicy fifty{{0, 50000000u}};
  DDS_TimeBasedFilterQosPolicy_to_presentation_qos_policy(&fifty, &pf);
  EXPECT_EQ(pf.minimumSeparation.frac, 214748365u);
}

}  // namespace
}  // namespace korvane::test
