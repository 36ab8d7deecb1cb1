// Member lookup by name, id, label and discriminator over the three forms of a type code (plain
// record, serialized, indexed record), the member index itself, and the conversion of any form into
// the indexed record tree, including the type codes a peer can send that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/typecode/tcindex_support.h"
#include "platform/tests/heap_failure.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::ApiLogCapture;
using namespace korvane::test::tcindex;
using Owned = std::unique_ptr<DDS_TypeCode, TypeCodeDeleter>;

// Starts the code at 99 so that a clone which succeeds without writing its code fails the check.
// Both checks are non-fatal, so a failed clone comes back as null and a test that dereferences the
// result must assert on it first. The caller owns the copy.
DDS_TypeCode *indexedCopy(const DDS_TypeCode *tc) {
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode *out = DDS_TypeCodeFactory_clone_tc_optimizedI(factory(), tc, &ex);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  EXPECT_NE(out, nullptr);
  return out;
}

// One type code in its three forms.
struct Forms {
  // Takes ownership of the record. The serialized and the indexed form are both made from that
  // same record, so a difference between lookups comes from the form and not from the source. The
  // members are initialised in the order they are declared below.
  explicit Forms(DDS_TypeCode *record) : plain(record), bytes(serialized(record)), indexed(indexedCopy(record)) {}
  Owned plain;
  std::vector<char> bytes;
  Owned indexed;
  // The result is a view of bytes, so it may be used only while this object lives and bytes stays
  // unchanged.
  const DDS_TypeCode *stream() const { return asTypeCode(bytes); }
};

// ---------------------------------------------------------------------------------------------
// The union of the lookups' own examples: labels {1, 2}, {3}, and a default member with label 9.
// ---------------------------------------------------------------------------------------------
DDS_TypeCode *stepUnion(DDS_Long defaultIndex = 2) {
  // The default index names a member by position: 2 selects "c", and -1 means the union has no
  // default member. Labels stay the same in both cases, so 9 changes from a default member's label
  // to an ordinary one.
  return unionType("Step", defaultIndex,
                   {{"a", {1, 2}, primitive(DDS_TK_OCTET)},
                    {"b", {3}, primitive(DDS_TK_DOUBLE)},
                    {"c", {9}, primitive(DDS_TK_LONG)}});
}

TEST(TypeCodeIndexLookup, UnionDiscriminatorAndLabelsOnEveryForm) {
  Forms u(stepUnion());
  struct Case {
    const char *form;
    const DDS_TypeCode *tc;
    DDS_Long label9;  // the default member's own label
  };
  // The forms part ways on one question only. A linear search by label 9 meets the default
  // member's own label and gives 2, while the index leaves that label out and gives -1.
  for (const Case &c : {Case{"plain", u.plain.get(), 2}, Case{"serialized", u.stream(), 2},
                        Case{"indexed", u.indexed.get(), -1}}) {
    SCOPED_TRACE(c.form);
    DDS_ExceptionCode_t ex = 99;
    EXPECT_EQ(DDS_TypeCode_find_member_by_discriminator(c.tc, 3, &ex), 1);
    EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
    EXPECT_EQ(DDS_TypeCode_find_member_by_discriminator(c.tc, 1, &ex), 0);
    EXPECT_EQ(DDS_TypeCode_find_member_by_discriminator(c.tc, 2, &ex), 0);
    // Both routes end at member 2: the linear forms can match the label 9, and the indexed form,
    // which has no entry for 9, falls back to the default index. Value 42 matches no label at all
    // and shows the fallback on its own.
    EXPECT_EQ(DDS_TypeCode_find_member_by_discriminator(c.tc, 9, &ex), 2);
    EXPECT_EQ(DDS_TypeCode_find_member_by_discriminator(c.tc, 42, &ex), 2);
    EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
    EXPECT_EQ(DDS_TypeCode_find_member_by_label(c.tc, 3, &ex), 1);
    EXPECT_EQ(DDS_TypeCode_find_member_by_label(c.tc, 2, &ex), 0);
    EXPECT_EQ(DDS_TypeCode_find_member_by_label(c.tc, 9, &ex), c.label9);
    // A label search has no fallback to the default member, so 42 is simply not found. That is an
    // answer and not an error, which is why the code stays at no exception.
    EXPECT_EQ(DDS_TypeCode_find_member_by_label(c.tc, 42, &ex), -1);
    EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
    EXPECT_EQ(DDS_TypeCode_find_member_by_name(c.tc, "b", &ex), 1);
    EXPECT_EQ(DDS_TypeCode_find_member_by_name(c.tc, "d", &ex), -1);
    EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  }
}

TEST(TypeCodeIndexLookup, UnionWithoutDefaultFindsNothingForAnUnusedValue) {
  Forms u(stepUnion(-1));
  for (const DDS_TypeCode *tc : {static_cast<const DDS_TypeCode *>(u.plain.get()), u.stream(),
                                 static_cast<const DDS_TypeCode *>(u.indexed.get())}) {
    DDS_ExceptionCode_t ex = 99;
    // With a default index of -1 there is nothing to fall back to, so an unmatched value gives -1
    // without an error. Compare the refusal of a default index outside the members, which gives -1
    // with a bad type code exception.
    EXPECT_EQ(DDS_TypeCode_find_member_by_discriminator(tc, 42, &ex), -1);
    EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
    // Without a default member, its label is an ordinary label of the index.
    EXPECT_EQ(DDS_TypeCode_find_member_by_label(tc, 9, &ex), 2);
  }
}

// Builds member 0 with ids 5 and 6 and member 1 with id 9. Three ids over two members let a test
// tell a member's index from the position of an id. The caller owns the result.
DDS_TypeCode *sparseWithTwoRepresentations() {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_sparse_tc(factory(), "Sp", DDS_VALUE_MODIFIER_NONE, nullptr, &ex);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  addMember(tc, "first", 5, primitive(DDS_TK_LONG));
  // The return value is the position of the new representation within the member. The member's own
  // type and id 5 are representation 0, so the added id 6 becomes 1.
  EXPECT_EQ(DDS_TypeCode_add_member_representation(tc, "first", 6, primitive(DDS_TK_DOUBLE), &ex), 1);
  addMember(tc, "second", 9, primitive(DDS_TK_SHORT));
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  return tc;
}

TEST(TypeCodeIndexLookup, SparseIdGivesMemberAndRepresentation) {
  Forms s(sparseWithTwoRepresentations());
  for (const DDS_TypeCode *tc : {static_cast<const DDS_TypeCode *>(s.plain.get()), s.stream(),
                                 static_cast<const DDS_TypeCode *>(s.indexed.get())}) {
    DDS_ExceptionCode_t ex = 99;
    // Starts outside the valid positions, so the first check fails if the lookup leaves the
    // representation unwritten. Id 6 then gives member 0 with representation 1, id 5 gives member
    // 0 with representation 0, and id 9 gives member 1 with representation 0.
    DDS_Long rep = -7;
    EXPECT_EQ(DDS_TypeCode_find_member_by_id(tc, &rep, 6, &ex), 0);
    EXPECT_EQ(rep, 1);
    EXPECT_EQ(DDS_TypeCode_find_member_by_id(tc, &rep, 5, &ex), 0);
    EXPECT_EQ(rep, 0);
    EXPECT_EQ(DDS_TypeCode_find_member_by_id(tc, &rep, 9, &ex), 1);
    EXPECT_EQ(rep, 0);
    EXPECT_EQ(DDS_TypeCode_find_member_index_by_id(tc, 6, &ex), 0);
    // Id 7 lies between ids that exist, so a search that returned the nearest entry would be
    // caught. The miss leaves no exception.
    EXPECT_EQ(DDS_TypeCode_find_member_index_by_id(tc, 7, &ex), -1);
    EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  }
}

