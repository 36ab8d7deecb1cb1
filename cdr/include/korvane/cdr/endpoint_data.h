// The default per-endpoint data of type plug-ins: a pool of ready-made samples for readers, a lazily
// made pool of key holders, the big-endian key-hash stream with its temporary sample, and for writers
// one pool of serialization buffers per encapsulation, with dynamic allocation above a threshold and
// an optional cap on the dynamically allocated bytes. Also the default participant data.
#pragma once

#include <cstdint>

#include "korvane/cdr/type_plugin.h"
#include "korvane/containers/buffer.h"

typedef void *(*PRESTypePluginDefaultCreateFunction)();
typedef void (*PRESTypePluginDefaultDestroyFunction)(void *object);
typedef int (*PRESTypePluginDefaultCreateWithParamFunction)(void **object, void *param);
typedef void (*PRESTypePluginDefaultDestroyWithParamFunction)(void **object, void *param);

struct PRESTypePluginPool {
  int32_t encapsulationCount;
  QEXEncapsulationId *encapsulationId;
  REDAFastBufferPool *samplePool;
  REDAFastBufferPool *keyPool;
  PRESTypePluginEndpointInfo endpointInfo;
  REDAFastBufferPool **bufferPool;
  int32_t *bufferPoolThreshold;
  int32_t *dynamicMemoryMaxBytes;
  int32_t *dynamicMemoryUsedBytes;
  uint32_t *bufferBatchSize;
  PRESTypePluginDefaultCreateFunction createSampleFnc;
  PRESTypePluginDefaultDestroyFunction destroySampleFnc;
  PRESTypePluginDefaultCreateFunction createKeyFnc;
  PRESTypePluginDefaultDestroyFunction destroyKeyFnc;
  PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFnc;
  void *getSerializedSampleSizeParam;
  PRESTypePluginDefaultCreateWithParamFunction createSampleWithParamFnc;
  void *createSampleParam;
  PRESTypePluginDefaultDestroyWithParamFunction destroySampleWithParamFnc;
  void *destroySampleParam;
  PRESTypePluginDefaultCreateWithParamFunction createKeyWithParamFnc;
  void *createKeyParam;
  PRESTypePluginDefaultDestroyWithParamFunction destroyKeyWithParamFnc;
  void *destroyKeyParam;
};

struct PRESTypePluginDefaultEndpointData {
  PRESTypePluginPool *_pool;
  QEXCdrStream _md5Stream;
  void *_tempSample;
  uint32_t _serializedKeyMaxSize;
  uint32_t _serializedSampleMaxSize;
  PRESTypePluginDefaultParticipantData *_participantData;
  PRESTypePluginSampleAssignabilityProperty _sampleAssignability;
  void *_typeSpecificData;
  int32_t forceMd5KeyHash;
  // The alignment from which a type's actual serialized size counts padding; a size operation that
  // includes the encapsulation header sets it to 0, so one record serves one size computation at a
  // time.
  uint32_t _baseAlignment;
};

PRESTypePluginEndpointData PRESTypePluginDefaultEndpointData_new(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginDefaultCreateFunction createSampleFnc, PRESTypePluginDefaultDestroyFunction destroySampleFnc,
    PRESTypePluginDefaultCreateFunction createKeyFnc, PRESTypePluginDefaultDestroyFunction destroyKeyFnc,
    PRESTypePluginDefaultCreateWithParamFunction createSampleWithParamFnc, void *createSampleParam,
    PRESTypePluginDefaultDestroyWithParamFunction destroySampleWithParamFnc, void *destroySampleParam,
    PRESTypePluginDefaultCreateWithParamFunction createKeyWithParamFnc, void *createKeyParam,
    PRESTypePluginDefaultDestroyWithParamFunction destroyKeyWithParamFnc, void *destroyKeyParam);
PRESTypePluginEndpointData PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginDefaultCreateFunction createSampleFnc, PRESTypePluginDefaultDestroyFunction destroySampleFnc,
    PRESTypePluginDefaultCreateFunction createKeyFnc, PRESTypePluginDefaultDestroyFunction destroyKeyFnc);
