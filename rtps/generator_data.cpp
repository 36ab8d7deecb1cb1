// The data submessages: DATA, DATA_SESSION, DATA_BATCH and DATA_FRAG, and the sample descriptor.
#include <algorithm>
#include <cstring>

#include "rtps/generator.h"
#include "rtps/generator_internal.h"

using namespace mig_generator;

int MIGGeneratorSample_set(MIGGeneratorSample *me, const REDASequenceNumber *sn, const REDASequenceNumber *relatedSn,
                           const REDASequenceNumber *virtualSn, int32_t batchSnOffset, const MIGRtpsKeyHash *keyHash,
                           const QEXNtpTime *sourceTimestamp, const MIGRtpsGuid *targetReaderGuid, uint8_t flags,
                           uint16_t extraFlags, void *, const REDABuffer *data, const REDABuffer *inlineQos,
                           REDABuffer *extraInlineQos2, REDABuffer *extraInlineQos1,
                           const REDABuffer *batchSampleInfo, MIGGeneratorSerializedData *serializedData) {
  MIG_precondition(MIGLog_SUBMODULE_RTPS, "MIGGeneratorSample_set",
                   me == nullptr || sn == nullptr || (data != nullptr && data->pointer == nullptr), return 0);
  REDAFastBufferPool *const pool = me->inlineQosPool;
  memset(me, 0, sizeof *me);
  me->inlineQosPool = pool;
  me->sn = *sn;
  me->virtualSn = virtualSn != nullptr ? *virtualSn : SN_UNKNOWN;
  me->relatedSn = relatedSn != nullptr ? *relatedSn : SN_UNKNOWN;
  if (keyHash != nullptr) {
    me->keyHash = *keyHash;
  } else {
    me->keyHash.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  }
  if (sourceTimestamp != nullptr) {
    me->sourceTimestamp = *sourceTimestamp;
    me->timestampCopy = *sourceTimestamp;
    me->flags2 |= MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID;
  }
  me->targetReaderGuid = targetReaderGuid != nullptr ? *targetReaderGuid : GUID_UNKNOWN;
  me->flags = flags;
  me->extraFlags = extraFlags;
  if (data != nullptr) {
    me->data = *data;
  }
  if (inlineQos != nullptr) {
    me->inlineQos = *inlineQos;
    me->inlineQosLength = inlineQos->length;
  }
  me->extraInlineQos2 = extraInlineQos2;
  me->extraInlineQos1 = extraInlineQos1;
  me->filterInfoOffset = -1;
  me->batchSnOffset = batchSnOffset;
  if (batchSampleInfo != nullptr) {
    me->batchSampleInfo = *batchSampleInfo;
  }
  me->batchSampleInfoList = &me->batchSampleInfo;
  me->serializedData = serializedData;
  return 1;
}

