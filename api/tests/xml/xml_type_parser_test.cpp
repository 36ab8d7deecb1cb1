// The type-file parser: only type documents are read (a types root, checked against the built-in
// type definition), arguments are checked, nested parsers share their creator's classes, and
// hostile documents fail cleanly with their line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/xml/xml_type_file_support.h"
#include "api/xml/xml_type_include.h"
#include "api/xml/xml_type_parser.h"
#include "types/type_code.h"
#include "xml/parser.h"

using namespace korvane::test;

namespace {

using XmlTypeParser = XmlTypeFileTest;

// The order is that of the parser's class array, since the tests compare the two index by index.
// Index 0 is the root tag, 4 is struct and 10 is include, and the checks below use these numbers
// directly, so a tag inserted in the middle shifts them.
const char *const kTypeTags[] = {"types", "module", "enum",  "bitset",  "struct", "valuetype",
                                 "sparse_valuetype", "union", "typedef", "const",  "include"};

// Each test asserts that parser() gives a parser before it reads parser_.
TEST_F(XmlTypeParser, RegistersTheElevenTypeClassesWithoutSaves) {
  ASSERT_NE(parser(), nullptr);
  DDS_XMLExtensionClass **classes = DDS_XMLTypeCodeParser_get_type_classes(parser_);
  for (int i = 0; i < DDS_XMLTypeCodeParser_CLASS_COUNT; ++i) {
    // This is an ASSERT because the next checks read through the pointer.
    ASSERT_NE(classes[i], nullptr) << i;
    EXPECT_STREQ(DDS_XMLExtensionClass_get_tag_name(classes[i]), kTypeTags[i]);
    EXPECT_EQ(QEXXMLParser_findExtensionClass(&parser_->parser, kTypeTags[i]), classes[i]);
    EXPECT_EQ(classes[i]->save, nullptr) << kTypeTags[i];
    // Only types may be the root of a document, and every class but include may be reopened, which
    // is what lets a second module of the same name add to the first.
    EXPECT_EQ(classes[i]->rootAllowed, i == 0 ? 1 : 0) << kTypeTags[i];
    EXPECT_EQ(classes[i]->reopenable, i == 10 ? 0 : 1) << kTypeTags[i];
  }
  // The array has one more slot than there are classes, and it is null, so code can walk the array
  // without knowing the count.
  EXPECT_EQ(classes[DDS_XMLTypeCodeParser_CLASS_COUNT], nullptr);
  // The user data are addresses of members of the parser, so these classes depend on the parser
  // that made them staying alive.
  EXPECT_EQ(QEXXMLExtensionClass_getUserData(classes[10]), &parser_->includeContext);
  EXPECT_EQ(QEXXMLExtensionClass_getUserData(classes[4]), &parser_->typeDefaults);
  // The include context holds the class array and the file list, the two things a nested parser is
  // given in order to share them with its creator.
  EXPECT_EQ(parser_->includeContext.typeClasses, classes);
  EXPECT_EQ(parser_->includeContext.fileInfoList, parser_->ownFileInfoList);
  EXPECT_EQ(parser_->typeDefaults.defaultStringMaxLength, 255);
  EXPECT_EQ(parser_->includeContext.defaultSequenceMaxLength, 100);
}

TEST_F(XmlTypeParser, ADocumentIsCheckedAgainstTheTypeDefinition) {
  struct Case {
    const char *document;
    bool accepted;
    const char *logged;
  };
  // A null message means that only the general parse error is checked. The refused documents cover
  // a wrong root, an unknown type, a struct without a name, an unknown element, an unknown autoid,
  // a constant without a value, an include without attributes and a tag that never ends.
  const Case cases[] = {
      {"<types><struct name=\"S\"><member name=\"a\" type=\"long\"/></struct></types>", true, nullptr},
      // Directives and forward declarations are accepted and make nothing.
      {"<types><forward_dcl name=\"S\" kind=\"struct\"/><directive kind=\"copy\">x</directive>"
       "<struct name=\"S\"><member name=\"a\" type=\"long\"/><directive kind=\"copyC\">y</directive></struct>"
       "</types>",
       true, nullptr},
      {"<struct name=\"S\"><member name=\"a\" type=\"long\"/></struct>", false, "Unexpected root tag"},
      {"<types><struct name=\"S\"><member name=\"a\" type=\"nosuch\"/></struct></types>", false, nullptr},
      {"<types><struct><member name=\"a\" type=\"long\"/></struct></types>", false, nullptr},
      {"<types><struct name=\"S\"><bogus/></struct></types>", false, nullptr},
      {"<types><module name=\"M\" autoid=\"random\"><const name=\"K\" type=\"long\" value=\"1\"/></module>"
       "</types>",
       false, nullptr},
      {"<types><const name=\"K\" type=\"long\"/></types>", false, nullptr},
      {"<types><include/></types>", false, nullptr},
      {"<types", false, nullptr},
  };
  ASSERT_NE(parser(), nullptr);
  for (const Case &c : cases) {
    // Without this, a message left by an earlier case could satisfy the checks of a later one.
    log_.clear();
    DDS_XMLObject *root = parseText(c.document);
    EXPECT_EQ(root != nullptr, c.accepted) << c.document << "\n" << log_.text();
    if (c.accepted) {
      EXPECT_NE(typeCode("S"), nullptr) << c.document;
      // The second document has three elements under types, but only the struct becomes an object,
      // so the count is 1 in both accepted cases.
      EXPECT_EQ(children(root_).size(), 1u) << "directives make no object: " << c.document;
    } else {
      EXPECT_TRUE(log_.contains("Error parsing XML")) << c.document << log_.text();
    }
    if (c.logged != nullptr) {
      EXPECT_TRUE(log_.contains(c.logged)) << c.document << log_.text();
    }
  }
}

TEST_F(XmlTypeParser, ArgumentsAreChecked) {
  ASSERT_NE(parser(), nullptr);
  const char *text[] = {"<types><const name=\"K\" type=\"long\" value=\"1\"/></types>"};
  log_.clear();
  // Two calls have a null parser and two a null text or file name. All four are reported under the
  // name self, hence the count of 4.
  EXPECT_EQ(DDS_XMLTypeCodeParser_parse_from_string(nullptr, nullptr, 0, text, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(DDS_XMLTypeCodeParser_parse_from_string(parser_, nullptr, 0, nullptr, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(DDS_XMLTypeCodeParser_parse_from_file(nullptr, nullptr, 0, "x.xml", nullptr, nullptr), nullptr);
  EXPECT_EQ(DDS_XMLTypeCodeParser_parse_from_file(parser_, nullptr, 0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(log_.count("ERROR: Bad parameter: self"), 4) << log_.text();
  log_.clear();
  // A null definition is allowed only with a count of 0, which selects the built-in one. Here the
  // counts are 2 and 1, so both calls are refused before anything is parsed.
  EXPECT_EQ(DDS_XMLTypeCodeParser_parse_from_string(parser_, nullptr, 2, text, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(DDS_XMLTypeCodeParser_parse_from_file(parser_, nullptr, 1, "x.xml", nullptr, nullptr), nullptr);
  EXPECT_EQ(log_.count("ERROR: Bad parameter: dtd_str"), 2) << log_.text();
  log_.clear();
  // This call returns nothing, so the log is the only sign that the null tree was refused.
  DDS_XMLTypeCodeParser_freeDOM(parser_, nullptr);
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: DOM")) << log_.text();
  // A definition of the caller's replaces the built-in one.
  const char *dtd[] = {"<!ELEMENT types (const)+>\n<!ELEMENT const EMPTY>\n"
                       "<!ATTLIST const name CDATA #REQUIRED type CDATA #REQUIRED value CDATA #REQUIRED>\n"};
  // The parser is called directly here, so root_ is set by hand for freeTree() to release.
  root_ = DDS_XMLTypeCodeParser_parse_from_string(parser_, dtd, 1, text, 1, nullptr, nullptr);
  EXPECT_NE(root_, nullptr) << log_.text();
  freeTree();
  // The built-in definition accepts this same document in other tests. It fails here because the
  // caller's definition knows only const.
  const char *structText[] = {"<types><struct name=\"S\"><member name=\"a\" type=\"long\"/></struct></types>"};
  EXPECT_EQ(DDS_XMLTypeCodeParser_parse_from_string(parser_, dtd, 1, structText, 1, nullptr, nullptr), nullptr);
}

TEST_F(XmlTypeParser, ANestedParserSharesTheClassesAndLeavesThemToItsCreator) {
  ASSERT_NE(parser(), nullptr);
  DDS_XMLExtensionClass **classes = DDS_XMLTypeCodeParser_get_type_classes(parser_);
  // The nested parser has its own limits of 10 and 20, but takes its classes and file list from
  // the creator.
  DDS_XMLTypeCodeParser *nested =
      DDS_XMLTypeCodeParser_new_ex(10, 20, nullptr, classes, parser_->ownFileInfoList);
  ASSERT_NE(nested, nullptr);
  // Given classes, the parser marks them as shared and creates no file list of its own. Its
  // include context points at the creator's list instead.
  EXPECT_TRUE(nested->classesShared);
  EXPECT_EQ(nested->ownFileInfoList, nullptr);
  EXPECT_EQ(nested->includeContext.fileInfoList, parser_->ownFileInfoList);
  for (int i = 0; i < DDS_XMLTypeCodeParser_CLASS_COUNT; ++i) {
    EXPECT_EQ(QEXXMLParser_findExtensionClass(&nested->parser, kTypeTags[i]), classes[i]);
  }
  const char *text[] = {"<types><struct name=\"S\"><member name=\"a\" type=\"long\"/></struct></types>"};
  DDS_XMLObject *root = DDS_XMLTypeCodeParser_parse_from_string(nested, nullptr, 0, text, 1, nullptr, nullptr);
  ASSERT_NE(root, nullptr) << log_.text();
  // The tree is released through the parser that built it, and before that parser is deleted.
  DDS_XMLTypeCodeParser_freeDOM(nested, root);
  DDS_XMLTypeCodeParser_delete(nested);
  // The creator's classes are still registered and whole.
  for (int i = 0; i < DDS_XMLTypeCodeParser_CLASS_COUNT; ++i) {
    EXPECT_EQ(QEXXMLParser_findExtensionClass(&parser_->parser, kTypeTags[i]), classes[i]);
  }
  // A further parse by the creator shows that the classes still work after the nested parser is
  // gone, which comparing pointers alone could not.
  ASSERT_NE(parseText(text[0]), nullptr) << log_.text();
  EXPECT_NE(typeCode("S"), nullptr);
}

TEST_F(XmlTypeParser, DeepNestingStopsAtTheDefinitionsStack) {
  // types, modules, and a constant in the innermost: 128 checked levels are read, 129 refused.
  auto nested = [](int modules) {
    // Each module has its own name, so the nesting can be followed by a scoped lookup such as
    // M0::M1::M2.
    std::string text = "<types>";
    for (int i = 0; i < modules; ++i) text += "<module name=\"M" + std::to_string(i) + "\">";
    text += "<const name=\"K\" type=\"long\" value=\"1\"/>";
    for (int i = 0; i < modules; ++i) text += "</module>";
    return text + "</types>";
  };
  ASSERT_NE(parser(), nullptr);
  // Besides the modules, types and the constant take one level each. With 126 modules that makes
  // 128, which just fits, and with 127 it makes 129.
  ASSERT_NE(parseText(nested(QEXXMLParser_DTD_STACK_SIZE - 2)), nullptr) << log_.text();
  EXPECT_NE(lookup("M0::M1::M2"), nullptr);
  log_.clear();
  EXPECT_EQ(parseText(nested(QEXXMLParser_DTD_STACK_SIZE - 1)), nullptr);
  EXPECT_TRUE(log_.contains("DTD element stack is full")) << log_.text();
  log_.clear();
  // A depth far past the limit must end in the same message as one level too many.
  EXPECT_EQ(parseText(nested(5000)), nullptr);
  EXPECT_TRUE(log_.contains("DTD element stack is full")) << log_.text();
}

TEST_F(XmlTypeParser, AnUndefinedTypeIsReportedAtTheLineOfItsReference) {
  const std::string path = write("undefined.xml", "<types>\n"
                                                  "<struct name=\"A\">\n"
                                                  "  <member name=\"a\" type=\"long\"/>\n"
                                                  "  <member name=\"x\" type=\"nonBasic\" nonBasicTypeName=\"X\"/>\n"
                                                  "</struct>\n"
                                                  "</types>\n");
  ASSERT_NE(parser(), nullptr);
  EXPECT_EQ(parseFile(path), nullptr);
  EXPECT_TRUE(log_.contains("type 'X' not found")) << log_.text();
  // The message and the line number must be in the same log entry, so the entries are searched one
  // by one instead of the whole text.
  bool lineNamed = false;
  for (const std::string &line : log_.all()) {
    if (line.find("type 'X' not found") != std::string::npos && line.find("line 4") != std::string::npos) {
      lineNamed = true;
    }
  }
  EXPECT_TRUE(lineNamed) << log_.text();
}

TEST_F(XmlTypeParser, AChainOfStructsBeyondTheTypeDepthFailsCleanly) {
  // Each struct holds the one before: the last is 300 levels deep.
  std::string text = "<types>\n<struct name=\"S0\"><member name=\"m\" type=\"long\"/></struct>\n";
  // Each struct refers to the one just before it, so no reference has to wait for a later
  // definition and the depth grows by one with each line.
  for (int i = 1; i < 300; ++i) {
    text += "<struct name=\"S" + std::to_string(i) + "\"><member name=\"m\" type=\"nonBasic\" nonBasicTypeName=\"S" +
            std::to_string(i - 1) + "\"/></struct>\n";
  }
  text += "</types>\n";
  ASSERT_NE(parser(), nullptr);
  EXPECT_EQ(parseText(text), nullptr);
  // The struct that would nest past the limit is refused at its member's line (struct Si is on
  // line i + 2), and nothing deeper is read.
  const int refusedLine = QEX_CDR_TYPE_CODE_MAX_DEPTH + 4;
  EXPECT_TRUE(log_.contains("Parse error at line " + std::to_string(refusedLine) + ": error adding member to type"))
      << log_.text().substr(0, 4000);
  EXPECT_TRUE(log_.contains("Error parsing XML"));
  // A shallow chain reads.
  std::string shallow = "<types>\n<struct name=\"S0\"><member name=\"m\" type=\"long\"/></struct>\n";
  // This chain ends at S19 and is built the same way, so the failure above comes from the depth
  // and not from the form of the document.
  for (int i = 1; i < 20; ++i) {
    shallow += "<struct name=\"S" + std::to_string(i) + "\"><member name=\"m\" type=\"nonBasic\" "
               "nonBasicTypeName=\"S" + std::to_string(i - 1) + "\"/></struct>\n";
  }
  ASSERT_NE(parseText(shallow + "</types>\n"), nullptr) << log_.text();
  EXPECT_NE(typeCode("S19"), nullptr);
}

TEST_F(XmlTypeParser, EveryAllocationOfParserCreationAndParseMayFail) {
  // The file is written once before the loop, so its own allocations are outside the countdown.
  const std::string path = write("t.xml", typeFile("<module name=\"M\"><struct name=\"S\"><member name=\"a\" "
                                                   "type=\"long\"/></struct></module>"));
  ErrorLevelsOnly quiet;
  bool succeeded = false;
  // Each round lets the failure come one allocation later, until creation and parse get through
  // without one. The bound of 3000 keeps the loop finite if that never happens.
  for (int64_t countdown = 0; countdown < 3000 && !succeeded; ++countdown) {
    // The count is taken before the parser exists, so it is the level that must be reached again
    // after everything is released.
    const int64_t before = typeFileHeapBlocksInUse();
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_XMLTypeCodeParser *p = DDS_XMLTypeCodeParser_new(255, 100, nullptr, nullptr);
    DDS_XMLObject *root = nullptr;
    if (p != nullptr) root = DDS_XMLTypeCodeParser_parse_from_file(p, nullptr, 0, path.c_str(), nullptr, nullptr);
    // A countdown of -1 means that the failure has already happened, so it must be read before the
    // next line sets it to -1. A round that yields a tree in spite of a failed allocation does not
    // count as the success that ends the loop.
    const bool allAllocationsMade = QEXOsapiHeap_getFailureCountdown() != -1;
    // The failure is switched off here so that the lookup and the release below can't be hit by
    // it.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (root != nullptr) {
      succeeded = allAllocationsMade;
      EXPECT_NE(DDS_XMLObject_lookup(root, "M::S"), nullptr);
      DDS_XMLTypeCodeParser_freeDOM(p, root);
    }
    // The parser may exist without a tree, so it is deleted on its own condition, after the tree
    // and before the blocks are counted.
    if (p != nullptr) DDS_XMLTypeCodeParser_delete(p);
    ASSERT_EQ(typeFileHeapBlocksInUse(), before) << "failure at allocation " << countdown << " leaves no block";
  }
  // This fails if the loop ran out of rounds, in which case the later allocations were never
  // tested.
  EXPECT_TRUE(succeeded);
}

}  // namespace
