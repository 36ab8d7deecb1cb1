// The member search over type codes made with the factory: finding members by name, id, label,
// element number and position, walking the flattened members of value and sparse types, union
// labels and the default member, representations and the choice among them, key and required
// answers, nesting with push and pop, and type codes whose chains loop.
#include "api/dynamic_data/dynamic_data_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_typecode_size.h"

namespace {

using ddtest::add;
using ddtest::addRepresentation;
using ddtest::factory;
using ddtest::KEY;
using ddtest::NEXT_ID;
using ddtest::OPTIONAL;
using ddtest::REQUIRED;
using korvane::test::ApiLogCapture;

// Only the type pointer is set, so a search starts with no current member and with its kind not
// yet looked up. The search borrows the type code, which has to outlive it.
DDS_DynamicDataSearch over(DDS_TypeCode *type) {
  DDS_DynamicDataSearch search;
  search.curr_type = type;
  return search;
}

// A null name becomes text, because building a std::string from a null pointer is undefined. A
// member without a name then shows up as a failed comparison instead of a crash.
std::string nameOf(DDS_DynamicDataSearch *search) {
  const char *name = DDS_DynamicDataSearch_get_member_name(search);
  return name != nullptr ? name : "(null)";
}

// The exception pointer is null, so a failed query shows only through the kind that comes back.
DDS_TCKind kindOf(const DDS_TypeCode *type) { return DDS_TypeCode_kind(type, nullptr); }

// Each test gets its own set of type codes, built and destroyed between the base class's SetUp and
// TearDown. A test may therefore alter a type code, as the looping chain test does, without
// touching the others, provided the types can still be deleted afterwards.
class DynamicDataSearchTest : public ddtest::HeapCheckedTest {
 protected:
  // The base class is set up first, so that the types are allocated after whatever it records at
  // the start.
  void SetUp() override {
    ddtest::HeapCheckedTest::SetUp();
    types_ = new ddtest::Types();
  }
  // This runs in the reverse order of SetUp: the types are gone before the base class does its own
  // closing work.
  void TearDown() override {
    delete types_;
    ddtest::HeapCheckedTest::TearDown();
  }
  // The reference is good between SetUp and TearDown; outside that span types_ holds no live
  // object.
  ddtest::Types &t() { return *types_; }
  // The base V was made with: the factory keeps a copy of its own.
  DDS_TypeCode *baseOfV() { return DDS_TypeCode_concrete_base_type(t().v, nullptr); }

 private:
  // Owned by the fixture through SetUp and TearDown. The test framework makes a new fixture object
  // for each test, so the pointer is never shared between tests.
  ddtest::Types *types_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Value types: ids over the flattened list, the base chain walked only when needed.
// ---------------------------------------------------------------------------------------------
TEST_F(DynamicDataSearchTest, SearchOverValueTypeWithBase) {
  // B declares x and y, V declares z.
  enum Op { BY_ID, BY_NAME, BY_NAME_AND_ID, BY_INDEX };
  // One lookup and the state it should leave. The number is a member id for the finds and a
  // zero-based position for BY_INDEX. When found is false the fields after it are not looked at.
  struct Case {
    Op op;
    const char *name;
    DDS_Long number;
    bool found;
    const char *member;
    DDS_Long memberIndex;
    bool declaredByBase;
    DDS_Long baseOffset;
    DDS_Long memberId;
  };
  // An index counts inside the declaring type, and the offset counts the members of the bases
  // before it, so the id is offset + index + 1. For z that is 2 + 0 + 1 = 3, for y it is 0 + 1 + 1
  // = 2. Ids start at 1, positions at 0: position 2 and id 3 are both z. A name together with an
  // id must agree, so x with 2 finds nothing.
  const Case cases[] = {
      {BY_ID, nullptr, 3, true, "z", 0, false, 2, 3},
      {BY_ID, nullptr, 1, true, "x", 0, true, 0, 1},
      {BY_ID, nullptr, 2, true, "y", 1, true, 0, 2},
      {BY_ID, nullptr, 4, false, nullptr, 0, false, 0, 0},
      {BY_ID, nullptr, -1, false, nullptr, 0, false, 0, 0},
      {BY_ID, nullptr, 0, false, nullptr, 0, false, 0, 0},
      {BY_NAME, "z", 0, true, "z", 0, false, 2, 3},
      {BY_NAME, "x", 0, true, "x", 0, true, 0, 1},
      {BY_NAME, "y", 0, true, "y", 1, true, 0, 2},
      {BY_NAME, "w", 0, false, nullptr, 0, false, 0, 0},
      {BY_NAME_AND_ID, "y", 2, true, "y", 1, true, 0, 2},
      {BY_NAME_AND_ID, "x", 2, false, nullptr, 0, false, 0, 0},
      {BY_NAME_AND_ID, "z", 3, true, "z", 0, false, 2, 3},
      {BY_INDEX, nullptr, 0, true, "x", 0, true, 0, 1},
      {BY_INDEX, nullptr, 1, true, "y", 1, true, 0, 2},
      {BY_INDEX, nullptr, 2, true, "z", 0, false, 2, 3},
      {BY_INDEX, nullptr, 3, false, nullptr, 0, false, 0, 0},
      {BY_INDEX, nullptr, -1, false, nullptr, 0, false, 0, 0},
  };
  for (const Case &c : cases) {
    // Labels each failure with its case, since all the cases run through the same checks. BY_NAME
    // rows also print their number, although it is not used for the lookup.
    const std::string what = std::string(c.op == BY_INDEX ? "index " : "id ") + std::to_string(c.number) + " name " +
                             (c.name != nullptr ? c.name : "-");
    // A new search for each case keeps a result from leaning on the member found by the case
    // before it.
    DDS_DynamicDataSearch search = over(t().v);
    // An id of 0 stands for "no id given", which is how a lookup by name alone is made. With a
    // null name as well, nothing is asked for and nothing is found.
    const DDS_Boolean found = c.op == BY_INDEX ? DDS_DynamicDataSearch_reset_index(&search, c.number)
                              : DDS_DynamicDataSearch_find_in_type(&search, c.name, c.op == BY_NAME ? 0 : c.number);
    // An assertion, not an expectation: if the answer differs, the checks below would read the
    // fields of a member that is not there. The comparison with 0 turns a DDS_Boolean into a bool.
    ASSERT_EQ(c.found, found != 0) << what;
    // Checked before the misses are skipped, because a failed lookup must also have worked out the
    // kind of the searched type.
    EXPECT_EQ(DDS_TK_VALUE, search.curr_kind) << what;
    if (!c.found) {
      continue;
    }
    EXPECT_EQ(c.member, nameOf(&search)) << what;
    EXPECT_EQ(c.memberIndex, search.member_index) << what;
    // Compared by pointer. For x and y the declaring type must be the very base object that V
    // refers to, which is why it is asked of V and not taken from the type V was built from.
    EXPECT_EQ(c.declaredByBase ? baseOfV() : t().v, search.declaring_type) << what;
    EXPECT_EQ(c.baseOffset, search.base_offset) << what;
    EXPECT_EQ(c.memberId, DDS_DynamicDataSearch_get_member_id(&search)) << what;
    // A value member has a single representation, so its index is 0 wherever the member was
    // declared.
    EXPECT_EQ(0, search.representation_index) << what;
    EXPECT_TRUE(DDS_DynamicDataSearch_is_valid(&search)) << what;
  }
}

// One search moved from id to id, by name and by position, as the stream cursor does: each answer
// is that of a fresh search.
TEST_F(DynamicDataSearchTest, ValueTypeSearchMovedBetweenMembers) {
  DDS_DynamicDataSearch search = over(t().v);
  // The order crosses between V and its base both ways (3 to 1, 2 to 3, 3 to 2, 1 to 3) and also
  // moves inside the base in both directions (1 to 2, 2 to 1). An offset or declaring type left
  // over from the step before would give a wrong member.
  const DDS_Long ids[] = {3, 1, 2, 3, 2, 1, 3};
  // The empty entry at 0 lets a name be picked by its id, as ids start at 1. No id in the list is
  // 0, so it is not used.
  const char *names[] = {"", "x", "y", "z"};
  for (DDS_Long id : ids) {
    ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, id)) << id;
    EXPECT_EQ(names[id], nameOf(&search)) << id;
    EXPECT_EQ(id, DDS_DynamicDataSearch_get_member_id(&search));
    // The same member again, now by name. The search held an id from the find above, and the id
    // reported must be the one this lookup arrives at.
    ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, names[id], 0)) << id;
    EXPECT_EQ(id, DDS_DynamicDataSearch_get_member_id(&search));
    // Positions are zero-based, so id 3 is position 2.
    ASSERT_TRUE(DDS_DynamicDataSearch_reset_index(&search, id - 1)) << id;
    EXPECT_EQ(names[id], nameOf(&search)) << id;
    EXPECT_EQ(id, DDS_DynamicDataSearch_get_member_id(&search)) << "reset_index after a find by id " << id;
  }
  // The loop ended on member 3. A failed find does not keep that member: the search is left
  // without a current one, which the next check confirms.
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 4));
  EXPECT_FALSE(DDS_DynamicDataSearch_is_valid(&search));
}