namespace {

enum class Kind { DATA, SESSION, BATCH };

// The inline-QoS pieces of a sample in wire order; returns their number.
int inlineQosPieces(const MIGGeneratorSample *s, REDABuffer out[3]) {
  int n = 0;
  if (s->hasExtraInlineQos1 && s->extraInlineQos1 != nullptr && s->extraInlineQos1->length > 0) {
    out[n++] = *s->extraInlineQos1;
  }
  if (s->extraInlineQos2 != nullptr && s->extraInlineQos2->length > 0) {
    out[n++] = *s->extraInlineQos2;
  }
  if (s->inlineQos.pointer != nullptr && s->inlineQos.length > 0) {
    out[n++] = s->inlineQos;
  }
  return n;
}

bool validPiece(const REDABuffer &b) {
  return b.length >= 0 && (b.pointer != nullptr || b.length == 0) && b.length % 4 == 0;
}

// Checks the common preconditions and finds the payload; false on a bad argument.
bool samplePayload(const MIGGeneratorSample *s, int32_t index, bool needed, REDABuffer *payload) {
  *payload = {0, nullptr};
  if (s->inlineQos.pointer != nullptr && (s->inlineQos.length < 0 || s->inlineQos.length % 4 != 0)) {
    return false;
  }
  if ((s->extraInlineQos1 != nullptr && s->hasExtraInlineQos1 && !validPiece(*s->extraInlineQos1)) ||
      (s->extraInlineQos2 != nullptr && !validPiece(*s->extraInlineQos2))) {
    return false;
  }
  if (!needed) {
    return true;
  }
  if (s->serializedData == nullptr || index < 0) {
    return false;
  }
  *payload = s->serializedData[index].buffer;
  if (payload->pointer != nullptr && payload->length % 4 != 0) {
    return false;
  }
  return payload->length >= 0 && (payload->pointer != nullptr || payload->length == 0);
}

int writeData(MIGGeneratorContext *c, int32_t *size, int32_t *failReason, MIGRtpsObjectId readerId,
              MIGRtpsObjectId writerId, const MIGGeneratorSample *s, int32_t index, Kind kind, REDAWorker *worker,
              const char *method) {
  if (c == nullptr || failReason == nullptr || s == nullptr) {
    int32_t ignored = 0;
    return badArgument(failReason != nullptr ? failReason : &ignored, method);
  }
  const bool withQos = (s->flags & MIG_RTPS_DATA_FLAG_Q) != 0;
  const bool withPayload = kind == Kind::BATCH || (s->flags & (MIG_RTPS_DATA_FLAG_D | MIG_RTPS_DATA_FLAG_K)) != 0;
  REDABuffer payload;
  if (!samplePayload(s, index, withPayload, &payload)) {
    return badArgument(failReason, method);
  }
  REDABuffer pieces[5];
  int n = withQos ? inlineQosPieces(s, pieces) : 0;
  // Q goes out only with inline QoS on the wire, D and K only with a payload.
  uint8_t flags = static_cast<uint8_t>(s->flags & ~(MIG_RTPS_DATA_FLAG_Q | MIG_RTPS_DATA_FLAG_D | MIG_RTPS_DATA_FLAG_K));
  if (n > 0) {
    flags |= MIG_RTPS_DATA_FLAG_Q;
  }
  if (kind == Kind::BATCH && s->batchSampleInfoList != nullptr) {
    const REDABuffer &info = s->batchSampleInfoList[index];
    if (!validPiece(info)) {
      return badArgument(failReason, method);
    }
    if (info.length > 0) {
      pieces[n++] = info;
    }
  }
  if (payload.length > 0) {
    pieces[n++] = payload;
    flags |= static_cast<uint8_t>(s->flags & (MIG_RTPS_DATA_FLAG_D | MIG_RTPS_DATA_FLAG_K));
  }
  const int32_t fixed = kind == Kind::DATA ? 24 : (kind == Kind::SESSION ? 32 : 40);
  int64_t total = fixed;
  for (int i = 0; i < n; ++i) {
    total += pieces[i].length;
  }
  if (total > 0x7FFFFFFF || !fits(c, total, fixed, n)) {
    return noSpace(failReason, method);
  }
  const int32_t sz = static_cast<int32_t>(total);
  const Snapshot snap = takeSnapshot(c);
  c->needByteSwap = (s->flags & MIG_RTPS_FLAG_E) ? 0 : 1;
  markSubmessageStart(c);
  char *const fixedStart = c->writePosition;
  const uint8_t id = kind == Kind::DATA ? MIG_RTPS_DATA : (kind == Kind::SESSION ? MIG_RTPS_DATA_SESSION : MIG_RTPS_DATA_BATCH);
  putHeader(c, id, flags, sz);
  put16BigEndian(c, s->extraFlags);
  put16(c, static_cast<uint16_t>(fixed - 8));
  put32BigEndian(c, readerId);
  put32BigEndian(c, writerId);
  putSn(c, s->sn);
  if (kind != Kind::DATA) {
    putSn(c, s->virtualSn);
  }
  if (kind == Kind::BATCH) {
    put32(c, static_cast<uint32_t>(s->batchSnOffset));
    put32(c, static_cast<uint32_t>(s->batchSampleCount));
  }
  c->messageLength += fixed;
  if (n > 0) {
    closeFixedPart(c, fixedStart);
    for (int i = 0; i < n; ++i) {
      appendExternal(c, pieces[i]);
    }
  }
  if (kind == Kind::DATA && readerId == 0 && payload.length > 0 && c->secureReceivers != nullptr &&
      c->secureReceivers->tamperPayload && MIGGenerator_isFaultInjectionEnabled()) {
    c->markedPayloadByte = payload.pointer + (s->sn.low % static_cast<uint32_t>(payload.length));
  }
  c->senderObjectId = writerId;
  if (size != nullptr) {
    *size = sz;
  }
  return complete(c, snap, failReason, sz, n > 0, worker, method);
}

// INFO_TS (when the timestamp changes), INFO_DST (when the destination changes), then the
// submessage, with one retry on an empty message.
template <typename Write>
int addSample(MIGGenerator *me, int32_t *size, const MIGRtpsGuid *readerGuid, const MIGGeneratorSample *sample,
              REDAWorker *worker, const char *method, Write write) {
  MIGGeneratorContext *c = startAdd(me, readerGuid != nullptr && sample != nullptr, worker, method);
  if (c == nullptr) {
    return 0;
  }
  if (size != nullptr) {
    *size = 0;
  }
  const QEXNtpTime *ts = (sample->flags2 & MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID) ? &sample->sourceTimestamp
                                                                                      : nullptr;
  int32_t failReason = 0;
  const int ok = withRetry(c, &failReason, worker, [&] {
    if (MIGGeneratorContext_needInfoTimestamp(c, ts) && !MIGGeneratorContext_addInfoTimestamp(c, &failReason, ts, worker)) {
      return 0;
    }
    if (!MIGGeneratorContext_addInfoDestination(c, &failReason, 0, &readerGuid->prefix, worker)) {
      return 0;
    }
    return write(c, &failReason);
  });
  if (!ok && (failReason == MIG_GENERATOR_FAIL_REASON_NO_SPACE || failReason == MIG_GENERATOR_FAIL_REASON_FLUSH)) {
    // The sample is in no message: the caller must not count it as sent.
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &MIGLog_SERIALIZE_BUFFER_TOO_SMALL);
  }
  return ok;
}

}  // namespace

