/*
 * Builds and takes apart what the publication and subscription plug-ins share, working on slots
 * and pools that the caller owns. Attach code passes tables of pool requests and the TypeObject
 * limits; creation stops at the first failure and leaves the earlier pools in their slots, where
 * the deletion function finds them by their non-null pointers. A loan then takes a zeroed sample,
 * followed by a parameter record with two name buffers, and undoes its own partial takes. The size
 * function walks a running offset through the largest parameters, so its limits must be those the
 * pools were made from.
 */
#include "discovery/data/builtin_endpoint_plugin.h"

#include <cstring>

#include "discovery/disc_log.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DISCLog_SUBMODULE_BUILTIN;
}  // namespace

// Returns the slot itself, so a caller sees the same address on each successful call. A failed
// allocation leaves *slot null, and the next call tries again.
PRESTypePlugin **DISCBuiltinEndpointPlugin_newRecord(PRESTypePlugin **slot, void (*fill)(PRESTypePlugin *record)) {
  if (*slot == nullptr) {
    PRESTypePlugin *record = nullptr;
    if (QEXOsapiHeap_allocateStructure(&record, "struct PRESTypePlugin") == nullptr) return nullptr;
    // The record is filled before its address goes into the slot, so the slot does not point at a
    // half-filled record.
    fill(record);
    *slot = record;
  }
  return slot;
}

// A failure returns 0 without deleting the pools made before it. Those stay in their slots for
// DISCBuiltinEndpointPlugin_deletePools to release.
int DISCBuiltinEndpointPlugin_createPools(const DISCBuiltinEndpointPlugin_PoolRequest *requests, size_t count,
                                          const REDAFastBufferPoolProperty *growth, const char *method) {
  for (size_t i = 0; i < count; ++i) {
    const DISCBuiltinEndpointPlugin_PoolRequest &r = requests[i];
    // A skipped request does not write its slot, which must therefore be null beforehand: the
    // users of the pools and the deletion both take null to mean that there is no pool.
    if (!r.make) continue;
    // Sized for many remote endpoints, each pool makes a page of buffers once the first is asked
    // for and the rest as the endpoints are discovered, up to the same maximum.
    const REDAFastBufferPoolProperty property =
        r.twoPerSample ? DISCBuiltinTopicData_getDoublePoolProperty(growth) : *growth;
    *r.pool = DISCBuiltinTopicData_createPool(r.size, r.alignment, &property, r.name, method, true);
    if (*r.pool == nullptr) return 0;
  }
  return 1;
}

int DISCBuiltinEndpointPlugin_createTypeObjectFactory(QEXCdrTypeObjectFactory **factory, int32_t maxSerialized,
                                                      int32_t maxDeserialized, int32_t serializedThreshold,
                                                      int32_t deserializedThreshold,
                                                      const REDAFastBufferPoolProperty *growth, const char *method) {
  // Having no factory counts as success and *factory is left as it was, so the caller must have
  // set it to null. A zero in either value is enough to skip it.
  if (maxDeserialized == 0 || deserializedThreshold == 0) return 1;
  // Its pool of TypeObject buffers grows as remote endpoints bring TypeObjects.
  REDAFastBufferPoolProperty property = *growth;
  // The growth starts from the threshold when that is positive, otherwise from the maximum: a
  // threshold of -1 with a maximum of 8192 gives 8192. The change is made on a copy because the
  // caller uses the same growth for its other pools.
  property.growth = REDAFastBufferPoolGrowthProperty_startOnDemand(
      property.growth, deserializedThreshold > 0 ? deserializedThreshold : maxDeserialized);
  *factory = QEXCdrTypeObjectFactory_new(maxSerialized, maxDeserialized, serializedThreshold, deserializedThreshold,
                                         &property);
  if (*factory == nullptr) {
    DISC_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, "type object factory");
    return 0;
  }
  return 1;
}

// Accepts a partly built set, as a failed attach leaves it. Slots are set to null after deletion,
// so a second call finds nothing to delete.
void DISCBuiltinEndpointPlugin_deletePools(REDAFastBufferPool **const *pools, size_t count,
                                           QEXCdrTypeObjectFactory **factory) {
  for (size_t i = 0; i < count; ++i) {
    if (*pools[i] != nullptr) REDAFastBufferPool_delete(*pools[i]);
    *pools[i] = nullptr;
  }
  if (*factory != nullptr) QEXCdrTypeObjectFactory_delete(*factory);
  *factory = nullptr;
}

void *DISCBuiltinEndpointPlugin_getSample(PRESTypePluginEndpointData defaultEndpointData, void **handle,
                                          size_t sampleSize, const char *method) {
  void *sample = PRESTypePluginDefaultEndpointData_getSample(defaultEndpointData, handle);
  if (sample == nullptr) {
    DISC_logWarning(SUB, method, &QEX_LOG_CREATION_FAILURE_s, "sample");
    return nullptr;
  }
  // A pooled buffer can still hold its last user's pointers. Zeroing makes the sample's parameter
  // null until one is attached, which is what DISCBuiltinEndpointPlugin_returnSample tests before
  // it gives buffers back.
  memset(sample, 0, sampleSize);
  return sample;
}

