// The batch and topic-query dispatch policies: defaults, copy, equality over every field, the
// checks with their exact lines, the saved fragments and the round trip through the twins.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/qos/publication_qos_policies.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/policy_rule_table.h"
#include "api/tests/qos/saved_text.h"
#include "api/tests/qos/twin_sentinel.h"
#include "korvane/dds_delivery_qos.h"

namespace korvane::test {
namespace {

// The expected log lines begin with the name of the checking function, so the rule tables below
// pass it to policyLine and pairLine.
constexpr const char *kBatchCheck = "DDS_BatchQosPolicy_is_consistentI";
constexpr const char *kDispatchCheck = "DDS_TopicQueryDispatchQosPolicy_is_consistentI";

// These wrappers give the equality and rule tables the starting state of a policy; each row then
// changes only what it is about.
void batchDefaults(DDS_BatchQosPolicy *p) { DDS_BatchQosPolicy_initialize(p); }
void dispatchDefaults(DDS_TopicQueryDispatchQosPolicy *p) { DDS_TopicQueryDispatchQosPolicy_initialize(p); }

// A twin between two guard words, all filled with the sentinel: a conversion writes the twin's
// fields and nothing around them.
template <typename Twin>
struct Guarded {
  // A conversion that wrote in front of the twin or past its end would change one of the two guard
  // words.
  uint32_t before;
  Twin twin;
  uint32_t after;
};

template <typename Twin>
void expectGuardsKept(const Guarded<Twin> &g) {
  // The twin was legitimately written, so it is set back to the sentinel in a copy. After that the
  // whole struct must hold the sentinel, which is true only if both guards are unchanged. The
  // struct has to be filled with fillSentinel before the conversion.
  Guarded<Twin> copy = g;
  resetSentinel(&copy.twin);
  EXPECT_EQ(firstTouchedByte(copy), -1);
}

bool sameDuration(const DDS_Duration_t &d, DDS_Long sec, DDS_UnsignedLong nanosec) {
  // Both words are compared as they stand, without normalising, so 1 s and 1000000000 ns do not
  // match.
  return d.sec == sec && d.nanosec == nanosec;
}

// The NTP form of the time-conversion code itself.
bool sameNtp(const QEXNtpTime &t, const DDS_Duration_t &d) {
  // The expected value comes from the library's own conversion. The tests therefore show that the
  // right duration reached the right field, not that the arithmetic of the conversion is correct.
  QEXNtpTime expected{};
  DDS_Duration_to_ntp_time(&d, &expected);
  return t.sec == expected.sec && t.frac == expected.frac;
}

// ---------------------------------------------------------------------------------------------
// Batch
// ---------------------------------------------------------------------------------------------

// Every field off its default and unlike every other field: counts first, first + 1, ...; the
// durations with fractions of a second.
DDS_BatchQosPolicy distinctBatch(DDS_Long first) {
  DDS_BatchQosPolicy p;
  DDS_BatchQosPolicy_initialize(&p);
  // Enable is false by default and thread_safe_write is true, so 1 here and 0 below are the values
  // that differ from the defaults.
  p.enable = 1;
  // With first = 11 the counts are 11, 12 and 13 and the durations 14.5 s and 15.25 s. Halves and
  // quarters are exact in binary, so they can survive the trip through the NTP form without
  // rounding.
  p.max_data_bytes = first;
  p.max_meta_data_bytes = first + 1;
  p.max_samples = first + 2;
  p.max_flush_delay = {first + 3, 500000000u};
  p.source_timestamp_resolution = {first + 4, 250000000u};
  p.thread_safe_write = 0;
  return p;
}

TEST(BatchQosPolicy, DefaultsOverEveryField) {
  DDS_BatchQosPolicy p;
  // Every field is first moved off its default, so a field that initialize forgets keeps its wrong
  // value and fails below.
  p.enable = 1;
  p.max_data_bytes = 5;
  p.max_meta_data_bytes = 5;
  p.max_samples = 5;
  p.max_flush_delay = {5, 5u};
  p.source_timestamp_resolution = {5, 5u};
  p.thread_safe_write = 0;
  DDS_BatchQosPolicy_initialize(&p);
  EXPECT_EQ(p.enable, DDS_BOOLEAN_FALSE);
  // This limit is finite while the other two are -1, unlimited. Enabling batching with otherwise
  // default values is therefore consistent, as the rule table shows.
  EXPECT_EQ(p.max_data_bytes, 1024);
  EXPECT_EQ(p.max_meta_data_bytes, -1);
  EXPECT_EQ(p.max_samples, -1);
  // An infinite duration has 0x7FFFFFFF in both words, not only in the seconds.
  EXPECT_TRUE(sameDuration(p.max_flush_delay, 0x7FFFFFFF, 0x7FFFFFFFu));
  EXPECT_TRUE(sameDuration(p.source_timestamp_resolution, 0x7FFFFFFF, 0x7FFFFFFFu));
  EXPECT_EQ(p.thread_safe_write, DDS_BOOLEAN_TRUE);
}

TEST(BatchQosPolicy, AssignmentCopiesAndEqualityComparesEveryField) {
  const DDS_BatchQosPolicy source = distinctBatch(11);
  DDS_BatchQosPolicy copy;
  DDS_BatchQosPolicy_initialize(&copy);
  // The policy is copied by plain assignment, so no copy function is called here.
  copy = source;
  EXPECT_TRUE(DDS_BatchQosPolicy_equals(&copy, &source));
  EXPECT_TRUE(DDS_BatchQosPolicy_equals(&source, &source));

  // Durations compare word by word: {1 s, 0} and {0 s, 1e9 ns} are the same time, other words.
  runEquality<DDS_BatchQosPolicy>(
      DDS_BatchQosPolicy_equals, batchDefaults,
      {{"enable", [](DDS_BatchQosPolicy *p) { p->enable = 1; }},
       {"max_data_bytes", [](DDS_BatchQosPolicy *p) { p->max_data_bytes = 1025; }},
       {"max_meta_data_bytes", [](DDS_BatchQosPolicy *p) { p->max_meta_data_bytes = 8; }},
       {"max_samples", [](DDS_BatchQosPolicy *p) { p->max_samples = 1; }},
       {"max_flush_delay sec", [](DDS_BatchQosPolicy *p) { p->max_flush_delay.sec = 1; }},
       {"max_flush_delay nanosec", [](DDS_BatchQosPolicy *p) { p->max_flush_delay.nanosec = 1u; }},
       {"source_timestamp_resolution sec", [](DDS_BatchQosPolicy *p) { p->source_timestamp_resolution.sec = 1; }},
       {"source_timestamp_resolution nanosec",
        [](DDS_BatchQosPolicy *p) { p->source_timestamp_resolution.nanosec = 1u; }},
       {"thread_safe_write", [](DDS_BatchQosPolicy *p) { p->thread_safe_write = 0; }}});
  DDS_BatchQosPolicy l;
  DDS_BatchQosPolicy r;
  DDS_BatchQosPolicy_initialize(&l);
  DDS_BatchQosPolicy_initialize(&r);
  l.max_flush_delay = {1, 0u};
  r.max_flush_delay = {0, 1000000000u};
  EXPECT_FALSE(DDS_BatchQosPolicy_equals(&l, &r));

  ApiLogCapture log;
  EXPECT_FALSE(DDS_BatchQosPolicy_equals(nullptr, &r));
  EXPECT_FALSE(DDS_BatchQosPolicy_equals(&l, nullptr));
  // The name in the line tells which side was null. The dispatch policy further down differs: its
  // comparison refuses null without logging.
  EXPECT_EQ(log.all(), (std::vector<std::string>{"DDS_BatchQosPolicy_equals:ERROR: Bad parameter: left\n",
                                                 "DDS_BatchQosPolicy_equals:ERROR: Bad parameter: right\n"}));
}

TEST(BatchQosPolicy, RuleTable) {
  // Builds the setup of a row with batching switched on first, then the change of the row. The
  // inner function is captured by value because the returned lambda outlives this call.
  auto enabled = [](std::function<void(DDS_BatchQosPolicy *)> more) {
    return [more](DDS_BatchQosPolicy *p) {
      p->enable = 1;
      more(p);
    };
  };
  runRules<DDS_BatchQosPolicy>(
      "batch", DDS_BatchQosPolicy_is_consistentI, batchDefaults,
      {{"defaults", [](DDS_BatchQosPolicy *) {}, {}},
       {"disabled, every limit out of range",
        [](DDS_BatchQosPolicy *p) {
          // Each of these three values would be refused in an enabled policy; the empty list of
          // expected lines shows that a disabled one is not checked at all.
          p->max_data_bytes = 0;
          p->max_meta_data_bytes = 7;
          p->max_samples = 0;
        },
        {}},
       {"enabled defaults", enabled([](DDS_BatchQosPolicy *) {}), {}},
       {"both unlimited", enabled([](DDS_BatchQosPolicy *p) { p->max_data_bytes = -1; }),
        {pairLine(kBatchCheck, "max_data_bytes", "max_samples")}},
       {"data bytes unlimited, samples 1",
        enabled([](DDS_BatchQosPolicy *p) {
          // Unlimited data needs a finite number of samples to close a batch. The row before
          // leaves max_samples at its default of -1 and fails as a pair; a limit of 1 is enough to
          // pass.
          p->max_data_bytes = -1;
          p->max_samples = 1;
        }),
        {}},
       {"data bytes 0", enabled([](DDS_BatchQosPolicy *p) { p->max_data_bytes = 0; }),
        {policyLine(kBatchCheck, "max_data_bytes")}},
       {"data bytes -2", enabled([](DDS_BatchQosPolicy *p) { p->max_data_bytes = -2; }),
        {policyLine(kBatchCheck, "max_data_bytes")}},
       {"data bytes 1", enabled([](DDS_BatchQosPolicy *p) { p->max_data_bytes = 1; }), {}},
       {"meta data 7", enabled([](DDS_BatchQosPolicy *p) { p->max_meta_data_bytes = 7; }),
        {policyLine(kBatchCheck, "max_meta_data_bytes")}},
       {"meta data 8", enabled([](DDS_BatchQosPolicy *p) { p->max_meta_data_bytes = 8; }), {}},
       {"meta data -2", enabled([](DDS_BatchQosPolicy *p) { p->max_meta_data_bytes = -2; }),
        {policyLine(kBatchCheck, "max_meta_data_bytes")}},
       {"samples 0", enabled([](DDS_BatchQosPolicy *p) { p->max_samples = 0; }),
        {policyLine(kBatchCheck, "max_samples")}},
       {"samples 1", enabled([](DDS_BatchQosPolicy *p) { p->max_samples = 1; }), {}},
       {"first failure only",
        enabled([](DDS_BatchQosPolicy *p) {
          // All three limits are wrong, but only the data bytes are reported: the check stops at
          // the first failure, and the order of the checks is part of the expected result.
          p->max_data_bytes = 0;
          p->max_meta_data_bytes = 7;
          p->max_samples = 0;
        }),
        {policyLine(kBatchCheck, "max_data_bytes")}},
       {"durations unchecked",
        enabled([](DDS_BatchQosPolicy *p) {
          // Negative durations raise no complaint even when batching is enabled, because this
          // check does not look at them.
          p->max_flush_delay = {-5, 0u};
          p->source_timestamp_resolution = {-1, 0u};
        }),
        {}}});
}

TEST(BatchQosPolicy, SavedFragmentLeavesOutTheMetaDataLimit) {
  DDS_BatchQosPolicy p;
  DDS_BatchQosPolicy_initialize(&p);
  // The limit gets a value that would stand out in the text. The expected fragment has no element
  // for it, so it is lost when a policy is saved.
  p.max_meta_data_bytes = 77;
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_BatchQosPolicy_save(&p, nullptr, c); }),
            "<batch>\n    <enable>false</enable>\n    <max_data_bytes>1024</max_data_bytes>\n"
            "    <max_samples>LENGTH_UNLIMITED</max_samples>\n"
            "    <max_flush_delay>\n        <sec>DURATION_INFINITE_SEC</sec>\n"
            "        <nanosec>DURATION_INFINITE_NSEC</nanosec>\n    </max_flush_delay>\n"
            "    <source_timestamp_resolution>\n        <sec>DURATION_INFINITE_SEC</sec>\n"
            "        <nanosec>DURATION_INFINITE_NSEC</nanosec>\n    </source_timestamp_resolution>\n"
            "    <thread_safe_write>true</thread_safe_write>\n</batch>\n");
  // The second save swaps the forms: the data limit is now unlimited and the sample limit a
  // number, the flags are inverted and the durations finite. Both spellings of each saved field
  // are thus covered.
  p.enable = 1;
  p.max_data_bytes = -1;
  p.max_samples = 9;
  p.max_flush_delay = {2, 3u};
  p.source_timestamp_resolution = {0, 0u};
  p.thread_safe_write = 0;
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_BatchQosPolicy_save(&p, nullptr, c); }),
            "<batch>\n    <enable>true</enable>\n    <max_data_bytes>LENGTH_UNLIMITED</max_data_bytes>\n"
            "    <max_samples>9</max_samples>\n"
            "    <max_flush_delay>\n        <sec>2</sec>\n        <nanosec>3</nanosec>\n    </max_flush_delay>\n"
            "    <source_timestamp_resolution>\n        <sec>0</sec>\n        <nanosec>0</nanosec>\n"
            "    </source_timestamp_resolution>\n"
            "    <thread_safe_write>false</thread_safe_write>\n</batch>\n");

  QEXXMLSaveContext failed;
  QEXXMLSaveContext_initialize(&failed);
  // A context that has already failed must stay as it is: saving adds nothing, so the length
  // remains 0.
  failed.failed = 1;
  DDS_BatchQosPolicy_save(&p, nullptr, &failed);
  EXPECT_EQ(failed.length, 0u);
  ApiLogCapture log;
  // Here the context is good and the policy is null. The function has to refuse before it writes
  // the opening tag.
  QEXXMLSaveContext c;
  QEXXMLSaveContext_initialize(&c);
  DDS_BatchQosPolicy_save(nullptr, nullptr, &c);
  EXPECT_EQ(c.length, 0u);
  EXPECT_EQ(log.all(),
            std::vector<std::string>{"DDS_BatchQosPolicy_save:!precondition: (self == (0) || dst == (0))\n"});
}

