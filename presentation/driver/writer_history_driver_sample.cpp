// Sample preparation: the history listener's initialize_sample (status info, serialized data of
// every encapsulation, encoding of protected payloads, inline QoS with the sample signature), the
// later serialization into a plug-in buffer, the buffer, hash and size helpers, and the two security
// steps the driver performs itself.
#include <cstring>

#include "cdr/parameter_list.h"
#include "platform/heap.h"
#include "presentation/driver/writer_history_driver_internal.h"
#include "presentation/participant/participant_core.h"
#include "presentation/writer/inline_qos.h"

namespace {

constexpr REDASequenceNumber kUnknownSn = {-1, 0xFFFFFFFFu};

// Value serializers in the parameter writers' form.
int serializeGuid(void *, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId, int, void *) {
  return MIGRtpsGuid_serialize(nullptr, static_cast<const MIGRtpsGuid *>(value), stream);
}
int serializeSignature(void *endpointData, const void *value, QEXCdrStream *stream, int serializeEncapsulation,
                       QEXEncapsulationId id, int serializeSample, void *qos) {
  return PRESSampleSignature_serialize(endpointData, static_cast<const PRESSampleSignature *>(value), stream,
                                       serializeEncapsulation, id, serializeSample, qos);
}

// The sentinel at the stream's position: parameter id 1 and a length word of 0, the standard form
// (receivers go by the id alone, but a length of 1 reads as a value to some).
bool writeSentinel(QEXCdrStream *stream) {
  const uint16_t id = PRES_TYPEPLUGIN_PID_SENTINEL;
  const uint16_t length = 0;
  if (!QEXCdrStream_align(stream, 2) || !QEXCdrStream_checkSize(stream, 2)) return false;
  QEXCdrStream_serialize2ByteFast(stream, &id);
  if (!QEXCdrStream_align(stream, 2) || !QEXCdrStream_checkSize(stream, 2)) return false;
  QEXCdrStream_serialize2ByteFast(stream, &length);
  return true;
}

// Copies a serialized key (it carries its own encapsulation header) into the stream, then pads it.
bool copyKey(QEXCdrStream *stream, const REDABuffer *key) {
  if (key == nullptr || key->pointer == nullptr || key->length < 0 || !QEXCdrStream_checkSize(stream, key->length)) {
    return false;
  }
  std::memcpy(QEXCdrStream_getCurrentPosition(stream), key->pointer, static_cast<size_t>(key->length));
  QEXCdrStream_incrementCurrentPosition(stream, key->length);
  return true;
}

const REDABuffer *serializedKeyOf(const ZOVA_WriterHistory_Instance *instance, int32_t index) {
  if (instance == nullptr || instance->serializedKey == nullptr) return nullptr;
  return &instance->serializedKey[index];
}

}  // namespace

