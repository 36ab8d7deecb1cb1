// IDL text of type codes, from either form.
#include <gtest/gtest.h>

#include "types/tests/type_code_builder.h"
#include "types/type_code.h"

namespace {

using tctest::M;
using tctest::Owned;

// Builds type codes with the tctest helpers, prints them as IDL and compares the whole text,
// spaces and line ends included. The printer writes to the log, so this helper opens a capture
// first, prints, and hands back the text, with the printer's own return value going out through
// result. Tests check both, since a failed print can leave partial text behind. Both heap-built
// codes and their serialized form go through the same path.
std::string printed(const QEXCdrTypeCode *tc, int indent, int *result) {
  tctest::LogCapture capture;
  *result = QEXCdrTypeCode_print_IDL(tc, indent);
  return capture.text();
}

TEST(TypeCodeIdl, StructWithUnionEnumSequenceAndArray) {
  M key{"id", &QEX_CDR_LONG_TYPE_CODE};
  key.flags = QEX_CDR_TYPE_CODE_KEY_MEMBER;
  M optional{"note", tctest::stringOf(16)};
  // Clearing the flags makes the member neither key nor required, which is what brings out the
  // //@Optional line after its id.
  optional.flags = 0;
  M a{"a", &QEX_CDR_LONG_TYPE_CODE};
  a.labels = {1};
  M b{"b", &QEX_CDR_DOUBLE_TYPE_CODE};
  // The default index 1 given to unionOf below picks b, so its two labels come out as two default:
  // lines instead of case 2 and case 3.
  b.labels = {2, 3};
  M bits{"mode", &QEX_CDR_OCTET_TYPE_CODE};
  bits.bits = 3;
  Owned tc(tctest::structOf(
      "plant::Lot",
      {key, M{"state", tctest::enumOf("plant::State", {{"WAITING", 0}, {"DONE", 1}})},
       M{"extra", tctest::unionOf("plant::Extra", &QEX_CDR_LONG_TYPE_CODE, 1, {a, b})},
       M{"steps", tctest::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 10)},
       M{"grid", tctest::arrayOf(&QEX_CDR_SHORT_TYPE_CODE, {2, 3})}, optional, bits},
      QEX_CDR_TYPE_CODE_FINAL));
  // Indent 1 shifts the text by three spaces, and the members by three more. The enum and the
  // union appear only by name; their definitions are printed separately further down.
  const std::string expected =
      "   struct plant::Lot {\n"
      "      long id; //@key\n"
      "      //@ID 0\n"
      "      plant::State state;\n"
      "      //@ID 1\n"
      "      plant::Extra extra;\n"
      "      //@ID 2\n"
      "      sequence<long,10> steps;\n"
      "      //@ID 3\n"
      "      short[2][3] grid;\n"
      "      //@ID 4\n"
      "      string<16> note;\n"
      "      //@ID 5\n"
      "      //@Optional\n"
      "      octet mode : 3;\n"
      "      //@ID 6\n"
      "   }; //@Extensibility FINAL_EXTENSIBILITY\n";
  int result = 0;
  EXPECT_EQ(expected, printed(tc.get(), 1, &result));
  EXPECT_EQ(1, result);

  // The members' own definitions, from the serialized form.
  std::vector<char> bytes = tctest::serialize(tc.get(), QEX_CDR_BIG_ENDIAN);
  // This points into bytes, as do the member types read from it, so bytes has to stay alive until
  // the last print.
  const QEXCdrTypeCode *stream = tctest::asTypeCode(bytes);
  EXPECT_EQ(
      "union plant::Extra switch(long) {\n"
      "   case 1:\n"
      "      long a; //@ID 1\n"
      "   default:\n"
      "   default:\n"
      "      double b; //@ID 2\n"
      "}; //@Extensibility EXTENSIBLE_EXTENSIBILITY\n",
      printed(QEXCdrTypeCode_get_member_type(stream, 2), 0, &result));
  EXPECT_EQ(1, result);
  EXPECT_EQ(
      "enum plant::State {\n"
      "   WAITING = 0,\n"
      "   DONE = 1,\n"
      "}; //@Extensibility EXTENSIBLE_EXTENSIBILITY\n",
      printed(QEXCdrTypeCode_get_member_type(stream, 1), 0, &result));
  // The stream form has no optional members: the note reads back required.
  std::string fromStream = printed(stream, 1, &result);
  EXPECT_EQ(1, result);
  EXPECT_EQ(std::string::npos, fromStream.find("//@Optional"));
}

