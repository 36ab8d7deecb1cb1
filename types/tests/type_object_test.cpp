// The TypeObject records: defaults, resets, copies and finalization of each kind, and a whole
// TypeObject built by hand (nested modules, a structure with a key member and annotations, an
// enumeration, a union with labels) copied, compared field by field and released to the last block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cdr/type_string.h"
#include "types/tests/type_object_test_util.h"
#include "types/type_object.h"

namespace {

using typeobjecttest::CdrLog;
using typeobjecttest::constructedId;
using typeobjecttest::HeapBlocks;
using typeobjecttest::primitiveId;

// Writes into the buffer the name already owns, so the record must have been initialized first.
// The limit of 256 characters leaves one byte for the terminator, and size() + 1 copies that
// terminator too: "Lot1" moves five bytes. A failed ASSERT returns from this helper alone; the
// calling test runs on with a failure recorded.
void setName(QEXCdrTypeObjectObjectName *name, const std::string &text) {
  ASSERT_NE(nullptr, *name);
  ASSERT_LE(text.size(), 256u);
  memcpy(*name, text.c_str(), text.size() + 1);
}

// The loop runs one step past the text so that the last unit written is the terminating zero:
// "lot1" writes five units. Nothing here checks the room, so the caller must supply a buffer of at
// least text.size() + 1 units.
void setWide(QEXCdrWchar *buffer, const std::string &text) {
  for (size_t i = 0; i <= text.size(); ++i) {
    buffer[i] = i < text.size() ? static_cast<QEXCdrWchar>(text[i]) : 0;
  }
}


// ---- Field-by-field comparison ----

bool sameId(const QEXCdrTypeObjectTypeId &a, const QEXCdrTypeObjectTypeId &b) {
  // The kind is compared first because it decides which arm of the id means anything.
  if (a._d != b._d) {
    return false;
  }
  // Kinds 0 to 13 use the primitive arm; all others, negative kinds included, use the 64-bit one.
  // Comparing the wide arm for a primitive id would be wrong, since a copy writes 16 bits there
  // and leaves the remaining bytes of the destination as they were.
  return a._d >= 0 && a._d <= 13 ? a._u.primitive_type_id == b._u.primitive_type_id
                                 : a._u.constructed_type_id == b._u.constructed_type_id;
}

// Two null names count as different, so a name lost on both sides still makes a comparison fail.
bool sameName(const char *a, const char *b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }

// Kind 19 is compared by the text in string_value, not by the pointer, because each value owns its
// own buffer. The other kinds are decided by the 64-bit field.
bool sameValue(const QEXCdrTypeObjectAnnotationMemberValue &a, const QEXCdrTypeObjectAnnotationMemberValue &b) {
  if (a._d != b._d) {
    return false;
  }
  if (a._d == 19) {
    // The loop needs no length. A difference returns before the zero test is reached, so a zero in
    // a means that b ends at the same place. Both buffers must be non-null and terminated.
    for (int i = 0;; ++i) {
      if (a._u.string_value[i] != b._u.string_value[i]) {
        return false;
      }
      if (a._u.string_value[i] == 0) {
        return true;
      }
    }
  }
  return a._u.int_64_value == b._u.int_64_value;
}

// Compares two sequences of any element type through the accessor functions of their sequence
// family, which are passed in along with a predicate for one pair of elements. Order matters, two
// empty lists are equal, and spare capacity is ignored, so a list with room for four and length
// two can equal one with room for two.
template <typename S, typename T, typename F>
bool sameList(S *a, S *b, T *(*at)(S *, int32_t), int32_t (*length)(S *), F &&element) {
  // Lengths are compared before any element is read; otherwise index i could lie past the end of
  // b.
  if (length(a) != length(b)) {
    return false;
  }
  for (int32_t i = 0; i < length(a); ++i) {
    if (!element(*at(a, i), *at(b, i))) {
      return false;
    }
  }
  return true;
}

// Nests one list comparison in another: usages are matched by position, and within each pair the
// type id must agree before the members are compared by id and value.
bool sameAnnotations(QEXCdrTypeObjectAnnotationUsageSeq *a, QEXCdrTypeObjectAnnotationUsageSeq *b) {
  return sameList(a, b, &QEXCdrTypeObjectAnnotationUsageSeq_get_reference, &QEXCdrTypeObjectAnnotationUsageSeq_get_length,
                  [](QEXCdrTypeObjectAnnotationUsage &x, QEXCdrTypeObjectAnnotationUsage &y) {
                    return sameId(x.type_id, y.type_id) &&
                           sameList(&x.member, &y.member, &QEXCdrTypeObjectAnnotationUsageMemberSeq_get_reference,
                                    &QEXCdrTypeObjectAnnotationUsageMemberSeq_get_length,
                                    [](QEXCdrTypeObjectAnnotationUsageMember &m, QEXCdrTypeObjectAnnotationUsageMember &n) {
                                      return m.member_id == n.member_id && sameValue(m.value, n.value);
                                    });
                  });
}

// Compares the part that structures, enumerations and unions have in common; sameElement passes
// those objects here directly and then adds the fields of each kind.
bool sameType(QEXCdrTypeObjectType &a, QEXCdrTypeObjectType &b) {
  return a.property.flag == b.property.flag && sameId(a.property.type_id, b.property.type_id) &&
         sameName(a.property.name, b.property.name) && sameAnnotations(&a.annotation, &b.annotation);
}

// Serves structure members and union members alike. Labels belong to union members alone and are
// compared by the caller.
bool sameMember(QEXCdrTypeObjectMember &a, QEXCdrTypeObjectMember &b) {
  return a.property.flag == b.property.flag && a.property.member_id == b.property.member_id &&
         sameId(a.property.type_id, b.property.type_id) && sameName(a.property.name, b.property.name) &&
         sameAnnotations(&a.annotation, &b.annotation);
}

// Declared ahead because sameElement and sameLibrary call each other: a module element holds a
// library, whose elements may again be modules.
bool sameLibrary(QEXCdrTypeObjectTypeLibrary *a, QEXCdrTypeObjectTypeLibrary *b);

bool sameElement(QEXCdrTypeObjectTypeLibraryElement &a, QEXCdrTypeObjectTypeLibraryElement &b) {
  if (a._d != b._d) {
    return false;
  }
  // Both sides hold the same kind here, so reading the same arm from each is valid. A kind without
  // a case below compares as different even from itself; a test that builds another kind needs a
  // case for it first.
  switch (a._d) {
    case QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT: {
      auto &x = a._u.structure_type, &y = b._u.structure_type;
      return sameType(x, y) && sameId(x.base_type, y.base_type) &&
             sameList(&x.member, &y.member, &QEXCdrTypeObjectMemberSeq_get_reference,
                      &QEXCdrTypeObjectMemberSeq_get_length,
                      [](QEXCdrTypeObjectMember &m, QEXCdrTypeObjectMember &n) { return sameMember(m, n); });
    }
    case QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT: {
      auto &x = a._u.enumeration_type, &y = b._u.enumeration_type;
      return sameType(x, y) && x.bit_bound == y.bit_bound &&
             sameList(&x.constant, &y.constant, &QEXCdrTypeObjectEnumeratedConstantSeq_get_reference,
                      &QEXCdrTypeObjectEnumeratedConstantSeq_get_length,
                      [](QEXCdrTypeObjectEnumeratedConstant &m, QEXCdrTypeObjectEnumeratedConstant &n) {
                        return m.value == n.value && sameName(m.name, n.name);
                      });
    }
    // Labels are compared in order as well as by value, so the same labels in another order make
    // the unions differ.
    case QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT: {
      auto &x = a._u.union_type, &y = b._u.union_type;
      return sameType(x, y) &&
             sameList(&x.member, &y.member, &QEXCdrTypeObjectUnionMemberSeq_get_reference,
                      &QEXCdrTypeObjectUnionMemberSeq_get_length,
                      [](QEXCdrTypeObjectUnionMember &m, QEXCdrTypeObjectUnionMember &n) {
                        return sameMember(m, n) &&
                               sameList(&m.label, &n.label, &QEXCdrTypeObjectLongSeq_get_reference,
                                        &QEXCdrTypeObjectLongSeq_get_length,
                                        [](int32_t p, int32_t q) { return p == q; });
                      });
    }
    // The recursion steps down one library per module and ends where a library holds no further
    // modules.
    case QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT:
      return sameName(a._u.mod.name, b._u.mod.name) && sameLibrary(a._u.mod.library, b._u.mod.library);
    default:
      return false;
  }
}

// A missing library on either side, or on both, counts as a difference, so a copy that lost its
// library cannot pass as equal.
bool sameLibrary(QEXCdrTypeObjectTypeLibrary *a, QEXCdrTypeObjectTypeLibrary *b) {
  return a != nullptr && b != nullptr &&
         sameList(&a->element, &b->element, &QEXCdrTypeObjectTypeLibraryElementSeq_get_reference,
                  &QEXCdrTypeObjectTypeLibraryElementSeq_get_length,
                  [](QEXCdrTypeObjectTypeLibraryElement &x, QEXCdrTypeObjectTypeLibraryElement &y) {
                    return sameElement(x, y);
                  });
}

// ---- Building by hand ----


// Two annotations: one with a 32-bit value, one with a wide string.
void annotate(QEXCdrTypeObjectAnnotationUsageSeq *annotation, int seed) {
  // ROOM gives the sequence the stated length and returns its first element. The slots come out
  // initialized, which the code below relies on when it writes to nested lists and string buffers
  // without creating them.
  QEXCdrTypeObjectAnnotationUsage *a = ROOM(QEXCdrTypeObjectAnnotationUsageSeq, annotation, 2);
  a[0].type_id = constructedId(0x1000 + seed);
  QEXCdrTypeObjectAnnotationUsageMember *m = ROOM(QEXCdrTypeObjectAnnotationUsageMemberSeq, &a[0].member, 1);
  m->member_id = 100;
  m->value._d = 5;
  // The seed makes the values traceable: seed 1 gives 43, and the key member, annotated with seed
  // + 1, gives 44, the number the growth test looks for.
  m->value._u.int_32_value = 42 + seed;
  a[1].type_id = constructedId(0x2000 + seed);
  m = ROOM(QEXCdrTypeObjectAnnotationUsageMemberSeq, &a[1].member, 1);
  m->member_id = 101;
  m->value._d = 19;
  // The text goes into the buffer that the value received when it was initialized. Setting _d to
  // 19 selects the string but does not allocate anything.
  setWide(m->value._u.string_value, "lot" + std::to_string(seed));
}

// Fills the property part and leaves annotations and labels as they were, so the caller adds those
// afterwards. The member must already have a name buffer, because setName refuses a null one.
void member(QEXCdrTypeObjectMember *m, uint32_t id, const std::string &name, QEXCdrTypeObjectMemberFlag flag) {
  m->property.flag = flag;
  m->property.member_id = id;
  m->property.type_id = primitiveId(5);
  setName(&m->property.name, name);
}

// Turns a library element into a fresh value of the given kind.
void becomeKind(QEXCdrTypeObjectTypeLibraryElement *e, QEXCdrTypeObjectTypeLibraryElementKind kind) {
  // Finalizing comes before the change of _d, while the element still says which kind it holds;
  // its old lists and names are then released as that kind and not as the new one.
  QEXCdrTypeObjectTypeLibraryElement_finalize(e);
  e->_d = kind;
  bool ok = false;
  // Each initializer used here allocates what the builders write into: name buffers, first list
  // slots and, for a module, its library. A kind without a case leaves ok false and fails the
  // assertion below.
  switch (kind) {
    case QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT:
      ok = QEXCdrTypeObjectStructureType_initialize(&e->_u.structure_type);
      break;
    case QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT:
      ok = QEXCdrTypeObjectEnumerationType_initialize(&e->_u.enumeration_type);
      break;
    case QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT:
      ok = QEXCdrTypeObjectUnionType_initialize(&e->_u.union_type);
      break;
    case QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT:
      ok = QEXCdrTypeObjectModule_initialize(&e->_u.mod);
      break;
    default:
      break;
  }
  ASSERT_TRUE(ok);
}

// With seed 1 this gives "Lot1" with the members "id1" (the key, annotated) and "weight1" (no
// annotations). Its type id is built from the same number as the_type in buildTypeObject, so the
// TypeObject names this structure as its main type.
void structure(QEXCdrTypeObjectStructureType *s, int seed) {
  setName(&s->property.name, "Lot" + std::to_string(seed));
  s->property.flag = QEX_CDR_TYPE_OBJECT_TYPE_FLAG_MUTABLE;
  s->property.type_id = constructedId(0xABC0 + seed);
  // Kind 0 differs from the initial kind 14, which lets the reset test see the base type return to
  // its default.
  s->base_type = primitiveId(0);
  annotate(&s->annotation, seed);
  QEXCdrTypeObjectMember *m = ROOM(QEXCdrTypeObjectMemberSeq, &s->member, 2);
  member(&m[0], 0, "id" + std::to_string(seed), QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY);
  annotate(&m[0].annotation, seed + 1);
  member(&m[1], 1, "weight" + std::to_string(seed), 0);
}

// Sets the name, the bit bound and the constants; flag, type id and annotations keep their initial
// values. The five constants are numbered from the seed: seed 1 gives 1 to 5, seed 7 gives 7 to
// 11.
void enumeration(QEXCdrTypeObjectEnumerationType *e, int seed) {
  setName(&e->property.name, "State" + std::to_string(seed));
  e->bit_bound = 32;
  QEXCdrTypeObjectEnumeratedConstant *c = ROOM(QEXCdrTypeObjectEnumeratedConstantSeq, &e->constant, 5);
  const char *names[] = {"IDLE", "MIXING", "TEMPERING", "MOULDING", "DONE"};
  for (int i = 0; i < 5; ++i) {
    c[i].value = i + seed;
    setName(&c[i].name, names[i] + std::to_string(seed));
  }
}

// Gives each case as many labels as its position, so label lists of several lengths, the
// discriminator's empty one among them, are covered.
void unionType(QEXCdrTypeObjectUnionType *u, int seed) {
  setName(&u->property.name, "Reading" + std::to_string(seed));
  QEXCdrTypeObjectUnionMember *m = ROOM(QEXCdrTypeObjectUnionMemberSeq, &u->member, 4);
  member(&m[0], 0, "discriminator", 0);  // the discriminator comes first
  for (int i = 1; i <= 3; ++i) {
    // The third case carries the default flag and still has labels of its own.
    member(&m[i], static_cast<uint32_t>(i), "case" + std::to_string(i + seed),
           i == 3 ? QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_UNION_DEFAULT : 0);
    int32_t *labels = ROOM(QEXCdrTypeObjectLongSeq, &m[i].label, i);
    for (int j = 0; j < i; ++j) {
      // With seed 1 the labels are 11 for the first case, 21 and 22 for the second, and 31, 32 and
      // 33 for the third.
      labels[j] = 10 * i + j + seed;
    }
  }
}

// root library: [module outer: [module inner: [structure, enumeration, union]]]
void buildTypeObject(QEXCdrTypeObject *to, int seed) {
  // Initialization creates the root library that the next steps fill. The TypeObject must not own
  // anything yet; the callers pass a zeroed one.
  ASSERT_TRUE(QEXCdrTypeObject_initialize(to));
  to->the_type = constructedId(0xABC0 + seed);
  // The tree is built from the top down, each list getting its final size before its elements are
  // filled. No list is resized afterwards, so the pointers to outer, inner and types stay valid to
  // the end.
  QEXCdrTypeObjectTypeLibraryElement *outer = ROOM(QEXCdrTypeObjectTypeLibraryElementSeq, &to->library->element, 1);
  // New slots start as enumerations, so each has to be turned into the wanted kind before that
  // kind's fields are touched.
  becomeKind(outer, QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT);
  setName(&outer->_u.mod.name, "line" + std::to_string(seed));
  // The module's library exists by now because becomeKind initialized the module; before that call
  // there would be no element list to size.
  QEXCdrTypeObjectTypeLibraryElement *inner =
      ROOM(QEXCdrTypeObjectTypeLibraryElementSeq, &outer->_u.mod.library->element, 1);
  becomeKind(inner, QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT);
  setName(&inner->_u.mod.name, "station" + std::to_string(seed));
  QEXCdrTypeObjectTypeLibraryElement *types =
      ROOM(QEXCdrTypeObjectTypeLibraryElementSeq, &inner->_u.mod.library->element, 3);
  becomeKind(&types[0], QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT);
  structure(&types[0]._u.structure_type, seed);
  becomeKind(&types[1], QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT);
  enumeration(&types[1]._u.enumeration_type, seed);
  becomeKind(&types[2], QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT);
  unionType(&types[2]._u.union_type, seed);
}

// Walks the fixed path of buildTypeObject, so it suits TypeObjects of that shape alone. The result
// points at the structure, the enumeration and the union in that order, and must be fetched again
// after the sequence behind it changes its capacity.
QEXCdrTypeObjectTypeLibraryElement *innerTypes(QEXCdrTypeObject *to) {
  QEXCdrTypeObjectTypeLibraryElement *outer = QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&to->library->element, 0);
  QEXCdrTypeObjectTypeLibraryElement *inner =
      QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&outer->_u.mod.library->element, 0);
  return QEXCdrTypeObjectTypeLibraryElementSeq_get_contiguous_buffer(&inner->_u.mod.library->element);
}

