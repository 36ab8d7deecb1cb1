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
