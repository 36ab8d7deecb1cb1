// Whole-type properties of type codes: alias resolution, equality, printing, boundedness (whole
// sample and key only), optional members, extensibility consistency, unresolved forward
// references and the sizes, each as a table over record and serialized forms; and the one depth
// limit of every walk, on nestings deeper than it in both forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/typecode/tcquery_support.h"
#include "api/typecode/typecode_size.h"
#include "korvane/dds_type_object.h"
#include "korvane/dds_typecode.h"

namespace {

using tcquery::Form;
using tcquery::M;
using tcquery::TypeCodes;
using tcquery::describe;
using tctest::key;
using tctest::optional;
using tctest::label;
namespace b = tctest;

// The largest signed 32-bit value. The table below also expects a larger bound, 0xFFFFFFFF, to
// count as unbounded.
constexpr uint32_t UNBOUNDED = 0x7FFFFFFF;
// Extensible is the absence of both flags, not a flag of its own.
constexpr uint32_t EXTENSIBLE = 0;
constexpr uint32_t FINAL = DDS_TYPECODE_FLAG_FINAL;
constexpr uint32_t MUTABLE = DDS_TYPECODE_FLAG_MUTABLE;

// Types added with addRecordOnly are looked up through this list as well, under the serialized
// forms too.
const std::vector<Form> ALL_FORMS = {Form::RECORD, Form::SERIALIZED_LE, Form::SERIALIZED_BE};

// ---------------------------------------------------------------------------------------------
// Aliases, bases, equality, printing
// ---------------------------------------------------------------------------------------------
TEST(DerivedAliases, ResolveFollowsEveryAlias) {
  TypeCodes tcs;
  tcs.add("S", b::structOf("S", {{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  // Two aliases in a row, so a resolver that removed just one would return AL instead of the long.
  tcs.add("AAL", b::aliasOf("AAL", b::aliasOf("AL", &QEX_CDR_LONG_TYPE_CODE)));
  tcs.add("AS", b::aliasOf("AS", b::structOf("T", {{"y", &QEX_CDR_SHORT_TYPE_CODE}})));
  // The base is reached through BA and BB. B has no members, and the name in "tk22:B" shows that
  // the walk got past both aliases.
  tcs.add("V", b::valueOf("V", b::aliasOf("BA", b::aliasOf("BB", b::valueOf("B", nullptr, 0, {}))), 0,
                          {{"v", &QEX_CDR_LONG_TYPE_CODE}}, 0));
  tcs.add("W", b::valueOf("W", nullptr, 0, {{"w", &QEX_CDR_LONG_TYPE_CODE}}));
  for (Form form : ALL_FORMS) {
    SCOPED_TRACE(tcquery::formName(form));
    DDS_ExceptionCode_t ex = 99;
    // Resolving something that is not an alias is an error, 6, and a null type code gives the same
    // 6 rather than the 3 that the base lookup gives for null.
    EXPECT_EQ("null", describe(DDS_TypeCode_resolve_alias(tcs.get("S", form), &ex)));
    EXPECT_EQ(6, ex);
    EXPECT_EQ("null", describe(DDS_TypeCode_resolve_alias(nullptr, &ex)));
    EXPECT_EQ(6, ex);
    EXPECT_EQ("tk2", describe(DDS_TypeCode_resolve_alias(tcs.get("AAL", form), &ex)));
    EXPECT_EQ(0, ex);
    EXPECT_EQ("tk10:T", describe(DDS_TypeCode_resolve_alias(tcs.get("AS", form), &ex)));

    // Unlike resolve_alias, this call accepts a type that is no alias and hands back the same
    // pointer, so the comparison is by address.
    EXPECT_EQ(tcs.get("S", form), DDS_TypeCode_get_content_no_alias(tcs.get("S", form)));
    EXPECT_EQ("tk2", describe(DDS_TypeCode_get_content_no_alias(tcs.get("AAL", form))));

    ex = 99;
    EXPECT_EQ("tk22:B", describe(DDS_TypeCode_concrete_base_no_alias(tcs.get("V", form), &ex)));
    EXPECT_EQ(0, ex);
    ex = 99;
    // A null result with code 0 means that there is no base. Callers must look at the code to tell
    // this from a failure; a plain struct gets the same answer.
    EXPECT_EQ("null", describe(DDS_TypeCode_concrete_base_no_alias(tcs.get("W", form), &ex)));
    EXPECT_EQ(0, ex);
    EXPECT_EQ("null", describe(DDS_TypeCode_concrete_base_no_alias(tcs.get("S", form), &ex)));
    EXPECT_EQ(0, ex);
    // Aliases are followed below the value, not above it: an alias passed in as the type itself is
    // refused with 6.
    EXPECT_EQ("null", describe(DDS_TypeCode_concrete_base_no_alias(tcs.get("AS", form), &ex)));
    EXPECT_EQ(6, ex);
    EXPECT_EQ("null", describe(DDS_TypeCode_concrete_base_no_alias(nullptr, &ex)));
    EXPECT_EQ(3, ex);
  }
  // Capture starts after the loop, so the text holds only what the null call reports. That
  // function has no exception code, which leaves the log as the one place to see the error.
  korvane::test::ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_TypeCode_get_content_no_alias(nullptr));
  EXPECT_TRUE(log.contains("typecode error 3 on DDS_TypeCode_get_content_no_alias")) << log.text();
}

TEST(DerivedEquality, RecordEqualsItsSerializedFormAndPrints) {
  TypeCodes tcs;
  tcs.add("S", b::structOf("S", {key("id", &QEX_CDR_LONG_TYPE_CODE), {"s", b::stringOf(8)}}));
  // Carries the same name "S" and the same members as the first type. Only the string bound
  // differs, 9 against 8, so a false result must come from comparing the member types in depth.
  tcs.add("S2", b::structOf("S", {key("id", &QEX_CDR_LONG_TYPE_CODE), {"s", b::stringOf(9)}}));
  DDS_ExceptionCode_t ex = 99;
  // Equality is by content: a record matches its own serialized bytes, and the two byte orders
  // match each other.
  EXPECT_TRUE(DDS_TypeCode_equal(tcs.get("S", Form::RECORD), tcs.get("S", Form::SERIALIZED_BE), &ex));
  EXPECT_EQ(0, ex);
  EXPECT_TRUE(DDS_TypeCode_equal(tcs.get("S", Form::SERIALIZED_LE), tcs.get("S", Form::SERIALIZED_BE), &ex));
  EXPECT_FALSE(DDS_TypeCode_equal(tcs.get("S", Form::RECORD), tcs.get("S2", Form::SERIALIZED_LE), &ex));
  EXPECT_EQ(0, ex);
  EXPECT_FALSE(DDS_TypeCode_equal(nullptr, tcs.get("S", Form::RECORD), &ex));
  EXPECT_EQ(3, ex);
  EXPECT_FALSE(DDS_TypeCode_equal(tcs.get("S", Form::RECORD), nullptr, &ex));
  EXPECT_EQ(3, ex);

  // Printing goes to the log, so the capture has to exist before the call.
  korvane::test::ApiLogCapture log;
  ex = 99;
  DDS_TypeCode_print_IDL(tcs.get("S", Form::SERIALIZED_LE), 0, &ex);
  EXPECT_EQ(0, ex);
  EXPECT_NE(std::string::npos, log.text().find("struct S")) << log.text();
  EXPECT_NE(std::string::npos, log.text().find("string<8> s;")) << log.text();
  // A null type code is reported as 5 here, where equality reports 3.
  DDS_TypeCode_print_IDL(nullptr, 0, &ex);
  EXPECT_EQ(5, ex);
}

// ---------------------------------------------------------------------------------------------
// Unbounded samples
// ---------------------------------------------------------------------------------------------
TEST(DerivedUnbounded, WholeSampleAndKeyOnly) {
  TypeCodes tcs;
  // No member is a key, so the key only search has nothing to narrow down to and looks at all
  // members: true in both columns.
  tcs.add("unbounded string member", b::structOf("A", {{"s", b::stringOf(UNBOUNDED)}}));
  // The key only search looks at id alone and skips s, which turns true into false.
  tcs.add("keyed, unbounded non-key", b::structOf("B", {key("id", &QEX_CDR_LONG_TYPE_CODE), {"s", b::stringOf(UNBOUNDED)}}));
  tcs.add("keyed, unbounded key", b::structOf("C", {key("id", b::stringOf(UNBOUNDED)), {"x", &QEX_CDR_LONG_TYPE_CODE}}));
  tcs.add("bounded struct", b::structOf("D", {{"s", b::stringOf(8)}, {"q", b::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 5)}}));
  // Above UNBOUNDED rather than equal to it, so a test for equality with that constant would miss
  // this case.
  tcs.add("string above the bound", b::stringOf(0xFFFFFFFFu));
  tcs.add("wstring", b::stringOf(UNBOUNDED, true));
  tcs.add("unbounded sequence", b::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, UNBOUNDED));
  tcs.add("sequence of unbounded string", b::sequenceOf(b::stringOf(UNBOUNDED), 5));
  tcs.add("array of unbounded sequence", b::arrayOf(b::sequenceOf(&QEX_CDR_OCTET_TYPE_CODE, UNBOUNDED), {2}));
  tcs.add("alias of unbounded string", b::aliasOf("AU", b::stringOf(UNBOUNDED)));
  tcs.add("union branch", b::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, -1,
                                     {label("a", &QEX_CDR_LONG_TYPE_CODE, 1), label("s", b::stringOf(UNBOUNDED), 2)}));
  // The member is an unbounded string, yet both columns expect false: this search does not look
  // inside sparse types.
  tcs.add("sparse", tcquery::sparseOf("Sp", {{"s", {{5, b::stringOf(UNBOUNDED)}}}}), true);
  tcs.add("enum", b::enumOf("E", {{"A", 0}}));
  tcs.addRecordOnly("long", &QEX_CDR_LONG_TYPE_CODE);
  // Value types: a keyed base is searched with key only; an unkeyed base of a keyed type is not.
  tcs.add("value, keyed base with unbounded key",
          b::valueOf("V1", b::valueOf("B1", nullptr, 0, {key("k", b::stringOf(UNBOUNDED))}), 0,
                     {{"x", &QEX_CDR_LONG_TYPE_CODE}}, 1));
  // The key is in V2 and none is in B2, so the key only search leaves the base out and does not
  // find u. The whole sample search does.
  tcs.add("keyed value, unkeyed unbounded base",
          b::valueOf("V2", b::valueOf("B2", nullptr, 0, {{"u", b::stringOf(UNBOUNDED)}}), 0,
                     {key("id", &QEX_CDR_LONG_TYPE_CODE)}, 1));
  // With no key in either type, key only falls back to the full search and finds u in the base.
  tcs.add("unkeyed value, unbounded base",
          b::valueOf("V3", b::valueOf("B3", nullptr, 0, {{"u", b::stringOf(UNBOUNDED)}}), 0,
                     {{"x", &QEX_CDR_LONG_TYPE_CODE}}, 1));
  // The two answers differ in just two rows, those where a key exists and the unbounded string
  // lies outside it.
  struct Row {
    const char *tc;
    bool whole;
    bool keyOnly;
  };
  const Row rows[] = {
      {"unbounded string member", true, true},
      {"keyed, unbounded non-key", true, false},
      {"keyed, unbounded key", true, true},
      {"bounded struct", false, false},
      {"string above the bound", true, true},
      {"wstring", true, true},
      {"unbounded sequence", true, true},
      {"sequence of unbounded string", true, true},
      {"array of unbounded sequence", true, true},
      {"alias of unbounded string", true, true},
      {"union branch", true, true},
      {"sparse", false, false},
      {"enum", false, false},
      {"long", false, false},
      {"value, keyed base with unbounded key", true, true},
      {"keyed value, unkeyed unbounded base", true, false},
      {"unkeyed value, unbounded base", true, true},
  };
  for (Form form : ALL_FORMS) {
    for (const Row &r : rows) {
      SCOPED_TRACE(std::string(tcquery::formName(form)) + ": " + r.tc);
      // Set again before the second call too, so a code left over from the first cannot pass for
      // its result.
      DDS_ExceptionCode_t ex = 99;
      EXPECT_EQ(r.whole, DDS_TypeCode_is_unbounded(tcs.get(r.tc, form), DDS_BOOLEAN_FALSE, &ex) != 0);
      EXPECT_EQ(0, ex);
      ex = 99;
      EXPECT_EQ(r.keyOnly, DDS_TypeCode_is_unbounded(tcs.get(r.tc, form), DDS_BOOLEAN_TRUE, &ex) != 0);
      EXPECT_EQ(0, ex);
    }
  }
  DDS_ExceptionCode_t ex = 0;
  EXPECT_FALSE(DDS_TypeCode_is_unbounded(nullptr, DDS_BOOLEAN_FALSE, &ex));
  EXPECT_EQ(3, ex);
}

// ---------------------------------------------------------------------------------------------
// Optional members
// ---------------------------------------------------------------------------------------------
TEST(DerivedOptional, OptionalMembersAtAnyDepth) {
  TypeCodes tcs;
  // A function rather than a shared value: each parent gets its own struct, and no node hangs
  // below two trees.
  auto withOptional = [] { return b::structOf("O", {optional("o", &QEX_CDR_LONG_TYPE_CODE)}); };
  tcs.add("required sequence of struct with optional",
          b::structOf("A", {{"q", b::sequenceOf(withOptional(), 4)}}));
  tcs.add("all required", b::structOf("R", {key("id", &QEX_CDR_LONG_TYPE_CODE), {"s", b::stringOf(8)}}));
  tcs.add("optional member", withOptional());
  tcs.add("union of primitives", b::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, -1,
                                            {label("a", &QEX_CDR_LONG_TYPE_CODE, 1),
                                             label("e", b::enumOf("E", {{"X", 0}}), 2)}));
  tcs.add("union with optional inside", b::unionOf("U2", &QEX_CDR_LONG_TYPE_CODE, -1,
                                                   {label("a", &QEX_CDR_LONG_TYPE_CODE, 1),
                                                    label("o", withOptional(), 2)}));
  // V has only a required member, so the optional one can be found only by going on into the base.
  tcs.add("value with optional base", b::valueOf("V", b::valueOf("B", nullptr, 0, {optional("b", &QEX_CDR_LONG_TYPE_CODE)}),
                                                 0, {{"v", &QEX_CDR_LONG_TYPE_CODE}}, 1));
  // Found in record form, so this walk does enter sparse members, unlike the searches for
  // unbounded and unresolved types.
  tcs.add("sparse of struct with optional", tcquery::sparseOf("Sp", {{"s", {{5, withOptional()}}}}), true);
  tcs.add("sequence of long", b::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 3));
  tcs.add("array of struct with optional", b::arrayOf(withOptional(), {2, 2}));
  tcs.add("alias of struct with optional", b::aliasOf("AO", withOptional()));
  tcs.add("enum", b::enumOf("E", {{"X", 0}}));
  // The serialized form carries no optional flag (a member that is not a key reads back required),
  // so what is found only through optional flags is found only in the record form.
  struct Row {
    const char *tc;
    bool record;
    bool serialized;
  };
  // The serialized column is false throughout. It is kept apart from the record column so that a
  // form which began to carry the flag would show up as a failure here.
  const Row rows[] = {
      {"required sequence of struct with optional", true, false},
      {"all required", false, false},
      {"optional member", true, false},
      {"union of primitives", false, false},
      {"union with optional inside", true, false},
      {"value with optional base", true, false},
      {"sparse of struct with optional", true, false},
      {"sequence of long", false, false},
      {"array of struct with optional", true, false},
      {"alias of struct with optional", true, false},
      {"enum", false, false},
  };
  for (Form form : ALL_FORMS) {
    for (const Row &r : rows) {
      SCOPED_TRACE(std::string(tcquery::formName(form)) + ": " + r.tc);
      DDS_ExceptionCode_t ex = 99;
      // Both serialized byte orders share one expected value.
      EXPECT_EQ(form == Form::RECORD ? r.record : r.serialized,
                DDS_TypeCode_has_optional_members(tcs.get(r.tc, form), &ex) != 0);
      EXPECT_EQ(0, ex);
    }
  }
  DDS_ExceptionCode_t ex = 0;
  EXPECT_FALSE(DDS_TypeCode_has_optional_members(nullptr, &ex));
  EXPECT_EQ(3, ex);
}

