// The user-object allocation of the ContentFilteredTopic record.
#include "api/filter/content_filtered_topic.h"

#include "api/base/user_object_layout.h"

namespace {
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_ContentFilteredTopic));
}  // namespace

DDS_Long DDS_ContentFilteredTopic_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_ContentFilteredTopic), settings);
}

DDS_Long DDS_ContentFilteredTopic_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}
