// The writer's reliable-queue status event.
#include "presentation/writer/writer_events.h"

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/service_event_frame.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"
#include "protocol/writer_records.h"
#include "protocol/writer_service.h"

namespace {

// Runs two timed events for a writer. Each handler checks its arguments, copies the event's data
// out of the storage and opens the writer's record through an endpoint object before it touches
// any state. The queue-status event compares the watermark it was posted for with the record's
// heartbeat mode, sends a new property to the reliable writer when the two differ, then gives the
// record up and notifies. The accepted-request event calls the listener while the record is still
// held and hands its status buffer back to the writer's pool.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr PRESStatusKind RELIABLE_QUEUE_STATUS = 0x8000;

// Minus one second with a zero fraction marks a period nobody set; the heartbeat property then
// falls back to the normal period.
bool isUnsetPeriod(const QEXNtpTime &t) { return t.sec == -1 && t.frac == 0; }

// A sixteenth of a period that is not negative.
QEXNtpTime sixteenthOf(const QEXNtpTime &t) {
  // Seconds and fraction are joined into one 64-bit number so that the shift carries the low bits
  // of the seconds into the fraction: 3 s becomes 0 s with fraction 0x30000000, which is 0.1875 s.
  // The cast through uint32_t keeps the sign out of the upper bits, so a negative period would
  // come out as a huge positive one.
  const uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(t.sec)) << 32 | t.frac) >> 4;
  return {static_cast<int32_t>(v >> 32), static_cast<uint32_t>(v)};
}

}  // namespace

const PRESPsServiceWriterInfo &PRESPsServiceWriterRW_getFirstChannel(const PRESPsServiceWriterRW *rw) {
  return PRESPsServiceWriterRW_getChannel(rw, 0);
}

// The listed action returns at once, so the first null argument ends the check and a handler must
// then leave without using any of them.
bool PRESPsService_checkEventArguments(const char *method, const QEXEventGeneratorListener *listener,
                                       const QEXNtpTime *newTime, const QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                       const QEXNtpTime *time, const QEXNtpTime *snooze,
                                       const QEXEventGeneratorListenerStorage *storage, const REDAWorker *worker) {
  PRES_precondition(SUB, method, listener == nullptr, "listener == ((void *)0)", return false);
  PRES_precondition(SUB, method, newTime == nullptr, "newTime == ((void *)0)", return false);
  PRES_precondition(SUB, method, newSnooze == nullptr, "newSnooze == ((void *)0)", return false);
  PRES_precondition(SUB, method, now == nullptr, "now == ((void *)0)", return false);
  PRES_precondition(SUB, method, time == nullptr, "time == ((void *)0)", return false);
  PRES_precondition(SUB, method, snooze == nullptr, "snooze == ((void *)0)", return false);
  PRES_precondition(SUB, method, storage == nullptr, "storage == ((void *)0)", return false);
  PRES_precondition(SUB, method, worker == nullptr, "worker == ((void *)0)", return false);
  return true;
}

// The handlers sit in listener records inside the service, so this must run before an event is
// posted with either record.
void PRESPsService_initWriterEvents(PRESPsService *service) {
  service->eventListeners.writerCallReliableQueueStatus.base.onEvent =
      &PRESPsService_onWriterCallReliableQueueStatusEvent;
  service->eventListeners.writerServiceRequestAccepted.base.onEvent =
      &PRESPsService_onWriterServiceRequestAcceptedEvent;
}

