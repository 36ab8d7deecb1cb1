// The matching events of the publish/subscribe service.
#include "presentation/service/matching/matching_events.h"

#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/pres_log.h"
#include "presentation/service/events/service_event_frame.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/match_security.h"
#include "presentation/service/matching/matching.h"
#include "protocol/facade.h"

namespace {

// Runs the deferred work of matching: events that link a new endpoint with the other side,
// evaluate a changed endpoint's matches again, or apply received crypto tokens. An event is posted
// with an endpoint reference and object id, and its handler picks the writer-side or reader-side
// operation from the entity kind in that id. Link events can put themselves off until the
// participant's security channel is ready, while the others run once. The handlers have to be
// installed in the service's listeners before events are posted through them.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage DELAYING_xxxxs = {QEXLog_makeId(M, 8, 0x521), "[Local Participant: %x %x %x | Endpoint: %x] %s\n"};

constexpr const char *GENERIC_MESSAGE_CHANNEL = "[ParticipantGenericMessage]";
// About 10 ms in units of 2^-32 s.
constexpr uint32_t SECURITY_RETRY_FRACTION = 43000000u;
constexpr uint32_t VOLATILE_SECURE_WRITER = 0xFF0202C3u;
constexpr uint32_t VOLATILE_SECURE_READER = 0xFF0202C4u;

// The four operations of the link and modify events, by the endpoint's side.
typedef int (*WrOperation)(PRESPsService *, const REDAWeakReference *, REDAWorker *);
// Reader-side evaluation takes the current time as well, which is why the modify events need a
// second function type.
typedef int (*WrTimedOperation)(PRESPsService *, const REDAWeakReference *, const QEXNtpTime *, REDAWorker *);

// Common body of both link events. The two operations are named after the kind of the endpoint in
// the event, not after the table they work on: a reader is linked to writers, and a writer to
// readers.
int32_t onLinkEvent(const char *method, WrOperation readerOperation, const char *readerText,
                    WrOperation writerOperation, const char *writerText, QEXEventGeneratorListener *listener,
                    QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                    const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  // A null result ends the event with 0, so it is dropped and not scheduled again.
  PRESPsService *me = PRESPsServiceEvent_getEnabledService(listener, newTime, newSnooze, now, time, snooze, storage,
                                                           worker, method);
  if (me == nullptr) return 0;
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceEndpointEventStorage>(storage);
  PRESParticipant *participant = me->_participant;
  // The wait applies only while postEnabled is still 0 and only to the endpoints the predicate
  // selects. Without a participant there is nothing to wait for, and linking goes ahead.
  if (participant != nullptr && participant->postEnabled.load(std::memory_order_acquire) == 0 && PRESPsService_linkEventWaitsForSecurity(s.objectId)) {
    const MIGRtpsGuidPrefix &prefix = participant->_parent.guid.prefix;
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &DELAYING_xxxxs, prefix.hostId,
                prefix.appId, prefix.instanceId, s.objectId, "security channel not ready: delaying event");
    *newTime = QEXNtpTime_add(*now, QEXNtpTime{0, SECURITY_RETRY_FRACTION});
    *newSnooze = QEXNtpTime{0, 0};
    // Returning 1 asks the generator to run the event again at the new time, about 10 ms after
    // now. The storage is left unchanged, so the next run sees the same endpoint and makes the
    // same test.
    return 1;
  }
  // An id of unknown kind matches neither branch below, so the event ends without linking and
  // without a log entry.
  const int32_t type = PRESParticipant_getEndpointType(s.objectId);
  if (type == MIG_RTPS_RW_TYPE_READER && !readerOperation(me, &s.endpointWR, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, readerText);
  } else if (type == MIG_RTPS_RW_TYPE_WRITER && !writerOperation(me, &s.endpointWR, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, writerText);
  }
  // A failed link is logged but not repeated: 0 is returned here whether the operation worked or
  // not.
  return 0;
}

