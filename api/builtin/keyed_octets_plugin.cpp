// DDS::KeyedOctets's type plug-in: the record, the attach and detach of participants and
// endpoints, copies, (de)serialization of samples and keys, sizes, key conversions, key hashes,
// skipping and the CDR-buffer conversions. Everything about the key is KeyedString's.
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/builtin_common.h"
#include "api/builtin/keyed_common.h"
#include "api/builtin/keyed_octets.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

// Copies, writes, reads, skips and sizes samples made of a NUL-terminated key string and a counted
// array of octets. On the wire a sample is the key string, then a 4-byte length aligned to 4, then
// that many octets; the serialize, deserialize, skip and size functions all follow this layout, so
// a change to one must be carried into the others. The endpoint data supplies the allocation sizes
// of key and value: a bounded value array has the full allocation size, an unbounded one is
// allocated to fit the sample. The macro at the end supplies the remaining plug-in functions of
// the type.
constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;
constexpr int32_t UNBOUNDED = DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;
constexpr PRESTypePluginBuiltinTypeKind KIND = PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_OCTETS;

const DDS_KeyedOctets *sampleOf(const void *sample) { return static_cast<const DDS_KeyedOctets *>(sample); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Copy
// ---------------------------------------------------------------------------------------------
int DDS_KeyedOctetsPlugin_copy(PRESTypePluginEndpointData endpoint_data, void *dst, const void *src) {
  static const char *const METHOD = "DDS_KeyedOctetsPlugin_copy";
  auto *d = static_cast<DDS_KeyedOctets *>(dst);
  const DDS_KeyedOctets *s = sampleOf(src);
  // A positive length needs a value array, while length 0 with a null value is a legal empty
  // sample. The source key is tested here because the fit test and the key copy below read it.
  if (d == nullptr || s == nullptr || s->key == nullptr || s->length < 0 ||
      (s->length > 0 && s->value == nullptr)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return 0;
  }
  const int32_t allocKeySize = DDS_BuiltinType_getAllocKeySizeI(endpoint_data);
  const int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  // A bounded destination holds the allocation sizes: a longer source is refused before
  // anything is written.
  if (!DDS_KeyedType_fitsI(s->key, allocKeySize) || (allocSize != UNBOUNDED && s->length > allocSize)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return 0;
  }
  // A copy onto itself has to stop here. With an unbounded size the destination's array is freed
  // below, and that would be the source's array as well.
  if (d == s) {
    return 1;
  }
  if (!DDS_KeyedType_prepareStringCopyI(d->key, s->key, allocKeySize, METHOD, "sample key")) {
    return 0;
  }
  // A bounded destination keeps its array, or gets one of the full allocation size so that later
  // samples fit too. An unbounded one gets exactly the source's length. Copying 10 octets into a
  // null value allocates 64 octets when the allocation size is 64, and 10 when it is unbounded.
  int32_t n = allocSize;
  if (allocSize == UNBOUNDED) {
    DDS_BuiltinType_freeOctetsI(d->value);
    n = s->length;
  }
  // An empty source with an unbounded size gives n = 0, so nothing is allocated for it.
  if (d->value == nullptr && n >= 1) {
    d->value = DDS_BuiltinType_allocOctetsI(static_cast<size_t>(n));
    if (d->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
      return 0;
    }
  }
  return DDS_KeyedOctets_copy(d, s);
}

// ---------------------------------------------------------------------------------------------
// Serialization
// ---------------------------------------------------------------------------------------------
int DDS_KeyedOctetsPlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                    QEXCdrStream *stream, int serialize_encapsulation,
                                    QEXEncapsulationId encapsulation_id, int serialize_sample, void *) {
  static const char *const METHOD = "DDS_KeyedOctetsPlugin_serialize";
  const DDS_KeyedOctets *s = sampleOf(sample);
  const int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  // A call that writes just the encapsulation may come without a sample, so the sample is checked
  // only when its body is wanted. These checks run before the first write, so a sample refused by
  // them leaves the stream untouched.
  if (serialize_sample) {
    if (s == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "key cannot be NULL");
      return 0;
    }
    if (s->length < 0) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "length cannot be smaller than zero");
      return 0;
    }
    if (s->value == nullptr && s->length != 0) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value can be NULL only when length is zero");
      return 0;
    }
    if (s->key == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "key cannot be NULL");
      return 0;
    }
    // Octets have no terminator, so a length equal to the allocation size still fits: with a size
    // of 16, a length of 16 is written and 17 is refused.
    if (allocSize != UNBOUNDED && s->length > allocSize) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value length cannot be greater than alloc size");
      return 0;
    }
  }
  if (serialize_encapsulation && !DDS_BuiltinType_serializeEncapsulationI(stream, encapsulation_id, METHOD)) {
    return 0;
  }
  if (!serialize_sample) {
    return 1;
  }
  if (!DDS_KeyedType_serializeKeyStringI(stream, s->key, DDS_BuiltinType_getAllocKeySizeI(endpoint_data), METHOD)) {
    return 0;
  }
  // Padding and room for the length word are settled before the fast write. A key "ab" written at
  // offset 0 ends at 7 (4 + 2 + 1), so one pad byte precedes the length at 8.
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  QEXCdrStream_serialize4ByteFast(stream, &s->length);
  // An empty value ends with its length word. Its array may be null, so the array call is left
  // out.
  if (s->length >= 1 &&
      !QEXCdrStream_serializePrimitiveArray(stream, s->value, static_cast<uint32_t>(s->length), QEX_CDR_OCTET_TYPE)) {
    return 0;
  }
  return 1;
}

