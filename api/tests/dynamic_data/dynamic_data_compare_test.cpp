// Comparison of DynamicData samples (equal, operator==), default detection through samples that
// store fewer members, and the removal of sparse members.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "api/tests/dynamic_data/dynamic_data_whole_sample_support.h"
#include "korvane/dds_dynamic_data.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::ws::Owned;
using korvane::test::ws::RefTypes;
using korvane::test::ws::toBytes;

constexpr uint8_t LE = QEX_CDR_LITTLE_ENDIAN;
constexpr uint8_t BE = QEX_CDR_BIG_ENDIAN;

// Ref's value with one member changed: id, name, pts, flag, x.
Bytes ref(uint8_t endian, uint32_t id, const std::string &name, std::vector<uint16_t> pts, uint8_t flag, double x) {
  // The bytes follow the member order, with the element count of pts ahead of its elements, so an
  // empty pts is stored as a count of 0 and nothing more.
  Bytes b(endian);
  b.u32(id).str(name).u32(static_cast<uint32_t>(pts.size()));
  for (uint16_t p : pts) b.u16(p);
  return b.u8(flag).f64(x);
}

// Compares equal to 0.0 with the == operator, yet differs from it in the sign bit, so it tells a
// comparison of bytes from a comparison of numbers.
double negativeZero() { return std::copysign(0.0, -1.0); }

// The two samples are held as builders, run once per case, and each result carries its own byte
// order. The flag is the expected answer whichever of the two is passed first.
struct EqualCase {
  const char *name;
  std::function<Bytes()> one;
  std::function<Bytes()> two;
  bool equal;
};

class DynamicDataEqualTest : public ddtest::HeapCheckedTest {};

TEST_F(DynamicDataEqualTest, StoredValuesCompareByBytesInEachSamplesOwnOrder) {
  RefTypes t;
  // A NaN is unequal to itself under ==, so the case built on it can only pass when the stored
  // bytes are compared.
  const double nan = std::nan("1");
  // The cases fall into three groups: values that differ or match once byte order is allowed for,
  // content refused although both sides are identical (11 elements in pts, whose bound is 10), and
  // samples that stop after the key. The last kind stores 4 bytes, and its absent members count as
  // an empty name, an empty pts, 0 and 0.0. That makes -0.0 or a flag of 1 on the other side a
  // difference.
  const std::vector<EqualCase> cases = {
      {"same value, other byte order", [] { return ref(LE, 7, "ab", {1, 0xFFFE}, 0xFF, 1.5); },
       [] { return ref(BE, 7, "ab", {1, 0xFFFE}, 0xFF, 1.5); }, true},
      {"another name", [] { return ref(LE, 7, "ab", {1}, 0, 1.5); }, [] { return ref(BE, 7, "ac", {1}, 0, 1.5); },
       false},
      {"another key", [] { return ref(LE, 7, "ab", {}, 0, 0); }, [] { return ref(LE, 8, "ab", {}, 0, 0); }, false},
      {"0.0 and -0.0", [] { return ref(LE, 7, "", {}, 0, 0.0); },
       [] { return ref(LE, 7, "", {}, 0, negativeZero()); }, false},
      {"the same NaN", [nan] { return ref(LE, 7, "", {}, 0, nan); }, [nan] { return ref(BE, 7, "", {}, 0, nan); },
       true},
      {"sequences of 2 and 3", [] { return ref(LE, 7, "", {1, 2}, 0, 0); },
       [] { return ref(LE, 7, "", {1, 2, 3}, 0, 0); }, false},
      {"two empty sequences", [] { return ref(LE, 7, "", {}, 0, 0); }, [] { return ref(BE, 7, "", {}, 0, 0); }, true},
      {"a sequence above its bound", [] { return ref(LE, 7, "", std::vector<uint16_t>(11, 1), 0, 0); },
       [] { return ref(LE, 7, "", std::vector<uint16_t>(11, 1), 0, 0); }, false},
      {"only the key stored, the rest defaults", [] { return Bytes(LE).u32(7); },
       [] { return ref(BE, 7, "", {}, 0, 0.0); }, true},
      {"only the key stored, a member not default", [] { return Bytes(LE).u32(7); },
       [] { return ref(LE, 7, "", {}, 1, 0.0); }, false},
      {"only the key stored, -0.0 is no default", [] { return ref(LE, 7, "", {}, 0, negativeZero()); },
       [] { return Bytes(LE).u32(7); }, false},
  };
  for (const EqualCase &c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b1 = c.one();
    const Bytes b2 = c.two();
    // Each sample is given the byte order its bytes were built in, which is how one case can pair
    // a little-endian sample with a big-endian one.
    Owned one(t.ref, toBytes(b1), b1.endian());
    Owned two(t.ref, toBytes(b2), b2.endian());
    // Both argument orders are tried because the two sides may store different numbers of members,
    // and the shorter one must be completed with defaults whether it comes first or second. The
    // C++ operator and method have to give the same answer as the C function.
    EXPECT_EQ(DDS_DynamicData_equal(one.data, two.data) != 0, c.equal);
    EXPECT_EQ(DDS_DynamicData_equal(two.data, one.data) != 0, c.equal);
    EXPECT_EQ(*one.data == *two.data, c.equal);
    EXPECT_EQ(one.data->equal(two.data) != 0, c.equal);
  }
}

