/*
 * Checks the conversions between the presentation layer's array of eight incompatible-policy
 * counters and a sequence of policy id and count pairs. Going up, counters above zero are packed
 * into the sequence in counter order; going down, each element's policy id selects the counter it
 * overwrites, so positions in the two forms need not match. The cases build on the id-to-index
 * lookup, which is tested by itself first, and end with a round trip through both conversions. Log
 * captures pin down which inputs are reported and which still succeed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "api/seq/qos_policy_count_seq_conversions.h"
#include "api/tests/api_log_capture.h"

namespace {

using korvane::test::ApiLogCapture;

// The eight presentation counters with their policy ids in counter order and the given counts.
struct Counters {
  PRESQosPolicyCount c[PRES_INCOMPATIBLE_QOS_POLICY_COUNT];
  // The ids come from the presentation layer's own initializer and only the counts are replaced,
  // so the tests use the real counter order instead of repeating it.
  explicit Counters(const int32_t (&counts)[8]) {
    PRESIncompatibleQosStatus s;
    PRESIncompatibleQosStatus_initialize(&s);
    std::memcpy(c, s.policies, sizeof c);
    for (int i = 0; i < 8; ++i) c[i].count = counts[i];
  }
};

// Ties initialize and finalize to the scope. A test that loans a buffer to seq unloans it before
// the scope ends, so the destructor meets a sequence that no longer borrows.
struct Sequence {
  DDS_QosPolicyCountSeq seq;
  Sequence() { DDS_QosPolicyCountSeq_initialize(&seq); }
  ~Sequence() { DDS_QosPolicyCountSeq_finalize(&seq); }
  // Sets length and maximum to the number of elements, replacing what was there. A failed
  // assertion returns from this helper only, not from the calling test.
  void set(std::initializer_list<DDS_QosPolicyCount> elements) {
    ASSERT_TRUE(DDS_QosPolicyCountSeq_ensure_length(&seq, static_cast<DDS_Long>(elements.size()),
                                                    static_cast<DDS_Long>(elements.size())));
    int i = 0;
    for (const DDS_QosPolicyCount &e : elements) seq[i++] = e;
  }
};

TEST(QosPolicyCountSeq, IsAPlainSequenceOfItsOwnName) {
  static_assert(std::is_same_v<DDS_QosPolicyCountSeq::Element, DDS_QosPolicyCount>);
  static_assert(sizeof(DDS_QosPolicyCount) == 8);
  static_assert(offsetof(DDS_QosPolicyCount, policy_id) == 0 && offsetof(DDS_QosPolicyCount, count) == 4);
  EXPECT_STREQ(DDS_QosPolicyCountSeq::sequence_names.set_maximum, "DDS_QosPolicyCountSeq_set_maximum");
}

TEST(QosPolicyCountSeq, CounterIndexOfEachPolicy) {
  ApiLogCapture log;
  // Position is the expected index: policy 11 belongs to counter 0 and policy 12 to counter 7.
  const int32_t policies[8] = {11, 6, 3, 8, 2, 4, 5, 12};
  for (int32_t index = 0; index < 8; ++index) {
    EXPECT_EQ(DDS_QosPolicyCountSeq_PRESQosPolicyCount_indexI(policies[index]), index);
  }
  EXPECT_TRUE(log.all().empty());
  for (int32_t other : {0, 1, 7, 13, 14, 16, -1}) {
    SCOPED_TRACE(other);
    // Cleared for each id, so the size check below means exactly one line per failed lookup.
    log.clear();
    EXPECT_EQ(DDS_QosPolicyCountSeq_PRESQosPolicyCount_indexI(other), -1);
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_NE(log.all()[0].find("DDS_QosPolicyCountSeq_PRESQosPolicyCount_indexI"), std::string::npos);
    EXPECT_NE(log.all()[0].find("ERROR: Bad parameter: No corresponding pres qos incompatible index"),
              std::string::npos);
  }
}

TEST(QosPolicyCountSeq, FromPresentationKeepsTheCountersThatCountedInOrder) {
  Sequence s;
  // Counters 1 and 4 are the ones above zero; they become elements 0 and 1, closing the gaps
  // between them.
  const Counters counters({0, 2, 0, 0, 1, 0, 0, 0});
  ASSERT_EQ(DDS_QosPolicyCountSeq_from_presentation_sequence(&s.seq, counters.c, 8), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_QosPolicyCountSeq_get_length(&s.seq), 2);
  EXPECT_EQ(s.seq[0].policy_id, DDS_OWNERSHIP_QOS_POLICY_ID);
  EXPECT_EQ(s.seq[0].count, 2);
  EXPECT_EQ(s.seq[1].policy_id, DDS_DURABILITY_QOS_POLICY_ID);
  EXPECT_EQ(s.seq[1].count, 1);
  // Room is made for all eight source counters, not just for the two that are kept.
  EXPECT_GE(DDS_QosPolicyCountSeq_get_maximum(&s.seq), 8);

  // Negative counts count nothing either.
  const Counters mixed({-3, 0, 4, 0, 0, 0, 0, 9});
  // The sequence still holds two elements from the first conversion; a length of 2 instead of 4
  // shows that they are replaced, not appended to.
  ASSERT_EQ(DDS_QosPolicyCountSeq_from_presentation_sequence(&s.seq, mixed.c, 8), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_QosPolicyCountSeq_get_length(&s.seq), 2);
  EXPECT_EQ(s.seq[0].policy_id, DDS_PRESENTATION_QOS_POLICY_ID);
  EXPECT_EQ(s.seq[0].count, 4);
  EXPECT_EQ(s.seq[1].policy_id, DDS_DESTINATIONORDER_QOS_POLICY_ID);
  EXPECT_EQ(s.seq[1].count, 9);

  // A count of 0 empties the sequence whatever the counters hold.
  const Counters full({1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(DDS_QosPolicyCountSeq_from_presentation_sequence(&s.seq, full.c, 0), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_QosPolicyCountSeq_get_length(&s.seq), 0);
}

TEST(QosPolicyCountSeq, AnUnknownPresentationIdIsStoredAsMinusOne) {
  ApiLogCapture log;
  Sequence s;
  // Id 15 has no counterpart in the API, yet its count of 3 is kept and the call succeeds; the
  // known id 11 after it converts as usual.
  const PRESQosPolicyCount counters[2] = {{15, 3}, {11, 4}};
  ASSERT_EQ(DDS_QosPolicyCountSeq_from_presentation_sequence(&s.seq, counters, 2), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_QosPolicyCountSeq_get_length(&s.seq), 2);
  EXPECT_EQ(s.seq[0].policy_id, -1);
  EXPECT_EQ(s.seq[0].count, 3);
  EXPECT_EQ(s.seq[1].policy_id, DDS_RELIABILITY_QOS_POLICY_ID);
  EXPECT_EQ(log.count("ERROR: Failed to get policy ID (unknown ID)"), 1);
}

TEST(QosPolicyCountSeq, ASequenceThatCannotGrowIsOutOfResources) {
  ApiLogCapture log;
  // Declared before the sequence, so the array outlives its borrower.
  DDS_QosPolicyCount lent[4] = {};
  Sequence s;
  // Length 0 and maximum 4: a borrowed buffer cannot be reallocated to take eight counters.
  ASSERT_TRUE(DDS_QosPolicyCountSeq_loan_contiguous(&s.seq, lent, 0, 4));
  const Counters counters({1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(DDS_QosPolicyCountSeq_from_presentation_sequence(&s.seq, counters.c, 8), DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(log.count("DDS_QosPolicyCountSeq_from_presentation_sequence:!unable to resize sequence"), 1);
  // It keeps the length the last resize gave it.
  EXPECT_EQ(DDS_QosPolicyCountSeq_get_length(&s.seq), 4);
  // No counter reached this slot, although the length now covers it; after a failure the length
  // says nothing about converted data.
  EXPECT_EQ(lent[0].count, 0);
  ASSERT_TRUE(DDS_QosPolicyCountSeq_unloan(&s.seq));

  // Held below the count by its absolute maximum.
  log.clear();
  Sequence capped;
  // This sequence owns its memory, so here the limit of 5 alone stops it from growing to 8.
  ASSERT_TRUE(DDS_QosPolicyCountSeq_set_absolute_maximum(&capped.seq, 5));
  EXPECT_EQ(DDS_QosPolicyCountSeq_from_presentation_sequence(&capped.seq, counters.c, 8),
            DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(log.count("!unable to resize sequence"), 1);
}

TEST(QosPolicyCountSeq, NegativeCountsAreBadParametersBothWays) {
  ApiLogCapture log;
  Sequence s;
  Counters counters({0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(DDS_QosPolicyCountSeq_from_presentation_sequence(&s.seq, counters.c, -1), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_QosPolicyCountSeq_to_presentation_sequence(&s.seq, counters.c, -1), DDS_RETCODE_BAD_PARAMETER);
  const std::vector<std::string> lines = log.all();
  // One line per refused call, in call order.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("DDS_QosPolicyCountSeq_from_presentation_sequence:!precondition: src_length < 0"),
            std::string::npos);
  EXPECT_NE(lines[1].find("DDS_QosPolicyCountSeq_to_presentation_sequence:!precondition: dst_length < 0"),
            std::string::npos);
}

TEST(QosPolicyCountSeq, ToPresentationWritesEachPolicyIntoItsCounter) {
  ApiLogCapture log;
  Sequence s;
  // UserData has a presentation id but no counter: logged, skipped, still OK.
  s.set({{DDS_RELIABILITY_QOS_POLICY_ID, 3}, {DDS_USERDATA_QOS_POLICY_ID, 5}, {DDS_DEADLINE_QOS_POLICY_ID, 6}});
  // Zeroed, so an id found here later was written by the conversion.
  PRESQosPolicyCount target[8] = {};
  // Values that no conversion would produce, to reveal a write to a counter that should be left
  // alone.
  target[3] = {99, 98};
  ASSERT_EQ(DDS_QosPolicyCountSeq_to_presentation_sequence(&s.seq, target, 8), DDS_RETCODE_OK);
  EXPECT_EQ(target[0].policyId, 11);
  EXPECT_EQ(target[0].count, 3);
  // The third element lands in counter 5, because deadline has id 4 and that id maps to index 5.
  EXPECT_EQ(target[5].policyId, 4);
  EXPECT_EQ(target[5].count, 6);
  EXPECT_EQ(target[3].policyId, 99);  // a counter no element names keeps what it held
  EXPECT_EQ(target[3].count, 98);
  EXPECT_EQ(log.count("No corresponding pres qos incompatible index"), 1);

  // Nothing to write: an empty sequence, or a count of 0.
  PRESQosPolicyCount untouched[8] = {};
  untouched[0] = {7, 7};
  Sequence empty;
  EXPECT_EQ(DDS_QosPolicyCountSeq_to_presentation_sequence(&empty.seq, untouched, 8), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_QosPolicyCountSeq_to_presentation_sequence(&s.seq, untouched, 0), DDS_RETCODE_OK);
  EXPECT_EQ(untouched[0].policyId, 7);
  EXPECT_EQ(untouched[0].count, 7);
}

TEST(QosPolicyCountSeq, ToPresentationReadsOnlyTheFirstCountElementsAndTheLaterWins) {
  Sequence s;
  // Ten elements against a count of 8. Pairs share a policy, so counter 1 receives 1 and then 2,
  // while the last two elements must not be read.
  s.set({{DDS_OWNERSHIP_QOS_POLICY_ID, 1},
         {DDS_OWNERSHIP_QOS_POLICY_ID, 2},
         {DDS_LIVELINESS_QOS_POLICY_ID, 3},
         {DDS_LIVELINESS_QOS_POLICY_ID, 4},
         {DDS_DURABILITY_QOS_POLICY_ID, 5},
         {DDS_DURABILITY_QOS_POLICY_ID, 6},
         {DDS_LATENCYBUDGET_QOS_POLICY_ID, 7},
         {DDS_LATENCYBUDGET_QOS_POLICY_ID, 8},
         {DDS_RELIABILITY_QOS_POLICY_ID, 9},
         {DDS_OWNERSHIP_QOS_POLICY_ID, 10}});
  PRESQosPolicyCount target[8] = {};
  ASSERT_EQ(DDS_QosPolicyCountSeq_to_presentation_sequence(&s.seq, target, 8), DDS_RETCODE_OK);
  EXPECT_EQ(target[1].count, 2);  // element 9 (count 10) is past the count
  EXPECT_EQ(target[3].count, 4);
  EXPECT_EQ(target[4].count, 6);
  EXPECT_EQ(target[6].count, 8);
  EXPECT_EQ(target[0].count, 0);  // element 8 is past the count too
  // Writing a counter sets its id as well, so a zero id proves that counter 0 was never touched,
  // not merely given a zero count.
  EXPECT_EQ(target[0].policyId, 0);
}

TEST(QosPolicyCountSeq, EveryCounterRoundTrips) {
  Sequence s;
  // All counts are positive, so none is dropped on the way up, and all differ, so a swap would
  // show.
  const Counters counters({1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(DDS_QosPolicyCountSeq_from_presentation_sequence(&s.seq, counters.c, 8), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_QosPolicyCountSeq_get_length(&s.seq), 8);
  PRESQosPolicyCount back[8] = {};
  ASSERT_EQ(DDS_QosPolicyCountSeq_to_presentation_sequence(&s.seq, back, 8), DDS_RETCODE_OK);
  // Compares ids and counts together; the target started zeroed, so every id must have been
  // written back.
  EXPECT_EQ(std::memcmp(back, counters.c, sizeof back), 0);
}

}  // namespace
