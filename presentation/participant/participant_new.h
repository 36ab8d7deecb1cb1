// Creation and deletion of the presentation participant. Creation builds the record, its pools,
// its tables with their cursors, the per-worker semaphores, the default content filter and the
// receive facade in a fixed order; a creation that fails part way releases what it built in the
// order of deletion and returns null. Deletion releases a shut-down participant.
#pragma once

#include "presentation/participant/participant_core.h"

// The names of the participant's fourteen tables, in creation order.
extern const char *const PRES_PARTICIPANT_TABLE_NAMES[14];

// Gives the buffers of the participant's own property back to its pools: user data, property list,
// names and transport information, each when it has one. A buffer that cannot be given back is
// kept (with its pool) and makes the result 0; the others are given back all the same.
int PRESParticipant_returnPropertyBuffers(PRESParticipant *me, const char *method);

// Resets and frees the purge listener; deletion releases it through its owner's delete.
void PRESRemoteParticipantPurgeListener_finalize(PRESRemoteParticipantPurgeListener *listener);
