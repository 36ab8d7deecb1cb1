// GAP and HEARTBEAT handling of the reliable reader service: GAPs mark numbers irrelevant and
// move the window; HEARTBEATs move it past what the writer no longer has, report losses and
// commits, and are answered at once, from a delayed event, or with the writer's next request
// while that event is pending; HEARTBEAT_FRAGs draw NACK_FRAGs;
// the extension HEARTBEAT_VIRTUAL and APP_ACK_CONF go to the sample listener.
#include <cstring>

#include "protocol/be_reader_service.h"
#include "protocol/sr_reader_reception.h"
#include "rtps/message_format.h"
#include "rtps/writer_info.h"

using namespace commend_srr;

namespace {

// A submessage whose numbers the standard rules out: logged, counted with the malformed
// submessages and dropped before it changes anything.
void dropInvalid(Reception &x, const char *what) {
  // This only logs and counts. The caller must return right after it, before it has counted the
  // submessage in the statistics or touched the window, and without calling normalEnd.
  COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_INVALID_s, what);
  MIGInterpreter_dropMalformedSubmessage(x.ctx, what);
}

// The immediate reply to a HEARTBEAT (the reader's response delays are zero).
void replyNow(Reception &x, const REDASequenceNumber &firstSn) {
  COMMENDSrReaderService *me = x.me;
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  bool sendAck = true, nackFrag = false;
  uint8_t ackFlags = 0;
  int32_t freeCount = 0;
  MIGRtpsBitmap ack;
  // With the lead past highestSn everything announced has arrived, so the listener is not asked
  // for free room and the reply is an empty set with the final flag. Example: highestSn 7 and lead
  // 8 give an empty ACKNACK based at 8, which acknowledges everything up to 7.
  if (v(w->dataReceived.lead) > v(w->highestSn)) {
    emptyBitmapAtLead(w, &ack);
    ackFlags |= FINAL_FLAG;
  } else {
    if (!release(x)) return;
    freeCount = w->sampleListener->onGetFreeCount(w->sampleListener, storageOf(x), x.worker);
    buildReplyBitmap(w, freeCount, &ack, &ackFlags);
  }
  // An empty reply is worth sending only if the writer asked for one. With no request outstanding
  // and no bits in the set, the HEARTBEAT ends here.
  if (!(w->flags & COMMEND_SRR_FLAG_REPLY_REQUESTED) && ack.bitCount == 0) {
    normalEnd(x);
    return;
  }
  // A reply whose lead has not moved past that of the last NACK would repeat it, so it is held
  // back for heartbeatSuppressionDuration. Example: after a NACK with lead 5, another with lead 5
  // inside the duration is dropped, but one with lead 6 goes out at once. An unset lastNackTime
  // counts as infinitely long ago and suppresses nothing. The request flag stays set here, so the
  // reply remains owed.
  if (v(ack.lead) <= v(w->lastNackLeadSn)) {
    QEXNtpTime elapsed = elapsedSince(x.now, w->lastNackTime);
    if (QEXNtpTime_compare(elapsed, x.rro->heartbeatSuppressionDuration) < 0) {
      if (statusOn()) QEXLog_printf("%s:\t reader oid 0x%x suppressed HEARTBEAT\n", RX, x.key.readerOid);
      normalEnd(x);
      return;
    }
  }
  REDASequenceNumber incompleteSn{};
  MIGRtpsBitmap missing;
  bool incomplete = false;
  if (!findIncomplete(x.wro->fragmentedSampleTable, ack, &incomplete, &incompleteSn, &missing, RX)) return;
  // The ACKNACKs ask for nothing from the incomplete sample on: its NACK_FRAG asks for its fragments.
  const REDASequenceNumber cut = sn(v(incompleteSn) - 1);
  // Example: with ack lead 10 and sample 12 incomplete, cut is 11, so the ACKNACK covers 10 and 11
  // and the NACK_FRAG covers 12. If the incomplete sample is the first one the writer still has,
  // the ACKNACK is left out and the NACK_FRAG goes alone. While nothing is incomplete, cut is
  // meaningless and must not be used.
  if (incomplete) {
    nackFrag = true;
    if (REDASequenceNumber_compare(incompleteSn, firstSn) == 0) {
      sendAck = false;
    } else {
      MIGRtpsBitmap_truncate(&ack, &cut);
    }
  }
  if (!beginReply(me, x.r, w, x.wro->transportPriority, RX, x.worker)) return;
  // The receive window marks arrived numbers with 1, while an ACKNACK set marks the numbers asked
  // for, hence the inversion. Only the final ACKNACK carries this bitmap; sendAckNacksBelow is
  // given the writer record, free count and limit instead.
  MIGRtpsBitmap_invert(&ack);
  if (sendAck && (ackFlags & FINAL_FLAG)) {
    if (!addFinalAck(me, x.r, w, &x.key, &ack, ackFlags, COMMEND_ACK_KIND_ACK, x.now, RX, x.worker)) return;
  } else if (sendAck && !sendAckNacksBelow(me, x.r, w, freeCount, &x.now, COMMEND_ACK_KIND_ACK, &x.key,
                                           nackFrag ? &cut : nullptr, x.worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_FAILURE_s, "sendAckNacks");
    return;
  }
  if (nackFrag) {
    statusLine(x, "sends NACK_FRAG for", incompleteSn);
    if (!addNackFrag(me, x.r, x.wro->legacyNackFragNumbering, &x.key, incompleteSn, &missing, RX, x.worker)) return;
  }
  if (!finishReply(me, RX, x.worker)) return;
  // Only a reply that asks for something starts the suppression period. A plain acknowledgement
  // leaves these fields alone, so it cannot hold back a real NACK that follows it.
  if ((sendAck && ack.bitCount > 0) || nackFrag) {
    w->lastNackTime = x.now;
    w->lastNackLeadSn = ack.lead;
  }
  // The request is cleared only after finishReply has succeeded. The failure returns above leave
  // it set, so a later HEARTBEAT still finds the reply owed.
  w->flags &= static_cast<uint8_t>(~COMMEND_SRR_FLAG_REPLY_REQUESTED);
  normalEnd(x);
}

