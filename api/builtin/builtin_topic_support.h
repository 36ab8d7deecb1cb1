// The machinery the four built-in topic sample types (participant, topic, publication,
// subscription) share: the plug-in record with its key-only serialization, the per-reader pool
// records whose buffer pools lend storage to the variable-size members of a sample, and the
// helpers with which each type's transforms lend, check and give back those buffers.
//
// A type T declares its plug-in with DDS_BUILTIN_TOPIC_PLUGIN_DECLARE(T) and defines the operations
// every type has the same way with DDS_BUILTIN_TOPIC_PLUGIN_DEFINE(T, "type name"); it writes
// itself only T##Plugin_onEndpointAttached, _onEndpointDetached, _copy, _getSample and
// _returnSample, and T##PluginSupport_print_data. Its pool record is standard-layout and begins
// with the default endpoint data (a PRESTypePluginEndpointData named endpointData): every slot of
// the record receives the pool record as its endpoint data.
//
// Everything logs under the built-in topics submodule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "api/base/api_log.h"
#include "api/qos/data_qos.h"
#include "cdr/endpoint_data.h"
#include "cdr/stream.h"
#include "cdr/type_plugin.h"
#include "containers/buffer_pool.h"
#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_builtin_topic_support.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_log.h"
#include "korvane/dds_type_object.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_types.h"
#include "platform/heap.h"
#include "types/type_object_factory.h"

inline constexpr uint32_t DDS_BUILTIN_TOPIC_SUBMODULE = DDS_SUBMODULE_MASK_BUILTIN_TOPIC;

// The endpoint properties that size the pools of the built-in readers (decimal integers; absent: 0).
inline constexpr const char *DDS_BUILTIN_TOPIC_PROPERTY_LIST_MAX_LENGTH = "DiscBuiltinPropertyListMaxLength";
inline constexpr const char *DDS_BUILTIN_TOPIC_PROPERTY_STRING_MAX_LENGTH = "DiscBuiltinPropertyStringMaxLength";
inline constexpr const char *DDS_BUILTIN_TOPIC_USER_DATA_MAX_LENGTH = "DiscBuiltinUserDataMaxLength";
inline constexpr const char *DDS_BUILTIN_TOPIC_TRANSPORT_INFO_LIST_MAX_LENGTH = "DiscTransportInfoListMaxLength";
inline constexpr const char *DDS_BUILTIN_TOPIC_TOPIC_DATA_MAX_LENGTH = "DiscBuiltinTopicDataMaxLength";

// The locators one locator buffer holds, and the characters (with the terminator) of a name buffer.
inline constexpr int32_t DDS_BUILTIN_TOPIC_LOCATOR_BUFFER_LENGTH = 16;
inline constexpr int32_t DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE = 256;

// The language kind and plug-in version of the built-in topic plug-ins.
inline constexpr uint32_t DDS_BUILTIN_TOPIC_LANGUAGE_KIND = PRES_TYPEPLUGIN_BUILTIN_TYPE;

// ---------------------------------------------------------------------------------------------
// Endpoint samples
// ---------------------------------------------------------------------------------------------
// Releases a sample's type code or type object, leaving the member null; a null member is left.
void DDS_BuiltinTopicSupport_deleteTypeCodeI(DDS_TypeCode **typeCode);
void DDS_BuiltinTopicSupport_deleteTypeObjectI(DDS_TypeObject **type);

// Replaces a sample's type code and type object with clones of the source's (null stays null);
// false, logged under method, when a clone fails.
bool DDS_BuiltinTopicSupport_copyTypeI(DDS_TypeCode **typeCode, DDS_TypeObject **type, const DDS_TypeCode *srcTypeCode,
                                       DDS_TypeObject *srcType, const char *method);

// Prints a sample's type code as IDL at indent, or "type_code: NULL" when it has none.
void DDS_BuiltinTopicSupport_printTypeCodeI(const DDS_TypeCode *typeCode, int indent);

// Copies the partition, user, topic and group data of a publication or subscription sample;
// false, logged under method with the member's name, at the first that fails.
template <typename T>
bool DDS_BuiltinTopicSupport_copyDataPoliciesI(T *self, const T *src, const char *method) {
  const char *failed = nullptr;
  if (DDS_PartitionQosPolicy_copy(&self->partition, &src->partition) == nullptr) {
    failed = "partition";
  } else if (DDS_UserDataQosPolicy_copy(&self->user_data, &src->user_data) == nullptr) {
    failed = "user_data";
  } else if (DDS_TopicDataQosPolicy_copy(&self->topic_data, &src->topic_data) == nullptr) {
    failed = "topic_data";
  } else if (DDS_GroupDataQosPolicy_copy(&self->group_data, &src->group_data) == nullptr) {
    failed = "group_data";
  }
  if (failed != nullptr) {
    DDSLog_error(DDS_SUBMODULE_MASK_BUILTIN_TOPIC, method, &DDS_LOG_COPY_FAILURE_s, failed);
    return false;
  }
  return true;
}

