// The typed getters: which stored kinds each one reads and how it widens them, defaults of required
// members the bytes do not hold, the count protocol of the array and sequence getters, and stored
// bytes that lie (cut short, counts beyond the bound or the data).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_access_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_string.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::dd::HeapCheckedTest;
using korvane::test::dd::Types;
using korvane::test::dd::primitive;
using namespace korvane::test::dd::access;

constexpr DDS_ReturnCode_t OK = DDS_RETCODE_OK;
// A getter returns this code when the member was found but its stored kind is not one that getter
// reads. A missing member gives DDS_RETCODE_NO_DATA and unreadable bytes give DDS_RETCODE_ERROR,
// so the tests can tell the three outcomes apart.
constexpr DDS_ReturnCode_t MISMATCH = DDS_RETCODE_ILLEGAL_OPERATION;

// The AllKinds bytes, written by hand in the byte order given.
Bytes allKindsBytes(uint8_t endian) {
  // The writes follow the member order of the AllKinds type, 14 in all, which is the count the
  // tests pass to sampleOf. e has to stay last, because the bad enum test overwrites the final
  // four bytes.
  Bytes b(endian);
  b.u8(1);                   // b
  // -56 is stored as 0xC8, the same byte as the octet 200 that follows. The raw bytes cannot tell
  // the two members apart, so only the member's declared kind decides between sign extension and
  // zero extension.
  b.u8(static_cast<uint8_t>(-56));  // c
  b.u8(200);                 // o
  b.u16(static_cast<uint16_t>(-2));  // s
  b.u16(65535);              // us
  b.u32(static_cast<uint32_t>(-5));  // l
  b.u32(4294967295u);        // ul
  b.u64(static_cast<uint64_t>(-9));  // ll
  b.u64(UINT64_MAX);         // ull
  f32(b, 1.25f);             // f
  b.f64(0.1);                // d
  // The long double goes out one octet at a time, and single octets ask for no alignment, so the
  // boundary has to be set explicitly before the loop.
  b.align(8);                // ld: 16 bytes as stored (reversed in a big-endian sample)
  // Little-endian stores 0x10 up to 0x1F and big-endian 0x1F down to 0x10. Once the getter
  // reverses the second form, both give the same block, so one expected value, longDouble(0x10),
  // serves both byte orders.
  for (int i = 0; i < 16; ++i) b.u8(static_cast<uint8_t>(endian == QEX_CDR_LITTLE_ENDIAN ? 0x10 + i : 0x1F - i));
  b.u32(0x1F600);            // wc
  b.u32(7);                  // e
  return b;
}

// One expected outcome of reading one member through one getter. Rows with MISMATCH carry 0 in
// bits, since a refused getter must not touch its output.
struct ConversionRow {
  const char *member;
  Getter getter;
  DDS_ReturnCode_t rc;
  int64_t bits;  // integers: the value as the getter's type holds it, widened to 64 bits
};

using DynamicDataGettersTest = HeapCheckedTest;

