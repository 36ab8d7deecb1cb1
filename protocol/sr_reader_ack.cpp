// Acknowledgements of the reliable reader service: the ACKNACKs of one remote writer with
// repeated NACKs suppressed for the round trip, the replies' building blocks that the HEARTBEAT
// handling shares, the delayed reply, the periodic ACKNACK and APP_ACK events, and the APP_ACK
// sent at once.
#include <cstring>

#include "protocol/sr_reader_local.h"

using namespace commend_srr;

namespace commend_srr {

// The ACK bitmap of a reply: the window from the lead, cut after highestSn and limited by the
// reader's free room. flagsInOut gets the final flag when nothing can be asked for.
void buildReplyBitmap(COMMENDSrReaderServiceRemoteWriterRW *w, int32_t freeCount, MIGRtpsBitmap *ack,
                      uint8_t *flagsInOut) {
  // The clamp keeps the window within what one RTPS bitmap can hold, and a negative maximum counts
  // as zero bits. In the copy a 1 means arrived and a 0 missing, the reverse of the wire form, so
  // whoever sends it has to invert it first.
  int32_t bits = w->ackBitmapMaxBits;
  if (bits > MIG_RTPS_BITMAP_SIZE_MAX) bits = MIG_RTPS_BITMAP_SIZE_MAX;
  COMMENDBitmap_copyToRtps(&w->dataReceived, ack, bits < 0 ? 0 : bits);
  MIGRtpsBitmap_truncate(ack, &w->highestSn);
  // With no free room, a hole up to highestDeliveredSn can still be asked for, but nothing beyond
  // it. When no such hole exists either, the reply can only acknowledge, and the final flag tells
  // the writer that no answer is needed.
  if (freeCount == 0 && zeroCountTo(&w->dataReceived, w->highestDeliveredSn) == 0) {
    *flagsInOut |= FINAL_FLAG;
  }
  // This comes after the final flag test and cuts the request itself, so that the holes past
  // highestDeliveredSn stay within freeCount.
  MIGRtpsBitmap_truncateToZeroCount(ack, &w->highestDeliveredSn, freeCount);
}

// Prepares the reply and decides whether there is one: false means send nothing, either because
// nothing is due or because the unfreeze failed. The bitmap returned still has 1 for arrived;
// sendDelayedReply inverts it.
bool delayedReplyBitmap(COMMENDSrReaderServiceRemoteWriterRW *w, REDACursor *frozenWriters, void *listenerStorage,
                        int32_t *freeCount, MIGRtpsBitmap *ack, uint8_t *ackFlags, const char *method,
                        REDAWorker *worker) {
  *freeCount = 0;
  *ackFlags = 0;
  // A lead past highestSn means nothing known is missing: with highestSn 7 and lead 8, all up to 7
  // is accounted for. Such a reply is due only when the writer asked for one, and it is then an
  // empty bitmap at the lead with the final flag set.
  if (v(w->dataReceived.lead) > v(w->highestSn)) {
    if (!(w->flags & COMMEND_SRR_FLAG_REPLY_REQUESTED)) return false;
    emptyBitmapAtLead(w, ack);
    *ackFlags |= FINAL_FLAG;
    return true;
  }
  // The writer's read-write area is unfrozen before the sample listener is called, since the
  // listener gets this record's storage and runs code outside this service. A caller that passes
  // null skips the step.
  if (frozenWriters != nullptr && !REDACursor_unfreezeReadWriteArea(frozenWriters)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, REMOTE_WRITER);
    return false;
  }
  *freeCount = w->sampleListener->onGetFreeCount(w->sampleListener, listenerStorage, worker);
  buildReplyBitmap(w, *freeCount, ack, ackFlags);
  return true;
}

