// Checks across the DynamicData operations: an array of 70,000 structs reached through a path and
// by element id past 65,536, and random samples whose measured plain CDR size is what to_stream
// writes, in both byte orders. Every test leaves the heap as it found it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_core_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "cdr/stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_property.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::dd::BIG_ARRAY_LENGTH;
using korvane::test::dd::CoreTypes;
using korvane::test::dd::HeapCheckedTest;

// A sample made with DDS_DynamicData_new and deleted with the scope.
struct Sample {
  // The check for null is an EXPECT, since the ASSERT macros cannot be used in a constructor. A
  // test therefore has to assert on data itself before it uses the sample.
  explicit Sample(const DDS_TypeCode *type) : data(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY)) {
    EXPECT_NE(data, nullptr);
  }
  ~Sample() {
    if (data != nullptr) DDS_DynamicData_delete(data);
  }
  // A copy would hold the same pointer and delete the sample a second time.
  Sample(const Sample &) = delete;
  Sample &operator=(const Sample &) = delete;
  DDS_DynamicData *data;
};

// A view bound to a member, unbound (and the bound sample freed) with the scope.
struct View {
  // Binding happens in the constructor and its result is only recorded. A test must assert that rc
  // is OK before it touches data. The parent has to outlive the view, because the destructor
  // passes it to unbind.
  View(DDS_DynamicData *parent, const char *name, DDS_Long id) : parent(parent) {
    rc = DDS_DynamicData_bind_complex_member(parent, &data, name, id);
  }
  ~View() {
    // A failed bind leaves nothing to undo, so only a successful one is unbound.
    if (rc == DDS_RETCODE_OK) {
      EXPECT_EQ(DDS_DynamicData_unbind_complex_member(parent, &data), DDS_RETCODE_OK);
    }
  }
  View(const View &) = delete;
  View &operator=(const View &) = delete;
  DDS_DynamicData *parent;
  DDS_DynamicData data{nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY};
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
};

// Throughout these tests a member is picked either by a name or path with id 0, or by its id with
// a null name. A failed read is reported with the path, and the test continues.
DDS_Long longAt(DDS_DynamicData *sample, const char *path) {
  DDS_Long v = -1;
  EXPECT_EQ(DDS_DynamicData_get_long(sample, &v, path, 0), DDS_RETCODE_OK) << path;
  return v;
}

using DynamicDataCoreTest = HeapCheckedTest;

// Element ids of a 70,000-element array go past 16 bits: element 65,537 must not alias element 1,
// nor element 70,000 element 4,464.
TEST_F(DynamicDataCoreTest, AnArrayOf70000StructsIsReachedThroughAPathAndByElementIdPast65536) {
  CoreTypes types;
  Sample sample(types.big);
  ASSERT_NE(sample.data, nullptr);

  // Path indices start at 0, so this is the last of the 70,000 elements. The value stored is the
  // index itself, which makes a misplaced write easy to recognize.
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, "arr[69999].a", 0, 69999), DDS_RETCODE_OK);
  EXPECT_EQ(longAt(sample.data, "arr[69999].a"), 69999);
  // Index 69,999 cut to 16 bits is 69,999 - 65,536 = 4,463, the element a narrowed index would
  // have written.
  EXPECT_EQ(longAt(sample.data, "arr[4463].a"), 0);
  {
    View arr(sample.data, "arr", 0);
    ASSERT_EQ(arr.rc, DDS_RETCODE_OK);
    // A count cut to 16 bits would come out as 4,464.
    EXPECT_EQ(DDS_DynamicData_get_member_count(&arr.data), BIG_ARRAY_LENGTH);
    // A view on one element, bound through the view on the array. Views are destroyed in reverse
    // order, so the element is unbound before the array, and both are gone before the sample is
    // read again below.
    View element(&arr.data, nullptr, 65537);
    ASSERT_EQ(element.rc, DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DynamicData_set_long(&element.data, "a", 0, 65537), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DynamicData_set_short(&element.data, "b", 0, -5), DDS_RETCODE_OK);
  }
  // Element id 65,537 is index 65,536.
  EXPECT_EQ(longAt(sample.data, "arr[65536].a"), 65537);
  // Id 65,537 cut to 16 bits is 1, the id of index 0, so that element must still be 0. Index
  // 65,535 is the direct neighbour, which a write off by one would hit.
  EXPECT_EQ(longAt(sample.data, "arr[0].a"), 0);
  EXPECT_EQ(longAt(sample.data, "arr[65535].a"), 0);
  EXPECT_EQ(longAt(sample.data, "arr[69999].a"), 69999);
  DDS_Short b = 0;
  EXPECT_EQ(DDS_DynamicData_get_short(sample.data, &b, "arr[65536].b", 0), DDS_RETCODE_OK);
  EXPECT_EQ(b, -5);
  {
    View arr(sample.data, "arr", 0);
    ASSERT_EQ(arr.rc, DDS_RETCODE_OK);
    {
      // Ids start at 1, so id 70,000 is index 69,999. The inner scope unbinds this element before
      // another one of the same array is bound.
      View last(&arr.data, nullptr, 70000);
      ASSERT_EQ(last.rc, DDS_RETCODE_OK);
      EXPECT_EQ(longAt(&last.data, "a"), 69999);
    }
    View first(&arr.data, nullptr, 1);
    ASSERT_EQ(first.rc, DDS_RETCODE_OK);
    EXPECT_EQ(longAt(&first.data, "a"), 0);
  }
  // Past the last element there is nothing, through a path and by id.
  DDS_Long v = 0;
  // Index 70,000 is one past the last, and the set must fail just as the get does instead of
  // growing the array.
  EXPECT_NE(DDS_DynamicData_get_long(sample.data, &v, "arr[70000].a", 0), DDS_RETCODE_OK);
  EXPECT_NE(DDS_DynamicData_set_long(sample.data, "arr[70000].a", 0, 1), DDS_RETCODE_OK);
  // The failed walks left the sample unlocked and as it was.
  EXPECT_EQ(DDS_DynamicData_set_long(sample.data, "n", 0, 3), DDS_RETCODE_OK);
  EXPECT_EQ(longAt(sample.data, "arr[69999].a"), 69999);
  View arr(sample.data, "arr", 0);
  ASSERT_EQ(arr.rc, DDS_RETCODE_OK);
  // A plain sample and not a View, as the bind is expected to fail and there is nothing to unbind.
  // Id 70,001 is one past the last id.
  DDS_DynamicData past(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  EXPECT_NE(DDS_DynamicData_bind_complex_member(&arr.data, &past, nullptr, 70001), DDS_RETCODE_OK);
}