int PRESWriterHistoryDriver_initializeSample(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Sample *sample,
                                             ZOVA_WriterHistory_Instance *instance, int initialize,
                                             void *serializationOption,
                                             const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
                                             const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo,
                                             void *statusExtension, const ZOVA_WriterHistory_WriteParams *writeParams,
                                             const void *userData) {
  const char *const METHOD = "PRESWriterHistoryDriver_initializeSample";
  WHD_PRECONDITION(METHOD, listener == nullptr, "self == ((void *)0)", return 1);
  WHD_PRECONDITION(METHOD, sample == nullptr, "sample_inout == ((void *)0)", return 1);
  PRESWriterHistoryDriver *me = PRESWriterHistoryDriver_ofListener(listener);
  const PRESWriterHistoryDriverProperty &p = me->_property;
  const bool encoding = PRESWriterHistoryDriver_isEncodingOn(me);
  const int32_t endianness = serializationOption != nullptr ? *static_cast<const int32_t *>(serializationOption) : -1;
  const uint16_t sampleFlag =
      statusExtension != nullptr ? static_cast<uint16_t>(*static_cast<const int32_t *>(statusExtension) & 0xFFFF) : 0;
  WHD_PRECONDITION(METHOD, sample->sessionId < 0 || sample->sessionId >= me->_sessionCount,
                   "sample_inout->sessionId >= me->_sessionCount", return 1);

  // 1. Kind.
  uint32_t statusInfo = 0;
  switch (sample->kind) {
    case ZOVA_WRITERHISTORY_DATA_SAMPLE:
      sample->flags |= ZOVA_WRITERHISTORY_SAMPLE_FLAG_DATA;
      break;
    case ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE:
      statusInfo |= 0x2;
      break;
    case ZOVA_WRITERHISTORY_DISPOSE_SAMPLE:
    case ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE:
      if (!p.disableSerializeKeyInDispose) {
        sample->flags |= ZOVA_WRITERHISTORY_SAMPLE_FLAG_KEY;
      }
      statusInfo |= sample->kind == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE ? 0x1 : 0x3;
      break;
    case ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE:
      break;
    case ZOVA_WRITERHISTORY_BATCH_SAMPLE:
      if (sample->batchStatus != nullptr) {
        sample->batchStatus->firstSn = sample->sn;
      }
      break;
    default:
      WHD_ERROR(METHOD, &QEX_LOG_PRECONDITION);
      QEXLog_onPreconditionFailed();
      return 1;
  }
  // 2. Sample flag, instance and the plug-in's bookkeeping words.
  if (sampleFlag != 0) {
    statusInfo |= static_cast<uint32_t>(sampleFlag) << 16;
  }
  sample->instance = instance;
  sample->statusInfo = statusInfo;
  sample->driverCounters[0] = 0;
  sample->driverCounters[1] = 0;
  sample->driverInitialized = 1;
  const int littleEndian = (sample->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN) != 0;
  QEXCdrStream *parameterStream = &me->_parameterStreams[sample->sessionId];

  // 3. Refresh of a stored sample: only the sentinel moves.
  if (!initialize) {
    if ((sample->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS) != 0 && sample->inlineQos != nullptr) {
      PRESWriterHistoryDriver_setStream(me, parameterStream, sample->inlineQos,
                                        REDAFastBufferPool_getBufferSize(sample->inlineQosPool), littleEndian);
      const int32_t truncation = sample->sentinelTruncationPosition;
      if (truncation != -1) {
        sample->sentinelPosition = truncation - 16;
        if (!QEXCdrStream_setCurrentPositionOffset(parameterStream, sample->sentinelPosition) ||
            !writeSentinel(parameterStream)) {
          WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "serialize sentinel");
          return 2;
        }
        sample->inlineQosLength = truncation - 12;
        sample->sentinelTruncationPosition = -1;
      }
    }
    return 0;
  }
  // 4. A new sample.
  if (endianness == -1 || endianness == 1) {
    sample->flags |= ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN;
  }
  const int le = (sample->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN) != 0;
  sample->sentinelTruncationPosition = -1;
  sample->inlineQosStream = nullptr;
  sample->driverCleared[0] = 0;
  sample->driverCleared[1] = 0;

  // 5. Serialized data.
  PRESSampleHash sampleHash;
  PRESSampleHash_initialize(&sampleHash);
  const bool keyPresent = (sample->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_KEY) != 0;
  const int32_t e = me->_encapsulationCount;
  ZOVA_WriterHistory_SerializedData *data = sample->serializedData;
  const bool alreadySerialized = userData == nullptr && data != nullptr && data[0].buffer.length >= 1 &&
                                 sample->kind == ZOVA_WRITERHISTORY_DATA_SAMPLE;
  QEXCdrStream *stream = me->stream;
  if (alreadySerialized) {
    // The data came serialized (a copy of a stored sample): nothing to do.
  } else if (data != nullptr && ((sample->kind == ZOVA_WRITERHISTORY_DATA_SAMPLE && userData != nullptr) || keyPresent ||
                                 sample->kind == ZOVA_WRITERHISTORY_BATCH_SAMPLE)) {
    for (int32_t i = 0; i < e; ++i) {
      const QEXEncapsulationInfo &enc = me->_encapsulationInfo[i];
      const uint16_t id = PRESWriterHistoryDriver_encapsulationId(enc);
      REDABuffer &buffer = data[i].buffer;
      if (sample->kind == ZOVA_WRITERHISTORY_BATCH_SAMPLE) {
        if (sample->batchOffsets != nullptr) {
          sample->batchOffsets[2 * i] = 0;
          sample->batchOffsets[2 * i + 1] = 0;
        }
        WHD_PRECONDITION(METHOD, buffer.pointer == nullptr || PRESWriterHistoryDriver_isLazy(enc),
                         "sample_inout->sample.serializedData[i].serializedData.pointer == ((void *)0) || "
                         "wc->_encapsulationInfo[i].getLazy",
                         return 1);
        PRESWriterHistoryDriver_setStream(me, stream, buffer.pointer, buffer.length, le);
        if (!me->_typePlugin->serializeFnc(me->_endpointData, nullptr, stream, 1, id, 0, p.typePluginQos)) {
          WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "serialize encapsulation header");
          return 2;
        }
        if (sample->batchStatus != nullptr) {
          if (sample->batchStatus->encapsulationIds != nullptr) {
            sample->batchStatus->encapsulationIds[i] = stream->_encapsulationKind;
          }
          sample->batchStatus->encapsulationOptions = stream->_encapsulationOptions;
        }
        if (sample->batchOffsets != nullptr) {
          sample->batchOffsets[2 * i] = QEXCdrStream_getCurrentPositionOffset(stream);
        }
        continue;
      }
      if (!keyPresent) {
        if (PRESWriterHistoryDriver_isLazy(enc)) {
          continue;  // serialized on demand
        }
        WHD_PRECONDITION(METHOD, buffer.pointer == nullptr,
                         "sample_inout->sample.serializedData[i].serializedData.pointer == ((void *)0)", return 2);
        const int32_t capacity = buffer.length;
        char *plain = buffer.pointer;
        if (encoding && (plain = PRESWriterHistoryDriver_getSampleBufferWithSize(me, capacity, 0)) == nullptr) {
          WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "decodedSerializedSample");
          return 2;
        }
        auto releasePlain = [&]() {
          if (encoding) PRESWriterHistoryDriver_returnSampleBuffer(me, plain);
        };
        PRESWriterHistoryDriver_setStream(me, stream, plain, capacity, le);
        if (!me->_typePlugin->serializeFnc(me->_endpointData, userData, stream, 1, id, 1, p.typePluginQos)) {
          WHD_ERROR(METHOD, &PRESLog_WHD_SERIALIZE_ERROR_sssd, "sample", p.topicName, p.typeName, static_cast<int>(id));
          releasePlain();
          return 2;
        }
        sample->userData = userData;
        if (!QEXCdrStream_align(stream, 4)) {
          WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "align");
          releasePlain();
          return 2;
        }
        if (e == 1 && p.computeSampleSignature) {
          const REDABuffer written = {QEXCdrStream_getCurrentPositionOffset(stream), plain};
          PRESWriterHistoryDriver_getSampleHash(me, &sampleHash, &written);
        }
        if (encoding) {
          const REDABuffer plainData = {QEXCdrStream_getCurrentPositionOffset(stream), plain};
          REDABuffer ciphertext = {capacity, buffer.pointer};
          if (PRESWriterHistoryDriverSecurity_encode(&me->_security, &ciphertext, &plainData,
                                                     me->_security.encodingKeyHandle) != 0) {
            WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "encode_serialized_data");
            releasePlain();
            return 2;
          }
          releasePlain();
          PRESWriterHistoryDriver_setStream(me, stream, buffer.pointer, capacity, le);
          if (!QEXCdrStream_setCurrentPositionOffset(stream, ciphertext.length) || !QEXCdrStream_align(stream, 4)) {
            WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "align");
            return 2;
          }
        }
        buffer.length = QEXCdrStream_getCurrentPositionOffset(stream);
        continue;
      }
      // The instance's serialized key.
      PRESWriterHistoryDriver_setStream(me, stream, buffer.pointer, buffer.length, le);
      if (!copyKey(stream, serializedKeyOf(instance, i))) {
        WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "serialize key");
        return 2;
      }
      if (!QEXCdrStream_align(stream, 4)) {
        WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "align");
        return 2;
      }
      buffer.length = QEXCdrStream_getCurrentPositionOffset(stream);
    }
    if (keyPresent && e == 1 && p.computeSampleSignature) {
      PRESWriterHistoryDriver_getSampleHash(me, &sampleHash, &data[0].buffer);
    }
  } else if (data != nullptr) {
    for (int32_t i = 0; i < e; ++i) {
      data[i].buffer.length = 0;
    }
  }

  // 6. Inline QoS.
  const bool coherentSet = REDASequenceNumber_compare(sample->setFirstSn, kUnknownSn) != 0;
  const bool keyed = me->_pluginKeyKind != PRES_TYPEPLUGIN_NO_KEY;
  bool keyHash = false;
  if (keyed) {
    switch (sample->kind) {
      case ZOVA_WRITERHISTORY_DATA_SAMPLE:
        keyHash = !p.disableInlineKeyHash;
        break;
      case ZOVA_WRITERHISTORY_DISPOSE_SAMPLE:
      case ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE:
        keyHash = !p.disableInlineKeyHashInDispose;
        break;
      case ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE:
        keyHash = true;
        break;
      default:
        break;
    }
  }
  const bool directed = !PRESWriterHistoryDriver_isZero(&sample->readerGuid, sizeof(sample->readerGuid));
  const bool writeParamGuids = writeParams != nullptr && !PRESWriterHistoryDriver_isZero(writeParams->identity, sizeof(writeParams->identity));
  if (!(originalWriterInfo != nullptr || relatedOriginalWriterInfo != nullptr || coherentSet || keyHash ||
        statusInfo != 0 || directed || writeParamGuids || p.computeSampleSignature)) {
    return 0;
  }
  sample->inlineQosStream = parameterStream;
  if (sample->inlineQos == nullptr && sample->inlineQosPool != nullptr) {
    sample->inlineQos = static_cast<char *>(REDAFastBufferPool_getBuffer(sample->inlineQosPool));
  }
  const int32_t inlineQosSize =
      sample->inlineQos != nullptr && sample->inlineQosPool != nullptr ? REDAFastBufferPool_getBufferSize(sample->inlineQosPool) : 0;
  static char noRoom[1];
  PRESWriterHistoryDriver_setStream(me, parameterStream, sample->inlineQos != nullptr ? sample->inlineQos : noRoom,
                                    inlineQosSize, le);
  sample->flags |= ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS;
  sample->inlineQosLength = 0;
  // A parameter's write: its failure logged, else the list's length so far noted.
  auto written = [&](int ok, const char *text) {
    if (!ok) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, text);
      return false;
    }
    sample->inlineQosLength = QEXCdrStream_getCurrentPositionOffset(parameterStream);
    return true;
  };
  auto put = [&](const void *value, PRESTypePluginSerializeFunction f, uint16_t id, const char *text) {
    return written(PRESTypePlugin_serializeNonPrimitiveParameter(parameterStream, value, f, id, 0, 0, 1,
                                                                 me->_endpointData, p.typePluginQos),
                   text);
  };
  if (originalWriterInfo != nullptr && MIGRtpsGuid_compare(&originalWriterInfo->writerGuid, &me->_virtualGuid) != 0) {
    const PRESOriginalWriterInfo info = {originalWriterInfo->writerGuid, originalWriterInfo->sn};
    if (!put(&info, PRESPsService_serializeOriginalWriterInfo, PRES_INLINE_QOS_PID_ORIGINAL_WRITER_INFO,
             "serialize original writer info")) {
      return 2;
    }
  }
  if (relatedOriginalWriterInfo != nullptr) {
    const PRESOriginalWriterInfo info = {relatedOriginalWriterInfo->writerGuid, relatedOriginalWriterInfo->sn};
    if (!put(&info, PRESPsService_serializeOriginalWriterInfo, PRES_INLINE_QOS_PID_RELATED_ORIGINAL_WRITER_INFO,
             "serialize related original writer info")) {
      return 2;
    }
  }
  if (coherentSet && !put(&sample->setFirstSn, PRESPsService_serializeCoherentSet, PRES_INLINE_QOS_PID_COHERENT_SET,
                          "serialize coherent set")) {
    return 2;
  }
  if (keyHash && !written(PRESWriterHistoryDriver_serializeKeyHashParameter(me, parameterStream, &sample->keyHash,
                                                                           p.typePluginQos),
                           "serialize key hash")) {
    return 2;
  }
  if (statusInfo != 0 &&
      !put(&statusInfo, PRESWriterHistoryDriver_serializeStatusInfoValue, PRES_INLINE_QOS_PID_STATUS_INFO, "serialize status info")) {
    return 2;
  }
  // The directed reader's GUID as RTPS writes a GUID: its sixteen octets in order.
  if (directed && !put(&sample->readerGuid, serializeGuid, PRES_INLINE_QOS_PID_DIRECTED_WRITE, "serialize reader GUID")) {
    return 2;
  }
  if (writeParams != nullptr) {
    static const struct {
      uint16_t id;
      const char *text;
    } kGuids[4] = {{PRES_INLINE_QOS_PID_RELATED_READER_GUID, "serialize related reader GUID"},
                   {PRES_INLINE_QOS_PID_SOURCE_GUID, "serialize source GUID"},
                   {PRES_INLINE_QOS_PID_RELATED_SOURCE_GUID, "serialize related source GUID"},
                   {PRES_INLINE_QOS_PID_TOPIC_QUERY_GUID, "serialize TopicQuery GUID"}};
    for (int k = 0; k < 4; ++k) {
      if (!PRESWriterHistoryDriver_isZero(writeParams->identity[k], 16) &&
          !put(writeParams->identity[k], PRESWriterHistoryDriver_serializeOctetGuidValue, kGuids[k].id, kGuids[k].text)) {
        return 2;
      }
    }
  }
  if (p.computeSampleSignature) {
    PRESSampleSignature signature;
    std::memset(&signature, 0, sizeof(signature));
    if (!PRESWriterHistoryDriver_generateSampleSignature(me, &signature, statusInfo, &sampleHash)) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "generate Sample Signature");
      return 2;
    }
    if (!put(&signature, serializeSignature, PRES_INLINE_QOS_PID_SAMPLE_SIGNATURE, "serialize Sample Signature")) {
      return 2;
    }
  }
  sample->sentinelPosition = sample->inlineQosLength;
  if (!writeSentinel(parameterStream)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "serialize sentinel");
    return 2;
  }
  sample->inlineQosLength += 4;
  return 0;
}

