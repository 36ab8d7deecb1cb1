// The allocation size and alignment the presentation participant reserves for the participant
// record with the participant_user_object settings.
#pragma once

#include "korvane/dds_user_object.h"

DDS_Long DDS_DomainParticipant_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_DomainParticipant_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);
