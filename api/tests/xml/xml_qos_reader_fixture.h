// Test helpers for the QoS element object: a parser with the QoS element classes and plain
// container classes for dds, qos_library and qos_profile, and a QoS element fed tag by tag
// without a parser.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/xml/xml_dds.h"
#include "api/xml/xml_library.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap_monitor.h"
#include "xml/parser.h"

namespace korvane::test {

inline const char *const kQosElementTags[] = {
    "participant_qos", "topic_qos",  "publisher_qos",  "subscriber_qos",         "datawriter_qos",
    "writer_qos",      "datareader_qos", "reader_qos", "participant_factory_qos",
};

// Blocks allocated and not yet freed.
inline int64_t liveHeapBlocks() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

class QosTree {
 public:
  QosTree() {
    parser_ = QEXXMLParser_new();
    add(QEXXMLExtensionClass_new("dds", nullptr, true, true, DDS_XMLDds_on_start_tag, DDS_XMLDds_on_end_tag,
                                 DDS_XMLDds_new, DDS_XMLDds_delete, nullptr));
    add(QEXXMLExtensionClass_new("qos_library", nullptr, true, false, DDS_XMLQosLibrary_on_start_tag,
                                 DDS_XMLQosLibrary_on_end_tag, DDS_XMLQosLibrary_new, DDS_XMLQosLibrary_delete,
                                 nullptr));
    // Profiles as plain containers: the base chain and the children are all the QoS element reads.
    add(QEXXMLExtensionClass_new("qos_profile", nullptr, false, false, nullptr, nullptr, newContainer,
                                 deleteContainer, nullptr));
    // A root of another class, for the default marks.
    add(QEXXMLExtensionClass_new("test_root", nullptr, true, true, nullptr, nullptr, newContainer,
                                 deleteContainer, nullptr));
    for (const char *tag : kQosElementTags) {
      add(QEXXMLExtensionClass_new(tag, nullptr, false, true, DDS_XMLQos_on_start_tag, DDS_XMLQos_on_end_tag,
                                   DDS_XMLQos_new, DDS_XMLQos_delete, nullptr));
    }
  }
  ~QosTree() {
    free();
    QEXXMLParser_delete(parser_);
    for (QEXXMLExtensionClass *c : classes_) {
      QEXXMLExtensionClass_delete(c);
    }
  }
  QosTree(const QosTree &) = delete;
  QosTree &operator=(const QosTree &) = delete;

  // Parses text into the tree (a new one when there is none yet); the root, or null.
  DDS_XMLObject *parse(const std::string &text) {
    const char *strings[] = {text.c_str()};
    DDS_XMLObject *root = QEXXMLParser_parseFromString(parser_, nullptr, 0, strings, 1, root_, nullptr);
    if (root != nullptr) {
      root_ = root;
    }
    return root;
  }
  void free() {
    if (root_ != nullptr) {
      QEXXMLParser_freeDOM(parser_, root_);
      root_ = nullptr;
    }
  }
  DDS_XMLObject *root() const { return root_; }
  DDS_XMLQos *qos(const char *path) const {
    if (root_ == nullptr) {
      return nullptr;
    }
    DDS_XMLObject *object = DDS_XMLObject_lookup(root_, path);
    return reinterpret_cast<DDS_XMLQos *>(object);
  }
  QEXXMLExtensionClass *classOf(const char *tag) const {
    for (QEXXMLExtensionClass *c : classes_) {
      if (std::string(QEXXMLExtensionClass_getTagName(c)) == tag) {
        return c;
      }
    }
    return nullptr;
  }

 private:
  static DDS_XMLObject *newContainer(QEXXMLExtensionClass *extensionClass, DDS_XMLObject *parent,
                                     const char **attributes, DDS_XMLContext *) {
    auto *object = new DDS_XMLObject();
    const char *name = DDS_XMLHelper_get_attribute_value(attributes, "name");
    if (!DDS_XMLObject_initialize(object, extensionClass, parent, name != nullptr ? name : "unnamed",
                                  DDS_XMLHelper_get_attribute_value(attributes, "base_name"))) {
      delete object;
      return nullptr;
    }
    return object;
  }
  static void deleteContainer(DDS_XMLObject *object) {
    DDS_XMLObject_finalize(object);
    delete object;
  }
  void add(QEXXMLExtensionClass *c) {
    classes_.push_back(c);
    QEXXMLParser_registerExtensionClass(parser_, c);
  }

  QEXXMLParser *parser_ = nullptr;
  std::vector<QEXXMLExtensionClass *> classes_;
  DDS_XMLObject *root_ = nullptr;
};

// A document with one library L and one profile P holding body.
inline std::string profileDocument(const std::string &body) {
  return "<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"P\">\n" + body + "</qos_profile>\n</qos_library>\n</dds>\n";
}

// One QoS element fed tag by tag through its readers, with a context bound to no parser.
class DirectQos {
 public:
  explicit DirectQos(const char *tag) {
    class_ = QEXXMLExtensionClass_new(tag, nullptr, false, true, DDS_XMLQos_on_start_tag, DDS_XMLQos_on_end_tag,
                                      DDS_XMLQos_new, DDS_XMLQos_delete, nullptr);
    const char *attributes[] = {"name", "q", nullptr};
    object_ = DDS_XMLQos_new(class_, nullptr, attributes, &context_);
  }
  ~DirectQos() {
    if (object_ != nullptr) {
      DDS_XMLQos_delete(object_);
    }
    QEXXMLExtensionClass_delete(class_);
  }
  DirectQos(const DirectQos &) = delete;
  DirectQos &operator=(const DirectQos &) = delete;

  DDS_XMLQos *get() const { return reinterpret_cast<DDS_XMLQos *>(object_); }
  DDS_XMLContext &context() { return context_; }
  void open(const char *tag, std::vector<const char *> attributes = {}) {
    attributes.push_back(nullptr);
    DDS_XMLQos_on_start_tag(object_, tag, attributes.data(), &context_);
  }
  void close(const char *tag, const char *text = "") { DDS_XMLQos_on_end_tag(object_, tag, text, &context_); }

 private:
  QEXXMLExtensionClass *class_ = nullptr;
  DDS_XMLObject *object_ = nullptr;
  DDS_XMLContext context_{};
};

}  // namespace korvane::test
