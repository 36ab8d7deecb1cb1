// Fuzz target over whole serialized DynamicData samples: the first byte picks the type (modulo 4:
// Ref, S, M or Unbounded), the rest is a serialized sample with its encapsulation header, taken by
// DDS_DynamicData_from_cdr_buffer. An accepted sample is then read through every getter by id,
// lent through loan_stringI, printed in the three formats and copied; the copy and the sample
// compare alike both ways. to_cdr_buffer gives the size its null-buffer query gave, refuses one
// byte less, and reads back through from_cdr_buffer to the same bytes; for a keyed type the key
// hash of the sample equals the key hash of the bytes it serialized to. Refused bytes leave the
// sample's earlier value as it was.
//
// Every run is limited to 64 MB of heap (-malloc_limit_mb=64, added to the command line here unless
// it names a limit of its own): no input may make an operation allocate more than that.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "api/dynamic_data/dynamic_data_plugin.h"
#include "api/fuzz/fuzz_malloc_limit.h"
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
    std::fprintf(stderr, "dynamic_data_cdr_fuzz.cpp:%d: expected %s\n", line, text);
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

// The types, made once: Ref (the golden vectors' type), S, M and Unbounded, in the order the first
// input byte picks them.
std::vector<DDS_TypeCode *> makeTypes() {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCodeFactory *f = factory();
  DDS_TypeCode *string8 = kept(DDS_TypeCodeFactory_create_string_tc(f, 8, &ex));
  DDS_TypeCode *shortSeq10 = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 10, &DDS_g_tc_short, &ex));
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

// The sample's CDR with its encapsulation header, written into a block of the size the
// null-buffer query gave (what it writes is no longer; a block one byte shorter than what it wrote
// is refused). Empty when the sample does not serialize.
std::vector<uint8_t> toCdr(DDS_DynamicData *sample) {
  DDS_UnsignedLong size = 0;
  if (DDS_DynamicData_to_cdr_buffer(sample, nullptr, &size) != DDS_RETCODE_OK) return {};
  require(size >= 4);
  std::vector<uint8_t> out(size, 0);
  DDS_UnsignedLong length = size;
  require(DDS_DynamicData_to_cdr_buffer(sample, reinterpret_cast<char *>(out.data()), &length) == DDS_RETCODE_OK);
  require(length >= 4 && length <= size);
  out.resize(length);
  std::vector<uint8_t> shorter(length - 1, 0);
  DDS_UnsignedLong room = length - 1;
  require(DDS_DynamicData_to_cdr_buffer(sample, reinterpret_cast<char *>(shorter.data()), &room) != DDS_RETCODE_OK);
  return out;
}

// Per type: its plug-in support with a keyed reader endpoint (for the key hashes), and the CDR of
// a known value the sample holds before each input.
struct Fixture {
  const DDS_TypeCode *type = nullptr;
  DDS_DynamicDataPluginSupport *support = nullptr;
  PRESTypePluginParticipantInfo participantInfo{};
  PRESTypePluginEndpointInfo info{};
  PRESTypePluginParticipantData participantData = nullptr;
  PRESTypePluginEndpointData reader = nullptr;
  std::vector<uint8_t> known;
};

