// Equality and assignability of TypeObjects (the reader's type is the destination, the writer's the
// source), with termination on cyclic input; and the member collections the rules walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "types/tests/type_code_builder.h"
#include "types/tests/type_object_hand.h"
#include "types/tests/type_object_test_util.h"
#include "types/type_object_assignability.h"
#include "types/type_object_conversion.h"
#include "types/type_object_member_collection.h"

using namespace tctest;
using typeobjecttest::addMember;
using typeobjecttest::addUnionMember;
using typeobjecttest::HandTypeObject;

namespace {

// A TypeObject made from a TypeCode that the test no longer needs.
struct Built : typeobjecttest::BuiltTypeObject {
  // The base constructor reads the TypeCode first, and the body then destroys it, so the caller
  // hands over ownership and must not touch tc afterwards. Primitive TypeCodes such as
  // QEX_CDR_LONG_TYPE_CODE are shared static objects and are left alone, which lets a test pass
  // one directly.
  explicit Built(QEXCdrTypeCode *tc) : BuiltTypeObject(tc) {
    if (!QEXCdrTypeCode_isPrimitive(tc)) QEXCdrTypeCode_destroyTypeCode(tc);
  }
};

// The id is given by hand because the mutable rows depend on it: the same name with ids 5 and 6
// must be refused. Without a flags argument the member is neither key nor optional.
M mem(const char *name, QEXCdrTypeCode *type, int32_t id, uint8_t flags = QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER) {
  M m{name, type};
  m.id = id;
  m.flags = flags;
  m.visibility = QEX_CDR_PRIVATE_MEMBER;
  return m;
}

// A structure with the given member ids (the builder's structOf numbers by position).
QEXCdrTypeCode *structIds(const char *name, uint32_t ext, const std::vector<M> &members) {
  // The extensibility is a bit combined with the kind in one word, so ext must be EXT, FINAL or
  // MUTABLE and not a plain index.
  QEXCdrTypeCode *tc = newTypeCode(QEX_CDR_TK_STRUCT | ext, name);
  setMembers(tc, members);
  return tc;
}

// Returns the address of a shared static object, so nothing that receives it may destroy it.
QEXCdrTypeCode *L() { return &QEX_CDR_LONG_TYPE_CODE; }
constexpr uint32_t FINAL = QEX_CDR_TYPE_CODE_FINAL;
constexpr uint32_t MUTABLE = QEX_CDR_TYPE_CODE_MUTABLE;
// Extensible is the absence of both other bits, which is why a type built without an extensibility
// argument, as in the extensible enum rows, counts as extensible.
constexpr uint32_t EXT = 0;
constexpr uint8_t KEY = QEX_CDR_TYPE_CODE_KEY_MEMBER;
// A non-key member is optional when it lacks the required marking that mem uses by default.
constexpr uint8_t OPT = QEX_CDR_TYPE_CODE_NONKEY_MEMBER;

// Reader and writer are functions and not ready TypeCodes, so the test loop builds a new pair for
// a row and can destroy it afterwards. In property, the first value is set by the row that ignores
// names and the second by the row that ignores bounds; both are zero unless a row says otherwise.
struct Row {
  const char *name;
  std::function<QEXCdrTypeCode *()> reader;
  std::function<QEXCdrTypeCode *()> writer;
  int assignable;
  const char *logged;  // a text the refusal logs, or null
  QEXCdrTypeObjectAssignabilityProperty property = {0, 0};
};

// The octet discriminator matters here: it needs no alignment, so in a structure the union can
// begin right after a short, at an offset that is not a multiple of four.
QEXCdrTypeCode *unionByte(const char *name) {
  return unionOf(name, &QEX_CDR_OCTET_TYPE_CODE, -1, {M{"x", L(), 0, 0, {1}}});
}

}  // namespace

