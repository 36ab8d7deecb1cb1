// The user-object allocation of the DataReader record.
#include "api/pubsub/data_reader.h"

#include "api/base/user_object_layout.h"

namespace {
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(8, alignof(DDS_DataReader));
}  // namespace

// The record's size goes in first because DDS_DataReader_createI builds the record at the start of
// the area and puts the user object behind it, at the alignment from the settings.
DDS_Long DDS_DataReader_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_DataReader), settings);
}

DDS_Long DDS_DataReader_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}
