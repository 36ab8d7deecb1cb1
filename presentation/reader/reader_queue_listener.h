// The reader queue listener and the availability time-outs of virtual writers. A reader's sample
// store (plain queue or keyed collator) owns the wait lists of its virtual writers but no timer:
// through the listener it asks the service to time the first entry of a list (a virtual writer
// waiting for its required endpoint groups or for its initial data, a virtual sample waiting for
// a missing earlier one) or to send the reader's application acknowledgement now. The three event
// handlers fire those waits on the participant's event thread, hand an expired virtual writer to
// its store for delivery, report what became available and re-arm for the next waiting entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "presentation/store/virtual_writer_list.h"

struct PRESPsService;
struct PRESPsServiceReaderRW;
struct REDAWorker;

// The five words of the reader queue listener's storage, by index.
constexpr int PRES_PS_SERVICE_QUEUE_LISTENER_GROUP_SCOPE = 0;  // 1 with group (or highest offered) scope
constexpr int PRES_PS_SERVICE_QUEUE_LISTENER_SERVICE = 1;
constexpr int PRES_PS_SERVICE_QUEUE_LISTENER_NOTIFY_TARGET = 2;  // the weak reference the time-outs address
constexpr int PRES_PS_SERVICE_QUEUE_LISTENER_KEYED = 3;          // 1 for a collator, 0 for a plain queue
constexpr int PRES_PS_SERVICE_QUEUE_LISTENER_READER = 4;         // the reader's own weak reference

// The time-out kind a virtual-writer availability event carries.
constexpr int32_t PRES_PS_SERVICE_AVAILABILITY_KIND_INITIAL_DATA = 0;
constexpr int32_t PRES_PS_SERVICE_AVAILABILITY_KIND_ENDPOINT = 1;

// The storage of an availability event: the addressed record (a pending event of one listener is
// identified by it alone), the two flags of the listener storage and, for the virtual-writer
// events, the kind.
struct PRESPsServiceAvailabilityEventStorage {
  REDAWeakReference targetWR;
  int32_t isGroupScope;
  int32_t isKeyed;
  int32_t kind;
};
static_assert(sizeof(PRESPsServiceAvailabilityEventStorage) <= sizeof(QEXEventGeneratorListenerStorage),
              "an event storage fits the event's 32 bytes");
constexpr int32_t PRES_PS_SERVICE_AVAILABILITY_EVENT_COMPARE_LENGTH =
    static_cast<int32_t>(offsetof(PRESPsServiceAvailabilityEventStorage, isGroupScope));

// The listener and its storage for a store of the reader (keyed: a collator), as the store is
// given them at creation. The weak references named stay with the reader's entities.
void PRESPsService_fillReaderQueueListener(PRESPsService *service, PRESPsServiceReaderRW *rwReader, int keyed,
                                           PRESReaderQueueListener *listener,
                                           PRESReaderQueueListenerStorage *storage);

// The four store callbacks: 1 when the wait is timed (or another entry's pending event covers
// it), 0 when the event could not be posted.
int PRESPsService_readerQueueListenerOnLostRequiredMatchedEndpointGroups(PRESReaderQueueListener *listener,
                                                                         PRESReaderQueueListenerStorage *storage,
                                                                         PRESReaderQueueVirtualWriter *virtualWriter);
int PRESPsService_readerQueueListenerOnDiscoveredRequiredMatchedEndpointGroups(
    PRESReaderQueueListener *listener, PRESReaderQueueListenerStorage *storage,
    PRESReaderQueueVirtualWriter *virtualWriter);
int PRESPsService_readerQueueListenerOnNewVirtualSample(PRESReaderQueueListener *listener,
                                                        PRESReaderQueueListenerStorage *storage,
                                                        PRESReaderQueueVirtualWriter *virtualWriter,
                                                        PRESReaderQueueVirtualSample *virtualSample);
int PRESPsService_readerQueueListenerOnSendAppAck(PRESReaderQueueListener *listener,
                                                  PRESReaderQueueListenerStorage *storage);

// The event handlers (the event generator's listener form): 1 to fire again at newTime, 0 when
// the event ends. The endpoint and the initial-data forms only hand over to the virtual-writer
// handler; they are two listeners so that their pending events stay apart.
int32_t PRESPsService_onVirtualWriterAvailabilityTimeoutListener(QEXEventGeneratorListener *listener,
                                                                 QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                                                 const QEXNtpTime *now, const QEXNtpTime *time,
                                                                 const QEXNtpTime *snooze,
                                                                 QEXEventGeneratorListenerStorage *storage,
                                                                 REDAWorker *worker);
int32_t PRESPsService_onEndpointAvailabilityTimeoutListener(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                            QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                            const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                            QEXEventGeneratorListenerStorage *storage,
                                                            REDAWorker *worker);
int32_t PRESPsService_onInitialDataAvailabilityTimeoutListener(QEXEventGeneratorListener *listener,
                                                               QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                                               const QEXNtpTime *now, const QEXNtpTime *time,
                                                               const QEXNtpTime *snooze,
                                                               QEXEventGeneratorListenerStorage *storage,
                                                               REDAWorker *worker);
int32_t PRESPsService_onDataAvailabilityTimeoutListener(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                        QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                        const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                        QEXEventGeneratorListenerStorage *storage,
                                                        REDAWorker *worker);

// Fills the service's three availability event records (endpoint, data, initial data).
void PRESPsService_initAvailabilityEvents(PRESPsService *service);

// Posts the reader's application-acknowledgement send event to run at once (at most one pending
// per reader); the messaging work provides it.
int PRESPsService_postReaderImmediateAppAckSendEvent(PRESPsService *me, const REDAWeakReference *readerWR);
