// The union element of type definitions: discriminator types (basic names, a named enum now or
// later, names that are not discriminators), case labels (one, several, default, constants
// defined later, labels two members share), member ids, the top-level flag, documents that put
// cases or members before the discriminator or give it twice, and the written form read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_type_refusals.h"
#include "api/tests/xml/xml_type_test_parser.h"
#include "api/xml/xml_type_enum.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_type_module.h"
#include "api/xml/xml_type_struct.h"
#include "api/xml/xml_type_union.h"
#include "api/xml/xml_types_element.h"
#include "korvane/dds_typecode_factory.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::expectTypeDocumentRefused;
using korvane::test::SaveBuffer;
using korvane::test::XmlTypeClassRow;
using korvane::test::xmlTypeHeapBlocksInUse;
using korvane::test::XmlTypeTestParser;

// Initialised before gtest runs the tests, so allocations and frees are being counted by the time
// a fixture takes its first reading. SetUp insists on the flag, because without counting the
// before and after readings could agree although blocks had leaked.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// The class table handed to the parsers of this file. The initialisers are positional: after the
// save function come userData, reopenable, root and useDefaults. Rows that stop at the save
// function get null user data and false for the three flags. Only "types" may be the root, and
// only "types" and "module" may be reopened. Rows with useDefaults receive the parser's own
// record, here with the bounds 255 for strings and 100 for sequences.
std::vector<XmlTypeClassRow> rows() {
  // The tags have to outlive the parser: it keeps the bare pointers and uses them in its
  // destructor to unregister the classes, long after this temporary vector is gone. String
  // literals satisfy that.
  return {
      {"types", DDS_XMLTypes_on_start_tag, DDS_XMLTypes_on_end_tag, DDS_XMLTypes_new, DDS_XMLTypes_delete,
       DDS_XMLTypes_save, nullptr, true, true, true},
      {"union", DDS_XMLUnion_on_start_tag, DDS_XMLUnion_on_end_tag, DDS_XMLUnion_new, DDS_XMLUnion_delete,
       DDS_XMLUnion_save, nullptr, false, false, true},
      {"module", DDS_XMLModule_on_start_tag, DDS_XMLModule_on_end_tag, DDS_XMLModule_new, DDS_XMLModule_delete,
       DDS_XMLModule_save, nullptr, true, false, false},
      {"struct", DDS_XMLStruct_on_start_tag, DDS_XMLStruct_on_end_tag, DDS_XMLStruct_new, DDS_XMLStruct_delete,
       DDS_XMLStruct_save, nullptr, false, false, true},
      {"typedef", DDS_XMLTypedef_on_start_tag, DDS_XMLTypedef_on_end_tag, DDS_XMLTypedef_new, DDS_XMLTypedef_delete,
       DDS_XMLTypedef_save, nullptr, false, false, true},
      {"enum", DDS_XMLEnum_on_start_tag, DDS_XMLEnum_on_end_tag, DDS_XMLEnum_new, DDS_XMLEnum_delete,
       DDS_XMLEnum_save},
      {"bitset", DDS_XMLBitset_on_start_tag, DDS_XMLBitset_on_end_tag, DDS_XMLBitset_new, DDS_XMLBitset_delete,
       DDS_XMLBitset_save},
      {"const", DDS_XMLConst_on_start_tag, DDS_XMLConst_on_end_tag, DDS_XMLConst_new, DDS_XMLConst_delete,
       DDS_XMLConst_save},
  };
}

std::string typesDocument(const std::string &body) { return "<types>\n" + body + "\n</types>\n"; }

DDS_TypeCodeFactory *factory() { return DDS_TypeCodeFactory_get_instance(); }

// Collects a member's labels in stored order through the public accessors, so the caller gets the
// same kind of vector whether the type code holds one label in its single slot or several in an
// array. The member argument is a zero-based index, not a member id.
std::vector<DDS_Long> labelsOf(const DDS_TypeCode *tc, DDS_UnsignedLong member) {
  std::vector<DDS_Long> out;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedLong count = DDS_TypeCode_member_label_count(tc, member, &ex);
  for (DDS_UnsignedLong i = 0; i < count; ++i) out.push_back(DDS_TypeCode_member_label(tc, member, i, &ex));
  return out;
}

// The cast does not check what kind of element was found, so the name must belong to a "union"
// element. A name that is not found gives null, and the callers dereference the result at once;
// use it only after a parse that is known to have succeeded.
DDS_XMLUnion *unionObject(const XmlTypeTestParser &parser, const char *name) {
  return reinterpret_cast<DDS_XMLUnion *>(parser.lookup(name));
}

// Leak check around each test of this file. Parsers are locals of the test body and are destroyed
// before TearDown runs, so their trees, classes and cores must be gone by then. Type codes that a
// test builds through the factory must be deleted in its body. The comparison is for equality, so
// one free too many shows up as well as one too few.
class XmlTypeUnionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body.
    ASSERT_TRUE(g_monitoring);
    before_ = xmlTypeHeapBlocksInUse();
  }
  void TearDown() override { EXPECT_EQ(xmlTypeHeapBlocksInUse(), before_); }
  int64_t before_ = 0;
};

