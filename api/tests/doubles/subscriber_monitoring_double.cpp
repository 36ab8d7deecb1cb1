// Test-only stand-in for the subscriber's release of the participant's monitoring listener. It
// comes with the publisher and subscriber module; until then no test may reach it (no built-in
// subscriber exists), so it fails the test that does.
#include <gtest/gtest.h>

#include "api/domain/participant_listener.h"

void DDS_Subscriber_unset_monitoring_listenerI(DDS_Subscriber *) {
  ADD_FAILURE() << "DDS_Subscriber_unset_monitoring_listenerI is not available before the publisher and subscriber "
                   "module exists";
}
