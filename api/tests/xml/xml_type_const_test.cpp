// The `const` element: required attributes, integral and other types, values naming constants
// defined before and after, names that are not constants, "nonBasic" constants over typedefs, the
// type check of such constants, and the output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_type_rows.h"
#include "api/tests/xml/xml_type_test_parser.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_types_element.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace {

using korvane::test::allTypeRows;
using korvane::test::ApiLogCapture;
using korvane::test::SaveBuffer;
using korvane::test::xmlTypeHeapBlocksInUse;
using korvane::test::XmlTypeTestParser;

// Runs during static initialisation, before the first fixture is built, so the block counts that
// the tests compare cover a heap that is already being monitored.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// The parser is a member, so it exists before SetUp takes its count and still exists when TearDown
// compares. Its own construction is therefore in both numbers, and a difference comes from what a
// test left behind.
class XmlTypeConst : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_monitoring);
    before_ = xmlTypeHeapBlocksInUse();
  }
  void TearDown() override {
    // The tree has to go before the count, since its records are heap blocks too. Tests that
    // already freed it reach this call a second time, so freeing must be repeatable.
    parser_.freeTree();
    EXPECT_EQ(xmlTypeHeapBlocksInUse(), before_);
  }
  DDS_XMLObject *parse(const std::string &body) {
    document_ = "<types>\n" + body + "\n</types>";
    return parser_.parse(document_.c_str());
  }
  // The cast does not look at the tag, so the name must be that of a constant. A name that is not
  // found stays null through the cast, and callers check for that.
  DDS_XMLConst *constant(const char *name) {
    return reinterpret_cast<DDS_XMLConst *>(parser_.lookup(name));
  }

  XmlTypeTestParser parser_{allTypeRows()};
  std::string document_;
  int64_t before_ = 0;
};

// Only integral types get a value: B is 3 * 2 + 1 = 7, TRUE is 1 and 'x' is its character code. E
// names the integral constant A, yet stays unresolved because its own type is longLong.
TEST_F(XmlTypeConst, IntegralConstantsAreEvaluatedAndOthersKeepTheirText) {
  ASSERT_TRUE(parser_.ok());
  ASSERT_NE(parse(R"(<const name="A" type="long" value="3"/>
<const name="B" type="unsignedShort" value="A * 2 + 1"/>
<const name="C" type="boolean" value="TRUE"/>
<const name="D" type="double" value="1.5"/>
<const name="E" type="longLong" value="A"/>
<const name="F" type="string" value="&quot;text&quot;"/>
<const name="G" type="char" value="'x'"/>)"),
            nullptr);
  struct Row {
    const char *name;
    bool integral;
    bool resolved;
    // Compared only where resolved is true; the zeros in the other rows are fillers.
    DDS_Long value;
    // The text as written in the attribute after entities are decoded, so an evaluated constant
    // still keeps its expression, such as "A * 2 + 1".
    const char *text;
  };
  const Row rows[] = {
      {"A", true, true, 3, "3"},        {"B", true, true, 7, "A * 2 + 1"}, {"C", true, true, 1, "TRUE"},
      {"D", false, false, 0, "1.5"},    {"E", false, false, 0, "A"},       {"F", false, false, 0, "\"text\""},
      {"G", true, true, 'x', "'x'"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    DDS_XMLConst *c = constant(r.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->isIntegral != 0, r.integral);
    EXPECT_EQ(c->isResolved != 0, r.resolved);
    if (r.resolved) {
      EXPECT_EQ(c->value, r.value);
    }
    EXPECT_STREQ(c->valueText, r.text);
  }
}

// The match is exact and case-sensitive, so "Long" is refused. The 64-bit integer names count as
// not integral here, and so does "nonBasic", whose kind depends on the typedef it names.
TEST_F(XmlTypeConst, IntegralTypeNames) {
  for (const char *name : {"boolean", "octet", "byte", "char", "char8", "short", "int16", "unsignedShort", "uint16",
                           "wchar", "char16", "char32", "long", "int32", "unsignedLong", "uint32"}) {
    EXPECT_TRUE(DDS_XMLConst_is_integral_type_name(name)) << name;
  }
  for (const char *name : {"float", "float32", "double", "float64", "longLong", "int64", "unsignedLongLong", "uint64",
                           "longDouble", "float128", "string", "wstring", "nonBasic", "Long", ""}) {
    EXPECT_FALSE(DDS_XMLConst_is_integral_type_name(name)) << name;
  }
  // Null is a permitted argument and gives the same answer as an unknown name.
  EXPECT_FALSE(DDS_XMLConst_is_integral_type_name(nullptr));
}

// A value that names a constant further down waits for the end of the `types` element; a chain
// written backwards resolves over several passes.
TEST_F(XmlTypeConst, ForwardReferencesResolveAtTheEndOfTypes) {
  // Each constant but the last names the one below it, so only E has a value when it is read. From
  // there the values run upwards: D = -2 * 10 = -20, C = -19, B = -18, A = -17.
  ASSERT_NE(parse(R"(<const name="A" type="long" value="B + 1"/>
<const name="B" type="long" value="C + 1"/>
<const name="C" type="long" value="D + 1"/>
<const name="D" type="long" value="E * 10"/>
<const name="E" type="long" value="-2"/>)"),
            nullptr);
  const struct {
    const char *name;
    DDS_Long value;
  } expected[] = {{"A", -17}, {"B", -18}, {"C", -19}, {"D", -20}, {"E", -2}};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_NE(constant(e.name), nullptr);
    EXPECT_TRUE(constant(e.name)->isResolved);
    EXPECT_EQ(constant(e.name)->value, e.value);
  }
  // Once all the names are resolved, the types element must hold no pending record; one left here
  // would mean that a resolved constant is still waiting.
  EXPECT_EQ(REDAInlineList_getFirst(&reinterpret_cast<DDS_XMLTypes *>(parser_.root())->pendingSymbols), nullptr);
}