TEST_F(XmlTypeUnionTest, BasicDiscriminatorNamesGiveTheirTypes) {
  // One accepted spelling and the type code kind it must produce. Several spellings share a kind:
  // "short" and "int16" both give DDS_TK_SHORT.
  struct Case {
    const char *type;
    DDS_TCKind kind;
  };
  const Case cases[] = {
      {"boolean", DDS_TK_BOOLEAN},     {"char", DDS_TK_CHAR},           {"char8", DDS_TK_CHAR},
      {"short", DDS_TK_SHORT},         {"int16", DDS_TK_SHORT},         {"unsignedShort", DDS_TK_USHORT},
      {"uint16", DDS_TK_USHORT},       {"long", DDS_TK_LONG},           {"int32", DDS_TK_LONG},
      {"unsignedLong", DDS_TK_ULONG},  {"uint32", DDS_TK_ULONG},        {"longLong", DDS_TK_LONGLONG},
      {"int64", DDS_TK_LONGLONG},      {"unsignedLongLong", DDS_TK_ULONGLONG}, {"uint64", DDS_TK_ULONGLONG},
  };
  // The rest of the document stays the same, so the discriminator's spelling is the only thing
  // that varies. The label 1 has to be acceptable for each of the types, including boolean and
  // char.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    XmlTypeTestParser parser(rows());
    ASSERT_NE(parser.parse(typesDocument(std::string("<union name=\"U\"><discriminator type=\"") + c.type +
                                         "\"/><case><caseDiscriminator value=\"1\"/>"
                                         "<member name=\"a\" type=\"long\"/></case></union>")
                               .c_str()),
              nullptr);
    // The pointer is taken from an object in the parser's tree. It may be used only while the
    // parser lives and the tree has not been freed.
    const DDS_TypeCode *tc = parser.typeCode("U");
    ASSERT_NE(tc, nullptr);
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    EXPECT_EQ(DDS_TypeCode_kind(tc, &ex), DDS_TK_UNION);
    EXPECT_STREQ(DDS_TypeCode_name(tc, &ex), "U");
    EXPECT_EQ(DDS_TypeCode_kind(DDS_TypeCode_discriminator_type(tc, &ex), &ex), c.kind);
  }
  for (const char *bad : {"octet", "Long", "float", "string"}) {
    SCOPED_TRACE(bad);
    ApiLogCapture log;
    XmlTypeTestParser parser(rows());
    EXPECT_EQ(parser.parse(typesDocument(std::string("<union name=\"U\">\n<discriminator type=\"") + bad + "\"/>"
                                                                                                        "</union>")
                               .c_str()),
              nullptr);
    EXPECT_TRUE(log.contains("Parse error at line 3: discriminator type not valid")) << log.text();
  }
}

TEST_F(XmlTypeUnionTest, CaseLabelsGoToTheirMember) {
  // Three cases cover the forms a label can take: two plain numbers for one member, an expression
  // that is evaluated (3 * 4 gives 12), and the word "default", which is stored as a special label
  // value.
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<union name=\"U\"><discriminator type=\"long\"/>"
                                       "<case><caseDiscriminator value=\"1\"/><caseDiscriminator value=\"2\"/>"
                                       "<member name=\"a\" type=\"long\"/></case>"
                                       "<case><caseDiscriminator value=\"3 * 4\"/>"
                                       "<member name=\"b\" type=\"short\"/></case>"
                                       "<case><caseDiscriminator value=\"default\"/>"
                                       "<member name=\"c\" type=\"double\"/></case>"
                                       "</union>")
                             .c_str()),
            nullptr);
  const DDS_TypeCode *tc = parser.typeCode("U");
  ASSERT_NE(tc, nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // Fatal on a mismatch, since the checks below index the member array directly up to element 2.
  ASSERT_EQ(DDS_TypeCode_member_count(tc, &ex), 3u);
  EXPECT_EQ(labelsOf(tc, 0), (std::vector<DDS_Long>{1, 2}));
  EXPECT_NE(tc->_members[0]._labels, nullptr);  // two labels: an array of their own
  EXPECT_EQ(labelsOf(tc, 1), (std::vector<DDS_Long>{12}));
  EXPECT_EQ(tc->_members[1]._labels, nullptr);  // one label: the single slot
  // The default case is recorded twice: as the special value in the member's label list and as the
  // union's default index. The index is zero-based, so the third member has index 2 while its id
  // below is 3.
  EXPECT_EQ(labelsOf(tc, 2), (std::vector<DDS_Long>{DDS_XMLUnion_DEFAULT_LABEL}));
  EXPECT_EQ(DDS_TypeCode_default_index(tc, &ex), 2);
  // Under the sequential scheme the first member gets id 1.
  EXPECT_EQ(tc->_members[0]._id, 1);
  EXPECT_EQ(tc->_members[1]._id, 2);
  EXPECT_EQ(tc->_members[2]._id, 3);
  // After three cases the counter stands at 3. The label list on the object collects the labels of
  // the case being read and is emptied when the member takes them; a leftover would count as a
  // case without a member at the union's end.
  EXPECT_EQ(unionObject(parser, "U")->caseIndex, 3);
  EXPECT_EQ(DDS_LongSeq_get_length(&unionObject(parser, "U")->caseLabels), 0);
}

// As for a member added through the type-code factory, only labels of different members are
// compared: a case may repeat its own label.
TEST_F(XmlTypeUnionTest, ALabelRepeatedWithinOneCaseIsKept) {
  // The default comes first here, so the default index must be 0, where the test above has it on
  // the last member. This shows that the index follows the position of the case.
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<union name=\"U\"><discriminator type=\"short\"/>"
                                       "<case><caseDiscriminator value=\"default\"/>"
                                       "<member name=\"a\" type=\"long\"/></case>"
                                       "<case><caseDiscriminator value=\"5\"/><caseDiscriminator value=\"5\"/>"
                                       "<member name=\"b\" type=\"long\"/></case>"
                                       "</union>")
                             .c_str()),
            nullptr);
  const DDS_TypeCode *tc = parser.typeCode("U");
  ASSERT_NE(tc, nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // Both copies stay, in the order written. Dropping duplicates would give {5}.
  EXPECT_EQ(labelsOf(tc, 1), (std::vector<DDS_Long>{5, 5}));
  EXPECT_EQ(DDS_TypeCode_default_index(tc, &ex), 0);
}

