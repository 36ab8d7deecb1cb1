// The typed setters: the bytes they write, which member kinds each takes, the layout rules they
// rely on (defaults filled in before a later member, a union keeping only its new member), the
// array and sequence length rules, refusals of a locked sample and of storage that cannot grow, and
// an optional member the tree cannot record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_access_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/typecode/tcindex_support.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_primitive_sequences.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::dd::HeapCheckedTest;
using korvane::test::dd::Types;
using korvane::test::dd::primitive;
using namespace korvane::test::dd::access;

// Short aliases for the two return codes that recur in the tests below. MISMATCH is the code the
// setters give when a member's kind, or the number of elements passed for it, does not fit.
constexpr DDS_ReturnCode_t OK = DDS_RETCODE_OK;
constexpr DDS_ReturnCode_t MISMATCH = DDS_RETCODE_ILLEGAL_OPERATION;

// Copies the sample's serialized bytes out of its buffer. The explicit length keeps zero bytes,
// which plain CDR is full of, and since the result is a copy, a snapshot taken before a refused
// write can be compared with the buffer afterwards.
std::string dataOf(DDS_DynamicData *sample) {
  return std::string(DDS_DynamicDataBuffer_get_storage(&sample->_buffer),
                     DDS_DynamicDataBuffer_get_data_size(&sample->_buffer));
}
// Turns the expected bytes into the same string form as dataOf, so that the two can be compared
// directly with EXPECT_EQ.
std::string raw(const Bytes &b) { return std::string(b.bytes().begin(), b.bytes().end()); }

// Whether the member's value is stored (whatever the optional member tree says).
bool stored(DDS_DynamicData *sample, const char *member) {
  // Walks the serialized data with a stream cursor instead of calling a getter, so the answer
  // comes from the bytes. The allocation failure tests need this, because there the value and the
  // tree's record of it can disagree.
  DDS_DynamicDataStream cursor;
  DDS_DynamicDataStream_setup(&cursor, sample, DDS_BOOLEAN_TRUE);
  return DDS_DynamicDataStream_goto_member(&cursor, member, 0);
}

using DynamicDataSettersTest = HeapCheckedTest;

