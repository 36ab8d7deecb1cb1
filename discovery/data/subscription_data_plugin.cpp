// The subscription data's type plug-in: the process-wide record, endpoint attach with the limit
// properties and pools, loans and returns, sizes and serialization buffers.
#include <cstring>
#include <mutex>

#include "discovery/data/builtin_endpoint_plugin.h"
#include "discovery/data/builtin_plugin.h"
#include "discovery/data/subscription_data.h"
#include "discovery/disc_log.h"
#include "platform/heap.h"

namespace {

// Held while _new passes g_record to newRecord, so threads that call _new at the same time go
// through it one after the other.
std::mutex g_recordMutex;
// Starts null. newRecord receives the address of this pointer, not its value, so it can store the
// record here for the whole process.
PRESTypePlugin *g_record = nullptr;

// Turns the opaque handle back into this plug-in's own endpoint type. The callers below test the
// result for null before they use it.
DISCBuiltinTopicSubscriptionDataPluginEndpointData *asEndpointData(PRESTypePluginEndpointData p) {
  return DISCBuiltinPlugin_endpointDataOf<DISCBuiltinTopicSubscriptionDataPluginEndpointData>(p);
}

// Fills the table through which the presentation layer reaches this type. The order of use follows
// from the handles: participant data comes first, onEndpointAttached needs it, and the sample,
// size and buffer callbacks take the endpoint data which that call returns.
void fillRecord(PRESTypePlugin *r) {
  r->onParticipantAttached = &DISCBuiltinTopicSubscriptionDataPlugin_onParticipantAttached;
  r->onParticipantDetached = &DISCBuiltinTopicSubscriptionDataPlugin_onParticipantDetached;
  r->onEndpointAttached = &DISCBuiltinTopicSubscriptionDataPlugin_onEndpointAttached;
  r->onEndpointDetached = &DISCBuiltinTopicSubscriptionDataPlugin_onEndpointDetached;
  r->copySampleFnc = &DISCBuiltinTopicSubscriptionDataPlugin_copySample;
  r->createSampleFnc = &DISCBuiltinTopicSubscriptionDataPlugin_createSample;
  r->destroySampleFnc = &DISCBuiltinTopicSubscriptionDataPlugin_destroySample;
  r->instanceToKeyHashFnc = &DISCBuiltinTopicSubscriptionDataPlugin_instanceToKeyHash;
  r->serializedSampleToKeyHashFnc = &DISCBuiltinTopicSubscriptionDataPlugin_serializedSampleToKeyHash;
  r->serializeFnc = &DISCBuiltinTopicSubscriptionDataPlugin_serialize;
  r->deserializeFnc = &DISCBuiltinTopicSubscriptionDataPlugin_deserialize;
  // Forms a pair with returnSampleFnc below: what this one lends, with its handle, must go back
  // through the other.
  r->getSampleFnc = &DISCBuiltinTopicSubscriptionDataPool_getSample;
  r->returnSampleFnc = &DISCBuiltinTopicSubscriptionDataPlugin_returnSample;
  r->getSerializedSampleMaxSizeFnc = &DISCBuiltinTopicSubscriptionDataPlugin_getSerializedSampleMaxSize;
  r->getKeyKindFnc = &DISCBuiltinTopicSubscriptionDataPlugin_getKeyKind;
  r->getSerializedKeyMaxSizeFnc = &DISCBuiltinTopicSubscriptionDataPlugin_getSerializedKeyMaxSize;
  r->serializeKeyFnc = &DISCBuiltinTopicSubscriptionDataPlugin_serializeKey;
  r->deserializeKeyFnc = &DISCBuiltinTopicSubscriptionDataPlugin_deserializeKey;
  r->typeCode = nullptr;
  r->languageKind = DISC_BUILTIN_TOPIC_LANGUAGE_KIND;
  r->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};
  r->getBufferFnc = &DISCBuiltinTopicSubscriptionDataPlugin_getBuffer;
  r->returnBufferFnc = &DISCBuiltinTopicSubscriptionDataPlugin_returnBuffer;
  r->endpointTypeName = "DISCBuiltinTopicSubscription";
}

