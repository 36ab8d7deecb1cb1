// Batches: samples serialized into the open batch of every selected session with their sample
// information, the groups of consecutive samples handed to the history when the batch is flushed,
// the limits that close a batch, the rollback of a sample that does not fit, the two callbacks
// through which the history closes a batch and invalidates samples inside it, the end of a coherent
// set, the adaptive batch size (turbo mode), and the small accessors of the writer.
#include <cstring>

#include "cdr/parameter_list.h"
#include "platform/heap.h"
#include "presentation/driver/writer_history_driver_internal.h"
#include "presentation/writer/inline_qos.h"
#include "presentation/writer/ps_writer.h"

namespace {

// Each entry in the sample-information stream keeps these bits in its second byte. T, O and Q say
// which optional fields follow the data length, in the order timestamp, offset, inline QoS, so a
// reader must test them to know where the entry ends. D and K say what the matching piece of the
// data stream holds. A data sample with its own timestamp and a sequence gap carries 0x01 | 0x04 |
// 0x08 = 0x0D.
constexpr uint8_t INFO_T = 0x01;  // timestamp
constexpr uint8_t INFO_Q = 0x02;  // inline QoS
constexpr uint8_t INFO_O = 0x04;  // sequence-number offset
constexpr uint8_t INFO_D = 0x08;  // data
// This bit is not set when an entry is first written. PRESWriterHistoryDriver_finalizeBatchSample
// ORs it into the stored byte later, which invalidates the sample without moving any data.
constexpr uint8_t INFO_I = 0x10;  // invalid sample
constexpr uint8_t INFO_K = 0x20;  // serialized key

bool isKeyed(const PRESWriterHistoryDriver *me) { return me->_pluginKeyKind == PRES_TYPEPLUGIN_USER_KEY; }

// An infinite resolution means that samples joining an open batch get no timestamp of their own.
// The batch then lives with the source time read when it was opened, and _batchTimestamps is not
// filled.
bool perSampleTimestamps(const PRESWriterHistoryDriver *me) {
  return me->_property.batchSourceTimestampResolution.sec != QEX_NTP_TIME_SEC_MAX;
}

int batchLittleEndian(const ZOVA_WriterHistory_Sample *batch) {
  return (batch->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN) != 0;
}

// A sample the type plug-in cannot serialize into a batch that holds others may only lack the
// room: the writer flushes and writes it again (12). Into an empty batch, which always has room
// for one sample, it is an error (2), or the writer would flush and retry for ever.
int serializationFailure(const PRESWriterHistoryDriver *me, const char *method, uint16_t id, bool nonEmpty) {
  if (nonEmpty) return 12;
  WHD_ERROR(method, &PRESLog_WHD_SERIALIZE_ERROR_sssd, "sample", me->_property.topicName, me->_property.typeName,
            static_cast<int>(id));
  return 2;
}

// Alignment comes before the size check because the padding uses up room too. False means the
// stream is full, which the callers here turn into 12, so that the sample is rolled back and the
// batch flushed.
bool put16(QEXCdrStream *s, uint16_t v) {
  if (!QEXCdrStream_align(s, 2) || !QEXCdrStream_checkSize(s, 2)) return false;
  QEXCdrStream_serialize2ByteFast(s, &v);
  return true;
}
bool put32(QEXCdrStream *s, uint32_t v) {
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_serialize4ByteFast(s, &v);
  return true;
}

// The clock readings of a write: the reception time, and the source timestamp given or read.
void readTimes(PRESWriterHistoryDriver *me, const QEXNtpTime *given, QEXNtpTime *now, QEXNtpTime *source) {
  // The reception time comes from _clock even when the caller supplies a source timestamp. When
  // both roles share one clock, a single reading serves both, so the two times are equal and not
  // merely close.
  me->_clock->getTime(me->_clock, now);
  if (given != nullptr) {
    *source = *given;
  } else if (me->_timestampClock == me->_clock) {
    *source = *now;
  } else {
    me->_timestampClock->getTime(me->_timestampClock, source);
  }
}

// Destination order by source timestamp: a timestamp earlier than the reference but within the
// tolerance is raised to it; earlier still, the write is refused. False when refused.
bool checkOrder(PRESWriterHistoryDriver *me, const char *method, ZOVA_WriterHistory_Instance *instance,
                QEXNtpTime *source) {
  if (me->_property.destinationOrderKind != 1) return true;
  // The reference is kept for each instance only when the scope asks for it and the type is keyed.
  // An unkeyed type has no instances, so it falls back to the writer-wide _lastSourceTimestamp.
  const bool instanceScope = me->_property.destinationOrderScope != 1 && isKeyed(me);
  // An instance that has not been found yet has no earlier timestamp to compare with, so its write
  // is accepted unchanged.
  if (instanceScope && instance == nullptr) return true;
  const QEXNtpTime reference = instanceScope ? instance->lastSourceTimestamp : me->_lastSourceTimestamp;
  if (QEXNtpTime_compare(*source, reference) >= 0) return true;
  const QEXNtpTime &tolerance = me->_property.sourceTimestampTolerance;
  // With a reference of 10 s and a tolerance of 2 s the limit is 8 s: a timestamp of 9 s is raised
  // to 10 s, and one of 7 s is refused. An infinite tolerance cannot be subtracted meaningfully,
  // so the limit becomes zero and earlier non-negative timestamps are raised instead of refused.
  const QEXNtpTime limit =
      tolerance.sec == QEX_NTP_TIME_SEC_MAX ? QEXNtpTime{0, 0} : QEXNtpTime_subtract(reference, tolerance);
  if (QEXNtpTime_compare(*source, limit) < 0) {
    WHD_WARN(method, &QEX_LOG_ANY_FAILURE_s, "timestamp order");
    return false;
  }
  *source = reference;
  // The raised value is written back through the pointer, so the caller goes on with it for the
  // batch, the sample information and the next reference.
  return true;
}

// Decides whether a sample may join the current group. The samples of a group share one key, one
// session list and one set of inline QoS choices, so a difference in any of them must start a new
// group. A null group matches nothing, which makes the first sample of a batch open one.
bool sameGroup(const PRESWriterHistoryDriverBatchSampleGroup *g, ZOVA_WriterHistory_SampleKind kind,
               const MIGRtpsKeyHash &keyHash, int32_t sessionCount, const int32_t *sessionIds, int hasOwi, int hasRowi,
               const int *hasGuid, uint16_t sampleFlag) {
  // The whole value array of the key hash is compared, not just its first length bytes. This works
  // because the hash is zero-initialised before it is filled, so unused bytes do not differ by
  // accident.
  if (g == nullptr || g->group.kind != kind || g->group.instanceKeyHash.length != keyHash.length ||
      std::memcmp(g->group.instanceKeyHash.value, keyHash.value, sizeof(keyHash.value)) != 0 ||
      g->group.sessionIdCount != sessionCount || g->hasOriginalWriterInfo != hasOwi ||
      g->hasRelatedOriginalWriterInfo != hasRowi || g->sampleFlag != sampleFlag) {
    return false;
  }
  for (int k = 0; k < 3; ++k) {
    if (g->hasWriteParamGuid[k] != hasGuid[k]) return false;
  }
  // The session count has already been found equal above, so both arrays hold at least
  // sessionCount entries here. The order matters too; the selection loop lists sessions in
  // ascending order, so equal selections compare equal.
  return std::memcmp(g->group.sessionIds, sessionIds, sizeof(int32_t) * static_cast<size_t>(sessionCount)) == 0;
}

// The state one sample changes in one session's batch, kept to undo a sample that does not fit.
void takeRollback(PRESWriterHistoryDriver *me, PRESWriterHistoryDriverBatchStatus *st, ZOVA_WriterHistory_Sample *b) {
  // The snapshot holds lengths, pointers and stream positions, not the serialized bytes. That is
  // enough because a sample is only appended: bytes behind the restored position are dead and the
  // next sample writes over them.
  st->rollback.priority = b->sampleValue;
  for (int32_t i = 0; i < me->_encapsulationCount; ++i) {
    st->rollback.sampleInfo[i] = b->batchSampleInfo[i];
    st->rollback.serializedData[i] = b->serializedData[i].buffer;
    st->rollback.streamPosition[i] = QEXCdrStream_getCurrentPosition(&st->dataStream[i]);
  }
  st->rollback.sampleInfoStreamPosition = QEXCdrStream_getCurrentPosition(&st->sampleInfoStream);
  st->rollback.lastSn = st->lastSn;
}
// Moves the batch back to the state saved by takeRollback, which must have run for this same
// session and sample. Streams and buffer lengths go back together; restoring one without the other
// would make the next length disagree with the bytes really written.
void applyRollback(PRESWriterHistoryDriver *me, PRESWriterHistoryDriverBatchStatus *st, ZOVA_WriterHistory_Sample *b) {
  b->sampleValue = st->rollback.priority;
  for (int32_t i = 0; i < me->_encapsulationCount; ++i) {
    b->batchSampleInfo[i] = st->rollback.sampleInfo[i];
    b->serializedData[i].buffer = st->rollback.serializedData[i];
    QEXCdrStream_setCurrentPosition(&st->dataStream[i], st->rollback.streamPosition[i]);
  }
  QEXCdrStream_setCurrentPosition(&st->sampleInfoStream, st->rollback.sampleInfoStreamPosition);
  st->lastSn = st->rollback.lastSn;
  // PRESWriterHistoryDriver_initializeSampleInBatch also updates the history's copy of the last
  // number, so that copy has to be put back as well.
  if (b->batchStatus != nullptr) b->batchStatus->lastSn = st->lastSn;
}

// The microseconds of a fraction of a second, the way the core approximates fraction x 10^6 / 2^32.
uint32_t fractionToMicroseconds(uint32_t f) {
  // The terms add up to f x 15625 / 16384, and the shift by 12 divides by 4096, which together
  // give 10^6 / 2^32 in 32-bit arithmetic; 2048 rounds to nearest. Half a second, 0x80000000,
  // becomes 2048000000 and then 500000. The largest fraction rounds up to 1000000, so a caller
  // must be ready to carry into the seconds.
  return (f - f / 32 - f / 128 - f / 256 - f / 512 - f / 1024 - f / 4096 - f / 8192 - f / 16384 + 2048) >> 12;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------------------------
PRESWriterHistoryDriverBatchSampleGroup *PRESWriterHistoryDriver_getBatchSampleGroup(
    PRESWriterHistoryDriver *me, ZOVA_WriterHistory_SampleKind kind, const MIGRtpsKeyHash *keyHash, const void *sample,
    int32_t sessionCount, const int32_t *sessionIds, int hasOriginalWriterInfo, int hasRelatedOriginalWriterInfo,
    const int *hasWriteParamGuid, uint16_t sampleFlag) {
  const char *const METHOD = "PRESWriterHistoryDriver_getBatchSampleGroup";
  // Builds a group that describes a run of consecutive like samples. The caller owns it until
  // PRESWriterHistoryDriver_returnBatchSampleGroup takes it back. It must be created before its
  // first sample is serialized, because it records where that sample's information will begin in
  // each session's stream.
  auto *g = static_cast<PRESWriterHistoryDriverBatchSampleGroup *>(REDAFastBufferPool_getBuffer(me->_batchSampleGroupPool));
  if (g == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sampleGroup");
    return nullptr;
  }
  // A pool buffer may still hold an earlier group's contents. The zeroed pointers let the return
  // function tell what has been acquired so far, so a failure at any later step can hand back a
  // half-built group.
  std::memset(static_cast<void *>(g), 0, sizeof(*g));
  REDAInlineListNode_init(&g->node);
  const PRESWriterHistoryDriverProperty &p = me->_property;
  g->group.kind = kind;
  g->group.instanceKeyHash = *keyHash;
  g->hasOriginalWriterInfo = hasOriginalWriterInfo;
  g->hasRelatedOriginalWriterInfo = hasRelatedOriginalWriterInfo;
  for (int k = 0; k < 3; ++k) g->hasWriteParamGuid[k] = hasWriteParamGuid[k];
  g->sampleFlag = sampleFlag;
  if (isKeyed(me)) {
    // An unregister needs the key hash in its inline QoS whatever the settings are. Data and
    // dispose samples each have their own option to leave it out, and an end-of-coherent-set
    // marker carries none.
    g->keyHashNeeded = kind == ZOVA_WRITERHISTORY_DATA_SAMPLE     ? !p.disableInlineKeyHash
                       : kind == ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE ? 1
                       : (kind == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE || kind == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE)
                           ? !p.disableInlineKeyHashInDispose
                           : 0;
  }
  // The group does not copy per-sample records; it points at the next free slot of the arrays
  // shared by the whole batch. Later samples of the group append there, so its records are
  // contiguous. If the sample that opened the group is rolled back, the counts return to this same
  // slot and the pointers stay right.
  g->group.timestamps = me->_batchTimestamps != nullptr ? &me->_batchTimestamps[me->_batchTimestampCount] : nullptr;
  g->group.originalWriterInfos = &me->_batchOriginalWriterInfos[me->_batchOriginalWriterInfoCount];
  auto fail = [&](const char *what) {
    WHD_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, what);
    PRESWriterHistoryDriver_returnBatchSampleGroup(me, g);
    return static_cast<PRESWriterHistoryDriverBatchSampleGroup *>(nullptr);
  };
  const int32_t e = me->_encapsulationCount;
  // The key is serialized once for the group, since its samples belong to one instance. With one
  // encapsulation the descriptor inside the group is used; with two or more an array is taken from
  // a pool and remembered in serializedKey, which is also how the return function tells the two
  // cases apart.
  if (isKeyed(me) && kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE && sample != nullptr) {
    REDABuffer *keys = &g->group.inlineSerializedKey;
    if (e >= 2) {
      if ((keys = static_cast<REDABuffer *>(REDAFastBufferPool_getBuffer(me->_batchSerializedKeyArrayPool))) == nullptr) {
        return fail("serializedKeyArray");
      }
      // The array has to be cleared before the loop, because a failure partway makes the return
      // function walk all its entries and release those with a non-null pointer.
      std::memset(keys, 0, sizeof(REDABuffer) * static_cast<size_t>(e));
      g->group.serializedKey = keys;
    }
    const uint32_t maxKey =
        me->_typePlugin->getSerializedKeyMaxSizeFnc != nullptr
            ? me->_typePlugin->getSerializedKeyMaxSizeFnc(me->_endpointData, 1, ENCAPSULATION_ID_CDR_LE, 0)
            : 0u;
    for (int32_t i = 0; i < e; ++i) {
      REDAFastBufferPool *pool = me->_batchSerializedKeyPool != nullptr ? me->_batchSerializedKeyPool[i] : nullptr;
      // An encapsulation without a key pool keeps an empty key buffer, which the return function
      // skips.
      if (pool == nullptr) continue;
      char *storage = nullptr;
      // Four bytes in front of the key record where the storage came from: 1 for the pool, 0 for
      // the heap. The capacity handed to the stream leaves them out.
      uint32_t marker = 1;
      int32_t capacity = REDAFastBufferPool_getBufferSize(pool) - 4;
      // The largest possible key plus its four-byte marker must fit in a pool block. With 64-byte
      // blocks a maximum of 60 still uses the pool, while 61 takes 65 bytes from the heap.
      if (static_cast<int64_t>(maxKey) + 4 > REDAFastBufferPool_getBufferSize(pool)) {
        void *heap = nullptr;
        storage = static_cast<char *>(QEXOsapiHeap_allocateBufferAligned(&heap, static_cast<size_t>(maxKey) + 4, 4));
        marker = 0;
        capacity = static_cast<int32_t>(maxKey);
      } else {
        storage = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
      }
      if (storage == nullptr) {
        return fail("serializeKey");
      }
      std::memcpy(storage, &marker, sizeof(marker));
      // The buffer is attached to the group before the key is serialized, so the failure path
      // below releases it too. The pointer lies past the marker, and that is the form in which
      // PRESWriterHistoryDriver_returnKeyBuffer gets it back.
      keys[i] = {0, storage + 4};
      QEXCdrStream stream;
      PRESWriterHistoryDriver_setStream(me, &stream, storage + 4, capacity, QEX_CDR_NATIVE_ENDIAN);
      const uint16_t id = PRESWriterHistoryDriver_encapsulationId(me->_encapsulationInfo[i]);
      if (me->_typePlugin->serializeKeyFnc == nullptr ||
          !me->_typePlugin->serializeKeyFnc(me->_endpointData, sample, &stream, 1, id, 1, p.typePluginQos)) {
        WHD_ERROR(METHOD, &PRESLog_WHD_SERIALIZE_ERROR_sssd, "key", p.topicName, p.typeName, static_cast<int>(id));
        PRESWriterHistoryDriver_returnBatchSampleGroup(me, g);
        return nullptr;
      }
      // The length is known only after serializing and does not count the marker.
      keys[i].length = QEXCdrStream_getCurrentPositionOffset(&stream);
    }
  }
  g->group.sessionIdCount = sessionCount;
  PRESWriterHistoryDriverBatchPosition *positions = &g->inlinePosition;
  // The choice depends on how many sessions the writer has, not on how many this sample selected.
  // A writer with one session needs no pool and uses the storage inside the group, which the
  // return function recognises by address.
  if (me->_sessionCount > 1) {
    int32_t *ids = static_cast<int32_t *>(REDAFastBufferPool_getBuffer(me->_batchSessionIdPool));
    if (ids == nullptr) return fail("sessionId");
    g->group.sessionIds = ids;
    positions = static_cast<PRESWriterHistoryDriverBatchPosition *>(
        REDAFastBufferPool_getBuffer(me->_batchGroupSampleInfoPool));
    if (positions == nullptr) return fail("groupSampleInfo");
  } else {
    g->group.sessionIds = &g->inlineSessionId;
  }
  g->group.groupSampleInfo = positions;
  for (int32_t s = 0; s < sessionCount; ++s) {
    g->group.sessionIds[s] = sessionIds[s];
    const PRESWriterHistoryDriverBatchStatus &st = me->_batchStatus[sessionIds[s]];
    // The stream starts four bytes into the buffer, after the length word, while positions are
    // counted from the start of the buffer, hence the 4. An untouched batch gives offset 4. The
    // position index s counts selected sessions; it is not the session id.
    positions[s].offset = 4 + QEXCdrStream_getCurrentPositionOffset(const_cast<QEXCdrStream *>(&st.sampleInfoStream));
    positions[s].length = 0;
  }
  const bool presence = hasOriginalWriterInfo || hasRelatedOriginalWriterInfo || hasWriteParamGuid[0] ||
                        hasWriteParamGuid[1] || hasWriteParamGuid[2];
  // Inline QoS is announced as soon as one thing needs it: the key hash, an original writer, a
  // GUID or a sample flag. The dispose and unregister cases below add it regardless, because their
  // status information travels there.
  if (g->keyHashNeeded || presence || sampleFlag != 0) g->sampleInfoFlags |= INFO_Q;
  // The sample flag takes the upper 16 bits of the status word and the kind the lower ones: 1 for
  // dispose, 2 for unregister, 3 for both. A dispose with sample flag 1 gives 0x00010001.
  g->statusInfo = static_cast<uint32_t>(sampleFlag) << 16;
  const bool key = !p.disableSerializeKeyInDispose;
  switch (kind) {
    case ZOVA_WRITERHISTORY_DATA_SAMPLE:
      g->sampleInfoFlags |= INFO_D;
      break;
    case ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE:
      g->statusInfo |= 0x2;
      g->sampleInfoFlags |= INFO_Q;
      break;
    case ZOVA_WRITERHISTORY_DISPOSE_SAMPLE:
      g->statusInfo |= 0x1;
      // INFO_K makes PRESWriterHistoryDriver_initializeSampleInBatch put the instance's serialized
      // key where a data sample would have its payload. When the property disables this, the entry
      // has neither D nor K and its data length is zero.
      g->sampleInfoFlags |= INFO_Q | (key ? INFO_K : 0);
      break;
    case ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE:
      g->statusInfo |= 0x3;
      g->sampleInfoFlags |= INFO_Q | (key ? INFO_K : 0);
      break;
    default:
      g->group.kind = ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE;
      break;
  }
  return g;
}

void PRESWriterHistoryDriver_returnBatchSampleGroup(PRESWriterHistoryDriver *me,
                                                    PRESWriterHistoryDriverBatchSampleGroup *g) {
  // Accepts a group at any stage of construction and releases what it holds. Storage inside the
  // group is told from pool storage by its address, and the group itself goes back last because
  // the fields are read until then.
  if (me == nullptr || g == nullptr) return;
  REDABuffer *keys = g->group.serializedKey != nullptr ? g->group.serializedKey : &g->group.inlineSerializedKey;
  const int32_t e = g->group.serializedKey != nullptr ? me->_encapsulationCount : 1;
  for (int32_t i = 0; i < e; ++i) {
    if (keys[i].pointer != nullptr) {
      // The index goes along with the pointer because each encapsulation has its own key pool.
      PRESWriterHistoryDriver_returnKeyBuffer(me, keys[i].pointer, i);
      keys[i].pointer = nullptr;
    }
  }
  if (g->group.serializedKey != nullptr) {
    REDAFastBufferPool_returnBuffer(me->_batchSerializedKeyArrayPool, g->group.serializedKey);
  }
  if (g->group.sessionIds != nullptr && g->group.sessionIds != &g->inlineSessionId) {
    REDAFastBufferPool_returnBuffer(me->_batchSessionIdPool, g->group.sessionIds);
  }
  if (g->group.groupSampleInfo != nullptr && g->group.groupSampleInfo != &g->inlinePosition) {
    REDAFastBufferPool_returnBuffer(me->_batchGroupSampleInfoPool, g->group.groupSampleInfo);
  }
  REDAFastBufferPool_returnBuffer(me->_batchSampleGroupPool, g);
}

// ---------------------------------------------------------------------------------------------
// One sample into one session's batch
// ---------------------------------------------------------------------------------------------
int32_t PRESWriterHistoryDriver_initializeSampleInBatch(
    PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Sample *batch, PRESWriterHistoryDriverBatchStatus *status,
    const REDASequenceNumber *previousSn, const REDASequenceNumber *sn, const MIGRtpsKeyHash *keyHash,
    const QEXNtpTime *timestamp, const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo, const PRESPsWriterWriteParams *writeParams,
    const void *sample, const PRESWriterHistoryDriverBatchSampleGroup *group, ZOVA_WriterHistory_Instance *instance) {
  const char *const METHOD = "PRESWriterHistoryDriver_initializeSampleInBatch";
  WHD_PRECONDITION(METHOD, batch == nullptr || batch->kind != ZOVA_WRITERHISTORY_BATCH_SAMPLE,
                   "batch->kind != ZOVA_WRITERHISTORY_BATCH_SAMPLE", return 1);
  // Returns 0 on success, 12 when the sample does not fit, 2 on an error and 1 on a bad argument.
  // It appends to the streams and lengths as it goes and undoes nothing when it fails, so the
  // caller must take a rollback snapshot first and apply it after any non-zero result.
  const PRESWriterHistoryDriverProperty &p = me->_property;
  const int32_t e = me->_encapsulationCount;
  const int le = batchLittleEndian(batch);
  const int32_t maxData = me->_turboMode.currentMaxDataBytes;
  // The configured size limits apply only once the batch holds a sample. A single sample above a
  // limit is therefore still accepted into an empty batch, where refusing it would lead to a flush
  // and the same refusal again.
  const bool nonEmpty = status->sampleCount > 0;
  // The subtraction is unsigned and 32 bits wide, so it stays right when the low word wraps
  // between two nearby numbers. An empty batch passes the sample's own number as the previous one
  // and gets 0. After 10, number 11 gives 1 and needs no offset, while 13 gives 3 and sets INFO_O.
  const uint32_t distance = sn->low - previousSn->low;
  uint8_t flags = group->sampleInfoFlags;
  if (timestamp != nullptr) flags |= INFO_T;
  if (distance > 1) flags |= INFO_O;
  char *firstInfo = nullptr;
  int32_t infoLength = 0;
  for (int32_t i = 0; i < e; ++i) {
    QEXCdrStream *data = &status->dataStream[i];
    char *start = QEXCdrStream_getCurrentPosition(data);
    const uint16_t id = PRESWriterHistoryDriver_encapsulationId(me->_encapsulationInfo[i]);
    QEXCdrStream_resetAlignment(data);
    if ((flags & INFO_D) != 0) {
      if (PRESWriterHistoryDriver_isEncodingOn(me)) {
        // With encoding on, the sample cannot be serialized straight into the batch. It goes into
        // a scratch buffer as large as the room left, and is then encoded from there into the
        // batch, so both the plain and the encoded form must fit in that room.
        const int32_t room = QEXCdrStream_getRemainder(data);
        char *plain = PRESWriterHistoryDriver_getSampleBufferWithSize(me, room, 1);
        if (plain == nullptr) {
          WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "decodedSerializedSample");
          return 2;
        }
        QEXCdrStream plainStream;
        PRESWriterHistoryDriver_setStream(me, &plainStream, plain, room, le);
        int32_t result = 0;
        if (!me->_typePlugin->serializeFnc(me->_endpointData, sample, &plainStream, 0, id, 1, p.typePluginQos) ||
            !QEXCdrStream_align(&plainStream, 4)) {
          result = serializationFailure(me, METHOD, id, nonEmpty);
        } else {
          const REDABuffer plainData = {QEXCdrStream_getCurrentPositionOffset(&plainStream), plain};
          REDABuffer encoded = {room, start};
          const int r = PRESWriterHistoryDriverSecurity_encode(&me->_security, &encoded, &plainData,
                                                               me->_security.encodingKeyHandle);
          // Result 3 from the encoder is treated as a lack of room and leads to a flush and a new
          // attempt. Other non-zero results are errors that a flush would not cure.
          if (r == 3) {
            result = 12;
          } else if (r != 0) {
            WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "encode_serialized_data");
            result = 2;
          } else {
            QEXCdrStream_incrementCurrentPosition(data, encoded.length);
          }
        }
        // The scratch buffer is returned before the result is examined, so failures do not leak
        // it.
        PRESWriterHistoryDriver_returnSampleBuffer(me, plain);
        if (result != 0) return result;
      } else if (!me->_typePlugin->serializeFnc(me->_endpointData, sample, data, 0, id, 1, p.typePluginQos)) {
        return serializationFailure(me, METHOD, id, nonEmpty);
      }
    } else if ((flags & INFO_K) != 0) {
      const REDABuffer *key =
          instance != nullptr && instance->serializedKey != nullptr ? &instance->serializedKey[i] : nullptr;
      // A dispose sends the key stored in the instance, not one taken from the sample. The stored
      // key begins with four bytes that are not copied into the batch, so a shorter one counts as
      // missing.
      if (key == nullptr || key->pointer == nullptr || key->length < 4) {
        WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "serialize key");
        return 2;
      }
      if (!QEXCdrStream_checkSize(data, key->length - 4)) return 12;
      std::memcpy(start, key->pointer + 4, static_cast<size_t>(key->length - 4));
      QEXCdrStream_incrementCurrentPosition(data, key->length - 4);
    }
    // Padding to four bytes belongs to the sample's recorded length, so the next sample starts on
    // a four-byte boundary. A payload of 10 bytes is counted as 12.
    if (!QEXCdrStream_align(data, 4)) return 12;
    const int32_t dataLength = static_cast<int32_t>(QEXCdrStream_getCurrentPosition(data) - start);
    REDABuffer &buffer = batch->serializedData[i].buffer;
    buffer.length += dataLength;
    // The buffer length includes the four bytes in front of the first sample, which the limit does
    // not count. With a limit of 1024 and 1000 bytes already present, a sample of 100 gives 1100
    // and is refused. A first sample of 2000 goes in, and the limits checked by the caller then
    // close the batch.
    if (maxData != -1 && buffer.length - 4 > maxData && nonEmpty) return 12;
    // The sample information.
    REDABuffer &info = batch->batchSampleInfo[i];
    // Only the first encapsulation serializes an entry through the stream. It must be handled
    // first, because the others copy its bytes.
    if (i == 0) {
      QEXCdrStream *s = &status->sampleInfoStream;
      char *entry = QEXCdrStream_getCurrentPosition(s);
      // The count starts right after this 16-bit field and covers the data length, the timestamp
      // if present and the offset if present, but not the inline QoS. It is 4 for a bare entry and
      // 4 + 8 + 4 = 16 with both optional fields. PRESWriterHistoryDriver_finalizeBatchSample
      // relies on it to step over them.
      const uint16_t toInlineQos = static_cast<uint16_t>(4 + ((flags & INFO_T) ? 8 : 0) + ((flags & INFO_O) ? 4 : 0));
      if (!QEXCdrStream_checkSize(s, 4)) return 12;
      const uint8_t zero = 0;
      QEXCdrStream_serialize1ByteFast(s, &zero);
      QEXCdrStream_serialize1ByteFast(s, &flags);
      QEXCdrStream_serialize2ByteFast(s, &toInlineQos);
      if (!put32(s, static_cast<uint32_t>(dataLength))) return 12;
      if ((flags & INFO_T) != 0 &&
          (!put32(s, static_cast<uint32_t>(timestamp->sec)) || !put32(s, timestamp->frac))) {
        return 12;
      }
      if ((flags & INFO_O) != 0 && !put32(s, distance)) return 12;
      if ((flags & INFO_Q) != 0) {
        // Writes one inline QoS parameter with the settings shared by all of them here. A false
        // result is treated as a full stream.
        auto put = [&](const void *value, PRESTypePluginSerializeFunction f, uint16_t pid) {
          return PRESTypePlugin_serializeNonPrimitiveParameter(s, value, f, pid, 0, 0, 1, me->_endpointData,
                                                               p.typePluginQos) != 0;
        };
        if (group->keyHashNeeded && !PRESWriterHistoryDriver_serializeKeyHashParameter(me, s, keyHash, p.typePluginQos)) return 12;
        if (group->hasOriginalWriterInfo && originalWriterInfo != nullptr) {
          const PRESOriginalWriterInfo owi = {originalWriterInfo->writerGuid, originalWriterInfo->sn};
          if (!put(&owi, PRESPsService_serializeOriginalWriterInfo, PRES_INLINE_QOS_PID_ORIGINAL_WRITER_INFO)) return 12;
        }
        if (group->hasRelatedOriginalWriterInfo && relatedOriginalWriterInfo != nullptr) {
          const PRESOriginalWriterInfo rowi = {relatedOriginalWriterInfo->writerGuid, relatedOriginalWriterInfo->sn};
          if (!put(&rowi, PRESPsService_serializeOriginalWriterInfo, PRES_INLINE_QOS_PID_RELATED_ORIGINAL_WRITER_INFO)) {
            return 12;
          }
        }
        const MIGRtpsStatusInfo statusInfo = group->statusInfo;
        if (statusInfo != 0 && !put(&statusInfo, PRESWriterHistoryDriver_serializeStatusInfoValue, PRES_INLINE_QOS_PID_STATUS_INFO)) return 12;
        if (writeParams != nullptr) {
          const PRESOctetGuid *guids[3] = {&writeParams->relatedReaderGuid, &writeParams->sourceGuid,
                                           &writeParams->relatedSourceGuid};
          const uint16_t ids[3] = {PRES_INLINE_QOS_PID_RELATED_READER_GUID, PRES_INLINE_QOS_PID_SOURCE_GUID,
                                   PRES_INLINE_QOS_PID_RELATED_SOURCE_GUID};
          for (int k = 0; k < 3; ++k) {
            if (group->hasWriteParamGuid[k] && !put(guids[k]->value, PRESWriterHistoryDriver_serializeOctetGuidValue, ids[k])) return 12;
          }
        }
        // The sentinel ends the parameter list and must be written even if no parameter came
        // before it, since a reader that sees INFO_Q walks the list until it finds one.
        if (!put16(s, PRES_TYPEPLUGIN_PID_SENTINEL) || !put16(s, 0)) return 12;
      }
      firstInfo = entry;
      infoLength = static_cast<int32_t>(QEXCdrStream_getCurrentPosition(s) - entry);
      info.length += infoLength;
    } else {
      // Every other encapsulation carries a copy with its own data length.
      const int32_t offset = static_cast<int32_t>(firstInfo - batch->batchSampleInfo[0].pointer);
      // The copy goes to the same offset as in the first buffer, so an entry lies at one position
      // in all encapsulations. PRESWriterHistoryDriver_finalizeBatchSample depends on this when it
      // marks an entry in each of them.
      if (info.pointer == nullptr || offset + infoLength > me->_sampleInfoBufferSize) return 12;
      char *copy = info.pointer + offset;
      std::memcpy(copy, firstInfo, static_cast<size_t>(infoLength));
      uint32_t length = static_cast<uint32_t>(dataLength);
      // The data length sits four bytes into the entry. This write bypasses the stream, so the
      // byte order of the batch has to be applied by hand.
      if (le != QEX_CDR_NATIVE_ENDIAN) length = __builtin_bswap32(length);
      std::memcpy(copy + 4, &length, 4);
      info.length += infoLength;
    }
    if (p.batchMaxMetaDataBytes != -1 && p.batchMaxMetaDataBytes < info.length && nonEmpty) return 12;
  }
  status->lastSn = *sn;
  if (batch->batchStatus != nullptr) batch->batchStatus->lastSn = *sn;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Serializing a sample into the batch
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_serializeSampleInBatch(
    PRESWriterHistoryDriver *me, int32_t *failReason, PRESOriginalWriterInfo *identityOut, int *flushBatch_out,
    ZOVA_WriterHistory_SampleKind kind, int32_t endianness, const MIGRtpsGuid *readerGuid,
    const PRESOriginalWriterInfo *origWriterInfo, const PRESOriginalWriterInfo *relatedOrigWriterInfo,
    const void *sample, const PRESTypePluginInstanceHandle *handle, const QEXNtpTime *sourceTimestamp,
    int32_t priority, uint16_t sampleFlag, const PRESPsWriterWriteParams *writeParams, REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_serializeSampleInBatch";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || flushBatch_out == nullptr ||
                       (me->_pluginKeyKind != PRES_TYPEPLUGIN_NO_KEY && me->_pluginKeyKind != PRES_TYPEPLUGIN_USER_KEY) ||
                       me->_batchStatus == nullptr,
                   "me == ((void *)0) || flushBatch == ((void *)0) || (me->_pluginKeyKind != PRES_TYPEPLUGIN_NO_KEY && "
                   "me->_pluginKeyKind != PRES_TYPEPLUGIN_USER_KEY)",
                   return 0);
  *flushBatch_out = 0;
  // An end-of-coherent-set marker clears the flag before it is known to be stored. The saved value
  // is put back on failure, so the set stays open and the marker can be tried again.
  const int savedCoherentSet = me->_coherentSet;
  // Common exit for failures. A reason of -1 leaves failReason as it is, either because a callee
  // was given it to fill or because there is no reason to report.
  auto fail = [&](int32_t reason) {
    me->_coherentSet = savedCoherentSet;
    if (failReason != nullptr && reason >= 0) *failReason = reason;
    return 0;
  };
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  const bool keyed = isKeyed(me);
  // 1. An unkeyed type has no instance to dispose or unregister.
  if (!keyed && kind >= ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE && kind <= ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE) {
    // The range test above relies on the dispose and unregister kinds being adjacent in the
    // enumeration. The call reports success with nothing stored, so the writer neither retries nor
    // flushes.
    WHD_WARN(METHOD, &QEX_LOG_ADD_FAILURE_s, "dispose");
    return 1;
  }
  if (me->_property.endianness != -1) endianness = me->_property.endianness;
  // 2. The original writer.
  PRESOriginalWriterInfo resolved{};
  PRESWriterHistoryDriverVirtualWriterInfo *record = me->_ownVirtualWriterInfo;
  bool hasOwi = false;
  if (origWriterInfo != nullptr) {
    resolved = *origWriterInfo;
    // The record returned here decides whose sequence counter advances at the end. If it is the
    // writer's own, the sample is treated as written by this writer and carries no original-writer
    // parameter.
    if ((record = PRESWriterHistoryDriver_resolveAndCheckOriginalWriterInfo(me, failReason, &resolved, 0)) == nullptr) {
      return fail(-1);
    }
    hasOwi = record != me->_ownVirtualWriterInfo;
  } else {
    resolved.writerGuid = record->virtualGuid;
    resolved.sn = record->nextVirtualSn;
  }
  // The identity is handed out before the sample is stored, so a caller may use it only when the
  // call succeeds and the sample was not discarded.
  if (identityOut != nullptr) *identityOut = resolved;
  const REDASequenceNumber sn = resolved.sn;
  // 3. Key hash and instance.
  MIGRtpsKeyHash keyHash = {{0}, MIG_RTPS_KEY_HASH_MAX_LENGTH};
  ZOVA_WriterHistory_Instance *instance = nullptr;
  QEXNtpTime now{}, source{};
  bool timesRead = false;
  const bool keyedKind = keyed && kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE;
  if (keyedKind) {
    WHD_PRECONDITION(METHOD, handle != nullptr && !PRESWriterHistoryDriver_isHandleValidityRight(me, handle),
                     "!((handle)->isValid == 0 || ((me)->_property.forceMD5KeyHash? ((handle)->isValid == 2): "
                     "((handle)->isValid == 1)))",
                     return fail(-1));
    const bool nil = handle == nullptr || PRESTypePluginInstanceHandle_isNil(handle);
    if (!PRESWriterHistoryDriver_keyHashOf(me, &keyHash, nil ? nullptr : handle, sample, METHOD)) {
      return fail(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_KEY_HASH);
    }
    // Without a handle the instance is looked up by key hash and registered if it is new. A write
    // with a handle takes only the lookup further down and never registers.
    if (nil) {
      const int32_t r = me->_whPlugin->find_instance(me->_whPlugin, &instance, me->_whHnd, &keyHash, 1);
      if (r != 0 && r != ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND) {
        return fail(PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "find_instance"));
      }
      if (r != 0) {
        instance = nullptr;
        readTimes(me, sourceTimestamp, &now, &source);
        timesRead = true;
        // The order is checked before registering, so that under writer-wide ordering a write
        // refused for its timestamp leaves no new instance behind. Under instance ordering the
        // null instance passes.
        if (!checkOrder(me, METHOD, nullptr, &source)) {
          return fail(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER);
        }
        const int32_t rr = me->_whPlugin->register_instance(me->_whPlugin, me->_whHnd, &keyHash, sample, &source, &now);
        if (rr != 0) {
          return fail(PRESWriterHistoryDriver_mapPluginRetcode(METHOD, rr, "register_instance"));
        }
      }
    }
    // Reached either with a handle or just after registration. A dispose cannot go on without an
    // instance, because its key is copied from there; a writer with a channel list must find it as
    // well. Other writes continue with a null instance.
    if (instance == nullptr) {
      const int32_t r = me->_whPlugin->find_instance(me->_whPlugin, &instance, me->_whHnd, &keyHash, 1);
      if (r != 0 && (kind == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE || kind == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE ||
                     me->_property.channelList != nullptr)) {
        return fail(PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "find_instance"));
      }
      if (r != 0) instance = nullptr;
    }
  }
  // 4. Sessions.
  int32_t selected = 0;
  if (kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    // The marker goes to every session, since samples of the set may have gone to any of them.
    // Clearing the flag here means that a batch opened inside the set no longer matches below, so
    // that batch has to be flushed before the marker can be stored.
    for (int32_t s = 0; s < me->_sessionCount; ++s) me->_selectedSessions[selected++] = s;
    me->_coherentSet = 0;
  } else if (me->_property.channelList == nullptr || me->_property.channelList->count == 0) {
    me->_selectedSessions[selected++] = 0;
  } else {
    for (int32_t s = 0; s < me->_sessionCount && s < me->_property.channelList->count; ++s) {
      int32_t passes = 1, cacheable = 0;
      // Only data samples go through the channel filters. Disposes and unregisters keep the
      // default of passing, so they reach every channel, including those that had filtered out the
      // instance's data.
      if (kind == ZOVA_WRITERHISTORY_DATA_SAMPLE) {
        ZOVA_WriterHistory_SampleMetadata meta{};
        if (relatedOrigWriterInfo != nullptr) {
          meta.relatedOriginalWriterInfo = {relatedOrigWriterInfo->writerGuid, relatedOrigWriterInfo->sn};
        }
        meta.sampleValue = priority;
        if (PRESWriterHistoryDriver_evaluateSample(&me->_historyListener, sample, &meta, s, &passes, &cacheable) != 0) {
          WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "evaluate_sample");
          return fail(PRESWriterHistoryDriver_mapPluginRetcode(METHOD, 2, "evaluate_sample"));
        }
      }
      if (passes) me->_selectedSessions[selected++] = s;
    }
  }
  // A sample that no channel wants is a success, not a failure. It returns before any batch is
  // opened and before the virtual sequence number advances, so the number is free for the next
  // sample.
  if (selected == 0) {
    WHD_WARN(METHOD, &QEX_LOG_ANY_s, "Sample discarded (no matching sessions)");
    me->_coherentSet = savedCoherentSet;
    return 1;
  }
  // 5. and 6. Times and their order. A sample that joins the open batch without a timestamp of
  // its own uses neither reading (a turbo-mode re-evaluation reads them at its step).
  ZOVA_WriterHistory_Sample *open = me->_batchInProgress[0];
  // Session 0 is tested on behalf of the others, because batches are opened from session 0 upwards
  // and cleared together by a flush. Times read during registration are reused, so the order is
  // judged on the same timestamp.
  if (!timesRead && (open == nullptr || perSampleTimestamps(me))) {
    readTimes(me, sourceTimestamp, &now, &source);
    timesRead = true;
  }
  const int hasGuid[3] = {writeParams != nullptr && !PRESWriterHistoryDriver_isZero(writeParams->relatedReaderGuid.value, 16),
                          writeParams != nullptr && !PRESWriterHistoryDriver_isZero(writeParams->sourceGuid.value, 16),
                          writeParams != nullptr && !PRESWriterHistoryDriver_isZero(writeParams->relatedSourceGuid.value, 16)};
  const bool directed = readerGuid != nullptr && !PRESWriterHistoryDriver_isZero(readerGuid, sizeof(*readerGuid));
  if (open != nullptr) {
    // 7. The sample must start a fresh batch when its coherence, direction or priority differs.
    bool fresh = me->_coherentSet != me->_batchCoherentSet ||
                 (me->_batchHasReaderGuid && (!directed || MIGRtpsGuid_compare(readerGuid, &me->_batchReaderGuid) != 0)) ||
                 (!me->_batchHasReaderGuid && directed);
    // Only a lower priority forces a flush. A batch at priority 5 is flushed before a sample of
    // priority 3 may be written, while a sample of priority 7 joins and raises the batch to 7 once
    // it is stored.
    for (int32_t k = 0; k < selected && !fresh; ++k) {
      const ZOVA_WriterHistory_Sample *b = me->_batchInProgress[me->_selectedSessions[k]];
      if (b != nullptr && b->sampleValue > priority) {
        WHD_DEBUG(METHOD, &PRESLog_WHD_BATCH_PRIORITY_sdd, "flush", b->sampleValue, priority);
        fresh = true;
      }
    }
    if (fresh) {
      *flushBatch_out = 1;
      // Nothing of the sample has been stored yet. The writer is expected to flush and write the
      // same sample again, and that second call finds no open batch.
      me->_flushBatch = 1;
      return fail(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_FLUSH_BATCH);
    }
    if (perSampleTimestamps(me)) {
      if (!checkOrder(me, METHOD, instance, &source)) return fail(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER);
      me->_lastSourceTimestamp = source;
    }
  } else {
    // 8. A new batch in every session.
    if (!checkOrder(me, METHOD, instance, &source)) return fail(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER);
    // These become the baseline for the batch: later timestamps are compared with
    // _lastWrittenTimestamp to see whether a sample needs one of its own.
    me->_lastSourceTimestamp = source;
    me->_lastWrittenTimestamp = source;
    me->_lastWrittenReceptionTime = now;
    // A batch is opened in every session, not only in the selected ones, so all sessions open and
    // flush in step. A session that gets no sample keeps a sample count of zero.
    for (int32_t s = 0; s < me->_sessionCount; ++s) {
      ZOVA_WriterHistory_Sample *b = nullptr;
      int32_t option = endianness;
      const int32_t r = me->_whPlugin->get_batch_in_progress(me->_whPlugin, &b, me->_whHnd, 1, &s, &option,
                                                             directed ? readerGuid : nullptr, me->_coherentSet, &source,
                                                             &now);
      if (r != 0 || b == nullptr) {
        return fail(PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r != 0 ? r : 2, "get_batch_in_progress"));
      }
      me->_batchInProgress[s] = b;
      PRESWriterHistoryDriverBatchStatus *st = &me->_batchStatus[s];
      st->sampleCount = 0;
      st->startTime = now;
      st->firstSn = sn;
      st->lastSn = sn;
      const int le = batchLittleEndian(b);
      REDABuffer &info0 = b->batchSampleInfo[0];
      // The first four bytes are left for the length word, which
      // PRESWriterHistoryDriver_closeBatch fills in when the final length is known. Only the first
      // encapsulation has a stream, because the others receive copies.
      PRESWriterHistoryDriver_setStream(me, &st->sampleInfoStream, info0.pointer + 4, me->_sampleInfoBufferSize - 4, le);
      for (int32_t i = 0; i < me->_encapsulationCount; ++i) {
        b->batchSampleInfo[i].length = 4;
        REDABuffer &data = b->serializedData[i].buffer;
        // At this point the buffer length still means its capacity. The stream has to be set from
        // it before the length is reset to 4 below, where it starts to mean bytes in use.
        PRESWriterHistoryDriver_setStream(me, &st->dataStream[i], data.pointer + 4, data.length - 4, le);
        if (b->batchStatus != nullptr && b->batchStatus->encapsulationIds != nullptr) {
          st->dataStream[i]._encapsulationKind = b->batchStatus->encapsulationIds[i];
          st->dataStream[i]._encapsulationOptions = b->batchStatus->encapsulationOptions;
        }
        data.length = 4;
        st->batchOffsets[2 * i] = 4;
        st->batchOffsets[2 * i + 1] = 0;
      }
      b->batchOffsets = st->batchOffsets;
    }
    // These three counters and the null group restart the shared per-batch arrays. They may be
    // reset only here, after the flush has handed over the old groups, because those point into
    // the same arrays.
    me->_batchCoherentSet = me->_coherentSet;
    me->_currentGroup = nullptr;
    me->_batchTimestampCount = 0;
    me->_batchOriginalWriterInfoCount = 0;
  }
  // 9. The group.
  const int32_t *sessions = me->_selectedSessions;
  if (!sameGroup(me->_currentGroup, kind, keyHash, selected, sessions, hasOwi, relatedOrigWriterInfo != nullptr,
                 hasGuid, sampleFlag)) {
    PRESWriterHistoryDriverBatchSampleGroup *g =
        PRESWriterHistoryDriver_getBatchSampleGroup(me, kind, &keyHash, sample, selected, sessions, hasOwi,
                                                    relatedOrigWriterInfo != nullptr, hasGuid, sampleFlag);
    if (g == nullptr) {
      WHD_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "batch sample group");
      return fail(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_RESOURCE_CONTENTION);
    }
    if (me->_currentGroup != nullptr) {
      // The finished group joins the back of the list, which keeps groups in writing order for the
      // flush. This happens only after the new group has been obtained, so a failure there leaves
      // the current group in place.
      REDAInlineList_addNodeToBackEA(&me->_closedGroupList, &me->_currentGroup->node);
    }
    me->_currentGroup = g;
  }
  PRESWriterHistoryDriverBatchSampleGroup *group = me->_currentGroup;
  // 10. Per-sample records.
  const int32_t timestampCount = me->_batchTimestampCount;
  const int32_t infoCount = me->_batchOriginalWriterInfoCount;
  const QEXNtpTime savedWritten = me->_lastWrittenTimestamp;
  const QEXNtpTime savedWrittenReception = me->_lastWrittenReceptionTime;
  ZOVA_WriterHistory_OriginalWriterInfo &owi = me->_batchOriginalWriterInfos[infoCount];
  owi = {resolved.writerGuid, sn};
  // An identity is recorded for each sample, including the writer's own, so the group's records
  // line up with its samples. It goes into the inline QoS only when hasOwi is set.
  ++me->_batchOriginalWriterInfoCount;
  const QEXNtpTime *sampleTimestamp = nullptr;
  if (perSampleTimestamps(me)) {
    QEXNtpTime reception = me->_lastWrittenReceptionTime;
    if (me->_property.destinationOrderKind == 1 && me->_property.destinationOrderScope != 1 && keyed) {
      // Under instance ordering each sample carries its own source timestamp, whatever the
      // resolution is.
      if (instance != nullptr) instance->lastSourceTimestamp = source;
      sampleTimestamp = &source;
      reception = now;
      me->_lastWrittenReceptionTime = now;
    } else if (QEXNtpTime_compare(source, QEXNtpTime_add(me->_lastWrittenTimestamp,
                                                         me->_property.batchSourceTimestampResolution)) > 0) {
      // The sample gets its own timestamp only when it is later than the last one written by more
      // than the resolution. With 10.0 s written and a resolution of 0.5 s, 10.4 s is left out and
      // 10.6 s is written and becomes the new baseline.
      sampleTimestamp = &source;
      me->_lastWrittenTimestamp = source;
      me->_lastWrittenReceptionTime = now;
      reception = now;
    }
    // The reception time is stored for each sample, even if the entry has no timestamp. A sample
    // without one repeats the time of the last sample that had one.
    me->_batchTimestamps[me->_batchTimestampCount++] = reception;
  }
  // 11. Into every selected session's batch.
  const ZOVA_WriterHistory_OriginalWriterInfo relatedInfo =
      relatedOrigWriterInfo != nullptr ? ZOVA_WriterHistory_OriginalWriterInfo{relatedOrigWriterInfo->writerGuid,
                                                                               relatedOrigWriterInfo->sn}
                                       : ZOVA_WriterHistory_OriginalWriterInfo{};
  int32_t result = 0;
  int32_t processed = 0;
  for (; processed < selected; ++processed) {
    const int32_t s = sessions[processed];
    PRESWriterHistoryDriverBatchStatus *st = &me->_batchStatus[s];
    ZOVA_WriterHistory_Sample *b = me->_batchInProgress[s];
    // The snapshot is taken just before the session is touched. Each session has its own, so
    // samples already placed in earlier sessions can be undone as well.
    takeRollback(me, st, b);
    // For the first sample in a session the previous number is its own, which gives distance 0 and
    // no offset field. Otherwise the distance is measured within the session, so samples that went
    // only to other channels show up as a gap.
    const REDASequenceNumber previous = st->sampleCount > 0 ? st->lastSn : sn;
    result = PRESWriterHistoryDriver_initializeSampleInBatch(me, b, st, &previous, &sn, &keyHash, sampleTimestamp,
                                                             hasOwi ? &owi : nullptr,
                                                             relatedOrigWriterInfo != nullptr ? &relatedInfo : nullptr,
                                                             writeParams, sample, group, instance);
    if (result != 0) {
      // The session that failed is counted too, because its streams and lengths may already have
      // been changed in part.
      ++processed;
      break;
    }
  }
  // 12. A sample that does not fit leaves every batch as it was.
  if (result != 0) {
    for (int32_t k = 0; k < processed; ++k) {
      const int32_t s = sessions[k];
      applyRollback(me, &me->_batchStatus[s], me->_batchInProgress[s]);
    }
    // A group opened for this sample is not taken back. It stays current with a count of zero, and
    // the flush drops it without passing it to the history.
    me->_batchTimestampCount = timestampCount;
    me->_batchOriginalWriterInfoCount = infoCount;
    me->_lastWrittenTimestamp = savedWritten;
    me->_lastWrittenReceptionTime = savedWrittenReception;
    const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, result, "initializeSampleInBatch");
    // Only a lack of room asks for a flush. For other errors the open batch is left alone, since
    // flushing it would not let the sample through.
    if (reason == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_BATCH_FULL) {
      *flushBatch_out = 1;
      me->_flushBatch = 1;
    }
    return fail(reason);
  }
  // 13. Counts and limits.
  const PRESWriterHistoryDriverProperty &p = me->_property;
  for (int32_t k = 0; k < selected; ++k) {
    const int32_t s = sessions[k];
    PRESWriterHistoryDriverBatchStatus *st = &me->_batchStatus[s];
    ZOVA_WriterHistory_Sample *b = me->_batchInProgress[s];
    if (st->sampleCount == 0) {
      // The batch was opened with the number of the sample that opened it, but this session may
      // not have been selected then. Its first number is therefore set again by the first sample
      // it really receives.
      st->firstSn = sn;
      if (b->batchStatus != nullptr) b->batchStatus->firstSn = sn;
    }
    ++st->sampleCount;
    st->lastSn = sn;
    auto *positions = static_cast<PRESWriterHistoryDriverBatchPosition *>(group->group.groupSampleInfo);
    // The length is recomputed from the start of the group, so it covers all the group's entries
    // so far. With the group at offset 52 and the stream at 96, the buffer is filled to 100 and
    // the length is 48.
    positions[k].length = 4 + QEXCdrStream_getCurrentPositionOffset(&st->sampleInfoStream) - positions[k].offset;
    // Encapsulations can give different sizes for the same sample, so the limits are tested
    // against the largest one.
    int32_t largestData = 0, largestInfo = 0;
    for (int32_t i = 0; i < me->_encapsulationCount; ++i) {
      if (b->serializedData[i].buffer.length - 4 > largestData) largestData = b->serializedData[i].buffer.length - 4;
      if (b->batchSampleInfo[i].length > largestInfo) largestInfo = b->batchSampleInfo[i].length;
    }
    const int32_t maxData = me->_turboMode.currentMaxDataBytes;
    // The sample is already stored here, and reaching a limit closes the batch behind it. The call
    // still returns 1; a set flush flag together with success means flush now, while with a
    // failure it means flush and write again. A limit of -1 is not applied, and the count limits
    // depend on whether the type is keyed.
    if (st->sampleCount >= me->_batchSampleCapacity || (maxData != -1 && largestData >= maxData) ||
        (p.batchMaxMetaDataBytes != -1 && largestInfo >= p.batchMaxMetaDataBytes) ||
        (!keyed && p.sampleAllocation.maximalCount != -1 && st->sampleCount >= p.sampleAllocation.maximalCount) ||
        (keyed && p.maxSamplesPerInstance != -1 && st->sampleCount >= p.maxSamplesPerInstance)) {
      *flushBatch_out = 1;
      me->_flushBatch = 1;
    }
    if (b->sampleValue < priority) {
      WHD_DEBUG(METHOD, &PRESLog_WHD_BATCH_PRIORITY_sdd, "reprioritize", b->sampleValue, priority);
      b->sampleValue = priority;
    }
  }
  // 14. The virtual writer numbers, the direction and the group.
  REDASequenceNumber_plusplus(&me->_ownVirtualWriterInfo->nextVirtualSn);
  // The writer's own counter advances with each stored sample, and another virtual writer's record
  // advances in addition to it. When both are the same record it must move only once.
  if (record != me->_ownVirtualWriterInfo) {
    REDASequenceNumber_plusplus(&record->nextVirtualSn);
  }
  // The direction is recorded only after the sample is stored, and it is what the next sample is
  // compared with.
  me->_batchHasReaderGuid = directed ? 1 : 0;
  if (directed) me->_batchReaderGuid = *readerGuid;
  ++group->group.sampleCount;
  if (me->_turboMode.enabled) {
    // The check comes before the increment, so the sizes are reconsidered once for each
    // samplesPerReevaluation stored samples. The new limit takes effect with the next sample; this
    // one was already judged by the old one.
    if (me->_turboMode.samplesSinceReevaluation >= me->_turboMode.samplesPerReevaluation) {
      if (!timesRead) readTimes(me, sourceTimestamp, &now, &source);
      PRESWriterHistoryDriver_reevaluateTurboMode(me, &now);
    }
    ++me->_turboMode.samplesSinceReevaluation;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Flushing, closing, invalidating
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_flush(PRESWriterHistoryDriver *me, int32_t *failReason, REDASequenceNumber *firstAvailableSns,
                                  REDASequenceNumber *firstAvailableVirtualSns, ZOVA_WriterHistory_Sample **samples,
                                  int32_t *sampleCount_out, int32_t *sessionIds_out, const QEXNtpTime *timestamp,
                                  int force, REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_flush";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || samples == nullptr || sampleCount_out == nullptr || sessionIds_out == nullptr ||
                       me->_pluginKeyKind == PRES_TYPEPLUGIN_GUID_KEY || !me->_property.batchEnabled ||
                       me->_batchInProgress == nullptr,
                   "me == ((void *)0) || sample_out == ((void *)0) || me->_pluginKeyKind == PRES_TYPEPLUGIN_GUID_KEY "
                   "|| !me->_property.batchEnabled",
                   return 0);
  *sampleCount_out = 0;
  // With no open batch there is nothing to do, and the call succeeds with a sample count of zero.
  // Callers must look at the count, not only at the result.
  if (me->_batchInProgress[0] == nullptr) {
    return 1;
  }
  // The send window is checked before anything is moved, so a refusal leaves the batch open and
  // complete. The end of a coherent set passes force to skip this check.
  if (!force && !PRESWriterHistoryDriver_checkSendWindow(me, failReason)) {
    return 0;
  }
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  // The current group is closed like any other, so a single loop hands over all groups in the
  // order in which they were written.
  if (me->_currentGroup != nullptr) {
    REDAInlineList_addNodeToBackEA(&me->_closedGroupList, &me->_currentGroup->node);
    me->_currentGroup = nullptr;
  }
  while (REDAInlineListNode *node = REDAInlineList_getFirst(&me->_closedGroupList)) {
    // The cast from node to group requires the node to be the first member of the group structure.
    auto *g = reinterpret_cast<PRESWriterHistoryDriverBatchSampleGroup *>(node);
    // A group is empty when the sample that opened it was rolled back. Such a group is only
    // released, while a marker group is handed over whatever its count.
    if (g->group.sampleCount >= 1 || g->group.kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
      const int32_t r = me->_whPlugin->add_batch_sample_group(me->_whPlugin, &g->group, me->_whHnd,
                                                              &me->_batchStatus[0].startTime, timestamp);
      // A group leaves the list only after the history has accepted it. On a failure it stays at
      // the front, so a later flush resumes with it and does not repeat the earlier ones. An empty
      // coherent set is not a failure here.
      if (r != 0 && r != ZOVA_WRITERHISTORY_RETCODE_EMPTY_COHERENT_SET) {
        const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "add_batch_sample_group");
        if (failReason != nullptr) *failReason = reason;
        return 0;
      }
    }
    REDAInlineList_removeNodeEA(&me->_closedGroupList, node);
    PRESWriterHistoryDriver_returnBatchSampleGroup(me, g);
  }
  // The history can close the batches only after it has all their groups, so this call must follow
  // the loop. If it fails, the batches stay recorded as open.
  const int32_t r =
      me->_whPlugin->flush_batch(me->_whPlugin, sampleCount_out, samples, sessionIds_out, firstAvailableSns,
                                 firstAvailableVirtualSns, me->_whHnd, me->_sessionCount, me->_sessionIds);
  if (r != 0) {
    const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "flush_batch");
    if (failReason != nullptr) *failReason = reason;
    return 0;
  }
  for (int32_t s = 0; s < me->_sessionCount; ++s) {
    // The samples now belong to the history and to the caller that received them. Clearing the
    // slots makes the next write open new batches.
    me->_batchInProgress[s] = nullptr;
  }
  me->_flushBatch = 0;
  return 1;
}

