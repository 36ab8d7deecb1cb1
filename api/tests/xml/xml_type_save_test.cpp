// Writing type definitions back as XML through the configuration parser's classes: a `types`
// element with a struct, a union, an enum, a bitset, a module, constants and value types is
// saved, the text read again, and every type of the second tree equals the first; names that
// need escaping survive; what came from an included file is not written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_expression.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_xml_object.h"
#include "platform/heap_monitor.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::heapBlocksInUse;
using korvane::test::SaveBuffer;

const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// A parser of the fixture with one tree.
struct Tree {
  Tree() : parser(korvane::test::XmlQosParser_create()) {}
  ~Tree() {
    if (root != nullptr) korvane::test::XmlQosParser_freeTree(parser, root);
    korvane::test::XmlQosParser_destroy(parser);
  }
  Tree(const Tree &) = delete;
  Tree &operator=(const Tree &) = delete;
  bool parse(const std::string &document) {
    root = korvane::test::XmlQosParser_parseString(parser, document.c_str(), nullptr);
    return root != nullptr;
  }
  bool parseFile(const std::string &path) {
    root = korvane::test::XmlQosParser_parseFile(parser, path.c_str(), nullptr);
    return root != nullptr;
  }
  // The types element: its name is not saved, so names are looked up from it.
  DDS_XMLObject *scope() const { return root == nullptr ? nullptr : DDS_XMLObject_get_first_child_with_tag(root, "types"); }
  DDS_XMLObject *object(const std::string &name) const {
    DDS_XMLObject *types = scope();
    return types == nullptr ? nullptr : DDS_XMLObject_lookup(types, name.c_str());
  }
  DDS_TypeCode *typeCode(const std::string &name) const {
    DDS_XMLObject *o = object(name);
    return o == nullptr ? nullptr : DDS_XMLTypeCode_get_dds_typecode(reinterpret_cast<DDS_XMLTypeCode *>(o));
  }
  // The save of the whole tree.
  std::string saved() const {
    SaveBuffer out;
    DDS_XMLObject_save(root, &out.context);
    EXPECT_EQ(0, out.context.failed);
    return out.text();
  }
  DDS_XMLParser *parser;
  DDS_XMLObject *root = nullptr;
};

// What the save formats carry: names, kinds, bounds, dimensions, keys, pointers, labels and the
// default, extensibility, enumerator values, bit bounds and flags, bases, the visibility of value
// type members, typedefs of basic and named types, and constants. (Ids, optional flags, type
// modifiers and typedef bounds are not written; a member whose type is a typedef of a basic type
// is written with that basic type.) LEN names a constant defined after it, so the struct's bound
// waits for the end of the types element, and the typedef of the struct and the struct holding
// that typedef wait with it.
const char *const kDocument =
    "<dds>\n"
    "<types name=\"Lib\">\n"
    "  <const name=\"LEN\" type=\"long\" value=\"LEN2 + 1\"/>\n"
    "  <const name=\"LEN2\" type=\"long\" value=\"3\"/>\n"
    "  <const name=\"PI\" type=\"double\" value=\"3.25\"/>\n"
    "  <enum name=\"E\" extensibility=\"final\">\n"
    "    <enumerator name=\"ZERO\"/><enumerator name=\"TEN\" value=\"10\"/><enumerator name=\"ELEVEN\"/>\n"
    "  </enum>\n"
    "  <module name=\"M\">\n"
    "    <module name=\"N\">\n"
    "      <struct name=\"S\" extensibility=\"mutable\">\n"
    "        <member name=\"k\" type=\"long\" key=\"true\"/>\n"
    "        <member name=\"s\" type=\"string\" stringMaxLength=\"LEN\"/>\n"
    "        <member name=\"w\" type=\"wstring\" stringMaxLength=\"9\"/>\n"
    "        <member name=\"q\" type=\"short\" sequenceMaxLength=\"3\"/>\n"
    "        <member name=\"g\" type=\"float\" arrayDimensions=\"2, 3\"/>\n"
    "        <member name=\"e\" type=\"nonBasic\" nonBasicTypeName=\"E\"/>\n"
    "        <member name=\"p\" type=\"double\" pointer=\"true\"/>\n"
    "      </struct>\n"
    "    </module>\n"
    "  </module>\n"
    "  <union name=\"U\" extensibility=\"final\">\n"
    "    <discriminator type=\"long\"/>\n"
    "    <case><caseDiscriminator value=\"1\"/><member name=\"a\" type=\"long\"/></case>\n"
    "    <case><caseDiscriminator value=\"2\"/><caseDiscriminator value=\"LEN\"/><member name=\"b\" type=\"octet\"/></case>\n"
    "    <case><caseDiscriminator value=\"default\"/><member name=\"c\" type=\"nonBasic\" nonBasicTypeName=\"E\"/></case>\n"
    "  </union>\n"
    "  <union name=\"UE\">\n"
    "    <discriminator type=\"nonBasic\" nonBasicTypeName=\"E\"/>\n"
    "    <case><caseDiscriminator value=\"TEN\"/><member name=\"t\" type=\"long\"/></case>\n"
    "  </union>\n"
    "  <bitset name=\"B\" bitBound=\"16\"><flag name=\"X\"/><flag name=\"Y\" value=\"8\"/><flag name=\"Z\"/></bitset>\n"
    "  <valuetype name=\"VBase\"><member name=\"a\" type=\"long\"/></valuetype>\n"
    "  <valuetype name=\"V\" baseClass=\"VBase\">\n"
    "    <member name=\"b\" type=\"long\"/>\n"
    "    <member name=\"c\" type=\"nonBasic\" nonBasicTypeName=\"VBase\" visibility=\"private\"/>\n"
    "  </valuetype>\n"
    "  <typedef name=\"Count\" type=\"long\"/>\n"
    "  <typedef name=\"SAlias\" type=\"nonBasic\" nonBasicTypeName=\"M::N::S\"/>\n"
    "  <struct name=\"WithAlias\"><member name=\"c\" type=\"nonBasic\" nonBasicTypeName=\"SAlias\"/></struct>\n"
    "</types>\n"
    "</dds>\n";

