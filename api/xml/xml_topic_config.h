// The topic, publisher and subscriber elements of a participant configuration. A `topic` names the
// register type whose type it uses and, through a `registered_name` child, the name it is created
// under; a `publisher` holds `data_writer` elements and a `subscriber` `data_reader` elements,
// each with how many entities to make from it. Each may carry its own QoS element; without one
// the document's default profile gives the QoS, and without that the built-in defaults do. None
// of them has a base and none is written back.
#pragma once

#include "api/xml/xml_element_class.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

struct DDS_XMLParticipant;
struct DDS_XMLDataWriter;
struct DDS_XMLDataReader;

struct DDS_XMLTopic {
  DDS_XMLObject parent;
  char *register_type_ref;  // owned, never null once created
  char *registered_name;    // owned, null until a registered_name child has been read
};

struct DDS_XMLPublisher {
  DDS_XMLObject parent;
  DDS_Long multiplicity;  // 1 without the attribute; stored as read
};

struct DDS_XMLSubscriber {
  DDS_XMLObject parent;
  DDS_Long multiplicity;
};

// Element class operations of "topic". While a topic element is read the context's
// currentTopicName holds its topic name (the registered name once read), so a topic_qos without a
// topic filter inside it applies to that topic.
DDS_XMLObject *DDS_XMLTopic_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                const char **attr, DDS_XMLContext *context);
void DDS_XMLTopic_delete(DDS_XMLObject *self);
void DDS_XMLTopic_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                               DDS_XMLContext *context);
void DDS_XMLTopic_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                             DDS_XMLContext *context);
DDS_Boolean DDS_XMLTopic_initialize(DDS_XMLTopic *self, DDS_XMLExtensionClass *extensionClass,
                                    DDS_XMLObject *parentObject, const char *name, const char *xmlRegisterType,
                                    DDS_XMLContext *context);
void DDS_XMLTopic_finalize(DDS_XMLTopic *self);
DDS_Boolean DDS_XMLTopic_isXmlTopicObject(DDS_XMLObject *xmlObject);
DDS_XMLTopic *DDS_XMLTopic_narrow(DDS_XMLObject *xmlObject);
DDS_XMLObject *DDS_XMLTopic_getXmlTopicQos(DDS_XMLTopic *self);
DDS_Boolean DDS_XMLTopic_isQosPresent(DDS_XMLTopic *self);
// registered_name when set, else the element's name.
const char *DDS_XMLTopic_get_topic_name(DDS_XMLTopic *self);
const char *DDS_XMLTopic_get_xml_register_type_name(DDS_XMLTopic *self);
// Fills an initialized QoS: the own topic_qos, else the document's default for the topic name,
// else the built-in defaults.
DDS_Boolean DDS_XMLTopic_get_topic_qos(DDS_XMLTopic *self, DDS_TopicQos *topic_qos);

// Element class operations of "publisher".
DDS_XMLObject *DDS_XMLPublisher_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                    const char **attr, DDS_XMLContext *context);
void DDS_XMLPublisher_delete(DDS_XMLObject *self);
void DDS_XMLPublisher_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                   DDS_XMLContext *context);
void DDS_XMLPublisher_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                 DDS_XMLContext *context);
DDS_Boolean DDS_XMLPublisher_initialize(DDS_XMLPublisher *self, DDS_XMLExtensionClass *extensionClass,
                                        DDS_XMLObject *parentObject, const char *name, const char *multiplicity,
                                        DDS_XMLContext *context);
void DDS_XMLPublisher_finalize(DDS_XMLPublisher *self);
DDS_Boolean DDS_XMLPublisher_isXmlPublisherObject(DDS_XMLObject *xmlObject);
DDS_XMLPublisher *DDS_XMLPublisher_narrow(DDS_XMLObject *xmlObject);
DDS_XMLObject *DDS_XMLPublisher_getXmlPublisherQos(DDS_XMLPublisher *self);
DDS_Boolean DDS_XMLPublisher_isQosPresent(DDS_XMLPublisher *self);
DDS_Long DDS_XMLPublisher_get_multiplicity(DDS_XMLPublisher *self);
DDS_XMLParticipant *DDS_XMLPublisher_getParentXmlParticipant(DDS_XMLPublisher *self);
DDS_XMLDataWriter *DDS_XMLPublisher_get_first_xml_datawriter(DDS_XMLPublisher *self);
DDS_XMLDataWriter *DDS_XMLPublisher_get_next_xml_datawriter(DDS_XMLPublisher *self,
                                                            DDS_XMLDataWriter *xml_datawriter);
DDS_XMLDataWriter *DDS_XMLPublisher_getXmlDataWriter(DDS_XMLPublisher *self, const char *xmlDataWriterName);
DDS_Boolean DDS_XMLPublisher_get_publisher_qos(DDS_XMLPublisher *self, DDS_PublisherQos *publisher_qos);

// Element class operations of "subscriber".
DDS_XMLObject *DDS_XMLSubscriber_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                     const char **attr, DDS_XMLContext *context);
void DDS_XMLSubscriber_delete(DDS_XMLObject *self);
void DDS_XMLSubscriber_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                    DDS_XMLContext *context);
void DDS_XMLSubscriber_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                  DDS_XMLContext *context);
DDS_Boolean DDS_XMLSubscriber_initialize(DDS_XMLSubscriber *self, DDS_XMLExtensionClass *extensionClass,
                                         DDS_XMLObject *parentObject, const char *name, const char *multiplicity,
                                         DDS_XMLContext *context);
void DDS_XMLSubscriber_finalize(DDS_XMLSubscriber *self);
DDS_Boolean DDS_XMLSubscriber_isXmlSubscriberObject(DDS_XMLObject *xmlObject);
DDS_XMLSubscriber *DDS_XMLSubscriber_narrow(DDS_XMLObject *xmlObject);
DDS_XMLObject *DDS_XMLSubscriber_getXmlSubscriberQos(DDS_XMLSubscriber *self);
DDS_Boolean DDS_XMLSubscriber_isQosPresent(DDS_XMLSubscriber *self);
DDS_Long DDS_XMLSubscriber_get_multiplicity(DDS_XMLSubscriber *self);
DDS_XMLParticipant *DDS_XMLSubscriber_getParentXmlParticipant(DDS_XMLSubscriber *self);
DDS_XMLDataReader *DDS_XMLSubscriber_get_first_xml_datareader(DDS_XMLSubscriber *self);
DDS_XMLDataReader *DDS_XMLSubscriber_get_next_xml_datareader(DDS_XMLSubscriber *self,
                                                             DDS_XMLDataReader *xml_datareader);
DDS_XMLDataReader *DDS_XMLSubscriber_getXmlDataReader(DDS_XMLSubscriber *self, const char *xmlDataReaderName);
DDS_Boolean DDS_XMLSubscriber_get_subscriber_qos(DDS_XMLSubscriber *self, DDS_SubscriberQos *subscriber_qos);
