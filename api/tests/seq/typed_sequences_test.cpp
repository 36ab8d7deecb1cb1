// The entity-handle, sample-info and instance-handle sequences: handles copied as pointers and
// never followed, records copied whole, and the zero-filled instance-handle slot that is not nil.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <typeindex>

#include "api/seq/typed_sequences.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/seq/element_params.h"
#include "platform/heap.h"

namespace {

using Capture = korvane::test::ApiLogCapture;

// Maps a sequence type to the prefix its log messages must carry. The primary template is only
// declared, so using at() with a family that has no NAMED line fails to compile.
template <typename Seq>
struct Named;
// The # operator turns the type into text, so Named<DDS_TopicSeq>::op("set_maximum") gives
// "DDS_TopicSeq_set_maximum:". The struct's closing semicolon comes from the place of use.
#define NAMED(SEQ)                                                                       \
  template <>                                                                            \
  struct Named<SEQ> {                                                                    \
    static std::string op(const char *operation) { return std::string(#SEQ "_") + operation + ":"; } \
  }
// Keep this list in step with EntityFamilies below; a family added there needs its name here too.
NAMED(DDS_FlowControllerSeq);
NAMED(DDS_TopicQuerySeq);
NAMED(DDS_ReadConditionSeq);
NAMED(DDS_DomainParticipantSeq);
NAMED(DDS_PublisherSeq);
NAMED(DDS_SubscriberSeq);
NAMED(DDS_TopicSeq);
NAMED(DDS_ContentFilteredTopicSeq);
NAMED(DDS_DataReaderSeq);
NAMED(DDS_DataWriterSeq);
NAMED(DDS_ConditionSeq);

// Runs the same checks on each handle sequence. The handles are addresses of bytes inside the
// fixture, so a test can tell them apart, but no entity object lies behind them.
template <typename Seq>
class EntityHandles : public ::testing::Test {
 protected:
  using E = typename Seq::Element;
  // Valid for i from 0 to 7. The result may be stored and compared, never dereferenced as an
  // entity.
  E entity(int i) { return reinterpret_cast<E>(&entities_[i]); }
  std::string at(const char *operation, const std::string &text) { return Named<Seq>::op(operation) + text; }

  Capture log_;
  // Starts as zeros for each test, which lets a test see whether something wrote through a handle.
  char entities_[8] = {};
};

using EntityFamilies =
    ::testing::Types<DDS_FlowControllerSeq, DDS_TopicQuerySeq, DDS_ReadConditionSeq, DDS_DomainParticipantSeq,
                     DDS_PublisherSeq, DDS_SubscriberSeq, DDS_TopicSeq, DDS_ContentFilteredTopicSeq,
                     DDS_DataReaderSeq, DDS_DataWriterSeq, DDS_ConditionSeq>;
TYPED_TEST_SUITE(EntityHandles, EntityFamilies);

TYPED_TEST(EntityHandles, NewSlotsAreNullAndCopiesShareTheEntities) {
  TypeParam s;
  // The maximum comes first so that the later length changes, up to 3, fit in 4 slots without a
  // reallocation.
  ASSERT_TRUE(s.maximum(4));
  ASSERT_TRUE(s.length(2));
  EXPECT_EQ(s[0], nullptr);
  EXPECT_EQ(s[1], nullptr);
  // The listing operations' order: length up by one, then the handle through get_reference.
  ASSERT_TRUE(s.length(0));
  for (int i = 0; i < 3; ++i) {
    // The slot must lie within the length before its reference is taken, so the length goes to i +
    // 1 before slot i is written.
    ASSERT_TRUE(s.length(i + 1));
    *DDSSequenceOps<TypeParam>::get_reference(&s, i) = this->entity(i);
  }
  TypeParam copy;
  ASSERT_TRUE(copy.copy(s));
  // The copy takes the source's maximum of 4, not just room for its length of 3.
  EXPECT_EQ(copy.maximum(), 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy[i], this->entity(i));
  }
  ASSERT_TRUE(DDSSequenceOps<TypeParam>::finalize(&copy));
  EXPECT_EQ(copy._contiguous_buffer, nullptr);
  EXPECT_EQ(copy._discontiguous_buffer, nullptr);
  EXPECT_EQ(copy.maximum(), 0);
  EXPECT_EQ(copy.length(), 0);
  // Finalizing the copy released only the copy's array of pointers; the source still has its own
  // array and the same handle.
  EXPECT_EQ(s[2], this->entity(2));
  // Lowering the length and raising it again within the maximum shows the same handles.
  ASSERT_TRUE(s.length(1));
  // Lowering the length clears nothing, so code that raises it again must overwrite the old
  // handles if it wants fresh slots.
  ASSERT_TRUE(s.length(3));
  EXPECT_EQ(s[2], this->entity(2));
  // Shrinking to 1 keeps the first handle; the slots beyond come back null after a reallocation.
  ASSERT_TRUE(s.maximum(1));
  // A maximum below the length cuts the length too: 3 becomes 1.
  EXPECT_EQ(s.length(), 1);
  EXPECT_EQ(s[0], this->entity(0));
  ASSERT_TRUE(s.maximum(3));
  ASSERT_TRUE(s.length(3));
  // Unlike the length change above, the shrink dropped slots 1 and 2 for good, so growing back to
  // 3 gives null slots instead of the old handles.
  EXPECT_EQ(s[1], nullptr);
  EXPECT_EQ(s[2], nullptr);
  // A stored null is an element like any other.
  s[0] = nullptr;
  // Filled with a non-null handle so that the null found in out[0] must have been written by
  // to_array.
  typename TestFixture::E out[3] = {this->entity(5), this->entity(5), this->entity(5)};
  ASSERT_TRUE(s.to_array(out, 3));
  EXPECT_EQ(out[0], nullptr);
}

TYPED_TEST(EntityHandles, ADiscontiguousLoanDesignatesTheLendersSlots) {
  typename TestFixture::E a = this->entity(1), b = this->entity(2);
  // Two levels of indirection: slots[1] points to b, and b holds entity(2). get follows both,
  // while get_reference stops at the address of the lender's variable.
  typename TestFixture::E *slots[2] = {&a, &b};
  TypeParam s;
  ASSERT_TRUE(s.loan_discontiguous(slots, 2, 2));
  EXPECT_EQ(DDSSequenceOps<TypeParam>::get(&s, 1), this->entity(2));
  EXPECT_EQ(DDSSequenceOps<TypeParam>::get_reference(&s, 0), &a);
  // Ends the loan while a, b and slots are still in scope; their storage belongs to the test
  // throughout.
  ASSERT_TRUE(s.unloan());
  TypeParam c;
  ASSERT_TRUE(c.maximum(2));
  ASSERT_TRUE(c.length(1));
  // With an owned buffer the elements lie side by side, so the reference to element 0 is the start
  // of the array.
  EXPECT_EQ(DDSSequenceOps<TypeParam>::get_reference(&c, 0), c.get_contiguous_buffer());
}

TYPED_TEST(EntityHandles, ElementFlagsSteerNothing) {
  TypeParam s;
  // Set before the first allocation, so that growing and releasing both happen with these flags in
  // force.
  ASSERT_TRUE(s.element_allocation_params(korvane::test::allocationParams(0, 1, 0)));
  ASSERT_TRUE(s.element_deallocation_params(korvane::test::deallocationParams(0, 0)));
  EXPECT_EQ(s.element_allocation_params().allocate_optional_members, 1);
  EXPECT_EQ(s.element_deallocation_params().delete_pointers, 0);
  ASSERT_TRUE(s.maximum(2));
  ASSERT_TRUE(s.length(1));
  s[0] = this->entity(3);
  ASSERT_TRUE(s.maximum(0));
  // The array was released while it held entity(3). The byte behind that handle must still be 0,
  // as releasing a slot does not touch what it points to.
  EXPECT_EQ(this->entities_[3], 0);
}

TYPED_TEST(EntityHandles, AFailedAllocationIsLoggedWithThePointerBytesAndChangesNothing) {
  TypeParam s;
  ASSERT_TRUE(s.maximum(2));
  ASSERT_TRUE(s.length(2));
  s[1] = this->entity(1);
  void *before = s._contiguous_buffer;
  // A countdown of 0 makes the next heap allocation fail, and -1 switches that off again. The
  // setting is not tied to one sequence, so it must be reset before other code allocates.
  QEXOsapiHeap_setFailureCountdown(0);
  // EXPECT, not ASSERT: an early return here would leave the failure setting on for the tests that
  // follow.
  EXPECT_FALSE(s.maximum(1000));
  QEXOsapiHeap_setFailureCountdown(-1);
  // The size is 1000 pointers, not 1000 entities: with 8-byte pointers the text ends in "!malloc
  // 8000 bytes".
  EXPECT_TRUE(this->log_.contains(this->at("set_maximum", "!malloc " + std::to_string(1000 * sizeof(void *)) +
                                                              " bytes")));
  // The same buffer address shows that the old array is given up only once the new one has been
  // obtained.
  EXPECT_EQ(s._contiguous_buffer, before);
  EXPECT_EQ(s.maximum(), 2);
  EXPECT_EQ(s[1], this->entity(1));
}

TEST(SampleInfoSeq, RecordsAreCopiedWholeAndTheTokensOnlyKept) {
  Capture log;
  DDS_SampleInfoSeq s;
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&s, 4));
  EXPECT_EQ(DDS_SampleInfoSeq_get_length(&s), 0);
  // Looks at the raw buffer because the length is still 0; all four slots must be zero before the
  // length ever reaches them.
  const unsigned char *raw = static_cast<const unsigned char *>(s._contiguous_buffer);
  for (size_t i = 0; i < 4 * sizeof(DDS_SampleInfo); ++i) {
    ASSERT_EQ(raw[i], 0) << "byte " << i;
  }
  // Two records lent by a reader, discontiguously, then copied into an empty sequence.
  DDS_SampleInfo lent[2] = {};
  lent[0].sample_rank = 7;
  lent[1].instance_handle.keyHash[3] = 9;
  lent[1].valid_data = 1;
  // The order is reversed on purpose: element 0 is lent[1] and element 1 is lent[0], so a copy
  // that ignored the pointers would show the wrong record.
  DDS_SampleInfo *pointers[2] = {&lent[1], &lent[0]};
  DDS_SampleInfoSeq loaned;
  ASSERT_TRUE(DDS_SampleInfoSeq_loan_discontiguous(&loaned, pointers, 2, 2));
  int reader = 0, samples = 0;
  DDS_SampleInfoSeq_set_read_tokenI(&loaned, &reader, &samples);
  DDS_SampleInfoSeq copy;
  ASSERT_EQ(DDS_SampleInfoSeq_copy(&copy, &loaned), &copy);
  EXPECT_TRUE(DDS_SampleInfoSeq_has_ownership(&copy));
  EXPECT_EQ(DDS_SampleInfoSeq_get_maximum(&copy), 2);
  // Compares whole records byte by byte, so a field left out of the copy would be noticed if it
  // differed.
  EXPECT_EQ(std::memcmp(DDS_SampleInfoSeq_get_reference(&copy, 0), &lent[1], sizeof(DDS_SampleInfo)), 0);
  EXPECT_EQ(DDS_SampleInfoSeq_get(&copy, 1).sample_rank, 7);
  EXPECT_NE(DDS_SampleInfoSeq_get_reference(&copy, 1), &lent[0]);
  // The copy holds no loan; the lent sequence keeps its tokens through unloan.
  void *t1 = &copy, *t2 = &copy;
  DDS_SampleInfoSeq_get_read_tokenI(&copy, &t1, &t2);
  EXPECT_EQ(t1, nullptr);
  EXPECT_EQ(t2, nullptr);
  ASSERT_TRUE(DDS_SampleInfoSeq_unloan(&loaned));
  EXPECT_TRUE(DDS_SampleInfoSeq_has_ownership(&loaned));
  DDS_SampleInfoSeq_get_read_tokenI(&loaned, &t1, &t2);
  EXPECT_EQ(t1, &reader);
  EXPECT_EQ(t2, &samples);
  // Shrinking keeps the first records.
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&copy, 1));
  EXPECT_EQ(DDS_SampleInfoSeq_get_length(&copy), 1);
  // The record kept is the former element 0, which came from lent[1]; the one with sample_rank 7
  // is gone.
  EXPECT_EQ(DDS_SampleInfoSeq_get(&copy, 0).valid_data, 1);
}

