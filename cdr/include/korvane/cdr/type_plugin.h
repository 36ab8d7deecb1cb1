// The type plug-in: the record of 35 operations and values through which the presentation layer
// handles every data type (attach to participants and endpoints, samples and key holders, CDR
// serialization of samples and keys, key hashes, sizes, serialization buffers), the records it hands
// to the attach operations, the default participant data, property lookups in attribute lists, the
// encapsulation-keyed property values and the configuration of the built-in types.
//
// The PRESTypePlugin_ functions by file (all in cdr/): the record, the built-in types and the
// encapsulation properties in type_plugin.cpp; parameters and parameter lists in parameter_list.cpp
// (parameter_list.h); the serialization buffer sizes of the endpoint data in endpoint_data.cpp
// (endpoint_data.h).
#pragma once

#include <cstdint>

#include "korvane/cdr/stream.h"

// Only pointers to these three types are used below, so forward declarations are enough and the
// header needs none of their definitions.
struct QEXCdrTypeCode;
struct REDABuffer;
struct REDAFastBufferPool;

// ---------------------------------------------------------------------------------------------
// Attribute lists
// ---------------------------------------------------------------------------------------------
struct PRESTypePluginAttribute {
  const char *name;
  const char *value;
  void *extra;  // a word the lookups do not read
};

// An entry count and a pointer to the entries. The bounds come from length, so no closing null
// entry is part of the layout.
struct PRESTypePluginAttributeList {
  int32_t length;
  PRESTypePluginAttribute *array;
};

int32_t PRESTypePluginAttributeListHelper_getLength(const PRESTypePluginAttributeList *attributeList);
PRESTypePluginAttribute *PRESTypePluginAttributeListHelper_getPropertyArray(
    const PRESTypePluginAttributeList *attributeList);
// The value of the first entry whose name equals the requested name; null when none does.
const char *PRESTypePluginAttributeListHelper_getPropertyValue(const PRESTypePluginAttributeList *attributeList,
                                                              const char *propertyName);
// 0 with *value written, -1 when absent, 1 when the value is not a boolean word or on a bad argument.
int PRESTypePluginAttributeListHelper_getPropertyValueAsBool(int *value,
                                                             const PRESTypePluginAttributeList *attributeList,
                                                             const char *propertyName);
// 0 with *value written, -1 when absent, 1 when the value does not start with a decimal number or
// the number is outside the 32-bit range (*value 0 then).
int PRESTypePluginAttributeListHelper_getPropertyValueAsInt(int *value,
                                                            const PRESTypePluginAttributeList *attributeList,
                                                            const char *propertyName);

// ---------------------------------------------------------------------------------------------
// Records handed to the attach operations
// ---------------------------------------------------------------------------------------------
enum PRESTypePluginKeyKind : int32_t {
  PRES_TYPEPLUGIN_NO_KEY = 0,
  PRES_TYPEPLUGIN_GUID_KEY = 1,
  // A type of this kind has to fill the key slots of the record as well:
  // PRESTypePlugin_hasRequiredSlots demands them for user-keyed types only.
  PRES_TYPEPLUGIN_USER_KEY = 2,
};

constexpr uint32_t PRES_TYPEPLUGIN_GENERATED_TYPE = 0x432B2B;
constexpr uint32_t PRES_TYPEPLUGIN_BUILTIN_TYPE = 0x561234;
constexpr uint32_t PRES_TYPEPLUGIN_NON_DDS_TYPE = 0x982467;

// The fixed underlying type keeps the enum at four bytes, so the layout of
// PRESTypePluginEndpointInfo, which starts with it, does not depend on the compiler's choice of
// enum size.
enum PRESTypePluginEndpointKind : int32_t {
  PRES_TYPEPLUGIN_ENDPOINT_UNKNOWN = 0,
  PRES_TYPEPLUGIN_ENDPOINT_READER = 1,
  PRES_TYPEPLUGIN_ENDPOINT_WRITER = 2,
};

// The most encapsulations one endpoint serves.
constexpr int32_t PRES_TYPEPLUGIN_ENCAPSULATION_MAX = 8;

// The address of a standard-layout struct is also the address of its first member, so a pointer to
// this record can be read as a pointer to its attribute list. A member placed ahead of properties
// would make such a read land on the wrong data.
struct PRESTypePluginParticipantInfo {
  PRESTypePluginAttributeList properties;  // first, so the defaults read it through the info pointer
  void *participantWords[4];               // participant words no default reads
};

