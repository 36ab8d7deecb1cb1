// The input side of the reliable writer: the interpreter listener that finds the remote reader
// and the writer a submessage is for, and the handling of the acknowledgement kinds (ACK,
// ACK_BATCH, ACK_SESSION). NACK_FRAG and APP_ACK go on in writer_nack_frag.cpp.
#include <cstring>

#include "containers/cursor.h"
#include "containers/inline_list.h"
#include "protocol/commend_log.h"
#include "protocol/writer_service.h"
#include "rtps/bitmap.h"
#include "rtps/generator.h"
#include "rtps/primitives.h"
#include "rtps/message_format.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;

const QEXLogMessage LOG_RECEIVES_ACKNACK = {
    QEXLog_makeId(M, 12, 0x001),
    "%s:[%d,%u] writer oid 0x%x receives ACKNACK from reader 0x%x.%x.%x.%x for lead [(%#010d,%08u)] bitcount(%d), "
    "epoch(%d), isPureNack(%d)\n"};
const QEXLogMessage LOG_PREEMPTIVE_GAP = {
    QEXLog_makeId(M, 12, 0x002),
    "%s:[%d,%u] writer oid 0x%x sends preemptive GAP to volatile reader (0x%x,0x%x,0x%x,0x%x)\n"};
const QEXLogMessage LOG_RESPONSE_HB = {
    QEXLog_makeId(M, 12, 0x003),
    "%s:[%d,%u] writer oid 0x%x sends response HB for sn (%#010d,%08u)-(%#010d,%08u) epoch(%d)\n"};
const QEXLogMessage LOG_DESERIALIZATION_s = {QEXLog_makeId(M, 12, 0x004), "deserialization error: %s\n"};
const QEXLogMessage LOG_ADD_TO_MIG_s = {QEXLog_makeId(M, 12, 0x005), "!add %s to MIG\n"};
const QEXLogMessage LOG_UNFREEZE_s = {QEXLog_makeId(M, 12, 0x006), "!unfreeze %s\n"};
const QEXLogMessage LOG_COPY_IN_TABLE_s = {QEXLog_makeId(M, 12, 0x007), "!copy in table %s\n"};
const QEXLogMessage LOG_MALFORMED_s = {QEXLog_makeId(M, 12, 0x008), "malformed %s dropped\n"};

const char *const RT = COMMEND_SRW_REMOTE_READER_TABLE_NAME;
const char *const WT = COMMEND_SRW_WRITER_TABLE_NAME;
const char *const LT = COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME;
const char *const GT = COMMEND_SRW_GROUP_TABLE_NAME;

constexpr uint8_t FLAG_E = 0x01;
constexpr uint8_t FLAG_FINAL = 0x02;
constexpr uint8_t FLAG_PURE_NACK = 0x04;

// Reduces a comparison to -1, 0 or 1, so that prevCmp and newCmp can be tested for equality and
// not just for their sign.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
// collectInGroups uses this on a group's repairReaderWR to tell whether the group holds a request
// since its last repair.
bool isNull(const REDAWeakReference &wr) {
  return wr._manager == nullptr || wr._referentIndex == REDA_WEAK_REFERENCE_INDEX_INVALID;
}
// Bounds a stored count before it is used as a loop limit or array length: -1 gives 0, and a count
// above max gives max.
int32_t clampCount(int32_t n, int32_t max) { return n < 0 ? 0 : (n > max ? max : n); }

// What one ACKNACK carries through its stages. ackBitmap starts as the received set but is
// rewritten on the way: sendPreemptiveGap makes it the GAP's empty set and onNack cuts it at the
// last available number. prevCmp and newCmp place the reader's first unacknowledged number against
// the writer's, before and after the update. groups stays null for a reader without multicast
// groups.
struct AckState {
  COMMENDSrWriterServiceAckContext *a;
  const char *method;
  MIGRtpsBitmap ackBitmap;
  REDASequenceNumber highest{}, highestVirtual{};
  REDACursor *locators = nullptr;
  REDACursor *groups = nullptr;
  bool pureNack = false;
  bool progress = false;
  bool wasListed = false;
  int prevCmp = 0, newCmp = 0;
};

void countReceived(COMMENDSrWriterServiceAckContext *a, bool ack) {
  // A negative length counts as 0, and 12 bytes are added to each submessage: a length of 28 is
  // counted as 40.
  const uint64_t bytes = static_cast<uint64_t>(a->context->submessageLength > 0 ? a->context->submessageLength : 0) + 12;
  // The writer's and the reader's statistics are each optional, so each pointer is tested on its
  // own.
  COMMENDLocalWriterStatistics *ws = a->rwWriter->parent._stats;
  COMMENDMatchedSubscriptionStats *rs = a->rwReader->stats;
  if (ack) {
    if (ws != nullptr) {
      COMMENDStatistics_addEvent(&ws->received_ack_count, bytes);
    }
    if (rs != nullptr) {
      COMMENDStatistics_addEvent(&rs->received_ack_count, bytes);
    }
  } else {
    if (ws != nullptr) {
      COMMENDStatistics_addEvent(&ws->received_nack_count, bytes);
    }
    if (rs != nullptr) {
      COMMENDStatistics_addEvent(&rs->received_nack_count, bytes);
    }
  }
}

