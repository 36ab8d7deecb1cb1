// Field and enumerator resolution over the filter sample layout: the paths of names (members,
// indexes, unions, bases of value types, "@" fields of the sample information), the key status and
// related-GUID kind, the refusals with their messages, and the 32-step limit.
//
// Expected offsets come from C++ structures that mirror the test types (the layout is the one the
// type plug-ins give samples in memory), with the real sequence header.
#include "api/filter/sql_symbol.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/filter/sql_layout.h"
#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_program.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/typecode/tcindex_support.h"
#include "cdr/sequence_header.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::ApiLogCapture;

DDS_TypeCodeFactory *factory() { return DDS_TypeCodeFactory_get_instance(); }

// The type codes a test builds, deleted with it.
class Types {
 public:
  ~Types() {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) {
      DDS_TypeCodeFactory_delete_tc(factory(), *it, nullptr);
    }
  }
  DDS_TypeCode *keep(DDS_TypeCode *tc) {
    EXPECT_NE(nullptr, tc);
    owned_.push_back(tc);
    return tc;
  }
  DDS_TypeCode *structType(const char *name) {
    DDS_StructMemberSeq none;
    return keep(DDS_TypeCodeFactory_create_struct_tc_ex(factory(), name, DDS_FINAL_EXTENSIBILITY, &none, nullptr));
  }
  DDS_TypeCode *valueType(const char *name, const DDS_TypeCode *base) {
    DDS_ValueMemberSeq none;
    return keep(DDS_TypeCodeFactory_create_value_tc_ex(factory(), name, DDS_FINAL_EXTENSIBILITY, DDS_VALUE_MODIFIER_NONE,
                                                       base, &none, nullptr));
  }
  DDS_TypeCode *sequenceOf(DDS_UnsignedLong bound, const DDS_TypeCode *element) {
    return keep(DDS_TypeCodeFactory_create_sequence_tc(factory(), bound, element, nullptr));
  }
  DDS_TypeCode *arrayOf(std::initializer_list<DDS_UnsignedLong> dims, const DDS_TypeCode *element) {
    DDS_UnsignedLongSeq seq;
    seq.ensure_length(static_cast<int32_t>(dims.size()), static_cast<int32_t>(dims.size()));
    int32_t i = 0;
    for (DDS_UnsignedLong d : dims) seq[i++] = d;
    return keep(DDS_TypeCodeFactory_create_array_tc(factory(), &seq, element, nullptr));
  }
  DDS_TypeCode *stringOf(DDS_UnsignedLong bound) {
    return keep(DDS_TypeCodeFactory_create_string_tc(factory(), bound, nullptr));
  }
  DDS_TypeCode *aliasOf(const char *name, const DDS_TypeCode *type, bool pointer) {
    return keep(DDS_TypeCodeFactory_create_alias_tc(factory(), name, type, pointer, nullptr));
  }
  DDS_TypeCode *enumType(const char *name, std::initializer_list<std::pair<const char *, DDS_Long>> enumerators) {
    return keep(korvane::test::tcindex::enumType(name, enumerators));
  }
  struct Case {
    const char *name;
    std::vector<DDS_Long> labels;
    const DDS_TypeCode *type;
  };
  DDS_TypeCode *unionType(const char *name, const DDS_TypeCode *discriminator, DDS_Long defaultIndex,
                          const std::vector<Case> &cases) {
    DDS_UnionMemberSeq members;
    members.ensure_length(static_cast<int32_t>(cases.size()), static_cast<int32_t>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
      DDS_UnionMember &m = members[static_cast<int32_t>(i)];
      m.name = const_cast<char *>(cases[i].name);
      m.type = const_cast<DDS_TypeCode *>(cases[i].type);
      const auto n = static_cast<int32_t>(cases[i].labels.size());
      m.labels.ensure_length(n, n);
      for (int32_t j = 0; j < n; ++j) m.labels[j] = cases[i].labels[static_cast<size_t>(j)];
    }
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_union_tc_ex(factory(), name, DDS_FINAL_EXTENSIBILITY, discriminator,
                                                              defaultIndex, &members, nullptr);
    for (int32_t j = 0; j < members.length(); ++j) {
      members[j].name = nullptr;
      members[j].type = nullptr;
    }
    return keep(tc);
  }

 private:
  std::vector<DDS_TypeCode *> owned_;
};

const DDS_TypeCode *prim(DDS_TCKind kind) { return DDS_TypeCodeFactory_get_primitive_tc(factory(), kind); }

void add(DDS_TypeCode *tc, const char *name, const DDS_TypeCode *type, DDS_Octet flags = DDS_MEMBER_FLAG_REQUIRED,
         bool pointer = false) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode_add_member_ex(tc, name, 0x7FFFFFFF, type, flags, DDS_VISIBILITY_PUBLIC, pointer, -1, DDS_BOOLEAN_TRUE,
                             &ex);
  ASSERT_EQ(DDS_EXCEPTION_NONE, ex) << name;
}