// Two members with one label value, once the constants are known, or two defaults: the union is
// refused with the error naming it, the two members and the label. Labels known as the member is
// read are refused at its line; a union with a label that waits for a constant is checked as a
// whole once the last such label is known.
TEST_F(XmlTypeUnionTest, LabelsSharedByTwoMembersAreRefused) {
  // The message names the two members in the order they were declared. Rows whose check runs at
  // the end of types expect no line number, because the clash is then found for the union as a
  // whole and not at one member.
  struct Case {
    const char *name;
    const char *body;
    const char *message;
  };
  const Case cases[] = {
      {"literal labels",
       "<union name=\"U\"><discriminator type=\"long\"/>"
       "<case><caseDiscriminator value=\"1\"/><member name=\"a\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"2\"/><member name=\"b\" type=\"long\"/></case>\n"
       "<case><caseDiscriminator value=\"3\"/><caseDiscriminator value=\"1\"/>\n"
       "<member name=\"c\" type=\"long\"/></case></union>",
       "Parse error at line 4: union 'U': members 'a' and 'c' both have the label 1"},
      {"an expression and a literal",
       "<union name=\"U\"><discriminator type=\"long\"/>"
       "<case><caseDiscriminator value=\"3 * 4\"/><member name=\"a\" type=\"long\"/></case>\n"
       "<case><caseDiscriminator value=\"12\"/><member name=\"b\" type=\"long\"/></case></union>",
       "Parse error at line 3: union 'U': members 'a' and 'b' both have the label 12"},
      {"a constant defined later",
       "<union name=\"U\"><discriminator type=\"long\"/>"
       "<case><caseDiscriminator value=\"LATER\"/><member name=\"a\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"7\"/><member name=\"b\" type=\"long\"/></case></union>"
       "<const name=\"LATER\" type=\"long\" value=\"7\"/>",
       "union 'U': members 'a' and 'b' both have the label 7"},
      {"two constants defined later",
       "<union name=\"U\"><discriminator type=\"long\"/>"
       "<case><caseDiscriminator value=\"2\"/><member name=\"a\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"LATER\"/><member name=\"b\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"ALSO + 1\"/><member name=\"c\" type=\"long\"/></case></union>"
       "<const name=\"LATER\" type=\"long\" value=\"7\"/><const name=\"ALSO\" type=\"long\" value=\"6\"/>",
       "union 'U': members 'b' and 'c' both have the label 7"},
      {"literal labels after a label that waits",
       "<union name=\"U\"><discriminator type=\"long\"/>"
       "<case><caseDiscriminator value=\"1\"/><member name=\"a\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"LATER\"/><member name=\"b\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"1\"/><member name=\"c\" type=\"long\"/></case></union>"
       "<const name=\"LATER\" type=\"long\" value=\"7\"/>",
       "union 'U': members 'a' and 'c' both have the label 1"},
      {"enumerators",
       "<enum name=\"Kind\"><enumerator name=\"ONE\"/><enumerator name=\"TWO\"/></enum>"
       "<module name=\"M\"><union name=\"U\"><discriminator type=\"nonBasic\" nonBasicTypeName=\"Kind\"/>"
       "<case><caseDiscriminator value=\"TWO\"/><member name=\"a\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"ONE\"/><caseDiscriminator value=\"TWO\"/>"
       "<member name=\"b\" type=\"long\"/></case></union></module>",
       "union 'M::U': members 'a' and 'b' both have the label 1"},
      {"two defaults",
       "<union name=\"U\"><discriminator type=\"short\"/>"
       "<case><caseDiscriminator value=\"default\"/><member name=\"a\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"5\"/><member name=\"b\" type=\"long\"/></case>\n"
       "<case><caseDiscriminator value=\"default\"/><member name=\"c\" type=\"long\"/></case></union>",
       "Parse error at line 3: union 'U': members 'a' and 'c' are both the default"},
      {"the other label of the default",
       "<union name=\"U\"><discriminator type=\"short\"/>"
       "<case><caseDiscriminator value=\"2\"/><caseDiscriminator value=\"default\"/>"
       "<member name=\"a\" type=\"long\"/></case>\n"
       "<case><caseDiscriminator value=\"2\"/><member name=\"b\" type=\"long\"/></case></union>",
       "Parse error at line 3: union 'U': members 'a' and 'b' both have the label 2"},
      // The factory's rule for a member without labels: no value is left for the members after it.
      {"a case without labels",
       "<union name=\"U\"><discriminator type=\"long\"/>"
       "<case><member name=\"a\" type=\"long\"/></case>\n"
       "<case><caseDiscriminator value=\"1\"/><member name=\"b\" type=\"long\"/></case></union>",
       "Parse error at line 3: union 'U': member 'a' has no label and leaves none for member 'b'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    expectTypeDocumentRefused(rows(), typesDocument(c.body), c.message);
  }
}

// Distinct labels pass the same check unchanged, also where a label that waits for a constant
// holds a placeholder equal to another member's label while it waits.
TEST_F(XmlTypeUnionTest, DistinctLabelsAreAccepted) {
  // labels holds one inner list per member, in declaration order, and defaultIndex is the
  // zero-based position of the member that carries the default.
  struct Case {
    const char *name;
    const char *body;
    std::vector<std::vector<DDS_Long>> labels;
    DDS_Long defaultIndex;
  };
  // In the first row member a is both label 1 and the default, so its index 0 is a real default.
  // The label -1 is an ordinary value and must not be taken for "default". In the second row LATER
  // becomes 7, so the waiting labels end as 7 and 8, next to the literal 1, and the default is the
  // fourth member, index 3.
  const Case cases[] = {
      {"literals and a default",
       "<union name=\"U\"><discriminator type=\"long\"/>"
       "<case><caseDiscriminator value=\"1\"/><caseDiscriminator value=\"default\"/>"
       "<member name=\"a\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"2\"/><member name=\"b\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"-1\"/><caseDiscriminator value=\"3\"/>"
       "<member name=\"c\" type=\"long\"/></case></union>",
       {{1, DDS_XMLUnion_DEFAULT_LABEL}, {2}, {-1, 3}},
       0},
      {"constants defined later",
       "<union name=\"U\"><discriminator type=\"long\"/>"
       "<case><caseDiscriminator value=\"LATER\"/><member name=\"a\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"1\"/><member name=\"b\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"LATER + 1\"/><member name=\"c\" type=\"long\"/></case>"
       "<case><caseDiscriminator value=\"default\"/><member name=\"d\" type=\"long\"/></case></union>"
       "<const name=\"LATER\" type=\"long\" value=\"7\"/>",
       {{7}, {1}, {8}, {DDS_XMLUnion_DEFAULT_LABEL}},
       3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    XmlTypeTestParser parser(rows());
    ASSERT_NE(parser.parse(typesDocument(c.body).c_str()), nullptr);
    const DDS_TypeCode *tc = parser.typeCode("U");
    ASSERT_NE(tc, nullptr);
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    // The loop below takes its bound from the expected list, so a type code with fewer members
    // must stop the test here rather than be asked for members it does not have.
    ASSERT_EQ(DDS_TypeCode_member_count(tc, &ex), c.labels.size());
    for (DDS_UnsignedLong i = 0; i < c.labels.size(); ++i) EXPECT_EQ(labelsOf(tc, i), c.labels[i]) << i;
    EXPECT_EQ(DDS_TypeCode_default_index(tc, &ex), c.defaultIndex);
    // Counts the labels still waiting for a constant. It must be back at 0 after the end of types;
    // in the first row, where no label waits, it is 0 as well.
    EXPECT_EQ(unionObject(parser, "U")->pendingLabels, 0);
  }
}

TEST_F(XmlTypeUnionTest, AParsedUnionEqualsTheFactoryBuiltOne) {
  // The same union is made twice, once by parsing and once by factory calls, and the two are
  // compared as type codes. Whatever the parser fills in by itself has to be spelled out on the
  // factory side: enumerator values 0, 1 and 2, member ids 1 and 2, labels as numbers and the
  // default index.
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<enum name=\"Kind\"><enumerator name=\"ONE\"/><enumerator name=\"TWO\"/>"
                                       "<enumerator name=\"THREE\"/></enum>"
                                       "<union name=\"U\" extensibility=\"final\">"
                                       "<discriminator type=\"nonBasic\" nonBasicTypeName=\"Kind\"/>"
                                       "<case><caseDiscriminator value=\"ONE\"/><caseDiscriminator value=\"TWO\"/>"
                                       "<member name=\"a\" type=\"long\"/></case>"
                                       "<case><caseDiscriminator value=\"default\"/>"
                                       "<member name=\"s\" type=\"string\" stringMaxLength=\"8\"/></case>"
                                       "</union>")
                             .c_str()),
            nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The enum is created empty and its enumerators are added one at a time, with the values the
  // parser gives to enumerators that state none: counting up from 0.
  DDS_EnumMemberSeq noEnumerators;
  DDS_TypeCode *kind = DDS_TypeCodeFactory_create_enum_tc(factory(), "Kind", &noEnumerators, &ex);
  ASSERT_NE(kind, nullptr);
  DDS_TypeCode_add_member_to_enum(kind, "ONE", 0, &ex);
  DDS_TypeCode_add_member_to_enum(kind, "TWO", 1, &ex);
  DDS_TypeCode_add_member_to_enum(kind, "THREE", 2, &ex);
  DDS_UnionMemberSeq noMembers;
  // The -1 says that there is no default member, which is true while the union is empty. The real
  // index is set by hand after the members have been added.
  DDS_TypeCode *expected =
      DDS_TypeCodeFactory_create_union_tc_ex(factory(), "U", DDS_FINAL_EXTENSIBILITY, kind, -1, &noMembers, &ex);
  ASSERT_NE(expected, nullptr);
  DDS_TypeCode *bounded = DDS_TypeCodeFactory_create_string_tc(factory(), 8, &ex);
  DDS_LongSeq labels;
  // ONE and TWO as numbers. The factory takes label values, whereas the document names the
  // enumerators.
  const DDS_Long first[] = {0, 1};
  ASSERT_TRUE(DDS_LongSeq_from_array(&labels, first, 2));
  // The ids 1 here and 2 for "s" are those of the sequential scheme, which starts at 1.
  EXPECT_GE(DDS_TypeCode_add_member_to_union(expected, "a", 1, &labels, &DDS_g_tc_long, 0, 1, &ex), 0);
  const DDS_Long second[] = {DDS_XMLUnion_DEFAULT_LABEL};
  // The label sequence is filled again for the second member, now with one element, and is
  // finalized once after its last use.
  ASSERT_TRUE(DDS_LongSeq_from_array(&labels, second, 1));
  EXPECT_GE(DDS_TypeCode_add_member_to_union(expected, "s", 2, &labels, bounded, 0, 1, &ex), 0);
  DDS_LongSeq_finalize(&labels);
  // The index of "s", the second member. Setting it directly gives the expected type the right
  // default whatever the calls above left in the field.
  expected->_defaultIndex = 1;
  EXPECT_TRUE(DDS_TypeCode_equal(parser.typeCode("U"), expected, &ex));
  // The union goes first, then the string and enum type codes that were passed to it. The test
  // created these three and must delete them itself, or TearDown finds blocks left over;
  // DDS_g_tc_long is a global and is not deleted.
  DDS_TypeCodeFactory_delete_tc(factory(), expected, &ex);
  DDS_TypeCodeFactory_delete_tc(factory(), bounded, &ex);
  DDS_TypeCodeFactory_delete_tc(factory(), kind, &ex);
}

