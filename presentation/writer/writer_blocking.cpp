// Blocking a writer on a full history, its per-thread semaphore in "pres semaphore", and the
// trailing-reader diagnostic of a writer that timed out.
#include "presentation/writer/writer_blocking.h"

#include <cstring>
#include <memory>
#include <new>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/semaphore.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/match_record.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_destinations.h"
#include "presentation/writer/writer_record.h"
#include "presentation/writer/writer_resend_events.h"
#include "presentation/writer/writer_status_report.h"
#include "protocol/writer_service.h"
#include "protocol/writer_statistics.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

const QEXLogMessage NO_SPACE_FOR_ARRAY_sdd = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0A3),
                                              "!allocate %s array of %d elements of %d bytes\n"};

// The unblock request's storage is the semaphore record's weak reference, compared byte for byte
// by the driver: it must fill the storage exactly and carry no padding.
static_assert(sizeof(REDAWeakReference) == PRES_WRITER_HISTORY_DRIVER_UNBLOCK_STORAGE_SIZE,
              "an unblock request stores one weak reference");
static_assert(std::has_unique_object_representations_v<REDAWeakReference>,
              "a weak reference compares byte for byte");


// Reopens the writer's area after a wait and proves the writer is still there and enabled; the
// area stays unfrozen for the caller.
bool reopenWriter(REDACursor *writerCursor, PRESPsServiceWriterRW **rwOut, const char *method) {
  // The area was given up for the wait, so it is opened afresh; a null result ends the operation
  // before any field of the writer is read.
  auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(writerCursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return false;
  }
  // A writer deleted meanwhile: its record is kept while this cursor is started, but nothing it
  // pointed to (the driver above all) may be touched.
  if (!PRESPsServiceWriterRW_isEnabled(rw)) {
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_TABLE_NAME);
    return false;
  }
  // Reached only for a writer that is still enabled, so *rwOut is left unwritten on both failure
  // paths and the caller must not use it after false.
  REDACursor_unfreezeReadWriteArea(writerCursor);
  *rwOut = rw;
  return true;
}

// Every session's reliable writer asks its readers for their acknowledgements now. A failure is
// logged; the wait goes on, and the periodic heartbeat asks later.
void requestAcknowledgements(PRESPsService *service, PRESPsServiceWriterRW *rwWriter, REDAWorker *worker) {
  // Without an operations table or without this operation nothing is asked, and the wait simply
  // runs on until an unblock or its time limit.
  COMMENDWriterService *srw = PRESPsService_getWriterServiceOperations(service->_srWriterService);
  if (srw == nullptr || srw->requestAcknowledgements == nullptr) return;
  // A count of 0 or 1 means one session on channel 0; a count of 3 walks channels 0, 1 and 2. The
  // trailing-reader search below uses the same rule.
  const int32_t sessionCount = rwWriter->_rtpsWriterCount > 1 ? rwWriter->_rtpsWriterCount : 1;
  for (int32_t s = 0; s < sessionCount; ++s) {
    if (!srw->requestAcknowledgements(srw, &PRESPsServiceWriterRW_getChannel(rwWriter, s).reliableWriterWR, worker)) {
      PRES_logWarning(SUB, "PRESPsReaderWriter_blockWriter", &PRESLog_ANY_FAILURE_s, "srw requestAcknowledgements");
    }
  }
}

}  // namespace