// The body is placed inside the types element. The message is a fragment that must occur somewhere
// in the log, so other messages may accompany it.
struct FailureCase {
  const char *body;
  const char *message;
};

// Every failure ends the parse with the error flag and leaves no record or text behind (the
// fixture checks the heap).
TEST_F(XmlTypeConst, FailuresAreReportedAndTheParseFails) {
  // Two messages are kept apart: "not found" is for a name that no object has, "unresolved" for an
  // object that exists but has no usable value, such as the constant itself, a double, a struct or
  // a module. In the last case T is a typedef and passes the tag check, but the struct it stands
  // for is refused by kind.
  const FailureCase cases[] = {
      {R"(<const name="A" type="long"/>)", "Attribute 'value' is required"},
      {R"(<const name="A" value="1"/>)", "Attribute 'type' is required"},
      {R"(<const name="A" type="nonBasic" value="1"/>)", "Attribute 'nonBasicTypeName' is required"},
      {R"(<const name="A" type="long" value="1 +"/>)", "expected '(' or number"},
      {R"(<const name="A" type="long" value="1 / 0"/>)", "division by zero"},
      {R"(<const name="A" type="long" value="Missing"/>)", "constant 'Missing' not found"},
      {R"(<const name="A" type="long" value="A + 1"/>)", "unresolved constant 'A' value"},
      {R"(<const name="A" type="long" value="B"/><const name="B" type="long" value="A"/>)",
       "error evaluating const expression"},
      // A constant that is not integral has no value an expression can use.
      {R"(<const name="D" type="double" value="1.5"/><const name="A" type="long" value="D + 1"/>)",
       "unresolved constant 'D' value"},
      {R"(<const name="A" type="long" value="D + 1"/><const name="D" type="longLong" value="2"/>)",
       "unresolved constant 'D' value"},
      // A name that denotes a type is never read as a constant.
      {R"(<struct name="S"><member name="m" type="long"/></struct><const name="A" type="long" value="S + 1"/>)",
       "unresolved constant 'S' value"},
      {R"(<module name="M"/><const name="A" type="long" value="M"/>)", "unresolved constant 'M' value"},
      {R"(<const name="A" type="nonBasic" nonBasicTypeName="S" value="1"/><struct name="S"><member name="m" type="long"/></struct>)",
       "type 'S' is not typedef"},
      {R"(<struct name="S"><member name="m" type="long"/></struct><const name="A" type="nonBasic" nonBasicTypeName="S" value="1"/>)",
       "type 'S' is not typedef"},
      {R"(<const name="A" type="nonBasic" nonBasicTypeName="Nowhere" value="1"/>)", "type 'Nowhere' not found"},
      {R"(<typedef name="T" type="nonBasic" nonBasicTypeName="S"/><struct name="S"><member name="m" type="long"/></struct>
<const name="A" type="nonBasic" nonBasicTypeName="T" value="1"/>)",
       "unexpected type"},
  };
  for (const FailureCase &c : cases) {
    SCOPED_TRACE(c.body);
    // A new capture for each case, so a message logged by an earlier case cannot satisfy this one.
    ApiLogCapture log;
    EXPECT_EQ(parse(c.body), nullptr);
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    // Freed and counted inside the loop, so that a leak is reported under the trace of the body
    // that caused it and not at the end of the test.
    parser_.freeTree();
    EXPECT_EQ(xmlTypeHeapBlocksInUse(), before_);
  }
}

