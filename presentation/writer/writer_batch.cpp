// The batch road of a writer: samples into the open batch, the flush of the batch into the
// history and on to the protocol writers, the explicit flush and the batch flush event.
//
// Every operation here holds the writer's record open for modification through the worker's
// cursor. The open batch is shared with the writer's deadline event, its deletion and the batch
// flush event, all on other threads, so even a writer whose batch policy does not ask for
// thread-safe writes never appends to its batch outside the writer's area.
#include "presentation/writer/writer_batch.h"

#include <cstring>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "history/writer_history.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/event_thread.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/records/record_copy.h"
#include "presentation/values/worker_stat.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_blocking.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

const QEXLogMessage ERROR_FLUSHING_BATCH = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0E2), "error flushing batch\n"};
const QEXLogMessage ERROR_SERIALIZING_BATCH_SAMPLE = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0E3),
                                                      "error serializing batch sample\n"};

// The batch flush event's storage: the writer's record, then the service. The event thread
// compares the leading octets of the weak reference, so that posting again for the same writer
// moves its pending event.
struct BatchFlushEventStorage {
  REDAWeakReference writerWR;
  PRESPsService *service;
};


REDASequenceNumber *firstSnAt(PRESPsServiceWriterRW *rw) {
  return rw->_rtpsWriters.firstSn != nullptr ? rw->_rtpsWriters.firstSn : &rw->_rtpsWriters.inlineSn[0];
}
REDASequenceNumber *firstVirtualSnAt(PRESPsServiceWriterRW *rw) {
  return rw->_rtpsWriters.firstVirtualSn != nullptr ? rw->_rtpsWriters.firstVirtualSn : &rw->_rtpsWriters.inlineSn[2];
}

// Posts the writer's batch flush event for time (the infinite time disarms it); false after
// "!add event".
bool postFlushEvent(PRESPsService *service, PRESPsServiceWriterRW *rw, const QEXNtpTime &time, const char *method) {
  PRESPsWriterGroup *group = rw->_endpoint != nullptr ? rw->_endpoint->_group : nullptr;
  const BatchFlushEventStorage event{rw->_endpoint != nullptr ? rw->_endpoint->selfReference : REDAWeakReference{},
                                     service};
  const QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
  const QEXNtpTime snooze = PRES_PS_SERVICE_TIME_ZERO;
  if (group == nullptr || !PRESEventThread_postEvent(&group->batchEventThread, &time, &snooze, &storage)) {
    PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "event");
    return false;
  }
  return true;
}

// Arms the flush event of a batch that opens now (nothing when the delay is infinite).
bool armFlushEvent(PRESPsService *service, PRESPsServiceWriterRW *rw, const QEXNtpTime &now, const char *method) {
  if (PRESPsServiceTime_isInfinite(rw->_maxFlushDelay)) return true;
  return postFlushEvent(service, rw, PRESPsServiceTime_add(now, rw->_maxFlushDelay), method);
}

}  // namespace

bool PRESPsWriterOperationSemaphore::obtain() {
  if (semaphore != nullptr) return true;
  semaphore = PRESPsReaderWriter_obtainSemaphore(service, &cursor, &wr, stack, &stackIndex, worker);
  return semaphore != nullptr;
}

