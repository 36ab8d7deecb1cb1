// Serialized sizes, alignment and the whole-type predicates: the worked examples on both forms of a
// type code, saturation of sizes that do not fit, mutable unions, the nesting limit, and random
// types whose random samples (written by an independent encoder) always lie between the minimum
// and the maximum.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/typecode/tcfactory_random_types.h"
#include "api/tests/typecode/tcsize_support.h"
#include "api/typecode/typecode_index.h"
#include "api/typecode/typecode_size.h"
#include "testsupport/test_env.h"

namespace {

using tctest::M;
using tctest::Owned;
using tctest::optional;
using tctest::key;

// These bits are ORed into the kind word of a type code, next to the kind itself. EXTENSIBLE is 0
// because that form is the absence of both bits, so it cannot be tested for with a mask.
constexpr uint32_t FINAL = QEX_CDR_TYPE_CODE_FINAL;
constexpr uint32_t EXTENSIBLE = 0;
constexpr uint32_t MUTABLE = QEX_CDR_TYPE_CODE_MUTABLE;
// The largest size that is reported: 0x7FFFFFFF less 0x400. A result equal to it means "this much
// or more", so nothing may be added to it afterwards.
constexpr DDS_UnsignedLong CAP = 0x7FFFFBFF;

// The result counts the bytes added after offset from, including the padding that from makes
// necessary, but not from itself. The encapsulation id is fixed at 1, and it only matters when
// encapsulation is true.
DDS_UnsignedLong maxOf(const QEXCdrTypeCode *tc, DDS_UnsignedLong from = 0, bool encapsulation = false) {
  return DDS_TypeCode_get_type_serialized_max_size(tc, encapsulation, 1, from);
}
// Two switches change the minimum: unionDefault measures a union by its default member instead of
// its smallest one, and noHeaders leaves out the parameter headers of mutable types. Encapsulation
// is never requested here.
DDS_UnsignedLong minOf(const QEXCdrTypeCode *tc, DDS_UnsignedLong from = 0, bool unionDefault = false,
                       bool noHeaders = false) {
  return DDS_TypeCode_get_type_serialized_min_size(tc, false, 1, from, unionDefault, noHeaders);
}

// The octet before the double forces padding, so the size depends on the start. From 0: 4 + 1 + 3
// + 8 = 16. From 1: the long ends at 8, the octet at 9 and the double at 24, which is 23 bytes
// after the start.
QEXCdrTypeCode *longOctetDouble(uint32_t ext = FINAL) {
  return tctest::structOf("LOD", {{"a", &QEX_CDR_LONG_TYPE_CODE}, {"b", &QEX_CDR_OCTET_TYPE_CODE},
                                  {"c", &QEX_CDR_DOUBLE_TYPE_CODE}}, ext);
}

// The worked examples, on the record form and on its serialized form (where the form can say it:
// the serialized form has no optional members).
TEST(TypeCodeSizes, WorkedExamplesOnBothForms) {
  // A row holds a function that builds its type, not the type itself, so that the type is created
  // inside the loop and its Owned releases it there.
  struct Row {
    const char *what;
    std::function<QEXCdrTypeCode *()> make;
    DDS_UnsignedLong from;
    bool encapsulation;
    DDS_UnsignedLong max;
    int64_t min;  // -1: not checked
    bool serializedToo;
  };
  // A string takes a 4-byte length, its characters and a terminator, so string<10> is 4 + 11 = 15
  // and the empty one 5. A mutable long is 12 + 4 + 12 = 28 at most but 4 + 4 = 8 at least,
  // because the minimum uses the short header and no end. In string<4> [2][3] the first element
  // takes 9 bytes and the other five 3 + 9 each. An array of 0 elements takes nothing, not even
  // the padding from 3, while an empty sequence still pays for its length: 3 + 4 = 7 from 1.
  const std::vector<Row> rows = {
      {"final struct {long; octet; double} from 0", [] { return longOctetDouble(); }, 0, false, 16, 16, true},
      {"the same from 1", [] { return longOctetDouble(); }, 1, false, 23, -1, true},
      {"the same with encapsulation from 0", [] { return longOctetDouble(); }, 0, true, 20, -1, true},
      {"the same with encapsulation from 1 (5 header bytes)", [] { return longOctetDouble(); }, 1, true, 21, -1,
       true},
      {"extensible struct {string<10>}",
       [] { return tctest::structOf("S", {{"s", tctest::stringOf(10)}}, EXTENSIBLE); }, 0, false, 15, 5, true},
      {"mutable struct {long}", [] { return tctest::structOf("S", {{"a", &QEX_CDR_LONG_TYPE_CODE}}, MUTABLE); }, 0,
       false, 28, 8, true},
      {"final struct {optional long}",
       [] { return tctest::structOf("S", {optional("a", &QEX_CDR_LONG_TYPE_CODE)}, FINAL); }, 0, false, 16, 4, false},
      {"sequence<double, 3>", [] { return tctest::sequenceOf(&QEX_CDR_DOUBLE_TYPE_CODE, 3); }, 0, false, 32, 4,
       true},
      {"long double [2]", [] { return tctest::arrayOf(&QEX_CDR_LONGDOUBLE_TYPE_CODE, {2}); }, 0, false, 32, 32,
       true},
      {"wstring<3> from 2", [] { return tctest::stringOf(3, true); }, 2, false, 2 + 4 * 3 + 8, 2 + 8, true},
      {"sequence<long, 0> from 1", [] { return tctest::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 0); }, 1, false, 7, 7,
       true},
      {"string<4> [2][3]", [] { return tctest::arrayOf(tctest::stringOf(4), {2, 3}); }, 0, false, 9 + 5 * 12, 6 * 8 - 3,
       true},
      {"array of 0 longs", [] { return tctest::arrayOf(&QEX_CDR_LONG_TYPE_CODE, {0}); }, 3, false, 0, 0, true},
      {"mutable struct {string<300> (extended header)}",
       [] { return tctest::structOf("S", {{"s", tctest::stringOf(300)}}, MUTABLE); }, 0, false, 12 + 305 + 3 + 12,
       12 + 5, true},
      {"alias of enum from 3", [] { return tctest::aliasOf("E2", tctest::enumOf("E", {{"A", 1}})); }, 3, false, 5, 5,
       true},
      {"value {long} over a value {octet}",
       [] {
         // The members of the base come first: octet at 0, padding to 4, then the long, which
         // makes 8. With the derived member first the total would be 5.
         QEXCdrTypeCode *base = tctest::valueOf("B", nullptr, 0, {{"o", &QEX_CDR_OCTET_TYPE_CODE}});
         base->_kind |= FINAL;
         QEXCdrTypeCode *v = tctest::valueOf("V", base, 0, {{"l", &QEX_CDR_LONG_TYPE_CODE}}, 1);
         v->_kind |= FINAL;
         return v;
       },
       0, false, 8, 8, true},
  };
  // Each row is measured through both entry points for the maximum, then again on its serialized
  // bytes. The same r.max and r.min serve for both forms, so a difference between the two readers
  // shows up as a failure here.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    Owned tc(r.make());
    EXPECT_EQ(r.max, DDS_TypeCode_get_type_serialized_max_size(tc.get(), r.encapsulation, 1, r.from));
    // This second entry point takes the same arguments and must give the same maximum as the one
    // above.
    EXPECT_EQ(r.max, DDS_TypeCode_get_cdr_serialized_sample_max_sizeI(tc.get(), r.encapsulation, 1, r.from));
    if (r.min >= 0) {
      EXPECT_EQ(r.min, minOf(tc.get(), r.from));
    }
    // The optional-member row stops here, since its serialized form would describe a different
    // type.
    if (!r.serializedToo) continue;
    // The byte order concerns how the type description is stored, not the samples it describes, so
    // the expected sizes are the same for both values.
    for (uint8_t endian : {uint8_t{0}, uint8_t{1}}) {
      SCOPED_TRACE(endian ? "serialized, little-endian" : "serialized, big-endian");
      const std::vector<char> bytes = tctest::serialize(tc.get(), endian);
      // An assertion and not an expectation, because the lines below read the buffer as a type
      // code and an empty one has nothing to read.
      ASSERT_FALSE(bytes.empty());
      EXPECT_EQ(r.max, DDS_TypeCode_get_type_serialized_max_size(tctest::asTypeCode(bytes), r.encapsulation, 1,
                                                                 r.from));
      if (r.min >= 0) {
        EXPECT_EQ(r.min, minOf(tctest::asTypeCode(bytes), r.from));
      }
    }
  }
}