int PRESWriterHistoryDriver_serializeSample(PRESWriterHistoryDriver *me, void * /*ignored*/, REDABuffer *buffer,
                                            ZOVA_WriterHistory_Sample *sample, uint16_t encapsulationId,
                                            REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_serializeSample";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || sample == nullptr || buffer == nullptr || buffer->pointer != nullptr ||
                       buffer->length != 0,
                   "me == ((void *)0) || sample == ((void *)0) || buffer->pointer != ((void *)0) || buffer->length != 0",
                   return 0);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  const int32_t r = me->_whPlugin->get_serialization_buffer(me->_whPlugin, buffer, me->_whHnd, encapsulationId, 0);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "get_serialization_buffer");
    return 0;
  }
  auto giveBack = [&]() {
    me->_whPlugin->return_serialization_buffer(me->_whPlugin, buffer, me->_whHnd, encapsulationId);
    buffer->pointer = nullptr;
    buffer->length = 0;
    return 0;
  };
  const int le = (sample->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN) != 0;
  PRESWriterHistoryDriver_setStream(me, me->stream, buffer->pointer, buffer->length, le);
  if (sample->userData != nullptr) {
    if (!me->_typePlugin->serializeFnc(me->_endpointData, sample->userData, me->stream, 1, encapsulationId, 1,
                                       me->_property.typePluginQos)) {
      WHD_ERROR(METHOD, &PRESLog_WHD_SERIALIZE_ERROR_sssd, "sample", me->_property.topicName, me->_property.typeName,
                static_cast<int>(encapsulationId));
      return giveBack();
    }
  } else if (!copyKey(me->stream, serializedKeyOf(sample->instance, sample->encapsulationIndex))) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "serialize key");
    return giveBack();
  }
  if (!QEXCdrStream_align(me->stream, 4)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "align");
    return giveBack();
  }
  buffer->length = QEXCdrStream_getCurrentPositionOffset(me->stream);
  return 1;
}

