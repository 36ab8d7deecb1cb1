// The reliability submessages: heartbeats, GAP, acknowledgements and NACK_FRAG.
#include "rtps/generator.h"
#include "rtps/generator_internal.h"

using namespace mig_generator;


int MIGGeneratorContext_serializeSequenceNumberSet(MIGGeneratorContext *me, const MIGRtpsBitmap *bitmap) {
  MIG_precondition(SUB, "MIGGeneratorContext_serializeSequenceNumberSet", me == nullptr || bitmap == nullptr,
                   return 0);
  putSn(me, bitmap->lead);
  put32(me, static_cast<uint32_t>(bitmap->bitCount));
  const int32_t words = MIGRtpsBitmap_getWordCount(bitmap);
  for (int32_t w = 0; w < words; ++w) {
    put32(me, bitmap->bits[w]);
  }
  return 1;
}

int MIGGeneratorContext_serializeFragmentNumberSet(MIGGeneratorContext *me, const MIGRtpsBitmap *bitmap) {
  MIG_precondition(SUB, "MIGGeneratorContext_serializeFragmentNumberSet", me == nullptr || bitmap == nullptr,
                   return 0);
  put32(me, bitmap->lead.low);
  put32(me, static_cast<uint32_t>(bitmap->bitCount));
  const int32_t words = MIGRtpsBitmap_getWordCount(bitmap);
  for (int32_t w = 0; w < words; ++w) {
    put32(me, bitmap->bits[w]);
  }
  return 1;
}

namespace {

bool validBitmap(const MIGRtpsBitmap *b) {
  return b != nullptr && b->bitCount >= 0 && b->bitCount <= MIG_RTPS_BITMAP_SIZE_MAX;
}

}  // namespace

int MIGGeneratorContext_addHeartbeat(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                     MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                     const REDASequenceNumber *firstSn, const REDASequenceNumber *lastSn,
                                     const REDASequenceNumber *firstVirtualSn,
                                     const REDASequenceNumber *lastVirtualSn, int32_t count, int kind,
                                     REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addHeartbeat";
  int32_t ignored = 0;
  if (me == nullptr || failReason == nullptr || firstSn == nullptr || lastSn == nullptr || kind < 1 || kind > 3 ||
      (kind != 1 && (firstVirtualSn == nullptr || lastVirtualSn == nullptr))) {
    return badArgument(failReason != nullptr ? failReason : &ignored, METHOD);
  }
  const int32_t size = kind == 1 ? 32 : 48;
  if (!fits(me, size, size, 0)) {
    return noSpace(failReason, METHOD);
  }
  const uint8_t id = kind == 1 ? MIG_RTPS_HEARTBEAT : (kind == 2 ? MIG_RTPS_HEARTBEAT_BATCH : MIG_RTPS_HEARTBEAT_SESSION);
  return writePlain(me, failReason, size, writerId, true, worker, METHOD, [&] {
    putHeader(me, id, flags, size);
    put32BigEndian(me, readerId);
    put32BigEndian(me, writerId);
    putSn(me, *firstSn);
    putSn(me, *lastSn);
    if (kind != 1) {
      putSn(me, *firstVirtualSn);
      putSn(me, *lastVirtualSn);
    }
    put32(me, static_cast<uint32_t>(count));
  });
}

int MIGGenerator_addHeartbeat(MIGGenerator *me, uint8_t flags, const MIGRtpsGuid *readerGuid,
                              MIGRtpsObjectId writerId, const REDASequenceNumber *firstSn,
                              const REDASequenceNumber *lastSn, const REDASequenceNumber *firstVirtualSn,
                              const REDASequenceNumber *lastVirtualSn, int32_t count, int kind, REDAWorker *worker) {
  return addToRemote(me, readerGuid, worker, "MIGGenerator_addHeartbeat", [&](MIGGeneratorContext *c, int32_t *fr) {
    return MIGGeneratorContext_addHeartbeat(c, fr, flags, readerGuid->objectId, writerId, firstSn, lastSn,
                                            firstVirtualSn, lastVirtualSn, count, kind, worker);
  });
}

