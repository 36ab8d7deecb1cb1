// The participant's record of the entities the middleware creates for itself (DDS_Builtin, kept
// with the participant's module records), the dispatch by built-in topic name, the registration
// of the built-in topic types, and enabling and deleting the built-in entities.
//
// The record holds references only: every entity is created and deleted through its parent, and
// clearing a field deletes nothing. It has no lock of its own; the participant and subscriber
// write it under their exclusive areas.
#pragma once

#include "api/domain/participant_modules.h"
#include "discovery/manager/plugin_manager.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_DataReaderQos;
struct PRESPsServiceBuiltinChannelForwarder;

// The topic entity kinds a built-in topic is created with.
inline constexpr DDS_Long DDS_BUILTIN_TOPIC_ENTITY_KIND_USER = 63;      // 0x3F
inline constexpr DDS_Long DDS_BUILTIN_TOPIC_ENTITY_KIND_INTERNAL = 138; // 0x8A
// The group suffix of the meta subscriber; any other suffix names the built-in subscriber.
inline constexpr DDS_Long DDS_BUILTIN_META_SUBSCRIBER_GROUP_SUFFIX = 137;

// ---- Name dispatch (pure functions of the name; a null name is outside every table) ----
// The seven names an application may not create and whose lookups reach the built-in entities.
DDS_Boolean DDS_Builtin_is_builtin_topic_nameI(const char *name);
// The discovery plug-ins' reserved names and the two internal service-request names.
DDS_Boolean DDS_Builtin_is_internal_topic_nameI(const char *name);
// The type name of a built-in topic name, or null.
const char *DDS_Builtin_get_type_nameI(const char *name);
// 138 for the two message topics and the two internal service-request topics, 63 otherwise.
DDS_Long DDS_Builtin_get_topic_entity_kindI(const char *name);
// 0 to 3 for "DCPSParticipant", "DCPSPublication", "DCPSSubscription", "DCPSTopic" (true);
// false for every other name, kind untouched.
DDS_Boolean DDS_Builtin_get_builtin_topic_kindI(DDS_Long *kind, const char *name);
// The transform of discovery data into a sample of built-in topic kind 0 to 3; null otherwise.
DISCBuiltinTopicTransformFunction DDS_Builtin_get_builtin_topic_transformI(DDS_Long kind);

// ---- Record access (no argument checks) ----
// set_defaultsI(self, TRUE) and no service-id filter.
void DDS_Builtin_initialize(DDS_Builtin *self);
// all false: clears the built-in subscriber, the discovery topics and readers, the user service-
// request topic and reader; all true: every entity reference.
DDS_Builtin *DDS_Builtin_set_defaultsI(DDS_Builtin *self, DDS_Boolean all);
void DDS_Builtin_finalize(DDS_Builtin *self);
// The topic of a built-in topic name (null for the internal service-request names and others).
DDS_Topic *DDS_Builtin_lookup_topicI(DDS_Builtin *self, const char *name);
// Stores the topic of any of the nine names (internal ones included); other names are ignored.
void DDS_Builtin_set_topicI(DDS_Builtin *self, DDS_Topic *topic, const char *name);
DDS_DataReader *DDS_Builtin_lookup_datareaderI(DDS_Builtin *self, const char *name);
void DDS_Builtin_set_datareaderI(DDS_Builtin *self, const char *name, DDS_DataReader *reader);
DDS_DataWriter *DDS_Builtin_lookup_datawriterI(DDS_Builtin *self, const char *name, DDS_Boolean secure);
DDS_Subscriber *DDS_Builtin_lookup_subscriberI(DDS_Builtin *self, DDS_Long group_suffix);
DDS_Builtin *DDS_Builtin_set_subscriberI(DDS_Builtin *self, DDS_Long group_suffix, DDS_Subscriber *subscriber);
DDS_DataReader *DDS_Builtin_get_service_request_datareaderI(DDS_Builtin *self, DDS_Boolean secure);
// The participant-message channel's sample forwarder, handed to the service at creation.
const PRESPsServiceBuiltinChannelForwarder *DDS_Builtin_get_channel_forwarderI(DDS_Builtin *self);

