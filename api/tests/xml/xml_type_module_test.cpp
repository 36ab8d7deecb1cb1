// The module and typedef elements: scoped names, reopened modules, the member-id scheme a module
// passes on, alias type codes and their failures, and the saves of both read back.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/xml/xml_type_struct_fixture.h"
#include "api/typecode/typecode_factory.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::OwnedTypeCode;
using korvane::test::typeCodesEqual;

// These tests run on the shared struct fixture. They read type codes and objects by scoped name
// through typeCode() and typeObject(), and reach the parser itself through parser_.
class XmlTypeModuleTest : public korvane::test::XmlTypeStructFixture {};

// The index counts members from 0. The exception code is dropped, so a failed call shows up only
// as a mismatch in the caller's comparison.
DDS_Long memberId(const DDS_TypeCode *tc, DDS_UnsignedLong index) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  return DDS_TypeCode_member_id(tc, index, &ex);
}

// A null type code comes back as a null name, so a type that was not found fails in EXPECT_STREQ
// with a readable message instead of reaching DDS_TypeCode_name.
const char *nameOf(const DDS_TypeCode *tc) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  return tc == nullptr ? nullptr : DDS_TypeCode_name(tc, &ex);
}

TEST_F(XmlTypeModuleTest, TypesInModulesAreNamedByTheirScope) {
  // The order of the elements matters. V follows the closed inner module, so it must be N::V and
  // not N::M::V, and Top follows both modules, so it must carry no prefix.
  ASSERT_NE(parseTypes("<module name=\"N\"><module name=\"M\"><struct name=\"S\"/><typedef name=\"T\" "
                       "type=\"long\"/></module><valuetype name=\"V\"/></module><struct name=\"Top\"/>"),
            nullptr);
  EXPECT_STREQ(nameOf(typeCode("N::M::S")), "N::M::S");
  EXPECT_STREQ(nameOf(typeCode("N::M::T")), "N::M::T");
  EXPECT_STREQ(nameOf(typeCode("N::V")), "N::V");
  EXPECT_STREQ(nameOf(typeCode("Top")), "Top");
}

TEST_F(XmlTypeModuleTest, ModulesOfOneNameFormOneScope) {
  // B refers to A without a scope although A stands in the earlier M element, so the reference
  // resolves only if both elements feed one scope.
  ASSERT_NE(parseTypes("<module name=\"M\"><struct name=\"A\"/></module>"
                       "<module name=\"M\"><struct name=\"B\"><member name=\"a\" type=\"nonBasic\" "
                       "nonBasicTypeName=\"A\"/></struct></module>"),
            nullptr);
  DDS_XMLObject *m = parser_->lookup("M");
  ASSERT_NE(m, nullptr);
  // A and B both hang under the one M, which gives 2 children here, and the second element adds no
  // sibling, which leaves the root with 1.
  EXPECT_EQ(DDS_XMLObject_get_child_count(m), 2);
  EXPECT_EQ(DDS_XMLObject_get_child_count(parser_->root()), 1);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_TRUE(typeCodesEqual(DDS_TypeCode_member_type(typeCode("M::B"), 0, &ex), typeCode("M::A")));
}

TEST_F(XmlTypeModuleTest, AModulePassesItsMemberIdSchemeOn) {
  // The expected hash comes from the library's own function, so the cases check which scheme is
  // applied and not the hash value itself.
  const DDS_Long hashA = static_cast<DDS_Long>(DDS_XMLTypeCode_hash_member_name("a"));
  struct Case {
    const char *document;
    const char *type;
    DDS_Long id;
  };
  // The nearest autoid decides: one on the struct beats the module's, and one on an inner module
  // beats the outer one's. Without its own, a type takes the scheme through modules that set none,
  // as M::I::S does under HASH, which also shows that case is ignored. With no autoid anywhere the
  // ids are sequential, so the first member gets 0.
  const Case cases[] = {
      {"<module name=\"M\" autoid=\"hash\"><struct name=\"S\"><member name=\"a\" type=\"long\"/></struct></module>",
       "M::S", hashA},
      {"<module name=\"M\" autoid=\"HASH\"><module name=\"I\"><valuetype name=\"S\"><member name=\"a\" "
       "type=\"long\"/></valuetype></module></module>",
       "M::I::S", hashA},
      {"<module name=\"M\" autoid=\"hash\"><struct name=\"S\" autoid=\"sequential\"><member name=\"a\" "
       "type=\"long\"/></struct></module>",
       "M::S", 0},
      {"<module name=\"M\" autoid=\"hash\"><module name=\"I\" autoid=\"sequential\"><struct name=\"S\"><member "
       "name=\"a\" type=\"long\"/></struct></module></module>",
       "M::I::S", 0},
      {"<module name=\"M\"><struct name=\"S\"><member name=\"a\" type=\"long\"/></struct></module>", "M::S", 0},
      {"<module name=\"M\" autoid=\"sequential\"><struct name=\"S\" autoid=\"hash\"><member name=\"a\" "
       "type=\"long\"/></struct></module>",
       "M::S", hashA},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.document);
    ASSERT_NE(parseTypes(c.document), nullptr);
    EXPECT_EQ(memberId(typeCode(c.type), 0), c.id);
    // Each document defines M again, so its tree is released before the next one is parsed.
    parser_->freeTree();
  }
}

