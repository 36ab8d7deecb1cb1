// The publication data's type plug-in: the process-wide record, endpoint attach with the limit
// properties and pools, loans and returns, sizes and serialization buffers.
#include <cstring>
#include <mutex>

#include "discovery/data/builtin_endpoint_plugin.h"
#include "discovery/data/builtin_plugin.h"
#include "discovery/data/publication_data.h"
#include "discovery/disc_log.h"
#include "platform/heap.h"

namespace {

// Ties the publication type to the middleware through one process-wide table of function pointers
// and a set of pools for each endpoint. The attach reads the limits, then creates pools sized from
// them; the detach passes deletePools to the shared teardown. Between the two, samples are lent
// with defaults in place and returned with their buffers, and the maximum size is computed from
// the same limits. The shared templates do the general work, while the functions here supply the
// publication's types, names and callbacks.
std::mutex g_recordMutex;
// Starts as null and is passed by address so that the helper in
// DISCBuiltinTopicPublicationDataPlugin_new can work on it; that access happens with g_recordMutex
// held.
PRESTypePlugin *g_record = nullptr;

DISCBuiltinTopicPublicationDataPluginEndpointData *asEndpointData(PRESTypePluginEndpointData p) {
  return DISCBuiltinPlugin_endpointDataOf<DISCBuiltinTopicPublicationDataPluginEndpointData>(p);
}

// The callback that newRecord uses to complete a record. An operation added to the plug-in has to
// be entered here, since the middleware reaches these functions through the table and not by name.
void fillRecord(PRESTypePlugin *r) {
  r->onParticipantAttached = &DISCBuiltinTopicPublicationDataPlugin_onParticipantAttached;
  r->onParticipantDetached = &DISCBuiltinTopicPublicationDataPlugin_onParticipantDetached;
  r->onEndpointAttached = &DISCBuiltinTopicPublicationDataPlugin_onEndpointAttached;
  r->onEndpointDetached = &DISCBuiltinTopicPublicationDataPlugin_onEndpointDetached;
  r->copySampleFnc = &DISCBuiltinTopicPublicationDataPlugin_copySample;
  r->createSampleFnc = &DISCBuiltinTopicPublicationDataPlugin_createSample;
  r->destroySampleFnc = &DISCBuiltinTopicPublicationDataPlugin_destroySample;
  r->instanceToKeyHashFnc = &DISCBuiltinTopicPublicationDataPlugin_instanceToKeyHash;
  r->serializedSampleToKeyHashFnc = &DISCBuiltinTopicPublicationDataPlugin_serializedSampleToKeyHash;
  r->serializeFnc = &DISCBuiltinTopicPublicationDataPlugin_serialize;
  r->deserializeFnc = &DISCBuiltinTopicPublicationDataPlugin_deserialize;
  r->getSampleFnc = &DISCBuiltinTopicPublicationDataPool_getSample;
  r->returnSampleFnc = &DISCBuiltinTopicPublicationDataPlugin_returnSample;
  r->getSerializedSampleMaxSizeFnc = &DISCBuiltinTopicPublicationDataPlugin_getSerializedSampleMaxSize;
  r->getKeyKindFnc = &DISCBuiltinTopicPublicationDataPlugin_getKeyKind;
  r->getSerializedKeyMaxSizeFnc = &DISCBuiltinTopicPublicationDataPlugin_getSerializedKeyMaxSize;
  r->serializeKeyFnc = &DISCBuiltinTopicPublicationDataPlugin_serializeKey;
  r->deserializeKeyFnc = &DISCBuiltinTopicPublicationDataPlugin_deserializeKey;
  // The record carries no type code: samples travel as a parameter list written by this plug-in's
  // own functions.
  r->typeCode = nullptr;
  r->languageKind = DISC_BUILTIN_TOPIC_LANGUAGE_KIND;
  r->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};
  r->getBufferFnc = &DISCBuiltinTopicPublicationDataPlugin_getBuffer;
  r->returnBufferFnc = &DISCBuiltinTopicPublicationDataPlugin_returnBuffer;
  r->endpointTypeName = "DISCBuiltinTopicPublication";
}

