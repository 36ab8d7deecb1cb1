// The filter sample layout: the dynamic type tree, the union map, the plug-in tree's sizes and
// offsets (against the compiler's own layout of matching C++ structures over the real sequence
// template), the heap maximum, default values and the member-size query.
#include "api/filter/sql_layout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/tests/type_code_builder.h"

namespace {

using tctest::M;

// Builds type codes with small helpers, turns them into a dynamic type and then a plug-in tree,
// and compares the offsets and sizes found there with C++ structures or worked numbers. Laid runs
// that chain in its constructor and undoes it in its destructor, so a test mostly hands over a
// type code and reads the plug-in. The label tables of unions live in the map, which therefore has
// to exist before the type and go after it. Later tests use the same trees for the heap maximum,
// default values, refused input and failing allocations.
constexpr DDS_SqlTypeSupportAlignmentQos kAlign = DDS_SQL_TYPE_SUPPORT_ALIGNMENT_DEFAULT;

// These helpers hand out the addresses of global type codes, so one primitive code can appear in
// many trees at once.
QEXCdrTypeCode *L() { return &QEX_CDR_LONG_TYPE_CODE; }
QEXCdrTypeCode *O() { return &QEX_CDR_OCTET_TYPE_CODE; }
QEXCdrTypeCode *D() { return &QEX_CDR_DOUBLE_TYPE_CODE; }

// The flag is set on the member, not on its type. When the type is an array, the layout moves the
// flag to the array's elements, which gives an array of pointers rather than a pointer to an
// array.
M pointerMember(const char *name, QEXCdrTypeCode *type) {
  M m{name, type};
  m.isPointer = 1;
  return m;
}
// An empty list of values describes the default member of a union, whose index is then given to
// unionOf separately.
M labels(const char *name, QEXCdrTypeCode *type, std::vector<int32_t> values) {
  M m{name, type};
  m.labels = std::move(values);
  return m;
}

// The three descriptions of one type, released together.
struct Laid {
  // Holds the type code for as long as the object lives. The body of the destructor runs before
  // members are destroyed, so the trees below are deleted while their type code still exists.
  tctest::Owned tc;
  DDS_SqlTypeSupportGlobalUnionMap *map = DDS_SqlTypeSupportGlobalUnionMap_new();
  DDS_SqlTypeSupport_DynamicType *type = nullptr;
  DDS_SqlTypePlugin *plugin = nullptr;

