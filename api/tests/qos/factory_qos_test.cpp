// The participant factory's QoS and its profile policy: construction, defaults, the consistency
// and immutability checks with their exact lines, equality's first-difference line, deep copies
// (also under every heap failure) and the release of owned and loaned sequences.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "api/qos/factory_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/qos_copy_failures.h"
#include "api/tests/qos/qos_record_support.h"
#include "korvane/dds_log.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace korvane::test {
namespace {

// Monitored from the program's start, so that every block of a test is counted.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

using FactoryQos = SelfInitializedQos<DDS_DomainParticipantFactoryQos, &DDS_DomainParticipantFactoryQos_initialize,
                                      &DDS_DomainParticipantFactoryQos_finalize>;

// These types own heap strings and sequences. A member-wise copy would leave two owners of one
// buffer, and a copy constructor could not return a failure, so copying has to go through the
// _copy functions and their return codes.
static_assert(!std::is_copy_constructible_v<DDS_DomainParticipantFactoryQos> &&
              !std::is_copy_assignable_v<DDS_DomainParticipantFactoryQos>);
static_assert(!std::is_copy_constructible_v<DDS_ProfileQosPolicy> && !std::is_copy_assignable_v<DDS_ProfileQosPolicy>);

// Fills seq with copies of the texts.
void fill(DDS_StringSeq &seq, std::initializer_list<const char *> texts) {
  // ASSERT_TRUE in a helper leaves only the helper; the calling test goes on with an unfilled
  // sequence.
  ASSERT_TRUE(seq.ensure_length(static_cast<int32_t>(texts.size()), static_cast<int32_t>(texts.size())));
  int32_t i = 0;
  for (const char *t : texts) {
    // A slot can still hold the string of an earlier fill, as when a test refills a sequence with
    // another text. It is freed first, since overwriting the pointer would lose the block.
    DDS_String_free(seq[i]);
    seq[i++] = DDS_String_dup(t);
  }
}

TEST(XmlQosFactoryMembers, ConstructionBuildsProfileAndLoggingAndZeroesTheRest) {
  // Only the constructor has run here, not initialize. The zero values differ from the defaults:
  // after initialize, autoenable is true and max_objects_per_thread is 1024.
  DDS_DomainParticipantFactoryQos qos;
  EXPECT_EQ(qos.entity_factory.autoenable_created_entities, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(qos.resource_limits.max_objects_per_thread, 0);
  // All three sequences start empty, without a buffer, but owning, so they may allocate when they
  // first grow and will free that buffer themselves.
  for (DDS_StringSeq *s : {&qos.profile.string_profile, &qos.profile.url_profile, &qos.profile.string_profile_dtd}) {
    EXPECT_EQ(s->maximum(), 0);
    EXPECT_EQ(s->length(), 0);
    EXPECT_TRUE(s->has_ownership());
    EXPECT_EQ(s->get_contiguous_buffer(), nullptr);
  }
  EXPECT_EQ(qos.profile.ignore_is_default_qos, DDS_BOOLEAN_FALSE);
  // Logging, unlike the zeroed policies, gets working values from construction alone; -1 in the
  // two file limits is its setting without a limit.
  EXPECT_EQ(qos.logging.verbosity, ZOVA_CONFIG_LOG_VERBOSITY_ERROR);
  EXPECT_EQ(qos.logging.category, ZOVA_CONFIG_LOG_CATEGORY_ALL);
  EXPECT_EQ(qos.logging.print_format, 0x412u);
  EXPECT_EQ(qos.logging.output_file, nullptr);
  EXPECT_EQ(qos.logging.max_bytes_per_file, -1);
  EXPECT_EQ(qos.logging.max_files, -1);
}

// An application's use on the stack: profile locations added through the sequence members, log
// file names set, and everything freed by the destructors alone (the address build sees a leak).
TEST(XmlQosFactoryMembers, StackQosWithTwoUrlProfilesIsReleasedByItsDestructor) {
  // Without monitoring the block counts might not move at all, and the comparison at the end would
  // then prove nothing.
  ASSERT_TRUE(g_monitoring);
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  {
    // The inner scope ends the object's life before the count is read again. No finalize is
    // called, so the destructors have to free the two profile strings, the sequence buffer and the
    // file name.
    DDS_DomainParticipantFactoryQos qos;
    ASSERT_EQ(DDS_DomainParticipantFactoryQos_initialize(&qos), DDS_RETCODE_OK);
    fill(qos.profile.url_profile, {"file:///tmp/a.xml", "str://\"<dds/>\""});
    // The field is assigned directly, which is fine only because it is still null; a string
    // already there would be lost. The value must come from DDS_String_dup because the destructor
    // frees it.
    qos.logging.output_file = DDS_String_dup("log.txt");
    EXPECT_EQ(qos.profile.url_profile.length(), 2);
    EXPECT_STREQ(qos.profile.url_profile[1], "str://\"<dds/>\"");
  }
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before);
}

TEST(XmlQosFactoryDefaults, InitializedEqualsDefaultedAndBothAreConsistent) {
  FactoryQos initialized;
  EXPECT_EQ(initialized.entity_factory.autoenable_created_entities, DDS_BOOLEAN_TRUE);
  EXPECT_EQ(initialized.resource_limits.max_objects_per_thread, 1024);
  // A plain object, not the self-initializing wrapper, so that get_defaultI alone has to bring it
  // to the defaults.
  DDS_DomainParticipantFactoryQos defaulted;
  // Two members are moved off their defaults first, one of them inside the profile, so that
  // get_defaultI has to overwrite old values and not merely fill in zeros.
  defaulted.resource_limits.max_objects_per_thread = 7;
  defaulted.profile.ignore_user_profile = DDS_BOOLEAN_TRUE;
  DDS_DomainParticipantFactoryQos_get_defaultI(&defaulted);
  ApiLogCapture log;
  EXPECT_TRUE(DDS_DomainParticipantFactoryQos_equals(&initialized, &defaulted));
  EXPECT_TRUE(DDS_DomainParticipantFactoryQos_is_consistentI(&initialized));
  EXPECT_TRUE(DDS_DomainParticipantFactoryQos_is_consistentI(&defaulted));
  EXPECT_TRUE(log.all().empty());
}

TEST(XmlQosFactoryDefaults, NullArgumentsAreNamed) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipantFactoryQos_initialize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipantFactoryQos_finalize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipantFactoryQos_get_defaultI(nullptr);
  // The two lines come from initialize and finalize; get_defaultI names its argument differently
  // and is counted separately.
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2);
  EXPECT_EQ(log.count("ERROR: Bad parameter: qos (NULL)"), 1);
  DDS_ProfileQosPolicy p;
  EXPECT_EQ(DDS_ProfileQosPolicy_copy(nullptr, &p), nullptr);
  EXPECT_EQ(DDS_ProfileQosPolicy_copy(&p, nullptr), nullptr);
  // Both copy calls log under the function's name, but only the second lacks a source, so "from"
  // is counted once.
  EXPECT_EQ(log.count("DDS_ProfileQosPolicy_copy"), 2);
  EXPECT_EQ(log.count("ERROR: Bad parameter: from"), 1);
  EXPECT_TRUE(DDS_ProfileQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_ProfileQosPolicy_equals(&p, nullptr));
  EXPECT_TRUE(DDS_DomainParticipantFactoryQos_equals(nullptr, nullptr));
  FactoryQos q;
  EXPECT_FALSE(DDS_DomainParticipantFactoryQos_equals(nullptr, &q));
}

