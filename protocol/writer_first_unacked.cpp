// The first unacknowledged sequence number of each remote reader and of the writer: the
// per-reader update from an acknowledgement, the counters of readers at and behind the writer's
// value, and the recomputations of that value from the pending-acknowledgement list.
#include <cstddef>
#include <cstring>

#include "protocol/commend_log.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr REDASequenceNumber SN_MAX = {0x7FFFFFFF, 0xFFFFFFFFu};
const char *const LT = COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME;

// Both halves must match: high -1 with all ones in low. trackLateJoiners tests for this marker
// before it compares, because the negative high half would sort below real numbers and win the
// minimum. SN_UNKNOWN_VALUE in the heartbeat code is the same pair, so the two must stay equal.
bool isUnknown(const REDASequenceNumber &sn) { return sn.high == -1 && sn.low == 0xFFFFFFFFu; }
// Returns a reference to one of its arguments, the first on a tie, so the result must not outlive
// them.
const QEXNtpTime &later(const QEXNtpTime &a, const QEXNtpTime &b) { return QEXNtpTime_compare(a, b) >= 0 ? a : b; }

// Call this after _firstUnackedSn has been stored: the listener is handed the address of that
// field and the statistics copy its value. A null ro gives the listener no writer info, and a
// missing listener, callback or statistics block is skipped.
void announce(const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *rw, const MIGRtpsGuid *virtualGuid, REDAWorker *worker) {
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  if (sl != nullptr && sl->onFirstUnackedSnChange != nullptr) {
    sl->onFirstUnackedSnChange(sl, &rw->_firstUnackedVirtualSn, ro != nullptr ? &ro->_writerInfo : nullptr,
                               virtualGuid, 0, &rw->_firstUnackedSn, worker);
  }
  if (rw->parent._stats != nullptr)
    rw->parent._stats->first_unacknowledged_sample_sequence_number = rw->_firstUnackedSn;
}

}  // namespace

// Picks the readers that can hold the writer's value back: active ones that send positive
// acknowledgements. roPtr is tested before it is followed, so the callers that pass this filter
// may use it without a test of their own.
bool COMMENDSrWriterService_countsForMinimum(const COMMENDSrWriterRemoteReaderRW *rr) {
  return (rr->flags & COMMEND_SRW_RR_FLAG_ACTIVE) && rr->roPtr != nullptr && !rr->roPtr->disablePositiveAcks;
}

// trackMinimum calls this each time a lower number turns up, so a walk leaves the handle at the
// first reader met with the lowest number. If no reader lies below the starting value, the handle
// keeps its earlier content. The GUID goes in as four words, the object id last.
void COMMENDSrWriterService_setFirstUnackedSubscription(COMMENDSrWriterRW *rw,
                                                       const COMMENDSrWriterRemoteReaderRW *rr) {
  if (rw->parent._stats == nullptr || rr->keyPtr == nullptr) return;
  const MIGRtpsGuid &g = rr->keyPtr->readerGuid;
  uint32_t *h = rw->parent._stats->first_unacknowledged_sample_subscription_handle;
  h[0] = g.prefix.hostId;
  h[1] = g.prefix.appId;
  h[2] = g.prefix.instanceId;
  h[3] = g.objectId;
}

// Keeps two separate minima, and one reader may feed both: the first unacknowledged number of
// caught-up readers, and the last number owed to late joiners that have one. The have flags say
// whether a minimum was taken at all; without them the starting values could be mistaken for a
// reader's number.
void COMMENDSrWriterServiceMinima::trackLateJoiners(const COMMENDSrWriterRemoteReaderRW *rr) {
  if (rr->caughtUp && REDASequenceNumber_compare(rr->firstUnackedSn, minNonLJ) < 0) {
    minNonLJ = rr->firstUnackedSn;
    haveNonLJ = true;
  }
  if (!isUnknown(rr->lateJoinerLastSn) && REDASequenceNumber_compare(rr->lateJoinerLastSn, minLJLast) < 0) {
    minLJLast = rr->lateJoinerLastSn;
    haveLJ = true;
  }
}

