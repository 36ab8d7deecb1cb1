// The operations of the participant factory, the participant, the publisher and the subscriber
// that the default plug-in support entries forward to.
#pragma once

#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_factory_plugin_support.h"

// A forward declaration is enough here, since the type appears only behind a pointer. Code that
// needs its description must include the full header, as the default entries do.
struct DDS_ContentFilteredTopic;

// The factory is an explicit first argument. The default entry has no such parameter and fills it
// with the factory singleton, and it passes null for listener.
DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant(DDS_DomainParticipantFactory *self,
                                                                       DDS_DomainId_t domainId,
                                                                       const DDS_DomainParticipantQos *qos,
                                                                       const DDS_DomainParticipantListener *listener,
                                                                       DDS_StatusMask mask);
// The participant comes second, after the factory that is to delete it.
DDS_ReturnCode_t DDS_DomainParticipantFactory_delete_participant(DDS_DomainParticipantFactory *self,
                                                                 DDS_DomainParticipant *participant);
DDS_Topic *DDS_DomainParticipant_create_topic(DDS_DomainParticipant *self, const char *topic_name,
                                              const char *type_name, const DDS_TopicQos *qos,
                                              const DDS_TopicListener *listener, DDS_StatusMask mask);
// Returns the filtered topic's own record and not a DDS_TopicDescription, so the result has to
// pass through DDS_ContentFilteredTopic_as_topicdescription before it can be given to
// DDS_Subscriber_create_datareader.
DDS_ContentFilteredTopic *DDS_DomainParticipant_create_contentfilteredtopic_with_filter(
    DDS_DomainParticipant *self, const char *name, DDS_Topic *related_topic, const char *filter_expression,
    const DDS_StringSeq *expression_parameters, const char *filter_name);
DDS_Publisher *DDS_DomainParticipant_create_publisher(DDS_DomainParticipant *self, const DDS_PublisherQos *qos,
                                                      const DDS_PublisherListener *listener, DDS_StatusMask mask);
DDS_Publisher *DDS_DomainParticipant_get_implicit_publisher(DDS_DomainParticipant *self);
DDS_Subscriber *DDS_DomainParticipant_create_subscriber(DDS_DomainParticipant *self, const DDS_SubscriberQos *qos,
                                                        const DDS_SubscriberListener *listener, DDS_StatusMask mask);
DDS_Subscriber *DDS_DomainParticipant_get_implicit_subscriber(DDS_DomainParticipant *self);
// Writers are tied to a DDS_Topic, whereas the reader operation below accepts the wider
// description type.
DDS_DataWriter *DDS_Publisher_create_datawriter(DDS_Publisher *self, DDS_Topic *topic, const DDS_DataWriterQos *qos,
                                                const DDS_DataWriterListener *listener, DDS_StatusMask mask);
// The topic is given as a description, so plain and content-filtered topics can both be read
// through this one operation.
DDS_DataReader *DDS_Subscriber_create_datareader(DDS_Subscriber *self, DDS_TopicDescription *topic,
                                                 const DDS_DataReaderQos *qos, const DDS_DataReaderListener *listener,
                                                 DDS_StatusMask mask);
