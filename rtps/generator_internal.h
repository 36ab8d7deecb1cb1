// Shared helpers of the generator's source files: the published listener records, writing fixed
// submessage fields into the serialization buffer, space checks and the add-operation retry.
#pragma once

#include <algorithm>
#include <cstdint>

#include "rtps/generator.h"
#include "rtps/message_format.h"
#include "rtps/rtps_log.h"

// A listener record as published to the building threads: never changed once published. A
// replaced record is freed by a later replacement (or the generator's deletion) once no context
// announces it as in use (its listenerInUse word).
struct MIGGeneratorListenerRecord {
  MIGGeneratorListener listener;
  MIGGeneratorListenerRecord *retired;  // next replaced record not yet freed
};

namespace mig_generator {

constexpr uint32_t SUB = MIGLog_SUBMODULE_GENERATOR;

// The message state before a submessage, to take the submessage back out when it fails late.
struct Snapshot {
  char *writePosition;
  int32_t gatherIndex;
  int32_t gatherLength;
  int32_t messageLength;
  MIGRtpsObjectId senderObjectId;
  char *markedPayloadByte;
  int32_t secondGatherCount;
  int32_t encodedSubmessageLength;
  int32_t tamperCopyLength;
  int32_t destinationValid;
  MIGRtpsGuidPrefix destinationInEffect;
  int32_t timestampValid;
  QEXNtpTime timestampInEffect;
};
Snapshot takeSnapshot(const MIGGeneratorContext *c);
void restoreSnapshot(MIGGeneratorContext *c, const Snapshot &s);
// Completes a written submessage; on a failure other than a failed flush the message is put back
// as it was before the submessage.
int complete(MIGGeneratorContext *c, const Snapshot &s, int32_t *failReason, int32_t size, bool newEntry,
             REDAWorker *worker, const char *method);

inline void put8(MIGGeneratorContext *c, uint8_t v) { *c->writePosition++ = static_cast<char>(v); }

// needByteSwap is set for a big-endian submessage.
inline void put16(MIGGeneratorContext *c, uint16_t v) {
  MIGRtps_write16(c->writePosition, v, c->needByteSwap == 0);
  c->writePosition += 2;
}

inline void put16BigEndian(MIGGeneratorContext *c, uint16_t v) {
  MIGRtps_write16(c->writePosition, v, false);
  c->writePosition += 2;
}

inline void put32(MIGGeneratorContext *c, uint32_t v) {
  MIGRtps_write32(c->writePosition, v, c->needByteSwap == 0);
  c->writePosition += 4;
}

inline void put32BigEndian(MIGGeneratorContext *c, uint32_t v) {
  MIGRtps_writeBigEndian32(c->writePosition, v);
  c->writePosition += 4;
}

inline void putSn(MIGGeneratorContext *c, const REDASequenceNumber &sn) {
  put32(c, static_cast<uint32_t>(sn.high));
  put32(c, sn.low);
}

inline void putPrefix(MIGGeneratorContext *c, const MIGRtpsGuidPrefix &p) {
  MIGRtpsGuidPrefix_writeBigEndian(c->writePosition, p);
  c->writePosition += 12;
}

inline void putGuid(MIGGeneratorContext *c, const MIGRtpsGuid &g) {
  putPrefix(c, g.prefix);
  put32BigEndian(c, g.objectId);
}

// The submessage header: id, flags with E as the current byte order, octetsToNextHeader.
inline void putHeader(MIGGeneratorContext *c, uint8_t id, uint8_t flags, int32_t size) {
  c->submessageId = id;
  put8(c, id);
  put8(c, static_cast<uint8_t>((flags & ~MIG_RTPS_FLAG_E) | (c->needByteSwap ? 0 : MIG_RTPS_FLAG_E)));
  put16(c, size > MIG_RTPS_SUBMESSAGE_SIZE_MAX ? 0 : static_cast<uint16_t>(size - 4));
}

inline int32_t serializationRoom(const MIGGeneratorContext *c) {
  return c->serializationBufferSize - static_cast<int32_t>(c->writePosition - c->serializationBuffer);
}

// The space rule of every submessage writer: message room for size, serialization room for
// serialized, and gather entries for the external buffers (unless checkGather is false).
inline bool fits(const MIGGeneratorContext *c, int64_t size, int32_t serialized, int32_t externalBuffers,
                 bool checkGather = true) {
  if (static_cast<int64_t>(c->messageSizeMax) - c->messageLength < size) return false;
  if (serializationRoom(c) < serialized) return false;
  if (checkGather) {
    if (c->gatherIndex + externalBuffers >= c->gatherBufferCountMax) return false;
    if (c->secondGatherCount + externalBuffers >= c->gatherBufferCountMax) return false;
  }
  return true;
}

// The space rule of a submessage that is serialized whole and whose size, counted from the
// caller's lists, may pass the 32-bit range.
inline bool fitsWhole(const MIGGeneratorContext *c, int64_t total) {
  return fits(c, total, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)), 0);
}

