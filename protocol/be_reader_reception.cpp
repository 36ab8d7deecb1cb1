// Reception of the best-effort reader service: every new sample of a matched writer is handed
// over at once; sequence numbers that were skipped are reported lost; GAPs move the last received
// number; fragmented samples are reassembled in the writer's fragment table; liveliness
// HEARTBEATs report the writer active. Nothing is ever sent back.
#include <cstdint>
#include <cstring>

#include "containers/worker_stat.h"
#include "protocol/be_reader_service.h"
#include "protocol/commend_log.h"
#include "protocol/service_cursor.h"
#include "rtps/message_format.h"
#include "rtps/primitives.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_BE_READER;
const char *const READER = COMMEND_BER_READER_TABLE_NAME;
const char *const REMOTE_WRITER = COMMEND_BER_REMOTE_WRITER_TABLE_NAME;
const char *const RX = "COMMENDBeReaderService_onSubmessage";
// Tested in onHeartbeat alone: a heartbeat without this bit is not a sign of life and ends there,
// after it may have switched batch mode on.
constexpr uint8_t LIVELINESS_FLAG = 0x04;
constexpr uint8_t INLINE_QOS_FLAG = 0x02;

constexpr uint32_t M = QEXLog_MODULE_COMMEND;
const QEXLogMessage LOG_DESERIALIZATION_s = {QEXLog_makeId(M, 12, 0x001), "deserialization error: %s\n"};
const QEXLogMessage LOG_SKIP_s = {QEXLog_makeId(M, 12, 0x002), "skip error: %s\n"};
const QEXLogMessage LOG_UNFREEZE_s = {QEXLog_makeId(M, 12, 0x003), "!unfreeze %s\n"};

using RemoteWriterKey = COMMENDBeReaderServiceRemoteWriterKey;

// Sequence numbers are compared and subtracted as signed 64-bit integers; comparing high and low
// separately would need a carry rule at each place.
inline int64_t v(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }
inline REDASequenceNumber sn(int64_t value) { return REDASequenceNumber_fromInt64(value); }
// Zero in lastSn or lastVirtualSn stands for "nothing received yet", so the handlers test it
// before they take the next number as expected.
inline bool isZero(const REDASequenceNumber &s) { return s.high == 0 && s.low == 0; }
// s + n in the 64-bit sequence-number space: numbers from a peer may lie at its ends, so the sum
// wraps instead of overflowing.
inline REDASequenceNumber plus(const REDASequenceNumber &s, uint64_t n) {
  // The addition runs on unsigned values, where wrapping is defined. onGap uses this to step back
  // by one: adding ~0 to 8 gives 7.
  return sn(static_cast<int64_t>(static_cast<uint64_t>(v(s)) + n));
}
inline REDASequenceNumber nextOf(const REDASequenceNumber &s) { return plus(s, 1); }

// The count of the numbers from b up to a (a - b): -1 (too many to count) when it does not fit in
// 31 bits; 0 when a lies below b, since nothing between them can have been lost.
int32_t countOf(const REDASequenceNumber &a, const REDASequenceNumber &b) {
  // The lower end b counts and the upper end a does not: a = 10 and b = 7 give 3, for 7, 8 and 9.
  // Callers pass the arriving number as a and the expected one as b.
  if (v(a) <= v(b)) return 0;
  // Subtracting as unsigned keeps the distance right even when a is near the top and b near the
  // bottom of the signed range, where a signed difference would overflow.
  const uint64_t d = static_cast<uint64_t>(v(a)) - static_cast<uint64_t>(v(b));
  return d > 0x7FFFFFFF ? -1 : static_cast<int32_t>(d);
}

// The result may be null when the reader keeps no statistics, which is why BER_COUNT tests it
// before counting.
COMMENDLocalReaderStatistics *localStats(COMMENDBeReaderServiceReaderRW *rw) {
  return static_cast<COMMENDLocalReaderStatistics *>(rw->common.statistics);
}

// Counts into the reader's and the writer's record.
#define BER_COUNT(X, FIELD, AMOUNT)                                                                        \
  do {                                                                                                     \
    if (localStats((X).r) != nullptr) COMMENDStatistics_add(&localStats((X).r)->FIELD, (AMOUNT));           \
    if ((X).w->statistics != nullptr) COMMENDStatistics_add(&(X).w->statistics->FIELD, (AMOUNT));           \
  } while (0)

// Asked before the status prints, so that their arguments are not gathered and formatted for each
// submessage while status logging is off.
bool statusOn() { return QEXLog_gate(&COMMENDLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL); }

// The state of one submessage while it is handled. onSubmessage fills it, and exactly one handler
// at most then works on it; wro, w, rro and r point into the records under the two cursors, so
// they are good only until those cursors are finished.
struct Reception {
  COMMENDBeReaderService *me;
  MIGInterpreterContext *ctx;
  REDAWorker *worker;
  QEXNtpTime now;
  REDACursor *writers;
  REDACursor *readers;
  // A copy, not a pointer into the record, used to find the reader and to print the writer's
  // identity.
  RemoteWriterKey key;
  COMMENDBeReaderServiceRemoteWriterRO *wro;
  COMMENDBeReaderServiceRemoteWriterRW *w;
  const COMMENDBeReaderServiceReaderRO *rro;
  COMMENDBeReaderServiceReaderRW *r;
  COMMENDWorkerStat *timing;  // the worker's timing record while timings are on, else null
  // Set once both records are unfrozen. A handler may call the listener several times for one
  // submessage (lost, new data, active), and the unfreezing must happen once.
  bool released;
  int swap;          // the submessage's byte order differs from the host's
  const char *body;  // after the writer entity id
  int32_t length;    // octets of the body
  int32_t size;      // the whole submessage with its header
};

// Lets the listener use its own cursors on the two records: their freeze goes.
bool release(Reception &x) {
  // Every callback helper calls this first, so whichever callback comes first does the work and
  // the later ones pass straight through. A false result makes the caller skip its callback.
  if (x.released) return true;
  if (!REDACursor_unfreezeReadWriteArea(x.readers)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &LOG_UNFREEZE_s, READER);
    return false;
  }
  if (!REDACursor_unfreezeReadWriteArea(x.writers)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &LOG_UNFREEZE_s, REMOTE_WRITER);
    return false;
  }
  x.released = true;
  return true;
}

