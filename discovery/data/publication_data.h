// Publication discovery data: the sample a data writer announces of itself (its GUID, its
// participant's, topic and type names, locators, the QoS that matching needs and this system's own
// settings), its parameter list, key, compare, copy and print, and the type plug-in with its pools.
#pragma once

#include <cstdint>

#include "discovery/data/builtin_endpoint_data.h"

// Describes how a data writer's announcement is held in memory and declares the operations that
// carry it to and from the wire. Attaching an endpoint yields endpoint data with a pool set whose
// buffers are sized from the limits read at that moment; the sample, buffer and serialization
// calls take that endpoint data first. A receiver borrows a sample with getSample, lets
// deserialize fill it and gives it back with returnSample, which also gives the attached buffers
// back. Besides the two GUIDs everything hangs off the parameter pointer, so code that follows it
// has to allow for a sample with just a key.
struct DISCBuiltinTopicPublicationData {
  MIGRtpsGuid participantGuid;
  MIGRtpsGuid guid;  // the key
  PRESPsPublicationParameter *parameter;  // null in a sample that carries only a key
};

// One pool set belongs to each attached endpoint: it is filled while the endpoint attaches and
// taken down by deletePools when it detaches. The limits sit beside the pools because they fix the
// buffer sizes and are read again when the largest serialized size is worked out.
struct DISCBuiltinTopicPublicationDataPool {
  PRESTypePluginPool *samplePoolOwner;
  // Supplies the PRESPsPublicationParameter records that a sample's parameter pointer leads to.
  REDAFastBufferPool *parameterPool;
  REDAFastBufferPool *topicNamePool;
  REDAFastBufferPool *typeNamePool;
  REDAFastBufferPool *userDataPool;
  REDAFastBufferPool *groupDataPool;
  REDAFastBufferPool *topicDataPool;
  REDAFastBufferPool *partitionPool;
  REDAFastBufferPool *typeCodePool;
  // This is no fast buffer pool, so deletePools passes it on separately from its array of pools.
  QEXCdrTypeObjectFactory *typeObjectFactory;
  REDAFastBufferPool *propertyPool;
  // Requested as wanted only when locatorFilterSeqMaxLength is at least 1, so code that takes a
  // buffer from it must allow for a limit of 0.
  REDAFastBufferPool *locatorFilterPool;
  REDAFastBufferPool *publicationNamePool;
  // The limits start here. They are read before the pools are created, and a value changed after
  // the attach would no longer agree with the buffers already sized from it.
  int32_t propertyListMaxLength;
  int32_t propertyStringMaxLength;
  int32_t userDataMaxLength;
  int32_t groupDataMaxLength;
  int32_t topicDataMaxLength;
  int32_t maxPartitions;
  int32_t partitionMaxLength;
  int32_t propertyListSerializedMaxLength;
  int32_t typeCodeMaxLength;
  // Counts towards getSerializedSampleMaxSize, whereas typeObjectMaxDeserializedLength concerns
  // the form in memory and is left out of that sum.
  int32_t typeObjectMaxSerializedLength;
  int32_t typeObjectSerializedThreshold;
  int32_t typeObjectMaxDeserializedLength;
  int32_t typeObjectDeserializedThreshold;
  // Together with locatorFilterExpMaxLength this fixes the size of one locator filter buffer and
  // also the filter's share of the maximum serialized size. Both must be read before the pool
  // request is built.
  int32_t locatorFilterSeqMaxLength;
  int32_t locatorFilterExpMaxLength;
};

// This is what the opaque PRESTypePluginEndpointData points to for this type. The plug-in
// functions convert it back to reach the pools, so endpoint data of another plug-in must not be
// passed to them.
struct DISCBuiltinTopicPublicationDataPluginEndpointData {
  PRESTypePluginEndpointData defaultEndpointData;
  // Null is tolerated by getSerializedSampleMaxSize, which then reports 0.
  DISCBuiltinTopicPublicationDataPool *pool;
};

