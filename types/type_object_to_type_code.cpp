// TypeCodes built from TypeObjects.
#include <cstring>

#include "platform/heap.h"
#include "types/type_code.h"
#include "types/type_library.h"
#include "types/type_object_conversion.h"
#include "types/type_object_log.h"

namespace {

QEXCdrTypeCode *const kPrimitiveTypeCodes[14] = {
    &QEX_CDR_NULL_TYPE_CODE,     &QEX_CDR_BOOLEAN_TYPE_CODE,   &QEX_CDR_OCTET_TYPE_CODE, &QEX_CDR_SHORT_TYPE_CODE,
    &QEX_CDR_USHORT_TYPE_CODE,   &QEX_CDR_LONG_TYPE_CODE,      &QEX_CDR_ULONG_TYPE_CODE, &QEX_CDR_LONGLONG_TYPE_CODE,
    &QEX_CDR_ULONGLONG_TYPE_CODE, &QEX_CDR_FLOAT_TYPE_CODE,    &QEX_CDR_DOUBLE_TYPE_CODE, &QEX_CDR_LONGDOUBLE_TYPE_CODE,
    &QEX_CDR_CHAR_TYPE_CODE,     &QEX_CDR_WCHAR_TYPE_CODE};

constexpr uint32_t kDefaultLabel = 0x40000001u;

// One conversion: the records it may still make.
struct Conversion {
  QEXCdrTypeObjectTypeLibrary *library;
  int32_t nodesLeft;
};

void initTypeCode(QEXCdrTypeCode *tc) {
  memset(static_cast<void *>(tc), 0, sizeof(*tc));
  tc->_kind = QEX_CDR_TK_NULL;
  tc->_defaultIndex = -1;
}

using qex_cdr_type_object::copyName;

int convertElement(Conversion *c, QEXCdrTypeCode *typeCode, const QEXCdrTypeObjectTypeId *typeId, int depth);

// A nested type into *slot: the shared constant of a primitive, else a new record attached to the
// parent before it is filled.
int convertNested(Conversion *c, QEXCdrTypeCode **slot, const QEXCdrTypeObjectTypeId *typeId, int depth,
                  const char *failureText, const char *method) {
  if (QEXCdrTypeObjectTypeId_isPrimitive(typeId)) {
    if (!QEXCdrTypeObject_get_primitive_typecode(slot, typeId)) {
      QEX_TO_ERROR(method, &QEX_LOG_GET_FAILURE_s, "Primitive TypeCode");
      return 0;
    }
    return 1;
  }
  if (QEXOsapiHeap_allocateStructure(slot, "QEXCdrTypeCode") == nullptr) {
    QEX_TO_ERROR(method, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(QEXCdrTypeCode)));
    return 0;
  }
  initTypeCode(*slot);
  if (!convertElement(c, *slot, typeId, depth + 1)) {
    // Freed here: a record that failed before its kind was set reads as the null kind, which the
    // parent's destroyer takes for a shared constant.
    QEXCdrTypeCode_destroyTypeCode(*slot);
    *slot = nullptr;
    QEX_TO_ERROR(method, &QEX_LOG_ANY_s, failureText);
    return 0;
  }
  return 1;
}

// The member array of a record, every entry in its initial state.
QEXCdrTypeCodeMember *newMembers(QEXCdrTypeCode *typeCode, int32_t count, const char *method) {
  typeCode->_memberCount = 0;
  if (count <= 0) {
    return nullptr;
  }
  if (QEXOsapiHeap_allocateArray(&typeCode->_members, static_cast<size_t>(count), "QEXCdrTypeCodeMember") == nullptr) {
    QEX_TO_ERROR(method, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, static_cast<int>(count),
                 static_cast<int>(sizeof(QEXCdrTypeCodeMember)));
    return nullptr;
  }
  for (int32_t i = 0; i < count; ++i) {
    QEXCdrTypeCodeMember *m = &typeCode->_members[i];
    memset(static_cast<void *>(m), 0, sizeof(*m));
    m->_bits = QEX_CDR_NOT_BITFIELD;
  }
  typeCode->_memberCount = static_cast<uint32_t>(count);
  return typeCode->_members;
}