TEST(XmlQosFactoryChecks, MaxObjectsPerThreadRange) {
  struct Case {
    DDS_Long value;
    bool consistent;
  };
  // The range 1 to 1000000000 includes both ends, and each end is tested with its outer neighbour.
  // Neither 0 nor -1 is accepted as a mark for "unlimited".
  for (const Case c : {Case{0, false}, Case{1, true}, Case{1000000000, true}, Case{1000000001, false},
                       Case{-1, false}}) {
    FactoryQos qos;
    qos.resource_limits.max_objects_per_thread = c.value;
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantFactoryQos_is_consistentI(&qos) != DDS_BOOLEAN_FALSE, c.consistent) << c.value;
    // The policy's own check runs on the same value as the check of the whole QoS, and the two
    // must agree.
    EXPECT_EQ(DDS_SystemResourceLimitsQosPolicy_is_consistentI(&qos.resource_limits) != DDS_BOOLEAN_FALSE,
              c.consistent);
    if (c.consistent) {
      EXPECT_TRUE(log.all().empty()) << c.value;
    } else {
      // The policy's line twice (two checks), the QoS's once.
      EXPECT_EQ(log.count("inconsistent QoS policy: max_objects_per_thread"), 2) << c.value;
      EXPECT_EQ(log.count("inconsistent QoS policy: resource_limits"), 1) << c.value;
    }
  }
}

