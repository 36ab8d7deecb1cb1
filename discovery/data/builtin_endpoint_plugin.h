// What the publication and subscription data plug-ins share: the process-wide record, the member
// pools made at endpoint attach and deleted at detach, the first steps of a loan, and the largest
// sizes of the parameters both write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "discovery/data/builtin_endpoint_data.h"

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

// ---------------------------------------------------------------------------------------------
// The steps both members take the same way, over their own endpoint data and pool records (which
// name their common fields alike)
// ---------------------------------------------------------------------------------------------
// The limits both read at attach, and the largest property list they give.
template <typename Pool>
void DISCBuiltinEndpointPlugin_readCommonLimits(Pool *p, const PRESTypePluginEndpointInfo *info) {
  p->propertyListMaxLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_PROPERTY_LIST_MAX_LENGTH);
  p->propertyStringMaxLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_PROPERTY_STRING_MAX_LENGTH);
  p->propertyListSerializedMaxLength = static_cast<int32_t>(
      DISCBuiltin_getPropertyQosPolicyMaxSizeSerialized(0, p->propertyListMaxLength, p->propertyStringMaxLength));
  p->typeCodeMaxLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_TYPE_CODE_MAX_LENGTH);
  p->typeObjectMaxSerializedLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_TYPE_OBJECT_MAX_SERIALIZED);
  p->typeObjectSerializedThreshold = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_TYPE_OBJECT_SERIALIZED_THRESHOLD);
  p->typeObjectMaxDeserializedLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_TYPE_OBJECT_MAX_DESERIALIZED);
  p->typeObjectDeserializedThreshold =
      DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_TYPE_OBJECT_DESERIALIZED_THRESHOLD);
  p->userDataMaxLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_USER_DATA_MAX_LENGTH);
  p->groupDataMaxLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_GROUP_DATA_MAX_LENGTH);
  p->topicDataMaxLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_TOPIC_DATA_MAX_LENGTH);
  p->maxPartitions = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_MAX_PARTITIONS);
  p->partitionMaxLength = DISCBuiltinTopicData_getLimit(info, DISC_BUILTIN_PARTITION_MAX_LENGTH);
}

// The pools both make first (the parameter records, the names, user, topic and group data and
// partitions), and those after the member's own (type code, TypeObject factory, property lists).
template <typename Pool>
int DISCBuiltinEndpointPlugin_createLeadingPools(Pool *p, int32_t parameterSize, int32_t parameterAlignment,
                                                 const char *parameterPoolName,
                                                 const REDAFastBufferPoolProperty *growth, const char *method) {
  const int32_t nameSize = static_cast<int32_t>(DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH);
  const DISCBuiltinEndpointPlugin_PoolRequest requests[] = {
      {&p->parameterPool, parameterSize, parameterAlignment, parameterPoolName, true},
      {&p->topicNamePool, nameSize, 1, "topic name pool", true},
      {&p->typeNamePool, nameSize, 1, "type name pool", true},
      {&p->userDataPool, p->userDataMaxLength, 1, "user data pool", p->userDataMaxLength >= 1},
      {&p->topicDataPool, p->topicDataMaxLength, 1, "topic data pool", p->topicDataMaxLength >= 1},
      {&p->groupDataPool, p->groupDataMaxLength, 1, "group data pool", p->groupDataMaxLength >= 1},
      {&p->partitionPool, p->partitionMaxLength, 1, "partition pool", p->partitionMaxLength >= 1},
  };
  return DISCBuiltinEndpointPlugin_createPools(requests, sizeof requests / sizeof requests[0], growth, method);
}
template <typename Pool>
int DISCBuiltinEndpointPlugin_createTypePools(Pool *p, const REDAFastBufferPoolProperty *growth, const char *method) {
  const DISCBuiltinEndpointPlugin_PoolRequest typeCode[] = {
      {&p->typeCodePool, p->typeCodeMaxLength, 4, "type code pool", p->typeCodeMaxLength >= 1}};
  const DISCBuiltinEndpointPlugin_PoolRequest property[] = {
      {&p->propertyPool, DISCBuiltin_getPropertyQosPolicyBufferSize(p->propertyListMaxLength, p->propertyStringMaxLength),
       alignof(PRESProperty), "property pool", p->propertyListMaxLength >= 1}};
  return DISCBuiltinEndpointPlugin_createPools(typeCode, 1, growth, method) &&
         DISCBuiltinEndpointPlugin_createTypeObjectFactory(
             &p->typeObjectFactory, p->typeObjectMaxSerializedLength, p->typeObjectMaxDeserializedLength,
             p->typeObjectSerializedThreshold, p->typeObjectDeserializedThreshold, growth, method) &&
         DISCBuiltinEndpointPlugin_createPools(property, 1, growth, method);
}

