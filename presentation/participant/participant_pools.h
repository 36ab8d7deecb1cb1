// The buffer pools the participant's records take their variable-size parts from, made in a
// fixed order from the creation property, and the TypeObject serialization buffer.
#pragma once

#include "presentation/participant/participant_core.h"

// The growth of the pools sized per remote participant: the table's growth with one more
// initial buffer and one more at most (an unlimited maximum stays unlimited).
REDAFastBufferPoolGrowthProperty PRESParticipant_getRemoteParticipantPoolGrowth(const PRESParticipantProperty *p);
// Octets of one remote participant's property-list buffer: the entries, each with room for the
// terminators of its name and value, then the string space.
int32_t PRESParticipant_getPropertyListBufferSize(int32_t maxProperties, int32_t maxStringLength);

// Makes the pools whose conditions hold, in order; a failure logs "!create %s" with the pool's
// name, deletes what was made and returns 0.
int PRESParticipant_createPools(PRESParticipant *me);
// Deletes every pool and the serialization buffer that exist, and clears them.
void PRESParticipant_deletePools(PRESParticipant *me);
