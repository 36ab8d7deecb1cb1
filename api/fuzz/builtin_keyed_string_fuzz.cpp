// The KeyedString plug-in reads peers' samples and keys: any bytes, read with the header into a
// bounded pool sample or an unbounded one, read as a key into a key holder, hashed as a serialized
// sample, skipped, or converted from a CDR buffer, must be refused or give terminated texts within
// the bounds. What reads serializes back to a form that reads as the same texts; the key hash of
// the serialized form equals that of the sample read; a skip ends where the read ended.
// Input: one byte of settings (bit 0: the bounded endpoint's sizes are 8 rather than 1024; bit 1:
// its maximum key size is 12, so keys hash without MD5), then the serialized sample.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/builtin/builtin_common.h"
#include "api/builtin/keyed_string.h"
#include "api/fuzz/builtin_fuzz_support.h"
#include "korvane/dds_builtin_keyed_string.h"

namespace {

using builtin_fuzz::require;
using builtin_fuzz::streamOver;

// A reader endpoint attached through the plug-in record, of the sizes given.
struct Endpoint : builtin_fuzz::AttachedEndpoint {
  Endpoint(int32_t size, int32_t keySize)
      : AttachedEndpoint(&DDS_KeyedStringPlugin_new, "keyed_string", PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_STRING, size,
                         keySize) {}
};

const builtin_fuzz::KeyedOperations kOperations = {
    &DDS_KeyedStringPlugin_skip,
    &DDS_KeyedStringPlugin_instance_to_keyhash,
    &DDS_KeyedStringPlugin_serialized_sample_to_keyhash,
    &DDS_KeyedStringPlugin_get_serialized_sample_size,
    &DDS_KeyedStringPlugin_serialize,
};

// Reads input as a sample on ep into s (already made for the endpoint); on success checks the
// texts, the hashes, the skip and the round trip. Returns whether it read.
bool readAndCheck(const Endpoint &ep, DDS_KeyedString *s, std::vector<char> &input) {
  const int32_t allocKeySize = ep.config()->allocKeySize;
  const int32_t allocSize = ep.config()->allocSize;
  QEXCdrStream in = streamOver(input);
  void *sample = s;
  if (!DDS_KeyedStringPlugin_deserialize(ep.ed, &sample, nullptr, &in, 1, 1, nullptr)) return false;
  const int32_t end = QEXCdrStream_getCurrentPositionOffset(&in);
  require(s->key != nullptr && s->value != nullptr);
  const size_t keyLength = std::strlen(s->key), valueLength = std::strlen(s->value);
  if (allocKeySize != 0x7FFFFFFF) require(keyLength < static_cast<size_t>(allocKeySize));
  if (allocSize != 0x7FFFFFFF) require(valueLength < static_cast<size_t>(allocSize));

  // The skip, the key hashes and the round trip: written again, it reads as the same texts.
  std::vector<char> out = builtin_fuzz::checkKeyedRead(kOperations, ep.ed, s, input, end, 2, 13);
  const auto size = static_cast<DDS_UnsignedLong>(out.size());
  DDS_KeyedString back;
  require(DDS_KeyedStringPlugin_deserialize_from_cdr_buffer(&back, out.data(), size));
  require(std::strcmp(back.key, s->key) == 0 && std::strcmp(back.value, s->value) == 0);
  return true;
}

Endpoint *g_endpoints[4] = {};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  BuiltinFuzz_initialize(argc, argv);
  g_endpoints[0] = new Endpoint(1024, 1024);
  g_endpoints[1] = new Endpoint(8, 8);
  g_endpoints[2] = new Endpoint(1024, 12);
  g_endpoints[3] = new Endpoint(8, 12);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_endpoints[0] == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  if (size < 1 || size > (1 << 16)) return 0;
  const Endpoint &ep = *g_endpoints[data[0] & 3];
  std::vector<char> input(reinterpret_cast<const char *>(data) + 1, reinterpret_cast<const char *>(data) + size);

  // Into a pool sample of the bounded endpoint.
  DDS_KeyedString *pool = DDS_KeyedStringPluginSupport_create_data_exI(1, ep.config());
  require(pool != nullptr);
  readAndCheck(ep, pool, input);
  DDS_KeyedStringPluginSupport_destroy_data_exI(pool, 1);

  // As a key alone, into a key holder without strings.
  DDS_KeyedString *holder = DDS_KeyedStringPluginSupport_create_key();
  require(holder != nullptr);
  QEXCdrStream keyStream = streamOver(input);
  void *h = holder;
  if (DDS_KeyedStringPlugin_deserialize_key(ep.ed, &h, nullptr, &keyStream, 1, 1, nullptr)) {
    require(holder->key != nullptr && holder->value == nullptr);
    require(std::strlen(holder->key) < static_cast<size_t>(ep.config()->allocKeySize));
  }
  DDS_KeyedStringPluginSupport_destroy_key(holder);

  // Unbounded, from a CDR buffer.
  DDS_KeyedString unbounded;
  if (DDS_KeyedStringPlugin_deserialize_from_cdr_buffer(&unbounded, input.data(),
                                                        static_cast<DDS_UnsignedLong>(input.size()))) {
    require(unbounded.key != nullptr && unbounded.value != nullptr);
  }
  return 0;
}