// The member pointer picks which time stamp of the worker's record is written, so entry, hand-over
// and exit share one function that does nothing while timings are off.
void markTime(Reception &x, QEXNtpTime COMMENDWorkerStat::*field) {
  if (x.timing != nullptr) {
    QEXClock *clock = x.me->facade->internalClock;
    clock->getTime(clock, &(x.timing->*field));
  }
}

// Offsets count from the octet after the writer entity id, not from the submessage header. A body
// that is too short is logged with the given name and makes the handler drop the submessage.
bool readSn(Reception &x, int32_t offset, REDASequenceNumber *out, const char *what) {
  return COMMENDBeReaderService_readSn(out, x.body, x.length, offset, x.swap, &LOG_DESERIALIZATION_s, SUB, RX, what) !=
         0;
}

bool readU32(Reception &x, int32_t offset, uint32_t *out, const char *what) {
  return COMMENDBeReaderService_readU32(out, x.body, x.length, offset, x.swap, &LOG_DESERIALIZATION_s, SUB, RX, what) !=
         0;
}

// The activity listener is optional, unlike the sample listener, which onSubmessage requires
// before any handler runs.
void reportActive(Reception &x) {
  if (x.w->activityListener == nullptr || !release(x)) return;
  x.w->activityListener->onRemoteWriterActive(x.w->activityListener, x.wro->activityListenerStorage, x.worker);
}

// firstRelevant is the first number that is not part of the loss: the arriving sample itself, or
// the one after it when that sample is lost too. A lostCount of -1 says that there were too many
// to count.
void reportLost(Reception &x, const REDASequenceNumber &firstRelevant, int32_t lostCount) {
  if (!release(x)) return;
  x.w->sampleListener->onLostData(x.w->sampleListener, &firstRelevant, -1, &x.now, lostCount, x.wro, x.worker);
}

// Once a loss is reported, older partial samples can no longer be delivered, because the last
// received number moves past them and their remaining fragments are dropped on arrival. Writers
// without a fragment table have nothing to remove.
void removeFragmentsBelow(Reception &x, const REDASequenceNumber &s) {
  if (x.wro->fragmentTable != nullptr) COMMENDFragmentedSampleTable_removeSamplesBelow(x.wro->fragmentTable, &s);
}

// Hands the sample over; counts it as rejected when the listener refuses it.
void deliver(Reception &x, MIGGeneratorSample *sample) {
  if (!release(x)) return;
  markTime(x, &COMMENDWorkerStat::timeHandedOff);
  // The stream lives on this stack frame and the sample merely points to it, so it must stay in
  // scope for the whole listener call.
  QEXCdrStream stream;
  COMMENDBeReaderService_setInlineQosStream(sample, &stream, x.ctx);
  const int taken = x.w->sampleListener->onNewData(x.w->sampleListener, nullptr, nullptr, sample, -1, &x.now, x.wro,
                                                   x.worker);
  // Cleared because the stream it points to ends with this function, while the sample belongs to
  // the caller and lives on.
  sample->inlineQosStream = nullptr;
  // A refusal is counted and nothing more: the callers move the last received number on
  // regardless, so the same sample arriving again is treated as a duplicate.
  if (!taken) BER_COUNT(x, rejected_sample_count, 1);
}

// The format must take, in this order, the method name, the reader's object id, and the high and
// low halves of the number.
void printSn(Reception &x, const char *format, const REDASequenceNumber &s) {
  if (statusOn()) QEXLog_printf(format, RX, x.key.readerOid, s.high, s.low);
}

// A. Liveliness heartbeats.
void onHeartbeat(Reception &x) {
  const int id = x.ctx->submessageId;
  // Noted before the liveliness test, so that an ordinary batch heartbeat also switches batch mode
  // on. From then on onGap stops counting losses by writer sequence number.
  if (id == MIG_RTPS_HEARTBEAT_BATCH) x.w->batchMode = 1;
  if (!(x.ctx->submessageFlags & LIVELINESS_FLAG)) return;
  // Senders below this protocol version are not asked for a count: each of their liveliness
  // heartbeats reports the writer active, repeated ones included.
  if (x.ctx->sourceVersion >= 0x0101) {
    uint32_t count = 0;
    // The count follows 16 octets of sequence numbers in a plain HEARTBEAT, and 32 octets in the
    // batch and session forms.
    if (!readU32(x, id == MIG_RTPS_HEARTBEAT ? 16 : 32, &count, "HB epoch")) return;
    // Serial-number order: only a newer count is taken.
    if (x.w->epoch - count < 0x80000000u) return;
    // With a stored epoch of 5, a count of 5 or 3 gives a difference of 0 or 2 and is dropped,
    // while 6 gives 0xFFFFFFFF and is taken. A count that wraps from 0xFFFFFFFF to 0 is also taken
    // as newer.
    x.w->epoch = count;
  }
  reportActive(x);
}

