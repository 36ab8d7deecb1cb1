// The object interface's entity and condition sequences: one table of cases run over every class
// (the class's own log names included), with array allocations that can be made to fail.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeindex>

#include "object_api/seq/object_sequences.h"
#include "object_api/tests/failing_new.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/seq/element_params.h"

namespace {

using korvane::test::FailingNew;
using korvane::test::ApiLogCapture;

template <typename Seq>
struct SeqName;
#define SEQ_NAME(SEQ)                                      \
  template <>                                              \
  struct SeqName<SEQ> {                                    \
    static std::string op(const char *operation) {         \
      return std::string(#SEQ "_") + operation + ":";      \
    }                                                      \
  }
SEQ_NAME(DDSConditionSeq);
SEQ_NAME(DDSDomainParticipantSeq);
SEQ_NAME(DDSPublisherSeq);
SEQ_NAME(DDSSubscriberSeq);
SEQ_NAME(DDSDataWriterSeq);
SEQ_NAME(DDSDataReaderSeq);

template <typename Seq>
class EntitySequence : public ::testing::Test {
 protected:
  using E = std::remove_reference_t<decltype(std::declval<Seq &>()[0])>;

  // Distinct element pointers that nothing dereferences.
  E entity(int i) { return reinterpret_cast<E>(&objects_[i]); }
  static std::string at(const char *operation, const std::string &text) { return SeqName<Seq>::op(operation) + text; }

  // A sequence holding entities 0 .. length-1 with the given maximum.
  void fill(Seq &s, int maximum, int length) {
    ASSERT_TRUE(s.maximum(maximum));
    ASSERT_TRUE(s.length(length));
    for (int i = 0; i < length; ++i) {
      s[i] = entity(i);
    }
  }

  ApiLogCapture log_;
  char objects_[16] = {};
};

using Classes =
    ::testing::Types<DDSConditionSeq, DDSDomainParticipantSeq, DDSPublisherSeq, DDSSubscriberSeq, DDSDataWriterSeq,
                     DDSDataReaderSeq>;
TYPED_TEST_SUITE(EntitySequence, Classes);

TYPED_TEST(EntitySequence, ConstructedEmptyWithTheInitialHeaderAndDestroyedSilently) {
  {
    TypeParam s;
    EXPECT_EQ(s.maximum(), 0);
    EXPECT_EQ(s.length(), 0);
    EXPECT_TRUE(s.has_ownership());
    EXPECT_EQ(s.get_contiguous_buffer(), nullptr);
    EXPECT_EQ(s.get_discontiguous_buffer(), nullptr);
    EXPECT_EQ(s._absolute_maximum, 2147483647);
    EXPECT_EQ(s._sequence_init, 0x7344);
    EXPECT_TRUE(s.element_pointers_allocation());
    EXPECT_EQ(korvane::test::allocationBits(s.element_allocation_params()), 0b101);
    DDS_TypeDeallocationParams_t d = s.element_deallocation_params();
    EXPECT_TRUE(d.delete_pointers && d.delete_optional_members);
  }
  EXPECT_TRUE(this->log_.all().empty());
}

TYPED_TEST(EntitySequence, ANegativeMaximumAtConstructionLeavesAnEmptySequence) {
  TypeParam s(-1);
  EXPECT_TRUE(this->log_.contains(this->at("set_maximum", "!assert max size must be positive")));
  EXPECT_EQ(s.maximum(), 0);
  EXPECT_EQ(s.get_contiguous_buffer(), nullptr);
}

TYPED_TEST(EntitySequence, GrowthGivesNullSlotsAndShrinkingKeepsTheFirstElements) {
  TypeParam s;
  ASSERT_TRUE(s.maximum(5));
  EXPECT_EQ(s.length(), 0);
  ASSERT_NE(s.get_contiguous_buffer(), nullptr);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.get_contiguous_buffer()[i], nullptr);
  }
  ASSERT_TRUE(s.length(3));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s[i], nullptr);
    s[i] = this->entity(i);
  }
  ASSERT_TRUE(s.maximum(2));
  EXPECT_EQ(s.length(), 2);
  EXPECT_EQ(s[0], this->entity(0));
  EXPECT_EQ(s[1], this->entity(1));
  // Lowering and raising the length within the maximum shows the slots as they were.
  ASSERT_TRUE(s.length(0));
  ASSERT_TRUE(s.length(2));
  EXPECT_EQ(s[1], this->entity(1));
  ASSERT_TRUE(s.maximum(0));
  EXPECT_EQ(s.get_contiguous_buffer(), nullptr);
  EXPECT_EQ(s.length(), 0);
}

