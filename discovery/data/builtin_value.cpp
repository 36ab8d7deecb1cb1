// Scalar, string and octet values of the discovery data.
#include <cstring>

#include "cdr/parameter_list.h"
#include "discovery/data/builtin.h"
#include "discovery/data/builtin_stream.h"
#include "discovery/disc_log.h"
#include "presentation/service/records/endpoint_property.h"
#include "rtps/primitives.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_BUILTIN;

uint32_t pad(uint32_t offset, uint32_t alignment) {
  return (offset + alignment - 1) & ~(alignment - 1);
}

// pad to 4, then n octets.
uint32_t aligned4Size(uint32_t offset, uint32_t n) { return pad(offset, 4) + n - offset; }

template <typename T>
const T *as(const void *value) {
  return static_cast<const T *>(value);
}

int writeDuration(QEXCdrStream *stream, const QEXNtpTime *t) { return MIGRtps_serializeTime(nullptr, t, stream); }
int readDuration(QEXCdrStream *stream, QEXNtpTime *t) { return MIGRtps_deserializeTime(nullptr, t, stream); }

// A buffer of the pool for a value's own pointer; the messages of the pooled readers.
template <typename T>
bool takePoolBuffer(REDAFastBufferPool *pool, T **buffer, const char *method) {
  if (pool == nullptr) {
    DISC_logError(SUB, method, &DISCLog_UNMATCHED_MAX_LENGTH_d, 0);
    return false;
  }
  void *b = REDAFastBufferPool_getBuffer(pool);
  if (b == nullptr) {
    DISC_logWarning(SUB, method, &DISCLog_OUT_OF_BUFFERS);
    return false;
  }
  *buffer = static_cast<T *>(b);
  return true;
}

int readPooledName(REDAFastBufferPool *pool, char **name, QEXCdrStream *stream, const char *method) {
  if (!takePoolBuffer(pool, name, method)) return 0;
  (*name)[0] = 0;
  uint32_t room = static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(pool));
  if (room > DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH) room = DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH;
  return QEXCdrStream_deserializeString(stream, *name, room);
}

int writeName(const char *name, QEXCdrStream *stream) {
  if (name == nullptr) return 1;
  if (strlen(name) + 1 > DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH) return 0;
  return QEXCdrStream_serializeString(stream, name, DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH);
}

int writeOctets(const PRESSequenceOctet *v, QEXCdrStream *stream) {
  return QEXCdrStream_serializePrimitiveSequence(stream, v->_buffer, v->_length, v->_maximum, QEX_CDR_OCTET_TYPE);
}

int readPooledOctets(REDAFastBufferPool *pool, PRESSequenceOctet *v, QEXCdrStream *stream, const char *method) {
  if (!takePoolBuffer(pool, &v->_buffer, method)) return 0;
  v->_maximum = static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(pool));
  v->_length = 0;
  if (!QEXCdrStream_deserializePrimitiveSequence(stream, v->_buffer, &v->_length, v->_maximum, QEX_CDR_OCTET_TYPE)) {
    DISC_logError(SUB, method, &DISCLog_UNMATCHED_MAX_LENGTH_d, static_cast<int>(v->_maximum));
    return 0;
  }
  return 1;
}

uint32_t octetsMaxSize(uint32_t offset, int32_t maximumLength) {
  uint32_t n = maximumLength > 0 ? static_cast<uint32_t>(maximumLength) : 0;
  return aligned4Size(offset, 4) + n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Durations
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_serializeDeadlineQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  return writeDuration(stream, &as<PRESDeadlineQosPolicy>(value)->period);
}
int DISCBuiltin_deserializeDeadlineQosPolicy(void *, PRESDeadlineQosPolicy *value, QEXCdrStream *stream, int, int,
                                             void *) {
  return readDuration(stream, &value->period);
}
uint32_t DISCBuiltin_getDeadlineQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 8); }

int DISCBuiltin_serializeLatencyBudgetQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  return writeDuration(stream, &as<PRESLatencyBudgetQosPolicy>(value)->duration);
}
int DISCBuiltin_deserializeLatencyBudgetQosPolicy(void *, PRESLatencyBudgetQosPolicy *value, QEXCdrStream *stream,
                                                  int, int, void *) {
  return readDuration(stream, &value->duration);
}
uint32_t DISCBuiltin_getLatencyBudgetQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 8); }

