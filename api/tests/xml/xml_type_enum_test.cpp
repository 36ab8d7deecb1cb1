// The enum and bitset elements of type definitions: enumerator and flag values (defaults, forms,
// the step after the largest value), the default-literal rule, the bit bound's forms and the alias
// it selects, and the written form read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_type_refusals.h"
#include "api/tests/xml/xml_type_test_parser.h"
#include "api/xml/xml_type_enum.h"
#include "api/xml/xml_types_element.h"
#include "korvane/dds_typecode_factory.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::expectTypeDocumentRefused;
using korvane::test::SaveBuffer;
using korvane::test::XmlTypeClassRow;
using korvane::test::xmlTypeHeapBlocksInUse;
using korvane::test::XmlTypeTestParser;

// Runs during static initialization, so monitoring is already on when the first fixture takes its
// block count. SetUp asserts the result, because block counts taken without monitoring would say
// nothing about leaks.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// The table handed to each parser: one row per element tag, with its start, end, create, delete
// and save functions. The enumerator and flag elements have no row of their own, and the enum and
// bitset rows leave the trailing fields at their defaults.
std::vector<XmlTypeClassRow> rows() {
  return {
      {"types", DDS_XMLTypes_on_start_tag, DDS_XMLTypes_on_end_tag, DDS_XMLTypes_new, DDS_XMLTypes_delete,
       DDS_XMLTypes_save, nullptr, true, true, true},
      {"enum", DDS_XMLEnum_on_start_tag, DDS_XMLEnum_on_end_tag, DDS_XMLEnum_new, DDS_XMLEnum_delete,
       DDS_XMLEnum_save},
      {"bitset", DDS_XMLBitset_on_start_tag, DDS_XMLBitset_on_end_tag, DDS_XMLBitset_new, DDS_XMLBitset_delete,
       DDS_XMLBitset_save},
  };
}

std::string typesDocument(const std::string &body) { return "<types>\n" + body + "\n</types>\n"; }

// Also holds the expected name and value of bitset flags. The value is a signed 32-bit number, so
// a member written as 4294967295 is expected as -1.
struct Enumerator {
  std::string name;
  DDS_Long value;
};

// Reads the members by index, so the result keeps the order of the type code, and copies each name
// into a string. Callers compare the size with what they expect before they compare entries.
std::vector<Enumerator> enumeratorsOf(const DDS_TypeCode *tc) {
  std::vector<Enumerator> out;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &ex);
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    out.push_back({DDS_TypeCode_member_name(tc, i, &ex), DDS_TypeCode_member_ordinal(tc, i, &ex)});
  }
  return out;
}

// The heap holds what it held before the parser was made, once the parser and its tree are gone.
class XmlTypeEnumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test goes on to a leak check that
    // cannot work.
    ASSERT_TRUE(g_monitoring);
    before_ = xmlTypeHeapBlocksInUse();
  }
  // gtest calls this after the locals of the test body are destroyed, so parsers and save buffers
  // declared there are already gone. Whatever a test obtains by hand, such as a type code from the
  // factory, it must release itself before its body ends, or the counts differ.
  void TearDown() override { EXPECT_EQ(xmlTypeHeapBlocksInUse(), before_); }
  int64_t before_ = 0;
};