// Works on one record for the whole process under a mutex, so a second caller waits while the
// first is still filling it.
PRESTypePlugin **DISCBuiltinTopicPublicationDataPlugin_new();
void DISCBuiltinTopicPublicationDataPlugin_delete(PRESTypePlugin *plugin);

PRESTypePluginParticipantData DISCBuiltinTopicPublicationDataPlugin_onParticipantAttached(
    void *registrationData, const PRESTypePluginParticipantInfo *participantInfo, int topLevelRegistration,
    void *containerPluginContext, const QEXCdrTypeCode *typeCode);
void DISCBuiltinTopicPublicationDataPlugin_onParticipantDetached(PRESTypePluginParticipantData participantData);
// The result is needed by the later calls of this endpoint and is ended with onEndpointDetached,
// after which the pools behind it are gone.
PRESTypePluginEndpointData DISCBuiltinTopicPublicationDataPlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    int topLevelRegistration, void *containerPluginContext);
void DISCBuiltinTopicPublicationDataPlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData);
void *DISCBuiltinTopicPublicationDataPlugin_createSample(PRESTypePluginEndpointData endpointData);
void DISCBuiltinTopicPublicationDataPlugin_destroySample(PRESTypePluginEndpointData endpointData, void *sample);
// Lends a sample whose defaults are already set. The handle receives what the lender needs to
// recognise the loan, so the caller keeps it for returnSample; a null handle pointer makes the
// call return null.
void *DISCBuiltinTopicPublicationDataPool_getSample(PRESTypePluginEndpointData endpointData, void **handle);
// Pass the endpoint data that the loan came from: the buffers go back into the pools found through
// it.
void DISCBuiltinTopicPublicationDataPlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                         void *handle);
int DISCBuiltinTopicPublicationDataPlugin_copySample(PRESTypePluginEndpointData endpointData, void *destination,
                                                      const void *source);
int DISCBuiltinTopicPublicationDataPlugin_serialize(PRESTypePluginEndpointData endpointData, const void *sample,
                                                     QEXCdrStream *stream, int serializeEncapsulation,
                                                     QEXEncapsulationId encapsulationId, int serializeSample,
                                                     void *endpointPluginQos);
int DISCBuiltinTopicPublicationDataPlugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample,
                                                       int *dropSample, QEXCdrStream *stream,
                                                       int deserializeEncapsulation, int deserializeSample,
                                                       void *endpointPluginQos);
// Measured from currentAlignment, because the padding between parameters depends on where the
// sample starts. The result is capped at 0x7FFFFFFF, and 0 means that there was no pool to read
// the limits from.
uint32_t DISCBuiltinTopicPublicationDataPlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,
                                                                          int includeEncapsulation,
                                                                          QEXEncapsulationId encapsulationId,
                                                                          uint32_t currentAlignment);
PRESTypePluginKeyKind DISCBuiltinTopicPublicationDataPlugin_getKeyKind();
// Depends on the encapsulation flag and the starting alignment alone, not on the endpoint's
// limits, because the key has a fixed form.
uint32_t DISCBuiltinTopicPublicationDataPlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData endpointData,
                                                                       int includeEncapsulation,
                                                                       QEXEncapsulationId encapsulationId,
                                                                       uint32_t currentAlignment);
int DISCBuiltinTopicPublicationDataPlugin_serializeKey(PRESTypePluginEndpointData endpointData, const void *sample,
                                                        QEXCdrStream *stream, int serializeEncapsulation,
                                                        QEXEncapsulationId encapsulationId, int serializeKey,
                                                        void *endpointPluginQos);
int DISCBuiltinTopicPublicationDataPlugin_deserializeKey(PRESTypePluginEndpointData endpointData, void **sample,
                                                          int *dropSample, QEXCdrStream *stream,
                                                          int deserializeEncapsulation, int deserializeKey,
                                                          void *endpointPluginQos);
