// The object facade and the tree helpers over a parsed configuration document.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_xml_helper.h"
#include "korvane/dds_xml_object.h"
#include "xml/parser.h"

namespace {

using korvane::test::ApiLogCapture;

const char *attribute(const char **attributes, const char *name) {
  return attributes == nullptr ? nullptr : DDS_XMLHelper_get_attribute_value(attributes, name);
}

DDS_XMLObject *newObject(QEXXMLExtensionClass *extensionClass, DDS_XMLObject *parent, const char **attributes,
                         DDS_XMLContext * /*context*/) {
  auto *object = new DDS_XMLObject();
  const char *name = attribute(attributes, "name");
  if (!DDS_XMLObject_initialize(object, extensionClass, parent, name != nullptr ? name : "unnamed",
                                attribute(attributes, "base_name"))) {
    delete object;
    return nullptr;
  }
  return object;
}

void deleteObject(DDS_XMLObject *object) {
  DDS_XMLObject_finalize(object);
  delete object;
}

// Profiles save as one line with their name, then their children one level deeper.
void saveProfile(DDS_XMLObject *object, QEXXMLSaveContext *dst) {
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s name=\"%s\">\n", DDS_XMLObject_get_tag_name(object),
                              DDS_XMLObject_get_name(object));
  DDS_XMLObject_save_children(object, dst);
}

void saveQos(DDS_XMLObject *object, QEXXMLSaveContext *dst) {
  DDS_XMLHelper_save_string("qos", DDS_XMLObject_get_name(object), dst);
}

const char *const kDocument =
    "<dds name=\"root\">\n"
    "  <qos_library name=\"L\">\n"
    "    <qos_profile name=\"O\"/>\n"
    "    <qos_profile name=\"P\" base_name=\"O\">\n"
    "      <datawriter_qos name=\"w\"/>\n"
    "      <datareader_qos name=\"r\"/>\n"
    "      <datawriter_qos name=\"w2\"/>\n"
    "    </qos_profile>\n"
    "    <qos_profile name=\"Q\" base_name=\"::L::P\">\n"
    "      <participant_factory_qos name=\"f\"/>\n"
    "    </qos_profile>\n"
    "  </qos_library>\n"
    "  <types name=\"t\">\n"
    "    <struct name=\"Point\"/>\n"
    "    <const name=\"Limit\"/>\n"
    "  </types>\n"
    "</dds>\n";

class XmlObjectFacade : public ::testing::Test {
 protected:
  void SetUp() override {
    parser_ = QEXXMLParser_new();
    ASSERT_NE(parser_, nullptr);
    addClass("dds", nullptr);
    addClass("qos_library", nullptr);
    addClass("qos_profile", saveProfile);
    addClass("datawriter_qos", saveQos);
    addClass("datareader_qos", saveQos);
    addClass("participant_factory_qos", nullptr);
    addClass("types", nullptr);
    addClass("struct", nullptr);
    addClass("const", nullptr);
    const char *strings[] = {kDocument};
    root_ = QEXXMLParser_parseFromString(parser_, nullptr, 0, strings, 1, nullptr, nullptr);
    ASSERT_NE(root_, nullptr);
    library_ = DDS_XMLObject_lookup_child(root_, "L");
    ASSERT_NE(library_, nullptr);
    p_ = DDS_XMLObject_lookup_child(library_, "P");
    ASSERT_NE(p_, nullptr);
    q_ = DDS_XMLObject_lookup_child(library_, "Q");
    ASSERT_NE(q_, nullptr);
  }
  void TearDown() override {
    if (root_ != nullptr) QEXXMLParser_freeDOM(parser_, root_);
    QEXXMLParser_delete(parser_);
    for (QEXXMLExtensionClass *c : classes_) QEXXMLExtensionClass_delete(c);
  }
  void addClass(const char *tag, QEXXMLExtensionClass_SaveCallback save) {
    QEXXMLExtensionClass *c =
        QEXXMLExtensionClass_new(tag, nullptr, true, true, nullptr, nullptr, newObject, deleteObject, save);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(QEXXMLParser_registerExtensionClass(parser_, c));
    classes_.push_back(c);
  }

  QEXXMLParser *parser_ = nullptr;
  std::vector<QEXXMLExtensionClass *> classes_;
  DDS_XMLObject *root_ = nullptr;
  DDS_XMLObject *library_ = nullptr;
  DDS_XMLObject *p_ = nullptr;
  DDS_XMLObject *q_ = nullptr;
};