// The double and the string tie for the maximum: 2 + 6 + 8 and 2 + 2 + 12 both give 16. The
// minimum is where the members differ, 3 for the octet against 9 for the empty string, which is
// why the default member is the longer one here.
TEST(TypeCodeSizes, UnionsTakeTheLargestMemberAndTheSmallestOrTheDefault) {
  // union switch (short) { case 1: octet a; case 2: double b; default: string<7> c; }
  Owned u(tctest::unionOf("U", &QEX_CDR_SHORT_TYPE_CODE, 2,
                          {{"a", &QEX_CDR_OCTET_TYPE_CODE, 0, 0, {1}},
                           {"b", &QEX_CDR_DOUBLE_TYPE_CODE, 0, 0, {2}},
                           {"c", tctest::stringOf(7), 0, 0, {3}}},
                          FINAL));
  EXPECT_EQ(16u, maxOf(u.get()));       // 2, padding to 8, 8 (the string takes 4 + 2 + 12)
  EXPECT_EQ(3u, minOf(u.get()));        // 2 and the octet
  EXPECT_EQ(2u + 2 + 5, minOf(u.get(), 0, true));  // the default member: an empty string
  // The alignment is that of the short discriminator, which is written first. The double inside
  // does not raise it to 8; its padding is counted when the member is measured.
  EXPECT_EQ(2, DDS_TypeCode_get_alignment(u.get()));

  // Mutable: a 12-byte header before the discriminator and the member, and the end.
  Owned m(tctest::unionOf("M", &QEX_CDR_LONG_TYPE_CODE, -1,
                          {{"a", &QEX_CDR_OCTET_TYPE_CODE, 0, 0, {1}}, {"b", &QEX_CDR_DOUBLE_TYPE_CODE, 0, 0, {2}}},
                          MUTABLE));
  // The second header ends at 28, yet no padding is added before the double, because alignment
  // restarts after a header. Counting on from 28 would add 4 bytes and give 52 instead of 48.
  EXPECT_EQ(12u + 4 + 12 + 8 + 12, maxOf(m.get()));
  EXPECT_EQ(4u + 4 + 1 + 3 + 4, minOf(m.get()));
  // Union default without a default member takes member 0 (primitive, small id: a 4-byte header).
  EXPECT_EQ(4u + 4 + 4 + 1, minOf(m.get(), 0, true));
  // With noHeaders only the discriminator (4) and the smallest member (1) are left.
  EXPECT_EQ(4u + 1, minOf(m.get(), 0, false, true));
}

// A mutable union's members follow a parameter header that restarts alignment: member 0 is measured
// from 0 like the others, not from the offset the discriminator left.
TEST(TypeCodeSizes, MutableUnionMeasuresItsFirstMemberFromTheHeader) {
  struct Row {
    const char *what;
    std::vector<M> members;
    DDS_UnsignedLong expected;
  };
  // Starting at 17 leaves the discriminator at the odd offset 33, so measuring member 0 from there
  // gives another size than from 0. In the first row that is 7 instead of 8, but the padding
  // before the end hides it: 55 and 56 both lead to 68. The second row tells the two apart: 8
  // instead of 9 would end at 56, then 68, and give 51 where 55 is expected.
  const std::vector<Row> rows = {
      // 17 -> 20 + 12, octet discriminator -> 33, header -> 48, 8 -> 56, end -> 68
      {"member 0 struct {octet; long}",
       {{"s", tctest::structOf("OL", {{"o", &QEX_CDR_OCTET_TYPE_CODE}, {"l", &QEX_CDR_LONG_TYPE_CODE}}, FINAL), 0, 0,
         {1}}},
       51},
      // the same with a trailing octet: 9 from 0 (8 from 33) -> 57 -> 60 + 12 = 72
      {"member 0 struct {octet; long; octet}",
       {{"s",
         tctest::structOf("OLO", {{"o", &QEX_CDR_OCTET_TYPE_CODE}, {"l", &QEX_CDR_LONG_TYPE_CODE},
                                  {"p", &QEX_CDR_OCTET_TYPE_CODE}}, FINAL),
         0, 0, {1}},
        {"x", &QEX_CDR_OCTET_TYPE_CODE, 0, 0, {2}}},
       55},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    Owned u(tctest::unionOf("U", &QEX_CDR_OCTET_TYPE_CODE, -1, r.members, MUTABLE));
    EXPECT_EQ(r.expected, maxOf(u.get(), 17));
  }
}

