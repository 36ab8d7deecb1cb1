// The writer's inline QoS and the CDR value routines of the inline QoS policies.
#include "presentation/writer/inline_qos.h"

#include <cstring>

#include "cdr/parameter_list.h"
#include "cdr/type_print.h"
#include "containers/string.h"
#include "presentation/pres_log.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/writer/writer_record.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// ---------------------------------------------------------------------------------------------
// Primitive steps: align, check room, write or read.
// ---------------------------------------------------------------------------------------------
bool put32(QEXCdrStream *stream, uint32_t value) {
  // Alignment comes first, so a value put at position 5 lands at 8 to 11. The room check must
  // precede the Fast call, and on false the value has not been written.
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return false;
  }
  QEXCdrStream_serialize4ByteFast(stream, &value);
  return true;
}
bool get32(QEXCdrStream *stream, uint32_t *value) {
  // *value is stored after both checks have passed, so a stream that is too short leaves the
  // caller's variable as it was.
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return false;
  }
  QEXCdrStream_deserialize4ByteFast(stream, value);
  return true;
}
bool putTime(QEXCdrStream *stream, const QEXNtpTime &t) {
  return MIGRtps_serializeTime(nullptr, &t, stream) != 0;
}
bool getTime(QEXCdrStream *stream, QEXNtpTime *t) { return MIGRtps_deserializeTime(nullptr, t, stream) != 0; }
// The kind word goes before the time, the order getKindAndTime reads. Liveliness and reliability
// share this pair, so a change here alters the layout of both.
bool putKindAndTime(QEXCdrStream *stream, int32_t kind, const QEXNtpTime &t) {
  return put32(stream, static_cast<uint32_t>(kind)) && putTime(stream, t);
}
bool getKindAndTime(QEXCdrStream *stream, int32_t *kind, QEXNtpTime *t) {
  // The kind is held in a local and stored at the end, so a failed read leaves *kind unchanged.
  // The time may already have been overwritten by then.
  uint32_t k = 0;
  if (!get32(stream, &k) || !getTime(stream, t)) {
    return false;
  }
  *kind = static_cast<int32_t>(k);
  return true;
}
bool putBoolean(QEXCdrStream *stream, int32_t value) {
  // A nonzero flag is reduced to 1 before it is written: a field holding 5 goes out as 1.
  const int32_t b = value != 0 ? 1 : 0;
  return MIGRtps_serializeBoolean(nullptr, &b, stream) != 0;
}
bool getBoolean(QEXCdrStream *stream, int32_t *value) { return MIGRtps_deserializeBoolean(nullptr, value, stream) != 0; }

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
uint32_t align4(uint32_t a) { return (a + 3u) & ~3u; }
// Octets a 32-bit word takes from position a, padding included. At a = 6 that is 8 - 6 + 4 = 6,
// and at a = 8 it is 4.
uint32_t sizeOf32(uint32_t a) { return align4(a) - a + 4u; }

// The octets of a partition name: its terminator and no zero before it.
bool isTerminatedName(const char *name, uint32_t length) {
  // The length test comes first so that length - 1 cannot wrap. "ab" with its zero (length 3)
  // passes, while "a" followed by two zeros fails, because an inner zero would cut short the text
  // the names are joined into.
  return length >= 1 && name[length - 1] == 0 && std::memchr(name, 0, length - 1) == nullptr;
}

// The writer-level parameters share one value serializer each.
int serializeParameter(QEXCdrStream *stream, const void *value, PRESTypePluginSerializeFunction serialize,
                       uint16_t id, void *endpointData, void *pluginQos) {
  // The encapsulation is fixed to the little-endian parameter list, which matches the byte order
  // set on the local streams of this file's callers.
  return PRESTypePlugin_serializeNonPrimitiveParameter(stream, value, serialize, id, 0, ENCAPSULATION_ID_PL_CDR_LE, 1,
                                                       endpointData, pluginQos);
}

// The partition value of a holder: empty (null string) for the default partition, else the
// table's text in buffer.
bool partitionOf(PRESPartitionQosPolicy *partition, char *buffer, uint32_t size, PRESPsService *service,
                 const REDAWeakReference *partitionWR, REDAWorker *worker) {
  // The room of the buffer is recorded before the copy. PRESPsService_serializePartitionQosPolicy
  // later uses the same value to bound its search for the terminator.
  partition->_maximum = size;
  partition->_length = 0;
  partition->str = nullptr;
  // Either a null manager or an index of all ones stands for no reference. The policy then keeps
  // its null string, which the partition serializer writes as one empty name.
  if (partitionWR->_manager == nullptr || partitionWR->_referentIndex == 0xFFFFFFFFu) {
    return true;
  }
  partition->str = buffer;
  return PRESPsQosTable_copyPartitionString(service, partition, partitionWR, worker) != 0;
}