// A row passes when the result matches and, if a text is given, that text was logged. The text
// pins down which rule refused the pair, so a row cannot pass because some other rule happened to
// say no. Rows often come in pairs that differ in one detail, such as the same bounds with and
// without the property that ignores them; keep both when changing one.
TEST(TypeObjectAssignability, DecisionTable) {
  const std::vector<Row> rows = {
      {"final, same members", [] { return structIds("R", FINAL, {mem("a", L(), 0), mem("b", L(), 1)}); },
       [] { return structIds("W", FINAL, {mem("a", L(), 0), mem("b", L(), 1)}); }, 1, nullptr},
      {"final, optional bit differs", [] { return structIds("R", FINAL, {mem("a", L(), 0), mem("b", L(), 1)}); },
       [] { return structIds("W", FINAL, {mem("a", L(), 0), mem("b", L(), 1, OPT)}); }, 0,
       "one member is optional but the other one isn't"},
      {"final, member count differs", [] { return structIds("R", FINAL, {mem("a", L(), 0), mem("b", L(), 1)}); },
       [] { return structIds("W", FINAL, {mem("a", L(), 0)}); }, 0,
       "final structures have different number of members"},
      {"different extensibility", [] { return structIds("R", FINAL, {mem("a", L(), 0)}); },
       [] { return structIds("W", EXT, {mem("a", L(), 0)}); }, 0, "types have different extensibility kind"},
      {"extensible reader extends writer",
       [] { return structIds("R", EXT, {mem("a", L(), 0), mem("b", L(), 1), mem("c", L(), 2)}); },
       [] { return structIds("W", EXT, {mem("a", L(), 0), mem("b", L(), 1)}); }, 1, nullptr},
      {"extensible seam: short then octet-discriminated union",
       [] {
         // The long takes bytes 0 to 3 and the short bytes 4 and 5, so the reader's extra union
         // would begin at byte 6, where a writer that ends with the short has no such member. The
         // row above also gives the reader one more member than the writer, but there it is a long
         // after a long, and the pair is accepted.
         return structIds("R", EXT,
                          {mem("a", L(), 0), mem("b", &QEX_CDR_SHORT_TYPE_CODE, 1), mem("c", unionByte("UB"), 2)});
       },
       [] { return structIds("W", EXT, {mem("a", L(), 0), mem("b", &QEX_CDR_SHORT_TYPE_CODE, 1)}); }, 0,
       "may present a data de-serialization issue"},
      {"extensible, different key counts", [] { return structIds("R", EXT, {mem("a", L(), 0, KEY), mem("b", L(), 1)}); },
       [] { return structIds("W", EXT, {mem("a", L(), 0), mem("b", L(), 1)}); }, 0,
       "types have different number of key members"},
      {"mutable, reader-only and writer-only members",
       [] { return structIds("R", MUTABLE, {mem("a", L(), 1, KEY), mem("b", L(), 2)}); },
       [] { return structIds("W", MUTABLE, {mem("a", L(), 1, KEY), mem("c", L(), 3)}); }, 1, nullptr},
      {"mutable, same name different id", [] { return structIds("R", MUTABLE, {mem("a", L(), 1), mem("x", L(), 5)}); },
       [] { return structIds("W", MUTABLE, {mem("a", L(), 1), mem("x", L(), 6)}); }, 0,
       "member has same name but different ID"},
      {"mutable, same name different id with names ignored",
       [] { return structIds("R", MUTABLE, {mem("a", L(), 1), mem("x", L(), 5)}); },
       [] { return structIds("W", MUTABLE, {mem("a", L(), 1), mem("x", L(), 6)}); }, 0,
       "member has same name but different ID", {1, 0}},
      {"mutable, no common member", [] { return structIds("R", MUTABLE, {mem("a", L(), 1)}); },
       [] { return structIds("W", MUTABLE, {mem("b", L(), 2)}); }, 0, "types don't have any common members"},
      {"mutable, key missing in writer", [] { return structIds("R", MUTABLE, {mem("a", L(), 1, KEY), mem("b", L(), 2)}); },
       [] { return structIds("W", MUTABLE, {mem("c", L(), 3, KEY), mem("b", L(), 2)}); }, 0,
       "key member in destination type does not exist in source"},
      {"key member's keyless type counts all its members as keys",
       [] {
         // K has no key members of its own, so used as a key it contributes both a and b, while K2
         // contributes only a: two keys against one. The next row drops the KEY flag from k and
         // the same nested types become assignable, which shows that the key count alone refuses
         // this pair.
         return structIds("R", EXT, {mem("k", structIds("K", MUTABLE, {mem("a", L(), 0), mem("b", L(), 1)}), 0, KEY)});
       },
       [] { return structIds("W", EXT, {mem("k", structIds("K2", MUTABLE, {mem("a", L(), 0)}), 0, KEY)}); }, 0,
       "types have different number of key members"},
      {"the same nested types outside the key",
       [] { return structIds("R", EXT, {mem("k", structIds("K", MUTABLE, {mem("a", L(), 0), mem("b", L(), 1)}), 0)}); },
       [] { return structIds("W", EXT, {mem("k", structIds("K2", MUTABLE, {mem("a", L(), 0)}), 0)}); }, 1, nullptr},
      {"sequence bound 20 from 10", [] { return sequenceOf(L(), 20); }, [] { return sequenceOf(L(), 10); }, 1, nullptr},
      {"sequence bound 10 from 20", [] { return sequenceOf(L(), 10); }, [] { return sequenceOf(L(), 20); }, 0,
       "collection bounds are not assignable: 10, 20"},
      {"sequence bound 10 from 20, bounds ignored", [] { return sequenceOf(L(), 10); },
       [] { return sequenceOf(L(), 20); }, 1, nullptr, {0, 1}},
      {"string 10 from 20", [] { return stringOf(10); }, [] { return stringOf(20); }, 0,
       "collection bounds are not assignable: 10, 20"},
      {"string from wide string", [] { return stringOf(100); }, [] { return stringOf(10, true); }, 0, nullptr},
      {"array dimensions differ", [] { return arrayOf(L(), {3, 4}); }, [] { return arrayOf(L(), {3, 5}); }, 0,
       "array bounds are not equal"},
      {"sequence element types differ", [] { return sequenceOf(L(), 10); },
       [] { return sequenceOf(&QEX_CDR_SHORT_TYPE_CODE, 10); }, 0, "different primitive types"},
      {"mutable enum, same name other value",
       [] { return enumOf("E", {{"RED", 0}, {"GREEN", 1}}, MUTABLE); },
       [] { return enumOf("E2", {{"GREEN", 2}}, MUTABLE); }, 0, "constants have same name but different values"},
      {"mutable enum, disjoint enumerators", [] { return enumOf("E", {{"RED", 0}, {"GREEN", 1}}, MUTABLE); },
       [] { return enumOf("E2", {{"BLUE", 7}}, MUTABLE); }, 1, nullptr},
      {"extensible enum, common prefix", [] { return enumOf("E", {{"A", 0}, {"B", 1}, {"C", 2}}); },
       [] { return enumOf("E2", {{"A", 0}, {"B", 1}}); }, 1, nullptr},
      {"extensible enum, reordered", [] { return enumOf("E", {{"A", 0}, {"B", 1}, {"C", 2}}); },
       [] { return enumOf("E2", {{"B", 0}, {"A", 1}}); }, 0, "constants have different names"},
      {"final enum, different", [] { return enumOf("E", {{"A", 0}}, FINAL); },
       [] { return enumOf("E2", {{"A", 1}}, FINAL); }, 0, "types have final extensibility but are different"},
      {"union labels select different ids",
       [] { return unionOf("U", L(), -1, {M{"p", L(), 0, 0, {1}}, M{"q", L(), 0, 0, {2}}}); },
       [] {
         // The writer's cases are swapped: label 1 selects q, where the reader's label 1 selects
         // p. The ids are then overwritten by hand so that a name still goes with the same id on
         // both sides. Without that step the pair could be refused for a name with two ids, and
         // the label rule would not be what is tested.
         QEXCdrTypeCode *u = unionOf("U2", L(), -1, {M{"q", L(), 0, 0, {1}}, M{"p", L(), 0, 0, {2}}});
         u->_members[0]._id = 2;  // q keeps its id, selected by another label
         u->_members[1]._id = 1;
         return u;
       }, 0,
       "members selected by the same label (1)"},
      {"union, same cases", [] { return unionOf("U", L(), -1, {M{"p", L(), 0, 0, {1}}, M{"q", L(), 0, 0, {2}}}); },
       [] { return unionOf("U2", L(), -1, {M{"p", L(), 0, 0, {1}}, M{"q", L(), 0, 0, {2}}}); }, 1, nullptr},
      {"alias of the type it stands for", [] { return aliasOf("A", sequenceOf(L(), 5)); },
       [] { return sequenceOf(L(), 5); }, 1, nullptr},
      {"primitive from another primitive", [] { return L(); }, [] { return &QEX_CDR_SHORT_TYPE_CODE; }, 0, nullptr},
      {"structure from sequence", [] { return structIds("R", FINAL, {mem("a", L(), 0)}); },
       [] { return sequenceOf(L(), 1); }, 0, "different type kinds"},
  };
  // The order in the loop matters: TypeCodes are built first, TypeObjects are made from them, the
  // comparison runs, and then the TypeObjects and finally the TypeCodes are released.
  for (const Row &row : rows) {
    QEXCdrTypeCode *r = row.reader();
    QEXCdrTypeCode *w = row.writer();
    QEXCdrTypeObject *reader = QEXCdrTypeObject_createFromTypeCode(nullptr, r);
    QEXCdrTypeObject *writer = QEXCdrTypeObject_createFromTypeCode(nullptr, w);
    ASSERT_NE(reader, nullptr) << row.name;
    ASSERT_NE(writer, nullptr) << row.name;
    {
      // The log has its own block, so it ends before the TypeObjects are destroyed, and the next
      // row starts with a new one.
      typeobjecttest::CdrLog log;
      // The first argument is the destination. Swapping the two would turn the row with bounds 20
      // and 10 from accepted into refused.
      EXPECT_EQ(QEXCdrTypeObject_is_assignable_w_property(reader, writer, &row.property), row.assignable) << row.name;
      if (row.logged != nullptr) {
        EXPECT_TRUE(log.has("", row.logged)) << row.name << "\n" << log.text();
      }
    }
    // Two calls are needed: the first releases what the TypeObject holds and the second frees the
    // structure itself, so the free must come last.
    for (QEXCdrTypeObject *to : {reader, writer}) {
      QEXCdrTypeObject_destroyTypeObject(to);
      QEXOsapiHeap_freeStructure(to);
    }
    // Some rows return a static primitive, for example the row that compares a long with a short,
    // and destroying that would damage a global object used by the other tests.
    if (!QEXCdrTypeCode_isPrimitive(r)) QEXCdrTypeCode_destroyTypeCode(r);
    if (!QEXCdrTypeCode_isPrimitive(w)) QEXCdrTypeCode_destroyTypeCode(w);
  }
}

