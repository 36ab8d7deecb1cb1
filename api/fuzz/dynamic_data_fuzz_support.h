// What the DynamicData fuzz targets share: the broken-expectation trap, the fixture types, the
// member ids to read, every getter on one member and the three text forms. Included by one
// translation unit each (everything here is internal to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_formatter.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"

namespace {

// A broken expectation ends the run, naming itself.
#define require(condition) requireAt((condition), #condition, __FILE__, __LINE__)

void requireAt(bool condition, const char *text, const char *file, int line) {
  if (!condition) {
    std::fprintf(stderr, "%s:%d: expected %s\n", file, line, text);
    __builtin_trap();
  }
}

DDS_TypeCodeFactory *factory() { return DDS_TypeCodeFactory_get_instance(); }

constexpr DDS_Octet REQUIRED = DDS_MEMBER_FLAG_REQUIRED;
constexpr DDS_Octet KEY = DDS_MEMBER_FLAG_KEY;
constexpr DDS_Octet OPTIONAL = 0;
constexpr DDS_Long NEXT_ID = 0x7FFFFFFF;

void add(DDS_TypeCode *tc, const char *name, DDS_Long id, const DDS_TypeCode *type, DDS_Octet flags) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  require(DDS_TypeCode_add_member(tc, name, id, type, flags, &ex) >= 0);
}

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

