// The DynamicData sample record: creation and destruction, the types a sample accepts, binding and
// unbinding types, the storage handed in and out, the position cache and the sample-level
// operations on the optional member tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::heapStat;
using korvane::test::dd::HeapCheckedTest;
using korvane::test::dd::HeapCheckedParamTest;

// Fills the three fields by position, in the order initial, max, increment that PropertyCase also
// uses, so property(0, 100, 0) reads as a row of settings. Nothing is checked here: inconsistent
// values have to reach the DynamicData calls unchanged, because refusing them is what the settings
// test looks at.
DDS_DynamicDataProperty_t property(DDS_Long initial, DDS_Long max, DDS_Long increment) {
  DDS_DynamicDataProperty_t p;
  p.initial_count = initial;
  p.max_count = max;
  p.incremental_count = increment;
  return p;
}

bool isValid(const DDS_DynamicData *sample) { return DDS_DynamicData_is_valid(sample); }

// A sample made for a test and deleted with it.
struct Sample {
  // Asserts nothing about the result: data is null when the type or the settings are refused.
  // Tests that go on to use operator-> check data first, since the operator hands out the pointer
  // as it is.
  explicit Sample(const DDS_TypeCode *type, const DDS_DynamicDataProperty_t &p = DDS_DYNAMIC_DATA_DEFAULT_PROPERTY)
      : data(DDS_DynamicData_new(type, &p)) {}
  // DDS_DynamicData_delete refuses a sample that is marked as bound, so a test that sets _is_bound
  // has to reset it before this destructor runs, or the sample stays allocated.
  ~Sample() {
    if (data != nullptr) DDS_DynamicData_delete(data);
  }
  // A copy would hold the same pointer and both destructors would delete it, so neither copying
  // nor assignment is allowed.
  Sample(const Sample &) = delete;
  Sample &operator=(const Sample &) = delete;
  DDS_DynamicData *operator->() const { return data; }
  DDS_DynamicData *data;
};

using DynamicDataSampleTest = HeapCheckedTest;

// ---------------------------------------------------------------------------------------------
// Creation and the settings
// ---------------------------------------------------------------------------------------------

TEST_F(DynamicDataSampleTest, NewWithoutPropertyIsRefusedAndWithoutTypeGivesAnUntypedSample) {
  {
    // The capture has a block of its own, so it covers the refused call alone and is gone before
    // the untyped sample is made.
    ApiLogCapture log;
    EXPECT_EQ(DDS_DynamicData_new(nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.contains("DDS_DynamicData_new:ERROR: Bad parameter: properties"));
  }
  Sample untyped(nullptr);
  ASSERT_NE(untyped.data, nullptr);
  EXPECT_EQ(DDS_DynamicData_get_type(untyped.data), nullptr);
  // Without a type there is still a kind to report, DDS_TK_NULL, and the sample counts as valid:
  // validity depends on the settings, not on having a type.
  EXPECT_EQ(DDS_DynamicData_get_type_kind(untyped.data), DDS_TK_NULL);
  EXPECT_TRUE(isValid(untyped.data));
  // Nothing but the record is allocated up front.
  EXPECT_EQ(untyped->_buffer._buffer, nullptr);
  EXPECT_EQ(untyped->_cache.offsets, nullptr);
  EXPECT_EQ(untyped->_optional_tree, nullptr);
  EXPECT_FALSE(DDS_DynamicData_is_zero_copy_supported(untyped.data));
}

// One row of settings and the outcome expected for it. The message is the text after the method
// name, so the test puts "DDS_DynamicData_initialize_ex:" in front before it searches the log.
struct PropertyCase {
  const char *name;
  DDS_Long initial, max, increment;
  const char *message;  // null: accepted
};

// Adds nothing to its base; the suite needs a class name of its own so that
// INSTANTIATE_TEST_SUITE_P can attach the settings table to it.
class DynamicDataSamplePropertyTest : public HeapCheckedParamTest<PropertyCase> {};

// Each row is applied to a sample that was already made with good settings, so a failure has to
// turn a valid sample into one that is not valid. The last argument asks for a clone of the type,
// which gives the failing path something to release.
TEST_P(DynamicDataSamplePropertyTest, InitializationChecksTheSettingsAndAFailureLeavesTheSampleNotValid) {
  const PropertyCase &c = GetParam();
  ddtest::Types types;
  Sample sample(nullptr);
  ASSERT_NE(sample.data, nullptr);
  const DDS_DynamicDataProperty_t p = property(c.initial, c.max, c.increment);
  ApiLogCapture log;
  const DDS_Boolean ok = DDS_DynamicData_initialize_ex(sample.data, types.s, &p, DDS_BOOLEAN_TRUE);
  // An accepted row ends here; the checks after this block describe the state a refusal leaves.
  if (c.message == nullptr) {
    EXPECT_TRUE(ok);
    EXPECT_TRUE(isValid(sample.data));
    EXPECT_NE(DDS_DynamicData_get_type(sample.data), nullptr);
    return;
  }
  EXPECT_FALSE(ok);
  EXPECT_FALSE(isValid(sample.data));
  // The refused maximum is not kept. With InitialAboveMax the call passes 50, yet the buffer's
  // settings read -1 afterwards.
  EXPECT_EQ(sample->_buffer._property.data.max_count, -1);
  // The method name is part of the searched text, so the same message logged under another method
  // would not pass.
  EXPECT_TRUE(log.contains(std::string("DDS_DynamicData_initialize_ex:") + c.message)) << log.text();
  // No type is kept (the clone is gone: the heap check sees it) and nothing else is held.
  EXPECT_EQ(sample->_type, nullptr);
  EXPECT_FALSE(sample->_owns_type);
  EXPECT_EQ(sample->_cache.offsets, nullptr);
  EXPECT_EQ(sample->_optional_tree, nullptr);
  // Good settings make it valid again.
  EXPECT_TRUE(DDS_DynamicData_initialize(sample.data, types.s, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  EXPECT_TRUE(isValid(sample.data));
}

// The refused rows sit on the edges of the rules: an initial 100 above a maximum of 50, a step
// equal to the maximum (4096 and 4096, and also -1 and -1), and an initial count of 2^30 + 1.
// ZeroMax also has a step equal to its maximum, 0 and 0, but the message expected for it is the
// one about max_count.
INSTANTIATE_TEST_SUITE_P(
    Settings, DynamicDataSamplePropertyTest,
    ::testing::Values(PropertyCase{"Default", 0, -1, 1024, nullptr}, PropertyCase{"Doubling", 16, 4096, 0, nullptr},
                      PropertyCase{"InitialAboveMax", 100, 50, 0, "properties inconsistent: max_count, initial_count"},
                      PropertyCase{"StepEqualToMax", 0, 4096, 4096, "property invalid: incremental_count"},
                      PropertyCase{"NegativeStepEqualToUnlimitedMax", 0, -1, -1, "property invalid: incremental_count"},
                      PropertyCase{"ZeroMax", 0, 0, 0, "property invalid: max_count"},
                      PropertyCase{"InitialTooLarge", 0x40000001, -1, 0, "property invalid: initial_count"}),
    [](const ::testing::TestParamInfo<PropertyCase> &i) { return std::string(i.param.name); });

TEST_F(DynamicDataSampleTest, ACloneIsTheSamplesOwnAndAReferencedTypeIsTheCallers) {
  // Declared before the sample and therefore destroyed after it. The sample refers to types.s
  // without owning it, so the type has to outlive the sample; the other tests keep the same order.
  ddtest::Types types;
  Sample sample(types.s);
  ASSERT_NE(sample.data, nullptr);
  // Comparing pointers, not contents, shows that DDS_DynamicData_new keeps the caller's type and
  // makes no clone.
  EXPECT_EQ(DDS_DynamicData_get_type(sample.data), types.s);
  EXPECT_FALSE(sample->_owns_type);

  // Releases what the sample holds but keeps the record, which the next call initializes again
  // with cloning switched on.
  DDS_DynamicData_finalize(sample.data);
  ASSERT_TRUE(DDS_DynamicData_initialize_ex(sample.data, types.s, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY,
                                            DDS_BOOLEAN_TRUE));
  const DDS_TypeCode *clone = DDS_DynamicData_get_type(sample.data);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, types.s);
  EXPECT_TRUE(sample->_owns_type);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The clone has another address but equal contents, so both comparisons are needed to tell a
  // clone from a reference and from a different type.
  EXPECT_TRUE(DDS_TypeCode_equal(clone, types.s, &ex));
  // Binding another type deletes the clone (the heap check would find it otherwise).
  EXPECT_EQ(DDS_DynamicData_bind_type(sample.data, types.point), DDS_RETCODE_OK);
  EXPECT_FALSE(sample->_owns_type);
  EXPECT_EQ(DDS_DynamicData_get_type(sample.data), types.point);

  // Finalizing twice releases nothing twice.
  DDS_DynamicData_finalize(sample.data);
  DDS_DynamicData_finalize(sample.data);
  // After finalizing, the same record can be used again: default initialization leaves it without
  // a type and with the default step of 1024.
  EXPECT_TRUE(DDS_DynamicData_initialize_default(sample.data));
  EXPECT_EQ(DDS_DynamicData_get_type(sample.data), nullptr);
  EXPECT_EQ(sample->_buffer._property.data.incremental_count, 1024);
}

// ---------------------------------------------------------------------------------------------
// The types a sample accepts
// ---------------------------------------------------------------------------------------------

struct AcceptanceCase {
  const char *name;
  // Builds the type from the two holders the test passes in. The rows use lambdas without
  // captures, which convert to this plain function pointer; their auto parameters take on the two
  // holder types, and a holder that a row does not need stays unnamed.
  DDS_TypeCode *(*make)(korvane::test::dd::Types &t, ddtest::Types &f);
  const char *message;  // null: accepted
};

// The struct starts with an ordinary long, and the bitfield is added in a second step. The name is
// a parameter because three rows build such a struct, each under its own type name. Checking the
// exception code here keeps a failed construction from passing as a refusal by the sample.
DDS_TypeCode *withBitfield(korvane::test::dd::Types &t, const char *name) {
  DDS_TypeCode *tc = t.structure(name, {{"a", &DDS_g_tc_long}});
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode_add_member_ex(tc, "bits", 0x7FFFFFFF, &DDS_g_tc_long, DDS_MEMBER_FLAG_REQUIRED, 0, DDS_BOOLEAN_FALSE,
                             3, DDS_BOOLEAN_TRUE, &ex);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  return tc;
}

// The outer type is a plain struct and only its key member is of a sparse type. That is enough for
// refusal, while the Sparse row shows the same f.sp accepted at the top level.
DDS_TypeCode *withSparseKey(korvane::test::dd::Types &t, ddtest::Types &f) {
  DDS_TypeCode *tc = t.structure("SparseKeyed", {{"a", &DDS_g_tc_long}});
  korvane::test::tcindex::addMember(tc, "k", 0x7FFFFFFF, f.sp, DDS_MEMBER_FLAG_KEY);
  return tc;
}

// Created with no members (count 0, null list) and then given two, both flagged as keys. The
// second key is what the row is about, as the expected message speaks of more than one key member
// in a sparse type.
DDS_TypeCode *twoKeySparse(korvane::test::dd::Types &t) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc = t.keep(DDS_TypeCodeFactory_create_sparse_tc(korvane::test::tcindex::factory(), "TwoKeys", 0,
                                                                 nullptr, &ex));
  korvane::test::tcindex::addMember(tc, "k1", 1, &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY);
  korvane::test::tcindex::addMember(tc, "k2", 2, &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY);
  return tc;
}

DDS_TypeCode *rawBytes(korvane::test::dd::Types &t) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  return t.keep(
      DDS_TypeCodeFactory_create_raw_bytes_tc(korvane::test::tcindex::factory(), 64, DDS_BOOLEAN_FALSE, &ex));
}

