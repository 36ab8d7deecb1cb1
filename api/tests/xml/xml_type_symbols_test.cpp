// The `types` element and its unresolved-symbol records: the record itself, the resolution at
// the end tag of bounds, dimensions, case labels, member, typedef, base and discriminator types
// named before they are defined, the failures, records that wait on each other, reopened `types`
// elements and the output.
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
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace {

using korvane::test::allTypeRows;
using korvane::test::ApiLogCapture;
using korvane::test::SaveBuffer;
using korvane::test::xmlTypeHeapBlocksInUse;
using korvane::test::XmlTypeTestParser;

const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

int pendingCount(DDS_XMLObject *types) {
  return reinterpret_cast<DDS_XMLTypes *>(types)->pendingSymbols._size;
}

class XmlTypeSymbols : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_monitoring);
    before_ = xmlTypeHeapBlocksInUse();
  }
  void TearDown() override {
    parser_.freeTree();
    EXPECT_EQ(xmlTypeHeapBlocksInUse(), before_);
  }
  DDS_XMLObject *parse(const std::string &body) {
    document_ = "<types name=\"Lib\">\n" + body + "\n</types>";
    return parser_.parse(document_.c_str());
  }
  DDS_TypeCode *member(const char *type, DDS_UnsignedLong index) {
    DDS_TypeCode *tc = parser_.typeCode(type);
    EXPECT_NE(tc, nullptr) << type;
    if (tc == nullptr) return nullptr;
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCode *m = DDS_TypeCode_member_type(tc, index, &ex);
    EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
    return m;
  }

  XmlTypeTestParser parser_{allTypeRows(), 77, 33};
  std::string document_;
  int64_t before_ = 0;
};

TEST_F(XmlTypeSymbols, ARecordCopiesItsNameAndTakesTheCurrentLine) {
  ASSERT_NE(parse("<const name=\"A\" type=\"long\" value=\"1\"/>"), nullptr);
  QEXXMLContext context{};
  DDS_XMLSymbol *symbol = DDS_XMLSymbol_new(DDS_XML_SYMBOL_EXPRESSION, parser_.root(), "N + 1", nullptr, nullptr,
                                            &context);
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->kind, DDS_XML_SYMBOL_EXPRESSION);
  EXPECT_EQ(symbol->referrer, parser_.root());
  EXPECT_STREQ(symbol->name, "N + 1");
  EXPECT_EQ(symbol->memberIndex, -1);
  EXPECT_EQ(symbol->dimensionIndex, -1);
  EXPECT_EQ(symbol->labelIndex, -1);
  EXPECT_EQ(symbol->attributeKind, 0);
  EXPECT_EQ(symbol->resolved, nullptr);
  EXPECT_EQ(symbol->node.inlineList, nullptr);
  DDS_XMLSymbol_delete(symbol);
  DDS_XMLSymbol_delete(nullptr);
}

// With no list current and no `types` element around the referrer, a record has nowhere to go:
// its creator is told and keeps it.
TEST_F(XmlTypeSymbols, ARecordOutsideAnyTypesElementIsNotAdded) {
  XmlTypeTestParser rootOnly(allTypeRows());
  ApiLogCapture log;
  EXPECT_EQ(rootOnly.parse("<root><const name=\"A\" type=\"long\" value=\"B\"/></root>"), nullptr);
  EXPECT_TRUE(log.contains("!create symbol")) << log.text();
}

