// The liveliness checks of the service, on the participant's event thread: writers with manual
// liveliness (by participant, by topic) that missed their lease report liveliness lost once until
// they assert again; every pair of a local reader and a remote writer follows the remote writer's
// liveliness (its queues inactivated and activated again, the reader's historical-data count, data
// available and liveliness changed). Each check fires again at its next due time while its epoch
// is the current one.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "platform/ntp_time.h"

struct PRESPsReaderQueue;
struct PRESPsReaderQueueRemoteWriterQueue;
struct PRESPsService;
struct REDASequenceNumber;
struct REDAWorker;

// Fills the liveliness and deadline event records of the service.
void PRESPsService_initLivelinessAndDeadlineEvents(PRESPsService *service);

// Storage: PRESPsServiceLivelinessEventStorage {epoch of the kind, liveliness kind 1 or 2}.
int32_t PRESPsService_onWriterLivelinessEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                              QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                              const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                              REDAWorker *worker);
// Storage: PRESPsServiceLivelinessEventStorage {reader-liveliness epoch}.
int32_t PRESPsService_onReaderLivelinessEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                              QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                              const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                              REDAWorker *worker);

