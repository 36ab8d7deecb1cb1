// The top of the TypeObject records: library elements, libraries, modules and the TypeObject.
#include <cstring>

#include "platform/heap.h"
#include "types/type_object_value.h"

namespace {

constexpr const char *kLibraryTypeName = "QEXCdrTypeObjectTypeLibrary";

using qex_cdr_type_object_value::kElementKinds;

// The value operations of one arm, over the arm's storage (every arm starts the element's storage).
struct ArmOperations {
  bool (*initialize)(void *arm, bool allocatePointers, bool allocateMemory);
  void (*finalize)(void *arm, bool deletePointers);
  bool (*copy)(void *dst, const void *src);
};

template <typename T, bool (*Initialize)(T *, bool, bool), void (*Finalize)(T *, bool), bool (*Copy)(T *, const T *)>
constexpr ArmOperations armOperations() {
  return {[](void *arm, bool p, bool m) { return Initialize(static_cast<T *>(arm), p, m); },
          [](void *arm, bool d) { Finalize(static_cast<T *>(arm), d); },
          [](void *dst, const void *src) { return Copy(static_cast<T *>(dst), static_cast<const T *>(src)); }};
}

#define QEX_CDR_TYPE_OBJECT_ARM(T) armOperations<T, &T##_initialize_ex, &T##_finalize_ex, &T##_copy>()

// Indexed by kind - 14.
const ArmOperations kArms[] = {
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectEnumerationType),  // 14
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectBitSetType),       // 15
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectAliasType),        // 16
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectArrayType),        // 17
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectSequenceType),     // 18
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectStringType),       // 19
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectMapType),          // 20
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectUnionType),        // 21
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectStructureType),    // 22
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectAnnotationType),   // 23
    QEX_CDR_TYPE_OBJECT_ARM(QEXCdrTypeObjectModule),           // 24
};

const ArmOperations *armOf(QEXCdrTypeObjectTypeLibraryElementKind kind) {
  if (!QEXCdrTypeObjectTypeLibraryElement_isDiscriminatorValid(kind)) {
    return nullptr;
  }
  return &kArms[kind - QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT];
}

// Allocates and initializes the library that a module or a TypeObject owns.
bool newLibrary(QEXCdrTypeObjectTypeLibrary **library, bool allocatePointers, bool allocateMemory) {
  *library = nullptr;
  if (QEXOsapiHeap_allocateStructure(library, kLibraryTypeName) == nullptr) {
    return false;
  }
  return QEXCdrTypeObjectTypeLibrary_initialize_ex(*library, allocatePointers, allocateMemory);
}

// The library pointer of a module or a TypeObject, as initialization leaves it: a new library with
// both flags, none with memory alone, and without memory the existing one reset in place.
bool initializeOwnedLibrary(QEXCdrTypeObjectTypeLibrary **library, bool allocatePointers, bool allocateMemory) {
  if (allocateMemory) {
    if (allocatePointers) {
      return newLibrary(library, allocatePointers, allocateMemory);
    }
    *library = nullptr;
    return true;
  }
  return *library == nullptr || QEXCdrTypeObjectTypeLibrary_initialize_ex(*library, allocatePointers, allocateMemory);
}

void finalizeOwnedLibrary(QEXCdrTypeObjectTypeLibrary **library, bool deletePointers) {
  if (deletePointers && *library != nullptr) {
    QEXCdrTypeObjectTypeLibrary_finalize_ex(*library, deletePointers);
    QEXOsapiHeap_freeStructure(*library);
    *library = nullptr;
  }
}

bool copyOwnedLibrary(QEXCdrTypeObjectTypeLibrary *dst, const QEXCdrTypeObjectTypeLibrary *src) {
  return dst != nullptr && src != nullptr && QEXCdrTypeObjectTypeLibrary_copy(dst, src);
}

}  // namespace

QEXCdrTypeObjectTypeLibraryElementKind QEXCdrTypeObjectTypeLibraryElement_getDefaultDiscriminator() {
  QEXCdrTypeObjectTypeLibraryElementKind smallest = kElementKinds[0];
  for (QEXCdrTypeObjectTypeLibraryElementKind kind : kElementKinds) {
    if (kind < smallest) {
      smallest = kind;
    }
  }
  return smallest;
}

bool QEXCdrTypeObjectTypeLibraryElement_isDiscriminatorValid(QEXCdrTypeObjectTypeLibraryElementKind kind) {
  for (QEXCdrTypeObjectTypeLibraryElementKind k : kElementKinds) {
    if (k == kind) {
      return true;
    }
  }
  return false;
}