int PRESWriterHistoryDriver_returnSerializationBuffer(PRESWriterHistoryDriver *me, void * /*ignored*/, REDABuffer *buffer,
                                                      uint16_t encapsulationId, REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_returnSerializationBuffer";
  WHD_PRECONDITION(METHOD, me == nullptr || buffer == nullptr || buffer->pointer == nullptr || buffer->length == 0,
                   "me == ((void *)0) || buffer->pointer == ((void *)0) || buffer->length == 0", return 0);
  const int32_t r = me->_whPlugin->return_serialization_buffer(me->_whPlugin, buffer, me->_whHnd, encapsulationId);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "return_serialization_buffer");
    return 0;
  }
  return 1;
}

char *PRESWriterHistoryDriver_getSampleBufferWithSize(PRESWriterHistoryDriver *me, int32_t size, int forBatch) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_getSampleBufferWithSize", me == nullptr || size < 0,
                   "me == ((void *)0)", return nullptr);
  const REDABuffer &pre = forBatch ? me->_preAllocatedSerializedBatchSampleBuffer : me->_preAllocatedSerializedSampleBuffer;
  if (pre.pointer != nullptr && pre.length >= size) {
    return pre.pointer;
  }
  void *p = nullptr;
  return static_cast<char *>(QEXOsapiHeap_allocateBufferAligned(&p, static_cast<size_t>(size < 1 ? 1 : size), 4));
}