// Reads the set and the count from the body as the interpreter checked it. A body that does not
// hold what its set says (shorter than the lead, bit count, words and count, or a bit count above
// 256) is dropped: reading on would take the count from the set's words and move the reader's
// acknowledgement state on garbage.
bool readAckNack(AckState *s, uint32_t *count, bool *haveCount) {
  MIGInterpreterContext *ctx = s->a->context;
  const int needSwap = (ctx->submessageFlags & FLAG_E) ? 0 : 1;
  const int32_t bits = ctx->setBitCount;
  *haveCount = ctx->sourceVersion >= 0x0101;
  // The set's words are rounded up to whole 32 bits: 32 bits need 12 + 4 = 16 bytes, 33 bits need
  // 12 + 8 = 20, and a sender whose version carries the count needs 4 more.
  const int32_t need = 12 + 4 * ((bits + 31) / 32) + (*haveCount ? 4 : 0);
  if (bits < 0 || bits > MIG_RTPS_BITMAP_SIZE_MAX || ctx->submessageBody == nullptr ||
      ctx->submessageLength < need) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, s->method, &LOG_MALFORMED_s, "ACKNACK");
    return false;
  }
  const char *cursor = ctx->submessageBody;
  // Moves cursor past the lead, bit count and words, so the count below is read from right behind
  // them.
  if (!MIGRtpsBitmap_deserializeChecked(&s->ackBitmap, &cursor, needSwap, 0, bits)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, s->method, &LOG_MALFORMED_s, "ACKNACK");
    return false;
  }
  // Sequence numbers count from 1: a set based below says nothing the writer could answer.
  if (REDASequenceNumber_toInt64(s->ackBitmap.lead) < 1) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, s->method, &LOG_MALFORMED_s, "ACKNACK");
    return false;
  }
  *count = 0;
  if (*haveCount && !MIGRtpsEpoch_deserialize(count, &cursor, needSwap)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &LOG_DESERIALIZATION_s, "epoch");
    *count = 0;
  }
  return true;
}

// The count test: false when the ACKNACK repeats or predates the last accepted one. The first
// ACKNACK of a reader (its preemptive one, based at 1 without bits, as a rule) is taken whatever
// its count.
bool acceptCount(COMMENDSrWriterRemoteReaderRW *rr, uint32_t count) {
  // One-shot: the first ACKNACK sets the base that later counts are measured against, and from
  // then on the comparison below applies.
  if (rr->acceptNextAckCount) {
    rr->acceptNextAckCount = 0;
    rr->lastAckCount = count;
    return true;
  }
  // Unsigned subtraction makes the test hold across wrap-around. With 5 accepted last, a 5 gives 0
  // and a 3 gives 2, both refused; a 6 gives 0xFFFFFFFF and passes. After 0xFFFFFFFF a count of 0
  // also gives 0xFFFFFFFF and passes.
  if (rr->lastAckCount - count < 0x80000000u) return false;
  rr->lastAckCount = count;
  return true;
}

// A volatile reader acknowledging below what it can still get: one message with a GAP up to the
// first number it may still need and a final heartbeat.
bool sendPreemptiveGap(AckState *s) {
  COMMENDSrWriterServiceAckContext *a = s->a;
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  const uint32_t oid = a->key->writerOid;
  const MIGRtpsGuid &guid = a->key->readerGuid;
  // Copied now, because the reset below overwrites the lead and the GAP still has to start at the
  // number the reader asked for.
  const REDASequenceNumber firstRequested = s->ackBitmap.lead;
  rr->lateJoiner = 0;
  // The larger of the two first unacknowledged numbers ends the GAP. With lead 1, reader at 5 and
  // writer at 3, the base is 5 and the GAP covers 1 to 4.
  const REDASequenceNumber base = REDASequenceNumber_compare(rr->firstUnackedSn, rw->_firstUnackedSn) > 0 ? rr->firstUnackedSn
                                                                                  : rw->_firstUnackedSn;
  // The received set is replaced for good. When this method succeeds, onAckNack carries on with an
  // empty set based here, so the acknowledgement is taken at this base and the bits the reader
  // sent are no longer looked at.
  MIGRtpsBitmap_reset(&s->ackBitmap, &base, 0);
  MIGGenerator *generator = a->service->_facade->generator;
  const int32_t uc = clampCount(rr->unicastLocatorCount, COMMEND_SRW_UNICAST_LOCATOR_MAX);
  if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, rr->unicastDestinationWRs, uc,
                                 rw->parent._transportPriority, &rw->parent._secureReceivers, a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return false;
  }
  MIGGeneratorSecureReceivers_addToMessage(&rw->parent._secureReceivers, &rr->secureReceiverInfo);
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, s->method, &LOG_PREEMPTIVE_GAP, s->method, a->now->sec, a->now->frac, oid,
              guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId, guid.objectId);
  int32_t gapSize = 0;
  if (!MIGGenerator_addGap(generator, &gapSize, 0, &guid, oid, &firstRequested, &s->ackBitmap, a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &LOG_ADD_TO_MIG_s, "GAP");
    return false;
  }
  // Raised before the heartbeat is built, so that it goes out with a count of its own; a reader
  // ignores a heartbeat whose count it has already seen.
  ++rw->_heartbeatCount;
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, s->method, &LOG_RESPONSE_HB, s->method, a->now->sec, a->now->frac, oid,
              rw->parent._firstAvailableSn.high, rw->parent._firstAvailableSn.low, s->highest.high, s->highest.low,
              static_cast<int>(rw->_heartbeatCount));
  // Announces from the first available number to the highest one announced to this reader. The
  // final flag means the reader need not answer when it misses nothing.
  if (!COMMENDSrWriterService_addHeartbeat(generator, FLAG_FINAL, &guid, oid, &rw->parent._firstAvailableSn,
                                           &s->highest, &rw->parent._firstAvailableVirtualSn, &s->highestVirtual,
                                           static_cast<int32_t>(rw->_heartbeatCount), a->heartbeatKind, a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &LOG_ADD_TO_MIG_s, "HEARTBEAT");
    return false;
  }
  if (!MIGGenerator_finishMessage(generator, a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    return false;
  }
  // Both statistics are raised only after finishMessage succeeded, so a message that failed on the
  // way is not counted as sent.
  COMMENDSrWriterService_countSentHeartbeat(a->service, rw, a->roReader, rr, s->locators, a->worker);
  COMMENDSrWriterService_countSentGap(a->service, rw, a->roReader, rr, gapSize, s->locators, a->worker);
  return true;
}