// Collects the addresses of the pool pointers rather than their values, so the helper can reach
// the fields themselves. A pool added to the structure must also be added to this array, or it
// would outlive its endpoint.
void deletePools(DISCBuiltinTopicPublicationDataPool *pool) {
  REDAFastBufferPool **pools[] = {&pool->parameterPool, &pool->topicNamePool,     &pool->typeNamePool,
                                  &pool->userDataPool,  &pool->groupDataPool,     &pool->topicDataPool,
                                  &pool->partitionPool, &pool->typeCodePool,      &pool->propertyPool,
                                  &pool->locatorFilterPool, &pool->publicationNamePool};
  // The element count follows from the array, so it stays right when an entry is added; at present
  // it comes to 11.
  DISCBuiltinEndpointPlugin_deletePools(pools, sizeof pools / sizeof pools[0], &pool->typeObjectFactory);
}

}  // namespace

PRESTypePlugin **DISCBuiltinTopicPublicationDataPlugin_new() {
  // Held across the whole call, so two threads asking for the first record at once cannot both
  // find g_record null and build one each.
  std::lock_guard<std::mutex> guard(g_recordMutex);
  return DISCBuiltinEndpointPlugin_newRecord(&g_record, &fillRecord);
}

void DISCBuiltinTopicPublicationDataPlugin_delete(PRESTypePlugin *plugin) {
  // A null plug-in is accepted and ignored.
  if (plugin != nullptr) QEXOsapiHeap_freeStructure(plugin);
}

// Only participantInfo is used. The participant needs nothing specific to publications, so the
// default data is enough, and onParticipantDetached deletes it with the matching default function.
PRESTypePluginParticipantData DISCBuiltinTopicPublicationDataPlugin_onParticipantAttached(
    void *, const PRESTypePluginParticipantInfo *participantInfo, int, void *, const QEXCdrTypeCode *) {
  return PRESTypePluginDefaultParticipantData_new(participantInfo);
}

void DISCBuiltinTopicPublicationDataPlugin_onParticipantDetached(PRESTypePluginParticipantData participantData) {
  PRESTypePluginDefaultParticipantData_delete(participantData);
}

// Hands the shared attach what differs for publications: the type names, the sample factory and
// its counterpart, the detach function, the size function and a callback that prepares the pools.
// That callback captures by reference and so may run only during this call.
PRESTypePluginEndpointData DISCBuiltinTopicPublicationDataPlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *info, int, void *) {
  static const char *const METHOD = "DISCBuiltinTopicPublicationDataPlugin_onEndpointAttached";
  return DISCBuiltinPlugin_attachEndpoint<DISCBuiltinTopicPublicationDataPluginEndpointData>(
      participantData, info, "struct DISCBuiltinTopicPublicationDataPluginEndpointData",
      "struct DISCBuiltinTopicPublicationDataPool", &DISCBuiltinTopicPublicationDataPluginSupport_createData,
      &DISCBuiltinTopicPublicationDataPluginSupport_deleteData, &DISCBuiltinTopicPublicationDataPlugin_onEndpointDetached,
      &DISCBuiltinTopicPublicationDataPlugin_getSerializedSampleMaxSize,
      [&](DISCBuiltinTopicPublicationDataPool *p) {
        // The limits come first because the locator filter request and createMemberPools below are
        // sized from fields of the same structure.
        DISCBuiltinEndpointPlugin_readCommonLimits(p, info);
        p->locatorFilterSeqMaxLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_LOCATOR_FILTER_SEQ_MAX_LENGTH);
        p->locatorFilterExpMaxLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_LOCATOR_FILTER_EXP_MAX_LENGTH);
        // Describes the one pool whose element type is particular to publications: where to store
        // it, buffer size, alignment, label, and whether it is wanted. With a sequence limit of 0
        // the last entry is false; from 1 upwards it is true.
        const DISCBuiltinEndpointPlugin_PoolRequest locatorFilter = {
            &p->locatorFilterPool,
            DISCBuiltin_getLocatorFilterQosPropertyBufferSize(p->locatorFilterSeqMaxLength, p->locatorFilterExpMaxLength),
            alignof(PRESLocatorFilterProperty), "locatorFilter pool", p->locatorFilterSeqMaxLength >= 1};
        // Creates the pools for the parameter record and its members and passes the outcome back
        // to the attach. The template argument decides how large a parameter record is.
        return DISCBuiltinEndpointPlugin_createMemberPools<PRESPsPublicationParameter>(
            p, info, "publication parameter pool", locatorFilter, &p->publicationNamePool, "publication name pool",
            METHOD);
      });
}