// The partition, topic data, group data, type code and type object of a publication or
// subscription sample into its discovery parameter, as the reverse transforms make them: the
// partition names into a 256-octet heap buffer when there are any, the type code cloned, and no
// type object (a sample that has one is refused). False, logged under method, at the first member
// that fails; what was made by then stays in the parameter for its owner to release.
template <typename Sample, typename Parameter>
bool DDS_BuiltinTopicSupport_reverseDataPoliciesI(Sample *in, Parameter *p, const char *method) {
  constexpr uint32_t sub = DDS_SUBMODULE_MASK_BUILTIN_TOPIC;
  if (in->partition.name.length() > 0) {
    void *buffer = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&buffer, static_cast<size_t>(DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE), 1,
                                           "unsigned char") == nullptr) {
      DDSLog_warning(sub, method, &DDS_LOG_OUT_OF_RESOURCES_s, "partition");
      return false;
    }
    p->partitionQosPolicy.str = static_cast<char *>(buffer);
    p->partitionQosPolicy.str[0] = '\0';
    p->partitionQosPolicy._length = 0;
    p->partitionQosPolicy._maximum = static_cast<uint32_t>(DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE);
    if (DDS_PartitionQosPolicy_to_presentation_policy(&in->partition, &p->partitionQosPolicy) != DDS_RETCODE_OK) {
      DDSLog_error(sub, method, &DDS_LOG_SET_FAILURE_s, "partition");
      return false;
    }
  }
  if (DDS_TopicDataQosPolicy_to_presentation_qos_policy(&in->topic_data, &p->topicDataQosPolicy) != DDS_RETCODE_OK) {
    DDSLog_error(sub, method, &DDS_LOG_SET_FAILURE_s, "topic_data");
    return false;
  }
  if (DDS_GroupDataQosPolicy_to_presentation_qos_policy(&in->group_data, &p->groupDataQosPolicy) != DDS_RETCODE_OK) {
    DDSLog_error(sub, method, &DDS_LOG_SET_FAILURE_s, "group_data");
    return false;
  }
  p->typeCode = nullptr;
  if (in->type_code != nullptr) {
    DDS_ExceptionCode_t ex = 0;
    p->typeCode = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), in->type_code, &ex);
    if (p->typeCode == nullptr) {
      DDSLog_error(sub, method, &DDS_LOG_GET_FAILURE_s, "clone typecode");
      return false;
    }
  }
  p->typeObject = nullptr;
  if (in->type != nullptr) {
    DDSLog_error(sub, method, &QEX_LOG_ANY_FAILURE_s, "type object not supported in discovery plugins");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Pools
// ---------------------------------------------------------------------------------------------
// The default endpoint data at the head of a pool record; null for a null record.
PRESTypePluginEndpointData DDS_BuiltinTopicSupport_getDefaultEndpointDataI(PRESTypePluginEndpointData poolRecord);

// The integer endpoint property propertyName into *value: 0 when absent. False, logged, when it is
// not a decimal integer from 0 to 0x7FFFFFFF.
bool DDS_BuiltinTopicSupport_getEndpointLengthI(int32_t *value, const PRESTypePluginEndpointInfo *endpointInfo,
                                                const char *propertyName, const char *method);
// One buffer per sample the endpoint can hold: initial and maximal counts from the endpoint's
// sample counts, the rest at the pool's defaults.
void DDS_BuiltinTopicSupport_getPoolPropertyI(REDAFastBufferPoolProperty *property,
                                              const PRESTypePluginEndpointInfo *endpointInfo);
// *size = count * elementSize + extra; false when that overflows or exceeds what a pool buffer can
// be (0x7FFFFFFF bytes).
bool DDS_BuiltinTopicSupport_bufferSizeI(size_t *size, size_t count, size_t elementSize, size_t extra);
// A pool of bufferSize-byte buffers aligned to alignment into *pool. False after "!create %s" with
// label when the size is 0 or above a pool's 32-bit size or the pool cannot be made.
bool DDS_BuiltinTopicSupport_createPoolI(REDAFastBufferPool **pool, size_t bufferSize, size_t alignment,
                                         const REDAFastBufferPoolProperty *property, const char *label,
                                         const char *method);
// A pool of buffers of locatorCount locators, each initialized as a locator when its buffer is made
// and finalized when it is destroyed.
bool DDS_BuiltinTopicSupport_createLocatorPoolI(REDAFastBufferPool **pool, int32_t locatorCount,
                                                const REDAFastBufferPoolProperty *property, const char *label,
                                                const char *method);
// Deletes *pool (null: nothing) and sets it null.
void DDS_BuiltinTopicSupport_deletePoolI(REDAFastBufferPool **pool);
// The capacity in elements of a pool's buffers of elementSize bytes; 0 for a null pool.
int32_t DDS_BuiltinTopicSupport_getPoolCapacityI(const REDAFastBufferPool *pool, size_t elementSize);

// The default endpoint data of an attach into *endpointData, made with the type's sample and key
// functions; for a writer endpoint also its serialization buffers. False on failure (what was
// made is deleted again).
bool DDS_BuiltinTopicSupport_createEndpointDataI(
    PRESTypePluginEndpointData *endpointData, PRESTypePluginParticipantData participantData,
    const PRESTypePluginEndpointInfo *endpointInfo, PRESTypePluginDefaultCreateFunction createSample,
    PRESTypePluginDefaultDestroyFunction destroySample, PRESTypePluginDefaultCreateFunction createKey,
    PRESTypePluginDefaultDestroyFunction destroyKey,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSize);

// The default endpoint data's create and destroy functions for a sample type T, made from its
// own typed ones.
template <typename T, T *(*Create)(), void (*Destroy)(T *)>
struct DDS_BuiltinTopicSupport_SampleFunctionsI {
  static void *create() { return Create(); }
  static void destroy(void *sample) { Destroy(static_cast<T *>(sample)); }
};

// Deletes the pools and the type object factory a publication or subscription record has in
// common; each record deletes the rest of its own.
template <typename Pool>
void DDS_BuiltinTopicSupport_finalizeEndpointPoolsI(Pool *pool) {
  DDS_BuiltinTopicSupport_deletePoolI(&pool->userDataPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->groupDataPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->topicDataPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->partitionStringPtrPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->partitionPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->typeCodePool);
  if (pool->typeObjectFactory != nullptr) {
    QEXCdrTypeObjectFactory_delete(pool->typeObjectFactory);
    pool->typeObjectFactory = nullptr;
  }
  DDS_BuiltinTopicSupport_deletePoolI(&pool->propertyPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->unicastLocatorsPool);
}

// Deletes a pool record's default endpoint data, releases its pools with finalize and frees the
// record itself.
template <typename Pool>
void DDS_BuiltinTopicSupport_deleteRecordI(Pool *record, void (*finalize)(Pool *)) {
  if (record->endpointData != nullptr) {
    PRESTypePluginDefaultEndpointData_delete(record->endpointData);
    record->endpointData = nullptr;
  }
  finalize(record);
  QEXOsapiHeap_freeStructure(record);
}

// ---------------------------------------------------------------------------------------------
// Lending buffers to the members of a pooled sample
// ---------------------------------------------------------------------------------------------
// A buffer of pool. False after "!%s" with nullPoolText (error level) when the pool does not exist,
// or "ERROR: Out of resources for %s" with resourceName (warning level) when it has none left.
bool DDS_BuiltinTopicSupport_takeBufferI(void **buffer, REDAFastBufferPool *pool, const char *nullPoolText,
                                         const char *resourceName, const char *method);
// "!%s" with text at error level.
void DDS_BuiltinTopicSupport_logFailureI(const char *text, const char *method);

// Lends a buffer of pool to seq with length 0 and maximum capacity. False after the messages of
// takeBuffer, or after "!%s" with loanText when the sequence refuses the loan (the buffer then goes
// back to its pool).
template <class Seq>
bool DDS_BuiltinTopicSupport_lendI(Seq *seq, REDAFastBufferPool *pool, int32_t capacity, const char *nullPoolText,
                                   const char *resourceName, const char *loanText, const char *method) {
  void *buffer = nullptr;
  if (!DDS_BuiltinTopicSupport_takeBufferI(&buffer, pool, nullPoolText, resourceName, method)) {
    return false;
  }
  if (!seq->loan_contiguous(static_cast<typename Seq::Element *>(buffer), 0, capacity)) {
    DDS_BuiltinTopicSupport_logFailureI(loanText, method);
    REDAFastBufferPool_returnBuffer(pool, buffer);
    return false;
  }
  return true;
}

// Gives a lent buffer back: when seq holds a buffer it does not own, it is unloaned and the buffer
// returned to pool. An owned or empty sequence is left alone.
template <class Seq>
void DDS_BuiltinTopicSupport_giveBackI(Seq *seq, REDAFastBufferPool *pool) {
  void *buffer = seq->get_contiguous_buffer();
  if (buffer == nullptr || seq->has_ownership()) {
    return;
  }
  seq->unloan();
  if (pool != nullptr) {
    REDAFastBufferPool_returnBuffer(pool, buffer);
  }
}

// Gives a lent string back to pool and sets it null; a null string is left alone.
void DDS_BuiltinTopicSupport_giveBackStringI(char **string, REDAFastBufferPool *pool);

// ---------------------------------------------------------------------------------------------
// Heap samples
// ---------------------------------------------------------------------------------------------
// A zeroed heap block for a T, constructed and then initialized by initialize; null (nothing left)
// when the heap or the initialize fails.
template <class T>
T *DDS_BuiltinTopicSupport_createSampleI(const char *heapTypeName, DDS_Boolean (*initialize)(T *)) {
  T *block = nullptr;
  if (QEXOsapiHeap_allocateStructure(&block, heapTypeName) == nullptr) {
    return nullptr;
  }
  T *sample = new (block) T();
  if (!initialize(sample)) {
    sample->~T();
    QEXOsapiHeap_freeStructure(block);
    return nullptr;
  }
  return sample;
}

// Finalizes, destroys and frees a sample of createSample.
template <class T>
void DDS_BuiltinTopicSupport_destroySampleI(T *sample, void (*finalize)(T *)) {
  if (sample == nullptr) {
    return;
  }
  finalize(sample);
  sample->~T();
  QEXOsapiHeap_freeStructure(sample);
}

DDS_BuiltinTopicKey_t *DDS_BuiltinTopicSupport_createKeyI();
void DDS_BuiltinTopicSupport_destroyKeyI(DDS_BuiltinTopicKey_t *key);

// ---------------------------------------------------------------------------------------------
// Key serialization (the samples themselves never travel)
// ---------------------------------------------------------------------------------------------
// With serializeEncapsulation: the stream's encapsulation kind and options, alignment restarted at
// the data. With serializeKey: the 16 bytes of the key as they lie in memory. False when the
// stream has no room.
int DDS_BuiltinTopicSupport_serializeKeyI(const DDS_BuiltinTopicKey_t *key, QEXCdrStream *stream,
                                          int serializeEncapsulation, int serializeKey);
// The mirror: the header's kind sets the byte order (0 and 2 big-endian, 1 and 3 little-endian;
// any other kind fails), then 16 bytes into the key (a null key skips them).
int DDS_BuiltinTopicSupport_deserializeKeyI(DDS_BuiltinTopicKey_t *key, QEXCdrStream *stream,
                                            int deserializeEncapsulation, int deserializeKey);
// 16, or with the header two 2-byte fields each aligned to 2 from currentAlignment, then 16.
uint32_t DDS_BuiltinTopicSupport_getSerializedKeyMaxSizeI(int includeEncapsulation, uint32_t currentAlignment);
// The key's hash: its words big-endian, length 16.
int DDS_BuiltinTopicSupport_instanceToKeyHashI(PRESTypePluginKeyHash *keyHash, const DDS_BuiltinTopicKey_t *key);

// ---------------------------------------------------------------------------------------------
// The plug-in operations of a built-in topic type T
// ---------------------------------------------------------------------------------------------
#define DDS_BUILTIN_TOPIC_PLUGIN_DECLARE(T)                                                               \
  PRESTypePluginParticipantData T##Plugin_onParticipantAttached(                                         \
      void *registrationData, const PRESTypePluginParticipantInfo *participantInfo, int topLevelRegistration, \
      void *containerPluginContext, const QEXCdrTypeCode *typeCode);                                     \
  void T##Plugin_onParticipantDetached(PRESTypePluginParticipantData participantData);                   \
  PRESTypePluginEndpointData T##Plugin_onEndpointAttached(PRESTypePluginParticipantData participantData, \
                                                          const PRESTypePluginEndpointInfo *endpointInfo, \
                                                          int topLevelRegistration,                      \
                                                          void *containerPluginContext);                 \
  void T##Plugin_onEndpointDetached(PRESTypePluginEndpointData endpointData);                            \
  int T##Plugin_copy(PRESTypePluginEndpointData endpointData, void *dst, const void *src);               \
  void *T##Plugin_createSample(PRESTypePluginEndpointData endpointData);                                 \
  void T##Plugin_destroySample(PRESTypePluginEndpointData endpointData, void *sample);                   \
  int T##Plugin_instanceToKeyHash(PRESTypePluginEndpointData endpointData, PRESTypePluginKeyHash *keyHash, \
                                  const void *instance);                                                 \
  int T##Plugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData, QEXCdrStream *stream,  \
                                          PRESTypePluginKeyHash *keyHash, int deserializeEncapsulation,  \
                                          void *endpointPluginQos);                                      \
  int T##Plugin_serialize(PRESTypePluginEndpointData endpointData, const void *sample, QEXCdrStream *stream, \
                          int serializeEncapsulation, QEXEncapsulationId encapsulationId, int serializeSample, \
                          void *endpointPluginQos);                                                      \
  int T##Plugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample, int *dropSample,      \
                            QEXCdrStream *stream, int deserializeEncapsulation, int deserializeSample,   \
                            void *endpointPluginQos);                                                    \
  void *T##Plugin_getSample(PRESTypePluginEndpointData endpointData, void **handle);                     \
  void T##Plugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample, void *handle);       \
  uint32_t T##Plugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,                 \
                                                int includeEncapsulation, QEXEncapsulationId encapsulationId, \
                                                uint32_t currentAlignment);                              \
  uint32_t T##Plugin_getSerializedSampleMinSize(PRESTypePluginEndpointData endpointData,                 \
                                                int includeEncapsulation, QEXEncapsulationId encapsulationId, \
                                                uint32_t currentAlignment);                              \
  uint32_t T##Plugin_getSerializedSampleSize(PRESTypePluginEndpointData endpointData, int includeEncapsulation, \
                                             QEXEncapsulationId encapsulationId, uint32_t currentAlignment, \
                                             const void *sample);                                        \
  PRESTypePluginKeyKind T##Plugin_getKeyKind();                                                          \
  void *T##Plugin_getKey(PRESTypePluginEndpointData endpointData, void **handle);                        \
  void T##Plugin_returnKey(PRESTypePluginEndpointData endpointData, void *key, void *handle);             \
  uint32_t T##Plugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData endpointData, int includeEncapsulation, \
                                             QEXEncapsulationId encapsulationId, uint32_t currentAlignment); \
  int T##Plugin_instanceToKey(PRESTypePluginEndpointData endpointData, void *key, const void *instance);  \
  int T##Plugin_keyToInstance(PRESTypePluginEndpointData endpointData, void *instance, const void *key);  \
  int T##Plugin_serializeKey(PRESTypePluginEndpointData endpointData, const void *key, QEXCdrStream *stream, \
                             int serializeEncapsulation, QEXEncapsulationId encapsulationId, int serializeKey, \
                             void *endpointPluginQos);                                                   \
  int T##Plugin_deserializeKey(PRESTypePluginEndpointData endpointData, void **sample, int *dropSample,   \
                               QEXCdrStream *stream, int deserializeEncapsulation, int deserializeKey,   \
                               void *endpointPluginQos);                                                 \
  int T##Plugin_deserializeKeySample(PRESTypePluginEndpointData endpointData, void *sample,               \
                                     QEXCdrStream *stream, int deserializeEncapsulation, int deserializeKey, \
                                     void *endpointPluginQos);                                           \
  int T##Plugin_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,                    \
                          QEXEncapsulationId encapsulationId, const void *sample);                       \
  void T##Plugin_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,                \
                              QEXEncapsulationId encapsulationId);                                       \
  /* The filled plug-in record ("struct PRESTypePlugin"); null when the heap fails. */                  \
  PRESTypePlugin *T##Plugin_new();                                                                       \
  void T##Plugin_delete(PRESTypePlugin *plugin)