// The result alone does not tell a failure from a hit: a null type gives 0 from the searches by id
// and by label, but -1 from those by name and by discriminator. A caller has to read the exception
// code before trusting an index.
TEST(TypeCodeIndexLookup, ArgumentAndKindFailures) {
  Owned st(structType("S"));
  addMember(st.get(), "x", 0, primitive(DDS_TK_LONG));
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  Owned value(DDS_TypeCodeFactory_create_value_tc(factory(), "V", DDS_VALUE_MODIFIER_NONE, nullptr,
                                                  nullptr, &ex));
  ASSERT_NE(value, nullptr);
  Owned seq(DDS_TypeCodeFactory_create_sequence_tc(factory(), 4, primitive(DDS_TK_LONG), &ex));
  struct Case {
    const char *what;
    DDS_Long result;
    DDS_Long expected;
    DDS_ExceptionCode_t code;
  };
  // The calls run first and fill both arrays. The table below then pairs row i with r[i] and c[i],
  // so a new case needs the same position in all three and larger arrays.
  DDS_Long r[9];
  DDS_ExceptionCode_t c[9];
  r[0] = DDS_TypeCode_find_member_by_id(value.get(), nullptr, 0, &c[0]);
  r[1] = DDS_TypeCode_find_member_by_id(nullptr, nullptr, 0, &c[1]);
  r[2] = DDS_TypeCode_find_member_by_name(nullptr, "x", &c[2]);
  r[3] = DDS_TypeCode_find_member_by_name(st.get(), nullptr, &c[3]);
  r[4] = DDS_TypeCode_find_member_by_name(seq.get(), "x", &c[4]);
  r[5] = DDS_TypeCode_find_member_by_label(nullptr, 1, &c[5]);
  r[6] = DDS_TypeCode_find_member_by_label(st.get(), 1, &c[6]);
  r[7] = DDS_TypeCode_find_member_by_discriminator(st.get(), 1, &c[7]);
  r[8] = DDS_TypeCode_find_member_by_discriminator(nullptr, 1, &c[8]);
  const Case cases[] = {
      {"by id of a value type", r[0], -1, DDS_EXCEPTION_BAD_KIND},
      {"by id of null", r[1], 0, DDS_EXCEPTION_BAD_PARAMETER},
      {"by name of null", r[2], -1, DDS_EXCEPTION_BAD_PARAMETER},
      {"by null name", r[3], -1, DDS_EXCEPTION_BAD_PARAMETER},
      {"by name of a sequence", r[4], -1, DDS_EXCEPTION_BAD_KIND},
      {"by label of null", r[5], 0, DDS_EXCEPTION_BAD_PARAMETER},
      {"by label of a struct", r[6], -1, DDS_EXCEPTION_BAD_KIND},
      {"by discriminator of a struct", r[7], -1, DDS_EXCEPTION_BAD_KIND},
      {"by discriminator of null", r[8], -1, DDS_EXCEPTION_BAD_PARAMETER},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, cases[i].expected) << cases[i].what;
    EXPECT_EQ(c[i], cases[i].code) << cases[i].what;
  }
}

// Compares three states: a plain record without an index, an index without a mutable-id table, and
// an index that has one. The first two both give -1, but only the second logs a failed
// precondition.
TEST(TypeCodeIndexLookup, MutableIdNeedsAnIndexOfAMutableType) {
  ApiLogCapture log;
  Owned finalStruct(structType("F", DDS_FINAL_EXTENSIBILITY));
  addMember(finalStruct.get(), "x", 3, primitive(DDS_TK_LONG));
  EXPECT_EQ(DDS_TypeCode_find_member_by_mutable_id(finalStruct.get(), 3), -1);
  // The plain record has no index to search, and that is a quiet -1. A caller may therefore try
  // this lookup on an unindexed type without filling the log.
  EXPECT_EQ(log.count("precondition"), 0);

  // Indexing a final struct does give it an index, but no table of mutable ids, and searching that
  // missing table is what gets logged.
  Owned indexedFinal(indexedCopy(finalStruct.get()));
  EXPECT_EQ(DDS_TypeCode_find_member_by_mutable_id(indexedFinal.get(), 3), -1);
  EXPECT_TRUE(log.contains("!type || !type->index_by_mutable_id")) << log.text();

  Owned mutableStruct(structType("M", DDS_MUTABLE_EXTENSIBILITY));
  // The ids are added out of order so that sorted position and member index differ. Id 10 is the
  // smallest but belongs to member 1, and id 30 is the largest but belongs to member 0.
  addMember(mutableStruct.get(), "x", 30, primitive(DDS_TK_LONG));
  addMember(mutableStruct.get(), "y", 10, primitive(DDS_TK_LONG));
  addMember(mutableStruct.get(), "z", 20, primitive(DDS_TK_LONG));
  Owned indexedMutable(indexedCopy(mutableStruct.get()));
  EXPECT_EQ(DDS_TypeCode_find_member_by_mutable_id(indexedMutable.get(), 10), 1);
  EXPECT_EQ(DDS_TypeCode_find_member_by_mutable_id(indexedMutable.get(), 20), 2);
  EXPECT_EQ(DDS_TypeCode_find_member_by_mutable_id(indexedMutable.get(), 30), 0);
  // Id 11 falls between 10 and 20, so it tests a miss inside the table's range and not beyond its
  // ends.
  EXPECT_EQ(DDS_TypeCode_find_member_by_mutable_id(indexedMutable.get(), 11), -1);
  // Struct ids are searched member by member, indexed or not.
  DDS_ExceptionCode_t ex = 99;
  EXPECT_EQ(DDS_TypeCode_find_member_index_by_id(indexedMutable.get(), 20, &ex), 2);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
}

TEST(TypeCodeIndexLookup, EqualEnumeratorsAndExtremeKeys) {
  // Two enumerators share the ordinal 4. The linear search stops at the first, member 1. Entries
  // with the same key have no set order among themselves in the index, so there either member 1 or
  // member 2 is accepted.
  Owned dup(enumType("Dup", {{"A", 1}, {"B", 4}, {"C", 4}}));
  Owned indexedDup(indexedCopy(dup.get()));
  DDS_ExceptionCode_t ex = 99;
  EXPECT_EQ(DDS_TypeCode_find_member_by_label(dup.get(), 4, &ex), 1);  // the first
  DDS_Long found = DDS_TypeCode_find_member_by_label(indexedDup.get(), 4, &ex);
  EXPECT_TRUE(found == 1 || found == 2) << found;

  // Declared out of order and at both ends of the 32-bit range. In ascending order the members are
  // 3, 2, 1, 0, so an order computed by subtracting keys would overflow and the searches could go
  // wrong.
  Owned wide(enumType("Wide", {{"HIGH", INT32_MAX}, {"ZERO", 0}, {"LOW", -INT32_MAX}, {"MIN", INT32_MIN}}));
  Owned indexedWide(indexedCopy(wide.get()));
  const DDS_TypeCodeIndex *index = DDS_TypeCode_get_indexI(indexedWide.get());
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->id_count, 4);
  // Strictly ascending keys are what a binary search needs. The strict comparison holds here
  // because the four ordinals are distinct; it would not hold for the enumeration above with two
  // equal ones.
  for (DDS_Long i = 1; i < index->id_count; ++i) EXPECT_LT(index->index_by_id[i - 1].id, index->index_by_id[i].id);
  EXPECT_EQ(DDS_TypeCode_find_member_by_label(indexedWide.get(), INT32_MAX, &ex), 0);
  EXPECT_EQ(DDS_TypeCode_find_member_by_label(indexedWide.get(), -INT32_MAX, &ex), 2);
  EXPECT_EQ(DDS_TypeCode_find_member_by_label(indexedWide.get(), INT32_MIN, &ex), 3);
  EXPECT_EQ(DDS_TypeCode_find_member_by_label(indexedWide.get(), 1, &ex), -1);
  // The lowest ordinals present are INT32_MIN and INT32_MIN + 1, the latter being -INT32_MAX.
  // INT32_MIN + 2 is the first value above them that is absent.
  EXPECT_EQ(DDS_TypeCode_find_member_by_label(indexedWide.get(), INT32_MIN + 2, &ex), -1);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
}

