// Whether a local writer's or reader's protocol leaves out UDP loopback destinations because the
// shared-memory transport already reaches this host.
#pragma once

#include <cstdint>

struct PRESPsService;
struct REDAWorker;

// Both flags 0 unless a shared-memory transport is installed; then each flag is 1 when the UDPv4
// (or UDPv6) transport is installed and leaves the use of the loopback interface open (-1). A
// failed precondition leaves both flags untouched.
void PRESPsService_setIgnoreRedundantLoopbackDestinations(PRESPsService *service,
                                                          int32_t *ignoreRedundantUdpv4LoopbackDestinations,
                                                          int32_t *ignoreRedundantUdpv6LoopbackDestinations,
                                                          REDAWorker *worker);