// Expected for the long, the string, the enumeration and the alias of a long. An alias is judged
// by what it stands for: the alias of a struct is accepted, so being an alias is no reason for
// refusal.
constexpr const char *kTopLevel = "type not supported (primitive or string not allowed as a top-level type)";

// The bitfield appears at three depths, as a direct member, inside a nested struct and inside a
// sequence's element type, so a check of the top level's own members alone would miss two of the
// rows. The const_cast in the first row only fits the built-in constant to the return type of
// make; the test does not write through it.
const AcceptanceCase kAcceptance[] = {
    {"Long", [](auto &, auto &) { return const_cast<DDS_TypeCode *>(&DDS_g_tc_long); }, kTopLevel},
    {"String", [](auto &t, auto &) { return t.string(8); }, kTopLevel},
    {"Enumeration", [](auto &t, auto &) { return t.enumeration("E", {{"A", 0}, {"B", 1}}); }, kTopLevel},
    {"AliasOfLong", [](auto &t, auto &) { return t.alias("L", &DDS_g_tc_long); }, kTopLevel},
    {"SequenceOfLong", [](auto &t, auto &) { return t.sequence(10, &DDS_g_tc_long); }, nullptr},
    {"ArrayOfString", [](auto &t, auto &) { return t.array({3}, t.string(4)); }, nullptr},
    {"AliasOfStruct", [](auto &t, auto &f) { return t.alias("AS", f.s); }, nullptr},
    {"Union", [](auto &, auto &f) { return f.u; }, nullptr},
    {"ValueType", [](auto &, auto &f) { return f.v; }, nullptr},
    {"Sparse", [](auto &, auto &f) { return f.sp; }, nullptr},
    {"MutableKeyed", [](auto &, auto &f) { return f.m; }, nullptr},
    {"RawBytes", [](auto &t, auto &) { return rawBytes(t); }, nullptr},
    {"Bitfield", [](auto &t, auto &) { return withBitfield(t, "Bits"); }, "type not supported (bitfield member)"},
    {"NestedBitfield",
     [](auto &t, auto &) { return t.structure("Outer", {{"in", withBitfield(t, "InnerBits")}}); },
     "type not supported (bitfield member)"},
    {"SequenceOfBitfieldStruct", [](auto &t, auto &) { return t.sequence(4, withBitfield(t, "ElemBits")); },
     "type not supported (bitfield member)"},
    {"SparseKey", [](auto &t, auto &f) { return withSparseKey(t, f); }, "key field not supported (sparse member)"},
    {"TwoKeysInSparse", [](auto &t, auto &) { return twoKeySparse(t); },
     "type not supported (more than one key member in sparse type)"},
    // A sparse type is fine as a union member (keys are not looked at there).
    {"UnionOfSparse", [](auto &t, auto &f) { return t.unionOf("US", -1, {{"sp", {1}, f.sp}}); }, nullptr},
};

