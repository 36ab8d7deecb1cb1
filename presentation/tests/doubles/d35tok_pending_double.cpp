// Failing definitions of the pending-match operations declared and not yet written.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_crypto_tokens.h"
#include "presentation/service/pending_matches.h"

int PRESPsService_assertPendingMatch(PRESPsService *, const PRESPsServiceMatchingKey *,
                                     const PRESSecurityChannelSample *, REDAExclusiveArea *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_assertPendingMatch reached";
  return 0;
}

int PRESPsService_removeRemoteParticipantPendingMatches(PRESPsService *, const MIGRtpsGuidPrefix *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_removeRemoteParticipantPendingMatches reached";
  return 0;
}

void PRESPsService_finalizePendingMatchRecord(void *, void *, void *, void *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_finalizePendingMatchRecord reached";
}

void PRESPsService_logEndpointPair(int32_t, const char *, const QEXLogMessage *, const MIGRtpsGuid &,
                                   const MIGRtpsGuid &, const char *) {
  ADD_FAILURE() << "PRESPsService_logEndpointPair reached";
}