TEST(InstanceHandleSeq, AZeroFilledSlotIsNotValidYetIsNotTheNilHandle) {
  DDS_InstanceHandleSeq s;
  ASSERT_TRUE(DDS_InstanceHandleSeq_set_maximum(&s, 3));
  ASSERT_TRUE(DDS_InstanceHandleSeq_set_length(&s, 3));
  for (int i = 0; i < 3; ++i) {
    DDS_InstanceHandle_t h = DDS_InstanceHandleSeq_get(&s, i);
    EXPECT_EQ(h.isValid, 0);
    EXPECT_EQ(h.length, 0u);
    // Both the isValid flag and the length are 0, yet the slot differs from nil. A comparison with
    // DDS_HANDLE_NIL therefore does not detect a slot that was never filled.
    EXPECT_NE(DDS_InstanceHandle_compare(&h, &DDS_HANDLE_NIL), 0);
    EXPECT_FALSE(DDS_InstanceHandle_equals(&h, &DDS_HANDLE_NIL));
  }
  // Code that means nil writes the nil handle.
  *DDS_InstanceHandleSeq_get_reference(&s, 1) = DDS_HANDLE_NIL;
  DDS_InstanceHandle_t nil = DDS_InstanceHandleSeq_get(&s, 1);
  EXPECT_EQ(DDS_InstanceHandle_compare(&nil, &DDS_HANDLE_NIL), 0);
}