// V's own member comes last although the search starts at V: the walk begins at the far end of the
// base chain and comes back towards the searched type.
TEST_F(DynamicDataSearchTest, WalkGivesBaseMembersFirst) {
  DDS_DynamicDataSearch search = over(t().v);
  ASSERT_TRUE(DDS_DynamicDataSearch_first_member(&search));
  std::vector<std::string> names;
  std::vector<DDS_Long> ids;
  // A do loop, because first_member already stands on the first member and next_member moves
  // before anything is read.
  do {
    names.push_back(nameOf(&search));
    ids.push_back(DDS_DynamicDataSearch_get_member_id(&search));
    EXPECT_NE(nullptr, DDS_DynamicDataSearch_get_member_type(&search));
  } while (DDS_DynamicDataSearch_next_member(&search));
  EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), names);
  EXPECT_EQ((std::vector<DDS_Long>{1, 2, 3}), ids);
  // Walking off the end leaves an index of -1, the sign of no current member. A further step fails
  // again and does not start the walk over, and the member type is then null.
  EXPECT_EQ(-1, search.member_index);
  EXPECT_FALSE(DDS_DynamicDataSearch_next_member(&search));
  EXPECT_EQ(nullptr, DDS_DynamicDataSearch_get_member_type(&search));
}

// The walk, started from a member found by id, goes on with the ids of the members it reaches.
TEST_F(DynamicDataSearchTest, NextMemberAfterAFindByIdHasTheNextId) {
  // A find by id may leave that id stored in the search. If a step did not renew it, y would still
  // report 1, the id x was found by.
  DDS_DynamicDataSearch value = over(t().v);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&value, nullptr, 1));
  ASSERT_TRUE(DDS_DynamicDataSearch_next_member(&value));
  EXPECT_EQ("y", nameOf(&value));
  EXPECT_EQ(2, DDS_DynamicDataSearch_get_member_id(&value));
  // The legal id has to move with the step: 2 is now accepted, and 1, the id the search was
  // started with, is refused.
  EXPECT_TRUE(DDS_DynamicDataSearch_is_legal_member_id(&value, 2));
  EXPECT_FALSE(DDS_DynamicDataSearch_is_legal_member_id(&value, 1));
  ASSERT_TRUE(DDS_DynamicDataSearch_next_member(&value));
  EXPECT_EQ(3, DDS_DynamicDataSearch_get_member_id(&value));
  // The same after a move by position.
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&value, nullptr, 3));
  // Position 0 is x with id 1. An id kept from the find would give 3 here.
  ASSERT_TRUE(DDS_DynamicDataSearch_reset_index(&value, 0));
  EXPECT_EQ("x", nameOf(&value));
  EXPECT_EQ(1, DDS_DynamicDataSearch_get_member_id(&value));

  // The same rule on a type with no base chain: from id 2, one step gives the third member with id
  // 3.
  DDS_DynamicDataSearch structure = over(t().s);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&structure, nullptr, 2));
  ASSERT_TRUE(DDS_DynamicDataSearch_next_member(&structure));
  EXPECT_EQ("pts", nameOf(&structure));
  EXPECT_EQ(3, DDS_DynamicDataSearch_get_member_id(&structure));
}

// Bases that declare nothing themselves are passed over, in a walk and in lookups.
TEST_F(DynamicDataSearchTest, BasesWithoutMembersAreClimbedOver) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The type codes passed through keep are not deleted by the test. Those made without it
  // elsewhere in these tests are deleted by hand.
  DDS_TypeCode *a = t().keep(DDS_TypeCodeFactory_create_value_tc(factory(), "A", DDS_VALUE_MODIFIER_NONE, nullptr,
                                                                 nullptr, &ex));
  // The members go into A before E is made from it. The factory copies the base it is given, so a
  // member added to A afterwards would be missing from the chain that W sees.
  add(a, "a1", NEXT_ID, &DDS_g_tc_long, REQUIRED);
  add(a, "a2", NEXT_ID, &DDS_g_tc_long, REQUIRED);
  DDS_TypeCode *e =
      t().keep(DDS_TypeCodeFactory_create_value_tc(factory(), "E", DDS_VALUE_MODIFIER_NONE, a, nullptr, &ex));
  // W stands two levels above A with the empty E between them. Its own member can be added after
  // this call, since W is not used as a base.
  DDS_TypeCode *w =
      t().keep(DDS_TypeCodeFactory_create_value_tc(factory(), "W", DDS_VALUE_MODIFIER_NONE, e, nullptr, &ex));
  add(w, "w1", NEXT_ID, &DDS_g_tc_short, REQUIRED);

  DDS_DynamicDataSearch search = over(w);
  ASSERT_TRUE(DDS_DynamicDataSearch_first_member(&search));
  std::vector<std::string> names;
  do {
    // Name and id are joined so that one comparison checks both. w1 has id 3: A gives an offset of
    // 2, E adds nothing to it, and w1 is at index 0 of W.
    names.push_back(nameOf(&search) + "=" + std::to_string(DDS_DynamicDataSearch_get_member_id(&search)));
  } while (DDS_DynamicDataSearch_next_member(&search));
  EXPECT_EQ((std::vector<std::string>{"a1=1", "a2=2", "w1=3"}), names);

  // Going 3, 1, 2, 3 passes over E downwards and then upwards again, so the offset is both dropped
  // and built up anew across the empty level.
  for (DDS_Long id : {3, 1, 2, 3}) {
    ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, id)) << id;
    EXPECT_EQ(id == 3 ? "w1" : id == 1 ? "a1" : "a2", nameOf(&search)) << id;
  }
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 4));
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, "a2", 0));
  EXPECT_EQ(2, DDS_DynamicDataSearch_get_member_id(&search));
  // a2 is declared by A, which has no base, so nothing is counted before it: 0 + 1 + 1 gives the
  // id 2 checked above.
  EXPECT_EQ(0, search.base_offset);

  // A value type whose only base has no members starts at its own members; one without any member
  // has no first member.
  DDS_TypeCode *empty =
      t().keep(DDS_TypeCodeFactory_create_value_tc(factory(), "Empty", DDS_VALUE_MODIFIER_NONE, nullptr, nullptr, &ex));
  DDS_TypeCode *z =
      t().keep(DDS_TypeCodeFactory_create_value_tc(factory(), "Z", DDS_VALUE_MODIFIER_NONE, empty, nullptr, &ex));
  // Empty counts for 0 members, so z1 gets id 1, as if Z had no base at all.
  add(z, "z1", NEXT_ID, &DDS_g_tc_long, REQUIRED);
  DDS_DynamicDataSearch onZ = over(z);
  ASSERT_TRUE(DDS_DynamicDataSearch_first_member(&onZ));
  EXPECT_EQ("z1", nameOf(&onZ));
  EXPECT_EQ(1, DDS_DynamicDataSearch_get_member_id(&onZ));
  EXPECT_FALSE(DDS_DynamicDataSearch_next_member(&onZ));
  DDS_DynamicDataSearch onEmpty = over(empty);
  // A type with no members anywhere has no first member. The walk reports this by its return
  // value, and the search stays without a current member.
  EXPECT_FALSE(DDS_DynamicDataSearch_first_member(&onEmpty));
  EXPECT_FALSE(DDS_DynamicDataSearch_is_valid(&onEmpty));
}

