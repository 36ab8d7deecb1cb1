// The small value records: element allocation parameters, the built-in reader limits' defaults,
// and the octet sequence at the boundary to the presentation layer.
#include <gtest/gtest.h>

#include <vector>

#include "api/base/octet_seq_conversions.h"
#include "api/tests/seq/sequence_fixtures.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_builtin_topic_reader_resource_limits.h"
#include "korvane/dds_query_condition_params.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

using seqtest::ApiLogCapture;
using Octets = std::vector<uint8_t>;

// Copies the first length() octets, not maximum(), so a test can compare the sequence's live
// contents with a vector literal in one expectation.
Octets octetsOf(DDS_OctetSeq &s) {
  Octets out;
  for (int32_t i = 0; i < s.length(); ++i) out.push_back(s[i]);
  return out;
}

TEST(AllocationParams, DefaultsCopiesAndComparison) {
  DDS_TypeAllocationParams_t a;
  // Each flag is preset to the opposite of its default (0, 1, 0 against 1, 0, 1), so a flag that
  // initialize failed to write would show up below.
  a.allocate_pointers = 0;
  a.allocate_optional_members = 1;
  a.allocate_memory = 0;
  DDS_TypeAllocationParams_initialize(&a);
  EXPECT_EQ(1, a.allocate_pointers);
  EXPECT_EQ(0, a.allocate_optional_members) << "optional members are not allocated by default";
  EXPECT_EQ(1, a.allocate_memory);
  DDS_TypeDeallocationParams_t d;
  d.delete_pointers = 0;
  d.delete_optional_members = 0;
  DDS_TypeDeallocationParams_initialize(&d);
  EXPECT_EQ(1, d.delete_pointers);
  EXPECT_EQ(1, d.delete_optional_members);

  // Two nulls compare equal and a null never equals a record, so callers may compare optional
  // pointers without testing them first.
  EXPECT_TRUE(DDS_TypeAllocationParams_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_TypeAllocationParams_equals(nullptr, &a));
  EXPECT_FALSE(DDS_TypeAllocationParams_equals(&a, nullptr));
  EXPECT_TRUE(DDS_TypeDeallocationParams_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_TypeDeallocationParams_equals(&d, nullptr));

  // Each flag takes part in the comparison and in the copy.
  for (int flag = 0; flag < 3; ++flag) {
    // a still holds the defaults here, so b differs from it in exactly one flag. With flag 1, for
    // instance, allocate_optional_members goes from 0 to 1 and the other two still match.
    DDS_TypeAllocationParams_t b;
    DDS_TypeAllocationParams_initialize(&b);
    DDS_Boolean *flags[3] = {&b.allocate_pointers, &b.allocate_optional_members, &b.allocate_memory};
    *flags[flag] = !*flags[flag];
    EXPECT_FALSE(DDS_TypeAllocationParams_equals(&a, &b)) << flag;
    // c starts from the defaults, not from b. If the copy skipped the flipped flag, c would keep
    // the default and the comparison with b would fail.
    DDS_TypeAllocationParams_t c;
    DDS_TypeAllocationParams_initialize(&c);
    ASSERT_EQ(&c, DDS_TypeAllocationParams_copy(&c, &b));
    EXPECT_TRUE(DDS_TypeAllocationParams_equals(&c, &b)) << flag;
  }
  for (int flag = 0; flag < 2; ++flag) {
    DDS_TypeDeallocationParams_t b;
    DDS_TypeDeallocationParams_initialize(&b);
    // Both deallocation defaults are 1, so storing 0 is enough to make the chosen flag differ.
    DDS_Boolean *flags[2] = {&b.delete_pointers, &b.delete_optional_members};
    *flags[flag] = 0;
    EXPECT_FALSE(DDS_TypeDeallocationParams_equals(&d, &b)) << flag;
    DDS_TypeDeallocationParams_t c;
    DDS_TypeDeallocationParams_initialize(&c);
    ASSERT_EQ(&c, DDS_TypeDeallocationParams_copy(&c, &b));
    EXPECT_TRUE(DDS_TypeDeallocationParams_equals(&c, &b)) << flag;
  }

  // The capture has to exist before the four refused calls. The initialize and finalize results
  // are not examined here, so their log lines are the only evidence of the refusal.
  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_TypeAllocationParams_copy(&a, nullptr));
  EXPECT_EQ(nullptr, DDS_TypeDeallocationParams_copy(nullptr, &d));
  DDS_TypeAllocationParams_initialize(nullptr);
  DDS_TypeDeallocationParams_finalize(nullptr);
  EXPECT_TRUE(log.logged("DDS_TypeAllocationParams_copy", "ERROR: Bad parameter: src"));
  EXPECT_TRUE(log.logged("DDS_TypeDeallocationParams_copy", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_TypeAllocationParams_initialize", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_TypeDeallocationParams_finalize", "ERROR: Bad parameter: self"));
}