// One entry of the encapsulations array of an endpoint info.
// PRESTypePlugin_getEncapsulationPropertyValueAsInt takes a plain array of ids instead, so code
// holding these entries has to gather their encapsulationId values into such an array first.
struct PRESTypePluginEncapsulationInfo {
  QEXEncapsulationId encapsulationId;
  uint16_t _reserved;
  int32_t _reserved2[2];
};

// 16 + 4 + 4 bytes, 24 in all with no padding. The first 20 bytes are laid out like
// PRESTypePluginKeyHash, but the two are separate types, and only this one carries a validity
// flag.
struct PRESTypePluginInstanceHandle {
  unsigned char keyHash[16];
  uint32_t length;
  int32_t isValid;
};

// Everything an endpoint attach learns about its endpoint. PRESTypePluginEndpointInfo_initialize
// sets the start values, so it has to run before the endpoint's own settings are copied in, or it
// would overwrite them.
struct PRESTypePluginEndpointInfo {
  PRESTypePluginEndpointKind endpointKind;
  PRESTypePluginInstanceHandle guidHandle;
  int32_t initialSamples;
  int32_t maxSamples;
  int32_t isKeyed;
  int32_t initialInstances;
  int32_t maxInstances;
  int32_t batchEnabled;
  int32_t enforceMaxBatchDataBytes;
  int32_t maxSamplesPerBatch;
  int32_t maxBatchDataBytes;
  int32_t initialBatches;
  int32_t maxBatches;
  int32_t forceMd5KeyHash;
  // Not the first member here, unlike in PRESTypePluginParticipantInfo. A lookup must be given
  // &info->properties; the info pointer itself would be read as an attribute list starting at
  // endpointKind.
  PRESTypePluginAttributeList properties;
  void *_serviceWord1;
  // The number of entries in encapsulations, at most PRES_TYPEPLUGIN_ENCAPSULATION_MAX.
  int32_t encapsulationCount;
  PRESTypePluginEncapsulationInfo *encapsulations;
  void *_serviceWord2;
  void *userObject;
};

// The start values the presentation layer fills before it copies an endpoint's settings.
void PRESTypePluginEndpointInfo_initialize(PRESTypePluginEndpointInfo *info);

// The key hash as the defaults compute it: 16 octets and their length.
struct PRESTypePluginKeyHash {
  // The array has a fixed size whatever the key is, which is why the length is stored beside it.
  unsigned char value[16];
  uint32_t length;
};

// ---------------------------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------------------------
typedef void *PRESTypePluginParticipantData;
// Both data typedefs are plain void *, so the compiler does not notice when participant data is
// passed where endpoint data is expected, or the reverse.
typedef void *PRESTypePluginEndpointData;

// The returned pointer is the participantData that the endpoint attach and the participant detach
// receive, so it has to stay valid from this call until the detach.
typedef PRESTypePluginParticipantData (*PRESTypePluginOnParticipantAttachedCallback)(
    void *registrationData, const PRESTypePluginParticipantInfo *participantInfo, int topLevelRegistration,
    void *containerPluginContext, const QEXCdrTypeCode *typeCode);
typedef void (*PRESTypePluginOnParticipantDetachedCallback)(PRESTypePluginParticipantData participantData);
// Builds on the result of the participant attach, so that call comes first. The pointer returned
// here is the first argument of nearly every other operation, up to the endpoint detach.
typedef PRESTypePluginEndpointData (*PRESTypePluginOnEndpointAttachedCallback)(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    int topLevelRegistration, void *containerPluginContext);
typedef void (*PRESTypePluginOnEndpointDetachedCallback)(PRESTypePluginEndpointData endpointData);
// The destination comes before the source, as in memcpy. Both are untyped, and const on the source
// is the one thing that lets the compiler catch swapped arguments.
typedef int (*PRESTypePluginCopySampleFunction)(PRESTypePluginEndpointData endpointData, void *destination,
                                                const void *source);
// Create and destroy work with the sample pointer alone, whereas the get and return pair further
// down also carries a handle. A sample therefore has to go back through the partner of the call
// that supplied it.
typedef void *(*PRESTypePluginCreateSampleFunction)(PRESTypePluginEndpointData endpointData);
typedef void (*PRESTypePluginDestroySampleFunction)(PRESTypePluginEndpointData endpointData, void *sample);
typedef int (*PRESTypePluginInstanceToKeyHashFunction)(PRESTypePluginEndpointData endpointData,
                                                       PRESTypePluginKeyHash *keyHash, const void *instance);