// Common body of both modify events. There is no wait for security here, since these events work
// on matches that already exist.
int32_t onModifyEvent(const char *method, WrOperation writerSide, const char *writerSideText,
                      WrTimedOperation readerSide, const char *readerSideText, bool readerIsWriterSide,
                      QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                      const QEXNtpTime *now, const QEXNtpTime *time, const QEXNtpTime *snooze,
                      QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  PRESPsService *me = PRESPsServiceEvent_getEnabledService(listener, newTime, newSnooze, now, time, snooze, storage,
                                                           worker, method);
  if (me == nullptr) return 0;
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceEndpointEventStorage>(storage);
  const int32_t type = PRESParticipant_getEndpointType(s.objectId);
  if (type == MIG_RTPS_RW_TYPE_UNKNOWN) return 0;
  // A remote reader and a local writer are evaluated in the writer-side table; a remote writer and
  // a local reader in the reader-side table, with the current time.
  const bool writerSideTable = (type == MIG_RTPS_RW_TYPE_READER) == readerIsWriterSide;
  if (writerSideTable) {
    // As with linking, a failure is only logged, and the event still ends with 0.
    if (!writerSide(me, &s.endpointWR, worker)) PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, writerSideText);
  } else if (!readerSide(me, &s.endpointWR, now, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, readerSideText);
  }
  return 0;
}

}  // namespace

// Decides which endpoints may not be linked before the security channel is ready. The volatile
// secure pair must be let through, as crypto tokens travel over it and waiting for itself would
// never end.
bool PRESPsService_linkEventWaitsForSecurity(uint32_t objectId) {
  // Endpoints that are not built in always wait, whatever their top byte is.
  if (!PRESEntity_isBuiltinKind(objectId)) return true;
  // Of the built-in ids, only those with top byte 0xFF wait, apart from the exempt pair. So
  // 0xFF0202C3 gives false although its top byte is 0xFF, and a built-in id starting with 0x00
  // gives false because of its top byte.
  return (objectId >> 24) == 0xFFu && objectId != VOLATILE_SECURE_WRITER && objectId != VOLATILE_SECURE_READER;
}

// Posts an event for one endpoint to run as soon as possible. It returns 0 both when the service
// has no event generator yet and when the generator refuses the event, so the caller cannot tell
// the two apart.
int PRESPsService_postEndpointEvent(PRESPsService *me, PRESPsServiceEventListener *listener,
                                    const PRESPsServiceEndpointEventStorage &storage) {
  static constexpr QEXNtpTime AT_ONCE = {0, 0};
  QEXEventGenerator *generator = me->_facade != nullptr ? me->_facade->eventGenerator : nullptr;
  if (generator == nullptr) return 0;
  // The typed fields are packed into the generator's generic storage; the handlers unpack them
  // with the matching fromStorage call, so both sides must use the same structure.
  const QEXEventGeneratorListenerStorage s = PRESPsServiceEvent_toStorage(storage);
  return generator->postEvent(generator, &AT_ONCE, &AT_ONCE, &listener->base, &s, 0) ? 1 : 0;
}

// The event names a remote endpoint, so a remote reader is offered to the local writers and a
// remote writer to the local readers.
int32_t PRESPsService_onLinkToLocalEndpointEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                 QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                 const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                 REDAWorker *worker) {
  return onLinkEvent("PRESPsService_onLinkToLocalEndpointEvent", &PRESPsService_linkToLocalWriter,
                     "linkToLocalWriter", &PRESPsService_linkToLocalReader, "linkToLocalReader", listener, newTime,
                     newSnooze, now, time, snooze, storage, worker);
}

// The mirror case: the event names a local endpoint, so a local reader looks for remote writers
// and a local writer for remote readers.
int32_t PRESPsService_onLinkToRemoteEndpointEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                  QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                  const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                  REDAWorker *worker) {
  return onLinkEvent("PRESPsService_onLinkToRemoteEndpointEvent", &PRESPsService_linkToRemoteWriter,
                     "linkToRemoteWriter", &PRESPsService_linkToRemoteReader, "linkToRemoteReader", listener,
                     newTime, newSnooze, now, time, snooze, storage, worker);
}

// Passes true for the side flag, because a remote reader is the far end of a local writer's match
// and so belongs to the writer-side table.
int32_t PRESPsService_onModifyRemoteEndpointInMatchingTableEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  return onModifyEvent("PRESPsService_onModifyRemoteEndpointInMatchingTableEvent",
                       &PRESPsService_modifyRemoteReaderInWrrTable, "modifyRemoteReaderInWrrTable",
                       &PRESPsService_modifyRemoteWriterInRrwTable, "modifyRemoteWriterInRrwTable", true, listener,
                       newTime, newSnooze, now, time, snooze, storage, worker);
}

