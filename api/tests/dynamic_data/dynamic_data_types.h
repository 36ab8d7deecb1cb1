// Test fixtures of the DynamicData tests: type codes made with the type-code factory, and the heap
// check every test ends with.
//
//   Point   struct { long x; long y; }
//   U       union switch(long) { 1: double d; 2: string<8> s; default: octet o; }
//   S       struct { @key long id; string<8> name; sequence<short,10> pts; long arr[2][3]; U u;
//                    @optional Point p; }
//   B, V    valuetype B { long x; long y; }; valuetype V : B { short z; }
//   SpBase, Sp  sparse SpBase { long b1 = 10; }; sparse Sp : SpBase { long a = 5 | double 6;
//                    @optional short c = 7; }
//   Inner, M    @mutable struct Inner { long a (id 100); @optional short b (id 200); };
//               @mutable struct M { @key long id (id 10); Inner inner (id 20); @optional double opt (id 30); }
//   Unbounded   struct { string text; sequence<long> values; }
//
// The types are made when a Types is constructed and deleted with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace ddtest {

// Monitoring counts blocks only when it is on before the first allocation: this runs while the
// test program's statics are made.
inline const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

inline int64_t heapBlocksInUse() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

// A test fixture whose tests must leave the heap as they found it.
class HeapCheckedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_heapMonitoring);
    blocks_ = heapBlocksInUse();
  }
  void TearDown() override { EXPECT_EQ(blocks_, heapBlocksInUse()) << "heap blocks left behind"; }

 private:
  int64_t blocks_ = 0;
};

inline DDS_TypeCodeFactory *factory() { return DDS_TypeCodeFactory_get_instance(); }

// The label the default member of a union carries (no other member uses it).
inline constexpr DDS_Long DEFAULT_LABEL = 0x40000001;
inline constexpr DDS_Long NEXT_ID = 0x7FFFFFFF;

struct UnionCase {
  const char *name;
  std::vector<DDS_Long> labels;
  DDS_TypeCode *type;
};

inline DDS_TypeCode *unionOf(const char *name, DDS_TypeCode *discriminator, DDS_Long defaultIndex,
                             const std::vector<UnionCase> &cases) {
  DDS_UnionMemberSeq members;
  if (!members.ensure_length(static_cast<DDS_Long>(cases.size()), static_cast<DDS_Long>(cases.size()))) {
    return nullptr;
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const DDS_Long n = static_cast<DDS_Long>(i);
    members[n].name = const_cast<char *>(cases[i].name);
    members[n].type = cases[i].type;
    const DDS_Long labelCount = static_cast<DDS_Long>(cases[i].labels.size());
    if (!members[n].labels.ensure_length(labelCount, labelCount)) {
      return nullptr;
    }
    for (DDS_Long l = 0; l < labelCount; ++l) {
      members[n].labels[l] = cases[i].labels[static_cast<size_t>(l)];
    }
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_union_tc(factory(), name, discriminator, defaultIndex, &members, &ex);
  EXPECT_EQ(DDS_EXCEPTION_NONE, ex) << name;
  return tc;
}

inline DDS_TypeCode *arrayOf(std::initializer_list<DDS_UnsignedLong> dimensions, const DDS_TypeCode *element) {
  DDS_UnsignedLongSeq dims;
  const DDS_Long n = static_cast<DDS_Long>(dimensions.size());
  if (!dims.ensure_length(n, n)) {
    return nullptr;
  }
  DDS_Long i = 0;
  for (DDS_UnsignedLong d : dimensions) {
    dims[i++] = d;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  return DDS_TypeCodeFactory_create_array_tc(factory(), &dims, element, &ex);
}

// Adds a member; false (with a failed expectation) when the factory refuses.
inline bool add(DDS_TypeCode *tc, const char *name, DDS_Long id, const DDS_TypeCode *type, DDS_Octet flags) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Long index = DDS_TypeCode_add_member(tc, name, id, type, flags, &ex);
  EXPECT_LE(0, index) << name << " exception " << ex;
  return index >= 0;
}

inline bool addRepresentation(DDS_TypeCode *tc, const char *member, DDS_Long id, const DDS_TypeCode *type) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Long index = DDS_TypeCode_add_member_representation(tc, member, id, type, &ex);
  EXPECT_LE(1, index) << member << " exception " << ex;
  return index >= 1;
}

constexpr DDS_Octet REQUIRED = DDS_MEMBER_FLAG_REQUIRED;
constexpr DDS_Octet KEY = DDS_MEMBER_FLAG_KEY;
constexpr DDS_Octet OPTIONAL = 0;

