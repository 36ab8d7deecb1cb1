// The common part of the type elements: member processing with every attribute of `member`, the
// id, key and optional rules, array dimensions and bounds, the type-name tables, scoped names,
// extensibility words, the placeholder type and the member output. The type elements here are
// plain test classes over the common part (they create their type code at the start tag and add
// each `member`), under the real `types` and `const` classes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_test_classes.h"
#include "api/tests/xml/xml_type_test_parser.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_enum.h"
#include "api/xml/xml_type_union.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_types_element.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::SaveBuffer;
using korvane::test::deletePlainTestObject;
using korvane::test::newPlainTestObject;
using korvane::test::XmlTypeClassRow;
using korvane::test::XmlTypeTestParser;
using korvane::test::xmlTypeHeapBlocksInUse;

// Set during static initialization, so heap monitoring is on before gtest enters the first SetUp.
// SetUp asserts the value because the leak check in TearDown compares block counts, and those mean
// nothing on a heap that isn't monitored.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// ---------------------------------------------------------------------------------------------
// Test type classes over the common part
// ---------------------------------------------------------------------------------------------
DDS_XMLObject *newTestType(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parent, const char **attr,
                           DDS_XMLContext *context) {
  // Stands in for the real type element classes. For the struct-like tags and the union it makes
  // an empty type code at the start tag, to which onTestTypeStartTag then adds the members one by
  // one. A typedef is done in one step, and a tag without a branch, such as enum, gets an object
  // with no type code. What is returned is the address of the parent record inside the object,
  // which deleteTestType casts back.
  DDS_XMLTypeCode *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct TestType") == nullptr) return nullptr;
  // Nothing but the raw block exists when initialize fails, so the block is freed without a
  // finalize. Null is returned for these two early failures; later ones are reported through
  // context->error with the object still returned.
  if (!DDS_XMLTypeCode_initialize(self, extensionClass, parent, DDS_XMLHelper_get_attribute_value(attr, "name"))) {
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  const char *autoid = DDS_XMLHelper_get_attribute_value(attr, "autoid");
  // Just the exact word "hash" switches the id scheme; a missing attribute or another word leaves
  // the 0 that initialize set. It has to happen before the first member is processed, because the
  // ids of members without an id attribute are picked by this field.
  if (autoid != nullptr && std::strcmp(autoid, "hash") == 0) self->autoidKind = 1;
  const std::string tag = extensionClass->tagName;
  // The scoped name, not the bare name attribute, goes into the type code: a struct P inside
  // module M is created as "M::P", which is the name NamedTypesAndTypedefs and ScopedNames read
  // back from the type code.
  const char *scoped = DDS_XMLTypeCode_get_scoped_name(self);
  DDS_TypeCodeFactory *factory = self->factory;
  if (tag == "struct") {
    self->typeCode = DDS_TypeCodeFactory_create_struct_tc(factory, scoped, nullptr, nullptr);
  } else if (tag == "valuetype") {
    self->typeCode = DDS_TypeCodeFactory_create_value_tc(factory, scoped, DDS_VALUE_MODIFIER_NONE, nullptr, nullptr,
                                                         nullptr);
  } else if (tag == "sparse_valuetype") {
    self->typeCode = DDS_TypeCodeFactory_create_sparse_tc(factory, scoped, DDS_VALUE_MODIFIER_NONE, nullptr, nullptr);
  } else if (tag == "union") {
    // The discriminator is fixed to long here, so a test document for this class has no
    // discriminator element and SaveWritesUnionCases expects the type "long" in the output.
    self->typeCode = DDS_TypeCodeFactory_create_union_tc(factory, scoped, &DDS_g_tc_long, -1, nullptr, nullptr);
  } else if (tag == "typedef") {
    // A typedef carries the attributes of a member on its own tag (type, nonBasicTypeName,
    // arrayDimensions, pointer), so process_member is given the typedef's attributes directly and
    // no child element is awaited.
    if (!DDS_XMLTypeCode_process_member(self, attr, context)) context->error = 1;
    return &self->parent;
  } else {
    return &self->parent;
  }
  // Reached just by the branches that asked the factory for a type code. A null one would leave
  // the members nothing to be added to, so the parse is marked as failed here.
  if (self->typeCode == nullptr) context->error = 1;
  return &self->parent;
}

// The reverse of newTestType. The cast from the object record to the whole type object holds
// because parent sits at its start. Finalize must come before the free, since it works on fields
// inside the block that is about to go.
void deleteTestType(DDS_XMLObject *object) {
  DDS_XMLTypeCode *self = reinterpret_cast<DDS_XMLTypeCode *>(object);
  DDS_XMLTypeCode_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

// Called with the type object and the tag of an element inside it, not the type's own tag.
// Elements other than member are passed over without an error.
void onTestTypeStartTag(DDS_XMLObject *object, const char *tagName, const char **attr, DDS_XMLContext *context) {
  DDS_XMLTypeCode *self = reinterpret_cast<DDS_XMLTypeCode *>(object);
  if (std::strcmp(tagName, "member") != 0) return;
  // process_member returns 0 on failure but sets context->error itself in some cases only, as the
  // setsFlagItself column of AttributeErrors shows. Setting the flag here covers both kinds, so
  // that a refused member makes the whole parse fail.
  if (!DDS_XMLTypeCode_process_member(self, attr, context)) {
    context->error = 1;
    return;
  }
  // What the union class does with the case labels: member i gets the label i.
  if (self->typeCode != nullptr && DDS_TypeCode_kind(self->typeCode, nullptr) == DDS_TK_UNION) {
    // process_member has just succeeded, so there is at least one member and the new one is the
    // last. The first member gets label 0 and the second label 1, values that SaveWritesUnionCases
    // relies on.
    const uint32_t last = self->typeCode->_memberCount - 1;
    self->typeCode->_members[last]._label = static_cast<int32_t>(last);
  }
}

// Nothing is left to do at an end tag: a member is complete with its attributes, and the type code
// grew while the start tags were read.
void onTestTypeEndTag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

void ignoreStartTag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}
void ignoreEndTag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

// The row of a test type element. The save function is null because the output tests call
// DDS_XMLTypeCode_save on the object themselves. With useDefaults the class carries the record of
// default string and sequence bounds that NegativeBoundsTakeTheClassDefaults is about.
XmlTypeClassRow typeRow(const char *tag, bool useDefaults = false) {
  XmlTypeClassRow row{tag, onTestTypeStartTag, onTestTypeEndTag, newTestType, deleteTestType, nullptr};
  row.useDefaults = useDefaults;
  return row;
}

// The classes of a type file: `types` as the root, the test type elements, module and const.
std::vector<XmlTypeClassRow> typeFileRows(bool useDefaults = false) {
  // The real types class comes first, and ScopedNames depends on that position: it clears the root
  // mark of rows[0] to put types under a dds root. The end tag of this element is where names used
  // before their definition are resolved.
  XmlTypeClassRow types{"types", DDS_XMLTypes_on_start_tag, DDS_XMLTypes_on_end_tag, DDS_XMLTypes_new,
                        DDS_XMLTypes_delete, nullptr};
  types.reopenable = true;
  types.root = true;
  types.useDefaults = useDefaults;
  XmlTypeClassRow module{"module", ignoreStartTag, ignoreEndTag, newPlainTestObject, deletePlainTestObject, nullptr};
  module.reopenable = true;
  XmlTypeClassRow constant{"const", DDS_XMLConst_on_start_tag, DDS_XMLConst_on_end_tag, DDS_XMLConst_new,
                           DDS_XMLConst_delete, nullptr};
  return {types,
          module,
          constant,
          typeRow("struct", useDefaults),
          typeRow("valuetype", useDefaults),
          typeRow("sparse_valuetype", useDefaults),
          typeRow("union", useDefaults),
          typeRow("typedef", useDefaults),
          typeRow("enum")};
}

std::string typesDocument(const std::string &body) { return "<types>\n" + body + "\n</types>\n"; }

// A struct S holding one member with the given attributes.
std::string oneMember(const std::string &attributes, const std::string &container = "struct",
                      const std::string &containerAttributes = "") {
  return typesDocument("<" + container + " name=\"S\"" + containerAttributes + ">\n<member " + attributes + "/>\n</" +
                       container + ">");
}

// Gives each test its own parser, made on first use, and checks that the test left no heap block
// behind. The log capture lives as long as the fixture, so tests that run through a table clear it
// before each case; otherwise a message of an earlier case could satisfy a later check.
class XmlTypeCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_monitoring);
    // Counted while no parser exists yet, since parser() makes it on demand. Whatever the parser,
    // its classes and its tree allocate therefore counts as in use until TearDown drops the
    // parser.
    blocksBefore_ = xmlTypeHeapBlocksInUse();
  }
  void TearDown() override {
    // The parser has to go before the count: its tree and classes still hold heap blocks at this
    // point and would look like a leak. Type codes that a test created or cloned itself must have
    // been deleted by the test.
    parser_.reset();
    EXPECT_EQ(blocksBefore_, xmlTypeHeapBlocksInUse());
  }
  // The arguments take effect on the first call of a test; later calls return the parser that is
  // there and ignore them. A test that wants other settings must call this before parseS, which
  // asks for the parser with the default arguments.
  XmlTypeTestParser &parser(bool useDefaults = false, DDS_Long stringBound = 255, DDS_Long sequenceBound = 100) {
    if (!parser_) {
      parser_ = std::make_unique<XmlTypeTestParser>(typeFileRows(useDefaults), stringBound, sequenceBound);
      EXPECT_TRUE(parser_->ok());
    }
    return *parser_;
  }
  // The type code of S after parsing document, or null (the parse failed).
  DDS_TypeCode *parseS(const std::string &document) {
    // The type code returned belongs to the parsed tree, so callers don't delete it. A test that
    // compares the results of two parses clones the first one before it parses again, because the
    // second document defines S anew.
    if (parser().parse(document.c_str()) == nullptr) return nullptr;
    return parser().typeCode("S");
  }
  ApiLogCapture log_;
  std::unique_ptr<XmlTypeTestParser> parser_;
  int64_t blocksBefore_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Type names