// ---- QoS of the built-in groups and topics ----
// The topic default with the built-in flag, TRANSIENT_LOCAL durability and RELIABLE reliability;
// name is not used. Returns topic_qos.
DDS_TopicQos *DDS_Builtin_get_default_topic_qosI(DDS_TopicQos *topic_qos, const char *name);
// The defaults with TOPIC access scope, neither coherent nor ordered access, entities enabled at
// creation and the shared exclusive area. Return their argument.
struct DDS_PublisherQos;
struct DDS_SubscriberQos;
DDS_PublisherQos *DDS_Builtin_get_default_publisher_qosI(DDS_PublisherQos *publisher_qos);
DDS_SubscriberQos *DDS_Builtin_get_default_subscriber_qosI(DDS_SubscriberQos *subscriber_qos);

// ---- Length-limit properties of the built-in topic data readers ----
// Each adds its properties in order (values as decimal text, propagate false); the first one that
// cannot be added ends it with "!create <property text>" (false), the earlier ones stay. The
// last three of the endpoint form are added only when above 0.
struct DDS_PropertyQosPolicy;
bool DDS_Builtin_create_participant_propertiesI(DDS_PropertyQosPolicy *policy, DDS_Long user_data,
                                                DDS_Long property_list, DDS_Long property_string,
                                                DDS_Long transport_info_list);
bool DDS_Builtin_create_endpoint_propertiesI(DDS_PropertyQosPolicy *policy, DDS_Long user_data, DDS_Long group_data,
                                             DDS_Long topic_data, DDS_Long max_partitions,
                                             DDS_Long partition_length, DDS_Long type_code,
                                             DDS_Long type_object_serialized_length,
                                             DDS_Long serialized_type_object_threshold,
                                             DDS_Long type_object_deserialized_length,
                                             DDS_Long deserialized_type_object_threshold, DDS_Long property_list,
                                             DDS_Long property_string, DDS_Long content_filter_property,
                                             DDS_Long channel_sequence, DDS_Long channel_filter_expression);
bool DDS_Builtin_create_topic_propertiesI(DDS_PropertyQosPolicy *policy, DDS_Long topic_data);

// The QoS of the reader the built-in subscriber creates for a built-in topic name: the reader
// default, for the three discovery topics with their resource values and the length-limit
// properties the built-in topic types size their samples by, for "DCPSTopic" its one property,
// for "DDSServiceRequest" and "DCPSParticipantStatelessMessage" their channels' cache reader QoS.
// False after its message when the participant QoS cannot be read or a property not added.
bool DDS_Builtin_get_default_datareader_qosI(DDS_Builtin *self, DDS_DataReaderQos *reader_qos,
                                             DDS_DomainParticipant *participant, const char *name);
// The generic virtual reader QoS: RELIABLE, TRANSIENT_LOCAL, KEEP_LAST 1 on reader_qos.
bool DDS_Builtin_get_generic_virtual_datareader_qosI(DDS_Builtin *self, DDS_DataReaderQos *reader_qos);
// The cache readers of the service-request and participant-message channels (defined with them).
struct DDS_DomainParticipantQos;
bool DDS_Builtin_get_service_request_cache_datareader_qosI(DDS_Builtin *self,
                                                           const DDS_DomainParticipantQos *participant_qos,
                                                           DDS_DataReaderQos *reader_qos);
bool DDS_Builtin_get_participant_stateless_message_cache_datareader_qosI(
    DDS_Builtin *self, const DDS_DomainParticipantQos *participant_qos, DDS_DataReaderQos *reader_qos);
// The base of the service-request writers (by secure) and of the participant-message writers:
// the writer default with the built-in endpoint marks; false ("unexpected builtin topic name")
// for any other name.
struct DDS_DataWriterQos;
bool DDS_Builtin_get_default_datawriter_qosI(DDS_Builtin *self, DDS_DataWriterQos *writer_qos,
                                             DDS_DomainParticipant *participant, const char *name,
                                             DDS_Boolean secure);
// The QoS of the channel's plain or secure service-request reader and writer. The writer form
// does not use self (the channel passes null to set up the user reader's remote-writer queues).
bool DDS_Builtin_get_service_request_datareader_qosI(DDS_Builtin *self, DDS_DataReaderQos *reader_qos,
                                                     DDS_DomainParticipant *participant, DDS_Boolean is_secure);
bool DDS_Builtin_get_service_request_datawriter_qosI(DDS_Builtin *self, DDS_DataWriterQos *writer_qos,
                                                     DDS_DomainParticipant *participant, DDS_Boolean is_secure);

// ---- Type registration ----
// With register_topic_types: the four discovery topic types, then the service-request type; then
// always the participant generic message type. OK or the first failing registration's code.
DDS_ReturnCode_t DDS_Builtin_register_typesI(DDS_DomainParticipant *participant, DDS_Boolean register_topic_types);

