// The primitive sequences through their named operations and their class members.
#include "api/tests/seq/sequence_fixtures.h"

#include <cstddef>

#include "api/seq/encapsulation_id_seq.h"

namespace {

using namespace seqtest;

using PrimitiveSequences = HeapCheckedTest;

// The byte count of a buffer that cannot be had is the maximum times the element width, in full.
TEST_F(PrimitiveSequences, AFailedLongDoubleMaximumLogsTheWholeByteCount) {
  DDS_LongDoubleSeq s;
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_FALSE(DDS_LongDoubleSeq_set_maximum(&s, 0x7FFFFFFF));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_TRUE(log_.logged("DDS_LongDoubleSeq_set_maximum", "!malloc 34359738352 bytes")) << log_.text();
  EXPECT_EQ(0u, s._maximum);
  EXPECT_EQ(nullptr, s._contiguous_buffer);
}

TEST_F(PrimitiveSequences, LengthAndMaximumFollowTheirRules) {
  DDS_LongSeq s;
  ASSERT_TRUE(DDS_LongSeq_set_length(&s, 5));
  EXPECT_TRUE(log_.logged("DDS_LongSeq_ensure_length", "memory allocation: original 0, new 5"));
  EXPECT_EQ(5, DDS_LongSeq_get_maximum(&s));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0, DDS_LongSeq_get(&s, i));
  for (int i = 0; i < 5; ++i) *DDS_LongSeq_get_reference(&s, i) = 10 + i;
  // Shrinking the length keeps the slots past it; growing within the maximum shows them again.
  ASSERT_TRUE(DDS_LongSeq_set_length(&s, 3));
  ASSERT_TRUE(DDS_LongSeq_set_length(&s, 5));
  EXPECT_EQ(5, DDS_LongSeq_get_maximum(&s));
  EXPECT_EQ(13, DDS_LongSeq_get(&s, 3));
  EXPECT_EQ(14, DDS_LongSeq_get(&s, 4));
  // An index out of bounds gives the first element, and says so.
  log_.clear();
  EXPECT_EQ(10, DDS_LongSeq_get(&s, 5));
  EXPECT_TRUE(log_.logged("DDS_LongSeq_get", "!assert index out of bounds"));
  // Shrinking the maximum keeps the first elements; the same maximum keeps the buffer.
  ASSERT_TRUE(DDS_LongSeq_set_maximum(&s, 2));
  EXPECT_EQ(2, DDS_LongSeq_get_length(&s));
  EXPECT_EQ(11, DDS_LongSeq_get(&s, 1));
  DDS_Long *buffer = DDS_LongSeq_get_contiguous_buffer(&s);
  ASSERT_TRUE(DDS_LongSeq_set_maximum(&s, 2));
  EXPECT_EQ(buffer, DDS_LongSeq_get_contiguous_buffer(&s));
  ASSERT_TRUE(DDS_LongSeq_set_maximum(&s, 0));
  EXPECT_EQ(nullptr, DDS_LongSeq_get_contiguous_buffer(&s));
  EXPECT_EQ(nullptr, DDS_LongSeq_get_discontiguous_buffer(&s));
  // An empty sequence gives a zero element for any index.
  EXPECT_EQ(0, DDS_LongSeq_get(&s, 0));
  // A negative absolute maximum is taken as unsigned: no bound at all.
  EXPECT_TRUE(DDS_LongSeq_set_absolute_maximum(&s, -1));
  EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(s._absolute_maximum));
}