  // When the type is refused, the plug-in is not attempted and stays null, so a test can detect a
  // failure of either step by looking at plugin alone.
  explicit Laid(QEXCdrTypeCode *t, const DDS_SqlTypeSupportAlignmentQos &align = kAlign) : tc(t) {
    type = DDS_SqlTypeSupport_create_dynamic_type(tc.get(), &align, map);
    if (type != nullptr) plugin = DDS_SqlTypeSupport_create_dynamic_plugin(type, nullptr);
  }
  // Undoes the build in reverse: the plug-in made from the type, then the type, then the map that
  // owns the label tables the type points at. The null checks matter because deleting a null type
  // or plug-in logs an error.
  ~Laid() {
    if (plugin != nullptr) DDS_SqlTypeSupport_delete_dynamic_plugin(plugin);
    if (type != nullptr) DDS_SqlTypeSupport_delete_dynamic_type(type);
    DDS_SqlTypeSupportGlobalUnionMap_delete(map);
  }
  // The offset of member i from the start of the value (base part included).
  size_t at(size_t i) const {
    // A plug-in member counts its offset from the end of the base part. In the Every type the base
    // takes 8 bytes, so the first member has offset 0 in the plug-in and 8 here, which is what
    // offsetof gives.
    return plugin->member[i]->offset + (plugin->parent_plugin != nullptr ? plugin->parent_plugin->size : 0);
  }
};

// ---------------------------------------------------------------------------------------------
// The layout equals the C++ layout of the same structure
// ---------------------------------------------------------------------------------------------
struct CBase {
  // Four bytes and one byte, padded to 8 by the alignment of the long. The padding belongs to the
  // base, so the first member of a derived value starts after it.
  int32_t b0;
  uint8_t b1;
};
// The twin of a union is a structure, because the sample gives each member its own place. The
// discriminator is at 0, x at 8 since the inner structure is aligned to the double, y at 16, and
// the whole takes 24 bytes.
struct CUnion {
  int32_t _d;
  struct {
    uint8_t x;
    double y;
  } _u;
};
struct CInner {
  uint8_t a;
  double b;
};
// The fields follow the order of the members in everyKind and of the expected offsets, since the
// test matches them by index. A member added to one of the three has to be added at the same place
// in the others. The base part stands as the first field.
struct CEvery {
  CBase parent;
  uint8_t o;
  char *s;
  DDS_Wchar *w;
  DDS_LongSeq seq;
  int32_t *opt_long;
  // An optional string needs no second pointer: the string's own pointer can be null to say that
  // the value is absent.
  char *opt_s;
  int32_t *parr[2][3];
  CUnion u;
  DDS_LongDouble ld;
  int16_t sh;
  int64_t ll;
  uint16_t us;
  double d;
  char c;
  float f;
  DDS_Enum e;
  DDS_Wchar wc;
  uint8_t bo;
  uint64_t ull;
  int32_t *ptr_long;
  CInner inner;
  int32_t al;
  // The pointer comes from the alias ALP itself, whereas the plain alias AL above it leaves the
  // long in place.
  int32_t *alp;
  DDS_LongSeq *opt_seq;
  CInner arr[2];
  char *sarr[3];
};

// Builds the type code whose sample should match CEvery. The two Inner structures are equal but
// built separately, so that neither node hangs in two places of the tree.
QEXCdrTypeCode *everyKind() {
  QEXCdrTypeCode *base = tctest::valueOf("Base", nullptr, 0, {M{"b0", L()}, M{"b1", O()}});
  QEXCdrTypeCode *un = tctest::unionOf("U", L(), -1, {tctest::label("x", O(), 1), tctest::label("y", D(), 2)});
  QEXCdrTypeCode *inner = tctest::structOf("Inner", {M{"a", O()}, M{"b", D()}});
  QEXCdrTypeCode *inner2 = tctest::structOf("Inner", {M{"a", O()}, M{"b", D()}});
  QEXCdrTypeCode *en = tctest::enumOf("E", {{"A", 3}, {"B", 7}});
  return tctest::valueOf(
      "Every", base, 0,
      {M{"o", O()}, M{"s", tctest::stringOf(20)}, M{"w", tctest::stringOf(5, true)},
       M{"seq", tctest::sequenceOf(L(), 10)}, tctest::optional("opt_long", L()),
       tctest::optional("opt_s", tctest::stringOf(8)), pointerMember("parr", tctest::arrayOf(L(), {2, 3})),
       M{"u", un}, M{"ld", &QEX_CDR_LONGDOUBLE_TYPE_CODE}, M{"sh", &QEX_CDR_SHORT_TYPE_CODE},
       M{"ll", &QEX_CDR_LONGLONG_TYPE_CODE}, M{"us", &QEX_CDR_USHORT_TYPE_CODE}, M{"d", D()},
       M{"c", &QEX_CDR_CHAR_TYPE_CODE}, M{"f", &QEX_CDR_FLOAT_TYPE_CODE}, M{"e", en},
       M{"wc", &QEX_CDR_WCHAR_TYPE_CODE}, M{"bo", &QEX_CDR_BOOLEAN_TYPE_CODE},
       M{"ull", &QEX_CDR_ULONGLONG_TYPE_CODE}, pointerMember("ptr_long", L()), M{"inner", inner},
       M{"al", tctest::aliasOf("AL", L())}, M{"alp", tctest::aliasOf("ALP", L(), 1)},
       tctest::optional("opt_seq", tctest::sequenceOf(L(), 0)), M{"arr", tctest::arrayOf(inner2, {2})},
       M{"sarr", tctest::arrayOf(tctest::stringOf(4), {3})}});
}

TEST(SqlLayout, EveryKindLiesWhereTheCompilerPutsIt) {
  // The layout code works with a fixed number for the size of a sequence. Should the real template
  // grow or shrink, the build stops here instead of the offsets after a sequence being wrong.
  static_assert(sizeof(DDS_LongSeq) == DDS_SQL_LAYOUT_SEQUENCE_SIZE, "a sequence is its header");
  Laid laid(everyKind());
  ASSERT_NE(nullptr, laid.plugin);
  const size_t expected[] = {
      offsetof(CEvery, o),     offsetof(CEvery, s),        offsetof(CEvery, w),     offsetof(CEvery, seq),
      offsetof(CEvery, opt_long), offsetof(CEvery, opt_s), offsetof(CEvery, parr),  offsetof(CEvery, u),
      offsetof(CEvery, ld),    offsetof(CEvery, sh),       offsetof(CEvery, ll),    offsetof(CEvery, us),
      offsetof(CEvery, d),     offsetof(CEvery, c),        offsetof(CEvery, f),     offsetof(CEvery, e),
      offsetof(CEvery, wc),    offsetof(CEvery, bo),       offsetof(CEvery, ull),   offsetof(CEvery, ptr_long),
      offsetof(CEvery, inner), offsetof(CEvery, al),       offsetof(CEvery, alp),   offsetof(CEvery, opt_seq),
      offsetof(CEvery, arr),   offsetof(CEvery, sarr)};
  // The counts must agree before the loop, because it indexes both lists with the same i.
  ASSERT_EQ(std::size(expected), laid.plugin->count_or_bound);
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(expected[i], laid.at(i)) << "member " << i;
  }
  EXPECT_EQ(sizeof(CBase), laid.plugin->parent_plugin->size);
  EXPECT_EQ(sizeof(CEvery), laid.plugin->size);
  // Member 7 is the union u and member 6 the array parr. With 8-byte pointers, parr takes 2 * 3 *
  // 8 = 48 bytes in place.
  EXPECT_EQ(sizeof(CUnion), laid.plugin->member[7]->type_plugin->size);
  EXPECT_EQ(offsetof(CUnion, _u.y), laid.plugin->member[7]->type_plugin->member[1]->offset);
  EXPECT_EQ(sizeof(int32_t *[2][3]), laid.plugin->member[6]->type_plugin->size);