// Sends the reply that delayedReplyBitmap prepared: one message with the ACKNACKs and, when a
// fragmented sample is incomplete, a NACK_FRAG after them. False covers a suppressed reply as well
// as a failure, and in both cases the reply-requested flag stays set, as it is cleared only after
// finishReply.
bool sendDelayedReply(COMMENDSrReaderService *me, const COMMENDSrReaderServiceRemoteWriterKey &key,
                      const COMMENDSrReaderServiceRemoteWriterRO *wro, COMMENDSrReaderServiceRemoteWriterRW *w,
                      const COMMENDSrReaderServiceReaderRO *rro, COMMENDSrReaderServiceReaderRW *r,
                      int32_t freeCount, MIGRtpsBitmap ack, uint8_t ackFlags, const QEXNtpTime *now,
                      const char *method, REDAWorker *worker) {
  // A repeat for the same or an earlier lead waits out the suppression time, while progress goes
  // through at once. After a NACK at lead 5, another at lead 5 is dropped until
  // heartbeatSuppressionDuration has passed, but one at lead 6 is sent immediately.
  if (v(ack.lead) <= v(w->lastNackLeadSn)) {
    QEXNtpTime elapsed = elapsedSince(*now, w->lastNackTime);
    if (QEXNtpTime_compare(elapsed, rro->heartbeatSuppressionDuration) < 0) return false;
  }
  bool nackFrag = false;
  REDASequenceNumber incompleteSn{};
  MIGRtpsBitmap missing;
  // The search needs ack before it is cut, because the incomplete sample counts only when it lies
  // within the bitmap's range.
  if (!findIncomplete(wro->fragmentedSampleTable, ack, &nackFrag, &incompleteSn, &missing, method)) return false;
  // The ACKNACKs ask for nothing from the incomplete sample on: its NACK_FRAG asks for its fragments.
  const REDASequenceNumber cut = sn(v(incompleteSn) - 1);
  // With lead 10 and sample 12 incomplete, cut is 11 and the bitmap keeps 10 and 11. Without an
  // incomplete sample cut is -1, so it may be used only under nackFrag, here and as the limit
  // passed on below.
  if (nackFrag) MIGRtpsBitmap_truncate(&ack, &cut);
  // From here a 1 means requested, the form the wire uses.
  MIGRtpsBitmap_invert(&ack);
  const int32_t ackKind = chooseAckKind(w);
  if (!beginReply(me, r, w, wro->transportPriority, method, worker)) return false;
  if (ackFlags & FINAL_FLAG) {
    // This inverted bitmap goes out only in the final ACKNACK. The other branch has
    // sendAckNacksBelow build its own chunks from dataReceived, and ack then serves just for the
    // bookkeeping after the message.
    if (!addFinalAck(me, r, w, &key, &ack, ackFlags, ackKind, *now, method, worker)) return false;
  } else if (!sendAckNacksBelow(me, r, w, freeCount, now, ackKind, &key, nackFrag ? &cut : nullptr, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "sendAckNacks");
    return false;
  }
  if (nackFrag) {
    if (statusOn()) {
      QEXLog_printf("%s:[%d,%u] reader oid 0x%x NACKs fragments for sn (%010d,%08u)\n", method, now->sec, now->frac,
                    key.readerOid, incompleteSn.high, incompleteSn.low);
    }
    if (!addNackFrag(me, r, wro->legacyNackFragNumbering, &key, incompleteSn, &missing, method, worker)) return false;
  }
  if (!finishReply(me, method, worker)) return false;
  // A pure acknowledgement must not start the suppression time, so only a request is noted.
  // nackFrag is tested separately because the cut can empty the bitmap: with lead 10 and sample 10
  // incomplete, cut is 9 and no bits are left, yet fragments were requested.
  if (ack.bitCount > 0 || nackFrag) {
    w->lastNackTime = *now;
    w->lastNackLeadSn = ack.lead;
  }
  w->flags &= static_cast<uint8_t>(~COMMEND_SRR_FLAG_REPLY_REQUESTED);
  return true;
}

// The bitmap is printed as it stands at the call. After a send it is already inverted, so bits
// mark requested samples; for a chunk that was not sent it still marks arrived ones. The printed
// epoch is the reader's ACKNACK counter.
void ackLine(const char *method, const char *what, const QEXNtpTime &now,
             const COMMENDSrReaderServiceRemoteWriterKey *key, const MIGRtpsBitmap &b, uint32_t count) {
  if (statusOn()) {
    QEXLog_printf("%s:[%d,%u] reader oid 0x%x %s of bitmap lead(%010d,%08u), bitcount(%d), epoch(%d) to writer "
                  "0x%x.%x.%x.%x\n",
                  method, now.sec, now.frac, key->readerOid, what, b.lead.high, b.lead.low, b.bitCount,
                  static_cast<int>(count), key->remoteWriterGuid.prefix.hostId, key->remoteWriterGuid.prefix.appId,
                  key->remoteWriterGuid.prefix.instanceId, key->remoteWriterGuid.objectId);
  }
}

