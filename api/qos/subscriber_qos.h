// The subscriber QoS against its participant and at the boundary to the presentation reader group
// property.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_subscriber_qos.h"
#include "presentation/service/records/endpoint_property.h"

// The defaults of every member, in member order. Nothing self held is released: callers pass a
// structure that holds nothing (freshly constructed, or finalized).
void DDS_SubscriberQos_get_defaultI(DDS_SubscriberQos *self);
// First failure logged: group data longer than the participant's subscriber group-data limit,
// partitions beyond its partition limits, a subscriber name or role name above 255 characters.
// The access scope is not checked.
DDS_Boolean DDS_SubscriberQos_is_consistentI(const DDS_SubscriberQos *self, const DDS_DomainParticipant *participant);
// Into the reader group property: the creator's vendor-specific flag, presentation, the group data
// lent, autoenable, partition, the vendor-specific flag of protocol, the subscriber name. The
// first failing member is logged ("ERROR: Failed to set %s") and its code returned. The property
// has no field for the service id: it is only the caller's.
DDS_ReturnCode_t DDS_SubscriberQos_to_presentation_qos(DDS_SubscriberQos *self, DDS_Boolean vendor_specific_entity,
                                                       PRESPsReaderGroupProperty *property, DDS_Long service_id);
// The way back; exclusive_area and protocol are the caller's.
DDS_ReturnCode_t DDS_SubscriberQos_from_presentation_qos(DDS_SubscriberQos *self,
                                                         const PRESPsReaderGroupProperty *property);
// Lends the group data (grown to group_data_maximum octets), then gives the subscriber name
// buffers of 255 characters.
DDS_ReturnCode_t DDS_SubscriberQos_setup_presentation_qosI(DDS_SubscriberQos *self,
                                                           PRESPsReaderGroupProperty *property,
                                                           DDS_Long group_data_maximum);
// Releases the name buffers of setup.
DDS_ReturnCode_t DDS_SubscriberQos_finalize_presentation_policiesI(PRESPsReaderGroupProperty *property);
