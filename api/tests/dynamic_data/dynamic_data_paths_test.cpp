// Member paths: names with '.', '[' and '#' walked one element per level through temporary views.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_binding_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_string.h"

namespace {

using bindtest::Owned;
using korvane::test::ApiLogCapture;

// Holds the type codes as members, so one set serves a whole test body and outlives the samples
// made in it. A test has to release what it allocates before its body ends, because the heap check
// comes before these types are destroyed.
class DynamicDataPathsTest : public ddtest::HeapCheckedTest {
 protected:
  ddtest::Types t;
  // Built from t, so it has to stay declared after it: members are constructed in declaration
  // order and destroyed in reverse.
  bindtest::MoreTypes more{t};
};

// Reads a long through the generic path walker instead of a typed getter, so the walker's own
// return code reaches the test. The result slot is out[0], and the tests expect value to stay
// untouched on failure. A name without '.', '[' or '#' gives DDS_RETCODE_ERROR here, so plain
// members are read with DDS_DynamicData_get_long.
DDS_ReturnCode_t getLongByPath(DDS_DynamicData *d, const char *path, DDS_Long *value) {
  void *out[1] = {value};
  return DDS_DynamicData_autoBindAndExecuteOperation(d, out, nullptr, nullptr, path,
                                                     DDS_DynamicDataOperation{DDS_DYNAMIC_DATA_OPERATION_GET, DDS_TK_LONG});
}

// The sample S with id 7, pts [1, -2], arr 10..15, u holding s = "hi", p = {1, 2}.
void fillS(DDS_DynamicData *s) {
  // ASSERT_ macros need a function that returns void; a failure leaves this function but not the
  // test that called it.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(s, "id", 0, 7));
  const DDS_Short pts[] = {1, -2};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short_array(s, "pts", 0, 2, pts));
  const DDS_Long arr[] = {10, 11, 12, 13, 14, 15};
  // Index i holds 10 + i, so a value read back tells which element was reached.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long_array(s, "arr", 0, 6, arr));
  // Writing u.s also selects s as the member the union holds, which the "u#" query relies on.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_string(s, "u.s", 0, "hi"));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(s, "p.x", 0, 1));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(s, "p.y", 0, 2));
}