int MIGGeneratorContext_addData(MIGGeneratorContext *me, int32_t *size, int32_t *failReason, MIGRtpsObjectId readerId,
                                MIGRtpsObjectId writerId, const MIGGeneratorSample *sample,
                                int32_t representationIndex, REDAWorker *worker) {
  return writeData(me, size, failReason, readerId, writerId, sample, representationIndex, Kind::DATA, worker,
                   "MIGGeneratorContext_addData");
}

int MIGGeneratorContext_addDataSession(MIGGeneratorContext *me, int32_t *size, int32_t *failReason,
                                       MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                       const MIGGeneratorSample *sample, int32_t representationIndex,
                                       REDAWorker *worker) {
  return writeData(me, size, failReason, readerId, writerId, sample, representationIndex, Kind::SESSION, worker,
                   "MIGGeneratorContext_addDataSession");
}

int MIGGeneratorContext_addDataBatch(MIGGeneratorContext *me, int32_t *size, int32_t *failReason,
                                     MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                     const MIGGeneratorSample *sample, int32_t representationIndex,
                                     REDAWorker *worker) {
  return writeData(me, size, failReason, readerId, writerId, sample, representationIndex, Kind::BATCH, worker,
                   "MIGGeneratorContext_addDataBatch");
}

int MIGGenerator_addData(MIGGenerator *me, int32_t *size, const MIGRtpsGuid *readerGuid, MIGRtpsObjectId writerId,
                         const MIGGeneratorSample *sample, int32_t representationIndex, REDAWorker *worker) {
  return addSample(me, size, readerGuid, sample, worker, "MIGGenerator_addData", [&](MIGGeneratorContext *c, int32_t *fr) {
    return MIGGeneratorContext_addData(c, size, fr, readerGuid->objectId, writerId, sample, representationIndex, worker);
  });
}

