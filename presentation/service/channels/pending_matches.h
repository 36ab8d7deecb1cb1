// Pending matches: crypto tokens that a remote endpoint sent for a (remote endpoint, local
// endpoint) pair before the pair's match could take them. They wait in "pres writer matching
// remote reader pending" (datareader tokens for local writers) and "pres reader matching remote
// writer pending" (datawriter tokens for local readers), which exist only with authentication,
// until matching applies them (PRESPsService_removePendingMatch, match_security.h) or either
// endpoint goes: a local endpoint's destruction (endpoint_lifecycle.h), a remote endpoint's
// removal or refusal (matching_events.h) and a remote participant's removal drop them. Every
// record removed gives its sample back to the participant's security channel through the
// tables' record finalizer.
#pragma once

#include <cstdint>

#include "containers/worker.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/match_record.h"
#include "rtps/guid.h"

struct PRESSecurityChannelSample;
struct REDAExclusiveArea;

// The most pending records one remote participant may hold in both pending tables together.
// Tokens naming further endpoints of that participant are dropped until matching or a removal
// makes room: a peer cannot grow the tables by naming endpoints it never announces.
constexpr int32_t PRES_PS_SERVICE_PENDING_MATCH_MAX_PER_REMOTE_PARTICIPANT = 64;

// Saves a copy of the received crypto-tokens message for the pair (a newer message replaces the
// one saved before), under the exclusive area of the local endpoint's record. 1 saved; 0 after
// the logged failure, and when the remote participant already holds the most pending records.
int PRESPsService_assertPendingMatch(PRESPsService *service, const PRESPsServiceMatchingKey *matchingKey,
                                     const PRESSecurityChannelSample *cryptoTokensSample,
                                     REDAExclusiveArea *localEndpointEA, REDAWorker *worker);

// Drops every pending record whose remote endpoint belongs to the remote participant. 1 done
// (also when there were none); 0 after the logged failure.
int PRESPsService_removeRemoteParticipantPendingMatches(PRESPsService *service, const MIGRtpsGuidPrefix *prefix,
                                                        REDAWorker *worker);

// The record finalizer of both pending tables (its parameter is the service): the saved sample
// goes back to the participant's security channel.
void PRESPsService_finalizePendingMatchRecord(void *service, void *key, void *readOnlyArea, void *rw,
                                              REDAWorker *worker);