TEST(InstanceHandleSeq, CopiesGrowToTheSourceMaximumAndAreIndependent) {
  DDS_InstanceHandleSeq src;
  ASSERT_TRUE(DDS_InstanceHandleSeq_set_maximum(&src, 8));
  ASSERT_TRUE(DDS_InstanceHandleSeq_set_length(&src, 2));
  DDS_InstanceHandleSeq_get_reference(&src, 0)->keyHash[0] = 1;
  // Marks the first byte of one hash and the last byte of the other, so a hash copied only in part
  // would be caught.
  DDS_InstanceHandleSeq_get_reference(&src, 1)->keyHash[15] = 2;
  DDS_InstanceHandleSeq dst;
  ASSERT_EQ(DDS_InstanceHandleSeq_copy(&dst, &src), &dst);
  EXPECT_EQ(DDS_InstanceHandleSeq_get_maximum(&dst), 8);
  EXPECT_EQ(DDS_InstanceHandleSeq_get_length(&dst), 2);
  // The hash bytes lie inside the record, so a write to the copy must leave the source's value of
  // 1 as it was.
  DDS_InstanceHandleSeq_get_reference(&dst, 0)->keyHash[0] = 9;
  EXPECT_EQ(DDS_InstanceHandleSeq_get(&src, 0).keyHash[0], 1);
  EXPECT_EQ(DDS_InstanceHandleSeq_get(&dst, 1).keyHash[15], 2);
  // Shrinking from 5 to 2 keeps the first two handles.
  ASSERT_TRUE(DDS_InstanceHandleSeq_set_maximum(&src, 5));
  // Raises the length to 4 so that the next shrink really cuts elements, from 4 down to 2.
  ASSERT_TRUE(DDS_InstanceHandleSeq_set_length(&src, 4));
  ASSERT_TRUE(DDS_InstanceHandleSeq_set_maximum(&src, 2));
  EXPECT_EQ(DDS_InstanceHandleSeq_get_length(&src), 2);
  EXPECT_EQ(DDS_InstanceHandleSeq_get(&src, 1).keyHash[15], 2);
}


}  // namespace