// The dynamic type tree of FilterSample {__data: user, __info: the sample information} with its
// union map, as a compilation builds them.
class Sample {
 public:
  explicit Sample(const DDS_TypeCode *user, const DDS_SqlTypeSupportAlignmentQos &align = DDS_SQL_TYPE_SUPPORT_ALIGNMENT_DEFAULT) {
    DDS_StructMemberSeq none;
    tc_ = DDS_TypeCodeFactory_create_struct_tc_ex(factory(), "FilterSample", DDS_EXTENSIBLE_EXTENSIBILITY, &none,
                                                  nullptr);
    add(tc_, "__data", user, DDS_MEMBER_FLAG_REQUIRED, true);
    add(tc_, "__info", DDS_FilterSampleInfo_get_typecode(), DDS_MEMBER_FLAG_REQUIRED, true);
    map_ = DDS_SqlTypeSupportGlobalUnionMap_new();
    root_ = DDS_SqlTypeSupport_create_dynamic_type(tc_, &align, map_);
    EXPECT_NE(nullptr, root_);
  }
  ~Sample() {
    if (root_ != nullptr) DDS_SqlTypeSupport_delete_dynamic_type(root_);
    DDS_SqlTypeSupportGlobalUnionMap_delete(map_);
    DDS_TypeCodeFactory_delete_tc(factory(), tc_, nullptr);
  }
  void *root() const { return root_; }

 private:
  DDS_TypeCode *tc_ = nullptr;
  DDS_SqlTypeSupportGlobalUnionMap *map_ = nullptr;
  DDS_SqlTypeSupport_DynamicType *root_ = nullptr;
};

struct OperandDeleter {
  void operator()(DDS_SqlFilterOperand *op) const { DDS_SqlFilter_free_symbol(op); }
};
using Operand = std::unique_ptr<DDS_SqlFilterOperand, OperandDeleter>;

// Resolves the name at the start of TEXT (up to its first space, or the whole text).
Operand lookup(const Sample &sample, const std::string &text, bool nullComparison = false) {
  const char *begin = text.c_str();
  const size_t space = text.find(' ');
  const char *end = begin + (space == std::string::npos ? text.size() : space);
  return Operand(DDS_SqlFilter_symbol_lookup(begin, end, sample.root(), nullComparison ? 1 : 0));
}

// One path step as the tests spell it.
struct Step {
  uint16_t kind;
  uint32_t countOrA;  // dereference: the count; offset: a; sequence: c; load: small offset
  int32_t c = -1;     // union check: the member index
  int16_t small = 0;  // union check: the small offset
  uint32_t a = 0;     // union check: the discriminator kind
  uint8_t flag = 0;
};

Step off(uint32_t a) { return {DDS_SQLFILTER_STEP_OFFSET, a}; }
Step deref(uint32_t n) { return {DDS_SQLFILTER_STEP_DEREFERENCE, n}; }
Step seq(int32_t index) { return {DDS_SQLFILTER_STEP_SEQUENCE, static_cast<uint32_t>(index)}; }
Step load() { return {DDS_SQLFILTER_STEP_LOAD, DDS_SQL_LAYOUT_SEQUENCE_BUFFER_OFFSET}; }
Step unionCheck(int16_t small, uint32_t discriminatorKind, int32_t member, uint8_t isDefault) {
  Step s{DDS_SQLFILTER_STEP_UNION, 0};
  s.small = small;
  s.a = discriminatorKind;
  s.c = member;
  s.flag = isDefault;
  return s;
}

std::string describe(const DDS_SqlFilterPathStep &s) {
  return "kind " + std::to_string(DDS_SqlFilterPathStep_kind(s)) + " count " + std::to_string(DDS_SqlFilterPathStep_count(s)) +
         " small " + std::to_string(s.small_offset) + " a " + std::to_string(s.a) + " c " + std::to_string(s.c) +
         " flag " + std::to_string(s.flag);
}