// The destination is built with the same shape because copying fills existing lists and does not
// enlarge them. The different seed makes names, constants, labels and annotation values differ at
// the start, so a copy that skipped one of them would show up in the comparison.
TEST(TypeObject, AWholeTypeObjectCopiesFieldByFieldAndReleasesEveryBlock) {
  HeapBlocks heap;
  {
    QEXCdrTypeObject src{}, dst{};
    buildTypeObject(&src, 1);
    buildTypeObject(&dst, 7);  // the same layout, other contents
    // Shows that the comparison can tell the two apart; without this, the success after the copy
    // would prove little.
    EXPECT_FALSE(sameLibrary(src.library, dst.library));
    ASSERT_TRUE(QEXCdrTypeObject_copy(&dst, &src));
    EXPECT_TRUE(sameLibrary(src.library, dst.library));
    EXPECT_TRUE(sameId(src.the_type, dst.the_type));
    QEXCdrTypeObjectTypeLibraryElement *types = innerTypes(&dst);
    EXPECT_STREQ("Lot1", types[0]._u.structure_type.property.name);
    EXPECT_EQ(QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY,
              QEXCdrTypeObjectMemberSeq_get_reference(&types[0]._u.structure_type.member, 0)->property.flag);
    EXPECT_EQ(2, QEXCdrTypeObjectAnnotationUsageSeq_get_length(&types[0]._u.structure_type.annotation));
    EXPECT_EQ(5, QEXCdrTypeObjectEnumeratedConstantSeq_get_length(&types[1]._u.enumeration_type.constant));
    EXPECT_EQ(4, QEXCdrTypeObjectUnionMemberSeq_get_length(&types[2]._u.union_type.member));
    // A TypeObject copied onto itself stays as it was.
    EXPECT_TRUE(QEXCdrTypeObject_copy(&src, &src));
    // The destination already equals the source from the first copy, so it serves as the reference
    // for what the source must still hold after being copied onto itself.
    EXPECT_TRUE(sameLibrary(src.library, dst.library));
    QEXCdrTypeObject_finalize(&src);
    QEXCdrTypeObject_finalize(&dst);
    EXPECT_EQ(nullptr, src.library);
    // The first finalize left the library pointer null, which is what makes a repeated call
    // harmless to the block count checked below.
    QEXCdrTypeObject_finalize(&src);  // a second finalize finds no library
  }
  EXPECT_EQ(0, heap.outstanding());
}