// ---------------------------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------------------------
TEST_F(DynamicDataSearchTest, StructureMembersByNameAndId) {
  // An id of 0 means the lookup goes by name alone, and a null name means it goes by id alone.
  struct Case {
    const char *name;
    DDS_Long id;
    bool found;
  };
  // S has six members, so id 6 is the last and 7 is past the end. With both a name and an id the
  // two must name the same member: "arr" with 4 agrees. A null name with 0 asks for nothing and
  // finds nothing.
  const Case cases[] = {
      {"id", 0, true}, {"p", 0, true},  {"name", 2, true},   {"x", 2, false},  {nullptr, 0, false},
      {nullptr, 6, true}, {nullptr, 7, false}, {nullptr, -3, false}, {"nope", 0, false}, {"arr", 4, true},
  };
  for (const Case &c : cases) {
    DDS_DynamicDataSearch search = over(t().s);
    EXPECT_EQ(c.found, DDS_DynamicDataSearch_find_in_type(&search, c.name, c.id) != 0)
        << (c.name != nullptr ? c.name : "-") << " " << c.id;
  }

  // What the search should answer while it stands on one member of S.
  struct Member {
    const char *name;
    DDS_TCKind kind;
    bool key;
  };
  // In declaration order, since the loop below takes the row number as the position and the row
  // number plus one as the id.
  const Member members[] = {
      {"id", DDS_TK_LONG, true},      {"name", DDS_TK_STRING, false}, {"pts", DDS_TK_SEQUENCE, false},
      {"arr", DDS_TK_ARRAY, false},   {"u", DDS_TK_UNION, false},     {"p", DDS_TK_STRUCT, false},
  };
  DDS_DynamicDataSearch search = over(t().s);
  ASSERT_TRUE(DDS_DynamicDataSearch_first_member(&search));
  for (DDS_Long i = 0; i < 6; ++i) {
    const Member &m = members[i];
    EXPECT_EQ(m.name, nameOf(&search));
    EXPECT_EQ(i + 1, DDS_DynamicDataSearch_get_member_id(&search));
    // The mutable id is compared with what the type code itself reports for that position, so this
    // check does not assume that it equals the position or the member id.
    EXPECT_EQ(DDS_TypeCode_member_id(t().s, static_cast<DDS_UnsignedLong>(i), nullptr),
              DDS_DynamicDataSearch_get_member_mutable_id(&search));
    EXPECT_EQ(m.kind, kindOf(DDS_DynamicDataSearch_get_member_type(&search))) << m.name;
    EXPECT_EQ(m.key, DDS_DynamicDataSearch_is_member_key(&search) != 0) << m.name;
    // The optional p is the one member a structure sample may lack.
    EXPECT_EQ(m.name != std::string("p"), DDS_DynamicDataSearch_is_member_required(&search) != 0) << m.name;
    // For a structure the one legal id is that of the current member. The next member's id is
    // refused even where such a member exists.
    EXPECT_TRUE(DDS_DynamicDataSearch_is_legal_member_id(&search, i + 1));
    EXPECT_FALSE(DDS_DynamicDataSearch_is_legal_member_id(&search, i + 2));
    // The step succeeds for the first five rows and fails on the sixth, so the loop leaves the
    // search past its last member. The checks after the loop depend on that.
    EXPECT_EQ(i < 5, DDS_DynamicDataSearch_next_member(&search) != 0);
  }
  // With no current member each query has a fixed answer: false for key and required, 0x7FFFFFFF
  // for the mutable id and 0 for the member id. A structure's ids start at 1, so that 0 cannot be
  // mistaken for a member.
  EXPECT_FALSE(DDS_DynamicDataSearch_is_valid(&search));
  EXPECT_FALSE(DDS_DynamicDataSearch_is_member_key(&search));
  EXPECT_FALSE(DDS_DynamicDataSearch_is_member_required(&search));
  EXPECT_EQ(0x7FFFFFFF, DDS_DynamicDataSearch_get_member_mutable_id(&search));
  EXPECT_EQ(0, DDS_DynamicDataSearch_get_member_id(&search));
}

// A mutable type's declared ids are its mutable ids; the positions stay the member ids. An
// unkeyed type counts every member as a key.
TEST_F(DynamicDataSearchTest, MutableKeyedStructAndItsNestedStruct) {
  // One search is moved by name over all three members. For "inner" the member id is 2, its
  // position plus one, while the mutable id is the declared 20.
  DDS_DynamicDataSearch search = over(t().m);
  const char *names[] = {"id", "inner", "opt"};
  const DDS_Long mutableIds[] = {10, 20, 30};
  const bool keys[] = {true, false, false};
  for (DDS_Long i = 0; i < 3; ++i) {
    ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, names[i], 0));
    EXPECT_EQ(i + 1, DDS_DynamicDataSearch_get_member_id(&search));
    EXPECT_EQ(mutableIds[i], DDS_DynamicDataSearch_get_member_mutable_id(&search));
    EXPECT_EQ(keys[i], DDS_DynamicDataSearch_is_member_key(&search) != 0) << names[i];
  }
  // 20 is the declared id of inner, but a lookup on a structure takes the position-based id, which
  // for inner is 2.
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 20)) << "ids are positions";

  // Found again, because the failed lookup just above left the search without a current member to
  // push into.
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, "inner", 0));
  DDS_DynamicDataSearchState state;
  // The push saves the outer position in state and turns the search to the type of the current
  // member. It also places the search on the first member of that type, so no call to first_member
  // is needed before "a" is read.
  DDS_DynamicDataSearch_push_state(&search, &state);
  // The same pointer as the type code gives for the member at position 1: the push goes into M's
  // own nested type code.
  EXPECT_EQ(DDS_TypeCode_member_type(t().m, 1, nullptr), search.curr_type);
  EXPECT_EQ(DDS_TK_STRUCT, DDS_DynamicDataSearch_get_kind(&search));
  EXPECT_EQ("a", nameOf(&search));
  EXPECT_TRUE(DDS_DynamicDataSearch_is_member_key(&search)) << "Inner has no key";
  ASSERT_TRUE(DDS_DynamicDataSearch_next_member(&search));
  EXPECT_EQ("b", nameOf(&search));
  // The nested type has declared ids of its own. b is its second member, with member id 2 and
  // mutable id 200.
  EXPECT_EQ(200, DDS_DynamicDataSearch_get_member_mutable_id(&search));
  EXPECT_EQ(2, DDS_DynamicDataSearch_get_member_id(&search));
  // The pop brings back the type and the current member that were saved, whatever the search did
  // inside the nested type in between.
  DDS_DynamicDataSearch_pop_state(&search, &state);
  EXPECT_EQ(t().m, search.curr_type);
  EXPECT_EQ("inner", nameOf(&search));
  EXPECT_EQ(1, search.member_index);
  // The number of representations is not known after a pop: -1 stands for "not counted yet".
  EXPECT_EQ(-1, search.representation_count);
  // The key answer depends on the type being searched. Inside Inner every member counted as a key,
  // but back in M, which has a key member of its own, inner is not one.
  EXPECT_FALSE(DDS_DynamicDataSearch_is_member_key(&search));
}

TEST_F(DynamicDataSearchTest, PushIntoAnElementAndPopBack) {
  DDS_DynamicDataSearch search = over(t().s);
  // Id 6 is p, the last member and itself a structure.
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 6));
  DDS_DynamicDataSearchState outer;
  DDS_DynamicDataSearch_push_state(&search, &outer);
  EXPECT_EQ("x", nameOf(&search));
  // A plain structure has no base chain to tell apart, so no declaring type is set for it.
  EXPECT_EQ(nullptr, search.declaring_type);
  ASSERT_TRUE(DDS_DynamicDataSearch_next_member(&search));
  EXPECT_EQ("y", nameOf(&search));
  DDS_DynamicDataSearch_pop_state(&search, &outer);
  EXPECT_EQ("p", nameOf(&search));
  // The step to y inside the nested type had moved the search to another id; after the pop the id
  // is again that of p.
  EXPECT_EQ(6, DDS_DynamicDataSearch_get_member_id(&search));

  // Two levels: the array arr, then its elements.
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, "arr", 0));
  // The saved state may be used again once it has been popped. This push goes into an array, whose
  // elements are reached by number and not by name.
  DDS_DynamicDataSearch_push_state(&search, &outer);
  EXPECT_EQ(DDS_TK_ARRAY, DDS_DynamicDataSearch_get_kind(&search));
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 7));
  // The array has six elements, so 6 is the last one and 7 was refused. The refusal does not
  // hinder this next lookup.
  EXPECT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 6));
  EXPECT_EQ(DDS_TK_LONG, kindOf(DDS_DynamicDataSearch_get_member_type(&search)));
  DDS_DynamicDataSearch_pop_state(&search, &outer);
  // The pop returns to arr although the search stood on an element, which has no name of its own.
  EXPECT_EQ("arr", nameOf(&search));
}

