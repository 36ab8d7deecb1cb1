// What the publication and subscription data share: the fields both records carry (reached
// through a table of pointers into either record), the pools that receive them, the reading of the
// parameters both lists know, the release of the buffers a read attached, and the writers of the
// TypeObject and type code with their messages.
#pragma once

#include <cstdint>

#include "platform/heap.h"

#include "discovery/data/builtin_topic_data.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "types/type_code.h"
#include "types/type_object_factory.h"

// The fields of one endpoint record that both kinds hold.
struct DISCBuiltinEndpointFields {
  MIGRtpsGuid *guid;  // the sample's key
  int32_t *unicastLocatorEmpty;
  PRESLocatorQosPolicy *unicastLocator;
  char *topic;     // 256-octet buffers
  char *typeName;
  uint32_t *groupObjectID;
  QEXCdrTypeCode **typeCode;
  QEXCdrTypeObject **typeObject;
  uint8_t *typeId;
  PRESReliabilityQosPolicy *reliability;
  PRESLivelinessQosPolicy *liveliness;
  PRESDurabilityQosPolicy *durability;
  PRESOwnershipQosPolicy *ownership;
  PRESPresentationQosPolicy *presentation;
  PRESDestinationOrderQosPolicy *destinationOrder;
  PRESDeadlineQosPolicy *deadline;
  PRESLatencyBudgetQosPolicy *latencyBudget;
  PRESSequenceOctet *userData;
  PRESSequenceOctet *groupData;
  PRESSequenceOctet *topicData;
  PRESPartitionQosPolicy *partition;
  PRESPropertyQosPolicy *property;
  MIGRtpsGuid *virtualGuid;
  PRESServiceQosPolicy *service;
  uint16_t *protocolVersion;
  uint16_t *vendorId;
  PRESProductVersion *productVersion;
  int32_t *unknownMustUnderstandParameter;
  int32_t *disableAcks;
  PRESEntityNameQosPolicy *name;
  uint32_t *securityAttributes;
};

// The pools of one endpoint that both kinds have (null members where a pool was not made).
struct DISCBuiltinEndpointPools {
  REDAFastBufferPool *topicName;
  REDAFastBufferPool *typeName;
  REDAFastBufferPool *userData;
  REDAFastBufferPool *groupData;
  REDAFastBufferPool *topicData;
  REDAFastBufferPool *partition;
  REDAFastBufferPool *typeCode;
  QEXCdrTypeObjectFactory *typeObjectFactory;
  REDAFastBufferPool *property;
  REDAFastBufferPool *name;
  int32_t propertyListMaxLength;
  int32_t propertyStringMaxLength;
};

// The common fields of a publication or subscription sample (name: the record's entity names).
template <typename Sample, typename Parameter>
DISCBuiltinEndpointFields DISCBuiltinEndpointData_fieldsOf(Sample *s, PRESEntityNameQosPolicy Parameter::*name) {
  Parameter *p = s->parameter;
  return DISCBuiltinEndpointFields{
      &s->guid,           &p->unicastLocatorEmpty,    &p->unicastLocator,     p->topic,
      p->typeName,        &p->groupObjectID,          &p->typeCode,           &p->typeObject,
      p->typeId,          &p->reliabilityQosPolicy,   &p->livelinessQosPolicy, &p->durabilityQosPolicy,
      &p->ownershipQosPolicy, &p->presentationQosPolicy, &p->destinationOrderQosPolicy, &p->deadlineQosPolicy,
      &p->latencyBudgetQosPolicy, &p->userDataQosPolicy, &p->groupDataQosPolicy, &p->topicDataQosPolicy,
      &p->partitionQosPolicy, &p->propertyQosPolicy,  &p->virtualGuid,        &p->serviceQosPolicy,
      &p->protocolVersion, &p->vendorId,              &p->productVersion,     &p->unknownMustUnderstandParameter,
      &p->disableAcks,    &(p->*name),                &p->securityAttributes,
  };
}

// The common pools of a publication or subscription pool record (namePool: its entity-name pool).
template <typename Pool>
DISCBuiltinEndpointPools DISCBuiltinEndpointData_poolsOf(const Pool *pool, REDAFastBufferPool *namePool) {
  return DISCBuiltinEndpointPools{pool->topicNamePool,  pool->typeNamePool,      pool->userDataPool,
                                  pool->groupDataPool,  pool->topicDataPool,     pool->partitionPool,
                                  pool->typeCodePool,   pool->typeObjectFactory, pool->propertyPool,
                                  namePool,             pool->propertyListMaxLength, pool->propertyStringMaxLength};
}

// A heap parameter record with 256-octet topic and type-name strings (null when any allocation
// fails; nothing is left behind), and its release.
template <typename Parameter>
Parameter *DISCBuiltinEndpointData_allocateParameter(const char *typeName) {
  Parameter *p = nullptr;
  if (QEXOsapiHeap_allocateStructure(&p, typeName) == nullptr) return nullptr;
  if (QEXOsapiHeap_allocateString(&p->topic, DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH - 1) == nullptr ||
      QEXOsapiHeap_allocateString(&p->typeName, DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH - 1) == nullptr) {
    if (p->topic != nullptr) QEXOsapiHeap_freeString(p->topic);
    QEXOsapiHeap_freeStructure(p);
    return nullptr;
  }
  return p;
}
template <typename Parameter>
void DISCBuiltinEndpointData_freeParameter(Parameter **p) {
  QEXOsapiHeap_freeString((*p)->topic);
  QEXOsapiHeap_freeString((*p)->typeName);
  QEXOsapiHeap_freeStructure(*p);
  *p = nullptr;
}

