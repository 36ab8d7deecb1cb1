// Deleting what a participant contains.
#pragma once

#include "korvane/dds_domain_participant.h"
#include "korvane/dds_types.h"

// Deletes every publisher, subscriber, writer, reader, content-filtered topic and topic the
// application created in the participant; the participant stays usable. BAD_PARAMETER,
// ILLEGAL_OPERATION (inside a listener), a factory hook's veto, or the first failure's code (the
// entities that could be deleted are gone).
DDS_ReturnCode_t DDS_DomainParticipant_delete_contained_entities(DDS_DomainParticipant *self);
// Deletes the built-in entities the application did not ask for; BAD_PARAMETER for a null
// participant.
DDS_ReturnCode_t DDS_DomainParticipant_delete_non_user_entities(DDS_DomainParticipant *self);