bool PRESPsWriterOperationSemaphore::release() {
  bool ok = true;
  if (semaphore != nullptr && !PRESPsReaderWriter_releaseSemaphore(service, semaphore, cursor, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "return semaphore");
    ok = false;
  }
  semaphore = nullptr;
  while (stackIndex > 0) REDACursor_finish(stack[--stackIndex]);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// The flush
// ---------------------------------------------------------------------------------------------
int PRESPsWriter_flushBatchWithCursor(int *failReason, PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                      REDACursor *writerCursor, int mayBlock, int disarmEvent,
                                      const QEXNtpTime *sendTime, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_flushBatchWithCursor";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || rwWriter == nullptr || writerCursor == nullptr || worker == nullptr,
                    "service == ((void *)0) || rwWriter == ((void *)0) || writerCursor == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsServiceWriterRW *rw = rwWriter;
  if (!PRESPsServiceWriterRW_isEnabled(rw) || rw->_whDriver == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  if (!PRESPsWriter_assertResultArrays(rw)) return 0;
  PRESPsWriterWriteState &state = rw->endpoint.writeState;
  PRESWriterHistoryDriver *driver = rw->_whDriver;
  const bool turboMode = PRESWriterHistoryDriver_isTurboModeEnabled(driver) != 0;
  // Without a send time nothing counts as spent of the maximum blocking time.
  const QEXNtpTime originalSendTime = sendTime != nullptr ? *sendTime : PRES_PS_SERVICE_TIME_INFINITE;
  int force = state.sendWindowEnforcement == 0 && PRESPsWriter_isZeroTime(rw->_maxBlockingTime) ? 1 : 0;
  // The driver's callbacks reach the writer's record through cursors of their own.
  REDACursor_unfreezeReadWriteArea(writerCursor);

  PRESPsWriterOperationSemaphore semaphore(service, worker, METHOD);
  QEXNtpTime now{0, 0};
  QEXNtpTime blockedTotal = PRES_PS_SERVICE_TIME_ZERO;
  bool spun = false;
  int32_t sampleCount = 0;
  int result = 0;
  bool sent = false;      // the flush succeeded: hand the samples over
  bool expired = false;   // the batch's lifespan ran out: accepted, nothing sent
  for (;;) {
    now = PRESPsWriter_readServiceClock(service);
    int32_t oldCounts[2] = {0, 0};
    PRESPsWriter_prepareHistoryAttempt(service, rw, oldCounts, &spun, &now);
    int32_t fr = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OK;
    sampleCount = 0;
    const int flushed = PRESWriterHistoryDriver_flush(driver, &fr, firstSnAt(rw), firstVirtualSnAt(rw),
                                                      state.historySamples, &sampleCount, state.historySessionIds,
                                                      &now, force, worker);
    if (rw->_isReliable) {
      rw->_historyFull = !flushed && fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_HISTORY_FULL ? 1 : 0;
      PRESPsWriter_checkHistoryAttempt(service, rw, oldCounts, worker);
      rw->_previousHistoryFull = rw->_historyFull;
    }
    if (flushed) {
      sent = true;
      break;
    }
    bool wait = false;
    switch (fr) {
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEQUENCE_NUMBER_ORDER:
        PRESParticipantTable_setFailReason(failReason, PRES_WRITE_RETCODE_SN_ORDER_NO_IDENTITY);
        PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "sequence number order");
        break;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER:
        PRESParticipantTable_setFailReason(failReason, PRES_WRITE_RETCODE_CLOCK_TIME_ORDER);
        PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "timestamp order");
        break;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_LIFESPAN_EXPIRED:
        expired = true;
        break;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OUT_OF_RESOURCES:
        PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "collator out of resources");
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OUT_OF_RESOURCES);
        break;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_NOT_FOUND:
        PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "collator write no instance");
        PRESParticipantTable_setFailReason(failReason, PRES_WRITE_RETCODE_NO_INSTANCE);
        break;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_RESOURCE_CONTENTION:
        PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "unexpected outstanding loans");
        wait = true;
        break;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_HISTORY_FULL:
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_HISTORY_FULL:
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL:
        wait = true;
        break;
      default:
        PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "collator addWrite");
        break;
    }
    if (!wait) break;
    if (PRESPsWriter_isZeroTime(rw->_maxBlockingTime) || !mayBlock) {
      if (mayBlock) PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "max blocking time expired");
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_TIMEOUT);
      if (QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE)) {
        PRESPsReaderWriter_logTrailingReader(service, rw, worker);
      }
      break;
    }
    if (!semaphore.obtain()) break;
    const QEXNtpTime before = now;
    int32_t blockReason = PRES_RETCODE_ERROR;
    // The wait leaves the writer's record and reopens it; a writer deleted meanwhile is not
    // touched again.
    if (!PRESPsReaderWriter_blockWriter(service, &blockReason, writerCursor, rw, semaphore.semaphore, &semaphore.wr,
                                        &originalSendTime, &now, worker)) {
      if (blockReason == PRES_RETCODE_TIMEOUT) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_TIMEOUT);
      semaphore.release();
      return 0;
    }
    if (turboMode) {
      blockedTotal = PRESPsServiceTime_add(blockedTotal, PRESPsServiceTime_subtract(PRESPsWriter_readServiceClock(service), before));
    }
    force = state.sendWindowEnforcement == 0 && fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL ? 1 : 0;
  }

  if (sent) {
    result = 1;
    rw->_lastWriteTime = now;
    if (disarmEvent && !PRESPsServiceTime_isInfinite(rw->_maxFlushDelay) &&
        !postFlushEvent(service, rw, PRES_PS_SERVICE_TIME_INFINITE, METHOD)) {
      result = 0;
    }
    if (result && service->_participant != nullptr) {
      PRESParticipant_updateLiveliness(service->_participant, &now, worker);
    }
    if (result && sampleCount > 0) {
      if (turboMode && !PRESWriterHistoryDriver_updateTurboModeCurrentBlockingTime(driver, &blockedTotal)) {
        PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "updateTurboModeCurrentBlockingTime");
        result = 0;
      }
      const QEXNtpTime blockTime =
          mayBlock ? PRESPsWriter_remainingBlockTime(rw->_maxBlockingTime, originalSendTime, now) : PRES_PS_SERVICE_TIME_ZERO;
      if (result && !PRESPsWriter_handOverHistorySamples(service, rw, sampleCount, now, blockTime, METHOD, worker)) result = 0;
    }
  } else if (expired) {
    result = 1;
  }
  PRESPsWriter_finishHistorySamples(rw, now, worker);

  // A writer without positive acknowledgements paces itself after a flush as after a write.
  if (result && sent && PRESPsWriter_positiveAckSpinDue(rw)) {
    REDACursor_finishReadWriteArea(writerCursor);
    PRESPsWriter_spinPerSample(service->_clock, rw);
    if (REDACursor_modifyReadWriteArea(writerCursor, nullptr) == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      result = 0;
    }
  }
  if (!semaphore.release()) result = 0;
  if (result) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Writing into the batch
