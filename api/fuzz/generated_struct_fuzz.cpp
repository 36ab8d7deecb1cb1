// The generated structures read from peers' bytes: any input, under any of the four encapsulation
// identifiers (or none known), is read, skipped and read as a key without reading outside it, and
// whatever reads back is written again to the same bytes' meaning: the sizes the plug-in reports
// are the sizes it writes, and a second read gives the same sample.
// Input: one byte choosing the type (low 3 bits) and the starting alignment of the header-less
// reads (next 2 bits), then the serialized sample with its header.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/fuzz/builtin_fuzz_support.h"
#include "api/fuzz/fuzz_malloc_limit.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_log.h"


namespace {

using builtin_fuzz::require;
using builtin_fuzz::streamAt;

bool sameGuid(const DDS_GUID_t &a, const DDS_GUID_t &b) { return std::memcmp(a.value, b.value, 16) == 0; }
bool same(const DDS_BuiltinTopicKey_t &a, const DDS_BuiltinTopicKey_t &b) {
  return std::memcmp(a.value, b.value, sizeof a.value) == 0;
}
bool same(const DDS_GUID_t &a, const DDS_GUID_t &b) { return sameGuid(a, b); }
bool same(const DDS_SequenceNumber_t &a, const DDS_SequenceNumber_t &b) { return a.high == b.high && a.low == b.low; }
bool same(const DDS_Locator_t &a, const DDS_Locator_t &b) {
  return a.kind == b.kind && a.port == b.port && std::memcmp(a.address, b.address, 16) == 0;
}
bool same(const DDS_MessageIdentity &a, const DDS_MessageIdentity &b) {
  return sameGuid(a.source_guid, b.source_guid) && a.sequence_number == b.sequence_number;
}

// The operations of one type that the run needs.
template <typename T>
struct Plugin {
  DDS_Boolean (*fromBuffer)(T *, const char *, unsigned int);
  DDS_Boolean (*toBuffer)(char *, unsigned int *, const T *);
  DDS_Boolean (*deserializeSample)(PRESTypePluginEndpointData, T *, QEXCdrStream *, DDS_Boolean, DDS_Boolean, void *);
  DDS_Boolean (*deserializeKey)(PRESTypePluginEndpointData, T **, DDS_Boolean *, QEXCdrStream *, DDS_Boolean,
                                DDS_Boolean, void *);
  DDS_Boolean (*serialize)(PRESTypePluginEndpointData, const T *, QEXCdrStream *, DDS_Boolean, QEXEncapsulationId,
                           DDS_Boolean, void *);
  DDS_Boolean (*skip)(PRESTypePluginEndpointData, QEXCdrStream *, DDS_Boolean, DDS_Boolean, void *);
  unsigned int (*maxSize)(PRESTypePluginEndpointData, DDS_Boolean, QEXEncapsulationId, unsigned int);
  unsigned int (*sampleSize)(PRESTypePluginEndpointData, DDS_Boolean, QEXEncapsulationId, unsigned int, const T *);
};

#define PLUGIN_OF(T)                                                                                     \
  Plugin<T> {                                                                                            \
    &T##Plugin_deserialize_from_cdr_buffer, &T##Plugin_serialize_to_cdr_buffer,                          \
        &T##Plugin_deserialize_sample, &T##Plugin_deserialize_key, &T##Plugin_serialize, &T##Plugin_skip, \
        &T##Plugin_get_serialized_sample_max_size, &T##Plugin_get_serialized_sample_size                \
  }

template <typename T>
void run(const Plugin<T> &p, const uint8_t *data, size_t size, unsigned int alignment) {
  // The input in a block of its own size, so that a read past it is a fault.
  std::vector<char> bytes(data, data + size);
  const char *input = bytes.empty() ? nullptr : bytes.data();

  T sample{};
  const bool read = size > 0 && p.fromBuffer(&sample, input, static_cast<unsigned int>(size));

  // The same bytes skipped, and read as a key, with their header.
  if (!bytes.empty()) {
    QEXCdrStream s = streamAt(bytes, 0);
    const bool skipped = p.skip(nullptr, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr);
    require(QEXCdrStream_getCurrentPositionOffset(&s) <= static_cast<int32_t>(size));
    // Skipping never interprets the header; a read that succeeded was skippable.
    if (read) require(skipped);
    T key{};
    T *keyPointer = &key;
    QEXCdrStream k = streamAt(bytes, 0);
    if (p.deserializeKey(nullptr, &keyPointer, nullptr, &k, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr)) {
      require(read && same(key, sample));
    }
  }
  // Without a header from a chosen alignment.
  if (!bytes.empty() && bytes.size() >= alignment) {
    QEXCdrStream s = streamAt(bytes, alignment);
    T plain{};
    (void)p.deserializeSample(nullptr, &plain, &s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr);
    require(QEXCdrStream_getCurrentPositionOffset(&s) <= static_cast<int32_t>(size));
  }
  if (!read) return;

  // Written again: measured, written and maximum sizes agree and the bytes read back the same.
  unsigned int measured = 0;
  require(p.toBuffer(nullptr, &measured, &sample) != 0);
  require(measured == p.maxSize(nullptr, DDS_BOOLEAN_TRUE, ENCAPSULATION_ID_CDR_LE, 0));
  std::vector<char> out(measured);
  unsigned int length = measured;
  require(p.toBuffer(out.data(), &length, &sample) != 0);
  require(length == measured);
  T back{};
  require(p.fromBuffer(&back, out.data(), length) != 0);
  require(same(back, sample));

  // Under every identifier, from the chosen alignment.
  for (QEXEncapsulationId id = 0; id <= 3; ++id) {
    std::vector<char> buffer(alignment + measured + 8);
    QEXCdrStream w = streamAt(buffer, alignment);
    require(p.serialize(nullptr, &sample, &w, DDS_BOOLEAN_TRUE, id, DDS_BOOLEAN_TRUE, nullptr) != 0);
    const unsigned int written = static_cast<unsigned int>(QEXCdrStream_getCurrentPositionOffset(&w)) - alignment;
    // The header is counted from a 2-aligned start, and written where the stream stands.
    require(written + (alignment & 1u) == p.sampleSize(nullptr, DDS_BOOLEAN_TRUE, id, alignment, &sample));
    require(written <= p.maxSize(nullptr, DDS_BOOLEAN_TRUE, id, alignment));
    QEXCdrStream r = streamAt(buffer, alignment);
    T again{};
    require(p.deserializeSample(nullptr, &again, &r, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr) != 0);
    require(same(again, sample));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  // Refusals are expected here; keep the output quiet.
  DDS_Log_set_bitmaps(0, 0);
  // Under libFuzzer: no input may make the reads allocate more than a small bound.
  ApiFuzz_addMallocLimit(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const unsigned int alignment = (data[0] >> 3) & 3u;
  const uint8_t *body = data + 1;
  const size_t n = size - 1;
  switch (data[0] % 5) {
    case 0:
      run(PLUGIN_OF(DDS_BuiltinTopicKey_t), body, n, alignment);
      break;
    case 1:
      run(PLUGIN_OF(DDS_GUID_t), body, n, alignment);
      break;
    case 2:
      run(PLUGIN_OF(DDS_SequenceNumber_t), body, n, alignment);
      break;
    case 3:
      run(PLUGIN_OF(DDS_Locator_t), body, n, alignment);
      break;
    default:
      run(PLUGIN_OF(DDS_MessageIdentity), body, n, alignment);
      break;
  }
  return 0;
}