TEST(BuiltinTopicReaderResourceLimits, Defaults) {
  DDS_BuiltinTopicReaderResourceLimits_t l;
  DDS_BuiltinTopicReaderResourceLimits_initialize(&l);
  EXPECT_EQ(64, l.initial_samples);
  EXPECT_EQ(-1, l.max_samples);
  EXPECT_EQ(64, l.initial_infos);
  EXPECT_EQ(-1, l.max_infos);
  EXPECT_EQ(2, l.initial_outstanding_reads);
  EXPECT_EQ(-1, l.max_outstanding_reads);
  EXPECT_EQ(1024, l.max_samples_per_read);
  EXPECT_EQ(0, l.disable_fragmentation_support);
  EXPECT_EQ(1024, l.max_fragmented_samples);
  EXPECT_EQ(4, l.initial_fragmented_samples);
  EXPECT_EQ(256, l.max_fragmented_samples_per_remote_writer);
  EXPECT_EQ(-1, l.max_fragments_per_sample);
  EXPECT_EQ(1, l.dynamically_allocate_fragmented_samples);
}

// ASSERT_TRUE needs a void function and returns only from this helper. After a failure the calling
// test is marked failed but keeps running.
void setParameters(DDS_QueryConditionParams &p, const std::vector<const char *> &texts) {
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&p.query_parameters, texts.data(), static_cast<DDS_Long>(texts.size())));
}

TEST(QueryConditionParams, DefaultsAndComparison) {
  // No initialize call is made: the masks, null expression and empty parameters checked below come
  // from default construction.
  DDS_QueryConditionParams a, b;
  EXPECT_EQ(0xFFFFu, a.sample_states);
  EXPECT_EQ(0xFFFFu, a.view_states);
  EXPECT_EQ(0xFFFFu, a.instance_states);
  EXPECT_EQ(0xFFFFu, a.stream_kinds);
  EXPECT_EQ(nullptr, a.query_expression);
  EXPECT_EQ(0, a.query_parameters.length());
  EXPECT_TRUE(DDS_QueryConditionParams_equals(&a, &b));
  EXPECT_TRUE(DDS_QueryConditionParams_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_QueryConditionParams_equals(&a, nullptr));

  a.query_expression = DDS_String_dup("x > 1");
  EXPECT_FALSE(DDS_QueryConditionParams_equals(&a, &b)) << "an expression against none";
  DDS_String_replace(&a.query_expression, "a");
  b.query_expression = DDS_String_dup("a");
  EXPECT_TRUE(DDS_QueryConditionParams_equals(&a, &b)) << "equal texts, not the same pointer";
  setParameters(a, {"1", "2"});
  EXPECT_FALSE(DDS_QueryConditionParams_equals(&a, &b));
  setParameters(b, {"1", "2"});
  EXPECT_TRUE(DDS_QueryConditionParams_equals(&a, &b));
  // Walks the four masks through pointers to members. Each is put back to 0xFFFF before the next
  // turn, so every comparison fails because of one mask alone.
  for (DDS_UnsignedLong DDS_QueryConditionParams::*mask :
       {&DDS_QueryConditionParams::sample_states, &DDS_QueryConditionParams::view_states,
        &DDS_QueryConditionParams::instance_states, &DDS_QueryConditionParams::stream_kinds}) {
    b.*mask = 0x1;
    EXPECT_FALSE(DDS_QueryConditionParams_equals(&a, &b));
    b.*mask = 0xFFFFu;
  }

  // Finalize releases the expression and parameters; a second finalize finds nothing.
  DDS_QueryConditionParams_finalize(&a);
  EXPECT_EQ(nullptr, a.query_expression);
  // Checks maximum() and not just length(), because an emptied sequence could still hold storage.
  EXPECT_EQ(0, a.query_parameters.maximum());
  DDS_QueryConditionParams_finalize(&a);
}