// Releases what an endpoint's pool structure owns. A pool added to that structure and created at
// attach must also be listed here, or detach will not release it.
void deletePools(DISCBuiltinTopicSubscriptionDataPool *pool) {
  REDAFastBufferPool **pools[] = {&pool->parameterPool, &pool->topicNamePool,     &pool->typeNamePool,
                                  &pool->userDataPool,  &pool->groupDataPool,     &pool->topicDataPool,
                                  &pool->partitionPool, &pool->contentFilterPool, &pool->typeCodePool,
                                  &pool->propertyPool,  &pool->subscriptionNamePool};
  // The count comes from the array itself, now 11 entries, so it follows when the list changes.
  // The type object factory is passed as its own argument because it is not in the list of fast
  // buffer pools.
  DISCBuiltinEndpointPlugin_deletePools(pools, sizeof pools / sizeof pools[0], &pool->typeObjectFactory);
}

}  // namespace

// Returns a pointer to the record pointer, so a caller dereferences it once to get the plug-in,
// while _delete takes the plug-in pointer itself.
PRESTypePlugin **DISCBuiltinTopicSubscriptionDataPlugin_new() {
  std::lock_guard<std::mutex> guard(g_recordMutex);
  return DISCBuiltinEndpointPlugin_newRecord(&g_record, &fillRecord);
}

void DISCBuiltinTopicSubscriptionDataPlugin_delete(PRESTypePlugin *plugin) {
  if (plugin != nullptr) QEXOsapiHeap_freeStructure(plugin);
}

// Only the participant info is used; the other arguments are ignored. The result must be given to
// onParticipantDetached in the end.
PRESTypePluginParticipantData DISCBuiltinTopicSubscriptionDataPlugin_onParticipantAttached(
    void *, const PRESTypePluginParticipantInfo *participantInfo, int, void *, const QEXCdrTypeCode *) {
  return PRESTypePluginDefaultParticipantData_new(participantInfo);
}

void DISCBuiltinTopicSubscriptionDataPlugin_onParticipantDetached(PRESTypePluginParticipantData participantData) {
  PRESTypePluginDefaultParticipantData_delete(participantData);
}

// Hands the shared attach template what is special to subscriptions: the sample constructor and
// destructor, the detach and size functions, and a lambda that fills the pool structure. The size
// function reads limits which the lambda stores, so its result is meaningful only once the lambda
// has run. The lambda captures info by reference and so must run before this call returns.
PRESTypePluginEndpointData DISCBuiltinTopicSubscriptionDataPlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *info, int, void *) {
  static const char *const METHOD = "DISCBuiltinTopicSubscriptionDataPlugin_onEndpointAttached";
  return DISCBuiltinPlugin_attachEndpoint<DISCBuiltinTopicSubscriptionDataPluginEndpointData>(
      participantData, info, "struct DISCBuiltinTopicSubscriptionDataPluginEndpointData",
      "struct DISCBuiltinTopicSubscriptionDataPool", &DISCBuiltinTopicSubscriptionDataPluginSupport_createData,
      &DISCBuiltinTopicSubscriptionDataPluginSupport_deleteData, &DISCBuiltinTopicSubscriptionDataPlugin_onEndpointDetached,
      &DISCBuiltinTopicSubscriptionDataPlugin_getSerializedSampleMaxSize,
      [&](DISCBuiltinTopicSubscriptionDataPool *p) {
        // The limits have to be read before any pool is requested, because the pool sizes come
        // from them.
        DISCBuiltinEndpointPlugin_readCommonLimits(p, info);
        // Kept in the pool structure because getSerializedSampleMaxSize needs the same limit again
        // long after info is gone.
        p->contentFilterPropertyMaxLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_CFT_PROPERTY_MAX_LENGTH);
        // The last field is true for a limit of 256 and false for a limit of 0, so a zero size
        // goes out together with a false flag.
        const DISCBuiltinEndpointPlugin_PoolRequest contentFilter = {
            &p->contentFilterPool, p->contentFilterPropertyMaxLength, 1, "content filter property pool",
            p->contentFilterPropertyMaxLength >= 1};
        return DISCBuiltinEndpointPlugin_createMemberPools<PRESPsSubscriptionParameter>(
            p, info, "subscription parameter pool", contentFilter, &p->subscriptionNamePool, "subscription name pool",
            METHOD);
      });
}

