// The driver property, the history property the driver derives from it, the one mapping of
// plug-in results to driver fail reasons, and the small helpers the driver's files share.
#include <cstring>

#include "platform/heap.h"
#include "presentation/driver/writer_history_driver_internal.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_security.h"
#include "presentation/writer/ps_writer.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr QEXNtpTime kInfinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
constexpr const char *kUnknown = "unknown";

int32_t roundUp4(int64_t size) { return static_cast<int32_t>((size + 3) & ~static_cast<int64_t>(3)); }

// A 64-bit product that a 32-bit history field must hold: false when it does not fit.
bool fitsField(int64_t value, int32_t *field) {
  if (value < 0 || value > INT32_MAX) {
    return false;
  }
  *field = static_cast<int32_t>(value);
  return true;
}

char *duplicate(const char *text) {
  char *copy = nullptr;
  const size_t length = std::strlen(text);
  if (QEXOsapiHeap_allocateString(&copy, length) == nullptr) {
    QEXLog_emit(PRESLog_g_module, WHD_SUB, QEXLog_LEVEL_ERROR, "PRESWriterHistoryDriverProperty_copy",
                &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(length));
    return nullptr;
  }
  std::memcpy(copy, text, length + 1);
  return copy;
}

// The key material text is a secret: its octets are cleared before its memory goes back.
void freeSecret(char *text) {
  if (text != nullptr) {
    volatile char *p = text;
    while (*p != 0) {
      *p++ = 0;
    }
    QEXOsapiHeap_freeString(text);
  }
}
}  // namespace

const char *const PRES_WRITER_HISTORY_DRIVER_KEY_MATERIAL_PROPERTY = "dds.data_writer.history.key_material_key";

const QEXLogMessage PRESLog_WHD_SERIALIZE_ERROR_sssd = {
    QEXLog_makeId(M, 5, 0x001), "serialize %s error in topic '%s' with type '%s' and encapsulationId %d\n"};
const QEXLogMessage PRESLog_WHD_DESERIALIZE_ERROR_sss = {QEXLog_makeId(M, 5, 0x002),
                                                         "deserialize %s error in topic '%s' with type '%s'\n"};
const QEXLogMessage PRESLog_WHD_SN_OUT_OF_ORDER_du = {
    QEXLog_makeId(M, 5, 0x003), "sequence number out of order. Expected greater or equal to (%d,%u)\n"};
const QEXLogMessage PRESLog_WHD_BATCH_PRIORITY_sdd = {QEXLog_makeId(M, 5, 0x004),
                                                      "%s batch priority:%d, sample priority:%d\n"};

void PRESWriterHistoryDriverProperty_getDefault(PRESWriterHistoryDriverProperty *p) {
  std::memset(static_cast<void *>(p), 0, sizeof(*p));
  p->sampleAllocation = {32, -1, -1};
  p->maxSamplesPerInstance = -1;
  p->instanceHashBuckets = 1;
  p->instanceAllocation = {8, -1, -1};
  p->secondEntryAllocation = {8, -1, -1};
  p->unblockRequestAllocation = {1, 4, -1};
  p->reliabilityQos.kind = PRES_BEST_EFFORT_RELIABILITY_QOS;
  p->reliabilityQos.acknowledgmentKind = PRES_PROTOCOL_ACKNOWLEDGMENT_MODE;
  p->deadlineQos.deadlinePeriod = kInfinite;
  p->historyKind = 0;
  p->writerWord = 1;
  p->historyDepth = 1;
  p->sourceTimestampTolerance = {0, 0x19999999};
  p->lifespanQos.duration = kInfinite;
  p->zeroPadding = 2;
  p->replaceUnackedSamples = 1;
  p->serializedSampleSize = -1;
  p->reservedWord = -1;
  p->numberOfSessions = 1;
  p->poolBufferMaxSize = -1;
  for (int32_t &t : p->poolBufferThresholds) {
    t = -1;
  }
  p->batchMaxDataBytes = -1;
  p->batchMaxMetaDataBytes = -1;
  p->batchMaxSamples = -1;
  p->initialBatches = 1;
  p->maxBatches = -1;
  p->batchSourceTimestampResolution = kInfinite;
  p->minKeepDuration = {0, 0x418937};
  p->maxKeepDuration = {1, 0};
  p->keepDurationTuning = {0, 0x68DB8};
  p->cookieMaxSize = 128;
  p->sendWindowSize = -1;
  p->firstVirtualSn = {-1, 0xFFFFFFFFu};
  p->appAckRemoteReaderCount = -1;
  p->remoteReaderCountMax = -1;
  p->virtualWriterAllocation = {1, -1, -1};
  p->accessScope = PRES_TOPIC_PRESENTATION_QOS;
  p->orderedAccess = 1;
  p->autopurgeUnregisteredInstancesDelay = kInfinite;
  p->autopurgeDisposedInstancesDelay = kInfinite;
  p->maxRemoteReaderFilters = 32;
  p->filterWord = 1;
  p->keyOnlyReaderPoolGrowth = {{2, -1, -1}, 0, 0, 0};
  p->keepReaderAppAckState = 1;
  p->reportApplicationAcknowledgements = 1;
  p->turboMode.frequencyMin = 10;
  p->turboMode.frequencyMax = 10000;
  p->turboMode.largestBatchSize = 32725;
  p->turboMode.samplesPerReevaluation = 100;
  p->endianness = -1;
}

