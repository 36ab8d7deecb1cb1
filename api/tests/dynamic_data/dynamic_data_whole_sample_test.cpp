// Whole DynamicData samples: copy, clearing an optional member, compaction and the conversions to
// and from plain CDR streams, against byte vectors written out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <random>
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
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_string.h"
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

// Ownership shows in two places: the _owns_type flag, and whether the _type pointer equals the one
// it came from. The stored bytes are compared as well, so a copy with the right type but a changed
// value also fails.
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
  // The sample was made without a type so that this call can give it one; the last argument asks
  // for a clone that the sample owns.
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
  // The source goes first, so the read after it can succeed only through the destination's own
  // type and bytes.
  DDS_DynamicData_delete(cloning);
  expectRefValue(fromClone.data);

  // An owning destination copied from a sharing source clones as well (and frees its old clone).
  ASSERT_EQ(DDS_DynamicData_copy(fromClone.data, shared.data), DDS_RETCODE_OK);
  // Here the source merely shares types.ref, so it is the destination's earlier ownership that
  // decides the outcome.
  EXPECT_TRUE(fromClone->_owns_type);
  EXPECT_NE(fromClone->_type, types.ref);
  expectRefValue(fromClone.data);
}

// Each refusal is provoked with the other conditions in order, and each has its own message, which
// tells the two bound cases apart although they return the same code.
TEST_F(DynamicDataCopyTest, TheChecksComeInOrderAndABoundRegionNeverGrows) {
  RefTypes types;
  Owned src(types.ref, REF_LE, LE);
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_copy(nullptr, src.data), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
  Owned dst(types.ref);
  EXPECT_EQ(DDS_DynamicData_copy(dst.data, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: src"));
  // The bound state is set directly in the fields, without a real binding. It has to be taken back
  // before the next case, which would otherwise be refused for the wrong sample.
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
  // The view now writes into the caller's 16 bytes and does not own them.
  ASSERT_EQ(DDS_DynamicData_set_buffer_ex(view.data, small.data(), static_cast<DDS_Long>(small.size()), DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_copy(view.data, src.data), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("destination buffer too small"));
  // The refusal comes before anything is stored, so the view stays empty instead of holding half a
  // value.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&view->_buffer), 0u);
  // Large enough memory takes the copy in place.
  std::vector<char> large(64, 0);
  ASSERT_EQ(DDS_DynamicData_set_buffer_ex(view.data, large.data(), static_cast<DDS_Long>(large.size()), DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_copy(view.data, src.data), DDS_RETCODE_OK);
  // Comparing the caller's memory itself shows that the copy went there and not into a new
  // allocation.
  EXPECT_EQ(std::memcmp(large.data(), REF_LE.data(), REF_LE.size()), 0);
  expectRefValue(view.data);
}

// In the parent, id lies at 0, n.s has its length at 4 and "a" with its terminator at 8, and tail
// is aligned to 12. The string "abcdefg" needs 4 + 8 bytes from offset 4 and would run over tail,
// while "b" takes the same 6 bytes as "a".
TEST_F(DynamicDataCopyTest, ABoundViewTakesACopyOnlyWithinItsRegion) {
  RefTypes types;
  DDS_TypeCode *named = types.structure("Named", {{"s", types.string8}});
  DDS_TypeCode *holder = types.structure("Holder", {{"id", &DDS_g_tc_long}, {"n", named}, {"tail", &DDS_g_tc_long}});
  Owned parent(holder);
  ASSERT_EQ(DDS_DynamicData_set_long(parent.data, "id", 0, 1), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_string(parent.data, "n.s", 0, "a"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(parent.data, "tail", 0, 2), DDS_RETCODE_OK);
  Owned longer(named);
  ASSERT_EQ(DDS_DynamicData_set_string(longer.data, "s", 0, "abcdefg"), DDS_RETCODE_OK);
  Owned shorter(named);
  ASSERT_EQ(DDS_DynamicData_set_string(shorter.data, "s", 0, "b"), DDS_RETCODE_OK);
  {
    // The view starts without a type and receives it from the binding. It lives in its own block,
    // so it is gone before the parent is read.
    DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    ASSERT_EQ(DDS_DynamicData_bind_complex_member(parent.data, &view, "n", 0), DDS_RETCODE_OK);
    // The rest of the block depends on this: storage the view owned could simply grow, and the
    // longer string would be taken.
    ASSERT_FALSE(DDS_DynamicDataBuffer_is_owned(&view._buffer));
    ApiLogCapture log;
    EXPECT_EQ(DDS_DynamicData_copy(&view, longer.data), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(log.contains("destination buffer too small"));
    ASSERT_EQ(DDS_DynamicData_copy(&view, shorter.data), DDS_RETCODE_OK);
    // Ends the binding while the view still exists, which frees the parent for the reads below.
    ASSERT_EQ(DDS_DynamicData_unbind_complex_member(parent.data, &view), DDS_RETCODE_OK);
  }
  Read r(parent.data);
  // The members on both sides of the region must be untouched, which shows that the copy stayed
  // within it.
  EXPECT_EQ(r.value<int32_t>("id"), 1);
  EXPECT_EQ(r.value<int32_t>("tail"), 2);
  char *s = nullptr;
  DDS_UnsignedLong size = 0;
  // Starting from a null pointer, the getter provides the string, and the test has to free it.
  ASSERT_EQ(DDS_DynamicData_get_string(parent.data, &s, &size, "n.s", 0), DDS_RETCODE_OK);
  EXPECT_STREQ(s, "b");
  DDS_String_free(s);
}

TEST_F(DynamicDataCopyTest, CopiedBytesKeepTheSourcesAlignmentPhase) {
  // The source's first byte lies 4 bytes past an aligned origin, so its double at offset 20
  // stands 8-aligned; a destination starting at phase 0 would read it 4 bytes off.
  RefTypes types;
  DDS_TypeCode *t = types.structure("T", {{"a", &DDS_g_tc_long}, {"d", &DDS_g_tc_double}});
  // The 4 given to Bytes and the 4 given to Owned must agree: one decides where padding is
  // written, the other where it is expected.
  Owned src(t, toBytes(Bytes(LE, 4).u32(9).f64(2.25)), LE, 4);
  // At phase 4 the long takes positions 4 to 7 and the double starts at 8, so there is no padding:
  // 4 + 8 = 12. At phase 0 the same value would take 16 bytes, with the double at stored offset 8
  // instead of 4.
  ASSERT_EQ(src.stored().size(), 12u);
  Owned dst(t);
  ASSERT_EQ(DDS_DynamicData_copy(dst.data, src.data), DDS_RETCODE_OK);
  Read r(dst.data);
  EXPECT_EQ(r.value<int32_t>("a"), 9);
  EXPECT_EQ(r.value<double>("d"), 2.25);
}

// Stored bytes are copied as a block, and the padding in them fits one phase only. The source at
// phase 0 has its double at stored offset 8, the one at phase 4 has it at offset 4, and only the
// second can be read in this memory.
TEST_F(DynamicDataCopyTest, MemoryHandedInAtAnotherAlignmentPhaseTakesOnlyASourceAlignedAlike) {
  RefTypes types;
  DDS_TypeCode *t = types.structure("T", {{"a", &DDS_g_tc_long}, {"d", &DDS_g_tc_double}});
  // The memory's first data byte counts as 4 past an aligned origin.
  std::vector<char> memory(64, 0);
  Owned view(t);
  // The phase is set before the memory is handed over, so the empty region already counts from 4.
  DDS_DynamicData_set_initial_alignment(view.data, 4);
  ASSERT_EQ(DDS_DynamicData_set_buffer_ex(view.data, memory.data(), static_cast<DDS_Long>(memory.size()),
                                          DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  Owned phase0(t, toBytes(Bytes(LE).u32(9).f64(2.25)), LE, 0);
  ApiLogCapture log;
  // 64 bytes are ample for the 16 stored, so size can't be the reason for this refusal.
  EXPECT_EQ(DDS_DynamicData_copy(view.data, phase0.data), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("internal error trying to copy into a region aligned otherwise"));
  Owned phase4(t, toBytes(Bytes(LE, 4).u32(9).f64(2.25)), LE, 4);
  ASSERT_EQ(DDS_DynamicData_copy(view.data, phase4.data), DDS_RETCODE_OK);
  EXPECT_EQ(Read(view.data).value<double>("d"), 2.25);
}

// The set state of an optional member lives in a tree beside the stored bytes. The source gets a
// tree entry and no bytes, so only a copy of the tree can carry it over.
TEST_F(DynamicDataCopyTest, TheOptionalMembersSetAreCopiedWithTheValue) {
  ddtest::Types types;
  Owned src(types.s);
  ASSERT_NE(src->_optional_tree, nullptr);
  DDS_DynamicDataOptionalNode *root = src->_optional_node;
  // Marks member 6 as set directly below the root, without going through a setter.
  ASSERT_NE(DDS_DynamicDataOptionalMemberTree_assertChild(src->_optional_tree, root, root, 6, DDS_BOOLEAN_TRUE,
                                                          DDS_BOOLEAN_FALSE),
            nullptr);
  Owned dst(types.s);
  ASSERT_EQ(DDS_DynamicData_copy(dst.data, src.data), DDS_RETCODE_OK);
  // The trees must be separate objects, because the two samples are changed and deleted
  // independently.
  ASSERT_NE(dst->_optional_tree, src->_optional_tree);
  DDS_DynamicDataOptionalNode *node = DDS_DynamicDataOptionalMemberTree_getNode(dst->_optional_tree, dst->_optional_node, 6);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->is_set);
  // A source without a tree takes the destination's away.
  RefTypes ref;
  Owned plain(ref.ref, REF_LE, LE);
  // The source has another type, one without optional members, so the old tree would describe
  // members that no longer exist.
  ASSERT_EQ(DDS_DynamicData_copy(dst.data, plain.data), DDS_RETCODE_OK);
  EXPECT_EQ(dst->_optional_tree, nullptr);
  EXPECT_EQ(dst->_optional_node, nullptr);
}

// The tree is given two levels, member 6 under the root and member 1 under that. Copying into a
// view standing at member 6 may drop what lies below it, but not the node itself or the tree,
// which the parent still uses.
TEST_F(DynamicDataCopyTest, AMemberViewLosesOnlyItsOwnPartOfTheSharedTree) {
  ddtest::Types types;
  Owned parent(types.s);
  DDS_DynamicDataOptionalMemberTree *tree = parent->_optional_tree;
  ASSERT_NE(tree, nullptr);
  DDS_DynamicDataOptionalNode *root = parent->_optional_node;
  DDS_DynamicDataOptionalNode *p =
      DDS_DynamicDataOptionalMemberTree_assertChild(tree, root, root, 6, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(DDS_DynamicDataOptionalMemberTree_assertChild(tree, p, p, 1, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE), nullptr);
  // A view of p shares the parent's tree, standing at p's node.
  Owned view(types.point);
  // The view is put together by hand from the parent's pointers. _bound_to marks the tree as
  // belonging to another sample.
  view->_bound_to = parent.data;
  view->_optional_tree = tree;
  view->_optional_node = p;
  RefTypes ref;
  Owned plain(ref.ref, REF_LE, LE);
  ASSERT_EQ(DDS_DynamicData_copy(view.data, plain.data), DDS_RETCODE_OK);
  EXPECT_EQ(parent->_optional_tree, tree);
  EXPECT_EQ(DDS_DynamicDataOptionalMemberTree_getNode(tree, root, 6), p);
  // Only the child goes. The node of member 6 remains and is the same object as before.
  EXPECT_EQ(p->child, nullptr);
  // The borrowed pointers are cleared before the view is deleted, since the tree belongs to the
  // parent, which is deleted after it.
  view->_bound_to = nullptr;
  view->_optional_tree = nullptr;
  view->_optional_node = nullptr;
}

// Covers the copy constructor and the assignment operator. The source is on the heap so that it
// can be deleted before both copies are read; a copy that shared its storage would then read freed
// memory.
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

// ---------------------------------------------------------------------------------------------
// Clearing an optional member
// ---------------------------------------------------------------------------------------------

using DynamicDataClearOptionalTest = HeapCheckedTest;

// Clearing works on the tree of set members, so each refusal here is about the member's state or
// kind and not about its bytes. The last two words stored are the value of p.
TEST_F(DynamicDataClearOptionalTest, OnlyASetOptionalMemberIsCleared) {
  ddtest::Types types;
  // S with id, name, pts, arr and u stored and p = {1, 2}.
  const Bytes stored = Bytes(LE)
                           .u32(7).str("n").u32(0).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6)
                           .u32(1).f64(0.5)
                           .u32(1).u32(2);
  Owned s(types.s, toBytes(stored), LE);
  DDS_DynamicDataOptionalNode *root = s->_optional_node;
  ASSERT_NE(root, nullptr);
  // The entry for p (id 6) is made by hand so that there is something to clear.
  ASSERT_NE(DDS_DynamicDataOptionalMemberTree_assertChild(s->_optional_tree, root, root, 6, DDS_BOOLEAN_TRUE,
                                                          DDS_BOOLEAN_FALSE),
            nullptr);
  ApiLogCapture log;
  ASSERT_EQ(DDS_DynamicData_clear_optional_member(s.data, "p", 0), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicDataOptionalMemberTree_getNode(s->_optional_tree, root, 6), nullptr);
  // The bytes stay; only the tree says the member is unset.
  EXPECT_EQ(s.stored(), toBytes(stored));
  // Unset now, and a required member is never optional.
  EXPECT_EQ(DDS_DynamicData_clear_optional_member(s.data, nullptr, 6), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DynamicData_clear_optional_member(s.data, "name", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
  // Both refusals share one message, so it is counted instead of just looked for.
  EXPECT_EQ(log.count("cannot clear non-optional members"), 2);
  // An unknown name is told apart from a member that can't be cleared by its own return code.
  EXPECT_EQ(DDS_DynamicData_clear_optional_member(s.data, "nope", 0), DDS_RETCODE_NO_DATA);
  EXPECT_TRUE(log.contains("field nope (id=0) not found"));
  s->_is_bound = DDS_BOOLEAN_TRUE;
  s->_bound_member_id = 5;
  EXPECT_EQ(DDS_DynamicData_clear_optional_member(s.data, "p", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("invalid operation, bound to member id 5"));
  s->_is_bound = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(DDS_DynamicData_clear_optional_member(nullptr, "p", 0), DDS_RETCODE_BAD_PARAMETER);

  // Not a struct or value type; a struct without optional members has no tree.
  Owned u(types.u, toBytes(Bytes(LE).u32(1).f64(0.5)), LE);
  EXPECT_EQ(DDS_DynamicData_clear_optional_member(u.data, "d", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("cannot clear non-struct or non-valuetype members"));
  RefTypes ref;
  Owned r(ref.ref, REF_LE, LE);
  // x exists but is not optional, and Ref has no tree to look in, which must give the ordinary
  // refusal.
  EXPECT_EQ(DDS_DynamicData_clear_optional_member(r.data, "x", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
}

// The dotted path leads into the nested struct. Setting inner.b is enough to mark it as set, so
// the first clear succeeds and the second finds it unset; inner.a is not optional at all. That
// makes two refusals with the same message.
TEST_F(DynamicDataClearOptionalTest, APathNamesAnOptionalMemberOfANestedValue) {
  ddtest::Types types;
  Owned m(types.m);
  ASSERT_EQ(DDS_DynamicData_set_long(m.data, "id", 0, 3), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_short(m.data, "inner.b", 0, 5), DDS_RETCODE_OK);
  ApiLogCapture log;
  ASSERT_EQ(DDS_DynamicData_clear_optional_member(m.data, "inner.b", 0), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_clear_optional_member(m.data, "inner.b", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DynamicData_clear_optional_member(m.data, "inner.a", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(log.count("cannot clear non-optional members"), 2);
}

// ---------------------------------------------------------------------------------------------
// Plain CDR streams
// ---------------------------------------------------------------------------------------------

using DynamicDataStreamConversionTest = HeapCheckedTest;

// Covers reading and writing in both byte orders against the same two vectors. Which route a write
// takes depends on whether the stream's byte order matches the sample's, and the result must not
// depend on the route.
TEST_F(DynamicDataStreamConversionTest, RefMatchesItsGoldenBytesInBothByteOrders) {
  RefTypes types;
  // A sample whose stored bytes are the little-endian vector: a block copy into a little-endian
  // stream, a member walk into a big-endian one.
  Owned le(types.ref, REF_LE, LE);
  Plain outLe(LE);
  ASSERT_EQ(DDS_DynamicData_to_stream(le.data, &outLe.stream), DDS_RETCODE_OK);
  EXPECT_EQ(outLe.written(), REF_LE);
  Plain outBe(BE);
  ASSERT_EQ(DDS_DynamicData_to_stream(le.data, &outBe.stream), DDS_RETCODE_OK);
  EXPECT_EQ(outBe.written(), REF_BE);

  for (const auto &[bytes, endian] : {std::pair{REF_LE, LE}, std::pair{REF_BE, BE}}) {
    SCOPED_TRACE(endian == LE ? "little endian" : "big endian");
    Plain in(bytes, endian);
    Owned sample(types.ref);
    ASSERT_EQ(DDS_DynamicData_from_stream(sample.data, &in.stream), DDS_RETCODE_OK);
    // Nothing may be left over: all 32 bytes belong to the value.
    EXPECT_EQ(QEXCdrStream_getRemainder(&in.stream), 0);
    // The bytes are kept in the order they arrived in. Reading does not convert them; a later
    // write does if it needs to.
    EXPECT_EQ(sample.stored(), bytes);
    expectRefValue(sample.data);
    // Again in its own byte order: the stored bytes as they are.
    Plain same(endian);
    ASSERT_EQ(DDS_DynamicData_to_stream(sample.data, &same.stream), DDS_RETCODE_OK);
    EXPECT_EQ(same.written(), bytes);
    // The big-endian sample into a little-endian stream: member by member.
    Plain little(LE);
    ASSERT_EQ(DDS_DynamicData_to_stream(sample.data, &little.stream), DDS_RETCODE_OK);
    EXPECT_EQ(little.written(), REF_LE);
  }
}

// Setters may leave the members stored in another layout than plain CDR, above all when they are
// called out of order. The written stream must be the same all the same, so both samples are
// compared with the golden vectors.
TEST_F(DynamicDataStreamConversionTest, RefSetThroughTheSettersGivesTheGoldenBytes) {
  RefTypes types;
  Owned set(types.ref);
  ASSERT_EQ(DDS_DynamicData_set_long(set.data, "id", 0, 7), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_string(set.data, "name", 0, "ab"), DDS_RETCODE_OK);
  DDS_ShortSeq pts;
  // Sets the length and the maximum to 2, so that both elements can be assigned.
  ASSERT_TRUE(pts.ensure_length(2, 2));
  pts[0] = 1;
  pts[1] = -2;
  ASSERT_EQ(DDS_DynamicData_set_short_seq(set.data, "pts", 0, &pts), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_octet(set.data, "flag", 0, 0xFF), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_double(set.data, "x", 0, 1.5), DDS_RETCODE_OK);
  Plain le(LE);
  ASSERT_EQ(DDS_DynamicData_to_stream(set.data, &le.stream), DDS_RETCODE_OK);
  EXPECT_EQ(le.written(), REF_LE);
  Plain be(BE);
  ASSERT_EQ(DDS_DynamicData_to_stream(set.data, &be.stream), DDS_RETCODE_OK);
  EXPECT_EQ(be.written(), REF_BE);
  // Set out of order: the name first, so id and the rest are filled around it.
  Owned reordered(types.ref);
  ASSERT_EQ(DDS_DynamicData_set_double(reordered.data, "x", 0, 1.5), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_string(reordered.data, "name", 0, "ab"), DDS_RETCODE_OK);
  // Addresses id by its member number, 1, instead of its name.
  ASSERT_EQ(DDS_DynamicData_set_long(reordered.data, nullptr, 1, 7), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_short_seq(reordered.data, "pts", 0, &pts), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_octet(reordered.data, "flag", 0, 0xFF), DDS_RETCODE_OK);
  Plain again(BE);
  ASSERT_EQ(DDS_DynamicData_to_stream(reordered.data, &again.stream), DDS_RETCODE_OK);
  EXPECT_EQ(again.written(), REF_BE);
  // Read back after a round trip.
  Plain in(REF_BE, BE);
  Owned back(types.ref);
  ASSERT_EQ(DDS_DynamicData_from_stream(back.data, &in.stream), DDS_RETCODE_OK);
  expectRefValue(back.data);
  DDS_Long id = 0;
  DDS_Double x = 0;
  DDS_Octet flag = 0;
  // The getters are checked as well, because expectRefValue reads through the cursor only.
  EXPECT_EQ(DDS_DynamicData_get_long(back.data, &id, "id", 0), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_get_double(back.data, &x, "x", 0), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_get_octet(back.data, &flag, "flag", 0), DDS_RETCODE_OK);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(flag, 0xFF);
  char *name = nullptr;
  DDS_UnsignedLong size = 0;
  ASSERT_EQ(DDS_DynamicData_get_string(back.data, &name, &size, "name", 0), DDS_RETCODE_OK);
  EXPECT_STREQ(name, "ab");
  DDS_String_free(name);
  DDS_ShortSeq read;
  ASSERT_EQ(DDS_DynamicData_get_short_seq(back.data, &read, "pts", 0), DDS_RETCODE_OK);
  ASSERT_EQ(read.length(), 2);
  EXPECT_EQ(read[0], 1);
  EXPECT_EQ(read[1], -2);
}

// The stored bytes can't be copied as a block here. The flag ends at stream position 25, so x goes
// to 32 and needs 7 padding bytes instead of 3.
TEST_F(DynamicDataStreamConversionTest, AStreamAtAnotherPhaseIsWrittenMemberByMember) {
  RefTypes types;
  Owned le(types.ref, REF_LE, LE);
  // 4 bytes past an aligned origin: the double needs 4 more bytes of padding than stored.
  Plain out(LE, 256, 4);
  ASSERT_EQ(DDS_DynamicData_to_stream(le.data, &out.stream), DDS_RETCODE_OK);
  // The first 21 bytes, up to and including flag, are the same at both phases.
  std::vector<uint8_t> expected(REF_LE.begin(), REF_LE.begin() + 21);
  // 7 bytes of padding followed by the 8 bytes of 1.5, which gives 36 bytes in place of 32.
  expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
  EXPECT_EQ(out.written(), expected);
}

// A key stream holds the key members alone, without headers. Reading one replaces the whole value:
// key members come from the stream, the others get their defaults.
TEST_F(DynamicDataStreamConversionTest, TheKeyStreamCarriesTheKeyAndRefillsTheRestWithDefaults) {
  RefTypes types;
  Owned le(types.ref, REF_LE, LE);
  Plain key(LE);
  ASSERT_EQ(DDS_DynamicData_to_key_stream(le.data, &key.stream), DDS_RETCODE_OK);
  EXPECT_EQ(key.written(), (std::vector<uint8_t>{0x07, 0x00, 0x00, 0x00}));

  Plain in(key.written(), LE);
  // The sample is big-endian and the key stream little-endian, so the key has to be converted on
  // the way in.
  Owned filled(types.ref, REF_BE, BE);  // a previous value, replaced
  ASSERT_EQ(DDS_DynamicData_from_key_stream(filled.data, &in.stream), DDS_RETCODE_OK);
  Read r(filled.data);
  EXPECT_EQ(r.value<int32_t>("id"), 7);
  EXPECT_EQ(r.string("name"), "");
  EXPECT_EQ(r.shorts("pts"), std::vector<int16_t>{});
  EXPECT_EQ(r.value<uint8_t>("flag"), 0);
  EXPECT_EQ(r.value<double>("x"), 0.0);
  // Kept in the sample's byte order.
  Plain out(BE);
  ASSERT_EQ(DDS_DynamicData_to_stream(filled.data, &out.stream), DDS_RETCODE_OK);
  // The key survives in the new value, while name, pts, flag and x from the earlier one are gone.
  EXPECT_EQ(out.written(), toBytes(Bytes(BE).u32(7).str("").u32(0).u8(0).f64(0.0)));

  // A mutable keyed struct with a nested struct and an optional member: its key alone.
  ddtest::Types more;
  Owned m(more.m);
  ASSERT_EQ(DDS_DynamicData_set_long(m.data, "id", 0, 3), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(m.data, "inner.a", 0, 4), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_double(m.data, "opt", 0, 1.5), DDS_RETCODE_OK);
  Plain mKey(BE);
  ASSERT_EQ(DDS_DynamicData_to_key_stream(m.data, &mKey.stream), DDS_RETCODE_OK);
  EXPECT_EQ(mKey.written(), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x03}));
  Plain mIn(mKey.written(), BE);
  Owned mBack(more.m);
  ASSERT_EQ(DDS_DynamicData_from_key_stream(mBack.data, &mIn.stream), DDS_RETCODE_OK);
  DDS_Long id = 0;
  // Starts at -1 so that the expected 0 must come from the getter. The source had 4 here, which is
  // not part of the key and so does not travel.
  DDS_Long a = -1;
  EXPECT_EQ(DDS_DynamicData_get_long(mBack.data, &id, "id", 0), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_get_long(mBack.data, &a, "inner.a", 0), DDS_RETCODE_OK);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(a, 0);

  // A key that is not the first member: the members before it get their defaults.
  DDS_TypeCode *later = types.structure("Later", {{"a", &DDS_g_tc_short}, {"k", &DDS_g_tc_long}}, {"k"});
  // The bytes of the value are all different, so a mistake in byte order or offset would show.
  Plain k2(toBytes(Bytes(LE).u32(0x01020304)), LE);
  Owned second(later);
  ASSERT_EQ(DDS_DynamicData_from_key_stream(second.data, &k2.stream), DDS_RETCODE_OK);
  // The short takes offsets 0 and 1 and the key is aligned to 4, so 4 key bytes become 8 stored
  // ones.
  EXPECT_EQ(second.stored(), toBytes(Bytes(LE).u16(0).u32(0x01020304)));
}

// The stream carries 16 bytes, a count and three longs, of which the sample stores the 12 bytes of
// elements. Writing has to put the count back in front, taken from the member count.
TEST_F(DynamicDataStreamConversionTest, ATopLevelSequenceKeepsItsCountApartFromItsElements) {
  RefTypes types;
  DDS_TypeCode *seq = types.sequence(10, &DDS_g_tc_long);
  const std::vector<uint8_t> wire = toBytes(Bytes(LE).u32(3).u32(1).u32(2).u32(3));
  Plain in(wire, LE);
  Owned sample(seq);
  ASSERT_EQ(DDS_DynamicData_from_stream(sample.data, &in.stream), DDS_RETCODE_OK);
  // The sample holds the elements only; the count is its member count.
  EXPECT_EQ(sample.stored(), toBytes(Bytes(LE).u32(1).u32(2).u32(3)));
  EXPECT_EQ(DDS_DynamicData_get_member_count(sample.data), 3u);
  Read r(sample.data);
  // Elements are addressed by number from 1, so id 3 is the last of the three.
  EXPECT_EQ(r.value<int32_t>(nullptr, 3), 3);
  Plain out(LE);
  ASSERT_EQ(DDS_DynamicData_to_stream(sample.data, &out.stream), DDS_RETCODE_OK);
  EXPECT_EQ(out.written(), wire);
  // An invalidated count is counted again rather than written as 0.
  sample->_cache.count = -1;
  // The other byte order also makes sure that the recounted value is converted like the elements.
  Plain again(BE);
  ASSERT_EQ(DDS_DynamicData_to_stream(sample.data, &again.stream), DDS_RETCODE_OK);
  EXPECT_EQ(again.written(), toBytes(Bytes(BE).u32(3).u32(1).u32(2).u32(3)));
  // Empty, and above the bound.
  Plain empty(toBytes(Bytes(LE).u32(0)), LE);
  // The same sample is used again, so an empty sequence must also remove the three old elements.
  ASSERT_EQ(DDS_DynamicData_from_stream(sample.data, &empty.stream), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_get_member_count(sample.data), 0u);
  Plain emptyOut(LE);
  ASSERT_EQ(DDS_DynamicData_to_stream(sample.data, &emptyOut.stream), DDS_RETCODE_OK);
  EXPECT_EQ(emptyOut.written(), toBytes(Bytes(LE).u32(0)));
  ApiLogCapture log;
  Bytes over(LE);
  // All 11 elements are really present, which leaves the bound of 10 as the only reason to refuse.
  over.u32(11);
  for (int i = 0; i < 11; ++i) over.u32(static_cast<uint32_t>(i));
  Plain tooMany(toBytes(over), LE);
  EXPECT_EQ(DDS_DynamicData_from_stream(sample.data, &tooMany.stream), DDS_RETCODE_ERROR);
}

// Each record is a 16-bit member id, a 16-bit size and the value padded to a multiple of 4, so the
// short c is stored with size 4. The stream adds an end mark after the records; the key stream has
// neither headers nor mark.
TEST_F(DynamicDataStreamConversionTest, ASparseSampleEndsItsParameterListAndItsKeyStreamDoesNot) {
  ddtest::Types types;
  // b1 (id 10) = 1, a (id 5) = 2 and c (id 7) = 3 as stored records.
  const std::vector<uint8_t> records =
      toBytes(Bytes(LE).u16(10).u16(4).u32(1).u16(5).u16(4).u32(2).u16(7).u16(4).u16(3).u16(0));
  Owned sp(types.sp, records, LE, 0, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);
  Plain out(LE);
  ASSERT_EQ(DDS_DynamicData_to_stream(sp.data, &out.stream), DDS_RETCODE_OK);
  std::vector<uint8_t> expected = records;
  // The end mark is a single 16-bit zero, so the 24 bytes of records become 26.
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(out.written(), expected);
  Plain back(out.written(), LE);
  Owned again(types.sp);
  ASSERT_EQ(DDS_DynamicData_from_stream(again.data, &back.stream), DDS_RETCODE_OK);
  EXPECT_EQ(Read(again.data).value<int32_t>(nullptr, 5), 2);
  EXPECT_EQ(Read(again.data).value<int32_t>(nullptr, 10), 1);
  Plain key(LE);
  ASSERT_EQ(DDS_DynamicData_to_key_stream(sp.data, &key.stream), DDS_RETCODE_OK);
  // An unkeyed type's members all count as its key; no headers, no end.
  EXPECT_EQ(key.written(), toBytes(Bytes(LE).u32(1).u32(2).u16(3)));
}

TEST_F(DynamicDataStreamConversionTest, OnlyPlainEncapsulationsAreTaken) {
  RefTypes types;
  Owned sample(types.ref, REF_LE, LE);
  Plain pl(LE);
  // Replaces the kind that Plain chose. The byte order stays little-endian, so the kind alone
  // causes the four refusals.
  pl.stream._encapsulationKind = 2;
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_to_stream(sample.data, &pl.stream), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DynamicData_from_stream(sample.data, &pl.stream), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DynamicData_to_key_stream(sample.data, &pl.stream), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DynamicData_from_key_stream(sample.data, &pl.stream), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: encapsulation_kind of stream"), 4);
  Owned untyped(nullptr);
  Plain le(LE);
  EXPECT_EQ(DDS_DynamicData_to_stream(untyped.data, &le.stream), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("type not initialized"));
  EXPECT_EQ(DDS_DynamicData_to_stream(sample.data, nullptr), DDS_RETCODE_BAD_PARAMETER);
  // Only the flag is set, with no real binding behind it, and it is taken back before the sample
  // is deleted.
  sample->_is_bound = DDS_BOOLEAN_TRUE;
  EXPECT_EQ(DDS_DynamicData_from_stream(sample.data, &le.stream), DDS_RETCODE_PRECONDITION_NOT_MET);
  sample->_is_bound = DDS_BOOLEAN_FALSE;
}

// The sample holds 4 bytes, while the full value takes 32. Byte order and phase match the stream,
// yet copying the stored block would write id and nothing else.
TEST_F(DynamicDataStreamConversionTest, AStructStoringOnlyItsFirstMemberIsWrittenWhole) {
  RefTypes types;
  Owned first(types.ref, toBytes(Bytes(LE).u32(7)), LE);
  Plain out(LE);
  ASSERT_EQ(DDS_DynamicData_to_stream(first.data, &out.stream), DDS_RETCODE_OK);
  EXPECT_EQ(out.written(), toBytes(Bytes(LE).u32(7).str("").u32(0).u8(0).f64(0.0)));
}

// Gives bytes as hex text for failure messages. Two digits, a space and the terminator fill the
// 4-byte buffer exactly.
std::string hexOf(const std::vector<uint8_t> &v) {
  std::string out;
  char b[4];
  for (uint8_t c : v) { std::snprintf(b, sizeof b, "%02X ", c); out += b; }
  return out;
}

// Compares the computed size with the number of bytes really written, over 200 samples with random
// members set in random order. Member arr is not set in any round, so its default is always part
// of the result.
TEST_F(DynamicDataStreamConversionTest, TheSerializedSizeIsWhatToStreamWritesForRandomSamples) {
  RefTypes types;
  ddtest::Types more;
  DDS_TypeCode *t = types.structure("R", {{"o", &DDS_g_tc_octet}, {"name", types.string8}, {"pts", types.shortSeq10},
                                          {"u", more.u}, {"d", &DDS_g_tc_double}, {"arr", types.array(3, &DDS_g_tc_short)}});
  uint64_t seed = 0;
  // A seed in the environment repeats an earlier run; an empty variable counts as unset, and base
  // 0 also takes hexadecimal. The seed in use is printed below so that a failing run can be
  // repeated.
  if (const char *text = std::getenv("KORVANE_TEST_SEED"); text != nullptr && *text != '\0') {
    seed = std::strtoull(text, nullptr, 0);
  } else {
    seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  std::printf("KORVANE_TEST_SEED=%" PRIu64 "\n", seed);
  std::mt19937_64 random(seed);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Owned sample(t);
    // Members set in a random order (so some move to the sparse section), some left out.
    int order[] = {0, 1, 2, 3, 4};
    std::shuffle(std::begin(order), std::end(order), random);
    const int setCount = static_cast<int>(random() % 6);
    for (int i = 0; i < setCount; ++i) {
      switch (order[i]) {
        case 0:
          ASSERT_EQ(DDS_DynamicData_set_octet(sample.data, "o", 0, static_cast<DDS_Octet>(random())), DDS_RETCODE_OK);
          break;
        case 1:
          // 0 to 8 characters, the full range that the bound allows.
          ASSERT_EQ(DDS_DynamicData_set_string(sample.data, "name", 0, std::string(random() % 9, 'q').c_str()),
                    DDS_RETCODE_OK);
          break;
        case 2: {
          DDS_ShortSeq pts;
          // 0 to 10 elements, again up to the bound and including the empty sequence.
          const DDS_Long n = static_cast<DDS_Long>(random() % 11);
          ASSERT_TRUE(pts.ensure_length(n, n));
          for (DDS_Long k = 0; k < n; ++k) pts[k] = static_cast<DDS_Short>(random());
          ASSERT_EQ(DDS_DynamicData_set_short_seq(sample.data, "pts", 0, &pts), DDS_RETCODE_OK);
          break;
        }
        case 3:
          // Either member of the union may be the one that is set, which changes its size in the
          // stream.
          if (random() % 2 == 0) {
            ASSERT_EQ(DDS_DynamicData_set_double(sample.data, "u.d", 0, 0.25), DDS_RETCODE_OK);
          } else {
            ASSERT_EQ(DDS_DynamicData_set_string(sample.data, "u.s", 0, "xyz"), DDS_RETCODE_OK);
          }
          break;
        default:
          ASSERT_EQ(DDS_DynamicData_set_double(sample.data, "d", 0, -3.5), DDS_RETCODE_OK);
          break;
      }
    }
    const uint8_t endian = random() % 2 == 0 ? LE : BE;
    const DDS_Long kind = endian == LE ? DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND
                                       : DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND;
    Plain out(endian);
    ASSERT_EQ(DDS_DynamicData_to_stream(sample.data, &out.stream), DDS_RETCODE_OK);
    // The size leaves the encapsulation header out.
    EXPECT_EQ(DDS_DynamicData_get_serialized_size(sample.data, kind, DDS_BOOLEAN_FALSE), out.written().size())
        << "stored " << hexOf(sample.stored()) << " written " << hexOf(out.written());
    // And what was written reads back as the same plain CDR.
    Plain in(out.written(), endian);
    Owned back(t);
    ASSERT_EQ(DDS_DynamicData_from_stream(back.data, &in.stream), DDS_RETCODE_OK);
    Plain again(endian);
    ASSERT_EQ(DDS_DynamicData_to_stream(back.data, &again.stream), DDS_RETCODE_OK);
    // Compares streams and not stored bytes, because the first sample may be stored in another
    // layout than the one read back.
    EXPECT_EQ(again.written(), out.written());
  }
}

// With nothing stored, the writer has to produce the defaults from the type: zeros, strings
// holding just their terminator, a count of 0 for a sequence, but all three elements for the
// array.
TEST_F(DynamicDataStreamConversionTest, AnEmptySampleIsWrittenAsTheDefaultValueOfItsType) {
  RefTypes types;
  ddtest::Types more;
  DDS_TypeCode *seq = types.sequence(4, &DDS_g_tc_double);
  DDS_TypeCode *arr = types.array(3, &DDS_g_tc_short);
  const struct {
    const char *name;
    const DDS_TypeCode *type;
    Bytes expected;
  } rows[] = {
      {"Ref", types.ref, Bytes(LE).u32(0).str("").u32(0).u8(0).f64(0.0)},
      {"sequence", seq, Bytes(LE).u32(0)},
      {"array", arr, Bytes(LE).u16(0).u16(0).u16(0)},
      {"V", more.v, Bytes(LE).u32(0).u32(0).u16(0)},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Owned empty(row.type);
    Plain out(LE);
    ASSERT_EQ(DDS_DynamicData_to_stream(empty.data, &out.stream), DDS_RETCODE_OK);
    EXPECT_EQ(out.written(), toBytes(row.expected));
  }
  // A union and a sparse type: whatever their defaults, they read back as written.
  for (const DDS_TypeCode *type : {static_cast<const DDS_TypeCode *>(more.u), static_cast<const DDS_TypeCode *>(more.sp)}) {
    Owned empty(type);
    Plain out(BE);
    ASSERT_EQ(DDS_DynamicData_to_stream(empty.data, &out.stream), DDS_RETCODE_OK);
    Plain in(out.written(), BE);
    Owned back(type);
    ASSERT_EQ(DDS_DynamicData_from_stream(back.data, &in.stream), DDS_RETCODE_OK);
    Plain again(BE);
    ASSERT_EQ(DDS_DynamicData_to_stream(back.data, &again.stream), DDS_RETCODE_OK);
    EXPECT_EQ(again.written(), out.written());
  }
}

// The labels are 1 and 2, so 5 selects neither, and the whole value is the 4 bytes of the
// discriminator. Such a value is valid and must survive the round trip.
TEST_F(DynamicDataStreamConversionTest, AUnionWhoseDiscriminatorSelectsNoMemberIsItsDiscriminatorAlone) {
  RefTypes types;
  DDS_TypeCode *noDefault = types.keep(
      ddtest::unionOf("N", &DDS_g_tc_long, -1, {{"d", {1}, &DDS_g_tc_double}, {"s", {2}, types.string8}}));
  Plain in(toBytes(Bytes(LE).u32(5)), LE);
  Owned sample(noDefault);
  ASSERT_EQ(DDS_DynamicData_from_stream(sample.data, &in.stream), DDS_RETCODE_OK);
  Plain out(BE);
  ASSERT_EQ(DDS_DynamicData_to_stream(sample.data, &out.stream), DDS_RETCODE_OK);
  EXPECT_EQ(out.written(), toBytes(Bytes(BE).u32(5)));
  // A selected member must be there whole.
  Plain cut(toBytes(Bytes(LE).u32(1).u32(0)), LE);
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_from_stream(sample.data, &cut.stream), DDS_RETCODE_ERROR);
}

// Covers sizes and counts that disagree with the data behind them. They have to be checked before
// they are used to step forward or to loop.
TEST_F(DynamicDataStreamConversionTest, MalformedRecordsAndKeyCountsAreRefused) {
  ddtest::Types more;
  RefTypes types;
  ApiLogCapture log;
  // A record size that is not its value's rounded up to 4; a record running past the data.
  for (const Bytes &records : {Bytes(LE).u16(10).u16(5).u32(1).u8(0).fill(3, 0).u16(0),
                               Bytes(LE).u16(10).u16(64).u32(1).u16(0)}) {
    Plain in(toBytes(records), LE);
    Owned sp(more.sp);
    EXPECT_EQ(DDS_DynamicData_from_stream(sp.data, &in.stream), DDS_RETCODE_ERROR);
  }
  // A key sequence whose count promises more elements than there are bytes, of a type that takes
  // no bytes: refused at once.
  DDS_TypeCode *empty = types.structure("Empty", {});
  // The bound equals the count used below, so the bound can't be what refuses it. Elements without
  // bytes would never run out of data either, which leaves the comparison of count and remaining
  // bytes.
  DDS_TypeCode *keyed =
      types.structure("KS", {{"ks", types.sequence(0x7FFFFFFF, empty)}, {"v", &DDS_g_tc_long}}, {"ks"});
  Plain key(toBytes(Bytes(LE).u32(0x7FFFFFFF)), LE);
  Owned sample(keyed);
  EXPECT_EQ(DDS_DynamicData_from_key_stream(sample.data, &key.stream), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("deserialization error: reserialize member"));
}

// A sparse record longer than its value rounded up to 4 (a long in 16 bytes) is malformed: taken,
// it could not be written back.
TEST_F(DynamicDataStreamConversionTest, ASparseRecordLongerThanItsValueIsRefused) {
  ddtest::Types more;
  ApiLogCapture log;
  // The data is the same for all three sizes. With 4 the record ends after its long, and the zero
  // that follows ends the list; with 8 and 16 the zeros would count as part of the record.
  for (const uint16_t size : {4, 8, 16}) {
    Plain in(toBytes(Bytes(LE).u16(10).u16(size).u32(1).u32(0).u32(0).u32(0).u16(3).u16(0)), LE);
    Owned sample(more.sp);
    const DDS_ReturnCode_t taken = DDS_DynamicData_from_stream(sample.data, &in.stream);
    if (size == 4) {
      EXPECT_EQ(taken, DDS_RETCODE_OK) << log.text();
    } else {
      EXPECT_EQ(taken, DDS_RETCODE_ERROR) << "size " << size;
    }
    Plain out(LE, 256);
    // Holds after a refusal too: the sample must still be in a state that can be written.
    EXPECT_EQ(DDS_DynamicData_to_stream(sample.data, &out.stream), DDS_RETCODE_OK) << "size " << size;
  }
}

// Bytes from outside, mutated at random from valid samples: refused, or taken and then written,
// compacted and copied like any other sample.
TEST_F(DynamicDataStreamConversionTest, MutatedBytesAreRefusedOrTakenWhole) {
  RefTypes types;
  ddtest::Types more;
  // A type together with valid bytes of it, from which the mutations start.
  struct Kind {
    const DDS_TypeCode *type;
    std::vector<uint8_t> seed;
  };
  const std::vector<Kind> kinds = {
      {types.ref, REF_LE},
      {more.s, toBytes(Bytes(LE).u32(7).str("n").u32(2).u16(1).u16(2).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6)
                           .u32(2).str("abc").u32(1).u32(2))},
      {more.sp, toBytes(Bytes(LE).u16(10).u16(4).u32(1).u16(6).u16(8).f64(2.0).u16(7).u16(4).u16(3).u16(0).u16(0))},
      {more.unbounded, toBytes(Bytes(LE).str("text").u32(2).u32(1).u32(2))},
      {more.u, toBytes(Bytes(LE).u32(2).str("abcdefg"))},
  };
  uint64_t seed = 0;
  if (const char *text = std::getenv("KORVANE_TEST_SEED"); text != nullptr && *text != '\0') {
    seed = std::strtoull(text, nullptr, 0);
  } else {
    seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  std::printf("KORVANE_TEST_SEED=%" PRIu64 "\n", seed);
  std::mt19937_64 random(seed);
  ApiLogCapture quiet;
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    const Kind &kind = kinds[random() % kinds.size()];
    std::vector<uint8_t> bytes = kind.seed;
    // 1 to 4 edits in a row, so a later one works on bytes that an earlier one has already changed
    // or shortened.
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (random() % 4) {
        case 0:
          if (!bytes.empty()) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
          break;
        case 1:
          // The new length is always below the old one and may be 0, which is why the other edits
          // check for empty data before taking a remainder.
          if (!bytes.empty()) bytes.resize(random() % bytes.size());
          break;
        case 2:
          bytes.push_back(static_cast<uint8_t>(random()));
          break;
        default:
          if (bytes.size() >= 4) {
            // Picks a whole word at a multiple of 4, where lengths, counts and discriminators lie
            // in these seeds. With 10 bytes the choice is offset 0 or 4.
            const size_t at = (random() % (bytes.size() / 4)) * 4;
            // Half of the time this is the largest signed 32-bit number, to provoke overflow in
            // size calculations.
            const uint32_t big = random() % 2 == 0 ? 0x7FFFFFFFu : static_cast<uint32_t>(random());
            std::memcpy(bytes.data() + at, &big, 4);
          }
          break;
      }
    }
    const uint8_t endian = random() % 2 == 0 ? LE : BE;
    Plain in(bytes, endian);
    Owned sample(kind.type);
    // A refusal is a valid result here. Only accepted bytes have to go through the steps below.
    if (DDS_DynamicData_from_stream(sample.data, &in.stream) != DDS_RETCODE_OK) {
      continue;
    }
    ++accepted;
    // The opposite byte order rules out a plain block copy, so each member has to be visited. The
    // extra capacity leaves room for defaults that the shortened input did not contain.
    Plain out(endian == LE ? BE : LE, bytes.size() * 2 + 4096);
    ASSERT_EQ(DDS_DynamicData_to_stream(sample.data, &out.stream), DDS_RETCODE_OK) << "round " << round << " in " << hexOf(bytes);
    Owned copy(kind.type);
    ASSERT_EQ(DDS_DynamicData_copy(copy.data, sample.data), DDS_RETCODE_OK) << "round " << round;
    // Compaction works on the copy, so the untouched sample can still be used for the key stream
    // below.
    ASSERT_EQ(DDS_DynamicData_compact(copy.data), DDS_RETCODE_OK) << "round " << round;
    Plain again(endian == LE ? BE : LE, bytes.size() * 2 + 4096);
    ASSERT_EQ(DDS_DynamicData_to_stream(copy.data, &again.stream), DDS_RETCODE_OK) << "round " << round;
    // Copying and compacting may change the layout in storage, but not the value, so both streams
    // must be equal.
    EXPECT_EQ(again.written(), out.written()) << "round " << round;
    Plain key(endian, bytes.size() + 64);
    EXPECT_EQ(DDS_DynamicData_to_key_stream(sample.data, &key.stream), DDS_RETCODE_OK) << "round " << round;
  }
  // Without this, the test would also pass if every input were refused and nothing after the read
  // had run.
  EXPECT_GT(accepted, 0);
}

// Malformed bytes from outside: each refused with ERROR, nothing large allocated, the sample still
// usable afterwards.
struct MalformedCase {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char *name;
  bool unbounded;  // of the Unbounded type rather than Ref
  Bytes bytes;
};

class DynamicDataMalformedStreamTest : public korvane::test::dd::HeapCheckedParamTest<MalformedCase> {};

TEST_P(DynamicDataMalformedStreamTest, IsRefusedAndTheSampleStaysUsable) {
  RefTypes types;
  ddtest::Types more;
  const MalformedCase &c = GetParam();
  const DDS_TypeCode *type = c.unbounded ? more.unbounded : types.ref;
  // Gives the sample an earlier value. It is a Ref value, so it is checked afterwards only when
  // the type is Ref.
  Owned sample(type, REF_LE, LE);
  QEXOsapiHeapStat before{};
  QEXOsapiHeap_statGet(&before);
  // The high watermark covers the whole process. If an earlier peak were 1 MiB or more above the
  // present usage, the check after the read would fail whatever this test did.
  ASSERT_LT(before.highWatermark - before.currentUsage, 1 << 20) << "the watermark cannot show this test's peak";
  Plain in(toBytes(c.bytes), LE);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DynamicData_from_stream(sample.data, &in.stream), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("deserialization error"));
  }
  QEXOsapiHeapStat after{};
  QEXOsapiHeap_statGet(&after);
  // A reader that reserved memory for a count of 0x7FFFFFFF before looking at the data would go
  // far beyond this 1 MiB.
  EXPECT_LT(after.highWatermark - before.currentUsage, 1 << 20);
  if (!c.unbounded) {
    // The refused bytes began with valid members in several rows, yet the earlier value must be
    // complete: a failed read changes nothing.
    expectRefValue(sample.data);
    // Valid bytes in the other byte order, to show that the failed read left nothing behind that
    // disturbs the next one.
    Plain good(REF_BE, BE);
    ASSERT_EQ(DDS_DynamicData_from_stream(sample.data, &good.stream), DDS_RETCODE_OK);
    expectRefValue(sample.data);
  }
}

// Writes the length exactly as given and adds no terminator, so a case can make the two disagree.
// A valid name has to bring its own '\0' and count it.
Bytes refWithName(uint32_t length, const std::string &characters) {
  Bytes b(LE);
  b.u32(7).u32(length);
  for (char ch : characters) b.u8(static_cast<uint8_t>(ch));
  return b;
}

// Apart from the cut, overlong and empty ones, the rows are complete values with one thing wrong.
// Lengths count the terminator: 10 stands for 9 characters, one above the bound of 8, and 3 with
// "abc" leaves no room for it. The cut double ends at byte 28, though x takes 24 to 31.
INSTANTIATE_TEST_SUITE_P(
    Rows, DynamicDataMalformedStreamTest,
    ::testing::Values(
        MalformedCase{"StringLengthZero", false, Bytes(refWithName(0, "")).u32(0).u8(0).f64(1.0)},
        MalformedCase{"StringBeyondTheData", false, refWithName(200, "ab")},
        MalformedCase{"StringAboveItsBound", false, Bytes(refWithName(10, std::string("abcdefghi") + '\0')).u32(0).u8(0).f64(1.0)},
        MalformedCase{"StringWithoutTerminator", false, Bytes(refWithName(3, "abc")).u32(0).u8(0).f64(1.0)},
        MalformedCase{"CountOfTwoToTheThirtyOneLessOne", true, Bytes(LE).u32(2).u8('a').u8(0).u32(0x7FFFFFFF).u32(1)},
        MalformedCase{"SequenceAboveItsBound", false, [] {
                        // The name is valid here, so the count of 11 is the first thing that can
                        // be refused.
                        Bytes b = refWithName(3, std::string("ab") + '\0');
                        b.u32(11);
                        for (int i = 0; i < 11; ++i) b.u16(1);
                        return b.u8(0).f64(1.0);
                      }()},
        MalformedCase{"CutShortDouble", false,
                      Bytes(LE).u32(7).str("ab").u32(2).u16(1).u16(0xFFFE).u8(0xFF).fill(3, 0).u32(0x3FF80000)},
        MalformedCase{"Empty", false, Bytes(LE)}),
    [](const ::testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.name); });

// A sample made from stored bytes takes the 11 elements without complaint, so the bound has to be
// checked when writing. The little-endian stream matches the stored bytes and could be served by a
// block copy; the big-endian one can't. Both must refuse.
TEST_F(DynamicDataStreamConversionTest, AStoredOverBoundSequenceIsNeverWrittenOut) {
  RefTypes types;
  Bytes over = refWithName(3, std::string("ab") + '\0');
  over.u32(11);
  for (int i = 0; i < 11; ++i) over.u16(1);
  over.u8(0).f64(1.0);
  Owned sample(types.ref, toBytes(over), LE);
  ApiLogCapture log;
  Plain le(LE);
  EXPECT_EQ(DDS_DynamicData_to_stream(sample.data, &le.stream), DDS_RETCODE_ERROR);
  Plain be(BE);
  EXPECT_EQ(DDS_DynamicData_to_stream(sample.data, &be.stream), DDS_RETCODE_ERROR);
}

// ---------------------------------------------------------------------------------------------
// Compaction
// ---------------------------------------------------------------------------------------------

using DynamicDataCompactTest = HeapCheckedTest;

// Only id is stored, 4 bytes, while the compact value takes 4 + 1000 * 4 = 4004. A block sized
// from the stored bytes would be far too small for the array that is filled in.
TEST_F(DynamicDataCompactTest, ASampleStoringOnlyItsFirstMemberIsCompletedBeforeTheBlockIsSized) {
  RefTypes types;
  DDS_TypeCode *big = types.structure("Big", {{"id", &DDS_g_tc_long}, {"arr", types.array(1000, &DDS_g_tc_long)}});
  Owned sample(big, toBytes(Bytes(LE).u32(5)), LE);
  ASSERT_EQ(DDS_DynamicData_compact(sample.data), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&sample->_buffer), 4004u);
  EXPECT_TRUE(DDS_DynamicData_is_storage_optimizedI(sample.data));
  EXPECT_EQ(Read(sample.data).value<int32_t>("id"), 5);
  // The default capacity of 256 could not hold this value.
  Plain out(LE, 4100);
  ASSERT_EQ(DDS_DynamicData_to_stream(sample.data, &out.stream), DDS_RETCODE_OK);
  std::vector<uint8_t> expected(4004, 0);
  // The low byte of the little-endian 5 comes first; the other 4003 bytes are zero.
  expected[0] = 5;
  EXPECT_EQ(out.written(), expected);
  // The same with id set through its setter.
  Owned set(big);
  ASSERT_EQ(DDS_DynamicData_set_long(set.data, "id", 0, 5), DDS_RETCODE_OK);
  // Shows that the setter really left the array out, so that compaction has something to complete.
  ASSERT_EQ(DDS_DynamicDataBuffer_get_data_size(&set->_buffer), 4u);
  ASSERT_EQ(DDS_DynamicData_compact(set.data), DDS_RETCODE_OK);
  EXPECT_EQ(set.stored(), expected);
}

// First the value takes 16 bytes, with b at 12. "longer" needs 7 bytes from offset 8, so in the
// compact result b moves to 16 and the total becomes 20.
TEST_F(DynamicDataCompactTest, ASparseSectionBecomesPlainCdrInMemberOrder) {
  RefTypes types;
  DDS_TypeCode *t = types.structure("T", {{"a", &DDS_g_tc_long}, {"s", types.string8}, {"b", &DDS_g_tc_long}});
  Owned sample(t, toBytes(Bytes(LE).u32(1).str("x").u32(3)), LE);
  // A longer string moves to the sparse section.
  DDS_DynamicDataStream w;
  // Set up with false for writing, where Read passes true.
  DDS_DynamicDataStream_setup(&w, sample.data, DDS_BOOLEAN_FALSE);
  // The 6 counts characters only, while the length written below is 7 because it includes the
  // terminator. The call reserves the member, and the test then fills in the length and the
  // characters itself.
  ASSERT_EQ(DDS_DynamicDataStream_assert_string_member(&w, "s", 0, DDS_TK_STRING, 6), DDS_RETCODE_OK);
  const uint32_t length = 7;
  QEXCdrStream_serialize4ByteFast(&w._cdr_stream, &length);
  // The 7 bytes take the literal's terminator along. The cursor stands right behind the length
  // that was just written.
  std::memcpy(QEXCdrStream_getCurrentPosition(&w._cdr_stream), "longer", 7);
  // Makes sure that the sample really is split into sections, as otherwise the compaction below
  // would have nothing to do.
  ASSERT_FALSE(DDS_DynamicData_is_storage_optimizedI(sample.data));
  ASSERT_EQ(DDS_DynamicData_compact(sample.data), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DynamicData_is_storage_optimizedI(sample.data));
  EXPECT_EQ(sample.stored(), toBytes(Bytes(LE).u32(1).str("longer").u32(3)));
  Read r(sample.data);
  EXPECT_EQ(r.string("s"), "longer");
  EXPECT_EQ(r.value<int32_t>("b"), 3);
  ApiLogCapture log;
  sample->_is_bound = DDS_BOOLEAN_TRUE;
  EXPECT_EQ(DDS_DynamicData_compact(sample.data), DDS_RETCODE_PRECONDITION_NOT_MET);
  sample->_is_bound = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(DDS_DynamicData_compact(nullptr), DDS_RETCODE_BAD_PARAMETER);
}

}  // namespace
