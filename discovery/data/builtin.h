// The field codecs of the discovery data (participant, publication and subscription parameter
// lists): for every value kind a writer, a reader and the largest encoded size, then the printing,
// comparing and copying of the values that need more than a member copy, and the limit-property
// lists of the built-in endpoints with the reserved topic names.
//
// Writers have the value-writer form of the parameter writers (endpoint data, value, stream,
// encapsulation flag, encapsulation id, sample flag, endpoint plug-in QoS) and see a stream whose
// alignment origin is the value's first octet. Readers take (context, value, stream, encapsulation
// flag, sample flag, endpoint plug-in QoS), where the context is the endpoint data or, for values
// packed into pool buffers, the pool of that kind. Readers work inside the window of their
// parameter and never read past it. Maximum sizes take the offset from the alignment origin and
// count the padding before the value.
//
// The DISCBuiltin_ functions by file (all in discovery/): scalars, strings and octets in
// builtin_value.cpp; partitions, property lists, content filters, locator filters and transport
// information in builtin_list.cpp; security tokens in builtin_data_holder.cpp; printing,
// comparing and copying in builtin_print.cpp; the limit properties and reserved names in
// builtin_properties.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/buffer_manager.h"
#include "containers/buffer_pool.h"
#include "presentation/participant/participant_types.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/filter_property.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

// Largest entity and role name, the terminating zero included.
constexpr uint32_t DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH = 256;
// Bounds of the strings inside security tokens: written, skipped and sized, and read.
constexpr uint32_t DISC_BUILTIN_DATA_HOLDER_STRING_WRITE_MAX = 0x7ffffbff;
constexpr uint32_t DISC_BUILTIN_DATA_HOLDER_STRING_READ_MAX = 0x7fffffff;
// The locators one locator filter keeps.
constexpr int32_t DISC_BUILTIN_LOCATOR_FILTER_LOCATOR_MAX = 16;

// The value-writer form.
#define DISC_BUILTIN_SERIALIZE_ARGS                                                                      \
  [[maybe_unused]] PRESTypePluginEndpointData endpointData, [[maybe_unused]] const void *value,          \
      QEXCdrStream *stream, [[maybe_unused]] int serializeEncapsulation,                                 \
      [[maybe_unused]] QEXEncapsulationId encapsulationId, [[maybe_unused]] int serializeSample,         \
      [[maybe_unused]] void *endpointPluginQos
// The tail of every reader.
#define DISC_BUILTIN_DESERIALIZE_TAIL \
  int deserializeEncapsulation = 0, int deserializeSample = 1, void *endpointPluginQos = nullptr