TYPED_TEST(EntitySequence, SetLengthBeyondTheMaximumGrowsToExactlyThatLengthWithTheGrowthNote) {
  TypeParam s;
  ASSERT_TRUE(s.length(3));
  EXPECT_EQ(s.maximum(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s[i], nullptr);
  }
  EXPECT_TRUE(this->log_.contains(this->at("ensure_length", "memory allocation: original 0, new 3")));
}

TYPED_TEST(EntitySequence, CopyTakesTheSourceMaximumAndSharesThePointers) {
  TypeParam src;
  this->fill(src, 8, 2);
  TypeParam dst;
  ASSERT_TRUE(dst.copy(src));
  EXPECT_EQ(dst.maximum(), 8);
  EXPECT_EQ(dst.length(), 2);
  EXPECT_NE(dst.get_contiguous_buffer(), src.get_contiguous_buffer());
  EXPECT_EQ(dst[0], this->entity(0));
  EXPECT_EQ(dst[1], this->entity(1));

  // The copy constructor: its own buffer of the source's maximum.
  TypeParam constructed(src);
  EXPECT_EQ(constructed.maximum(), 8);
  EXPECT_EQ(constructed.length(), 2);
  constructed[0] = this->entity(5);
  EXPECT_EQ(src[0], this->entity(0));

  // Assignment copies too; from_array and to_array go through the same copy.
  TypeParam assigned;
  assigned = src;
  EXPECT_EQ(assigned[1], this->entity(1));
  typename TestFixture::E array[3] = {this->entity(7), this->entity(8), this->entity(9)};
  ASSERT_TRUE(assigned.from_array(array, 3));
  EXPECT_EQ(assigned.length(), 3);
  EXPECT_EQ(assigned[2], this->entity(9));
  typename TestFixture::E out[3] = {};
  ASSERT_TRUE(src.to_array(out, 3));
  EXPECT_EQ(out[0], this->entity(0));
  EXPECT_EQ(out[1], this->entity(1));
  EXPECT_EQ(out[2], nullptr);
}

TYPED_TEST(EntitySequence, ACopyConstructedFromABorrowerOwnsABufferOfTheLoanMaximum) {
  typename TestFixture::E lent[5] = {this->entity(0), this->entity(1)};
  TypeParam borrower;
  ASSERT_TRUE(borrower.loan_contiguous(lent, 2, 5));
  EXPECT_FALSE(borrower.has_ownership());
  TypeParam copy(borrower);
  EXPECT_TRUE(copy.has_ownership());
  EXPECT_EQ(copy.maximum(), 5);
  EXPECT_NE(copy.get_contiguous_buffer(), lent);
  EXPECT_EQ(copy[1], this->entity(1));
  ASSERT_TRUE(borrower.unloan());
  EXPECT_TRUE(borrower.has_ownership());
  EXPECT_EQ(borrower.maximum(), 0);
}

TYPED_TEST(EntitySequence, ALoanTooSmallForTheSourceIsRefusedAndLeftAsItWas) {
  TypeParam src;
  this->fill(src, 3, 3);
  typename TestFixture::E lent[2] = {this->entity(10), this->entity(11)};
  TypeParam borrower;
  ASSERT_TRUE(borrower.loan_contiguous(lent, 1, 2));
  EXPECT_FALSE(borrower.copy_no_alloc(src));
  EXPECT_TRUE(this->log_.contains(this->at("copy_no_alloc", "ERROR: Sequence does not own element buffer")));
  EXPECT_FALSE(borrower.copy(src));
  EXPECT_TRUE(this->log_.contains(this->at("set_maximum", "!assert buffer must not be loaned")));
  EXPECT_EQ(borrower.length(), 1);
  EXPECT_EQ(lent[0], this->entity(10));
  EXPECT_EQ(lent[1], this->entity(11));
  EXPECT_FALSE(borrower.maximum(0));
  ASSERT_TRUE(borrower.unloan());
}