TEST(TypeObjectEquality, PositionalBaseAndBitSets) {
  Built a(structIds("S", FINAL, {mem("a", L(), 0), mem("b", &QEX_CDR_SHORT_TYPE_CODE, 1)}));
  Built same(structIds("S", FINAL, {mem("a", L(), 0), mem("b", &QEX_CDR_SHORT_TYPE_CODE, 1)}));
  // The members keep their names, types and ids and only change places. Equality compares by
  // position, so index 0 pairs a with b and the difference in names is reported, even though a
  // search by id would find both members.
  Built swapped(structIds("S", FINAL, {mem("b", &QEX_CDR_SHORT_TYPE_CODE, 1), mem("a", L(), 0)}));
  EXPECT_EQ(QEXCdrTypeObject_equals(a.to, same.to, 1), 1);
  typeobjecttest::CdrLog log;
  EXPECT_EQ(QEXCdrTypeObject_equals(a.to, swapped.to, 1), 0);
  EXPECT_TRUE(log.has("", "members have different name"));

  // A primitive top-level type is never found in its library.
  Built primitive(&QEX_CDR_LONG_TYPE_CODE);
  // Both arguments are the same pointer and the answer is still 0, because the lookup in the
  // library comes before any result based on identity.
  EXPECT_EQ(QEXCdrTypeObject_equals(primitive.to, primitive.to, 0), 0);
  EXPECT_TRUE(log.has("QEXCdrTypeObject_equals", "find TypeObject library element"));

  // Bit sets: one differing bit name.
  HandTypeObject x, y;
  // The two bit sets share the name B but have identifiers 1 and 2, so the comparison has to look
  // at their contents and cannot stop at equal identifiers.
  for (HandTypeObject *h : {&x, &y}) {
    QEXCdrTypeObjectBitSetType *bits = &h->add(QEX_CDR_TYPE_OBJECT_BITSET_TYPE_ELEMENT, h == &x ? 1 : 2, "B")->_u.bitset_type;
    bits->bit_bound = 8;
    // The maximum is raised before the length, since a sequence cannot be longer than its
    // capacity, and the element must exist before its name is copied in.
    QEXCdrTypeObjectBitSeq_set_maximum(&bits->bit, 1);
    QEXCdrTypeObjectBitSeq_set_length(&bits->bit, 1);
    strcpy(QEXCdrTypeObjectBitSeq_get_reference(&bits->bit, 0)->name, h == &x ? "on" : "off");
    // The second number must match the identifier given to add, because that is how the top-level
    // type is found in the library. The same pairing is used by the other hand-made TypeObjects
    // below.
    h->get()->the_type = HandTypeObject::id(15, h == &x ? 1 : 2);
  }
  EXPECT_EQ(QEXCdrTypeObject_equals(x.get(), y.get(), 0), 0);
  EXPECT_EQ(QEXCdrTypeObject_is_assignable(x.get(), y.get()), 0);
  // Only the bit name changes here. The identifiers are still 1 and 2, so the equality that
  // follows shows that different identifiers alone do not make two types unequal.
  strcpy(QEXCdrTypeObjectBitSeq_get_reference(
             &QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&y.get()->library->element, 0)->_u.bitset_type.bit, 0)
             ->name,
         "on");
  EXPECT_EQ(QEXCdrTypeObject_equals(x.get(), y.get(), 0), 1);
}

