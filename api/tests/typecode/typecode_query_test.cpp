// The field queries of type codes: one table run on the record form and on its serialized form in
// both byte orders (same answers, same exception codes), the places where the two forms differ on
// purpose (member records, optional flags, writable references), the kind tests and the
// member-record queries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/typecode/tcindex_support.h"
#include "api/tests/typecode/tcquery_support.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"

namespace {

using tcquery::Form;
using tcquery::M;
using tcquery::TypeCodes;
using tcquery::describe;
namespace b = tctest;

// The types of the table:
//   struct S { @key long id; string<8> name; short b : 3; long *p; }        (extensible)
//   @final struct F { long x; }
//   union U switch (long) { case 1: case 2: octet a; case 3: double b; default (9): string<8> c; }
//   enum Color { RED = 1, BLUE = 5 }
//   valuetype B { public short x; };  truncatable valuetype V : B { private long v; public long w; }
//   sparse Sp { s: 5 long, 6 double }
//   sequence<double,3>, long[3][4], string<8>, wstring<unbounded>, typedef long Al, typedef S AlS
class QueryTable : public ::testing::Test {
 protected:
  // The order of members in each braced list fixes the indexes used all over these tests: in S, id
  // is 0, name 1, b 2 and p 3, so index 4 is the first one out of range. Adding or moving a member
  // here changes expected values in several tests, not just in the table.
  void SetUp() override {
    M key{"id", &QEX_CDR_LONG_TYPE_CODE};
    // Replaces the flags a member starts with. The table reads 1 for this member and 2 for name,
    // which keeps its starting flags; is_member_required still answers 1 for both, so a key counts
    // as required without the second bit.
    key.flags = DDS_MEMBER_FLAG_KEY;
    M bits{"b", &QEX_CDR_SHORT_TYPE_CODE};
    // Only this member has a width. The table expects 3 for it and -1 for id, so -1 with code 0
    // means "not a bitfield" and is not a failure.
    bits.bits = 3;
    M pointer{"p", &QEX_CDR_LONG_TYPE_CODE};
    pointer.isPointer = 1;
    tcs.add("S", b::structOf("S", {key, {"name", b::stringOf(8)}, bits, pointer}));
    // F differs from S in its flag: with none given, S answers extensibility 1, while the final
    // flag makes F answer 0. SetExtensibilityKindWritesTheTwoBits starts from this final state.
    tcs.add("F", b::structOf("F", {{"x", &QEX_CDR_LONG_TYPE_CODE}}, DDS_TYPECODE_FLAG_FINAL));
    M a{"a", &QEX_CDR_OCTET_TYPE_CODE};
    // Two labels on one member make this the case where labels sit in the _labels array. The other
    // two members have a single label, which WritableReferencesAddressTheRecordFields finds in
    // _label instead.
    a.labels = {1, 2};
    M bm{"b", &QEX_CDR_DOUBLE_TYPE_CODE};
    bm.labels = {3};
    M c{"c", b::stringOf(8)};
    c.labels = {9};
    // The 2 is the default index and points at c. The default member still carries a label of its
    // own, so its label count is 1 and its label 0 reads 9.
    tcs.add("U", b::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, 2, {a, bm, c}));
    // The lookup name E and the type's own name Color differ, so the name query shows that it
    // reads the type code and not the key used by this fixture.
    tcs.add("E", b::enumOf("Color", {{"RED", 1}, {"BLUE", 5}}));
    M x{"x", &QEX_CDR_SHORT_TYPE_CODE};
    // B is not added under a name of its own; it is reached only as the base of V, where
    // concrete_base_type describes it as tk22:B.
    QEXCdrTypeCode *base = b::valueOf("B", nullptr, DDS_VALUE_MODIFIER_NONE, {x});
    M v{"v", &QEX_CDR_LONG_TYPE_CODE};
    // Private reads back as 0 and public as 1. Since v is index 0 of V and w is index 1, the
    // visibility rows also show that member indexes of V leave out the inherited x.
    v.visibility = DDS_VISIBILITY_PRIVATE;
    M w{"w", &QEX_CDR_LONG_TYPE_CODE};
    // The last argument, 1, matches the single member of the base. The table expects id 2 for w at
    // index 1, one above its index.
    tcs.add("V", b::valueOf("V", base, DDS_VALUE_MODIFIER_TRUNCATABLE, {v, w}, 1));
    // One member with two representations: id 5 as a long and id 6 as a double. So member_count is
    // 1 while representation_count is 2, and representation indexes 0 and 1 are valid where a
    // struct member has only 0.
    tcs.add("Sp", tcquery::sparseOf("Sp", {{"s", {{5, &QEX_CDR_LONG_TYPE_CODE}, {6, &QEX_CDR_DOUBLE_TYPE_CODE}}}}),
            true);
    tcs.add("Seq", b::sequenceOf(&QEX_CDR_DOUBLE_TYPE_CODE, 3));
    // For an array, length answers the first dimension, 3, and element_count the product, 3 * 4 =
    // 12.
    tcs.add("Arr", b::arrayOf(&QEX_CDR_LONG_TYPE_CODE, {3, 4}));
    tcs.add("Str", b::stringOf(8));
    // An unbounded string has no special answer: its length query returns this bound as it stands,
    // 2147483647.
    tcs.add("WStr", b::stringOf(0x7FFFFFFF, true));
    tcs.add("Al", b::aliasOf("Al", &QEX_CDR_LONG_TYPE_CODE));
    // AlS needs a keyed struct of its own behind the alias. The is_keyed row for AlS expects 1, so
    // that query looks through the alias, while content_type stops at the struct itself, tk10:K.
    M key2{"id", &QEX_CDR_LONG_TYPE_CODE};
    key2.flags = DDS_MEMBER_FLAG_KEY;
    tcs.add("AlS", b::aliasOf("AlS", b::structOf("K", {key2})));
    // The table asks for this one in all three forms too, and expects a long each time, so the
    // lookup must still give a usable type code when a serialized form is requested.
    tcs.addRecordOnly("Long", &QEX_CDR_LONG_TYPE_CODE);
  }

  // googletest builds a new fixture object for each TEST_F, so tests that patch these records,
  // such as the ones writing through references, cannot disturb the table or each other.
  TypeCodes tcs;
};

using Call = std::function<std::string(const DDS_TypeCode *, DDS_ExceptionCode_t *)>;
// One row: a query bound to its indexes, the type it is asked about, and the answer and code
// wanted. The form is not part of the row, which is what forces the same answers on all three
// forms.
struct Case {
  // The name to look up in tcs. SetUp adds nothing called "null"; the rows using it expect code 3,
  // the one that a null type code gives.
  const char *tc;
  const char *what;
  Call call;
  // Answers are compared as text so that counts, names and type codes fit one table. A type code
  // appears as "tk" and its kind, with ":name" where it has one, as in tk10:K; a null pointer
  // appears as "null".
  std::string expected;
  // 0 is success, 3 a null type code, 5 a bad type code, 6 a kind that does not answer the query
  // and 7 an index out of range. The writable references add 8 for the immutable serialized form.
  DDS_ExceptionCode_t code;
};

// Takes the widest signed type, so that both an unsigned 32-bit value and a -1 print unchanged.
std::string n(long long v) { return std::to_string(v); }

