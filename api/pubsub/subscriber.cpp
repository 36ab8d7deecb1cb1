// The user-object allocation of the Subscriber record.
#include "api/pubsub/subscriber.h"

#include "api/base/user_object_layout.h"
#include "presentation/entity.h"
#include "presentation/service/records/local_endpoint.h"

namespace {
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_Subscriber));
}  // namespace

DDS_Long DDS_Subscriber_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_Subscriber), settings);
}

DDS_Long DDS_Subscriber_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}

DDS_Subscriber *DDS_Subscriber_get_from_presentation_subscriberI(const PRESPsReaderGroup *group) {
  if (group == nullptr) {
    return nullptr;
  }
  return static_cast<DDS_Subscriber *>(PRESEntity_getUserObject(&group->_parent._parent));
}
