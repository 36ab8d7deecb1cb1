// The inline QoS of a writer's DATA submessages: the writer-level parameters prepared once per
// writer, the changeable ones, and the CDR value routines of the inline QoS policies (serializers,
// deserializers, maximum sizes, prints and two comparisons). Parameter headers are written by the
// type plug-in's parameter writers, which call a value serializer between the header and the
// length patch. Every 32-bit value is aligned to 4 and checked for room; times are seconds then
// fraction.
#pragma once

#include <cstdint>

#include "cdr/stream.h"
#include "containers/buffer.h"
#include "containers/buffer_pool.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;
struct REDAWorker;

// Parameter ids of the inline QoS a writer sends.
enum : uint16_t {
  PRES_INLINE_QOS_PID_TOPIC_NAME = 0x0005,
  PRES_INLINE_QOS_PID_OWNERSHIP_STRENGTH = 0x0006,
  PRES_INLINE_QOS_PID_RELIABILITY = 0x001A,
  PRES_INLINE_QOS_PID_LIVELINESS = 0x001B,
  PRES_INLINE_QOS_PID_DURABILITY = 0x001D,
  PRES_INLINE_QOS_PID_OWNERSHIP = 0x001F,
  PRES_INLINE_QOS_PID_PRESENTATION = 0x0021,
  PRES_INLINE_QOS_PID_DEADLINE = 0x0023,
  PRES_INLINE_QOS_PID_DESTINATION_ORDER = 0x0025,
  PRES_INLINE_QOS_PID_LATENCY_BUDGET = 0x0027,
  PRES_INLINE_QOS_PID_PARTITION = 0x0029,
  PRES_INLINE_QOS_PID_LIFESPAN = 0x002B,
  PRES_INLINE_QOS_PID_TRANSPORT_PRIORITY = 0x0049,
  PRES_INLINE_QOS_PID_COHERENT_SET = 0x0056,
  PRES_INLINE_QOS_PID_DIRECTED_WRITE = 0x0057,
  PRES_INLINE_QOS_PID_ORIGINAL_WRITER_INFO = 0x0061,
  PRES_INLINE_QOS_PID_KEY_HASH = 0x0070,
  PRES_INLINE_QOS_PID_STATUS_INFO = 0x0071,
  PRES_INLINE_QOS_PID_RELATED_ORIGINAL_WRITER_INFO = 0x800F,
  PRES_INLINE_QOS_PID_RELATED_READER_GUID = 0x8010,
  PRES_INLINE_QOS_PID_SOURCE_GUID = 0x8011,
  PRES_INLINE_QOS_PID_RELATED_SOURCE_GUID = 0x8012,
  PRES_INLINE_QOS_PID_TOPIC_QUERY_GUID = 0x8013,
  PRES_INLINE_QOS_PID_SAMPLE_SIGNATURE = 0x8019,
};

// The longest topic name the immutable inline QoS carries, its terminator included.
constexpr uint32_t PRES_INLINE_QOS_TOPIC_NAME_MAX = 256;

// ---------------------------------------------------------------------------------------------
// A writer's inline QoS
// ---------------------------------------------------------------------------------------------
// The parameters every sample of the writer carries, little-endian from offset on (values below 1
// are 0): topic name, durability, presentation, ownership, liveliness, reliability, destination
// order and transport priority. A null buffer pointer takes a buffer from bufferPool. The stream's
// final position becomes the writer's immutable inline QoS length, also after a failure.
int PRESPsWriter_serializeImmutableInlineQos(PRESPsServiceWriterRW *rwWriter, const char *topicName, REDABuffer *buffer,
                                             REDAFastBufferPool *bufferPool, int32_t offset, void *endpointData,
                                             void *pluginQos, REDAWorker *worker);
// Deadline, latency budget, ownership strength, lifespan and partition, each when given; the
// buffer's length becomes the octets written after offset.
int PRESPsWriter_serializeMutableInlineQos(const PRESDeadlineQosPolicy *deadline,
                                           const PRESLatencyBudgetQosPolicy *latencyBudget,
                                           const PRESLifespanQosPolicy *lifespan,
                                           const PRESOwnershipStrengthQosPolicy *ownershipStrength,
                                           const REDAWeakReference *partitionWR, REDABuffer *buffer,
                                           REDAFastBufferPool *bufferPool, QEXCdrStream *stream, int32_t offset,
                                           PRESPsService *service, void *endpointData, void *pluginQos,
                                           REDAWorker *worker);