TEST_F(DynamicDataGettersTest, EachGetterReadsItsKindsAndWidensByTheStoredSignedness) {
  AccessTypes t;
  // The expected bits follow from two steps: widen by the stored kind's signedness, then view the
  // result in the getter's type. The short -2 becomes 0xFFFFFFFE in 32 bits, which get_ulong
  // reports as 4294967294. The char -56 becomes 0xFFC8 in 16 bits, so get_ushort gives 65480. A
  // 64-bit unsigned result is compared as the int64_t with the same bits, hence -1 for UINT64_MAX.
  const ConversionRow rows[] = {
      // A stored short -2 through every getter.
      {"s", Getter::BOOLEAN, MISMATCH, 0},
      {"s", Getter::CHAR, MISMATCH, 0},
      {"s", Getter::OCTET, MISMATCH, 0},
      {"s", Getter::SHORT, OK, -2},
      {"s", Getter::USHORT, MISMATCH, 0},
      {"s", Getter::LONG, OK, -2},
      {"s", Getter::ULONG, OK, 4294967294},
      {"s", Getter::LONGLONG, OK, -2},
      {"s", Getter::ULONGLONG, OK, -2},  // 18446744073709551614
      {"s", Getter::FLOAT, MISMATCH, 0},
      {"s", Getter::DOUBLE, MISMATCH, 0},
      {"s", Getter::LONGDOUBLE, MISMATCH, 0},
      {"s", Getter::WCHAR, MISMATCH, 0},
      {"s", Getter::SHORT_JAVA, OK, -2},
      {"s", Getter::LONG_JAVA, OK, -2},
      {"s", Getter::LONGLONG_JAVA, OK, -2},
      // unsigned short 65535
      {"us", Getter::SHORT, MISMATCH, 0},
      {"us", Getter::USHORT, OK, 65535},
      {"us", Getter::LONG, OK, 65535},
      {"us", Getter::ULONGLONG, OK, 65535},
      {"us", Getter::SHORT_JAVA, OK, -1},
      // octet 200 through every integer getter that takes octets; not through char
      {"o", Getter::OCTET, OK, 200},
      {"o", Getter::CHAR, MISMATCH, 0},
      {"o", Getter::SHORT, OK, 200},
      {"o", Getter::USHORT, OK, 200},
      {"o", Getter::LONG, OK, 200},
      {"o", Getter::ULONG, OK, 200},
      {"o", Getter::LONGLONG, OK, 200},
      {"o", Getter::ULONGLONG, OK, 200},
      {"o", Getter::WCHAR, MISMATCH, 0},
      // char -56: sign-extended, not an octet
      {"c", Getter::CHAR, OK, -56},
      {"c", Getter::OCTET, MISMATCH, 0},
      {"c", Getter::LONG, OK, -56},
      {"c", Getter::USHORT, OK, 65480},
      {"c", Getter::WCHAR, OK, 0xFFFFFFC8},
      // unsigned long: refused by get_long, its bits through get_long_java, zero-extended to 64
      {"ul", Getter::LONG, MISMATCH, 0},
      {"ul", Getter::LONG_JAVA, OK, -1},
      {"ul", Getter::ULONG, OK, 4294967295},
      {"ul", Getter::LONGLONG, OK, 4294967295},
      {"ul", Getter::ULONGLONG, OK, 4294967295},
      {"ul", Getter::SHORT, MISMATCH, 0},
      // long: refused by get_ulong
      {"l", Getter::ULONG, MISMATCH, 0},
      {"l", Getter::LONG, OK, -5},
      {"l", Getter::ULONGLONG, OK, -5},
      {"l", Getter::LONGLONG_JAVA, OK, -5},
      // 64 bits: the other signedness only through the signed-only form
      {"ll", Getter::ULONGLONG, MISMATCH, 0},
      {"ll", Getter::LONG, MISMATCH, 0},
      {"ll", Getter::LONGLONG_JAVA, OK, -9},
      {"ull", Getter::LONGLONG, MISMATCH, 0},
      {"ull", Getter::LONGLONG_JAVA, OK, -1},
      {"ull", Getter::ULONGLONG, OK, -1},
      // enum through the 32- and 64-bit integer getters, not the short ones
      {"e", Getter::LONG, OK, 7},
      {"e", Getter::ULONG, OK, 7},
      {"e", Getter::LONGLONG, OK, 7},
      {"e", Getter::ULONGLONG, OK, 7},
      {"e", Getter::LONG_JAVA, OK, 7},
      {"e", Getter::LONGLONG_JAVA, OK, 7},
      {"e", Getter::SHORT, MISMATCH, 0},
      {"e", Getter::SHORT_JAVA, MISMATCH, 0},
      // boolean only through get_boolean
      {"b", Getter::BOOLEAN, OK, 1},
      {"b", Getter::CHAR, MISMATCH, 0},
      {"b", Getter::OCTET, MISMATCH, 0},
      {"b", Getter::LONG, MISMATCH, 0},
      // wide char
      {"wc", Getter::WCHAR, OK, 0x1F600},
      {"wc", Getter::LONG, MISMATCH, 0},
      {"wc", Getter::ULONG, MISMATCH, 0},
  };
  // The same rows run against both byte orders with the same expected values, so a getter that
  // forgot to swap would fail in one of the two rounds.
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    // The encapsulation kind has to match the order the bytes were written in, because the getters
    // learn from the sample, not from the bytes, whether to swap.
    Owned sample(sampleOf(t.allKinds, allKindsBytes(endian), 14,
                          endian == QEX_CDR_LITTLE_ENDIAN ? DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND
                                                          : DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND));
    for (const ConversionRow &row : rows) {
      SCOPED_TRACE(std::string(row.member) + " through get_" + getterName(row.getter) +
                   (endian == QEX_CDR_LITTLE_ENDIAN ? " (LE)" : " (BE)"));
      // A fresh capture for each row keeps a mismatch message logged by an earlier row from
      // satisfying the check for this one.
      ApiLogCapture log;
      const Got got = get(row.getter, sample.get(), row.member);
      EXPECT_EQ(got.rc, row.rc);
      if (row.rc == OK) {
        EXPECT_EQ(got.bits, row.bits);
      } else {
        EXPECT_EQ(got.bits, 0) << "the output is left as it was";
        // The id in the message is the one the caller passed, which is 0 in a lookup by name, and
        // not the id the member has in its type.
        EXPECT_TRUE(log.contains(std::string("type mismatch for field ") + row.member + " (id=0)"));
      }
    }
    // Floating point: a float widens exactly; a double is no float; neither is a long double.
    EXPECT_EQ(get(Getter::FLOAT, sample.get(), "f").real, 1.25);
    // 1.25 has an exact binary form, so the widened float can be compared with == and needs no
    // tolerance. The 0.1 below is stored and read as a double throughout, so it too must come back
    // bit for bit.
    const Got fd = get(Getter::DOUBLE, sample.get(), "f");
    EXPECT_EQ(fd.rc, OK);
    EXPECT_EQ(fd.real, 1.25);
    EXPECT_EQ(get(Getter::DOUBLE, sample.get(), "d").real, 0.1);
    EXPECT_EQ(get(Getter::FLOAT, sample.get(), "d").rc, MISMATCH);
    // get_longdouble logs two messages for a float or double: first that the cast is not possible
    // on this platform, then the general type mismatch. Both are expected for each member.
    for (const char *member : {"f", "d"}) {
      ApiLogCapture log;
      EXPECT_EQ(get(Getter::LONGDOUBLE, sample.get(), member).rc, MISMATCH);
      EXPECT_TRUE(log.contains(std::string("can't cast field ") + member + " (id=0) to long double on this platform"));
      EXPECT_TRUE(log.contains(std::string("type mismatch for field ") + member));
    }
    // A long double is 16 opaque bytes, reversed as a block from a big-endian sample.
    const Got ld = get(Getter::LONGDOUBLE, sample.get(), "ld");
    EXPECT_EQ(ld.rc, OK);
    EXPECT_EQ(memcmp(ld.extended.bytes, longDouble(0x10).bytes, 16), 0);
    // With a null name the id selects the member. Ids count from 1 in declaration order here, so 6
    // is l, after b, c, o, s and us.
    EXPECT_EQ(get(Getter::LONG, sample.get(), nullptr, 6).bits, -5) << "by id";
  }
}