// ---------------------------------------------------------------------------------------------
TEST_F(XmlTypeCodeTest, EveryTypeNameGivesItsElementType) {
  // Runs the name table both ways. A document with the name gives a kind, the reverse table gives
  // a name for that kind, and a second document with that name must give the same kind. For
  // example "uint64" and "unsignedLongLong" both read as DDS_TK_ULONGLONG, for which the reverse
  // table has the single name "unsignedLongLong".
  struct Case {
    const char *type;
    DDS_TCKind kind;
  };
  const Case cases[] = {
      {"boolean", DDS_TK_BOOLEAN},     {"octet", DDS_TK_OCTET},         {"byte", DDS_TK_OCTET},
      {"char", DDS_TK_CHAR},           {"char8", DDS_TK_CHAR},          {"short", DDS_TK_SHORT},
      {"int16", DDS_TK_SHORT},         {"unsignedShort", DDS_TK_USHORT}, {"uint16", DDS_TK_USHORT},
      {"wchar", DDS_TK_WCHAR},         {"char16", DDS_TK_WCHAR},        {"char32", DDS_TK_WCHAR},
      {"long", DDS_TK_LONG},           {"int32", DDS_TK_LONG},          {"unsignedLong", DDS_TK_ULONG},
      {"uint32", DDS_TK_ULONG},        {"float", DDS_TK_FLOAT},         {"float32", DDS_TK_FLOAT},
      {"double", DDS_TK_DOUBLE},       {"float64", DDS_TK_DOUBLE},      {"longLong", DDS_TK_LONGLONG},
      {"int64", DDS_TK_LONGLONG},      {"unsignedLongLong", DDS_TK_ULONGLONG}, {"uint64", DDS_TK_ULONGLONG},
      {"longDouble", DDS_TK_LONGDOUBLE}, {"float128", DDS_TK_LONGDOUBLE}, {"string", DDS_TK_STRING},
      {"wstring", DDS_TK_WSTRING},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    DDS_TypeCode *s = parseS(oneMember(std::string("name=\"m\" type=\"") + c.type + "\""));
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(1u, DDS_TypeCode_member_count(s, nullptr));
    const DDS_TypeCode *type = DDS_TypeCode_member_type(s, 0, nullptr);
    EXPECT_EQ(c.kind, DDS_TypeCode_kind(type, nullptr));
    if (c.kind == DDS_TK_STRING || c.kind == DDS_TK_WSTRING) {
      EXPECT_EQ(255u, DDS_TypeCode_length(type, nullptr));  // no defaults record: 255
    }
    // The name goes into the text of the second document before that is parsed. After the second
    // parse s and type are not used again, as they came from the tree of the first one.
    const char *back = nullptr;
    DDS_XMLTypeCode_get_basic_typename(type, &back);
    ASSERT_NE(nullptr, back);
    // The reverse table gives the canonical name of the kind, which reads back as the same kind.
    DDS_TypeCode *again = parseS(oneMember(std::string("name=\"m\" type=\"") + back + "\""));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(c.kind, DDS_TypeCode_kind(DDS_TypeCode_member_type(again, 0, nullptr), nullptr));
  }
  // Names are matched whole and by case: "long" is known and "Long" is not, and "int8" is refused
  // although "int16" and "int32" are in the table.
  for (const char *bad : {"longShort", "Long", "int8", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(nullptr, parseS(oneMember(std::string("name=\"m\" type=\"") + bad + "\"")));
  }
}

TEST_F(XmlTypeCodeTest, ReverseTableFollowsCollectionsAndNamesNothingElse) {
  // The reverse lookup steps through collections down to their element: an array of 3 sequences of
  // unsigned long long is named after the innermost type. A struct has no basic name, so the
  // result is null.
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_TypeCode *sequence = DDS_TypeCodeFactory_create_sequence_tc(factory, 5, &DDS_g_tc_ulonglong, nullptr);
  DDS_UnsignedLongSeq dims;
  ASSERT_TRUE(dims.ensure_length(1, 1));
  dims[0] = 3;
  DDS_TypeCode *arrayOfSequences = DDS_TypeCodeFactory_create_array_tc(factory, &dims, sequence, nullptr);
  DDS_TypeCode *structure = DDS_TypeCodeFactory_create_struct_tc(factory, "P", nullptr, nullptr);
  // A value that the function must overwrite. It shows that null is really stored for a struct and
  // for a null type, so a caller can test the result without having set it beforehand.
  const char *name = "untouched";
  DDS_XMLTypeCode_get_basic_typename(arrayOfSequences, &name);
  EXPECT_STREQ("unsignedLongLong", name);
  DDS_XMLTypeCode_get_basic_typename(structure, &name);
  EXPECT_EQ(nullptr, name);
  name = "untouched";
  DDS_XMLTypeCode_get_basic_typename(nullptr, &name);
  EXPECT_EQ(nullptr, name);
  // The three type codes are deleted one by one. Deleting the array does not take along the
  // sequence it was created from, so the sequence still needs its own delete, or the block count
  // in TearDown would be off.
  DDS_TypeCodeFactory_delete_tc(factory, arrayOfSequences, nullptr);
  DDS_TypeCodeFactory_delete_tc(factory, sequence, nullptr);
  DDS_TypeCodeFactory_delete_tc(factory, structure, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Member ids
// ---------------------------------------------------------------------------------------------
TEST_F(XmlTypeCodeTest, HashIdIsTheMaskedDigestOfTheName) {
  // First four MD5 bytes, little-endian, masked with 0x0FFFFFFF.
  EXPECT_EQ(0x01E4D49Du, DDS_XMLTypeCode_hash_member_name("x"));
  // The MD5 digest of "color" starts with the bytes 70 DD A5 DF. Read little-endian that is
  // 0xDFA5DD70, and the mask clears the top four bits, which leaves 0x0FA5DD70. MemberIdRules
  // expects the same number for a member that takes its id from this name.
  EXPECT_EQ(0x0FA5DD70u, DDS_XMLTypeCode_hash_member_name("color"));
  EXPECT_EQ(0x098C1DD4u, DDS_XMLTypeCode_hash_member_name(""));
}

TEST_F(XmlTypeCodeTest, MemberIdRules) {
  // Member ids come from three sources: an explicit id, the hash of a name, or the last number
  // plus one. The running number starts at 0, so the first plain member gets 1. An explicit 10
  // moves it, and the next member gets 11; a hashed id leaves it alone, so the members around one
  // are numbered 1 and 2.
  struct Case {
    const char *what;
    std::string document;
    std::vector<DDS_Long> ids;  // empty: refused
    const char *message;
  };
  const std::string hash = " autoid=\"hash\"";
  // With autoid="hash" a member without an id is hashed by its own name, an empty hashid means the
  // member's name as well, and an explicit id still wins. The range of ids depends on the
  // container: 268419071 is accepted in a struct and 268419072 is not, while sparse types have a
  // much smaller limit and insist on an id or a hashid.
  const Case cases[] = {
      {"sequential ids from one", typesDocument("<struct name=\"S\"><member name=\"a\" type=\"long\"/>"
                                                "<member name=\"b\" type=\"long\"/></struct>"),
       {1, 2}, nullptr},
      {"an explicit id moves the numbering on",
       typesDocument("<struct name=\"S\"><member name=\"a\" type=\"long\" id=\"10\"/>"
                     "<member name=\"b\" type=\"long\"/></struct>"),
       {10, 11}, nullptr},
      {"a hashid does not move the numbering",
       typesDocument("<struct name=\"S\"><member name=\"a\" type=\"long\"/><member name=\"b\" type=\"long\" "
                     "hashid=\"color\"/><member name=\"c\" type=\"long\"/></struct>"),
       {1, 0x0FA5DD70, 2}, nullptr},
      {"hash scheme: the name, an empty hashid, an id winning",
       typesDocument("<struct name=\"S\"" + hash + "><member name=\"x\" type=\"long\"/>"
                     "<member name=\"color\" type=\"long\" hashid=\"\"/><member name=\"c\" type=\"long\" id=\"5\"/>"
                     "</struct>"),
       {0x01E4D49D, 0x0FA5DD70, 5}, nullptr},
      {"an id written in hexadecimal", oneMember("name=\"a\" type=\"long\" id=\"0x10\""), {16}, nullptr},
      {"the largest struct id", oneMember("name=\"a\" type=\"long\" id=\"268419071\""), {268419071}, nullptr},
      {"a struct id beyond the range", oneMember("name=\"a\" type=\"long\" id=\"268419072\""), {},
       "id attribute must be in the interval [0,268419071]"},
      {"a negative struct id", oneMember("name=\"a\" type=\"long\" id=\"-1\""), {},
       "id attribute must be in the interval [0,268419071]"},
      {"id and hashid", oneMember("name=\"a\" type=\"long\" id=\"1\" hashid=\"a\""), {},
       "Attributes 'id' or 'hashid' cannot be set simultaneously"},
      {"an id without digits", oneMember("name=\"a\" type=\"long\" id=\"seven\""), {}, "integer expected"},
      {"sparse without id", oneMember("name=\"a\" type=\"long\"", "sparse_valuetype"), {},
       "Attributes 'id' or 'hashid' are required"},
      {"sparse id 65520", oneMember("name=\"a\" type=\"long\" id=\"65520\"", "sparse_valuetype"), {},
       "id attribute must be in the interval [0,0xFFF0]"},
      {"sparse id 65519", oneMember("name=\"a\" type=\"long\" id=\"65519\"", "sparse_valuetype"), {65519}, nullptr},
      {"an id on a typedef",
       typesDocument("<typedef name=\"S\" type=\"long\" id=\"3\"/>"), {},
       "id attribute is only applicable to sparse_valuetype, valuetype, struct, and union"},
      {"union members are numbered too",
       typesDocument("<union name=\"S\"><member name=\"a\" type=\"long\"/><member name=\"b\" type=\"long\" "
                     "id=\"7\"/><member name=\"c\" type=\"long\"/></union>"),
       {1, 7, 8}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    DDS_TypeCode *s = parseS(c.document);
    if (c.ids.empty()) {
      EXPECT_EQ(nullptr, s);
    } else {
      ASSERT_NE(nullptr, s);
      ASSERT_EQ(c.ids.size(), DDS_TypeCode_member_count(s, nullptr));
      for (size_t i = 0; i < c.ids.size(); ++i) {
        // Compared by position, which also proves that members stay in document order even where
        // their ids don't rise, as in {1, 0x0FA5DD70, 2}.
        EXPECT_EQ(c.ids[i], DDS_TypeCode_member_id(s, static_cast<DDS_UnsignedLong>(i), nullptr)) << i;
      }
    }
    if (c.message != nullptr) {
      EXPECT_TRUE(log_.contains(c.message)) << log_.text();
    }
  }
}

TEST_F(XmlTypeCodeTest, ExplicitIdsAreRecordedPerMember) {
  // Follows the bookkeeping behind the ids. The explicit 4 is flagged and moves the running number
  // to 4, the hashid changes neither, and the last member is numbered 5, which is where
  // lastMemberId must stand.
  ASSERT_NE(nullptr, parseS(typesDocument("<valuetype name=\"S\"><member name=\"a\" type=\"long\" id=\"4\"/>"
                                          "<member name=\"b\" type=\"long\" hashid=\"b\"/>"
                                          "<member name=\"c\" type=\"long\"/></valuetype>")));
  auto *s = reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("S"));
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(1, s->memberIdGiven[0]);
  EXPECT_EQ(0, s->memberIdGiven[1]);  // a hashid is no explicit id
  EXPECT_EQ(0, s->memberIdGiven[2]);
  EXPECT_EQ(5, s->lastMemberId);
}

TEST_F(XmlTypeCodeTest, IdBookkeepingGrowsBeyondItsFirstCapacity) {
  // Members with an even index carry the id 200 + i and the odd ones carry none. An odd member
  // gets its predecessor's id plus one, 200 + (i - 1) + 1, so the ids run from 200 to 269 without
  // a gap and the check below can use one formula for both.
  std::string body = "<struct name=\"S\">";
  for (int i = 0; i < 70; ++i) {
    body += "<member name=\"m" + std::to_string(i) + "\" type=\"long\"" + (i % 2 == 0 ? " id=\"" + std::to_string(200 + i) + "\"" : std::string()) + "/>";
  }
  body += "</struct>";
  DDS_TypeCode *s = parseS(typesDocument(body));
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(70u, DDS_TypeCode_member_count(s, nullptr));
  auto *object = reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("S"));
  // The flag array starts at 32 entries, as ScopedNameOfNothingIsNull checks, and 70 members
  // outgrow both 32 and 64. The loop below then makes sure that the flags written before the array
  // grew were carried over.
  EXPECT_EQ(128, object->memberIdGivenCapacity);
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(i % 2 == 0 ? 1 : 0, object->memberIdGiven[i]) << i;
    EXPECT_EQ(200 + i, DDS_TypeCode_member_id(s, static_cast<DDS_UnsignedLong>(i), nullptr)) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Key, optional and required
// ---------------------------------------------------------------------------------------------
TEST_F(XmlTypeCodeTest, KeyAndOptionalRules) {
  // Minus one can't be mistaken for a set of member flags, where 0 is a valid result (an optional
  // member), so it can share the field with them.
  constexpr int kRefused = -1;
  struct Case {
    const char *container;
    const char *attributes;
    int flags;  // member flags, or kRefused
    const char *message;
  };
  // A struct member is required unless told otherwise. A key member carries the key flag alone,
  // without the required one. The attributes required and optional may both appear as long as they
  // say opposite things. Union members take neither key nor optional, not even optional="false",
  // while members of a sparse type have no flag by default.
  const Case cases[] = {
      {"struct", "", DDS_MEMBER_FLAG_REQUIRED, nullptr},
      {"struct", "key=\"true\"", DDS_MEMBER_FLAG_KEY, nullptr},
      {"struct", "optional=\"true\"", 0, nullptr},
      {"struct", "optional=\"false\" required=\"true\"", DDS_MEMBER_FLAG_REQUIRED, nullptr},
      {"struct", "required=\"false\"", 0, nullptr},
      {"struct", "optional=\"true\" required=\"true\"", kRefused,
       "inconsistent values for attributes 'required' and 'optional'"},
      {"struct", "optional=\"false\" required=\"false\"", kRefused,
       "inconsistent values for attributes 'required' and 'optional'"},
      {"struct", "key=\"true\" optional=\"true\"", kRefused, "keyed members can't be optional"},
      {"struct", "key=\"maybe\"", kRefused, "boolean expected"},
      {"struct", "optional=\"maybe\"", kRefused, "boolean expected"},
      {"struct", "required=\"2\"", kRefused, "boolean expected"},
      {"union", "", 0, nullptr},
      {"union", "optional=\"false\"", kRefused, "members in unions are always optional"},
      {"union", "key=\"true\"", kRefused, "members in unions are always optional"},
      {"sparse_valuetype", "id=\"1\"", 0, nullptr},
      {"sparse_valuetype", "id=\"1\" key=\"true\"", DDS_MEMBER_FLAG_KEY, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.container) + " " + c.attributes);
    log_.clear();
    DDS_TypeCode *s = parseS(oneMember(std::string("name=\"m\" type=\"long\" ") + c.attributes, c.container));
    // A refused document has no S, so this branch leaves before the type code is used.
    if (c.flags == kRefused) {
      EXPECT_EQ(nullptr, s);
      EXPECT_TRUE(log_.contains(c.message)) << log_.text();
      continue;
    }
    ASSERT_NE(nullptr, s) << log_.text();
    ASSERT_EQ(1u, s->_memberCount);
    // The whole flag word is compared, not single bits, so an extra flag fails the case too.
    EXPECT_EQ(c.flags, s->_members[0]._flags);
  }
}

TEST_F(XmlTypeCodeTest, OptionalRuleReportsThroughTheErrorFlag) {
  // Called on its own: false is both a value and the failure, so the flag tells them apart.
  ASSERT_NE(nullptr, parseS(oneMember("name=\"m\" type=\"long\"")));
  auto *s = reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("S"));
  DDS_XMLContext context{};
  // Attributes come as one array of alternating names and values, closed by a null pointer, the
  // form in which the parser hands them to the class functions.
  const char *required[] = {"required", "true", nullptr};
  EXPECT_EQ(0, DDS_XMLTypeCode_get_optional_attribute(s, required, &context));
  EXPECT_EQ(0, context.error);
  // A member can't be both required and optional. The result is 0, the same as for a plain
  // required member one call earlier, and the error flag alone tells the two apart.
  const char *both[] = {"required", "true", "optional", "true", nullptr};
  EXPECT_EQ(0, DDS_XMLTypeCode_get_optional_attribute(s, both, &context));
  EXPECT_EQ(1, context.error);
  // Cleared by hand, because otherwise the 1 from the contradiction would still be there and the
  // check after the next call would say nothing about that call.
  context.error = 0;
  // Required and optional are opposites, so required="no" alone makes the member optional and the
  // result is 1. The word "no" reads as false here, while the "2" in KeyAndOptionalRules is
  // refused as no boolean at all.
  const char *notRequired[] = {"required", "no", nullptr};
  EXPECT_EQ(1, DDS_XMLTypeCode_get_optional_attribute(s, notRequired, &context));
  EXPECT_EQ(0, context.error);
}

// ---------------------------------------------------------------------------------------------
// The other attributes
// ---------------------------------------------------------------------------------------------
TEST_F(XmlTypeCodeTest, AttributeErrors) {
  // Calls process_member directly on the object of an empty struct, not through a document, so
  // that both its return value and the error flag it leaves behind can be seen.
  struct Case {
    const char *attributes;
    const char *message;
    // True where the value itself could not be read as a boolean or an integer: the flag is then
    // already set when process_member returns 0. In the other cases it is still 0, and a caller
    // that looked at the flag alone would miss the failure.
    bool setsFlagItself;
  };
  // Bit fields are decided by the type's name and not by its kind: "int32" is refused here,
  // although "long", which gives the same DDS_TK_LONG, is accepted in
  // BitFieldsVisibilityAndPointers. With external="x" beside a valid pointer the member still
  // fails, as external is the one that counts.
  const Case cases[] = {
      {"type=\"long\"", "Attribute 'name' is required", false},
      {"name=\"m\"", "Attribute 'type' is required", false},
      {"name=\"m\" type=\"nonBasic\"", "Attribute 'nonBasicTypeName' is required", false},
      {"name=\"m\" type=\"long\" mustUnderstand=\"true\"", "Attribute 'mustUnderstand' cannot be 'True'", false},
      {"name=\"m\" type=\"long\" mustUnderstand=\"perhaps\"", "boolean expected", true},
      {"name=\"m\" type=\"long\" visibility=\"protected\"",
       "visibility value not valid (expected 'private' or 'public')", false},
      {"name=\"m\" type=\"long\" pointer=\"sometimes\"", "boolean expected", true},
      {"name=\"m\" type=\"long\" external=\"x\" pointer=\"true\"", "boolean expected", true},
      {"name=\"m\" type=\"long\" bitField=\"three\"", "integer expected", true},
      {"name=\"m\" type=\"boolean\" bitField=\"1\"", "bit fields are not allowed with this member type", false},
      {"name=\"m\" type=\"int32\" bitField=\"1\"", "bit fields are not allowed with this member type", false},
      {"name=\"m\" type=\"long\" arrayDimensions=\"\"", "at least one dimension is required", false},
      {"name=\"m\" type=\"long\" arrayDimensions=\" , \"", "error processing array dimensions", false},
      {"name=\"m\" type=\"long\" arrayDimensions=\"2+\"", "error processing array dimensions", false},
      {"name=\"m\" type=\"long\" sequenceMaxLength=\"(\"", "error evaluating expression", false},
      {"name=\"m\" type=\"string\" stringMaxLength=\"1/\"", "error evaluating expression", false},
      {"name=\"m\" type=\"nonBasic\" nonBasicTypeName=\"C\"",
       "type 'C' is not a struct, enum, bitset, typedef, valuetype, sparse_valuetype or union", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attributes);
    // Parsed again for each case, so S has no members when the call is made and the count of 0 at
    // the end shows that the refused member was not added. C is a constant, which lets the last
    // case name something that exists but is no type.
    ASSERT_NE(nullptr, parseS(typesDocument("<const name=\"C\" type=\"long\" value=\"3\"/>"
                                            "<struct name=\"S\"/>")));
    auto *s = reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("S"));
    // The member's own attributes from the document's text form.
    std::vector<std::string> parts;
    // Splits the text into names and values. In name="m" type="long" the first round takes name up
    // to the equals sign and m from between the quotes, then drops the rest up to the next name.
    // It relies on each attribute having an equals sign and two quotes and on values without
    // quotes in them.
    std::string text = c.attributes;
    while (!text.empty()) {
      const size_t eq = text.find('=');
      const size_t open = text.find('"', eq);
      const size_t close = text.find('"', open + 1);
      std::string name = text.substr(0, eq);
      name.erase(0, name.find_first_not_of(' '));
      parts.push_back(name);
      parts.push_back(text.substr(open + 1, close - open - 1));
      text = text.substr(close + 1);
      // When no text but blanks is left, find_first_not_of gives npos; the whole size is erased
      // then, so the text becomes empty and the loop ends.
      text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    }
    std::vector<const char *> attributes;
    // The pointers are taken after the last push_back into parts. Taken earlier, they could
    // dangle, since a vector that grows moves its strings, and a short string keeps its characters
    // inside itself.
    for (const std::string &part : parts) attributes.push_back(part.c_str());
    attributes.push_back(nullptr);
    log_.clear();
    DDS_XMLContext context{};
    EXPECT_EQ(0, DDS_XMLTypeCode_process_member(s, attributes.data(), &context));
    EXPECT_TRUE(log_.contains(c.message)) << log_.text();
    EXPECT_TRUE(log_.contains("Parse error")) << log_.text();
    EXPECT_EQ(c.setsFlagItself ? 1 : 0, context.error);
    EXPECT_EQ(0u, DDS_TypeCode_member_count(s->typeCode, nullptr));
  }
}