// The answer to a lead below the reader's first relevant number.
bool onStaleLead(AckState *s) {
  COMMENDSrWriterServiceAckContext *a = s->a;
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  // Set before the list is touched; updateAcknowledgement clears it once the reader's first
  // unacknowledged number is no longer below the writer's.
  rr->holdInPendingAckList = 1;
  if (rr->multicastLocatorCount == 0 &&
      !COMMENDWriterService_addRRToUnicastPendingAckList(rw, nullptr, nullptr, nullptr, rr, 0, 0)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &QEX_LOG_ANY_FAILURE_s, "add RR to pending ack list");
    return false;
  }
  // Any history mode but 1 is answered at once with a GAP. Mode 1 goes on below as a late joiner,
  // which is served through a timed heartbeat rather than from here.
  if (rr->historyMode != 1) return sendPreemptiveGap(s);
  const REDASequenceNumber zero = {0, 0};
  // Nothing has been written yet, so there is nothing to keep for this reader and no heartbeat to
  // schedule; the ACKNACK still continues through the later stages.
  if (a->roReader->disablePositiveAcks && REDASequenceNumber_compare(rw->parent._lastAvailableSn, zero) == 0) return true;
  if (a->roReader->disablePositiveAcks) {
    // updateAcknowledgement returns early for a reader with positive acks disabled and never
    // reaches the test that sets caughtUp. It is therefore set here, and a deadline of now plus
    // the sample keep duration goes with it.
    rr->caughtUp = 1;
    rr->keepDurationDeadline = COMMENDSrWriterService_addTime(*a->now, rw->_sampleKeepDuration);
  } else {
    rr->caughtUp = 0;
  }
  rr->lateJoiner = 1;
  const QEXNtpTime at = COMMENDSrWriterService_addTime(*a->now, rw->_lateJoinerHeartbeatPeriod);
  return COMMENDSrWriterService_postLateJoinerHeartbeatEvent(a->service, rw, &at, s->method) != 0;
}

