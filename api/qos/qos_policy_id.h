// The translation of QoS policy identifiers between the function interface's numbering and the
// presentation layer's (0 to 31; the two agree on 0 to 14). A number without a counterpart is
// logged and gives -1.
#pragma once

#include <cstdint>

#include "korvane/dds_qos_policy_id.h"

// The function interface's id of a presentation id. Presentation id 28 reads back as LocatorFilter
// (1028), which has no presentation id the other way; 15 and every value outside 0 to 31 log
// "ERROR: Failed to get %s" with "policy ID (unknown ID)" and give -1.
DDS_QosPolicyId_t DDS_QosPolicyId_from_presentation_idI(int32_t presentationId);

// The presentation id of a policy id; an id without one (LocatorFilter, the policies the
// presentation layer does not know, unassigned numbers) logs "ERROR: Failed to set %s" with
// "policy ID (unknown ID)" and gives -1.
int32_t DDS_QosPolicyId_to_presentation_idI(DDS_QosPolicyId_t id);

// The number of dense policy slots, one per assigned id.
inline constexpr int32_t DDS_QOS_POLICY_COUNT = 60;

// The dense slot of a policy id (0 to DDS_QOS_POLICY_COUNT - 1): the XML QoS reader marks in it
// that the policy's element was read. -1, silently, for 0 and every unassigned number.
int32_t DDS_QosPolicyId_to_indexI(DDS_QosPolicyId_t id);
