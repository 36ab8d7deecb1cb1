// The member and type headers and the type descriptions built on them: alias, bit-set, enumeration,
// collection (array, sequence, string, map), structure and union types.
#include "types/type_object_value.h"

// Member and type headers.

bool QEXCdrTypeObjectMemberProperty_initialize_ex(QEXCdrTypeObjectMemberProperty *value, bool allocatePointers,
                                                 bool allocateMemory) {
  return QEXCdrTypeObjectMemberFlag_initialize_ex(&value->flag, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectMemberId_initialize_ex(&value->member_id, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectTypeId_initialize_ex(&value->type_id, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectObjectName_initialize_ex(&value->name, allocatePointers, allocateMemory);
}

void QEXCdrTypeObjectMemberProperty_finalize_ex(QEXCdrTypeObjectMemberProperty *value, bool deletePointers) {
  QEXCdrTypeObjectMemberFlag_finalize_ex(&value->flag, deletePointers);
  QEXCdrTypeObjectMemberId_finalize_ex(&value->member_id, deletePointers);
  QEXCdrTypeObjectTypeId_finalize_ex(&value->type_id, deletePointers);
  QEXCdrTypeObjectObjectName_finalize_ex(&value->name, deletePointers);
}

bool QEXCdrTypeObjectMemberProperty_copy(QEXCdrTypeObjectMemberProperty *dst,
                                        const QEXCdrTypeObjectMemberProperty *src) {
  return QEXCdrTypeObjectMemberFlag_copy(&dst->flag, &src->flag) &&
         QEXCdrTypeObjectMemberId_copy(&dst->member_id, &src->member_id) &&
         QEXCdrTypeObjectTypeId_copy(&dst->type_id, &src->type_id) &&
         QEXCdrTypeObjectObjectName_copy(&dst->name, &src->name);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectMemberProperty, QEXCdrTypeObjectMemberProperty);

bool QEXCdrTypeObjectTypeProperty_initialize_ex(QEXCdrTypeObjectTypeProperty *value, bool allocatePointers,
                                               bool allocateMemory) {
  return QEXCdrTypeObjectTypeFlag_initialize_ex(&value->flag, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectTypeId_initialize_ex(&value->type_id, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectObjectName_initialize_ex(&value->name, allocatePointers, allocateMemory);
}

void QEXCdrTypeObjectTypeProperty_finalize_ex(QEXCdrTypeObjectTypeProperty *value, bool deletePointers) {
  QEXCdrTypeObjectTypeFlag_finalize_ex(&value->flag, deletePointers);
  QEXCdrTypeObjectTypeId_finalize_ex(&value->type_id, deletePointers);
  QEXCdrTypeObjectObjectName_finalize_ex(&value->name, deletePointers);
}

bool QEXCdrTypeObjectTypeProperty_copy(QEXCdrTypeObjectTypeProperty *dst, const QEXCdrTypeObjectTypeProperty *src) {
  return QEXCdrTypeObjectTypeFlag_copy(&dst->flag, &src->flag) &&
         QEXCdrTypeObjectTypeId_copy(&dst->type_id, &src->type_id) &&
         QEXCdrTypeObjectObjectName_copy(&dst->name, &src->name);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectTypeProperty, QEXCdrTypeObjectTypeProperty);

// A header: a property and the annotations applied.
#define QEX_CDR_TYPE_OBJECT_HEADER(PREFIX, TYPE, PROPERTY)                                                   \
  bool PREFIX##_initialize_ex(TYPE *value, bool allocatePointers, bool allocateMemory) {                     \
    return PROPERTY##_initialize_ex(&value->property, allocatePointers, allocateMemory) &&                   \
           QEX_CDR_TYPE_OBJECT_INITIALIZE_LIST(QEXCdrTypeObjectAnnotationUsageSeq, &value->annotation,       \
                                               allocatePointers, allocateMemory);                            \
  }                                                                                                          \
  void PREFIX##_finalize_ex(TYPE *value, bool deletePointers) {                                              \
    PROPERTY##_finalize_ex(&value->property, deletePointers);                                                \
    (void)QEXCdrTypeObjectAnnotationUsageSeq_finalize(&value->annotation);                                   \
  }                                                                                                          \
  bool PREFIX##_copy(TYPE *dst, const TYPE *src) {                                                           \
    return PROPERTY##_copy(&dst->property, &src->property) &&                                                \
           QEXCdrTypeObjectAnnotationUsageSeq_copy_no_alloc(&dst->annotation, &src->annotation);             \
  }                                                                                                          \
  QEX_CDR_TYPE_OBJECT_SHORT_FORMS(PREFIX, TYPE)

QEX_CDR_TYPE_OBJECT_HEADER(QEXCdrTypeObjectMember, QEXCdrTypeObjectMember, QEXCdrTypeObjectMemberProperty);
QEX_CDR_TYPE_OBJECT_HEADER(QEXCdrTypeObjectType, QEXCdrTypeObjectType, QEXCdrTypeObjectTypeProperty);

// A record made of a base part and one list member.
#define QEX_CDR_TYPE_OBJECT_BASE_AND_LIST(PREFIX, TYPE, BASE, LIST_FAMILY, LIST)                            \
  bool PREFIX##_initialize_ex(TYPE *value, bool allocatePointers, bool allocateMemory) {                     \
    return BASE##_initialize_ex(value, allocatePointers, allocateMemory) &&                                  \
           QEX_CDR_TYPE_OBJECT_INITIALIZE_LIST(LIST_FAMILY, &value->LIST, allocatePointers, allocateMemory); \
  }                                                                                                          \
  void PREFIX##_finalize_ex(TYPE *value, bool deletePointers) {                                              \
    BASE##_finalize_ex(value, deletePointers);                                                               \
    (void)LIST_FAMILY##_finalize(&value->LIST);                                                              \
  }                                                                                                          \
  bool PREFIX##_copy(TYPE *dst, const TYPE *src) {                                                           \
    return BASE##_copy(dst, src) && LIST_FAMILY##_copy_no_alloc(&dst->LIST, &src->LIST);                     \
  }                                                                                                          \
  QEX_CDR_TYPE_OBJECT_SHORT_FORMS(PREFIX, TYPE)

