// The reliable writer's answers to a reader's fragment repair request (NACK_FRAG: repair jobs of
// the missing fragment runs, or a GAP when the sample is gone) and to its application
// acknowledgement (APP_ACK, confirmed at once).
#include <cstring>

#include "containers/cursor.h"
#include "containers/job_dispatcher.h"
#include "history/writer_history.h"
#include "protocol/commend_log.h"
#include "protocol/writer_service.h"
#include "rtps/app_ack.h"
#include "rtps/bitmap.h"
#include "rtps/generator.h"
#include "rtps/primitives.h"

namespace {

// Answers two kinds of reader message on behalf of a reliable writer. A fragment request is
// checked, decoded and compared with the last one accepted from that reader; the sample is then
// borrowed from the writer's listener, and either its missing fragments are scheduled as repair
// jobs or a GAP with a heartbeat is sent in its place. An application acknowledgement is parsed,
// offered to the listener and confirmed in a message of its own if the listener accepts it. Both
// handlers draw the writer, reader, key and time from one shared context, and a borrowed sample
// must go back to the listener when the work is done.
constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;

// The arguments of these messages are matched to the format by position alone. A time takes two of
// them, seconds then fraction, and a sequence number two, high then low.
const QEXLogMessage LOG_SENDS_GAP = {
    QEXLog_makeId(M, 13, 0x001), "%s:[%d,%u] writer oid 0x%x sends GAP for sn [(%#010d,%08u)-(%#010d,%08u)]\n"};
const QEXLogMessage LOG_FRAG_RESPONSE_HB = {
    QEXLog_makeId(M, 13, 0x002),
    "%s:[%d,%u] writer oid 0x%x sends frag-response HB for sn (%#010d,%08u)-(%#010d,%08u), epoch(%d)\n"};
const QEXLogMessage LOG_SCHEDULES_REPAIR = {
    QEXLog_makeId(M, 13, 0x003),
    "%s:[%d,%u] writer oid 0x%x schedules repair job for sn (%#010d,%08u), fragments %d-%d\n"};
const QEXLogMessage LOG_RECEIVES_APP_ACK = {
    QEXLog_makeId(M, 13, 0x004), "%s:[%d,%u] writer oid 0x%x receives APP_ACK from reader 0x%x.%x.%x.%x\n"};
const QEXLogMessage LOG_SAMPLE_PRIORITY_d = {QEXLog_makeId(M, 13, 0x005), "sample priority %d\n"};
const QEXLogMessage LOG_DESERIALIZATION_s = {QEXLog_makeId(M, 13, 0x006), "deserialization error: %s\n"};
const QEXLogMessage LOG_ADD_TO_MIG_s = {QEXLog_makeId(M, 13, 0x007), "!add %s to MIG\n"};
const QEXLogMessage LOG_UNFREEZE_s = {QEXLog_makeId(M, 13, 0x008), "!unfreeze %s\n"};
const QEXLogMessage LOG_DROPPED_s = {QEXLog_makeId(M, 13, 0x009), "NACK_FRAG dropped: %s\n"};

const char *const RT = COMMEND_SRW_REMOTE_READER_TABLE_NAME;
const char *const WT = COMMEND_SRW_WRITER_TABLE_NAME;
const char *const LT = COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME;

// Compared with the result of idOf, that is, with the low 16 bits of an encapsulation id.
constexpr uint32_t ENCAPSULATION_CDR = 1;

// Bounds a stored count before it is used to index a fixed array: with a maximum of 4, -1 becomes
// 0 and 9 becomes 4.
int32_t clampCount(int32_t n, int32_t max) { return n < 0 ? 0 : (n > max ? max : n); }
uint16_t idOf(const QEXEncapsulationInfo &e) { return static_cast<uint16_t>(e.encapsulationId & 0xFFFFu); }

// Returns the lowest matching index. Callers pass the index they have now as fallback, so a failed
// search leaves their value unchanged.
int32_t firstEncapsulationWithId(const COMMENDSrWriterRO *ro, uint16_t id, int32_t fallback) {
  for (int32_t i = 0; i < ro->_encapsulationCount; ++i) {
    if (idOf(ro->_encapsulations[i]) == id) return i;
  }
  return fallback;
}

// Either flag alone is enough. onNackFrag uses this to decide whether a sample with an empty first
// buffer has to be serialized before its fragments can be counted.
bool serializedOnDemand(const MIGGeneratorSample *s) {
  return (s->flags & (MIG_RTPS_DATA_FLAG_D | MIG_RTPS_DATA_FLAG_K)) != 0;
}

// The number of fragments of the sample in the writer's first representation.
int64_t fragmentCountOf(const COMMENDSrWriterRO *ro, const MIGGeneratorSample *s) {
  // The serialized buffer of the first representation takes precedence over the plain data length,
  // which serves only when that buffer is absent.
  int64_t size = s->data.length;
  if (s->serializedData != nullptr && ro->_encapsulationCount > 0 && s->serializedData[0].buffer.pointer != nullptr) {
    size = s->serializedData[0].buffer.length;
  }
  // A result of 0 makes scheduleRuns treat any requested fragment as lying beyond the sample.
  // Otherwise the division rounds up: 2500 bytes in fragments of 1000 give 3, the last one short.
  if (size <= 0 || ro->_fragmentSize <= 0) return 0;
  return (size + ro->_fragmentSize - 1) / ro->_fragmentSize;
}

// Opens a message addressed to the reader's unicast destinations. The references are copied into
// the array of the shared context, and the reader's security information is added only once the
// message has begun.
bool beginToReader(COMMENDSrWriterServiceAckContext *a, const char *method) {
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  const int32_t uc = clampCount(rr->unicastLocatorCount, COMMEND_SRW_UNICAST_LOCATOR_MAX);
  for (int32_t i = 0; i < uc; ++i) a->destinations[i] = rr->unicastDestinationWRs[i];
  if (!MIGGenerator_beginMessage(a->service->_facade->generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr,
                                 a->destinations, uc, rw->parent._transportPriority, &rw->parent._secureReceivers,
                                 a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return false;
  }
  MIGGeneratorSecureReceivers_addToMessage(&rw->parent._secureReceivers, &rr->secureReceiverInfo);
  return true;
}

// Ends the message opened by beginToReader; nothing may be added to it afterwards.
bool finishMessage(COMMENDSrWriterServiceAckContext *a, const char *method) {
  if (!MIGGenerator_finishMessage(a->service->_facade->generator, a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    return false;
  }
  return true;
}

// The sample is gone: a GAP for it and a heartbeat of what the writer holds.
void answerWithGap(COMMENDSrWriterServiceAckContext *a, REDACursor *locators, const REDASequenceNumber &requestSn,
                   REDASequenceNumber nextRelevantSn, const char *method) {
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  const uint32_t oid = a->key->writerOid;
  // The highest announced numbers are fetched before the message is begun, so a failure here
  // leaves no message open.
  REDASequenceNumber highest{}, highestVirtual{};
  if (!COMMENDSrWriterService_getHighestSnAnnounced(&highest, &highestVirtual, a->roWriter->_trackLocatorSnState, rw,
                                                    locators, a->roReader, rr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getHighestSnAnnounced");
    return;
  }
  // The GAP covers at least the sample asked for.
  if (REDASequenceNumber_compare(nextRelevantSn, requestSn) <= 0) {
    nextRelevantSn = requestSn;
    REDASequenceNumber_plusplus(&nextRelevantSn);
  }
  if (!beginToReader(a, method)) return;
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SENDS_GAP, method, a->now->sec, a->now->frac, oid,
              requestSn.high, requestSn.low, nextRelevantSn.high, nextRelevantSn.low);
  MIGGenerator *generator = a->service->_facade->generator;
  MIGRtpsBitmap gapBitmap;
  // The bitmap has no bits, only a base. In RTPS a GAP covers the numbers from its start up to the
  // one before the base, here from requestSn to nextRelevantSn - 1.
  MIGRtpsBitmap_reset(&gapBitmap, &nextRelevantSn, 0);
  int32_t gapSize = 0;
  if (!MIGGenerator_addGap(generator, &gapSize, 0, &a->key->readerGuid, oid, &requestSn, &gapBitmap, a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "GAP");
    return;
  }
  COMMENDSrWriterService_countSentGap(a->service, rw, a->roReader, rr, gapSize, locators, a->worker);
  // Raised before the heartbeat is built, so that each one carries a new count; readers use it to
  // tell a new heartbeat from a repeated one.
  ++rw->_heartbeatCount;
  if (!COMMENDSrWriterService_addHeartbeat(generator, 0, &a->key->readerGuid, oid, &rw->parent._firstAvailableSn,
                                           &highest, &rw->parent._firstAvailableVirtualSn, &highestVirtual,
                                           static_cast<int32_t>(rw->_heartbeatCount), a->heartbeatKind, a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "HEARTBEAT");
    return;
  }
  if (!finishMessage(a, method)) return;
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_FRAG_RESPONSE_HB, method, a->now->sec, a->now->frac, oid,
              rw->parent._firstAvailableSn.high, rw->parent._firstAvailableSn.low, highest.high, highest.low,
              static_cast<int>(rw->_heartbeatCount));
  // The time and the statistics of the heartbeat are recorded only after the message has been
  // finished successfully.
  rr->timeOfLastHeartbeat = *a->now;
  COMMENDSrWriterService_countSentHeartbeat(a->service, rw, a->roReader, rr, locators, a->worker);
}

// One repair job per contiguous run of missing fragments, each scheduled on the agents of the
// reader's unicast locators. Runs are cut at the sample's last fragment: a request beyond it
// names nothing the agent could build.
bool scheduleRuns(COMMENDSrWriterServiceAckContext *a, REDACursor *locators, const REDASequenceNumber &requestSn,
                  MIGRtpsBitmap *missing, const MIGGeneratorSample *sample, const char *method) {
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  const COMMENDSrWriterRO *ro = a->roWriter;
  QEXEventJobDispatcher *jobs = a->service->_facade->jobDispatcher;
  // Without a dispatcher or a job group no repair can be defined, so nothing is attempted and
  // false is returned.
  if (jobs == nullptr || rw->_repairFragmentJobGroup == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "define repair job");
    return false;
  }
  const int64_t fragments = fragmentCountOf(ro, sample);
  bool cut = false;
  // The fixed limit on rounds guarantees an end even if the bitmap never runs out of set bits;
  // normally the loop stops when no set bit is left.
  for (int round = 0; round <= MIG_RTPS_BITMAP_SIZE_MAX; ++round) {
    REDASequenceNumber first{};
    // Finds the first set bit, moves the bitmap there, then finds the first clear bit, which ends
    // the run. With base 4 and bits 1, 1, 0 the run starts at 4, the clear bit is 6, and fragments
    // 4 to 5 are taken. The second shift lets the next round begin after this run.
    if (!MIGRtpsBitmap_getFirstBit(missing, &first, 1)) break;
    MIGRtpsBitmap_shift(missing, &first);
    REDASequenceNumber clear{};
    MIGRtpsBitmap_getFirstBit(missing, &clear, 0);
    MIGRtpsBitmap_shift(missing, &clear);
    const int64_t firstFragment = REDASequenceNumber_toInt64(first);
    int64_t lastFragment = REDASequenceNumber_toInt64(clear) - 1;
    // Fragment numbers are zero-based here, so the last valid one is fragments - 1. As runs come
    // in rising order, one that starts beyond the sample means there is nothing useful after it.
    if (firstFragment < 0 || firstFragment >= fragments) {
      cut = true;
      break;
    }
    // With 10 fragments, a run of 8 to 12 is shortened to 8 to 9 and still scheduled; the flag
    // then ends the loop after this job.
    if (lastFragment >= fragments) {
      lastFragment = fragments - 1;
      cut = true;
    }
    COMMENDSrWriterFragmentJobKey key{};
    key.sn = requestSn;
    key.firstFragment = static_cast<int32_t>(firstFragment);
    key.lastFragment = static_cast<int32_t>(lastFragment);
    // The key is carried as raw bytes in the dispatcher's own parameter type, so it must fit in
    // it. Zeroing the storage first gives the bytes after the key a fixed value.
    QEXEventJobDispatcherParam jobStorage;
    std::memset(&jobStorage, 0, sizeof jobStorage);
    std::memcpy(&jobStorage, &key, sizeof key);
    // The product is formed in 64 bits and then limited to the largest int32_t. It counts whole
    // fragments, so 8 to 9 at 1000 bytes give 2000 even when the last fragment is shorter.
    const int64_t size64 = (lastFragment - firstFragment + 1) * static_cast<int64_t>(ro->_fragmentSize);
    const int32_t size = size64 > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size64);
    int32_t result = 0;
    QEXEventJobDispatcherDefinedJob *job =
        QEXEventJobDispatcher_defineJob(jobs, &result, rw->_repairFragmentJobGroup, size, nullptr, &jobStorage,
                                        a->worker);
    // Running out of job resources ends the loop but not with a failure: runs defined earlier stay
    // scheduled.
    if (result == 1 || job == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                  "define repair job. Increase outstanding_asynchronous_sample_allocation.");
      break;
    }
    if (result == 2) {
      // The same fragments are being repaired already.
      if (!QEXEventJobDispatcher_finalizeJob(jobs, job, a->worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finalize job");
        return false;
      }
      break;
    }
    // The fragment numbers in this log entry are zero-based, one less than the numbers in the
    // schedule storage.
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SCHEDULES_REPAIR, method, a->now->sec, a->now->frac,
                a->key->writerOid, requestSn.high, requestSn.low, static_cast<int>(firstFragment),
                static_cast<int>(lastFragment));
    const int32_t uc = clampCount(rr->unicastLocatorCount, COMMEND_SRW_UNICAST_LOCATOR_MAX);
    for (int32_t i = 0; i < uc; ++i) {
      auto *l = static_cast<COMMENDSrWriterLocatorRW *>(
          COMMENDSrWriterService_modifyRecord(locators, &rr->unicastLocatorWRs[i], method, LT));
      // No area is open when the record could not be fetched, hence the jump past the finishing
      // call below. The reader's other locators are still served.
      if (l == nullptr) continue;
      if (l->jobAgent != nullptr) {
        QEXEventJobDispatcherPriority priority;
        std::memset(&priority, 0, sizeof priority);
        // The writer's job priority is the starting value; the structure is then passed by
        // address, along with the agent and the sample, before it is logged and used for
        // scheduling.
        priority.word[0] = rw->parent._jobPriority;
        QEXEventJobDispatcher_getJobPriorityAttribute(jobs, l->jobAgent, &priority, sample);
        COMMEND_log(SUB, QEXLog_LEVEL_TRACE_COMMEND, method, &LOG_SAMPLE_PRIORITY_d, priority.word[0]);
        const int32_t index = l->designatedEncapsulationIndex;
        // The remembered index can go stale, so it is used only if it lies in range and still
        // leads to the designated id. Otherwise the first entry with that id is looked up and
        // stored for next time.
        if (index < 0 || index >= ro->_encapsulationCount ||
            idOf(ro->_encapsulations[index]) != l->designatedEncapsulation) {
          l->designatedEncapsulationIndex = firstEncapsulationWithId(ro, l->designatedEncapsulation, index);
        }
        COMMENDSrWriterScheduleStorage st{};  // the first fragment numbered from 1
        st.remoteReaderWR = *a->readerWR;
        // Turns the zero-based number back into the numbering from 1: first fragment 4 is stored
        // as 5.
        st.nextFragment = static_cast<uint32_t>(firstFragment + 1);
        st.accumulatedUnits = 0;
        st.encapsulationIndex = l->designatedEncapsulationIndex;
        QEXEventJobDispatcherParam scheduleStorage;
        std::memset(&scheduleStorage, 0, sizeof scheduleStorage);
        std::memcpy(&scheduleStorage, &st, sizeof st);
        int32_t scheduled = 0;
        QEXEventJobDispatcher_scheduleJob(jobs, &scheduled, l->jobAgent, job, &priority, 0, &size, &scheduleStorage,
                                          a->worker);
        // An agent that cannot take the job costs only a warning, and the loop goes on to the next
        // locator.
        if (scheduled == 1) {
          COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                      "schedule job. Increase outstanding_asynchronous_sample_allocation.");
        }
      }
      REDACursor_finishReadWriteArea(locators);
    }
    // The job is finalized once, after it has been offered to all the locators, because each
    // scheduleJob call still needs it.
    if (!QEXEventJobDispatcher_finalizeJob(jobs, job, a->worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finalize job");
      return false;
    }
    if (cut) break;
  }
  if (cut) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_DROPPED_s, "fragments beyond the sample");
    // Counts the request once as dropped, even if part of it was scheduled.
    ++rr->droppedAckCount;
  }
  return true;
}

