// Test-only stand-in for the writer-history driver's application-acknowledgment callback, which
// the writer callbacks provide. No test may reach it: only an enabled writer has a driver.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_lifecycle.h"

int PRESPsService_writerHistoryDriverListenerOnApplicationAcknowledgement(
    PRESWriterHistoryDriverListener * /*listener*/, const MIGRtpsGuid * /*writerGuid*/,
    const REDASequenceNumber * /*virtualSn*/, const REDABuffer * /*cookie*/, const REDABuffer * /*response*/,
    int32_t /*responseValid*/, const MIGRtpsGuid * /*readerVirtualGuid*/, int32_t sessionId,
    ZOVA_WriterHistory_Sample * /*sessionSample*/, PRESWriterHistoryDriverListenerStorage * /*storage*/,
    REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_writerHistoryDriverListenerOnApplicationAcknowledgement reached (session "
                << sessionId << ")";
  return 0;
}
