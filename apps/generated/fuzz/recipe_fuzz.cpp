// The recipe plug-in reads peers' samples: any bytes are refused or give a sample within the
// bounds, which writes back to a form of the size the plug-in computes and hashes as the bytes
// did; the key hash, the key and the skip of the same bytes stay in bounds and end in bounded
// time (a step count beyond the bytes left is refused at once).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "apps/generated/fuzz/chocolate_fuzz_support.h"

namespace {

using chocolate_fuzz::require;
using chocolate_fuzz::streamOver;

chocolate_fuzz::Attached &recipePlugin() {
  static chocolate_fuzz::Attached a = chocolate_fuzz::attach(ChocolateRecipePlugin_new());
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  chocolate_fuzz::start(argc, argv);
  return 0;
}

// The input is the serialized sample, encapsulation header first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  std::vector<char> input(reinterpret_cast<const char *>(data), reinterpret_cast<const char *>(data) + size);
  PRESTypePluginEndpointData epd = recipePlugin().endpoint;
  ChocolateRecipe *s = ChocolateRecipePluginSupport_create_data();
  require(s != nullptr);
  QEXCdrStream in = streamOver(input);
  void *target = s;
  if (ChocolateRecipePlugin_deserialize(epd, &target, nullptr, &in, 1, 1, nullptr)) {
    char out[400];
    DDS_UnsignedLong length = sizeof(out);
    require(ChocolateRecipePlugin_serialize_to_cdr_buffer(out, &length, s));
    require(length == ChocolateRecipePlugin_get_serialized_sample_size(nullptr, 1, 1, 0, s));
    PRESTypePluginKeyHash fromSample{}, fromWire{};
    require(ChocolateRecipePlugin_instance_to_keyhash(epd, &fromSample, s));
    QEXCdrStream again = streamOver(input);
    if (ChocolateRecipePlugin_serialized_sample_to_keyhash(epd, &again, &fromWire, 1, nullptr)) {
      require(std::memcmp(fromSample.value, fromWire.value, 16) == 0);
    }
  }
  ChocolateRecipePluginSupport_destroy_data(s);
  PRESTypePluginKeyHash hash{};
  QEXCdrStream forHash = streamOver(input);
  (void)ChocolateRecipePlugin_serialized_sample_to_keyhash(epd, &forHash, &hash, 1, nullptr);
  QEXCdrStream forSkip = streamOver(input);
  (void)ChocolateRecipePlugin_skip(epd, &forSkip, 1, 1, nullptr);
  require(QEXCdrStream_getCurrentPositionOffset(&forSkip) <= static_cast<int32_t>(input.size()));
  ChocolateRecipe *key = ChocolateRecipePluginSupport_create_key();
  require(key != nullptr);
  QEXCdrStream forKey = streamOver(input);
  (void)ChocolateRecipePlugin_serialized_sample_to_key(epd, key, &forKey, 1, 1, nullptr);
  ChocolateRecipePluginSupport_destroy_key(key);
  return 0;
}
