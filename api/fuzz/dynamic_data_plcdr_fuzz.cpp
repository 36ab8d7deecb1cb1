// Fuzz target over received parameter-list CDR of DynamicData types. The first byte picks a type
// (its low bits) and the byte order (bit 7) and the two assignability settings (bits 5 and 6); the
// rest is the payload after the encapsulation header. An accepted payload is measured and then
// converted to plain CDR with an optional member tree (the written size must be the measured
// one), converted back to parameter-list CDR along that tree, and read again: the second plain
// form must equal the first byte for byte.
//
// Every run is limited to 64 MB of heap (-malloc_limit_mb=64, added to the command line here unless
// it names a limit of its own): no input may make a conversion allocate more than that.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/dynamic_data/dynamic_data_plcdr.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

DDS_TypeCodeFactory *factory() { return DDS_TypeCodeFactory_get_instance(); }

void add(DDS_TypeCode *tc, const char *name, DDS_Long id, const DDS_TypeCode *type, DDS_Octet flags) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  require(DDS_TypeCode_add_member(tc, name, id, type, flags, &ex) >= 0);
}

DDS_TypeCode *structOf(const char *name, DDS_ExtensibilityKind kind) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc_ex(factory(), name, kind, nullptr, &ex);
  require(tc != nullptr);
  return tc;
}

DDS_TypeCode *unionOf(const char *name, DDS_ExtensibilityKind kind, const DDS_TypeCode *a, const DDS_TypeCode *b,
                      const DDS_TypeCode *c) {
  DDS_UnionMemberSeq members;
  require(members.ensure_length(3, 3));
  const char *names[3] = {"a", "b", "c"};
  const DDS_TypeCode *types[3] = {a, b, c};
  for (DDS_Long i = 0; i < 3; ++i) {
    members[i].name = const_cast<char *>(names[i]);
    members[i].type = const_cast<DDS_TypeCode *>(types[i]);
    require(members[i].labels.ensure_length(1, 1));
    members[i].labels[0] = i + 1;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_union_tc(factory(), name, &DDS_g_tc_long, 2, &members, &ex);
  require(tc != nullptr);
  DDS_TypeCode_set_extensibility_kindI(tc, kind);
  for (DDS_Long i = 0; i < 3; ++i) members[i].name = nullptr;
  return tc;
}

constexpr DDS_Octet REQUIRED = DDS_MEMBER_FLAG_REQUIRED;
constexpr DDS_Octet KEY = DDS_MEMBER_FLAG_KEY;
constexpr DDS_Octet OPTIONAL = 0;

// Every type made, kept reachable for the life of the process (the types hold clones of the
// types they use, so each one is a block of its own), in an array that no destructor at exit
// clears before the leak check.
DDS_TypeCode *g_made[32];
size_t g_madeCount = 0;

DDS_TypeCode *kept(DDS_TypeCode *tc) {
  require(tc != nullptr && g_madeCount < sizeof(g_made) / sizeof(g_made[0]));
  g_made[g_madeCount++] = tc;
  return tc;
}

// The types, made once.
std::vector<DDS_TypeCode *> makeTypes() {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCodeFactory *f = factory();
  DDS_TypeCode *string8 = kept(DDS_TypeCodeFactory_create_string_tc(f, 8, &ex));
  DDS_TypeCode *shortSeq = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 10, &DDS_g_tc_short, &ex));
  DDS_TypeCode *longSeq = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 0x7FFFFFFF, &DDS_g_tc_long, &ex));
  DDS_TypeCode *wstring = kept(DDS_TypeCodeFactory_create_wstring_tc(f, 4, &ex));
  DDS_EnumMemberSeq enumerators;
  require(enumerators.ensure_length(2, 2));
  enumerators[0].name = const_cast<char *>("A");
  enumerators[0].ordinal = 3;
  enumerators[1].name = const_cast<char *>("B");
  enumerators[1].ordinal = 5;
  DDS_TypeCode *e = kept(DDS_TypeCodeFactory_create_enum_tc(f, "E", &enumerators, &ex));
  enumerators[0].name = nullptr;
  enumerators[1].name = nullptr;
  require(string8 && shortSeq && longSeq && wstring && e);

  DDS_TypeCode *point = kept(structOf("Point", DDS_FINAL_EXTENSIBILITY));
  add(point, "x", 1, &DDS_g_tc_long, REQUIRED);
  add(point, "y", 2, &DDS_g_tc_long, OPTIONAL);
  DDS_TypeCode *inner = kept(structOf("Inner", DDS_MUTABLE_EXTENSIBILITY));
  add(inner, "a", 100, &DDS_g_tc_long, REQUIRED);
  add(inner, "b", 200, &DDS_g_tc_short, OPTIONAL);
  add(inner, "big", 0x3F05, &DDS_g_tc_octet, OPTIONAL);
  DDS_TypeCode *mu = kept(unionOf("MU", DDS_MUTABLE_EXTENSIBILITY, &DDS_g_tc_long, string8, inner));
  DDS_TypeCode *fu = kept(unionOf("FU", DDS_EXTENSIBLE_EXTENSIBILITY, &DDS_g_tc_double, point, e));
  DDS_TypeCode *points = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 0x7FFFFFFF, point, &ex));
  DDS_TypeCode *inners = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 3, inner, &ex));
  DDS_UnsignedLongSeq dims;
  require(dims.ensure_length(1, 1));
  dims[0] = 2;
  DDS_TypeCode *pointArray = kept(DDS_TypeCodeFactory_create_array_tc(f, &dims, point, &ex));
  require(points && inners && pointArray);

  DDS_TypeCode *m = kept(structOf("M", DDS_MUTABLE_EXTENSIBILITY));
  add(m, "id", 10, &DDS_g_tc_long, KEY);
  add(m, "inner", 20, inner, REQUIRED);
  add(m, "opt", 30, &DDS_g_tc_double, OPTIONAL);
  add(m, "u", 40, mu, REQUIRED);
  add(m, "e", 50, e, REQUIRED);
  DDS_TypeCode *s = kept(structOf("S", DDS_EXTENSIBLE_EXTENSIBILITY));
  add(s, "id", 1, &DDS_g_tc_long, KEY);
  add(s, "name", 2, string8, REQUIRED);
  add(s, "pts", 3, shortSeq, REQUIRED);
  add(s, "arr", 4, pointArray, REQUIRED);
  add(s, "u", 5, fu, REQUIRED);
  add(s, "p", 6, point, OPTIONAL);
  add(s, "w", 7, wstring, OPTIONAL);
  DDS_TypeCode *lists = kept(structOf("Lists", DDS_MUTABLE_EXTENSIBILITY));
  add(lists, "values", 1, longSeq, REQUIRED);
  add(lists, "points", 2, points, REQUIRED);
  add(lists, "inners", 3, inners, OPTIONAL);
  return {m, s, lists, mu, inner};
}

