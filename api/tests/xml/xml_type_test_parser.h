// Test helper for the type element classes: a core parser that knows only the classes of a given
// table of rows, parses one document (no DTD) into a tree, and frees the tree and itself. A row
// may take the helper's own defaults record as its user data, or a pointer of the test's (an
// include context, for example).
#pragma once

#include <cstring>
#include <vector>

#include "api/tests/xml/xml_test_classes.h"
#include "api/xml/xml_element_class.h"
#include "api/xml/xml_type_code.h"
#include "korvane/dds_xml_object.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "xml/parser.h"

namespace korvane::test {

// One class of the table.
struct XmlTypeClassRow {
  const char *tag;
  DDS_XMLExtensionClass_OnStartTagFunction onStartTag;
  DDS_XMLExtensionClass_OnEndTagFunction onEndTag;
  DDS_XMLExtensionClass_NewObjectFunction newObject;
  DDS_XMLExtensionClass_DeleteObjectFunction deleteObject;
  DDS_XMLExtensionClass_SaveFunction save;
  // The class's user data; ignored when useDefaults is set.
  void *userData = nullptr;
  bool reopenable = false;
  bool root = false;
  // The helper's own DDS_XMLTypeDefaults record as the user data.
  bool useDefaults = false;
};

// Heap blocks allocated and not yet freed (counted while heap monitoring is on).
inline int64_t xmlTypeHeapBlocksInUse() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

class XmlTypeTestParser {
 public:
  // defaults: the record rows with useDefaults get (string bound, sequence bound).
  explicit XmlTypeTestParser(const std::vector<XmlTypeClassRow> &rows, DDS_Long defaultStringMaxLength = 255,
                             DDS_Long defaultSequenceMaxLength = 100) {
    defaults_.defaultStringMaxLength = defaultStringMaxLength;
    defaults_.defaultSequenceMaxLength = defaultSequenceMaxLength;
    parser_ = QEXXMLParser_new();
    if (parser_ == nullptr) return;
    ok_ = true;
    for (const XmlTypeClassRow &row : rows) {
      if (registerXmlTestClass(parser_, row.tag, row.useDefaults ? static_cast<void *>(&defaults_) : row.userData,
                               row.reopenable, row.root, row.onStartTag, row.onEndTag, row.newObject,
                               row.deleteObject, row.save) == nullptr) {
        ok_ = false;
        continue;
      }
      tags_.push_back(row.tag);
    }
  }
  ~XmlTypeTestParser() {
    freeTree();
    if (parser_ == nullptr) return;
    for (const char *tag : tags_) {
      DDS_XMLExtensionClass *extensionClass = QEXXMLParser_unregisterExtensionClass(parser_, tag);
      if (extensionClass != nullptr) DDS_XMLExtensionClass_delete(extensionClass);
    }
    QEXXMLParser_delete(parser_);
  }
  XmlTypeTestParser(const XmlTypeTestParser &) = delete;
  XmlTypeTestParser &operator=(const XmlTypeTestParser &) = delete;

  // Whether the parser and every class were made.
  bool ok() const { return ok_; }

  // Parses document into into (null: a new tree); the root, or null. A tree made earlier and not
  // parsed into is freed first. userData is the parse call's user slot (the context's userData).
  DDS_XMLObject *parse(const char *document, DDS_XMLObject *into = nullptr, void *userData = nullptr) {
    if (parser_ == nullptr) return nullptr;
    if (into == nullptr) freeTree();
    const char *pieces[] = {document};
    DDS_XMLObject *result = QEXXMLParser_parseFromString(parser_, nullptr, 0, pieces, 1, into, userData);
    if (result != nullptr) root_ = result;
    return result;
  }

  // Frees the last tree (if any).
  void freeTree() {
    if (root_ != nullptr && parser_ != nullptr) QEXXMLParser_freeDOM(parser_, root_);
    root_ = nullptr;
  }

  DDS_XMLObject *root() const { return root_; }
  // The object a qualified name ("M::S") denotes in the tree, or null.
  DDS_XMLObject *lookup(const char *qualifiedName) const {
    return root_ == nullptr ? nullptr : DDS_XMLObject_lookup(root_, qualifiedName);
  }
  // The type code of the type element a qualified name denotes, or null.
  DDS_TypeCode *typeCode(const char *qualifiedName) const {
    DDS_XMLObject *object = lookup(qualifiedName);
    return object == nullptr ? nullptr : reinterpret_cast<DDS_XMLTypeCode *>(object)->typeCode;
  }
  QEXXMLParser *core() const { return parser_; }
  DDS_XMLTypeDefaults *defaults() { return &defaults_; }

 private:
  QEXXMLParser *parser_ = nullptr;
  DDS_XMLObject *root_ = nullptr;
  DDS_XMLTypeDefaults defaults_{};
  std::vector<const char *> tags_;
  bool ok_ = false;
};

}  // namespace korvane::test
