// What the reliable writer service tells the service about acknowledgements: the first
// unacknowledged sequence number moved, application acknowledgements arrived, the keep duration of
// writers without positive acknowledgements changed or elapsed, the send window was resized, the
// queue's first numbers moved. Each reaches the writer's record through the writer storage the
// protocol hands back, and brings the writer history, the reliable-queue status and the waiting
// threads in line. Also the wake-up of a writer blocked on a full history.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "presentation/driver/writer_history_driver.h"
#include "protocol/writer_listener_records.h"
#include "rtps/guid.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;
struct MIGRtpsAppAck;
struct REDAWorker;

// The storage a protocol writer keeps per writer session: the weak reference of the writer's
// record, then the session id, laid into the protocol's writer information.
struct PRESPsServiceWriterStorage {
  REDAWeakReference writerWR;
  int32_t sessionId;
};
static_assert(sizeof(REDAWeakReference) + sizeof(int32_t) <= sizeof(COMMENDWriterInfo),
              "the writer storage fits the protocol's writer information");
COMMENDWriterInfo PRESPsServiceWriterStorage_toWriterInfo(const PRESPsServiceWriterStorage *storage);
PRESPsServiceWriterStorage PRESPsServiceWriterStorage_fromWriterInfo(const COMMENDWriterInfo *writerInfo);

// Fills the writer sample listener's acknowledgement and completion slots (2, 3, 4, 5, 9, 10, 11)
// with the service as its data, and the unblock-writer listener.
void PRESPsService_initWriterAckCallbacks(PRESPsService *service);

int PRESPsService_writerSampleListenerOnFirstUnackedSnChange(COMMENDWriterSampleListener *listener,
                                                             REDASequenceNumber *firstUnackedVirtualSn,
                                                             const COMMENDWriterInfo *storage,
                                                             const MIGRtpsGuid *remoteReaderGuid, int32_t readerOnly,
                                                             const REDASequenceNumber *firstUnackedSn,
                                                             REDAWorker *worker);
int PRESPsService_writerSampleListenerOnFirstNonElapsedSnUpdate(COMMENDWriterSampleListener *listener,
                                                                const COMMENDWriterInfo *storage,
                                                                REDASequenceNumber *firstNonElapsedSn,
                                                                QEXNtpTime *firstNonElapsedTimestamp,
                                                                const QEXNtpTime *keepDuration, const QEXNtpTime *now,
                                                                REDAWorker *worker);
int PRESPsService_writerSampleListenerOnKeepDurationChange(COMMENDWriterSampleListener *listener,
                                                           const COMMENDWriterInfo *storage, const QEXNtpTime *ackDelay,
                                                           const QEXNtpTime *now, REDAWorker *worker);
int PRESPsService_writerSampleListenerOnSendWindowChange(COMMENDWriterSampleListener *listener,
                                                         const COMMENDWriterInfo *storage, int32_t *samplesPerHeartbeat,
                                                         int32_t sendWindowSize, REDAWorker *worker);
int PRESPsService_writerSampleListenerOnQueueUpdate(COMMENDWriterSampleListener *listener, REDASequenceNumber *firstSn,
                                                    REDASequenceNumber *firstVirtualSn,
                                                    const COMMENDWriterInfo *storage, REDAWorker *worker);
int PRESPsService_writerSampleListenerOnAppAck(COMMENDWriterSampleListener *listener, const COMMENDWriterInfo *storage,
                                               const MIGRtpsAppAck *appAckIn, const MIGRtpsGuid *remoteReaderGuid,
                                               const MIGRtpsGuid *remoteReader, const QEXNtpTime *now,
                                               REDAWorker *worker);

// The best-effort writer's asynchronous publication sent completedSn (and every earlier sample with
// completePrior): the claim is given up, then the completion re-enters the writer's record.
int PRESPsService_writerSampleListenerOnBeAsynchPubCompleted(COMMENDWriterSampleListener *listener,
                                                             const COMMENDWriterInfo *storage,
                                                             const REDASequenceNumber *completedSn,
                                                             int32_t completePrior, REDAWorker *worker);

// Applies a move of the first unacknowledged sequence number to the writer's history; for a
// reliable writer also the queue status and the waiters. The driver's result.
int PRESPsService_firstUnackedSnChanged(PRESPsService *service, REDASequenceNumber *firstUnackedVirtualSn,
                                        PRESPsServiceWriterRW *rwWriter, const REDASequenceNumber *firstUnackedSn,
                                        int32_t sessionId, const MIGRtpsGuid *remoteReaderGuid, int32_t readerOnly,
                                        REDAWorker *worker);

// The samples between piggybacked heartbeats for a window of sendWindowSize (0 or less:
// unlimited) and the writer's heartbeats per queue size.
int32_t PRESPsService_getSamplesPerHeartbeat(const PRESPsServiceWriterRW *rwWriter, int32_t sendWindowSize);
// The keep-duration pacing of the writer from a keep duration: the period (keep duration / N, in
// 64 bits; infinite stays infinite) and the threshold N - N/4, N the queue size.
void PRESPsService_updateKeepDurationPacing(PRESPsServiceWriterRW *rwWriter, const QEXNtpTime *keepDuration);

// The unblock request of a writer blocked on a full history: gives the semaphore of the
// "pres semaphore" record that storage (its weak reference) names.
void PRESService_unblockWriter(PRESWriterHistoryDriverUnblockListener *listener, const void *storage,
                               REDAWorker *worker);
// The listener the blocking side registers its unblock requests with.
PRESWriterHistoryDriverUnblockListener *PRESPsService_getUnblockWriterListener(PRESPsService *service);