// Runs the whole table once per form. A new row needs no work per form, but it belongs here only
// if the record and the serialized bytes are meant to agree; intended differences have tests of
// their own below.
TEST_F(QueryTable, SameAnswersAndCodesOnRecordAndSerializedForms) {
  using T = const DDS_TypeCode *;
  using X = DDS_ExceptionCode_t *;
  // Failure values differ between queries, so the rows pin them down. Most numeric queries give 0
  // and pointers give null, but representation_id gives 2147483647 for a null or wrong kind and 0
  // for a bad index, and extensibility_kind gives 1. Kind is judged before index: member_name 0 of
  // Seq gives 6, not 7.
  const std::vector<Case> cases = {
      // kind, name, counts
      {"S", "kind", [](T t, X e) { return n(DDS_TypeCode_kind(t, e)); }, "10", 0},
      {"Long", "kind", [](T t, X e) { return n(DDS_TypeCode_kind(t, e)); }, "2", 0},
      {"null", "kind", [](T t, X e) { return n(DDS_TypeCode_kind(t, e)); }, "0", 3},
      {"S", "name", [](T t, X e) { return describe(DDS_TypeCode_name(t, e)); }, "S", 0},
      {"E", "name", [](T t, X e) { return describe(DDS_TypeCode_name(t, e)); }, "Color", 0},
      {"Al", "name", [](T t, X e) { return describe(DDS_TypeCode_name(t, e)); }, "Al", 0},
      {"Seq", "name", [](T t, X e) { return describe(DDS_TypeCode_name(t, e)); }, "null", 6},
      {"null", "name", [](T t, X e) { return describe(DDS_TypeCode_name(t, e)); }, "null", 3},
      {"S", "member_count", [](T t, X e) { return n(DDS_TypeCode_member_count(t, e)); }, "4", 0},
      {"E", "member_count", [](T t, X e) { return n(DDS_TypeCode_member_count(t, e)); }, "2", 0},
      {"U", "member_count", [](T t, X e) { return n(DDS_TypeCode_member_count(t, e)); }, "3", 0},
      {"Sp", "member_count", [](T t, X e) { return n(DDS_TypeCode_member_count(t, e)); }, "1", 0},
      {"Seq", "member_count", [](T t, X e) { return n(DDS_TypeCode_member_count(t, e)); }, "0", 6},
      // member names and flags
      {"S", "member_name 0", [](T t, X e) { return describe(DDS_TypeCode_member_name(t, 0, e)); }, "id", 0},
      {"S", "member_name 4", [](T t, X e) { return describe(DDS_TypeCode_member_name(t, 4, e)); }, "null", 7},
      {"S", "member_name 2^32-1", [](T t, X e) { return describe(DDS_TypeCode_member_name(t, 0xFFFFFFFFu, e)); },
       "null", 7},
      {"E", "member_name 1", [](T t, X e) { return describe(DDS_TypeCode_member_name(t, 1, e)); }, "BLUE", 0},
      {"U", "member_name 2", [](T t, X e) { return describe(DDS_TypeCode_member_name(t, 2, e)); }, "c", 0},
      {"Sp", "member_name 0", [](T t, X e) { return describe(DDS_TypeCode_member_name(t, 0, e)); }, "s", 0},
      {"Seq", "member_name 0", [](T t, X e) { return describe(DDS_TypeCode_member_name(t, 0, e)); }, "null", 6},
      {"S", "get_member_flags 0", [](T t, X e) { return n(DDS_TypeCode_get_member_flags(t, 0, e)); }, "1", 0},
      {"S", "get_member_flags 1", [](T t, X e) { return n(DDS_TypeCode_get_member_flags(t, 1, e)); }, "2", 0},
      {"U", "get_member_flags 0", [](T t, X e) { return n(DDS_TypeCode_get_member_flags(t, 0, e)); }, "0", 0},
      {"E", "get_member_flags 0", [](T t, X e) { return n(DDS_TypeCode_get_member_flags(t, 0, e)); }, "0", 6},
      {"S", "get_member_flags 9", [](T t, X e) { return n(DDS_TypeCode_get_member_flags(t, 9, e)); }, "0", 7},
      {"S", "is_member_key 0", [](T t, X e) { return n(DDS_TypeCode_is_member_key(t, 0, e)); }, "1", 0},
      {"S", "is_member_key 1", [](T t, X e) { return n(DDS_TypeCode_is_member_key(t, 1, e)); }, "0", 0},
      {"U", "is_member_key 0", [](T t, X e) { return n(DDS_TypeCode_is_member_key(t, 0, e)); }, "0", 0},
      {"S", "is_member_required 0", [](T t, X e) { return n(DDS_TypeCode_is_member_required(t, 0, e)); }, "1", 0},
      {"S", "is_member_required 1", [](T t, X e) { return n(DDS_TypeCode_is_member_required(t, 1, e)); }, "1", 0},
      {"U", "is_member_required 1", [](T t, X e) { return n(DDS_TypeCode_is_member_required(t, 1, e)); }, "0", 0},
      {"Seq", "is_member_required 0", [](T t, X e) { return n(DDS_TypeCode_is_member_required(t, 0, e)); }, "0",
       6},
      {"S", "member_visibility 0", [](T t, X e) { return n(DDS_TypeCode_member_visibility(t, 0, e)); }, "1", 0},
      {"V", "member_visibility 0", [](T t, X e) { return n(DDS_TypeCode_member_visibility(t, 0, e)); }, "0", 0},
      {"V", "member_visibility 1", [](T t, X e) { return n(DDS_TypeCode_member_visibility(t, 1, e)); }, "1", 0},
      {"U", "member_visibility 0", [](T t, X e) { return n(DDS_TypeCode_member_visibility(t, 0, e)); }, "0", 6},
      {"E", "member_ordinal 1", [](T t, X e) { return n(DDS_TypeCode_member_ordinal(t, 1, e)); }, "5", 0},
      {"S", "member_ordinal 0", [](T t, X e) { return n(DDS_TypeCode_member_ordinal(t, 0, e)); }, "0", 6},
      // union labels
      {"U", "member_label_count 0", [](T t, X e) { return n(DDS_TypeCode_member_label_count(t, 0, e)); }, "2", 0},
      {"U", "member_label_count 2", [](T t, X e) { return n(DDS_TypeCode_member_label_count(t, 2, e)); }, "1", 0},
      {"U", "member_label_count 3", [](T t, X e) { return n(DDS_TypeCode_member_label_count(t, 3, e)); }, "0", 7},
      {"S", "member_label_count 0", [](T t, X e) { return n(DDS_TypeCode_member_label_count(t, 0, e)); }, "0", 6},
      {"U", "member_label 0 1", [](T t, X e) { return n(DDS_TypeCode_member_label(t, 0, 1, e)); }, "2", 0},
      {"U", "member_label 2 0", [](T t, X e) { return n(DDS_TypeCode_member_label(t, 2, 0, e)); }, "9", 0},
      {"U", "member_label 0 2", [](T t, X e) { return n(DDS_TypeCode_member_label(t, 0, 2, e)); }, "0", 7},
      {"U", "member_label 3 0", [](T t, X e) { return n(DDS_TypeCode_member_label(t, 3, 0, e)); }, "0", 7},
      // representations
      {"S", "representation_count 0",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_count(t, 0, e)); }, "1", 0},
      {"U", "representation_count 0",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_count(t, 0, e)); }, "1", 0},
      {"Sp", "representation_count 0",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_count(t, 0, e)); }, "2", 0},
      {"E", "representation_count 0",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_count(t, 0, e)); }, "0", 6},
      {"S", "representation_id 1 0",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_id(t, 1, 0, e)); }, "1", 0},
      {"S", "representation_id 0 1",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_id(t, 0, 1, e)); }, "0", 7},
      {"S", "representation_id 4 0",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_id(t, 4, 0, e)); }, "0", 7},
      {"null", "representation_id 0 0",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_id(t, 0, 0, e)); }, "2147483647", 3},
      {"E", "representation_id 0 0",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_id(t, 0, 0, e)); }, "2147483647", 6},
      {"Sp", "representation_id 0 0",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_id(t, 0, 0, e)); }, "5", 0},
      {"Sp", "representation_id 0 1",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_id(t, 0, 1, e)); }, "6", 0},
      {"Sp", "representation_id 0 2",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_id(t, 0, 2, e)); }, "0", 7},
      {"U", "member_id 2", [](T t, X e) { return n(DDS_TypeCode_member_id(t, 2, e)); }, "3", 0},
      {"V", "member_id 1", [](T t, X e) { return n(DDS_TypeCode_member_id(t, 1, e)); }, "2", 0},
      {"S", "representation_type 1 0",
       [](T t, X e) { return describe(DDS_TypeCode_member_representation_type(t, 1, 0, e)); }, "tk13", 0},
      {"S", "representation_type 0 1",
       [](T t, X e) { return describe(DDS_TypeCode_member_representation_type(t, 0, 1, e)); }, "null", 7},
      {"Sp", "representation_type 0 1",
       [](T t, X e) { return describe(DDS_TypeCode_member_representation_type(t, 0, 1, e)); }, "tk6", 0},
      {"U", "member_type 1", [](T t, X e) { return describe(DDS_TypeCode_member_type(t, 1, e)); }, "tk6", 0},
      {"Sp", "member_type 0", [](T t, X e) { return describe(DDS_TypeCode_member_type(t, 0, e)); }, "tk2", 0},
      {"E", "member_type 0", [](T t, X e) { return describe(DDS_TypeCode_member_type(t, 0, e)); }, "null", 6},
      {"S", "member_bitfield_bits 2", [](T t, X e) { return n(DDS_TypeCode_member_bitfield_bits(t, 2, e)); }, "3",
       0},
      {"S", "member_bitfield_bits 0", [](T t, X e) { return n(DDS_TypeCode_member_bitfield_bits(t, 0, e)); }, "-1",
       0},
      {"U", "member_bitfield_bits 0", [](T t, X e) { return n(DDS_TypeCode_member_bitfield_bits(t, 0, e)); }, "0",
       5},
      {"Sp", "representation_bitfield_bits 0 1",
       [](T t, X e) { return n(DDS_TypeCode_member_representation_bitfield_bits(t, 0, 1, e)); }, "-1", 0},
      {"S", "is_member_bitfield 2", [](T t, X e) { return n(DDS_TypeCode_is_member_bitfield(t, 2, e)); }, "1", 0},
      {"S", "is_member_bitfield 0", [](T t, X e) { return n(DDS_TypeCode_is_member_bitfield(t, 0, e)); }, "0", 0},
      {"U", "is_member_bitfield 0", [](T t, X e) { return n(DDS_TypeCode_is_member_bitfield(t, 0, e)); }, "0", 5},
      {"Sp", "is_member_representation_bitfield 0 1",
       [](T t, X e) { return n(DDS_TypeCode_is_member_representation_bitfield(t, 0, 1, e)); }, "0", 0},
      {"S", "is_member_pointer 3", [](T t, X e) { return n(DDS_TypeCode_is_member_pointer(t, 3, e)); }, "1", 0},
      {"S", "is_member_pointer 0", [](T t, X e) { return n(DDS_TypeCode_is_member_pointer(t, 0, e)); }, "0", 0},
      {"U", "is_member_pointer 0", [](T t, X e) { return n(DDS_TypeCode_is_member_pointer(t, 0, e)); }, "0", 0},
      {"Sp", "is_member_representation_pointer 0 1",
       [](T t, X e) { return n(DDS_TypeCode_is_member_representation_pointer(t, 0, 1, e)); }, "0", 0},
      // bounds, contents, bases, unions, arrays
      {"Str", "length", [](T t, X e) { return n(DDS_TypeCode_length(t, e)); }, "8", 0},
      {"WStr", "length", [](T t, X e) { return n(DDS_TypeCode_length(t, e)); }, "2147483647", 0},
      {"Seq", "length", [](T t, X e) { return n(DDS_TypeCode_length(t, e)); }, "3", 0},
      {"Arr", "length", [](T t, X e) { return n(DDS_TypeCode_length(t, e)); }, "3", 0},
      {"S", "length", [](T t, X e) { return n(DDS_TypeCode_length(t, e)); }, "0", 6},
      {"Seq", "content_type", [](T t, X e) { return describe(DDS_TypeCode_content_type(t, e)); }, "tk6", 0},
      {"Arr", "content_type", [](T t, X e) { return describe(DDS_TypeCode_content_type(t, e)); }, "tk2", 0},
      {"AlS", "content_type", [](T t, X e) { return describe(DDS_TypeCode_content_type(t, e)); }, "tk10:K", 0},
      {"S", "content_type", [](T t, X e) { return describe(DDS_TypeCode_content_type(t, e)); }, "null", 6},
      {"V", "concrete_base_type", [](T t, X e) { return describe(DDS_TypeCode_concrete_base_type(t, e)); },
       "tk22:B", 0},
      {"S", "concrete_base_type", [](T t, X e) { return describe(DDS_TypeCode_concrete_base_type(t, e)); }, "null",
       0},
      {"Sp", "concrete_base_type", [](T t, X e) { return describe(DDS_TypeCode_concrete_base_type(t, e)); },
       "null", 0},
      {"U", "concrete_base_type", [](T t, X e) { return describe(DDS_TypeCode_concrete_base_type(t, e)); }, "null",
       6},
      {"U", "discriminator_type", [](T t, X e) { return describe(DDS_TypeCode_discriminator_type(t, e)); }, "tk2",
       0},
      {"S", "discriminator_type", [](T t, X e) { return describe(DDS_TypeCode_discriminator_type(t, e)); }, "null",
       6},
      {"U", "default_index", [](T t, X e) { return n(DDS_TypeCode_default_index(t, e)); }, "2", 0},
      {"S", "default_index", [](T t, X e) { return n(DDS_TypeCode_default_index(t, e)); }, "0", 6},
      {"Arr", "array_dimension_count", [](T t, X e) { return n(DDS_TypeCode_array_dimension_count(t, e)); }, "2",
       0},
      {"Seq", "array_dimension_count", [](T t, X e) { return n(DDS_TypeCode_array_dimension_count(t, e)); }, "0",
       6},
      {"Arr", "array_dimension 1", [](T t, X e) { return n(DDS_TypeCode_array_dimension(t, 1, e)); }, "4", 0},
      {"Arr", "array_dimension 2", [](T t, X e) { return n(DDS_TypeCode_array_dimension(t, 2, e)); }, "0", 7},
      {"Arr", "element_count", [](T t, X e) { return n(DDS_TypeCode_element_count(t, e)); }, "12", 0},
      {"Seq", "element_count", [](T t, X e) { return n(DDS_TypeCode_element_count(t, e)); }, "0", 6},
      {"V", "type_modifier", [](T t, X e) { return n(DDS_TypeCode_type_modifier(t, e)); }, "3", 0},
      {"S", "type_modifier", [](T t, X e) { return n(DDS_TypeCode_type_modifier(t, e)); }, "0", 0},
      {"U", "type_modifier", [](T t, X e) { return n(DDS_TypeCode_type_modifier(t, e)); }, "0", 6},
      {"Al", "is_alias_pointer", [](T t, X e) { return n(DDS_TypeCode_is_alias_pointer(t, e)); }, "0", 0},
      {"S", "is_alias_pointer", [](T t, X e) { return n(DDS_TypeCode_is_alias_pointer(t, e)); }, "0", 6},
      {"S", "is_keyed", [](T t, X e) { return n(DDS_TypeCode_is_keyed(t, e)); }, "1", 0},
      {"AlS", "is_keyed", [](T t, X e) { return n(DDS_TypeCode_is_keyed(t, e)); }, "1", 0},
      {"V", "is_keyed", [](T t, X e) { return n(DDS_TypeCode_is_keyed(t, e)); }, "0", 0},
      {"U", "is_keyed", [](T t, X e) { return n(DDS_TypeCode_is_keyed(t, e)); }, "0", 6},
      {"null", "is_keyed", [](T t, X e) { return n(DDS_TypeCode_is_keyed(t, e)); }, "0", 3},
      // extensibility: any kind, failure value extensible
      {"S", "extensibility_kind", [](T t, X e) { return n(DDS_TypeCode_extensibility_kind(t, e)); }, "1", 0},
      {"F", "extensibility_kind", [](T t, X e) { return n(DDS_TypeCode_extensibility_kind(t, e)); }, "0", 0},
      {"Seq", "extensibility_kind", [](T t, X e) { return n(DDS_TypeCode_extensibility_kind(t, e)); }, "2", 0},
      {"Sp", "extensibility_kind", [](T t, X e) { return n(DDS_TypeCode_extensibility_kind(t, e)); }, "2", 0},
      {"Al", "extensibility_kind", [](T t, X e) { return n(DDS_TypeCode_extensibility_kind(t, e)); }, "0", 0},
      {"Long", "extensibility_kind", [](T t, X e) { return n(DDS_TypeCode_extensibility_kind(t, e)); }, "0", 0},
      {"null", "extensibility_kind", [](T t, X e) { return n(DDS_TypeCode_extensibility_kind(t, e)); }, "1", 3},
  };
  // The core logs its refusal of a union member's bit count.
  korvane::test::ApiLogCapture log;
  // The record comes first and sets the reference; the two serialized forms then have to match it,
  // one of them in a byte order foreign to the host, whichever that is.
  for (Form form : {Form::RECORD, Form::SERIALIZED_LE, Form::SERIALIZED_BE}) {
    for (const Case &c : cases) {
      // The lambdas carry no name, so without this trace a failed comparison would not tell which
      // row or which form it came from.
      SCOPED_TRACE(std::string(tcquery::formName(form)) + ": " + c.what + " of " + c.tc);
      const DDS_TypeCode *tc = tcs.get(c.tc, form);
      // 99 is none of the expected codes. A query that succeeds has to write 0 itself; one that
      // left the code untouched would be caught here.
      DDS_ExceptionCode_t ex = 99;
      // EXPECT and not ASSERT, so one wrong row does not hide the rows and forms after it.
      EXPECT_EQ(c.expected, c.call(tc, &ex));
      EXPECT_EQ(c.code, ex);
      // Without an exception code the same answer comes back.
      EXPECT_EQ(c.expected, c.call(tc, nullptr));
    }
  }
}