TEST_F(XmlObjectFacade, NamesAndPlaces) {
  EXPECT_STREQ(DDS_XMLObject_get_tag_name(p_), "qos_profile");
  EXPECT_STREQ(DDS_XMLObject_get_name(p_), "P");
  EXPECT_STREQ(DDS_XMLObject_get_fully_qualified_name(p_), "::L::P");
  EXPECT_STREQ(DDS_XMLObject_get_fully_qualified_name(root_), "");
  EXPECT_EQ(DDS_XMLObject_get_parent(p_), library_);
  EXPECT_EQ(DDS_XMLObject_get_parent(root_), nullptr);
  EXPECT_EQ(DDS_XMLObject_get_root(p_), root_);
  EXPECT_EQ(DDS_XMLObject_get_root(root_), root_);
  EXPECT_EQ(DDS_XMLObject_get_base(p_), DDS_XMLObject_lookup_child(library_, "O"));
  EXPECT_EQ(DDS_XMLObject_get_base(q_), p_);
  EXPECT_EQ(DDS_XMLObject_get_base(library_), nullptr);
}

TEST_F(XmlObjectFacade, ChildrenAndSiblingsInDocumentOrder) {
  EXPECT_EQ(DDS_XMLObject_get_child_count(p_), 3);
  DDS_XMLObject *w = DDS_XMLObject_get_first_child(p_);
  DDS_XMLObject *w2 = DDS_XMLObject_get_last_child(p_);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w2, nullptr);
  EXPECT_STREQ(DDS_XMLObject_get_name(w), "w");
  EXPECT_STREQ(DDS_XMLObject_get_name(w2), "w2");
  DDS_XMLObject *r = DDS_XMLObject_get_next_sibling(w);
  EXPECT_STREQ(DDS_XMLObject_get_name(r), "r");
  EXPECT_EQ(DDS_XMLObject_get_prev_sibling(r), w);
  EXPECT_EQ(DDS_XMLObject_get_prev_sibling(w), nullptr);
  EXPECT_EQ(DDS_XMLObject_get_prev_sibling(root_), nullptr);
  EXPECT_EQ(DDS_XMLObject_get_next_sibling(w2), nullptr);

  EXPECT_EQ(DDS_XMLObject_get_first_child_with_tag(p_, "datareader_qos"), r);
  EXPECT_EQ(DDS_XMLObject_get_next_sibling_with_tag(w, "datawriter_qos"), w2);
  EXPECT_EQ(DDS_XMLObject_get_prev_sibling_with_tag(w2, "datawriter_qos"), w);
  EXPECT_EQ(DDS_XMLObject_get_prev_sibling_with_tag(w, "datawriter_qos"), nullptr);
  EXPECT_EQ(DDS_XMLObject_get_first_child_with_tag(p_, "DataReader_qos"), nullptr) << "tags compare exactly";
  EXPECT_EQ(DDS_XMLObject_lookup_child(p_, "W"), nullptr) << "names compare exactly";
}

TEST_F(XmlObjectFacade, LookupClimbsThroughTheEnclosingObjects) {
  DDS_XMLObject *w = DDS_XMLObject_get_first_child(p_);
  DDS_XMLObject *factory = DDS_XMLObject_get_first_child(q_);
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(DDS_XMLObject_lookup(factory, "P"), p_);
  EXPECT_EQ(DDS_XMLObject_lookup(factory, "L::P"), p_);
  EXPECT_EQ(DDS_XMLObject_lookup(factory, "::L::P"), p_);
  EXPECT_EQ(DDS_XMLObject_lookup(factory, "L::P::w"), w);
  EXPECT_EQ(DDS_XMLObject_lookup(factory, "Point"), nullptr);
  EXPECT_STREQ(DDS_XMLObject_get_fully_qualified_name(DDS_XMLObject_lookup(factory, "t::Point")), "::t::Point");
}