// Aliases are resolved: of the searched type, once, and of member types.
TEST_F(DynamicDataSearchTest, AliasesAreResolved) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // Two levels of alias are built over S, so that finding the structure takes more than one step.
  DDS_TypeCode *aliasOfS = t().keep(DDS_TypeCodeFactory_create_alias_tc(factory(), "SAlias", t().s, 0, &ex));
  DDS_TypeCode *twice = t().keep(DDS_TypeCodeFactory_create_alias_tc(factory(), "SAlias2", aliasOfS, 0, &ex));
  DDS_TypeCode *shortAlias = t().keep(DDS_TypeCodeFactory_create_alias_tc(factory(), "Count", &DDS_g_tc_short, 0, &ex));
  DDS_TypeCode *withAlias = t().keep(DDS_TypeCodeFactory_create_struct_tc(factory(), "WithAlias", nullptr, &ex));
  add(withAlias, "count", NEXT_ID, shortAlias, REQUIRED);

  DDS_DynamicDataSearch search = over(twice);
  // Asking for the kind already resolves the searched type: afterwards curr_type holds the
  // structure, no longer the alias the search was given. Code that keeps the alias pointer must
  // not expect to find it in the search.
  EXPECT_EQ(DDS_TK_STRUCT, DDS_DynamicDataSearch_get_kind(&search));
  EXPECT_EQ(DDS_TK_STRUCT, kindOf(search.curr_type));
  // The type's name tells S apart from its aliases without relying on which type code object the
  // alias holds.
  EXPECT_STREQ("S", DDS_TypeCode_name(search.curr_type, nullptr));
  EXPECT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, "pts", 0));

  DDS_DynamicDataSearch member = over(withAlias);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&member, "count", 0));
  // The member's type is the built-in short itself, not the alias Count it was declared with.
  // Built-in type codes can be compared by address here.
  EXPECT_EQ(&DDS_g_tc_short, DDS_DynamicDataSearch_get_member_type(&member));
}

// ---------------------------------------------------------------------------------------------
// Unions
// ---------------------------------------------------------------------------------------------
TEST_F(DynamicDataSearchTest, UnionLabelsAndTheDefaultMember) {
  // a has labels 1 and 2, d is the default member.
  DDS_TypeCode *ul = t().keep(ddtest::unionOf("UL", &DDS_g_tc_long, 1,
                                              {{"a", {1, 2}, &DDS_g_tc_long}, {"d", {ddtest::DEFAULT_LABEL}, &DDS_g_tc_short}}));
  ASSERT_NE(nullptr, ul);
  // The discriminator for the default member is asked of the type code, so the checks below do not
  // depend on which free value it picks.
  const DDS_Long defaultDiscriminator = DDS_TypeCode_select_default_discriminator(ul, nullptr);

  DDS_DynamicDataSearch search = over(ul);
  // 2 is the second label of a. A find by label keeps the label that was asked for as the id, and
  // does not turn it into the member's first label, 1.
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 2));
  EXPECT_EQ("a", nameOf(&search));
  EXPECT_EQ(2, DDS_DynamicDataSearch_get_member_id(&search));

  // No member has the label 7, so it selects the default member, and 7 stays the id that is
  // reported.
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 7));
  EXPECT_EQ("d", nameOf(&search));
  EXPECT_EQ(7, DDS_DynamicDataSearch_get_member_id(&search));
  EXPECT_TRUE(DDS_DynamicDataSearch_is_legal_member_id(&search, 7));
  // 1 is a label of a, so a sample with that discriminator would hold a and not d.
  EXPECT_FALSE(DDS_DynamicDataSearch_is_legal_member_id(&search, 1));
  EXPECT_EQ(DDS_TK_SHORT, kindOf(DDS_DynamicDataSearch_get_member_type(&search)));

  // Found by name, the default member reports the default discriminator; any value that selects no
  // other member is legal for it.
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, "d", 0));
  // The search held 7 from the lookup before. Finding by name must let go of it and report the
  // default discriminator.
  EXPECT_EQ(defaultDiscriminator, DDS_DynamicDataSearch_get_member_id(&search));
  // A fresh search asks for legal ids without having asked for the member id first, so the answer
  // cannot rest on an id worked out by an earlier call.
  DDS_DynamicDataSearch byName = over(ul);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&byName, "d", 0));
  EXPECT_TRUE(DDS_DynamicDataSearch_is_legal_member_id(&byName, 7));
  // 2 selects a, so it is refused for d, while 7 selects no other member and is accepted.
  EXPECT_FALSE(DDS_DynamicDataSearch_is_legal_member_id(&byName, 2));

  // a found by name: its first label is its id, a second label is legal and becomes current.
  DDS_DynamicDataSearch onA = over(ul);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&onA, "a", 0));
  EXPECT_EQ(1, DDS_DynamicDataSearch_get_member_id(&onA));
  // 3 is not a label of a; it would select d. A refusal leaves a as the current member with its
  // first label.
  EXPECT_FALSE(DDS_DynamicDataSearch_is_legal_member_id(&onA, 3));
  // This query can change the search: when it accepts another label of the member, it makes that
  // label current. Here the representation index goes from 0 to 1 and the member id from 1 to 2,
  // so the order of these checks matters.
  EXPECT_TRUE(DDS_DynamicDataSearch_is_legal_member_id(&onA, 2));
  EXPECT_EQ(1, onA.representation_index);
  EXPECT_EQ(2, DDS_DynamicDataSearch_get_member_id(&onA));

  // A name with an id must name the member the label selects.
  EXPECT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, "a", 1));
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, "d", 1));
  EXPECT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, "d", 9));

  DDS_DynamicDataSearch fresh = over(ul);
  ASSERT_TRUE(DDS_DynamicDataSearch_select_union_default(&fresh));
  EXPECT_EQ("d", nameOf(&fresh));
  // The field is read directly, since choosing the default member must itself store the
  // discriminator and not leave it to a later query.
  EXPECT_EQ(defaultDiscriminator, fresh.member_id);
  EXPECT_EQ(0, fresh.representation_index);
  // A union sample holds one member at a time, so no single member has to be there. The union
  // declares no key either, and the next check shows that each member then counts as one.
  EXPECT_FALSE(DDS_DynamicDataSearch_is_member_required(&fresh));
  EXPECT_TRUE(DDS_DynamicDataSearch_is_member_key(&fresh));

  // Without a default member an unknown label finds nothing.
  DDS_TypeCode *noDefault =
      t().keep(ddtest::unionOf("ND", &DDS_g_tc_long, -1, {{"a", {1}, &DDS_g_tc_long}, {"b", {2}, &DDS_g_tc_short}}));
  // The -1 given for the default position makes a union without a default member, where UL gave 1,
  // the position of d.
  DDS_DynamicDataSearch nd = over(noDefault);
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&nd, nullptr, 9));
  EXPECT_FALSE(DDS_DynamicDataSearch_is_valid(&nd));
  // With no default member there is nothing to select. The search is left usable, as the find that
  // follows shows.
  EXPECT_FALSE(DDS_DynamicDataSearch_select_union_default(&nd));
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&nd, nullptr, 2));
  EXPECT_EQ("b", nameOf(&nd));
}

