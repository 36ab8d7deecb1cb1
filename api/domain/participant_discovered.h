// Internals of the participant's discovered-entity operations.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_participant_discovered.h"

// The participant's cached transport_info_list_max_length; self is not checked.
DDS_Long DDS_DomainParticipant_get_transport_info_list_max_lengthI(const DDS_DomainParticipant *self);
