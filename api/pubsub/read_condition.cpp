// The read and query condition record: its user-object allocation and the accessors the reads
// through a condition use.
#include "api/pubsub/read_condition.h"

#include <cstddef>

#include "api/base/api_log.h"
#include "api/base/user_object_layout.h"
#include "presentation/conditions/condition.h"
#include "presentation/reader/read_condition.h"
#include "presentation/store/reader_queue_index.h"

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

DDS_DataReader *DDS_ReadCondition_get_datareader(DDS_ReadCondition *self) {
  return self != nullptr ? self->_reader : nullptr;
}

DDS_Boolean DDS_Condition_is_index_conditionI(DDS_Condition *self) {
  DDSLog_checkParameter(DDS_SUBMODULE_MASK_SUBSCRIPTION, "DDS_Condition_is_index_conditionI", self == nullptr, "self",
                        return DDS_BOOLEAN_FALSE);
  return self->_presentationCondition != nullptr && PRESCondition_is_index_condition(self->_presentationCondition)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

PRESPsReadCondition *DDS_ReadCondition_get_presentation_read_conditionI(DDS_ReadCondition *self) {
  if (self == nullptr || self->_base._presentationCondition == nullptr) {
    return nullptr;
  }
  // A read or query condition's presentation condition is the base member of its record.
  return reinterpret_cast<PRESPsReadCondition *>(reinterpret_cast<char *>(self->_base._presentationCondition) -
                                                 offsetof(PRESPsReadCondition, base));
}

PRESPsIndexCondition *DDS_ReadCondition_get_presentation_index_conditionI(DDS_ReadCondition *self) {
  if (self == nullptr || self->_base._presentationCondition == nullptr) {
    return nullptr;
  }
  static_assert(offsetof(PRESPsIndexCondition, _base) == 0, "an index condition begins with its condition");
  return reinterpret_cast<PRESPsIndexCondition *>(self->_base._presentationCondition);
}