// Sizes are worked out in 64 bits: what does not fit is reported as the plug-ins' unbounded size,
// never as a wrapped small number.
TEST(TypeCodeSizes, SizesThatDoNotFitSaturate) {
  // The two columns are independent: a bounded string or sequence may be empty, so its minimum
  // stays small when the maximum saturates, while an array has a fixed count and can saturate
  // both.
  struct Row {
    const char *what;
    std::function<QEXCdrTypeCode *()> make;
    DDS_UnsignedLong max;
    DDS_UnsignedLong min;
  };
  // The two rows around the limit add 5 bytes for length and terminator: 0x7FFFFBF0 gives
  // 0x7FFFFBF5, which is reported exactly, and 0x7FFFFBFB gives 0x7FFFFC00, one more than CAP.
  // Several others would wrap to something small in 32 bits: 65536 cubed is 2^48 elements, whose
  // low 32 bits are 0, and 16 strings of 0x10000000 characters hold 2^32 characters.
  const std::vector<Row> rows = {
      {"string<0x7FFFFFFE> [3]", [] { return tctest::arrayOf(tctest::stringOf(0x7FFFFFFE), {3}); }, CAP, 24 - 3},
      {"string<0x7FFFFBF0>, exact", [] { return tctest::stringOf(0x7FFFFBF0); }, 0x7FFFFBF5, 5},
      {"string<0x7FFFFBFB>, one above", [] { return tctest::stringOf(0x7FFFFBFB); }, CAP, 5},
      {"wstring<0x7FFFFFFF>", [] { return tctest::stringOf(0x7FFFFFFF, true); }, CAP, 8},
      {"sequence<long, 0xFFFFFFFF>", [] { return tctest::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 0xFFFFFFFF); }, CAP, 4},
      {"long [65536][65536][65536]",
       [] { return tctest::arrayOf(&QEX_CDR_LONG_TYPE_CODE, {65536, 65536, 65536}); }, CAP, CAP},
      {"struct {octet; long} [0x40000000][16]",
       [] {
         // 0x40000000 times 16 is 2^34 elements, a count that is 0 in 32 bits, so the element
         // count has to be worked out in 64 bits as well as the product with the element size of
         // 8.
         return tctest::arrayOf(
             tctest::structOf("OL", {{"o", &QEX_CDR_OCTET_TYPE_CODE}, {"l", &QEX_CDR_LONG_TYPE_CODE}}, FINAL),
             {0x40000000, 16});
       },
       CAP, CAP},
      {"sequence<string<0x10000000>, 16>",
       [] { return tctest::sequenceOf(tctest::stringOf(0x10000000), 16); }, CAP, 4},
      {"struct of three string<0x7FFFFFF0>",
       [] {
         // Each string alone already passes CAP, so adding the later members to a saturated sum
         // must not carry it round. The minimum is three empty strings, with 3 bytes of padding
         // between neighbours.
         return tctest::structOf("S", {{"a", tctest::stringOf(0x7FFFFFF0)}, {"b", tctest::stringOf(0x7FFFFFF0)},
                                       {"c", tctest::stringOf(0x7FFFFFF0)}}, FINAL);
       },
       CAP, 5 + 3 + 5 + 3 + 5},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    Owned tc(r.make());
    EXPECT_EQ(r.max, maxOf(tc.get()));
    // The 4-byte encapsulation header must not push a saturated result past CAP. Below CAP it is
    // added in full: 0x7FFFFBF5 becomes 0x7FFFFBF9, which still fits.
    EXPECT_EQ(r.max == CAP ? CAP : r.max + 4, maxOf(tc.get(), 0, true));
    EXPECT_EQ(r.min, minOf(tc.get()));
  }
}

TEST(TypeCodeSizes, KeySizes) {
  // struct {long id (key); double x; string<8> name (key)}
  auto keyed = [](uint32_t ext) {
    // The double sits between the two key members, so that counting it, or padding for it, would
    // change the results.
    return tctest::structOf("K", {key("id", &QEX_CDR_LONG_TYPE_CODE), {"x", &QEX_CDR_DOUBLE_TYPE_CODE},
                                  key("name", tctest::stringOf(8))}, ext);
  };
  Owned finalKeyed(keyed(FINAL));
  // Only the key members are laid out, one after the other: 4 for the long, then 4 + 9 for
  // string<8>, which begins aligned at 4.
  EXPECT_EQ(4u + 13, DDS_TypeCode_get_type_serialized_key_max_size(finalKeyed.get(), false, 1, 0));
  EXPECT_EQ(3u + 4 + 13, DDS_TypeCode_get_type_serialized_key_max_size(finalKeyed.get(), false, 1, 1));
  Owned mutableKeyed(keyed(MUTABLE));
  // 12 + 4 for the id, 12 + 13 for the name gives 41, padding takes it to 44, and the end adds 12.
  EXPECT_EQ(56u, DDS_TypeCode_get_type_serialized_key_max_size(mutableKeyed.get(), false, 1, 0));

  // A keyed member type gives its key; an unkeyed one its whole maximum.
  Owned outer(tctest::structOf(
      "O", {key("in", tctest::structOf("I", {key("k", &QEX_CDR_LONG_TYPE_CODE), {"d", &QEX_CDR_DOUBLE_TYPE_CODE}})),
            key("p", tctest::structOf("P", {{"l", &QEX_CDR_LONG_TYPE_CODE}, {"d", &QEX_CDR_DOUBLE_TYPE_CODE}}))},
      FINAL));
  // The member in contributes only its own key k, 4 bytes. The member p has no key, so it counts
  // whole: its long at 4 and its double at 8, with no padding in between.
  EXPECT_EQ(4u + 4 + 8, DDS_TypeCode_get_type_serialized_key_max_size(outer.get(), false, 1, 0));

  // No key, or a kind without keys: 0.
  Owned plain(longOctetDouble());
  // A result of 0 here is an answer and not a failure, although a refusal gives 0 as well.
  EXPECT_EQ(0u, DDS_TypeCode_get_type_serialized_key_max_size(plain.get(), false, 1, 0));
  EXPECT_EQ(0u, DDS_TypeCode_get_type_serialized_key_max_size(&QEX_CDR_LONG_TYPE_CODE, false, 1, 0));
}