// A TypeObject built by hand, released (to the last heap block) after the test.
class BuiltTypeObject : public ::testing::Test {
 protected:
  // Builds with seed 1, so tests can expect "Lot1", "id1" and 44, then keeps direct pointers to
  // the three types.
  void SetUp() override {
    buildTypeObject(&to, 1);
    types = innerTypes(&to);
    s = &types[0]._u.structure_type;
  }
  // The count is taken after the TypeObject is finalized, so a test in this fixture has to release
  // whatever else it allocates itself.
  void TearDown() override {
    QEXCdrTypeObject_finalize(&to);
    EXPECT_EQ(0, heap.outstanding());
  }
  // A member of the fixture, and so in existence before SetUp makes its first allocation.
  HeapBlocks heap;
  QEXCdrTypeObject to{};
  // This pointer and s refer to storage inside the TypeObject. Resizing the sequence that holds
  // the types can move that storage, after which both must be fetched again or left unused.
  QEXCdrTypeObjectTypeLibraryElement *types = nullptr;
  QEXCdrTypeObjectStructureType *s = nullptr;
};

TEST_F(BuiltTypeObject, GrowingPopulatedListsKeepsWhatTheElementsHold) {

  // The list has room for exactly its two members, so a maximum of 4 forces populated elements
  // into a larger buffer. What they own must move along with them.
  ASSERT_TRUE(QEXCdrTypeObjectMemberSeq_set_maximum(&s->member, 4));
  // Fetched after the growth, since a pointer taken earlier could refer to the old buffer.
  QEXCdrTypeObjectMember *key = QEXCdrTypeObjectMemberSeq_get_reference(&s->member, 0);
  ASSERT_EQ(2, QEXCdrTypeObjectAnnotationUsageSeq_get_length(&key->annotation));
  QEXCdrTypeObjectAnnotationUsage *first = QEXCdrTypeObjectAnnotationUsageSeq_get_reference(&key->annotation, 0);
  // The key member was annotated with seed 2, hence 42 + 2 = 44. Reading it checks three levels of
  // nesting: member, annotation, annotation member.
  EXPECT_EQ(44, QEXCdrTypeObjectAnnotationUsageMemberSeq_get_reference(&first->member, 0)->value._u.int_32_value);
  EXPECT_STREQ("id1", key->property.name);
  // Growing changes the capacity to 4 and leaves the length at 2.
  EXPECT_EQ(2, QEXCdrTypeObjectMemberSeq_get_length(&s->member));

  // The library element sequence that holds the structure grows the same way.
  QEXCdrTypeObjectTypeLibraryElement *outer = QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&to.library->element, 0);
  QEXCdrTypeObjectTypeLibraryElement *inner =
      QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&outer->_u.mod.library->element, 0);
  QEXCdrTypeObjectTypeLibraryElementSeq *elements = &inner->_u.mod.library->element;
  ASSERT_TRUE(QEXCdrTypeObjectTypeLibraryElementSeq_set_maximum(elements, 6));
  // The elements may have moved, so types is fetched again; s is not used beyond this point for
  // the same reason.
  types = QEXCdrTypeObjectTypeLibraryElementSeq_get_contiguous_buffer(elements);
  EXPECT_EQ(QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT, types[0]._d);
  key = QEXCdrTypeObjectMemberSeq_get_reference(&types[0]._u.structure_type.member, 0);
  EXPECT_EQ(2, QEXCdrTypeObjectAnnotationUsageSeq_get_length(&key->annotation));
  EXPECT_EQ(2, QEXCdrTypeObjectAnnotationUsageSeq_get_length(&types[0]._u.structure_type.annotation));
  EXPECT_EQ(5, QEXCdrTypeObjectEnumeratedConstantSeq_get_length(&types[1]._u.enumeration_type.constant));
  // Slot 5 lies beyond the length of 3, so it is read through the buffer and not as an element of
  // the list.
  EXPECT_EQ(QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT, types[5]._d);  // new slots: the default kind
  // The length follows the capacity down from 3 to 2. The dropped union holds names, members and
  // label lists, and the block count in TearDown shows whether they were released.
  ASSERT_TRUE(QEXCdrTypeObjectTypeLibraryElementSeq_set_maximum(elements, 2));  // shrinking drops the union
  EXPECT_EQ(2, QEXCdrTypeObjectTypeLibraryElementSeq_get_length(elements));
}

