// Test-only failing stand-ins for the service notifications until they are defined; reaching one
// fails the test.
#include <gtest/gtest.h>

#include "presentation/service/service_cleanup.h"
#include "presentation/service/service_notifications.h"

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