int DISCBuiltin_serializeLifespanQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  return writeDuration(stream, &as<PRESLifespanQosPolicy>(value)->duration);
}
int DISCBuiltin_deserializeLifespanQosPolicy(void *, PRESLifespanQosPolicy *value, QEXCdrStream *stream, int, int,
                                             void *) {
  return readDuration(stream, &value->duration);
}
uint32_t DISCBuiltin_getLifespanQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 8); }

// ---------------------------------------------------------------------------------------------
// Kinds
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_serializeDestinationOrderQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  return DISCBuiltinStream_writeLong(stream, as<PRESDestinationOrderQosPolicy>(value)->kind);
}
int DISCBuiltin_deserializeDestinationOrderQosPolicy(void *, PRESDestinationOrderQosPolicy *value,
                                                     QEXCdrStream *stream, int, int, void *) {
  return DISCBuiltinStream_readLong(stream, &value->kind);
}
uint32_t DISCBuiltin_getDestinationOrderQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 4); }

int DISCBuiltin_serializeDurabilityQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  return DISCBuiltinStream_writeLong(stream, as<PRESDurabilityQosPolicy>(value)->kind);
}
int DISCBuiltin_deserializeDurabilityQosPolicy(void *, PRESDurabilityQosPolicy *value, QEXCdrStream *stream, int, int,
                                               void *) {
  return DISCBuiltinStream_readLong(stream, &value->kind);
}
uint32_t DISCBuiltin_getDurabilityQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 4); }

int DISCBuiltin_serializeOwnershipQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  return DISCBuiltinStream_writeLong(stream, as<PRESOwnershipQosPolicy>(value)->kind);
}
int DISCBuiltin_deserializeOwnershipQosPolicy(void *, PRESOwnershipQosPolicy *value, QEXCdrStream *stream, int, int,
                                              void *) {
  return DISCBuiltinStream_readLong(stream, &value->kind);
}
uint32_t DISCBuiltin_getOwnershipQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 4); }

int DISCBuiltin_serializeServiceQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  return DISCBuiltinStream_writeLong(stream, as<PRESServiceQosPolicy>(value)->kind);
}
int DISCBuiltin_deserializeServiceQosPolicy(void *, PRESServiceQosPolicy *value, QEXCdrStream *stream, int, int,
                                            void *) {
  return DISCBuiltinStream_readLong(stream, &value->kind);
}
uint32_t DISCBuiltin_getServiceQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 4); }

int DISCBuiltin_serializeAcknowledgmentKind(DISC_BUILTIN_SERIALIZE_ARGS) {
  return DISCBuiltinStream_writeLong(stream, as<PRESReliabilityQosPolicy>(value)->acknowledgmentKind);
}
int DISCBuiltin_deserializeAcknowledgmentKind(void *, PRESReliabilityQosPolicy *value, QEXCdrStream *stream, int, int,
                                              void *) {
  return DISCBuiltinStream_readLong(stream, &value->acknowledgmentKind);
}

int DISCBuiltin_serializePresentationAccessScope(DISC_BUILTIN_SERIALIZE_ARGS) {
  return DISCBuiltinStream_writeLong(stream, as<PRESPresentationQosPolicy>(value)->accessScope);
}
int DISCBuiltin_deserializePresentationAccessScope(void *, PRESPresentationQosPolicy *value, QEXCdrStream *stream,
                                                   int, int, void *) {
  // The standard scopes and the highest-offered one.
  int32_t scope = 0;
  if (!DISCBuiltinStream_readLong(stream, &scope) || scope < PRES_INSTANCE_PRESENTATION_QOS ||
      scope > PRES_HIGHEST_OFFERED_PRESENTATION_QOS) {
    return 0;
  }
  value->accessScope = scope;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Structured scalars
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_serializeReliabilityQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  const auto *v = as<PRESReliabilityQosPolicy>(value);
  return DISCBuiltinStream_writeLong(stream, v->kind) && writeDuration(stream, &v->maxBlockingTime);
}
int DISCBuiltin_deserializeReliabilityQosPolicy(void *, PRESReliabilityQosPolicy *value, QEXCdrStream *stream, int,
                                                int, void *) {
  return DISCBuiltinStream_readLong(stream, &value->kind) && readDuration(stream, &value->maxBlockingTime);
}
uint32_t DISCBuiltin_getReliabilityQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 12); }