// Both cases break something four levels down and expect the outermost copy to return false. They
// then finalize both sides, since a half-finished copy must still leave two TypeObjects that can
// be released completely.
TEST(TypeObject, AFailureDeepInsideFailsTheEnclosingCopy) {
  HeapBlocks heap;
  {
    // A member name of 257 characters (as an exact-length name of a built TypeObject holds it).
    QEXCdrTypeObject src{}, dst{};
    buildTypeObject(&src, 1);
    buildTypeObject(&dst, 7);
    QEXCdrTypeObjectMember *weight =
        QEXCdrTypeObjectMemberSeq_get_reference(&innerTypes(&src)[0]._u.structure_type.member, 1);
    // The ordinary name buffer is too small for 257 characters, so it is freed and replaced. The
    // new one must come from the same string allocator because finalize will free it.
    QEXOsapiHeap_freeString(weight->property.name);
    weight->property.name = QEXCdrType_allocateString(257);
    // Fills the characters and not the byte after them; the terminator is the zero that the
    // allocation left there.
    memset(weight->property.name, 'w', 257);
    CdrLog log;
    EXPECT_FALSE(QEXCdrTypeObject_copy(&dst, &src));
    // The cause is a single name, but the lists around it log their own failure to copy an
    // element, which is how the error can be followed outwards.
    EXPECT_TRUE(log.contains("copy element"));
    QEXCdrTypeObject_finalize(&src);
    QEXCdrTypeObject_finalize(&dst);
  }
  {
    // A destination whose member list holds fewer members than the source.
    QEXCdrTypeObject src{}, dst{};
    buildTypeObject(&src, 1);
    buildTypeObject(&dst, 7);
    // Cuts the destination's member list from two to one, dropping "weight7". The source needs
    // two, and the copy reports the shortage, "1 < 2", without enlarging the list.
    ASSERT_TRUE(QEXCdrTypeObjectMemberSeq_set_maximum(&innerTypes(&dst)[0]._u.structure_type.member, 1));
    CdrLog log;
    EXPECT_FALSE(QEXCdrTypeObject_copy(&dst, &src));
    EXPECT_TRUE(log.has("QEXCdrTypeObjectMemberSeq_set_length", "available space 1 < 2")) << log.text();
    QEXCdrTypeObject_finalize(&src);
    QEXCdrTypeObject_finalize(&dst);
  }
  EXPECT_EQ(0, heap.outstanding());
}

// One element is reused for all sources, so each copy starts from whatever kind the previous step
// left behind. What it held before must be released on the way, which the final block count
// checks.
TEST(TypeObject, LibraryElementsCopyBetweenKinds) {
  HeapBlocks heap;
  CdrLog log;  // the refusals below log; keep them off the console
  {
    QEXCdrTypeObject src{};
    buildTypeObject(&src, 1);
    QEXCdrTypeObjectTypeLibraryElement *types = innerTypes(&src);
    QEXCdrTypeObjectTypeLibraryElement *outer = QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&src.library->element, 0);
    QEXCdrTypeObjectTypeLibraryElement none{};
    // Kind 25 lies just outside the valid range of 14 to 24. The zeroed element owns nothing, so
    // it needs no finalize.
    none._d = static_cast<QEXCdrTypeObjectTypeLibraryElementKind>(25);

    QEXCdrTypeObjectTypeLibraryElement e{};
    ASSERT_TRUE(QEXCdrTypeObjectTypeLibraryElement_initialize(&e));
    EXPECT_EQ(QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT, e._d);
    // An enumeration slot takes a structure (whose lists it must first be given room for), a
    // module, an element of no kind, and a union.
    QEXCdrTypeObjectTypeLibraryElement *sources[] = {&types[0], &types[1], outer, &none, &types[2]};
    for (QEXCdrTypeObjectTypeLibraryElement *source : sources) {
      SCOPED_TRACE(source->_d);
      bool copied = QEXCdrTypeObjectTypeLibraryElement_copy(&e, source);
      // The kind changes even when the copy fails, since the failure comes later, in the lists of
      // the new kind. The branches below depend on this when they enlarge lists of that kind.
      EXPECT_EQ(source->_d, e._d);
      if (source->_d == QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT) {
        EXPECT_FALSE(copied);  // a fresh structure holds one member; the source two
        // A retry with the same kind keeps the room already given, so capacity can be added step
        // by step: first members and the structure's annotations, then those of the key member.
        // Annotation members need no help, as each usage holds just one.
        ASSERT_TRUE(QEXCdrTypeObjectMemberSeq_set_maximum(&e._u.structure_type.member, 2));
        ASSERT_TRUE(QEXCdrTypeObjectAnnotationUsageSeq_set_maximum(&e._u.structure_type.annotation, 2));
        copied = QEXCdrTypeObjectTypeLibraryElement_copy(&e, source);
        EXPECT_FALSE(copied);  // the key member's annotations still do not fit
        QEXCdrTypeObjectMember *key = QEXCdrTypeObjectMemberSeq_get_reference(&e._u.structure_type.member, 0);
        ASSERT_TRUE(QEXCdrTypeObjectAnnotationUsageSeq_set_maximum(&key->annotation, 2));
        copied = QEXCdrTypeObjectTypeLibraryElement_copy(&e, source);
        EXPECT_TRUE(copied);
        EXPECT_TRUE(sameElement(e, *source));
      } else if (source->_d == QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT) {
        // The slot has just become a fresh enumeration with room for one constant, while the
        // source has five.
        EXPECT_FALSE(copied);
        ASSERT_TRUE(QEXCdrTypeObjectEnumeratedConstantSeq_set_maximum(&e._u.enumeration_type.constant, 5));
        EXPECT_TRUE(QEXCdrTypeObjectTypeLibraryElement_copy(&e, source));
        EXPECT_TRUE(sameElement(e, *source));
      } else if (source->_d == QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT) {
        EXPECT_FALSE(copied);  // a fresh module's library has one slot and no room below it
        EXPECT_NE(nullptr, e._u.mod.library);
      } else {
        // The element of no kind has nothing to copy beyond its kind and succeeds. The union
        // fails, as a fresh one has no room for the source's four members.
        EXPECT_EQ(source == &none, copied);
      }
    }
    QEXCdrTypeObjectTypeLibraryElement_finalize(&e);
    QEXCdrTypeObject_finalize(&src);
  }
  EXPECT_EQ(0, heap.outstanding());
}

// Initializing a module creates a library, whose list creates a slot, which is itself initialized.
// The chain ends because a new slot is an enumeration; if it were a module, each slot would need
// another library with another slot, without end.
TEST(TypeObject, InitializingWithBothFlagsEndsAndReleasesEverything) {
  HeapBlocks heap;
  QEXCdrTypeObjectModule module{};
  ASSERT_TRUE(QEXCdrTypeObjectModule_initialize(&module));
  ASSERT_NE(nullptr, module.library);
  EXPECT_EQ(1, QEXCdrTypeObjectTypeLibraryElementSeq_get_maximum(&module.library->element));
  EXPECT_EQ(0, QEXCdrTypeObjectTypeLibraryElementSeq_get_length(&module.library->element));
  // The list has capacity 1 and length 0, so the slot is reached through the buffer.
  QEXCdrTypeObjectTypeLibraryElement *slot = QEXCdrTypeObjectTypeLibraryElementSeq_get_contiguous_buffer(&module.library->element);
  EXPECT_EQ(QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT, slot->_d);
  EXPECT_EQ(1, QEXCdrTypeObjectEnumeratedConstantSeq_get_maximum(&slot->_u.enumeration_type.constant));
  QEXCdrTypeObjectModule_finalize(&module);
  EXPECT_EQ(nullptr, module.library);

  // A zeroed sequence is a valid starting point for set_maximum. Each of the three new slots
  // allocates its own nested memory, and finalizing the sequence has to release all of it.
  QEXCdrTypeObjectTypeLibraryElementSeq elements{};
  ASSERT_TRUE(QEXCdrTypeObjectTypeLibraryElementSeq_set_maximum(&elements, 3));
  EXPECT_TRUE(QEXCdrTypeObjectTypeLibraryElementSeq_finalize(&elements));
  EXPECT_EQ(0, heap.outstanding());
}