void expectPath(const DDS_SqlFilterOperand *op, const std::vector<Step> &steps, const std::string &what) {
  ASSERT_NE(nullptr, op) << what;
  ASSERT_EQ(static_cast<DDS_Long>(steps.size()) - 1, op->value.l) << what;
  for (size_t i = 0; i < steps.size(); ++i) {
    const DDS_SqlFilterPathStep &s = op->path[i];
    const Step &e = steps[i];
    const std::string where = what + ", step " + std::to_string(i) + ": " + describe(s);
    ASSERT_EQ(e.kind, DDS_SqlFilterPathStep_kind(s)) << where;
    switch (e.kind) {
      case DDS_SQLFILTER_STEP_OFFSET:
        EXPECT_EQ(e.countOrA, s.a) << where;
        EXPECT_EQ(0, s.small_offset) << where;
        break;
      case DDS_SQLFILTER_STEP_DEREFERENCE:
        EXPECT_EQ(e.countOrA, DDS_SqlFilterPathStep_count(s)) << where;
        break;
      case DDS_SQLFILTER_STEP_SEQUENCE:
        EXPECT_EQ(static_cast<int32_t>(e.countOrA), s.c) << where;
        break;
      case DDS_SQLFILTER_STEP_LOAD:
        EXPECT_EQ(static_cast<int32_t>(e.countOrA), s.small_offset) << where;
        break;
      case DDS_SQLFILTER_STEP_UNION:
        EXPECT_EQ(e.small, s.small_offset) << where;
        EXPECT_EQ(e.a, s.a) << where;
        EXPECT_EQ(e.c, s.c) << where;
        EXPECT_EQ(e.flag, s.flag) << where;
        EXPECT_NE(nullptr, s.b) << where;
        break;
      default:
        break;
    }
    if (e.kind != DDS_SQLFILTER_STEP_UNION && e.kind != DDS_SQLFILTER_STEP_SEQUENCE) {
      EXPECT_EQ(-1, s.c) << where;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The station's sample and a structure of every shape, with their C++ mirrors.
// ---------------------------------------------------------------------------------------------
struct TC {  // struct T { long w; long y; long z; }
  int32_t w, y, z;
};
struct UC {  // union U switch (long) { case 1: octet ox; case 2: double dy; default: long lz; }
  int32_t d;
  alignas(8) uint8_t ox;  // the members follow one another after the discriminator
  double dy;
  int32_t lz;
};
struct U64C {  // union W switch (long long) { case 5: long wa; case 6: octet wb; }
  int64_t d;
  int32_t wa;
  uint8_t wb;
};
struct BaseC {  // valuetype B { long bx; long shared; }
  int32_t bx, shared;
};
struct VC {  // valuetype V : B { long shared; long vx; }
  BaseC base;
  int32_t shared, vx;
};
struct KC {  // struct K { long a; long b; } (no keys)
  int32_t a, b;
};
struct K2C {  // struct K2 { @key long a; long b; }
  int32_t a, b;
};
struct TopC {
  double d;
  int32_t x;
  QEXCdrSequenceHeader s;  // sequence<T, 5>
  int32_t a[3][4];
  UC u;
  char *str;  // string<10>
  uint8_t key[16];
  int32_t color;  // Color
  int32_t *opt;   // @optional long
  int32_t *pa[3];  // @optional long pa[3]: pointer elements in place
  VC v;
  KC k;
  K2C k2;
  U64C w;
  int32_t id;  // @key
};

class SqlSymbolTest : public ::testing::Test {
 protected:
  SqlSymbolTest() {
    DDS_TypeCode *t = types.structType("T");
    add(t, "w", prim(DDS_TK_LONG));
    add(t, "y", prim(DDS_TK_LONG));
    add(t, "z", prim(DDS_TK_LONG));
    DDS_TypeCode *u = types.unionType("U", prim(DDS_TK_LONG), 2,
                                      {{"ox", {1}, prim(DDS_TK_OCTET)}, {"dy", {2}, prim(DDS_TK_DOUBLE)},
                                       {"lz", {3}, prim(DDS_TK_LONG)}});
    DDS_TypeCode *w = types.unionType("W", prim(DDS_TK_LONGLONG), -1,
                                      {{"wa", {5}, prim(DDS_TK_LONG)}, {"wb", {6}, prim(DDS_TK_OCTET)}});
    DDS_TypeCode *base = types.valueType("B", nullptr);
    add(base, "bx", prim(DDS_TK_LONG));
    add(base, "shared", prim(DDS_TK_LONG));
    DDS_TypeCode *v = types.valueType("V", base);
    add(v, "shared", prim(DDS_TK_LONG));
    add(v, "vx", prim(DDS_TK_LONG));
    DDS_TypeCode *k = types.structType("K");
    add(k, "a", prim(DDS_TK_LONG));
    add(k, "b", prim(DDS_TK_LONG));
    DDS_TypeCode *k2 = types.structType("K2");
    add(k2, "a", prim(DDS_TK_LONG), DDS_MEMBER_FLAG_KEY);
    add(k2, "b", prim(DDS_TK_LONG));
    color = types.enumType("Color", {{"RED", 0}, {"GREEN", 1}, {"BLUE", 7}});

    top = types.structType("Top");
    add(top, "d", prim(DDS_TK_DOUBLE));
    add(top, "x", prim(DDS_TK_LONG));
    add(top, "s", types.sequenceOf(5, t));
    add(top, "a", types.arrayOf({3, 4}, prim(DDS_TK_LONG)));
    add(top, "u", u);
    add(top, "str", types.stringOf(10));
    add(top, "key", types.arrayOf({16}, prim(DDS_TK_OCTET)), DDS_MEMBER_FLAG_KEY);
    add(top, "color", color);
    add(top, "opt", prim(DDS_TK_LONG), 0);
    add(top, "pa", types.arrayOf({3}, prim(DDS_TK_LONG)), 0);
    add(top, "v", v);
    add(top, "k", k, DDS_MEMBER_FLAG_KEY);
    add(top, "k2", k2, DDS_MEMBER_FLAG_KEY);
    add(top, "w", w);
    add(top, "id", prim(DDS_TK_LONG), DDS_MEMBER_FLAG_KEY);
    sample = std::make_unique<Sample>(top);
  }

  static constexpr uint32_t kData = offsetof(FilterSample, __data);
  static constexpr uint32_t kInfo = offsetof(FilterSample, __info);

  Types types;
  DDS_TypeCode *color = nullptr;
  DDS_TypeCode *top = nullptr;
  std::unique_ptr<Sample> sample;
};

// ---------------------------------------------------------------------------------------------

TEST_F(SqlSymbolTest, PathsOfMembersIndexesUnionsAndBases) {
  constexpr auto S = offsetof(TopC, s);
  constexpr auto A = offsetof(TopC, a);
  constexpr auto U = offsetof(TopC, u);
  constexpr auto UA = offsetof(UC, ox);  // the union's member area
  constexpr auto V = offsetof(TopC, v);
  constexpr auto W = offsetof(TopC, w);
  constexpr auto WA = offsetof(U64C, wa);
  struct Row {
    const char *name;
    std::vector<Step> steps;
    uint32_t kind;
  };
  const Row rows[] = {
      {"x", {off(kData), deref(1), off(offsetof(TopC, x))}, DDS_TK_LONG},
      {"d", {off(kData), deref(1), off(0)}, DDS_TK_DOUBLE},
      // s[2].y: the sequence check holds the index, the load takes the element buffer, then the
      // element and the member merge into one offset.
      {"s[2].w", {off(kData), deref(1), off(S), seq(2), load(), off(2 * sizeof(TC))}, DDS_TK_LONG},
      {"s[2].y", {off(kData), deref(1), off(S), seq(2), load(), off(2 * sizeof(TC) + offsetof(TC, y))}, DDS_TK_LONG},
      {"s[0x4].z", {off(kData), deref(1), off(S), seq(4), load(), off(4 * sizeof(TC) + offsetof(TC, z))}, DDS_TK_LONG},
      {"a[1][2]", {off(kData), deref(1), off(A + 6 * sizeof(int32_t))}, DDS_TK_LONG},
      {"a[ 2 ][0x3]", {off(kData), deref(1), off(A + 11 * sizeof(int32_t))}, DDS_TK_LONG},
      {"a(1)(2)", {off(kData), deref(1), off(A + 6 * sizeof(int32_t))}, DDS_TK_LONG},
      {"u._d", {off(kData), deref(1), off(U)}, DDS_TK_LONG},
      {"u.ox", {off(kData), deref(1), off(U + UA), unionCheck(UA, DDS_TK_LONG, 0, 0), off(0)}, DDS_TK_OCTET},
      {"u.dy",
       {off(kData), deref(1), off(U + UA), unionCheck(UA, DDS_TK_LONG, 1, 0), off(offsetof(UC, dy) - UA)},
       DDS_TK_DOUBLE},
      {"u.lz",
       {off(kData), deref(1), off(U + UA), unionCheck(UA, DDS_TK_LONG, 2, 1), off(offsetof(UC, lz) - UA)},
       DDS_TK_LONG},
      // A 64-bit discriminator: the member area after 8 bytes, the check told the discriminator's kind.
      {"w._d", {off(kData), deref(1), off(W)}, DDS_TK_LONGLONG},
      {"w.wa", {off(kData), deref(1), off(W + WA), unionCheck(WA, DDS_TK_LONGLONG, 0, 0), off(0)}, DDS_TK_LONG},
      // A member of a value type's base is found before an own member of the same name.
      {"v.shared", {off(kData), deref(1), off(V + offsetof(BaseC, shared))}, DDS_TK_LONG},
      {"v.bx", {off(kData), deref(1), off(V + offsetof(BaseC, bx))}, DDS_TK_LONG},
      {"v.vx", {off(kData), deref(1), off(V + offsetof(VC, vx))}, DDS_TK_LONG},
      {"str", {off(kData), deref(1), off(offsetof(TopC, str))}, DDS_TK_STRING},
      {"color", {off(kData), deref(1), off(offsetof(TopC, color))}, DDS_TK_ENUM},
      // A pointer member: the value lies where the pointer points.
      {"opt", {off(kData), deref(1), off(offsetof(TopC, opt)), deref(1)}, DDS_TK_LONG},
      // Pointer elements lie in place; the element is where its cell points.
      {"pa[2]", {off(kData), deref(1), off(offsetof(TopC, pa) + 2 * sizeof(void *)), deref(1)}, DDS_TK_LONG},
      {"k.b", {off(kData), deref(1), off(offsetof(TopC, k) + offsetof(KC, b))}, DDS_TK_LONG},
      // The sample information, at the record's second pointer.
      {"@related_reader_guid.value",
       {off(kInfo), deref(1), off(offsetof(DDS_FilterSampleInfo, related_reader_guid))},
       DDS_SQLFILTER_KIND_OCTETS},
      {"@related_sample_identity.sequence_number.low",
       {off(kInfo), deref(1), off(offsetof(DDS_FilterSampleInfo, related_sample_identity) + 20)},
       DDS_TK_ULONG},
  };
  for (const Row &row : rows) {
    Operand op = lookup(*sample, row.name);
    expectPath(op.get(), row.steps, row.name);
    if (op == nullptr) continue;
    EXPECT_EQ(row.kind, op->type) << row.name;
    EXPECT_EQ(static_cast<DDS_Long>(DDS_SQLFILTER_FORM_PATH), op->form) << row.name;
    EXPECT_EQ(nullptr, op->range) << row.name;
    ASSERT_NE(nullptr, op->member_type) << row.name;
  }
}

TEST_F(SqlSymbolTest, UnionChecksCarryTheLabelTable) {
  Operand dy = lookup(*sample, "u.dy");
  Operand lz = lookup(*sample, "u.lz");
  ASSERT_NE(nullptr, dy);
  ASSERT_NE(nullptr, lz);
  const DDS_SqlTypeSupport_DynamicTypeLabel *table = dy->path[3].b;
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(table, lz->path[3].b);
  // Entry 0 counts the labels; they follow sorted, each with its member.
  ASSERT_EQ(3, table[0].label);
  EXPECT_EQ(1, table[1].label);
  EXPECT_EQ(2, table[2].label);
  EXPECT_EQ(1u, table[2].member_index);
}

TEST_F(SqlSymbolTest, KeyStatusAndRelatedGuidKind) {
  struct Row {
    const char *name;
    DDS_Long isKey;
    DDS_Long relatedGuid;
    uint32_t kind;
    DDS_UnsignedLong length;
  };
  const Row rows[] = {
      {"id", 1, 0, DDS_TK_LONG, 0},
      {"x", 0, 0, DDS_TK_LONG, 0},
      {"key", 1, 0, DDS_SQLFILTER_KIND_OCTETS, 16},
      // A key member of a type without keys of its own is key throughout.
      {"k.a", 1, 0, DDS_TK_LONG, 0},
      {"k.b", 1, 0, DDS_TK_LONG, 0},
      // Inside a type with keys of its own, only those are.
      {"k2.a", 1, 0, DDS_TK_LONG, 0},
      {"k2.b", 0, 0, DDS_TK_LONG, 0},
      {"u.dy", 0, 0, DDS_TK_DOUBLE, 0},
      {"@related_sample_identity.writer_guid.value", 0, 1, DDS_SQLFILTER_KIND_OCTETS, 16},
      {"@related_source_guid.value", 0, 2, DDS_SQLFILTER_KIND_OCTETS, 16},
      {"@related_reader_guid.value", 0, 3, DDS_SQLFILTER_KIND_OCTETS, 16},
      {"@related_reader_guid.value[3]", 0, 3, DDS_TK_OCTET, 0},
      {"@related_sample_identity.sequence_number.high", 0, 0, DDS_TK_LONG, 0},
  };
  for (const Row &row : rows) {
    Operand op = lookup(*sample, row.name);
    ASSERT_NE(nullptr, op) << row.name;
    EXPECT_EQ(row.isKey, op->is_key) << row.name;
    EXPECT_EQ(row.relatedGuid, op->related_guid_kind) << row.name;
    EXPECT_EQ(row.kind, op->type) << row.name;
    if (row.kind == DDS_SQLFILTER_KIND_OCTETS) {
      EXPECT_EQ(row.length, op->length) << row.name;
    }
  }
}

TEST_F(SqlSymbolTest, NullComparisonsNeedAPointerOrAString) {
  ApiLogCapture log;
  for (const char *name : {"str", "opt", "pa[1]"}) {
    EXPECT_NE(nullptr, lookup(*sample, name, true)) << name;
  }
  EXPECT_EQ(0, log.count("cannot be compared to null"));
  for (const char *name : {"x", "u.dy", "key", "s[1].y", "color"}) {
    log.clear();
    const std::string text = std::string(name) + " = NULL";
    EXPECT_EQ(nullptr, lookup(*sample, text, true)) << name;
    EXPECT_EQ(1, log.count("symbol starting with [" + text + "] cannot be compared to null")) << name;
  }
}

TEST_F(SqlSymbolTest, RefusedNamesAreLoggedAndReleased) {
  struct Row {
    const char *text;  // the name runs to the first space
    const char *message;
  };
  const Row rows[] = {
      {"nothing = 1", "member starting with [nothing = 1] not found"},
      {"x.y = 1", "symbol starting with [x.y = 1] is not a union or struct"},
      {"v.nothing", "member starting with [nothing] not found"},
      {"u.nothing", "member starting with [nothing] not found"},
      {"@priority = 1", "member starting with [priority = 1] not found"},
      {"s = 1", "symbol starting with [s = 1] is not a primitive"},
      {"a[1] = 1", "] missing on array index"},
      {"a[1]", "] missing on array index"},
      {"a[3][0]", "index < 0 || index > 2"},
      {"a[0][4]", "index < 0 || index > 3"},
      {"a[-1][0]", "index < 0 || index > 2"},
      {"a[1][2", "] missing on array index"},
      // An index beyond 32 signed bits is refused, not truncated (4294967298 would be element 2).
      {"a[4294967298][0]", "index < 0 || index > 2"},
      {"a[0x100000002][0]", "index < 0 || index > 2"},
      {"x[1]", "internal error: Neither array or sequence being indexed"},
      {"s[5].y", "sequence length out of range: 5 > 4"},
      {"s[-1].y", "index < 0 || index > 4"},
      {"s[4294967298].y", "index < 0 || index > 4"},
      {"u", "symbol starting with [u] is not a primitive"},
      {"v", "symbol starting with [v] is not a primitive"},
      {"a[1]. = 1", "] missing on array index"},
      {"k. = 1", "member starting with [ = 1] not found"},
  };
  for (const Row &row : rows) {
    ApiLogCapture log;
    EXPECT_EQ(nullptr, lookup(*sample, row.text)) << row.text;
    EXPECT_EQ(1, log.count(row.message)) << row.text << "\n" << log.text();
  }
}

TEST_F(SqlSymbolTest, EnumeratorsResolveToTheirOrdinals) {
  Operand field = lookup(*sample, "color");
  ASSERT_NE(nullptr, field);
  struct Row {
    const char *text;
    bool found;
    DDS_Long ordinal;
  };
  const Row rows[] = {{"RED", true, 0}, {"GREEN", true, 1}, {"BLUE", true, 7},
                      {"red", false, 0}, {"GRE", false, 0}, {"GREENER", false, 0}, {"", false, 0}};
  ApiLogCapture log;
  for (const Row &row : rows) {
    const std::string text = row.text;
    Operand value(DDS_SqlFilter_enum_lookup(text.c_str(), text.c_str() + text.size(), field.get()));
    ASSERT_EQ(row.found, value != nullptr) << row.text;
    if (value == nullptr) continue;
    EXPECT_EQ(static_cast<uint32_t>(DDS_TK_LONG), value->type) << row.text;
    EXPECT_EQ(static_cast<DDS_Long>(DDS_SQLFILTER_FORM_IMMEDIATE), value->form) << row.text;
    EXPECT_EQ(row.ordinal, value->value.l) << row.text;
    EXPECT_EQ(0, value->related_guid_kind) << row.text;
  }
  EXPECT_EQ(0u, log.all().size()) << log.text();  // an unknown enumerator is not logged

  Operand notEnum = lookup(*sample, "x");
  ASSERT_NE(nullptr, notEnum);
  const std::string text = "RED'";
  EXPECT_EQ(nullptr, DDS_SqlFilter_enum_lookup(text.c_str(), text.c_str() + 3, notEnum.get()));
  EXPECT_EQ(1, log.count("symbol starting with [RED'] is not an enum"));
  DDS_SqlFilter_free_symbol(nullptr);
}

TEST_F(SqlSymbolTest, RandomNamesResolveToSoundPathsOrNothing) {
  // Names as a remote reader may send them: pieces of member names, indexes and separators in any
  // order. Each either fails cleanly or gives a path the evaluator can walk.
  const char *const pieces[] = {"x", "s", "a", "u", "v", "k", "k2", "w", "d", "str", "key", "color", "opt", "pa",
                                "dy", "ox", "lz", "_d", "y", "z", "wa", "shared", "bx", "vx", "b", "nothing", ".",
                                ".", ".", "[", "[", "]", "]", "(", ")", "0", "2", "3", "-1", "0x3", "4294967298",
                                " ", "@", "related_reader_guid", "value", "\n", "[1]", "[2][3]", "[0x1]"};
  std::mt19937_64 random(korvane::test::seed());
  ApiLogCapture log;  // the refusals are expected; keep them off the console
  int resolved = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string name;
    const int count = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      name += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    const bool nullComparison = random() % 4 == 0;
    Operand op(DDS_SqlFilter_symbol_lookup(name.c_str(), name.c_str() + name.size(), sample->root(),
                                           nullComparison ? 1 : 0));
    if (op == nullptr) continue;
    ++resolved;
    ASSERT_GE(op->value.l, 1) << name;
    ASSERT_LT(op->value.l, DDS_SQLFILTER_PATH_MAX_STEPS) << name;
    EXPECT_EQ(DDS_SQLFILTER_STEP_OFFSET, DDS_SqlFilterPathStep_kind(op->path[0])) << name;
    EXPECT_EQ(name[0] == '@' ? kInfo : kData, op->path[0].a) << name;
    for (DDS_Long i = 0; i <= op->value.l; ++i) {
      const uint16_t kind = DDS_SqlFilterPathStep_kind(op->path[i]);
      EXPECT_TRUE(kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 6) << name << " step " << i;
      if (kind == DDS_SQLFILTER_STEP_OFFSET) {
        EXPECT_LT(op->path[i].a, sizeof(TopC) + sizeof(DDS_FilterSampleInfo)) << name;
      }
      if (kind == DDS_SQLFILTER_STEP_SEQUENCE) {
        EXPECT_GE(op->path[i].c, 0) << name;
        EXPECT_LT(op->path[i].c, 5) << name;
      }
    }
    EXPECT_NE(nullptr, op->member_type) << name;
  }
  EXPECT_GT(resolved, 50);  // about one name in sixty resolves
}

// A Top sample in memory, as a type plug-in holds it.
struct TopSample {
  TopC top{};
  TC elements[3] = {{10, 20, 30}, {11, 21, 31}, {12, 22, 32}};
  int32_t optValue = 5;
  int32_t cells[2] = {10, 11};
  std::string text = "hello";

  TopSample() {
    top.d = 1.5;
    top.x = 42;
    top.s._owned = false;
    top.s._contiguous_buffer = elements;
    top.s._maximum = 3;
    top.s._length = 3;
    top.s._sequence_init = QEX_CDR_SEQUENCE_MAGIC_NUMBER;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) top.a[i][j] = i * 10 + j;
    top.u.d = 2;
    top.u.dy = 3.5;
    top.str = text.data();
    for (int i = 0; i < 16; ++i) top.key[i] = static_cast<uint8_t>(i);
    top.color = 7;  // BLUE
    top.opt = &optValue;
    top.pa[0] = &cells[0];
    top.pa[1] = &cells[1];
    top.pa[2] = nullptr;
    top.v.base.bx = 1;
    top.v.base.shared = 100;
    top.v.shared = 200;
    top.v.vx = 300;
    top.k = {1, 2};
    top.k2 = {3, 4};
    top.w.d = 5;
    top.w.wa = 9;
    top.id = 77;
  }
  TopSample(const TopSample &) = delete;
  TopSample &operator=(const TopSample &) = delete;
};

TEST_F(SqlSymbolTest, CompiledPathsReadTheSampleInMemory) {
  // Every shape of path through the compiler and the evaluator, on a sample laid out by C++.
  TopSample sample;
  DDS_FilterSampleInfo info;
  info.related_reader_guid.value[15] = 0xAB;
  struct Row {
    const char *expression;
    bool passes;
  };
  const Row rows[] = {
      {"x = 42", true},
      {"x = 41", false},
      {"d > 1.25", true},
      {"s[2].y = 22", true},
      {"s[0].w = 10 AND s[1].z = 31", true},
      {"s[4].y = 22", false},  // beyond the sequence's length: absent
      {"a[1][2] = 12", true},
      {"a[2][3] = 23", true},
      {"a[0x2][0x1] = 21", true},
      {"u._d = 2", true},
      {"u.dy = 3.5", true},
      {"u.ox = 0", false},  // not the selected member
      {"u.lz = 0", false},
      {"w._d = 5", true},
      {"w.wa = 9", true},
      {"w.wb = 0", false},
      {"v.shared = 100", true},  // the base's member
      {"v.bx = 1 AND v.vx = 300", true},
      {"str = 'hello'", true},
      {"str MATCH 'hel*'", true},
      {"color = 'BLUE'", true},
      {"color = 'RED'", false},
      {"opt = 5", true},
      {"pa[1] = 11", true},
      {"pa[0] = 11", false},
      {"pa[2] = 0", false},  // a null element is absent
      {"key = &hex(000102030405060708090A0B0C0D0E0F)", true},
      {"key = &hex(000102030405060708090A0B0C0D0E00)", false},
      {"k.a = 1 AND k2.b = 4 AND id = 77", true},
      {"@related_reader_guid.value = &hex(000000000000000000000000000000AB)", true},
      {"@related_source_guid.value = &hex(000000000000000000000000000000AB)", false},
      {"@related_sample_identity.sequence_number.high = -1", true},
  };
  for (const Row &row : rows) {
    DDS_SqlFilterGeneratorQos settings = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
    DDS_StringSeq none;
    void *program = nullptr;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_SqlFilter_compile(&settings, &program, row.expression, &none, top, nullptr, nullptr))
        << row.expression;
    EXPECT_EQ(row.passes, DDS_SqlFilter_evaluate(nullptr, program, &sample.top, &info) != 0) << row.expression;
    DDS_SqlFilter_finalize(nullptr, program);
  }

  // A 64-bit discriminator is read whole: 2^32 + 5 selects no member labelled 5.
  sample.top.w.d = (int64_t{1} << 32) + 5;
  for (const Row &row : {Row{"w.wa = 9", false}, Row{"w._d = 4294967301L", true}, Row{"w._d = 5", false}}) {
    DDS_SqlFilterGeneratorQos settings = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
    DDS_StringSeq none;
    void *program = nullptr;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_SqlFilter_compile(&settings, &program, row.expression, &none, top, nullptr, nullptr))
        << row.expression;
    EXPECT_EQ(row.passes, DDS_SqlFilter_evaluate(nullptr, program, &sample.top, &info) != 0) << row.expression;
    DDS_SqlFilter_finalize(nullptr, program);
  }
}

