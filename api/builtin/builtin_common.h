// What the four built-in data types (String, Octets, KeyedString, KeyedOctets) share: the reading
// of their size configuration into the participant and endpoint records, the participant and
// endpoint attach and detach, the encapsulation header of their serialized forms, the start and
// saturation of their size computations, the common slots of their plug-in records and the
// temporary unbounded endpoint through which they convert samples to and from CDR buffers.
//
// Every function logs under the built-in type plug-in submodule, under the method name it is given
// (the public operation that called it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/base/api_log.h"
#include "cdr/endpoint_data.h"
#include "cdr/stream.h"
#include "cdr/type_code.h"
#include "cdr/type_plugin.h"
#include "korvane/dds_string.h"
#include "korvane/dds_types.h"
#include "platform/heap.h"

inline constexpr uint32_t DDS_BUILTIN_TYPE_SUBMODULE = DDS_SUBMODULE_MASK_BUILTIN_TYPE_PLUGIN;

// The size that means unbounded, and the maximum serialized size of an unbounded sample.
inline constexpr int32_t DDS_BUILTIN_TYPE_UNBOUNDED_SIZE = 0x7FFFFFFF;
inline constexpr uint32_t DDS_BUILTIN_TYPE_UNBOUNDED_SERIALIZED_SIZE = 0x7FFFFBFF;

// The default sizes of the configuration table (bytes; strings count their terminator).
inline constexpr int32_t DDS_BUILTIN_TYPE_STRING_DEFAULT_MAX_SIZE = 1024;
inline constexpr int32_t DDS_BUILTIN_TYPE_OCTETS_DEFAULT_MAX_SIZE = 2048;
inline constexpr int32_t DDS_BUILTIN_TYPE_DEFAULT_MAX_KEY_SIZE = 1024;

// Messages of the built-in types beside the shared templates of api_log.h.
extern const QEXLogMessage DDS_BUILTIN_LOG_INVALID_ENCAPSULATION_ID_d;  // "invalid encapsulation id %d"

// The heap type names of the configuration records.
inline constexpr const char *DDS_BUILTIN_PARTICIPANT_CONFIG_TYPE_NAME =
    "struct PRESTypePluginDefaultParticipantBuiltinTypeConfigData";
inline constexpr const char *DDS_BUILTIN_ENDPOINT_CONFIG_TYPE_NAME =
    "struct PRESTypePluginDefaultEndpointBuiltinTypeConfigData";

// ---------------------------------------------------------------------------------------------
// Configuration records of an endpoint and of a participant
// ---------------------------------------------------------------------------------------------
// The endpoint's configuration record (its data's _typeSpecificData); null for a null endpoint.
const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *DDS_BuiltinType_getEndpointConfigI(
    PRESTypePluginEndpointData endpointData);
// The endpoint's allocation size; unbounded for a null endpoint or record.
int32_t DDS_BuiltinType_getAllocSizeI(PRESTypePluginEndpointData endpointData);
// The endpoint's allocation size of keys; unbounded for a null endpoint or record.
int32_t DDS_BuiltinType_getAllocKeySizeI(PRESTypePluginEndpointData endpointData);
// The participant's configuration record (its data's _typeSpecificData); null for null data.
const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *DDS_BuiltinType_getParticipantConfigI(
    PRESTypePluginParticipantData participantData);

// ---------------------------------------------------------------------------------------------
// Attach and detach
// ---------------------------------------------------------------------------------------------
// Puts the configured bounds into the participant's copy of the type code (for String: member 0's
// string bound becomes the max_size of its kind). False when the copy does not have the expected
// shape.
typedef bool (*DDS_BuiltinTypeSetBoundsFunction)(QEXCdrTypeCode *typeCodeCopy,
                                                 const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *config,
                                                 PRESTypePluginBuiltinTypeKind kind);

// Sets the bound of member memberIndex's type (a string or sequence record) to bound. False for a
// type code of another shape.
bool DDS_BuiltinType_setMemberBoundI(QEXCdrTypeCode *typeCode, uint32_t memberIndex, int32_t bound);