// ---------------------------------------------------------------------------------------------
namespace {

// One sample of a batch write, for a caller holding the writer's record.
struct BatchSample {
  int32_t kind;
  int32_t endianness;
  const PRESInstanceHandle *directedReaderHandle;  // network order, or null
  const PRESOriginalWriterInfo *originalWriterInfo;
  const PRESOriginalWriterInfo *relatedOriginalWriterInfo;
  const void *sample;
  const PRESTypePluginInstanceHandle *handle;
  const QEXNtpTime *sourceTimestamp;
  int32_t priority;
  uint16_t sampleFlag;
  PRESPsWriterWriteParams *writeParams;
};

// Flushes for a batch write; false when the write fails: a timeout fails it only when the sample
// still has to be written (otherwise the batch stays open with its flush pending).
bool flushForWrite(int32_t *failReason, PRESPsService *service, PRESPsServiceWriterRW *rw, REDACursor *cursor,
                   int mayBlock, bool sampleWaits, const QEXNtpTime &now, const char *method, REDAWorker *worker) {
  int fr = PRES_RETCODE_ERROR;
  if (PRESPsWriter_flushBatchWithCursor(&fr, service, rw, cursor, mayBlock, 1, &now, worker)) return true;
  if (fr == PRES_RETCODE_TIMEOUT) {
    if (!sampleWaits) return true;
  } else {
    PRES_logError(SUB, method, &ERROR_FLUSHING_BATCH);
  }
  PRESParticipantTable_setFailReason(failReason, fr);
  return false;
}

// The service clock's reading for one batch write, taken when a step first needs it: a sample
// that neither opens a batch nor flushes one needs none.
class BatchWriteTime {
 public:
  BatchWriteTime(const PRESPsService *service, const QEXNtpTime *given) : service_(service) {
    if (given != nullptr) {
      value_ = *given;
      read_ = true;
    }
  }
  const QEXNtpTime &get() {
    if (!read_) {
      value_ = PRESPsWriter_readServiceClock(service_);
      read_ = true;
    }
    return value_;
  }