void PRESWriterHistoryDriver_returnSampleBuffer(PRESWriterHistoryDriver *me, char *buffer) {
  const char *const METHOD = "PRESWriterHistoryDriver_returnSampleBuffer";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  WHD_PRECONDITION(METHOD, buffer == nullptr, "buffer == ((void *)0)", return);
  if (buffer == me->_preAllocatedSerializedSampleBuffer.pointer ||
      buffer == me->_preAllocatedSerializedBatchSampleBuffer.pointer) {
    return;
  }
  QEXOsapiHeap_freeBufferAligned(buffer);
}

void PRESWriterHistoryDriver_returnKeyBuffer(PRESWriterHistoryDriver *me, char *keyBuffer, int32_t encapsulationIndex) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_returnKeyBuffer", me == nullptr || keyBuffer == nullptr,
                   "me == ((void *)0) || buffer == ((void *)0)", return);
  char *start = keyBuffer - 4;
  uint32_t pooled = 0;
  std::memcpy(&pooled, start, sizeof(pooled));
  if (pooled != 0 && me->_batchSerializedKeyPool != nullptr && me->_batchSerializedKeyPool[encapsulationIndex] != nullptr) {
    REDAFastBufferPool_returnBuffer(me->_batchSerializedKeyPool[encapsulationIndex], start);
  } else {
    QEXOsapiHeap_freeBufferAligned(start);
  }
}

