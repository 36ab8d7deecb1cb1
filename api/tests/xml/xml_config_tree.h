// A test parser with the application classes registered beside its QoS and type classes, and the
// tree it reads from one document; the tree, the classes and the parser go at the end.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_domain.h"
#include "api/xml/xml_endpoint_config.h"
#include "api/xml/xml_library.h"
#include "api/xml/xml_participant_config.h"
#include "api/xml/xml_topic_config.h"

namespace korvane::test {

struct XmlConfigClassRow {
  const char *tag;
  DDS_XMLExtensionClass_OnStartTagFunction onStartTag;
  DDS_XMLExtensionClass_OnEndTagFunction onEndTag;
  DDS_XMLExtensionClass_NewObjectFunction newObject;
  DDS_XMLExtensionClass_DeleteObjectFunction deleteObject;
};

// The domain, participant, group and endpoint classes.
inline constexpr XmlConfigClassRow kXmlConfigClassRows[] = {
    {"domain_library", DDS_XMLDomainLibrary_on_start_tag, DDS_XMLDomainLibrary_on_end_tag, DDS_XMLDomainLibrary_new,
     DDS_XMLDomainLibrary_delete},
    {"domain", DDS_XMLDomain_on_start_tag, DDS_XMLDomain_on_end_tag, DDS_XMLDomain_new, DDS_XMLDomain_delete},
    {"register_type", DDS_XMLRegisterType_on_start_tag, DDS_XMLRegisterType_on_end_tag, DDS_XMLRegisterType_new,
     DDS_XMLRegisterType_delete},
    {"topic", DDS_XMLTopic_on_start_tag, DDS_XMLTopic_on_end_tag, DDS_XMLTopic_new, DDS_XMLTopic_delete},
    {"domain_participant_library", DDS_XMLParticipantLibrary_on_start_tag, DDS_XMLParticipantLibrary_on_end_tag,
     DDS_XMLParticipantLibrary_new, DDS_XMLParticipantLibrary_delete},
    {"domain_participant", DDS_XMLParticipant_on_start_tag, DDS_XMLParticipant_on_end_tag, DDS_XMLParticipant_new,
     DDS_XMLParticipant_delete},
    {"publisher", DDS_XMLPublisher_on_start_tag, DDS_XMLPublisher_on_end_tag, DDS_XMLPublisher_new,
     DDS_XMLPublisher_delete},
    {"subscriber", DDS_XMLSubscriber_on_start_tag, DDS_XMLSubscriber_on_end_tag, DDS_XMLSubscriber_new,
     DDS_XMLSubscriber_delete},
    {"data_writer", DDS_XMLDataWriter_on_start_tag, DDS_XMLDataWriter_on_end_tag, DDS_XMLDataWriter_new,
     DDS_XMLDataWriter_delete},
    {"data_reader", DDS_XMLDataReader_on_start_tag, DDS_XMLDataReader_on_end_tag, DDS_XMLDataReader_new,
     DDS_XMLDataReader_delete},
};

// The classes of rows and then those of extraRows are registered.
class XmlConfigTree {
 public:
  explicit XmlConfigTree(std::span<const XmlConfigClassRow> rows = kXmlConfigClassRows,
                         std::span<const XmlConfigClassRow> extraRows = {})
      : rows_{rows, extraRows}, parser_(XmlQosParser_create()) {
    if (parser_ == nullptr) return;
    for (std::span<const XmlConfigClassRow> table : rows_) {
      for (const XmlConfigClassRow &row : table) {
        DDS_XMLExtensionClass *extensionClass = DDS_XMLExtensionClass_new(
            row.tag, nullptr, 0, 0, row.onStartTag, row.onEndTag, row.newObject, row.deleteObject, nullptr);
        if (extensionClass == nullptr || !QEXXMLParser_registerExtensionClass(&parser_->parser, extensionClass)) {
          if (extensionClass != nullptr) DDS_XMLExtensionClass_delete(extensionClass);
          ok_ = false;
        }
      }
    }
  }
  ~XmlConfigTree() {
    if (root_ != nullptr) XmlQosParser_freeTree(parser_, root_);
    if (parser_ == nullptr) return;
    for (std::span<const XmlConfigClassRow> table : rows_) {
      for (const XmlConfigClassRow &row : table) {
        QEXXMLExtensionClass *extensionClass = QEXXMLParser_unregisterExtensionClass(&parser_->parser, row.tag);
        if (extensionClass != nullptr) DDS_XMLExtensionClass_delete(extensionClass);
      }
    }
    XmlQosParser_destroy(parser_);
  }
  XmlConfigTree(const XmlConfigTree &) = delete;
  XmlConfigTree &operator=(const XmlConfigTree &) = delete;

  // Parses body inside a <dds> element.
  bool parse(const std::string &body) {
    if (parser_ == nullptr || !ok_) return false;
    const std::string document = "<dds>\n" + body + "\n</dds>\n";
    root_ = XmlQosParser_parseString(parser_, document.c_str(), nullptr);
    return root_ != nullptr;
  }
  DDS_XMLObject *lookup(const char *name) const { return XmlQosParser_lookup(root_, name); }

 private:
  std::span<const XmlConfigClassRow> rows_[2];
  DDS_XMLParser *parser_;
  bool ok_ = true;
  DDS_XMLObject *root_ = nullptr;
};

// The name of an element of the tree, "(null)" for none.
inline std::string xmlObjectName(const void *object) {
  return object == nullptr ? "(null)" : DDS_XMLObject_get_name(static_cast<const DDS_XMLObject *>(object));
}

// "owner.name" of every element that the first/next iteration over tag yields, in order (a
// hundred at the most, so that an iteration that never ends still ends the test).
template <typename Owner>
std::vector<std::string> xmlElementsByTag(Owner *owner, const char *tag,
                                          DDS_XMLObject *(*first)(Owner *, const char *),
                                          DDS_XMLObject *(*next)(Owner *, DDS_XMLObject *, const char *)) {
  std::vector<std::string> out;
  int guard = 0;
  for (DDS_XMLObject *e = first(owner, tag); e != nullptr && guard < 100; e = next(owner, e, tag), ++guard) {
    out.push_back(xmlObjectName(DDS_XMLObject_get_parent(e)) + "." + xmlObjectName(e));
  }
  return out;
}

}  // namespace korvane::test
