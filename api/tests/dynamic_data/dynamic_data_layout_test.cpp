// The compact form: skipping, sizing and counting the values of every kind over bytes written by
// hand in both byte orders; data cut short; union discriminators of every width; stored counts
// above their sequence's bound; unbounded strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::dd::HeapCheckedParamTest;
using korvane::test::dd::HeapCheckedTest;
using korvane::test::dd::primitive;
using korvane::test::dd::Stream;
using korvane::test::dd::Types;

const DDS_TypeCode *tcLong() { return primitive(DDS_TK_LONG); }
const DDS_TypeCode *tcShort() { return primitive(DDS_TK_SHORT); }

// Ref {long id; string<8> name; sequence<short,10> pts; octet flag; double x} = {7, "ab", [1, -2],
// 0xFF, 1.5}, as written out by hand.
const std::vector<uint8_t> kRefLittle = {0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00,
                                         0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFE, 0xFF, 0xFF, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};
// The same values as kRefLittle with each multi-byte number reversed. The characters, the octet
// and the padding (byte 11 before the count of pts, bytes 21 to 23 before x) keep their places, so
// one table of member ends serves both orders.
const std::vector<uint8_t> kRefBig = {0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x61, 0x62, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0xFF, 0xFE, 0xFF, 0x00,
                                      0x00, 0x00, 0x3F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Where each member of Ref ends.
const size_t kRefMemberEnds[] = {4, 11, 20, 21, 32};

// Order, kinds and alignments must match the two byte arrays and kRefMemberEnds; a changed member
// means rewriting all three. The bounds leave room above what is stored: 2 characters of 8 and 2
// shorts of 10.
DDS_TypeCode *refType(Types &types) {
  return types.structure("Ref", {{"id", tcLong()},
                                 {"name", types.string(8)},
                                 {"pts", types.sequence(10, tcShort())},
                                 {"flag", primitive(DDS_TK_OCTET)},
                                 {"x", primitive(DDS_TK_DOUBLE)}});
}

// Copies just the first length bytes, so the stream's data ends exactly at the cut instead of
// running on into the rest of the sample. length must not exceed bytes.size(), or the end iterator
// lies outside the vector.
Stream streamOf(const std::vector<uint8_t> &bytes, uint8_t endian, size_t length) {
  return Stream(std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)), endian);
}

// The parameter is the byte order. Each TEST_P below runs once per value listed in
// INSTANTIATE_TEST_SUITE_P, and has to pass GetParam() to every Bytes and Stream it builds so that
// data and reader agree.
class DynamicDataLayoutTest : public HeapCheckedParamTest<uint8_t> {
 protected:
  const std::vector<uint8_t> &ref() const { return GetParam() == QEX_CDR_BIG_ENDIAN ? kRefBig : kRefLittle; }
};

TEST_P(DynamicDataLayoutTest, WholeSampleSkipsSizesAndCounts) {
  Types types;
  DDS_TypeCode *type = refType(types);
  ApiLogCapture log;
  Stream s = streamOf(ref(), GetParam(), ref().size());
  EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&s.stream, type), 32u);
  EXPECT_EQ(s.position(), 0) << "sizing puts the position back";
  // Starts at 0 without a seek because sizing restored the position. Counting does not restore it:
  // it stops behind the last member, at 32, hence the seek before the skip.
  EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&s.stream, type), 5u);
  EXPECT_EQ(s.position(), 32);
  s.seek(0);
  EXPECT_TRUE(DDS_DynamicDataUtility_skip_compact_type(&s.stream, type));
  EXPECT_EQ(s.position(), 32);
  EXPECT_EQ(log.count("error"), 0) << log.text();
}

