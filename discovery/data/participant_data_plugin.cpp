// The participant data's type plug-in: the process-wide record, endpoint attach with the limit
// properties and pools, loans and returns of samples, keys, sizes and serialization buffers.
#include <cstring>
#include <mutex>

#include "discovery/data/builtin_plugin.h"
#include "discovery/data/participant_data.h"
#include "discovery/disc_log.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_BUILTIN;

// Covers both the test and the creation in DISCBuiltinTopicParticipantDataPlugin_new, so two
// threads that arrive together get one record between them instead of each building their own.
std::mutex g_recordMutex;
// The one record of the process. Callers receive the address of this variable, which stays valid
// for the life of the process because it has static storage.
PRESTypePlugin *g_record = nullptr;

// A plain cast from the opaque pointer. Callers test the result for null before they use it, as in
// getSample and getSerializedSampleMaxSize.
DISCBuiltinTopicParticipantDataPluginEndpointData *asEndpointData(PRESTypePluginEndpointData p) {
  return DISCBuiltinPlugin_endpointDataOf<DISCBuiltinTopicParticipantDataPluginEndpointData>(p);
}

// Connects every operation of the plug-in to its slot. A slot that is not named here keeps
// whatever the allocation left in it, so an operation added to PRESTypePlugin needs its line here
// as well.
void fillRecord(PRESTypePlugin *r) {
  r->onParticipantAttached = &DISCBuiltinTopicParticipantDataPlugin_onParticipantAttached;
  r->onParticipantDetached = &DISCBuiltinTopicParticipantDataPlugin_onParticipantDetached;
  r->onEndpointAttached = &DISCBuiltinTopicParticipantDataPlugin_onEndpointAttached;
  r->onEndpointDetached = &DISCBuiltinTopicParticipantDataPlugin_onEndpointDetached;
  r->copySampleFnc = &DISCBuiltinTopicParticipantDataPlugin_copySample;
  r->createSampleFnc = &DISCBuiltinTopicParticipantDataPlugin_createSample;
  r->destroySampleFnc = &DISCBuiltinTopicParticipantDataPlugin_destroySample;
  r->instanceToKeyHashFnc = &DISCBuiltinTopicParticipantDataPlugin_instanceToKeyHash;
  r->serializedSampleToKeyHashFnc = &DISCBuiltinTopicParticipantDataPlugin_serializedSampleToKeyHash;
  r->serializeFnc = &DISCBuiltinTopicParticipantDataPlugin_serialize;
  r->deserializeFnc = &DISCBuiltinTopicParticipantDataPlugin_deserialize;
  r->getSampleFnc = &DISCBuiltinTopicParticipantDataPlugin_getSample;
  r->returnSampleFnc = &DISCBuiltinTopicParticipantDataPlugin_returnSample;
  r->getSerializedSampleMaxSizeFnc = &DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleMaxSize;
  r->getKeyKindFnc = &DISCBuiltinTopicParticipantDataPlugin_getKeyKind;
  r->getSerializedKeyMaxSizeFnc = &DISCBuiltinTopicParticipantDataPlugin_getSerializedKeyMaxSize;
  r->serializeKeyFnc = &DISCBuiltinTopicParticipantDataPlugin_serializeKey;
  r->deserializeKeyFnc = &DISCBuiltinTopicParticipantDataPlugin_deserializeKey;
  // The record carries no type code: the sample travels as a parameter list that the functions
  // above write and read by hand, and onParticipantAttached ignores the type code it is given.
  r->typeCode = nullptr;
  r->languageKind = DISC_BUILTIN_TOPIC_LANGUAGE_KIND;
  r->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};
  r->getBufferFnc = &DISCBuiltinTopicParticipantDataPlugin_getBuffer;
  r->returnBufferFnc = &DISCBuiltinTopicParticipantDataPlugin_returnBuffer;
  r->endpointTypeName = "DISCBuiltinTopicParticipant";
}

}  // namespace