// Reports a submessage that does not fit.
inline int noSpace(int32_t *failReason, const char *method) {
  *failReason = MIG_GENERATOR_FAIL_REASON_NO_SPACE;
  QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, method, &MIGLog_SPACE_ASSERT_FAILURE);
  return 0;
}

inline int badArgument(int32_t *failReason, const char *method) {
  *failReason = MIG_GENERATOR_FAIL_REASON_PRECONDITION;
  QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
  QEXLog_onPreconditionFailed();
  return 0;
}

// Remembers where the submessage starts when the protection and listener step will need it.
void markSubmessageStart(MIGGeneratorContext *c);
// Appends an external buffer as a gather entry of its own.
void appendExternal(MIGGeneratorContext *c, const REDABuffer &b);
// Adds the fixed bytes written since the submessage start position to the current gather entry.
void closeFixedPart(MIGGeneratorContext *c, const char *fixedStart);
// Runs the caller's writer; on a full message flushes and runs it once more. Returns 1 on
// success, else 0 with *failReason set (3 when the flush failed).
// The information submessages an attempt wrote before its submessage failed are taken back out, so
// that no datagram carries them alone.
template <typename Write>
int withRetry(MIGGeneratorContext *c, int32_t *failReason, REDAWorker *worker, Write write) {
  for (int attempt = 0;; ++attempt) {
    *failReason = 0;
    const Snapshot before = takeSnapshot(c);
    if (write()) return 1;
    if (*failReason == MIG_GENERATOR_FAIL_REASON_FLUSH) return 0;
    restoreSnapshot(c, before);
    if (*failReason != MIG_GENERATOR_FAIL_REASON_NO_SPACE || attempt > 0) return 0;
    if (!MIGGeneratorContext_flush(c, worker)) {
      *failReason = MIG_GENERATOR_FAIL_REASON_FLUSH;
      return 0;
    }
  }
}
// Makes the generator's listener record the context's own for the coming submessages, announced
// as in use so that a replacement does not free it meanwhile.
void takeListener(MIGGenerator *g, MIGGeneratorContext *c);
// The worker's context, or null after "!get context".
MIGGeneratorContext *getContext(MIGGenerator *g, REDAWorker *worker, const char *method);
// The start of every add operation: the arguments checked, the worker's context with the listener
// record in force for this submessage; null on failure.
MIGGeneratorContext *startAdd(MIGGenerator *g, bool argumentsOk, REDAWorker *worker, const char *method);

// Writes a submessage without external buffers: size bytes from fill, then completes it.
template <typename Fill>
int writePlain(MIGGeneratorContext *c, int32_t *failReason, int32_t size, MIGRtpsObjectId sender, bool setSender,
               REDAWorker *worker, const char *method, Fill fill) {
  const Snapshot s = takeSnapshot(c);
  markSubmessageStart(c);
  fill();
  c->messageLength += size;
  if (setSender) {
    c->senderObjectId = sender;
  }
  return complete(c, s, failReason, size, false, worker, method);
}


// INFO_DST for the remote participant, then the submessage, with one retry on an empty message.
template <typename Write>
int addToRemote(MIGGenerator *me, const MIGRtpsGuid *remote, REDAWorker *worker, const char *method, Write write) {
  MIGGeneratorContext *c = startAdd(me, remote != nullptr, worker, method);
  if (c == nullptr) {
    return 0;
  }
  int32_t failReason = 0;
  return withRetry(c, &failReason, worker, [&] {
    return MIGGeneratorContext_addInfoDestination(c, &failReason, 0, &remote->prefix, worker) &&
           write(c, &failReason);
  });
}


}  // namespace mig_generator