TEST_F(XmlObjectFacade, MissingArgumentsAreLoggedUnderTheirNames) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_XMLObject_get_tag_name(nullptr), nullptr);
  EXPECT_EQ(DDS_XMLObject_get_child_count(nullptr), 0);
  EXPECT_EQ(DDS_XMLObject_get_prev_sibling(nullptr), nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 3);
  EXPECT_EQ(DDS_XMLObject_get_first_child_with_tag(p_, nullptr), nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: child_tag_ame"), 1);
  EXPECT_EQ(DDS_XMLObject_get_next_sibling_with_tag(p_, nullptr), nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: sibling_tag_name"), 1);
  EXPECT_EQ(DDS_XMLObject_lookup_child(p_, nullptr), nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: child_name"), 1);
  EXPECT_EQ(DDS_XMLObject_lookup(p_, nullptr), nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: name"), 1) << log.text();
  DDS_XMLObject_save(p_, nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: dst"), 1);
  DDS_XMLObject other{};
  EXPECT_FALSE(DDS_XMLObject_initialize(&other, nullptr, nullptr, "x", nullptr));
  EXPECT_EQ(log.count("ERROR: Bad parameter: extension_class"), 1);
}

TEST_F(XmlObjectFacade, InitializeReportsACoreFailureAndToleratesASecondCall) {
  ApiLogCapture log;
  DDS_XMLObject orphan{};
  EXPECT_FALSE(DDS_XMLObject_initialize(&orphan, classes_[2], library_, "X", "NoSuchProfile"));
  EXPECT_EQ(log.count("!init XML object"), 1) << log.text();

  DDS_XMLObject twice{};
  ASSERT_TRUE(DDS_XMLObject_initialize(&twice, classes_[2], nullptr, "T", nullptr));
  EXPECT_TRUE(DDS_XMLObject_initialize(&twice, classes_[2], nullptr, "Other", nullptr));
  EXPECT_STREQ(DDS_XMLObject_get_name(&twice), "T");
  DDS_XMLObject_finalize(&twice);
}

TEST_F(XmlObjectFacade, SavesGoThroughTheClasses) {
  std::vector<char> buffer(1024, '\0');
  QEXXMLSaveContext out;
  QEXXMLSaveContext_initialize(&out);
  out.outputBuffer = buffer.data();
  out.bufferSize = static_cast<uint32_t>(buffer.size());
  out.depth = 1;
  DDS_XMLObject_save(p_, &out);
  EXPECT_EQ(std::string(buffer.data(), out.length),
            "    <qos_profile name=\"P\">\n"
            "        <qos>w</qos>\n"
            "        <qos>r</qos>\n"
            "        <qos>w2</qos>\n");
  EXPECT_EQ(out.depth, 1);

  // A class without a save operation writes nothing.
  const uint32_t before = out.length;
  DDS_XMLObject_save(DDS_XMLObject_get_first_child(q_), &out);
  DDS_XMLObject_save_children(q_, &out);
  EXPECT_EQ(out.length, before);
  EXPECT_EQ(out.depth, 1);
}

TEST_F(XmlObjectFacade, TreeHelpers) {
  EXPECT_EQ(DDS_XMLHelper_get_child_by_name(library_, "P"), p_);
  EXPECT_EQ(DDS_XMLHelper_get_child_by_name_and_tag(library_, "P", "qos_profile"), p_);
  EXPECT_EQ(DDS_XMLHelper_get_child_by_name_and_tag(library_, "P", "qos_library"), nullptr);
  EXPECT_STREQ(DDS_XMLHelper_get_qualified_base_name(q_), "L::P");
  EXPECT_EQ(DDS_XMLHelper_get_qualified_base_name(library_), nullptr);
  EXPECT_TRUE(DDS_XMLHelper_is_parent_and_child(library_, p_));
  EXPECT_FALSE(DDS_XMLHelper_is_parent_and_child(root_, p_));
  EXPECT_FALSE(DDS_XMLHelper_is_parent_and_child(p_, root_));

  ApiLogCapture log;
  EXPECT_EQ(DDS_XMLHelper_get_child_by_name(nullptr, "P"), nullptr);
  EXPECT_EQ(log.count("!precondition: xmlParent == ((void *)0) || xmlChildName == ((void *)0)"), 1);
  EXPECT_FALSE(DDS_XMLHelper_is_parent_and_child(nullptr, p_));
  EXPECT_EQ(log.count("!precondition: child == ((void *)0) || parent == ((void *)0)"), 1);
}

TEST_F(XmlObjectFacade, TypeLookupChecksTheTagOnly) {
  ApiLogCapture log;
  DDS_XMLObject *point = DDS_XMLHelper_lookupXmlTypeCode(root_, "Point");
  ASSERT_NE(point, nullptr);
  EXPECT_STREQ(DDS_XMLObject_get_fully_qualified_name(point), "::t::Point");
  EXPECT_EQ(DDS_XMLHelper_lookupXmlTypeCode(root_, "t::Point"), point);
  EXPECT_TRUE(log.all().empty()) << log.text();

  EXPECT_EQ(DDS_XMLHelper_lookupXmlTypeCode(root_, "Limit"), nullptr);
  EXPECT_EQ(log.count("DDS_XMLHelper_lookupXmlTypeCode: Type element with name \"Limit\" is not a type definition\n"),
            1)
      << log.text();
  log.clear();
  EXPECT_EQ(DDS_XMLHelper_lookupXmlTypeCode(root_, "Missing"), nullptr);
  EXPECT_EQ(log.count("!get XMLTypeCode"), 1) << log.text();
  log.clear();
  EXPECT_EQ(DDS_XMLHelper_lookupXmlTypeCode(root_, nullptr), nullptr);
  EXPECT_TRUE(log.all().empty());
  EXPECT_EQ(DDS_XMLHelper_lookupXmlTypeCode(nullptr, "Point"), nullptr);
  EXPECT_EQ(log.count("!precondition: xmlRoot == ((void *)0)"), 1);
}

TEST_F(XmlObjectFacade, TreePrint) {
  testing::internal::CaptureStdout();
  DDS_XMLHelper_print_xml_tree(DDS_XMLObject_lookup_child(root_, "t"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  <types name=\"t\">\n"
            "    <struct name=\"Point\">\n"
            "    </struct>\n"
            "    <const name=\"Limit\">\n"
            "    </const>\n"
            "  </types>\n");
}

}  // namespace