// A floating-point discriminator's labels have no exact values: such a union is refused by every
// lookup, with a message.
TEST_F(DynamicDataSearchTest, UnionWithFloatingPointDiscriminatorIsRefused) {
  // All three floating-point kinds are tried, each with a union of its own.
  for (DDS_TypeCode *discriminator : {&DDS_g_tc_float, &DDS_g_tc_double, &DDS_g_tc_longdouble}) {
    // The type code is not handed to keep, so it is deleted at the end of each turn of the loop.
    DDS_TypeCode *uf = ddtest::unionOf("UF", discriminator, 1, {{"a", {1}, &DDS_g_tc_long}, {"d", {ddtest::DEFAULT_LABEL}, &DDS_g_tc_long}});
    ASSERT_NE(nullptr, uf);
    // Made anew in each turn, so that the count of messages below covers one discriminator kind.
    ApiLogCapture log;
    DDS_DynamicDataSearch search = over(uf);
    EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 1));
    EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, "a", 0));
    // A null name with 0 finds nothing in other types too, but here the refusal comes with a
    // message, like the lookups above it.
    EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 0));
    EXPECT_FALSE(DDS_DynamicDataSearch_is_valid(&search));
    EXPECT_FALSE(DDS_DynamicDataSearch_select_union_default(&search));
    EXPECT_EQ(-1, search.member_index);
    // Four messages for three finds and one choice of the default member. The call to is_valid in
    // between adds none.
    EXPECT_EQ(4, log.count("type not supported (floating-point union discriminator)")) << log.text();
    EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_select_union_default:type not supported")) << log.text();
    DDS_TypeCodeFactory_delete_tc(factory(), uf, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Sequences, arrays and the raw-bytes kinds
// ---------------------------------------------------------------------------------------------
TEST_F(DynamicDataSearchTest, ElementsOfSequencesAndArrays) {
  // Elements are numbered from 1, so this sequence with a bound of 10 accepts 1 to 10 and refuses
  // 0, 11 and negative numbers.
  DDS_DynamicDataSearch seq = over(t().shortSeq10);
  for (DDS_Long id = 1; id <= 10; ++id) {
    ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&seq, nullptr, id)) << id;
    EXPECT_EQ(id, DDS_DynamicDataSearch_get_member_id(&seq));
  }
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&seq, nullptr, 11));
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&seq, nullptr, 0));
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&seq, nullptr, -5));
  // Elements have no names, so a lookup that gives one fails even though 1 is a good element
  // number.
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&seq, "x", 1));
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&seq, nullptr, 4));
  EXPECT_EQ(&DDS_g_tc_short, DDS_DynamicDataSearch_get_member_type(&seq));
  EXPECT_EQ(nullptr, DDS_DynamicDataSearch_get_member_name(&seq));
  // A sequence may hold fewer elements than its bound, so none of them is required. An array's
  // elements are required, as checked below.
  EXPECT_FALSE(DDS_DynamicDataSearch_is_member_required(&seq));
  EXPECT_TRUE(DDS_DynamicDataSearch_is_member_key(&seq));
  EXPECT_EQ(0x7FFFFFFF, DDS_DynamicDataSearch_get_member_mutable_id(&seq));
  EXPECT_TRUE(DDS_DynamicDataSearch_next_member(&seq)) << "elements are reached by id";
  // The step reported success yet the search still stands on element 4. A do loop like the ones
  // used for structures would not end on a sequence: its elements have to be visited by id.
  EXPECT_EQ(4, DDS_DynamicDataSearch_get_member_id(&seq));

  DDS_DynamicDataSearch arr = over(t().longArray23);
  // The element number runs over all dimensions together, so this array ends at 6, its total
  // number of elements.
  EXPECT_TRUE(DDS_DynamicDataSearch_find_in_type(&arr, nullptr, 6));
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&arr, nullptr, 7));
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&arr, nullptr, 1));
  EXPECT_TRUE(DDS_DynamicDataSearch_is_member_required(&arr));
  EXPECT_EQ(&DDS_g_tc_long, DDS_DynamicDataSearch_get_member_type(&arr));

  // The largest element number of an unbounded sequence.
  DDS_DynamicDataSearch unbounded = over(t().unboundedLongSeq);
  // The largest value a DDS_Long can hold, so an end test that adds one to the id would overflow
  // here.
  EXPECT_TRUE(DDS_DynamicDataSearch_find_in_type(&unbounded, nullptr, 2147483647));
  EXPECT_EQ(2147483647, DDS_DynamicDataSearch_get_member_id(&unbounded));
}

TEST_F(DynamicDataSearchTest, RawBytesAndKindsASearchDoesNotWalk) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  for (DDS_Boolean keyed : {DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE}) {
    // Deleted by hand at the end of the loop body, one for each of the two keyed settings.
    DDS_TypeCode *raw = DDS_TypeCodeFactory_create_raw_bytes_tc(factory(), 100, keyed, &ex);
    ASSERT_NE(nullptr, raw);
    DDS_DynamicDataSearch search = over(raw);
    EXPECT_EQ(keyed ? DDS_TK_RAW_BYTES_KEYED : DDS_TK_RAW_BYTES, DDS_DynamicDataSearch_get_kind(&search));
    // For raw bytes the one member has id 0, so a null name with 0, which finds nothing in a
    // structure or a sequence, succeeds here. Ids from 1 up and names are refused.
    EXPECT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 0));
    EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 1));
    EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, "x", 0));
    ASSERT_TRUE(DDS_DynamicDataSearch_first_member(&search));
    // The single member is the whole block of bytes, so its type is the searched type itself.
    EXPECT_EQ(raw, DDS_DynamicDataSearch_get_member_type(&search));
    EXPECT_TRUE(DDS_DynamicDataSearch_is_member_required(&search));
    DDS_TypeCodeFactory_delete_tc(factory(), raw, nullptr);
  }

  // A string is no type a search walks: reported, the kind kept, 0 every time.
  ApiLogCapture log;
  DDS_DynamicDataSearch search = over(t().string8);
  EXPECT_EQ(DDS_TK_NULL, DDS_DynamicDataSearch_get_kind(&search));
  // get_kind answers DDS_TK_NULL, but the search has stored the real kind. The stored kind is what
  // lets the next lookup refuse the type as well.
  EXPECT_EQ(DDS_TK_STRING, search.curr_kind);
  // The message carries the text of the checked condition word for word. Adding a kind that can be
  // searched, or changing the order of the tests, changes this string too.
  EXPECT_TRUE(log.contains(
      "DDS_DynamicDataSearch_get_kind:!precondition: search->curr_kind != DDS_TK_STRUCT && search->curr_kind != "
      "DDS_TK_UNION && search->curr_kind != DDS_TK_VALUE && search->curr_kind != DDS_TK_SPARSE && "
      "search->curr_kind != DDS_TK_SEQUENCE && search->curr_kind != DDS_TK_ARRAY && search->curr_kind != "
      "DDS_TK_RAW_BYTES && search->curr_kind != DDS_TK_RAW_BYTES_KEYED"))
      << log.text();
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 1));
  EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_find_in_type:!precondition: search->curr_kind != DDS_TK_STRUCT"));
  // A kind already stored from the first call does not make the second one succeed: the answer is
  // still DDS_TK_NULL.
  EXPECT_EQ(DDS_TK_NULL, DDS_DynamicDataSearch_get_kind(&search));
}

// ---------------------------------------------------------------------------------------------
// Sparse types and representations
// ---------------------------------------------------------------------------------------------
TEST_F(DynamicDataSearchTest, SparseMembersByRepresentationId) {
  // Taken from the sparse type itself, since the search reports the base object that this type
  // refers to.
  DDS_TypeCode *base = DDS_TypeCode_concrete_base_type(t().sp, nullptr);
  // The representation is the zero-based index among the member's types, and the member id is the
  // id declared for that representation. Rows that find nothing leave the rest unread.
  struct Case {
    const char *name;
    DDS_Long id;
    bool found;
    const char *member;
    DDS_Long representation;
    DDS_Long memberId;
    DDS_TCKind type;
    bool inBase;
    bool required;
  };
  // Ids here are the declared representation ids, not positions. The member a has 5 as a long and
  // 6 as a double, so 6 gives a with representation 1 and type double. By name alone a starts at
  // its first representation, id 5. The name c with 6 fails because 6 belongs to a, and 8 belongs
  // to nobody.
  const Case cases[] = {
      {nullptr, 5, true, "a", 0, 5, DDS_TK_LONG, false, true},
      {nullptr, 6, true, "a", 1, 6, DDS_TK_DOUBLE, false, true},
      {nullptr, 7, true, "c", 0, 7, DDS_TK_SHORT, false, false},
      {nullptr, 10, true, "b1", 0, 10, DDS_TK_LONG, true, true},
      {"b1", 0, true, "b1", 0, 10, DDS_TK_LONG, true, true},
      {"a", 0, true, "a", 0, 5, DDS_TK_LONG, false, true},
      {"a", 6, true, "a", 1, 6, DDS_TK_DOUBLE, false, true},
      {"c", 6, false, nullptr, 0, 0, DDS_TK_NULL, false, false},
      {nullptr, 8, false, nullptr, 0, 0, DDS_TK_NULL, false, false},
      {nullptr, 0, false, nullptr, 0, 0, DDS_TK_NULL, false, false},
      {"zz", 0, false, nullptr, 0, 0, DDS_TK_NULL, false, false},
  };
  for (const Case &c : cases) {
    const std::string what = std::string(c.name != nullptr ? c.name : "-") + " " + std::to_string(c.id);
    DDS_DynamicDataSearch search = over(t().sp);
    ASSERT_EQ(c.found, DDS_DynamicDataSearch_find_in_type(&search, c.name, c.id) != 0) << what;
    if (!c.found) {
      continue;
    }
    // A find leaves the representations uncounted, shown by -1. The count asked for at the end of
    // this loop is still right: 2 for a and 1 for the others.
    EXPECT_EQ(-1, search.representation_count) << what;
    EXPECT_EQ(c.member, nameOf(&search)) << what;
    EXPECT_EQ(c.representation, search.representation_index) << what;
    EXPECT_EQ(c.memberId, DDS_DynamicDataSearch_get_member_id(&search)) << what;
    // The type follows the representation, not just the member: a is a long when found by 5 and a
    // double when found by 6.
    EXPECT_EQ(c.type, kindOf(DDS_DynamicDataSearch_get_member_type(&search))) << what;
    EXPECT_EQ(c.inBase ? base : t().sp, search.declaring_type) << what;
    // The base declares one member, b1, so a and c have an offset of 1 and b1 itself has 0.
    EXPECT_EQ(c.inBase ? 0 : 1, search.base_offset) << what;
    EXPECT_EQ(c.required, DDS_DynamicDataSearch_is_member_required(&search) != 0) << what;
    // 0x7FFFFFFF stands for no mutable id, as for sequence elements.
    EXPECT_EQ(0x7FFFFFFF, DDS_DynamicDataSearch_get_member_mutable_id(&search)) << what;
    EXPECT_EQ(c.member == std::string("a") ? 2 : 1, DDS_DynamicDataSearch_get_representation_count(&search)) << what;
  }

  // The walk: base members first, each member on its first representation.
  DDS_DynamicDataSearch search = over(t().sp);
  ASSERT_TRUE(DDS_DynamicDataSearch_first_member(&search));
  std::vector<std::string> walked;
  do {
    walked.push_back(nameOf(&search) + "=" + std::to_string(DDS_DynamicDataSearch_get_member_id(&search)));
  } while (DDS_DynamicDataSearch_next_member(&search));
  EXPECT_EQ((std::vector<std::string>{"b1=10", "a=5", "c=7"}), walked);
  // Positions count members, not representations: b1, a and c are 0, 1 and 2, although there are
  // four representation ids. Position 3 is therefore past the end.
  EXPECT_TRUE(DDS_DynamicDataSearch_reset_index(&search, 2));
  EXPECT_EQ("c", nameOf(&search));
  EXPECT_TRUE(DDS_DynamicDataSearch_reset_index(&search, 0));
  EXPECT_EQ("b1", nameOf(&search));
  EXPECT_FALSE(DDS_DynamicDataSearch_reset_index(&search, 3));
}

