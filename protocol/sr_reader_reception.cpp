// Reception of the reliable reader service: the entry point of every submessage of a matched
// writer, the loss emulation, and the samples: DATA (with its session and batch forms) and
// DATA_FRAG runs reassembled in the writer's fragment table, handed over as soon as they arrive
// inside the window, also out of order.
#include <cstring>

#include "platform/time_utility.h"
#include "protocol/be_reader_service.h"
#include "protocol/sr_reader_reception.h"
#include "rtps/message_format.h"

using namespace commend_srr;

// ---------------------------------------------------------------------------------------------
// Loss emulation

int COMMENDLocalReader_emulateLoss(const COMMENDLocalReaderRW *reader, QEXNtpTime *lossTestStartTime,
                                   const QEXNtpTime *now, const REDASequenceNumber *snIn) {
  // Three fields are packed here: bits 0-7 hold a drop percentage, bits 8-15 a duration in seconds
  // and bits 16-31 the highest sequence number affected. For example, 0x0064051E means 30 percent,
  // 5 seconds and number 100. The unsigned cast keeps the shift for the top field from extending a
  // sign bit. A zero in any field turns the emulation off.
  const uint32_t settings = static_cast<uint32_t>(reader->lossSettings);
  const uint32_t percentage = settings & 0xFFu;
  const uint32_t duration = (settings >> 8) & 0xFFu;
  const uint32_t highest = settings >> 16;
  if (settings == 0 || percentage == 0 || duration == 0 || highest == 0) {
    return 0;
  }
  // A duration of 0xFF means no time limit. Otherwise the caller keeps the start time, where zero
  // means not begun: the first call to reach this point stores the current time there, and later
  // calls measure from it.
  if (duration != 0xFF) {
    QEXNtpTime &start = *lossTestStartTime;
    if (isZeroTime(start)) {
      start = *now;
    }
    int32_t elapsed = 0;
    // A start at the maximum second leaves elapsed at 0, so the period never runs out.
    if (start.sec != QEX_NTP_TIME_SEC_MAX) {
      // Subtracting as unsigned wraps instead of overflowing. The result is in whole seconds, with
      // one borrowed when the fraction of now is the smaller: from second 10 to second 15 that
      // gives 5 - 1 = 4, so a 5 second period is still running.
      elapsed = static_cast<int32_t>(static_cast<uint32_t>(now->sec) - static_cast<uint32_t>(start.sec)) -
                (now->frac < start.frac ? 1 : 0);
    }
    if (elapsed >= static_cast<int32_t>(duration)) {
      return 0;
    }
  }
  // 0xFFFF means no upper limit. The comparison uses the low word of the sequence number alone.
  if (highest != 0xFFFF && snIn->low > highest) {
    return 0;
  }
  // At 100 or above, each sample that got this far is dropped. Below that, the random mode keeps a
  // sample when the number drawn exceeds the percentage, while the other mode is repeatable: 25
  // gives 100 / 25 = 4, which drops the numbers whose low word is 4, 8, 12 and so on.
  if (percentage < 100) {
    if (reader->lossModeR) {
      if (QEXOsapiUtility_getRandomInRange(0, 100) > static_cast<int32_t>(percentage)) return 0;
    } else if (snIn->low % (100 / percentage) != 0) {
      return 0;
    }
  }
  return 1;
}

// The settings belong to the reader but the start time belongs to the remote writer, so the
// emulation period runs separately for each matched writer.
int COMMENDSrReaderService_emulateLoss(const COMMENDSrReaderServiceReaderRW *readerRW,
                                       COMMENDSrReaderServiceRemoteWriterRW *remoteWriterRW, const QEXNtpTime *now,
                                       const REDASequenceNumber *sn) {
  return COMMENDLocalReader_emulateLoss(&readerRW->common, &remoteWriterRW->lossTestStartTime, now, sn);
}

// ---------------------------------------------------------------------------------------------
// Reception

namespace commend_srr {

// Lets the publish/subscribe service take its own records: the freeze of both areas goes.
bool release(Reception &x) {
  // Handlers release before calling a listener and normalEnd may ask again in the same submessage,
  // so a repeated call must succeed without unfreezing twice.
  if (x.released) return true;
  if (!REDACursor_unfreezeReadWriteArea(x.readers)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &LOG_UNFREEZE_s, READER);
    return false;
  }
  if (!REDACursor_unfreezeReadWriteArea(x.writers)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &LOG_UNFREEZE_s, REMOTE_WRITER);
    return false;
  }
  // Set only once both areas are unfrozen. On a false result the callers return without calling
  // the listener.
  x.released = true;
  return true;
}