TEST_F(DynamicDataEqualTest, ASampleEqualsItselfSamplesOfOtherTypesDifferWithAWarning) {
  RefTypes t;
  DDS_TypeCode *other = t.structure("Other", {{"id", &DDS_g_tc_long}});
  Owned one(t.ref, toBytes(ref(LE, 7, "ab", {}, 0, 0)), LE);
  // Holds the same id value, 7, as the first sample, but in a struct type that has no further
  // members.
  Owned two(other, toBytes(Bytes(LE).u32(7)), LE);
  // Starts capturing after the samples are made, so the messages looked for below come from the
  // comparisons.
  ApiLogCapture log;
  EXPECT_TRUE(DDS_DynamicData_equal(one.data, one.data));
  EXPECT_FALSE(DDS_DynamicData_equal(one.data, two.data));
  EXPECT_TRUE(log.contains("parameters have different types")) << log.text();
  // A null argument gives false and an error naming the parameter: other when the second is null,
  // self when the first is.
  EXPECT_FALSE(DDS_DynamicData_equal(one.data, nullptr));
  EXPECT_FALSE(DDS_DynamicData_equal(nullptr, one.data));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: other"));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
}

// A stored count of complex elements above the sequence's bound is malformed, however alike the
// two samples are.
TEST_F(DynamicDataEqualTest, ASequenceOfStructuresAboveItsBoundComparesUnequal) {
  RefTypes t;
  DDS_TypeCode *point = t.structure("P2", {{"x", &DDS_g_tc_long}});
  DDS_TypeCode *holder = t.structure("Points", {{"pts", t.sequence(2, point)}});
  const Bytes within = Bytes(LE).u32(2).u32(1).u32(2);
  // Three elements are really present after the count of 3, so the bound of 2 is the only thing
  // this value breaks.
  const Bytes above = Bytes(LE).u32(3).u32(1).u32(2).u32(3);
  Owned a(holder, toBytes(within), LE);
  Owned b(holder, toBytes(within), LE);
  EXPECT_TRUE(DDS_DynamicData_equal(a.data, b.data));
  Owned c(holder, toBytes(above), LE);
  Owned d(holder, toBytes(above), LE);
  EXPECT_FALSE(DDS_DynamicData_equal(c.data, d.data));
  // A count far beyond the bytes that follow it is refused before any element is walked.
  DDS_TypeCode *unbounded = t.structure("ManyPoints", {{"pts", t.sequence(0x7FFFFFFF, point)}});
  // The count 0x7FFFFFF0 is still below the bound 0x7FFFFFFF, so the bound cannot refuse it. Only
  // the 4 bytes that follow, enough for one element, show that it is impossible.
  const Bytes huge = Bytes(LE).u32(0x7FFFFFF0).u32(1);
  Owned e(unbounded, toBytes(huge), LE);
  Owned f(unbounded, toBytes(huge), LE);
  EXPECT_FALSE(DDS_DynamicData_equal(e.data, f.data));
}