// The field queries never log; only a core read that refuses (a union member's bit count) does.
TEST_F(QueryTable, FailingChecksDoNotLog) {
  // Has to exist before the first query, since the test judges what was logged from here to its
  // end.
  korvane::test::ApiLogCapture log;
  for (Form form : {Form::RECORD, Form::SERIALIZED_LE}) {
    // The codes are collected but not compared, as the table covers such failures. The calls below
    // cover three causes: an index out of range (member 9 of 4, label 5 of 2, dimension 7 of 2), a
    // kind that does not answer (length of a struct, member type of an enum) and a null type code.
    DDS_ExceptionCode_t ex = 0;
    DDS_TypeCode_member_name(tcs.get("S", form), 9, &ex);
    DDS_TypeCode_length(tcs.get("S", form), &ex);
    DDS_TypeCode_member_type(tcs.get("E", form), 0, &ex);
    DDS_TypeCode_member_label(tcs.get("U", form), 0, 5, &ex);
    DDS_TypeCode_array_dimension(tcs.get("Arr", form), 7, &ex);
    DDS_TypeCode_kind(nullptr, &ex);
  }
  // Prints the captured text on failure, which shows the query that logged.
  EXPECT_TRUE(log.all().empty()) << log.text();
}

TEST_F(QueryTable, MemberRecordsExistOnlyInTheRecordForm) {
  DDS_ExceptionCode_t ex = 99;
  // Index 3 is p, the last member of S, so this is also the upper edge of the valid range.
  const DDS_TypeCodeMember *member = DDS_TypeCode_get_member(tcs.get("S", Form::RECORD), 3, &ex);
  ASSERT_NE(nullptr, member);
  EXPECT_EQ(0, ex);
  // Compares addresses: the result points into the record's own member array and is no copy. It is
  // therefore valid only as long as that record, and a change to the record shows through it.
  EXPECT_EQ(&tcs.record("S")->_members[3], member);
  // Index and kind are fine here, so the 5 comes from the form alone: the serialized bytes hold no
  // member record to point at.
  EXPECT_EQ(nullptr, DDS_TypeCode_get_member(tcs.get("S", Form::SERIALIZED_LE), 3, &ex));
  EXPECT_EQ(5, ex);
  // The same codes in both forms show the order of the checks. For serialized bytes a sparse type
  // still gives 6 and index 4 still gives 7, not the 5 seen above, so kind and index are judged
  // before the form.
  for (Form form : {Form::RECORD, Form::SERIALIZED_BE}) {
    EXPECT_EQ(nullptr, DDS_TypeCode_get_member(tcs.get("Sp", form), 0, &ex));
    EXPECT_EQ(6, ex);
    EXPECT_EQ(nullptr, DDS_TypeCode_get_member(tcs.get("S", form), 4, &ex));
    EXPECT_EQ(7, ex);
    EXPECT_EQ(nullptr, DDS_TypeCode_get_member(nullptr, 0, &ex));
    EXPECT_EQ(3, ex);
  }
  // Enum members have records as well, although member_type refuses an enum with 6.
  ASSERT_NE(nullptr, DDS_TypeCode_get_member(tcs.get("E", Form::RECORD), 1, &ex));
  EXPECT_EQ(0, ex);
}