// Common ending of the handlers. A pending activity report needs the records released first, and
// if that fails the clean-up of the fragment table is skipped as well.
void normalEnd(Reception &x) {
  if (x.reportActive) {
    if (!release(x)) return;
    x.w->activityListener->onRemoteWriterActive(x.w->activityListener, x.wro->activityListenerStorage, x.worker);
  }
  // The window has already passed the numbers below the lead, so their partial samples can no
  // longer be delivered. This runs last so that it sees the lead after the handler has moved it.
  if (x.wro->fragmentedSampleTable != nullptr) {
    COMMENDFragmentedSampleTable_removeSamplesBelow(x.wro->fragmentedSampleTable, &x.w->dataReceived.lead);
  }
}

// The offset counts from the start of the body, which begins after the writer entity id. On false
// the handlers return at once, without normalEnd.
bool readSn(Reception &x, int32_t offset, REDASequenceNumber *out, const char *what) {
  return COMMENDBeReaderService_readSn(out, x.body, x.length, offset, x.swap, &LOG_DESERIALIZATION_s, SUB, RX, what) !=
         0;
}

bool readU32(Reception &x, int32_t offset, uint32_t *out, const char *what) {
  return COMMENDBeReaderService_readU32(out, x.body, x.length, offset, x.swap, &LOG_DESERIALIZATION_s, SUB, RX, what) !=
         0;
}

void statusLine(Reception &x, const char *what, const REDASequenceNumber &s) {
  if (statusOn()) {
    QEXLog_printf("%s:[%d,%u] reader oid 0x%x %s sn (%010d,%08u) from writer 0x%x.%x.%x.%x\n", RX, x.now.sec,
                  x.now.frac, x.key.readerOid, what, s.high, s.low, x.key.remoteWriterGuid.prefix.hostId,
                  x.key.remoteWriterGuid.prefix.appId, x.key.remoteWriterGuid.prefix.instanceId,
                  x.key.remoteWriterGuid.objectId);
  }
}


}  // namespace commend_srr

