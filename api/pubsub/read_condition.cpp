// The user-object allocation of the read and query condition record.
#include "api/pubsub/read_condition.h"

#include "api/base/user_object_layout.h"

namespace {
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_ReadCondition));
}  // namespace

DDS_Long DDS_ReadCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_ReadCondition), settings);
}

DDS_Long DDS_ReadCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}

DDS_Long DDS_QueryCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_ReadCondition), settings);
}

DDS_Long DDS_QueryCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}