// Cut after every byte: the members present are those complete before the cut.
TEST_P(DynamicDataLayoutTest, DataCutShortCountsTheCompleteMembers) {
  Types types;
  DDS_TypeCode *type = refType(types);
  // The loop stops one short of the full size, so at least the last byte of x is missing in every
  // round. That is why skipping and sizing must fail at each length here, while counting still
  // gives a useful number.
  for (size_t length = 0; length < ref().size(); ++length) {
    Stream s = streamOf(ref(), GetParam(), length);
    DDS_UnsignedLong expected = 0;
    // A member counts once its last byte is present. Length 20 covers the ends 4, 11 and 20 and
    // gives 3; length 19 cuts the second short of pts and gives 2. Padding belongs to the member
    // after it, so length 12 still gives 2.
    for (size_t end : kRefMemberEnds) expected += end <= length ? 1 : 0;
    EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&s.stream, type), expected) << "length " << length;
    s.seek(0);
    EXPECT_FALSE(DDS_DynamicDataUtility_skip_compact_type(&s.stream, type)) << "length " << length;
    // Where a failed skip leaves the position is not part of what is tested here, so the sizing
    // starts from an explicit 0.
    s.seek(0);
    // A size of 0 is how sizing reports failure; the part that could be read is not returned.
    EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&s.stream, type), 0u) << "length " << length;
  }
}

TEST_P(DynamicDataLayoutTest, MembersEndingWithTheDataAreSilent) {
  // Three longs with 8 or 9 bytes present: two members, and no message.
  Types types;
  DDS_TypeCode *type = types.structure("L3", {{"a", tcLong()}, {"b", tcLong()}, {"c", tcLong()}});
  // 8 bytes end exactly behind b, and 9 leave one stray byte that is too short for c. Running out
  // of data in either way is a normal end for the count, not an error worth logging.
  for (size_t length : {8u, 9u}) {
    ApiLogCapture log;
    Bytes b(GetParam());
    b.u32(1).u32(2);
    if (length == 9) b.u8(3);
    Stream s(b);
    EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&s.stream, type), 2u) << length;
    EXPECT_EQ(log.count("error"), 0) << log.text();
  }
}

TEST_P(DynamicDataLayoutTest, AlignmentPaddingCountsInTheSize) {
  // 4 bytes past the origin a double takes 4 padding bytes and its 8.
  Bytes b(GetParam());
  b.u32(0).f64(2.5);
  Stream s(b);
  // The double itself lies at 8, since alignment is measured from the stream's origin and not from
  // the current position. Measured from 4 the result would be 8 bytes with no padding.
  s.seek(4);
  EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&s.stream, primitive(DDS_TK_DOUBLE)), 12u);
  EXPECT_EQ(s.position(), 4);
  // A long double is 16 bytes at alignment 8.
  Bytes ld(GetParam());
  // The 4 padding bytes are written by hand, giving 4 + 4 + 16 = 24 bytes in all. With alignment
  // 16 the value would start at 16 and need 28 bytes from position 4, more than the 20 that are
  // left, so the check separates the two rules.
  ld.u32(0).fill(4, 0).fill(16, 0x11);
  Stream l(ld);
  l.seek(4);
  EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&l.stream, primitive(DDS_TK_LONGDOUBLE)), 20u);
}

