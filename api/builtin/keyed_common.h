// The key machinery of the two keyed built-in types, KeyedString and KeyedOctets: both samples
// begin with the key string, and everything about the key (its serialized form, its bound, its
// conversions between samples and key holders, the 16-octet key hash and the endpoint's key-hash
// stream) is the same for both. Each type's operations pass their own key serializer and size
// function where the key hash needs them, and their own method name for the log.
#pragma once

#include <cstdint>

#include "api/builtin/builtin_common.h"
#include "cdr/endpoint_data.h"
#include "cdr/stream.h"
#include "cdr/type_plugin.h"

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
bool DDS_KeyedType_serializeKeyStringI(QEXCdrStream *stream, const char *key, int32_t allocKeySize,
                                       const char *method);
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