int MIGGeneratorContext_addHeartbeatFrag(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                         MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                         const REDASequenceNumber *writerSn, uint32_t lastFragmentNumber,
                                         int32_t count, REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addHeartbeatFrag";
  int32_t ignored = 0;
  if (me == nullptr || failReason == nullptr || writerSn == nullptr) {
    return badArgument(failReason != nullptr ? failReason : &ignored, METHOD);
  }
  if (!fits(me, 28, 28, 0, false)) {
    return noSpace(failReason, METHOD);
  }
  return writePlain(me, failReason, 28, writerId, true, worker, METHOD, [&] {
    putHeader(me, MIG_RTPS_HEARTBEAT_FRAG, flags, 28);
    put32BigEndian(me, readerId);
    put32BigEndian(me, writerId);
    putSn(me, *writerSn);
    put32(me, lastFragmentNumber);
    put32(me, static_cast<uint32_t>(count));
  });
}

int MIGGenerator_addHeartbeatFrag(MIGGenerator *me, uint8_t flags, const MIGRtpsGuid *readerGuid,
                                  MIGRtpsObjectId writerId, const REDASequenceNumber *writerSn,
                                  uint32_t lastFragmentNumber, int32_t count, REDAWorker *worker) {
  return addToRemote(me, readerGuid, worker, "MIGGenerator_addHeartbeatFrag",
                     [&](MIGGeneratorContext *c, int32_t *fr) {
                       return MIGGeneratorContext_addHeartbeatFrag(c, fr, flags, readerGuid->objectId, writerId,
                                                                   writerSn, lastFragmentNumber, count, worker);
                     });
}

int MIGGeneratorContext_addGap(MIGGeneratorContext *me, int32_t *size, int32_t *failReason, uint8_t flags,
                               MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                               const REDASequenceNumber *gapStart, const MIGRtpsBitmap *gapList, REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addGap";
  int32_t ignored = 0;
  if (me == nullptr || failReason == nullptr || gapStart == nullptr || !validBitmap(gapList)) {
    return badArgument(failReason != nullptr ? failReason : &ignored, METHOD);
  }
  const int32_t sz = 32 + 4 * MIGRtpsBitmap_getWordCount(gapList);
  if (!fits(me, sz, sz, 0)) {
    return noSpace(failReason, METHOD);
  }
  if (size != nullptr) {
    *size = sz;
  }
  return writePlain(me, failReason, sz, writerId, true, worker, METHOD, [&] {
    putHeader(me, MIG_RTPS_GAP, flags, sz);
    put32BigEndian(me, readerId);
    put32BigEndian(me, writerId);
    putSn(me, *gapStart);
    MIGGeneratorContext_serializeSequenceNumberSet(me, gapList);
  });
}

int MIGGenerator_addGap(MIGGenerator *me, int32_t *size, uint8_t flags, const MIGRtpsGuid *readerGuid,
                        MIGRtpsObjectId writerId, const REDASequenceNumber *gapStart, const MIGRtpsBitmap *gapList,
                        REDAWorker *worker) {
  return addToRemote(me, readerGuid, worker, "MIGGenerator_addGap", [&](MIGGeneratorContext *c, int32_t *fr) {
    return MIGGeneratorContext_addGap(c, size, fr, flags, readerGuid->objectId, writerId, gapStart, gapList, worker);
  });
}