TEST_F(XmlTypeCodeTest, BitFieldsVisibilityAndPointers) {
  // The first member has no name, which is allowed because it is a bit field; the same omission is
  // an error in AttributeErrors. The last one carries resolveName, default, min, max, range, unit
  // and oneway, which must be accepted without failing the document.
  DDS_TypeCode *s = parseS(typesDocument(
      "<valuetype name=\"S\"><member type=\"long\" bitField=\"3\"/>"
      "<member name=\"u\" type=\"unsignedShort\" bitField=\"0\"/>"
      "<member name=\"p\" type=\"long\" visibility=\"private\" pointer=\"true\"/>"
      "<member name=\"e\" type=\"long\" external=\"false\" pointer=\"true\"/>"
      "<member name=\"x\" type=\"long\" external=\"true\" resolveName=\"r\" default=\"1\" min=\"0\" max=\"9\" "
      "range=\"x\" unit=\"m\" oneway=\"y\"/></valuetype>"));
  ASSERT_NE(nullptr, s) << log_.text();
  ASSERT_EQ(5u, DDS_TypeCode_member_count(s, nullptr));
  EXPECT_STREQ("", DDS_TypeCode_member_name(s, 0, nullptr));
  // The width keeps its full meaning: 0 is a real bit field of no bits, and a member without the
  // attribute reports -1. A check for a width above 0 would wrongly treat the second member as no
  // bit field.
  EXPECT_EQ(3, DDS_TypeCode_member_bitfield_bits(s, 0, nullptr));
  EXPECT_EQ(0, DDS_TypeCode_member_bitfield_bits(s, 1, nullptr));
  EXPECT_EQ(-1, DDS_TypeCode_member_bitfield_bits(s, 2, nullptr));
  EXPECT_EQ(DDS_VISIBILITY_PRIVATE, DDS_TypeCode_member_visibility(s, 2, nullptr));
  // The member has no visibility attribute, so this is the default: public unless private is
  // written.
  EXPECT_EQ(DDS_VISIBILITY_PUBLIC, DDS_TypeCode_member_visibility(s, 3, nullptr));
  EXPECT_TRUE(DDS_TypeCode_is_member_pointer(s, 2, nullptr));
  EXPECT_FALSE(DDS_TypeCode_is_member_pointer(s, 3, nullptr));  // external wins over pointer
  EXPECT_TRUE(DDS_TypeCode_is_member_pointer(s, 4, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Dimensions and bounds
// ---------------------------------------------------------------------------------------------
TEST_F(XmlTypeCodeTest, DimensionsAndBounds) {
  // Shows how the three attributes build the type from the inside out. The string bound shapes the
  // element, the sequence bound wraps it in a sequence, and the dimensions wrap the result in an
  // array, so sequenceMaxLength="7" with arrayDimensions="2" is an array of 2 sequences and not a
  // sequence of arrays.
  struct Case {
    const char *attributes;
    DDS_TCKind kind;
    std::vector<DDS_UnsignedLong> dimensions;
    DDS_UnsignedLong bound;  // sequence or string bound (of the array's element for arrays)
  };
  // N is 4, so "N*2,N+1" gives 8 and 5. Blanks are dropped even inside a number, which turns " 1 0
  // " into 10, and a comma at the end adds no dimension. A literal sequence bound of 0 stays 0,
  // while a negative bound takes the default, 100 for sequences and 255 for strings.
  const Case cases[] = {
      {"type=\"long\" arrayDimensions=\"2, 3\"", DDS_TK_ARRAY, {2, 3}, 0},
      {"type=\"long\" arrayDimensions=\" 1 0 \"", DDS_TK_ARRAY, {10}, 0},
      {"type=\"long\" arrayDimensions=\"N*2,N+1\"", DDS_TK_ARRAY, {8, 5}, 0},
      {"type=\"long\" arrayDimensions=\"4,\"", DDS_TK_ARRAY, {4}, 0},
      {"type=\"long\" sequenceMaxLength=\"N\"", DDS_TK_SEQUENCE, {}, 4},
      {"type=\"long\" sequenceMaxLength=\"0\"", DDS_TK_SEQUENCE, {}, 0},
      {"type=\"long\" sequenceMaxLength=\"-1\"", DDS_TK_SEQUENCE, {}, 100},
      {"type=\"long\" sequenceMaxLength=\"7\" arrayDimensions=\"2\"", DDS_TK_ARRAY, {2}, 7},
      {"type=\"string\"", DDS_TK_STRING, {}, 255},
      {"type=\"string\" stringMaxLength=\"-5\"", DDS_TK_STRING, {}, 255},
      {"type=\"wstring\" stringMaxLength=\"N\"", DDS_TK_WSTRING, {}, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attributes);
    // The constant stands before the struct, so its value is known when the member is read. The
    // same attributes with a constant defined later are the subject of
    // ForwardReferencesWaitForTheEndOfTheTypesElement.
    DDS_TypeCode *s = parseS(typesDocument("<const name=\"N\" type=\"long\" value=\"4\"/><struct name=\"S\">"
                                           "<member name=\"m\" " + std::string(c.attributes) + "/></struct>"));
    ASSERT_NE(nullptr, s) << log_.text();
    const DDS_TypeCode *type = DDS_TypeCode_member_type(s, 0, nullptr);
    ASSERT_EQ(c.kind, DDS_TypeCode_kind(type, nullptr));
    if (c.kind == DDS_TK_ARRAY) {
      ASSERT_EQ(c.dimensions.size(), DDS_TypeCode_array_dimension_count(type, nullptr));
      for (size_t d = 0; d < c.dimensions.size(); ++d) {
        EXPECT_EQ(c.dimensions[d], DDS_TypeCode_array_dimension(type, static_cast<DDS_UnsignedLong>(d), nullptr));
      }
      const DDS_TypeCode *element = DDS_TypeCode_content_type(type, nullptr);
      // For arrays a bound of 0 in the table means that there is no sequence, and the element must
      // then be the long itself.
      if (c.bound != 0) {
        ASSERT_EQ(DDS_TK_SEQUENCE, DDS_TypeCode_kind(element, nullptr));  // an array of sequences
        EXPECT_EQ(c.bound, DDS_TypeCode_length(element, nullptr));
        EXPECT_EQ(DDS_TK_LONG, DDS_TypeCode_kind(DDS_TypeCode_content_type(element, nullptr), nullptr));
      } else {
        EXPECT_EQ(DDS_TK_LONG, DDS_TypeCode_kind(element, nullptr));
      }
    } else {
      EXPECT_EQ(c.bound, DDS_TypeCode_length(type, nullptr));
    }
  }
}

TEST_F(XmlTypeCodeTest, NegativeBoundsTakeTheClassDefaults) {
  // Has to be the first call in the test: parseS asks for the parser without arguments and would
  // otherwise make one without the defaults record, and the bounds would be 255 and 100.
  parser(true, 16, 8);  // the classes carry a defaults record of 16 and 8
  DDS_TypeCode *withDefaults =
      parseS(typesDocument("<struct name=\"S\"><member name=\"a\" type=\"string\"/>"
                           "<member name=\"b\" type=\"long\" sequenceMaxLength=\"-1\"/>"
                           "<member name=\"c\" type=\"wstring\" stringMaxLength=\"-3\" sequenceMaxLength=\"2\"/>"
                           "</struct>"));
  ASSERT_NE(nullptr, withDefaults) << log_.text();
  EXPECT_EQ(16u, DDS_TypeCode_length(DDS_TypeCode_member_type(withDefaults, 0, nullptr), nullptr));
  EXPECT_EQ(8u, DDS_TypeCode_length(DDS_TypeCode_member_type(withDefaults, 1, nullptr), nullptr));
  const DDS_TypeCode *c = DDS_TypeCode_member_type(withDefaults, 2, nullptr);
  // The outer type of the third member is the sequence with its written bound of 2. Its element is
  // the wstring, whose -3 was replaced by the default 16, so the two bounds are settled
  // independently of each other.
  EXPECT_EQ(2u, DDS_TypeCode_length(c, nullptr));
  EXPECT_EQ(16u, DDS_TypeCode_length(DDS_TypeCode_content_type(c, nullptr), nullptr));
}

// A dimension is a number from 1 to 2147483647, written directly or through a constant known
// before the member or only at the end of the `types` element; anything else refuses the
// document with a message naming the member and the dimension's text.
TEST_F(XmlTypeCodeTest, DimensionsMustBePositiveHoweverTheyAreWritten) {
  struct Case {
    const char *dimensions;
    // Written as a sign, a name, an equals sign and a value: "<K=3" puts a constant K of value 3
    // before the struct, ">K=3" puts it after.
    const char *constants;  // before ("<" prefix) or after the struct; empty for none
    std::vector<DDS_UnsignedLong> expected;  // empty: refused
    const char *refusedText;
  };
  // The refusal quotes the text of the failing dimension as it was written and not its value:
  // "K+1" with K at -2 comes to -1 but is reported as 'K+1', and in "3, 0" only the '0' is named.
  // 4294967296 is there because cut to 32 bits it would be 0, and 2147483648 because it is one
  // above the largest accepted dimension.
  const Case cases[] = {
      {"3,4", "", {3, 4}, nullptr},
      {"K, 4", "<K=3", {3, 4}, nullptr},
      {"K, 4", ">K=3", {3, 4}, nullptr},
      {"2147483647", "", {2147483647u}, nullptr},
      {"0", "", {}, "0"},
      {"3, 0", "", {}, "0"},
      {"-1", "", {}, "-1"},
      {"x", "", {}, "x"},
      {"4294967296", "", {}, "4294967296"},
      {"2147483648", "", {}, "2147483648"},
      {"2, K", "<K=0", {}, "K"},
      {"2, K", ">K=0", {}, "K"},
      {"K", "<K=-1", {}, "K"},
      {"K", ">K=-1", {}, "K"},
      {"K+1", ">K=-2", {}, "K+1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.dimensions) + " " + c.constants);
    std::string constant;
    // Without a constant the text stays empty, and the order of the two parts below makes no
    // difference.
    if (c.constants[0] != '\0') {
      const std::string text = c.constants + 1;
      const size_t eq = text.find('=');
      constant = "<const name=\"" + text.substr(0, eq) + "\" type=\"long\" value=\"" + text.substr(eq + 1) + "\"/>";
    }
    const bool before = c.constants[0] == '<';
    const std::string structText = std::string("<struct name=\"S\"><member name=\"grid\" type=\"long\" arrayDimensions=\"") +
                                   c.dimensions + "\"/></struct>";
    log_.clear();
    // With the constant behind the struct the dimension can't be computed while the member is
    // read, so the check must be made again when the types element ends. Both orders have to give
    // the same result and the same message.
    DDS_TypeCode *s = parseS(typesDocument(before ? constant + structText : structText + constant));
    if (c.expected.empty()) {
      EXPECT_EQ(nullptr, s);
      EXPECT_TRUE(log_.contains(std::string("array dimension '") + c.refusedText +
                                "' of member 'grid' is not a number from 1 to 2147483647"))
          << log_.text();
      continue;
    }
    ASSERT_NE(nullptr, s) << log_.text();
    const DDS_TypeCode *type = DDS_TypeCode_member_type(s, 0, nullptr);
    ASSERT_EQ(DDS_TK_ARRAY, DDS_TypeCode_kind(type, nullptr));
    ASSERT_EQ(c.expected.size(), DDS_TypeCode_array_dimension_count(type, nullptr));
    for (size_t d = 0; d < c.expected.size(); ++d) {
      EXPECT_EQ(c.expected[d], DDS_TypeCode_array_dimension(type, static_cast<DDS_UnsignedLong>(d), nullptr));
    }
  }
  // A typedef's dimension waiting on a constant names the typedef.
  log_.clear();
  EXPECT_EQ(nullptr, parser().parse(typesDocument("<typedef name=\"Row\" type=\"long\" arrayDimensions=\"W\"/>"
                                                  "<const name=\"W\" type=\"long\" value=\"0\"/>")
                                        .c_str()));
  EXPECT_TRUE(log_.contains("array dimension 'W' of member 'Row' is not a number from 1 to 2147483647")) << log_.text();
}

// A string or sequence bound of 0 stays 0 and a negative one takes the default, whether written
// directly or through a constant defined after the member.
// A bound written directly and one through a later constant share the defaults of their kind; a
// constant's bound takes the default below 1, where a literal 0 stays 0.
TEST_F(XmlTypeCodeTest, BoundsDirectlyAndThroughALaterConstant) {
  struct Case {
    const char *type;
    const char *attribute;
    const char *value;
    DDS_UnsignedLong direct;
    DDS_UnsignedLong throughConstant;
  };
  const Case cases[] = {
      {"long", "sequenceMaxLength", "0", 0, 100},   {"long", "sequenceMaxLength", "-1", 100, 100},
      {"long", "sequenceMaxLength", "6", 6, 6},     {"string", "stringMaxLength", "0", 0, 255},
      {"wstring", "stringMaxLength", "0", 0, 255},  {"string", "stringMaxLength", "-3", 255, 255},
  };
  for (const Case &c : cases) {
    // Runs the value twice: once in the attribute itself, and once as the constant B defined
    // behind the struct, so that the bound is settled at the end of the types element. For a
    // sequence bound of 0 the first way gives 0 and the second gives 100.
    for (const bool throughConstant : {false, true}) {
      SCOPED_TRACE(std::string(c.attribute) + "=" + c.value + (throughConstant ? " through a later constant" : ""));
      const std::string member = std::string("<struct name=\"S\"><member name=\"m\" type=\"") + c.type + "\" " +
                                 c.attribute + "=\"" + (throughConstant ? "B" : c.value) + "\"/></struct>";
      const std::string constant =
          throughConstant ? std::string("<const name=\"B\" type=\"long\" value=\"") + c.value + "\"/>" : "";
      DDS_TypeCode *s = parseS(typesDocument(member + constant));
      ASSERT_NE(nullptr, s) << log_.text();
      EXPECT_EQ(throughConstant ? c.throughConstant : c.direct,
                DDS_TypeCode_length(DDS_TypeCode_member_type(s, 0, nullptr), nullptr));
    }
  }
}

TEST_F(XmlTypeCodeTest, DimensionsFromTextDirectly) {
  ASSERT_NE(nullptr, parseS(typesDocument("<struct name=\"S\"/>")));
  auto *s = reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("S"));
  DDS_XMLContext context{};
  DDS_UnsignedLongSeq dimensions;
  // Shows what one text may hold: tabs and line breaks between the parts, a hexadecimal number
  // (0x10 is 16) and a character constant, which counts by its code ('A' is 65).
  EXPECT_EQ(1, DDS_XMLTypeCode_get_array_dimensions_from_str(s, &dimensions, "\t7 ,\n0x10, 'A'", -1, &context));
  ASSERT_EQ(3, dimensions.length());
  EXPECT_EQ(7u, dimensions[0]);
  EXPECT_EQ(16u, dimensions[1]);
  EXPECT_EQ(65u, dimensions[2]);
  // Refilled from nothing on each call.
  EXPECT_EQ(1, DDS_XMLTypeCode_get_array_dimensions_from_str(s, &dimensions, "5", -1, &context));
  ASSERT_EQ(1, dimensions.length());
  EXPECT_EQ(5u, dimensions[0]);
  for (const char *bad : {"", "   ", "\n"}) {
    log_.clear();
    // A text with nothing but blanks is refused with a message, but the error flag stays 0, as
    // checked after the loop. The caller has to act on the returned 0.
    EXPECT_EQ(0, DDS_XMLTypeCode_get_array_dimensions_from_str(s, &dimensions, bad, -1, &context));
    EXPECT_TRUE(log_.contains("at least one dimension is required"));
  }
  EXPECT_EQ(0, context.error);
  DDS_UnsignedLongSeq_set_maximum(&dimensions, 0);
}

TEST_F(XmlTypeCodeTest, ForwardReferencesWaitForTheEndOfTheTypesElement) {
  // S uses the type P and the constant N, and both are defined after it. The member n needs N in
  // two places, as sequence bound and as first dimension, and the literal 2 beside it must survive
  // the later resolution.
  ASSERT_NE(nullptr,
            parser().parse(typesDocument("<struct name=\"S\"><member name=\"p\" type=\"nonBasic\" nonBasicTypeName=\"P\"/>"
                                         "<member name=\"n\" type=\"long\" sequenceMaxLength=\"N\" arrayDimensions=\"N,2\"/>"
                                         "<member name=\"w\" type=\"string\" stringMaxLength=\"N\"/>"
                                         "</struct><struct name=\"P\"><member name=\"v\" type=\"long\"/></struct>"
                                         "<const name=\"N\" type=\"long\" value=\"6\"/>")
                               .c_str()))
      << log_.text();
  DDS_TypeCode *s = parser().typeCode("S");
  DDS_TypeCode *p = parser().typeCode("P");
  ASSERT_NE(nullptr, s);
  // The member must equal the finished P, with its member v, and not the placeholder that stood
  // there while P was unknown.
  EXPECT_TRUE(DDS_TypeCode_equal(p, DDS_TypeCode_member_type(s, 0, nullptr), nullptr));
  EXPECT_FALSE(DDS_TypeCode_has_unresolved_symbols(s));
  const DDS_TypeCode *n = DDS_TypeCode_member_type(s, 1, nullptr);
  // N is 6, so the type is an array of 6 by 2 whose element is a sequence bounded by 6.
  EXPECT_EQ(6u, DDS_TypeCode_array_dimension(n, 0, nullptr));
  EXPECT_EQ(2u, DDS_TypeCode_array_dimension(n, 1, nullptr));
  EXPECT_EQ(6u, DDS_TypeCode_length(DDS_TypeCode_content_type(n, nullptr), nullptr));
  EXPECT_EQ(6u, DDS_TypeCode_length(DDS_TypeCode_member_type(s, 2, nullptr), nullptr));
  EXPECT_EQ(2, DDS_TypeCode_member_id(s, 1, nullptr));  // positions and ids kept
}

TEST_F(XmlTypeCodeTest, AForwardReferenceHoldsThePlaceholderUntilResolved) {
  // Two structs holding each other: the cycle ends the element without an error, each keeping a
  // placeholder inside.
  ASSERT_NE(nullptr, parser().parse(typesDocument(
                                        "<struct name=\"A\"><member name=\"b\" type=\"nonBasic\" nonBasicTypeName=\"B\"/></struct>"
                                        "<struct name=\"B\"><member name=\"a\" type=\"nonBasic\" nonBasicTypeName=\"A\"/></struct>")
                                        .c_str()))
      << log_.text();
  DDS_TypeCode *a = parser().typeCode("A");
  ASSERT_NE(nullptr, a);
  EXPECT_TRUE(DDS_TypeCode_has_unresolved_symbols(a));
  auto *object = reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("A"));
  // The check on the element object must agree with the check on its type code.
  EXPECT_TRUE(DDS_XMLTypeCode_has_unresolved_symbols(object));
}

TEST_F(XmlTypeCodeTest, UsersOfAProvisionalTypeCopyTheFinishedOne) {
  // S's bound waits on a constant defined later: the typedef and the struct that name S before the
  // end tag must end up with S as the end tag finishes it, not with the provisional bound 1.
  ASSERT_NE(nullptr,
            parser().parse(typesDocument(
                               "<const name=\"LEN\" type=\"long\" value=\"LEN2 + 1\"/>"
                               "<struct name=\"S\"><member name=\"s\" type=\"string\" stringMaxLength=\"LEN\"/>"
                               "<member name=\"d\" type=\"long\" arrayDimensions=\"LEN2\"/></struct>"
                               "<typedef name=\"SAlias\" type=\"nonBasic\" nonBasicTypeName=\"S\"/>"
                               "<struct name=\"W\"><member name=\"c\" type=\"nonBasic\" nonBasicTypeName=\"S\"/>"
                               "<member name=\"a\" type=\"nonBasic\" nonBasicTypeName=\"SAlias\"/></struct>"
                               "<const name=\"LEN2\" type=\"long\" value=\"3\"/>")
                               .c_str()))
      << log_.text();
  DDS_TypeCode *s = parser().typeCode("S");
  ASSERT_NE(nullptr, s);
  // The constants wait on each other as well: LEN is defined first, as LEN2 + 1, and LEN2 is given
  // as 3 at the very end. LEN therefore comes to 4, the string bound, and the array of the second
  // member has 3 elements.
  EXPECT_EQ(4u, DDS_TypeCode_length(DDS_TypeCode_member_type(s, 0, nullptr), nullptr));
  EXPECT_EQ(3u, DDS_TypeCode_array_dimension(DDS_TypeCode_member_type(s, 1, nullptr), 0, nullptr));
  DDS_TypeCode *alias = parser().typeCode("SAlias");
  // Both users are compared with the final S, and W also with the final alias. Since W reaches S
  // directly and through SAlias, the alias has to be brought up to date before W takes it over;
  // otherwise the bounds inside the two members of W would differ.
  EXPECT_TRUE(DDS_TypeCode_equal(s, DDS_TypeCode_content_type(alias, nullptr), nullptr));
  DDS_TypeCode *w = parser().typeCode("W");
  EXPECT_TRUE(DDS_TypeCode_equal(s, DDS_TypeCode_member_type(w, 0, nullptr), nullptr));
  EXPECT_TRUE(DDS_TypeCode_equal(alias, DDS_TypeCode_member_type(w, 1, nullptr), nullptr));
  EXPECT_FALSE(DDS_TypeCode_has_unresolved_symbols(w));
  EXPECT_FALSE(DDS_XMLTypeCode_has_unresolved_symbols(reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("W"))));
}

TEST_F(XmlTypeCodeTest, UsersOfAProvisionalUnionCopyTheFinishedOne) {
  // With the union and enum classes themselves: the discriminator and a label of U wait on names
  // defined later, so S's member must take U as the end tag finishes it.
  std::vector<XmlTypeClassRow> rows = typeFileRows();
  // Replaces the two rows where they stand, so the other classes and their order remain as
  // typeFileRows made them. The test class for unions would not do here, because it fixes the
  // discriminator to long and numbers the labels itself.
  for (XmlTypeClassRow &row : rows) {
    if (std::strcmp(row.tag, "union") == 0) {
      row = XmlTypeClassRow{"union", DDS_XMLUnion_on_start_tag, DDS_XMLUnion_on_end_tag, DDS_XMLUnion_new,
                            DDS_XMLUnion_delete, nullptr};
    } else if (std::strcmp(row.tag, "enum") == 0) {
      row = XmlTypeClassRow{"enum", DDS_XMLEnum_on_start_tag, DDS_XMLEnum_on_end_tag, DDS_XMLEnum_new,
                            DDS_XMLEnum_delete, nullptr};
    }
  }
  // A parser of its own, as the fixture's one is built with the plain test classes. Being local,
  // it is destroyed when the test body ends, before TearDown counts the heap blocks.
  XmlTypeTestParser withUnions(rows);
  ASSERT_TRUE(withUnions.ok());
  ASSERT_NE(nullptr, withUnions.parse(typesDocument(
                                          "<union name=\"U\"><discriminator type=\"nonBasic\" nonBasicTypeName=\"K\"/>"
                                          "<case><caseDiscriminator value=\"L\"/><member name=\"a\" type=\"long\"/></case>"
                                          "</union><struct name=\"S\"><member name=\"u\" type=\"nonBasic\" "
                                          "nonBasicTypeName=\"U\"/></struct><const name=\"L\" type=\"long\" value=\"7\"/>"
                                          "<enum name=\"K\"><enumerator name=\"A\"/></enum>")
                                          .c_str()))
      << log_.text();
  DDS_TypeCode *u = withUnions.typeCode("U");
  ASSERT_NE(nullptr, u);
  // The label was written as L, defined later as 7, and the discriminator type as K, defined last
  // as an enum. Both have to be filled in before S takes its copy of U.
  EXPECT_EQ(7, DDS_TypeCode_member_label(u, 0, 0, nullptr));
  EXPECT_EQ(DDS_TK_ENUM, DDS_TypeCode_kind(DDS_TypeCode_discriminator_type(u, nullptr), nullptr));
  EXPECT_TRUE(DDS_TypeCode_equal(u, DDS_TypeCode_member_type(withUnions.typeCode("S"), 0, nullptr), nullptr));
}

TEST_F(XmlTypeCodeTest, UndefinedNameIsReportedAtItsLine) {
  EXPECT_EQ(nullptr, parser().parse("<types>\n<struct name=\"S\">\n"
                                    "<member name=\"x\" type=\"nonBasic\" nonBasicTypeName=\"Missing\"/>\n"
                                    "</struct>\n</types>\n"));
  EXPECT_TRUE(log_.contains("Parse error at line 3: type 'Missing' not found")) << log_.text();
}

TEST_F(XmlTypeCodeTest, NamedTypesAndTypedefs) {
  // A type in a module is reached from outside as "M::P" or, with leading colons, as "::M::T". The
  // name stored in the type code has no leading colons in either case.
  DDS_TypeCode *s = parseS(typesDocument(
      "<module name=\"M\"><struct name=\"P\"><member name=\"v\" type=\"long\" id=\"9\"/></struct>"
      "<typedef name=\"T\" type=\"nonBasic\" nonBasicTypeName=\"P\" arrayDimensions=\"3\"/>"
      "<typedef name=\"L\" type=\"long\" pointer=\"true\"/></module>"
      "<struct name=\"S\"><member name=\"p\" type=\"nonBasic\" nonBasicTypeName=\"M::P\"/>"
      "<member name=\"t\" type=\"nonBasic\" nonBasicTypeName=\"::M::T\"/></struct>"));
  ASSERT_NE(nullptr, s) << log_.text();
  DDS_TypeCode *p = parser().typeCode("M::P");
  EXPECT_STREQ("M::P", DDS_TypeCode_name(p, nullptr));
  EXPECT_TRUE(DDS_TypeCode_equal(p, DDS_TypeCode_member_type(s, 0, nullptr), nullptr));
  const DDS_TypeCode *t = DDS_TypeCode_member_type(s, 1, nullptr);
  // The member keeps the alias as a type of its own. Beneath it is the array from the typedef's
  // arrayDimensions, and beneath that the struct P, so the typedef's dimensions belong to the
  // alias and not to the member that uses it.
  ASSERT_EQ(DDS_TK_ALIAS, DDS_TypeCode_kind(t, nullptr));
  EXPECT_STREQ("M::T", DDS_TypeCode_name(t, nullptr));
  const DDS_TypeCode *array = DDS_TypeCode_content_type(t, nullptr);
  ASSERT_EQ(DDS_TK_ARRAY, DDS_TypeCode_kind(array, nullptr));
  EXPECT_TRUE(DDS_TypeCode_equal(p, DDS_TypeCode_content_type(array, nullptr), nullptr));
  // A typedef continues the numbering of the type it names.
  EXPECT_EQ(9, reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("M::T"))->lastMemberId);
  DDS_TypeCode *l = parser().typeCode("M::L");
  EXPECT_TRUE(DDS_TypeCode_is_alias_pointer(l, nullptr));
  EXPECT_EQ(DDS_TK_LONG, DDS_TypeCode_kind(DDS_TypeCode_content_type(l, nullptr), nullptr));
}