TEST(QueryConditionParams, ACopyThatLosesTheExpressionOrParametersFails) {
  DDS_QueryConditionParams src;
  // Differs from the default 0xFFFF, so the equality check after the copy also proves that this
  // mask was carried over.
  src.sample_states = 1;
  src.query_expression = DDS_String_dup("price > %0");
  setParameters(src, {"10", "20"});

  DDS_QueryConditionParams copy;
  ASSERT_TRUE(DDS_QueryConditionParams_copy(&copy, &src));
  EXPECT_TRUE(DDS_QueryConditionParams_equals(&copy, &src));
  // The copy owns its own text, so each record can be finalized independently.
  EXPECT_NE(copy.query_expression, src.query_expression);

  // Every allocation of the copy failed in turn: the copy says so.
  for (int64_t countdown = 0;; ++countdown) {
    // A fresh target and log on every turn keep an earlier partial copy or message from satisfying
    // this turn's checks.
    DDS_QueryConditionParams target;
    ApiLogCapture log;
    QEXOsapiHeap_setFailureCountdown(countdown);
    const bool copied = DDS_QueryConditionParams_copy(&target, &src) != 0;
    // Must be read before the next line, which writes the same -1 that marks a failure as having
    // been delivered. Any other value means the copy finished before the countdown ran out, which
    // ends the loop.
    const bool failedOne = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (!failedOne) {
      ASSERT_TRUE(copied);
      // One text for the expression plus "10" and "20" makes three allocations, so countdowns 0, 1
      // and 2 must each have hit a failure first.
      EXPECT_GE(countdown, 3) << "the expression and two parameter texts at least";
      break;
    }
    EXPECT_FALSE(copied) << "allocation " << countdown;
    EXPECT_TRUE(log.contains("ERROR: Failed to copy query_")) << log.text();
  }

  // A null source expression clears the target's.
  DDS_QueryConditionParams none;
  ASSERT_TRUE(DDS_QueryConditionParams_copy(&copy, &none));
  EXPECT_EQ(nullptr, copy.query_expression);
  EXPECT_EQ(0, copy.query_parameters.length());

  ApiLogCapture log;
  EXPECT_FALSE(DDS_QueryConditionParams_copy(&copy, nullptr));
  EXPECT_FALSE(DDS_QueryConditionParams_initialize(nullptr));
  EXPECT_TRUE(log.logged("DDS_QueryConditionParams_copy", "ERROR: Bad parameter: src"));
  EXPECT_TRUE(log.logged("DDS_QueryConditionParams_initialize", "ERROR: Bad parameter: self"));
}

TEST(OctetSeqPresentation, LendingDescribesTheBufferWithoutCopying) {
  DDS_OctetSeq s;
  // The nonzero counts show that an empty sequence really writes zeros into the descriptor.
  PRESSequenceOctet d{9u, 9u, nullptr};
  DDS_OctetSeq_to_presentation_sequenceI(&s, &d);
  EXPECT_EQ(nullptr, d._buffer);
  EXPECT_EQ(0u, d._maximum);
  EXPECT_EQ(0u, d._length);

  // The two calls report success differently: ensure_maximumI returns 0, while length(3) returns
  // true.
  ASSERT_EQ(0, DDS_OctetSeq_ensure_maximumI(&s, 8));
  ASSERT_TRUE(s.length(3));
  DDS_OctetSeq_to_presentation_sequenceI(&s, &d);
  EXPECT_EQ(s.get_contiguous_buffer(), d._buffer);
  EXPECT_EQ(8u, d._maximum);
  EXPECT_EQ(3u, d._length);

  // Drops the length to 0 but keeps the capacity of 8, so the sequence can be filled again without
  // growing.
  ASSERT_EQ(0, DDS_OctetSeq_release_bufferI(&s));
  EXPECT_EQ(0, s.length());
  EXPECT_EQ(8, s.maximum());
  EXPECT_EQ(0, DDS_OctetSeq_ensure_maximumI(&s, 4));
  EXPECT_EQ(8, s.maximum()) << "never shrinks";

  ApiLogCapture log;
  DDS_OctetSeq_to_presentation_sequenceI(&s, nullptr);
  EXPECT_TRUE(log.logged("DDS_OctetSeq_to_presentation_sequenceI", "!precondition: self == (0) || dst == (0)"));
}

