// The type-code factory: built-in records, creation per kind and its refusals, clone, copy, move,
// finalize and delete, counted on the heap (every block made is freed, and freed once), for type
// codes of the factory, of the core's TypeObject conversion and of any depth.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/typecode/tcindex_support.h"
#include "api/tests/typecode/tcfactory_random_types.h"
#include "api/typecode/typecode_factory.h"
#include "api/typecode/typecode_index.h"
#include "korvane/dds_string.h"
#include "korvane/dds_type_object.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/tests/type_code_builder.h"
#include "types/type_code.h"
#include "types/type_object_conversion.h"

namespace {

// Drives the factory's C calls with the singleton from F() as self, so the tests share one factory
// and one process-wide heap counter. Helpers such as lot() build an input, a test runs an
// operation on it, compares the result through equal(), deletes what it owns and then reads a
// HeapCount. The count has to be constructed before the first block it should cover, and read
// after the last delete. Create calls clone the non-built-in types handed to them, so a caller
// still deletes its own inputs; moves and by-reference adds are the exceptions, and hand the
// contents over.
DDS_TypeCodeFactory *F() { return DDS_TypeCodeFactory_get_instance(); }

// The counter covers the whole process, so one reading means nothing by itself; HeapCount works
// with the difference between two.
int64_t outstanding() { return QEXOsapiHeap_g_outstandingAllocations.load(); }

// Counts the blocks made and not freed while it lives, and the releases the heap refused (a block
// freed twice, or in another form than it was made in).
class HeapCount {
 public:
  HeapCount() : start_(outstanding()) {}
  // A block made before the count started but freed during it pulls the result down, so inputs
  // that outlive a count must be neither made nor freed inside it.
  int64_t leaked() const { return outstanding() - start_; }
  // Refused releases are known only from the captured log text, which is searched in both letter
  // cases. A change to the heap's wording would turn this check into a constant 0.
  int refusedFrees() const { return log_.count("inconsistent") + log_.count("INCONSISTENT"); }
  korvane::test::ApiLogCapture &log() { return log_; }