// With both flags false a reset returns fields to their defaults and empties the lists, but keeps
// the capacity and the buffers. The same address before and after shows that nothing was
// reallocated, and TearDown shows that nothing was lost.
TEST_F(BuiltTypeObject, ResetsWithoutMemoryKeepBuffersAndTheLiveKind) {
  void *members = s->member._contiguous_buffer;
  ASSERT_TRUE(QEXCdrTypeObjectStructureType_initialize_ex(s, false, false));
  EXPECT_EQ(0, QEXCdrTypeObjectMemberSeq_get_length(&s->member));
  EXPECT_EQ(2, QEXCdrTypeObjectMemberSeq_get_maximum(&s->member));
  EXPECT_EQ(members, s->member._contiguous_buffer);
  EXPECT_EQ(14, s->base_type._d);
  EXPECT_STREQ("", s->property.name);

  // An element reset in place stays the kind it holds.
  ASSERT_TRUE(QEXCdrTypeObjectTypeLibraryElement_initialize_ex(&types[2], false, false));
  // A newly initialized element would be an enumeration. The reset leaves the kind alone, because
  // the memory held belongs to the union and must later be released as such.
  EXPECT_EQ(QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT, types[2]._d);
  EXPECT_EQ(0, QEXCdrTypeObjectUnionMemberSeq_get_length(&types[2]._u.union_type.member));

  // A zeroed TypeObject reset without memory keeps no library and a default type id.
  QEXCdrTypeObject zero{};
  ASSERT_TRUE(QEXCdrTypeObject_initialize_ex(&zero, false, false));
  EXPECT_EQ(nullptr, zero.library);
  EXPECT_EQ(14, zero.the_type._d);
  // A copy needs a library on both sides; a missing destination library is not created, and a
  // missing source library is not taken as empty.
  EXPECT_FALSE(QEXCdrTypeObject_copy(&zero, &to));
  EXPECT_FALSE(QEXCdrTypeObject_copy(&to, &zero));
}

// The flag of finalize_ex decides whether the library goes too. With false the name is freed and
// the library stays, so a later call with true is still needed to release everything.
TEST(TypeObject, ModulesAndTypeObjectsKeepTheirLibraryWithoutDeletePointers) {
  HeapBlocks heap;
  QEXCdrTypeObjectModule a{}, b{};
  // The first flag false leaves the library pointer null, while the second flag true still
  // allocates the name. That gives a module able to receive a name but not a library.
  ASSERT_TRUE(QEXCdrTypeObjectModule_initialize_ex(&a, false, true));
  EXPECT_EQ(nullptr, a.library);
  ASSERT_TRUE(QEXCdrTypeObjectModule_initialize(&b));
  setName(&b.name, "source");
  EXPECT_FALSE(QEXCdrTypeObjectModule_copy(&a, &b));
  EXPECT_STREQ("source", a.name);  // the name went first
  EXPECT_FALSE(QEXCdrTypeObjectModule_copy(&b, &a));
  // The address is remembered to show that the library left in place is the same one and not a new
  // one.
  QEXCdrTypeObjectTypeLibrary *kept = b.library;
  QEXCdrTypeObjectModule_finalize_ex(&b, false);
  EXPECT_EQ(kept, b.library);
  EXPECT_EQ(nullptr, b.name);
  QEXCdrTypeObjectModule_finalize_ex(&b, true);
  EXPECT_EQ(nullptr, b.library);
  // This module has no library, but its name still has to be freed for the count at the end to
  // reach zero.
  QEXCdrTypeObjectModule_finalize(&a);

  QEXCdrTypeObject to{};
  ASSERT_TRUE(QEXCdrTypeObject_initialize(&to));
  QEXCdrTypeObject_finalize_ex(&to, false);
  EXPECT_NE(nullptr, to.library);
  QEXCdrTypeObject_finalize(&to);
  EXPECT_EQ(nullptr, to.library);
  EXPECT_EQ(0, heap.outstanding());
}

// Checks the values that new records start with, then the result of passing null to the scalar
// types. The block count is taken between the two parts, after all records that own memory have
// been finalized.
TEST(TypeObjectRecords, Defaults) {
  HeapBlocks heap;
  QEXCdrTypeObjectType t{};
  ASSERT_TRUE(QEXCdrTypeObjectType_initialize(&t));
  EXPECT_EQ(1, t.property.flag);
  EXPECT_EQ(14, t.property.type_id._d);
  EXPECT_EQ(0u, t.property.type_id._u.constructed_type_id);
  EXPECT_STREQ("", t.property.name);
  EXPECT_EQ(1, QEXCdrTypeObjectAnnotationUsageSeq_get_maximum(&t.annotation));
  EXPECT_EQ(0, QEXCdrTypeObjectAnnotationUsageSeq_get_length(&t.annotation));
  QEXCdrTypeObjectType_finalize(&t);

  QEXCdrTypeObjectMemberProperty p{};
  ASSERT_TRUE(QEXCdrTypeObjectMemberProperty_initialize(&p));
  EXPECT_EQ(1, p.flag);
  EXPECT_EQ(0u, p.member_id);
  QEXCdrTypeObjectMemberProperty_finalize(&p);

  QEXCdrTypeObjectTypeLibraryElementKind kind{};
  ASSERT_TRUE(QEXCdrTypeObjectTypeLibraryElementKind_initialize(&kind));
  // The kind on its own starts at 16, while an element starts at kind 14. The two defaults are
  // separate, so changing one does not change the other.
  EXPECT_EQ(16, kind);
  EXPECT_EQ(14, QEXCdrTypeObjectTypeLibraryElement_getDefaultDiscriminator());
  EXPECT_EQ(14, QEXCdrTypeObjectTypeId_getDefaultDiscriminator());
  EXPECT_EQ(1, QEXCdrTypeObjectAnnotationMemberValue_getDefaultDiscriminator());
  // 13 and 25 are the direct neighbours of the valid range 14 to 24; 0 and -1 stand for zeroed and
  // negative kinds.
  for (int k : {13, 25, 0, -1}) {
    EXPECT_FALSE(QEXCdrTypeObjectTypeLibraryElement_isDiscriminatorValid(static_cast<QEXCdrTypeObjectTypeLibraryElementKind>(k)));
  }
  for (int k : {14, 23, 24}) {
    EXPECT_TRUE(QEXCdrTypeObjectTypeLibraryElement_isDiscriminatorValid(static_cast<QEXCdrTypeObjectTypeLibraryElementKind>(k)));
  }

  QEXCdrTypeObjectAnnotationType at{};
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationType_initialize(&at));
  EXPECT_EQ(14, at.base_type._d);
  ASSERT_EQ(1, QEXCdrTypeObjectAnnotationMemberSeq_get_maximum(&at.member));
  // The slot lies beyond the length of 0. It is already fully initialized, including a string
  // buffer, although its kind of 1 does not use one.
  QEXCdrTypeObjectAnnotationMember *slot = QEXCdrTypeObjectAnnotationMemberSeq_get_contiguous_buffer(&at.member);
  EXPECT_EQ(1, slot->default_value._d);
  ASSERT_NE(nullptr, slot->default_value._u.string_value);
  EXPECT_EQ(0u, slot->default_value._u.string_value[0]);
  QEXCdrTypeObjectAnnotationType_finalize(&at);

  QEXCdrTypeObjectUnionMember um{};
  // With both flags false the label list owns its storage but has no capacity, so nothing was
  // allocated and no finalize follows.
  ASSERT_TRUE(QEXCdrTypeObjectUnionMember_initialize_ex(&um, false, false));
  EXPECT_TRUE(QEXCdrTypeObjectLongSeq_has_ownership(&um.label));
  EXPECT_EQ(0, QEXCdrTypeObjectLongSeq_get_maximum(&um.label));
  EXPECT_EQ(0, heap.outstanding());

  EXPECT_FALSE(QEXCdrTypeObjectLong_initialize_ex(nullptr, true, true));
  EXPECT_FALSE(QEXCdrTypeObjectBound_initialize_ex(nullptr, true, true));
  EXPECT_FALSE(QEXCdrTypeObjectTypeKind_initialize_ex(nullptr, true, true));
  EXPECT_FALSE(QEXCdrTypeObjectPrimitiveTypeId_initialize_ex(nullptr, true, true));
  EXPECT_FALSE(QEXCdrTypeObjectMemberId_initialize_ex(nullptr, true, true));
  // A null on either side is refused, and the value of 9 must survive both attempts.
  QEXCdrTypeObjectBound bound = 9;
  EXPECT_FALSE(QEXCdrTypeObjectBound_copy(&bound, nullptr));
  EXPECT_FALSE(QEXCdrTypeObjectBound_copy(nullptr, &bound));
  EXPECT_EQ(9u, bound);
}