// Writes just the heartbeat fields, so the caller has to put defaults in the property first. The
// periods come out the same for both directions of a switch; fast itself goes only into
// useFastHeartbeat.
void PRESPsService_fillFastHeartbeatProperty(COMMENDSrWriterServiceWriterProperty *p, PRESPsServiceWriterRW *rw,
                                             int32_t fast) {
  const PRESPsReliableWriterProtocol &r = rw->_reliableWriter;
  p->unicastLocatorCount = -1;  // the RTPS writer keeps its entry ports
  p->heartbeatRate = r.heartbeatPeriod;
  // With a normal period of 3 s and the fast one unset, both rates are 3 s, and the trailing delay
  // below is then bounded by 3 s as well.
  p->fastHeartbeatRate = isUnsetPeriod(r.fastHeartbeatPeriod) ? r.heartbeatPeriod : r.fastHeartbeatPeriod;
  p->lateJoinerHeartbeatRate = r.lateJoinerHeartbeatPeriod;
  p->maxHeartbeatRetries = r.maxHeartbeatRetries;
  p->maxBytesPerNackResponse = r.maxBytesPerNackResponse;
  // The two null arguments are results not wanted here. The order matters: this call fills the
  // sample count that the next line reads and adapts to the send window.
  PRESPsService_updateReliabilityParameter(rw, nullptr, nullptr, &p->samplesPerPiggybackHeartbeat);
  p->samplesPerPiggybackHeartbeat = PRESPsService_paceHeartbeatsBySendWindow(rw, p->samplesPerPiggybackHeartbeat);
  // Samples written without a heartbeat are announced once the writer paused for as long as a
  // NACK would wait for its answer, and never later than a fast heartbeat would come; nor sooner
  // than a sixteenth of that: a writer answered sample by sample (a request and its reply) writes
  // its next sample within it, and the heartbeats piggybacked on its samples ask for the
  // acknowledgements without a datagram of their own.
  const QEXNtpTime fastest = sixteenthOf(p->fastHeartbeatRate);
  // First the lower bound, then the upper one. With fast heartbeats every 1 s the sixteenth is
  // 0.0625 s: a NACK delay of 0.01 s is raised to 0.0625 s, 0.2 s stays as it is, and 5 s is cut
  // to 1 s by the next line.
  const QEXNtpTime &delay = QEXNtpTime_compare(r.maxNackResponseDelay, fastest) < 0 ? fastest : r.maxNackResponseDelay;
  p->trailingHeartbeatDelay = QEXNtpTime_compare(delay, p->fastHeartbeatRate) < 0 ? delay : p->fastHeartbeatRate;
  p->useFastHeartbeat = fast;
}

int32_t PRESPsService_onWriterCallReliableQueueStatusEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                           QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                           const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                           QEXEventGeneratorListenerStorage *storage,
                                                           REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onWriterCallReliableQueueStatusEvent";
  // A null service covers both a bad argument and a service that is not enabled; either way the
  // event ends without effect.
  PRESPsService *service = PRESPsServiceEvent_getEnabledService(listener, newTime, newSnooze, now, time, snooze,
                                                                storage, worker, METHOD);
  if (service == nullptr) return 0;
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceReliableQueueEventStorage>(storage);
  PRESPsServiceEventEndpoint endpoint(service, MIG_RTPS_RW_TYPE_WRITER, event.writerWR, METHOD, worker);
  PRESPsServiceWriterRW *rw = endpoint.writer();
  // The writer may have been deleted or disabled between the post and this firing, so the record
  // is looked up anew through the weak reference and the event is dropped when it no longer
  // applies.
  if (rw == nullptr || !endpoint.enabled()) return 0;
  // Into the fast heartbeats at the high watermark, out of them at the low one.
  int32_t switchTo = -1;
  // Minus one means no switch. A high watermark while the mode is already 1, or a low one while it
  // is 0, leaves it at minus one, so repeated watermarks do not set the property again.
  if (event.argument == PRES_RELIABLE_QUEUE_ARGUMENT_LOW_WATERMARK && rw->_fastHeartbeatMode) switchTo = 0;
  if (event.argument == PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK && !rw->_fastHeartbeatMode) switchTo = 1;
  if (switchTo >= 0) {
    COMMENDSrWriterServiceWriterProperty property;
    // Defaults come first because the whole structure is handed over: a setting of the record that
    // is not copied below would go out as its default. A new per-writer setting therefore needs a
    // line here too.
    COMMENDSrWriterServiceWriterProperty_getDefault(&property);
    const PRESPsReliableWriterProtocol &r = rw->_reliableWriter;
    property.transportPriority = rw->_transportPriority;
    property.minSampleKeepDuration = r.disablePositiveAcksMinSampleKeepDuration;
    property.maxSampleKeepDuration = r.disablePositiveAcksMaxSampleKeepDuration;
    property.adaptiveSampleKeepDuration = r.disablePositiveAcksEnableAdaptiveSampleKeepDuration;
    property.keepDurationDecreaseFactor = r.disablePositiveAcksDecreaseSampleKeepDurationFactor;
    property.keepDurationIncreaseFactor = r.disablePositiveAcksIncreaseSampleKeepDurationFactor;
    PRESPsService_fillFastHeartbeatProperty(&property, rw, switchTo);
    COMMENDWriterService *srw = service->_srWriterService != nullptr ? &service->_srWriterService->methods : nullptr;
    if (srw == nullptr ||
        !srw->setWriterProperty(srw, &PRESPsServiceWriterRW_getFirstChannel(rw).reliableWriterWR, &property, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "srw->setWriterProperty");
    }
    // This mode is what the next watermark event is compared with, so it has to change together
    // with the property.
    rw->_fastHeartbeatMode = switchTo;
    rw->_lastWatermarkSwitch = switchTo == 1 ? PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK
                                             : PRES_RELIABLE_QUEUE_ARGUMENT_LOW_WATERMARK;
  }
  // The record is given up before listeners are notified, unlike in the accepted-request event. If
  // that fails, nobody is notified.
  if (!endpoint.unfreeze()) return 0;
  // Independent of the switch above: a changed status is reported even when the heartbeat mode
  // stayed the same.
  if (PRESPsService_isWriterStatusChanged(rw, RELIABLE_QUEUE_STATUS)) {
    PRESPsService_notifyWriterStatus(service, rw, RELIABLE_QUEUE_STATUS, worker);
  }
  return 0;
}

