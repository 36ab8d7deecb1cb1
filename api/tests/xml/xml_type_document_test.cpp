// Whole type documents: one document holding every kind of type definition gives the type codes
// the factory builds by hand, both as a type file read by the type-file parser and as the `types`
// element of a configuration document read by the configuration parser's classes, under the same
// scoped names; a failed allocation anywhere in its parse leaves nothing behind; and the nesting
// limit of documents holds for type definitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_parser.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"
#include "korvane/dds_xml_object.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::heapBlocksInUse;

const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

DDS_TypeCodeFactory *F() { return DDS_TypeCodeFactory_get_instance(); }

// The document: nested modules with a hash member-id scheme, a keyed struct whose bounds and
// dimensions are constants, a value type whose base comes later, a sparse value type with
// explicit ids, an enum, a union over the enum with constant labels and a default, bitsets of 8,
// 16 and 64 bits and a chain of typedefs.
const char *const kTypesBody =
    "<types name=\"Lib\">\n"
    "  <const name=\"LEN\" type=\"long\" value=\"4\"/>\n"
    "  <const name=\"DIM\" type=\"long\" value=\"LEN * 2\"/>\n"
    "  <module name=\"Outer\" autoid=\"hash\">\n"
    "    <module name=\"Inner\">\n"
    "      <struct name=\"Hashed\">\n"
    "        <member name=\"alpha\" type=\"long\"/>\n"
    "        <member name=\"beta\" type=\"double\" id=\"5\"/>\n"
    "      </struct>\n"
    "    </module>\n"
    "  </module>\n"
    "  <enum name=\"Color\">\n"
    "    <enumerator name=\"RED\"/>\n"
    "    <enumerator name=\"GREEN\" value=\"5\"/>\n"
    "    <enumerator name=\"BLUE\"/>\n"
    "  </enum>\n"
    "  <struct name=\"Keyed\">\n"
    "    <member name=\"id\" type=\"long\" key=\"true\"/>\n"
    "    <member name=\"name\" type=\"string\" stringMaxLength=\"LEN\"/>\n"
    "    <member name=\"values\" type=\"short\" sequenceMaxLength=\"DIM\"/>\n"
    "    <member name=\"grid\" type=\"float\" arrayDimensions=\"2, LEN\"/>\n"
    "    <member name=\"color\" type=\"nonBasic\" nonBasicTypeName=\"Color\"/>\n"
    "    <member name=\"opt\" type=\"long\" optional=\"true\"/>\n"
    "  </struct>\n"
    "  <valuetype name=\"Derived\" baseClass=\"Base\">\n"
    "    <member name=\"extra\" type=\"long\"/>\n"
    "  </valuetype>\n"
    "  <valuetype name=\"Base\">\n"
    "    <member name=\"first\" type=\"long\"/>\n"
    "  </valuetype>\n"
    "  <sparse_valuetype name=\"Sparse\">\n"
    "    <member name=\"a\" type=\"long\" id=\"10\"/>\n"
    "    <member name=\"b\" type=\"string\" id=\"20\"/>\n"
    "  </sparse_valuetype>\n"
    "  <union name=\"Choice\">\n"
    "    <discriminator type=\"nonBasic\" nonBasicTypeName=\"Color\"/>\n"
    "    <case><caseDiscriminator value=\"RED\"/><member name=\"r\" type=\"long\"/></case>\n"
    "    <case><caseDiscriminator value=\"GREEN\"/><caseDiscriminator value=\"BLUE\"/>\n"
    "      <member name=\"gb\" type=\"double\"/></case>\n"
    "    <case><caseDiscriminator value=\"DIM\"/><caseDiscriminator value=\"default\"/>\n"
    "      <member name=\"other\" type=\"octet\"/></case>\n"
    "  </union>\n"
    "  <bitset name=\"Flags8\" bitBound=\"8\"><flag name=\"A\" value=\"1\"/><flag name=\"B\" value=\"2\"/></bitset>\n"
    "  <bitset name=\"Flags16\" bitBound=\"16\"><flag name=\"A\" value=\"4\"/></bitset>\n"
    "  <bitset name=\"Flags64\" bitBound=\"64\"><flag name=\"A\" value=\"40\"/></bitset>\n"
    "  <typedef name=\"Count\" type=\"long\"/>\n"
    "  <typedef name=\"CountAlias\" type=\"nonBasic\" nonBasicTypeName=\"Count\"/>\n"
    "</types>\n";

// The hash id of "alpha": the first four bytes of its MD5 digest, little-endian, masked.
constexpr DDS_Long kAlphaHashId = 0x0343172C;