// The lists start zeroed and getValues makes the room it needs. The last flag of each list shows
// the values to be single bits: the fourth member flag is 8 and the third type flag is 4.
TEST(TypeObjectRecords, GetValues) {
  QEXCdrTypeObjectMemberFlagSeq memberFlags{};
  ASSERT_TRUE(QEXCdrTypeObjectMemberFlag_getValues(&memberFlags));
  EXPECT_EQ(4, QEXCdrTypeObjectMemberFlagSeq_get_length(&memberFlags));
  EXPECT_EQ(8, QEXCdrTypeObjectMemberFlagSeq_get(&memberFlags, 3));
  QEXCdrTypeObjectTypeFlagSeq typeFlags{};
  ASSERT_TRUE(QEXCdrTypeObjectTypeFlag_getValues(&typeFlags));
  EXPECT_EQ(3, QEXCdrTypeObjectTypeFlagSeq_get_length(&typeFlags));
  EXPECT_EQ(4, QEXCdrTypeObjectTypeFlagSeq_get(&typeFlags, 2));
  QEXCdrTypeObjectTypeLibraryElementKindSeq kinds{};
  ASSERT_TRUE(QEXCdrTypeObjectTypeLibraryElementKind_getValues(&kinds));
  std::vector<int> got;
  for (int32_t i = 0; i < QEXCdrTypeObjectTypeLibraryElementKindSeq_get_length(&kinds); ++i) {
    got.push_back(QEXCdrTypeObjectTypeLibraryElementKindSeq_get(&kinds, i));
  }
  // The kinds come in a fixed order that is not ascending, so the whole list is compared without
  // sorting it first.
  EXPECT_EQ((std::vector<int>{16, 23, 17, 15, 14, 20, 18, 19, 22, 21, 24}), got);

  // Grown slots hold the records' initial values.
  QEXCdrTypeObjectTypeFlagSeq grownFlags{};
  ASSERT_TRUE(QEXCdrTypeObjectTypeFlagSeq_set_maximum(&grownFlags, 3));
  // Growing leaves the length at 0, so index 2 is read through the buffer. The value 1 shows that
  // slots are initialized and not merely zeroed.
  EXPECT_EQ(1, QEXCdrTypeObjectTypeFlagSeq_get_contiguous_buffer(&grownFlags)[2]);
  QEXCdrTypeObjectTypeIdSeq grownIds{};
  ASSERT_TRUE(QEXCdrTypeObjectTypeIdSeq_set_maximum(&grownIds, 2));
  EXPECT_EQ(14, QEXCdrTypeObjectTypeIdSeq_get_contiguous_buffer(&grownIds)[1]._d);
  EXPECT_EQ(0u, QEXCdrTypeObjectTypeIdSeq_get_contiguous_buffer(&grownIds)[1]._u.constructed_type_id);
  QEXCdrTypeObjectTypeFlagSeq_finalize(&grownFlags);
  QEXCdrTypeObjectTypeIdSeq_finalize(&grownIds);

  QEXCdrTypeObjectTypeFlag lentBuffer[3] = {};
  QEXCdrTypeObjectTypeFlagSeq lentFlags{};
  // The lent buffer has room for all three flags, yet getValues refuses it and leaves its contents
  // alone. Room is therefore not the reason for the refusal.
  ASSERT_TRUE(QEXCdrTypeObjectTypeFlagSeq_loan_contiguous(&lentFlags, lentBuffer, 0, 3));
  CdrLog log;
  EXPECT_FALSE(QEXCdrTypeObjectTypeFlag_getValues(&lentFlags));
  EXPECT_EQ(0, lentBuffer[0]);
  QEXCdrTypeObjectMemberFlagSeq_finalize(&memberFlags);
  QEXCdrTypeObjectTypeFlagSeq_finalize(&typeFlags);
  QEXCdrTypeObjectTypeLibraryElementKindSeq_finalize(&kinds);
  // The array lives on the stack, so the loan is handed back here; the sequence must not be left
  // to release it.
  QEXCdrTypeObjectTypeFlagSeq_unloan(&lentFlags);
}

// Fills both ids with recognizable patterns so that the width of each write can be read from the
// result. Kind 13 is the last one to use the 16-bit arm, and 14 the first to use the 64-bit one.
TEST(TypeObjectRecords, TypeIdCopiesTheArmItsKindSelects) {
  QEXCdrTypeObjectTypeId src{}, dst{};
  dst._u.constructed_type_id = 0x1111111111111111ull;
  src._d = 13;
  src._u.constructed_type_id = 0x2222222222222222ull;
  ASSERT_TRUE(QEXCdrTypeObjectTypeId_copy(&dst, &src));
  EXPECT_EQ(13, dst._d);
  EXPECT_EQ(0x2222, static_cast<uint16_t>(dst._u.primitive_type_id));
  // The arms share storage, so the low 16 bits change to 2222 while the upper 48 keep the old
  // pattern. This placement assumes a little-endian machine.
  EXPECT_EQ(0x1111111111112222ull, dst._u.constructed_type_id);  // only the 16-bit arm was written
  // A negative kind is treated like 14 and copies all 64 bits.
  for (int16_t kind : {14, -1}) {
    src._d = kind;
    ASSERT_TRUE(QEXCdrTypeObjectTypeId_copy(&dst, &src));
    EXPECT_EQ(0x2222222222222222ull, dst._u.constructed_type_id);
  }
  EXPECT_FALSE(QEXCdrTypeObjectTypeId_copy(nullptr, &src));
}