// Writes the mutable parameters given, in the order of the list, at offset of the buffer.
int serializeMutable(const char *method, const PRESDeadlineQosPolicy *deadline,
                     const PRESLatencyBudgetQosPolicy *latencyBudget, const PRESOwnershipStrengthQosPolicy *strength,
                     const PRESLifespanQosPolicy *lifespan, const REDAWeakReference *partitionWR, bool sampleOrder,
                     REDABuffer *buffer, REDAFastBufferPool *bufferPool, QEXCdrStream *stream, int32_t offset,
                     PRESPsService *service, void *endpointData, void *pluginQos, REDAWorker *worker) {
  // A pool buffer is taken when the caller brings none. It stays attached to the REDABuffer even
  // if a later step fails, so returning it to the pool is the caller's task.
  if (buffer->pointer == nullptr) {
    buffer->pointer = static_cast<char *>(REDAFastBufferPool_getBuffer(bufferPool));
    buffer->length = 0;
    if (buffer->pointer == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "NULL buffer->pointer");
      return 0;
    }
  }
  QEXCdrStream local;
  // The local stream serves this call alone. A stream given by the caller keeps its own byte
  // order, is pointed at this buffer, and afterwards stands behind the last octet written, so the
  // caller can continue from there.
  if (stream == nullptr) {
    QEXCdrStream_init(&local);
    QEXCdrStream_setEndian(&local, QEX_CDR_LITTLE_ENDIAN);
    stream = &local;
  }
  QEXCdrStream_set(stream, buffer->pointer, REDAFastBufferPool_getBufferSize(bufferPool));
  // An offset the stream refuses ends the call before a parameter is written and leaves
  // buffer->length as it was.
  if (!QEXCdrStream_setCurrentPositionOffset(stream, offset)) {
    return 0;
  }
  auto put = [&](const void *value, PRESTypePluginSerializeFunction f, uint16_t id, const char *text) {
    // A null value counts as success, so the parameter is left out and the chain of && below goes
    // on to the next one.
    if (value == nullptr) return true;
    if (!serializeParameter(stream, value, f, id, endpointData, pluginQos)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, text);
      return false;
    }
    return true;
  };
  // The strength is a plain 32-bit integer, so it takes the primitive route and needs no
  // serializer function of its own.
  auto putStrength = [&]() {
    if (strength == nullptr) return true;
    if (!PRESTypePlugin_serializePrimitiveParameter(stream, &strength->value, QEX_CDR_LONG_TYPE,
                                                    PRES_INLINE_QOS_PID_OWNERSHIP_STRENGTH)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "ownership strength qos");
      return false;
    }
    return true;
  };
  auto putPartition = [&]() {
    if (partitionWR == nullptr) return true;
    // The policy points into this array, so the value has to be serialized before the lambda
    // returns. A failed lookup stops the chain, and nothing is written for the partition.
    char text[256];
    PRESPartitionQosPolicy partition;
    if (!partitionOf(&partition, text, sizeof(text), service, partitionWR, worker)) {
      return false;
    }
    return put(&partition, PRESPsService_serializePartitionQosPolicy, PRES_INLINE_QOS_PID_PARTITION, "partition qos");
  };
  bool ok;
  // Both branches keep strength, lifespan and partition in that order; the sample branch leaves
  // out deadline and latency budget. The && chain stops at the first failure, so later parameters
  // are not attempted.
  if (sampleOrder) {
    ok = putStrength() &&
         put(lifespan, PRESPsService_serializeLifespanQosPolicy, PRES_INLINE_QOS_PID_LIFESPAN, "lifespan qos") &&
         putPartition();
  } else {
    ok = put(deadline, PRESPsService_serializeDeadlineQosPolicy, PRES_INLINE_QOS_PID_DEADLINE, "deadline qos") &&
         put(latencyBudget, PRESPsService_serializeLatencyBudgetQosPolicy, PRES_INLINE_QOS_PID_LATENCY_BUDGET,
             "latency budget qos") &&
         putStrength() &&
         put(lifespan, PRESPsService_serializeLifespanQosPolicy, PRES_INLINE_QOS_PID_LIFESPAN, "lifespan qos") &&
         putPartition();
  }
  // The length counts from offset, not from the start of the buffer: starting at 16 and ending at
  // 60 gives 44. It is set on failure too and then covers a partial list, so the return value
  // decides whether the content can be used.
  buffer->length = QEXCdrStream_getCurrentPositionOffset(stream) - offset;
  return ok ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A writer's inline QoS