std::string randomText(std::mt19937 &rng, size_t maxLength) {
  // The length is drawn from 0 to maxLength, both included, so empty strings and strings that fill
  // their bound occur.
  std::string s(std::uniform_int_distribution<size_t>(0, maxLength)(rng), 'a');
  for (char &c : s) c = static_cast<char>('a' + rng() % 26);
  return s;
}

bool coin(std::mt19937 &rng) { return (rng() & 1) != 0; }

// Sets a random choice of S's members to random values; the others stay unset.
void randomS(std::mt19937 &rng, DDS_DynamicData *s) {
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_long(s, "id", 0, static_cast<DDS_Long>(rng())), DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_string(s, "name", 0, randomText(rng, 8).c_str()), DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    // The remainder by 11 gives 0 to 10 elements, from an empty sequence up to the bound of pts.
    std::vector<DDS_Short> pts(rng() % 11);
    for (DDS_Short &p : pts) p = static_cast<DDS_Short>(rng());
    ASSERT_EQ(DDS_DynamicData_set_short_array(s, "pts", 0, static_cast<DDS_UnsignedLong>(pts.size()), pts.data()),
              DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    DDS_Long arr[6];
    for (DDS_Long &a : arr) a = static_cast<DDS_Long>(rng());
    ASSERT_EQ(DDS_DynamicData_set_long_array(s, "arr", 0, 6, arr), DDS_RETCODE_OK);
  }
  // One draw decides the union, so at most one of its members is set; one result in four leaves
  // the union unset.
  switch (rng() % 4) {
    case 0:
      ASSERT_EQ(DDS_DynamicData_set_double(s, "u.d", 0, 0.25 * static_cast<double>(rng() % 1000)), DDS_RETCODE_OK);
      break;
    case 1:
      ASSERT_EQ(DDS_DynamicData_set_string(s, "u.s", 0, randomText(rng, 8).c_str()), DDS_RETCODE_OK);
      break;
    case 2:
      ASSERT_EQ(DDS_DynamicData_set_octet(s, "u.o", 0, static_cast<DDS_Octet>(rng())), DDS_RETCODE_OK);
      break;
    default:
      break;
  }
  // x and y are drawn separately, so the nested struct may have both, one or neither of its
  // members set.
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_long(s, "p.x", 0, static_cast<DDS_Long>(rng())), DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_long(s, "p.y", 0, static_cast<DDS_Long>(rng())), DDS_RETCODE_OK);
  }
}