// Moves the reader's and the writer's first unacknowledged numbers; false when the handling ends.
bool updateAcknowledgement(AckState *s) {
  COMMENDSrWriterServiceAckContext *a = s->a;
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  // Must be taken before updateLowestUnackSn, which is given the new lead; the counters below need
  // to know where the reader stood before it.
  s->prevCmp = sign(REDASequenceNumber_compare(rr->firstUnackedSn, rw->_firstUnackedSn));
  if (!COMMENDSrWriterService_updateLowestUnackSn(&s->highest, &s->highestVirtual, a->roWriter->_trackLocatorSnState,
                                                  rw, s->locators, a->roReader, rr, &s->ackBitmap.lead)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &QEX_LOG_ANY_FAILURE_s, "updateLowestUnackSn");
    return false;
  }
  // The set of owed repairs restarts at the reader's new first unacknowledged number. What this
  // ACKNACK asks for is folded in afterwards, by onNack.
  MIGRtpsBitmap_reset(&rr->nackBitmap, &rr->firstUnackedSn, MIG_RTPS_BITMAP_SIZE_MAX);
  // Such a reader takes no part in the counters of unacknowledged readers, so the rest of the
  // bookkeeping is skipped and the handling goes on to the NACK stage.
  if (a->roReader->disablePositiveAcks) return true;
  // The late joiner is done once everything up to lateJoinerLastSn is acknowledged: with 10 as the
  // last number, a first unacknowledged number of 11 ends the phase and 10 does not.
  if (!rr->caughtUp && REDASequenceNumber_compare(rr->lateJoinerLastSn, rr->firstUnackedSn) < 0) {
    rr->caughtUp = 1;
    rr->lateJoinerLastSn = {-1, 0xFFFFFFFFu};
  }
  s->newCmp = sign(REDASequenceNumber_compare(rr->firstUnackedSn, rw->_firstUnackedSn));
  if (!REDACursor_unfreezeReadWriteArea(a->writerCursor)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &LOG_UNFREEZE_s, WT);
    return false;
  }
  if (!REDACursor_unfreezeReadWriteArea(a->readerCursor)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &LOG_UNFREEZE_s, RT);
    return false;
  }
  // Read again after the update and compared with wasListed, which onAckNack took before it: the
  // difference shows that the reader left the pending list in between.
  const bool listed = rr->pendingAckNode.inlineList != nullptr;
  const bool active = (rr->flags & COMMEND_SRW_RR_FLAG_ACTIVE) != 0;
  if (s->wasListed && active && !listed && s->prevCmp == s->newCmp) {
    // It left the list without moving against the writer: it no longer counts where it was.
    if (s->prevCmp == 0) --rw->_numRRAtCurUnackedSn;
    // A reader ahead of the writer's number (sign 1) is in neither counter, so there is no third
    // case.
    if (s->prevCmp < 0) --rw->_numRRBehindCurUnackedSn;
  }
  // An inactive reader that makes progress counts as active again. The flag and the two totals
  // change together, so that active and inactive still add up to the same number of readers.
  if (s->progress && !active) {
    rr->flags |= COMMEND_SRW_RR_FLAG_ACTIVE;
    ++rw->_numActiveRR;
    --rw->_numInactiveRR;
    if (s->wasListed) {
      // The reader is entered at its previous position, not its new one: updateUnackedCounters
      // below moves it from prevCmp to newCmp and needs to find it counted at prevCmp.
      if (s->prevCmp < 0) ++rw->_numRRBehindCurUnackedSn;
      if (s->prevCmp == 0) ++rw->_numRRAtCurUnackedSn;
    }
    COMMENDWriterActivityListener *al = rw->_aListener;
    if (al->onRemoteReaderActive != nullptr) al->onRemoteReaderActive(al, a->roReader, a->worker);
  }
  // With no active reader the handling ends here: the false makes onAckNack return before it
  // counts the submessage or looks at the requested numbers.
  if (rw->_numActiveRR == 0) return false;
  if (rr->holdInPendingAckList && s->newCmp >= 0) rr->holdInPendingAckList = 0;
  if (s->wasListed) {
    // 0 is a failure, 2 asks for a full recount, and any other result lets the check of the
    // counters below decide.
    const int r = COMMENDSrWriterService_updateUnackedCounters(rw, s->prevCmp, s->newCmp, s->method);
    if (r == 0) return false;
    if (r == 2) {
      // The counters had drifted: count again from the list rather than leave them stale.
      if (!COMMENDSrWriterService_updateLowestUnackedSnByAll(rw, a->roWriter, a->key, a->service, a->worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &QEX_LOG_ANY_FAILURE_s, "updateLowestUnackedSnByAll");
        return false;
      }
      rw->_recomputeFirstUnackedByAll = 0;
      return true;
    }
  }
  // No counted reader is at or behind the writer's first unacknowledged number, so nobody holds it
  // back. With the writer at 5 and readers at 5 and 8, an acknowledgement that moves the first to
  // 7 empties both counters, and the number is worked out again.
  if (rw->_numRRAtCurUnackedSn == 0 && rw->_numRRBehindCurUnackedSn == 0) {
    COMMENDSrWriterService_recomputeFirstUnackedSn(rw, a->roWriter, &a->roReader->virtualGuid, a->worker);
  } else if (a->roReader->perReaderAckNotification == 1) {
    // The writer's own number stays where it is, but a reader with per-reader notification still
    // has its own first unacknowledged number reported to the sample listener.
    COMMENDWriterSampleListener *sl = rw->parent._sListener;
    if (sl->onFirstUnackedSnChange != nullptr) {
      sl->onFirstUnackedSnChange(sl, nullptr, &a->roWriter->_writerInfo, &a->roReader->virtualGuid, 1,
                                 &rr->firstUnackedSn, a->worker);
    }
  }
  return true;
}

// Folds the NACKed set into the reader's own set of owed repairs.
void foldIntoNackBitmap(COMMENDSrWriterRemoteReaderRW *rr, const MIGRtpsBitmap &set) {
  MIGRtpsBitmap &nack = rr->nackBitmap;
  if (REDASequenceNumber_compare(nack.lead, set.lead) <= 0) {
    // The new set starts beyond the end of the old one, so one window cannot be extended to the
    // other and the newer set replaces it. With lead 10 and 256 bits, a set based at 266 (distance
    // 256) replaces, while one based at 265 is merged.
    if (MIGRtpsSequenceNumber_getDistance(&nack.lead, &set.lead) >= nack.bitCount) {
      nack = set;
    } else {
      MIGRtpsBitmap_merge(&nack, &set);
    }
  } else {
    // Here the new set has the lower lead. The merge target is the set that starts lower, so the
    // merge is done in a copy of the new set and then stored.
    MIGRtpsBitmap u = set;
    MIGRtpsBitmap_merge(&u, &nack);
    nack = u;
  }
}

