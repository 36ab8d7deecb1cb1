// The remote readers of a reliable writer: a reader's assertion (new or known), its removal, the
// filter policy given up for a reader, and the destinations the writer sends to.
#include <cstdio>

#include <cstring>

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "netio/sender.h"
#include "rtps/interpreter.h"
#include "protocol/commend_log.h"
#include "protocol/reader_statistics.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;

// The first four words of a remote-reader key, as the not-found messages print them.
void printReaderKey(char *text, size_t size, const COMMENDSrWriterRemoteReaderKey &key) {
  // At most 44 bytes are needed, so the 64-byte buffers of the callers are large enough: four
  // 32-bit words of up to ten characters each ("0XFFFFFFFF"), three commas and the final null. The
  // reader's objectId is not printed here, so two readers of one participant give the same text.
  std::snprintf(text, size, "%#X,%#X,%#X,%#X", key.writerOid, key.readerGuid.prefix.hostId,
                key.readerGuid.prefix.appId, key.readerGuid.prefix.instanceId);
}

const QEXLogMessage LOG_CREATE_WR_s = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 10, 0x002), "!create WR %s\n"};

// Takes every writer-reader-locator record of the reader out of the table.
bool removeReaderLocators(COMMENDSrWriterService *me, uint32_t writerOid, const COMMENDSrWriterRO *roWriter,
                          const REDAWeakReference &readerWR, const char *method, REDAWorker *worker) {
  REDACursor *c = COMMENDSrWriterService_startCursor(me->_readerLocatorCursorPW, worker, method,
                                                     COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME, true);
  if (c == nullptr) return false;
  bool ok = true;
  // The start key is the writer, the reader and an invalid locator reference. The search counts on
  // an invalid reference sorting before the real ones, so that a larger-or-equal lookup lands on
  // the first record of this reader.
  COMMENDSrWriterReaderLocatorKey first{};
  first.writerOid = writerOid;
  first.remoteReaderWR = readerWR;
  REDAWeakReference_setInvalid(&first.locatorWR);
  // Each pass searches again from the start key, because the record the cursor stood on has just
  // been removed. The loop ends at the end of the table or at the first key of another reader or
  // writer. A failed removal has to leave the loop: the same record would be found again on the
  // next pass, without end.
  for (;;) {
    if (!REDACursor_gotoKeyLargerOrEqual(c, nullptr, &first)) break;
    const auto *key = static_cast<const COMMENDSrWriterReaderLocatorKey *>(REDACursor_getKey(c));
    if (key == nullptr || key->writerOid != writerOid ||
        REDAWeakReference_compare(&key->remoteReaderWR, &readerWR) != 0) {
      break;
    }
    // Copied out of the key, since the key belongs to the record that the next call removes.
    const REDAWeakReference locatorWR = key->locatorWR;
    if (!COMMENDSrWriterService_removeWriterReaderLocator(&writerOid, roWriter, &readerWR, &locatorWR, c)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "removing writer reader locator entry");
      ok = false;
      break;
    }
  }
  REDACursor_finish(c);
  return ok;
}

}  // namespace