// ---------------------------------------------------------------------------------------------
// Scalar values (the parameter ids are the data plug-ins'; listed here for reference)
// ---------------------------------------------------------------------------------------------
// 0x23, 0x27, 0x2b: a duration.
int DISCBuiltin_serializeDeadlineQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeDeadlineQosPolicy(void *context, PRESDeadlineQosPolicy *value, QEXCdrStream *stream,
                                             DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getDeadlineQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
int DISCBuiltin_serializeLatencyBudgetQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeLatencyBudgetQosPolicy(void *context, PRESLatencyBudgetQosPolicy *value,
                                                  QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getLatencyBudgetQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
int DISCBuiltin_serializeLifespanQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeLifespanQosPolicy(void *context, PRESLifespanQosPolicy *value, QEXCdrStream *stream,
                                             DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getLifespanQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
// 0x25, 0x1d, 0x1f, 0x8003: a 4-octet kind.
int DISCBuiltin_serializeDestinationOrderQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeDestinationOrderQosPolicy(void *context, PRESDestinationOrderQosPolicy *value,
                                                     QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getDestinationOrderQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
int DISCBuiltin_serializeDurabilityQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeDurabilityQosPolicy(void *context, PRESDurabilityQosPolicy *value, QEXCdrStream *stream,
                                               DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getDurabilityQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
int DISCBuiltin_serializeOwnershipQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeOwnershipQosPolicy(void *context, PRESOwnershipQosPolicy *value, QEXCdrStream *stream,
                                              DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getOwnershipQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
int DISCBuiltin_serializeServiceQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeServiceQosPolicy(void *context, PRESServiceQosPolicy *value, QEXCdrStream *stream,
                                            DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getServiceQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
// 0x800b: the reliability policy's acknowledgment kind; 0x800c: the presentation access scope.
int DISCBuiltin_serializeAcknowledgmentKind(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeAcknowledgmentKind(void *context, PRESReliabilityQosPolicy *value, QEXCdrStream *stream,
                                              DISC_BUILTIN_DESERIALIZE_TAIL);
int DISCBuiltin_serializePresentationAccessScope(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializePresentationAccessScope(void *context, PRESPresentationQosPolicy *value,
                                                   QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
// 0x1a, 0x1b: a kind and a duration.
int DISCBuiltin_serializeReliabilityQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeReliabilityQosPolicy(void *context, PRESReliabilityQosPolicy *value, QEXCdrStream *stream,
                                                DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getReliabilityQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
int DISCBuiltin_serializeLivelinessQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeLivelinessQosPolicy(void *context, PRESLivelinessQosPolicy *value, QEXCdrStream *stream,
                                               DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getLivelinessQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
// 0x1e: the cleanup delay, history kind and depth, three resource limits (28 octets).
int DISCBuiltin_serializeDurabilityServiceQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeDurabilityServiceQosPolicy(void *context, PRESDurabilityServiceQosPolicy *value,
                                                      QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getDurabilityServiceQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
// 0x21: the access scope (3 goes out as 0) and two boolean octets.
int DISCBuiltin_serializePresentationQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializePresentationQosPolicy(void *context, PRESPresentationQosPolicy *value,
                                                 QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getPresentationQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
// 0x8000: four octets.
int DISCBuiltin_serializeProductVersion(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeProductVersion(void *context, PRESProductVersion *value, QEXCdrStream *stream,
                                          DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getProductVersionMaxSizeSerialized(uint32_t currentAlignment);
// 0x8002, 0x800d: a GUID.
int DISCBuiltin_serializeEntityVirtualGuid(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeEntityVirtualGuid(void *context, MIGRtpsGuid *value, QEXCdrStream *stream,
                                             DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getEntityVirtualGuidMaxSizeSerialized(uint32_t currentAlignment);
// 0x8005, 0x8009: boolean octets (only the octet 1 is true).
int DISCBuiltin_serializeDisablePositiveAcks(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeDisablePositiveAcks(void *context, int32_t *value, QEXCdrStream *stream,
                                               DISC_BUILTIN_DESERIALIZE_TAIL);
int DISCBuiltin_serializeExpectsVirtualHB(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeExpectsVirtualHB(void *context, int32_t *value, QEXCdrStream *stream,
                                            DISC_BUILTIN_DESERIALIZE_TAIL);
// 0x8011: the durability policy's direct-communication flag (any non-zero octet is true).
int DISCBuiltin_serializeDirectCommunication(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeDirectCommunication(void *context, PRESDurabilityQosPolicy *value, QEXCdrStream *stream,
                                               DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getDirectCommunicationMaxSizeSerialized(uint32_t currentAlignment);
// 0x8014: the enable octet, then the count.
int DISCBuiltin_serializeTopicQueryPublication(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeTopicQueryPublication(void *context, PRESTopicQueryPublicationProperty *value,
                                                 QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getTopicQueryPublicationMaxSizeSerialized(uint32_t currentAlignment);
// 0x74: the low 16 bits of the kind.
int DISCBuiltin_serializeTypeConsistencyEnforcementQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeTypeConsistencyEnforcementQosPolicy(void *context,
                                                               PRESTypeConsistencyEnforcementQosPolicy *value,
                                                               QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getTypeConsistencyEnforcementQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
// 0x53: an object id, most significant octet first, without alignment.
int DISCBuiltin_serializeObjectId(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeObjectId(void *context, uint32_t *value, QEXCdrStream *stream,
                                    DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getObjectIdMaxSizeSerialized(uint32_t currentAlignment);

// ---------------------------------------------------------------------------------------------
// Strings and octet sequences read into pool buffers
// ---------------------------------------------------------------------------------------------
// 0x62 and 0x800a (the value is the PRESEntityNameQosPolicy): an absent name writes nothing.
int DISCBuiltin_serializeEntityNameQosPolicyName(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_serializeEntityNameQosPolicyRole(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeEntityNameQosPolicyName(REDAFastBufferPool *pool, PRESEntityNameQosPolicy *value,
                                                   QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
int DISCBuiltin_deserializeEntityNameQosPolicyRole(REDAFastBufferPool *pool, PRESEntityNameQosPolicy *value,
                                                   QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
// Both parameters with their headers.
uint32_t DISCBuiltin_getEntityNameQosPolicyMaxSizeSerialized(uint32_t currentAlignment);
// 0x2c, 0x2d, 0x2e: an octet sequence (the value is the PRESSequenceOctet).
int DISCBuiltin_serializeUserDataQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeUserDataQosPolicy(REDAFastBufferPool *pool, PRESSequenceOctet *value,
                                             QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getUserDataQosPolicyMaxSizeSerialized(uint32_t currentAlignment, int32_t maximumLength);
int DISCBuiltin_serializeGroupDataQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeGroupDataQosPolicy(REDAFastBufferPool *pool, PRESSequenceOctet *value,
                                              QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getGroupDataQosPolicyMaxSizeSerialized(uint32_t currentAlignment, int32_t maximumLength);
int DISCBuiltin_serializeTopicDataQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeTopicDataQosPolicy(REDAFastBufferPool *pool, PRESSequenceOctet *value,
                                              QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getTopicDataQosPolicyMaxSizeSerialized(uint32_t currentAlignment, int32_t maximumLength);

// ---------------------------------------------------------------------------------------------
// Lists packed into one pool buffer
// ---------------------------------------------------------------------------------------------
// 0x29: the names joined by commas into one zero-terminated string. A received name that holds a
// comma or a zero, or lacks its final zero, fails the value: it would change the set of names.
int DISCBuiltin_serializePartitionQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializePartitionQosPolicy(REDAFastBufferPool *pool, PRESPartitionQosPolicy *value,
                                              QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getPartitionQosPolicyMaxSizeSerialized(uint32_t currentAlignment, int32_t maximumNames,
                                                            int32_t maximumCharacters);

// 0x59: the propagated properties, then the count of binary properties (0), the standard form of
// the property policy. A property whose name ends in ".password" is never propagated, and its
// value is never printed.
int DISCBuiltin_isPasswordProperty(const char *name);
int DISCBuiltin_isPropertyPropagated(const PRESProperty *property);
int DISCBuiltin_serializePropertyQosPolicy(QEXCdrStream *stream, const PRESPropertyQosPolicy *value,
                                           int32_t maximumSerializedLength);
// The value-writer form: the endpoint data argument points to the maximum serialized length.
int DISCBuiltin_serializePropertyQosPolicyParameter(DISC_BUILTIN_SERIALIZE_ARGS);
// Keeps at most maximumCount properties and maximumStringBytes octets of names and values
// (terminators apart); what does not fit is dropped with a warning and the value still succeeds.
int DISCBuiltin_deserializePropertyQosPolicy(QEXCdrStream *stream, PRESPropertyQosPolicy *value,
                                             REDAFastBufferPool *pool, int32_t maximumCount,
                                             int32_t maximumStringBytes);
uint32_t DISCBuiltin_getPropertyQosPolicyMaxSizeSerialized(uint32_t currentAlignment, int32_t maximumCount,
                                                           int32_t maximumStringBytes);
// Octets of one property-list pool buffer for the two limits; 0 when they do not fit 31 bits.
int32_t DISCBuiltin_getPropertyQosPolicyBufferSize(int32_t maximumCount, int32_t maximumStringBytes);

// 0x35: the four names, the parameter count and the parameters. The writer's budget is L + 67,
// L from *maximumLength (endpointData points to it).
int DISCBuiltin_serializeContentFilterProperty(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeContentFilterProperty(REDAFastBufferPool *pool, PRESContentFilterProperty *value,
                                                 QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getContentFilterPropertyMaxSizeSerialized(uint32_t currentAlignment, int32_t maximumLength);

// 0x8006: the filter count, the filter name, then per filter its locators and expression.
int DISCBuiltin_serializeLocatorFilterQosProperty(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeLocatorFilterQosProperty(REDAFastBufferPool *pool, PRESLocatorFilterQosProperty *value,
                                                    QEXCdrStream *stream, DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getLocatorFilterQosPropertyMaxSizeSerialized(uint32_t currentAlignment, int32_t maximumFilters,
                                                                  int32_t maximumExpressionLength);
// Octets of one locator-filter pool buffer; 0 when they do not fit 31 bits.
int32_t DISCBuiltin_getLocatorFilterQosPropertyBufferSize(int32_t maximumFilters, int32_t maximumExpressionLength);

// 0x8010: the count, then per element the class id and the largest message size.
int DISCBuiltin_serializeTransportInfoSeq(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_serializeTransportInfo(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_deserializeTransportInfo(PRESTypePluginEndpointData endpointData, void *element, QEXCdrStream *stream,
                                         DISC_BUILTIN_DESERIALIZE_TAIL);
// Fills at most the pool buffer's elements; the rest are left unread with a warning.
int DISCBuiltin_deserializeTransportInfoSeq(PRESTypePluginEndpointData endpointData, REDAFastBufferPool *pool,
                                            PRESTransportInfoSeq *value, QEXCdrStream *stream,
                                            DISC_BUILTIN_DESERIALIZE_TAIL);
uint32_t DISCBuiltin_getTransportInfoSeqMaxSizeSerialized(uint32_t currentAlignment, int32_t maximumLength);
uint32_t DISCBuiltin_getTransportInfoSerializedSize(uint32_t currentAlignment, const PRESTransportInfo *element);

// ---------------------------------------------------------------------------------------------
// Security tokens (0x1001, 0x1002)
// ---------------------------------------------------------------------------------------------
// A received token lives in one block: a 4-octet allocation kind (0 from the token pool, 1 from
// the heap), the class id, then (aligned to 8) the property records and their strings, then the
// binary-property records and their names and values.
constexpr int32_t DISC_BUILTIN_DATA_HOLDER_FROM_POOL = 0;
constexpr int32_t DISC_BUILTIN_DATA_HOLDER_FROM_HEAP = 1;

int DISCBuiltin_serializeDataHolder(DISC_BUILTIN_SERIALIZE_ARGS);
int DISCBuiltin_serializePropertyDdsSequence(QEXCdrStream *stream, const PRESPropertyQosPolicy *sequence);
int DISCBuiltin_serializeBinaryPropertyDdsSequence(QEXCdrStream *stream, const PRESBinaryPropertySeq *sequence);
// Exact sizes from offset 0 (0 for an absent token).
uint32_t DISCBuiltin_getDataHolderSerializedSize(const PRESDataHolder *dataHolder);
uint32_t DISCBuiltin_getPropertySerializedSize(uint32_t currentAlignment, const PRESProperty *property);
uint32_t DISCBuiltin_getBinaryPropertyDdsSequenceSerializedSize(const PRESBinaryPropertySeq *sequence);
uint32_t DISCBuiltin_getBinaryPropertyDdsSequenceSerializedSizeEx(uint32_t currentAlignment,
                                                                   const PRESBinaryPropertySeq *sequence);
uint32_t DISCBuiltin_getBinaryPropertySerializedSize(uint32_t currentAlignment, const PRESBinaryProperty *property);
// A token that cannot be read whole fails, and the DataHolder is left in its initial value.
int DISCBuiltin_deserializeDataHolder(PRESDataHolder *dataHolder, REDAFastBufferPool *pool, QEXCdrStream *stream);
int DISCBuiltin_getDataHolderDeserializedSize(uint32_t *size, QEXCdrStream *stream);
char *DISCBuiltin_createDataHolderBuffer(REDAFastBufferPool *pool, uint32_t size);
int DISCBuiltin_deleteDataHolder(REDAFastBufferPool *pool, PRESDataHolder *dataHolder);
int DISCBuiltin_deserializeDataHolderToBuffer(PRESDataHolder *dataHolder, QEXCdrStream *stream,
                                              REDABufferManager *bufferManager);
int DISCBuiltin_initializeDataHolderDeserializationBufferPointersFromStream(PRESDataHolder *dataHolder,
                                                                            REDABufferManager *bufferManager,
                                                                            QEXCdrStream *stream);
int DISCBuiltin_initializePropertyDeserializationBufferPointersFromStream(PRESTypePluginEndpointData endpointData,
                                                                          void *property, int deserializeEncapsulation,
                                                                          int deserializeSample,
                                                                          REDABufferManager *bufferManager,
                                                                          QEXCdrStream *stream,
                                                                          void *endpointPluginQos);
int DISCBuiltin_initializeBinaryPropertyDeserializationBufferPointersFromStream(
    PRESTypePluginEndpointData endpointData, void *property, int deserializeEncapsulation, int deserializeSample,
    REDABufferManager *bufferManager, QEXCdrStream *stream, void *endpointPluginQos);
int DISCBuiltin_deserializeDataHolderNoAlloc(PRESDataHolder *dataHolder, QEXCdrStream *stream);
int DISCBuiltin_deserializeProperty(PRESTypePluginEndpointData endpointData, void *property, QEXCdrStream *stream,
                                    int deserializeEncapsulation, int deserializeSample, void *endpointPluginQos);
int DISCBuiltin_deserializeBinaryProperty(PRESTypePluginEndpointData endpointData, void *property,
                                          QEXCdrStream *stream, int deserializeEncapsulation, int deserializeSample,
                                          void *endpointPluginQos);
// The initial value: no class id, both sequences empty.
void DISCBuiltin_initializeDataHolder(PRESDataHolder *dataHolder);

// ---------------------------------------------------------------------------------------------
// Printing (through the CDR print functions), comparing (0 when equal) and copying (the
// destination's buffers already exist)
// ---------------------------------------------------------------------------------------------
void DISCBuiltin_printContentFilterProperty(const PRESContentFilterProperty *value, const char *desc, int indent);
void DISCBuiltin_printDeadlineQosPolicy(const PRESDeadlineQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printDestinationOrderQosPolicy(const PRESDestinationOrderQosPolicy *value, const char *desc,
                                                int indent);
void DISCBuiltin_printDurabilityQosPolicy(const PRESDurabilityQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printDurabilityServiceQosPolicy(const PRESDurabilityServiceQosPolicy *value, const char *desc,
                                                 int indent);
void DISCBuiltin_printEntityNameQosPolicy(const PRESEntityNameQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printUserDataQosPolicy(const PRESSequenceOctet *value, const char *desc, int indent);
void DISCBuiltin_printGroupDataQosPolicy(const PRESSequenceOctet *value, const char *desc, int indent);
void DISCBuiltin_printTopicDataQosPolicy(const PRESSequenceOctet *value, const char *desc, int indent);
void DISCBuiltin_printHistoryQosPolicy(const PRESHistoryQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printLatencyBudgetQosPolicy(const PRESLatencyBudgetQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printLifespanQosPolicy(const PRESLifespanQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printLivelinessQosPolicy(const PRESLivelinessQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printLocatorFilterQosProperty(const PRESLocatorFilterQosProperty *value, const char *desc,
                                               int indent);
void DISCBuiltin_printObjectId(const uint32_t *value, const char *desc, int indent);
void DISCBuiltin_printOwnershipQosPolicy(const PRESOwnershipQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printPartitionQosPolicy(const PRESPartitionQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printPresentationQosPolicy(const PRESPresentationQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printProductVersion(const PRESProductVersion *value, const char *desc, int indent);
void DISCBuiltin_printPropertyQosPolicy(const PRESPropertyQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printReliabilityQosPolicy(const PRESReliabilityQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printResourceLimitsQosPolicy(const PRESResourceLimitsQosPolicy *value, const char *desc,
                                              int indent);
void DISCBuiltin_printServiceQosPolicy(const PRESServiceQosPolicy *value, const char *desc, int indent);
void DISCBuiltin_printTransportInfoSeq(const PRESTransportInfoSeq *value, const char *desc, int indent);

int DISCBuiltin_compareContentFilterProperty(const PRESContentFilterProperty *left,
                                             const PRESContentFilterProperty *right);
int DISCBuiltin_compareUserDataQosPolicy(const PRESSequenceOctet *left, const PRESSequenceOctet *right);
int DISCBuiltin_compareGroupDataQosPolicy(const PRESSequenceOctet *left, const PRESSequenceOctet *right);
int DISCBuiltin_compareTopicDataQosPolicy(const PRESSequenceOctet *left, const PRESSequenceOctet *right);
int DISCBuiltin_comparePartitionQosPolicy(const PRESPartitionQosPolicy *left, const PRESPartitionQosPolicy *right);
// Names and values compared whole ("1" and "10" differ in both directions).
int DISCBuiltin_comparePropertyQosPolicy(const PRESPropertyQosPolicy *left, const PRESPropertyQosPolicy *right);
int DISCBuiltin_compareServiceQosPolicy(const PRESServiceQosPolicy *left, const PRESServiceQosPolicy *right);
int DISCBuiltin_compareTopicQueryPublication(const PRESTopicQueryPublicationProperty *left,
                                             const PRESTopicQueryPublicationProperty *right);
int DISCBuiltin_compareTransportInfoSeq(const PRESTransportInfoSeq *left, const PRESTransportInfoSeq *right);
int DISCBuiltin_compareTypeConsistencyEnforcementQosPolicy(const PRESTypeConsistencyEnforcementQosPolicy *left,
                                                           const PRESTypeConsistencyEnforcementQosPolicy *right);

int DISCBuiltin_copyContentFilterProperty(PRESContentFilterProperty *destination,
                                          const PRESContentFilterProperty *source);
int DISCBuiltin_copyPropertyQosPolicy(PRESPropertyQosPolicy *destination, const PRESPropertyQosPolicy *source);
int DISCBuiltin_copyProductVersion(PRESProductVersion *destination, const PRESProductVersion *source);
int DISCBuiltin_copyServiceQosPolicy(PRESServiceQosPolicy *destination, const PRESServiceQosPolicy *source);

// ---------------------------------------------------------------------------------------------
// Limit properties of the built-in endpoints, and the reserved topic names
// ---------------------------------------------------------------------------------------------
// The participant-data endpoints' six limits.
int DISCSimpleParticipantDiscoveryPlugin_createProperties(PRESPropertyQosPolicy *propertyQos,
                                                          int32_t userDataMaxLength, int32_t propertyListMaxLength,
                                                          int32_t propertyStringMaxLength,
                                                          int32_t transportInfoListMaxLength,
                                                          int32_t identityTokenLength,
                                                          int32_t permissionsTokenLength);
// Endpoint type 2: the publication-data endpoints' 14 limits; type 1: the subscription-data
// endpoints' 13.
int DISCSimpleEndpointDiscoveryPlugin_createProperties(
    PRESPropertyQosPolicy *propertyQos, int32_t userDataMaxLength, int32_t groupDataMaxLength,
    int32_t topicDataMaxLength, int32_t unused, int32_t partitionMaxLength, int32_t contentFilterPropertyMaxLength,
    int32_t typeCodeMaxLength, int32_t typeObjectMaxSerializedLength, int32_t serializedTypeObjectThreshold,
    int32_t typeObjectMaxDeserializedLength, int32_t deserializedTypeObjectThreshold, int32_t propertyListMaxLength,
    int32_t propertyStringMaxLength, int32_t partitionCountMaxLength, int32_t locatorFilterCountMaxLength,
    int32_t locatorFilterExpressionMaxLength, int32_t endpointType);
void DISCBuiltin_deleteProperties(PRESPropertyQosPolicy *propertyQos);
// Twice a maximum count, for the sample and information limits of a built-in reader that keeps one
// sample per instance: 2·m for a positive maximum that does not overflow, else -1 (unlimited).
int32_t DISCBuiltin_twiceLimit(int32_t maximum);
// A count divided by another, rounded up: -1 (unlimited) for a dividend of 0 or less, the dividend
// itself for a divisor of 0 or less (no limit to share it by).
int32_t DISCBuiltin_divideRoundingUp(int32_t dividend, int32_t divisor);
// An initial count no larger than the maximum it grows to (a negative maximum is unlimited).
int32_t DISCBuiltin_initialWithin(int32_t initial, int32_t maximum);
// The resource limits of a built-in reader that keeps one sample per instance: its instances
// (initial and maximal count, -1 for no maximum), twice their maximum in samples and in sample
// informations, one initial sample, information and outstanding read, the samples one remote
// writer may hold, and its remote writers and remote writers per instance, as given.
struct DISCBuiltinReaderLimits {
  int32_t initialInstances;
  int32_t maxInstances;
  int32_t maxSamplesPerRemoteWriter;
  int32_t initialRemoteWriters;
  int32_t maxRemoteWriters;
  int32_t initialRemoteWritersPerInstance;
  int32_t maxRemoteWritersPerInstance;
};
void DISCBuiltin_setReaderLimits(PRESResourceLimitsQosPolicy *resourceLimits,
                                 PRESReaderResourceLimitsQosPolicy *readerResourceLimits,
                                 const DISCBuiltinReaderLimits &limits);
// The resource limits of a built-in writer that keeps one sample per instance, as many instances
// as the count given allows (initial and maximal, -1 for no maximum).
void DISCBuiltin_setWriterLimits(PRESResourceLimitsQosPolicy *resourceLimits, int32_t initial, int32_t maximum);
// 1 for the seven topic names of discovery's own endpoints (exact, case-sensitive).
int DISCBuiltin_isReservedTopicName(const char *topicName);

// The names of the limit properties.
extern const char *const DISC_BUILTIN_USER_DATA_MAX_LENGTH;           // "DiscBuiltinUserDataMaxLength"
extern const char *const DISC_BUILTIN_TOPIC_DATA_MAX_LENGTH;          // "DiscBuiltinTopicDataMaxLength"
extern const char *const DISC_BUILTIN_GROUP_DATA_MAX_LENGTH;          // "DiscBuiltinTopicGroupDataMaxLength"
extern const char *const DISC_BUILTIN_PARTITION_MAX_LENGTH;           // "DiscBuiltinPartitionMaxLength"
extern const char *const DISC_BUILTIN_TYPE_CODE_MAX_LENGTH;           // "DiscBuiltinTypeCodeMaxLength"
extern const char *const DISC_BUILTIN_PROPERTY_LIST_MAX_LENGTH;       // "DiscBuiltinPropertyListMaxLength"
extern const char *const DISC_BUILTIN_PROPERTY_STRING_MAX_LENGTH;     // "DiscBuiltinPropertyStringMaxLength"
extern const char *const DISC_BUILTIN_MAX_PARTITIONS;                 // "DiscBuiltinMaxPartitions"
extern const char *const DISC_BUILTIN_CFT_PROPERTY_MAX_LENGTH;        // "DiscBuiltinCFTPropertyMaxLength"
extern const char *const DISC_BUILTIN_LOCATOR_FILTER_SEQ_MAX_LENGTH;  // "DiscBuiltinLocatorFilterSeqMaxLength"
extern const char *const DISC_BUILTIN_LOCATOR_FILTER_EXP_MAX_LENGTH;  // "DiscBuiltinLocatorFilterExpMaxLength"
extern const char *const DISC_BUILTIN_TYPE_OBJECT_MAX_SERIALIZED;     // "DiscBTOMSL"
extern const char *const DISC_BUILTIN_TYPE_OBJECT_SERIALIZED_THRESHOLD;    // "DiscBSTODAT"
extern const char *const DISC_BUILTIN_TYPE_OBJECT_MAX_DESERIALIZED;        // "DiscBTOMDL"
extern const char *const DISC_BUILTIN_TYPE_OBJECT_DESERIALIZED_THRESHOLD;  // "DiscBDTODAT"
extern const char *const DISC_BUILTIN_TRANSPORT_INFO_LIST_MAX_LENGTH;      // "DiscTransportInfoListMaxLength"
extern const char *const DISC_BUILTIN_IDENTITY_TOKEN_LENGTH;               // "DiscIdentityTokenLength"
extern const char *const DISC_BUILTIN_PERMISSIONS_TOKEN_LENGTH;            // "DiscPermissionsTokenLength"