// Bounds, dimensions and labels that name constants defined later are evaluated at the end tag;
// a bound that evaluates below 1 takes the element's default, a literal 0 stays.
TEST_F(XmlTypeSymbols, ExpressionsInTypeCodesResolveAtTheEndTag) {
  ASSERT_NE(parse(R"(<struct name="S">
  <member name="seq" type="long" sequenceMaxLength="N"/>
  <member name="zeroSeq" type="long" sequenceMaxLength="Z"/>
  <member name="literalZero" type="long" sequenceMaxLength="0"/>
  <member name="str" type="string" stringMaxLength="L"/>
  <member name="zeroStr" type="wstring" stringMaxLength="Z"/>
  <member name="arr" type="long" arrayDimensions="D, 3"/>
  <member name="strArr" type="string" stringMaxLength="L" arrayDimensions="2"/>
  <member name="strSeq" type="string" stringMaxLength="L" sequenceMaxLength="N"/>
  <member name="seqArr" type="long" sequenceMaxLength="N" arrayDimensions="D"/>
  <member name="negSeq" type="long" sequenceMaxLength="NEG"/>
  <member name="negStr" type="wstring" stringMaxLength="NEG"/>
</struct>
<typedef name="T" type="string" stringMaxLength="L"/>
<union name="U">
  <discriminator type="long"/>
  <case><caseDiscriminator value="C0"/><member name="a" type="long"/></case>
  <case><caseDiscriminator value="C0 + 7"/><caseDiscriminator value="-N"/><member name="b" type="short"/></case>
</union>
<const name="N" type="long" value="7"/>
<const name="Z" type="long" value="0"/>
<const name="NEG" type="long" value="-1"/>
<const name="L" type="long" value="N * 2"/>
<const name="D" type="long" value="4"/>
<const name="C0" type="long" value="Z"/>)"),
            nullptr);
  EXPECT_EQ(pendingCount(parser_.root()), 0);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  auto length = [&ex](const DDS_TypeCode *tc) { return tc == nullptr ? 0xDEADu : DDS_TypeCode_length(tc, &ex); };
  auto content = [&ex](const DDS_TypeCode *tc) { return tc == nullptr ? nullptr : DDS_TypeCode_content_type(tc, &ex); };
  EXPECT_EQ(length(member("S", 0)), 7u);
  EXPECT_EQ(length(member("S", 1)), 33u);  // defaults of the types element's class
  EXPECT_EQ(length(member("S", 2)), 0u);
  EXPECT_EQ(length(member("S", 3)), 14u);
  EXPECT_EQ(length(member("S", 4)), 77u);
  EXPECT_EQ(length(member("S", 9)), 33u);
  EXPECT_EQ(length(member("S", 10)), 77u);
  ASSERT_NE(member("S", 5), nullptr);
  EXPECT_EQ(DDS_TypeCode_array_dimension_count(member("S", 5), &ex), 2u);
  EXPECT_EQ(DDS_TypeCode_array_dimension(member("S", 5), 0, &ex), 4u);
  EXPECT_EQ(DDS_TypeCode_array_dimension(member("S", 5), 1, &ex), 3u);
  EXPECT_EQ(length(content(member("S", 6))), 14u);           // string element of an array
  EXPECT_EQ(length(member("S", 7)), 7u);                     // the sequence bound
  EXPECT_EQ(length(content(member("S", 7))), 14u);           // and its string element's
  EXPECT_EQ(DDS_TypeCode_array_dimension(member("S", 8), 0, &ex), 4u);
  EXPECT_EQ(length(content(member("S", 8))), 7u);            // sequence element of an array
  EXPECT_EQ(length(content(parser_.typeCode("T"))), 14u);    // a typedef's own bound

  DDS_TypeCode *u = parser_.typeCode("U");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(DDS_TypeCode_member_label(u, 0, 0, &ex), 0);     // a label of 0 stays 0
  EXPECT_EQ(DDS_TypeCode_member_label(u, 1, 0, &ex), 7);
  EXPECT_EQ(DDS_TypeCode_member_label(u, 1, 1, &ex), -7);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
}