TEST_F(XmlTypeConst, UnresolvedNameReportsItsLineInTheFinalPass) {
  ApiLogCapture log;
  EXPECT_EQ(parse("<const name=\"A\" type=\"long\" value=\"1\"/>\n\n<const name=\"B\" type=\"long\" value=\"Z\"/>"),
            nullptr);
  EXPECT_TRUE(log.contains("Parse error at line 4: error evaluating const expression")) << log.text();
  // Exactly one report: if the name is looked up more than once on the way to the final pass, the
  // earlier failures must stay silent.
  EXPECT_EQ(log.count("constant 'Z' not found"), 1) << log.text();
}

// A "nonBasic" constant takes the kind its typedef stands for, through any chain of typedefs,
// whether the typedef comes before or after it.
TEST_F(XmlTypeConst, NonBasicConstantsFollowTheirTypedef) {
  // B reaches short through Later and Short and gives 5 + 1 = 6. W needs two things that come
  // later or wait themselves: its type, through Waits and Tiny to octet, and the value of E, whose
  // typedef Color leads to an enum. An enum counts as integral, so E is 2 and W is 4.
  ASSERT_NE(parse(R"(<typedef name="Short" type="short"/>
<const name="A" type="nonBasic" nonBasicTypeName="Short" value="5"/>
<const name="B" type="nonBasic" nonBasicTypeName="Later" value="A + 1"/>
<const name="C" type="nonBasic" nonBasicTypeName="Real" value="2.5"/>
<const name="E" type="nonBasic" nonBasicTypeName="Color" value="2"/>
<typedef name="Waits" type="nonBasic" nonBasicTypeName="Tiny"/>
<const name="W" type="nonBasic" nonBasicTypeName="Waits" value="E * 2"/>
<typedef name="Tiny" type="octet"/>
<typedef name="Later" type="nonBasic" nonBasicTypeName="Short"/>
<typedef name="Real" type="double"/>
<enum name="Kinds"><enumerator name="K0"/></enum>
<typedef name="Color" type="nonBasic" nonBasicTypeName="Kinds"/>)"),
            nullptr);
  struct Row {
    const char *name;
    bool integral;
    DDS_Long value;
  };
  for (const Row &r : {Row{"A", true, 5}, Row{"B", true, 6}, Row{"C", false, 0}, Row{"E", true, 2}, Row{"W", true, 4}}) {
    SCOPED_TRACE(r.name);
    DDS_XMLConst *c = constant(r.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->isIntegral != 0, r.integral);
    // The same column serves for both flags: by the end of the parse an integral constant must be
    // resolved, and one of another kind never is.
    EXPECT_EQ(c->isResolved != 0, r.integral);
    if (r.integral) {
      EXPECT_EQ(c->value, r.value);
    }
  }
}

