// A reader's wait for the historical data of its matched writers. The service counts the pairs
// that still owe it and gives the waiting thread's semaphore when the last one completes (or the
// reader goes); the thread itself counts the pairs first when the reader takes a snapshot.
#include "presentation/reader/reader_historical_data.h"

#include "containers/cursor.h"
#include "containers/database.h"
#include "platform/log.h"
#include "platform/semaphore.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/match_record.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int MATCH_CURSOR = 0;
constexpr int32_t VOLATILE_DURABILITY = 0;

bool isEnabled(const PRESPsServiceReaderRW *rw) {
  return rw->_endpoint != nullptr &&
         rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}

// A snapshot reader's pairs that are in effect and still owe their historical data, counted.
bool countSnapshotPairs(PRESPsService *service, PRESPsServiceCursors &cursors, PRESPsServiceReaderRW *rw,
                        const char *method) {
  REDACursor *match = cursors.start(service->tables.readerMatchCursor[MATCH_CURSOR], PRES_PS_READER_MATCH_TABLE_NAME,
                                    false);
  if (match == nullptr) return false;
  const uint32_t readerObjectId = rw->endpoint._parent.parent.guid.objectId;
  REDACursor_gotoTop(match);
  while (REDACursor_gotoNext(match)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(match));
    if (key == nullptr) {
      PRES_logError(SUB, method, &PRESLog_GET_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
      return false;
    }
    if (key->localObjectId != readerObjectId) continue;
    const auto *ro = static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(match));
    auto *m = ro != nullptr ? static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(match, nullptr))
                            : nullptr;
    if (m == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
      return false;
    }
    if (m->_isMatched && m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE) {
      PRESPsService_countOwingHistoricalData(rw, ro, m);
    }
    REDACursor_finishReadWriteArea(match);
  }
  return true;
}
}  // namespace

int PRESPsReader_waitForHistoricalData(PRESPsReader *reader, int *failReason, const QEXNtpTime *timeout,
                                       REDAWorker *worker) {
  static const char *const METHOD = "PRESPsReader_waitForHistoricalData";
  auto setFail = [failReason](int32_t code) {
    if (failReason != nullptr) *failReason = code;
  };
  setFail(PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, reader == nullptr || timeout == nullptr || worker == nullptr,
                    "reader == ((void *)0) || timeout == ((void *)0) || worker == ((void *)0)", return 0);
  auto *service = reinterpret_cast<PRESPsService *>(reader->_parent.service);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw =
      PRESPsReader_openRecord(cursors, reader, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, false, METHOD, &cursor);
  if (rw == nullptr) return 0;
  if (!isEnabled(rw) || rw->_historicalWaitSemaphore != nullptr) {
    REDACursor_finishReadWriteArea(cursor);
    return 0;
  }
  if (!rw->_isReliable || rw->_durability.kind == VOLATILE_DURABILITY) {
    REDACursor_finishReadWriteArea(cursor);
    setFail(PRES_RETCODE_OK);
    return 1;
  }
  if (rw->_takeSnapshot && !countSnapshotPairs(service, cursors, rw, METHOD)) {
    REDACursor_finishReadWriteArea(cursor);
    return 0;
  }
  if (rw->_historicalPendingCount == 0) {
    REDACursor_finishReadWriteArea(cursor);
    setFail(PRES_RETCODE_OK);
    return 1;
  }
  auto *semaphore =
      static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(worker, service->tables.semaphorePerWorker));
  if (semaphore == nullptr) {
    REDACursor_finishReadWriteArea(cursor);
    PRES_logError(SUB, METHOD, &REDA_LOG_WORKER_GET_OBJECT_FAILURE);
    return 0;
  }
  rw->_historicalWaitSemaphore = semaphore;
  REDACursor_finishReadWriteArea(cursor);

  // The cursor stays started while the thread waits, which keeps the record in memory should the
  // reader be deleted meanwhile.
  const QEXOsapiSemaphoreStatus waited = QEXOsapiSemaphore_take(semaphore, timeout);
  const bool takeFailed = waited == QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  if (takeFailed) PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);

  // Whatever woke the thread, the record is opened again and the waiter cleared, so that the
  // next wait is not refused and no later give reaches this worker's semaphore.
  rw = PRESPsReader_modifyRecordWithCursor(cursor, METHOD);
  // A give that raced with the time-out is consumed.
  const QEXNtpTime none = {0, 0};
  QEXOsapiSemaphore_take(semaphore, &none);
  if (rw == nullptr) return 0;
  if (rw->_historicalWaitSemaphore == semaphore) rw->_historicalWaitSemaphore = nullptr;
  const bool enabled = isEnabled(rw);
  REDACursor_finishReadWriteArea(cursor);
  if (takeFailed) return 0;
  if (!enabled) {
    setFail(PRES_RETCODE_NOT_ENABLED);
    return 0;
  }
  if (waited == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT) {
    setFail(PRES_RETCODE_TIMEOUT);
    return 0;
  }
  setFail(PRES_RETCODE_OK);
  return 1;
}