// Undoes assertRemoteReader in stages: the reader leaves the writer's receivers, its pending list
// and its destinations, then the writer's counters, and then its records go, those per locator
// before its own. After that the interpreter stops delivering its submessages, the heartbeat is
// put forward if nobody holds the writer back any more, and the activity listener hears of a
// changed acknowledgement mode. Returns 1 when the steps from the record lookup on went through; a
// locator that cannot be removed is logged and does not change the result.
int COMMENDSrWriterService_removeRemoteReader(COMMENDWriterService *service, uint32_t writerOid,
                                              const MIGRtpsGuid *readerGuid, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_removeRemoteReader";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || readerGuid == nullptr || worker == nullptr, return 0);
  REDACursor *writers = COMMENDSrWriterService_startCursor(me->_writerCursorPW[0], worker, method,
                                                           COMMEND_SRW_WRITER_TABLE_NAME, false);
  if (writers == nullptr) return 0;
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &writerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
    REDACursor_finish(writers);
    return 0;
  }
  const auto *roWriter = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(writers));
  // The cursors are started in a chain: a null one keeps the next from being started and leaves
  // rwWriter null. The single test of rwWriter at the top of the block below therefore covers a
  // missing cursor, a missing read-only area and a failed modify alike.
  REDACursor *readers = COMMENDSrWriterService_startCursor(me->_remoteReaderCursorPW[0], worker, method,
                                                           COMMEND_SRW_REMOTE_READER_TABLE_NAME, true);
  REDACursor *locators = readers == nullptr ? nullptr
                                            : COMMENDSrWriterService_startCursor(
                                                  me->_locatorCursorPW[0], worker, method,
                                                  COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME, true);
  COMMENDSrWriterRW *rwWriter = nullptr;
  if (locators != nullptr && roWriter != nullptr) {
    rwWriter = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (rwWriter == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
    }
  } else if (locators != nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
  }
  int ok = 0;
  const COMMENDSrWriterRemoteReaderKey key{writerOid, *readerGuid};
  const COMMENDSrWriterRemoteReaderRO *ro = nullptr;
  COMMENDSrWriterRemoteReaderRW *rw = nullptr;
  do {
    if (rwWriter == nullptr) break;
    if (!REDACursor_gotoKeyEqual(readers, nullptr, &key)) {
      char text[64];
      printReaderKey(text, sizeof text, key);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
      break;
    }
    ro = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(readers));
    rw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
    if (ro == nullptr || rw == nullptr) {
      // The read-write area may have been opened although the read-only one is missing; it is
      // closed here because the finish further down is not reached on this path.
      if (rw != nullptr) REDACursor_finishReadWriteArea(readers);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      break;
    }
    // Counterpart of the addRemoteEndpoint call that ends an assertion. It needs
    // secureReceiverInfo from the reader's record, so it comes while that record is still open.
    MIGGeneratorSecureReceivers_removeRemoteEndpoint(&rwWriter->parent._secureReceivers, &rw->secureReceiverInfo);

    // Read before the node is unlinked, because the unlinking wipes the answer. The counters
    // further down need it: an assertion counts a reader as at or behind the writer's first
    // unacknowledged sample only if it entered a pending list, so only a listed reader may be
    // taken off those counts.
    const bool listed = rw->pendingAckNode.inlineList != nullptr;
    // The node carries a pointer to the list it is in, and it must be removed through that same
    // list. A reader with multicast locators was put in the multicast list, another one in the
    // unicast list or in neither, in which case both tests fail and nothing is unlinked.
    if (rw->pendingAckNode.inlineList == &rwWriter->_multicastPendingAckList) {
      REDAInlineList_removeNodeEA(&rwWriter->_multicastPendingAckList, &rw->pendingAckNode);
    } else if (rw->pendingAckNode.inlineList == &rwWriter->_unicastPendingAckList) {
      REDAInlineList_removeNodeEA(&rwWriter->_unicastPendingAckList, &rw->pendingAckNode);
    }
    REDAInlineListNode_init(&rw->pendingAckNode);
    rw->pendingAckRemovable = 1;
    // These three point into the reader's own record, which is about to go, so they are cleared
    // before anything can follow them.
    rw->keyPtr = nullptr;
    rw->roPtr = nullptr;
    rw->rwPtr = nullptr;

    // Both counts are capped at the size of the arrays they index, 4 for multicast and 16 for
    // unicast, so the loops below stay inside the record whatever the stored count is.
    const int32_t mc = rw->multicastLocatorCount < COMMEND_SRW_MULTICAST_LOCATOR_MAX ? rw->multicastLocatorCount
                                                                                    : COMMEND_SRW_MULTICAST_LOCATOR_MAX;
    const int32_t uc =
        rw->unicastLocatorCount < COMMEND_SRW_UNICAST_LOCATOR_MAX ? rw->unicastLocatorCount
                                                                  : COMMEND_SRW_UNICAST_LOCATOR_MAX;
    // A failure is logged and the loop goes on, so one bad destination does not keep the others
    // from being released.
    for (int32_t i = 0; i < mc; ++i) {
      if (!COMMENDSrWriterService_removeRemoteReaderMulticastLocator(me, &rw->multicastDestinationWRs[i], &writerOid,
                                                                      roWriter, rwWriter, ro, rw, locators,
                                                                      worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                    "removing locator associated to remote reader");
      }
    }
    // A reader with multicast locators has its unicast destinations released here only if the
    // writer has a token bucket, that is, publishes through the job dispatcher. With 2 multicast
    // and 3 unicast locators and no token bucket, the three unicast ones are passed over; with no
    // multicast locator they are released in either case.
    if (mc == 0 || roWriter->_tokenBucket != nullptr) {
      for (int32_t i = 0; i < uc; ++i) {
        if (!COMMENDSrWriterService_removeRemoteReaderLocator(me, &rw->unicastDestinationWRs[i], &writerOid,
                                                              roWriter, rwWriter, ro, rw, readers, locators,
                                                              worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                      "removing locator associated to remote reader");
        }
      }
    }

    // Remembered before the removal work below, so that a change of the period made meanwhile
    // shows up in the comparison near the end.
    const QEXNtpTime period = rwWriter->_currentHeartbeatPeriod;
    // A reader is counted either as active or as inactive, by its ACTIVE flag, and exactly one of
    // the two counters goes down. Only an active one can still be holding the acknowledgement
    // state back, hence the extra work in the other branch.
    if ((rw->flags & COMMEND_SRW_RR_FLAG_ACTIVE) == 0) {
      --rwWriter->_numInactiveRR;
    } else {
      if (listed && !ro->disablePositiveAcks) {
        // Example: with the writer's first unacknowledged sample at 5, a reader waiting at 3 is
        // taken off the "behind" count and one waiting at 5 off the "at" count. In both cases the
        // minimum over the readers may have moved, so it is marked for recomputation. A reader
        // waiting at 7 was in neither count and changes nothing.
        const int c = REDASequenceNumber_compare(rw->firstUnackedSn, rwWriter->_firstUnackedSn);
        if (c < 0) {
          --rwWriter->_numRRBehindCurUnackedSn;
          rwWriter->_recomputeFirstUnackedByAll = 1;
        } else if (c == 0) {
          --rwWriter->_numRRAtCurUnackedSn;
          rwWriter->_recomputeFirstUnackedByAll = 1;
        }
      }
      --rwWriter->_numActiveRR;
      rw->flags &= ~COMMEND_SRW_RR_FLAG_ACTIVE;
    }
    // The sets of pure NACKs whose response events have not run go back now: those events find
    // the reader gone and leave them alone.
    while (REDAInlineListNode *n = REDAInlineList_getFirst(&rw->pureNackBitmaps)) {
      REDAInlineList_removeNodeEA(&rw->pureNackBitmaps, n);
      REDAFastBufferPool_returnBuffer(roWriter->_nackBitmapPool, n);
    }
    // Matches the increment made when the record was stored. The VALID flag is tested before it is
    // cleared two lines down, and awaitingFirstAck is cleared at once, so the reader cannot be
    // taken off the count twice.
    if ((rw->flags & COMMEND_SRW_RR_FLAG_VALID) && rw->awaitingFirstAck) --rwWriter->_numAwaitingFirstAckRR;
    rw->awaitingFirstAck = 0;
    rw->flags &= ~COMMEND_SRW_RR_FLAG_VALID;
    bool modeChanged;
    // The mode changes when the last reader of a kind goes. For a reader without positive
    // acknowledgements that is when their count reaches 0. For the other kind it is when the
    // active readers equal those without acknowledgements: with 3 active and 2 of them not
    // acknowledging, removing the third leaves 2 and 2, so nobody acknowledges any more.
    if (ro->disablePositiveAcks) {
      modeChanged = --rwWriter->_numPositiveAcksDisabledRR == 0;
    } else {
      modeChanged = rwWriter->_numActiveRR == rwWriter->_numPositiveAcksDisabledRR;
    }
    // Copied because the read-only area goes with the record, while the heartbeat event posted
    // further down still needs the writer's reference.
    const REDAWeakReference writerWR = ro->writerWR;
    REDACursor_finishReadWriteArea(readers);

    REDAWeakReference readerWR{};
    // The records per locator are keyed by this reference, so it must be taken while the reader's
    // record still exists, and they are removed before it.
    if (!REDACursor_getWeakReference(readers, nullptr, &readerWR)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_CREATE_WR_s, COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME);
      break;
    }
    if (!removeReaderLocators(me, writerOid, roWriter, readerWR, method, worker)) break;
    if (!REDACursor_removeRecord(readers, nullptr, nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                  COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      break;
    }
    // The same triple of reader prefix, reader object id and writer oid under which
    // assertRemoteReader registered the listener; the two places have to build it alike, or the
    // registration is not found. A service without an interpreter skips the step, as the assertion
    // does.
    MIGInterpreterListenerKey lk{readerGuid->prefix, readerGuid->objectId, writerOid};
    if (me->_facade->interpreter != nullptr && !MIGInterpreter_remove(me->_facade->interpreter, &lk, worker)) {
      char text[64];
      std::snprintf(text, sizeof text, "%#X,%#X,%#X,%#X", readerGuid->prefix.hostId, readerGuid->prefix.appId,
                    readerGuid->prefix.instanceId, readerGuid->objectId);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s, text);
      break;
    }
    // The first test holds when both counts are 0, for example after the only reader waiting at
    // the writer's first unacknowledged sample was removed. The second holds when the heartbeat
    // period is no longer the one remembered above.
    if ((rwWriter->_numRRBehindCurUnackedSn == 0 && rwWriter->_numRRAtCurUnackedSn == 0) ||
        QEXNtpTime_compare(rwWriter->_currentHeartbeatPeriod, period) != 0) {
      // The last reader holding the writer's first unacknowledged sample back went: the
      // heartbeat runs at once and the acknowledgement state is worked out anew.
      const QEXNtpTime atOnce = {0, 0};
      if (!COMMENDSrWriterService_postWriterEvent(me, &me->_heartbeatEventListener, &atOnce, &writerWR,
                                                  rwWriter->_heartbeatEpoch, method, "event")) {
        break;
      }
      // The remembered period is put back, and the late joiner period is lowered to it if it was
      // longer: with a period of 1 second and a late joiner period of 3, the latter becomes 1. A
      // shorter late joiner period is left as it is.
      rwWriter->_currentHeartbeatPeriod = period;
      rwWriter->_recomputeFirstUnackedByAll = 1;
      if (QEXNtpTime_compare(period, rwWriter->_lateJoinerHeartbeatPeriod) < 0) {
        rwWriter->_lateJoinerHeartbeatPeriod = period;
      }
    }
    // The listener is called after the counters have their new values and gets two answers drawn
    // from them: whether some active reader acknowledges, and whether some reader does not. Both
    // can be true at once.
    COMMENDWriterActivityListener *a = rwWriter->_aListener;
    if (modeChanged && a != nullptr && a->onRemoteReaderAckModeChanged != nullptr &&
        !a->onRemoteReaderAckModeChanged(a, &roWriter->_writerInfo,
                                         rwWriter->_numActiveRR != rwWriter->_numPositiveAcksDisabledRR,
                                         rwWriter->_numPositiveAcksDisabledRR != 0, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onRemoteReaderAckModeChanged");
      break;
    }
    // Reached only when no step above broke out of the block, so a break anywhere in it means a
    // result of 0.
    ok = 1;
  } while (false);
  // The writer's read-write area stays open through the whole block, because the steps there read
  // and change its counters; it is closed before its cursor is finished.
  if (rwWriter != nullptr) REDACursor_finishReadWriteArea(writers);
  if (locators != nullptr) REDACursor_finish(locators);
  if (readers != nullptr) REDACursor_finish(readers);
  REDACursor_finish(writers);
  return ok;
}