TEST_F(DynamicDataGettersTest, AnEnumValueNamingNoEnumeratorIsReadWithAWarning) {
  AccessTypes t;
  Bytes bytes = allKindsBytes(QEX_CDR_LITTLE_ENDIAN);
  Bytes bad;
  // The same bytes with e = 5, which no enumerator has.
  std::vector<char> raw = bytes.bytes();
  const uint32_t five = 5;
  // e fills the last four bytes of the sample. memcpy writes the 5 in host order, so this step
  // relies on a little-endian host to agree with the little-endian sample.
  memcpy(raw.data() + raw.size() - 4, &five, 4);
  // The patched bytes are copied one octet at a time, which adds no padding, so each byte keeps
  // its offset from the original layout.
  for (char c : raw) bad.u8(static_cast<uint8_t>(c));
  Owned sample(sampleOf(t.allKinds, bad, 14));
  ApiLogCapture log;
  DDS_Long e = 0;
  // An unknown enumerator is not an error for the getter: the call succeeds and hands out the raw
  // 5, and the warning is the only sign that something is odd.
  EXPECT_EQ(DDS_DynamicData_get_long(sample.get(), &e, "e", 0), OK);
  EXPECT_EQ(e, 5);
  EXPECT_TRUE(log.contains("WARNING: bad enum value 5"));
}