// The same records of a nested sparse value, stored in two orders.
TEST_F(DynamicDataEqualTest, NestedSparseValuesMatchTheirRecordsById) {
  ddtest::Types types;
  RefTypes t;
  DDS_TypeCode *holder = t.structure("SpHolder", {{"sp", types.sp}});
  // Records: id, content length, content; the list ends with id 0.
  const Bytes aFirst = Bytes(LE).u16(5).u16(4).u32(1).u16(10).u16(4).u32(2).u16(0).u16(0);
  // The same two records as above, id 10 holding 2 and id 5 holding 1, with their places
  // exchanged. A comparison of the raw bytes would call them different.
  const Bytes b1First = Bytes(LE).u16(10).u16(4).u32(2).u16(5).u16(4).u32(1).u16(0).u16(0);
  // Differs in two ways from the value before it: the byte order, which must not matter, and the
  // content of id 10, which is 3 instead of 2 and must.
  const Bytes b1Other = Bytes(BE).u16(10).u16(4).u32(3).u16(5).u16(4).u32(1).u16(0).u16(0);
  Owned one(holder, toBytes(aFirst), LE);
  Owned two(holder, toBytes(b1First), LE);
  Owned three(holder, toBytes(b1Other), BE);
  EXPECT_TRUE(DDS_DynamicData_equal(one.data, two.data));
  EXPECT_TRUE(DDS_DynamicData_equal(two.data, one.data));
  EXPECT_FALSE(DDS_DynamicData_equal(one.data, three.data));
  // One more record: the counts differ.
  const Bytes more = Bytes(LE).u16(5).u16(4).u32(1).u16(10).u16(4).u32(2).u16(7).u16(4).u16(9).u16(0).u16(0).u16(0);
  // The content of the added record, id 7, is the pair of 16-bit words 9 and 0, which makes up its
  // 4 bytes. The two zero words after them end the list.
  Owned four(holder, toBytes(more), LE);
  EXPECT_FALSE(DDS_DynamicData_equal(one.data, four.data));
}

TEST_F(DynamicDataEqualTest, TopLevelSparseSamplesAreEqualWhateverTheOrderOfTheirSets) {
  ddtest::Types types;
  Owned one(types.sp);
  Owned two(types.sp);
  // The first sample gets member 5 and then 10, the second 10 and then 5, with equal values.
  // Members are picked by id here, so the name is null.
  ASSERT_EQ(DDS_DynamicData_set_long(one.data, nullptr, 5, 1), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(one.data, nullptr, 10, 2), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(two.data, nullptr, 10, 2), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(two.data, nullptr, 5, 1), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DynamicData_equal(one.data, two.data));
  // Setting member 5 again replaces its value 1 by 4. Both samples still hold the same ids, so the
  // difference has to be found in the content.
  ASSERT_EQ(DDS_DynamicData_set_long(two.data, nullptr, 5, 4), DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_DynamicData_equal(one.data, two.data));
}

TEST_F(DynamicDataEqualTest, AnOptionalMemberSetInOneSampleOnlyDiffers) {
  RefTypes t;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *opt = t.keep(DDS_TypeCodeFactory_create_struct_tc(ddtest::factory(), "Opt", nullptr, &ex));
  ddtest::add(opt, "a", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::REQUIRED);
  ddtest::add(opt, "b", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::OPTIONAL);
  Owned one(opt);
  Owned two(opt);
  ASSERT_EQ(DDS_DynamicData_set_long(one.data, "a", 0, 1), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(two.data, "a", 0, 1), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DynamicData_equal(one.data, two.data));
  // The value written is 0, the same as the default of a long, and the samples still differ. Being
  // set is part of an optional member's value, unlike a required member missing from the stored
  // bytes, which compares as its default.
  ASSERT_EQ(DDS_DynamicData_set_long(one.data, "b", 0, 0), DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_DynamicData_equal(one.data, two.data));
  EXPECT_FALSE(DDS_DynamicData_equal(two.data, one.data));
  ASSERT_EQ(DDS_DynamicData_set_long(two.data, "b", 0, 0), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DynamicData_equal(one.data, two.data));
  // Clearing must bring back the unset state and not just a 0, or the samples would stay equal.
  ASSERT_EQ(DDS_DynamicData_clear_optional_member(two.data, "b", 0), DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_DynamicData_equal(one.data, two.data));
}

