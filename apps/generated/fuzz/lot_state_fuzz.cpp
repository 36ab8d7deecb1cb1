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
using chocolate_fuzz::streamOver;

chocolate_fuzz::Attached &lotPlugin() {
  static chocolate_fuzz::Attached a = chocolate_fuzz::attach(ChocolateLotStatePlugin_new());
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
  PRESTypePluginEndpointData epd = lotPlugin().endpoint;
  ChocolateLotState *s = ChocolateLotStatePluginSupport_create_data();
  require(s != nullptr);
  QEXCdrStream in = streamOver(input);
  void *target = s;
  if (ChocolateLotStatePlugin_deserialize(epd, &target, nullptr, &in, 1, 1, nullptr)) {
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
    QEXCdrStream again = streamOver(input);
    if (ChocolateLotStatePlugin_serialized_sample_to_keyhash(epd, &again, &fromWire, 1, nullptr)) {
      require(std::memcmp(fromSample.value, fromWire.value, 16) == 0);
    }
    ChocolateLotStatePluginSupport_destroy_data(back);
  }
  ChocolateLotStatePluginSupport_destroy_data(s);
  PRESTypePluginKeyHash hash{};
  QEXCdrStream forHash = streamOver(input);
  (void)ChocolateLotStatePlugin_serialized_sample_to_keyhash(epd, &forHash, &hash, 1, nullptr);
  QEXCdrStream forSkip = streamOver(input);
  (void)ChocolateLotStatePlugin_skip(epd, &forSkip, 1, 1, nullptr);
  require(QEXCdrStream_getCurrentPositionOffset(&forSkip) <= static_cast<int32_t>(input.size()));
  return 0;
}
