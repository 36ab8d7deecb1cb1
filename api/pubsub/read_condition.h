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

struct PRESPsReadCondition;
struct PRESPsIndexCondition;

// Whether the condition is an index condition; false with a logged error for null.
DDS_Boolean DDS_Condition_is_index_conditionI(DDS_Condition *self);
// The condition's presentation condition, seen as a read or query condition and as an index
// condition; null for a null condition.
PRESPsReadCondition *DDS_ReadCondition_get_presentation_read_conditionI(DDS_ReadCondition *self);
PRESPsIndexCondition *DDS_ReadCondition_get_presentation_index_conditionI(DDS_ReadCondition *self);