// The first call builds the record; later calls return the same address. When the allocation fails
// the result is null and g_record is still null, so the next call tries again.
PRESTypePlugin **DISCBuiltinTopicParticipantDataPlugin_new() {
  std::lock_guard<std::mutex> guard(g_recordMutex);
  if (g_record == nullptr) {
    // The record is allocated and filled through a local pointer, and g_record is set last. The
    // shared pointer therefore does not refer to a record with empty slots.
    PRESTypePlugin *record = nullptr;
    if (QEXOsapiHeap_allocateStructure(&record, "struct PRESTypePlugin") == nullptr) return nullptr;
    fillRecord(record);
    g_record = record;
  }
  return &g_record;
}

void DISCBuiltinTopicParticipantDataPlugin_delete(PRESTypePlugin *plugin) {
  if (plugin != nullptr) QEXOsapiHeap_freeStructure(plugin);
}

// Participant-level state is the default kind; what is special to this type lives in the endpoint
// data.
PRESTypePluginParticipantData DISCBuiltinTopicParticipantDataPlugin_onParticipantAttached(
    void *, const PRESTypePluginParticipantInfo *participantInfo, int, void *, const QEXCdrTypeCode *) {
  return PRESTypePluginDefaultParticipantData_new(participantInfo);
}

void DISCBuiltinTopicParticipantDataPlugin_onParticipantDetached(PRESTypePluginParticipantData participantData) {
  PRESTypePluginDefaultParticipantData_delete(participantData);
}

// ---------------------------------------------------------------------------------------------
// Attach and detach
// ---------------------------------------------------------------------------------------------
PRESTypePluginEndpointData DISCBuiltinTopicParticipantDataPlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo, int, void *) {
  static const char *const METHOD = "DISCBuiltinTopicParticipantDataPlugin_onEndpointAttached";
  // The shared attach does the common work and takes the parts that differ as arguments: the type
  // names, how samples are created and deleted, the detach function, the size function and this
  // lambda, which fills the pool structure. getSerializedSampleMaxSize reads the limits that the
  // lambda stores, so its result means nothing until the lambda has run.
  return DISCBuiltinPlugin_attachEndpoint<DISCBuiltinTopicParticipantDataPluginEndpointData>(
      participantData, endpointInfo, "struct DISCBuiltinTopicParticipantDataPluginEndpointData",
      "struct DISCBuiltinTopicParticipantDataPool", &DISCBuiltinTopicParticipantDataPluginSupport_createData,
      &DISCBuiltinTopicParticipantDataPluginSupport_deleteData, &DISCBuiltinTopicParticipantDataPlugin_onEndpointDetached,
      &DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleMaxSize, [&](DISCBuiltinTopicParticipantDataPool *pool) {
        // All limits are read before any pool is created, because initializePools decides from
        // them which pools exist and how large their buffers are. Moving a limit below that call
        // would size its pool from an unset value.
        pool->propertyListMaxLength =
            DISCBuiltinTopicData_getLimit(endpointInfo, DISC_BUILTIN_PROPERTY_LIST_MAX_LENGTH);
        pool->propertyStringMaxLength =
            DISCBuiltinTopicData_getLimit(endpointInfo, DISC_BUILTIN_PROPERTY_STRING_MAX_LENGTH);
        pool->userDataMaxLength = DISCBuiltinTopicData_getLimit(endpointInfo, DISC_BUILTIN_USER_DATA_MAX_LENGTH);
        pool->transportInfoListMaxLength =
            DISCBuiltinTopicData_getLimit(endpointInfo, DISC_BUILTIN_TRANSPORT_INFO_LIST_MAX_LENGTH);
        pool->identityTokenLength = DISCBuiltinTopicData_getLimit(endpointInfo, DISC_BUILTIN_IDENTITY_TOKEN_LENGTH);
        pool->permissionsTokenLength =
            DISCBuiltinTopicData_getLimit(endpointInfo, DISC_BUILTIN_PERMISSIONS_TOKEN_LENGTH);
        // One growth setting serves all the pools of this endpoint; initializePools doubles it for
        // the names.
        const REDAFastBufferPoolProperty growth = DISCBuiltinTopicData_getPoolProperty(endpointInfo);
        // The serialized bound needs both property limits, so it is computed after them and
        // skipped when no properties are accepted. The result is narrowed to the signed 32-bit
        // field.
        if (pool->propertyListMaxLength > 0) {
          pool->propertyListSerializedMaxLength = static_cast<int32_t>(DISCBuiltin_getPropertyQosPolicyMaxSizeSerialized(
              0, pool->propertyListMaxLength, pool->propertyStringMaxLength));
        }
        // With maxSamples 0 the left side is false, so initializePools is not called and the
        // attach still succeeds. After a failure some pools may already exist; initializePools
        // does not undo them, but finalizePools skips null pointers and can clear a partial set.
        if (endpointInfo->maxSamples != 0 && !DISCBuiltinTopicParticipantDataPool_initializePools(pool, &growth)) {
          DISC_logError(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "buffer pools");
          return false;
        }
        return true;
      });
}