// A reply that a HEARTBEAT asked for and a pending event still owes goes now, with the writer's
// next request, once the first request's shortest response delay has passed: within the reader's
// response window, as the event would when its thread woke for another.
void answerWithinResponseWindow(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  constexpr uint8_t owed = COMMEND_SRR_FLAG_REPLY_REQUESTED | COMMEND_SRR_FLAG_REPLY_EVENT_PENDING;
  // Both flags must be set, and the shortest delay must be over. Example: with replyNotBefore at
  // 5.010 s, a repeated request at 5.004 s is left to the event, and one at 5.012 s is answered
  // here.
  if ((w->flags & owed) != owed || QEXNtpTime_compare(x.now, w->replyNotBefore) < 0) return;
  if (!release(x)) return;
  uint8_t ackFlags = 0;
  int32_t freeCount = 0;
  MIGRtpsBitmap ack;
  // The cursor is null because release(x) has already run. False can simply mean that there is
  // nothing to send; the caller goes on to normalEnd either way.
  if (!delayedReplyBitmap(w, nullptr, storageOf(x), &freeCount, &ack, &ackFlags, RX, x.worker)) return;
  sendDelayedReply(x.me, x.key, x.wro, w, x.rro, x.r, freeCount, ack, ackFlags, &x.now, RX, x.worker);
}

}  // namespace

