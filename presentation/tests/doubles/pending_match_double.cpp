// Test-only stand-in for dropping a local endpoint's pending matches, which the security channel
// provides. No test may reach it: pending matches exist only with authentication, and the tests
// that destroy endpoints of an authenticating participant come with that channel.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_lifecycle.h"

void PRESPsService_removeLocalEndpointPendingMatches(PRESPsService * /*service*/, uint32_t objectId,
                                                     int * /*failReason*/, REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_removeLocalEndpointPendingMatches reached (object id " << std::hex << objectId << ")";
}
