// The pieces the four built-in data types share that need nothing of the type-code factory: the
// configuration records of endpoints and participants, the encapsulation header, the size
// arithmetic, the common slots of the plug-in records and the temporary unbounded endpoint.
#include "api/builtin/builtin_common.h"

#include <ctime>
#include <new>

#include "platform/heap.h"
#include "platform/log_rate.h"
#include "platform/ntp_time.h"
#include "types/type_code.h"

namespace {
constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;
}  // namespace

const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *DDS_BuiltinType_getEndpointConfigI(
    PRESTypePluginEndpointData endpointData) {
  if (endpointData == nullptr) {
    return nullptr;
  }
  return static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(
      static_cast<PRESTypePluginDefaultEndpointData *>(endpointData)->_typeSpecificData);
}

int32_t DDS_BuiltinType_getAllocSizeI(PRESTypePluginEndpointData endpointData) {
  const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config = DDS_BuiltinType_getEndpointConfigI(endpointData);
  return config == nullptr ? DDS_BUILTIN_TYPE_UNBOUNDED_SIZE : config->allocSize;
}

int32_t DDS_BuiltinType_getAllocKeySizeI(PRESTypePluginEndpointData endpointData) {
  const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config = DDS_BuiltinType_getEndpointConfigI(endpointData);
  return config == nullptr ? DDS_BUILTIN_TYPE_UNBOUNDED_SIZE : config->allocKeySize;
}

const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *DDS_BuiltinType_getParticipantConfigI(
    PRESTypePluginParticipantData participantData) {
  if (participantData == nullptr) {
    return nullptr;
  }
  return static_cast<const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *>(
      static_cast<PRESTypePluginDefaultParticipantData *>(participantData)->_typeSpecificData);
}

bool DDS_BuiltinType_setMemberBoundI(QEXCdrTypeCode *typeCode, uint32_t memberIndex, int32_t bound) {
  if (typeCode == nullptr || (typeCode->_kind & QEX_CDR_TYPE_CODE_STREAM_MARKER) != 0 ||
      memberIndex >= typeCode->_memberCount || typeCode->_members == nullptr || bound < 0) {
    return false;
  }
  QEXCdrTypeCode *memberType = typeCode->_members[memberIndex]._typeCode;
  if (memberType == nullptr || (memberType->_kind & QEX_CDR_TYPE_CODE_STREAM_MARKER) != 0) {
    return false;
  }
  uint32_t kind = memberType->_kind & ~QEX_CDR_TYPE_CODE_MODIFIER_MASK;
  if (kind != QEX_CDR_TK_STRING && kind != QEX_CDR_TK_SEQUENCE) {
    return false;
  }
  memberType->_length = static_cast<uint32_t>(bound);
  return true;
}

bool DDS_BuiltinType_serializeEncapsulationI(QEXCdrStream *stream, QEXEncapsulationId encapsulationId,
                                             const char *method) {
  if (encapsulationId > 3 || !QEXCdrStream_setEncapsulationKind(stream, encapsulationId) ||
      !QEXCdrStream_serializeEncapsulationHeader(stream)) {
    DDSLog_error(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "cdr encapsulation");
    return false;
  }
  return true;
}

bool DDS_BuiltinType_deserializeEncapsulationI(QEXCdrStream *stream, const char *method) {
  // The header reader accepts the identifiers 0 to 3 only.
  if (!QEXCdrStream_deserializeEncapsulationHeader(stream)) {
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, "cdr encapsulation");
    return false;
  }
  return true;
}

bool DDS_BuiltinType_sizeStartI(uint64_t *offset, int includeEncapsulation, QEXEncapsulationId encapsulationId,
                                uint32_t currentAlignment, const char *method) {
  uint64_t a = currentAlignment;
  if (includeEncapsulation) {
    if (encapsulationId > 3) {
      DDSLog_error(SUB, method, &DDS_BUILTIN_LOG_INVALID_ENCAPSULATION_ID_d, static_cast<int>(encapsulationId));
      return false;
    }
    a = DDS_BuiltinType_align(a, 2) + 2;
    a = DDS_BuiltinType_align(a, 2) + 2;
  }
  *offset = a;
  return true;
}

uint32_t DDS_BuiltinType_sizeResultI(uint64_t end, uint32_t currentAlignment) {
  uint64_t size = end - currentAlignment;
  return size > DDS_BUILTIN_TYPE_UNBOUNDED_SERIALIZED_SIZE ? DDS_BUILTIN_TYPE_UNBOUNDED_SERIALIZED_SIZE
                                                           : static_cast<uint32_t>(size);
}

uint32_t DDS_BuiltinType_getSingleValueMaxSizeI(PRESTypePluginEndpointData endpointData, int includeEncapsulation,
                                                QEXEncapsulationId encapsulationId, uint32_t currentAlignment,
                                                const char *method) {
  int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpointData);
  if (allocSize == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE) {
    return DDS_BUILTIN_TYPE_UNBOUNDED_SERIALIZED_SIZE;
  }
  uint64_t a = 0;
  if (!DDS_BuiltinType_sizeStartI(&a, includeEncapsulation, encapsulationId, currentAlignment, method)) {
    return 1;
  }
  return DDS_BuiltinType_sizeResultI(DDS_BuiltinType_align(a, 4) + 4 + static_cast<uint64_t>(allocSize),
                                     currentAlignment);
}

