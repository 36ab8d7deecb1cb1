// The user-object allocation of the DataWriter record.
#include "api/pubsub/data_writer.h"

#include "api/base/user_object_layout.h"

namespace {
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_DataWriter));
}  // namespace

DDS_Long DDS_DataWriter_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_DataWriter), settings);
}

DDS_Long DDS_DataWriter_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}