// ---------------------------------------------------------------------------------------------
// Scoped names, extensibility, placeholder
// ---------------------------------------------------------------------------------------------
TEST_F(XmlTypeCodeTest, ScopedNames) {
  ASSERT_NE(nullptr, parser().parse(typesDocument("<module name=\"M\"><struct name=\"P\"/></module><struct name=\"Q\"/>")
                                        .c_str()));
  EXPECT_STREQ("M::P", DDS_XMLTypeCode_get_scoped_name(reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("M::P"))));
  EXPECT_STREQ("Q", DDS_XMLTypeCode_get_scoped_name(reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("Q"))));
  EXPECT_STREQ("M::P", DDS_TypeCode_name(parser().typeCode("M::P"), nullptr));

  // Inside a configuration document the enclosing `types` element's name is dropped.
  XmlTypeClassRow dds{"dds", ignoreStartTag, ignoreEndTag, newPlainTestObject, deletePlainTestObject, nullptr};
  dds.root = true;
  std::vector<XmlTypeClassRow> rows = typeFileRows();
  // Makes types an ordinary element under dds, which takes over as the root. rows[0] is the types
  // row because typeFileRows lists it first.
  rows[0].root = false;
  rows.push_back(dds);
  XmlTypeTestParser configuration(rows);
  ASSERT_TRUE(configuration.ok());
  ASSERT_NE(nullptr, configuration.parse("<dds><types name=\"T\"><module name=\"M\"><struct name=\"P\"/></module>"
                                         "<struct name=\"Q\"/></types></dds>"));
  auto *p = reinterpret_cast<DDS_XMLTypeCode *>(configuration.lookup("T::M::P"));
  ASSERT_NE(nullptr, p);
  // The full name keeps T, the name of the types element; the scoped name drops the leading colons
  // and that first component. The type code was created from the scoped name, so the same struct
  // gets the same type name in a plain type file and in a configuration document. Lookups by name
  // still need the T.
  EXPECT_STREQ("::T::M::P", DDS_XMLObject_get_fully_qualified_name(&p->parent));
  EXPECT_STREQ("M::P", DDS_XMLTypeCode_get_scoped_name(p));
  EXPECT_STREQ("M::P", DDS_TypeCode_name(p->typeCode, nullptr));
  EXPECT_STREQ("Q", DDS_XMLTypeCode_get_scoped_name(reinterpret_cast<DDS_XMLTypeCode *>(configuration.lookup("T::Q"))));
}

