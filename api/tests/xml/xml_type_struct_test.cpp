// The struct, valuetype and sparse_valuetype elements: the type codes they build, their
// attributes (topLevel and nested, autoid, base types, type modifiers, extensibility), the base
// checks, their failures, and their saves read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/tests/xml/xml_type_struct_fixture.h"
#include "api/typecode/typecode_factory.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::OwnedTypeCode;
using korvane::test::typeCodesEqual;

// Parses small type documents and checks the type codes, ids, log messages and saved text that
// come out. In most tests parseTypes wraps a body in a types element, and typeCode and typeObject
// then look up the results by name. Tests driven by a table free the tree after a row that may
// have parsed, because the rows reuse the same names. The fixture compares heap blocks before and
// after each of its tests, so whatever a test creates must be released by the end of its body. The
// last tests call the class functions directly, with null arguments or records made by hand.
class XmlTypeStructTest : public korvane::test::XmlTypeStructFixture {};

// The index counts the type's own members from 0 and leaves out those of a base. The exception
// code is dropped, so a failed call shows up only as a wrong id in the caller's check.
DDS_Long memberId(const DDS_TypeCode *tc, DDS_UnsignedLong index) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  return DDS_TypeCode_member_id(tc, index, &ex);
}

// Drops the exception code as memberId does; callers compare the returned kind.
DDS_TCKind kindOf(const DDS_TypeCode *tc) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  return DDS_TypeCode_kind(tc, &ex);
}

// The same struct is built twice, once from XML and once through the factory, and the two type
// codes must be equal. The members cover three flag cases: key, neither key nor optional, and
// optional.
TEST_F(XmlTypeStructTest, StructGivesTheTypeCodeTheFactoryBuilds) {
  ASSERT_NE(parseTypes("<struct name=\"S\" extensibility=\"final\">"
                       "<member name=\"id\" type=\"long\" key=\"true\"/>"
                       "<member name=\"label\" type=\"string\" stringMaxLength=\"16\"/>"
                       "<member name=\"extra\" type=\"double\" optional=\"true\"/>"
                       "</struct>"),
            nullptr);
  DDS_TypeCodeFactory *f = factory();
  // Both holders delete their type codes when the test body ends, before the fixture counts heap
  // blocks.
  OwnedTypeCode expected(DDS_TypeCodeFactory_create_struct_tc_ex(f, "S", DDS_FINAL_EXTENSIBILITY, nullptr, nullptr));
  OwnedTypeCode label(DDS_TypeCodeFactory_create_string_tc(f, 16, nullptr));
  // The calls must return 0, 1 and 2 in turn. The flags mirror the XML: key="true" is the key
  // flag, a member with neither attribute is required, and optional="true" is no flag at all.
  ASSERT_EQ(DDS_TypeCode_add_member_w_flagsI(expected.typeCode, "id", 0, &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY,
                                             DDS_VISIBILITY_PUBLIC, 0, -1, nullptr),
            0);
  ASSERT_EQ(DDS_TypeCode_add_member_w_flagsI(expected.typeCode, "label", 1, label.typeCode, DDS_MEMBER_FLAG_REQUIRED,
                                             DDS_VISIBILITY_PUBLIC, 0, -1, nullptr),
            1);
  ASSERT_EQ(DDS_TypeCode_add_member_w_flagsI(expected.typeCode, "extra", 2, &DDS_g_tc_double, 0,
                                             DDS_VISIBILITY_PUBLIC, 0, -1, nullptr),
            2);
  EXPECT_TRUE(typeCodesEqual(typeCode("S"), expected.typeCode));
  // Three members without an id attribute are numbered 0, 1 and 2, so 2 is the last id.
  EXPECT_EQ(typeObject("S")->lastMemberId, 2);
}

