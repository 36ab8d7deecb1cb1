// A writer's reliable queue as the service keeps it: the watermarks scaled to the current send
// window and the heartbeat rate per queue size, the counting of reliable-queue events (queue
// empty or full, low or high watermark reached) with the one pending status event per writer that
// reports them, the completion of best-effort asynchronous publication, the keep-duration check of
// writers without positive acknowledgements, and the wake-up of the threads waiting for
// acknowledgements.
//
// Every operation here runs with the writer's record held by its caller.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "presentation/values/value_types.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;
struct REDAWorker;
struct ZOVA_WriterHistory_Sample;

// The storage of the reliable-queue status event: the writer's record, then what was reached.
// Pending events of one writer are compared over the weak reference only, so a later post replaces
// the pending one.
constexpr int32_t PRES_RELIABLE_QUEUE_ARGUMENT_LOW_WATERMARK = 1;
constexpr int32_t PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK = 2;
struct PRESPsServiceReliableQueueEventStorage {
  REDAWeakReference writerWR;
  int32_t argument;  // PRES_RELIABLE_QUEUE_ARGUMENT_*
};
constexpr int32_t PRES_RELIABLE_QUEUE_EVENT_COMPARE_LENGTH = static_cast<int32_t>(sizeof(REDAWeakReference));

// The count selectors of the history: its own session, and the largest count over the sessions.
constexpr int32_t PRES_WRITER_SESSION_ID_HISTORY = -1;
constexpr int32_t PRES_WRITER_SESSION_ID_MAX_ACROSS_SESSIONS = -2;
// The non-reclaimable counts {history, largest over the sessions} of the writer's history.
void PRESPsService_getWriterNonReclaimableCounts(PRESPsServiceWriterRW *rwWriter, int32_t counts[2]);

// The watermarks scaled to the writer's current send window (both outputs or neither) and the
// heartbeats per queue size (may be null).
void PRESPsService_updateReliabilityParameter(PRESPsServiceWriterRW *rwWriter, int32_t *scaledHighWatermark_out,
                                              int32_t *scaledLowWatermark_out, int32_t *heartbeatsPerMaxSamples_out);

// The samples per piggybacked heartbeat that the writer's queue gives (samplesPerHeartbeat; 0 for
// none), paced by its send window: at least PRES_HEARTBEATS_PER_SEND_WINDOW heartbeats in a window
// (one sample in eight of a window of 128), so that the readers' answers free the window long
// before it fills whatever the history holds. A writer with neither a send window nor a limit on
// its queue (samples, or batches when it batches) is paced by the default send window, its
// heartbeats per max samples counted per window where they ask for more; the built-in and the
// anonymous writers without a window are not paced.
constexpr int32_t PRES_HEARTBEATS_PER_SEND_WINDOW = 16;
// Whether the writer is one that the default send window paces.
bool PRESPsService_isPacedByDefaultSendWindow(const PRESPsServiceWriterRW *rwWriter);
int32_t PRESPsService_paceHeartbeatsBySendWindow(const PRESPsServiceWriterRW *rwWriter, int32_t samplesPerHeartbeat);

// Counts the events a change of a reliable writer's non-reclaimable counts makes and posts the
// status event when one was reached (a pending one of the writer is replaced).
void PRESPsService_checkReliableQueueStatus(PRESPsService *service, PRESPsServiceWriterRW *rwWriter, int32_t oldCount,
                                            int32_t newCount, int32_t oldMaxCount, int32_t newMaxCount,
                                            REDAWorker *worker);
// Posts the reliable-queue status event of the writer with the argument; 0 after "!add event".
// With a worker that holds exclusive areas the post waits until it has left them all, so that the
// event thread it wakes finds the writer's records free (on one CPU it would otherwise take the
// CPU, wait on the area the writer still holds and hand it back); at once without a worker.
int PRESPsService_postReliableQueueStatusEvent(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                               int32_t argument, const char *method, REDAWorker *worker);

// Best-effort asynchronous publication sent completedSn (and every earlier sample with andPrior)
// in the sessions; the waiters are woken. 1 when every completion succeeded.
int PRESPsService_beAsynchPubCompleted(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                       const REDASequenceNumber *completedSn, int32_t andPrior, int32_t sessionCount,
                                       const int32_t *sessionIds, REDAWorker *worker);
int PRESPsService_beAsynchPubCompletedBySample(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                               ZOVA_WriterHistory_Sample *completedSample, int32_t sessionId,
                                               REDAWorker *worker);
// Samples kept past their keep duration by expTime become reclaimable; the first not yet elapsed
// is reported. The driver's result.
int PRESPsService_checkSampleKeepDuration(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                          REDASequenceNumber *firstNonElapsedSn, QEXNtpTime *firstNonElapsedTimestamp,
                                          const QEXNtpTime *expTime, int32_t sessionCount, const int32_t *sessionIds,
                                          REDAWorker *worker);

// A thread waiting for acknowledgements of a writer: its mode (0 every sample acknowledged, 1
// application acknowledgements, 2 every session's samples acknowledged), the sample it waits for
// (an unknown sequence number: the whole queue), and what wakes it. The waiting side puts it on
// the writer's list and takes it off again.
struct PRESPsServiceWriterAckWaiter;
typedef void (*PRESPsServiceWriterAckWaiter_TriggerFunction)(PRESPsServiceWriterAckWaiter *waiter, void *trigger,
                                                             void *data, void *unused, REDAWorker *worker);
struct PRESPsServiceWriterAckWaiter {
  REDAInlineListNode node;  // first: the writer's list holds the waiter through it
  int32_t mode;
  PRESOriginalWriterInfo identity;
  PRESPsServiceWriterAckWaiter_TriggerFunction triggerFunction;
  void *trigger;
  void *data;
  PRESPsService *service;  // set before the trigger is called
};
// Fires every waiter whose condition holds; PRES_RETCODE_OK, or PRES_RETCODE_ERROR when the
// history could not say whether a sample is acknowledged (the later waiters are not visited).
int32_t PRESPsService_waitForAcknowledgementsTrigger(PRESPsServiceWriterRW *rwWriter, PRESPsService *service,
                                                     int32_t nonReclaimableCount, int32_t maxSessionNonReclaimableCount,
                                                     REDAWorker *worker);
