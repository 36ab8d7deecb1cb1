// What the participant ignores: remote participants and endpoints in "ignoredEntity" (a
// participant as its GUID prefix with object id 0, an endpoint by its whole GUID) and locators in
// "ignoredLocator". Ignoring a participant removes everything already known of it; with the
// NOT_ALIVE_FIRST replacement a full table drops the participant entry seen alive longest ago,
// and every refused announcement of an ignored participant counts as seeing it alive.
#pragma once

#include <cstdint>

#include "netio/locator.h"
#include "presentation/participant/participant_core.h"
#include "rtps/guid.h"

constexpr int32_t PRES_IGNORED_ENTITY_REPLACEMENT_NO_REPLACEMENT = 0;
constexpr int32_t PRES_IGNORED_ENTITY_REPLACEMENT_NOT_ALIVE_FIRST = 1;

// Enters the participant of guidIn (its prefix selects) and, the first time, tells discovery and
// removes the participant with all its remote endpoints. 1 / 0.
int PRESParticipant_ignoreRemoteParticipant(PRESParticipant *me, const MIGRtpsGuid *guidIn, REDAWorker *worker);
// The same for a participant denied access by the security layer: the entry counts against the
// participant's ceiling of such entries (ignoredDeniedParticipantMax), past which the oldest goes.
int PRESParticipant_ignoreDeniedRemoteParticipant(PRESParticipant *me, const MIGRtpsGuid *guidIn,
                                                  REDAWorker *worker);
// Enters the endpoint and removes it from the service of serviceId. 1 / 0.
int PRESParticipant_ignoreRemoteEndpoint(PRESParticipant *me, int32_t serviceId, const MIGRtpsGuid *guidIn,
                                         REDAWorker *worker);
// Enters a GUID, never replacing another entry. 1 / 0.
int PRESParticipant_assertEntityToIgnoreTable(PRESParticipant *me, const MIGRtpsGuid *guidIn, REDAWorker *worker);
// Takes the locator out of "ignoredLocator" (1 whether or not it was there).
int PRESParticipant_unignoreLocator(PRESParticipant *me, const QEXNetioLocator *locator, REDAWorker *worker);
// The "ignoredEntity" record finalizer (the participant is its parameter).
void PRESParticipant_finalizeIgnoredEntityRecord(void *participant, void *key, void *readOnlyArea,
                                                 void *readWriteArea, REDAWorker *worker);
