// What the built-in channels and participant discovery attach to the participant, and the test
// whether a GUID names one of the participant's own entities.
#pragma once

#include "presentation/participant/participant_core.h"

// Attach once: a null channel detaches; a second non-null channel while one is attached fails
// and keeps the first. No lock: the channels attach themselves when enabled.
int PRESParticipant_setInterParticipantChannel(PRESParticipant *me, PRESInterParticipant *channel);
int PRESParticipant_setLocatorPingChannel(PRESParticipant *me, PRESLocatorPingChannel *channel);
int PRESParticipant_setSecurityChannel(PRESParticipant *me, PRESSecurityChannel *channel);
// Replaced unconditionally inside the participant's area; a forwarder without
// transformSampleToCdr is refused.
int PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(
    PRESParticipant *me, const PRESParticipantBuiltinChannelDiscoveryForwarder *forwarder, REDAWorker *worker);
// 1 when the GUID has the participant's prefix and is not the participant's own GUID.
int PRESParticipant_containsEntity(const PRESParticipant *me, const MIGRtpsGuid *guid);
