// The domain participant of the object interface: the entity through which an application joins
// a domain, creates its publishers, subscribers, topics and flow controllers, registers its types
// and reads what discovery found.
//
// Ownership: a participant is created and deleted by the participant factory
// (DDSDomainParticipantFactory::create_participant, delete_participant), never through this
// pointer. Everything a create_* operation returns belongs to the participant and is deleted with
// the matching delete_* operation (or delete_contained_entities); get_* and lookup_* results are
// the participant's own and are never deleted by the caller. Names and texts returned stay valid
// while the participant lives and its defaults are not changed. A listener and a content filter
// given to the participant stay the application's. Sequences passed in are filled by the call.
#pragma once

#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant.h"
#include "korvane/dds_endpoint_group.h"
#include "korvane/dds_flow_controller.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_participant_protocol_status.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "korvane/dds_time.h"
#include "korvane/dds_topic_builtin_topic.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"
#include "korvane/object_entity.h"
#include "korvane/object_entity_sequences.h"
#include "korvane/object_listeners.h"
#include "korvane/object_topic.h"

struct DDS_DomainParticipant;
struct PRESTypePlugin;
class DDSContentFilter;
class DDSDataReader;
class DDSDataReaderListener;
class DDSDataWriter;
class DDSDataWriterListener;
class DDSDomainParticipantFactory;
class DDSDomainParticipantListener;
class DDSFlowController;
class DDSPublisher;
class DDSPublisherListener;
class DDSSubscriber;
class DDSSubscriberListener;

class DDSDomainParticipant : public DDSEntity {
 public:
  // The factory that created the participant.
  virtual DDSDomainParticipantFactory *get_participant_factory() = 0;