// The request of a reader reached through multicast groups: each group collects what its readers
// ask for and decides, by the multicast resend threshold, whether to repair by multicast.
bool collectInGroups(AckState *s) {
  COMMENDSrWriterServiceAckContext *a = s->a;
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  // How many different readers must ask before the group repairs by multicast: 1 means the first
  // request is enough, 2 the second reader, 3 or more is counted through requestReaders.
  const int32_t threshold = rw->_multicastResendThreshold;
  const int32_t n = clampCount(rr->groupCount, COMMEND_SRW_MULTICAST_LOCATOR_MAX);
  for (int32_t i = 0; i < n; ++i) {
    auto *g = static_cast<COMMENDSrWriterGroupRW *>(
        COMMENDSrWriterService_modifyRecord(s->groups, &rr->groupWRs[i], s->method, GT));
    if (g == nullptr) return false;
    g->flags |= COMMEND_SRW_GROUP_FLAG_REPAIR_PENDING;
    // First request since the last repair: the set is taken as it is and the reader is remembered
    // as the one to repair.
    if (isNull(g->repairReaderWR)) {
      g->requestedBitmap = s->ackBitmap;
      g->repairReaderWR = *a->readerWR;
      if (threshold == 1) g->flags |= COMMEND_SRW_GROUP_FLAG_MULTICAST;
      if (threshold >= 3 && g->requestReaders != nullptr) {
        g->requestReaders[0] = *a->readerWR;
        g->requestReaderCount = 1;
      }
    } else if (REDAWeakReference_compare(&g->repairReaderWR, a->readerWR) == 0 && threshold <= 2) {
      if (REDASequenceNumber_compare(g->requestedBitmap.lead, s->ackBitmap.lead) > 0) {
        g->requestedBitmap = s->ackBitmap;
      } else {
        MIGRtpsBitmap_merge(&g->requestedBitmap, &s->ackBitmap);
      }
    } else {
      if (REDASequenceNumber_compare(g->requestedBitmap.lead, s->ackBitmap.lead) <= 0) {
        MIGRtpsBitmap_merge(&g->requestedBitmap, &s->ackBitmap);
      } else {
        // As in foldIntoNackBitmap, the set with the lower lead has to be the merge target, so
        // nothing collected before is lost.
        MIGRtpsBitmap u = s->ackBitmap;
        MIGRtpsBitmap_merge(&u, &g->requestedBitmap);
        g->requestedBitmap = u;
      }
      if (!(g->flags & COMMEND_SRW_GROUP_FLAG_MULTICAST)) {
        if (threshold <= 2) {
          g->flags |= COMMEND_SRW_GROUP_FLAG_MULTICAST;
        } else {
          bool known = false;
          // The list holds at most threshold - 1 readers, and the clamp keeps the search within
          // that even if the stored count is off.
          const int32_t count = clampCount(g->requestReaderCount, threshold - 1);
          for (int32_t k = 0; k < count && g->requestReaders != nullptr; ++k) {
            if (REDAWeakReference_compare(&g->requestReaders[k], a->readerWR) == 0) known = true;
          }
          if (!known) {
            // With threshold 3 the list has two places: readers A and B fill it, a repeat from
            // either changes nothing, and a third reader C finds it full and turns the group to
            // multicast.
            if (g->requestReaders != nullptr && g->requestReaderCount < threshold - 1) {
              g->requestReaders[g->requestReaderCount++] = *a->readerWR;
            } else {
              g->flags |= COMMEND_SRW_GROUP_FLAG_MULTICAST;
            }
          }
        }
      }
    }
    // The record is finished before the cursor moves on to the next group in the following round.
    REDACursor_finishReadWriteArea(s->groups);
  }
  return true;
}

// A later answer: the NACK response event (delayed, or for an asynchronous writer, the repair
// jobs behind it).
bool postResponse(AckState *s, const QEXNtpTime *delayedTime, const QEXNtpTime *delayedSnooze) {
  COMMENDSrWriterServiceAckContext *a = s->a;
  COMMENDSrWriterService *me = a->service;
  QEXNtpTime time{}, snooze{0, 0};
  // The two pointers come as a pair: onNack passes both when the activity listener chose a delay,
  // and neither when the event should run as soon as possible.
  if (delayedTime != nullptr) {
    time = *delayedTime;
    snooze = *delayedSnooze;
  } else {
    QEXClock *clock = me->_facade->internalClock;
    // Without a usable clock the reception time stands in, so the event is still due at once.
    if (clock == nullptr || !clock->getTime(clock, &time)) time = *a->now;
  }
  COMMENDSrWriterSendDataEventStorage storage{};
  storage.remoteReaderWR = *a->readerWR;
  storage.pureNackBitmap = nullptr;
  // An ordinary NACK already sits in the reader's or the groups' sets. A pure one may be held only
  // in this call's state, which is gone when the event runs, so it travels in a pool buffer that
  // is also linked to the reader.
  if (s->pureNack) {
    auto *copy =
        static_cast<COMMENDSrWriterPureNackBitmap *>(REDAFastBufferPool_getBuffer(a->roWriter->_nackBitmapPool));
    if (copy == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &QEX_LOG_GET_FAILURE_s, "nack bitmap");
      return false;
    }
    REDAInlineListNode_init(&copy->node);
    copy->bitmap = s->ackBitmap;
    REDAInlineList_addNodeToBackEA(&a->rwReader->pureNackBitmaps, &copy->node);
    storage.pureNackBitmap = copy;
  }
  QEXEventGeneratorListenerStorage raw;
  // The bytes behind the copied structure are zeroed as well, so the event's storage holds nothing
  // left over from the stack.
  std::memset(&raw, 0, sizeof raw);
  std::memcpy(&raw, &storage, sizeof storage);
  QEXEventGenerator *events = me->_facade->eventGenerator;
  // Matched on nothing: every request is an event of its own.
  if (me->_sendDataEventListener.base.onEvent == nullptr || events == nullptr ||
      !events->postEvent(events, &time, &snooze, &me->_sendDataEventListener.base, &raw, 0)) {
    // No event will ever take the copy, so it is unlinked first and then given back; the other
    // order would leave the reader's list pointing at a pool buffer that can be handed out again.
    if (storage.pureNackBitmap != nullptr) {
      REDAInlineList_removeNodeEA(&a->rwReader->pureNackBitmaps, &storage.pureNackBitmap->node);
      REDAFastBufferPool_returnBuffer(a->roWriter->_nackBitmapPool, storage.pureNackBitmap);
    }
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &QEX_LOG_ADD_FAILURE_s, "event");
    return false;
  }
  return true;
}

