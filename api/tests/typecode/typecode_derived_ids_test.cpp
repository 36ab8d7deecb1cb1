// Whether one type code has every member id of another: struct and value types as one kind,
// base chains, union ids, collection elements and aliases, and the depth limit of the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/typecode/tcquery_support.h"
#include "korvane/dds_typecode.h"

namespace {

using tcquery::Form;
using tcquery::M;
using tcquery::TypeCodes;
using tctest::label;
namespace b = tctest;

// The id table reads record forms only; the positional check at the end of the first test runs
// over this whole list.
const std::vector<Form> ALL_FORMS = {Form::RECORD, Form::SERIALIZED_LE, Form::SERIALIZED_BE};

// ---------------------------------------------------------------------------------------------
// Member ids of one type in another
// ---------------------------------------------------------------------------------------------
// A struct (or value) whose members carry the given ids.
QEXCdrTypeCode *withIds(uint32_t kind, const char *name, std::vector<int32_t> ids, QEXCdrTypeCode *base = nullptr) {
  // All names are stored before c_str() is taken from them. Filling both vectors in one loop could
  // move the strings as names grows and leave earlier members with dangling pointers.
  std::vector<std::string> names;
  for (int32_t id : ids) names.push_back("m" + std::to_string(id));
  std::vector<M> members;
  for (const std::string &name : names) members.push_back(M{name.c_str(), &QEX_CDR_LONG_TYPE_CODE});
  // base has an effect for values only; with the struct kind it is dropped.
  QEXCdrTypeCode *tc = kind == QEX_CDR_TK_STRUCT ? b::structOf(name, members) : b::valueOf(name, base, 0, members);
  // Ids are written over the finished record in list order. {5, 6} gives m5 at index 0 and m6 at
  // index 1, so id and position differ.
  for (size_t i = 0; i < ids.size(); ++i) tc->_members[i]._id = ids[i];
  return tc;
}

TEST(DerivedMemberIds, ContainsEveryIdThroughBasesAndElements) {
  TypeCodes tcs;
  tcs.add("struct 0 1 2", withIds(QEX_CDR_TK_STRUCT, "A", {0, 1, 2}));
  tcs.add("value 0 2", withIds(QEX_CDR_TK_VALUE, "B", {0, 2}));
  tcs.add("struct 5 6", withIds(QEX_CDR_TK_STRUCT, "C", {5, 6}));
  tcs.add("struct 6", withIds(QEX_CDR_TK_STRUCT, "D", {6}));
  tcs.add("value 6 : base 5", withIds(QEX_CDR_TK_VALUE, "E", {6}, withIds(QEX_CDR_TK_VALUE, "EB", {5})));
  tcs.add("union 1 2", b::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, -1,
                                  {label("a", &QEX_CDR_LONG_TYPE_CODE, 1), label("b", &QEX_CDR_LONG_TYPE_CODE, 2)}));
  // The label is 7 and the member a short, yet "union 1 2" is expected to contain this type:
  // neither label values nor member types decide the match.
  tcs.add("union 1", b::unionOf("U1", &QEX_CDR_LONG_TYPE_CODE, -1, {label("a", &QEX_CDR_SHORT_TYPE_CODE, 7)}));
  tcs.add("union 1 2 3", b::unionOf("U3", &QEX_CDR_LONG_TYPE_CODE, -1,
                                    {label("a", &QEX_CDR_LONG_TYPE_CODE, 1), label("b", &QEX_CDR_LONG_TYPE_CODE, 2),
                                     label("c", &QEX_CDR_LONG_TYPE_CODE, 3)}));
  tcs.add("sequence of struct 0 1 2", b::sequenceOf(withIds(QEX_CDR_TK_STRUCT, "A", {0, 1, 2}), 4));
  // The bound is 9 against 4 in the sequence above, and the row pairing them still expects true,
  // so bounds play no part.
  tcs.add("sequence of value 0 2", b::sequenceOf(withIds(QEX_CDR_TK_VALUE, "B", {0, 2}), 9));
  tcs.add("alias of struct 0 1 2", b::aliasOf("AA", withIds(QEX_CDR_TK_STRUCT, "A", {0, 1, 2})));
  tcs.add("enum", b::enumOf("E", {{"X", 0}}));
  // Shares no enumerator name or ordinal with the first enum; the expected true shows that
  // enumerators are not compared.
  tcs.add("other enum", b::enumOf("F", {{"Y", 3}}));
  tcs.add("string", b::stringOf(3));
  tcs.addRecordOnly("long", &QEX_CDR_LONG_TYPE_CODE);
  tcs.addRecordOnly("short", &QEX_CDR_SHORT_TYPE_CODE);
  // The question has a direction: does a hold all the ids of b? Several pairs therefore appear
  // both ways round with opposite answers.
  struct Row {
    const char *a;
    const char *b;
    bool contains;
  };
  // "value 6 : base 5" needs 5 and 6. "struct 5 6" has both, while "struct 6" lacks the 5 that
  // comes from the base. "struct 0 1 2" against "union 1 2" is false because a struct and a union
  // are different kinds.
  const Row rows[] = {
      {"struct 0 1 2", "value 0 2", true},
      {"value 0 2", "struct 0 1 2", false},
      {"struct 0 1 2", "union 1 2", false},
      {"union 1 2", "union 1", true},
      {"union 1 2", "union 1 2 3", false},
      {"struct 5 6", "value 6 : base 5", true},
      {"struct 6", "value 6 : base 5", false},
      {"sequence of struct 0 1 2", "sequence of value 0 2", true},
      {"sequence of value 0 2", "sequence of struct 0 1 2", false},
      {"alias of struct 0 1 2", "value 0 2", true},
      {"value 0 2", "alias of struct 0 1 2", false},
      {"enum", "other enum", true},
      {"string", "string", true},
      {"long", "long", true},
      {"long", "short", false},
      {"enum", "string", false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.a) + " / " + r.b);
    // 99 is no expected result, so reading 0 afterwards proves that the call wrote the code.
    DDS_ExceptionCode_t ex = 99;
    EXPECT_EQ(r.contains, DDS_TypeCode_contains_member_ids_of(tcs.get(r.a, Form::RECORD), tcs.get(r.b, Form::RECORD),
                                                             &ex) != 0);
    EXPECT_EQ(0, ex);
  }
  // The serialized form numbers struct members by position: three members hold the ids of two.
  TypeCodes positional;
  positional.add("three", b::structOf("P3", {{"a", &QEX_CDR_LONG_TYPE_CODE}, {"b", &QEX_CDR_LONG_TYPE_CODE},
                                             {"c", &QEX_CDR_LONG_TYPE_CODE}}));
  positional.add("two", b::structOf("P2", {{"a", &QEX_CDR_LONG_TYPE_CODE}, {"b", &QEX_CDR_LONG_TYPE_CODE}}));
  for (Form form : ALL_FORMS) {
    SCOPED_TRACE(tcquery::formName(form));
    DDS_ExceptionCode_t ex = 99;
    // Three members carry ids 0, 1, 2 and two carry 0, 1, so the answer is true this way and false
    // the other way.
    EXPECT_TRUE(DDS_TypeCode_contains_member_ids_of(positional.get("three", form), positional.get("two", form), &ex));
    EXPECT_FALSE(DDS_TypeCode_contains_member_ids_of(positional.get("two", form), positional.get("three", form), &ex));
    EXPECT_EQ(0, ex);
  }
  // Starts at 0 here because the null cases expect 3, which must then come from the call.
  DDS_ExceptionCode_t ex = 0;
  EXPECT_FALSE(DDS_TypeCode_contains_member_ids_of(nullptr, tcs.get("long", Form::RECORD), &ex));
  EXPECT_EQ(3, ex);
  ex = 0;
  EXPECT_FALSE(DDS_TypeCode_contains_member_ids_of(tcs.get("long", Form::RECORD), nullptr, &ex));
  EXPECT_EQ(3, ex);
}