// ---------------------------------------------------------------------------------------------
int PRESPsWriter_serializeImmutableInlineQos(PRESPsServiceWriterRW *rw, const char *topicName, REDABuffer *buffer,
                                             REDAFastBufferPool *bufferPool, int32_t offset, void *endpointData,
                                             void *pluginQos, REDAWorker *worker) {
  // Writes the topic name, six policies and the transport priority into one buffer, then makes the
  // writer record refer to it. The stream is local and little-endian, and the result is measured
  // from the start of the buffer, unlike in serializeMutable.
  const char *const METHOD = "PRESPsWriter_serializeImmutableInlineQos";
  PRES_precondition(SUB, METHOD,
                    rw == nullptr || topicName == nullptr || buffer == nullptr || bufferPool == nullptr ||
                        worker == nullptr,
                    "rwWriter == ((void *)0) || topicName == ((void *)0) || buffer == ((void *)0) || bufferPool == "
                    "((void *)0) || worker == ((void *)0)",
                    return 0);
  if (buffer->pointer == nullptr) {
    // The buffer taken here is not given back on a later failure; it stays in buffer->pointer for
    // the caller to deal with.
    buffer->pointer = static_cast<char *>(REDAFastBufferPool_getBuffer(bufferPool));
    buffer->length = 0;
    if (buffer->pointer == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "NULL buffer->pointer");
      return 0;
    }
  }
  QEXCdrStream localStream;
  QEXCdrStream_init(&localStream);
  QEXCdrStream_setEndian(&localStream, QEX_CDR_LITTLE_ENDIAN);
  // Padding kind 0 asks the stream to fill alignment gaps with zeros, so the padding does not
  // carry what the pool buffer held before.
  QEXCdrStream_setZeroOnAlign(&localStream, rw->_typeSupport.cdrPaddingKind == 0 ? 1 : 0);
  QEXCdrStream_set(&localStream, buffer->pointer, REDAFastBufferPool_getBufferSize(bufferPool));
  // A negative offset is treated as 0 here, whereas the mutable routines refuse it in their
  // preconditions.
  QEXCdrStream_setCurrentPositionOffset(&localStream, offset < 1 ? 0 : offset);
  buffer->length = QEXCdrStream_getCurrentPositionOffset(&localStream);

  // The writer record keeps these settings in separate fields, while the serializers take whole
  // policy structures. The temporaries must live until the loop below has run, because the step
  // table holds their addresses.
  PRESPresentationQosPolicy presentation = {rw->_groupAccessScope, rw->_groupCoherentAccess, rw->_groupOrderedAccess};
  PRESOwnershipQosPolicy ownership = {rw->_ownershipKind};
  PRESReliabilityQosPolicy reliability{};
  // The wire carries a kind and not a flag: 2 for a reliable writer, 1 for a best-effort one.
  reliability.kind = rw->_isReliable ? 2 : 1;
  reliability.maxBlockingTime = rw->_maxBlockingTime;
  const int32_t transportPriority = rw->_transportPriority;
  // A topic name that cannot be written leaves ok at 0, so the loop breaks on its first pass and
  // the transport priority is skipped as well.
  int ok = PRESTypePlugin_serializeStringParameter(&localStream, topicName, PRES_INLINE_QOS_TOPIC_NAME_MAX,
                                                   PRES_INLINE_QOS_PID_TOPIC_NAME);
  struct Step {
    const void *value;
    PRESTypePluginSerializeFunction serialize;
    uint16_t id;
    const char *text;
  };
  // The order of the rows is the order on the wire. The value travels as a void pointer, so the
  // type it points to must be the one its row's serializer casts to; the compiler cannot check
  // this.
  const Step steps[] = {
      {&rw->_durability, PRESPsService_serializeDurabilityQosPolicy, PRES_INLINE_QOS_PID_DURABILITY, "durability qos"},
      {&presentation, PRESPsService_serializePresentationQosPolicy, PRES_INLINE_QOS_PID_PRESENTATION,
       "presentation qos"},
      {&ownership, PRESPsService_serializeOwnershipQosPolicy, PRES_INLINE_QOS_PID_OWNERSHIP, "ownership qos"},
      {&rw->_liveliness, PRESPsService_serializeLivelinessQosPolicy, PRES_INLINE_QOS_PID_LIVELINESS, "liveliness qos"},
      {&reliability, PRESPsService_serializeReliabilityQosPolicy, PRES_INLINE_QOS_PID_RELIABILITY, "reliability qos"},
      {&rw->_destinationOrder, PRESPsService_serializeDestinationOrderQosPolicy, PRES_INLINE_QOS_PID_DESTINATION_ORDER,
       "destination order qos"},
  };
  for (const Step &step : steps) {
    if (!ok) break;
    if (!serializeParameter(&localStream, step.value, step.serialize, step.id, endpointData, pluginQos)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, step.text);
      ok = 0;
    }
  }
  if (ok && !PRESTypePlugin_serializePrimitiveParameter(&localStream, &transportPriority, QEX_CDR_LONG_TYPE,
                                                        PRES_INLINE_QOS_PID_TRANSPORT_PRIORITY)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "transport priority qos");
    ok = 0;
  }
  // The length is the end position and so includes the offset: 100 octets written from offset 16
  // give 116.
  buffer->length = QEXCdrStream_getCurrentPositionOffset(&localStream);
  // The record refers to the buffer without copying it, so the buffer must not go back to the pool
  // while immutableInlineQos is in use. These fields are set on failure too.
  rw->immutableInlineQos._buffer = reinterpret_cast<uint8_t *>(buffer->pointer);
  rw->immutableInlineQos._maximum = static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(bufferPool));
  rw->immutableInlineQos._length = static_cast<uint32_t>(buffer->length);
  return ok ? 1 : 0;
}

