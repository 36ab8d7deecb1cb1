// Subscription discovery data: the sample a data reader announces of itself (its GUID, its
// participant's, topic and type names, locators, the QoS that matching needs and this system's own
// settings), its parameter list, key, compare, copy and print, and the type plug-in with its pools.
#pragma once

#include <cstdint>

#include "discovery/data/builtin_endpoint_data.h"

struct DISCBuiltinTopicSubscriptionData {
  MIGRtpsGuid participantGuid;
  MIGRtpsGuid guid;  // the key
  PRESPsSubscriptionParameter *parameter;  // null in a sample that carries only a key
};

struct DISCBuiltinTopicSubscriptionDataPool {
  PRESTypePluginPool *samplePoolOwner;
  REDAFastBufferPool *parameterPool;
  REDAFastBufferPool *topicNamePool;
  REDAFastBufferPool *typeNamePool;
  REDAFastBufferPool *userDataPool;
  REDAFastBufferPool *groupDataPool;
  REDAFastBufferPool *topicDataPool;
  REDAFastBufferPool *partitionPool;
  REDAFastBufferPool *contentFilterPool;
  REDAFastBufferPool *typeCodePool;
  QEXCdrTypeObjectFactory *typeObjectFactory;
  REDAFastBufferPool *propertyPool;
  REDAFastBufferPool *subscriptionNamePool;
  int32_t propertyListMaxLength;
  int32_t propertyStringMaxLength;
  int32_t propertyListSerializedMaxLength;
  int32_t typeCodeMaxLength;
  int32_t typeObjectMaxSerializedLength;
  int32_t typeObjectSerializedThreshold;
  int32_t typeObjectMaxDeserializedLength;
  int32_t typeObjectDeserializedThreshold;
  int32_t userDataMaxLength;
  int32_t groupDataMaxLength;
  int32_t topicDataMaxLength;
  int32_t maxPartitions;
  int32_t partitionMaxLength;
  int32_t contentFilterPropertyMaxLength;
};

struct DISCBuiltinTopicSubscriptionDataPluginEndpointData {
  PRESTypePluginEndpointData defaultEndpointData;
  DISCBuiltinTopicSubscriptionDataPool *pool;
};

PRESTypePlugin **DISCBuiltinTopicSubscriptionDataPlugin_new();
void DISCBuiltinTopicSubscriptionDataPlugin_delete(PRESTypePlugin *plugin);

PRESTypePluginParticipantData DISCBuiltinTopicSubscriptionDataPlugin_onParticipantAttached(
    void *registrationData, const PRESTypePluginParticipantInfo *participantInfo, int topLevelRegistration,
    void *containerPluginContext, const QEXCdrTypeCode *typeCode);
void DISCBuiltinTopicSubscriptionDataPlugin_onParticipantDetached(PRESTypePluginParticipantData participantData);
PRESTypePluginEndpointData DISCBuiltinTopicSubscriptionDataPlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    int topLevelRegistration, void *containerPluginContext);
void DISCBuiltinTopicSubscriptionDataPlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData);
void *DISCBuiltinTopicSubscriptionDataPlugin_createSample(PRESTypePluginEndpointData endpointData);
void DISCBuiltinTopicSubscriptionDataPlugin_destroySample(PRESTypePluginEndpointData endpointData, void *sample);
void *DISCBuiltinTopicSubscriptionDataPool_getSample(PRESTypePluginEndpointData endpointData, void **handle);
void DISCBuiltinTopicSubscriptionDataPlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                         void *handle);
int DISCBuiltinTopicSubscriptionDataPlugin_copySample(PRESTypePluginEndpointData endpointData, void *destination,
                                                      const void *source);
int DISCBuiltinTopicSubscriptionDataPlugin_serialize(PRESTypePluginEndpointData endpointData, const void *sample,
                                                     QEXCdrStream *stream, int serializeEncapsulation,
                                                     QEXEncapsulationId encapsulationId, int serializeSample,
                                                     void *endpointPluginQos);
int DISCBuiltinTopicSubscriptionDataPlugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample,
                                                       int *dropSample, QEXCdrStream *stream,
                                                       int deserializeEncapsulation, int deserializeSample,
                                                       void *endpointPluginQos);
uint32_t DISCBuiltinTopicSubscriptionDataPlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,
                                                                          int includeEncapsulation,
                                                                          QEXEncapsulationId encapsulationId,
                                                                          uint32_t currentAlignment);