TEST(XmlQosFactoryChecks, InconsistentLoggingIsNamedAfterTheLoggingRule) {
  FactoryQos qos;
  // The file name is null by default, so setting the size limit alone breaks the rule. Setting it
  // back to -1 below makes the same object consistent again, which shows that nothing else was
  // wrong.
  qos.logging.max_bytes_per_file = 1000;  // a rotating set without a file name
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DomainParticipantFactoryQos_is_consistentI(&qos));
  EXPECT_EQ(log.count("inconsistent QoS policy: logging"), 1);
  // Both entity_factory values pass.
  qos.logging.max_bytes_per_file = -1;
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  EXPECT_TRUE(DDS_DomainParticipantFactoryQos_is_consistentI(&qos));
}

TEST(XmlQosFactoryChecks, ImmutabilityOfTheWorkerCapacity) {
  struct Case {
    bool inUse;
    DDS_Long capacity;
    DDS_Long requested;
    bool accepted;
    const char *line;
  };
  const char *const kIncrease =
      "DDS_DomainParticipantFactoryQos_check_immutableI:resource_limits.max_objects_per_thread was already set to "
      "1024 by another DomainParticipantFactory and cannot be increased to 2048\n";
  // While the factory is in use, a change in either direction is refused, and only the equal value
  // 1024 passes. When it is not in use, lowering to 512 passes, but going to 2048 exceeds the
  // capacity of 1024 already fixed and is refused with a line of its own.
  for (const Case c : {Case{true, 1024, 512, false, "ERROR: Trying to change immutable policy "
                                                    "resource_limits.max_objects_per_thread"},
                       Case{true, 1024, 2048, false, "ERROR: Trying to change immutable policy"},
                       Case{true, 1024, 1024, true, nullptr}, Case{false, 1024, 512, true, nullptr},
                       Case{false, 1024, 1024, true, nullptr}, Case{false, 1024, 2048, false, kIncrease}}) {
    // Keeps its initialized value of 1024, which equals the capacity passed in each row.
    FactoryQos current;
    FactoryQos requested;
    requested.resource_limits.max_objects_per_thread = c.requested;
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantFactoryQos_check_immutableI(&current, &requested, c.inUse, c.capacity) !=
                  DDS_BOOLEAN_FALSE,
              c.accepted)
        << c.inUse << " " << c.requested;
    if (c.line == nullptr) {
      EXPECT_TRUE(log.all().empty());
    } else {
      EXPECT_EQ(log.count(c.line), 1) << log.text();
    }
  }
}

TEST(XmlQosFactoryChecks, IncreaseLineFollowsTheErrorLevelNotTheSubmoduleMask) {
  FactoryQos current;
  FactoryQos requested;
  requested.resource_limits.max_objects_per_thread = 2048;
  ApiLogCapture log;
  // The first mask is cleared and only the error level is on: the line still appears. Below, the
  // masks are reversed and the refusal is silent, so the count stays at 1 although the check fails
  // both times.
  DDS_Log_set_bitmaps(0, QEXLog_LEVEL_ERROR);
  EXPECT_FALSE(DDS_DomainParticipantFactoryQos_check_immutableI(&current, &requested, DDS_BOOLEAN_FALSE, 1024));
  EXPECT_EQ(log.count("cannot be increased to 2048"), 1);
  DDS_Log_set_bitmaps(0xFFFFFFFFu, 0);
  EXPECT_FALSE(DDS_DomainParticipantFactoryQos_check_immutableI(&current, &requested, DDS_BOOLEAN_FALSE, 1024));
  EXPECT_EQ(log.count("cannot be increased to 2048"), 1);
}