int32_t PRESPsService_onWriterServiceRequestAcceptedEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                          QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                          const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                          QEXEventGeneratorListenerStorage *storage,
                                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onWriterServiceRequestAcceptedEvent";
  if (!PRESPsService_checkEventArguments(METHOD, listener, newTime, newSnooze, now, time, snooze, storage, worker)) {
    return 0;
  }
  PRESPsService *service = PRESPsServiceEventListener_getService(listener);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  if (service->_enabled.load(std::memory_order_acquire) == 0) return 0;
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceRequestAcceptedEventStorage>(storage);
  PRESPsServiceEventEndpoint endpoint(service, MIG_RTPS_RW_TYPE_WRITER, event.writerWR, METHOD, worker);
  PRESPsServiceWriterRW *rw = endpoint.writer();
  // The pool that takes the status buffer back is reached through the record as well, so nothing
  // further can be done without it.
  if (rw == nullptr) return 0;
  constexpr PRESStatusKind SERVICE_REQUEST_ACCEPTED = 0x100000;
  PRES_precondition(SUB, METHOD, event.status == nullptr, "serviceRequestAcceptedStatus == ((void *)0)", return 0);
  PRESPsWriter *writer = rw->_endpoint;
  if (endpoint.enabled()) {
    PRESServiceRequestAcceptedStatus &status = rw->statuses.serviceRequestAccepted;
    // The changes are cleared before the listener runs, and put back below only if no listener was
    // selected. For an event with a total change of 1, the record ends with 0 when there is a
    // listener and with 1 when there is none.
    status.totalCountChange = 0;
    status.currentCountChange = 0;
    // The listener runs with the record still held.
    PRESPsWriterListener *l = PRESPsService_selectWriterListener(service, rw, SERVICE_REQUEST_ACCEPTED);
    if (l != nullptr && l->onServiceRequestAccepted != nullptr) l->onServiceRequestAccepted(l, writer, event.status, worker);
    // Being selected is what counts as handled: a listener whose onServiceRequestAccepted is null
    // still passes 1 here and leaves the change counts at zero.
    PRESStatusCondition_trigger(&writer->_parent.parent.statusCondition, SERVICE_REQUEST_ACCEPTED, l != nullptr ? 1 : 0,
                                worker);
    if (l == nullptr) {
      status.totalCountChange = event.status->totalCountChange;
      status.currentCountChange = event.status->currentCountChange;
    }
  }
  // Last, because the listener and the copy above both read the buffer. It stands outside the
  // enabled check so that a disabled writer's buffer goes back too.
  if (rw->_serviceRequestAcceptedHandleBufferPool != nullptr) {
    REDAFastBufferPool_returnBuffer(rw->_serviceRequestAcceptedHandleBufferPool, event.status);
  }
  return 0;
}
