// Adding members, enumerators, union members and representations: the id rules per kind, the
// duplicate checks, labels, representations, the next-id and has-id questions, the serialized form
// that cannot change, and the member index kept current.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/typecode/typecode_factory.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_index.h"
#include "platform/heap.h"
#include "types/tests/type_code_builder.h"
#include "types/type_code.h"

namespace {

DDS_TypeCodeFactory *F() { return DDS_TypeCodeFactory_get_instance(); }
// Read at the start and end of a block, so only the difference counts; allocations that were alive
// before the block do not disturb a leak check.
int64_t outstanding() { return QEXOsapiHeap_g_outstandingAllocations.load(); }

// A type code that deletes itself.
struct Tc {
  // Takes ownership of p, which may be null when a factory call failed; the tests that check for
  // that do it through get().
  explicit Tc(DDS_TypeCode *p = nullptr) : tc(p) {}
  // Two holders of one pointer would each delete it, so copying is ruled out.
  Tc(const Tc &) = delete;
  Tc &operator=(const Tc &) = delete;
  ~Tc() {
    if (tc != nullptr) DDS_TypeCodeFactory_delete_tc(F(), tc, nullptr);
  }
  DDS_TypeCode *get() const { return tc; }
  DDS_TypeCode *operator->() const { return tc; }
  DDS_TypeCode *tc;
};

DDS_TypeCode *emptyStruct(const char *name = "S") {
  return DDS_TypeCodeFactory_create_struct_tc(F(), name, nullptr, nullptr);
}
DDS_TypeCode *emptyValue(const DDS_TypeCode *base = nullptr) {
  return DDS_TypeCodeFactory_create_value_tc(F(), "V", DDS_VALUE_MODIFIER_NONE, base, nullptr, nullptr);
}
DDS_TypeCode *emptySparse() {
  return DDS_TypeCodeFactory_create_sparse_tc(F(), "P", DDS_VALUE_MODIFIER_NONE, nullptr, nullptr);
}
// The discriminator is a long, so a union label here is a DDS_Long.
DDS_TypeCode *emptyUnion() {
  return DDS_TypeCodeFactory_create_union_tc(F(), "U", &DDS_g_tc_long, -1, nullptr, nullptr);
}

// Adds a member of type long. That type is built-in and therefore referenced, not cloned. The name
// is copied, which lets callers pass the buffer of a short-lived std::string. A bits value of -1
// means no bitfield. The default flag suits structs, values and sparse types, but a union refuses
// required members, so a caller adding to one must pass 0.
DDS_Long add(DDS_TypeCode *tc, const char *name, DDS_Long id, DDS_ExceptionCode_t *ex, DDS_Short visibility = 1,
             DDS_Octet flags = DDS_MEMBER_FLAG_REQUIRED, DDS_Short bits = -1) {
  return DDS_TypeCode_add_member_ex(tc, name, id, &DDS_g_tc_long, flags, visibility, DDS_BOOLEAN_FALSE, bits,
                                    DDS_BOOLEAN_TRUE, ex);
}

// Builds the label list for add_union_member. The maximum asked for is at least 1 even for an
// empty list, because a sequence that never had a buffer is refused with code 4.
DDS_LongSeq labels(std::initializer_list<DDS_Long> values) {
  DDS_LongSeq seq;
  const int32_t n = static_cast<int32_t>(values.size());
  EXPECT_TRUE(seq.ensure_length(n, n < 1 ? 1 : n));
  int32_t i = 0;
  for (DDS_Long v : values) seq[i++] = v;
  return seq;
}

// ---------------------------------------------------------------------------------------------
// The id rules, one row a member addition
// ---------------------------------------------------------------------------------------------
struct AddCase {
  const char *what;
  // A function rather than a ready type code, so that each row starts from a fresh one and no row
  // sees the members of another.
  DDS_TypeCode *(*make)();
  std::vector<DDS_Long> before;  // ids of members added first (names b0, b1, ...)
  // For a union row this is the label, not the member id.
  DDS_Long id;
  DDS_ExceptionCode_t code;      // 0: added
  // Not looked at in rows that expect a refusal, which put 0 here.
  DDS_Long storedId;             // the new member's id when added
  // Cannot clash with the names b0, b1 and so on of the earlier members; the row for a taken name
  // passes "b0" on purpose.
  const char *name = "m";
  DDS_Short bits = -1;
};

TEST(TypeCodeAddMember, IdRulesPerKind) {
  // Both 0x7FFFFFFF and 0x0FFFFFFF ask for an automatic id: the last id plus one, or 0 for the
  // first struct member. After id 7 that gives 8; after 0x0FFFBFFF it would give 0x0FFFC000, the
  // first value past the range, so the addition is refused. Sparse types have no automatic ids,
  // refuse 0 and 65520, and take negative ids. Code 3 is a bad argument, 6 a wrong kind, 9 a name
  // already taken and 10 an id or label that cannot be used.
  const AddCase cases[] = {
      {"struct automatic first", [] { return emptyStruct(); }, {}, 0x7FFFFFFF, 0, 0},
      {"struct automatic after automatic", [] { return emptyStruct(); }, {0x7FFFFFFF}, 0x0FFFFFFF, 0, 1},
      {"struct automatic after 7", [] { return emptyStruct(); }, {7}, 0x7FFFFFFF, 0, 8},
      {"struct highest explicit id", [] { return emptyStruct(); }, {}, 0x0FFFBFFF, 0, 0x0FFFBFFF},
      {"struct explicit id past the range", [] { return emptyStruct(); }, {}, 0x0FFFC000, 10, 0},
      {"struct negative id", [] { return emptyStruct(); }, {}, -1, 10, 0},
      {"struct id taken", [] { return emptyStruct(); }, {3}, 3, 10, 0},
      {"struct automatic id past the range", [] { return emptyStruct(); }, {0x0FFFBFFF}, 0x7FFFFFFF, 10, 0},
      {"struct name taken", [] { return emptyStruct(); }, {1}, 2, 9, 0, "b0"},
      {"value highest explicit id", [] { return emptyValue(); }, {}, 0x0FFFBFFF, 0, 0x0FFFBFFF},
      {"value explicit id past the range", [] { return emptyValue(); }, {}, 0x0FFFC000, 10, 0},
      {"value automatic id past the range", [] { return emptyValue(); }, {0x0FFFBFFF}, 0x0FFFFFFF, 10, 0},
      {"sparse 65519", [] { return emptySparse(); }, {}, 65519, 0, 65519},
      {"sparse 65520", [] { return emptySparse(); }, {}, 65520, 10, 0},
      {"sparse 0", [] { return emptySparse(); }, {}, 0, 10, 0},
      {"sparse -5", [] { return emptySparse(); }, {}, -5, 0, -5},
      {"sparse automatic ids do not exist", [] { return emptySparse(); }, {}, 0x7FFFFFFF, 10, 0},
      {"sparse representation id taken", [] { return emptySparse(); }, {12}, 12, 10, 0},
      {"sparse bitfield", [] { return emptySparse(); }, {}, 4, 3, 0, "m", 3},
      {"union: the id is the label, the member id the next one", [] { return emptyUnion(); }, {}, 7, 0, 1},
      {"union label taken", [] { return emptyUnion(); }, {7}, 7, 10, 0},
      {"union bitfield", [] { return emptyUnion(); }, {}, 7, 3, 0, "m", 2},
      {"enum is no aggregation", [] { return DDS_TypeCodeFactory_create_enum_tc(F(), "E", nullptr, nullptr); }, {},
       0x7FFFFFFF, 6, 0},
      {"sequence is no aggregation",
       [] { return DDS_TypeCodeFactory_create_sequence_tc(F(), 3, &DDS_g_tc_long, nullptr); }, {}, 0x7FFFFFFF, 6, 0},
  };
  const int64_t start = outstanding();
  for (const AddCase &c : cases) {
    korvane::test::ApiLogCapture log;
    Tc tc(c.make());
    ASSERT_NE(nullptr, tc.get()) << c.what;
    for (size_t i = 0; i < c.before.size(); ++i) {
      // No test expects 99, so an exception code that the call left unwritten cannot pass for
      // success or for the expected refusal.
      DDS_ExceptionCode_t ex = 99;
      const std::string name = "b" + std::to_string(i);
      // Members are appended, so member i must land at index i. The ids in before must be
      // acceptable themselves, or the row stops here instead of at the addition it is about.
      ASSERT_EQ(static_cast<DDS_Long>(i), add(tc.get(), name.c_str(), c.before[i], &ex, 1,
                                              tc->_kind == DDS_TK_UNION ? 0 : DDS_MEMBER_FLAG_REQUIRED))
          << c.what;
    }
    const uint32_t countBefore = tc->_memberCount;
    DDS_ExceptionCode_t ex = 99;
    const DDS_Long index = add(tc.get(), c.name, c.id, &ex, 1, tc->_kind == DDS_TK_UNION ? 0 : 2, c.bits);
    EXPECT_EQ(c.code, ex) << c.what;
    if (c.code == 0) {
      ASSERT_EQ(static_cast<DDS_Long>(countBefore), index) << c.what;
      EXPECT_EQ(c.storedId, tc->_members[index]._id) << c.what;
      // A member counts its own type and id as its first representation, even though no array is
      // made for just one.
      EXPECT_EQ(1, tc->_members[index]._representationCount) << c.what;
      if (tc->_kind == DDS_TK_UNION) {
        EXPECT_EQ(1u, tc->_members[index]._labelCount);
        // The id passed in became the label: in the row with 7 the label is 7 while the member id
        // is 1, since 0 is taken in every union.
        EXPECT_EQ(c.id, tc->_members[index]._label) << c.what;
      }
    } else {
      EXPECT_EQ(-1, index) << c.what;
      EXPECT_EQ(countBefore, tc->_memberCount) << c.what << ": a refusal adds nothing";
    }
  }
  // Each row's type code was deleted at the end of its iteration, so a difference here means that
  // an addition or a refusal left memory behind.
  EXPECT_EQ(start, outstanding());
}

TEST(TypeCodeAddMember, FlagsVisibilityAndTheirMessages) {
  korvane::test::ApiLogCapture log;
  DDS_ExceptionCode_t ex = 99;
  Tc s(emptyStruct());
  // A struct does not refuse private visibility: the member is added, stored as public, and a
  // message is logged. The value type below keeps what it is given.
  ASSERT_EQ(0, add(s.get(), "a", 0x7FFFFFFF, &ex, DDS_VISIBILITY_PRIVATE));
  EXPECT_EQ(DDS_VISIBILITY_PUBLIC, s->_members[0]._visibility);
  EXPECT_TRUE(log.contains("invalid ignoring non-public visibility"));
  Tc v(emptyValue());
  ASSERT_EQ(0, add(v.get(), "a", 0x7FFFFFFF, &ex, DDS_VISIBILITY_PRIVATE));
  EXPECT_EQ(DDS_VISIBILITY_PRIVATE, v->_members[0]._visibility);
  Tc u(emptyUnion());
  EXPECT_EQ(-1, add(u.get(), "k", 7, &ex, 1, DDS_MEMBER_FLAG_KEY));
  EXPECT_EQ(3, ex);
  EXPECT_TRUE(log.contains("invalid required members and keys not allowed"));
  // The flags are 0 this time, so the refusal can come only from the bitfield width of 4.
  EXPECT_EQ(-1, add(u.get(), "b", 7, &ex, 1, 0, 4));
  EXPECT_TRUE(log.contains("invalid bitfields not allowed"));
  EXPECT_EQ(-1, DDS_TypeCode_add_member(nullptr, "a", 0, &DDS_g_tc_long, 2, &ex));
  EXPECT_EQ(3, ex);
  EXPECT_EQ(-1, DDS_TypeCode_add_member(s.get(), nullptr, 0, &DDS_g_tc_long, 2, &ex));
  EXPECT_EQ(3, ex);
  // A member type that is not built-in is cloned; a built-in one referenced.
  Tc str(DDS_TypeCodeFactory_create_string_tc(F(), 5, nullptr));
  ASSERT_EQ(1, DDS_TypeCode_add_member(s.get(), "s", 0x7FFFFFFF, str.get(), DDS_MEMBER_FLAG_KEY, &ex));
  // str and s are each deleted by their own holder, so a shared string type would be freed twice.
  EXPECT_NE(str.get(), s->_members[1]._typeCode);
  EXPECT_EQ(5u, s->_members[1]._typeCode->_length);
  EXPECT_EQ(DDS_MEMBER_FLAG_KEY, s->_members[1]._flags);
  // Compared by address: the member points at the global itself, which deleting s must leave
  // alone.
  EXPECT_EQ(&DDS_g_tc_long, s->_members[0]._typeCode);
}

TEST(TypeCodeAddMember, EnumeratorsRefuseOnlyDuplicateNames) {
  DDS_ExceptionCode_t ex = 99;
  Tc e(DDS_TypeCodeFactory_create_enum_tc(F(), "E", nullptr, nullptr));
  EXPECT_EQ(0, DDS_TypeCode_add_member_to_enum(e.get(), "A", 4, &ex));
  EXPECT_EQ(1, DDS_TypeCode_add_member_to_enum(e.get(), "B", 4, &ex)) << "ordinals may repeat";
  EXPECT_EQ(-1, DDS_TypeCode_add_member_to_enum(e.get(), "A", 5, &ex));
  EXPECT_EQ(9, ex);
  EXPECT_EQ(2u, e->_memberCount);
  EXPECT_EQ(4, e->_members[1]._ordinal);
  Tc s(emptyStruct());
  // An enumerator goes only into an enum; a struct gives the wrong-kind code, not a name or id
  // error.
  EXPECT_EQ(-1, DDS_TypeCode_add_member_to_enum(s.get(), "A", 1, &ex));
  EXPECT_EQ(6, ex);
}

// ---------------------------------------------------------------------------------------------
// Union members with label sequences
// ---------------------------------------------------------------------------------------------
TEST(TypeCodeAddUnionMember, LabelsMustBeUniqueAcrossTheUnion) {
  korvane::test::ApiLogCapture log;
  DDS_ExceptionCode_t ex = 99;
  Tc u(emptyUnion());
  DDS_LongSeq ab = labels({1, 2});
  // The first automatic id in a union is 1, not 0 as in a struct.
  ASSERT_EQ(0, DDS_TypeCode_add_union_member(u.get(), "a", 0x7FFFFFFF, &ab, &DDS_g_tc_octet, 0, &ex));
  EXPECT_EQ(1, u->_members[0]._id);
  ASSERT_EQ(2u, u->_members[0]._labelCount);
  EXPECT_NE(ab.get_contiguous_buffer(), u->_members[0]._labels) << "labels are the type code's own";
  DDS_LongSeq three = labels({3});
  ASSERT_EQ(1, DDS_TypeCode_add_union_member(u.get(), "b", 0x7FFFFFFF, &three, &DDS_g_tc_double, 0, &ex));
  EXPECT_EQ(2, u->_members[1]._id) << "the previous id plus one";
  EXPECT_EQ(3, u->_members[1]._label);
  // One shared label is enough to refuse the whole member: 9 is new, but 2 already belongs to "a".
  DDS_LongSeq overlap = labels({9, 2});
  EXPECT_EQ(-1, DDS_TypeCode_add_union_member(u.get(), "c", 0x7FFFFFFF, &overlap, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(10, ex);
  // Label 9 is still free because the refused member above stored nothing. The same sequence
  // serves three refusals, for a taken name, id 0 and id 2, and is then accepted with id 40.
  DDS_LongSeq nine = labels({9});
  EXPECT_EQ(-1, DDS_TypeCode_add_union_member(u.get(), "a", 0x7FFFFFFF, &nine, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(9, ex);
  EXPECT_EQ(-1, DDS_TypeCode_add_union_member(u.get(), "c", 0, &nine, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(10, ex) << "id 0 is always taken in a union";
  EXPECT_EQ(-1, DDS_TypeCode_add_union_member(u.get(), "c", 2, &nine, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(10, ex);
  ASSERT_EQ(2, DDS_TypeCode_add_union_member(u.get(), "c", 40, &nine, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(40, u->_members[2]._id);
  // A member without labels leaves no value to any member after it.
  DDS_LongSeq none;
  // Reserves a buffer while the length stays 0. That sets this sequence apart from a fresh one,
  // which has no buffer and is refused with code 4.
  ASSERT_TRUE(none.maximum(1));
  ASSERT_NE(nullptr, none.get_contiguous_buffer());
  ASSERT_EQ(3, DDS_TypeCode_add_union_member(u.get(), "d", 0x7FFFFFFF, &none, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(0u, u->_members[3]._labelCount);
  DDS_LongSeq hundred = labels({100});
  // No member carries the label 100, so code 10 comes from "d" standing before it without labels,
  // not from a duplicate.
  EXPECT_EQ(-1, DDS_TypeCode_add_union_member(u.get(), "e", 0x7FFFFFFF, &hundred, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(10, ex);
  Tc s(emptyStruct());
  EXPECT_EQ(-1, DDS_TypeCode_add_union_member(s.get(), "x", 0x7FFFFFFF, &hundred, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(6, ex);
  EXPECT_EQ(-1, DDS_TypeCode_add_union_member(u.get(), "x", 0x7FFFFFFF, nullptr, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(3, ex);
}

TEST(TypeCodeAddUnionMember, ALabelSequenceWithoutContiguousBufferIsRefusedBeforeItIsRead) {
  korvane::test::ApiLogCapture log;
  DDS_ExceptionCode_t ex = 99;
  Tc u(emptyUnion());
  DDS_LongSeq first = labels({1});
  // With one labelled member present, the uniqueness check has something to compare new labels
  // with, so it would read the lent sequence if the buffer were not checked first.
  ASSERT_EQ(0, DDS_TypeCode_add_union_member(u.get(), "a", 0x7FFFFFFF, &first, &DDS_g_tc_long, 0, &ex));
  // Two labels lent as separate elements: a length, and no contiguous buffer to read them from.
  DDS_Long five = 5, six = 6;
  DDS_Long *elements[] = {&five, &six};
  DDS_LongSeq lent;
  ASSERT_TRUE(lent.loan_discontiguous(elements, 2, 2));
  ASSERT_EQ(2, lent.length());
  ASSERT_EQ(nullptr, lent.get_contiguous_buffer());
  EXPECT_EQ(-1, DDS_TypeCode_add_union_member(u.get(), "b", 0x7FFFFFFF, &lent, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(4, ex);
  EXPECT_TRUE(log.contains("ERROR: Out of resources for allocating labels array"));
  EXPECT_EQ(1u, u->_memberCount);
  // The elements are local variables, so the loan is given back before the sequence is destroyed.
  lent.unloan();
  // An empty sequence that never had a buffer fails the same way.
  DDS_LongSeq fresh;
  EXPECT_EQ(-1, DDS_TypeCode_add_union_member(u.get(), "c", 0x7FFFFFFF, &fresh, &DDS_g_tc_long, 0, &ex));
  EXPECT_EQ(4, ex);
}

TEST(TypeCodeAddUnionMember, LabelsAddedWithoutCopyStillBelongToTheTypeCode) {
  const int64_t start = outstanding();
  {
    DDS_ExceptionCode_t ex = 99;
    Tc u(emptyUnion());
    // Static, because the type code keeps this very pointer when told not to copy.
    static const char name[] = "borrowed";
    {
      DDS_LongSeq ab = labels({1, 2, 3});
      // The false argument turns off copying for the name; the labels are copied all the same, as
      // the checks after the inner block show.
      ASSERT_EQ(0, DDS_TypeCode_add_member_to_union(u.get(), name, 0x7FFFFFFF, &ab, &DDS_g_tc_long, 0,
                                                    DDS_BOOLEAN_FALSE, &ex));
      EXPECT_EQ(name, u->_members[0]._name) << "the name is borrowed";
    }  // the caller's sequence and its buffer are gone
    ASSERT_EQ(3u, u->_members[0]._labelCount);
    EXPECT_EQ(3, u->_members[0]._labels[2]);
    u->_members[0]._name = DDS_String_dup(name);  // the type code frees the names it holds
  }
  EXPECT_EQ(start, outstanding());
}

// ---------------------------------------------------------------------------------------------
// Representations of sparse members
// ---------------------------------------------------------------------------------------------
TEST(TypeCodeAddRepresentation, TheArrayIsMadeAtTheSecondAndGrowsAfter) {
  const int64_t start = outstanding();
  {
    DDS_ExceptionCode_t ex = 99;
    Tc p(emptySparse());
    Tc str(DDS_TypeCodeFactory_create_string_tc(F(), 4, nullptr));
    ASSERT_EQ(0, DDS_TypeCode_add_member(p.get(), "a", 5, str.get(), DDS_MEMBER_FLAG_REQUIRED, &ex));
    ASSERT_EQ(1, DDS_TypeCode_add_member(p.get(), "b", 20, &DDS_g_tc_long, DDS_MEMBER_FLAG_REQUIRED, &ex));
    // With a single representation the member's own fields describe it and the array pointer stays
    // null.
    EXPECT_EQ(nullptr, p->_members[0]._representations);
    ASSERT_EQ(1, DDS_TypeCode_add_representation(p.get(), "a", 6, &DDS_g_tc_short, 1, -1, &ex));
    // Refers into the member array, which can move when a member is added; adding representations
    // leaves it in place.
    const DDS_TypeCodeMember &a = p->_members[0];
    ASSERT_NE(nullptr, a._representations);
    EXPECT_EQ(2, a._representationCount);
    EXPECT_EQ(5, a._representations[0]._id) << "the member's own representation moved in first";
    // The same pointer is held in two places, so freeing the member must release that type once;
    // the allocation count at the end would show a leak.
    EXPECT_EQ(a._typeCode, a._representations[0]._typeCode);
    EXPECT_EQ(6, a._representations[1]._id);
    EXPECT_EQ(1, a._representations[1]._isPointer);
    EXPECT_EQ(&DDS_g_tc_short, a._representations[1]._typeCode);
    // Representation ids follow the sparse range, so a negative one is accepted. The result is the
    // index of the new representation, here 2.
    ASSERT_EQ(2, DDS_TypeCode_add_member_representation(p.get(), "a", -3, str.get(), &ex));
    EXPECT_EQ(3, p->_members[0]._representationCount);
    EXPECT_NE(str.get(), p->_members[0]._representations[2]._typeCode) << "always cloned";
    struct Refusal {
      const char *member;
      DDS_Long id;
      DDS_ExceptionCode_t code;
    };
    // Ids are unique over the whole type code, not per member: 5 is the member's own, 20 belongs
    // to "b", and -3, tried on "b", belongs to "a". 0 and 65520 lie outside the sparse range, and
    // "zz" names no member.
    for (const Refusal &r : {Refusal{"a", 5, 10}, Refusal{"a", 20, 10}, Refusal{"a", 0, 10}, Refusal{"a", 65520, 10},
                             Refusal{"zz", 30, 9}, Refusal{"b", -3, 10}}) {
      EXPECT_EQ(-1, DDS_TypeCode_add_member_representation(p.get(), r.member, r.id, &DDS_g_tc_long, &ex)) << r.id;
      EXPECT_EQ(r.code, ex) << r.member << " " << r.id;
    }
    EXPECT_EQ(-1, add(p.get(), "c", 6, &ex));
    EXPECT_EQ(10, ex) << "member ids must differ from every representation id";
    Tc s(emptyStruct());
    ASSERT_EQ(0, add(s.get(), "a", 1, &ex));
    EXPECT_EQ(-1, DDS_TypeCode_add_member_representation(s.get(), "a", 2, &DDS_g_tc_long, &ex));
    EXPECT_EQ(6, ex);
  }
  EXPECT_EQ(start, outstanding());
}

// ---------------------------------------------------------------------------------------------
// Next id and has-id
// ---------------------------------------------------------------------------------------------
TEST(TypeCodeMemberIds, NextIdAndHasIdFollowTheBaseChainIn64Bits) {
  DDS_ExceptionCode_t ex = 99;
  Tc u(emptyUnion());
  EXPECT_EQ(1, DDS_TypeCode_get_next_member_id(u.get(), &ex));
  EXPECT_TRUE(DDS_TypeCode_has_member_id(u.get(), 0, &ex));
  Tc s(emptyStruct());
  // Here 0 is a real answer, the id a first member would get, and the code 0 confirms it. A
  // failure returns 0x0FFFFFFF instead.
  EXPECT_EQ(0, DDS_TypeCode_get_next_member_id(s.get(), &ex));
  EXPECT_EQ(0, ex);
  Tc base(emptyValue());
  ASSERT_EQ(0, add(base.get(), "x", 4, &ex));
  ASSERT_EQ(1, add(base.get(), "y", 9, &ex));
  Tc derived(emptyValue(base.get()));
  // The derived value has no members yet, so the last id of its base counts: 9 plus one gives 10.
  // Id 5 lies in the gap between 4 and 9 and is not reported as used.
  EXPECT_EQ(10, DDS_TypeCode_get_next_member_id(derived.get(), &ex));
  EXPECT_TRUE(DDS_TypeCode_has_member_id(derived.get(), 4, &ex));
  EXPECT_FALSE(DDS_TypeCode_has_member_id(derived.get(), 5, &ex));
  EXPECT_EQ(0, ex);
  EXPECT_EQ(-1, add(derived.get(), "z", 9, &ex));
  EXPECT_EQ(10, ex) << "the id of a base member";
  ASSERT_EQ(0, add(derived.get(), "z", 0x7FFFFFFF, &ex));
  EXPECT_EQ(10, derived->_members[0]._id);
  // Two levels down, through an alias and an empty value in between.
  Tc alias(DDS_TypeCodeFactory_create_alias_tc(F(), "B", base.get(), 0, nullptr));
  Tc empty(emptyValue(alias.get()));
  Tc leaf(emptyValue(empty.get()));
  // The search passes the empty value and resolves the alias to reach the base, whose last id 9
  // gives 10.
  EXPECT_EQ(10, DDS_TypeCode_get_next_member_id(leaf.get(), &ex));
  EXPECT_TRUE(DDS_TypeCode_has_member_id(leaf.get(), 9, &ex));
  // A base whose last id is the largest 32-bit value (as a peer's may be): no wrap, a refusal.
  Tc top(emptyValue());
  ASSERT_EQ(0, add(top.get(), "t", 1, &ex));
  Tc over(emptyValue(top.get()));
  // Written straight into the field, since an addition would read 0x7FFFFFFF as a request for an
  // automatic id. Plus one it is 0x80000000, which fits in 64 bits and is then refused as past the
  // range; in 32 bits it would turn negative.
  over->_typeCode->_members[0]._id = 0x7FFFFFFF;
  EXPECT_EQ(0x0FFFFFFF, DDS_TypeCode_get_next_member_id(over.get(), &ex));
  EXPECT_EQ(10, ex);
  EXPECT_EQ(-1, add(over.get(), "o", 0x7FFFFFFF, &ex));
  EXPECT_EQ(10, ex);
  // Not an aggregation.
  EXPECT_EQ(0x0FFFFFFF, DDS_TypeCode_get_next_member_id(&DDS_g_tc_long, &ex));
  EXPECT_EQ(6, ex);
  EXPECT_FALSE(DDS_TypeCode_has_member_id(nullptr, 1, &ex));
  EXPECT_EQ(3, ex);
}

// ---------------------------------------------------------------------------------------------
// Forms and the index
// ---------------------------------------------------------------------------------------------
TEST(TypeCodeAddMember, ASerializedTypeCodeCannotChange) {
  DDS_ExceptionCode_t ex = 99;
  // The plus sign converts each lambda to a plain function pointer. Lambdas have distinct types,
  // and a braced list in a range-for needs one common element type.
  for (DDS_TypeCode *(*make)() : {+[] { return emptyStruct(); }, +[] { return emptySparse(); },
                                  +[] { return emptyUnion(); },
                                  +[] { return DDS_TypeCodeFactory_create_enum_tc(F(), "E", nullptr, nullptr); }}) {
    Tc record(make());
    std::vector<char> bytes = tctest::serialize(record.get(), QEX_CDR_LITTLE_ENDIAN);
    std::vector<char> before = bytes;
    // The vector owns this memory, so the pointer gets no Tc holder and is valid only while bytes
    // is neither resized nor destroyed.
    DDS_TypeCode *serialized = reinterpret_cast<DDS_TypeCode *>(bytes.data());
    DDS_LongSeq one = labels({1});
    // Asked through the function and not read from _kind, because the buffer holds serialized
    // bytes instead of a record.
    const DDS_TCKind kind = DDS_TypeCode_kind(serialized, &ex);
    DDS_Long r = -1;
    // Each kind gets an addition that its record form would accept, such as an explicit id for the
    // sparse type, so the refusal can come only from the serialized form.
    switch (kind) {
      case DDS_TK_UNION: r = DDS_TypeCode_add_union_member(serialized, "a", 0x7FFFFFFF, &one, &DDS_g_tc_long, 0, &ex); break;
      case DDS_TK_ENUM: r = DDS_TypeCode_add_member_to_enum(serialized, "a", 1, &ex); break;
      case DDS_TK_SPARSE: r = add(serialized, "a", 3, &ex); break;
      default: r = add(serialized, "a", 0x7FFFFFFF, &ex); break;
    }
    EXPECT_EQ(-1, r) << kind;
    EXPECT_EQ(8, ex) << kind;
    EXPECT_EQ(before, bytes) << kind;
  }
  Tc p(emptySparse());
  // The member must exist before serializing; otherwise the representation call could fail on an
  // unknown name instead of on the form.
  ASSERT_EQ(0, add(p.get(), "a", 3, &ex));
  std::vector<char> bytes = tctest::serialize(p.get(), QEX_CDR_LITTLE_ENDIAN);
  EXPECT_EQ(-1, DDS_TypeCode_add_member_representation(reinterpret_cast<DDS_TypeCode *>(bytes.data()), "a", 4,
                                                       &DDS_g_tc_long, &ex));
  EXPECT_EQ(8, ex);
}

TEST(TypeCodeAddMember, AnIndexedTypeCodeFindsANewMemberAtOnce) {
  const int64_t start = outstanding();
  {
    DDS_ExceptionCode_t ex = 99;
    Tc s(DDS_TypeCode_create_typecodeI(DDS_TK_STRUCT, DDS_BOOLEAN_TRUE));
    ASSERT_NE(nullptr, s.get());
    // Created without the factory's struct function, so the name is set by hand, as a heap copy
    // because the type code frees it.
    s->_name = DDS_String_dup("Indexed");
    for (int i = 0; i < 20; ++i) {
      // Names run from m19 down to m0 while the automatic ids run from 0 up to 19, so name order
      // and position differ: m19 sits at index 0 and m0 at index 19. A lookup that mixed up the
      // two orders would fail.
      const std::string name = "m" + std::to_string(19 - i);
      ASSERT_EQ(i, add(s.get(), name.c_str(), 0x7FFFFFFF, &ex));
      ASSERT_NE(nullptr, s->_index) << "rebuilt after each addition";
      EXPECT_EQ(i, DDS_TypeCode_find_member_by_name(s.get(), name.c_str(), &ex));
      EXPECT_EQ(i, DDS_TypeCode_find_member_by_id(s.get(), nullptr, i, &ex));
    }
    Tc u(DDS_TypeCode_create_typecodeI(DDS_TK_UNION, DDS_BOOLEAN_TRUE));
    u->_name = DDS_String_dup("IndexedUnion");
    // The discriminator type, set by hand as well; being built-in, it is referenced and needs no
    // clone.
    u->_typeCode = &DDS_g_tc_long;
    DDS_LongSeq l = labels({4, 8});
    ASSERT_EQ(0, DDS_TypeCode_add_union_member(u.get(), "a", 0x7FFFFFFF, &l, &DDS_g_tc_long, 0, &ex));
    // 8 is the second label of the member, so the index must cover more than the first one.
    EXPECT_EQ(0, DDS_TypeCode_find_member_by_label(u.get(), 8, &ex));
  }
  EXPECT_EQ(start, outstanding()) << "the index is freed with its type code";
}

TEST(TypeCodeAddMember, AFailedAllocationChangesNoMember) {
  DDS_ExceptionCode_t ex = 99;
  Tc str(DDS_TypeCodeFactory_create_string_tc(F(), 4, nullptr));
  Tc p(emptySparse());
  ASSERT_EQ(0, add(p.get(), "a", 3, &ex));
  bool added = false;
  // Each round sets the countdown one higher, which moves the failure to a later allocation, until
  // a round completes without one. The bound of 50 keeps the loop finite if that never happens.
  for (int64_t k = 0; k < 50 && !added; ++k) {
    const uint32_t count = p->_memberCount;
    const uint16_t reps = p->_members[0]._representationCount;
    // Taken anew in each round, because a member array grown in an earlier round may still be
    // held.
    const int64_t start = outstanding();
    QEXOsapiHeap_setFailureCountdown(k);
    const DDS_Long member = DDS_TypeCode_add_member(p.get(), "b", 10, str.get(), DDS_MEMBER_FLAG_REQUIRED, &ex);
    const DDS_Long rep = member < 0 ? -1 : DDS_TypeCode_add_member_representation(p.get(), "b", 11, str.get(), &ex);
    // Read before the reset on the next line: -1 means the countdown ran out and an allocation
    // failed, and -1 is also the value that switches it off.
    const bool failed = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (member < 0) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(4, ex);
      EXPECT_EQ(count, p->_memberCount);
      EXPECT_EQ(reps, p->_members[0]._representationCount);
      EXPECT_LE(outstanding() - start, 1) << "at most the grown member array stays";
      continue;
    }
    if (rep < 0) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(4, ex);
      // The member itself was added; only its second representation failed, so it must still hold
      // just its first.
      EXPECT_EQ(1, p->_members[1]._representationCount);
      // Take the member out again for the next round.
      DDS_TypeCodeMember_finalizeI(F(), &p->_members[1]);
      p->_memberCount = 1;
      continue;
    }
    added = !failed;
  }
  // Shows that the loop ended with a full success and not by reaching its bound.
  EXPECT_TRUE(added);
  EXPECT_EQ(2, p->_members[1]._representationCount);
}

}  // namespace