int PRESPsWriter_serializeMutableInlineQos(const PRESDeadlineQosPolicy *deadline,
                                           const PRESLatencyBudgetQosPolicy *latencyBudget,
                                           const PRESLifespanQosPolicy *lifespan,
                                           const PRESOwnershipStrengthQosPolicy *ownershipStrength,
                                           const REDAWeakReference *partitionWR, REDABuffer *buffer,
                                           REDAFastBufferPool *bufferPool, QEXCdrStream *stream, int32_t offset,
                                           PRESPsService *service, void *endpointData, void *pluginQos,
                                           REDAWorker *worker) {
  // The four policies and the partition reference may be null and are then left out, so the
  // precondition does not test them. A null stream is also accepted, and serializeMutable then
  // uses its own.
  const char *const METHOD = "PRESPsWriter_serializeMutableInlineQos";
  PRES_precondition(SUB, METHOD,
                    buffer == nullptr || bufferPool == nullptr || service == nullptr || worker == nullptr || offset < 0,
                    "buffer == ((void *)0) || bufferPool == ((void *)0) || service == ((void *)0) || worker == ((void "
                    "*)0) || offset < 0",
                    return 0);
  return serializeMutable(METHOD, deadline, latencyBudget, ownershipStrength, lifespan, partitionWR, false, buffer,
                          bufferPool, stream, offset, service, endpointData, pluginQos, worker);
}

int PRESPsWriter_serializeMutableSampleInlineQos(const PRESLifespanQosPolicy *lifespan,
                                                 const PRESOwnershipStrengthQosPolicy *ownershipStrength,
                                                 const REDAWeakReference *partitionWR, REDABuffer *buffer,
                                                 REDAFastBufferPool *bufferPool, QEXCdrStream *stream, int32_t offset,
                                                 PRESPsService *service, void *endpointData, void *pluginQos,
                                                 REDAWorker *worker) {
  // Unlike the writer-level routine, this one requires lifespan, strength and partition reference.
  // Deadline and latency budget are passed on as null because a sample's list does not carry them.
  const char *const METHOD = "PRESPsWriter_serializeMutableSampleInlineQos";
  PRES_precondition(SUB, METHOD,
                    lifespan == nullptr || ownershipStrength == nullptr || partitionWR == nullptr || buffer == nullptr ||
                        bufferPool == nullptr || service == nullptr || worker == nullptr || offset < 0,
                    "lifespanQos == ((void *)0) || ownershipStrengthQos == ((void *)0) || partitionWR == ((void *)0) || "
                    "buffer == ((void *)0) || bufferPool == ((void *)0) || service == ((void *)0) || worker == ((void "
                    "*)0) || offset < 0",
                    return 0);
  return serializeMutable(METHOD, nullptr, nullptr, ownershipStrength, lifespan, partitionWR, true, buffer, bufferPool,
                          stream, offset, service, endpointData, pluginQos, worker);
}

// ---------------------------------------------------------------------------------------------
// Value routines
// ---------------------------------------------------------------------------------------------
int PRESPsService_serializeCoherentSet(void *, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId, int,
                                       void *) {
  // A sequence number goes out as its signed high word, then its low word. {1, 5} is written as 1
  // and 5, and the unknown number {-1, 0xFFFFFFFF} as two words of all ones.
  const auto *sn = static_cast<const REDASequenceNumber *>(value);
  return put32(stream, static_cast<uint32_t>(sn->high)) && put32(stream, sn->low) ? 1 : 0;
}

int PRESPsService_serializeOriginalWriterInfo(void *, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                                              int, void *) {
  // The GUID comes first, then the high and low words, the order in which
  // PRESPsService_deserializeOriginalWriterInfo reads them back.
  const auto *info = static_cast<const PRESOriginalWriterInfo *>(value);
  return MIGRtpsGuid_serialize(nullptr, &info->writerGuid, stream) && put32(stream, static_cast<uint32_t>(info->sn.high)) &&
                 put32(stream, info->sn.low)
             ? 1
             : 0;
}

int PRESPsService_deserializeOriginalWriterInfo(void *, void *value, QEXCdrStream *stream, int, int, void *) {
  auto *info = static_cast<PRESOriginalWriterInfo *>(value);
  // The signed high word is read through an unsigned local, since get32 takes an unsigned target.
  // If the stream ends early, the GUID may already be overwritten while the number is not, so the
  // value must not be used after a 0.
  uint32_t high = 0;
  if (!MIGRtpsGuid_deserialize(nullptr, &info->writerGuid, stream) || !get32(stream, &high) ||
      !get32(stream, &info->sn.low)) {
    return 0;
  }
  info->sn.high = static_cast<int32_t>(high);
  return 1;
}

