// The primitive sequences through their named operations and their class members.
#include "api/tests/seq/sequence_fixtures.h"

#include <cstddef>
#include <set>
#include <typeindex>

#include "api/seq/encapsulation_id_seq.h"

namespace {

using namespace seqtest;

using PrimitiveSequences = HeapCheckedTest;

struct InstanceRow {
  std::string name;
  std::type_index type;
  size_t elementSize;
  size_t expectedSize;
  bool headerOffsets;
  std::string refusalLine;  // what a negative maximum logged
};

template <typename S>
bool sameOffsetsAsTheHeader() {
  return std::is_standard_layout_v<S> && sizeof(S) == sizeof(QEXCdrSequenceHeader) &&
         offsetof(S, _owned) == offsetof(QEXCdrSequenceHeader, _owned) &&
         offsetof(S, _contiguous_buffer) == offsetof(QEXCdrSequenceHeader, _contiguous_buffer) &&
         offsetof(S, _discontiguous_buffer) == offsetof(QEXCdrSequenceHeader, _discontiguous_buffer) &&
         offsetof(S, _maximum) == offsetof(QEXCdrSequenceHeader, _maximum) &&
         offsetof(S, _length) == offsetof(QEXCdrSequenceHeader, _length) &&
         offsetof(S, _sequence_init) == offsetof(QEXCdrSequenceHeader, _sequence_init) &&
         offsetof(S, _read_token1) == offsetof(QEXCdrSequenceHeader, _read_token1) &&
         offsetof(S, _read_token2) == offsetof(QEXCdrSequenceHeader, _read_token2) &&
         offsetof(S, _elementAllocParams) == offsetof(QEXCdrSequenceHeader, _elementAllocParams) &&
         offsetof(S, _elementDeallocParams) == offsetof(QEXCdrSequenceHeader, _elementDeallocParams) &&
         offsetof(S, _absolute_maximum) == offsetof(QEXCdrSequenceHeader, _absolute_maximum);
}

// One row per instance, made by the same macro for each: its name, element type and width, its
// layout, and the name its operations log under.
#define INSTANCE_ROW(SEQ, ELEMENT, WIDTH)                                                          \
  [&] {                                                                                            \
    static_assert(std::is_same_v<SEQ::Element, ELEMENT>);                                          \
    SEQ s;                                                                                         \
    log_.clear();                                                                                  \
    EXPECT_FALSE(SEQ##_set_maximum(&s, -1));                                                       \
    const std::vector<std::string> lines = log_.all();                                             \
    return InstanceRow{SEQ::sequence_names.sequence, std::type_index(typeid(SEQ)), sizeof(SEQ::Element), \
                       WIDTH, sameOffsetsAsTheHeader<SEQ>(), lines.empty() ? "" : lines.front()};  \
  }()

TEST_F(PrimitiveSequences, EveryInstanceIsADistinctHeaderTypeThatLogsUnderItsOwnName) {
  const std::vector<std::pair<std::string, InstanceRow>> rows = {
      {"DDS_BooleanSeq", INSTANCE_ROW(DDS_BooleanSeq, DDS_Boolean, 1)},
      {"DDS_CharSeq", INSTANCE_ROW(DDS_CharSeq, DDS_Char, 1)},
      {"DDS_DoubleSeq", INSTANCE_ROW(DDS_DoubleSeq, DDS_Double, 8)},
      {"DDS_FloatSeq", INSTANCE_ROW(DDS_FloatSeq, DDS_Float, 4)},
      {"DDS_LongDoubleSeq", INSTANCE_ROW(DDS_LongDoubleSeq, DDS_LongDouble, 16)},
      {"DDS_LongLongSeq", INSTANCE_ROW(DDS_LongLongSeq, DDS_LongLong, 8)},
      {"DDS_LongSeq", INSTANCE_ROW(DDS_LongSeq, DDS_Long, 4)},
      {"DDS_OctetSeq", INSTANCE_ROW(DDS_OctetSeq, DDS_Octet, 1)},
      {"DDS_ShortSeq", INSTANCE_ROW(DDS_ShortSeq, DDS_Short, 2)},
      {"DDS_UnsignedLongLongSeq", INSTANCE_ROW(DDS_UnsignedLongLongSeq, DDS_UnsignedLongLong, 8)},
      {"DDS_UnsignedLongSeq", INSTANCE_ROW(DDS_UnsignedLongSeq, DDS_UnsignedLong, 4)},
      {"DDS_UnsignedShortSeq", INSTANCE_ROW(DDS_UnsignedShortSeq, DDS_UnsignedShort, 2)},
      {"DDS_WcharSeq", INSTANCE_ROW(DDS_WcharSeq, DDS_Wchar, 4)},
      {"DDS_EncapsulationIdSeq", INSTANCE_ROW(DDS_EncapsulationIdSeq, DDS_EncapsulationId_t, 2)},
  };
  std::set<std::type_index> types;
  for (const auto &[name, row] : rows) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name, row.name);
    EXPECT_EQ(row.expectedSize, row.elementSize);
    EXPECT_TRUE(row.headerOffsets);
    EXPECT_EQ(name + "_set_maximum:!assert max size must be positive\n", row.refusalLine);
    types.insert(row.type);
  }
  EXPECT_EQ(rows.size(), types.size()) << "two instances share one type";
}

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
