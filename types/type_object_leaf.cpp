// The leaves of the TypeObject records: scalars, flags, kinds, names, type identifiers, bounds,
// bits and enumerated constants.
#include <cstring>

#include "cdr/type_string.h"
#include "platform/heap.h"
#include "types/type_object_value.h"

namespace {

template <typename T>
bool storeScalar(T *value, T initial) {
  if (value == nullptr) {
    return false;
  }
  *value = initial;
  return true;
}

template <typename T>
bool copyScalar(T *dst, const T *src) {
  if (dst == nullptr || src == nullptr) {
    return false;
  }
  *dst = *src;
  return true;
}

// Makes the sequence hold exactly the given values.
template <typename S, typename T>
bool fillValues(S *values, const T *list, int32_t count, bool (*setMaximum)(S *, int32_t),
                bool (*setLength)(S *, int32_t), T *(*buffer)(S *)) {
  if (!setMaximum(values, count) || !setLength(values, count)) {
    return false;
  }
  T *slots = buffer(values);
  if (slots == nullptr) {
    return false;
  }
  memcpy(static_cast<void *>(slots), list, static_cast<size_t>(count) * sizeof(T));
  return true;
}

}  // namespace

// A scalar record: initialization stores its initial value, a copy the source's value; it holds
// nothing to finalize.
#define QEX_CDR_TYPE_OBJECT_SCALAR(PREFIX, TYPE, INITIAL)                                           \
  bool PREFIX##_initialize_ex(TYPE *value, bool, bool) { return storeScalar<TYPE>(value, (INITIAL)); } \
  void PREFIX##_finalize_ex(TYPE *, bool) {}                                                          \
  bool PREFIX##_copy(TYPE *dst, const TYPE *src) { return copyScalar(dst, src); }                    \
  QEX_CDR_TYPE_OBJECT_SHORT_FORMS(PREFIX, TYPE)

QEX_CDR_TYPE_OBJECT_SCALAR(QEXCdrTypeObjectLong, QEXCdrTypeObjectLong, 0);
QEX_CDR_TYPE_OBJECT_SCALAR(QEXCdrTypeObjectMemberId, QEXCdrTypeObjectMemberId, 0u);
QEX_CDR_TYPE_OBJECT_SCALAR(QEXCdrTypeObjectMemberFlag, QEXCdrTypeObjectMemberFlag, 1);
QEX_CDR_TYPE_OBJECT_SCALAR(QEXCdrTypeObjectTypeFlag, QEXCdrTypeObjectTypeFlag, 1);
QEX_CDR_TYPE_OBJECT_SCALAR(QEXCdrTypeObjectTypeKind, QEXCdrTypeObjectTypeKind, 0);
QEX_CDR_TYPE_OBJECT_SCALAR(QEXCdrTypeObjectTypeLibraryElementKind, QEXCdrTypeObjectTypeLibraryElementKind,
                           QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT);
QEX_CDR_TYPE_OBJECT_SCALAR(QEXCdrTypeObjectPrimitiveTypeId, QEXCdrTypeObjectPrimitiveTypeId, 0);
QEX_CDR_TYPE_OBJECT_SCALAR(QEXCdrTypeObjectBound, QEXCdrTypeObjectBound, 0u);

bool QEXCdrTypeObjectMemberFlag_getValues(QEXCdrTypeObjectMemberFlagSeq *values) {
  static const QEXCdrTypeObjectMemberFlag list[] = {1, 2, 4, 8};
  return fillValues(values, list, 4, &QEXCdrTypeObjectMemberFlagSeq_set_maximum,
                    &QEXCdrTypeObjectMemberFlagSeq_set_length, &QEXCdrTypeObjectMemberFlagSeq_get_contiguous_buffer);
}

bool QEXCdrTypeObjectTypeFlag_getValues(QEXCdrTypeObjectTypeFlagSeq *values) {
  static const QEXCdrTypeObjectTypeFlag list[] = {1, 2, 4};
  return fillValues(values, list, 3, &QEXCdrTypeObjectTypeFlagSeq_set_maximum,
                    &QEXCdrTypeObjectTypeFlagSeq_set_length, &QEXCdrTypeObjectTypeFlagSeq_get_contiguous_buffer);
}

bool QEXCdrTypeObjectTypeLibraryElementKind_getValues(QEXCdrTypeObjectTypeLibraryElementKindSeq *values) {
  return fillValues(values, qex_cdr_type_object_value::kElementKinds, 11,
                    &QEXCdrTypeObjectTypeLibraryElementKindSeq_set_maximum,
                    &QEXCdrTypeObjectTypeLibraryElementKindSeq_set_length,
                    &QEXCdrTypeObjectTypeLibraryElementKindSeq_get_contiguous_buffer);
}

// Names. A finalized name no longer points at its freed buffer, so a second finalize or a later
// reset finds no buffer.

bool QEXCdrTypeObjectObjectName_initialize_ex(QEXCdrTypeObjectObjectName *value, bool, bool allocateMemory) {
  if (allocateMemory) {
    *value = QEXCdrType_allocateString(QEX_CDR_TYPE_OBJECT_NAME_MAX_LENGTH);
    return *value != nullptr;
  }
  if (*value != nullptr) {
    (*value)[0] = '\0';
  }
  return true;
}