// Only the arm that _d selects is ever set up. With allocateMemory the element is new storage: it
// becomes an enumeration (the default kind) and only that arm is initialized, so initialization
// never reaches a module and its nested library. Without allocateMemory the live arm is reset in
// place and keeps its kind, so storage and _d always agree; an element without a live arm becomes
// an empty enumeration.
bool QEXCdrTypeObjectTypeLibraryElement_initialize_ex(QEXCdrTypeObjectTypeLibraryElement *value,
                                                     bool allocatePointers, bool allocateMemory) {
  const ArmOperations *live = allocateMemory ? nullptr : armOf(value->_d);
  if (live == nullptr) {
    if (allocateMemory) {
      memset(static_cast<void *>(&value->_u), 0, sizeof(value->_u));
    }
    value->_d = QEXCdrTypeObjectTypeLibraryElement_getDefaultDiscriminator();
    live = armOf(value->_d);
  }
  return live->initialize(&value->_u, allocatePointers, allocateMemory);
}

void QEXCdrTypeObjectTypeLibraryElement_finalize_ex(QEXCdrTypeObjectTypeLibraryElement *value, bool deletePointers) {
  QEXCdrTypeObjectTypeLibraryElementKind_finalize_ex(&value->_d, deletePointers);
  const ArmOperations *live = armOf(value->_d);
  if (live != nullptr) {
    live->finalize(&value->_u, deletePointers);
  }
}

// A copy between kinds first turns the destination into a fresh value of the source's kind: its
// live arm is finalized and the source's arm initialized, so the arm copy never writes into storage
// laid out for another arm.
bool QEXCdrTypeObjectTypeLibraryElement_copy(QEXCdrTypeObjectTypeLibraryElement *dst,
                                            const QEXCdrTypeObjectTypeLibraryElement *src) {
  if (dst == nullptr || src == nullptr) {
    return false;
  }
  const ArmOperations *arm = armOf(src->_d);
  if (dst->_d != src->_d) {
    const ArmOperations *live = armOf(dst->_d);
    if (live != nullptr) {
      live->finalize(&dst->_u, true);
    }
    memset(static_cast<void *>(&dst->_u), 0, sizeof(dst->_u));
    if (!QEXCdrTypeObjectTypeLibraryElementKind_copy(&dst->_d, &src->_d)) {
      return false;
    }
    if (arm != nullptr && !arm->initialize(&dst->_u, true, true)) {
      return false;
    }
  }
  return arm == nullptr || arm->copy(&dst->_u, &src->_u);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectTypeLibraryElement, QEXCdrTypeObjectTypeLibraryElement);

bool QEXCdrTypeObjectTypeLibrary_initialize_ex(QEXCdrTypeObjectTypeLibrary *value, bool allocatePointers,
                                              bool allocateMemory) {
  return QEX_CDR_TYPE_OBJECT_INITIALIZE_LIST(QEXCdrTypeObjectTypeLibraryElementSeq, &value->element, allocatePointers,
                                             allocateMemory);
}

void QEXCdrTypeObjectTypeLibrary_finalize_ex(QEXCdrTypeObjectTypeLibrary *value, bool) {
  (void)QEXCdrTypeObjectTypeLibraryElementSeq_finalize(&value->element);
}

bool QEXCdrTypeObjectTypeLibrary_copy(QEXCdrTypeObjectTypeLibrary *dst, const QEXCdrTypeObjectTypeLibrary *src) {
  return QEXCdrTypeObjectTypeLibraryElementSeq_copy_no_alloc(&dst->element, &src->element);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectTypeLibrary, QEXCdrTypeObjectTypeLibrary);

bool QEXCdrTypeObjectModule_initialize_ex(QEXCdrTypeObjectModule *value, bool allocatePointers, bool allocateMemory) {
  return QEXCdrTypeObjectObjectName_initialize_ex(&value->name, allocatePointers, allocateMemory) &&
         initializeOwnedLibrary(&value->library, allocatePointers, allocateMemory);
}

void QEXCdrTypeObjectModule_finalize_ex(QEXCdrTypeObjectModule *value, bool deletePointers) {
  QEXCdrTypeObjectObjectName_finalize_ex(&value->name, deletePointers);
  finalizeOwnedLibrary(&value->library, deletePointers);
}

bool QEXCdrTypeObjectModule_copy(QEXCdrTypeObjectModule *dst, const QEXCdrTypeObjectModule *src) {
  return QEXCdrTypeObjectObjectName_copy(&dst->name, &src->name) && copyOwnedLibrary(dst->library, src->library);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectModule, QEXCdrTypeObjectModule);

bool QEXCdrTypeObject_initialize_ex(QEXCdrTypeObject *value, bool allocatePointers, bool allocateMemory) {
  return initializeOwnedLibrary(&value->library, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectTypeId_initialize_ex(&value->the_type, allocatePointers, allocateMemory);
}

void QEXCdrTypeObject_finalize_ex(QEXCdrTypeObject *value, bool deletePointers) {
  finalizeOwnedLibrary(&value->library, deletePointers);
  QEXCdrTypeObjectTypeId_finalize_ex(&value->the_type, deletePointers);
}

bool QEXCdrTypeObject_copy(QEXCdrTypeObject *dst, const QEXCdrTypeObject *src) {
  return copyOwnedLibrary(dst->library, src->library) && QEXCdrTypeObjectTypeId_copy(&dst->the_type, &src->the_type);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObject, QEXCdrTypeObject);