TEST(DerivedMemberIds, TheWalkEndsAtTheDepthLimit) {
  constexpr int LIMIT = QEX_CDR_TYPE_CODE_MAX_DEPTH;
  for (int depth : {LIMIT, LIMIT + 1, 200, 5000}) {
    SCOPED_TRACE(depth);
    const bool within = depth <= LIMIT;
    std::vector<char> bytes = tcquery::nestedSequences(depth);
    const DDS_TypeCode *tc = tctest::asTypeCode(bytes);
    DDS_ExceptionCode_t ex = 99;
    // A type code holds its own ids, so false can come only from the depth limit, and the code 5
    // confirms it.
    EXPECT_EQ(within, DDS_TypeCode_contains_member_ids_of(tc, tc, &ex) != 0);
    EXPECT_EQ(within ? 0 : 5, ex);
    // The 5000 level nesting is checked in serialized form only; no record chain is built for it.
    if (depth > 200) continue;
    QEXCdrTypeCode *record = &QEX_CDR_LONG_TYPE_CODE;
    for (int i = 0; i < depth; ++i) record = b::sequenceOf(record, 5);
    b::Owned owned(record);
    ex = 99;
    // One side is a record and the other serialized, so the walk steps through both forms in
    // parallel and must stop at the same level.
    EXPECT_EQ(within, DDS_TypeCode_contains_member_ids_of(record, tc, &ex) != 0);
    EXPECT_EQ(within ? 0 : 5, ex);
  }
}

}  // namespace
