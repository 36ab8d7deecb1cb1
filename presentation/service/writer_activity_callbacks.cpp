// The writer activity and status callbacks.
#include "presentation/service/writer_activity_callbacks.h"

#include <cstring>

#include "presentation/participant/topics/topic.h"
#include "presentation/service/callback_cursor_slots.h"
#include "presentation/service/match_record.h"
#include "presentation/service/writer_callback_scope.h"
#include "protocol/writer_records.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr PRESStatusKind DESTINATION_UNREACHABLE = 0x10000;
constexpr uint32_t BUILTIN_ENTITY = 0x80;
// The match table's cursor of the activity callbacks (the service core's operations take the first).
constexpr int MATCH_CURSOR_ACTIVITY = 1;

typedef void (*DestinationUnreachableFunction)(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                               const PRESInstanceHandle *handle, const QEXNetioLocator *destination,
                                               REDAWorker *worker);

template <typename L>
PRESPsService *serviceOf(L *listener) {
  return static_cast<PRESPsService *>(listener->listenerData);
}

int locatorPair(COMMENDWriterStatusListener *listener, const COMMENDWriterInfo *storage, uint32_t writerObjectId,
                const QEXNetioLocator *locator, REDAWorker *worker, bool made, const char *method) {
  PRES_precondition(SUB, method, listener == nullptr || storage == nullptr || locator == nullptr || worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || locator == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  if ((writerObjectId & BUILTIN_ENTITY) != 0) return 1;
  PRESPsService *service = serviceOf(listener);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_NESTED_CALLBACK, method,
                                         worker);
  if (scope.rw() == nullptr) return 0;
  const MIGRtpsGuid guid = scope.rw()->_endpoint->_parent.parent.guid;
  if (!scope.unfreeze()) return 0;
  PRESPsServiceStatusListener *status = service->_statusListener.load(std::memory_order_acquire);
  if (status != nullptr) {
    PRESPsServiceStatusListener_WriterLocatorPairFunction f =
        made ? status->onNewWriterLocatorPair : status->onDeletedWriterLocatorPair;
    if (f != nullptr) f(status->listenerData, &guid, locator, worker);
  }
  return 1;
}

}  // namespace

void PRESPsService_initWriterActivityCallbacks(PRESPsService *service) {
  COMMENDWriterActivityListener &a = service->protocolListeners.writerActivityListener;
  a.onStateRequest = &PRESPsService_writerActivityListenerOnStateRequest;
  a.onRemoteReaderAckModeChanged = &PRESPsService_writerActivityListenerOnRemoteReaderAckModeChanged;
  a.listenerData = service;
  COMMENDWriterStatusListener &s = service->protocolListeners.writerStatusListener;
  s.onNewWriterLocatorPair = &PRESPsService_writerStatusListenerOnNewWriterLocatorPair;
  s.onDeletedWriterLocatorPair = &PRESPsService_writerStatusListenerOnDeletedWriterLocatorPair;
  s.listenerData = service;
  service->protocolListeners.writerSampleListener.onDestinationUnreachable =
      &PRESPsService_writerSampleListenerOnDestinationUnreachable;
}

int PRESPsService_writerActivityListenerOnStateRequest(COMMENDWriterActivityListener *listener,
                                                       QEXNtpTime *responseTime, QEXNtpTime *responseRange,
                                                       const QEXNtpTime *now,
                                                       const COMMENDSrWriterRemoteReaderRO *remoteReader,
                                                       REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerActivityListenerOnStateRequest";
  if (listener == nullptr || responseTime == nullptr || responseRange == nullptr || now == nullptr ||
      remoteReader == nullptr || worker == nullptr) {
    return 0;
  }
  PRESPsService *service = serviceOf(listener);
  // The match record through the storage the writer service keeps for the pair.
  const PRESPsServiceWriterStorage match = PRESPsServiceWriterStorage_fromWriterInfo(
      reinterpret_cast<const COMMENDWriterInfo *>(&remoteReader->presReaderRef));
  const char *matchTable = PRES_PS_WRITER_MATCH_TABLE_NAME;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *matchCursor = cursors.start(service->tables.writerMatchCursor[MATCH_CURSOR_ACTIVITY], matchTable, false);
  if (matchCursor == nullptr) return 0;
  if (!REDACursor_gotoWeakReference(matchCursor, nullptr, &match.writerWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, matchTable);
    return 0;
  }
  const auto *ro = static_cast<const PRESPsServiceWrrRO *>(REDACursor_getReadOnlyArea(matchCursor));
  if (ro == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, matchTable);
    return 0;
  }
  const char *table = PRES_PS_WRITER_TABLE_NAME;
  REDACursor *cursor = cursors.start(
      PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK), table,
      false);
  if (cursor == nullptr) return 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &ro->writerWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, table);
    return 0;
  }
  auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, table);
    return 0;
  }
  int result = 0;
  if (rw->_endpoint == nullptr ||
      rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, table);
  } else {
    const QEXNtpTime min = rw->_reliableWriter.minNackResponseDelay;
    const QEXNtpTime max = rw->_reliableWriter.maxNackResponseDelay;
    if (!(min.sec == 0 && min.frac == 0 && max.sec == 0 && max.frac == 0)) {
      if (now->sec == QEX_NTP_TIME_SEC_MAX || min.sec == QEX_NTP_TIME_SEC_MAX) {
        *responseTime = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
      } else {
        *responseTime = QEXNtpTime_add(*now, min);
      }
      *responseRange = min.sec == QEX_NTP_TIME_SEC_MAX ? QEXNtpTime{0, 0} : QEXNtpTime_subtract(max, min);
      result = 1;
    }
  }
  REDACursor_finishReadWriteArea(cursor);
  return result;
}