QEX_CDR_TYPE_OBJECT_BASE_AND_LIST(QEXCdrTypeObjectUnionMember, QEXCdrTypeObjectUnionMember, QEXCdrTypeObjectMember,
                                  QEXCdrTypeObjectLongSeq, label);
QEX_CDR_TYPE_OBJECT_BASE_AND_LIST(QEXCdrTypeObjectUnionType, QEXCdrTypeObjectUnionType, QEXCdrTypeObjectType,
                                  QEXCdrTypeObjectUnionMemberSeq, member);
QEX_CDR_TYPE_OBJECT_BASE_AND_LIST(QEXCdrTypeObjectArrayType, QEXCdrTypeObjectArrayType,
                                  QEXCdrTypeObjectCollectionType, QEXCdrTypeObjectBoundSeq, bound);

// A record made of a base part, one scalar or identifier member and one list member.
#define QEX_CDR_TYPE_OBJECT_BASE_FIELD_AND_LIST(PREFIX, TYPE, BASE, FIELD_PREFIX, FIELD, LIST_FAMILY, LIST)  \
  bool PREFIX##_initialize_ex(TYPE *value, bool allocatePointers, bool allocateMemory) {                     \
    return BASE##_initialize_ex(value, allocatePointers, allocateMemory) &&                                  \
           FIELD_PREFIX##_initialize_ex(&value->FIELD, allocatePointers, allocateMemory) &&                  \
           QEX_CDR_TYPE_OBJECT_INITIALIZE_LIST(LIST_FAMILY, &value->LIST, allocatePointers, allocateMemory); \
  }                                                                                                          \
  void PREFIX##_finalize_ex(TYPE *value, bool deletePointers) {                                              \
    BASE##_finalize_ex(value, deletePointers);                                                               \
    FIELD_PREFIX##_finalize_ex(&value->FIELD, deletePointers);                                               \
    (void)LIST_FAMILY##_finalize(&value->LIST);                                                              \
  }                                                                                                          \
  bool PREFIX##_copy(TYPE *dst, const TYPE *src) {                                                           \
    return BASE##_copy(dst, src) && FIELD_PREFIX##_copy(&dst->FIELD, &src->FIELD) &&                         \
           LIST_FAMILY##_copy_no_alloc(&dst->LIST, &src->LIST);                                              \
  }                                                                                                          \
  QEX_CDR_TYPE_OBJECT_SHORT_FORMS(PREFIX, TYPE)

QEX_CDR_TYPE_OBJECT_BASE_FIELD_AND_LIST(QEXCdrTypeObjectBitSetType, QEXCdrTypeObjectBitSetType, QEXCdrTypeObjectType,
                                        QEXCdrTypeObjectBound, bit_bound, QEXCdrTypeObjectBitSeq, bit);
QEX_CDR_TYPE_OBJECT_BASE_FIELD_AND_LIST(QEXCdrTypeObjectEnumerationType, QEXCdrTypeObjectEnumerationType,
                                        QEXCdrTypeObjectType, QEXCdrTypeObjectBound, bit_bound,
                                        QEXCdrTypeObjectEnumeratedConstantSeq, constant);
QEX_CDR_TYPE_OBJECT_BASE_FIELD_AND_LIST(QEXCdrTypeObjectStructureType, QEXCdrTypeObjectStructureType,
                                        QEXCdrTypeObjectType, QEXCdrTypeObjectTypeId, base_type,
                                        QEXCdrTypeObjectMemberSeq, member);