// Each case's expected size is simply the length of its own bytes, so a case must hold exactly one
// value, with inner padding and nothing behind it. A stray trailing byte would make the size and
// position checks fail.
TEST_P(DynamicDataLayoutTest, EveryKindOfValue) {
  Types types;
  DDS_TypeCode *color = types.enumeration("Color", {{"RED", 0}, {"GREEN", 5}});
  DDS_TypeCode *point = types.structure("Point", {{"x", tcShort()}, {"y", tcLong()}});
  DDS_TypeCode *pointAlias = types.alias("PointAlias", point);
  struct Case {
    const char *name;
    const DDS_TypeCode *type;
    Bytes bytes;
  };
  const uint8_t e = GetParam();
  std::vector<Case> cases;
  cases.push_back({"enum", color, Bytes(e).u32(5)});
  cases.push_back({"wide char", primitive(DDS_TK_WCHAR), Bytes(e).u32(0x263A)});
  // The stored length 3 counts both characters and the terminator, and each takes 4 bytes like the
  // single wide char above: 4 + 3 * 4 = 16 bytes.
  cases.push_back({"wide string", types.wstring(4), Bytes(e).u32(3).u32('h').u32('i').u32(0)});
  cases.push_back({"long long array [2][2]", types.array({2, 2}, primitive(DDS_TK_LONGLONG)),
                   Bytes(e).u64(1).u64(2).u64(3).u64(4)});
  // An array stores no count, so the first string's length comes right at the start. "ab" takes 4
  // + 3 bytes, one padding byte aligns the next length at 8, and "xyz" takes 4 + 4, which makes
  // 16.
  cases.push_back({"string array [2]", types.array({2}, types.string(3)), Bytes(e).str("ab").str("xyz")});
  cases.push_back({"string sequence", types.sequence(3, types.string(4)), Bytes(e).u32(2).str("a").str("bc")});
  // Padding recurs inside each element: the count ends at 4, x at 6, then 2 bytes of padding, y at
  // 12, x at 14, padding again and y at 20. Multiplying the plain member sizes, 2 * 6, would come
  // out too small.
  cases.push_back({"struct sequence", types.sequence(5, point), Bytes(e).u32(2).u16(1).u32(2).u16(3).u32(4)});
  cases.push_back({"struct array through an alias", types.array({2}, pointAlias),
                   Bytes(e).u16(1).u32(2).u16(3).u32(4)});
  cases.push_back({"alias of a struct", pointAlias, Bytes(e).u16(9).u32(10)});
  // A count of 0 is valid and ends the value after its 4 bytes; the element type is not read at
  // all.
  cases.push_back({"empty sequence", types.sequence(3, point), Bytes(e).u32(0)});
  // The bound 1 limits characters, not the stored length, so a length of 2 with its terminator is
  // allowed. The second string is empty yet has length 1. In all 4 + 12 + 8 = 24 bytes.
  cases.push_back({"wide string sequence", types.sequence(2, types.wstring(1)),
                   Bytes(e).u32(2).u32(2).u32('a').u32(0).u32(1).u32(0)});
  for (const Case &c : cases) {
    ApiLogCapture log;
    Stream s(c.bytes);
    EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&s.stream, c.type), c.bytes.size()) << c.name;
    // No seek in between: this skip depends on the sizing having put the position back to 0.
    EXPECT_TRUE(DDS_DynamicDataUtility_skip_compact_type(&s.stream, c.type)) << c.name;
    EXPECT_EQ(static_cast<size_t>(s.position()), c.bytes.size()) << c.name;
    EXPECT_EQ(log.count("error"), 0) << c.name << ": " << log.text();
  }
}

TEST_P(DynamicDataLayoutTest, ElementsOfASequenceOrArraySample) {
  // A sample whose own type is a sequence or array holds only its elements: they are counted,
  // at most the bound or the element count.
  Types types;
  // The bound is what stops this count, as a fourth long is present. The first value, 1, is an
  // element and not a stored count; read as a count it would give 1 instead of 3.
  DDS_TypeCode *seq = types.sequence(3, tcLong());
  DDS_TypeCode *arr = types.array({2, 3}, tcShort());
  Bytes four(GetParam());
  four.u32(1).u32(2).u32(3).u32(4);
  Stream s(four);
  EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&s.stream, seq), 3u);
  Bytes shorts(GetParam());
  // Nine bytes hold four whole shorts and one byte of a fifth, so the data ends the count before
  // the array's 2 * 3 = 6 elements are reached.
  shorts.u16(1).u16(2).u16(3).u16(4).u8(5);
  Stream a(shorts);
  EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&a.stream, arr), 4u);
  // Elements that take no bytes end the count at once, however large the bound.
  DDS_TypeCode *empty = types.structure("Empty", {});
  // Four bytes are present, so it is not missing data that ends this count. Without a stop on
  // elements that make no progress, the loop would go round 2^31 - 1 times at the same position.
  Stream none(std::vector<char>(4, 0), GetParam());
  EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&none.stream, types.sequence(0x7FFFFFFF, empty)), 1u);
}

