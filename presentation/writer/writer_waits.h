// Waits for acknowledgements: an application thread blocks until what a writer (or every writer
// of a publisher) has written is acknowledged, until one sample is, or until asynchronous
// publishing is done. The thread leaves a wait node on the writer, sleeps on its own semaphore
// with no record open, and is woken by the node's callback when the acknowledgement state
// satisfies it (or when the wake-up is forced).
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "presentation/writer/writer_queue_status.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;
struct PRESPsWriter;
struct PRESPsWriterGroup;
struct PRESOriginalWriterInfo;
struct QEXOsapiSemaphore;
struct REDAWorker;

// Wait types.
constexpr int32_t PRES_PS_WRITER_WAIT_FOR_ACKS = 0;
constexpr int32_t PRES_PS_WRITER_WAIT_FOR_ASYNCH_PUB = 1;

// What a wait node calls when it fires, and the parameter the trigger stores (the service).
struct PRESPsWriterWaitForListener {
  PRESPsServiceWriterAckWaiter_TriggerFunction onUnblock;
  void *param;
};

// What the waiting side copies into its node: for a publisher wait the publisher record's weak
// reference, and always the waiting thread's semaphore.
struct PRESPsWriterWaitForStorage {
  REDAWeakReference groupWR;
  QEXOsapiSemaphore *sem;
};

// One element of a writer's "WaitForAcknowledgement BufferPool": the trigger's part first.
struct PRESPsWriterWaitNode {
  PRESPsServiceWriterAckWaiter waiter;  // trigger = &listener, data = &storage
  PRESPsWriterWaitNode *self;
  PRESPsWriterWaitForStorage storage;
  PRESPsWriterWaitForListener listener;
  int32_t pendingCount;
};

// The publisher wait node (PRESPsWriterGroupWaitNode) is declared with the service record.

// Writer waits; `timeout` is infinite when its seconds are 0x7FFFFFFF. `identity` may be null.
int32_t PRESPsWriter_waitFor(PRESPsWriter *self, int32_t waitType, const PRESOriginalWriterInfo *identity,
                             const QEXNtpTime *timeout, REDAWorker *worker);
int32_t PRESPsWriter_waitForAcknowledgements(PRESPsWriter *self, const QEXNtpTime *timeout, REDAWorker *worker);
int32_t PRESPsWriter_waitForAsynchronousPublishing(PRESPsWriter *self, const QEXNtpTime *timeout, REDAWorker *worker);
int32_t PRESPsWriter_waitForSampleAcknowledgement(PRESPsWriter *self, const PRESOriginalWriterInfo *identity,
                                                  const QEXNtpTime *timeout, REDAWorker *worker);

// Publisher waits.
int32_t PRESPsWriterGroup_waitFor(PRESPsWriterGroup *writerGroup, int32_t waitType, const QEXNtpTime *timeout,
                                  REDAWorker *worker);
int32_t PRESPsWriterGroup_waitForAcknowledgements(PRESPsWriterGroup *writerGroup, const QEXNtpTime *timeout,
                                                  REDAWorker *worker);
int32_t PRESPsWriterGroup_waitForAsynchronousPublishing(PRESPsWriterGroup *writerGroup, const QEXNtpTime *timeout,
                                                        REDAWorker *worker);

// Wait-node management (the writer record is open).
int32_t PRESPsWriter_registerWaitForAckCallback(PRESPsServiceWriterRW *writerRecord, PRESPsService *service,
                                                const PRESPsWriterWaitForListener *listener,
                                                const PRESPsWriterWaitForStorage *storage,
                                                const PRESOriginalWriterInfo *identity, int32_t *pendingSampleCount);
int32_t PRESPsWriter_unregisterWaitForAckCallback(int32_t *semSignaled, PRESPsServiceWriterRW *writerRecord,
                                                  const PRESPsWriterWaitForStorage *storage);

// Node callbacks, of the trigger's form: `listener` is the node's listener, `storage` its storage.
void PRESPsWriter_waitForUnblock(PRESPsServiceWriterAckWaiter *waitNode, void *listener, void *storage, void *unused,
                                 REDAWorker *worker);
void PRESPsWriterGroup_waitForUnblock(PRESPsServiceWriterAckWaiter *waitNode, void *listener, void *storage,
                                      void *unused, REDAWorker *worker);

// Wakes the waits on writer `self` that match `identity` (null or unknown: the waits for all
// samples) without their condition.
int32_t PRESPsService_forceWaitForAcknowledgementsTrigger(PRESPsWriter *self, const PRESOriginalWriterInfo *identity,
                                                          REDAWorker *worker);

// Queries.
int32_t PRESWriter_getSessionSampleCount(PRESPsWriter *self, int32_t *count, int32_t sessionId, REDAWorker *worker);
int32_t PRESWriter_isSampleAppAck(PRESPsWriter *self, int32_t *isAppAck, const PRESOriginalWriterInfo *identity,
                                  REDAWorker *worker);
int PRESPsWriter_getUnackedData(PRESPsWriter *writer, int32_t *failReason, int32_t *count, REDAWorker *worker);