// Begins a reply to the writer's destinations, with the writer's secure receiver node.
bool beginReply(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r, COMMENDSrReaderServiceRemoteWriterRW *w,
                int32_t transportPriority, const char *method, REDAWorker *worker) {
  // The steps of a reply have an order: beginReply, then the submessages through addFinalAck,
  // sendAckNacksBelow or addNackFrag, which add to the message open in the generator, and last
  // finishReply. The secure receiver node is added only once the message has begun.
  if (!MIGGenerator_beginMessage(me->facade->generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, w->destinations,
                                 w->destinationCount, transportPriority, &r->secureReceivers, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return false;
  }
  MIGGeneratorSecureReceivers_addToMessage(&r->secureReceivers, &w->secureReceiverNode);
  return true;
}

bool finishReply(COMMENDSrReaderService *me, const char *method, REDAWorker *worker) {
  if (!MIGGenerator_finishMessage(me->facade->generator, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    return false;
  }
  return true;
}

// Adds an ACKNACK that asks for nothing to the reply, and counts it.
bool addFinalAck(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r, COMMENDSrReaderServiceRemoteWriterRW *w,
                 const COMMENDSrReaderServiceRemoteWriterKey *key, const MIGRtpsBitmap *ack, uint8_t flags,
                 int32_t kind, const QEXNtpTime &now, const char *method, REDAWorker *worker) {
  // The counter goes up before the submessage is built, so no two ACKNACKs of this reader carry
  // the same count; RTPS writers use it to tell a new ACKNACK from a duplicate. The same counter
  // serves sendAckNacksBelow and the periodic event, across all the reader's writers.
  ++r->ackCount;
  int32_t bytes = 0;
  const MIGRtpsGuid writerGuid = key->remoteWriterGuid;
  if (!MIGGenerator_addAck(me->facade->generator, &bytes, flags, key->readerOid, &writerGuid, ack,
                           static_cast<int32_t>(r->ackCount), kind, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "ACK");
    return false;
  }
  // The statistics follow the generator's acceptance, so a refused ACKNACK uses up a count but is
  // not reported as sent.
  SRR_COUNT(r, w, sent_ack_count, 1);
  SRR_COUNT(r, w, sent_ack_bytes, static_cast<uint64_t>(bytes));
  ackLine(method, "sent ACK", now, key, *ack, r->ackCount);
  return true;
}

// Adds a NACK_FRAG to the reply: fragments numbered from 1 on the wire (the table counts from 0)
// unless the writer keeps the legacy numbering, counted with the reader's one NACK_FRAG counter
// whatever path sends it.
bool addNackFrag(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r, int32_t legacyNumbering,
                 const COMMENDSrReaderServiceRemoteWriterKey *key, const REDASequenceNumber &writerSn,
                 MIGRtpsBitmap *missing, const char *method, REDAWorker *worker) {
  // Moving the lead shifts the whole bitmap: missing fragments 0 and 3 of the table go out as 1
  // and 4. The caller's bitmap is changed in place, so it must not be used with table numbering
  // afterwards.
  if (!legacyNumbering) missing->lead = sn(v(missing->lead) + 1);
  ++r->nackFragCount;
  const MIGRtpsGuid writerGuid = key->remoteWriterGuid;
  if (!MIGGenerator_addNackFrag(me->facade->generator, 0, key->readerOid, &writerGuid, &writerSn, missing,
                                static_cast<int32_t>(r->nackFragCount), worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "NACK_FRAG");
    return false;
  }
  return true;
}

// The writer's first incomplete fragmented sample, when it lies in the ACK bitmap's range.
bool findIncomplete(COMMENDFragmentedSampleTable *table, const MIGRtpsBitmap &ack, bool *inRange,
                    REDASequenceNumber *incompleteSn, MIGRtpsBitmap *missing, const char *method) {
  *inRange = false;
  // The output is emptied first, so a writer without a fragment table also leaves a defined
  // bitmap. incompleteSn is not written in that case and holds whatever the caller put there.
  MIGRtpsBitmap_reset(missing, &SN_ZERO, 0);
  if (table == nullptr) return true;
  int found = 0;
  if (!COMMENDFragmentedSampleTable_getFirstIncompleteSample(table, &found, incompleteSn, missing)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getFirstIncompleteSample");
    return false;
  }
  // What counts is getBit's return value, which tells whether the number lies within the bitmap;
  // the bit itself is ignored.
  int bit = 0;
  *inRange = found && MIGRtpsBitmap_getBit(&ack, &bit, incompleteSn);
  return true;
}

}  // namespace commend_srr

// ---------------------------------------------------------------------------------------------
// Acknowledgements

namespace {

const char *const ACKS = "COMMENDSrReaderService_sendAckNacks";

// Drops the NACKs whose round trip is over, so that their samples can be requested again. The walk
// stops at the first one still running and therefore relies on nackInfoList being in order of
// nackTime. A NACK sent at 10.0 s with a round trip of 0.5 s is forgotten from 10.5 s on.
void forgetExpiredNacks(COMMENDSrReaderServiceRemoteWriterRW *w, const QEXNtpTime &rtt, const QEXNtpTime &now) {
  REDAInlineListNode *node;
  while ((node = REDAInlineList_getFirst(&w->nackInfoList)) != nullptr) {
    // The cast works only while the list node is at the very start of the NACK record.
    auto *info = reinterpret_cast<COMMENDSrReaderServiceNackInfo *>(node);
    QEXNtpTime expiry = addPeriod(info->nackTime, rtt);
    if (QEXNtpTime_compare(expiry, now) > 0) break;
    // Each record is linked into two structures, the skiplist searched by sequence number and the
    // list ordered by time. It has to leave both before its buffer returns to the pool, and the
    // skiplist removal still reads the record to find its node.
    REDASkiplistNode *s = REDASkiplist_removeNodeEA(&w->outstandingNackList, info);
    if (s != nullptr) REDASkiplist_freeNode(&w->outstandingNackList, s);
    REDAInlineList_removeNodeEA(&w->nackInfoList, node);
    REDAFastBufferPool_returnBuffer(w->nackInfoPool, info);
  }
}

// The outstanding list holds runs of numbers, so a single number is looked up as a run whose first
// and last are both s. Call forgetExpiredNacks beforehand, or an old NACK would go on suppressing
// the request after its round trip.
bool recentlyNacked(COMMENDSrReaderServiceRemoteWriterRW *w, const REDASequenceNumber &s) {
  COMMENDSrReaderServiceNackInfo probe{};
  probe.firstSn = s;
  probe.lastSn = s;
  REDASkiplistNode *answer = nullptr;
  int found = 0;
  REDASkiplist_findNode(&w->outstandingNackList, &answer, &found, &probe);
  return found != 0;
}

}  // namespace

int COMMENDSrReaderService_sendAckNacks(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r,
                                        COMMENDSrReaderServiceRemoteWriterRW *w, int32_t freeCount,
                                        const QEXNtpTime *now, int32_t ackKind,
                                        const COMMENDSrReaderServiceRemoteWriterKey *key, REDAWorker *worker) {
  // Without a limit, an empty first chunk ends the call successfully with nothing added to the
  // message.
  return sendAckNacksBelow(me, r, w, freeCount, now, ackKind, key, nullptr, worker);
}

// Adds the ACKNACKs for one writer to a message already begun by beginReply. It walks dataReceived
// in chunks, masks out numbers requested within the last round trip and records the ones it newly
// requests. Returns 0 when the generator or the recording fails, otherwise 1, even when nothing
// had to be sent.
int commend_srr::sendAckNacksBelow(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r,
                                   COMMENDSrReaderServiceRemoteWriterRW *w, int32_t freeCount, const QEXNtpTime *now,
                                   int32_t ackKind, const COMMENDSrReaderServiceRemoteWriterKey *key,
                                   const REDASequenceNumber *limit, REDAWorker *worker) {
  // Finds the last number worth requesting. With lead 10, highestDeliveredSn 9, freeCount 4 and
  // highestSn 20, it starts at 9 and the free room takes it to 13, so 10 to 13 may be requested.
  // highestSn caps it, since later samples are not known to exist, and a limit of 11 would lower
  // it to 11.
  int64_t highest = v(w->dataReceived.lead) - 1;
  if (highest < 0) highest = 0;
  if (v(w->highestDeliveredSn) > highest) highest = v(w->highestDeliveredSn);
  if (freeCount > 0) highest += freeCount;
  if (highest >= v(w->highestSn)) highest = v(w->highestSn);
  if (limit != nullptr && v(*limit) < highest) highest = v(*limit);
  const REDASequenceNumber highestToNack = sn(highest);
  // Without a round trip time or a pool for the records there is no suppression, and each call
  // requests all the holes in range again.
  const bool rtt = !isZeroTime(r->roundTripTime) && w->nackInfoPool != nullptr;
  if (rtt) forgetExpiredNacks(w, r->roundTripTime, *now);
  // Later chunks acknowledge the holes of the first one to a standard writer, which reads their
  // base as "everything below arrived": only this system's writers get them.
  const bool moreChunks = w->vendorId == MIG_RTPS_OWN_VENDOR_ID;
  const MIGRtpsGuid writerGuid = key->remoteWriterGuid;
  MIGRtpsBitmap chunk;
  // The chunks arrive with 1 for arrived and 0 for missing and keep that meaning until the
  // inversion just before sending.
  COMMENDBitmap_getFirstRtpsBitmap(&w->dataReceived, &chunk);
  uint8_t flags = 0;
  bool first = true;
  bool pending = false;
  COMMENDSrReaderServiceNackInfo run{};
  // Stores the open run of newly requested numbers, if there is one, and reports false only when
  // storing fails. Runs keep the records few: ten consecutive holes take one record instead of
  // ten.
  auto closeRun = [&]() {
    if (pending) {
      pending = false;
      return COMMENDSrReaderService_assertNackInfo(&run, w, now) != 0;
    }
    return true;
  };
  for (;;) {
    // Each chunk is cut again, because the one that crosses highestToNack would otherwise request
    // samples the reader has no room for.
    MIGRtpsBitmap_truncate(&chunk, &highestToNack);
    // Cut at the lead, the first ACKNACK still goes out: it acknowledges what lies below.
    if (chunk.bitCount == 0 && !(first && limit != nullptr)) break;
    // Example: in 10 to 14, number 11 has arrived and 13 was requested a moment ago, so the bits
    // are 0 1 0 0 0. Setting 13 gives 0 1 0 1 0, the runs recorded are 10, 12 and 14, and the
    // inverted chunk requests just these three.
    if (rtt) {
      for (int32_t i = 0; i < chunk.bitCount; ++i) {
        REDASequenceNumber s = sn(v(chunk.lead) + i);
        int bit = 0;
        MIGRtpsBitmap_getBit(&chunk, &bit, &s);
        if (bit) {
          if (!closeRun()) return 0;
        } else if (recentlyNacked(w, s)) {
          // Only the chunk's copy is marked as arrived. dataReceived keeps the hole, so the sample
          // is requested again once its earlier NACK has expired.
          MIGRtpsBitmap_setBit(&chunk, &s, 1);
          if (!closeRun()) return 0;
        } else if (pending) {
          run.lastSn = s;
        } else {
          pending = true;
          run.firstSn = s;
          run.lastSn = s;
        }
      }
    }
    REDASequenceNumber position{};
    // Looks for a 0 that is left after the suppression. The first chunk is sent regardless,
    // because its lead carries the acknowledgement; a later one is worth sending only if it still
    // requests something.
    const bool toNack = MIGRtpsBitmap_getFirstBit(&chunk, &position, 0) != 0;
    if (first || toNack) {
      // Trailing arrived samples are dropped before the inversion, as they would only become
      // trailing zeros on the wire: 0 1 1 shrinks to 0 and goes out as 1. A chunk with no hole
      // left shrinks to nothing, which is how the final flag test below recognizes it.
      MIGRtpsBitmap_compressTrailingOnes(&chunk);
      MIGRtpsBitmap_invert(&chunk);
      if (first && chunk.bitCount == 0) flags = FINAL_FLAG;
      ++r->ackCount;
      int32_t bytes = 0;
      if (!MIGGenerator_addAck(me->facade->generator, &bytes, flags, key->readerOid, &writerGuid, &chunk,
                               static_cast<int32_t>(r->ackCount), ackKind, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, ACKS, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "ACK");
        return 0;
      }
      // toNack was taken before the chunk was compressed and inverted, and it decides whether this
      // submessage counts as a NACK or as an ACK.
      if (toNack) {
        SRR_COUNT(r, w, sent_nack_count, 1);
        SRR_COUNT(r, w, sent_nack_bytes, static_cast<uint64_t>(bytes));
        ackLine(ACKS, "sent NACK", *now, key, chunk, r->ackCount);
      } else {
        SRR_COUNT(r, w, sent_ack_count, 1);
        SRR_COUNT(r, w, sent_ack_bytes, static_cast<uint64_t>(bytes));
        ackLine(ACKS, "sent ACK", *now, key, chunk, r->ackCount);
      }
    } else {
      ackLine(ACKS, "*DID NOT* send this ACKNACK", *now, key, chunk, r->ackCount);
    }
    first = false;
    if (!moreChunks) break;
    flags = LATER_CHUNK_FLAG;
    // A chunk that starts past highest has nothing to request, so the walk ends there.
    if (!COMMENDBitmap_getNextRtpsBitmap(&w->dataReceived, &chunk) || v(chunk.lead) > highest) break;
  }
  // A run of holes reaching the end of the last chunk is still open here. Left unrecorded, its
  // numbers would be requested again by the next call within the same round trip.
  return closeRun() ? 1 : 0;
}

namespace {

// An event or call on one local reader and its remote writers.
struct ReaderEvent {
  EventCursors c;
  uint32_t oid = 0;
  const COMMENDSrReaderServiceReaderRO *rro = nullptr;
  COMMENDSrReaderServiceReaderRW *r = nullptr;
  // Set by nextWriter on its first step. A ReaderEvent therefore serves one walk; a second would
  // go on from where the cursor stands.
  bool walking = false;
};

// Positions the receive cursors on the reader that the weak reference names, its read-write area
// open; false ends the event (silently when the reader is already gone).
bool openReaderEvent(COMMENDSrReaderService *me, ReaderEvent &e, const REDAWeakReference *reader, const char *method,
                     REDAWorker *worker) {
  // rro and r point into the record under this cursor, so the cursor must stay on the reader for
  // as long as the event uses them.
  e.c.readers = startCursor(me->readerReceiveCursorPerWorker, worker, method, READER, false);
  if (e.c.readers == nullptr) return false;
  int fail = 0;
  if (!REDACursor_gotoWeakReference(e.c.readers, &fail, reader)) {
    if (fail != REDA_FAIL_REASON_REFERENT_GONE) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, READER);
    }
    return false;
  }
  const auto *oid = static_cast<const uint32_t *>(REDACursor_getKey(e.c.readers));
  e.rro = static_cast<const COMMENDSrReaderServiceReaderRO *>(REDACursor_getReadOnlyArea(e.c.readers));
  e.r = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(e.c.readers, nullptr));
  if (oid == nullptr || e.rro == nullptr || e.r == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, READER);
    return false;
  }
  e.oid = *oid;
  e.c.writers = startCursor(me->remoteWriterReceiveCursorPerWorker, worker, method, REMOTE_WRITER, false);
  return e.c.writers != nullptr;
}

