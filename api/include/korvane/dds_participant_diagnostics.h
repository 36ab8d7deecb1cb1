// A participant's current time on its external clock, and the lookup of one of its own
// entities by the built-in topic key under which discovery announces it.
#pragma once

#include "korvane/dds_entity.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

// The time on the clock "dds.clock.external_clock" names in the participant's current QoS (the
// system clock when the property is absent): OK, BAD_PARAMETER for a null argument, ERROR when
// the QoS cannot be read, the property names no available clock, or the clock cannot be read.
DDS_ReturnCode_t DDS_DomainParticipant_get_current_time(DDS_DomainParticipant *self, DDS_Time_t *current_time);

// The participant's topic (its entity part), publisher, subscriber, data writer or data reader
// with that key; null for a participant's key, an unknown kind, or no such entity of this
// participant.
DDS_Entity *DDS_DomainParticipant_lookup_entity(DDS_DomainParticipant *self, const DDS_BuiltinTopicKey_t *key);