// Passes finalizePools as the step that is special to this type; the shared detach does the rest.
void DISCBuiltinTopicParticipantDataPlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData) {
  DISCBuiltinPlugin_detachEndpoint<DISCBuiltinTopicParticipantDataPluginEndpointData>(
      endpointData, &DISCBuiltinTopicParticipantDataPool_finalizePools);
}

// ---------------------------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------------------------
void *DISCBuiltinTopicParticipantDataPlugin_createSample(PRESTypePluginEndpointData endpointData) {
  return DISCBuiltinPlugin_createSample<DISCBuiltinTopicParticipantDataPluginEndpointData>(endpointData);
}

// Pairs with createSample. Samples from getSample go back through returnSample instead, since
// their parameter record and its buffers belong to the pools.
void DISCBuiltinTopicParticipantDataPlugin_destroySample(PRESTypePluginEndpointData endpointData, void *sample) {
  DISCBuiltinPlugin_destroySample<DISCBuiltinTopicParticipantDataPluginEndpointData>(endpointData, sample);
}

// A loan has two stages: the sample record from the default endpoint data, then a parameter record
// from parameterPool. If the second stage fails, the first is undone, so the caller gets either a
// complete sample or null with nothing left on loan.
void *DISCBuiltinTopicParticipantDataPlugin_getSample(PRESTypePluginEndpointData endpointData, void **handle) {
  static const char *const METHOD = "DISCBuiltinTopicParticipantDataPlugin_getSample";
  DISCBuiltinTopicParticipantDataPluginEndpointData *epd = asEndpointData(endpointData);
  // The handle is required, because without it the sample could not be given back, not even on the
  // failure path below.
  if (epd == nullptr || handle == nullptr) return nullptr;
  auto *sample = static_cast<DISCBuiltinTopicParticipantData *>(
      PRESTypePluginDefaultEndpointData_getSample(epd->defaultEndpointData, handle));
  if (sample == nullptr) {
    DISC_logWarning(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "sample");
    return nullptr;
  }
  // The record may have been lent before. Clearing it removes the previous GUID, the borrowed hash
  // and signature pointers and the old parameter pointer.
  memset(sample, 0, sizeof *sample);
  // parameterPool is null when no pools were created for this endpoint; that is treated like an
  // exhausted pool instead of asking a null pool for a buffer.
  void *parameter = epd->pool->parameterPool != nullptr ? REDAFastBufferPool_getBuffer(epd->pool->parameterPool)
                                                        : nullptr;
  if (parameter == nullptr) {
    DISC_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "parameter");
    // Gives the sample record back with the handle just received; returning null without this
    // would lose the record for the life of the endpoint.
    PRESTypePluginDefaultEndpointData_returnSample(epd->defaultEndpointData, sample, *handle);
    return nullptr;
  }
  // The record must be attached before the defaults are set, because that function receives just
  // the sample and reaches the record through it.
  sample->parameter = static_cast<PRESParticipantParameter *>(parameter);
  // A lent record holds no buffer until a list is read into it.
  DISCBuiltinTopicParticipantDataPluginSupport_setDefaultParameterValues(sample);
  return sample;
}