// Names, types and texts with characters that need entities are written escaped, so the saved
// constants read back as themselves.
TEST_F(XmlTypeConst, SaveWritesEscapedAttributesAndReadsBack) {
  // In the raw string the value of N is a character literal holding an escaped apostrophe, code
  // 39. The first value decodes to (1 << 4) | 3, which is 16 + 3 = 19.
  ASSERT_NE(parse(R"(<const name="A&amp;&quot;B" type="long" value="(1 &lt;&lt; 4) | 3"/>
<const name="R" type="double" value="1 &amp; &quot;2&quot;"/>
<typedef name="T&lt;1&gt;" type="octet"/>
<const name="N" type="nonBasic" nonBasicTypeName="T&lt;1&gt;" value="'\''"/>)"),
            nullptr);
  SaveBuffer out;
  DDS_XMLObject_save(parser_.root(), &out.context);
  const std::string text = out.text();
  EXPECT_NE(text.find("<types>\n"), std::string::npos) << text;
  // An integral constant is saved as its computed number, so the expression is not kept in the
  // output.
  EXPECT_NE(text.find("    <const name=\"A&amp;&quot;B\" type=\"long\" value=\"19\"/>\n"), std::string::npos) << text;
  // A constant that is not integral has no number to write, so its text is saved, with the
  // ampersand and quotes escaped again.
  EXPECT_NE(text.find("<const name=\"R\" type=\"double\" value=\"1 &amp; &quot;2&quot;\"/>"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<const name=\"N\" type=\"nonBasic\" nonBasicTypeName=\"T&lt;1&gt;\" value=\"39\"/>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("</types>\n"), std::string::npos) << text;

  // This second parser is not in the fixture's starting count. It is destroyed when the test body
  // ends, before TearDown compares, so by then it must have released its tree as well.
  XmlTypeTestParser again(allTypeRows());
  ASSERT_NE(again.parse(text.c_str()), nullptr) << text;
  DDS_XMLConst *a = reinterpret_cast<DDS_XMLConst *>(QEXXMLObject_getFirstChildWithTag(again.root(), "const"));
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(QEXXMLObject_getName(&a->parent), "A&\"B");
  EXPECT_EQ(a->value, 19);
  auto *r = reinterpret_cast<DDS_XMLConst *>(QEXXMLObject_getNextSiblingWithTag(&a->parent, "const"));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->valueText, "1 & \"2\"");
  // The search by tag steps over the typedef that was saved between R and N.
  auto *n = reinterpret_cast<DDS_XMLConst *>(QEXXMLObject_getNextSiblingWithTag(&r->parent, "const"));
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(n->nonBasicTypeName, "T<1>");
  EXPECT_EQ(n->value, 39);
  EXPECT_TRUE(n->isIntegral);
}

TEST_F(XmlTypeConst, IncludedConstantsAreNotSaved) {
  ASSERT_NE(parse(R"(<const name="A" type="long" value="1"/>)"), nullptr);
  DDS_XMLObject *a = parser_.lookup("A");
  ASSERT_NE(a, nullptr);
  // A nonzero mark alone must keep the constant out of the output.
  a->saveSuppressionMark = 1;
  SaveBuffer out;
  DDS_XMLConst_save(a, &out.context);
  EXPECT_EQ(out.text(), "");
  // The mark is cleared again below, so in the second save only the failed flag of the context can
  // hold the output back.
  out.context.failed = 1;
  a->saveSuppressionMark = 0;
  DDS_XMLConst_save(a, &out.context);
  EXPECT_EQ(out.text(), "");
}

// The type check on its own, over hand-made typedef objects.
class XmlTypeConstTypeCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the three classes are created, so TearDown must see all of them released
    // along with the constant.
    before_ = xmlTypeHeapBlocksInUse();
    // No document is parsed in these tests, so the typedef and struct classes get tag handlers
    // that do nothing. What matters is the tag name, which the check tells apart.
    typedefClass_ = DDS_XMLExtensionClass_new("typedef", nullptr, 0, 0, korvane::test::ignoreStartTag,
                                              korvane::test::ignoreEndTag, DDS_XMLTypedef_new, DDS_XMLTypedef_delete,
                                              nullptr);
    structClass_ = DDS_XMLExtensionClass_new("struct", nullptr, 0, 0, korvane::test::ignoreStartTag,
                                             korvane::test::ignoreEndTag, DDS_XMLStruct_new, DDS_XMLStruct_delete,
                                             nullptr);
    constClass_ = DDS_XMLExtensionClass_new("const", nullptr, 0, 0, DDS_XMLConst_on_start_tag,
                                            DDS_XMLConst_on_end_tag, DDS_XMLConst_new, DDS_XMLConst_delete, nullptr);
    ASSERT_NE(typedefClass_, nullptr);
    ASSERT_NE(structClass_, nullptr);
    ASSERT_NE(constClass_, nullptr);
    // The constant lives inside the fixture and not on the heap; its base object is constructed in
    // place and then initialised, which TearDown matches with a finalize.
    new (&constant_.parent) DDS_XMLObject();
    ASSERT_TRUE(DDS_XMLObject_initialize(&constant_.parent, constClass_, nullptr, "K", nullptr));
  }
  void TearDown() override {
    // The constant was initialised with constClass_, so it is finalised while that class still
    // exists.
    DDS_XMLObject_finalize(&constant_.parent);
    DDS_XMLExtensionClass_delete(typedefClass_);
    DDS_XMLExtensionClass_delete(structClass_);
    DDS_XMLExtensionClass_delete(constClass_);
    EXPECT_EQ(xmlTypeHeapBlocksInUse(), before_);
  }
  // The check over a type object of the class whose type code is type (owned by the caller).
  DDS_Boolean check(DDS_XMLExtensionClass *extensionClass, DDS_TypeCode *type) {
    // The type object lives on the stack for one call. The same layout serves for the struct
    // class, so one type code can be tried under either tag.
    DDS_XMLTypeCode object{};
    new (&object.parent) DDS_XMLObject();
    EXPECT_TRUE(DDS_XMLObject_initialize(&object.parent, extensionClass, nullptr, "T", nullptr));
    object.typeCode = type;
    // The record is filled in as if the name lookup had already succeeded, with resolved pointing
    // at the type object. The referrer is the fixture's constant, so the outcome comes back in two
    // ways: the returned flag and constant_.isIntegral.
    DDS_XMLSymbol symbol{};
    symbol.kind = DDS_XML_SYMBOL_CONST_TYPE;
    symbol.referrer = &constant_.parent;
    symbol.name = const_cast<char *>("T");
    // An arbitrary line that the tests expect to find again in the error messages.
    symbol.line = 12;
    symbol.resolved = &object.parent;
    DDS_Boolean result = DDS_XMLTypeCode_validateConstTypeSymbol(&symbol);
    // Only the base object is finalised; the type code remains with the caller, who releases it
    // afterwards.
    DDS_XMLObject_finalize(&object.parent);
    return result;
  }
  // The caller must pass the result to release. A failed creation is recorded as a test failure,
  // but null is still returned.
  DDS_TypeCode *alias(const DDS_TypeCode *content) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_alias_tc(DDS_TypeCodeFactory_get_instance(), "T", content, 0, &ex);
    EXPECT_NE(tc, nullptr);
    return tc;
  }
  void release(DDS_TypeCode *tc) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), tc, &ex);
  }

  DDS_XMLExtensionClass *typedefClass_ = nullptr;
  DDS_XMLExtensionClass *structClass_ = nullptr;
  DDS_XMLExtensionClass *constClass_ = nullptr;
  DDS_XMLConst constant_{};
  int64_t before_ = 0;
};