  // Pointer flags: optional non-strings, declared pointers and pointer aliases are pointers; an
  // optional string is its own pointer; an array of pointers lies in place.
  const DDS_SqlTypeSupport_DynamicType *t = laid.type;
  // The indices follow everyKind: 4 is opt_long, 5 opt_s, 6 parr, 19 ptr_long, 22 alp and 23
  // opt_seq. For parr and alp the flag sits on the type below the member, so code that looks for
  // pointers has to check both places.
  EXPECT_TRUE(t->members[4]->is_pointer && t->members[4]->is_optional);
  EXPECT_TRUE(!t->members[5]->is_pointer && t->members[5]->is_optional);
  EXPECT_TRUE(!t->members[6]->is_pointer && t->members[6]->type->is_pointer);
  EXPECT_TRUE(t->members[19]->is_pointer);
  EXPECT_TRUE(!t->members[22]->is_pointer && t->members[22]->type->is_pointer);
  EXPECT_TRUE(t->members[23]->is_pointer);
  EXPECT_EQ(alignof(CEvery), t->alignment);

  // The member-size query agrees with the plug-in sizes.
  for (size_t i = 0; i < std::size(expected); ++i) {
    // Starts from a number that is no member's size, so a query that succeeds without writing its
    // result is noticed.
    size_t size = 99;
    ASSERT_EQ(0, DDS_TypeCode_get_member_size(t, t->members[i], &size));
    // The pointer flag goes along because a pointer member takes just a pointer's room in its
    // parent, however large the value it points at.
    size_t inline_size = DDS_SqlTypePlugin_inline_size(laid.plugin->member[i]->type_plugin,
                                                       laid.plugin->member[i]->is_pointer);
    EXPECT_EQ(inline_size, size) << "member " << i;
  }
  size_t whole = 0;
  ASSERT_EQ(0, DDS_TypeCode_get_type_size(t, &whole));
  EXPECT_EQ(sizeof(CEvery), whole);
}

// The small cases, each against its C++ twin or its known numbers.
TEST(SqlLayout, CaseTableOfOffsetsAndSizes) {
  // Describes one small type. The tree is made through a function pointer when the loop reaches
  // the row, and Laid then takes it over, so no tree is built before it has an owner.
  struct Row {
    const char *what;
    QEXCdrTypeCode *(*make)();
    std::vector<size_t> offsets;
    size_t size;
  };
  // The long has to start at a multiple of 4, which puts a at 0, b at 4 and c at 8, and the end is
  // rounded from 9 to 12 so that array elements stay aligned.
  struct AbC { uint8_t a; int32_t b; uint8_t c; };
  struct DO { double d; uint8_t o; };
  struct LLO { int64_t l; uint8_t o; };
  // Rows with plain numbers can be checked by hand. A union with just an octet puts it at 4, right
  // after the discriminator, and rounds 5 up to 8. The optional long is a pointer, so it starts at
  // 8 and ends at 16; these two numbers hold for 8-byte pointers.
  const std::vector<Row> rows = {
      {"octet, long, octet", [] { return tctest::structOf("S", {M{"a", O()}, M{"b", L()}, M{"c", O()}}); },
       {offsetof(AbC, a), offsetof(AbC, b), offsetof(AbC, c)}, sizeof(AbC)},
      {"double, octet: rounded to 8", [] { return tctest::structOf("S", {M{"d", D()}, M{"o", O()}}); },
       {0, 8}, sizeof(DO)},
      {"long long, octet", [] { return tctest::structOf("S", {M{"l", &QEX_CDR_LONGLONG_TYPE_CODE}, M{"o", O()}}); },
       {0, 8}, sizeof(LLO)},
      {"union long {octet x; double y}: members follow, no overlap",
       [] { return tctest::unionOf("U", L(), -1, {tctest::label("x", O(), 1), tctest::label("y", D(), 2)}); },
       {8, 16}, 24},
      {"union long {octet x}: rounded to the discriminator",
       [] { return tctest::unionOf("U", L(), -1, {tctest::label("x", O(), 1)}); }, {4}, 8},
      {"array 2x3 long", [] { return tctest::structOf("S", {M{"a", tctest::arrayOf(L(), {2, 3})}}); }, {0}, 24},
      {"array 2x3 of pointers", [] { return tctest::structOf("S", {pointerMember("a", tctest::arrayOf(L(), {2, 3}))}); },
       {0}, 6 * sizeof(void *)},
      {"octet then optional long",
       [] { return tctest::structOf("S", {M{"o", O()}, tctest::optional("p", L())}); }, {0, 8}, 16},
      {"octet then sequence", [] { return tctest::structOf("S", {M{"o", O()}, M{"q", tctest::sequenceOf(O(), 3)}}); },
       {0, 8}, 8 + sizeof(DDS_OctetSeq)},
  };
  for (const Row &row : rows) {
    Laid laid(row.make());
    ASSERT_NE(nullptr, laid.plugin) << row.what;
    // A wrong number of members ends the test here, before the loop reads an offset that does not
    // exist.
    ASSERT_EQ(row.offsets.size(), laid.plugin->count_or_bound) << row.what;
    for (size_t i = 0; i < row.offsets.size(); ++i) EXPECT_EQ(row.offsets[i], laid.at(i)) << row.what << " " << i;
    EXPECT_EQ(row.size, laid.plugin->size) << row.what;
  }
}