// The reader of a periodic event, from the event's storage.
bool openPeriodicEvent(COMMENDSrReaderService *me, const QEXEventGeneratorListenerStorage *storage,
                       PeriodicAckStorage *s, ReaderEvent &e, const char *method, REDAWorker *worker) {
  // The event's storage is copied into a typed structure, which also gives the caller the epoch
  // the event was posted with.
  std::memcpy(s, storage, sizeof *s);
  return openReaderEvent(me, e, &s->reader, method, worker);
}

// The argument check every event listener of the service makes.
#define SRR_EVENT_PRECONDITION(METHOD)                                                                       \
  COMMEND_precondition(SUB, METHOD,                                                                          \
                       listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) ||      \
                           now == ((void *)0) || time == ((void *)0) || snooze == ((void *)0) ||             \
                           storage == ((void *)0) || worker == ((void *)0),                                  \
                       return 0)

// The reader's first, then next remote writer: 1 with its read-write area open (the caller
// finishes it), 0 past the last, -1 when its areas cannot be had (logged).
int nextWriter(ReaderEvent &e, const COMMENDSrReaderServiceRemoteWriterKey **key,
               const COMMENDSrReaderServiceRemoteWriterRO **wro, COMMENDSrReaderServiceRemoteWriterRW **w,
               const char *method) {
  // The walk starts from this reader's id with an all-zero writer GUID. As the table is ordered by
  // reader first, the first key at or above that is the reader's first writer.
  if (!e.walking) {
    e.walking = true;
    COMMENDSrReaderServiceRemoteWriterKey first{};
    first.readerOid = e.oid;
    if (!REDACursor_gotoKeyLargerOrEqual(e.c.writers, nullptr, &first)) return 0;
  } else if (!REDACursor_gotoNext(e.c.writers)) {
    return 0;
  }
  *key = static_cast<const COMMENDSrReaderServiceRemoteWriterKey *>(REDACursor_getKey(e.c.writers));
  // The table holds the writers of all readers, so the first key with another reader id ends the
  // walk.
  if (*key == nullptr || (*key)->readerOid != e.oid) return 0;
  *wro = static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(e.c.writers));
  *w = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(e.c.writers, nullptr));
  if (*wro == nullptr || *w == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, REMOTE_WRITER);
    return -1;
  }
  return 1;
}

}  // namespace