// ---------------------------------------------------------------------------------------------
// Extensibility consistency
// ---------------------------------------------------------------------------------------------
TEST(DerivedExtensibility, MembersOfFinalAndExtensibleTypes) {
  TypeCodes tcs;
  // Name and member stay the same and only the extensibility changes, so a different verdict can
  // have no other cause.
  auto inner = [](uint32_t ext) { return b::structOf("Inner", {{"x", &QEX_CDR_LONG_TYPE_CODE}}, ext); };
  // An extensible type inside an extensible one is already inconsistent; the next case shows that
  // a final member is accepted there.
  tcs.add("extensible in extensible", b::structOf("Outer", {{"m", inner(EXTENSIBLE)}}, EXTENSIBLE));
  tcs.add("final in extensible", b::structOf("Outer", {{"m", inner(FINAL)}}, EXTENSIBLE));
  // An enum has no extensibility that could clash, so the sequence around it is followed and
  // passes.
  tcs.add("sequence of enum in extensible",
          b::structOf("Outer", {{"m", b::sequenceOf(b::enumOf("E", {{"A", 0}}), 3)}}, EXTENSIBLE));
  // Two collections deep: sequence, then array, then the extensible struct. The verdict depends on
  // the innermost element, and the message still names m, the member that holds the sequence.
  tcs.add("sequence of extensible in final",
          b::structOf("Outer", {{"m", b::sequenceOf(b::arrayOf(inner(EXTENSIBLE), {2}), 3)}}, FINAL));
  tcs.add("mutable in final", b::structOf("Outer", {{"m", inner(MUTABLE)}}, FINAL));
  tcs.add("mutable in extensible", b::structOf("Outer", {{"m", inner(MUTABLE)}}, EXTENSIBLE));
  tcs.add("extensible in final", b::structOf("Outer", {{"m", inner(EXTENSIBLE)}}, FINAL));
  // The sparse type is rejected inside a final struct just as an extensible one is.
  tcs.add("sparse in final", b::structOf("Outer", {{"m", tcquery::sparseOf("Sp", {{"s", {{5, &QEX_CDR_LONG_TYPE_CODE}}}})}}, FINAL));
  tcs.add("alias of extensible in final", b::structOf("Outer", {{"m", b::aliasOf("AI", inner(EXTENSIBLE))}}, FINAL));
  tcs.add("strings and primitives in final",
          b::structOf("Outer", {{"s", b::stringOf(8)}, {"w", b::stringOf(4, true)}, {"l", &QEX_CDR_LONG_TYPE_CODE}}, FINAL));
  // A mutable outer type accepts an extensible member, which a final or extensible one does not.
  tcs.add("extensible in mutable", b::structOf("Outer", {{"m", inner(EXTENSIBLE)}}, MUTABLE));
  // Mid is acceptable inside the mutable Outer, but the check goes on into Mid, where extensible n
  // sits in an extensible type. The message names n and Mid, not m and Outer.
  tcs.add("inconsistent inside mutable",
          b::structOf("Outer", {{"m", b::structOf("Mid", {{"n", inner(EXTENSIBLE)}}, EXTENSIBLE)}}, MUTABLE));
  // Unions follow the same rule as structs, and the message gives the union's name.
  tcs.add("extensible in extensible union",
          b::unionOf("UO", &QEX_CDR_LONG_TYPE_CODE, -1, {label("m", inner(EXTENSIBLE), 1)}, EXTENSIBLE));
  // The alias on top is looked through before the members are checked: final inside final passes.
  tcs.add("alias of consistent struct", b::aliasOf("AC", b::structOf("Outer", {{"m", inner(FINAL)}}, FINAL)));
  tcs.add("string", b::stringOf(8));
  tcs.add("enum", b::enumOf("E", {{"A", 0}}));
  tcs.addRecordOnly("long", &QEX_CDR_LONG_TYPE_CODE);
  struct Row {
    const char *tc;
    bool consistent;
    const char *printed;  // the member and type named when inconsistent
  };
  const Row rows[] = {
      {"extensible in extensible", false, "member 'm' in type 'Outer'"},
      {"final in extensible", true, nullptr},
      {"sequence of enum in extensible", true, nullptr},
      {"sequence of extensible in final", false, "member 'm' in type 'Outer'"},
      {"mutable in final", false, "member 'm' in type 'Outer'"},
      {"mutable in extensible", false, "member 'm' in type 'Outer'"},
      {"extensible in final", false, "member 'm' in type 'Outer'"},
      {"sparse in final", false, "member 'm' in type 'Outer'"},
      {"alias of extensible in final", false, "member 'm' in type 'Outer'"},
      {"strings and primitives in final", true, nullptr},
      {"extensible in mutable", true, nullptr},
      {"inconsistent inside mutable", false, "member 'n' in type 'Mid'"},
      {"extensible in extensible union", false, "member 'm' in type 'UO'"},
      {"alias of consistent struct", true, nullptr},
      {"string", true, nullptr},
      {"enum", true, nullptr},
      {"long", true, nullptr},
  };
  for (Form form : ALL_FORMS) {
    for (const Row &r : rows) {
      SCOPED_TRACE(std::string(tcquery::formName(form)) + ": " + r.tc);
      // A new capture for each row, so the whole text can be compared and no earlier message gets
      // in.
      korvane::test::ApiLogCapture log;
      EXPECT_EQ(r.consistent, DDS_TypeCode_is_member_extensibility_consistent(tcs.get(r.tc, form)) != 0);
      if (r.printed != nullptr) {
        // Exact equality, not a search: the first inconsistency must be reported once, with
        // nothing before or after it.
        EXPECT_EQ("DDS_TypeCode_is_member_extensibility_consistent: Inconsistent extensibility of " +
                      std::string(r.printed) + "\n",
                  log.text());
      } else {
        EXPECT_EQ("", log.text());
      }
    }
  }
  // A sequence has no members to check: a failed read, logged.
  korvane::test::ApiLogCapture log;
  // A string, an enum and a long pass at the top level, but a sequence does not. The false here
  // stands for a failed read, and only the "typecode error 6" text sets it apart from a real
  // inconsistency.
  b::Owned sequence(b::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 2));
  EXPECT_FALSE(DDS_TypeCode_is_member_extensibility_consistent(sequence.get()));
  EXPECT_TRUE(log.contains("typecode error 6 on DDS_TypeCode_is_member_extensibility_consistent")) << log.text();
  EXPECT_FALSE(DDS_TypeCode_is_member_extensibility_consistent(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Unresolved forward references
// ---------------------------------------------------------------------------------------------
TEST(DerivedUnresolved, ReferencesToTheUnresolvedTypeAtAnyDepth) {
  TypeCodes tcs;
  // The marker is an ordinary struct with this name and no members. Names survive serialization,
  // so one expected value serves for all forms.
  auto unresolved = [] { return b::structOf("QEX_UnresolvedType", {}); };
  tcs.add("sequence of alias of unresolved",
          b::structOf("A", {{"x", &QEX_CDR_LONG_TYPE_CODE}, {"q", b::sequenceOf(b::aliasOf("AU", unresolved()), 3)}}));
  tcs.add("unresolved itself", unresolved());
  tcs.add("resolved", b::structOf("R", {{"x", &QEX_CDR_LONG_TYPE_CODE}, {"s", b::stringOf(4)}}));
  // V has no members, so the only way to the marker leads through its base B and the member u.
  tcs.add("value with unresolved base", b::valueOf("V", b::valueOf("B", nullptr, 0, {{"u", unresolved()}}), 0, {}, 1));
  tcs.add("union branch", b::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, -1, {label("u", b::arrayOf(unresolved(), {2}), 1)}));
  // The marker is inside, but false is expected: sparse members are not searched.
  tcs.add("sparse", tcquery::sparseOf("Sp", {{"s", {{5, unresolved()}}}}), true);
  struct Row {
    const char *tc;
    bool found;
  };
  const Row rows[] = {
      {"sequence of alias of unresolved", true}, {"unresolved itself", true}, {"resolved", false},
      {"value with unresolved base", true},       {"union branch", true},      {"sparse", false},
  };
  // One capture spans all rows, because neither a hit nor a miss may log anything. It is checked
  // for emptiness before the null call, which does log.
  korvane::test::ApiLogCapture log;
  for (Form form : ALL_FORMS) {
    for (const Row &r : rows) {
      SCOPED_TRACE(std::string(tcquery::formName(form)) + ": " + r.tc);
      EXPECT_EQ(r.found, DDS_TypeCode_has_unresolved_symbols(tcs.get(r.tc, form)) != 0);
    }
  }
  EXPECT_EQ("", log.text());
  EXPECT_FALSE(DDS_TypeCode_has_unresolved_symbols(nullptr));
  // The expected text has NULL written out as its C definition, ((void *)0).
  EXPECT_TRUE(log.contains("!precondition: self == ((void *)0)")) << log.text();
}

// ---------------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------------
TEST(DerivedSizes, SerializedTypeObjectAndSampleSizes) {
  TypeCodes tcs;
  tcs.add("S", b::structOf("S", {key("id", &QEX_CDR_LONG_TYPE_CODE), {"d", &QEX_CDR_DOUBLE_TYPE_CODE}}));
  tcs.add("U", b::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, 1,
                          {label("a", &QEX_CDR_OCTET_TYPE_CODE, 1), label("s", b::stringOf(8), 2)}));
  for (const char *name : {"S", "U"}) {
    SCOPED_TRACE(name);
    // The stored little or big endian image is not recalculated: its length is the reference for
    // all three size calls.
    const std::vector<char> &bytes = tcs.serialized(name);
    DDS_ExceptionCode_t ex = 99;
    // A record has no bytes of its own, so the call must arrive at the length that serializing it
    // would give. Byte order does not alter that length.
    EXPECT_EQ(bytes.size(), DDS_TypeCode_get_serialized_size(tcs.get(name, Form::RECORD), &ex));
    EXPECT_EQ(0, ex);
    EXPECT_EQ(bytes.size(), DDS_TypeCode_get_serialized_size(tcs.get(name, Form::SERIALIZED_LE), &ex));
    EXPECT_EQ(bytes.size(), DDS_TypeCode_get_serialized_size(tcs.get(name, Form::SERIALIZED_BE), &ex));
    EXPECT_EQ(0, ex);

    DDS_TypeObject *typeObject = DDS_TypeObject_create_from_typecode(tcs.get(name, Form::RECORD));
    // Stops the test before a null object is measured or deleted.
    ASSERT_NE(nullptr, typeObject);
    DDS_UnsignedLong expected = DDS_TypeObject_get_serialized_size(typeObject);
    DDS_TypeObject_delete(typeObject);
    // Failure is reported as size 0, as the null cases below show. Without this check, two
    // failures would agree with each other and pass.
    EXPECT_GT(expected, 0u);
    ex = 99;
    EXPECT_EQ(expected, DDS_TypeCode_get_type_object_serialized_size(tcs.get(name, Form::RECORD), &ex));
    EXPECT_EQ(0, ex);
    EXPECT_EQ(expected, DDS_TypeCode_get_type_object_serialized_size(tcs.get(name, Form::SERIALIZED_BE), &ex));
    EXPECT_EQ(0, ex);
  }
  DDS_ExceptionCode_t ex = 0;
  EXPECT_EQ(0u, DDS_TypeCode_get_serialized_size(nullptr, &ex));
  EXPECT_EQ(3, ex);
  EXPECT_EQ(0u, DDS_TypeCode_get_type_object_serialized_size(nullptr, &ex));
  EXPECT_EQ(3, ex);

  // long, padding to 8, double: 16; the encapsulation header adds 4.
  EXPECT_EQ(16u, DDS_TypeCode_get_cdr_serialized_sample_max_size(tcs.get("S", Form::RECORD), DDS_BOOLEAN_FALSE));
  EXPECT_EQ(20u, DDS_TypeCode_get_cdr_serialized_sample_max_size(tcs.get("S", Form::SERIALIZED_LE), DDS_BOOLEAN_TRUE));
  // For the union the expected value comes from the other size function, so this ties the two
  // entry points together without fixing a byte count.
  EXPECT_EQ(DDS_TypeCode_get_cdr_serialized_sample_max_sizeI(tcs.get("U", Form::RECORD), DDS_BOOLEAN_TRUE, 1, 0),
            DDS_TypeCode_get_cdr_serialized_sample_max_size(tcs.get("U", Form::RECORD), DDS_BOOLEAN_TRUE));
}

