// The ways a remote participant's record leaves the "remoteParticipant" table: plain removal once
// the built-in channels forgot it, removal with all its remote endpoints, unregistration (a mark
// that the purge pass acts on, or removal at once when the lease already ran out), and removal of
// every participant that announces a locator, which is then ignored. Fail reasons: OK, error, or
// + 8 for a key without a record.
#pragma once

#include <cstdint>

#include "netio/locator.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "rtps/guid.h"

int PRESParticipant_removeRemoteParticipant(PRESParticipant *me, int *failReason,
                                            const PRESRemoteParticipantKey *remoteParticipantKey, REDAWorker *worker);
int PRESParticipant_removeRemoteParticipantWithEndpoints(PRESParticipant *me, int *failReason,
                                                         const PRESRemoteParticipantKey *remoteParticipantKey,
                                                         REDAWorker *worker);
int PRESParticipant_unregisterRemoteParticipant(PRESParticipant *me, int *failReason,
                                                const PRESRemoteParticipantKey *remoteParticipantKey,
                                                REDAWorker *worker);
// Removes every participant that announces the locator (kind, address and port) in any of its four
// lists, then ignores the locator; guid receives the GUID of the last participant removed.
int PRESParticipant_removeRemoteParticipantFromLocator(PRESParticipant *me, const QEXNetioLocator *locator,
                                                       MIGRtpsGuid *guid, REDAWorker *worker);
// Makes the inter-participant and locator ping channels forget the participant.
int PRESParticipant_removeRemoteParticipantFromBuiltinChannels(
    PRESParticipant *me, const MIGRtpsGuidPrefix *remoteParticipantId,
    const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
    const PRESLocatorQosPolicy *metatrafficUnicastLocator, const PRESMulticastLocatorQosPolicy *defaultMulticastLocator,
    const PRESLocatorQosPolicy *defaultUnicastLocator, REDAWorker *worker);