// Sends the delayed reply to one remote writer. All paths return 0, so the event is not repeated;
// only the periodic events return 1 with a new time.
int32_t COMMENDSrReaderService_onAckOnceEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                              QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                              const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                              REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_onAckOnceEvent";
  SRR_EVENT_PRECONDITION(method);
  COMMENDSrReaderService *me = reinterpret_cast<COMMENDSrReaderServiceEventListener *>(listener)->service;
  EventCursors c;
  c.readers = startCursor(me->readerReceiveCursorPerWorker, worker, method, READER, false);
  if (c.readers == nullptr) return 0;
  c.writers = startCursor(me->remoteWriterReceiveCursorPerWorker, worker, method, REMOTE_WRITER, false);
  if (c.writers == nullptr) return 0;
  REDAWeakReference wr;
  // The storage holds a weak reference instead of a pointer, because the writer may be removed
  // between the posting of the event and its firing. That case ends quietly.
  std::memcpy(&wr, storage, sizeof wr);
  int fail = 0;
  if (!REDACursor_gotoWeakReference(c.writers, &fail, &wr)) {
    if (fail != REDA_FAIL_REASON_REFERENT_GONE) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, REMOTE_WRITER);
    }
    return 0;
  }
  const auto *keyArea = static_cast<const COMMENDSrReaderServiceRemoteWriterKey *>(REDACursor_getKey(c.writers));
  const auto *wro = static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(c.writers));
  auto *w = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(c.writers, nullptr));
  if (keyArea == nullptr || wro == nullptr || w == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, REMOTE_WRITER);
    return 0;
  }
  const COMMENDSrReaderServiceRemoteWriterKey key = *keyArea;
  if (w->sampleListener == nullptr || w->activityListener == nullptr) return 0;
  // Cleared before the reply is tried, so the record no longer claims a pending event even if the
  // reply turns out to be suppressed or fails.
  w->flags &= static_cast<uint8_t>(~COMMEND_SRR_FLAG_REPLY_EVENT_PENDING);
  uint8_t ackFlags = 0;
  int32_t freeCount = 0;
  MIGRtpsBitmap ack;
  if (!delayedReplyBitmap(w, c.writers, const_cast<void *>(static_cast<const void *>(wro)), &freeCount, &ack,
                          &ackFlags, method, worker)) {
    return 0;
  }
  // The reader's read-write area is opened only now, after the sample listener has been called.
  // onAckPeriodicEvent opens the reader first and so has to unfreeze it before its own listener
  // call.
  if (!REDACursor_gotoKeyEqual(c.readers, nullptr, &key.readerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_KEY_FAILURE_s, READER);
    return 0;
  }
  const auto *rro = static_cast<const COMMENDSrReaderServiceReaderRO *>(REDACursor_getReadOnlyArea(c.readers));
  if (rro == nullptr) return 0;
  auto *r = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(c.readers, nullptr));
  if (r == nullptr) return 0;
  // The result is dropped on purpose of the one-shot form: a suppressed reply and a failed one
  // both end the event.
  sendDelayedReply(me, key, wro, w, rro, r, freeCount, ack, ackFlags, now, method, worker);
  return 0;
}