TEST(SqlLayout, AlignmentTableIsHonoured) {
  // Four-byte doubles and pointers: the 32-bit packing of the same structure.
  DDS_SqlTypeSupportAlignmentQos packed = {1, 2, 4, 4, 4, 4, 1, 4};
  // The octet is at 0, and the double moves up to 4 instead of 8 and ends at 12, where the second
  // octet fits. The string starts at 16 and its pointer still takes 8 bytes, which gives 24: the
  // table changes where a value may start, not how wide it is.
  Laid laid(tctest::structOf("S", {M{"o", O()}, M{"d", D()}, M{"o2", O()}, M{"s", tctest::stringOf(3)}}), packed);
  ASSERT_NE(nullptr, laid.plugin);
  EXPECT_EQ(4u, laid.at(1));
  EXPECT_EQ(12u, laid.at(2));
  EXPECT_EQ(16u, laid.at(3));
  EXPECT_EQ(24u, laid.plugin->size);
}

TEST(SqlLayout, ValueBaseAndSparseMembers) {
  // Members of a derived value count from the end of its base part.
  Laid value(tctest::valueOf("V", tctest::valueOf("B", nullptr, 0, {M{"d", D()}, M{"o", O()}}), 0, {M{"x", O()}}, 2));
  // The base holds a double and an octet, 9 bytes rounded up to 16. The octet x has offset 0 in
  // the plug-in but lies at 16 in the sample, and the end at 17 is rounded up to 24 because the
  // double in the base still sets the alignment.
  ASSERT_NE(nullptr, value.plugin);
  EXPECT_EQ(16u, value.plugin->parent_plugin->size);
  EXPECT_EQ(0u, value.plugin->member[0]->offset);
  EXPECT_EQ(24u, value.plugin->size);

  // A sparse type lays out only its required members of one representation.
  DDS_ExceptionCode_t ex = 0;
  DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
  DDS_TypeCode *sparse = DDS_TypeCodeFactory_create_sparse_tc(f, "P", DDS_VALUE_MODIFIER_NONE, nullptr, &ex);
  ASSERT_NE(nullptr, sparse);
  // The four results 0 to 3 are the indices of the added members, while 5 to 8 are their ids. The
  // layout below keeps the ids but numbers its members anew.
  EXPECT_EQ(0, DDS_TypeCode_add_member(sparse, "a", 5, &DDS_g_tc_octet, DDS_MEMBER_FLAG_REQUIRED, &ex));
  EXPECT_EQ(1, DDS_TypeCode_add_member(sparse, "skipped_optional", 6, &DDS_g_tc_double, 0, &ex));
  EXPECT_EQ(2, DDS_TypeCode_add_member(sparse, "b", 7, &DDS_g_tc_long, DDS_MEMBER_FLAG_REQUIRED, &ex));
  EXPECT_EQ(3, DDS_TypeCode_add_member(sparse, "skipped_two", 8, &DDS_g_tc_long, DDS_MEMBER_FLAG_REQUIRED, &ex));
  // The second representation is what excludes this member: it is required, like a and b, but it
  // no longer has one single type to lay out.
  EXPECT_EQ(1, DDS_TypeCode_add_member_representation(sparse, "skipped_two", 9, &DDS_g_tc_double, &ex));
  DDS_SqlTypeSupportGlobalUnionMap *map = DDS_SqlTypeSupportGlobalUnionMap_new();
  DDS_SqlTypeSupport_DynamicType *t = DDS_SqlTypeSupport_create_dynamic_type(sparse, &kAlign, map);
  ASSERT_NE(nullptr, t);
  // Two of the four members remain. The octet a is at 0 and the long b at 4, as if the members
  // between and after them did not exist, so the size is 8.
  ASSERT_EQ(2u, t->member_count);
  EXPECT_EQ(5, t->members[0]->id);
  EXPECT_EQ(7, t->members[1]->id);
  DDS_SqlTypePlugin *p = DDS_SqlTypeSupport_create_dynamic_plugin(t, nullptr);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(4u, p->member[1]->offset);
  EXPECT_EQ(7u, p->member[1]->sparse_id);
  EXPECT_EQ(8u, p->size);
  // Laid cannot be used for this type code, so the same order is kept by hand: plug-in, type, map,
  // and last the type code, which goes back to the factory that made it.
  DDS_SqlTypeSupport_delete_dynamic_plugin(p);
  DDS_SqlTypeSupport_delete_dynamic_type(t);
  DDS_SqlTypeSupportGlobalUnionMap_delete(map);
  DDS_TypeCodeFactory_delete_tc(f, sparse, nullptr);
}

