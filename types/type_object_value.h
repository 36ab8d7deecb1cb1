// Helpers shared by the sources of the TypeObject value operations (not part of the interface).
#pragma once

#include "types/type_object.h"

namespace qex_cdr_type_object_value {

// The kinds of library element in their declaration order.
inline constexpr QEXCdrTypeObjectTypeLibraryElementKind kElementKinds[] = {
    QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT,       QEX_CDR_TYPE_OBJECT_ANNOTATION_TYPE_ELEMENT,
    QEX_CDR_TYPE_OBJECT_ARRAY_TYPE_ELEMENT,       QEX_CDR_TYPE_OBJECT_BITSET_TYPE_ELEMENT,
    QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT, QEX_CDR_TYPE_OBJECT_MAP_TYPE_ELEMENT,
    QEX_CDR_TYPE_OBJECT_SEQUENCE_TYPE_ELEMENT,    QEX_CDR_TYPE_OBJECT_STRING_TYPE_ELEMENT,
    QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT,   QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT,
    QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT};

// A list member of a record, set up as every record sets up its lists: with allocateMemory an empty
// owning list whose element-pointers flag is allocatePointers and whose one slot is initialized
// (false when that slot cannot be made); without it the length becomes 0 and the buffer stays.
template <typename S>
bool initializeList(S *list, bool allocatePointers, bool allocateMemory, bool (*initialize)(S *),
                    bool (*setPointers)(S *, bool), bool (*setMaximum)(S *, int32_t),
                    bool (*setLength)(S *, int32_t)) {
  if (allocateMemory) {
    (void)initialize(list);
    (void)setPointers(list, allocatePointers);
    return setMaximum(list, 1);
  }
  (void)setLength(list, 0);
  return true;
}

}  // namespace qex_cdr_type_object_value

#define QEX_CDR_TYPE_OBJECT_INITIALIZE_LIST(FAMILY, LIST, ALLOCATE_POINTERS, ALLOCATE_MEMORY)              \
  qex_cdr_type_object_value::initializeList<FAMILY>((LIST), (ALLOCATE_POINTERS), (ALLOCATE_MEMORY),      \
                                                    &FAMILY##_initialize,                                 \
                                                    &FAMILY##_set_element_pointers_allocation,           \
                                                    &FAMILY##_set_maximum, &FAMILY##_set_length)

// The two short forms of a record's value operations, which pass true for every flag.
#define QEX_CDR_TYPE_OBJECT_SHORT_FORMS(PREFIX, TYPE)                                      \
  bool PREFIX##_initialize(TYPE *value) { return PREFIX##_initialize_ex(value, true, true); } \
  void PREFIX##_finalize(TYPE *value) { PREFIX##_finalize_ex(value, true); }                \
  static_assert(true)
