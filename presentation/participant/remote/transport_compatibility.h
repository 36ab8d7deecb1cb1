// The checks that compare a remote participant's transports with the local participant's and warn
// about settings that keep the two from talking: the same-host check of every assertion (one side
// without shared memory while the local UDP transports ignore the loopback interface) and the
// matching of the announced transport information when a record is made, which also decides
// whether shared memory may be used with that participant.
#pragma once

#include <cstdint>

#include "presentation/participant/participant_core.h"
#include "presentation/participant/remote/remote_participant_records.h"

struct PRESRemoteParticipantProperty;

// 1 when a locator of that kind is among the counted ones.
int PRESParticipant_containsTransportLocator(const PRESLocatorQosPolicy *locators, int32_t kind);
// 1 when a local locator of kind UDPv4 or of the given UDPv6 kind equals a remote locator in kind
// and address (ports are not compared).
int PRESParticipant_containsSameHostLocator(const PRESLocatorQosPolicy *local, const PRESLocatorQosPolicy *remote,
                                            int32_t udpv6Kind);

// The warning of a remote participant on this host that has no shared memory where this one has
// (or the other way round) while the local UDPv4 or UDPv6 transport ignores the loopback interface.
// Only warns.
void PRESParticipant_checkSameHostTransports(PRESParticipant *me, const PRESRemoteParticipantProperty *property,
                                             REDAWorker *worker);

// Compares the announced transport information with the local one, warns about mismatched locator
// kinds and message sizes, and sets *isShmemTransportIncompatible (may be null) when shared memory
// must not be used with the remote participant.
void PRESParticipant_checkTransportInfoMatching(PRESParticipant *me, const PRESRemoteParticipantProperty *property,
                                                const PRESRemoteParticipantKey *remoteParticipantKey,
                                                int32_t *isShmemTransportIncompatible, REDAWorker *worker);
