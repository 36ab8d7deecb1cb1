// The acknowledgement callbacks of the writer sample listener and the unblocking of a writer.
#include "presentation/writer/writer_ack_callbacks.h"

#include <cstring>

#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"
#include "rtps/app_ack.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int32_t UNLIMITED_QUEUE_SIZE = 100000000;

PRESPsService *serviceOf(COMMENDWriterSampleListener *listener) {
  return static_cast<PRESPsService *>(listener->listenerData);
}

}  // namespace

COMMENDWriterInfo PRESPsServiceWriterStorage_toWriterInfo(const PRESPsServiceWriterStorage *storage) {
  COMMENDWriterInfo info{};
  std::memcpy(&info, &storage->writerWR, sizeof storage->writerWR);
  std::memcpy(reinterpret_cast<char *>(&info) + sizeof storage->writerWR, &storage->sessionId,
              sizeof storage->sessionId);
  return info;
}

PRESPsServiceWriterStorage PRESPsServiceWriterStorage_fromWriterInfo(const COMMENDWriterInfo *writerInfo) {
  PRESPsServiceWriterStorage storage{};
  std::memcpy(&storage.writerWR, writerInfo, sizeof storage.writerWR);
  std::memcpy(&storage.sessionId, reinterpret_cast<const char *>(writerInfo) + sizeof storage.writerWR,
              sizeof storage.sessionId);
  return storage;
}

// The unblock-writer listener shares the service's last event record: its handler word holds the
// unblock function, the service follows it.
static_assert(sizeof(PRESWriterHistoryDriverUnblockListener) == sizeof(QEXEventGeneratorListener) &&
                  offsetof(PRESPsServiceEventListener, base) == 0,
              "the unblock listener is the handler word of its record");

PRESWriterHistoryDriverUnblockListener *PRESPsService_getUnblockWriterListener(PRESPsService *service) {
  return reinterpret_cast<PRESWriterHistoryDriverUnblockListener *>(&service->eventListeners.unblockWriter.base);
}

void PRESPsService_initWriterAckCallbacks(PRESPsService *service) {
  COMMENDWriterSampleListener &l = service->protocolListeners.writerSampleListener;
  l.onFirstUnackedSnChange = &PRESPsService_writerSampleListenerOnFirstUnackedSnChange;
  l.onBeAsynchPubCompleted = &PRESPsService_writerSampleListenerOnBeAsynchPubCompleted;
  l.onFirstNonElapsedSnUpdate = &PRESPsService_writerSampleListenerOnFirstNonElapsedSnUpdate;
  l.onKeepDurationChange = &PRESPsService_writerSampleListenerOnKeepDurationChange;
  l.onSendWindowChange = &PRESPsService_writerSampleListenerOnSendWindowChange;
  l.onQueueUpdate = &PRESPsService_writerSampleListenerOnQueueUpdate;
  l.onAppAck = &PRESPsService_writerSampleListenerOnAppAck;
  l.listenerData = service;
  service->eventListeners.unblockWriter.base.onEvent =
      reinterpret_cast<QEXEventGeneratorListenerOnEventFunction>(reinterpret_cast<void (*)()>(&PRESService_unblockWriter));
  service->eventListeners.unblockWriter.service = service;
}

int PRESPsService_firstUnackedSnChanged(PRESPsService *service, REDASequenceNumber *firstUnackedVirtualSn,
                                        PRESPsServiceWriterRW *rwWriter, const REDASequenceNumber *firstUnackedSn,
                                        int32_t sessionId, const MIGRtpsGuid *remoteReaderGuid, int32_t readerOnly,
                                        REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_firstUnackedSnChanged";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || rwWriter == nullptr || firstUnackedSn == nullptr || worker == nullptr,
                    "service == ((void *)0) || rwWriter == ((void *)0) || firstUnackedSn == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  if (!rwWriter->_isReliable) {
    return PRESWriterHistoryDriver_changeFirstUnackedSn(rwWriter->_whDriver, firstUnackedVirtualSn, firstUnackedSn,
                                                        sessionId, remoteReaderGuid, readerOnly, nullptr, worker);
  }
  int32_t before[2];
  PRESPsService_getWriterNonReclaimableCounts(rwWriter, before);
  const int result = PRESWriterHistoryDriver_changeFirstUnackedSn(rwWriter->_whDriver, firstUnackedVirtualSn,
                                                                  firstUnackedSn, sessionId, remoteReaderGuid,
                                                                  readerOnly, nullptr, worker);
  int32_t after[2];
  PRESPsService_getWriterNonReclaimableCounts(rwWriter, after);
  PRESPsService_checkReliableQueueStatus(service, rwWriter, before[0], after[0], before[1], after[1], worker);
  PRESPsService_waitForAcknowledgementsTrigger(rwWriter, service, after[0], after[1], worker);
  return result;
}