// The repair on this thread.
bool repairNow(AckState *s) {
  COMMENDSrWriterServiceAckContext *a = s->a;
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  MIGRtpsBitmap missing{};
  int32_t anyNack = 0, useMulticast = 0;
  REDAWeakReference groupDestWRs[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  // An invalid reference marks a place without a multicast destination; just the groups that
  // repair by multicast fill theirs below.
  for (REDAWeakReference &w : groupDestWRs) REDAWeakReference_setInvalid(&w);
  if (rr->groupCount > 0) {
    const int32_t n = clampCount(rr->groupCount, COMMEND_SRW_MULTICAST_LOCATOR_MAX);
    for (int32_t i = 0; i < n; ++i) {
      auto *g = static_cast<COMMENDSrWriterGroupRW *>(
          COMMENDSrWriterService_modifyRecord(s->groups, &rr->groupWRs[i], s->method, GT));
      if (g == nullptr) return false;
      // The first group starts the set and the later ones are merged into it, so one repair
      // answers what was asked through all of the reader's groups.
      if (i == 0) {
        missing = g->requestedBitmap;
      } else {
        MIGRtpsBitmap_merge(&missing, &g->requestedBitmap);
      }
      if (g->flags & COMMEND_SRW_GROUP_FLAG_REPAIR_PENDING) anyNack = 1;
      if (g->flags & COMMEND_SRW_GROUP_FLAG_MULTICAST) {
        const auto *key = static_cast<const COMMENDSrWriterGroupKey *>(REDACursor_getKey(s->groups));
        if (key != nullptr) groupDestWRs[i] = key->destinationWR;
        useMulticast = 1;
        g->timeOfLastMulticastRepair = *a->now;
      }
      // Starts a new round of collection: with repairReaderWR invalid and the list empty, the next
      // request is again treated as the group's first and the threshold is counted from the
      // beginning.
      MIGRtpsBitmap_reset(&g->requestedBitmap, &rw->_firstUnackedSn, MIG_RTPS_BITMAP_SIZE_MAX);
      REDAWeakReference_setInvalid(&g->repairReaderWR);
      g->requestReaderCount = 0;
      g->flags &= ~(COMMEND_SRW_GROUP_FLAG_MULTICAST | COMMEND_SRW_GROUP_FLAG_REPAIR_PENDING);
      REDACursor_finishReadWriteArea(s->groups);
    }
  } else {
    // A pure NACK was not folded into nackBitmap by onNack, so its own set is used, and anyNack
    // stays 0 because nothing was marked as owed from it.
    missing = s->pureNack ? s->ackBitmap : rr->nackBitmap;
    anyNack = s->pureNack ? 0 : ((rr->flags & COMMEND_SRW_RR_FLAG_NACK_PENDING) ? 1 : 0);
    MIGRtpsBitmap_reset(&rr->nackBitmap, &rr->firstUnackedSn, MIG_RTPS_BITMAP_SIZE_MAX);
    rr->flags &= ~COMMEND_SRW_RR_FLAG_NACK_PENDING;
  }
  REDASequenceNumber firstMissing{};
  MIGRtpsBitmap_getFirstBit(&missing, &firstMissing, 1);
  // The first requested number lies beyond what the writer has and no NACK is pending, so there is
  // nothing to send; this counts as success.
  if (REDASequenceNumber_compare(firstMissing, rw->parent._lastAvailableSn) > 0 && !anyNack) return true;
  // From here a clear bit is a requested number, and the set ends at the last one.
  MIGRtpsBitmap_shift(&missing, &firstMissing);
  MIGRtpsBitmap_truncate(&missing, &rw->parent._lastAvailableSn);
  // Requested bits are 1 until here. From lead 5 with 9 as the last available number, a request
  // for 5 and 7 is 10100; inverted it is 01011, and dropping the trailing ones leaves 010, ending
  // at 7.
  MIGRtpsBitmap_invert(&missing);
  MIGRtpsBitmap_compressTrailingOnes(&missing);
  if (!COMMENDSrWriterService_sendSyncRepairData(a->service, useMulticast, anyNack, &s->highest, &s->highestVirtual,
                                                 &firstMissing, &missing, a->roWriter, rw, a->key, a->roReader, rr,
                                                 groupDestWRs, a->now, a->worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s->method, &QEX_LOG_ANY_FAILURE_s, "send repair");
    return false;
  }
  return true;
}

// The NACK stage: suppression, collection, and the immediate, delayed or asynchronous answer.
bool onNack(AckState *s) {
  COMMENDSrWriterServiceAckContext *a = s->a;
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  // Lengthens the keep duration only for an ordinary NACK that names missing numbers, from a
  // reader that is no late joiner, and not before the next permitted time, so that a burst of
  // NACKs does not raise it with each one.
  if (!s->pureNack && rw->_numPositiveAcksDisabledRR != 0 && rw->_adaptiveSampleKeepDuration && !rr->lateJoiner &&
      s->ackBitmap.bitCount > 0 && QEXNtpTime_compare(*a->now, rw->_nextKeepDurationIncreaseTime) > 0) {
    if (!COMMENDSrWriterService_increaseKeepDuration(a->roWriter, rw, a->now, s->method, a->worker)) return false;
  }
  // Counted ahead of the suppression test, so a suppressed NACK still shows in the statistics.
  countReceived(a, false);
  REDASequenceNumber firstMissing{};
  MIGRtpsBitmap_getFirstBit(&s->ackBitmap, &firstMissing, 1);
  // A reader never repaired is never held back (its time of last repair is infinite).
  const bool repairedBefore = rr->timeOfLastRepair.sec != QEX_NTP_TIME_SEC_MAX;
  // Drops a request that a recent repair probably already answers. If the last accepted NACK began
  // at 8, one beginning at 8 or lower is suppressed until the suppression duration since the last
  // repair is over; one beginning at 9 asks for something later and passes.
  if (repairedBefore && REDASequenceNumber_compare(firstMissing, rr->lastNackFirstMissingSn) <= 0 &&
      QEXNtpTime_compare(COMMENDSrWriterService_elapsedSince(*a->now, rr->timeOfLastRepair),
                         rw->_nackSuppressionDuration) < 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, s->method, &QEX_LOG_ANY_FAILURE_s, "nack suppressed");
    return false;
  }
  rr->lastNackFirstMissingSn = firstMissing;
  // Numbers the writer does not have yet are cut off before the set is collected, so they do not
  // become owed repairs.
  MIGRtpsBitmap_truncate(&s->ackBitmap, &rw->parent._lastAvailableSn);
  if (rr->groupCount > 0) {
    if (!collectInGroups(s)) return false;
  } else {
    rr->flags |= COMMEND_SRW_RR_FLAG_NACK_PENDING;
    // A pure NACK stays out of the reader's set; repairNow and postResponse take it straight from
    // the state.
    if (!s->pureNack) foldIntoNackBitmap(rr, s->ackBitmap);
  }
  QEXNtpTime delayedTime{}, delayedSnooze{};
  COMMENDWriterActivityListener *al = rw->_aListener;
  const bool delayed = al->onStateRequest != nullptr &&
                       al->onStateRequest(al, &delayedTime, &delayedSnooze, a->now, a->roReader, a->worker) != 0;
  bool ok = true;
  // A delay chosen by the listener or a writer with a token bucket sends the answer through an
  // event; otherwise the repair is made before this call returns.
  if (delayed || a->roWriter->_tokenBucket != nullptr) {
    ok = postResponse(s, delayed ? &delayedTime : nullptr, delayed ? &delayedSnooze : nullptr);
  } else {
    ok = repairNow(s);
  }
  if (!ok) return false;
  const QEXNtpTime &period = rw->_useFastHeartbeat ? rw->_fastHeartbeatPeriod : rw->parent._heartbeatPeriod;
  if (QEXNtpTime_compare(period, rw->_currentHeartbeatPeriod) != 0) {
    // The new period is recorded only after the event was posted. If posting fails, the old value
    // stays and the next NACK that gets this far tries again.
    if (!COMMENDSrWriterService_postWriterEvent(a->service, &a->service->_heartbeatEventListener, a->now,
                                                &a->roReader->writerWR, rw->_heartbeatEpoch, s->method, "event")) {
      return false;
    }
    rw->_currentHeartbeatPeriod = period;
    // The late joiner period is only ever lowered here, never raised, so it does not end up longer
    // than the heartbeat period now in use.
    if (QEXNtpTime_compare(rw->_lateJoinerHeartbeatPeriod, period) > 0) rw->_lateJoinerHeartbeatPeriod = period;
  }
  return true;
}