std::vector<Fixture> *makeFixtures() {
  auto *fixtures = new std::vector<Fixture>();
  const DDS_DynamicDataTypeProperty_t property;
  for (DDS_TypeCode *type : makeTypes()) {
    Fixture &f = fixtures->emplace_back();
    f.type = type;
    f.support = DDS_DynamicDataPluginSupport_new(type, &property);
    require(f.support != nullptr);
    f.participantData =
        DDS_DynamicDataTypePlugin_on_participant_attached(f.support, &f.participantInfo, 1, nullptr, nullptr);
    require(f.participantData != nullptr);
    PRESTypePluginEndpointInfo_initialize(&f.info);
    f.info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
    f.info.isKeyed = f.support->keyed ? 1 : 0;
    f.info.initialSamples = 1;
    f.info.maxSamples = 2;
    f.reader = DDS_DynamicDataTypePlugin_on_endpoint_attached(f.participantData, &f.info, 1, nullptr);
    require(f.reader != nullptr);
    DDS_DynamicData sample(type, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    require(DDS_DynamicData_is_valid(&sample));
    const DDS_ReturnCode_t set = f.support->keyed ? DDS_DynamicData_set_long(&sample, "id", 0, 41)
                                                  : DDS_DynamicData_set_string(&sample, "text", 0, "known");
    require(set == DDS_RETCODE_OK);
    f.known = toCdr(&sample);
    require(!f.known.empty());
  }
  return fixtures;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::vector<Fixture> *const fixtures = makeFixtures();
  if (size < 1) return 0;
  Fixture &f = (*fixtures)[data[0] % fixtures->size()];
  // The payload in a block of its own size, so that a read beyond it is an overrun.
  std::vector<char> payload(data + 1, data + size);
  const char *bytes = payload.empty() ? "" : payload.data();
  const auto length = static_cast<DDS_UnsignedLong>(payload.size());

  DDS_DynamicData *sample = DDS_DynamicData_new(f.type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  require(sample != nullptr);
  require(DDS_DynamicData_from_cdr_buffer(sample, reinterpret_cast<const char *>(f.known.data()),
                                          static_cast<DDS_UnsignedLong>(f.known.size())) == DDS_RETCODE_OK);
  if (DDS_DynamicData_from_cdr_buffer(sample, bytes, length) != DDS_RETCODE_OK) {
    require(toCdr(sample) == f.known);
    DDS_DynamicData_delete(sample);
    return 0;
  }
  const DDS_UnsignedLong count = DDS_DynamicData_get_member_count(sample);
  for (DDS_Long id : idsOf(f.type)) readMember(sample, id);
  for (DDS_UnsignedLong i = 0; i < count && i < 16; ++i) {
    DDS_DynamicDataMemberInfo info;
    DDS_DynamicData_get_member_info_by_index(sample, &info, i);
  }
  printAll(sample);

  DDS_DynamicData *copy = DDS_DynamicData_new(f.type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  require(copy != nullptr);
  const std::vector<uint8_t> once = toCdr(sample);
  if (DDS_DynamicData_copy(copy, sample) == DDS_RETCODE_OK) {
    require(DDS_DynamicData_equal(copy, sample) == DDS_DynamicData_equal(sample, copy));
    require(toCdr(copy) == once);
  }
  if (!once.empty()) {
    // What it serialized to reads back, and serializes to the same bytes.
    DDS_DynamicData *again = DDS_DynamicData_new(f.type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    require(again != nullptr);
    require(DDS_DynamicData_from_cdr_buffer(again, reinterpret_cast<const char *>(once.data()),
                                            static_cast<DDS_UnsignedLong>(once.size())) == DDS_RETCODE_OK);
    require(toCdr(again) == once);
    DDS_DynamicData_delete(again);
    if (f.support->keyed) {
      PRESTypePluginKeyHash fromSample{};
      if (DDS_DynamicDataTypePlugin_instance_to_keyhash(f.reader, &fromSample, sample) == 1) {
        std::vector<char> serialized(once.begin(), once.end());
        QEXCdrStream stream;
        QEXCdrStream_init(&stream);
        QEXCdrStream_set(&stream, serialized.data(), static_cast<int32_t>(serialized.size()));
        QEXCdrStream_resetPosition(&stream);
        PRESTypePluginKeyHash fromBytes{};
        require(DDS_DynamicDataTypePlugin_serialized_sample_to_keyhash(f.reader, &stream, &fromBytes, 1, nullptr) == 1);
        require(std::memcmp(fromBytes.value, fromSample.value, 16) == 0);
      }
    }
  }
  DDS_DynamicData_delete(copy);
  DDS_DynamicData_delete(sample);
  return 0;
}
