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

struct RecipeCalls {
  using Sample = ChocolateRecipe;
  static constexpr auto create = &ChocolateRecipePluginSupport_create_data;
  static constexpr auto destroy = &ChocolateRecipePluginSupport_destroy_data;
  static constexpr auto deserialize = &ChocolateRecipePlugin_deserialize;
  static constexpr auto serialize = &ChocolateRecipePlugin_serialize_to_cdr_buffer;
  static constexpr auto sampleSize = &ChocolateRecipePlugin_get_serialized_sample_size;
  static constexpr auto instanceToKeyhash = &ChocolateRecipePlugin_instance_to_keyhash;
  static constexpr auto wireToKeyhash = &ChocolateRecipePlugin_serialized_sample_to_keyhash;
  static constexpr auto skip = &ChocolateRecipePlugin_skip;
  static constexpr std::size_t maxSize = 400;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  chocolate_fuzz::start(argc, argv);
  return 0;
}

// The input is the serialized sample, encapsulation header first; the key of the same bytes
// stays within them too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  std::vector<char> input(reinterpret_cast<const char *>(data), reinterpret_cast<const char *>(data) + size);
  PRESTypePluginEndpointData epd = recipePlugin().endpoint;
  chocolate_fuzz::checkSample<RecipeCalls>(input, epd, [](ChocolateRecipe *, const char *, DDS_UnsignedLong) {});
  ChocolateRecipe *key = ChocolateRecipePluginSupport_create_key();
  require(key != nullptr);
  QEXCdrStream forKey = streamOver(input);
  (void)ChocolateRecipePlugin_serialized_sample_to_key(epd, key, &forKey, 1, 1, nullptr);
  ChocolateRecipePluginSupport_destroy_key(key);
  return 0;
}