// The serialized form carries only the key bit: a struct member that is neither key nor required
// in the record reads back as required.
TEST(QueryForms, OptionalMemberReadsBackRequiredFromTheSerializedForm) {
  M optional{"o", &QEX_CDR_LONG_TYPE_CODE};
  // Clears the required bit that a member has from the start, which leaves it neither key nor
  // required. That is the one combination the key bit alone cannot express.
  optional.flags = 0;
  TypeCodes tcs;
  tcs.add("O", b::structOf("O", {optional}));
  DDS_ExceptionCode_t ex = 99;
  // The record hands back its flags word as stored, so 0 with code 0 is a real answer and not a
  // failure value.
  EXPECT_EQ(0, DDS_TypeCode_get_member_flags(tcs.get("O", Form::RECORD), 0, &ex));
  EXPECT_FALSE(DDS_TypeCode_is_member_required(tcs.get("O", Form::RECORD), 0, &ex));
  EXPECT_EQ(0, ex);
  EXPECT_EQ(DDS_MEMBER_FLAG_REQUIRED, DDS_TypeCode_get_member_flags(tcs.get("O", Form::SERIALIZED_LE), 0, &ex));
  EXPECT_TRUE(DDS_TypeCode_is_member_required(tcs.get("O", Form::SERIALIZED_LE), 0, &ex));
  EXPECT_EQ(0, ex);
}