// An enumerator without a value takes its predecessor's value plus one, and the first one takes 0.
// So A=10 is followed by B=11, and after LENGTH_UNLIMITED, which is -1, comes 0.
TEST_F(XmlTypeEnumTest, EnumeratorValuesFollowTheirForms) {
  struct Case {
    const char *body;
    std::vector<Enumerator> expected;
  };
  // Worked numbers for the unsigned forms: 4294967295 is 2^32 - 1 and becomes -1, 0x80000000 is
  // 2^31 and becomes INT32_MIN, and 99999999999 is first cut to 4294967295 and so also ends as -1.
  const Case cases[] = {
      {"<enumerator name=\"A\"/><enumerator name=\"B\"/><enumerator name=\"C\"/>", {{"A", 0}, {"B", 1}, {"C", 2}}},
      {"<enumerator name=\"A\" value=\"10\"/><enumerator name=\"B\"/>", {{"A", 10}, {"B", 11}}},
      {"<enumerator name=\"A\" value=\"0x10\"/><enumerator name=\"B\" value=\"LENGTH_UNLIMITED\"/>"
       "<enumerator name=\"C\"/>",
       {{"A", 16}, {"B", -1}, {"C", 0}}},
      // The step after the largest value wraps to the smallest.
      {"<enumerator name=\"A\" value=\"2147483647\"/><enumerator name=\"B\"/>", {{"A", 2147483647}, {"B", INT32_MIN}}},
      // The unsigned form that enumerators are written in reads back modulo 2^32; beyond 32 bits
      // it saturates as the 32-bit conversion does; symbolic words keep their signed value.
      {"<enumerator name=\"A\" value=\"4294967295\"/><enumerator name=\"B\" value=\"0x80000000\"/>"
       "<enumerator name=\"C\" value=\"99999999999\"/><enumerator name=\"D\" value=\"DURATION_INFINITE_SEC\"/>"
       "<enumerator name=\"E\" value=\"2147483647\"/>",
       {{"A", -1}, {"B", INT32_MIN}, {"C", -1}, {"D", 2147483647}, {"E", 2147483647}}},
      {"<enumerator name=\"A\" defaultLiteral=\"true\"/><enumerator name=\"B\" defaultLiteral=\"false\"/>",
       {{"A", 0}, {"B", 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    // A new parser for each case, so that every document can define the same name E without
    // meeting the type of the case before.
    XmlTypeTestParser parser(rows());
    ASSERT_TRUE(parser.ok());
    ASSERT_NE(parser.parse(typesDocument(std::string("<enum name=\"E\">") + c.body + "</enum>").c_str()), nullptr);
    const DDS_TypeCode *tc = parser.typeCode("E");
    ASSERT_NE(tc, nullptr);
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    EXPECT_EQ(DDS_TypeCode_kind(tc, &ex), DDS_TK_ENUM);
    EXPECT_STREQ(DDS_TypeCode_name(tc, &ex), "E");
    const std::vector<Enumerator> got = enumeratorsOf(tc);
    // Must be a fatal check: the loop below uses the index of one vector in the other, and a
    // surplus member would read past the end of the expected list.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.expected[i].name);
      EXPECT_EQ(got[i].value, c.expected[i].value);
    }
  }
}

TEST_F(XmlTypeEnumTest, BadEnumeratorsFailTheDocumentAtTheirLine) {
  struct Case {
    const char *body;
    const char *message;
  };
  // A true defaultLiteral is refused on the second enumerator, though the first may carry it and a
  // later one may say false. The last row repeats a name, and its expected message is matched
  // without a line number.
  const Case cases[] = {
      {"<enumerator name=\"A\" value=\"ten\"/>", "Parse error at line 3: integer expected"},
      {"<enumerator name=\"A\"/>\n<enumerator name=\"B\" defaultLiteral=\"true\"/>",
       "Parse error at line 4: Unexpected value for attribute 'defaultLiteral'"},
      {"<enumerator name=\"A\" defaultLiteral=\"maybe\"/>", "Parse error at line 3: boolean expected"},
      {"<enumerator value=\"1\"/>", "Parse error at line 3: Attribute 'name' is required"},
      {"<enumerator name=\"A\"/>\n<enumerator name=\"A\"/>", "error processing enumerator"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    expectTypeDocumentRefused(rows(), typesDocument(std::string("<enum name=\"E\">\n") + c.body + "</enum>"),
                              c.message);
  }
}

TEST_F(XmlTypeEnumTest, ExtensibilityIsReadAndABadWordFails) {
  struct Case {
    const char *attribute;
    DDS_ExtensibilityKind kind;
  };
  // The empty attribute string stands for an element with no extensibility at all, which gives the
  // same kind as the word appendable.
  const Case cases[] = {{"", DDS_EXTENSIBLE_EXTENSIBILITY},
                        {" extensibility=\"final\"", DDS_FINAL_EXTENSIBILITY},
                        {" extensibility=\"appendable\"", DDS_EXTENSIBLE_EXTENSIBILITY},
                        {" extensibility=\"mutable\"", DDS_MUTABLE_EXTENSIBILITY}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attribute);
    XmlTypeTestParser parser(rows());
    ASSERT_NE(parser.parse(typesDocument(std::string("<enum name=\"E\"") + c.attribute +
                                         "><enumerator name=\"A\"/></enum>")
                               .c_str()),
              nullptr);
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    EXPECT_EQ(DDS_TypeCode_extensibility_kind(parser.typeCode("E"), &ex), c.kind);
  }
  ApiLogCapture log;
  XmlTypeTestParser parser(rows());
  // The element has no enumerators either, so the null result alone would not tell why it was
  // refused. The log check ties the refusal to the extensibility word.
  EXPECT_EQ(parser.parse(typesDocument("<enum name=\"E\" extensibility=\"open\"/>").c_str()), nullptr);
  EXPECT_TRUE(log.contains("extensibility value not valid")) << log.text();
}

// Compares the parser's result with a type code built member by member through the factory, so
// name, extensibility, member names, order and values have to be given alike on both sides.
TEST_F(XmlTypeEnumTest, AParsedEnumEqualsTheFactoryBuiltOne) {
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<enum name=\"Color\" extensibility=\"final\">"
                                       "<enumerator name=\"RED\"/><enumerator name=\"GREEN\" value=\"5\"/>"
                                       "<enumerator name=\"BLUE\"/></enum>")
                             .c_str()),
            nullptr);
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_EnumMemberSeq none;
  // Starts from an empty member sequence. The members follow one at a time, and a negative return
  // from an add counts as failure.
  DDS_TypeCode *expected = DDS_TypeCodeFactory_create_enum_tc_ex(factory, "Color", DDS_FINAL_EXTENSIBILITY, &none, &ex);
  ASSERT_NE(expected, nullptr);
  EXPECT_GE(DDS_TypeCode_add_member_to_enum(expected, "RED", 0, &ex), 0);
  EXPECT_GE(DDS_TypeCode_add_member_to_enum(expected, "GREEN", 5, &ex), 0);
  // BLUE has no value in the document, so it takes GREEN's 5 plus one. The factory does not derive
  // values here and must be told 6.
  EXPECT_GE(DDS_TypeCode_add_member_to_enum(expected, "BLUE", 6, &ex), 0);
  EXPECT_TRUE(DDS_TypeCode_equal(parser.typeCode("Color"), expected, &ex));
  // The factory-built type code belongs to this test. Without this call its blocks would still be
  // in use when TearDown compares the counts.
  DDS_TypeCodeFactory_delete_tc(factory, expected, &ex);
}