// Waits once for room in the history, for no longer than what is left of the maximum blocking
// time. The caller comes in with the writer's area open and, on 1, has it open again through the
// same cursor. A result of 1 says only that the wait ended, not that there is room: the caller
// retries its write and may come back here with the same originalSendTime, which is how repeated
// waits share one time budget.
int PRESPsReaderWriter_blockWriter(PRESPsService *service, int32_t *failReason, REDACursor *writerCursor,
                                   PRESPsServiceWriterRW *rwWriter, QEXOsapiSemaphore *semaphore,
                                   const REDAWeakReference *semaphoreWR, const QEXNtpTime *originalSendTime,
                                   const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderWriter_blockWriter";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, writerCursor == nullptr, "writerCursor == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, semaphore == nullptr, "semaphore == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, originalSendTime == nullptr, "originalSendTime == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  // The writer's fields are read directly below and the area is finished before the wait, so it
  // must already be open for modification here.
  PRES_precondition(SUB, METHOD, (writerCursor->_state & REDA_CURSOR_STATE_MODIFYING) == 0,
                    "!( (writerCursor!=((void *)0)) && ((writerCursor->_state) & 0x10) )", return 0);
  PRES_precondition(SUB, METHOD, rwWriter == nullptr || semaphoreWR == nullptr,
                    "rwWriter == ((void *)0) || semaphoreWR == ((void *)0)", return 0);
  // A writer that may not block has to be turned away by the caller; a zero maximum blocking time
  // is refused here rather than treated as an immediate time-out.
  PRES_precondition(SUB, METHOD, PRESPsWriter_isZeroTime(rwWriter->_maxBlockingTime),
                    "!(rwWriter->_maxBlockingTime.sec != 0 || rwWriter->_maxBlockingTime.frac != 0)", return 0);

  // The caller's reading of the clock is used when there is one, which saves a second read;
  // otherwise the service clock is read now.
  const QEXNtpTime current = now != nullptr ? *now : PRESPsWriter_readServiceClock(service);
  const QEXNtpTime maxBlockingTime = rwWriter->_maxBlockingTime;
  QEXNtpTime blockTime = maxBlockingTime;
  // An infinite maximum skips the whole budget calculation: blockTime stays infinite and this call
  // cannot report a time-out.
  if (!QEXNtpTime_isInfinite(&maxBlockingTime)) {
    // Time already spent since the write began, counted as zero when the send time is infinite.
    // With a maximum of 5 s and a write begun at 100 s, a call at 102 s has spent 2 s and may wait
    // 3 s more.
    const QEXNtpTime elapsed =
        QEXNtpTime_isInfinite(originalSendTime) ? QEXNtpTime{0, 0} : QEXNtpTime_subtract(current, *originalSendTime);
    // Spending exactly the maximum already counts as expired: in the same example a call at 105 s
    // fails here without waiting.
    if (QEXNtpTime_compare(elapsed, maxBlockingTime) >= 0) {
      PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "max blocking time expired");
      // The one place where this function sets failReason. The other failures return 0 and leave
      // it as it was, so the caller must give it a value beforehand.
      if (failReason != nullptr) *failReason = PRES_RETCODE_TIMEOUT;
      // The search walks the matched readers and asks for statistics per session, so it is made
      // only when the log level would show its result.
      if (QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE)) {
        PRESPsReaderWriter_logTrailingReader(service, rwWriter, worker);
      }
      return 0;
    }
    blockTime = QEXNtpTime_subtract(maxBlockingTime, elapsed);
  }

  PRESWriterHistoryDriver *driver = rwWriter->_whDriver;
  if (rwWriter->_disablePositiveAcks) {
    // Samples become reclaimable when their keep duration ends: wait no longer than that.
    REDASequenceNumber firstSn{};
    QEXNtpTime reclaimableAt{0, 0};
    const int32_t wholeHistory = -1;
    if (!PRESWriterHistoryDriver_getFirstNonReclaimableSn(driver, &firstSn, &reclaimableAt, 1, &wholeHistory,
                                                          worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "get first non reclaimable sn");
      return 0;
    }
    // An infinite time gives no keep duration to wait for, so the wait falls through to the
    // semaphore with blockTime unchanged.
    if (!QEXNtpTime_isInfinite(&reclaimableAt)) {
      // This path polls the clock instead of sleeping: it uses neither the semaphore nor an
      // unblock request, and ends only once the clock is strictly past reclaimableAt. The area is
      // finished first so that other threads can work on the writer during the spin.
      if (rwWriter->_endpoint->writeState.positiveAckSpinWaitEnabled) {
        REDACursor_finishReadWriteArea(writerCursor);
        QEXNtpTime t = PRESPsWriter_readServiceClock(service);
        while (QEXNtpTime_compare(t, reclaimableAt) <= 0) t = PRESPsWriter_readServiceClock(service);
        PRESPsServiceWriterRW *reopened = nullptr;
        return reopenWriter(writerCursor, &reopened, METHOD) ? 1 : 0;
      }
      const QEXNtpTime timeUntil = QEXNtpTime_isInfinite(&current) ? QEXNtpTime{0, 0}
                                                                    : QEXNtpTime_subtract(reclaimableAt, current);
      // The shorter of the two limits wins: with 3 s of budget left and a sample reclaimable in 1
      // s, the wait is 1 s.
      if (timeUntil.sec >= 0 && QEXNtpTime_compare(timeUntil, blockTime) < 0) blockTime = timeUntil;
    }
  }

  PRESWriterHistoryDriverUnblockListener *listener = PRESPsService_getUnblockWriterListener(service);
  // The request is registered while the area is still held and before the readers are asked, so
  // room freed between here and the take finds a request to answer. The weak reference identifies
  // this thread's semaphore record.
  if (!PRESWriterHistoryDriver_addUnblockRequest(driver, listener, semaphoreWR, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, "unblock request");
    return 0;
  }
  // The readers are asked for what they have at once: their answers free the room, and the next
  // heartbeat may come only after the blocking time.
  if (rwWriter->_isReliable && !rwWriter->_disablePositiveAcks) requestAcknowledgements(service, rwWriter, worker);
  // Nothing of the writer is held while waiting: acknowledgements and loan returns need it.
  REDACursor_finishReadWriteArea(writerCursor);
  if (QEXOsapiSemaphore_take(semaphore, &blockTime) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  // A time-out is no error here: the retry's next block finds the time spent.
  PRESPsServiceWriterRW *rw = nullptr;
  // The writer may have been deleted during the wait, so the driver is reached below through the
  // freshly opened area and not through the pointers taken before it.
  if (!reopenWriter(writerCursor, &rw, METHOD)) return 0;
  // Withdrawn whether the semaphore was given or the wait timed out; after a time-out the request
  // could otherwise remain and name a semaphore nobody is waiting on.
  PRESWriterHistoryDriver_removeUnblockRequest(rw->_whDriver, listener, semaphoreWR, worker);
  return 1;
}