// Also handed to the attach above, so deletePools should be able to cope with a set that has not
// been filled completely.
void DISCBuiltinTopicPublicationDataPlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData) {
  DISCBuiltinPlugin_detachEndpoint<DISCBuiltinTopicPublicationDataPluginEndpointData>(endpointData, &deletePools);
}

void *DISCBuiltinTopicPublicationDataPlugin_createSample(PRESTypePluginEndpointData endpointData) {
  return DISCBuiltinPlugin_createSample<DISCBuiltinTopicPublicationDataPluginEndpointData>(endpointData);
}

void DISCBuiltinTopicPublicationDataPlugin_destroySample(PRESTypePluginEndpointData endpointData, void *sample) {
  DISCBuiltinPlugin_destroySample<DISCBuiltinTopicPublicationDataPluginEndpointData>(endpointData, sample);
}

// Turns a pooled record into a fresh sample in two layers: first the general defaults, then the
// values particular to a loan. The order matters, because the defaults run afterwards would
// overwrite the second layer.
void *DISCBuiltinTopicPublicationDataPool_getSample(PRESTypePluginEndpointData endpointData, void **handle) {
  static const char *const METHOD = "DISCBuiltinTopicPublicationDataPool_getSample";
  DISCBuiltinTopicPublicationDataPluginEndpointData *epd = asEndpointData(endpointData);
  // Without a handle the caller could not return the loan later, so nothing is lent.
  if (epd == nullptr || handle == nullptr) return nullptr;
  auto *sample = DISCBuiltinEndpointPlugin_lendSample<DISCBuiltinTopicPublicationData>(epd, handle, METHOD);
  if (sample == nullptr) return nullptr;
  // The pool initializer: the defaults with an unknown sender and best-effort reliability.
  DISCBuiltinTopicPublicationDataPluginSupport_setDefaultParameterValues(sample);
  // From here on the code relies on the lent sample having a parameter record with a topic buffer
  // attached, since it writes to both.
  PRESPsPublicationParameter *p = sample->parameter;
  // Cleared explicitly so that a loan starts with a zero type id whatever the defaults leave in
  // that field.
  memset(p->typeId, 0, sizeof p->typeId);
  memset(&p->locatorFilterQosProperty, 0, sizeof p->locatorFilterQosProperty);
  memset(&p->topicQueryPublicationProperty, 0, sizeof p->topicQueryPublicationProperty);
  p->vendorId = 0;
  p->reliabilityQosPolicy.kind = PRES_BEST_EFFORT_RELIABILITY_QOS;
  // Ending the string at its first character is enough to empty the name; the buffer itself stays
  // with the record.
  p->topic[0] = 0;
  return sample;
}

// Gives back a loan of getSample. The callback returns the member buffers to the pools of the
// endpoint named here, so lending and returning have to use the same endpoint data. Null endpoint
// data or a null sample makes the call do nothing.
void DISCBuiltinTopicPublicationDataPlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                        void *handle) {
  DISCBuiltinTopicPublicationDataPluginEndpointData *epd = asEndpointData(endpointData);
  auto *s = static_cast<DISCBuiltinTopicPublicationData *>(sample);
  if (epd == nullptr || s == nullptr) return;
  DISCBuiltinEndpointPlugin_returnSample(epd, s, handle, [&](DISCBuiltinTopicPublicationData *loaned) {
    DISCBuiltinTopicPublicationDataPool_releaseParameterBuffers(epd->pool, loaned);
  });
}

