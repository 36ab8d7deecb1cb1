// The data writer and data reader elements of a participant configuration. Each describes the
// entities to create from it: the topic they use (topic_ref names a topic of the participant's
// scope), how many (multiplicity) and their QoS (an own QoS element, else the document's default
// profile for the topic, else the built-in defaults); a reader may also describe a content filter.
// Neither element is written back.
#pragma once

#include "api/xml/xml_element_class.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

struct DDS_XMLParticipant;

// Kinds of a reader's filter.
enum : DDS_Long {
  DDS_XMLDataReader_FILTER_NONE = 0,
  DDS_XMLDataReader_FILTER_SQL = 1,
  DDS_XMLDataReader_FILTER_STRING_MATCH = 2,
  DDS_XMLDataReader_FILTER_UNKNOWN = 4,
};

struct DDS_XMLDataWriter {
  DDS_XMLObject parent;
  DDS_UnsignedLong multiplicity;  // 1 without the attribute
  char *topicRef;                 // owned: the topic_ref attribute
  const char *topicName;          // the referenced topic's name, owned by the topic object
};

struct DDS_XMLDataReader {
  DDS_XMLObject parent;
  DDS_UnsignedLong multiplicity;
  char *topicRef;
  const char *topicName;
  DDS_Long filterKind;
  char *filteredTopicName;   // owned: topicRef "::" the filter's name, or null
  char *filterExpression;    // owned, or null
  DDS_StringSeq filterParameters;
};

// Element class operations of "data_reader". Between its start and end tag the context's
// currentTopicName holds the referenced topic's name.
DDS_XMLObject *DDS_XMLDataReader_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                     const char **attr, DDS_XMLContext *context);
void DDS_XMLDataReader_delete(DDS_XMLObject *self);
void DDS_XMLDataReader_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                    DDS_XMLContext *context);
void DDS_XMLDataReader_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                  DDS_XMLContext *context);
DDS_Boolean DDS_XMLDataReader_initialize(DDS_XMLDataReader *self, DDS_XMLExtensionClass *extensionClass,
                                         DDS_XMLObject *parentObject, const char *name, const char *multiplicity,
                                         const char *xmlTopicName, DDS_XMLContext *context);
void DDS_XMLDataReader_finalize(DDS_XMLDataReader *self);
DDS_Boolean DDS_XMLDataReader_isXmlDataReaderObject(DDS_XMLObject *xmlObject);
DDS_XMLDataReader *DDS_XMLDataReader_narrow(DDS_XMLObject *xmlObject);
DDS_UnsignedLong DDS_XMLDataReader_get_multiplicity(DDS_XMLDataReader *self);
const char *DDS_XMLDataReader_get_xml_topic_name(DDS_XMLDataReader *self);
DDS_XMLParticipant *DDS_XMLDataReader_get_parent_xml_participant(DDS_XMLDataReader *self);
DDS_XMLObject *DDS_XMLDataReader_getXmlDataReaderQos(DDS_XMLDataReader *self);
DDS_Boolean DDS_XMLDataReader_isQosPresent(DDS_XMLDataReader *self);
DDS_Boolean DDS_XMLDataReader_get_datareader_qos(DDS_XMLDataReader *self, DDS_DataReaderQos *datareader_qos);
DDS_Boolean DDS_XmlDataReader_has_filter(DDS_XMLDataReader *self);
// "DDSSQL", "DDSSTRINGMATCH", or null for any other kind.
const char *DDS_XmlDataReader_get_filter_name(DDS_XMLDataReader *self);
const char *DDS_XmlDataReader_get_filter_expression(DDS_XMLDataReader *self);
DDS_StringSeq *DDS_XmlDataReader_get_filter_parameters(DDS_XMLDataReader *self);
const char *DDS_XmlDataReader_get_filtered_topic_name(DDS_XMLDataReader *self);

// Element class operations of "data_writer".
DDS_XMLObject *DDS_XMLDataWriter_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                     const char **attr, DDS_XMLContext *context);
void DDS_XMLDataWriter_delete(DDS_XMLObject *self);
void DDS_XMLDataWriter_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                    DDS_XMLContext *context);
void DDS_XMLDataWriter_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                  DDS_XMLContext *context);
DDS_Boolean DDS_XMLDataWriter_initialize(DDS_XMLDataWriter *self, DDS_XMLExtensionClass *extensionClass,
                                         DDS_XMLObject *parentObject, const char *name, const char *multiplicity,
                                         const char *xmlTopicName, DDS_XMLContext *context);
void DDS_XMLDataWriter_finalize(DDS_XMLDataWriter *self);
DDS_Boolean DDS_XMLDataWriter_isXmlDataWriterObject(DDS_XMLObject *xmlObject);
DDS_XMLDataWriter *DDS_XMLDataWriter_narrow(DDS_XMLObject *xmlObject);
DDS_UnsignedLong DDS_XMLDataWriter_get_multiplicity(DDS_XMLDataWriter *self);
const char *DDS_XMLDataWriter_get_xml_topic_name(DDS_XMLDataWriter *self);
DDS_XMLParticipant *DDS_XMLDataWriter_get_parent_xml_participant(DDS_XMLDataWriter *self);
DDS_XMLObject *DDS_XMLDataWriter_getXmlDataWriterQos(DDS_XMLDataWriter *self);
DDS_Boolean DDS_XMLDataWriter_isQosPresent(DDS_XMLDataWriter *self);
DDS_Boolean DDS_XMLDataWriter_get_datawriter_qos(DDS_XMLDataWriter *self, DDS_DataWriterQos *datawriter_qos);