class DynamicDataSampleAcceptanceTest : public HeapCheckedParamTest<AcceptanceCase> {};

// Every row goes through both ways of giving a sample its type, creation and binding. The verdict
// has to be the same and only the method name in the log differs, so a rule added to one way alone
// would fail here.
TEST_P(DynamicDataSampleAcceptanceTest, TopLevelTypesAndTheirMembers) {
  const AcceptanceCase &c = GetParam();
  // Both holders come before the samples because the type that make returns is used until the last
  // sample is gone.
  ddtest::Types fixtures;
  korvane::test::dd::Types types;
  DDS_TypeCode *type = c.make(types, fixtures);
  ASSERT_NE(type, nullptr);
  {
    // Ends with its block, so the messages of creation and those of binding land in separate
    // captures.
    ApiLogCapture log;
    DDS_DynamicData *sample = DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    if (c.message == nullptr) {
      EXPECT_NE(sample, nullptr) << log.text();
    } else {
      // A refused type gives no sample at all, unlike refused settings in a second initialization,
      // which leave a record that is not valid.
      EXPECT_EQ(sample, nullptr);
      EXPECT_TRUE(log.contains(std::string("DDS_DynamicData_initialize_ex:") + c.message)) << log.text();
    }
    if (sample != nullptr) DDS_DynamicData_delete(sample);
  }
  // Binding goes by the same rules, logged under the binding.
  Sample sample(nullptr);
  ApiLogCapture log;
  const DDS_ReturnCode_t rc = DDS_DynamicData_bind_type(sample.data, type);
  if (c.message == nullptr) {
    EXPECT_EQ(rc, DDS_RETCODE_OK);
  } else {
    // The sample existed before the call and survives the refusal. It simply stays without a type,
    // as the check of _type shows.
    EXPECT_EQ(rc, DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains(std::string("DDS_DynamicData_bind_typeI:") + c.message)) << log.text();
    EXPECT_EQ(sample->_type, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, DynamicDataSampleAcceptanceTest, ::testing::ValuesIn(kAcceptance),
                         [](const ::testing::TestParamInfo<AcceptanceCase> &i) { return std::string(i.param.name); });

// The field and the getters disagree on purpose: _type holds the raw bytes type, while get_type
// answers null and get_type_kind answers DDS_TK_NULL. A null from get_type therefore does not
// prove that no type is bound.
TEST_F(DynamicDataSampleTest, ARawBytesTypeReadsAsNoTypeAndNoKind) {
  korvane::test::dd::Types types;
  DDS_TypeCode *raw = rawBytes(types);
  Sample sample(raw);
  ASSERT_NE(sample.data, nullptr);
  EXPECT_EQ(sample->_type, raw);
  EXPECT_EQ(DDS_DynamicData_get_type(sample.data), nullptr);
  EXPECT_EQ(DDS_DynamicData_get_type_kind(sample.data), DDS_TK_NULL);
  // The struct sample is the contrast: here the kind getter reports the real kind.
  ddtest::Types f;
  Sample s(f.s);
  EXPECT_EQ(DDS_DynamicData_get_type_kind(s.data), DDS_TK_STRUCT);
}

// ---------------------------------------------------------------------------------------------
// Binding types
// ---------------------------------------------------------------------------------------------

TEST_F(DynamicDataSampleTest, BindingATypeDropsTheValueAndMakesTheTreeTheTypeNeeds) {
  ddtest::Types types;
  Sample sample(types.point);
  ASSERT_NE(sample.data, nullptr);
  EXPECT_EQ(sample->_optional_tree, nullptr);  // Point has no optional member
  // One offset for each of Point's two members; binding S below raises the length to 6.
  EXPECT_EQ(sample->_cache.length, 2u);
  // The values play no part. The test needs stored bytes, so that the size can be seen falling to
  // 0 when another type is bound.
  const char bytes[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  ASSERT_EQ(DDS_DynamicData_initialize_from_bufferI(sample.data, bytes, 8, 0, DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                    DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT),
            DDS_RETCODE_OK);
  // Remembered to show later that binding dropped the contents but not the allocation.
  char *storage = sample->_buffer._buffer;

  // S has the optional member p: a tree with only its root.
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, types.s), DDS_RETCODE_OK);
  ASSERT_NE(sample->_optional_tree, nullptr);
  // A sample that is no view of another stands at the root of its own tree. The root has no child
  // yet because no member has been recorded.
  EXPECT_EQ(sample->_optional_node, DDS_DynamicDataOptionalMemberTree_getRoot(sample->_optional_tree));
  EXPECT_EQ(sample->_optional_node->child, nullptr);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&sample->_buffer), 0u);
  EXPECT_EQ(sample->_buffer._buffer, storage);  // the storage is kept for the new value
  // -1 means that the member count is not known yet. Clearing all members leaves 0 instead, a
  // count that is known to be none.
  EXPECT_EQ(sample->_cache.count, -1);
  EXPECT_EQ(sample->_cache.length, 6u);
  EXPECT_EQ(sample->_buffer._format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT);

  // A sparse type's section is sparse; a type without optional members drops the tree.
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, types.point), DDS_RETCODE_OK);
  EXPECT_EQ(sample->_optional_tree, nullptr);
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, types.spBase), DDS_RETCODE_OK);
  EXPECT_EQ(sample->_buffer._format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);

  // Brings a tree back first. The sparse type bound just before is not checked for one, so without
  // this step the null tree after unbinding would prove little.
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, types.m), DDS_RETCODE_OK);
  ASSERT_NE(sample->_optional_tree, nullptr);
  ASSERT_EQ(DDS_DynamicData_unbind_type(sample.data), DDS_RETCODE_OK);
  EXPECT_EQ(sample->_type, nullptr);
  EXPECT_EQ(sample->_optional_tree, nullptr);
  EXPECT_EQ(sample->_optional_node, nullptr);

  ApiLogCapture log;
  // Null is not a way to remove a type: bind_type refuses it, and unbind_type is the call for
  // that.
  EXPECT_EQ(DDS_DynamicData_bind_type(sample.data, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("DDS_DynamicData_bind_type:ERROR: Bad parameter: type"));
  EXPECT_EQ(DDS_DynamicData_bind_type(nullptr, types.s), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DynamicData_unbind_type(nullptr), DDS_RETCODE_BAD_PARAMETER);
}

