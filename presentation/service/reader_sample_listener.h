// What the reader protocol services call at a local reader, through the service's reader sample
// listener records: a received DATA (reliable, best-effort and anonymous), a commit, a loss and
// the writer information of a virtual heartbeat, and the free count of the pair's stores. Each
// finds the pair of a local reader and a remote writer session (the storage is the weak reference
// of its match record), activates a pair whose queues are not yet active, applies the store
// operation to each of the pair's remote-writer queues and has the changes reported.
#pragma once

#include <cstdint>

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

// Fills the reader sample listener entries of the service's protocol listener records.
void PRESPsService_initReaderSampleListeners(PRESPsService *service);

// Reads a sample's inline QoS into the remote writer's record: ownership strength, deadline,
// latency budget, partition and lifespan (the bitmap gets their bits). Every parameter is read
// within its own length and the list within the inline QoS; 1 when the whole list was read, 0 on
// a malformed list (after the parameters read so far were applied) or null arguments.
int PRESPsService_readerDeserializeInlineQos(PRESPsService *service, uint32_t *receivedInlineQosBitmap,
                                             const MIGGeneratorSample *data, PRESPsServiceRemoteWriterRW *rwRemoteWriter,
                                             REDAWorker *worker);
