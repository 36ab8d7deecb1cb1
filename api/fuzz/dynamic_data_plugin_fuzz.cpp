// Fuzz target over received DynamicData payloads: the first byte picks a fixture type (modulo 5),
// the rest is a serialized sample with its encapsulation header. It goes through
// DDS_DynamicData_from_cdr_buffer into a sample holding a known value: refused bytes leave that
// value as it was; accepted bytes give a sample whose CDR reads back to the same CDR. The same
// bytes go through a keyed reader endpoint of the type plug-in: its deserialize, and the key hash
// of the serialized sample, which equals the key hash of the sample it deserialized.
//
// Fixtures: Ref (extensible, keyed, strings and a bounded sequence), Fin (final, keyed, an array),
// M (mutable, keyed, a nested mutable struct and an optional member), Big (mutable, an unbounded
// sequence and an unbounded string), App (extensible, keyed, an optional member).
//
// Every run is limited to 64 MB of heap (-malloc_limit_mb=64, added to the command line here unless
// it names a limit of its own): no input may make an operation allocate more than that.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "api/dynamic_data/dynamic_data_plugin.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "cdr/stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"

namespace {

#define require(condition) requireAt((condition), #condition, __LINE__)

void requireAt(bool condition, const char *text, int line) {
  if (!condition) {
    std::fprintf(stderr, "dynamic_data_plugin_fuzz.cpp:%d: expected %s\n", line, text);
    __builtin_trap();
  }
}

DDS_TypeCodeFactory *factory() { return DDS_TypeCodeFactory_get_instance(); }

constexpr DDS_Octet REQUIRED = DDS_MEMBER_FLAG_REQUIRED;
constexpr DDS_Octet KEY = DDS_MEMBER_FLAG_KEY;
constexpr DDS_Octet OPTIONAL = 0;
constexpr DDS_Long NEXT_ID = 0x7FFFFFFF;

// Made types stay reachable for the life of the process.
DDS_TypeCode *g_made[32];
size_t g_madeCount = 0;

DDS_TypeCode *kept(DDS_TypeCode *tc) {
  require(tc != nullptr && g_madeCount < sizeof(g_made) / sizeof(g_made[0]));
  g_made[g_madeCount++] = tc;
  return tc;
}

void add(DDS_TypeCode *tc, const char *name, DDS_Long id, const DDS_TypeCode *type, DDS_Octet flags) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  require(DDS_TypeCode_add_member(tc, name, id, type, flags, &ex) >= 0);
}

DDS_TypeCode *structure(const char *name, DDS_ExtensibilityKind kind) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  return kept(DDS_TypeCodeFactory_create_struct_tc_ex(factory(), name, kind, nullptr, &ex));
}

struct Fixture {
  const DDS_TypeCode *type = nullptr;
  DDS_DynamicDataPluginSupport *support = nullptr;
  PRESTypePluginParticipantInfo participantInfo{};
  PRESTypePluginEndpointInfo info{};
  PRESTypePluginParticipantData participantData = nullptr;
  PRESTypePluginEndpointData reader = nullptr;
  std::vector<uint8_t> known;  // the CDR of the value a sample holds before each input
};

Fixture g_fixtures[5];

std::vector<uint8_t> toCdr(DDS_DynamicData *sample) {
  DDS_UnsignedLong size = 0;
  require(DDS_DynamicData_to_cdr_buffer(sample, nullptr, &size) == DDS_RETCODE_OK);
  std::vector<uint8_t> out(size + 8, 0);
  DDS_UnsignedLong length = static_cast<DDS_UnsignedLong>(out.size());
  require(DDS_DynamicData_to_cdr_buffer(sample, reinterpret_cast<char *>(out.data()), &length) == DDS_RETCODE_OK);
  out.resize(length);
  return out;
}

