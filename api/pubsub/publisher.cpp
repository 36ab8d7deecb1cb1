// The user-object allocation of the Publisher record.
#include "api/pubsub/publisher.h"

#include "api/base/user_object_layout.h"

namespace {
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_Publisher));
}  // namespace

DDS_Long DDS_Publisher_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_Publisher), settings);
}

DDS_Long DDS_Publisher_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}