TEST_F(SqlSymbolTest, CompileCodesOfResolution) {
  // What the compiler makes of a resolution: a refused name is an invalid symbol; an octet array
  // pairs with an octet string, not with a number.
  struct Row {
    const char *expression;
    int code;
  };
  const Row rows[] = {
      {"key = 1", -2},
      {"key = &hex(00)", 0},
      {"x = NULL", -15},
      {"str = NULL", 0},
      {"opt = NULL", 0},
      {"nothing = 1", -15},
      {"a[3][0] = 1", -15},
      {"color = 'PURPLE'", -14},
      {"x = 'BLUE'", -2},
  };
  for (const Row &row : rows) {
    DDS_SqlFilterGeneratorQos settings = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
    DDS_StringSeq none;
    void *program = nullptr;
    ApiLogCapture log;
    const DDS_ReturnCode_t rc =
        DDS_SqlFilter_compile(&settings, &program, row.expression, &none, top, nullptr, nullptr);
    if (row.code == 0) {
      EXPECT_EQ(DDS_RETCODE_OK, rc) << row.expression << "\n" << log.text();
    } else {
      EXPECT_EQ(DDS_RETCODE_ERROR, rc) << row.expression;
      EXPECT_EQ(1, log.count("SQL compiler failed with error-code: " + std::to_string(row.code))) << row.expression
                                                                                                 << "\n" << log.text();
    }
    DDS_SqlFilter_finalize(nullptr, program);
  }
}

