// Failing stand-ins of the reader's direct feeds and historical-data wait until they are built.
#include <gtest/gtest.h>

#include "presentation/reader/reader_historical_data.h"
#include "presentation/reader/reader_remote_writer_queues.h"

int PRESPsReader_addRemoteWriterQueue(PRESPsReader *, const MIGRtpsGuid *, const PRESPsWriterProperty *,
                                      REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_addRemoteWriterQueue reached";
  return 0;
}
int PRESPsReader_remoteWriterQueueExists(PRESPsReader *, const MIGRtpsGuid *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_remoteWriterQueueExists reached";
  return 0;
}
int PRESPsReader_deleteRemoteWriterQueue(PRESPsReader *, const MIGRtpsGuid *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_deleteRemoteWriterQueue reached";
  return 0;
}
int PRESPsReader_deleteAllRemoteWriterQueues(PRESPsReader *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_deleteAllRemoteWriterQueues reached";
  return 0;
}
int PRESPsReader_addSampleToRemoteWriterQueue(PRESPsReader *, PRESCstReaderCollatorLocalData *, const MIGRtpsGuid *,
                                              REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_addSampleToRemoteWriterQueue reached";
  return 0;
}
int PRESPsReader_addSample(PRESPsReader *, PRESCstReaderCollatorTransformFunction, const void *, const MIGRtpsGuid *,
                           const MIGRtpsKeyHash *, const QEXNtpTime *, int32_t, const QEXNtpTime *, const QEXNtpTime *,
                           REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_addSample reached";
  return 0;
}
int PRESPsReader_setLastReceivedSn(PRESPsReader *, int *, const MIGRtpsGuid *, int32_t, const REDASequenceNumber *,
                                   REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_setLastReceivedSn reached";
  return 0;
}
int PRESPsReader_waitForHistoricalData(PRESPsReader *, int *, const QEXNtpTime *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_waitForHistoricalData reached";
  return 0;
}
