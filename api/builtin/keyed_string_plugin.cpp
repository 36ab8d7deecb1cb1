// DDS::KeyedString's type plug-in: the record, the attach and detach of participants and
// endpoints, copies, (de)serialization of samples and keys, sizes, key conversions, key hashes,
// skipping and the CDR-buffer conversions.
#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/builtin_common.h"
#include "api/builtin/keyed_common.h"
#include "api/builtin/keyed_string.h"
#include "korvane/dds_string.h"

namespace {

// Copies, writes, reads, skips and sizes samples made of two NUL-terminated strings, key and
// value. Both have the same form on the wire, a length word aligned to 4 followed by the
// characters and a terminator, so the value is read with the key's helper and just the size limit
// differs. The limits are the allocation sizes in the endpoint data, and the value's limit
// includes the terminator. The macro at the end supplies the remaining plug-in functions of the
// type.
constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;
constexpr PRESTypePluginBuiltinTypeKind KIND = PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_STRING;

const DDS_KeyedString *sampleOf(const void *sample) { return static_cast<const DDS_KeyedString *>(sample); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Copy
// ---------------------------------------------------------------------------------------------
int DDS_KeyedStringPlugin_copy(PRESTypePluginEndpointData endpoint_data, void *dst, const void *src) {
  static const char *const METHOD = "DDS_KeyedStringPlugin_copy";
  auto *d = static_cast<DDS_KeyedString *>(dst);
  const DDS_KeyedString *s = sampleOf(src);
  // A null value is refused here even when it is meant to be empty; an empty value is a string
  // with just its terminator.
  if (d == nullptr || s == nullptr || s->key == nullptr || s->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return 0;
  }
  const int32_t allocKeySize = DDS_BuiltinType_getAllocKeySizeI(endpoint_data);
  const int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  // A bounded destination holds the allocation sizes: a longer source is refused before
  // anything is written.
  if (!DDS_KeyedType_fitsI(s->key, allocKeySize) || !DDS_KeyedType_fitsI(s->value, allocSize)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return 0;
  }
  // On a copy onto itself the destination strings are also the source strings, so the call ends
  // before they are prepared for new contents.
  if (d == s) {
    return 1;
  }
  // DDS_KeyedString_copy refuses null destination strings and has no sizes to check, so the fit
  // test above and this preparation have to come before it. The key goes first; if it fails, the
  // value is not touched.
  if (!DDS_KeyedType_prepareStringCopyI(d->key, s->key, allocKeySize, METHOD, "sample key") ||
      !DDS_KeyedType_prepareStringCopyI(d->value, s->value, allocSize, METHOD, "sample value")) {
    return 0;
  }
  return DDS_KeyedString_copy(d, s);
}

// ---------------------------------------------------------------------------------------------
// Serialization
// ---------------------------------------------------------------------------------------------
int DDS_KeyedStringPlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                    QEXCdrStream *stream, int serialize_encapsulation,
                                    QEXEncapsulationId encapsulation_id, int serialize_sample, void *) {
  static const char *const METHOD = "DDS_KeyedStringPlugin_serialize";
  const DDS_KeyedString *s = sampleOf(sample);
  // A call that writes just the encapsulation may pass a null sample, so the strings are tested
  // only when the body is wanted.
  if (serialize_sample) {
    if (s == nullptr || s->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value cannot be NULL");
      return 0;
    }
    if (s->key == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "key cannot be NULL");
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
  const int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  // This test runs after the key has been written, so a refusal leaves the key, and the
  // encapsulation if requested, in the stream. By the limit reported below, an allocation size of
  // 8 admits 7 characters.
  if (!DDS_KeyedType_fitsI(s->value, allocSize)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value length cannot be greater or equal than alloc size");
    // The sizes, so that the refused write says what it held and what the type allows.
    char sizes[96];
    // The text needs at most 69 characters with a 20-digit length and an 11-character limit, so 96
    // bytes hold it with its terminator.
    std::snprintf(sizes, sizeof sizes, "value of %zu characters, at most %d allowed", std::strlen(s->value),
                  allocSize - 1);
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, sizes);
    return 0;
  }
  return QEXCdrStream_serializeString(stream, s->value, static_cast<uint32_t>(allocSize)) != 0;
}

// Passes the address of each string to the helper, key first, as they are written. If the value
// fails, the key has already been read, so the sample's contents count only if the result is 1.
int DDS_KeyedStringPlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *,
                                      QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_sample,
                                      void *) {
  static const char *const METHOD = "DDS_KeyedStringPlugin_deserialize";
  DDSLog_precondition(SUB, METHOD, sample == nullptr || *sample == nullptr || stream == nullptr, return 0);
  auto *s = static_cast<DDS_KeyedString *>(*sample);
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
  // The value is read as the key is, with the allocation size.
  if (!DDS_KeyedType_deserializeKeyStringI(stream, &s->value, DDS_BuiltinType_getAllocSizeI(endpoint_data))) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "value");
    return 0;
  }
  return 1;
}

