// The reliability submessages: heartbeats, GAP, acknowledgements, NACK_FRAG, HEARTBEAT_VIRTUAL,
// APP_ACK and APP_ACK_CONF.
#include <algorithm>
#include <cstring>
#include <climits>

#include "rtps/app_ack.h"
#include "rtps/generator.h"
#include "rtps/generator_internal.h"
#include "rtps/writer_info.h"

using namespace mig_generator;

namespace {

// The bit count and the words of a set. Only the bits the count covers go out: the record may
// hold others past it (an inverted set has whole words flipped), and a receiver must not see them.
void putSetBits(MIGGeneratorContext *me, const MIGRtpsBitmap *bitmap) {
  put32(me, static_cast<uint32_t>(bitmap->bitCount));
  const int32_t words = MIGRtpsBitmap_getWordCount(bitmap);
  for (int32_t w = 0; w < words; ++w) {
    put32(me, bitmap->bits[w] & MIGRtpsBitmap_getWordMask(bitmap->bitCount, w));
  }
}

bool validBitmap(const MIGRtpsBitmap *b) {
  return b != nullptr && b->bitCount >= 0 && b->bitCount <= MIG_RTPS_BITMAP_SIZE_MAX;
}

// Sequence numbers count from 1: a heartbeat, a GAP or a set that names one below is dropped by
// every receiver.
bool numbered(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn) >= 1; }

// A heartbeat announces [first, last]; last = first - 1 announces that nothing is available. A
// last further below says nothing a receiver can use, and it drops the heartbeat.
bool validHeartbeatRange(const REDASequenceNumber &first, const REDASequenceNumber &last) {
  return numbered(first) && REDASequenceNumber_toInt64(last) >= REDASequenceNumber_toInt64(first) - 1;
}

}  // namespace

int MIGGeneratorContext_serializeSequenceNumberSet(MIGGeneratorContext *me, const MIGRtpsBitmap *bitmap) {
  MIG_precondition(SUB, "MIGGeneratorContext_serializeSequenceNumberSet", me == nullptr || bitmap == nullptr,
                   return 0);
  putSn(me, bitmap->lead);
  putSetBits(me, bitmap);
  return 1;
}

int MIGGeneratorContext_serializeFragmentNumberSet(MIGGeneratorContext *me, const MIGRtpsBitmap *bitmap) {
  MIG_precondition(SUB, "MIGGeneratorContext_serializeFragmentNumberSet", me == nullptr || bitmap == nullptr,
                   return 0);
  put32(me, bitmap->lead.low);
  putSetBits(me, bitmap);
  return 1;
}