// Case labels may name the enumerators of an enumeration discriminator, bare or qualified, before
// any constant of the same name.
TEST_F(XmlTypeSymbols, EnumeratorsNameCaseLabels) {
  ASSERT_NE(parse(R"(<const name="GREEN" type="long" value="50"/>
<enum name="Color"><enumerator name="RED"/><enumerator name="GREEN"/><enumerator name="BLUE" value="9"/></enum>
<typedef name="ColorAlias" type="nonBasic" nonBasicTypeName="Color"/>
<union name="U">
  <discriminator type="nonBasic" nonBasicTypeName="ColorAlias"/>
  <case><caseDiscriminator value="GREEN"/><member name="g" type="long"/></case>
  <case><caseDiscriminator value="Color::RED"/><caseDiscriminator value="::Lib::Color::BLUE"/><member name="r" type="long"/></case>
  <case><caseDiscriminator value="Later"/><member name="l" type="long"/></case>
</union>
<const name="Later" type="long" value="GREEN + 1"/>)"),
            nullptr);
  DDS_TypeCode *u = parser_.typeCode("U");
  ASSERT_NE(u, nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_EQ(DDS_TypeCode_member_label(u, 0, 0, &ex), 1);
  EXPECT_EQ(DDS_TypeCode_member_label(u, 1, 0, &ex), 0);
  EXPECT_EQ(DDS_TypeCode_member_label(u, 1, 1, &ex), 9);
  EXPECT_EQ(DDS_TypeCode_member_label(u, 2, 0, &ex), 51);  // a constant's own scope has no enumerators
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
}

// Named types defined later replace the placeholder with a copy of the found type: members (also
// inside sequences and arrays of sequences), typedefs, bases and discriminators.
TEST_F(XmlTypeSymbols, NamedTypesResolveAtTheEndTag) {
  ASSERT_NE(parse(R"(<struct name="A">
  <member name="first" type="long"/>
  <member name="b" type="nonBasic" nonBasicTypeName="B"/>
  <member name="bs" type="nonBasic" nonBasicTypeName="B" sequenceMaxLength="5"/>
  <member name="bsa" type="nonBasic" nonBasicTypeName="B" sequenceMaxLength="5" arrayDimensions="2"/>
  <member name="last" type="long"/>
</struct>
<typedef name="TB" type="nonBasic" nonBasicTypeName="B"/>
<union name="U">
  <discriminator type="nonBasic" nonBasicTypeName="Small"/>
  <case><caseDiscriminator value="1"/><member name="x" type="long"/></case>
</union>
<struct name="B"><member name="v" type="double"/></struct>
<typedef name="Small" type="short"/>)"),
            nullptr);
  EXPECT_EQ(pendingCount(parser_.root()), 0);
  DDS_TypeCode *b = parser_.typeCode("B");
  ASSERT_NE(b, nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_TRUE(DDS_TypeCode_equal(member("A", 1), b, &ex));
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_content_type(member("A", 2), &ex), b, &ex));
  DDS_TypeCode *sequence = DDS_TypeCode_content_type(member("A", 3), &ex);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(DDS_TypeCode_kind(sequence, &ex), DDS_TK_SEQUENCE);
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_content_type(sequence, &ex), b, &ex));
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_content_type(parser_.typeCode("TB"), &ex), b, &ex));
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_discriminator_type(parser_.typeCode("U"), &ex),
                                 parser_.typeCode("Small"), &ex));
  // The members keep their places and ids.
  DDS_TypeCode *a = parser_.typeCode("A");
  EXPECT_STREQ(DDS_TypeCode_member_name(a, 1, &ex), "b");
  EXPECT_EQ(DDS_TypeCode_member_id(a, 4, &ex), DDS_TypeCode_member_id(a, 0, &ex) + 4);
  EXPECT_FALSE(DDS_XMLTypeCode_has_unresolved_symbols(reinterpret_cast<DDS_XMLTypeCode *>(parser_.lookup("A"))));
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
}

