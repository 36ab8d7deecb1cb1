// The data reader QoS against its participant and at the boundary to the presentation reader
// property.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_datareader_qos.h"
#include "presentation/service/records/endpoint_property.h"

// Releases what self holds (self must have been initialized), then writes every default.
void DDS_DataReaderQos_get_defaultI(DDS_DataReaderQos *self);
// The cross-policy rules in their order; the first failure is logged and gives false. A best
// effort reader with a durability beyond VOLATILE is consistent, with a warning.
DDS_Boolean DDS_DataReaderQos_is_consistentI(const DDS_DataReaderQos *self, const DDS_DomainParticipant *participant);

// The way back, in member order; transport_selection, unicast, multicast and encapsulation are the
// caller's (kept with the reader). The first failure is logged ("ERROR: Failed to get %s"; a
// durability failure without a line) and returned.
DDS_ReturnCode_t DDS_DataReaderQos_from_presentation_qos(DDS_DataReaderQos *self,
                                                         const PRESPsReaderProperty *property);
// Lends the user data (grown to user_data_maximum), prepares the availability, the subscription
// name (255 characters each) and the property list for the presentation layer to fill; stops at
// the first failure.
DDS_ReturnCode_t DDS_DataReaderQos_setup_presentation_qosI(DDS_DataReaderQos *self, PRESPsReaderProperty *property,
                                                           DDS_Long user_data_maximum, DDS_Long property_list_maximum,
                                                           DDS_Long property_string_maximum,
                                                           DDS_Long endpoint_group_maximum,
                                                           DDS_Long endpoint_group_characters_maximum);
// Releases what setup prepared: the availability and the subscription name (ERROR when either
// cannot be released, stopping there), then the property list.
DDS_ReturnCode_t DDS_DataReaderQos_finalize_presentation_policiesI(PRESPsReaderProperty *property);
// Frees the arrays a conversion made (property entries, required endpoint groups), each pointer
// then null.
void DDS_DataReaderQos_finalize_presentation_qosI(PRESPsReaderProperty *property);

// Into the presentation reader property, in the order of its steps: the reserved built-in readers
// (refused: the participant announcement reader 0x000100C7 and the locator-ping
// reader 0x00020187; the stateless-message reader 0x000201C4 marked anonymous towards its writer
// 0x000201C3; any other reserved id refused), the delivery and timing members, isolation by the
// property "dds.data_reader.is_isolated", the lent user data, the protocol, the enabled
// transports, the unicast locators (when the reader names unicast settings or transports), the
// effective multicast policy (a copy of multicast, or for an automatic address one setting from
// the participant's multicast mapping for topic_name, keeping the port) and its locators, the
// encapsulation ids on the reader's own locators, then the subscription members. The first failure is logged and its code returned (1 for the
// refusals); what was converted before stays for DDS_DataReaderQos_finalize_presentation_qosI.
// First of all the participant's publish/subscribe service id goes into serviceId; a reserved
// reader, and the secure volatile-message reader 0xFF0202C4, get reservedChannel 1 (else it is left
// as it was).
DDS_ReturnCode_t DDS_DataReaderQos_to_presentation_qos(DDS_DataReaderQos *self,
                                                       DDS_TransportMulticastQosPolicy *effective_multicast,
                                                       PRESPsReaderProperty *property, const char *topic_name,
                                                       DDS_DomainParticipant *participant,
                                                       DDS_UnsignedLong object_id);
