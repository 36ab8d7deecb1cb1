// Creating and removing the participant's tables about other participants ("remoteParticipant",
// "ignoredEntity", "ignoredLocator", "locatorRemoteParticipant") with their per-worker cursors.
#pragma once

#include <cstdint>

#include "containers/database.h"
#include "containers/hashed_skiplist.h"
#include "containers/ordered_data_type.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_table_access.h"

extern const char *const PRES_REMOTE_PARTICIPANT_TABLE_NAME;          // "remoteParticipant"
extern const char *const PRES_IGNORED_ENTITY_TABLE_NAME;              // "ignoredEntity"
extern const char *const PRES_IGNORED_LOCATOR_TABLE_NAME;             // "ignoredLocator"
extern const char *const PRES_LOCATOR_REMOTE_PARTICIPANT_TABLE_NAME;  // "locatorRemoteParticipant"

// The first key word, taken as signed, modulo the buckets, made non-negative.
int PRESParticipant_hashFirstKeyWord(const void *key, int32_t bucketCount);

// The four tables, in creation order; on failure nothing of them is left.
int PRESParticipant_createRemoteParticipantTable(PRESParticipant *me, REDAWorker *worker);
int PRESParticipant_createIgnoreTables(PRESParticipant *me, REDAWorker *worker);
int PRESParticipant_createLocatorRemoteParticipantTable(PRESParticipant *me, REDAWorker *worker);
void PRESParticipant_destroyRemoteTables(PRESParticipant *me, REDAWorker *worker);