namespace commend_srr {

void onGap(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  // Taken before the first advance, so that the commit check at the end sees every move of the
  // lead made in this function.
  const REDASequenceNumber leadBefore = w->dataReceived.lead;
  REDASequenceNumber gapStart{};
  if (!readSn(x, 0, &gapStart, "GAP first sequence number")) return;
  MIGRtpsBitmap gapList{};
  if (!COMMENDBeReaderService_readGapList(&gapList, x.body, x.length, x.ctx->setBitCount, x.swap,
                                          &LOG_DESERIALIZATION_s, SUB, RX)) {
    return;
  }
  // Numbering starts at 1: a GAP from 0 or below, or a list based there, is invalid.
  if (v(gapStart) < 1 || v(gapList.lead) < 1) {
    dropInvalid(x, "GAP: start or list base below 1");
    return;
  }
  // A GAP is the writer's own traffic (a sample it wrote that is not for this reader, or one it
  // no longer has): it shows the writer active as its DATA would.
  x.reportActive = true;
  if (statusOn()) {
    QEXLog_printf("%s:[%d,%u] reader oid 0x%x received GAP for sn (%010d,%08u) to lead (%010d,%08u) bit count %d "
                  "from writer 0x%x.%x.%x.%x\n",
                  RX, x.now.sec, x.now.frac, x.key.readerOid, gapStart.high, gapStart.low, gapList.lead.high,
                  gapList.lead.low, gapList.bitCount, x.key.remoteWriterGuid.prefix.hostId,
                  x.key.remoteWriterGuid.prefix.appId, x.key.remoteWriterGuid.prefix.instanceId,
                  x.key.remoteWriterGuid.objectId);
  }
  SRR_COUNT(x.r, w, received_gap_count, 1);
  SRR_COUNT(x.r, w, received_gap_bytes, static_cast<uint64_t>(x.size));
  // Steps over numbers already received, so that the comparison below is made against the first
  // number really missing.
  advance(&w->dataReceived);
  removeBatchInfoToLead(w);
  // If the contiguous part of the GAP covers the lead, the window jumps straight to the list base,
  // however far away that is. Example: lead 5, start 3 and base 10 move the lead to 10. With start
  // 7 the lead stays at 5, because 5 and 6 are still missing, and 7 to 9 are only marked below.
  if (v(gapStart) <= v(w->dataReceived.lead) && v(gapList.lead) > v(w->dataReceived.lead)) {
    COMMENDBitmap_shift(&w->dataReceived, &gapList.lead);
    removeBatchInfoToLead(w);
  }
  MIGRtpsBitmap irrelevant;
  // Collects the run from start to base - 1 and the numbers set in the list, then merges them into
  // the window as if received, so that they are not asked for again.
  MIGRtpsBitmap_reset(&irrelevant, &w->dataReceived.lead, MIG_RTPS_BITMAP_SIZE_MAX);
  REDASequenceNumber last = sn(v(gapList.lead) - 1);
  if (v(gapStart) <= v(last)) MIGRtpsBitmap_fill(&irrelevant, &gapStart, &last, 1);
  MIGRtpsBitmap_merge(&irrelevant, &gapList);
  COMMENDBitmap_merge(&w->dataReceived, &irrelevant);
  advance(&w->dataReceived);
  // The lead has to go beyond the first HEARTBEAT's range, not just reach its end. Example: with
  // firstHeartbeatLastSn 20, lead 21 keeps the flag and lead 22 clears it.
  if (w->preemptiveAckPending && v(w->dataReceived.lead) - 1 > v(w->firstHeartbeatLastSn)) w->preemptiveAckPending = 0;
  removeBatchInfoToLead(w);
  // A GAP that lies wholly behind a missing number marks bits but commits nothing, so the listener
  // hears only of a moved lead. It receives the lead itself, which is the first number not yet
  // committed.
  if (v(w->dataReceived.lead) > v(leadBefore)) {
    int32_t reserved = reservedCountOf(w);
    if (!release(x)) return;
    w->sampleListener->onCommitData(w->sampleListener, &w->dataReceived.lead, reserved, &x.now, storageOf(x), x.worker);
    commitStatistics(w);
  }
  normalEnd(x);
}

// The order matters: range check, then duplicate check by epoch, then window moves with their
// listener calls, and last the choice between no reply, a delayed one and an immediate one. A
// duplicate is counted in the statistics but does not move the window.
void onHeartbeat(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  const int id = x.ctx->submessageId;
  // The liveliness flag asserts the writer's liveliness; the HEARTBEAT still announces the
  // writer's range and is taken as any other.
  if (x.ctx->submessageFlags & 0x04) x.reportActive = true;
  REDASequenceNumber firstSn{}, lastSn{}, firstVirtual{}, lastVirtual{};
  if (!readSn(x, 0, &firstSn, "HB first sequence number")) return;
  if (!readSn(x, 8, &lastSn, "HB last sequence number")) return;
  // A HEARTBEAT announces first >= 1 and last >= first - 1 (first = last + 1: nothing available).
  // Any other range is invalid: it takes no count and moves nothing.
  if (v(firstSn) < 1 || v(lastSn) < v(firstSn) - 1) {
    dropInvalid(x, "HEARTBEAT: first below 1 or last below first - 1");
    return;
  }
  SRR_COUNT(x.r, w, received_heartbeat_count, 1);
  SRR_COUNT(x.r, w, received_heartbeat_bytes, static_cast<uint64_t>(x.size));
  int32_t countOffset = 16;
  // These two forms carry two more 8-byte numbers ahead of the count, which moves it from offset
  // 16 to 32.
  if (id == MIG_RTPS_HEARTBEAT_BATCH || id == MIG_RTPS_HEARTBEAT_SESSION) {
    if (!readSn(x, 16, &firstVirtual, "HB first virtual sequence number")) return;
    if (!readSn(x, 24, &lastVirtual, "HB last virtual sequence number")) return;
    countOffset = 32;
    if (id == MIG_RTPS_HEARTBEAT_BATCH) {
      resetForBatches(w, x.r);
    } else {
      w->_batchEnabled = 0;
    }
  }
  // Sources below version 0x0101 skip this block, so their HEARTBEATs are taken without a
  // duplicate check.
  if (x.ctx->sourceVersion >= 0x0101) {
    uint32_t count = 0;
    if (!readU32(x, countOffset, &count, "HB epoch")) return;
    // A HEARTBEAT that announces no samples is not compared with the stored epoch. It arranges for
    // the next one with samples to be accepted whatever its count, even if the writer's counting
    // has started again lower.
    if (v(lastSn) == 0 || v(firstSn) > v(lastSn)) {
      w->acceptNextEpoch = 1;
    } else if (w->acceptNextEpoch) {
      w->acceptNextEpoch = 0;
      w->heartbeatEpoch = count;
    } else if (static_cast<int32_t>(w->heartbeatEpoch - count) >= 0) {
      // The signed difference keeps the order right when the counter wraps. Example: stored 7 with
      // count 7 or 5 gives 0 or 2, a repeat or an old one; stored 0xFFFFFFFF with count 1 gives
      // -2, which is new.
      normalEnd(x);
      return;
    } else {
      w->heartbeatEpoch = count;
    }
  }
  if (v(lastSn) == 0) w->preemptiveAckPending = 0;
  if (statusOn()) {
    QEXLog_printf("%s:[%d,%u] reader oid 0x%x received %s for sn (%010d,%08u)-(%010d,%08u), epoch(%d) from writer "
                  "0x%x.%x.%x.%x\n",
                  RX, x.now.sec, x.now.frac, x.key.readerOid,
                  id == MIG_RTPS_HEARTBEAT ? "HB" : (id == MIG_RTPS_HEARTBEAT_BATCH ? "HB_BATCH" : "HB_SESSION"),
                  firstSn.high, firstSn.low, lastSn.high, lastSn.low, static_cast<int>(w->heartbeatEpoch),
                  x.key.remoteWriterGuid.prefix.hostId, x.key.remoteWriterGuid.prefix.appId,
                  x.key.remoteWriterGuid.prefix.instanceId, x.key.remoteWriterGuid.objectId);
  }
  if (w->statistics != nullptr) {
    w->statistics->first_available_sample_sequence_number = firstSn;
    w->statistics->last_available_sample_sequence_number = lastSn;
  }
  // Set once, from the first HEARTBEAT that gets this far; onGap compares the lead with it to end
  // the preemptive acknowledgement.
  if (REDASequenceNumber_compare(w->firstHeartbeatLastSn, SN_UNKNOWN) == 0) w->firstHeartbeatLastSn = lastSn;
  // Places the start of reception relative to the writer's last number, once. Example for a
  // negative mode: last 100 and offset 10 give base 90 and lead 91, so 91 to 100 are still wanted;
  // last 5 gives base 0 and lead 1. A positive mode adds the offset, so lead 111 skips ten samples
  // yet to come.
  if (w->snOffsetMode != 0) {
    int64_t base = 0;
    if (w->snOffsetMode > 0) {
      base = v(lastSn) + v(w->snOffset);
    } else if (v(lastSn) > v(w->snOffset)) {
      base = v(lastSn) - v(w->snOffset);
    }
    // The window is only ever moved forward here. highestDeliveredSn follows the base, because the
    // reserved count is taken from the lead up to it.
    if (base + 1 > v(w->dataReceived.lead)) {
      w->highestDeliveredSn = sn(base);
      REDASequenceNumber lead = sn(base + 1);
      COMMENDBitmap_reset(&w->dataReceived, &lead, x.r->receiveWindowSize);
    }
    w->snOffsetMode = 0;
  }
  // highestSn never goes down here, so a HEARTBEAT with a smaller last number cannot make
  // announced samples look unannounced.
  if (v(lastSn) > v(w->highestSn)) w->highestSn = lastSn;
  // Remembered now because the flag is set further down, while the loss and commit decisions
  // depend on the old value.
  const bool first = !w->firstHeartbeatReceived;
  // The writer no longer has the numbers from the lead to firstSn - 1, so waiting for them would
  // block the window for good. Example: lead 5 and firstSn 9 give a span of 4. A span that does
  // not fit in 32 bits is reported as -1.
  if (v(firstSn) > v(w->dataReceived.lead)) {
    int64_t lost = w->_batchEnabled ? v(firstVirtual) - v(w->virtualLeadSn) : v(firstSn) - v(w->dataReceived.lead);
    int32_t lostCount = (lost >> 32) == 0 ? static_cast<int32_t>(lost) : -1;
    COMMENDBitmap_shift(&w->dataReceived, &firstSn);
    if (w->_batchEnabled) {
      removeBatchInfoToLead(w);
      w->virtualLeadSn = firstVirtual;
    }
    // On the first HEARTBEAT the skipped numbers are not reported as lost; the listener gets only
    // the commit below, with the starting lead.
    if (!first) {
      int32_t reserved = reservedCountOf(w);
      if (!release(x)) return;
      w->sampleListener->onLostData(w->sampleListener, &w->dataReceived.lead, reserved, &x.now, lostCount,
                                    storageOf(x), x.worker);
    }
    // Samples that arrived early may now join up with the new lead. Example: firstSn 9 with 9 and
    // 10 already received moves the lead to 11, and the commit below reports that, since
    // onLostData was told 9.
    advance(&w->dataReceived);
    if (w->_batchEnabled) {
      removeBatchInfoToLead(w);
      if (v(firstVirtual) > v(w->virtualLeadSn)) w->virtualLeadSn = firstVirtual;
    }
    if (first || v(w->dataReceived.lead) > v(firstSn)) {
      w->sampleListener->onCommitData(w->sampleListener, &w->dataReceived.lead, -1, &x.now, storageOf(x), x.worker);
    }
  } else if (w->_batchEnabled && v(firstVirtual) > v(w->virtualLeadSn)) {
    w->virtualLeadSn = firstVirtual;
  }
  // Done after highestSn has taken in this HEARTBEAT, so the activity listener sees the announced
  // range. The flag limits the call to once.
  if (first) {
    w->activityListener->onFirstHeartbeat(w->activityListener, x.wro->activityListenerStorage, &w->highestSn,
                                          x.worker);
    w->firstHeartbeatReceived = 1;
  }
  advance(&w->dataReceived);
  commitStatistics(w);
  removeBatchInfoToLead(w);
  // A final HEARTBEAT with nothing missing needs no answer. A final one with samples missing still
  // goes on to draw a NACK, and one that is not final goes on in either case.
  if (x.wro->treatHeartbeatsAsFinal || (x.ctx->submessageFlags & 0x02)) {
    if (v(w->dataReceived.lead) > v(w->highestSn)) {
      normalEnd(x);
      return;
    }
  }
  const bool requests = !x.wro->treatHeartbeatsAsFinal && !(x.ctx->submessageFlags & 0x02);
  const bool newlyRequested = requests && !(w->flags & COMMEND_SRR_FLAG_REPLY_REQUESTED);
  if (newlyRequested) w->flags |= COMMEND_SRR_FLAG_REPLY_REQUESTED;
  if (w->flags & COMMEND_SRR_FLAG_REPLY_EVENT_PENDING) {
    // The pending event answers at the latest. A writer that asks again while the answer to its
    // earlier request is still owed gets it now, for both, once that request's shortest response
    // delay has passed.
    if (newlyRequested) {
      // A first request that meets an event already pending gets its own shortest delay, counted
      // from now. Example: with replyMinDelay 0.010 s and a request at 10.030 s, no early answer
      // goes out before 10.040 s.
      w->replyNotBefore = addPeriod(x.now, w->replyMinDelay);
    } else if (requests) {
      answerWithinResponseWindow(x);
    }
    normalEnd(x);
    return;
  }
  QEXNtpTime nextResponseTime{}, snooze{};
  // True means that the reply is to wait for an event at nextResponseTime; false falls through to
  // the immediate reply.
  if (w->activityListener->onStateRequest(w->activityListener, &nextResponseTime, &snooze, &x.now,
                                          x.wro->activityListenerStorage, x.worker)) {
    // The event gets the weak reference found at the start of the listener storage. The rest of
    // its storage is zeroed, so no stack bytes go along.
    QEXEventGeneratorListenerStorage storage;
    std::memset(&storage, 0, sizeof storage);
    std::memcpy(&storage, x.listenerStorage, sizeof(REDAWeakReference));
    QEXEventGenerator *events = x.me->facade->eventGenerator;
    if (!events->postEvent(events, &nextResponseTime, &snooze, &x.me->ackOnceEventListener.base, &storage, 0)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ADD_FAILURE_s, "event");
      return;
    }
    // Set only once the event is posted. If it were set after a failure, later HEARTBEATs would
    // wait for an event that does not exist.
    w->flags |= COMMEND_SRR_FLAG_REPLY_EVENT_PENDING;
    // The delay is kept as a length of time so that a later request can apply it afresh. An
    // infinite time stays infinite, since subtracting now would turn it into a finite one.
    w->replyMinDelay = nextResponseTime.sec == QEX_NTP_TIME_SEC_MAX ? QEX_EVENT_TIME_INFINITE
                                                                    : QEXNtpTime_subtract(nextResponseTime, x.now);
    w->replyNotBefore = nextResponseTime;
    normalEnd(x);
    return;
  }
  replyNow(x, firstSn);
}

