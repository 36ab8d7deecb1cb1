// Test helper of the QoS element document tests: a parser with the QoS element classes
// registered, documents of one profile "L::P" (optionally based on a profile "L::Base" that comes
// first), and the heap count checked after every freed tree.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_qos.h"
#include "platform/heap.h"
#include "xml/object.h"

namespace korvane::test {

class QosDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outstanding_ = QEXOsapiHeap_g_outstandingAllocations.load();
    parser_ = XmlQosParser_create();
    ASSERT_NE(parser_, nullptr);
  }
  void TearDown() override {
    release();
    XmlQosParser_destroy(parser_);
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), outstanding_);
  }
  void release() {
    if (root_ != nullptr) XmlQosParser_freeTree(parser_, root_);
    root_ = nullptr;
  }

  // The document: line 1 "<dds>", line 2 the library, line 3 the base profile (one line, only
  // when base is given), then "<qos_profile name="P" ...>" and the elements from the next line.
  static std::string document(const std::string &elements, const std::string &base = "") {
    std::string d = "<dds>\n<qos_library name=\"L\">\n";
    if (!base.empty()) d += "<qos_profile name=\"Base\">" + base + "</qos_profile>\n";
    d += std::string("<qos_profile name=\"P\"") + (base.empty() ? "" : " base_name=\"Base\"") + ">\n" + elements +
         "</qos_profile>\n</qos_library>\n</dds>\n";
    return d;
  }

  // Parses the document in place of the earlier tree; the new tree's root, or null.
  DDS_XMLObject *load(const std::string &text) {
    release();
    root_ = XmlQosParser_parseString(parser_, text.c_str());
    return root_;
  }

  // The first element of tag in the named profile of the loaded tree, or null.
  DDS_XMLQos *qosIn(const char *profile, const char *tag) const {
    if (root_ == nullptr) return nullptr;
    DDS_XMLObject *found = XmlQosParser_lookup(root_, profile);
    if (found == nullptr) return nullptr;
    return reinterpret_cast<DDS_XMLQos *>(QEXXMLObject_getFirstChildWithTag(found, tag));
  }

  // Parses the document; the first element of tag in the profile (L::P unless named), or null
  // when the parse failed.
  DDS_XMLQos *parse(const std::string &text, const char *tag, const char *profile = "L::P") {
    if (load(text) == nullptr) return nullptr;
    return qosIn(profile, tag);
  }

  // Whether the document is refused (no tree) with a log line holding message.
  ::testing::AssertionResult refused(const std::string &text, const std::string &message) {
    release();
    ApiLogCapture log;
    DDS_XMLObject *root = XmlQosParser_parseString(parser_, text.c_str());
    if (root != nullptr) {
      XmlQosParser_freeTree(parser_, root);
      return ::testing::AssertionFailure() << "parsed: " << text;
    }
    if (!log.contains(message)) return ::testing::AssertionFailure() << "no '" << message << "' in\n" << log.text();
    return ::testing::AssertionSuccess();
  }

  DDS_XMLParser *parser_ = nullptr;
  DDS_XMLObject *root_ = nullptr;
  int64_t outstanding_ = 0;
};

}  // namespace korvane::test