// ---------------------------------------------------------------------------------------------
// The depth limit of every walk
// ---------------------------------------------------------------------------------------------
// depth sequences of bound 5 around a long (or the given type), in record form.
QEXCdrTypeCode *recordSequences(int depth, QEXCdrTypeCode *innermost = &QEX_CDR_LONG_TYPE_CODE) {
  // With depth 0 the innermost type itself comes back; otherwise it lies exactly depth levels
  // below the result.
  QEXCdrTypeCode *tc = innermost;
  for (int i = 0; i < depth; ++i) tc = b::sequenceOf(tc, 5);
  return tc;
}
// depth aliases around a long.
QEXCdrTypeCode *recordAliases(int depth) {
  QEXCdrTypeCode *tc = &QEX_CDR_LONG_TYPE_CODE;
  // A0 is the innermost alias. The temporary string lives until the end of the statement, so the
  // name is valid during the call.
  for (int i = 0; i < depth; ++i) tc = b::aliasOf(("A" + std::to_string(i)).c_str(), tc);
  return tc;
}
// depth structs, each the single member of the next; the innermost one holds a required long (a
// type code depth levels below the top) and then an optional long.
QEXCdrTypeCode *recordStructs(int depth, uint32_t extensibility) {
  // This struct is the first of the depth levels. At LIMIT + 1 the long r is one level too deep
  // and comes ahead of o, so a walk in member order fails on r before it meets the optional flag.
  QEXCdrTypeCode *tc =
      b::structOf("L0", {{"r", &QEX_CDR_LONG_TYPE_CODE}, optional("o", &QEX_CDR_LONG_TYPE_CODE)}, extensibility);
  // Starts at 1 because L0 is already counted: depth 3 gives L0 inside L1 inside L2.
  for (int i = 1; i < depth; ++i) tc = b::structOf(("L" + std::to_string(i)).c_str(), {{"m", tc}}, extensibility);
  return tc;
}