// Optional bits: compared for final structure members, ignored for union members.
TEST(TypeObjectAssignability, UnionMembersIgnoreTheOptionalBit) {
  HandTypeObject r, w;
  for (HandTypeObject *h : {&r, &w}) {
    QEXCdrTypeObjectUnionType *u = &h->add(QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT, h == &r ? 1 : 2, "U")->_u.union_type;
    u->property.flag = QEX_CDR_TYPE_OBJECT_TYPE_FLAG_FINAL;
    // Emptying the list first makes the discriminator the first member added; the member rules
    // treat that first record as the discriminator and not as a case.
    QEXCdrTypeObjectUnionMemberSeq_set_length(&u->member, 0);
    addUnionMember(u, "discriminator", HandTypeObject::id(5, 5), 0, {});
    // Only the writer's p is optional. The same difference between two final structures is refused
    // in the decision table, so the final flag set above makes this a real contrast.
    addUnionMember(u, "p", HandTypeObject::id(5, 5), 1, {1}, h == &w ? QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_OPTIONAL : 0);
    h->get()->the_type = HandTypeObject::id(21, h == &r ? 1 : 2);
  }
  EXPECT_EQ(QEXCdrTypeObject_is_assignable(r.get(), w.get()), 1);
  // A union without members is refused (not read past its empty member list).
  HandTypeObject empty;
  empty.add(QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT, 3, "E")->_u.union_type.property.flag =
      QEX_CDR_TYPE_OBJECT_TYPE_FLAG_FINAL;
  empty.get()->the_type = HandTypeObject::id(21, 3);
  typeobjecttest::CdrLog log;
  EXPECT_EQ(QEXCdrTypeObject_is_assignable(r.get(), empty.get()), 0);
}