TEST_F(XmlTypeCodeTest, ScopedNameOfNothingIsNull) {
  // A type object directly under a `dds` root has no name left once the first component goes.
  DDS_XMLExtensionClass *rootClass =
      DDS_XMLExtensionClass_new("dds", nullptr, 0, 1, ignoreStartTag, ignoreEndTag, newPlainTestObject, deletePlainTestObject, nullptr);
  DDS_XMLExtensionClass *structClass = DDS_XMLExtensionClass_new("struct", nullptr, 0, 0, onTestTypeStartTag,
                                                                 onTestTypeEndTag, newTestType, deleteTestType, nullptr);
  ASSERT_NE(nullptr, rootClass);
  ASSERT_NE(nullptr, structClass);
  DDS_XMLObject root{};
  // The root object lives on the stack and has no parser behind it, so the test does the work of
  // the new and delete functions itself: initialize here, finalize at the end.
  ASSERT_TRUE(DDS_XMLObject_initialize(&root, rootClass, nullptr, "", nullptr));
  DDS_XMLTypeCode self{};
  ASSERT_TRUE(DDS_XMLTypeCode_initialize(&self, structClass, &root, "S"));
  EXPECT_EQ(nullptr, DDS_XMLTypeCode_get_scoped_name(&self));
  EXPECT_EQ(1, DDS_XMLTypeCode_is_top_level(&self));
  // The state right after initialize: room for 32 id flags, the sequential id scheme, a running
  // number of 0 and no type code. The first member processed after this would be numbered 1.
  EXPECT_EQ(32, self.memberIdGivenCapacity);
  EXPECT_EQ(0, self.autoidKind);
  EXPECT_EQ(0, self.lastMemberId);
  EXPECT_EQ(nullptr, DDS_XMLTypeCode_get_dds_typecode(&self));
  // Taken down in the reverse of the order of making: the type object refers to its parent and to
  // its class, and the root to its own class, so the classes are deleted last.
  DDS_XMLTypeCode_finalize(&self);
  DDS_XMLObject_finalize(&root);
  DDS_XMLExtensionClass_delete(structClass);
  DDS_XMLExtensionClass_delete(rootClass);
}