int PRESWriterHistoryDriverProperty_copy(PRESWriterHistoryDriverProperty *to,
                                         const PRESWriterHistoryDriverProperty *from) {
  const char *const METHOD = "PRESWriterHistoryDriverProperty_copy";
  WHD_PRECONDITION(METHOD, to == nullptr, "to == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, from == nullptr, "src == ((void *)0)", return 0);
  char *topic = duplicate(from->topicName != nullptr ? from->topicName : kUnknown);
  char *type = topic != nullptr ? duplicate(from->typeName != nullptr ? from->typeName : kUnknown) : nullptr;
  char *key = nullptr;
  const bool keyFailed = type != nullptr && from->keyMaterialKey != nullptr &&
                         (key = duplicate(from->keyMaterialKey)) == nullptr;
  if (topic == nullptr || type == nullptr || keyFailed) {
    if (topic != nullptr) QEXOsapiHeap_freeString(topic);
    if (type != nullptr) QEXOsapiHeap_freeString(type);
    return 0;
  }
  *to = *from;
  to->topicName = topic;
  to->typeName = type;
  to->keyMaterialKey = key;
  return 1;
}

void PRESWriterHistoryDriverProperty_finalize(PRESWriterHistoryDriverProperty *property) {
  if (property == nullptr) {
    return;
  }
  if (property->topicName != nullptr) QEXOsapiHeap_freeString(property->topicName);
  if (property->typeName != nullptr) QEXOsapiHeap_freeString(property->typeName);
  freeSecret(property->keyMaterialKey);
  property->topicName = nullptr;
  property->typeName = nullptr;
  property->keyMaterialKey = nullptr;
}

int32_t PRESWriterHistoryDriver_mapPluginRetcode(const char *callerName, int32_t pluginCode,
                                                 const char *operationName) {
  struct Row {
    uint32_t code;
    int32_t reason;
    const char *text;
    int level;
  };
  static constexpr Row kRows[] = {
      {ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_HISTORY_FULL, "history full",
       QEXLog_LEVEL_WARNING},
      {ZOVA_WRITERHISTORY_RETCODE_RESOURCE_CONTENTION, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_RESOURCE_CONTENTION,
       "resource contention", QEXLog_LEVEL_WARNING},
      {ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OUT_OF_RESOURCES,
       "out of resources", QEXLog_LEVEL_WARNING},
      {ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_NOT_FOUND,
       "instance not found", QEXLog_LEVEL_WARNING},
      {ZOVA_WRITERHISTORY_RETCODE_OUT_OF_ORDER, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER,
       "timestamp order", QEXLog_LEVEL_WARNING},
      {ZOVA_WRITERHISTORY_RETCODE_LIFESPAN_EXPIRED, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_LIFESPAN_EXPIRED,
       "lifespan expired", QEXLog_LEVEL_WARNING},
      {ZOVA_WRITERHISTORY_RETCODE_BATCH_FULL, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_BATCH_FULL, "batch full",
       QEXLog_LEVEL_STATUS_LOCAL},
      {ZOVA_WRITERHISTORY_RETCODE_INSTANCE_HISTORY_FULL, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_HISTORY_FULL,
       "instance history full", QEXLog_LEVEL_WARNING},
      {ZOVA_WRITERHISTORY_RETCODE_SEND_WINDOW_FULL, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL,
       "send window full", QEXLog_LEVEL_STATUS_LOCAL},
  };
  const uint32_t code = static_cast<uint32_t>(pluginCode);
  for (const Row &row : kRows) {
    if (row.code == code) {
      QEXLog_emit(PRESLog_g_module, WHD_SUB, row.level, callerName, &QEX_LOG_ANY_FAILURE_s, row.text);
      return row.reason;
    }
  }
  WHD_ERROR(callerName, &QEX_LOG_ANY_FAILURE_s, operationName != nullptr ? operationName : "");
  return PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR;
}

int PRESWriterHistoryDriver_propertyToWriterHistoryProperty(PRESWriterHistoryDriver *me,
                                                            ZOVA_WriterHistory_Property *wh,
                                                            const PRESWriterHistoryDriverProperty *p,
                                                            int32_t sampleInfoSize, int32_t sessionCount,
                                                            int32_t *sessionIds, const MIGRtpsGuid *virtualGuid) {
  const char *const METHOD = "PRESWriterHistoryDriver_propertyToWriterHistoryProperty";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || wh == nullptr || p == nullptr || virtualGuid == nullptr ||
                       p->accessScope == PRES_HIGHEST_OFFERED_PRESENTATION_QOS,
                   "me == ((void *)0) || whProperty == ((void *)0) || property == ((void *)0) || virtualGuid == "
                   "((void *)0) || property->presentationQos.accessScope == PRES_HIGHEST_OFFERED_PRESENTATION_QOS",
                   return 0);
  (void)sessionCount;
  PRESTypePlugin *tp = me->_typePlugin;
  const int32_t k = tp != nullptr && tp->getKeyKindFnc != nullptr ? tp->getKeyKindFnc() : me->_pluginKeyKind;
  std::memset(static_cast<void *>(wh), 0, sizeof(*wh));
  wh->singleInstance = k == PRES_TYPEPLUGIN_NO_KEY ? 1 : 0;
  wh->sampleCount = p->sampleAllocation;
  wh->instanceCount = wh->singleInstance ? ZOVA_WriterHistory_AllocationSettings{1, 1, 1} : p->instanceAllocation;
  wh->maxSamplesPerInstance = wh->singleInstance ? p->sampleAllocation.maximalCount : p->maxSamplesPerInstance;
  wh->instanceHashBuckets = p->instanceHashBuckets;
  wh->ackOnLoanReturn =
      p->reliabilityQos.kind == PRES_BEST_EFFORT_RELIABILITY_QOS && p->asynchronousPublishing == 0 ? 1 : 0;
  wh->reserved1[0] = p->secondEntryAllocation.initialCount;
  wh->reserved1[1] = p->secondEntryAllocation.maximalCount;
  wh->reserved1[2] = p->secondEntryAllocation.incrementalCount;
  wh->replaceUnackedSamples = p->replaceUnackedSamples;
  wh->deadlinePeriod = p->deadlineQos.deadlinePeriod;
  wh->historyKind = p->historyKind;
  wh->historyDepth = p->historyDepth;
  wh->durabilityKind = p->durabilityKind;
  wh->lifespan = p->lifespanQos.duration;
  if (p->computeSampleSignature) {
    wh->inlineQosMaxSize = 800;
    me->_signatureKey = p->signatureKey;
  } else {
    wh->inlineQosMaxSize = 260;
  }
  wh->inlineQosAlignment = 4;
  wh->minKeepDuration = p->minKeepDuration;
  wh->maxKeepDuration = p->maxKeepDuration;
  wh->dynamicKeepDuration = p->dynamicKeepDuration;
  wh->keepDurationTuning[0] = p->keepDurationTuning.sec;
  wh->keepDurationTuning[1] = static_cast<int32_t>(p->keepDurationTuning.frac);
  wh->numberOfSessions = p->numberOfSessions;
  wh->nonCacheableSessionCount = 0;
  wh->nonCacheableSessionIds = sessionIds;
  if (p->channelList != nullptr && sessionIds != nullptr) {
    for (int32_t i = 0; i < p->channelList->count; ++i) {
      if (p->channelList->channels[i].cacheable == 0) {
        sessionIds[wh->nonCacheableSessionCount++] = i;
      }
    }
  }
  wh->enableHistoricalSession = p->enableHistoricalSession;
  wh->destinationOrderBySourceTimestamp = p->destinationOrderKind == 1 ? 1 : 0;
  wh->destinationOrderScope = p->destinationOrderScope == 1 ? 1 : 0;
  wh->sourceTimestampTolerance = p->sourceTimestampTolerance;
  wh->encapsulationCount = me->_encapsulationCount;
  wh->encapsulationInfos = me->_encapsulationInfo;
  wh->serializedSampleMaxSizes = me->_sampleBufferProperty;
  wh->serializedKeyMaxSizes = me->_keyBufferProperty;
  wh->keyMaxInlineSize = p->poolBufferMaxSize;
  wh->cookieMaxSize = p->cookieMaxSize;
  wh->instanceReplacementKind = p->instanceReplacementKind;
  wh->replaceEmptyInstances = p->replaceEmptyInstances;
  wh->supportsAppAck = p->reliabilityQos.acknowledgmentKind != PRES_PROTOCOL_ACKNOWLEDGMENT_MODE ? 1 : 0;
  wh->supportsRequiredSubscriptions = p->supportsRequiredSubscriptions;
  wh->virtualWriterInfoEnabled = p->virtualWriterInfoEnabled;
  wh->reserved3 = p->keepReaderAppAckState;
  wh->firstVirtualSn = p->firstVirtualSn;
  wh->appAckRemoteReaderCount = p->appAckRemoteReaderCount;
  wh->remoteReaderCountMax = p->remoteReaderCountMax;
  wh->virtualWriterCount = p->virtualWriterAllocation;
  if (p->accessScope == PRES_INSTANCE_PRESENTATION_QOS) {
    wh->accessScope = 0;
  } else if (p->accessScope == PRES_TOPIC_PRESENTATION_QOS ||
             (p->accessScope == PRES_GROUP_PRESENTATION_QOS && p->rtpsServiceKind == 1)) {
    wh->accessScope = 1;
  } else {
    wh->accessScope = 2;
  }
  wh->autopurgeUnregisteredInstancesDelay = p->autopurgeUnregisteredInstancesDelay;
  wh->autopurgeDisposedInstancesDelay = p->autopurgeDisposedInstancesDelay;
  wh->filterStatusCapacity = p->maxRemoteReaderFilters;
  wh->writerSideFiltering = p->filterWord;

  // Key buffers: the largest serialized key with its encapsulation header.
  const int32_t e = me->_encapsulationCount;
  int32_t keySize = 0;
  if (k == PRES_TYPEPLUGIN_USER_KEY || (k == PRES_TYPEPLUGIN_GUID_KEY && !p->disableSerializeKeyInDispose)) {
    WHD_PRECONDITION(METHOD, tp == nullptr || tp->getSerializedKeyMaxSizeFnc == nullptr,
                     "typePlugin->getSerializedKeyMaxSizeFnc == ((void *)0)", return 0);
    keySize = roundUp4(tp->getSerializedKeyMaxSizeFnc(me->_endpointData, 1, ENCAPSULATION_ID_CDR_LE, 0));
  }
  int32_t m = 0;
  for (int32_t i = 0; i < e; ++i) {
    me->_keyBufferProperty[i] = {keySize, 4};
    int32_t size = p->serializedSampleSize;
    if (p->serializedSampleSize == -1) {
      WHD_PRECONDITION(METHOD, tp == nullptr || tp->getSerializedSampleMaxSizeFnc == nullptr,
                       "typePlugin->getSerializedSampleMaxSizeFnc == ((void *)0)", return 0);
      size = roundUp4(tp->getSerializedSampleMaxSizeFnc(
          me->_endpointData, 1, PRESWriterHistoryDriver_encapsulationId(me->_encapsulationInfo[i]), 0));
      if (PRESWriterHistoryDriver_isEncodingOn(me) && size != 0) {
        const int32_t encoded =
            roundUp4(PRESParticipant_getEncodedSerializedSampleSize(me->_security.participant,
                                                                     static_cast<uint32_t>(size)));
        if (encoded > size) {
          size = encoded;
        }
      }
    }
    me->_sampleBufferProperty[i] = {size, 4};
    if (size > m) {
      m = size;
    }
  }

  if (p->batchEnabled == 0) {
    wh->batchEnabled = 0;
    return 1;
  }
  wh->batchEnabled = 1;
  if (p->batchMaxSamples == -1 && p->batchMaxDataBytes == -1) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "batch needs max_samples or max_data_bytes");
    return 0;
  }
  int64_t capacity = p->batchMaxSamples;
  if (capacity == -1) {
    int64_t smallest = -1;
    for (int32_t i = 0; i < e; ++i) {
      WHD_PRECONDITION(METHOD, tp == nullptr || tp->getSerializedSampleMinSizeFnc == nullptr,
                       "typePlugin->getSerializedSampleMinSizeFnc == ((void *)0)", return 0);
      const int64_t s = roundUp4(tp->getSerializedSampleMinSizeFnc(
          me->_endpointData, 1, PRESWriterHistoryDriver_encapsulationId(me->_encapsulationInfo[i]), 0));
      if (smallest == -1 || s < smallest) {
        smallest = s;
      }
    }
    if (smallest <= 0) {
      // No capacity follows from the data bytes alone.
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "batch max_samples required for this type");
      return 0;
    }
    capacity = p->batchMaxDataBytes / smallest + (p->batchMaxDataBytes % smallest != 0 ? 1 : 0);
  }
  int64_t dataBytes;
  if (p->batchMaxDataBytes == -1) {
    dataBytes = (static_cast<int64_t>(m) - 4) * capacity + 4;
  } else if (p->enforceMaxDataBytes || p->batchMaxDataBytes >= m) {
    dataBytes = static_cast<int64_t>(p->batchMaxDataBytes) + 4;
  } else {
    dataBytes = m;
  }
  int64_t infoBytes;
  if (p->batchMaxMetaDataBytes == -1) {
    infoBytes = static_cast<int64_t>(sampleInfoSize) * capacity + 4;
  } else {
    infoBytes = p->batchMaxMetaDataBytes;
    if (infoBytes < static_cast<int64_t>(sampleInfoSize) + 4) {
      infoBytes = static_cast<int64_t>(sampleInfoSize) + 4;
    }
  }
  if (capacity < 1 || !fitsField(capacity, &wh->maxSamplesPerBatch) || !fitsField(dataBytes, &wh->maxBatchDataSize) ||
      !fitsField(infoBytes, &wh->batchSampleInfoSize)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "batch limits exceed the history's sizes");
    return 0;
  }
  wh->batchDataAlignment = 4;
  wh->batchSampleInfoAlignment = 4;
  wh->initialBatches = p->initialBatches;
  wh->maxBatches = p->maxBatches;
  wh->reserved2 = -1;
  me->_batchSampleCapacity = wh->maxSamplesPerBatch;
  me->_sampleInfoBufferSize = wh->batchSampleInfoSize;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------------------------