int scopedName(Conversion *c, QEXCdrTypeCode *typeCode, const QEXCdrTypeObjectTypeId *typeId, const char *method) {
  char buffer[QEX_CDR_TYPE_OBJECT_QUALIFIED_NAME_SIZE];
  if (QEXCdrTypeObjectTypeLibrary_getFullyQualifiedTypeName(c->library, buffer, sizeof(buffer), typeId) == nullptr) {
    QEX_TO_ERROR(method, &QEX_LOG_GET_FAILURE_s, "TypeCode name");
    return 0;
  }
  typeCode->_name = copyName(buffer, method);
  return typeCode->_name != nullptr;
}

int convertStructure(Conversion *c, QEXCdrTypeCode *typeCode, QEXCdrTypeObjectStructureType *s, int depth,
                     const char *method) {
  const bool value = s->base_type._d != 0;
  if (value) {
    typeCode->_kind = QEX_CDR_TK_VALUE;
    if (!convertNested(c, &typeCode->_typeCode, &s->base_type, depth, "convert base TypeObject library element into TypeCode",
                       method)) {
      return 0;
    }
  } else {
    typeCode->_kind = QEX_CDR_TK_STRUCT;
  }
  const int32_t n = QEXCdrTypeObjectMemberSeq_get_length(&s->member);
  QEXCdrTypeCodeMember *members = newMembers(typeCode, n, method);
  if (n > 0 && members == nullptr) {
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectMember *from = QEXCdrTypeObjectMemberSeq_get_reference(&s->member, i);
    QEXCdrTypeCodeMember *to = &members[i];
    if (from == nullptr || (to->_name = copyName(from->property.name, method)) == nullptr) {
      return 0;
    }
    const uint16_t flag = from->property.flag;
    to->_flags = (flag & QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY) != 0 ? QEX_CDR_TYPE_CODE_KEY_MEMBER
                 : (flag & QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_OPTIONAL) == 0 ? QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER
                                                                          : QEX_CDR_TYPE_CODE_NONKEY_MEMBER;
    to->_visibility = value ? QEX_CDR_PUBLIC_MEMBER : QEX_CDR_PRIVATE_MEMBER;
    to->_isPointer = (flag & QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_SHAREABLE) != 0;
    to->_id = static_cast<int32_t>(from->property.member_id);
    to->_representationCount = 1;
    if (!convertNested(c, &to->_typeCode, &from->property.type_id, depth, "converting member TypeObject into TypeCode",
                       method)) {
      return 0;
    }
  }
  return 1;
}

int convertUnion(Conversion *c, QEXCdrTypeCode *typeCode, QEXCdrTypeObjectUnionType *u, int depth, const char *method) {
  typeCode->_kind = QEX_CDR_TK_UNION;
  const int32_t total = QEXCdrTypeObjectUnionMemberSeq_get_length(&u->member);
  if (total <= 0) {
    QEX_TO_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "union without discriminator");
    return 0;
  }
  QEXCdrTypeObjectUnionMember *discriminator = QEXCdrTypeObjectUnionMemberSeq_get_reference(&u->member, 0);
  if (discriminator == nullptr ||
      !convertNested(c, &typeCode->_typeCode, &discriminator->property.type_id, depth,
                     "Converting discriminator TypeObject into TypeCode ", method)) {
    return 0;
  }
  const int32_t n = total - 1;
  QEXCdrTypeCodeMember *members = newMembers(typeCode, n, method);
  if (n > 0 && members == nullptr) {
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectUnionMember *from = QEXCdrTypeObjectUnionMemberSeq_get_reference(&u->member, i + 1);
    QEXCdrTypeCodeMember *to = &members[i];
    if (from == nullptr || (to->_name = copyName(from->property.name, method)) == nullptr) {
      return 0;
    }
    const int32_t labels = QEXCdrTypeObjectLongSeq_get_length(&from->label);
    to->_labelCount = static_cast<uint32_t>(labels);
    if (labels >= 1) {
      to->_label = *QEXCdrTypeObjectLongSeq_get_reference(&from->label, 0);
    }
    if (labels > 1) {
      if (QEXOsapiHeap_allocateArray(&to->_labels, static_cast<size_t>(labels), "QEXCdrLong") == nullptr) {
        QEX_TO_ERROR(method, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, static_cast<int>(labels),
                     static_cast<int>(sizeof(int32_t)));
        to->_labelCount = 1;  // nothing to free
        return 0;
      }
      for (int32_t j = 0; j < labels; ++j) {
        to->_labels[j] = *QEXCdrTypeObjectLongSeq_get_reference(&from->label, j);
      }
    }
    const uint16_t flag = from->property.flag;
    if (labels == 0 || (flag & QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_UNION_DEFAULT) != 0) {
      typeCode->_defaultIndex = i;
      to->_label = static_cast<int32_t>(kDefaultLabel);
      if (to->_labelCount == 0) {
        to->_labelCount = 1;
      }
    }
    to->_flags = (flag & QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY) != 0 ? QEX_CDR_TYPE_CODE_KEY_MEMBER : 0;
    to->_visibility = QEX_CDR_PRIVATE_MEMBER;
    to->_isPointer = (flag & QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_SHAREABLE) != 0;
    to->_id = static_cast<int32_t>(from->property.member_id);
    to->_representationCount = 1;
    if (!convertNested(c, &to->_typeCode, &from->property.type_id, depth, "converting member TypeObject into TypeCode",
                       method)) {
      return 0;
    }
  }
  return 1;
}