struct Types {
  Types() {
    DDS_TypeCodeFactory *f = factory();
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    string8 = keep(DDS_TypeCodeFactory_create_string_tc(f, 8, &ex));
    shortSeq10 = keep(DDS_TypeCodeFactory_create_sequence_tc(f, 10, &DDS_g_tc_short, &ex));
    longArray23 = keep(arrayOf({2, 3}, &DDS_g_tc_long));

    point = keep(DDS_TypeCodeFactory_create_struct_tc(f, "Point", nullptr, &ex));
    add(point, "x", NEXT_ID, &DDS_g_tc_long, REQUIRED);
    add(point, "y", NEXT_ID, &DDS_g_tc_long, REQUIRED);

    u = keep(unionOf("U", &DDS_g_tc_long, 2,
                     {{"d", {1}, &DDS_g_tc_double}, {"s", {2}, string8}, {"o", {DEFAULT_LABEL}, &DDS_g_tc_octet}}));

    s = keep(DDS_TypeCodeFactory_create_struct_tc(f, "S", nullptr, &ex));
    add(s, "id", NEXT_ID, &DDS_g_tc_long, KEY);
    add(s, "name", NEXT_ID, string8, REQUIRED);
    add(s, "pts", NEXT_ID, shortSeq10, REQUIRED);
    add(s, "arr", NEXT_ID, longArray23, REQUIRED);
    add(s, "u", NEXT_ID, u, REQUIRED);
    add(s, "p", NEXT_ID, point, OPTIONAL);

    b = keep(DDS_TypeCodeFactory_create_value_tc(f, "B", DDS_VALUE_MODIFIER_NONE, nullptr, nullptr, &ex));
    add(b, "x", NEXT_ID, &DDS_g_tc_long, REQUIRED);
    add(b, "y", NEXT_ID, &DDS_g_tc_long, REQUIRED);
    v = keep(DDS_TypeCodeFactory_create_value_tc(f, "V", DDS_VALUE_MODIFIER_NONE, b, nullptr, &ex));
    add(v, "z", NEXT_ID, &DDS_g_tc_short, REQUIRED);

    spBase = keep(DDS_TypeCodeFactory_create_sparse_tc(f, "SpBase", DDS_VALUE_MODIFIER_NONE, nullptr, &ex));
    add(spBase, "b1", 10, &DDS_g_tc_long, REQUIRED);
    sp = keep(DDS_TypeCodeFactory_create_sparse_tc(f, "Sp", DDS_VALUE_MODIFIER_NONE, spBase, &ex));
    add(sp, "a", 5, &DDS_g_tc_long, REQUIRED);
    addRepresentation(sp, "a", 6, &DDS_g_tc_double);
    add(sp, "c", 7, &DDS_g_tc_short, OPTIONAL);

    inner = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "Inner", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    add(inner, "a", 100, &DDS_g_tc_long, REQUIRED);
    add(inner, "b", 200, &DDS_g_tc_short, OPTIONAL);
    m = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "M", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    add(m, "id", 10, &DDS_g_tc_long, KEY);
    add(m, "inner", 20, inner, REQUIRED);
    add(m, "opt", 30, &DDS_g_tc_double, OPTIONAL);

    unboundedString = keep(DDS_TypeCodeFactory_create_string_tc(f, 0x7FFFFFFF, &ex));
    unboundedLongSeq = keep(DDS_TypeCodeFactory_create_sequence_tc(f, 0x7FFFFFFF, &DDS_g_tc_long, &ex));
    unbounded = keep(DDS_TypeCodeFactory_create_struct_tc(f, "Unbounded", nullptr, &ex));
    add(unbounded, "text", NEXT_ID, unboundedString, REQUIRED);
    add(unbounded, "values", NEXT_ID, unboundedLongSeq, REQUIRED);
  }
  ~Types() {
    // Made types are clones inside the types that use them: each one is deleted on its own.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      DDS_TypeCodeFactory_delete_tc(factory(), *it, nullptr);
    }
  }
  Types(const Types &) = delete;
  Types &operator=(const Types &) = delete;

  // Keeps a type made by the test, to be deleted with the others.
  DDS_TypeCode *keep(DDS_TypeCode *tc) {
    EXPECT_NE(nullptr, tc);
    if (tc != nullptr) {
      made_.push_back(tc);
    }
    return tc;
  }

  DDS_TypeCode *string8 = nullptr;
  DDS_TypeCode *shortSeq10 = nullptr;
  DDS_TypeCode *longArray23 = nullptr;
  DDS_TypeCode *point = nullptr;
  DDS_TypeCode *u = nullptr;
  DDS_TypeCode *s = nullptr;
  DDS_TypeCode *b = nullptr;
  DDS_TypeCode *v = nullptr;
  DDS_TypeCode *spBase = nullptr;
  DDS_TypeCode *sp = nullptr;
  DDS_TypeCode *inner = nullptr;
  DDS_TypeCode *m = nullptr;
  DDS_TypeCode *unboundedString = nullptr;
  DDS_TypeCode *unboundedLongSeq = nullptr;
  DDS_TypeCode *unbounded = nullptr;

 private:
  std::vector<DDS_TypeCode *> made_;
};

}  // namespace ddtest