TEST_P(DynamicDataLayoutTest, ValueTypeCountsItsBaseFirst) {
  Types types;
  // The second argument is the base, null for a type without one. b1 ends at 4, b2 at 6, and 2
  // bytes of padding put v1 of the derived type at 8, so the whole value takes 16 bytes and has 2
  // + 1 members.
  DDS_TypeCode *base = types.value("B", nullptr, {{"b1", tcLong()}, {"b2", tcShort()}});
  DDS_TypeCode *derived = types.value("V", base, {{"v1", primitive(DDS_TK_DOUBLE)}});
  Bytes b(GetParam());
  b.u32(1).u16(2).f64(3.0);
  Stream s(b);
  EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&s.stream, derived), 16u);
  EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&s.stream, derived), 3u);
  // The base cut short: only its complete members, none of the value type's own.
  Bytes cut(GetParam());
  // b1 is complete but b2 has just one of its two bytes. The count must stop inside the base,
  // since going on to v1 would read it from the wrong place.
  cut.u32(1).u8(0);
  Stream c(cut);
  EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&c.stream, derived), 1u);
}

TEST_P(DynamicDataLayoutTest, UnionSelectsByLabelThenDefault) {
  Types types;
  // The number after the name is the zero-based index of the default member, -1 for none. Index 2
  // is o, so o is chosen by its label 3 and also by any value without a label, such as the 9
  // below.
  DDS_TypeCode *withDefault = types.unionOf(
      "U", 2, {{"d", {1}, primitive(DDS_TK_DOUBLE)}, {"s", {2}, types.string(4)}, {"o", {3}, primitive(DDS_TK_OCTET)}});
  DDS_TypeCode *noDefault = types.unionOf("N", -1, {{"d", {1}, primitive(DDS_TK_DOUBLE)}});
  struct Case {
    const DDS_TypeCode *type;
    Bytes bytes;
    bool unknown;  // the discriminator selects nothing
  };
  const uint8_t e = GetParam();
  std::vector<Case> cases;
  cases.push_back({withDefault, Bytes(e).u32(1).f64(1.5), false});
  cases.push_back({withDefault, Bytes(e).u32(2).str("abc"), false});
  cases.push_back({withDefault, Bytes(e).u32(9).u8(0x7F), false});  // the default member
  cases.push_back({noDefault, Bytes(e).u32(7), true});              // the discriminator alone
  for (const Case &c : cases) {
    ApiLogCapture log;
    Stream s(c.bytes);
    // An unknown discriminator without a default is valid data: the value is the 4 discriminator
    // bytes alone, so sizing gives 4 and skipping succeeds, with a warning rather than an error.
    EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&s.stream, c.type), c.bytes.size());
    EXPECT_TRUE(DDS_DynamicDataUtility_skip_compact_type(&s.stream, c.type));
    // Once for each of the two walks.
    EXPECT_EQ(log.count("WARNING: unknown union discriminator 7"), c.unknown ? 2 : 0) << log.text();
    s.seek(0);
    // Counts the selected member and not the discriminator, so the result is 1 or 0. It runs after
    // the log check because this third walk is not part of the expected two warnings.
    EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&s.stream, c.type), c.unknown ? 0u : 1u);
  }
}

