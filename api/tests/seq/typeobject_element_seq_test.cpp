// The annotation, bit, bound and enumerated-constant sequences hold the TypeObject model's records
// as plain values: new slots read as zero records, copies move whole records (sharing the names
// and lists they point to), and releasing a buffer releases nothing an element refers to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/seq/annotation_seq.h"
#include "api/seq/bit_bound_seq.h"
#include "platform/heap.h"

namespace {

// One name per element number, so make(i) takes i from 0 to 7. The arrays are static and outlive
// the sequences; records are compared by the address of the name, not by its text.
char g_names[8][8] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"};

// Per element type: a distinct element for each i, and a field-wise comparison.
template <typename S>
struct Traits;

template <>
struct Traits<DDS_AnnotationMemberSeq> {
  // make(4) gives member_id 104, the name "n4" and the value -4.
  static DDS_AnnotationMember make(int i) {
    DDS_AnnotationMember m{};
    m.property.member_id = static_cast<QEXCdrTypeObjectMemberId>(100 + i);
    m.property.name = g_names[i];
    m.default_value._d = 7;
    m.default_value._u.int_32_value = -i;
    return m;
  }
  // Comparing name as a pointer is deliberate: a duplicated string with equal text would fail,
  // which proves that copies share it.
  static bool same(const DDS_AnnotationMember &a, const DDS_AnnotationMember &b) {
    return a.property.member_id == b.property.member_id && a.property.name == b.property.name &&
           a.default_value._d == b.default_value._d &&
           a.default_value._u.int_32_value == b.default_value._u.int_32_value;
  }
};
template <>
struct Traits<DDS_AnnotationUsageMemberSeq> {
  // make(5) gives member_id 12 and the value 1005, well within int16_t.
  static DDS_AnnotationUsageMember make(int i) {
    DDS_AnnotationUsageMember m{};
    m.member_id = static_cast<QEXCdrTypeObjectMemberId>(7 + i);
    m.value._d = 3;
    m.value._u.int_16_value = static_cast<int16_t>(1000 + i);
    return m;
  }
  static bool same(const DDS_AnnotationUsageMember &a, const DDS_AnnotationUsageMember &b) {
    return a.member_id == b.member_id && a.value._d == b.value._d && a.value._u.int_16_value == b.value._u.int_16_value;
  }
};
template <>
struct Traits<DDS_AnnotationUsageSeq> {
  static DDS_AnnotationUsage make(int i) {
    DDS_AnnotationUsage u{};
    u.type_id._d = 22;
    // The base of 2^40 needs more than 32 bits, so a copy that cut the id short would lose it:
    // make(3) is 1099511627779.
    u.type_id._u.constructed_type_id = (1ULL << 40) + static_cast<uint64_t>(i);
    return u;
  }
  // The member list counts as the same only if its buffer address and length match, which means
  // shared storage rather than equal contents.
  static bool same(const DDS_AnnotationUsage &a, const DDS_AnnotationUsage &b) {
    return a.type_id._d == b.type_id._d && a.type_id._u.constructed_type_id == b.type_id._u.constructed_type_id &&
           a.member._contiguous_buffer == b.member._contiguous_buffer && a.member._length == b.member._length;
  }
};
template <>
struct Traits<DDS_BitSeq> {
  // Starts below zero: make(0) has index -1, make(1) has 2 and make(4) has 11. Negative values
  // must survive the copy as well.
  static DDS_Bit make(int i) { return DDS_Bit{i * 3 - 1, g_names[i]}; }
  static bool same(const DDS_Bit &a, const DDS_Bit &b) { return a.index == b.index && a.name == b.name; }
};
template <>
struct Traits<DDS_BoundSeq> {
  // Values near the top of the 32-bit range, such as 0xFFFFFFF7 for make(7); the sum does not wrap
  // for the element numbers used here.
  static DDS_Bound make(int i) { return 0xFFFFFFF0u + static_cast<DDS_Bound>(i); }
  static bool same(const DDS_Bound &a, const DDS_Bound &b) { return a == b; }
};
template <>
struct Traits<DDS_EnumeratedConstantSeq> {
  // make(0) has the value 0, but its non-null name still sets it apart from a zero-filled slot.
  static DDS_EnumeratedConstant make(int i) { return DDS_EnumeratedConstant{-100 * i, g_names[i]}; }
  static bool same(const DDS_EnumeratedConstant &a, const DDS_EnumeratedConstant &b) {
    return a.value == b.value && a.name == b.name;
  }
};

// The C operations of each sequence, for the typed tests.
template <typename S>
struct Ops;
// A template cannot build a C function name from a type, so the macro pastes it:
// Ops<DDS_BitSeq>::get calls DDS_BitSeq_get. The C copy returns its destination on success, and
// copy() turns that into a bool.
#define ELEMENT_SEQ_OPS(SEQ)                                                                   \
  template <>                                                                                  \
  struct Ops<SEQ> {                                                                            \
    static SEQ::Element get(SEQ *s, DDS_Long i) { return SEQ##_get(s, i); }                    \
    static SEQ::Element *ref(SEQ *s, DDS_Long i) { return SEQ##_get_reference(s, i); }         \
    static bool setMaximum(SEQ *s, DDS_Long n) { return SEQ##_set_maximum(s, n); }             \
    static bool setLength(SEQ *s, DDS_Long n) { return SEQ##_set_length(s, n); }               \
    static bool copy(SEQ *d, const SEQ *s) { return SEQ##_copy(d, s) == d; }                   \
    static bool finalize(SEQ *s) { return SEQ##_finalize(s); }                                 \
    static bool setAlloc(SEQ *s, const DDS_TypeAllocationParams_t *p) {                        \
      return SEQ##_set_element_allocation_params(s, p);                                        \
    }                                                                                          \
    static bool setDealloc(SEQ *s, const DDS_TypeDeallocationParams_t *p) {                    \
      return SEQ##_set_element_deallocation_params(s, p);                                      \
    }                                                                                          \
    static void getAlloc(const SEQ *s, DDS_TypeAllocationParams_t *p) {                        \
      SEQ##_get_element_allocation_params(s, p);                                               \
    }                                                                                          \
  }
// Each type in Sequences needs a line here and a Traits specialization above; without them the
// typed tests do not compile.
ELEMENT_SEQ_OPS(DDS_AnnotationMemberSeq);
ELEMENT_SEQ_OPS(DDS_AnnotationUsageMemberSeq);
ELEMENT_SEQ_OPS(DDS_AnnotationUsageSeq);
ELEMENT_SEQ_OPS(DDS_BitSeq);
ELEMENT_SEQ_OPS(DDS_BoundSeq);
ELEMENT_SEQ_OPS(DDS_EnumeratedConstantSeq);

// Checks the raw bytes of a slot, padding included, so pass it the slot by reference from ref()
// and not a copy from get(). S cannot be deduced from the argument and must be written out, as in
// isZero<S>(...).
template <typename S>
bool isZero(const typename S::Element &e) {
  static const unsigned char zero[sizeof(e)] = {};
  return std::memcmp(&e, zero, sizeof e) == 0;
}

// Runs each test once per element type and checks that the test leaves as many heap blocks
// outstanding as it found.
template <typename S>
class TypeObjectElementSeq : public ::testing::Test {
 protected:
  using T = typename S::Element;
  // Runs after the test body has returned, so its local sequences are already destroyed when the
  // blocks are counted.
  void TearDown() override { EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load()); }
  // Stores make(0) to make(n - 1), so n may be at most 8. A failed ASSERT returns from fill only;
  // the calling test goes on.
  static void fill(S *s, int n) {
    using O = Ops<S>;
    // The length is set first, as ref may only be used on slots within it. Length and maximum both
    // become n, which lets the callers shrink from a full sequence.
    ASSERT_TRUE(s->ensure_length(n, n));
    for (int i = 0; i < n; ++i) *O::ref(s, i) = Traits<S>::make(i);
  }
  // Read while the fixture is constructed, before the test body allocates anything.
  int64_t blocks_ = QEXOsapiHeap_g_outstandingAllocations.load();
};

using Sequences = ::testing::Types<DDS_AnnotationMemberSeq, DDS_AnnotationUsageMemberSeq, DDS_AnnotationUsageSeq,
                                   DDS_BitSeq, DDS_BoundSeq, DDS_EnumeratedConstantSeq>;
TYPED_TEST_SUITE(TypeObjectElementSeq, Sequences);

// One array of maximum x element size; the new slots are the heap's zero bytes, and the length can
// be lowered and raised again without clearing anything.
TYPED_TEST(TypeObjectElementSeq, GrowthLeavesZeroSlotsAndNothingClearsThem) {
  using S = TypeParam;
  using O = Ops<S>;
  S s;
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  ASSERT_TRUE(O::setMaximum(&s, 3));
  // Exactly one more block for three elements: the slots share one array, and nothing is allocated
  // per element.
  EXPECT_EQ(before + 1, QEXOsapiHeap_g_outstandingAllocations.load());
  EXPECT_EQ(3, s.maximum());
  ASSERT_TRUE(O::setLength(&s, 3));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(isZero<S>(*O::ref(&s, i))) << i;
  *O::ref(&s, 0) = Traits<S>::make(4);
  *O::ref(&s, 2) = Traits<S>::make(5);
  ASSERT_TRUE(O::setLength(&s, 1));
  // Slot 2 was out of reach at length 1 but kept its bytes, so make(5) is back. Slot 1 is zero
  // only because nothing has been written to it.
  ASSERT_TRUE(O::setLength(&s, 3));
  EXPECT_TRUE(Traits<S>::same(Traits<S>::make(4), O::get(&s, 0)));
  EXPECT_TRUE(isZero<S>(*O::ref(&s, 1)));
  EXPECT_TRUE(Traits<S>::same(Traits<S>::make(5), O::get(&s, 2)));

  // Growing past the length keeps the elements and zeroes only the new slots.
  ASSERT_TRUE(O::setMaximum(&s, 6));
  ASSERT_TRUE(O::setLength(&s, 6));
  EXPECT_TRUE(Traits<S>::same(Traits<S>::make(5), O::get(&s, 2)));
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(isZero<S>(*O::ref(&s, i))) << i;
  EXPECT_TRUE(O::finalize(&s));
}

TYPED_TEST(TypeObjectElementSeq, ShrinkingTheMaximumKeepsTheFirstElementsExactly) {
  using S = TypeParam;
  using O = Ops<S>;
  S s;
  this->fill(&s, 5);
  // The maximum falls below the length of 5, so the length is cut to 2 and elements 2 to 4 are
  // dropped.
  ASSERT_TRUE(O::setMaximum(&s, 2));
  EXPECT_EQ(2, s.maximum());
  EXPECT_EQ(2, s.length());
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(Traits<S>::same(Traits<S>::make(i), O::get(&s, i))) << i;
  // A maximum of 0 leaves no buffer, as finalize does.
  ASSERT_TRUE(O::setMaximum(&s, 0));
  EXPECT_EQ(0, s.length());
  EXPECT_EQ(nullptr, s.get_contiguous_buffer());
  // Finalizing a sequence that no longer has a buffer still succeeds.
  EXPECT_TRUE(O::finalize(&s));
}

// A copy holds equal records, pointers included; releasing it leaves the source's elements and
// what they refer to usable.
TYPED_TEST(TypeObjectElementSeq, CopiesShareWhatElementsReferTo) {
  using S = TypeParam;
  using O = Ops<S>;
  S src;
  this->fill(&src, 4);
  S copy;
  // The destination is empty, so the copy has to obtain an array of its own.
  ASSERT_TRUE(O::copy(&copy, &src));
  ASSERT_EQ(4, copy.length());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Traits<S>::same(*O::ref(&src, i), *O::ref(&copy, i))) << i;
  // get is a whole copy; get_reference is the slot.
  typename S::Element got = O::get(&copy, 1);
  EXPECT_TRUE(Traits<S>::same(Traits<S>::make(1), got));
  *O::ref(&copy, 1) = Traits<S>::make(6);
  // got was taken before slot 1 was overwritten and must keep the old record. The source must keep
  // it too, because the two sequences have separate arrays even though they share names.
  EXPECT_TRUE(Traits<S>::same(Traits<S>::make(1), got));
  EXPECT_TRUE(Traits<S>::same(Traits<S>::make(1), O::get(&src, 1)));
  EXPECT_TRUE(O::setMaximum(&copy, 0));
  EXPECT_TRUE(O::finalize(&copy));
  // Checked after the copy's array is gone: the source's records and the names they point to must
  // be intact.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Traits<S>::same(Traits<S>::make(i), O::get(&src, i))) << i;
  EXPECT_TRUE(O::finalize(&src));
}

// Discontiguous buffers: a copy from a lender reads through its element pointers, a copy into a
// lender writes through them.
TYPED_TEST(TypeObjectElementSeq, DiscontiguousLendersAreReadAndWrittenInPlace) {
  using S = TypeParam;
  using O = Ops<S>;
  using T = typename S::Element;
  T records[3] = {Traits<S>::make(0), Traits<S>::make(1), Traits<S>::make(2)};
  // The order is rotated: slot 0 is records[2], slot 1 is records[0] and slot 2 is records[1].
  // Reading the records in array order would give a different result.
  T *pointers[3] = {&records[2], &records[0], &records[1]};
  S lender;
  ASSERT_TRUE(lender.loan_discontiguous(pointers, 3, 3));
  S own;
  ASSERT_TRUE(O::copy(&own, &lender));
  // The copy gathers the scattered records into one array of its own, in slot order.
  ASSERT_NE(nullptr, own.get_contiguous_buffer());
  EXPECT_TRUE(Traits<S>::same(records[2], O::get(&own, 0)));
  EXPECT_TRUE(Traits<S>::same(records[0], O::get(&own, 1)));
  EXPECT_TRUE(Traits<S>::same(records[1], O::get(&own, 2)));

  S other;
  this->fill(&other, 3);
  *O::ref(&other, 0) = Traits<S>::make(7);
  // The source's three elements fit the loan's maximum of 3, so the lender can take them in the
  // storage it was lent.
  ASSERT_TRUE(O::copy(&lender, &other));
  EXPECT_TRUE(Traits<S>::same(Traits<S>::make(7), records[2]));  // slot 0 is records[2]
  // Slot 1 leads to records[0], which held make(0) before and now holds make(1).
  EXPECT_TRUE(Traits<S>::same(Traits<S>::make(1), records[0]));
  // The slot still points to the same record: the copy changed the record's contents, not the
  // pointer.
  EXPECT_EQ(&records[2], O::ref(&lender, 0));
  // The loan ends before records and pointers go out of scope.
  EXPECT_TRUE(lender.unloan());
  EXPECT_TRUE(O::finalize(&own));
  EXPECT_TRUE(O::finalize(&other));
}

// The element flags are stored and reported; growing, copying and releasing ignore them.
TYPED_TEST(TypeObjectElementSeq, ElementFlagsChangeNothing) {
  using S = TypeParam;
  using O = Ops<S>;
  S s;
  DDS_TypeAllocationParams_t none{};
  none.allocate_pointers = DDS_BOOLEAN_FALSE;
  none.allocate_optional_members = DDS_BOOLEAN_FALSE;
  none.allocate_memory = DDS_BOOLEAN_FALSE;
  // Stored before the sequence first grows, so the growth, copy and release below all run with
  // these flags set.
  ASSERT_TRUE(O::setAlloc(&s, &none));
  DDS_TypeDeallocationParams_t keep{};
  keep.delete_pointers = DDS_BOOLEAN_FALSE;
  keep.delete_optional_members = DDS_BOOLEAN_FALSE;
  ASSERT_TRUE(O::setDealloc(&s, &keep));
  DDS_TypeAllocationParams_t back{};
  O::getAlloc(&s, &back);
  EXPECT_FALSE(back.allocate_memory);
  // Length 2 and maximum 4: the array is allocated even though allocate_memory is false.
  ASSERT_TRUE(s.ensure_length(2, 4));
  EXPECT_TRUE(isZero<TypeParam>(*O::ref(&s, 1)));
  *O::ref(&s, 1) = Traits<S>::make(3);
  S copy;
  ASSERT_TRUE(O::copy(&copy, &s));
  EXPECT_TRUE(Traits<S>::same(Traits<S>::make(3), O::get(&copy, 1)));
  // The delete flags are false, yet the element array must still be released; the block count in
  // TearDown would show it if it were not.
  EXPECT_TRUE(O::finalize(&s));
  EXPECT_TRUE(O::finalize(&copy));
}

// An applied annotation's copy shares its member-value list with the original; finalizing either
// sequence leaves the list alone.
TEST(AnnotationUsageSeq, CopiesShareMemberValueStorage) {
  // This test does not use the typed fixture, so it keeps its own block count.
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  QEXCdrTypeObjectAnnotationUsageMemberSeq values{};
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationUsageMemberSeq_ensure_length(&values, 2, 2));
  QEXCdrTypeObjectAnnotationUsageMemberSeq_get_reference(&values, 1)->member_id = 42;
  DDS_AnnotationUsageSeq src;
  ASSERT_TRUE(DDS_AnnotationUsageSeq_ensure_length(&src, 1, 1));
  // Copies the list's header bytes, not its elements, so src and values now refer to one buffer.
  // This needs both headers to have the same layout, and leaves values as the one that must
  // release the buffer.
  std::memcpy(&DDS_AnnotationUsageSeq_get_reference(&src, 0)->member, &values, sizeof values);
  DDS_AnnotationUsageSeq copy;
  ASSERT_NE(nullptr, DDS_AnnotationUsageSeq_copy(&copy, &src));
  // Equal addresses show that the copy took over the reference and did not duplicate the two
  // member values.
  EXPECT_EQ(values._contiguous_buffer, DDS_AnnotationUsageSeq_get_reference(&copy, 0)->member._contiguous_buffer);
  EXPECT_TRUE(DDS_AnnotationUsageSeq_finalize(&copy));
  EXPECT_TRUE(DDS_AnnotationUsageSeq_finalize(&src));
  // Read after both annotation sequences are finalized; had either released the list, the 42
  // stored above would no longer be there to rely on.
  EXPECT_EQ(42u, QEXCdrTypeObjectAnnotationUsageMemberSeq_get_reference(&values, 1)->member_id);
  // The one release of the shared buffer. It comes last because src and copy referred to it until
  // they were finalized.
  EXPECT_TRUE(QEXCdrTypeObjectAnnotationUsageMemberSeq_finalize(&values));
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
}

}  // namespace