// An unbounded sequence would need 2^31 offsets: the cache keeps at most 1,024 of them, and a
// sample or view of such a type allocates no more than a few KiB.
TEST_F(DynamicDataSampleTest, ThePositionCacheOfAnUnboundedSequenceIsCapped) {
  ddtest::Types types;
  // Taken after the type fixtures are built, so the difference measured later does not include
  // them.
  const int64_t before = heapStat().currentUsage;
  Sample sample(types.unboundedLongSeq);
  ASSERT_NE(sample.data, nullptr);
  EXPECT_EQ(sample->_cache.length, DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH);
  EXPECT_NE(sample->_cache.offsets, nullptr);
  // The limit leaves ample room for 1,024 offsets, about 4 KiB at four bytes each. One offset per
  // possible element, 2^31 of them, would take 8 GiB at that size.
  EXPECT_LT(heapStat().currentUsage - before, 64 * 1024);

  // A bounded sequence gets its bound, an array its element count, and the array only grows.
  korvane::test::dd::Types more;
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, more.sequence(10, &DDS_g_tc_long)), DDS_RETCODE_OK);
  // The length falls from 1,024 to 10 although the array does not shrink: it says how many offsets
  // the bound type uses, not how many were allocated.
  EXPECT_EQ(sample->_cache.length, 10u);
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, more.array({4, 5}, &DDS_g_tc_octet)), DDS_RETCODE_OK);
  // The dimensions are multiplied: 4 x 5 gives 20 elements, one offset for each.
  EXPECT_EQ(sample->_cache.length, 20u);
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, more.array({70000}, types.point)), DDS_RETCODE_OK);
  // 70,000 elements are more than the cap, so a large array type is limited just as an unbounded
  // sequence is.
  EXPECT_EQ(sample->_cache.length, DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH);
  EXPECT_LT(heapStat().currentUsage - before, 64 * 1024);
  // A union or sparse type keeps no offsets: the array stays as it is.
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, types.u), DDS_RETCODE_OK);
  EXPECT_EQ(sample->_cache.length, DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH);

  ApiLogCapture log;
  // Called directly because the cache function does its own null check: it returns false and logs
  // the failed precondition.
  EXPECT_FALSE(DDS_DynamicDataCache_ensure_length(nullptr, types.s));
  EXPECT_TRUE(log.contains("!precondition: cache == (0) || type == (0)"));
}

// ---------------------------------------------------------------------------------------------
// A locked sample and a member view
// ---------------------------------------------------------------------------------------------