// Passes false for the side flag: here the writer is the local end, and its matches are in the
// writer-side table.
int32_t PRESPsService_onModifyLocalEndpointInMatchingTableEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  return onModifyEvent("PRESPsService_onModifyLocalEndpointInMatchingTableEvent",
                       &PRESPsService_modifyLocalWriterInWrrTable, "modifyLocalWriterInWrrTable",
                       &PRESPsService_modifyLocalReaderInRrwTable, "modifyLocalReaderInRrwTable", false, listener,
                       newTime, newSnooze, now, time, snooze, storage, worker);
}

// Turns a received token message into the service's generic form and applies it. The event owns a
// tracked copy of the message, so once the channel is found each path has to reach the return call
// near the end.
int32_t PRESPsService_onProcessEndpointCryptoTokens(QEXEventGeneratorListener *listener, QEXNtpTime * /*newTime*/,
                                                    QEXNtpTime * /*newSnooze*/, const QEXNtpTime * /*now*/,
                                                    const QEXNtpTime * /*time*/, const QEXNtpTime * /*snooze*/,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsService_onProcessEndpointCryptoTokens";
  PRES_precondition(SUB, METHOD, listener == nullptr, "listener == (0)", return 0);
  PRES_precondition(SUB, METHOD, storage == nullptr, "storage == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESPsService *me = PRESPsServiceEventListener_getService(listener);
  PRES_precondition(SUB, METHOD, me == nullptr, "service == (0)", return 0);
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceCryptoTokensEventStorage>(storage);
  PRESParticipant *participant = me->_participant;
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  // The copy and its channel are used inside the participant's area, in which the channel is
  // detached before it goes: a channel already gone gave every tracked copy back when it went.
  if (!PRESParticipant_enterArea(participant, worker, METHOD)) return 0;
  PRESSecurityChannel *channel = participant->_securityState.channel.load(std::memory_order_acquire);
  // Nothing is left to give back in this case, but the area was entered and must be left before
  // returning.
  if (channel == nullptr) {
    PRESParticipant_leaveArea(participant, worker, METHOD);
    return 0;
  }
  const PRESPsServiceBuiltinChannelForwarder *forwarder = me->_builtinChannelForwarder;
  // A disabled service or a missing transform function skips the processing only, not the return
  // of the sample.
  if (me->_enabled.load(std::memory_order_acquire) != 0 && forwarder != nullptr &&
      forwarder->transformSampleToPres != nullptr) {
    PRESParticipantGenericMessage message{};
    // The message is built from the tracked sample, and both are passed on together. The sample is
    // therefore returned only after processing is over.
    if (forwarder->transformSampleToPres(GENERIC_MESSAGE_CHANNEL, s.messageKind, nullptr, &message,
                                         s.trackedSample)) {
      PRESPsService_processEndpointCryptoTokens(me, &message, s.trackedSample, worker);
    } else {
      PRES_logError(SUB, METHOD, &PRES_PS_SERVICE_BUILTIN_CHANNEL_TRANSFORM_FAILURE_s, GENERIC_MESSAGE_CHANNEL);
    }
  }
  // The event owns the sample until here, whatever happened before.
  if (!PRESSecurityChannel_returnTrackedSample(channel, s.trackedSample, s.messageKind)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "return crypto token message");
  }
  PRESParticipant_leaveArea(participant, worker, METHOD);
  return 0;
}

// Sets only the handler of each listener, including the token-sending and removal events, whose
// handlers are implemented with the operations they belong to. A listener added for matching needs
// its handler set here as well.
void PRESPsService_initMatchingEvents(PRESPsService *me) {
  PRESPsServiceEventListeners &e = me->eventListeners;
  e.linkToRemoteEndpoint.base.onEvent = &PRESPsService_onLinkToRemoteEndpointEvent;
  e.linkToLocalEndpoint.base.onEvent = &PRESPsService_onLinkToLocalEndpointEvent;
  e.modifyRemoteEndpoint.base.onEvent = &PRESPsService_onModifyRemoteEndpointInMatchingTableEvent;
  e.processEndpointCryptoTokens.base.onEvent = &PRESPsService_onProcessEndpointCryptoTokens;
  e.sendEndpointCryptoTokens.base.onEvent = &PRESPsService_onSendEndpointCryptoTokensEvent;
  e.removeRemoteEndpoint.base.onEvent = &PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent;
  e.modifyLocalEndpoint.base.onEvent = &PRESPsService_onModifyLocalEndpointInMatchingTableEvent;
  e.removeMatchingRemoteEndpoints.base.onEvent = &PRESPsService_onRemoveMatchingRemoteEndpointsListener;
}