TEST(TypeCodeSizes, Alignment) {
  korvane::test::ApiLogCapture log;
  Owned alias(tctest::aliasOf(
      "A", tctest::structOf("OD", {{"o", &QEX_CDR_OCTET_TYPE_CODE}, {"d", &QEX_CDR_DOUBLE_TYPE_CODE}})));
  // The alias is looked through, and the struct takes the alignment of its first member, the
  // octet, not the 8 of its double.
  EXPECT_EQ(1, DDS_TypeCode_get_alignment(alias.get()));
  Owned ld(tctest::arrayOf(&QEX_CDR_LONGDOUBLE_TYPE_CODE, {2}));
  // A long double takes 16 bytes but is aligned to 8, and an array has the alignment of its
  // element.
  EXPECT_EQ(8, DDS_TypeCode_get_alignment(ld.get()));
  Owned s(tctest::stringOf(3));
  EXPECT_EQ(4, DDS_TypeCode_get_alignment(s.get()));
  Owned seq(tctest::sequenceOf(&QEX_CDR_OCTET_TYPE_CODE, 3));
  // A sequence starts with its 4-byte length, so it aligns to 4 even when its elements are octets.
  EXPECT_EQ(4, DDS_TypeCode_get_alignment(seq.get()));
  EXPECT_EQ(2, DDS_TypeCode_get_alignment(&QEX_CDR_USHORT_TYPE_CODE));
  Owned emptyValue(tctest::valueOf("V", nullptr, 0, {}));
  // A value with neither members nor a base gives -1, while the empty struct below gives 0.
  // Callers that use the result as a divisor or a mask have to expect both.
  EXPECT_EQ(-1, DDS_TypeCode_get_alignment(emptyValue.get()));
  // A value whose base has members takes the base's alignment.
  Owned derived(tctest::valueOf("D", tctest::valueOf("B", nullptr, 0, {{"d", &QEX_CDR_DOUBLE_TYPE_CODE}}), 0,
                                {{"o", &QEX_CDR_OCTET_TYPE_CODE}}, 1));
  // The base's double is laid out before the derived octet, so the result is 8 and not 1.
  EXPECT_EQ(8, DDS_TypeCode_get_alignment(derived.get()));
  Owned emptyStruct(tctest::structOf("E", {}));
  EXPECT_EQ(0, DDS_TypeCode_get_alignment(emptyStruct.get()));
  EXPECT_TRUE(log.contains("DDS_TypeCode_get_alignment:typecode error 7 on member_type"));
}

TEST(TypeCodeSizes, RefusalsGiveZeroWithTheirMessage) {
  korvane::test::ApiLogCapture log;
  for (DDS_UnsignedLong r : {maxOf(&QEX_CDR_NULL_TYPE_CODE), minOf(&QEX_CDR_NULL_TYPE_CODE)}) EXPECT_EQ(0u, r);
  // The long before the null member would measure 4 on its own. One refused member makes the whole
  // result 0 rather than a partial sum.
  Owned withNull(tctest::structOf("S", {{"a", &QEX_CDR_LONG_TYPE_CODE}, {"n", &QEX_CDR_NULL_TYPE_CODE}}));
  EXPECT_EQ(0u, maxOf(withNull.get()));
  // One message for each refused call: the two in the loop and the struct. The nested refusal is
  // logged once, not again by the struct around it.
  EXPECT_EQ(3, log.count("ERROR: Bad parameter: unexpected type"));
  // maxOf calls the other entry point, but the message carries the name of this one.
  EXPECT_TRUE(log.contains("DDS_TypeCode_get_cdr_serialized_sample_max_sizeI:ERROR: Bad parameter: unexpected type"));
  EXPECT_TRUE(log.contains("DDS_TypeCode_get_type_serialized_min_size:ERROR: Bad parameter: unexpected type"));

  EXPECT_EQ(0u, maxOf(nullptr));
  // The maximum words its null check differently from the rest, so it is not part of the count of
  // 4 below, which comes from the minimum, the key size, the alignment and the keyed test.
  EXPECT_TRUE(log.contains("type == ((void *)0)"));
  EXPECT_EQ(0u, minOf(nullptr));
  EXPECT_EQ(0u, DDS_TypeCode_get_type_serialized_key_max_size(nullptr, false, 1, 0));
  EXPECT_EQ(0, DDS_TypeCode_get_alignment(nullptr));
  EXPECT_FALSE(DDS_TypeCode_is_type_keyed(nullptr));
  EXPECT_EQ(4, log.count("type == (0)"));

  // Only encapsulation ids 0 to 3 have a header.
  Owned tc(longOctetDouble());
  EXPECT_EQ(20u, DDS_TypeCode_get_type_serialized_max_size(tc.get(), true, 3, 0));
  EXPECT_EQ(0u, DDS_TypeCode_get_type_serialized_max_size(tc.get(), true, 4, 0));
  // Without the header the id is not looked at.
  EXPECT_EQ(16u, DDS_TypeCode_get_type_serialized_max_size(tc.get(), false, 4, 0));

  // Raw bytes: the length itself, minimum 0.
  Owned raw(tctest::newTypeCode(QEX_CDR_TK_RAW_BYTES));
  raw->_length = 10;
  // No padding is added from offset 3: raw bytes are measured without alignment.
  EXPECT_EQ(10u, maxOf(raw.get(), 3));
  EXPECT_EQ(0u, minOf(raw.get(), 3));
}