void onHeartbeatFrag(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  REDASequenceNumber writerSn{};
  if (!readSn(x, 0, &writerSn, "sample sequence number")) return;
  COMMENDFragmentedSampleTable *table = x.wro->fragmentedSampleTable;
  if (table == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_ANY_FAILURE_s, "support fragments. HB_FRAG dropped.");
    giveUpSample(x, writerSn);
    return;
  }
  uint32_t lastFragment = 0;
  if (!readU32(x, 8, &lastFragment, "last fragment sequence number")) return;
  MIGRtpsBitmap missing;
  MIGRtpsBitmap_reset(&missing, &SN_ZERO, 0);
  // A last fragment of 0 announces nothing and must be caught here, because lastFragment - 1 below
  // would wrap to the largest unsigned value.
  if (!COMMENDFragmentedSampleTable_getBitmap(table, &writerSn, &missing) || lastFragment == 0) {
    normalEnd(x);
    return;
  }
  // The table numbers fragments from 0: the writer announced indexes 0 .. lastFragment - 1.
  REDASequenceNumber lastIndex{0, lastFragment - 1};
  // Asks for no more than the writer has announced. Example: lastFragment 4 limits the set to
  // indexes 0 to 3, even if later fragments are missing too. A 1 in this bitmap means missing, the
  // opposite of the receive window.
  MIGRtpsBitmap_truncate(&missing, &lastIndex);
  if (MIGRtpsBitmap_getSetBitCount(&missing, 1) == 0) {
    normalEnd(x);
    return;
  }
  statusLine(x, "sends NACK_FRAG for", writerSn);
  // This reply neither checks nor updates lastNackTime, so it is not subject to the HEARTBEAT
  // suppression.
  if (!beginReply(x.me, x.r, w, x.wro->transportPriority, RX, x.worker) ||
      !addNackFrag(x.me, x.r, x.wro->legacyNackFragNumbering, &x.key, writerSn, &missing, RX, x.worker) ||
      !finishReply(x.me, RX, x.worker)) {
    return;
  }
  normalEnd(x);
}