namespace {

// The writer's GUID as the key-hash octets of a received sample: each word big-endian.
MIGRtpsKeyHash writerKeyHash(const Reception &x) {
  MIGRtpsKeyHash h{};
  const uint32_t words[4] = {x.ctx->sourceGuidPrefix.hostId, x.ctx->sourceGuidPrefix.appId,
                             x.ctx->sourceGuidPrefix.instanceId, x.key.remoteWriterGuid.objectId};
  // Shifting makes the octet order independent of the host: word 0x01020304 becomes 1, 2, 3, 4.
  // Word i fills octets 4i to 4i + 3, so the four words fill 16 octets.
  for (int i = 0; i < 4; ++i) {
    h.value[4 * i] = static_cast<unsigned char>(words[i] >> 24);
    h.value[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
    h.value[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
    h.value[4 * i + 3] = static_cast<unsigned char>(words[i]);
  }
  h.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  return h;
}

// Hands a sample to the listener with a CDR stream over its inline QoS.
void markTime(Reception &x, QEXNtpTime COMMENDWorkerStat::*field) {
  // The field is a pointer to member, so one helper stamps whichever time the caller names. With
  // timings off the clock is not read.
  if (x.timing != nullptr) {
    QEXClock *clock = x.me->facade->internalClock;
    clock->getTime(clock, &(x.timing->*field));
  }
}

// The result decides the fate of the sample in the window: on nonzero the callers advance the
// window, on zero they clear the sample's bit again. They must call release first.
int deliver(Reception &x, MIGGeneratorSample *sample, const REDASequenceNumber &nextRelSn, int32_t reservedCount) {
  markTime(x, &COMMENDWorkerStat::timeHandedOff);
  QEXCdrStream stream;
  COMMENDBeReaderService_setInlineQosStream(sample, &stream, x.ctx);
  // The callers have not advanced the window yet, so the listener sees the lead as it was before
  // this sample, while nextRelSn already takes the sample into account.
  int taken = x.w->sampleListener->onNewData(x.w->sampleListener, &x.w->dataReceived.lead, &nextRelSn, sample,
                                             reservedCount, &x.now, storageOf(x), x.worker);
  // The stream is a local of this function, so the sample must not keep a pointer to it after the
  // return.
  sample->inlineQosStream = nullptr;
  return taken;
}


}  // namespace

namespace commend_srr {

// The window restarts at 1 once, when the writer turns out to send batches.
void resetForBatches(COMMENDSrReaderServiceRemoteWriterRW *w, const COMMENDSrReaderServiceReaderRW *r) {
  // Set on each call, ahead of the guard, while the reset below runs once per remote writer.
  // Running it again would forget which samples were already received and let them be delivered
  // twice.
  w->_batchEnabled = 1;
  if (w->batchResetDone) return;
  w->snOffsetMode = 0;
  w->snOffset = SN_ZERO;
  w->highestDeliveredSn = SN_ZERO;
  const REDASequenceNumber one{0, 1};
  COMMENDBitmap_reset(&w->dataReceived, &one, r->receiveWindowSize);
  w->batchResetDone = 1;
}

// Without reassembly a fragmented sample is given up: reported lost (so that acknowledging it is
// not taken for a delivery) and the window moves past it.
void giveUpSample(Reception &x, const REDASequenceNumber &writerSn) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  // A copy is needed because advance changes the lead in place. If the lead is 5 and sample 7 is
  // given up, its bit is set but the lead stays at 5, so nothing is reported yet. The report
  // follows only when the lead really moves.
  const REDASequenceNumber before = w->dataReceived.lead;
  if (COMMENDBitmap_setBit(&w->dataReceived, &writerSn, 1)) advance(&w->dataReceived);
  if (v(w->dataReceived.lead) > v(before)) {
    int32_t reserved = zeroCountTo(&w->dataReceived, w->highestDeliveredSn);
    if (!release(x)) return;
    w->sampleListener->onLostData(w->sampleListener, &w->dataReceived.lead, reserved, &x.now, 1, storageOf(x),
                                  x.worker);
    w->sampleListener->onCommitData(w->sampleListener, &w->dataReceived.lead, reserved, &x.now, storageOf(x),
                                    x.worker);
    commitStatistics(w);
  }
  normalEnd(x);
}

// Handles DATA, DATA_SESSION and DATA_BATCH alike. The sample's bit is set before the listener is
// called and cleared again if the listener refuses, so a refused sample stays missing in the
// window.
void onData(Reception &x) {
  const int id = x.ctx->submessageId;
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  REDASequenceNumber writerSn{};
  if (!readSn(x, 0, &writerSn, "sample sequence number")) return;
  // Tested before any state is updated, so a dropped sample leaves highestSn as it was, as if it
  // had never arrived.
  if (COMMENDSrReaderService_emulateLoss(x.r, w, &x.now, &writerSn)) {
    statusLine(x, "[TEST] dropped DATA of", writerSn);
    normalEnd(x);
    return;
  }
  // Plain DATA has no virtual number of its own and uses the writer's, as a batch of one. The
  // variable fixed is the size of the leading fields: 8 octets for DATA, 16 with the virtual
  // number, 24 with the batch offset and count. It later tells locateDataParts where these fields
  // end.
  REDASequenceNumber virtualSn = writerSn;
  uint32_t batchOffset = 0, batchCount = 1;
  int32_t fixed = 8;
  if (id == MIG_RTPS_DATA_SESSION || id == MIG_RTPS_DATA_BATCH) {
    if (!readSn(x, 8, &virtualSn, "sample virtual sequence number")) return;
    fixed = 16;
  }
  if (id == MIG_RTPS_DATA_BATCH) {
    if (!readU32(x, 16, &batchOffset, "batch sequence number offset")) return;
    if (!readU32(x, 20, &batchCount, "batch sample count")) return;
    fixed = 24;
    // Must come before the lead is compared and the bitmap is tested, because it can move the
    // window back to 1.
    resetForBatches(w, x.r);
    // A batch that sits exactly at the lead tells which virtual number the window now starts from.
    // Later batches are checked against it and their missing samples counted from it.
    if (REDASequenceNumber_compare(writerSn, w->dataReceived.lead) == 0) w->virtualLeadSn = virtualSn;
  }
  // Updated even for samples that turn out to be duplicates or outside the window, since it
  // records what the writer has sent, not what was accepted.
  if (v(writerSn) > v(w->highestSn)) w->highestSn = writerSn;
  if (w->statistics != nullptr) w->statistics->last_available_sample_sequence_number = w->highestSn;
  if (w->preemptiveAckPending && v(writerSn) > v(w->firstHeartbeatLastSn)) w->preemptiveAckPending = 0;
  int bit = 0;
  // The lookup fails for a number outside the window. Below the lead it is a repeat and is counted
  // as a duplicate. Above the window it is dropped without a mark, so it still counts as missing
  // when the window gets there.
  if (!COMMENDBitmap_getBit(&w->dataReceived, &bit, &writerSn)) {
    if (v(writerSn) < v(w->dataReceived.lead)) {
      statusLine(x, "received old out-of-range DATA of", writerSn);
      SRR_COUNT(x.r, w, duplicate_sample_count, 1);
      SRR_COUNT(x.r, w, duplicate_sample_bytes, static_cast<uint64_t>(x.size));
    } else {
      statusLine(x, "received new out-of-range DATA of", writerSn);
    }
    normalEnd(x);
    return;
  }
  if (bit) {
    statusLine(x, "received old DATA of", writerSn);
    SRR_COUNT(x.r, w, duplicate_sample_count, 1);
    SRR_COUNT(x.r, w, duplicate_sample_bytes, static_cast<uint64_t>(x.size));
    normalEnd(x);
    return;
  }
  if (id == MIG_RTPS_DATA_BATCH && v(virtualSn) < v(w->virtualLeadSn)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_FAILURE_s,
                "received first sample sequence number that goes backwards");
    return;
  }
  statusLine(x, id == MIG_RTPS_DATA ? "received DATA of" : (id == MIG_RTPS_DATA_BATCH ? "received DATA_BATCH of"
                                                                                      : "received DATA_SESSION of"),
             writerSn);
  SRR_COUNT(x.r, w, received_sample_count, 1);
  SRR_COUNT(x.r, w, received_sample_bytes, static_cast<uint64_t>(x.size));
  // In this mode the sample is counted as received but neither marked nor delivered.
  if (w->snOffsetMode != 0) {
    normalEnd(x);
    return;
  }
  COMMENDBeReaderServiceDataParts parts;
  if (!COMMENDBeReaderService_locateDataParts(&parts, x.ctx, fixed, id == MIG_RTPS_DATA_BATCH, SUB, RX)) return;
  MIGGeneratorSample sample;
  COMMENDBeReaderService_setDataSample(&sample, x.ctx, &writerSn, &virtualSn, static_cast<int32_t>(batchOffset),
                                       static_cast<int32_t>(batchCount), &parts);
  sample.keyHash = writerKeyHash(x);
  // -1 marks a sample below the highest one delivered, that is, one filling an earlier gap. For
  // such a sample highestDeliveredSn must not move back, which is why the value is tested again
  // after delivery.
  int32_t reservedCount = -1;
  if (v(writerSn) > v(w->highestDeliveredSn)) {
    // With batches one writer number stands for several samples, so the missing ones are counted
    // in virtual numbers. A batch of 10 passes 9 as the distance to its last sample and 10 as its
    // count. Either count is taken while the sample's own bit is still 0.
    if (w->_batchEnabled) {
      COMMENDSrReaderServiceBatchInfo current{writerSn, virtualSn, static_cast<int32_t>(batchCount) - 1,
                                              static_cast<int32_t>(batchCount)};
      reservedCount = COMMENDSrReaderService_getVirtualReservedCount(w, &w->virtualLeadSn, &current);
    } else {
      reservedCount = zeroCountTo(&w->dataReceived, writerSn);
    }
  }
  COMMENDBitmap_setBit(&w->dataReceived, &writerSn, 1);
  // The first number still missing, with this sample counted as received. With lead 5 and 6
  // already there, the arrival of 5 gives 7. Zero is passed when the window has no missing number.
  REDASequenceNumber nextRelSn = SN_ZERO;
  if (!COMMENDBitmap_getFirstBit(&w->dataReceived, &nextRelSn, 0)) nextRelSn = SN_ZERO;
  const REDASequenceNumber leadBefore = w->dataReceived.lead;
  if (!release(x)) return;
  if (deliver(x, &sample, nextRelSn, reservedCount)) {
    // The listener has just been given a sample from this writer, so normalEnd need not report the
    // activity separately.
    x.reportActive = false;
    if (reservedCount != -1) w->highestDeliveredSn = writerSn;
    if (w->_batchEnabled && !COMMENDSrReaderService_assertBatchInfo(w, &writerSn, &virtualSn,
                                                                    static_cast<int32_t>(batchCount) - 1)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ASSERT_FAILURE_s, "batch info");
      return;
    }
    if (statusOn()) {
      QEXLog_printf("%s:\t accepted sn(%010d,%08u), dataRcvd.lead(%d,%u), nextRelSn(%d,%u), reservedCount(%d)\n", RX,
                    writerSn.high, writerSn.low, leadBefore.high, leadBefore.low, nextRelSn.high, nextRelSn.low,
                    reservedCount);
    }
    // The lead moves only after the listener has accepted. Doing it earlier would make a refusal
    // impossible to undo, because the number would already have left the window. Batch records are
    // then trimmed to the new lead.
    advance(&w->dataReceived);
    removeBatchInfoToLead(w);
    commitStatistics(w);
  } else {
    if (statusOn()) {
      QEXLog_printf("%s:\t rejected sn(%010d,%08u), dataRcvd.lead(%d,%u), nextRelSn(%d,%u), reservedCount(%d)\n", RX,
                    writerSn.high, writerSn.low, leadBefore.high, leadBefore.low, nextRelSn.high, nextRelSn.low,
                    reservedCount);
    }
    // The lead has not moved, so clearing the bit restores the window and a repeat of the sample
    // will be treated as new.
    COMMENDBitmap_setBit(&w->dataReceived, &writerSn, 0);
    SRR_COUNT(x.r, w, rejected_sample_count, 1);
  }
  normalEnd(x);
}