 private:
  const PRESPsService *service_;
  QEXNtpTime value_{};
  bool read_ = false;
};

// The write into the batch, steps shared by both entries: a pending flush first (blocking when
// mayBlock), the kind and group numbering rules, the serialization, the flush it asks for and the
// retry of a sample that did not fit. armEvent: the first sample of a batch arms the flush event.
int writeIntoBatch(int32_t *failReason, PRESPsService *service, PRESPsServiceWriterRW *rw, REDACursor *cursor,
                   BatchSample in, BatchWriteTime &now, int mayBlock, bool armEvent, const char *method,
                   REDAWorker *worker) {
  PRESWriterHistoryDriver *driver = rw->_whDriver;
  // A flush left pending by an earlier write goes first.
  if (PRESWriterHistoryDriver_getFlushBatch(driver) &&
      !flushForWrite(failReason, service, rw, cursor, mayBlock, true, now.get(), method, worker)) {
    return 0;
  }
  if (in.kind == PRES_PS_WRITER_BATCH_KIND_UNREGISTER && rw->_writerDataLifecycle.autodisposeUnregisteredInstances) {
    in.kind = PRES_PS_WRITER_BATCH_KIND_DISPOSE_UNREGISTER;
  }
  MIGRtpsGuid readerGuid{};
  if (in.directedReaderHandle != nullptr) readerGuid = PRESPsWriter_directedReaderGuid(*in.directedReaderHandle);
  // Group sequence numbering: under GROUP access scope the group's batching writers write as the
  // group's virtual writer, so their samples take consecutive numbers across the group (numbered
  // per writer, a reader would drop the second writer's samples as the first one's repeated). The
  // number is taken for each attempt to serialize and given back when the sample does not go into
  // the batch, before a flush that may wait.
  const PRESOriginalWriterInfo *givenIdentity = in.originalWriterInfo;
  PRESOriginalWriterInfo groupIdentity{};
  PRESPsWriterGroupClaim groupClaim;  // given back unless the sample goes into a batch
  bool eventArmed = false;
  auto arm = [&]() {
    if (!armEvent || eventArmed) return true;
    eventArmed = true;
    return armFlushEvent(service, rw, now.get(), method);
  };
  int flushOnOpen = 0;
  if (PRESWriterHistoryDriver_getBatchInProgress(driver, &flushOnOpen) == nullptr && !arm()) return 0;

  auto serialize = [&](int32_t *fr, int *flushRequested) {
    in.originalWriterInfo = PRESPsWriter_settleGroupIdentity(rw, givenIdentity, &groupIdentity, &groupClaim);
    const int serialized = PRESWriterHistoryDriver_serializeSampleInBatch(
        driver, fr, &in.writeParams->identity, flushRequested, in.kind, in.endianness,
        in.directedReaderHandle != nullptr ? &readerGuid : nullptr, in.originalWriterInfo,
        in.relatedOriginalWriterInfo, in.sample, in.handle, in.sourceTimestamp, in.priority, in.sampleFlag,
        in.writeParams, worker);
    if (serialized) {
      PRESPsWriterGroupClaim_keep(&groupClaim);
    } else {
      PRESPsWriterGroupClaim_giveBack(&groupClaim);
    }
    return serialized;
  };
  int32_t fr = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OK;
  int flushRequested = 0;
  bool retry = false;
  if (!serialize(&fr, &flushRequested)) {
    switch (fr) {
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER:
        PRESParticipantTable_setFailReason(failReason,
                      in.sourceTimestamp != nullptr ? PRES_WRITE_RETCODE_GIVEN_ORDER : PRES_WRITE_RETCODE_CLOCK_TIME_ORDER);
        PRES_logWarning(SUB, method, &PRESLog_ANY_FAILURE_s, "timestamp order");
        return 0;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_FLUSH_BATCH:
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_BATCH_FULL:
        retry = true;
        break;
      default:
        PRES_logError(SUB, method, &ERROR_SERIALIZING_BATCH_SAMPLE);
        if (fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEQUENCE_NUMBER_ORDER) {
          PRESParticipantTable_setFailReason(failReason, PRES_WRITE_RETCODE_GIVEN_ORDER);
        } else if (fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OUT_OF_RESOURCES) {
          PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OUT_OF_RESOURCES);
        } else if (fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_HISTORY_FULL) {
          PRESParticipantTable_setFailReason(failReason, PRES_PS_WRITER_RETCODE_BATCH_HISTORY_FULL);
        }
        return 0;
    }
  }
  if (flushRequested || retry || in.writeParams->flushOnWrite) {
    if (!flushForWrite(failReason, service, rw, cursor, retry ? mayBlock : 0, retry, now.get(), method, worker)) return 0;
  }
  if (retry) {
    // The sample opens the next batch.
    fr = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OK;
    flushRequested = 0;
    if (!serialize(&fr, &flushRequested)) {
      PRES_logError(SUB, method, &ERROR_SERIALIZING_BATCH_SAMPLE);
      return 0;
    }
    if (!arm()) return 0;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

}  // namespace

int PRESPsWriter_writeBatchInternal(PRESPsWriter *writer, int32_t *failReason, int32_t kind, int32_t endianness,
                                    const PRESInstanceHandle *directedReaderHandle,
                                    const PRESOriginalWriterInfo *originalWriterInfo, const void *sample,
                                    PRESWriterHistoryDriver * /*exposedDriver*/, PRESPsWriterWriteParams *writeParams,
                                    REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_writeBatchInternal";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    writer == nullptr || writeParams == nullptr || writeParams->handle == nullptr || worker == nullptr ||
                        (directedReaderHandle != nullptr && !PRESPsWriter_isValidDirectedHandle(directedReaderHandle)),
                    "me == ((void *)0) || writeParams == ((void *)0) || writeParams->handle == ((void *)0) || "
                    "worker == ((void *)0) || (directedReaderHandle != ((void *)0) && !directedReaderHandle->isValid)",
                    return 0);
  PRESPsService *service = PRESPsService_fromService(writer->_parent.service);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  // The open batch is written only under the writer's area, whatever the batch policy says of
  // thread-safe writes: the deadline and flush events and the writer's deletion flush it from other
  // threads.
  BatchWriteTime now(service, nullptr);
  PRESWorkerStat *stat = nullptr;
  if (kind == PRES_PS_WRITER_BATCH_KIND_WRITE) {
    if (!PRESWorkerStat_assertForWorker(worker, &stat, METHOD)) return 0;
    if (stat != nullptr) stat->writeRequested = now.get();
  }
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  auto *rw = static_cast<PRESPsServiceWriterRW *>(PRESPsService_openLocalEndpoint(
      cursors, service, &writer->_parent, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, false, METHOD, &cursor));
  if (rw == nullptr) return 0;
  int result = 0;
  if (!PRESPsServiceWriterRW_isEnabled(rw) || rw->_whDriver == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_TABLE_NAME);
  } else {
    const PRESOriginalWriterInfo *related =
        PRESPsServiceRecord_isZeroGuid(writeParams->relatedIdentity.writerGuid) ? nullptr : &writeParams->relatedIdentity;
    const BatchSample in{kind,         endianness,          directedReaderHandle, originalWriterInfo,
                         related,      sample,              writeParams->handle,  writeParams->timestamp,
                         writeParams->priority, static_cast<uint16_t>(writeParams->flags), writeParams};
    result = writeIntoBatch(failReason, service, rw, cursor, in, now, 1, true, METHOD, worker);
  }
  if ((cursor->_state & REDA_CURSOR_STATE_MODIFYING) != 0) REDACursor_finishReadWriteArea(cursor);
  if (result && stat != nullptr) stat->readerNotified = PRESPsWriter_readServiceClock(service);
  return result;
}

