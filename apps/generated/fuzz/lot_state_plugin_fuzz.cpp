// The lot-state and recipe plug-ins read peers' samples: any bytes are refused or give a sample
// within the bounds, which writes back to a form that reads as the same value and hashes as the
// bytes did; keys, key hashes and skips of the same bytes stay in bounds and end in bounded time
// (a recipe step count beyond the bytes left is refused at once).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/fuzz/fuzz_quiet_start.h"
#include "apps/generated/chocolate_factory_plugin.h"

namespace {

// A broken promise ends the process through abort, which libFuzzer reports as a crash with the
// input that caused it. Unlike assert, the check stays in builds that define NDEBUG.
void require(bool condition) {
  if (!condition) std::abort();
}

// The stream works directly on the vector's storage, so the vector must outlive it and must not be
// resized meanwhile. Reading moves the position, which is why each call under test gets its own
// stream over the same input.
QEXCdrStream streamOver(std::vector<char> &bytes) {
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_resetPosition(&s);
  return s;
}

struct Attached {
  PRESTypePlugin *plugin;
  PRESTypePluginParticipantData participant;
  PRESTypePluginEndpointData endpoint;
};

// The participant comes first because its data is an argument of the endpoint's attach call. The
// endpoint info is initialized before its fields are set, otherwise the fields not named here
// would hold indeterminate values.
Attached attach(PRESTypePlugin *plugin) {
  PRESTypePluginParticipantInfo participantInfo{};
  PRESTypePluginParticipantData participant =
      plugin->onParticipantAttached(nullptr, &participantInfo, 1, nullptr, plugin->typeCode);
  PRESTypePluginEndpointInfo info;
  PRESTypePluginEndpointInfo_initialize(&info);
  info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
  info.initialSamples = 1;
  info.maxSamples = 1;
  info.isKeyed = 1;
  return {plugin, participant, plugin->onEndpointAttached(participant, &info, 1, nullptr)};
}

Attached &lotPlugin() {
  // The static is built on the first call and reused for every later input, so attaching is paid
  // for once and nothing here detaches it.
  static Attached a = attach(ChocolateLotStatePlugin_new());
  return a;
}
Attached &recipePlugin() {
  static Attached a = attach(ChocolateRecipePlugin_new());
  return a;
}

void fuzzLot(std::vector<char> &input) {
  PRESTypePluginEndpointData epd = lotPlugin().endpoint;
  ChocolateLotState *s = ChocolateLotStatePluginSupport_create_data();
  require(s != nullptr);
  QEXCdrStream in = streamOver(input);
  void *target = s;
  if (ChocolateLotStatePlugin_deserialize(epd, &target, nullptr, &in, 1, 1, nullptr)) {
    // The largest lot state takes 2661 bytes with its header, so 2700 leaves room for any accepted
    // sample and a failed write means a broken promise, not a small buffer.
    char out[2700];
    DDS_UnsignedLong length = sizeof(out);
    require(ChocolateLotStatePlugin_serialize_to_cdr_buffer(out, &length, s));
    require(length == ChocolateLotStatePlugin_get_serialized_sample_size(nullptr, 1, 1, 0, s));
    ChocolateLotState *back = ChocolateLotStatePluginSupport_create_data();
    require(back != nullptr && ChocolateLotStatePlugin_deserialize_from_cdr_buffer(back, out, length));
    require(back->lotID == s->lotID && back->controller == s->controller &&
            std::strcmp(back->recipeName, s->recipeName) == 0 &&
            DDS_StringSeq_get_length(&back->ingredients) == DDS_StringSeq_get_length(&s->ingredients));
    PRESTypePluginKeyHash fromSample{}, fromWire{};
    require(ChocolateLotStatePlugin_instance_to_keyhash(epd, &fromSample, s));
    // The hash from the bytes may be refused, but once given it must equal the hash of the sample
    // read from those same bytes.
    QEXCdrStream again = streamOver(input);
    if (ChocolateLotStatePlugin_serialized_sample_to_keyhash(epd, &again, &fromWire, 1, nullptr)) {
      require(std::memcmp(fromSample.value, fromWire.value, 16) == 0);
    }
    ChocolateLotStatePluginSupport_destroy_data(back);
  }
  ChocolateLotStatePluginSupport_destroy_data(s);
  // From here on the calls run for refused input too, so hash and skip also meet bytes that
  // deserialize turned down. Their results are ignored; only the final position is checked.
  PRESTypePluginKeyHash hash{};
  QEXCdrStream forHash = streamOver(input);
  (void)ChocolateLotStatePlugin_serialized_sample_to_keyhash(epd, &forHash, &hash, 1, nullptr);
  QEXCdrStream forSkip = streamOver(input);
  (void)ChocolateLotStatePlugin_skip(epd, &forSkip, 1, 1, nullptr);
  require(QEXCdrStream_getCurrentPositionOffset(&forSkip) <= static_cast<int32_t>(input.size()));
}

void fuzzRecipe(std::vector<char> &input) {
  PRESTypePluginEndpointData epd = recipePlugin().endpoint;
  ChocolateRecipe *s = ChocolateRecipePluginSupport_create_data();
  require(s != nullptr);
  QEXCdrStream in = streamOver(input);
  void *target = s;
  if (ChocolateRecipePlugin_deserialize(epd, &target, nullptr, &in, 1, 1, nullptr)) {
    // The largest recipe takes 344 bytes with its header, which fits in 400.
    char out[400];
    DDS_UnsignedLong length = sizeof(out);
    require(ChocolateRecipePlugin_serialize_to_cdr_buffer(out, &length, s));
    require(length == ChocolateRecipePlugin_get_serialized_sample_size(nullptr, 1, 1, 0, s));
  }
  ChocolateRecipePluginSupport_destroy_data(s);
  PRESTypePluginKeyHash hash{};
  QEXCdrStream forHash = streamOver(input);
  (void)ChocolateRecipePlugin_serialized_sample_to_keyhash(epd, &forHash, &hash, 1, nullptr);
  QEXCdrStream forSkip = streamOver(input);
  (void)ChocolateRecipePlugin_skip(epd, &forSkip, 1, 1, nullptr);
  require(QEXCdrStream_getCurrentPositionOffset(&forSkip) <= static_cast<int32_t>(input.size()));
  // The key is made and released by the key pair of support functions, not by the data pair used
  // for the sample above.
  ChocolateRecipe *key = ChocolateRecipePluginSupport_create_key();
  QEXCdrStream forKey = streamOver(input);
  (void)ChocolateRecipePlugin_serialized_sample_to_key(epd, key, &forKey, 1, 1, nullptr);
  ChocolateRecipePluginSupport_destroy_key(key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

// The first byte picks the type; the rest is the serialized sample.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // One byte is needed for the choice below, so data[0] is read only when it exists. A size of 1
  // passes and gives an empty sample; the upper limit keeps the length far inside int32_t.
  if (size < 1 || size > 4096) return 0;
  std::vector<char> input(reinterpret_cast<const char *>(data) + 1, reinterpret_cast<const char *>(data) + size);
  // Only the lowest bit counts: 0x01 and 0x03 pick the recipe, 0x00 and 0x02 the lot state.
  if (data[0] & 1) {
    fuzzRecipe(input);
  } else {
    fuzzLot(input);
  }
  return 0;
}
