// The service's read side: local groups and endpoints found by GUID, remote endpoints checked by
// GUID, the walk over a kind of group, the walks over remote readers and writers, and the
// properties of one remote endpoint read back.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/cursor.h"
#include "presentation/service/ps_service.h"
#include "presentation/service/remote_endpoint_property.h"
#include "rtps/guid.h"

// Slot 18: the group, writer or reader with that GUID (not destroyed), or null.
void *PRESPsService_lookupEntity(PRESService *me, int *failReason, const MIGRtpsGuid *guid, REDAWorker *worker);