TEST_F(XmlTypeModuleTest, AModuleWithAnUnknownSchemeFails) {
  ApiLogCapture log;
  EXPECT_EQ(parseTypes("<module name=\"M\" autoid=\"random\"><struct name=\"S\"/></module>"), nullptr);
  // Both messages must appear exactly once: first the reason, that the attribute value is not one
  // of the two schemes, then the module's own failure to initialize.
  EXPECT_EQ(log.count("Parse error: expected values: 'sequential' or 'hash'"), 1);
  EXPECT_EQ(log.count("!init XML module object"), 1);
}

TEST_F(XmlTypeModuleTest, TypedefsGiveTheAliasTheFactoryBuilds) {
  // P is an alias of L, which is itself a typedef, so the document also covers an alias of an
  // alias. Each expected type code below is built by hand with the factory and compared with the
  // parsed one.
  ASSERT_NE(parseTypes("<struct name=\"S\"><member name=\"a\" type=\"long\"/></struct>"
                       "<typedef name=\"L\" type=\"long\"/>"
                       "<typedef name=\"Seq\" type=\"nonBasic\" nonBasicTypeName=\"S\" sequenceMaxLength=\"4\"/>"
                       "<typedef name=\"Arr\" type=\"short\" arrayDimensions=\"2, 3\"/>"
                       "<typedef name=\"P\" type=\"nonBasic\" nonBasicTypeName=\"L\" pointer=\"true\"/>"),
            nullptr);
  DDS_TypeCodeFactory *f = factory();
  OwnedTypeCode l(DDS_TypeCodeFactory_create_alias_tc(f, "L", &DDS_g_tc_long, 0, nullptr));
  EXPECT_TRUE(typeCodesEqual(typeCode("L"), l.typeCode));

  // A typedef with a sequence bound has two layers: a sequence of at most 4 S, and around it the
  // alias that carries the name Seq. The element type is taken from the parsed document, so only
  // the layers above S are compared with hand-built ones.
  OwnedTypeCode seq(DDS_TypeCodeFactory_create_sequence_tc(f, 4, typeCode("S"), nullptr));
  OwnedTypeCode seqAlias(DDS_TypeCodeFactory_create_alias_tc(f, "Seq", seq.typeCode, 0, nullptr));
  EXPECT_TRUE(typeCodesEqual(typeCode("Seq"), seqAlias.typeCode));

  DDS_UnsignedLongSeq dims;
  // The sequence needs its length before its elements can be set by index. The text "2, 3" must
  // then give the dimensions 2 and 3 in that order, with the blank after the comma ignored.
  ASSERT_TRUE(dims.ensure_length(2, 2));
  dims[0] = 2;
  dims[1] = 3;
  OwnedTypeCode arr(DDS_TypeCodeFactory_create_array_tc(f, &dims, &DDS_g_tc_short, nullptr));
  OwnedTypeCode arrAlias(DDS_TypeCodeFactory_create_alias_tc(f, "Arr", arr.typeCode, 0, nullptr));
  EXPECT_TRUE(typeCodesEqual(typeCode("Arr"), arrAlias.typeCode));

  // The content is the alias L and not long, so the parser must keep the intermediate alias. The
  // argument 1 marks a pointer, where the aliases above pass 0.
  OwnedTypeCode p(DDS_TypeCodeFactory_create_alias_tc(f, "P", l.typeCode, 1, nullptr));
  EXPECT_TRUE(typeCodesEqual(typeCode("P"), p.typeCode));
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_TRUE(DDS_TypeCode_is_alias_pointer(typeCode("P"), &ex));
  // Typedefs are never top-level types.
  EXPECT_FALSE(DDS_XMLTypeCode_is_top_level(typeObject("L")));
}

