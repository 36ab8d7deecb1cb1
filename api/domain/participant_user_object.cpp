// The user-object allocation of the participant record.
#include "api/domain/participant_user_object.h"

#include "api/base/user_object_layout.h"
#include "api/domain/domain_participant.h"

namespace {
// Worked out at compile time from 8 and the record's own alignment.
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(8, alignof(DDS_DomainParticipant));
}  // namespace

DDS_Long DDS_DomainParticipant_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_DomainParticipant), settings);
}

// Pass the same settings as to the size calculation, so that both results describe one allocation.
DDS_Long DDS_DomainParticipant_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}
