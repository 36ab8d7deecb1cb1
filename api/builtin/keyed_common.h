// The key machinery of the two keyed built-in types, KeyedString and KeyedOctets: both samples
// begin with the key string, and everything about the key (its serialized form, its bound, its
// conversions between samples and key holders, the 16-octet key hash and the endpoint's key-hash
// stream) is the same for both. Each type's operations pass their own key serializer and size
// function where the key hash needs them, and their own method name for the log.
#pragma once

#include <cstdint>
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/builtin_common.h"
#include "cdr/endpoint_data.h"
#include "cdr/stream.h"
#include "cdr/type_plugin.h"
#include "platform/heap.h"

// "skip error: %s"
extern const QEXLogMessage DDS_KEYED_LOG_SKIP_ERROR_s;

// The endpoint's maximum key size (the participant's max_key_size of the kind); unbounded for a
// null endpoint or record.
int32_t DDS_KeyedType_getMaxKeySizeI(PRESTypePluginEndpointData endpointData);

// The participant attach's bounds of both keyed types: the key member (0) gets the max_key_size of
// the kind, the value member (1) its max_size.
bool DDS_KeyedType_setBoundsI(QEXCdrTypeCode *typeCodeCopy,
                              const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *config,
                              PRESTypePluginBuiltinTypeKind kind);

// The endpoint attach of both keyed types: the shared attach, then the key-hash stream sized for
// the maximum serialized key (which also makes the endpoint's key holder) and, for writers, the
// maximum serialized sample size. Null after logging on failure, with nothing left allocated.
PRESTypePluginEndpointData DDS_KeyedType_onEndpointAttachedI(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginBuiltinTypeKind kind, const DDS_BuiltinTypeEndpointFunctions *functions,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedKeyMaxSize, const char *method);

// Checks that come before anything of a key is written: a null key ("key cannot be NULL") and a
// key whose length is at least the allocation key size ("key length cannot be greater or equal
// than alloc key size").
bool DDS_KeyedType_checkKeyI(const char *key, int32_t allocKeySize, const char *method);
// Writes the key string (aligned length word, characters, zero) after checkKeyI; false when the
// stream is too short (no message of its own).
bool DDS_KeyedType_serializeKeyStringI(QEXCdrStream *stream, const char *key, int32_t allocKeySize, const char *method);
// Reads a key string into *key. Bounded: the received length (with the zero) may not exceed the
// allocation key size and the text goes into the existing string, which has that capacity (a
// missing string fails). Unbounded: *key is replaced by a string of the received length, once the
// stream is known to hold it. False without a message of its own.
bool DDS_KeyedType_deserializeKeyStringI(QEXCdrStream *stream, char **key, int32_t allocKeySize);
// Skips a serialized key: "skip error: %s" ("key") when it is unreadable or too long.
bool DDS_KeyedType_skipKeyI(QEXCdrStream *stream, int32_t allocKeySize, const char *method);
// Skips the encapsulation header: aligned to 4, the four octets, taking the byte order its
// identifier names (0 to 3) for what follows; false without a message when they are not there.
bool DDS_KeyedType_skipEncapsulationI(QEXCdrStream *stream);

// The serialized key: the optional header, then the key string. Shared body of both types'
// serialize_key (the sample begins with its key pointer).
int DDS_KeyedType_serializeKeyI(PRESTypePluginEndpointData endpointData, const char *key, QEXCdrStream *stream,
                                int serializeEncapsulation, QEXEncapsulationId encapsulationId, int serializeKey,
                                const char *method);
// Shared body of both types' deserialize_key into the key holder's key string.
int DDS_KeyedType_deserializeKeyI(PRESTypePluginEndpointData endpointData, char **key, QEXCdrStream *stream,
                                  int deserializeEncapsulation, int deserializeKey, const char *method);
// The maximum serialized key: 0x7FFFFBFF for an unbounded key, else the aligned length word and
// the allocation key size; 1 after "invalid encapsulation id %d".
uint32_t DDS_KeyedType_getSerializedKeyMaxSizeI(PRESTypePluginEndpointData endpointData, int includeEncapsulation,
                                                QEXEncapsulationId encapsulationId, uint32_t currentAlignment,
                                                const char *method);