// A default index beyond the members (only a peer's type code or a patched record can carry one)
// is no index to use: a bad type code, and -1 rather than a member.
TEST(QueryForms, DefaultIndexBeyondTheMembersIsABadTypeCode) {
  M a{"a", &QEX_CDR_OCTET_TYPE_CODE};
  a.labels = {1};
  M c{"c", &QEX_CDR_LONG_TYPE_CODE};
  c.labels = {2};
  // Three ways to be invalid with two members: far beyond the end, exactly the member count (the
  // first index past the end), and below the -1 that stands for no default.
  for (int32_t index : {7, 2, -2}) {
    SCOPED_TRACE(index);
    // A new set in each round, so that the name U refers to the union with this round's index.
    TypeCodes tcs;
    tcs.add("U", b::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, index, {a, c}));
    for (Form form : {Form::RECORD, Form::SERIALIZED_LE, Form::SERIALIZED_BE}) {
      DDS_ExceptionCode_t ex = 0;
      // -1 is also the answer of a union without a default, so the value alone cannot tell the two
      // apart. Only the code does: 5 here, 0 in the loop below.
      EXPECT_EQ(-1, DDS_TypeCode_default_index(tcs.get("U", form), &ex)) << tcquery::formName(form);
      EXPECT_EQ(5, ex) << tcquery::formName(form);
    }
  }
  // The whole valid range for two members: -1 for no default, then the first and the last member.
  // Together with 2 and -2 above, this pins both edges of the check.
  for (int32_t index : {-1, 0, 1}) {
    TypeCodes tcs;
    tcs.add("U", b::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, index, {a, c}));
    DDS_ExceptionCode_t ex = 99;
    EXPECT_EQ(index, DDS_TypeCode_default_index(tcs.get("U", Form::SERIALIZED_LE), &ex));
    EXPECT_EQ(0, ex);
  }
}

// The product of the dimensions is taken in 64 bits; one beyond 32 bits saturates with a bad type
// code instead of wrapping to a small count.
TEST(QueryForms, ElementCountThatDoesNotFitSaturates) {
  TypeCodes tcs;
  // 65536 * 65536 is 4294967296, one more than 32 bits can hold. Cut to 32 bits it would be 0, the
  // same as an empty array.
  tcs.add("Big", b::arrayOf(&QEX_CDR_OCTET_TYPE_CODE, {65536, 65536}));
  // 0x10000 * 0xFFFF is 0xFFFF0000, or 4294901760, which still fits. It shows that large products
  // are not refused merely for their size.
  tcs.add("Wide", b::arrayOf(&QEX_CDR_OCTET_TYPE_CODE, {0x10000, 0xFFFF}));
  // A zero dimension makes the product 0, and that is a plain answer with code 0, not an error.
  tcs.add("Empty", b::arrayOf(&QEX_CDR_OCTET_TYPE_CODE, {2, 0, 5}));
  for (Form form : {Form::RECORD, Form::SERIALIZED_BE}) {
    DDS_ExceptionCode_t ex = 0;
    // The code has to be checked along with the value, because 0xFFFFFFFF can also be a true
    // product: 65535 * 65537 gives exactly that.
    EXPECT_EQ(0xFFFFFFFFu, DDS_TypeCode_element_count(tcs.get("Big", form), &ex));
    EXPECT_EQ(5, ex);
    EXPECT_EQ(0xFFFF0000u, DDS_TypeCode_element_count(tcs.get("Wide", form), &ex));
    EXPECT_EQ(0, ex);
    EXPECT_EQ(0u, DDS_TypeCode_element_count(tcs.get("Empty", form), &ex));
    EXPECT_EQ(0, ex);
  }
}

TEST(KindTests, ClassesAndPrimitiveIndexes) {
  // What the three kind functions should say of one kind. In these rows no kind is both an
  // aggregation and a primitive, and strings, sequences, arrays and aliases are neither.
  struct Row {
    DDS_TCKind kind;
    bool aggregation;
    bool primitive;
    // 0xFFFF means that the kind has no primitive index; it goes with each row whose primitive
    // column is false.
    DDS_UnsignedShort index;
  };
  // The 14 primitive rows use the indexes 0 to 13 once each, so the index can address a dense
  // table. It is not the kind number: a long is kind 2 but index 5. Enums count as primitives,
  // with index 13. The last two rows cast numbers without a named constant and must land in the
  // plain "neither" case.
  const Row rows[] = {
      {DDS_TK_NULL, false, false, 0xFFFF},       {DDS_TK_SHORT, false, true, 3},
      {DDS_TK_LONG, false, true, 5},             {DDS_TK_USHORT, false, true, 4},
      {DDS_TK_ULONG, false, true, 6},            {DDS_TK_FLOAT, false, true, 9},
      {DDS_TK_DOUBLE, false, true, 10},          {DDS_TK_BOOLEAN, false, true, 12},
      {DDS_TK_CHAR, false, true, 0},             {DDS_TK_OCTET, false, true, 2},
      {DDS_TK_STRUCT, true, false, 0xFFFF},      {DDS_TK_UNION, true, false, 0xFFFF},
      {DDS_TK_ENUM, false, true, 13},            {DDS_TK_STRING, false, false, 0xFFFF},
      {DDS_TK_SEQUENCE, false, false, 0xFFFF},   {DDS_TK_ARRAY, false, false, 0xFFFF},
      {DDS_TK_ALIAS, false, false, 0xFFFF},      {DDS_TK_LONGLONG, false, true, 7},
      {DDS_TK_ULONGLONG, false, true, 8},        {DDS_TK_LONGDOUBLE, false, true, 11},
      {DDS_TK_WCHAR, false, true, 1},            {DDS_TK_WSTRING, false, false, 0xFFFF},
      {DDS_TK_VALUE, true, false, 0xFFFF},       {DDS_TK_SPARSE, true, false, 0xFFFF},
      {DDS_TK_RAW_BYTES, false, false, 0xFFFF},  {DDS_TK_RAW_BYTES_KEYED, false, false, 0xFFFF},
      {static_cast<DDS_TCKind>(24), false, false, 0xFFFF},
      {static_cast<DDS_TCKind>(0xFFFFFFFFu), false, false, 0xFFFF},
  };
  for (const Row &r : rows) {
    // Traces the kind as a number, since the last rows have no name to show.
    SCOPED_TRACE(static_cast<uint32_t>(r.kind));
    // The functions return a DDS boolean; comparing with 0 turns it into a bool that can be
    // matched with the row.
    EXPECT_EQ(r.aggregation, DDS_TCKind_is_aggregation(r.kind) != 0);
    EXPECT_EQ(r.primitive, DDS_TCKind_is_primitive(r.kind) != 0);
    EXPECT_EQ(r.index, DDS_TCKind_to_primitive_index(r.kind));
  }
}