// Completes a batch that receives no more samples: it records the range of sequence numbers and
// fills in the length word left free in front of the sample information. Returns 0 on success, 1
// on a bad argument and 2 when the range is not valid.
int PRESWriterHistoryDriver_closeBatch(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Sample *batch) {
  const char *const METHOD = "PRESWriterHistoryDriver_closeBatch";
  WHD_PRECONDITION(METHOD, listener == nullptr || batch == nullptr, "self == ((void *)0) || batch == ((void *)0)",
                   return 1);
  PRESWriterHistoryDriver *me = PRESWriterHistoryDriver_ofListener(listener);
  WHD_PRECONDITION(METHOD, me->_batchStatus == nullptr || batch->sessionId < 0 || batch->sessionId >= me->_sessionCount,
                   "batch->sessionId >= me->_sessionCount", return 1);
  const PRESWriterHistoryDriverBatchStatus &st = me->_batchStatus[batch->sessionId];
  // The difference is taken in 64 bits, so that a range too wide for 32 bits is seen instead of
  // wrapping. A batch from 100 to 107 gives 7, and one whose session received nothing gives 0.
  const int64_t offset = REDASequenceNumber_toInt64(st.lastSn) - REDASequenceNumber_toInt64(st.firstSn);
  if (offset < 0 || offset > static_cast<int64_t>(UINT32_MAX)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_s, "batch sn offset too big");
    return 2;
  }
  if (batch->batchStatus != nullptr) {
    batch->batchStatus->lastSn = st.lastSn;
    batch->batchStatus->lastSnOffset = static_cast<int32_t>(offset);
  }
  // The word holds the length of the entries without itself, in the byte order of the batch: a
  // buffer filled to 100 stores 96. Entries are equally long in all encapsulations, so the first
  // one's value serves for each.
  uint32_t head = static_cast<uint32_t>(batch->batchSampleInfo[0].length - 4);
  if (batchLittleEndian(batch) != QEX_CDR_NATIVE_ENDIAN) head = __builtin_bswap32(head);
  for (int32_t i = 0; i < me->_encapsulationCount; ++i) {
    if (batch->batchSampleInfo[i].pointer != nullptr) {
      std::memcpy(batch->batchSampleInfo[i].pointer, &head, 4);
    }
  }
  return 0;
}