TEST_F(DynamicDataSampleTest, ALockedSampleRefusesChangesAndIsNotReleased) {
  ddtest::Types types;
  Sample sample(types.s);
  ASSERT_NE(sample.data, nullptr);
  // Gives the sample storage of its own, so that the later check of _buffer can tell a refused
  // release from a buffer that was never there.
  ASSERT_EQ(DDS_DynamicData_ensure_buffer_size(sample.data, 64), DDS_RETCODE_OK);
  // The state a binding of member 5 into another sample leaves.
  sample->_is_bound = DDS_BOOLEAN_TRUE;
  // The id shows up in the refusal text, which is why lockedText ends in 5. Change the two
  // together.
  sample->_bound_member_id = 5;
  const char *const lockedText = "invalid operation, bound to member id 5";
  char memory[16] = {};
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_bind_type(sample.data, types.point), DDS_RETCODE_PRECONDITION_NOT_MET);
  // The outer and the inner binding call are both tried, since each refuses by itself and logs
  // under its own name.
  EXPECT_EQ(DDS_DynamicData_bind_typeI(sample.data, types.point, DDS_BOOLEAN_FALSE), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DynamicData_unbind_type(sample.data), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DynamicData_set_buffer_ex(sample.data, memory, 16, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DynamicData_clear_all_members(sample.data), DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DynamicData_finalize(sample.data);
  // The pointer may be used after this call only because the delete is refused. Finalizing and
  // deleting give the test no return code, so the log and the untouched fields below are the
  // evidence.
  DDS_DynamicData_delete(sample.data);
  // Seven calls, seven method names: each call must have logged the refusal itself, not left it to
  // one it calls.
  for (const char *method : {"DDS_DynamicData_bind_type:", "DDS_DynamicData_bind_typeI:",
                             "DDS_DynamicData_unbind_type:", "DDS_DynamicData_set_buffer_ex:",
                             "DDS_DynamicData_clear_all_members:", "DDS_DynamicData_finalize:",
                             "DDS_DynamicData_delete:"}) {
    EXPECT_TRUE(log.contains(std::string(method) + lockedText)) << method << "\n" << log.text();
  }
  // Nothing was changed or released.
  EXPECT_EQ(sample->_type, types.s);
  EXPECT_NE(sample->_optional_tree, nullptr);
  EXPECT_NE(sample->_buffer._buffer, nullptr);
  EXPECT_NE(sample->_cache.offsets, nullptr);
  // Reading stays allowed.
  DDS_Long size = -1;
  EXPECT_NE(DDS_DynamicData_get_storage_buffer(sample.data, &size), nullptr);
  EXPECT_EQ(DDS_DynamicData_get_type(sample.data), types.s);
  // Unlocks the sample so that the destructor's delete is carried out; otherwise the heap check
  // would find the sample still allocated.
  sample->_is_bound = DDS_BOOLEAN_FALSE;
}

TEST_F(DynamicDataSampleTest, AMemberViewKeepsItsTypeAndLeavesTheSharedTreeToItsParent) {
  ddtest::Types types;
  // The parent is declared first and so destroyed last, after the view that shares its tree.
  Sample parent(types.s);
  Sample view(types.point);
  ASSERT_NE(parent.data, nullptr);
  ASSERT_NE(view.data, nullptr);
  // The view of parent's optional member p (id 6), sharing parent's tree from p's node.
  DDS_DynamicDataOptionalNode *node = DDS_DynamicDataOptionalMemberTree_assertChild(
      parent->_optional_tree, parent->_optional_node, nullptr, 6, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
  ASSERT_NE(node, nullptr);
  // The binding is set up by hand through three fields: the parent, its tree and the node where
  // the view stands. Nothing is lost by overwriting the tree pointer, since a Point has no
  // optional member and its sample no tree.
  view->_bound_to = parent.data;
  view->_optional_tree = parent->_optional_tree;
  view->_optional_node = node;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DynamicData_bind_type(view.data, types.s), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(DDS_DynamicData_unbind_type(view.data), DDS_RETCODE_PRECONDITION_NOT_MET);
    // One message from binding and one from unbinding. A view's type follows from the member it
    // shows, so both changes are refused.
    EXPECT_EQ(log.count("invalid operation, self already bound"), 2);
    EXPECT_EQ(view->_type, types.point);
  }
  // Finalizing the view frees nothing of its parent's: the tree is deleted once, with the parent.
  DDS_DynamicData_finalize(view.data);
  // The view drops its pointer without deleting the tree. The lookup below then finds the very
  // same node through the parent.
  EXPECT_EQ(view->_optional_tree, nullptr);
  EXPECT_NE(parent->_optional_tree, nullptr);
  EXPECT_EQ(DDS_DynamicDataOptionalMemberTree_getNode(parent->_optional_tree, parent->_optional_node, 6), node);
  // Removes the last link to the parent, so the view is deleted as an ordinary sample when the
  // scope ends.
  view->_bound_to = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Storage
// ---------------------------------------------------------------------------------------------

TEST_F(DynamicDataSampleTest, SerializedBytesGoInAndAreLentOut) {
  ddtest::Types types;
  Sample sample(types.point);
  ASSERT_NE(sample.data, nullptr);
  // Neither starting value is one the call should leave behind, so the checks after it show that
  // both outputs are written even when the answer is NO_DATA.
  char *data = reinterpret_cast<char *>(0x1);
  DDS_Long size = -1;
  EXPECT_EQ(DDS_DynamicData_loan_serialized_bufferI(sample.data, &data, &size), DDS_RETCODE_NO_DATA);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);

  // Bytes whose first one counts as offset 3 (alignment 11 is 3 modulo 8).
  const char bytes[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  ASSERT_EQ(DDS_DynamicData_initialize_from_bufferI(sample.data, bytes, 6, 11, DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND,
                                                    DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT),
            DDS_RETCODE_OK);
  EXPECT_EQ(sample->_cache.count, -1);
  EXPECT_EQ(sample->_buffer._initial_alignment, 3);
  ASSERT_EQ(DDS_DynamicData_loan_serialized_bufferI(sample.data, &data, &size), DDS_RETCODE_OK);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(std::string(data, 6), "abcdef");
  char *block = DDS_DynamicData_get_storage_buffer(sample.data, &size);
  EXPECT_EQ(size, 6);
  // The block starts three bytes before the lent data, because the first byte counts as offset 3.
  // The size reported with the block is still 6, not 9: the leading gap is not counted.
  EXPECT_EQ(block + 3, data);
  // The bytes were handed in as big endian. These tests take little endian as the native order, so
  // they expect to run on a little-endian machine.
  EXPECT_FALSE(DDS_DynamicData_is_native_format(sample.data));

  ApiLogCapture log;
  // Each of the three calls breaks one condition: size 0, null storage, alignment -1. All
  // conditions share one message, so it is counted instead of being searched for once.
  EXPECT_EQ(DDS_DynamicData_initialize_from_bufferI(sample.data, bytes, 0, 0, 1, 2), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DynamicData_initialize_from_bufferI(sample.data, nullptr, 6, 0, 1, 2), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DynamicData_initialize_from_bufferI(sample.data, bytes, 6, -1, 1, 2), DDS_RETCODE_ERROR);
  EXPECT_EQ(log.count("!precondition: self == (0) || storage == (0) || size <= 0 || alignment < 0"), 3);
  EXPECT_EQ(DDS_DynamicData_loan_serialized_bufferI(sample.data, nullptr, &size), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: value"));
  // There is no return code to carry the error here, so a missing size pointer gives a null block
  // and a log entry.
  EXPECT_EQ(DDS_DynamicData_get_storage_buffer(sample.data, nullptr), nullptr);
  EXPECT_TRUE(log.contains("DDS_DynamicData_get_storage_buffer:ERROR: Bad parameter: size"));
}

TEST_F(DynamicDataSampleTest, TheBufferGrowsOnlyWhenItOwnsItsStorage) {
  ddtest::Types types;
  // A maximum of 100 puts the limit within easy reach: 64 bytes fit below it and 101 is the first
  // size above it.
  Sample sample(types.point, property(0, 100, 0));
  ASSERT_NE(sample.data, nullptr);
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_ensure_buffer_size(sample.data, 0), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: required_size"));
  EXPECT_EQ(DDS_DynamicData_ensure_buffer_size(sample.data, 64), DDS_RETCODE_OK);
  // At least 64, not exactly 64: growing may reserve more than was asked for.
  EXPECT_GE(DDS_DynamicDataBuffer_get_size(&sample->_buffer), 64u);
  // Above the largest size the settings allow.
  EXPECT_EQ(DDS_DynamicData_ensure_buffer_size(sample.data, 101), DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_TRUE(log.contains("DDS_DynamicData_ensure_buffer_size:unable to grow buffer"));

  // Memory of the caller's: never grown.
  alignas(8) char memory[32] = {};
  ASSERT_EQ(DDS_DynamicData_set_buffer_ex(sample.data, memory, 32, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  // Memory handed in through this call counts as empty room, so the data size is 0. Memory given
  // to set_and_lock_buffer is counted as data in full, as the next test shows.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&sample->_buffer), 0u);
  EXPECT_FALSE(DDS_DynamicData_is_lock(sample.data));
  // The refusal at 101 bytes logged the same text, so the earlier entry has to go before the next
  // check can mean anything.
  log.clear();
  // 16 bytes would fit in the 32 that were handed in, and still the call is refused: it turns on
  // who owns the memory, not on how much is needed.
  EXPECT_EQ(DDS_DynamicData_ensure_buffer_size(sample.data, 16), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("unable to grow buffer"));
}

TEST_F(DynamicDataSampleTest, HandedInMemoryClearsTheMembersAndLockedMemoryIsAllData) {
  ddtest::Types types;
  Sample sample(types.s);
  ASSERT_NE(sample.data, nullptr);
  // A set optional member and some data.
  ASSERT_NE(DDS_DynamicDataOptionalMemberTree_assertChild(sample->_optional_tree, sample->_optional_node, nullptr, 6,
                                                          DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE),
            nullptr);
  const char bytes[4] = {7, 0, 0, 0};
  ASSERT_EQ(DDS_DynamicData_initialize_from_bufferI(sample.data, bytes, 4, 0, DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                    DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT),
            DDS_RETCODE_OK);

  alignas(8) char memory[24] = {};
  ASSERT_EQ(DDS_DynamicData_set_and_lock_buffer(sample.data, memory, 24), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DynamicData_is_lock(sample.data));
  DDS_Long size = 0;
  EXPECT_EQ(DDS_DynamicData_get_storage_buffer(sample.data, &size), memory);
  EXPECT_EQ(size, 24);
  EXPECT_EQ(sample->_optional_node->child, nullptr);
  // The count is 0, not -1, although all 24 bytes are reported as data: handing in memory clears
  // the members first.
  EXPECT_EQ(sample->_cache.count, 0);

  // Handed-in memory no larger than the initial alignment holds no room: refused.
  sample->_buffer._initial_alignment = 4;
  ApiLogCapture log;
  // Two bytes against an initial alignment of 4: the gap before the first byte would take up more
  // than the whole memory.
  EXPECT_EQ(DDS_DynamicData_set_buffer_ex(sample.data, memory, 2, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("DDS_DynamicData_set_buffer_ex:ERROR: Bad parameter: buffer"));
  // Back to owned storage of its own: none.
  ASSERT_EQ(DDS_DynamicData_set_buffer_ex(sample.data, nullptr, 0, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_DynamicData_is_lock(sample.data));
  // The sample has let go of the local array. That matters because the array is declared after the
  // sample and goes out of scope before the sample is deleted.
  EXPECT_EQ(sample->_buffer._buffer, nullptr);
}

TEST_F(DynamicDataSampleTest, ClearingAllMembersKeepsTheStorage) {
  ddtest::Types types;
  Sample sample(types.s);
  ASSERT_NE(sample.data, nullptr);
  ASSERT_NE(DDS_DynamicDataOptionalMemberTree_assertChild(sample->_optional_tree, sample->_optional_node, nullptr, 6,
                                                          DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE),
            nullptr);
  const char bytes[8] = {7, 0, 0, 0, 3, 0, 0, 0};
  ASSERT_EQ(DDS_DynamicData_initialize_from_bufferI(sample.data, bytes, 8, 0, DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                    DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT),
            DDS_RETCODE_OK);
  char *storage = sample->_buffer._buffer;
  ASSERT_EQ(DDS_DynamicData_clear_all_members(sample.data), DDS_RETCODE_OK);
  // Only the contents go. The block stays at its address for the next value, so clearing a sample
  // does not release memory.
  EXPECT_EQ(sample->_buffer._buffer, storage);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&sample->_buffer), 0u);
  EXPECT_EQ(sample->_buffer._format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT);
  // After a clear the number of members is known to be none. Binding a type leaves -1 instead, for
  // a count still to be found out.
  EXPECT_EQ(sample->_cache.count, 0);
  EXPECT_EQ(sample->_optional_node->child, nullptr);

  // A sparse type's sample goes back to an empty sparse section.
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, types.sp), DDS_RETCODE_OK);
  const char records[8] = {7, 0, 4, 0, 1, 0, 0, 0};
  ASSERT_EQ(DDS_DynamicData_initialize_from_bufferI(sample.data, records, 8, 0,
                                                    DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                    DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE),
            DDS_RETCODE_OK);
  // The section kind has to follow the bound type. If clearing reset it to compact, as for S
  // above, later writes would treat a sparse value as a compact one.
  ASSERT_EQ(DDS_DynamicData_clear_all_members(sample.data), DDS_RETCODE_OK);
  EXPECT_EQ(sample->_buffer._format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&sample->_buffer), 0u);
}

TEST_F(DynamicDataSampleTest, TheEstimatedSizeIsATenthAboveTheLargestAndCapped) {
  ddtest::Types types;
  korvane::test::dd::Types more;
  Sample sample(nullptr);
  DDS_Long size = 0;
  {
    ApiLogCapture log;
    // The estimate is worked out from the type, so a sample without one cannot give it.
    EXPECT_EQ(DDS_DynamicData_get_estimated_max_buffer_size(sample.data, &size), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(log.contains("DDS_DynamicData_get_estimated_max_buffer_size:type not initialized"));
  }
  // {long; double}: 16 bytes at most.
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, more.structure("LD", {{"l", &DDS_g_tc_long}, {"d", &DDS_g_tc_double}})),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_get_estimated_max_buffer_size(sample.data, &size), DDS_RETCODE_OK);
  // The long takes 4 bytes, 4 more align the double, and the double takes 8: 16 in all. A tenth
  // more is 17.6, cut down to 17.
  EXPECT_EQ(size, 17);
  // 2,000,000,000 bytes at most: the estimate passes 2^31 - 1 and is capped there.
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, more.array({2000000000}, &DDS_g_tc_octet)), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_get_estimated_max_buffer_size(sample.data, &size), DDS_RETCODE_OK);
  EXPECT_EQ(size, INT32_MAX);
  ASSERT_EQ(DDS_DynamicData_bind_type(sample.data, types.unbounded), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_get_estimated_max_buffer_size(sample.data, &size), DDS_RETCODE_OK);
  // A type without a bound ends at the same cap, so callers get a usable positive size and no
  // overflow.
  EXPECT_EQ(size, INT32_MAX);
}