TEST_F(QueryTable, MemberRecordQueries) {
  DDS_ExceptionCode_t ex = 0;
  const DDS_TypeCodeMember *key = DDS_TypeCode_get_member(tcs.record("S"), 0, &ex);
  const DDS_TypeCodeMember *bits = DDS_TypeCode_get_member(tcs.record("S"), 2, &ex);
  const DDS_TypeCodeMember *pointer = DDS_TypeCode_get_member(tcs.record("S"), 3, &ex);
  // The queries below refuse a null record, so a failed lookup has to stop the test here;
  // otherwise it would show up as a run of misleading failures.
  ASSERT_TRUE(key != nullptr && bits != nullptr && pointer != nullptr);
  ex = 99;
  EXPECT_STREQ("id", DDS_TypeCodeMember_get_name(key, &ex));
  EXPECT_EQ(0, ex);
  EXPECT_EQ(&QEX_CDR_LONG_TYPE_CODE, DDS_TypeCodeMember_get_type(key, &ex));
  // For a struct member the id equals the index, so b at index 2 has id 2.
  EXPECT_EQ(2, DDS_TypeCodeMember_get_id(bits, &ex));
  EXPECT_TRUE(DDS_TypeCodeMember_is_key(key, &ex));
  EXPECT_FALSE(DDS_TypeCodeMember_is_key(bits, &ex));
  // key has the key flag without the required bit, and bits has it the other way round. Both count
  // as required, which is the same rule as in the type code's own is_member_required.
  EXPECT_TRUE(DDS_TypeCodeMember_is_required(key, &ex));
  EXPECT_TRUE(DDS_TypeCodeMember_is_required(bits, &ex));
  EXPECT_TRUE(DDS_TypeCodeMember_is_bitfield(bits, &ex));
  EXPECT_FALSE(DDS_TypeCodeMember_is_bitfield(key, &ex));
  EXPECT_TRUE(DDS_TypeCodeMember_is_pointer(pointer, &ex));
  EXPECT_FALSE(DDS_TypeCodeMember_is_pointer(key, &ex));
  EXPECT_EQ(0, ex);

  // A member of a struct is its own representation 0, whatever count its record keeps.
  tcs.record("S")->_members[1]._representationCount = 0;
  // The record now claims no representations at all, yet the count stays 1 and the id is still
  // found. The line after these checks puts the field back to 1.
  EXPECT_EQ(1, DDS_TypeCode_member_representation_count(tcs.record("S"), 1, &ex));
  EXPECT_EQ(1, DDS_TypeCode_member_id(tcs.record("S"), 1, &ex));
  EXPECT_EQ(0, ex);
  tcs.record("S")->_members[1]._representationCount = 1;

  // A null record is refused by the core (which logs its precondition): a bad type code.
  korvane::test::ApiLogCapture log;
  // The code goes back to 0 before each call below. Otherwise the 5 left by one call would let the
  // next pass without writing anything.
  ex = 0;
  EXPECT_EQ(nullptr, DDS_TypeCodeMember_get_name(nullptr, &ex));
  EXPECT_EQ(5, ex);
  ex = 0;
  // A null member record gives id 0 with code 5, unlike a null type code, for which the table
  // expects 2147483647 and code 3.
  EXPECT_EQ(0, DDS_TypeCodeMember_get_id(nullptr, &ex));
  EXPECT_EQ(5, ex);
  ex = 0;
  EXPECT_FALSE(DDS_TypeCodeMember_is_key(nullptr, &ex));
  EXPECT_EQ(5, ex);
  ex = 0;
  EXPECT_EQ(nullptr, DDS_TypeCodeMember_get_type(nullptr, &ex));
  EXPECT_EQ(5, ex);
}

// ---------------------------------------------------------------------------------------------
// Writable references
// ---------------------------------------------------------------------------------------------
TEST_F(QueryTable, WritableReferencesAddressTheRecordFields) {
  // First compares addresses with the record's fields, then writes through the references and
  // reads back through the ordinary queries. The order matters, as the writes change the bounds
  // and labels that SetUp gave these records.
  DDS_ExceptionCode_t ex = 99;
  QEXCdrTypeCode *v = tcs.record("V");
  // One field, _typeCode, serves three purposes: the base of a value type, the content of a
  // sequence and the discriminator of a union. The kind decides which of the three accessors
  // accepts the record.
  EXPECT_EQ(&v->_typeCode, DDS_TypeCode_concrete_base_type_refI(v, &ex));
  EXPECT_EQ(0, ex);
  QEXCdrTypeCode *seq = tcs.record("Seq");
  EXPECT_EQ(&seq->_typeCode, DDS_TypeCode_content_type_refI(seq, &ex));
  QEXCdrTypeCode *u = tcs.record("U");
  EXPECT_EQ(&u->_typeCode, DDS_TypeCode_discriminator_type_refI(u, &ex));
  QEXCdrTypeCode *str = tcs.record("Str");
  EXPECT_EQ(&str->_length, DDS_TypeCode_length_refI(str, &ex));
  QEXCdrTypeCode *arr = tcs.record("Arr");
  // With two dimensions or more, the length of an array is its dimension 0, so this reference and
  // dimension 0 are the same storage. For a string the length is the _length field.
  EXPECT_EQ(&arr->_dimensions[0], DDS_TypeCode_length_refI(arr, &ex));
  EXPECT_EQ(&arr->_dimensions[1], DDS_TypeCode_array_dimension_refI(arr, 1, &ex));
  // Two labels live in the _labels array, while the single label of member 2 is held directly in
  // _label. Code that reads the labels of a record has to handle both places.
  EXPECT_EQ(&u->_members[0]._labels[1], DDS_TypeCode_member_label_refI(u, 0, 1, &ex));
  EXPECT_EQ(&u->_members[2]._label, DDS_TypeCode_member_label_refI(u, 2, 0, &ex));
  QEXCdrTypeCode *s = tcs.record("S");
  EXPECT_EQ(&s->_members[1]._typeCode, DDS_TypeCode_member_type_refI(s, 1, &ex));
  EXPECT_EQ(0, ex);

  // What is written through them is what the queries read.
  *DDS_TypeCode_length_refI(str, &ex) = 20;
  EXPECT_EQ(20u, DDS_TypeCode_length(str, &ex));
  *DDS_TypeCode_array_dimension_refI(arr, 1, &ex) = 7;
  // The dimensions are now 3 and 7, so the count is 21: it is computed from the current dimensions
  // and not kept from when the record was built.
  EXPECT_EQ(21u, DDS_TypeCode_element_count(arr, &ex));
  *DDS_TypeCode_length_refI(arr, &ex) = 2;
  // The write replaced dimension 0, leaving an array of 2 by 7.
  EXPECT_EQ(2u, DDS_TypeCode_length(arr, &ex));
  *DDS_TypeCode_member_label_refI(u, 0, 1, &ex) = 4;
  EXPECT_EQ(4, DDS_TypeCode_member_label(u, 0, 1, &ex));
  *DDS_TypeCode_content_type_refI(seq, &ex) = &QEX_CDR_LONG_TYPE_CODE;
  // The sequence held doubles before; the query now returns the very pointer that was stored.
  EXPECT_EQ(&QEX_CDR_LONG_TYPE_CODE, DDS_TypeCode_content_type(seq, &ex));
  EXPECT_EQ(0, ex);

  // A one-dimensional array keeps its only dimension in _length and not in _dimensions, a case
  // that the two-dimensional Arr cannot show. The record is built by hand from a copy of the null
  // type code, so the shared constant stays unchanged.
  QEXCdrTypeCode one = QEX_CDR_NULL_TYPE_CODE;
  one._kind = QEX_CDR_TK_ARRAY;
  one._dimensionCount = 1;
  one._length = 6;
  // Dimension 0 and the length lead to the same field here, as they do for Arr, only in a
  // different place.
  EXPECT_EQ(&one._length, DDS_TypeCode_array_dimension_refI(&one, 0, &ex));
  EXPECT_EQ(&one._length, DDS_TypeCode_length_refI(&one, &ex));
}