// B. GAP.
void onGap(Reception &x) {
  COMMENDBeReaderServiceRemoteWriterRW *w = x.w;
  REDASequenceNumber gapFirstSn{};
  if (!readSn(x, 0, &gapFirstSn, "GAP first sequence number")) return;
  MIGRtpsBitmap gapList{};
  // The bit count is the one the interpreter left in the context; readGapList checks it against
  // the body length before any word of the set is read.
  if (!COMMENDBeReaderService_readGapList(&gapList, x.body, x.length, x.ctx->setBitCount, x.swap,
                                          &LOG_DESERIALIZATION_s, SUB, RX)) {
    return;
  }
  // A GAP covers the run from its first number up to the set's base, plus the numbers whose bits
  // are set. First 5, base 8 and no set bit cover 5 to 7, so the last is 7; with bits 8 and 10 set
  // the last is 10.
  REDASequenceNumber gapLastSn{};
  if (!MIGRtpsBitmap_getLastBit(&gapList, &gapLastSn, 1)) {
    // Just below the set's base (a base at the lowest number has nothing below it).
    gapLastSn = v(gapList.lead) == INT64_MIN ? gapList.lead : plus(gapList.lead, ~uint64_t{0});
  }
  if (statusOn()) QEXLog_printf("%s: reader oid 0x%x received GAP\n", RX, x.key.readerOid);
  // Counted before the staleness test, so the statistics also include GAPs that bring nothing new.
  BER_COUNT(x, received_gap_count, 1);
  BER_COUNT(x, received_gap_bytes, static_cast<uint64_t>(x.size));
  // A GAP is the writer's own traffic: it shows the writer active as its DATA would.
  if (v(gapLastSn) <= v(w->lastSn)) {
    reportActive(x);
    return;
  }
  // Without an earlier number there is no telling what was missed. In batch mode onData measures
  // losses by virtual numbers, so writer numbers are not used for it here.
  if (!isZero(w->lastSn) && !w->batchMode) {
    // Lost are the numbers after the last one that the GAP does not cover. With last 4, first 7,
    // base 10 and bits 10 and 12 set, 5 and 6 lie before the GAP and 11 is a hole in its set,
    // which makes 3.
    const REDASequenceNumber nextExpectedSn = nextOf(w->lastSn);
    int64_t lostCount = 0;
    if (gapList.bitCount > 0) {
      // Starts at the later of the two, since numbers below the next expected one have been dealt
      // with and those below the base belong to the GAP's leading run.
      const REDASequenceNumber lead = v(nextExpectedSn) > v(gapList.lead) ? nextExpectedSn : gapList.lead;
      MIGRtpsBitmap lost;
      MIGRtpsBitmap_reset(&lost, &lead, MIG_RTPS_BITMAP_SIZE_MAX);
      // After the merge, the bits still clear up to the last GAP number are the holes: neither
      // received before nor declared irrelevant by the writer.
      MIGRtpsBitmap_merge(&lost, &gapList);
      MIGRtpsBitmap_truncate(&lost, &gapLastSn);
      lostCount += MIGRtpsBitmap_getSetBitCount(&lost, 0);
    }
    const int32_t before = countOf(gapFirstSn, nextExpectedSn);
    // An uncountable stretch before the GAP makes the whole count uncountable; adding the holes to
    // -1 would turn it into a plausible small number.
    lostCount = before < 0 ? -1 : lostCount + before;
    if (lostCount != 0) {
      reportLost(x, gapFirstSn, lostCount < 0 || lostCount > 0x7FFFFFFF ? -1 : static_cast<int32_t>(lostCount));
      removeFragmentsBelow(x, gapFirstSn);
    }
  }
  // Both numbers move together, so the next DATA expects the number right after the GAP and does
  // not report the skipped ones as lost.
  w->lastSn = w->lastVirtualSn = gapLastSn;
  if (!release(x)) return;
  // The commit tells the listener that everything below this number is settled, so it need not
  // wait for the numbers the GAP covered.
  const REDASequenceNumber next = nextOf(gapLastSn);
  w->sampleListener->onCommitData(w->sampleListener, &next, -1, &x.now, x.wro, x.worker);
  reportActive(x);
}

// C. DATA, DATA_SESSION, DATA_BATCH.
void onData(Reception &x) {
  COMMENDBeReaderServiceRemoteWriterRW *w = x.w;
  const int id = x.ctx->submessageId;
  REDASequenceNumber writerSn{};
  if (!readSn(x, 0, &writerSn, "sample sequence number")) return;
  // Runs before any counter or last number changes, so a sample dropped by the loss test looks as
  // if it had never arrived, and the next one shows it as lost.
  if (COMMENDBeReaderService_emulateLoss(x.r, w, &x.now, &writerSn)) {
    if (statusOn()) {
      QEXLog_printf("[TEST]%s: reader oid 0x%x dropped DATA of sn (%010d,%08u) from writer 0x%x.%x.%x.%x\n", RX,
                    x.key.readerOid, writerSn.high, writerSn.low, x.key.remoteWriterGuid.prefix.hostId,
                    x.key.remoteWriterGuid.prefix.appId, x.key.remoteWriterGuid.prefix.instanceId,
                    x.key.remoteWriterGuid.objectId);
    }
    return;
  }
  // A plain DATA carries no virtual number, so its own number stands in and it counts as one
  // sample at offset 0. The session and batch forms overwrite these below.
  REDASequenceNumber virtualSn = writerSn;
  uint32_t batchOffset = 0, batchCount = 1;
  // The octets ahead of the inline QoS: 8 for the sequence number, 16 with the virtual number, 24
  // with the two batch words. locateDataParts uses it as the lowest place where the QoS can begin.
  int32_t fixed = 8;
  if (id == MIG_RTPS_DATA_SESSION || id == MIG_RTPS_DATA_BATCH) {
    if (!readSn(x, 8, &virtualSn, "virtual sequence number")) return;
    fixed = 16;
  }
  if (id == MIG_RTPS_DATA_BATCH) {
    if (!readU32(x, 16, &batchOffset, "batch sn offset")) return;
    if (!readU32(x, 20, &batchCount, "batch sample count")) return;
    fixed = 24;
    w->batchMode = 1;
  }
  if (statusOn()) {
    QEXLog_printf("%s: reader oid 0x%x received %s of sn(%#010X,%08X), vSn(%#010X,%08X) from writer 0x%x.%x.%x.%x\n",
                  RX, x.key.readerOid,
                  id == MIG_RTPS_DATA ? "DATA" : (id == MIG_RTPS_DATA_BATCH ? "DATA_BATCH" : "DATA_SESSION"),
                  writerSn.high, writerSn.low, virtualSn.high, virtualSn.low, x.key.remoteWriterGuid.prefix.hostId,
                  x.key.remoteWriterGuid.prefix.appId, x.key.remoteWriterGuid.prefix.instanceId,
                  x.key.remoteWriterGuid.objectId);
  }
  if (v(writerSn) <= v(w->lastSn)) {
    // Duplicates are told by the writer's number, not the virtual one, and are not delivered
    // again.
    BER_COUNT(x, duplicate_sample_count, 1);
    BER_COUNT(x, duplicate_sample_bytes, static_cast<uint64_t>(x.size));
    // A repeat of the newest sample shows that the writer is still sending; an older number may be
    // just a late datagram and proves nothing about now.
    if (v(writerSn) == v(w->lastSn)) reportActive(x);
    return;
  }
  BER_COUNT(x, received_sample_count, 1);
  BER_COUNT(x, received_sample_bytes, static_cast<uint64_t>(x.size));
  // Stays false for the first sample of a writer with no older fragments held: there is no
  // reference point, so no loss is reported.
  bool check = false;
  REDASequenceNumber nextExpectedSn{};
  REDASequenceNumber lowest{};
  if (!isZero(w->lastVirtualSn)) {
    nextExpectedSn = nextOf(w->lastVirtualSn);
    check = true;
  } else if (x.wro->fragmentTable != nullptr &&
             COMMENDFragmentedSampleTable_lookupLowestSn(x.wro->fragmentTable, &lowest) &&
             v(writerSn) > v(lowest)) {
    // Nothing was delivered yet, but fragments of an older sample had arrived and are now given
    // up. With fragments held for 3 and a DATA numbered 5, the expected number is 3 and the loss
    // is 2, for 3 and 4.
    nextExpectedSn = lowest;
    check = true;
  }
  if (check) {
    // A virtual number below the expected one went backwards: nothing was lost.
    const int32_t lostCount = countOf(virtualSn, nextExpectedSn);
    // With a last virtual number of 4 the expected one is 5, so a sample with virtual number 7
    // reports 2 lost. The loss goes out before the sample, so the listener sees the events in
    // sequence order.
    if (lostCount != 0) {
      reportLost(x, writerSn, lostCount);
      removeFragmentsBelow(x, writerSn);
    }
  }
  COMMENDBeReaderServiceDataParts parts;
  if (!COMMENDBeReaderService_locateDataParts(&parts, x.ctx, fixed, id == MIG_RTPS_DATA_BATCH, SUB, RX)) return;
  MIGGeneratorSample sample;
  COMMENDBeReaderService_setDataSample(&sample, x.ctx, &writerSn, &virtualSn, static_cast<int32_t>(batchOffset),
                                       static_cast<int32_t>(batchCount), &parts);
  deliver(x, &sample);
  // Moved after the hand-over whether or not the listener took the sample, since a best-effort
  // reader does not get another chance at it.
  w->lastSn = writerSn;
  if (w->statistics != nullptr) w->statistics->last_committed_sample_sequence_number = writerSn;
  // A batch spans virtual numbers from virtualSn to virtualSn plus its offset: 10 with offset 4
  // ends at 14, so the next batch is expected to start at 15.
  w->lastVirtualSn = id == MIG_RTPS_DATA_BATCH ? plus(virtualSn, batchOffset) : writerSn;
}