// A type whose own bound, label or discriminator still waits is not copied early: its users take
// the finished type at the end tag.
TEST_F(XmlTypeSymbols, UsersOfATypeThatStillWaitsTakeTheFinishedType) {
  ASSERT_NE(parse(R"(<const name="LEN" type="long" value="LEN2 + 1"/>
<struct name="S"><member name="s" type="string" stringMaxLength="LEN"/></struct>
<typedef name="SAlias" type="nonBasic" nonBasicTypeName="S"/>
<struct name="W"><member name="c" type="nonBasic" nonBasicTypeName="S"/></struct>
<union name="U">
  <discriminator type="nonBasic" nonBasicTypeName="K"/>
  <case><caseDiscriminator value="L"/><member name="a" type="long"/></case>
</union>
<struct name="UsesU"><member name="u" type="nonBasic" nonBasicTypeName="U"/></struct>
<const name="LEN2" type="long" value="3"/>
<const name="L" type="long" value="7"/>
<enum name="K"><enumerator name="A"/></enum>)"),
            nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *s = parser_.typeCode("S");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(DDS_TypeCode_length(member("S", 0), &ex), 4u);
  EXPECT_TRUE(DDS_TypeCode_equal(member("W", 0), s, &ex));
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_content_type(parser_.typeCode("SAlias"), &ex), s, &ex));
  DDS_TypeCode *u = parser_.typeCode("U");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(DDS_TypeCode_member_label(u, 0, 0, &ex), 7);
  EXPECT_TRUE(DDS_TypeCode_equal(member("UsesU", 0), u, &ex));
  EXPECT_EQ(pendingCount(parser_.root()), 0);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
}

// A value type whose base comes later: members without an id follow the base's last id, members
// with an id keep it and move the numbering on.
TEST_F(XmlTypeSymbols, ABaseDefinedLaterRenumbersTheMembers) {
  ASSERT_NE(parse(R"(<valuetype name="V" baseClass="Base">
  <member name="x" type="long"/>
  <member name="y" type="long" id="10"/>
  <member name="z" type="long"/>
</valuetype>
<valuetype name="Base"><member name="b1" type="long"/><member name="b2" type="long"/></valuetype>)"),
            nullptr);
  auto *base = reinterpret_cast<DDS_XMLTypeCode *>(parser_.lookup("Base"));
  auto *v = reinterpret_cast<DDS_XMLTypeCode *>(parser_.lookup("V"));
  ASSERT_NE(base, nullptr);
  ASSERT_NE(v, nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_EQ(DDS_TypeCode_member_id(v->typeCode, 0, &ex), base->lastMemberId + 1);
  EXPECT_EQ(DDS_TypeCode_member_id(v->typeCode, 1, &ex), 10);
  EXPECT_EQ(DDS_TypeCode_member_id(v->typeCode, 2, &ex), 11);
  EXPECT_EQ(v->lastMemberId, 11);
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_concrete_base_type(v->typeCode, &ex), base->typeCode, &ex));
}

// Sparse value types take their base later too; their members all carry explicit ids.
TEST_F(XmlTypeSymbols, ASparseValueTypesBaseDefinedLater) {
  XmlTypeTestParser sparse(allTypeRows());
  DDS_XMLExtensionClass *sparseClass = DDS_XMLExtensionClass_new(
      "sparse_valuetype", sparse.defaults(), 0, 0, DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag,
      DDS_XMLValueType_new, DDS_XMLValueType_delete, DDS_XMLValueType_save);
  ASSERT_NE(sparseClass, nullptr);
  ASSERT_TRUE(QEXXMLParser_registerExtensionClass(sparse.core(), sparseClass));
  ASSERT_NE(sparse.parse(R"(<types>
<sparse_valuetype name="X" baseClass="B"><member name="x" type="long" id="8"/><member name="y" type="long" id="3"/></sparse_valuetype>
<sparse_valuetype name="B"><member name="a" type="long" id="7"/></sparse_valuetype>
</types>)"),
            nullptr);
  auto *x = reinterpret_cast<DDS_XMLTypeCode *>(sparse.lookup("X"));
  ASSERT_NE(x, nullptr);
  ASSERT_NE(x->typeCode, nullptr);
  ASSERT_EQ(x->typeCode->_memberCount, 2u);
  EXPECT_EQ(x->typeCode->_members[0]._id, 8);
  EXPECT_EQ(x->typeCode->_members[1]._id, 3);
  EXPECT_EQ(x->lastMemberId, 3);
  sparse.freeTree();
  QEXXMLParser_unregisterExtensionClass(sparse.core(), "sparse_valuetype");
  DDS_XMLExtensionClass_delete(sparseClass);
}

