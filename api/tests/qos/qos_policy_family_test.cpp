// What every policy relies on: the policy slots, the duration bounds of the checks, the save
// steps with their refusal of an unknown enumerator, and the XML forms of durations and GUIDs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "api/qos/qos_policy.h"
#include "api/qos/qos_policy_id.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_time.h"

namespace {

using korvane::test::ApiLogCapture;

// One expected row of the identifier table. A -1 in either of the last two columns is also the
// answer the matching lookup must give, and in the presentation column it additionally means that
// the lookup writes one log line.
struct PolicyRow {
  int32_t id;
  const char *name;
  int32_t presentation;  // -1: none
  int32_t slot;          // -1: none
};

// The whole identifier table.
constexpr PolicyRow kPolicies[] = {
    {0, "Unknown", 0, -1},
    {1, "UserData", 1, 0},
    {2, "Durability", 2, 1},
    {3, "Presentation", 3, 2},
    {4, "Deadline", 4, 3},
    {5, "LatencyBudget", 5, 4},
    {6, "Ownership", 6, 5},
    {7, "OwnershipStrength", 7, 6},
    {8, "Liveliness", 8, 7},
    {9, "TimeBasedFilter", 9, 8},
    {10, "Partition", 10, 9},
    {11, "Reliability", 11, 10},
    {12, "DestinationOrder", 12, 11},
    {13, "History", 13, 12},
    {14, "ResourceLimits", 14, 13},
    {15, "EntityFactory", 16, 14},
    {16, "WriterDataLifecycle", 17, 15},
    {17, "ReaderDataLifecycle", 18, 16},
    {18, "TopicData", 19, 17},
    {19, "GroupData", 20, 18},
    {20, "TransportPriority", 22, 19},
    {21, "Lifespan", 23, 20},
    {22, "DurabilityService", 24, 21},
    {24, "TypeConsistencyEnforcement", 30, 58},
    {1000, "WireProtocol", -1, 22},
    {1001, "Discovery", -1, 23},
    {1003, "DataReaderResourceLimits", -1, 24},
    {1004, "DataWriterResourceLimits", -1, 25},
    {1005, "DataReaderProtocol", -1, 26},
    {1006, "DataWriterProtocol", -1, 27},
    {1007, "DomainParticipantResourceLimits", -1, 28},
    {1008, "Event", -1, 29},
    {1009, "Database", -1, 30},
    {1010, "ReceiverPool", -1, 31},
    {1011, "DiscoveryConfig", -1, 32},
    {1012, "ExclusiveArea", -1, 33},
    {1013, "UserObject", -1, 34},
    {1014, "SystemResourceLimits", -1, 35},
    {1015, "TransportSelection", -1, 36},
    {1016, "TransportUnicast", -1, 37},
    {1017, "TransportMulticast", -1, 38},
    {1018, "TransportBuiltin", -1, 39},
    {1019, "TypeSupport", -1, 40},
    {1020, "Property", -1, 41},
    {1021, "PublishMode", 25, 42},
    {1022, "AsynchronousPublisher", 21, 43},
    {1023, "EntityName", -1, 44},
    {1025, "Service", 26, 45},
    {1026, "Batch", 27, 46},
    {1027, "Profile", -1, 47},
    {1028, "LocatorFilter", -1, 48},
    {1029, "MultiChannel", -1, 49},
    {1030, "TransportEncapsulation", -1, 50},
    {1031, "PublisherProtocol", -1, 51},
    {1032, "SubscriberProtocol", -1, 52},
    {1033, "TopicProtocol", -1, 53},
    {1034, "DomainParticipantProtocol", -1, 54},
    {1035, "Availability", 29, 55},
    {1036, "TransportMulticastMapping", -1, 56},
    {1037, "Logging", -1, 57},
    {1038, "TopicQueryDispatch", 31, 59},
};

TEST(QosPolicyFamily, TheIdentifierTable) {
  std::set<int32_t> slots;
  // The table has 61 rows: id 0, which has no slot, and 60 policies that have one. A new policy
  // needs a row here with the next free slot, or the density checks after the loop fail.
  for (const PolicyRow &row : kPolicies) {
    SCOPED_TRACE(row.name);
    const auto id = static_cast<DDS_QosPolicyId_t>(row.id);
    EXPECT_STREQ(DDS_QosPolicyId_to_string(id), row.name);
    // Made anew for each row and after the name lookup, so the counts below cover only the two
    // lookups that follow.
    ApiLogCapture log;
    EXPECT_EQ(DDS_QosPolicyId_to_indexI(id), row.slot);
    EXPECT_TRUE(log.all().empty()) << "the slot lookup never logs";
    EXPECT_EQ(DDS_QosPolicyId_to_presentation_idI(id), row.presentation);
    // The capture was still empty after the slot lookup, so a line found here comes from the
    // presentation lookup. Deadline maps to 4 and stays silent; WireProtocol maps to -1 and leaves
    // one line.
    EXPECT_EQ(log.all().size(), row.presentation == -1 ? 1u : 0u);
    // Only id 0 is skipped here. Two rows with the same slot would collapse into one set entry and
    // make the size check fail.
    if (row.slot >= 0) {
      slots.insert(row.slot);
    }
  }
  // The slots are dense: each of 0 to 59 belongs to exactly one policy.
  EXPECT_EQ(slots.size(), static_cast<size_t>(DDS_QOS_POLICY_COUNT));
  // With the size check, the two ends prove there are no gaps: 60 distinct integers whose lowest
  // is 0 and highest is 59 must be all of 0 to 59.
  EXPECT_EQ(*slots.begin(), 0);
  EXPECT_EQ(*slots.rbegin(), DDS_QOS_POLICY_COUNT - 1);
}

TEST(QosPolicyFamily, UnassignedIdsHaveNoSlotAndNoName) {
  ApiLogCapture log;
  // 23, 1002 and 1024 are holes inside the assigned ranges, 25 and 999 lie between the two ranges,
  // and 1039 is one past the last id. 25 is also the presentation id of PublishMode, so it catches
  // a lookup that mixes up the two numberings.
  for (int32_t id : {23, 1002, 1024, 25, 999, 1039, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(DDS_QosPolicyId_to_indexI(static_cast<DDS_QosPolicyId_t>(id)), -1);
    EXPECT_STREQ(DDS_QosPolicyId_to_string(static_cast<DDS_QosPolicyId_t>(id)), "Unknown");
  }
  // One capture spans all eight ids, so neither the slot lookup nor the name lookup may log for an
  // unknown id. The presentation lookup differs: it logs on a miss.
  EXPECT_TRUE(log.all().empty());
}

// A duration with two expected answers: whether it lies between one nanosecond and one year, both
// included, and whether it counts as infinite.
struct RangeRow {
  DDS_Duration_t value;
  bool inNanosecondToYear;
  bool infinite;
};

// 31536000 s is 365 days of 86400 s. The rows sit on the bounds and one nanosecond to either side
// of them. Either field at 0x7FFFFFFF is enough for infinite, as {5, 0x7FFFFFFF} shows, and
// 1500000000 ns, more than a whole second, is still accepted as in range.
constexpr RangeRow kRanges[] = {
    {{31536000, 0u}, true, false},
    {{31536000, 1u}, false, false},
    {{31535999, 999999999u}, true, false},
    {{0, 1u}, true, false},
    {{0, 0u}, false, false},
    {{-1, 0u}, false, false},
    {{5, 0x7FFFFFFFu}, false, true},
    {{0x7FFFFFFF, 0u}, false, true},
    {{0x7FFFFFFF, 0x7FFFFFFFu}, false, true},
    {{0, 1500000000u}, true, false},
};

TEST(QosPolicyFamily, DurationBoundsAreInclusiveAndInfiniteIsAboveAYear) {
  for (const RangeRow &row : kRanges) {
    SCOPED_TRACE(std::to_string(row.value.sec) + " s " + std::to_string(row.value.nanosec) + " ns");
    // The lookups answer with a C-style flag, so the comparison with 0 turns it into a bool that
    // can be matched against the row.
    EXPECT_EQ(DDS_Duration_is_in_rangeI(&row.value, &DDS_DURATION_NANOSEC, &DDS_DURATION_YEAR) != 0,
              row.inNanosecondToYear);
    EXPECT_EQ(DDS_Duration_is_infiniteI(&row.value) != 0, row.infinite);
    // Infinity has to come first in the expected value: {5, 0x7FFFFFFF} has only five seconds, yet
    // must compare above a year. {31536000, 1} is above it by its nanosecond alone, while
    // {31536000, 0} is equal and so not above.
    EXPECT_EQ(DDS_Duration_compare(&row.value, &DDS_DURATION_YEAR) > 0, row.infinite || row.value.sec > 31536000 ||
                                                                             (row.value.sec == 31536000 &&
                                                                              row.value.nanosec > 0));
  }
  // A lower bound of zero lets zero in; a day is the other named bound.
  EXPECT_TRUE(DDS_Duration_is_in_rangeI(&DDS_DURATION_ZERO, &DDS_DURATION_ZERO, &DDS_DURATION_DAY));
  // The smallest overshoot of the upper bound, 86400 s being exactly one day.
  const DDS_Duration_t dayAndOne = {86400, 1u};
  EXPECT_FALSE(DDS_Duration_is_in_rangeI(&dayAndOne, &DDS_DURATION_ZERO, &DDS_DURATION_DAY));
  // A null duration is neither in range nor infinite; both calls answer false instead of reading
  // through it.
  EXPECT_FALSE(DDS_Duration_is_in_rangeI(nullptr, &DDS_DURATION_ZERO, &DDS_DURATION_DAY));
  EXPECT_FALSE(DDS_Duration_is_infiniteI(nullptr));
}

// ---------------------------------------------------------------------------------------------
// The save steps, over a policy of the shape every policy save has.
// ---------------------------------------------------------------------------------------------

struct TestKindPolicy {
  // A plain integer and not an enum, so a test can store values without a name, such as 99 or -1.
  int32_t kind;
  DDS_Duration_t period;
};

// The position in the array is the enumerator's value: 0 is FIRST_KIND_QOS, 1 is SECOND_KIND_QOS.
// A third name would make 2 a valid kind and break the check below that expects 2 to be refused.
constexpr const char *kKindNames[] = {"FIRST_KIND_QOS", "SECOND_KIND_QOS"};

// Works in four steps: open the element, write the kind, write the period, close. The first two
// can refuse, and each refusal ends the save at once, so nothing later is written to the context.
void TestKindPolicy_save(const TestKindPolicy *self, QEXXMLSaveContext *dst) {
  const char *const METHOD_NAME = "TestKindPolicy_save";
  // The null test is evaluated here and handed over with its own text, which ends up in the log.
  // The return must come before self->kind is read, since self may be null at this point. The same
  // step turns away a context that has already failed.
  if (!DDS_QosPolicy_save_openI(METHOD_NAME, self == nullptr || dst == nullptr, "(self == (0) || dst == (0))",
                                "test_kind", dst)) {
    return;
  }
  // An unknown kind leaves here before the closing step, so the element stays open and the depth
  // stays one deeper. The failed mark on the context is what tells the caller that the text is
  // unusable.
  if (!DDS_QosPolicy_save_enumI(METHOD_NAME, "test_kind", "kind", self->kind, kKindNames, dst)) {
    return;
  }
  DDS_Duration_save("period", &self->period, dst);
  DDS_QosPolicy_save_closeI("test_kind", dst);
}

// A save context that writes into 4096 bytes of memory. The context points into the vector's
// storage, so an Out must not be copied and its buffer must not be resized while the context is in
// use.
struct Out {
  Out() : buffer(4096, '\0') {
    // The buffer address and size are set after this call, so they are the values that stand when
    // a save starts.
    QEXXMLSaveContext_initialize(&context);
    context.outputBuffer = buffer.data();
    context.bufferSize = static_cast<uint32_t>(buffer.size());
  }
  // The context's length decides where the text ends, not a terminator, so zero bytes left over in
  // the buffer never reach the comparison.
  std::string text() const { return std::string(buffer.data(), context.length); }
  std::vector<char> buffer;
  QEXXMLSaveContext context{};
};

TEST(QosPolicyFamily, APolicySaveWritesOneElement) {
  Out out;
  // Each level indents by four spaces, so starting at depth 1 puts the element at four, its
  // members at eight and the parts of the period at twelve.
  out.context.depth = 1;
  const TestKindPolicy policy{1, {5, 0u}};
  TestKindPolicy_save(&policy, &out.context);
  EXPECT_EQ(out.text(),
            "    <test_kind>\n"
            "        <kind>SECOND_KIND_QOS</kind>\n"
            "        <period>\n"
            "            <sec>5</sec>\n"
            "            <nanosec>0</nanosec>\n"
            "        </period>\n"
            "    </test_kind>\n");
  // Opening and closing balance out, so a following policy is written at the same level.
  EXPECT_EQ(out.context.depth, 1);
}

TEST(QosPolicyFamily, AnUnknownEnumeratorStopsEveryLaterSave) {
  ApiLogCapture log;
  Out out;
  const TestKindPolicy bad{99, {1, 0u}};
  TestKindPolicy_save(&bad, &out.context);
  // ASSERT and not EXPECT, because the next lines read the first entry and need it to exist.
  ASSERT_EQ(log.all().size(), 1u) << log.text();
  EXPECT_NE(log.all()[0].find("TestKindPolicy_save"), std::string::npos);
  EXPECT_NE(log.all()[0].find("found inconsistent entity test_kind, field kind\n"), std::string::npos);
  EXPECT_EQ(out.context.failed, 1);
  // The element stays open.
  EXPECT_EQ(out.text(), "<test_kind>\n");
  // The context started at depth 0, and the close that would undo the opening never ran.
  EXPECT_EQ(out.context.depth, 1);

  const uint32_t before = out.context.length;
  // A valid policy, so only the failed mark left by the first save can be the reason it is
  // refused. The bad policy after it shows that the refusal also happens before the kind is looked
  // at: no second line is logged.
  const TestKindPolicy good{0, {1, 0u}};
  TestKindPolicy_save(&good, &out.context);
  TestKindPolicy_save(&bad, &out.context);
  EXPECT_EQ(out.context.length, before) << "a failed context takes no more policies";
  EXPECT_EQ(log.all().size(), 1u);

  // The two values next to the valid range of 0 to 1, one on each side.
  for (int32_t kind : {-1, 2}) {
    // A new context for each value: on a shared one the failed mark of the first value would still
    // be set and the second check would prove nothing.
    Out fresh;
    const TestKindPolicy outside{kind, {1, 0u}};
    TestKindPolicy_save(&outside, &fresh.context);
    EXPECT_EQ(fresh.context.failed, 1) << kind;
  }
}

TEST(QosPolicyFamily, AMissingPolicyOrContextIsAPrecondition) {
  ApiLogCapture log;
  Out out;
  TestKindPolicy_save(nullptr, &out.context);
  EXPECT_EQ(out.context.length, 0u);
  // A missing policy is logged but does not mark the context as failed, unlike an unknown
  // enumerator, so the context can still take other policies.
  EXPECT_EQ(out.context.failed, 0);
  const TestKindPolicy policy{0, {1, 0u}};
  TestKindPolicy_save(&policy, nullptr);
  // One line from each of the two calls, whichever of the two pointers was null.
  EXPECT_EQ(log.count("TestKindPolicy_save"), 2);
  EXPECT_EQ(log.count("!precondition: (self == (0) || dst == (0))\n"), 2);
}

// ---------------------------------------------------------------------------------------------
// Durations and GUIDs
// ---------------------------------------------------------------------------------------------

TEST(QosPolicyFamily, DurationSaves) {
  struct Row {
    DDS_Duration_t value;
    const char *sec;
    const char *nanosec;
  };
  // Seconds and nanoseconds are translated independently: {5, 0x7FFFFFFF} gives a plain 5 beside
  // the infinite name. The automatic duration has no name and comes out as -1 and 0. 4000000000 is
  // too large for a signed 32-bit number, so the last row also proves unsigned printing.
  const Row rows[] = {
      {{DDS_DURATION_INFINITE_SEC, DDS_DURATION_INFINITE_NSEC}, "DURATION_INFINITE_SEC", "DURATION_INFINITE_NSEC"},
      {{DDS_DURATION_AUTO_SEC, DDS_DURATION_AUTO_NSEC}, "-1", "0"},
      {{5, 0x7FFFFFFFu}, "5", "DURATION_INFINITE_NSEC"},
      {{0x7FFFFFFF, 4000000000u}, "DURATION_INFINITE_SEC", "4000000000"},
  };
  for (const Row &row : rows) {
    Out out;
    DDS_Duration_save("lease_duration", &row.value, &out.context);
    EXPECT_EQ(out.text(), std::string("<lease_duration>\n    <sec>") + row.sec + "</sec>\n    <nanosec>" +
                              row.nanosec + "</nanosec>\n</lease_duration>\n");
  }
  ApiLogCapture log;
  Out out;
  // With no value, nothing is written, not even the opening tag, and the single log line lists all
  // three pointers that must be present.
  DDS_Duration_save("d", nullptr, &out.context);
  EXPECT_EQ(out.context.length, 0u);
  ASSERT_EQ(log.all().size(), 1u);
  EXPECT_NE(log.all()[0].find("DDS_Duration_save"), std::string::npos);
  EXPECT_NE(log.all()[0].find("!precondition: tag_name == (0) || value == (0) || dst == (0)"), std::string::npos);
}

TEST(QosPolicyFamily, GuidSaves) {
  Out automatic;
  automatic.context.depth = 2;
  DDS_GUID_save("virtual_guid", &DDS_GUID_AUTO, &automatic.context);
  EXPECT_EQ(automatic.text(),
            "        <virtual_guid>\n"
            "            <value>GUID_AUTO</value>\n"
            "        </virtual_guid>\n");

  DDS_GUID_t guid{};
  // Multiples of 17 run from 0 to 15 * 17 = 255, so the sixteen octets are all different, span the
  // full range and show both their order and that values above 127 print unsigned.
  for (int i = 0; i < 16; ++i) guid.value[i] = static_cast<DDS_Octet>(i * 17);
  Out octets;
  DDS_GUID_save("virtual_guid", &guid, &octets.context);
  EXPECT_EQ(octets.text(),
            "<virtual_guid>\n"
            "    <value>0,17,34,51,68,85,102,119,136,153,170,187,204,221,238,255</value>\n"
            "</virtual_guid>\n");

  // Fifteen zeros and a final 1 must still be written as octets and not as GUID_AUTO, so the last
  // octet has to count in that decision.
  DDS_GUID_t lastOnly{};
  lastOnly.value[15] = 1;
  Out one;
  DDS_GUID_save("g", &lastOnly, &one.context);
  EXPECT_EQ(one.text(), "<g>\n    <value>0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1</value>\n</g>\n");

  ApiLogCapture log;
  // A null tag is refused with one line, even though the GUID and the context are both usable.
  DDS_GUID_save(nullptr, &guid, &one.context);
  EXPECT_EQ(log.count("DDS_GUID_save"), 1);
}

}  // namespace