TEST(SqlLayout, MutableMembersAreSortedById) {
  QEXCdrTypeCode *tc = tctest::structOf("S", {M{"a", O()}, M{"b", L()}, M{"c", D()}}, QEX_CDR_TYPE_CODE_MUTABLE);
  // The ids are changed before Laid is made, because its constructor already builds the trees. In
  // declaration order they are 30, 10 and 20, so sorting really has to move members.
  tc->_members[0]._id = 30;
  tc->_members[1]._id = 10;
  tc->_members[2]._id = 20;
  Laid laid(tc);
  ASSERT_NE(nullptr, laid.plugin);
  ASSERT_EQ(3u, laid.plugin->count_or_bound);
  // Offsets are given in declaration order, a at 0, b at 4 and c at 8, and the sort by id moves
  // the finished members. Read by id 10, 20, 30, the offsets are therefore 4, 8, 0, and a lower
  // index does not mean a lower address.
  EXPECT_EQ(10, laid.plugin->member[0]->id);
  EXPECT_EQ(4u, laid.plugin->member[0]->offset);  // b keeps its place in the layout
  EXPECT_EQ(20, laid.plugin->member[1]->id);
  EXPECT_EQ(8u, laid.plugin->member[1]->offset);
  EXPECT_EQ(30, laid.plugin->member[2]->id);
  EXPECT_EQ(0u, laid.plugin->member[2]->offset);
}

// ---------------------------------------------------------------------------------------------
// Unions: label tables and defaults
// ---------------------------------------------------------------------------------------------
TEST(SqlLayout, UnionDefaultsCaseTable) {
  struct Row {
    const char *what;
    QEXCdrTypeCode *discriminator;
    // The index of the default member, or -1 when the union has none.
    int32_t defaultIndex;
    std::vector<std::vector<int32_t>> labels;  // per member
    int64_t discriminatorValue;
    int32_t initialMember;
  };
  // With a default member, the discriminator is the lowest value from 0 up that has no label:
  // labels 0, 1 and 2 give 3. A boolean with both labels has no free value left, so 0 is taken
  // together with the member labelled 0. Without a default the smallest label counts; compared
  // unsigned, -3 is 4294967293, so 5 wins. In the last row -3 is the sole label and keeps its sign
  // in 64 bits.
  const std::vector<Row> rows = {
      {"labels 1, 2 and a default", L(), 2, {{1}, {2}, {}}, 0, 2},
      {"labels 0, 1, 2 and a default", L(), 3, {{0}, {1}, {2}, {}}, 3, 3},
      {"boolean with both labels and a default", &QEX_CDR_BOOLEAN_TYPE_CODE, 2, {{1}, {0}, {}}, 0, 1},
      {"no default, labels 5 and -3 compared unsigned", L(), -1, {{-3}, {5}}, 5, 1},
      {"no default, several labels: the smallest counts", L(), -1, {{9, 2}, {4}}, 2, 0},
      {"short, default, labels 0 and 1 on one member", &QEX_CDR_SHORT_TYPE_CODE, 1, {{0, 1}, {}}, 2, 1},
      {"long long, no default, label -3", &QEX_CDR_LONGLONG_TYPE_CODE, -1, {{-3}}, -3, 0},
  };
  for (const Row &row : rows) {
    // Four names are enough for the widest row, which has three labelled members and a default.
    static const char *const names[] = {"m0", "m1", "m2", "m3"};
    std::vector<M> members;
    for (size_t i = 0; i < row.labels.size(); ++i) members.push_back(labels(names[i], L(), row.labels[i]));
    Laid laid(tctest::unionOf("U", row.discriminator, row.defaultIndex, members));
    ASSERT_NE(nullptr, laid.plugin) << row.what;
    EXPECT_EQ(row.discriminatorValue, laid.plugin->default_discriminator) << row.what;
    EXPECT_EQ(row.initialMember, laid.plugin->initial_member) << row.what;
    EXPECT_EQ(row.defaultIndex, laid.plugin->default_index) << row.what;
  }

  // An enumeration discriminator: the first enumerator, in declaration order, that no label uses.
  QEXCdrTypeCode *en = tctest::enumOf("E", {{"R", 4}, {"G", 1}, {"B", 9}});
  // R with value 4 is taken by a label, so G with value 1 is chosen and selects the default member
  // at index 1. Counting up from 0, as for integers, would give a value that the enumeration does
  // not have.
  Laid laid(tctest::unionOf("U", en, 1, {labels("r", L(), {4}), labels("other", L(), {})}));
  ASSERT_NE(nullptr, laid.plugin);
  EXPECT_EQ(1, laid.plugin->default_discriminator);
  EXPECT_EQ(1, laid.plugin->initial_member);
}