int MIGGenerator_addDataSession(MIGGenerator *me, int32_t *size, const MIGRtpsGuid *readerGuid,
                                MIGRtpsObjectId writerId, const MIGGeneratorSample *sample,
                                int32_t representationIndex, REDAWorker *worker) {
  return addSample(me, size, readerGuid, sample, worker, "MIGGenerator_addDataSession",
                   [&](MIGGeneratorContext *c, int32_t *fr) {
                     return MIGGeneratorContext_addDataSession(c, size, fr, readerGuid->objectId, writerId, sample,
                                                               representationIndex, worker);
                   });
}

int MIGGenerator_addDataBatch(MIGGenerator *me, int32_t *size, const MIGRtpsGuid *readerGuid,
                              MIGRtpsObjectId writerId, const MIGGeneratorSample *sample,
                              int32_t representationIndex, REDAWorker *worker) {
  return addSample(me, size, readerGuid, sample, worker, "MIGGenerator_addDataBatch",
                   [&](MIGGeneratorContext *c, int32_t *fr) {
                     return MIGGeneratorContext_addDataBatch(c, size, fr, readerGuid->objectId, writerId, sample,
                                                             representationIndex, worker);
                   });
}

int MIGGeneratorContext_addDataFrag(MIGGeneratorContext *me, int32_t *size, int32_t *failReason,
                                    MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                    const MIGGeneratorSample *sample, int32_t largestFragmentCount,
                                    uint32_t firstFragmentNumber, int32_t fragmentSize, int32_t *fragmentCount,
                                    int dataFlagMode, int32_t representationIndex, REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addDataFrag";
  if (me == nullptr || failReason == nullptr || sample == nullptr || fragmentCount == nullptr) {
    int32_t ignored = 0;
    return badArgument(failReason != nullptr ? failReason : &ignored, METHOD);
  }
  REDABuffer rep;
  if (!samplePayload(sample, representationIndex, true, &rep) || rep.pointer == nullptr ||
      largestFragmentCount < 1 || largestFragmentCount > 0xFFFF || firstFragmentNumber < 1 || fragmentSize < 1 ||
      fragmentSize > 0xFFFF ||
      static_cast<int64_t>(fragmentSize) * (firstFragmentNumber - 1) >= rep.length) {
    return badArgument(failReason, METHOD);
  }
  const uint32_t F = firstFragmentNumber;
  const int64_t S = fragmentSize;
  const int64_t L = rep.length;
  uint8_t flags = sample->flags & MIG_RTPS_FLAG_E;
  if (F == 1) {
    flags |= sample->flags & MIG_RTPS_DATA_FRAG_FLAG_Q;
  }
  if (dataFlagMode ? (sample->flags & MIG_RTPS_DATA_FLAG_D) : (sample->flags & MIG_RTPS_DATA_FLAG_K)) {
    flags |= MIG_RTPS_DATA_FRAG_FLAG_K;
  }
  REDABuffer pieces[6];
  int n = (flags & MIG_RTPS_DATA_FRAG_FLAG_Q) ? inlineQosPieces(sample, pieces) : 0;
  if (n == 0) {
    flags &= static_cast<uint8_t>(~MIG_RTPS_DATA_FRAG_FLAG_Q);  // Q only with inline QoS on the wire
  }
  int64_t qos = 0;
  for (int i = 0; i < n; ++i) {
    qos += pieces[i].length;
  }
  if (!fits(me, 36 + qos, 36, n)) {
    return noSpace(failReason, METHOD);
  }
  const int64_t room = static_cast<int64_t>(me->messageSizeMax) - me->messageLength - (36 + qos);
  const int64_t remaining = L - S * (F - 1);
  int64_t count = 0;
  int64_t dataLength = 0;
  bool flushAfter = false;
  const auto padded = [](int64_t n) { return (n + 3) & ~int64_t{3}; };
  if (room < padded(remaining)) {
    // Whole fragments and the padding after them must fit in the room.
    count = room > 0 ? room / S : 0;
    while (count > 0 && padded(count * S) > room) {
      --count;
    }
    if (count == 0) {
      return noSpace(failReason, METHOD);
    }
    if (count < largestFragmentCount) {
      flushAfter = true;
    } else {
      count = largestFragmentCount;
    }
    dataLength = count * S;
  } else {
    count = (remaining + S - 1) / S;
    if (largestFragmentCount < count) {
      count = largestFragmentCount;
      dataLength = count * S;
    } else {
      dataLength = remaining;
    }
  }
  dataLength = std::min(dataLength, remaining);
  const int64_t padding = (4 - dataLength % 4) % 4;
  pieces[n++] = {static_cast<int32_t>(dataLength), rep.pointer + S * (F - 1)};
  if (padding > 0) {
    pieces[n++] = {static_cast<int32_t>(padding), rep.pointer};
  }
  if (me->gatherIndex + n >= me->gatherBufferCountMax || me->secondGatherCount + n >= me->gatherBufferCountMax) {
    return noSpace(failReason, METHOD);
  }
  const int32_t sz = static_cast<int32_t>(36 + qos + dataLength + padding);
  const Snapshot snap = takeSnapshot(me);
  me->needByteSwap = (sample->flags & MIG_RTPS_FLAG_E) ? 0 : 1;
  markSubmessageStart(me);
  char *const fixedStart = me->writePosition;
  putHeader(me, MIG_RTPS_DATA_FRAG, flags, sz);
  put16BigEndian(me, sample->extraFlags);
  put16(me, 28);
  put32BigEndian(me, readerId);
  put32BigEndian(me, writerId);
  putSn(me, sample->sn);
  put32(me, F);
  put16(me, static_cast<uint16_t>(count));
  put16(me, static_cast<uint16_t>(fragmentSize));
  put32(me, static_cast<uint32_t>(L));
  me->messageLength += 36;
  closeFixedPart(me, fixedStart);
  for (int i = 0; i < n; ++i) {
    appendExternal(me, pieces[i]);
  }
  me->senderObjectId = writerId;
  if (size != nullptr) {
    *size = sz;
  }
  *fragmentCount = static_cast<int32_t>(count);
  if (!complete(me, snap, failReason, sz, true, worker, METHOD)) {
    return 0;
  }
  if (flushAfter && !MIGGeneratorContext_flush(me, worker)) {
    *failReason = MIG_GENERATOR_FAIL_REASON_FLUSH;
    return 0;
  }
  return 1;
}

int MIGGenerator_addDataFrag_new(MIGGenerator *me, int32_t *size, const MIGRtpsGuid *readerGuid,
                                 MIGRtpsObjectId writerId, const MIGGeneratorSample *sample,
                                 int32_t largestFragmentCount, uint32_t firstFragmentNumber, int32_t fragmentSize,
                                 int32_t *fragmentCount, int dataFlagMode, int32_t representationIndex,
                                 REDAWorker *worker) {
  const char *const METHOD = "MIGGenerator_addDataFrag_new";
  MIG_precondition(SUB, METHOD, fragmentCount == nullptr, return 0);
  *fragmentCount = 0;
  return addSample(me, size, readerGuid, sample, worker, METHOD, [&](MIGGeneratorContext *c, int32_t *fr) {
    return MIGGeneratorContext_addDataFrag(c, size, fr, readerGuid->objectId, writerId, sample, largestFragmentCount,
                                           firstFragmentNumber, fragmentSize, fragmentCount, dataFlagMode,
                                           representationIndex, worker);
  });
}
