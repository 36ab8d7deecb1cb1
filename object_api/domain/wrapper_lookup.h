// From a function-interface entity to the object the application holds for it, through the
// entity's user object (its wrapper). Each gives null for null and for an entity without a
// wrapper (one the function interface made directly). Each is defined with its entity's wrapper.
#pragma once

#include "korvane/dds_domain_participant_listener.h"

class DDSDomainParticipant;
class DDSTopic;
struct DDS_DomainParticipant;
class DDSDataWriter;
class DDSDataReader;
class DDSSubscriber;

// The participant's DDSDomainParticipant part.
DDSDomainParticipant *DDSDomainParticipant_impl_interface_ofI(DDS_DomainParticipant *participant);
// The topic's DDSTopic part.
DDSTopic *DDSTopic_impl_interface_ofI(DDS_Topic *topic);
// The typed writer the writer's type support made: what create_datawriter returned.
DDSDataWriter *DDSDataWriter_impl_typed_writer_ofI(DDS_DataWriter *writer);
// The typed reader the reader's type support made: what create_datareader returned.
DDSDataReader *DDSDataReader_impl_typed_reader_ofI(DDS_DataReader *reader);
// The subscriber's DDSSubscriber part.
DDSSubscriber *DDSSubscriber_impl_interface_ofI(DDS_Subscriber *subscriber);