// The participant attach of every built-in type: the configuration record read from the
// participant's properties for kind, the participant's copy of typeCode with the bounds set by
// setBounds, the participant data holding the record. Null after logging on failure, with
// nothing left allocated.
PRESTypePluginParticipantData DDS_BuiltinType_onParticipantAttachedI(
    const PRESTypePluginParticipantInfo *participantInfo, const QEXCdrTypeCode *typeCode,
    PRESTypePluginBuiltinTypeKind kind, DDS_BuiltinTypeSetBoundsFunction setBounds, const char *method);
// Deletes the copy of the type code, the record and the participant data; null is ignored.
void DDS_BuiltinType_onParticipantDetachedI(PRESTypePluginParticipantData participantData);

// What an endpoint of a built-in type is made with.
struct DDS_BuiltinTypeEndpointFunctions {
  PRESTypePluginDefaultCreateWithParamFunction createSample;    // given the endpoint's record
  PRESTypePluginDefaultDestroyWithParamFunction destroySample;  // given null
  PRESTypePluginDefaultCreateWithParamFunction createKey;       // given the endpoint's record; may be null
  PRESTypePluginDefaultDestroyWithParamFunction destroyKey;     // given null; may be null
  PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSize;  // for the writer pools
  PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSize;
};

// The endpoint attach of every built-in type: the endpoint's configuration record, the default
// endpoint data made with the functions given (the record is the create parameter), the record in
// its _typeSpecificData, and for writers the serialization buffer pools. Null after logging on
// failure, with nothing left allocated.
PRESTypePluginEndpointData DDS_BuiltinType_onEndpointAttachedI(PRESTypePluginParticipantData participantData,
                                                               const PRESTypePluginEndpointInfo *endpointInfo,
                                                               PRESTypePluginBuiltinTypeKind kind,
                                                               const DDS_BuiltinTypeEndpointFunctions *functions,
                                                               const char *method);
// Frees the record and deletes the endpoint data; null is ignored.
void DDS_BuiltinType_onEndpointDetachedI(PRESTypePluginEndpointData endpointData);

// ---------------------------------------------------------------------------------------------
// Encapsulation header and sizes
// ---------------------------------------------------------------------------------------------
// Sets the stream's byte order from the identifier (0 and 2 big-endian, 1 and 3 little-endian) and
// writes the identifier and the stream's options, each most significant byte first. False after
// "serialization error: %s" ("cdr encapsulation") for another identifier or a full stream.
bool DDS_BuiltinType_serializeEncapsulationI(QEXCdrStream *stream, QEXEncapsulationId encapsulationId,
                                             const char *method);
// Reads the identifier and options and sets the stream's byte order from it. False after
// "deserialization error: %s" ("cdr encapsulation") for another identifier or a short stream.
bool DDS_BuiltinType_deserializeEncapsulationI(QEXCdrStream *stream, const char *method);

// The offset at which a sample's body starts: the current alignment, past the four header bytes
// when the header is included. False after "invalid encapsulation id %d" for an identifier
// outside 0 to 3 (the size operations then give 1).
bool DDS_BuiltinType_sizeStartI(uint64_t *offset, int includeEncapsulation, QEXEncapsulationId encapsulationId,
                                uint32_t currentAlignment, const char *method);
// x rounded up to a multiple of n (a power of two).
// Sample storage of the keyed types: a heap string of size bytes (its zero included), empty; a
// value array of count octets ("DDS_Octet"). Both give null when memory runs out; the frees take
// null and leave the pointer null.
inline char *DDS_BuiltinType_allocStringI(int32_t size) { return DDS_String_alloc(static_cast<size_t>(size) - 1); }

inline void DDS_BuiltinType_freeStringI(char *&s) {
  if (s != nullptr) {
    DDS_String_free(s);
    s = nullptr;
  }
}

inline DDS_Octet *DDS_BuiltinType_allocOctetsI(size_t count) {
  DDS_Octet *octets = nullptr;
  QEXOsapiHeap_allocateArray(&octets, count, "DDS_Octet");
  return octets;
}