// Nesting up to the limit is read; one level more and every walk gives up with a bad type code
// (or false and "typecode error" where there is no exception code).
TEST(DerivedDepth, TheLimitHoldsInRecordForm) {
  constexpr int LIMIT = QEX_CDR_TYPE_CODE_MAX_DEPTH;
  for (int depth : {LIMIT, LIMIT + 1, 200}) {
    SCOPED_TRACE(depth);
    const bool within = depth <= LIMIT;
    // Collects the messages of all walks at this depth; they are judged together at the end of the
    // pass.
    korvane::test::ApiLogCapture log;
    b::Owned sequences(recordSequences(depth));
    DDS_ExceptionCode_t ex = 99;
    // The nesting is bounded, so false is right on both sides of the limit and only the code tells
    // a finished walk from an abandoned one.
    EXPECT_FALSE(DDS_TypeCode_is_unbounded(sequences.get(), DDS_BOOLEAN_FALSE, &ex));
    EXPECT_EQ(within ? 0 : 5, ex);
    b::Owned unbounded(recordSequences(depth, b::stringOf(UNBOUNDED)));
    ex = 99;
    // With an unbounded string at the bottom the result itself changes: true only if the walk got
    // all the way down.
    EXPECT_EQ(within, DDS_TypeCode_is_unbounded(unbounded.get(), DDS_BOOLEAN_FALSE, &ex) != 0);
    EXPECT_EQ(within ? 0 : 5, ex);
    ex = 99;
    EXPECT_FALSE(DDS_TypeCode_has_optional_members(sequences.get(), &ex));
    EXPECT_EQ(within ? 0 : 5, ex);
    // False either way and no exception code, so the limit shows only in the log text checked
    // below.
    EXPECT_FALSE(DDS_TypeCode_has_unresolved_symbols(sequences.get()));
    // A struct whose member is the nesting: the consistency check follows collections to their
    // elements.
    b::Owned holder(b::structOf("H", {{"m", recordSequences(depth)}}, FINAL));
    // H adds a level above the sequences, yet LIMIT sequences still pass, so the holder takes
    // nothing from the limit for following collections.
    EXPECT_EQ(within, DDS_TypeCode_is_member_extensibility_consistent(holder.get()) != 0);


    // Aliases: one more than the limit cannot be resolved.
    b::Owned aliases(recordAliases(depth));
    ex = 99;
    const DDS_TypeCode *resolved = DDS_TypeCode_resolve_alias(aliases.get(), &ex);
    // Compared by address: the chain must end at the very long it was built around, not at a copy.
    EXPECT_EQ(within ? &QEX_CDR_LONG_TYPE_CODE : nullptr, resolved);
    EXPECT_EQ(within ? 0 : 5, ex);
    EXPECT_EQ(within ? &QEX_CDR_LONG_TYPE_CODE : nullptr, DDS_TypeCode_get_content_no_alias(aliases.get()));

    // Structs inside structs, the innermost one with an optional member.
    b::Owned structs(recordStructs(depth, EXTENSIBLE));
    ex = 99;
    // The optional member is in the innermost struct, so true proves that the walk went through
    // all the levels above.
    EXPECT_EQ(within, DDS_TypeCode_has_optional_members(structs.get(), &ex) != 0);
    EXPECT_EQ(within ? 0 : 5, ex);
    // Final, because extensible structs inside each other are inconsistent by themselves and would
    // give false even within the limit.
    b::Owned finals(recordStructs(depth, FINAL));
    EXPECT_EQ(within, DDS_TypeCode_is_member_extensibility_consistent(finals.get()) != 0);
    EXPECT_FALSE(DDS_TypeCode_has_unresolved_symbols(finals.get()));

    if (within) {
      EXPECT_EQ("", log.text());
    } else {
      EXPECT_TRUE(log.contains("typecode error 5 on DDS_TypeCode_has_optional_members")) << log.text();
      EXPECT_TRUE(log.contains("typecode error 5 on DDS_TypeCode_has_unresolved_symbols")) << log.text();
      EXPECT_TRUE(log.contains("typecode error 5 on DDS_TypeCode_is_member_extensibility_consistent"))
          << log.text();
      EXPECT_TRUE(log.contains("typecode error 5 on DDS_TypeCode_get_content_no_alias")) << log.text();
      // One failure is reported once, not once per level.
      EXPECT_LE(log.count("DDS_TypeCode_has_optional_members"), 4) << log.text();
    }
  }
}