// Copies the sample's key into the key holder's: with a bounded key into the holder's existing
// string after checking the length against the allocation key size; unbounded, the holder's
// string is made or resized to the text. "!%s" ("coping key") on failure.
bool DDS_KeyedType_instanceToKeyI(PRESTypePluginEndpointData endpointData, char **holderKey, const char *sampleKey,
                                  const char *method);
// The other direction: a sample without key string gets one of the allocation key size (bounded)
// or of the key holder's text (unbounded), then the key is copied.
bool DDS_KeyedType_keyToInstanceI(PRESTypePluginEndpointData endpointData, char **sampleKey, const char *holderKey,
                                  const char *method);

// The 16-octet key hash of a sample: the key serialized big-endian into the endpoint's key-hash
// stream (or, when it does not fit, into a temporary buffer of the sample's serialized size); the
// MD5 digest of those octets when the endpoint forces MD5 or 4 + the type's maximum key size
// exceeds 16, else the octets in 16 zeroed ones. The length is always 16.
int DDS_KeyedType_instanceToKeyHashI(PRESTypePluginEndpointData endpointData, PRESTypePluginKeyHash *keyHash,
                                     const void *sample, PRESTypePluginSerializeFunction serializeKey,
                                     PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSize,
                                     const char *method);
// The key hash of a serialized sample: the key read into the endpoint's key holder (a sample of
// the type, whose key comes first), then hashed as above. The stream stays at the end of the key.
int DDS_KeyedType_serializedSampleToKeyHashI(PRESTypePluginEndpointData endpointData, QEXCdrStream *stream,
                                             PRESTypePluginKeyHash *keyHash, int deserializeEncapsulation,
                                             PRESTypePluginInstanceToKeyHashFunction instanceToKeyHash,
                                             const char *method);