namespace {

// A writer that has sent nothing yet: no HEARTBEAT (its first one's last number is unknown),
// DATA or GAP.
bool notHeardFrom(const COMMENDSrReaderServiceRemoteWriterRW *w) {
  return REDASequenceNumber_compare(w->firstHeartbeatLastSn, SN_UNKNOWN) == 0 && !w->heardFrom;
}

// Later and Never both send nothing, but Later keeps the periodic event alive for this writer
// while Never lets it end.
enum class SilentAsk { Now, Later, Never };

// A limit of zero or less turns the budget and the waiting off. With a limit of 3, a silent writer
// is asked when its count is 0, 1 and 2, each time once its next request time has come, and then
// no more until it is heard from.
SilentAsk askSilentWriter(const COMMENDSrReaderServiceReaderRW *r, const COMMENDSrReaderServiceRemoteWriterRW *w,
                          const QEXNtpTime &now) {
  if (!notHeardFrom(w) || r->silentPeerMaxRequests <= 0) return SilentAsk::Now;
  if (w->silentRequestCount >= r->silentPeerMaxRequests) return SilentAsk::Never;
  return QEXNtpTime_compare(now, w->silentNextRequestTime) >= 0 ? SilentAsk::Now : SilentAsk::Later;
}

// The first wait is the NACK period; each next one doubles, up to the ceiling (a ceiling below
// the NACK period holds the wait at that period).
void noteSilentWriterAsked(const COMMENDSrReaderServiceReaderRW *r, COMMENDSrReaderServiceRemoteWriterRW *w,
                           const QEXNtpTime &now) {
  if (!notHeardFrom(w)) return;
  ++w->silentRequestCount;
  // With a NACK period of 1 s and a ceiling of 5 s, the waits are 1, 2, 4, 5 and 5 s. The lower
  // bound is applied after the ceiling, so a ceiling of 0.5 s still gives waits of 1 s.
  QEXNtpTime period =
      w->silentRequestCount == 1 ? r->nackPeriod : addPeriod(w->silentRequestPeriod, w->silentRequestPeriod);
  if (QEXNtpTime_compare(period, r->silentPeerMaxPeriod) > 0) period = r->silentPeerMaxPeriod;
  if (QEXNtpTime_compare(period, r->nackPeriod) < 0) period = r->nackPeriod;
  w->silentRequestPeriod = period;
  w->silentNextRequestTime = addPeriod(now, period);
}

}  // namespace