TEST_F(DynamicDataPathsTest, MalformedPathsAreRefusedWithTheirMessages) {
  Owned s(t.s);
  fillS(s.data);
  struct Row {
    const char *path;
    DDS_ReturnCode_t rc;
    const char *message;  // null: none expected
  };
  // Index i stands for member id i + 1. That rules out 2147483647 although it fits a DDS_Long,
  // since its id would be 2147483648. arr[6] is well formed but would be id 7 in an array of six,
  // so it gives DDS_RETCODE_NO_DATA and not DDS_RETCODE_BAD_PARAMETER. In "p..x" the first dot
  // ends p and ".x" is left for the next level, which refuses the leading dot.
  const std::vector<Row> rows = {
      {nullptr, DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: member name cannot be NULL"},
      {"", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: baseName"},
      {".id", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: memberName cannot start with a '.'"},
      {"arr[", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: index is missing"},
      {"arr[]", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: index is missing"},
      {"arr[x]", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: the index should be a number"},
      {"arr[-1]", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: the index should be a number"},
      {"arr[2147483647]", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: the index should be a number"},
      {"arr[99999999999]", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: the index should be a number"},
      {"u#.x", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: u#"},
      {"arr[1]#x", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: arr[1]#x"},
      {"u#", DDS_RETCODE_ILLEGAL_OPERATION, "operation not valid on a discriminator"},
      {"p..x", DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: memberName cannot start with a '.'"},
      {"id", DDS_RETCODE_ERROR, nullptr},
      {"nope.x", DDS_RETCODE_ERROR, "field nope (id=0) not found"},
      {"arr[6]", DDS_RETCODE_NO_DATA, nullptr},
  };
  // The explicit size keeps zero bytes in the copy; a string built from the bare pointer would
  // stop at the first one.
  const std::string before(DDS_DynamicDataBuffer_get_storage(&s.data->_buffer),
                           DDS_DynamicDataBuffer_get_data_size(&s.data->_buffer));
  for (const Row &row : rows) {
    const std::string what = row.path != nullptr ? row.path : "<null>";
    // A fresh capture per row, so a message logged for an earlier path cannot satisfy this one.
    ApiLogCapture log;
    // -99 occurs nowhere in the sample, so a stray read would show.
    DDS_Long value = -99;
    EXPECT_EQ(row.rc, getLongByPath(s.data, row.path, &value)) << what;
    EXPECT_EQ(-99, value) << what;
    if (row.message != nullptr) {
      EXPECT_TRUE(log.contains(row.message)) << what << "\n" << log.text();
    } else if (row.rc == DDS_RETCODE_ERROR) {
      // A null message has two readings: with DDS_RETCODE_ERROR the log must be empty, with
      // DDS_RETCODE_NO_DATA it is not examined.
      EXPECT_EQ("", log.text()) << what;
    }
    // Checked inside the loop so that the path that left a view bound is the one reported.
    EXPECT_FALSE(s.data->_is_bound) << what << ": every temporary view is let go";
  }
  const std::string after(DDS_DynamicDataBuffer_get_storage(&s.data->_buffer),
                          DDS_DynamicDataBuffer_get_data_size(&s.data->_buffer));
  EXPECT_EQ(before, after) << "refused paths change nothing";
}

TEST_F(DynamicDataPathsTest, PathsReachNestedMembersElementsAndUnionMembers) {
  Owned s(t.s);
  fillS(s.data);
  DDS_Long v = 0;
  ASSERT_EQ(DDS_RETCODE_OK, getLongByPath(s.data, "arr[2]", &v));
  EXPECT_EQ(12, v) << "index 2 is member id 3";
  // A blank before the digits is accepted. Index 5 is the last of the six elements, id 6.
  ASSERT_EQ(DDS_RETCODE_OK, getLongByPath(s.data, "arr[ 5]", &v));
  EXPECT_EQ(15, v);
  ASSERT_EQ(DDS_RETCODE_OK, getLongByPath(s.data, "p.y", &v));
  EXPECT_EQ(2, v);
  DDS_Short sh = 0;
  // The typed getters and setters take the same paths. Id 0 means that the member is given by its
  // name alone.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_short(s.data, &sh, "pts[1]", 0));
  EXPECT_EQ(-2, sh);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short(s.data, "pts[0]", 0, 5));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_short(s.data, &sh, "pts[0]", 0));
  EXPECT_EQ(5, sh);
  // Writes through paths land in the sample, a longer string by the views' write-back.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_string(s.data, "u.s", 0, "longer"));
  // With a null pointer and size 0 the getter allocates the string, and the caller frees it with
  // DDS_String_free.
  char *text = nullptr;
  DDS_UnsignedLong size = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_string(s.data, &text, &size, "u.s", 0));
  EXPECT_STREQ("longer", text);
  DDS_String_free(text);
  // Switching the union through a path keeps only the new member.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_double(s.data, "u.d", 0, 2.5));
  DDS_Double d = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_double(s.data, &d, "u.d", 0));
  EXPECT_EQ(2.5, d);
  // text still holds the freed address here; resetting it gives the null check after the failed
  // read its meaning.
  text = nullptr;
  EXPECT_NE(DDS_RETCODE_OK, DDS_DynamicData_get_string(s.data, &text, &size, "u.s", 0));
  EXPECT_EQ(nullptr, text);
  // id lies outside the union, so it must survive the size changes brought by the longer string
  // and the switch to a double.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_long(s.data, &v, "id", 0));
  EXPECT_EQ(7, v);
}

TEST_F(DynamicDataPathsTest, PathsOfAnyDepthAndLongNames) {
  Owned o(more.outer);
  // Three elements lead through two nested views, mid and pt, and the value has to arrive in o
  // through both.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(o.data, "mid.pt.x", 0, 31));
  DDS_Long v = 0;
  ASSERT_EQ(DDS_RETCODE_OK, getLongByPath(o.data, "mid.pt.x", &v));
  EXPECT_EQ(31, v);
  // A run of dots hands ".pt.x" down one level, where it is refused.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, getLongByPath(o.data, "mid..pt.x", &v));

  // A first element longer than the stack buffers is parsed in a heap copy.
  Owned l(more.longName);
  const std::string path = bindtest::longMemberName() + ".y";
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(l.data, path.c_str(), 0, 4));
  // Cleared because v still holds 31 from the path above.
  v = 0;
  ASSERT_EQ(DDS_RETCODE_OK, getLongByPath(l.data, path.c_str(), &v));
  EXPECT_EQ(4, v);
  ApiLogCapture log;
  // The refusal comes after the long first element has been split off, so the heap copy must be
  // released on this way out as well.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, getLongByPath(l.data, (bindtest::longMemberName() + "..y").c_str(), &v));
  EXPECT_TRUE(log.contains("memberName cannot start with a '.'"));
}

// Names up to 128 characters are parsed on the stack, longer ones in a heap copy: both sides of
// that edge, as the first element of a path and as the member a path ends at.
TEST_F(DynamicDataPathsTest, NamesAroundTheStackBufferLengthBehaveAlike) {
  for (const size_t length : {size_t{127}, size_t{128}, size_t{129}}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    // Made and deleted in each round: the heap check runs before the fixture's types go.
    struct Local {
      // Owning both type codes in a struct deletes them even when an ASSERT_ returns early.
      DDS_TypeCode *inner;
      DDS_TypeCode *outer;
      ~Local() {
        // outer goes first because inner is the type of its member.
        DDS_TypeCodeFactory_delete_tc(ddtest::factory(), outer, nullptr);
        DDS_TypeCodeFactory_delete_tc(ddtest::factory(), inner, nullptr);
      }
    } local{DDS_TypeCodeFactory_create_struct_tc(ddtest::factory(), "EdgeInner", nullptr, &ex),
            DDS_TypeCodeFactory_create_struct_tc(ddtest::factory(), "EdgeOuter", nullptr, &ex)};
    ASSERT_NE(nullptr, local.inner);
    ASSERT_NE(nullptr, local.outer);
    ASSERT_TRUE(ddtest::add(local.inner, "x", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::REQUIRED));
    // The same long name on both levels lets one round try it as the first and as the last
    // element. This member and x are both longs, set to 42 and 41, so reaching the wrong one
    // shows.
    ASSERT_TRUE(ddtest::add(local.inner, name.c_str(), ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::REQUIRED));
    ASSERT_TRUE(ddtest::add(local.outer, name.c_str(), ddtest::NEXT_ID, local.inner, ddtest::REQUIRED));
    // Declared after local, so the sample is destroyed before the types it was made from.
    Owned o(local.outer);
    const std::string first = name + ".x";
    // With length 128 this path has 257 characters, yet neither of its names is above the limit:
    // the length of a name counts, not that of the path.
    const std::string last = name + "." + name;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(o.data, first.c_str(), 0, 41));
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(o.data, last.c_str(), 0, 42));
    DDS_Long v = 0;
    ASSERT_EQ(DDS_RETCODE_OK, getLongByPath(o.data, first.c_str(), &v));
    EXPECT_EQ(41, v);
    ASSERT_EQ(DDS_RETCODE_OK, getLongByPath(o.data, last.c_str(), &v));
    EXPECT_EQ(42, v);
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, getLongByPath(o.data, (name + "..x").c_str(), &v));
    EXPECT_TRUE(log.contains("memberName cannot start with a '.'")) << log.text();
    // For length 128 the first element now has 129 characters, and cut to 128 it would wrongly
    // match name. The path is well formed, so the code is DDS_RETCODE_ERROR and not
    // DDS_RETCODE_BAD_PARAMETER.
    EXPECT_EQ(DDS_RETCODE_ERROR, getLongByPath(o.data, (name + "q.x").c_str(), &v)) << "one character more names nothing";
  }
}

TEST_F(DynamicDataPathsTest, MemberInformationKeysAndDiscriminatorsThroughPaths) {
  Owned s(t.s);
  fillS(s.data);
  DDS_DynamicDataMemberInfo info;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(s.data, &info, "u#", 0));
  EXPECT_STREQ("s", info.member_name) << "the member u holds";
  EXPECT_EQ(DDS_TK_STRING, info.member_kind);
  EXPECT_EQ(2, info.member_id);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(s.data, &info, "pts#", 0));
  EXPECT_STREQ("pts", info.member_name) << "a collection's discriminator form is the member itself";
  EXPECT_EQ(DDS_TK_SEQUENCE, info.member_kind);
  EXPECT_EQ(2u, info.element_count);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(s.data, &info, "p.y", 0));
  EXPECT_STREQ("y", info.member_name);
  EXPECT_EQ(2, info.member_id);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(s.data, &info, "arr[4]", 0));
  // Index 4 is member id 5, and the information describes the element, not the array.
  EXPECT_EQ(5, info.member_id);
  EXPECT_EQ(DDS_TK_LONG, info.member_kind);
  // "#" alone: the sample's own discriminator form.
  Owned u(t.u);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_double(u.data, "d", 0, 0.5));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(u.data, &info, "#", 0));
  EXPECT_STREQ("d", info.member_name);
  EXPECT_EQ(1, info.member_id);
  ApiLogCapture log;
  // p is a structure, which has neither a discriminator nor elements, so the '#' form is refused.
  EXPECT_EQ(DDS_RETCODE_ILLEGAL_OPERATION, DDS_DynamicData_get_member_info(s.data, &info, "p#", 0));
  EXPECT_TRUE(log.contains("operation not valid on this typeKind")) << log.text();

  Owned m(t.m);
  // Starts as true so that the false for inner.a must come from the call; the query for id then
  // has to turn it back.
  DDS_Boolean key = DDS_BOOLEAN_TRUE;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_is_member_key(m.data, &key, "inner.a", 0));
  EXPECT_FALSE(key);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_is_member_key(m.data, &key, "id", 0));
  EXPECT_TRUE(key);
  EXPECT_FALSE(m.data->_is_bound);
}