// A record made of a base part and one scalar or identifier member.
#define QEX_CDR_TYPE_OBJECT_BASE_AND_FIELD(PREFIX, TYPE, BASE, FIELD_PREFIX, FIELD)                          \
  bool PREFIX##_initialize_ex(TYPE *value, bool allocatePointers, bool allocateMemory) {                     \
    return BASE##_initialize_ex(value, allocatePointers, allocateMemory) &&                                  \
           FIELD_PREFIX##_initialize_ex(&value->FIELD, allocatePointers, allocateMemory);                    \
  }                                                                                                          \
  void PREFIX##_finalize_ex(TYPE *value, bool deletePointers) {                                              \
    BASE##_finalize_ex(value, deletePointers);                                                               \
    FIELD_PREFIX##_finalize_ex(&value->FIELD, deletePointers);                                               \
  }                                                                                                          \
  bool PREFIX##_copy(TYPE *dst, const TYPE *src) {                                                           \
    return BASE##_copy(dst, src) && FIELD_PREFIX##_copy(&dst->FIELD, &src->FIELD);                           \
  }                                                                                                          \
  QEX_CDR_TYPE_OBJECT_SHORT_FORMS(PREFIX, TYPE)

QEX_CDR_TYPE_OBJECT_BASE_AND_FIELD(QEXCdrTypeObjectAliasType, QEXCdrTypeObjectAliasType, QEXCdrTypeObjectType,
                                   QEXCdrTypeObjectTypeId, base_type);
QEX_CDR_TYPE_OBJECT_BASE_AND_FIELD(QEXCdrTypeObjectSequenceType, QEXCdrTypeObjectSequenceType,
                                   QEXCdrTypeObjectCollectionType, QEXCdrTypeObjectBound, bound);
QEX_CDR_TYPE_OBJECT_BASE_AND_FIELD(QEXCdrTypeObjectStringType, QEXCdrTypeObjectStringType,
                                   QEXCdrTypeObjectCollectionType, QEXCdrTypeObjectBound, bound);

// The collection part: the header, the element type and whether elements are shared.

bool QEXCdrTypeObjectCollectionType_initialize_ex(QEXCdrTypeObjectCollectionType *value, bool allocatePointers,
                                                 bool allocateMemory) {
  if (!QEXCdrTypeObjectType_initialize_ex(value, allocatePointers, allocateMemory) ||
      !QEXCdrTypeObjectTypeId_initialize_ex(&value->element_type, allocatePointers, allocateMemory)) {
    return false;
  }
  value->element_shared = false;
  return true;
}

void QEXCdrTypeObjectCollectionType_finalize_ex(QEXCdrTypeObjectCollectionType *value, bool deletePointers) {
  QEXCdrTypeObjectType_finalize_ex(value, deletePointers);
  QEXCdrTypeObjectTypeId_finalize_ex(&value->element_type, deletePointers);
}

bool QEXCdrTypeObjectCollectionType_copy(QEXCdrTypeObjectCollectionType *dst,
                                        const QEXCdrTypeObjectCollectionType *src) {
  if (!QEXCdrTypeObjectType_copy(dst, src) || !QEXCdrTypeObjectTypeId_copy(&dst->element_type, &src->element_type)) {
    return false;
  }
  dst->element_shared = src->element_shared;
  return true;
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectCollectionType, QEXCdrTypeObjectCollectionType);

bool QEXCdrTypeObjectMapType_initialize_ex(QEXCdrTypeObjectMapType *value, bool allocatePointers,
                                          bool allocateMemory) {
  return QEXCdrTypeObjectCollectionType_initialize_ex(value, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectTypeId_initialize_ex(&value->key_element_type, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectBound_initialize_ex(&value->bound, allocatePointers, allocateMemory);
}

void QEXCdrTypeObjectMapType_finalize_ex(QEXCdrTypeObjectMapType *value, bool deletePointers) {
  QEXCdrTypeObjectCollectionType_finalize_ex(value, deletePointers);
  QEXCdrTypeObjectTypeId_finalize_ex(&value->key_element_type, deletePointers);
  QEXCdrTypeObjectBound_finalize_ex(&value->bound, deletePointers);
}

bool QEXCdrTypeObjectMapType_copy(QEXCdrTypeObjectMapType *dst, const QEXCdrTypeObjectMapType *src) {
  return QEXCdrTypeObjectCollectionType_copy(dst, src) &&
         QEXCdrTypeObjectTypeId_copy(&dst->key_element_type, &src->key_element_type) &&
         QEXCdrTypeObjectBound_copy(&dst->bound, &src->bound);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectMapType, QEXCdrTypeObjectMapType);