TEST_F(XmlTypeEnumTest, SavedEnumReadsBackEqualWithEscapedNames) {
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<enum name=\"A&amp;&quot;B\" extensibility=\"mutable\">"
                                       "<enumerator name=\"MINUS\" value=\"-1\"/><enumerator name=\"ZERO\"/>"
                                       "</enum>")
                             .c_str()),
            nullptr);
  // Objects are found under the decoded name. The entities exist only in the XML text, and saving
  // has to put them back.
  DDS_XMLObject *object = parser.lookup("A&\"B");
  ASSERT_NE(object, nullptr);
  // The argument is the starting indentation level: with 1 the enum tag is written four spaces in
  // and its enumerators eight.
  SaveBuffer saved(1);
  DDS_XMLEnum_save(object, &saved.context);
  // Enumerator values are written unsigned, so -1 appears as 4294967295, which the parser maps
  // back to -1. ZERO had no value in the source and is saved with the derived one, -1 + 1 = 0.
  EXPECT_EQ(saved.text(),
            "    <enum name=\"A&amp;&quot;B\" extensibility=\"mutable\">\n"
            "        <enumerator name=\"MINUS\" value=\"4294967295\"/>\n"
            "        <enumerator name=\"ZERO\" value=\"0\"/>\n"
            "    </enum>\n");
  XmlTypeTestParser reloaded(rows());
  // The saved text is the bare element, so it needs a types element around it before it can be
  // parsed again.
  ASSERT_NE(reloaded.parse(("<types>\n" + saved.text() + "</types>\n").c_str()), nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_TRUE(DDS_TypeCode_equal(reloaded.typeCode("A&\"B"), parser.typeCode("A&\"B"), &ex));
}