// The serialized data is given back first, while the sample is still on loan, since that call
// needs the sample. The loan ends last, and the sample must not be used afterwards.
void releaseSample(COMMENDSrWriterServiceAckContext *a, MIGGeneratorSample *sample) {
  COMMENDWriterSampleListener *sl = a->rwWriter->parent._sListener;
  COMMENDSrWriterService_returnLocatorsSerializedData(sample, a->roWriter, a->rwWriter, a->worker);
  if (sl->onDataLoanFinish != nullptr) sl->onDataLoanFinish(sl, sample, &a->roWriter->_writerInfo, a->worker);
}

}  // namespace

// Handles one fragment request in three stages: checks that change nothing but the dropped count,
// then the update of the reader's state, then the repair or the GAP. The context's writer and
// reader records must be in place, and requests that fail an early check do not replace the last
// accepted count.
void COMMENDSrWriterService_onNackFrag(COMMENDSrWriterServiceAckContext *a) {
  const char *method = "COMMENDSrWriterService_onNackFrag";
  const COMMENDSrWriterRO *ro = a->roWriter;
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  MIGInterpreterContext *ctx = a->context;
  if (!ro->_fragmentationEnabled) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                "send repair fragments. Not supported by this writer.");
    return;
  }
  // The body as the interpreter checked it: sample number, base, bit count, words and count.
  const int32_t bits = ctx->setBitCount;
  // The fixed part is 20 bytes: 8 for the sample number, 4 each for base, bit count and final
  // count. The bitmap adds one 4-byte word per 32 bits begun, so 33 bits need 2 words and 28 bytes
  // in all. The range of bits is tested first because the length depends on it.
  if (bits < 0 || bits > MIG_RTPS_BITMAP_SIZE_MAX || ctx->submessageBody == nullptr ||
      ctx->submessageLength < 20 + 4 * ((bits + 31) / 32)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_DROPPED_s, "malformed body");
    ++rr->droppedAckCount;
    return;
  }
  // In RTPS the lowest submessage flag marks little-endian content, which is read here without
  // swapping.
  const int needSwap = (ctx->submessageFlags & 0x01) ? 0 : 1;
  const char *cursor = ctx->submessageBody;
  REDASequenceNumber requestSn{};
  if (!MIGRtpsSequenceNumber_deserialize(&requestSn, &cursor, needSwap)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_DESERIALIZATION_s, "request sn");
    return;
  }
  MIGRtpsBitmap missing{};
  if (!MIGRtpsBitmap_deserializeChecked(&missing, &cursor, needSwap, 1, bits)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_DESERIALIZATION_s, "missing bitmap");
    return;
  }
  MIGRtpsEpoch count = 0;
  if (!MIGRtpsEpoch_deserialize(&count, &cursor, needSwap)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_DESERIALIZATION_s, "epoch");
    return;
  }
  if (REDASequenceNumber_toInt64(requestSn) < 1) {
    // Sequence numbers count from 1: there is no such sample.
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_DROPPED_s, "sample number below 1");
    ++rr->droppedAckCount;
    return;
  }
  // Passing through uint32_t keeps a base above 0x7FFFFFFF from being sign-extended when it is
  // widened.
  const uint64_t base = static_cast<uint64_t>(static_cast<uint32_t>(missing.lead.low));
  if (base == 0 && !a->roReader->zeroBasedFragmentNumbers) {
    // Fragments are numbered from 1 on the wire: there is no fragment 0 to repair.
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_DROPPED_s, "fragment base 0");
    ++rr->droppedAckCount;
    return;
  }
  // The reader has answered since its match, with this alone perhaps: still counted silent, it
  // would be asked less and less often, then not at all.
  COMMENDSrWriterService_noteReaderAnswered(rw, rr);
  // After this flag has been set, the next request is accepted whatever its count, and its count
  // becomes the new reference.
  if (rr->acceptNextNackFragCount) {
    rr->acceptNextNackFragCount = 0;
  } else if (rr->lastNackFragCount - count < 0x80000000u) {
    return;
  }
  rr->lastNackFragCount = count;
  // When nonprogressing readers are not inactivated, every accepted request counts as progress.
  // Otherwise the base must differ from the last one or the sample number be higher, so asking
  // again for sample 7 from the same base is no progress. The comparison must come before the last
  // values are overwritten below.
  const bool progress = !ro->_inactivateNonprogressingReaders || base != rr->lastNackFragBase ||
                        REDASequenceNumber_compare(requestSn, rr->lastNackFragSn) > 0;
  if (progress) rr->nonProgressCount = 0;
  rr->lastNackFragBase = base;
  rr->lastNackFragSn = requestSn;
  // From here on the bitmap counts fragments from 0, as scheduleRuns expects. The base was refused
  // above if it was 0 for such a reader, so this cannot go below 0. lastNackFragBase keeps the
  // number as received.
  if (!a->roReader->zeroBasedFragmentNumbers) REDASequenceNumber_minusminus(&missing.lead);
  // A reader still missing fragments may be a sign that samples are kept too briefly. The duration
  // is raised only if some readers have positive acknowledgements disabled, the adaptive mode is
  // on, this reader is no late joiner and the time for the next increase has passed.
  if (rw->_numPositiveAcksDisabledRR != 0 && rw->_adaptiveSampleKeepDuration && !rr->lateJoiner &&
      QEXNtpTime_compare(*a->now, rw->_nextKeepDurationIncreaseTime) > 0) {
    if (!COMMENDSrWriterService_increaseKeepDuration(ro, rw, a->now, method, a->worker)) return;
  }
  if (!REDACursor_unfreezeReadWriteArea(a->writerCursor)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, WT);
    return;
  }
  if (!REDACursor_unfreezeReadWriteArea(a->readerCursor)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, RT);
    return;
  }
  // The flag and the two counters change together and only on the step from inactive to active, so
  // a reader is never counted twice and the sum of both counters stays the same. The listener is
  // told after the counters are right.
  if (progress && !(rr->flags & COMMEND_SRW_RR_FLAG_ACTIVE)) {
    rr->flags |= COMMEND_SRW_RR_FLAG_ACTIVE;
    ++rw->_numActiveRR;
    --rw->_numInactiveRR;
    COMMENDWriterActivityListener *al = rw->_aListener;
    if (al->onRemoteReaderActive != nullptr) al->onRemoteReaderActive(al, a->roReader, a->worker);
  }
  COMMENDSrWriterCursorStack cursors;
  // The cursor is pushed on the local stack object, and none of the exits below finishes it
  // explicitly.
  REDACursor *locators =
      cursors.push(COMMENDSrWriterService_startCursor(a->service->_locatorCursorPW[2], a->worker, method, LT, false));
  if (locators == nullptr) return;
  // Checks the remembered index in the same way as scheduleRuns does for a locator; if no entry
  // has the CDR id, the old value stays.
  const int32_t current = rr->unicastEncapsulationIndex[0];
  if (current < 0 || current >= ro->_encapsulationCount ||
      idOf(ro->_encapsulations[current]) != ENCAPSULATION_CDR) {
    rr->unicastEncapsulationIndex[0] = firstEncapsulationWithId(ro, ENCAPSULATION_CDR, current);
  }
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  MIGGeneratorSample *sample = nullptr;
  int valid = 0;
  // Starts at the requested number, so if the listener leaves it untouched, answerWithGap moves it
  // on by one and covers exactly this sample.
  REDASequenceNumber nextRelevantSn = requestSn, nextRelevantVirtualSn{};
  uint32_t filterStatus[2] = {0, 0};
  if (sl->onDataRequest == nullptr ||
      !sl->onDataRequest(sl, &sample, &valid, &rw->parent._firstAvailableSn, &nextRelevantSn,
                         &rw->parent._firstAvailableVirtualSn, &nextRelevantVirtualSn, nullptr, &ro->_writerInfo,
                         &requestSn, COMMEND_SRW_FILTER_INDEX_NONE, filterStatus, a->now, &a->roReader->virtualGuid,
                         a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "request data");
    return;
  }
  // A sample reported as valid but not delivered is treated as gone, so the code below can use the
  // pointer whenever valid is set.
  if (valid && sample == nullptr) valid = 0;
  if (valid && serializedOnDemand(sample) && ro->_encapsulationCount > 0 && sample->serializedData != nullptr &&
      sample->serializedData[0].buffer.pointer == nullptr) {
    // Fills the first representation now, because fragmentCountOf takes the size from that buffer
    // and would otherwise fall back on the plain data length.
    if (sl->onSerializeSample == nullptr ||
        !sl->onSerializeSample(sl, &ro->_writerInfo, sample, idOf(ro->_encapsulations[0]), a->worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "serialize sample");
      // The loan is ended here because the GAP path does not release a sample. Clearing the
      // pointer keeps it from being used after that.
      if (sl->onDataLoanFinish != nullptr) sl->onDataLoanFinish(sl, sample, &ro->_writerInfo, a->worker);
      valid = 0;
      sample = nullptr;
    }
  }
  if (!valid) {
    answerWithGap(a, locators, requestSn, nextRelevantSn, method);
    return;
  }
  scheduleRuns(a, locators, requestSn, &missing, sample, method);
  // Runs whatever scheduleRuns returned, so the loan also ends when no job could be defined.
  releaseSample(a, sample);
}

