// Test helper: TypeObjects built record by record, as a peer may send them, in heap blocks of the
// kinds their finalize releases.
#pragma once

#include <cstring>
#include <initializer_list>

#include "types/type_library.h"
#include "types/type_object.h"
#include "types/type_object_conversion.h"

namespace typeobjecttest {

// A TypeObject made from a TypeCode (which stays the caller's), destroyed with the test.
struct BuiltTypeObject {
  // Null when the conversion from the TypeCode fails, so a test has to check it before use; the
  // destructor then skips both releases.
  QEXCdrTypeObject *to = nullptr;
  explicit BuiltTypeObject(const QEXCdrTypeCode *tc) : to(QEXCdrTypeObject_createFromTypeCode(nullptr, tc)) {}
  ~BuiltTypeObject() {
    if (to != nullptr) {
      // The value's contents go first and the structure block last, because the first call still
      // works through the memory that the second gives back.
      QEXCdrTypeObject_destroyTypeObject(to);
      QEXOsapiHeap_freeStructure(to);
    }
  }
  // A copy would hold the same pointer and release it a second time.
  BuiltTypeObject(const BuiltTypeObject &) = delete;
  BuiltTypeObject &operator=(const BuiltTypeObject &) = delete;
};

// A hand-built TypeObject in heap blocks of the kinds its finalize releases.
class HandTypeObject {
 public:
  HandTypeObject() {
    // The library pointer is filled by hand right after this call, and its element sequence has to
    // be initialized before add can ask for its length.
    QEXCdrTypeObject_initialize_ex(&to_, true, false);
    QEXOsapiHeap_allocateStructure(&to_.library, "QEXCdrTypeObjectTypeLibrary");
    QEXCdrTypeObjectTypeLibraryElementSeq_initialize(&to_.library->element);
  }
  ~HandTypeObject() { QEXCdrTypeObject_finalize(&to_); }
  QEXCdrTypeObject *get() { return &to_; }

  // The value goes into the 64-bit arm whatever the kind, so id(0, 0) serves to mark a structure
  // without a base.
  static QEXCdrTypeObjectTypeId id(int16_t kind, uint64_t value) {
    QEXCdrTypeObjectTypeId t;
    t._d = kind;
    t._u.constructed_type_id = value;
    return t;
  }
  // Appends one element and returns it for the caller to fill in. The next call raises the maximum
  // again and may move the elements, so don't rely on an earlier pointer afterwards. The name has
  // to fit the name buffer of the new value.
  QEXCdrTypeObjectTypeLibraryElement *add(QEXCdrTypeObjectTypeLibraryElementKind kind, uint64_t value,
                                          const char *name) {
    QEXCdrTypeObjectTypeLibraryElementSeq *seq = &to_.library->element;
    const int32_t n = QEXCdrTypeObjectTypeLibraryElementSeq_get_length(seq);
    // The maximum rises before the length, since a length beyond it would have no slot behind it.
    QEXCdrTypeObjectTypeLibraryElementSeq_set_maximum(seq, n + 1);
    QEXCdrTypeObjectTypeLibraryElementSeq_set_length(seq, n + 1);
    QEXCdrTypeObjectTypeLibraryElement *e = QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(seq, n);
    QEXCdrTypeObjectTypeLibraryElement fresh{};
    fresh._d = kind;
    QEXCdrTypeObjectTypeLibraryElement_copy(e, &fresh);  // turns the slot into an empty value of kind
    // Looked up after the copy, because the arm that holds the common type header depends on the
    // kind just set.
    QEXCdrTypeObjectType *t = QEXCdrTypeObjectTypeLibraryElement_get_type(e);
    t->property.type_id = id(static_cast<int16_t>(kind), value);
    strcpy(t->property.name, name);
    if (kind == QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT) {
      e->_u.structure_type.base_type = id(0, 0);  // no base
    }
    return e;
  }

 private:
  QEXCdrTypeObject to_{};
};

// Grows the member list by one and returns the new member with flag 0, so a test that needs a key
// or another flag sets it on the result.
inline QEXCdrTypeObjectMember *addMember(QEXCdrTypeObjectStructureType *s, const char *name, QEXCdrTypeObjectTypeId type,
                                  uint32_t id) {
  const int32_t n = QEXCdrTypeObjectMemberSeq_get_length(&s->member);
  QEXCdrTypeObjectMemberSeq_set_maximum(&s->member, n + 1);
  QEXCdrTypeObjectMemberSeq_set_length(&s->member, n + 1);
  QEXCdrTypeObjectMember *m = QEXCdrTypeObjectMemberSeq_get_reference(&s->member, n);
  strcpy(m->property.name, name);
  m->property.type_id = type;
  m->property.member_id = id;
  m->property.flag = 0;
  return m;
}


// Works like addMember but also sizes the label list to the labels given: {1, 2} leaves two
// entries in that order, and an empty list leaves length 0.
inline QEXCdrTypeObjectUnionMember *addUnionMember(QEXCdrTypeObjectUnionType *u, const char *name,
                                                   QEXCdrTypeObjectTypeId type, uint32_t id,
                                                   std::initializer_list<int32_t> labels, uint16_t flag = 0) {
  const int32_t n = QEXCdrTypeObjectUnionMemberSeq_get_length(&u->member);
  QEXCdrTypeObjectUnionMemberSeq_set_maximum(&u->member, n + 1);
  QEXCdrTypeObjectUnionMemberSeq_set_length(&u->member, n + 1);
  QEXCdrTypeObjectUnionMember *m = QEXCdrTypeObjectUnionMemberSeq_get_reference(&u->member, n);
  strcpy(m->property.name, name);
  m->property.type_id = type;
  m->property.member_id = id;
  m->property.flag = flag;
  QEXCdrTypeObjectLongSeq_set_maximum(&m->label, static_cast<int32_t>(labels.size()));
  QEXCdrTypeObjectLongSeq_set_length(&m->label, static_cast<int32_t>(labels.size()));
  int32_t i = 0;
  for (int32_t l : labels) *QEXCdrTypeObjectLongSeq_get_reference(&m->label, i++) = l;
  return m;
}

}  // namespace typeobjecttest