PRESTypePluginEndpointData PRESTypePluginDefaultEndpointData_newWithSampleParams(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginDefaultCreateWithParamFunction createSampleWithParamFnc, void *createSampleParam,
    PRESTypePluginDefaultDestroyWithParamFunction destroySampleWithParamFnc, void *destroySampleParam,
    PRESTypePluginDefaultCreateWithParamFunction createKeyWithParamFnc, void *createKeyParam,
    PRESTypePluginDefaultDestroyWithParamFunction destroyKeyWithParamFnc, void *destroyKeyParam);
void PRESTypePluginDefaultEndpointData_delete(PRESTypePluginEndpointData endpointData);

int PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(PRESTypePluginEndpointData endpointData,
                                                              const PRESTypePluginEndpointInfo *endpointInfo,
                                                              uint32_t size);
int PRESTypePluginDefaultEndpointData_createMD5Stream(PRESTypePluginEndpointData endpointData, uint32_t size);
int PRESTypePluginDefaultEndpointData_createWriterPool(
    PRESTypePluginEndpointData endpointData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSizeFnc, void *getSerializedSampleMaxSizeParam,
    PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFnc, void *getSerializedSampleSizeParam);

// Slot defaults
void *PRESTypePluginDefaultEndpointData_createSample(PRESTypePluginEndpointData endpointData);
void PRESTypePluginDefaultEndpointData_deleteSample(PRESTypePluginEndpointData endpointData, void *sample);
void *PRESTypePluginDefaultEndpointData_getSample(PRESTypePluginEndpointData endpointData, void **handle);
void PRESTypePluginDefaultEndpointData_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                    void *handle);
void *PRESTypePluginDefaultEndpointData_getKey(PRESTypePluginEndpointData endpointData, void **handle);
void PRESTypePluginDefaultEndpointData_returnKey(PRESTypePluginEndpointData endpointData, void *key, void *handle);
int PRESTypePluginDefaultEndpointData_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                QEXEncapsulationId encapsulationId, const void *sample);
void PRESTypePluginDefaultEndpointData_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                    QEXEncapsulationId encapsulationId);

int PRESTypePluginDefaultEndpointData_getWriterPoolBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                          QEXEncapsulationId encapsulationId);
void PRESTypePluginDefaultEndpointData_returnWriterPoolBuffer(PRESTypePluginEndpointData endpointData,
                                                              REDABuffer *buffer, QEXEncapsulationId encapsulationId);
int32_t PRESTypePluginDefaultEndpointData_getBufferPoolThreshold(PRESTypePluginEndpointData endpointData,
                                                                 QEXEncapsulationId encapsulationId);
void *PRESTypePluginDefaultEndpointData_createKey(PRESTypePluginEndpointData endpointData);
void PRESTypePluginDefaultEndpointData_deleteKey(PRESTypePluginEndpointData endpointData, void *key);

int PRESTypePlugin_configurePreallocatedBufferSizes(
    int32_t *maxBufferSizeOut, int32_t *preallocatedBufferSizesOut, uint32_t *batchSizesOut,
    uint32_t *serializedSampleMaxSizesOut, int32_t *bufferPoolThresholdArrayInOut,
    const PRESTypePluginDefaultParticipantData *participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSizeFnc, void *getSerializedSampleMaxSizeParam,
    int useEncodedSize);
int32_t PRESTypePlugin_getPoolBufferMaxSize(const PRESTypePluginAttributeList *properties,
                                            PRESTypePluginEndpointKind endpointKind);

// The key hash of a keyed sample as the generated and built-in keyed types compute it: the key
// serialized big-endian with zero padding into the endpoint's key-hash stream (or, when it does not
// fit, into a temporary buffer of the sample's serialized size); the MD5 digest of those bytes when
// the key can be longer than 16 bytes or MD5 is forced, else the bytes in 16 zeroed octets.
int PRESTypePluginDefaultEndpointData_instanceToKeyHash(PRESTypePluginEndpointData endpointData,
                                                        PRESTypePluginKeyHash *keyHash, const void *instance,
                                                        PRESTypePluginSerializeFunction serializeKeyFnc,
                                                        PRESTypePluginGetSerializedSampleSizeFunction
                                                            getSerializedSampleSizeFnc);