// ---------------------------------------------------------------------------------------------
// bitset
// ---------------------------------------------------------------------------------------------

TEST_F(XmlTypeEnumTest, BitBoundSelectsTheAliasedType) {
  struct Case {
    const char *attribute;
    DDS_Long bitBound;
    DDS_TCKind content;
  };
  // The rows sit on both sides of the steps: 8 still fits an octet and 9 needs a 16-bit type, 16
  // stays there and 17 needs 32 bits, and 33 moves to 64 bits. The row without an attribute shows
  // that the default bound is 32.
  const Case cases[] = {
      {"", 32, DDS_TK_ULONG},
      {" bitBound=\"1\"", 1, DDS_TK_OCTET},
      {" bitBound=\"8\"", 8, DDS_TK_OCTET},
      {" bitBound=\"9\"", 9, DDS_TK_USHORT},
      {" bitBound=\"16\"", 16, DDS_TK_USHORT},
      {" bitBound=\"17\"", 17, DDS_TK_ULONG},
      {" bitBound=\"33\"", 33, DDS_TK_ULONGLONG},
      {" bitBound=\"64\"", 64, DDS_TK_ULONGLONG},
      // Reading stops at the first character that is not a digit.
      {" bitBound=\"12 bits\"", 12, DDS_TK_USHORT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attribute);
    XmlTypeTestParser parser(rows());
    ASSERT_NE(parser.parse(typesDocument(std::string("<bitset name=\"B\"") + c.attribute + "/>").c_str()), nullptr);
    const DDS_TypeCode *tc = parser.typeCode("B");
    ASSERT_NE(tc, nullptr);
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    EXPECT_EQ(DDS_TypeCode_kind(tc, &ex), DDS_TK_ALIAS);
    EXPECT_STREQ(DDS_TypeCode_name(tc, &ex), "B");
    // The type code of a bitset is an alias that carries the bitset's name, and the integer type
    // chosen by the bound is its content type.
    EXPECT_EQ(DDS_TypeCode_kind(DDS_TypeCode_content_type(tc, &ex), &ex), c.content);
    // The exact bound is read from the parsed object, because several bounds share one content
    // type. The cast relies on the DDS_XMLObject part lying at the start of DDS_XMLBitset.
    EXPECT_EQ(reinterpret_cast<DDS_XMLBitset *>(parser.lookup("B"))->bitBound, c.bitBound);
  }
}

TEST_F(XmlTypeEnumTest, BitBoundOutsideOneToSixtyFourFails) {
  // Unlike enumerator values, the bound has no hexadecimal form: reading 0x10 stops at the x and
  // leaves 0, which is out of range. An empty attribute is refused too, although a missing one
  // means 32.
  for (const char *bound : {"0", "65", "-3", "0x10", "abc", "", "99999999999"}) {
    SCOPED_TRACE(bound);
    // One capture for each bound, so that the message found belongs to the parse of this bound.
    ApiLogCapture log;
    XmlTypeTestParser parser(rows());
    EXPECT_EQ(parser.parse(typesDocument(std::string("<bitset name=\"B\" bitBound=\"") + bound + "\"/>").c_str()),
              nullptr);
    EXPECT_TRUE(log.contains("!init invalid bitBound")) << log.text();
  }
}

