// The participant's listener record: the function interface's three-part record whose callbacks
// lead to an application's DDSDomainParticipantListener.
#pragma once

#include "korvane/dds_domain_participant_listener.h"
#include "korvane/object_listeners.h"

// The record for listener: every listener_data word the listener (as a DDSDomainParticipantListener)
// and every callback its forwarder; all null words for a null listener.
DDS_DomainParticipantListener DDSDomainParticipant_listener_recordI(DDSDomainParticipantListener *listener);
// The application's listener of a record made by DDSDomainParticipant_listener_recordI; null for
// a record of null words and for one the function interface was given by other means.
DDSDomainParticipantListener *DDSDomainParticipant_listener_of_recordI(const DDS_DomainParticipantListener &record);