TYPED_TEST(EntitySequence, DestroyingABorrowerLeavesTheLendersArrayAlone) {
  typename TestFixture::E lent[2] = {this->entity(1), this->entity(2)};
  {
    TypeParam borrower;
    ASSERT_TRUE(borrower.loan_contiguous(lent, 2, 2));
  }
  EXPECT_TRUE(this->log_.contains(this->at("set_maximum", "!assert buffer must not be loaned")));
  EXPECT_EQ(lent[0], this->entity(1));
  EXPECT_EQ(lent[1], this->entity(2));
}

TYPED_TEST(EntitySequence, ADiscontiguousLoanIsReadThroughItsSlotPointers) {
  typename TestFixture::E a = this->entity(3), b = this->entity(4);
  typename TestFixture::E *slots[2] = {&b, &a};
  TypeParam borrower;
  ASSERT_TRUE(borrower.loan_discontiguous(slots, 2, 2));
  EXPECT_EQ(borrower[0], this->entity(4));
  EXPECT_EQ(&borrower[1], &a);
  TypeParam copy;
  ASSERT_TRUE(copy.copy(borrower));
  EXPECT_EQ(copy[0], this->entity(4));
  EXPECT_EQ(copy[1], this->entity(3));
  // Copying into the lent slots writes through the pointers.
  copy[1] = this->entity(9);
  ASSERT_TRUE(borrower.copy_no_alloc(copy));
  EXPECT_EQ(a, this->entity(9));
  ASSERT_TRUE(borrower.unloan());
}

TYPED_TEST(EntitySequence, ToArrayIntoAShortArrayFailsAndLeavesTheArray) {
  TypeParam s;
  this->fill(s, 3, 3);
  typename TestFixture::E out[2] = {this->entity(12), this->entity(13)};
  EXPECT_FALSE(s.to_array(out, 2));
  EXPECT_TRUE(this->log_.contains(this->at("copy_no_allocI", "available space 2 < 3")));
  EXPECT_TRUE(this->log_.contains(this->at("to_array", "ERROR: Failed to set copying array sequence")));
  EXPECT_EQ(out[0], this->entity(12));
  EXPECT_EQ(out[1], this->entity(13));
}

TYPED_TEST(EntitySequence, TheAbsoluteMaximumBoundsTheMaximumBothWays) {
  TypeParam s;
  ASSERT_TRUE(s.maximum(4));
  EXPECT_FALSE(s.absolute_maximum(3));
  EXPECT_TRUE(this->log_.contains(this->at("set_maximum", "!assert new absolute max cannot be smaller than max")));
  ASSERT_TRUE(s.absolute_maximum(6));
  EXPECT_FALSE(s.maximum(7));
  EXPECT_TRUE(this->log_.contains(this->at("set_maximum", "!assert new max cannot be larger than absolute maximum")));
  EXPECT_EQ(s.maximum(), 4);
  EXPECT_FALSE(s.length(7));
  EXPECT_TRUE(this->log_.contains(this->at("set_length", "available space 6 < 7")));
}

TYPED_TEST(EntitySequence, ElementFlagsAreSetOnlyWhileTheMaximumIsZero) {
  TypeParam s;
  const DDS_TypeAllocationParams_t a = korvane::test::allocationParams(0, 1, 0);
  ASSERT_TRUE(s.element_allocation_params(a));
  EXPECT_EQ(korvane::test::allocationBits(s.element_allocation_params()), 0b010);
  ASSERT_TRUE(s.maximum(1));
  EXPECT_FALSE(s.element_pointers_allocation(true));
  EXPECT_TRUE(this->log_.contains(this->at(
      "set_element_pointers_allocation",
      "!assert Pointers allocation policy can be configured only when the maximum size of the sequence is 0")));
  EXPECT_FALSE(s.element_pointers_allocation());
  EXPECT_FALSE(s.element_allocation_params(a));
  EXPECT_TRUE(this->log_.contains(this->at("set_element_allocation_params", "!assert Member allocation parameters")));
  // The deallocation flags may change at any maximum; their getter logs under the setter's name.
  ASSERT_TRUE(s.element_deallocation_params(korvane::test::deallocationParams(0, 1)));
  EXPECT_FALSE(s.element_deallocation_params().delete_pointers);
  DDSSequenceOps<TypeParam>::get_element_deallocation_params(&s, nullptr);
  EXPECT_TRUE(this->log_.contains(this->at("set_element_deallocation_params", "ERROR: Bad parameter: params")));
}