void PRESWriterHistoryDriver_getSampleHash(PRESWriterHistoryDriver *me, PRESSampleHash *hash,
                                          const REDABuffer *serializedData) {
  const char *const METHOD = "PRESWriterHistoryDriver_getSampleHash";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  WHD_PRECONDITION(METHOD, hash == nullptr, "hash == ((void *)0)", return);
  WHD_PRECONDITION(METHOD, serializedData == nullptr, "serializedData == ((void *)0)", return);
  WHD_PRECONDITION(METHOD, me->_encapsulationCount > 1, "me->_encapsulationCount > 1", return);
  const int32_t length = serializedData->length - 4;
  if (serializedData->pointer == nullptr || length <= 0) {
    return;  // nothing to hash
  }
  PRESSampleHash_compute(hash, serializedData->pointer + 4, length);
}

int PRESWriterHistoryDriver_getSampleSerializedSize(ZOVA_WriterHistory_Listener *listener, int32_t *size,
                                                    const void *userData) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_getSampleSerializedSize",
                   listener == nullptr || size == nullptr || userData == nullptr,
                   "self == ((void *)0) || size_inout == ((void *)0) || sample_data == ((void *)0)", return 1);
  PRESWriterHistoryDriver *me = PRESWriterHistoryDriver_ofListener(listener);
  uint32_t largest = 0;
  if (me->_typePlugin->getSerializedSampleSizeFnc != nullptr) {
    for (int32_t i = 0; i < me->_encapsulationCount; ++i) {
      const uint32_t s = me->_typePlugin->getSerializedSampleSizeFnc(
          me->_endpointData, 1, PRESWriterHistoryDriver_encapsulationId(me->_encapsulationInfo[i]), 0, userData);
      if (s > largest) largest = s;
    }
  }
  *size = largest > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(largest);
  return 0;
}