// Nesting deeper than the limit ends every walk (also a record that contains itself); within the
// limit, deep nesting is measured in time linear in the depth.
TEST(TypeCodeSizes, NestingLimit) {
  korvane::test::ApiLogCapture log;
  // Each level is a final struct with a single member, which adds no bytes, so the size stays 4 at
  // whatever depth. Marking the member as key makes the key walk go down through the levels too.
  auto chain = [](int levels, bool keyed) {
    QEXCdrTypeCode *tc = &QEX_CDR_LONG_TYPE_CODE;
    // The result of one turn becomes the member of the next, so the last struct built is the
    // outermost and releasing it is enough.
    for (int i = 0; i < levels; ++i) tc = tctest::structOf("N", {keyed ? key("k", tc) : M{"m", tc}}, FINAL);
    return Owned(tc);
  };
  Owned shallow = chain(90, true);
  EXPECT_EQ(4u, maxOf(shallow.get()));
  EXPECT_EQ(4u, minOf(shallow.get()));
  EXPECT_EQ(4u, DDS_TypeCode_get_type_serialized_key_max_size(shallow.get(), false, 1, 0));
  EXPECT_EQ(4, DDS_TypeCode_get_alignment(shallow.get()));
  // The results above could come from a walk that logged an error and went on, so the log has to
  // be clear as well.
  EXPECT_EQ(0, log.count("typecode error"));

  // 90 levels are measured and 200 are refused, so a change of the limit within that range does
  // not disturb these two chains.
  Owned deep = chain(200, true);
  EXPECT_EQ(0u, maxOf(deep.get()));
  EXPECT_EQ(0u, minOf(deep.get()));
  EXPECT_EQ(0u, DDS_TypeCode_get_type_serialized_key_max_size(deep.get(), false, 1, 0));
  EXPECT_EQ(0, DDS_TypeCode_get_alignment(deep.get()));
  // Exactly one message per call: the walk ends at the limit and the levels above pass the failure
  // on without logging it again.
  EXPECT_EQ(4, log.count("typecode error 5 on nesting depth"));

  // A struct whose member is a sequence of the struct itself.
  QEXCdrTypeCode *self = tctest::structOf("Self", {{"a", &QEX_CDR_LONG_TYPE_CODE}}, MUTABLE);
  QEXCdrTypeCode *seq = tctest::sequenceOf(self, 2);
  QEXCdrTypeCode *loop = tctest::structOf("Loop", {{"s", seq}}, MUTABLE);
  // The loop is closed by hand after all three type codes exist. From here on self is reachable
  // only through its local pointer, until it is put back below.
  seq->_typeCode = loop;
  DDS_ExceptionCode_t ex = 0;
  EXPECT_EQ(0u, maxOf(loop));
  EXPECT_EQ(4, DDS_TypeCode_get_alignment(loop));  // its first member is a sequence: no walk into it
  EXPECT_TRUE(DDS_TypeCode_has_mutabe_aggregation_type(loop, &ex));  // mutable itself: answered at once
  // With the mutable bit gone, the search has to follow the sequence back into the same struct. It
  // finds no mutable type before the limit, so it returns false, and only ex tells this from a
  // real "no".
  loop->_kind = QEX_CDR_TK_STRUCT | FINAL;
  EXPECT_FALSE(DDS_TypeCode_has_mutabe_aggregation_type(loop, &ex));
  EXPECT_EQ(DDS_EXCEPTION_BAD_TYPECODE, ex);
  // Destroying with the loop in place would lead back to a record that is being released, and self
  // would no longer be reached. Restoring it lets one call release the three together.
  seq->_typeCode = self;  // undo the loop before freeing
  QEXCdrTypeCode_destroyTypeCode(loop);

  // Aliases count as nesting.
  QEXCdrTypeCode *alias = &QEX_CDR_OCTET_TYPE_CODE;
  // 150 aliases are past the limit, and both functions below resolve aliases: the size comes back
  // as 0 and the raw test as false.
  for (int i = 0; i < 150; ++i) alias = tctest::aliasOf("A", alias);
  Owned aliases(alias);
  EXPECT_EQ(0u, maxOf(aliases.get()));
  EXPECT_FALSE(DDS_TypeCode_is_type_raw(aliases.get()));

  // 60 levels of arrays of 2 over a struct whose size depends on its offset: 2^60 elements,
  // measured at once (saturated), not element by element.
  QEXCdrTypeCode *nested = tctest::structOf("OLO", {{"o", &QEX_CDR_OCTET_TYPE_CODE}, {"l", &QEX_CDR_LONG_TYPE_CODE},
                                                     {"p", &QEX_CDR_OCTET_TYPE_CODE}}, FINAL);
  // With the struct inside, this is 61 levels, below the 90 that are accepted above, so the
  // expected result is the saturated size and not the 0 of a refusal.
  for (int i = 0; i < 60; ++i) nested = tctest::arrayOf(nested, {2});
  Owned arrays(nested);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CAP, maxOf(arrays.get(), 1));
  // The count of an array is fixed, so the minimum has 2^60 elements too and saturates like the
  // maximum.
  EXPECT_EQ(CAP, minOf(arrays.get(), 1));
  // The bound is generous for slow machines, yet far out of reach for a walk over 2^60 elements.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(TypeCodePredicates, MutableAggregation) {
  struct Row {
    const char *what;
    std::function<QEXCdrTypeCode *()> make;
    bool expected;
  };
  // The functions in rows capture this by reference, so it has to be declared before them and stay
  // in scope while they run. Each call builds a new union, which then belongs to the type around
  // it.
  auto mutableUnion = [] {
    return tctest::unionOf("MU", &QEX_CDR_LONG_TYPE_CODE, -1, {{"a", &QEX_CDR_LONG_TYPE_CODE, 0, 0, {1}}}, MUTABLE);
  };
  // The enum row carries the mutable bit and still expects false: the bit counts on structs,
  // unions and values only. Sequences, arrays and aliases are looked through to the type they
  // hold.
  const std::vector<Row> rows = {
      {"mutable struct", [] { return tctest::structOf("S", {{"a", &QEX_CDR_LONG_TYPE_CODE}}, MUTABLE); }, true},
      {"final struct of primitives", [] { return longOctetDouble(); }, false},
      {"extensible struct with an enum", [] { return tctest::structOf("S", {{"e", tctest::enumOf("E", {{"A", 1}}, MUTABLE)}}); },
       false},
      {"final struct with a sequence of a mutable union",
       [&] { return tctest::structOf("S", {{"s", tctest::sequenceOf(mutableUnion(), 2)}}, FINAL); }, true},
      {"alias of an array of a mutable union", [&] { return tctest::aliasOf("A", tctest::arrayOf(mutableUnion(), {2})); },
       true},
      {"value over a mutable value",
       [] {
         QEXCdrTypeCode *base = tctest::valueOf("B", nullptr, 0, {{"a", &QEX_CDR_LONG_TYPE_CODE}});
         // The base alone is mutable; the derived value is final and has no members, so true can
         // only come from looking at the base.
         base->_kind |= MUTABLE;
         QEXCdrTypeCode *v = tctest::valueOf("V", base, 0, {}, 1);
         v->_kind |= FINAL;
         return v;
       },
       true},
      {"string", [] { return tctest::stringOf(3); }, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    Owned tc(r.make());
    // Starting from 99 shows that a successful call writes ex itself and does not merely leave it
    // untouched.
    DDS_ExceptionCode_t ex = 99;
    EXPECT_EQ(r.expected, DDS_TypeCode_has_mutabe_aggregation_type(tc.get(), &ex) != 0);
    EXPECT_EQ(DDS_EXCEPTION_NONE, ex);
  }
  DDS_ExceptionCode_t ex = 0;
  EXPECT_FALSE(DDS_TypeCode_has_mutabe_aggregation_type(nullptr, &ex));
  EXPECT_EQ(DDS_EXCEPTION_BAD_PARAMETER, ex);
}