const PRESSecurityForwarder *PRESWriterHistoryDriver_getForwarder(const PRESWriterHistoryDriverSecurity *security) {
  return security->participant != nullptr ? security->participant->_security.forwarder : nullptr;
}

void PRESWriterHistoryDriver_logSecurityFailure(const PRESWriterHistoryDriverSecurity *security, const char *method,
                                                const char *function) {
  const MIGRtpsGuidPrefix &prefix = security->participant->_parent.guid.prefix;
  WHD_ERROR(method, &PRESLog_SECURITY_FUNCTION_FAILURE_xxxs, prefix.hostId, prefix.appId, prefix.instanceId,
            function);
}

int PRESWriterHistoryDriver_serializeKeyHashValue(void *, const void *value, QEXCdrStream *stream, int,
                                                  QEXEncapsulationId, int, void *) {
  return MIGRtps_serializeKeyHash(nullptr, static_cast<const MIGRtpsKeyHash *>(value), stream);
}
int PRESWriterHistoryDriver_serializeStatusInfoValue(void *, const void *value, QEXCdrStream *stream, int,
                                                     QEXEncapsulationId, int, void *) {
  return MIGRtpsStatusInfo_serialize(nullptr, static_cast<const MIGRtpsStatusInfo *>(value), stream);
}
int PRESWriterHistoryDriver_serializeOctetGuidValue(void *, const void *value, QEXCdrStream *stream, int,
                                                    QEXEncapsulationId, int, void *) {
  if (!QEXCdrStream_checkSize(stream, 16)) return 0;
  std::memcpy(QEXCdrStream_getCurrentPosition(stream), value, 16);
  QEXCdrStream_incrementCurrentPosition(stream, 16);
  return 1;
}