// Sorts a reader by its place relative to the writer's present value. With the writer at 5,
// readers at 4, 5 and 8 give behind 1 and at 1, and the 8 is left out of the minimum when it comes
// after the others. The late-joiner minima are updated whatever the place.
void COMMENDSrWriterServiceMinima::countAgainstWriter(COMMENDSrWriterRW *rw, const COMMENDSrWriterRemoteReaderRW *rr) {
  const int c = REDASequenceNumber_compare(rr->firstUnackedSn, rw->_firstUnackedSn);
  if (c < 0) {
    ++behind;
  } else if (c == 0) {
    ++at;
  } else if (behind == 0 && at == 0) {
    // One reader at or behind the writer's value already stops the ordinary move forward, so the
    // minimum of the readers ahead is followed just while there is none.
    trackMinimum(rw, rr);
  }
  trackLateJoiners(rr);
}

// A lower number restarts the count at 1 and an equal one adds to it, so atMin belongs to the
// present minUnacked. Callers first set minUnacked to the last available number plus one. With 10
// available, readers at 11, 7, 9 and 7 end with minUnacked 7 and atMin 2.
void COMMENDSrWriterServiceMinima::trackMinimum(COMMENDSrWriterRW *rw, const COMMENDSrWriterRemoteReaderRW *rr) {
  const int c = REDASequenceNumber_compare(rr->firstUnackedSn, minUnacked);
  if (c < 0) {
    minUnacked = rr->firstUnackedSn;
    atMin = 1;
    COMMENDSrWriterService_setFirstUnackedSubscription(rw, rr);
  } else if (c == 0) {
    ++atMin;
  }
}

// A late joiner holds the minimum below every caught-up reader: the writer moves on to the
// caught-up readers' minimum, or to the late joiners' last number when that is lower, and counts
// every active reader against it.
void COMMENDSrWriterServiceMinima::passLateJoiners(COMMENDSrWriterRW *rw) {
  // With caught-up readers at 20 and a late joiner's last number 15 the result is 15; with a last
  // number of 25 it is 20. Late joiners that are still below the result are counted in behindMin
  // and do not stop the move.
  const REDASequenceNumber updated = haveLJ && REDASequenceNumber_compare(minNonLJ, minLJLast) > 0 ? minLJLast : minNonLJ;
  // The count collected so far belongs to the old minimum, so both counts start again before the
  // second walk, which needs an iterator of its own from the head of the lists.
  atMin = 0;
  behindMin = 0;
  COMMENDSrWriterServiceRRPendingAckIterator it;
  COMMENDSrWriterServiceRRPendingAckIterator_initialize(&it, rw);
  while (COMMENDSrWriterRemoteReaderRW *rr = COMMENDSrWriterServiceRRPendingAckIterator_next(&it)) {
    if (!(rr->flags & COMMEND_SRW_RR_FLAG_ACTIVE)) continue;
    const int c = REDASequenceNumber_compare(rr->firstUnackedSn, updated);
    if (c < 0) {
      ++behindMin;
    } else if (c == 0) {
      ++atMin;
    }
  }
  // Stored as the minimum so that callers can take minUnacked, atMin and behindMin together, as
  // they do after an ordinary walk.
  minUnacked = updated;
}

// The walk covers the multicast list first and then the unicast list. With an empty multicast list
// it starts directly in the unicast one, and with both empty the node is null, so the first call
// of next ends the walk.
void COMMENDSrWriterServiceRRPendingAckIterator_initialize(COMMENDSrWriterServiceRRPendingAckIterator *iterator,
                                                           COMMENDSrWriterRW *rwWriter) {
  const char *method = "COMMENDSrWriterServiceRRPendingAckIterator_initialize";
  COMMEND_precondition(SUB, method, iterator == ((void *)0) || rwWriter == ((void *)0), return);
  iterator->rwWriter = rwWriter;
  iterator->inMulticastList = REDAInlineList_getFirst(&rwWriter->_multicastPendingAckList) != nullptr;
  iterator->node = iterator->inMulticastList ? REDAInlineList_getFirst(&rwWriter->_multicastPendingAckList)
                                             : REDAInlineList_getFirst(&rwWriter->_unicastPendingAckList);
}