TEST_F(DynamicDataGettersTest, RequiredMembersTheBytesDoNotHoldReadAsDefaultsAndOthersAsNoData) {
  AccessTypes t;
  Types more;
  DDS_TypeCode *defaults = more.structure(
      "Defaults", {{"a", primitive(DDS_TK_LONG)}, {"e", t.e}, {"ld", primitive(DDS_TK_LONGDOUBLE)},
                   {"arr", more.array({3}, primitive(DDS_TK_LONG))}, {"earr", more.array({2}, t.e)},
                   {"seq", more.sequence(5, primitive(DDS_TK_LONG))}});
  // An empty buffer with a member count of 0: the type declares six required members and the bytes
  // hold none of them, so the reads of declared members below must be answered from defaults.
  Owned sample(sampleOf(defaults, Bytes(), 0));
  // The outputs start with values other than the expected default (99 here, 9 in arr, 0 where 3 is
  // expected), so a getter that returned OK without writing would be caught.
  DDS_Long a = 99;
  EXPECT_EQ(DDS_DynamicData_get_long(sample.get(), &a, "a", 0), OK);
  EXPECT_EQ(a, 0);
  DDS_Long e = 0;
  EXPECT_EQ(DDS_DynamicData_get_long(sample.get(), &e, "e", 0), OK);
  EXPECT_EQ(e, 3) << "the first enumerator";
  DDS_LongDouble ld = longDouble(1);
  EXPECT_EQ(DDS_DynamicData_get_longdouble(sample.get(), &ld, "ld", 0), OK);
  EXPECT_EQ(memcmp(ld.bytes, DDS_LongDouble{}.bytes, 16), 0);
  DDS_Long arr[3] = {9, 9, 9};
  DDS_UnsignedLong length = 3;
  EXPECT_EQ(DDS_DynamicData_get_long_array(sample.get(), arr, &length, "arr", 0), OK);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::vector<DDS_Long>(arr, arr + 3), (std::vector<DDS_Long>{0, 0, 0}));
  DDS_Long earr[2] = {0, 0};
  // length is both input and output of the array getters, so it is set again to the capacity of
  // the next buffer before the call.
  length = 2;
  EXPECT_EQ(DDS_DynamicData_get_long_array(sample.get(), earr, &length, "earr", 0), OK);
  // An array of enumerations defaults element by element to the first enumerator, 3, and is not
  // simply zero-filled. A blanket memset of the output would break this.
  EXPECT_EQ(std::vector<DDS_Long>(earr, earr + 2), (std::vector<DDS_Long>{3, 3}));
  DDS_LongSeq seq;
  EXPECT_EQ(DDS_DynamicData_get_long_seq(sample.get(), &seq, "seq", 0), OK);
  EXPECT_EQ(seq.length(), 0);

  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_get_long(sample.get(), &a, "nope", 0), DDS_RETCODE_NO_DATA);
  EXPECT_TRUE(log.contains("field nope (id=0) not found"));
  // With neither a name nor a usable id the lookup still ends as a plain NO_DATA, and the message
  // puts a placeholder where the name would go.
  EXPECT_EQ(DDS_DynamicData_get_long(sample.get(), &a, nullptr, 0), DDS_RETCODE_NO_DATA);
  EXPECT_TRUE(log.contains("field <no name> (id=0) not found"));
  EXPECT_EQ(DDS_DynamicData_get_long(sample.get(), &a, nullptr, 99), DDS_RETCODE_NO_DATA);
  EXPECT_TRUE(log.contains("(id=99) not found"));

  // An optional member never set: NO_DATA (the tree says so, without a message).
  Types opt;
  DDS_TypeCode *withOptional = opt.structure("O", {{"a", primitive(DDS_TK_LONG)}});
  korvane::test::tcindex::addMember(withOptional, "b", 0x7FFFFFFF, primitive(DDS_TK_LONG), 0);
  Owned optional(DDS_DynamicData_new(withOptional, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  // The calls below are about the path through the optional tree, so the test stops here if the
  // new sample has none.
  ASSERT_NE(optional.get()->_optional_tree, nullptr);
  log.clear();
  EXPECT_EQ(DDS_DynamicData_get_long(optional.get(), &a, "b", 0), DDS_RETCODE_NO_DATA);
  EXPECT_EQ(log.count("not found"), 0);
  // a was not set either, but it is required and so reads as its default. In one and the same
  // sample an unset required member gives OK and an unset optional one gives NO_DATA.
  EXPECT_EQ(DDS_DynamicData_get_long(optional.get(), &a, "a", 0), OK);

  // A sample without a type holds no member, and says so without tripping anything.
  Owned untyped(DDS_DynamicData_new(nullptr, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  log.clear();
  EXPECT_EQ(DDS_DynamicData_get_long(untyped.get(), &a, "a", 0), DDS_RETCODE_NO_DATA);
  // A member that cannot be found gives NO_DATA from a getter but ERROR from a setter, although
  // both log the same message.
  EXPECT_EQ(DDS_DynamicData_set_long(untyped.get(), "a", 0, 1), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DynamicData_set_string(untyped.get(), "a", 0, "x"), DDS_RETCODE_ERROR);
  EXPECT_EQ(log.count("precondition"), 0) << log.text();
  // One message for each of the three calls above: one get and two sets. Another call on member a
  // added after the clear would change this count.
  EXPECT_EQ(log.count("field a (id=0) not found"), 3);

  EXPECT_EQ(DDS_DynamicData_get_long(nullptr, &a, "a", 0), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
  EXPECT_EQ(DDS_DynamicData_get_long(sample.get(), nullptr, "a", 0), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: value_out"));
}

// S-like: { sequence<long,10> seq; long arr[2][3]; sequence<short,10> shorts; E earr[2];
// unsigned short uarr[2]; }
struct Collections {
  AccessTypes t;
  Types more;
  DDS_TypeCode *type = more.structure(
      "C", {{"seq", more.sequence(10, primitive(DDS_TK_LONG))},
            {"arr", more.array({2, 3}, primitive(DDS_TK_LONG))},
            {"shorts", more.sequence(10, primitive(DDS_TK_SHORT))},
            {"earr", more.array({2}, t.e)},
            {"uarr", more.array({2}, primitive(DDS_TK_USHORT))}});
  // Writes seq as 1 to seqCount, arr as 10 to 15, shorts as -1 and 2, earr as 7 and 3, and uarr as
  // 65535 and 1. The two sequences start with an element count; the arrays do not, since their
  // size comes from the type. With seqCount 0 only the count of seq is written and the other
  // members keep their values.
  static Bytes bytes(uint32_t seqCount) {
    Bytes b;
    b.u32(seqCount);
    for (uint32_t i = 0; i < seqCount; ++i) b.u32(i + 1);
    for (uint32_t i = 0; i < 6; ++i) b.u32(10 + i);
    b.u32(2).u16(static_cast<uint16_t>(-1)).u16(2);
    b.u32(7).u32(3);
    b.u16(65535).u16(1);
    return b;
  }
};

TEST_F(DynamicDataGettersTest, TheArrayGetterReportsTheCountAndCopiesOnlyIntoEnoughRoom) {
  Collections c;
  Owned sample(sampleOf(c.type, Collections::bytes(3), 5));
  DDS_UnsignedLong length = 0;
  // Passing no buffer is the way to ask for the count. The call reports PRECONDITION_NOT_MET, yet
  // length is filled in, so a caller can allocate 3 elements and call again.
  EXPECT_EQ(DDS_DynamicData_get_long_array(sample.get(), nullptr, &length, "seq", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(length, 3u);
  DDS_Long small[2] = {-1, -1};
  length = 2;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DynamicData_get_long_array(sample.get(), small, &length, "seq", 0),
              DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(log.contains("output buffer too small for field seq (id=0), or length not specified"));
  }
  // length went in as the room for 2 elements and comes out as the 3 that are needed, even though
  // the copy was refused. There is no partial copy of the first two.
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(small[0], -1) << "nothing copied";
  DDS_Long big[5] = {};
  // More room than needed is fine: length drops from 5 to the 3 elements actually stored.
  length = 5;
  EXPECT_EQ(DDS_DynamicData_get_long_array(sample.get(), big, &length, "seq", 0), OK);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::vector<DDS_Long>(big, big + 3), (std::vector<DDS_Long>{1, 2, 3}));
  // A multi-dimensional array is one flat run.
  DDS_Long flat[6] = {};
  length = 6;
  // Elements are stored with the last index running fastest, so arr[1][0] of the 2 by 3 array
  // lands at flat[3] with the value 13.
  EXPECT_EQ(DDS_DynamicData_get_long_array(sample.get(), flat, &length, "arr", 0), OK);
  EXPECT_EQ(std::vector<DDS_Long>(flat, flat + 6), (std::vector<DDS_Long>{10, 11, 12, 13, 14, 15}));
  // No widening of elements; enumerations as 4-byte values; the other signedness in the java form.
  {
    ApiLogCapture log;
    DDS_Long wide[2] = {};
    length = 2;
    // get_long on a single short would widen it, but the array form asks for elements of its own
    // kind and refuses shorts.
    EXPECT_EQ(DDS_DynamicData_get_long_array(sample.get(), wide, &length, "shorts", 0), MISMATCH);
    EXPECT_TRUE(log.contains("type mismatch for field shorts (id=0)"));
  }
  DDS_UnsignedLong enums[2] = {};
  length = 2;
  EXPECT_EQ(DDS_DynamicData_get_ulong_array(sample.get(), enums, &length, "earr", 0), OK);
  EXPECT_EQ(enums[0], 7u);
  EXPECT_EQ(enums[1], 3u);
  DDS_Short signedOnes[2] = {};
  length = 2;
  EXPECT_EQ(DDS_DynamicData_get_short_array(sample.get(), signedOnes, &length, "uarr", 0), MISMATCH);
  // length is not set again after the refused call, so this call also relies on a mismatch leaving
  // it large enough for 2 elements. The stored 65535 comes back with the same 16 bits, read as -1.
  EXPECT_EQ(DDS_DynamicData_get_short_array_java(sample.get(), signedOnes, &length, "uarr", 0), OK);
  EXPECT_EQ(signedOnes[0], -1);
  EXPECT_EQ(signedOnes[1], 1);
  // The buffer would be large enough, but without length the getter can neither learn the room nor
  // report the count, so a null pointer is a bad parameter.
  EXPECT_EQ(DDS_DynamicData_get_long_array(sample.get(), big, nullptr, "seq", 0), DDS_RETCODE_BAD_PARAMETER);

  // An empty stored sequence is a count of 0 and OK.
  Owned empty(sampleOf(c.type, Collections::bytes(0), 5));
  length = 7;
  // A null buffer is accepted here because there is nothing to copy. The 7 put in beforehand shows
  // that length is really overwritten with 0.
  EXPECT_EQ(DDS_DynamicData_get_long_array(empty.get(), nullptr, &length, "seq", 0), OK);
  EXPECT_EQ(length, 0u);
}

TEST_F(DynamicDataGettersTest, TheSequenceGetterGrowsAnOwnedSequenceAndRefusesAShortLoan) {
  Collections c;
  Owned sample(sampleOf(c.type, Collections::bytes(3), 5));
  DDS_LongSeq owned;
  // The sequence starts without storage, and the getter sizes it to the stored count. The next
  // call reuses it for arr and grows it from 3 to 6 elements.
  EXPECT_EQ(DDS_DynamicData_get_long_seq(sample.get(), &owned, "seq", 0), OK);
  ASSERT_EQ(owned.length(), 3);
  EXPECT_EQ(owned[0], 1);
  EXPECT_EQ(owned[2], 3);
  // An array member into a sequence.
  EXPECT_EQ(DDS_DynamicData_get_long_seq(sample.get(), &owned, "arr", 0), OK);
  ASSERT_EQ(owned.length(), 6);
  EXPECT_EQ(owned[5], 15);

  DDS_Long storage[2] = {-1, -1};
  DDS_LongSeq loan;
  // The loan has length 0 and a maximum of 2. The storage belongs to the caller, so the getter
  // cannot enlarge it for 3 elements and has to refuse, leaving both the length and the storage
  // untouched.
  ASSERT_TRUE(DDS_LongSeq_loan_contiguous(&loan, storage, 0, 2));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DynamicData_get_long_seq(sample.get(), &loan, "seq", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(log.contains("output buffer too small for field seq (id=0)"));
  }
  EXPECT_EQ(loan.length(), 0);
  EXPECT_EQ(storage[0], -1);
  DDS_Long roomy[4] = {};
  DDS_LongSeq fits;
  ASSERT_TRUE(DDS_LongSeq_loan_contiguous(&fits, roomy, 0, 4));
  EXPECT_EQ(DDS_DynamicData_get_long_seq(sample.get(), &fits, "seq", 0), OK);
  EXPECT_EQ(fits.length(), 3);
  // Checked through the array and not the sequence, to show that the getter wrote into the loaned
  // storage and did not switch to memory of its own.
  EXPECT_EQ(roomy[1], 2);
  // Both loans are given back before the sequences and the local arrays behind them go out of
  // scope.
  ASSERT_TRUE(DDS_LongSeq_unloan(&loan));
  ASSERT_TRUE(DDS_LongSeq_unloan(&fits));

  Owned empty(sampleOf(c.type, Collections::bytes(0), 5));
  // owned still holds 6 elements from arr, so an empty member must shrink the length to 0 and not
  // leave the old contents visible.
  EXPECT_EQ(DDS_DynamicData_get_long_seq(empty.get(), &owned, "seq", 0), OK);
  EXPECT_EQ(owned.length(), 0);
  DDS_ShortSeq shorts;
  EXPECT_EQ(DDS_DynamicData_get_short_seq_java(sample.get(), &shorts, "shorts", 0), OK);
  ASSERT_EQ(shorts.length(), 2);
  EXPECT_EQ(shorts[0], -1);
  EXPECT_EQ(DDS_DynamicData_get_long_seq(sample.get(), nullptr, "seq", 0), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(DynamicDataGettersTest, StoredBytesThatLieAreRefusedWithoutGrowingAnythingAndTheSampleStaysUsable) {
  Types more;
  // A double cut short: 4 of its 8 bytes.
  DDS_TypeCode *cut = more.structure("Cut", {{"a", primitive(DDS_TK_LONG)}, {"d", primitive(DDS_TK_DOUBLE)}});
  {
    // The first word is a, the second is the padding that brings the double to offset 8, and the
    // third is the first half of d. The member begins inside the buffer and ends beyond it.
    Owned sample(sampleOf(cut, Bytes().u32(1).u32(0).u32(0), 2));
    ApiLogCapture log;
    DDS_Double d = 7.0;
    const DDS_ReturnCode_t rc = DDS_DynamicData_get_double(sample.get(), &d, "d", 0);
    EXPECT_EQ(rc, DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("deserialization error: double")) << log.text();
    // A failed read leaves the output at its old value, and the read of a that follows shows that
    // the failure did not upset later access to the same sample.
    EXPECT_EQ(d, 7.0);
    DDS_Long a = 0;
    EXPECT_EQ(DDS_DynamicData_get_long(sample.get(), &a, "a", 0), OK);
    EXPECT_EQ(a, 1);
  }
  // Sequence counts: 2^31 - 1 long doubles in 12 bytes; above the bound; beyond the data.
  DDS_TypeCode *lds = more.structure("Lds", {{"v", more.sequence(0x7FFFFFFF, primitive(DDS_TK_LONGDOUBLE))}});
  DDS_TypeCode *longs = more.structure("Longs", {{"v", more.sequence(10, primitive(DDS_TK_LONG))}});
  struct Case {
    const char *what;
    const DDS_TypeCode *type;
    Bytes bytes;
  };
  // The 11 longs are all present, so only the bound of 10 can refuse them. The 3 longs are within
  // the bound, so only the missing third element can.
  const Case cases[] = {
      {"2^31-1 long doubles in 12 bytes", lds, Bytes().u32(0x7FFFFFFF).u64(0)},
      {"2^31-1 long doubles with 4 bytes behind", lds, Bytes().u32(0x7FFFFFFF).u32(0)},
      {"11 longs in a sequence of 10", longs, [] {
         Bytes b;
         b.u32(11);
         for (int i = 0; i < 11; ++i) b.u32(1);
         return b;
       }()},
      {"3 longs with 2 there", longs, Bytes().u32(3).u32(1).u32(2)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Owned sample(sampleOf(c.type, c.bytes, 1));
    const bool ld = c.type == lds;
    DDS_LongDoubleSeq ldSeq;
    DDS_LongSeq longSeq;
    DDS_UnsignedLong length = 0;
    ApiLogCapture log;
    // The cap is 1 MiB, while the largest claimed count would need about 32 GiB. The getter
    // therefore has to check the count against the data before it reserves memory for it.
    EXPECT_TRUE(allocatesAtMost(1 << 20, [&] {
      EXPECT_EQ(ld ? DDS_DynamicData_get_longdouble_seq(sample.get(), &ldSeq, "v", 0)
                   : DDS_DynamicData_get_long_seq(sample.get(), &longSeq, "v", 0),
                DDS_RETCODE_ERROR);
      // The count query, with no output buffer, must apply the same checks. Otherwise a caller
      // would be told a false count and allocate for it.
      EXPECT_EQ(DDS_DynamicData_get_primitive_arrayI(sample.get(), nullptr, &length, "v", 0,
                                                     ld ? DDS_TK_LONGDOUBLE : DDS_TK_LONG, DDS_BOOLEAN_FALSE,
                                                     "count"),
                DDS_RETCODE_ERROR);
    }));
    EXPECT_TRUE(log.contains("deserialization error: sequence")) << log.text();
    // A maximum of 0 shows that the sequence was never given storage, which is stricter than
    // finding its length unchanged.
    EXPECT_EQ(ldSeq.maximum(), 0);
    EXPECT_EQ(longSeq.maximum(), 0);
    EXPECT_EQ(length, 0u) << "no count reported";
    // Still usable: emptied and written anew, the member reads back.
    if (!ld) {
      EXPECT_EQ(DDS_DynamicData_clear_all_members(sample.get()), OK);
      const DDS_Long values[2] = {4, 5};
      EXPECT_EQ(DDS_DynamicData_set_long_array(sample.get(), "v", 0, 2, values), OK);
      EXPECT_EQ(DDS_DynamicData_get_long_seq(sample.get(), &longSeq, "v", 0), OK);
      EXPECT_EQ(longSeq.length(), 2);
    }
  }
}

TEST_F(DynamicDataGettersTest, TheDispatcherReachesTheTypedOperationOfTheKind) {
  AccessTypes t;
  Owned sample(sampleOf(t.allKinds, allKindsBytes(QEX_CDR_LITTLE_ENDIAN), 14));
  DDS_Long e = 0;
  // The dispatcher takes its outputs and inputs as arrays of untyped pointers, so even a single
  // value goes through a one-element array. The kind in the operation decides how the pointer is
  // used: a DDS_TK_ENUM get writes a DDS_Long.
  void *out[1] = {&e};
  EXPECT_EQ(DDS_DynamicData_getSetPrimitive(sample.get(), out, nullptr, nullptr, "e", 0,
                                            {DDS_DYNAMIC_DATA_OPERATION_GET, DDS_TK_ENUM}),
            OK);
  EXPECT_EQ(e, 7);
  const DDS_LongDouble ld = longDouble(0x40);
  const void *in[1] = {&ld};
  EXPECT_EQ(DDS_DynamicData_getSetPrimitive(sample.get(), nullptr, nullptr, in, "ld", 0,
                                            {DDS_DYNAMIC_DATA_OPERATION_SET, DDS_TK_LONGDOUBLE}),
            OK);
  DDS_LongDouble back{};
  // The value set through the dispatcher is read back with the typed getter, which shows that both
  // work on the same member and layout.
  EXPECT_EQ(DDS_DynamicData_get_longdouble(sample.get(), &back, "ld", 0), OK);
  EXPECT_EQ(memcmp(back.bytes, ld.bytes, 16), 0);
  const DDS_Short s = -7;
  const void *inShort[1] = {&s};
  // Without a name, id 4 selects s, the fourth member. The check below reads it by name to confirm
  // that the right one was changed.
  EXPECT_EQ(DDS_DynamicData_getSetPrimitive(sample.get(), nullptr, nullptr, inShort, nullptr, 4,
                                            {DDS_DYNAMIC_DATA_OPERATION_SET, DDS_TK_SHORT}),
            OK);
  EXPECT_EQ(get(Getter::SHORT, sample.get(), "s").bits, -7);

  ApiLogCapture log;
  // A struct kind is refused without a message, while the kind 24 below is refused with one. The
  // silent case has to come first, since its check expects an empty log.
  EXPECT_EQ(DDS_DynamicData_getSetPrimitive(sample.get(), out, nullptr, nullptr, "e", 0,
                                            {DDS_DYNAMIC_DATA_OPERATION_GET, DDS_TK_STRUCT}),
            DDS_RETCODE_ERROR);
  EXPECT_EQ(log.count(""), 0) << "refused silently";
  EXPECT_EQ(DDS_DynamicData_getSetPrimitive(sample.get(), out, nullptr, nullptr, "e", 0,
                                            {DDS_DYNAMIC_DATA_OPERATION_GET, 24}),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("type not supported (not a primitive)"));
}

TEST_F(DynamicDataGettersTest, TheBufferAccessorsTellTheBufferAndItsByteOrder) {
  AccessTypes t;
  Owned sample(DDS_DynamicData_new(t.allKinds, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  // The accessor returns the address of the buffer inside the sample, not a copy, so changes made
  // through it affect the sample itself.
  EXPECT_EQ(DDS_DynamicData_get_bufferI(sample.get()), &sample.get()->_buffer);
  // The odd kinds in this table are little-endian and the even ones big-endian. The same sample
  // takes each kind in turn, so the answer must follow the latest setting and not the one from
  // creation.
  const std::pair<DDS_Long, bool> kinds[] = {{0, false}, {1, true}, {2, false}, {3, true}, {9, true}};
  for (const auto &[kind, little] : kinds) {
    DDS_DynamicData_set_encapsulation_kind(sample.get(), kind);
    EXPECT_EQ(DDS_DynamicData_get_buffer_little_endianI(sample.get()), little ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE)
        << kind;
  }
  // Set through the sample and read through its buffer: the alignment is kept in the buffer, with
  // no separate value in the sample.
  DDS_DynamicData_set_initial_alignment(sample.get(), 4);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_initial_alignment(&sample.get()->_buffer), 4);
}

}  // namespace

namespace {

// Member paths reach the getters and setters of the last member through nested access.
TEST_F(DynamicDataGettersTest, PathsReachNestedMembersThroughTheValueFormsOnly) {
  Types more;
  DDS_TypeCode *point = more.structure("Point", {{"x", primitive(DDS_TK_LONG)}, {"y", primitive(DDS_TK_LONG)}});
  DDS_TypeCode *type = more.structure("P", {{"pos", point},
                                            {"arr", more.array({3}, primitive(DDS_TK_LONG))},
                                            {"pts", more.sequence(10, primitive(DDS_TK_SHORT))},
                                            {"name", more.string(8)}});
  Owned sample(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  DDS_DynamicData *d = sample.get();
  ASSERT_EQ(DDS_DynamicData_set_long(d, "pos.x", 0, 5), OK);
  ASSERT_EQ(DDS_DynamicData_set_long(d, "pos.y", 99, 6), OK) << "the id is not used on a path";
  // Indices in a path count from 0, so arr[1] is the middle element. The whole array reads back as
  // 0, 7, 0, with the elements not set filled by the default.
  ASSERT_EQ(DDS_DynamicData_set_long(d, "arr[1]", 0, 7), OK);
  const DDS_Short pts[2] = {-1, -2};
  ASSERT_EQ(DDS_DynamicData_set_short_array(d, "pts", 0, 2, pts), OK);
  EXPECT_EQ(get(Getter::LONG, d, "pos.x").bits, 5);
  // The last step of a path follows the same conversion rules as a direct read: pos.y is a long
  // and widens through get_longlong.
  EXPECT_EQ(get(Getter::LONGLONG, d, "pos.y").bits, 6);
  EXPECT_EQ(get(Getter::LONG, d, "arr[1]").bits, 7);
  EXPECT_EQ(get(Getter::LONG, d, "arr[0]").bits, 0);
  EXPECT_EQ(get(Getter::SHORT, d, "pts[1]").bits, -2);
  DDS_Long arr[3] = {};
  DDS_UnsignedLong length = 3;
  EXPECT_EQ(DDS_DynamicData_get_long_array(d, arr, &length, "arr", 0), OK);
  EXPECT_EQ(std::vector<DDS_Long>(arr, arr + 3), (std::vector<DDS_Long>{0, 7, 0}));
  // Strings through a path: nested access hands the string pointer and size along.
  Types strings;
  DDS_TypeCode *named = strings.structure("Named", {{"text", strings.string(8)}});
  DDS_TypeCode *outer = strings.structure("Outer", {{"inner", named}});
  Owned nested(DDS_DynamicData_new(outer, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  ASSERT_EQ(DDS_DynamicData_set_string(nested.get(), "inner.text", 0, "deep"), OK);
  // A null pointer on entry leaves the allocation to the getter, and the caller then frees the
  // string with DDS_String_free. The size counts the terminating zero, so the four characters of
  // "deep" give 5.
  char *text = nullptr;
  DDS_UnsignedLong size = 0;
  ASSERT_EQ(DDS_DynamicData_get_string(nested.get(), &text, &size, "inner.text", 0), OK);
  EXPECT_STREQ(text, "deep");
  EXPECT_EQ(size, 5u);
  DDS_String_free(text);

  // The signed-only, array and sequence forms search such a name as it stands.
  ApiLogCapture log;
  DDS_Long x = 0;
  // The whole text "pos.x" is taken as one member name, and no member is called that. Nested
  // members are therefore out of reach for these forms unless the inner structure is accessed by
  // other means.
  EXPECT_EQ(DDS_DynamicData_get_long_java(d, &x, "pos.x", 0), DDS_RETCODE_NO_DATA);
  EXPECT_TRUE(log.contains("field pos.x (id=0) not found"));
  length = 3;
  EXPECT_EQ(DDS_DynamicData_get_long_array(d, arr, &length, "pos.x", 0), DDS_RETCODE_NO_DATA);
  DDS_LongSeq seq;
  EXPECT_EQ(DDS_DynamicData_get_long_seq(d, &seq, "pos.x", 0), DDS_RETCODE_NO_DATA);
  EXPECT_EQ(DDS_DynamicData_set_long_java(d, "pos.x", 0, 1), DDS_RETCODE_ERROR);
  // The refused set must not have written its 1 anywhere, so the value stored through the path at
  // the start is still there.
  EXPECT_EQ(get(Getter::LONG, d, "pos.x").bits, 5);
}

}  // namespace