TEST(TypeObjectRecords, NamesHoldAtMost256CharactersAndAreFreedOnce) {
  HeapBlocks heap;
  QEXCdrTypeObjectObjectName dst = nullptr, src = nullptr;
  ASSERT_TRUE(QEXCdrTypeObjectObjectName_initialize(&dst));
  // A name is a string block and is released with the string function, unlike the wide buffer of
  // an annotation value, which is an array block.
  EXPECT_EQ(QEXOsapiHeap_KIND_STRING, QEXOsapiHeap_getBlockHeader(dst)->blockKind);
  EXPECT_STREQ("", dst);
  src = QEXCdrType_allocateString(257);
  // Leaves byte 256 at the zero from the allocation, so the name is exactly 256 characters long,
  // the longest that may be copied.
  memset(src, 'a', 256);
  EXPECT_TRUE(QEXCdrTypeObjectObjectName_copy(&dst, &src));
  EXPECT_EQ(256u, strlen(dst));
  // Overwrites that zero and makes the name 257 characters, one too many. Byte 257 now ends the
  // string.
  src[256] = 'b';
  // A short known text goes in first, so that a refused copy which had written part of the long
  // name would be noticed.
  setName(&dst, "kept");
  EXPECT_FALSE(QEXCdrTypeObjectObjectName_copy(&dst, &src));
  EXPECT_STREQ("kept", dst);
  QEXCdrTypeObjectObjectName none = nullptr;
  EXPECT_FALSE(QEXCdrTypeObjectObjectName_copy(&dst, &none));
  EXPECT_FALSE(QEXCdrTypeObjectObjectName_copy(&none, &dst));
  QEXOsapiHeap_freeString(src);

  char *buffer = dst;
  // Without the memory flag, initializing empties the existing buffer in place. The unchanged
  // address shows that no second buffer was allocated over the first, which would have leaked it.
  ASSERT_TRUE(QEXCdrTypeObjectObjectName_initialize_ex(&dst, true, false));
  EXPECT_EQ(buffer, dst);
  EXPECT_STREQ("", dst);
  QEXCdrTypeObjectObjectName_finalize(&dst);
  EXPECT_EQ(nullptr, dst);
  // Finalizing sets the pointer to null, and both this call and the next depend on that.
  QEXCdrTypeObjectObjectName_finalize(&dst);  // a second finalize frees nothing
  EXPECT_TRUE(QEXCdrTypeObjectObjectName_initialize_ex(&dst, true, false));  // nor writes to the freed buffer

  // A bit whose 257-character name cannot be copied keeps its own name; its index is copied.
  QEXCdrTypeObjectBit a{}, b{};
  ASSERT_TRUE(QEXCdrTypeObjectBit_initialize(&a));
  ASSERT_TRUE(QEXCdrTypeObjectBit_initialize(&b));
  // The initial name buffer has no room for 257 characters, so it is replaced, as its owner would,
  // with one from the string allocator that finalize can free.
  QEXOsapiHeap_freeString(b.name);
  b.name = QEXCdrType_allocateString(257);
  memset(b.name, 'n', 257);
  b.index = 3;
  EXPECT_FALSE(QEXCdrTypeObjectBit_copy(&a, &b));
  EXPECT_EQ(3, a.index);
  EXPECT_STREQ("", a.name);
  QEXCdrTypeObjectBit_finalize(&a);
  QEXCdrTypeObjectBit_finalize(&b);
  EXPECT_EQ(0, heap.outstanding());
}

TEST(TypeObjectRecords, AnnotationMemberValuesKeepTheirStringBufferApart) {
  HeapBlocks heap;
  {
    // A default value owns a string buffer although its arm is the boolean; finalizing frees it.
    QEXCdrTypeObjectAnnotationMemberValue v{};
    ASSERT_TRUE(QEXCdrTypeObjectAnnotationMemberValue_initialize(&v));
    EXPECT_EQ(1, v._d);
    EXPECT_FALSE(v._u.boolean_value);
    ASSERT_NE(nullptr, v._u.string_value);
    EXPECT_EQ(QEXOsapiHeap_KIND_ARRAY, QEXOsapiHeap_getBlockHeader(v._u.string_value)->blockKind);
    // Index 256 is the last of 257 units: 256 characters and the terminator.
    EXPECT_EQ(0u, v._u.string_value[256]);
    QEXCdrTypeObjectAnnotationMemberValue_finalize(&v);
  }
  EXPECT_EQ(0, heap.outstanding());

  QEXCdrTypeObjectAnnotationMemberValue dst{}, src{}, text{};
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationMemberValue_initialize(&dst));
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationMemberValue_initialize(&src));
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationMemberValue_initialize(&text));
  // The address is kept to show that copying a number neither replaces nor frees the text buffer,
  // which must remain available for a later copy of kind 19.
  QEXCdrWchar *buffer = dst._u.string_value;
  src._d = 7;
  src._u.int_64_value = -5;
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationMemberValue_copy(&dst, &src));
  EXPECT_EQ(-5, dst._u.int_64_value);
  EXPECT_EQ(buffer, dst._u.string_value);  // another arm's copy leaves the buffer alone
  text._d = 19;
  // The longest accepted text: characters at 0 to 255 and the zero at 256.
  setWide(text._u.string_value, std::string(256, 'x'));
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationMemberValue_copy(&dst, &text));
  EXPECT_EQ(19, dst._d);
  EXPECT_EQ(static_cast<QEXCdrWchar>('x'), dst._u.string_value[255]);
  EXPECT_EQ(0u, dst._u.string_value[256]);

  // 257 characters: refused, with _d copied and the buffer unchanged.
  QEXCdrTypeObjectAnnotationMemberValue longText{};
  longText._d = 19;
  longText._u.string_value = QEXCdrType_allocateWstring(257);
  for (int i = 0; i < 257; ++i) {
    longText._u.string_value[i] = 'y';
  }
  // Set back to 1 so that the 19 found after the refused copy can have come from that copy alone.
  dst._d = 1;
  EXPECT_FALSE(QEXCdrTypeObjectAnnotationMemberValue_copy(&dst, &longText));
  EXPECT_EQ(19, dst._d);
  EXPECT_EQ(static_cast<QEXCdrWchar>('x'), dst._u.string_value[0]);
  // The long buffer was assigned by hand, but the value owns it from then on and finalize frees
  // it.
  QEXCdrTypeObjectAnnotationMemberValue_finalize(&longText);

  // No destination buffer, or no source string.
  QEXCdrTypeObjectAnnotationMemberValue bare{};
  // Without the memory flag no buffer is allocated, so this value needs no finalize and is left
  // out of the loop at the end.
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationMemberValue_initialize_ex(&bare, true, false));
  EXPECT_EQ(nullptr, bare._u.string_value);
  EXPECT_FALSE(QEXCdrTypeObjectAnnotationMemberValue_copy(&bare, &text));
  QEXCdrTypeObjectAnnotationMemberValue noString{};
  noString._d = 19;
  EXPECT_FALSE(QEXCdrTypeObjectAnnotationMemberValue_copy(&dst, &noString));

  // Kinds without an arm copy only _d; the 128-bit arm arrives whole.
  for (int16_t kind : {0, 15, 18, 20, -1}) {
    QEXCdrTypeObjectAnnotationMemberValue k{};
    k._d = kind;
    k._u.int_64_value = 99;
    // The source holds 99 and the destination 1, so a copied value would be visible; the 1 must
    // remain while _d takes the new kind.
    dst._u.int_64_value = 1;
    ASSERT_TRUE(QEXCdrTypeObjectAnnotationMemberValue_copy(&dst, &k));
    EXPECT_EQ(kind, dst._d);
    EXPECT_EQ(1, dst._u.int_64_value);
  }
  src._d = 11;
  for (int i = 0; i < 16; ++i) {
    // The bytes run from 1 to 16, all different, so a copy that is cut short or shifted cannot
    // match.
    src._u.float_128_value.bytes[i] = static_cast<unsigned char>(i + 1);
  }
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationMemberValue_copy(&dst, &src));
  EXPECT_EQ(0, memcmp(&src._u.float_128_value, &dst._u.float_128_value, 16));

  // Loops over pointers so that the originals are finalized. The text buffers must still be
  // released here although the kinds last copied into dst and src have no use for them.
  for (QEXCdrTypeObjectAnnotationMemberValue *v : {&dst, &src, &text}) {
    QEXCdrTypeObjectAnnotationMemberValue_finalize(v);
  }
  EXPECT_EQ(0, heap.outstanding());
}

