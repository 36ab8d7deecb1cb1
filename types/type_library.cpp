// Type identifiers, library lookups, alias resolution and scoped names.
#include "types/type_library.h"

#include <cstring>

#include "types/type_object_log.h"

namespace {

constexpr const char *kNameTooLong = "TypeCode name is too long";

#define QEX_TO_PRIMITIVE(KIND, NAME) \
  {{QEX_CDR_TYPE_OBJECT_TYPE_FLAG_FINAL, {KIND, {KIND}}, const_cast<char *>(NAME)}, {}}

QEXCdrTypeObjectType g_primitiveTypes[14] = {
    QEX_TO_PRIMITIVE(0, "Null"),     QEX_TO_PRIMITIVE(1, "Boolean"), QEX_TO_PRIMITIVE(2, "Byte"),
    QEX_TO_PRIMITIVE(3, "Int16"),    QEX_TO_PRIMITIVE(4, "UInt16"),  QEX_TO_PRIMITIVE(5, "Int32"),
    QEX_TO_PRIMITIVE(6, "UInt32"),   QEX_TO_PRIMITIVE(7, "Int64"),   QEX_TO_PRIMITIVE(8, "UInt64"),
    QEX_TO_PRIMITIVE(9, "Float32"),  QEX_TO_PRIMITIVE(10, "Float64"), QEX_TO_PRIMITIVE(11, "Float128"),
    QEX_TO_PRIMITIVE(12, "Char"),    QEX_TO_PRIMITIVE(13, "Char32")};

bool hasTypeRecord(QEXCdrTypeObjectTypeLibraryElementKind kind) {
  return kind >= QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT && kind <= QEX_CDR_TYPE_OBJECT_ANNOTATION_TYPE_ELEMENT;
}

QEXCdrTypeObjectType *typeOf(QEXCdrTypeObjectTypeLibraryElement *e) {
  return hasTypeRecord(e->_d) ? reinterpret_cast<QEXCdrTypeObjectType *>(&e->_u) : nullptr;
}

QEXCdrTypeObjectTypeLibraryElement *findById(QEXCdrTypeObjectTypeLibrary *library,
                                             const QEXCdrTypeObjectTypeId *typeId, int depth) {
  if (library == nullptr || depth > QEX_CDR_TYPE_OBJECT_MAX_DEPTH) {
    return nullptr;
  }
  const int32_t n = QEXCdrTypeObjectTypeLibraryElementSeq_get_length(&library->element);
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectTypeLibraryElement *e = QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&library->element, i);
    if (e == nullptr) {
      continue;
    }
    if (e->_d == QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT) {
      QEXCdrTypeObjectTypeLibraryElement *hit = findById(e->_u.mod.library, typeId, depth + 1);
      if (hit != nullptr) {
        return hit;
      }
      continue;
    }
    QEXCdrTypeObjectType *type = typeOf(e);
    if (type != nullptr && QEXCdrTypeObjectTypeId_equals(&type->property.type_id, typeId)) {
      return e;
    }
  }
  return nullptr;
}

// Writes text at position pos of a buffer of size bytes when it fits with its terminator.
bool place(char *buffer, int32_t size, int32_t pos, const char *text, const char *suffix) {
  const size_t need = strlen(text) + strlen(suffix) + 1;
  if (pos < 0 || static_cast<size_t>(size - pos) < need) {
    return false;
  }
  strcpy(buffer + pos, text);
  strcat(buffer + pos, suffix);
  return true;
}

// 1 found, 0 not found, -1 refused (logged).
int fullyQualified(QEXCdrTypeObjectTypeLibrary *library, char *buffer, int32_t size, int32_t pos,
                   const QEXCdrTypeObjectTypeId *typeId, int depth) {
  static const char *const METHOD = "QEXCdrTypeObjectTypeLibrary_getFullyQualifiedTypeName";
  if (library == nullptr || depth > QEX_CDR_TYPE_OBJECT_MAX_DEPTH) {
    return 0;
  }
  const int32_t n = QEXCdrTypeObjectTypeLibraryElementSeq_get_length(&library->element);
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectTypeLibraryElement *e = QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&library->element, i);
    if (e == nullptr) {
      continue;
    }
    if (e->_d == QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT) {
      const char *name = e->_u.mod.name != nullptr ? e->_u.mod.name : "";
      if (!place(buffer, size, pos, name, "::")) {
        QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, kNameTooLong);
        return -1;
      }
      const int r = fullyQualified(e->_u.mod.library, buffer, size, pos + static_cast<int32_t>(strlen(name)) + 2,
                                   typeId, depth + 1);
      if (r != 0) {
        return r;
      }
      buffer[pos] = '\0';
      continue;
    }
    QEXCdrTypeObjectType *type = typeOf(e);
    if (type != nullptr && QEXCdrTypeObjectTypeId_equals(&type->property.type_id, typeId)) {
      if (!place(buffer, size, pos, type->property.name != nullptr ? type->property.name : "", "")) {
        QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, kNameTooLong);
        return -1;
      }
      return 1;
    }
  }
  return 0;
}