int PRESPsWriter_writeBatchWithCursor(int32_t *failReason, PRESPsService *service, int32_t kind, int32_t endianness,
                                      const PRESInstanceHandle *directedReaderHandle,
                                      const PRESOriginalWriterInfo *originalWriterInfo,
                                      const PRESOriginalWriterInfo *relatedOriginalWriterInfo, const void *sample,
                                      const PRESInstanceHandle *handle, const QEXNtpTime *sourceTimestamp,
                                      REDACursor *writerCursor, PRESPsServiceWriterRW *rwWriter,
                                      const QEXNtpTime *sendTime, uint16_t sampleFlag,
                                      PRESPsWriterWriteParams *writeParams, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_writeBatchWithCursor";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    service == nullptr || writeParams == nullptr || handle == nullptr || worker == nullptr ||
                        writerCursor == nullptr || rwWriter == nullptr || sendTime == nullptr ||
                        (directedReaderHandle != nullptr && !PRESPsWriter_isValidDirectedHandle(directedReaderHandle)),
                    "service == ((void *)0) || writeParams == ((void *)0) || handle == ((void *)0) || "
                    "worker == ((void *)0) || writerCursor == ((void *)0) || rwWriter == ((void *)0) || "
                    "sendTime == ((void *)0)",
                    return 0);
  if (!PRESPsServiceWriterRW_isEnabled(rwWriter) || rwWriter->_whDriver == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  PRESWorkerStat *stat = nullptr;
  if (kind == PRES_PS_WRITER_BATCH_KIND_WRITE) {
    if (!PRESWorkerStat_assertForWorker(worker, &stat, METHOD)) return 0;
    if (stat != nullptr) stat->writeRequested = *sendTime;
  }
  const BatchSample in{kind,   endianness, directedReaderHandle, originalWriterInfo, relatedOriginalWriterInfo,
                       sample, handle, sourceTimestamp,
                       0,      sampleFlag, writeParams};
  BatchWriteTime now(service, sendTime);
  const int result = writeIntoBatch(failReason, service, rwWriter, writerCursor, in, now, 0, false, METHOD, worker);
  if (result && stat != nullptr) stat->readerNotified = PRESPsWriter_readServiceClock(service);
  return result;
}