int PRESPsService_writerSampleListenerOnFirstUnackedSnChange(COMMENDWriterSampleListener *listener,
                                                             REDASequenceNumber *firstUnackedVirtualSn,
                                                             const COMMENDWriterInfo *storage,
                                                             const MIGRtpsGuid *remoteReaderGuid, int32_t readerOnly,
                                                             const REDASequenceNumber *firstUnackedSn,
                                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnFirstUnackedSnChange";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || storage == nullptr || firstUnackedSn == nullptr || worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || firstUnackedSn == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(listener);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK, METHOD, worker);
  if (scope.rw() == nullptr || !scope.unfreeze()) return 0;
  return PRESPsService_firstUnackedSnChanged(service, firstUnackedVirtualSn, scope.rw(), firstUnackedSn,
                                             scope.sessionId(), remoteReaderGuid, readerOnly, worker);
}

int PRESPsService_writerSampleListenerOnBeAsynchPubCompleted(COMMENDWriterSampleListener *listener,
                                                             const COMMENDWriterInfo *storage,
                                                             const REDASequenceNumber *completedSn,
                                                             int32_t completePrior, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnBeAsynchPubCompleted";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || storage == nullptr || completedSn == nullptr || worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || completedSn == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(listener);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK, METHOD, worker);
  if (scope.rw() == nullptr || !scope.unfreeze()) return 0;
  const int32_t sessionId = scope.sessionId();
  return PRESPsService_beAsynchPubCompleted(service, scope.rw(), completedSn, completePrior, 1, &sessionId, worker);
}

void PRESPsService_updateKeepDurationPacing(PRESPsServiceWriterRW *rwWriter, const QEXNtpTime *keepDuration) {
  int64_t n = 0;
  if (rwWriter->_batch.enable && rwWriter->_writerResourceLimits.maxBatches > 0) {
    n = rwWriter->_writerResourceLimits.maxBatches;
  } else if (rwWriter->_resourceLimits.maxSamples > 0) {
    n = rwWriter->_resourceLimits.maxSamples;
  } else {
    return;
  }
  if (QEXNtpTime_isInfinite(keepDuration)) {
    rwWriter->_keepDurationPacingPeriod = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  } else {
    // 16.16 fixed point in 64 bits: long keep durations do not wrap.
    const uint64_t seconds = keepDuration->sec < 0 ? 0 : static_cast<uint64_t>(keepDuration->sec);
    const uint64_t t = ((seconds << 16) | (keepDuration->frac >> 16)) / static_cast<uint64_t>(n);
    rwWriter->_keepDurationPacingPeriod = {static_cast<int32_t>(t >> 16), static_cast<uint32_t>(t << 16)};
  }
  rwWriter->_keepDurationPacingThreshold = static_cast<int32_t>(n - (n >> 2));
}

int PRESPsService_writerSampleListenerOnFirstNonElapsedSnUpdate(COMMENDWriterSampleListener *listener,
                                                                const COMMENDWriterInfo *storage,
                                                                REDASequenceNumber *firstNonElapsedSn,
                                                                QEXNtpTime *firstNonElapsedTimestamp,
                                                                const QEXNtpTime *keepDuration, const QEXNtpTime *now,
                                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnFirstNonElapsedSnUpdate";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || storage == nullptr || firstNonElapsedSn == nullptr || now == nullptr ||
                        worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || firstNonElapsedSn == ((void *)0) || "
                    "now == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(listener);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  const int32_t sessionId = scope.sessionId();
  if (keepDuration != nullptr) {
    PRESWriterHistoryDriver_scaleSampleKeepDuration(rw->_whDriver, keepDuration);
    PRESPsService_updateKeepDurationPacing(rw, keepDuration);
  }
  const int result = PRESPsService_checkSampleKeepDuration(service, rw, firstNonElapsedSn, firstNonElapsedTimestamp,
                                                           now, 1, &sessionId, worker);
  if (!result) PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "checkSampleKeepDuration");
  return result;
}