  // Defaults that later creations take when given the default markers.
  virtual DDS_ReturnCode_t get_default_datawriter_qos(DDS_DataWriterQos &qos) = 0;
  virtual DDS_ReturnCode_t get_default_datawriter_qos_w_topic_name(DDS_DataWriterQos &qos,
                                                                   const char *topic_name) = 0;
  virtual DDS_ReturnCode_t set_default_datawriter_qos(const DDS_DataWriterQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_datawriter_qos_with_profile(const char *library_name,
                                                                   const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_default_datareader_qos(DDS_DataReaderQos &qos) = 0;
  virtual DDS_ReturnCode_t get_default_datareader_qos_w_topic_name(DDS_DataReaderQos &qos,
                                                                   const char *topic_name) = 0;
  virtual DDS_ReturnCode_t set_default_datareader_qos(const DDS_DataReaderQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_datareader_qos_with_profile(const char *library_name,
                                                                   const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_default_flowcontroller_property(DDS_FlowControllerProperty_t &property) = 0;
  virtual DDS_ReturnCode_t set_default_flowcontroller_property(const DDS_FlowControllerProperty_t &property) = 0;

  // Content filters by name; the filter object stays the caller's until unregistered.
  virtual DDS_ReturnCode_t register_contentfilter(const char *filter_name, DDSContentFilter *contentFilter) = 0;
  virtual void *lookup_contentfilter(const char *filter_name) = 0;
  virtual DDS_ReturnCode_t unregister_contentfilter(const char *filter_name) = 0;

  virtual const char *get_default_library() = 0;
  virtual const char *get_default_profile() = 0;
  virtual const char *get_default_profile_library() = 0;
  virtual DDS_ReturnCode_t set_default_library(const char *library_name) = 0;
  virtual DDS_ReturnCode_t set_default_profile(const char *library_name, const char *profile_name) = 0;

  virtual DDS_ReturnCode_t get_default_topic_qos(DDS_TopicQos &qos) = 0;
  virtual DDS_ReturnCode_t get_default_topic_qos_w_topic_name(DDS_TopicQos &qos, const char *topic_name) = 0;
  virtual DDS_ReturnCode_t set_default_topic_qos(const DDS_TopicQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_topic_qos_with_profile(const char *library_name,
                                                              const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_default_publisher_qos(DDS_PublisherQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_publisher_qos(const DDS_PublisherQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_publisher_qos_with_profile(const char *library_name,
                                                                  const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_default_subscriber_qos(DDS_SubscriberQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_subscriber_qos(const DDS_SubscriberQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_subscriber_qos_with_profile(const char *library_name,
                                                                   const char *profile_name) = 0;

  // Groups: deleted through delete_publisher / delete_subscriber, after their endpoints.
  virtual DDSPublisher *create_publisher(const DDS_PublisherQos &qos, DDSPublisherListener *listener,
                                         DDS_StatusMask mask) = 0;
  virtual DDSPublisher *create_publisher_with_profile(const char *library_name, const char *profile_name,
                                                      DDSPublisherListener *listener, DDS_StatusMask mask) = 0;
  virtual DDS_ReturnCode_t delete_publisher(DDSPublisher *publisher) = 0;
  virtual DDSSubscriber *create_subscriber(const DDS_SubscriberQos &qos, DDSSubscriberListener *listener,
                                           DDS_StatusMask mask) = 0;
  virtual DDSSubscriber *create_subscriber_with_profile(const char *library_name, const char *profile_name,
                                                        DDSSubscriberListener *listener, DDS_StatusMask mask) = 0;
  virtual DDS_ReturnCode_t delete_subscriber(DDSSubscriber *subscriber) = 0;
  virtual DDS_ReturnCode_t get_publishers(DDSPublisherSeq &publishers) = 0;
  virtual DDS_ReturnCode_t get_subscribers(DDSSubscriberSeq &subscribers) = 0;

  // Topic descriptions: deleted through the matching delete_* operation.
  virtual DDSTopic *create_topic(const char *topic_name, const char *type_name, const DDS_TopicQos &qos,
                                 DDSTopicListener *listener, DDS_StatusMask mask) = 0;
  virtual DDSTopic *create_topic_with_profile(const char *topic_name, const char *type_name,
                                              const char *library_name, const char *profile_name,
                                              DDSTopicListener *listener, DDS_StatusMask mask) = 0;
  virtual DDS_ReturnCode_t delete_topic(DDSTopic *topic) = 0;
  virtual DDSContentFilteredTopic *create_contentfilteredtopic(const char *name, DDSTopic *related_topic,
                                                               const char *filter_expression,
                                                               const DDS_StringSeq &expression_parameters) = 0;
  virtual DDSContentFilteredTopic *create_contentfilteredtopic_with_filter(
      const char *name, DDSTopic *related_topic, const char *filter_expression,
      const DDS_StringSeq &expression_parameters, const char *filter_name) = 0;
  virtual DDS_ReturnCode_t delete_contentfilteredtopic(DDSContentFilteredTopic *a_contentfilteredtopic) = 0;
  virtual DDSMultiTopic *create_multitopic(const char *name, const char *type_name,
                                           const char *subscription_expression,
                                           const DDS_StringSeq &expression_parameters) = 0;
  virtual DDS_ReturnCode_t delete_multitopic(DDSMultiTopic *a_multitopic) = 0;
  // A topic found (and created locally) by name; deleted with delete_topic like a created one.
  virtual DDSTopic *find_topic(const char *topic_name, const DDS_Duration_t &timeout) = 0;
  virtual DDSTopicDescription *lookup_topicdescription(const char *topic_name) = 0;

  virtual DDSFlowController *create_flowcontroller(const char *name, const DDS_FlowControllerProperty_t &property) = 0;
  virtual DDS_ReturnCode_t delete_flowcontroller(DDSFlowController *flowcontroller) = 0;
  virtual DDSFlowController *lookup_flowcontroller(const char *name) = 0;

  // The subscriber of the built-in topics; it goes with the participant.
  virtual DDSSubscriber *get_builtin_subscriber() = 0;

  virtual DDS_ReturnCode_t ignore_participant(const DDS_InstanceHandle_t &handle) = 0;
  virtual DDS_ReturnCode_t ignore_topic(const DDS_InstanceHandle_t &handle) = 0;
  virtual DDS_ReturnCode_t ignore_publication(const DDS_InstanceHandle_t &handle) = 0;
  virtual DDS_ReturnCode_t ignore_subscription(const DDS_InstanceHandle_t &handle) = 0;
  virtual DDS_DomainId_t get_domain_id() = 0;
  virtual DDS_ReturnCode_t get_current_time(DDS_Time_t &current_time) = 0;
  virtual DDS_ReturnCode_t register_durable_subscription(const DDS_EndpointGroup_t &group,
                                                         const char *topic_name) = 0;
  virtual DDS_ReturnCode_t delete_durable_subscription(const DDS_EndpointGroup_t &group) = 0;
  virtual DDS_ReturnCode_t assert_liveliness() = 0;
  virtual DDS_ReturnCode_t resume_endpoint_discovery(const DDS_InstanceHandle_t &remote_participant_handle) = 0;
  // Deletes every entity the participant created (not the participant).
  virtual DDS_ReturnCode_t delete_contained_entities() = 0;

  virtual DDS_ReturnCode_t get_discovered_participants(DDS_InstanceHandleSeq &participant_handles) = 0;
  virtual DDS_ReturnCode_t get_discovered_participant_data(DDS_ParticipantBuiltinTopicData &participant_data,
                                                           const DDS_InstanceHandle_t &participant_handle) = 0;
  virtual DDS_ReturnCode_t get_discovered_topics(DDS_InstanceHandleSeq &topic_handles) = 0;
  virtual DDS_ReturnCode_t get_discovered_topic_data(DDS_TopicBuiltinTopicData &topic_data,
                                                     const DDS_InstanceHandle_t &topic_handle) = 0;
  virtual DDS_ReturnCode_t get_publications(DDS_InstanceHandleSeq &publication_handles,
                                            DDS_Boolean include_local_endpoints) = 0;
  virtual DDS_ReturnCode_t get_publication_data(DDS_PublicationBuiltinTopicData &publication_data,
                                                const DDS_InstanceHandle_t &publication_handle) = 0;
  virtual DDS_ReturnCode_t get_subscriptions(DDS_InstanceHandleSeq &subscription_handles,
                                             DDS_Boolean include_local_endpoints) = 0;
  virtual DDS_ReturnCode_t get_subscription_data(DDS_SubscriptionBuiltinTopicData &subscription_data,
                                                 const DDS_InstanceHandle_t &subscription_handle) = 0;

  virtual DDS_Boolean contains_entity(const DDS_InstanceHandle_t &a_handle) = 0;
  virtual DDS_Boolean is_type_registered(const char *type_name) = 0;
  // Registers type_plugin under type_name; with record set the participant takes the type-support
  // object named by the plug-in's user data and deletes it when the type goes.
  virtual DDS_ReturnCode_t register_type(const char *type_name, const PRESTypePlugin *type_plugin,
                                         void *registration_data, DDS_Boolean record) = 0;
  virtual DDS_ReturnCode_t unregister_type(const char *type_name) = 0;
  // The type's code, the participant's own; null when the name is not registered.
  virtual const DDS_TypeCode *get_typecode(const char *type_name) = 0;

  virtual DDS_ReturnCode_t get_participant_protocol_status(DDS_DomainParticipantProtocolStatus &status) = 0;
  virtual DDS_DomainParticipant *get_c_participantI() = 0;
  virtual void start_database_interactive_shellI() = 0;

  virtual DDS_ReturnCode_t set_qos(const DDS_DomainParticipantQos &qos) = 0;
  virtual DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_qos(DDS_DomainParticipantQos &qos) = 0;
  virtual DDS_ReturnCode_t add_peer(const char *peer_descriptor_string) = 0;
  virtual DDS_ReturnCode_t remove_peer(const char *peer_descriptor_string) = 0;
  // Installs listener (null: none) for the statuses of mask.
  virtual DDS_ReturnCode_t set_listener(DDSDomainParticipantListener *listener, DDS_StatusMask mask) = 0;
  virtual DDSDomainParticipantListener *get_listener() = 0;

  // The groups of the participant's own create_datawriter / create_datareader, made on first use;
  // they go with the participant.
  virtual DDSPublisher *get_implicit_publisher() = 0;
  virtual DDSSubscriber *get_implicit_subscriber() = 0;
  // Endpoints in the implicit groups: deleted through delete_datawriter / delete_datareader.
  virtual DDSDataWriter *create_datawriter(DDSTopic *topic, const DDS_DataWriterQos &qos,
                                           DDSDataWriterListener *listener, DDS_StatusMask mask) = 0;
  virtual DDSDataWriter *create_datawriter_with_profile(DDSTopic *topic, const char *library_name,
                                                        const char *profile_name, DDSDataWriterListener *listener,
                                                        DDS_StatusMask mask) = 0;
  virtual DDS_ReturnCode_t delete_datawriter(DDSDataWriter *a_datawriter) = 0;
  virtual DDSDataReader *create_datareader(DDSTopicDescription *topic, const DDS_DataReaderQos &qos,
                                           DDSDataReaderListener *listener, DDS_StatusMask mask) = 0;
  virtual DDSDataReader *create_datareader_with_profile(DDSTopicDescription *topic, const char *library_name,
                                                        const char *profile_name, DDSDataReaderListener *listener,
                                                        DDS_StatusMask mask) = 0;
  virtual DDS_ReturnCode_t delete_datareader(DDSDataReader *a_datareader) = 0;

  // Entities by name (entity-name QoS); null when none has it.
  virtual DDSPublisher *lookup_publisher_by_name(const char *publisher_name) = 0;
  virtual DDSSubscriber *lookup_subscriber_by_name(const char *subscriber_name) = 0;
  virtual DDSDataWriter *lookup_datawriter_by_name(const char *datawriter_full_name) = 0;
  virtual DDSDataReader *lookup_datareader_by_name(const char *datareader_full_name) = 0;

 protected:
  DDSDomainParticipant() = default;
  ~DDSDomainParticipant() override = default;
};