COMMENDSrWriterRemoteReaderRW *COMMENDSrWriterServiceRRPendingAckIterator_next(
    COMMENDSrWriterServiceRRPendingAckIterator *iterator) {
  COMMEND_precondition(SUB, "COMMENDSrWriterServiceRRPendingAckIterator_next", iterator == ((void *)0), return nullptr);
  REDAInlineListNode *n = iterator->node;
  if (n == nullptr) return nullptr;
  // The list node is embedded in the reader's record, so subtracting its offset gives the start of
  // the record.
  auto *rr = reinterpret_cast<COMMENDSrWriterRemoteReaderRW *>(reinterpret_cast<char *>(n) -
                                                               offsetof(COMMENDSrWriterRemoteReaderRW, pendingAckNode));
  // The iterator moves on before the reader is handed out. The caller may therefore unlink that
  // reader, as updateLowestUnackSn does, without losing its place; unlinking the following reader
  // would leave the iterator on a detached node.
  iterator->node = n->next;
  if (iterator->node == nullptr && iterator->inMulticastList) {
    iterator->node = REDAInlineList_getFirst(&iterator->rwWriter->_unicastPendingAckList);
    // Cleared so that the end of the unicast list ends the walk instead of starting that list
    // again.
    iterator->inMulticastList = false;
  }
  return rr;
}

// Settles one reader's first unacknowledged number from an acknowledgement and from what its
// locators have carried, and may take the reader off the unicast pending list. Returns 0 for a
// null argument or a locator record that cannot be opened; a locator that cannot be reached is
// logged and passed over. The writer's own value and counters are left to the callers.
int COMMENDSrWriterService_updateLowestUnackSn(REDASequenceNumber *highestSnAnnounced,
                                               REDASequenceNumber *highestVirtualSnAnnounced,
                                               int32_t trackLocatorSnState, COMMENDSrWriterRW *rwWriter,
                                               REDACursor *locatorCursor,
                                               const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                               COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                               const REDASequenceNumber *firstUnackSn) {
  const char *method = "COMMENDSrWriterService_updateLowestUnackSn";
  COMMEND_precondition(SUB, method,
                       rwWriter == ((void *)0) || roRemoteReader == ((void *)0) || rwRemoteReader == ((void *)0) ||
                           rwWriter == ((void *)0) || locatorCursor == ((void *)0) || firstUnackSn == ((void *)0),
                       return 0);
  COMMENDSrWriterRemoteReaderRW *rr = rwRemoteReader;
  const REDASequenceNumber lastPlusOne = REDASequenceNumber_plusOne(rwWriter->parent._lastAvailableSn);
  // A reader cannot be further than one past the last available sample: with 10 available, an
  // acknowledgement up to 15 is stored as 11.
  rr->firstUnackedSn = REDASequenceNumber_compare(*firstUnackSn, rwWriter->parent._lastAvailableSn) > 0 ? lastPlusOne : *firstUnackSn;
  const bool multicast = rr->multicastLocatorCount > 0;
  const bool hasLocator = multicast || rr->unicastLocatorCount > 0;
  // Starts false for a reader without locators, since nothing then shows what was sent to it.
  bool allSentAcked = hasLocator;
  REDASequenceNumber announced, virtualAnnounced, written;
  // With tracking, the highest numbers are gathered from the locators and start at zero; otherwise
  // the writer's last available numbers stand in for them.
  if (trackLocatorSnState && hasLocator) {
    announced = virtualAnnounced = written = {0, 0};
  } else {
    announced = rwWriter->parent._lastAvailableSn;
    virtualAnnounced = rwWriter->parent._lastAvailableVirtualSn;
    written = rwWriter->parent._lastAvailableSn;
  }
  const REDAWeakReference *wrs = multicast ? rr->multicastLocatorWRs : rr->unicastLocatorWRs;
  int32_t count = multicast ? rr->multicastLocatorCount : rr->unicastLocatorCount;
  const int32_t max = multicast ? COMMEND_SRW_MULTICAST_LOCATOR_MAX : COMMEND_SRW_UNICAST_LOCATOR_MAX;
  if (count > max) count = max;
  for (int32_t i = 0; i < count; ++i) {
    if (!REDACursor_gotoWeakReference(locatorCursor, nullptr, &wrs[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, LT);
      continue;
    }
    auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor, nullptr));
    if (l == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, LT);
      return 0;
    }
    // A locator that has carried the first unacknowledged number, or a later one, still has
    // something outstanding. With 6 unacknowledged, a highest written number of 5 leaves the flag
    // alone and 6 clears it.
    if (REDASequenceNumber_compare(*firstUnackSn, l->highestWrittenSn) <= 0) allSentAcked = false;
    // A heartbeat that went out on one of the locators counts for this reader too, so the later of
    // the two times is kept.
    rr->timeOfLastHeartbeat = later(rr->timeOfLastHeartbeat, l->lastHbTime);
    rr->timeOfLastVirtualHeartbeat = later(rr->timeOfLastVirtualHeartbeat, l->lastVirtualHbTime);
    if (trackLocatorSnState) {
      if (REDASequenceNumber_compare(l->highestSnAnnounced, announced) > 0) announced = l->highestSnAnnounced;
      if (REDASequenceNumber_compare(l->highestWrittenSn, written) > 0) written = l->highestWrittenSn;
      if (REDASequenceNumber_compare(l->highestVirtualSnAnnounced, virtualAnnounced) > 0) virtualAnnounced = l->highestVirtualSnAnnounced;
    }
    REDACursor_finishReadWriteArea(locatorCursor);
  }
  // The reader has acknowledged all that its locators carried, although the writer holds more.
  // With 10 available, 6 unacknowledged and 5 the highest written, the reader moves to 11, so
  // samples not written to its locators do not hold it back.
  if (allSentAcked && trackLocatorSnState && REDASequenceNumber_compare(*firstUnackSn, rwWriter->parent._lastAvailableSn) <= 0) {
    rr->firstUnackedSn = lastPlusOne;
  }
  if (rr->stats != nullptr) rr->stats->first_unacknowledged_sample_sequence_number = rr->firstUnackedSn;
  // The list pointer is compared first because a reader on the multicast list, or on none, must
  // not be removed from this one. Reaching past the highest written number is not enough by
  // itself: the hold flag and the removable flag can keep the reader listed.
  if (REDASequenceNumber_compare(rr->firstUnackedSn, written) > 0 && rr->pendingAckNode.inlineList == &rwWriter->_unicastPendingAckList &&
      !rr->holdInPendingAckList && rr->pendingAckRemovable) {
    rr->nonProgressCount = 0;
    REDAInlineList_removeNodeEA(&rwWriter->_unicastPendingAckList, &rr->pendingAckNode);
    REDAInlineListNode_init(&rr->pendingAckNode);
  }
  if (highestSnAnnounced != nullptr) *highestSnAnnounced = announced;
  if (highestVirtualSnAnnounced != nullptr) *highestVirtualSnAnnounced = virtualAnnounced;
  return 1;
}