int MIGGeneratorContext_addAck(MIGGeneratorContext *me, int32_t *size, int32_t *failReason, uint8_t flags,
                               MIGRtpsObjectId readerId, MIGRtpsObjectId writerId, const MIGRtpsBitmap *readerSnState,
                               int32_t count, int kind, REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addAck";
  int32_t ignored = 0;
  if (me == nullptr || failReason == nullptr || !validBitmap(readerSnState)) {
    return badArgument(failReason != nullptr ? failReason : &ignored, METHOD);
  }
  if (kind < 1 || kind > 3) {
    // Refused without a fail reason, so that the front end does not retry.
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
    return 0;
  }
  const int32_t sz = 28 + 4 * MIGRtpsBitmap_getWordCount(readerSnState);
  if (!fits(me, sz, sz, 0)) {
    return noSpace(failReason, METHOD);
  }
  if (size != nullptr) {
    *size = sz;
  }
  const uint8_t id = kind == 1 ? MIG_RTPS_ACK : (kind == 2 ? MIG_RTPS_ACK_BATCH : MIG_RTPS_ACK_SESSION);
  return writePlain(me, failReason, sz, readerId, true, worker, METHOD, [&] {
    putHeader(me, id, flags, sz);
    put32BigEndian(me, readerId);
    put32BigEndian(me, writerId);
    MIGGeneratorContext_serializeSequenceNumberSet(me, readerSnState);
    put32(me, static_cast<uint32_t>(count));
  });
}

int MIGGenerator_addAck(MIGGenerator *me, int32_t *size, uint8_t flags, MIGRtpsObjectId readerId,
                        const MIGRtpsGuid *writerGuid, const MIGRtpsBitmap *readerSnState, int32_t count, int kind,
                        REDAWorker *worker) {
  const char *const METHOD = "MIGGenerator_addAck";
  MIG_precondition(SUB, METHOD, readerSnState == nullptr || readerSnState->bitCount < 0, return 0);
  return addToRemote(me, writerGuid, worker, METHOD, [&](MIGGeneratorContext *c, int32_t *fr) {
    return MIGGeneratorContext_addAck(c, size, fr, flags, readerId, writerGuid->objectId, readerSnState, count, kind,
                                      worker);
  });
}

int MIGGeneratorContext_addNackFrag(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                    MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                    const REDASequenceNumber *writerSn, const MIGRtpsBitmap *fragmentNumberState,
                                    int32_t count, REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addNackFrag";
  int32_t ignored = 0;
  if (me == nullptr || failReason == nullptr || writerSn == nullptr || !validBitmap(fragmentNumberState)) {
    return badArgument(failReason != nullptr ? failReason : &ignored, METHOD);
  }
  const int32_t sz = 32 + 4 * MIGRtpsBitmap_getWordCount(fragmentNumberState);
  if (!fits(me, sz, sz, 0, false)) {
    return noSpace(failReason, METHOD);
  }
  return writePlain(me, failReason, sz, readerId, true, worker, METHOD, [&] {
    putHeader(me, MIG_RTPS_NACK_FRAG, flags, sz);
    put32BigEndian(me, readerId);
    put32BigEndian(me, writerId);
    putSn(me, *writerSn);
    MIGGeneratorContext_serializeFragmentNumberSet(me, fragmentNumberState);
    put32(me, static_cast<uint32_t>(count));
  });
}

int MIGGenerator_addNackFrag(MIGGenerator *me, uint8_t flags, MIGRtpsObjectId readerId, const MIGRtpsGuid *writerGuid,
                             const REDASequenceNumber *writerSn, const MIGRtpsBitmap *fragmentNumberState,
                             int32_t count, REDAWorker *worker) {
  const char *const METHOD = "MIGGenerator_addNackFrag";
  MIG_precondition(SUB, METHOD, fragmentNumberState == nullptr || fragmentNumberState->bitCount < 0, return 0);
  return addToRemote(me, writerGuid, worker, METHOD, [&](MIGGeneratorContext *c, int32_t *fr) {
    return MIGGeneratorContext_addNackFrag(c, fr, flags, readerId, writerGuid->objectId, writerSn,
                                           fragmentNumberState, count, worker);
  });
}
