// The participant's entity lookup without argument checks or log context, and the console of its
// table database.
#pragma once

#include "korvane/dds_participant_diagnostics.h"

// The lookup of DDS_DomainParticipant_lookup_entity; the key's participant prefix is not compared
// with the participant's own (the factory's lookup chose the participant by it).
DDS_Entity *DDS_DomainParticipant_lookup_entityI(DDS_DomainParticipant *self, const DDS_BuiltinTopicKey_t *key);

// Runs the table database's interactive console on the calling thread, reading one-letter
// commands from the standard input until "e" (or its end); a null participant, or one without a
// worker or database, logs the bad parameter and returns at once.
void DDS_DomainParticipant_start_database_interactive_shellI(DDS_DomainParticipant *self);
