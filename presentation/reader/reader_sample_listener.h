// What the reader protocol services call at a local reader, through the service's reader sample
// listener records: a received DATA (reliable, best-effort and anonymous), a commit, a loss and
// the writer information of a virtual heartbeat, and the free count of the pair's stores. Each
// finds the pair of a local reader and a remote writer session (the storage is the weak reference
// of its match record), activates a pair whose queues are not yet active, applies the store
// operation to each of the pair's remote-writer queues and has the changes reported.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "protocol/listener_records.h"
#include "rtps/generator.h"
#include "rtps/writer_info.h"

struct PRESPsService;
struct PRESPsServiceRemoteWriterRW;
struct REDAWorker;

int PRESPsService_readerSampleListenerOnNewData(COMMENDReaderServiceSampleListener *listener,
                                                const REDASequenceNumber *firstRelevantSn,
                                                const REDASequenceNumber *nextRelevantSn, MIGGeneratorSample *data,
                                                int32_t reservedCount, const QEXNtpTime *timestamp, void *storage,
                                                REDAWorker *worker);
// A sample of the anonymous reader service: the storage is the reader record's weak reference; an
// unkeyed reader takes it only as the participant's stateless message reader.
int PRESPsService_readerSampleListenerOnNewDataAnon(COMMENDReaderServiceSampleListener *listener,
                                                    const REDASequenceNumber *ignoredFirst,
                                                    const REDASequenceNumber *ignoredNext, MIGGeneratorSample *data,
                                                    int32_t ignoredReservedCount, const QEXNtpTime *timestamp,
                                                    void *storage, REDAWorker *worker);
int PRESPsService_readerSampleListenerOnCommitData(COMMENDReaderServiceSampleListener *listener,
                                                   const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                                   const QEXNtpTime *timestamp, void *storage, REDAWorker *worker);
int PRESPsService_readerSampleListenerOnLostData(COMMENDReaderServiceSampleListener *listener,
                                                 const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                                 const QEXNtpTime *timestamp, int32_t lostCount, void *storage,
                                                 REDAWorker *worker);
int PRESPsService_readerSampleListenerOnHbVirtual(COMMENDReaderServiceSampleListener *listener,
                                                  const MIGRtpsWriterInfoList *writerInfoList,
                                                  const QEXNtpTime *timestamp, void *storage, REDAWorker *worker);
// The smallest free count of the pair's stores; 0x7FFFFFFF when the pair has no queue (or is gone).
int32_t PRESPsService_readerSampleListenerOnGetFreeCount(COMMENDReaderServiceSampleListener *listener, void *storage,
                                                         REDAWorker *worker);

// The reader activity listener (results unused by the protocol): the writer shows activity (its
// pair activated, the liveliness-updated status 0x1000 reported), the writer inactive (never
// expected: logged), the heartbeat
// response window and the first heartbeat of a pair.
int PRESPsService_readerActivityListenerOnRemoteWriterActive(COMMENDReaderServiceActivityListener *listener,
                                                              void *storage, REDAWorker *worker);
int PRESPsService_readerActivityListenerOnRemoteWriterInactive(COMMENDReaderServiceActivityListener *listener,
                                                                void *storage, REDAWorker *worker);
int PRESPsService_readerActivityListenerOnStateRequest(COMMENDReaderServiceActivityListener *listener,
                                                       QEXNtpTime *nextResponseTime, QEXNtpTime *snooze,
                                                       const QEXNtpTime *now, void *storage, REDAWorker *worker);
int PRESPsService_readerSampleListenerOnFirstHeartbeat(COMMENDReaderServiceActivityListener *listener, void *storage,
                                                       const REDASequenceNumber *highestSn, REDAWorker *worker);
// The application acknowledgement of the pair's queue in the reader's store, the plain queue or
// the collator (none named while the pair is not active), and a received confirmation applied.
int PRESPsService_readerSampleListenerOnGetAppAck(COMMENDReaderServiceSampleListener *listener, void *storage,
                                                  MIGRtpsAppAck *appAck, REDAWorker *worker);
int PRESPsService_readerSampleListenerOnAppAckConf(COMMENDReaderServiceSampleListener *listener, void *storage,
                                                   const MIGRtpsAppAck *confirmation, const QEXNtpTime *now,
                                                   REDAWorker *worker);
// The window of a heartbeat response: 0 when both delays are zero (answer at once); else the
// response at now + min (infinite when either is infinite) within max - min.
int PRESPsService_heartbeatResponseWindow(QEXNtpTime *nextResponseTime, QEXNtpTime *snooze, const QEXNtpTime *now,
                                          const QEXNtpTime *min, const QEXNtpTime *max);

// The liveliness-updated status, which has no counterpart among the application's statuses.
constexpr uint32_t PRES_LIVELINESS_UPDATED_STATUS = 0x1000;

// Historical data. A pair waits for it unless matching exempted it (a topic-query session, or
// _noHistoricalWait); a waiting pair is counted once in the reader's count of pairs owing
// historical data while its store does not yet hold everything up to the writer's first announced
// last number. count adds a newly active waiting pair that owes data; release takes a counted pair
// out and gives the waiting thread's semaphore when none is left (0 when it could not be given).
struct PRESPsServiceReaderRW;
struct PRESPsServiceRrwRO;
struct PRESPsServiceRrwRW;
void PRESPsService_countOwingHistoricalData(PRESPsServiceReaderRW *rwReader, const PRESPsServiceRrwRO *roRrw,
                                            PRESPsServiceRrwRW *rwRrw);
int PRESPsService_releaseOwedHistoricalData(PRESPsServiceReaderRW *rwReader, PRESPsServiceRrwRW *rwRrw,
                                            const char *method);
// After a store call on the pair's queues: the pair's lowest sequence number taken again from the
// reader's own store (unless the pair is already complete and uncounted), a newly active pair
// counted (newlyActiveRo, null otherwise), and a counted pair whose store now holds everything up
// to the first announced last number released. 0 when the semaphore could not be given.
int PRESPsService_accountHistoricalData(PRESPsServiceReaderRW *rwReader, const PRESPsServiceRrwRO *newlyActiveRo,
                                        PRESPsServiceRrwRW *rwRrw, bool unkeyed, const char *method);

// The reception timestamp of what arrives at now on the participant's clock: now, or the
// facade's timestamp clock when it is a clock of its own.
QEXNtpTime PRESPsService_getReceptionTimestamp(PRESPsService *service, const QEXNtpTime *now);

// Fills the reader sample and reader activity listener records of the service.
void PRESPsService_initReaderSampleListeners(PRESPsService *service);

// Reads a sample's inline QoS into the remote writer's record: ownership strength, deadline,
// latency budget, partition and lifespan (the bitmap gets their bits). Every parameter is read
// within its own length and the list within the inline QoS; 1 when the whole list was read, 0 on
// a malformed list (after the parameters read so far were applied) or null arguments.
int PRESPsService_readerDeserializeInlineQos(PRESPsService *service, uint32_t *receivedInlineQosBitmap,
                                             const MIGGeneratorSample *data, PRESPsServiceRemoteWriterRW *rwRemoteWriter,
                                             REDAWorker *worker);