// A record that contains itself (a forward reference patched to point back) ends at the limit.
TEST(DerivedDepth, ARecordThatContainsItselfEnds) {
  b::Owned outer(b::structOf("Loop", {{"m", &QEX_CDR_LONG_TYPE_CODE}, {"q", b::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 2)}}));
  DDS_ExceptionCode_t ex = 0;
  // Gives the address of the sequence's content pointer, so the element type of q can be replaced
  // in place and put back later.
  DDS_TypeCode **content = DDS_TypeCode_content_type_refI(outer->_members[1]._typeCode, &ex);
  ASSERT_NE(nullptr, content);
  *content = outer.get();
  korvane::test::ApiLogCapture log;
  // Loop leads to q and q back to Loop, two levels a turn, until the limit ends it. These checks
  // do not return early, because the pointer must be restored before outer goes out of scope.
  EXPECT_FALSE(DDS_TypeCode_is_unbounded(outer.get(), DDS_BOOLEAN_FALSE, &ex));
  EXPECT_EQ(5, ex);
  EXPECT_FALSE(DDS_TypeCode_has_optional_members(outer.get(), &ex));
  EXPECT_EQ(5, ex);
  EXPECT_FALSE(DDS_TypeCode_has_unresolved_symbols(outer.get()));
  EXPECT_FALSE(DDS_TypeCode_is_member_extensibility_consistent(outer.get()));
  *content = &QEX_CDR_LONG_TYPE_CODE;
}