// Gives up the writer-side filter index a reader holds. The index is released at each of the
// reader's unicast destinations first, and then the reader is marked as having none. Returns 0 if
// the reader is not known or a release fails. Only unicast destinations are visited.
int COMMENDSrWriterService_invalidateRemoteFilterPolicy(COMMENDWriterService *service, uint32_t writerOid,
                                                        const MIGRtpsGuid *readerGuid, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_invalidateRemoteFilterPolicy";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  REDACursor *readers = COMMENDSrWriterService_startCursor(me->_remoteReaderCursorPW[0], worker, method,
                                                           COMMEND_SRW_REMOTE_READER_TABLE_NAME, true);
  if (readers == nullptr) return 0;
  REDACursor *locators = COMMENDSrWriterService_startCursor(me->_locatorCursorPW[0], worker, method,
                                                            COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME, true);
  if (locators == nullptr) {
    REDACursor_finish(readers);
    return 0;
  }
  int ok = 0;
  COMMENDSrWriterRemoteReaderKey key{writerOid, *readerGuid};
  const COMMENDSrWriterRemoteReaderRO *ro = nullptr;
  COMMENDSrWriterRemoteReaderRW *rw = nullptr;
  if (!REDACursor_gotoKeyEqual(readers, nullptr, &key)) {
    char text[64];
    printReaderKey(text, sizeof text, key);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
  } else if ((ro = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(readers))) ==
                 nullptr ||
             (rw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr))) ==
                 nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_REMOTE_READER_TABLE_NAME);
  } else {
    ok = 1;
    int32_t count = rw->unicastLocatorCount;
    if (count > COMMEND_SRW_UNICAST_LOCATOR_MAX) count = COMMEND_SRW_UNICAST_LOCATOR_MAX;
    for (int32_t i = 0; i < count && ok; ++i) {
      // The key names the writer locator this reader shares with others that use the same
      // destination: writer, destination and the unicast mark. It must match the key under which
      // the locator was stored in all three fields.
      COMMENDSrWriterLocatorKey locatorKey{};
      locatorKey.writerOid = writerOid;
      locatorKey.destinationWR = rw->unicastDestinationWRs[i];
      locatorKey.isMulticast = 0;
      ok = COMMENDSrWriterService_freeFilterIndex(&locatorKey, ro, rw, readers, locators, worker);
    }
    // Set only after the loop, because freeFilterIndex is given the reader's state and has to find
    // the old index in it for every destination. If one release fails, the loop stops and the
    // reader keeps its index.
    if (ok) rw->filterIndex = COMMEND_SRW_FILTER_INDEX_NONE;
    REDACursor_finishReadWriteArea(readers);
  }
  REDACursor_finish(locators);
  REDACursor_finish(readers);
  return ok;
}