// A chain of optional structures: each level adds an offset and a dereference.
DDS_TypeCode *chain(Types &types, int levels) {
  DDS_TypeCode *inner = types.structType("Leaf");
  add(inner, "pad", prim(DDS_TK_OCTET));
  add(inner, "leaf", prim(DDS_TK_LONG));
  for (int i = 0; i < levels; ++i) {
    DDS_TypeCode *outer = types.structType(("Level" + std::to_string(i)).c_str());
    add(outer, "n", inner, 0);
    inner = outer;
  }
  return inner;
}

std::string chainName(int levels) {
  std::string name;
  for (int i = 0; i < levels; ++i) name += "n.";
  return name + "leaf";
}

TEST(SqlSymbolPathTest, ThirtyTwoStepsFitAndThirtyThreeAreRefused) {
  // __data gives two steps, each level two, the leaf's offset one: 14 levels take 31 steps.
  for (int levels : {14, 15}) {
    Types types;
    Sample sample(chain(types, levels));
    ApiLogCapture log;
    Operand op = lookup(sample, chainName(levels));
    if (levels == 14) {
      ASSERT_NE(nullptr, op);
      EXPECT_EQ(30, op->value.l);
      EXPECT_EQ(DDS_SQLFILTER_STEP_OFFSET, DDS_SqlFilterPathStep_kind(op->path[30]));
      EXPECT_EQ(4u, op->path[30].a);
      EXPECT_EQ(0u, log.all().size()) << log.text();
    } else {
      EXPECT_EQ(nullptr, op);
      EXPECT_EQ(1, log.count("needs more than 32 path steps")) << log.text();
    }
  }
  // 16 levels would need 35 steps: never written past the operand's 32.
  Types types;
  Sample sample(chain(types, 16));
  ApiLogCapture log;
  EXPECT_EQ(nullptr, lookup(sample, chainName(16)));
}

