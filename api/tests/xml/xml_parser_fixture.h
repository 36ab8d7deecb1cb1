// Test helper shared by the QoS document tests, the dump tool and the fuzzer: a configuration
// parser record whose core parser knows the classes of the QoS documents ("dds", "qos_library",
// the eight QoS element tags, "qos_profile" with the record as its user data and
// "participant_factory_qos"), and whose default QoS hold the built-in defaults of their kinds.
// Documents are parsed without a DTD.
#pragma once

#include "api/xml/xml_parser_record.h"
#include "korvane/dds_xml_object.h"

namespace korvane::test {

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

}  // namespace korvane::test