TEST_F(DynamicDataSampleTest, TheByteOrderFollowsTheEncapsulationKind) {
  ddtest::Types types;
  Sample sample(types.point);
  ASSERT_NE(sample.data, nullptr);
  EXPECT_TRUE(DDS_DynamicData_is_native_format(sample.data));  // the default is held as little endian
  EXPECT_EQ(DDS_DynamicData_get_encapsulation_kind(sample.data), DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND);
  // In these rows the lowest bit of the kind decides: 0 and 2 mean big endian, 1, 3 and 7 little
  // endian.
  for (const auto &[kind, little] : std::vector<std::pair<DDS_Long, bool>>{
           {0, false}, {1, true}, {2, false}, {3, true}, {7, true}}) {
    // Set again in every round, so that the -1 checked below can only come from this round's
    // reset: offsets and counts found under one byte order must not be used under another.
    sample->_cache.count = 3;
    DDS_DynamicData_reset_formatI(sample.data, kind);
    EXPECT_EQ(DDS_DynamicData_get_buffer_little_endianI(sample.data), little) << kind;
    EXPECT_EQ(DDS_DynamicData_is_native_format(sample.data), little) << kind;
    EXPECT_EQ(sample->_cache.count, -1);
    EXPECT_EQ(sample->_buffer._format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT);
  }
  // The two queries accept a null sample and answer false.
  EXPECT_FALSE(DDS_DynamicData_is_native_format(nullptr));
  EXPECT_FALSE(DDS_DynamicData_is_lock(nullptr));
}

// ---------------------------------------------------------------------------------------------
// The sample's optional member tree
// ---------------------------------------------------------------------------------------------

TEST_F(DynamicDataSampleTest, TheTreeGrowsByTheSamplesSettings) {
  ddtest::Types types;
  // The settings are given in bytes but the tree counts nodes. Dividing by the real node size
  // keeps the expected counts right when the node's layout changes or pointers have another width.
  const DDS_Long node = static_cast<DDS_Long>(sizeof(DDS_DynamicDataOptionalNode));
  {
    Sample sample(types.m);
    ASSERT_NE(sample.data, nullptr);
    ASSERT_NE(sample->_optional_tree, nullptr);
    const DDS_DynamicDataOptionalMemberTreeProperty &p = sample->_optional_tree->property;
    // With a node of 40 bytes, for example, 1024 / 40 gives 25 nodes.
    EXPECT_EQ(p.initial_node_count, 1024 / node);
    // The unlimited maximum is passed on as -1; it is a marker, not a byte count to be divided.
    EXPECT_EQ(p.max_node_count, -1);
    EXPECT_EQ(p.incremental_node_count, 1024 / node);
    EXPECT_EQ(p.release_nodes, 1);
  }
  {
    Sample sample(types.m, property(0, 4096, 0));
    ASSERT_NE(sample.data, nullptr);
    const DDS_DynamicDataOptionalMemberTreeProperty &p = sample->_optional_tree->property;
    EXPECT_EQ(p.max_node_count, 4096 / node);
    // A byte step of 0 reaches the tree as -1, so the two settings use different values for the
    // same choice.
    EXPECT_EQ(p.incremental_node_count, -1);
  }
  // Settings smaller than a few nodes still give a tree that starts within its maximum and grows
  // by at least one node: the sample is made, and holds more nodes than it started with.
  Sample small(types.m, property(0, 100, 10));
  ASSERT_NE(small.data, nullptr);
  const DDS_DynamicDataOptionalMemberTreeProperty &p = small->_optional_tree->property;
  EXPECT_EQ(p.max_node_count, 100 / node);
  EXPECT_LE(p.initial_node_count, p.max_node_count);
  // Ten bytes are less than one node, so the division gives 0. The step is raised to 1, as a step
  // of 0 would not let the tree grow by a fixed amount.
  EXPECT_EQ(p.incremental_node_count, 1);
  // The root stands for "no child made yet", and the loop turns it into a null hint for the first
  // child.
  DDS_DynamicDataOptionalNode *hint = small->_optional_node;
  // Stops one short of the maximum because the root already uses a node. If a maximum of 100 bytes
  // made room for two nodes, one child would be added.
  for (DDS_Long id = 1; id < p.max_node_count; ++id) {
    // The ids rise, so the child made last is the right hint: the new one goes directly after it.
    hint = DDS_DynamicDataOptionalMemberTree_assertChild(small->_optional_tree, small->_optional_node,
                                                         hint == small->_optional_node ? nullptr : hint, id,
                                                         DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE);
    ASSERT_NE(hint, nullptr) << id;
  }
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DynamicData_create_optional_member_tree(nullptr));
  EXPECT_TRUE(log.contains("DDS_DynamicData_create_optional_member_tree:!precondition: self == (0)"));
}