int PRESPsService_serializeDeadlineQosPolicy(void *, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                                             int, void *) {
  // The period is the whole value. The unnamed parameters are there to fit
  // PRESTypePluginSerializeFunction, the type through which serializeParameter calls the routines
  // of its policies.
  return putTime(stream, static_cast<const PRESDeadlineQosPolicy *>(value)->period) ? 1 : 0;
}
int PRESPsService_deserializeDeadlineQosPolicy(void *, void *value, QEXCdrStream *stream, int, int, void *) {
  return getTime(stream, &static_cast<PRESDeadlineQosPolicy *>(value)->period) ? 1 : 0;
}
int PRESPsService_serializeDestinationOrderQosPolicy(void *, const void *value, QEXCdrStream *stream, int,
                                                     QEXEncapsulationId, int, void *) {
  return put32(stream, static_cast<uint32_t>(static_cast<const PRESDestinationOrderQosPolicy *>(value)->kind)) ? 1 : 0;
}
int PRESPsService_deserializeDestinationOrderQosPolicy(void *, void *value, QEXCdrStream *stream, int, int, void *) {
  // The word goes straight into kind, and a short stream leaves kind unchanged. The number is
  // stored as received, without a comparison with known kinds.
  return get32(stream, reinterpret_cast<uint32_t *>(&static_cast<PRESDestinationOrderQosPolicy *>(value)->kind)) ? 1 : 0;
}
int PRESPsService_serializeDurabilityQosPolicy(void *, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                                               int, void *) {
  return put32(stream, static_cast<uint32_t>(static_cast<const PRESDurabilityQosPolicy *>(value)->kind)) ? 1 : 0;
}
int PRESPsService_deserializeDurabilityQosPolicy(void *, void *value, QEXCdrStream *stream, int, int, void *) {
  return get32(stream, reinterpret_cast<uint32_t *>(&static_cast<PRESDurabilityQosPolicy *>(value)->kind)) ? 1 : 0;
}
int PRESPsService_serializeLatencyBudgetQosPolicy(void *, const void *value, QEXCdrStream *stream, int,
                                                  QEXEncapsulationId, int, void *) {
  return putTime(stream, static_cast<const PRESLatencyBudgetQosPolicy *>(value)->duration) ? 1 : 0;
}
int PRESPsService_deserializeLatencyBudgetQosPolicy(void *, void *value, QEXCdrStream *stream, int, int, void *) {
  return getTime(stream, &static_cast<PRESLatencyBudgetQosPolicy *>(value)->duration) ? 1 : 0;
}
int PRESPsService_serializeLifespanQosPolicy(void *, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                                             int, void *) {
  return putTime(stream, static_cast<const PRESLifespanQosPolicy *>(value)->duration) ? 1 : 0;
}
int PRESPsService_deserializeLifespanQosPolicy(void *, void *value, QEXCdrStream *stream, int, int, void *) {
  return getTime(stream, &static_cast<PRESLifespanQosPolicy *>(value)->duration) ? 1 : 0;
}
int PRESPsService_serializeLivelinessQosPolicy(void *, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                                               int, void *) {
  const auto *p = static_cast<const PRESLivelinessQosPolicy *>(value);
  // The kind and the lease duration share the layout of reliability, so
  // PRESPsService_getLivelinessQosPolicyMaxSizeSerialized adds up the same two parts.
  return putKindAndTime(stream, p->kind, p->leaseDuration) ? 1 : 0;
}
int PRESPsService_deserializeLivelinessQosPolicy(void *, void *value, QEXCdrStream *stream, int, int, void *) {
  auto *p = static_cast<PRESLivelinessQosPolicy *>(value);
  return getKindAndTime(stream, &p->kind, &p->leaseDuration) ? 1 : 0;
}
int PRESPsService_serializeOwnershipQosPolicy(void *, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                                              int, void *) {
  return put32(stream, static_cast<uint32_t>(static_cast<const PRESOwnershipQosPolicy *>(value)->kind)) ? 1 : 0;
}
int PRESPsService_deserializeOwnershipQosPolicy(void *, void *value, QEXCdrStream *stream, int, int, void *) {
  return get32(stream, reinterpret_cast<uint32_t *>(&static_cast<PRESOwnershipQosPolicy *>(value)->kind)) ? 1 : 0;
}
int PRESPsService_serializePresentationQosPolicy(void *, const void *value, QEXCdrStream *stream, int,
                                                 QEXEncapsulationId, int, void *) {
  const auto *p = static_cast<const PRESPresentationQosPolicy *>(value);
  // The scope word goes first and the two flags follow. Both flags pass through putBoolean, so
  // they reach the wire as 0 or 1 whatever nonzero value the policy holds.
  return put32(stream, static_cast<uint32_t>(p->accessScope)) && putBoolean(stream, p->coherentAccess) &&
                 putBoolean(stream, p->orderedAccess)
             ? 1
             : 0;
}
int PRESPsService_deserializePresentationQosPolicy(void *, void *value, QEXCdrStream *stream, int, int, void *) {
  auto *p = static_cast<PRESPresentationQosPolicy *>(value);
  uint32_t scope = 0;
  // The flags are read directly into the policy and the scope is stored last. A failure at the
  // second flag therefore leaves the first one changed and the scope as it was.
  if (!get32(stream, &scope) || !getBoolean(stream, &p->coherentAccess) || !getBoolean(stream, &p->orderedAccess)) {
    return 0;
  }
  p->accessScope = static_cast<int32_t>(scope);
  return 1;
}
int PRESPsService_serializeReliabilityQosPolicy(void *, const void *value, QEXCdrStream *stream, int,
                                                QEXEncapsulationId, int, void *) {
  const auto *p = static_cast<const PRESReliabilityQosPolicy *>(value);
  return putKindAndTime(stream, p->kind, p->maxBlockingTime) ? 1 : 0;
}
int PRESPsService_deserializeReliabilityQosPolicy(void *, void *value, QEXCdrStream *stream, int, int, void *) {
  auto *p = static_cast<PRESReliabilityQosPolicy *>(value);
  return getKindAndTime(stream, &p->kind, &p->maxBlockingTime) ? 1 : 0;
}