TEST_F(DynamicDataEqualTest, UnionsCompareTheirDiscriminatorsAndSelectedMembers) {
  ddtest::Types types;
  RefTypes t;
  DDS_TypeCode *holder = t.structure("UHolder", {{"k", &DDS_g_tc_long}, {"u", types.u}});
  // k is 3 and the discriminator is 1, which selects the double. The two longs take 8 bytes, so
  // the double follows without padding.
  const Bytes d25 = Bytes(LE).u32(3).u32(1).f64(2.5);
  const Bytes d25be = Bytes(BE).u32(3).u32(1).f64(2.5);
  const Bytes d26 = Bytes(LE).u32(3).u32(1).f64(2.6);
  // Shares k with the others, but its discriminator 2 selects the string.
  const Bytes s = Bytes(LE).u32(3).u32(2).str("x");
  Owned a(holder, toBytes(d25), LE);
  Owned b(holder, toBytes(d25be), BE);
  Owned c(holder, toBytes(d26), LE);
  Owned d(holder, toBytes(s), LE);
  EXPECT_TRUE(DDS_DynamicData_equal(a.data, b.data));
  EXPECT_FALSE(DDS_DynamicData_equal(a.data, c.data));
  EXPECT_FALSE(DDS_DynamicData_equal(a.data, d.data));
}

TEST_F(DynamicDataEqualTest, MalformedStoredBytesCompareUnequalWithoutReadingPastThem) {
  RefTypes t;
  // A string length beyond the data, a string without its terminator, a sequence count far
  // beyond the data.
  const std::vector<Bytes> malformed = {
      Bytes(LE).u32(7).u32(1000).u8('a'),
      Bytes(LE).u32(7).u32(3).u8('a').u8('b').u8('c'),
      Bytes(LE).u32(7).str("ab").u32(0x7FFFFFFF).u16(1),
  };
  // Both samples of a pass hold identical bytes, so unequal can only mean that the content was
  // refused. In the second value the length 3 counts the terminator, but the third byte is 'c' and
  // not 0.
  for (const Bytes &bytes : malformed) {
    Owned one(t.ref, toBytes(bytes), LE);
    Owned two(t.ref, toBytes(bytes), LE);
    EXPECT_FALSE(DDS_DynamicData_equal(one.data, two.data));
  }
}

// A sample of a sequence type holds its elements; the comparison visits exactly its count.
TEST_F(DynamicDataEqualTest, SamplesOfASequenceTypeCompareTheirElements) {
  RefTypes t;
  DDS_TypeCode *longs = t.sequence(10, &DDS_g_tc_long);
  // Fills the sample through from_stream, with the element count leading the bytes. The check
  // inside is an EXPECT because the ASSERT macros return without a value, which a function that
  // returns the sample does not allow.
  auto read = [&](const Bytes &bytes) {
    auto sample = std::make_unique<Owned>(longs);
    korvane::test::ws::Plain plain(toBytes(bytes), bytes.endian());
    EXPECT_EQ(DDS_DynamicData_from_stream(sample->data, &plain.stream), DDS_RETCODE_OK);
    return sample;
  };
  auto a = read(Bytes(LE).u32(2).u32(5).u32(6));
  auto b = read(Bytes(BE).u32(2).u32(5).u32(6));
  auto c = read(Bytes(LE).u32(2).u32(5).u32(7));
  // The extra third element is 0, the default of a long. It still makes the sample differ from the
  // one of two elements, because missing elements of a sequence are not filled in as missing
  // struct members are.
  auto d = read(Bytes(LE).u32(3).u32(5).u32(6).u32(0));
  EXPECT_TRUE(DDS_DynamicData_equal(a->data, b->data));
  EXPECT_FALSE(DDS_DynamicData_equal(a->data, c->data));
  EXPECT_FALSE(DDS_DynamicData_equal(a->data, d->data));
}

class DynamicDataClearMemberTest : public ddtest::HeapCheckedTest {};