// Types that contain themselves, with different identifiers on the two sides: every comparison
// ends, refused, within the depth cap and the comparison budget.
TEST(TypeObjectAssignability, CyclicTypesTerminateRefused) {
  HandTypeObject r, w;
  for (HandTypeObject *h : {&r, &w}) {
    // The identifiers of the two sides must not coincide. If they did, the comparison could answer
    // at once and would never enter the cycle.
    const uint64_t base = h == &r ? 100 : 200;
    QEXCdrTypeObjectTypeLibraryElement *s = h->add(QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT, base, "S");
    s->_u.structure_type.property.flag = QEX_CDR_TYPE_OBJECT_TYPE_FLAG_MUTABLE;
    // Both members lead to the same sequence, and the sequence leads back to S, so the work
    // doubles with each round: 20 rounds would already mean about a million comparisons. A depth
    // cap alone would therefore not be enough, and the budget is needed as well.
    addMember(&s->_u.structure_type, "next", HandTypeObject::id(18, base + 1), 1);
    addMember(&s->_u.structure_type, "other", HandTypeObject::id(18, base + 1), 2);
    // The members of S are added before this call on purpose. Adding an element can move the
    // element array, after which s would point to the old place.
    QEXCdrTypeObjectTypeLibraryElement *q = h->add(QEX_CDR_TYPE_OBJECT_SEQUENCE_TYPE_ELEMENT, base + 1, "Q");
    // The bounds are equal on both sides, so the sequences give no reason of their own for a
    // refusal.
    q->_u.sequence_type.bound = 10;
    q->_u.sequence_type.element_type = HandTypeObject::id(22, base);
    // An alias that leads back to itself.
    h->add(QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT, base + 2, "A")->_u.alias_type.base_type =
        HandTypeObject::id(16, base + 2);
    h->get()->the_type = HandTypeObject::id(22, base);
  }
  typeobjecttest::CdrLog log;
  // Apart from the identifiers the two sides are built alike, so 0 here means that the comparison
  // gave up and not that it found a difference.
  EXPECT_EQ(QEXCdrTypeObject_is_assignable(r.get(), w.get()), 0);
  EXPECT_TRUE(log.has("", "types nest too deeply or refer to themselves"));
  EXPECT_EQ(QEXCdrTypeObject_equals(r.get(), w.get(), 1), 0);
  // The same TypeObject against itself: equal identifiers answer at once.
  EXPECT_EQ(QEXCdrTypeObject_is_assignable(r.get(), r.get()), 1);
  // The top-level type is switched to the alias elements added above, 100 + 2 and 200 + 2. An
  // alias that names itself never reaches a real type, so the failure now comes from resolving the
  // type, before any members are compared.
  r.get()->the_type = HandTypeObject::id(16, 102);
  w.get()->the_type = HandTypeObject::id(16, 202);
  EXPECT_EQ(QEXCdrTypeObject_is_assignable(r.get(), w.get()), 0);
  EXPECT_TRUE(log.has("", "resolve type"));
}