// Keeps requesting from each writer with preemptiveAckPending set until the samples its first
// HEARTBEAT announced have arrived. It renews itself every NACK period while a request went out or
// a silent writer is still due one; otherwise it marks itself as no longer posted.
int32_t COMMENDSrReaderService_onAckPeriodicEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                  QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                  const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                  QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_onAckPeriodicEvent";
  SRR_EVENT_PRECONDITION(method);
  COMMENDSrReaderService *me = reinterpret_cast<COMMENDSrReaderServiceEventListener *>(listener)->service;
  PeriodicAckStorage s;
  ReaderEvent e;
  if (!openPeriodicEvent(me, storage, &s, e, method, worker)) return 0;
  EventCursors &c = e.c;
  COMMENDSrReaderServiceReaderRW *r = e.r;
  const uint32_t oid = e.oid;
  bool sent = false;
  bool waiting = false;  // a writer not heard from is due another request later
  // The reader's area is unfrozen once per event, although the loop may call listeners for several
  // writers.
  bool readerReleased = false;
  const COMMENDSrReaderServiceRemoteWriterKey *key = nullptr;
  const COMMENDSrReaderServiceRemoteWriterRO *wro = nullptr;
  COMMENDSrReaderServiceRemoteWriterRW *w = nullptr;
  int more;
  while ((more = nextWriter(e, &key, &wro, &w, method)) == 1) {
    {
      const QEXNtpTime elapsed = elapsedSince(*now, w->lastNackTime);
      // lastNackTime is also set by sendDelayedReply, so a reply sent within the NACK period takes
      // the place of this request.
      bool skip = w->sampleListener == nullptr || w->activityListener == nullptr || !w->preemptiveAckPending ||
                  QEXNtpTime_compare(elapsed, r->nackPeriod) <= 0;
      if (!skip) {
        const SilentAsk ask = askSilentWriter(r, w, *now);
        if (ask == SilentAsk::Later) waiting = true;
        skip = ask != SilentAsk::Now;
      }
      MIGRtpsBitmap ack;
      if (!skip && REDASequenceNumber_compare(w->firstHeartbeatLastSn, SN_UNKNOWN) == 0) {
        // Before the writer's first HEARTBEAT: an empty ACKNACK at the lead, which acknowledges
        // only what really arrived and asks the writer to announce itself.
        emptyBitmapAtLead(w, &ack);
      } else if (!skip) {
        // With a first HEARTBEAT that announced up to 7 and a lead of 8, all it announced is
        // accounted for and the preemptive requests to this writer stop.
        if (v(w->dataReceived.lead) > v(w->firstHeartbeatLastSn)) {
          w->preemptiveAckPending = 0;
          skip = true;
        } else {
          if (!readerReleased) {
            if (!REDACursor_unfreezeReadWriteArea(c.readers)) {
              COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, READER);
              return 0;
            }
            readerReleased = true;
          }
          if (!REDACursor_unfreezeReadWriteArea(c.writers)) {
            COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, REMOTE_WRITER);
            return 0;
          }
          int32_t freeCount = w->sampleListener->onGetFreeCount(
              w->sampleListener, const_cast<void *>(static_cast<const void *>(wro)), worker);
          int32_t bits = w->ackBitmapMaxBits > MIG_RTPS_BITMAP_SIZE_MAX ? MIG_RTPS_BITMAP_SIZE_MAX : w->ackBitmapMaxBits;
          COMMENDBitmap_copyToRtps(&w->dataReceived, &ack, bits);
          MIGRtpsBitmap_truncate(&ack, &w->highestSn);
          // Neither room for new samples nor a hole up to highestDeliveredSn is left, so a request
          // would bring nothing the reader could take.
          if (freeCount == 0 && zeroCountTo(&w->dataReceived, w->highestDeliveredSn) == 0) {
            w->preemptiveAckPending = 0;
            skip = true;
          } else {
            MIGRtpsBitmap_truncateToZeroCount(&ack, &w->highestDeliveredSn, freeCount);
          }
        }
      }
      if (!skip) {
        MIGRtpsBitmap_invert(&ack);
        const int32_t kind = chooseAckKind(w);
        MIGGeneratorSecureReceivers_addToMessage(&r->secureReceivers, &w->secureReceiverNode);
        r->secureReceivers.perMessage = 0;
        ++r->ackCount;
        int32_t bytes = 0;
        const MIGRtpsGuid writerGuid = key->remoteWriterGuid;
        if (COMMENDFacade_sendAck(me->facade, &bytes, w->destinations, w->destinationCount, wro->transportPriority, 0,
                                  oid, &writerGuid, &ack, static_cast<int32_t>(r->ackCount), kind,
                                  &r->secureReceivers, worker)) {
          r->secureReceivers.perMessage = 1;
          sent = true;
          // Only a request that was really sent uses up the silent writer's budget and lengthens
          // its wait.
          noteSilentWriterAsked(r, w, *now);
        } else {
          COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "send ACK");
        }
      }
    }
    // The area opened by nextWriter is finished before the cursor moves on to the next writer.
    REDACursor_finishReadWriteArea(c.writers);
  }
  if (more < 0) return 0;
  // An event whose stored epoch differs from the reader's current one is not renewed. The next
  // firing is one NACK period away whatever a silent writer's wait is, so a request due after 2.5
  // periods goes out at the third firing.
  if ((sent || waiting) && s.epoch == r->ackPeriodicEventEpoch) {
    *newTime = addPeriod(*now, r->nackPeriod);
    *newSnooze = *snooze;
    return 1;
  }
  r->ackPeriodicEventPosted = 0;
  return 0;
}