// ---------------------------------------------------------------------------------------------
// The index's tables
// ---------------------------------------------------------------------------------------------
TEST(TypeCodeIndexTables, ContentsByKind) {
  // These indexes are built directly and not attached to the type code, so the test must delete
  // each one itself.
  Owned u(stepUnion());
  DDS_TypeCodeIndex *ui = DDS_TypeCodeIndex_new(u.get());
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->name_count, 3);
  ASSERT_EQ(ui->id_count, 3);  // 1, 2, 3: not the default member's 9
  // Entries count labels, not members: member 0 supplies 1 and 2, and member 1 supplies 3. The id
  // count of three therefore only happens to equal the number of members.
  EXPECT_EQ(ui->index_by_id[0].id, 1);
  EXPECT_EQ(ui->index_by_id[2].id, 3);
  EXPECT_EQ(ui->index_by_mutable_id, nullptr);
  EXPECT_STREQ(ui->index_by_name[0].name, "a");
  // Names point into the type code.
  EXPECT_EQ(ui->index_by_name[2].name, u->_members[2]._name);
  // The name entries hold the same addresses as the type code's own names, so an index must not be
  // used after its type code is freed or its names are replaced.
  DDS_TypeCodeIndex_delete(ui);

  Owned s(sparseWithTwoRepresentations());
  DDS_TypeCodeIndex *si = DDS_TypeCodeIndex_new(s.get());
  ASSERT_NE(si, nullptr);
  // One entry per representation: ids 5 and 6 for the first member and id 9 for the second. The
  // name table would count two.
  EXPECT_EQ(si->id_count, 3);
  EXPECT_EQ(si->index_by_mutable_id, nullptr);
  DDS_TypeCodeIndex_delete(si);

  // A mutable struct's ids go into the mutable-id table and leave the general id table empty,
  // which is why the two searches are not interchangeable.
  Owned st(structType("S", DDS_MUTABLE_EXTENSIBILITY));
  addMember(st.get(), "m", 4, primitive(DDS_TK_LONG));
  DDS_TypeCodeIndex *sti = DDS_TypeCodeIndex_new(st.get());
  ASSERT_NE(sti, nullptr);
  EXPECT_EQ(sti->id_count, 0);
  EXPECT_EQ(sti->index_by_id, nullptr);
  ASSERT_EQ(sti->mutable_id_count, 1);
  EXPECT_EQ(sti->index_by_mutable_id[0].id, 4);
  {
    ApiLogCapture log;
    // Id 4 is a real member id here, yet this search cannot see it because it reads only the
    // absent general table. The result is -1 with a logged precondition, as it is for a null
    // index.
    EXPECT_EQ(DDS_TypeCodeIndex_find_by_id(sti, 4), -1);
    EXPECT_TRUE(log.contains("!type || !type->index_by_id"));
    EXPECT_EQ(DDS_TypeCodeIndex_find_by_name(nullptr, "m"), -1);
    EXPECT_TRUE(log.contains("!type || !type->index_by_name"));
  }
  DDS_TypeCodeIndex_delete(sti);
  // Deleting null is accepted, so cleanup code needs no check of its own.
  DDS_TypeCodeIndex_delete(nullptr);

  // An empty struct has an empty, searchable name table.
  Owned empty(structType("E"));
  DDS_TypeCodeIndex *ei = DDS_TypeCodeIndex_new(empty.get());
  ASSERT_NE(ei, nullptr);
  EXPECT_EQ(ei->name_count, 0);
  EXPECT_EQ(DDS_TypeCodeIndex_find_by_name(ei, "x"), -1);
  DDS_TypeCodeIndex_delete(ei);
  // A kind without members gives no index at all, unlike the empty struct above, which gives one
  // with zero names.
  EXPECT_EQ(DDS_TypeCodeIndex_new(primitive(DDS_TK_LONG)), nullptr);
}

// The comparators take pointers to entries and report order by sign, so the checks look at the
// sign and not at an exact value. They also order an entry as equal to itself.
TEST(TypeCodeIndexTables, Comparators) {
  DDS_TypeIndexNameEntry a{"ab", 0}, b{"b", 1};
  EXPECT_LT(DDS_TypeCodeIndex_compare_name_entries(&a, &b), 0);
  EXPECT_GT(DDS_TypeCodeIndex_compare_name_entries(&b, &a), 0);
  EXPECT_EQ(DDS_TypeCodeIndex_compare_name_entries(&a, &a), 0);
  // Subtracting these keys, INT32_MIN - INT32_MAX, is -4294967295, which does not fit in 32 bits.
  // Wrapped, it would be 1 and put the lowest key after the highest.
  DDS_TypeIndexIdEntry lo{INT32_MIN, 0}, hi{INT32_MAX, 1};
  EXPECT_LT(DDS_TypeCodeIndex_compare_id_entries(&lo, &hi), 0);  // no subtraction overflow
  EXPECT_GT(DDS_TypeCodeIndex_compare_id_entries(&hi, &lo), 0);
  // A key of -1 must sort below 1. Compared as unsigned it would be 0xFFFFFFFF and sort above.
  DDS_TypeIndexMutableIdEntry mlo{-1, 0}, mhi{1, 1};
  EXPECT_LT(DDS_TypeCodeIndex_compare_mutable_id_entries(&mlo, &mhi), 0);
}

TEST(TypeCodeIndexTables, EveryAllocationFailureFreesWhatWasMade) {
  Owned u(stepUnion());
  // Sets the flag by hand on the union so that one type asks for the mutable-id table as well as
  // the name and id tables. With the index itself that makes four allocations.
  u->_kind |= DDS_TYPECODE_FLAG_MUTABLE;  // all four tables' allocations
  // A first run without failures counts the allocations; the loop then fails each of them in turn.
  // The exact count is asserted so that a newly added allocation has to be noticed here.
  const int64_t made = korvane::test::countAllocations([&] { DDS_TypeCodeIndex_delete(DDS_TypeCodeIndex_new(u.get())); });
  ASSERT_EQ(made, 4);
  for (int64_t n = 0; n < made; ++n) {
    // Made anew in each round and before the failing call, so what is outstanding afterwards
    // belongs to that round's build alone.
    HeapBalance balance;
    DDS_TypeCodeIndex *index = nullptr;
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { index = DDS_TypeCodeIndex_new(u.get()); }));
    EXPECT_EQ(index, nullptr) << n;
    EXPECT_EQ(balance.outstanding(), 0) << n;
  }
}

// ---------------------------------------------------------------------------------------------
// Seeded random types: indexed and linear lookups agree
// ---------------------------------------------------------------------------------------------
class RandomTypes {
 public:
  // One generator supplies names, keys, shapes and probes, so the types drawn depend on the seed
  // and on the order of the calls. Adding or moving a draw changes everything drawn after it.
  explicit RandomTypes(uint64_t seed) : rng_(seed) {}