TEST(BatchQosPolicy, RoundTripThroughTheTwin) {
  // Starting from 101, the three counts are 101, 102 and 103, and the durations 104.5 s and 105.25
  // s, so two swapped fields cannot go unnoticed.
  DDS_BatchQosPolicy p = distinctBatch(101);
  Guarded<PRESBatchQosPolicy> guarded;
  // The whole struct is filled, guards included, because expectGuardsKept compares them with the
  // sentinel.
  fillSentinel(&guarded);
  PRESBatchQosPolicy &twin = guarded.twin;
  DDS_BatchQosPolicy_to_presentation_qos_policy(&p, &twin);
  expectGuardsKept(guarded);
  EXPECT_EQ(twin.enable, 1);
  EXPECT_EQ(twin.maxDataBytes, 101);
  EXPECT_EQ(twin.maxMetaDataBytes, 102);
  EXPECT_EQ(twin.maxSamples, 103);
  EXPECT_TRUE(sameNtp(twin.maxFlushDelay, p.max_flush_delay));
  EXPECT_TRUE(sameNtp(twin.sourceTimestampResolution, p.source_timestamp_resolution));
  EXPECT_EQ(twin.threadSafeWrite, 0);

  DDS_BatchQosPolicy back;
  DDS_BatchQosPolicy_initialize(&back);
  DDS_BatchQosPolicy_from_presentation_qos_policy(&back, &twin);
  // The comparison is word by word, so the fractions must come back to the exact nanosecond. This
  // is why the helper uses a half and a quarter of a second.
  EXPECT_TRUE(DDS_BatchQosPolicy_equals(&back, &p));

  // Both flags are stored as 1 or 0, and any non-zero flag reads as true (never truncated to an
  // octet: 0x100 is on).
  p.enable = 0;
  // 7 is true but not 1, so the twin must receive a normalised flag rather than a copy of the
  // value.
  p.thread_safe_write = 7;
  DDS_BatchQosPolicy_to_presentation_qos_policy(&p, &twin);
  EXPECT_EQ(twin.enable, 0);
  EXPECT_EQ(twin.threadSafeWrite, 1);
  twin.enable = 0x100;
  twin.threadSafeWrite = 0x200;
  DDS_BatchQosPolicy_from_presentation_qos_policy(&back, &twin);
  EXPECT_EQ(back.enable, DDS_BOOLEAN_TRUE);
  EXPECT_EQ(back.thread_safe_write, DDS_BOOLEAN_TRUE);
}