int DISCBuiltinTopicPublicationDataPlugin_instanceToKeyHash(PRESTypePluginEndpointData endpointData,
                                                             PRESTypePluginKeyHash *keyHash, const void *sample);
int DISCBuiltinTopicPublicationDataPlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData,
                                                                     QEXCdrStream *stream,
                                                                     PRESTypePluginKeyHash *keyHash,
                                                                     int deserializeEncapsulation,
                                                                     void *endpointPluginQos);
// A buffer obtained here goes back through returnBuffer with the same endpoint, which takes the
// encapsulation id again.
int DISCBuiltinTopicPublicationDataPlugin_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                     QEXEncapsulationId encapsulationId, const void *sample);
void DISCBuiltinTopicPublicationDataPlugin_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                         QEXEncapsulationId encapsulationId);

int DISCBuiltinTopicPublicationDataPlugin_serializeParameters(PRESTypePluginEndpointData endpointData,
                                                               const void *sample, QEXCdrStream *stream,
                                                               int serializeEncapsulation,
                                                               QEXEncapsulationId encapsulationId,
                                                               int serializeSample, void *endpointPluginQos);
int DISCBuiltinTopicPublicationDataPlugin_deserializeParameterValue(PRESTypePluginEndpointData endpointData,
                                                                     int *ok, void *sample, QEXCdrStream *stream,
                                                                     uint32_t parameterId, uint32_t length,
                                                                     int flagA, int flagB, void *endpointPluginQos);

// Handed to the endpoint attach as the sample factory, hence the untyped result; deleteData is
// handed over with it as the counterpart.
void *DISCBuiltinTopicPublicationDataPluginSupport_createData();
void DISCBuiltinTopicPublicationDataPluginSupport_deleteData(void *sample);
int DISCBuiltinTopicPublicationDataPluginSupport_initializeData(DISCBuiltinTopicPublicationData *sample);
void DISCBuiltinTopicPublicationDataPluginSupport_finalizeData(DISCBuiltinTopicPublicationData *sample);
int DISCBuiltinTopicPublicationDataPluginSupport_initializeDataEx(DISCBuiltinTopicPublicationData *sample,
                                                                   int allocate);
void DISCBuiltinTopicPublicationDataPluginSupport_finalizeDataEx(DISCBuiltinTopicPublicationData *sample,
                                                                  int free);
// getSample runs this on each loan and then overrides a few fields, among them the vendor id and
// the reliability kind. A default changed here reaches a borrowed sample only where getSample does
// not replace it.
void DISCBuiltinTopicPublicationDataPluginSupport_setDefaultParameterValues(void *sample);
// 0 when equal; with logDifference the first difference is logged by its label.
int DISCBuiltinTopicPublicationDataPluginSupport_compare(const DISCBuiltinTopicPublicationData *left,
                                                          const DISCBuiltinTopicPublicationData *right,
                                                          int logDifference);
void DISCBuiltinTopicPublicationDataPluginSupport_printData(const DISCBuiltinTopicPublicationData *sample,
                                                             const char *desc, int indent);

// The common-field table of a publication record, and the pools of its endpoint in that form.
DISCBuiltinEndpointFields DISCBuiltinTopicPublicationData_getFields(DISCBuiltinTopicPublicationData *sample);
// Gives every buffer a read attached back to its pool (the names stay with the record).
void DISCBuiltinTopicPublicationDataPool_releaseParameterBuffers(DISCBuiltinTopicPublicationDataPool *pool,
                                                          DISCBuiltinTopicPublicationData *sample);
// Lets the code shared by the endpoint kinds work with this pool set; the result is a value, but
// the pools it names still belong to the set.
DISCBuiltinEndpointPools DISCBuiltinTopicPublicationDataPool_getEndpointPools(
    const DISCBuiltinTopicPublicationDataPool *pool);
