// Test helper shared by the QoS document tests, the dump tool and the fuzzer: a configuration
// parser record whose core parser knows the classes of the QoS documents ("dds", "qos_library",
// the eight QoS element tags, "qos_profile" with the record as its user data and
// "participant_factory_qos"), and whose default QoS hold the built-in defaults of their kinds.
// Documents are parsed without a DTD.
#pragma once

#include <cstring>
#include <new>
#include <string>

#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/factory_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_element_class.h"
#include "api/xml/xml_library.h"
#include "api/xml/xml_parser_record.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_save.h"
#include "korvane/dds_xml_object.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "xml/parser.h"

namespace korvane::test {

// Heap blocks allocated and not yet freed (counted while heap monitoring is on).
inline int64_t heapBlocksInUse() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

// A parser record from the heap with its classes registered and its defaults filled; null (and
// nothing left allocated) when any step fails. ignoreDefaultMarks is stored in the record and
// applied by the parse helpers below.
inline DDS_XMLParser *XmlQosParser_create(bool ignoreDefaultMarks = false);
// Unregisters and deletes the classes, finalizes the defaults and frees the record.
inline void XmlQosParser_destroy(DDS_XMLParser *parser);

// Parses one document (text or file) into root (null: a new tree); the tree's root, or null. When
// the record ignores default marks, the root's marks are cleared after a successful parse.
inline DDS_XMLObject *XmlQosParser_parseString(DDS_XMLParser *parser, const char *document, DDS_XMLObject *root = nullptr);
inline DDS_XMLObject *XmlQosParser_parseFile(DDS_XMLParser *parser, const char *path, DDS_XMLObject *root = nullptr);
// Frees a tree made by the parser.
inline void XmlQosParser_freeTree(DDS_XMLParser *parser, DDS_XMLObject *root);

// The object a qualified name ("Lib::Profile") denotes in the tree, or null.
inline DDS_XMLObject *XmlQosParser_lookup(DDS_XMLObject *root, const char *qualifiedName);


// The tags the test parser registers, in registration order.
inline constexpr const char *kXmlQosParserTags[] = {
    "dds",          "qos_library",   "participant_qos", "topic_qos",      "publisher_qos",
    "subscriber_qos", "writer_qos",  "datawriter_qos",  "reader_qos",     "datareader_qos",
    "qos_profile",  "participant_factory_qos",
};

// Takes every class of the table out of the registry and deletes it.
inline void XmlQosParser_unregisterClasses(DDS_XMLParser *parser) {
  for (const char *tag : kXmlQosParserTags) {
    QEXXMLExtensionClass *extensionClass = QEXXMLParser_unregisterExtensionClass(&parser->parser, tag);
    if (extensionClass != nullptr) {
      DDS_XMLExtensionClass_delete(extensionClass);
    }
  }
}

inline bool XmlQosParser_registerClasses(DDS_XMLParser *parser) {
  for (const char *tag : kXmlQosParserTags) {
    const bool isRoot = std::strcmp(tag, "dds") == 0;
    const bool isLibrary = std::strcmp(tag, "qos_library") == 0;
    const bool isProfile = std::strcmp(tag, "qos_profile") == 0;
    const bool isFactory = std::strcmp(tag, "participant_factory_qos") == 0;
    DDS_XMLExtensionClass *extensionClass = nullptr;
    if (isRoot) {
      extensionClass = DDS_XMLExtensionClass_new(tag, nullptr, 0, 1, DDS_XMLDds_on_start_tag, DDS_XMLDds_on_end_tag,
                                                 DDS_XMLDds_new, DDS_XMLDds_delete, DDS_XMLDds_save);
    } else if (isLibrary) {
      extensionClass = DDS_XMLExtensionClass_new(tag, nullptr, 1, 0, DDS_XMLQosLibrary_on_start_tag,
                                                 DDS_XMLQosLibrary_on_end_tag, DDS_XMLQosLibrary_new,
                                                 DDS_XMLQosLibrary_delete, DDS_XMLQosLibrary_save);
    } else if (isProfile) {
      extensionClass = DDS_XMLExtensionClass_new(tag, parser, 0, 0, DDS_XMLQosProfile_on_start_tag,
                                                 DDS_XMLQosProfile_on_end_tag, DDS_XMLQosProfile_new,
                                                 DDS_XMLQosProfile_delete, DDS_XMLQosProfile_save);
    } else {
      extensionClass = DDS_XMLExtensionClass_new(tag, nullptr, 0, 0, DDS_XMLQos_on_start_tag, DDS_XMLQos_on_end_tag,
                                                 DDS_XMLQos_new, DDS_XMLQos_delete,
                                                 isFactory ? nullptr : DDS_XMLQos_save);
    }
    if (extensionClass == nullptr) {
      XmlQosParser_unregisterClasses(parser);
      return false;
    }
    if (!QEXXMLParser_registerExtensionClass(&parser->parser, extensionClass)) {
      DDS_XMLExtensionClass_delete(extensionClass);
      XmlQosParser_unregisterClasses(parser);
      return false;
    }
  }
  return true;
}

// Finalizes the defaults whose marks are set.
inline void XmlQosParser_finalizeDefaults(DDS_XMLParser *parser) {
  if (parser->defaultParticipantQosInitialized) DDS_DomainParticipantQos_finalize(&parser->defaultParticipantQos);
  if (parser->defaultParticipantFactoryQosInitialized) {
    DDS_DomainParticipantFactoryQos_finalize(&parser->defaultParticipantFactoryQos);
  }
  if (parser->defaultTopicQosInitialized) DDS_TopicQos_finalize(&parser->defaultTopicQos);
  if (parser->defaultPublisherQosInitialized) DDS_PublisherQos_finalize(&parser->defaultPublisherQos);
  if (parser->defaultSubscriberQosInitialized) DDS_SubscriberQos_finalize(&parser->defaultSubscriberQos);
  if (parser->defaultDataWriterQosInitialized) DDS_DataWriterQos_finalize(&parser->defaultDataWriterQos);
  if (parser->defaultDataReaderQosInitialized) DDS_DataReaderQos_finalize(&parser->defaultDataReaderQos);
  parser->defaultParticipantFactoryQosInitialized = 0;
  parser->defaultParticipantQosInitialized = 0;
  parser->defaultTopicQosInitialized = 0;
  parser->defaultPublisherQosInitialized = 0;
  parser->defaultSubscriberQosInitialized = 0;
  parser->defaultDataWriterQosInitialized = 0;
  parser->defaultDataReaderQosInitialized = 0;
}

// Each default: initialized, set to the built-in default of its kind, marked.
inline bool XmlQosParser_fillDefaults(DDS_XMLParser *parser) {
  if (DDS_DomainParticipantFactoryQos_initialize(&parser->defaultParticipantFactoryQos) != DDS_RETCODE_OK) {
    return false;
  }
  DDS_DomainParticipantFactoryQos_get_defaultI(&parser->defaultParticipantFactoryQos);
  parser->defaultParticipantFactoryQosInitialized = 1;
  if (DDS_DomainParticipantQos_initialize(&parser->defaultParticipantQos) != DDS_RETCODE_OK) {
    return false;
  }
  parser->defaultParticipantQosInitialized = 1;
  if (DDS_DomainParticipantQos_get_defaultI(&parser->defaultParticipantQos) != DDS_RETCODE_OK) {
    return false;
  }
  if (DDS_TopicQos_initialize(&parser->defaultTopicQos) != DDS_RETCODE_OK) return false;
  DDS_TopicQos_get_defaultI(&parser->defaultTopicQos);
  parser->defaultTopicQosInitialized = 1;
  if (DDS_PublisherQos_initialize(&parser->defaultPublisherQos) != DDS_RETCODE_OK) return false;
  DDS_PublisherQos_get_defaultI(&parser->defaultPublisherQos);
  parser->defaultPublisherQosInitialized = 1;
  if (DDS_SubscriberQos_initialize(&parser->defaultSubscriberQos) != DDS_RETCODE_OK) return false;
  DDS_SubscriberQos_get_defaultI(&parser->defaultSubscriberQos);
  parser->defaultSubscriberQosInitialized = 1;
  if (DDS_DataWriterQos_initialize(&parser->defaultDataWriterQos) != DDS_RETCODE_OK) return false;
  DDS_DataWriterQos_get_defaultI(&parser->defaultDataWriterQos);
  parser->defaultDataWriterQosInitialized = 1;
  if (DDS_DataReaderQos_initialize(&parser->defaultDataReaderQos) != DDS_RETCODE_OK) return false;
  DDS_DataReaderQos_get_defaultI(&parser->defaultDataReaderQos);
  parser->defaultDataReaderQosInitialized = 1;
  return true;
}

inline DDS_XMLParser *XmlQosParser_create(bool ignoreDefaultMarks) {
  DDS_XMLParser *memory = nullptr;
  if (QEXOsapiHeap_allocateStructure(&memory, "struct DDS_XMLParser") == nullptr) {
    return nullptr;
  }
  DDS_XMLParser *parser = new (memory) DDS_XMLParser();
  if (!QEXXMLParser_initialize(&parser->parser)) {
    parser->~DDS_XMLParser();
    QEXOsapiHeap_freeStructure(memory);
    return nullptr;
  }
  parser->ignoreDefaultMarks = ignoreDefaultMarks ? 1 : 0;
  if (!XmlQosParser_fillDefaults(parser) || !XmlQosParser_registerClasses(parser)) {
    XmlQosParser_finalizeDefaults(parser);
    QEXXMLParser_finalize(&parser->parser);
    parser->~DDS_XMLParser();
    QEXOsapiHeap_freeStructure(memory);
    return nullptr;
  }
  return parser;
}

inline void XmlQosParser_destroy(DDS_XMLParser *parser) {
  if (parser == nullptr) {
    return;
  }
  XmlQosParser_unregisterClasses(parser);
  XmlQosParser_finalizeDefaults(parser);
  QEXXMLParser_finalize(&parser->parser);
  parser->~DDS_XMLParser();
  QEXOsapiHeap_freeStructure(parser);
}

inline DDS_XMLObject *XmlQosParser_afterParse(DDS_XMLParser *parser, DDS_XMLObject *root) {
  if (root != nullptr && parser->ignoreDefaultMarks) {
    DDS_XMLDds_clearDefaultMarksI(root);
  }
  return root;
}

inline DDS_XMLObject *XmlQosParser_parseString(DDS_XMLParser *parser, const char *document, DDS_XMLObject *root) {
  const char *pieces[] = {document};
  return XmlQosParser_afterParse(
      parser, QEXXMLParser_parseFromString(&parser->parser, nullptr, 0, pieces, 1, root, nullptr));
}

inline DDS_XMLObject *XmlQosParser_parseFile(DDS_XMLParser *parser, const char *path, DDS_XMLObject *root) {
  return XmlQosParser_afterParse(parser, QEXXMLParser_parseFromFile(&parser->parser, nullptr, 0, path, root, nullptr));
}

inline void XmlQosParser_freeTree(DDS_XMLParser *parser, DDS_XMLObject *root) {
  if (root != nullptr) {
    QEXXMLParser_freeDOM(&parser->parser, root);
  }
}

inline DDS_XMLObject *XmlQosParser_lookup(DDS_XMLObject *root, const char *qualifiedName) {
  return root == nullptr ? nullptr : DDS_XMLObject_lookup(root, qualifiedName);
}

// A tree of the parser with the QoS classes and their saves, freed with the parser.
struct SavingTree {
  SavingTree() : parser(XmlQosParser_create()) {}
  ~SavingTree() {
    if (root != nullptr) XmlQosParser_freeTree(parser, root);
    XmlQosParser_destroy(parser);
  }
  bool parse(const std::string &document) {
    root = XmlQosParser_parseString(parser, document.c_str(), nullptr);
    return root != nullptr;
  }
  DDS_XMLQos *qos(const char *name) const {
    return reinterpret_cast<DDS_XMLQos *>(XmlQosParser_lookup(root, name));
  }
  DDS_XMLParser *parser;
  DDS_XMLObject *root = nullptr;
};

}  // namespace korvane::test



