// Fixtures of the DynamicData tests that cross the operations: the reference type of the golden
// CDR vectors and a struct holding an array of 70,000 structs.
//
//   Ref    struct { @key long id; string<8> name; sequence<short,10> pts; octet flag; double x; }
//   Item   struct { long a; short b; }
//   Big    struct { long n; Item arr[70000]; }
#pragma once

#include <gtest/gtest.h>

#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"

namespace korvane::test::dd {

inline constexpr DDS_UnsignedLong BIG_ARRAY_LENGTH = 70000;

// The types, made with the type-code factory and deleted with the record.
struct CoreTypes {
  CoreTypes() {
    DDS_TypeCodeFactory *f = ddtest::factory();
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    string8 = keep(DDS_TypeCodeFactory_create_string_tc(f, 8, &ex));
    shortSeq10 = keep(DDS_TypeCodeFactory_create_sequence_tc(f, 10, &DDS_g_tc_short, &ex));
    ref = keep(DDS_TypeCodeFactory_create_struct_tc(f, "Ref", nullptr, &ex));
    ddtest::add(ref, "id", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::KEY);
    ddtest::add(ref, "name", ddtest::NEXT_ID, string8, ddtest::REQUIRED);
    ddtest::add(ref, "pts", ddtest::NEXT_ID, shortSeq10, ddtest::REQUIRED);
    ddtest::add(ref, "flag", ddtest::NEXT_ID, &DDS_g_tc_octet, ddtest::REQUIRED);
    ddtest::add(ref, "x", ddtest::NEXT_ID, &DDS_g_tc_double, ddtest::REQUIRED);

    item = keep(DDS_TypeCodeFactory_create_struct_tc(f, "Item", nullptr, &ex));
    ddtest::add(item, "a", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::REQUIRED);
    ddtest::add(item, "b", ddtest::NEXT_ID, &DDS_g_tc_short, ddtest::REQUIRED);
    items = keep(ddtest::arrayOf({BIG_ARRAY_LENGTH}, item));
    big = keep(DDS_TypeCodeFactory_create_struct_tc(f, "Big", nullptr, &ex));
    ddtest::add(big, "n", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::REQUIRED);
    ddtest::add(big, "arr", ddtest::NEXT_ID, items, ddtest::REQUIRED);
  }
  ~CoreTypes() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      DDS_TypeCodeFactory_delete_tc(ddtest::factory(), *it, nullptr);
    }
  }
  CoreTypes(const CoreTypes &) = delete;
  CoreTypes &operator=(const CoreTypes &) = delete;

  DDS_TypeCode *keep(DDS_TypeCode *tc) {
    EXPECT_NE(nullptr, tc);
    if (tc != nullptr) made_.push_back(tc);
    return tc;
  }

  DDS_TypeCode *string8 = nullptr;
  DDS_TypeCode *shortSeq10 = nullptr;
  DDS_TypeCode *ref = nullptr;
  DDS_TypeCode *item = nullptr;
  DDS_TypeCode *items = nullptr;
  DDS_TypeCode *big = nullptr;

 private:
  std::vector<DDS_TypeCode *> made_;
};

}  // namespace korvane::test::dd