// Two halves: records refuse a wrong kind or a bad index, and serialized bytes refuse even what a
// record would accept.
TEST_F(QueryTable, WritableReferencesRefuse) {
  struct Row {
    const char *what;
    // The accessors return pointers to different types. Converting them to const void * lets one
    // row type hold them all, since only null or not null matters here.
    std::function<const void *(DDS_TypeCode *, DDS_ExceptionCode_t *)> ref;
    const char *tc;
    DDS_ExceptionCode_t record;
  };
  using T = DDS_TypeCode *;
  using X = DDS_ExceptionCode_t *;
  // The rows with 6 ask a kind that lacks the field. Those with 7 use the first index past the
  // end: dimension 2 of two, label 2 of two, member 3 of three in U and member 4 of four in S.
  const std::vector<Row> rows = {
      {"concrete_base_type_refI", [](T t, X e) { return (const void *)DDS_TypeCode_concrete_base_type_refI(t, e); },
       "U", 6},
      {"content_type_refI", [](T t, X e) { return (const void *)DDS_TypeCode_content_type_refI(t, e); }, "S", 6},
      {"discriminator_type_refI",
       [](T t, X e) { return (const void *)DDS_TypeCode_discriminator_type_refI(t, e); }, "S", 6},
      {"length_refI", [](T t, X e) { return (const void *)DDS_TypeCode_length_refI(t, e); }, "E", 6},
      {"array_dimension_refI 2", [](T t, X e) { return (const void *)DDS_TypeCode_array_dimension_refI(t, 2, e); },
       "Arr", 7},
      {"member_label_refI 0 2", [](T t, X e) { return (const void *)DDS_TypeCode_member_label_refI(t, 0, 2, e); },
       "U", 7},
      {"member_label_refI 3 0", [](T t, X e) { return (const void *)DDS_TypeCode_member_label_refI(t, 3, 0, e); },
       "U", 7},
      {"member_type_refI 4", [](T t, X e) { return (const void *)DDS_TypeCode_member_type_refI(t, 4, e); }, "S", 7},
      {"member_type_refI of an enum", [](T t, X e) { return (const void *)DDS_TypeCode_member_type_refI(t, 0, e); },
       "E", 6},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    DDS_ExceptionCode_t ex = 0;
    EXPECT_EQ(nullptr, r.ref(tcs.record(r.tc), &ex));
    EXPECT_EQ(r.record, ex);
    // Each accessor is also called with null. Code 3 has to win there, even in the rows whose
    // index is out of range.
    EXPECT_EQ(nullptr, r.ref(nullptr, &ex));
    EXPECT_EQ(3, ex);
  }
  // The serialized form is immutable: every reference that its kind accepts gives 8.
  const std::vector<Row> accepted = {
      {"concrete_base_type_refI", rows[0].ref, "V", 8}, {"content_type_refI", rows[1].ref, "Seq", 8},
      {"discriminator_type_refI", rows[2].ref, "U", 8}, {"length_refI", rows[3].ref, "Str", 8},
      {"array_dimension_refI", [](T t, X e) { return (const void *)DDS_TypeCode_array_dimension_refI(t, 0, e); },
       "Arr", 8},
      {"member_label_refI", [](T t, X e) { return (const void *)DDS_TypeCode_member_label_refI(t, 0, 0, e); }, "U",
       8},
      {"member_type_refI", [](T t, X e) { return (const void *)DDS_TypeCode_member_type_refI(t, 0, e); }, "S", 8},
  };
  for (const Row &r : accepted) {
    SCOPED_TRACE(std::string(r.what) + " serialized");
    std::vector<char> &bytes = tcs.serialized(r.tc);
    // A copy, because bytes is a reference to the fixture's own buffer and would otherwise be
    // compared with itself at the end.
    const std::vector<char> before = bytes;
    DDS_ExceptionCode_t ex = 0;
    // The accessor gets the raw bytes through an ordinary type code pointer and has to recognise
    // the serialized form from their content.
    EXPECT_EQ(nullptr, r.ref(reinterpret_cast<DDS_TypeCode *>(bytes.data()), &ex));
    EXPECT_EQ(8, ex);
    // The same call on the record succeeds, which proves that kind and index were right and that
    // the 8 came from the form alone.
    EXPECT_NE(nullptr, r.ref(tcs.record(r.tc), &ex));
    EXPECT_EQ(0, ex);
    EXPECT_EQ(before, bytes);
  }
}

TEST_F(QueryTable, SetExtensibilityKindWritesTheTwoBits) {
  QEXCdrTypeCode *f = tcs.record("F");
  DDS_ExceptionCode_t ex = 0;
  // The final state comes from the flag given in SetUp. The steps below build on one another, each
  // starting from the kind word that the previous one left.
  ASSERT_EQ(DDS_FINAL_EXTENSIBILITY, DDS_TypeCode_extensibility_kind(f, &ex));
  DDS_TypeCode_set_extensibility_kindI(f, DDS_EXTENSIBLE_EXTENSIBILITY);
  EXPECT_EQ(DDS_EXTENSIBLE_EXTENSIBILITY, DDS_TypeCode_extensibility_kind(f, &ex));
  // Extensible has no bit of its own: it is the state with both the final and the mutable bit
  // clear, so the kind word is the bare struct kind again.
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_STRUCT), f->_kind);
  DDS_TypeCode_set_extensibility_kindI(f, DDS_MUTABLE_EXTENSIBILITY);
  EXPECT_EQ(DDS_MUTABLE_EXTENSIBILITY, DDS_TypeCode_extensibility_kind(f, &ex));
  EXPECT_EQ(QEX_CDR_TK_STRUCT | DDS_TYPECODE_FLAG_MUTABLE, f->_kind);
  DDS_TypeCode_set_extensibility_kindI(f, DDS_FINAL_EXTENSIBILITY);
  // Going from mutable to final has to clear the old bit as well as set the new one; setting alone
  // would leave both bits on.
  EXPECT_EQ(QEX_CDR_TK_STRUCT | DDS_TYPECODE_FLAG_FINAL, f->_kind);
  // 7 is no extensibility kind. The final bit is cleared and nothing is set, so the type ends up
  // extensible.
  DDS_TypeCode_set_extensibility_kindI(f, static_cast<DDS_ExtensibilityKind>(7));
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_STRUCT), f->_kind);
  // Other bits of the kind word stay.
  f->_kind |= DDS_TYPECODE_FLAG_INDEXED;
  DDS_TypeCode_set_extensibility_kindI(f, DDS_MUTABLE_EXTENSIBILITY);
  EXPECT_EQ(QEX_CDR_TK_STRUCT | DDS_TYPECODE_FLAG_INDEXED | DDS_TYPECODE_FLAG_MUTABLE, f->_kind);
  // Takes the extra flag off again, so that f keeps only its kind and the mutable bit.
  f->_kind &= ~DDS_TYPECODE_FLAG_INDEXED;

  // Serialized bytes are not touched.
  std::vector<char> &bytes = tcs.serialized("F");
  const std::vector<char> before = bytes;
  DDS_TypeCode_set_extensibility_kindI(reinterpret_cast<DDS_TypeCode *>(bytes.data()), DDS_MUTABLE_EXTENSIBILITY);
  // The function returns nothing and has no code to report through, so an unchanged buffer is the
  // only sign that it declined.
  EXPECT_EQ(before, bytes);
  // Null has to be ignored. With no result to compare, the check is simply that the call returns.
  DDS_TypeCode_set_extensibility_kindI(nullptr, DDS_FINAL_EXTENSIBILITY);
}


