// The factory's lookups of its participants.
#pragma once

#include "api/domain/participant_modules.h"
#include "korvane/dds_participant_lookup.h"

// The node through which the factory lists a participant (participant, domain id), newest first.
typedef DDS_DomainParticipantListNode DDS_DomainParticipantFactoryNode;
