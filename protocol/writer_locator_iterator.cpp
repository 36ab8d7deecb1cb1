// The walk over the writer locators that one sample goes through, and the listing of remote
// readers on the writer's unicast pending-acknowledgement list.
#include <cstring>

#include "protocol/commend_log.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
const QEXLogMessage LOG_GET_RO_FAILURE_s = {QEXLog_makeId(M, 10, 0x008), "!getReadOnlyArea %s\n"};
const QEXLogMessage LOG_GET_WR_FAILURE_s = {QEXLog_makeId(M, 10, 0x009), "!getWeakReference %s\n"};
const char *const LT = COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME;
const char *const RR = COMMEND_SRW_REMOTE_READER_TABLE_NAME;

// A node records the list that holds it, so membership is a pointer comparison with no walk. A
// node in no list has a null inlineList, which the callers test separately.
bool inList(const REDAInlineList *list, const REDAInlineListNode *node) { return node->inlineList == list; }

// Counts an active reader newly listed at or behind the writer's first unacknowledged number.
void countListed(COMMENDSrWriterRW *rwWriter, const COMMENDSrWriterRemoteReaderRW *rr) {
  // Inactive readers are listed but never counted here. For an active one with the writer's first
  // unacknowledged number at 8, a reader at 8 raises the "at" counter, one at 5 the "behind"
  // counter, and one at 9 neither. Callers must count only when they have just linked the reader,
  // or it would be counted twice.
  if (!(rr->flags & COMMEND_SRW_RR_FLAG_ACTIVE)) return;
  const int c = REDASequenceNumber_compare(rr->firstUnackedSn, rwWriter->_firstUnackedSn);
  if (c == 0) {
    ++rwWriter->_numRRAtCurUnackedSn;
  } else if (c < 0) {
    ++rwWriter->_numRRBehindCurUnackedSn;
  }
}

// Positions the cursor on the writer's first locator of the kind (0 unicast first, 1 multicast);
// false when the writer has none.
bool gotoFirst(REDACursor *cursor, uint32_t writerOid, int32_t multicast) {
  COMMENDSrWriterLocatorKey key{};
  key.writerOid = writerOid;
  key.isMulticast = multicast;
  // A zeroed destination serves as the lower bound among keys with the same writer and kind, so
  // the larger-or-equal search lands on the first of them.
  std::memset(static_cast<void *>(&key.destinationWR), 0, sizeof key.destinationWR);
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &key)) return false;
  const auto *k = static_cast<const COMMENDSrWriterLocatorKey *>(REDACursor_getKey(cursor));
  // The search may run on into another writer's records, so the owner is checked. The kind is not:
  // asking for 0 on a writer with only multicast locators gives its first multicast one.
  return k != nullptr && k->writerOid == writerOid;
}

// Steps in key order and reports false at the table's end or at the first record of another
// writer. Starting from a unicast locator it goes on into the multicast ones.
bool gotoNextOfWriter(REDACursor *cursor, uint32_t writerOid) {
  if (!REDACursor_gotoNext(cursor)) return false;
  const auto *k = static_cast<const COMMENDSrWriterLocatorKey *>(REDACursor_getKey(cursor));
  return k != nullptr && k->writerOid == writerOid;
}

// Tells the caller what the reader gave: unicast means locatorWRs and locatorCount are filled,
// while skip leaves locatorCount as it was, so callers must have it at 0 beforehand. After failed,
// the callers return 0.
enum class Take { failed, unicast, skip };

// Takes the reader on which readerCursor stands: its receivers join the message; a reader
// without multicast locators gives its unicast writer locators (none: it waits for an answer
// on the pending-acknowledgement list).
Take takeReader(COMMENDSrWriterServiceLocatorIterator *it, COMMENDSrWriterRW *rwWriter, bool logFailures,
                const char *method) {
  if (REDACursor_getReadOnlyArea(it->readerCursor) == nullptr) {
    if (logFailures) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_GET_RO_FAILURE_s, RR);
    return Take::failed;
  }
  auto *rr = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(it->readerCursor, nullptr));
  if (rr == nullptr) {
    if (logFailures) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_GET_WR_FAILURE_s, RR);
    return Take::failed;
  }
  // Done before the locator choice, so a reader reached by multicast or left waiting still has its
  // receivers in the message.
  MIGGeneratorSecureReceivers_addToMessage(&rwWriter->parent._secureReceivers, &rr->secureReceiverInfo);
  Take result = Take::skip;
  if (rr->multicastLocatorCount <= 0) {
    int32_t count = rr->unicastLocatorCount;
    // The cap limits both the copy and the later indexing. The copy runs only for a count above 0,
    // as a negative one would become a huge size in the cast.
    if (count > COMMEND_SRW_UNICAST_LOCATOR_MAX) count = COMMEND_SRW_UNICAST_LOCATOR_MAX;
    if (count <= 0) {
      // The reader's area is already open here, so the record itself is handed over and no cursor
      // is needed. In that form the two heartbeat arguments are not used.
      COMMENDWriterService_addRRToUnicastPendingAckList(rwWriter, nullptr, nullptr, nullptr, rr, 0, 0);
    } else {
      it->locatorCount = count;
      std::memcpy(it->locatorWRs, rr->unicastLocatorWRs, static_cast<size_t>(count) * sizeof(REDAWeakReference));
      result = Take::unicast;
    }
  }
  // Every path that opened the area for modification comes through here to close it before the
  // cursor moves on.
  REDACursor_finishReadWriteArea(it->readerCursor);
  return result;
}

