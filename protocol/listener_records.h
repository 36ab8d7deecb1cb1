// The listener records through which the reader protocol services report to the
// publish/subscribe service: the sample listener (received samples, losses, commits, free room,
// application acknowledgements) and the activity listener (writer activity, heartbeat response
// delays, first heartbeat). The publish/subscribe service fills them and passes them when it
// creates a reader; every operation gets the record itself first and reaches the listener data
// through it.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "platform/ntp_time.h"

struct REDAWorker;
struct MIGGeneratorSample;
struct MIGRtpsAppAck;
struct MIGRtpsWriterInfoList;
struct COMMENDReaderServiceSampleListener;
struct COMMENDReaderServiceActivityListener;

// The sequence number that stands for "unknown": {-1, 0xFFFFFFFF}.
constexpr REDASequenceNumber COMMEND_SEQUENCE_NUMBER_UNKNOWN = {-1, 0xFFFFFFFFu};

// A received sample. firstRelevantSn is the first sequence number of the writer not yet received
// (everything below it arrived or is irrelevant), nextRelevantSn the reader's next relevant one;
// reservedCount counts the numbers from firstRelevantSn through this sample that had not arrived,
// this one included, or is -1 when the sample fills a place reserved before. The best-effort
// reader passes null for both numbers and -1. The storage is the remote writer's read-only area.
// Non-zero when the sample was taken; 0 when it was rejected (the reliable reader then asks for it
// again). The anonymous readers' record has its own variant in this slot.
typedef int (*COMMENDReaderServiceSampleListener_OnNewDataFunction)(
    COMMENDReaderServiceSampleListener *listener, const REDASequenceNumber *firstRelevantSn,
    const REDASequenceNumber *nextRelevantSn, MIGGeneratorSample *sample, int32_t reservedCount,
    const QEXNtpTime *receptionTime, void *storage, REDAWorker *worker);
// lostCount samples (-1: too many to count) before firstRelevantSn will not come.
typedef int (*COMMENDReaderServiceSampleListener_OnLostDataFunction)(
    COMMENDReaderServiceSampleListener *listener, const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
    const QEXNtpTime *receptionTime, int32_t lostCount, void *storage, REDAWorker *worker);
// Everything of the writer below firstRelevantSn is settled.
typedef int (*COMMENDReaderServiceSampleListener_OnCommitDataFunction)(
    COMMENDReaderServiceSampleListener *listener, const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
    const QEXNtpTime *receptionTime, void *storage, REDAWorker *worker);
// The smallest free sample count of the reader stores matched with this writer; 0x7FFFFFFF when
// nothing limits.
typedef int32_t (*COMMENDReaderServiceSampleListener_OnGetFreeCountFunction)(
    COMMENDReaderServiceSampleListener *listener, void *storage, REDAWorker *worker);
// Fills the application-acknowledgement content for this writer; 0 on failure.
typedef int (*COMMENDReaderServiceSampleListener_OnGetAppAckFunction)(COMMENDReaderServiceSampleListener *listener,
                                                                      void *storage, MIGRtpsAppAck *appAck,
                                                                      REDAWorker *worker);
// Applies an APP_ACK_CONF; 0 on failure.
typedef int (*COMMENDReaderServiceSampleListener_OnAppAckConfFunction)(COMMENDReaderServiceSampleListener *listener,
                                                                       void *storage,
                                                                       const MIGRtpsAppAck *confirmation,
                                                                       const QEXNtpTime *receptionTime,
                                                                       REDAWorker *worker);
// Applies the writer information of a HEARTBEAT_VIRTUAL.
typedef int (*COMMENDReaderServiceSampleListener_OnHbVirtualFunction)(COMMENDReaderServiceSampleListener *listener,
                                                                      const MIGRtpsWriterInfoList *writerInfo,
                                                                      const QEXNtpTime *receptionTime, void *storage,
                                                                      REDAWorker *worker);

struct COMMENDReaderServiceSampleListener {
  COMMENDReaderServiceSampleListener_OnNewDataFunction onNewData;
  COMMENDReaderServiceSampleListener_OnLostDataFunction onLostData;
  COMMENDReaderServiceSampleListener_OnCommitDataFunction onCommitData;
  COMMENDReaderServiceSampleListener_OnGetFreeCountFunction onGetFreeCount;
  COMMENDReaderServiceSampleListener_OnGetAppAckFunction onGetAppAck;
  COMMENDReaderServiceSampleListener_OnAppAckConfFunction onAppAckConf;
  COMMENDReaderServiceSampleListener_OnHbVirtualFunction onHbVirtual;
  void *reserved;  // stays empty
  void *listenerData;
};

// The matched writer became inactive or active (its liveliness is asserted).
typedef int (*COMMENDReaderServiceActivityListener_OnRemoteWriterActivityFunction)(
    COMMENDReaderServiceActivityListener *listener, void *storage, REDAWorker *worker);
// 0: reply to the heartbeat at once. 1: reply at nextResponseTime, up to snooze later.
typedef int (*COMMENDReaderServiceActivityListener_OnStateRequestFunction)(
    COMMENDReaderServiceActivityListener *listener, QEXNtpTime *nextResponseTime, QEXNtpTime *snooze,
    const QEXNtpTime *now, void *storage, REDAWorker *worker);
// Told once per writer at its first HEARTBEAT, with the highest sequence number it announced.
typedef int (*COMMENDReaderServiceActivityListener_OnFirstHeartbeatFunction)(
    COMMENDReaderServiceActivityListener *listener, void *storage, const REDASequenceNumber *highestSn,
    REDAWorker *worker);

struct COMMENDReaderServiceActivityListener {
  COMMENDReaderServiceActivityListener_OnRemoteWriterActivityFunction onRemoteWriterInactive;
  COMMENDReaderServiceActivityListener_OnRemoteWriterActivityFunction onRemoteWriterActive;
  COMMENDReaderServiceActivityListener_OnStateRequestFunction onStateRequest;
  COMMENDReaderServiceActivityListener_OnFirstHeartbeatFunction onFirstHeartbeat;
  void *listenerData;
};