TEST_F(XmlTypeUnionTest, NamesDefinedLaterAreResolvedAtTheEndOfTypes) {
  // Nothing the union refers to exists when it is read: the discriminator's enum, two constants
  // and an enumerator all follow it. LATER gives 7, ZERO gives 0 and B, the second enumerator of
  // Kind, gives 1, so the labels end as {7} and {0, 1}.
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<union name=\"U\">"
                                       "<discriminator type=\"nonBasic\" nonBasicTypeName=\"Kind\"/>"
                                       "<case><caseDiscriminator value=\"LATER\"/>"
                                       "<member name=\"a\" type=\"long\"/></case>"
                                       "<case><caseDiscriminator value=\"ZERO\"/><caseDiscriminator value=\"B\"/>"
                                       "<member name=\"b\" type=\"long\"/></case>"
                                       "</union>"
                                       "<const name=\"LATER\" type=\"long\" value=\"7\"/>"
                                       "<const name=\"ZERO\" type=\"long\" value=\"0\"/>"
                                       "<enum name=\"Kind\"><enumerator name=\"A\"/><enumerator name=\"B\"/></enum>")
                             .c_str()),
            nullptr);
  const DDS_TypeCode *tc = parser.typeCode("U");
  ASSERT_NE(tc, nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // Comparing with the type code of Kind itself shows that the real enum has taken the place of
  // whatever stood in while the name was unknown.
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_discriminator_type(tc, &ex), parser.typeCode("Kind"), &ex));
  EXPECT_EQ(labelsOf(tc, 0), (std::vector<DDS_Long>{7}));
  EXPECT_EQ(labelsOf(tc, 1), (std::vector<DDS_Long>{0, 1}));
}