// ---- Enabling and deletion ----
// Enables the built-in entities in their order (with enable_discovery_entities also the discovery
// topics, subscriber and readers) and makes the service-request endpoints (and, with security, the
// participant-message endpoints): OK or ERROR at the first failing step, nothing undone.
DDS_ReturnCode_t DDS_Builtin_enableI(DDS_Builtin *self, DDS_DomainParticipant *participant,
                                     DDS_Boolean enable_discovery_entities);
// Deletes the meta subscriber and the built-in publisher with what they contain: OK, BAD_PARAMETER
// (null self) or ERROR.
DDS_ReturnCode_t DDS_Builtin_delete_non_user_entities(DDS_Builtin *self, DDS_DomainParticipant *participant);
// delete_non_user_entities, then the built-in subscriber with its readers, then the built-in
// topics: OK, BAD_PARAMETER (null argument) or ERROR with the later fields left set.
DDS_ReturnCode_t DDS_Builtin_shutdownI(DDS_Builtin *self, DDS_DomainParticipant *participant);

// ---- What enabling calls on the service-request channel, the built-in groups and the QoS of the
// participant-message endpoints (defined with them) ----
// True when the internal service-request topics exist afterwards.
bool DDS_Builtin_assert_service_request_internal_topics(DDS_Builtin *self, DDS_DomainParticipant *participant);
// True when this call created the reader (field 18 when is_secure, else 17).
bool DDS_Builtin_create_service_request_datareader(DDS_Builtin *self, DDS_DomainParticipant *participant,
                                                   DDS_Boolean is_secure);
// The writer (field 23 when is_secure, else 22), null when it was not created.
DDS_DataWriter *DDS_Builtin_create_service_request_datawriter(DDS_Builtin *self, DDS_DomainParticipant *participant,
                                                              DDS_Boolean is_secure);
bool DDS_Builtin_get_participant_stateless_datareader_qosI(DDS_Builtin *self, DDS_DataReaderQos *reader_qos,
                                                           DDS_DomainParticipant *participant);
bool DDS_Builtin_get_participant_stateless_datawriter_qosI(DDS_Builtin *self, DDS_DataWriterQos *writer_qos,
                                                           DDS_DomainParticipant *participant);
bool DDS_Builtin_get_participant_secure_volatile_message_datareader_qosI(DDS_Builtin *self,
                                                                         DDS_DataReaderQos *reader_qos,
                                                                         DDS_DomainParticipant *participant);
bool DDS_Builtin_get_participant_secure_volatile_message_datawriter_qosI(DDS_Builtin *self,
                                                                         DDS_DataWriterQos *writer_qos,
                                                                         DDS_DomainParticipant *participant);
// The participant's built-in subscriber of suffix 62 or 137 and its built-in publisher: the
// recorded one, else (with create) a new one; created and need_enable (either may be null) tell
// what happened. Null on failure.
DDS_Subscriber *DDS_DomainParticipant_get_builtin_subscriberI(DDS_DomainParticipant *self, DDS_Boolean *created,
                                                              DDS_Boolean *need_enable, DDS_Boolean create,
                                                              DDS_Long suffix);
DDS_Publisher *DDS_DomainParticipant_get_builtin_publisherI(DDS_DomainParticipant *self, DDS_Boolean *created,
                                                            DDS_Boolean *need_enable, DDS_Boolean create);
// The listener of the two generic-message readers (only its data-available callback acts).
struct DDS_DataReaderListener;
extern const DDS_DataReaderListener DDS_ParticipantGenericMessageListener;
// Its data-available callback: takes every message and hands them to the dispatcher.
void DDS_ParticipantGenericMessageListener_onDataAvailable(void *listener_data, DDS_DataReader *reader);
// The status mask of the generic-message readers: every status bit but bit 30.
inline constexpr DDS_StatusMask DDS_BUILTIN_GENERIC_MESSAGE_READER_STATUS_MASK = 0xBFFFFFFFu;

// ---- What deletion calls on the built-in groups and readers (defined with them) ----
DDS_ReturnCode_t DDS_Subscriber_delete_contained_entities(DDS_Subscriber *self);
DDS_ReturnCode_t DDS_Publisher_delete_contained_entities(DDS_Publisher *self);
DDS_ReturnCode_t DDS_Subscriber_delete_datareader(DDS_Subscriber *self, DDS_DataReader *reader);
// OK, NOT_ENABLED for a reader that is not enabled, or another error code.
DDS_ReturnCode_t DDS_DataReader_delete_all_remote_writer_queues(DDS_DataReader *self);