PRESTypePluginKeyKind DISCBuiltinTopicPublicationDataPlugin_getKeyKind() { return PRES_TYPEPLUGIN_GUID_KEY; }

uint32_t DISCBuiltinTopicPublicationDataPlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData,
                                                                       int includeEncapsulation, QEXEncapsulationId,
                                                                       uint32_t currentAlignment) {
  return DISCBuiltinTopicData_getSerializedKeyMaxSize(includeEncapsulation, currentAlignment);
}

// Walks through the parameters at their largest, moving a running position forward instead of
// adding plain sizes, so that the padding before each one is counted. The serializer and this sum
// must be kept in step: a parameter added to the list without a size here could overrun a buffer
// sized by this result.
uint32_t DISCBuiltinTopicPublicationDataPlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,
                                                                          int includeEncapsulation,
                                                                          QEXEncapsulationId,
                                                                          uint32_t currentAlignment) {
  DISCBuiltinTopicPublicationDataPluginEndpointData *epd = asEndpointData(endpointData);
  // Without the pool set the limits are unknown, so 0 is reported.
  if (epd == nullptr || epd->pool == nullptr) return 0;
  const DISCBuiltinTopicPublicationDataPool *p = epd->pool;
  // The position starts at the caller's alignment plus 4 bytes for the encapsulation header. With
  // an alignment of 8 and the header included it starts at 12. The 64-bit type leaves room for
  // sums of large limits.
  uint64_t at = currentAlignment + (includeEncapsulation ? 4 : 0);
  DISCBuiltinEndpointPlugin_addCommonMaxSizes(&at, p->userDataMaxLength, p->groupDataMaxLength, p->topicDataMaxLength,
                                              p->maxPartitions, p->partitionMaxLength, p->typeCodeMaxLength,
                                              p->typeObjectMaxSerializedLength, p->propertyListMaxLength,
                                              p->propertyStringMaxLength);
  // The filter is measured on its own from position 0; addParameter then places that size at the
  // running position.
  DISCBuiltinEndpointData_addParameter(&at, DISCBuiltin_getLocatorFilterQosPropertyMaxSizeSerialized(
                                                 0, p->locatorFilterSeqMaxLength, p->locatorFilterExpMaxLength));
  // Expects acknowledgments, send queue size, strength, persistence, durability service, lifespan,
  // largest sample, group virtual GUID, topic queries.
  const uint32_t values[] = {1, 4, 4, 8, 28, 8, 4, 16, 8};
  // The nine values come to 81 bytes by themselves; addParameter accounts for what each one needs
  // as a parameter on top of that.
  for (uint32_t v : values) DISCBuiltinEndpointData_addParameter(&at, v);
  // The list is closed by a parameter that consists of a header alone, so a header size is added
  // and no value.
  at += PRESTypePlugin_getParameterHeaderSerializedSize(static_cast<uint32_t>(at));
  // Taking the start off again leaves the sample's own length, including the encapsulation header
  // if it was asked for.
  uint64_t size = at - currentAlignment;
  // Keeps the result within a signed 32-bit integer: a sum of 0x90000000 is reported as
  // 0x7FFFFFFF, while 5000 passes unchanged.
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

int DISCBuiltinTopicPublicationDataPlugin_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                     QEXEncapsulationId encapsulationId, const void *sample) {
  return DISCBuiltinPlugin_getBuffer<DISCBuiltinTopicPublicationDataPluginEndpointData>(endpointData, buffer, encapsulationId, sample);
}

void DISCBuiltinTopicPublicationDataPlugin_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                         QEXEncapsulationId encapsulationId) {
  DISCBuiltinPlugin_returnBuffer<DISCBuiltinTopicPublicationDataPluginEndpointData>(endpointData, buffer, encapsulationId);
}