// D. DATA_FRAG.
void onDataFrag(Reception &x) {
  COMMENDBeReaderServiceRemoteWriterRW *w = x.w;
  COMMENDFragmentedSampleTable *table = x.wro->fragmentTable;
  REDASequenceNumber writerSn{};
  if (!readSn(x, 0, &writerSn, "sequence number")) return;
  if (v(writerSn) < v(w->lastSn)) return;
  // The number was already delivered or given up, so its further fragments carry no data of use,
  // but they still show the writer active.
  if (v(writerSn) == v(w->lastSn)) {
    reportActive(x);
    return;
  }
  if (table == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_ANY_FAILURE_s, "support fragments. Message dropped.");
    // The sample itself will never be delivered: it is reported lost with the numbers skipped
    // before it, and the last number moves past it.
    const int32_t skipped = isZero(w->lastSn) ? 0 : countOf(writerSn, nextOf(w->lastSn));
    // Moving the number first means that the remaining fragments of this sample match the test
    // above and do not report it lost again.
    w->lastSn = w->lastVirtualSn = writerSn;
    // With last 4 and a fragment of 7, two were skipped (5 and 6) and the sample itself makes 3;
    // the first relevant number is 8. A count of 0x7FFFFFFF has no room for the extra one and
    // becomes -1.
    reportLost(x, nextOf(writerSn), skipped < 0 || skipped == 0x7FFFFFFF ? -1 : skipped + 1);
    return;
  }
  // The geometry as the interpreter checked it against the submessage.
  const MIGInterpreterFragmentGeometry g = x.ctx->fragment;
  if (statusOn()) {
    QEXLog_printf("%s: reader oid 0x%x received fragments %d-%d for sn (%#010X,%08X)\n", RX, x.key.readerOid,
                  static_cast<int>(g.startingNumber), static_cast<int>(g.startingNumber + g.fragmentCount - 1),
                  writerSn.high, writerSn.low);
  }
  // Done before the sample is asserted, so a run with inconsistent sizes cannot push another
  // sample out of a full table.
  if (!COMMENDFragmentedSampleTable_checkSizes(table, g.sampleSize, g.fragmentSize, g.fragmentCount,
                                               g.startingNumber)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_ANY_s,
                "DATA_FRAG deserialized sizes are inconsistent. Dropping fragment...");
    return;
  }
  // With this setting only the run that holds fragment 1 may supply the time. It is cleared in the
  // context because both addFragments and the fallback in setReassembledSample read it from there.
  if (x.r->common.timestampFirstFragOnly && g.startingNumber > 1) {
    x.ctx->haveTimestamp = 0;
    x.ctx->timestamp = QEXNtpTime{0, 0};
  }
  COMMENDBeReaderServiceFragmentRun run;
  if (!COMMENDBeReaderService_locateFragmentRun(&run, x.ctx, SUB, RX)) return;
  const REDABuffer *params = run.inlineQos.pointer != nullptr ? &run.inlineQos : nullptr;
  int32_t reason = 0;
  int asserted = COMMENDFragmentedSampleTable_assertSample(table, &writerSn, static_cast<int32_t>(g.sampleSize),
                                                           g.fragmentSize, params, &reason);
  if (!asserted && reason != COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ASSERT_FAILURE_s, "data sample");
    return;
  }
  // A full table gives up its lowest incomplete sample, reported lost, until the new one fits.
  while (!asserted && reason == COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES) {
    REDASequenceNumber lowestSn{};
    if (!COMMENDFragmentedSampleTable_lookupLowestSn(table, &lowestSn)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ASSERT_FAILURE_s, "data sample. Fragment table too small.");
      break;
    }
    // Evicting a newer sample for an older one would move the last number past the sample just
    // received, so the old one is dropped instead.
    if (v(writerSn) < v(lowestSn)) {
      printSn(x, "%s: reader oid 0x%x received old sample sn (%#010X,%08X)\n", writerSn);
      return;
    }
    COMMENDFragmentedSampleTable_removeSample(table, &lowestSn);
    printSn(x, "%s: reader oid 0x%x removed sn (%#010X,%08X) from FST\n", lowestSn);
    // Counted from the last number itself rather than the one after it, which makes the evicted
    // sample part of the loss: last 4 and evicted 6 give 2, for 5 and 6. With nothing received
    // before, just the evicted one is counted.
    const int32_t lostCount = isZero(w->lastSn) ? 1 : countOf(lowestSn, w->lastSn);
    // Fragments of the evicted sample that arrive later now fall under the tests at the top and
    // cannot start a new entry.
    w->lastSn = w->lastVirtualSn = lowestSn;
    reportLost(x, nextOf(lowestSn), lostCount);
    asserted = COMMENDFragmentedSampleTable_assertSample(table, &writerSn, static_cast<int32_t>(g.sampleSize),
                                                         g.fragmentSize, params, &reason);
  }
  if (!COMMENDFragmentedSampleTable_addFragments(table, &writerSn, static_cast<int32_t>(g.startingNumber),
                                                 g.fragmentCount, &run.fragments,
                                                 x.ctx->haveTimestamp ? &x.ctx->timestamp : nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_FAILURE_s, "add fragments");
    return;
  }
  MIGGeneratorSample sample;
  // Tried after every added run; a false result simply leaves the entry in the table for the
  // fragments still to come.
  if (!COMMENDBeReaderService_setReassembledSample(&sample, table, &writerSn, x.ctx,
                                                   x.rro->common.use43LargeDataFormat)) {
    return;
  }
  // The key hash of a reassembled sample is the sender's GUID prefix: it serves the participant
  // announcements, whose readers take the participant from it.
  const uint32_t words[3] = {x.ctx->sourceGuidPrefix.hostId, x.ctx->sourceGuidPrefix.appId,
                             x.ctx->sourceGuidPrefix.instanceId};
  for (int i = 0; i < 3; ++i) {
    for (int b = 0; b < 4; ++b) {
      // Writes each word with its highest octet first, whatever the host's order: 0x01020304
      // becomes 01 02 03 04.
      sample.keyHash.value[4 * i + b] = static_cast<unsigned char>(words[i] >> (24 - 8 * b));
    }
  }
  sample.batchSampleCount = 1;
  REDASequenceNumber nextExpectedSn = nextOf(w->lastSn);
  // With nothing received yet, the lowest sample still held is the expected one: if 3 is
  // incomplete when 5 completes, 3 and 4 are lost. The lookup writes its result straight into
  // nextExpectedSn.
  if (isZero(w->lastSn) && !COMMENDFragmentedSampleTable_lookupLowestSn(table, &nextExpectedSn)) {
    nextExpectedSn = writerSn;
  }
  const int32_t lostCount = countOf(writerSn, nextExpectedSn);
  if (lostCount != 0) {
    reportLost(x, writerSn, lostCount);
    COMMENDFragmentedSampleTable_removeSamplesBelow(table, &writerSn);
  }
  deliver(x, &sample);
  printSn(x, "%s: reader oid 0x%x fully received sn (%#010X,%08X)\n", writerSn);
  // Must follow the delivery: the sample's payload is the buffer that the table handed out for
  // this entry.
  COMMENDFragmentedSampleTable_removeSample(table, &writerSn);
  w->lastSn = w->lastVirtualSn = writerSn;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The parts shared with the anonymous reader