// Invalidates count samples of a group, after stepping over the first skip of them. Entries vary
// in length, so the only way to reach one is to walk the entries before it. The data stays in the
// batch; only the flag bytes, the sample count and, for a skip of zero, the position change.
int PRESWriterHistoryDriver_finalizeBatchSample(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Sample *batch,
                                                void *positionRecord, int32_t count, int32_t skip) {
  const char *const METHOD = "PRESWriterHistoryDriver_finalizeBatchSample";
  auto *position = static_cast<PRESWriterHistoryDriverBatchPosition *>(positionRecord);
  WHD_PRECONDITION(METHOD,
                   listener == nullptr || batch == nullptr || position == nullptr ||
                       batch->batchSampleInfo == nullptr || batch->batchSampleInfo[0].pointer == nullptr ||
                       count <= 0 || count > batch->batchSampleCount || skip < 0,
                   "batch == ((void *)0) || position == ((void *)0) || position->pointer == ((void *)0) || "
                   "count <= 0 || count > batch->batchSampleCount",
                   return 1);
  PRESWriterHistoryDriver *me = PRESWriterHistoryDriver_ofListener(listener);
  const int32_t capacity = me->_sampleInfoBufferSize > 0 ? me->_sampleInfoBufferSize : batch->batchSampleInfo[0].length;
  // The length is compared with the room left instead of adding it to the offset, so large values
  // cannot overflow the sum.
  if (position->offset < 0 || position->length < 0 || position->offset > capacity ||
      position->length > capacity - position->offset) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_s, "error deserializing batch sample info");
    return 1;
  }
  QEXCdrStream *s = me->finalizeBatchSampleInfoStream;
  char *base = batch->batchSampleInfo[0].pointer;
  PRESWriterHistoryDriver_setStream(me, s, base + position->offset, position->length, batchLittleEndian(batch));
  const int32_t e = me->_encapsulationCount;
  // With skip 2 and count 1 the walk passes three entries and marks the third. Entries already
  // marked are still counted by n, so skip refers to positions within the record and not to valid
  // samples.
  for (int32_t n = 0; n < skip + count; ++n) {
    if (!QEXCdrStream_checkSize(s, 4)) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_s, "error deserializing batch sample info");
      return 1;
    }
    char *entry = QEXCdrStream_getCurrentPosition(s);
    const uint8_t flags = static_cast<uint8_t>(entry[1]);
    if (n >= skip) {
      const size_t at = static_cast<size_t>(entry - base);
      for (int32_t i = 0; i < e; ++i) {
        char *copy = batch->batchSampleInfo[i].pointer;
        // The same offset is used in each encapsulation, because the entries were copied to equal
        // places when the sample was written.
        if (copy != nullptr && at + 1 < static_cast<size_t>(capacity)) copy[at + 1] = static_cast<char>(copy[at + 1] | INFO_I);
      }
      // The count falls once for each sample, not once for each encapsulation, and not at all if
      // the sample was already invalid. Repeating the call for the same entries therefore does not
      // lower it again.
      if ((flags & INFO_I) == 0) --batch->batchSampleCount;
    }
    // This passes the zero byte and the flags; the 16-bit distance read next is counted from the
    // byte after itself, so the cursor can move by it directly.
    QEXCdrStream_incrementCurrentPosition(s, 2);
    uint16_t toInlineQos = 0;
    QEXCdrStream_deserialize2ByteFast(s, &toInlineQos);
    if (!QEXCdrStream_checkSize(s, toInlineQos)) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_s, "error deserializing batch sample info");
      return 1;
    }
    QEXCdrStream_incrementCurrentPosition(s, toInlineQos);
    if ((flags & INFO_Q) != 0) {
      // The inline QoS has no total length, so its parameters are passed one at a time by their
      // own lengths until the sentinel. Each step is checked against the record, so a damaged
      // length ends the walk with an error.
      for (;;) {
        if (!QEXCdrStream_checkSize(s, 4)) {
          WHD_ERROR(METHOD, &QEX_LOG_ANY_s, "error deserializing batch sample info");
          return 1;
        }
        uint16_t id = 0, length = 0;
        QEXCdrStream_deserialize2ByteFast(s, &id);
        QEXCdrStream_deserialize2ByteFast(s, &length);
        if (id == PRES_TYPEPLUGIN_PID_SENTINEL) break;
        if (!QEXCdrStream_checkSize(s, length)) {
          WHD_ERROR(METHOD, &QEX_LOG_ANY_s, "error deserializing batch sample info");
          return 1;
        }
        QEXCdrStream_incrementCurrentPosition(s, length);
      }
    }
  }
  // When invalidation starts at the front, the walked entries are cut off the record, and the next
  // call begins at the first sample not yet handled. Samples taken from the middle must leave the
  // record unchanged, because the ones before them are still needed.
  if (skip == 0) {
    const int32_t walked = QEXCdrStream_getCurrentPositionOffset(s);
    position->offset += walked;
    position->length -= walked;
  }
  return 0;
}