int DISCBuiltin_serializeLivelinessQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  const auto *v = as<PRESLivelinessQosPolicy>(value);
  return DISCBuiltinStream_writeLong(stream, v->kind) && writeDuration(stream, &v->leaseDuration);
}
int DISCBuiltin_deserializeLivelinessQosPolicy(void *, PRESLivelinessQosPolicy *value, QEXCdrStream *stream, int,
                                               int, void *) {
  return DISCBuiltinStream_readLong(stream, &value->kind) && readDuration(stream, &value->leaseDuration);
}
uint32_t DISCBuiltin_getLivelinessQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 12); }

int DISCBuiltin_serializeDurabilityServiceQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  const auto *v = as<PRESDurabilityServiceQosPolicy>(value);
  return writeDuration(stream, &v->serviceCleanupDelay) && DISCBuiltinStream_writeLong(stream, v->history.kind) &&
         DISCBuiltinStream_writeLong(stream, v->history.depth) &&
         DISCBuiltinStream_writeLong(stream, v->resourceLimits.maxSamples) &&
         DISCBuiltinStream_writeLong(stream, v->resourceLimits.maxInstances) &&
         DISCBuiltinStream_writeLong(stream, v->resourceLimits.maxSamplesPerInstance);
}
int DISCBuiltin_deserializeDurabilityServiceQosPolicy(void *, PRESDurabilityServiceQosPolicy *value,
                                                      QEXCdrStream *stream, int, int, void *) {
  return readDuration(stream, &value->serviceCleanupDelay) &&
         DISCBuiltinStream_readLong(stream, &value->history.kind) &&
         DISCBuiltinStream_readLong(stream, &value->history.depth) &&
         DISCBuiltinStream_readLong(stream, &value->resourceLimits.maxSamples) &&
         DISCBuiltinStream_readLong(stream, &value->resourceLimits.maxInstances) &&
         DISCBuiltinStream_readLong(stream, &value->resourceLimits.maxSamplesPerInstance);
}
uint32_t DISCBuiltin_getDurabilityServiceQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 28); }

int DISCBuiltin_serializePresentationQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  const auto *v = as<PRESPresentationQosPolicy>(value);
  // The highest-offered scope has no standard value: it travels as instance scope here (and
  // apart, in the scope parameter of this system).
  int32_t scope = v->accessScope == PRES_HIGHEST_OFFERED_PRESENTATION_QOS ? PRES_INSTANCE_PRESENTATION_QOS
                                                                          : v->accessScope;
  return DISCBuiltinStream_writeLong(stream, scope) && MIGRtps_serializeBoolean(nullptr, &v->coherentAccess, stream) &&
         MIGRtps_serializeBoolean(nullptr, &v->orderedAccess, stream);
}
int DISCBuiltin_deserializePresentationQosPolicy(void *, PRESPresentationQosPolicy *value, QEXCdrStream *stream, int,
                                                 int, void *) {
  // The standard scopes only: the highest-offered scope is this system's own and comes apart.
  int32_t scope = 0;
  if (!DISCBuiltinStream_readLong(stream, &scope) || scope < PRES_INSTANCE_PRESENTATION_QOS ||
      scope > PRES_GROUP_PRESENTATION_QOS) {
    return 0;
  }
  value->accessScope = scope;
  return MIGRtps_deserializeBoolean(nullptr, &value->coherentAccess, stream) &&
         MIGRtps_deserializeBoolean(nullptr, &value->orderedAccess, stream);
}
uint32_t DISCBuiltin_getPresentationQosPolicyMaxSizeSerialized(uint32_t o) { return aligned4Size(o, 6); }

int DISCBuiltin_serializeProductVersion(DISC_BUILTIN_SERIALIZE_ARGS) {
  if (!QEXCdrStream_checkSize(stream, 4)) return 0;
  memcpy(stream->_currentPosition, value, 4);
  stream->_currentPosition += 4;
  return 1;
}
int DISCBuiltin_deserializeProductVersion(void *, PRESProductVersion *value, QEXCdrStream *stream, int, int, void *) {
  if (!QEXCdrStream_checkSize(stream, 4)) return 0;
  memcpy(value, stream->_currentPosition, 4);
  stream->_currentPosition += 4;
  return 1;
}
uint32_t DISCBuiltin_getProductVersionMaxSizeSerialized(uint32_t) { return 4; }