// Two structs that contain each other end the element without an error; both keep the
// placeholder, and the records that still wait go with the element.
TEST_F(XmlTypeSymbols, TypesThatContainEachOtherKeepThePlaceholder) {
  ApiLogCapture log;
  ASSERT_NE(parse(R"(<struct name="A"><member name="b" type="nonBasic" nonBasicTypeName="B"/></struct>
<struct name="B"><member name="a" type="nonBasic" nonBasicTypeName="A"/></struct>)"),
            nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_STREQ(DDS_TypeCode_name(member("A", 0), &ex), DDS_XMLTypeCode_UNRESOLVED_TYPE_NAME);
  EXPECT_TRUE(DDS_XMLTypeCode_has_unresolved_symbols(reinterpret_cast<DDS_XMLTypeCode *>(parser_.lookup("B"))));
  EXPECT_GT(pendingCount(parser_.root()), 0);
  EXPECT_EQ(log.count("Parse error"), 0) << log.text();
  // The fixture checks that freeing the tree frees the waiting records too.
}

struct FailureCase {
  const char *body;
  const char *message;
};

TEST_F(XmlTypeSymbols, FailuresEndTheParseAndReleaseEveryRecord) {
  const FailureCase cases[] = {
      {R"(<struct name="A"><member name="x" type="nonBasic" nonBasicTypeName="X"/></struct>
<const name="Waiting" type="long" value="Later"/><const name="Later" type="long" value="1"/>)",
       "type 'X' not found"},
      {R"(<struct name="A"><member name="x" type="long" sequenceMaxLength="Never"/></struct>)",
       "constant 'Never' not found"},
      {R"(<struct name="A"><member name="x" type="long" arrayDimensions="1, K"/></struct><const name="K" type="double" value="2"/>)",
       "unresolved constant 'K' value"},
      {R"(<struct name="A"><member name="x" type="nonBasic" nonBasicTypeName="K"/></struct><const name="K" type="long" value="2"/>)",
       "is not a struct, enum, bitset, typedef, valuetype, sparse_valuetype or union"},
      {R"(<union name="U"><discriminator type="long"/><case><caseDiscriminator value="Q"/><member name="a" type="long"/></case></union>)",
       "constant 'Q' not found"},
  };
  for (const FailureCase &c : cases) {
    SCOPED_TRACE(c.body);
    ApiLogCapture log;
    EXPECT_EQ(parse(c.body), nullptr);
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    parser_.freeTree();
    EXPECT_EQ(xmlTypeHeapBlocksInUse(), before_);
  }
}

// Hostile expressions in a document end its parse with a clean error: 100,000 opening
// parentheses in a dimension or a constant's value never exhaust the stack.
TEST_F(XmlTypeSymbols, DeeplyNestedExpressionsFailCleanly) {
  const std::string open(100000, '(');
  for (const std::string &body :
       {"<struct name=\"S\"><member name=\"m\" type=\"long\" arrayDimensions=\"" + open + "\"/></struct>",
        "<struct name=\"S\"><member name=\"m\" type=\"long\" arrayDimensions=\"2, " + open + "1\"/></struct>",
        "<const name=\"A\" type=\"long\" value=\"" + open + "\"/>",
        "<union name=\"U\"><discriminator type=\"long\"/><case><caseDiscriminator value=\"" + open +
            "\"/><member name=\"a\" type=\"long\"/></case></union>"}) {
    ApiLogCapture log;
    EXPECT_EQ(parse(body), nullptr);
    EXPECT_TRUE(log.contains("expression nested too deeply")) << log.text().substr(0, 2000);
    parser_.freeTree();
    EXPECT_EQ(xmlTypeHeapBlocksInUse(), before_);
  }
}

