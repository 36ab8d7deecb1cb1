// Test-only failing stand-ins for the writer waits, the service clean-up and the service
// notifications until they are defined; reaching one fails the test.
#include <gtest/gtest.h>

#include "presentation/service/group_rematch.h"
#include "presentation/service/service_cleanup.h"
#include "presentation/service/service_notifications.h"
#include "presentation/writer/writer_waits.h"

int32_t PRESPsWriter_waitFor(PRESPsWriter *, int32_t, const PRESOriginalWriterInfo *, const QEXNtpTime *,
                             REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_waitFor reached";
  return 0;
}
int32_t PRESPsWriter_waitForAcknowledgements(PRESPsWriter *, const QEXNtpTime *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_waitForAcknowledgements reached";
  return 0;
}
int32_t PRESPsWriter_waitForAsynchronousPublishing(PRESPsWriter *, const QEXNtpTime *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_waitForAsynchronousPublishing reached";
  return 0;
}
int32_t PRESPsWriter_waitForSampleAcknowledgement(PRESPsWriter *, const PRESOriginalWriterInfo *, const QEXNtpTime *,
                                                  REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_waitForSampleAcknowledgement reached";
  return 0;
}
int32_t PRESPsWriterGroup_waitFor(PRESPsWriterGroup *, int32_t, const QEXNtpTime *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_waitFor reached";
  return 0;
}
int32_t PRESPsWriterGroup_waitForAcknowledgements(PRESPsWriterGroup *, const QEXNtpTime *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_waitForAcknowledgements reached";
  return 0;
}
int32_t PRESPsWriterGroup_waitForAsynchronousPublishing(PRESPsWriterGroup *, const QEXNtpTime *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_waitForAsynchronousPublishing reached";
  return 0;
}
int32_t PRESPsWriter_registerWaitForAckCallback(PRESPsServiceWriterRW *, PRESPsService *,
                                                const PRESPsWriterWaitForListener *, const PRESPsWriterWaitForStorage *,
                                                const PRESOriginalWriterInfo *, int32_t *) {
  ADD_FAILURE() << "PRESPsWriter_registerWaitForAckCallback reached";
  return 0;
}
int32_t PRESPsWriter_unregisterWaitForAckCallback(int32_t *, PRESPsServiceWriterRW *, const PRESPsWriterWaitForStorage *) {
  ADD_FAILURE() << "PRESPsWriter_unregisterWaitForAckCallback reached";
  return 0;
}
void PRESPsWriter_waitForUnblock(PRESPsServiceWriterAckWaiter *, void *, void *, void *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_waitForUnblock reached";
}
void PRESPsWriterGroup_waitForUnblock(PRESPsServiceWriterAckWaiter *, void *, void *, void *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_waitForUnblock reached";
}
int32_t PRESPsService_forceWaitForAcknowledgementsTrigger(PRESPsWriter *, const PRESOriginalWriterInfo *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_forceWaitForAcknowledgementsTrigger reached";
  return 0;
}
int32_t PRESWriter_getSessionSampleCount(PRESPsWriter *, int32_t *, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESWriter_getSessionSampleCount reached";
  return 0;
}
int32_t PRESWriter_isSampleAppAck(PRESPsWriter *, int32_t *, const PRESOriginalWriterInfo *, REDAWorker *) {
  ADD_FAILURE() << "PRESWriter_isSampleAppAck reached";
  return 0;
}
int PRESPsWriter_getUnackedData(PRESPsWriter *, int32_t *, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getUnackedData reached";
  return 0;
}
int PRESPsService_notifyOfContentFilterPolicyChange(PRESService *, void *, int, const void *, const void *,
                                                    REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_notifyOfContentFilterPolicyChange reached";
  return 0;
}
int PRESPsService_notifyOfTopicDataChange(PRESService *, const REDAWeakReference *, const PRESSequenceOctet *,
                                          REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_notifyOfTopicDataChange reached";
  return 0;
}
int PRESPsService_notifyOfTopicDataChangeWithStrings(PRESPsService *, const REDAWeakReference *,
                                                     const PRESSequenceOctet *, const char *, const char *,
                                                     REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_notifyOfTopicDataChangeWithStrings reached";
  return 0;
}