DDS_TypeCode *unionU(const DDS_TypeCode *string8) {
  DDS_UnionMemberSeq members;
  require(members.ensure_length(3, 3));
  const char *names[3] = {"d", "s", "o"};
  const DDS_TypeCode *types[3] = {&DDS_g_tc_double, string8, &DDS_g_tc_octet};
  const DDS_Long labels[3] = {1, 2, 0x40000001};
  for (DDS_Long i = 0; i < 3; ++i) {
    members[i].name = const_cast<char *>(names[i]);
    members[i].type = const_cast<DDS_TypeCode *>(types[i]);
    require(members[i].labels.ensure_length(1, 1));
    members[i].labels[0] = labels[i];
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_union_tc(factory(), "U", &DDS_g_tc_long, 2, &members, &ex);
  for (DDS_Long i = 0; i < 3; ++i) members[i].name = nullptr;
  return kept(tc);
}

// The types both fuzz targets read: Ref (the golden vectors' type), S, M and Unbounded, in that
// order. *longSeq10 (may be null) receives the sequence<long,10> made among them.
std::vector<DDS_TypeCode *> makeCoreTypes(DDS_TypeCode **longSeq10Out = nullptr) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCodeFactory *f = factory();
  DDS_TypeCode *string8 = kept(DDS_TypeCodeFactory_create_string_tc(f, 8, &ex));
  DDS_TypeCode *shortSeq10 = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 10, &DDS_g_tc_short, &ex));
  DDS_TypeCode *longSeq10 = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 10, &DDS_g_tc_long, &ex));
  if (longSeq10Out != nullptr) *longSeq10Out = longSeq10;
  DDS_UnsignedLongSeq dims;
  require(dims.ensure_length(2, 2));
  dims[0] = 2;
  dims[1] = 3;
  DDS_TypeCode *longArray23 = kept(DDS_TypeCodeFactory_create_array_tc(f, &dims, &DDS_g_tc_long, &ex));

  DDS_TypeCode *ref = kept(DDS_TypeCodeFactory_create_struct_tc(f, "Ref", nullptr, &ex));
  add(ref, "id", NEXT_ID, &DDS_g_tc_long, KEY);
  add(ref, "name", NEXT_ID, string8, REQUIRED);
  add(ref, "pts", NEXT_ID, shortSeq10, REQUIRED);
  add(ref, "flag", NEXT_ID, &DDS_g_tc_octet, REQUIRED);
  add(ref, "x", NEXT_ID, &DDS_g_tc_double, REQUIRED);

  DDS_TypeCode *point = kept(DDS_TypeCodeFactory_create_struct_tc(f, "Point", nullptr, &ex));
  add(point, "x", NEXT_ID, &DDS_g_tc_long, REQUIRED);
  add(point, "y", NEXT_ID, &DDS_g_tc_long, REQUIRED);
  DDS_TypeCode *u = unionU(string8);
  DDS_TypeCode *s = kept(DDS_TypeCodeFactory_create_struct_tc(f, "S", nullptr, &ex));
  add(s, "id", NEXT_ID, &DDS_g_tc_long, KEY);
  add(s, "name", NEXT_ID, string8, REQUIRED);
  add(s, "pts", NEXT_ID, shortSeq10, REQUIRED);
  add(s, "arr", NEXT_ID, longArray23, REQUIRED);
  add(s, "u", NEXT_ID, u, REQUIRED);
  add(s, "p", NEXT_ID, point, OPTIONAL);

  DDS_TypeCode *inner =
      kept(DDS_TypeCodeFactory_create_struct_tc_ex(f, "Inner", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
  add(inner, "a", 100, &DDS_g_tc_long, REQUIRED);
  add(inner, "b", 200, &DDS_g_tc_short, OPTIONAL);
  DDS_TypeCode *m = kept(DDS_TypeCodeFactory_create_struct_tc_ex(f, "M", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
  add(m, "id", 10, &DDS_g_tc_long, KEY);
  add(m, "inner", 20, inner, REQUIRED);
  add(m, "opt", 30, &DDS_g_tc_double, OPTIONAL);

  DDS_TypeCode *text = kept(DDS_TypeCodeFactory_create_string_tc(f, 0x7FFFFFFF, &ex));
  DDS_TypeCode *longs = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 0x7FFFFFFF, &DDS_g_tc_long, &ex));
  DDS_TypeCode *unbounded = kept(DDS_TypeCodeFactory_create_struct_tc(f, "Unbounded", nullptr, &ex));
  add(unbounded, "text", NEXT_ID, text, REQUIRED);
  add(unbounded, "values", NEXT_ID, longs, REQUIRED);

  return {ref, s, m, unbounded};
}

// The ids to read: those the type declares and 1 to 12 (struct, value type, union label and
// element ids), 0 (none) and one past the largest.
std::vector<DDS_Long> idsOf(const DDS_TypeCode *type) {
  std::vector<DDS_Long> ids;
  for (DDS_Long id = 0; id <= 12; ++id) ids.push_back(id);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (kind != DDS_TK_STRUCT && kind != DDS_TK_VALUE && kind != DDS_TK_SPARSE && kind != DDS_TK_UNION) return ids;
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  for (DDS_UnsignedLong i = 0; ex == DDS_EXCEPTION_NONE && i < count; ++i) {
    const DDS_Long id = DDS_TypeCode_member_id(type, i, &ex);
    if (ex == DDS_EXCEPTION_NONE && id > 12) {
      ids.push_back(id);
      ids.push_back(id + 1);
    }
  }
  return ids;
}

// What the getters gave, kept so that no read is optimized away.
volatile uint64_t g_sink = 0;

// Every getter on one member id; what they give is only touched, not judged.
void readMember(DDS_DynamicData *sample, DDS_Long id) {
  uint64_t sink = 0;
  {
    DDS_Boolean vb = 0;
    DDS_Char vc = 0;
    DDS_Octet vo = 0;
    DDS_Short vs = 0;
    DDS_UnsignedShort vus = 0;
    DDS_Long vl = 0;
    DDS_UnsignedLong vul = 0;
    DDS_LongLong vll = 0;
    DDS_UnsignedLongLong vull = 0;
    DDS_Float vf = 0;
    DDS_Double vd = 0;
    DDS_LongDouble vld{};
    DDS_Wchar vw = 0;
    sink += DDS_DynamicData_get_boolean(sample, &vb, nullptr, id) == DDS_RETCODE_OK ? vb : 0;
    sink += DDS_DynamicData_get_char(sample, &vc, nullptr, id) == DDS_RETCODE_OK ? static_cast<uint8_t>(vc) : 0;
    sink += DDS_DynamicData_get_octet(sample, &vo, nullptr, id) == DDS_RETCODE_OK ? vo : 0;
    sink += DDS_DynamicData_get_short(sample, &vs, nullptr, id) == DDS_RETCODE_OK ? static_cast<uint16_t>(vs) : 0;
    sink += DDS_DynamicData_get_ushort(sample, &vus, nullptr, id) == DDS_RETCODE_OK ? vus : 0;
    sink += DDS_DynamicData_get_long(sample, &vl, nullptr, id) == DDS_RETCODE_OK ? static_cast<uint32_t>(vl) : 0;
    sink += DDS_DynamicData_get_ulong(sample, &vul, nullptr, id) == DDS_RETCODE_OK ? vul : 0;
    sink += DDS_DynamicData_get_longlong(sample, &vll, nullptr, id) == DDS_RETCODE_OK ? static_cast<uint64_t>(vll) : 0;
    sink += DDS_DynamicData_get_ulonglong(sample, &vull, nullptr, id) == DDS_RETCODE_OK ? vull : 0;
    sink += DDS_DynamicData_get_float(sample, &vf, nullptr, id) == DDS_RETCODE_OK ? vf != 0 : 0;
    sink += DDS_DynamicData_get_double(sample, &vd, nullptr, id) == DDS_RETCODE_OK ? vd != 0 : 0;
    sink += DDS_DynamicData_get_longdouble(sample, &vld, nullptr, id) == DDS_RETCODE_OK ? vld.bytes[0] : 0;
    sink += DDS_DynamicData_get_wchar(sample, &vw, nullptr, id) == DDS_RETCODE_OK ? vw : 0;
    sink += DDS_DynamicData_get_short_java(sample, &vs, nullptr, id) == DDS_RETCODE_OK ? 1 : 0;
    sink += DDS_DynamicData_get_long_java(sample, &vl, nullptr, id) == DDS_RETCODE_OK ? 1 : 0;
    sink += DDS_DynamicData_get_longlong_java(sample, &vll, nullptr, id) == DDS_RETCODE_OK ? 1 : 0;
  }
  {
    // Strings: allocated, into caller storage, lent.
    char *allocated = nullptr;
    DDS_UnsignedLong size = 0;
    if (DDS_DynamicData_get_string(sample, &allocated, &size, nullptr, id) == DDS_RETCODE_OK) {
      require(allocated != nullptr && std::strlen(allocated) + 1 <= size);
    }
    DDS_String_free(allocated);
    char storage[16];
    char *into = storage;
    size = sizeof(storage);
    if (DDS_DynamicData_get_string(sample, &into, &size, nullptr, id) == DDS_RETCODE_OK) {
      require(std::memchr(storage, 0, sizeof(storage)) != nullptr);
    }
    DDS_Wchar *wide = nullptr;
    size = 0;
    DDS_DynamicData_get_wstring(sample, &wide, &size, nullptr, id);
    DDS_Wstring_free(wide);
    char *lent = nullptr;
    DDS_UnsignedLong length = 0;
    if (DDS_DynamicData_loan_stringI(sample, &lent, &length, nullptr, id) == DDS_RETCODE_OK) {
      // A lent string lies inside the sample's storage and ends with its terminator; a required
      // string never set lends nothing, of length 1.
      require(lent != nullptr ? length >= 1 && lent[length - 1] == 0 : length == 1);
      if (lent != nullptr) sink += static_cast<uint8_t>(lent[0]);
    }
    DDS_Wchar *lentWide = nullptr;
    if (DDS_DynamicData_loan_wstringI(sample, &lentWide, &length, nullptr, id) == DDS_RETCODE_OK) {
      require(lentWide != nullptr ? length >= 1 && lentWide[length - 1] == 0 : length == 1);
    }
  }
  {
    // Arrays and sequences: the count alone, into caller storage, into sequences.
    DDS_Long longs[16];
    DDS_Short shorts[16];
    DDS_Octet octets[16];
    DDS_Double doubles[16];
    DDS_UnsignedLong length = 0;
    DDS_DynamicData_get_long_array(sample, nullptr, &length, nullptr, id);
    length = 16;
    if (DDS_DynamicData_get_long_array(sample, longs, &length, nullptr, id) == DDS_RETCODE_OK) require(length <= 16);
    length = 16;
    if (DDS_DynamicData_get_short_array(sample, shorts, &length, nullptr, id) == DDS_RETCODE_OK) require(length <= 16);
    length = 16;
    if (DDS_DynamicData_get_octet_array(sample, octets, &length, nullptr, id) == DDS_RETCODE_OK) require(length <= 16);
    length = 16;
    if (DDS_DynamicData_get_double_array(sample, doubles, &length, nullptr, id) == DDS_RETCODE_OK)
      require(length <= 16);
    DDS_LongSeq longSeq;
    DDS_ShortSeq shortSeq;
    DDS_OctetSeq octetSeq;
    DDS_LongDoubleSeq longDoubleSeq;
    DDS_WcharSeq wcharSeq;
    DDS_DynamicData_get_long_seq(sample, &longSeq, nullptr, id);
    DDS_DynamicData_get_short_seq(sample, &shortSeq, nullptr, id);
    DDS_DynamicData_get_octet_seq(sample, &octetSeq, nullptr, id);
    DDS_DynamicData_get_longdouble_seq(sample, &longDoubleSeq, nullptr, id);
    DDS_DynamicData_get_wchar_seq(sample, &wcharSeq, nullptr, id);
    sink += static_cast<uint64_t>(longSeq.length() + shortSeq.length() + octetSeq.length() + longDoubleSeq.length() +
                                  wcharSeq.length());
  }
  {
    DDS_DynamicDataMemberInfo info;
    if (DDS_DynamicData_get_member_info(sample, &info, nullptr, id) == DDS_RETCODE_OK && info.member_name != nullptr) {
      sink += std::strlen(info.member_name);
    }
    sink += DDS_DynamicData_member_exists(sample, nullptr, id);
    DDS_DynamicData complex(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    sink += DDS_DynamicData_get_complex_member(sample, &complex, nullptr, id) == DDS_RETCODE_OK;
  }
  g_sink = g_sink + sink;
}

// The three text forms, measured and then cut into a small buffer: a print either fails or gives
// the same size both times, and a cut text stays terminated inside its buffer.
void printAll(DDS_DynamicData *sample) {
  for (DDS_PrintFormatKind kind : {DDS_PRINT_FORMAT_DEFAULT, DDS_PRINT_FORMAT_XML, DDS_PRINT_FORMAT_JSON}) {
    DDS_UnsignedLong needed = 0;
    const DDS_ReturnCode_t measured =
        DDS_DynamicDataFormatter_to_string_w_format_kind(sample, nullptr, &needed, 1, kind);
    char text[64];
    DDS_UnsignedLong size = sizeof text;
    const DDS_ReturnCode_t printed = DDS_DynamicDataFormatter_to_string_w_format_kind(sample, text, &size, 1, kind);
    if (measured == DDS_RETCODE_OK) {
      require(printed == (needed > sizeof text ? DDS_RETCODE_OUT_OF_RESOURCES : DDS_RETCODE_OK));
      require(std::memchr(text, 0, sizeof text) != nullptr);
    }
  }
}

}  // namespace
