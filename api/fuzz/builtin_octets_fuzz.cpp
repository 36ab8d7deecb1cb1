// The Octets plug-in reads peers' samples: any bytes, read with the header into a bounded pool
// sample, into an unbounded sample (without an array, or with one of another or the same length),
// skipped, or converted from a CDR buffer, must be refused with the sample as it was, or give
// length octets within the bound, which serialize back to a form that reads as the same octets.
// Input: one byte of settings (bit 0: the bounded endpoint's allocation size is 8 rather than
// 2048; bits 1-3: the unbounded sample's starting length), then the serialized sample.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/builtin/builtin_common.h"
#include "api/fuzz/builtin_fuzz_support.h"
#include "korvane/dds_builtin_octets.h"

namespace {

using builtin_fuzz::require;
using builtin_fuzz::streamOver;
using Endpoint = builtin_fuzz::ConfigEndpoint;

std::vector<unsigned char> contentOf(const DDS_Octets &o) {
  require(o.length >= 0);
  if (o.length == 0) return {};
  require(o.value != nullptr);
  return std::vector<unsigned char>(o.value, o.value + o.length);
}

void roundTrip(const DDS_Octets &o) {
  Endpoint unbounded(DDS_BUILTIN_TYPE_UNBOUNDED_SIZE);
  uint32_t size = DDS_OctetsPlugin_get_serialized_sample_size(&unbounded.data, 1, 3, 0, &o);
  require(size == 8 + static_cast<uint32_t>(o.length));
  std::vector<char> out(size);
  QEXCdrStream s = streamOver(out);
  require(DDS_OctetsPlugin_serialize(&unbounded.data, &o, &s, 1, 3, 1, nullptr));
  require(QEXCdrStream_getCurrentPositionOffset(&s) == static_cast<int32_t>(size));
  DDS_Octets back;
  void *sample = &back;
  QEXCdrStream in = streamOver(out);
  require(DDS_OctetsPlugin_deserialize(&unbounded.data, &sample, nullptr, &in, 1, 1, nullptr));
  require(contentOf(back) == contentOf(o));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  BuiltinFuzz_initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const int32_t boundedSize = (data[0] & 1) ? 8 : 2048;
  const int32_t startLength = (data[0] >> 1) & 7;
  std::vector<char> wire(reinterpret_cast<const char *>(data) + 1, reinterpret_cast<const char *>(data) + size);

  // Bounded: a pool sample of the allocation size.
  Endpoint bounded(boundedSize);
  void *sample = nullptr;
  require(DDS_OctetsPluginSupport_create_dataI(&sample, &bounded.config));
  QEXCdrStream s = streamOver(wire);
  auto *pooled = static_cast<DDS_Octets *>(sample);
  if (DDS_OctetsPlugin_deserialize(&bounded.data, &sample, nullptr, &s, 1, 1, nullptr)) {
    require(pooled->length <= boundedSize);
    roundTrip(*pooled);
    builtin_fuzz::printAgain(static_cast<const DDS_Octets *>(pooled), DDS_OctetsPlugin_data_to_string);
  } else {
    require(pooled->length == 0);
  }
  DDS_OctetsPluginSupport_destroy_dataI(&sample, nullptr);

  // Unbounded, starting without an array, and with one of startLength octets.
  bool unboundedRead = false;
  std::vector<unsigned char> unboundedContent;
  for (int withArray = 0; withArray < 2; ++withArray) {
    Endpoint unbounded(DDS_BUILTIN_TYPE_UNBOUNDED_SIZE);
    DDS_Octets o;
    if (withArray) {
      o.value = DDS_OctetBuffer_alloc(startLength);
      o.length = startLength;
    }
    std::vector<unsigned char> before = contentOf(o);
    void *p = &o;
    QEXCdrStream u = streamOver(wire);
    if (DDS_OctetsPlugin_deserialize(&unbounded.data, &p, nullptr, &u, 1, 1, nullptr)) {
      unboundedRead = true;
      unboundedContent = contentOf(o);
    } else {
      require(contentOf(o) == before);
    }
  }

  // Skipped: the header and a sequence of octets pass exactly when the unbounded read does.
  QEXCdrStream k = streamOver(wire);
  if (QEXCdrStream_deserializeEncapsulationHeader(&k)) {
    uint32_t length = 0;
    bool skipped = QEXCdrStream_skipPrimitiveSequence(&k, &length, QEX_CDR_OCTET_TYPE) != 0;
    if (unboundedRead) require(skipped && length == unboundedContent.size());
  }

  // From a CDR buffer.
  DDS_Octets converted;
  bool ok = DDS_OctetsPlugin_deserialize_from_cdr_buffer(&converted, wire.data(),
                                                         static_cast<DDS_UnsignedLong>(wire.size())) != 0;
  require(ok == unboundedRead);
  if (ok) require(contentOf(converted) == unboundedContent);
  return 0;
}