// Undoes getSample from the inside out: first the buffers that the parameter record points to,
// then the parameter record, then the sample record. Each step needs the pointers held by the next
// one, so the order cannot be turned round.
void DISCBuiltinTopicParticipantDataPlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                        void *handle) {
  DISCBuiltinTopicParticipantDataPluginEndpointData *epd = asEndpointData(endpointData);
  auto *s = static_cast<DISCBuiltinTopicParticipantData *>(sample);
  if (epd == nullptr || s == nullptr) return;
  DISCBuiltinTopicParticipantDataPool *pool = epd->pool;
  // A sample without a parameter record has no pooled buffers either, so just the sample record
  // goes back.
  if (s->parameter != nullptr) {
    // Must come before the parameter record is returned: the pointers to the buffers are stored
    // inside that record, and another loan could overwrite them.
    DISCBuiltinTopicParticipantDataPool_releaseParameterBuffers(pool, s->parameter);
    DISCBuiltinTopicData_returnBuffer(pool->parameterPool, &s->parameter);
  }
  PRESTypePluginDefaultEndpointData_returnSample(epd->defaultEndpointData, sample, handle);
}

// ---------------------------------------------------------------------------------------------
// Keys, sizes and buffers
// ---------------------------------------------------------------------------------------------
PRESTypePluginKeyKind DISCBuiltinTopicParticipantDataPlugin_getKeyKind() { return PRES_TYPEPLUGIN_GUID_KEY; }

// The key is a GUID of fixed size, so neither the endpoint data nor the encapsulation id matters;
// the result depends on whether a header is included and on the alignment.
uint32_t DISCBuiltinTopicParticipantDataPlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData,
                                                                      int includeEncapsulation, QEXEncapsulationId,
                                                                      uint32_t currentAlignment) {
  return DISCBuiltinTopicData_getSerializedKeyMaxSize(includeEncapsulation, currentAlignment);
}

// The hash comes from the sample alone, so the same GUID gives the same hash on every endpoint.
int DISCBuiltinTopicParticipantDataPlugin_instanceToKeyHash(PRESTypePluginEndpointData, PRESTypePluginKeyHash *keyHash,
                                                            const void *sample) {
  return DISCBuiltinTopicData_instanceToKeyHashOf<DISCBuiltinTopicParticipantData>(keyHash, sample);
}

uint32_t DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,
                                                                         int includeEncapsulation, QEXEncapsulationId,
                                                                         uint32_t currentAlignment) {
  DISCBuiltinTopicParticipantDataPluginEndpointData *epd = asEndpointData(endpointData);
  // Without limits no bound can be worked out, and 0 is returned.
  if (epd == nullptr || epd->pool == nullptr) return 0;
  const DISCBuiltinTopicParticipantDataPool *pool = epd->pool;
  // Hands the limits over in the order of the parameter list, not in that of the structure. They
  // share one type, so a swapped pair would compile and give a wrong bound without any error.
  return DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleMaxSizeWithLimits(
      currentAlignment, includeEncapsulation, pool->transportInfoListMaxLength, pool->userDataMaxLength,
      pool->propertyListMaxLength, pool->propertyStringMaxLength, pool->identityTokenLength,
      pool->permissionsTokenLength);
}

// The sample is passed along with the endpoint data, so the shared code can size the buffer for
// this sample.
int DISCBuiltinTopicParticipantDataPlugin_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                    QEXEncapsulationId encapsulationId, const void *sample) {
  return DISCBuiltinPlugin_getBuffer<DISCBuiltinTopicParticipantDataPluginEndpointData>(endpointData, buffer, encapsulationId, sample);
}

void DISCBuiltinTopicParticipantDataPlugin_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                        QEXEncapsulationId encapsulationId) {
  DISCBuiltinPlugin_returnBuffer<DISCBuiltinTopicParticipantDataPluginEndpointData>(endpointData, buffer, encapsulationId);
}

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
void *DISCBuiltinTopicParticipantDataPluginSupport_createData() {
  return DISCBuiltinPlugin_createData<DISCBuiltinTopicParticipantData>("struct DISCBuiltinTopicParticipantData");
}

// Hands over finalizeData, which is empty for this type, so a heap parameter record attached to
// the sample has to be removed with finalizeDataEx before this call.
void DISCBuiltinTopicParticipantDataPluginSupport_deleteData(void *sample) {
  DISCBuiltinPlugin_deleteData<DISCBuiltinTopicParticipantData>(sample, &DISCBuiltinTopicParticipantDataPluginSupport_finalizeData);
}

// Empty on purpose of the split: the basic form owns nothing beyond the struct, and the parameter
// record is handled by the Ex form.
void DISCBuiltinTopicParticipantDataPluginSupport_finalizeData(DISCBuiltinTopicParticipantData *) {}