// The cast relies on the list node lying at the very start of COMMENDFilterStatusReaderNode.
const COMMENDFilterStatusReaderNode *nodeOf(const REDAInlineListNode *n) {
  return reinterpret_cast<const COMMENDFilterStatusReaderNode *>(n);
}

// The node after the current one, from the filtered readers on into the others.
REDAInlineListNode *nextNode(const COMMENDSrWriterServiceLocatorIterator *it, REDAInlineListNode *n) {
  if (n->next != nullptr) return n->next;
  // The node's own list tells which of the two is being walked, so no extra state is kept. At the
  // end of the second list the result is null, which ends the walk.
  if (it->filteredReaders != nullptr && n->inlineList == it->filteredReaders && it->notFilteredReaders != nullptr) {
    return REDAInlineList_getFirst(it->notFilteredReaders);
  }
  return nullptr;
}

}  // namespace

// Works in two forms. With rwRemoteReader it links that one record and leaves its other fields
// alone; without it, it goes through the readers of rwLocator by remoteReaderCursor, so both of
// those are then required. Returns 1 on success, also when a reader was already listed.
int COMMENDWriterService_addRRToUnicastPendingAckList(COMMENDSrWriterRW *rwWriter, COMMENDSrWriterLocatorRW *rwLocator,
                                                      const REDASequenceNumber *oldHighestSnAnnounced,
                                                      REDACursor *remoteReaderCursor,
                                                      COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                      int32_t needsHeartbeat, int32_t needsVirtualHeartbeat) {
  const char *method = "COMMENDWriterService_addRRToUnicastPendingAckList";
  COMMEND_precondition(SUB, method,
                       rwWriter == ((void *)0) ||
                           (rwRemoteReader == ((void *)0) &&
                            (rwLocator == ((void *)0) || remoteReaderCursor == ((void *)0))),
                       return 0);
  REDAInlineList *list = &rwWriter->_unicastPendingAckList;
  if (rwRemoteReader != nullptr) {
    if (inList(list, &rwRemoteReader->pendingAckNode)) return 1;
    // The record has a single pendingAckNode, so it can be in one list at a time and must leave
    // its present list before joining this one.
    if (rwRemoteReader->pendingAckNode.inlineList != nullptr) {
      REDAInlineList_removeNodeEA(rwRemoteReader->pendingAckNode.inlineList, &rwRemoteReader->pendingAckNode);
    }
    REDAInlineList_addNodeToBackEA(list, &rwRemoteReader->pendingAckNode);
    countListed(rwWriter, rwRemoteReader);
    return 1;
  }
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&rwLocator->remoteReaderList); n != nullptr; n = n->next) {
    const auto *node = reinterpret_cast<const COMMENDSrWriterLocatorReaderNode *>(n);
    // A reference that no longer leads to a reader is passed over, not treated as a failure.
    if (!REDACursor_gotoWeakReference(remoteReaderCursor, nullptr, &node->remoteReaderWR)) continue;
    auto *rr =
        static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(remoteReaderCursor, nullptr));
    if (rr == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RR);
      // Readers handled earlier in the loop stay listed and updated; nothing is rolled back.
      return 0;
    }
    if (!inList(list, &rr->pendingAckNode)) {
      if (rr->pendingAckNode.inlineList != nullptr) {
        REDAInlineList_removeNodeEA(rr->pendingAckNode.inlineList, &rr->pendingAckNode);
      }
      REDAInlineList_addNodeToBackEA(list, &rr->pendingAckNode);
      // A reader whose first unacknowledged number lies beyond the old announced number is moved
      // to the locator's present one. With old 10 and present 15, a reader at 11 goes to 15, while
      // one at 8 stays at 8. This must come before countListed, which compares that field.
      if (oldHighestSnAnnounced != nullptr &&
          REDASequenceNumber_compare(rr->firstUnackedSn, *oldHighestSnAnnounced) > 0) {
        rr->firstUnackedSn = rwLocator->highestSnAnnounced;
      }
      countListed(rwWriter, rr);
    }
    // These fields are refreshed for readers that were already listed too; only linking,
    // renumbering and counting are limited to new ones.
    rr->needsHeartbeat = needsHeartbeat;
    rr->needsVirtualHeartbeat = needsVirtualHeartbeat;
    rr->lastWrittenSn = rwLocator->highestWrittenSn;
    REDACursor_finishReadWriteArea(remoteReaderCursor);
  }
  return 1;
}