MIGRtpsKeyHash COMMENDBeReaderService_writerKeyHash(const MIGInterpreterContext *ctx) {
  // Packs the writer's full GUID, prefix words then object id, into 16 octets in big-endian order,
  // so the hash of a writer is the same on hosts of either byte order.
  MIGRtpsKeyHash h{};
  const uint32_t words[4] = {ctx->sourceGuidPrefix.hostId, ctx->sourceGuidPrefix.appId,
                             ctx->sourceGuidPrefix.instanceId, ctx->writerObjectId};
  for (int i = 0; i < 4; ++i) {
    for (int b = 0; b < 4; ++b) h.value[4 * i + b] = static_cast<unsigned char>(words[i] >> (24 - 8 * b));
  }
  h.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  return h;
}

int COMMENDBeReaderService_locateDataParts(COMMENDBeReaderServiceDataParts *out, const MIGInterpreterContext *ctx,
                                           int32_t fixedOctets, int batch, uint32_t submodule, const char *method) {
  // A part that is absent keeps a null pointer; the callers test that pointer to tell "no inline
  // QoS" from an inline QoS.
  std::memset(static_cast<void *>(out), 0, sizeof *out);
  const char *body = ctx->submessageBody;
  const int32_t length = ctx->submessageLength < 0 ? 0 : ctx->submessageLength;
  // The low flag bit marks little-endian content; content without it is swapped.
  const int swap = (ctx->submessageFlags & 0x01) ? 0 : 1;
  // The inline QoS begins where octetsToInlineQos points (the interpreter checked that it lies
  // inside the body); the payload follows it.
  int32_t position = ctx->octetsToInlineQos;
  // An offset that points into the fixed fields is raised to their end: 16 against 24 gives 24.
  // The second clamp keeps every later length - position from going negative.
  if (position < fixedOctets) position = fixedOctets;
  if (position > length) position = length;
  if (ctx->submessageFlags & INLINE_QOS_FLAG) {
    const char *cursor = body + position;
    // The skip moves the cursor to the end of the list and is bounded by what remains of the body,
    // so the distance moved is the length of the QoS.
    if (!MIGRtps_skipParameterList(&cursor, swap, static_cast<uint32_t>(length - position))) {
      COMMEND_log(submodule, QEXLog_LEVEL_WARNING, method, &LOG_SKIP_s, "protocol parameters");
      MIGInterpreter_dropMalformedSubmessage(ctx, "inline QoS runs past the submessage");
      return 0;
    }
    out->inlineQos.pointer = const_cast<char *>(body + position);
    out->inlineQos.length = static_cast<int32_t>(cursor - (body + position));
    position += out->inlineQos.length;
  }
  if (batch) {
    uint32_t octets = 0;
    const char *cursor = body + position;
    // A peer's fault: the detail as a warning, the drop as the interpreter's rate-limited error.
    if (length - position < 4 || !MIGRtps_deserializeUnsignedLong(&octets, &cursor, swap)) {
      COMMEND_log(submodule, QEXLog_LEVEL_WARNING, method, &LOG_DESERIALIZATION_s, "octets to encapsulation ID");
      MIGInterpreter_dropMalformedSubmessage(ctx, "batch without its octets to encapsulation ID");
      return 0;
    }
    position += 4;
    // Compared as unsigned, so a huge value such as 0xFFFFFFFF is refused here instead of turning
    // negative in the cast below. Position already stands after the four octets of the count.
    if (octets > static_cast<uint32_t>(length - position)) {
      COMMEND_log(submodule, QEXLog_LEVEL_WARNING, method, &LOG_DESERIALIZATION_s,
                  "octets to encapsulation ID is too big");
      MIGInterpreter_dropMalformedSubmessage(ctx, "batch sample information runs past the submessage");
      return 0;
    }
    out->batchInfo.pointer = const_cast<char *>(body + position);
    out->batchInfo.length = static_cast<int32_t>(octets);
    position += static_cast<int32_t>(octets);
  }
  // Whatever is left is the payload, including any trailing padding, and it may be empty. The
  // pointers lead into the received buffer; nothing is copied.
  out->payload.pointer = const_cast<char *>(body + position);
  out->payload.length = length - position;
  return 1;
}

