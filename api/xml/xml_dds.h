// The "dds" root of a configuration tree: the parent of every library, the record of the objects
// marked is_default_qos and is_default_participant_factory_profile, and the writer of the
// document's outer element. All documents parsed into one tree share one root.
#pragma once

#include "api/xml/xml_element_class.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

struct DDS_XMLDds {
  DDS_XMLObject parent;                            // tag "dds", no parent
  DDS_XMLObject *defaultQosObject;                 // not owned: a descendant, or null
  DDS_XMLObject *defaultParticipantFactoryObject;  // not owned: a descendant, or null
};

// Operations of the "dds" element class.
DDS_XMLObject *DDS_XMLDds_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                              DDS_XMLContext *context);
void DDS_XMLDds_delete(DDS_XMLObject *self);
void DDS_XMLDds_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr, DDS_XMLContext *context);
void DDS_XMLDds_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                           DDS_XMLContext *context);
// "<dds xmlns:xsi=...>", the children that have a save operation, "</dds>".
void DDS_XMLDds_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);

DDS_Boolean DDS_XMLDds_initialize(DDS_XMLDds *self, DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parent,
                                  const char *name);
void DDS_XMLDds_finalize(DDS_XMLDds *self);

// The root when object is a root made by the "dds" class (whatever its tag), else null. Only such
// a root carries the default marks.
DDS_XMLDds *DDS_XMLDds_narrowI(DDS_XMLObject *object);

// Records marked as the default QoS object (respectively the default participant-factory
// object) of root, replacing an earlier mark. Nothing happens when root is not a "dds" root.
void DDS_XMLDds_setDefaultQosProfileI(DDS_XMLObject *root, DDS_XMLObject *marked);
void DDS_XMLDds_setDefaultParticipantFactoryProfileI(DDS_XMLObject *root, DDS_XMLObject *marked);
// Forgets both marks of a "dds" root (a parser that ignores the documents' marks); nothing for
// another object.
void DDS_XMLDds_clearDefaultMarksI(DDS_XMLObject *root);

// The two marked objects, without argument check.
DDS_XMLObject *DDS_XMLDds_getDefaultQosObject(const DDS_XMLDds *self);
DDS_XMLObject *DDS_XMLDds_getDefaultParticipantFactoryObject(const DDS_XMLDds *self);

// The default QoS of one kind: the QoS that the marked profile gives the kind (for the topic name
// where one is taken; null when the profile only has the built-in default), or that of a marked
// QoS element of the kind (for any topic). Null without a mark or for a marked element of another
// kind. The answer lives in the tree: callers copy it.
const DDS_DomainParticipantQos *DDS_XMLDds_getDefaultParticipantQos(DDS_XMLDds *self);
const DDS_TopicQos *DDS_XMLDds_getDefaultTopicQos(DDS_XMLDds *self, const char *topic_name);
const DDS_PublisherQos *DDS_XMLDds_getDefaultPublisherQos(DDS_XMLDds *self);
const DDS_SubscriberQos *DDS_XMLDds_getDefaultSubscriberQos(DDS_XMLDds *self);
const DDS_DataWriterQos *DDS_XMLDds_getDefaultDatawriterQos(DDS_XMLDds *self, const char *topic_name);
const DDS_DataReaderQos *DDS_XMLDds_getDefaultDatareaderQos(DDS_XMLDds *self, const char *topic_name);