int PRESWriterHistoryDriver_evaluateSample(ZOVA_WriterHistory_Listener *listener, const void *sample,
                                           ZOVA_WriterHistory_SampleMetadata *metadata, int32_t sessionId,
                                           int32_t *passed, int32_t *cacheable) {
  const char *const METHOD = "PRESWriterHistoryDriver_evaluateSample";
  WHD_PRECONDITION(METHOD, listener == nullptr || metadata == nullptr || passed == nullptr || cacheable == nullptr,
                   "self == ((void *)0) || passed == ((void *)0)", return 1);
  // Tells whether a sample passes the filter of one channel. The return value reports errors and
  // the verdict goes to passed, so a caller must check the result before it uses the verdict.
  PRESWriterHistoryDriver *me = PRESWriterHistoryDriver_ofListener(listener);
  const PRESWriterHistoryDriverChannelList *channels = me->_property.channelList;
  WHD_PRECONDITION(METHOD, channels == nullptr || sessionId < 0 || sessionId >= channels->count,
                   "sessionId >= channelSet->count", return 1);
  const PRESWriterHistoryDriverChannel &channel = channels->channels[sessionId];
  WHD_PRECONDITION(METHOD, sample == nullptr && channel.needsSampleData, "sample == ((void *)0) && needsSampleData",
                   return 1);
  *cacheable = channel.cacheable;
  // A channel that takes everything needs neither filter information nor a serialized copy, so the
  // work below is avoided.
  if (channel.passAll) {
    *passed = 1;
    return 0;
  }
  PRESFilterSampleInfo info{};
  PRESFilterSampleInfo_initialize(&info, &metadata->relatedOriginalWriterInfo.writerGuid,
                                  &metadata->relatedOriginalWriterInfo.sn, nullptr, nullptr, metadata->sampleValue);
  const uint32_t language = me->_typePlugin->languageKind;
  // The filter gets the sample in memory when there is one of a kind it can read, or when no
  // filter on serialized data exists. Otherwise the sample is serialized first and the filter
  // reads the stream.
  if (sample == nullptr || language == PRES_TYPEPLUGIN_BUILTIN_TYPE ||
      (language == PRES_TYPEPLUGIN_SERIALIZED_ONLY_LANGUAGE && !channels->evaluateOnSerializedData) ||
      channels->evaluateOnSerialized == nullptr) {
    *passed = channels->evaluate(channels->filterData, channel.compiledFilter, sample, &info) ? 1 : 0;
    return 0;
  }
  if (!me->_hasCdrEncapsulation) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_s, "CDR encapsulation support is required to filter on serialized data");
    return 2;
  }
  const int32_t poolSize = me->serializedSamplePool != nullptr ? REDAFastBufferPool_getBufferSize(me->serializedSamplePool) : 0;
  int32_t size = poolSize;
  char *buffer = nullptr;
  bool heap = false;
  if (me->_property.poolBufferMaxSize >= 0 && me->_typePlugin->getSerializedSampleSizeFnc != nullptr) {
    const uint32_t need = me->_typePlugin->getSerializedSampleSizeFnc(me->_endpointData, 0, ENCAPSULATION_ID_CDR_LE, 0,
                                                                      sample);
    // A sample above either limit takes its buffer from the heap, rounded up to four bytes: a need
    // of 10 becomes 12. With a negative poolBufferMaxSize the size is not computed and the pool
    // buffer is used as it is.
    if (static_cast<int64_t>(need) > me->_property.poolBufferMaxSize || static_cast<int64_t>(need) > poolSize) {
      size = static_cast<int32_t>((need + 3u) & ~3u);
      void *p = nullptr;
      buffer = static_cast<char *>(QEXOsapiHeap_allocateBufferAligned(&p, static_cast<size_t>(size < 4 ? 4 : size), 4));
      heap = true;
    }
  }
  if (!heap && me->serializedSamplePool != nullptr) {
    buffer = static_cast<char *>(REDAFastBufferPool_getBuffer(me->serializedSamplePool));
  }
  if (buffer == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "serialized sample buffer");
    return 2;
  }
  QEXCdrStream stream;
  PRESWriterHistoryDriver_setStream(me, &stream, buffer, size, QEX_CDR_NATIVE_ENDIAN);
  const uint16_t id = PRESWriterHistoryDriver_encapsulationId(me->_encapsulationInfo[me->_cdrEncapsulationIndex]);
  int result = 0;
  if (!me->_typePlugin->serializeFnc(me->_endpointData, sample, &stream, 0, id, 1, me->_property.typePluginQos)) {
    WHD_ERROR(METHOD, &PRESLog_WHD_SERIALIZE_ERROR_sssd, "sample", me->_property.topicName, me->_property.typeName,
              static_cast<int>(id));
    result = 2;
  } else {
    // The stream is set again over just the bytes written, so the filter starts at the beginning
    // and cannot read leftover bytes of the pool buffer.
    QEXCdrStream_set(&stream, buffer, QEXCdrStream_getCurrentPositionOffset(&stream));
    *passed = channels->evaluateOnSerialized(channels->filterData, channel.compiledFilter, &stream, &info) ? 1 : 0;
  }
  // The flag, not the size, records where the buffer came from, and each source has its own way to
  // take it back. Both outcomes of the serialization pass through here.
  if (heap) {
    QEXOsapiHeap_freeBufferAligned(buffer);
  } else {
    REDAFastBufferPool_returnBuffer(me->serializedSamplePool, buffer);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Coherent sets
// ---------------------------------------------------------------------------------------------
void PRESWriterHistoryDriver_beginCoherentChanges(PRESWriterHistoryDriver *me) {
  const char *const METHOD = "PRESWriterHistoryDriver_beginCoherentChanges";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  const int32_t r = me->_whPlugin->begin_coherent_changes(me->_whPlugin, me->_whHnd);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "begin_coherent_changes");
    return;
  }
  // The flag is set only after the history has accepted the start. The next sample is compared
  // with the coherence of the open batch, so a batch begun before the set is flushed and does not
  // mix with it.
  me->_coherentSet = 1;
}