// returnSample reaches the buffers through the endpoint's pool, so samples on loan must be
// returned before this call.
void DISCBuiltinTopicSubscriptionDataPlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData) {
  DISCBuiltinPlugin_detachEndpoint<DISCBuiltinTopicSubscriptionDataPluginEndpointData>(endpointData, &deletePools);
}

// Gives out no loan handle, unlike getSample, so the sample goes back through destroySample and
// not returnSample.
void *DISCBuiltinTopicSubscriptionDataPlugin_createSample(PRESTypePluginEndpointData endpointData) {
  return DISCBuiltinPlugin_createSample<DISCBuiltinTopicSubscriptionDataPluginEndpointData>(endpointData);
}

void DISCBuiltinTopicSubscriptionDataPlugin_destroySample(PRESTypePluginEndpointData endpointData, void *sample) {
  DISCBuiltinPlugin_destroySample<DISCBuiltinTopicSubscriptionDataPluginEndpointData>(endpointData, sample);
}

// Lends a sample and resets it, since its memory may have served an earlier loan. Returns null
// when the endpoint data or handle is null or when nothing can be lent; the caller must keep the
// handle for returnSample.
void *DISCBuiltinTopicSubscriptionDataPool_getSample(PRESTypePluginEndpointData endpointData, void **handle) {
  static const char *const METHOD = "DISCBuiltinTopicSubscriptionDataPool_getSample";
  DISCBuiltinTopicSubscriptionDataPluginEndpointData *epd = asEndpointData(endpointData);
  if (epd == nullptr || handle == nullptr) return nullptr;
  auto *sample = DISCBuiltinEndpointPlugin_lendSample<DISCBuiltinTopicSubscriptionData>(epd, handle, METHOD);
  if (sample == nullptr) return nullptr;
  // The pool initializer: the defaults with an unknown sender and no virtual heartbeats.
  DISCBuiltinTopicSubscriptionDataPluginSupport_setDefaultParameterValues(sample);
  // These assignments must follow the default setter, because they override what it put in the
  // same fields.
  PRESPsSubscriptionParameter *p = sample->parameter;
  memset(p->typeId, 0, sizeof p->typeId);
  p->_propertyChangeEpoch = 0;
  p->vendorId = 0;
  p->expectsVirtualHB = 0;
  p->typeConsistency.kind = 1;
  // Ends the name at its first byte so that it reads as empty; the bytes behind it are not cleared
  // here.
  p->topic[0] = 0;
  return sample;
}

// Does nothing for null endpoint data or a null sample. The handle must be the one getSample gave
// with this sample.
void DISCBuiltinTopicSubscriptionDataPlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                         void *handle) {
  DISCBuiltinTopicSubscriptionDataPluginEndpointData *epd = asEndpointData(endpointData);
  auto *s = static_cast<DISCBuiltinTopicSubscriptionData *>(sample);
  if (epd == nullptr || s == nullptr) return;
  // The lambda supplies the step that depends on the type: giving the variable-size buffers of the
  // parameter back to this endpoint's pools.
  DISCBuiltinEndpointPlugin_returnSample(epd, s, handle, [&](DISCBuiltinTopicSubscriptionData *loaned) {
    DISCBuiltinTopicSubscriptionDataPool_releaseParameterBuffers(epd->pool, loaned);
  });
}

PRESTypePluginKeyKind DISCBuiltinTopicSubscriptionDataPlugin_getKeyKind() { return PRES_TYPEPLUGIN_GUID_KEY; }