// Sets one member of each kind, in member order, and compares the whole buffer with a hand-built
// CDR image. The values sit at edges where a wrong width or sign would show: -56 shares its byte
// with the octet 200, and 65535 and UINT64_MAX fill their types. Individual members are then
// overwritten to show that the layout stays put.
TEST_F(DynamicDataSettersTest, EveryKindIsWrittenAsPlainCdrInMemberOrder) {
  AccessTypes t;
  Owned sample(DDS_DynamicData_new(t.allKinds, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  DDS_DynamicData *d = sample.get();
  // A boolean of 2 is expected back as the byte 2: the setter stores the value it is given and
  // does not reduce it to 1.
  ASSERT_EQ(DDS_DynamicData_set_boolean(d, "b", 0, 2), OK);
  ASSERT_EQ(DDS_DynamicData_set_char(d, "c", 0, -56), OK);
  ASSERT_EQ(DDS_DynamicData_set_octet(d, "o", 0, 200), OK);
  ASSERT_EQ(DDS_DynamicData_set_short(d, "s", 0, -2), OK);
  ASSERT_EQ(DDS_DynamicData_set_ushort(d, "us", 0, 65535), OK);
  ASSERT_EQ(DDS_DynamicData_set_long(d, "l", 0, -5), OK);
  ASSERT_EQ(DDS_DynamicData_set_ulong(d, "ul", 0, 4294967295u), OK);
  ASSERT_EQ(DDS_DynamicData_set_longlong(d, "ll", 0, -9), OK);
  ASSERT_EQ(DDS_DynamicData_set_ulonglong(d, "ull", 0, UINT64_MAX), OK);
  ASSERT_EQ(DDS_DynamicData_set_float(d, "f", 0, 1.25f), OK);
  ASSERT_EQ(DDS_DynamicData_set_double(d, "d", 0, 0.1), OK);
  ASSERT_EQ(DDS_DynamicData_set_longdouble(d, "ld", 0, longDouble(0x10)), OK);
  ASSERT_EQ(DDS_DynamicData_set_wchar(d, "wc", 0, 0x1F600), OK);
  ASSERT_EQ(DDS_DynamicData_set_long(d, "e", 0, 5), OK) << "any 32-bit value, no enumerator needed";
  Bytes expected;
  // Three single bytes end at offset 3, so one padding byte puts the short at 4 and the unsigned
  // short at 6. The longs follow at 8 and 12, and the 64-bit values at 16 and 24.
  expected.u8(2).u8(static_cast<uint8_t>(-56)).u8(200).u16(static_cast<uint16_t>(-2)).u16(65535);
  expected.u32(static_cast<uint32_t>(-5)).u32(4294967295u).u64(static_cast<uint64_t>(-9)).u64(UINT64_MAX);
  // The float takes 32 to 35, four padding bytes bring the double to 40, and it ends at 48. That
  // is already a multiple of 8, so the align call adds nothing here and the long double fills 48
  // to 63.
  f32(expected, 1.25f).f64(0.1).align(8);  // the long double at a multiple of 8, not 16
  for (int i = 0; i < 16; ++i) expected.u8(static_cast<uint8_t>(0x10 + i));
  expected.u32(0x1F600).u32(5);
  EXPECT_EQ(dataOf(d), raw(expected));

  // Overwritten in place; a long double lands on a multiple of 8 from the origin.
  ASSERT_EQ(DDS_DynamicData_set_ulong(d, "e", 0, 7), OK);
  // Ids count from 1 in declaration order, so b, c and o are 1 to 3 and s is 4. With a null name
  // the id alone picks the member.
  ASSERT_EQ(DDS_DynamicData_set_short(d, nullptr, 4, 3), OK) << "by id";
  EXPECT_EQ(get(Getter::LONG, d, "e").bits, 7);
  EXPECT_EQ(get(Getter::SHORT, d, "s").bits, 3);
  // The wide character at 64 and the enum at 68 close the image at 72 bytes. The two overwrites
  // must leave that size alone: a member that is already stored is replaced where it lies, not
  // appended again.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&d->_buffer), expected.size());
  EXPECT_EQ(expected.size() % 8, 0u);
  EXPECT_EQ(dataOf(d).substr(48, 16), std::string(longDouble(0x10).bytes, 16));
}

// Runs a table of setter and member pairs against one sample. The plain setters want the member's
// own kind after aliases are resolved, with enums open to the 32-bit setters; the Java forms also
// take the unsigned kind of the same width, since they pass its bits in a signed value. The calls
// after the table cover members that cannot be found and a null sample.
TEST_F(DynamicDataSettersTest, AMemberMustBeOfTheSettersKindSaveEnumsAndTheJavaForms) {
  AccessTypes t;
  Types more;
  DDS_TypeCode *alias = more.alias("Count", primitive(DDS_TK_LONG));
  DDS_TypeCode *type = more.structure("K", {{"s", primitive(DDS_TK_SHORT)}, {"us", primitive(DDS_TK_USHORT)},
                                            {"e", t.e}, {"f", primitive(DDS_TK_FLOAT)},
                                            {"c", primitive(DDS_TK_CHAR)}, {"n", alias}, {"ul", primitive(DDS_TK_ULONG)}});
  Owned sample(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  DDS_DynamicData *d = sample.get();
  // The lambdas capture nothing, so they convert to plain function pointers and each row can carry
  // its own call. The rows share one sample and run in order, which matters for the values checked
  // after the loop.
  struct Row {
    const char *what;
    DDS_ReturnCode_t rc;
    DDS_ReturnCode_t (*set)(DDS_DynamicData *);
  };
  const Row rows[] = {
      {"set_long on a short", MISMATCH, [](DDS_DynamicData *s) { return DDS_DynamicData_set_long(s, "s", 0, 1); }},
      {"set_short on an unsigned short", MISMATCH,
       [](DDS_DynamicData *s) { return DDS_DynamicData_set_short(s, "us", 0, -1); }},
      {"set_short_java on an unsigned short", OK,
       [](DDS_DynamicData *s) { return DDS_DynamicData_set_short_java(s, "us", 0, -1); }},
      {"set_short on an enum", MISMATCH, [](DDS_DynamicData *s) { return DDS_DynamicData_set_short(s, "e", 0, 1); }},
      {"set_ulong on an enum", OK, [](DDS_DynamicData *s) { return DDS_DynamicData_set_ulong(s, "e", 0, 7); }},
      {"set_long_java on an enum", OK, [](DDS_DynamicData *s) { return DDS_DynamicData_set_long_java(s, "e", 0, 3); }},
      {"set_double on a float", MISMATCH,
       [](DDS_DynamicData *s) { return DDS_DynamicData_set_double(s, "f", 0, 1.0); }},
      {"set_octet on a char", MISMATCH, [](DDS_DynamicData *s) { return DDS_DynamicData_set_octet(s, "c", 0, 1); }},
      {"set_long on an alias of long", OK, [](DDS_DynamicData *s) { return DDS_DynamicData_set_long(s, "n", 0, 9); }},
      {"set_long on an unsigned long", MISMATCH,
       [](DDS_DynamicData *s) { return DDS_DynamicData_set_long(s, "ul", 0, 1); }},
      {"set_long_java on an unsigned long", OK,
       [](DDS_DynamicData *s) { return DDS_DynamicData_set_long_java(s, "ul", 0, -1); }},
      {"set_longlong_java on an unsigned long", MISMATCH,
       [](DDS_DynamicData *s) { return DDS_DynamicData_set_longlong_java(s, "ul", 0, -1); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh capture for each row, so that a mismatch message left by an earlier row cannot
    // satisfy the check for this one.
    ApiLogCapture log;
    const std::string before = dataOf(d);
    EXPECT_EQ(row.set(d), row.rc);
    if (row.rc == MISMATCH) {
      EXPECT_TRUE(log.contains("type mismatch for field ")) << log.text();
      EXPECT_EQ(dataOf(d), before) << "a refused set changes nothing";
    }
  }
  EXPECT_EQ(get(Getter::USHORT, d, "us").bits, 65535) << "the signed value's bits";
  // Two rows wrote e: set_ulong stored 7, then set_long_java stored 3. The later one wins. The
  // mismatched set_short on e was refused before either of them and left nothing behind.
  EXPECT_EQ(get(Getter::LONG, d, "e").bits, 3);
  EXPECT_EQ(get(Getter::LONG, d, "n").bits, 9);
  // The Java form was given -1, whose 32 bits are all ones, so the unsigned getter reads
  // 4294967295. The set_longlong_java row had the wrong width and was refused.
  EXPECT_EQ(get(Getter::ULONG, d, "ul").bits, 4294967295);

  ApiLogCapture log;
  // When both a name and a nonzero id are given they must name the same member. Here id 3 is e
  // while n is the sixth member, so the lookup fails with ERROR, not with the mismatch code.
  EXPECT_EQ(DDS_DynamicData_set_long(d, "n", 3, 1), DDS_RETCODE_ERROR) << "id 3 is not named n";
  EXPECT_TRUE(log.contains("field n (id=3) not found"));
  // With no name and id 0 there is nothing to look up, and the message puts a placeholder where
  // the name would be.
  EXPECT_EQ(DDS_DynamicData_set_long(d, nullptr, 0, 1), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("field <no name> (id=0) not found"));
  EXPECT_EQ(DDS_DynamicData_set_long_java(d, "inner.x", 5, 1), DDS_RETCODE_ERROR) << "no paths in the java form";
  EXPECT_TRUE(log.contains("field inner.x (id=5) not found"));
  EXPECT_EQ(DDS_DynamicData_set_long(nullptr, "n", 0, 1), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
}

// Covers what a write does to the rest of the sample across four type shapes: a structure fills
// the gap before a later member with zeros, a value type does the same across its base's members,
// a sparse type takes its members in any order, and a union drops the previous member when another
// is selected.
TEST_F(DynamicDataSettersTest, WritingALaterMemberFillsDefaultsAndAUnionKeepsOnlyItsNewMember) {
  Types more;
  DDS_TypeCode *five = more.structure("Five", {{"a", primitive(DDS_TK_LONG)}, {"b", primitive(DDS_TK_LONG)},
                                               {"c", primitive(DDS_TK_SHORT)}, {"d", primitive(DDS_TK_DOUBLE)},
                                               {"e", primitive(DDS_TK_LONG)}});
  Owned sample(DDS_DynamicData_new(five, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  ASSERT_EQ(DDS_DynamicData_set_long(sample.get(), "a", 0, 1), OK);
  ASSERT_EQ(DDS_DynamicData_set_long(sample.get(), "b", 0, 2), OK);
  ASSERT_EQ(DDS_DynamicData_set_long(sample.get(), "e", 0, 5), OK);
  // a and b fill 0 to 7. Setting e then creates c as a zero short at 8, six padding bytes, d as
  // 0.0 at 16, and e itself at 24, for 28 bytes in all. The two reads below confirm that the
  // filled members count as present.
  EXPECT_EQ(dataOf(sample.get()), raw(Bytes().u32(1).u32(2).u16(0).f64(0).u32(5)));
  EXPECT_EQ(get(Getter::SHORT, sample.get(), "c").bits, 0);
  EXPECT_EQ(get(Getter::DOUBLE, sample.get(), "d").real, 0.0);

  // A value type numbers its base's members first.
  DDS_TypeCode *base = more.value("B", nullptr, {{"x", primitive(DDS_TK_LONG)}, {"y", primitive(DDS_TK_LONG)}});
  DDS_TypeCode *derived = more.value("V", base, {{"z", primitive(DDS_TK_SHORT)}});
  Owned value(DDS_DynamicData_new(derived, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  // The base holds x and y as ids 1 and 2, so z is id 3. Writing z first lays down zeros for x and
  // y, and the later write to x replaces its zero in place, which gives 4, 0, 9.
  ASSERT_EQ(DDS_DynamicData_set_short(value.get(), nullptr, 3, 9), OK);
  ASSERT_EQ(DDS_DynamicData_set_long(value.get(), "x", 0, 4), OK);
  EXPECT_EQ(dataOf(value.get()), raw(Bytes().u32(4).u32(0).u16(9)));
  EXPECT_EQ(get(Getter::SHORT, value.get(), "z").bits, 9);

  // A sparse type: headed records in any order, a member's representation chosen by the kind.
  DDS_ExceptionCode_t sparseEx = DDS_EXCEPTION_NONE;
  DDS_TypeCode *sparse = more.keep(
      DDS_TypeCodeFactory_create_sparse_tc(korvane::test::tcindex::factory(), "Sp", 0, nullptr, &sparseEx));
  korvane::test::tcindex::addMember(sparse, "a", 5, primitive(DDS_TK_LONG));
  // Gives member a a second representation: id 5 holds it as a long and id 6 as a double. The
  // set_double call below names only a, and the value is then found under id 6, so the setter's
  // kind decided which id was written.
  ASSERT_GE(DDS_TypeCode_add_member_representation(sparse, "a", 6, primitive(DDS_TK_DOUBLE), &sparseEx), 1);
  korvane::test::tcindex::addMember(sparse, "b", 9, primitive(DDS_TK_SHORT));
  Owned sp(DDS_DynamicData_new(sparse, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  ASSERT_EQ(DDS_DynamicData_set_short(sp.get(), "b", 0, 3), OK);
  ASSERT_EQ(DDS_DynamicData_set_double(sp.get(), "a", 0, 1.5), OK);
  EXPECT_EQ(get(Getter::DOUBLE, sp.get(), nullptr, 6).real, 1.5);
  EXPECT_EQ(get(Getter::SHORT, sp.get(), nullptr, 9).bits, 3);
  EXPECT_EQ(get(Getter::DOUBLE, sp.get(), "a").real, 1.5);

  const DDS_TypeCode *string8 = more.string(8);
  DDS_TypeCode *u = more.unionOf("U", 2, {{"d", {1}, primitive(DDS_TK_DOUBLE)}, {"s", {2}, string8},
                                          {"o", {0x40000001}, primitive(DDS_TK_OCTET)}});
  Owned union_(DDS_DynamicData_new(u, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  ASSERT_EQ(DDS_DynamicData_set_double(union_.get(), "d", 0, 1.5), OK);
  // The discriminator holds d's label, 1, in bytes 0 to 3. The double needs a multiple of 8, so it
  // sits at 8 to 15 and the union takes 16 bytes.
  EXPECT_EQ(dataOf(union_.get()), raw(Bytes().u32(1).f64(1.5)));
  ASSERT_EQ(DDS_DynamicData_set_octet(union_.get(), "o", 0, 0x5A), OK);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&union_.get()->_buffer), 5u) << "discriminator and octet only";
  EXPECT_EQ(get(Getter::OCTET, union_.get(), "o").bits, 0x5A);
  ApiLogCapture log;
  // Once o has been selected, d reads as NO_DATA and not as a leftover 1.5. A caller can rely on
  // this code to tell which member is current.
  EXPECT_EQ(get(Getter::DOUBLE, union_.get(), "d").rc, DDS_RETCODE_NO_DATA);
  // By label: id 1 selects d again.
  ASSERT_EQ(DDS_DynamicData_set_double(union_.get(), nullptr, 1, 2.5), OK);
  // Back to 16 bytes, as for the first double. Only the discriminator is compared as raw bytes;
  // the value is checked through the getter, which leaves the four padding bytes between them out
  // of the test.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&union_.get()->_buffer), 16u);
  EXPECT_EQ(dataOf(union_.get()).substr(0, 4), raw(Bytes().u32(1)));
  EXPECT_EQ(get(Getter::DOUBLE, union_.get(), "d").real, 2.5);
  EXPECT_EQ(get(Getter::OCTET, union_.get(), "o").rc, DDS_RETCODE_NO_DATA);

  // A union whose discriminator is a float has no labels its values are written with: refused.
  DDS_UnionMemberSeq members;
  ASSERT_TRUE(members.ensure_length(1, 1));
  members[0].name = const_cast<char *>("x");
  members[0].type = const_cast<DDS_TypeCode *>(primitive(DDS_TK_LONG));
  ASSERT_TRUE(members[0].labels.ensure_length(1, 1));
  members[0].labels[0] = 1;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *floatUnion = DDS_TypeCodeFactory_create_union_tc(korvane::test::tcindex::factory(), "FU",
                                                                 primitive(DDS_TK_FLOAT), -1, &members, &ex);
  // The name is a string literal and the type is the shared primitive type code, both only lent to
  // members. They are taken out again before the sequence is destroyed, so that its cleanup cannot
  // reach them. This comes ahead of the skip below because that also leaves the function.
  members[0].name = nullptr;
  members[0].type = nullptr;
  if (floatUnion == nullptr) {
    GTEST_SKIP() << "the factory refuses float discriminators itself";
  }
  more.keep(floatUnion);
  Owned floats(DDS_DynamicData_new(floatUnion, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  // Creating the sample may itself fail for this type, and that is accepted too. If it succeeds,
  // the refused set has to leave the buffer completely empty, without even a discriminator.
  if (floats.get() != nullptr) {
    EXPECT_NE(DDS_DynamicData_set_long(floats.get(), "x", 0, 1), OK);
    EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&floats.get()->_buffer), 0u) << "no discriminator written";
    EXPECT_NE(get(Getter::LONG, floats.get(), "x").rc, OK) << "nor read";
  }
}

// Checks lengths through the array calls and then the sequence calls. An array member takes
// exactly its element count, while a sequence takes anything from zero up to its bound. Both are
// tried one step outside the limit: 4 for the array of 5, and 11 for the sequence bounded at 10.
TEST_F(DynamicDataSettersTest, ArraysTakeTheirElementCountAndSequencesUpToTheirBound) {
  Types more;
  DDS_TypeCode *type = more.structure("A", {{"arr", more.array({5}, primitive(DDS_TK_LONG))},
                                            {"seq", more.sequence(10, primitive(DDS_TK_LONG))}});
  Owned sample(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  DDS_DynamicData *d = sample.get();
  const DDS_Long values[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_set_long_array(d, "arr", 0, 4, values), MISMATCH);
  // The id in the message is the argument as it was passed, 0 here because the call went by name.
  // It is not the member's own id, which is 1.
  EXPECT_TRUE(log.contains("type mismatch for field arr (id=0)"));
  EXPECT_EQ(DDS_DynamicData_set_long_array(d, "arr", 0, 5, values), OK);
  EXPECT_EQ(DDS_DynamicData_set_long_array(d, "seq", 0, 11, values), MISMATCH);
  EXPECT_EQ(DDS_DynamicData_set_long_array(d, "seq", 0, 10, values), OK);
  // The array is bare elements in bytes 0 to 19. The sequence carries a length word of 10 at
  // offset 20 and its elements from 24, so the image is 64 bytes long.
  EXPECT_EQ(dataOf(d), raw(Bytes().u32(1).u32(2).u32(3).u32(4).u32(5).u32(10).u32(1).u32(2).u32(3).u32(4).u32(5)
                                .u32(6).u32(7).u32(8).u32(9).u32(10)));
  EXPECT_EQ(DDS_DynamicData_set_long_array(d, "seq", 0, 0, nullptr), OK) << "an empty sequence";
  // Starts at 9 so that the zero checked below must have been written by the getter.
  DDS_UnsignedLong length = 9;
  EXPECT_EQ(DDS_DynamicData_get_long_array(d, nullptr, &length, "seq", 0), OK);
  EXPECT_EQ(length, 0u);
  // Length and pointer have to agree. Zero elements with a real pointer is blamed on length, and
  // two elements with a null pointer is blamed on array. Only zero together with null means an
  // empty sequence.
  EXPECT_EQ(DDS_DynamicData_set_long_array(d, "seq", 0, 0, values), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: length"));
  EXPECT_EQ(DDS_DynamicData_set_long_array(d, "seq", 0, 2, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: array"));

  // The sequence forms: into an array of the right count, an empty sequence only without a buffer.
  DDS_LongSeq five;
  // Takes the second half of the table, 6 to 10, so that back[0] being 6 proves the array's
  // earlier contents, 1 to 5, were replaced.
  ASSERT_TRUE(five.from_array(values + 5, 5));
  EXPECT_EQ(DDS_DynamicData_set_long_seq(d, "arr", 0, &five), OK);
  DDS_LongSeq back;
  EXPECT_EQ(DDS_DynamicData_get_long_seq(d, &back, "arr", 0), OK);
  ASSERT_EQ(back.length(), 5);
  EXPECT_EQ(back[0], 6);
  // Length 0 but room for 4, so the sequence owns a buffer. It is refused just as the array form
  // refuses length 0 with a non-null pointer, whereas the default-constructed sequence below has
  // no buffer and is accepted.
  DDS_LongSeq emptyWithRoom(4);
  EXPECT_EQ(DDS_DynamicData_set_long_seq(d, "seq", 0, &emptyWithRoom), DDS_RETCODE_BAD_PARAMETER);
  DDS_LongSeq none;
  EXPECT_EQ(DDS_DynamicData_set_long_seq(d, "seq", 0, &none), OK);
  EXPECT_EQ(DDS_DynamicData_set_long_seq(d, "seq", 0, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: value"));
  DDS_ShortSeq shorts;
  EXPECT_EQ(DDS_DynamicData_set_short_seq(d, "seq", 0, &shorts), MISMATCH) << "element kinds must match";
  DDS_UnsignedLongSeq unsignedFive;
  // Five elements match the array's count, so only the element kind is left to refuse this call.
  ASSERT_TRUE(unsignedFive.ensure_length(5, 5));
  EXPECT_EQ(DDS_DynamicData_set_ulong_seq(d, "arr", 0, &unsignedFive), MISMATCH);
  EXPECT_EQ(DDS_DynamicData_set_long_array_java(d, "arr", 0, 5, values), OK);
}

// Binding a view to a nested member locks the parent: its writes return PRECONDITION_NOT_MET and
// change nothing until the view is unbound, while reads go on working. The test tries one call
// from each family of setters, then writes through the view and unlocks the parent.
TEST_F(DynamicDataSettersTest, ALockedSampleRefusesEveryWriteAndStillReads) {
  Types more;
  DDS_TypeCode *point = more.structure("Point", {{"x", primitive(DDS_TK_LONG)}, {"y", primitive(DDS_TK_LONG)}});
  DDS_TypeCode *type = more.structure("L", {{"l", primitive(DDS_TK_LONG)},
                                            {"seq", more.sequence(4, primitive(DDS_TK_LONG))},
                                            {"text", more.string(8)},
                                            {"pos", point}});
  Owned sample(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  DDS_DynamicData *d = sample.get();
  ASSERT_EQ(DDS_DynamicData_set_long(d, "l", 0, 4), OK);
  ASSERT_EQ(DDS_DynamicData_set_long(d, "pos.x", 0, 1), OK);
  DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_DynamicData_bind_complex_member(d, &view, "pos", 0), OK);
  ASSERT_TRUE(d->_is_bound);
  const std::string before = dataOf(d);
  const DDS_Long values[1] = {1};
  // Empty and without a buffer, which an unlocked sample would accept for this member, so the
  // refusal below can only come from the lock.
  DDS_LongSeq seq;
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_set_long(d, "l", 0, 1), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DynamicData_set_long_java(d, "l", 0, 1), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DynamicData_set_long_array(d, "seq", 0, 1, values), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DynamicData_set_long_seq(d, "seq", 0, &seq), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DynamicData_set_string(d, "text", 0, "x"), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DynamicData_set_long(d, "pos.y", 0, 1), DDS_RETCODE_PRECONDITION_NOT_MET) << "paths too";
  char storage[16];
  EXPECT_EQ(DDS_DynamicData_set_buffer(d, storage, 16), DDS_RETCODE_PRECONDITION_NOT_MET);
  // One message for each of the seven refused calls above, from set_long to set_buffer. The id
  // names the bound member: pos is the fourth in the structure. Another refused write added above
  // this line changes the count.
  EXPECT_EQ(log.count("invalid operation, bound to member id 4"), 7);
  EXPECT_EQ(dataOf(d), before);
  EXPECT_EQ(get(Getter::LONG, d, "l").bits, 4) << "reading stays allowed";
  // The view takes the write, and the parent is writable again once it is unbound.
  EXPECT_EQ(DDS_DynamicData_set_long(&view, "y", 0, 2), OK);
  ASSERT_EQ(DDS_DynamicData_unbind_complex_member(d, &view), OK);
  EXPECT_EQ(DDS_DynamicData_set_long(d, "l", 0, 5), OK);
  // Reading y through the parent after the unbind shows that the value written through the view
  // ended up in the parent's own data.
  EXPECT_EQ(get(Getter::LONG, d, "pos.y").bits, 2);
  EXPECT_EQ(get(Getter::LONG, d, "l").bits, 5);
}

// Two ways for a buffer to run out: owned storage that reaches its configured maximum, and memory
// lent by the caller. In both cases the large array is refused with OUT_OF_RESOURCES and the small
// member written earlier can still be used.
TEST_F(DynamicDataSettersTest, StorageThatCannotGrowRefusesTheWriteWithOutOfResources) {
  Types more;
  DDS_TypeCode *type = more.structure("G", {{"a", primitive(DDS_TK_LONG)},
                                            {"arr", more.array({100}, primitive(DDS_TK_LONG))}});
  // The long and the array of 100 need 4 + 400 = 404 bytes. The buffer may grow, but only up to
  // 64, so a fits and arr cannot.
  DDS_DynamicDataProperty_t small;
  small.max_count = 64;
  small.incremental_count = 32;
  Owned sample(DDS_DynamicData_new(type, &small));
  ASSERT_NE(sample.get(), nullptr);
  std::vector<DDS_Long> values(100, 1);
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_set_long(sample.get(), "a", 0, 1), OK);
  EXPECT_EQ(DDS_DynamicData_set_long_array(sample.get(), "arr", 0, 100, values.data()), DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_TRUE(log.contains("buffer full trying to add field arr (id=0)"));
  // Cleared so that the count below covers only the Java call. It returns the same code as the
  // plain form, which makes the return value the one sign of failure its caller gets.
  log.clear();
  EXPECT_EQ(DDS_DynamicData_set_long_array_java(sample.get(), "arr", 0, 100, values.data()),
            DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(log.count("buffer full"), 0) << "the java form says nothing";
  EXPECT_EQ(get(Getter::LONG, sample.get(), "a").bits, 1);

  // Caller memory is never grown.
  Owned lent(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  // 32 bytes leave room for a but not for the 404 that both members need. The array is aligned to
  // 8, the strictest alignment the setters use.
  alignas(8) char storage[32] = {};
  ASSERT_EQ(DDS_DynamicData_set_buffer(lent.get(), storage, sizeof storage), OK);
  EXPECT_FALSE(DDS_DynamicDataBuffer_is_owned(&lent.get()->_buffer));
  EXPECT_EQ(DDS_DynamicData_set_long(lent.get(), "a", 0, 6), OK);
  EXPECT_EQ(get(Getter::LONG, lent.get(), "a").bits, 6);
  EXPECT_EQ(DDS_DynamicData_set_long_array(lent.get(), "arr", 0, 100, values.data()), DDS_RETCODE_OUT_OF_RESOURCES);
  // The storage pointer must still point into the caller's array, moved only by the initial
  // alignment. Had the failed write switched to a new block, this difference would not match.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_storage(&lent.get()->_buffer) - storage,
            DDS_DynamicDataBuffer_get_initial_alignment(&lent.get()->_buffer));
}

// Sets 64 optional members once to count the heap allocations involved, then repeats the run on a
// new sample for each allocation, making that one fail. Every round must show exactly one failed
// set, and when the failure came from the optional member tree the value must already be in the
// buffer.
TEST_F(DynamicDataSettersTest, AnOptionalMemberTheTreeCannotRecordFailsTheSetButKeepsTheValue) {
  // More optional members than the tree's first nodes: setting them all makes its pool grow.
  constexpr int N = 64;
  Types more;
  DDS_TypeCode *type = more.structure("Optionals", {});
  std::vector<std::string> names;
  for (int i = 0; i < N; ++i) names.push_back("m" + std::to_string(i));
  for (const std::string &name : names) {
    korvane::test::tcindex::addMember(type, name.c_str(), 0x7FFFFFFF, primitive(DDS_TK_LONG), 0);
  }
  // Sized up front, like names, so that setAll makes no allocations of its own. Those would be
  // counted with the library's, and failing one would not make any set fail.
  std::vector<DDS_ReturnCode_t> results(N);
  auto setAll = [&](DDS_DynamicData *sample) {
    for (int i = 0; i < N; ++i) {
      results[static_cast<size_t>(i)] = DDS_DynamicData_set_long(sample, names[static_cast<size_t>(i)].c_str(), 0, i);
    }
  };
  int64_t allocations = 0;
  {
    Owned sample(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
    ASSERT_NE(sample.get()->_optional_tree, nullptr);
    // The sample is created outside the counted section, both here and in the loop below. That
    // keeps allocation n the same one in each pass.
    allocations = korvane::test::countAllocations([&] { setAll(sample.get()); });
    for (int i = 0; i < N; ++i) {
      ASSERT_EQ(results[static_cast<size_t>(i)], OK);
      ASSERT_EQ(get(Getter::LONG, sample.get(), names[static_cast<size_t>(i)].c_str()).bits, i);
    }
  }
  // Each of those allocations failed in turn: the set it belongs to fails, and a tree node that
  // could not be made is reported, never hidden, with the value written all the same.
  int treeFailures = 0;
  for (int64_t n = 0; n < allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    Owned sample(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
    ApiLogCapture log;
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] { setAll(sample.get()); }));
    int failed = -1;
    // Exactly one result may differ from OK: the sets before the failed allocation are unaffected,
    // and those after it must work again, so a failure may not leave the sample unusable.
    for (int i = 0; i < N; ++i) {
      if (results[static_cast<size_t>(i)] != OK) {
        EXPECT_EQ(failed, -1) << "one set fails";
        failed = i;
      }
    }
    ASSERT_NE(failed, -1) << "a failed allocation is reported";
    EXPECT_EQ(results[static_cast<size_t>(failed)], DDS_RETCODE_OUT_OF_RESOURCES);
    // A failed allocation may belong to the data buffer or to the tree, and the return code is the
    // same for both. The log message tells them apart, and only a tree failure promises that the
    // value was written.
    if (log.contains("error setting the optionalMemberTree")) {
      ++treeFailures;
      EXPECT_TRUE(stored(sample.get(), names[static_cast<size_t>(failed)].c_str())) << "the value stays written";
    }
  }
  // Without this the test could pass with the branch above never entered, for instance if the
  // tree's first pool grew large enough for all 64 members.
  EXPECT_GT(treeFailures, 0) << "some allocation is the tree's";
}

}  // namespace

namespace {

// The number of children of a node.
int childCount(const DDS_DynamicDataOptionalNode *node) {
  // A null node counts as having no children, so callers can pass a lookup result straight in.
  int n = 0;
  for (const DDS_DynamicDataOptionalNode *c = node != nullptr ? node->child : nullptr; c != nullptr; c = c->next) ++n;
  return n;
}

// Writes the same three elements through the sequence form and the array form and compares what
// the tree holds afterwards. The sequence form leaves a child node for each element and the array
// form leaves none, but the elements can be read back after the array form as well.
TEST_F(DynamicDataSettersTest, OnlyTheSequenceFormsRecordTheElementsOfASequenceInTheTree) {
  Types more;
  DDS_TypeCode *type = more.structure("T", {{"v", more.sequence(4, primitive(DDS_TK_LONG))}});
  korvane::test::tcindex::addMember(type, "opt", 0x7FFFFFFF, primitive(DDS_TK_LONG), 0);  // keeps a tree
  const DDS_Long values[3] = {1, 2, 3};
  DDS_LongSeq seq;
  ASSERT_TRUE(seq.from_array(values, 3));

  Owned bySeq(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  ASSERT_NE(bySeq.get()->_optional_tree, nullptr);
  ASSERT_EQ(DDS_DynamicData_set_long_seq(bySeq.get(), "v", 0, &seq), OK);
  const DDS_DynamicDataOptionalNode *v =
      DDS_DynamicDataOptionalMemberTree_getNode(bySeq.get()->_optional_tree, bySeq.get()->_optional_node, 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(childCount(v), 3);
  std::vector<DDS_Long> ids;
  for (const DDS_DynamicDataOptionalNode *c = v->child; c != nullptr; c = c->next) ids.push_back(c->member_id);
  // Element nodes are numbered from 1, not 0, and are linked in element order.
  EXPECT_EQ(ids, (std::vector<DDS_Long>{1, 2, 3}));

  Owned byArray(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  ASSERT_EQ(DDS_DynamicData_set_long_array(byArray.get(), "v", 0, 3, values), OK);
  // Passes whether v has a node without children or no node at all, since childCount gives 0 for
  // both.
  EXPECT_EQ(childCount(DDS_DynamicDataOptionalMemberTree_getNode(byArray.get()->_optional_tree,
                                                                  byArray.get()->_optional_node, 1)),
            0);
  // Either way the elements read back, and an optional member set through the array form is set.
  DDS_LongSeq back;
  EXPECT_EQ(DDS_DynamicData_get_long_seq(byArray.get(), &back, "v", 0), OK);
  EXPECT_EQ(back.length(), 3);
  // The optional member reads as NO_DATA until it is set, unlike the zero defaults of the required
  // members. Setting it afterwards works as usual even though the array form recorded no elements.
  EXPECT_EQ(get(Getter::LONG, byArray.get(), "opt").rc, DDS_RETCODE_NO_DATA);
  EXPECT_EQ(DDS_DynamicData_set_long(byArray.get(), "opt", 0, 8), OK);
  EXPECT_EQ(get(Getter::LONG, byArray.get(), "opt").bits, 8);
}

// The same procedure as for the single optional longs, now through set_long_array: count the
// allocations of a full run, then fail them one at a time. It keeps the array path to the same
// contract, with one set failing as OUT_OF_RESOURCES and its value kept when the tree was at
// fault.
TEST_F(DynamicDataSettersTest, AnOptionalArrayTheTreeCannotRecordFailsTheSetButKeepsTheValue) {
  constexpr int N = 64;
  Types more;
  // One array type of two longs shared by all 64 members, matching the length of 2 that setAll
  // passes.
  DDS_TypeCode *pair = more.array({2}, primitive(DDS_TK_LONG));
  DDS_TypeCode *type = more.structure("OptionalArrays", {});
  std::vector<std::string> names;
  for (int i = 0; i < N; ++i) names.push_back("a" + std::to_string(i));
  for (const std::string &name : names) {
    korvane::test::tcindex::addMember(type, name.c_str(), 0x7FFFFFFF, pair, 0);
  }
  const DDS_Long values[2] = {4, 5};
  std::vector<DDS_ReturnCode_t> results(N);
  auto setAll = [&](DDS_DynamicData *sample) {
    for (size_t i = 0; i < names.size(); ++i) {
      results[i] = DDS_DynamicData_set_long_array(sample, names[i].c_str(), 0, 2, values);
    }
  };
  int64_t allocations = 0;
  {
    Owned sample(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
    allocations = korvane::test::countAllocations([&] { setAll(sample.get()); });
  }
  int treeFailures = 0;
  for (int64_t n = 0; n < allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    Owned sample(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
    ApiLogCapture log;
    korvane::test::failAllocation(n, [&] { setAll(sample.get()); });
    int failed = -1;
    for (int i = 0; i < N; ++i) {
      if (results[static_cast<size_t>(i)] != OK) {
        EXPECT_EQ(failed, -1);
        failed = i;
      }
    }
    ASSERT_NE(failed, -1);
    EXPECT_EQ(results[static_cast<size_t>(failed)], DDS_RETCODE_OUT_OF_RESOURCES);
    // As in the scalar test, the message picks out the rounds in which the tree's allocation
    // failed, and the count after the loop makes sure there was at least one.
    if (log.contains("error setting the optionalMemberTree")) {
      ++treeFailures;
      EXPECT_TRUE(stored(sample.get(), names[static_cast<size_t>(failed)].c_str()));
    }
  }
  EXPECT_GT(treeFailures, 0);
}

}  // namespace
