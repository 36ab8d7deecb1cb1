// Received endpoint crypto tokens: a remote writer's datawriter tokens for a local reader, a
// remote reader's datareader tokens for a local writer. The crypto tokens event
// (matching_events.h) hands each message to PRESPsService_processEndpointCryptoTokens, declared
// there, which gives the tokens to the cryptography plug-in for the pair's match and activates a
// match that waited only for them, or saves them as a pending match (pending_matches.h) when the
// match cannot take them yet.
#pragma once

#include <cstdint>

#include "platform/log.h"
#include "presentation/service/matching/matching_events.h"
#include "rtps/guid.h"

// The security lines of one (local endpoint, remote endpoint) pair, each filled with the local
// GUID's four words, the remote GUID's four words and a text.
extern const QEXLogMessage PRESLog_ENDPOINT_SECURITY_RECEIVED_xxxxxxxxs;  // "... security: received %s"
extern const QEXLogMessage PRESLog_ENDPOINT_SECURITY_NOTE_xxxxxxxxs;      // "... | Local Endpoint %x] ... security: %s"
extern const QEXLogMessage PRESLog_ENDPOINT_SECURITY_FAILURE_xxxxxxxxs;   // "... !security function %s"

// Emits one of the pair lines above at the level under method.
void PRESPsService_logEndpointPair(int32_t level, const char *method, const QEXLogMessage *message,
                                   const MIGRtpsGuid &localGuid, const MIGRtpsGuid &remoteGuid, const char *text);
