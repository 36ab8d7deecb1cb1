// The writer's timed events that the service posts for itself: the reliable-queue status event,
// which switches the reliable writer between its normal and its fast heartbeats at the watermarks
// and reports the queue's status to the writer's listeners, and the report of an accepted service
// request. Each runs on the participant's event thread with the event-handler signature.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "containers/weak_reference.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;
struct PRESPsServiceWriterInfo;
struct REDACursor;
struct COMMENDSrWriterServiceWriterProperty;
struct REDAWorker;

// The first channel's RTPS writers of the writer.
const PRESPsServiceWriterInfo &PRESPsServiceWriterRW_getFirstChannel(const PRESPsServiceWriterRW *rw);

// Checks an event handler's arguments one by one, each missing one logged as "!precondition: %s"
// with its own expression, in the handler signature's order; true when all are there. For the
// events whose listener is not one of the service's records.
bool PRESPsService_checkEventArguments(const char *method, const QEXEventGeneratorListener *listener,
                                       const QEXNtpTime *newTime, const QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                       const QEXNtpTime *time, const QEXNtpTime *snooze,
                                       const QEXEventGeneratorListenerStorage *storage, const REDAWorker *worker);

// Fills the writer event records of the service.
void PRESPsService_initWriterEvents(PRESPsService *service);

// Always 0: one firing per post.
int32_t PRESPsService_onWriterCallReliableQueueStatusEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                           QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                           const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                           QEXEventGeneratorListenerStorage *storage,
                                                           REDAWorker *worker);

// The storage of the accepted-service-request event: the writer's record and the snapshot of its
// status (a buffer of the writer's accepted-request pool, which the event gives back). Every post
// is an event of its own.
struct PRESServiceRequestAcceptedStatus;
struct PRESPsServiceRequestAcceptedEventStorage {
  REDAWeakReference writerWR;
  PRESServiceRequestAcceptedStatus *status;
};
constexpr int32_t PRES_SERVICE_REQUEST_ACCEPTED_EVENT_COMPARE_LENGTH = 0;

// Always 0: one firing per post.
int32_t PRESPsService_onWriterServiceRequestAcceptedEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                          QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                          const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                          QEXEventGeneratorListenerStorage *storage,
                                                          REDAWorker *worker);

// The reliable writer's heartbeat settings from the record, for a switch into (fast 1) or out of
// (fast 0) the fast heartbeats; everything else keeps the protocol's defaults.
void PRESPsService_fillFastHeartbeatProperty(COMMENDSrWriterServiceWriterProperty *property,
                                             PRESPsServiceWriterRW *rwWriter, int32_t fast);
