// Participant discovery data: the sample of the participant announcements, its parameter list
// (the participant's GUID, endpoint sets, locators, lease, user data, properties, names, security
// tokens and this system's own values), its pools, sizes, copy, compare and print, the type
// plug-in that carries it, and the two bare parameter-list forms of the plug-in manager.
//
// A received sample reads its parameter record's variable-size fields into buffers of the pools of
// its endpoint (participant_data_plugin.cpp); without endpoint data those parameters fail the read.
#pragma once

#include <cstdint>

#include "cdr/endpoint_data.h"
#include "discovery/data/builtin_topic_data.h"
#include "platform/sample_hash.h"
#include "presentation/participant/participant_types.h"
#include "presentation/values/sample_signature.h"

// The standard participant lease (100 s): what a participant that announces none gets.
constexpr QEXNtpTime DISC_PARTICIPANT_DEFAULT_LEASE_DURATION = {100, 0};
// The octets of one security-token pool buffer.
constexpr int32_t DISC_PARTICIPANT_TOKEN_POOL_BUFFER_SIZE = 512;

// The record itself is small and fixed; what a participant announces beyond its GUID sits behind
// parameter. getSample lends the record and the parameter record as a pair and returnSample takes
// both back, so no pointer into either may be kept after the return.
struct DISCBuiltinTopicParticipantData {
  MIGRtpsGuid guid;  // the key
  // getSample zeroes the whole struct, so this stays null until it is set. returnSample does not
  // release it, so the sample only borrows it.
  const PRESSampleHash *sampleHash;        // set by the participant discovery reader; not serialized
  const PRESSampleSignature *signature;    // likewise
  // Who releases this depends on where it came from. After getSample it is a buffer of
  // parameterPool and goes back through returnSample; after initializeDataEx with allocate set it
  // is a heap record and is freed by finalizeDataEx. After a plain initializeData it is null.
  PRESParticipantParameter *parameter;
};

// Attach first fills in the limits at the end of this struct, then creates the pools from them. A
// pool pointer is null when its limit called for no pool, and code that lends or returns buffers
// has to expect that. Buffers return to the pool they came from, so the pools must outlive the
// samples on loan.
struct DISCBuiltinTopicParticipantDataPool {
  PRESTypePluginPool *samplePoolOwner;
  // Each buffer holds one whole PRESParticipantParameter. Every lent sample needs one, so this
  // pool depends on no limit, and getSample fails without it.
  REDAFastBufferPool *parameterPool;
  // Buffers of userDataMaxLength octets; not created when that limit is below 1.
  REDAFastBufferPool *userDataPool;
  // One buffer takes a complete property list, with its size worked out from propertyListMaxLength
  // and propertyStringMaxLength together.
  REDAFastBufferPool *propertyListPool;
  // Serves both the name and the role name, so one parameter record can hold two of its buffers at
  // a time.
  REDAFastBufferPool *participantNamePool;
  // One buffer holds transportInfoListMaxLength entries of PRESTransportInfo.
  REDAFastBufferPool *transportInfoPool;
  // Created when identityTokenLength is not zero, but the buffers have the fixed size
  // DISC_PARTICIPANT_TOKEN_POOL_BUFFER_SIZE, whatever that length says.
  REDAFastBufferPool *identityTokenPool;
  REDAFastBufferPool *permissionsTokenPool;
  int32_t propertyListMaxLength;
  int32_t propertyStringMaxLength;
  int32_t userDataMaxLength;
  // Derived during attach from the two property limits, and just when propertyListMaxLength is
  // above zero; it is not read from the endpoint's properties like the other limits.
  int32_t propertyListSerializedMaxLength;  // 0x7FFFFFFF: no limit
  int32_t transportInfoListMaxLength;
  // Tested against zero rather than for being positive, so a negative limit also creates the token
  // pool, while the user data, property and transport limits need at least 1. The value itself
  // goes into the maximum-size calculation.
  int32_t identityTokenLength;
  int32_t permissionsTokenLength;
};

// This is what onEndpointAttached builds and what the other endpoint callbacks receive back as an
// opaque PRESTypePluginEndpointData. They cast it without a check, so data of another plug-in must
// not be passed in.
struct DISCBuiltinTopicParticipantDataPluginEndpointData {
  // Sample records are lent and returned through this handle; the buffers hanging from them go
  // through pool.
  PRESTypePluginEndpointData defaultEndpointData;  // PRESTypePluginDefaultEndpointData
  DISCBuiltinTopicParticipantDataPool *pool;
};

// ---------------------------------------------------------------------------------------------
// The plug-in record and its slots
// ---------------------------------------------------------------------------------------------
PRESTypePlugin **DISCBuiltinTopicParticipantDataPlugin_new();
// Frees the record and accepts null. It takes the record itself, whereas
// DISCBuiltinTopicParticipantDataPlugin_new hands out the address of a pointer to it.
void DISCBuiltinTopicParticipantDataPlugin_delete(PRESTypePlugin *plugin);