int PRESPsService_writerSampleListenerOnKeepDurationChange(COMMENDWriterSampleListener *listener,
                                                           const COMMENDWriterInfo *storage, const QEXNtpTime *ackDelay,
                                                           const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnKeepDurationChange";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || storage == nullptr || ackDelay == nullptr || now == nullptr ||
                        worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || ackDelay == ((void *)0) || "
                    "now == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsServiceWriterCallbackScope scope(serviceOf(listener), storage, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK, METHOD,
                                         worker);
  if (scope.rw() == nullptr) return 0;
  PRESWriterHistoryDriver_scaleSampleKeepDuration(scope.rw()->_whDriver, ackDelay);
  return 1;
}

int32_t PRESPsService_getSamplesPerHeartbeat(const PRESPsServiceWriterRW *rwWriter, int32_t sendWindowSize) {
  const int32_t h = rwWriter->_reliableWriter.heartbeatsPerMaxSamples;
  if (h == 0) return 0;
  const bool batchesCount = rwWriter->_batch.enable && rwWriter->_rtpsWriterCount <= 1;
  const int32_t l = batchesCount ? rwWriter->_writerResourceLimits.maxBatches : rwWriter->_resourceLimits.maxSamples;
  if (l == -1) return sendWindowSize > 0 ? sendWindowSize / h : UNLIMITED_QUEUE_SIZE / h;
  const int32_t quotient = l / h;
  return sendWindowSize > 0 && quotient > sendWindowSize ? sendWindowSize : quotient;
}