TEST(SqlSymbolPathTest, SparseMembersAreNamedThroughTheirIds) {
  // Only required members are laid out: c follows a directly, and its name is found by its id.
  Types types;
  DDS_TypeCode *sparse = types.keep(DDS_TypeCodeFactory_create_sparse_tc(factory(), "Sp", DDS_VALUE_MODIFIER_NONE,
                                                                         nullptr, nullptr));
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode_add_member(sparse, "a", 1, prim(DDS_TK_LONG), DDS_MEMBER_FLAG_REQUIRED, &ex);
  DDS_TypeCode_add_member(sparse, "b", 2, prim(DDS_TK_DOUBLE), 0, &ex);
  DDS_TypeCode_add_member(sparse, "c", 3, prim(DDS_TK_LONG), DDS_MEMBER_FLAG_REQUIRED, &ex);
  ASSERT_EQ(DDS_EXCEPTION_NONE, ex);
  Sample sample(sparse);
  expectPath(lookup(sample, "a").get(), {off(0), deref(1), off(0)}, "a");
  expectPath(lookup(sample, "c").get(), {off(0), deref(1), off(4)}, "c");
  ApiLogCapture log;
  EXPECT_EQ(nullptr, lookup(sample, "b"));
  EXPECT_EQ(1, log.count("member starting with [b] not found"));
}