inline void DDS_BuiltinType_freeOctetsI(DDS_Octet *&octets) {
  if (octets != nullptr) {
    QEXOsapiHeap_freeArray(octets);
    octets = nullptr;
  }
}

// A sequence count read from a peer is believed only when the bytes left in the stream could hold that
// many elements of at least minElementSize bytes each (octet 1, string 4, property 8, binary property 8,
// data holder 12, locator 24): a count that cannot fit is refused before any storage is sized from it.
inline bool DDS_BuiltinType_countFitsI(const QEXCdrStream *stream, uint32_t count, uint32_t minElementSize) {
  const int32_t remainder = QEXCdrStream_getRemainder(stream);
  if (remainder <= 0 || minElementSize == 0) {
    return count == 0;
  }
  return static_cast<uint64_t>(count) <= static_cast<uint64_t>(remainder) / minElementSize;
}

// DDS_BuiltinType_countFitsI for a count read from a peer. A refused count is logged under method
// as an error "sequence count %u does not fit in the %lld bytes left": the first refusal of each
// method at once, later ones at most one line per QEX_LOG_RATE_PERIOD_SEC that says how many there
// were, so that a peer sending such counts at line rate cannot flood the log (the refusal is
// counted whether or not errors are logged). It is also noted as the calling thread's input fault
// (DDS_BUILTIN_COUNT_REFUSED_FAULT), so that the site that drops the peer's sample can log the
// drop with the sender.
bool DDS_BuiltinType_checkPeerCountI(const QEXCdrStream *stream, uint32_t count, uint32_t minElementSize,
                                     const char *method);
// DDS_BuiltinType_checkPeerCountI for a count looked at without being consumed: the count stands
// at the stream's position (aligned to 4) and the elements must fit in the bytes after it.
bool DDS_BuiltinType_checkPeekedPeerCountI(const QEXCdrStream *stream, uint32_t count, uint32_t minElementSize,
                                           const char *method);
extern const char *const DDS_BUILTIN_COUNT_REFUSED_FAULT;  // "sequence count larger than the bytes left"
extern const QEXLogMessage DDS_BUILTIN_LOG_COUNT_REFUSED_uls;  // "sequence count %u does not fit in the %lld bytes left%s"

inline uint64_t DDS_BuiltinType_align(uint64_t x, uint64_t n) { return (x + n - 1) & ~(n - 1); }
// end - currentAlignment, saturated at the unbounded serialized size.
uint32_t DDS_BuiltinType_sizeResultI(uint64_t end, uint32_t currentAlignment);

// The maximum serialized size of String and Octets, whose one member is a length word and at most
// the allocation size of bytes: the unbounded serialized size for an unbounded endpoint, 1 after
// "invalid encapsulation id %d".
uint32_t DDS_BuiltinType_getSingleValueMaxSizeI(PRESTypePluginEndpointData endpointData, int includeEncapsulation,
                                                QEXEncapsulationId encapsulationId, uint32_t currentAlignment,
                                                const char *method);

// ---------------------------------------------------------------------------------------------
// Plug-in records
// ---------------------------------------------------------------------------------------------
// A new plug-in record ("struct PRESTypePlugin") with the slots all four types share: the default
// sample and buffer functions, the type code, the built-in language kind, version 2.0.0.0 and the
// endpoint type name. Null after logging when memory runs out.
PRESTypePlugin *DDS_BuiltinType_newPluginI(const QEXCdrTypeCode *typeCode, const char *typeName, const char *method);
void DDS_BuiltinType_deletePluginI(PRESTypePlugin *plugin);

// ---------------------------------------------------------------------------------------------
// Conversion to and from CDR buffers
// ---------------------------------------------------------------------------------------------
// An endpoint of unbounded configuration that lives on the caller's stack: what the CDR buffer
// conversions hand the plug-in operations.
struct DDS_BuiltinTypeTemporaryEndpoint {
  PRESTypePluginDefaultEndpointData endpointData;
  PRESTypePluginDefaultEndpointBuiltinTypeConfigData config;
};
// Unbounded sizes (keys too); the maximum serialized size from getMaxSize when given.
void DDS_BuiltinTypeTemporaryEndpoint_initialize(DDS_BuiltinTypeTemporaryEndpoint *self,
                                                 PRESTypePluginGetSerializedSampleMaxSizeFunction getMaxSize);