// Passes an application acknowledgement to the listener and, if it is accepted, echoes it to the
// reader as a confirmation. A writer that suppresses these messages ignores it without logging or
// counting.
void COMMENDSrWriterService_onAppAck(COMMENDSrWriterServiceAckContext *a) {
  const char *method = "COMMENDSrWriterService_onAppAck";
  COMMENDSrWriterRW *rw = a->rwWriter;
  MIGInterpreterContext *ctx = a->context;
  if (rw->_suppressAppAck) return;
  // The content opens with a 4-octet count; anything shorter is not an APP_ACK.
  MIGRtpsAppAck received{};
  // Parsing moves this local copy, so the context's own body pointer stays at the start.
  char *position = ctx->submessageBody;
  if (ctx->submessageBody == nullptr || ctx->submessageLength < 4 ||
      !MIGRtpsAppAck_setFromBuffer(&received, &position, ctx->submessageLength, ctx->submessageFlags)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_DESERIALIZATION_s, "APP_ACK");
    ++a->rwReader->droppedAckCount;
    return;
  }
  const MIGRtpsGuid &g = a->key->readerGuid;
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_RECEIVES_APP_ACK, method, a->now->sec, a->now->frac,
              a->key->writerOid, g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId);
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  // The listener comes before the confirmation: if there is no handler or it refuses, the reader
  // is not told that its acknowledgement was taken.
  if (sl->onAppAck == nullptr ||
      !sl->onAppAck(sl, &a->roWriter->_writerInfo, &received, &g, &a->roReader->virtualGuid, a->now, a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "on application acknowledgment received");
    return;
  }
  if (!beginToReader(a, method)) return;
  // The confirmation is built from the parsed message itself, so received must stay unchanged
  // after the listener has seen it.
  if (!MIGGenerator_addAppAckConf(a->service->_facade->generator, 0, &g, a->key->writerOid, &received, a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "APP_ACK_CONF");
    return;
  }
  // Nothing depends on the outcome here; a failure is logged inside the call.
  finishMessage(a, method);
}