// ---------------------------------------------------------------------------------------------
// Topic-query dispatch
// ---------------------------------------------------------------------------------------------

TEST(TopicQueryDispatchQosPolicy, DefaultsOverEveryField) {
  // None of these values is a default, so get_default has to write all the fields to pass.
  DDS_TopicQueryDispatchQosPolicy p{1, {9, 9u}, 9};
  // The function returns the pointer it was given, so a caller can use the result directly in an
  // expression.
  EXPECT_EQ(DDS_TopicQueryDispatchQosPolicy_get_default(&p), &p);
  EXPECT_EQ(p.enable, DDS_BOOLEAN_FALSE);
  EXPECT_TRUE(sameDuration(p.publication_period, 1, 0u));
  EXPECT_EQ(p.samples_per_period, -1);
  DDS_TopicQueryDispatchQosPolicy q{1, {9, 9u}, 9};
  DDS_TopicQueryDispatchQosPolicy_initialize(&q);
  // Both ways of getting the defaults must agree, again starting from values that are all
  // different from them.
  EXPECT_TRUE(DDS_TopicQueryDispatchQosPolicy_equals(&p, &q));
}

TEST(TopicQueryDispatchQosPolicy, CopyAndEqualityOverEveryField) {
  const DDS_TopicQueryDispatchQosPolicy source{1, {3, 4u}, 5};
  DDS_TopicQueryDispatchQosPolicy copy;
  DDS_TopicQueryDispatchQosPolicy_initialize(&copy);
  // Copying returns the destination, which is also what the null cases below are measured against.
  EXPECT_EQ(DDS_TopicQueryDispatchQosPolicy_copy(&copy, &source), &copy);
  EXPECT_EQ(copy.enable, 1);
  EXPECT_TRUE(sameDuration(copy.publication_period, 3, 4u));
  EXPECT_EQ(copy.samples_per_period, 5);
  EXPECT_TRUE(DDS_TopicQueryDispatchQosPolicy_equals(&copy, &source));

  {
    // A null source leaves the destination as it was and still returns it; a null destination
    // is returned as given.
    ApiLogCapture log;
    EXPECT_EQ(DDS_TopicQueryDispatchQosPolicy_copy(&copy, nullptr), &copy);
    // The copy still equals the source from the successful call before, so the refused one has
    // changed nothing.
    EXPECT_TRUE(DDS_TopicQueryDispatchQosPolicy_equals(&copy, &source));
    EXPECT_EQ(DDS_TopicQueryDispatchQosPolicy_copy(nullptr, &source), nullptr);
    EXPECT_EQ(log.all(),
              (std::vector<std::string>{"DDS_TopicQueryDispatchQosPolicy_copy:ERROR: Bad parameter: src\n",
                                        "DDS_TopicQueryDispatchQosPolicy_copy:ERROR: Bad parameter: self\n"}));
  }

  // The rows start from a period of 1 s, which is why the change of the seconds uses 2: setting 1
  // would change nothing and the policies would stay equal.
  runEquality<DDS_TopicQueryDispatchQosPolicy>(
      DDS_TopicQueryDispatchQosPolicy_equals, dispatchDefaults,
      {{"enable", [](DDS_TopicQueryDispatchQosPolicy *p) { p->enable = 1; }},
       {"publication_period sec", [](DDS_TopicQueryDispatchQosPolicy *p) { p->publication_period.sec = 2; }},
       {"publication_period nanosec",
        [](DDS_TopicQueryDispatchQosPolicy *p) { p->publication_period.nanosec = 1u; }},
       {"samples_per_period", [](DDS_TopicQueryDispatchQosPolicy *p) { p->samples_per_period = 1; }}});
  DDS_TopicQueryDispatchQosPolicy p;
  DDS_TopicQueryDispatchQosPolicy_initialize(&p);
  ApiLogCapture log;
  // Two null pointers do not count as equal, and none of the three calls logs anything, unlike the
  // copy above.
  EXPECT_FALSE(DDS_TopicQueryDispatchQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_TopicQueryDispatchQosPolicy_equals(&p, nullptr));
  EXPECT_FALSE(DDS_TopicQueryDispatchQosPolicy_equals(nullptr, &p));
  EXPECT_TRUE(log.all().empty());
}

