// The user-object allocation of the index condition, a read condition record.
#include "api/base/index_condition.h"

#include "api/base/user_object_layout.h"

namespace {
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_ReadCondition));
}  // namespace

DDS_Long DDS_IndexCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_ReadCondition), settings);
}

DDS_Long DDS_IndexCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}