TEST(TypeCodeIdl, ValueTypeAliasAndOtherKinds) {
  M a{"a", &QEX_CDR_LONG_TYPE_CODE};
  a.flags = QEX_CDR_TYPE_CODE_KEY_MEMBER;
  M b{"b", tctest::stringOf(10)};
  b.flags = 0;
  b.visibility = QEX_CDR_PRIVATE_MEMBER;
  // The first id of 3 gives a and b the ids 3 and 4. The base belongs to the derived type, so one
  // Owned frees both.
  Owned derived(tctest::valueOf("Derived", tctest::valueOf("Base", nullptr, 0, {}), QEX_CDR_VM_TRUNCATABLE, {a, b}, 3));
  int result = 0;
  EXPECT_EQ(
      "truncatable struct Derived : Base {\n"
      "   public long a; //@key\n"
      "   //@ID 3\n"
      "   private string<10> b;\n"
      "   //@ID 4\n"
      "   //@Optional\n"
      "}; //@Extensibility EXTENSIBLE_EXTENSIBILITY\n",
      printed(derived.get(), 0, &result));
  EXPECT_EQ(1, result);
  Owned alias(tctest::aliasOf("Ptr", tctest::sequenceOf(&QEX_CDR_WCHAR_TYPE_CODE, 2), 1));
  EXPECT_EQ("typedef sequence<wchar,2> * Ptr;\n", printed(alias.get(), 0, &result));
  // A primitive prints as its bare name: indent 3 adds no spaces and there is no line end.
  EXPECT_EQ("long", printed(&QEX_CDR_LONG_TYPE_CODE, 3, &result));
  EXPECT_EQ(1, result);
  // Lives on the stack, so it is not put into an Owned. The kind has no IDL text, yet printing it
  // counts as a success.
  QEXCdrTypeCode raw{};
  raw._kind = QEX_CDR_TK_RAW_BYTES;
  EXPECT_EQ("", printed(&raw, 0, &result));
  EXPECT_EQ(1, result);
  Owned empty(tctest::structOf("E", {}));
  EXPECT_EQ("struct E {\n}; //@Extensibility EXTENSIBLE_EXTENSIBILITY\n", printed(empty.get(), 0, &result));
}

TEST(TypeCodeIdl, SparseRepresentationsAndFailures) {
  // No builder covers the sparse kind, so it is put together by hand; setMembers then keeps the
  // member's id of 0.
  QEXCdrTypeCode *sparse = tctest::newTypeCode(QEX_CDR_TK_SPARSE, "Sp");
  sparse->_typeCode = &QEX_CDR_NULL_TYPE_CODE;
  M r{"r", &QEX_CDR_LONG_TYPE_CODE};
  r.flags = QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER;
  tctest::setMembers(sparse, {r});
  Owned owned(sparse);
  // The fields are id, pointer flag, bits and type: the first prints as long * because its flag is
  // 1 and its bits are -1, the second as octet : 4.
  QEXCdrTypeCodeRepresentation reps[2] = {{1, 1, -1, &QEX_CDR_LONG_TYPE_CODE}, {2, 0, 4, &QEX_CDR_OCTET_TYPE_CODE}};
  sparse->_members[0]._representations = reps;
  sparse->_members[0]._representationCount = 2;
  int result = 0;
  EXPECT_EQ(
      "sparse struct Sp {\n"
      "   public r:  //@required\n"
      "      1 = long *,\n"
      "      2 = octet : 4;\n"
      "}; //@Extensibility MUTABLE_EXTENSIBILITY\n",
      printed(sparse, 0, &result));
  EXPECT_EQ(1, result);
  // reps is a local array, not a heap block, and it goes out of scope before owned does. It is
  // detached here so that the destroyer never sees it.
  sparse->_members[0]._representations = nullptr;

  // A union member without labels stops the text after the members before it.
  M a{"a", &QEX_CDR_LONG_TYPE_CODE};
  a.labels = {1};
  Owned u(tctest::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, -1, {a, M{"b", &QEX_CDR_LONG_TYPE_CODE}}));
  std::string text = printed(u.get(), 0, &result);
  // The text for a is already in the log by then, without a closing brace, so only the result of 0
  // tells the caller that it is incomplete.
  EXPECT_EQ(0, result);
  EXPECT_EQ("union U switch(long) {\n   case 1:\n      long a; //@ID 1\n", text);
  EXPECT_EQ(0, QEXCdrTypeCode_print_IDL(nullptr, 0));
  EXPECT_STREQ("MUTABLE_EXTENSIBILITY", QEXCdrTypeCode_extensibilityKindToString(static_cast<QEXCdrExtensibilityKind>(7)));
}

}  // namespace