// Stepping through the representations of a member found by one of its ids: the id follows the
// representation.
TEST_F(DynamicDataSearchTest, RepresentationsStepWithTheirIds) {
  DDS_DynamicDataSearch search = over(t().sp);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 5));
  // This call goes to representation 0 and counts the member's representations, so
  // representation_count changes from -1 to 2.
  DDS_DynamicDataSearch_first_representation(&search);
  EXPECT_EQ(2, search.representation_count);
  EXPECT_EQ(0, search.representation_index);
  EXPECT_EQ(5, DDS_DynamicDataSearch_get_member_id(&search));
  // One step changes three answers together: the index becomes 1, the id 6 and the type double.
  ASSERT_TRUE(DDS_DynamicDataSearch_next_representation(&search));
  EXPECT_EQ(1, search.representation_index);
  EXPECT_EQ(6, DDS_DynamicDataSearch_get_member_id(&search));
  EXPECT_EQ(DDS_TK_DOUBLE, kindOf(DDS_DynamicDataSearch_get_member_type(&search)));
  // There is no third representation. The failed step sets the index to -1, but the member itself
  // stays current, so first_representation can start again from it.
  EXPECT_FALSE(DDS_DynamicDataSearch_next_representation(&search));
  EXPECT_EQ(-1, search.representation_index);
  DDS_DynamicDataSearch_first_representation(&search);
  EXPECT_EQ(5, DDS_DynamicDataSearch_get_member_id(&search));

  // A structure member has its single representation and nothing to step to.
  DDS_DynamicDataSearch structure = over(t().s);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&structure, "name", 0));
  EXPECT_EQ(1, DDS_DynamicDataSearch_get_representation_count(&structure)) << "found, not yet stepped";
  DDS_DynamicDataSearch unionMember = over(t().u);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&unionMember, "s", 0));
  EXPECT_EQ(1, DDS_DynamicDataSearch_get_representation_count(&unionMember));
  DDS_DynamicDataSearch element = over(t().shortSeq10);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&element, nullptr, 3));
  EXPECT_EQ(1, DDS_DynamicDataSearch_get_representation_count(&element));
  DDS_DynamicDataSearch_first_representation(&structure);
  EXPECT_FALSE(DDS_DynamicDataSearch_next_representation(&structure));
  // A structure member's id comes from its position, so it is still 2 after the failed step,
  // although no further representation was reached.
  EXPECT_EQ(2, DDS_DynamicDataSearch_get_member_id(&structure));

  // With no current member there is nothing to count.
  DDS_DynamicDataSearch none = over(t().sp);
  // No lookup has been made on this search, so there is no member to ask about: the count is 0 and
  // a step fails.
  EXPECT_EQ(0, DDS_DynamicDataSearch_get_representation_count(&none));
  EXPECT_FALSE(DDS_DynamicDataSearch_next_representation(&none));
}

TEST_F(DynamicDataSearchTest, ChoosingARepresentation) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *color = t().keep(DDS_TypeCodeFactory_create_enum_tc(factory(), "Color", nullptr, &ex));
  // The call returns the new member's index, so any value of 0 or more means that it was added.
  ASSERT_LE(0, DDS_TypeCode_add_member_to_enum(color, "RED", 0, &ex));
  DDS_TypeCode *longs3 = t().keep(ddtest::arrayOf({3}, &DDS_g_tc_long));
  DDS_TypeCode *longSeq4 = t().keep(DDS_TypeCodeFactory_create_sequence_tc(factory(), 4, &DDS_g_tc_long, &ex));
  DDS_TypeCode *r = t().keep(DDS_TypeCodeFactory_create_sparse_tc(factory(), "R", DDS_VALUE_MODIFIER_NONE, nullptr, &ex));
  // One member, v, gets five representations in the order of their ids: 20 enum, 21 unsigned
  // short, 22 array of three longs, 23 sequence of up to four longs, 24 structure. The order
  // matters, as the first match wins and the checks below take the index to be the id minus 20.
  add(r, "v", 20, color, REQUIRED);
  addRepresentation(r, "v", 21, &DDS_g_tc_ushort);
  addRepresentation(r, "v", 22, longs3);
  addRepresentation(r, "v", 23, longSeq4);
  addRepresentation(r, "v", 24, t().point);

  // Names the method under test: by kind, by kind with the Java rule, by type, or by element kind
  // and length.
  enum Choice { OF_KIND, OF_KIND_JAVA, OF_TYPE, OF_COLLECTION };
  // The length is used by OF_COLLECTION alone, and the kind is not used by OF_TYPE, which looks
  // for the point type.
  struct Case {
    Choice choice;
    DDS_TCKind kind;
    DDS_UnsignedLong length;
    DDS_Long chosenId;  // 0: none
  };
  // An enum answers to both long and unsigned long, so both give 20. A signed short matches the
  // unsigned short 21 under the Java rule but nothing under the exact one. For longs, length 3
  // fits the array (22), 2 and 4 fit only the sequence (23), 5 fits neither, and 0 sets no length,
  // so the first collection, 22, is taken.
  const Case cases[] = {
      {OF_KIND, DDS_TK_ULONG, 0, 20},        {OF_KIND, DDS_TK_LONG, 0, 20},        {OF_KIND, DDS_TK_SHORT, 0, 0},
      {OF_KIND, DDS_TK_USHORT, 0, 21},       {OF_KIND_JAVA, DDS_TK_SHORT, 0, 21},  {OF_KIND_JAVA, DDS_TK_USHORT, 0, 21},
      {OF_KIND, DDS_TK_STRUCT, 0, 24},       {OF_KIND, DDS_TK_DOUBLE, 0, 0},       {OF_TYPE, DDS_TK_NULL, 0, 24},
      {OF_COLLECTION, DDS_TK_LONG, 3, 22},   {OF_COLLECTION, DDS_TK_LONG, 4, 23},  {OF_COLLECTION, DDS_TK_LONG, 0, 22},
      {OF_COLLECTION, DDS_TK_LONG, 2, 23},   {OF_COLLECTION, DDS_TK_LONG, 5, 0},   {OF_COLLECTION, DDS_TK_SHORT, 0, 0},
  };
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.choice) + " kind " + std::to_string(c.kind) + " length " +
                             std::to_string(c.length);
    DDS_DynamicDataSearch search = over(r);
    // Found by its last id: a choice starts at the first representation all the same.
    ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, nullptr, 24)) << what;
    DDS_TypeCode *chosen = nullptr;
    switch (c.choice) {
      case OF_KIND:
        chosen = DDS_DynamicDataSearch_choose_representation_of_kindI(&search, c.kind);
        break;
      case OF_KIND_JAVA:
        chosen = DDS_DynamicDataSearch_choose_representation_of_kind_javaI(&search, c.kind);
        break;
      case OF_TYPE:
        chosen = DDS_DynamicDataSearch_choose_representation_of_typeI(&search, t().point);
        break;
      case OF_COLLECTION:
        chosen = DDS_DynamicDataSearch_choose_representation_of_array_or_seq_kindI(&search, c.kind, c.length);
        break;
    }
    // With no match the choice has run past the last representation, so the index is -1. Before
    // reading the member's type a caller has to look at the returned pointer.
    if (c.chosenId == 0) {
      EXPECT_EQ(nullptr, chosen) << what;
      EXPECT_EQ(-1, search.representation_index) << what;
      continue;
    }
    ASSERT_NE(nullptr, chosen) << what;
    EXPECT_EQ(c.chosenId, search.member_id) << what;
    // The ids run from 20 to 24 in the order they were added, so 22 must be index 2.
    EXPECT_EQ(c.chosenId - 20, search.representation_index) << what;
    if (c.choice == OF_TYPE) {
      // A choice by type hands back the pointer it was given. The other choices return the type
      // code of the chosen representation.
      EXPECT_EQ(t().point, chosen) << "the given type is returned";
    } else {
      EXPECT_EQ(DDS_DynamicDataSearch_get_member_type(&search), chosen) << what;
    }
  }

  // A structure member has one representation, its own type.
  DDS_DynamicDataSearch s = over(t().s);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&s, "id", 0));
  EXPECT_EQ(&DDS_g_tc_long, DDS_DynamicDataSearch_choose_representation_of_kindI(&s, DDS_TK_LONG));
  EXPECT_EQ(1, s.member_id);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&s, "pts", 0));
  EXPECT_EQ(nullptr, DDS_DynamicDataSearch_choose_representation_of_kindI(&s, DDS_TK_SHORT));
  // Found again, so that the next choice does not start from the state the refused one left
  // behind.
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&s, "pts", 0));
  // The member is itself a collection: asked for as a short it is refused, asked for as a
  // collection of ten shorts it matches.
  EXPECT_NE(nullptr, DDS_DynamicDataSearch_choose_representation_of_array_or_seq_kindI(&s, DDS_TK_SHORT, 10));
}