TEST(XmlQosFactoryEquals, FirstDifferenceIsPrintedByPolicyTypeName) {
  struct Case {
    // A plain function pointer is enough, since none of the lambdas captures anything.
    void (*change)(DDS_DomainParticipantFactoryQos *);
    const char *printed;
  };
  const Case cases[] = {
      {[](DDS_DomainParticipantFactoryQos *q) { q->entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE; },
       "DDS_EntityFactoryQosPolicy"},
      // logging and resource_limits differ: logging is compared first.
      {[](DDS_DomainParticipantFactoryQos *q) {
         q->logging.verbosity = ZOVA_CONFIG_LOG_VERBOSITY_WARNING;
         q->resource_limits.max_objects_per_thread = 5;
       },
       "DDS_LoggingQosPolicy"},
      {[](DDS_DomainParticipantFactoryQos *q) { q->profile.ignore_is_default_qos = DDS_BOOLEAN_TRUE; },
       "DDS_ProfileQosPolicy"},
      {[](DDS_DomainParticipantFactoryQos *q) { fill(q->profile.string_profile_dtd, {"<!ELEMENT dds ANY>"}); },
       "DDS_ProfileQosPolicy"},
      {[](DDS_DomainParticipantFactoryQos *q) { q->resource_limits.max_objects_per_thread = 5; },
       "DDS_SystemResourceLimitsQosPolicy"},
  };
  for (const Case &c : cases) {
    FactoryQos left;
    FactoryQos right;
    // Only the right side is changed, and before the log capture starts, so the capture holds
    // nothing but the lines of the comparison.
    c.change(&right);
    ApiLogCapture log;
    EXPECT_FALSE(DDS_DomainParticipantFactoryQos_equals(&left, &right)) << c.printed;
    // The whole log is compared, not just searched, so a second line for a later difference would
    // fail. In the case that changes both logging and resource_limits, only logging may be
    // printed.
    EXPECT_EQ(log.all(),
              std::vector<std::string>{std::string("DDS_DomainParticipantFactoryQos_equals: ") + c.printed +
                                       " unequal\n"});
  }
}

TEST(XmlQosFactoryProfile, EachFlagAndSequenceTakesPartInEquality) {
  // The loop runs over pointers to members, so one body tests each flag on fresh policies. A new
  // flag has to be added to this list to be covered.
  for (DDS_Boolean DDS_ProfileQosPolicy::*flag :
       {&DDS_ProfileQosPolicy::ignore_user_profile, &DDS_ProfileQosPolicy::ignore_environment_profile,
        &DDS_ProfileQosPolicy::ignore_resource_profile, &DDS_ProfileQosPolicy::ignore_is_default_qos}) {
    DDS_ProfileQosPolicy a;
    DDS_ProfileQosPolicy b;
    // Checked before the change, so that the inequality below can come only from the flag.
    EXPECT_TRUE(DDS_ProfileQosPolicy_equals(&a, &b));
    b.*flag = DDS_BOOLEAN_TRUE;
    EXPECT_FALSE(DDS_ProfileQosPolicy_equals(&a, &b));
  }
  for (DDS_StringSeq DDS_ProfileQosPolicy::*seq : {&DDS_ProfileQosPolicy::string_profile,
                                                   &DDS_ProfileQosPolicy::url_profile,
                                                   &DDS_ProfileQosPolicy::string_profile_dtd}) {
    DDS_ProfileQosPolicy a;
    DDS_ProfileQosPolicy b;
    fill(a.*seq, {"x"});
    // Both sequences have length 1, so only comparing the texts can tell them apart. After the
    // refill both hold their own copy of "x", and equality must not depend on the addresses.
    fill(b.*seq, {"y"});
    EXPECT_FALSE(DDS_ProfileQosPolicy_equals(&a, &b));
    fill(b.*seq, {"x"});
    EXPECT_TRUE(DDS_ProfileQosPolicy_equals(&a, &b));
  }
}

TEST(XmlQosFactoryProfile, CopyGrowsASmallerDestination) {
  DDS_ProfileQosPolicy from;
  fill(from.string_profile, {"<dds><qos_library name=\"L\">", "</qos_library></dds>"});
  fill(from.url_profile, {"a.xml"});
  from.ignore_environment_profile = DDS_BOOLEAN_TRUE;
  from.ignore_is_default_qos = DDS_BOOLEAN_TRUE;
  DDS_ProfileQosPolicy to;
  fill(to.string_profile, {"old"});
  // Makes sure the case is the intended one: room for one string while two are to be copied, so
  // the copy must enlarge the buffer and release "old".
  ASSERT_EQ(to.string_profile.maximum(), 1);
  EXPECT_EQ(DDS_ProfileQosPolicy_copy(&to, &from), &to);
  EXPECT_EQ(to.string_profile.length(), 2);
  // Different addresses show that the strings were duplicated; a shared one would be freed by both
  // policies.
  EXPECT_NE(to.string_profile[0], from.string_profile[0]);
  EXPECT_TRUE(DDS_ProfileQosPolicy_equals(&to, &from));
}

