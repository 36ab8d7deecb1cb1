// The deadline checks of local writers and readers.
#include "presentation/service/events/deadline_events.h"

#include "presentation/collator/reader_collator.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/events/service_event_frame.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/writer_record.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr PRESStatusKind OFFERED_DEADLINE_MISSED = 0x200;
constexpr PRESStatusKind REQUESTED_DEADLINE_MISSED = 0x20;

const QEXLogMessage CHECK_DEADLINE_EVENT_sxxxx = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0xC33),
                                                  "check %s deadline event: (%x,%x,%x,%x)\n"};

// Works for both status types because they share these three field names. Both counts grow by the
// same amount through the saturating helper, and nothing here sets totalCountChange back to zero.
template <typename Status>
void addMissed(Status *status, int32_t missedCount, const PRESInstanceHandle &lastHandle) {
  status->totalCount = PRESPsService_addSaturatedCount(status->totalCount, missedCount);
  status->totalCountChange = PRESPsService_addSaturatedCount(status->totalCountChange, missedCount);
  status->lastInstanceHandle = lastHandle;
}

// The next firing: the earliest next deadline, or a period from now when no instance has one.
int32_t reschedule(QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime &nextDeadline, const QEXNtpTime &now,
                   const QEXNtpTime &period, const QEXNtpTime &snooze) {
  *newTime = PRESPsServiceTime_isInfinite(nextDeadline) ? PRESPsServiceTime_add(now, period) : nextDeadline;
  *newSnooze = snooze;
  // A result of 1 keeps the chain alive at newTime, while the plain 0 returns in onDeadlineEvent
  // end it. With now at 100 s and a period of 5 s, an infinite next deadline gives a firing at 105
  // s and a next deadline of 102 s gives one at 102 s.
  return 1;
}

// Both deadline events: the endpoint's record claimed, the endpoint enabled, the chain the current
// one with a finite period; a batching writer's open batch flushed; the check, the report of what
// was missed, the next firing.
int32_t onDeadlineEvent(int32_t rwType, const char *method, QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                        QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                        const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
}  // namespace

// The outputs are set to "nothing missed, no next deadline" before the history is asked. The
// handle means something only when missedCount comes back above zero.
int PRESPsService_checkWriterDeadline(PRESPsServiceWriterRW *rwWriter, int32_t *missedCount,
                                      PRESInstanceHandle *lastHandle, QEXNtpTime *nextDeadline,
                                      const QEXNtpTime *now) {
  *missedCount = 0;
  PRESInstanceHandle_setNil(lastHandle);
  *nextDeadline = PRES_PS_SERVICE_TIME_INFINITE;
  return PRESWriterHistoryDriver_checkDeadline(rwWriter->_whDriver, missedCount, lastHandle, nextDeadline, now);
}

// Gives the outputs neutral values first, so the early returns for a missing queue or collator
// read as "nothing missed, no next deadline". withWritersOnly matters only for unkeyed readers:
// the periodic event passes true, and PRESPsService_updateDeadline passes false. The keyed path
// ignores it.
void PRESPsService_checkReaderDeadline(PRESPsServiceReaderRW *rwReader, bool withWritersOnly, int32_t *missedCount,
                                       PRESInstanceHandle *lastHandle, QEXNtpTime *nextDeadline,
                                       const QEXNtpTime *now) {
  *missedCount = 0;
  PRESInstanceHandle_setNil(lastHandle);
  *nextDeadline = PRES_PS_SERVICE_TIME_INFINITE;
  if (PRESPsReader_isUnkeyedKind(rwReader->endpoint._parent.parent.guid.objectId)) {
    // One deadline for the whole queue, checked only while a writer is matched.
    if (rwReader->_queue == nullptr || (withWritersOnly && rwReader->_matchRecordCount <= 0)) return;
    // The queue answers yes or no for its single deadline, so an unkeyed reader reports at most
    // one miss per check, and lastHandle stays nil.
    if (PRESPsReaderQueue_checkDeadline(rwReader->_queue, nextDeadline, now)) *missedCount = 1;
    // When the check is skipped for want of a matched writer, nextDeadline is still infinite. The
    // event then fires again one period later, so the chain is still running when a writer
    // appears.
    return;
  }
  PRESCstReaderCollator *collator = rwReader->_collator;
  if (collator == nullptr) return;
  // The iteration keeps its position in the collator, so begin and end must stay paired. Do not
  // add a return inside the loop without ending the iteration first.
  PRESCstReaderCollator_beginInstanceIteration(collator);
  while (PRESCstReaderCollatorRegisteredInstance *instance = PRESCstReaderCollator_getInstanceIteration(collator)) {
    // Starts at infinite so that an instance without a next deadline cannot lower the minimum.
    // Instances answering 12 s, infinite and 9 s leave nextDeadline at 9 s.
    QEXNtpTime instanceNext = PRES_PS_SERVICE_TIME_INFINITE;
    if (PRESCstReaderCollator_checkInstanceDeadline(collator, &instanceNext, now, instance)) {
      *missedCount = PRESPsService_addSaturatedCount(*missedCount, 1);
      // Each miss overwrites the handle, so the one reported belongs to the last missed instance
      // in iteration order, which need not be the one that missed most recently.
      PRESCstReaderCollator_getInstanceHandle(collator, lastHandle, instance);
    }
    *nextDeadline = PRESPsServiceTime_smaller(*nextDeadline, instanceNext);
  }
  PRESCstReaderCollator_endInstanceIteration(collator);
}