int COMMENDBeReaderService_locateFragmentRun(COMMENDBeReaderServiceFragmentRun *out, const MIGInterpreterContext *ctx,
                                             uint32_t submodule, const char *method) {
  std::memset(static_cast<void *>(out), 0, sizeof *out);
  // After the writer id: sequence number, starting number, count, fragment and sample size.
  COMMENDBeReaderServiceDataParts parts;
  // The 20 octets are 8 for the sequence number, 4 for the starting number, 2 for the count, 2 for
  // the fragment size and 4 for the sample size.
  if (!COMMENDBeReaderService_locateDataParts(&parts, ctx, 20, 0, submodule, method)) return 0;
  const MIGInterpreterFragmentGeometry &g = ctx->fragment;
  // Checked first because a fragment size of 0 would divide by zero below, and a starting number
  // of 0 would wrap when 1 is taken from it.
  bool whole = g.fragmentSize != 0 && g.fragmentCount != 0 && g.startingNumber != 0;
  uint64_t expected = 0;
  uint64_t lastInRun = 0;
  if (whole) {
    // Rounded up, since the last fragment may be short: a sample of 2500 octets in fragments of
    // 1000 has 3. Starting at 2 with a count of 2, the run ends at 3 and must hold 2500 - 1000 =
    // 1500 octets; a run of 1 alone must hold 1000.
    const uint32_t fragmentCount = (g.sampleSize + g.fragmentSize - 1) / g.fragmentSize;
    lastInRun = static_cast<uint64_t>(g.startingNumber) + g.fragmentCount - 1;
    expected = lastInRun >= fragmentCount
                   ? static_cast<uint64_t>(g.sampleSize) - static_cast<uint64_t>(g.startingNumber - 1) * g.fragmentSize
                   : static_cast<uint64_t>(g.fragmentCount) * g.fragmentSize;
    // A run past the last fragment may have wrapped the expected size above, so the test on its
    // last number comes first and rejects it.
    whole = lastInRun <= fragmentCount && expected <= static_cast<uint64_t>(parts.payload.length);
  }
  if (!whole) {
    COMMEND_log(submodule, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_s,
                "DATA_FRAG deserialized sizes are inconsistent. Dropping fragment...");
    MIGInterpreter_dropMalformedSubmessage(ctx, "fragments run past the submessage");
    return 0;
  }
  out->inlineQos = parts.inlineQos;
  // Cut to the expected size, so padding behind the last fragment is not taken as sample data.
  out->fragments = REDABuffer{static_cast<int32_t>(expected), parts.payload.pointer};
  out->lastFragmentNumber = static_cast<uint32_t>(lastInRun);
  return 1;
}

int COMMENDBeReaderService_setReassembledSample(MIGGeneratorSample *sample, COMMENDFragmentedSampleTable *table,
                                                const REDASequenceNumber *sn, const MIGInterpreterContext *ctx,
                                                int use43LargeDataFormat) {
  REDABuffer data{0, nullptr};
  REDABuffer keptParams{0, nullptr};
  int hasParams = 0, hasTimestamp = 0;
  QEXNtpTime timestamp{};
  // Fails while the table cannot give out the whole sample, and then leaves the caller's sample
  // untouched.
  if (!COMMENDFragmentedSampleTable_getData(table, sn, &data, &hasParams, &keptParams, &hasTimestamp, &timestamp)) {
    return 0;
  }
  uint8_t flags = ctx->submessageFlags;
  if (!use43LargeDataFormat) {
    // In a DATA_FRAG bit 0x04 marks a serialized key, while in a DATA 0x04 marks data and 0x08 a
    // key. The flags are moved to the DATA layout, which the listener sees for unfragmented
    // samples: 0x05 becomes 0x09, and 0x01 becomes 0x05.
    flags = (flags & 0x04) ? static_cast<uint8_t>((flags | 0x08) & ~0x04) : static_cast<uint8_t>((flags & ~0x08) | 0x04);
  }
  // The parameters may have come with an earlier run than the one that completed the sample, so
  // the flag follows what the table kept, not just this submessage.
  if (hasParams) flags |= INLINE_QOS_FLAG;
  // The time kept with the fragments wins, then that of the completing submessage; without either
  // the sample has no source time.
  const QEXNtpTime *sourceTime = hasTimestamp ? &timestamp : (ctx->haveTimestamp ? &ctx->timestamp : nullptr);
  std::memset(static_cast<void *>(sample), 0, sizeof *sample);
  MIGGeneratorSample_set(sample, sn, nullptr, sn, 0, nullptr, sourceTime, nullptr, flags, ctx->extraFlags, nullptr,
                         &data, hasParams ? &keptParams : nullptr, nullptr, nullptr, nullptr, nullptr);
  sample->sourceVendorId = ctx->sourceVendorId;
  return 1;
}