 private:
  // Declared before start_ because members are initialized in declaration order: whatever the log
  // capture itself allocates is then part of the starting value and does not show up as a leak.
  korvane::test::ApiLogCapture log_;
  int64_t start_;
};

// A heap copy of the serialized form of a record-form type code (little-endian).
DDS_TypeCode *serializedCopy(const DDS_TypeCode *tc) {
  std::vector<char> bytes = tctest::serialize(tc, QEX_CDR_LITTLE_ENDIAN);
  // The fatal ASSERT_ macros need a function returning void, so helpers that return a value use
  // EXPECT_ and carry on after a failure.
  EXPECT_GE(bytes.size(), 6u);
  char *heap = nullptr;
  // The bytes go into a block made by the heap's array call, because delete_tc releases a
  // serialized type code as an array. A block made in another form would be counted as a refused
  // free.
  QEXOsapiHeap_allocateArray(&heap, bytes.size(), "char");
  std::memcpy(heap, bytes.data(), bytes.size());
  // The pointer type is only a handle: behind it lie serialized bytes, so record fields such as
  // _members must not be read through it. The caller owns the block and gives it to delete_tc.
  return reinterpret_cast<DDS_TypeCode *>(heap);
}

// Two results are combined: whether the comparison could be made, and its answer. A comparison
// that fails counts as not equal. Either argument may be a record or a serialized type code.
bool equal(const DDS_TypeCode *a, const DDS_TypeCode *b) {
  uint8_t same = 0;
  return QEXCdrTypeCode_equal(a, b, &same) && same;
}

// struct Lot { long id (key); sequence<double,3> w; string<8> tag; enum Color {RED = 1, BLUE = 5} color; }
DDS_TypeCode *lot() {
  // 99 is none of the codes the tests expect (0, 3, 4, 5 and 9), so a later check for 0 also shows
  // that the call really wrote its result.
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode *color = korvane::test::tcindex::enumType("Color", {{"RED", 1}, {"BLUE", 5}});
  DDS_TypeCode *w = DDS_TypeCodeFactory_create_sequence_tc(F(), 3, &DDS_g_tc_double, &ex);
  DDS_TypeCode *tag = DDS_TypeCodeFactory_create_string_tc(F(), 8, &ex);
  DDS_StructMemberSeq members;
  EXPECT_TRUE(members.ensure_length(4, 4));
  const char *names[] = {"id", "w", "tag", "color"};
  DDS_TypeCode *types[] = {&DDS_g_tc_long, w, tag, color};
  for (int i = 0; i < 4; ++i) {
    // The cast only satisfies the non-const field. The factory makes its own copy of the name,
    // which is why a literal will do here although deleting the struct frees its member names.
    members[i].name = const_cast<char *>(names[i]);
    members[i].type = types[i];
  }
  // Key membership becomes the flag DDS_MEMBER_FLAG_KEY on member 0; the three members left
  // unmarked come out as required.
  members[0].is_key = DDS_BOOLEAN_TRUE;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc(F(), "Lot", &members, &ex);
  EXPECT_EQ(0, ex);
  // The struct holds clones of these three, so the originals are released here and the caller has
  // just one type code to delete. The long is missing from the list because it is a built-in
  // record, referenced and not owned.
  for (DDS_TypeCode *t : {color, w, tag}) DDS_TypeCodeFactory_delete_tc(F(), t, nullptr);
  return tc;
}

// A sparse type whose member "a" has three representations (ids 5, 6, 7) of non-built-in types.
DDS_TypeCode *sparseWithThreeRepresentations() {
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_sparse_tc(F(), "P", DDS_VALUE_MODIFIER_NONE, nullptr, &ex);
  DDS_TypeCode *s8 = DDS_TypeCodeFactory_create_string_tc(F(), 8, &ex);
  DDS_TypeCode *s9 = DDS_TypeCodeFactory_create_string_tc(F(), 9, &ex);
  DDS_TypeCode *q = DDS_TypeCodeFactory_create_sequence_tc(F(), 4, &DDS_g_tc_octet, &ex);
  // Ids and positions are separate things: ids 5, 6 and 7 land at representations 0, 1 and 2. The
  // representation calls return the new position, hence the expected 1 and 2, and position 1 later
  // shows the bound 9 of s9.
  EXPECT_EQ(0, DDS_TypeCode_add_member(tc, "a", 5, s8, DDS_MEMBER_FLAG_REQUIRED, &ex));
  EXPECT_EQ(1, DDS_TypeCode_add_member_representation(tc, "a", 6, s9, &ex));
  EXPECT_EQ(2, DDS_TypeCode_add_member_representation(tc, "a", 7, q, &ex));
  EXPECT_EQ(0, ex);
  for (DDS_TypeCode *t : {s8, s9, q}) DDS_TypeCodeFactory_delete_tc(F(), t, nullptr);
  return tc;
}

// ---------------------------------------------------------------------------------------------
// Built-in records
// ---------------------------------------------------------------------------------------------
TEST(TypeCodeFactoryBuiltins, PrimitiveKindsGiveSharedEmptyRecordsAndOthersNull) {
  // The range runs on past the primitive kinds so that gaps and unknown values are asked for too.
  // Kinds 0 to 9 and 17 to 20 make 10 + 4 = 14 records; every other value up to 130 has to give
  // null.
  for (uint32_t kind = 0; kind <= 130; ++kind) {
    // Self is null here and F() in the last check of the loop, and both must return the same
    // address: the lookup does not depend on the factory instance.
    DDS_TypeCode *tc = DDS_TypeCodeFactory_get_primitive_tc(nullptr, static_cast<DDS_TCKind>(kind));
    const bool primitive = kind <= 9 || (kind >= 17 && kind <= 20);
    ASSERT_EQ(primitive, tc != nullptr) << "kind " << kind;
    if (!primitive) continue;
    EXPECT_EQ(kind, tc->_kind) << "the kind word alone";
    EXPECT_EQ(-1, tc->_defaultIndex);
    EXPECT_EQ(nullptr, tc->_name);
    EXPECT_EQ(nullptr, tc->_typeCode);
    EXPECT_EQ(0u, tc->_memberCount);
    EXPECT_EQ(nullptr, tc->_members);
    EXPECT_EQ(nullptr, tc->_index);
    EXPECT_EQ(0u, tc->_length);
    EXPECT_TRUE(DDS_TypeCodeFactory_is_builtin_tcI(F(), tc));
    EXPECT_EQ(tc, DDS_TypeCodeFactory_get_primitive_tc(F(), static_cast<DDS_TCKind>(kind))) << "one record a kind";
  }
  EXPECT_EQ(&DDS_g_tc_null, DDS_TypeCodeFactory_get_primitive_tc(F(), DDS_TK_NULL));
}

TEST(TypeCodeFactoryBuiltins, BothSetsOfFourteenAreKnownByAddressAndNothingElse) {
  // These are the core's own constants. The records that get_primitive_tc hands out are put to the
  // same question in the test before this one, so both sets are covered.
  const QEXCdrTypeCode *core[] = {&QEX_CDR_NULL_TYPE_CODE,  &QEX_CDR_BOOLEAN_TYPE_CODE,  &QEX_CDR_OCTET_TYPE_CODE,
                                  &QEX_CDR_SHORT_TYPE_CODE, &QEX_CDR_USHORT_TYPE_CODE,   &QEX_CDR_LONG_TYPE_CODE,
                                  &QEX_CDR_ULONG_TYPE_CODE, &QEX_CDR_LONGLONG_TYPE_CODE, &QEX_CDR_ULONGLONG_TYPE_CODE,
                                  &QEX_CDR_FLOAT_TYPE_CODE, &QEX_CDR_DOUBLE_TYPE_CODE,   &QEX_CDR_LONGDOUBLE_TYPE_CODE,
                                  &QEX_CDR_CHAR_TYPE_CODE,  &QEX_CDR_WCHAR_TYPE_CODE};
  for (const QEXCdrTypeCode *tc : core) EXPECT_TRUE(DDS_TypeCodeFactory_is_builtin_tcI(F(), tc));
  EXPECT_FALSE(DDS_TypeCodeFactory_is_builtin_tcI(F(), nullptr));
  // A record with a built-in's contents is still not built-in: the test is by address.
  DDS_TypeCode copy = DDS_g_tc_long;
  EXPECT_FALSE(DDS_TypeCodeFactory_is_builtin_tcI(F(), &copy));
  // Cloning treats a built-in differently at the top than inside a type: as the argument itself it
  // yields a new heap record that must be deleted, while as a member or element type it stays a
  // shared reference.
  DDS_TypeCode *heap = DDS_TypeCodeFactory_clone_tc(F(), &DDS_g_tc_long, nullptr);
  ASSERT_NE(nullptr, heap);
  EXPECT_FALSE(DDS_TypeCodeFactory_is_builtin_tcI(F(), heap));
  EXPECT_EQ(static_cast<uint32_t>(DDS_TK_LONG), heap->_kind) << "a clone of a built-in is a new record";
  DDS_TypeCodeFactory_delete_tc(F(), heap, nullptr);
}

TEST(TypeCodeFactoryBuiltins, DeletingOrFinalizingABuiltInRecordDoesNothing) {
  HeapCount heap;
  // A snapshot of the whole record, compared byte by byte afterwards, so a change to any field
  // would show. The record is shared by all types that refer to it, so emptying it would damage
  // them too.
  const DDS_TypeCode before = DDS_g_tc_double;
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCodeFactory_delete_tc(F(), &DDS_g_tc_double, &ex);
  EXPECT_EQ(0, ex);
  DDS_TypeCodeFactory_delete_tc(F(), &QEX_CDR_DOUBLE_TYPE_CODE, &ex);
  DDS_TypeCodeFactory_finalize_tcI(F(), &DDS_g_tc_double, &ex);
  EXPECT_EQ(0, std::memcmp(&before, &DDS_g_tc_double, sizeof(before)));
  EXPECT_EQ(0, heap.leaked());
  EXPECT_EQ(0, heap.refusedFrees());
}

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------
TEST(TypeCodeFactoryCreate, EveryKindIsMadeWithItsFields) {
  HeapCount heap;
  DDS_ExceptionCode_t ex = 99;
  {
    DDS_TypeCode *tc = lot();
    ASSERT_NE(nullptr, tc);
    EXPECT_EQ(static_cast<uint32_t>(DDS_TK_STRUCT), tc->_kind) << "extensible: no flag bits";
    EXPECT_STREQ("Lot", tc->_name);
    ASSERT_EQ(4u, tc->_memberCount);
    EXPECT_EQ(DDS_MEMBER_FLAG_KEY, tc->_members[0]._flags);
    EXPECT_EQ(DDS_MEMBER_FLAG_REQUIRED, tc->_members[1]._flags);
    // No ids were given, so members are numbered from 0 in sequence order; union members, by
    // contrast, count from 1.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(static_cast<int32_t>(i), tc->_members[i]._id);
    EXPECT_EQ(&DDS_g_tc_long, tc->_members[0]._typeCode) << "built-in member types are referenced";
    const DDS_TypeCode *color = tc->_members[3]._typeCode;
    ASSERT_EQ(2u, color->_memberCount);
    // An enumerator carries its value in _ordinal: BLUE has 5 there, while _id is 0x7FFFFFFF and
    // not its position 1.
    EXPECT_EQ(5, color->_members[1]._ordinal);
    EXPECT_EQ(0x7FFFFFFF, color->_members[1]._id);
    // The bound of a sequence is stored in _length and its element type in _typeCode, so
    // sequence<double,3> gives 3 and the address of the shared double record.
    EXPECT_EQ(3u, tc->_members[1]._typeCode->_length);
    EXPECT_EQ(&DDS_g_tc_double, tc->_members[1]._typeCode->_typeCode);
    DDS_TypeCodeFactory_delete_tc(F(), tc, &ex);
    EXPECT_EQ(0, ex);
  }
  {
    // The inner scope matters: the member sequence can hold heap blocks of its own, and they have
    // to be gone before leaked() is read at the end of the test.
    DDS_StructMemberSeq members;
    ASSERT_TRUE(members.ensure_length(2, 2));
    members[0].name = const_cast<char *>("k");
    members[0].type = &DDS_g_tc_long;
    members[0].is_key = DDS_BOOLEAN_TRUE;
    members[0].is_optional = DDS_BOOLEAN_TRUE;
    members[1].name = const_cast<char *>("o");
    members[1].type = &DDS_g_tc_long;
    members[1].is_optional = DDS_BOOLEAN_TRUE;
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc_ex(F(), "F", DDS_FINAL_EXTENSIBILITY, &members, &ex);
    ASSERT_NE(nullptr, tc);
    // Extensibility lives in flag bits of the kind word, so code that compares _kind with a plain
    // kind has to allow for them. Only the default extensible form equals DDS_TK_STRUCT exactly.
    EXPECT_EQ(static_cast<uint32_t>(DDS_TK_STRUCT) | DDS_TYPECODE_FLAG_FINAL, tc->_kind);
    EXPECT_EQ(DDS_MEMBER_FLAG_KEY, tc->_members[0]._flags) << "key wins over optional";
    // An optional member is marked by the absence of flags: neither the key nor the required bit
    // is set.
    EXPECT_EQ(0, tc->_members[1]._flags);
    DDS_TypeCodeFactory_delete_tc(F(), tc, nullptr);
  }
  {
    // Arrays are stored in two ways. One dimension [5] gives _length 5, _dimensionCount 1 and no
    // dimensions array; [2][3][4] gives _length 0, _dimensionCount 3 and an array whose last entry
    // is 4. Readers must check the count before they use either field.
    DDS_UnsignedLongSeq one;
    ASSERT_TRUE(one.ensure_length(1, 1));
    one[0] = 5;
    DDS_TypeCode *a = DDS_TypeCodeFactory_create_array_tc(F(), &one, &DDS_g_tc_octet, &ex);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(5u, a->_length);
    EXPECT_EQ(1u, a->_dimensionCount);
    EXPECT_EQ(nullptr, a->_dimensions);
    DDS_UnsignedLongSeq three;
    ASSERT_TRUE(three.ensure_length(3, 3));
    three[0] = 2;
    three[1] = 3;
    three[2] = 4;
    // An array of arrays is not flattened: b keeps its three dimensions and refers to its own
    // clone of the one-dimensional a, so a can be deleted before b.
    DDS_TypeCode *b = DDS_TypeCodeFactory_create_array_tc(F(), &three, a, &ex);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, b->_length);
    ASSERT_EQ(3u, b->_dimensionCount);
    EXPECT_EQ(4u, b->_dimensions[2]);
    EXPECT_NE(a, b->_typeCode) << "a non-built-in element is cloned";
    EXPECT_TRUE(equal(a, b->_typeCode));
    DDS_TypeCodeFactory_delete_tc(F(), a, nullptr);
    DDS_TypeCodeFactory_delete_tc(F(), b, nullptr);
  }
  {
    DDS_TypeCode *s = DDS_TypeCodeFactory_create_wstring_tc(F(), 7, &ex);
    DDS_TypeCode *alias = DDS_TypeCodeFactory_create_alias_tc(F(), "W", s, DDS_BOOLEAN_TRUE, &ex);
    ASSERT_NE(nullptr, alias);
    EXPECT_EQ(static_cast<uint32_t>(DDS_TK_ALIAS), alias->_kind);
    EXPECT_EQ(1, alias->_isPointer);
    EXPECT_EQ(static_cast<uint32_t>(DDS_TK_WSTRING), alias->_typeCode->_kind);
    EXPECT_EQ(7u, alias->_typeCode->_length);
    // Keyed raw bytes are a kind of their own, DDS_TK_RAW_BYTES_KEYED, and not a flag on
    // DDS_TK_RAW_BYTES; the boolean argument selects between the two, and the maximum goes to
    // _length.
    DDS_TypeCode *raw = DDS_TypeCodeFactory_create_raw_bytes_tc(F(), 64, DDS_BOOLEAN_TRUE, &ex);
    EXPECT_EQ(static_cast<uint32_t>(DDS_TK_RAW_BYTES_KEYED), raw->_kind);
    EXPECT_EQ(64u, raw->_length);
    DDS_TypeCode *plain = DDS_TypeCodeFactory_create_raw_bytes_tc(F(), 8, DDS_BOOLEAN_FALSE, &ex);
    EXPECT_EQ(static_cast<uint32_t>(DDS_TK_RAW_BYTES), plain->_kind);
    // Both the base and the member list may be null here: the result is a value type with no
    // members whose base is the shared null record, not a null pointer.
    DDS_TypeCode *value =
        DDS_TypeCodeFactory_create_value_tc(F(), "V", DDS_VALUE_MODIFIER_TRUNCATABLE, nullptr, nullptr, &ex);
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(&DDS_g_tc_null, value->_typeCode) << "no base: the built-in null record";
    EXPECT_EQ(DDS_VALUE_MODIFIER_TRUNCATABLE, value->_typeModifier);
    for (DDS_TypeCode *t : {s, alias, raw, plain, value}) DDS_TypeCodeFactory_delete_tc(F(), t, nullptr);
  }
  EXPECT_EQ(0, heap.leaked());
  EXPECT_EQ(0, heap.refusedFrees());
}