// Takes the record, the topic buffer and the type-name buffer in that order, and a failed step
// returns the earlier ones. A missing pool is handled like an exhausted one.
void *DISCBuiltinEndpointPlugin_takeParameter(REDAFastBufferPool *parameterPool, REDAFastBufferPool *topicNamePool,
                                              REDAFastBufferPool *typeNamePool, char **topic, char **typeName,
                                              const char *method) {
  void *parameter = parameterPool != nullptr ? REDAFastBufferPool_getBuffer(parameterPool) : nullptr;
  if (parameter == nullptr) {
    DISC_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, "parameter");
    return nullptr;
  }
  *topic = topicNamePool != nullptr ? static_cast<char *>(REDAFastBufferPool_getBuffer(topicNamePool)) : nullptr;
  if (*topic == nullptr) {
    DISC_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, "topic name");
    REDAFastBufferPool_returnBuffer(parameterPool, parameter);
    return nullptr;
  }
  *typeName = typeNamePool != nullptr ? static_cast<char *>(REDAFastBufferPool_getBuffer(typeNamePool)) : nullptr;
  if (*typeName == nullptr) {
    DISC_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, "type name");
    REDAFastBufferPool_returnBuffer(topicNamePool, *topic);
    REDAFastBufferPool_returnBuffer(parameterPool, parameter);
    *topic = nullptr;
    return nullptr;
  }
  // The record's type is unknown here, so the pool's buffer size sets the extent. The record does
  // not yet hold the name pointers; the caller must store them after this call, because this step
  // would wipe them.
  memset(parameter, 0, static_cast<size_t>(REDAFastBufferPool_getBufferSize(parameterPool)));
  (*topic)[0] = 0;
  (*typeName)[0] = 0;
  return parameter;
}

void DISCBuiltinEndpointPlugin_addCommonMaxSizes(uint64_t *at, int32_t userDataMaxLength, int32_t groupDataMaxLength,
                                                 int32_t topicDataMaxLength, int32_t maxPartitions,
                                                 int32_t partitionMaxLength, int32_t typeCodeMaxLength,
                                                 int32_t typeObjectMaxSerializedLength, int32_t propertyListMaxLength,
                                                 int32_t propertyStringMaxLength) {
  DISCBuiltinEndpointData_addParameter(at, 16);  // the endpoint GUID
  DISCBuiltinEndpointData_addParameter(at, 16);  // the participant's
  // Each locator is a parameter of its own, so the full list is counted one by one rather than as
  // a single sequence.
  for (int i = 0; i < PRES_LOCATOR_LIST_MAX_SIZE; ++i) {
    DISCBuiltinEndpointData_addParameter(at, MIGRtps_getLocatorMaxSizeSerialized(0));
  }
  DISCBuiltinEndpointData_addParameter(at, 4 + DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH);  // topic
  DISCBuiltinEndpointData_addParameter(at, 4 + DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH);  // type name
  // Reliability, acknowledgment kind, liveliness, durability, ownership, presentation, destination
  // order, deadline, latency budget, group object id, virtual GUID, service, protocol version,
  // vendor id, product version, disabled acknowledgments, security attributes.
  const uint32_t values[] = {12, 4, 12, 4, 4, 6, 4, 8, 8, 4, 16, 4, 2, 2, 4, 1, 4};
  for (uint32_t v : values) DISCBuiltinEndpointData_addParameter(at, v);
  const int32_t sequences[] = {userDataMaxLength, groupDataMaxLength, topicDataMaxLength};
  for (int32_t limit : sequences) {
    if (limit <= 0) continue;
    uint32_t v = DISCBuiltin_getUserDataQosPolicyMaxSizeSerialized(0, limit);
    // The test is on the serialized body, which includes more than the limit's octets, because the
    // short parameter header has a 16-bit length. A body of 65536 octets needs the extended form
    // although its limit is lower.
    DISCBuiltinEndpointData_addParameter(at, v, v > 0xFFFF);
  }
  if (partitionMaxLength > 0) {
    DISCBuiltinEndpointData_addParameter(
        at, DISCBuiltin_getPartitionQosPolicyMaxSizeSerialized(0, maxPartitions, partitionMaxLength));
  }
  if (typeCodeMaxLength > 0) DISCBuiltinEndpointData_addParameter(at, static_cast<uint32_t>(typeCodeMaxLength));
  if (typeObjectMaxSerializedLength > 0) {
    DISCBuiltinEndpointData_addParameter(at, static_cast<uint32_t>(typeObjectMaxSerializedLength),
                                         typeObjectMaxSerializedLength > 0xFFFF);
  }
  if (propertyListMaxLength > 0) {
    DISCBuiltinEndpointData_addParameter(
        at, DISCBuiltin_getPropertyQosPolicyMaxSizeSerialized(0, propertyListMaxLength, propertyStringMaxLength));
  }
  *at += DISCBuiltin_getEntityNameQosPolicyMaxSizeSerialized(static_cast<uint32_t>(*at));
}