// Views of S.p (a Point, id 6) and of p's x: a chain of three samples over one tree.
struct ViewChain {
  // Only top has a tree of its own, since a Point has no optional members. Both nodes start as
  // temporary and not set. The order of the two share calls matters: inner takes its tree pointer
  // from middle, which has to have received it from top by then.
  explicit ViewChain(ddtest::Types &types) : top(types.s), middle(types.point), inner(types.point) {
    tree = top->_optional_tree;
    pNode = DDS_DynamicDataOptionalMemberTree_assertChild(tree, top->_optional_node, nullptr, 6, DDS_BOOLEAN_FALSE,
                                                          DDS_BOOLEAN_TRUE);
    xNode = DDS_DynamicDataOptionalMemberTree_assertChild(tree, pNode, nullptr, 1, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE);
    share(middle.data, top.data, pNode);
    share(inner.data, middle.data, xNode);
  }
  // Runs before the three samples are destroyed, and cuts both views loose so that they are
  // deleted as ordinary samples. The tree is then released once, through top.
  ~ViewChain() {
    for (DDS_DynamicData *view : {inner.data, middle.data}) {
      view->_bound_to = nullptr;
      view->_optional_tree = nullptr;
      view->_optional_node = nullptr;
    }
  }
  // Sets the same three fields on each view. The tree is taken from the direct parent, so that
  // parent must already be connected.
  static void share(DDS_DynamicData *view, DDS_DynamicData *parent, DDS_DynamicDataOptionalNode *node) {
    view->_bound_to = parent;
    view->_optional_tree = parent->_optional_tree;
    view->_optional_node = node;
  }
  Sample top, middle, inner;
  DDS_DynamicDataOptionalMemberTree *tree = nullptr;
  // Both nodes belong to top's tree and are valid only while that tree exists.
  DDS_DynamicDataOptionalNode *pNode = nullptr;
  DDS_DynamicDataOptionalNode *xNode = nullptr;
};

TEST_F(DynamicDataSampleTest, ASetBelowMakesEveryEnclosingTemporaryNodePermanent) {
  ddtest::Types types;
  ViewChain chain(types);
  // A null xNode means the chain could not be built, and the checks below would read through it.
  ASSERT_NE(chain.xNode, nullptr);
  // Nothing set: the update changes nothing.
  DDS_DynamicDataOptionalMemberTree_updateTmpFlags(chain.inner.data, DDS_BOOLEAN_FALSE);
  EXPECT_TRUE(chain.xNode->is_tmp);
  EXPECT_TRUE(chain.pNode->is_tmp);
  // A set at the innermost level confirms both levels up to the top.
  DDS_DynamicDataOptionalMemberTree_updateTmpFlags(chain.inner.data, DDS_BOOLEAN_TRUE);
  EXPECT_FALSE(chain.xNode->is_tmp);
  EXPECT_FALSE(chain.pNode->is_tmp);

  // A permanent node ends the update: levels above it are left as they are.
  chain.pNode->is_tmp = DDS_BOOLEAN_TRUE;
  // The earlier update made xNode permanent, so the walk ends there at once. pNode, made temporary
  // again by hand, shows that no level above was touched.
  DDS_DynamicDataOptionalMemberTree_updateTmpFlags(chain.inner.data, DDS_BOOLEAN_TRUE);
  EXPECT_TRUE(chain.pNode->is_tmp);
  // A set node makes itself permanent without being told.
  chain.pNode->is_set = DDS_BOOLEAN_TRUE;
  // Starts at the middle view because the rule concerns the node's own is_set: even with false
  // passed in, the set pNode loses its temporary mark.
  DDS_DynamicDataOptionalMemberTree_updateTmpFlags(chain.middle.data, DDS_BOOLEAN_FALSE);
  EXPECT_FALSE(chain.pNode->is_tmp);

  ApiLogCapture log;
  DDS_DynamicDataOptionalMemberTree_updateTmpFlags(nullptr, DDS_BOOLEAN_TRUE);
  EXPECT_TRUE(log.contains("DDS_DynamicDataOptionalMemberTree_updateTmpFlags:!precondition: self == (0)"));
}