TEST_F(DynamicDataSearchTest, CollectionMatches) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *ushortSeq5 = t().keep(DDS_TypeCodeFactory_create_sequence_tc(factory(), 5, &DDS_g_tc_ushort, &ex));
  // For a sequence the length is an upper limit: 0 to 5 fit the bound of 5, and 6 does not.
  for (DDS_UnsignedLong length = 0; length <= 6; ++length) {
    EXPECT_EQ(length <= 5, DDS_DynamicDataSearch_match_array_or_seq_kind_javaI(ushortSeq5, DDS_TK_SHORT, length) != 0)
        << length;
    // The exact rule keeps short and unsigned short apart at every length, 0 included. The Java
    // rule above takes one for the other.
    EXPECT_FALSE(DDS_DynamicDataSearch_match_array_or_seq_kindI(ushortSeq5, DDS_TK_SHORT, length)) << length;
    EXPECT_EQ(length <= 5, DDS_DynamicDataSearch_match_array_or_seq_kindI(ushortSeq5, DDS_TK_USHORT, length) != 0);
  }

  DDS_TypeCode *color = t().keep(DDS_TypeCodeFactory_create_enum_tc(factory(), "Color", nullptr, &ex));
  ASSERT_LE(0, DDS_TypeCode_add_member_to_enum(color, "RED", 0, &ex));
  // Aliases are put both on the element type and on the whole array, so a match has to look
  // through each of them.
  DDS_TypeCode *colorAlias = t().keep(DDS_TypeCodeFactory_create_alias_tc(factory(), "Hue", color, 0, &ex));
  DDS_TypeCode *colors = t().keep(ddtest::arrayOf({2, 2}, colorAlias));
  DDS_TypeCode *colorsAlias = t().keep(DDS_TypeCodeFactory_create_alias_tc(factory(), "Palette", colors, 0, &ex));
  struct Case {
    DDS_TCKind kind;
    DDS_UnsignedLong length;
    bool exact;
    bool java;
  };
  // The 2 by 2 array has four elements in all. Length 4 or 0 fits, while 2, a single dimension,
  // and 3 do not. Enum elements answer to long, unsigned long and enum under both rules, but not
  // to short.
  const Case cases[] = {
      {DDS_TK_LONG, 0, true, true},   {DDS_TK_ULONG, 4, true, true},   {DDS_TK_LONG, 3, false, false},
      {DDS_TK_ENUM, 4, true, true},   {DDS_TK_SHORT, 4, false, false}, {DDS_TK_LONG, 2, false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.exact, DDS_DynamicDataSearch_match_array_or_seq_kindI(colorsAlias, c.kind, c.length) != 0)
        << c.kind << " " << c.length;
    EXPECT_EQ(c.java, DDS_DynamicDataSearch_match_array_or_seq_kind_javaI(colorsAlias, c.kind, c.length) != 0)
        << c.kind << " " << c.length;
  }
  EXPECT_TRUE(DDS_DynamicDataSearch_match_array_or_seq_kindI(t().longArray23, DDS_TK_LONG, 6));
  // 3 is less than the total of 6. A sequence with a bound of 6 would take it, but an array must
  // match exactly.
  EXPECT_FALSE(DDS_DynamicDataSearch_match_array_or_seq_kindI(t().longArray23, DDS_TK_LONG, 3));
  EXPECT_TRUE(DDS_DynamicDataSearch_match_array_or_seq_kind_javaI(t().longArray23, DDS_TK_ULONG, 0));
  // A single long and a structure are not collections, so they are refused even with length 0,
  // which sets no limit on the length.
  EXPECT_FALSE(DDS_DynamicDataSearch_match_array_or_seq_kindI(&DDS_g_tc_long, DDS_TK_LONG, 0));
  EXPECT_FALSE(DDS_DynamicDataSearch_match_array_or_seq_kindI(t().s, DDS_TK_LONG, 0));
  EXPECT_FALSE(DDS_DynamicDataSearch_match_array_or_seq_kindI(t().unbounded, DDS_TK_LONG, 0));
  EXPECT_TRUE(DDS_DynamicDataSearch_match_array_or_seq_kindI(t().unboundedLongSeq, DDS_TK_LONG, 0x7FFFFFFF));
  // One more than the largest length an unbounded sequence accepts. The length is unsigned, so
  // this value must be compared as a large number and not be taken for a negative one.
  EXPECT_FALSE(DDS_DynamicDataSearch_match_array_or_seq_kindI(t().unboundedLongSeq, DDS_TK_LONG, 0x80000000u));
}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------
TEST_F(DynamicDataSearchTest, PreconditionsAreReportedWithTheirConditions) {
  ApiLogCapture log;
  // The message holds the text of the condition after macro expansion, which is why null appears
  // as (0).
  const std::string common = "!precondition: search == (0) || search->curr_type == (0)";
  // Default-made and given no type, so it meets the second half of the condition, where a null
  // search meets the first.
  DDS_DynamicDataSearch empty;
  struct Call {
    // The method's name, used to find its message, and a call that is true when the method answers
    // with its failure value. That value differs by return type: 0, a null pointer or 0x7FFFFFFF.
    const char *method;
    bool (*call)(DDS_DynamicDataSearch *);
  };
  // The lambdas capture nothing, so they convert to plain function pointers. A method added here
  // must report the common condition word for word; those with another condition are checked one
  // by one below.
  const Call calls[] = {
      {"DDS_DynamicDataSearch_find_in_type", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_find_in_type(s, nullptr, 0) == 0; }},
      {"DDS_DynamicDataSearch_first_member", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_first_member(s) == 0; }},
      {"DDS_DynamicDataSearch_next_member", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_next_member(s) == 0; }},
      {"DDS_DynamicDataSearch_reset_index", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_reset_index(s, 0) == 0; }},
      {"DDS_DynamicDataSearch_is_valid", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_is_valid(s) == 0; }},
      {"DDS_DynamicDataSearch_get_member_id", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_get_member_id(s) == 0; }},
      {"DDS_DynamicDataSearch_get_member_mutable_id",
       [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_get_member_mutable_id(s) == 0x7FFFFFFF; }},
      {"DDS_DynamicDataSearch_get_member_name", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_get_member_name(s) == nullptr; }},
      {"DDS_DynamicDataSearch_get_member_type", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_get_member_type(s) == nullptr; }},
      {"DDS_DynamicDataSearch_is_member_key", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_is_member_key(s) == 0; }},
      {"DDS_DynamicDataSearch_is_member_required", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_is_member_required(s) == 0; }},
      {"DDS_DynamicDataSearch_is_legal_member_id", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_is_legal_member_id(s, 0) == 0; }},
      {"DDS_DynamicDataSearch_next_representation", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_next_representation(s) == 0; }},
      {"DDS_DynamicDataSearch_get_representation_count", [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_get_representation_count(s) == 0; }},
      {"DDS_DynamicDataSearch_choose_representation_of_kindI",
       [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_choose_representation_of_kindI(s, DDS_TK_LONG) == nullptr; }},
      {"DDS_DynamicDataSearch_choose_representation_of_typeI",
       [](DDS_DynamicDataSearch *s) { return DDS_DynamicDataSearch_choose_representation_of_typeI(s, &DDS_g_tc_long) == nullptr; }},
  };
  for (const Call &c : calls) {
    // The cast gives both entries the same type, which the braced list needs in order to be looped
    // over.
    for (DDS_DynamicDataSearch *s : {static_cast<DDS_DynamicDataSearch *>(nullptr), &empty}) {
      // Cleared before each call, so that a message from the null search cannot stand in for a
      // missing one from the empty search.
      log.clear();
      EXPECT_TRUE(c.call(s)) << c.method;
      EXPECT_TRUE(log.contains(std::string(c.method) + ":" + common)) << c.method << ": " << log.text();
    }
  }
  log.clear();
  // This method returns nothing, so its message is all there is to check.
  DDS_DynamicDataSearch_first_representation(&empty);
  EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_first_representation:" + common));
  // get_kind has a shorter condition in its message, naming just the search, and answers
  // DDS_TK_NULL.
  EXPECT_EQ(DDS_TK_NULL, DDS_DynamicDataSearch_get_kind(nullptr));
  EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_get_kind:!precondition: search == (0)"));

  DDS_DynamicDataSearch structure = over(t().s);
  // The search is good but its type is not a union, which is a part of this method's own
  // condition.
  EXPECT_FALSE(DDS_DynamicDataSearch_select_union_default(&structure));
  EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_select_union_default:!precondition: search == (0) || "
                           "search->curr_type == (0) || DDS_TypeCode_kind(search->curr_type,(0)) != DDS_TK_UNION"))
      << log.text();
  DDS_DynamicDataSearch_push_state(&structure, nullptr);
  EXPECT_TRUE(log.contains(
      "DDS_DynamicDataSearch_push_state:!precondition: search == (0) || state == (0) || search->curr_type == (0)"));
  // Never filled by a push, so its type is null. That is how a pop without a matching push is
  // noticed and refused.
  DDS_DynamicDataSearchState state;
  DDS_DynamicDataSearch_pop_state(&structure, &state);
  EXPECT_TRUE(log.contains(
      "DDS_DynamicDataSearch_pop_state:!precondition: search == (0) || state == (0) || state->curr_type == (0)"));
  EXPECT_EQ(t().s, structure.curr_type) << "a refused pop changes nothing";
  EXPECT_FALSE(DDS_DynamicDataSearch_match_array_or_seq_kindI(nullptr, DDS_TK_LONG, 0));
  // A null type code is reported as a type code error and not as a failed precondition.
  EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_match_array_or_seq_kindI:typecode error")) << log.text();
}

