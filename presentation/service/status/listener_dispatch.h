// Status notification of local writers and readers: which listener takes a status, the delivery of
// every pending status of one endpoint (data available and data on readers among them), of the
// endpoints of one group, and the subscriber's notify-readers operation. The event handlers that
// run them after a listener was installed are declared with the endpoint lifecycle.
//
// A status bit goes to at most one listener, tried in this order: the endpoint's own, the copy of
// its group's listener in the endpoint's record, the service listener. The first level whose mask
// holds the bit decides; a level whose mask holds the bit but that has no listener takes it from
// the levels below and calls nobody. Virtual readers (kinds 0x3C, 0x3D) never reach the service
// listener. The endpoint's status condition is then triggered for the bit, told whether a listener
// took it.
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/status/endpoint_status.h"

struct PRESPsService;
struct PRESPsServiceReaderGroupRW;
struct PRESPsServiceReaderRW;
struct PRESPsServiceWriterGroupRW;
struct PRESPsServiceWriterRW;
struct PRESSequenceOctet;
struct REDAWorker;
struct QEXLogMessage;

// "!unfreeze %s": a record's read-write area could not be given up for a callback.
extern const QEXLogMessage PRESLog_UNFREEZE_FAILURE_s;

// The listener that takes a status bit of the endpoint, or null when none does.
PRESPsReaderListener *PRESPsService_selectReaderListener(PRESPsService *service, const PRESPsServiceReaderRW *rwReader,
                                                         PRESStatusKind statusBit);
PRESPsWriterListener *PRESPsService_selectWriterListener(PRESPsService *service, const PRESPsServiceWriterRW *rwWriter,
                                                         PRESStatusKind statusBit);

// Hands a copy of a counted status to the listener that takes statusBit and triggers the
// endpoint's status condition; 1 when a listener took it. The status is the record's own; its
// change fields are cleared for the call and put back when nobody took it.
int PRESPsService_notifyReaderStatus(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                     PRESStatusKind statusBit, REDAWorker *worker);
int PRESPsService_notifyWriterStatus(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                     PRESStatusKind statusBit, REDAWorker *worker);

// Whether a status of the endpoint waits for a listener: its change fields are not zero (data
// available: the reader's pending mark).
bool PRESPsService_isReaderStatusChanged(const PRESPsServiceReaderRW *rwReader, PRESStatusKind statusBit);
bool PRESPsService_isWriterStatusChanged(const PRESPsServiceWriterRW *rwWriter, PRESStatusKind statusBit);

// A status read: a copy of the endpoint's status of the bit in out, which has the status's size;
// with clear, its change fields then set to 0 and the bit reset in the endpoint's status
// condition. False for a bit that names none of the endpoint's counted statuses.
bool PRESPsService_readReaderStatus(PRESPsServiceReaderRW *rwReader, PRESStatusKind statusBit, void *out, int clear,
                                    REDAWorker *worker);
bool PRESPsService_readWriterStatus(PRESPsServiceWriterRW *rwWriter, PRESStatusKind statusBit, void *out, int clear,
                                    REDAWorker *worker);
// The bits of the endpoint's statuses that changed since they were last read (the reader's data
// available while its pending mark is set); nothing is cleared.
PRESStatusKind PRESPsService_getReaderStatusChange(const PRESPsServiceReaderRW *rwReader);
PRESStatusKind PRESPsService_getWriterStatusChange(const PRESPsServiceWriterRW *rwWriter);

// Data available of the reader, whose pending mark is set: data on readers to the subscriber's level
// (in the reader's record) or the service's, else data available by the selection rule; the
// pending marks of the reader and its subscriber stay set when nobody took it; both status
// conditions triggered. 1 when a listener took it.
int PRESPsService_notifyReaderDataAvailable(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                            REDAWorker *worker);

// Every changed status of the endpoint whose bit is in the mask; 1.
int PRESPsService_onNotifyPsReader(PRESPsService *service, PRESPsServiceReaderRW *rwReader, PRESStatusKind mask,
                                   REDAWorker *worker);
int PRESPsService_onNotifyPsWriter(PRESPsService *service, PRESPsServiceWriterRW *rwWriter, PRESStatusKind mask,
                                   REDAWorker *worker);
// Every status of the mask, changed or not, the reader's data available included (its mark set
// first, as when data arrives): what an explicit listener call of the endpoint delivers.
void PRESPsService_deliverReaderStatuses(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                         PRESStatusKind mask, REDAWorker *worker);
void PRESPsService_deliverWriterStatuses(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                         PRESStatusKind mask, REDAWorker *worker);
// The same for every enabled endpoint of the group; 1 (a walk that cannot go on is logged).
int PRESPsService_onNotifyPsReaderGroup(PRESPsService *service, PRESPsServiceReaderGroupRW *rwGroup,
                                        PRESStatusKind mask, REDAWorker *worker);
int PRESPsService_onNotifyPsWriterGroup(PRESPsService *service, PRESPsServiceWriterGroupRW *rwGroup,
                                        PRESStatusKind mask, REDAWorker *worker);
// Data available to the readers of the subscriber that hold pending data; 1 also when the
// subscriber is gone or not enabled, 0 on a table failure.
int PRESPsService_notifyPsReaders(PRESPsService *service, const REDAWeakReference *subscriberWR, REDAWorker *worker);

// The writer listener's data operations as the service calls them.
typedef void (*PRESPsWriterListener_SampleRemovedFunction)(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                                           const PRESSequenceOctet *cookie, REDAWorker *worker);
typedef void (*PRESPsWriterListener_InstanceReplacedFunction)(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                                              const PRESInstanceHandle *handle, REDAWorker *worker);
typedef void (*PRESPsWriterListener_ApplicationAcknowledgmentFunction)(PRESPsWriterListener *listener,
                                                                       PRESPsWriter *writer, const void *ackInfo,
                                                                       REDAWorker *worker);