// Uses nothing but participantInfo; the registration data, the container context and the type code
// are ignored. The result is later passed to onEndpointAttached and ends with
// onParticipantDetached.
PRESTypePluginParticipantData DISCBuiltinTopicParticipantDataPlugin_onParticipantAttached(
    void *registrationData, const PRESTypePluginParticipantInfo *participantInfo, int topLevelRegistration,
    void *containerPluginContext, const QEXCdrTypeCode *typeCode);
void DISCBuiltinTopicParticipantDataPlugin_onParticipantDetached(PRESTypePluginParticipantData participantData);
// Reads the limits out of endpointInfo and then creates the pools, unless endpointInfo->maxSamples
// is 0.
PRESTypePluginEndpointData DISCBuiltinTopicParticipantDataPlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    int topLevelRegistration, void *containerPluginContext);
// Deletes the pools, so samples lent from this endpoint have to be returned before this call.
void DISCBuiltinTopicParticipantDataPlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData);
void *DISCBuiltinTopicParticipantDataPlugin_createSample(PRESTypePluginEndpointData endpointData);
void DISCBuiltinTopicParticipantDataPlugin_destroySample(PRESTypePluginEndpointData endpointData, void *sample);
// Returns null when endpointData or handle is null or when either part of the loan fails. The
// value stored in *handle has to be kept and given to returnSample with the same sample.
void *DISCBuiltinTopicParticipantDataPlugin_getSample(PRESTypePluginEndpointData endpointData, void **handle);
// Also releases the buffers that a read attached to the parameter record. A null sample or null
// endpoint data makes it do nothing.
void DISCBuiltinTopicParticipantDataPlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                        void *handle);
int DISCBuiltinTopicParticipantDataPlugin_copySample(PRESTypePluginEndpointData endpointData, void *destination,
                                                     const void *source);
int DISCBuiltinTopicParticipantDataPlugin_serialize(PRESTypePluginEndpointData endpointData, const void *sample,
                                                    QEXCdrStream *stream, int serializeEncapsulation,
                                                    QEXEncapsulationId encapsulationId, int serializeSample,
                                                    void *endpointPluginQos);
int DISCBuiltinTopicParticipantDataPlugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample,
                                                      int *dropSample, QEXCdrStream *stream,
                                                      int deserializeEncapsulation, int deserializeSample,
                                                      void *endpointPluginQos);
// Worked out from the limits in the endpoint's pool structure, so it needs an attach that has
// already read them. Returns 0 when there is no endpoint data or no pool structure.
uint32_t DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,
                                                                         int includeEncapsulation,
                                                                         QEXEncapsulationId encapsulationId,
                                                                         uint32_t currentAlignment);
// The key is the GUID alone, so two samples with equal GUIDs belong to the same instance whatever
// their parameters hold.
PRESTypePluginKeyKind DISCBuiltinTopicParticipantDataPlugin_getKeyKind();
uint32_t DISCBuiltinTopicParticipantDataPlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData endpointData,
                                                                      int includeEncapsulation,
                                                                      QEXEncapsulationId encapsulationId,
                                                                      uint32_t currentAlignment);
int DISCBuiltinTopicParticipantDataPlugin_serializeKey(PRESTypePluginEndpointData endpointData, const void *sample,
                                                       QEXCdrStream *stream, int serializeEncapsulation,
                                                       QEXEncapsulationId encapsulationId, int serializeKey,
                                                       void *endpointPluginQos);
int DISCBuiltinTopicParticipantDataPlugin_deserializeKey(PRESTypePluginEndpointData endpointData, void **sample,
                                                         int *dropSample, QEXCdrStream *stream,
                                                         int deserializeEncapsulation, int deserializeKey,
                                                         void *endpointPluginQos);
int DISCBuiltinTopicParticipantDataPlugin_instanceToKeyHash(PRESTypePluginEndpointData endpointData,
                                                            PRESTypePluginKeyHash *keyHash, const void *sample);
int DISCBuiltinTopicParticipantDataPlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData,
                                                                    QEXCdrStream *stream,
                                                                    PRESTypePluginKeyHash *keyHash,
                                                                    int deserializeEncapsulation,
                                                                    void *endpointPluginQos);
int DISCBuiltinTopicParticipantDataPlugin_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                    QEXEncapsulationId encapsulationId, const void *sample);
void DISCBuiltinTopicParticipantDataPlugin_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                        QEXEncapsulationId encapsulationId);

// ---------------------------------------------------------------------------------------------
// The parameter list
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicParticipantDataPlugin_serializeParameters(PRESTypePluginEndpointData endpointData,
                                                              const void *sample, QEXCdrStream *stream,
                                                              int serializeEncapsulation,
                                                              QEXEncapsulationId encapsulationId, int serializeSample,
                                                              void *endpointPluginQos);