// A base-type chain that loops is refused, not walked forever.
TEST(TypeObjectMemberCollection, BaseChainsOrderLookupsAndIterators) {
  // The chain is Leaf to Mid to Root, with identifiers 3, 2 and 1. Mid has no members, to show how
  // an empty level in the middle is handled.
  HandTypeObject h;
  QEXCdrTypeObjectStructureType *root = &h.add(QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT, 1, "Root")->_u.structure_type;
  addMember(root, "a", HandTypeObject::id(5, 5), 1)->property.flag = QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY;
  addMember(root, "b", HandTypeObject::id(5, 5), 2);
  QEXCdrTypeObjectStructureType *mid = &h.add(QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT, 2, "Mid")->_u.structure_type;
  mid->base_type = HandTypeObject::id(22, 1);
  QEXCdrTypeObjectStructureType *leaf = &h.add(QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT, 3, "Leaf")->_u.structure_type;
  leaf->base_type = HandTypeObject::id(22, 2);
  addMember(leaf, "c", HandTypeObject::id(5, 5), 3)->property.flag = QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY;
  // This id repeats the one of Root's b, so that the lookup by id further down has two candidates
  // and its choice can be checked.
  addMember(leaf, "b2", HandTypeObject::id(5, 5), 2);
  // The element array moved while elements were added: take the records again.
  auto st = [&](int i) {
    // The index follows the order of the add calls: 0 is Root, 1 is Mid and 2 is Leaf. The record
    // is fetched anew on each call, so no pointer is kept across a change of the array.
    return &QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&h.get()->library->element, i)->_u.structure_type;
  };
  leaf = st(2);

  EXPECT_EQ(QEXCdrTypeObjectStructureType_getBaseClassCount(h.get(), leaf), 2);
  QEXCdrTypeObjectMemberCollection c{};
  void *buffer[10];
  // The count passed with the buffer is in slots, not bytes. When the buffer is large enough the
  // collection uses it directly, as the next check shows, so the buffer must outlive the
  // collection.
  ASSERT_EQ(QEXCdrTypeObjectStructureType_getAllMembersAlloc(leaf, &c, h.get(), buffer, 10), 1);
  EXPECT_EQ(c._memberSequences, buffer);
  // Three levels yield two sequences, because Mid has nothing to contribute.
  EXPECT_EQ(c._sequenceCount, 2);
  EXPECT_EQ(QEXCdrTypeObjectMemberCollection_getMemberCount(&c), 4);
  EXPECT_EQ(QEXCdrTypeObjectMemberCollection_countKeyMembers(&c), 2);
  std::vector<std::string> order;
  QEXCdrTypeObjectMemberCollectionIterator it;
  QEXCdrTypeObjectMemberCollection_getIterator(&c, &it);
  // A new iterator stands before the first member. Asking for the previous one returns null and
  // does not move it, since the loop below still starts with a.
  EXPECT_EQ(QEXCdrTypeObjectMemberCollectionIterator_previous(&it), nullptr);
  for (QEXCdrTypeObjectMember *m; (m = QEXCdrTypeObjectMemberCollectionIterator_next(&it)) != nullptr;) {
    order.push_back(m->property.name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "b2"}));
  // After the loop the iterator stands behind the last member, so going back returns b2 itself and
  // not the member before it.
  EXPECT_STREQ(QEXCdrTypeObjectMemberCollectionIterator_previous(&it)->property.name, "b2");
  EXPECT_STREQ(QEXCdrTypeObjectMemberCollectionIterator_previous(&it)->property.name, "c");
  // This step back crosses from Leaf's sequence into Root's.
  EXPECT_STREQ(QEXCdrTypeObjectMemberCollectionIterator_previous(&it)->property.name, "b");
  // The same iterator is set up again, now stepping over members without the key flag: b lies
  // between a and c, and b2 after c, and neither is returned.
  QEXCdrTypeObjectMemberCollection_getKeyMemberIterator(&c, &it);
  EXPECT_STREQ(QEXCdrTypeObjectMemberCollectionIterator_next(&it)->property.name, "a");
  EXPECT_STREQ(QEXCdrTypeObjectMemberCollectionIterator_next(&it)->property.name, "c");
  EXPECT_EQ(QEXCdrTypeObjectMemberCollectionIterator_next(&it), nullptr);
  EXPECT_STREQ(QEXCdrTypeObjectMemberCollection_findMemberById(&c, 2)->property.name, "b");  // nearest the root
  EXPECT_STREQ(QEXCdrTypeObjectMemberCollection_findMemberByName(&c, "b2")->property.name, "b2");
  QEXCdrTypeObjectMemberCollection_finalize(&c);

  // A buffer too small: the collection allocates and finalize frees it.
  typeobjecttest::HeapBlocks blocks;
  // Two slots would hold the two sequences that end up stored, yet the test expects a heap array:
  // the chain has three levels, and the room needed is not the final sequence count.
  ASSERT_EQ(QEXCdrTypeObjectStructureType_getAllMembersAlloc(leaf, &c, h.get(), buffer, 2), 1);
  EXPECT_NE(c._memberSequences, buffer);
  QEXCdrTypeObjectMemberCollection_finalize(&c);
  EXPECT_EQ(blocks.outstanding(), 0);

  // A loop in the base chain, and a base that does not exist.
  typeobjecttest::CdrLog log;
  // Root now names Leaf as its base, giving 3, 2, 1, 3 and so on. The count reports -1 and not a
  // number of levels, so callers have to check for it.
  st(0)->base_type = HandTypeObject::id(22, 3);
  EXPECT_EQ(QEXCdrTypeObjectStructureType_getBaseClassCount(h.get(), st(2)), -1);
  EXPECT_EQ(QEXCdrTypeObjectStructureType_getAllMembersAlloc(st(2), &c, h.get(), buffer, 10), 0);
  // A failed call leaves no array behind, which is why no finalize follows it here.
  EXPECT_EQ(c._memberSequences, nullptr);
  // Identifier 99 was never added to the library, so the walk passes Leaf, Mid and Root before it
  // fails.
  st(0)->base_type = HandTypeObject::id(22, 99);
  EXPECT_EQ(QEXCdrTypeObjectStructureType_getAllMembersAlloc(st(2), &c, h.get(), buffer, 10), 0);
  EXPECT_TRUE(log.has("", "Nonexistent base type id"));
  EXPECT_EQ(c._memberSequences, nullptr);
  // Covers both failed calls, so an array allocated before the fault in the chain was found must
  // have been freed.
  EXPECT_EQ(blocks.outstanding(), 0);
}

