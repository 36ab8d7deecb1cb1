// The remote readers of a reliable writer: a reader's removal, the filter policy given up for a
// reader, and the destinations the writer sends to.
#include <cstdio>

#include "containers/inline_list.h"
#include "netio/sender.h"
#include "rtps/interpreter.h"
#include "protocol/commend_log.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;

// The first four words of a remote-reader key, as the not-found messages print them.
void printReaderKey(char *text, size_t size, const COMMENDSrWriterRemoteReaderKey &key) {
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
  COMMENDSrWriterReaderLocatorKey first{};
  first.writerOid = writerOid;
  first.remoteReaderWR = readerWR;
  REDAWeakReference_setInvalid(&first.locatorWR);
  for (;;) {
    if (!REDACursor_gotoKeyLargerOrEqual(c, nullptr, &first)) break;
    const auto *key = static_cast<const COMMENDSrWriterReaderLocatorKey *>(REDACursor_getKey(c));
    if (key == nullptr || key->writerOid != writerOid ||
        REDAWeakReference_compare(&key->remoteReaderWR, &readerWR) != 0) {
      break;
    }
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
      if (rw != nullptr) REDACursor_finishReadWriteArea(readers);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      break;
    }
    MIGGeneratorSecureReceivers_removeRemoteEndpoint(&rwWriter->parent._secureReceivers, &rw->secureReceiverInfo);

    const bool listed = rw->pendingAckNode.inlineList != nullptr;
    if (rw->pendingAckNode.inlineList == &rwWriter->_multicastPendingAckList) {
      REDAInlineList_removeNodeEA(&rwWriter->_multicastPendingAckList, &rw->pendingAckNode);
    } else if (rw->pendingAckNode.inlineList == &rwWriter->_unicastPendingAckList) {
      REDAInlineList_removeNodeEA(&rwWriter->_unicastPendingAckList, &rw->pendingAckNode);
    }
    REDAInlineListNode_init(&rw->pendingAckNode);
    rw->pendingAckRemovable = 1;
    rw->keyPtr = nullptr;
    rw->roPtr = nullptr;
    rw->rwPtr = nullptr;

    const int32_t mc = rw->multicastLocatorCount < COMMEND_SRW_MULTICAST_LOCATOR_MAX ? rw->multicastLocatorCount
                                                                                    : COMMEND_SRW_MULTICAST_LOCATOR_MAX;
    const int32_t uc =
        rw->unicastLocatorCount < COMMEND_SRW_UNICAST_LOCATOR_MAX ? rw->unicastLocatorCount
                                                                  : COMMEND_SRW_UNICAST_LOCATOR_MAX;
    for (int32_t i = 0; i < mc; ++i) {
      if (!COMMENDSrWriterService_removeRemoteReaderMulticastLocator(me, &rw->multicastDestinationWRs[i], &writerOid,
                                                                      roWriter, rwWriter, ro, rw, locators,
                                                                      worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                    "removing locator associated to remote reader");
      }
    }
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

    const QEXNtpTime period = rwWriter->_currentHeartbeatPeriod;
    if ((rw->flags & COMMEND_SRW_RR_FLAG_ACTIVE) == 0) {
      --rwWriter->_numInactiveRR;
    } else {
      if (listed && !ro->disablePositiveAcks) {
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
    rw->flags &= ~COMMEND_SRW_RR_FLAG_VALID;
    bool modeChanged;
    if (ro->disablePositiveAcks) {
      modeChanged = --rwWriter->_numPositiveAcksDisabledRR == 0;
    } else {
      modeChanged = rwWriter->_numActiveRR == rwWriter->_numPositiveAcksDisabledRR;
    }
    const REDAWeakReference writerWR = ro->writerWR;
    REDACursor_finishReadWriteArea(readers);

    REDAWeakReference readerWR{};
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
    MIGInterpreterListenerKey lk{readerGuid->prefix, readerGuid->objectId, writerOid};
    if (me->_facade->interpreter != nullptr && !MIGInterpreter_remove(me->_facade->interpreter, &lk, worker)) {
      char text[64];
      std::snprintf(text, sizeof text, "%#X,%#X,%#X,%#X", readerGuid->prefix.hostId, readerGuid->prefix.appId,
                    readerGuid->prefix.instanceId, readerGuid->objectId);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s, text);
      break;
    }
    if ((rwWriter->_numRRBehindCurUnackedSn == 0 && rwWriter->_numRRAtCurUnackedSn == 0) ||
        QEXNtpTime_compare(rwWriter->_currentHeartbeatPeriod, period) != 0) {
      // The last reader holding the writer's first unacknowledged sample back went: the
      // heartbeat runs at once and the acknowledgement state is worked out anew.
      const QEXNtpTime atOnce = {0, 0};
      if (!COMMENDSrWriterService_postWriterEvent(me, &me->_heartbeatEventListener, &atOnce, &writerWR,
                                                  rwWriter->_heartbeatEpoch, method, "event")) {
        break;
      }
      rwWriter->_currentHeartbeatPeriod = period;
      rwWriter->_recomputeFirstUnackedByAll = 1;
      if (QEXNtpTime_compare(period, rwWriter->_lateJoinerHeartbeatPeriod) < 0) {
        rwWriter->_lateJoinerHeartbeatPeriod = period;
      }
    }
    COMMENDWriterActivityListener *a = rwWriter->_aListener;
    if (modeChanged && a != nullptr && a->onRemoteReaderAckModeChanged != nullptr &&
        !a->onRemoteReaderAckModeChanged(a, &roWriter->_writerInfo,
                                         rwWriter->_numActiveRR != rwWriter->_numPositiveAcksDisabledRR,
                                         rwWriter->_numPositiveAcksDisabledRR != 0, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onRemoteReaderAckModeChanged");
      break;
    }
    ok = 1;
  } while (false);
  if (rwWriter != nullptr) REDACursor_finishReadWriteArea(writers);
  if (locators != nullptr) REDACursor_finish(locators);
  if (readers != nullptr) REDACursor_finish(readers);
  REDACursor_finish(writers);
  return ok;
}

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
      COMMENDSrWriterLocatorKey locatorKey{};
      locatorKey.writerOid = writerOid;
      locatorKey.destinationWR = rw->unicastDestinationWRs[i];
      locatorKey.isMulticast = 0;
      ok = COMMENDSrWriterService_freeFilterIndex(&locatorKey, ro, rw, readers, locators, worker);
    }
    if (ok) rw->filterIndex = COMMEND_SRW_FILTER_INDEX_NONE;
    REDACursor_finishReadWriteArea(readers);
  }
  REDACursor_finish(locators);
  REDACursor_finish(readers);
  return ok;
}

int COMMENDSrWriterService_getMatchedDestinations(COMMENDWriterService *service, int32_t *matchedLocatorCount,
                                                  QEXNetioLocator *matchedLocators, const REDAWeakReference *writer,
                                                  REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_getMatchedDestinations";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || matchedLocatorCount == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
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
  COMMENDSrWriterLocatorKey first{};
  first.writerOid = oid;
  REDAWeakReference_setInvalid(&first.destinationWR);
  first.isMulticast = 0;
  bool more = REDACursor_gotoKeyLargerOrEqual(locators, nullptr, &first) != 0;
  while (more) {
    const auto *key = static_cast<const COMMENDSrWriterLocatorKey *>(REDACursor_getKey(locators));
    if (key == nullptr || key->writerOid != oid) break;
    QEXNetioLocator scratch{};
    QEXNetioLocator *into = matchedLocators != nullptr ? &matchedLocators[*matchedLocatorCount] : &scratch;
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