TEST(TypeCodePredicates, KeyedRawCountsAndDefaultDiscriminator) {
  // A key inside a member's type does not make the outer type keyed: the member that holds it
  // would have to be a key itself.
  Owned nestedKey(tctest::structOf("O", {{"in", tctest::structOf("I", {key("k", &QEX_CDR_LONG_TYPE_CODE)})}}));
  EXPECT_FALSE(DDS_TypeCode_is_type_keyed(nestedKey.get()));
  Owned keyed(tctest::aliasOf("A", tctest::structOf("K", {{"a", &QEX_CDR_LONG_TYPE_CODE},
                                                          key("k", &QEX_CDR_LONG_TYPE_CODE)})));
  EXPECT_TRUE(DDS_TypeCode_is_type_keyed(keyed.get()));
  // The only key is in the base and the derived value adds a plain octet, so the keyed test must
  // go on to the base.
  Owned keyedBase(tctest::valueOf("D", tctest::valueOf("B", nullptr, 0, {key("k", &QEX_CDR_LONG_TYPE_CODE)}), 0,
                                  {{"o", &QEX_CDR_OCTET_TYPE_CODE}}, 1));
  EXPECT_TRUE(DDS_TypeCode_is_type_keyed(keyedBase.get()));
  Owned u(tctest::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, -1, {{"a", &QEX_CDR_LONG_TYPE_CODE, 0, 0, {1}}}));
  EXPECT_FALSE(DDS_TypeCode_is_type_keyed(u.get()));

  Owned raw(tctest::newTypeCode(QEX_CDR_TK_RAW_BYTES));
  Owned rawKeyed(tctest::aliasOf("R", tctest::newTypeCode(QEX_CDR_TK_RAW_BYTES_KEYED)));
  EXPECT_TRUE(DDS_TypeCode_is_type_raw(raw.get()));
  EXPECT_TRUE(DDS_TypeCode_is_type_raw(rawKeyed.get()));
  EXPECT_FALSE(DDS_TypeCode_is_type_keyed(raw.get()));
  // The keyed raw kind has no members to inspect, so the answer comes from the kind, seen through
  // the alias.
  EXPECT_TRUE(DDS_TypeCode_is_type_keyed(rawKeyed.get()));
  EXPECT_FALSE(DDS_TypeCode_is_type_raw(u.get()));

  DDS_ExceptionCode_t ex = 99;
  // Inherited members are included: k from the base and o from the value itself.
  EXPECT_EQ(2u, DDS_TypeCode_total_member_count(keyedBase.get(), &ex));
  EXPECT_EQ(DDS_EXCEPTION_NONE, ex);
  // Three values in a row, with 2, 1 and 2 members, which add up to 5. The last argument of each
  // derived value, 2 and then 3, equals the number of members it inherits.
  Owned deep(tctest::valueOf("C", tctest::valueOf("D", tctest::valueOf("B", nullptr, 0, {{"a", &QEX_CDR_LONG_TYPE_CODE},
                                                                                         {"b", &QEX_CDR_LONG_TYPE_CODE}}),
                                                  0, {{"c", &QEX_CDR_LONG_TYPE_CODE}}, 2),
                              0, {{"d", &QEX_CDR_LONG_TYPE_CODE}, {"e", &QEX_CDR_LONG_TYPE_CODE}}, 3));
  EXPECT_EQ(5u, DDS_TypeCode_total_member_count(deep.get(), &ex));
  // keyed is an alias of a struct, and the count is taken from the struct behind it.
  EXPECT_EQ(2u, DDS_TypeCode_total_member_count(keyed.get(), &ex));
  // A kind without members gives 0 together with an exception, so ex has to be read to tell it
  // from a type that has none.
  EXPECT_EQ(0u, DDS_TypeCode_total_member_count(&QEX_CDR_LONG_TYPE_CODE, &ex));
  EXPECT_EQ(DDS_EXCEPTION_BAD_KIND, ex);
  EXPECT_EQ(0u, DDS_TypeCode_total_member_count(nullptr, &ex));
  EXPECT_EQ(DDS_EXCEPTION_BAD_PARAMETER, ex);

  // union switch (long) { case 1, 2: a; case 3: b; default (label 9): c }
  Owned withDefault(tctest::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, 2,
                                    {{"a", &QEX_CDR_OCTET_TYPE_CODE, 0, 0, {1, 2}},
                                     {"b", &QEX_CDR_DOUBLE_TYPE_CODE, 0, 0, {3}},
                                     {"c", tctest::stringOf(8), 0, 0, {9}}}));
  const DDS_Long chosen = DDS_TypeCode_select_default_discriminator(withDefault.get(), &ex);
  EXPECT_EQ(DDS_EXCEPTION_NONE, ex);
  // The label 9 listed on the default member is avoided as well, so the chosen value does not
  // occur among the labels of the union at all.
  for (int used : {1, 2, 3, 9}) EXPECT_NE(used, chosen);
  Owned noDefault(tctest::unionOf("N", &QEX_CDR_LONG_TYPE_CODE, -1,
                                  {{"a", &QEX_CDR_OCTET_TYPE_CODE, 0, 0, {7}}, {"b", &QEX_CDR_OCTET_TYPE_CODE, 0, 0, {4}}}));
  // Without a default member an existing label is returned. Of 7 and 4 it is 4, so it is not
  // simply the label of the first member.
  EXPECT_EQ(4, DDS_TypeCode_select_default_discriminator(noDefault.get(), &ex));
  // 0 can be a valid discriminator, so a caller has to look at ex to recognise the refusal.
  EXPECT_EQ(0, DDS_TypeCode_select_default_discriminator(&QEX_CDR_LONG_TYPE_CODE, &ex));
  EXPECT_EQ(DDS_EXCEPTION_BAD_TYPECODE, ex);

  Owned e(tctest::enumOf("E", {{"A", 1}, {"B", 5}}));
  EXPECT_STREQ("B", DDS_TypeCode_lookup_enum_value(e.get(), 5, &ex));
  EXPECT_EQ(DDS_EXCEPTION_NONE, ex);
  // A value that the enum does not have gives nullptr without an exception; a null type code below
  // gives nullptr with one. Only ex separates the two cases.
  EXPECT_EQ(nullptr, DDS_TypeCode_lookup_enum_value(e.get(), 2, &ex));
  EXPECT_EQ(DDS_EXCEPTION_NONE, ex);
  const std::vector<char> serializedEnum = tctest::serialize(e.get(), 0);
  EXPECT_STREQ("A", DDS_TypeCode_lookup_enum_value(tctest::asTypeCode(serializedEnum), 1, &ex));
  EXPECT_EQ(nullptr, DDS_TypeCode_lookup_enum_value(nullptr, 1, &ex));
  EXPECT_EQ(DDS_EXCEPTION_BAD_PARAMETER, ex);

  EXPECT_FALSE(DDS_TypeCode_member_needs_extended_headerI(DDS_TK_LONG, 0x3F00));
  // For a primitive, 0x3F00 is the last member id that fits the short header and 0x3F01 the first
  // that does not. An enum counts as a primitive here, while a string needs the extended header
  // even with id 1, which is why the minimum of a mutable string starts with 12 bytes.
  EXPECT_TRUE(DDS_TypeCode_member_needs_extended_headerI(DDS_TK_LONG, 0x3F01));
  EXPECT_FALSE(DDS_TypeCode_member_needs_extended_headerI(DDS_TK_ENUM, 1));
  EXPECT_TRUE(DDS_TypeCode_member_needs_extended_headerI(DDS_TK_STRING, 1));
}