// Flags count from 1 where enumerators count from 0. A flag without a value takes the previous
// value plus one, not the next power of two: a, b, c become 1, 2, 3, and 8 is followed by 9.
TEST_F(XmlTypeEnumTest, FlagValuesFollowTheirForms) {
  struct Case {
    const char *body;
    std::vector<Enumerator> expected;
  };
  // In the last row an element that is not a flag is passed over: it adds no entry and does not
  // advance the count, so the flag after it still gets 1.
  const Case cases[] = {
      {"<flag name=\"a\"/><flag name=\"b\"/><flag name=\"c\"/>", {{"a", 1}, {"b", 2}, {"c", 3}}},
      {"<flag name=\"a\" value=\"8\"/><flag name=\"b\"/>", {{"a", 8}, {"b", 9}}},
      // Not compared with the bit bound.
      {"<flag name=\"a\" value=\"100\"/>", {{"a", 100}}},
      {"<flag name=\"a\" value=\"0x7FFFFFFF\"/><flag name=\"b\"/>", {{"a", 2147483647}, {"b", INT32_MIN}}},
      {"<other name=\"x\"/><flag name=\"a\"/>", {{"a", 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    XmlTypeTestParser parser(rows());
    ASSERT_NE(parser.parse(typesDocument(std::string("<bitset name=\"B\" bitBound=\"8\">") + c.body + "</bitset>")
                               .c_str()),
              nullptr);
    DDS_XMLBitset *bitset = reinterpret_cast<DDS_XMLBitset *>(parser.lookup("B"));
    ASSERT_NE(bitset, nullptr);
    // Names and values are kept in two parallel sequences, where index i of one belongs to index i
    // of the other. Both lengths are checked fatally before the loop indexes them.
    ASSERT_EQ(DDS_StringSeq_get_length(&bitset->flagNames), static_cast<DDS_Long>(c.expected.size()));
    ASSERT_EQ(DDS_LongSeq_get_length(&bitset->flagValues), static_cast<DDS_Long>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_STREQ(DDS_StringSeq_get(&bitset->flagNames, static_cast<DDS_Long>(i)), c.expected[i].name.c_str());
      EXPECT_EQ(DDS_LongSeq_get(&bitset->flagValues, static_cast<DDS_Long>(i)), c.expected[i].value);
    }
  }
}

TEST_F(XmlTypeEnumTest, BadFlagsFailTheDocumentAtTheirLine) {
  struct Case {
    const char *body;
    const char *message;
  };
  const Case cases[] = {
      {"<flag value=\"1\"/>", "Parse error at line 3: Attribute 'name' is required"},
      {"<flag name=\"a\"/>\n<flag name=\"b\" value=\"many\"/>", "Parse error at line 4: integer expected"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    expectTypeDocumentRefused(rows(), typesDocument(std::string("<bitset name=\"B\">\n") + c.body + "</bitset>"),
                              c.message);
  }
}

// Puts 200 flags into a bitset with a bound of 64, so the number of flags is not limited by the
// bound. Both sequences have to take all of them without losing or reordering an entry.
TEST_F(XmlTypeEnumTest, ManyFlagsAreKeptInOrder) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "<flag name=\"f" + std::to_string(i) + "\"/>";
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<bitset name=\"B\" bitBound=\"64\">" + body + "</bitset>").c_str()), nullptr);
  DDS_XMLBitset *bitset = reinterpret_cast<DDS_XMLBitset *>(parser.lookup("B"));
  ASSERT_EQ(DDS_StringSeq_get_length(&bitset->flagNames), 200);
  for (DDS_Long i = 0; i < 200; ++i) {
    EXPECT_EQ(std::string(DDS_StringSeq_get(&bitset->flagNames, i)), "f" + std::to_string(i));
    // Numbering starts at 1, so f0 has the value 1 and f199 has 200.
    EXPECT_EQ(DDS_LongSeq_get(&bitset->flagValues, i), i + 1);
  }
}