TYPED_TEST(EntitySequence, AnIndexOutOfBoundsIsLoggedAndStoresNothing) {
  TypeParam s;
  this->fill(s, 2, 1);
  typename TestFixture::E &outside = s.set_at(1, this->entity(6));
  EXPECT_TRUE(this->log_.contains(this->at("get_reference", "!assert index out of bounds")));
  EXPECT_NE(&outside, s.get_contiguous_buffer() + 1);
  EXPECT_EQ(s.get_contiguous_buffer()[1], nullptr);
  // The stand-in slot shows nothing of what was written into it.
  EXPECT_EQ(s[-1], nullptr);
  EXPECT_EQ(s.get_at(0), this->entity(0));
  EXPECT_EQ(&s.set_at(0, this->entity(6)), s.get_contiguous_buffer());
  EXPECT_EQ(s[0], this->entity(6));
}

TYPED_TEST(EntitySequence, AFailedArrayAllocationLeavesTheSequenceAsItWas) {
  TypeParam s;
  this->fill(s, 2, 2);
  typename TestFixture::E *before = s.get_contiguous_buffer();
  this->log_.clear();
  {
    FailingNew failing(1);
    EXPECT_FALSE(s.maximum(1000));
    EXPECT_TRUE(failing.fired());
  }
  // new maximum × pointer size, in bytes
  EXPECT_TRUE(this->log_.contains(this->at("set_maximum", "!malloc " + std::to_string(1000 * sizeof(void *)) +
                                                              " bytes")));
  EXPECT_EQ(s.get_contiguous_buffer(), before);
  EXPECT_EQ(s.maximum(), 2);
  EXPECT_EQ(s.length(), 2);
  EXPECT_EQ(s[1], this->entity(1));
  // A copy that must grow fails the same way and leaves its target alone.
  TypeParam src;
  this->fill(src, 6, 6);
  {
    FailingNew failing(1);
    EXPECT_FALSE(s.copy(src));
  }
  EXPECT_EQ(s.maximum(), 2);
  EXPECT_EQ(s[0], this->entity(0));
}

TYPED_TEST(EntitySequence, TheFreeFunctionsLogUnderTheirClassNames) {
  EXPECT_EQ(DDSSequenceOps<TypeParam>::get_length(nullptr), 0);
  EXPECT_TRUE(this->log_.contains(this->at("get_length", "ERROR: Bad parameter: self")));
  TypeParam s;
  EXPECT_FALSE(DDSSequenceOps<TypeParam>::copy(&s, nullptr));
  EXPECT_TRUE(this->log_.contains(this->at("copy", "ERROR: Bad parameter: src")));
  EXPECT_EQ(DDSSequenceOps<TypeParam>::get_contiguous_buffer(nullptr), nullptr);
  EXPECT_TRUE(this->log_.contains(this->at("get_contiguous_bufferI", "ERROR: Bad parameter: self")));
  // A header that was never initialized is initialized by the first operation that meets it.
  s._sequence_init = 0;
  s._absolute_maximum = 5;
  EXPECT_TRUE(DDSSequenceOps<TypeParam>::has_ownership(&s));
  EXPECT_EQ(s._sequence_init, 0x7344);
  EXPECT_EQ(s._absolute_maximum, 2147483647);
  void *t1 = nullptr, *t2 = nullptr;
  s.set_read_token(&s, this->objects_);
  s.get_read_token(t1, t2);
  EXPECT_EQ(t1, &s);
  EXPECT_EQ(t2, this->objects_);
  DDSSequenceOps<TypeParam>::get_read_tokenI(&s, &t1, nullptr);
  EXPECT_TRUE(this->log_.contains(this->at("get_read_tokenI", "ERROR: Failed to get token (NULL)")));
}

