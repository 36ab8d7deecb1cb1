// The presentation participant's check of signed participant announcements comes with the security
// layer; discovery asks it only when signed announcements are required, which no test sets up.
#include <gtest/gtest.h>

#include "discovery/participant_plugin_services.h"

int PRESParticipant_verifyRemoteParticipantDiscoverySampleSignatureI(PRESParticipant *, const MIGRtpsGuidPrefix *,
                                                                     const PRESSampleSignature *, int32_t,
                                                                     const PRESSampleHash *, REDAWorker *) {
  ADD_FAILURE() << "PRESParticipant_verifyRemoteParticipantDiscoverySampleSignatureI reached";
  return 0;
}
