// The twelve entry points through which the participant factory's XML plug-in creates every
// entity and type support of a participant made from an XML configuration. The function interface
// installs its own default entries; the object interface installs entries that also build its
// wrappers. Every entry is required.
#pragma once

#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_proxy_type_support.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"

struct DDS_Publisher;
struct DDS_Subscriber;
struct DDS_Topic;
struct DDS_TopicDescription;
struct DDS_DataWriter;
struct DDS_DataReader;
struct DDS_DomainParticipantListener;
struct DDS_PublisherListener;
struct DDS_SubscriberListener;
struct DDS_TopicListener;
struct DDS_DataWriterListener;
struct DDS_DataReaderListener;

typedef DDS_DomainParticipant *(*DDS_FactoryPluginSupport_CreateParticipantFunction)(
    DDS_DomainId_t domainId, const DDS_DomainParticipantQos *qos, const DDS_DomainParticipantListener *listener,
    DDS_StatusMask mask);
typedef DDS_ReturnCode_t (*DDS_FactoryPluginSupport_DeleteParticipantFunction)(DDS_DomainParticipant *participant);
typedef DDS_Publisher *(*DDS_FactoryPluginSupport_CreatePublisherFunction)(DDS_DomainParticipant *participant,
                                                                          const DDS_PublisherQos *qos,
                                                                          const DDS_PublisherListener *listener,
                                                                          DDS_StatusMask mask);
typedef DDS_Publisher *(*DDS_FactoryPluginSupport_GetImplicitPublisherFunction)(DDS_DomainParticipant *participant);
typedef DDS_Subscriber *(*DDS_FactoryPluginSupport_CreateSubscriberFunction)(DDS_DomainParticipant *participant,
                                                                            const DDS_SubscriberQos *qos,
                                                                            const DDS_SubscriberListener *listener,
                                                                            DDS_StatusMask mask);
typedef DDS_Subscriber *(*DDS_FactoryPluginSupport_GetImplicitSubscriberFunction)(DDS_DomainParticipant *participant);
typedef DDS_Topic *(*DDS_FactoryPluginSupport_CreateTopicFunction)(DDS_DomainParticipant *participant,
                                                                  const char *topicName, const char *typeName,
                                                                  const DDS_TopicQos *qos,
                                                                  const DDS_TopicListener *listener,
                                                                  DDS_StatusMask mask);
typedef DDS_TopicDescription *(*DDS_FactoryPluginSupport_CreateContentFilteredTopicFunction)(
    DDS_DomainParticipant *participant, const char *name, DDS_Topic *relatedTopic, const char *filterExpression,
    const DDS_StringSeq *expressionParameters, const char *filterName);
typedef DDS_DataWriter *(*DDS_FactoryPluginSupport_CreateDataWriterFunction)(DDS_Publisher *publisher,
                                                                            DDS_Topic *topic,
                                                                            const DDS_DataWriterQos *qos,
                                                                            const DDS_DataWriterListener *listener,
                                                                            DDS_StatusMask mask);
typedef DDS_DataReader *(*DDS_FactoryPluginSupport_CreateDataReaderFunction)(DDS_Subscriber *subscriber,
                                                                            DDS_TopicDescription *topic,
                                                                            const DDS_DataReaderQos *qos,
                                                                            const DDS_DataReaderListener *listener,
                                                                            DDS_StatusMask mask);
typedef DDS_ProxyTypeSupport *(*DDS_FactoryPluginSupport_CreateDynamicDataProxyTypeSupportFunction)(
    const DDS_TypeCode *typecode, const DDS_DynamicDataTypeProperty_t *ddProperties);
typedef DDS_ProxyTypeSupport *(*DDS_FactoryPluginSupport_CreateUserProxyTypeSupportFunction)(
    DDS_UserProxyTypeSupport_RegisterTypeFunction userRegisterTypeFcn);

// The table, in entry order.
struct DDS_FactoryPluginSupport {
  DDS_FactoryPluginSupport_CreateParticipantFunction createParticipant;
  DDS_FactoryPluginSupport_DeleteParticipantFunction deleteParticipant;
  DDS_FactoryPluginSupport_CreatePublisherFunction createPublisher;
  DDS_FactoryPluginSupport_GetImplicitPublisherFunction getImplicitPublisher;
  DDS_FactoryPluginSupport_CreateSubscriberFunction createSubscriber;
  DDS_FactoryPluginSupport_GetImplicitSubscriberFunction getImplicitSubscriber;
  DDS_FactoryPluginSupport_CreateTopicFunction createTopic;
  DDS_FactoryPluginSupport_CreateContentFilteredTopicFunction createContentFilteredTopic;
  DDS_FactoryPluginSupport_CreateDataWriterFunction createDataWriter;
  DDS_FactoryPluginSupport_CreateDataReaderFunction createDataReader;
  DDS_FactoryPluginSupport_CreateDynamicDataProxyTypeSupportFunction createDynamicDataProxyTypeSupport;
  DDS_FactoryPluginSupport_CreateUserProxyTypeSupportFunction createUserProxyTypeSupport;
};