const char *const kTypeNames[] = {"E", "M::N::S", "U", "UE", "B", "VBase", "V", "Count", "SAlias", "WithAlias"};

class XmlTypeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_monitoring);
    blocks_ = heapBlocksInUse();
  }
  void TearDown() override { EXPECT_EQ(blocks_, heapBlocksInUse()) << "heap blocks left behind"; }

  // Every named type of the two trees is equal.
  static void expectEqualTypes(const Tree &a, const Tree &b, const std::string &prefix,
                               const std::vector<std::string> &names) {
    for (const std::string &name : names) {
      DDS_TypeCode *x = a.typeCode(prefix + name);
      DDS_TypeCode *y = b.typeCode(prefix + name);
      ASSERT_NE(nullptr, x) << name;
      ASSERT_NE(nullptr, y) << name;
      DDS_ExceptionCode_t ex = 0;
      EXPECT_TRUE(DDS_TypeCode_equal(x, y, &ex)) << name;
    }
  }

  ApiLogCapture log_;
  int64_t blocks_ = 0;
};

TEST_F(XmlTypeSave, EveryKindOfTypeSavedReadsBackEqual) {
  Tree first;
  ASSERT_TRUE(first.parse(kDocument)) << log_.text();
  const std::string text = first.saved();
  Tree second;
  ASSERT_TRUE(second.parse(text)) << text << "\n" << log_.text();
  expectEqualTypes(first, second, "", std::vector<std::string>(std::begin(kTypeNames), std::end(kTypeNames)));
  // The constants: an integral one keeps its value, another its text.
  for (const char *name : {"LEN", "LEN2", "PI"}) {
    const DDS_XMLConst *a = reinterpret_cast<const DDS_XMLConst *>(first.object(name));
    const DDS_XMLConst *b = reinterpret_cast<const DDS_XMLConst *>(second.object(name));
    ASSERT_NE(nullptr, a) << name;
    ASSERT_NE(nullptr, b) << name << "\n" << text;
    EXPECT_EQ(a->isIntegral, b->isIntegral) << name;
    if (a->isIntegral) {
      EXPECT_TRUE(b->isResolved) << name;
      EXPECT_EQ(a->value, b->value) << name;
    } else {
      EXPECT_STREQ(a->valueText, b->valueText) << name;
    }
  }
  // The bitset's flags are kept by its object only: they come back in order with their values.
  EXPECT_NE(std::string::npos, text.find("<flag name=\"X\" value=\"1\"/>")) << text;
  EXPECT_NE(std::string::npos, text.find("<flag name=\"Y\" value=\"8\"/>")) << text;
  EXPECT_NE(std::string::npos, text.find("<flag name=\"Z\" value=\"9\"/>")) << text;
  // A second save of the reloaded tree is the same text.
  EXPECT_EQ(text, second.saved());
}

// A sparse value type with explicit ids and a base of its kind, and value types under their own
// tags with their bases: saved, read back, equal.
TEST_F(XmlTypeSave, ValueTypesKeepTheirTagsAndBases) {
  const std::string document =
      "<dds><types name=\"Lib\">\n"
      "  <sparse_valuetype name=\"SBase\"><member name=\"a\" type=\"long\" id=\"10\"/></sparse_valuetype>\n"
      "  <sparse_valuetype name=\"SDerived\" baseClass=\"SBase\">\n"
      "    <member name=\"b\" type=\"string\" id=\"20\"/>\n"
      "  </sparse_valuetype>\n"
      "  <valuetype name=\"Top\"><member name=\"x\" type=\"long\"/></valuetype>\n"
      "  <valuetype name=\"Below\" baseClass=\"Top\"><member name=\"y\" type=\"short\"/></valuetype>\n"
      "  <struct name=\"Plain\"><member name=\"z\" type=\"long\"/></struct>\n"
      "  <struct name=\"FromPlain\" baseType=\"Plain\"><member name=\"w\" type=\"long\"/></struct>\n"
      "</types></dds>\n";
  Tree first;
  ASSERT_TRUE(first.parse(document)) << log_.text();
  const std::string text = first.saved();
  EXPECT_NE(std::string::npos, text.find("<sparse_valuetype name=\"SDerived\"")) << text;
  EXPECT_NE(std::string::npos, text.find("baseClass=\"SBase\"")) << text;
  EXPECT_NE(std::string::npos, text.find("baseClass=\"Top\"")) << text;
  Tree second;
  ASSERT_TRUE(second.parse(text)) << text << "\n" << log_.text();
  expectEqualTypes(first, second, "", {"SBase", "SDerived", "Top", "Below", "Plain", "FromPlain"});
  for (const char *name : {"SBase", "SDerived", "Top", "Below"}) {
    EXPECT_STREQ(DDS_XMLObject_get_tag_name(first.object(name)), DDS_XMLObject_get_tag_name(second.object(name)))
        << name;
  }
}