int PRESWriterHistoryDriver_endCoherentChanges(PRESWriterHistoryDriver *me, int32_t *failReason,
                                               ZOVA_WriterHistory_Sample **sample_out, int32_t *sampleCount_out,
                                               int32_t *sessionId_out) {
  const char *const METHOD = "PRESWriterHistoryDriver_endCoherentChanges";
  WHD_PRECONDITION(METHOD, me == nullptr || sample_out == nullptr || sampleCount_out == nullptr || sessionId_out == nullptr,
                   "me == ((void *)0) || sample_out == ((void *)0) || sampleCount_out == ((void *)0) || sessionId_out "
                   "== ((void *)0)",
                   return 0);
  // The outputs are cleared first, so an early failure or an empty set leaves no stale sample for
  // the caller to send.
  sample_out[0] = nullptr;
  *sampleCount_out = 0;
  const int32_t endianness = me->_property.endianness != -1 ? me->_property.endianness : -1;
  if (me->_property.batchEnabled) {
    // A writer that writes as its publisher's virtual writer (batching under GROUP access scope)
    // numbers its marker from the group's record too, as the other writers of the group do their
    // samples: numbered by the writer alone, it would repeat one of theirs.
    ZOVA_WriterHistory_OriginalWriterInfo *group = me->_groupInfo;
    // The group's record is used only when this writer's virtual GUID is the group's own.
    // Otherwise the marker takes its number from the writer's record like any other sample.
    const bool groupMarker = group != nullptr && MIGRtpsGuid_compare(&group->writerGuid, &me->_virtualGuid) == 0;
    PRESOriginalWriterInfo groupIdentity{};
    if (groupMarker) {
      groupIdentity.writerGuid = group->writerGuid;
      groupIdentity.sn = REDASequenceNumber_plusOne(group->sn);
    }
    int flush = 0;
    if (!PRESWriterHistoryDriver_serializeSampleInBatch(me, failReason, nullptr, &flush,
                                                        ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, endianness, nullptr,
                                                        groupMarker ? &groupIdentity : nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, 0, 0, nullptr, nullptr)) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_s, "error serializing end coherent change");
      return 0;
    }
    // The marker is flushed at once and without regard to the send window, because nothing written
    // later may join its batch and readers cannot complete the set without it.
    const int flushed = PRESWriterHistoryDriver_flush(me, failReason, nullptr, nullptr, sample_out, sampleCount_out,
                                                      sessionId_out, nullptr, 1, nullptr);
    // The group's number is spent only by a marker that was stored (an empty set writes none).
    if (flushed && groupMarker && *sampleCount_out > 0) group->sn = groupIdentity.sn;
    return flushed;
  }
  const MIGRtpsKeyHash nilHash = {{0}, MIG_RTPS_KEY_HASH_MAX_LENGTH};
  QEXNtpTime now{};
  me->_clock->getTime(me->_clock, &now);
  int32_t option = endianness;
  COMMENDFilterStatusEx noFilter{};
  static const ZOVA_WriterHistory_WriteParams kNoWriteParams{};
  const int32_t r = me->_whPlugin->add_sample(me->_whPlugin, sampleCount_out, sample_out, sessionId_out, nullptr,
                                              nullptr, me->_whHnd, ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, &nilHash,
                                              &now, &option, nullptr, nullptr, &noFilter, nullptr, nullptr, nullptr, &now,
                                              0, 0, nullptr, &kNoWriteParams);
  // An empty set needs no marker, and the history reports that with its own code. The set is
  // closed all the same, and the virtual number advances in both cases.
  if (r == 0 || r == ZOVA_WRITERHISTORY_RETCODE_EMPTY_COHERENT_SET) {
    me->_coherentSet = 0;
    REDASequenceNumber_plusplus(&me->_ownVirtualWriterInfo->nextVirtualSn);
    return 1;
  }
  const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "add_sample");
  if (failReason != nullptr) *failReason = reason;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Turbo mode and accessors
