// Test helper shared by the QoS document tests, the type document tests, the dump tool and the
// fuzzer: a configuration parser record whose core parser knows the classes of the QoS documents
// ("dds", "qos_library", the eight QoS element tags, "qos_profile" with the record as its user
// data and "participant_factory_qos") and of the type definitions ("type_library", "types",
// "module", "enum", "bitset", "struct", "valuetype", "sparse_valuetype", "union", "typedef",
// "const" and "include", with their saves), and whose default QoS hold the built-in defaults of
// their kinds. The type classes share the include context of the record: string bound
// 255, sequence bound 100, the directory of the file being parsed as the one include path, the
// type classes, and the list of the files read. Documents are parsed without a DTD.
#pragma once

#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/factory_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/tests/xml/xml_test_classes.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_element_class.h"
#include "api/xml/xml_library.h"
#include "api/xml/xml_parser_record.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_save.h"
#include "api/xml/xml_type_enum.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_type_include.h"
#include "api/xml/xml_type_module.h"
#include "api/xml/xml_type_struct.h"
#include "api/xml/xml_type_union.h"
#include "api/xml/xml_types_element.h"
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


// The tags the test parser registers for the QoS documents, in registration order.
inline constexpr const char *kXmlQosParserTags[] = {
    "dds",          "qos_library",   "participant_qos", "topic_qos",      "publisher_qos",
    "subscriber_qos", "writer_qos",  "datawriter_qos",  "reader_qos",     "datareader_qos",
    "qos_profile",  "participant_factory_qos",
};

// The classes of the type definitions that an include's nested parse registers: those of the
// table below but "type_library", in this order, then null.
inline constexpr int kXmlQosParserTypeClassCount = 11;

// The type classes share what the parser record keeps for them: the type class list, the
// include directory (the one include path, then null), the file list and the include context.
using XmlQosParserRecord = DDS_XMLParser;

inline XmlQosParserRecord *XmlQosParser_record(DDS_XMLParser *parser) { return parser; }

// One row of the type classes: its tag, its five functions, whether the include context is its
// user data, whether it is reopenable and whether it may be a document's root.
struct XmlQosParserTypeRow {
  const char *tag;
  DDS_XMLExtensionClass_OnStartTagFunction onStartTag;
  DDS_XMLExtensionClass_OnEndTagFunction onEndTag;
  DDS_XMLExtensionClass_NewObjectFunction newObject;
  DDS_XMLExtensionClass_DeleteObjectFunction deleteObject;
  DDS_XMLExtensionClass_SaveFunction save;
  bool includeContext;
  bool reopenable;
  bool root;
  bool typeClass;  // one of the classes an include's nested parse registers
};

inline const XmlQosParserTypeRow kXmlQosParserTypeRows[] = {
    {"type_library", DDS_XMLTypes_on_start_tag, DDS_XMLTypes_on_end_tag, DDS_XMLTypes_new, DDS_XMLTypes_delete,
     nullptr, true, true, false, false},
    {"types", DDS_XMLTypes_on_start_tag, DDS_XMLTypes_on_end_tag, DDS_XMLTypes_new, DDS_XMLTypes_delete,
     DDS_XMLTypes_save, true, true, true, true},
    {"module", DDS_XMLModule_on_start_tag, DDS_XMLModule_on_end_tag, DDS_XMLModule_new, DDS_XMLModule_delete,
     DDS_XMLModule_save, false, true, false, true},
    {"enum", DDS_XMLEnum_on_start_tag, DDS_XMLEnum_on_end_tag, DDS_XMLEnum_new, DDS_XMLEnum_delete, DDS_XMLEnum_save,
     false, true, false, true},
    {"bitset", DDS_XMLBitset_on_start_tag, DDS_XMLBitset_on_end_tag, DDS_XMLBitset_new, DDS_XMLBitset_delete,
     DDS_XMLBitset_save, false, true, false, true},
    {"struct", DDS_XMLStruct_on_start_tag, DDS_XMLStruct_on_end_tag, DDS_XMLStruct_new, DDS_XMLStruct_delete,
     DDS_XMLStruct_save, true, true, false, true},
    {"valuetype", DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag, DDS_XMLValueType_new,
     DDS_XMLValueType_delete, DDS_XMLValueType_save, true, true, false, true},
    {"sparse_valuetype", DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag, DDS_XMLValueType_new,
     DDS_XMLValueType_delete, DDS_XMLValueType_save, true, true, false, true},
    {"union", DDS_XMLUnion_on_start_tag, DDS_XMLUnion_on_end_tag, DDS_XMLUnion_new, DDS_XMLUnion_delete,
     DDS_XMLUnion_save, true, true, false, true},
    {"typedef", DDS_XMLTypedef_on_start_tag, DDS_XMLTypedef_on_end_tag, DDS_XMLTypedef_new, DDS_XMLTypedef_delete,
     DDS_XMLTypedef_save, true, true, false, true},
    {"const", DDS_XMLConst_on_start_tag, DDS_XMLConst_on_end_tag, DDS_XMLConst_new, DDS_XMLConst_delete,
     DDS_XMLConst_save, false, true, false, true},
    {"include", DDS_XMLInclude_on_start_tag, DDS_XMLInclude_on_end_tag, DDS_XMLInclude_new, DDS_XMLInclude_delete,
     DDS_XMLInclude_save, true, false, false, true},
};

