// The lot-state plug-in reads peers' samples: any bytes are refused or give a sample within the
// bounds, which writes back to a form that reads as the same value and hashes as the bytes did;
// the key hash and the skip of the same bytes stay in bounds and end in bounded time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "apps/generated/fuzz/chocolate_fuzz_support.h"

namespace {

using chocolate_fuzz::require;

chocolate_fuzz::Attached &lotPlugin() {
  static chocolate_fuzz::Attached a = chocolate_fuzz::attach(ChocolateLotStatePlugin_new());
  return a;
}

struct LotStateCalls {
  using Sample = ChocolateLotState;
  static constexpr auto create = &ChocolateLotStatePluginSupport_create_data;
  static constexpr auto destroy = &ChocolateLotStatePluginSupport_destroy_data;
  static constexpr auto deserialize = &ChocolateLotStatePlugin_deserialize;
  static constexpr auto serialize = &ChocolateLotStatePlugin_serialize_to_cdr_buffer;
  static constexpr auto sampleSize = &ChocolateLotStatePlugin_get_serialized_sample_size;
  static constexpr auto instanceToKeyhash = &ChocolateLotStatePlugin_instance_to_keyhash;
  static constexpr auto wireToKeyhash = &ChocolateLotStatePlugin_serialized_sample_to_keyhash;
  static constexpr auto skip = &ChocolateLotStatePlugin_skip;
  static constexpr std::size_t maxSize = 2700;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  chocolate_fuzz::start(argc, argv);
  return 0;
}

// The input is the serialized sample, encapsulation header first; what it gives writes back to a
// form that reads as the same value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  std::vector<char> input(reinterpret_cast<const char *>(data), reinterpret_cast<const char *>(data) + size);
  chocolate_fuzz::checkSample<LotStateCalls>(
      input, lotPlugin().endpoint, [](ChocolateLotState *s, const char *out, DDS_UnsignedLong length) {
        ChocolateLotState *back = ChocolateLotStatePluginSupport_create_data();
        require(back != nullptr && ChocolateLotStatePlugin_deserialize_from_cdr_buffer(back, out, length));
        require(back->lotID == s->lotID && back->controller == s->controller &&
                std::strcmp(back->recipeName, s->recipeName) == 0 &&
                DDS_StringSeq_get_length(&back->ingredients) == DDS_StringSeq_get_length(&s->ingredients));
        ChocolateLotStatePluginSupport_destroy_data(back);
      });
  return 0;
}