// The end tags of elements that have no class of their own reach the element too; they do not
// resolve its records early.
TEST_F(XmlTypeSymbols, OnlyTheElementsOwnEndTagResolves) {
  ASSERT_NE(parse(R"(<const name="A" type="long" value="B"/>
<unknown_element/>
<const name="B" type="long" value="2"/>)"),
            nullptr);
  auto *a = reinterpret_cast<DDS_XMLConst *>(parser_.lookup("A"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value, 2);
}

// A `types` element of a name met before under the same parent reopens it; references met inside
// it resolve at its end tag like those of the first one.
TEST_F(XmlTypeSymbols, AReopenedTypesElementResolvesItsForwardReferences) {
  const char *document = R"(<root name="top">
  <types name="T">
    <const name="A" type="long" value="1"/>
  </types>
  <types name="T">
    <const name="B" type="long" value="C + A"/>
    <struct name="S"><member name="n" type="nonBasic" nonBasicTypeName="Later"/></struct>
    <const name="C" type="long" value="2"/>
    <struct name="Later"><member name="v" type="long"/></struct>
  </types>
  <types name="Other">
    <const name="D" type="long" value="T::B * 10"/>
  </types>
</root>)";
  ASSERT_NE(parser_.parse(document), nullptr);
  auto *b = reinterpret_cast<DDS_XMLConst *>(parser_.lookup("T::B"));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->isResolved);
  EXPECT_EQ(b->value, 3);
  auto *d = reinterpret_cast<DDS_XMLConst *>(parser_.lookup("Other::D"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->value, 30);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *s = parser_.typeCode("T::S");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_member_type(s, 0, &ex), parser_.typeCode("T::Later"), &ex));
  EXPECT_EQ(pendingCount(parser_.lookup("T")), 0);
  EXPECT_EQ(parser_.core()->context.userData, nullptr);
}

// Nested `types` elements stack the current list: the inner element's end gives the outer one its
// list back.
TEST_F(XmlTypeSymbols, NestedTypesElementsRestoreTheOuterList) {
  ASSERT_NE(parse(R"(<const name="A" type="long" value="Inner::X + 1"/>
<types name="Inner"><const name="X" type="long" value="Y"/><const name="Y" type="long" value="4"/></types>
<const name="B" type="long" value="Z"/>
<const name="Z" type="long" value="A"/>)"),
            nullptr);
  auto *b = reinterpret_cast<DDS_XMLConst *>(parser_.lookup("B"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->value, 5);
  EXPECT_EQ(parser_.core()->context.userData, nullptr);
}

TEST_F(XmlTypeSymbols, SaveWritesTheChildrenInsideTypes) {
  ASSERT_NE(parse(R"(<const name="A" type="long" value="1"/><const name="B" type="long" value="A+1"/>)"), nullptr);
  SaveBuffer out(1);
  DDS_XMLTypes_save(parser_.root(), &out.context);
  EXPECT_EQ(out.text(),
            "    <types>\n"
            "        <const name=\"A\" type=\"long\" value=\"1\"/>\n"
            "        <const name=\"B\" type=\"long\" value=\"2\"/>\n"
            "    </types>\n");
  SaveBuffer failed;
  failed.context.failed = 1;
  DDS_XMLTypes_save(parser_.root(), &failed.context);
  EXPECT_EQ(failed.text(), "");
}

}  // namespace