struct REDAWorker;

// The wrapper-finalize record: what releases the object interface's part of an entity when the
// entity's record goes. The object interface gives the factory the address of one such record
// (DDS_DomainParticipantFactory_set_finalize_listener_dataI); every kind's finalizer of the
// function interface reads its own entry and, when the entry has a callback, calls it with the
// entry's listener data, the entity's user object and the calling worker. The record must outlive
// every entity of every participant of the factory.
typedef void (*DDS_WrapperFinalizeFunction)(void *listener_data, void *user_object, REDAWorker *worker);
struct DDS_WrapperFinalizeEntry {
  DDS_WrapperFinalizeFunction finalize;  // may be null: nothing to release
  void *listener_data;
};
// One entry per kind of entity, in this order.
struct DDS_WrapperFinalizeListener {
  DDS_WrapperFinalizeEntry topic;
  DDS_WrapperFinalizeEntry contentFilteredTopic;
  DDS_WrapperFinalizeEntry flowController;
  DDS_WrapperFinalizeEntry publisher;
  DDS_WrapperFinalizeEntry subscriber;
  DDS_WrapperFinalizeEntry dataReader;
  DDS_WrapperFinalizeEntry dataWriter;
  DDS_WrapperFinalizeEntry readCondition;
  DDS_WrapperFinalizeEntry topicQuery;
};

// The function interface's default entries. Each forwards to the function-interface operation of
// its kind; a listener argument is ignored and the entity is created without a listener. The
// participant entries act on the process's factory.
DDS_DomainParticipant *DDS_DefaultPluginSupport_create_participant(DDS_DomainId_t domainId,
                                                                   const DDS_DomainParticipantQos *qos,
                                                                   const DDS_DomainParticipantListener *listener,
                                                                   DDS_StatusMask mask);
DDS_ReturnCode_t DDS_DefaultPluginSupport_delete_participant(DDS_DomainParticipant *participant);
DDS_Publisher *DDS_DefaultPluginSupport_create_publisher(DDS_DomainParticipant *participant,
                                                         const DDS_PublisherQos *qos,
                                                         const DDS_PublisherListener *listener, DDS_StatusMask mask);
DDS_Publisher *DDS_DefaultPluginSupport_get_implicit_publisher(DDS_DomainParticipant *participant);
DDS_Subscriber *DDS_DefaultPluginSupport_create_subscriber(DDS_DomainParticipant *participant,
                                                           const DDS_SubscriberQos *qos,
                                                           const DDS_SubscriberListener *listener,
                                                           DDS_StatusMask mask);
DDS_Subscriber *DDS_DefaultPluginSupport_get_implicit_subscriber(DDS_DomainParticipant *participant);
DDS_Topic *DDS_DefaultPluginSupport_create_topic(DDS_DomainParticipant *participant, const char *topicName,
                                                 const char *typeName, const DDS_TopicQos *qos,
                                                 const DDS_TopicListener *listener, DDS_StatusMask mask);
// The new content-filtered topic's topic description, or null.
DDS_TopicDescription *DDS_DefaultPluginSupport_create_contentfilteredtopic(DDS_DomainParticipant *participant,
                                                                          const char *name, DDS_Topic *relatedTopic,
                                                                          const char *filterExpression,
                                                                          const DDS_StringSeq *expressionParameters,
                                                                          const char *filterName);
DDS_DataWriter *DDS_DefaultPluginSupport_create_datawriter(DDS_Publisher *publisher, DDS_Topic *topic,
                                                           const DDS_DataWriterQos *qos,
                                                           const DDS_DataWriterListener *listener,
                                                           DDS_StatusMask mask);
DDS_DataReader *DDS_DefaultPluginSupport_create_datareader(DDS_Subscriber *subscriber, DDS_TopicDescription *topic,
                                                           const DDS_DataReaderQos *qos,
                                                           const DDS_DataReaderListener *listener,
                                                           DDS_StatusMask mask);
DDS_ProxyTypeSupport *DDS_DefaultPluginSupport_create_dynamicdata_proxy_type_support(
    const DDS_TypeCode *typecode, const DDS_DynamicDataTypeProperty_t *ddProperties);
DDS_ProxyTypeSupport *DDS_DefaultPluginSupport_create_user_proxy_type_support(
    DDS_UserProxyTypeSupport_RegisterTypeFunction userRegisterTypeFcn);