void onHeartbeatVirtual(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  // The epoch is the last four bytes of the body and the writer list is everything before it, so a
  // shorter body would give the list a negative length.
  if (x.length < 4) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &LOG_DESERIALIZATION_s, "HB virtual epoch");
    return;
  }
  MIGRtpsWriterInfoList list;
  std::memset(static_cast<void *>(&list), 0, sizeof list);
  MIGRtpsGuid writerGuid{x.ctx->sourceGuidPrefix, x.key.remoteWriterGuid.objectId};
  if (!MIGRtpsWriterInfoList_initFromBuffer(&list, const_cast<char *>(x.body), x.length - 4, x.ctx->submessageFlags,
                                            &writerGuid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_s, "error initializing MIGRtpsWriterInfoList");
    return;
  }
  uint32_t count = 0;
  if (!readU32(x, x.length - 4, &count, "HB virtual epoch")) return;
  // The virtual epoch is counted apart from the ordinary one, with the same wrapping comparison.
  // It is checked after the list has been parsed, so a malformed submessage does not use up an
  // epoch.
  if (w->acceptNextVirtualEpoch) {
    w->acceptNextVirtualEpoch = 0;
    w->virtualHeartbeatEpoch = count;
  } else if (static_cast<int32_t>(w->virtualHeartbeatEpoch - count) >= 0) {
    normalEnd(x);
    return;
  } else {
    w->virtualHeartbeatEpoch = count;
  }
  // The callback is optional. Without it the epoch has still moved on and the submessage ends
  // normally.
  if (w->sampleListener->onHbVirtual != nullptr) {
    w->sampleListener->onHbVirtual(w->sampleListener, &list, &x.now, storageOf(x), x.worker);
  }
  normalEnd(x);
}

void onAppAckConf(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  MIGRtpsAppAck confirmation;
  std::memset(static_cast<void *>(&confirmation), 0, sizeof confirmation);
  char *position = const_cast<char *>(x.body);
  // Unlike onHbVirtual, a missing callback is an error here, handled like a body that cannot be
  // parsed or a callback that returns false: it is logged and normalEnd is not called.
  if (!MIGRtpsAppAck_setConfFromBuffer(&confirmation, &position, x.length, x.ctx->submessageFlags) ||
      w->sampleListener->onAppAckConf == nullptr ||
      !w->sampleListener->onAppAckConf(w->sampleListener, storageOf(x), &confirmation, &x.now, x.worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_FAILURE_s, "on application acknowledgment conf received");
    return;
  }
  normalEnd(x);
}

}  // namespace commend_srr