// Publishes the calling thread's semaphore as a record and hands back the record's weak reference,
// which blockWriter then gives to the history driver. semaphoreWR is written only on success. The
// semaphore itself belongs to the worker's per-worker storage, so the caller must not delete it.
QEXOsapiSemaphore *PRESPsReaderWriter_obtainSemaphore(PRESPsService *service, REDACursor **semaphoreCursor,
                                                      REDAWeakReference *semaphoreWR, REDACursor **cursorStack,
                                                      int32_t *cursorStackIndex, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderWriter_obtainSemaphore";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, semaphoreCursor == nullptr, "semaphoreCursor == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, cursorStack == nullptr, "cursorStack == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, cursorStackIndex == nullptr, "cursorStackIndex == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, semaphoreWR == nullptr, "semaphoreWR == ((void *)0)", return nullptr);
  const char *table = PRES_PS_SEMAPHORE_TABLE_NAME;
  auto *cursor = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker, service->tables.semaphoreCursor->_objectPerWorker));
  if (cursor == nullptr || !REDACursor_start(cursor, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_START_CURSOR_FAILURE_s, table);
    return nullptr;
  }
  // Pushed as soon as the cursor is started and before the steps that can fail, so the caller can
  // finish it from its stack even when this function returns null. The stack needs room for one
  // more entry.
  cursorStack[(*cursorStackIndex)++] = cursor;
  *semaphoreCursor = cursor;
  if (!REDACursor_lockTable(cursor, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_LOCK_TABLE_FAILURE_s, table);
    return nullptr;
  }
  auto *semaphore = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(worker, service->tables.semaphorePerWorker));
  if (semaphore == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "worker-specific object");
    REDACursor_unlockTable(cursor);
    return nullptr;
  }
  // The semaphore's pointer is both the key and the content. As the semaphore is a per-worker
  // object, each thread gets its own record, and releaseSemaphore can find it again from the
  // pointer alone.
  const PRESPsServiceSemaphoreKey key{semaphore};
  const PRESPsServiceSemaphoreRW area{semaphore};
  REDAWeakReference wr{};
  if (!REDACursor_assertAndReplaceRecord(cursor, nullptr, nullptr, &wr, &key, nullptr, &area,
                                         service->_blockingWriteEa)) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, table);
    REDACursor_unlockTable(cursor);
    return nullptr;
  }
  *semaphoreWR = wr;
  REDACursor_unlockTable(cursor);
  return semaphore;
}