// Runs one ACKNACK through its stages: read, count test, answer to a stale lead, acknowledgement,
// then NACK. Each stage can end the handling, and the order matters because the later ones use the
// reader's position and the set as the earlier ones left them.
void onAckNack(COMMENDSrWriterServiceAckContext *a, const char *method) {
  COMMENDSrWriterRW *rw = a->rwWriter;
  COMMENDSrWriterRemoteReaderRW *rr = a->rwReader;
  MIGInterpreterContext *ctx = a->context;
  if (ctx->submessageId == MIG_RTPS_ACK_BATCH && !rw->parent._batchingEnabled) return;
  if (ctx->submessageId == MIG_RTPS_ACK_SESSION && !rw->parent._sessionsEnabled) return;
  AckState s{};
  s.a = a;
  s.method = method;
  uint32_t count = 0;
  bool haveCount = false;
  if (!readAckNack(&s, &count, &haveCount)) {
    // Returns before the reader is noted as having answered, so a malformed ACKNACK does not stop
    // the writer from asking.
    ++rr->droppedAckCount;
    return;
  }
  // The reader has answered since its match: it need not be asked for that any more.
  COMMENDSrWriterService_noteReaderAnswered(rw, rr);
  // A repeated or older ACKNACK has still shown that the reader is there; it just changes nothing
  // further.
  if (haveCount && !acceptCount(rr, count)) return;
  // The flag is reserved in the standard: only this system's readers mean a pure NACK by it.
  s.pureNack = (ctx->submessageFlags & FLAG_PURE_NACK) != 0 && ctx->sourceVendorId == MIG_RTPS_OWN_VENDOR_ID;
  const MIGRtpsGuid &g = a->key->readerGuid;
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_RECEIVES_ACKNACK, method, a->now->sec, a->now->frac,
              a->key->writerOid, g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId,
              s.ackBitmap.lead.high, s.ackBitmap.lead.low, s.ackBitmap.bitCount, static_cast<int>(rr->lastAckCount),
              s.pureNack ? 1 : 0);
  COMMENDSrWriterCursorStack cursors;
  s.locators = cursors.push(
      COMMENDSrWriterService_startCursor(a->service->_locatorCursorPW[2], a->worker, method, LT, false));
  if (s.locators == nullptr) return;
  if (rr->groupCount > 0) {
    s.groups =
        cursors.push(COMMENDSrWriterService_startCursor(a->service->_groupCursorPW, a->worker, method, GT, false));
    if (s.groups == nullptr) return;
  }
  // Needed before the lead is judged, since the heartbeat behind a preemptive GAP announces up to
  // this number.
  if (!COMMENDSrWriterService_getHighestSnAnnounced(&s.highest, &s.highestVirtual, a->roWriter->_trackLocatorSnState,
                                                    rw, s.locators, a->roReader, rr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getHighestSnAnnounced");
    return;
  }
  const int leadCmp = REDASequenceNumber_compare(s.ackBitmap.lead, rr->firstUnackedSn);
  // Where readers without progress are not made inactive, everything counts as progress. Otherwise
  // the lead must differ from the reader's first unacknowledged number, or the reader must have
  // everything: at 6 with 9 available, a lead of 6 again is no progress.
  s.progress = !a->roWriter->_inactivateNonprogressingReaders || leadCmp != 0 ||
               REDASequenceNumber_compare(rr->firstUnackedSn, rw->parent._lastAvailableSn) > 0;
  if (s.progress) rr->nonProgressCount = 0;
  if (leadCmp < 0 && !onStaleLead(&s)) return;
  if (!REDACursor_unfreezeReadWriteArea(a->readerCursor)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, RT);
    return;
  }
  // Taken after onStaleLead, which may add the reader to the list, and before
  // updateAcknowledgement, which may find it gone.
  s.wasListed = rr->pendingAckNode.inlineList != nullptr;
  // A negative counter shows that the incremental counting has drifted. It is rebuilt from all
  // readers before this ACKNACK adjusts it any further.
  if (rw->_recomputeFirstUnackedByAll || rw->_numRRAtCurUnackedSn < 0 || rw->_numRRBehindCurUnackedSn < 0) {
    if (!COMMENDSrWriterService_updateLowestUnackedSnByAll(rw, a->roWriter, a->key, a->service, a->worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "updateLowestUnackedSnByAll");
      return;
    }
    rw->_recomputeFirstUnackedByAll = 0;
  }
  // A pure NACK acknowledges nothing, so neither the reader's nor the writer's position may move
  // on it.
  if (!s.pureNack && !updateAcknowledgement(&s)) return;
  // Final and without bits is a plain acknowledgement. Without the final flag even an empty set
  // goes on to onNack, as the reader then expects an answer.
  if ((ctx->submessageFlags & FLAG_FINAL) && s.ackBitmap.bitCount == 0) {
    countReceived(a, true);
    return;
  }
  onNack(&s);
}

}  // namespace