void setUp() {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *string8 = kept(DDS_TypeCodeFactory_create_string_tc(factory(), 8, &ex));
  DDS_TypeCode *shortSeq = kept(DDS_TypeCodeFactory_create_sequence_tc(factory(), 10, &DDS_g_tc_short, &ex));
  DDS_TypeCode *longSeq = kept(DDS_TypeCodeFactory_create_sequence_tc(factory(), 0x7FFFFFFF, &DDS_g_tc_long, &ex));
  DDS_TypeCode *text = kept(DDS_TypeCodeFactory_create_string_tc(factory(), 0x7FFFFFFF, &ex));
  DDS_UnsignedLongSeq dims;
  require(dims.ensure_length(1, 1));
  dims[0] = 3;
  DDS_TypeCode *longArray = kept(DDS_TypeCodeFactory_create_array_tc(factory(), &dims, &DDS_g_tc_long, &ex));

  DDS_TypeCode *ref = structure("Ref", DDS_EXTENSIBLE_EXTENSIBILITY);
  add(ref, "id", NEXT_ID, &DDS_g_tc_long, KEY);
  add(ref, "name", NEXT_ID, string8, REQUIRED);
  add(ref, "pts", NEXT_ID, shortSeq, REQUIRED);
  add(ref, "x", NEXT_ID, &DDS_g_tc_double, REQUIRED);
  DDS_TypeCode *fin = structure("Fin", DDS_FINAL_EXTENSIBILITY);
  add(fin, "id", NEXT_ID, &DDS_g_tc_long, KEY);
  add(fin, "arr", NEXT_ID, longArray, REQUIRED);
  add(fin, "name", NEXT_ID, string8, REQUIRED);
  DDS_TypeCode *inner = structure("Inner", DDS_MUTABLE_EXTENSIBILITY);
  add(inner, "a", 100, &DDS_g_tc_long, REQUIRED);
  add(inner, "b", 200, &DDS_g_tc_short, OPTIONAL);
  DDS_TypeCode *m = structure("M", DDS_MUTABLE_EXTENSIBILITY);
  add(m, "id", 10, &DDS_g_tc_long, KEY);
  add(m, "inner", 20, inner, REQUIRED);
  add(m, "opt", 30, &DDS_g_tc_double, OPTIONAL);
  DDS_TypeCode *big = structure("Big", DDS_MUTABLE_EXTENSIBILITY);
  add(big, "values", 1, longSeq, REQUIRED);
  add(big, "text", 2, text, REQUIRED);
  DDS_TypeCode *app = structure("App", DDS_EXTENSIBLE_EXTENSIBILITY);
  add(app, "id", NEXT_ID, &DDS_g_tc_long, KEY);
  add(app, "extra", NEXT_ID, &DDS_g_tc_long, OPTIONAL);
  add(app, "name", NEXT_ID, string8, REQUIRED);

  const DDS_TypeCode *types[5] = {ref, fin, m, big, app};
  const DDS_DynamicDataTypeProperty_t property;
  for (int i = 0; i < 5; ++i) {
    Fixture &f = g_fixtures[i];
    f.type = types[i];
    f.support = DDS_DynamicDataPluginSupport_new(f.type, &property);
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
    DDS_DynamicData sample(f.type, property.data);
    require(DDS_DynamicData_is_valid(&sample));
    const DDS_ReturnCode_t set = i == 3 ? DDS_DynamicData_set_string(&sample, "text", 0, "known")
                                        : DDS_DynamicData_set_long(&sample, "id", 0, 41);
    require(set == DDS_RETCODE_OK);
    f.known = toCdr(&sample);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = (setUp(), true);
  (void)ready;
  if (size < 1) return 0;
  Fixture &f = g_fixtures[data[0] % 5];
  // The payload in a block of its own size, so that a read beyond it is an overrun.
  std::vector<char> payload(data + 1, data + size);
  const char *bytes = payload.empty() ? "" : payload.data();
  const auto length = static_cast<DDS_UnsignedLong>(payload.size());
  const DDS_DynamicDataProperty_t sampleProperty;

  {
    DDS_DynamicData sample(f.type, sampleProperty);
    require(DDS_DynamicData_from_cdr_buffer(&sample, reinterpret_cast<const char *>(f.known.data()),
                                            static_cast<DDS_UnsignedLong>(f.known.size())) == DDS_RETCODE_OK);
    if (DDS_DynamicData_from_cdr_buffer(&sample, bytes, length) != DDS_RETCODE_OK) {
      require(toCdr(&sample) == f.known);
    } else {
      const std::vector<uint8_t> once = toCdr(&sample);
      DDS_DynamicData again(f.type, sampleProperty);
      require(DDS_DynamicData_from_cdr_buffer(&again, reinterpret_cast<const char *>(once.data()),
                                              static_cast<DDS_UnsignedLong>(once.size())) == DDS_RETCODE_OK);
      require(toCdr(&again) == once);
    }
  }

  // Through the reader endpoint, as received data.
  DDS_DynamicData *pooled = DDS_DynamicDataPluginSupport_create_data(f.support);
  require(pooled != nullptr);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, const_cast<char *>(bytes), static_cast<int32_t>(length));
  QEXCdrStream_resetPosition(&stream);
  void *target = pooled;
  const int read = DDS_DynamicDataTypePlugin_deserialize(f.reader, &target, nullptr, &stream, 1, 1, nullptr);
  if (f.support->keyed) {
    QEXCdrStream_resetPosition(&stream);
    PRESTypePluginKeyHash fromBytes{};
    const int hashed =
        DDS_DynamicDataTypePlugin_serialized_sample_to_keyhash(f.reader, &stream, &fromBytes, 1, nullptr);
    require(hashed == read);
    if (read) {
      PRESTypePluginKeyHash fromSample{};
      require(DDS_DynamicDataTypePlugin_instance_to_keyhash(f.reader, &fromSample, pooled) == 1);
      require(std::memcmp(fromBytes.value, fromSample.value, 16) == 0);
    }
  }
  DDS_DynamicDataPluginSupport_destroy_data(f.support, pooled);
  return 0;
}