int findQualified(QEXCdrTypeObjectTypeLibrary *library, const QEXCdrTypeObjectTypeId *typeId, int *nameTooLong,
                  char *buffer, int32_t room, int depth) {
  if (library == nullptr || depth > QEX_CDR_TYPE_OBJECT_MAX_DEPTH) {
    return 0;
  }
  const int32_t n = QEXCdrTypeObjectTypeLibraryElementSeq_get_length(&library->element);
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectTypeLibraryElement *e = QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&library->element, i);
    if (e == nullptr) {
      return 0;
    }
    if (e->_d == QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT) {
      const char *name = e->_u.mod.name != nullptr ? e->_u.mod.name : "";
      const int32_t added = static_cast<int32_t>(strlen(name)) + 2;
      if (added > room) {
        if (nameTooLong != nullptr) {
          *nameTooLong = 1;
        }
        return 0;
      }
      const size_t before = strlen(buffer);
      strcat(buffer, name);
      strcat(buffer, "::");
      int tooLong = 0;
      if (findQualified(e->_u.mod.library, typeId, &tooLong, buffer, room - added, depth + 1)) {
        return 1;
      }
      if (tooLong) {
        if (nameTooLong != nullptr) {
          *nameTooLong = 1;
        }
        return 0;
      }
      buffer[before] = '\0';
      continue;
    }
    QEXCdrTypeObjectType *type = typeOf(e);
    if (type == nullptr) {
      return 0;
    }
    if (QEXCdrTypeObjectTypeId_equals(&type->property.type_id, typeId)) {
      const char *name = type->property.name != nullptr ? type->property.name : "";
      if (static_cast<int32_t>(strlen(name)) > room) {
        if (nameTooLong != nullptr) {
          *nameTooLong = 1;
        }
        return 0;
      }
      strcat(buffer, name);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int QEXCdrTypeObjectTypeId_isPrimitive(const QEXCdrTypeObjectTypeId *self) { return self->_d >= 0 && self->_d <= 13; }

int QEXCdrTypeObjectTypeId_equals(const QEXCdrTypeObjectTypeId *self, const QEXCdrTypeObjectTypeId *other) {
  if (self->_d != other->_d) {
    return 0;
  }
  if (QEXCdrTypeObjectTypeId_isPrimitive(self)) {
    return self->_u.primitive_type_id == other->_u.primitive_type_id;
  }
  return self->_u.constructed_type_id == other->_u.constructed_type_id;
}

QEXCdrTypeObjectType *QEXCdrTypeObjectType_getPrimitiveType(QEXCdrTypeObjectTypeKind kind) {
  return kind >= 0 && kind <= 13 ? &g_primitiveTypes[kind] : nullptr;
}

QEXCdrTypeObjectType *QEXCdrTypeObjectTypeLibraryElement_get_type(QEXCdrTypeObjectTypeLibraryElement *self) {
  QEX_TO_PRECONDITION("QEXCdrTypeObjectTypeLibraryElement_get_type", self == ((void *)0), return nullptr);
  return typeOf(self);
}

QEXCdrTypeObjectTypeLibraryElement *QEXCdrTypeObjectTypeLibrary_findElementByTypeId(
    QEXCdrTypeObjectTypeLibrary *self, const QEXCdrTypeObjectTypeId *typeId) {
  if (self == nullptr || typeId == nullptr) {
    return nullptr;
  }
  return findById(self, typeId, 0);
}

QEXCdrTypeObjectTypeLibraryElement *QEXCdrTypeObjectTypeLibrary_findElementByName(QEXCdrTypeObjectTypeLibrary *self,
                                                                                 const char *name) {
  if (self == nullptr || name == nullptr) {
    return nullptr;
  }
  const int32_t n = QEXCdrTypeObjectTypeLibraryElementSeq_get_length(&self->element);
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectTypeLibraryElement *e = QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&self->element, i);
    if (e == nullptr || e->_d == QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT) {
      continue;
    }
    QEXCdrTypeObjectType *type = typeOf(e);
    if (type != nullptr && type->property.name != nullptr && strcmp(type->property.name, name) == 0) {
      return e;
    }
  }
  return nullptr;
}