// Reads into the caller's sample and reuses its array where possible. The key is read before the
// value, so a failure on the value can leave a new key beside the old octets; the sample's
// contents count only if the result is 1.
int DDS_KeyedOctetsPlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *,
                                      QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_sample,
                                      void *) {
  static const char *const METHOD = "DDS_KeyedOctetsPlugin_deserialize";
  DDSLog_precondition(SUB, METHOD, sample == nullptr || *sample == nullptr || stream == nullptr, return 0);
  auto *s = static_cast<DDS_KeyedOctets *>(*sample);
  if (deserialize_encapsulation && !DDS_BuiltinType_deserializeEncapsulationI(stream, METHOD)) {
    return 0;
  }
  if (!deserialize_sample) {
    return 1;
  }
  if (!DDS_KeyedType_deserializeKeyStringI(stream, &s->key, DDS_BuiltinType_getAllocKeySizeI(endpoint_data))) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "key");
    return 0;
  }
  // The received length is checked before it is stored or anything is allocated for it: not
  // negative, within the allocation size, and no more octets than the stream still holds.
  uint32_t word = 0;
  if (!QEXCdrStream_readLengthWord(stream, &word)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "length");
    return 0;
  }
  // A word of 0x80000000 or more turns negative here and is refused by the next test, so the later
  // casts to unsigned types get a length of at least 0.
  const int32_t length = static_cast<int32_t>(word);
  const int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  if (length < 0 || (allocSize != UNBOUNDED && length > allocSize)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value length is greater than alloc size");
    return 0;
  }
  if (!QEXCdrStream_checkSize(stream, length)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "value");
    return 0;
  }
  // The sample's array, if it has one, stays in place for a later read; just the length is reset.
  if (length < 1) {
    s->length = 0;
    return 1;
  }
  // In the unbounded case the length is the only record of how large the array is, so the array is
  // reused on an exact match alone: 8 octets read into a sample of length 8 reuse it, 5 octets
  // replace it.
  if (allocSize == UNBOUNDED ? (length != s->length || s->value == nullptr) : s->value == nullptr) {
    // Unbounded: an array of exactly the received length. Bounded: the allocation size, as the
    // endpoint's samples have it.
    DDS_BuiltinType_freeOctetsI(s->value);
    // The length is cleared along with the array, so a failed allocation leaves an empty sample
    // and not a length without octets.
    s->length = 0;
    s->value = DDS_BuiltinType_allocOctetsI(static_cast<size_t>(allocSize == UNBOUNDED ? length : allocSize));
    if (s->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
      return 0;
    }
  }
  s->length = length;
  if (!QEXCdrStream_deserializePrimitiveArray(stream, s->value, static_cast<uint32_t>(length), QEX_CDR_OCTET_TYPE)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "value");
    return 0;
  }
  return 1;
}

