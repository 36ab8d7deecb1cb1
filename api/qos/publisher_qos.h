// The publisher QoS against its participant and at the boundary to the presentation writer group
// property.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_publisher_qos.h"
#include "presentation/service/records/endpoint_property.h"

// The defaults of every member, in member order; self must hold nothing (nothing is released).
void DDS_PublisherQos_get_defaultI(DDS_PublisherQos *self);
// First failure logged: group data longer than the participant's publisher group-data limit,
// partitions beyond its partition limits, access scope HIGHEST_OFFERED, a publisher name or role
// name above 255 characters.
DDS_Boolean DDS_PublisherQos_is_consistentI(const DDS_PublisherQos *self, const DDS_DomainParticipant *participant);
// Into the writer group property: the creator's vendor-specific flag, presentation, autoenable,
// the group data lent, partition, asynchronous publisher, the vendor-specific flag of protocol,
// the publisher name. The first failing member is logged ("ERROR: Failed to set %s") and its code
// returned. The property has no field for the service id: it is only the caller's.
DDS_ReturnCode_t DDS_PublisherQos_to_presentation_qos(DDS_PublisherQos *self, DDS_Boolean vendor_specific_entity,
                                                      PRESPsWriterGroupProperty *property, DDS_Long service_id);
// The way back; exclusive_area and protocol are the caller's.
DDS_ReturnCode_t DDS_PublisherQos_from_presentation_qos(DDS_PublisherQos *self,
                                                        const PRESPsWriterGroupProperty *property);
// Lends the group data (grown to group_data_maximum octets), then gives the publisher name
// buffers of 255 characters.
DDS_ReturnCode_t DDS_PublisherQos_setup_presentation_qosI(DDS_PublisherQos *self, PRESPsWriterGroupProperty *property,
                                                          DDS_Long group_data_maximum);
// Releases the name buffers of setup.
DDS_ReturnCode_t DDS_PublisherQos_finalize_presentation_policiesI(PRESPsWriterGroupProperty *property);