int DDS_KeyedStringPlugin_skip(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,
                               int skip_encapsulation, int skip_sample, void *) {
  static const char *const METHOD = "DDS_KeyedStringPlugin_skip";
  if (skip_encapsulation && !DDS_KeyedType_skipEncapsulationI(stream)) {
    return 0;
  }
  if (!skip_sample) {
    return 1;
  }
  if (!DDS_KeyedType_skipKeyI(stream, DDS_BuiltinType_getAllocKeySizeI(endpoint_data), METHOD)) {
    return 0;
  }
  const int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  // The sign is tested before the cast, because a negative size would turn into a huge unsigned
  // maximum: -1 would become 4294967295.
  if (allocSize < 1 || !QEXCdrStream_skipString(stream, static_cast<uint32_t>(allocSize))) {
    DDSLog_error(SUB, METHOD, &DDS_KEYED_LOG_SKIP_ERROR_s, "value");
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------------
uint32_t DDS_KeyedStringPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment) {
  uint64_t x = 0;
  if (!DDS_BuiltinType_sizeStartI(&x, include_encapsulation, encapsulation_id, current_alignment,
                                  "DDS_KeyedStringPlugin_get_serialized_sample_min_size")) {
    return 1;
  }
  // These are two empty strings. With x starting at 0, the key ends at 5, the value starts at 8
  // and ends at 13.
  x = DDS_BuiltinType_align(x, 4) + 5;
  x = DDS_BuiltinType_align(x, 4) + 5;
  return DDS_BuiltinType_sizeResultI(x, current_alignment);
}

// Returns 1 when the sizing cannot start and 0 when the sample or one of its strings is null, so a
// caller has to know both results as failures.
uint32_t DDS_KeyedStringPlugin_get_serialized_sample_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                          QEXEncapsulationId encapsulation_id,
                                                          uint32_t current_alignment, const void *sample) {
  static const char *const METHOD = "DDS_KeyedStringPlugin_get_serialized_sample_size";
  uint64_t x = 0;
  if (!DDS_BuiltinType_sizeStartI(&x, include_encapsulation, encapsulation_id, current_alignment, METHOD)) {
    return 1;
  }
  const DDS_KeyedString *s = sampleOf(sample);
  if (s == nullptr || s->key == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "key cannot be NULL");
    return 0;
  }
  if (s->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value cannot be NULL");
    return 0;
  }
  // The steps mirror serialize, including the padding between the strings. From x = 0, a key "id"
  // ends at 4 + 2 + 1 = 7, the value "hello" starts at 8 and ends at 8 + 4 + 5 + 1 = 18.
  x = DDS_BuiltinType_align(x, 4) + 4 + strlen(s->key) + 1;
  x = DDS_BuiltinType_align(x, 4) + 4 + strlen(s->value) + 1;
  return DDS_BuiltinType_sizeResultI(x, current_alignment);
}

// ---------------------------------------------------------------------------------------------
// The record, attach and detach, keys, key hashes and CDR buffers
// ---------------------------------------------------------------------------------------------
DDS_KEYED_TYPE_PLUGIN_DEFINE(DDS_KeyedString, DDS_KEYEDSTRING_TYPE_NAME, KIND)