// A stored count above the sequence's bound is malformed data, for every kind of element: the walk
// fails with a message and the members before it still count.
TEST_P(DynamicDataLayoutTest, SequenceCountAboveItsBoundFailsTheWalk) {
  Types types;
  // A struct of a single short has the same stored form as the short itself, so the bytes in
  // shorts serve both the primitive case and the struct case.
  DDS_TypeCode *point = types.structure("P", {{"x", tcShort()}});
  struct Case {
    const char *name;
    const DDS_TypeCode *sequence;
    Bytes elements;  // 11 elements, one more than the bound
    const char *message;
  };
  const uint8_t e = GetParam();
  std::vector<Case> cases;
  Bytes shorts(e);
  for (int i = 0; i < 11; ++i) shorts.u16(static_cast<uint16_t>(i));
  Bytes strings(e);
  for (int i = 0; i < 11; ++i) strings.str("a");
  cases.push_back({"short", types.sequence(10, tcShort()), shorts, "primitive sequence"});
  cases.push_back({"string", types.sequence(10, types.string(2)), strings, "string sequence"});
  cases.push_back({"struct", types.sequence(10, point), shorts, "sequence of type P"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The member after shows that the walk ends at the fault. id gives the expected count of 1; a
    // walk that went on past s could reach the 9 behind the elements and count more.
    DDS_TypeCode *holder = types.structure("H", {{"id", tcLong()}, {"s", c.sequence}, {"after", tcLong()}});
    Bytes b(e);
    b.u32(7).u32(11);
    Bytes whole = b;
    // Appending byte by byte adds no new padding. The elements were laid out from offset 0 and
    // start here at 8, and at 4 in atBound below; both are multiples of 4, so the strings' length
    // fields stay aligned.
    for (char ch : c.elements.bytes()) whole.u8(static_cast<uint8_t>(ch));
    whole.u32(9);
    ApiLogCapture log;
    Stream s(whole);
    // The sequence's count lies behind the 4 bytes of id. All 11 elements are present, so the
    // bound is the one reason for the failure.
    s.seek(4);
    EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&s.stream, c.sequence), 0u);
    s.seek(4);
    EXPECT_FALSE(DDS_DynamicDataUtility_skip_compact_type(&s.stream, c.sequence));
    EXPECT_TRUE(log.contains(std::string("stream error trying to access ") + c.message)) << log.text();
    s.seek(0);
    EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&s.stream, holder), 1u);
    s.seek(0);
    EXPECT_FALSE(DDS_DynamicDataUtility_skip_compact_type(&s.stream, holder));
    EXPECT_TRUE(log.contains("stream error trying to access member s in type H")) << log.text();
    // At the bound the same bytes pass.
    Bytes atBound(e);
    atBound.u32(10);
    // All 11 elements follow a count of 10. The skip reads ten and leaves the last alone: bytes
    // behind a value are no fault, in contrast to a count above the bound.
    for (size_t i = 0; i < c.elements.size(); ++i) atBound.u8(static_cast<uint8_t>(c.elements.bytes()[i]));
    Stream ok(atBound);
    EXPECT_TRUE(DDS_DynamicDataUtility_skip_compact_type(&ok.stream, c.sequence));
  }
}

// Strings and sequences with the largest bounds: bound + 1 must not wrap.
TEST_P(DynamicDataLayoutTest, UnboundedStringsAndSequences) {
  Types types;
  // In 32 bits 0xFFFFFFFF + 1 is 0, and 0x7FFFFFFF + 1 turns negative if taken as signed. With
  // such a limit the length 6 of "hello", terminator included, would be refused as above the
  // bound.
  const DDS_UnsignedLong bounds[] = {0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (DDS_UnsignedLong bound : bounds) {
    SCOPED_TRACE(bound);
    Bytes b(GetParam());
    b.str("hello").u32(2).str("x").str("yz");
    DDS_TypeCode *type =
        types.structure("Unbounded", {{"s", types.string(bound)}, {"seq", types.sequence(bound, types.string(bound))}});
    Stream s(b);
    EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&s.stream, type), b.size());
    EXPECT_EQ(DDS_DynamicDataUtility_count_compact_members(&s.stream, type), 2u);
  }
}

