// Fixtures of the binding, path and member-information tests, beside the shared ones of
// dynamic_data_types.h:
//
//   Named    struct { long k; string<32> text; }
//   Holder   struct { long id; Point pos; Named n; }
//   Mid      struct { Point pt; }               Outer  struct { long id; Mid mid; }
//   Cell     struct { long a; }                 Big    struct { Cell arr[70000]; }
//   Endless  struct { sequence<Point> pts; }    (unbounded)
//   Pair     struct { long id; double x; }
//   LongName struct { Point <a name of 130 characters>; }
//   AliasSeq struct { SeqOfAl s; } with alias SeqOfAl = sequence<Al, 4>, alias Al = long
//   Seq      sequence<long, 10>                 Arr    long[2][3]
#pragma once

#include <string>

#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_dynamic_data.h"

namespace bindtest {

inline DDS_TypeCode *structNamed(ddtest::Types &keep, const char *name) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  return keep.keep(DDS_TypeCodeFactory_create_struct_tc(ddtest::factory(), name, nullptr, &ex));
}

inline const std::string &longMemberName() {
  static const std::string name(130, 'q');
  return name;
}

struct MoreTypes {
  explicit MoreTypes(ddtest::Types &t) {
    DDS_TypeCodeFactory *f = ddtest::factory();
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    string32 = t.keep(DDS_TypeCodeFactory_create_string_tc(f, 32, &ex));
    named = structNamed(t, "Named");
    ddtest::add(named, "k", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::REQUIRED);
    ddtest::add(named, "text", ddtest::NEXT_ID, string32, ddtest::REQUIRED);
    holder = structNamed(t, "Holder");
    ddtest::add(holder, "id", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::REQUIRED);
    ddtest::add(holder, "pos", ddtest::NEXT_ID, t.point, ddtest::REQUIRED);
    ddtest::add(holder, "n", ddtest::NEXT_ID, named, ddtest::REQUIRED);

    mid = structNamed(t, "Mid");
    ddtest::add(mid, "pt", ddtest::NEXT_ID, t.point, ddtest::REQUIRED);
    outer = structNamed(t, "Outer");
    ddtest::add(outer, "id", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::REQUIRED);
    ddtest::add(outer, "mid", ddtest::NEXT_ID, mid, ddtest::REQUIRED);

    cell = structNamed(t, "Cell");
    ddtest::add(cell, "a", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::REQUIRED);
    cells = t.keep(ddtest::arrayOf({70000}, cell));
    big = structNamed(t, "Big");
    ddtest::add(big, "arr", ddtest::NEXT_ID, cells, ddtest::REQUIRED);

    points = t.keep(DDS_TypeCodeFactory_create_sequence_tc(f, 0x7FFFFFFF, t.point, &ex));
    endless = structNamed(t, "Endless");
    ddtest::add(endless, "pts", ddtest::NEXT_ID, points, ddtest::REQUIRED);

    pair = structNamed(t, "Pair");
    ddtest::add(pair, "id", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::REQUIRED);
    ddtest::add(pair, "x", ddtest::NEXT_ID, &DDS_g_tc_double, ddtest::REQUIRED);

    longName = structNamed(t, "LongName");
    ddtest::add(longName, longMemberName().c_str(), ddtest::NEXT_ID, t.point, ddtest::REQUIRED);

    al = t.keep(DDS_TypeCodeFactory_create_alias_tc(f, "Al", &DDS_g_tc_long, DDS_BOOLEAN_FALSE, &ex));
    seqOfAl = t.keep(DDS_TypeCodeFactory_create_sequence_tc(f, 4, al, &ex));
    seqOfAlAlias = t.keep(DDS_TypeCodeFactory_create_alias_tc(f, "SeqOfAl", seqOfAl, DDS_BOOLEAN_FALSE, &ex));
    aliasSeq = structNamed(t, "AliasSeq");
    ddtest::add(aliasSeq, "s", ddtest::NEXT_ID, seqOfAlAlias, ddtest::REQUIRED);

    seq = t.keep(DDS_TypeCodeFactory_create_sequence_tc(f, 10, &DDS_g_tc_long, &ex));
  }
  DDS_TypeCode *string32 = nullptr;
  DDS_TypeCode *named = nullptr;
  DDS_TypeCode *holder = nullptr;
  DDS_TypeCode *mid = nullptr;
  DDS_TypeCode *outer = nullptr;
  DDS_TypeCode *cell = nullptr;
  DDS_TypeCode *cells = nullptr;
  DDS_TypeCode *big = nullptr;
  DDS_TypeCode *points = nullptr;
  DDS_TypeCode *endless = nullptr;
  DDS_TypeCode *pair = nullptr;
  DDS_TypeCode *longName = nullptr;
  DDS_TypeCode *al = nullptr;
  DDS_TypeCode *seqOfAl = nullptr;
  DDS_TypeCode *seqOfAlAlias = nullptr;
  DDS_TypeCode *aliasSeq = nullptr;
  DDS_TypeCode *seq = nullptr;
};

// A sample made with DDS_DynamicData_new, deleted at the end of the scope.
struct Owned {
  explicit Owned(const DDS_TypeCode *type) : data(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY)) {
    EXPECT_NE(nullptr, data);
  }
  ~Owned() {
    if (data != nullptr) DDS_DynamicData_delete(data);
  }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  DDS_DynamicData *data;
};

}  // namespace bindtest