// Ownership strength, lifespan and partition, all three required.
int PRESPsWriter_serializeMutableSampleInlineQos(const PRESLifespanQosPolicy *lifespan,
                                                 const PRESOwnershipStrengthQosPolicy *ownershipStrength,
                                                 const REDAWeakReference *partitionWR, REDABuffer *buffer,
                                                 REDAFastBufferPool *bufferPool, QEXCdrStream *stream, int32_t offset,
                                                 PRESPsService *service, void *endpointData, void *pluginQos,
                                                 REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Value routines, in the type plug-in's forms so that the parameter writers take them as they are.
// Serializers: (endpoint data, value, stream, serialize encapsulation, encapsulation id, serialize
// sample, plug-in QoS), the last four ignored. Deserializers: (endpoint data, value, stream,
// deserialize encapsulation, deserialize sample, plug-in QoS). 1, or 0 without room or data. The
// value is the policy record named in the routine (a sequence number for the coherent set, a
// PRESOriginalWriterInfo, PRESReliabilityQosPolicy, PRESPartitionQosPolicy and so on).
// ---------------------------------------------------------------------------------------------
#define PRES_INLINE_QOS_SERIALIZE_ARGS \
  QEXCdrStream *stream, int serializeEncapsulation, QEXEncapsulationId encapsulationId, int serializeSample, void *pluginQos
#define PRES_INLINE_QOS_DESERIALIZE_ARGS \
  QEXCdrStream *stream, int deserializeEncapsulation, int deserializeSample, void *pluginQos

int PRESPsService_serializeCoherentSet(void *endpointData, const void *sn, PRES_INLINE_QOS_SERIALIZE_ARGS);
// The writer GUID as four big-endian words, then the sequence number (high, low) in stream order.
int PRESPsService_serializeOriginalWriterInfo(void *endpointData, const void *info,
                                              PRES_INLINE_QOS_SERIALIZE_ARGS);
int PRESPsService_deserializeOriginalWriterInfo(void *endpointData, void *info,
                                                PRES_INLINE_QOS_DESERIALIZE_ARGS);
int PRESPsService_serializeDeadlineQosPolicy(void *endpointData, const void *policy,
                                             PRES_INLINE_QOS_SERIALIZE_ARGS);
int PRESPsService_deserializeDeadlineQosPolicy(void *endpointData, void *policy,
                                               PRES_INLINE_QOS_DESERIALIZE_ARGS);
int PRESPsService_serializeDestinationOrderQosPolicy(void *endpointData, const void *policy,
                                                     PRES_INLINE_QOS_SERIALIZE_ARGS);
int PRESPsService_deserializeDestinationOrderQosPolicy(void *endpointData, void *policy,
                                                       PRES_INLINE_QOS_DESERIALIZE_ARGS);
int PRESPsService_serializeDurabilityQosPolicy(void *endpointData, const void *policy,
                                               PRES_INLINE_QOS_SERIALIZE_ARGS);
int PRESPsService_deserializeDurabilityQosPolicy(void *endpointData, void *policy,
                                                 PRES_INLINE_QOS_DESERIALIZE_ARGS);
int PRESPsService_serializeLatencyBudgetQosPolicy(void *endpointData, const void *policy,
                                                  PRES_INLINE_QOS_SERIALIZE_ARGS);
int PRESPsService_deserializeLatencyBudgetQosPolicy(void *endpointData, void *policy,
                                                    PRES_INLINE_QOS_DESERIALIZE_ARGS);
int PRESPsService_serializeLifespanQosPolicy(void *endpointData, const void *policy,
                                             PRES_INLINE_QOS_SERIALIZE_ARGS);
int PRESPsService_deserializeLifespanQosPolicy(void *endpointData, void *policy,
                                               PRES_INLINE_QOS_DESERIALIZE_ARGS);
int PRESPsService_serializeLivelinessQosPolicy(void *endpointData, const void *policy,
                                               PRES_INLINE_QOS_SERIALIZE_ARGS);
int PRESPsService_deserializeLivelinessQosPolicy(void *endpointData, void *policy,
                                                 PRES_INLINE_QOS_DESERIALIZE_ARGS);
int PRESPsService_serializeOwnershipQosPolicy(void *endpointData, const void *policy,
                                              PRES_INLINE_QOS_SERIALIZE_ARGS);
int PRESPsService_deserializeOwnershipQosPolicy(void *endpointData, void *policy,
                                                PRES_INLINE_QOS_DESERIALIZE_ARGS);
// A sequence of names split at the commas of the string buffer; a null string is one empty name.
int PRESPsService_serializePartitionQosPolicy(void *endpointData, const void *policy,
                                              PRES_INLINE_QOS_SERIALIZE_ARGS);
// Reads the names into a buffer taken from pool (its size is the string's maximum), joined with
// commas. Every count and length is checked against what the stream holds; a name must have its
// terminator and no other zero, and the names must fit the buffer. A count of 0 gives the empty
// string. On failure the buffer goes back to the pool and str is null.
int PRESPsService_deserializePartitionQosPolicy(void *endpointData, void *policy,
                                                PRES_INLINE_QOS_DESERIALIZE_ARGS, REDAFastBufferPool *pool);
int PRESPsService_serializePresentationQosPolicy(void *endpointData, const void *policy,
                                                 PRES_INLINE_QOS_SERIALIZE_ARGS);
int PRESPsService_deserializePresentationQosPolicy(void *endpointData, void *policy,
                                                   PRES_INLINE_QOS_DESERIALIZE_ARGS);
int PRESPsService_serializeReliabilityQosPolicy(void *endpointData, const void *policy,
                                                PRES_INLINE_QOS_SERIALIZE_ARGS);
int PRESPsService_deserializeReliabilityQosPolicy(void *endpointData, void *policy,
                                                  PRES_INLINE_QOS_DESERIALIZE_ARGS);

// Maximum serialized sizes from an alignment, padding included.
uint32_t PRESPsService_getDeadlineQosPolicyMaxSizeSerialized(void *endpointData, uint32_t currentAlignment);
uint32_t PRESPsService_getDestinationOrderQosPolicyMaxSizeSerialized(void *endpointData, uint32_t currentAlignment);
uint32_t PRESPsService_getDurabilityQosPolicyMaxSizeSerialized(void *endpointData, uint32_t currentAlignment);
uint32_t PRESPsService_getLatencyBudgetQosPolicyMaxSizeSerialized(void *endpointData, uint32_t currentAlignment);
uint32_t PRESPsService_getLifespanQosPolicyMaxSizeSerialized(void *endpointData, uint32_t currentAlignment);
uint32_t PRESPsService_getLivelinessQosPolicyMaxSizeSerialized(void *endpointData, uint32_t currentAlignment);
uint32_t PRESPsService_getOwnershipQosPolicyMaxSizeSerialized(void *endpointData, uint32_t currentAlignment);
// count names of characters characters in all.
uint32_t PRESPsService_getPartitionQosPolicyMaxSizeSerialized(void *endpointData, uint32_t currentAlignment,
                                                              uint32_t count, uint32_t characters);
uint32_t PRESPsService_getPresentationQosPolicyMaxSizeSerialized(void *endpointData, uint32_t currentAlignment);
uint32_t PRESPsService_getReliabilityQosPolicyMaxSizeSerialized(void *endpointData, uint32_t currentAlignment);

// Prints: the policy's name line, then its fields one level deeper.
void PRESPsService_printDeadlineQosPolicy(const PRESDeadlineQosPolicy *policy, const char *name, int indent);
void PRESPsService_printDestinationOrderQosPolicy(const PRESDestinationOrderQosPolicy *policy, const char *name,
                                                  int indent);
void PRESPsService_printDurabilityQosPolicy(const PRESDurabilityQosPolicy *policy, const char *name, int indent);
void PRESPsService_printLatencyBudgetQosPolicy(const PRESLatencyBudgetQosPolicy *policy, const char *name, int indent);
void PRESPsService_printLifespanQosPolicy(const PRESLifespanQosPolicy *policy, const char *name, int indent);
void PRESPsService_printLivelinessQosPolicy(const PRESLivelinessQosPolicy *policy, const char *name, int indent);
void PRESPsService_printOwnershipQosPolicy(const PRESOwnershipQosPolicy *policy, const char *name, int indent);
void PRESPsService_printPartitionQosPolicy(const PRESPartitionQosPolicy *policy, const char *name, int indent);
void PRESPsService_printPresentationQosPolicy(const PRESPresentationQosPolicy *policy, const char *name, int indent);
void PRESPsService_printReliabilityQosPolicy(const PRESReliabilityQosPolicy *policy, const char *name, int indent);

// GUIDs, then the sequence number's high word (signed), then its low word (unsigned).
int PRESPsService_compareOriginalWriterInfo(const PRESOriginalWriterInfo *left, const PRESOriginalWriterInfo *right);
// Lengths first (their difference), then the characters.
int PRESPsService_comparePartitionQosPolicy(const PRESPartitionQosPolicy *left, const PRESPartitionQosPolicy *right);