TEST(SqlLayout, LabelTablesAreSortedAndOwnedByTheMap) {
  Laid laid(tctest::structOf(
      "S", {M{"u1", tctest::unionOf("U1", L(), -1, {labels("a", L(), {7, -2}), labels("b", O(), {3})})},
            M{"u2", tctest::unionOf("U2", L(), -1, {labels("c", O(), {1})})}}));
  ASSERT_NE(nullptr, laid.type);
  // One table for each union, in the order in which the members of the structure are reached: U1
  // first, then U2.
  ASSERT_EQ(2u, laid.map->table_count);
  const DDS_SqlTypeSupport_DynamicTypeLabel *t = laid.type->members[0]->type->labels;
  ASSERT_EQ(laid.map->tables[0], t);
  // Entry 0 holds the number of labels, not a label. The three entries after it are sorted by
  // signed value, -2, 3, 7, and each names the member it selects, so the two labels of member a
  // appear apart from each other.
  ASSERT_EQ(3, t[0].label);
  EXPECT_EQ(-2, t[1].label);
  EXPECT_EQ(0u, t[1].member_index);
  EXPECT_EQ(3, t[2].label);
  EXPECT_EQ(1u, t[2].member_index);
  EXPECT_EQ(7, t[3].label);
  EXPECT_EQ(0u, t[3].member_index);
  EXPECT_EQ(laid.map->tables[1], laid.type->members[1]->type->labels);
  // The plug-in members carry their own labels.
  const DDS_SqlTypePlugin *u1 = laid.plugin->member[0]->type_plugin;
  ASSERT_EQ(2u, u1->member[0]->label_count);
  // Here the labels stay in declaration order, 7 then -2, unlike in the sorted table.
  EXPECT_EQ(-2, u1->member[0]->labels[1]);
  EXPECT_EQ(1u, u1->member[1]->label_count);
  // A member with a single label has no array: the value is in the label field, and code that
  // reads labels must look at label_count first.
  EXPECT_EQ(nullptr, u1->member[1]->labels);
  EXPECT_EQ(3, u1->member[1]->label);
}