TEST_F(DynamicDataSampleTest, MembersUnderAMerelyBoundOptionalMemberReadAsAbsent) {
  ddtest::Types types;
  ViewChain chain(types);
  ASSERT_NE(chain.xNode, nullptr);
  // p bound but not set, x bound: nothing temporary and set above.
  EXPECT_FALSE(DDS_DynamicData_optional_tmp_above(chain.inner.data));
  // p bound as an optional member (set, temporary): x stands under it.
  chain.pNode->is_set = DDS_BOOLEAN_TRUE;
  EXPECT_TRUE(DDS_DynamicData_optional_tmp_above(chain.inner.data));
  // The walk includes the view's own node: middle stands at pNode itself, which is both set and
  // temporary.
  EXPECT_TRUE(DDS_DynamicData_optional_tmp_above(chain.middle.data));
  // Once x is confirmed the walk stops at it.
  chain.xNode->is_tmp = DDS_BOOLEAN_FALSE;
  // pNode is still set and temporary, but the walk does not get there, since a permanent node ends
  // it.
  EXPECT_FALSE(DDS_DynamicData_optional_tmp_above(chain.inner.data));
  // The root is never temporary; a sample without a tree has no node.
  EXPECT_FALSE(DDS_DynamicData_optional_tmp_above(chain.top.data));
  Sample plain(types.point);
  EXPECT_FALSE(DDS_DynamicData_optional_tmp_above(plain.data));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Member ids, required members and the record of written members
// ---------------------------------------------------------------------------------------------

namespace {

TEST_F(DynamicDataSampleTest, MemberIdsAndRequiredMembersComeFromTheType) {
  ddtest::Types types;
  korvane::test::dd::Types more;
  Sample s(types.s);
  Sample v(types.v);
  Sample seq(types.shortSeq10);
  Sample arr(more.array({3}, &DDS_g_tc_long));
  Sample u(types.u);
  DDS_Long id = 0;
  // The id from the name lookup is a position that starts at 1, which also explains why z in the
  // derived type comes out as 3.
  ASSERT_EQ(DDS_DynamicData_get_member_id(s.data, &id, "arr"), DDS_RETCODE_OK);
  EXPECT_EQ(id, 4);
  ASSERT_EQ(DDS_DynamicData_get_member_id(v.data, &id, "z"), DDS_RETCODE_OK);
  EXPECT_EQ(id, 3);  // after the base's x and y
  {
    ApiLogCapture log;
    // An unknown name gives NO_DATA here, while is_member_required below answers ERROR for the
    // same name. Callers cannot treat the two codes alike.
    EXPECT_EQ(DDS_DynamicData_get_member_id(s.data, &id, "nope"), DDS_RETCODE_NO_DATA);
    EXPECT_TRUE(log.contains("DDS_DynamicData_get_member_id:field nope (id=0) not found"));
    EXPECT_EQ(DDS_DynamicData_get_member_id(s.data, nullptr, "id"), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains("ERROR: Bad parameter: member_id"));
  }
  // A member is looked up by name when there is one, with the id left at 0; a null name means the
  // id is used.
  struct Case {
    DDS_DynamicData *sample;
    const char *name;
    DDS_Long id;
    DDS_Long required;
  };
  // Beyond struct members, the rows show that an element of a sequence is not required, an element
  // of an array is, and a union member is not. Sequences may be shorter and a union holds one
  // member at a time, but an array has all its elements. The x row covers a member inherited from
  // the base.
  for (const Case &c : std::vector<Case>{{s.data, "id", 0, 1},
                                         {s.data, "p", 0, 0},
                                         {s.data, nullptr, 2, 1},
                                         {v.data, "x", 0, 1},
                                         {seq.data, nullptr, 3, 0},
                                         {arr.data, nullptr, 2, 1},
                                         {u.data, "s", 0, 0}}) {
    // -1 is neither of the two answers, so a call that reports success without writing the result
    // fails the comparison.
    DDS_Long required = -1;
    ASSERT_EQ(DDS_DynamicData_is_member_required(c.sample, &required, c.name, c.id), DDS_RETCODE_OK)
        << (c.name != nullptr ? c.name : "") << c.id;
    EXPECT_EQ(required, c.required) << (c.name != nullptr ? c.name : "") << c.id;
  }
  ApiLogCapture log;
  DDS_Long required = -1;
  EXPECT_EQ(DDS_DynamicData_is_member_required(s.data, &required, "nope", 0), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("DDS_DynamicData_is_member_required:!could not find member in type"));
}

TEST_F(DynamicDataSampleTest, AWrittenOptionalMemberIsRecordedSetAndARequiredOneOnlyWhenAsked) {
  ddtest::Types types;
  Sample s(types.s);
  DDS_DynamicDataOptionalNode *node = nullptr;
  // A required member needs no node.
  ASSERT_EQ(DDS_DynamicData_set_member_in_optional_tree(s.data, nullptr, &node, "id", 0, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(s->_optional_node->child, nullptr);
  // The optional p: set and permanent.
  ASSERT_EQ(DDS_DynamicData_set_member_in_optional_tree(s.data, nullptr, &node, "p", 0, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  ASSERT_NE(node, nullptr);
  // The call was given only a name; the node carries the id it was resolved to.
  EXPECT_EQ(node->member_id, 6);
  EXPECT_TRUE(node->is_set);
  EXPECT_FALSE(node->is_tmp);
  // A required member kept (it carries optional members of its own): temporary and not set.
  ASSERT_EQ(DDS_DynamicData_set_member_in_optional_tree(s.data, nullptr, &node, nullptr, 5, DDS_BOOLEAN_TRUE),
            DDS_RETCODE_OK);
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->is_set);
  EXPECT_TRUE(node->is_tmp);
  EXPECT_EQ(s->_optional_node->child, node);  // ids in order: 5, then 6
  EXPECT_EQ(node->next->member_id, 6);
  // An unknown member is reported as NO_DATA, the same code that get_member_id gives.
  EXPECT_EQ(DDS_DynamicData_set_member_in_optional_tree(s.data, nullptr, &node, "nope", 0, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_NO_DATA);

  // With a source, the members set in the source's tree come along.
  Sample inner(types.inner);
  // The source needs a tree of its own, because the set members are copied from there.
  ASSERT_NE(inner->_optional_tree, nullptr);
  // Inner's b, its member 2 (members are numbered by position, whatever ids the type declares).
  ASSERT_NE(DDS_DynamicDataOptionalMemberTree_assertChild(inner->_optional_tree, inner->_optional_node, nullptr, 2,
                                                          DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE),
            nullptr);
  Sample m(types.m);
  ASSERT_EQ(DDS_DynamicData_set_member_in_optional_tree(m.data, inner.data, &node, "inner", 0, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  ASSERT_NE(node, nullptr);
  // This 2 is the position of "inner" within M. The 2 on the child below is b's position within
  // the inner type; the two ids belong to different levels.
  EXPECT_EQ(node->member_id, 2);
  EXPECT_FALSE(node->is_tmp);  // confirmed by the set member copied under it
  ASSERT_NE(node->child, nullptr);
  EXPECT_EQ(node->child->member_id, 2);
  EXPECT_TRUE(node->child->is_set);
}

TEST_F(DynamicDataSampleTest, ASequenceRecordsEveryElementUpToTheWrittenOneAndAUnionKeepsOneMember) {
  ddtest::Types types;
  korvane::test::dd::Types more;
  Sample seq(more.sequence(10, types.inner));
  ASSERT_NE(seq->_optional_tree, nullptr);
  DDS_DynamicDataOptionalNode *node = nullptr;
  // Writes element 3 into an empty sequence, so elements 1 and 2 have no nodes yet.
  ASSERT_EQ(DDS_DynamicData_set_member_in_optional_tree(seq.data, nullptr, &node, nullptr, 3, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  ASSERT_NE(node, nullptr);
  std::vector<DDS_Long> ids;
  // Children of one node are linked through next in id order, so this walk also checks their
  // order.
  for (const DDS_DynamicDataOptionalNode *n = seq->_optional_node->child; n != nullptr; n = n->next) {
    ids.push_back(n->member_id);
    EXPECT_TRUE(n->is_set);
    EXPECT_FALSE(n->is_tmp);
  }
  // A sequence cannot hold a third element without the first two, so their nodes are created as
  // well, set and permanent like the written one.
  EXPECT_EQ(ids, (std::vector<DDS_Long>{1, 2, 3}));
  // The node handed back is the one for the written element, not the first of those created.
  EXPECT_EQ(node->member_id, 3);

  // The union gets a tree because its first member's type has optional members. The second member
  // is a plain long, which lets the test switch to a member with nothing optional inside.
  DDS_TypeCode *withOptional = more.unionOf("UO", -1, {{"w", {1}, types.inner}, {"l", {2}, &DDS_g_tc_long}});
  Sample u(withOptional);
  ASSERT_NE(u->_optional_tree, nullptr);
  ASSERT_EQ(DDS_DynamicData_set_member_in_optional_tree(u.data, nullptr, &node, nullptr, 1, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_member_in_optional_tree(u.data, nullptr, &node, "l", 0, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  ASSERT_NE(u->_optional_node->child, nullptr);
  // Member 1 was recorded just before. Writing l removes its node, so the only child left is the
  // one returned, with no sibling after it.
  EXPECT_EQ(u->_optional_node->child, node);
  EXPECT_EQ(node->member_id, 2);
  EXPECT_EQ(node->next, nullptr);
  // A type without optional members keeps no tree: nothing to record.
  Sample point(types.point);
  EXPECT_EQ(DDS_DynamicData_set_member_in_optional_tree(point.data, nullptr, &node, "x", 0, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  // node still pointed into the union's tree before this call, so the null shows that the output
  // is reset even when there is nothing to record.
  EXPECT_EQ(node, nullptr);
}

}  // namespace