TEST(TypeCodeFactoryCreate, AValueBaseWithoutMembersIsAccepted) {
  HeapCount heap;
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode *empty = DDS_TypeCodeFactory_create_value_tc(F(), "Empty", 0, nullptr, nullptr, &ex);
  ASSERT_NE(nullptr, empty);
  // The base is wrapped in an alias so that the derived type must be created through it, with a
  // member count of zero behind the alias. Neither the alias nor the missing members may lead to a
  // refusal.
  DDS_TypeCode *alias = DDS_TypeCodeFactory_create_alias_tc(F(), "EmptyAlias", empty, DDS_BOOLEAN_FALSE, &ex);
  DDS_TypeCode *derived = nullptr;
  {
    DDS_ValueMemberSeq members;
    ASSERT_TRUE(members.ensure_length(1, 1));
    members[0].name = const_cast<char *>("x");
    members[0].type = &DDS_g_tc_long;
    members[0].visibility = DDS_VISIBILITY_PRIVATE;
    derived = DDS_TypeCodeFactory_create_value_tc(F(), "Derived", 0, alias, &members, &ex);
  }
  ASSERT_NE(nullptr, derived) << "code " << ex;
  EXPECT_EQ(0, ex);
  EXPECT_EQ(DDS_VISIBILITY_PRIVATE, derived->_members[0]._visibility) << "value members keep their visibility";
  EXPECT_EQ(0, derived->_members[0]._id) << "an empty base adds no ids";
  for (DDS_TypeCode *t : {empty, alias, derived}) DDS_TypeCodeFactory_delete_tc(F(), t, nullptr);
  EXPECT_EQ(0, heap.leaked());
}

