// Listener records of the reliable writer and reader services that accept every call and do
// nothing with it: a driver fills them first and then sets the few callbacks it acts on. Free of
// GoogleTest, so the benchmark programs share them with the tests.
#pragma once

#include "protocol/sr_reader_service.h"
#include "protocol/writer_service.h"

namespace korvane::quiet {

// ---------------------------------------------------------------------------------------------
// The writer's side.
// Nothing ever elapses.
inline int onNonElapsed(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, REDASequenceNumber *,
                        QEXNtpTime *next, const QEXNtpTime *, const QEXNtpTime *, REDAWorker *) {
  *next = QEXNtpTime{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  return 1;
}
inline int onKeepDuration(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, const QEXNtpTime *,
                          const QEXNtpTime *, REDAWorker *) {
  return 1;
}
// The samples carry their one serialization already.
inline int onSerialization(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, MIGGeneratorSample *, uint16_t,
                           REDAWorker *) {
  return 1;
}
inline int onUnreachable(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, const MIGRtpsGuid *,
                         const QEXNetioLocator *, REDAWorker *) {
  return 1;
}
inline int onSendWindowChange(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, int32_t *, int32_t,
                              REDAWorker *) {
  return 1;
}
inline int onAppAck(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, const MIGRtpsAppAck *,
                    const MIGRtpsGuid *, const MIGRtpsGuid *, const QEXNtpTime *, REDAWorker *) {
  return 1;
}
inline int onRemoteReaderActivity(COMMENDWriterActivityListener *, const COMMENDSrWriterRemoteReaderRO *,
                                  REDAWorker *) {
  return 1;
}
inline int onWriterStateRequest(COMMENDWriterActivityListener *, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *,
                                const COMMENDSrWriterRemoteReaderRO *, REDAWorker *) {
  return 0;  // repairs at once
}
inline int onAckMode(COMMENDWriterActivityListener *, const COMMENDWriterInfo *, int32_t, int32_t, REDAWorker *) {
  return 1;
}
inline int onLocatorPair(COMMENDWriterStatusListener *, const COMMENDWriterInfo *, uint32_t, const QEXNetioLocator *,
                         REDAWorker *) {
  return 1;
}

// Every callback of the three records but the data request, the end of a loan and the change of
// the first unacknowledged number, which a driver that lends samples must set itself.
inline void fillWriterListeners(COMMENDWriterSampleListener *sample, COMMENDWriterActivityListener *activity,
                                COMMENDWriterStatusListener *status, void *data) {
  sample->listenerData = data;
  sample->onFirstNonElapsedSnUpdate = &onNonElapsed;
  sample->onKeepDurationChange = &onKeepDuration;
  sample->onSerializeSample = &onSerialization;
  sample->onReturnSerializationBuffer = &onSerialization;
  sample->onDestinationUnreachable = &onUnreachable;
  sample->onSendWindowChange = &onSendWindowChange;
  sample->onAppAck = &onAppAck;
  activity->listenerData = data;
  activity->onRemoteReaderInactive = &onRemoteReaderActivity;
  activity->onRemoteReaderActive = &onRemoteReaderActivity;
  activity->onStateRequest = &onWriterStateRequest;
  activity->onRemoteReaderAckModeChanged = &onAckMode;
  status->listenerData = data;
  status->onNewWriterLocatorPair = &onLocatorPair;
  status->onDeletedWriterLocatorPair = &onLocatorPair;
}

// ---------------------------------------------------------------------------------------------
// The reader's side.
inline int onNewData(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, const REDASequenceNumber *,
                     MIGGeneratorSample *, int32_t, const QEXNtpTime *, void *, REDAWorker *) {
  return 1;
}
inline int onLostData(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, int32_t, const QEXNtpTime *,
                      int32_t, void *, REDAWorker *) {
  return 1;
}
inline int onCommitData(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, int32_t,
                        const QEXNtpTime *, void *, REDAWorker *) {
  return 1;
}
inline int32_t onGetFreeCount(COMMENDReaderServiceSampleListener *, void *, REDAWorker *) { return 0x7FFFFFFF; }
inline int onRemoteWriterActivity(COMMENDReaderServiceActivityListener *, void *, REDAWorker *) { return 1; }
inline int onReaderStateRequest(COMMENDReaderServiceActivityListener *, QEXNtpTime *, QEXNtpTime *,
                                const QEXNtpTime *, void *, REDAWorker *) {
  return 0;  // answer heartbeats at once
}
inline int onFirstHeartbeat(COMMENDReaderServiceActivityListener *, void *, const REDASequenceNumber *,
                            REDAWorker *) {
  return 1;
}

// Every callback of the two records: room for any number of samples, heartbeats answered at once.
inline void fillReaderListeners(COMMENDReaderServiceSampleListener *sample,
                                COMMENDReaderServiceActivityListener *activity, void *data) {
  sample->onNewData = &onNewData;
  sample->onLostData = &onLostData;
  sample->onCommitData = &onCommitData;
  sample->onGetFreeCount = &onGetFreeCount;
  sample->listenerData = data;
  activity->onRemoteWriterActive = &onRemoteWriterActivity;
  activity->onRemoteWriterInactive = &onRemoteWriterActivity;
  activity->onStateRequest = &onReaderStateRequest;
  activity->onFirstHeartbeat = &onFirstHeartbeat;
  activity->listenerData = data;
}

}  // namespace korvane::quiet
