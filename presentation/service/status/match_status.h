// The match statuses of local endpoints: a reader's subscription-matched and liveliness-changed
// statuses (the liveliness of its matched writers), a writer's publication-matched and
// reliable-reader-activity statuses (the activity of its matched reliable readers). Every change of
// one match updates the counters, names the remote endpoint as the last one, is offered to the
// listeners, triggers the endpoint's status condition and, when no listener took it, leaves the
// changes counted for a later read.
//
// The caller has the endpoint's record open for change; listeners run on the caller's thread.
#pragma once

#include <cstdint>

#include "presentation/service/status/endpoint_status.h"
#include "rtps/guid.h"

struct PRESPsService;
struct PRESPsServiceReaderRW;
struct PRESPsServiceWriterRW;
struct REDAWorker;

// The kinds of change of one match.
constexpr int32_t PRES_PS_SERVICE_MATCH_NEW_ACTIVE = 0;        // a match became active
constexpr int32_t PRES_PS_SERVICE_MATCH_BECAME_ACTIVE = 1;     // the remote endpoint is alive again
constexpr int32_t PRES_PS_SERVICE_MATCH_ACTIVE_DELETED = 2;    // an active match was removed
constexpr int32_t PRES_PS_SERVICE_MATCH_BECAME_INACTIVE = 3;   // the remote endpoint is not alive
constexpr int32_t PRES_PS_SERVICE_MATCH_INACTIVE_DROPPED = 4;  // an inactive match was removed

// The counter rule of a liveliness-changed status; the remote endpoint becomes the last handle.
void PRESPsService_updateLivelinessChangedStatus(PRESLivelinessChangedStatus *status, const MIGRtpsGuid *remoteGuid,
                                                 int32_t kind);
void PRESPsService_updateLocalReaderMatchStatus(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                                const MIGRtpsGuid *remoteWriterGuid, int32_t kind,
                                                REDAWorker *worker);
// updateActivity: whether the remote reader takes part in the writer's activity status.
void PRESPsService_updateLocalWriterMatchStatus(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                                const MIGRtpsGuid *remoteReaderGuid, int updateActivity,
                                                int32_t kind, REDAWorker *worker);
