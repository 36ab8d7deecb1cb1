// What the four built-in data types (String, Octets, KeyedString, KeyedOctets) share: the reading
// of their size configuration into the participant and endpoint records, the participant and
// endpoint attach and detach, the encapsulation header of their serialized forms, the start and
// saturation of their size computations, the common slots of their plug-in records and the
// temporary unbounded endpoint through which they convert samples to and from CDR buffers.
//
// Every function logs under the built-in type plug-in submodule, under the method name it is given
// (the public operation that called it).
#pragma once

#include <cstdint>

#include "api/base/api_log.h"
#include "cdr/endpoint_data.h"
#include "cdr/stream.h"
#include "cdr/type_code.h"
#include "cdr/type_plugin.h"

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
inline uint64_t DDS_BuiltinType_align(uint64_t x, uint64_t n) { return (x + n - 1) & ~(n - 1); }
// end - currentAlignment, saturated at the unbounded serialized size.
uint32_t DDS_BuiltinType_sizeResultI(uint64_t end, uint32_t currentAlignment);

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