// Sets up one walk and places the cursors so that the first call of next finds its locator ready.
// Kind 0 serves one reader, 1 all the writer's locators, 2 two lists of readers, and 3 the
// multicast locators only. Having nothing to walk is a success with done set, not an error.
int COMMENDSrWriterServiceLocatorIterator_initialize(COMMENDSrWriterServiceLocatorIterator *iterator, int32_t kind,
                                                     const MIGRtpsGuid *readerGuid, REDACursor *locatorCursor,
                                                     REDACursor *readerCursor, COMMENDSrWriterRW *rwWriter,
                                                     const uint32_t *writerOid, REDAInlineList *filteredReaders,
                                                     REDAInlineList *notFilteredReaders) {
  const char *method = "COMMENDSrWriterServiceLocatorIterator_initialize";
  COMMEND_precondition(SUB, method, iterator == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, locatorCursor == ((void *)0), return 0);
  // A walk over all locators never steps through readers: it may go without a reader cursor.
  COMMEND_precondition(SUB, method, readerCursor == ((void *)0) && kind != 1, return 0);
  COMMEND_precondition(SUB, method, rwWriter == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, writerOid == ((void *)0), return 0);
  COMMENDSrWriterServiceLocatorIterator &it = *iterator;
  // The zeroing also sets index, locatorCount, done and multicastDone to 0, which next relies on.
  std::memset(static_cast<void *>(&it), 0, sizeof it);
  for (REDAWeakReference &w : it.locatorWRs) REDAWeakReference_setInvalid(&w);
  it.kind = kind;
  it.locatorCursor = locatorCursor;
  it.readerCursor = readerCursor;
  it.writerOid = *writerOid;
  it.rwWriter = rwWriter;
  // Receivers gather per message as readers are taken, so the set must be emptied before the first
  // takeReader.
  MIGGeneratorSecureReceivers_clearMessage(&rwWriter->parent._secureReceivers);
  rwWriter->parent._secureReceivers.perMessage = 0;

  if (it.kind == 0) {
    COMMEND_precondition(
        SUB, method,
        readerGuid == ((void *)0) ||
            ((readerGuid)->prefix.hostId == (0x00000000) && (readerGuid)->prefix.appId == (0x00000000) &&
             (readerGuid)->prefix.instanceId == (0x00000000) && (readerGuid)->objectId == (0x00000000)),
        return 0);
    COMMENDSrWriterRemoteReaderKey key{it.writerOid, *readerGuid};
    // An unknown reader is not an error: the walk falls back to the multicast locators.
    if (!REDACursor_gotoKeyEqual(readerCursor, nullptr, &key)) {
      it.kind = 3;
    } else {
      const Take t = takeReader(&it, rwWriter, false, method);
      if (t == Take::failed) return 0;
      // The kind stays 0 and next gives locatorWRs from index 0. The locator cursor is not placed
      // yet; next does that itself.
      if (t == Take::unicast) return 1;
      // A reader reached by multicast, or one that waits on the pending list, is given the
      // multicast locators only.
      it.kind = 3;
    }
  }
  if (it.kind == 1 || it.kind == 3) {
    if (!gotoFirst(locatorCursor, it.writerOid, it.kind == 3 ? 1 : 0)) it.done = 1;
    return 1;
  }
  if (it.kind == 2) {
    COMMEND_precondition(SUB, method, filteredReaders == ((void *)0) && notFilteredReaders == ((void *)0), return 0);
    it.filteredReaders = filteredReaders;
    it.notFilteredReaders = notFilteredReaders;
    // Multicast locators are given first in this kind, so the cursor is parked on them now.
    if (!gotoFirst(locatorCursor, it.writerOid, 1)) it.multicastDone = 1;
    REDAInlineListNode *first = filteredReaders != nullptr ? REDAInlineList_getFirst(filteredReaders) : nullptr;
    if (first == nullptr && notFilteredReaders != nullptr) first = REDAInlineList_getFirst(notFilteredReaders);
    it.currentReaderNode = first;
    if (first != nullptr) {
      const COMMENDFilterStatusReaderNode *node = nodeOf(first);
      it.locatorCount = 0;
      // The first reader is taken already here, and its unicast locators wait in locatorWRs until
      // the multicast ones are used up. If its word is 0 or its reference leads nowhere,
      // locatorCount stays 0 and next steps past it.
      if (node->word != 0 && REDACursor_gotoWeakReference(readerCursor, nullptr, &node->remoteReaderWR)) {
        if (takeReader(&it, rwWriter, false, method) == Take::failed) return 0;
      }
    } else if (it.multicastDone) {
      it.done = 1;
    }
  }
  return 1;
}

