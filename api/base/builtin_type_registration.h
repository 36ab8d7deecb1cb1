// Registration of the four built-in types with a new participant.
#pragma once

#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

// Registers String, Octets, KeyedString and KeyedOctets with the participant, in this order, each
// under its own type name; the first result that is not OK ends the walk and is returned.
DDS_ReturnCode_t DDS_DomainParticipant_register_builtin_typesI(DDS_DomainParticipant *participant);