PRESTypePlugin *DDS_BuiltinType_newPluginI(const QEXCdrTypeCode *typeCode, const char *typeName, const char *method) {
  PRESTypePlugin *plugin = nullptr;
  if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "plugin");
    return nullptr;
  }
  // The heap hands out zeroed blocks: every slot not set here is null.
  plugin->createSampleFnc = PRESTypePluginDefaultEndpointData_createSample;
  plugin->destroySampleFnc = PRESTypePluginDefaultEndpointData_deleteSample;
  plugin->getSampleFnc = PRESTypePluginDefaultEndpointData_getSample;
  plugin->returnSampleFnc = PRESTypePluginDefaultEndpointData_returnSample;
  plugin->typeCode = typeCode;
  plugin->languageKind = PRES_TYPEPLUGIN_BUILTIN_TYPE;
  plugin->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};
  plugin->getBufferFnc = PRESTypePluginDefaultEndpointData_getBuffer;
  plugin->returnBufferFnc = PRESTypePluginDefaultEndpointData_returnBuffer;
  plugin->endpointTypeName = typeName;
  return plugin;
}

void DDS_BuiltinType_deletePluginI(PRESTypePlugin *plugin) {
  if (plugin != nullptr) {
    QEXOsapiHeap_freeStructure(plugin);
  }
}

void DDS_BuiltinTypeTemporaryEndpoint_initialize(DDS_BuiltinTypeTemporaryEndpoint *self,
                                                 PRESTypePluginGetSerializedSampleMaxSizeFunction getMaxSize) {
  self->endpointData = PRESTypePluginDefaultEndpointData{};
  self->config.allocSize = DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;
  self->config.allocKeySize = DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;
  self->config.maxSize = DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;
  self->config.maxKeySize = DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;
  self->endpointData._typeSpecificData = &self->config;
  if (getMaxSize != nullptr) {
    self->endpointData._serializedSampleMaxSize =
        getMaxSize(&self->endpointData, 1, QEXCdrStream_getNativeEncapsulationId(), 0);
  }
}

bool DDS_BuiltinType_serializeToCdrBufferI(char *buffer, uint32_t *length, const void *sample,
                                           PRESTypePluginSerializeFunction serializeFnc,
                                           PRESTypePluginGetSerializedSampleSizeFunction sizeFnc,
                                           PRESTypePluginGetSerializedSampleMaxSizeFunction maxSizeFnc) {
  if (length == nullptr) {
    return false;
  }
  DDS_BuiltinTypeTemporaryEndpoint endpoint;
  DDS_BuiltinTypeTemporaryEndpoint_initialize(&endpoint, maxSizeFnc);
  // Conversions to a flat buffer write little-endian CDR.
  constexpr QEXEncapsulationId kId = 1;
  if (buffer == nullptr) {
    *length = sizeFnc(&endpoint.endpointData, 1, kId, 0, sample);
    return *length != 0;
  }
  if (*length > static_cast<uint32_t>(INT32_MAX)) {
    *length = static_cast<uint32_t>(INT32_MAX);
  }
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer, static_cast<int32_t>(*length));
  bool ok = serializeFnc(&endpoint.endpointData, sample, &stream, 1, kId, 1, nullptr) != 0;
  *length = static_cast<uint32_t>(QEXCdrStream_getCurrentPositionOffset(&stream));
  return ok;
}

const char *const DDS_BUILTIN_COUNT_REFUSED_FAULT = "sequence count larger than the bytes left";

namespace {
// The refusals of peers' counts, one rate per method that refused.
QEXLogRateTable g_refusedCounts;

void logRefusedCount(const char *method, uint32_t count, int64_t room) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const QEXNtpTime now = {static_cast<int32_t>(ts.tv_sec), 0};
  QEXLog_emitRateLimited(QEXLogRateTable_find(&g_refusedCounts, method), &now, DDSLog_g_module,
                         DDS_BUILTIN_TYPE_SUBMODULE, QEXLog_LEVEL_ERROR, method, &DDS_BUILTIN_LOG_COUNT_REFUSED_uls,
                         count, static_cast<long long>(room));
}
}  // namespace

bool DDS_BuiltinType_checkPeerCountI(const QEXCdrStream *stream, uint32_t count, uint32_t minElementSize,
                                     const char *method) {
  if (DDS_BuiltinType_countFitsI(stream, count, minElementSize)) return true;
  QEXLog_noteInputFault(DDS_BUILTIN_COUNT_REFUSED_FAULT);
  logRefusedCount(method, count, QEXCdrStream_getRemainder(stream));
  return false;
}

bool DDS_BuiltinType_checkPeekedPeerCountI(const QEXCdrStream *stream, uint32_t count, uint32_t minElementSize,
                                           const char *method) {
  // The caller's stream stays where it is: the check looks at a copy moved past the count.
  QEXCdrStream pastCount = *stream;
  if (!QEXCdrStream_align(&pastCount, 4) || !QEXCdrStream_incrementCurrentPosition(&pastCount, 4)) {
    // No count fits here at all: nothing is left for its elements.
    pastCount._currentPosition = pastCount._buffer + pastCount._bufferLength;
  }
  return DDS_BuiltinType_checkPeerCountI(&pastCount, count, minElementSize, method);
}
