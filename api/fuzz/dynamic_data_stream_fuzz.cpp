// Fuzz target over plain CDR read into DynamicData samples. The first byte picks a type (its low
// three bits) and the byte order (bit 7); the rest is the plain CDR after the encapsulation
// header, taken by DDS_DynamicData_from_stream. Every member the type has (and ids around them) is
// then read through every getter by id, lent through loan_stringI, and described by
// get_member_info; the sample is copied, and the copy compacted; the sample and its copy are
// compared and the sample printed in the three formats. What the original writes with
// to_stream the copy writes byte for byte, before and after compact (or both refuse), and what it
// writes is the size get_serialized_size gives. Refused bytes leave the sample writable.
//
// Every run is limited to 64 MB of heap (-malloc_limit_mb=64, added to the command line here unless
// it names a limit of its own): no input may make an operation allocate more than that.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "cdr/stream.h"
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
#define require(condition) requireAt((condition), #condition, __LINE__)

void requireAt(bool condition, const char *text, int line) {
  if (!condition) {
    std::fprintf(stderr, "dynamic_data_stream_fuzz.cpp:%d: expected %s\n", line, text);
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

// The types, made once: Ref (the golden vectors' type), S, M, Unbounded, V : B, the sparse Sp, a
// top-level sequence<long,10> and W { sequence<long double> ld; wstring<4> w; wchar c; }.
std::vector<DDS_TypeCode *> makeTypes() {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCodeFactory *f = factory();
  DDS_TypeCode *string8 = kept(DDS_TypeCodeFactory_create_string_tc(f, 8, &ex));
  DDS_TypeCode *shortSeq10 = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 10, &DDS_g_tc_short, &ex));
  DDS_TypeCode *longSeq10 = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 10, &DDS_g_tc_long, &ex));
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

  DDS_TypeCode *b = kept(DDS_TypeCodeFactory_create_value_tc(f, "B", DDS_VALUE_MODIFIER_NONE, nullptr, nullptr, &ex));
  add(b, "x", NEXT_ID, &DDS_g_tc_long, REQUIRED);
  add(b, "y", NEXT_ID, &DDS_g_tc_long, REQUIRED);
  DDS_TypeCode *v = kept(DDS_TypeCodeFactory_create_value_tc(f, "V", DDS_VALUE_MODIFIER_NONE, b, nullptr, &ex));
  add(v, "z", NEXT_ID, &DDS_g_tc_short, REQUIRED);

  DDS_TypeCode *spBase = kept(DDS_TypeCodeFactory_create_sparse_tc(f, "SpBase", DDS_VALUE_MODIFIER_NONE, nullptr, &ex));
  add(spBase, "b1", 10, &DDS_g_tc_long, REQUIRED);
  DDS_TypeCode *sp = kept(DDS_TypeCodeFactory_create_sparse_tc(f, "Sp", DDS_VALUE_MODIFIER_NONE, spBase, &ex));
  add(sp, "a", 5, &DDS_g_tc_long, REQUIRED);
  add(sp, "c", 7, &DDS_g_tc_short, OPTIONAL);

  DDS_TypeCode *wide = kept(DDS_TypeCodeFactory_create_wstring_tc(f, 4, &ex));
  DDS_TypeCode *longDoubles = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 0x7FFFFFFF, &DDS_g_tc_longdouble, &ex));
  DDS_TypeCode *w = kept(DDS_TypeCodeFactory_create_struct_tc(f, "W", nullptr, &ex));
  add(w, "ld", NEXT_ID, longDoubles, REQUIRED);
  add(w, "w", NEXT_ID, wide, REQUIRED);
  add(w, "c", NEXT_ID, &DDS_g_tc_wchar, REQUIRED);
  return {ref, s, m, unbounded, v, sp, longSeq10, w};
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

struct Stream {
  Stream(char *bytes, size_t size, uint8_t endian) {
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, bytes, static_cast<int32_t>(size));
    QEXCdrStream_setEncapsulationKind(&s,
                                      endian == QEX_CDR_BIG_ENDIAN ? ENCAPSULATION_ID_CDR_BE : ENCAPSULATION_ID_CDR_LE);
    QEXCdrStream_setEndian(&s, endian);
  }
  size_t offset() const { return static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&s)); }
  QEXCdrStream s;
};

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

// The sample as plain CDR in the byte order; false when to_stream refuses.
bool written(DDS_DynamicData *sample, uint8_t endian, std::vector<char> *out) {
  out->assign(1 << 16, 0);
  Stream to(out->data(), out->size(), endian);
  if (DDS_DynamicData_to_stream(sample, &to.s) != DDS_RETCODE_OK) {
    out->clear();
    return false;
  }
  out->resize(to.offset());
  return true;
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

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::vector<DDS_TypeCode *> *const types = new std::vector<DDS_TypeCode *>(makeTypes());
  if (size < 1) return 0;
  const DDS_TypeCode *type = (*types)[(data[0] & 0x07) % types->size()];
  const uint8_t endian = (data[0] & 0x80) ? QEX_CDR_BIG_ENDIAN : QEX_CDR_LITTLE_ENDIAN;
  const DDS_Long kind = endian == QEX_CDR_BIG_ENDIAN ? 0 : 1;
  std::vector<char> bytes(data + 1, data + size);

  DDS_DynamicData *sample = DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  require(sample != nullptr);
  Stream from(bytes.data(), bytes.size(), endian);
  if (DDS_DynamicData_from_stream(sample, &from.s) == DDS_RETCODE_OK) {
    const DDS_UnsignedLong count = DDS_DynamicData_get_member_count(sample);
    for (DDS_Long id : idsOf(type)) readMember(sample, id);
    for (DDS_UnsignedLong i = 0; i < count && i < 16; ++i) {
      DDS_DynamicDataMemberInfo info;
      DDS_DynamicData_get_member_info_by_index(sample, &info, i);
    }

    std::vector<char> original;
    const bool wrote = written(sample, endian, &original);
    if (wrote) {
      // What to_stream wrote is what the size said (the encapsulation header left out of both).
      const DDS_UnsignedLong expected = DDS_DynamicData_get_serialized_size(sample, kind, DDS_BOOLEAN_FALSE);
      require(expected == original.size());
    }
    DDS_DynamicData *copy = DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    require(copy != nullptr);
    if (DDS_DynamicData_copy(copy, sample) == DDS_RETCODE_OK) {
      std::vector<char> again;
      require(written(copy, endian, &again) == wrote && again == original);
      if (DDS_DynamicData_compact(copy) == DDS_RETCODE_OK) {
        require(written(copy, endian, &again) == wrote && again == original);
        for (DDS_Long id : idsOf(type)) readMember(copy, id);
      }
      // Two samples of alike bytes compare alike both ways (malformed bytes: unequal both ways).
      require(DDS_DynamicData_equal(copy, sample) == DDS_DynamicData_equal(sample, copy));
    }
    printAll(sample);
    DDS_DynamicData_delete(copy);
  } else {
    // Refused bytes leave the sample usable: it still writes itself, as measured.
    std::vector<char> out;
    require(written(sample, endian, &out));
    require(DDS_DynamicData_get_serialized_size(sample, kind, DDS_BOOLEAN_FALSE) == out.size());
  }
  DDS_DynamicData_delete(sample);
  return 0;
}
