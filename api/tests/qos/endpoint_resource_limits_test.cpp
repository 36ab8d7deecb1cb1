/*
 * Tests the resource-limit policies of a data writer and a data reader the same way: defaults,
 * consistency rules, equality, conversion to and from the presentation form, and saving as XML.
 * Rules and equality are tables handed to shared runners, whose rows alter a policy filled by its
 * initialize function, so the expected results lean on the defaults checked at the start of each
 * half. The conversion tests fill the presentation struct with a known byte pattern first, so a
 * field the conversion left alone can be told from one it wrote. The save tests read back text,
 * element names and captured log lines, and rely on the save context remembering a failure from
 * one call to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/qos/endpoint_resource_limits_conversions.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/policy_rule_table.h"
#include "api/tests/save_buffer.h"
#include "api/tests/qos/twin_sentinel.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::fillSentinel;
using korvane::test::firstTouchedByte;
using korvane::test::pairLine;
using korvane::test::policyLine;
using korvane::test::resetSentinel;
using korvane::test::runEquality;
using korvane::test::runRules;
using korvane::test::SaveBuffer;
using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;
using W = DDS_DataWriterResourceLimitsQosPolicy;
using R = DDS_DataReaderResourceLimitsQosPolicy;

// A rule row expects either no log line or exactly one. Wrapping the text here keeps the rows
// short, and comparing whole lists means a second, unexpected line fails the test as well as a
// missing one.
Lines one(const std::string &line) { return Lines{line}; }

// The function names the checks put in their log lines. They are passed to the line builders as
// text, so renaming a check means changing the string here along with the call.
constexpr const char *kW = "DDS_DataWriterResourceLimitsQosPolicy_is_consistentI";
constexpr const char *kR = "DDS_DataReaderResourceLimitsQosPolicy_is_consistentI";

// ---------------------------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------------------------
TEST(WriterResourceLimits, Defaults) {
  // These values matter beyond this test: the rows of the rules table change one or two fields and
  // count on the rest standing as listed here. Raising the default of initial_batches from 8, for
  // example, would change which maxima are large enough.
  W w;
  DDS_DataWriterResourceLimitsQosPolicy_initialize(&w);
  EXPECT_EQ(1, w.initial_concurrent_blocking_threads);
  EXPECT_EQ(-1, w.max_concurrent_blocking_threads);
  // A default of -1 here and in max_active_topic_queries is saved as the plain number, while the
  // other maxima at -1 are saved as LENGTH_UNLIMITED. The save test below holds both forms.
  EXPECT_EQ(-1, w.max_remote_reader_filters);
  EXPECT_EQ(8, w.initial_batches);
  EXPECT_EQ(-1, w.max_batches);
  EXPECT_EQ(-1, w.internal_length_limit);
  EXPECT_EQ(DDS_UNREGISTERED_INSTANCE_REPLACEMENT, w.instance_replacement);
  EXPECT_EQ(DDS_BOOLEAN_FALSE, w.replace_empty_instances);
  EXPECT_EQ(DDS_BOOLEAN_FALSE, w.autoregister_instances);
  EXPECT_EQ(1, w.initial_virtual_writers);
  EXPECT_EQ(-1, w.max_virtual_writers);
  EXPECT_EQ(-1, w.max_remote_readers);
  EXPECT_EQ(-1, w.max_app_ack_remote_readers);
  EXPECT_EQ(1, w.initial_active_topic_queries);
  EXPECT_EQ(-1, w.max_active_topic_queries);
}

// A policyLine is expected when a field is outside its own range, a pairLine when two fields
// disagree with each other. The order of names in a pairLine is part of the logged text: the
// writer's pairs put the maximum first, while most of the reader's initial-value pairs put the
// initial value first.
TEST(WriterResourceLimits, Rules) {
  const char *M = kW;
  // A maximum of -1 puts no bound on its initial value, so 10000 threads pass on the default
  // maximum while 10001 break the range itself. Max batches 7 fails without touching another
  // field, because the default initial_batches is 8 and 7 < 8. The virtual writers have no such
  // pair rule: initial 9 with max 3 passes, whereas 5 initial topic queries with max 4 are
  // refused. For the filters, 0 passes and the upper end is 2147483645, one below the first
  // refused value.
  runRules<W>(
      "writer", DDS_DataWriterResourceLimitsQosPolicy_is_consistentI, DDS_DataWriterResourceLimitsQosPolicy_initialize,
      {
          {"defaults", [](W *) {}, {}},
          {"max threads 3 initial 4", [](W *w) { w->max_concurrent_blocking_threads = 3; w->initial_concurrent_blocking_threads = 4; },
           one(pairLine(M, "max_concurrent_blocking_threads", "initial_concurrent_blocking_threads"))},
          {"max threads -1 initial 10000", [](W *w) { w->initial_concurrent_blocking_threads = 10000; }, {}},
          {"initial threads 10001", [](W *w) { w->initial_concurrent_blocking_threads = 10001; },
           one(policyLine(M, "initial_concurrent_blocking_threads"))},
          {"max threads 10001", [](W *w) { w->max_concurrent_blocking_threads = 10001; },
           one(policyLine(M, "max_concurrent_blocking_threads"))},
          {"filters 0", [](W *w) { w->max_remote_reader_filters = 0; }, {}},
          {"filters 2147483645", [](W *w) { w->max_remote_reader_filters = 2147483645; }, {}},
          {"filters 2147483646", [](W *w) { w->max_remote_reader_filters = 2147483646; },
           one(policyLine(M, "max_remote_reader_filters"))},
          {"initial batches 0", [](W *w) { w->initial_batches = 0; }, one(policyLine(M, "initial_batches"))},
          {"max batches 7", [](W *w) { w->max_batches = 7; }, one(pairLine(M, "max_batches", "initial_batches"))},
          {"max batches 100000001", [](W *w) { w->max_batches = 100000001; }, one(policyLine(M, "max_batches"))},
          {"initial virtual writers -1 above max", [](W *w) { w->initial_virtual_writers = -1; w->max_virtual_writers = 3; }, {}},
          {"initial virtual writers 9 above max 3", [](W *w) { w->initial_virtual_writers = 9; w->max_virtual_writers = 3; }, {}},
          {"initial virtual writers 0", [](W *w) { w->initial_virtual_writers = 0; },
           one(policyLine(M, "initial_virtual_writers"))},
          {"max virtual writers 0", [](W *w) { w->max_virtual_writers = 0; }, one(policyLine(M, "max_virtual_writers"))},
          {"max remote readers 1000001", [](W *w) { w->max_remote_readers = 1000001; },
           one(policyLine(M, "max_remote_readers"))},
          {"max app ack readers 0", [](W *w) { w->max_app_ack_remote_readers = 0; },
           one(policyLine(M, "max_app_ack_remote_readers"))},
          {"max topic queries 0", [](W *w) { w->max_active_topic_queries = 0; },
           one(policyLine(M, "max_active_topic_queries"))},
          {"initial topic queries -1", [](W *w) { w->initial_active_topic_queries = -1; },
           one(policyLine(M, "initial_active_topic_queries"))},
          {"initial topic queries above max", [](W *w) { w->initial_active_topic_queries = 5; w->max_active_topic_queries = 4; },
           one(pairLine(M, "max_active_topic_queries", "initial_active_topic_queries"))},
          {"unchecked fields", [](W *w) {
             // The consistency check does not look at the replacement kind, so a value outside the
             // known kinds passes here. It is caught later instead: the conversions do not copy
             // such a kind, and save stops at it.
             w->instance_replacement = static_cast<DDS_DataWriterResourceLimitsInstanceReplacementKind_t>(77);
             // The internal limit has no range rule either, so a negative value other than -1 is
             // accepted.
             w->internal_length_limit = -55;
           }, {}},
      });
}

// The internal length limit takes part in equality even though neither the presentation form nor
// the saved text carries it. Two policies can therefore save to the same text and still compare
// unequal.
TEST(WriterResourceLimits, EqualityOverEveryFieldInternalLimitIncluded) {
  // Each row must give its field a value other than the default, or the changed policy would equal
  // the untouched one and prove nothing. That is why initial_batches, which starts at 8, can be
  // set to 2, and why the booleans, which start false, are set to 1. A field added to the policy
  // needs a row of its own here.
  runEquality<W>(DDS_DataWriterResourceLimitsQosPolicy_equals, DDS_DataWriterResourceLimitsQosPolicy_initialize,
                 {
                     {"initial_concurrent_blocking_threads", [](W *w) { w->initial_concurrent_blocking_threads = 2; }},
                     {"max_concurrent_blocking_threads", [](W *w) { w->max_concurrent_blocking_threads = 2; }},
                     {"max_remote_reader_filters", [](W *w) { w->max_remote_reader_filters = 2; }},
                     {"initial_batches", [](W *w) { w->initial_batches = 2; }},
                     {"max_batches", [](W *w) { w->max_batches = 20; }},
                     {"internal_length_limit", [](W *w) { w->internal_length_limit = 2; }},
                     {"instance_replacement", [](W *w) { w->instance_replacement = DDS_ALIVE_INSTANCE_REPLACEMENT; }},
                     {"replace_empty_instances", [](W *w) { w->replace_empty_instances = 1; }},
                     {"autoregister_instances", [](W *w) { w->autoregister_instances = 1; }},
                     {"initial_virtual_writers", [](W *w) { w->initial_virtual_writers = 2; }},
                     {"max_virtual_writers", [](W *w) { w->max_virtual_writers = 2; }},
                     {"max_remote_readers", [](W *w) { w->max_remote_readers = 2; }},
                     {"max_app_ack_remote_readers", [](W *w) { w->max_app_ack_remote_readers = 2; }},
                     {"initial_active_topic_queries", [](W *w) { w->initial_active_topic_queries = 2; }},
                     {"max_active_topic_queries", [](W *w) { w->max_active_topic_queries = 2; }},
                 });
  W w;
  DDS_DataWriterResourceLimitsQosPolicy_initialize(&w);
  // Null is accepted as an argument: two nulls count as equal, and a policy never equals a null.
  EXPECT_TRUE(DDS_DataWriterResourceLimitsQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_DataWriterResourceLimitsQosPolicy_equals(&w, nullptr));
}

// Gives the counts distinct values running from 2 to 13, so a conversion that swaps two of them is
// noticed on comparison. The values also differ from the defaults, so a field that was not copied
// back shows up as well. Each maximum stays above its initial value, for example 6 batches over 5.
void distinctWriter(W *w) {
  w->initial_concurrent_blocking_threads = 2;
  w->max_concurrent_blocking_threads = 3;
  w->max_remote_reader_filters = 4;
  w->initial_batches = 5;
  w->max_batches = 6;
  w->internal_length_limit = 7;
  // This kind is the number 3 in the presentation form, which the round trip below checks
  // directly.
  w->instance_replacement = DDS_ALIVE_THEN_DISPOSED_INSTANCE_REPLACEMENT;
  w->replace_empty_instances = 1;
  w->autoregister_instances = 1;
  w->initial_virtual_writers = 8;
  w->max_virtual_writers = 9;
  w->max_remote_readers = 10;
  w->max_app_ack_remote_readers = 11;
  w->initial_active_topic_queries = 12;
  w->max_active_topic_queries = 13;
}

// The sentinel goes in before the conversion and the policy is compared after the way back. What
// the conversion must not write is then checked separately, since a round trip alone cannot show
// it.
TEST(WriterResourceLimits, RoundTripLeavesTheIncrementsAndTheFilterLimitAlone) {
  W w;
  DDS_DataWriterResourceLimitsQosPolicy_initialize(&w);
  distinctWriter(&w);
  PRESWriterResourceLimitsQosPolicy twin;
  fillSentinel(&twin);
  DDS_DataWriterResourceLimitsQosPolicy_to_presentation_qos_policy(&w, &twin);
  // These direct looks at the presentation struct are needed because a mistake made the same way
  // in both directions, such as two fields swapped going out and swapped again coming back, would
  // cancel out and still give an equal policy.
  EXPECT_EQ(2, twin.initialConcurrentBlockingThreads);
  EXPECT_EQ(3, twin.instanceReplacement);
  EXPECT_EQ(13, twin.maxActiveTopicQueries);
  W back;
  DDS_DataWriterResourceLimitsQosPolicy_initialize(&back);
  back.internal_length_limit = 7;  // the presentation writer has no word for it
  // The return value is the destination itself, so the call can be used inside an expression.
  EXPECT_EQ(&back, DDS_DataWriterResourceLimitsQosPolicy_from_presentation_qos_policy(&back, &twin));
  EXPECT_TRUE(DDS_DataWriterResourceLimitsQosPolicy_equals(&w, &back));

  // The converted struct has to be copied aside before the refill, which overwrites it. The fresh
  // sentinel then takes back just the four fields that should have been left alone. If the
  // conversion had written one of them, its bytes would break the pattern and their position would
  // be returned; -1 means the pattern is whole. A field added to the struct that the conversion
  // does not fill belongs in this list.
  PRESWriterResourceLimitsQosPolicy kept = twin;
  fillSentinel(&twin);
  twin.concurrentBlockingThreadsIncrement = kept.concurrentBlockingThreadsIncrement;
  twin.maxRemoteReaderFiltersLimit = kept.maxRemoteReaderFiltersLimit;
  twin.batchIncrement = kept.batchIncrement;
  twin.activeTopicQueryIncrement = kept.activeTopicQueryIncrement;
  EXPECT_EQ(-1, firstTouchedByte(twin));
}

// Both directions keep the destination's old kind when the source holds one they do not know, so a
// caller sees the earlier value and not a default or the raw number.
TEST(WriterResourceLimits, AnUnknownReplacementKindIsNotCopiedEitherWay) {
  W w;
  DDS_DataWriterResourceLimitsQosPolicy_initialize(&w);
  w.instance_replacement = static_cast<DDS_DataWriterResourceLimitsInstanceReplacementKind_t>(6);
  PRESWriterResourceLimitsQosPolicy twin;
  fillSentinel(&twin);
  // Replaces the sentinel in this one field with a recognisable valid kind. After the conversion
  // of kind 6 it must still read 2.
  twin.instanceReplacement = 2;
  DDS_DataWriterResourceLimitsQosPolicy_to_presentation_qos_policy(&w, &twin);
  EXPECT_EQ(2, twin.instanceReplacement);
  // The opposite direction gets its own unknown value, below the known range this time where 6 was
  // used going out.
  twin.instanceReplacement = -1;
  W back;
  DDS_DataWriterResourceLimitsQosPolicy_initialize(&back);
  // A kind other than the default is planted on purpose. Had the default been left in place, a
  // conversion that falls back to it could not be told from one that leaves the field alone.
  back.instance_replacement = DDS_ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT;
  DDS_DataWriterResourceLimitsQosPolicy_from_presentation_qos_policy(&back, &twin);
  EXPECT_EQ(DDS_ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT, back.instance_replacement);
}

TEST(WriterResourceLimitsSave, EveryElementButTheInternalLimit) {
  W w;
  DDS_DataWriterResourceLimitsQosPolicy_initialize(&w);
  // A number found nowhere else in the policy, so that if the internal limit were ever written,
  // the exact comparison below would show it as an extra element.
  w.internal_length_limit = 99;
  SaveBuffer out;
  DDS_DataWriterResourceLimitsQosPolicy_save(&w, nullptr, &out.context);
  // The whole text is compared, so element order, the indent of four spaces and the closing
  // newline are all fixed. Booleans are written as words and the replacement kind by its name
  // without the DDS prefix. A new element in save must be added here at the same place.
  EXPECT_EQ(
      "<writer_resource_limits>\n"
      "    <initial_concurrent_blocking_threads>1</initial_concurrent_blocking_threads>\n"
      "    <max_concurrent_blocking_threads>LENGTH_UNLIMITED</max_concurrent_blocking_threads>\n"
      "    <max_remote_reader_filters>-1</max_remote_reader_filters>\n"
      "    <initial_batches>8</initial_batches>\n"
      "    <max_batches>LENGTH_UNLIMITED</max_batches>\n"
      "    <instance_replacement>UNREGISTERED_INSTANCE_REPLACEMENT</instance_replacement>\n"
      "    <replace_empty_instances>false</replace_empty_instances>\n"
      "    <autoregister_instances>false</autoregister_instances>\n"
      "    <initial_virtual_writers>1</initial_virtual_writers>\n"
      "    <max_virtual_writers>LENGTH_UNLIMITED</max_virtual_writers>\n"
      "    <max_remote_readers>LENGTH_UNLIMITED</max_remote_readers>\n"
      "    <max_app_ack_remote_readers>LENGTH_UNLIMITED</max_app_ack_remote_readers>\n"
      "    <initial_active_topic_queries>1</initial_active_topic_queries>\n"
      "    <max_active_topic_queries>-1</max_active_topic_queries>\n"
      "</writer_resource_limits>\n",
      out.text());
}

// Save writes as it goes and does not check the policy first. With an unknown kind the output
// keeps the outer element and the five counts that come before the kind, and nothing after it.
TEST(WriterResourceLimitsSave, ReplacementKindSixStopsAfterTheFiveCounts) {
  W w;
  DDS_DataWriterResourceLimitsQosPolicy_initialize(&w);
  w.instance_replacement = static_cast<DDS_DataWriterResourceLimitsInstanceReplacementKind_t>(6);
  SaveBuffer out;
  // The capture has to exist before the call to save, whose message it is meant to collect.
  ApiLogCapture log;
  DDS_DataWriterResourceLimitsQosPolicy_save(&w, nullptr, &out.context);
  EXPECT_EQ((Names{"writer_resource_limits", "initial_concurrent_blocking_threads", "max_concurrent_blocking_threads",
                   "max_remote_reader_filters", "initial_batches", "max_batches"}),
            out.elements());
  // The failure is recorded in the context and not just logged, which is what stops the later save
  // below.
  EXPECT_EQ(1, out.context.failed);
  EXPECT_EQ(one("DDS_DataWriterResourceLimitsQosPolicy_save:found inconsistent entity writer_resource_limits, field "
                "instance_replacement\n"),
            log.all());
  // The context stays failed after the first error. A reader policy with nothing wrong in it is
  // saved to the same context, and the unchanged length shows that it adds no text. Several
  // policies can thus be saved in a row without checking after each one.
  const uint32_t length = out.context.length;
  R r;
  DDS_DataReaderResourceLimitsQosPolicy_initialize(&r);
  DDS_DataReaderResourceLimitsQosPolicy_save(&r, nullptr, &out.context);
  EXPECT_EQ(length, out.context.length);
}

// ---------------------------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------------------------
TEST(ReaderResourceLimits, DefaultsPass) {
  // As with the writer, the reader's rule rows build on these defaults. Those rows break a pair
  // rule by lowering just one side: a max_remote_writers of 1 is already below the 2 initial ones.
  R r;
  DDS_DataReaderResourceLimitsQosPolicy_initialize(&r);
  EXPECT_EQ(2, r.initial_remote_writers);
  EXPECT_EQ(32, r.initial_infos);
  EXPECT_EQ(1024, r.max_samples_per_read);
  EXPECT_EQ(1024, r.max_fragmented_samples);
  EXPECT_EQ(4, r.initial_fragmented_samples);
  EXPECT_EQ(256, r.max_fragmented_samples_per_remote_writer);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, r.dynamically_allocate_fragmented_samples);
  // Zero is a setting of its own for this field, not an empty limit: it passes the check and is
  // saved as AUTO_MAX_TOTAL_INSTANCES.
  EXPECT_EQ(0, r.max_total_instances);
  EXPECT_EQ(3, r.max_remote_writers_per_sample);
  EXPECT_EQ(4, r.max_query_condition_filters);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, r.keep_minimum_state_for_instances);
  EXPECT_EQ(-1, r.max_topic_queries);
  // The defaults must pass as they stand, because a fault in them would put its own log line into
  // the rows below.
  EXPECT_TRUE(DDS_DataReaderResourceLimitsQosPolicy_is_consistentI(&r));
}

// The check stops at the first broken rule, so the order of its rules is tested too. With
// max_remote_writers at 1, both the initial count of 2 and the per-sample count of 3 are too high,
// yet one line is expected, naming the initial count. At 2 the initial count fits and the
// per-sample line appears instead.
TEST(ReaderResourceLimits, Rules) {
  const char *M = kR;
  // Special values differ from field to field. For max_total_instances, -2, -1, 0 and 5 pass and
  // -3 is the first refused below them. For max_fragments_per_sample even -7 passes, and it is 0
  // that is refused. The name in an expected line is the text the check logs, not always the
  // member's own: max_infos at 0 is reported as max_info, while its pair line says max_infos.
  runRules<R>(
      "reader", DDS_DataReaderResourceLimitsQosPolicy_is_consistentI, DDS_DataReaderResourceLimitsQosPolicy_initialize,
      {
          {"defaults", [](R *) {}, {}},
          {"max remote writers 0", [](R *r) { r->max_remote_writers = 0; }, one(policyLine(M, "max_remote_writers"))},
          {"per instance 1025", [](R *r) { r->max_remote_writers_per_instance = 1025; },
           one(policyLine(M, "max_remote_writers_per_instance"))},
          {"per instance 5 of 4", [](R *r) { r->max_remote_writers = 4; r->max_remote_writers_per_instance = 5; },
           one(pairLine(M, "max_remote_writers_per_instance", "max_remote_writers"))},
          {"per instance -1 of 4", [](R *r) { r->max_remote_writers = 4; r->max_remote_writers_per_sample = 3; }, {}},
          {"samples per remote writer 5000001", [](R *r) { r->max_samples_per_remote_writer = 5000001; },
           one(policyLine(M, "max_samples_per_remote_writer"))},
          {"max infos 0", [](R *r) { r->max_infos = 0; }, one(policyLine(M, "max_info"))},
          {"initial remote writers 0", [](R *r) { r->initial_remote_writers = 0; },
           one(policyLine(M, "initial_remote_writers"))},
          {"initial remote writers above max", [](R *r) { r->max_remote_writers = 1; },
           one(pairLine(M, "initial_remote_writers", "max_remote_writers"))},
          {"initial per instance 1025", [](R *r) { r->initial_remote_writers_per_instance = 1025; },
           one(policyLine(M, "initial_remote_writers_per_instance"))},
          {"initial per instance above max", [](R *r) { r->max_remote_writers_per_instance = 1; },
           one(pairLine(M, "initial_remote_writers_per_instance", "max_remote_writers_per_instance"))},
          {"initial infos 0", [](R *r) { r->initial_infos = 0; }, one(policyLine(M, "initial_infos"))},
          {"initial infos above max", [](R *r) { r->max_infos = 31; }, one(pairLine(M, "initial_infos", "max_infos"))},
          {"max outstanding 65537", [](R *r) { r->max_outstanding_reads = 65537; },
           one(policyLine(M, "max_outstanding_reads"))},
          {"initial outstanding 65536", [](R *r) { r->initial_outstanding_reads = 65536; }, {}},
          {"initial outstanding 65537", [](R *r) { r->initial_outstanding_reads = 65537; },
           one(policyLine(M, "initial_outstanding_reads"))},
          {"initial outstanding above max", [](R *r) { r->max_outstanding_reads = 1; },
           one(pairLine(M, "initial_outstanding_reads", "max_outstanding_reads"))},
          {"samples per read 0", [](R *r) { r->max_samples_per_read = 0; }, one(policyLine(M, "max_samples_per_read"))},
          {"fragmented 0 with the rest 0", [](R *r) {
             // Zero is allowed for all three fragment counts, but they have to go down together.
             // Lowering the maximum alone leaves the default initial count of 4 above 0, which the
             // next row expects to be refused.
             r->max_fragmented_samples = 0;
             r->initial_fragmented_samples = 0;
             r->max_fragmented_samples_per_remote_writer = 0;
           }, {}},
          {"fragmented 0 with initial 4", [](R *r) { r->max_fragmented_samples = 0; },
           one(pairLine(M, "initial_fragmented_samples", "max_fragmented_samples"))},
          {"fragmented per writer above max", [](R *r) { r->max_fragmented_samples_per_remote_writer = 1025; },
           one(pairLine(M, "max_fragmented_samples_per_remote_writer", "max_fragmented_samples"))},
          {"fragmented 1000001", [](R *r) { r->max_fragmented_samples = 1000001; },
           one(policyLine(M, "max_fragmented_samples"))},
          {"fragments per sample -7", [](R *r) { r->max_fragments_per_sample = -7; }, {}},
          {"fragments per sample 0", [](R *r) { r->max_fragments_per_sample = 0; },
           one(policyLine(M, "max_fragments_per_sample"))},
          {"total instances -2", [](R *r) { r->max_total_instances = -2; }, {}},
          {"total instances -1", [](R *r) { r->max_total_instances = -1; }, {}},
          {"total instances 5", [](R *r) { r->max_total_instances = 5; }, {}},
          {"total instances -3", [](R *r) { r->max_total_instances = -3; }, one(policyLine(M, "max_total_instances"))},
          {"remote virtual writers 0", [](R *r) { r->max_remote_virtual_writers = 0; },
           one(policyLine(M, "max_remote_virtual_writers"))},
          {"initial remote virtual writers 0", [](R *r) { r->initial_remote_virtual_writers = 0; },
           one(policyLine(M, "initial_remote_virtual_writers"))},
          {"initial remote virtual writers 3 of 2",
           [](R *r) { r->initial_remote_virtual_writers = 3; r->max_remote_virtual_writers = 2; },
           one(pairLine(M, "initial_remote_virtual_writers", "max_remote_virtual_writers"))},
          {"virtual per instance 1025", [](R *r) { r->max_remote_virtual_writers_per_instance = 1025; },
           one(policyLine(M, "max_remote_virtual_writers_per_instance"))},
          {"initial virtual per instance 0", [](R *r) { r->initial_remote_virtual_writers_per_instance = 0; },
           one(policyLine(M, "initial_remote_virtual_writers_per_instance"))},
          {"initial virtual per instance above max", [](R *r) { r->max_remote_virtual_writers_per_instance = 1; },
           one(pairLine(M, "initial_remote_virtual_writers_per_instance", "max_remote_virtual_writers_per_instance"))},
          {"virtual per instance above virtual max", [](R *r) {
             // A per-instance maximum of 1 would be reported against the initial per-instance
             // count, as the row above shows. Using 3 against an overall maximum of 2 gets past
             // that rule and reaches the comparison of the two maxima.
             r->max_remote_virtual_writers = 2;
             r->max_remote_virtual_writers_per_instance = 3;
           }, one(pairLine(M, "max_remote_virtual_writers_per_instance", "max_remote_virtual_writers"))},
          {"query filters 0", [](R *r) { r->max_query_condition_filters = 0; }, {}},
          {"query filters 32", [](R *r) { r->max_query_condition_filters = 32; }, {}},
          {"query filters 33", [](R *r) { r->max_query_condition_filters = 33; },
           one(policyLine(M, "max_query_condition_filters"))},
          {"writers per sample 0", [](R *r) { r->max_remote_writers_per_sample = 0; },
           one(policyLine(M, "max_remote_writers_per_sample"))},
          {"writers per sample 3 of 2", [](R *r) { r->max_remote_writers = 2; },
           one(pairLine(M, "max_remote_writers_per_sample", "max_remote_writers"))},
          {"app ack length 65537", [](R *r) { r->max_app_ack_response_length = 65537; },
           one(policyLine(M, "max_app_ack_response_length"))},
          {"max topic queries 0", [](R *r) { r->max_topic_queries = 0; }, one(policyLine(M, "max_topic_queries"))},
          {"initial topic queries 0", [](R *r) { r->initial_topic_queries = 0; },
           one(policyLine(M, "initial_topic_queries"))},
          {"initial topic queries above max", [](R *r) { r->initial_topic_queries = 3; r->max_topic_queries = 2; },
           one(pairLine(M, "initial_topic_queries", "max_topic_queries"))},
      });
}

TEST(ReaderResourceLimits, EqualityOverEveryField) {
  // The changed values need not be consistent: one remote writer at most with two initial ones
  // breaks a rule above, yet equality still just compares. The two booleans that default to true
  // are set to 0, since 1 would leave them as they were. max_remote_writers_per_sample is compared
  // here although save does not write it.
  runEquality<R>(
      DDS_DataReaderResourceLimitsQosPolicy_equals, DDS_DataReaderResourceLimitsQosPolicy_initialize,
      {
          {"max_remote_writers", [](R *r) { r->max_remote_writers = 1; }},
          {"max_remote_writers_per_instance", [](R *r) { r->max_remote_writers_per_instance = 1; }},
          {"max_samples_per_remote_writer", [](R *r) { r->max_samples_per_remote_writer = 1; }},
          {"max_infos", [](R *r) { r->max_infos = 1; }},
          {"initial_remote_writers", [](R *r) { r->initial_remote_writers = 1; }},
          {"initial_remote_writers_per_instance", [](R *r) { r->initial_remote_writers_per_instance = 1; }},
          {"initial_infos", [](R *r) { r->initial_infos = 1; }},
          {"initial_outstanding_reads", [](R *r) { r->initial_outstanding_reads = 1; }},
          {"max_outstanding_reads", [](R *r) { r->max_outstanding_reads = 1; }},
          {"max_samples_per_read", [](R *r) { r->max_samples_per_read = 1; }},
          {"disable_fragmentation_support", [](R *r) { r->disable_fragmentation_support = 1; }},
          {"max_fragmented_samples", [](R *r) { r->max_fragmented_samples = 1; }},
          {"initial_fragmented_samples", [](R *r) { r->initial_fragmented_samples = 1; }},
          {"max_fragmented_samples_per_remote_writer", [](R *r) { r->max_fragmented_samples_per_remote_writer = 1; }},
          {"max_fragments_per_sample", [](R *r) { r->max_fragments_per_sample = 1; }},
          {"dynamically_allocate_fragmented_samples", [](R *r) { r->dynamically_allocate_fragmented_samples = 0; }},
          {"max_total_instances", [](R *r) { r->max_total_instances = 1; }},
          {"max_remote_virtual_writers", [](R *r) { r->max_remote_virtual_writers = 1; }},
          {"initial_remote_virtual_writers", [](R *r) { r->initial_remote_virtual_writers = 1; }},
          {"max_remote_virtual_writers_per_instance", [](R *r) { r->max_remote_virtual_writers_per_instance = 1; }},
          {"initial_remote_virtual_writers_per_instance",
           [](R *r) { r->initial_remote_virtual_writers_per_instance = 1; }},
          {"max_remote_writers_per_sample", [](R *r) { r->max_remote_writers_per_sample = 1; }},
          {"max_query_condition_filters", [](R *r) { r->max_query_condition_filters = 1; }},
          {"max_app_ack_response_length", [](R *r) { r->max_app_ack_response_length = 1; }},
          {"keep_minimum_state_for_instances", [](R *r) { r->keep_minimum_state_for_instances = 0; }},
          {"initial_topic_queries", [](R *r) { r->initial_topic_queries = 2; }},
          {"max_topic_queries", [](R *r) { r->max_topic_queries = 1; }},
      });
}

// The counts are numbered through a table of pointers instead of one assignment each. Many of the
// numbers break the consistency rules, such as 120 query condition filters where 32 is the most
// allowed, so this also shows that the conversions copy values without checking them.
TEST(ReaderResourceLimits, RoundTripLeavesTheIncrementsAndTheCarriedWordAlone) {
  R r;
  // The policy is not initialized first, so together with the three booleans below this table must
  // cover all its fields. A count missing from it would be read with an indeterminate value. The
  // order matters as well, because the expected numbers further down are positions in this table
  // added to 100.
  DDS_Long *fields[] = {&r.max_remote_writers, &r.max_remote_writers_per_instance, &r.max_samples_per_remote_writer,
                        &r.max_infos, &r.initial_remote_writers, &r.initial_remote_writers_per_instance,
                        &r.initial_infos, &r.initial_outstanding_reads, &r.max_outstanding_reads,
                        &r.max_samples_per_read, &r.max_fragmented_samples, &r.initial_fragmented_samples,
                        &r.max_fragmented_samples_per_remote_writer, &r.max_fragments_per_sample,
                        &r.max_total_instances, &r.max_remote_virtual_writers, &r.initial_remote_virtual_writers,
                        &r.max_remote_virtual_writers_per_instance, &r.initial_remote_virtual_writers_per_instance,
                        &r.max_remote_writers_per_sample, &r.max_query_condition_filters,
                        &r.max_app_ack_response_length, &r.initial_topic_queries, &r.max_topic_queries};
  DDS_Long value = 100;
  for (DDS_Long *f : fields) *f = value++;
  r.disable_fragmentation_support = 1;
  // The opposite of the default, so the value already in the initialized destination cannot pass
  // for a copied one.
  r.dynamically_allocate_fragmented_samples = 0;
  r.keep_minimum_state_for_instances = 1;
  PRESReaderResourceLimitsQosPolicy twin;
  fillSentinel(&twin);
  DDS_DataReaderResourceLimitsQosPolicy_to_presentation_qos_policy(&r, &twin);
  // Position 0 gives 100, position 4 gives 104 and the last of the 24 counts gives 123. Checking
  // the presentation fields themselves catches a swap that both directions would make alike.
  EXPECT_EQ(100, twin.maxRemoteWriters);
  EXPECT_EQ(104, twin.initialRemoteWriters);
  EXPECT_EQ(123, twin.maxTopicQueries);
  EXPECT_EQ(1, twin.disableFragmentationSupport);
  EXPECT_EQ(0, twin.dynamicallyAllocateFragmentedSamples);
  R back;
  DDS_DataReaderResourceLimitsQosPolicy_initialize(&back);
  EXPECT_EQ(&back, DDS_DataReaderResourceLimitsQosPolicy_from_presentation_qos_policy(&back, &twin));
  EXPECT_TRUE(DDS_DataReaderResourceLimitsQosPolicy_equals(&r, &back));

  // Same method as for the writer: keep the converted struct, refill, and put back the nine fields
  // the conversion should not have written. Eight are increments and the ninth is carriedWord2; a
  // caller who needs values there has to set them apart from this conversion.
  const PRESReaderResourceLimitsQosPolicy kept = twin;
  fillSentinel(&twin);
  twin.remoteWriterIncrement = kept.remoteWriterIncrement;
  twin.infoIncrement = kept.infoIncrement;
  twin.remoteWritersPerInstanceIncrement = kept.remoteWritersPerInstanceIncrement;
  twin.outstandingReadIncrement = kept.outstandingReadIncrement;
  twin.fragmentedSampleIncrement = kept.fragmentedSampleIncrement;
  twin.remoteVirtualWriterIncrement = kept.remoteVirtualWriterIncrement;
  twin.remoteVirtualWritersPerInstanceIncrement = kept.remoteVirtualWritersPerInstanceIncrement;
  twin.carriedWord2 = kept.carriedWord2;
  twin.topicQueryIncrement = kept.topicQueryIncrement;
  EXPECT_EQ(-1, firstTouchedByte(twin));
}

// The element order is checked by name for the whole policy, while the text is sampled for the
// values with a special form. max_remote_writers_per_sample does not appear in the list, so a
// saved policy does not carry that setting.
TEST(ReaderResourceLimitsSave, TheFieldsInOrderAndTheInstanceLimitForms) {
  R r;
  DDS_DataReaderResourceLimitsQosPolicy_initialize(&r);
  SaveBuffer out;
  DDS_DataReaderResourceLimitsQosPolicy_save(&r, nullptr, &out.context);
  EXPECT_EQ((Names{"reader_resource_limits", "max_remote_writers", "max_remote_writers_per_instance",
                   "max_samples_per_remote_writer", "max_infos", "initial_remote_writers",
                   "initial_remote_writers_per_instance", "initial_infos", "initial_outstanding_reads",
                   "max_outstanding_reads", "max_samples_per_read", "disable_fragmentation_support",
                   "max_fragmented_samples", "initial_fragmented_samples", "max_fragmented_samples_per_remote_writer",
                   "max_fragments_per_sample", "dynamically_allocate_fragmented_samples", "max_total_instances",
                   "max_remote_virtual_writers", "initial_remote_virtual_writers",
                   "max_remote_virtual_writers_per_instance", "initial_remote_virtual_writers_per_instance",
                   "max_query_condition_filters", "max_app_ack_response_length", "keep_minimum_state_for_instances",
                   "initial_topic_queries", "max_topic_queries"}),
            out.elements());
  // The default of 0 is written as a word of its own, different from the words for -2 and -1 tried
  // in the loop below.
  EXPECT_NE(std::string::npos, out.text().find("<max_total_instances>AUTO_MAX_TOTAL_INSTANCES</max_total_instances>"));
  EXPECT_NE(std::string::npos, out.text().find("<max_infos>LENGTH_UNLIMITED</max_infos>"));
  EXPECT_NE(std::string::npos, out.text().find("<dynamically_allocate_fragmented_samples>true<"));
  for (const auto &[value, text] : std::vector<std::pair<DDS_Long, std::string>>{
           {-2, "LENGTH_AUTO"}, {-1, "LENGTH_UNLIMITED"}, {5, "5"}}) {
    r.max_total_instances = value;
    // A new buffer for each value keeps the text searched to a single saved policy, with nothing
    // left over from the save before it.
    SaveBuffer o;
    DDS_DataReaderResourceLimitsQosPolicy_save(&r, nullptr, &o.context);
    EXPECT_NE(std::string::npos, o.text().find("<max_total_instances>" + text + "</max_total_instances>")) << value;
  }
  // Started after the good saves, so the list compared below holds just what the call with a null
  // policy logs.
  ApiLogCapture log;
  DDS_DataReaderResourceLimitsQosPolicy_save(nullptr, nullptr, &out.context);
  // The message quotes the failed condition with the null constant already expanded, hence the odd
  // spelling. The match is exact, including the spaces and the closing newline.
  EXPECT_EQ(one("DDS_DataReaderResourceLimitsQosPolicy_save:!precondition: (self == ((void *)0) || dst == ((void "
                "*)0))\n"),
            log.all());
}

}  // namespace