TEST_F(XmlTypeCodeTest, TopLevelByTag) {
  // Whether a type counts as top level follows from the tag of its class alone. The objects have
  // no parent and no type code here, yet struct, union and the two valuetype tags answer 1 while
  // typedef, enum and bitset answer 0.
  for (const char *tag : {"struct", "union", "valuetype", "sparse_valuetype", "typedef", "enum", "bitset"}) {
    SCOPED_TRACE(tag);
    DDS_XMLExtensionClass *extensionClass = DDS_XMLExtensionClass_new(
        tag, nullptr, 0, 1, onTestTypeStartTag, onTestTypeEndTag, newTestType, deleteTestType, nullptr);
    ASSERT_NE(nullptr, extensionClass);
    DDS_XMLTypeCode self{};
    ASSERT_TRUE(DDS_XMLTypeCode_initialize(&self, extensionClass, nullptr, "X"));
    const bool topLevel = std::string(tag) != "typedef" && std::string(tag) != "enum" && std::string(tag) != "bitset";
    EXPECT_EQ(topLevel ? 1 : 0, DDS_XMLTypeCode_is_top_level(&self));
    DDS_XMLTypeCode_finalize(&self);
    DDS_XMLExtensionClass_delete(extensionClass);
  }
}

TEST_F(XmlTypeCodeTest, ExtensibilityWords) {
  // A missing attribute and an unknown word both give the extensible kind, so the returned kind
  // can't show a mistake; a caller must look at context->error. The words "extensible" and
  // "appendable" mean the same, and the comparison is by case, which makes "Final" an error.
  struct Case {
    const char *text;
    DDS_ExtensibilityKind kind;
    bool error;
  };
  const Case cases[] = {
      {nullptr, DDS_EXTENSIBLE_EXTENSIBILITY, false}, {"extensible", DDS_EXTENSIBLE_EXTENSIBILITY, false},
      {"appendable", DDS_EXTENSIBLE_EXTENSIBILITY, false}, {"mutable", DDS_MUTABLE_EXTENSIBILITY, false},
      {"final", DDS_FINAL_EXTENSIBILITY, false},       {"Final", DDS_EXTENSIBLE_EXTENSIBILITY, true},
      {"", DDS_EXTENSIBLE_EXTENSIBILITY, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
    log_.clear();
    DDS_XMLContext context{};
    EXPECT_EQ(c.kind, DDS_XMLTypeCode_parseExtensibilityFlag(c.text, &context));
    EXPECT_EQ(c.error ? 1 : 0, context.error);
    // Checked in both directions: the message must appear for a bad word and must be absent for a
    // good one.
    EXPECT_EQ(c.error, log_.contains("extensibility value not valid (expected 'final', 'extensible', 'appendable', "
                                     "or 'mutable')"));
  }
  EXPECT_STREQ("final", DDS_XMLTypeCode_get_extensibility_name(DDS_FINAL_EXTENSIBILITY));
  EXPECT_STREQ("extensible", DDS_XMLTypeCode_get_extensibility_name(DDS_EXTENSIBLE_EXTENSIBILITY));
  EXPECT_STREQ("mutable", DDS_XMLTypeCode_get_extensibility_name(DDS_MUTABLE_EXTENSIBILITY));
  // A value outside the three kinds is named "mutable": the function ends in that name and has no
  // error for an unknown kind.
  EXPECT_STREQ("mutable", DDS_XMLTypeCode_get_extensibility_name(static_cast<DDS_ExtensibilityKind>(7)));
}

TEST_F(XmlTypeCodeTest, PlaceholderIsOneStaticStruct) {
  DDS_TypeCode *placeholder = DDS_XMLTypeCode_get_unresolved_typecode();
  ASSERT_EQ(placeholder, DDS_XMLTypeCode_get_unresolved_typecode());
  EXPECT_EQ(DDS_TK_STRUCT, DDS_TypeCode_kind(placeholder, nullptr));
  EXPECT_STREQ("QEX_UnresolvedType", DDS_TypeCode_name(placeholder, nullptr));
  ASSERT_EQ(1u, DDS_TypeCode_member_count(placeholder, nullptr));
  EXPECT_STREQ("dummy", DDS_TypeCode_member_name(placeholder, 0, nullptr));
  EXPECT_EQ(DDS_TK_LONG, DDS_TypeCode_kind(DDS_TypeCode_member_type(placeholder, 0, nullptr), nullptr));
  EXPECT_TRUE(DDS_TypeCode_has_unresolved_symbols(placeholder));
  // Copies of it are recognized anywhere inside a type, and deleting a copy leaves it whole.
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_TypeCode *sequence = DDS_TypeCodeFactory_create_sequence_tc(factory, 3, placeholder, nullptr);
  ASSERT_NE(nullptr, sequence);
  EXPECT_TRUE(DDS_TypeCode_has_unresolved_symbols(sequence));
  DDS_TypeCodeFactory_delete_tc(factory, sequence, nullptr);
  EXPECT_STREQ("dummy", DDS_TypeCode_member_name(placeholder, 0, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Callbacks of the symbol records
// ---------------------------------------------------------------------------------------------
TEST_F(XmlTypeCodeTest, MemberTypeCheckAndNotFoundReport) {
  ASSERT_NE(nullptr, parser().parse(typesDocument("<const name=\"C\" type=\"long\" value=\"1\"/><struct name=\"S\"/>"
                                                  "<module name=\"M\"/>")
                                        .c_str()));
  // Filled in by hand with the fields that the two callbacks use: the line and the name for the
  // message and, for the type check, the object that was found.
  DDS_XMLSymbol symbol{};
  symbol.line = 12;
  std::string name = "S";
  symbol.name = name.data();
  symbol.resolved = parser().lookup("S");
  EXPECT_EQ(1, DDS_XMLTypeCode_validateMemberTypeSymbol(&symbol));
  // Both names exist in the document but are no types: C is a constant and M a module. Finding an
  // object under the name is thus not enough, and the check has to look at what was found.
  for (const char *other : {"C", "M"}) {
    log_.clear();
    name = other;
    // Taken again after each change of name, because assigning to the string may move its
    // characters and leave the old pointer dangling.
    symbol.name = name.data();
    symbol.resolved = parser().lookup(other);
    EXPECT_EQ(0, DDS_XMLTypeCode_validateMemberTypeSymbol(&symbol));
    EXPECT_TRUE(log_.contains("Parse error at line 12: type '" + name +
                              "' is not a struct, enum, bitset, typedef, valuetype, sparse_valuetype or union"))
        << log_.text();
  }
  // A name too long for the message gives the form without it.
  name.assign(600, 'n');
  symbol.name = name.data();
  log_.clear();
  // symbol.resolved still points to the module M from the loop, so the check fails for the same
  // reason as before and just the wording of the message differs.
  EXPECT_EQ(0, DDS_XMLTypeCode_validateMemberTypeSymbol(&symbol));
  EXPECT_TRUE(log_.contains("Parse error at line 12: type is not a struct, enum, bitset, typedef, valuetype, "
                            "sparse_valuetype or union"));
  log_.clear();
  // This callback reports without looking at the resolved object, which is still set. The name of
  // 600 characters is too long here as well, so the short form comes first and the form with the
  // name follows below.
  DDS_XMLTypeCode_reportNotFoundTypeSymbol(&symbol);
  EXPECT_TRUE(log_.contains("Parse error at line 12: type not found")) << log_.text();
  name = "Gone";
  symbol.name = name.data();
  log_.clear();
  DDS_XMLTypeCode_reportNotFoundTypeSymbol(&symbol);
  EXPECT_TRUE(log_.contains("Parse error at line 12: type 'Gone' not found")) << log_.text();
}

TEST_F(XmlTypeCodeTest, NullArgumentsAreRefused) {
  // A null object is refused with a neutral result, 0 or null, and a log entry, never with a
  // crash. The functions fall into two groups by the text they log, a failed precondition or a bad
  // parameter, and the log is cleared between the groups to keep them apart.
  DDS_XMLContext context{};
  const char *attributes[] = {nullptr};
  DDS_UnsignedLongSeq dimensions;
  log_.clear();
  EXPECT_EQ(0, DDS_XMLTypeCode_initialize(nullptr, nullptr, nullptr, "x"));
  EXPECT_EQ(0, DDS_XMLTypeCode_process_member(nullptr, attributes, &context));
  EXPECT_EQ(0, DDS_XMLTypeCode_get_key_attribute(nullptr, attributes, &context));
  EXPECT_EQ(0, DDS_XMLTypeCode_get_optional_attribute(nullptr, attributes, &context));
  EXPECT_EQ(0, DDS_XMLTypeCode_get_array_dimensions_from_str(nullptr, &dimensions, "1", -1, &context));
  EXPECT_EQ(nullptr, DDS_XMLTypeCode_get_scoped_name(nullptr));
  EXPECT_EQ(0, DDS_XMLTypeCode_has_unresolved_symbols(nullptr));
  EXPECT_EQ(0, DDS_XMLTypeCode_validateMemberTypeSymbol(nullptr));
  DDS_XMLTypeCode_reportNotFoundTypeSymbol(nullptr);
  DDS_XMLTypeCode_finalize(nullptr);
  EXPECT_TRUE(log_.contains("!precondition: "));
  log_.clear();
  EXPECT_EQ(nullptr, DDS_XMLTypeCode_get_dds_typecode(nullptr));
  EXPECT_EQ(0, DDS_XMLTypeCode_is_top_level(nullptr));
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: self"));
  // A null object leaves the caller's context untouched, so code that watches the flag alone will
  // not see this kind of refusal.
  EXPECT_EQ(0, context.error);
}

// ---------------------------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------------------------
std::string savedMembers(XmlTypeTestParser &parser, const char *name) {
  // Returns what the common part writes: the member lines (and for a union its discriminator and
  // cases) without the element around them. Tests that read the text back have to wrap it in the
  // element again.
  SaveBuffer out(1);
  DDS_XMLTypeCode_save(reinterpret_cast<DDS_XMLTypeCode *>(parser.lookup(name)), &out.context);
  EXPECT_EQ(0, out.context.failed);
  return out.text();
}

TEST_F(XmlTypeCodeTest, SaveWritesEveryMemberForm) {
  ASSERT_NE(nullptr,
            parser().parse(typesDocument(
                               "<struct name=\"P\"/><typedef name=\"T\" type=\"nonBasic\" nonBasicTypeName=\"P\"/>"
                               "<typedef name=\"L\" type=\"long\"/><valuetype name=\"V\"/>"
                               "<valuetype name=\"S\"><member name=\"k\" type=\"long\" key=\"true\"/>"
                               "<member name=\"grid\" type=\"long\" arrayDimensions=\"2,3\"/>"
                               "<member name=\"row\" type=\"double\" arrayDimensions=\"4\"/>"
                               "<member name=\"s\" type=\"string\" stringMaxLength=\"12\"/>"
                               "<member name=\"w\" type=\"wstring\"/>"
                               "<member name=\"q\" type=\"nonBasic\" nonBasicTypeName=\"P\" sequenceMaxLength=\"5\"/>"
                               "<member name=\"p\" type=\"nonBasic\" nonBasicTypeName=\"P\" pointer=\"true\"/>"
                               "<member name=\"t\" type=\"nonBasic\" nonBasicTypeName=\"T\"/>"
                               "<member name=\"l\" type=\"nonBasic\" nonBasicTypeName=\"L\"/>"
                               "<member name=\"v\" type=\"nonBasic\" nonBasicTypeName=\"V\" visibility=\"private\"/>"
                               "<member name=\"b\" type=\"short\" bitField=\"4\"/>"
                               "<member name=\"o\" type=\"octet\" optional=\"true\" id=\"40\"/>"
                               "</valuetype>")
                               .c_str()))
      << log_.text();
  // Members that named a typedef come out in two ways: T stands for a struct and is kept as a
  // nonBasic reference to T, while L stands for a long and is written as plain "long". The wstring
  // had no bound in the document, so the default of 255 it was given is now spelled out.
  EXPECT_EQ("    <member name=\"k\" type=\"long\" key=\"true\"/>\n"
            "    <member name=\"grid\" type=\"long\" arrayDimensions=\"2,3\"/>\n"
            "    <member name=\"row\" type=\"double\" arrayDimensions=\"4\"/>\n"
            "    <member name=\"s\" type=\"string\" stringMaxLength=\"12\"/>\n"
            "    <member name=\"w\" type=\"wstring\" stringMaxLength=\"255\"/>\n"
            "    <member name=\"q\" type=\"nonBasic\" nonBasicTypeName=\"P\" sequenceMaxLength=\"5\"/>\n"
            "    <member name=\"p\" type=\"nonBasic\" nonBasicTypeName=\"P\" pointer=\"true\"/>\n"
            "    <member name=\"t\" type=\"nonBasic\" nonBasicTypeName=\"T\"/>\n"
            "    <member name=\"l\" type=\"long\"/>\n"
            "    <member name=\"v\" type=\"nonBasic\" nonBasicTypeName=\"V\" visibility=\"private\"/>\n"
            "    <member name=\"b\" type=\"short\" bitField=\"4\"/>\n"
            "    <member name=\"o\" type=\"octet\"/>\n",
            savedMembers(parser(), "S"));
}

TEST_F(XmlTypeCodeTest, SaveWritesSparseMembers) {
  ASSERT_NE(nullptr, parser().parse(typesDocument("<sparse_valuetype name=\"S\"><member name=\"k\" type=\"long\" "
                                                  "id=\"3\" key=\"true\"/><member name=\"o\" type=\"float\" "
                                                  "id=\"4\"/></sparse_valuetype>")
                                        .c_str()))
      << log_.text();
  const std::string saved = savedMembers(parser(), "S");
  // Unlike the valuetype in the previous test, a sparse type has its ids written, because
  // MemberIdRules shows that such a member is refused without an id or hashid.
  EXPECT_EQ("    <member name=\"k\" type=\"long\" id=\"3\" key=\"true\"/>\n"
            "    <member name=\"o\" type=\"float\" id=\"4\"/>\n",
            saved);
  // Sparse members need their ids to be read at all: what was written reads back equal.
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  // A clone is needed because the next parse replaces S. It is owned by the test and has to be
  // deleted at the end, or TearDown would count its blocks.
  DDS_TypeCode *original = DDS_TypeCodeFactory_clone_tc(factory, parser().typeCode("S"), nullptr);
  ASSERT_NE(nullptr, parser().parse(typesDocument("<sparse_valuetype name=\"S\">\n" + saved + "</sparse_valuetype>")
                                        .c_str()))
      << saved << log_.text();
  EXPECT_TRUE(DDS_TypeCode_equal(original, parser().typeCode("S"), nullptr));
  DDS_TypeCodeFactory_delete_tc(factory, original, nullptr);
}

TEST_F(XmlTypeCodeTest, SaveWritesUnionCases) {
  ASSERT_NE(nullptr, parser().parse(typesDocument("<union name=\"S\"><member name=\"a\" type=\"long\"/>"
                                                  "<member name=\"b\" type=\"string\" stringMaxLength=\"3\"/></union>")
                                        .c_str()))
      << log_.text();
  // The second member's label becomes the default one.
  parser().typeCode("S")->_members[1]._label = 0x40000001;
  // The first case shows the label 0 that onTestTypeStartTag gave to member 0. The label
  // 0x40000001 set above is the one that is written as the word "default" and not as a number.
  EXPECT_EQ("    <discriminator type=\"long\"/>\n"
            "    <case>\n"
            "        <caseDiscriminator value=\"0\"/>\n"
            "        <member name=\"a\" type=\"long\"/>\n"
            "    </case>\n"
            "    <case>\n"
            "        <caseDiscriminator value=\"default\"/>\n"
            "        <member name=\"b\" type=\"string\" stringMaxLength=\"3\"/>\n"
            "    </case>\n",
            savedMembers(parser(), "S"));
}

TEST_F(XmlTypeCodeTest, SaveEscapesNamesInAttributes) {
  // After parsing, the type is really named P&"Q and the member a<"&b. Written out as they are,
  // these characters would end the attribute early or spoil the document, so the output has to
  // turn them back into entities, both in the member's name and in the type name it refers to.
  ASSERT_NE(nullptr, parser().parse(typesDocument("<struct name=\"P&amp;&quot;Q\"/><struct name=\"S\">"
                                                  "<member name=\"a&lt;&quot;&amp;b\" type=\"nonBasic\" "
                                                  "nonBasicTypeName=\"P&amp;&quot;Q\"/></struct>")
                                        .c_str()))
      << log_.text();
  const std::string saved = savedMembers(parser(), "S");
  EXPECT_EQ("    <member name=\"a&lt;&quot;&amp;b\" type=\"nonBasic\" nonBasicTypeName=\"P&amp;&quot;Q\"/>\n", saved);
  // What was written reads back as the same member.
  DDS_TypeCode *original = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), parser().typeCode("S"),
                                                        nullptr);
  ASSERT_NE(nullptr, original);
  ASSERT_NE(nullptr, parser().parse(typesDocument("<struct name=\"P&amp;&quot;Q\"/><struct name=\"S\">\n" + saved +
                                                  "</struct>")
                                        .c_str()))
      << log_.text();
  EXPECT_TRUE(DDS_TypeCode_equal(original, parser().typeCode("S"), nullptr));
  DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), original, nullptr);
}

