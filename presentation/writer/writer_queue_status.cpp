// A writer's reliable queue: scaled watermarks, queue events, completions, keep durations and the
// acknowledgement waiters.
#include "presentation/writer/writer_queue_status.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "containers/worker.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/events/service_events.h"
#include "presentation/writer/writer_record.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int32_t UNLIMITED_QUEUE_SIZE = PRES_PS_WRITER_UNLIMITED_QUEUE_SIZE;

void raise(PRESReliableQueueEventCount *event) {
  ++event->totalCount;
  ++event->totalCountChange;
}

}  // namespace

// Asks the driver for both counts in one call: counts[0] covers the whole history, counts[1] is
// the largest count of a single session. The queue status check and the acknowledgement waiters
// take the pair in this order.
void PRESPsService_getWriterNonReclaimableCounts(PRESPsServiceWriterRW *rwWriter, int32_t counts[2]) {
  int32_t sessions[2] = {PRES_WRITER_SESSION_ID_HISTORY, PRES_WRITER_SESSION_ID_MAX_ACROSS_SESSIONS};
  // Preset so that both counts are defined whatever the driver writes.
  counts[0] = 0;
  counts[1] = 0;
  PRESWriterHistoryDriver_getNonReclaimableCount(rwWriter->_whDriver, counts, 2, sessions);
}

// Scales settings given for the full queue size q down to the current send window w. The two
// watermark outputs must be both given or both null; the heartbeat output is optional on its own.
void PRESPsService_updateReliabilityParameter(PRESPsServiceWriterRW *rwWriter, int32_t *scaledHighWatermark_out,
                                              int32_t *scaledLowWatermark_out, int32_t *heartbeatsPerMaxSamples_out) {
  const char *const METHOD = "PRESPsService_updateReliabilityParameter";
  PRES_precondition(SUB, METHOD,
                    (scaledHighWatermark_out == nullptr && scaledLowWatermark_out != nullptr) ||
                        (scaledHighWatermark_out != nullptr && scaledLowWatermark_out == nullptr),
                    "(scaledHighWatermark_out == (0) && scaledLowWatermark_out != (0)) || "
                    "(scaledHighWatermark_out != (0) && scaledLowWatermark_out == (0))",
                    return);
  const PRESPsReliableWriterProtocol &protocol = rwWriter->_reliableWriter;
  // With batching the queue is counted in batches rather than samples. The arithmetic is in 64
  // bits because the products below can exceed 32 bits before they are divided.
  int64_t q = rwWriter->_batch.enable ? rwWriter->_writerResourceLimits.maxBatches : rwWriter->_resourceLimits.maxSamples;
  // The queue cannot usefully be larger than the largest window, and -1 means no limit on either
  // side. An unlimited queue with a maximum window of 256 becomes 256; a queue of 100 with the
  // same maximum stays 100.
  if (protocol.maxSendWindowSize != -1 && (q == -1 || q > protocol.maxSendWindowSize)) q = protocol.maxSendWindowSize;
  // The divisions and scaling below need a finite number, not the -1 marker.
  if (q == -1) q = UNLIMITED_QUEUE_SIZE;
  const int64_t w = rwWriter->_currentSendWindowSize;
  if (heartbeatsPerMaxSamples_out != nullptr) {
    // The result is the number of samples between heartbeats. A queue of 1000 with 10 heartbeats
    // gives 100, and a window of 100 scales that to 100 * 100 / 1000 = 10. Integer division gives
    // 0 when more heartbeats are asked for than the queue has places.
    int64_t result = protocol.heartbeatsPerMaxSamples == 0 ? 0 : q / protocol.heartbeatsPerMaxSamples;
    if (w > 0 && w != q && q != 0) result = result * w / q;
    *heartbeatsPerMaxSamples_out = static_cast<int32_t>(result);
  }
  if (scaledHighWatermark_out == nullptr) return;
  int64_t high = protocol.highWatermark;
  int64_t low = protocol.lowWatermark;
  // A negative window leaves the watermarks as configured. Otherwise they shrink in proportion:
  // with a queue of 1000 and a window of 100, watermarks of 50 and 10 become 5 and 1.
  if (q != w) {
    const int64_t b = w < 0 ? q : w;
    if (b != q && q != 0) {
      high = b * protocol.highWatermark / q;
      low = b * protocol.lowWatermark / q;
    }
  }
  // Rounding can make both marks equal: with the same queue and window, 5 and 1 both scale to 0.
  // The high mark is moved to 1 so that the two crossings stay distinct.
  if (high == low) ++high;
  *scaledHighWatermark_out = static_cast<int32_t>(high);
  *scaledLowWatermark_out = static_cast<int32_t>(low);
}