// Moves a reader between the behind and at counters; prevCmp and newCmp are its place before and
// after the acknowledgement. Returns 0 for a negative active count, 1 when the counters are right,
// and 2 when they were left alone and a recount is wanted. From behind to at, counters 3 and 1
// become 2 and 2.
int COMMENDSrWriterService_updateUnackedCounters(COMMENDSrWriterRW *rwWriter, int32_t prevCmp, int32_t newCmp,
                                                 const char *method) {
  COMMENDSrWriterRW *rw = rwWriter;
  if (rw->_numActiveRR < 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION_s, "rwWriter->_numActiveRR < 0");
    return 0;
  }
  // False when the active readers all have positive acknowledgements disabled; a zero counter is
  // then not taken as a mismatch.
  const bool someAck = rw->_numPositiveAcksDisabledRR != rw->_numActiveRR;
  if ((prevCmp < 0 && (rw->_numRRBehindCurUnackedSn < 0 || (someAck && rw->_numRRBehindCurUnackedSn == 0))) ||
      (prevCmp == 0 && (rw->_numRRAtCurUnackedSn < 0 || (someAck && rw->_numRRAtCurUnackedSn == 0)))) {
    // The counters disagree with the reader's place: rather than drop the acknowledgement and
    // leave them stale (the writer's value could then never move again), recount from the list.
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &QEX_LOG_ANY_FAILURE_s,
                prevCmp < 0 ? "ACK counters: sum of RR behind does not match, recomputing"
                            : "ACK counters: sum of RR at does not match, recomputing");
    rw->_recomputeFirstUnackedByAll = 1;
    return 2;
  }
  // Comparisons are reduced to their sign, so -5 and -1 mean the same place and do not touch the
  // counters.
  const int32_t p = prevCmp < 0 ? -1 : (prevCmp > 0 ? 1 : 0), n = newCmp < 0 ? -1 : (newCmp > 0 ? 1 : 0);
  if (p == n) return 1;
  if (p == 0) --rw->_numRRAtCurUnackedSn;
  if (p < 0) --rw->_numRRBehindCurUnackedSn;
  if (n == 0) ++rw->_numRRAtCurUnackedSn;
  if (n < 0) ++rw->_numRRBehindCurUnackedSn;
  return 1;
}