int PRESPsService_serializePartitionQosPolicy(void *, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                                              int, void *) {
  // Turns the comma-separated text into a CDR sequence of strings: a count, then for each name its
  // length with terminator, its characters and a zero. From position 0, "A,BC" takes 19 octets:
  // count 2 at 0, length 2 at 4, "A" and zero at 8, two of padding, length 3 at 12, "BC" and zero
  // at 16.
  const auto *p = static_cast<const PRESPartitionQosPolicy *>(value);
  if (p->str == nullptr) {
    // One empty name.
    if (!put32(stream, 1) || !put32(stream, 1) || !QEXCdrStream_checkSize(stream, 1)) {
      return 0;
    }
    // This form takes 9 octets from an aligned position: the count 1, the length 1 and the
    // terminator.
    const char zero = 0;
    QEXCdrStream_serialize1ByteFast(stream, &zero);
    return 1;
  }
  // Alignment happens before the position is saved, so the saved position is exactly where the
  // count belongs.
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  // The names end at the string's terminator, which must lie inside the buffer.
  const char *end = static_cast<const char *>(std::memchr(p->str, 0, p->_maximum));
  // Text without a terminator inside its buffer is refused, since the token walk below would
  // otherwise run past the end.
  if (end == nullptr) {
    return 0;
  }
  // The number of names is known only after the walk, so its four octets are skipped now and
  // filled in at the end.
  char *countPosition = QEXCdrStream_getCurrentPosition(stream);
  QEXCdrStream_incrementCurrentPosition(stream, 4);
  uint32_t count = 0;
  const char *token = p->str;
  while (token != nullptr) {
    int32_t length = 0;
    const char *next = REDAString_getToken(&length, token, ',');
    // A token may reach up to the terminator but not beyond it, which keeps the copy below inside
    // the text.
    if (length < 0 || token + length > end) {
      return 0;
    }
    // The length on the wire counts the terminator, so "BC" is announced as 3. put32 also adds the
    // padding that the previous name may call for.
    if (!put32(stream, static_cast<uint32_t>(length) + 1) || !QEXCdrStream_checkSize(stream, length + 1)) {
      return 0;
    }
    // The terminator is written separately because in the source text a name may be followed by a
    // comma instead of a zero.
    QEXCdrStream_serializePrimitiveArrayFast(stream, token, static_cast<uint32_t>(length), QEX_CDR_CHAR_TYPE);
    const char zero = 0;
    QEXCdrStream_serialize1ByteFast(stream, &zero);
    ++count;
    token = next;
  }
  // The position after the last name is saved and restored around the late write of the count.
  // Without that, the next parameter would overwrite the names.
  char *here = QEXCdrStream_getCurrentPosition(stream);
  QEXCdrStream_setCurrentPosition(stream, countPosition);
  QEXCdrStream_serialize4ByteFast(stream, &count);
  QEXCdrStream_setCurrentPosition(stream, here);
  return 1;
}