// ---------------------------------------------------------------------------------------------
// Records of the factory
// ---------------------------------------------------------------------------------------------
namespace factory_records {

// The creating calls and the final delete all go through this one shared factory instance.
DDS_TypeCodeFactory *F() { return DDS_TypeCodeFactory_get_instance(); }

// Every query's answer and code for a type code and the types it refers to, as one text.
std::string answers(const DDS_TypeCode *tc, int depth = 0) {
  // A query that a kind does not answer returns null, so this is the normal end of the recursion
  // and shows as "-". The depth limit bounds the text for deep nesting: the outermost type is
  // depth 0, so up to nine levels are written out.
  if (tc == nullptr || depth > 8) return "-";
  std::string out;
  DDS_ExceptionCode_t ex = 0;
  // Relies on ex being captured by reference. The query is written as the argument, so it runs
  // before the body and ex already holds its code when the text is built, giving for example
  // "bits=5/0 ".
  auto add = [&](const char *what, long long value) {
    out += std::string(what) + "=" + std::to_string(value) + "/" + std::to_string(ex) + " ";
  };
  // A missing name is written as "null", since appending a null char pointer to a string is
  // undefined.
  auto addText = [&](const char *what, const char *text) {
    out += std::string(what) + "=" + (text != nullptr ? text : "null") + "/" + std::to_string(ex) + " ";
  };
  add("kind", DDS_TypeCode_kind(tc, &ex));
  addText("name", DDS_TypeCode_name(tc, &ex));
  add("length", DDS_TypeCode_length(tc, &ex));
  add("dims", DDS_TypeCode_array_dimension_count(tc, &ex));
  add("elements", DDS_TypeCode_element_count(tc, &ex));
  add("default", DDS_TypeCode_default_index(tc, &ex));
  add("modifier", DDS_TypeCode_type_modifier(tc, &ex));
  add("keyed", DDS_TypeCode_is_keyed(tc, &ex));
  add("aliasPointer", DDS_TypeCode_is_alias_pointer(tc, &ex));
  add("extensibility", DDS_TypeCode_extensibility_kind(tc, &ex));
  out += "content{" + answers(DDS_TypeCode_content_type(tc, &ex), depth + 1) + "} ";
  out += "base{" + answers(DDS_TypeCode_concrete_base_type(tc, &ex), depth + 1) + "} ";
  out += "disc{" + answers(DDS_TypeCode_discriminator_type(tc, &ex), depth + 1) + "} ";
  // Kept in a variable because the loop needs it too. No other query may come between this line
  // and the next, or the code printed with members would belong to that query.
  DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &ex);
  add("members", count);
  // Runs one past the end on purpose, so the out-of-range answers are part of the text as well.
  // With four members it asks for 0 to 4; for a kind without members the count is 0 and index 0
  // still records the refusals.
  for (DDS_UnsignedLong i = 0; i <= count; ++i) {
    out += "\n  [" + std::to_string(i) + "] ";
    addText("name", DDS_TypeCode_member_name(tc, i, &ex));
    add("flags", DDS_TypeCode_get_member_flags(tc, i, &ex));
    add("key", DDS_TypeCode_is_member_key(tc, i, &ex));
    add("required", DDS_TypeCode_is_member_required(tc, i, &ex));
    add("visibility", DDS_TypeCode_member_visibility(tc, i, &ex));
    add("ordinal", DDS_TypeCode_member_ordinal(tc, i, &ex));
    DDS_UnsignedLong labels = DDS_TypeCode_member_label_count(tc, i, &ex);
    add("labels", labels);
    // Again one index too many: a member with two labels is asked for labels 0, 1 and 2, and the
    // last records the failure value and its code.
    for (DDS_UnsignedLong l = 0; l <= labels; ++l) add("label", DDS_TypeCode_member_label(tc, i, l, &ex));
    DDS_UnsignedShort reps = DDS_TypeCode_member_representation_count(tc, i, &ex);
    add("reps", reps);
    // The same reach past the end for representations. A struct member has one, so index 0 gives
    // the real answer and index 1 the refusal.
    for (DDS_UnsignedLong r = 0; r <= reps; ++r) {
      add("id", DDS_TypeCode_member_representation_id(tc, i, r, &ex));
      add("bits", DDS_TypeCode_member_representation_bitfield_bits(tc, i, r, &ex));
      add("bitfield", DDS_TypeCode_is_member_representation_bitfield(tc, i, r, &ex));
      add("pointer", DDS_TypeCode_is_member_representation_pointer(tc, i, r, &ex));
      // Recurses into the member's type, so a difference deep inside a nested struct or union
      // still changes the outermost text. Past the last representation the type is null and gives
      // "-".
      out += "type{" + answers(DDS_TypeCode_member_representation_type(tc, i, r, &ex), depth + 1) + "} ";
    }
  }
  return out;
}

TEST(QueryFactoryRecords, AnswerAsTheirSerializedForms) {
  DDS_ExceptionCode_t ex = 99;
  // The types are built from the inside out, because each creating call needs the finished type
  // codes it refers to: color, then step, array and alias, then lot, then sparse.
  DDS_TypeCode *color = korvane::test::tcindex::enumType("Color", {{"RED", 1}, {"BLUE", 5}});
  DDS_UnionMemberSeq cases;
  ASSERT_TRUE(cases.ensure_length(2, 2));
  // The field is a plain char pointer, hence the cast. It points at a string literal, which must
  // not be written to.
  cases[0].name = const_cast<char *>("a");
  cases[0].type = &DDS_g_tc_octet;
  ASSERT_TRUE(cases[0].labels.ensure_length(2, 2));
  cases[0].labels[0] = 1;
  cases[0].labels[1] = 2;
  cases[1].name = const_cast<char *>("c");
  cases[1].type = color;
  ASSERT_TRUE(cases[1].labels.ensure_length(1, 1));
  cases[1].labels[0] = 9;
  // The default index 1 is the member c, which holds the enum, so the union covers a default, a
  // member with two labels and a nested named type.
  DDS_TypeCode *step = DDS_TypeCodeFactory_create_union_tc(F(), "Step", &DDS_g_tc_long, 1, &cases, &ex);
  DDS_UnsignedLongSeq dimensions;
  ASSERT_TRUE(dimensions.ensure_length(2, 2));
  dimensions[0] = 3;
  dimensions[1] = 4;
  DDS_TypeCode *array = DDS_TypeCodeFactory_create_array_tc(F(), &dimensions, &DDS_g_tc_short, &ex);
  DDS_TypeCode *alias = DDS_TypeCodeFactory_create_alias_tc(F(), "Grid", array, DDS_BOOLEAN_FALSE, &ex);
  DDS_StructMemberSeq members;
  ASSERT_TRUE(members.ensure_length(4, 4));
  const char *names[] = {"id", "step", "grid", "bits"};
  DDS_TypeCode *types[] = {&DDS_g_tc_long, step, alias, &DDS_g_tc_ushort};
  for (int i = 0; i < 4; ++i) {
    members[i].name = const_cast<char *>(names[i]);
    members[i].type = types[i];
  }
  members[0].is_key = DDS_BOOLEAN_TRUE;
  // A width of 5 on the unsigned short gives the text "bits=5/0", which a check near the end looks
  // for.
  members[3].bits = 5;
  DDS_TypeCode *lot = DDS_TypeCodeFactory_create_struct_tc(F(), "Lot", &members, &ex);
  // lot becomes part of sparse below and is queried directly, so the test cannot go on without it.
  ASSERT_NE(nullptr, lot);
  DDS_TypeCode *sparse = DDS_TypeCodeFactory_create_sparse_tc(F(), "Reading", DDS_VALUE_MODIFIER_NONE, nullptr, &ex);
  ASSERT_EQ(0, DDS_TypeCode_add_member(sparse, "value", 5, &DDS_g_tc_long, DDS_MEMBER_FLAG_REQUIRED, &ex));
  // The first add returns 0 and this second representation 1. Using lot as its type puts a struct
  // holding a union, an enum, an alias and an array inside the sparse type, which takes the
  // recursion through several levels.
  ASSERT_EQ(1, DDS_TypeCode_add_member_representation(sparse, "value", 6, lot, &ex));
  ASSERT_EQ(0, ex);
  // The core logs its refusals of the queries that a kind does not answer.
  korvane::test::ApiLogCapture log;
  for (DDS_TypeCode *tc : {lot, sparse}) {
    // The record's text is taken once and serves as the reference for both byte orders.
    const std::string record = answers(tc);
    for (uint8_t endian : {uint8_t{1}, uint8_t{0}}) {
      std::vector<char> bytes = tctest::serialize(tc, endian);
      ASSERT_FALSE(bytes.empty());
      // Compares answers and codes in one go; a mismatch prints both texts, where the member index
      // in brackets leads to the query that differs.
      EXPECT_EQ(record, answers(tctest::asTypeCode(bytes))) << "byte order " << int(endian);
    }
  }
  // Two texts could also agree because both forms fail in the same way. Finding a width that was
  // set above, with code 0, shows that real values were read.
  EXPECT_NE(std::string::npos, answers(lot).find("bits=5/0")) << "the table reads the factory's fields";
  // Containers go before what they refer to: sparse uses lot, lot uses alias and step, alias uses
  // array, and step uses color. Keep this order when adding a type.
  for (DDS_TypeCode *tc : {sparse, lot, alias, array, step, color}) DDS_TypeCodeFactory_delete_tc(F(), tc, nullptr);
}

}  // namespace factory_records

}  // namespace
