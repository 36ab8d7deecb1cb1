// What the participant factory asks of the participant's wrapper: creation (the new participant's
// interface, or null), deletion and the way back to the function-interface participant. Defined
// with the participant's wrapper.
#pragma once

#include "korvane/dds_domain_participant.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"

class DDSDomainParticipant;
class DDSDomainParticipantFactory;
class DDSDomainParticipantListener;

// A new participant of factory, enabled when the factory's QoS says so.
DDSDomainParticipant *DDSDomainParticipant_impl_createI(DDSDomainParticipantFactory *factory, DDS_DomainId_t domain_id,
                                                        const DDS_DomainParticipantQos &qos,
                                                        DDSDomainParticipantListener *listener, DDS_StatusMask mask);
// A new participant, never enabled here; *need_enable (when given) tells whether the factory's
// QoS wants it enabled.
DDSDomainParticipant *DDSDomainParticipant_impl_create_disabledI(DDSDomainParticipantFactory *factory,
                                                                 DDS_DomainId_t domain_id, DDS_Boolean *need_enable,
                                                                 DDS_Boolean register_predefined_types,
                                                                 const DDS_DomainParticipantQos &qos,
                                                                 DDSDomainParticipantListener *listener,
                                                                 DDS_StatusMask mask);
DDS_ReturnCode_t DDSDomainParticipant_impl_deleteI(DDSDomainParticipant *participant);
// The function-interface participant under participant (null for null).
DDS_DomainParticipant *DDSDomainParticipant_impl_c_participantI(DDSDomainParticipant *participant);