// The heap sample's record of the type support: none unless allocate is set, then one with its
// names and the defaults (setDefaults); 0 when the record cannot be made. finalize frees it when
// free is set.
template <typename Parameter, typename Sample>
int DISCBuiltinEndpointData_initializeSample(Sample *sample, int allocate, const char *typeName,
                                             void (*setDefaults)(void *)) {
  if (sample == nullptr) return 0;
  sample->parameter = nullptr;
  if (!allocate) return 1;
  sample->parameter = DISCBuiltinEndpointData_allocateParameter<Parameter>(typeName);
  if (sample->parameter == nullptr) return 0;
  setDefaults(sample);
  return 1;
}
template <typename Sample>
void DISCBuiltinEndpointData_finalizeSample(Sample *sample, int free) {
  if (sample == nullptr || !free || sample->parameter == nullptr) return;
  DISCBuiltinEndpointData_freeParameter(&sample->parameter);
}

// Reads one parameter that both lists know into the fields. 1 when the id is one of them (*ok then
// says whether the value was good), 0 when it is not. pools is null without endpoint data: the
// pooled values then fail.
int DISCBuiltinEndpointData_readParameter(const DISCBuiltinEndpointFields *fields, const DISCBuiltinEndpointPools *pools,
                                          QEXCdrStream *stream, uint32_t id, int *ok, const char *method);
// Unknown ids: with the must-understand bit the record notes it; the sample is kept.
void DISCBuiltinEndpointData_noteUnknownParameter(const DISCBuiltinEndpointFields *fields, uint32_t parameterId);
// Gives every buffer a read attached back to its pool (user, group and topic data, partition,
// property list, names, type code, TypeObject); the topic and type-name buffers stay.
void DISCBuiltinEndpointData_releaseBuffers(const DISCBuiltinEndpointFields *fields,
                                            const DISCBuiltinEndpointPools *pools);

// The TypeObject and type-code parameters: a value that cannot be written is left out with the
// message for the configured limit, and writing goes on.
int DISCBuiltinEndpointData_writeTypeObject(QEXCdrStream *stream, const QEXCdrTypeObject *typeObject,
                                            int32_t maximumSerializedLength, const char *topic, const char *method);
int DISCBuiltinEndpointData_writeTypeCode(QEXCdrStream *stream, const QEXCdrTypeCode *typeCode, int32_t maximumLength,
                                          const char *topic, const char *method);
// The last parameters of both lists: the TypeObject and the type code (within their limits), and
// the security attributes unless their mask keeps them off the wire.
int DISCBuiltinEndpointData_writeTrailer(QEXCdrStream *stream, const DISCBuiltinEndpointFields *fields,
                                         int32_t typeObjectMaxSerializedLength, int32_t typeCodeMaxLength,
                                         const char *method);
// The defaults both records have: no locator, "DefaultTopic" and an empty type name in the
// existing buffers, infinite lease and deadline, direct communication, protocol 2.1, this
// system's vendor id and the unset security attributes; the caller zeroed the rest.
void DISCBuiltinEndpointData_setCommonDefaults(const DISCBuiltinEndpointFields *fields);

// The octet-sequence parameters, in the extended form above 0xFFFF octets of body; nothing for an
// empty value.
int DISCBuiltinEndpointData_writeOctets(QEXCdrStream *stream, const PRESSequenceOctet *value,
                                        PRESTypePluginSerializeFunction writer, uint32_t parameterId);

// The topic and type-name copy: at most 254 characters into the destination's buffer.
bool DISCBuiltinEndpointData_copyTopicName(char *destination, const char *source);

// The partition copy into the destination's buffer: false when its maximum is below the source's
// length or a buffer is missing.
bool DISCBuiltinEndpointData_copyPartition(PRESPartitionQosPolicy *destination, const PRESPartitionQosPolicy *source);

// Reads a locator with its encapsulation ids: an equal listed locator (kind, address, port) takes
// the ids; any other is appended within the capacity. 1 appended, 2 dropped (full), 3 merged, 0
// unreadable.
template <typename List>
int DISCBuiltinEndpointData_readLocatorWithEncapsulations(List *list, int32_t capacity, QEXCdrStream *stream,
                                                           const MIGRtpsGuid *guid, const char *listName,
                                                           const char *method) {
  QEXNetioLocator locator;
  memset(&locator, 0, sizeof locator);
  if (!MIGRtps_deserializeLocatorWithEncapsulations(nullptr, &locator, stream)) return 0;
  for (int32_t i = 0; i < list->count && i < capacity; ++i) {
    if (QEXNetioLocator_compare(&list->locators[i], &locator) == 0) {
      list->locators[i].encapsulationCount = locator.encapsulationCount;
      memcpy(list->locators[i].encapsulation, locator.encapsulation, sizeof locator.encapsulation);
      return 3;
    }
  }
  if (list->count < 0 || list->count >= capacity) {
    DISCBuiltinTopicData_logLocatorOverflow(guid, listName, capacity, method);
    return 2;
  }
  list->locators[list->count++] = locator;
  return 1;
}

// The largest value of the parameters both kinds write, for the maximum sizes.
uint32_t DISCBuiltinEndpointData_addParameter(uint64_t *at, uint32_t valueSize, bool extended = false);