TEST(TypeObjectMemberCollection, UnionCollectionSkipsTheDiscriminator) {
  HandTypeObject h;
  QEXCdrTypeObjectUnionType *u = &h.add(QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT, 1, "U")->_u.union_type;
  QEXCdrTypeObjectUnionMemberSeq_set_length(&u->member, 0);
  addUnionMember(u, "discriminator", HandTypeObject::id(5, 5), 0, {});
  addUnionMember(u, "x", HandTypeObject::id(5, 5), 1, {1});
  // y has two labels and z has none but carries the default flag, which gives the label lookup a
  // second label to find and a fallback to take.
  addUnionMember(u, "y", HandTypeObject::id(5, 5), 2, {2, 3});
  addUnionMember(u, "z", HandTypeObject::id(5, 5), 3, {}, QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_UNION_DEFAULT);
  QEXCdrTypeObjectMemberCollection c{};
  ASSERT_EQ(QEXCdrTypeObjectUnionType_getAllMembers(u, &c), 1);
  // The union holds four records and the collection counts three; the lookups by id 0 and by name
  // below must miss the discriminator too.
  EXPECT_EQ(QEXCdrTypeObjectMemberCollection_getMemberCount(&c), 3);
  EXPECT_EQ(QEXCdrTypeObjectMemberCollection_findMemberById(&c, 0), nullptr);
  EXPECT_EQ(QEXCdrTypeObjectMemberCollection_findMemberByName(&c, "discriminator"), nullptr);
  // Label 3 is the second label of y, so the search has to go beyond a member's first label. Label
  // 9 belongs to no member and falls back to z.
  EXPECT_STREQ(QEXCdrTypeObjectUnionType_find_member_selected_by_label(u, 3)->property.name, "y");
  EXPECT_STREQ(QEXCdrTypeObjectUnionType_find_member_selected_by_label(u, 9)->property.name, "z");
  EXPECT_STREQ(QEXCdrTypeObjectUnionType_find_default_member(u)->property.name, "z");
  QEXCdrTypeObjectMemberCollection_finalize(&c);
}