TEST_F(XmlTypeUnionTest, DiscriminatorThatIsNoEnumOrTypedefFails) {
  // Besides discriminators of the wrong type, the table holds missing attributes, an expression
  // that does not parse, a refused member attribute and bad attribute values on the union itself.
  struct Case {
    const char *body;
    const char *message;
  };
  const Case cases[] = {
      // Found at once.
      {"<struct name=\"S\"><member name=\"x\" type=\"long\"/></struct>\n"
       "<union name=\"U\">\n<discriminator type=\"nonBasic\" nonBasicTypeName=\"S\"/></union>",
       "Parse error at line 4: type 'S' is not a valid discriminator type"},
      // Found at the end of types: reported at the reference's line.
      {"<union name=\"U\">\n<discriminator type=\"nonBasic\" nonBasicTypeName=\"S\"/>"
       "<case><caseDiscriminator value=\"1\"/><member name=\"a\" type=\"long\"/></case></union>\n"
       "<struct name=\"S\"><member name=\"x\" type=\"long\"/></struct>",
       "Parse error at line 3: type 'S' is not a valid discriminator type"},
      {"<union name=\"U\">\n<discriminator type=\"nonBasic\" nonBasicTypeName=\"Missing\"/>"
       "<case><caseDiscriminator value=\"1\"/><member name=\"a\" type=\"long\"/></case></union>",
       "type 'Missing' not found"},
      {"<union name=\"U\">\n<discriminator type=\"nonBasic\"/></union>",
       "Parse error at line 3: Attribute 'nonBasicTypeName' is required"},
      {"<union name=\"U\">\n<discriminator/></union>", "Parse error at line 3: Attribute 'type' is required"},
      {"<union name=\"U\"><discriminator type=\"long\"/>\n<case><caseDiscriminator/>"
       "<member name=\"a\" type=\"long\"/></case></union>",
       "Parse error at line 3: Attribute 'value' is required"},
      {"<union name=\"U\"><discriminator type=\"long\"/>\n<case><caseDiscriminator value=\"1 +\"/>"
       "<member name=\"a\" type=\"long\"/></case></union>",
       "Parse error at line 3: case expression is not valid"},
      {"<union name=\"U\"><discriminator type=\"long\"/><case><caseDiscriminator value=\"1\"/>"
       "<member name=\"a\" type=\"long\" optional=\"false\"/></case></union>",
       "error processing union member"},
      {"<union name=\"U\" extensibility=\"loose\"/>", "extensibility value not valid"},
      {"<union name=\"U\" topLevel=\"sometimes\"/>", "boolean expected"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    expectTypeDocumentRefused(rows(), typesDocument(c.body), c.message);
  }
}

TEST_F(XmlTypeUnionTest, ValidatorNamesLongNamesWithoutQuotingThem) {
  // Calls the validator directly with a symbol filled in by hand, so that the name and the
  // resolved object can be chosen independently. The parse serves only to supply a real enum and a
  // real struct to point at.
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<struct name=\"S\"><member name=\"x\" type=\"long\"/></struct>"
                                       "<enum name=\"E\"><enumerator name=\"A\"/></enum>")
                             .c_str()),
            nullptr);
  // Long enough that the message must fall back to its wording without the name. The test does not
  // fix the exact length at which that happens.
  const std::string longName(300, 'n');
  // resolved names the object the symbol points to, and name is the text the symbol carries. In
  // the third row they differ: the struct S causes the refusal, and the long name changes only the
  // wording.
  struct Case {
    const char *resolved;
    const std::string name;
    bool accepted;
    const char *message;
  };
  const Case cases[] = {
      {"E", "E", true, nullptr},
      {"S", "S", false, "Parse error at line 9: type 'S' is not a valid discriminator type"},
      {"S", longName, false, "Parse error at line 9: discriminator type is not valid"},
  };
  for (const Case &c : cases) {
    ApiLogCapture log;
    // Zeroed first, so that the fields not set below have a defined value.
    DDS_XMLSymbol symbol{};
    symbol.kind = DDS_XML_SYMBOL_DISCRIMINATOR_TYPE;
    // The cast is needed only because the field is a non-const pointer. The characters still
    // belong to the case's string, so the validator must neither write to them nor free them.
    symbol.name = const_cast<char *>(c.name.c_str());
    symbol.line = 9;
    symbol.resolved = parser.lookup(c.resolved);
    ASSERT_NE(symbol.resolved, nullptr);
    EXPECT_EQ(DDS_XMLTypeCode_validateDiscriminatorTypeSymbol(&symbol) != 0, c.accepted);
    // The accepted row has no message to look for; its return value alone is checked.
    if (c.message != nullptr) {
      EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
  }
}