// Computes the hash from serialized data in a stream rather than from a sample in memory. The
// result has the same form as that of the instance variant, so hashes from either source can be
// compared.
typedef int (*PRESTypePluginSerializedSampleToKeyHashFunction)(PRESTypePluginEndpointData endpointData,
                                                               QEXCdrStream *stream, PRESTypePluginKeyHash *keyHash,
                                                               int deserializeEncapsulation,
                                                               void *endpointPluginQos);
// The serialize form shared by samples, keys, parameter values and collection elements.
typedef int (*PRESTypePluginSerializeFunction)(PRESTypePluginEndpointData endpointData, const void *sample,
                                               QEXCdrStream *stream, int serializeEncapsulation,
                                               QEXEncapsulationId encapsulationId, int serializeSample,
                                               void *endpointPluginQos);
// The sample is passed by address, so the operation is able to replace the caller's pointer, and
// dropSample is a second result beside the return value. Separate flags for encapsulation and
// sample let a caller ask for either part or both.
typedef int (*PRESTypePluginDeserializeFunction)(PRESTypePluginEndpointData endpointData, void **sample,
                                                 int *dropSample, QEXCdrStream *stream,
                                                 int deserializeEncapsulation, int deserializeSample,
                                                 void *endpointPluginQos);
// Deserializes into an element that already exists.
typedef int (*PRESTypePluginDeserializeSampleFunction)(PRESTypePluginEndpointData endpointData, void *sample,
                                                       QEXCdrStream *stream, int deserializeEncapsulation,
                                                       int deserializeSample, void *endpointPluginQos);
// Yields two pointers: the sample as the return value and a second one through handle. The caller
// keeps both, because the matching return operation takes the pair.
typedef void *(*PRESTypePluginGetSampleFunction)(PRESTypePluginEndpointData endpointData, void **handle);
typedef void (*PRESTypePluginReturnSampleFunction)(PRESTypePluginEndpointData endpointData, void *sample,
                                                   void *handle);
// This signature has no sample parameter, so the answer is a bound for the type and not the size
// of particular data. Slots 13, 14 and 19 of the record share it.
typedef uint32_t (*PRESTypePluginGetSerializedSampleMaxSizeFunction)(PRESTypePluginEndpointData endpointData,
                                                                     int includeEncapsulation,
                                                                     QEXEncapsulationId encapsulationId,
                                                                     uint32_t currentAlignment);
// Adds the sample to the form above, since the size of variable-length content such as strings
// depends on the actual values.
typedef uint32_t (*PRESTypePluginGetSerializedSampleSizeFunction)(PRESTypePluginEndpointData endpointData,
                                                                  int includeEncapsulation,
                                                                  QEXEncapsulationId encapsulationId,
                                                                  uint32_t currentAlignment, const void *sample);
// Takes no endpoint data, so nothing about a particular endpoint reaches the operation: the key
// kind is asked of the type as a whole.
typedef PRESTypePluginKeyKind (*PRESTypePluginGetKeyKindFunction)();
typedef void *(*PRESTypePluginGetKeyFunction)(PRESTypePluginEndpointData endpointData, void **handle);
typedef void (*PRESTypePluginReturnKeyFunction)(PRESTypePluginEndpointData endpointData, void *key, void *handle);
// The result parameter comes first here and in the reverse operation below, so key and instance
// change places between the two. Both are void pointers, with only const telling input from
// output.
typedef int (*PRESTypePluginInstanceToKeyFunction)(PRESTypePluginEndpointData endpointData, void *key,
                                                   const void *instance);
typedef int (*PRESTypePluginKeyToInstanceFunction)(PRESTypePluginEndpointData endpointData, void *instance,
                                                   const void *key);
typedef int (*PRESTypePluginGetBufferFunction)(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                               QEXEncapsulationId encapsulationId, const void *sample);
// The sample given to the matching get is not passed again. What is needed to release the buffer
// has to come from the endpoint data, the buffer record and the encapsulation id.
typedef void (*PRESTypePluginReturnBufferFunction)(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                   QEXEncapsulationId encapsulationId);
// Moves through the stream without a sample argument, so nothing is stored. The two flags select
// encapsulation and sample separately, as in the deserialize form.
typedef int (*PRESTypePluginSkipFunction)(PRESTypePluginEndpointData endpointData, QEXCdrStream *stream,
                                          int skipEncapsulation, int skipSample, void *endpointPluginQos);