int PRESPsService_writerActivityListenerOnRemoteReaderAckModeChanged(COMMENDWriterActivityListener *listener,
                                                                     const COMMENDWriterInfo *storage,
                                                                     int32_t positiveAcksUsed,
                                                                     int32_t positiveAcksDisabled, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerActivityListenerOnRemoteReaderAckModeChanged";
  if (listener == nullptr || storage == nullptr || worker == nullptr) return 0;
  PRESPsServiceWriterCallbackScope scope(serviceOf(listener), storage, PRES_PS_SERVICE_ENDPOINT_CURSOR_LOOKUP, METHOD,
                                         worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  rw->_positiveAcksDisabledByReaders = positiveAcksDisabled;
  int32_t session = scope.sessionId();
  if (!PRESWriterHistoryDriver_setSampleKeepDurationMode(rw->_whDriver, 1, &session, positiveAcksUsed,
                                                         positiveAcksDisabled)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "setAckMode");
    return 0;
  }
  return 1;
}

int PRESPsService_writerStatusListenerOnNewWriterLocatorPair(COMMENDWriterStatusListener *listener,
                                                             const COMMENDWriterInfo *storage, uint32_t writerObjectId,
                                                             const QEXNetioLocator *locator, REDAWorker *worker) {
  return locatorPair(listener, storage, writerObjectId, locator, worker, true,
                     "PRESPsService_writerStatusListenerOnNewWriterLocatorPair");
}

int PRESPsService_writerStatusListenerOnDeletedWriterLocatorPair(COMMENDWriterStatusListener *listener,
                                                                 const COMMENDWriterInfo *storage,
                                                                 uint32_t writerObjectId,
                                                                 const QEXNetioLocator *locator, REDAWorker *worker) {
  return locatorPair(listener, storage, writerObjectId, locator, worker, false,
                     "PRESPsService_writerStatusListenerOnDeletedWriterLocatorPair");
}

int PRESPsService_writerSampleListenerOnDestinationUnreachable(COMMENDWriterSampleListener *listener,
                                                               const COMMENDWriterInfo *storage,
                                                               const MIGRtpsGuid *readerGuid,
                                                               const QEXNetioLocator *destination, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerSampleListenerOnDestinationUnreachable";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || storage == nullptr || readerGuid == nullptr || destination == nullptr ||
                        worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || readerGuid == ((void *)0) || "
                    "destination == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(listener);
  PRESPsServiceWriterCallbackScope scope(service, storage, PRES_PS_SERVICE_WRITER_CURSOR_NESTED_CALLBACK, METHOD,
                                         worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  PRESInstanceHandle handle{};
  PRESTopic_guidToInstanceHandle(&handle, readerGuid);
  // The listener runs with the record claimed; no status condition is triggered.
  PRESPsWriterListener *l = PRESPsService_selectWriterListener(service, rw, DESTINATION_UNREACHABLE);
  if (l != nullptr && l->onDestinationUnreachable != nullptr) {
    reinterpret_cast<DestinationUnreachableFunction>(l->onDestinationUnreachable)(l, rw->_endpoint, &handle,
                                                                                 destination, worker);
  }
  return 1;
}