void QEXCdrTypeObjectObjectName_finalize_ex(QEXCdrTypeObjectObjectName *value, bool) {
  QEXOsapiHeap_freeString(*value);
  *value = nullptr;
}

bool QEXCdrTypeObjectObjectName_copy(QEXCdrTypeObjectObjectName *dst, const QEXCdrTypeObjectObjectName *src) {
  if (dst == nullptr || src == nullptr || *src == nullptr) {
    return false;
  }
  size_t length = strnlen(*src, QEX_CDR_TYPE_OBJECT_NAME_MAX_LENGTH + 1);
  if (length > QEX_CDR_TYPE_OBJECT_NAME_MAX_LENGTH || *dst == nullptr) {
    return false;
  }
  memmove(*dst, *src, length + 1);  // a value copied onto itself shares the buffer
  return true;
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectObjectName, QEXCdrTypeObjectObjectName);

// Type identifiers: the case labels are 0 to 13 (the primitive kinds).

namespace {
bool isPrimitiveKind(QEXCdrTypeObjectTypeKind kind) { return kind >= 0 && kind <= 13; }
}  // namespace

QEXCdrTypeObjectTypeKind QEXCdrTypeObjectTypeId_getDefaultDiscriminator() {
  uint32_t value = 0;
  while (isPrimitiveKind(static_cast<QEXCdrTypeObjectTypeKind>(value))) {
    ++value;
  }
  return static_cast<QEXCdrTypeObjectTypeKind>(value);
}

bool QEXCdrTypeObjectTypeId_initialize_ex(QEXCdrTypeObjectTypeId *value, bool allocatePointers, bool allocateMemory) {
  value->_d = QEXCdrTypeObjectTypeId_getDefaultDiscriminator();
  if (!QEXCdrTypeObjectPrimitiveTypeId_initialize_ex(&value->_u.primitive_type_id, allocatePointers,
                                                     allocateMemory)) {
    return false;
  }
  value->_u.constructed_type_id = 0;
  return true;
}

void QEXCdrTypeObjectTypeId_finalize_ex(QEXCdrTypeObjectTypeId *value, bool deletePointers) {
  QEXCdrTypeObjectTypeKind_finalize_ex(&value->_d, deletePointers);
  if (isPrimitiveKind(value->_d)) {
    QEXCdrTypeObjectPrimitiveTypeId_finalize_ex(&value->_u.primitive_type_id, deletePointers);
  }
}

bool QEXCdrTypeObjectTypeId_copy(QEXCdrTypeObjectTypeId *dst, const QEXCdrTypeObjectTypeId *src) {
  if (dst == nullptr || src == nullptr || !QEXCdrTypeObjectTypeKind_copy(&dst->_d, &src->_d)) {
    return false;
  }
  if (isPrimitiveKind(src->_d)) {
    return QEXCdrTypeObjectPrimitiveTypeId_copy(&dst->_u.primitive_type_id, &src->_u.primitive_type_id);
  }
  dst->_u.constructed_type_id = src->_u.constructed_type_id;
  return true;
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectTypeId, QEXCdrTypeObjectTypeId);

// Bits and enumerated constants: a number and a name.

namespace {

template <typename T, int32_t T::*Number>
bool initializeNamedNumber(T *value, bool allocatePointers, bool allocateMemory) {
  if (value == nullptr) {
    return false;
  }
  value->*Number = 0;
  return QEXCdrTypeObjectObjectName_initialize_ex(&value->name, allocatePointers, allocateMemory);
}

template <typename T, int32_t T::*Number>
bool copyNamedNumber(T *dst, const T *src) {
  if (dst == nullptr || src == nullptr) {
    return false;
  }
  dst->*Number = src->*Number;
  return QEXCdrTypeObjectObjectName_copy(&dst->name, &src->name);
}

}  // namespace

#define QEX_CDR_TYPE_OBJECT_NAMED_NUMBER(PREFIX, TYPE, NUMBER)                               \
  bool PREFIX##_initialize_ex(TYPE *value, bool allocatePointers, bool allocateMemory) {     \
    return initializeNamedNumber<TYPE, &TYPE::NUMBER>(value, allocatePointers, allocateMemory); \
  }                                                                                          \
  void PREFIX##_finalize_ex(TYPE *value, bool deletePointers) {                              \
    QEXCdrTypeObjectObjectName_finalize_ex(&value->name, deletePointers);                    \
  }                                                                                          \
  bool PREFIX##_copy(TYPE *dst, const TYPE *src) { return copyNamedNumber<TYPE, &TYPE::NUMBER>(dst, src); } \
  QEX_CDR_TYPE_OBJECT_SHORT_FORMS(PREFIX, TYPE)

QEX_CDR_TYPE_OBJECT_NAMED_NUMBER(QEXCdrTypeObjectBit, QEXCdrTypeObjectBit, index);
QEX_CDR_TYPE_OBJECT_NAMED_NUMBER(QEXCdrTypeObjectEnumeratedConstant, QEXCdrTypeObjectEnumeratedConstant, value);