int PRESPsService_deserializePartitionQosPolicy(void *, void *value, QEXCdrStream *stream, int, int, void *,
                                                REDAFastBufferPool *pool) {
  const char *const METHOD = "PRESPsService_deserializePartitionQosPolicy";
  // Does the reverse of the serializer: joins the names with commas in one pool buffer. On success
  // p->str points at that buffer, so whoever holds the policy has to return it to the same pool.
  // The two exits before the buffer is obtained leave the policy untouched.
  auto *p = static_cast<PRESPartitionQosPolicy *>(value);
  if (pool == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "pool length");
    return 0;
  }
  char *buffer = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
  if (buffer == nullptr) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "out of buffers");
    return 0;
  }
  const uint32_t maximum = static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(pool));
  // Later failures go through here, so the buffer returns to the pool and the policy is emptied
  // instead of pointing at memory it no longer holds.
  auto fail = [&]() {
    REDAFastBufferPool_returnBuffer(pool, buffer);
    p->str = nullptr;
    p->_length = 0;
    p->_maximum = 0;
    return 0;
  };
  uint32_t sequenceLength = 0;
  // Even an empty result needs one octet for its terminator, so a pool with buffers of size 0
  // cannot serve.
  if (maximum < 1 || !get32(stream, &sequenceLength)) {
    return fail();
  }
  // Every name takes a length word and at least its terminator.
  if (sequenceLength > static_cast<uint32_t>(QEXCdrStream_getRemainder(stream)) / 5u) {
    // With 20 octets left, at most 20 / 5 = 4 names can follow, so a count of 5 is refused before
    // the loop starts.
    return fail();
  }
  // Counts the characters joined so far, commas included and the terminator not. It is also the
  // index of the next free octet in the buffer.
  uint32_t length = 0;
  for (uint32_t i = 0; i < sequenceLength; ++i) {
    uint32_t stringLength = 0;
    // get32 skips the padding between names. The length is then compared with what remains in the
    // stream, so the terminator test below does not read beyond it.
    if (!get32(stream, &stringLength) || stringLength < 1 ||
        stringLength > static_cast<uint32_t>(QEXCdrStream_getRemainder(stream))) {
      return fail();
    }
    const char *name = QEXCdrStream_getCurrentPosition(stream);
    // The separator before the name, its characters and the final terminator.
    const uint64_t needed = static_cast<uint64_t>(length) + (i > 0 ? 1u : 0u) + stringLength;
    // The sum is formed in 64 bits, so a very large length cannot wrap and pass. With "A" already
    // stored and "BC" next, needed is 1 + 1 + 3 = 5, which just fits a buffer of 5 as "A,BC" and
    // its zero.
    if (!isTerminatedName(name, stringLength) || needed > maximum) {
      return fail();
    }
    if (i > 0) {
      buffer[length++] = ',';
    }
    // The name's own terminator is left out, because a comma or the final zero takes its place.
    std::memcpy(buffer + length, name, stringLength - 1);
    length += stringLength - 1;
    // The stream moves past the terminator as well, so the next length is read from behind the
    // complete name.
    QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(stringLength));
  }
  // With no names the loop does not run and this gives an empty string of length 0, the same
  // result as for one empty name. The string is then non-null, unlike the default partition built
  // by partitionOf.
  buffer[length] = 0;
  p->str = buffer;
  p->_maximum = maximum;
  p->_length = length;
  return 1;
}

uint32_t PRESPsService_getDeadlineQosPolicyMaxSizeSerialized(void *, uint32_t a) {
  // In these size routines a is the position where the value would start, and the result is the
  // number of octets added, not the end position.
  return MIGRtps_getTimeMaxSizeSerialized(a);
}
uint32_t PRESPsService_getLatencyBudgetQosPolicyMaxSizeSerialized(void *, uint32_t a) {
  return MIGRtps_getTimeMaxSizeSerialized(a);
}
uint32_t PRESPsService_getLifespanQosPolicyMaxSizeSerialized(void *, uint32_t a) {
  return MIGRtps_getTimeMaxSizeSerialized(a);
}
uint32_t PRESPsService_getDestinationOrderQosPolicyMaxSizeSerialized(void *, uint32_t a) { return sizeOf32(a); }
uint32_t PRESPsService_getDurabilityQosPolicyMaxSizeSerialized(void *, uint32_t a) { return sizeOf32(a); }
uint32_t PRESPsService_getOwnershipQosPolicyMaxSizeSerialized(void *, uint32_t a) { return sizeOf32(a); }
uint32_t PRESPsService_getLivelinessQosPolicyMaxSizeSerialized(void *, uint32_t a) {
  // The time is measured from where the kind word ends, since its padding depends on that
  // position. At a = 2 the kind takes 6 octets and the time is sized from 8.
  return sizeOf32(a) + MIGRtps_getTimeMaxSizeSerialized(align4(a) + 4u);
}
uint32_t PRESPsService_getReliabilityQosPolicyMaxSizeSerialized(void *, uint32_t a) {
  return sizeOf32(a) + MIGRtps_getTimeMaxSizeSerialized(align4(a) + 4u);
}
uint32_t PRESPsService_getPresentationQosPolicyMaxSizeSerialized(void *, uint32_t a) {
  // A CDR boolean is one octet and needs no alignment, so its size can be taken at position 0.
  // From a = 0 the total is 4 + 1 + 1 = 6.
  return sizeOf32(a) + 2u * MIGRtps_getBooleanMaxSizeSerialized(0);
}
uint32_t PRESPsService_getPartitionQosPolicyMaxSizeSerialized(void *, uint32_t a, uint32_t count,
                                                              uint32_t characters) {
  // The bound is the count word, 7 octets per name and the given characters. For a = 0, count 2
  // and characters 5 it is 4 + 14 + 5 = 23.
  return sizeOf32(a) + count * 7u + characters;
}