// Random types, random samples of each written by the test encoder at random offsets: the sample
// never takes fewer bytes than the minimum nor more than the maximum; the serialized form of a type
// (without optional members) measures the same.
TEST(TypeCodeSizes, RandomSamplesLieBetweenMinimumAndMaximum) {
  korvane::test::ApiLogCapture log;
  std::mt19937_64 rng(korvane::test::seed());
  // Instrumented builds run slower, so they try fewer types.
  const int types = korvane::test::instrumentedBuild() ? 150 : 600;
  int mutableTypes = 0;
  for (int t = 0; t < types; ++t) {
    // Every second type is made without optional members, since only those can be compared with
    // their serialized form further down.
    const bool withOptional = t % 2 == 0;
    tcsize::TypeGenerator generator(rng, withOptional);
    Owned tc(generator.make());
    DDS_ExceptionCode_t ex = 0;
    if (DDS_TypeCode_has_mutabe_aggregation_type(tc.get(), &ex)) ++mutableTypes;
    for (int s = 0; s < 6; ++s) {
      // Offsets 0 to 15 cover each position relative to the largest alignment, 8, twice.
      const DDS_UnsignedLong from = static_cast<DDS_UnsignedLong>(rng() % 16);
      tcsize::Encoder e;
      // The buffer starts with from filler bytes, so that the encoder pads as if the sample began
      // at that offset. They are taken off again before the size is compared.
      e.bytes.resize(from);
      tcsize::SampleWriter(rng).write(tc.get(), e);
      const DDS_UnsignedLong size = static_cast<DDS_UnsignedLong>(e.bytes.size() - from);
      const DDS_UnsignedLong min = minOf(tc.get(), from);
      const DDS_UnsignedLong max = maxOf(tc.get(), from);
      if (min > size || size > max) {
        ADD_FAILURE() << "type " << t << " from " << from << ": min " << min << ", sample " << size << ", max " << max
                      << "\n" << tctest::dump(tc.get());
        // Stops at the first bad sample, so that the log holds one type to look at and not a long
        // run of related failures.
        return;
      }
    }
    if (!withOptional) {
      const std::vector<char> bytes = tctest::serialize(tc.get(), 1);
      ASSERT_FALSE(bytes.empty());
      // One aligned and one odd start, so that both the plain sizes and the padding are compared
      // between the two forms.
      for (DDS_UnsignedLong from : {0u, 5u}) {
        EXPECT_EQ(maxOf(tc.get(), from), maxOf(tctest::asTypeCode(bytes), from)) << t;
        EXPECT_EQ(minOf(tc.get(), from), minOf(tctest::asTypeCode(bytes), from)) << t;
        EXPECT_EQ(minOf(tc.get(), from, true), minOf(tctest::asTypeCode(bytes), from, true)) << t;
      }
      EXPECT_EQ(DDS_TypeCode_get_alignment(tc.get()), DDS_TypeCode_get_alignment(tctest::asTypeCode(bytes))) << t;
    }
  }
  // Guards the test itself: had the generator made no mutable types, the header rules would have
  // gone unmeasured.
  EXPECT_GT(mutableTypes, 0);
  // No measure failed (a failure would give 0, a legal minimum).
  EXPECT_EQ(0, log.count("typecode error"));
  EXPECT_EQ(0, log.count("unexpected type"));
}