TEST_F(XmlTypeUnionTest, TypedefDiscriminatorIsAccepted) {
  // The typedef stands before the union, so its name is found at once.
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<typedef name=\"Small\" type=\"short\"/>"
                                       "<union name=\"U\"><discriminator type=\"nonBasic\" nonBasicTypeName=\"Small\"/>"
                                       "<case><caseDiscriminator value=\"1\"/><member name=\"a\" type=\"long\"/>"
                                       "</case></union>")
                             .c_str()),
            nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The discriminator is compared with the type code of the typedef, not with that of short.
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_discriminator_type(parser.typeCode("U"), &ex),
                                 parser.typeCode("Small"), &ex));
}

TEST_F(XmlTypeUnionTest, TopLevelFollowsTopLevelAndNested) {
  // attributes is pasted directly behind the name attribute, so each non-empty text has to begin
  // with a space.
  struct Case {
    const char *attributes;
    bool topLevel;
  };
  // A union is top level unless topLevel is false or nested is true. The last row gives both a
  // true value, spelled "yes" and "1", and nested wins.
  const Case cases[] = {{"", true},
                        {" topLevel=\"false\"", false},
                        {" nested=\"true\"", false},
                        {" topLevel=\"true\" nested=\"false\"", true},
                        {" topLevel=\"yes\" nested=\"1\"", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attributes);
    XmlTypeTestParser parser(rows());
    // The union has a discriminator and no case at all, which is accepted; only a missing
    // discriminator is an error.
    ASSERT_NE(parser.parse(typesDocument(std::string("<union name=\"U\"") + c.attributes +
                                         "><discriminator type=\"long\"/></union>")
                               .c_str()),
              nullptr);
    EXPECT_EQ(DDS_XMLTypeCode_is_top_level(&unionObject(parser, "U")->parent) != 0, c.topLevel);
  }
}

TEST_F(XmlTypeUnionTest, HashSchemeNumbersMembersByName) {
  // Member a states no id and gets the hash of its name. Member b states 40, and that explicit id
  // takes precedence over the hash. The labels stay 1 and 2, as the id scheme has no effect on
  // them.
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<union name=\"U\" autoid=\"hash\"><discriminator type=\"long\"/>"
                                       "<case><caseDiscriminator value=\"1\"/><member name=\"a\" type=\"long\"/>"
                                       "</case><case><caseDiscriminator value=\"2\"/>"
                                       "<member name=\"b\" type=\"long\" id=\"40\"/></case></union>")
                             .c_str()),
            nullptr);
  const DDS_TypeCode *tc = parser.typeCode("U");
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(tc->_members[0]._id, static_cast<DDS_Long>(DDS_XMLTypeCode_hash_member_name("a")));
  EXPECT_EQ(tc->_members[1]._id, 40);
  EXPECT_EQ(labelsOf(tc, 0), (std::vector<DDS_Long>{1}));
  EXPECT_EQ(labelsOf(tc, 1), (std::vector<DDS_Long>{2}));
}