// Flag values are written signed, unlike enumerator values: -2 stays -2 in the text. Flag c has no
// value in the source and is saved as 4 + 1 = 5.
TEST_F(XmlTypeEnumTest, SavedBitsetReadsBackWithItsFlags) {
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<bitset name=\"B&lt;1&gt;\" bitBound=\"16\">"
                                       "<flag name=\"a&amp;b\" value=\"4\"/><flag name=\"c\"/>"
                                       "<flag name=\"d\" value=\"-2\"/></bitset>")
                             .c_str()),
            nullptr);
  // With no argument the buffer starts at indentation zero, so the bitset tag begins at the left
  // edge.
  SaveBuffer saved;
  DDS_XMLBitset_save(parser.lookup("B<1>"), &saved.context);
  EXPECT_EQ(saved.text(),
            "<bitset name=\"B&lt;1&gt;\" bitBound=\"16\">\n"
            "    <flag name=\"a&amp;b\" value=\"4\"/>\n"
            "    <flag name=\"c\" value=\"5\"/>\n"
            "    <flag name=\"d\" value=\"-2\"/>\n"
            "</bitset>\n");
  XmlTypeTestParser reloaded(rows());
  ASSERT_NE(reloaded.parse(("<types>\n" + saved.text() + "</types>\n").c_str()), nullptr);
  DDS_XMLBitset *original = reinterpret_cast<DDS_XMLBitset *>(parser.lookup("B<1>"));
  DDS_XMLBitset *copy = reinterpret_cast<DDS_XMLBitset *>(reloaded.lookup("B<1>"));
  ASSERT_NE(copy, nullptr);
  // The bound and the flags are compared on the objects, as the alias alone would not tell them
  // apart: bounds 9 and 16, for instance, select the same content type.
  EXPECT_EQ(copy->bitBound, original->bitBound);
  ASSERT_EQ(DDS_StringSeq_get_length(&copy->flagNames), 3);
  for (DDS_Long i = 0; i < 3; ++i) {
    EXPECT_STREQ(DDS_StringSeq_get(&copy->flagNames, i), DDS_StringSeq_get(&original->flagNames, i));
    EXPECT_EQ(DDS_LongSeq_get(&copy->flagValues, i), DDS_LongSeq_get(&original->flagValues, i));
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_TRUE(DDS_TypeCode_equal(reloaded.typeCode("B<1>"), parser.typeCode("B<1>"), &ex));
}

TEST_F(XmlTypeEnumTest, IncludedObjectsAndFailedContextsWriteNothing) {
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<enum name=\"E\"><enumerator name=\"A\"/></enum><bitset name=\"B\"/>").c_str()),
            nullptr);
  // Runs the same two checks on an enum and a bitset, through the general DDS_XMLObject_save
  // rather than the save function of either class.
  for (DDS_XMLObject *object : {parser.lookup("E"), parser.lookup("B")}) {
    ASSERT_NE(object, nullptr);
    SaveBuffer failed;
    // Marks the context as failed before anything is written. A save into such a context must add
    // no text, whatever the object holds.
    failed.context.failed = 1;
    object->saveSuppressionMark = 1;
    SaveBuffer suppressed;
    DDS_XMLObject_save(object, &suppressed.context);
    EXPECT_EQ(suppressed.text(), "");
    // The mark has to be cleared first. Otherwise the object would stay silent because of it, and
    // the next check would pass without the failed flag having any effect.
    object->saveSuppressionMark = 0;
    DDS_XMLObject_save(object, &failed.context);
    EXPECT_EQ(failed.text(), "");
  }
}

}  // namespace