TEST_F(DynamicDataPathsTest, ClearingThroughPathsAndItsRefusalOnElements) {
  Owned s(t.s);
  fillS(s.data);
  ApiLogCapture log;
  // An array has a fixed number of elements, so a single one cannot be made absent.
  EXPECT_EQ(DDS_RETCODE_ILLEGAL_OPERATION, DDS_DynamicData_clear_optional_member(s.data, "arr[1]", 0));
  EXPECT_TRUE(log.contains("clear_optional_members cannot be executed on an element of the array")) << log.text();
  Owned m(t.m);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short(m.data, "inner.b", 0, 3));
  ASSERT_TRUE(DDS_DynamicData_member_exists(m.data, "inner", 0));
  DDS_DynamicDataMemberInfo info;
  // Clears the leaf alone: reading b then gives DDS_RETCODE_NO_DATA and not 0, while a beside it
  // stays reachable through inner.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_clear_optional_member(m.data, "inner.b", 0));
  DDS_Short b = 0;
  EXPECT_EQ(DDS_RETCODE_NO_DATA, DDS_DynamicData_get_short(m.data, &b, "inner.b", 0));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(m.data, &info, "inner.a", 0));
}

TEST_F(DynamicDataPathsTest, SeventyThousandElementsAreReachedByPathAndById) {
  Owned b(more.big);
  // The values equal the member ids, index + 1. Index 65536 is id 65537, which is 1 modulo 65536,
  // so an id kept in 16 bits would land on element 1.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(b.data, "arr[69999].a", 0, 70000));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(b.data, "arr[65536].a", 0, 65537));
  DDS_Long v = 0;
  ASSERT_EQ(DDS_RETCODE_OK, getLongByPath(b.data, "arr[69999].a", &v));
  EXPECT_EQ(70000, v);
  // The untouched neighbour of the last element still reads as the default.
  ASSERT_EQ(DDS_RETCODE_OK, getLongByPath(b.data, "arr[69998].a", &v));
  EXPECT_EQ(0, v);
  // Both start without a type: arr becomes a view into b by binding, and cell receives one element
  // at a time.
  DDS_DynamicData arr(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  DDS_DynamicData cell(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(b.data, &arr, "arr", 0));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_complex_member(&arr, &cell, nullptr, 65537));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_long(&cell, &v, "a", 0));
  EXPECT_EQ(65537, v);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_complex_member(&arr, &cell, nullptr, 1));
  // v holds 65537 from the read before, so the 0 has to come from this one.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_long(&cell, &v, "a", 0));
  EXPECT_EQ(0, v) << "element 65,537 does not wrap onto element 1";
  // b counts as bound while arr is a view into it, so the binding has to end before b is used
  // again or destroyed.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(b.data, &arr));
}

}  // namespace