// ---------------------------------------------------------------------------------------------
// The explicit flush and the flush event
// ---------------------------------------------------------------------------------------------
int PRESPsWriter_flushBatchInternal(PRESPsWriter *writer, int32_t *failReason, int mayBlock, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_flushBatchInternal";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, writer == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsService *service = PRESPsService_fromService(writer->_parent.service);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  const QEXNtpTime sendTime = PRESPsWriter_readServiceClock(service);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  auto *rw = static_cast<PRESPsServiceWriterRW *>(PRESPsService_openLocalEndpoint(
      cursors, service, &writer->_parent, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, false, METHOD, &cursor));
  if (rw == nullptr) return 0;
  int fr = PRES_RETCODE_ERROR;
  const int result = PRESPsWriter_flushBatchWithCursor(&fr, service, rw, cursor, mayBlock, 1, &sendTime, worker);
  if ((cursor->_state & REDA_CURSOR_STATE_MODIFYING) != 0) REDACursor_finishReadWriteArea(cursor);
  if (!result && fr != PRES_RETCODE_TIMEOUT) PRES_logError(SUB, METHOD, &ERROR_FLUSHING_BATCH);
  PRESParticipantTable_setFailReason(failReason, result ? PRES_RETCODE_OK : fr);
  return result;
}

int32_t PRESPsWriter_onFlushBatch(QEXEventGeneratorListener * /*listener*/, QEXNtpTime *newTime,
                                  QEXNtpTime *newSnooze, const QEXNtpTime * /*now*/, const QEXNtpTime *time,
                                  const QEXNtpTime * /*snooze*/, QEXEventGeneratorListenerStorage *storage,
                                  REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_onFlushBatch";
  PRES_precondition(SUB, METHOD, newTime == nullptr || newSnooze == nullptr || time == nullptr || storage == nullptr ||
                                     worker == nullptr,
                    "newTime == ((void *)0) || storage == ((void *)0) || worker == ((void *)0)", return 0);
  const auto event = PRESPsServiceEvent_fromStorage<BatchFlushEventStorage>(storage);
  PRESPsService *service = event.service;
  if (service == nullptr) return 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = cursors.start(
      PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN),
      PRES_PS_WRITER_TABLE_NAME, false);
  if (cursor == nullptr) return 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &event.writerWR)) {
    // The writer is gone: its event ends with it.
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &PRESLog_GOTO_WR_FAILURE_s,
                PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  int32_t result = 0;
  if (PRESPsServiceWriterRW_isEnabled(rw) && rw->_whDriver != nullptr) {
    int fr = PRES_RETCODE_ERROR;
    *newTime = PRES_PS_SERVICE_TIME_INFINITE;
    if (!PRESPsWriter_flushBatchWithCursor(&fr, service, rw, cursor, 0, 0, nullptr, worker)) {
      if (fr == PRES_RETCODE_TIMEOUT) {
        // The history is full: try again one delay later rather than block the event thread.
        *newTime = PRESPsServiceTime_add(*time, rw->_maxFlushDelay);
      } else {
        PRES_logError(SUB, METHOD, &ERROR_FLUSHING_BATCH);
      }
    }
    *newSnooze = PRES_PS_SERVICE_TIME_ZERO;
    result = 1;
  }
  if ((cursor->_state & REDA_CURSOR_STATE_MODIFYING) != 0) REDACursor_finishReadWriteArea(cursor);
  return result;
}
