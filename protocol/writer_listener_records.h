// The listener records through which the reliable writer service reports to the
// publish/subscribe service: the sample listener (the writer history behind the writer), the
// activity listener (remote readers that stop or start answering, NACK response delays, the
// acknowledgement mode) and the status listener (writer locators made and gone). The
// publish/subscribe service fills one record of each kind for all its writers and passes them
// when it creates a writer; every function gets the record itself first and the worker last, and
// reaches the listener data through the record. writerInfo is the writer's opaque information.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"

struct REDAWorker;
struct MIGGeneratorSample;
struct MIGRtpsAppAck;
struct MIGRtpsWriterInfoList;
struct QEXNetioLocator;
struct COMMENDFilterStatusEx;
struct COMMENDWriterSampleListener;
struct COMMENDWriterActivityListener;
struct COMMENDWriterStatusListener;
struct COMMENDSrWriterRemoteReaderRO;

// The writer's information, handed in by its creator and never read by the service.
struct COMMENDWriterInfo {
  uint32_t value[5];
};

// Lends the sample held for requestedSn (*valid 1) or none (*valid 0). The first relevant numbers
// are refreshed with the history's first available ones; *nextRelevantSn becomes the number from
// which the history has further data for the reader. With a filter index (0x7FFFFFFF: none) the
// reader's filter result is written to filterStatus: bit 0 of the first word set means filtered
// out, bit 0 of the second word set means not evaluated. 1 on success, 0 on failure.
typedef int (*COMMENDWriterSampleListener_OnDataRequestFunction)(
    COMMENDWriterSampleListener *listener, MIGGeneratorSample **sample, int *valid, REDASequenceNumber *firstRelevantSn,
    REDASequenceNumber *nextRelevantSn, REDASequenceNumber *firstRelevantVirtualSn,
    REDASequenceNumber *nextRelevantVirtualSn, void *reserved, const COMMENDWriterInfo *writerInfo,
    const REDASequenceNumber *requestedSn, int32_t filterIndex, uint32_t *filterStatus, const QEXNtpTime *now,
    const MIGRtpsGuid *readerVirtualGuid, REDAWorker *worker);
// Ends the loan of a sample.
typedef int (*COMMENDWriterSampleListener_OnDataLoanFinishFunction)(COMMENDWriterSampleListener *listener,
                                                                    MIGGeneratorSample *sample,
                                                                    const COMMENDWriterInfo *writerInfo,
                                                                    REDAWorker *worker);
// The first unacknowledged sequence number moved, for all readers (perReader 0) or for one.
typedef int (*COMMENDWriterSampleListener_OnFirstUnackedSnChangeFunction)(
    COMMENDWriterSampleListener *listener, REDASequenceNumber *firstUnackedVirtualSn,
    const COMMENDWriterInfo *writerInfo, const MIGRtpsGuid *readerVirtualGuid, int32_t perReader,
    const REDASequenceNumber *firstUnackedSn, REDAWorker *worker);
// The best-effort writer's completion report: asynchronous publication has sent the sample sn
// (and every sample before it when allPrior is set); the reliable writer never calls it.
typedef int (*COMMENDWriterSampleListener_OnBeAsynchPubCompletedFunction)(COMMENDWriterSampleListener *listener,
                                                                          const COMMENDWriterInfo *writerInfo,
                                                                          const REDASequenceNumber *sn,
                                                                          int32_t allPrior, REDAWorker *worker);
// Moves the first sample whose keep duration has not elapsed and gives the time at which the next
// one elapses (infinite when none); the keep duration is scaled first when one is given.
typedef int (*COMMENDWriterSampleListener_OnFirstNonElapsedSnUpdateFunction)(
    COMMENDWriterSampleListener *listener, const COMMENDWriterInfo *writerInfo, REDASequenceNumber *firstNonElapsedSn,
    QEXNtpTime *nextExpiry, const QEXNtpTime *newKeepDuration, const QEXNtpTime *now, REDAWorker *worker);
typedef int (*COMMENDWriterSampleListener_OnKeepDurationChangeFunction)(COMMENDWriterSampleListener *listener,
                                                                        const COMMENDWriterInfo *writerInfo,
                                                                        const QEXNtpTime *newKeepDuration,
                                                                        const QEXNtpTime *now, REDAWorker *worker);
// Serializes the sample in one encapsulation into the sample's entry for it; 0 on failure.
typedef int (*COMMENDWriterSampleListener_OnSerializeSampleFunction)(COMMENDWriterSampleListener *listener,
                                                                     const COMMENDWriterInfo *writerInfo,
                                                                     MIGGeneratorSample *sample,
                                                                     uint16_t encapsulationId, REDAWorker *worker);
// Gives the buffer of that serialization back and clears the entry.
typedef int (*COMMENDWriterSampleListener_OnReturnSerializationBufferFunction)(
    COMMENDWriterSampleListener *listener, const COMMENDWriterInfo *writerInfo, MIGGeneratorSample *sample,
    uint16_t encapsulationId, REDAWorker *worker);
// A reader locator that no transport reaches, or that no encapsulation fits.
typedef int (*COMMENDWriterSampleListener_OnDestinationUnreachableFunction)(COMMENDWriterSampleListener *listener,
                                                                            const COMMENDWriterInfo *writerInfo,
                                                                            const MIGRtpsGuid *readerGuid,
                                                                            const QEXNetioLocator *locator,
                                                                            REDAWorker *worker);
