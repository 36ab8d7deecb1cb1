// The data type of the inter-participant (liveliness) channel: the sample (key and an octet
// sequence), its wire form and the type plug-in through which the channel's writer history, writer
// and reader handle it. On a reader the data octets are lent from a pool of buffers of the
// endpoint's "PRESInterParticipantDataMaxLength" octets and given back when the sample is returned;
// a sample never owns heap memory of its own.
#pragma once

#include <cstdint>

#include "cdr/endpoint_data.h"
#include "cdr/type_plugin.h"
#include "presentation/channel_types/inter_participant_key.h"
#include "presentation/values/value_types.h"

struct REDAFastBufferPool;

// The endpoint property that bounds the data octets a reader accepts.
inline constexpr const char *PRES_INTER_PARTICIPANT_DATA_MAX_LENGTH_PROPERTY = "PRESInterParticipantDataMaxLength";
inline constexpr const char *PRES_INTER_PARTICIPANT_TYPE_NAME = "PRESInterParticipantParameter";

struct PRESInterParticipantData {
  PRESInterParticipantKey key;
  PRESSequenceOctet data;
};

struct PRESInterParticipantDataPool {
  REDAFastBufferPool *samplePool;  // the default endpoint data's sample pool (not owned)
  int32_t maxLength;               // the longest data accepted; 0 without the property
  REDAFastBufferPool *bufferPool;  // maxLength-octet buffers, or null when maxLength <= 0
};

struct PRESInterParticipantDataTypePluginEndpointData {
  PRESTypePluginDefaultEndpointData *defaultEndpointData;
  PRESInterParticipantDataPool *dataPool;
};

// Records and samples
PRESTypePlugin *PRESInterParticipantDataTypePlugin_new();
void PRESInterParticipantDataTypePlugin_delete(PRESTypePlugin *plugin);
PRESInterParticipantKey *PRESInterParticipantKey_create();
void PRESInterParticipantKey_delete(PRESInterParticipantKey *key);
PRESInterParticipantData *PRESInterParticipantData_create(int allocateMemory);
int PRESInterParticipantData_initialize(PRESInterParticipantData *sample);
void PRESInterParticipantData_delete(PRESInterParticipantData *sample);
void *PRESInterParticipantDataTypePlugin_createData();
void PRESInterParticipantDataTypePlugin_deleteData(void *sample);
// The key, then the data (refused when the destination's maximum is below the source's length).
int PRESInterParticipantData_copy(void *endpointData, PRESInterParticipantData *destination,
                                  const PRESInterParticipantData *source);
void PRESInterParticipantData_print(const PRESInterParticipantData *sample, const char *description, int indent);

// Plug-in operations; endpointData is a PRESInterParticipantDataTypePluginEndpointData.
PRESTypePluginEndpointData PRESInterParticipantDataTypePlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    int topLevelRegistration, void *containerPluginContext);
void PRESInterParticipantDataTypePlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData);
void *PRESInterParticipantDataTypePlugin_getSample(PRESTypePluginEndpointData endpointData, void **handle);
// Gives a lent data buffer back to the data pool first, then the sample to the sample pool.
void PRESInterParticipantDataTypePlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                     void *handle);
int PRESInterParticipantDataTypePlugin_serialize(PRESTypePluginEndpointData endpointData, const void *sample,
                                                 QEXCdrStream *stream, int serializeEncapsulation,
                                                 QEXEncapsulationId encapsulationId, int serializeSample,
                                                 void *endpointPluginParam);
// A failure after a data buffer was lent leaves it on the sample: returnSample gives it back.
int PRESInterParticipantDataTypePlugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample,
                                                   int *dropSample, QEXCdrStream *stream,
                                                   int deserializeEncapsulation, int deserializeSample,
                                                   void *endpointPluginParam);
int PRESInterParticipantDataTypePlugin_serializeKey(PRESTypePluginEndpointData endpointData, const void *key,
                                                    QEXCdrStream *stream, int serializeEncapsulation,
                                                    QEXEncapsulationId encapsulationId, int serializeKey,
                                                    void *endpointPluginParam);
int PRESInterParticipantDataTypePlugin_deserializeKey(PRESTypePluginEndpointData endpointData, void **key,
                                                      int *dropSample, QEXCdrStream *stream,
                                                      int deserializeEncapsulation, int deserializeKey,
                                                      void *endpointPluginParam);
uint32_t PRESInterParticipantDataTypePlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,
                                                                       int includeEncapsulation,
                                                                       QEXEncapsulationId encapsulationId,
                                                                       uint32_t currentAlignment);
uint32_t PRESInterParticipantDataTypePlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData endpointData,
                                                                    int includeEncapsulation,
                                                                    QEXEncapsulationId encapsulationId,
                                                                    uint32_t currentAlignment);
uint32_t PRESInterParticipantDataTypePlugin_getDataSequenceMaxSize(uint32_t currentAlignment, int32_t maxLength);
int PRESInterParticipantDataTypePlugin_instanceToKeyHash(PRESTypePluginEndpointData endpointData,
                                                         PRESTypePluginKeyHash *keyHash, const void *instance);
int PRESInterParticipantDataTypePlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData,
                                                                 QEXCdrStream *stream, PRESTypePluginKeyHash *keyHash,
                                                                 int deserializeEncapsulation,
                                                                 void *endpointPluginParam);