TEST_F(DynamicDataClearMemberTest, ASparseMemberIsRemovedOnceAndStructsRefuse) {
  ddtest::Types types;
  Owned sample(types.sp);
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, nullptr, 10, 2), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, nullptr, 5, 1), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_get_member_count(sample.data), 2u);
  // Member 5 was stored after member 10. Removing it must lower the count from 2 to 1 and leave
  // the record of 10 readable with its value 2.
  EXPECT_EQ(DDS_DynamicData_clear_member(sample.data, nullptr, 5), DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_DynamicData_member_exists(sample.data, nullptr, 5));
  EXPECT_TRUE(DDS_DynamicData_member_exists(sample.data, nullptr, 10));
  EXPECT_EQ(DDS_DynamicData_get_member_count(sample.data), 1u);
  ApiLogCapture log;
  // Removing a member that is no longer stored is reported as NO_DATA, which callers can tell from
  // the UNSUPPORTED that a struct gives below.
  EXPECT_EQ(sample.data->clear_member(nullptr, 5), DDS_RETCODE_NO_DATA);
  EXPECT_TRUE(log.contains("not found")) << log.text();
  DDS_Long b1 = 0;
  EXPECT_EQ(DDS_DynamicData_get_long(sample.data, &b1, nullptr, 10), DDS_RETCODE_OK);
  EXPECT_EQ(b1, 2);
  // The freed space is reused by the next write.
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, nullptr, 5, 9), DDS_RETCODE_OK);
  DDS_Long a = 0;
  EXPECT_EQ(DDS_DynamicData_get_long(sample.data, &a, nullptr, 5), DDS_RETCODE_OK);
  EXPECT_EQ(a, 9);

  RefTypes t;
  Owned structure(t.ref, toBytes(ref(LE, 7, "ab", {}, 0, 0)), LE);
  // Emptied so that the count of 2 further down covers just the two calls on the struct, one
  // message for each.
  log.clear();
  EXPECT_EQ(DDS_DynamicData_clear_member(structure.data, "id", 0), DDS_RETCODE_UNSUPPORTED);
  EXPECT_EQ(DDS_DynamicData_clear_nonkey_members(structure.data), DDS_RETCODE_UNSUPPORTED);
  EXPECT_EQ(log.count("unsupported for non-sparse types"), 2) << log.text();
  EXPECT_EQ(DDS_DynamicData_clear_member(nullptr, "id", 0), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DynamicData_clear_nonkey_members(nullptr), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(DynamicDataClearMemberTest, ClearingNonKeyMembersKeepsOnlyTheKeys) {
  RefTypes t;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *keyed =
      t.keep(DDS_TypeCodeFactory_create_sparse_tc(ddtest::factory(), "KeyedSparse", DDS_VALUE_MODIFIER_NONE, nullptr, &ex));
  ddtest::add(keyed, "k", 1, &DDS_g_tc_long, ddtest::KEY);
  ddtest::add(keyed, "v", 2, &DDS_g_tc_long, ddtest::REQUIRED);
  ddtest::add(keyed, "w", 3, &DDS_g_tc_double, ddtest::REQUIRED);
  Owned sample(keyed);
  // The key is set between the two other members, so clearing has to remove values set before it
  // as well as after it.
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, "v", 0, 5), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, "k", 0, 4), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_double(sample.data, "w", 0, 1.5), DDS_RETCODE_OK);
  EXPECT_EQ(sample.data->clear_nonkey_members(), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_get_member_count(sample.data), 1u);
  EXPECT_TRUE(DDS_DynamicData_member_exists(sample.data, "k", 0));
  EXPECT_FALSE(DDS_DynamicData_member_exists(sample.data, "v", 0));
  EXPECT_FALSE(DDS_DynamicData_member_exists(sample.data, "w", 0));
  // The count and the existence checks do not show whether the key kept its content, so its value
  // 4 is read back too.
  DDS_Long k = 0;
  EXPECT_EQ(DDS_DynamicData_get_long(sample.data, &k, "k", 0), DDS_RETCODE_OK);
  EXPECT_EQ(k, 4);
  // Nothing left to clear.
  EXPECT_EQ(DDS_DynamicData_clear_nonkey_members(sample.data), DDS_RETCODE_OK);
  // A sample in which nothing was ever set also answers OK, while clear_member on an absent id
  // answers NO_DATA.
  Owned empty(keyed);
  EXPECT_EQ(DDS_DynamicData_clear_nonkey_members(empty.data), DDS_RETCODE_OK);
}

}  // namespace