// The shared serialize_to_cdr_buffer: with a null buffer *length becomes sizeFnc's size of the
// sample with the header (identifier 1, alignment 0) and the result is whether it is non-zero;
// otherwise serializeFnc writes the sample with the header and identifier 1 into the length bytes
// of buffer and *length becomes the bytes written. False for a null length.
bool DDS_BuiltinType_serializeToCdrBufferI(char *buffer, uint32_t *length, const void *sample,
                                           PRESTypePluginSerializeFunction serializeFnc,
                                           PRESTypePluginGetSerializedSampleSizeFunction sizeFnc,
                                           PRESTypePluginGetSerializedSampleMaxSizeFunction maxSizeFnc);

// ---------------------------------------------------------------------------------------------
// Type support and plug-in definitions
// ---------------------------------------------------------------------------------------------
// OK or ERROR for an operation's outcome.
inline DDS_ReturnCode_t DDS_BuiltinType_returnCode(bool ok) { return ok ? DDS_RETCODE_OK : DDS_RETCODE_ERROR; }
// OK whatever the operation gave (the plain initializers of Octets and of the keyed types).
inline DDS_ReturnCode_t DDS_BuiltinType_returnOk(bool) { return DDS_RETCODE_OK; }

// The type-support functions of built-in type P (DDS_String, DDS_Octets, ...) whose sample is a
// T * that are the same calls for every type: each forwards to the plug-in support, value or
// plug-in function of the same form. TYPE_NAME is the registered name; DESERIALIZED is what
// deserialize_data_from_cdr_buffer fills (T * or, for String, char **); INIT_RESULT turns the
// plain initializers' outcome into their return code (DDS_BuiltinType_returnCode or
// DDS_BuiltinType_returnOk).
#define DDS_BUILTIN_TYPE_SUPPORT_DEFINE(P, T, TYPE_NAME, DESERIALIZED, INIT_RESULT)                               \
  const char *P##TypeSupport_get_type_name() { return TYPE_NAME; }                                                \
  const DDS_TypeCode *P##TypeSupport_get_typecode() { return P##_get_typecode(); }                                \
  T *P##TypeSupport_create_data() { return P##PluginSupport_create_data(); }                                      \
  T *P##TypeSupport_create_data_ex(DDS_Boolean allocate_pointers) {                                               \
    return P##PluginSupport_create_data_ex(allocate_pointers);                                                    \
  }                                                                                                               \
  T *P##TypeSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params) {                              \
    return P##PluginSupport_create_data_w_params(params);                                                         \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_delete_data(T *sample) {                                                        \
    P##PluginSupport_destroy_data(sample);                                                                        \
    return DDS_RETCODE_OK;                                                                                        \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_delete_data_ex(T *sample, DDS_Boolean delete_pointers) {                        \
    P##PluginSupport_destroy_data_ex(sample, delete_pointers);                                                    \
    return DDS_RETCODE_OK;                                                                                        \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_delete_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *params) {   \
    P##PluginSupport_destroy_data_w_params(sample, params);                                                       \
    return DDS_RETCODE_OK;                                                                                        \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_initialize_data(T *sample) { return INIT_RESULT(P##_initialize(sample)); }      \
  DDS_ReturnCode_t P##TypeSupport_initialize_data_ex(T *sample, DDS_Boolean allocate_pointers) {                  \
    return INIT_RESULT(P##_initialize_ex(sample, allocate_pointers, DDS_BOOLEAN_TRUE));                           \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_initialize_data_w_params(T *sample, const DDS_TypeAllocationParams_t *params) { \
    return INIT_RESULT(P##_initialize_w_params(sample, params));                                                  \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_finalize_data(T *sample) {                                                      \
    P##_finalize(sample);                                                                                         \
    return DDS_RETCODE_OK;                                                                                        \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_finalize_data_ex(T *sample, DDS_Boolean delete_pointers) {                      \
    P##_finalize_ex(sample, delete_pointers);                                                                     \
    return DDS_RETCODE_OK;                                                                                        \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_finalize_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *params) { \
    P##_finalize_w_params(sample, params);                                                                        \
    return DDS_RETCODE_OK;                                                                                        \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_copy_data(T *dst, const T *src) {                                               \
    return DDS_BuiltinType_returnCode(P##_copy(dst, src));                                                        \
  }                                                                                                               \
  void P##TypeSupport_print_data(const T *sample) { P##PluginSupport_print_data(sample, nullptr, 0); }            \
  DDS_ReturnCode_t P##TypeSupport_serialize_data_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length,            \
                                                               const T *sample) {                                 \
    return DDS_BuiltinType_returnCode(P##Plugin_serialize_to_cdr_buffer(buffer, length, sample));                 \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_deserialize_data_from_cdr_buffer(DESERIALIZED sample, const char *buffer,       \
                                                                   DDS_UnsignedLong length) {                     \
    return DDS_BuiltinType_returnCode(P##Plugin_deserialize_from_cdr_buffer(sample, buffer, length));             \
  }                                                                                                               \
  DDS_ReturnCode_t P##TypeSupport_data_to_string(const T *sample, char *str, DDS_UnsignedLong *str_size,          \
                                                 const DDS_PrintFormatProperty *property) {                       \
    return P##Plugin_data_to_string(sample, str, str_size, property);                                             \
  }                                                                                                               \
  void P##TypeSupport_finalize() {}

// The sized type-support forms of an unkeyed built-in type (one size).
#define DDS_BUILTIN_TYPE_SUPPORT_DEFINE_SIZED(P, T)                                                                    \
  T *P##TypeSupport_create_data_w_size(DDS_Long size) { return P##PluginSupport_create_data_w_size(size); }            \
  T *P##TypeSupport_create_data_w_size_ex(DDS_Long size, DDS_Boolean allocate_pointers) {                              \
    return P##PluginSupport_create_data_w_size_ex(size, allocate_pointers);                                            \
  }                                                                                                                    \
  DDS_ReturnCode_t P##TypeSupport_initialize_data_w_size(T *sample, DDS_Long size) {                                   \
    return DDS_BuiltinType_returnCode(P##_initialize_w_size(sample, size));                                            \
  }                                                                                                                    \
  DDS_ReturnCode_t P##TypeSupport_initialize_data_w_size_ex(T *sample, DDS_Long size, DDS_Boolean allocate_pointers) { \
    return DDS_BuiltinType_returnCode(P##_initialize_w_size_ex(sample, size, allocate_pointers));                      \
  }

// The sized type-support forms of a keyed built-in type (a key size and a value size).
#define DDS_BUILTIN_TYPE_SUPPORT_DEFINE_KEYED_SIZED(P, T)                                                    \
  T *P##TypeSupport_create_data_w_size(DDS_Long key_size, DDS_Long size) {                                   \
    return P##PluginSupport_create_data_w_size(key_size, size);                                              \
  }                                                                                                          \
  T *P##TypeSupport_create_data_w_size_ex(DDS_Long key_size, DDS_Long size, DDS_Boolean allocate_pointers) { \
    return P##PluginSupport_create_data_w_size_ex(key_size, size, allocate_pointers);                        \
  }                                                                                                          \
  DDS_ReturnCode_t P##TypeSupport_initialize_data_w_size(T *sample, DDS_Long key_size, DDS_Long size) {      \
    return DDS_BuiltinType_returnCode(P##_initialize_w_size(sample, key_size, size));                        \
  }                                                                                                          \
  DDS_ReturnCode_t P##TypeSupport_initialize_data_w_size_ex(T *sample, DDS_Long key_size, DDS_Long size,     \
                                                            DDS_Boolean allocate_pointers) {                 \
    return DDS_BuiltinType_returnCode(P##_initialize_w_size_ex(sample, key_size, size, allocate_pointers));  \
  }

// The bounds of String and Octets: the participant's copy of the type code announces the
// configured max_size of the kind as member 0's string or sequence bound.
inline bool DDS_BuiltinType_setValueBoundI(QEXCdrTypeCode *typeCodeCopy,
                                           const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *config,
                                           PRESTypePluginBuiltinTypeKind kind) {
  return DDS_BuiltinType_setMemberBoundI(typeCodeCopy, 0, config->maxSize[kind]);
}

// The plug-in record of unkeyed built-in type P (DDS_String, DDS_Octets) of kind KIND and its
// participant and endpoint attach and detach, over the shared functions above.
#define DDS_BUILTIN_TYPE_PLUGIN_DEFINE(P, TYPE_NAME, KIND)                                                            \
  PRESTypePlugin *P##Plugin_new() {                                                                                   \
    PRESTypePlugin *plugin = DDS_BuiltinType_newPluginI(P##_get_typecode(), TYPE_NAME, #P "Plugin_new");              \
    if (plugin == nullptr) {                                                                                          \
      return nullptr;                                                                                                 \
    }                                                                                                                 \
    plugin->onParticipantAttached = P##Plugin_on_participant_attached;                                                \
    plugin->onParticipantDetached = P##Plugin_on_participant_detached;                                                \
    plugin->onEndpointAttached = P##Plugin_on_endpoint_attached;                                                      \
    plugin->onEndpointDetached = P##Plugin_on_endpoint_detached;                                                      \
    plugin->copySampleFnc = P##Plugin_copy;                                                                           \
    plugin->serializeFnc = P##Plugin_serialize;                                                                       \
    plugin->deserializeFnc = P##Plugin_deserialize;                                                                   \
    plugin->getSerializedSampleMaxSizeFnc = P##Plugin_get_serialized_sample_max_size;                                 \
    plugin->getSerializedSampleMinSizeFnc = P##Plugin_get_serialized_sample_min_size;                                 \
    plugin->getSerializedSampleSizeFnc = P##Plugin_get_serialized_sample_size;                                        \
    plugin->getKeyKindFnc = P##Plugin_get_key_kind;                                                                   \
    return plugin;                                                                                                    \
  }                                                                                                                   \
  void P##Plugin_delete(PRESTypePlugin *plugin) { DDS_BuiltinType_deletePluginI(plugin); }                            \
  PRESTypePluginParticipantData P##Plugin_on_participant_attached(                                                    \
      void *, const PRESTypePluginParticipantInfo *participant_info, int, void *, const QEXCdrTypeCode *type_code) {  \
    return DDS_BuiltinType_onParticipantAttachedI(participant_info, type_code, KIND, DDS_BuiltinType_setValueBoundI,  \
                                                  #P "Plugin_on_participant_attached");                               \
  }                                                                                                                   \
  void P##Plugin_on_participant_detached(PRESTypePluginParticipantData participant_data) {                            \
    DDS_BuiltinType_onParticipantDetachedI(participant_data);                                                         \
  }                                                                                                                   \
  PRESTypePluginEndpointData P##Plugin_on_endpoint_attached(                                                          \
      PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info, int, void *) { \
    static const DDS_BuiltinTypeEndpointFunctions functions = {P##PluginSupport_create_dataI,                         \
                                                               P##PluginSupport_destroy_dataI,                        \
                                                               nullptr,                                               \
                                                               nullptr,                                               \
                                                               P##Plugin_get_serialized_sample_max_size,              \
                                                               P##Plugin_get_serialized_sample_size};                 \
    return DDS_BuiltinType_onEndpointAttachedI(participant_data, endpoint_info, KIND, &functions,                     \
                                               #P "Plugin_on_endpoint_attached");                                     \
  }                                                                                                                   \
  void P##Plugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data) {                                     \
    DDS_BuiltinType_onEndpointDetachedI(endpoint_data);                                                               \
  }