// Documents the element order check of the type definition refuses; read without it they fail
// the same way, and nothing is written into a union type code that does not exist or is replaced.
TEST_F(XmlTypeUnionTest, CasesAndMembersBeforeTheDiscriminatorAndASecondDiscriminatorFail) {
  struct Case {
    const char *body;
    const char *message;
  };
  const Case cases[] = {
      {"<union name=\"U\">\n<case><caseDiscriminator value=\"default\"/>\n"
       "<member name=\"a\" type=\"long\"/></case><discriminator type=\"long\"/></union>",
       "Parse error at line 3: the discriminator of a union comes before its cases"},
      {"<union name=\"U\">\n<case>\n<member name=\"a\" type=\"long\"/></case>"
       "<discriminator type=\"long\"/></union>",
       "Parse error at line 4: the discriminator of a union comes before its members"},
      {"<union name=\"U\"><discriminator type=\"long\"/>"
       "<case><caseDiscriminator value=\"1\"/><member name=\"a\" type=\"long\"/></case>\n"
       "<discriminator type=\"short\"/></union>",
       "Parse error at line 3: a union has only one discriminator"},
      // Checked at the union's end: no type code at all, and labels that no member took.
      {"<union name=\"U\">\n</union>", "Parse error at line 3: a union needs a discriminator"},
      {"<union name=\"U\"><discriminator type=\"long\"/>"
       "<case><caseDiscriminator value=\"1\"/><member name=\"a\" type=\"long\"/></case>\n"
       "<case><caseDiscriminator value=\"default\"/></case>\n</union>",
       "Parse error at line 4: a union case needs a member"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    expectTypeDocumentRefused(rows(), typesDocument(c.body), c.message, /*oneParseError=*/true);
  }
}

TEST_F(XmlTypeUnionTest, SavedUnionReadsBackEqual) {
  // The two unions together cover what has to survive a round trip: a name with characters that
  // need escaping, labels given as enumerators, a default, an array, a bounded string, a bounded
  // sequence, a 64-bit discriminator and a negative label.
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<enum name=\"Kind\"><enumerator name=\"ONE\"/><enumerator name=\"TWO\"/>"
                                       "</enum>"
                                       "<union name=\"U&amp;&quot;V\" extensibility=\"mutable\">"
                                       "<discriminator type=\"nonBasic\" nonBasicTypeName=\"Kind\"/>"
                                       "<case><caseDiscriminator value=\"ONE\"/><caseDiscriminator value=\"TWO\"/>"
                                       "<member name=\"a\" type=\"long\" arrayDimensions=\"2, 3\"/></case>"
                                       "<case><caseDiscriminator value=\"default\"/>"
                                       "<member name=\"s\" type=\"string\" stringMaxLength=\"8\"/></case>"
                                       "</union>"
                                       "<union name=\"L\"><discriminator type=\"int64\"/>"
                                       "<case><caseDiscriminator value=\"-5\"/>"
                                       "<member name=\"q\" type=\"double\" sequenceMaxLength=\"4\"/></case>"
                                       "</union>")
                             .c_str()),
            nullptr);
  SaveBuffer saved(1);
  // The enum has to be written along with the unions, because the reloaded document must define
  // Kind for the discriminator of the first union to resolve.
  DDS_XMLEnum_save(parser.lookup("Kind"), &saved.context);
  // In the tree the name is held unescaped, so the lookup uses the plain characters. The saved
  // text must carry the entities again, or it could not be parsed.
  DDS_XMLUnion_save(parser.lookup("U&\"V"), &saved.context);
  DDS_XMLUnion_save(parser.lookup("L"), &saved.context);
  const std::string text = saved.text();
  EXPECT_NE(text.find("    <union name=\"U&amp;&quot;V\" extensibility=\"mutable\">\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<caseDiscriminator value=\"default\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<caseDiscriminator value=\"-5\"/>"), std::string::npos) << text;
  // The end of the tag directly after the name shows that a union declared without extensibility
  // is written without that attribute.
  EXPECT_NE(text.find("    <union name=\"L\">\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    </union>\n"), std::string::npos) << text;
  XmlTypeTestParser reloaded(rows());
  // The save functions called above write single elements, so the root element has to be put
  // around them again.
  ASSERT_NE(reloaded.parse(("<types>\n" + text + "</types>\n").c_str()), nullptr) << text;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // Equality of the type codes is what counts. How the labels ONE and TWO were written is left
  // open, as long as they read back as the same values.
  EXPECT_TRUE(DDS_TypeCode_equal(reloaded.typeCode("U&\"V"), parser.typeCode("U&\"V"), &ex)) << text;
  EXPECT_TRUE(DDS_TypeCode_equal(reloaded.typeCode("L"), parser.typeCode("L"), &ex)) << text;
}

TEST_F(XmlTypeUnionTest, IncludedObjectsAndFailedContextsWriteNothing) {
  // Two separate reasons for writing nothing are tested on one object: the mark on the object and
  // the failed flag on the context. A union without cases is enough, since not even its start tag
  // may appear.
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<union name=\"U\"><discriminator type=\"long\"/></union>").c_str()), nullptr);
  DDS_XMLObject *object = parser.lookup("U");
  ASSERT_NE(object, nullptr);
  object->saveSuppressionMark = 1;
  SaveBuffer suppressed;
  DDS_XMLUnion_save(object, &suppressed.context);
  EXPECT_EQ(suppressed.text(), "");
  // The mark is cleared again so that the empty text below can come only from the failed context.
  object->saveSuppressionMark = 0;
  SaveBuffer failed;
  failed.context.failed = 1;
  DDS_XMLUnion_save(object, &failed.context);
  EXPECT_EQ(failed.text(), "");
}

}  // namespace