// Collects fragments until the whole sample can be built, then delivers it much as onData does.
// The window bit stays 0 while fragments are missing, so further fragments of the same number keep
// passing the check below.
void onDataFrag(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  COMMENDFragmentedSampleTable *table = x.wro->fragmentedSampleTable;
  REDASequenceNumber writerSn{};
  if (!readSn(x, 0, &writerSn, "sample sequence number")) return;
  // Unlike in onData, this comes before the loss emulation, so a dropped fragment still raises
  // highestSn.
  if (v(writerSn) > v(w->highestSn)) w->highestSn = writerSn;
  if (COMMENDSrReaderService_emulateLoss(x.r, w, &x.now, &writerSn)) {
    statusLine(x, "[TEST] dropped DATA_FRAG of", writerSn);
    normalEnd(x);
    return;
  }
  int bit = 0;
  // Fragments are ignored when the number is outside the window or already received, when a
  // batching writer has not yet sent its first heartbeat, or while snOffsetMode is set.
  if (!COMMENDBitmap_getBit(&w->dataReceived, &bit, &writerSn) || bit ||
      (w->_batchEnabled && !w->firstHeartbeatReceived) || w->snOffsetMode != 0) {
    normalEnd(x);
    return;
  }
  if (table == nullptr) {
    // Without reassembly the sample is given up: reported lost, so the reader does not take the
    // acknowledgement of a sample it never had for a delivery.
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_ANY_FAILURE_s, "support fragments. Message dropped.");
    giveUpSample(x, writerSn);
    return;
  }
  // The geometry as the interpreter checked it: fragment size and starting number are not 0 and
  // every fragment of the submessage starts inside the sample.
  const MIGInterpreterFragmentGeometry g = x.ctx->fragment;
  if (!COMMENDFragmentedSampleTable_checkSizes(table, g.sampleSize, g.fragmentSize, g.fragmentCount,
                                               g.startingNumber)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_ANY_s,
                "DATA_FRAG deserialized sizes are inconsistent. Dropping fragment...");
    return;
  }
  // With this setting the timestamp counts only on a submessage that starts at fragment 1. It is
  // cleared on later ones, so addFragments receives null for them.
  if (x.r->common.timestampFirstFragOnly && g.startingNumber > 1) {
    x.ctx->haveTimestamp = 0;
    x.ctx->timestamp = QEXNtpTime{0, 0};
  }
  // An incomplete sample leads to no onNewData call, so normalEnd reports the writer's activity
  // instead. The flag is cleared again once the complete sample has been offered.
  x.reportActive = true;
  COMMENDBeReaderServiceFragmentRun run;
  if (!COMMENDBeReaderService_locateFragmentRun(&run, x.ctx, SUB, RX)) return;
  int32_t reason = 0;
  if (!COMMENDFragmentedSampleTable_assertSample(table, &writerSn, static_cast<int32_t>(g.sampleSize), g.fragmentSize,
                                                 run.inlineQos.pointer != nullptr ? &run.inlineQos : nullptr,
                                                 &reason)) {
    // Running out of buffers is an expected condition and is logged at status level only. The bit
    // was not set, so the sample is still missing and can be sent again.
    if (reason == COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES) {
      COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, RX, &QEX_LOG_GET_FAILURE_s,
                  "buffers for data sample. Dropping fragment and relying on on reliability protocol to recover.");
    } else {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ASSERT_FAILURE_s, "data sample");
    }
    return;
  }
  if (!COMMENDFragmentedSampleTable_addFragments(table, &writerSn, static_cast<int32_t>(g.startingNumber),
                                                 g.fragmentCount, &run.fragments,
                                                 x.ctx->haveTimestamp ? &x.ctx->timestamp : nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_FAILURE_s, "add fragments");
    return;
  }
  if (statusOn()) {
    QEXLog_printf("%s:[%d,%u] reader oid 0x%x received fragments %d-%d for sn (%010d,%08u)\n", RX, x.now.sec,
                  x.now.frac, x.key.readerOid, static_cast<int>(g.startingNumber),
                  static_cast<int>(run.lastFragmentNumber), writerSn.high, writerSn.low);
  }
  MIGGeneratorSample sample;
  // Until the table can yield the sample, the handler ends here and the fragments stay in the
  // table for the next submessage.
  if (!COMMENDBeReaderService_setReassembledSample(&sample, table, &writerSn, x.ctx,
                                                   x.rro->common.use43LargeDataFormat)) {
    normalEnd(x);
    return;
  }
  sample.keyHash = writerKeyHash(x);
  int32_t reservedCount = v(writerSn) > v(w->highestDeliveredSn) ? zeroCountTo(&w->dataReceived, writerSn) : -1;
  COMMENDBitmap_setBit(&w->dataReceived, &writerSn, 1);
  // A completed fragmented sample passes the number below the first missing one.
  REDASequenceNumber nextRelSn = sn(v(firstMissing(&w->dataReceived)) - 1);
  if (!release(x)) return;
  if (deliver(x, &sample, nextRelSn, reservedCount)) {
    if (statusOn()) {
      QEXLog_printf("%s:\t reader oid 0x%x fully received sn (%010d,%08u)\n", RX, x.key.readerOid, writerSn.high,
                    writerSn.low);
    }
    if (reservedCount != -1) w->highestDeliveredSn = writerSn;
    advance(&w->dataReceived);
    commitStatistics(w);
  } else {
    COMMENDBitmap_setBit(&w->dataReceived, &writerSn, 0);
    SRR_COUNT(x.r, w, rejected_sample_count, 1);
  }
  // Done after deliver because the sample was built from this table entry. A refused sample is
  // removed too, so all its fragments have to arrive again.
  COMMENDFragmentedSampleTable_removeSample(table, &writerSn);
  x.reportActive = false;
  normalEnd(x);
}

}  // namespace commend_srr