int convertEnumeration(QEXCdrTypeCode *typeCode, QEXCdrTypeObjectEnumerationType *e, const char *method) {
  typeCode->_kind = QEX_CDR_TK_ENUM;
  const int32_t n = QEXCdrTypeObjectEnumeratedConstantSeq_get_length(&e->constant);
  QEXCdrTypeCodeMember *members = newMembers(typeCode, n, method);
  if (n > 0 && members == nullptr) {
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectEnumeratedConstant *from = QEXCdrTypeObjectEnumeratedConstantSeq_get_reference(&e->constant, i);
    if (from == nullptr || (members[i]._name = copyName(from->name, method)) == nullptr) {
      return 0;
    }
    members[i]._ordinal = from->value;
    members[i]._representationCount = 1;
  }
  return 1;
}

int convertElement(Conversion *c, QEXCdrTypeCode *typeCode, const QEXCdrTypeObjectTypeId *typeId, int depth) {
  static const char *const METHOD = "QEXCdrTypeObjectTypeLibrary_convertElementToTypeCode";
  if (depth > QEX_CDR_TYPE_OBJECT_MAX_DEPTH || --c->nodesLeft < 0) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "TypeObject nests too deeply or is too large for a TypeCode");
    return 0;
  }
  QEXCdrTypeObjectTypeLibraryElement *e = QEXCdrTypeObjectTypeLibrary_findElementByTypeId(c->library, typeId);
  if (e == nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "found TypeObject");
    return 0;
  }
  QEXCdrTypeObjectType *type = QEXCdrTypeObjectTypeLibraryElement_get_type(e);
  switch (e->_d) {
    case QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT:
      if (!scopedName(c, typeCode, typeId, METHOD) || !convertEnumeration(typeCode, &e->_u.enumeration_type, METHOD)) {
        return 0;
      }
      break;
    case QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT:
      typeCode->_kind = QEX_CDR_TK_ALIAS;
      if (!scopedName(c, typeCode, typeId, METHOD) ||
          !convertNested(c, &typeCode->_typeCode, &e->_u.alias_type.base_type, depth,
                         "converting alias TypeObject into TypeCode", METHOD)) {
        return 0;
      }
      return 1;
    case QEX_CDR_TYPE_OBJECT_ARRAY_TYPE_ELEMENT: {
      typeCode->_kind = QEX_CDR_TK_ARRAY;
      QEXCdrTypeObjectArrayType *a = &e->_u.array_type;
      const int32_t n = QEXCdrTypeObjectBoundSeq_get_length(&a->bound);
      if (n <= 0) {
        QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "array without bounds");
        return 0;
      }
      if (n == 1) {
        typeCode->_length = *QEXCdrTypeObjectBoundSeq_get_reference(&a->bound, 0);
      } else {
        if (QEXOsapiHeap_allocateArray(&typeCode->_dimensions, static_cast<size_t>(n), "QEXCdrUnsignedLong") == nullptr) {
          QEX_TO_ERROR(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, static_cast<int>(n),
                       static_cast<int>(sizeof(uint32_t)));
          return 0;
        }
        for (int32_t i = 0; i < n; ++i) {
          typeCode->_dimensions[i] = *QEXCdrTypeObjectBoundSeq_get_reference(&a->bound, i);
        }
      }
      typeCode->_dimensionCount = static_cast<uint32_t>(n);
      return convertNested(c, &typeCode->_typeCode, &a->element_type, depth,
                           "converting array element TypeObject into TypeCode", METHOD);
    }
    case QEX_CDR_TYPE_OBJECT_SEQUENCE_TYPE_ELEMENT:
      typeCode->_kind = QEX_CDR_TK_SEQUENCE;
      typeCode->_length = e->_u.sequence_type.bound;
      return convertNested(c, &typeCode->_typeCode, &e->_u.sequence_type.element_type, depth,
                           "converting sequence element TypeObject into TypeCode", METHOD);
    case QEX_CDR_TYPE_OBJECT_STRING_TYPE_ELEMENT: {
      const QEXCdrTypeObjectTypeId narrow = {12, {12}};
      typeCode->_kind = QEXCdrTypeObjectTypeId_equals(&e->_u.string_type.element_type, &narrow) ? QEX_CDR_TK_STRING
                                                                                                : QEX_CDR_TK_WSTRING;
      typeCode->_length = e->_u.string_type.bound;
      return 1;
    }
    case QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT:
      if (!scopedName(c, typeCode, typeId, METHOD) ||
          !convertUnion(c, typeCode, &e->_u.union_type, depth, METHOD)) {
        return 0;
      }
      break;
    case QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT:
      if (!scopedName(c, typeCode, typeId, METHOD) ||
          !convertStructure(c, typeCode, &e->_u.structure_type, depth, METHOD)) {
        return 0;
      }
      break;
    default:
      QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_s, "TypeObject construct not supported in TypeCode");
      return 0;
  }
  QEXCdrTypeObjectType_setTypeCodeExtensibilityFlag(&type->property.flag, typeCode);
  return 1;
}

}  // namespace