// True only when nothing bounds the writer: no current window, no maximum window and an unlimited
// queue, counted in batches when batching is on. Heartbeat pacing then falls back to the default
// window.
bool PRESPsService_isPacedByDefaultSendWindow(const PRESPsServiceWriterRW *rwWriter) {
  if (rwWriter->_currentSendWindowSize > 0 || rwWriter->_reliableWriter.maxSendWindowSize > 0) return false;
  const int32_t queue = rwWriter->_batch.enable ? rwWriter->_writerResourceLimits.maxBatches
                                                : rwWriter->_resourceLimits.maxSamples;
  if (queue != -1) return false;
  // The built-in writers (discovery's, the service channels') and the anonymous ones keep their
  // own traffic.
  return !PRESEntity_isBuiltinKind(rwWriter->endpoint._parent.parent.guid.objectId) &&
         (rwWriter->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON) == 0;
}

// Only ever lowers a positive samplesPerHeartbeat, so that a window's worth of samples asks for
// acknowledgement several times instead of filling up first.
int32_t PRESPsService_paceHeartbeatsBySendWindow(const PRESPsServiceWriterRW *rwWriter, int32_t samplesPerHeartbeat) {
  // Zero or less is not a sample interval, so it passes through unchanged.
  if (samplesPerHeartbeat <= 0) return samplesPerHeartbeat;
  // The window in force decides; the configured maximum stands in only while no positive window is
  // set.
  int32_t window = rwWriter->_currentSendWindowSize > 0 ? rwWriter->_currentSendWindowSize
                                                         : rwWriter->_reliableWriter.maxSendWindowSize;
  if (window <= 0) {
    if (!PRESPsService_isPacedByDefaultSendWindow(rwWriter)) return samplesPerHeartbeat;
    // Neither a window nor a limit: its queue counts as the unlimited size, which would ask for
    // an acknowledgement once in millions of samples and keep every sample it wrote until a
    // periodic heartbeat. It is paced as a writer of the default window is, its
    // heartbeats_per_max_samples taken per window where that asks for more.
    window = PRES_PS_WRITER_DEFAULT_SEND_WINDOW_SIZE;
    const int32_t perQueue = rwWriter->_reliableWriter.heartbeatsPerMaxSamples;
    // The bound on perQueue keeps the quotient at least 1. For a window of 40, a setting of 8
    // allows at most 5 samples per heartbeat, while a setting of 50 would divide to 0 and is
    // ignored.
    if (perQueue > 0 && perQueue <= window) samplesPerHeartbeat = std::min(samplesPerHeartbeat, window / perQueue);
  }
  // A window smaller than the divisor would divide to 0, so the floor asks for a heartbeat with
  // each sample.
  const int32_t paced = std::max(1, window / PRES_HEARTBEATS_PER_SEND_WINDOW);
  return std::min(samplesPerHeartbeat, paced);
}

namespace {

// The argument of a postponed post, copied as raw bytes into the worker's storage. The method name
// is kept as a pointer, so callers must pass a string that outlives the deferral, such as a
// literal.
struct DeferredQueueStatusEvent {
  PRESPsServiceReliableQueueEventStorage event;
  const char *method;
};
// Both asserts protect the byte copy: the struct must fit the worker's argument slot and must
// survive memcpy.
static_assert(sizeof(DeferredQueueStatusEvent) <= REDA_WORKER_DEFERRED_ARGUMENT_SIZE);
static_assert(std::is_trivially_copyable_v<DeferredQueueStatusEvent>);

int postQueueStatusEventNow(PRESPsService *service, const PRESPsServiceReliableQueueEventStorage &event,
                            const char *method) {
  static constexpr QEXNtpTime TIME_ZERO = {0, 0};
  QEXEventGenerator *generator = service->_facade->eventGenerator;
  const QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
  if (!generator->postEvent(generator, &TIME_ZERO, &TIME_ZERO,
                            &service->eventListeners.writerCallReliableQueueStatus.base, &storage,
                            PRES_RELIABLE_QUEUE_EVENT_COMPARE_LENGTH)) {
    PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "event");
    return 0;
  }
  return 1;
}

