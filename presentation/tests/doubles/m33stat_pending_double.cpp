// Failing stand-ins for the writer and reader status operations until they are built.
#include <gtest/gtest.h>

#include "presentation/reader/reader_status.h"
#include "presentation/writer/writer_status.h"

int PRESPsReader_getRequestedDeadlineMissedStatus(PRESPsReader *, PRESRequestedDeadlineMissedStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getRequestedDeadlineMissedStatus reached";
  return 0;
}
int PRESPsReader_getRequestedIncompatibleQosStatus(PRESPsReader *, PRESRequestedIncompatibleQosStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getRequestedIncompatibleQosStatus reached";
  return 0;
}
int PRESPsReader_getSampleRejectedStatus(PRESPsReader *, PRESSampleRejectedStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getSampleRejectedStatus reached";
  return 0;
}
int PRESPsReader_getLivelinessChangedStatus(PRESPsReader *, PRESLivelinessChangedStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getLivelinessChangedStatus reached";
  return 0;
}
int PRESPsReader_getSampleLostStatus(PRESPsReader *, PRESSampleLostStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getSampleLostStatus reached";
  return 0;
}
int PRESPsReader_getSubscriptionMatchStatus(PRESPsReader *, PRESSubscriptionMatchStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getSubscriptionMatchStatus reached";
  return 0;
}
int PRESPsReader_setRequestedDeadlineMissedStatus(PRESPsReader *, int *, const PRESRequestedDeadlineMissedStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_setRequestedDeadlineMissedStatus reached";
  return 0;
}
int PRESPsReader_setRequestedIncompatibleQosStatus(PRESPsReader *, int *, const PRESRequestedIncompatibleQosStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_setRequestedIncompatibleQosStatus reached";
  return 0;
}
int PRESPsReader_setSampleRejectedStatus(PRESPsReader *, int *, const PRESSampleRejectedStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_setSampleRejectedStatus reached";
  return 0;
}
int PRESPsReader_setLivelinessChangedStatus(PRESPsReader *, int *, const PRESLivelinessChangedStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_setLivelinessChangedStatus reached";
  return 0;
}
int PRESPsReader_setSampleLostStatus(PRESPsReader *, int *, const PRESSampleLostStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_setSampleLostStatus reached";
  return 0;
}
int PRESPsReader_setSubscriptionMatchStatus(PRESPsReader *, int *, const PRESSubscriptionMatchStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_setSubscriptionMatchStatus reached";
  return 0;
}
PRESStatusKind PRESPsReader_getStatusChange(PRESPsReader *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getStatusChange reached";
  return 0;
}
int PRESPsReader_callListener(PRESPsReader *, int *, PRESStatusKind, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_callListener reached";
  return 0;
}
int PRESPsReader_getDataReaderCacheStatus(PRESPsReader *, PRESPsDataReaderCacheStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getDataReaderCacheStatus reached";
  return 0;
}
int PRESPsReader_setDataReaderCacheStatus(PRESPsReader *, const PRESPsDataReaderCacheStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_setDataReaderCacheStatus reached";
  return 0;
}
int PRESPsReader_getDataReaderProtocolStatus(PRESPsReader *, PRESDataReaderProtocolStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getDataReaderProtocolStatus reached";
  return 0;
}
int PRESPsReader_setDataReaderProtocolStatus(PRESPsReader *, const PRESDataReaderProtocolStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_setDataReaderProtocolStatus reached";
  return 0;
}
int PRESPsReader_getMatchedPublicationDataReaderProtocolStatus(PRESPsReader *, PRESMatchedPublicationProtocolStatus *, const MIGRtpsGuid *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getMatchedPublicationDataReaderProtocolStatus reached";
  return 0;
}
int PRESPsReader_setMatchedPublicationDataReaderProtocolStatus(PRESPsReader *, const PRESMatchedPublicationProtocolStatus *, const MIGRtpsGuid *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_setMatchedPublicationDataReaderProtocolStatus reached";
  return 0;
}
void * PRESPsReader_getEndpointData(PRESPsReader *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getEndpointData reached";
  return nullptr;
}
REDAExclusiveArea * PRESPsReader_getEA(PRESPsReader *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getEA reached";
  return nullptr;
}
int PRESPsReader_lock(PRESPsReader *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_lock reached";
  return 0;
}
int PRESPsReader_unlock(PRESPsReader *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_unlock reached";
  return 0;
}
int PRESPsReader_beginGetMatchingPsWriters(PRESPsReader *, REDACursor **, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_beginGetMatchingPsWriters reached";
  return 0;
}
REDACursor * PRESPsReader_getMatchingPsWriterIterator(PRESPsReader *, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getMatchingPsWriterIterator reached";
  return nullptr;
}
int PRESPsReader_getNextMatchingPsWriter(PRESPsReader *, int *, REDACursor *, PRESInstanceHandle *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getNextMatchingPsWriter reached";
  return 0;
}
int PRESPsReader_endGetMatchingPsWriters(PRESPsReader *, REDACursor *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_endGetMatchingPsWriters reached";
  return 0;
}
void PRESPsReader_returnMatchingPsWriterIterator(REDACursor *) {
  ADD_FAILURE() << "PRESPsReader_returnMatchingPsWriterIterator reached";
}