// Fields are copied in order and the list comes last, so a shortage of room fails the copy but
// leaves the earlier fields already overwritten. A caller that gets false cannot take the
// destination as unchanged.
TEST(TypeObjectRecords, AListTooSmallFailsTheCopyAfterTheFieldsBeforeIt) {
  HeapBlocks heap;
  CdrLog log;  // the refusals below log; keep them off the console
  QEXCdrTypeObjectAnnotationUsage src{}, dst{};
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationUsage_initialize(&src));
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationUsage_initialize(&dst));
  src.type_id = constructedId(77);
  ROOM(QEXCdrTypeObjectAnnotationUsageMemberSeq, &src.member, 2);
  EXPECT_FALSE(QEXCdrTypeObjectAnnotationUsage_copy(&dst, &src));
  EXPECT_EQ(77u, dst.type_id._u.constructed_type_id);
  // The list itself is all or nothing when room is short: its length stays 0 and not 1, although
  // one slot was free.
  EXPECT_EQ(0, QEXCdrTypeObjectAnnotationUsageMemberSeq_get_length(&dst.member));
  ASSERT_TRUE(QEXCdrTypeObjectAnnotationUsageMemberSeq_set_maximum(&dst.member, 2));
  EXPECT_TRUE(QEXCdrTypeObjectAnnotationUsage_copy(&dst, &src));
  EXPECT_EQ(2, QEXCdrTypeObjectAnnotationUsageMemberSeq_get_length(&dst.member));
  QEXCdrTypeObjectAnnotationUsage_finalize(&src);
  QEXCdrTypeObjectAnnotationUsage_finalize(&dst);
  QEXCdrTypeObjectAnnotationUsage_finalize(&dst);  // the second finds the list at maximum 0

  QEXCdrTypeObjectBitSetType bits{}, bitsCopy{};
  ASSERT_TRUE(QEXCdrTypeObjectBitSetType_initialize(&bits));
  ASSERT_TRUE(QEXCdrTypeObjectBitSetType_initialize(&bitsCopy));
  bits.bit_bound = 12;
  // The copy has room for one bit and the source now has two, so the list fails after the bit
  // bound of 12 has gone across.
  ROOM(QEXCdrTypeObjectBitSeq, &bits.bit, 2);
  EXPECT_FALSE(QEXCdrTypeObjectBitSetType_copy(&bitsCopy, &bits));
  EXPECT_EQ(12u, bitsCopy.bit_bound);
  QEXCdrTypeObjectBitSetType_finalize_ex(&bits, false);  // frees as much as with true
  QEXCdrTypeObjectBitSetType_finalize(&bitsCopy);

  QEXCdrTypeObjectMapType map{}, mapCopy{};
  ASSERT_TRUE(QEXCdrTypeObjectMapType_initialize(&map));
  ASSERT_TRUE(QEXCdrTypeObjectMapType_initialize(&mapCopy));
  // The annotation lists of both maps are empty and fit without extra room, so this copy succeeds
  // and reaches the fields after them.
  map.element_shared = true;
  map.key_element_type = primitiveId(5);
  map.bound = 64;
  EXPECT_TRUE(QEXCdrTypeObjectMapType_copy(&mapCopy, &map));
  EXPECT_TRUE(mapCopy.element_shared);
  EXPECT_EQ(5, mapCopy.key_element_type._d);
  EXPECT_EQ(64u, mapCopy.bound);
  QEXCdrTypeObjectMapType_finalize(&map);
  QEXCdrTypeObjectMapType_finalize(&mapCopy);
  EXPECT_EQ(0, heap.outstanding());
}

TEST(TypeObjectRecords, ListsOfRecords) {
  HeapBlocks heap;
  {
    // New slots are default records, each with lists of its own; maximum 0 releases them all.
    QEXCdrTypeObjectBitSetTypeSeq bitSets{};
    ASSERT_TRUE(QEXCdrTypeObjectBitSetTypeSeq_set_maximum(&bitSets, 2));
    // The length is still 0; the two prepared slots are reached through the buffer.
    QEXCdrTypeObjectBitSetType *slots = QEXCdrTypeObjectBitSetTypeSeq_get_contiguous_buffer(&bitSets);
    EXPECT_EQ(1, QEXCdrTypeObjectBitSeq_get_maximum(&slots[1].bit));
    // Slots that shared one bit buffer would both try to free it on release, so each needs an
    // address of its own.
    EXPECT_NE(slots[0].bit._contiguous_buffer, slots[1].bit._contiguous_buffer);
    EXPECT_TRUE(QEXCdrTypeObjectBitSetTypeSeq_set_maximum(&bitSets, 0));
  }
  EXPECT_EQ(0, heap.outstanding());
  {
    // A reference is the stored constant itself.
    QEXCdrTypeObjectEnumeratedConstantSeq constants{};
    ROOM(QEXCdrTypeObjectEnumeratedConstantSeq, &constants, 2);
    // Writes through the reference and reads back by value; a reference to a temporary copy would
    // lose the 9.
    QEXCdrTypeObjectEnumeratedConstantSeq_get_reference(&constants, 1)->value = 9;
    EXPECT_EQ(9, QEXCdrTypeObjectEnumeratedConstantSeq_get(&constants, 1).value);
    QEXCdrTypeObjectEnumeratedConstantSeq_finalize(&constants);
  }
  {
    // A source list that was never initialized copies as an empty one.
    QEXCdrTypeObjectAnnotationUsage dst{}, src{};
    ASSERT_TRUE(QEXCdrTypeObjectAnnotationUsage_initialize(&dst));
    // Fills the list with bytes that do not form an initialized sequence. Taking them as a length
    // and a pointer would read arbitrary memory. The source is not finalized afterwards, because
    // its list holds nothing real to release.
    memset(static_cast<void *>(&src.member), 0x5A, sizeof src.member);
    src.type_id = primitiveId(3);
    EXPECT_TRUE(QEXCdrTypeObjectAnnotationUsage_copy(&dst, &src));
    EXPECT_EQ(0, QEXCdrTypeObjectAnnotationUsageMemberSeq_get_length(&dst.member));
    QEXCdrTypeObjectAnnotationUsage_finalize(&dst);
  }
  {
    // A member whose annotations are lent keeps the loan when finalized; the rest is released.
    CdrLog log;
    QEXCdrTypeObjectMember m{};
    // Without the memory flag the annotation list gets no buffer of its own, which leaves it free
    // to accept the loan. The name is missing for the same reason and is allocated separately, so
    // that its release can be checked.
    ASSERT_TRUE(QEXCdrTypeObjectMember_initialize_ex(&m, true, false));
    ASSERT_TRUE(QEXCdrTypeObjectObjectName_initialize(&m.property.name));
    QEXCdrTypeObjectAnnotationUsage lent[1] = {};
    ASSERT_TRUE(QEXCdrTypeObjectAnnotationUsageSeq_loan_contiguous(&m.annotation, lent, 1, 1));
    QEXCdrTypeObjectMember_finalize(&m);
    // Finalizing tries to bring the list down to maximum 0, which is refused for lent storage. The
    // refusal is logged and does not stop the name from being freed.
    EXPECT_TRUE(log.has("QEXCdrTypeObjectAnnotationUsageSeq_set_maximum", "buffer must not be loaned"));
    EXPECT_EQ(lent, QEXCdrTypeObjectAnnotationUsageSeq_get_contiguous_buffer(&m.annotation));
    EXPECT_EQ(nullptr, m.property.name);
    // The loan outlives finalize, so it must be ended by hand before the array goes out of scope.
    EXPECT_TRUE(QEXCdrTypeObjectAnnotationUsageSeq_unloan(&m.annotation));
  }
  {
    // A type name of 257 characters fails the property copy after the flag and the type id.
    QEXCdrTypeObjectTypeProperty dst{}, src{};
    ASSERT_TRUE(QEXCdrTypeObjectTypeProperty_initialize(&dst));
    src.flag = 2;
    src.type_id = constructedId(5);
    // The source starts zeroed, so this buffer is its one allocation; finalizing the source below
    // frees it.
    src.name = QEXCdrType_allocateString(257);
    memset(src.name, 't', 257);
    EXPECT_FALSE(QEXCdrTypeObjectTypeProperty_copy(&dst, &src));
    EXPECT_EQ(2, dst.flag);
    EXPECT_EQ(5u, dst.type_id._u.constructed_type_id);
    EXPECT_STREQ("", dst.name);
    QEXCdrTypeObjectTypeProperty_finalize(&dst);
    QEXCdrTypeObjectTypeProperty_finalize(&src);
  }
  EXPECT_EQ(0, heap.outstanding());
}

}  // namespace