int QEXCdrTypeObject_get_primitive_typecode(QEXCdrTypeCode **primitiveTypeCode, const QEXCdrTypeObjectTypeId *typeId) {
  QEX_TO_PRECONDITION("QEXCdrTypeObject_get_primitive_typecode", primitiveTypeCode == ((void *)0), return 0);
  if (typeId == nullptr || !QEXCdrTypeObjectTypeId_isPrimitive(typeId)) {
    return 0;
  }
  *primitiveTypeCode = kPrimitiveTypeCodes[typeId->_d];
  return 1;
}

void QEXCdrTypeObjectType_setTypeCodeExtensibilityFlag(const QEXCdrTypeObjectTypeFlag *self, QEXCdrTypeCode *typeCode) {
  static const char *const METHOD = "QEXCdrTypeObjectType_setTypeCodeExtensibilityFlag";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return);
  QEX_TO_PRECONDITION(METHOD, typeCode == ((void *)0), return);
  if ((*self & QEX_CDR_TYPE_OBJECT_TYPE_FLAG_FINAL) != 0) {
    typeCode->_kind |= QEX_CDR_TYPE_CODE_FINAL;
  } else if ((*self & QEX_CDR_TYPE_OBJECT_TYPE_FLAG_MUTABLE) != 0) {
    typeCode->_kind |= QEX_CDR_TYPE_CODE_MUTABLE;
  }
}

int QEXCdrTypeObjectTypeLibrary_convertElementToTypeCode(QEXCdrTypeObjectTypeLibrary *self, QEXCdrTypeCode *typeCode,
                                                         const QEXCdrTypeObjectTypeId *typeId) {
  QEX_TO_PRECONDITION("QEXCdrTypeObjectTypeLibrary_convertElementToTypeCode",
                      self == ((void *)0) || typeCode == ((void *)0), return 0);
  if (typeId == nullptr) {
    return 0;
  }
  Conversion c = {self, QEX_CDR_TYPE_OBJECT_CONVERSION_MAX_NODES};
  return convertElement(&c, typeCode, typeId, 0);
}

int QEXCdrTypeObject_convertToTypeCode(QEXCdrTypeObject *self, QEXCdrTypeCode **typeCode) {
  static const char *const METHOD = "QEXCdrTypeObject_convertToTypeCode";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0) || typeCode == ((void *)0), return 0);
  *typeCode = nullptr;
  QEXCdrTypeCode *root = nullptr;
  if (QEXOsapiHeap_allocateStructure(&root, "QEXCdrTypeCode") == nullptr) {
    QEX_TO_ERROR(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(QEXCdrTypeCode)));
    return 0;
  }
  initTypeCode(root);
  if (self->library == nullptr ||
      !QEXCdrTypeObjectTypeLibrary_convertElementToTypeCode(self->library, root, &self->the_type)) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "convert TypeObject library element to TypeCode");
    QEXCdrTypeCode_destroyTypeCode(root);
    return 0;
  }
  *typeCode = root;
  return 1;
}