// Sets the value afresh from the list, whether it rises, falls or stays, and announces it in each
// case. With no reader that counts, it becomes the last available number plus one.
void COMMENDSrWriterService_recomputeFirstUnackedSn(COMMENDSrWriterRW *rwWriter, const COMMENDSrWriterRO *roWriter,
                                                    const MIGRtpsGuid *virtualGuid, REDAWorker *worker) {
  COMMENDSrWriterRW *rw = rwWriter;
  COMMENDSrWriterServiceMinima m;
  m.minUnacked = REDASequenceNumber_plusOne(rw->parent._lastAvailableSn);
  COMMENDSrWriterServiceRRPendingAckIterator it;
  COMMENDSrWriterServiceRRPendingAckIterator_initialize(&it, rw);
  while (COMMENDSrWriterRemoteReaderRW *rr = COMMENDSrWriterServiceRRPendingAckIterator_next(&it)) {
    if (!COMMENDSrWriterService_countsForMinimum(rr)) continue;
    m.trackMinimum(rw, rr);
    m.trackLateJoiners(rr);
  }
  // Writer at 3, late joiner at 5 with last number 9, caught-up reader at 12: the plain minimum 5
  // lies below 12, so the writer passes the late joiner and goes to 9.
  if (REDASequenceNumber_compare(rw->_firstUnackedSn, m.minUnacked) < 0 && m.haveNonLJ && REDASequenceNumber_compare(m.minUnacked, m.minNonLJ) < 0) {
    m.passLateJoiners(rw);
  }
  rw->_firstUnackedSn = m.minUnacked;
  rw->_numRRAtCurUnackedSn = m.atMin;
  rw->_numRRBehindCurUnackedSn = m.behindMin;
  announce(roWriter, rw, virtualGuid, worker);
}

// Unlike recomputeFirstUnackedSn this moves the value forward only, and announces only a move. The
// counters are corrected even when the value stays.
int COMMENDSrWriterService_updateLowestUnackedSnByAll(COMMENDSrWriterRW *rwWriter, const COMMENDSrWriterRO *roWriter,
                                                      const void *writerKey, COMMENDSrWriterService *service,
                                                      REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_updateLowestUnackedSnByAll";
  COMMEND_precondition(SUB, method,
                       rwWriter == ((void *)0) || writerKey == ((void *)0) || roWriter == ((void *)0) ||
                           service == ((void *)0) || worker == ((void *)0),
                       return 0);
  COMMENDSrWriterRW *rw = rwWriter;
  COMMENDSrWriterServiceMinima m;
  m.minUnacked = REDASequenceNumber_plusOne(rw->parent._lastAvailableSn);
  const MIGRtpsGuid *lastGuid = nullptr;
  COMMENDSrWriterServiceRRPendingAckIterator it;
  COMMENDSrWriterServiceRRPendingAckIterator_initialize(&it, rw);
  while (COMMENDSrWriterRemoteReaderRW *rr = COMMENDSrWriterServiceRRPendingAckIterator_next(&it)) {
    if (!COMMENDSrWriterService_countsForMinimum(rr)) continue;
    // The announcement carries the virtual GUID of the last reader counted, or null when none was.
    lastGuid = &rr->roPtr->virtualGuid;
    m.countAgainstWriter(rw, rr);
  }
  const int32_t behind = m.behind, at = m.at;
  // These counts are relative to the old value. If the value moves below, they are replaced by the
  // counts taken at the new minimum.
  rw->_numRRBehindCurUnackedSn = behind;
  rw->_numRRAtCurUnackedSn = at;
  bool changes = false;
  if (m.haveNonLJ && REDASequenceNumber_compare(rw->_firstUnackedSn, m.minNonLJ) < 0 && REDASequenceNumber_compare(m.minUnacked, m.minNonLJ) < 0) {
    m.passLateJoiners(rw);
    changes = true;
  } else {
    // The ordinary move needs all counted readers ahead: with the writer at 5, readers at 7 and 9
    // move it to 7, while a reader still at 5 stops it.
    changes = behind == 0 && at == 0 && REDASequenceNumber_compare(rw->_firstUnackedSn, m.minUnacked) < 0;
  }
  if (changes) {
    rw->_numRRAtCurUnackedSn = m.atMin;
    rw->_numRRBehindCurUnackedSn = m.behindMin;
    rw->_firstUnackedSn = m.minUnacked;
    announce(roWriter, rw, lastGuid, worker);
  }
  return 1;
}
