// The qos_profile element: a named set of QoS elements inside a qos_library, told apart by kind and
// by their topic filters, with an optional base (another profile or a QoS element). Its getters
// answer which QoS the profile gives an entity of a kind for a topic name: the matching child, else
// the base chain, else the configuration parser's default of the kind (and then they say so through
// the is-default flag). The pointers they return are owned by the tree (or the parser) and stay
// valid as long as it holds them.
#pragma once

#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

struct DDS_DomainParticipantQos;
struct DDS_TopicQos;
struct DDS_PublisherQos;
struct DDS_SubscriberQos;
struct DDS_DataWriterQos;
struct DDS_DataReaderQos;
struct DDS_DomainParticipantFactoryQos;
struct DDS_XMLQos;

struct DDS_XMLQosProfile {
  DDS_XMLObject parent;  // name, tag "qos_profile", the library as parent, the QoS elements as children
  DDS_Boolean _isDefaultQos;
};

// The class callbacks of "qos_profile".
DDS_XMLObject *DDS_XMLQosProfile_new(QEXXMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                     const char **attr, DDS_XMLContext *context);
DDS_Boolean DDS_XMLQosProfile_initialize(DDS_XMLQosProfile *self, QEXXMLExtensionClass *extensionClass,
                                         DDS_XMLObject *parentObject, const char *name, const char *baseName,
                                         DDS_Boolean isDefaultQos, DDS_Boolean isDefaultParticipantFactoryProfile);
void DDS_XMLQosProfile_finalize(DDS_XMLQosProfile *self);
void DDS_XMLQosProfile_delete(DDS_XMLObject *self);
void DDS_XMLQosProfile_on_start_tag(DDS_XMLObject *self, const char *tagName, const char **attr,
                                    DDS_XMLContext *context);
void DDS_XMLQosProfile_on_end_tag(DDS_XMLObject *self, const char *tagName, const char *elementText,
                                  DDS_XMLContext *context);

// The getters. isDefault (may be null) is set FALSE when a QoS element of the profile or of its base
// chain answers, TRUE when the parser's default does. topicName may be null.
DDS_DomainParticipantQos *DDS_XMLQosProfile_get_participant_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                                     const char *topicName);
DDS_TopicQos *DDS_XMLQosProfile_get_topic_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                  const char *topicName);
DDS_PublisherQos *DDS_XMLQosProfile_get_publisher_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                          const char *topicName);
DDS_SubscriberQos *DDS_XMLQosProfile_get_subscriber_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                            const char *topicName);
DDS_DataWriterQos *DDS_XMLQosProfile_get_datawriter_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                            const char *topicName);
DDS_DataReaderQos *DDS_XMLQosProfile_get_datareader_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                            const char *topicName);
// givenFlags (may be null) receives, when an element answers, whether it set entity_factory and
// logging; it is left unwritten when the parser's default answers.
DDS_DomainParticipantFactoryQos *DDS_XMLQosProfile_get_participant_factory_dds_qos(DDS_XMLQosProfile *self,
                                                                                   DDS_Long *givenFlags,
                                                                                   DDS_Boolean *isDefault,
                                                                                   const char *topicName);

// The same without topic name.
DDS_DomainParticipantQos *DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(DDS_XMLQosProfile *self,
                                                                               DDS_Boolean *isDefault);
DDS_TopicQos *DDS_XMLQosProfile_get_topic_dds_qos_no_topicI(DDS_XMLQosProfile *self, DDS_Boolean *isDefault);
DDS_PublisherQos *DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(DDS_XMLQosProfile *self, DDS_Boolean *isDefault);
DDS_SubscriberQos *DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(DDS_XMLQosProfile *self,
                                                                      DDS_Boolean *isDefault);
DDS_DataWriterQos *DDS_XMLQosProfile_get_datawriter_dds_qos_no_topicI(DDS_XMLQosProfile *self,
                                                                      DDS_Boolean *isDefault);
DDS_DataReaderQos *DDS_XMLQosProfile_get_datareader_dds_qos_no_topicI(DDS_XMLQosProfile *self,
                                                                      DDS_Boolean *isDefault);
DDS_DomainParticipantFactoryQos *DDS_XMLQosProfile_get_participant_factory_dds_qos_no_topicI(
    DDS_XMLQosProfile *self, DDS_Long *givenFlags, DDS_Boolean *isDefault);

// The QoS structure of a topic_qos (subscriber_qos) element; null, with "ERROR: Bad parameter:
// self", for a null object or one of another kind.
DDS_TopicQos *DDS_XMLTopicQos_get_dds_qos(DDS_XMLQos *self);
DDS_SubscriberQos *DDS_XMLSubscriberQos_get_dds_qos(DDS_XMLQos *self);