TEST_F(XmlTypeConstTypeCheck, KindsOfTheAliasedType) {
  struct Row {
    const DDS_TypeCode *content;
    bool integral;
  };
  const Row rows[] = {
      {&DDS_g_tc_short, true},     {&DDS_g_tc_long, true},    {&DDS_g_tc_ushort, true},  {&DDS_g_tc_ulong, true},
      {&DDS_g_tc_boolean, true},   {&DDS_g_tc_char, true},    {&DDS_g_tc_octet, true},   {&DDS_g_tc_wchar, true},
      {&DDS_g_tc_float, false},    {&DDS_g_tc_double, false}, {&DDS_g_tc_longlong, false},
      {&DDS_g_tc_ulonglong, false}, {&DDS_g_tc_longdouble, false},
  };
  int index = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE(index++);
    DDS_TypeCode *tc = alias(r.content);
    // An alias of an alias, to show that the check follows the chain down to the primitive type.
    DDS_TypeCode *twice = alias(tc);
    // Set to the opposite of the expected answer, so the test passes only if the check really
    // writes the flag. It is set again before the second check for the same reason.
    constant_.isIntegral = r.integral ? 0 : 1;
    EXPECT_TRUE(check(typedefClass_, tc));
    EXPECT_EQ(constant_.isIntegral != 0, r.integral);
    constant_.isIntegral = r.integral ? 0 : 1;
    EXPECT_TRUE(check(typedefClass_, twice));
    EXPECT_EQ(constant_.isIntegral != 0, r.integral);
    // The outer alias is released before the one it was built from.
    release(twice);
    release(tc);
  }
  // A missing type code is accepted, but the constant becomes non-integral; starting from 1 shows
  // that the flag is cleared.
  constant_.isIntegral = 1;
  EXPECT_TRUE(check(typedefClass_, nullptr));  // a typedef without content
  EXPECT_FALSE(constant_.isIntegral);
}

TEST_F(XmlTypeConstTypeCheck, OtherKindsAndOtherTagsAreRefusedAtTheRecordsLine) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *sequence =
      DDS_TypeCodeFactory_create_sequence_tc(DDS_TypeCodeFactory_get_instance(), 4, &DDS_g_tc_long, &ex);
  ASSERT_NE(sequence, nullptr);
  DDS_TypeCode *tc = alias(sequence);
  {
    ApiLogCapture log;
    // The tag is right here, so the refusal comes from the kind: the alias leads to a sequence,
    // which a constant cannot have.
    EXPECT_FALSE(check(typedefClass_, tc));
    EXPECT_TRUE(log.contains("Parse error at line 12: unexpected type")) << log.text();
  }
  {
    ApiLogCapture log;
    // The same type code under a struct tag must produce the message about the tag, even though
    // its kind would be refused as well.
    EXPECT_FALSE(check(structClass_, tc));
    EXPECT_TRUE(log.contains("Parse error at line 12: type 'T' is not typedef")) << log.text();
  }
  release(tc);
  release(sequence);
}

}  // namespace