  // Gives one lowercase letter followed by zero to seven more characters, and draws again until
  // the name is new to the set. The first 26 entries of the letters must stay lowercase for the
  // first draw to be a valid start of a name.
  std::string name(std::set<std::string> *used) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ_0123456789";
    for (;;) {
      std::string s(1, letters[pick(26)]);
      const size_t length = pick(8);
      // The size of the array includes its terminating zero. Without the subtraction that zero
      // could be drawn and would cut the name short when read as a C string.
      for (size_t i = 0; i < length; ++i) s += letters[pick(sizeof(letters) - 1)];
      if (used->insert(s).second) return s;
    }
  }
  // Distinct keys drawn from a range that includes both ends of the 32-bit range.
  std::vector<DDS_Long> distinct(size_t count, std::set<DDS_Long> *used, DDS_Long low, DDS_Long high) {
    std::vector<DDS_Long> out;
    std::uniform_int_distribution<DDS_Long> d(low, high);
    // Draws until enough new values are found, so the range must still hold that many unused ones;
    // otherwise the loop does not end.
    while (out.size() < count) {
      // About one draw in eight picks an end of the range, half of them high and half low. Uniform
      // draws over a wide range would hardly reach those ends. An end that is already used is
      // rejected and drawn again like other repeats.
      DDS_Long v = pick(8) == 0 ? (pick(2) ? high : low) : d(rng_);
      if (used->insert(v).second) out.push_back(v);
    }
    return out;
  }
  // Gives a value from 0 to n - 1. n must be at least 1: with 0 the subtraction wraps and the
  // range becomes all of size_t.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  // Returns a struct or sparse type that the caller owns, with 1 to 40 members. The ids list
  // receives only what the type accepted, so each entry in it is an id that the record really has.
  DDS_TypeCode *structOrSparse(bool sparse, std::vector<DDS_Long> *ids) {
    std::set<std::string> names;
    std::set<DDS_Long> used;
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCode *tc = sparse ? DDS_TypeCodeFactory_create_sparse_tc(factory(), "R", DDS_VALUE_MODIFIER_NONE,
                                                                     nullptr, &ex)
                              : structType("R", pick(2) ? DDS_MUTABLE_EXTENSIBILITY : DDS_FINAL_EXTENSIBILITY);
    const size_t members = 1 + pick(40);
    for (size_t i = 0; i < members; ++i) {
      const std::string n = name(&names);
      // Ids the member-adding rules refuse are drawn again.
      DDS_Long id = 0;
      // The set of used ids also keeps the refused ones, so an attempt does not repeat an earlier
      // refusal. After 50 refusals the test fails and returns the type as far as it was built,
      // instead of looping on.
      for (int attempt = 0;; ++attempt) {
        if (attempt == 50) {
          ADD_FAILURE() << "no id accepted";
          return tc;
        }
        id = distinct(1, &used, 0, sparse ? 65519 : 0x0FFFBFFF)[0];
        if (DDS_TypeCode_add_member(tc, n.c_str(), id, primitive(DDS_TK_LONG), DDS_MEMBER_FLAG_REQUIRED, &ex) >= 0) {
          break;
        }
      }
      ids->push_back(id);
      const size_t extra = sparse ? pick(3) : 0;
      for (size_t j = 0; j < extra; ++j) {
        const DDS_Long rep = distinct(1, &used, 0, 65519)[0];
        // Representation 0 is the member itself, so a successful addition gives 1 or more. A
        // refused id is skipped and not drawn again; the member just has fewer representations.
        if (DDS_TypeCode_add_member_representation(tc, n.c_str(), rep, primitive(DDS_TK_SHORT), &ex) >= 1) {
          ids->push_back(rep);
        }
      }
    }
    return tc;
  }

  // Returns a union or an enumeration that the caller owns. The keys list receives each label or
  // ordinal, including those of a union's default member, which the caller has to treat
  // separately.
  DDS_TypeCode *unionOrEnum(bool isUnion, std::vector<DDS_Long> *keys) {
    std::set<std::string> names;
    std::set<DDS_Long> used;
    const size_t members = 1 + pick(30);
    std::vector<std::string> memberNames;
    std::vector<std::vector<DDS_Long>> labels;
    for (size_t i = 0; i < members; ++i) {
      memberNames.push_back(name(&names));
      // A union member gets one to four labels and an enumerator one ordinal. The shared set keeps
      // them distinct across the whole type; with equal keys the indexed and linear searches could
      // rightly give different members.
      labels.push_back(distinct(isUnion ? 1 + pick(4) : 1, &used, INT32_MIN, INT32_MAX));
      keys->insert(keys->end(), labels.back().begin(), labels.back().end());
    }
    if (!isUnion) {
      DDS_EnumMemberSeq seq;
      seq.ensure_length(static_cast<int32_t>(members), static_cast<int32_t>(members));
      for (size_t i = 0; i < members; ++i) {
        // Borrows the string's buffer. All names are in the vector by now, because further growth
        // could move the strings and leave these pointers dangling.
        seq[static_cast<int32_t>(i)].name = const_cast<char *>(memberNames[i].c_str());
        seq[static_cast<int32_t>(i)].ordinal = labels[i][0];
      }
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      DDS_TypeCode *tc = DDS_TypeCodeFactory_create_enum_tc(factory(), "E", &seq, &ex);
      EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
      // Detaches the borrowed names before the sequence is destroyed, so that its cleanup cannot
      // reach buffers that belong to the strings.
      for (int32_t i = 0; i < seq.length(); ++i) seq[i].name = nullptr;
      return tc;
    }
    std::vector<UnionCase> cases;
    for (size_t i = 0; i < members; ++i) cases.push_back({memberNames[i].c_str(), labels[i], primitive(DDS_TK_LONG)});
    // One union in three has no default member. The others may have it at any position, so the
    // labels left out of the index can come from the start, the middle or the end.
    const DDS_Long defaultIndex = pick(3) == 0 ? -1 : static_cast<DDS_Long>(pick(members));
    return unionType("U", defaultIndex, cases, pick(2) ? DDS_MUTABLE_EXTENSIBILITY : DDS_FINAL_EXTENSIBILITY);
  }

 private:
  std::mt19937_64 rng_;
};

// Both lookups of one key: same member, no error. Each call runs before its code is read.
template <typename Linear, typename Indexed>
void expectSameAnswers(const char *what, Linear linear, Indexed indexed, DDS_Long key) {
  // Both codes start at 99, so a lookup that returns the right member but does not write its code
  // still fails. The key serves only the messages; for names the caller passes the member's
  // position instead.
  DDS_ExceptionCode_t lc = 99, ic = 99;
  const DDS_Long l = linear(&lc);
  const DDS_Long i = indexed(&ic);
  EXPECT_EQ(l, i) << what << " " << key;
  EXPECT_EQ(lc, DDS_EXCEPTION_NONE) << what << " " << key;
  EXPECT_EQ(ic, DDS_EXCEPTION_NONE) << what << " " << key;
}