// Moves locatorCursor to the next locator to use, or sets *done to 1 when none is left. A return
// of 0 is a failure, with *done at 0 if the arguments were valid, so callers must check the result
// before *done.
int COMMENDSrWriterServiceLocatorIterator_next(COMMENDSrWriterServiceLocatorIterator *iterator, int32_t *done,
                                               COMMENDSrWriterRW *rwWriter) {
  const char *method = "COMMENDSrWriterServiceLocatorIterator_next";
  COMMEND_precondition(SUB, method, iterator == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, done == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, rwWriter == ((void *)0), return 0);
  COMMENDSrWriterServiceLocatorIterator &it = *iterator;
  if (it.done) {
    *done = 1;
    return 1;
  }
  *done = 0;
  bool ended = false;
  auto gotoListed = [&]() {
    if (!REDACursor_gotoWeakReference(it.locatorCursor, nullptr, &it.locatorWRs[it.index])) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, LT);
      return false;
    }
    return true;
  };
  if (it.kind == 0) {
    if (it.index < it.locatorCount) {
      if (!gotoListed()) return 0;
    } else {
      // The reader's locators are used up: the multicast locators follow, the first of them now.
      it.kind = 3;
      // With index at 0 and raised to 1 below, the next call goes to the last branch and advances
      // the cursor. For a reader with two locators, calls one and two give those, call three the
      // first multicast one and call four the second.
      it.index = 0;
      ended = !gotoFirst(it.locatorCursor, it.writerOid, 1);
    }
  } else if (it.kind == 2) {
    bool given = false;
    if (!it.multicastDone) {
      // At index 0 the cursor already stands on the first multicast locator, so advancing would
      // lose it.
      if (it.index == 0 || gotoNextOfWriter(it.locatorCursor, it.writerOid)) {
        given = true;
      } else {
        it.multicastDone = 1;
        // The index now counts within locatorWRs instead of along the multicast locators. With two
        // multicast locators and one unicast, the third call fails to advance, resets the index
        // and gives locatorWRs[0].
        it.index = 0;
      }
    }
    if (!given) {
      // Repeats until a reader has a locator left or the nodes run out, since readers that are
      // passed over or reached by multicast leave locatorCount at 0.
      while (true) {
        if (it.currentReaderNode == nullptr) {
          ended = true;
          break;
        }
        if (it.index < it.locatorCount) break;
        REDAInlineListNode *n = nextNode(&it, it.currentReaderNode);
        // The step is stored before the reader is taken, so after a failure in takeReader another
        // call goes on with the node behind it.
        it.currentReaderNode = n;
        it.locatorCount = 0;
        it.index = 0;
        if (n == nullptr) continue;
        const COMMENDFilterStatusReaderNode *node = nodeOf(n);
        if (node->word == 0 || !REDACursor_gotoWeakReference(it.readerCursor, nullptr, &node->remoteReaderWR)) {
          continue;
        }
        if (takeReader(&it, rwWriter, true, method) == Take::failed) return 0;
      }
      if (!ended && !gotoListed()) return 0;
    }
  } else if (it.index > 0 && !gotoNextOfWriter(it.locatorCursor, it.writerOid)) {
    ended = true;
  }
  if (ended) {
    // Kept in the iterator, so further calls report the end without touching the cursors.
    it.done = 1;
    *done = 1;
  } else {
    // Reached only when a locator was given. A failed gotoListed returns earlier with the index
    // unchanged, so another call tries the same locator again.
    ++it.index;
  }
  return 1;
}