// ---------------------------------------------------------------------------------------------
void PRESWriterHistoryDriver_reevaluateTurboMode(PRESWriterHistoryDriver *me, const QEXNtpTime *now) {
  PRESWriterHistoryDriverTurboMode &t = me->_turboMode;
  QEXNtpTime elapsed = {0, 0};
  // Without a valid earlier reading the elapsed time stays zero, which below counts as the highest
  // rate and so selects the largest batch.
  if (now->sec != QEX_NTP_TIME_SEC_MAX && t.lastReevaluation.sec != QEX_NTP_TIME_SEC_MAX) {
    elapsed = QEXNtpTime_subtract(*now, t.lastReevaluation);
  }
  QEXNtpTime active = elapsed;
  if (t.blockingTime.sec != QEX_NTP_TIME_SEC_MAX) {
    // Time spent blocked says nothing about how fast the application writes. It is taken out, or a
    // writer held back by slow readers would look slow and get small batches just when large ones
    // help most.
    active = QEXNtpTime_subtract(elapsed, t.blockingTime);
  }
  int64_t seconds = active.sec;
  int64_t micro = fractionToMicroseconds(active.frac);
  // The rounding in fractionToMicroseconds can produce a full 1000000, which has to be carried
  // into the seconds. Otherwise an interval of almost one second would escape the test for one
  // second or more below.
  if (micro >= 1000000 && active.sec != QEX_NTP_TIME_SEC_MAX) {
    ++seconds;
    micro -= 1000000;
  }
  // 64-bit: samples per re-evaluation times a million exceeds 32 bits above 2147.
  int64_t rate;
  if (seconds >= 1) {
    // An interval of a second or more is treated as the lowest rate without computing it. In the
    // last branch, 100 samples in 50000 microseconds give a rate of 2000 samples per second.
    rate = 1;
  } else if (micro <= 0) {
    rate = t.frequencyMax;
  } else {
    rate = static_cast<int64_t>(t.samplesPerReevaluation) * 1000000 / micro;
  }
  if (rate <= t.frequencyMin) {
    // A limit of one byte means that the first sample with data already reaches it, so a slow
    // writer sends each sample in a batch of its own and adds no delay.
    t.currentMaxDataBytes = 1;
  } else if (rate >= t.frequencyMax) {
    t.currentMaxDataBytes = t.largestBatchSize;
  } else {
    // Between the two frequencies the size grows in a straight line. With a minimum of 10 and a
    // factor of 5, a rate of 2000 gives 1990 x 5 = 9950 bytes. The result is kept between 1 and
    // INT32_MAX, so that it cannot become -1, which means no limit.
    const int64_t size = (rate - t.frequencyMin) * static_cast<int64_t>(t.factor);
    t.currentMaxDataBytes = size < 1 ? 1 : static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size);
  }
  // All three are restarted together, so the next evaluation measures its samples, its elapsed
  // time and its blocked time over the same interval.
  t.lastReevaluation = *now;
  t.samplesSinceReevaluation = 0;
  t.blockingTime = {0, 0};
}