TEST(SqlSymbolPathTest, OffsetsBeyondThirtyTwoBitsAreRefused) {
  // Element 40 of a sequence of 10^8-octet arrays lies 4 * 10^9 bytes in, element 50 beyond what a
  // step holds: refused rather than cut to 32 bits.
  Types types;
  DDS_TypeCode *user = types.structType("Big");
  add(user, "big", types.sequenceOf(100, types.arrayOf({100000000}, prim(DDS_TK_OCTET))));
  Sample sample(user);
  Operand fits = lookup(sample, "big[40][7]");
  expectPath(fits.get(), {off(0), deref(1), off(0), seq(40), load(), off(4000000007u)}, "big[40][7]");
  ApiLogCapture log;
  EXPECT_EQ(nullptr, lookup(sample, "big[50][0]"));
  EXPECT_EQ(1, log.count("internal error: offset out of range")) << log.text();
  EXPECT_EQ(0, log.count("path steps"));
}

TEST(SqlSymbolPathTest, APointerAliasRestartsTheOffsetAtItsTarget) {
  // With 4-byte pointer alignment the pointer alias p lies at 4, and y at 8 of the structure it
  // points to: its offset counts from the target, not from where the pointer was.
  Types types;
  DDS_TypeCode *target = types.structType("S");
  add(target, "x", prim(DDS_TK_LONG));
  add(target, "y", prim(DDS_TK_DOUBLE));
  DDS_TypeCode *user = types.structType("Top2");
  add(user, "a", prim(DDS_TK_LONG));
  add(user, "p", types.aliasOf("PS", target, true));
  DDS_SqlTypeSupportAlignmentQos align = DDS_SQL_TYPE_SUPPORT_ALIGNMENT_DEFAULT;
  align.pointer = 4;
  Sample sample(user, align);
  Operand op = lookup(sample, "p.y");
  expectPath(op.get(), {off(0), deref(1), off(4), deref(1), off(8)}, "p.y");
  Operand x = lookup(sample, "p.x");
  expectPath(x.get(), {off(0), deref(1), off(4), deref(1), off(0)}, "p.x");
}