TEST_F(PrimitiveSequences, ArraysGoInAndOutWithoutTouchingWhatTheyShouldNot) {
  DDS_LongSeq s;
  const DDS_Long in[3] = {7, 8, 9};
  ASSERT_TRUE(DDS_LongSeq_from_array(&s, in, 3));
  EXPECT_EQ((std::vector<int>{7, 8, 9}), contents(s));
  DDS_Long out[4] = {-1, -1, -1, -1};
  ASSERT_TRUE(DDS_LongSeq_to_array(&s, out, 4));
  EXPECT_EQ(9, out[2]);
  EXPECT_EQ(-1, out[3]);
  // A null array of no elements leaves the length 0 and the maximum as it was.
  ASSERT_TRUE(DDS_LongSeq_from_array(&s, nullptr, 0));
  EXPECT_EQ(0, DDS_LongSeq_get_length(&s));
  EXPECT_EQ(3, DDS_LongSeq_get_maximum(&s));
  // A header never initialized counts as empty and is not initialized by to_array.
  alignas(DDS_LongSeq) unsigned char raw[sizeof(DDS_LongSeq)];
  std::memset(raw, 0x5C, sizeof raw);
  unsigned char copy[sizeof raw];
  std::memcpy(copy, raw, sizeof raw);
  EXPECT_TRUE(DDS_LongSeq_to_array(reinterpret_cast<DDS_LongSeq *>(raw), out, 4));
  EXPECT_EQ(0, std::memcmp(copy, raw, sizeof raw));
  EXPECT_EQ(7, out[0]);
}

TEST_F(PrimitiveSequences, ElementParametersAndReadTokens) {
  DDS_OctetSeq s;
  ASSERT_TRUE(DDS_OctetSeq_set_element_pointers_allocation(&s, DDS_BOOLEAN_FALSE));
  EXPECT_FALSE(DDS_OctetSeq_get_element_pointers_allocation(&s));
  EXPECT_FALSE(s._elementDeallocParams.delete_pointers);
  DDS_TypeAllocationParams_t alloc;
  alloc.allocate_pointers = 1;
  alloc.allocate_optional_members = 1;
  alloc.allocate_memory = 0;
  ASSERT_TRUE(DDS_OctetSeq_set_element_allocation_params(&s, &alloc));
  DDS_TypeAllocationParams_t readBack;
  readBack.allocate_pointers = readBack.allocate_optional_members = readBack.allocate_memory = 9;
  DDS_OctetSeq_get_element_allocation_params(&s, &readBack);
  EXPECT_EQ(1, readBack.allocate_pointers);
  EXPECT_EQ(1, readBack.allocate_optional_members);
  EXPECT_EQ(0, readBack.allocate_memory);
  ASSERT_TRUE(DDS_OctetSeq_set_maximum(&s, 4));
  // The release flags may change at any time; the setter names the getter's messages.
  DDS_TypeDeallocationParams_t dealloc;
  dealloc.delete_pointers = 0;
  dealloc.delete_optional_members = 1;
  EXPECT_TRUE(DDS_OctetSeq_set_element_deallocation_params(&s, &dealloc));
  DDS_TypeDeallocationParams_t deallocBack;
  deallocBack.delete_pointers = deallocBack.delete_optional_members = 9;
  DDS_OctetSeq_get_element_deallocation_params(&s, &deallocBack);
  EXPECT_EQ(0, deallocBack.delete_pointers);
  EXPECT_EQ(1, deallocBack.delete_optional_members);
  DDS_OctetSeq_get_element_deallocation_params(&s, nullptr);
  EXPECT_TRUE(log_.logged("DDS_OctetSeq_set_element_deallocation_params", "ERROR: Bad parameter: params"));

  int lender = 0;
  DDS_OctetSeq loaned;
  DDS_OctetSeq_set_read_tokenI(&loaned, &lender, &s);
  DDS_Octet bytes[2] = {1, 2};
  ASSERT_TRUE(DDS_OctetSeq_loan_contiguous(&loaned, bytes, 2, 2));
  ASSERT_TRUE(DDS_OctetSeq_unloan(&loaned));
  void *one = nullptr, *two = nullptr;
  DDS_OctetSeq_get_read_tokenI(&loaned, &one, &two);
  EXPECT_EQ(&lender, one);
  EXPECT_EQ(&s, two);
  EXPECT_EQ(1, bytes[0]);
}