// Two chains of structures each referring twice to the next level, with different identifiers on
// the two sides: comparing them member by member would take 2^30 steps; the comparison budget
// ends it with a refusal.
TEST(TypeObjectAssignability, DoublyReferringChainsStayWithinTheBudget) {
  HandTypeObject r, w;
  const int kLevels = 30;
  for (HandTypeObject *h : {&r, &w}) {
    // With 30 levels the identifiers run from 1000 to 1029 and from 5000 to 5029. The ranges must
    // not overlap, or equal identifiers would cut the comparison short.
    const uint64_t base = h == &r ? 1000 : 5000;
    for (int i = 0; i < kLevels; ++i) {
      QEXCdrTypeObjectTypeLibraryElement *e =
          h->add(QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT, base + i, ("S" + std::to_string(i)).c_str());
      e->_u.structure_type.property.flag = QEX_CDR_TYPE_OBJECT_TYPE_FLAG_MUTABLE;
      // A level refers to the next one before that one is added, which works because identifiers
      // are looked up only once the library is complete. The last level refers to a primitive, so
      // the chain ends and there is no cycle.
      QEXCdrTypeObjectTypeId next = i + 1 < kLevels ? HandTypeObject::id(22, base + i + 1) : HandTypeObject::id(5, 5);
      addMember(&e->_u.structure_type, "l", next, 1);
      addMember(&e->_u.structure_type, "r", next, 2);
    }
    h->get()->the_type = HandTypeObject::id(22, base);
  }
  typeobjecttest::CdrLog log;
  // The chains match in everything but their identifiers, so a refusal here is the price of the
  // limit: a type this large is turned down even though no difference exists.
  EXPECT_EQ(QEXCdrTypeObject_is_assignable(r.get(), w.get()), 0);
  EXPECT_EQ(QEXCdrTypeObject_equals(r.get(), w.get(), 0), 0);
  // The text is the one also logged for cyclic types, so it does not tell which limit was reached.
  EXPECT_TRUE(log.has("", "types nest too deeply or refer to themselves"));
}
