// The data writer QoS against its participant and at the boundary to the presentation writer
// property.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_datawriter_qos.h"
#include "presentation/service/records/endpoint_property.h"

// Releases what self holds, then writes every default.
void DDS_DataWriterQos_get_defaultI(DDS_DataWriterQos *self);
// The cross-policy rules in their order; the first failure is logged and gives false.
// object_id_was_automatic, when given, is the writer's flag that its object id was chosen
// automatically at creation (a set-QoS passes it; creation and defaults pass null).
DDS_Boolean DDS_DataWriterQos_is_consistentI(const DDS_DataWriterQos *self, const DDS_DomainParticipant *participant,
                                             const DDS_Boolean *object_id_was_automatic);
// False (each reason logged "unsupported %s") when the writer history plug-in is the durable
// one and the writer batches or has channels.
DDS_Boolean DDS_DataWriterQos_is_supportedI(const DDS_DataWriterQos *self);

// Into the presentation writer property, in the order of its steps: the reserved built-in writers
// (refused: the participant announcer 0x000100C2 and the locator-ping writer 0x00020182; the
// stateless-message writer 0x000201C3 marked anonymous towards its reader 0x000201C4; any other
// reserved id refused), the delivery and timing members, the lent user data, the protocol, the
// enabled transports, the unicast locators (from the participant's index, ports and network
// configurator when the writer names unicast settings or transports), the encapsulations, the
// publication members and the channels' locator filters. The first failure is logged and its code
// returned (1 for the refusals); what was converted before stays for
// DDS_DataWriterQos_finalize_presentation_qosI to release. The property has no fields for the
// service id, the reserved-channel flag or a separate maximum-samples word: the presentation layer
// takes those from the service and from resourceLimits.
DDS_ReturnCode_t DDS_DataWriterQos_to_presentation_qosI(DDS_DataWriterQos *self, PRESPsWriterProperty *property,
                                                        const DDS_DomainParticipant *participant,
                                                        DDS_UnsignedLong object_id);
// The way back; transport_selection, unicast, encapsulation and multi_channel are the caller's
// (kept with the entity). The first failure is logged ("ERROR: Failed to get %s") and returned.
DDS_ReturnCode_t DDS_DataWriterQos_from_presentation_qos(DDS_DataWriterQos *self,
                                                         const PRESPsWriterProperty *property,
                                                         const DDS_DomainParticipant *participant);
// Lends the user data (grown to user_data_maximum), the publication name (255 characters each),
// prepares the property list and the availability for the presentation layer to fill; stops at
// the first failure.
DDS_ReturnCode_t DDS_DataWriterQos_setup_presentation_qosI(DDS_DataWriterQos *self, PRESPsWriterProperty *property,
                                                           DDS_Long user_data_maximum, DDS_Long property_list_maximum,
                                                           DDS_Long property_string_maximum,
                                                           DDS_Long endpoint_group_maximum,
                                                           DDS_Long endpoint_group_characters_maximum);
// Releases what setup prepared: the property list, the publication name and the availability.
DDS_ReturnCode_t DDS_DataWriterQos_finalize_presentation_policiesI(PRESPsWriterProperty *property);
// Frees the arrays the conversion made (property entries, required endpoint groups, channel
// filters), each pointer then null, and the encapsulation list.
void DDS_DataWriterQos_finalize_presentation_qosI(PRESPsWriterProperty *property);
