// The read condition record, also the record of every query and index condition. The
// presentation reader allocates it in the user-object area of each of its read, query and index
// conditions, followed by the application's user object.
#pragma once

#include "api/pubsub/condition.h"
#include "korvane/dds_user_object.h"

struct DDS_DataReader;

struct DDS_ReadCondition {
  DDS_Condition _base{};
  // The reader that owns the condition.
  DDS_DataReader *_reader{};
  // The owning reader is vendor-specific: finalizing skips the object interface's callback.
  DDS_Boolean _isVendorSpecific{};
};

// The allocation size and alignment of a read and of a query condition with the
// read_condition_user_object and query_condition_user_object settings.
DDS_Long DDS_ReadCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_ReadCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_QueryCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_QueryCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);