// The type codes of the document, built with the factory; each owned by the set.
class ExpectedTypes {
 public:
  ExpectedTypes() {
    DDS_ExceptionCode_t ex = 0;
    const DDS_ExtensibilityKind ext = DDS_EXTENSIBLE_EXTENSIBILITY;
    constexpr DDS_Octet required = DDS_MEMBER_FLAG_REQUIRED;

    DDS_TypeCode *hashed = keep("Outer::Inner::Hashed", DDS_TypeCodeFactory_create_struct_tc_ex(
                                                            F(), "Outer::Inner::Hashed", ext, nullptr, &ex));
    DDS_TypeCode_add_member(hashed, "alpha", kAlphaHashId, &DDS_g_tc_long, required, &ex);
    DDS_TypeCode_add_member(hashed, "beta", 5, &DDS_g_tc_double, required, &ex);

    DDS_TypeCode *color = keep("Color", DDS_TypeCodeFactory_create_enum_tc_ex(F(), "Color", ext, nullptr, &ex));
    DDS_TypeCode_add_member_to_enum(color, "RED", 0, &ex);
    DDS_TypeCode_add_member_to_enum(color, "GREEN", 5, &ex);
    DDS_TypeCode_add_member_to_enum(color, "BLUE", 6, &ex);

    DDS_TypeCode *keyed = keep("Keyed", DDS_TypeCodeFactory_create_struct_tc_ex(F(), "Keyed", ext, nullptr, &ex));
    DDS_TypeCode *name = scratch(DDS_TypeCodeFactory_create_string_tc(F(), 4, &ex));
    DDS_TypeCode *values = scratch(DDS_TypeCodeFactory_create_sequence_tc(F(), 8, &DDS_g_tc_short, &ex));
    DDS_UnsignedLongSeq dimensions;
    DDS_UnsignedLongSeq_initialize(&dimensions);
    DDS_UnsignedLongSeq_ensure_length(&dimensions, 2, 2);
    *DDS_UnsignedLongSeq_get_reference(&dimensions, 0) = 2;
    *DDS_UnsignedLongSeq_get_reference(&dimensions, 1) = 4;
    DDS_TypeCode *grid = scratch(DDS_TypeCodeFactory_create_array_tc(F(), &dimensions, &DDS_g_tc_float, &ex));
    DDS_UnsignedLongSeq_finalize(&dimensions);
    DDS_TypeCode_add_member(keyed, "id", 0, &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY, &ex);
    DDS_TypeCode_add_member(keyed, "name", 1, name, required, &ex);
    DDS_TypeCode_add_member(keyed, "values", 2, values, required, &ex);
    DDS_TypeCode_add_member(keyed, "grid", 3, grid, required, &ex);
    DDS_TypeCode_add_member(keyed, "color", 4, color, required, &ex);
    DDS_TypeCode_add_member(keyed, "opt", 5, &DDS_g_tc_long, 0, &ex);

    DDS_TypeCode *base = keep("Base", DDS_TypeCodeFactory_create_value_tc_ex(F(), "Base", ext, DDS_VALUE_MODIFIER_NONE,
                                                                           nullptr, nullptr, &ex));
    DDS_TypeCode_add_member(base, "first", 0, &DDS_g_tc_long, required, &ex);
    DDS_TypeCode *derived = keep("Derived", DDS_TypeCodeFactory_create_value_tc_ex(
                                                F(), "Derived", ext, DDS_VALUE_MODIFIER_NONE, base, nullptr, &ex));
    DDS_TypeCode_add_member(derived, "extra", 1, &DDS_g_tc_long, required, &ex);

    DDS_TypeCode *sparse =
        keep("Sparse", DDS_TypeCodeFactory_create_sparse_tc(F(), "Sparse", DDS_VALUE_MODIFIER_NONE, nullptr, &ex));
    DDS_TypeCode *text = scratch(DDS_TypeCodeFactory_create_string_tc(F(), 255, &ex));
    DDS_TypeCode_add_member(sparse, "a", 10, &DDS_g_tc_long, 0, &ex);
    DDS_TypeCode_add_member(sparse, "b", 20, text, 0, &ex);

    DDS_UnionMemberSeq cases;
    DDS_UnionMemberSeq_initialize(&cases);
    DDS_UnionMemberSeq_ensure_length(&cases, 3, 3);
    const struct {
      const char *name;
      DDS_TypeCode *type;
      std::vector<DDS_Long> labels;
    } caseRows[] = {{"r", &DDS_g_tc_long, {0}}, {"gb", &DDS_g_tc_double, {5, 6}}, {"other", &DDS_g_tc_octet, {8, 0x40000001}}};
    for (int i = 0; i < 3; ++i) {
      DDS_UnionMember *m = DDS_UnionMemberSeq_get_reference(&cases, i);
      m->name = const_cast<char *>(caseRows[i].name);
      m->type = caseRows[i].type;
      m->labels.ensure_length(static_cast<DDS_Long>(caseRows[i].labels.size()),
                              static_cast<DDS_Long>(caseRows[i].labels.size()));
      for (size_t j = 0; j < caseRows[i].labels.size(); ++j) m->labels[static_cast<DDS_Long>(j)] = caseRows[i].labels[j];
    }
    keep("Choice", DDS_TypeCodeFactory_create_union_tc_ex(F(), "Choice", ext, color, 2, &cases, &ex));
    for (int i = 0; i < 3; ++i) {
      DDS_UnionMember *m = DDS_UnionMemberSeq_get_reference(&cases, i);
      m->name = nullptr;
      m->type = nullptr;
    }
    DDS_UnionMemberSeq_finalize(&cases);

    keep("Flags8", DDS_TypeCodeFactory_create_alias_tc(F(), "Flags8", &DDS_g_tc_octet, 0, &ex));
    keep("Flags16", DDS_TypeCodeFactory_create_alias_tc(F(), "Flags16", &DDS_g_tc_ushort, 0, &ex));
    keep("Flags64", DDS_TypeCodeFactory_create_alias_tc(F(), "Flags64", &DDS_g_tc_ulonglong, 0, &ex));
    DDS_TypeCode *count = keep("Count", DDS_TypeCodeFactory_create_alias_tc(F(), "Count", &DDS_g_tc_long, 0, &ex));
    keep("CountAlias", DDS_TypeCodeFactory_create_alias_tc(F(), "CountAlias", count, 0, &ex));
  }
  ~ExpectedTypes() {
    DDS_ExceptionCode_t ex = 0;
    for (auto &[name, tc] : types) DDS_TypeCodeFactory_delete_tc(F(), tc, &ex);
    for (DDS_TypeCode *tc : scratch_) DDS_TypeCodeFactory_delete_tc(F(), tc, &ex);
  }
  ExpectedTypes(const ExpectedTypes &) = delete;
  ExpectedTypes &operator=(const ExpectedTypes &) = delete;