// The operations of keyed built-in type P (DDS_KeyedString, DDS_KeyedOctets) of kind KIND that do
// not depend on the value member: the plug-in record, the participant and endpoint attach and
// detach, the maximum serialized size, the key's serialization, size and kind, the conversions
// between samples and key holders, the key hashes and the CDR-buffer conversions. Each type
// defines the rest (copy, serialize, deserialize, skip, minimum size and size), which the record
// and these operations call.
#define DDS_KEYED_TYPE_PLUGIN_DEFINE(P, TYPE_NAME, KIND)                                                               \
  PRESTypePlugin *P##Plugin_new() {                                                                                    \
    PRESTypePlugin *plugin = DDS_BuiltinType_newPluginI(P##_get_typecode(), TYPE_NAME, #P "Plugin_new");               \
    if (plugin == nullptr) {                                                                                           \
      return nullptr;                                                                                                  \
    }                                                                                                                  \
    plugin->onParticipantAttached = &P##Plugin_on_participant_attached;                                                \
    plugin->onParticipantDetached = &P##Plugin_on_participant_detached;                                                \
    plugin->onEndpointAttached = &P##Plugin_on_endpoint_attached;                                                      \
    plugin->onEndpointDetached = &P##Plugin_on_endpoint_detached;                                                      \
    plugin->copySampleFnc = &P##Plugin_copy;                                                                           \
    plugin->instanceToKeyHashFnc = &P##Plugin_instance_to_keyhash;                                                     \
    plugin->serializedSampleToKeyHashFnc = &P##Plugin_serialized_sample_to_keyhash;                                    \
    plugin->serializeFnc = &P##Plugin_serialize;                                                                       \
    plugin->deserializeFnc = &P##Plugin_deserialize;                                                                   \
    plugin->getSerializedSampleMaxSizeFnc = &P##Plugin_get_serialized_sample_max_size;                                 \
    plugin->getSerializedSampleMinSizeFnc = &P##Plugin_get_serialized_sample_min_size;                                 \
    plugin->getSerializedSampleSizeFnc = &P##Plugin_get_serialized_sample_size;                                        \
    plugin->getKeyKindFnc = &P##Plugin_get_key_kind;                                                                   \
    plugin->getKeyFnc = &PRESTypePluginDefaultEndpointData_getKey;                                                     \
    plugin->returnKeyFnc = &PRESTypePluginDefaultEndpointData_returnKey;                                               \
    plugin->getSerializedKeyMaxSizeFnc = &P##Plugin_get_serialized_key_max_size;                                       \
    plugin->instanceToKeyFnc = &P##Plugin_instance_to_key;                                                             \
    plugin->keyToInstanceFnc = &P##Plugin_key_to_instance;                                                             \
    plugin->serializeKeyFnc = &P##Plugin_serialize_key;                                                                \
    plugin->deserializeKeyFnc = &P##Plugin_deserialize_key;                                                            \
    return plugin;                                                                                                     \
  }                                                                                                                    \
  void P##Plugin_delete(PRESTypePlugin *plugin) { DDS_BuiltinType_deletePluginI(plugin); }                             \
  PRESTypePluginParticipantData P##Plugin_on_participant_attached(                                                     \
      void *, const PRESTypePluginParticipantInfo *participant_info, int, void *, const QEXCdrTypeCode *type_code) {   \
    return DDS_BuiltinType_onParticipantAttachedI(participant_info, type_code, KIND, &DDS_KeyedType_setBoundsI,        \
                                                  #P "Plugin_on_participant_attached");                                \
  }                                                                                                                    \
  void P##Plugin_on_participant_detached(PRESTypePluginParticipantData participant_data) {                             \
    DDS_BuiltinType_onParticipantDetachedI(participant_data);                                                          \
  }                                                                                                                    \
  PRESTypePluginEndpointData P##Plugin_on_endpoint_attached(                                                           \
      PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info, int, void *) {  \
    static const DDS_BuiltinTypeEndpointFunctions functions = {                                                        \
        &P##PluginSupport_create_dataI,                                                                                \
        &P##PluginSupport_destroy_dataI,                                                                               \
        &P##PluginSupport_create_keyI,                                                                                 \
        &P##PluginSupport_destroy_keyI,                                                                                \
        &P##Plugin_get_serialized_sample_max_size,                                                                     \
        &P##Plugin_get_serialized_sample_size,                                                                         \
    };                                                                                                                 \
    return DDS_KeyedType_onEndpointAttachedI(participant_data, endpoint_info, KIND, &functions,                        \
                                             &P##Plugin_get_serialized_key_max_size,                                   \
                                             #P "Plugin_on_endpoint_attached");                                        \
  }                                                                                                                    \
  void P##Plugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data) {                                      \
    DDS_BuiltinType_onEndpointDetachedI(endpoint_data);                                                                \
  }                                                                                                                    \
  uint32_t P##Plugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,                          \
                                                    int include_encapsulation, QEXEncapsulationId encapsulation_id,    \
                                                    uint32_t current_alignment) {                                      \
    const int32_t allocKeySize = DDS_BuiltinType_getAllocKeySizeI(endpoint_data);                                      \
    const int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);                                            \
    if (allocKeySize == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE || allocSize == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE) {             \
      return DDS_BUILTIN_TYPE_UNBOUNDED_SERIALIZED_SIZE;                                                               \
    }                                                                                                                  \
    uint64_t x = 0;                                                                                                    \
    if (!DDS_BuiltinType_sizeStartI(&x, include_encapsulation, encapsulation_id, current_alignment,                    \
                                    #P "Plugin_get_serialized_sample_max_size")) {                                     \
      return 1;                                                                                                        \
    }                                                                                                                  \
    x = DDS_BuiltinType_align(x, 4) + 4 + static_cast<uint64_t>(allocKeySize < 0 ? 0 : allocKeySize);                  \
    x = DDS_BuiltinType_align(x, 4) + 4 + static_cast<uint64_t>(allocSize < 0 ? 0 : allocSize);                        \
    return DDS_BuiltinType_sizeResultI(x, current_alignment);                                                          \
  }                                                                                                                    \
  int P##Plugin_serialize_key(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,      \
                              int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_key,     \
                              void *) {                                                                                \
    const P *s = static_cast<const P *>(sample);                                                                       \
    return DDS_KeyedType_serializeKeyI(endpoint_data, s != nullptr ? s->key : nullptr, stream,                         \
                                       serialize_encapsulation, encapsulation_id, serialize_key,                       \
                                       #P "Plugin_serialize_key");                                                     \
  }                                                                                                                    \
  int P##Plugin_deserialize_key(PRESTypePluginEndpointData endpoint_data, void **key_holder, int *,                    \
                                QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_key, void *) {    \
    static const char *const METHOD = #P "Plugin_deserialize_key";                                                     \
    DDSLog_precondition(DDS_BUILTIN_TYPE_SUBMODULE, METHOD,                                                            \
                        key_holder == nullptr || *key_holder == nullptr || stream == nullptr, return 0);               \
    auto *k = static_cast<P *>(*key_holder);                                                                           \
    return DDS_KeyedType_deserializeKeyI(endpoint_data, &k->key, stream, deserialize_encapsulation, deserialize_key,   \
                                         METHOD);                                                                      \
  }                                                                                                                    \
  uint32_t P##Plugin_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data, int include_encapsulation,  \
                                                 QEXEncapsulationId encapsulation_id, uint32_t current_alignment) {    \
    return DDS_KeyedType_getSerializedKeyMaxSizeI(endpoint_data, include_encapsulation, encapsulation_id,              \
                                                  current_alignment, #P "Plugin_get_serialized_key_max_size");         \
  }                                                                                                                    \
  PRESTypePluginKeyKind P##Plugin_get_key_kind() { return PRES_TYPEPLUGIN_USER_KEY; }                                  \
  int P##Plugin_instance_to_key(PRESTypePluginEndpointData endpoint_data, void *key_holder, const void *sample) {      \
    static const char *const METHOD = #P "Plugin_instance_to_key";                                                     \
    auto *k = static_cast<P *>(key_holder);                                                                            \
    const P *s = static_cast<const P *>(sample);                                                                       \
    if (k == nullptr || s == nullptr) {                                                                                \
      DDSLog_error(DDS_BUILTIN_TYPE_SUBMODULE, METHOD, &QEX_LOG_ANY_FAILURE_s, "coping key");                          \
      return 0;                                                                                                        \
    }                                                                                                                  \
    return DDS_KeyedType_instanceToKeyI(endpoint_data, &k->key, s->key, METHOD);                                       \
  }                                                                                                                    \
  int P##Plugin_key_to_instance(PRESTypePluginEndpointData endpoint_data, void *sample, const void *key_holder) {      \
    static const char *const METHOD = #P "Plugin_key_to_instance";                                                     \
    auto *s = static_cast<P *>(sample);                                                                                \
    const P *k = static_cast<const P *>(key_holder);                                                                   \
    if (s == nullptr) {                                                                                                \
      DDSLog_error(DDS_BUILTIN_TYPE_SUBMODULE, METHOD, &DDS_LOG_COPY_FAILURE_s, "key");                                \
      return 0;                                                                                                        \
    }                                                                                                                  \
    return DDS_KeyedType_keyToInstanceI(endpoint_data, &s->key, k != nullptr ? k->key : nullptr, METHOD);              \
  }                                                                                                                    \
  int P##Plugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data, PRESTypePluginKeyHash *key_hash,         \
                                    const void *sample) {                                                              \
    return DDS_KeyedType_instanceToKeyHashI(endpoint_data, key_hash, sample, &P##Plugin_serialize_key,                 \
                                            &P##Plugin_get_serialized_sample_size, #P "Plugin_instance_to_keyhash");   \
  }                                                                                                                    \
  int P##Plugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,           \
                                             PRESTypePluginKeyHash *key_hash, int deserialize_encapsulation, void *) { \
    return DDS_KeyedType_serializedSampleToKeyHashI(endpoint_data, stream, key_hash, deserialize_encapsulation,        \
                                                    &P##Plugin_instance_to_keyhash,                                    \
                                                    #P "Plugin_serialized_sample_to_keyhash");                         \
  }                                                                                                                    \
  DDS_Boolean P##Plugin_serialize_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length, const P *sample) {             \
    return DDS_BuiltinType_serializeToCdrBufferI(buffer, length, sample, &P##Plugin_serialize,                         \
                                                 &P##Plugin_get_serialized_sample_size,                                \
                                                 &P##Plugin_get_serialized_sample_max_size)                            \
               ? DDS_BOOLEAN_TRUE                                                                                      \
               : DDS_BOOLEAN_FALSE;                                                                                    \
  }                                                                                                                    \
  DDS_Boolean P##Plugin_deserialize_from_cdr_buffer(P *sample, const char *buffer, DDS_UnsignedLong length) {          \
    if (sample == nullptr || buffer == nullptr || length > static_cast<DDS_UnsignedLong>(INT32_MAX)) {                 \
      DDSLog_error(DDS_BUILTIN_TYPE_SUBMODULE, #P "Plugin_deserialize_from_cdr_buffer", &DDS_LOG_BAD_PARAMETER_s,      \
                   sample == nullptr ? "sample" : (buffer == nullptr ? "buffer" : "length"));                          \
      return DDS_BOOLEAN_FALSE;                                                                                        \
    }                                                                                                                  \
    DDS_BuiltinTypeTemporaryEndpoint endpoint;                                                                         \
    DDS_BuiltinTypeTemporaryEndpoint_initialize(&endpoint, &P##Plugin_get_serialized_sample_max_size);                 \
    QEXCdrStream stream;                                                                                               \
    QEXCdrStream_init(&stream);                                                                                        \
    QEXCdrStream_set(&stream, const_cast<char *>(buffer), static_cast<int32_t>(length));                               \
    void *s = sample;                                                                                                  \
    int drop = 0;                                                                                                      \
    return P##Plugin_deserialize(&endpoint.endpointData, &s, &drop, &stream, 1, 1, nullptr) ? DDS_BOOLEAN_TRUE         \
                                                                                            : DDS_BOOLEAN_FALSE;       \
  }

// A string that holds size bytes fits a text whose length is below size.
bool DDS_KeyedType_fitsI(const char *text, int32_t size);
// The destination string of a plug-in copy: unbounded, replaced by one of the source's size;
// bounded, kept (it holds size bytes), or made at that size when missing. False after "out of
// resources" (what) when memory runs out.
bool DDS_KeyedType_prepareStringCopyI(char *&destination, const char *source, int32_t size, const char *method,
                                      const char *what);

// A heap structure ("typeName") holding a constructed sample of keyed type T; null after logging
// under method ("out of resources" for what) when memory runs out.
template <typename T>
T *DDS_KeyedType_newStructureI(const char *typeName, const char *method, const char *what) {
  T *s = nullptr;
  if (QEXOsapiHeap_allocateStructure(&s, typeName) == nullptr) {
    DDSLog_error(DDS_BUILTIN_TYPE_SUBMODULE, method, &DDS_LOG_OUT_OF_RESOURCES_s, what);
    return nullptr;
  }
  return new (s) T();
}

template <typename T>
void DDS_KeyedType_deleteStructureI(T *s) {
  s->~T();
  QEXOsapiHeap_freeStructure(s);
}

// A new sample or key holder of keyed type T in a heap structure ("typeName"), initialized by
// init; null after logging under method when memory runs out or init fails ("failed to
// initialize" what), with nothing left allocated.
template <typename T, typename Init>
T *DDS_KeyedType_createStructureI(const char *typeName, const char *method, const char *what, Init init) {
  T *s = DDS_KeyedType_newStructureI<T>(typeName, method, what);
  if (s == nullptr) {
    return nullptr;
  }
  if (!init(s)) {
    DDSLog_error(DDS_BUILTIN_TYPE_SUBMODULE, method, &DDS_LOG_INITIALIZE_FAILURE_s, what);
    DDS_KeyedType_deleteStructureI(s);
    return nullptr;
  }
  return s;
}

// The value functions and plug-in support functions of keyed built-in type P that are the same
// for both types: the forms that forward to the type's own initialize_ex, initialize_w_size_ex,
// initialize_exI, finalize_ex and copy, the making and deleting of samples and key holders, and
// the plug-in support's copy.
#define DDS_KEYED_TYPE_VALUE_FUNCTIONS_DEFINE(P)                                                                   \
  DDS_Boolean P##_initialize(P *self) { return P##_initialize_ex(self, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE); }      \
  DDS_Boolean P##_initialize_w_params(P *self, const DDS_TypeAllocationParams_t *params) {                         \
    if (params == nullptr) {                                                                                       \
      DDSLog_error(DDS_BUILTIN_TYPE_SUBMODULE, #P "_initialize_w_params", &DDS_LOG_BAD_PARAMETER_s, "params");     \
      return DDS_BOOLEAN_FALSE;                                                                                    \
    }                                                                                                              \
    return P##_initialize_ex(self, params->allocate_pointers, params->allocate_memory);                            \
  }                                                                                                                \
  DDS_Boolean P##_initialize_w_size(P *self, DDS_Long key_size, DDS_Long size) {                                   \
    return P##_initialize_w_size_ex(self, key_size, size, DDS_BOOLEAN_TRUE);                                       \
  }                                                                                                                \
  DDS_Boolean P##_initializeI(P *self, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {         \
    return P##_initialize_exI(self, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, config);                                   \
  }                                                                                                                \
  void P##_finalize(P *self) { P##_finalize_ex(self, DDS_BOOLEAN_TRUE); }                                          \
  void P##_finalize_w_params(P *self, const DDS_TypeDeallocationParams_t *params) {                                \
    if (params == nullptr) {                                                                                       \
      DDSLog_error(DDS_BUILTIN_TYPE_SUBMODULE, #P "_finalize_w_params", &DDS_LOG_BAD_PARAMETER_s, "params");       \
      return;                                                                                                      \
    }                                                                                                              \
    P##_finalize_ex(self, params->delete_pointers);                                                                \
  }                                                                                                                \
  P *P##_new() { return P##TypeSupport_create_data_ex(DDS_BOOLEAN_TRUE); }                                         \
  P *P##_new_w_size(DDS_Long key_size, DDS_Long size) {                                                            \
    return P##TypeSupport_create_data_w_size_ex(key_size, size, DDS_BOOLEAN_TRUE);                                 \
  }                                                                                                                \
  void P##_delete(P *self) { P##TypeSupport_delete_data_ex(self, DDS_BOOLEAN_TRUE); }                              \
  P *P##PluginSupport_create_data() { return P##PluginSupport_create_data_ex(DDS_BOOLEAN_TRUE); }                  \
  P *P##PluginSupport_create_data_ex(DDS_Boolean allocate_pointers) {                                              \
    return DDS_KeyedType_createStructureI<P>(#P, #P "PluginSupport_create_data_ex", "sample", [&](P *s) {          \
      return P##_initialize_ex(s, allocate_pointers, DDS_BOOLEAN_TRUE) != 0;                                       \
    });                                                                                                            \
  }                                                                                                                \
  P *P##PluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params) {                             \
    if (params == nullptr) {                                                                                       \
      DDSLog_error(DDS_BUILTIN_TYPE_SUBMODULE, #P "PluginSupport_create_data_w_params", &DDS_LOG_BAD_PARAMETER_s,  \
                   "params");                                                                                      \
      return nullptr;                                                                                              \
    }                                                                                                              \
    return P##PluginSupport_create_data_ex(params->allocate_pointers);                                             \
  }                                                                                                                \
  P *P##PluginSupport_create_data_w_size(DDS_Long key_size, DDS_Long size) {                                       \
    return P##PluginSupport_create_data_w_size_ex(key_size, size, DDS_BOOLEAN_TRUE);                               \
  }                                                                                                                \
  P *P##PluginSupport_create_data_w_size_ex(DDS_Long key_size, DDS_Long size, DDS_Boolean allocate_pointers) {     \
    return DDS_KeyedType_createStructureI<P>(#P, #P "PluginSupport_create_data_w_size_ex", "sample", [&](P *s) {   \
      return P##_initialize_w_size_ex(s, key_size, size, allocate_pointers) != 0;                                  \
    });                                                                                                            \
  }                                                                                                                \
  P *P##PluginSupport_create_data_exI(DDS_Boolean allocate_pointers,                                               \
                                      const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {          \
    return DDS_KeyedType_createStructureI<P>(#P, #P "PluginSupport_create_data_exI", "sample", [&](P *s) {         \
      return P##_initialize_exI(s, allocate_pointers, DDS_BOOLEAN_TRUE, config) != 0;                              \
    });                                                                                                            \
  }                                                                                                                \
  int P##PluginSupport_create_dataI(void **out, void *config) {                                                    \
    if (out == nullptr) {                                                                                          \
      return 0;                                                                                                    \
    }                                                                                                              \
    *out = P##PluginSupport_create_data_exI(                                                                       \
        DDS_BOOLEAN_TRUE, static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(config));        \
    return *out != nullptr;                                                                                        \
  }                                                                                                                \
  void P##PluginSupport_destroy_data(P *sample) { P##PluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE); }    \
  void P##PluginSupport_destroy_data_ex(P *sample, DDS_Boolean delete_pointers) {                                  \
    if (sample == nullptr) {                                                                                       \
      return;                                                                                                      \
    }                                                                                                              \
    P##_finalize_ex(sample, delete_pointers);                                                                      \
    DDS_KeyedType_deleteStructureI(sample);                                                                        \
  }                                                                                                                \
  void P##PluginSupport_destroy_data_w_params(P *sample, const DDS_TypeDeallocationParams_t *params) {             \
    if (params == nullptr) {                                                                                       \
      DDSLog_error(DDS_BUILTIN_TYPE_SUBMODULE, #P "PluginSupport_destroy_data_w_params", &DDS_LOG_BAD_PARAMETER_s, \
                   "params");                                                                                      \
      return;                                                                                                      \
    }                                                                                                              \
    P##PluginSupport_destroy_data_ex(sample, params->delete_pointers);                                             \
  }                                                                                                                \
  void P##PluginSupport_destroy_data_exI(P *sample, DDS_Boolean delete_pointers) {                                 \
    P##PluginSupport_destroy_data_ex(sample, delete_pointers);                                                     \
  }                                                                                                                \
  void P##PluginSupport_destroy_dataI(void **sample, void *) {                                                     \
    if (sample == nullptr) {                                                                                       \
      return;                                                                                                      \
    }                                                                                                              \
    P##PluginSupport_destroy_data_exI(static_cast<P *>(*sample), DDS_BOOLEAN_TRUE);                                \
    *sample = nullptr;                                                                                             \
  }                                                                                                                \
  P *P##PluginSupport_create_key() { return P##PluginSupport_create_key_ex(DDS_BOOLEAN_TRUE); }                    \
  P *P##PluginSupport_create_key_ex(DDS_Boolean allocate_pointers) {                                               \
    return DDS_KeyedType_createStructureI<P>(#P "KeyHolder", #P "PluginSupport_create_key_ex", "key", [&](P *k) {  \
      return P##_initialize_ex(k, allocate_pointers, DDS_BOOLEAN_TRUE) != 0;                                       \
    });                                                                                                            \
  }                                                                                                                \
  P *P##PluginSupport_create_key_exI(DDS_Boolean allocate_pointers,                                                \
                                     const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {           \
    return DDS_KeyedType_createStructureI<P>(#P, #P "PluginSupport_create_key_exI", "key", [&](P *k) {             \
      return P##_initialize_exI(k, allocate_pointers, DDS_BOOLEAN_TRUE, config) != 0;                              \
    });                                                                                                            \
  }                                                                                                                \
  int P##PluginSupport_create_keyI(void **out, void *config) {                                                     \
    if (out == nullptr) {                                                                                          \
      return 0;                                                                                                    \
    }                                                                                                              \
    *out = P##PluginSupport_create_key_exI(                                                                        \
        DDS_BOOLEAN_TRUE, static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(config));        \
    return *out != nullptr;                                                                                        \
  }                                                                                                                \
  void P##PluginSupport_destroy_key(P *key) { P##PluginSupport_destroy_key_ex(key, DDS_BOOLEAN_TRUE); }            \
  void P##PluginSupport_destroy_key_ex(P *key, DDS_Boolean delete_pointers) {                                      \
    P##PluginSupport_destroy_data_ex(key, delete_pointers);                                                        \
  }                                                                                                                \
  void P##PluginSupport_destroy_key_exI(P *key, DDS_Boolean delete_pointers) {                                     \
    P##PluginSupport_destroy_data_ex(key, delete_pointers);                                                        \
  }                                                                                                                \
  void P##PluginSupport_destroy_keyI(void **key, void *) {                                                         \
    if (key == nullptr) {                                                                                          \
      return;                                                                                                      \
    }                                                                                                              \
    P##PluginSupport_destroy_key_exI(static_cast<P *>(*key), DDS_BOOLEAN_TRUE);                                    \
    *key = nullptr;                                                                                                \
  }                                                                                                                \
  DDS_Boolean P##PluginSupport_copy_data(P *dst, const P *src) { return P##_copy(dst, src); }