TEST(SqlSymbolPathTest, TheMemberStepsAreUsableAlone) {
  Types types;
  DDS_TypeCode *user = types.structType("One");
  add(user, "o", prim(DDS_TK_OCTET));
  add(user, "l", prim(DDS_TK_LONG));
  Sample sample(user);
  auto *root = static_cast<DDS_SqlTypeSupport_DynamicType *>(sample.root());
  Operand op(DDS_SqlFilter_symbol_lookup("o", "o" + 1, root, 0));  // a fresh operand to append to
  ASSERT_NE(nullptr, op);

  ApiLogCapture log;
  DDS_Boolean inside = DDS_BOOLEAN_FALSE;
  size_t offset = 0;
  size_t vtOffset = 0;
  DDS_Long key = -1;
  EXPECT_EQ(nullptr, DDS_TypeCode_dereference_member_name(root, "__data", 6, &inside, op.get(), &offset, 0, &vtOffset,
                                                          &key, nullptr));
  EXPECT_EQ(1, log.count("!precondition: is_pointer == ((void *)0)"));

  const char *text = "[1]";
  const char *cursor = text;
  EXPECT_EQ(nullptr, DDS_TypeCode_dereference_member_anon(root, &cursor, &inside, op.get(), &offset));
  EXPECT_EQ(1, log.count("Neither array or sequence being indexed"));
}

}  // namespace
