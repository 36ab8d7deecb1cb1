// Whole DynamicData samples: copy, clearing an optional member, compaction and the conversions to
// and from plain CDR streams, against byte vectors written out by hand.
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
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "api/tests/dynamic_data/dynamic_data_whole_sample_support.h"
#include "korvane/dds_dynamic_data.h"
#include "platform/heap.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::dd::HeapCheckedTest;
using namespace korvane::test::ws;

constexpr uint8_t LE = QEX_CDR_LITTLE_ENDIAN;
constexpr uint8_t BE = QEX_CDR_BIG_ENDIAN;

// ---------------------------------------------------------------------------------------------
// Copy
// ---------------------------------------------------------------------------------------------

using DynamicDataCopyTest = HeapCheckedTest;

TEST_F(DynamicDataCopyTest, ACopyHoldsTheValueSharesAPlainTypeAndClonesAnOwnedOne) {
  RefTypes types;
  Owned shared(types.ref, REF_LE, LE);
  Owned into(types.ref);
  ASSERT_EQ(DDS_DynamicData_copy(into.data, shared.data), DDS_RETCODE_OK);
  EXPECT_EQ(into->_type, types.ref);
  EXPECT_FALSE(into->_owns_type);
  EXPECT_EQ(into.stored(), REF_LE);
  expectRefValue(into.data);

  // A source owning a clone: the destination gets a clone of its own, which outlives the source.
  DDS_DynamicData *cloning = DDS_DynamicData_new(nullptr, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_NE(cloning, nullptr);
  ASSERT_TRUE(DDS_DynamicData_initialize_ex(cloning, types.ref, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY, DDS_BOOLEAN_TRUE));
  ASSERT_EQ(DDS_DynamicData_initialize_from_bufferI(cloning, reinterpret_cast<const char *>(REF_LE.data()),
                                                    static_cast<DDS_Long>(REF_LE.size()), 0,
                                                    DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                    DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT),
            DDS_RETCODE_OK);
  ASSERT_TRUE(cloning->_owns_type);
  Owned fromClone(types.ref);
  ASSERT_EQ(DDS_DynamicData_copy(fromClone.data, cloning), DDS_RETCODE_OK);
  EXPECT_TRUE(fromClone->_owns_type);
  EXPECT_NE(fromClone->_type, cloning->_type);
  EXPECT_NE(fromClone->_type, types.ref);
  DDS_DynamicData_delete(cloning);
  expectRefValue(fromClone.data);

  // An owning destination copied from a sharing source clones as well (and frees its old clone).
  ASSERT_EQ(DDS_DynamicData_copy(fromClone.data, shared.data), DDS_RETCODE_OK);
  EXPECT_TRUE(fromClone->_owns_type);
  EXPECT_NE(fromClone->_type, types.ref);
  expectRefValue(fromClone.data);
}

TEST_F(DynamicDataCopyTest, TheChecksComeInOrderAndABoundRegionNeverGrows) {
  RefTypes types;
  Owned src(types.ref, REF_LE, LE);
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_copy(nullptr, src.data), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
  Owned dst(types.ref);
  EXPECT_EQ(DDS_DynamicData_copy(dst.data, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: src"));
  src->_is_bound = DDS_BOOLEAN_TRUE;
  src->_bound_member_id = 3;
  EXPECT_EQ(DDS_DynamicData_copy(dst.data, src.data), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("invalid operation, src bound to member id 3"));
  src->_is_bound = DDS_BOOLEAN_FALSE;
  dst->_is_bound = DDS_BOOLEAN_TRUE;
  dst->_bound_member_id = 2;
  EXPECT_EQ(DDS_DynamicData_copy(dst.data, src.data), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("invalid operation, bound to member id 2"));
  dst->_is_bound = DDS_BOOLEAN_FALSE;

  // Memory handed in is never grown: 16 bytes cannot take the 32 stored.
  std::vector<char> small(16, 0);
  Owned view(types.ref);
  ASSERT_EQ(DDS_DynamicData_set_buffer_ex(view.data, small.data(), static_cast<DDS_Long>(small.size()), DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_copy(view.data, src.data), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("destination buffer too small"));
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&view->_buffer), 0u);
  // Large enough memory takes the copy in place.
  std::vector<char> large(64, 0);
  ASSERT_EQ(DDS_DynamicData_set_buffer_ex(view.data, large.data(), static_cast<DDS_Long>(large.size()), DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_copy(view.data, src.data), DDS_RETCODE_OK);
  EXPECT_EQ(std::memcmp(large.data(), REF_LE.data(), REF_LE.size()), 0);
  expectRefValue(view.data);
}

TEST_F(DynamicDataCopyTest, CopiedBytesKeepTheSourcesAlignmentPhase) {
  // The source's first byte lies 4 bytes past an aligned origin, so its double at offset 20
  // stands 8-aligned; a destination starting at phase 0 would read it 4 bytes off.
  RefTypes types;
  DDS_TypeCode *t = types.structure("T", {{"a", &DDS_g_tc_long}, {"d", &DDS_g_tc_double}});
  Owned src(t, toBytes(Bytes(LE, 4).u32(9).f64(2.25)), LE, 4);
  ASSERT_EQ(src.stored().size(), 12u);
  Owned dst(t);
  ASSERT_EQ(DDS_DynamicData_copy(dst.data, src.data), DDS_RETCODE_OK);
  Read r(dst.data);
  EXPECT_EQ(r.value<int32_t>("a"), 9);
  EXPECT_EQ(r.value<double>("d"), 2.25);
}

TEST_F(DynamicDataCopyTest, TheOptionalMembersSetAreCopiedWithTheValue) {
  ddtest::Types types;
  Owned src(types.s);
  ASSERT_NE(src->_optional_tree, nullptr);
  DDS_DynamicDataOptionalNode *root = src->_optional_node;
  ASSERT_NE(DDS_DynamicDataOptionalMemberTree_assertChild(src->_optional_tree, root, root, 6, DDS_BOOLEAN_TRUE,
                                                          DDS_BOOLEAN_FALSE),
            nullptr);
  Owned dst(types.s);
  ASSERT_EQ(DDS_DynamicData_copy(dst.data, src.data), DDS_RETCODE_OK);
  ASSERT_NE(dst->_optional_tree, src->_optional_tree);
  DDS_DynamicDataOptionalNode *node = DDS_DynamicDataOptionalMemberTree_getNode(dst->_optional_tree, dst->_optional_node, 6);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->is_set);
  // A source without a tree takes the destination's away.
  RefTypes ref;
  Owned plain(ref.ref, REF_LE, LE);
  ASSERT_EQ(DDS_DynamicData_copy(dst.data, plain.data), DDS_RETCODE_OK);
  EXPECT_EQ(dst->_optional_tree, nullptr);
  EXPECT_EQ(dst->_optional_node, nullptr);
}

TEST_F(DynamicDataCopyTest, TheClassCopiesAreIndependentOfTheirSource) {
  RefTypes types;
  auto *a = new DDS_DynamicData(types.ref, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_DynamicData_initialize_from_bufferI(a, reinterpret_cast<const char *>(REF_LE.data()),
                                                    static_cast<DDS_Long>(REF_LE.size()), 0,
                                                    DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                    DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT),
            DDS_RETCODE_OK);
  DDS_DynamicData constructed(*a);
  DDS_DynamicData assigned(types.ref, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  assigned = *a;
  EXPECT_NE(DDS_DynamicDataBuffer_get_storage(&constructed._buffer), DDS_DynamicDataBuffer_get_storage(&a->_buffer));
  delete a;
  expectRefValue(&constructed);
  expectRefValue(&assigned);
}

}  // namespace
