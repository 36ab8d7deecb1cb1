// The index condition: a read condition record whose presentation condition is an index
// condition of the presentation reader.
#pragma once

#include "api/pubsub/read_condition.h"
#include "korvane/dds_user_object.h"

// The allocation size and alignment of an index condition with the index_condition_user_object
// settings.
DDS_Long DDS_IndexCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_IndexCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);