void COMMENDBeReaderService_setDataSample(MIGGeneratorSample *sample, const MIGInterpreterContext *ctx,
                                          const REDASequenceNumber *sn, const REDASequenceNumber *virtualSn,
                                          int32_t batchOffset, int32_t batchCount,
                                          const COMMENDBeReaderServiceDataParts *parts) {
  const MIGRtpsKeyHash keyHash = COMMENDBeReaderService_writerKeyHash(ctx);
  std::memset(static_cast<void *>(sample), 0, sizeof *sample);
  // Inline QoS and batch information are passed as null when absent, so that an empty buffer is
  // not mistaken for a part that was sent.
  MIGGeneratorSample_set(sample, sn, nullptr, virtualSn, batchOffset, &keyHash,
                         ctx->haveTimestamp ? &ctx->timestamp : nullptr, nullptr, ctx->submessageFlags,
                         ctx->extraFlags, nullptr, &parts->payload,
                         parts->inlineQos.pointer != nullptr ? &parts->inlineQos : nullptr, nullptr, nullptr,
                         parts->batchInfo.pointer != nullptr ? &parts->batchInfo : nullptr, nullptr);
  sample->batchSampleCount = batchCount;
  sample->sourceVendorId = ctx->sourceVendorId;
}

void COMMENDBeReaderService_setInlineQosStream(MIGGeneratorSample *sample, QEXCdrStream *stream,
                                               const MIGInterpreterContext *ctx) {
  sample->inlineQosStream = nullptr;
  // A sample without inline QoS keeps a null stream, and the caller's stream is then left
  // uninitialized.
  if (sample->inlineQos.pointer == nullptr || sample->inlineQos.length <= 0) return;
  QEXCdrStream_init(stream);
  QEXCdrStream_set(stream, sample->inlineQos.pointer, sample->inlineQos.length);
  // The parameters are still in the sender's byte order, so the stream is told that order from the
  // submessage flag.
  QEXCdrStream_setEndian(stream, (ctx->submessageFlags & 0x01) ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
  sample->inlineQosStream = stream;
}

// ---------------------------------------------------------------------------------------------

int COMMENDBeReaderService_readSn(REDASequenceNumber *out, const char *body, int32_t length, int32_t offset, int swap,
                                  const QEXLogMessage *message, uint32_t submodule, const char *method,
                                  const char *what) {
  // Written as a subtraction so that a large offset cannot overflow a sum. A body of 20 octets
  // read at offset 16 has 4 left and is refused.
  if (offset < 0 || length - offset < 8) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, message, what);
    return 0;
  }
  const char *cursor = body + offset;
  return MIGRtpsSequenceNumber_deserialize(out, &cursor, swap) == 1 ? 1 : 0;
}

int COMMENDBeReaderService_readU32(uint32_t *out, const char *body, int32_t length, int32_t offset, int swap,
                                   const QEXLogMessage *message, uint32_t submodule, const char *method,
                                   const char *what) {
  if (offset < 0 || length - offset < 4) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, message, what);
    return 0;
  }
  const char *cursor = body + offset;
  return MIGRtps_deserializeUnsignedLong(out, &cursor, swap) == 1 ? 1 : 0;
}

int COMMENDBeReaderService_readGapList(MIGRtpsBitmap *out, const char *body, int32_t length, int32_t bitCount,
                                       int swap, const QEXLogMessage *message, uint32_t submodule,
                                       const char *method) {
  // gapStart (8), then base (8), bit count (4) and the words.
  const char *cursor = body + 8;
  // The range of the bit count is tested before it is used to compute a length. The 20 octets are
  // the first number, the base and the count; 33 bits need two words, so the body must have at
  // least 28.
  if (bitCount < 0 || bitCount > MIG_RTPS_BITMAP_SIZE_MAX || length < 20 + 4 * ((bitCount + 31) / 32) ||
      !MIGRtpsBitmap_deserializeChecked(out, &cursor, swap, 0, bitCount)) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, message, "GAP bitmap");
    return 0;
  }
  return 1;
}

void COMMENDBeReaderService_getSubmessageBody(const MIGInterpreterContext *ctx, int *swap, const char **body,
                                              int32_t *length, int32_t *size) {
  *swap = (ctx->submessageFlags & 0x01) ? 0 : 1;
  *body = ctx->submessageBody;
  *length = ctx->submessageLength < 0 ? 0 : ctx->submessageLength;
  const int id = ctx->submessageId;
  // The DATA family has 4 octets of extra flags and QoS offset ahead of the two entity ids, which
  // makes 12 octets before the body; the others have the 8 octets of the ids. The size feeds the
  // byte counters.
  const bool data = id == MIG_RTPS_DATA || id == MIG_RTPS_DATA_FRAG || id == MIG_RTPS_DATA_BATCH ||
                    id == MIG_RTPS_DATA_SESSION;
  *size = MIG_RTPS_SUBMESSAGE_HEADER_SIZE + (data ? 12 : 8) + *length;
}