TEST_F(PrimitiveSequences, ClassMembersConstructCopyAndDestroy) {
  DDS_LongSeq empty;
  EXPECT_TRUE(empty.has_ownership());
  EXPECT_EQ(nullptr, empty.get_contiguous_buffer());
  EXPECT_EQ(nullptr, empty.get_discontiguous_buffer());
  EXPECT_EQ(0, empty.length());
  EXPECT_EQ(0, empty.maximum());
  EXPECT_EQ(0x7FFFFFFF, empty._absolute_maximum);
  EXPECT_TRUE(empty.element_pointers_allocation());
  const DDS_TypeAllocationParams_t a = empty.element_allocation_params();
  EXPECT_EQ(1, a.allocate_pointers);
  EXPECT_EQ(0, a.allocate_optional_members);
  EXPECT_EQ(1, a.allocate_memory);
  const DDS_TypeDeallocationParams_t d = empty.element_deallocation_params();
  EXPECT_EQ(1, d.delete_pointers);
  EXPECT_EQ(1, d.delete_optional_members);

  log_.clear();
  DDS_LongSeq refused(-1);
  EXPECT_TRUE(log_.logged("DDS_LongSeq_set_maximum", "!assert max size must be positive"));
  EXPECT_EQ(0, refused.maximum());

  DDS_LongSeq source(8);
  ASSERT_TRUE(source.length(3));
  source[0] = 1;
  source[1] = 2;
  source[2] = 3;
  DDS_LongSeq copy(source);
  EXPECT_EQ(8, copy.maximum());
  EXPECT_EQ(3, copy.length());
  EXPECT_NE(source.get_contiguous_buffer(), copy.get_contiguous_buffer());
  copy[1] = 20;
  EXPECT_EQ(2, source[1]);

  DDS_LongSeq assigned;
  assigned = copy;
  EXPECT_EQ((std::vector<int>{1, 20, 3}), contents(assigned));
  EXPECT_EQ(8, assigned.maximum());
  assigned = assigned;
  EXPECT_EQ((std::vector<int>{1, 20, 3}), contents(assigned));

  DDS_Long lent[5] = {4, 5, 6, 0, 0};
  DDS_LongSeq borrower;
  ASSERT_TRUE(borrower.loan_contiguous(lent, 3, 5));
  EXPECT_FALSE(borrower.has_ownership());
  DDS_LongSeq fromLoan(borrower);
  EXPECT_TRUE(fromLoan.has_ownership());
  EXPECT_EQ(5, fromLoan.maximum());
  EXPECT_EQ((std::vector<int>{4, 5, 6}), contents(fromLoan));
  ASSERT_TRUE(borrower.unloan());
  EXPECT_TRUE(borrower.has_ownership());

  // A sequence destroyed while it borrows leaves the lender's buffer to the lender.
  log_.clear();
  {
    DDS_LongSeq stillBorrowing;
    ASSERT_TRUE(stillBorrowing.loan_contiguous(lent, 2, 5));
  }
  EXPECT_TRUE(log_.logged("DDS_LongSeq_set_maximum", "!assert buffer must not be loaned"));
  EXPECT_EQ(4, lent[0]);
  EXPECT_EQ(6, lent[2]);
}