TEST_P(DynamicDataLayoutTest, MalformedStringsFail) {
  Types types;
  DDS_TypeCode *type = types.string(8);
  struct Case {
    const char *name;
    Bytes bytes;
  };
  const uint8_t e = GetParam();
  std::vector<Case> cases;
  // A stored length includes the terminator, so even an empty string has length 1. Four bytes
  // follow, so the failure comes from the 0 itself and not from data running out.
  cases.push_back({"length 0", Bytes(e).u32(0).u32(0)});
  // Length 9 is the largest the bound 8 allows, one more for the terminator, so this case can fail
  // just on the missing bytes. The next case is the reverse: all 10 bytes are there and the bound
  // refuses them.
  cases.push_back({"length beyond the data", Bytes(e).u32(9).fill(4, 'a')});
  cases.push_back({"above the bound", Bytes(e).u32(10).fill(9, 'a').u8(0)});
  cases.push_back({"count 2^31 - 1 with 4 bytes behind", Bytes(e).u32(0x7FFFFFFF).u32(0)});
  for (const Case &c : cases) {
    ApiLogCapture log;
    Stream s(c.bytes);
    EXPECT_FALSE(DDS_DynamicDataUtility_skip_compact_type(&s.stream, type)) << c.name;
    s.seek(0);
    EXPECT_EQ(DDS_DynamicDataUtility_check_size_compact_type(&s.stream, type), 0u) << c.name;
  }
  // Wide strings alike: a length counts the characters and the terminator.
  DDS_TypeCode *wide = types.wstring(2);
  std::vector<Case> wideCases;
  wideCases.push_back({"length 0", Bytes(e).u32(0).u32(0)});
  wideCases.push_back({"above the bound", Bytes(e).u32(4).u32('a').u32('b').u32('c').u32(0)});
  wideCases.push_back({"length beyond the data", Bytes(e).u32(3).u32('a')});
  for (const Case &c : wideCases) {
    Stream s(c.bytes);
    EXPECT_FALSE(DDS_DynamicDataUtility_skip_compact_type(&s.stream, wide)) << "wide " << c.name;
    // Each wide case runs again as the one element of a sequence, since the failure of an element
    // must also fail the sequence around it. The count takes 4 bytes, so the string behind it
    // stays aligned.
    Bytes inSequence(e);
    inSequence.u32(1);
    for (char ch : c.bytes.bytes()) inSequence.u8(static_cast<uint8_t>(ch));
    Stream q(inSequence);
    EXPECT_FALSE(DDS_DynamicDataUtility_skip_compact_type(&q.stream, types.sequence(3, wide))) << "wide " << c.name;
  }
  // A sequence claiming 2^31 - 1 long doubles with 8 bytes behind it.
  Bytes huge(e);
  // The bound equals the count and does not help here. The size 0x7FFFFFFF * 16 does not fit in 32
  // bits: its low half is 0xFFFFFFF0, which is -16 as a signed number and would pass a plain
  // comparison with the bytes left.
  huge.u32(0x7FFFFFFF).u64(0);
  Stream s(huge);
  EXPECT_FALSE(DDS_DynamicDataUtility_skip_compact_type(&s.stream, types.sequence(0x7FFFFFFF, primitive(DDS_TK_LONGDOUBLE))));
}