int COMMENDBeReaderService_gotoReceivedWriter(COMMENDBeReaderServiceReceivedWriter *out, REDACursor *writers,
                                              const void *listenerStorage, const char *writerTableName,
                                              uint32_t submodule, const char *method) {
  *out = COMMENDBeReaderServiceReceivedWriter{};
  REDAWeakReference writerWR;
  // The listener storage is untyped memory, so the reference is copied out rather than read
  // through a cast pointer.
  std::memcpy(&writerWR, listenerStorage, sizeof writerWR);
  // Logged as a warning because the weak reference can outlive its record: the writer may have
  // been removed while the submessage was on its way.
  if (!REDACursor_gotoWeakReference(writers, nullptr, &writerWR)) {
    COMMEND_log(submodule, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, writerTableName);
    return 0;
  }
  out->key = REDACursor_getKey(writers);
  out->readOnlyArea = REDACursor_getReadOnlyArea(writers);
  out->readWriteArea = REDACursor_modifyReadWriteArea(writers, nullptr);
  if (out->key == nullptr || out->readOnlyArea == nullptr || out->readWriteArea == nullptr) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, writerTableName);
    return 0;
  }
  return 1;
}

// Returns 1 with a null record when timings are off, which is the ordinary case, and 0 only when
// the worker's record could not be had.
int COMMENDBeReaderService_getReceiveTiming(COMMENDWorkerStat **timing, const COMMENDFacade *facade,
                                            uint32_t submodule, const char *method, REDAWorker *worker) {
  *timing = nullptr;
  if (COMMENDWorkerStat_g_objectPerWorker == nullptr || facade->internalClock == nullptr ||
      !QEXLog_gate(&COMMENDLog_g_module, submodule, COMMENDLog_LEVEL_TIMING)) {
    return 1;
  }
  *timing = static_cast<COMMENDWorkerStat *>(REDAWorker_assertObject(worker, COMMENDWorkerStat_g_objectPerWorker));
  if (*timing == nullptr) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "workerStat");
    return 0;
  }
  return 1;
}

int COMMENDBeReaderService_emulateLoss(const COMMENDBeReaderServiceReaderRW *readerRW,
                                       COMMENDBeReaderServiceRemoteWriterRW *remoteWriterRW, const QEXNtpTime *now,
                                       const REDASequenceNumber *sn) {
  // The test's settings belong to the reader, but its start time is kept per remote writer, so
  // each writer has its own loss timeline.
  return COMMENDLocalReader_emulateLoss(&readerRW->common, &remoteWriterRW->lossTestStartTime, now, sn);
}

// The storage holds the weak reference of the remote writer's record. That record is found first,
// and its key then names the local reader. Every path returns 0, whether or not the submessage was
// used.
int COMMENDBeReaderService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                        const QEXNtpTime * /*receiveInfo*/, void *storage, REDAWorker *worker) {
  COMMEND_precondition(SUB, RX,
                       listener == ((void *)0) || storage == ((void *)0) || context == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  Reception x{};
  x.me = static_cast<COMMENDBeReaderService *>(listener->listenerData);
  x.ctx = context;
  x.worker = worker;
  if (!COMMENDBeReaderService_getReceiveTiming(&x.timing, x.me->facade, SUB, RX, worker)) return 0;
  markTime(x, &COMMENDWorkerStat::timeReceiveEntered);
  x.writers = COMMENDService_startCursor(SUB, x.me->remoteWriterReceiveCursorPerWorker, worker, RX, REMOTE_WRITER,
                                         false);
  if (x.writers == nullptr) return 0;
  // Common exit once the writer cursor is started. The reader cursor is null until its own start,
  // so finish works from either stage, and it closes the cursors in the reverse order of their
  // opening.
  auto finish = [&]() {
    if (x.readers != nullptr) REDACursor_finish(x.readers);
    REDACursor_finish(x.writers);
    markTime(x, &COMMENDWorkerStat::timeReceivedExited);
    return 0;
  };
  COMMENDBeReaderServiceReceivedWriter found;
  if (!COMMENDBeReaderService_gotoReceivedWriter(&found, x.writers, storage, REMOTE_WRITER, SUB, RX)) return finish();
  const auto *key = static_cast<const RemoteWriterKey *>(found.key);
  x.wro = const_cast<COMMENDBeReaderServiceRemoteWriterRO *>(
      static_cast<const COMMENDBeReaderServiceRemoteWriterRO *>(found.readOnlyArea));
  x.w = static_cast<COMMENDBeReaderServiceRemoteWriterRW *>(found.readWriteArea);
  x.key = *key;
  // The handlers call the sample listener without testing it, so a record that has none must stop
  // here.
  if (x.w->sampleListener == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    return finish();
  }
  x.readers = COMMENDService_startCursor(SUB, x.me->readerReceiveCursorPerWorker, worker, RX, READER, false);
  if (x.readers == nullptr) return finish();
  if (!REDACursor_gotoKeyEqual(x.readers, nullptr, &x.key.readerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &COMMENDLog_GOTO_KEY_FAILURE_s, READER);
    return finish();
  }
  x.rro = static_cast<const COMMENDBeReaderServiceReaderRO *>(REDACursor_getReadOnlyArea(x.readers));
  x.r = static_cast<COMMENDBeReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(x.readers, nullptr));
  if (x.rro == nullptr || x.r == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_GET_FAILURE_s, READER);
    return finish();
  }
  QEXClock *clock = x.me->facade->internalClock;
  // Without a working clock the reception time is zero and the submessage is still handled.
  if (clock == nullptr || !clock->getTime(clock, &x.now)) x.now = QEXNtpTime{0, 0};
  COMMENDBeReaderService_getSubmessageBody(context, &x.swap, &x.body, &x.length, &x.size);
  const int id = context->submessageId;
  // The extension submessages are read only from this system's own peers.
  const bool own = context->sourceVendorId == MIG_RTPS_OWN_VENDOR_ID;
  switch (id) {
    case MIG_RTPS_HEARTBEAT:
      onHeartbeat(x);
      break;
    case MIG_RTPS_HEARTBEAT_BATCH:
    case MIG_RTPS_HEARTBEAT_SESSION:
      if (own) onHeartbeat(x);
      break;
    case MIG_RTPS_GAP:
      onGap(x);
      break;
    case MIG_RTPS_DATA:
      onData(x);
      break;
    case MIG_RTPS_DATA_SESSION:
    case MIG_RTPS_DATA_BATCH:
      if (own) onData(x);
      break;
    case MIG_RTPS_DATA_FRAG:
      onDataFrag(x);
      break;
    // Other kinds are ignored without touching the records.
    default:
      break;
  }
  return finish();
}
