// The deadline checks of local writers and readers with a finite deadline period, on the
// participant's event thread: each endpoint has one chain of events, started (and restarted) by
// the lease bookkeeping's PRESPsService_updateDeadline; every firing asks the writer's history,
// the reader queue or the keyed collator which instances missed their deadline, reports them as
// offered (writer) or requested (reader) deadline missed, and fires again at the earliest next
// deadline. A chain ends when its epoch is superseded, the period became infinite or the
// endpoint is gone.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "presentation/service/status/endpoint_status.h"

struct PRESPsReaderQueue;
struct PRESPsService;
struct PRESPsServiceReaderRW;
struct PRESPsServiceWriterRW;
struct REDACursor;
struct REDAWorker;

// A deadline event's storage: the endpoint's record and the deadline epoch it was posted in.
struct PRESPsServiceDeadlineEventStorage {
  REDAWeakReference endpointWR;
  uint32_t epoch;
};

int32_t PRESPsService_onWriterDeadlineEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                            QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                            const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                            REDAWorker *worker);
int32_t PRESPsService_onReaderDeadlineEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                            QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                            const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                            REDAWorker *worker);

// The instances of the writer's history or the reader's store that missed their deadline at now:
// their count, the handle of the last one and (nextDeadline, infinite when there is none) the
// earliest next deadline. An unkeyed reader with withWritersOnly and no matched writer is not
// checked. The writer's check is 0 when its history cannot tell.
int PRESPsService_checkWriterDeadline(PRESPsServiceWriterRW *rwWriter, int32_t *missedCount,
                                      PRESInstanceHandle *lastHandle, QEXNtpTime *nextDeadline, const QEXNtpTime *now);
void PRESPsService_checkReaderDeadline(PRESPsServiceReaderRW *rwReader, bool withWritersOnly, int32_t *missedCount,
                                       PRESInstanceHandle *lastHandle, QEXNtpTime *nextDeadline,
                                       const QEXNtpTime *now);
// missedCount more missed deadlines in the endpoint's status, the last one's handle kept, offered
// to the endpoint's listeners (the record open and given up for the call).
void PRESPsService_reportWriterDeadlineMissed(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                              int32_t missedCount, const PRESInstanceHandle &lastHandle,
                                              REDAWorker *worker);
void PRESPsService_reportReaderDeadlineMissed(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                              int32_t missedCount, const PRESInstanceHandle &lastHandle,
                                              REDAWorker *worker);

// The writer's batching sends its open batch (the writer's batching provides it): 0 on failure
// with failReason set, 0x020D100A when it timed out.
int PRESPsWriter_flushBatchWithCursor(int *failReason, PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                      REDACursor *writerCursor, int mayBlock, int disarmEvent,
                                      const QEXNtpTime *sendTime, REDAWorker *worker);