// Runs later, when the worker is outside its areas. No caller is left to take the result, so it is
// dropped; a failed post has already been logged.
void postDeferredQueueStatusEvent(void *context, const void *argument) {
  DeferredQueueStatusEvent d;
  // Copied out rather than cast, because the argument is plain storage with no promise of this
  // struct's alignment.
  std::memcpy(&d, argument, sizeof d);
  postQueueStatusEventNow(static_cast<PRESPsService *>(context), d.event, d.method);
}

}  // namespace

// The event carries the writer's self reference instead of the record pointer, so a postponed post
// does not touch the record. A return of 1 means posted or accepted for later; 0 means that an
// immediate post failed.
int PRESPsService_postReliableQueueStatusEvent(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                               int32_t argument, const char *method, REDAWorker *worker) {
  const DeferredQueueStatusEvent d{PRESPsServiceReliableQueueEventStorage{rwWriter->endpoint.selfReference, argument},
                                   method};
  // Non-zero means that the worker has taken the event; otherwise it is posted here, before
  // returning.
  if (REDAWorker_deferUntilOutsideAreas(worker, &postDeferredQueueStatusEvent, service, &d, sizeof d)) return 1;
  return postQueueStatusEventNow(service, d.event, method);
}

// Detects crossings, not levels, so the caller must read the counts before and after its change to
// the history and pass both pairs. The plain counts drive the full and empty events, the
// per-session maximum drives the watermarks. Several counters may go up in one call, but at most
// one event is posted.
void PRESPsService_checkReliableQueueStatus(PRESPsService *service, PRESPsServiceWriterRW *rwWriter, int32_t oldCount,
                                            int32_t newCount, int32_t oldMaxCount, int32_t newMaxCount,
                                            REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_checkReliableQueueStatus";
  PRES_precondition(SUB, METHOD, service == nullptr || rwWriter == nullptr || !rwWriter->_isReliable,
                    "service == ((void *)0) || rwWriter == ((void *)0) || !rwWriter->_isReliable", return);
  PRESPublicationReliableQueueStatus &status = rwWriter->statuses.publicationReliableQueue;
  rwWriter->_unacknowledgedSampleCount = newCount;
  int32_t event = PRES_RELIABLE_QUEUE_EVENT_NONE;
  bool full;
  if (rwWriter->_batch.enable) {
    // With batching, full is the change of the history's full flag from 0 to 1, because the count
    // is not compared with the window then.
    full = rwWriter->_historyFull == 1 && rwWriter->_previousHistoryFull == 0;
  } else {
    // With a window of 32, going from 31 to 32 raises the event, while staying at 32 or falling
    // back to it does not. A negative window never equals a count.
    full = newCount > oldCount && newCount == rwWriter->_currentSendWindowSize;
  }
  if (full) {
    raise(&status.events[PRES_RELIABLE_QUEUE_EVENT_FULL]);
    event = PRES_RELIABLE_QUEUE_EVENT_FULL;
  } else if (newCount < oldCount && newCount == 0) {
    // Raised only on the fall to zero, so a queue that was already empty does not report again.
    raise(&status.events[PRES_RELIABLE_QUEUE_EVENT_EMPTY]);
    event = PRES_RELIABLE_QUEUE_EVENT_EMPTY;
  }
  const int32_t high = rwWriter->_reliableWriter.highWatermark;
  const int32_t low = rwWriter->_reliableWriter.lowWatermark;
  // With marks of 10 and 2, a move from 9 to 10 raises the high event and 10 to 11 is silent; 3 to
  // 2 raises the low event and 2 to 1 is silent. Between the marks the state keeps the last
  // crossing.
  if (newMaxCount > oldMaxCount && newMaxCount >= high && oldMaxCount < high) {
    rwWriter->_watermarkState = PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK;
    raise(&status.events[PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK]);
    // A full queue often crosses the high watermark in the same step. Both counters are raised,
    // but the full event remains the one reported.
    if (event == PRES_RELIABLE_QUEUE_EVENT_NONE) event = PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK;
  } else if (newMaxCount < oldMaxCount && newMaxCount <= low && oldMaxCount > low) {
    rwWriter->_watermarkState = PRES_RELIABLE_QUEUE_ARGUMENT_LOW_WATERMARK;
    raise(&status.events[PRES_RELIABLE_QUEUE_EVENT_LOW_WATERMARK]);
    if (event == PRES_RELIABLE_QUEUE_EVENT_NONE) event = PRES_RELIABLE_QUEUE_EVENT_LOW_WATERMARK;
  }
  status.unacknowledgedSampleCount = newCount;
  if (newCount > status.unacknowledgedSampleCountPeak) status.unacknowledgedSampleCountPeak = newCount;
  // The current count and the peak are brought up to date before this return, so the status stays
  // correct when no event occurs.
  if (event == PRES_RELIABLE_QUEUE_EVENT_NONE) return;
  status.currentEventKind = event;
  // The argument is the last watermark crossed, even when the event itself is full or empty.
  PRESPsService_postReliableQueueStatusEvent(service, rwWriter, rwWriter->_watermarkState, METHOD, worker);
}