// An alias chain longer than the depth cap (a cycle among them) is refused like a missing type.
int QEXCdrTypeObject_find_type_resolving_alias(QEXCdrTypeObject *self, const QEXCdrTypeObjectTypeId *typeId,
                                               QEXCdrTypeObjectTypeId *resolvedTypeId,
                                               QEXCdrTypeObjectTypeLibraryElement **element) {
  static const char *const METHOD = "QEXCdrTypeObject_find_type_resolving_alias";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0) || typeId == ((void *)0) || resolvedTypeId == ((void *)0),
                      return 0);
  QEXCdrTypeObjectTypeId current = *typeId;
  for (int step = 0; step <= QEX_CDR_TYPE_OBJECT_MAX_DEPTH; ++step) {
    if (QEXCdrTypeObjectTypeId_isPrimitive(&current)) {
      *resolvedTypeId = current;
      if (element != nullptr) {
        *element = nullptr;
      }
      return 1;
    }
    QEXCdrTypeObjectTypeLibraryElement *e = QEXCdrTypeObjectTypeLibrary_findElementByTypeId(self->library, &current);
    if (e == nullptr) {
      QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "type ID does not exist");
      return 0;
    }
    if (e->_d != QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT) {
      *resolvedTypeId = current;
      if (element != nullptr) {
        *element = e;
      }
      return 1;
    }
    current = e->_u.alias_type.base_type;
  }
  QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "alias chain too long or cyclic");
  return 0;
}

char *QEXCdrTypeObjectTypeLibrary_getFullyQualifiedTypeName(QEXCdrTypeObjectTypeLibrary *self, char *buffer,
                                                            int32_t bufferSize,
                                                            const QEXCdrTypeObjectTypeId *typeId) {
  if (self == nullptr || buffer == nullptr || bufferSize <= 0 || typeId == nullptr) {
    return nullptr;
  }
  buffer[0] = '\0';
  return fullyQualified(self, buffer, bufferSize, 0, typeId, 0) == 1 ? buffer : nullptr;
}

int QEXCdrTypeObject_findQualifiedTypeName(QEXCdrTypeObjectTypeLibrary *library,
                                           const QEXCdrTypeObjectTypeId *typeId, int *nameTooLong, char *buffer,
                                           int32_t room) {
  if (library == nullptr || typeId == nullptr || buffer == nullptr || room < 0) {
    return 0;
  }
  return findQualified(library, typeId, nameTooLong, buffer, room, 0);
}

int QEXCdrTypeObject_getQualifiedTypeName(QEXCdrTypeObject *self, char *buffer, int32_t room) {
  if (self == nullptr) {
    return 0;
  }
  return QEXCdrTypeObject_findQualifiedTypeName(self->library, &self->the_type, nullptr, buffer, room);
}

int QEXCdrTypeObjectTypeLibraryElement_isMutable(QEXCdrTypeObjectTypeLibraryElement *self) {
  static const char *const METHOD = "QEXCdrTypeObjectTypeLibraryElement_get_type";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return 0);
  switch (self->_d) {
    case QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT:
    case QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT:
    case QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT:
    case QEX_CDR_TYPE_OBJECT_ANNOTATION_TYPE_ELEMENT:
      return (typeOf(self)->property.flag & QEX_CDR_TYPE_OBJECT_TYPE_FLAG_MUTABLE) != 0;
    case QEX_CDR_TYPE_OBJECT_SEQUENCE_TYPE_ELEMENT:
    case QEX_CDR_TYPE_OBJECT_STRING_TYPE_ELEMENT:
    case QEX_CDR_TYPE_OBJECT_MAP_TYPE_ELEMENT:
      return 1;
    case QEX_CDR_TYPE_OBJECT_BITSET_TYPE_ELEMENT:
    case QEX_CDR_TYPE_OBJECT_ARRAY_TYPE_ELEMENT:
      return 0;
    default:
      break;
  }
  QEX_TO_PRECONDITION(METHOD, self->_d == QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT, return 0);
  QEX_TO_PRECONDITION(METHOD, self->_d == QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT, return 0);
  return 0;
}