// Undoes obtainSemaphore's record but not its cursor: the cursor stays started and the caller
// finishes it. Returns 1 only when the record was really removed.
int PRESPsReaderWriter_releaseSemaphore(PRESPsService *service, QEXOsapiSemaphore *semaphore,
                                        REDACursor *semaphoreCursor, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderWriter_releaseSemaphore";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, semaphore == nullptr, "semaphore == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, semaphoreCursor == nullptr, "semaphoreCursor == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  const char *table = PRES_PS_SEMAPHORE_TABLE_NAME;
  if (!REDACursor_lockTable(semaphoreCursor, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_LOCK_TABLE_FAILURE_s, table);
    return 0;
  }
  // The record the cursor stands on is this thread's: find it by its key again all the same, so a
  // cursor moved meanwhile cannot remove another thread's record.
  const PRESPsServiceSemaphoreKey key{semaphore};
  // Stays 0 through every failing branch, so that all of them meet at the single unlock at the
  // end.
  int ok = 0;
  if (!REDACursor_gotoKeyEqual(semaphoreCursor, nullptr, &key)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_KEY_FAILURE_s, table);
  } else if (auto *area = static_cast<PRESPsServiceSemaphoreRW *>(REDACursor_modifyReadWriteArea(semaphoreCursor, nullptr));
             area == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, table);
  } else {
    // The pointer is cleared before the record goes, so whoever opens this area in between sees
    // null and not a semaphore that is no longer being waited on.
    area->semaphore = nullptr;
    REDACursor_finishReadWriteArea(semaphoreCursor);
    if (!REDACursor_removeRecord(semaphoreCursor, nullptr, nullptr)) {
      PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, table);
    } else {
      ok = 1;
    }
  }
  REDACursor_unlockTable(semaphoreCursor);
  return ok;
}

