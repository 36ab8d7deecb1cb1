// The String plug-in reads peers' samples: any bytes, read with the header into a bounded pool
// sample, into an unbounded holder, skipped, or converted from a CDR buffer into an application
// string, must be refused or give a terminated text within the bound, which serializes back to a
// form that reads as the same text.
// Input: one byte of settings (bit 0: the bounded endpoint's allocation size is 16 rather than
// 1024), then the serialized sample.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/builtin/builtin_common.h"
#include "api/fuzz/builtin_fuzz_support.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_string.h"

namespace {

using builtin_fuzz::require;
using builtin_fuzz::streamOver;
using Endpoint = builtin_fuzz::ConfigEndpoint;

// The text serialized and read back through an unbounded endpoint.
void roundTrip(const std::string &text) {
  Endpoint unbounded(DDS_BUILTIN_TYPE_UNBOUNDED_SIZE);
  DDS_StringWrapper holder{const_cast<char *>(text.c_str())};
  uint32_t size = DDS_StringPlugin_get_serialized_sample_size(&unbounded.data, 1, 0, 0, &holder);
  require(size == 4 + 4 + text.size() + 1);
  std::vector<char> out(size);
  QEXCdrStream s = streamOver(out);
  require(DDS_StringPlugin_serialize(&unbounded.data, &holder, &s, 1, 0, 1, nullptr));
  require(QEXCdrStream_getCurrentPositionOffset(&s) == static_cast<int32_t>(size));
  DDS_StringWrapper back{nullptr};
  void *sample = &back;
  QEXCdrStream in = streamOver(out);
  require(DDS_StringPlugin_deserialize(&unbounded.data, &sample, nullptr, &in, 1, 1, nullptr));
  require(back.value != nullptr && text == back.value);
  DDS_String_free(back.value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  BuiltinFuzz_initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const int32_t boundedSize = (data[0] & 1) ? 16 : 1024;
  std::vector<char> wire(reinterpret_cast<const char *>(data) + 1, reinterpret_cast<const char *>(data) + size);

  // Bounded: a pool sample of the allocation size.
  Endpoint bounded(boundedSize);
  void *sample = nullptr;
  require(DDS_StringPluginSupport_create_dataI(&sample, &bounded.config));
  QEXCdrStream s = streamOver(wire);
  if (DDS_StringPlugin_deserialize(&bounded.data, &sample, nullptr, &s, 1, 1, nullptr)) {
    auto *holder = static_cast<DDS_StringWrapper *>(sample);
    require(std::strlen(holder->value) + 1 <= static_cast<size_t>(boundedSize));
    roundTrip(holder->value);
    builtin_fuzz::printAgain(static_cast<const char *>(holder->value), DDS_StringPlugin_data_to_string);
  }
  DDS_StringPluginSupport_destroy_dataI(&sample, nullptr);

  // Unbounded: the holder starts without a string and with one.
  std::string unboundedText;
  bool unboundedRead = false;
  for (char *initial : {static_cast<char *>(nullptr), DDS_String_dup("previous")}) {
    Endpoint unbounded(DDS_BUILTIN_TYPE_UNBOUNDED_SIZE);
    DDS_StringWrapper holder{initial};
    void *h = &holder;
    QEXCdrStream u = streamOver(wire);
    bool ok = DDS_StringPlugin_deserialize(&unbounded.data, &h, nullptr, &u, 1, 1, nullptr) != 0;
    if (ok) {
      require(holder.value != nullptr);
      unboundedText = holder.value;
      unboundedRead = true;
    }
    DDS_String_free(holder.value);
  }

  // Skipped: the header and a string pass exactly when the unbounded read does.
  QEXCdrStream k = streamOver(wire);
  if (QEXCdrStream_deserializeEncapsulationHeader(&k)) {
    bool skipped = QEXCdrStream_skipString(&k, 0x7FFFFFFF) != 0;
    // A length of 0 reads as the empty string but is no string to skip.
    if (unboundedRead && !unboundedText.empty()) require(skipped);
  }

  // From a CDR buffer into an application string: the pointer always holds a live string or null.
  char *text = DDS_String_dup("application");
  bool converted = DDS_StringPlugin_deserialize_from_cdr_buffer(&text, wire.data(),
                                                                static_cast<DDS_UnsignedLong>(wire.size())) != 0;
  require(converted == unboundedRead);
  if (converted) {
    require(text != nullptr && unboundedText == text);
  }
  DDS_String_free(text);
  return 0;
}