TEST(XmlQosFactoryCopy, DeepCopyAndEveryHeapFailureNamesItsPolicy) {
  FactoryQos src;
  // Each of the four policies gets at least one value that is not the default, so leaving any of
  // them out of the copy would show in the comparison.
  src.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  src.resource_limits.max_objects_per_thread = 77;
  fill(src.profile.url_profile, {"a.xml", "b.xml"});
  fill(src.profile.string_profile, {"<dds/>"});
  src.logging.output_file = DDS_String_dup("out");
  src.logging.output_file_suffix = DDS_String_dup(".log");
  {
    FactoryQos dst;
    ASSERT_EQ(DDS_DomainParticipantFactoryQos_copy(&dst, &src), DDS_RETCODE_OK);
    EXPECT_TRUE(DDS_DomainParticipantFactoryQos_equals(&dst, &src));
    EXPECT_NE(dst.logging.output_file, src.logging.output_file);
  }
  // The expected names are profile and logging because only these two hold heap strings. The other
  // two are plain values whose copy cannot run out of memory.
  expectCopyFailuresNamed<FactoryQos, DDS_DomainParticipantFactoryQos>(src, &DDS_DomainParticipantFactoryQos_copy,
                                      &DDS_DomainParticipantFactoryQos_equals,
                                      "DDS_DomainParticipantFactoryQos_copy", {"profile", "logging"});
}

TEST(XmlQosFactoryCopy, FailedProfileCopyLeavesLoggingAsItWas) {
  FactoryQos src;
  fill(src.profile.url_profile, {"a.xml"});
  // This differs from the destination's default, so its arrival in dst would show that logging had
  // been copied.
  src.logging.verbosity = ZOVA_CONFIG_LOG_VERBOSITY_WARNING;
  FactoryQos dst;
  ApiLogCapture log;
  // The very first allocation fails, and it belongs to the profile's URL list. Profile is thus
  // copied before logging, and the copy stops there.
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(DDS_DomainParticipantFactoryQos_copy(&dst, &src), DDS_RETCODE_ERROR);
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(log.count("ERROR: Failed to copy profile"), 1);
  EXPECT_EQ(dst.logging.verbosity, ZOVA_CONFIG_LOG_VERBOSITY_ERROR);
}

TEST(XmlQosFactoryProfile, FinalizeLeavesALoanedBufferAndReleasesTheOthers) {
  char a[] = "a.xml";
  // Two slots for one string: the loan below passes a length of 1 and a maximum of 2. Both arrays
  // live on the stack, so freeing either the buffer or its string would be an error.
  char *loaned[2] = {a, nullptr};
  DDS_ProfileQosPolicy p;
  ASSERT_TRUE(p.url_profile.loan_contiguous(loaned, 1, 2));
  fill(p.string_profile_dtd, {"<!ELEMENT dds ANY>"});
  fill(p.string_profile, {"<dds/>"});
  ApiLogCapture log;
  // One call has to treat the sequences differently: the two that own their buffers drop to a
  // maximum of 0, while the loaned one keeps its buffer, its length and its text.
  DDS_ProfileQosPolicy_finalize(&p);
  EXPECT_TRUE(log.all().empty());
  EXPECT_EQ(p.string_profile_dtd.maximum(), 0);
  EXPECT_EQ(p.string_profile.maximum(), 0);
  EXPECT_EQ(p.url_profile.get_contiguous_buffer(), loaned);
  EXPECT_EQ(p.url_profile.length(), 1);
  EXPECT_EQ(loaned[0], a);
  EXPECT_STREQ(a, "a.xml");
  // The loan is ended by the test, which made it, before the policy's destructor runs on the
  // sequence.
  ASSERT_TRUE(p.url_profile.unloan());
}

}  // namespace
}  // namespace korvane::test