// A type-code query that fails is reported with its code and name; the search answers its failure
// value and stays usable.
TEST_F(DynamicDataSearchTest, TypeCodeFailuresAreReported) {
  ApiLogCapture log;
  DDS_DynamicDataSearch search = over(t().s);
  ASSERT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, "id", 0));
  // S has six members, so 9 is no valid index. Setting the field directly makes the type code
  // queries fail while the search's own conditions still hold.
  search.member_index = 9;  // beyond the members, as a stale cursor would be
  EXPECT_EQ(nullptr, DDS_DynamicDataSearch_get_member_type(&search));
  EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_get_member_type:typecode error 7 on member_type")) << log.text();
  EXPECT_EQ(nullptr, DDS_DynamicDataSearch_get_member_name(&search));
  EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_get_member_name:typecode error 7 on member_name")) << log.text();
  // The same answer as with no current member, so the log is what tells the two cases apart.
  EXPECT_EQ(0x7FFFFFFF, DDS_DynamicDataSearch_get_member_mutable_id(&search));
  EXPECT_TRUE(log.contains("typecode error 7 on member_id")) << log.text();
  EXPECT_FALSE(DDS_DynamicDataSearch_is_member_key(&search));
  EXPECT_TRUE(log.contains("typecode error 7 on is_member_key")) << log.text();
  // A lookup works out the index anew, so the bad one does no lasting harm and "name" is found
  // with id 2.
  EXPECT_TRUE(DDS_DynamicDataSearch_find_in_type(&search, "name", 0));
  EXPECT_EQ(2, DDS_DynamicDataSearch_get_member_id(&search));
}

// Chains that loop (an alias of itself, a value type that is its own base's base) end after the
// depth limit with "typecode error 5" instead of holding the caller.
TEST_F(DynamicDataSearchTest, LoopingChainsEndAtTheDepthLimit) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  ApiLogCapture log;
  // Made as an ordinary alias of long and not handed to keep, since the test has to mend it and
  // delete it itself.
  DDS_TypeCode *loop = DDS_TypeCodeFactory_create_alias_tc(factory(), "Loop", &DDS_g_tc_long, 0, &ex);
  ASSERT_NE(nullptr, loop);
  // Gives the address of the content pointer inside the type code, which lets the test redirect
  // it. The factory call above took an existing type as content, so the loop has to be made
  // afterwards.
  DDS_TypeCode **content = DDS_TypeCode_content_type_refI(loop, &ex);
  ASSERT_NE(nullptr, content);
  *content = loop;
  DDS_DynamicDataSearch search = over(loop);
  // Resolving the alias leads back to itself each time, so without a limit this call would not
  // return. It gives up and answers DDS_TK_NULL.
  EXPECT_EQ(DDS_TK_NULL, DDS_DynamicDataSearch_get_kind(&search));
  EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_get_kind:typecode error 5 on content_type")) << log.text();
  *content = &DDS_g_tc_long;
  // The content was set back to long first, so that the alias being deleted no longer contains
  // itself.
  DDS_TypeCodeFactory_delete_tc(factory(), loop, nullptr);

  // V's base B, made to have V as its base: V, B, V, B, ...
  DDS_TypeCode *base = DDS_TypeCode_concrete_base_type(t().v, nullptr);
  DDS_TypeCode **baseOfBase = DDS_TypeCode_concrete_base_type_refI(base, &ex);
  // Asserted before the pointer is changed, so leaving the test here does not leave a loop behind.
  ASSERT_NE(nullptr, baseOfBase);
  // Kept so that the chain can be mended at the end, before TearDown deletes the types.
  DDS_TypeCode *saved = *baseOfBase;
  *baseOfBase = t().v;
  log.clear();
  DDS_DynamicDataSearch value = over(t().v);
  // The name is in neither type, so the lookup goes on through the whole chain and reaches the
  // limit. The checks from here on are expectations, not assertions, because an early return would
  // skip the line that restores the base.
  EXPECT_FALSE(DDS_DynamicDataSearch_find_in_type(&value, "nope", 0));
  EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_find_in_type:typecode error 5 on concrete_base_type")) << log.text();
  log.clear();
  DDS_DynamicDataSearch walk = over(t().v);
  // The first member is the one at the far end of the base chain, and this chain has no end, so
  // even a type with members has no first one here.
  EXPECT_FALSE(DDS_DynamicDataSearch_first_member(&walk));
  // Less of the message is checked than above: that a type code error came from first_member, but
  // not which query it was on.
  EXPECT_TRUE(log.contains("DDS_DynamicDataSearch_first_member:typecode error")) << log.text();
  *baseOfBase = saved;
}

}  // namespace