// Takes every class of the tables out of the registry and deletes it.
inline void XmlQosParser_unregisterClasses(DDS_XMLParser *parser) {
  for (const char *tag : kXmlQosParserTags) {
    QEXXMLExtensionClass *extensionClass = QEXXMLParser_unregisterExtensionClass(&parser->parser, tag);
    if (extensionClass != nullptr) {
      DDS_XMLExtensionClass_delete(extensionClass);
    }
  }
  XmlQosParserRecord *record = XmlQosParser_record(parser);
  for (const XmlQosParserTypeRow &row : kXmlQosParserTypeRows) {
    QEXXMLExtensionClass *extensionClass = QEXXMLParser_unregisterExtensionClass(&parser->parser, row.tag);
    if (extensionClass != nullptr) {
      DDS_XMLExtensionClass_delete(extensionClass);
    }
  }
  for (DDS_XMLExtensionClass *&typeClass : record->typeClasses) typeClass = nullptr;
}

// Registers the type classes after the QoS classes; false (nothing of them left) on failure.
inline bool XmlQosParser_registerTypeClasses(DDS_XMLParser *parser) {
  XmlQosParserRecord *record = XmlQosParser_record(parser);
  int next = 0;
  for (const XmlQosParserTypeRow &row : kXmlQosParserTypeRows) {
    DDS_XMLExtensionClass *extensionClass = korvane::test::registerXmlTestClass(
        &parser->parser, row.tag, row.includeContext ? static_cast<void *>(&record->includeContext) : nullptr,
        row.reopenable, row.root, row.onStartTag, row.onEndTag, row.newObject, row.deleteObject, row.save);
    if (extensionClass == nullptr) return false;
    if (row.typeClass) record->typeClasses[next++] = extensionClass;
  }
  record->typeClasses[next] = nullptr;
  return true;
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
  if (!XmlQosParser_registerTypeClasses(parser)) {
    XmlQosParser_unregisterClasses(parser);
    return false;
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

// Replaces the base directory by the first length characters of path (none: null); false when
// memory runs out (no base directory then).
inline bool XmlQosParser_setBaseDirectory(XmlQosParserRecord *record, const char *path, size_t length) {
  if (record->baseDirectory != nullptr) QEXOsapiHeap_freeString(record->baseDirectory);
  record->baseDirectory = nullptr;
  record->baseDirectoryEnd = nullptr;
  if (path == nullptr) return true;
  if (QEXOsapiHeap_allocateString(&record->baseDirectory, length) == nullptr) return false;
  std::memcpy(record->baseDirectory, path, length);
  record->baseDirectory[length] = '\0';
  return true;
}

// The base directory goes, and the file list with it.
inline void XmlQosParser_releaseIncludeContext(XmlQosParserRecord *record) {
  XmlQosParser_setBaseDirectory(record, nullptr, 0);
  if (record->fileInfoList != nullptr) DDS_XMLFileInfoList_delete(record->fileInfoList);
  record->fileInfoList = nullptr;
  record->includeContext.fileInfoList = nullptr;
}

inline DDS_XMLParser *XmlQosParser_create(bool ignoreDefaultMarks) {
  XmlQosParserRecord *memory = nullptr;
  if (QEXOsapiHeap_allocateStructure(&memory, "struct DDS_XMLParser") == nullptr) {
    return nullptr;
  }
  XmlQosParserRecord *record = new (memory) XmlQosParserRecord();
  DDS_XMLParser *parser = record;
  if (!QEXXMLParser_initialize(&parser->parser)) {
    record->~XmlQosParserRecord();
    QEXOsapiHeap_freeStructure(memory);
    return nullptr;
  }
  parser->ignoreDefaultMarks = ignoreDefaultMarks ? 1 : 0;
  record->includeContext.defaultStringMaxLength = 255;
  record->includeContext.defaultSequenceMaxLength = 100;
  record->includeContext.includePaths = &record->baseDirectory;
  record->includeContext.typeClasses = record->typeClasses;
  record->fileInfoList = DDS_XMLFileInfoList_new();
  record->includeContext.fileInfoList = record->fileInfoList;
  if (record->fileInfoList == nullptr || !XmlQosParser_fillDefaults(parser) || !XmlQosParser_registerClasses(parser)) {
    XmlQosParser_finalizeDefaults(parser);
    XmlQosParser_releaseIncludeContext(record);
    QEXXMLParser_finalize(&parser->parser);
    record->~XmlQosParserRecord();
    QEXOsapiHeap_freeStructure(memory);
    return nullptr;
  }
  return parser;
}

inline void XmlQosParser_destroy(DDS_XMLParser *parser) {
  if (parser == nullptr) {
    return;
  }
  XmlQosParserRecord *record = XmlQosParser_record(parser);
  XmlQosParser_unregisterClasses(parser);
  XmlQosParser_finalizeDefaults(parser);
  XmlQosParser_releaseIncludeContext(record);
  QEXXMLParser_finalize(&parser->parser);
  record->~XmlQosParserRecord();
  QEXOsapiHeap_freeStructure(record);
}

inline DDS_XMLObject *XmlQosParser_afterParse(DDS_XMLParser *parser, DDS_XMLObject *root) {
  if (root != nullptr && parser->ignoreDefaultMarks) {
    DDS_XMLDds_clearDefaultMarksI(root);
  }
  return root;
}

// A text has no directory: its includes are looked for under their own names.
inline DDS_XMLObject *XmlQosParser_parseString(DDS_XMLParser *parser, const char *document, DDS_XMLObject *root) {
  XmlQosParser_setBaseDirectory(XmlQosParser_record(parser), nullptr, 0);
  const char *pieces[] = {document};
  return XmlQosParser_afterParse(
      parser, QEXXMLParser_parseFromString(&parser->parser, nullptr, 0, pieces, 1, root, nullptr));
}

// The file's directory (up to and with its last "/") becomes the include path of its type
// includes for the parse, and the list of files read starts again with the file itself.
inline DDS_XMLObject *XmlQosParser_parseFile(DDS_XMLParser *parser, const char *path, DDS_XMLObject *root) {
  XmlQosParserRecord *record = XmlQosParser_record(parser);
  const char *slash = path == nullptr ? nullptr : std::strrchr(path, '/');
  const size_t length = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
  if (!XmlQosParser_setBaseDirectory(record, slash == nullptr ? nullptr : path, length)) return nullptr;
  if (path == nullptr) return nullptr;
  DDS_XMLFileInfoList_clear(record->fileInfoList);
  DDS_Boolean known = 0;
  DDS_XMLObject *result = nullptr;
  if (DDS_XMLFileInfoList_assertFile(record->fileInfoList, &known, path)) {
    result = XmlQosParser_afterParse(parser, QEXXMLParser_parseFromFile(&parser->parser, nullptr, 0, path, root, nullptr));
  }
  // Only the parse reads the includes: the directory goes with it, so that a parse leaves the
  // parser holding what it held before.
  XmlQosParser_setBaseDirectory(record, nullptr, 0);
  return result;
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