void PRESPsService_printDeadlineQosPolicy(const PRESDeadlineQosPolicy *policy, const char *name, int indent) {
  // A null result from the preamble ends the print before a field of the policy is touched. The
  // fields that follow are indented one level deeper than the name; the other print routines work
  // the same way.
  if (QEXCdrType_printNonPrimitivePreamble(policy, name, indent) == nullptr) return;
  QEXCdrType_printTime(&policy->period, "deadlinePeriod", indent + 1);
}
void PRESPsService_printDestinationOrderQosPolicy(const PRESDestinationOrderQosPolicy *policy, const char *name,
                                                  int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(policy, name, indent) == nullptr) return;
  QEXCdrType_printEnum(&policy->kind, "kind", indent + 1);
}
void PRESPsService_printDurabilityQosPolicy(const PRESDurabilityQosPolicy *policy, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(policy, name, indent) == nullptr) return;
  QEXCdrType_printEnum(&policy->kind, "kind", indent + 1);
}
void PRESPsService_printLatencyBudgetQosPolicy(const PRESLatencyBudgetQosPolicy *policy, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(policy, name, indent) == nullptr) return;
  QEXCdrType_printTime(&policy->duration, "duration", indent + 1);
}
void PRESPsService_printLifespanQosPolicy(const PRESLifespanQosPolicy *policy, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(policy, name, indent) == nullptr) return;
  QEXCdrType_printTime(&policy->duration, "duration", indent + 1);
}
void PRESPsService_printLivelinessQosPolicy(const PRESLivelinessQosPolicy *policy, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(policy, name, indent) == nullptr) return;
  QEXCdrType_printEnum(&policy->kind, "kind", indent + 1);
  QEXCdrType_printTime(&policy->leaseDuration, "leaseDuration", indent + 1);
}
void PRESPsService_printOwnershipQosPolicy(const PRESOwnershipQosPolicy *policy, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(policy, name, indent) == nullptr) return;
  QEXCdrType_printEnum(&policy->kind, "kind", indent + 1);
}
void PRESPsService_printPartitionQosPolicy(const PRESPartitionQosPolicy *policy, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(policy, name, indent) == nullptr) return;
  QEXCdrType_printUnsignedLong(&policy->_length, "length", indent + 1);
  QEXCdrType_printUnsignedLong(&policy->_maximum, "maximum", indent + 1);
  // The default partition has a null string, so it is shown as an empty one instead of passing
  // null to the printer.
  QEXCdrType_printString(policy->str != nullptr ? policy->str : "", "string", indent + 1);
}
void PRESPsService_printPresentationQosPolicy(const PRESPresentationQosPolicy *policy, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(policy, name, indent) == nullptr) return;
  QEXCdrType_printEnum(&policy->accessScope, "accessScope", indent + 1);
  QEXCdrType_printBoolean(&policy->coherentAccess, "coherentAccess", indent + 1);
  QEXCdrType_printBoolean(&policy->orderedAccess, "orderedAccess", indent + 1);
}
void PRESPsService_printReliabilityQosPolicy(const PRESReliabilityQosPolicy *policy, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(policy, name, indent) == nullptr) return;
  QEXCdrType_printEnum(&policy->kind, "kind", indent + 1);
  QEXCdrType_printTime(&policy->maxBlockingTime, "maxBlockingTime", indent + 1);
}

int PRESPsService_compareOriginalWriterInfo(const PRESOriginalWriterInfo *left, const PRESOriginalWriterInfo *right) {
  // Orders by GUID, then by the signed high word, then by the unsigned low word. The unknown
  // number {-1, 0xFFFFFFFF} thus sorts before {0, 0}. The words are compared and not subtracted,
  // so a large difference cannot overflow.
  const int g = MIGRtpsGuid_compare(&left->writerGuid, &right->writerGuid);
  if (g != 0) return g;
  if (left->sn.high != right->sn.high) return left->sn.high < right->sn.high ? -1 : 1;
  if (left->sn.low != right->sn.low) return left->sn.low < right->sn.low ? -1 : 1;
  return 0;
}

int PRESPsService_comparePartitionQosPolicy(const PRESPartitionQosPolicy *left, const PRESPartitionQosPolicy *right) {
  // The shorter text sorts first, so "B" comes before "AA"; the order is consistent but not
  // alphabetical.
  if (left->_length != right->_length) {
    return static_cast<int>(left->_length) - static_cast<int>(right->_length);
  }
  // Two empty partitions are equal whether their string is null or "", and the return here keeps a
  // null pointer away from memcmp.
  if (left->_length == 0) return 0;
  // The texts are compared octet by octet, so the same names in another order, such as "A,B" and
  // "B,A", count as different.
  return std::memcmp(left->str, right->str, left->_length);
}