TEST(TypeCodeIndexRandom, IndexedAndLinearLookupsAgree) {
  RandomTypes random(korvane::test::seed());
  // Sixty rounds over four kinds give fifteen types of each.
  for (int round = 0; round < 60; ++round) {
    const int kind = round % 4;  // struct, sparse, union, enum
    std::vector<DDS_Long> keys;
    // The record is handed to Forms below, which frees it. The probes further down come from the
    // same generator, so they also influence the types of later rounds.
    DDS_TypeCode *record = kind < 2 ? random.structOrSparse(kind == 1, &keys) : random.unionOrEnum(kind == 2, &keys);
    ASSERT_NE(record, nullptr);
    Forms f(record);
    ASSERT_NE(f.indexed, nullptr);
    ASSERT_NE(DDS_TypeCode_get_indexI(f.indexed.get()), nullptr);
    // Each form against the indexed copy made from it: the serialized form numbers struct members by
    // position, so a struct's ids are compared only within one pair.
    Owned fromStream(indexedCopy(f.stream()));
    DDS_ExceptionCode_t ex = 99;
    const DDS_UnsignedLong count = DDS_TypeCode_member_count(f.plain.get(), &ex);
    // Each pair holds a linear form and the indexed copy made from exactly that form. Crossing the
    // pairs would report false differences for struct ids.
    const std::pair<const DDS_TypeCode *, const DDS_TypeCode *> pairs[] = {{f.plain.get(), f.indexed.get()},
                                                                           {f.stream(), fromStream.get()}};
    for (const auto &[linear, indexed] : pairs) {
      uint8_t equal = 0;
      ASSERT_TRUE(QEXCdrTypeCode_equal(linear, indexed, &equal));
      EXPECT_TRUE(equal);
      {
        for (DDS_UnsignedLong i = 0; i < count; ++i) {
          // Names are read from the plain record for both pairs, since the forms differ in struct
          // ids and not in names. The names are distinct, so the linear search must return exactly
          // the position i.
          const char *name = DDS_TypeCode_member_name(f.plain.get(), i, &ex);
          EXPECT_EQ(DDS_TypeCode_find_member_by_name(linear, name, &ex), static_cast<DDS_Long>(i));
          expectSameAnswers(
              "name", [&](DDS_ExceptionCode_t *c) { return DDS_TypeCode_find_member_by_name(linear, name, c); },
              [&](DDS_ExceptionCode_t *c) { return DDS_TypeCode_find_member_by_name(indexed, name, c); }, i);
        }
        // Generated names start with a lowercase letter and contain no tilde, so this name is
        // certain to be missing.
        expectSameAnswers(
            "missing name", [&](DDS_ExceptionCode_t *c) { return DDS_TypeCode_find_member_by_name(linear, "~no", c); },
            [&](DDS_ExceptionCode_t *c) { return DDS_TypeCode_find_member_by_name(indexed, "~no", c); }, 0);
        std::vector<DDS_Long> probes = keys;
        // Adds twenty values from -1000 to 999 to the keys taken from the type. Most of the type's
        // own keys are hits, and these are mainly misses; either is fine because only agreement is
        // checked.
        for (int p = 0; p < 20; ++p) probes.push_back(static_cast<DDS_Long>(random.pick(2000)) - 1000);
        for (DDS_Long key : probes) {
          if (kind < 2) {
            // Both start at the same odd value, so the comparison below also covers a miss: the
            // two lookups must either leave the representation alone or write the same thing.
            DDS_Long lrep = -9, irep = -9;
            expectSameAnswers(
                "id", [&](DDS_ExceptionCode_t *c) { return DDS_TypeCode_find_member_by_id(linear, &lrep, key, c); },
                [&](DDS_ExceptionCode_t *c) { return DDS_TypeCode_find_member_by_id(indexed, &irep, key, c); }, key);
            EXPECT_EQ(lrep, irep) << key;
            continue;
          }
          DDS_ExceptionCode_t lc = 99;
          const DDS_Long l = DDS_TypeCode_find_member_by_label(linear, key, &lc);
          EXPECT_EQ(lc, DDS_EXCEPTION_NONE);
          // The linear answer is the reference for the index, with one correction. In the Step
          // union, for example, label 9 gives 2 linearly but must give -1 from the index, because
          // member 2 is the default. Enumerations and the other union labels need no correction.
          DDS_Long expectedIndexed = l;
          if (kind == 2 && l >= 0 && l == DDS_TypeCode_default_index(f.plain.get(), &ex)) {
            expectedIndexed = -1;  // the index leaves out the default member's labels
          }
          // The first callable only hands back the corrected answer with a clean code, so the
          // helper can compare it with the indexed search. The real linear code was already
          // checked above.
          expectSameAnswers(
              "label", [&](DDS_ExceptionCode_t *c) { *c = DDS_EXCEPTION_NONE; return expectedIndexed; },
              [&](DDS_ExceptionCode_t *c) { return DDS_TypeCode_find_member_by_label(indexed, key, c); }, key);
          // No correction is needed here: a label missing from the index leads to the default
          // member, which is where the linear search ends as well.
          if (kind == 2) {
            expectSameAnswers(
                "discriminator",
                [&](DDS_ExceptionCode_t *c) { return DDS_TypeCode_find_member_by_discriminator(linear, key, c); },
                [&](DDS_ExceptionCode_t *c) { return DDS_TypeCode_find_member_by_discriminator(indexed, key, c); },
                key);
          }
        }
      }
    }
    // Also sees the non-fatal failures of the round. Stopping at the first bad round keeps the
    // output to one type and names the round, which together with the seed leads back to it.
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Conversion to the indexed record form
// ---------------------------------------------------------------------------------------------
TEST(TypeCodeIndexConversion, BuiltinsComeBackAsThemselves) {
  // Checked by address: a built-in type is not copied, so the caller gets the factory's shared
  // record and does not own it.
  DDS_ExceptionCode_t ex = 99;
  EXPECT_EQ(DDS_TypeCodeFactory_clone_tc_optimizedI(factory(), primitive(DDS_TK_LONG), &ex), primitive(DDS_TK_LONG));
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  // The core's own records are built-in too, and give the factory's record of their kind.
  EXPECT_EQ(DDS_TypeCodeFactory_clone_tc_optimizedI(factory(), &QEX_CDR_DOUBLE_TYPE_CODE, &ex),
            primitive(DDS_TK_DOUBLE));
  // Capturing starts after the successful calls, so the messages looked for can only come from the
  // two null arguments.
  ApiLogCapture log;
  EXPECT_EQ(DDS_TypeCodeFactory_clone_tc_optimizedI(nullptr, primitive(DDS_TK_LONG), &ex), nullptr);
  EXPECT_EQ(ex, DDS_EXCEPTION_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
  EXPECT_EQ(DDS_TypeCodeFactory_clone_tc_optimizedI(factory(), nullptr, &ex), nullptr);
  EXPECT_EQ(ex, DDS_EXCEPTION_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: tc_in"));
}

// struct Outer { long id (key); Step step; sequence<Color, 3> colors; long grid[2][3]; Name alias;
// V value (no base); Sp sparse; }
DDS_TypeCode *richStruct() {
  // The parts are held by local owners and freed on return, while the outer type goes on being
  // used. This relies on each part being copied when it is added as an element or a member.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  Owned step(stepUnion());
  Owned color(enumType("Color", {{"RED", 1}, {"BLUE", 5}}));
  Owned colors(DDS_TypeCodeFactory_create_sequence_tc(factory(), 3, color.get(), &ex));
  DDS_UnsignedLongSeq dims;
  dims.ensure_length(2, 2);
  dims[0] = 2;
  dims[1] = 3;
  Owned grid(DDS_TypeCodeFactory_create_array_tc(factory(), &dims, primitive(DDS_TK_LONG), &ex));
  Owned text(DDS_TypeCodeFactory_create_string_tc(factory(), 8, &ex));
  Owned alias(DDS_TypeCodeFactory_create_alias_tc(factory(), "Name", text.get(), DDS_BOOLEAN_TRUE, &ex));
  // No base type and no concrete discriminator or member is given, so this covers a value type
  // with nothing in it but its modifier.
  Owned value(DDS_TypeCodeFactory_create_value_tc(factory(), "V", DDS_VALUE_MODIFIER_TRUNCATABLE, nullptr,
                                                  nullptr, &ex));
  Owned sparse(sparseWithTwoRepresentations());
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  DDS_TypeCode *outer = structType("Outer", DDS_MUTABLE_EXTENSIBILITY);
  // Ids run from 1 to 7 and are one more than the member's position, so a lookup that confuses the
  // two gives a wrong member. Id 7, for example, is member 6.
  addMember(outer, "id", 1, primitive(DDS_TK_LONG), DDS_MEMBER_FLAG_KEY);
  addMember(outer, "step", 2, step.get());
  // Flags of 0 make this member not required, which the conversion from the record has to carry
  // over.
  addMember(outer, "colors", 3, colors.get(), 0);
  addMember(outer, "grid", 4, grid.get());
  addMember(outer, "alias", 5, alias.get());
  addMember(outer, "value", 6, value.get());
  addMember(outer, "sparse", 7, sparse.get());
  return outer;
}

// Walks the whole converted tree, because a copy can compare equal and still store its parts in
// the wrong place. Most checks compare with the serialized source; the last few convert the record
// instead, whose ids and flags differ from it.
TEST(TypeCodeIndexConversion, SerializedSourceReadsBackEqualAndIndexedThroughout) {
  Owned record(richStruct());
  const std::vector<char> bytes = serialized(record.get());
  Owned converted(indexedCopy(asTypeCode(bytes)));
  ASSERT_NE(converted, nullptr);
  uint8_t equal = 0;
  ASSERT_TRUE(QEXCdrTypeCode_equal(asTypeCode(bytes), converted.get(), &equal));
  EXPECT_TRUE(equal);
  DDS_ExceptionCode_t ex = 99;
  EXPECT_EQ(DDS_TypeCode_extensibility_kind(converted.get(), &ex), DDS_MUTABLE_EXTENSIBILITY);
  // The flag and the index are checked separately, since a type can carry the flag without having
  // an index when memory for the index ran out.
  EXPECT_TRUE(converted->_kind & DDS_TYPECODE_FLAG_INDEXED);
  ASSERT_NE(DDS_TypeCode_get_indexI(converted.get()), nullptr);
  // Member by member, what the source reports (the serialized form numbers struct members by
  // position and has no optional flag).
  const DDS_TypeCode *source = asTypeCode(bytes);
  for (DDS_UnsignedLong i = 0; i < 7; ++i) {
    EXPECT_STREQ(DDS_TypeCode_member_name(converted.get(), i, &ex), DDS_TypeCode_member_name(source, i, &ex));
    EXPECT_EQ(DDS_TypeCode_member_id(converted.get(), i, &ex), DDS_TypeCode_member_id(source, i, &ex));
    EXPECT_EQ(DDS_TypeCode_get_member_flags(converted.get(), i, &ex), DDS_TypeCode_get_member_flags(source, i, &ex));
    // Searches the copy by the id that the source reports, so the mutable-id table is tested
    // against the numbering of the serialized form and not against the ids 1 to 7 of the record.
    EXPECT_EQ(DDS_TypeCode_find_member_by_mutable_id(converted.get(), DDS_TypeCode_member_id(source, i, &ex)),
              static_cast<DDS_Long>(i));
    EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  }
  EXPECT_TRUE(DDS_TypeCode_is_member_key(converted.get(), 0, &ex));
  // The union: three labels... two here, one inline; the nested aggregations are indexed.
  const DDS_TypeCode *step = converted->_members[1]._typeCode;
  ASSERT_NE(DDS_TypeCode_get_indexI(step), nullptr);
  EXPECT_EQ(step->_defaultIndex, 2);
  // Several labels live in an array, so labels 1 and 2 of member 0 are read through _labels. A
  // single label is kept in _label with _labels null, as for member 1 and its 3. Code that reads
  // labels must look at the count first.
  EXPECT_EQ(step->_members[0]._labelCount, 2u);
  ASSERT_NE(step->_members[0]._labels, nullptr);
  EXPECT_EQ(step->_members[0]._labels[1], 2);
  EXPECT_EQ(step->_members[1]._labelCount, 1u);
  EXPECT_EQ(step->_members[1]._labels, nullptr);
  EXPECT_EQ(step->_members[1]._label, 3);
  EXPECT_EQ(step->_typeCode, primitive(DDS_TK_LONG));  // built-in discriminator by reference
  const DDS_TypeCode *colors = converted->_members[2]._typeCode;
  // A sequence has no members to look up and gets neither flag nor index, but its element type is
  // still converted. The same recursion reaches the enumeration inside.
  EXPECT_FALSE(colors->_kind & DDS_TYPECODE_FLAG_INDEXED);
  EXPECT_NE(DDS_TypeCode_get_indexI(colors->_typeCode), nullptr);  // the enum inside
  const DDS_TypeCode *grid = converted->_members[3]._typeCode;
  ASSERT_EQ(grid->_dimensionCount, 2u);
  EXPECT_EQ(grid->_dimensions[1], 3u);
  const DDS_TypeCode *alias = converted->_members[4]._typeCode;
  EXPECT_EQ(alias->_isPointer, 1);
  EXPECT_STREQ(alias->_name, "Name");
  const DDS_TypeCode *value = converted->_members[5]._typeCode;
  // A missing base type is stored as the built-in null kind and not as a null pointer.
  EXPECT_EQ(value->_typeCode, primitive(DDS_TK_NULL));
  EXPECT_EQ(value->_typeModifier, DDS_VALUE_MODIFIER_TRUNCATABLE);
  const DDS_TypeCode *sparse = converted->_members[6]._typeCode;
  // Representations follow the pattern of the labels: ids 5 and 6 of the first member need an
  // array, while the second member's only one is held in the member itself, with _representations
  // null and the id 9 in _id.
  ASSERT_EQ(sparse->_members[0]._representationCount, 2);
  ASSERT_NE(sparse->_members[0]._representations, nullptr);
  EXPECT_EQ(sparse->_members[0]._representations[1]._id, 6);
  EXPECT_EQ(sparse->_members[1]._representations, nullptr);
  EXPECT_EQ(sparse->_members[1]._id, 9);
  EXPECT_EQ(converted->_members[0]._representations, nullptr);  // a struct member is its own one
  EXPECT_EQ(converted->_members[0]._id, DDS_TypeCode_member_id(source, 0, &ex));
  EXPECT_EQ(converted->_members[0]._typeCode, primitive(DDS_TK_LONG));
  // From the record, the record's own ids and flags.
  Owned fromRecord(indexedCopy(record.get()));
  // The record keeps its own numbering, so id 7 finds the last member at position 6.
  EXPECT_EQ(DDS_TypeCode_find_member_by_mutable_id(fromRecord.get(), 7), 6);
  EXPECT_EQ(fromRecord->_members[0]._id, 1);
  EXPECT_FALSE(DDS_TypeCode_is_member_required(fromRecord.get(), 2, &ex));
  EXPECT_TRUE(DDS_TypeCode_is_member_required(fromRecord.get(), 1, &ex));
}

TEST(TypeCodeIndexConversion, RawBytesAndStringsKeepTheirBounds) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  Owned raw(DDS_TypeCodeFactory_create_raw_bytes_tc(factory(), 64, DDS_BOOLEAN_TRUE, &ex));
  Owned wide(DDS_TypeCodeFactory_create_wstring_tc(factory(), 12, &ex));
  // Covers types without members: the copy must keep the kind and the bound, here 64 and 12, and
  // must not carry the indexed flag.
  for (const DDS_TypeCode *tc : {static_cast<const DDS_TypeCode *>(raw.get()), static_cast<const DDS_TypeCode *>(wide.get())}) {
    Owned out(indexedCopy(tc));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(DDS_TypeCode_kind(out.get(), &ex), DDS_TypeCode_kind(tc, &ex));
    EXPECT_EQ(DDS_TypeCode_length(out.get(), &ex), DDS_TypeCode_length(tc, &ex));
    EXPECT_FALSE(out->_kind & DDS_TYPECODE_FLAG_INDEXED);
  }
}

TEST(TypeCodeIndexConversion, DeletingAConvertedTreeFreesEveryBlockOnce) {
  Owned record(richStruct());
  const std::vector<char> bytes = serialized(record.get());
  ApiLogCapture log;
  for (const DDS_TypeCode *source : {static_cast<const DDS_TypeCode *>(record.get()), asTypeCode(bytes)}) {
    // Taken after the source exists, so it counts the blocks of the converted tree only.
    HeapBalance balance;
    DDS_TypeCode *converted = indexedCopy(source);
    // Makes sure that the tree really has many blocks of its own; without this, a conversion that
    // shared its parts with the source could pass the balance check below.
    EXPECT_GT(balance.outstanding(), 20);
    DDS_TypeCodeFactory_delete_tc(factory(), converted, nullptr);
    EXPECT_EQ(balance.outstanding(), 0);
  }
  // A block released twice, or in another form than it was made in, is reported by the heap.
  EXPECT_FALSE(log.contains("inconsistent")) << log.text();
}

TEST(TypeCodeIndexConversion, AllocationFailuresLeaveNothingBehind) {
  Owned record(richStruct());
  // The uncounted exception pointer is null here, which both calls accept. The run gives the
  // number of allocations in a full conversion, and the loop below fails each one in turn.
  const int64_t made = korvane::test::countAllocations(
      [&] { DDS_TypeCodeFactory_delete_tc(factory(), DDS_TypeCodeFactory_clone_tc_optimizedI(factory(), record.get(), nullptr), nullptr); });
  ASSERT_GT(made, 20);
  // Counts the rounds that still give a result, 14 in the end. The five indexes account for five
  // blocks and their name tables for five more; the union, the enumeration and the sparse type add
  // an id table each, and the outer struct adds its mutable-id table: 5 + 5 + 3 + 1.
  int indexless = 0;
  for (int64_t n = 0; n < made; ++n) {
    HeapBalance balance;
    DDS_ExceptionCode_t ex = 99;
    DDS_TypeCode *out = nullptr;
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { out = DDS_TypeCodeFactory_clone_tc_optimizedI(factory(), record.get(), &ex); }));
    // Two outcomes are allowed. A failed block of the tree itself gives null and a memory
    // exception; a failed block of an index gives a usable type without that index and no
    // exception.
    if (out != nullptr) {
      // Only a failed index leaves a result: complete, one of its types without an index, and
      // every lookup still answered (member by member there).
      ++indexless;
      EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
      uint8_t equal = 0;
      EXPECT_TRUE(QEXCdrTypeCode_equal(record.get(), out, &equal));
      EXPECT_TRUE(equal) << n;
      EXPECT_EQ(DDS_TypeCode_find_member_by_name(out, "sparse", &ex), 6);
      const DDS_TypeCode *step = out->_members[1]._typeCode;
      // The flag stays set even in the rounds where this union's own index could not be made. Code
      // must therefore ask for the index and not rely on the flag.
      EXPECT_TRUE(step->_kind & DDS_TYPECODE_FLAG_INDEXED);
      EXPECT_EQ(DDS_TypeCode_find_member_by_discriminator(step, 42, &ex), 2);
      // Label 3 belongs to an ordinary member, so it gives 1 with or without an index. The default
      // member's label 9 would not do here, since its answer depends on whether the index exists.
      EXPECT_EQ(DDS_TypeCode_find_member_by_label(step, 3, &ex), 1);
      DDS_TypeCodeFactory_delete_tc(factory(), out, nullptr);
    } else {
      EXPECT_EQ(ex, DDS_EXCEPTION_NO_MEMORY) << n;
    }
    // Holds for both outcomes: after a null result nothing is left, and after a usable one the
    // deletion above has freed it all.
    EXPECT_EQ(balance.outstanding(), 0) << n;
  }
  // The indexes' tables: each of the five indexed types has a name table, the union and the enum
  // an id table, the outer mutable struct a mutable-id table, the sparse type an id table.
  EXPECT_EQ(indexless, 14);
}

// ---------------------------------------------------------------------------------------------
// Type codes a peer can send that must be refused
// ---------------------------------------------------------------------------------------------
// A serialized union: discriminator long, the given default index, members a (label 1), b (label 2).
std::vector<char> peerUnion(int32_t defaultIndex) {
  // Written by hand so that the default index can be a value outside the members. Each begin is
  // paired with an end that takes the position it returned, and the nested ones are closed before
  // the outer one.
  StreamBytes b;
  const size_t top = b.begin(DDS_TK_UNION);
  // The cast keeps the bits of a negative index, so -2 is written as 0xFFFFFFFE and is read back
  // as -2.
  b.str("PU").u32(static_cast<uint32_t>(defaultIndex));
  const size_t disc = b.begin(DDS_TK_LONG);
  b.end(disc);
  b.u32(2);
  for (const char *name : {"a", "b"}) {
    // Aligns before noting the position, so that member marks the 16-bit field itself and not
    // padding in front of it. The same position is passed to end once the member's content is
    // written.
    b.align(2);
    const size_t member = b.size();
    b.u16(0);
    b.str(name).u8(0).u32(1).u32(name[0] == 'a' ? 1 : 2);
    const size_t type = b.begin(DDS_TK_LONG);
    b.end(type);
    b.end(member);
  }
  b.end(top);
  return b.bytes();
}

TEST(TypeCodeIndexPeer, UnionDefaultIndexOutsideTheMembersIsRefused) {
  // A control case: with default index 1 the same byte layout is accepted, and value 7, which
  // matches neither label 1 nor 2, leads to member b. The refusals below are thus due to the index
  // alone.
  const std::vector<char> good = peerUnion(1);
  DDS_ExceptionCode_t ex = 99;
  ASSERT_EQ(DDS_TypeCode_find_member_by_discriminator(asTypeCode(good), 7, &ex), 1);
  ASSERT_EQ(ex, DDS_EXCEPTION_NONE);
  // With two members the valid indexes are 0 and 1, and 2 is the first one outside. The value -1
  // is not in the list because it stands for a union without a default.
  for (int32_t bad : {7, 2, -2, INT32_MIN}) {
    SCOPED_TRACE(bad);
    const std::vector<char> bytes = peerUnion(bad);
    // Reading the index back shows that the bytes carry the bad value as written, so the refusals
    // come from the lookup, the index build and the conversion, and not from a stream that cannot
    // be read.
    int32_t carried = 0;
    ASSERT_TRUE(QEXCdrTypeCode_get_default_index(asTypeCode(bytes), &carried));
    ASSERT_EQ(carried, bad);
    EXPECT_EQ(DDS_TypeCode_find_member_by_discriminator(asTypeCode(bytes), 42, &ex), -1);
    EXPECT_EQ(ex, DDS_EXCEPTION_BAD_TYPECODE);
    EXPECT_EQ(DDS_TypeCodeIndex_new(asTypeCode(bytes)), nullptr);
    ApiLogCapture log;
    EXPECT_EQ(DDS_TypeCodeFactory_clone_tc_optimizedI(factory(), asTypeCode(bytes), &ex), nullptr);
    EXPECT_EQ(ex, DDS_EXCEPTION_BAD_TYPECODE);
  }
  // The same in a record: the lookups do not hand out a member that does not exist.
  Owned u(stepUnion());
  // The union has three members, so 3 is the first position past the end. An unmatched value would
  // otherwise be answered with that position.
  u->_defaultIndex = 3;
  EXPECT_EQ(DDS_TypeCode_find_member_by_discriminator(u.get(), 42, &ex), -1);
  EXPECT_EQ(ex, DDS_EXCEPTION_BAD_TYPECODE);
  EXPECT_EQ(DDS_TypeCodeIndex_new(u.get()), nullptr);
  // Puts the valid index back before the record is freed.
  u->_defaultIndex = 2;
}

// struct "S" claiming count members in 40 bytes.
std::vector<char> claimedMembers(uint32_t count) {
  // The size stays at 40 bytes for any claimed count, since the members are only announced and the
  // rest is filled with zeros.
  StreamBytes b;
  const size_t top = b.begin(DDS_TK_STRUCT);
  b.str("S").u32(count);
  while (b.size() < 40) b.u8(0);
  b.end(top);
  return b.bytes();
}

TEST(TypeCodeIndexPeer, MemberCountBeyondWhatTheBytesHoldIsRefusedBeforeAllocating) {
  // The first count is large but ordinary; the second is the largest a 32-bit field can hold and
  // would be -1 if it were read as signed.
  for (uint32_t count : {65535u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    const std::vector<char> bytes = claimedMembers(count);
    const DDS_TypeCode *tc = asTypeCode(bytes);
    ASSERT_EQ(QEXCdrTypeCode_length(tc), 40);
    DDS_ExceptionCode_t ex = 99;
    // The plain accessor reports the claimed count as it stands. Code that sizes or loops by it
    // has to compare it with the available bytes first.
    ASSERT_EQ(DDS_TypeCode_member_count(tc, &ex), count);
    ApiLogCapture log;
    // Starts as a non-null marker that is never dereferenced, so the null checked below must have
    // come from the call.
    DDS_TypeCode *out = reinterpret_cast<DDS_TypeCode *>(1);
    HeapBalance balance;
    const int64_t made = korvane::test::countAllocations(
        [&] { out = DDS_TypeCodeFactory_clone_tc_optimizedI(factory(), tc, &ex); });
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ex, DDS_EXCEPTION_BAD_TYPECODE);
    EXPECT_LE(made, 2);  // the record and its name: no member array
    EXPECT_EQ(balance.outstanding(), 0);
    EXPECT_EQ(DDS_TypeCodeIndex_new(tc), nullptr);
    // The linear search reports the bad type code instead of a plain miss, so a caller can tell a
    // refused type from a name that is not there.
    EXPECT_EQ(DDS_TypeCode_find_member_by_name(tc, "x", &ex), -1);
    EXPECT_EQ(ex, DDS_EXCEPTION_BAD_TYPECODE);
  }
}

TEST(TypeCodeIndexPeer, LabelCountsWhoseSumOverflowsGiveNoIndex) {
  // Without a default member all three members are counted: 2147483647 + 2 + 1 is 2147483650,
  // which is above INT32_MAX. The build must notice this before it sizes the table.
  Owned u(stepUnion(-1));
  // Counts a record could only claim by corruption; the build stops at counting, so the labels
  // themselves are never read.
  const uint32_t saved0 = u->_members[0]._labelCount;
  const uint32_t saved1 = u->_members[1]._labelCount;
  int32_t *labels0 = u->_members[0]._labels;
  u->_members[0]._labelCount = 0x7FFFFFFFu;
  u->_members[1]._labelCount = 2;
  int32_t two[2] = {3, 4};
  // Points the record at a local array for the duration of the call. It has to be set back to null
  // below, because the record must not keep or free memory that lives on the stack.
  u->_members[1]._labels = two;
  EXPECT_EQ(DDS_TypeCodeIndex_new(u.get()), nullptr);
  u->_members[0]._labelCount = saved0;
  u->_members[0]._labels = labels0;
  u->_members[1]._labelCount = saved1;
  u->_members[1]._labels = nullptr;
}

// sequence<sequence<...<long>...>> nested depth times, serialized by hand.
std::vector<char> nestedSequences(int depth) {
  StreamBytes b;
  // Keeps the start of each open level, so that they can be closed from the innermost outwards
  // once the long is in place.
  std::vector<size_t> open;
  for (int i = 0; i < depth; ++i) {
    open.push_back(b.begin(DDS_TK_SEQUENCE));
    b.u32(5);
  }
  b.end(b.begin(DDS_TK_LONG));
  for (auto at = open.rbegin(); at != open.rend(); ++at) b.end(*at);
  return b.bytes();
}

// The same as records, each level taking over the one below it.
DDS_TypeCode *nestedSequenceRecords(int depth) {
  // The cast only satisfies the pointer type used by the loop. For a depth of 0 the function would
  // return this shared built-in record and not a new one.
  DDS_TypeCode *inner = const_cast<DDS_TypeCode *>(primitive(DDS_TK_LONG));
  for (int i = 0; i < depth; ++i) {
    DDS_TypeCode *outer = DDS_TypeCode_create_typecodeI(DDS_TK_SEQUENCE, DDS_BOOLEAN_FALSE);
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    EXPECT_TRUE(DDS_TypeCodeFactory_initialize_sequence_tcI(factory(), outer, 5, inner, DDS_BOOLEAN_FALSE, &ex));
    inner = outer;
  }
  return inner;
}

TEST(TypeCodeIndexPeer, NestingDeeperThanTheLimitIsRefused) {
  DDS_ExceptionCode_t ex = 99;
  {
    // Exactly the limit is accepted: that many sequences around one long still convert. Together
    // with the deep case this shows the limit to be inclusive.
    const std::vector<char> fits = nestedSequences(QEX_CDR_TYPE_CODE_MAX_DEPTH);
    Owned out(indexedCopy(asTypeCode(fits)));
    ASSERT_NE(out, nullptr);
  }
  // Far beyond the limit, yet the outermost kind can still be read, as the next line checks. The
  // refusal belongs to the conversion, which has to descend.
  const std::vector<char> deep = nestedSequences(200);
  ASSERT_EQ(DDS_TypeCode_kind(asTypeCode(deep), &ex), DDS_TK_SEQUENCE);
  Owned deepRecord(nestedSequenceRecords(200));
  // The limit must hold for both sources, since the depth of a record is as free as that of a
  // serialized type.
  for (const DDS_TypeCode *tc : {asTypeCode(deep), static_cast<const DDS_TypeCode *>(deepRecord.get())}) {
    ApiLogCapture log;
    HeapBalance balance;
    EXPECT_EQ(DDS_TypeCodeFactory_clone_tc_optimizedI(factory(), tc, &ex), nullptr);
    EXPECT_EQ(ex, DDS_EXCEPTION_BAD_TYPECODE);
    EXPECT_EQ(balance.outstanding(), 0);
    // Reported once where the limit was met, not by every level above it.
    EXPECT_EQ(log.count("typecode nesting depth"), 1) << log.text();
    // The levels above the one that met the limit pass the failure on without adding a message of
    // their own; otherwise one refusal would fill the log with a line per level.
    EXPECT_EQ(log.count("cloning type code"), 0);
  }
}

}  // namespace
