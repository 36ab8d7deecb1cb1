// What the protocol writers ask of the service to send a writer's samples: the data request that
// lends them the sample at or after a sequence number (with a reader's filter result), the
// serialization of a lazily serialized sample in one encapsulation and the return of its buffer,
// the end of a loan, and the writer-info list a virtual heartbeat carries. Each reaches the
// writer's record through the writer storage the protocol hands back; the samples lent are views
// of the history's samples (writer_loaned_sample.h).
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "presentation/values/value_types.h"
#include "protocol/writer_listener_records.h"
#include "rtps/guid.h"

struct PRESPsService;
struct PRESPsWriter;
struct PRESPsWriterListener;
struct REDAWorker;

// The writer listener's data operations that turn a cookie into the application's data and give
// that data back, as the serialization calls them.
typedef void *(*PRESPsWriterListener_DataRequestFunction)(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                                          const PRESSequenceOctet *cookie, REDAWorker *worker);
typedef void (*PRESPsWriterListener_DataReturnFunction)(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                                        void *data, const PRESSequenceOctet *cookie,
                                                        REDAWorker *worker);

// Fills the writer sample listener's sample slots (0, 1, 6, 7) and its writer-info list slot (12).
void PRESPsService_initWriterSampleCallbacks(PRESPsService *service);

// Lends the sample at or after requestSn (*dataValid 1) or finds none (*dataValid 0, result 1);
// keepDuration (a const QEXNtpTime *, may be null) rescales the history's keep duration first.
// With a filter index (0x7FFFFFFF: none) filterStatus (two words, may be null) receives in bit 0
// of its first word whether the reader's filter rejects the sample, and in bit 0 of its second
// word whether no result is known. 0 on failure.
int PRESPsService_writerSampleListenerOnDataRequest(
    COMMENDWriterSampleListener *listener, MIGGeneratorSample **sample, int *dataValid,
    REDASequenceNumber *firstRelevantSn, REDASequenceNumber *nextRelevantSn, REDASequenceNumber *firstRelevantVirtualSn,
    REDASequenceNumber *nextRelevantVirtualSn, void *keepDuration, const COMMENDWriterInfo *storage,
    const REDASequenceNumber *requestSn, int32_t filterIndex, uint32_t *filterStatus, const QEXNtpTime *now,
    const MIGRtpsGuid *remoteReaderGuid, REDAWorker *worker);
// Ends the loan of a sample the data request lent; a reliable writer's queue status follows.
int PRESPsService_writerSampleListenerOnDataLoanFinish(COMMENDWriterSampleListener *listener,
                                                       MIGGeneratorSample *sample, const COMMENDWriterInfo *storage,
                                                       REDAWorker *worker);
// Serializes a lent sample in the encapsulation (the application's data, fetched through the
// sample's cookie when the sample was written without it and handed back afterwards); 1 or 0.
int PRESPsService_writerSampleListenerOnSerializeSample(COMMENDWriterSampleListener *listener,
                                                        const COMMENDWriterInfo *storage, MIGGeneratorSample *sample,
                                                        uint16_t encapsulationId, REDAWorker *worker);
// Gives the buffer of that serialization back to the history and empties the entry; 1 or 0.
int PRESPsService_writerSampleListenerOnReturnSerializationBuffer(COMMENDWriterSampleListener *listener,
                                                                  const COMMENDWriterInfo *storage,
                                                                  MIGGeneratorSample *sample,
                                                                  uint16_t encapsulationId, REDAWorker *worker);
// Fills the writer group's writer-info list for a virtual heartbeat of the session: the writer's
// own information, or with group access scope that of every session of every enabled writer of
// the group, in key order; *list is the group's list. 1 or 0.
int PRESPsService_writerSampleListenerOnWriterInfoListRequest(COMMENDWriterSampleListener *listener,
                                                              const COMMENDWriterInfo *storage,
                                                              MIGRtpsWriterInfoList **list, int32_t sessionId,
                                                              REDAWorker *worker);