// Every pool of a member's endpoint with samples (none without): the leading ones, the member's
// own (made from its limits), the type pools and the entity-name pool.
template <typename Parameter, typename Pool>
int DISCBuiltinEndpointPlugin_createMemberPools(Pool *p, const PRESTypePluginEndpointInfo *info,
                                                const char *parameterPoolName,
                                                const DISCBuiltinEndpointPlugin_PoolRequest &own,
                                                REDAFastBufferPool **namePool, const char *namePoolName,
                                                const char *method) {
  if (info->maxSamples == 0) return 1;
  const REDAFastBufferPoolProperty growth = DISCBuiltinTopicData_getPoolProperty(info);
  const DISCBuiltinEndpointPlugin_PoolRequest names[] = {
      {namePool, static_cast<int32_t>(DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH), 1, namePoolName, true, true}};
  return DISCBuiltinEndpointPlugin_createLeadingPools(p, static_cast<int32_t>(sizeof(Parameter)), alignof(Parameter),
                                                      parameterPoolName, &growth, method) &&
         DISCBuiltinEndpointPlugin_createPools(&own, 1, &growth, method) &&
         DISCBuiltinEndpointPlugin_createTypePools(p, &growth, method) &&
         DISCBuiltinEndpointPlugin_createPools(names, 1, &growth, method);
}

// A loaned sample with its parameter record and name buffers; null after the messages of a
// failed step, with everything taken given back.
template <typename Sample, typename EndpointData>
Sample *DISCBuiltinEndpointPlugin_lendSample(EndpointData *epd, void **handle, const char *method) {
  auto *sample = static_cast<Sample *>(
      DISCBuiltinEndpointPlugin_getSample(epd->defaultEndpointData, handle, sizeof(Sample), method));
  if (sample == nullptr) return nullptr;
  char *topic = nullptr;
  char *typeName = nullptr;
  void *parameter = DISCBuiltinEndpointPlugin_takeParameter(epd->pool->parameterPool, epd->pool->topicNamePool,
                                                             epd->pool->typeNamePool, &topic, &typeName, method);
  if (parameter == nullptr) {
    PRESTypePluginDefaultEndpointData_returnSample(epd->defaultEndpointData, sample, *handle);
    return nullptr;
  }
  sample->parameter = static_cast<decltype(sample->parameter)>(parameter);
  sample->parameter->topic = topic;
  sample->parameter->typeName = typeName;
  return sample;
}

// Gives the names and every buffer a read attached back (release gives back the member's own and
// the common ones), then the record and the sample.
template <typename Sample, typename EndpointData, typename Release>
void DISCBuiltinEndpointPlugin_returnSample(EndpointData *epd, Sample *s, void *handle, Release release) {
  if (s->parameter != nullptr) {
    DISCBuiltinTopicData_returnBuffer(epd->pool->topicNamePool, &s->parameter->topic);
    DISCBuiltinTopicData_returnBuffer(epd->pool->typeNamePool, &s->parameter->typeName);
    release(s);
    DISCBuiltinTopicData_returnBuffer(epd->pool->parameterPool, &s->parameter);
  }
  PRESTypePluginDefaultEndpointData_returnSample(epd->defaultEndpointData, s, handle);
}