int COMMENDSrReaderService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                        const QEXNtpTime * /*receiveInfo*/, void *storage, REDAWorker *worker) {
  COMMEND_precondition(SUB, RX,
                       listener == ((void *)0) || storage == ((void *)0) || context == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  // Zero initialisation matters: finish tests the reader cursor for null, and released and
  // reportActive must start as false.
  Reception x{};
  x.me = static_cast<COMMENDSrReaderService *>(listener->listenerData);
  x.ctx = context;
  x.worker = worker;
  x.listenerStorage = storage;
  if (!COMMENDBeReaderService_getReceiveTiming(&x.timing, x.me->facade, SUB, RX, worker)) return 0;
  markTime(x, &COMMENDWorkerStat::timeReceiveEntered);
  x.writers = startCursor(x.me->remoteWriterReceiveCursorPerWorker, worker, RX, REMOTE_WRITER, false);
  if (x.writers == nullptr) return 0;
  // Shared exit once the writer cursor exists. The reader cursor is started later, so it may still
  // be null here.
  auto finish = [&]() {
    if (x.readers != nullptr) REDACursor_finish(x.readers);
    REDACursor_finish(x.writers);
    markTime(x, &COMMENDWorkerStat::timeReceivedExited);
    return 0;
  };
  COMMENDBeReaderServiceReceivedWriter found;
  if (!COMMENDBeReaderService_gotoReceivedWriter(&found, x.writers, storage, REMOTE_WRITER, SUB, RX)) return finish();
  const auto *key = static_cast<const COMMENDSrReaderServiceRemoteWriterKey *>(found.key);
  // The constness is removed because this record is also handed to the listeners as their untyped
  // storage, through storageOf.
  x.wro = const_cast<COMMENDSrReaderServiceRemoteWriterRO *>(
      static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(found.readOnlyArea));
  x.w = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(found.readWriteArea);
  x.key = *key;
  if (x.w->sampleListener == nullptr || x.w->activityListener == nullptr) {
    return finish();
  }
  QEXClock *clock = x.me->facade->internalClock;
  if (clock == nullptr || !clock->getTime(clock, &x.now)) x.now = QEXNtpTime{0, 0};
  // The writer's vendor decides whether the extension acknowledgement kinds may be sent to it.
  x.w->vendorId = context->sourceVendorId;
  x.w->heardFrom = 1;
  // The flag turns the first submessage from an inactive writer into one activity report. Later
  // submessages find it set and leave reportActive false, unless a handler raises it.
  if (!(x.w->flags & COMMEND_SRR_FLAG_ACTIVE)) {
    x.w->flags |= COMMEND_SRR_FLAG_ACTIVE;
    x.reportActive = true;
  }
  x.readers = startCursor(x.me->readerReceiveCursorPerWorker, worker, RX, READER, false);
  if (x.readers == nullptr) return finish();
  // The reader is found through the object id in the writer's key, so the writer record has to be
  // located first.
  if (!REDACursor_gotoKeyEqual(x.readers, nullptr, &x.key.readerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &COMMENDLog_GOTO_KEY_FAILURE_s, READER);
    return finish();
  }
  x.rro = static_cast<const COMMENDSrReaderServiceReaderRO *>(REDACursor_getReadOnlyArea(x.readers));
  x.r = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(x.readers, nullptr));
  if (x.rro == nullptr || x.r == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_GET_FAILURE_s, READER);
    return finish();
  }
  COMMENDBeReaderService_getSubmessageBody(context, &x.swap, &x.body, &x.length, &x.size);
  const int id = context->submessageId;
  // The extension submessages are read only from this system's own peers.
  const bool own = context->sourceVendorId == MIG_RTPS_OWN_VENDOR_ID;
  // Extension kinds from another vendor go straight to normalEnd. Their body is not read, but they
  // still count as a sign that the writer is active, as do unknown kinds.
  switch (id) {
    case MIG_RTPS_DATA:
      onData(x);
      break;
    case MIG_RTPS_DATA_SESSION:
    case MIG_RTPS_DATA_BATCH:
      own ? onData(x) : normalEnd(x);
      break;
    case MIG_RTPS_DATA_FRAG:
      onDataFrag(x);
      break;
    case MIG_RTPS_GAP:
      onGap(x);
      break;
    case MIG_RTPS_HEARTBEAT:
      onHeartbeat(x);
      break;
    case MIG_RTPS_HEARTBEAT_BATCH:
    case MIG_RTPS_HEARTBEAT_SESSION:
      own ? onHeartbeat(x) : normalEnd(x);
      break;
    case MIG_RTPS_HEARTBEAT_FRAG:
      onHeartbeatFrag(x);
      break;
    case MIG_RTPS_HEARTBEAT_VIRTUAL:
      own ? onHeartbeatVirtual(x) : normalEnd(x);
      break;
    case MIG_RTPS_APP_ACK_CONF:
      own ? onAppAckConf(x) : normalEnd(x);
      break;
    default:
      normalEnd(x);
      break;
  }
  return finish();
}
