// The participant's listener record: the function interface's three-part record whose callbacks
// lead to an application's DDSDomainParticipantListener.
#pragma once

#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_types.h"
#include "korvane/object_listeners.h"

// The record for listener: every listener_data word the listener (as a DDSDomainParticipantListener)
// and every callback its forwarder; all null words for a null listener.
DDS_DomainParticipantListener DDSDomainParticipant_listener_recordI(DDSDomainParticipantListener *listener);
// The application's listener of a record made by DDSDomainParticipant_listener_recordI; null for
// a record of null words and for one the function interface was given by other means.
DDSDomainParticipantListener *DDSDomainParticipant_listener_of_recordI(const DDS_DomainParticipantListener &record);

class DDSDomainParticipant;

// The registrations of the built-in types with a new participant, each under its type support's
// own name: the four discovery types and the service request, then the four built-in data types;
// and the four data types' unregistration. Each stops at the first call that is not OK, returns
// its code and leaves the types registered before it in place.
DDS_ReturnCode_t DDSDomainParticipant_register_builtin_topic_typesI(DDSDomainParticipant *participant);
DDS_ReturnCode_t DDSDomainParticipant_register_predef_typesI(DDSDomainParticipant *participant);
DDS_ReturnCode_t DDSDomainParticipant_unregister_predef_typesI(DDSDomainParticipant *participant);