// The named free functions are the same operations as the members.
TEST(EntitySequenceFunctions, NamedOperationsForwardToTheFamily) {
  ApiLogCapture log;
  DDSConditionSeq s;
  EXPECT_TRUE(DDSConditionSeq_set_maximum(&s, 3));
  EXPECT_TRUE(DDSConditionSeq_set_length(&s, 2));
  EXPECT_EQ(DDSConditionSeq_get_length(&s), 2);
  EXPECT_EQ(DDSConditionSeq_get_maximum(&s), 3);
  EXPECT_EQ(DDSConditionSeq_get(&s, 1), nullptr);
  EXPECT_EQ(DDSConditionSeq_get(&s, 5), nullptr);
  EXPECT_TRUE(log.contains("DDSConditionSeq_get:!assert index out of bounds"));
  EXPECT_TRUE(DDSConditionSeq_check_invariantsI(&s, "caller"));
  s._length = 4;
  EXPECT_FALSE(DDSConditionSeq_check_invariantsI(&s, "caller"));
  EXPECT_TRUE(log.contains("caller:!assert invariant: length > maximum"));
  s._length = 2;
  DDSConditionSeq other;
  EXPECT_EQ(DDSConditionSeq_copy(&other, &s), &other);
  EXPECT_TRUE(DDSConditionSeq_finalize(&s));
  EXPECT_EQ(DDSConditionSeq_get_maximum(&s), 0);
  EXPECT_EQ(DDSConditionSeq_get_length(&other), 2);
}

// Every object sequence type, its element and its function-interface twin (the header alone for
// the standard strings, which have none).
#define OBJECT_SEQUENCES(X)                                               \
  X(DDSConditionSeq, DDSCondition *, DDS_ConditionSeq)                    \
  X(DDSDomainParticipantSeq, DDSDomainParticipant *, DDS_DomainParticipantSeq) \
  X(DDSPublisherSeq, DDSPublisher *, DDS_PublisherSeq)                    \
  X(DDSSubscriberSeq, DDSSubscriber *, DDS_SubscriberSeq)                 \
  X(DDSDataWriterSeq, DDSDataWriter *, DDS_DataWriterSeq)                 \
  X(DDSDataReaderSeq, DDSDataReader *, DDS_DataReaderSeq)                 \
  X(DDS_StdStringSeq, std::string, QEXCdrSequenceHeader)

TEST(ObjectSequences, EachIsADistinctTypeWithItsTwinsLayoutAndItsOwnLogNames) {
  ApiLogCapture log;
  std::set<std::type_index> types;
  int rows = 0;
#define CHECK_ROW(SEQ, ELEMENT, TWIN)                                                              \
  {                                                                                                \
    static_assert(std::is_same_v<SEQ::Element, ELEMENT> && std::is_standard_layout_v<SEQ>);        \
    static_assert(sizeof(SEQ) == sizeof(TWIN) && offsetof(SEQ, _read_token2) == offsetof(TWIN, _read_token2)); \
    ++rows;                                                                                        \
    types.insert(std::type_index(typeid(SEQ)));                                                    \
    EXPECT_STREQ(SEQ::sequence_names.sequence, #SEQ);                                              \
    SEQ s;                                                                                         \
    log.clear();                                                                                   \
    EXPECT_FALSE(SEQ##_loan_contiguous(&s, nullptr, 0, 1));                                        \
    EXPECT_TRUE(log.contains(#SEQ "_loan_contiguous:!assert NULL buffer can't have non-zero maximum")) << #SEQ; \
    EXPECT_FALSE(SEQ##_unloan(&s));                                                                \
    EXPECT_TRUE(log.contains(#SEQ "_unloan:!assert buffer must be loaned")) << #SEQ;               \
  }
  OBJECT_SEQUENCES(CHECK_ROW)
#undef CHECK_ROW
  EXPECT_EQ(types.size(), static_cast<size_t>(rows));
  EXPECT_EQ(sizeof(DDSConditionSeq::Element), sizeof(DDS_ConditionSeq::Element));
}

}  // namespace
