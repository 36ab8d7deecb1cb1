// The user-object policy to and from the presentation participant and the publish/subscribe
// service. The forward conversions and the service comparison work through each entity kind's
// size and alignment calculators; the read-backs copy the stored numbers straight back, so a
// policy read from a running participant holds allocation sizes and alignments.
#pragma once

#include "korvane/dds_user_object.h"
#include "presentation/participant/participant_core.h"
#include "presentation/service/core/ps_service.h"

// Stores the allocation size and alignment of the participant, flow controller, topic and
// content-filtered topic.
void DDS_UserObjectQosPolicy_to_presentation_qos_policy(const DDS_UserObjectQosPolicy *self,
                                                        PRESParticipantProperty *dst);
// Reads those four entries back.
void DDS_UserObjectQosPolicy_from_presentation_qos_policy(DDS_UserObjectQosPolicy *self,
                                                          const PRESParticipantProperty *src);
// Stores the allocation size and alignment of publisher, writer, subscriber, reader and the
// three condition kinds.
void DDS_UserObjectQosPolicy_to_service_property(const DDS_UserObjectQosPolicy *self, PRESPsServiceProperty *dst);
// Reads those seven entries back.
void DDS_UserObjectQosPolicy_from_service_property(DDS_UserObjectQosPolicy *self, const PRESPsServiceProperty *src);
// The seven service entries of a requested policy against the current one read back.
DDS_Boolean DDS_UserObjectQosPolicy_is_service_qos_equal(const DDS_UserObjectQosPolicy *requested,
                                                         const DDS_UserObjectQosPolicy *current);
