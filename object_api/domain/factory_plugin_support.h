// The twelve entries through which the function interface creates, through the object interface,
// the entities and type supports of a participant made from a configuration, so that each gets
// its wrapper, typed writer or reader exactly as one the application creates. Entities made this
// way start without listeners, whatever listener record the function interface passes. The
// entries keep no state.
#pragma once

#include "korvane/dds_factory_plugin_support.h"

class DDSDomainParticipant;

class DDSFactoryPluginSupport {
 public:
  // The table, by value, in entry order.
  static DDS_FactoryPluginSupport get_plugin_supportI();

  static DDS_DomainParticipant *createParticipant(DDS_DomainId_t domain_id, const DDS_DomainParticipantQos *qos,
                                                  const DDS_DomainParticipantListener *listener, DDS_StatusMask mask);
  static DDS_ReturnCode_t deleteParticipant(DDS_DomainParticipant *participant);
  static DDS_Publisher *createPublisher(DDS_DomainParticipant *participant, const DDS_PublisherQos *qos,
                                        const DDS_PublisherListener *listener, DDS_StatusMask mask);
  static DDS_Publisher *getImplicitPublisher(DDS_DomainParticipant *participant);
  static DDS_Subscriber *createSubscriber(DDS_DomainParticipant *participant, const DDS_SubscriberQos *qos,
                                          const DDS_SubscriberListener *listener, DDS_StatusMask mask);
  static DDS_Subscriber *getImplicitSubscriber(DDS_DomainParticipant *participant);
  static DDS_Topic *createTopic(DDS_DomainParticipant *participant, const char *topic_name, const char *type_name,
                                const DDS_TopicQos *qos, const DDS_TopicListener *listener, DDS_StatusMask mask);
  static DDS_TopicDescription *createContentFilteredTopic(DDS_DomainParticipant *participant, const char *name,
                                                          DDS_Topic *related_topic, const char *filter_expression,
                                                          const DDS_StringSeq *expression_parameters,
                                                          const char *filter_name);
  static DDS_DataWriter *createDataWriter(DDS_Publisher *publisher, DDS_Topic *topic, const DDS_DataWriterQos *qos,
                                          const DDS_DataWriterListener *listener, DDS_StatusMask mask);
  static DDS_DataReader *createDataReader(DDS_Subscriber *subscriber, DDS_TopicDescription *topic,
                                          const DDS_DataReaderQos *qos, const DDS_DataReaderListener *listener,
                                          DDS_StatusMask mask);
  static DDS_ProxyTypeSupport *createUserProxyTypeSupport(DDS_UserProxyTypeSupport_RegisterTypeFunction register_fcn);
};

// Entry 10, with the DynamicData type support: a proxy type support for a type a configuration
// defines in XML.
class DDSDynamicDataProxyTypeSupport {
 public:
  static DDS_ProxyTypeSupport *createDynamicDataProxyTypeSupport(const DDS_TypeCode *type_code,
                                                                 const DDS_DynamicDataTypeProperty_t *property);
};

// The application's participant behind participant, for the entries; null, logged under method
// with what is missing, for a participant without a wrapper.
DDSDomainParticipant *DDSFactoryPluginSupport_participant_ofI(DDS_DomainParticipant *participant, const char *method);