int PRESWriterHistoryDriver_generateSampleSignature(PRESWriterHistoryDriver *me, PRESSampleSignature *signature,
                                                    uint32_t statusInfo, const PRESSampleHash *sampleHash) {
  const char *const METHOD = "PRESWriterHistoryDriver_generateSampleSignature";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, signature == nullptr, "signature == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, sampleHash == nullptr, "sampleHash == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, me->_security.participant == nullptr, "participant == ((void *)0)", return 0);
  const int64_t epoch = static_cast<int64_t>(PRESParticipant_getSessionEpoch(me->_security.participant));
  signature->epoch = static_cast<uint64_t>(epoch);
  signature->nonce = me->_signatureKey;
  signature->length = PRES_SAMPLE_SIGNATURE_MAX_LENGTH;
  char dataToSign[32];
  REDABuffer data = {static_cast<int32_t>(sizeof(dataToSign)), dataToSign};
  const uint32_t flags = ((statusInfo & 0x2) != 0 ? 0x2u : 0u) | ((statusInfo & 0x1) != 0 ? 0x1u : 0u);
  if (!PRESSampleSignatureUtil_marshallSampleSignatureDataI(&data, epoch, me->_signatureKey, flags, sampleHash)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "marshall data to sign");
    return 0;
  }
  signature->length = PRES_SAMPLE_SIGNATURE_MAX_LENGTH;
  if (PRESWriterHistoryDriverSecurity_sign(&me->_security, signature, &data) != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "sign buffer");
    return 0;
  }
  return 1;
}