PRESTypePluginKeyKind DISCBuiltinTopicSubscriptionDataPlugin_getKeyKind();
uint32_t DISCBuiltinTopicSubscriptionDataPlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData endpointData,
                                                                       int includeEncapsulation,
                                                                       QEXEncapsulationId encapsulationId,
                                                                       uint32_t currentAlignment);
int DISCBuiltinTopicSubscriptionDataPlugin_serializeKey(PRESTypePluginEndpointData endpointData, const void *sample,
                                                        QEXCdrStream *stream, int serializeEncapsulation,
                                                        QEXEncapsulationId encapsulationId, int serializeKey,
                                                        void *endpointPluginQos);
int DISCBuiltinTopicSubscriptionDataPlugin_deserializeKey(PRESTypePluginEndpointData endpointData, void **sample,
                                                          int *dropSample, QEXCdrStream *stream,
                                                          int deserializeEncapsulation, int deserializeKey,
                                                          void *endpointPluginQos);
int DISCBuiltinTopicSubscriptionDataPlugin_instanceToKeyHash(PRESTypePluginEndpointData endpointData,
                                                             PRESTypePluginKeyHash *keyHash, const void *sample);
int DISCBuiltinTopicSubscriptionDataPlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData,
                                                                     QEXCdrStream *stream,
                                                                     PRESTypePluginKeyHash *keyHash,
                                                                     int deserializeEncapsulation,
                                                                     void *endpointPluginQos);
int DISCBuiltinTopicSubscriptionDataPlugin_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                     QEXEncapsulationId encapsulationId, const void *sample);
void DISCBuiltinTopicSubscriptionDataPlugin_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                         QEXEncapsulationId encapsulationId);

int DISCBuiltinTopicSubscriptionDataPlugin_serializeParameters(PRESTypePluginEndpointData endpointData,
                                                               const void *sample, QEXCdrStream *stream,
                                                               int serializeEncapsulation,
                                                               QEXEncapsulationId encapsulationId,
                                                               int serializeSample, void *endpointPluginQos);
int DISCBuiltinTopicSubscriptionDataPlugin_deserializeParameterValue(PRESTypePluginEndpointData endpointData,
                                                                     int *ok, void *sample, QEXCdrStream *stream,
                                                                     uint32_t parameterId, uint32_t length,
                                                                     int flagA, int flagB, void *endpointPluginQos);

void *DISCBuiltinTopicSubscriptionDataPluginSupport_createData();
void DISCBuiltinTopicSubscriptionDataPluginSupport_deleteData(void *sample);
int DISCBuiltinTopicSubscriptionDataPluginSupport_initializeData(DISCBuiltinTopicSubscriptionData *sample);
void DISCBuiltinTopicSubscriptionDataPluginSupport_finalizeData(DISCBuiltinTopicSubscriptionData *sample);
int DISCBuiltinTopicSubscriptionDataPluginSupport_initializeDataEx(DISCBuiltinTopicSubscriptionData *sample,
                                                                   int allocate);
void DISCBuiltinTopicSubscriptionDataPluginSupport_finalizeDataEx(DISCBuiltinTopicSubscriptionData *sample,
                                                                  int free);
void DISCBuiltinTopicSubscriptionDataPluginSupport_setDefaultParameterValues(void *sample);
// 0 when equal; with logDifference the first difference is logged by its label.
int DISCBuiltinTopicSubscriptionDataPluginSupport_compare(const DISCBuiltinTopicSubscriptionData *left,
                                                          const DISCBuiltinTopicSubscriptionData *right,
                                                          int logDifference);
void DISCBuiltinTopicSubscriptionDataPluginSupport_printData(const DISCBuiltinTopicSubscriptionData *sample,
                                                             const char *desc, int indent);

// The common-field table of a subscription record, and the pools of its endpoint in that form.
DISCBuiltinEndpointFields DISCBuiltinTopicSubscriptionData_getFields(DISCBuiltinTopicSubscriptionData *sample);
// Gives every buffer a read attached back to its pool (the names stay with the record).
void DISCBuiltinTopicSubscriptionDataPool_releaseParameterBuffers(DISCBuiltinTopicSubscriptionDataPool *pool,
                                                          DISCBuiltinTopicSubscriptionData *sample);
DISCBuiltinEndpointPools DISCBuiltinTopicSubscriptionDataPool_getEndpointPools(
    const DISCBuiltinTopicSubscriptionDataPool *pool);