// One row of the refusal table: a label for the output, the call to make, and the code and log
// text it must produce. The call is a plain function pointer, so its lambda can capture nothing
// and has to build its inputs locally or take them from static data.
struct RefusalCase {
  const char *what;
  DDS_TypeCode *(*create)(DDS_ExceptionCode_t *ex);
  DDS_ExceptionCode_t code;
  const char *message;
};

// Refills one static sequence and returns its address, so the result is valid only until the next
// call, which overwrites it. Labels are 10 for "a" and 11 for "b"; with emptyLabels set, "b" gets
// none.
DDS_UnionMemberSeq *twoUnionMembers(bool emptyLabels) {
  static DDS_UnionMemberSeq seq;
  seq.ensure_length(2, 2);
  for (int i = 0; i < 2; ++i) {
    seq[i].name = const_cast<char *>(i == 0 ? "a" : "b");
    seq[i].type = &DDS_g_tc_long;
    // The condition groups as (emptyLabels && i == 1) ? 0 : 1, so only the second member can lose
    // its label. The maximum stays 1 either way, and the next line must not write labels[0] when
    // the length is 0.
    seq[i].labels.ensure_length(emptyLabels && i == 1 ? 0 : 1, 1);
    if (!(emptyLabels && i == 1)) seq[i].labels[0] = i + 10;
  }
  return &seq;
}

TEST(TypeCodeFactoryCreate, RefusalsLeaveNoRecordBehind) {
  (void)twoUnionMembers(true);  // the shared member lists are made before the heap is counted
  (void)twoUnionMembers(false);
  static const RefusalCase cases[] = {
      {"null name", [](DDS_ExceptionCode_t *ex) { return DDS_TypeCodeFactory_create_struct_tc(F(), nullptr, nullptr, ex); },
       3, "ERROR: Bad parameter: name"},
      {"null self", [](DDS_ExceptionCode_t *ex) { return DDS_TypeCodeFactory_create_string_tc(nullptr, 3, ex); }, 3,
       "ERROR: Bad parameter: self"},
      {"null element",
       [](DDS_ExceptionCode_t *ex) { return DDS_TypeCodeFactory_create_sequence_tc(F(), 3, nullptr, ex); }, 3,
       "ERROR: Bad parameter: element_type"},
      {"no dimensions",
       [](DDS_ExceptionCode_t *ex) {
         // An existing but empty sequence is refused just as a null argument is: an array needs at
         // least one dimension.
         DDS_UnsignedLongSeq none;
         return DDS_TypeCodeFactory_create_array_tc(F(), &none, &DDS_g_tc_long, ex);
       },
       3, "ERROR: Bad parameter: dimensions"},
      {"null original",
       [](DDS_ExceptionCode_t *ex) { return DDS_TypeCodeFactory_create_alias_tc(F(), "A", nullptr, 0, ex); }, 3,
       "ERROR: Bad parameter: original_type"},
      {"null discriminator",
       [](DDS_ExceptionCode_t *ex) {
         // Everything apart from the discriminator is valid, -1 meaning no default member, so the
         // refusal can come only from the null pointer. The other rows likewise have one thing
         // wrong each.
         return DDS_TypeCodeFactory_create_union_tc(F(), "U", nullptr, -1, twoUnionMembers(false), ex);
       },
       3, "ERROR: Bad parameter: discriminator_type"},
      {"default index beyond the members",
       [](DDS_ExceptionCode_t *ex) {
         // The list has two members, so the valid default indexes are -1, 0 and 1. The value 7
         // lies well outside, and the next two rows test the edges at 2 and -2.
         return DDS_TypeCodeFactory_create_union_tc(F(), "U", &DDS_g_tc_long, 7, twoUnionMembers(false), ex);
       },
       3, "ERROR: Bad parameter: default_index"},
      {"default index equal to the count",
       [](DDS_ExceptionCode_t *ex) {
         return DDS_TypeCodeFactory_create_union_tc(F(), "U", &DDS_g_tc_long, 2, twoUnionMembers(false), ex);
       },
       3, "ERROR: Bad parameter: default_index"},
      {"default index below -1",
       [](DDS_ExceptionCode_t *ex) {
         return DDS_TypeCodeFactory_create_union_tc(F(), "U", &DDS_g_tc_long, -2, twoUnionMembers(false), ex);
       },
       3, "ERROR: Bad parameter: default_index"},
      {"union member without labels",
       [](DDS_ExceptionCode_t *ex) {
         return DDS_TypeCodeFactory_create_union_tc(F(), "U", &DDS_g_tc_long, -1, twoUnionMembers(true), ex);
       },
       3, "ERROR: Bad parameter: members"},
      {"duplicate struct member name",
       [](DDS_ExceptionCode_t *ex) {
         // The clash is between two members that are each valid alone. It has its own code, 9, and
         // is logged as a failed add, and the heap check then shows that nothing of the unfinished
         // struct remains.
         DDS_StructMemberSeq members;
         members.ensure_length(2, 2);
         for (int i = 0; i < 2; ++i) {
           members[i].name = const_cast<char *>("same");
           members[i].type = &DDS_g_tc_long;
         }
         return DDS_TypeCodeFactory_create_struct_tc(F(), "S", &members, ex);
       },
       9, "!add member"},
      {"enumerator without a name",
       [](DDS_ExceptionCode_t *ex) {
         DDS_EnumMemberSeq members;
         members.ensure_length(2, 2);
         // Only the first of the two enumerators is given a name; the second is left as the
         // sequence made it.
         members[0].name = const_cast<char *>("A");
         return DDS_TypeCodeFactory_create_enum_tc(F(), "E", &members, ex);
       },
       3, "ERROR: Bad parameter: members"},
  };
  for (const RefusalCase &c : cases) {
    // A new count for each row gives a new log capture as well, so a message logged by an earlier
    // row cannot satisfy this one.
    HeapCount heap;
    DDS_ExceptionCode_t ex = 99;
    EXPECT_EQ(nullptr, c.create(&ex)) << c.what;
    EXPECT_EQ(c.code, ex) << c.what;
    EXPECT_TRUE(heap.log().contains(c.message)) << c.what << ": " << heap.log().text();
    EXPECT_EQ(0, heap.leaked()) << c.what;
  }
  // The default index may be -1 or any member's index.
  for (DDS_Long d : {-1, 0, 1}) {
    DDS_ExceptionCode_t ex = 99;
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_union_tc(F(), "U", &DDS_g_tc_long, d, twoUnionMembers(false), &ex);
    ASSERT_NE(nullptr, tc) << d;
    EXPECT_EQ(d, tc->_defaultIndex);
    EXPECT_EQ(1, tc->_members[0]._id);
    EXPECT_EQ(2, tc->_members[1]._id) << "union member ids count from 1 in sequence order";
    // Label 11 is that of member 1, from i + 10 in twoUnionMembers, which shows that labels stay
    // with their members whichever default index is chosen.
    EXPECT_EQ(11, tc->_members[1]._label);
    DDS_TypeCodeFactory_delete_tc(F(), tc, nullptr);
  }
}

