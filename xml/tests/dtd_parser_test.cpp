/*
 * Runs DTD text through the C interface of the DTD parser and compares the resulting element
 * index, content models and attributes with the declarations. Each test drives one QEXXMLDtdParser
 * together with one Expat parser, fed either from strings or from a named file. The fixture
 * captures log output, so a failure can be matched by its message as well as by the return value.
 * Lookups come after a successful parse, and a further parse on the same pair replaces the earlier
 * elements.
 */
#include "xml/dtd_parser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/test_env.h"
#include "xml/tests/xml_test_support.h"

using namespace xmltest;

namespace {

class DtdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logLines().clear();
    QEXLog_setOutputFunction(&captureLog);
    QEXLog_setPrintFunction(&captureLog);
    ASSERT_TRUE(QEXXMLDtdParser_initialize(&dtd_));
    document_ = XML_ParserCreate(nullptr);
    ASSERT_NE(nullptr, document_);
    // Expat ignores this setting once parsing has begun, so it has to come before the first parse.
    XML_SetParamEntityParsing(document_, XML_PARAM_ENTITY_PARSING_ALWAYS);
  }
  void TearDown() override {
    QEXXMLDtdParser_finalize(&dtd_);
    XML_ParserFree(document_);
    QEXLog_setOutputFunction(nullptr);
    QEXLog_setPrintFunction(nullptr);
  }
  // Feeds the strings in order as one DTD; the null last argument means that no file is named. The
  // vector holds only pointers, so the text behind them must outlive the call.
  bool parse(std::vector<const char *> strings) {
    return QEXXMLDtdParser_parse(&dtd_, &document_, nullptr, static_cast<int>(strings.size()), strings.data(),
                                 nullptr);
  }
  int elementCount() { return REDASkiplist_getNodeCount(&dtd_.elementIndex); }

  QEXXMLDtdParser dtd_{};
  XML_Parser document_ = nullptr;
};

// Five elements are declared. The names b, c and x occur only inside content models and so get no
// entry of their own in the index.
const char *const kModels =
    "<!ELEMENT top (a, (b | c)*)>\n"
    "<!ELEMENT mixed (#PCDATA | x)*>\n"
    "<!ELEMENT empty EMPTY>\n"
    "<!ELEMENT any ANY>\n"
    "<!ELEMENT a (#PCDATA)>\n"
    "<!ATTLIST a id CDATA #REQUIRED kind (one|two) \"one\" note CDATA #IMPLIED>\n";

TEST_F(DtdTest, ContentModelsAdmitTheNamesAnywhereInThem) {
  ASSERT_TRUE(parse({kModels})) << allLog();
  EXPECT_EQ(5, elementCount());
  // A child is admitted when its name stands at some depth in the element's model: b is found in
  // (a, (b | c)*) under top. The element's own name does not count, so top > top is refused, and
  // ANY yields no descendant because its model lists no names.
  struct Case {
    const char *element;
    const char *child;
    bool admitted;
  } cases[] = {
      {"top", "a", true},      {"top", "b", true},      {"top", "c", true},   {"top", "d", false},
      {"top", "top", false},   {"mixed", "x", true},    {"mixed", "y", false}, {"empty", "a", false},
      {"any", "a", false},     {"a", "a", false},
  };
  for (const Case &c : cases) {
    QEXXMLDtdElement *element = QEXXMLDtdParser_getElement(&dtd_, c.element);
    ASSERT_NE(nullptr, element) << c.element;
    EXPECT_EQ(c.admitted, QEXXMLDtdElement_findDescendant(element, c.child) != nullptr)
        << c.element << " > " << c.child;
  }
  EXPECT_EQ(nullptr, QEXXMLDtdParser_getElement(&dtd_, "b"));
  EXPECT_EQ(XML_CTYPE_MIXED, QEXXMLDtdParser_getElement(&dtd_, "mixed")->model->type);
  EXPECT_EQ(XML_CTYPE_ANY, QEXXMLDtdParser_getElement(&dtd_, "any")->model->type);
  EXPECT_STREQ("top", QEXXMLDtdParser_getElement(&dtd_, "top")->model->name);
}

TEST_F(DtdTest, AttributesKeepTheirDeclarations) {
  ASSERT_TRUE(parse({kModels}));
  QEXXMLDtdElement *a = QEXXMLDtdParser_getElement(&dtd_, "a");
  ASSERT_NE(nullptr, a);
  QEXXMLDtdAttribute *id = QEXXMLDtdElement_getAttribute(a, "id");
  QEXXMLDtdAttribute *kind = QEXXMLDtdElement_getAttribute(a, "kind");
  QEXXMLDtdAttribute *note = QEXXMLDtdElement_getAttribute(a, "note");
  ASSERT_NE(nullptr, id);
  ASSERT_NE(nullptr, kind);
  ASSERT_NE(nullptr, note);
  EXPECT_TRUE(id->required);
  EXPECT_FALSE(kind->required);
  EXPECT_FALSE(note->required);
  EXPECT_STREQ("CDATA", id->type);
  EXPECT_STREQ("(one|two)", kind->type);
  EXPECT_STREQ("one", kind->defaultValue);
  EXPECT_EQ(nullptr, note->defaultValue);
  // Attribute names are compared case-sensitively.
  EXPECT_EQ(nullptr, QEXXMLDtdElement_getAttribute(a, "ID"));
  // Declaration order.
  EXPECT_EQ(&id->node, REDAInlineList_getFirst(&a->attributes));
}

