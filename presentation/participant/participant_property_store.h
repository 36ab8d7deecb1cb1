// Dividing a participant property along its immutable and mutable parts: the comparison that a
// property change must pass, and the two stores creation and the property change use.
#pragma once

#include "presentation/participant/participant_core.h"

// 0 when every immutable member of property equals the participant's; otherwise the result of the
// first that differs (logged "!equal property: %s" with its label).
int PRESParticipant_compareImmutableProperty(const PRESParticipant *me, const PRESParticipantProperty *property);
// 1 when the mutable members may take property's values now; 0 after "!modify immutable property
// of Participant" when the name would change on an enabled participant.
int PRESParticipant_checkMutableProperty(const PRESParticipant *me, const PRESParticipantProperty *property);
// Copies the whole property in, keeping the participant's own user data, property list,
// auto-enable flag, names and transport information. 1.
int PRESParticipant_storeImmutableProperty(PRESParticipant *me, const PRESParticipantProperty *property);
// Stores the mutable members, taking buffers from the participant's pools; changed (optional)
// tells whether anything changed (the locator lists always count). A failure leaves the members
// stored before it in place.
int PRESParticipant_storeMutableProperty(PRESParticipant *me, int *changed, const PRESParticipantProperty *property);
// A name's buffer from the participant's name pool: taken (as an empty string) when incoming is
// present and own has none, given back (own null) when incoming is absent. false after "!get
// buffer for Participant" when the pool has none.
bool PRESParticipant_prepareNameBuffer(char **own, const char *incoming, REDAFastBufferPool *pool, const char *method);
