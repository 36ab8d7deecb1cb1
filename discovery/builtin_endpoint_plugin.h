// What the publication and subscription data plug-ins share: the process-wide record, the member
// pools made at endpoint attach and deleted at detach, the first steps of a loan, and the largest
// sizes of the parameters both write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "discovery/builtin_endpoint_data.h"

// Fills and publishes the record in *slot on the first call (the caller holds the factory's lock);
// the slot, or null when the record cannot be allocated.
PRESTypePlugin **DISCBuiltinEndpointPlugin_newRecord(PRESTypePlugin **slot, void (*fill)(PRESTypePlugin *record));

// One member pool to make: buffers of size octets; made only when make is set, and then its
// creation must succeed ("!create %s" with its name otherwise). A pool that serves two fields of
// every sample (the entity name and the role name) grows to twice the counts.
struct DISCBuiltinEndpointPlugin_PoolRequest {
  REDAFastBufferPool **pool;
  int32_t size;
  int32_t alignment;
  const char *name;
  bool make;
  bool twoPerSample = false;
};

int DISCBuiltinEndpointPlugin_createPools(const DISCBuiltinEndpointPlugin_PoolRequest *requests, size_t count,
                                          const REDAFastBufferPoolProperty *growth, const char *method);
// The TypeObject factory, made only when the deserialized limit and its threshold are both set.
int DISCBuiltinEndpointPlugin_createTypeObjectFactory(QEXCdrTypeObjectFactory **factory, int32_t maxSerialized,
                                                      int32_t maxDeserialized, int32_t serializedThreshold,
                                                      int32_t deserializedThreshold,
                                                      const REDAFastBufferPoolProperty *growth, const char *method);
void DISCBuiltinEndpointPlugin_deletePools(REDAFastBufferPool **const *pools, size_t count,
                                           QEXCdrTypeObjectFactory **factory);

// A bare sample of the endpoint's sample pool, zeroed ("!create %s" with "sample" when none).
void *DISCBuiltinEndpointPlugin_getSample(PRESTypePluginEndpointData defaultEndpointData, void **handle,
                                          size_t sampleSize, const char *method);
// A parameter record with its topic-name and type-name buffers; on failure what was taken goes
// back and null is returned after "!create %s".
void *DISCBuiltinEndpointPlugin_takeParameter(REDAFastBufferPool *parameterPool, REDAFastBufferPool *topicNamePool,
                                              REDAFastBufferPool *typeNamePool, char **topic, char **typeName,
                                              const char *method);

// Adds to *at the largest parameters that both kinds write: two GUIDs, 16 unicast locators, the
// names, the fixed QoS and this system's values, the sequences, partitions, type code and TypeObject
// (each when its limit is set), the property list and the entity names.
void DISCBuiltinEndpointPlugin_addCommonMaxSizes(uint64_t *at, int32_t userDataMaxLength, int32_t groupDataMaxLength,
                                                 int32_t topicDataMaxLength, int32_t maxPartitions,
                                                 int32_t partitionMaxLength, int32_t typeCodeMaxLength,
                                                 int32_t typeObjectMaxSerializedLength, int32_t propertyListMaxLength,
                                                 int32_t propertyStringMaxLength);