TEST_F(XmlTypeModuleTest, ATypedefOfATypeDefinedLaterIsFilledIn) {
  // T stands before S, so the name S can't be resolved when T is read and has to be filled in once
  // S is known.
  ASSERT_NE(parseTypes("<typedef name=\"T\" type=\"nonBasic\" nonBasicTypeName=\"S\"/>"
                       "<struct name=\"S\"><member name=\"a\" type=\"long\"/></struct>"),
            nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // Two things must hold after the parse: the alias's content is the complete S, and the typedef
  // is no longer marked as having unresolved symbols.
  EXPECT_TRUE(typeCodesEqual(DDS_TypeCode_content_type(typeCode("T"), &ex), typeCode("S")));
  EXPECT_FALSE(DDS_XMLTypeCode_has_unresolved_symbols(typeObject("T")));
}

TEST_F(XmlTypeModuleTest, AnInvalidTypedefFailsAfterTheMemberMessage) {
  struct Case {
    const char *element;
    const char *memberMessage;
  };
  // The second field is the more specific message expected before the general one. For longShort
  // both are the same text, so the two counts below look at the same message.
  const Case cases[] = {
      {"<typedef name=\"T\"/>", "Attribute 'type' is required"},
      {"<typedef name=\"T\" type=\"longShort\"/>", "error processing typedef"},
      {"<typedef name=\"T\" type=\"nonBasic\"/>", "Attribute 'nonBasicTypeName' is required"},
      {"<typedef name=\"T\" type=\"long\" arrayDimensions=\"\"/>", "at least one dimension is required"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    // A new capture for each case keeps the counts from adding up over the loop.
    ApiLogCapture log;
    EXPECT_EQ(parseTypes(c.element), nullptr);
    EXPECT_GE(log.count(c.memberMessage), 1);
    EXPECT_EQ(log.count("error processing typedef"), 1);
    EXPECT_EQ(log.count("!init XML typedef object"), 1);
  }
}

TEST_F(XmlTypeModuleTest, TypedefSavesNameTheBasicTypeOrTheAliasedOne) {
  struct Case {
    const char *document;
    const char *typedefName;
    const char *saved;
  };
  // An alias chain that ends in a basic type is saved with that basic type, so A over B over long
  // is written as long. One that ends in a struct is saved with the name next in the chain, so A
  // over B over S names B and not S. The last case checks that markup characters are escaped again
  // in both names.
  const Case cases[] = {
      {"<typedef name=\"T\" type=\"long\"/>", "T", "<typedef name=\"T\" type=\"long\"\n/>\n"},
      {"<struct name=\"S\"/><typedef name=\"T\" type=\"nonBasic\" nonBasicTypeName=\"S\"/>", "T",
       "<typedef name=\"T\" type=\"nonBasic\"\n nonBasicTypeName=\"S\"/>\n"},
      {"<typedef name=\"B\" type=\"long\"/><typedef name=\"A\" type=\"nonBasic\" nonBasicTypeName=\"B\"/>", "A",
       "<typedef name=\"A\" type=\"long\"\n/>\n"},
      {"<struct name=\"S\"/><typedef name=\"B\" type=\"nonBasic\" nonBasicTypeName=\"S\"/>"
       "<typedef name=\"A\" type=\"nonBasic\" nonBasicTypeName=\"B\"/>",
       "A", "<typedef name=\"A\" type=\"nonBasic\"\n nonBasicTypeName=\"B\"/>\n"},
      {"<typedef name=\"T\" type=\"string\" sequenceMaxLength=\"3\"/>", "T",
       "<typedef name=\"T\" type=\"string\"\n/>\n"},
      {"<struct name=\"S\"/><typedef name=\"T\" type=\"nonBasic\" nonBasicTypeName=\"S\" arrayDimensions=\"2\"/>",
       "T", "<typedef name=\"T\" type=\"nonBasic\"\n nonBasicTypeName=\"S\"/>\n"},
      {"<struct name=\"S&amp;&lt;\"/><typedef name=\"T&quot;\" type=\"nonBasic\" nonBasicTypeName=\"S&amp;&lt;\"/>",
       "T\"", "<typedef name=\"T&quot;\" type=\"nonBasic\"\n nonBasicTypeName=\"S&amp;&lt;\"/>\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.document);
    ASSERT_NE(parseTypes(c.document), nullptr);
    korvane::test::SaveBuffer out;
    // The lookup uses the name as parsed, so the last case looks for a plain quote character where
    // the document has an entity.
    DDS_XMLTypedef_save(parser_->lookup(c.typedefName), &out.context);
    EXPECT_EQ(out.text(), c.saved);
    parser_->freeTree();
  }
}

TEST_F(XmlTypeModuleTest, ModuleSavesWriteTheirChildrenAndReadBackEqual) {
  // T refers to I::S relative to M&, and the expected text below has the full scope instead,
  // escaped, so the reference doesn't depend on where it is read.
  ASSERT_NE(parseTypes("<module name=\"M&amp;\"><module name=\"I\"><struct name=\"S\">"
                       "<member name=\"a\" type=\"long\"/></struct></module>"
                       "<typedef name=\"T\" type=\"nonBasic\" nonBasicTypeName=\"I::S\"/></module>"),
            nullptr);
  // The text is compared exactly, so indentation of 4 blanks a level and the line break inside the
  // typedef element are part of what is checked.
  const std::string saved = saveTree();
  EXPECT_EQ(saved,
            "<types>\n"
            "    <module name=\"M&amp;\">\n"
            "        <module name=\"I\">\n"
            "            <struct name=\"S\">\n"
            "                <member name=\"a\" type=\"long\"/>\n"
            "            </struct>\n"
            "        </module>\n"
            "        <typedef name=\"T\" type=\"nonBasic\"\n"
            " nonBasicTypeName=\"M&amp;::I::S\"/>\n"
            "    </module>\n"
            "</types>\n");
  // The type codes are cloned before the saved text is parsed, because from then on typeCode()
  // answers from the new tree and the comparison would otherwise have nothing of the first one to
  // hold against it.
  OwnedTypeCode s(DDS_TypeCodeFactory_clone_tc(factory(), typeCode("M&::I::S"), nullptr));
  OwnedTypeCode t(DDS_TypeCodeFactory_clone_tc(factory(), typeCode("M&::T"), nullptr));
  // The saved text already has its types root, so it goes straight to the parser and not through
  // parseTypes(), which the tests give bare elements.
  ASSERT_NE(parser_->parse(saved.c_str()), nullptr);
  EXPECT_STREQ(nameOf(typeCode("M&::I::S")), "M&::I::S");
  EXPECT_STREQ(nameOf(typeCode("M&::T")), "M&::T");
  EXPECT_TRUE(typeCodesEqual(typeCode("M&::I::S"), s.typeCode));
  EXPECT_TRUE(typeCodesEqual(typeCode("M&::T"), t.typeCode));
}

TEST_F(XmlTypeModuleTest, IncludedModulesAndTypedefsAreNotSaved) {
  ASSERT_NE(parseTypes("<module name=\"M\"><typedef name=\"T\" type=\"long\"/></module>"), nullptr);
  DDS_XMLObject *m = parser_->lookup("M");
  DDS_XMLObject *t = parser_->lookup("M::T");
  korvane::test::SaveBuffer out;
  // The mark is set by hand here in place of a real include. T is not yet marked when M is saved,
  // so the empty result also shows that a suppressed module doesn't write its children.
  m->saveSuppressionMark = 1;
  DDS_XMLModule_save(m, &out.context);
  // The typedef is then marked and saved directly, which checks its own test of the mark. Both
  // saves share one buffer, so a single comparison with empty text covers them.
  t->saveSuppressionMark = 1;
  DDS_XMLTypedef_save(t, &out.context);
  EXPECT_EQ(out.text(), "");
}

TEST_F(XmlTypeModuleTest, NullArgumentsAreRefused) {
  ApiLogCapture log;
  const char *attr[] = {"name", "X", nullptr};
  DDS_XMLContext context{};
  // The attributes and the context are valid, so the calls are refused for the null extension
  // class and parent.
  EXPECT_EQ(DDS_XMLModule_new(nullptr, nullptr, attr, &context), nullptr);
  EXPECT_EQ(DDS_XMLTypedef_new(nullptr, nullptr, attr, &context), nullptr);
  EXPECT_FALSE(DDS_XMLModule_initialize(nullptr, nullptr, nullptr, attr, &context));
  EXPECT_FALSE(DDS_XMLTypedef_initialize(nullptr, nullptr, nullptr, "X", attr, &context));
  // Delete and save return nothing, so the log is the only sign that they refused the null.
  DDS_XMLModule_delete(nullptr);
  DDS_XMLTypedef_delete(nullptr);
  DDS_XMLModule_save(nullptr, nullptr);
  DDS_XMLTypedef_save(nullptr, nullptr);
  EXPECT_EQ(log.count("!precondition: extensionClass == ((void *)0) || parentObject == ((void *)0) || "
                      "context == ((void *)0) || attr == ((void *)0)"),
            2);
  // Initialize and save log two messages each, one for modules and one for typedefs. The last
  // count below matches the start that these four share with the two messages of delete, which
  // makes 6. The constructors' messages begin with extensionClass and are not among them.
  EXPECT_EQ(log.count("!precondition: self == ((void *)0) || extensionClass == ((void *)0)"), 2);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0) || dst == ((void *)0)"), 2);
  // The three forms above and the two of delete.
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 6);
}

}  // namespace