// Names holding characters that attributes must escape: saved escaped, read back the same.
TEST_F(XmlTypeSave, NamesThatNeedEscapingSurviveTheSave) {
  const std::string document =
      "<dds><types name=\"Lib\">\n"
      "  <struct name=\"A&amp;B\"><member name=\"x&quot;y\" type=\"long\"/></struct>\n"
      "  <enum name=\"E&lt;1\"><enumerator name=\"V&amp;W\"/></enum>\n"
      "  <bitset name=\"B&quot;\"><flag name=\"F&amp;G\"/></bitset>\n"
      "  <const name=\"C&amp;D\" type=\"long\" value=\"2\"/>\n"
      "  <struct name=\"Holder\"><member name=\"h\" type=\"nonBasic\" nonBasicTypeName=\"A&amp;B\"/></struct>\n"
      "</types></dds>\n";
  Tree first;
  ASSERT_TRUE(first.parse(document)) << log_.text();
  const std::string text = first.saved();
  EXPECT_EQ(std::string::npos, text.find("A&B")) << text;
  Tree second;
  ASSERT_TRUE(second.parse(text)) << text << "\n" << log_.text();
  expectEqualTypes(first, second, "", {"A&B", "E<1", "B\"", "Holder"});
  EXPECT_NE(nullptr, second.object("C&D"));
}

// A type_library reads like a types element (its name is not part of the scoped names, its forward
// references are resolved at its end tag) and is not written back.
TEST_F(XmlTypeSave, ATypeLibraryIsReadAndNotWritten) {
  Tree tree;
  ASSERT_TRUE(tree.parse("<dds><type_library name=\"TL\">"
                         "<struct name=\"Later\"><member name=\"s\" type=\"nonBasic\" nonBasicTypeName=\"Early\"/>"
                         "</struct><struct name=\"Early\"><member name=\"x\" type=\"long\"/></struct>"
                         "</type_library></dds>"))
      << log_.text();
  DDS_XMLObject *object = DDS_XMLObject_lookup(tree.root, "TL::Later");
  ASSERT_NE(nullptr, object);
  DDS_TypeCode *later = DDS_XMLTypeCode_get_dds_typecode(reinterpret_cast<DDS_XMLTypeCode *>(object));
  ASSERT_NE(nullptr, later);
  DDS_ExceptionCode_t ex = 0;
  EXPECT_STREQ("Later", DDS_TypeCode_name(later, &ex));
  EXPECT_FALSE(DDS_TypeCode_has_unresolved_symbols(later));
  EXPECT_STREQ("Early", DDS_TypeCode_name(DDS_TypeCode_member_type(later, 0, &ex), &ex));
  const std::string text = tree.saved();
  EXPECT_EQ(std::string::npos, text.find("type_library")) << text;
  EXPECT_EQ(std::string::npos, text.find("Later")) << text;
}

// What an include brought in is not written again; the include element is.
TEST_F(XmlTypeSave, IncludedTypesAreNotWrittenButTheIncludeIs) {
  const std::string dir = korvane::test::makeTemporaryDirectory("xml_type_save");
  ASSERT_FALSE(dir.empty());
  const std::string included = dir + "/part.xml";
  const std::string main = dir + "/main.xml";
  std::ofstream(included) << "<types><struct name=\"FromFile\"><member name=\"a\" type=\"long\"/></struct></types>\n";
  std::ofstream(main) << "<dds><types name=\"Lib\"><include file=\"part.xml\"/>"
                         "<struct name=\"Own\"><member name=\"f\" type=\"nonBasic\" nonBasicTypeName=\"FromFile\"/>"
                         "</struct></types></dds>\n";
  {
    Tree tree;
    ASSERT_TRUE(tree.parseFile(main)) << log_.text();
    EXPECT_NE(nullptr, tree.typeCode("FromFile"));
    const std::string text = tree.saved();
    EXPECT_NE(std::string::npos, text.find("<include file=\"part.xml\"/>")) << text;
    EXPECT_EQ(std::string::npos, text.find("FromFile\">")) << text;
    EXPECT_NE(std::string::npos, text.find("<struct name=\"Own\">")) << text;
  }
  std::remove(included.c_str());
  std::remove(main.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
