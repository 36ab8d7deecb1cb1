#include "presentation/channel_types/inter_participant_data.h"

#include <cstring>

#include "cdr/type_print.h"
#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t kKeySize = 16;

PRESInterParticipantDataTypePluginEndpointData *asEndpointData(PRESTypePluginEndpointData p) {
  return static_cast<PRESInterParticipantDataTypePluginEndpointData *>(p);
}

PRESTypePluginParticipantData onParticipantAttached(void *, const PRESTypePluginParticipantInfo *participantInfo, int,
                                                    void *, const QEXCdrTypeCode *) {
  return PRESTypePluginDefaultParticipantData_new(participantInfo);
}

void *createSample(PRESTypePluginEndpointData endpointData) {
  return PRESTypePluginDefaultEndpointData_createSample(asEndpointData(endpointData)->defaultEndpointData);
}
void destroySample(PRESTypePluginEndpointData endpointData, void *sample) {
  PRESTypePluginDefaultEndpointData_deleteSample(asEndpointData(endpointData)->defaultEndpointData, sample);
}
int copySample(PRESTypePluginEndpointData endpointData, void *destination, const void *source) {
  return PRESInterParticipantData_copy(endpointData, static_cast<PRESInterParticipantData *>(destination),
                                       static_cast<const PRESInterParticipantData *>(source));
}
PRESTypePluginKeyKind getKeyKind() { return PRES_TYPEPLUGIN_USER_KEY; }
void *getKey(PRESTypePluginEndpointData endpointData, void **handle) {
  return PRESTypePluginDefaultEndpointData_getKey(asEndpointData(endpointData)->defaultEndpointData, handle);
}
void returnKey(PRESTypePluginEndpointData endpointData, void *key, void *handle) {
  PRESTypePluginDefaultEndpointData_returnKey(asEndpointData(endpointData)->defaultEndpointData, key, handle);
}
// Instances and key holders both begin with the key, so either converts into the other.
int instanceToKey(PRESTypePluginEndpointData, void *key, const void *instance) {
  return PRESInterParticipantKey_copy(nullptr, static_cast<PRESInterParticipantKey *>(key),
                                      static_cast<const PRESInterParticipantKey *>(instance));
}
int keyToInstance(PRESTypePluginEndpointData, void *instance, const void *key) {
  return PRESInterParticipantKey_copy(nullptr, static_cast<PRESInterParticipantKey *>(instance),
                                      static_cast<const PRESInterParticipantKey *>(key));
}
// The channel's serialization buffers are of encapsulation 1 whatever the caller names.
int getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer, QEXEncapsulationId, const void *sample) {
  return PRESTypePluginDefaultEndpointData_getBuffer(asEndpointData(endpointData)->defaultEndpointData, buffer,
                                                     ENCAPSULATION_ID_CDR_LE, sample);
}
void returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer, QEXEncapsulationId) {
  PRESTypePluginDefaultEndpointData_returnBuffer(asEndpointData(endpointData)->defaultEndpointData, buffer,
                                                 ENCAPSULATION_ID_CDR_LE);
}

// The header: 2 octets of the stream's encapsulation identifier and 2 of its options, big-endian.
uint32_t headerEnd(uint32_t a) {
  a = ((a + 1) & ~1u) + 2;
  return ((a + 1) & ~1u) + 2;
}

// Gives the data buffer a sample holds back to the data pool and empties the sequence.
void releaseDataBuffer(PRESInterParticipantDataTypePluginEndpointData *epd, PRESInterParticipantData *sample) {
  if (sample->data._buffer == nullptr) {
    return;
  }
  if (epd->dataPool != nullptr && epd->dataPool->bufferPool != nullptr) {
    REDAFastBufferPool_returnBuffer(epd->dataPool->bufferPool, sample->data._buffer);
  }
  sample->data._buffer = nullptr;
  sample->data._length = 0;
  sample->data._maximum = 0;
}