int PRESWriterHistoryDriver_updateTurboModeCurrentBlockingTime(PRESWriterHistoryDriver *me,
                                                               const QEXNtpTime *timeElapsed) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_updateTurboModeCurrentBlockingTime", me == nullptr || timeElapsed == nullptr,
                   "me == ((void *)0) || timeElapsed == ((void *)0)", return 0);
  if (me->_turboMode.enabled) {
    // Blocked times add up until the next evaluation subtracts the sum and clears it. With turbo
    // mode off they are dropped, since nothing would ever reset them, and the call still succeeds.
    me->_turboMode.blockingTime = QEXNtpTime_add(me->_turboMode.blockingTime, *timeElapsed);
  }
  return 1;
}

ZOVA_WriterHistory_Sample *PRESWriterHistoryDriver_getBatchInProgress(PRESWriterHistoryDriver *me,
                                                                      int *flushBatch_out) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_getBatchInProgress",
                   me == nullptr || flushBatch_out == nullptr || me->_batchInProgress == nullptr,
                   "me == ((void *)0) || flushBatch == ((void *)0)", return nullptr);
  *flushBatch_out = me->_flushBatch;
  // Session 0 answers for all sessions, as their batches open and flush together. Null means that
  // no batch is open. The batch remains in use by the driver, and the next write may still append
  // to it.
  return me->_batchInProgress[0];
}