TEST_F(XmlTypeCodeTest, SaveWritesNothingForFailedContextsOrIncludedObjects) {
  ASSERT_NE(nullptr, parser().parse(oneMember("name=\"m\" type=\"long\"").c_str()));
  auto *s = reinterpret_cast<DDS_XMLTypeCode *>(parser().lookup("S"));
  // Two reasons for writing nothing. A context that has already failed must stay as it is, so that
  // no text follows the point of failure.
  SaveBuffer failed(0);
  failed.context.failed = 1;
  DDS_XMLTypeCode_save(s, &failed.context);
  EXPECT_EQ(0u, failed.context.length);
  // The mark sits on the object and not on the context, which is why a fresh buffer is used: the
  // context is in order here, and the length of 0 is due to the mark alone.
  s->parent.saveSuppressionMark = 1;
  SaveBuffer included(0);
  DDS_XMLTypeCode_save(s, &included.context);
  EXPECT_EQ(0u, included.context.length);
}

TEST_F(XmlTypeCodeTest, SavedMembersReloadEqual) {
  // The members carry no explicit ids, so they are numbered 1 to 6 by position on both readings.
  // That matters because the ids are not part of a struct's output, and the two type codes are
  // compared as a whole.
  const std::string body =
      "<member name=\"k\" type=\"long\" key=\"true\"/><member name=\"grid\" type=\"unsignedLong\" "
      "arrayDimensions=\"2,3\"/><member name=\"s\" type=\"string\" stringMaxLength=\"12\"/>"
      "<member name=\"q\" type=\"float\" sequenceMaxLength=\"5\"/><member name=\"b\" type=\"octet\" bitField=\"2\"/>"
      "<member name=\"p\" type=\"char\" pointer=\"true\"/>";
  ASSERT_NE(nullptr, parser().parse(typesDocument("<struct name=\"S\">" + body + "</struct>").c_str())) << log_.text();
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_TypeCode *original = DDS_TypeCodeFactory_clone_tc(factory, parser().typeCode("S"), nullptr);
  const std::string saved = savedMembers(parser(), "S");
  ASSERT_NE(nullptr, parser().parse(typesDocument("<struct name=\"S\">\n" + saved + "</struct>").c_str()))
      << saved << log_.text();
  EXPECT_TRUE(DDS_TypeCode_equal(original, parser().typeCode("S"), nullptr)) << saved;
  DDS_TypeCodeFactory_delete_tc(factory, original, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Allocation failures
// ---------------------------------------------------------------------------------------------
TEST_F(XmlTypeCodeTest, EveryAllocationOfMemberProcessingFailsCleanly) {
  // Picked to reach many paths with one struct: a string bound and a dimension from a constant
  // already known, a type and a sequence bound that have to wait for Later and M, and a finished
  // type that is copied. Each of them allocates in a different place.
  const std::string document = typesDocument(
      "<const name=\"N\" type=\"long\" value=\"2\"/><struct name=\"P\"><member name=\"v\" type=\"long\"/></struct>"
      "<struct name=\"S\"><member name=\"a\" type=\"string\" stringMaxLength=\"N\" arrayDimensions=\"N, 3\"/>"
      "<member name=\"b\" type=\"nonBasic\" nonBasicTypeName=\"Later\" sequenceMaxLength=\"M\"/>"
      "<member name=\"c\" type=\"nonBasic\" nonBasicTypeName=\"P\"/></struct>"
      "<struct name=\"Later\"/><const name=\"M\" type=\"long\" value=\"4\"/>");
  XmlTypeTestParser &p = parser();
  // A first parse makes what the parser keeps from one parse to the next.
  ASSERT_NE(nullptr, p.parse(document.c_str()));
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  // The yardstick for parses that succeed in spite of a failed allocation. It is cloned before
  // freeTree, which takes the parser's own S away.
  DDS_TypeCode *expected = DDS_TypeCodeFactory_clone_tc(factory, p.typeCode("S"), nullptr);
  ASSERT_NE(nullptr, expected);
  p.freeTree();
  // Counted from a parser whose tree has been freed but which keeps what it made on its first
  // parse. The sweep below starts each round from the same state, so the number fits what it will
  // meet.
  const int64_t allocations = korvane::test::countAllocations([&] { ASSERT_NE(nullptr, p.parse(document.c_str())); });
  p.freeTree();
  // Guards the sweep itself: with a count near zero the loop would end at once and the test would
  // pass without having tried anything.
  ASSERT_GT(allocations, 20);
  // The count may differ by a few from one parse to the next (the name index draws its node
  // heights at random): the sweep goes on until a parse no longer reaches the failing allocation.
  int64_t n = 0;
  // Round n lets allocation n fail, so the failure moves through the parse one allocation at a
  // time, from the first member attributes to the resolution at the end.
  for (;; ++n) {
    log_.clear();
    // Taken anew in each round with the tree freed, so a difference at the end of the round
    // belongs to this one failing allocation and the message can name it.
    const int64_t before = xmlTypeHeapBlocksInUse();
    DDS_XMLObject *root = nullptr;
    const bool injected = korvane::test::failAllocation(n, [&] { root = p.parse(document.c_str()); });
    // A failure is either the parse's or one the resolution recovers from by trying again in its
    // next pass: then the type is whole.
    if (injected && root != nullptr) {
      EXPECT_TRUE(DDS_TypeCode_equal(expected, p.typeCode("S"), nullptr)) << "allocation " << n << log_.text();
    }
    // Needed whether the parse succeeded or not, so that the block count that follows compares a
    // parser without a tree in both places.
    p.freeTree();
    EXPECT_EQ(before, xmlTypeHeapBlocksInUse()) << "allocation " << n;
    // The parse finished before it came to allocation n, so there is nothing further to make fail.
    // The test stands after the block count, which means that this last undisturbed round is
    // checked for leaks too.
    if (!injected) break;
  }
  // Makes sure that the sweep really went through the parse. With a count of 100, for example, it
  // must have reached at least round 92; the margin of 8 is for the varying number of allocations.
  EXPECT_GE(n, allocations - 8);
  DDS_TypeCodeFactory_delete_tc(factory, expected, nullptr);
  // And the document still parses whole afterwards.
  ASSERT_NE(nullptr, p.parse(document.c_str()));
  // The failures must not have left anything behind in the parser: the same document gives a type
  // without placeholders again.
  EXPECT_FALSE(DDS_TypeCode_has_unresolved_symbols(p.typeCode("S")));
}

}  // namespace