// The largest data length the endpoint's property allows: 0 when absent, and 0 with a warning
// when it is no decimal number in the 32-bit range.
int32_t maxLengthProperty(const PRESTypePluginEndpointInfo *info, const char *method) {
  int value = 0;
  const int r =
      PRESTypePluginAttributeListHelper_getPropertyValueAsInt(&value, &info->properties,
                                                              PRES_INTER_PARTICIPANT_DATA_MAX_LENGTH_PROPERTY);
  if (r == -1) {
    return 0;
  }
  if (r != 0) {
    PRES_logWarning(SUB, method, &QEX_LOG_INVALID_s, PRES_INTER_PARTICIPANT_DATA_MAX_LENGTH_PROPERTY);
    return 0;
  }
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records and samples
// ---------------------------------------------------------------------------------------------
PRESTypePlugin *PRESInterParticipantDataTypePlugin_new() {
  static const char *const METHOD = "PRESInterParticipantDataTypePlugin_new";
  PRESTypePlugin *plugin = nullptr;
  if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "plugin");
    return nullptr;
  }
  plugin->onParticipantAttached = &onParticipantAttached;
  plugin->onParticipantDetached = &PRESTypePluginDefaultParticipantData_delete;
  plugin->onEndpointAttached = &PRESInterParticipantDataTypePlugin_onEndpointAttached;
  plugin->onEndpointDetached = &PRESInterParticipantDataTypePlugin_onEndpointDetached;
  plugin->copySampleFnc = &copySample;
  plugin->createSampleFnc = &createSample;
  plugin->destroySampleFnc = &destroySample;
  plugin->instanceToKeyHashFnc = &PRESInterParticipantDataTypePlugin_instanceToKeyHash;
  plugin->serializedSampleToKeyHashFnc = &PRESInterParticipantDataTypePlugin_serializedSampleToKeyHash;
  plugin->serializeFnc = &PRESInterParticipantDataTypePlugin_serialize;
  plugin->deserializeFnc = &PRESInterParticipantDataTypePlugin_deserialize;
  plugin->getSampleFnc = &PRESInterParticipantDataTypePlugin_getSample;
  plugin->returnSampleFnc = &PRESInterParticipantDataTypePlugin_returnSample;
  plugin->getSerializedSampleMaxSizeFnc = &PRESInterParticipantDataTypePlugin_getSerializedSampleMaxSize;
  plugin->getKeyKindFnc = &getKeyKind;
  plugin->getKeyFnc = &getKey;
  plugin->returnKeyFnc = &returnKey;
  plugin->getSerializedKeyMaxSizeFnc = &PRESInterParticipantDataTypePlugin_getSerializedKeyMaxSize;
  plugin->instanceToKeyFnc = &instanceToKey;
  plugin->keyToInstanceFnc = &keyToInstance;
  plugin->serializeKeyFnc = &PRESInterParticipantDataTypePlugin_serializeKey;
  plugin->deserializeKeyFnc = &PRESInterParticipantDataTypePlugin_deserializeKey;
  plugin->typeCode = nullptr;
  plugin->languageKind = PRES_TYPEPLUGIN_BUILTIN_TYPE;
  plugin->typePluginVersion = {2, 0, 0, 0};
  plugin->getBufferFnc = &getBuffer;
  plugin->returnBufferFnc = &returnBuffer;
  plugin->endpointTypeName = "PRESInterParticipant";
  return plugin;
}

void PRESInterParticipantDataTypePlugin_delete(PRESTypePlugin *plugin) { QEXOsapiHeap_freeStructure(plugin); }

PRESInterParticipantKey *PRESInterParticipantKey_create() {
  PRESInterParticipantKey *key = nullptr;
  return QEXOsapiHeap_allocateStructure(&key, "struct PRESInterParticipantKey");
}

void PRESInterParticipantKey_delete(PRESInterParticipantKey *key) { QEXOsapiHeap_freeStructure(key); }

PRESInterParticipantData *PRESInterParticipantData_create(int) {
  PRESInterParticipantData *sample = nullptr;
  if (QEXOsapiHeap_allocateStructure(&sample, "struct PRESInterParticipantData") == nullptr) {
    return nullptr;
  }
  if (!PRESInterParticipantData_initialize(sample)) {
    QEXOsapiHeap_freeStructure(sample);
    return nullptr;
  }
  return sample;
}

int PRESInterParticipantData_initialize(PRESInterParticipantData *sample) {
  PRES_precondition(SUB, "PRESInterParticipantData_initialize", sample == nullptr, "sample == ((void *)0)",
                    return 0);
  sample->key = PRESInterParticipantKey{};
  sample->data._length = 0;
  return 1;
}

void PRESInterParticipantData_delete(PRESInterParticipantData *sample) { QEXOsapiHeap_freeStructure(sample); }

