// The configuration parser's record: the core XML parser first, then the type element classes
// that nested type-file parsers share, the include directory of the file being parsed, the list
// of files read, the include context of the type classes, the built-in default QoS of every
// entity kind, each followed by the mark that says it was initialized, and the switch that makes
// the parser forget the documents' default marks. The QoS profiles reach the defaults through the
// user data of their class, which is this record: a profile whose elements and bases give no QoS
// of a kind answers with the parser's default of that kind.
#pragma once

#include <cstdint>

#include "api/xml/xml_element_class.h"
#include "api/xml/xml_type_include.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "xml/parser.h"

// Classes the configuration parser registers.
constexpr int DDS_XMLParser_CLASS_COUNT = 36;

struct DDS_XMLParser {
  QEXXMLParser parser;
  // The classes of "types", "module", "enum", "bitset", "struct", "valuetype",
  // "sparse_valuetype", "union", "typedef", "const" and "include", then null.
  DDS_XMLExtensionClass *typeClasses[DDS_XMLParser_CLASS_COUNT + 1];
  // A one-entry, null-terminated list of include paths: the directory part of the file being
  // parsed (owned, with its trailing "/"), or null.
  char *baseDirectory;
  char *baseDirectoryEnd;
  DDS_XMLFileInfoList *fileInfoList;
  DDS_XMLIncludeContext includeContext;
  DDS_DomainParticipantFactoryQos defaultParticipantFactoryQos;
  int32_t defaultParticipantFactoryQosInitialized;
  DDS_DomainParticipantQos defaultParticipantQos;
  int32_t defaultParticipantQosInitialized;
  DDS_TopicQos defaultTopicQos;
  int32_t defaultTopicQosInitialized;
  DDS_PublisherQos defaultPublisherQos;
  int32_t defaultPublisherQosInitialized;
  DDS_SubscriberQos defaultSubscriberQos;
  int32_t defaultSubscriberQosInitialized;
  DDS_DataWriterQos defaultDataWriterQos;
  int32_t defaultDataWriterQosInitialized;
  DDS_DataReaderQos defaultDataReaderQos;
  int32_t defaultDataReaderQosInitialized;
  int32_t ignoreDefaultMarks;
};