// The endpoint data is unused: the key's size depends on the header flag and the alignment alone,
// not on configured limits.
uint32_t DISCBuiltinTopicSubscriptionDataPlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData,
                                                                       int includeEncapsulation, QEXEncapsulationId,
                                                                       uint32_t currentAlignment) {
  return DISCBuiltinTopicData_getSerializedKeyMaxSize(includeEncapsulation, currentAlignment);
}

// Computes an upper bound by walking a position through the largest parameter list the attached
// limits allow. Returns 0 when there is no endpoint or pool.
uint32_t DISCBuiltinTopicSubscriptionDataPlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,
                                                                          int includeEncapsulation,
                                                                          QEXEncapsulationId,
                                                                          uint32_t currentAlignment) {
  DISCBuiltinTopicSubscriptionDataPluginEndpointData *epd = asEndpointData(endpointData);
  if (epd == nullptr || epd->pool == nullptr) return 0;
  const DISCBuiltinTopicSubscriptionDataPool *p = epd->pool;
  // The position starts at the caller's offset so that padding comes out right. With an offset of
  // 8 and encapsulation it starts at 12, and subtracting 8 at the end leaves the 4 header bytes
  // counted. It is 64 bits wide so that large limits can add up beyond 32 bits.
  uint64_t at = currentAlignment + (includeEncapsulation ? 4 : 0);
  DISCBuiltinEndpointPlugin_addCommonMaxSizes(&at, p->userDataMaxLength, p->groupDataMaxLength, p->topicDataMaxLength,
                                              p->maxPartitions, p->partitionMaxLength, p->typeCodeMaxLength,
                                              p->typeObjectMaxSerializedLength, p->propertyListMaxLength,
                                              p->propertyStringMaxLength);
  // A locator takes a parameter of its own, so the cost is added once for each slot. Both forms
  // are counted, which keeps the bound valid whichever of them is written.
  for (int i = 0; i < PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE; ++i) {
    DISCBuiltinEndpointData_addParameter(&at, MIGRtps_getLocatorMaxSizeSerialized(0));
    DISCBuiltinEndpointData_addParameter(&at, MIGRtps_getLocatorWithEncapsulationsMaxSizeSerialized(0));
  }
  for (int i = 0; i < PRES_LOCATOR_LIST_MAX_SIZE; ++i) {
    DISCBuiltinEndpointData_addParameter(&at, MIGRtps_getLocatorWithEncapsulationsMaxSizeSerialized(0));
  }
  DISCBuiltinEndpointData_addParameter(
      &at, DISCBuiltin_getContentFilterPropertyMaxSizeSerialized(0, p->contentFilterPropertyMaxLength));
  // recvQueueSize, time-based filter, direct communication, access scope, expects virtual
  // heartbeats, type consistency, property change epoch.
  const uint32_t values[] = {4, 8, 1, 4, 1, 2, 8};
  for (uint32_t v : values) DISCBuiltinEndpointData_addParameter(&at, v);
  // Room for the header that closes the parameter list. Its size is asked for at the final
  // position, so this has to come last.
  at += PRESTypePlugin_getParameterHeaderSerializedSize(static_cast<uint32_t>(at));
  uint64_t size = at - currentAlignment;
  // Capped at the largest signed 32-bit value: a sum of 3000000000 is reported as 2147483647.
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

// A buffer obtained here goes back through returnBuffer with the same endpoint data.
int DISCBuiltinTopicSubscriptionDataPlugin_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                     QEXEncapsulationId encapsulationId, const void *sample) {
  return DISCBuiltinPlugin_getBuffer<DISCBuiltinTopicSubscriptionDataPluginEndpointData>(endpointData, buffer, encapsulationId, sample);
}

void DISCBuiltinTopicSubscriptionDataPlugin_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                         QEXEncapsulationId encapsulationId) {
  DISCBuiltinPlugin_returnBuffer<DISCBuiltinTopicSubscriptionDataPluginEndpointData>(endpointData, buffer, encapsulationId);
}
