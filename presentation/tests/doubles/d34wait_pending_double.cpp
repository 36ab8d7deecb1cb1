// Test-only failing stand-ins for the writer waits, the service clean-up and the service
// notifications until they are defined; reaching one fails the test.
#include <gtest/gtest.h>

#include "presentation/service/group_rematch.h"
#include "presentation/service/service_cleanup.h"
#include "presentation/service/service_notifications.h"
#include "presentation/writer/writer_waits.h"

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
void PRESPsWriterGroup_waitForUnblock(PRESPsServiceWriterAckWaiter *, void *, void *, void *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_waitForUnblock reached";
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