// The plug-in operations that every built-in topic type defines alike. T's key is its first member
// `key`; T##Plugin_new fills the record with T's functions and the endpoint type name TYPE_NAME.
#define DDS_BUILTIN_TOPIC_PLUGIN_DEFINE(T, TYPE_NAME)                                                     \
  PRESTypePluginParticipantData T##Plugin_onParticipantAttached(                                         \
      void *, const PRESTypePluginParticipantInfo *participantInfo, int, void *, const QEXCdrTypeCode *) { \
    return PRESTypePluginDefaultParticipantData_new(participantInfo);                                    \
  }                                                                                                      \
  void T##Plugin_onParticipantDetached(PRESTypePluginParticipantData participantData) {                  \
    PRESTypePluginDefaultParticipantData_delete(participantData);                                        \
  }                                                                                                      \
  void *T##Plugin_createSample(PRESTypePluginEndpointData endpointData) {                                \
    return PRESTypePluginDefaultEndpointData_createSample(                                               \
        DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData));                                  \
  }                                                                                                      \
  void T##Plugin_destroySample(PRESTypePluginEndpointData endpointData, void *sample) {                   \
    PRESTypePluginDefaultEndpointData_deleteSample(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData), \
                                                   sample);                                              \
  }                                                                                                      \
  int T##Plugin_instanceToKeyHash(PRESTypePluginEndpointData, PRESTypePluginKeyHash *keyHash,            \
                                  const void *instance) {                                                \
    return DDS_BuiltinTopicSupport_instanceToKeyHashI(keyHash, instance == nullptr                       \
                                                                   ? nullptr                             \
                                                                   : &static_cast<const T *>(instance)->key); \
  }                                                                                                      \
  int T##Plugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData, QEXCdrStream *stream,  \
                                          PRESTypePluginKeyHash *, int deserializeEncapsulation,         \
                                          void *endpointPluginQos) {                                     \
    auto *defaultData = static_cast<PRESTypePluginDefaultEndpointData *>(                                \
        DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData));                                  \
    if (defaultData == nullptr || defaultData->_tempSample == nullptr) {                                 \
      return 0;                                                                                          \
    }                                                                                                    \
    void *sample = defaultData->_tempSample;                                                             \
    int drop = 0;                                                                                        \
    return T##Plugin_deserialize(endpointData, &sample, &drop, stream, deserializeEncapsulation, 1,       \
                                 endpointPluginQos);                                                     \
  }                                                                                                      \
  int T##Plugin_serialize(PRESTypePluginEndpointData, const void *, QEXCdrStream *, int, QEXEncapsulationId, \
                          int, void *) {                                                                 \
    return 0;                                                                                            \
  }                                                                                                      \
  int T##Plugin_deserialize(PRESTypePluginEndpointData, void **, int *, QEXCdrStream *, int, int, void *) { \
    return 0;                                                                                            \
  }                                                                                                      \
  uint32_t T##Plugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t) { \
    return 0;                                                                                            \
  }                                                                                                      \
  uint32_t T##Plugin_getSerializedSampleMinSize(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t) { \
    return 0;                                                                                            \
  }                                                                                                      \
  uint32_t T##Plugin_getSerializedSampleSize(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t,  \
                                             const void *) {                                             \
    return 0;                                                                                            \
  }                                                                                                      \
  PRESTypePluginKeyKind T##Plugin_getKeyKind() { return PRES_TYPEPLUGIN_USER_KEY; }                      \
  void *T##Plugin_getKey(PRESTypePluginEndpointData endpointData, void **handle) {                       \
    return PRESTypePluginDefaultEndpointData_getKey(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData), \
                                                    handle);                                             \
  }                                                                                                      \
  void T##Plugin_returnKey(PRESTypePluginEndpointData endpointData, void *key, void *handle) {           \
    PRESTypePluginDefaultEndpointData_returnKey(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData), \
                                                key, handle);                                            \
  }                                                                                                      \
  uint32_t T##Plugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData, int includeEncapsulation,       \
                                             QEXEncapsulationId, uint32_t currentAlignment) {            \
    return DDS_BuiltinTopicSupport_getSerializedKeyMaxSizeI(includeEncapsulation, currentAlignment);     \
  }                                                                                                      \
  int T##Plugin_instanceToKey(PRESTypePluginEndpointData, void *key, const void *instance) {             \
    DDSLog_precondition(DDS_BUILTIN_TOPIC_SUBMODULE, #T "Plugin_instanceToKey",                          \
                        key == ((void *)0) || instance == ((void *)0), return 0);                        \
    DDS_BuiltinTopicKey_copy(static_cast<DDS_BuiltinTopicKey_t *>(key), &static_cast<const T *>(instance)->key); \
    return 1;                                                                                            \
  }                                                                                                      \
  int T##Plugin_keyToInstance(PRESTypePluginEndpointData, void *instance, const void *key) {             \
    DDSLog_precondition(DDS_BUILTIN_TOPIC_SUBMODULE, #T "Plugin_keyToInstance",                          \
                        instance == ((void *)0) || key == ((void *)0), return 0);                        \
    DDS_BuiltinTopicKey_copy(&static_cast<T *>(instance)->key, static_cast<const DDS_BuiltinTopicKey_t *>(key)); \
    return 1;                                                                                            \
  }                                                                                                      \
  int T##Plugin_serializeKey(PRESTypePluginEndpointData, const void *key, QEXCdrStream *stream,          \
                             int serializeEncapsulation, QEXEncapsulationId, int serializeKey, void *) { \
    return DDS_BuiltinTopicSupport_serializeKeyI(static_cast<const DDS_BuiltinTopicKey_t *>(key), stream,  \
                                                 serializeEncapsulation, serializeKey);                 \
  }                                                                                                      \
  int T##Plugin_deserializeKeySample(PRESTypePluginEndpointData, void *sample, QEXCdrStream *stream,     \
                                     int deserializeEncapsulation, int deserializeKey, void *) {         \
    return DDS_BuiltinTopicSupport_deserializeKeyI(sample == nullptr ? nullptr : &static_cast<T *>(sample)->key, \
                                                   stream, deserializeEncapsulation, deserializeKey);   \
  }                                                                                                      \
  int T##Plugin_deserializeKey(PRESTypePluginEndpointData endpointData, void **sample, int *,            \
                               QEXCdrStream *stream, int deserializeEncapsulation, int deserializeKey,   \
                               void *endpointPluginQos) {                                                \
    return T##Plugin_deserializeKeySample(endpointData, sample == nullptr ? nullptr : *sample, stream,    \
                                          deserializeEncapsulation, deserializeKey, endpointPluginQos);  \
  }                                                                                                      \
  /* The slots receive the pool record: the default buffers are those of the endpoint data within. */ \
  int T##Plugin_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,                    \
                          QEXEncapsulationId encapsulationId, const void *sample) {                      \
    return PRESTypePluginDefaultEndpointData_getBuffer(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData), \
                                                       buffer, encapsulationId, sample);                 \
  }                                                                                                      \
  void T##Plugin_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,                \
                              QEXEncapsulationId encapsulationId) {                                      \
    PRESTypePluginDefaultEndpointData_returnBuffer(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData), \
                                                   buffer, encapsulationId);                             \
  }                                                                                                      \
  PRESTypePlugin *T##Plugin_new() {                                                                      \
    PRESTypePlugin *plugin = nullptr;                                                                    \
    if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) {                   \
      return nullptr;                                                                                    \
    }                                                                                                    \
    plugin->onParticipantAttached = T##Plugin_onParticipantAttached;                                     \
    plugin->onParticipantDetached = T##Plugin_onParticipantDetached;                                     \
    plugin->onEndpointAttached = T##Plugin_onEndpointAttached;                                           \
    plugin->onEndpointDetached = T##Plugin_onEndpointDetached;                                           \
    plugin->copySampleFnc = T##Plugin_copy;                                                              \
    plugin->createSampleFnc = T##Plugin_createSample;                                                    \
    plugin->destroySampleFnc = T##Plugin_destroySample;                                                  \
    plugin->instanceToKeyHashFnc = T##Plugin_instanceToKeyHash;                                          \
    plugin->serializedSampleToKeyHashFnc = T##Plugin_serializedSampleToKeyHash;                          \
    plugin->serializeFnc = T##Plugin_serialize;                                                          \
    plugin->deserializeFnc = T##Plugin_deserialize;                                                      \
    plugin->getSampleFnc = T##Plugin_getSample;                                                          \
    plugin->returnSampleFnc = T##Plugin_returnSample;                                                    \
    plugin->getSerializedSampleMaxSizeFnc = T##Plugin_getSerializedSampleMaxSize;                        \
    plugin->getSerializedSampleMinSizeFnc = T##Plugin_getSerializedSampleMinSize;                        \
    plugin->getSerializedSampleSizeFnc = T##Plugin_getSerializedSampleSize;                              \
    plugin->getKeyKindFnc = T##Plugin_getKeyKind;                                                        \
    plugin->getKeyFnc = T##Plugin_getKey;                                                                \
    plugin->returnKeyFnc = T##Plugin_returnKey;                                                          \
    plugin->getSerializedKeyMaxSizeFnc = T##Plugin_getSerializedKeyMaxSize;                              \
    plugin->instanceToKeyFnc = T##Plugin_instanceToKey;                                                  \
    plugin->keyToInstanceFnc = T##Plugin_keyToInstance;                                                  \
    plugin->serializeKeyFnc = T##Plugin_serializeKey;                                                    \
    plugin->deserializeKeyFnc = T##Plugin_deserializeKey;                                                \
    plugin->deserializeKeySampleFnc = T##Plugin_deserializeKeySample;                                    \
    plugin->typeCode = nullptr;                                                                          \
    plugin->languageKind = DDS_BUILTIN_TOPIC_LANGUAGE_KIND;                                              \
    plugin->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};                                       \
    plugin->getBufferFnc = T##Plugin_getBuffer;                                                          \
    plugin->returnBufferFnc = T##Plugin_returnBuffer;                                                    \
    plugin->endpointTypeName = TYPE_NAME;                                                                \
    return plugin;                                                                                       \
  }                                                                                                      \
  void T##Plugin_delete(PRESTypePlugin *plugin) {                                                        \
    if (plugin != nullptr) {                                                                             \
      QEXOsapiHeap_freeStructure(plugin);                                                                \
    }                                                                                                    \
  }                                                                                                      \
  static_assert(true, "")