// An index outside the length is refused with the message and designates a dummy element of the
// sequence type that no buffer holds; set_at then stores nothing.
TEST_F(PrimitiveSequences, AnIndexOutOfBoundsYieldsAPerTypeDummyAndStoresNothing) {
  DDS_OctetSeq octets(2);
  ASSERT_TRUE(octets.length(2));
  DDS_BooleanSeq booleans(2);
  ASSERT_TRUE(booleans.length(2));
  log_.clear();
  DDS_Octet &outside = octets[2];
  EXPECT_TRUE(log_.logged("DDS_OctetSeq_get_reference", "!assert index out of bounds"));
  DDS_Octet *buffer = octets.get_contiguous_buffer();
  EXPECT_TRUE(&outside < buffer || &outside >= buffer + 2);
  EXPECT_NE(static_cast<void *>(&outside), static_cast<void *>(&booleans[-1]));
  const DDS_Octet dummyBefore = outside;
  DDS_Octet &stored = octets.set_at(7, 99);
  EXPECT_EQ(&outside, &stored);
  EXPECT_EQ(dummyBefore, stored);
  EXPECT_EQ(0, octets[0]);
  EXPECT_EQ(0, octets[1]);
  EXPECT_EQ(5, octets.set_at(1, 5));
  EXPECT_EQ(5, buffer[1]);
  EXPECT_EQ(5, octets.get_at(1));
  const DDS_OctetSeq &view = octets;
  EXPECT_EQ(5, view[1]);
}

// The six rules of a sound header, each broken alone, in the order they are checked; the message
// carries the name the caller gave.
TEST_F(PrimitiveSequences, EachBrokenInvariantIsNamedUnderTheCallersName) {
  DDS_Long slots[4] = {};
  DDS_Long *pointers[4] = {&slots[0], &slots[1], &slots[2], &slots[3]};
  struct Case {
    const char *text;
    void (*breakIt)(DDS_LongSeq &, DDS_Long *, DDS_Long **);
  };
  const Case cases[] = {
      {"invariant: uninitialized", [](DDS_LongSeq &s, DDS_Long *, DDS_Long **) { s._sequence_init = 0; }},
      {"invariant: both buffers are non-NULL",
       [](DDS_LongSeq &s, DDS_Long *b, DDS_Long **p) {
         s._owned = false;
         s._contiguous_buffer = b;
         s._discontiguous_buffer = reinterpret_cast<void **>(p);
         s._maximum = 4;
       }},
      {"invariant: length > maximum", [](DDS_LongSeq &s, DDS_Long *, DDS_Long **) { s._length = 1; }},
      {"invariant: sequence owns memory but has discontiguous buffer",
       [](DDS_LongSeq &s, DDS_Long *, DDS_Long **p) {
         s._discontiguous_buffer = reinterpret_cast<void **>(p);
         s._maximum = 4;
       }},
      {"invariant: maximum > 0 but buffer is NULL", [](DDS_LongSeq &s, DDS_Long *, DDS_Long **) { s._maximum = 2; }},
      {"invariant: maximum > absolute_maximum",
       [](DDS_LongSeq &s, DDS_Long *b, DDS_Long **) {
         s._owned = false;
         s._contiguous_buffer = b;
         s._maximum = 4;
         s._absolute_maximum = 3;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    DDS_LongSeq s;
    EXPECT_TRUE(DDS_LongSeq_check_invariantsI(&s, "caller"));
    c.breakIt(s, slots, pointers);
    log_.clear();
    EXPECT_FALSE(DDS_LongSeq_check_invariantsI(&s, "caller"));
    EXPECT_EQ((std::vector<std::string>{std::string("caller:!assert ") + c.text + "\n"}), log_.all());
    DDSSequenceOps<DDS_LongSeq>::initialize(&s);  // forgets the buffer it was given
  }
}

// The encapsulation ids are unsigned 16-bit values with zeroed new slots.
TEST_F(PrimitiveSequences, EncapsulationIdsAreUnsignedAndStartAtZero) {
  DDS_EncapsulationIdSeq ids;
  ASSERT_TRUE(DDS_EncapsulationIdSeq_set_length(&ids, 2));
  EXPECT_EQ(0, DDS_EncapsulationIdSeq_get(&ids, 1));
  *DDS_EncapsulationIdSeq_get_reference(&ids, 0) = 0x8001;
  EXPECT_EQ(32769, static_cast<int>(DDS_EncapsulationIdSeq_get(&ids, 0)));
}

}  // namespace