int PRESPsService_writerSampleListenerOnSendWindowChange(COMMENDWriterSampleListener *listener,
                                                         const COMMENDWriterInfo *storage, int32_t *samplesPerHeartbeat,
                                                         int32_t sendWindowSize, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnSendWindowChange";
  PRES_precondition(SUB, METHOD, listener == nullptr || storage == nullptr || worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsService *service = serviceOf(listener);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  const int32_t oldWindow = rw->_currentSendWindowSize;
  // The watermarks scaled to the old window, before the driver stores the new one.
  int32_t oldHigh = 0, oldLow = 0;
  PRESPsService_updateReliabilityParameter(rw, &oldHigh, &oldLow, nullptr);
  PRESWriterHistoryDriver_setSendWindowSize(rw->_whDriver, &rw->_currentSendWindowSize, sendWindowSize,
                                            scope.sessionId());
  if (samplesPerHeartbeat != nullptr) {
    *samplesPerHeartbeat = PRESPsService_paceHeartbeatsBySendWindow(
        rw, PRESPsService_getSamplesPerHeartbeat(rw, rw->_currentSendWindowSize));
  }
  if (rw->_currentSendWindowSize == oldWindow) return 1;
  int32_t counts[2];
  PRESPsService_getWriterNonReclaimableCounts(rw, counts);
  const int32_t unacked = counts[1];
  int32_t newHigh = 0, newLow = 0;
  PRESPsService_updateReliabilityParameter(rw, &newHigh, &newLow, nullptr);
  PRESPublicationReliableQueueStatus &status = rw->statuses.publicationReliableQueue;
  int32_t kind = PRES_RELIABLE_QUEUE_EVENT_NONE;
  if (unacked < oldHigh && unacked >= newHigh) {
    rw->_lastWatermarkSwitch = PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK;
    kind = PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK;
  } else if (unacked > oldLow && unacked <= newLow) {
    rw->_lastWatermarkSwitch = PRES_RELIABLE_QUEUE_ARGUMENT_LOW_WATERMARK;
    kind = PRES_RELIABLE_QUEUE_EVENT_LOW_WATERMARK;
  }
  if (kind == PRES_RELIABLE_QUEUE_EVENT_NONE) return 1;
  ++status.events[kind].totalCount;
  ++status.events[kind].totalCountChange;
  status.currentEventKind = kind;
  return PRESPsService_postReliableQueueStatusEvent(service, rw, rw->_lastWatermarkSwitch, METHOD, worker);
}

int PRESPsService_writerSampleListenerOnQueueUpdate(COMMENDWriterSampleListener *listener, REDASequenceNumber *firstSn,
                                                    REDASequenceNumber *firstVirtualSn,
                                                    const COMMENDWriterInfo *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnQueueUpdate";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || storage == nullptr || firstSn == nullptr || firstVirtualSn == nullptr ||
                        worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || firstSn == ((void *)0) || "
                    "firstVirtualSn == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(listener);
  QEXNtpTime now{};
  service->_clock->getTime(service->_clock, &now);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_NESTED_CALLBACK, METHOD,
                                         worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  if (rw->_lifespan.sec != QEX_NTP_TIME_SEC_MAX) {
    PRESWriterHistoryDriver_pruneLifespanExpiredEntries(rw->_whDriver, firstSn, firstVirtualSn, scope.sessionId(), &now,
                                                        0, worker);
  }
  return 1;
}

int PRESPsService_writerSampleListenerOnAppAck(COMMENDWriterSampleListener *listener, const COMMENDWriterInfo *storage,
                                               const MIGRtpsAppAck *appAckIn, const MIGRtpsGuid *remoteReaderGuid,
                                               const MIGRtpsGuid *remoteReader, const QEXNtpTime *now,
                                               REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnAppAck";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || storage == nullptr || appAckIn == nullptr || now == nullptr ||
                        remoteReaderGuid == nullptr || worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || appAckIn == ((void *)0) || "
                    "now == ((void *)0) || remoteReaderGuid == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(listener);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr || !scope.unfreeze()) return 0;
  int32_t before[2];
  PRESPsService_getWriterNonReclaimableCounts(rw, before);
  // The walk moves the message's own iterator.
  auto *appAck = const_cast<MIGRtpsAppAck *>(appAckIn);
  for (MIGRtpsAppAckPerVirtualWriter *vw = MIGRtpsAppAck_getFirstVirtualWriter(appAck); vw != nullptr;
       vw = MIGRtpsAppAck_getNextVirtualWriter(appAck)) {
    int32_t failReason = 0;
    if (!PRESWriterHistoryDriver_assertAppAck(rw->_whDriver, &failReason, vw, remoteReaderGuid, remoteReader,
                                              scope.sessionId(), now, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "assertAppAck");
      return 0;
    }
  }
  int32_t after[2];
  PRESPsService_getWriterNonReclaimableCounts(rw, after);
  if (rw->_isReliable) {
    PRESPsService_checkReliableQueueStatus(service, rw, before[0], after[0], before[1], after[1], worker);
  }
  PRESPsService_waitForAcknowledgementsTrigger(rw, service, after[0], after[1], worker);
  return 1;
}

void PRESService_unblockWriter(PRESWriterHistoryDriverUnblockListener *listener, const void *storage,
                               REDAWorker *worker) {
  const char *const METHOD = "PRESService_unblockWriter";
  PRES_precondition(SUB, METHOD, storage == nullptr || worker == nullptr,
                    "wr == ((void *)0) || worker == ((void *)0)", return);
  auto *service = reinterpret_cast<PRESPsServiceEventListener *>(listener)->service;
  REDAWeakReference wr{};
  std::memcpy(&wr, storage, sizeof wr);
  const char *table = PRES_PS_SEMAPHORE_TABLE_NAME;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = cursors.start(service->tables.semaphoreCursor, table, false);
  if (cursor == nullptr) return;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &wr)) {
    // The blocked thread has given up already.
    PRES_logWarning(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, table);
    return;
  }
  auto *rw = static_cast<PRESPsServiceSemaphoreRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, table);
    return;
  }
  if (rw->semaphore != nullptr && QEXOsapiSemaphore_give(rw->semaphore) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  }
  REDACursor_finishReadWriteArea(cursor);
}