// The status is updated before the notification, so listeners are offered the new totals. The
// caller needs the record open for writing, and it is given up during the call, so values needed
// afterwards should be copied beforehand.
void PRESPsService_reportWriterDeadlineMissed(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                              int32_t missedCount, const PRESInstanceHandle &lastHandle,
                                              REDAWorker *worker) {
  addMissed(&rwWriter->statuses.offeredDeadlineMissed, missedCount, lastHandle);
  PRESPsService_notifyWriterStatus(service, rwWriter, OFFERED_DEADLINE_MISSED, worker);
}

void PRESPsService_reportReaderDeadlineMissed(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                              int32_t missedCount, const PRESInstanceHandle &lastHandle,
                                              REDAWorker *worker) {
  addMissed(&rwReader->statuses.requestedDeadlineMissed, missedCount, lastHandle);
  PRESPsService_notifyReaderStatus(service, rwReader, REQUESTED_DEADLINE_MISSED, worker);
}

namespace {
// The steps shared by writers and readers; rwType decides which of the two record pointers is set,
// and the other stays null. Every use of a record below must therefore sit behind the same
// isWriter choice.
int32_t onDeadlineEvent(int32_t rwType, const char *method, QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                        QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                        const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  PRESPsService *service = PRESPsServiceEvent_getEnabledService(listener, newTime, newSnooze, now, time, snooze,
                                                                storage, worker, method);
  if (service == nullptr) return 0;
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceDeadlineEventStorage>(storage);
  PRESPsServiceEventEndpoint endpoint(service, rwType, event.endpointWR, method, worker);
  if (endpoint.area() == nullptr || !endpoint.enabled()) return 0;
  const bool isWriter = rwType == MIG_RTPS_RW_TYPE_WRITER;
  PRESPsServiceWriterRW *writer = isWriter ? endpoint.writer() : nullptr;
  PRESPsServiceReaderRW *reader = isWriter ? nullptr : endpoint.reader();
  const uint32_t epoch = isWriter ? writer->_deadlineEpoch : reader->_deadlineEpoch;
  // Copied by value, because the next firing is computed from it after the record has been
  // released.
  const QEXNtpTime period = isWriter ? writer->_deadline : reader->_deadline;
  // PRESPsService_updateDeadline raises the epoch whenever it restarts the chain. An event posted
  // with epoch 4 that finds 5 in the record belongs to the old chain and ends here, which keeps
  // two chains from running for one endpoint.
  if (event.epoch != epoch || PRESPsServiceTime_isInfinite(period)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &PRESLog_TEXT_s, "event epoch");
    return 0;
  }
  const MIGRtpsGuid &guid = isWriter ? writer->endpoint._parent.parent.guid : reader->endpoint._parent.parent.guid;
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, method, &CHECK_DEADLINE_EVENT_sxxxx,
              isWriter ? "writer" : "reader", guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId,
              guid.objectId);
  int32_t missed = 0;
  PRESInstanceHandle lastHandle;
  QEXNtpTime nextDeadline;
  if (isWriter) {
    // The open batch goes out before the history is checked. The flush is called with mayBlock 0,
    // as this runs on the event thread, and with now as the send time.
    if (writer->_batch.enable && writer->_batch.threadSafeWrite) {
      int failReason = PRES_RETCODE_OK;
      if (!PRESPsWriter_flushBatchWithCursor(&failReason, service, writer, endpoint.cursor(), 0, 1, now, worker)) {
        // A batch that cannot go out now only skips this check: the chain goes on, so that the
        // writer's deadlines are still watched.
        if (failReason == PRES_RETCODE_TIMEOUT) {
          // The infinite argument makes reschedule choose now plus one period. No deadline is
          // checked in this firing, so a miss is found at the next one at the earliest.
          return reschedule(newTime, newSnooze, PRES_PS_SERVICE_TIME_INFINITE, *now, period, *snooze);
        }
        PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "flush batch");
        // Unlike a timeout, any other flush failure returns 0 and so ends the chain; a later
        // PRESPsService_updateDeadline with a finite period starts a new one.
        return 0;
      }
    }
    if (!PRESPsService_checkWriterDeadline(writer, &missed, &lastHandle, &nextDeadline, now)) {
      PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "check deadline");
      return 0;
    }
  } else {
    PRESPsService_checkReaderDeadline(reader, true, &missed, &lastHandle, &nextDeadline, now);
  }
  if (missed > 0) {
    // The record is only read up to this point, and it must be made writable before the report
    // changes its status counts. If that fails, nothing is reported and the chain ends.
    if (!endpoint.unfreeze()) return 0;
    if (isWriter) {
      PRESPsService_reportWriterDeadlineMissed(service, writer, missed, lastHandle, worker);
    } else {
      PRESPsService_reportReaderDeadlineMissed(service, reader, missed, lastHandle, worker);
    }
  }
  // The record is let go before the next firing is worked out; reschedule uses only local copies
  // and the event's own arguments. If the deadline was changed during the listener call, the epoch
  // test stops this chain at its next firing.
  endpoint.release();
  return reschedule(newTime, newSnooze, nextDeadline, *now, period, *snooze);
}
}  // namespace

int32_t PRESPsService_onWriterDeadlineEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                            QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                            const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                            REDAWorker *worker) {
  return onDeadlineEvent(MIG_RTPS_RW_TYPE_WRITER, "PRESPsService_onWriterDeadlineEvent", listener, newTime, newSnooze,
                         now, time, snooze, storage, worker);
}

int32_t PRESPsService_onReaderDeadlineEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                            QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                            const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                            REDAWorker *worker) {
  return onDeadlineEvent(MIG_RTPS_RW_TYPE_READER, "PRESPsService_onReaderDeadlineEvent", listener, newTime, newSnooze,
                         now, time, snooze, storage, worker);
}