void *PRESInterParticipantDataTypePlugin_createData() { return PRESInterParticipantData_create(1); }

void PRESInterParticipantDataTypePlugin_deleteData(void *sample) {
  PRESInterParticipantData_delete(static_cast<PRESInterParticipantData *>(sample));
}

int PRESInterParticipantData_copy(void *, PRESInterParticipantData *destination,
                                  const PRESInterParticipantData *source) {
  PRES_precondition(SUB, "PRESInterParticipantData_copy", destination == nullptr || source == nullptr,
                    "destination == ((void *)0) || source == ((void *)0)", return 0);
  return PRESInterParticipantKey_copy(nullptr, &destination->key, &source->key) &&
                 PRESSequenceOctet_copy(&destination->data, &source->data)
             ? 1
             : 0;
}

void PRESInterParticipantData_print(const PRESInterParticipantData *sample, const char *description, int indent) {
  if (description != nullptr) {
    QEXCdrType_printIndent(indent);
    QEXLog_printf("%s:\n", description);
  }
  if (sample == nullptr) {
    QEXLog_printf("NULL\n");
    return;
  }
  PRESInterParticipantKey_print(&sample->key, "key", indent + 1);
  const uint32_t n = sample->data._buffer == nullptr ? 0 : sample->data._length;
  QEXCdrType_printArray(sample->data._buffer, n, 1, &QEXCdrType_printOctet, "data", indent + 1);
}

// ---------------------------------------------------------------------------------------------
// Endpoints
// ---------------------------------------------------------------------------------------------
PRESTypePluginEndpointData PRESInterParticipantDataTypePlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo, int, void *) {
  static const char *const METHOD = "PRESInterParticipantDataTypePlugin_onEndpointAttached";
  PRES_precondition(SUB, METHOD, endpointInfo == nullptr, "endpointInfo == ((void *)0)", return nullptr);
  PRESInterParticipantDataTypePluginEndpointData *epd = nullptr;
  if (QEXOsapiHeap_allocateStructure(&epd, "struct PRESInterParticipantDataTypePluginEndpointData") == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "endpoint data");
    return nullptr;
  }
  const char *failed = nullptr;
  epd->defaultEndpointData = static_cast<PRESTypePluginDefaultEndpointData *>(
      PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
          participantData, endpointInfo, &PRESInterParticipantDataTypePlugin_createData,
          &PRESInterParticipantDataTypePlugin_deleteData,
          []() -> void * { return PRESInterParticipantKey_create(); },
          [](void *key) { PRESInterParticipantKey_delete(static_cast<PRESInterParticipantKey *>(key)); }));
  if (epd->defaultEndpointData == nullptr) {
    failed = "default endpoint data";
  } else if (!PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(epd->defaultEndpointData, endpointInfo,
                                                                        kKeySize)) {
    failed = "MD5 stream";
  } else if (QEXOsapiHeap_allocateStructure(&epd->dataPool, "struct PRESInterParticipantDataPool") == nullptr) {
    failed = "pool";
  } else {
    PRESInterParticipantDataPool *pool = epd->dataPool;
    pool->samplePool = epd->defaultEndpointData->_pool->samplePool;
    pool->maxLength = maxLengthProperty(endpointInfo, METHOD);
    if (pool->maxLength > 0) {
      REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
      property.growth.initial = endpointInfo->initialSamples;
      property.growth.maximal = endpointInfo->maxSamples;
      property.growth.increment = -1;
      pool->bufferPool = REDAFastBufferPool_new(pool->maxLength, 1, &property);
      if (pool->bufferPool == nullptr) {
        failed = "inter participant data pool";
      }
    }
  }
  if (failed == nullptr && endpointInfo->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER &&
      !PRESTypePluginDefaultEndpointData_createWriterPool(
          epd->defaultEndpointData, endpointInfo, &PRESInterParticipantDataTypePlugin_getSerializedSampleMaxSize, epd,
          nullptr, nullptr)) {
    PRESInterParticipantDataTypePlugin_onEndpointDetached(epd);
    return nullptr;
  }
  if (failed != nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, failed);
    PRESInterParticipantDataTypePlugin_onEndpointDetached(epd);
    return nullptr;
  }
  return epd;
}

void PRESInterParticipantDataTypePlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData) {
  PRESInterParticipantDataTypePluginEndpointData *epd = asEndpointData(endpointData);
  if (epd == nullptr) {
    return;
  }
  if (epd->dataPool != nullptr) {
    if (epd->dataPool->bufferPool != nullptr) {
      REDAFastBufferPool_delete(epd->dataPool->bufferPool);
    }
    QEXOsapiHeap_freeStructure(epd->dataPool);
  }
  if (epd->defaultEndpointData != nullptr) {
    PRESTypePluginDefaultEndpointData_delete(epd->defaultEndpointData);
  }
  QEXOsapiHeap_freeStructure(epd);
}

void *PRESInterParticipantDataTypePlugin_getSample(PRESTypePluginEndpointData endpointData, void **handle) {
  PRESInterParticipantDataTypePluginEndpointData *epd = asEndpointData(endpointData);
  void *sample = PRESTypePluginDefaultEndpointData_getSample(epd->defaultEndpointData, handle);
  PRES_precondition(SUB, "PRESInterParticipantDataTypePlugin_getSample", sample == nullptr,
                    "sample == ((void *)0)", return nullptr);
  return sample;
}

void PRESInterParticipantDataTypePlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                     void *handle) {
  PRESInterParticipantDataTypePluginEndpointData *epd = asEndpointData(endpointData);
  if (sample != nullptr) {
    releaseDataBuffer(epd, static_cast<PRESInterParticipantData *>(sample));
  }
  PRESTypePluginDefaultEndpointData_returnSample(epd->defaultEndpointData, sample, handle);
}

// ---------------------------------------------------------------------------------------------
// Serialization
// ---------------------------------------------------------------------------------------------
int PRESInterParticipantDataTypePlugin_serialize(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream,
                                                 int serializeEncapsulation, QEXEncapsulationId, int serializeSample,
                                                 void *endpointPluginParam) {
  if (serializeEncapsulation && !QEXCdrStream_serializeEncapsulationHeader(stream)) {
    return 0;
  }
  if (serializeSample) {
    const PRESInterParticipantData *s = static_cast<const PRESInterParticipantData *>(sample);
    if (!PRESInterParticipantKey_serialize(nullptr, &s->key, stream, endpointPluginParam) ||
        !QEXCdrStream_serializePrimitiveSequence(stream, s->data._buffer, s->data._length, s->data._maximum,
                                                 QEX_CDR_OCTET_TYPE)) {
      return 0;
    }
  }
  return 1;
}

int PRESInterParticipantDataTypePlugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample, int *,
                                                   QEXCdrStream *stream, int deserializeEncapsulation,
                                                   int deserializeSample, void *endpointPluginParam) {
  PRESInterParticipantDataTypePluginEndpointData *epd = asEndpointData(endpointData);
  if (deserializeEncapsulation && !QEXCdrStream_deserializeEncapsulationHeader(stream)) {
    return 0;
  }
  if (!deserializeSample) {
    return 1;
  }
  PRESInterParticipantData *s = static_cast<PRESInterParticipantData *>(*sample);
  if (!PRESInterParticipantKey_deserialize(nullptr, &s->key, stream, endpointPluginParam)) {
    return 0;
  }
  PRESInterParticipantDataPool *pool = epd != nullptr ? epd->dataPool : nullptr;
  if (pool != nullptr && pool->bufferPool != nullptr && s->data._buffer == nullptr) {
    void *buffer = REDAFastBufferPool_getBuffer(pool->bufferPool);
    if (buffer == nullptr) {
      return 0;
    }
    s->data._buffer = static_cast<uint8_t *>(buffer);
    s->data._maximum = static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(pool->bufferPool));
  }
  uint32_t length = 0;
  const uint32_t maximum = s->data._buffer == nullptr ? 0 : s->data._maximum;
  if (!QEXCdrStream_deserializePrimitiveSequence(stream, s->data._buffer, &length, maximum, QEX_CDR_OCTET_TYPE)) {
    s->data._length = 0;
    return 0;
  }
  s->data._length = length;
  if (length == 0 && pool != nullptr && pool->bufferPool != nullptr) {
    releaseDataBuffer(epd, s);
  }
  return 1;
}

int PRESInterParticipantDataTypePlugin_serializeKey(PRESTypePluginEndpointData, const void *key, QEXCdrStream *stream,
                                                    int serializeEncapsulation, QEXEncapsulationId, int serializeKey,
                                                    void *endpointPluginParam) {
  if (serializeEncapsulation && !QEXCdrStream_serializeEncapsulationHeader(stream)) {
    return 0;
  }
  return !serializeKey || PRESInterParticipantKey_serialize(nullptr, static_cast<const PRESInterParticipantKey *>(key),
                                                            stream, endpointPluginParam)
             ? 1
             : 0;
}