// Random bytes, and the golden sample with random bytes changed, walked as each fixture type:
// every walk stays inside the bytes (the stream's window is a heap block of exactly their size,
// so the address sanitizer sees any read past it), and sizes and counts stay within them.
TEST_P(DynamicDataLayoutTest, RandomBytesStayInsideTheData) {
  Types types;
  DDS_TypeCode *point = types.structure("Point", {{"x", tcShort()}, {"y", primitive(DDS_TK_DOUBLE)}});
  DDS_TypeCode *u = types.unionOf(
      "U", 2, {{"d", {1}, primitive(DDS_TK_DOUBLE)}, {"s", {2}, types.string(8)}, {"o", {3}, primitive(DDS_TK_OCTET)}});
  DDS_TypeCode *sparse = types.sparse("Sp", {{"a", 3}, {"b", 9}}, tcLong());
  DDS_TypeCode *base = types.value("B", nullptr, {{"b1", tcLong()}});
  const DDS_TypeCode *fixtures[] = {
      refType(types),
      types.structure("S", {{"id", tcLong()},
                            {"name", types.string(8)},
                            {"pts", types.sequence(10, tcShort())},
                            {"arr", types.array({2, 3}, tcLong())},
                            {"u", u},
                            {"p", point}}),
      types.structure("Unbounded", {{"s", types.string(0x7FFFFFFF)},
                                    {"w", types.wstring(0x7FFFFFFF)},
                                    {"q", types.sequence(0x7FFFFFFF, point)},
                                    {"ss", types.sequence(0x7FFFFFFF, types.string(0x7FFFFFFF))}}),
      types.structure("WithSparse", {{"id", tcShort()}, {"sp", sparse}, {"after", tcLong()}}),
      types.value("V", base, {{"v", types.sequence(4, u)}}),
      types.sequence(0x7FFFFFFF, u),
  };
  // The seed and round are printed on failure. All rounds draw from one generator, so a round can
  // be repeated only by running from round 0 with the same seed; adding or reordering a draw
  // changes everything after it.
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed);
  const int rounds = korvane::test::instrumentedBuild() ? 300 : 2000;
  ApiLogCapture log;  // the walks report malformed bytes; the lines are not the point here
  for (int round = 0; round < rounds; ++round) {
    std::vector<char> bytes;
    if (round % 2 == 0) {
      bytes.resize(random() % 80);
      for (char &c : bytes) {
        // Small values make plausible lengths and counts.
        c = static_cast<char>(random() % 4 == 0 ? random() : random() % 4);
      }
    } else {
      bytes.assign(ref().begin(), ref().end());
      // One to three bytes of the valid sample change before it is cut, while it still has 32
      // bytes. After the cut it may be empty, and the modulo by its size would divide by zero.
      for (int changes = 1 + static_cast<int>(random() % 3); changes > 0; --changes) {
        bytes[random() % bytes.size()] = static_cast<char>(random());
      }
      // The + 1 lets the full length come up too, so some samples are changed but not cut short.
      bytes.resize(random() % (bytes.size() + 1));
    }
    for (const DDS_TypeCode *type : fixtures) {
      Stream s(std::vector<char>(bytes), GetParam());
      const DDS_UnsignedLong size = DDS_DynamicDataUtility_check_size_compact_type(&s.stream, type);
      ASSERT_LE(size, bytes.size()) << "seed " << seed << ", round " << round;
      ASSERT_EQ(s.position(), 0);
      const bool skipped = DDS_DynamicDataUtility_skip_compact_type(&s.stream, type) != 0;
      ASSERT_LE(static_cast<size_t>(s.position()), bytes.size());
      if (skipped) {
        // Size and position are compared only after a successful skip. A failed skip may stop
        // anywhere up to the end of the data, while sizing reports 0 for the same bytes.
        ASSERT_EQ(static_cast<DDS_UnsignedLong>(s.position()), size) << "seed " << seed << ", round " << round;
      }
      s.seek(0);
      // Random bytes have no known member count, so the result is dropped and the position is
      // checked instead.
      DDS_DynamicDataUtility_count_compact_members(&s.stream, type);
      ASSERT_LE(static_cast<size_t>(s.position()), bytes.size());
    }
    log.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, DynamicDataLayoutTest,
                         ::testing::Values(QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN),
                         [](const ::testing::TestParamInfo<uint8_t> &info) {
                           // The returned text becomes the end of the test's name. GoogleTest
                           // wants these names unique and made of letters, digits and underscores.
                           return std::string(info.param == QEX_CDR_BIG_ENDIAN ? "Big" : "Little");
                         });

// Discriminators at their widths, read and written, in both byte orders.
class DynamicDataDiscriminatorTest : public HeapCheckedTest {};

