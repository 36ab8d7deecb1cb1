// The writer activity and status callbacks.
#include "presentation/writer/writer_activity_callbacks.h"

#include <cstring>

#include "presentation/participant/topics/topic.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/status/match_status.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_status_report.h"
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

// The remote-reader cursor of the activity callbacks (lookups take the first).
constexpr int REMOTE_READER_CURSOR_ACTIVITY = 1;
constexpr uint32_t TRACE_PRES = QEXLog_LEVEL_TRACE_PRES;

const QEXLogMessage LIVELINESS_CHANGE_ss = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0A1),
                                            "%s liveliness change to %s\n"};

template <typename L>
PRESPsService *serviceOf(L *listener) {
  return static_cast<PRESPsService *>(listener->listenerData);
}

// The match record's storage that the writer service keeps for a remote reader: the record's weak
// reference and the session that serves the reader.
PRESPsServiceWriterStorage matchStorageOf(const COMMENDSrWriterRemoteReaderRO *remoteReader) {
  static_assert(sizeof(COMMENDPresReaderRef) == sizeof(COMMENDWriterInfo), "the pair storage has the writer form");
  return PRESPsServiceWriterStorage_fromWriterInfo(
      reinterpret_cast<const COMMENDWriterInfo *>(&remoteReader->presReaderRef));
}

// A pair of the writer and one remote reader as the activity callbacks reach it: the match record
// and the writer record, both claimed. The cursors finish, the last started first, when it ends.
struct ActivityPair {
  ActivityPair(REDAWorker *worker, const char *method) : cursors(worker, method), method(method) {}
  PRESPsServiceCursors cursors;
  const char *method;
  REDACursor *matchCursor = nullptr;
  REDACursor *writerCursor = nullptr;
  const PRESPsServiceMatchingKey *key = nullptr;
  const PRESPsServiceWrrRO *ro = nullptr;
  PRESPsServiceWrrRW *wrr = nullptr;
  PRESPsServiceWriterRW *writer = nullptr;
  int32_t sessionId = 0;
};

// Finds and claims the pair; false after a logged failure, or silently for a pair recorded but not
// matched.
bool openActivityPair(PRESPsService *service, const COMMENDSrWriterRemoteReaderRO *remoteReader, ActivityPair *p) {
  const PRESPsServiceWriterStorage match = matchStorageOf(remoteReader);
  p->sessionId = match.sessionId;
  const char *matchTable = PRES_PS_WRITER_MATCH_TABLE_NAME;
  p->matchCursor = p->cursors.start(service->tables.writerMatchCursor[MATCH_CURSOR_ACTIVITY], matchTable, false);
  if (p->matchCursor == nullptr) return false;
  if (!REDACursor_gotoWeakReference(p->matchCursor, nullptr, &match.writerWR)) {
    PRES_logError(SUB, p->method, &PRESLog_GOTO_WR_FAILURE_s, matchTable);
    return false;
  }
  p->key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(p->matchCursor));
  p->ro = static_cast<const PRESPsServiceWrrRO *>(REDACursor_getReadOnlyArea(p->matchCursor));
  p->wrr = p->key != nullptr && p->ro != nullptr
               ? static_cast<PRESPsServiceWrrRW *>(REDACursor_modifyReadWriteArea(p->matchCursor, nullptr))
               : nullptr;
  if (p->wrr == nullptr) {
    PRES_logError(SUB, p->method, &PRESLog_GET_FAILURE_s, matchTable);
    return false;
  }
  if ((p->wrr->_state & PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID) != 0) return false;
  const char *table = PRES_PS_WRITER_TABLE_NAME;
  p->writerCursor = p->cursors.start(
      PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK), table,
      false);
  if (p->writerCursor == nullptr) return false;
  if (!REDACursor_gotoWeakReference(p->writerCursor, nullptr, &p->ro->writerWR)) {
    PRES_logError(SUB, p->method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return false;
  }
  auto *writer = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(p->writerCursor, nullptr));
  if (writer == nullptr) {
    PRES_logError(SUB, p->method, &PRESLog_GET_FAILURE_s, table);
    return false;
  }
  if (writer->_endpoint == nullptr ||
      writer->_endpoint->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    PRES_logError(SUB, p->method, &QEX_LOG_ALREADY_DESTROYED_s, table);
    return false;
  }
  p->writer = writer;
  return true;
}