TEST(TopicQueryDispatchQosPolicy, RuleTable) {
  // This line names two policies and gives the reason in words, so it is spelled out here instead
  // of being built by policyLine.
  const std::string bothLine =
      std::string(kDispatchCheck) +
      ":inconsistent QoS policies: topic_query_dispatch and batch. Both policies currently not supported together\n";
  // The period may run from 0 to 31536000 s, which is 365 * 86400, with the end included; one
  // nanosecond more is refused. Infinite is accepted apart from that range. The samples must be -1
  // or lie between 1 and 100000000.
  for (const DDS_Boolean batching : {DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE}) {
    // The check takes a second argument that the rule table does not know, so the lambda binds the
    // batching flag and leaves a function of the policy alone.
    auto check = [batching](const DDS_TopicQueryDispatchQosPolicy *p) {
      return DDS_TopicQueryDispatchQosPolicy_is_consistentI(p, batching);
    };
    // The range rules hold whether or not the policy is enabled, and with or without batching
    // while it is disabled.
    runRules<DDS_TopicQueryDispatchQosPolicy>(
        batching ? "dispatch, batching" : "dispatch, no batching", check, dispatchDefaults,
        {{"defaults", [](DDS_TopicQueryDispatchQosPolicy *) {}, {}},
         {"period zero", [](DDS_TopicQueryDispatchQosPolicy *p) { p->publication_period = {0, 0u}; }, {}},
         {"period -1 s", [](DDS_TopicQueryDispatchQosPolicy *p) { p->publication_period = {-1, 999999999u}; },
          {policyLine(kDispatchCheck, "publication_period")}},
         {"period a year", [](DDS_TopicQueryDispatchQosPolicy *p) { p->publication_period = {31536000, 0u}; }, {}},
         {"period a year and 1 ns",
          [](DDS_TopicQueryDispatchQosPolicy *p) { p->publication_period = {31536000, 1u}; },
          {policyLine(kDispatchCheck, "publication_period")}},
         {"period infinite", [](DDS_TopicQueryDispatchQosPolicy *p) { p->publication_period = DDS_DURATION_INFINITE; },
          {}},
         {"samples 0", [](DDS_TopicQueryDispatchQosPolicy *p) { p->samples_per_period = 0; },
          {policyLine(kDispatchCheck, "samples_per_period")}},
         {"samples -2", [](DDS_TopicQueryDispatchQosPolicy *p) { p->samples_per_period = -2; },
          {policyLine(kDispatchCheck, "samples_per_period")}},
         {"samples 1", [](DDS_TopicQueryDispatchQosPolicy *p) { p->samples_per_period = 1; }, {}},
         {"samples 100000000", [](DDS_TopicQueryDispatchQosPolicy *p) { p->samples_per_period = 100000000; }, {}},
         {"samples 100000001", [](DDS_TopicQueryDispatchQosPolicy *p) { p->samples_per_period = 100000001; },
          {policyLine(kDispatchCheck, "samples_per_period")}},
         {"disabled, period first",
          [](DDS_TopicQueryDispatchQosPolicy *p) {
            // Both fields are out of range, the period by one second, yet only the period is
            // reported: it is checked first and ends the check.
            p->publication_period = {31536001, 0u};
            p->samples_per_period = 0;
          },
          {policyLine(kDispatchCheck, "publication_period")}}});
  }
  // Enabled: alone it passes and meets the range rules; with batching the pair comes first.
  const std::string samplesLine = policyLine(kDispatchCheck, "samples_per_period");
  // Batching changes the outcome only for an enabled policy: without it the defaults pass, with it
  // they are refused together with the batch policy.
  for (const DDS_Boolean batching : {DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE}) {
    runRules<DDS_TopicQueryDispatchQosPolicy>(
        batching ? "enabled, batching" : "enabled, no batching",
        [batching](const DDS_TopicQueryDispatchQosPolicy *p) {
          return DDS_TopicQueryDispatchQosPolicy_is_consistentI(p, batching);
        },
        dispatchDefaults,
        {{"enabled", [](DDS_TopicQueryDispatchQosPolicy *p) { p->enable = 1; },
          batching ? std::vector<std::string>{bothLine} : std::vector<std::string>{}},
         {"enabled, samples 0",
          [](DDS_TopicQueryDispatchQosPolicy *p) {
            p->enable = 1;
            // 0 samples breaks a range rule too. With batching the conflict between the policies
            // hides it, which fixes the order of the two checks; without batching the samples line
            // appears.
            p->samples_per_period = 0;
          },
          {batching ? bothLine : samplesLine}}});
  }
}