// The type-support, plug-in-support and value forms of T built over its own initialize, finalize,
// copy and print (T##_initialize, T##_finalize, T##_copy, T##PluginSupport_print_data); T's sample
// heap type name is "struct " #T.
#define DDS_BUILTIN_TOPIC_SUPPORT_DEFINE(T, TYPE_NAME)                                                    \
  DDS_Boolean T##_initialize_ex(T *sample, DDS_Boolean, DDS_Boolean) { return T##_initialize(sample); }  \
  DDS_Boolean T##_initialize_w_params(T *sample, const DDS_TypeAllocationParams_t *params) {             \
    return T##_initialize_ex(sample, params == nullptr ? DDS_BOOLEAN_TRUE : params->allocate_pointers,   \
                             params == nullptr ? DDS_BOOLEAN_TRUE : params->allocate_memory);            \
  }                                                                                                      \
  void T##_finalize_ex(T *sample, DDS_Boolean) { T##_finalize(sample); }                                 \
  void T##_finalize_w_params(T *sample, const DDS_TypeDeallocationParams_t *params) {                    \
    T##_finalize_ex(sample, params == nullptr ? DDS_BOOLEAN_TRUE : params->delete_pointers);             \
  }                                                                                                      \
  T *T##PluginSupport_create_data() {                                                                    \
    return DDS_BuiltinTopicSupport_createSampleI<T>("struct " #T, &T##_initialize);                      \
  }                                                                                                      \
  T *T##PluginSupport_create_data_ex(DDS_Boolean) { return T##PluginSupport_create_data(); }             \
  T *T##PluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *) {                         \
    return T##PluginSupport_create_data();                                                               \
  }                                                                                                      \
  void T##PluginSupport_destroy_data(T *sample) { DDS_BuiltinTopicSupport_destroySampleI<T>(sample, &T##_finalize); } \
  void T##PluginSupport_destroy_data_ex(T *sample, DDS_Boolean) { T##PluginSupport_destroy_data(sample); } \
  void T##PluginSupport_destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *) {         \
    T##PluginSupport_destroy_data(sample);                                                               \
  }                                                                                                      \
  DDS_BuiltinTopicKey_t *T##PluginSupport_create_key() { return DDS_BuiltinTopicSupport_createKeyI(); }  \
  void T##PluginSupport_destroy_key(DDS_BuiltinTopicKey_t *key) { DDS_BuiltinTopicSupport_destroyKeyI(key); } \
  const char *T##TypeSupport_get_type_name() { return TYPE_NAME; }                                       \
  DDS_TypeCode *T##TypeSupport_get_typecode() { return nullptr; }                                        \
  T *T##TypeSupport_create_data() { return T##PluginSupport_create_data(); }                             \
  T *T##TypeSupport_create_data_ex(DDS_Boolean allocate_pointers) {                                      \
    return T##PluginSupport_create_data_ex(allocate_pointers);                                           \
  }                                                                                                      \
  T *T##TypeSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params) {                     \
    return T##PluginSupport_create_data_w_params(params);                                                \
  }                                                                                                      \
  DDS_ReturnCode_t T##TypeSupport_delete_data(T *sample) {                                               \
    T##PluginSupport_destroy_data(sample);                                                               \
    return DDS_RETCODE_OK;                                                                               \
  }                                                                                                      \
  DDS_ReturnCode_t T##TypeSupport_delete_data_ex(T *sample, DDS_Boolean delete_pointers) {               \
    T##PluginSupport_destroy_data_ex(sample, delete_pointers);                                           \
    return DDS_RETCODE_OK;                                                                               \
  }                                                                                                      \
  DDS_ReturnCode_t T##TypeSupport_delete_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *params) { \
    T##PluginSupport_destroy_data_w_params(sample, params);                                              \
    return DDS_RETCODE_OK;                                                                               \
  }                                                                                                      \
  DDS_ReturnCode_t T##TypeSupport_initialize_data(T *sample) {                                           \
    T##_initialize(sample);                                                                              \
    return DDS_RETCODE_OK;                                                                               \
  }                                                                                                      \
  DDS_ReturnCode_t T##TypeSupport_initialize_data_ex(T *sample, DDS_Boolean allocate_pointers) {         \
    T##_initialize_ex(sample, allocate_pointers, DDS_BOOLEAN_TRUE);                                      \
    return DDS_RETCODE_OK;                                                                               \
  }                                                                                                      \
  DDS_ReturnCode_t T##TypeSupport_initialize_data_w_params(T *sample, const DDS_TypeAllocationParams_t *params) { \
    T##_initialize_w_params(sample, params);                                                             \
    return DDS_RETCODE_OK;                                                                               \
  }                                                                                                      \
  DDS_ReturnCode_t T##TypeSupport_finalize_data(T *sample) {                                             \
    T##_finalize(sample);                                                                                \
    return DDS_RETCODE_OK;                                                                               \
  }                                                                                                      \
  DDS_ReturnCode_t T##TypeSupport_finalize_data_ex(T *sample, DDS_Boolean delete_pointers) {             \
    T##_finalize_ex(sample, delete_pointers);                                                            \
    return DDS_RETCODE_OK;                                                                               \
  }                                                                                                      \
  DDS_ReturnCode_t T##TypeSupport_finalize_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *params) { \
    T##_finalize_w_params(sample, params);                                                               \
    return DDS_RETCODE_OK;                                                                               \
  }                                                                                                      \
  DDS_ReturnCode_t T##TypeSupport_copy_data(T *dst, const T *src) {                                      \
    return T##_copy(dst, src) == dst && dst != nullptr ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;             \
  }                                                                                                      \
  void T##TypeSupport_print_data(const T *sample) { T##PluginSupport_print_data(sample, nullptr, 0); }   \
  static_assert(true, "")

// ---------------------------------------------------------------------------------------------
// Locator lists of the presentation layer
// ---------------------------------------------------------------------------------------------
struct PRESLocatorQosPolicy;
struct PRESMulticastLocatorQosPolicy;
// The multicast list's locators into seq, whose maximum must hold them (as
// DDS_LocatorSeq_from_presentation_qos_policy).
DDS_ReturnCode_t DDS_BuiltinTopicSupport_locatorsFromMulticastI(DDS_LocatorSeq *seq,
                                                                const PRESMulticastLocatorQosPolicy *src);
// seq's locators into the 4-slot multicast list: BAD_PARAMETER, dst untouched, for more than 4.
DDS_ReturnCode_t DDS_BuiltinTopicSupport_locatorsToMulticastI(const DDS_LocatorSeq *seq,
                                                              PRESMulticastLocatorQosPolicy *dst);
// Name buffers: a copy of src (shorter than 256 characters, else false after "!%s" with tooLongText)
// into a buffer of pool (takeBuffer's messages); a null src leaves *dst null.
bool DDS_BuiltinTopicSupport_lendNameI(char **dst, const char *src, REDAFastBufferPool *pool, const char *nullPoolText,
                                       const char *resourceName, const char *tooLongText, const char *method);
