// Replacing the property of a local writer or reader of the publish/subscribe service (slot 29 of
// its method table). A disabled endpoint only stores it; an enabled one has every consequence
// pushed into its history, protocol endpoint and bookkeeping, its matches re-evaluated later on
// the event thread, endpoint discovery told, and its own remote-endpoint image asserted again.
#pragma once

#include "presentation/participant/participant_types.h"

// p is a PRESPsWriterProperty or a PRESPsReaderProperty by the endpoint's kind. failReason (may
// be null) reads 0x020D1001 on failure, 0x020D1005 for a refused immutable change. 1 / 0; a
// refused change leaves the endpoint's record as it was.
int PRESPsService_setLocalEndpointProperty(PRESService *service, int *failReason, PRESLocalEndpoint *endpoint,
                                           const void *p, REDAWorker *worker);