TEST(TopicQueryDispatchQosPolicy, SavedFragmentWritesTheSamplesAsANumber) {
  DDS_TopicQueryDispatchQosPolicy p;
  DDS_TopicQueryDispatchQosPolicy_initialize(&p);
  // The unlimited sample count is saved as -1. The batch policy writes LENGTH_UNLIMITED for the
  // same value, so the two must not share one expectation.
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_TopicQueryDispatchQosPolicy_save(&p, nullptr, c); }),
            "<topic_query_dispatch>\n    <enable>false</enable>\n"
            "    <publication_period>\n        <sec>1</sec>\n        <nanosec>0</nanosec>\n"
            "    </publication_period>\n    <samples_per_period>-1</samples_per_period>\n"
            "</topic_query_dispatch>\n");
  p.enable = 1;
  // An infinite period is written with symbolic names in both words, although the sample count
  // beside it stays a number.
  p.publication_period = DDS_DURATION_INFINITE;
  p.samples_per_period = 42;
  const std::string text =
      savedText([&](QEXXMLSaveContext *c) { DDS_TopicQueryDispatchQosPolicy_save(&p, nullptr, c); });
  EXPECT_EQ(text,
            "<topic_query_dispatch>\n    <enable>true</enable>\n"
            "    <publication_period>\n        <sec>DURATION_INFINITE_SEC</sec>\n"
            "        <nanosec>DURATION_INFINITE_NSEC</nanosec>\n    </publication_period>\n"
            "    <samples_per_period>42</samples_per_period>\n</topic_query_dispatch>\n");
  EXPECT_TRUE(wellFormedInRoot(text));

  QEXXMLSaveContext failed;
  QEXXMLSaveContext_initialize(&failed);
  // The policy is valid and was saved a moment ago, so only the failed state of the context can
  // keep the length at 0.
  failed.failed = 1;
  DDS_TopicQueryDispatchQosPolicy_save(&p, nullptr, &failed);
  EXPECT_EQ(failed.length, 0u);
  ApiLogCapture log;
  // This time the context is null and the policy is good. The logged condition covers both
  // arguments, so the line has the same form as in the batch test, where the policy was null.
  DDS_TopicQueryDispatchQosPolicy_save(&p, nullptr, nullptr);
  EXPECT_EQ(log.all(), std::vector<std::string>{
                           "DDS_TopicQueryDispatchQosPolicy_save:!precondition: (self == (0) || dst == (0))\n"});
}