namespace {

// Every allocation of a document with a union (labels of several cases, a discriminator and a
// label defined later), an enum and a bitset with enough flags to grow its lists, failed in turn:
// each failure fails the parse cleanly, and a parse that still succeeds gives the same types.
TEST_F(XmlTypeUnionTest, EveryAllocationFailureFailsCleanly) {
  // Twelve flags, f0 to f11, which fit into the bit bound of 16 in the document below.
  std::string flags;
  for (int i = 0; i < 12; ++i) flags += "<flag name=\"f" + std::to_string(i) + "\"/>";
  // The first case of U ends with distinct labels: A is 0, LATER is 1 and C is 2. Kind and LATER
  // are defined after the union, so their resolution at the end of types is among the steps in
  // which an allocation can fail.
  const std::string text = typesDocument(
      "<union name=\"U\"><discriminator type=\"nonBasic\" nonBasicTypeName=\"Kind\"/>"
      "<case><caseDiscriminator value=\"A\"/><caseDiscriminator value=\"LATER\"/>"
      "<caseDiscriminator value=\"C\"/><member name=\"a\" type=\"long\"/></case>"
      "<case><caseDiscriminator value=\"default\"/><member name=\"s\" type=\"string\"/></case></union>"
      "<union name=\"V\"><discriminator type=\"long\"/><case><caseDiscriminator value=\"1\"/>"
      "<caseDiscriminator value=\"2\"/><member name=\"x\" type=\"short\"/></case></union>"
      "<const name=\"LATER\" type=\"long\" value=\"1\"/>"
      "<enum name=\"Kind\"><enumerator name=\"A\"/><enumerator name=\"B\"/><enumerator name=\"C\"/></enum>"
      "<bitset name=\"B\" bitBound=\"16\">" +
      flags + "</bitset>");
  // Parsed with no failure set. The types of the later rounds are compared with this tree, so it
  // has to live until the loop is done.
  XmlTypeTestParser reference(rows());
  ASSERT_NE(reference.parse(text.c_str()), nullptr);
  for (const char *name : {"U", "V", "Kind", "B"}) ASSERT_NE(reference.typeCode(name), nullptr) << name;
  ApiLogCapture log;
  int failures = 0;
  bool completed = false;
  // Each round lets the failure strike one allocation later. The loop ends with the first parse
  // that succeeds without having met a failure, for then the countdown has passed the last
  // allocation of the document. The bound of 20000 only keeps the loop finite should that never
  // happen.
  for (int64_t countdown = 0; countdown < 20000 && !completed; ++countdown) {
    // The parser is built before the countdown is set, so failures strike the parse and not the
    // registration of the classes.
    XmlTypeTestParser parser(rows());
    ASSERT_TRUE(parser.ok());
    log.clear();
    // Taken with the parser already built. Each round can then be checked for leaks by itself, and
    // the message names the countdown at fault, which the check in TearDown could not do.
    const int64_t before = xmlTypeHeapBlocksInUse();
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_XMLObject *root = parser.parse(text.c_str());
    // A value of -1 means that the countdown ran out and an allocation was failed. It must be read
    // before the next line, which writes -1 itself and would make every round look injected.
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    // Switched off before the lookups and comparisons, so that a countdown still running cannot
    // fail an allocation there.
    QEXOsapiHeap_setFailureCountdown(-1);
    // A parse may succeed although an allocation failed, but then its types must equal the
    // reference; nothing may be silently missing.
    if (root != nullptr) {
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      for (const char *name : {"U", "V", "Kind", "B"}) {
        EXPECT_TRUE(DDS_TypeCode_equal(parser.typeCode(name), reference.typeCode(name), &ex))
            << name << " at countdown " << countdown;
      }
      DDS_XMLBitset *bitset = reinterpret_cast<DDS_XMLBitset *>(parser.lookup("B"));
      ASSERT_NE(bitset, nullptr);
      // The flag names are a list of their own on the bitset object, so their number is checked in
      // addition to the type code. A name lost while the list grew would show here.
      EXPECT_EQ(DDS_StringSeq_get_length(&bitset->flagNames), 12) << "countdown " << countdown;
      // A success in spite of an injected failure does not end the loop, since later allocations
      // are still untested.
      completed = !injected;
    } else {
      ++failures;
      // A failed parse with no injected failure would mean that the document was refused for some
      // other reason.
      EXPECT_TRUE(injected) << "only an injected failure fails the parse, countdown " << countdown;
    }
    // After a failed parse there is no root and this does nothing, so the check below then covers
    // what the parse itself left behind. After a success it covers the release of the tree.
    parser.freeTree();
    EXPECT_EQ(xmlTypeHeapBlocksInUse(), before) << "countdown " << countdown;
  }
  EXPECT_TRUE(completed);
  // Guards against an injection that has no effect: the first round would then complete at once
  // with no failures and the loop would have tested nothing.
  EXPECT_GT(failures, 20);
}

}  // namespace

namespace {

// A type that names a union whose discriminator and labels still wait on later definitions takes
// the finished union at the end of types, not the provisional one.
TEST_F(XmlTypeUnionTest, UsersOfAWaitingUnionGetTheFinishedOne) {
  // The struct and the typedef name U while both its discriminator K and its label L are still
  // unknown. The end of types must therefore complete U before its users take its type.
  XmlTypeTestParser parser(rows());
  ASSERT_NE(parser.parse(typesDocument("<union name=\"U\"><discriminator type=\"nonBasic\" nonBasicTypeName=\"K\"/>"
                                       "<case><caseDiscriminator value=\"L\"/><member name=\"a\" type=\"long\"/>"
                                       "</case></union>"
                                       "<struct name=\"S\"><member name=\"u\" type=\"nonBasic\" nonBasicTypeName=\"U\"/>"
                                       "</struct>"
                                       "<typedef name=\"UAlias\" type=\"nonBasic\" nonBasicTypeName=\"U\"/>"
                                       "<const name=\"L\" type=\"long\" value=\"7\"/>"
                                       "<enum name=\"K\"><enumerator name=\"A\"/></enum>")
                             .c_str()),
            nullptr);
  const DDS_TypeCode *u = parser.typeCode("U");
  ASSERT_NE(u, nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // U itself is checked first, with its label 7 from L and its discriminator an enum, because the
  // two comparisons below only show that the others agree with it.
  EXPECT_EQ(labelsOf(u, 0), (std::vector<DDS_Long>{7}));
  EXPECT_EQ(DDS_TypeCode_kind(DDS_TypeCode_discriminator_type(u, &ex), &ex), DDS_TK_ENUM);
  // Member 0 of S is the field of type U, and the content type of UAlias is what the typedef
  // stands for. Had either kept the provisional union, its label or discriminator would differ
  // from the finished one.
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_member_type(parser.typeCode("S"), 0, &ex), u, &ex));
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_content_type(parser.typeCode("UAlias"), &ex), u, &ex));
}

}  // namespace