// The same property over the factory's random types (record form, released by the factory).
TEST(TypeCodeSizes, FactoryRandomSamplesLieBetweenMinimumAndMaximum) {
  korvane::test::ApiLogCapture log;
  tcf_random::Limits limits;
  limits.sparse = false;  // sparse types have no CDR form of their own
  tcf_random::Builder builder(tcf_random::seed(), limits);
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  const int types = korvane::test::instrumentedBuild() ? 60 : 250;
  for (int t = 0; t < types; ++t) {
    // The type belongs to the test from here on, so both ways out of the loop body, the early
    // return included, hand it back to the factory.
    DDS_TypeCode *tc = builder.type();
    ASSERT_NE(nullptr, tc);
    for (int s = 0; s < 4; ++s) {
      const DDS_UnsignedLong from = static_cast<DDS_UnsignedLong>(builder.pick(0, 15));
      tcsize::Encoder e;
      e.bytes.resize(from);
      // The samples draw from the builder's own generator, so types and samples follow from a
      // single seed.
      tcsize::SampleWriter(builder.rng()).write(tc, e);
      const DDS_UnsignedLong size = static_cast<DDS_UnsignedLong>(e.bytes.size() - from);
      const DDS_UnsignedLong min = minOf(tc, from);
      const DDS_UnsignedLong max = maxOf(tc, from);
      if (min > size || size > max) {
        // The dump reads the type code, so it has to come before the delete below.
        ADD_FAILURE() << "type " << t << " from " << from << ": min " << min << ", sample " << size << ", max " << max
                      << "\n" << tctest::dump(tc);
        DDS_TypeCodeFactory_delete_tc(factory, tc, nullptr);
        return;
      }
    }
    DDS_TypeCodeFactory_delete_tc(factory, tc, nullptr);
  }
  EXPECT_EQ(0, log.count("typecode error"));
  EXPECT_EQ(0, log.count("unexpected type"));
}

// Sparse types included: the record form, its indexed copy, its serialized form and the indexed
// copy of that measure alike (the serialized form has no optional members: it is compared with its
// own copy), and every minimum lies at or below its maximum.
TEST(TypeCodeSizes, EveryFormMeasuresAlike) {
  tcf_random::Builder builder(tcf_random::seed());
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  // Collects the measures in a fixed order so that two forms can be compared with one equality.
  // Elements 0 and 2 are the maximum and the minimum from offset 0, which the checks below pick
  // out by index. The elements are signed because an alignment can be -1.
  auto sizes = [](const DDS_TypeCode *tc) {
    return std::vector<int64_t>{maxOf(tc, 0),  maxOf(tc, 3, true), minOf(tc, 0),       minOf(tc, 5),
                                minOf(tc, 1, true, true), DDS_TypeCode_get_type_serialized_key_max_size(tc, false, 1, 2),
                                DDS_TypeCode_get_alignment(tc)};
  };
  const int types = korvane::test::instrumentedBuild() ? 60 : 250;
  int sparse = 0;
  for (int t = 0; t < types; ++t) {
    DDS_TypeCode *tc = builder.type();
    ASSERT_NE(nullptr, tc);
    if (DDS_TypeCode_kind(tc, nullptr) == DDS_TK_SPARSE) ++sparse;
    const std::vector<int64_t> record = sizes(tc);
    EXPECT_LE(record[2], record[0]) << t;
    DDS_ExceptionCode_t ex = 0;
    DDS_TypeCode *indexed = DDS_TypeCodeFactory_clone_tc_optimizedI(factory, tc, &ex);
    ASSERT_NE(nullptr, indexed) << ex;
    EXPECT_EQ(record, sizes(indexed)) << t;
    // The copy is released separately and before the original, which is still needed for
    // serializing.
    DDS_TypeCodeFactory_delete_tc(factory, indexed, nullptr);
    // The byte order alternates with t, so both are covered without measuring each type twice.
    const std::vector<char> bytes = tctest::serialize(tc, static_cast<uint8_t>(t & 1));
    ASSERT_FALSE(bytes.empty()) << t;
    const std::vector<int64_t> serialized = sizes(tctest::asTypeCode(bytes));
    EXPECT_LE(serialized[2], serialized[0]) << t;
    DDS_TypeCode *fromBytes = DDS_TypeCodeFactory_clone_tc_optimizedI(factory, tctest::asTypeCode(bytes), &ex);
    ASSERT_NE(nullptr, fromBytes) << ex;
    // Compared with the sizes of the bytes it was cloned from, not with record, which may count
    // optional members that the bytes do not have.
    EXPECT_EQ(serialized, sizes(fromBytes)) << t;
    DDS_TypeCodeFactory_delete_tc(factory, fromBytes, nullptr);
    DDS_TypeCodeFactory_delete_tc(factory, tc, nullptr);
  }
  // Without at least one sparse type at the top level the loop would not have tested what sets it
  // apart from the test above.
  EXPECT_GT(sparse, 0);
}

}  // namespace