// Four single bytes with no padding, four bytes in all.
struct PRESTypePluginVersion {
  uint8_t major;
  uint8_t minor;
  uint8_t release;
  uint8_t revision;
};

// The order of the members is the layout that all users of the record rely on. Several slots share
// a signature (9 and 22, 10 and 23, 13, 14 and 19), so in a positional initializer the compiler
// accepts two of them swapped.
struct PRESTypePlugin {
  PRESTypePluginOnParticipantAttachedCallback onParticipantAttached;             // 0
  PRESTypePluginOnParticipantDetachedCallback onParticipantDetached;             // 1
  PRESTypePluginOnEndpointAttachedCallback onEndpointAttached;                   // 2
  PRESTypePluginOnEndpointDetachedCallback onEndpointDetached;                   // 3
  PRESTypePluginCopySampleFunction copySampleFnc;                                // 4
  PRESTypePluginCreateSampleFunction createSampleFnc;                            // 5
  PRESTypePluginDestroySampleFunction destroySampleFnc;                          // 6
  PRESTypePluginInstanceToKeyHashFunction instanceToKeyHashFnc;                  // 7
  PRESTypePluginSerializedSampleToKeyHashFunction serializedSampleToKeyHashFnc;  // 8
  PRESTypePluginSerializeFunction serializeFnc;                                  // 9
  PRESTypePluginDeserializeFunction deserializeFnc;                              // 10
  PRESTypePluginGetSampleFunction getSampleFnc;                                  // 11
  PRESTypePluginReturnSampleFunction returnSampleFnc;                            // 12
  PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSizeFnc;  // 13
  // Uses the type of the maximum-size operation because the parameters are the same; the result is
  // the lower bound.
  PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMinSizeFnc;  // 14
  PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFnc;        // 15
  PRESTypePluginGetKeyKindFunction getKeyKindFnc;                                // 16
  PRESTypePluginGetKeyFunction getKeyFnc;                                        // 17
  PRESTypePluginReturnKeyFunction returnKeyFnc;                                  // 18
  PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedKeyMaxSizeFnc;   // 19
  PRESTypePluginInstanceToKeyFunction instanceToKeyFnc;                          // 20
  PRESTypePluginKeyToInstanceFunction keyToInstanceFnc;                          // 21
  PRESTypePluginSerializeFunction serializeKeyFnc;                               // 22
  PRESTypePluginDeserializeFunction deserializeKeyFnc;                           // 23
  // Differs from slot 23 in taking the key holder itself instead of the address of a pointer, and
  // in having no dropSample result, so the two cannot stand in for each other.
  PRESTypePluginDeserializeSampleFunction deserializeKeySampleFnc;               // 24
  // Keeps the members after it in place: without it typeCode would move from slot 26 to 25, and
  // code built against the other layout would read the wrong member.
  void *_unusedSlot25;                                                           // 25, always null
  const QEXCdrTypeCode *typeCode;                                                // 26
  void *userData;                                                                // 27
  // The numbers at the right count members, not machine words. With 8-byte pointers, slots 0 to 27
  // fill 224 bytes, this member is at offset 224, the version at 228 and getBufferFnc at 232,
  // although 30 * 8 would be 240.
  uint32_t languageKind;                                                         // 28
  PRESTypePluginVersion typePluginVersion;                                       // 29
  PRESTypePluginGetBufferFunction getBufferFnc;                                  // 30
  PRESTypePluginReturnBufferFunction returnBufferFnc;                            // 31
  const char *endpointTypeName;                                                  // 32
  void *_unusedSlot33;                                                           // 33, never filled
  void *typeSpecificData;                                                        // 34
};

void PRESTypePlugin_copy(PRESTypePlugin *destination, const PRESTypePlugin *source);
void PRESTypePlugin_setUserData(PRESTypePlugin *plugin, void *userData);
void *PRESTypePlugin_getUserData(const PRESTypePlugin *plugin);
const char *PRESTypePlugin_getEndpointTypeName(const PRESTypePlugin *plugin);
int PRESTypePlugin_isBuiltinTypeTypePlugin(const PRESTypePlugin *plugin);
int PRESTypePlugin_isBuiltinTypeTypeCode(const QEXCdrTypeCode *typeCode);
// 1 when every slot a registration requires is set (for user-keyed types, the key slots too).
int PRESTypePlugin_hasRequiredSlots(const PRESTypePlugin *plugin);

// ---------------------------------------------------------------------------------------------
// Participant data
// ---------------------------------------------------------------------------------------------
struct PRESTypePluginSampleAssignabilityProperty {
  int32_t acceptUnknownEnumValue;
  int32_t acceptUnknownUnionDiscriminator;
};