// ---------------------------------------------------------------------------------------------
// Heap maximum
// ---------------------------------------------------------------------------------------------
TEST(SqlLayout, HeapMaximumCaseTable) {
  struct Row {
    const char *what;
    QEXCdrTypeCode *(*make)();
    uint32_t expected;
  };
  const uint32_t p = sizeof(void *);
  // A string costs its bound plus two, so string<20> gives 22, while values that lie in the sample
  // cost nothing. A sequence adds a pointer for each string element and 7 bytes once: with 8-byte
  // pointers, (8 + 22) * 10 + 7 = 307. A separately placed long costs 4 + 7, for each array
  // element too. A union adds up its members, 7 + 11 = 18, although one is selected at a time.
  const std::vector<Row> rows = {
      {"primitives only", [] { return tctest::structOf("S", {M{"a", L()}, M{"b", D()}}); }, 0},
      {"string<20>", [] { return tctest::structOf("S", {M{"s", tctest::stringOf(20)}}); }, 22},
      {"wstring<5>", [] { return tctest::structOf("S", {M{"w", tctest::stringOf(5, true)}}); }, 28},
      {"sequence<string<20>,10>",
       [] { return tctest::structOf("S", {M{"q", tctest::sequenceOf(tctest::stringOf(20), 10)}}); },
       (p + 22) * 10 + 7},
      {"optional long", [] { return tctest::structOf("S", {tctest::optional("o", L())}); }, 4 + 7},
      {"array of 3 pointer longs", [] { return tctest::structOf("S", {pointerMember("a", tctest::arrayOf(L(), {3}))}); },
       3 * (4 + 7)},
      {"union members all counted",
       [] { return tctest::unionOf("U", L(), -1, {tctest::label("a", tctest::stringOf(5), 1), tctest::label("b", tctest::stringOf(9), 2)}); },
       7 + 11},
      {"pointer alias of string<3>", [] { return tctest::structOf("S", {M{"a", tctest::aliasOf("A", tctest::stringOf(3), 1)}}); },
       p + 7 + 5},
      {"huge bounds are capped",
       [] { return tctest::structOf("S", {M{"q", tctest::sequenceOf(tctest::stringOf(0x7FFFFFF0), 0x7FFFFFF0)}}); },
       DDS_SQL_LAYOUT_SIZE_MAX},
  };
  for (const Row &row : rows) {
    Laid laid(row.make());
    ASSERT_NE(nullptr, laid.plugin) << row.what;
    // In the last row the product of the bounds is far beyond 32 bits. The result has to stop at
    // the maximum, since a wrapped sum would come out as a small, believable size.
    EXPECT_EQ(row.expected, DDS_SqlTypeSupport_DynamicType_calculate_heap_max_size(laid.plugin, DDS_BOOLEAN_FALSE))
        << row.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Default values
// ---------------------------------------------------------------------------------------------
TEST(SqlLayout, InitializeWritesDefaults) {
  // The C++ twin of the type below, used to read the initialised bytes by field name. As in
  // CUnion, the members of the union follow one another.
  struct CS {
    int16_t sh;
    int32_t e;
    char *s;
    DDS_LongSeq q;
    int32_t *opt;
    struct {
      int16_t _d;
      struct {
        double x;
        int32_t y;
      } _u;
    } u;
    int64_t ll;
  };
  QEXCdrTypeCode *en = tctest::enumOf("E", {{"A", 3}, {"B", 7}});
  QEXCdrTypeCode *un = tctest::unionOf("U", &QEX_CDR_SHORT_TYPE_CODE, 1,
                                       {tctest::label("x", D(), 0), labels("y", L(), {})});
  Laid laid(tctest::structOf("S", {M{"sh", &QEX_CDR_SHORT_TYPE_CODE}, M{"e", en}, M{"s", tctest::stringOf(4)},
                                   M{"q", tctest::sequenceOf(L(), 4)}, tctest::optional("opt", L()), M{"u", un},
                                   M{"ll", &QEX_CDR_LONGLONG_TYPE_CODE}}));
  ASSERT_NE(nullptr, laid.plugin);
  // The fields are read through a cast, so the sizes must agree before the buffer is touched.
  ASSERT_EQ(sizeof(CS), laid.plugin->size);
  // The filler makes a field that was not written show up, as zeroed memory would already look
  // like most of the defaults.
  std::vector<unsigned char> bytes(sizeof(CS), 0xAB);
  // The optional member's pointer is null after a buffer reset; the rest is garbage.
  CS *v = reinterpret_cast<CS *>(bytes.data());
  memset(&v->opt, 0, sizeof v->opt);
  ASSERT_TRUE(DDS_SqlTypeSupport_initialize_sample(laid.plugin, reinterpret_cast<char *>(bytes.data()), 0, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(0, v->sh);
  // The default of an enumeration is its first enumerator, here A with value 3, not zero.
  EXPECT_EQ(3, v->e);
  // A string gets real empty text instead of a null pointer, so a reader need not check for null,
  // while the optional member below stays null.
  ASSERT_NE(nullptr, v->s);
  EXPECT_STREQ("", v->s);
  EXPECT_EQ(0u, reinterpret_cast<QEXCdrSequenceHeader *>(&v->q)->_length);
  EXPECT_EQ(nullptr, v->opt);
  EXPECT_EQ(1, v->u._d);  // default member: 1 is the first value without a label
  EXPECT_EQ(0, v->u._u.y);
  EXPECT_EQ(0, v->ll);

  // Through a pointer cell: the value is written where it points; a null cell fails.
  std::vector<char> target(sizeof(CS), 0x55);
  memset(target.data() + offsetof(CS, opt), 0, sizeof(int32_t *));
  // With the last argument true, the buffer holds the address of the sample instead of the sample
  // itself, so the defaults land in target.
  char *cell[1] = {target.data()};
  ASSERT_TRUE(DDS_SqlTypeSupport_initialize_sample(laid.plugin, reinterpret_cast<char *>(cell), 0, DDS_BOOLEAN_TRUE));
  EXPECT_EQ(3, reinterpret_cast<CS *>(target.data())->e);
  cell[0] = nullptr;
  EXPECT_FALSE(DDS_SqlTypeSupport_initialize_sample(laid.plugin, reinterpret_cast<char *>(cell), 0, DDS_BOOLEAN_TRUE));

  korvane::test::ApiLogCapture log;
  EXPECT_FALSE(DDS_SqlTypeSupport_initialize_sample(nullptr, reinterpret_cast<char *>(cell), 0, DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(log.contains("!precondition: plugin == (0) || buffer == (0)"));
}

// ---------------------------------------------------------------------------------------------
// Refusals
// ---------------------------------------------------------------------------------------------
TEST(SqlLayout, RefusedRootsAndArguments) {
  struct Row {
    const char *what;
    QEXCdrTypeCode *(*make)();
    const char *message;
  };
  // The array row has 0x10000 * 0x8000 = 2^31 doubles, which is 2^34 bytes and more than a 32-bit
  // size can hold. The row with an empty base shows that the members of the bases are counted
  // before a value is called empty.
  const std::vector<Row> rows = {
      {"a sequence root", [] { return tctest::sequenceOf(L(), 3); },
       "kind != DDS_TK_STRUCT && kind != DDS_TK_UNION && kind != DDS_TK_VALUE && kind != DDS_TK_SPARSE"},
      {"a structure without members", [] { return tctest::structOf("S", {}); }, "structure has no members"},
      {"a value whose bases have no members",
       [] { return tctest::valueOf("V", tctest::valueOf("B", nullptr, 0, {}), 0, {}); }, "structure has no members"},
      {"an array too large for the layout",
       [] { return tctest::structOf("S", {M{"a", tctest::arrayOf(D(), {0x10000, 0x8000})}}); },
       "type size exceeds the layout's maximum"},
  };
  for (const Row &row : rows) {
    // A new capture for each row, so that a message left by an earlier row cannot satisfy the
    // check.
    korvane::test::ApiLogCapture log;
    Laid laid(row.make());
    EXPECT_EQ(nullptr, laid.plugin) << row.what;
    EXPECT_TRUE(log.contains(row.message)) << row.what << "\n" << log.text();
  }
  // A value whose base has members is accepted without members of its own.
  Laid inherited(tctest::valueOf("V", tctest::valueOf("B", nullptr, 0, {M{"b", L()}}), 0, {}));
  EXPECT_NE(nullptr, inherited.plugin);

  korvane::test::ApiLogCapture log;
  DDS_SqlTypeSupportGlobalUnionMap *map = DDS_SqlTypeSupportGlobalUnionMap_new();
  tctest::Owned tc(tctest::structOf("S", {M{"a", L()}}));
  // Each null argument is refused with its own name in the log, and the delete functions log a
  // null argument and return.
  EXPECT_EQ(nullptr, DDS_SqlTypeSupport_create_dynamic_type(nullptr, &kAlign, map));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: type_code"));
  EXPECT_EQ(nullptr, DDS_SqlTypeSupport_create_dynamic_type(tc.get(), nullptr, map));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: align_qos"));
  EXPECT_EQ(nullptr, DDS_SqlTypeSupport_create_dynamic_plugin(nullptr, nullptr));
  DDS_SqlTypeSupport_delete_dynamic_type(nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: type"));
  DDS_SqlTypeSupport_delete_dynamic_plugin(nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: plugin"));
  DDS_SqlTypeSupportGlobalUnionMap_delete(map);
}

// Every allocation of the build failing in turn: null and nothing leaked (the address build
// checks the leaks), until the build needs no more allocations than given.
TEST(SqlLayout, AllocationFailuresAnywhereGiveNull) {
  // Built once, before failures are switched on, and reused in each round, so the failing
  // allocations belong to the layout and not to the type code.
  tctest::Owned tc(everyKind());
  korvane::test::ApiLogCapture log;
  bool built = false;
  // Here n is the number of allocations that still succeed: 0 fails the first one, 1 the second,
  // and so on. The limit of 2000 ends the loop if the build never succeeds.
  for (int64_t n = 0; n < 2000 && !built; ++n) {
    // Made before the countdown is set, because the map is needed for the attempt and its own
    // allocations are not under test.
    DDS_SqlTypeSupportGlobalUnionMap *map = DDS_SqlTypeSupportGlobalUnionMap_new();
    ASSERT_NE(nullptr, map);
    QEXOsapiHeap_setFailureCountdown(n);
    DDS_SqlTypeSupport_DynamicType *t = DDS_SqlTypeSupport_create_dynamic_type(tc.get(), &kAlign, map);
    DDS_SqlTypePlugin *p = t != nullptr ? DDS_SqlTypeSupport_create_dynamic_plugin(t, nullptr) : nullptr;
    // Switches the failures off again, so that the clean-up and the next round's map are not
    // affected.
    QEXOsapiHeap_setFailureCountdown(-1);
    built = p != nullptr;
    if (p != nullptr) DDS_SqlTypeSupport_delete_dynamic_plugin(p);
    if (t != nullptr) DDS_SqlTypeSupport_delete_dynamic_type(t);
    DDS_SqlTypeSupportGlobalUnionMap_delete(map);
  }
  // Tells a loop that ended with a complete build from one that ran into the limit.
  EXPECT_TRUE(built);
}

}  // namespace