// Lists the destinations the writer currently sends to by walking its records in the locator
// table. The count is both input and output: on entry the room in the caller's array, on return
// the number of destinations found, which may be larger than the room. An unknown writer gives 0
// with a count of 0.
int COMMENDSrWriterService_getMatchedDestinations(COMMENDWriterService *service, int32_t *matchedLocatorCount,
                                                  QEXNetioLocator *matchedLocators, const REDAWeakReference *writer,
                                                  REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_getMatchedDestinations";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || matchedLocatorCount == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  // The caller's room, given on entry with an array; destinations beyond it are only counted.
  const int32_t capacity = COMMENDWriterService_getDestinationCapacity(matchedLocatorCount, matchedLocators);
  *matchedLocatorCount = 0;
  REDACursor *writers = COMMENDSrWriterService_startCursor(me->_writerCursorPW[0], worker, method,
                                                           COMMEND_SRW_WRITER_TABLE_NAME, false);
  if (writers == nullptr) return 0;
  if (!REDACursor_gotoWeakReference(writers, nullptr, writer)) {
    REDACursor_finish(writers);
    return 0;
  }
  const auto *writerKey = static_cast<const uint32_t *>(REDACursor_getKey(writers));
  if (writerKey == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
    REDACursor_finish(writers);
    return 0;
  }
  const uint32_t oid = *writerKey;
  REDACursor *locators = COMMENDSrWriterService_startCursor(me->_locatorCursorPW[0], worker, method,
                                                            COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME, false);
  if (locators == nullptr) {
    REDACursor_finish(writers);
    return 0;
  }
  int ok = 1;
  // The table is ordered by writer oid, then isMulticast, then destination. An isMulticast of 0
  // with an invalid destination therefore starts at the writer's first unicast record, and the
  // walk goes on through its multicast records until the oid changes or the table ends. A writer
  // without destinations leaves the count at 0, which is a success.
  COMMENDSrWriterLocatorKey first{};
  first.writerOid = oid;
  REDAWeakReference_setInvalid(&first.destinationWR);
  first.isMulticast = 0;
  bool more = REDACursor_gotoKeyLargerOrEqual(locators, nullptr, &first) != 0;
  while (more) {
    const auto *key = static_cast<const COMMENDSrWriterLocatorKey *>(REDACursor_getKey(locators));
    if (key == nullptr || key->writerOid != oid) break;
    // Past the caller's room the locator is written to a scratch value, so the walk still counts
    // it without touching the array. With room for 2 and three destinations, two entries are
    // filled and the count returned is 3, from which a caller can tell that its array was too
    // small.
    QEXNetioLocator scratch{};
    QEXNetioLocator *into = *matchedLocatorCount < capacity ? &matchedLocators[*matchedLocatorCount] : &scratch;
    if (!QEXNetioSender_getLocatorFromWR(me->_facade->sender, into, &key->destinationWR, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getLocatorFromWR");
      ok = 0;
      break;
    }
    ++*matchedLocatorCount;
    more = REDACursor_gotoNext(locators) != 0;
  }
  REDACursor_finish(locators);
  REDACursor_finish(writers);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Assertion

namespace {

const QEXLogMessage LOG_GET_WORKER_OBJECT = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 10, 0x0A0),
                                             "!get worker-specific object\n"};
const QEXLogMessage LOG_ADD_TO_MIG_s = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 10, 0x0A1), "!add %s to MIG\n"};
const QEXLogMessage LOG_ASSERT_s = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 10, 0x0A2), "!assert %s\n"};
const QEXLogMessage LOG_PREEMPTIVE_HB = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 10, 0x0A4),
                                         "%s: writer oid 0x%x sends preemptive HB for sn (%#010d,%08u)-(%#010d,%08u)\n"};
const QEXLogMessage LOG_UPDATING_LOCATORS = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 10, 0x0A5),
                                             "!updating locators associated to remote reader\n"};

constexpr QEXNtpTime NEVER = {QEX_NTP_TIME_SEC_MAX, 0xFFFFFFFFu};

int cmpSn(const REDASequenceNumber &a, const REDASequenceNumber &b) { return REDASequenceNumber_compare(a, b); }

// The candidate locators of one assertion with the plug-in arrays that reach them; the arrays not
// handed to a writer-reader-locator record go back to the writer's pool at the end.
struct Candidates {
  // The array sizes are the limits that the precondition of assertRemoteReader puts on the
  // property's unicast and multicast lists, 16 and 4.
  QEXNetioLocator multicast[COMMEND_SRW_MULTICAST_LOCATOR_MAX]{};
  QEXNetioLocator unicast[COMMEND_SRW_UNICAST_LOCATOR_MAX]{};
  int32_t multicastCount = 0;
  int32_t unicastCount = 0;
  COMMENDTransportPluginList multicastPlugins[COMMEND_SRW_MULTICAST_LOCATOR_MAX]{};
  COMMENDTransportPluginList unicastPlugins[COMMEND_SRW_UNICAST_LOCATOR_MAX]{};
  REDAFastBufferPool *pool = nullptr;
  // Runs on every way out of the assertion, so no error path has to give the plug-in arrays back
  // itself. Entries that were never filled have a null array and are passed over.
  ~Candidates() {
    for (COMMENDTransportPluginList &l : multicastPlugins) release(l);
    for (COMMENDTransportPluginList &l : unicastPlugins) release(l);
  }
  void release(COMMENDTransportPluginList &l) {
    // A cleared ownsPlugins means that a writer-reader-locator record has taken the array over;
    // returning it here too would put a buffer back in the pool while the record still uses it.
    // The pointer is nulled afterwards, so a second release does nothing.
    if (l.ownsPlugins && l.plugins != nullptr && pool != nullptr) REDAFastBufferPool_returnBuffer(pool, l.plugins);
    l.plugins = nullptr;
  }
};