typedef uint32_t (*PRESTypePluginGetEncodedSerializedSampleSizeFunction)(void *participant, uint32_t size);

// The state behind the opaque PRESTypePluginParticipantData pointer when a type uses the default
// participant functions. Code that casts the pointer to this struct relies on it having come from
// PRESTypePluginDefaultParticipantData_new.
struct PRESTypePluginDefaultParticipantData {
  REDAFastBufferPool *_participantPool;
  int32_t _isOdbcWriterHistory;
  int32_t _odbcSampleCacheInitSize;
  void *_typeSpecificData;
  // Held by value, so each participant data has its own pair of flags.
  PRESTypePluginSampleAssignabilityProperty _sampleAssignability;
  void *_participant;
  // Maps one size to another for a given participant. Its first parameter has the type of
  // _participant, the member stored just before it.
  PRESTypePluginGetEncodedSerializedSampleSizeFunction _getEncodedSerializedSampleSize;
};

// Takes only the participant info, so it does not match
// PRESTypePluginOnParticipantAttachedCallback. A type needs its own attach function that calls
// this one.
PRESTypePluginParticipantData PRESTypePluginDefaultParticipantData_new(
    const PRESTypePluginParticipantInfo *participantInfo);
// Has exactly the signature of PRESTypePluginOnParticipantDetachedCallback, so it fits slot 1 of
// the record without a wrapper.
void PRESTypePluginDefaultParticipantData_delete(PRESTypePluginParticipantData participantData);
int PRESTypePluginSampleAssignabilityProperty_initialize(PRESTypePluginSampleAssignabilityProperty *property,
                                                         const PRESTypePluginAttributeList *attributeList,
                                                         const PRESTypePluginSampleAssignabilityProperty *defaults);

// ---------------------------------------------------------------------------------------------
// Encapsulation-keyed property values
// ---------------------------------------------------------------------------------------------
int PRESTypePlugin_getEncapsulationPropertyValueAsInt(int32_t *values, int *found, const char *propertyName,
                                                      const PRESTypePluginAttributeList *propertyList,
                                                      int32_t encapsulationCount,
                                                      const QEXEncapsulationId *encapsulationIds);
int PRESTypePlugin_tokenToEncapsulationId(QEXEncapsulationId *id, const char *token);

// ---------------------------------------------------------------------------------------------
// Built-in type configuration
// ---------------------------------------------------------------------------------------------
enum PRESTypePluginBuiltinTypeKind : int32_t {
  // The kinds run from 0 to 3 without a gap because they serve as indexes: the name of a keyed
  // string, kind 2, is PRESTypePlugin_BUILTIN_TYPE_NAMES[2]. A new or renumbered kind means
  // changing the arrays of four as well.
  PRES_TYPEPLUGIN_BUILTIN_TYPE_STRING = 0,
  PRES_TYPEPLUGIN_BUILTIN_TYPE_OCTETS = 1,
  PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_STRING = 2,
  PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_OCTETS = 3,
};

// Each array has one element for each built-in kind, so one record has room for the limits of all
// four types.
struct PRESTypePluginDefaultParticipantBuiltinTypeConfigData {
  int32_t maxSize[4];
  int32_t maxKeySize[4];
  int32_t allocSize[4];
  int32_t allocKeySize[4];
  const QEXCdrTypeCode *typeCode;
};

// Single values, since an endpoint serves one kind. The order also differs from the participant
// record, with the allocation sizes first and the maxima after them, so the members have to be
// matched by name and not by position.
struct PRESTypePluginDefaultEndpointBuiltinTypeConfigData {
  int32_t allocSize;
  int32_t allocKeySize;
  int32_t maxSize;
  int32_t maxKeySize;
};

// The type names of the four built-in data types, by kind.
extern const char *const PRESTypePlugin_BUILTIN_TYPE_NAMES[4];

int PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize(
    PRESTypePluginDefaultParticipantBuiltinTypeConfigData *config,
    const PRESTypePluginAttributeList *participantProperties, PRESTypePluginBuiltinTypeKind kind);
// Reads the participant configuration through a const pointer, so that record has to be
// initialized for the same kind before an endpoint is configured from it.
int PRESTypePluginDefaultEndpointBuiltinTypeConfigData_initialize(
    PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config,
    const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *participantConfig,
    const PRESTypePluginEndpointInfo *endpointInfo, PRESTypePluginBuiltinTypeKind kind);