int PRESWriterHistoryDriverSecurity_sign(PRESWriterHistoryDriverSecurity *security, PRESSampleSignature *signature,
                                         const REDABuffer *dataToSign) {
  const char *const METHOD = "PRESWriterHistoryDriverSecurity_sign";
  WHD_PRECONDITION(METHOD, security == nullptr, "security == ((void *)0)", return 1);
  WHD_PRECONDITION(METHOD, signature == nullptr, "signature == ((void *)0)", return 1);
  WHD_PRECONDITION(METHOD, dataToSign == nullptr, "dataToSign == ((void *)0)", return 1);
  WHD_PRECONDITION(METHOD, dataToSign->pointer == nullptr, "dataToSign->pointer == ((void *)0)", return 1);
  WHD_PRECONDITION(METHOD, security->participant == nullptr, "participant == ((void *)0)", return 1);
  const PRESSecurityForwarder *forwarder = PRESWriterHistoryDriver_getForwarder(security);
  if (forwarder == nullptr || forwarder->privateSign == nullptr) {
    // Without the security plug-ins there is no signature: none is made up.
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "compute_sample_signature needs a security plug-in");
    return 2;
  }
  const uint32_t capacity =
      signature->length < PRES_SAMPLE_SIGNATURE_MAX_LENGTH ? signature->length : PRES_SAMPLE_SIGNATURE_MAX_LENGTH;
  REDABuffer out = {static_cast<int32_t>(capacity), reinterpret_cast<char *>(signature->value)};
  const auto privateSign = reinterpret_cast<PRESSecurityForwarder_PrivateSignFunction>(forwarder->privateSign);
  if (!privateSign(security->participant, &out, dataToSign)) {
    PRESWriterHistoryDriver_logSecurityFailure(security, METHOD, "private_sign");
    return 2;
  }
  if (out.length < 0 || static_cast<uint32_t>(out.length) > capacity) {
    PRESWriterHistoryDriver_logSecurityFailure(security, METHOD, "private_sign: signature size exceeds max. buffer size");
    return 2;
  }
  signature->length = static_cast<uint32_t>(out.length);
  return 0;
}

int PRESWriterHistoryDriverSecurity_encode(PRESWriterHistoryDriverSecurity *security, REDABuffer *encodedSampleBuffer,
                                           const REDABuffer *serializedSampleBuffer,
                                           PRESSecurityHandle encodingKeyHandle) {
  const char *const METHOD = "PRESWriterHistoryDriverSecurity_encode";
  WHD_PRECONDITION(METHOD, security == nullptr, "security == ((void *)0)", return 1);
  WHD_PRECONDITION(METHOD, encodedSampleBuffer == nullptr || encodedSampleBuffer->pointer == nullptr,
                   "encodedSampleBuffer->pointer == ((void *)0)", return 1);
  WHD_PRECONDITION(METHOD, serializedSampleBuffer == nullptr || serializedSampleBuffer->pointer == nullptr,
                   "serializedSampleBuffer->pointer == ((void *)0)", return 1);
  WHD_PRECONDITION(METHOD, encodingKeyHandle == nullptr, "encodingKeyHandle == ((void *)0)", return 1);
  WHD_PRECONDITION(METHOD, security->participant == nullptr, "participant == ((void *)0)", return 1);
  const PRESSecurityForwarder *forwarder = PRESWriterHistoryDriver_getForwarder(security);
  WHD_PRECONDITION(METHOD, forwarder == nullptr, "securityForwarder == ((void *)0)", return 1);
  const int32_t capacity = encodedSampleBuffer->length;
  encodedSampleBuffer->length = 0;
  if (capacity < forwarder->getTransformedOutgoingSerializedSampleSize(security->participant,
                                                                        serializedSampleBuffer->length)) {
    return 3;
  }
  // The transform is told the room it has and must not write past it.
  REDABuffer out = {capacity, encodedSampleBuffer->pointer};
  const auto transform = reinterpret_cast<PRESSecurityForwarder_TransformOutgoingSerializedDataFunction>(
      forwarder->transformOutgoingSerializedData);
  if (!transform(security->participant, &out, serializedSampleBuffer, 1, encodingKeyHandle)) {
    PRESWriterHistoryDriver_logSecurityFailure(security, METHOD, "transform_outgoing_serialized_data");
    return 2;
  }
  if (out.length < 0 || out.length > capacity) {
    PRESWriterHistoryDriver_logSecurityFailure(
        security, METHOD, "transform_outgoing_serialized_data: encoded serialized data size exceeds max. buffer size");
    return 2;
  }
  encodedSampleBuffer->length = out.length;
  return 0;
}
