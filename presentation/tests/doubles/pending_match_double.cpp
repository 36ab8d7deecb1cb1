// Test-only stand-ins for the pending matches (crypto tokens that came before their match), which
// the security channel provides. No test may reach them: pending matches exist only with
// authentication, and the tests of authenticating participants' endpoints come with that channel.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_lifecycle.h"
#include "presentation/service/match_security.h"
#include "presentation/service/matching_events.h"

void PRESPsService_removeLocalEndpointPendingMatches(PRESPsService * /*service*/, uint32_t objectId,
                                                     int * /*failReason*/, REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_removeLocalEndpointPendingMatches reached (object id " << std::hex << objectId << ")";
}

// Applying tokens stored before a match existed: reached by match security only with security
// plug-ins, whose token exchange comes with the same channel.
int PRESPsService_removePendingMatch(PRESPsService * /*service*/, const PRESPsServiceMatchingKey *key,
                                     const PRESPsServicePendingMatchProcessingData * /*data*/, int32_t * /*resultCode*/,
                                     REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_removePendingMatch reached (local object id " << std::hex
                << (key != nullptr ? key->localObjectId : 0u) << ")";
  return 0;
}

int PRESPsService_removeRemoteEndpointPendingMatches(PRESPsService * /*service*/, const MIGRtpsGuid * /*remoteGuid*/,
                                                     uint32_t localObjectId, REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_removeRemoteEndpointPendingMatches reached (local object id " << std::hex
                << localObjectId << ")";
  return 0;
}