  std::vector<std::pair<std::string, DDS_TypeCode *>> types;  // scoped name, type code

 private:
  DDS_TypeCode *keep(const char *name, DDS_TypeCode *tc) {
    EXPECT_NE(nullptr, tc) << name;
    types.emplace_back(name, tc);
    return tc;
  }
  DDS_TypeCode *scratch(DDS_TypeCode *tc) {
    EXPECT_NE(nullptr, tc);
    scratch_.push_back(tc);
    return tc;
  }
  std::vector<DDS_TypeCode *> scratch_;
};

DDS_TypeCode *typeCodeOf(DDS_XMLObject *root, const std::string &qualifiedName) {
  DDS_XMLObject *object = root == nullptr ? nullptr : DDS_XMLObject_lookup(root, qualifiedName.c_str());
  return object == nullptr ? nullptr : DDS_XMLTypeCode_get_dds_typecode(reinterpret_cast<DDS_XMLTypeCode *>(object));
}

// Every type of the tree under prefix (the qualified name of the types element's content) equals
// the factory's, under the same scoped name, and none is left unresolved.
void expectTypesOfTheDocument(DDS_XMLObject *root, const std::string &prefix) {
  ExpectedTypes expected;
  for (const auto &[name, tc] : expected.types) {
    DDS_TypeCode *read = typeCodeOf(root, prefix + name);
    ASSERT_NE(nullptr, read) << name;
    DDS_ExceptionCode_t ex = 0;
    EXPECT_STREQ(name.c_str(), DDS_TypeCode_name(read, &ex)) << "scoped name";
    EXPECT_TRUE(DDS_TypeCode_equal(read, tc, &ex)) << name;
    EXPECT_FALSE(DDS_TypeCode_has_unresolved_symbols(read)) << name;
  }
}

class XmlTypeDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_monitoring);
    blocks_ = heapBlocksInUse();
  }
  void TearDown() override { EXPECT_EQ(blocks_, heapBlocksInUse()) << "heap blocks left behind"; }
  ApiLogCapture log_;
  int64_t blocks_ = 0;
};

TEST_F(XmlTypeDocument, ATypeFileGivesTheTypeCodesTheFactoryBuilds) {
  DDS_XMLTypeCodeParser *parser = DDS_XMLTypeCodeParser_new(255, 100, nullptr, nullptr);
  ASSERT_NE(nullptr, parser);
  const char *pieces[] = {kTypesBody};
  DDS_XMLObject *root = DDS_XMLTypeCodeParser_parse_from_string(parser, nullptr, 0, pieces, 1, nullptr, nullptr);
  ASSERT_NE(nullptr, root) << log_.text();
  expectTypesOfTheDocument(root, "");
  DDS_XMLTypeCodeParser_freeDOM(parser, root);
  DDS_XMLTypeCodeParser_delete(parser);
}