TEST(DerivedDepth, TheLimitHoldsInSerializedForm) {
  constexpr int LIMIT = QEX_CDR_TYPE_CODE_MAX_DEPTH;
  // 5000 levels is close to the most that 16-bit body lengths allow; the walks must end without
  // running down the stack.
  for (int depth : {LIMIT, LIMIT + 1, 200, 5000}) {
    SCOPED_TRACE(depth);
    const bool within = depth <= LIMIT;
    // tc is taken from these bytes, so they are kept in scope for as long as it is read.
    std::vector<char> bytes = tcquery::nestedSequences(depth);
    const DDS_TypeCode *tc = tctest::asTypeCode(bytes);
    DDS_ExceptionCode_t ex = 99;
    // Kind and total size are expected to be readable at any of these depths, even 5000. Asserting
    // them first makes sure that a later 5 comes from the depth and not from a malformed nesting.
    ASSERT_EQ(DDS_TK_SEQUENCE, DDS_TypeCode_kind(tc, &ex));
    ASSERT_EQ(bytes.size(), DDS_TypeCode_get_serialized_size(tc, &ex));
    korvane::test::ApiLogCapture log;
    ex = 99;
    EXPECT_FALSE(DDS_TypeCode_is_unbounded(tc, DDS_BOOLEAN_TRUE, &ex));
    EXPECT_EQ(within ? 0 : 5, ex);
    ex = 99;
    EXPECT_FALSE(DDS_TypeCode_has_optional_members(tc, &ex));
    EXPECT_EQ(within ? 0 : 5, ex);
    EXPECT_FALSE(DDS_TypeCode_has_unresolved_symbols(tc));
    // Empty exactly when the nesting is within the limit. This has to come before the print call,
    // which writes its output to the same log.
    EXPECT_EQ(within, log.text().empty()) << log.text();
    // Equality and printing are the core's, with the same limit.
    ex = 99;
    // The same pointer is passed twice and still compares unequal past the limit, so there is no
    // shortcut for identical arguments.
    EXPECT_EQ(within, DDS_TypeCode_equal(tc, tc, &ex) != 0);
    EXPECT_EQ(within ? 0 : 5, ex);
    ex = 99;
    DDS_TypeCode_print_IDL(tc, 0, &ex);
    EXPECT_EQ(within ? 0 : 5, ex);
  }
  // An unbounded string at the bottom tells that the walk reached it.
  for (int depth : {LIMIT, LIMIT + 1}) {
    std::vector<char> bytes = tcquery::nestedSequences(depth, QEX_CDR_TK_STRING);
    DDS_ExceptionCode_t ex = 99;
    // At LIMIT the string is reached and the answer is true; one level more gives false with 5, so
    // an unfinished walk never claims to have found it.
    EXPECT_EQ(depth <= LIMIT, DDS_TypeCode_is_unbounded(tctest::asTypeCode(bytes), DDS_BOOLEAN_FALSE, &ex) != 0);
    EXPECT_EQ(depth <= LIMIT ? 0 : 5, ex);
  }
}

}  // namespace