int MIGGeneratorContext_addHeartbeat(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                     MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                     const REDASequenceNumber *firstSn, const REDASequenceNumber *lastSn,
                                     const REDASequenceNumber *firstVirtualSn,
                                     const REDASequenceNumber *lastVirtualSn, int32_t count, int kind,
                                     REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addHeartbeat";
  int32_t ignored = 0;
  if (me == nullptr || failReason == nullptr || firstSn == nullptr || lastSn == nullptr || kind < 1 || kind > 3 ||
      (kind != 1 && (firstVirtualSn == nullptr || lastVirtualSn == nullptr)) ||
      !validHeartbeatRange(*firstSn, *lastSn)) {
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
  if (me == nullptr || failReason == nullptr || gapStart == nullptr || !validBitmap(gapList) || !numbered(*gapStart) ||
      !numbered(gapList->lead)) {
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

// ---------------------------------------------------------------------------------------------
// Submessages whose contents come from writer-info lists and application-acknowledgement records
// ---------------------------------------------------------------------------------------------
namespace {

// What the 16-bit counts and lengths of APP_ACK can carry.
constexpr int64_t kUnsigned16Max = 0xFFFF;

// Whether an interval's user data goes on the wire: invalidated or empty user data is sent as none.
bool carriesUserData(const REDASequenceNumberListInterval *i) {
  return i->userDataValid != 0 && i->userData.length > 0;
}

int64_t paddedToWord(int64_t n) { return (n + 3) & ~int64_t{3}; }

// The APP_ACK content's size, with the number of virtual writers; 0 when the record cannot be
// written: a length or count beyond its 16-bit field, a virtual writer's block beyond 65535 octets,
// or user data with a length but no bytes.
int64_t appAckSize(MIGRtpsAppAck *a, int32_t *virtualWriters) {
  int64_t size = 16;
  *virtualWriters = 0;
  for (MIGRtpsAppAckPerVirtualWriter *vw = MIGRtpsAppAck_getFirstVirtualWriter(a); vw != nullptr;
       vw = MIGRtpsAppAck_getNextVirtualWriter(a)) {
    int64_t block = 4;  // the intervals and the epoch after them
    int64_t intervals = 0;
    for (REDASequenceNumberListInterval *i = MIGRtpsAppAckPerVirtualWriter_getFirstInterval(vw); i != nullptr;
         i = MIGRtpsAppAckPerVirtualWriter_getNextInterval(vw)) {
      if (i->userData.length < 0) {
        return 0;
      }
      if (carriesUserData(i) && (i->userData.length > kUnsigned16Max || i->userData.pointer == nullptr)) {
        return 0;
      }
      block += MIG_RTPS_APP_ACK_INTERVAL_HEADER_SIZE + (carriesUserData(i) ? paddedToWord(i->userData.length) : 0);
      if (++intervals > kUnsigned16Max || block > kUnsigned16Max) {
        return 0;
      }
    }
    size += 20 + block;  // GUID, interval count and block length, then the block
    ++*virtualWriters;
  }
  return size;
}

// Refuses a record that cannot be written, without a fail reason: a retry cannot help.
int refuseRecord(const char *method) {
  QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
  QEXLog_onPreconditionFailed();
  return 0;
}

}  // namespace

int MIGGeneratorContext_addAppAck(MIGGeneratorContext *me, int32_t *size, int32_t *failReason, uint8_t flags,
                                  MIGRtpsObjectId readerId, MIGRtpsObjectId writerId, MIGRtpsAppAck *appAck,
                                  REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addAppAck";
  int32_t ignored = 0;
  if (me == nullptr || failReason == nullptr || appAck == nullptr) {
    return badArgument(failReason != nullptr ? failReason : &ignored, METHOD);
  }
  int32_t virtualWriters = 0;
  const int64_t total = appAckSize(appAck, &virtualWriters);
  if (total == 0) {
    return refuseRecord(METHOD);
  }
  if (!fitsWhole(me, total)) {
    return noSpace(failReason, METHOD);
  }
  const int32_t sz = static_cast<int32_t>(total);
  if (size != nullptr) {
    *size = sz;
  }
  return writePlain(me, failReason, sz, readerId, true, worker, METHOD, [&] {
    putHeader(me, MIG_RTPS_APP_ACK, flags, sz);
    put32BigEndian(me, readerId);
    put32BigEndian(me, writerId);
    put32(me, static_cast<uint32_t>(virtualWriters));
    for (MIGRtpsAppAckPerVirtualWriter *vw = MIGRtpsAppAck_getFirstVirtualWriter(appAck); vw != nullptr;
         vw = MIGRtpsAppAck_getNextVirtualWriter(appAck)) {
      putGuid(me, vw->virtualGuid);
      // The interval count and the block length are filled in once the block is written.
      char *const counts = me->writePosition;
      me->writePosition += 4;
      char *const blockStart = me->writePosition;
      uint16_t intervals = 0;
      for (REDASequenceNumberListInterval *i = MIGRtpsAppAckPerVirtualWriter_getFirstInterval(vw); i != nullptr;
           i = MIGRtpsAppAckPerVirtualWriter_getNextInterval(vw)) {
        putSn(me, i->firstSn);
        putSn(me, i->lastSn);
        const bool data = carriesUserData(i);
        put8(me, 0);
        put8(me, data ? 0 : MIG_RTPS_APP_ACK_INTERVAL_FLAG_NO_USER_DATA);
        put16(me, static_cast<uint16_t>(data ? i->userData.length : 0));
        if (data) {
          const size_t n = static_cast<size_t>(i->userData.length);
          const size_t padded = static_cast<size_t>(paddedToWord(i->userData.length));
          memcpy(me->writePosition, i->userData.pointer, n);
          memset(me->writePosition + n, 0, padded - n);
          me->writePosition += padded;
        }
        ++intervals;
      }
      put32(me, vw->epoch);
      char *const end = me->writePosition;
      me->writePosition = counts;
      put16(me, intervals);
      put16(me, static_cast<uint16_t>(end - blockStart));
      me->writePosition = end;
    }
  });
}

int MIGGenerator_addAppAck(MIGGenerator *me, uint8_t flags, MIGRtpsObjectId readerId, const MIGRtpsGuid *writerGuid,
                           MIGRtpsAppAck *appAck, REDAWorker *worker) {
  return addToRemote(me, writerGuid, worker, "MIGGenerator_addAppAck", [&](MIGGeneratorContext *c, int32_t *fr) {
    return MIGGeneratorContext_addAppAck(c, nullptr, fr, flags, readerId, writerGuid->objectId, appAck, worker);
  });
}

int MIGGeneratorContext_addAppAckConf(MIGGeneratorContext *me, int32_t *size, int32_t *failReason, uint8_t flags,
                                      MIGRtpsObjectId readerId, MIGRtpsObjectId writerId, MIGRtpsAppAck *appAck,
                                      REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addAppAckConf";
  int32_t ignored = 0;
  if (me == nullptr || failReason == nullptr || appAck == nullptr) {
    return badArgument(failReason != nullptr ? failReason : &ignored, METHOD);
  }
  int64_t count = 0;
  for (MIGRtpsAppAckPerVirtualWriter *vw = MIGRtpsAppAck_getFirstVirtualWriter(appAck); vw != nullptr;
       vw = MIGRtpsAppAck_getNextVirtualWriter(appAck)) {
    ++count;
  }
  if (count == 0) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_GET_FAILURE_s, "first virtual writer");
    return badArgument(failReason, METHOD);
  }
  const int64_t total = 16 + 20 * count;
  if (!fitsWhole(me, total)) {
    return noSpace(failReason, METHOD);
  }
  const int32_t sz = static_cast<int32_t>(total);
  if (size != nullptr) {
    *size = sz;
  }
  return writePlain(me, failReason, sz, writerId, true, worker, METHOD, [&] {
    putHeader(me, MIG_RTPS_APP_ACK_CONF, flags, sz);
    put32BigEndian(me, readerId);
    put32BigEndian(me, writerId);
    put32(me, static_cast<uint32_t>(count));
    for (MIGRtpsAppAckPerVirtualWriter *vw = MIGRtpsAppAck_getFirstVirtualWriter(appAck); vw != nullptr;
         vw = MIGRtpsAppAck_getNextVirtualWriter(appAck)) {
      putGuid(me, vw->virtualGuid);
      put32(me, vw->epoch);
    }
  });
}

int MIGGenerator_addAppAckConf(MIGGenerator *me, uint8_t flags, const MIGRtpsGuid *readerGuid,
                               MIGRtpsObjectId writerId, MIGRtpsAppAck *appAck, REDAWorker *worker) {
  return addToRemote(me, readerGuid, worker, "MIGGenerator_addAppAckConf", [&](MIGGeneratorContext *c, int32_t *fr) {
    return MIGGeneratorContext_addAppAckConf(c, nullptr, fr, flags, readerGuid->objectId, writerId, appAck, worker);
  });
}

int MIGGeneratorContext_addHeartbeatVirtual(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                            MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                            MIGRtpsWriterInfoList *list, int32_t count, REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addHeartbeatVirtual";
  int32_t ignored = 0;
  if (me == nullptr || failReason == nullptr || list == nullptr || list->writerInfoList == nullptr ||
      MIGRtpsWriterInfoList_getWriterInfoListSize(list) <= 0) {
    return badArgument(failReason != nullptr ? failReason : &ignored, METHOD);
  }
  uint8_t computed = 0;
  const int32_t content = MIGRtpsWriterInfoList_getSerializedSizeAndFlags(list, &computed);
  if (content < 0) {
    return badArgument(failReason, METHOD);
  }
  constexpr uint8_t kContentFlags =
      MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_V | MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_W | MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_N;
  const bool perEntryGuid = (computed & MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_V) != 0;
  const bool severalWriters = (computed & MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_W) != 0;
  const bool noEntries = (computed & MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_N) != 0;
  const int64_t total = int64_t{16} + content;
  if (!fitsWhole(me, total)) {
    return noSpace(failReason, METHOD);
  }
  const int32_t sz = static_cast<int32_t>(total);
  const uint8_t submessageFlags = static_cast<uint8_t>((flags & ~kContentFlags) | (computed & kContentFlags));
  return writePlain(me, failReason, sz, writerId, true, worker, METHOD, [&] {
    putHeader(me, MIG_RTPS_HEARTBEAT_VIRTUAL, submessageFlags, sz);
    put32BigEndian(me, readerId);
    put32BigEndian(me, writerId);
    if (!perEntryGuid && !noEntries) {
      // The GUID all entries share: that of the first writer info with entries.
      for (MIGRtpsWriterInfo *wi = MIGRtpsWriterInfoList_getFirstWriterInfo(list); wi != nullptr;
           wi = MIGRtpsWriterInfoList_getNextWriterInfo(list)) {
        const MIGRtpsVirtualWriterInfo *v = MIGRtpsWriterInfo_getFirstVirtualWriterInfo(wi);
        if (v != nullptr) {
          putGuid(me, v->virtualGuid);
          break;
        }
      }
    }
    if (severalWriters) {
      put32(me, static_cast<uint32_t>(MIGRtpsWriterInfoList_getWriterInfoListSize(list)));
    }
    for (MIGRtpsWriterInfo *wi = MIGRtpsWriterInfoList_getFirstWriterInfo(list); wi != nullptr;
         wi = MIGRtpsWriterInfoList_getNextWriterInfo(list)) {
      if (severalWriters) {
        put32BigEndian(me, wi->writerGuid.objectId);
      }
      if (!noEntries) {
        put32(me, static_cast<uint32_t>(MIGRtpsWriterInfo_getVirtualWriterInfoListSize(wi)));
      }
      for (const MIGRtpsVirtualWriterInfo *v = MIGRtpsWriterInfo_getFirstVirtualWriterInfo(wi); v != nullptr;
           v = MIGRtpsWriterInfo_getNextVirtualWriterInfo(wi)) {
        if (perEntryGuid) {
          putGuid(me, v->virtualGuid);
        }
        putSn(me, v->lastReceivedVirtualSn);
        putSn(me, v->lastAvailableVirtualSn);
        putSn(me, v->lastReceivedRtpsSn);
        putSn(me, v->lastAvailableRtpsSn);
      }
    }
    put32(me, static_cast<uint32_t>(count));
  });
}

int MIGGenerator_addHeartbeatVirtual(MIGGenerator *me, uint8_t flags, const MIGRtpsGuid *readerGuid,
                                     MIGRtpsObjectId writerId, MIGRtpsWriterInfoList *writerInfoList, int32_t count,
                                     REDAWorker *worker) {
  return addToRemote(me, readerGuid, worker, "MIGGenerator_addHeartbeatVirtual",
                     [&](MIGGeneratorContext *c, int32_t *fr) {
                       return MIGGeneratorContext_addHeartbeatVirtual(c, fr, flags, readerGuid->objectId, writerId,
                                                                      writerInfoList, count, worker);
                     });
}