void PRESWriterHistoryDriver_setStream(const PRESWriterHistoryDriver *me, QEXCdrStream *stream, char *buffer,
                                       int32_t length, int littleEndian) {
  QEXCdrStream_init(stream);
  QEXCdrStream_set(stream, buffer, length);
  QEXCdrStream_setEndian(stream, littleEndian ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
  QEXCdrStream_setZeroOnAlign(stream, me->_property.zeroPadding == 0 ? 1 : 0);
}

bool PRESWriterHistoryDriver_keyHashOf(PRESWriterHistoryDriver *me, MIGRtpsKeyHash *keyHash,
                                       const PRESTypePluginInstanceHandle *handle, const void *keyHolder,
                                       const char *method) {
  if (handle != nullptr && !PRESTypePluginInstanceHandle_isNil(handle)) {
    std::memcpy(keyHash->value, handle->keyHash, sizeof(keyHash->value));
    keyHash->length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
    return true;
  }
  PRESTypePluginKeyHash computed{};
  if (keyHolder == nullptr || me->_typePlugin->instanceToKeyHashFnc == nullptr ||
      !me->_typePlugin->instanceToKeyHashFnc(me->_endpointData, &computed, keyHolder)) {
    WHD_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "instanceToKeyHash");
    return false;
  }
  std::memcpy(keyHash->value, computed.value, sizeof(keyHash->value));
  keyHash->length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  return true;
}

void PRESWriterHistoryDriver_guidToKeyHash(MIGRtpsKeyHash *keyHash, const MIGRtpsGuid *guid) {
  PRESOctetGuid octets;
  PRESOctetGuid_fromRtpsGuid(&octets, guid);
  std::memcpy(keyHash->value, octets.value, sizeof(keyHash->value));
  keyHash->length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
}

void PRESWriterHistoryDriver_historyWriteParams(ZOVA_WriterHistory_WriteParams *to,
                                                const PRESPsWriterWriteParams *from) {
  std::memset(to, 0, sizeof(*to));
  if (from == nullptr) {
    return;
  }
  std::memcpy(to->identity[0], from->relatedReaderGuid.value, 16);
  std::memcpy(to->identity[1], from->sourceGuid.value, 16);
  std::memcpy(to->identity[2], from->relatedSourceGuid.value, 16);
  std::memcpy(to->identity[3], from->topicQueryGuid.value, 16);
}