// The reader's multicast, then unicast locators brought to the candidates (a new reader has none
// yet): destinations, writer locators, groups and designated encapsulations follow.
bool updateLocators(COMMENDSrWriterService *me, Candidates &c, const uint32_t *writerKey, const COMMENDSrWriterRO *ro,
                    COMMENDSrWriterRW *rw, const MIGRtpsGuid *guid, const COMMENDSrWriterRemoteReaderRO *rr,
                    COMMENDSrWriterRemoteReaderRW *rrw, REDACursor *readers, REDACursor *groups, REDACursor *locators,
                    REDACursor *readerLocators, REDAExclusiveArea *ea, const char *method, REDAWorker *worker) {
  // Taken before the multicast update, which works on the same reader state and may change its
  // group count. The unicast update needs the count from before. For a new reader it is 0, from
  // the zeroed record.
  const int32_t previousGroupCount = rrw->groupCount;
  QEXNetioLocator updatedMulticast[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
  QEXNetioLocator updatedUnicast[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  int32_t mc = 0, uc = 0;
  // Multicast goes first, and a failure there skips the unicast update altogether. The reader's
  // multicast count is stored only after both have succeeded.
  if (!COMMENDSrWriterService_updateRemoteReaderMulticastLocators(me, updatedMulticast, &mc, c.multicast,
                                                                  c.multicastCount, writerKey, ro, rw, guid, rr, rrw,
                                                                  c.multicastPlugins, readers, groups, locators,
                                                                  readerLocators, ea, worker) ||
      !COMMENDSrWriterService_updateRemoteReaderUnicastLocators(me, updatedUnicast, &uc, c.unicast, c.unicastCount,
                                                                writerKey, ro, rw, guid, rr, rrw, c.unicastPlugins,
                                                                readers, locators, readerLocators, ea,
                                                                previousGroupCount, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UPDATING_LOCATORS);
    return false;
  }
  rrw->multicastLocatorCount = mc;
  return true;
}

}  // namespace

// Matches a remote reader with a writer. A known reader only has its locators and filter renewed.
// For a new one the state is first built in a local copy, starting from the writer's history and
// acknowledgement position, then stored as a record, and only then given its locators, message
// sizes, interpreter listener, place in a pending list and a preemptive heartbeat. That order
// matters: the later steps work on the stored record and on references to it. Returns 1 on success
// and 0 if any step fails.
int COMMENDSrWriterService_assertRemoteReader(COMMENDWriterService *service, REDAWeakReference *reader,
                                              int *readerAlreadyExisted, const REDAWeakReference *writer, void *,
                                              const MIGRtpsGuid *readerGuid, const MIGRtpsGuid *virtualGuid,
                                              int32_t perReaderAckNotification,
                                              const COMMENDPresReaderRef *presReaderRef,
                                              const COMMENDRemoteReaderProperty *property, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_assertRemoteReader";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  // The list lengths are checked because the locators are gathered into fixed arrays of 16 unicast
  // and 4 multicast entries. A null list is accepted.
  COMMEND_preconditionNoText(
      SUB, method,
      me == nullptr || writer == nullptr || readerGuid == nullptr || presReaderRef == nullptr || property == nullptr ||
          worker == nullptr ||
          (property->unicastLocators != nullptr && property->unicastLocators->_size > COMMEND_SRW_UNICAST_LOCATOR_MAX) ||
          (property->multicastLocators != nullptr && property->multicastLocators->_size > COMMEND_SRW_MULTICAST_LOCATOR_MAX),
      return 0);
  // Three outcomes: the virtual guid the caller gives; without one, the reader's own guid if
  // acknowledgements are notified per reader; otherwise all zeros.
  MIGRtpsGuid virtualId{};
  if (virtualGuid != nullptr) {
    virtualId = *virtualGuid;
  } else if (perReaderAckNotification == 1) {
    virtualId = *readerGuid;
  }
  auto *destinations = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->_destinationArrayPW));
  if (destinations == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_GET_WORKER_OBJECT);
    return 0;
  }
  // The cursors are noted in the order they start and finished in reverse at the end, whichever
  // step broke off. At most five are started below, so the array of six has one entry to spare; it
  // has to grow if more tables are opened, since start does not check the index.
  REDACursor *cursors[6] = {};
  int32_t cursorCount = 0;
  auto start = [&](REDACursorPerWorker *pw, const char *table, bool lock) {
    REDACursor *c = COMMENDSrWriterService_startCursor(pw, worker, method, table, lock);
    if (c != nullptr) cursors[cursorCount++] = c;
    return c;
  };
  Candidates candidates;
  int ok = 0;
  COMMENDSrWriterRW *rwWriter = nullptr;
  REDACursor *writers = nullptr;
  REDACursor *readers = nullptr;
  COMMENDSrWriterRemoteReaderRW *rrw = nullptr;
  do {
    // The tables opened with lock set come in the order remote reader, group, locator, reader
    // locator. removeRemoteReader takes those it shares in the same relative order. Keep it that
    // way, so that two workers cannot each hold a table the other waits for.
    readers = start(me->_remoteReaderCursorPW[0], COMMEND_SRW_REMOTE_READER_TABLE_NAME, true);
    if (readers == nullptr) break;
    writers = start(me->_writerCursorPW[0], COMMEND_SRW_WRITER_TABLE_NAME, false);
    if (writers == nullptr) break;
    if (!REDACursor_gotoWeakReference(writers, nullptr, writer)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
      break;
    }
    const auto *writerKey = static_cast<const uint32_t *>(REDACursor_getKey(writers));
    const auto *roWriter = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(writers));
    // The read-write area is opened only if both the key and the read-only area were found, so one
    // null test covers the three failures.
    rwWriter = writerKey != nullptr && roWriter != nullptr
                   ? static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr))
                   : nullptr;
    if (rwWriter == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
      break;
    }
    // A writer without its listeners is not set up yet.
    if (rwWriter->parent._sListener == nullptr || rwWriter->_aListener == nullptr) break;
    // A writer without an exclusive area of its own falls back to the one of its record. The
    // reader's record is created in the area chosen here, and the locator updates get the same
    // one.
    REDAExclusiveArea *writerEA = roWriter->_ea != nullptr ? roWriter->_ea : REDACursor_getRecordEA(writers);

    const COMMENDSrWriterRemoteReaderKey key{*writerKey, *readerGuid};
    COMMENDSrWriterRemoteReaderRO ro{};
    ro.presReaderRef = *presReaderRef;
    ro.writerWR = *writer;
    ro.preferred = property->preferred;
    // Either side can turn positive acknowledgements off: the reader through its property or the
    // writer for all its readers. Everything below goes by this combined value and not by the
    // property's.
    ro.disablePositiveAcks = property->disablePositiveAcks || roWriter->_positiveAcksDisabled ? 1 : 0;
    ro.zeroBasedFragmentNumbers = property->zeroBasedFragmentNumbers;
    ro.virtualGuid = virtualId;
    ro.perReaderAckNotification = perReaderAckNotification;
    ro.passVirtualGuid = property->passVirtualGuid;

    REDACursor *groups = start(me->_groupCursorPW, COMMEND_SRW_GROUP_TABLE_NAME, true);
    if (groups == nullptr) break;
    // Set before the candidates are gathered, so that arrays taken from the pool by a call that
    // then fails still find their way back to it.
    candidates.pool = roWriter->_pluginArrayPool;
    if (!COMMENDSrWriterService_getCandidateRemoteReaderLocatorsFromProperty(
            me, candidates.multicast, &candidates.multicastCount, candidates.unicast, &candidates.unicastCount,
            candidates.multicastPlugins, candidates.unicastPlugins, roWriter, rwWriter, property, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getting candidate remote reader locators");
      break;
    }
    REDACursor *locators = start(me->_locatorCursorPW[0], COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME, true);
    REDACursor *readerLocators =
        locators != nullptr ? start(me->_readerLocatorCursorPW, COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME, true)
                            : nullptr;
    if (readerLocators == nullptr) break;

    if (REDACursor_gotoKeyEqual(readers, nullptr, &key)) {
      // A known reader: its locators and filter are brought up to date, nothing else.
      const auto *rr = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(readers));
      if (rr == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "ReadOnlyArea srw remote reader");
        break;
      }
      rrw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
      if (rrw == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s,
                    COMMEND_SRW_REMOTE_READER_TABLE_NAME);
        break;
      }
      REDAWeakReference wr{};
      if (!REDACursor_lookupWeakReference(readers, nullptr, &wr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "get recordWR failed");
        break;
      }
      // These three are renewed before updateLocators, which is given the reader's state and so
      // works with the new filter. The read-only values built above are not used for a known
      // reader: its preferred mark, acknowledgement mode and virtual guid stay as they were at the
      // first assertion.
      rrw->locatorCounted = property->locatorCounted;
      std::memcpy(rrw->filterSignature, property->filterSignature, sizeof rrw->filterSignature);
      rrw->filterIndex = property->filterIndex;
      if (!updateLocators(me, candidates, writerKey, roWriter, rwWriter, readerGuid, rr, rrw, readers, groups,
                          locators, readerLocators, writerEA, method, worker)) {
        break;
      }
      if (!COMMENDSrWriterService_resetHighestSnAnnounced(rwWriter, locators, rr, rrw)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "resetHighestSnAnnounced");
        break;
      }
      if (reader != nullptr) *reader = wr;
      if (readerAlreadyExisted != nullptr) *readerAlreadyExisted = 1;
      ok = 1;
      break;
    }

    // A new reader: its state from the writer's history and acknowledgement state.
    COMMENDSrWriterRemoteReaderRWArea area{};
    COMMENDSrWriterRemoteReaderRW &rw = area.rw;
    std::memcpy(&rw.secureReceiverInfo, &property->secureReceiverInfo, sizeof rw.secureReceiverInfo);
    std::memcpy(rw.filterSignature, property->filterSignature, sizeof rw.filterSignature);
    rw.filterIndex = property->filterIndex;
    rw.timeOfLastRepair = NEVER;  // never repaired
    rw.needsHeartbeat = 1;
    rw.needsVirtualHeartbeat = 1;
    for (uint16_t &e : rw.unicastDesignatedEncapsulation) e = COMMEND_SRW_ENCAPSULATION_NONE;
    for (uint16_t &e : rw.multicastDesignatedEncapsulation) e = COMMEND_SRW_ENCAPSULATION_NONE;
    for (REDAWeakReference *list : {rw.unicastLocatorWRs, rw.unicastDestinationWRs}) {
      for (int32_t i = 0; i < COMMEND_SRW_UNICAST_LOCATOR_MAX; ++i) REDAWeakReference_setInvalid(&list[i]);
    }
    for (REDAWeakReference *list : {rw.multicastLocatorWRs, rw.multicastDestinationWRs, rw.groupWRs}) {
      for (int32_t i = 0; i < COMMEND_SRW_MULTICAST_LOCATOR_MAX; ++i) REDAWeakReference_setInvalid(&list[i]);
    }
    // Kept because listeners are called further down and may change the writer's period; the
    // comparison at the end of the function looks for that.
    const QEXNtpTime rememberedPeriod = rwWriter->_currentHeartbeatPeriod;
    // As a 64-bit number this is -1, one below sequence number 0, so no sample falls within the
    // late joiner range until a real upper end is set.
    rw.lateJoinerLastSn = REDASequenceNumber{-1, 0xFFFFFFFFu};
    rw.caughtUp = 1;
    rw.locatorCounted = property->locatorCounted;
    QEXNtpTime now{};
    QEXClock *clock = me->_facade->internalClock;
    // Without a working clock the time counts as 0, and the deadlines below then come out as the
    // bare durations.
    if (clock == nullptr || !clock->getTime(clock, &now)) now = {0, 0};
    REDASequenceNumber heartbeatFirstVirtualSn{};
    bool failed = false;
    if (property->historyMode == 1) {
      COMMENDWriterSampleListener *sl = rwWriter->parent._sListener;
      // The listener gets the addresses of the writer's first available numbers and can bring them
      // up to date before they are used as the new reader's starting point. The statistics are
      // copied afterwards so that they agree with them.
      if (sl->onQueueUpdate != nullptr) {
        sl->onQueueUpdate(sl, &rwWriter->parent._firstAvailableSn, &rwWriter->parent._firstAvailableVirtualSn,
                          &roWriter->_writerInfo, worker);
        rwWriter->parent._stats->first_available_sample_sequence_number = rwWriter->parent._firstAvailableSn;
        rwWriter->parent._stats->first_available_sample_virtual_sequence_number =
            rwWriter->parent._firstAvailableVirtualSn;
      }
      rw.firstUnackedSn = rwWriter->parent._firstAvailableSn;
      // Here the history starts later than the sample the writer still takes for the first
      // unacknowledged one, for example at 8 against 5. That position is out of date, so it is
      // marked to be worked out again.
      if (cmpSn(rw.firstUnackedSn, rwWriter->_firstUnackedSn) > 0) rwWriter->_recomputeFirstUnackedByAll = 1;
      heartbeatFirstVirtualSn = rwWriter->parent._firstAvailableVirtualSn;
      if (!ro.disablePositiveAcks) {
        // Example: the history holds 1 to 10 and the writer's first unacknowledged sample is 8.
        // The reader starts at 1, which is below 8, so it becomes a late joiner that has caught up
        // once it is past 10. If it started at 8, it would be treated like the others.
        if (cmpSn(rw.firstUnackedSn, rwWriter->_firstUnackedSn) < 0) {
          // The history holds samples every other reader has acknowledged: catch this one up.
          rw.lateJoinerLastSn = rwWriter->parent._lastAvailableSn;
          rw.caughtUp = 0;
          rw.lateJoiner = 1;
        }
      } else if (rwWriter->parent._lastAvailableSn.high != 0 || rwWriter->parent._lastAvailableSn.low != 0) {
        rw.keepDurationDeadline = COMMENDSrWriterService_addTime(now, rwWriter->_sampleKeepDuration);
        rw.lateJoiner = 1;
      }
      // One late joiner event serves the whole writer, so it is posted only if none is pending.
      // The mark is set after the post succeeded; set earlier, a failed post would keep later
      // readers from ever starting the event.
      if (rw.lateJoiner && !rwWriter->_lateJoinerHeartbeatPosted) {
        const QEXNtpTime at = COMMENDSrWriterService_addTime(now, rwWriter->_lateJoinerHeartbeatPeriod);
        if (!COMMENDSrWriterService_postWriterEvent(me, &me->_lateJoinerHeartbeatEventListener, &at,
                                                    &rwWriter->_selfWR, rwWriter->_heartbeatEpoch, method,
                                                    "event late joiner heartbeat")) {
          failed = true;
        } else {
          rwWriter->_lateJoinerHeartbeatPosted = 1;
        }
      }
    } else {
      // A reader that does not want the earlier samples starts where the writer's acknowledgement
      // state stands now, so it neither holds that position back nor has to catch up.
      rw.firstUnackedSn = rwWriter->_firstUnackedSn;
      heartbeatFirstVirtualSn = rwWriter->_firstUnackedVirtualSn;
    }
    if (failed) break;
    // The window of requested samples starts empty at the reader's first unacknowledged sample and
    // spans 256 numbers, the most an RTPS sequence number set can hold.
    MIGRtpsBitmap_reset(&rw.nackBitmap, &rw.firstUnackedSn, 256);
    rw.historyMode = property->historyMode;
    rw.flags = COMMEND_SRW_RR_FLAG_VALID | COMMEND_SRW_RR_FLAG_ACTIVE;
    rw.awaitingFirstAck = ro.disablePositiveAcks ? 0 : 1;
    rw.silentRequestCount = 0;
    rw.silentNextRequestTime = QEXNtpTime{0, 0};
    rw.silentRequestPeriod = QEXNtpTime{0, 0};
    rw.acceptNextAckCount = 1;
    rw.acceptNextNackFragCount = 1;

    // Worked out before the counters go up: the mode changes if this is the first reader of its
    // kind. With 2 active readers, both without acknowledgements, an acknowledging third one finds
    // 2 equal to 2 and changes the mode. The first reader without acknowledgements does so by
    // finding their count at 0.
    const bool modeChanged = ro.disablePositiveAcks ? rwWriter->_numPositiveAcksDisabledRR == 0
                                                    : rwWriter->_numActiveRR == rwWriter->_numPositiveAcksDisabledRR;
    ++rwWriter->_numActiveRR;
    if (ro.disablePositiveAcks) ++rwWriter->_numPositiveAcksDisabledRR;
    COMMENDWriterActivityListener *al = rwWriter->_aListener;
    if (modeChanged && al->onRemoteReaderAckModeChanged != nullptr &&
        !al->onRemoteReaderAckModeChanged(al, &roWriter->_writerInfo,
                                          rwWriter->_numActiveRR != rwWriter->_numPositiveAcksDisabledRR,
                                          rwWriter->_numPositiveAcksDisabledRR != 0, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onRemoteReaderAckModeChanged");
      break;
    }

    // The record, in the writer's exclusive area: the writer's events and the acknowledgement
    // handling see the reader whole or not at all.
    REDAWeakReference wr{};
    int existed = 0;
    auto *stored = static_cast<COMMENDSrWriterRemoteReaderRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(readers, nullptr, &existed, &wr, &key, &ro, writerEA));
    // The lookup above found no record with this key, so one that exists now is treated as a
    // failure and not overwritten.
    if (stored == nullptr || existed) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ASSERT_s, COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      break;
    }
    if (reader != nullptr) *reader = wr;
    if (readerAlreadyExisted != nullptr) *readerAlreadyExisted = 0;
    // The copy comes first, because it overwrites the whole state. The stats pointer, the two
    // lists' links and the self pointers are set after it, since they must point into the stored
    // record and not into the local copy.
    std::memcpy(static_cast<void *>(&stored->rw), &rw, sizeof rw);
    rrw = &stored->rw;
    // Counted only once the record holds the mark; removeRemoteReader takes it off again as long
    // as the mark is still set.
    if (rrw->awaitingFirstAck) ++rwWriter->_numAwaitingFirstAckRR;
    rrw->stats = &stored->stats;
    COMMENDMatchedSubscriptionStats_initialize(rrw->stats);
    REDAInlineListNode_init(&rrw->pendingAckNode);
    REDAInlineList_init(&rrw->pureNackBitmaps);
    rrw->rwPtr = rrw;
    rrw->roPtr = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(readers));
    rrw->keyPtr = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readers));
    rrw->pendingAckRemovable = 1;
    rrw->stats->first_unacknowledged_sample_sequence_number = rrw->firstUnackedSn;
    const COMMENDSrWriterRemoteReaderRO *rr = rrw->roPtr;

    if (!updateLocators(me, candidates, writerKey, roWriter, rwWriter, readerGuid, rr, rrw, readers, groups, locators,
                        readerLocators, writerEA, method, worker)) {
      break;
    }
    // updateLocators filled the worker's destination array with the unicast destinations.
    int32_t gather = 0;
    // The result is the message size that all the reader's multicast destinations can take, and
    // the unicast one follows the same way. The query runs only with at least one destination;
    // otherwise the size stays 0.
    if (rrw->multicastLocatorCount > 0 &&
        !QEXNetioSender_queryLeastCommonCapability(me->_facade->sender, &rrw->multicastMessageSizeMax, &gather,
                                                   nullptr, rrw->multicastDestinationWRs, rrw->multicastLocatorCount,
                                                   worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "determine multicast max message size");
      break;
    }
    if (rrw->unicastLocatorCount > 0 &&
        !QEXNetioSender_queryLeastCommonCapability(me->_facade->sender, &rrw->unicastMessageSizeMax, &gather, nullptr,
                                                   rrw->unicastDestinationWRs, rrw->unicastLocatorCount, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "determine unicast max message size");
      break;
    }
    if (me->_facade->interpreter != nullptr) {
      MIGInterpreterListenerStorage storage;
      std::memset(&storage, 0, sizeof storage);
      // The registration carries the bytes of the reader's weak reference and not a pointer to its
      // record, so the listener can look the reader up and find it gone if it was removed
      // meanwhile.
      std::memcpy(storage.octets, &wr, sizeof wr);
      MIGInterpreterListenerKey lk{readerGuid->prefix, readerGuid->objectId, *writerKey};
      if (!MIGInterpreter_assertListener(me->_facade->interpreter, &lk, &me->_onSubmessageListener, &storage,
                                         worker)) {
        char text[64];
        std::snprintf(text, sizeof text, "%#X,%#X,%#X,%#X", readerGuid->prefix.hostId, readerGuid->prefix.appId,
                      readerGuid->prefix.instanceId, readerGuid->objectId);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, text);
        break;
      }
    }
    REDASequenceNumber highestSnAnnounced{}, highestVirtualSnAnnounced{};
    // The reset must come before the query below it, whose two results decide the pending list and
    // give the upper ends of the preemptive heartbeat.
    if (!COMMENDSrWriterService_resetHighestSnAnnounced(rwWriter, locators, rr, rrw)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "resetHighestSnAnnounced");
      break;
    }
    if (!COMMENDSrWriterService_getHighestSnAnnounced(&highestSnAnnounced, &highestVirtualSnAnnounced,
                                                      roWriter->_trackLocatorSnState, rwWriter, locators, rr, rrw)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getHighestSnAnnounced");
      break;
    }
    bool listed = false;
    // A unicast-only reader is listed when something already announced is still unacknowledged:
    // waiting at 5 with 7 announced it goes in, with 4 announced it stays out. Without
    // acknowledgements or without tracking per locator that test says nothing, so the reader is
    // listed in any case and must not be taken off. A reader with multicast locators is handled
    // the same way, in the other list.
    if (rrw->multicastLocatorCount == 0) {
      if (cmpSn(rrw->firstUnackedSn, highestSnAnnounced) <= 0 || ro.disablePositiveAcks ||
          !roWriter->_trackLocatorSnState) {
        REDAInlineList_addNodeToBackEA(&rwWriter->_unicastPendingAckList, &rrw->pendingAckNode);
        listed = true;
        if (ro.disablePositiveAcks || !roWriter->_trackLocatorSnState) rrw->pendingAckRemovable = 0;
      }
    } else {
      rrw->pendingAckRemovable = 0;
      REDAInlineList_addNodeToBackEA(&rwWriter->_multicastPendingAckList, &rrw->pendingAckNode);
      listed = true;
    }
    // removeRemoteReader takes these counts back under the same conditions, listed and
    // acknowledging, so the two places have to change together.
    if (listed && !ro.disablePositiveAcks) {
      const int c = cmpSn(rrw->firstUnackedSn, rwWriter->_firstUnackedSn);
      if (c < 0) ++rwWriter->_numRRBehindCurUnackedSn;
      if (c == 0) ++rwWriter->_numRRAtCurUnackedSn;
    }
    // The preemptive heartbeat asks for an answer: the reader's own first ACKNACK may have come
    // before this match and been dropped, and a writer with nothing written would not ask again.
    if (!roWriter->_disablePreemptiveHeartbeat && rrw->unicastLocatorCount > 0) {
      MIGGenerator *g = me->_facade->generator;
      if (!MIGGenerator_beginMessage(g, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, rrw->unicastDestinationWRs,
                                     rrw->unicastLocatorCount, rwWriter->parent._transportPriority,
                                     &rwWriter->parent._secureReceivers, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
        break;
      }
      // The writer's own set does not hold this reader yet, as it joins at the very end, so its
      // receivers are added to this one message separately.
      MIGGeneratorSecureReceivers_addToMessage(&rwWriter->parent._secureReceivers, &rrw->secureReceiverInfo);
      // Raised before sending, because an RTPS reader ignores a HEARTBEAT whose count is not
      // higher than the last one it took from the writer.
      ++rwWriter->_heartbeatCount;
      COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_PREEMPTIVE_HB, method, *writerKey,
                  rrw->firstUnackedSn.high, rrw->firstUnackedSn.low, highestSnAnnounced.high, highestSnAnnounced.low);
      if (!COMMENDSrWriterService_addHeartbeat(g, 0, readerGuid, *writerKey, &rrw->firstUnackedSn,
                                               &highestSnAnnounced, &heartbeatFirstVirtualSn,
                                               &highestVirtualSnAnnounced,
                                               static_cast<int32_t>(rwWriter->_heartbeatCount),
                                               COMMENDSrWriterService_heartbeatKind(rwWriter), worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "HEARTBEAT");
        break;
      }
      if (!MIGGenerator_finishMessage(g, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
        break;
      }
      // The same heartbeat is entered three times: for the writer, for this reader and for the
      // locators it went to.
      COMMENDStatistics_addEvent(&rwWriter->parent._stats->sent_heartbeat_count, 32);
      COMMENDStatistics_addEvent(&rrw->stats->sent_heartbeat_count, 32);
      COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(me, rr, rrw, COMMEND_SRW_STATS_EVENT_HEARTBEAT,
                                                                       32, locators, worker);
    }
    if (QEXNtpTime_compare(rwWriter->_currentHeartbeatPeriod, rememberedPeriod) != 0) {
      // A listener called above changed the writer's settings: the heartbeat follows at once.
      const QEXNtpTime atOnce = {0, 0};
      if (!COMMENDSrWriterService_postWriterEvent(me, &me->_heartbeatEventListener, &atOnce, writer,
                                                  rwWriter->_heartbeatEpoch, method, "event")) {
        break;
      }
      // The period from before the listeners ran is put back, and the late joiner period is cut
      // down to it if it was longer, as in removeRemoteReader.
      rwWriter->_currentHeartbeatPeriod = rememberedPeriod;
      if (QEXNtpTime_compare(rememberedPeriod, rwWriter->_lateJoinerHeartbeatPeriod) < 0) {
        rwWriter->_lateJoinerHeartbeatPeriod = rememberedPeriod;
      }
    }
    // Left to the end so that a step failing above does not leave the reader among the receivers
    // of the writer's later messages.
    MIGGeneratorSecureReceivers_addRemoteEndpoint(&rwWriter->parent._secureReceivers, &rrw->secureReceiverInfo);
    ok = 1;
  } while (false);
  (void)destinations;
  while (cursorCount > 0) REDACursor_finish(cursors[--cursorCount]);
  return ok;
}
