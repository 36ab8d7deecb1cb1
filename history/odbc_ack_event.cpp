// The acknowledgement event of a history kept in a database: every "ack_period" the event thread
// enters the writer's area, lets the remote-reader and durable-subscription managers compute what
// became acknowledged since the last run, and writes that into the rows.
//
// The history is reached only through the event's token: the history is touched only between an
// entry that found the token scheduled inside the area and the leave, so a withdrawn event (the
// history is being or has been destroyed) reads and writes nothing of it, not even its error flag.
#include "history/durable_subscription.h"
#include "history/odbc_app_ack.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_lifespan.h"
#include "history/odbc_plugin.h"
#include "history/remote_reader_manager.h"

int32_t HistoryOdbcPlugin_onAckEvent(QEXEventGeneratorListener * /*listener*/, QEXNtpTime *newTime,
                                     QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime * /*time*/,
                                     const QEXNtpTime * /*snooze*/, QEXEventGeneratorListenerStorage *listenerStorage,
                                     REDAWorker *worker) {
  static constexpr const char *METHOD_NAME = "HistoryOdbcPlugin_onAckEvent";
  auto *storage = reinterpret_cast<WriterHistoryOdbcEventStorage *>(listenerStorage);
  // Withdrawn, or the area could not be entered: the event has ended and the history may be gone
  // already, so nothing of it is read or written.
  if (WriterHistoryOdbcPlugin_enterEvent(storage, worker, METHOD_NAME) != WRITERHISTORY_ODBC_EVENT_ENTERED) {
    return 0;
  }
  auto *hnd = static_cast<WriterHistoryOdbcHistory *>(storage->owner);
  if (WriterHistoryOdbc_refuseInErrorState(hnd, METHOD_NAME)) {
    return WriterHistoryOdbcPlugin_leaveEvent(storage, 0, worker, METHOD_NAME);
  }
  // The sweep; false when it failed (logged).
  const auto sweep = [hnd]() -> bool {
    bool ok = true;
    WHODBC_PRECONDITION(METHOD_NAME,
                        !hnd->property.supportsAppAck && !hnd->property.supportsRequiredSubscriptions,
                        ok = false);
    const char *failure = nullptr;
    if (!ok) {
      return false;
    }
    if (hnd->property.supportsAppAck &&
        !WriterHistoryRemoteReaderManager_updateAppAckState(hnd->remoteReaderManager, nullptr)) {
      failure = "update app ack state";
    } else if (hnd->property.supportsRequiredSubscriptions &&
               !WriterHistoryDurableSubscriptionManager_updateDurAckState(hnd->durableSubscriptionManager, nullptr)) {
      failure = "update dur ack state";
    } else if (WriterHistoryOdbcPlugin_changeAppAckState(hnd, nullptr, 1) != ZOVA_WRITERHISTORY_RETCODE_OK) {
      failure = "change app ack state";
    }
    if (failure != nullptr) {
      WriterHistoryOdbcPlugin_logFatal(METHOD_NAME, failure);
      return false;
    }
    return true;
  };
  if (sweep()) {
    const QEXNtpTime period = hnd->ackPeriod;
    if (!WriterHistoryOdbcPlugin_leaveEvent(storage, 1, worker, METHOD_NAME)) {
      return 0;
    }
    *newTime = QEXEventGenerator_computeDeadline(*now, period);
    *newSnooze = {0, 0};
    return 1;
  }
  // Still inside the area with the token scheduled: the history is alive.
  hnd->inErrorState.store(1);
  return WriterHistoryOdbcPlugin_leaveEvent(storage, 0, worker, METHOD_NAME);
}