// Inside a configuration document the enclosing types element's name is not part of the scoped
// names: the same types under the same names.
TEST_F(XmlTypeDocument, InsideAConfigurationDocumentTheScopedNamesAreTheSame) {
  DDS_XMLParser *parser = korvane::test::XmlQosParser_create();
  ASSERT_NE(nullptr, parser);
  const std::string document = std::string("<dds>\n") + kTypesBody + "</dds>\n";
  DDS_XMLObject *root = korvane::test::XmlQosParser_parseString(parser, document.c_str());
  ASSERT_NE(nullptr, root) << log_.text();
  expectTypesOfTheDocument(root, "Lib::");
  korvane::test::XmlQosParser_freeTree(parser, root);
  korvane::test::XmlQosParser_destroy(parser);
}

// Every allocation of the document's parse fails once in turn: the parse fails cleanly and leaves
// nothing allocated, until the countdown passes the last allocation and the document loads. The
// parser is made before and deleted after each step (it keeps the document type definition it
// read from one parse to the next).
TEST_F(XmlTypeDocument, AFailedAllocationAnywhereInTheParseLeavesNothingBehind) {
  const char *pieces[] = {kTypesBody};
  int failures = 0;
  bool loaded = false;
  for (int64_t countdown = 0; countdown < 100000 && !loaded; ++countdown) {
    const int64_t before = heapBlocksInUse();
    DDS_XMLTypeCodeParser *parser = DDS_XMLTypeCodeParser_new(255, 100, nullptr, nullptr);
    ASSERT_NE(nullptr, parser);
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_XMLObject *root = DDS_XMLTypeCodeParser_parse_from_string(parser, nullptr, 0, pieces, 1, nullptr, nullptr);
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (root != nullptr) {
      if (!injected) expectTypesOfTheDocument(root, "");
      DDS_XMLTypeCodeParser_freeDOM(parser, root);
      loaded = !injected;
    } else {
      ++failures;
      EXPECT_TRUE(injected) << "only an injected failure fails the parse (countdown " << countdown << ")";
    }
    DDS_XMLTypeCodeParser_delete(parser);
    ASSERT_EQ(before, heapBlocksInUse()) << "countdown " << countdown << "\n" << log_.text();
    log_.clear();
  }
  EXPECT_TRUE(loaded);
  EXPECT_GT(failures, 100);
}

// A configuration document of modules nested to the documents' limit of 1,000 levels (dds, types,
// 996 modules, a struct and its member) is read; one level more is refused cleanly.
TEST_F(XmlTypeDocument, ModulesNestToTheDocumentLimitAndNoFurther) {
  DDS_XMLParser *parser = korvane::test::XmlQosParser_create();
  ASSERT_NE(nullptr, parser);
  const int64_t withParser = heapBlocksInUse();
  for (int modules : {996, 997}) {
    std::string document = "<dds><types name=\"T\">";
    std::string scoped;
    for (int i = 0; i < modules; ++i) {
      document += "<module name=\"M\">";
      scoped += "M::";
    }
    document += "<struct name=\"S\"><member name=\"a\" type=\"long\"/></struct>";
    for (int i = 0; i < modules; ++i) document += "</module>";
    document += "</types></dds>";
    log_.clear();
    DDS_XMLObject *root = korvane::test::XmlQosParser_parseString(parser, document.c_str());
    if (modules == 996) {
      ASSERT_NE(nullptr, root) << log_.text();
      // Names that long are beyond a lookup's: the walk goes child by child.
      DDS_XMLObject *object = DDS_XMLObject_lookup_child(root, "T");
      for (int i = 0; i < modules && object != nullptr; ++i) object = DDS_XMLObject_lookup_child(object, "M");
      if (object != nullptr) object = DDS_XMLObject_lookup_child(object, "S");
      ASSERT_NE(nullptr, object);
      DDS_TypeCode *tc = DDS_XMLTypeCode_get_dds_typecode(reinterpret_cast<DDS_XMLTypeCode *>(object));
      EXPECT_NE(nullptr, tc);
      DDS_ExceptionCode_t ex = 0;
      if (tc != nullptr) {
        EXPECT_EQ(scoped + "S", DDS_TypeCode_name(tc, &ex));
      }
      korvane::test::XmlQosParser_freeTree(parser, root);
    } else {
      EXPECT_EQ(nullptr, root);
      EXPECT_TRUE(log_.contains("elements nested too deeply")) << log_.text();
    }
    EXPECT_EQ(withParser, heapBlocksInUse()) << modules;
  }
  korvane::test::XmlQosParser_destroy(parser);
}

}  // namespace
