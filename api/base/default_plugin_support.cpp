// The function interface's default entries of the factory plug-in support table: each forwards to
// the operation of its kind, without the listener it is given.
#include "api/base/default_plugin_support.h"

#include "korvane/dds_content_filtered_topic.h"

// The participant is created on the factory singleton. The mask is still passed on although the
// listener becomes null, so the factory operation sees the caller's bits without a listener beside
// them.
DDS_DomainParticipant *DDS_DefaultPluginSupport_create_participant(DDS_DomainId_t domainId,
                                                                   const DDS_DomainParticipantQos *qos,
                                                                   const DDS_DomainParticipantListener *,
                                                                   DDS_StatusMask mask) {
  return DDS_DomainParticipantFactory_create_participant(DDS_DomainParticipantFactory_get_instance(), domainId, qos,
                                                         nullptr, mask);
}

// Goes to the same singleton as the create entry, so a participant is deleted on the factory that
// made it. The return code comes back unchanged.
DDS_ReturnCode_t DDS_DefaultPluginSupport_delete_participant(DDS_DomainParticipant *participant) {
  return DDS_DomainParticipantFactory_delete_participant(DDS_DomainParticipantFactory_get_instance(), participant);
}

// The qos pointer is handed on without being read, so what a null or special value means is
// decided by the participant's operation, not here.
DDS_Publisher *DDS_DefaultPluginSupport_create_publisher(DDS_DomainParticipant *participant,
                                                         const DDS_PublisherQos *qos, const DDS_PublisherListener *,
                                                         DDS_StatusMask mask) {
  return DDS_DomainParticipant_create_publisher(participant, qos, nullptr, mask);
}

// Takes no QoS and no mask, so a caller who needs to choose them has to use the create entry
// instead.
DDS_Publisher *DDS_DefaultPluginSupport_get_implicit_publisher(DDS_DomainParticipant *participant) {
  return DDS_DomainParticipant_get_implicit_publisher(participant);
}

// Follows the publisher entry: the mask and QoS travel on and null stands in for the listener.
DDS_Subscriber *DDS_DefaultPluginSupport_create_subscriber(DDS_DomainParticipant *participant,
                                                           const DDS_SubscriberQos *qos,
                                                           const DDS_SubscriberListener *, DDS_StatusMask mask) {
  return DDS_DomainParticipant_create_subscriber(participant, qos, nullptr, mask);
}

DDS_Subscriber *DDS_DefaultPluginSupport_get_implicit_subscriber(DDS_DomainParticipant *participant) {
  return DDS_DomainParticipant_get_implicit_subscriber(participant);
}

// Neither name is checked or copied at this level; both pointers must stay valid until the
// participant's operation returns.
DDS_Topic *DDS_DefaultPluginSupport_create_topic(DDS_DomainParticipant *participant, const char *topicName,
                                                 const char *typeName, const DDS_TopicQos *qos,
                                                 const DDS_TopicListener *, DDS_StatusMask mask) {
  return DDS_DomainParticipant_create_topic(participant, topicName, typeName, qos, nullptr, mask);
}

DDS_TopicDescription *DDS_DefaultPluginSupport_create_contentfilteredtopic(DDS_DomainParticipant *participant,
                                                                          const char *name, DDS_Topic *relatedTopic,
                                                                          const char *filterExpression,
                                                                          const DDS_StringSeq *expressionParameters,
                                                                          const char *filterName) {
  // The result is kept under its own record type, because the conversion below needs that type; a
  // cast straight to the description type would point at the wrong bytes.
  DDS_ContentFilteredTopic *topic = DDS_DomainParticipant_create_contentfilteredtopic_with_filter(
      participant, name, relatedTopic, filterExpression, expressionParameters, filterName);
  // The record begins with a pointer to its description, not with the description itself.
  return DDS_ContentFilteredTopic_as_topicdescription(topic);
}

// Takes a DDS_Topic, so the description returned by the content filter entry does not fit here;
// filtered topics serve the reading side.
DDS_DataWriter *DDS_DefaultPluginSupport_create_datawriter(DDS_Publisher *publisher, DDS_Topic *topic,
                                                           const DDS_DataWriterQos *qos,
                                                           const DDS_DataWriterListener *, DDS_StatusMask mask) {
  return DDS_Publisher_create_datawriter(publisher, topic, qos, nullptr, mask);
}

// Takes a topic description, which lets a caller hand over the result of the content filter entry
// directly.
DDS_DataReader *DDS_DefaultPluginSupport_create_datareader(DDS_Subscriber *subscriber, DDS_TopicDescription *topic,
                                                           const DDS_DataReaderQos *qos,
                                                           const DDS_DataReaderListener *, DDS_StatusMask mask) {
  return DDS_Subscriber_create_datareader(subscriber, topic, qos, nullptr, mask);
}