// Gives up both claims, the match record's first, before statuses run listeners and the history
// runs unblock requests; the cursors stay on their records.
bool releaseActivityPair(ActivityPair *p) {
  if (!REDACursor_unfreezeReadWriteArea(p->matchCursor)) {
    PRES_logError(SUB, p->method, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
    return false;
  }
  if (!REDACursor_unfreezeReadWriteArea(p->writerCursor)) {
    PRES_logError(SUB, p->method, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return false;
  }
  return true;
}

// The pair's new state and what follows it: the writer's reliable-reader activity status (for a
// pair that counts in the matched statuses) and the reader's registration with the history (for a
// writer and a reader that both acknowledge by application).
int movePair(PRESPsService *service, ActivityPair *p, bool active, REDAWorker *worker) {
  p->wrr->_state = active ? PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE : PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE;
  if (p->wrr->_isMatchReported) {
    PRESPsService_updateLocalWriterMatchStatus(
        service, p->writer, &p->key->remoteGuid, 1,
        active ? PRES_PS_SERVICE_MATCH_BECAME_ACTIVE : PRES_PS_SERVICE_MATCH_BECAME_INACTIVE, worker);
    QEXLog_emit(PRESLog_g_module, SUB, TRACE_PRES, p->method, &LIVELINESS_CHANGE_ss, "writer",
                active ? "BECAME_ACTIVE" : "BECAME_INACTIVE");
  }
  if (p->writer->_ackMode == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE) return 1;
  // The remote reader's cursor is finished here, before a status report claims the record.
  PRESPsServiceCursors cursors(worker, p->method);
  const char *table = PRES_PS_REMOTE_READER_TABLE_NAME;
  REDACursor *c = cursors.start(service->tables.remoteReaderCursor[REMOTE_READER_CURSOR_ACTIVITY], table, false);
  if (c == nullptr) return 0;
  if (!REDACursor_gotoWeakReference(c, nullptr, &p->ro->remoteReaderWR)) {
    PRES_logError(SUB, p->method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return 0;
  }
  const auto *reader = static_cast<const PRESPsServiceRemoteReaderRO *>(REDACursor_getReadOnlyArea(c));
  if (reader == nullptr) {
    PRES_logError(SUB, p->method, &PRESLog_GET_FAILURE_s, table);
    return 0;
  }
  if (reader->acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE) return 1;
  if (!PRESWriterHistoryDriver_assertRemoteReader(p->writer->_whDriver, &p->key->remoteGuid, &reader->virtualGuid,
                                                  nullptr, p->sessionId, reader->acknowledgmentKind, active ? 1 : 0,
                                                  worker)) {
    PRES_logError(SUB, p->method, &PRESLog_ASSERT_FAILURE_s, active ? "active remote reader" : "inactive remote reader");
    return 0;
  }
  return 1;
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

// A remote reader became inactive (active false) or active again. Only a pair in the other state
// moves; the inactive notification prints the writer's status report whatever the state was.
int remoteReaderActivity(COMMENDWriterActivityListener *listener, const COMMENDSrWriterRemoteReaderRO *remoteReader,
                         bool active, const char *method, REDAWorker *worker) {
  if (listener == nullptr || remoteReader == nullptr || worker == nullptr) return 0;
  PRESPsService *service = serviceOf(listener);
  ActivityPair p(worker, method);
  if (!openActivityPair(service, remoteReader, &p)) return 0;
  const bool moves = active ? (p.wrr->_state & PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE) != 0
                            : p.wrr->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
  if (moves && (!releaseActivityPair(&p) || !movePair(service, &p, active, worker))) return 0;
  if (!active && QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE)) {
    PRESPsService_logWriterStatusInfo(service, p.writer, p.wrr, &p.key->remoteGuid,
                                      PRES_PS_SERVICE_WRITER_STATUS_REASON_DEACTIVATING, worker);
  }
  return 1;
}

}  // namespace

void PRESPsService_initWriterActivityCallbacks(PRESPsService *service) {
  COMMENDWriterActivityListener &a = service->protocolListeners.writerActivityListener;
  a.onRemoteReaderInactive = &PRESPsService_writerActivityListenerOnRemoteReaderInactive;
  a.onRemoteReaderActive = &PRESPsService_writerActivityListenerOnRemoteReaderActive;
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

int PRESPsService_writerActivityListenerOnRemoteReaderInactive(COMMENDWriterActivityListener *listener,
                                                               const COMMENDSrWriterRemoteReaderRO *remoteReader,
                                                               REDAWorker *worker) {
  return remoteReaderActivity(listener, remoteReader, false,
                              "PRESPsService_writerActivityListenerOnRemoteReaderInactive", worker);
}

int PRESPsService_writerActivityListenerOnRemoteReaderActive(COMMENDWriterActivityListener *listener,
                                                             const COMMENDSrWriterRemoteReaderRO *remoteReader,
                                                             REDAWorker *worker) {
  return remoteReaderActivity(listener, remoteReader, true, "PRESPsService_writerActivityListenerOnRemoteReaderActive",
                              worker);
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
  const PRESPsServiceWriterStorage match = matchStorageOf(remoteReader);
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