// Marks asynchronous publication as complete in each listed session, for completedSn alone or with
// all samples before it, then lets the waiters look at the new counts. The waiters come last
// because completion can make samples reclaimable.
int PRESPsService_beAsynchPubCompleted(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                       const REDASequenceNumber *completedSn, int32_t andPrior, int32_t sessionCount,
                                       const int32_t *sessionIds, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_beAsynchPubCompleted";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || rwWriter == nullptr || completedSn == nullptr || worker == nullptr,
                    "service == ((void *)0) || rwWriter == ((void *)0) || completedSn == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  int ok = 1;
  for (int32_t i = 0; i < sessionCount; ++i) {
    const int r = andPrior ? PRESWriterHistoryDriver_completeBeAsynchPubAndPrior(rwWriter->_whDriver, completedSn,
                                                                                sessionIds[i], nullptr, worker)
                           : PRESWriterHistoryDriver_completeBeAsynchPub(rwWriter->_whDriver, completedSn,
                                                                         sessionIds[i], nullptr, worker);
    // The driver's result is reduced to 0 or 1 first, since a bitwise and with another non-zero
    // value such as 2 would read as failure. One failed session makes the total 0, but the
    // remaining sessions are still processed.
    ok &= r != 0 ? 1 : 0;
  }
  int32_t counts[2];
  PRESPsService_getWriterNonReclaimableCounts(rwWriter, counts);
  // Done even after a failure, because other sessions may have completed and satisfied a waiter.
  PRESPsService_waitForAcknowledgementsTrigger(rwWriter, service, counts[0], counts[1], worker);
  return ok;
}

// The variant for a caller that holds the sample and one session. It returns the driver's result
// unchanged and, like the variant by sequence number, checks the waiters whatever that result is.
int PRESPsService_beAsynchPubCompletedBySample(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                               ZOVA_WriterHistory_Sample *completedSample, int32_t sessionId,
                                               REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_beAsynchPubCompletedBySample";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || rwWriter == nullptr || completedSample == nullptr || worker == nullptr,
                    "service == ((void *)0) || rwWriter == ((void *)0) || completedSample == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  const int r =
      PRESWriterHistoryDriver_completeBeAsynchPubBySample(rwWriter->_whDriver, completedSample, sessionId, nullptr, worker);
  int32_t counts[2];
  PRESPsService_getWriterNonReclaimableCounts(rwWriter, counts);
  PRESPsService_waitForAcknowledgementsTrigger(rwWriter, service, counts[0], counts[1], worker);
  return r;
}