// The members of inner are reached by path and drawn one by one, so b can be set while a, which
// stands before it, is not.
void randomM(std::mt19937 &rng, DDS_DynamicData *m) {
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_long(m, "id", 0, static_cast<DDS_Long>(rng())), DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_long(m, "inner.a", 0, static_cast<DDS_Long>(rng())), DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_short(m, "inner.b", 0, static_cast<DDS_Short>(rng())), DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_double(m, "opt", 0, 0.5 * static_cast<double>(rng() % 999)), DDS_RETCODE_OK);
  }
}

void randomRef(std::mt19937 &rng, DDS_DynamicData *r) {
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_long(r, "id", 0, static_cast<DDS_Long>(rng())), DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_string(r, "name", 0, randomText(rng, 8).c_str()), DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    // Sets pts from a DDS_ShortSeq, where randomS passes a plain array. The length must be set
    // first, as the index operator only reaches elements within it.
    DDS_ShortSeq pts;
    const DDS_Long n = static_cast<DDS_Long>(rng() % 11);
    ASSERT_TRUE(pts.ensure_length(n, n));
    for (DDS_Long i = 0; i < n; ++i) pts[i] = static_cast<DDS_Short>(rng());
    ASSERT_EQ(DDS_DynamicData_set_short_seq(r, "pts", 0, &pts), DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_octet(r, "flag", 0, static_cast<DDS_Octet>(rng())), DDS_RETCODE_OK);
  }
  if (coin(rng)) {
    ASSERT_EQ(DDS_DynamicData_set_double(r, "x", 0, 0.125 * static_cast<double>(rng() % 4096)), DDS_RETCODE_OK);
  }
}

// The bytes to_stream writes into a stream of the byte order (-1 when it fails).
int32_t writtenSize(DDS_DynamicData *sample, uint8_t endian) {
  std::vector<char> out(4096, 0);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, out.data(), static_cast<int32_t>(out.size()));
  // The encapsulation kind and the byte order are separate settings of the stream; both are
  // derived from endian so that they agree.
  QEXCdrStream_setEncapsulationKind(&stream,
                                    endian == QEX_CDR_BIG_ENDIAN ? ENCAPSULATION_ID_CDR_BE : ENCAPSULATION_ID_CDR_LE);
  QEXCdrStream_setEndian(&stream, endian);
  if (DDS_DynamicData_to_stream(sample, &stream) != DDS_RETCODE_OK) return -1;
  return QEXCdrStream_getCurrentPositionOffset(&stream);
}

// The type name only labels the failure trace; fill is one of the random functions above.
struct RandomCase {
  const char *type;
  void (*fill)(std::mt19937 &, DDS_DynamicData *);
};

// For each fixture, 200 samples (seeded by KORVANE_TEST_SEED) with random members set (the unset ones are written as
// defaults): get_serialized_size (which leaves the encapsulation header out) is what to_stream writes, little- and
// big-endian.
TEST_F(DynamicDataCoreTest, TheSerializedSizeOfRandomSamplesIsWhatToStreamWrites) {
  ddtest::Types fixtures;
  CoreTypes core;
  // The type codes belong to fixtures and core, which are declared first and so outlive the
  // samples made from them.
  const struct {
    RandomCase c;
    const DDS_TypeCode *type;
  } cases[] = {{{"S", randomS}, fixtures.s}, {{"M", randomM}, fixtures.m}, {{"Ref", randomRef}, core.ref}};
  // One generator runs through all the cases, so a sample depends on the seed and on each draw
  // before it. Repeating a failure takes the same seed and the whole run up to that sample.
  std::mt19937 rng(static_cast<std::mt19937::result_type>(korvane::test::seed()));
  for (const auto &c : cases) {
    for (int i = 0; i < 200; ++i) {
      SCOPED_TRACE(std::string(c.c.type) + " sample " + std::to_string(i));
      Sample sample(c.type);
      ASSERT_NE(sample.data, nullptr);
      c.c.fill(rng, sample.data);
      // Stops the test when a fill function gave up halfway, since its ASSERT could only end that
      // function.
      if (HasFatalFailure()) return;
      for (const uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
        const DDS_Long kind = endian == QEX_CDR_BIG_ENDIAN ? DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND
                                                           : DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND;
        const int32_t written = writtenSize(sample.data, endian);
        // Also catches the -1 of a failed write. The braces turn the byte into an int, which
        // prints as a number and not as a character.
        ASSERT_GT(written, 0) << "endian " << int{endian};
        EXPECT_EQ(DDS_DynamicData_get_serialized_size(sample.data, kind, DDS_BOOLEAN_FALSE),
                  static_cast<DDS_UnsignedLong>(written))
            << "endian " << int{endian};
      }
    }
  }
}

}  // namespace