int PRESInterParticipantDataTypePlugin_deserializeKey(PRESTypePluginEndpointData, void **key, int *,
                                                      QEXCdrStream *stream, int deserializeEncapsulation,
                                                      int deserializeKey, void *endpointPluginParam) {
  if (deserializeEncapsulation && !QEXCdrStream_deserializeEncapsulationHeader(stream)) {
    return 0;
  }
  return !deserializeKey || PRESInterParticipantKey_deserialize(nullptr, static_cast<PRESInterParticipantKey *>(*key),
                                                                stream, endpointPluginParam)
             ? 1
             : 0;
}

uint32_t PRESInterParticipantDataTypePlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData, int includeEncapsulation,
                                                                    QEXEncapsulationId, uint32_t currentAlignment) {
  const uint32_t a = includeEncapsulation ? headerEnd(currentAlignment) : currentAlignment;
  return a + PRESInterParticipantKey_getMaxSizeSerialized(nullptr, a) - currentAlignment;
}

uint32_t PRESInterParticipantDataTypePlugin_getDataSequenceMaxSize(uint32_t currentAlignment, int32_t maxLength) {
  const uint32_t aligned = (currentAlignment + 3) & ~3u;
  return aligned - currentAlignment + 4 + static_cast<uint32_t>(maxLength > 0 ? maxLength : 0);
}

uint32_t PRESInterParticipantDataTypePlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,
                                                                       int includeEncapsulation,
                                                                       QEXEncapsulationId encapsulationId,
                                                                       uint32_t currentAlignment) {
  PRESInterParticipantDataTypePluginEndpointData *epd = asEndpointData(endpointData);
  const int32_t maxLength = epd != nullptr && epd->dataPool != nullptr ? epd->dataPool->maxLength : 0;
  const uint32_t key = PRESInterParticipantDataTypePlugin_getSerializedKeyMaxSize(endpointData, includeEncapsulation,
                                                                                  encapsulationId, currentAlignment);
  const uint64_t total =
      static_cast<uint64_t>(key) +
      PRESInterParticipantDataTypePlugin_getDataSequenceMaxSize(currentAlignment + key, maxLength);
  return total > 0x7FFFFBFFu ? 0x7FFFFBFFu : static_cast<uint32_t>(total);
}

// ---------------------------------------------------------------------------------------------
// Key hashes
// ---------------------------------------------------------------------------------------------
int PRESInterParticipantDataTypePlugin_instanceToKeyHash(PRESTypePluginEndpointData, PRESTypePluginKeyHash *keyHash,
                                                         const void *instance) {
  // The key's words in the order and form of a GUID's: prefix, then the kind in the object id's place.
  const PRESInterParticipantKey *key = static_cast<const PRESInterParticipantKey *>(instance);
  const MIGRtpsGuid words = {{key->hostId, key->appId, key->instanceId}, key->kind};
  PRESOctetGuid octets;
  PRESOctetGuid_fromRtpsGuid(&octets, &words);
  memcpy(keyHash->value, octets.value, kKeySize);
  keyHash->length = kKeySize;
  return 1;
}

int PRESInterParticipantDataTypePlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData,
                                                                 QEXCdrStream *stream, PRESTypePluginKeyHash *keyHash,
                                                                 int deserializeEncapsulation,
                                                                 void *endpointPluginParam) {
  PRESInterParticipantDataTypePluginEndpointData *epd = asEndpointData(endpointData);
  if (epd == nullptr || epd->defaultEndpointData == nullptr || epd->defaultEndpointData->_tempSample == nullptr) {
    return 0;
  }
  void *sample = epd->defaultEndpointData->_tempSample;
  const int ok = PRESInterParticipantDataTypePlugin_deserialize(epd, &sample, nullptr, stream, deserializeEncapsulation,
                                                                1, endpointPluginParam);
  PRESInterParticipantData *s = static_cast<PRESInterParticipantData *>(sample);
  if (ok) {
    PRESInterParticipantDataTypePlugin_instanceToKeyHash(epd, keyHash, &s->key);
  }
  releaseDataBuffer(epd, s);
  return ok;
}