// Lets the driver treat samples whose keep duration has passed at expTime as no longer held back,
// then reports the effect. The state is read before and after the driver call, and the differences
// decide which events and waiters fire.
int PRESPsService_checkSampleKeepDuration(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                          REDASequenceNumber *firstNonElapsedSn, QEXNtpTime *firstNonElapsedTimestamp,
                                          const QEXNtpTime *expTime, int32_t sessionCount, const int32_t *sessionIds,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_checkSampleKeepDuration";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || rwWriter == nullptr || expTime == nullptr || firstNonElapsedSn == nullptr ||
                        worker == nullptr || !rwWriter->_isReliable,
                    "service == ((void *)0) || rwWriter == ((void *)0) || expTime == ((void *)0) || "
                    "firstNonElapsedSn == ((void *)0) || worker == ((void *)0) || !rwWriter->_isReliable",
                    return 0);
  // This snapshot and the old counts must be taken before the driver call; afterwards no change
  // could be seen.
  REDASequenceNumber oldFirst{};
  PRESWriterHistoryDriver_getFirstNonReclaimableSn(rwWriter->_whDriver, &oldFirst, nullptr, sessionCount, sessionIds,
                                                   worker);
  int32_t oldCounts[2];
  PRESPsService_getWriterNonReclaimableCounts(rwWriter, oldCounts);
  const int r = PRESWriterHistoryDriver_assertAckDelayElapsed(rwWriter->_whDriver, firstNonElapsedSn,
                                                              firstNonElapsedTimestamp, expTime, sessionCount,
                                                              sessionIds, worker);
  REDASequenceNumber newFirst{};
  PRESWriterHistoryDriver_getFirstNonReclaimableSn(rwWriter->_whDriver, &newFirst, nullptr, sessionCount, sessionIds,
                                                   worker);
  int32_t newCounts[2];
  PRESPsService_getWriterNonReclaimableCounts(rwWriter, newCounts);
  PRESPsService_checkReliableQueueStatus(service, rwWriter, oldCounts[0], newCounts[0], oldCounts[1], newCounts[1],
                                         worker);
  // Waiters are examined only if the oldest sample still held has moved forward. A move from 5 to
  // 8 triggers the walk; staying at 5 skips it.
  if (REDASequenceNumber_compare(newFirst, oldFirst) > 0) {
    PRESPsService_waitForAcknowledgementsTrigger(rwWriter, service, newCounts[0], newCounts[1], worker);
  }
  return r;
}

// Triggers each waiter whose condition now holds. Waiters stay on the list, so one that is still
// there at the next call can be triggered again. The result is a return code, not a 0 or 1 success
// flag.
int32_t PRESPsService_waitForAcknowledgementsTrigger(PRESPsServiceWriterRW *rwWriter, PRESPsService *service,
                                                     int32_t nonReclaimableCount, int32_t maxSessionNonReclaimableCount,
                                                     REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_waitForAcknowledgementsTrigger";
  // The next node is read after the trigger function has run, so that function must not unlink or
  // free its waiter.
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&rwWriter->_ackWaiterList); node != nullptr;
       node = node->next) {
    // The cast relies on the list node lying at the very start of the waiter.
    auto *waiter = reinterpret_cast<PRESPsServiceWriterAckWaiter *>(node);
    bool satisfied;
    // A known identity takes precedence over the mode: such a waiter wants the application
    // acknowledgement of that one sample, not an empty queue.
    if (!PRESOriginalWriterInfo_isUnknown(&waiter->identity)) {
      int32_t failReason = 0;
      int32_t acknowledged = 0;
      if (!PRESWriterHistoryDriver_isSampleAppAck(rwWriter->_whDriver, &failReason, &acknowledged, &waiter->identity)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "isSampleAppAck");
        // Ends the walk, so waiters further down the list are not examined in this pass.
        return PRES_RETCODE_ERROR;
      }
      satisfied = acknowledged != 0;
    } else if (waiter->mode == 0) {
      // Mode 0 needs the whole history acknowledged, and mode 2 needs the largest per-session
      // count to be zero.
      satisfied = nonReclaimableCount == 0;
    } else if (waiter->mode == 2) {
      satisfied = maxSessionNonReclaimableCount == 0;
    } else {
      // The remaining modes wait for application acknowledgements. The caller's two counts do not
      // cover these, so the driver is asked again for each such waiter.
      int32_t sessions[1] = {-3};
      int32_t count = 0;
      PRESWriterHistoryDriver_getAppAckNonReclaimableCount(rwWriter->_whDriver, &count, 1, sessions);
      satisfied = count == 0;
    }
    if (!satisfied) continue;
    // Set before the trigger so that the function can reach the service through its waiter.
    waiter->service = service;
    if (waiter->triggerFunction != nullptr) waiter->triggerFunction(waiter, waiter->trigger, waiter->data, nullptr, worker);
  }
  return PRES_RETCODE_OK;
}