struct Stream {
  Stream(uint8_t *bytes, size_t size, uint8_t endian) {
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, reinterpret_cast<char *>(bytes), static_cast<int32_t>(size));
    QEXCdrStream_setEndian(&s, endian);
  }
  size_t offset() const { return static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&s)); }
  QEXCdrStream s;
};

// PL to plain with a fresh tree; false when refused. tree is left for the caller to delete.
bool toPlain(const DDS_TypeCode *type, std::vector<uint8_t> &pl, uint8_t endian,
             const PRESTypePluginSampleAssignabilityProperty &assign,
             std::vector<DDS_DynamicDataTypePluginStreamMemberPositionInfo> &table,
             DDS_DynamicDataOptionalMemberTree *tree, std::vector<uint8_t> *plain) {
  uint64_t epoch = 0;
  DDS_DynamicDataTypePluginStreamTypeInfo sti{&epoch, static_cast<DDS_Long>(table.size()), table.data()};
  DDS_DynamicDataTypePluginLoggingContext lc{type, type, type, 1};
  DDS_UnsignedLong size = 0;
  Stream measureSrc(pl.data(), pl.size(), endian);
  if (!DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr(&size, &sti, nullptr, 0, &measureSrc.s, nullptr, &lc,
                                                         &assign)) {
    return false;
  }
  plain->assign(size, 0xEE);
  Stream src(pl.data(), pl.size(), endian);
  Stream dst(plain->data(), plain->size(), endian);
  DDS_DynamicDataOptionalNode *root = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
  DDS_DynamicDataTypePluginOptionalInfo info{tree, root, root, 1, 0};
  require(DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr(nullptr, &sti, &info, 0, &src.s, &dst.s, &lc, &assign));
  require(dst.offset() == size);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::vector<DDS_TypeCode *> *const types = new std::vector<DDS_TypeCode *>(makeTypes());
  if (size < 1) return 0;
  const DDS_TypeCode *type = (*types)[data[0] % types->size()];
  const uint8_t endian = (data[0] & 0x80) ? QEX_CDR_BIG_ENDIAN : QEX_CDR_LITTLE_ENDIAN;
  const PRESTypePluginSampleAssignabilityProperty assign{(data[0] & 0x20) ? 1 : 0, (data[0] & 0x40) ? 1 : 0};
  std::vector<uint8_t> pl(data + 1, data + size);
  const DDS_Long entries = DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(type);
  require(entries >= 0);
  std::vector<DDS_DynamicDataTypePluginStreamMemberPositionInfo> table(static_cast<size_t>(entries));
  DDS_DynamicDataOptionalMemberTreeProperty property{4, -1, -1, 1};

  DDS_DynamicDataOptionalMemberTree *tree = DDS_DynamicDataOptionalMemberTree_new(&property);
  require(tree != nullptr);
  std::vector<uint8_t> plain;
  if (toPlain(type, pl, endian, assign, table, tree, &plain)) {
    std::vector<uint8_t> back(plain.size() * 4 + 1024);
    std::vector<uint8_t> plainCopy = plain;
    Stream src(plainCopy.data(), plainCopy.size(), endian);
    Stream dst(back.data(), back.size(), endian);
    DDS_DynamicDataTypePluginLoggingContext lc{type, type, type, 1};
    DDS_DynamicDataTypePluginOptionalInfo info{tree, nullptr, DDS_DynamicDataOptionalMemberTree_getRoot(tree)->child,
                                               1, 0};
    require(DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(nullptr, 0, 1, nullptr, &src.s, &dst.s, &info, &lc, 1));
    back.resize(dst.offset());
    DDS_DynamicDataOptionalMemberTree *again = DDS_DynamicDataOptionalMemberTree_new(&property);
    require(again != nullptr);
    std::vector<uint8_t> plain2;
    require(toPlain(type, back, endian, assign, table, again, &plain2));
    require(plain2 == plain);
    DDS_DynamicDataOptionalMemberTree_delete(again);
  }
  DDS_DynamicDataOptionalMemberTree_delete(tree);
  return 0;
}