// Names the readers that hold the history back: those whose first unacknowledged sample is the
// oldest one a session still has. It only logs, and its failures do not reach the caller, whose
// time-out is already decided.
void PRESPsReaderWriter_logTrailingReader(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderWriter_logTrailingReader";
  PRES_precondition(SUB, METHOD, service == nullptr || rwWriter == nullptr || worker == nullptr,
                    "service == ((void *)0) || rwWriter == ((void *)0) || worker == ((void *)0)", return);
  // Each session's first available sequence number, by session id.
  const int32_t sessionCount = rwWriter->_rtpsWriterCount > 1 ? rwWriter->_rtpsWriterCount : 1;
  const REDASequenceNumber *firstAvailable = nullptr;
  std::unique_ptr<REDASequenceNumber[]> owned;
  if (sessionCount == 1) {
    // With one session the number is read in place, from the array if there is one and otherwise
    // from the inline element; no allocation is needed.
    firstAvailable = rwWriter->_rtpsWriters.firstSn != nullptr ? &rwWriter->_rtpsWriters.firstSn[0]
                                                              : &rwWriter->_rtpsWriters.inlineSn[0];
  } else {
    owned.reset(new (std::nothrow) REDASequenceNumber[static_cast<size_t>(sessionCount)]);
    if (owned == nullptr) {
      PRES_logError(SUB, METHOD, &NO_SPACE_FOR_ARRAY_sdd, "struct REDASequenceNumber", sessionCount,
                    static_cast<int>(sizeof(REDASequenceNumber)));
      return;
    }
    // The copy lets the walk below index by session in the same way for one session or many; owned
    // frees it on every return.
    for (int32_t i = 0; i < sessionCount; ++i) owned[i] = rwWriter->_rtpsWriters.firstSn[i];
    firstAvailable = owned.get();
  }
  PRESPsWriter *writer = rwWriter->_endpoint;
  REDACursor *iterator = PRESPsWriter_getMatchingPsReaderIterator(writer, nullptr, worker);
  if (iterator == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "PRESPsWriter_getMatchingPsReaderIterator");
    return;
  }
  COMMENDWriterService *srw =
      service->_srWriterService != nullptr ? reinterpret_cast<COMMENDWriterService *>(service->_srWriterService) : nullptr;
  int readersFound = 0;
  int trailingLogged = 0;
  bool walking = true;
  PRESTypePluginInstanceHandle handle{};
  int failReason = 0;
  while (walking && PRESPsWriter_getNextMatchingPsReader(writer, &failReason, iterator, &handle, worker)) {
    ++readersFound;
    MIGRtpsGuid readerGuid{};
    PRESOctetGuid octets{};
    // The match's key hash carries the reader's GUID as octets; it is converted to the protocol's
    // form because the statistics are looked up by it.
    std::memcpy(octets.value, handle.keyHash, sizeof octets.value);
    PRESOctetGuid_toRtpsGuid(&octets, &readerGuid);
    for (int32_t s = 0; s < sessionCount; ++s) {
      COMMENDMatchedSubscriptionStats stats{};
      if (srw == nullptr || srw->getMatchedSubscriptionStatistics == nullptr ||
          !srw->getMatchedSubscriptionStatistics(srw, &stats, &readerGuid,
                                                 &PRESPsServiceWriterRW_getChannel(rwWriter, s).reliableWriterWR, 0,
                                                 worker)) {
        PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "srw getMatchedSubscriptionStatistics");
        // Clearing walking ends the outer loop as well, since the break leaves only the session
        // loop, and it also suppresses the closing message, which would be misleading after a
        // partial walk.
        walking = false;
        break;
      }
      const REDASequenceNumber &unacked = stats.first_unacknowledged_sample_sequence_number;
      // If a session's first available number is 41, a reader whose first unacknowledged is 41 is
      // trailing, while one at 45 is passed over. A zero number is skipped as well, without being
      // compared.
      if ((unacked.high == 0 && unacked.low == 0) || REDASequenceNumber_compare(unacked, firstAvailable[s]) != 0) {
        continue;
      }
      auto *match = static_cast<PRESPsServiceWrrRW *>(REDACursor_modifyReadWriteArea(iterator, nullptr));
      if (match == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
        walking = false;
        break;
      }
      PRESPsService_logWriterStatusInfo(service, rwWriter, match, &readerGuid, PRES_PS_SERVICE_WRITER_STATUS_REASON_TIMEOUT,
                                       worker);
      // The match's area is finished before the iterator moves on to the next reader.
      REDACursor_finishReadWriteArea(iterator);
      ++trailingLogged;
      // One report per reader is enough, even if it trails in several sessions.
      break;
    }
  }
  // Only a complete walk can claim that nobody was trailing; the text then tells a writer with no
  // matched readers from one whose readers have all moved past the oldest sample.
  if (walking && trailingLogged == 0) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s,
                  readersFound > 0 ? "unable to find trailing reader causing writer timeout" : "no matched readers found");
  }
  // Also reached when the walk was cut short, so the iterator is given back on every path that
  // obtained it.
  PRESPsWriter_returnMatchingPsReaderIterator(iterator);
}