// Overwrites the whole struct without looking at it, so it is meant for storage that owns nothing
// yet; an attached parameter record would be lost.
int DISCBuiltinTopicParticipantDataPluginSupport_initializeData(DISCBuiltinTopicParticipantData *sample) {
  if (sample == nullptr) return 0;
  memset(sample, 0, sizeof *sample);
  return 1;
}

// Returns 0 for a null sample or a failed allocation. With allocate 0 the sample is ready with a
// null parameter, and the caller supplies a record if it needs one.
int DISCBuiltinTopicParticipantDataPluginSupport_initializeDataEx(DISCBuiltinTopicParticipantData *sample,
                                                                  int allocate) {
  if (!DISCBuiltinTopicParticipantDataPluginSupport_initializeData(sample)) return 0;
  if (!allocate) return 1;
  // When this fails the sample stays cleared, apart from whatever the allocation wrote to the
  // pointer, and the defaults are not applied.
  if (QEXOsapiHeap_allocateStructure(&sample->parameter, "struct PRESParticipantParameter") == nullptr) return 0;
  DISCBuiltinTopicParticipantDataPluginSupport_setDefaultParameterValues(sample);
  return 1;
}

// Does nothing unless deletion is asked for and a record is present, so a caller that supplied its
// own record passes 0 and keeps it.
void DISCBuiltinTopicParticipantDataPluginSupport_finalizeDataEx(DISCBuiltinTopicParticipantData *sample,
                                                                 int deleteParameter) {
  if (sample == nullptr || !deleteParameter || sample->parameter == nullptr) return;
  // Frees the parameter record alone. Buffers it points to, such as user data or names, are not
  // followed.
  QEXOsapiHeap_freeStructure(sample->parameter);
  // Cleared so that a second call finds no record to free.
  sample->parameter = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pools
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicParticipantDataPool_initializePools(DISCBuiltinTopicParticipantDataPool *pool,
                                                        const REDAFastBufferPoolProperty *growth) {
  static const char *const METHOD = "DISCBuiltinTopicParticipantDataPool_initializePools";
  // Nothing has been created at this point, so the early return needs no cleanup.
  if (pool == nullptr || growth == nullptr) return 0;
  // Created whatever the limits are, since each lent sample needs a record. The alignment is that
  // of the struct because the buffer is used as a PRESParticipantParameter in place.
  pool->parameterPool = DISCBuiltinTopicData_createPool(static_cast<int32_t>(sizeof(PRESParticipantParameter)),
                                                        alignof(PRESParticipantParameter), growth,
                                                        "participant parameter data pool", METHOD);
  if (pool->parameterPool == nullptr) return 0;
  // A limit below 1 leaves the pool null instead of creating one with empty buffers. The same rule
  // holds for properties and transport information below.
  if (pool->userDataMaxLength >= 1) {
    pool->userDataPool = DISCBuiltinTopicData_createPool(pool->userDataMaxLength, 1, growth, "user data pool", METHOD);
    if (pool->userDataPool == nullptr) return 0;
  }
  // Every participant may bring a name and a role name.
  const REDAFastBufferPoolProperty names = DISCBuiltinTopicData_getDoublePoolProperty(growth);
  // Names are text, so an alignment of 1 is enough. With 10 parameter records on loan, up to 20 of
  // these buffers can be out at once, one name and one role name for each record.
  pool->participantNamePool = DISCBuiltinTopicData_createPool(static_cast<int32_t>(DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH),
                                                              1, &names, "participant name pool", METHOD);
  if (pool->participantNamePool == nullptr) return 0;
  if (pool->propertyListMaxLength >= 1) {
    // The buffer size covers the list entries and their strings together. It is aligned for
    // PRESProperty because the entries are used in place.
    pool->propertyListPool = DISCBuiltinTopicData_createPool(
        DISCBuiltin_getPropertyQosPolicyBufferSize(pool->propertyListMaxLength, pool->propertyStringMaxLength),
        alignof(PRESProperty), growth, "property list pool", METHOD);
    if (pool->propertyListPool == nullptr) return 0;
  }
  if (pool->transportInfoListMaxLength >= 1) {
    // The product is formed in 64 bits so that it cannot wrap. If an entry took 8 octets, a limit
    // of 300,000,000 would give 2,400,000,000, which is above 0x7FFFFFFF (2,147,483,647); the pool
    // is then requested with size 0 instead of a negative number.
    const uint64_t size = static_cast<uint64_t>(pool->transportInfoListMaxLength) * sizeof(PRESTransportInfo);
    pool->transportInfoPool = DISCBuiltinTopicData_createPool(size > 0x7FFFFFFF ? 0 : static_cast<int32_t>(size), 4,
                                                              growth, "transport info list pool", METHOD);
    if (pool->transportInfoPool == nullptr) return 0;
  }
  // The length acts as a switch here: any value but 0 creates a pool of fixed 512-octet buffers,
  // so a length of 100 and one of 400 lead to the same pool.
  if (pool->identityTokenLength != 0) {
    pool->identityTokenPool = DISCBuiltinTopicData_createPool(DISC_PARTICIPANT_TOKEN_POOL_BUFFER_SIZE, 8, growth,
                                                              "identity token pool", METHOD);
    if (pool->identityTokenPool == nullptr) return 0;
  }
  // Identity and permissions tokens have separate pools, so either kind can be switched off by its
  // own limit.
  if (pool->permissionsTokenLength != 0) {
    pool->permissionsTokenPool = DISCBuiltinTopicData_createPool(DISC_PARTICIPANT_TOKEN_POOL_BUFFER_SIZE, 8, growth,
                                                                 "permissions token pool", METHOD);
    if (pool->permissionsTokenPool == nullptr) return 0;
  }
  // Pools that were skipped because of their limit count as success; their pointers stay as they
  // were.
  return 1;
}

// Both arguments must be non-null. Each buffer is handed to the pool that initializePools created
// for that field, so a field moved to another pool has to be changed in both places.
void DISCBuiltinTopicParticipantDataPool_releaseParameterBuffers(DISCBuiltinTopicParticipantDataPool *pool,
                                                                  PRESParticipantParameter *p) {
  DISCBuiltinTopicData_returnBuffer(pool->transportInfoPool, &p->transportInfo._buffer);
  // The counts are cleared together with the buffer, or a later reader of the record would see a
  // length with nothing behind it.
  p->transportInfo._length = p->transportInfo._maximum = 0;
  DISCBuiltinTopicData_returnBuffer(pool->userDataPool, &p->userData._buffer);
  p->userData._length = p->userData._maximum = 0;
  DISCBuiltinTopicData_returnBuffer(pool->propertyListPool, &p->properties._buffer);
  // Clears the complete property policy, not just the pointer and the count, so no other member of
  // it survives into the next read.
  memset(&p->properties, 0, sizeof p->properties);
  // The name and the role name are two separate buffers of the same pool, so each needs its own
  // return.
  DISCBuiltinTopicData_returnBuffer(pool->participantNamePool, &p->participantName.name);
  DISCBuiltinTopicData_returnBuffer(pool->participantNamePool, &p->participantName.roleName);
  // A token is a data holder, so it is released by the holder's own function, which gets the pool
  // its storage came from.
  DISCBuiltin_deleteDataHolder(pool->identityTokenPool, &p->identityToken);
  DISCBuiltin_deleteDataHolder(pool->permissionsTokenPool, &p->permissionsToken);
}

void DISCBuiltinTopicParticipantDataPool_finalizePools(DISCBuiltinTopicParticipantDataPool *pool) {
  if (pool == nullptr) return;
  // The array holds the addresses of the pool fields, not their values, so that the loop can null
  // the fields themselves. A pool added to the structure must be listed here to be deleted.
  REDAFastBufferPool **pools[] = {&pool->parameterPool,     &pool->userDataPool,       &pool->propertyListPool,
                                  &pool->participantNamePool, &pool->transportInfoPool, &pool->identityTokenPool,
                                  &pool->permissionsTokenPool};
  for (REDAFastBufferPool **p : pools) {
    // Pools are null when their limit was zero, or when initializePools stopped before reaching
    // them.
    if (*p != nullptr) REDAFastBufferPool_delete(*p);
    *p = nullptr;
  }
}