TEST(TypeCodeFactoryCreate, EveryAllocationFailureIsReportedAndLeavesNothing) {
  // Each allocation of each create and clone fails once in turn; the inputs are made first.
  static DDS_TypeCode *source = nullptr;
  // Static because the operations below are lambdas without captures, held as function pointers:
  // they can name static locals but not ordinary ones.
  static DDS_TypeCode *sparse = nullptr;
  static DDS_StructMemberSeq members;
  source = lot();
  sparse = sparseWithThreeRepresentations();
  ASSERT_TRUE(members.ensure_length(3, 3));
  const char *names[] = {"x", "y", "z"};
  // Nesting a struct and a sparse type in the new struct makes the create call clone deep
  // structures, so failures also strike when some members are finished and others are half copied.
  DDS_TypeCode *types[] = {&DDS_g_tc_long, source, sparse};
  for (int i = 0; i < 3; ++i) {
    members[i].name = const_cast<char *>(names[i]);
    members[i].type = types[i];
  }
  (void)twoUnionMembers(false);
  struct Op {
    const char *name;
    DDS_TypeCode *(*run)(DDS_ExceptionCode_t *ex);
  };
  static const Op ops[] = {
      {"create struct", [](DDS_ExceptionCode_t *ex) { return DDS_TypeCodeFactory_create_struct_tc(F(), "S", &members, ex); }},
      {"clone struct", [](DDS_ExceptionCode_t *ex) { return DDS_TypeCodeFactory_clone_tc(F(), source, ex); }},
      {"clone sparse", [](DDS_ExceptionCode_t *ex) { return DDS_TypeCodeFactory_clone_tc(F(), sparse, ex); }},
      {"create union",
       [](DDS_ExceptionCode_t *ex) {
         // The shared list got its storage before the loop, so that the injected failures fall on
         // the factory's allocations and not on the preparation of its input.
         return DDS_TypeCodeFactory_create_union_tc(F(), "U", &DDS_g_tc_long, 0, twoUnionMembers(false), ex);
       }},
      {"create alias", [](DDS_ExceptionCode_t *ex) { return DDS_TypeCodeFactory_create_alias_tc(F(), "A", sparse, 0, ex); }},
  };
  for (const Op &op : ops) {
    bool succeeded = false;
    int failures = 0;
    // Round k lets k allocations pass and fails the next. An operation with N allocations
    // therefore fails for k = 0 to N - 1 and succeeds at k = N, which ends the loop; 400 is only a
    // cap for an operation that never gets through.
    for (int64_t k = 0; k < 400 && !succeeded; ++k) {
      HeapCount heap;
      DDS_ExceptionCode_t ex = 99;
      // Armed after the HeapCount is built and right before the operation, so that nothing else
      // uses up the countdown.
      QEXOsapiHeap_setFailureCountdown(k);
      DDS_TypeCode *tc = op.run(&ex);
      // The countdown reads -1 once the failure has struck; a value still at 0 or above means the
      // operation needed fewer allocations. It must be read before the next line resets it.
      const bool failureHappened = QEXOsapiHeap_getFailureCountdown() == -1;
      // Disarmed before the delete and the checks, so that a countdown still running cannot hit an
      // allocation made by them.
      QEXOsapiHeap_setFailureCountdown(-1);
      if (tc != nullptr) {
        EXPECT_EQ(0, ex);
        DDS_TypeCodeFactory_delete_tc(F(), tc, nullptr);
        // A result from a round in which an allocation did fail means the error was swallowed.
        // Such a round is reported and does not count as the success that ends the loop.
        succeeded = !failureHappened;
        EXPECT_FALSE(failureHappened) << op.name << ": allocation " << k << " failed unreported";
      } else {
        ++failures;
        // A null result without an injected failure would mean the inputs were refused for some
        // other reason, and the round would prove nothing about memory.
        EXPECT_TRUE(failureHappened) << op.name << " at " << k;
        EXPECT_EQ(4, ex) << op.name << " failing allocation " << k;
      }
      EXPECT_EQ(0, heap.leaked()) << op.name << " failing allocation " << k;
      EXPECT_EQ(0, heap.refusedFrees()) << op.name << " failing allocation " << k;
    }
    EXPECT_TRUE(succeeded) << op.name;
    // At least four failing rounds are required, so the test cannot pass merely because the
    // countdown never took effect.
    EXPECT_GT(failures, 3) << op.name;
  }
  DDS_TypeCodeFactory_delete_tc(F(), source, nullptr);
  DDS_TypeCodeFactory_delete_tc(F(), sparse, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Clone, copy, move, delete
// ---------------------------------------------------------------------------------------------
TEST(TypeCodeFactoryCopies, CloneOfEitherFormIsEqualIndependentAndFreedWhole) {
  HeapCount heap;
  DDS_TypeCode *source = lot();
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode *clone = DDS_TypeCodeFactory_clone_tc(F(), source, &ex);
  ASSERT_NE(nullptr, clone);
  EXPECT_EQ(0, ex);
  EXPECT_TRUE(equal(source, clone));
  // Different addresses prove that the name, the member array and the nested types are owned by
  // the clone; only then can both type codes be deleted without freeing a block twice.
  EXPECT_NE(source->_name, clone->_name);
  EXPECT_NE(source->_members, clone->_members);
  EXPECT_NE(source->_members[1]._typeCode, clone->_members[1]._typeCode);
  EXPECT_EQ(source->_members[0]._typeCode, clone->_members[0]._typeCode) << "built-in shared";
  // The source goes first on purpose: what follows reads the clone, and would touch freed memory
  // if the two still shared a block.
  DDS_TypeCodeFactory_delete_tc(F(), source, nullptr);
  ASSERT_EQ(4u, clone->_memberCount) << "the clone outlives its source";

  DDS_TypeCode *serialized = serializedCopy(clone);
  DDS_TypeCode *streamClone = DDS_TypeCodeFactory_clone_tc(F(), serialized, &ex);
  ASSERT_NE(nullptr, streamClone);
  EXPECT_EQ(QEXCdrTypeCode_length(serialized), QEXCdrTypeCode_length(streamClone));
  // Cloning keeps the form of its source: a serialized type code gives a byte-for-byte serialized
  // copy and is not turned into a record.
  EXPECT_EQ(0, std::memcmp(serialized, streamClone, static_cast<size_t>(QEXCdrTypeCode_length(serialized))));
  EXPECT_TRUE(equal(clone, streamClone));
  // The finalizer leaves a serialized type code alone; delete frees it as the array it is.
  DDS_TypeCodeFactory_finalize_tcI(F(), streamClone, nullptr);
  EXPECT_EQ(0, std::memcmp(serialized, streamClone, static_cast<size_t>(QEXCdrTypeCode_length(serialized))));
  for (DDS_TypeCode *t : {clone, serialized, streamClone}) DDS_TypeCodeFactory_delete_tc(F(), t, nullptr);
  EXPECT_EQ(0, heap.leaked());
  EXPECT_EQ(0, heap.refusedFrees());
}

TEST(TypeCodeFactoryCopies, CloneIntoACallersBufferWritesTheSerializedForm) {
  HeapCount heap;
  DDS_TypeCode *source = lot();
  const std::vector<char> expected = tctest::serialize(source, QEX_CDR_LITTLE_ENDIAN);
  // Built from uint64_t to give the buffer 8-byte alignment. The size is rounded up with room to
  // spare: 30 bytes would give 30 / 8 + 2 = 5 words, or 40 bytes.
  std::vector<uint64_t> storage(expected.size() / 8 + 2);
  DDS_TypeCode *buffer = reinterpret_cast<DDS_TypeCode *>(storage.data());
  DDS_ExceptionCode_t ex = 99;
  // The capacity passed is exactly the serialized size, so an exact fit has to succeed; the calls
  // further down pass one byte less and must fail with code 5.
  DDS_TypeCodeFactory_clone_tc_no_mem(F(), source, DDS_BOOLEAN_FALSE, &buffer, static_cast<DDS_UnsignedLong>(expected.size()), &ex);
  EXPECT_EQ(0, ex);
  EXPECT_EQ(static_cast<int32_t>(expected.size()), QEXCdrTypeCode_length(buffer));
  EXPECT_TRUE(equal(source, buffer));
  // Serialized into a second buffer from the first.
  std::vector<uint64_t> second(storage.size());
  DDS_TypeCode *out = reinterpret_cast<DDS_TypeCode *>(second.data());
  DDS_TypeCodeFactory_clone_tc_no_mem(F(), buffer, DDS_BOOLEAN_FALSE, &out, static_cast<DDS_UnsignedLong>(expected.size()), &ex);
  EXPECT_EQ(0, ex);
  EXPECT_EQ(0, std::memcmp(storage.data(), second.data(), expected.size()));
  // Too small a buffer, or none, is refused.
  DDS_TypeCodeFactory_clone_tc_no_mem(F(), source, DDS_BOOLEAN_FALSE, &out, static_cast<DDS_UnsignedLong>(expected.size() - 1), &ex);
  EXPECT_EQ(5, ex);
  // The same short capacity with a serialized source: both source forms have to check the size and
  // report the same code.
  DDS_TypeCodeFactory_clone_tc_no_mem(F(), buffer, DDS_BOOLEAN_FALSE, &out, static_cast<DDS_UnsignedLong>(expected.size() - 1), &ex);
  EXPECT_EQ(5, ex);
  DDS_TypeCode *none = nullptr;
  // The output argument can be missing at two levels, as a null buffer pointer here and as a null
  // address of that pointer in the later call. Both are bad parameters, code 3, and not a size
  // error.
  DDS_TypeCodeFactory_clone_tc_no_mem(F(), source, DDS_BOOLEAN_FALSE, &none, 100, &ex);
  EXPECT_EQ(3, ex);
  EXPECT_TRUE(heap.log().contains("ERROR: Bad parameter: *tc_out"));
  DDS_TypeCodeFactory_clone_tc_no_mem(F(), source, DDS_BOOLEAN_FALSE, nullptr, 100, &ex);
  EXPECT_EQ(3, ex);
  DDS_TypeCodeFactory_delete_tc(F(), source, nullptr);
  EXPECT_EQ(0, heap.leaked());
}

TEST(TypeCodeFactoryCopies, CopyIntoARecordAndMoveOutOfOne) {
  HeapCount heap;
  DDS_TypeCode *source = lot();
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode record;
  // A local record holds indeterminate fields until this call. It has to come before any copy or
  // finalize, which would otherwise work on stray pointers.
  DDS_TypeCodeFactory_initialize_tcI(F(), &record, DDS_TK_NULL, DDS_BOOLEAN_FALSE);
  ASSERT_TRUE(DDS_TypeCodeFactory_copy_tcI(F(), &record, source, &ex));
  EXPECT_TRUE(equal(source, &record));
  EXPECT_NE(source->_name, record._name);
  // Finalize releases what the record owns but not the record, which suits one on the stack;
  // delete_tc is for heap blocks. The pointers are left null, so the record can serve as a
  // destination again below.
  DDS_TypeCodeFactory_finalize_tcI(F(), &record, &ex);
  EXPECT_EQ(nullptr, record._members);
  EXPECT_EQ(nullptr, record._name);
  // A serialized source is no record to copy from.
  DDS_TypeCode *serialized = serializedCopy(source);
  // Unlike clone_tc, which accepts both forms, copy_tcI fills a record and takes only a record as
  // its source; a serialized one gives code 5.
  EXPECT_FALSE(DDS_TypeCodeFactory_copy_tcI(F(), &record, serialized, &ex));
  EXPECT_EQ(5, ex);
  DDS_TypeCodeFactory_delete_tc(F(), serialized, nullptr);

  // Saved before the move, since the move clears the field in source and the comparison needs the
  // old address.
  DDS_TypeCodeMember *const members = source->_members;
  DDS_TypeCode *moved = DDS_TypeCodeFactory_move_tc(F(), source);
  ASSERT_NE(nullptr, moved);
  EXPECT_EQ(members, moved->_members) << "the contents change owner, not place";
  EXPECT_EQ(static_cast<uint32_t>(DDS_TK_LONG), source->_kind) << "the source is left an empty long";
  EXPECT_EQ(nullptr, source->_name);
  EXPECT_EQ(nullptr, source->_members);
  EXPECT_EQ(0u, source->_memberCount);
  EXPECT_EQ(nullptr, source->_typeCode);
  EXPECT_EQ(-1, source->_defaultIndex);
  EXPECT_EQ(nullptr, DDS_TypeCodeFactory_move_tc(F(), &DDS_g_tc_long)) << "a built-in record gives nothing away";
  EXPECT_EQ(static_cast<uint32_t>(DDS_TK_LONG), DDS_g_tc_long._kind);
  // A move takes the contents but not the block: the emptied source is still a heap record of the
  // caller's and needs its own delete, next to the one for the moved type code.
  DDS_TypeCodeFactory_delete_tc(F(), source, nullptr);
  DDS_TypeCodeFactory_delete_tc(F(), moved, nullptr);
  EXPECT_EQ(0, heap.leaked());
  EXPECT_EQ(0, heap.refusedFrees());
}

TEST(TypeCodeFactoryCopies, ASparseMemberWithThreeRepresentationsIsFreedOnce) {
  HeapCount heap;
  DDS_TypeCode *tc = sparseWithThreeRepresentations();
  ASSERT_NE(nullptr, tc);
  // A reference into tc's member array, so tc has to stay alive until the last use of it; that is
  // why tc is deleted last.
  const DDS_TypeCodeMember &a = tc->_members[0];
  ASSERT_EQ(3, a._representationCount);
  ASSERT_NE(nullptr, a._representations);
  // The member and representation 0 hold the same pointer, so the type can be reached in two ways
  // but must be freed once. Code that frees or copies members has to treat index 0 separately.
  EXPECT_EQ(a._typeCode, a._representations[0]._typeCode) << "representation 0 is the member itself";
  EXPECT_EQ(9u, a._representations[1]._typeCode->_length);
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode *clone = DDS_TypeCodeFactory_clone_tc(F(), tc, &ex);
  ASSERT_NE(nullptr, clone);
  EXPECT_TRUE(equal(tc, clone));
  // The clone repeats the sharing with its own type code; two separate copies here would leave one
  // of them without an owner.
  EXPECT_EQ(clone->_members[0]._typeCode, clone->_members[0]._representations[0]._typeCode);
  EXPECT_NE(a._representations[2]._typeCode, clone->_members[0]._representations[2]._typeCode);
  // A member copy owns separate clones; finalizing it leaves the source whole.
  DDS_TypeCodeMember copy;
  ASSERT_TRUE(DDS_TypeCodeMember_copyI(F(), &copy, &a, &ex));
  EXPECT_NE(a._typeCode, copy._typeCode);
  EXPECT_NE(a._representations, copy._representations);
  DDS_TypeCodeMember_finalizeI(F(), &copy);
  EXPECT_EQ(nullptr, copy._representations);
  // Read after the copy was finalized: the member's string<8> still has its bound, so the copy
  // released only its own clones.
  EXPECT_EQ(8u, a._typeCode->_length);
  DDS_TypeCodeFactory_delete_tc(F(), clone, nullptr);
  DDS_TypeCodeFactory_delete_tc(F(), tc, nullptr);
  EXPECT_EQ(0, heap.leaked());
  EXPECT_EQ(0, heap.refusedFrees()) << heap.log().text();
}

TEST(TypeCodeFactoryCopies, ATypeCodeOfTheCoresTypeObjectConversionIsFreedWhole) {
  HeapCount heap;
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode *source = lot();
  // Declared outside the inner scope because both type codes are used after it, while the member
  // and dimension sequences must end before the heap is read.
  DDS_TypeCode *array = nullptr;
  DDS_TypeCode *un = nullptr;
  {
    // A union with a two-label member of a struct type and a two-dimensional array member.
    DDS_UnionMemberSeq members;
    ASSERT_TRUE(members.ensure_length(2, 2));
    members[0].name = const_cast<char *>("a");
    members[0].type = source;
    ASSERT_TRUE(members[0].labels.ensure_length(2, 2));
    members[0].labels[0] = 1;
    members[0].labels[1] = 2;
    DDS_UnsignedLongSeq dims;
    ASSERT_TRUE(dims.ensure_length(2, 2));
    dims[0] = 2;
    dims[1] = 3;
    array = DDS_TypeCodeFactory_create_array_tc(F(), &dims, &DDS_g_tc_short, &ex);
    members[1].name = const_cast<char *>("b");
    members[1].type = array;
    ASSERT_TRUE(members[1].labels.ensure_length(1, 1));
    members[1].labels[0] = 3;
    un = DDS_TypeCodeFactory_create_union_tc(F(), "Step", &DDS_g_tc_long, -1, &members, &ex);
  }
  ASSERT_NE(nullptr, un);
  QEXCdrTypeObject *to = QEXCdrTypeObject_createFromTypeCode(nullptr, un);
  ASSERT_NE(nullptr, to);
  QEXCdrTypeCode *converted = nullptr;
  ASSERT_TRUE(QEXCdrTypeObject_convertToTypeCode(to, &converted));
  ASSERT_NE(nullptr, converted);
  // The type object is deleted before the converted type code is used, so the comparison and clone
  // below also show that the result keeps no pointers into it.
  DDS_TypeObject_delete(to);
  EXPECT_TRUE(equal(un, converted));
  ASSERT_NE(nullptr, converted->_members[0]._labels) << "the core made a label array";
  ASSERT_NE(nullptr, converted->_members[1]._typeCode->_dimensions) << "and a dimensions array";
  DDS_TypeCode *clone = DDS_TypeCodeFactory_clone_tc(F(), converted, &ex);
  ASSERT_NE(nullptr, clone);
  EXPECT_TRUE(equal(un, clone));
  // The factory's delete is applied to a record that the core built. Its label and dimension
  // arrays must be released in the form the core made them in, or the heap refuses them and
  // refusedFrees() rises.
  DDS_TypeCodeFactory_delete_tc(F(), converted, &ex);
  EXPECT_EQ(0, ex);
  for (DDS_TypeCode *t : {clone, un, array, source}) DDS_TypeCodeFactory_delete_tc(F(), t, nullptr);
  EXPECT_EQ(0, heap.leaked());
  EXPECT_EQ(0, heap.refusedFrees()) << heap.log().text();
}

TEST(TypeCodeFactoryCopies, RandomTypesCloneEqualAndFreeWhole) {
  // One builder serves all 200 rounds, so each round takes the next type from a single sequence
  // started by the seed. The round number in the messages tells which type failed.
  tcf_random::Builder builder(tcf_random::seed());
  for (int i = 0; i < 200; ++i) {
    HeapCount heap;
    DDS_TypeCode *tc = builder.type();
    ASSERT_NE(nullptr, tc) << "type " << i;
    DDS_ExceptionCode_t ex = 99;
    DDS_TypeCode *clone = DDS_TypeCodeFactory_clone_tc(F(), tc, &ex);
    ASSERT_NE(nullptr, clone) << "type " << i << " code " << ex;
    EXPECT_TRUE(equal(tc, clone)) << "type " << i;
    DDS_TypeCode record;
    DDS_TypeCodeFactory_initialize_tcI(F(), &record, DDS_TK_NULL, DDS_BOOLEAN_FALSE);
    // Copying from the clone and comparing with tc checks two copies in a row, so a field lost in
    // either step that the comparison covers would show.
    ASSERT_TRUE(DDS_TypeCodeFactory_copy_tcI(F(), &record, clone, &ex));
    EXPECT_TRUE(equal(tc, &record));
    DDS_TypeCodeFactory_finalize_tcI(F(), &record, nullptr);
    // The indexed conversion's records, and clones of them, are freed by the same delete.
    DDS_TypeCode *indexed = DDS_TypeCodeFactory_clone_tc_optimizedI(F(), clone, &ex);
    ASSERT_NE(nullptr, indexed) << "type " << i << " code " << ex;
    EXPECT_TRUE(equal(tc, indexed)) << "type " << i;
    DDS_TypeCode *plain = DDS_TypeCodeFactory_clone_tc(F(), indexed, &ex);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(nullptr, plain->_index) << "a clone is a plain record";
    EXPECT_EQ(0u, plain->_kind & DDS_TYPECODE_FLAG_INDEXED);
    for (DDS_TypeCode *t : {tc, clone, indexed, plain}) DDS_TypeCodeFactory_delete_tc(F(), t, nullptr);
    EXPECT_EQ(0, heap.leaked()) << "type " << i;
    EXPECT_EQ(0, heap.refusedFrees()) << "type " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Depth
// ---------------------------------------------------------------------------------------------
// A chain of nested sequences, built with the move initializer (no copy, so no depth limit).
DDS_TypeCode *nestedSequences(int depth) {
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_sequence_tc(F(), 2, &DDS_g_tc_long, &ex);
  // Starts at 1 because the sequence made before the loop is already one level: a depth of 200
  // takes 199 rounds.
  for (int i = 1; i < depth && tc != nullptr; ++i) {
    DDS_TypeCode *outer = DDS_TypeCode_create_typecodeI(DDS_TK_SEQUENCE, DDS_BOOLEAN_FALSE);
    // The contents of tc move into the element of outer, so a round does the same small amount of
    // work at any depth. On return tc is an empty record whose block still has to be freed, which
    // the next line does.
    if (!DDS_TypeCodeFactory_initialize_sequence_tcI(F(), outer, 2, tc, DDS_BOOLEAN_FALSE, &ex)) return nullptr;
    DDS_TypeCodeFactory_delete_tc(F(), tc, nullptr);  // the emptied long the move left
    tc = outer;
  }
  return tc;
}

TEST(TypeCodeFactoryDepth, ATwoHundredDeepTypeIsRefusedByCloneAndFreedByDelete) {
  HeapCount heap;
  DDS_TypeCode *deep = nestedSequences(200);
  ASSERT_NE(nullptr, deep);
  int levels = 0;
  // Walks the chain to confirm that the helper really built 200 levels; it stops at the innermost
  // element, whose kind is long and not sequence.
  for (const DDS_TypeCode *t = deep; t != nullptr && t->_kind == DDS_TK_SEQUENCE; t = t->_typeCode) ++levels;
  ASSERT_EQ(200, levels);
  DDS_ExceptionCode_t ex = 99;
  EXPECT_EQ(nullptr, DDS_TypeCodeFactory_clone_tc(F(), deep, &ex));
  EXPECT_EQ(5, ex);
  EXPECT_TRUE(heap.log().contains("typecode error"));
  DDS_TypeCode record;
  DDS_TypeCodeFactory_initialize_tcI(F(), &record, DDS_TK_NULL, DDS_BOOLEAN_FALSE);
  // The record is not finalized after this refusal, so the later leak check also requires a failed
  // copy to leave nothing allocated in its destination.
  EXPECT_FALSE(DDS_TypeCodeFactory_copy_tcI(F(), &record, deep, &ex));
  EXPECT_EQ(5, ex);
  // Creating an alias clones its original type, so the depth limit applies to it as well and gives
  // the same code 5.
  EXPECT_EQ(nullptr, DDS_TypeCodeFactory_create_alias_tc(F(), "Deep", deep, DDS_BOOLEAN_FALSE, &ex));
  EXPECT_EQ(5, ex);
  // A member added by reference keeps the deep type; deleting the struct frees all of it.
  DDS_TypeCode *s = DDS_TypeCodeFactory_create_struct_tc(F(), "Holder", nullptr, &ex);
  // From here on the chain belongs to the struct, and deep must not be deleted separately. The
  // limit does not stand in the way, since nothing is copied.
  ASSERT_EQ(0, DDS_TypeCode_add_member_ex(s, "d", 0x7FFFFFFF, deep, DDS_MEMBER_FLAG_REQUIRED, 1, 0, -1,
                                          DDS_BOOLEAN_FALSE, &ex));
  // A member added by reference keeps the name pointer it was given, here a literal. It has to be
  // replaced by a heap string before the delete, which frees member names.
  s->_members[0]._name = DDS_String_dup("d");  // the struct owns what it frees
  DDS_TypeCodeFactory_delete_tc(F(), s, &ex);
  EXPECT_EQ(0, ex);
  EXPECT_EQ(0, heap.leaked());
  EXPECT_EQ(0, heap.refusedFrees());
  // Within the limit everything copies.
  HeapCount again;
  // Built at exactly the maximum depth, so the limit itself is still allowed; an off-by-one in the
  // depth check would make the clone below fail.
  DDS_TypeCode *shallow = nestedSequences(QEX_CDR_TYPE_CODE_MAX_DEPTH);
  DDS_TypeCode *clone = DDS_TypeCodeFactory_clone_tc(F(), shallow, &ex);
  ASSERT_NE(nullptr, clone);
  EXPECT_TRUE(equal(shallow, clone));
  DDS_TypeCodeFactory_delete_tc(F(), shallow, nullptr);
  DDS_TypeCodeFactory_delete_tc(F(), clone, nullptr);
  EXPECT_EQ(0, again.leaked());
}

TEST(TypeCodeFactoryDepth, AHundredThousandDeepTypeIsFreedWithoutRecursion) {
  HeapCount heap;
  // One stack frame per level would mean 100000 nested calls and could exhaust the stack, so
  // delete has to walk the chain in a loop. The final count shows that it reached every level.
  DDS_TypeCode *deep = nestedSequences(100000);
  ASSERT_NE(nullptr, deep);
  DDS_TypeCodeFactory_delete_tc(F(), deep, nullptr);
  EXPECT_EQ(0, heap.leaked());
}

}  // namespace