int DISCBuiltinTopicParticipantDataPlugin_deserializeParameterValue(PRESTypePluginEndpointData endpointData,
                                                                    int *ok, void *sample, QEXCdrStream *stream,
                                                                    uint32_t parameterId, uint32_t length, int flagA,
                                                                    int flagB, void *endpointPluginQos);
// Both getSample and initializeDataEx call this on a parameter record they have just obtained, so
// it may not rely on what the record held before.
void DISCBuiltinTopicParticipantDataPluginSupport_setDefaultParameterValues(void *sample);

// The exact size of the sample's parameter list, sentinel included, encapsulation header excluded.
uint32_t DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleSize(const DISCBuiltinTopicParticipantData *sample);
// The six limits are all int32_t, so the compiler does not notice two that are swapped. Transport
// information comes first here, which is not the order of the fields in the pool structure.
uint32_t DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleMaxSizeWithLimits(
    uint32_t currentAlignment, int includeEncapsulation, int32_t transportInfoListMaxLength, int32_t userDataMaxLength,
    int32_t propertyListMaxLength, int32_t propertyStringMaxLength, int32_t identityTokenLength,
    int32_t permissionsTokenLength);
// Takes the limits in the same order as the function above, but has no includeEncapsulation flag,
// so the limits start one argument earlier.
uint32_t DISCBuiltinTopicParticipantDataPlugin_getParametersMaxSerializedSize(
    uint32_t currentAlignment, int32_t transportInfoListMaxLength, int32_t userDataMaxLength,
    int32_t propertyListMaxLength, int32_t propertyStringMaxLength, int32_t identityTokenLength,
    int32_t permissionsTokenLength);

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
void *DISCBuiltinTopicParticipantDataPluginSupport_createData();
void DISCBuiltinTopicParticipantDataPluginSupport_deleteData(void *sample);
// Does nothing; a sample that owns a heap parameter record needs finalizeDataEx instead.
void DISCBuiltinTopicParticipantDataPluginSupport_finalizeData(DISCBuiltinTopicParticipantData *sample);
// Clears the record and leaves parameter null, without freeing a record that was there. Returns 0
// for a null sample.
int DISCBuiltinTopicParticipantDataPluginSupport_initializeData(DISCBuiltinTopicParticipantData *sample);
// With allocate set it also gives the sample a heap parameter record filled with the defaults;
// with 0 it does no more than initializeData.
int DISCBuiltinTopicParticipantDataPluginSupport_initializeDataEx(DISCBuiltinTopicParticipantData *sample,
                                                                  int allocate);
// Frees the heap record when deleteParameter is set. It must not be used on a sample from
// getSample, whose parameter record belongs to a pool.
void DISCBuiltinTopicParticipantDataPluginSupport_finalizeDataEx(DISCBuiltinTopicParticipantData *sample,
                                                                 int deleteParameter);
int DISCBuiltinTopicParticipantDataPluginSupport_compare(const DISCBuiltinTopicParticipantData *left,
                                                         const DISCBuiltinTopicParticipantData *right);
void DISCBuiltinTopicParticipantDataPluginSupport_printData(const DISCBuiltinTopicParticipantData *sample,
                                                            const char *desc, int indent);

// ---------------------------------------------------------------------------------------------
// The bare parameter-list forms (no encapsulation header)
// ---------------------------------------------------------------------------------------------
// With a null buffer, stores the exact size in *length. littleEndian: 0 big-endian, 1 little.
int DISCBuiltinTopicParticipantDataPlugin_serializeToCdrBufferBigEndian(char *buffer, uint32_t *length,
                                                                        const MIGRtpsGuid *guid,
                                                                        const PRESParticipantParameter *parameter,
                                                                        int littleEndian);
// Reads a big-endian list without endpoint data (so without the pooled fields); the sender is
// unknown, so the vendor-specific values keep their defaults.
int DISCBuiltinTopicParticipantDataPlugin_deserializeFromCdrBufferBigEndian(DISCBuiltinTopicParticipantData *sample,
                                                                            const char *buffer, uint32_t length);

// ---------------------------------------------------------------------------------------------
// Pools
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicParticipantDataPool_initializePools(DISCBuiltinTopicParticipantDataPool *pool,
                                                        const REDAFastBufferPoolProperty *growth);
// Accepts null and a partly built set of pools, and nulls each pointer, so a second call finds
// nothing left to delete.
void DISCBuiltinTopicParticipantDataPool_finalizePools(DISCBuiltinTopicParticipantDataPool *pool);
// Gives every buffer a read attached to the parameter record back to its pool (transport
// information, user data, properties, names, tokens) and clears the pointers and counts.
void DISCBuiltinTopicParticipantDataPool_releaseParameterBuffers(DISCBuiltinTopicParticipantDataPool *pool,
                                                                  PRESParticipantParameter *parameter);