int PRESWriterHistoryDriver_getFlushBatch(const PRESWriterHistoryDriver *me) { return me != nullptr ? me->_flushBatch : 0; }

ZOVA_WriterHistory_OriginalWriterInfo *PRESWriterHistoryDriver_getGroupInfo(const PRESWriterHistoryDriver *me) {
  // This is the driver's own record, not a copy. PRESWriterHistoryDriver_endCoherentChanges
  // compares its GUID with the writer's and advances its number, so a change made through this
  // pointer affects the next marker.
  return me != nullptr ? me->_groupInfo : nullptr;
}

int32_t PRESWriterHistoryDriver_getAccessScope(const PRESWriterHistoryDriver *me) {
  return me != nullptr ? me->_property.accessScope : 0;
}

int32_t PRESWriterHistoryDriver_getKeyKind(const PRESWriterHistoryDriver *me) {
  // A null driver gives -1 here, unlike the integer accessors around it, which give 0.
  return me != nullptr ? me->_pluginKeyKind : -1;
}

int32_t PRESWriterHistoryDriver_getServiceKind(const PRESWriterHistoryDriver *me) {
  return me != nullptr ? me->_property.rtpsServiceKind : 0;
}

int PRESWriterHistoryDriver_isTurboModeEnabled(const PRESWriterHistoryDriver *me) {
  return me != nullptr ? me->_turboMode.enabled : 0;
}
