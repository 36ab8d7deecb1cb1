// The QoS a participant hands to the topics, publishers, subscribers, writers and readers created
// with a kind's default marker, kept as a value or, for topics, writers and readers, as a reference
// to a QoS profile resolved per topic name on every read; and the participant's default QoS
// library and profile.
#pragma once

#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

// The default markers: passed in place of a QoS they mean "the default"; recognised by their
// address alone, never by their contents (which are the structures' initial values).
extern const DDS_TopicQos DDS_TOPIC_QOS_DEFAULT;
extern const DDS_PublisherQos DDS_PUBLISHER_QOS_DEFAULT;
extern const DDS_SubscriberQos DDS_SUBSCRIBER_QOS_DEFAULT;
extern const DDS_DataWriterQos DDS_DATAWRITER_QOS_DEFAULT;
extern const DDS_DataReaderQos DDS_DATAREADER_QOS_DEFAULT;

// The defaults into qos (initialized by the caller). With a topic name (or null), a default in
// profile mode is the profile's element for that topic. BAD_PARAMETER for a null self or qos;
// ERROR for a profile reference that lacks a name; else the copy's or the profile resolver's result.
DDS_ReturnCode_t DDS_DomainParticipant_get_default_topic_qos(DDS_DomainParticipant *self, DDS_TopicQos *qos);
DDS_ReturnCode_t DDS_DomainParticipant_get_default_topic_qos_w_topic_name(DDS_DomainParticipant *self,
                                                                          DDS_TopicQos *qos, const char *topic_name);
DDS_ReturnCode_t DDS_DomainParticipant_get_default_datawriter_qos(DDS_DomainParticipant *self,
                                                                  DDS_DataWriterQos *qos);
DDS_ReturnCode_t DDS_DomainParticipant_get_default_datawriter_qos_w_topic_name(DDS_DomainParticipant *self,
                                                                               DDS_DataWriterQos *qos,
                                                                               const char *topic_name);
DDS_ReturnCode_t DDS_DomainParticipant_get_default_datareader_qos(DDS_DomainParticipant *self,
                                                                  DDS_DataReaderQos *qos);
DDS_ReturnCode_t DDS_DomainParticipant_get_default_datareader_qos_w_topic_name(DDS_DomainParticipant *self,
                                                                               DDS_DataReaderQos *qos,
                                                                               const char *topic_name);
DDS_ReturnCode_t DDS_DomainParticipant_get_default_publisher_qos(DDS_DomainParticipant *self, DDS_PublisherQos *qos);
DDS_ReturnCode_t DDS_DomainParticipant_get_default_subscriber_qos(DDS_DomainParticipant *self,
                                                                  DDS_SubscriberQos *qos);

// Checks qos and stores it as the kind's value default (the marker stores the structure's own
// defaults); topic, writer and reader leave profile mode. BAD_PARAMETER, INCONSISTENT_POLICY,
// UNSUPPORTED, OUT_OF_RESOURCES; on a failure the stored default is the old one.
DDS_ReturnCode_t DDS_DomainParticipant_set_default_topic_qos(DDS_DomainParticipant *self, const DDS_TopicQos *qos);
DDS_ReturnCode_t DDS_DomainParticipant_set_default_publisher_qos(DDS_DomainParticipant *self,
                                                                 const DDS_PublisherQos *qos);
DDS_ReturnCode_t DDS_DomainParticipant_set_default_subscriber_qos(DDS_DomainParticipant *self,
                                                                  const DDS_SubscriberQos *qos);
DDS_ReturnCode_t DDS_DomainParticipant_set_default_datawriter_qos(DDS_DomainParticipant *self,
                                                                  const DDS_DataWriterQos *qos);
DDS_ReturnCode_t DDS_DomainParticipant_set_default_datareader_qos(DDS_DomainParticipant *self,
                                                                  const DDS_DataReaderQos *qos);

// Topic, writer and reader: the kind's default becomes a reference to the profile (no profile
// name: the participant's default profile and its library; no library name: the default library).
// Publisher and subscriber: the profile's QoS of the kind is read once and stored as the value.
// ERROR when no name is found or the profile does not exist (nothing changed).
DDS_ReturnCode_t DDS_DomainParticipant_set_default_topic_qos_with_profile(DDS_DomainParticipant *self,
                                                                          const char *library_name,
                                                                          const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipant_set_default_datawriter_qos_with_profile(DDS_DomainParticipant *self,
                                                                               const char *library_name,
                                                                               const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipant_set_default_datareader_qos_with_profile(DDS_DomainParticipant *self,
                                                                               const char *library_name,
                                                                               const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipant_set_default_publisher_qos_with_profile(DDS_DomainParticipant *self,
                                                                              const char *library_name,
                                                                              const char *profile_name);
DDS_ReturnCode_t DDS_DomainParticipant_set_default_subscriber_qos_with_profile(DDS_DomainParticipant *self,
                                                                               const char *library_name,
                                                                               const char *profile_name);

// The default library (null clears it); ERROR for a library that is not loaded.
DDS_ReturnCode_t DDS_DomainParticipant_set_default_library(DDS_DomainParticipant *self, const char *library_name);
// The default profile (a null profile name clears it; no library name: the default library);
// ERROR for a profile that is not loaded.
DDS_ReturnCode_t DDS_DomainParticipant_set_default_profile(DDS_DomainParticipant *self, const char *library_name,
                                                           const char *profile_name);
// The participant's names, else the factory's; borrowed, valid until the name changes.
const char *DDS_DomainParticipant_get_default_library(DDS_DomainParticipant *self);
const char *DDS_DomainParticipant_get_default_profile(DDS_DomainParticipant *self);
const char *DDS_DomainParticipant_get_default_profile_library(DDS_DomainParticipant *self);