// The send window changed; *piggybackInterval receives the samples between piggybacked
// heartbeats.
typedef int (*COMMENDWriterSampleListener_OnSendWindowChangeFunction)(COMMENDWriterSampleListener *listener,
                                                                      const COMMENDWriterInfo *writerInfo,
                                                                      int32_t *piggybackInterval,
                                                                      int32_t newWindowSize, REDAWorker *worker);
// Prunes expired samples and writes the history's new first available numbers.
typedef int (*COMMENDWriterSampleListener_OnQueueUpdateFunction)(COMMENDWriterSampleListener *listener,
                                                                 REDASequenceNumber *firstAvailableSn,
                                                                 REDASequenceNumber *firstAvailableVirtualSn,
                                                                 const COMMENDWriterInfo *writerInfo,
                                                                 REDAWorker *worker);
typedef int (*COMMENDWriterSampleListener_OnAppAckFunction)(COMMENDWriterSampleListener *listener,
                                                            const COMMENDWriterInfo *writerInfo,
                                                            const MIGRtpsAppAck *appAck, const MIGRtpsGuid *readerGuid,
                                                            const MIGRtpsGuid *readerVirtualGuid, const QEXNtpTime *now,
                                                            REDAWorker *worker);
// The history's list of virtual writers, owned by the history.
typedef int (*COMMENDWriterSampleListener_OnWriterInfoListRequestFunction)(COMMENDWriterSampleListener *listener,
                                                                           const COMMENDWriterInfo *writerInfo,
                                                                           MIGRtpsWriterInfoList **list,
                                                                           int32_t channelIndex, REDAWorker *worker);

struct COMMENDWriterSampleListener {
  COMMENDWriterSampleListener_OnDataRequestFunction onDataRequest;
  COMMENDWriterSampleListener_OnDataLoanFinishFunction onDataLoanFinish;
  COMMENDWriterSampleListener_OnFirstUnackedSnChangeFunction onFirstUnackedSnChange;
  COMMENDWriterSampleListener_OnBeAsynchPubCompletedFunction onBeAsynchPubCompleted;
  COMMENDWriterSampleListener_OnFirstNonElapsedSnUpdateFunction onFirstNonElapsedSnUpdate;
  COMMENDWriterSampleListener_OnKeepDurationChangeFunction onKeepDurationChange;
  COMMENDWriterSampleListener_OnSerializeSampleFunction onSerializeSample;
  COMMENDWriterSampleListener_OnReturnSerializationBufferFunction onReturnSerializationBuffer;
  COMMENDWriterSampleListener_OnDestinationUnreachableFunction onDestinationUnreachable;
  COMMENDWriterSampleListener_OnSendWindowChangeFunction onSendWindowChange;
  COMMENDWriterSampleListener_OnQueueUpdateFunction onQueueUpdate;  // may be null
  COMMENDWriterSampleListener_OnAppAckFunction onAppAck;
  COMMENDWriterSampleListener_OnWriterInfoListRequestFunction onWriterInfoListRequest;  // may be null
  void *listenerData;
};

// The match that the read-only area names became inactive or active again.
typedef int (*COMMENDWriterActivityListener_OnRemoteReaderActivityFunction)(
    COMMENDWriterActivityListener *listener, const COMMENDSrWriterRemoteReaderRO *remoteReader, REDAWorker *worker);
// 1 with *time = now + the minimum NACK response delay and *snooze = maximum - minimum; 0 to answer
// at once.
typedef int (*COMMENDWriterActivityListener_OnStateRequestFunction)(COMMENDWriterActivityListener *listener,
                                                                    QEXNtpTime *time, QEXNtpTime *snooze,
                                                                    const QEXNtpTime *now,
                                                                    const COMMENDSrWriterRemoteReaderRO *remoteReader,
                                                                    REDAWorker *worker);
// Some readers send positive acknowledgements (0 or 1), some do not (0 or 1).
typedef int (*COMMENDWriterActivityListener_OnAckModeChangedFunction)(COMMENDWriterActivityListener *listener,
                                                                      const COMMENDWriterInfo *writerInfo,
                                                                      int32_t someAcking, int32_t someNotAcking,
                                                                      REDAWorker *worker);

struct COMMENDWriterActivityListener {
  COMMENDWriterActivityListener_OnRemoteReaderActivityFunction onRemoteReaderInactive;
  COMMENDWriterActivityListener_OnRemoteReaderActivityFunction onRemoteReaderActive;
  COMMENDWriterActivityListener_OnStateRequestFunction onStateRequest;
  COMMENDWriterActivityListener_OnAckModeChangedFunction onRemoteReaderAckModeChanged;
  void *listenerData;
};

// A writer locator was made or went.
typedef int (*COMMENDWriterStatusListener_OnWriterLocatorPairFunction)(COMMENDWriterStatusListener *listener,
                                                                       const COMMENDWriterInfo *writerInfo,
                                                                       uint32_t writerOid,
                                                                       const QEXNetioLocator *locator,
                                                                       REDAWorker *worker);

struct COMMENDWriterStatusListener {
  COMMENDWriterStatusListener_OnWriterLocatorPairFunction onNewWriterLocatorPair;
  COMMENDWriterStatusListener_OnWriterLocatorPairFunction onDeletedWriterLocatorPair;
  void *listenerData;
};