int DISCBuiltin_serializeEntityVirtualGuid(DISC_BUILTIN_SERIALIZE_ARGS) {
  return MIGRtpsGuid_serialize(nullptr, as<MIGRtpsGuid>(value), stream);
}
int DISCBuiltin_deserializeEntityVirtualGuid(void *, MIGRtpsGuid *value, QEXCdrStream *stream, int, int, void *) {
  return MIGRtpsGuid_deserialize(nullptr, value, stream);
}
uint32_t DISCBuiltin_getEntityVirtualGuidMaxSizeSerialized(uint32_t) { return 16; }

int DISCBuiltin_serializeDisablePositiveAcks(DISC_BUILTIN_SERIALIZE_ARGS) {
  return MIGRtps_serializeBoolean(nullptr, as<int32_t>(value), stream);
}
int DISCBuiltin_deserializeDisablePositiveAcks(void *, int32_t *value, QEXCdrStream *stream, int, int, void *) {
  return MIGRtps_deserializeBoolean(nullptr, value, stream);
}
int DISCBuiltin_serializeExpectsVirtualHB(DISC_BUILTIN_SERIALIZE_ARGS) {
  return MIGRtps_serializeBoolean(nullptr, as<int32_t>(value), stream);
}
int DISCBuiltin_deserializeExpectsVirtualHB(void *, int32_t *value, QEXCdrStream *stream, int, int, void *) {
  return MIGRtps_deserializeBoolean(nullptr, value, stream);
}

int DISCBuiltin_serializeDirectCommunication(DISC_BUILTIN_SERIALIZE_ARGS) {
  if (!QEXCdrStream_checkSize(stream, 1)) return 0;
  *stream->_currentPosition++ = as<PRESDurabilityQosPolicy>(value)->direct_communication != 0 ? 1 : 0;
  return 1;
}
int DISCBuiltin_deserializeDirectCommunication(void *, PRESDurabilityQosPolicy *value, QEXCdrStream *stream, int, int,
                                               void *) {
  if (!QEXCdrStream_checkSize(stream, 1)) return 0;
  value->direct_communication = *stream->_currentPosition++ != 0 ? 1 : 0;
  return 1;
}
uint32_t DISCBuiltin_getDirectCommunicationMaxSizeSerialized(uint32_t) { return 1; }

int DISCBuiltin_serializeTopicQueryPublication(DISC_BUILTIN_SERIALIZE_ARGS) {
  const auto *v = as<PRESTopicQueryPublicationProperty>(value);
  if (!QEXCdrStream_checkSize(stream, 1)) return 0;
  *stream->_currentPosition++ = v->enable != 0 ? 1 : 0;
  return DISCBuiltinStream_writeLong(stream, v->sessionDepth);
}
int DISCBuiltin_deserializeTopicQueryPublication(void *, PRESTopicQueryPublicationProperty *value,
                                                 QEXCdrStream *stream, int, int, void *) {
  if (!QEXCdrStream_checkSize(stream, 1)) return 0;
  // Any non-zero octet enables, as the writer has it: the record holds 0 or 1.
  value->enable = *stream->_currentPosition++ != 0 ? 1 : 0;
  return DISCBuiltinStream_readLong(stream, &value->sessionDepth);
}
uint32_t DISCBuiltin_getTopicQueryPublicationMaxSizeSerialized(uint32_t o) {
  return 1 + aligned4Size(o + 1, 4);
}

int DISCBuiltin_serializeTypeConsistencyEnforcementQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  uint16_t kind = static_cast<uint16_t>(as<PRESTypeConsistencyEnforcementQosPolicy>(value)->kind);
  if (!QEXCdrStream_align(stream, 2) || !QEXCdrStream_checkSize(stream, 2)) return 0;
  QEXCdrStream_serialize2ByteFast(stream, &kind);
  return 1;
}
int DISCBuiltin_deserializeTypeConsistencyEnforcementQosPolicy(void *, PRESTypeConsistencyEnforcementQosPolicy *value,
                                                               QEXCdrStream *stream, int, int, void *) {
  uint16_t kind = 0;
  if (!QEXCdrStream_align(stream, 2) || !QEXCdrStream_checkSize(stream, 2)) return 0;
  QEXCdrStream_deserialize2ByteFast(stream, &kind);
  value->kind = kind;
  return 1;
}
uint32_t DISCBuiltin_getTypeConsistencyEnforcementQosPolicyMaxSizeSerialized(uint32_t o) {
  return pad(o, 2) + 2 - o;
}