// Follows a chain of three types in which each one continues the member ids of its base.
TEST_F(XmlTypeStructTest, StructWithBaseTypeIsAValueTypeNumberedAfterItsBase) {
  // No type is called "nothing", yet the document is accepted: with baseClass present, the
  // baseType attribute is not resolved.
  ASSERT_NE(parseTypes("<struct name=\"B\"><member name=\"a\" type=\"long\"/><member name=\"b\" type=\"long\"/>"
                       "</struct>"
                       "<struct name=\"D\" baseType=\"B\"><member name=\"c\" type=\"short\"/></struct>"
                       "<valuetype name=\"V\" baseClass=\"D\" baseType=\"nothing\">"
                       "<member name=\"d\" type=\"octet\"/></valuetype>"),
            nullptr);
  const DDS_TypeCode *b = typeCode("B");
  const DDS_TypeCode *d = typeCode("D");
  const DDS_TypeCode *v = typeCode("V");
  ASSERT_NE(d, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(kindOf(b), DDS_TK_STRUCT);
  // A base turns a struct element into a value type; without one, as for B, the kind stays struct.
  EXPECT_EQ(kindOf(d), DDS_TK_VALUE);
  EXPECT_EQ(kindOf(v), DDS_TK_VALUE);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_TRUE(typeCodesEqual(DDS_TypeCode_concrete_base_type(d, &ex), b));
  // baseClass wins over baseType.
  EXPECT_TRUE(typeCodesEqual(DDS_TypeCode_concrete_base_type(v, &ex), d));
  // B uses ids 0 and 1, so the first own member of D gets 2 and that of V gets 3. Index 0 is the
  // first own member in both calls.
  EXPECT_EQ(memberId(d, 0), 2);
  EXPECT_EQ(memberId(v, 0), 3);
  EXPECT_EQ(typeObject("V")->lastMemberId, 3);
}

// A struct is top level unless topLevel is false or nested is true, so with both set to 1 nested
// wins. The value types go by nested alone: topLevel="false" on a valuetype changes nothing. The
// rows also cover several boolean spellings, such as yes, no, 1 and DDS_BOOLEAN_TRUE.
TEST_F(XmlTypeStructTest, TopLevelFollowsTopLevelAndNested) {
  struct Case {
    const char *element;
    bool topLevel;
  };
  const Case cases[] = {
      {"<struct name=\"X\"/>", true},
      {"<struct name=\"X\" topLevel=\"false\"/>", false},
      {"<struct name=\"X\" nested=\"true\"/>", false},
      {"<struct name=\"X\" topLevel=\"DDS_BOOLEAN_TRUE\" nested=\"no\"/>", true},
      {"<struct name=\"X\" topLevel=\"1\" nested=\"1\"/>", false},
      {"<valuetype name=\"X\"/>", true},
      {"<valuetype name=\"X\" topLevel=\"false\"/>", true},
      {"<valuetype name=\"X\" nested=\"yes\"/>", false},
      {"<sparse_valuetype name=\"X\" nested=\"true\"/>", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    ASSERT_NE(parseTypes(c.element), nullptr);
    // The comparison with 0 turns the C result into a bool, so a nonzero value other than 1 would
    // still match true.
    EXPECT_EQ(DDS_XMLTypeCode_is_top_level(typeObject("X")) != 0, c.topLevel);
    parser_->freeTree();
  }
}

// Without autoid the ids are sequential. The value is matched without regard to case, as HASH and
// Sequential show, and an explicit id overrides the hash: in the last row b gets 5 while a keeps
// its hash.
TEST_F(XmlTypeStructTest, AutoidSelectsTheMemberIdScheme) {
  // The expected ids come from the library's own hash function, so this test checks which scheme
  // is chosen, not the hash values. The cast gives them the signed type of a member id.
  const DDS_Long hashA = static_cast<DDS_Long>(DDS_XMLTypeCode_hash_member_name("a"));
  const DDS_Long hashB = static_cast<DDS_Long>(DDS_XMLTypeCode_hash_member_name("b"));
  struct Case {
    const char *element;
    DDS_Long first;
    DDS_Long second;
  };
  const Case cases[] = {
      {"<struct name=\"X\"><member name=\"a\" type=\"long\"/><member name=\"b\" type=\"long\"/></struct>", 0, 1},
      {"<struct name=\"X\" autoid=\"HASH\"><member name=\"a\" type=\"long\"/><member name=\"b\" type=\"long\"/>"
       "</struct>",
       hashA, hashB},
      {"<struct name=\"X\" autoid=\"Sequential\"><member name=\"a\" type=\"long\"/>"
       "<member name=\"b\" type=\"long\"/></struct>",
       0, 1},
      {"<valuetype name=\"X\" autoid=\"hash\"><member name=\"a\" type=\"long\"/>"
       "<member name=\"b\" type=\"long\" id=\"5\"/></valuetype>",
       hashA, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    ASSERT_NE(parseTypes(c.element), nullptr);
    EXPECT_EQ(memberId(typeCode("X"), 0), c.first);
    EXPECT_EQ(memberId(typeCode("X"), 1), c.second);
    parser_->freeTree();
  }
}

// Covers bad attribute values and incomplete members. Unlike autoid, extensibility and
// typeModifier are case sensitive, so "Final" and "Custom" are refused. The member rows lack a
// type, a name and, for a sparse value type, an id.
TEST_F(XmlTypeStructTest, RefusedAttributesFailTheDocumentWithTheirMessage) {
  struct Case {
    const char *element;
    const char *message;
  };
  const Case cases[] = {
      {"<struct name=\"X\" autoid=\"random\"/>", "Parse error: expected values: 'sequential' or 'hash'"},
      {"<valuetype name=\"X\" autoid=\"random\"/>", "Parse error: expected values: 'sequential' or 'hash'"},
      {"<struct name=\"X\" topLevel=\"maybe\"/>", "Parse error at line 1: boolean expected"},
      {"<struct name=\"X\" nested=\"2\"/>", "Parse error at line 1: boolean expected"},
      {"<valuetype name=\"X\" nested=\"often\"/>", "Parse error at line 1: boolean expected"},
      {"<struct name=\"X\" extensibility=\"Final\"/>",
       "extensibility value not valid (expected 'final', 'extensible', 'appendable', or 'mutable')"},
      {"<valuetype name=\"X\" typeModifier=\"Custom\"/>",
       "Parse error at line 1: typeModifier value not valid (expected 'custom', 'abstract', 'truncatable' or "
       "'none')"},
      {"<sparse_valuetype name=\"X\" typeModifier=\"final\"/>", "typeModifier value not valid"},
      {"<struct name=\"X\"><member name=\"m\"/></struct>", "error processing struct member"},
      {"<valuetype name=\"X\"><member type=\"long\"/></valuetype>", "error processing valuetype member"},
      {"<sparse_valuetype name=\"X\"><member name=\"m\" type=\"long\"/></sparse_valuetype>",
       "error processing valuetype member"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    // A new capture for each row keeps the messages of earlier rows out of the count.
    ApiLogCapture log;
    EXPECT_EQ(parseTypes(c.element), nullptr);
    // The message must appear exactly once, so a failure reported again on its way up the parse
    // would fail the row.
    EXPECT_EQ(log.count(c.message), 1);
  }
  // The scheme's own message carries no line number.
  ApiLogCapture log;
  // Parses the row's document again with a capture of its own. The count of 0 for the form with a
  // line number and 1 for the form without it tell the two apart.
  EXPECT_EQ(parseTypes("<struct name=\"X\" autoid=\"random\"/>"), nullptr);
  EXPECT_EQ(log.count("Parse error at line 1: expected values"), 0);
  EXPECT_EQ(log.count("Parse error: expected values"), 1);
}

// Runs the same modifiers through both value type tags. The empty attribute shows that the default
// is none.
TEST_F(XmlTypeStructTest, TypeModifiersAreReadExactly) {
  struct Case {
    const char *attribute;
    DDS_ValueModifier modifier;
  };
  const Case cases[] = {
      {"", DDS_VALUE_MODIFIER_NONE},
      {" typeModifier=\"none\"", DDS_VALUE_MODIFIER_NONE},
      {" typeModifier=\"custom\"", DDS_VALUE_MODIFIER_CUSTOM},
      {" typeModifier=\"abstract\"", DDS_VALUE_MODIFIER_ABSTRACT},
      {" typeModifier=\"truncatable\"", DDS_VALUE_MODIFIER_TRUNCATABLE},
  };
  for (const char *tag : {"valuetype", "sparse_valuetype"}) {
    for (const Case &c : cases) {
      // The attribute texts in the table begin with a space, so they can be appended straight
      // after the name, and the empty one leaves a valid element.
      const std::string element = std::string("<") + tag + " name=\"X\"" + c.attribute + "/>";
      SCOPED_TRACE(element);
      ASSERT_NE(parseTypes(element), nullptr);
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      EXPECT_EQ(DDS_TypeCode_type_modifier(typeCode("X"), &ex), c.modifier);
      // The kind follows the tag and not the modifier.
      EXPECT_EQ(kindOf(typeCode("X")), std::string(tag) == "valuetype" ? DDS_TK_VALUE : DDS_TK_SPARSE);
      parser_->freeTree();
    }
  }
}

// The base checks, both when the base is defined before the value type and when it comes later
// (then the enclosing types element applies them at its end).
TEST_F(XmlTypeStructTest, BaseTypesAreChecked) {
  struct Case {
    const char *base;
    const char *derived;
    const char *message;  // null: accepted
  };
  // A valuetype takes a struct or a valuetype as its base, while a sparse_valuetype takes only its
  // own kind. A struct is held to a looser rule, under which even a typedef is accepted if it
  // stands for a struct.
  const Case cases[] = {
      {"<struct name=\"B\"><member name=\"a\" type=\"long\"/></struct>",
       "<valuetype name=\"X\" baseClass=\"B\"><member name=\"x\" type=\"long\"/></valuetype>", nullptr},
      {"<valuetype name=\"B\"><member name=\"a\" type=\"long\"/></valuetype>",
       "<valuetype name=\"X\" baseClass=\"B\"><member name=\"x\" type=\"long\"/></valuetype>", nullptr},
      {"<sparse_valuetype name=\"B\"><member name=\"a\" type=\"long\" id=\"7\"/></sparse_valuetype>",
       "<sparse_valuetype name=\"X\" baseClass=\"B\"><member name=\"x\" type=\"long\" id=\"8\"/>"
       "</sparse_valuetype>",
       nullptr},
      {"<typedef name=\"B\" type=\"long\"/>", "<valuetype name=\"X\" baseClass=\"B\"/>",
       "base type 'typedef' is not a valuetype"},
      {"<enum name=\"B\"><enumerator name=\"E1\"/></enum>", "<valuetype name=\"X\" baseClass=\"B\"/>",
       "base type 'enum' is not a valuetype"},
      {"<sparse_valuetype name=\"B\"/>", "<valuetype name=\"X\" baseType=\"B\"/>",
       "base type 'sparse_valuetype' is not a valuetype"},
      {"<valuetype name=\"B\"/>", "<sparse_valuetype name=\"X\" baseClass=\"B\"/>",
       "base type 'valuetype' is not a sparse_valuetype"},
      {"<struct name=\"B\"/>", "<sparse_valuetype name=\"X\" baseClass=\"B\"/>",
       "base type 'struct' is not a sparse_valuetype"},
      // A struct with a base is not held to the value-type rule, but the name must denote a type.
      {"<const name=\"B\" type=\"long\" value=\"3\"/>", "<struct name=\"X\" baseType=\"B\"/>",
       "base type 'const' is not a type"},
      {"<module name=\"B\"><struct name=\"In\"/></module>", "<struct name=\"X\" baseType=\"B\"/>",
       "base type 'module' is not a type"},
      // Nor can it derive from a type without member ids, whether the base comes first or later.
      {"<enum name=\"B\"><enumerator name=\"A\"/></enum>", "<struct name=\"X\" baseType=\"B\"/>",
       "base type 'enum' is not a struct, union, valuetype or sparse_valuetype"},
      {"<typedef name=\"B\" type=\"long\"/>", "<struct name=\"X\" baseType=\"B\"/>",
       "base type 'typedef' is not a struct, union, valuetype or sparse_valuetype"},
      {"<struct name=\"S\"><member name=\"a\" type=\"long\"/></struct><typedef name=\"B\" type=\"nonBasic\" "
       "nonBasicTypeName=\"S\"/>",
       "<struct name=\"X\" baseType=\"B\"><member name=\"x\" type=\"long\"/></struct>", nullptr},
  };
  for (const Case &c : cases) {
    // Each pair is tried in both orders, so a base found at once and one filled in later must give
    // the same verdict and the same message.
    for (bool baseFirst : {true, false}) {
      // The newline puts the two definitions on separate lines, which lets the line number in a
      // message show which element it points at.
      const std::string body = baseFirst ? std::string(c.base) + "\n" + c.derived : std::string(c.derived) + "\n" + c.base;
      SCOPED_TRACE(body);
      ApiLogCapture log;
      DDS_XMLObject *root = parseTypes(body);
      if (c.message == nullptr) {
        EXPECT_NE(root, nullptr) << ::testing::PrintToString(log.all());
        if (root != nullptr) {
          DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
          // The recorded base must equal the type named in the document. For the last row that is
          // the typedef B and not the struct S behind it.
          EXPECT_TRUE(typeCodesEqual(DDS_TypeCode_concrete_base_type(typeCode("X"), &ex), typeCode("B")));
          EXPECT_FALSE(DDS_XMLTypeCode_has_unresolved_symbols(typeObject("X")));
        }
      } else {
        EXPECT_EQ(root, nullptr);
        // The line of the reference: the first line when the derived type comes first.
        const std::string line = baseFirst ? "2" : "1";
        EXPECT_EQ(log.count("Parse error at line " + line + ": " + c.message), 1) << ::testing::PrintToString(log.all());
      }
      // Also runs after a refused document, when parseTypes returned null.
      parser_->freeTree();
    }
  }
}

// V is read before its base, so its ids cannot be final until B is known.
TEST_F(XmlTypeStructTest, ABaseDefinedLaterIsFilledInAndTheMembersRenumbered) {
  ASSERT_NE(parseTypes("<valuetype name=\"V\" baseClass=\"B\">"
                       "<member name=\"x\" type=\"long\"/>"
                       "<member name=\"y\" type=\"long\" id=\"20\"/>"
                       "<member name=\"z\" type=\"long\"/>"
                       "</valuetype>"
                       "<valuetype name=\"B\"><member name=\"a\" type=\"long\"/><member name=\"b\" type=\"long\"/>"
                       "<member name=\"c\" type=\"long\"/></valuetype>"),
            nullptr);
  const DDS_TypeCode *v = typeCode("V");
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_TRUE(typeCodesEqual(DDS_TypeCode_concrete_base_type(v, &ex), typeCode("B")));
  EXPECT_FALSE(DDS_XMLTypeCode_has_unresolved_symbols(typeObject("V")));
  // B takes ids 0, 1 and 2, so x moves to 3. The explicit 20 of y is left alone, and z continues
  // from it with 21 and not with 4.
  EXPECT_EQ(memberId(v, 0), 3);
  EXPECT_EQ(memberId(v, 1), 20);
  EXPECT_EQ(memberId(v, 2), 21);
}

// Bases that wait on each other (or on the type itself) end the types element without a failure
// and keep the placeholder.
TEST_F(XmlTypeStructTest, CyclicAndUnusableBasesEndCleanly) {
  struct Case {
    const char *body;
    bool accepted;
  };
  // The first row is a type that names itself as its base, the second a pair that name each other.
  // In neither can any base be completed first, so resolving must stop once it makes no progress.
  const Case cases[] = {
      {"<valuetype name=\"V\" baseClass=\"V\"><member name=\"a\" type=\"long\"/></valuetype>", true},
      {"<valuetype name=\"V1\" baseClass=\"V2\"/><valuetype name=\"V2\" baseClass=\"V1\"/>", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    ApiLogCapture log;
    DDS_XMLObject *root = parseTypes(c.body);
    // A cycle still returns a root, unlike a base whose name is not defined anywhere, which
    // refuses the document.
    EXPECT_EQ(root != nullptr, c.accepted) << ::testing::PrintToString(log.all());
    parser_->freeTree();
  }
}

TEST_F(XmlTypeStructTest, ABaseNeverDefinedIsReportedAtTheReference) {
  ApiLogCapture log;
  EXPECT_EQ(parseTypes("<struct name=\"A\"/>\n<valuetype name=\"V\" baseClass=\"Missing\"/>"), nullptr);
  EXPECT_EQ(log.count("Parse error at line 2: type 'Missing' not found"), 1);
}

// Repeating a name is not an error, and the document parses. If the second element added to the
// first type, the counts would be 2 instead of 1.
TEST_F(XmlTypeStructTest, ASecondDefinitionOfOneNameAddsNoMembers) {
  ASSERT_NE(parseTypes("<struct name=\"S\"><member name=\"a\" type=\"long\"/></struct>"
                       "<struct name=\"S\"><member name=\"b\" type=\"long\"/></struct>"
                       "<valuetype name=\"V\"><member name=\"a\" type=\"long\"/></valuetype>"
                       "<valuetype name=\"V\"><member name=\"b\" type=\"long\"/></valuetype>"),
            nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_EQ(DDS_TypeCode_member_count(typeCode("S"), &ex), 1u);
  EXPECT_EQ(DDS_TypeCode_member_count(typeCode("V"), &ex), 1u);
}

// Compares the saved text character by character, so indentation and line ends count too: four
// spaces per level, and a closing tag on its own line even for an empty type.
TEST_F(XmlTypeStructTest, SavesWriteTheOpeningLineAndTheMembers) {
  struct Case {
    const char *element;
    const char *saved;
  };
  // The appendable row comes back without its extensibility attribute, while final and mutable are
  // written. The valuetype row loses typeModifier and nested, which the save leaves out. In the
  // last row the ampersand and the quote must be escaped again.
  const Case cases[] = {
      {"<struct name=\"S\"><member name=\"a\" type=\"long\"/></struct>",
       "<types>\n    <struct name=\"S\">\n        <member name=\"a\" type=\"long\"/>\n    </struct>\n</types>\n"},
      {"<struct name=\"S\" extensibility=\"appendable\"/>",
       "<types>\n    <struct name=\"S\">\n    </struct>\n</types>\n"},
      {"<struct name=\"S\" extensibility=\"final\"/>",
       "<types>\n    <struct name=\"S\" extensibility=\"final\">\n    </struct>\n</types>\n"},
      {"<valuetype name=\"V\" extensibility=\"mutable\" typeModifier=\"custom\" nested=\"true\"/>",
       "<types>\n    <valuetype name=\"V\" extensibility=\"mutable\">\n    </valuetype>\n</types>\n"},
      {"<struct name=\"B\"/><struct name=\"D\" baseType=\"B\" extensibility=\"final\"/>",
       "<types>\n    <struct name=\"B\">\n    </struct>\n"
       "    <struct name=\"D\" baseType=\"B\" extensibility=\"final\">\n    </struct>\n</types>\n"},
      {"<struct name=\"A&amp;&quot;B\"/>", "<types>\n    <struct name=\"A&amp;&quot;B\">\n    </struct>\n</types>\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    ASSERT_NE(parseTypes(c.element), nullptr);
    EXPECT_EQ(saveTree(), c.saved);
    parser_->freeTree();
  }
}

// Each kind of type written back and read again gives equal type codes: value types under their
// own tags and with their bases, names holding an ampersand and a quote escaped.
TEST_F(XmlTypeStructTest, SavedTypesReadBackEqual) {
  const char *const documents[] = {
      "<struct name=\"S\" extensibility=\"mutable\"><member name=\"k\" type=\"long\" key=\"true\"/>"
      "<member name=\"s\" type=\"string\" stringMaxLength=\"8\"/></struct>",
      "<valuetype name=\"B\"><member name=\"a\" type=\"long\"/></valuetype>"
      "<valuetype name=\"V\" baseClass=\"B\" extensibility=\"final\"><member name=\"b\" type=\"short\"/>"
      "</valuetype>",
      "<sparse_valuetype name=\"SB\"><member name=\"a\" type=\"long\" id=\"10\"/></sparse_valuetype>"
      "<sparse_valuetype name=\"SV\" baseClass=\"SB\"><member name=\"b\" type=\"short\" id=\"11\"/>"
      "<member name=\"c\" type=\"long\" id=\"40\"/></sparse_valuetype>",
      "<struct name=\"B\"><member name=\"a\" type=\"long\"/></struct>"
      "<struct name=\"D\" baseType=\"B\"><member name=\"b\" type=\"long\"/></struct>",
      "<struct name=\"N&amp;&quot;x\"><member name=\"m\" type=\"long\"/></struct>",
  };
  // Runs parallel to documents: row i names the types to compare in document i, with null filling
  // an unused place. The names are given as they read after parsing, so the last one holds a bare
  // ampersand and quote.
  const char *const names[][2] = {{"S", nullptr}, {"B", "V"}, {"SB", "SV"}, {"B", "D"}, {"N&\"x", nullptr}};
  for (size_t i = 0; i < sizeof(documents) / sizeof(documents[0]); ++i) {
    SCOPED_TRACE(documents[i]);
    ASSERT_NE(parseTypes(documents[i]), nullptr);
    // OwnedTypeCode can be neither copied nor moved, so the vector holds it through unique_ptr.
    // The clones are deleted at the end of each pass, before the fixture's heap check.
    std::vector<std::unique_ptr<OwnedTypeCode>> before;
    for (const char *name : names[i]) {
      if (name == nullptr) continue;
      // Cloned before the saved text is parsed, so that the comparison does not depend on the
      // first tree.
      before.push_back(std::make_unique<OwnedTypeCode>(DDS_TypeCodeFactory_clone_tc(factory(), typeCode(name), nullptr)));
    }
    const std::string saved = saveTree();
    // Goes to the parser directly because the saved text already has its types element; parseTypes
    // would wrap it in a second one.
    ASSERT_NE(parser_->parse(saved.c_str()), nullptr) << saved;
    // Counts only the names that are not null, which keeps it in step with before, where null
    // names were skipped too.
    size_t n = 0;
    for (const char *name : names[i]) {
      if (name == nullptr) continue;
      SCOPED_TRACE(name);
      EXPECT_TRUE(typeCodesEqual(typeCode(name), before[n]->typeCode)) << saved;
      EXPECT_EQ(kindOf(typeCode(name)), kindOf(before[n]->typeCode));
      ++n;
    }
    parser_->freeTree();
  }
}

// Every allocation of a document's parse made to fail in turn: each step fails the parse and leaves
// nothing behind (the fixture counts the heap blocks at the end).
TEST_F(XmlTypeStructTest, EveryAllocationFailureFailsCleanly) {
  // The body mixes the paths that allocate: a base defined later (V on B) and one already defined
  // (D on B), a bounded string, an array, a sparse member, and a typedef of a type that is still
  // waiting for its base.
  const std::string body =
      "<module name=\"M\" autoid=\"hash\"><valuetype name=\"V\" baseClass=\"B\">"
      "<member name=\"a\" type=\"string\" stringMaxLength=\"5\"/></valuetype>"
      "<struct name=\"B\"><member name=\"k\" type=\"long\" key=\"true\" arrayDimensions=\"2,3\"/></struct>"
      "<struct name=\"D\" baseType=\"B\"/>"
      "<sparse_valuetype name=\"P\"><member name=\"s\" type=\"long\" id=\"3\"/></sparse_valuetype>"
      "<typedef name=\"T\" type=\"nonBasic\" nonBasicTypeName=\"V\" sequenceMaxLength=\"4\"/></module>";
  // Collects the messages of the failing parses; none of them is checked.
  ApiLogCapture quiet;
  int64_t step = 0;
  // Each pass lets the parse get one allocation further before one fails. The loop ends at the
  // first pass in which the parse succeeds.
  for (;; ++step) {
    SCOPED_TRACE(step);
    // Taken anew in each pass, so a leftover block is reported under the step that caused it.
    const int64_t before = korvane::test::xmlTypeHeapBlocksInUse();
    QEXOsapiHeap_setFailureCountdown(step);
    DDS_XMLObject *root = parseTypes(body);
    // The countdown has to be read before the next line resets it. Reading -1 together with a null
    // root means that the planned failure happened and that the parse reported it.
    const bool failureUsed = QEXOsapiHeap_getFailureCountdown() == -1 && root == nullptr;
    // Switches the failure off, so that the lookup and the freeing below run with normal
    // allocation.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (root != nullptr) {
      // The typedef T is the last element of the module, so finding it shows that the body was
      // read to its end.
      EXPECT_NE(typeCode("M::T"), nullptr);
      parser_->freeTree();
      EXPECT_EQ(korvane::test::xmlTypeHeapBlocksInUse(), before);
      break;
    }
    EXPECT_TRUE(failureUsed);
    EXPECT_EQ(korvane::test::xmlTypeHeapBlocksInUse(), before);
    // Keeps the loop from running forever should the parse never succeed.
    ASSERT_LT(step, 100000);
  }
  // Shows that failures really took place: a parse that got through in the first passes would
  // otherwise pass the test unnoticed.
  EXPECT_GT(step, 10);
}

// Sets the mark on the objects by hand instead of including a file, and calls the save functions
// directly.
TEST_F(XmlTypeStructTest, IncludedObjectsAreNotSaved) {
  ASSERT_NE(parseTypes("<struct name=\"S\"/><valuetype name=\"V\"/>"), nullptr);
  korvane::test::SaveBuffer out;
  DDS_XMLObject *s = parser_->lookup("S");
  DDS_XMLObject *v = parser_->lookup("V");
  s->saveSuppressionMark = 1;
  v->saveSuppressionMark = 1;
  DDS_XMLStruct_save(s, &out.context);
  DDS_XMLValueType_save(v, &out.context);
  EXPECT_EQ(out.text(), "");
  // With the mark cleared, the failed flag of the context is the only thing left that can hold
  // back the output of S.
  s->saveSuppressionMark = 0;
  out.context.failed = 1;
  DDS_XMLStruct_save(s, &out.context);
  EXPECT_EQ(out.text(), "");
}

// Calls the entry points with null and counts the precondition messages by their text.
TEST_F(XmlTypeStructTest, NullArgumentsAreRefused) {
  ApiLogCapture log;
  // A valid attribute list and context are passed, so the refusal can come only from the null
  // class and parent.
  const char *attr[] = {"name", "X", nullptr};
  DDS_XMLContext context{};
  EXPECT_EQ(DDS_XMLStruct_new(nullptr, nullptr, attr, &context), nullptr);
  EXPECT_EQ(DDS_XMLValueType_new(nullptr, nullptr, attr, &context), nullptr);
  EXPECT_FALSE(DDS_XMLStruct_initialize(nullptr, nullptr, nullptr, attr, &context));
  EXPECT_FALSE(DDS_XMLValueType_initialize(nullptr, nullptr, nullptr, attr, &context));
  DDS_XMLStruct_delete(nullptr);
  DDS_XMLValueType_delete(nullptr);
  DDS_XMLStruct_save(nullptr, nullptr);
  DDS_XMLValueType_save(nullptr, nullptr);
  EXPECT_FALSE(DDS_XMLTypeCode_validateBaseTypeSymbol(nullptr));
  EXPECT_EQ(log.count("!precondition: extensionClass == ((void *)0) || parentObject == ((void *)0) || "
                      "context == ((void *)0) || attr == ((void *)0)"),
            2);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0) || extensionClass == ((void *)0)"), 2);
  // This text also begins the two messages with extensionClass and the two with dst counted beside
  // it. Those make 4, and the other 2 carry only the check of self.
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 4 + 2);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0) || dst == ((void *)0)"), 2);
}

TEST(XmlTypeStructBaseCheck, LongTagsAreLeftOutOfTheMessage) {
  // The check reads only the tags of the two objects; records made by hand stand for them.
  QEXXMLExtensionClass *valueClass = DDS_XMLExtensionClass_new("valuetype", nullptr, 1, 0,
                                                               DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag,
                                                               DDS_XMLValueType_new, DDS_XMLValueType_delete, nullptr);
  // Far longer than any real tag, so the message has to do without the tag names. With short tags
  // it would read like "base type 'enum' is not a valuetype".
  const std::string longTag(600, 'e');
  QEXXMLExtensionClass *longClass = DDS_XMLExtensionClass_new(longTag.c_str(), nullptr, 1, 0,
                                                              DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag,
                                                              DDS_XMLValueType_new, DDS_XMLValueType_delete, nullptr);
  ASSERT_NE(valueClass, nullptr);
  ASSERT_NE(longClass, nullptr);
  // Zeroed records on the stack, given just an extension class each. They have no tree and must
  // not be passed to a delete function.
  DDS_XMLObject referrer{};
  DDS_XMLObject resolved{};
  referrer.extensionClass = valueClass;
  resolved.extensionClass = longClass;
  DDS_XMLSymbol symbol{};
  symbol.referrer = &referrer;
  symbol.resolved = &resolved;
  symbol.line = 9;
  {
    ApiLogCapture log;
    EXPECT_FALSE(DDS_XMLTypeCode_validateBaseTypeSymbol(&symbol));
    EXPECT_EQ(log.count("Parse error at line 9: base type is not a valuetype"), 1);
  }
  // With the same tag on both sides the check passes, which shows that the refusal above came from
  // the differing tags and not from the bare records.
  resolved.extensionClass = valueClass;
  EXPECT_TRUE(DDS_XMLTypeCode_validateBaseTypeSymbol(&symbol));
  // The two classes were created by this test, which has no fixture to release them.
  DDS_XMLExtensionClass_delete(valueClass);
  DDS_XMLExtensionClass_delete(longClass);
}

}  // namespace