// Moves past a sample without storing it. The length is tested as in deserialize, so a value too
// long to be read is also refused when it is skipped.
int DDS_KeyedOctetsPlugin_skip(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,
                               int skip_encapsulation, int skip_sample, void *) {
  static const char *const METHOD = "DDS_KeyedOctetsPlugin_skip";
  if (skip_encapsulation && !DDS_KeyedType_skipEncapsulationI(stream)) {
    return 0;
  }
  if (!skip_sample) {
    return 1;
  }
  if (!DDS_KeyedType_skipKeyI(stream, DDS_BuiltinType_getAllocKeySizeI(endpoint_data), METHOD)) {
    return 0;
  }
  uint32_t word = 0;
  if (!QEXCdrStream_readLengthWord(stream, &word)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "length");
    return 0;
  }
  const int32_t length = static_cast<int32_t>(word);
  const int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  if (length < 0 || (allocSize != UNBOUNDED && length > allocSize)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value length is greater than alloc size");
    return 0;
  }
  if (length < 1) {
    return 1;
  }
  if (!QEXCdrStream_skipPrimitiveArray(stream, static_cast<uint32_t>(length), QEX_CDR_OCTET_TYPE)) {
    DDSLog_error(SUB, METHOD, &DDS_KEYED_LOG_SKIP_ERROR_s, "value");
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------------
uint32_t DDS_KeyedOctetsPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment) {
  uint64_t x = 0;
  if (!DDS_BuiltinType_sizeStartI(&x, include_encapsulation, encapsulation_id, current_alignment,
                                  "DDS_KeyedOctetsPlugin_get_serialized_sample_min_size")) {
    return 1;
  }
  // With x starting at 0, the empty key takes 5 bytes (length word and terminator), the value's
  // length moves up to 8, and the sample ends at 12.
  x = DDS_BuiltinType_align(x, 4) + 5;  // the empty key
  x = DDS_BuiltinType_align(x, 4) + 4;  // length 0
  return DDS_BuiltinType_sizeResultI(x, current_alignment);
}

// Sizing has two failure results: 1 when it cannot start, and 0 when the sample or its key is
// null.
uint32_t DDS_KeyedOctetsPlugin_get_serialized_sample_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                          QEXEncapsulationId encapsulation_id,
                                                          uint32_t current_alignment, const void *sample) {
  static const char *const METHOD = "DDS_KeyedOctetsPlugin_get_serialized_sample_size";
  uint64_t x = 0;
  if (!DDS_BuiltinType_sizeStartI(&x, include_encapsulation, encapsulation_id, current_alignment, METHOD)) {
    return 1;
  }
  const DDS_KeyedOctets *s = sampleOf(sample);
  if (s == nullptr || s->key == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "key cannot be NULL");
    return 0;
  }
  // The steps mirror serialize. From x = 0, a key "abc" with 10 octets gives 4 + 3 + 1 = 8, which
  // is already aligned, then 8 + 4 + 10 = 22. The sum is kept in 64 bits so that large lengths
  // cannot wrap it.
  x = DDS_BuiltinType_align(x, 4) + 4 + strlen(s->key) + 1;
  // A negative length counts as 0 here, although serialize refuses such a sample.
  x = DDS_BuiltinType_align(x, 4) + 4 + static_cast<uint64_t>(s->length > 0 ? s->length : 0);
  return DDS_BuiltinType_sizeResultI(x, current_alignment);
}

// ---------------------------------------------------------------------------------------------
// The record, attach and detach, keys, key hashes and CDR buffers
// ---------------------------------------------------------------------------------------------
DDS_KEYED_TYPE_PLUGIN_DEFINE(DDS_KeyedOctets, DDS_KEYEDOCTETS_TYPE_NAME, KIND)
