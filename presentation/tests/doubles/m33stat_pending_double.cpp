// Failing stand-ins for the writer and reader status operations until they are built.
#include <gtest/gtest.h>

#include "presentation/reader/reader_status.h"
#include "presentation/writer/writer_status.h"

void PRESDataWriterProtocolStatus_initialize(PRESDataWriterProtocolStatus *) {
  ADD_FAILURE() << "PRESDataWriterProtocolStatus_initialize reached";
}
int PRESPsWriter_getOfferedDeadlineMissedStatus(PRESPsWriter *, PRESOfferedDeadlineMissedStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getOfferedDeadlineMissedStatus reached";
  return 0;
}
int PRESPsWriter_getOfferedIncompatibleQosStatus(PRESPsWriter *, PRESOfferedIncompatibleQosStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getOfferedIncompatibleQosStatus reached";
  return 0;
}
int PRESPsWriter_getLivelinessLostStatus(PRESPsWriter *, PRESLivelinessLostStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getLivelinessLostStatus reached";
  return 0;
}
int PRESPsWriter_getLivelinessChangedStatus(PRESPsWriter *, PRESLivelinessChangedStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getLivelinessChangedStatus reached";
  return 0;
}
int PRESPsWriter_getPublicationMatchStatus(PRESPsWriter *, PRESPublicationMatchStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getPublicationMatchStatus reached";
  return 0;
}
int PRESPsWriter_getPublicationReliableQueueStatus(PRESPsWriter *, PRESPublicationReliableQueueStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getPublicationReliableQueueStatus reached";
  return 0;
}
int PRESPsWriter_getServiceRequestAcceptedStatus(PRESPsWriter *, PRESServiceRequestAcceptedStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getServiceRequestAcceptedStatus reached";
  return 0;
}
int PRESPsWriter_setOfferedDeadlineMissedStatus(PRESPsWriter *, int *, const PRESOfferedDeadlineMissedStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setOfferedDeadlineMissedStatus reached";
  return 0;
}
int PRESPsWriter_setOfferedIncompatibleQosStatus(PRESPsWriter *, int *, const PRESOfferedIncompatibleQosStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setOfferedIncompatibleQosStatus reached";
  return 0;
}
int PRESPsWriter_setLivelinessLostStatus(PRESPsWriter *, int *, const PRESLivelinessLostStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setLivelinessLostStatus reached";
  return 0;
}
int PRESPsWriter_setLivelinessChangedStatus(PRESPsWriter *, int *, const PRESLivelinessChangedStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setLivelinessChangedStatus reached";
  return 0;
}
int PRESPsWriter_setPublicationMatchStatus(PRESPsWriter *, int *, const PRESPublicationMatchStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setPublicationMatchStatus reached";
  return 0;
}
int PRESPsWriter_setPublicationReliableQueueStatus(PRESPsWriter *, int *, const PRESPublicationReliableQueueStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setPublicationReliableQueueStatus reached";
  return 0;
}
int PRESPsWriter_setServicerequestAcceptedStatus(PRESPsWriter *, const PRESServiceRequestAcceptedStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setServicerequestAcceptedStatus reached";
  return 0;
}
PRESStatusKind PRESPsWriter_getStatusChange(PRESPsWriter *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getStatusChange reached";
  return 0;
}
int PRESPsWriter_callListener(PRESPsWriter *, int *, PRESStatusKind, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_callListener reached";
  return 0;
}
int PRESPsWriter_getDataWriterCacheStatus(PRESPsWriter *, PRESPsDataWriterCacheStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getDataWriterCacheStatus reached";
  return 0;
}
int PRESPsWriter_setDataWriterCacheStatus(PRESPsWriter *, const PRESPsDataWriterCacheStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setDataWriterCacheStatus reached";
  return 0;
}
int PRESPsWriter_getDataWriterProtocolStatus(PRESPsWriter *, PRESDataWriterProtocolStatus *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getDataWriterProtocolStatus reached";
  return 0;
}
int PRESPsWriter_setDataWriterProtocolStatus(PRESPsWriter *, const PRESDataWriterProtocolStatus *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setDataWriterProtocolStatus reached";
  return 0;
}
int PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus(PRESPsWriter *, PRESMatchedSubscriptionProtocolStatus *, const MIGRtpsGuid *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus reached";
  return 0;
}
int PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatus(PRESPsWriter *, const PRESMatchedSubscriptionProtocolStatus *, const MIGRtpsGuid *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatus reached";
  return 0;
}
int PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatusByLocator(PRESPsWriter *, PRESMatchedSubscriptionLocatorProtocolStatus *, const QEXNetioLocator *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatusByLocator reached";
  return 0;
}
int PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatusByLocator(PRESPsWriter *, const PRESMatchedSubscriptionLocatorProtocolStatus *, const QEXNetioLocator *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatusByLocator reached";
  return 0;
}
int PRESPsWriter_getDurableSubscriptionInfo(PRESPsWriter *, WriterHistoryDurableSubscription **, const char *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getDurableSubscriptionInfo reached";
  return 0;
}
int PRESPsWriter_setDurableSubscriptionInfo(PRESPsWriter *, WriterHistoryDurableSubscription *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_setDurableSubscriptionInfo reached";
  return 0;
}
void * PRESPsWriter_getEndpointData(PRESPsWriter *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getEndpointData reached";
  return nullptr;
}
void PRESPsWriter_getInstanceHandle(PRESPsWriter *, PRESInstanceHandle *) {
  ADD_FAILURE() << "PRESPsWriter_getInstanceHandle reached";
}
PRESWriterHistoryDriver * PRESPsWriter_getWriterHistory(PRESPsWriter *, int *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getWriterHistory reached";
  return nullptr;
}
REDAExclusiveArea * PRESPsWriter_getEA(PRESPsWriter *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getEA reached";
  return nullptr;
}
int PRESPsWriter_lock(PRESPsWriter *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_lock reached";
  return 0;
}
int PRESPsWriter_unlock(PRESPsWriter *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_unlock reached";
  return 0;
}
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