TEST(OctetSeqPresentation, TakingOctetsBackNeverGrowsTheSequence) {
  uint8_t five[5] = {1, 2, 3, 4, 5};
  const PRESSequenceOctet src{5u, 5u, five};

  // Room for 4 against 5 incoming octets. The lone 9 occurs nowhere in the source, so finding it
  // afterwards proves that nothing was partly copied.
  DDS_OctetSeq small(4);
  ASSERT_TRUE(small.length(1));
  small[0] = 9;
  {
    ApiLogCapture log;
    EXPECT_EQ(1, DDS_OctetSeq_from_presentation_sequenceI(&small, &src));
    EXPECT_TRUE(log.logged("DDS_OctetSeq_from_presentation_sequenceI", "!buffer not large enough")) << log.text();
  }
  EXPECT_EQ(4, small.maximum());
  EXPECT_EQ((Octets{9}), octetsOf(small));

  DDS_OctetSeq room(8);
  ASSERT_EQ(0, DDS_OctetSeq_from_presentation_sequenceI(&room, &src));
  EXPECT_EQ((Octets{1, 2, 3, 4, 5}), octetsOf(room));
  // Taking back copies into the sequence's own buffer, unlike lending, which hands out the
  // pointer.
  EXPECT_NE(five, room.get_contiguous_buffer());

  // A sequence that already describes the source is left alone.
  PRESSequenceOctet same{};
  DDS_OctetSeq_to_presentation_sequenceI(&room, &same);
  EXPECT_EQ(0, DDS_OctetSeq_from_presentation_sequenceI(&room, &same));
  EXPECT_EQ(5, room.length());

  // A null buffer is valid when the length is 0: the sequence is emptied and keeps its capacity of
  // 8.
  const PRESSequenceOctet empty{0u, 0u, nullptr};
  EXPECT_EQ(0, DDS_OctetSeq_from_presentation_sequenceI(&room, &empty));
  EXPECT_EQ(0, room.length());
  EXPECT_EQ(8, room.maximum());

  // Octets a record says it has but does not hold are not read.
  const PRESSequenceOctet broken{5u, 5u, nullptr};
  ApiLogCapture log;
  // Five octets would fit in the capacity of 8, so this refusal comes from the null buffer and not
  // from lack of room.
  EXPECT_EQ(1, DDS_OctetSeq_from_presentation_sequenceI(&room, &broken));
  EXPECT_TRUE(log.contains("!precondition")) << log.text();
}

TEST(OctetSeqPresentation, ComparisonAndHexPrint) {
  DDS_OctetSeq a, b;
  EXPECT_TRUE(DDS_OctetSeq_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_OctetSeq_equals(&a, nullptr));
  EXPECT_TRUE(DDS_OctetSeq_equals(&a, &b));
  const uint8_t bytes[2] = {0x0A, 0xFF};
  ASSERT_TRUE(a.from_array(bytes, 2));
  EXPECT_FALSE(DDS_OctetSeq_equals(&a, &b));
  ASSERT_TRUE(b.from_array(bytes, 2));
  EXPECT_TRUE(DDS_OctetSeq_equals(&a, &b));
  // Lengths and first octets still match, so only the last octet, 0xFF against 0xFE, can decide
  // the result.
  b[1] = 0xFE;
  EXPECT_FALSE(DDS_OctetSeq_equals(&a, &b));

  ApiLogCapture out;
  DDS_OctetSeq_print_hexI(&a);
  // Each octet prints as two lowercase digits, zero-padded, with a colon after it, including the
  // last, and then one newline.
  EXPECT_EQ("0a:ff:\n", out.text());
}

}  // namespace