TEST(TopicQueryDispatchQosPolicy, RoundTripThroughTheTwin) {
  // 0.75 s is exact in binary like the fractions used for the batch policy, so the way back can
  // restore the same nanoseconds.
  const DDS_TopicQueryDispatchQosPolicy p{1, {7, 750000000u}, 33};
  Guarded<PRESTopicQueryDispatchQosPolicy> guarded;
  fillSentinel(&guarded);
  PRESTopicQueryDispatchQosPolicy &twin = guarded.twin;
  EXPECT_EQ(DDS_TopicQueryDispatchQosPolicy_to_presentation_qos_policy(&p, &twin), DDS_RETCODE_OK);
  // The guards are checked right after the only conversion that writes to the twin.
  expectGuardsKept(guarded);
  EXPECT_EQ(twin.enable, 1);
  EXPECT_TRUE(sameNtp(twin.publicationPeriod, p.publication_period));
  EXPECT_EQ(twin.samplesPerPeriod, 33);

  DDS_TopicQueryDispatchQosPolicy back;
  // The target starts with the defaults, which differ from the source in every field, so equality
  // afterwards means that all of them were converted.
  DDS_TopicQueryDispatchQosPolicy_initialize(&back);
  EXPECT_EQ(DDS_TopicQueryDispatchQosPolicy_from_presentation_qos_policy(&back, &twin), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_TopicQueryDispatchQosPolicy_equals(&back, &p));

  // The low byte of 0x100 is zero, so a flag cut down to one byte would read as false. Any
  // non-zero word has to come back as DDS_BOOLEAN_TRUE.
  twin.enable = 0x100;
  DDS_TopicQueryDispatchQosPolicy_from_presentation_qos_policy(&back, &twin);
  EXPECT_EQ(back.enable, DDS_BOOLEAN_TRUE);
}

}  // namespace
}  // namespace korvane::test