TEST_F(DynamicDataDiscriminatorTest, WidthsAndSigns) {
  Types types;
  // 70000 is 0x11170 and needs more than 16 bits, so an enum read at the width of a short would
  // give 4464.
  DDS_TypeCode *color = types.enumeration("Color", {{"RED", 0}, {"BLUE", 70000}});
  DDS_TypeCode *charAlias = types.alias("Ch", primitive(DDS_TK_CHAR));
  struct Case {
    const char *name;
    const DDS_TypeCode *type;
    std::vector<uint8_t> little;  // the stored bytes, little-endian
    DDS_Long value;
  };
  // Equal bytes give different values by kind: 0xFF is -1 as a char but 255 as an octet, and 0xFF
  // 0xFF is -1 as a short but 65535 as an unsigned short. The result is a signed long, so the
  // narrower unsigned kinds must be widened without a sign.
  const Case cases[] = {
      {"char", primitive(DDS_TK_CHAR), {0xFF}, -1},
      {"char through an alias", charAlias, {0x80}, -128},
      {"octet", primitive(DDS_TK_OCTET), {0xFF}, 255},
      {"boolean", primitive(DDS_TK_BOOLEAN), {0x01}, 1},
      {"short", tcShort(), {0xFF, 0xFF}, -1},
      {"unsigned short", primitive(DDS_TK_USHORT), {0xFF, 0xFF}, 65535},
      {"long", tcLong(), {0xFE, 0xFF, 0xFF, 0xFF}, -2},
      {"unsigned long", primitive(DDS_TK_ULONG), {0xFF, 0xFF, 0xFF, 0x7F}, 0x7FFFFFFF},
      {"enum", color, {0x70, 0x11, 0x01, 0x00}, 70000},
      {"wide char", primitive(DDS_TK_WCHAR), {0x3A, 0x26, 0x00, 0x00}, 0x263A},
  };
  for (const Case &c : cases) {
    for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
      SCOPED_TRACE(::testing::Message() << c.name << (endian == QEX_CDR_BIG_ENDIAN ? " big" : " little"));
      std::vector<char> stored(c.little.begin(), c.little.end());
      if (endian == QEX_CDR_BIG_ENDIAN) std::reverse(stored.begin(), stored.end());
      // Read one byte past an origin: the value is aligned first.
      std::vector<char> bytes(8, 0);
      // From position 1 a one-byte value stays at 1, a two-byte value moves to 2 and a four-byte
      // value to 4. For the wider ones the aligned offset therefore equals the value's own size.
      const size_t at = stored.size() == 1 ? 1 : stored.size();
      std::copy(stored.begin(), stored.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
      Stream s(bytes, endian);
      s.seek(1);
      DDS_Long value = 0;
      ASSERT_TRUE(DDS_DynamicDataUtility_deserialize_discriminator(&s.stream, c.type, &value));
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(static_cast<size_t>(s.position()), at + stored.size());
      // Written back: the same bytes at the same place.
      Stream w(std::vector<char>(8, 0x5A), endian);
      // The window is filled with 0x5A, a byte that none of the stored values contains, so a match
      // below can only come from the write. The padding between 1 and the value is not compared.
      QEXCdrStream_setZeroOnAlign(&w.stream, 1);
      w.seek(1);
      ASSERT_TRUE(DDS_DynamicDataUtility_serialize_discriminator(&w.stream, c.type, c.value));
      EXPECT_EQ(std::vector<char>(w.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  w.bytes.begin() + static_cast<std::ptrdiff_t>(at + stored.size())),
                stored);
    }
  }
}

TEST_F(DynamicDataDiscriminatorTest, FloatAndOtherKindsAreRefusedBothWays) {
  ApiLogCapture log;
  const DDS_TypeCode *refused[] = {primitive(DDS_TK_FLOAT), primitive(DDS_TK_DOUBLE), primitive(DDS_TK_LONGLONG)};
  for (const DDS_TypeCode *type : refused) {
    // 16 bytes are enough for the widest of these kinds, so the refusal is due to the kind and not
    // to the length.
    Stream s(std::vector<char>(16, 0), QEX_CDR_LITTLE_ENDIAN);
    DDS_Long value = 0;
    EXPECT_FALSE(DDS_DynamicDataUtility_deserialize_discriminator(&s.stream, type, &value));
    EXPECT_FALSE(DDS_DynamicDataUtility_serialize_discriminator(&s.stream, type, 3));
    EXPECT_EQ(s.bytes, std::vector<char>(16, 0)) << "nothing written";
  }
  // Too few bytes.
  Stream shortStream(std::vector<char>(3, 0), QEX_CDR_LITTLE_ENDIAN);
  DDS_Long value = 0;
  EXPECT_FALSE(DDS_DynamicDataUtility_deserialize_discriminator(&shortStream.stream, tcLong(), &value));
  EXPECT_FALSE(DDS_DynamicDataUtility_serialize_discriminator(&shortStream.stream, tcLong(), 1));
  // The null output pointer is caught as a broken precondition with its own message. The two calls
  // before it have valid arguments and fail because a long needs 4 bytes and the stream has 3.
  EXPECT_FALSE(DDS_DynamicDataUtility_deserialize_discriminator(&shortStream.stream, tcLong(), nullptr));
  EXPECT_TRUE(log.contains("stream == (0) || type == (0) || out_val == (0)"));
  EXPECT_FALSE(DDS_DynamicDataUtility_serialize_discriminator(nullptr, tcLong(), 1));
  EXPECT_TRUE(log.contains("DDS_DynamicDataUtility_serialize_discriminator:!precondition: stream == (0) || type == (0)"));
}

}  // namespace