TEST_F(DtdTest, BadDeclarationsFailTheDtd) {
  // An ATTLIST needs its element declared before it, an element can be declared once, and a syntax
  // error is reported with its line. The cases share one parser, so a failed parse must leave it
  // usable for the next.
  struct Case {
    const char *dtd;
    const char *message;
  } cases[] = {
      {"<!ATTLIST late x CDATA #IMPLIED>\n<!ELEMENT late EMPTY>\n", "!Element not found"},
      {"<!ELEMENT twice EMPTY>\n<!ELEMENT twice ANY>\n", "!Element already exists: twice"},
      {"<!ELEMENT broken (a,>\n", "Parse error at line 1"},
  };
  for (const Case &c : cases) {
    logLines().clear();
    EXPECT_FALSE(parse({c.dtd})) << c.dtd;
    EXPECT_TRUE(logged(c.message)) << c.dtd << "\n" << allLog();
  }
}

TEST_F(DtdTest, ASecondParseReplacesTheElements) {
  ASSERT_TRUE(parse({kModels}));
  // Elements left over from the first parse would make this one fail as duplicates.
  ASSERT_TRUE(parse({kModels})) << allLog();
  EXPECT_EQ(5, elementCount());
  ASSERT_TRUE(parse({"<!ELEMENT only EMPTY>"}));
  EXPECT_EQ(1, elementCount());
  EXPECT_EQ(nullptr, QEXXMLDtdParser_getElement(&dtd_, "top"));
}

TEST_F(DtdTest, LongStringsAndSplitDeclarationsAreFedInPieces) {
  // 5000 characters whose declarations straddle the 2048-character pieces.
  std::string text;
  int i = 0;
  // Each declaration takes 25 characters plus the digits of its number: 10 of 26, 90 of 27 and 81
  // of 28 give 4958, so i ends at 181. The last append starts below 4950 and adds at most 28,
  // which keeps the padding length below from wrapping around.
  while (text.size() < 4950) {
    text += "<!ELEMENT element" + std::to_string(i++) + " EMPTY>\n";
  }
  text += std::string(5000 - text.size(), ' ');
  ASSERT_EQ(5000u, text.size());
  // This declaration is cut between two strings, so it parses only if the strings are joined into
  // one stream.
  const std::string first = "<!ELEMENT split (element0 | ";
  const std::string second = "element1)*>";
  ASSERT_TRUE(parse({text.c_str(), first.c_str(), second.c_str()})) << allLog();
  // The 181 numbered elements plus split make 182.
  EXPECT_EQ(i + 1, elementCount());
  EXPECT_NE(nullptr, QEXXMLDtdParser_getElement(&dtd_, ("element" + std::to_string(i - 1)).c_str()));
  EXPECT_NE(nullptr, QEXXMLDtdElement_findDescendant(QEXXMLDtdParser_getElement(&dtd_, "split"), "element1"));
}

TEST_F(DtdTest, ReadsAFileTheCallerNames) {
  const std::string path =
      korvane::test::temporaryDirectory() + "/korvane_xml_dtd_" + std::to_string(getpid()) + ".dtd";
  {
    // The inner scope closes the stream, which flushes the file before it is parsed.
    std::ofstream out(path);
    out << kModels;
  }
  EXPECT_TRUE(QEXXMLDtdParser_parse(&dtd_, &document_, nullptr, 0, nullptr, path.c_str())) << allLog();
  EXPECT_EQ(5, elementCount());
  std::remove(path.c_str());
  EXPECT_FALSE(QEXXMLDtdParser_parse(&dtd_, &document_, nullptr, 0, nullptr, path.c_str()));
  EXPECT_TRUE(logged("!open DTD file"));
}

TEST_F(DtdTest, ArgumentChecks) {
  const char *strings[] = {"<!ELEMENT x EMPTY>"};
  // A string count of zero is refused even with an array present, since no file is named either.
  EXPECT_FALSE(QEXXMLDtdParser_parse(&dtd_, &document_, nullptr, 0, strings, nullptr));
  EXPECT_FALSE(QEXXMLDtdParser_parse(&dtd_, nullptr, nullptr, 1, strings, nullptr));
  EXPECT_FALSE(QEXXMLDtdParser_parse(&dtd_, &document_, nullptr, 0, nullptr, nullptr));
  const std::string longName(QEXXMLDtdParser_NAME_MAX_LENGTH, 'n');
  EXPECT_EQ(nullptr, QEXXMLDtdParser_getElement(&dtd_, longName.c_str()));
  EXPECT_TRUE(logged("!precondition\n"));
}

}  // namespace
