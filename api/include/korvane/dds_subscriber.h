// A subscriber's readers: creating, deleting and enabling them, and the subscriber's accessors.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_Subscriber;
struct DDS_DataReader;
struct DDS_DataReaderSeq;
struct DDS_TopicDescription;

// Passed as a reader QoS: the subscriber's default reader QoS for the topic with the topic's
// policies copied in. Recognised by its address only.
extern const DDS_DataReaderQos DDS_DATAREADER_QOS_USE_TOPIC_QOS;

// A new reader of topic (a topic or a content-filtered topic), enabled when the subscriber's
// entity factory says so; null on failure. qos may be DDS_DATAREADER_QOS_DEFAULT or
// DDS_DATAREADER_QOS_USE_TOPIC_QOS, listener null.
DDS_DataReader *DDS_Subscriber_create_datareader(DDS_Subscriber *self, DDS_TopicDescription *topic,
                                                const DDS_DataReaderQos *qos, const DDS_DataReaderListener *listener,
                                                DDS_StatusMask mask);
// The same with the reader QoS of a profile (the subscriber's default profile when the profile
// name is null); the reader is created after the factory lock is given back.
DDS_DataReader *DDS_Subscriber_create_datareader_with_profile(DDS_Subscriber *self, DDS_TopicDescription *topic,
                                                             const char *library_name, const char *profile_name,
                                                             const DDS_DataReaderListener *listener,
                                                             DDS_StatusMask mask);
// Deletes a reader of this subscriber; OK for a null reader, PRECONDITION_NOT_MET for a reader of
// another subscriber or one with samples on loan or conditions attached.
// The readers of a data_reader element of the loaded documents, named by its path, stored in
// readers when given. The creation's failure code; readers created before a failure stay.
DDS_ReturnCode_t DDS_Subscriber_create_datareaders_from_config(DDS_Subscriber *self, DDS_DataReaderSeq *readers,
                                                               const char *configuration_name);
DDS_ReturnCode_t DDS_Subscriber_delete_datareader(DDS_Subscriber *self, DDS_DataReader *reader);
// Deletes every reader of the subscriber.
DDS_ReturnCode_t DDS_Subscriber_delete_contained_entities(DDS_Subscriber *self);

DDS_DomainParticipant *DDS_Subscriber_get_participant(DDS_Subscriber *self);
DDS_ReturnCode_t DDS_Subscriber_get_builtin_topic_key(DDS_Subscriber *self, DDS_BuiltinTopicKey_t *key);

// The subscriber's readers into readers.
DDS_ReturnCode_t DDS_Subscriber_get_all_datareaders(DDS_Subscriber *self, DDS_DataReaderSeq *readers);