int COMMENDSrWriterService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                        const QEXNtpTime *now, void *storage, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_onSubmessage";
  COMMEND_precondition(SUB, method,
                       listener == ((void *)0) || context == ((void *)0) || storage == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  auto *me = static_cast<COMMENDSrWriterService *>(listener->listenerData);
  // A missing time becomes 0 in a local, so the handlers can read the time without testing for
  // null.
  const QEXNtpTime receptionTime = now != nullptr ? *now : QEXNtpTime{0, 0};
  auto *destinations = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->_destinationArrayPW));
  if (destinations == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "worker-specific object");
    return 0;
  }
  REDAWeakReference readerWR;
  // The listener's storage holds the reader's reference as raw bytes; copying them out avoids
  // relying on the storage's alignment.
  std::memcpy(&readerWR, storage, sizeof readerWR);
  COMMENDSrWriterCursorStack cursors;
  REDACursor *readers = cursors.push(COMMENDSrWriterService_startCursor(me->_remoteReaderCursorPW[2], worker, method,
                                                                        RT, false));
  if (readers == nullptr) return 0;
  // The reference may outlive the reader it names, so a failed lookup is logged as a warning and
  // the submessage is dropped.
  if (!REDACursor_gotoWeakReference(readers, nullptr, &readerWR)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, RT);
    return 0;
  }
  const auto *key = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readers));
  const auto *roReader = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(readers));
  auto *rwReader = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
  if (key == nullptr || roReader == nullptr || rwReader == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RT);
    return 0;
  }
  if (!(rwReader->flags & COMMEND_SRW_RR_FLAG_VALID)) return 0;
  REDACursor *writers =
      cursors.push(COMMENDSrWriterService_startCursor(me->_writerCursorPW[2], worker, method, WT, false));
  if (writers == nullptr) return 0;
  // The writer is found through the object id in the reader's own key, not through anything read
  // from the submessage.
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &key->writerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_KEY_FAILURE_s, WT);
    return 0;
  }
  const auto *roWriter = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(writers));
  auto *rwWriter = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
  if (roWriter == nullptr || rwWriter == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_COPY_IN_TABLE_s, WT);
    return 0;
  }
  // Checked once here: updateAcknowledgement and onNack use both listeners without a null test and
  // only test the single callbacks.
  if (rwWriter->parent._sListener == nullptr || rwWriter->_aListener == nullptr) return 0;
  // Filled by position, so the order must follow the structure's fields. It points at locals of
  // this call, which is why an event posted from it gets copies instead.
  COMMENDSrWriterServiceAckContext a{me,      context, &receptionTime, &readerWR, key,          roReader,
                                     rwReader, roWriter, rwWriter,       readers,   writers,      destinations,
                                     COMMENDSrWriterService_heartbeatKind(rwWriter), worker};
  switch (context->submessageId) {
    case MIG_RTPS_ACK:
    case MIG_RTPS_ACK_BATCH:
    case MIG_RTPS_ACK_SESSION:
      onAckNack(&a, method);
      break;
    case MIG_RTPS_NACK_FRAG:
      COMMENDSrWriterService_onNackFrag(&a);
      break;
    case MIG_RTPS_APP_ACK:
      COMMENDSrWriterService_onAppAck(&a);
      break;
    default:
      break;
  }
  // 1 whatever the handler decided, even for a dropped ACKNACK or an unknown kind; 0 comes from
  // the checks and lookups above.
  return 1;
}
