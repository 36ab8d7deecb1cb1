// The topic-query selection and data read from peers' bytes: any input is read, skipped and read as
// a key without reading outside it or allocating beyond what it holds, and whatever reads back is
// written again to the same meaning: the size the plug-in measures is the size it writes, under
// every encapsulation identifier and starting alignment, and a second read gives the same sample.
// Input: one byte choosing the type (low bit: selection or data) and the starting alignment of the
// header-less reads and the writes (next 2 bits), then the serialized sample with its header.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/fuzz/builtin_fuzz_support.h"
#include "api/fuzz/fuzz_malloc_limit.h"
#include "korvane/dds_log.h"
#include "korvane/dds_topic_query_types.h"

namespace {

void requireAt(bool condition, int line) {
  if (!condition) {
    fprintf(stderr, "line %d\n", line);
    std::abort();
  }
}
#define require(c) requireAt((c), __LINE__)

using builtin_fuzz::streamAt;

// A null string is written as the length 0 alone, which reads back as the empty string.
bool sameText(const char *a, const char *b) { return std::strcmp(a == nullptr ? "" : a, b == nullptr ? "" : b) == 0; }

bool same(const DDS_TopicQuerySelection &a, const DDS_TopicQuerySelection &b) {
  if ((a.filter_class_name == nullptr) != (b.filter_class_name == nullptr)) return false;
  if (!sameText(a.filter_class_name, b.filter_class_name) || !sameText(a.filter_expression, b.filter_expression)) {
    return false;
  }
  auto &pa = const_cast<DDS_StringSeq &>(a.filter_parameters);
  auto &pb = const_cast<DDS_StringSeq &>(b.filter_parameters);
  if (DDS_StringSeq_get_length(&pa) != DDS_StringSeq_get_length(&pb)) return false;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(&pa); ++i) {
    if (!sameText(*DDS_StringSeq_get_reference(&pa, i), *DDS_StringSeq_get_reference(&pb, i))) return false;
  }
  return true;
}

bool same(const DDS_TopicQueryData &a, const DDS_TopicQueryData &b) {
  return same(a.topic_query_selection, b.topic_query_selection) &&
         a.sync_sequence_number.high == b.sync_sequence_number.high &&
         a.sync_sequence_number.low == b.sync_sequence_number.low && sameText(a.topic_name, b.topic_name) &&
         std::memcmp(a.original_related_reader_guid.value, b.original_related_reader_guid.value, 16) == 0;
}

template <typename T>
struct Plugin {
  DDS_Boolean (*initialize)(T *);
  DDS_Boolean (*fromBuffer)(T *, const char *, unsigned int);
  DDS_Boolean (*toBuffer)(char *, unsigned int *, const T *);
  DDS_Boolean (*deserializeSample)(PRESTypePluginEndpointData, T *, QEXCdrStream *, DDS_Boolean, DDS_Boolean, void *);
  DDS_Boolean (*deserializeKey)(PRESTypePluginEndpointData, T **, DDS_Boolean *, QEXCdrStream *, DDS_Boolean,
                                DDS_Boolean, void *);
  DDS_Boolean (*serialize)(PRESTypePluginEndpointData, const T *, QEXCdrStream *, DDS_Boolean, QEXEncapsulationId,
                           DDS_Boolean, void *);
  DDS_Boolean (*skip)(PRESTypePluginEndpointData, QEXCdrStream *, DDS_Boolean, DDS_Boolean, void *);
  unsigned int (*sampleSize)(PRESTypePluginEndpointData, DDS_Boolean, QEXEncapsulationId, unsigned int, const T *);
};

#define PLUGIN_OF(T)                                                                                      \
  Plugin<T> {                                                                                             \
    &T##_initialize, &T##Plugin_deserialize_from_cdr_buffer, &T##Plugin_serialize_to_cdr_buffer,          \
        &T##Plugin_deserialize_sample, &T##Plugin_deserialize_key, &T##Plugin_serialize, &T##Plugin_skip, \
        &T##Plugin_get_serialized_sample_size                                                             \
  }

template <typename T>
void run(const Plugin<T> &p, const uint8_t *data, size_t size, unsigned int alignment) {
  // The input in a block of its own size, so that a read past it is a fault.
  std::vector<char> bytes(data, data + size);
  if (bytes.empty()) return;

  T sample;
  require(p.initialize(&sample) != 0);
  const bool read = p.fromBuffer(&sample, bytes.data(), static_cast<unsigned int>(size)) != 0;

  QEXCdrStream s = streamAt(bytes, 0);
  const bool skipped = p.skip(nullptr, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr) != 0;
  require(QEXCdrStream_getCurrentPositionOffset(&s) <= static_cast<int32_t>(size));
  if (read) require(skipped);

  T key;
  require(p.initialize(&key) != 0);
  T *keyPointer = &key;
  QEXCdrStream k = streamAt(bytes, 0);
  if (p.deserializeKey(nullptr, &keyPointer, nullptr, &k, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr)) {
    require(read && same(key, sample));
  }
  if (bytes.size() >= alignment) {
    QEXCdrStream plainStream = streamAt(bytes, alignment);
    T plain;
    require(p.initialize(&plain) != 0);
    (void)p.deserializeSample(nullptr, &plain, &plainStream, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr);
    require(QEXCdrStream_getCurrentPositionOffset(&plainStream) <= static_cast<int32_t>(size));
  }
  if (!read) return;

  unsigned int measured = 0;
  require(p.toBuffer(nullptr, &measured, &sample) != 0);
  std::vector<char> out(measured);
  unsigned int length = measured;
  require(p.toBuffer(out.data(), &length, &sample) != 0);
  require(length == measured);
  T back;
  require(p.initialize(&back) != 0);
  require(p.fromBuffer(&back, out.data(), length) != 0);
  require(same(back, sample));

  PRESTypePluginDefaultEndpointData ed{};
  ed._serializedSampleMaxSize = 0x7FFFFBFFu;
  for (QEXEncapsulationId id = 0; id <= 3; ++id) {
    std::vector<char> buffer(alignment + measured + 8);
    QEXCdrStream w = streamAt(buffer, alignment);
    require(p.serialize(&ed, &sample, &w, DDS_BOOLEAN_TRUE, id, DDS_BOOLEAN_TRUE, nullptr) != 0);
    const unsigned int written = static_cast<unsigned int>(QEXCdrStream_getCurrentPositionOffset(&w)) - alignment;
    require(written + (alignment & 1u) == p.sampleSize(nullptr, DDS_BOOLEAN_TRUE, id, alignment, &sample));
    QEXCdrStream r = streamAt(buffer, alignment);
    T again;
    require(p.initialize(&again) != 0);
    require(p.deserializeSample(nullptr, &again, &r, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr) != 0);
    require(same(again, sample));
    QEXCdrStream sk = streamAt(buffer, alignment);
    require(p.skip(nullptr, &sk, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr) != 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  // Refusals are expected here; keep the output quiet.
  DDS_Log_set_bitmaps(0, 0);
  ApiFuzz_addMallocLimit(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const unsigned int alignment = (data[0] >> 1) & 3u;
  if ((data[0] & 1u) == 0) {
    run(PLUGIN_OF(DDS_TopicQuerySelection), data + 1, size - 1, alignment);
  } else {
    run(PLUGIN_OF(DDS_TopicQueryData), data + 1, size - 1, alignment);
  }
  return 0;
}