int DISCBuiltin_serializeObjectId(DISC_BUILTIN_SERIALIZE_ARGS) {
  if (!QEXCdrStream_checkSize(stream, 4)) return 0;
  QEXCdrStream_serialize4ByteToBigEndianFast(stream, value);
  return 1;
}
int DISCBuiltin_deserializeObjectId(void *, uint32_t *value, QEXCdrStream *stream, int, int, void *) {
  if (!QEXCdrStream_checkSize(stream, 4)) return 0;
  QEXCdrStream_deserialize4ByteFromBigEndianFast(stream, value);
  return 1;
}
uint32_t DISCBuiltin_getObjectIdMaxSizeSerialized(uint32_t) { return 4; }

// ---------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_serializeEntityNameQosPolicyName(DISC_BUILTIN_SERIALIZE_ARGS) {
  return writeName(as<PRESEntityNameQosPolicy>(value)->name, stream);
}
int DISCBuiltin_serializeEntityNameQosPolicyRole(DISC_BUILTIN_SERIALIZE_ARGS) {
  return writeName(as<PRESEntityNameQosPolicy>(value)->roleName, stream);
}
int DISCBuiltin_deserializeEntityNameQosPolicyName(REDAFastBufferPool *pool, PRESEntityNameQosPolicy *value,
                                                   QEXCdrStream *stream, int, int, void *) {
  return readPooledName(pool, &value->name, stream, "DISCBuiltin_deserializeEntityNameQosPolicyName");
}
int DISCBuiltin_deserializeEntityNameQosPolicyRole(REDAFastBufferPool *pool, PRESEntityNameQosPolicy *value,
                                                   QEXCdrStream *stream, int, int, void *) {
  return readPooledName(pool, &value->roleName, stream, "DISCBuiltin_deserializeEntityNameQosPolicyRole");
}
uint32_t DISCBuiltin_getEntityNameQosPolicyMaxSizeSerialized(uint32_t o) {
  uint32_t size = 0;
  for (int i = 0; i < 2; ++i) {
    uint32_t header = PRESTypePlugin_getParameterHeaderSerializedSize(o + size);
    size += header + 4 + DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH;
  }
  return size;
}

// ---------------------------------------------------------------------------------------------
// Octet sequences
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_serializeUserDataQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  return writeOctets(as<PRESSequenceOctet>(value), stream);
}
int DISCBuiltin_deserializeUserDataQosPolicy(REDAFastBufferPool *pool, PRESSequenceOctet *value,
                                             QEXCdrStream *stream, int, int, void *) {
  return readPooledOctets(pool, value, stream, "DISCBuiltin_deserializeUserDataQosPolicy");
}
uint32_t DISCBuiltin_getUserDataQosPolicyMaxSizeSerialized(uint32_t o, int32_t maximumLength) {
  return octetsMaxSize(o, maximumLength);
}
int DISCBuiltin_serializeGroupDataQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  return writeOctets(as<PRESSequenceOctet>(value), stream);
}
int DISCBuiltin_deserializeGroupDataQosPolicy(REDAFastBufferPool *pool, PRESSequenceOctet *value,
                                              QEXCdrStream *stream, int, int, void *) {
  return readPooledOctets(pool, value, stream, "DISCBuiltin_deserializeGroupDataQosPolicy");
}
uint32_t DISCBuiltin_getGroupDataQosPolicyMaxSizeSerialized(uint32_t o, int32_t maximumLength) {
  return octetsMaxSize(o, maximumLength);
}
int DISCBuiltin_serializeTopicDataQosPolicy(DISC_BUILTIN_SERIALIZE_ARGS) {
  return writeOctets(as<PRESSequenceOctet>(value), stream);
}
int DISCBuiltin_deserializeTopicDataQosPolicy(REDAFastBufferPool *pool, PRESSequenceOctet *value,
                                              QEXCdrStream *stream, int, int, void *) {
  return readPooledOctets(pool, value, stream, "DISCBuiltin_deserializeTopicDataQosPolicy");
}
uint32_t DISCBuiltin_getTopicDataQosPolicyMaxSizeSerialized(uint32_t o, int32_t maximumLength) {
  return octetsMaxSize(o, maximumLength);
}