// Asks each writer's sample listener for its application acknowledgement and sends it in a message
// of its own. The event goes on as long as at least one writer was served, and ends when no
// listener provides acknowledgements or all attempts failed.
int32_t COMMENDSrReaderService_onAppAckPeriodicEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                     QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                     const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                     QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_onAckPeriodicEvent";
  SRR_EVENT_PRECONDITION(method);
  COMMENDSrReaderService *me = reinterpret_cast<COMMENDSrReaderServiceEventListener *>(listener)->service;
  PeriodicAckStorage s;
  ReaderEvent e;
  if (!openPeriodicEvent(me, storage, &s, e, method, worker)) return 0;
  EventCursors &c = e.c;
  COMMENDSrReaderServiceReaderRW *r = e.r;
  const COMMENDSrReaderServiceReaderRO *rro = e.rro;
  const uint32_t oid = e.oid;
  bool success = false;
  const COMMENDSrReaderServiceRemoteWriterKey *key = nullptr;
  const COMMENDSrReaderServiceRemoteWriterRO *wro = nullptr;
  COMMENDSrReaderServiceRemoteWriterRW *w = nullptr;
  int more;
  while ((more = nextWriter(e, &key, &wro, &w, method)) == 1) {
    {
      if (w->sampleListener != nullptr && w->sampleListener->onGetAppAck != nullptr) {
        MIGRtpsAppAck appAck;
        // Cleared for each writer, so the listener never starts from leftover stack contents.
        std::memset(static_cast<void *>(&appAck), 0, sizeof appAck);
        if (!w->sampleListener->onGetAppAck(w->sampleListener, const_cast<void *>(static_cast<const void *>(wro)),
                                            &appAck, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "request app ack");
        } else if (MIGRtpsAppAck_getFirstVirtualWriter(&appAck) == nullptr) {
          // Having nothing to acknowledge counts as success: no message is sent, but the event
          // must survive to pick up later acknowledgements.
          success = true;
        } else {
          MIGGeneratorSecureReceivers_addToMessage(&r->secureReceivers, &w->secureReceiverNode);
          r->secureReceivers.perMessage = 0;
          const MIGRtpsGuid writerGuid = key->remoteWriterGuid;
          if (COMMENDFacade_sendAppAck(me->facade, nullptr, w->destinations, w->destinationCount,
                                       wro->transportPriority, 0, oid, &writerGuid, &appAck, &r->secureReceivers,
                                       worker)) {
            r->secureReceivers.perMessage = 1;
            success = true;
          } else {
            COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "send APP_ACK");
          }
        }
      }
    }
    REDACursor_finishReadWriteArea(c.writers);
  }
  // The posted mark is cleared here too, so that it does not claim an event that has ended.
  if (more < 0) {
    r->appAckPeriodicEventPosted = 0;
    return 0;
  }
  if (success) {
    *newTime = addPeriod(*now, rro->appAckPeriod);
    *newSnooze = *snooze;
    return 1;
  }
  r->appAckPeriodicEventPosted = 0;
  return 0;
}

// Sends the caller's application acknowledgement to one writer at once, without waiting for the
// periodic event. failReason may be null. It is set to the error value right after the argument
// check and to OK only on the two successful returns, so the failure paths between need not touch
// it.
int COMMENDSrReaderService_sendAppAck(COMMENDReaderService *service, int32_t *failReason,
                                      const REDAWeakReference *reader, const MIGRtpsGuid *remoteWriterGuid,
                                      MIGRtpsAppAck *appAck, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_sendAppAck";
  COMMENDSrReaderService *r = asService(service);
  COMMEND_precondition(SUB, method,
                       r == ((void *)0) || reader == ((void *)0) || remoteWriterGuid == ((void *)0) ||
                           appAck == ((void *)0) || worker == ((void *)0),
                       return 0);
  if (failReason != nullptr) *failReason = COMMEND_SRR_FAIL_REASON_ERROR;
  ReaderEvent e;
  if (!openReaderEvent(r, e, reader, method, worker)) return 0;
  EventCursors &c = e.c;
  COMMENDSrReaderServiceReaderRW *rrw = e.r;
  COMMENDSrReaderServiceRemoteWriterKey key{e.oid, *remoteWriterGuid};
  // One exact writer is wanted, so the cursor goes straight to the key of reader id and GUID
  // instead of walking with nextWriter.
  if (!REDACursor_gotoKeyEqual(c.writers, nullptr, &key)) {
    char text[64];
    printGuid(text, sizeof text, *remoteWriterGuid);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
    return 0;
  }
  const auto *wro = static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(c.writers));
  auto *w = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(c.writers, nullptr));
  if (wro == nullptr || w == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    return 0;
  }
  // An acknowledgement without a virtual writer succeeds with nothing sent. As the test follows
  // the lookup, an unknown writer is still reported as an error even then.
  if (MIGRtpsAppAck_getFirstVirtualWriter(appAck) == nullptr) {
    if (failReason != nullptr) *failReason = COMMEND_SRR_FAIL_REASON_OK;
    return 1;
  }
  MIGGeneratorSecureReceivers_addToMessage(&rrw->secureReceivers, &w->secureReceiverNode);
  rrw->secureReceivers.perMessage = 0;
  const int ok = COMMENDFacade_sendAppAck(r->facade, nullptr, w->destinations, w->destinationCount,
                                          wro->transportPriority, 0, key.readerOid, remoteWriterGuid, appAck,
                                          &rrw->secureReceivers, worker);
  if (!ok) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "send APP_ACK");
    return 0;
  }
  rrw->secureReceivers.perMessage = 1;
  if (failReason != nullptr) *failReason = COMMEND_SRR_FAIL_REASON_OK;
  return 1;
}
