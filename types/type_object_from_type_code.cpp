// TypeObjects built from TypeCodes.
#include <cstdio>
#include <cstring>

#include "platform/heap.h"
#include "platform/string_utility.h"
#include "types/type_code.h"
#include "types/type_library.h"
#include "types/type_object_conversion.h"
#include "types/type_object_log.h"

namespace {

constexpr const char *kAssertMethod = "QEXCdrTypeObject_assertTypeFromTypeCode";
constexpr const char *kNameTooLong = "TypeCode name is too long";
// One more than the longest accepted name, for the terminator: 258 characters. Names of up to 257
// characters can therefore be copied with strcpy into any buffer of this size.
constexpr int32_t kNameBufferSize = QEX_CDR_TYPE_OBJECT_TYPE_CODE_NAME_MAX_LENGTH + 1;

using qex_cdr_type_object::copyName;

// Installs a fresh zeroed heap array of count entries as the buffer of an initialized sequence.
template <typename T>
T *installArray(QEXCdrSequenceHeader *sequence, int32_t count, int32_t length, const char *typeName,
                const char *method) {
  // Zero is not an empty array but a null result, which callers read as failure, so they must skip
  // the call or treat zero separately. A count above INT32_MAX turns negative in the callers'
  // casts and ends here too.
  if (count <= 0) {
    return nullptr;
  }
  T *array = nullptr;
  if (QEXOsapiHeap_allocateArray(&array, static_cast<size_t>(count), typeName) == nullptr) {
    QEX_TO_ERROR(method, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, static_cast<int>(count), static_cast<int>(sizeof(T)));
    return nullptr;
  }
  sequence->_contiguous_buffer = array;
  sequence->_maximum = static_cast<uint32_t>(count);
  // The length may be smaller than the maximum. Structures start at 0 and unions at 1, and both
  // raise it as members are finished; labels, constants and bounds start at the full count.
  sequence->_length = static_cast<uint32_t>(length);
  return array;
}

// Appends one zeroed element to a library (the element array grows by exactly one); its index.
int32_t appendElement(QEXCdrTypeObjectTypeLibrary *library, const char *method) {
  // Growing the array may move it, so pointers to elements of this library, or to anything stored
  // directly in them, are stale after a call. That is why the fill functions pass a library and an
  // index around. A library with 3 elements gets room for 4, and the result is 3. On failure the
  // sequence header is unchanged and the result is -1.
  QEXCdrSequenceHeader *h = &library->element;
  const uint32_t n = h->_length;
  QEXCdrTypeObjectTypeLibraryElement *array = static_cast<QEXCdrTypeObjectTypeLibraryElement *>(h->_contiguous_buffer);
  if (QEXOsapiHeap_reallocateArray(&array, static_cast<size_t>(n) + 1, "QEXCdrTypeObjectTypeLibraryElement") ==
      nullptr) {
    QEX_TO_ERROR(method, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, static_cast<int>(n + 1),
                 static_cast<int>(sizeof(QEXCdrTypeObjectTypeLibraryElement)));
    return -1;
  }
  // The new slot is cleared by hand so that its pointers and sequences read as empty until they
  // are filled, also if the conversion stops halfway.
  memset(static_cast<void *>(&array[n]), 0, sizeof(array[n]));
  h->_contiguous_buffer = array;
  h->_maximum = n + 1;
  h->_length = n + 1;
  return static_cast<int32_t>(n);
}

// The index must come from appendElement or be below the library's length; it is not checked.
// Fetch the pointer again after each step that may append to the same library.
QEXCdrTypeObjectTypeLibraryElement *elementAt(QEXCdrTypeObjectTypeLibrary *library, int32_t index) {
  return &static_cast<QEXCdrTypeObjectTypeLibraryElement *>(library->element._contiguous_buffer)[index];
}

// Makes an empty library in a heap block of its own. Because of that, its address stays the same
// when the element array that refers to it is moved.
QEXCdrTypeObjectTypeLibrary *newLibrary(const char *method) {
  QEXCdrTypeObjectTypeLibrary *library = nullptr;
  if (QEXOsapiHeap_allocateStructure(&library, "QEXCdrTypeObjectTypeLibrary") == nullptr) {
    QEX_TO_ERROR(method, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(QEXCdrTypeObjectTypeLibrary)));
    return nullptr;
  }
  QEXCdrTypeObjectTypeLibraryElementSeq_initialize(&library->element);
  return library;
}

// Declared ahead because it and collectionName call each other: the name of a sequence or array
// contains the name of its element type.
int nameFromTypeCode(char *typeName, const QEXCdrTypeCode *typeCode, int scoped, int depth);

// "<prefix>_<scoped element name>" of a sequence or an array, at most 256 characters.
int collectionName(char *typeName, const char *prefix, const QEXCdrTypeCode *typeCode, int depth, const char *method) {
  const QEXCdrTypeCode *content = QEXCdrTypeCode_get_content_type(typeCode);
  if (content == nullptr) {
    QEX_TO_ERROR(method, &QEX_LOG_GET_FAILURE_s, "TypeCode content");
    return 0;
  }
  // The element name is taken with its module scope, so sequences of equally named types from
  // different modules get different names. A sequence with bound 10 of 32-bit integers becomes
  // "sequence_10_Int32", and one of Mod::Point becomes "sequence_10_Mod::Point".
  char element[kNameBufferSize];
  if (!nameFromTypeCode(element, content, 1, depth + 1)) {
    QEX_TO_ERROR(method, &QEX_LOG_GET_FAILURE_s, "Name from TypeCode");
    return 0;
  }
  // Measured before anything is written, with 1 for the underscore. This check is what keeps the
  // strcpy and the two strcat calls below within the caller's buffer.
  if (strlen(prefix) + 1 + strlen(element) > QEX_CDR_TYPE_OBJECT_NAME_MAX_LENGTH) {
    QEX_TO_ERROR(method, &QEX_LOG_ANY_FAILURE_s, kNameTooLong);
    return 0;
  }
  strcpy(typeName, prefix);
  strcat(typeName, "_");
  strcat(typeName, element);
  return 1;
}

// Writes the name under which a type is filed. Primitives have fixed names, strings, sequences and
// arrays get generated ones, and the remaining supported kinds use the name in the TypeCode. Only
// sequences and arrays recurse, since a named type or alias is not looked into. typeName must have
// room for kNameBufferSize characters.
int nameFromTypeCode(char *typeName, const QEXCdrTypeCode *typeCode, int scoped, int depth) {
  static const char *const METHOD = "QEXCdrTypeObject_getNameFromTypeCode";
  QEXCdrTCKind kind;
  // Ends the recursion for collections nested in each other beyond the cap, or in a cycle. Each
  // level also has a name buffer on the stack, so the cap bounds stack use as well.
  if (depth > QEX_CDR_TYPE_OBJECT_MAX_DEPTH) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, kNameTooLong);
    return 0;
  }
  if (!QEXCdrTypeCode_get_kind(typeCode, &kind)) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "TypeCode kind");
    return 0;
  }
  const char *fixed = nullptr;
  switch (kind) {
    case QEX_CDR_TK_SHORT: fixed = "Int16"; break;
    case QEX_CDR_TK_LONG: fixed = "Int32"; break;
    case QEX_CDR_TK_USHORT: fixed = "UInt16"; break;
    case QEX_CDR_TK_ULONG: fixed = "UInt32"; break;
    case QEX_CDR_TK_FLOAT: fixed = "Float32"; break;
    case QEX_CDR_TK_DOUBLE: fixed = "Float64"; break;
    case QEX_CDR_TK_BOOLEAN: fixed = "Boolean"; break;
    case QEX_CDR_TK_CHAR: fixed = "Char8"; break;
    case QEX_CDR_TK_OCTET: fixed = "Byte"; break;
    case QEX_CDR_TK_LONGLONG: fixed = "Int64"; break;
    case QEX_CDR_TK_ULONGLONG: fixed = "UInt64"; break;
    case QEX_CDR_TK_LONGDOUBLE: fixed = "Float128"; break;
    case QEX_CDR_TK_WCHAR: fixed = "Char32"; break;
    case QEX_CDR_TK_STRING:
    case QEX_CDR_TK_WSTRING: {
      uint32_t bound;
      if (!QEXCdrTypeCode_get_length(typeCode, &bound)) {
        QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "TypeCode string maximum length");
        return 0;
      }
      // The longest possible result is "string_4294967295_widecharacter", 31 characters, so this
      // cannot be cut off.
      snprintf(typeName, kNameBufferSize, kind == QEX_CDR_TK_STRING ? "string_%u_character" : "string_%u_widecharacter",
               bound);
      return 1;
    }
    case QEX_CDR_TK_SEQUENCE: {
      uint32_t bound;
      if (!QEXCdrTypeCode_get_length(typeCode, &bound)) {
        QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "TypeCode sequence maximum length");
        return 0;
      }
      char prefix[kNameBufferSize];
      snprintf(prefix, sizeof(prefix), "sequence_%u", bound);
      return collectionName(typeName, prefix, typeCode, depth, METHOD);
    }
    case QEX_CDR_TK_ARRAY: {
      uint32_t count;
      if (!QEXCdrTypeCode_get_array_dimension_count(typeCode, &count)) {
        QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "TypeCode array dimension count");
        return 0;
      }
      // Each dimension is appended in turn, so dimensions 3 and 4 give "array_3_4", and with
      // 32-bit integers as elements the full name is "array_3_4_Int32".
      char prefix[kNameBufferSize] = "array";
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t dimension;
        if (!QEXCdrTypeCode_get_array_dimension(typeCode, static_cast<int32_t>(i), &dimension)) {
          QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "TypeCode array dimension");
          return 0;
        }
        const size_t used = strlen(prefix);
        // snprintf returns the length it would have needed. A value that reaches the space left
        // means the text was cut, and a cut name could match that of another type, so the
        // conversion fails instead.
        if (snprintf(prefix + used, sizeof(prefix) - used, "_%u", dimension) >= static_cast<int>(sizeof(prefix) - used)) {
          QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, kNameTooLong);
          return 0;
        }
      }
      return collectionName(typeName, prefix, typeCode, depth, METHOD);
    }
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_UNION:
    case QEX_CDR_TK_ENUM:
    case QEX_CDR_TK_ALIAS:
    case QEX_CDR_TK_VALUE: {
      const char *name = QEXCdrTypeCode_get_name(typeCode);
      if (name == nullptr) {
        QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "TypeCode name");
        return 0;
      }
      if (strlen(name) > static_cast<size_t>(QEX_CDR_TYPE_OBJECT_TYPE_CODE_NAME_MAX_LENGTH)) {
        QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, kNameTooLong);
        return 0;
      }
      // Without scope, the text behind the last colon is used: "Mod::Sub::Point" gives "Point". A
      // name without a colon is used as it is.
      const char *last = scoped ? nullptr : strrchr(name, ':');
      strcpy(typeName, last != nullptr ? last + 1 : name);
      return 1;
    }
    // Other kinds get an empty name and success, which leaves it to the kind switch in assertType
    // to report them as unsupported rather than as a name failure.
    default:
      typeName[0] = '\0';
      return 1;
  }
  strcpy(typeName, fixed);
  return 1;
}

// Declared ahead because the fill functions reach it through assertNested while it calls them, one
// level deeper each time.
QEXCdrTypeObjectType *assertType(QEXCdrTypeObject *self, int *supported, int32_t *memberCount,
                                 const QEXCdrTypeCode *typeCode, char *buffer, int32_t bufferLength, int depth);

// A nested type asserted from the top-level library; its identifier into *id.
bool assertNested(QEXCdrTypeObject *self, int *supported, const QEXCdrTypeCode *typeCode, char *buffer,
                  int32_t bufferLength, int depth, QEXCdrTypeObjectTypeId *id, const char *what) {
  // Goes back to the top-level library, not to the one that holds the referring type, so each type
  // ends up in the module its own name calls for. The result is handed on as a copied identifier,
  // because the pointer to the type may go stale with the next append. A null TypeCode counts as a
  // failure.
  int32_t count = 0;
  QEXCdrTypeObjectType *type =
      typeCode != nullptr ? assertType(self, supported, &count, typeCode, buffer, bufferLength, depth + 1) : nullptr;
  if (type == nullptr) {
    // A construct that TypeObjects cannot express is logged as a warning at each level on the way
    // out; other failures are logged as errors.
    if (*supported) {
      QEX_TO_ERROR(kAssertMethod, &QEX_LOG_CREATION_FAILURE_s, what);
    } else {
      QEX_TO_WARN(kAssertMethod, &QEX_LOG_CREATION_FAILURE_s, what);
    }
    return false;
  }
  *id = type->property.type_id;
  return true;
}

// Contains a return of false, so it can be used only in functions that return bool. Whatever has
// been filled in by then stays in the library and is released with the whole TypeObject.
#define QEX_TO_QUERY(CALL, WHAT)                                  \
  do {                                                            \
    if (!(CALL)) {                                                \
      QEX_TO_ERROR(kAssertMethod, &QEX_LOG_GET_FAILURE_s, WHAT);  \
      return false;                                               \
    }                                                             \
  } while (0)

// False means either that the TypeCode has no name for this member or that the name could not be
// copied. The TypeObject owns the copy.
bool memberName(QEXCdrTypeObjectObjectName *name, const QEXCdrTypeCode *typeCode, int32_t i) {
  const char *text = QEXCdrTypeCode_get_member_name(typeCode, i);
  if (text == nullptr) {
    QEX_TO_ERROR(kAssertMethod, &QEX_LOG_GET_FAILURE_s, "TypeCode member name");
    return false;
  }
  *name = copyName(text, kAssertMethod);
  return *name != nullptr;
}

// Fills an appended element as a structure; value types come here too and may add a base type.
// Asserting the base and the member types can append to this same library, so the element is
// looked up again through library and index after each of them. Returns false at the first
// problem.
bool fillStructure(QEXCdrTypeObject *self, int *supported, QEXCdrTypeObjectTypeLibrary *library, int32_t index,
                   const QEXCdrTypeCode *typeCode, QEXCdrTCKind kind, char *buffer, int32_t bufferLength, int depth) {
  elementAt(library, index)->_d = QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT;
  QEXCdrTypeObjectMemberSeq_initialize(&elementAt(library, index)->_u.structure_type.member);
  uint32_t count;
  // A structure without members is valid. The array is then skipped, because installArray answers
  // null for a count of 0.
  QEX_TO_QUERY(QEXCdrTypeCode_get_member_count(typeCode, &count), "TypeCode member count");
  if (count > 0 && installArray<QEXCdrTypeObjectMember>(&elementAt(library, index)->_u.structure_type.member,
                                                        static_cast<int32_t>(count), 0, "QEXCdrTypeObjectMember",
                                                        kAssertMethod) == nullptr) {
    return false;
  }
  // An all-zero identifier means that there is no base. It stays in place for plain structures and
  // for value types whose base is missing or of the null kind.
  QEXCdrTypeObjectTypeId base = {0, {0}};
  const QEXCdrTypeCode *baseCode = kind == QEX_CDR_TK_VALUE ? QEXCdrTypeCode_get_concrete_base_type(typeCode) : nullptr;
  QEXCdrTCKind baseKind;
  if (baseCode != nullptr && QEXCdrTypeCode_get_kind(baseCode, &baseKind) && baseKind != QEX_CDR_TK_NULL &&
      !assertNested(self, supported, baseCode, buffer, bufferLength, depth, &base, "TypeObject Type")) {
    return false;
  }
  elementAt(library, index)->_u.structure_type.base_type = base;
  for (uint32_t u = 0; u < count; ++u) {
    const int32_t i = static_cast<int32_t>(u);
    QEXCdrTypeObjectMember *m =
        &static_cast<QEXCdrTypeObjectMember *>(elementAt(library, index)->_u.structure_type.member._contiguous_buffer)[i];
    QEXCdrTypeObjectAnnotationUsageSeq_initialize(&m->annotation);
    uint8_t bitfield = 0, key = 0, pointer = 0, required = 0;
    QEX_TO_QUERY(QEXCdrTypeCode_is_member_bitfield(typeCode, i, &bitfield), "TypeCode member bitfield info");
    // One bitfield member makes the whole type unsupported. Clearing *supported is what turns the
    // log messages further up into warnings.
    if (bitfield) {
      *supported = 0;
      QEX_TO_WARN(kAssertMethod, &QEX_LOG_ANY_s, "TypeCode bitfield members not supported in TypeObject");
      return false;
    }
    if (!memberName(&m->property.name, typeCode, i)) {
      return false;
    }
    QEX_TO_QUERY(QEXCdrTypeCode_is_member_key(typeCode, i, &key), "TypeCode member key flag");
    QEX_TO_QUERY(QEXCdrTypeCode_is_member_pointer(typeCode, i, &pointer), "TypeCode member pointer flag");
    QEX_TO_QUERY(QEXCdrTypeCode_is_member_required(typeCode, i, &required), "TypeCode member required flag");
    // The optional flag is the inverse of what the TypeCode tells: a member that is not required
    // is marked optional. A key member that is required and not a pointer gets the key flag alone.
    uint16_t flag = 0;
    flag |= key ? QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY : 0;
    flag |= pointer ? QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_SHAREABLE : 0;
    flag |= required ? 0 : QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_OPTIONAL;
    m->property.flag = flag;
    const QEXCdrTypeCode *memberType = QEXCdrTypeCode_get_member_type(typeCode, i);
    QEX_TO_QUERY(memberType != nullptr, "Member TypeCode");
    QEXCdrTypeObjectTypeId id;
    if (!assertNested(self, supported, memberType, buffer, bufferLength, depth, &id, "Member Type")) {
      return false;
    }
    // The element array may have moved while the member type was asserted.
    m = &static_cast<QEXCdrTypeObjectMember *>(elementAt(library, index)->_u.structure_type.member._contiguous_buffer)[i];
    int32_t memberId;
    QEX_TO_QUERY(QEXCdrTypeCode_get_representation_id(typeCode, i, 0, &memberId), "Member ID");
    m->property.member_id = static_cast<QEXCdrTypeObjectMemberId>(memberId);
    m->property.type_id = id;
    // Counted only now that name, flags, identifier and member id are set, so the length covers
    // finished members.
    elementAt(library, index)->_u.structure_type.member._length += 1;
  }
  return true;
}

// Fills an appended element as a union. The discriminator takes entry 0 of the member array, so
// member i of the TypeCode lands in entry i + 1. A union with 2 members gets 3 entries, and its
// length goes from 1 to 3 as the members are finished.
bool fillUnion(QEXCdrTypeObject *self, int *supported, QEXCdrTypeObjectTypeLibrary *library, int32_t index,
               const QEXCdrTypeCode *typeCode, char *buffer, int32_t bufferLength, int depth) {
  elementAt(library, index)->_d = QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT;
  QEXCdrTypeObjectUnionMemberSeq_initialize(&elementAt(library, index)->_u.union_type.member);
  uint32_t count;
  QEX_TO_QUERY(QEXCdrTypeCode_get_member_count(typeCode, &count), "TypeCode member count");
  if (installArray<QEXCdrTypeObjectUnionMember>(&elementAt(library, index)->_u.union_type.member,
                                                static_cast<int32_t>(count) + 1, 1, "QEXCdrTypeObjectUnionMember",
                                                kAssertMethod) == nullptr) {
    return false;
  }
  // Looks the element up anew on each call, so it can be used after nested types have been
  // asserted, when a pointer into the old element array would be stale.
  auto member = [&](int32_t i) {
    return &static_cast<QEXCdrTypeObjectUnionMember *>(
        elementAt(library, index)->_u.union_type.member._contiguous_buffer)[i];
  };
  QEXCdrTypeObjectUnionMember *d = member(0);
  QEXCdrTypeObjectLongSeq_initialize(&d->label);
  QEXCdrTypeObjectAnnotationUsageSeq_initialize(&d->annotation);
  if ((d->property.name = copyName("discriminator", kAssertMethod)) == nullptr) {
    return false;
  }
  const QEXCdrTypeCode *discriminator = QEXCdrTypeCode_get_discriminator_label(typeCode);
  QEX_TO_QUERY(discriminator != nullptr, "Discriminator TypeCode");
  QEXCdrTypeObjectTypeId id;
  if (!assertNested(self, supported, discriminator, buffer, bufferLength, depth, &id, "Discriminator Type")) {
    return false;
  }
  // Fetched again through the lookup, since asserting the discriminator type may have appended to
  // this library.
  member(0)->property.type_id = id;
  int32_t defaultIndex = -1;
  for (uint32_t u = 0; u < count; ++u) {
    const int32_t i = static_cast<int32_t>(u);
    QEXCdrTypeObjectUnionMember *m = member(i + 1);
    QEXCdrTypeObjectAnnotationUsageSeq_initialize(&m->annotation);
    QEXCdrTypeObjectLongSeq_initialize(&m->label);
    uint32_t labels;
    QEX_TO_QUERY(QEXCdrTypeCode_get_member_label_count(typeCode, i, &labels), "TypeObject member label count");
    // Labels are read in full for each member, the default one included; a member without labels
    // keeps the empty sequence.
    if (labels > 0) {
      QEXCdrTypeObjectLong *array = installArray<QEXCdrTypeObjectLong>(&m->label, static_cast<int32_t>(labels),
                                                                       static_cast<int32_t>(labels), "QEXCdrLong",
                                                                       kAssertMethod);
      if (array == nullptr) {
        return false;
      }
      for (uint32_t j = 0; j < labels; ++j) {
        QEX_TO_QUERY(QEXCdrTypeCode_get_member_label(typeCode, i, static_cast<int32_t>(j), &array[j]),
                     "TypeObject member label");
      }
    }
    if (!memberName(&m->property.name, typeCode, i)) {
      return false;
    }
    m->property.flag = 0;
    QEX_TO_QUERY(QEXCdrTypeCode_get_default_index(typeCode, &defaultIndex), "TypeCode default member index");
    // The default member is marked by its flag and shows no labels. Its label array stays
    // allocated; only the length is set to 0. With a default index of 2, this applies to entry 3
    // of the member array.
    if (defaultIndex == i) {
      m->label._length = 0;
      m->property.flag |= QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_UNION_DEFAULT;
    }
    uint8_t pointer = 0;
    QEX_TO_QUERY(QEXCdrTypeCode_is_member_pointer(typeCode, i, &pointer), "TypeCode member pointer flag");
    if (pointer) {
      m->property.flag |= QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_SHAREABLE;
    }
    const QEXCdrTypeCode *memberType = QEXCdrTypeCode_get_member_type(typeCode, i);
    QEX_TO_QUERY(memberType != nullptr, "Member TypeCode");
    if (!assertNested(self, supported, memberType, buffer, bufferLength, depth, &id, "Member Type")) {
      return false;
    }
    int32_t memberId;
    QEX_TO_QUERY(QEXCdrTypeCode_get_representation_id(typeCode, i, 0, &memberId), "Member ID");
    // The earlier pointer was taken before the member type was asserted, so it is replaced before
    // the last fields are written.
    m = member(i + 1);
    m->property.member_id = static_cast<QEXCdrTypeObjectMemberId>(memberId);
    m->property.type_id = id;
    elementAt(library, index)->_u.union_type.member._length += 1;
  }
  return true;
}

// Enumerators refer to no other types, so nothing is appended here and the pointer to the element
// may be kept throughout. The length is set to the full count at once, and entries not reached
// after a failure remain zero.
bool fillEnumeration(QEXCdrTypeObjectTypeLibrary *library, int32_t index, const QEXCdrTypeCode *typeCode) {
  QEXCdrTypeObjectEnumerationType *e = &elementAt(library, index)->_u.enumeration_type;
  elementAt(library, index)->_d = QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT;
  e->bit_bound = 32;
  QEXCdrTypeObjectEnumeratedConstantSeq_initialize(&e->constant);
  uint32_t count;
  QEX_TO_QUERY(QEXCdrTypeCode_get_member_count(typeCode, &count), "TypeCode member count");
  // Has to return before installArray, whose null result for a count of 0 would look like a
  // failure.
  if (count == 0) {
    return true;
  }
  QEXCdrTypeObjectEnumeratedConstant *constants = installArray<QEXCdrTypeObjectEnumeratedConstant>(
      &e->constant, static_cast<int32_t>(count), static_cast<int32_t>(count), "QEXCdrTypeObjectEnumeratedConstant",
      kAssertMethod);
  if (constants == nullptr) {
    return false;
  }
  for (uint32_t u = 0; u < count; ++u) {
    const int32_t i = static_cast<int32_t>(u);
    QEX_TO_QUERY(QEXCdrTypeCode_get_member_ordinal(typeCode, i, &constants[i].value), "TypeCode member ordinal");
    if (!memberName(&constants[i].name, typeCode, i)) {
      return false;
    }
  }
  return true;
}

// Fills an appended element as a sequence, with a single bound, or as an array, with one bound per
// dimension. The bounds are written first, while the pointer to the element is still good; the
// element type is asserted afterwards.
bool fillCollection(QEXCdrTypeObject *self, int *supported, QEXCdrTypeObjectTypeLibrary *library, int32_t index,
                    const QEXCdrTypeCode *typeCode, QEXCdrTCKind kind, char *buffer, int32_t bufferLength, int depth) {
  QEXCdrTypeObjectTypeLibraryElement *e = elementAt(library, index);
  if (kind == QEX_CDR_TK_SEQUENCE) {
    e->_d = QEX_CDR_TYPE_OBJECT_SEQUENCE_TYPE_ELEMENT;
    QEX_TO_QUERY(QEXCdrTypeCode_get_length(typeCode, &e->_u.sequence_type.bound), "TypeCode sequence maximum length");
  } else {
    e->_d = QEX_CDR_TYPE_OBJECT_ARRAY_TYPE_ELEMENT;
    QEXCdrTypeObjectBoundSeq_initialize(&e->_u.array_type.bound);
    uint32_t count;
    QEX_TO_QUERY(QEXCdrTypeCode_get_array_dimension_count(typeCode, &count), "TypeCode array dimension count");
    if (count > 0) {
      QEXCdrTypeObjectBound *bounds = installArray<QEXCdrTypeObjectBound>(
          &e->_u.array_type.bound, static_cast<int32_t>(count), static_cast<int32_t>(count), "QEXCdrTypeObjectBound",
          kAssertMethod);
      if (bounds == nullptr) {
        return false;
      }
      for (uint32_t j = 0; j < count; ++j) {
        QEX_TO_QUERY(QEXCdrTypeCode_get_array_dimension(typeCode, static_cast<int32_t>(j), &bounds[j]),
                     "TypeCode array dimension");
      }
    }
  }
  QEXCdrTypeObjectTypeId id;
  if (!assertNested(self, supported, QEXCdrTypeCode_get_content_type(typeCode), buffer, bufferLength, depth, &id,
                    "Sequence Type")) {
    return false;
  }
  // Sequence and array records are both accessed here as a QEXCdrTypeObjectCollectionType, so one
  // statement serves both. This depends on that part coming first in each of them; a change to
  // their layout has to keep it there.
  reinterpret_cast<QEXCdrTypeObjectCollectionType *>(&elementAt(library, index)->_u)->element_type = id;
  return true;
}

// Finds or adds the element for one type. Primitives are answered directly; otherwise the library
// is chosen from the scoped name, searched by short name, and extended if nothing is found. The
// new element is filled before it gets its identifier. *supported is set to 1 on entry, and
// callers give up at the first failure, so a 0 from a nested type is not overwritten on the way
// out.
QEXCdrTypeObjectType *assertType(QEXCdrTypeObject *self, int *supported, int32_t *memberCount,
                                 const QEXCdrTypeCode *typeCode, char *buffer, int32_t bufferLength, int depth) {
  *supported = 1;
  // A type gets its name only after its members are done, so one that contains itself is not found
  // by the search below. It would recurse without end but for this cap.
  if (depth > QEX_CDR_TYPE_OBJECT_MAX_DEPTH) {
    QEX_TO_ERROR(kAssertMethod, &QEX_LOG_ANY_FAILURE_s, "TypeCode nests too deeply or contains itself");
    return nullptr;
  }
  QEXCdrTCKind kind;
  if (!QEXCdrTypeCode_get_kind(typeCode, &kind)) {
    QEX_TO_ERROR(kAssertMethod, &QEX_LOG_GET_FAILURE_s, "TypeCode kind");
    return nullptr;
  }
  // Primitives add nothing to the library. The null kind counts as one of them.
  QEXCdrTypeObjectType *primitive = nullptr;
  if (QEXCdrTypeObject_getPrimitiveType(&primitive, typeCode)) {
    return primitive;
  }
  QEXCdrTypeObjectTypeLibrary *library = self->library;
  const bool named = kind == QEX_CDR_TK_STRUCT || kind == QEX_CDR_TK_VALUE || kind == QEX_CDR_TK_ENUM ||
                     kind == QEX_CDR_TK_ALIAS || kind == QEX_CDR_TK_UNION;
  if (named) {
    const char *name = QEXCdrTypeCode_get_name(typeCode);
    if (name == nullptr) {
      QEX_TO_ERROR(kAssertMethod, &QEX_LOG_GET_FAILURE_s, "TypeCode name");
      return nullptr;
    }
    if (strlen(name) > static_cast<size_t>(QEX_CDR_TYPE_OBJECT_TYPE_CODE_NAME_MAX_LENGTH)) {
      QEX_TO_ERROR(kAssertMethod, &QEX_LOG_ANY_FAILURE_s, kNameTooLong);
      return nullptr;
    }
    // Unscoped names, and the generated names of strings, sequences and arrays, stay in the
    // top-level library.
    if (strstr(name, "::") != nullptr) {
      char copy[kNameBufferSize];
      // The tokenizer writes into its input, and the name belongs to the TypeCode, so it works on
      // a copy.
      strcpy(copy, name);
      char *cursor = nullptr;
      int modules = 0;
      // Each token that still has a colon somewhere behind it is a module. For "A::B::T", A and
      // then B are looked up or created, each inside the previous one, and T ends the loop.
      for (char *token = QEXOsapiUtility_strtok(copy, ":", &cursor); token != nullptr;
           token = QEXOsapiUtility_strtok(nullptr, ":", &cursor)) {
        if (cursor == nullptr || strchr(cursor, ':') == nullptr) {
          break;  // the last token: the type's own name
        }
        if (++modules > QEX_CDR_TYPE_OBJECT_MAX_DEPTH) {
          QEX_TO_ERROR(kAssertMethod, &QEX_LOG_ASSERT_FAILURE_s, "TypeObject module");
          return nullptr;
        }
        QEXCdrTypeObjectModule *module = QEXCdrTypeObject_assertModule(library, token);
        if (module == nullptr) {
          QEX_TO_ERROR(kAssertMethod, &QEX_LOG_ASSERT_FAILURE_s, "TypeObject module");
          return nullptr;
        }
        // Kept as the library's own address rather than the module's, because the module sits in
        // an element array that may move later, while the library block does not.
        library = module->library;
      }
    }
  }
  char shortName[kNameBufferSize];
  if (!nameFromTypeCode(shortName, typeCode, 0, 0)) {
    QEX_TO_ERROR(kAssertMethod, &QEX_LOG_GET_FAILURE_s, "TypeObject name");
    return nullptr;
  }
  // The short name within the chosen library is all that decides. This is how a type used by
  // several members is added once and shared through its identifier.
  QEXCdrTypeObjectTypeLibraryElement *existing = QEXCdrTypeObjectTypeLibrary_findElementByName(library, shortName);
  if (existing != nullptr) {
    return QEXCdrTypeObjectTypeLibraryElement_get_type(existing);
  }
  bool filled = false;
  const char *fillFailure = nullptr;
  int32_t index = -1;
  // The kind is checked before anything is appended, so an unsupported type leaves no empty
  // element behind. The second switch can therefore rely on a valid index.
  switch (kind) {
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_VALUE:
    case QEX_CDR_TK_UNION:
    case QEX_CDR_TK_ENUM:
    case QEX_CDR_TK_STRING:
    case QEX_CDR_TK_WSTRING:
    case QEX_CDR_TK_SEQUENCE:
    case QEX_CDR_TK_ARRAY:
    case QEX_CDR_TK_ALIAS:
      index = appendElement(library, kAssertMethod);
      if (index < 0) {
        return nullptr;
      }
      break;
    default:
      *supported = 0;
      QEX_TO_WARN(kAssertMethod, &QEX_LOG_ANY_s, "TypeCode construct not supported in TypeObject");
      return nullptr;
  }
  switch (kind) {
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_VALUE:
      filled = fillStructure(self, supported, library, index, typeCode, kind, buffer, bufferLength, depth);
      fillFailure = "Structure Type";
      break;
    case QEX_CDR_TK_UNION:
      filled = fillUnion(self, supported, library, index, typeCode, buffer, bufferLength, depth);
      fillFailure = "Structure Type";
      break;
    case QEX_CDR_TK_ENUM:
      filled = fillEnumeration(library, index, typeCode);
      fillFailure = "Enumeration type";
      break;
    case QEX_CDR_TK_STRING:
    case QEX_CDR_TK_WSTRING: {
      QEXCdrTypeObjectTypeLibraryElement *e = elementAt(library, index);
      e->_d = QEX_CDR_TYPE_OBJECT_STRING_TYPE_ELEMENT;
      filled = QEXCdrTypeCode_get_length(typeCode, &e->_u.string_type.bound) != 0;
      if (!filled) {
        QEX_TO_ERROR(kAssertMethod, &QEX_LOG_GET_FAILURE_s, "TypeCode string maximum length");
      }
      // The same numbers that QEXCdrTypeObject_getPrimitiveType gives for the two character kinds:
      // 12 for char, 13 for wchar. The value is written twice because it serves both as the
      // selector of the identifier and as its content.
      const QEXCdrTypeObjectTypeKind character = kind == QEX_CDR_TK_STRING ? 12 : 13;
      e->_u.string_type.element_type._d = character;
      e->_u.string_type.element_type._u.primitive_type_id = character;
      e->_u.string_type.element_shared = false;
      fillFailure = "String type";
      break;
    }
    case QEX_CDR_TK_SEQUENCE:
    case QEX_CDR_TK_ARRAY:
      filled = fillCollection(self, supported, library, index, typeCode, kind, buffer, bufferLength, depth);
      fillFailure = "Collection type";
      break;
    // Only an alias can get here, as the first switch has sent away the kinds not listed. The
    // target's identifier goes into a local first, and the element is looked up again after the
    // target has been asserted.
    default: {  // alias
      QEXCdrTypeObjectTypeId id;
      elementAt(library, index)->_d = QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT;
      filled = assertNested(self, supported, QEXCdrTypeCode_get_content_type(typeCode), buffer, bufferLength, depth,
                            &id, "Alias Type");
      if (filled) {
        elementAt(library, index)->_u.alias_type.base_type = id;
      }
      fillFailure = "Alias type";
      break;
    }
  }
  // The unfinished element stays in the library. The conversion as a whole has failed, and
  // QEXCdrTypeObject_createFromTypeCode finalizes everything built so far.
  if (!filled) {
    return nullptr;
  }
  QEXCdrTypeObjectTypeLibraryElement *e = elementAt(library, index);
  // Must come after the fill step, because the identifier can be worked out only when the types
  // this one refers to have theirs.
  if (!QEXCdrTypeObject_fillType(e, typeCode, buffer, bufferLength)) {
    QEX_TO_ERROR(kAssertMethod, &QEX_LOG_CREATION_FAILURE_s, fillFailure);
    return nullptr;
  }
  if (memberCount != nullptr && e->_d == QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT) {
    *memberCount = static_cast<int32_t>(e->_u.structure_type.member._length);
  }
  return QEXCdrTypeObjectTypeLibraryElement_get_type(e);
}

}  // namespace

// Returns 1 for the kinds that need no library element and 0 for all others, as well as for a null
// or unreadable TypeCode. type may be null when only the answer matters. A 32-bit integer, for
// example, maps to kind 5.
int QEXCdrTypeObject_getPrimitiveType(QEXCdrTypeObjectType **type, const QEXCdrTypeCode *typeCode) {
  QEXCdrTCKind kind;
  if (typeCode == nullptr || !QEXCdrTypeCode_get_kind(typeCode, &kind)) {
    return 0;
  }
  QEXCdrTypeObjectTypeKind to;
  switch (kind) {
    case QEX_CDR_TK_NULL: to = 0; break;
    case QEX_CDR_TK_SHORT: to = 3; break;
    case QEX_CDR_TK_LONG: to = 5; break;
    case QEX_CDR_TK_USHORT: to = 4; break;
    case QEX_CDR_TK_ULONG: to = 6; break;
    case QEX_CDR_TK_FLOAT: to = 9; break;
    case QEX_CDR_TK_DOUBLE: to = 10; break;
    case QEX_CDR_TK_BOOLEAN: to = 1; break;
    case QEX_CDR_TK_CHAR: to = 12; break;
    case QEX_CDR_TK_OCTET: to = 2; break;
    case QEX_CDR_TK_LONGLONG: to = 7; break;
    case QEX_CDR_TK_ULONGLONG: to = 8; break;
    case QEX_CDR_TK_LONGDOUBLE: to = 11; break;
    case QEX_CDR_TK_WCHAR: to = 13; break;
    default: return 0;
  }
  if (type != nullptr) {
    *type = QEXCdrTypeObjectType_getPrimitiveType(to);
  }
  return 1;
}

// Checked entry to the recursive name builder, starting at depth 0. A nonzero scoped keeps the
// module path of a named type.
int QEXCdrTypeObject_getNameFromTypeCode(char *typeName, const QEXCdrTypeCode *typeCode, int scoped) {
  QEX_TO_PRECONDITION("QEXCdrTypeObject_getNameFromTypeCode", typeName == ((void *)0) || typeCode == ((void *)0),
                      return 0);
  return nameFromTypeCode(typeName, typeCode, scoped, 0);
}

// Finds a module by name or appends a new one with an empty library. The result points into the
// element array, so it is good only until the next append to the same library. Null means that an
// argument was null or an allocation failed.
QEXCdrTypeObjectModule *QEXCdrTypeObject_assertModule(QEXCdrTypeObjectTypeLibrary *library, const char *moduleName) {
  static const char *const METHOD = "QEXCdrTypeObject_assertModule";
  if (library == nullptr || moduleName == nullptr) {
    return nullptr;
  }
  const int32_t n = static_cast<int32_t>(library->element._length);
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectTypeLibraryElement *e = elementAt(library, i);
    // The element kind is tested first, since only a module element has a valid mod part to read.
    if (e->_d == QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT && e->_u.mod.name != nullptr &&
        strcmp(e->_u.mod.name, moduleName) == 0) {
      return &e->_u.mod;
    }
  }
  const int32_t index = appendElement(library, METHOD);
  if (index < 0) {
    return nullptr;
  }
  QEXCdrTypeObjectTypeLibraryElement *e = elementAt(library, index);
  // The kind is set before the two allocations, so if one of them fails the slot is already marked
  // as a module when the TypeObject is finalized.
  e->_d = QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT;
  if ((e->_u.mod.name = copyName(moduleName, METHOD)) == nullptr ||
      (e->_u.mod.library = newLibrary(METHOD)) == nullptr) {
    return nullptr;
  }
  return &e->_u.mod;
}

// Completes the part that all constructed types share: annotations, extensibility flag, identifier
// and name. Two names are involved. For "Mod::Point" the identifier is worked out while the name
// reads "Mod::Point", but the name that stays is "Point", as the modules around the element
// already give the rest.
int QEXCdrTypeObject_fillType(QEXCdrTypeObjectTypeLibraryElement *libraryElement, const QEXCdrTypeCode *tc,
                              char *buffer, int32_t bufferLength) {
  static const char *const METHOD = "QEXCdrTypeObject_fillType";
  QEX_TO_PRECONDITION(METHOD, libraryElement == ((void *)0) || tc == ((void *)0), return 0);
  QEXCdrTypeObjectType *type = QEXCdrTypeObjectTypeLibraryElement_get_type(libraryElement);
  if (type == nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "Type from TypeLibraryElement");
    return 0;
  }
  QEXCdrTypeObjectAnnotationUsageSeq_initialize(&type->annotation);
  QEXCdrExtensibilityKind extensibility;
  if (!QEXCdrTypeCode_get_extensibility_kind(tc, &extensibility)) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "TypeCode extensibility kind");
    return 0;
  }
  // Extensible types have neither flag, so 0 stands for every kind other than final and mutable.
  type->property.flag = extensibility == FINAL_EXTENSIBILITY     ? QEX_CDR_TYPE_OBJECT_TYPE_FLAG_FINAL
                        : extensibility == MUTABLE_EXTENSIBILITY ? QEX_CDR_TYPE_OBJECT_TYPE_FLAG_MUTABLE
                                                                 : 0;
  // Cleared before the identifier is worked out, so that no earlier value is left in the record.
  type->property.type_id._d = 0;
  type->property.type_id._u.constructed_type_id = 0;
  char name[kNameBufferSize];
  if (!QEXCdrTypeObject_getNameFromTypeCode(name, tc, 1)) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "TypeObject name");
    return 0;
  }
  // For the moment the name points to the local array. It must be set back to null before any
  // return, or the TypeObject would keep a pointer to a dead stack buffer and finalizing it would
  // treat that as heap memory.
  type->property.name = name;
  if (!QEXCdrTypeObjectTypeLibraryElement_getTypeId(libraryElement, buffer, bufferLength)) {
    type->property.name = nullptr;
    QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "TypeId");
    return 0;
  }
  type->property.name = nullptr;
  if (!QEXCdrTypeObject_getNameFromTypeCode(name, tc, 0)) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "TypeObject name");
    return 0;
  }
  // The lasting short name is a copy that the TypeObject owns. Once it is set,
  // QEXCdrTypeObjectTypeLibrary_findElementByName can find the type.
  type->property.name = copyName(name, METHOD);
  return type->property.name != nullptr;
}

// Entry point that starts the walk at depth 0. supported and memberCount may be null. self must
// already have a library, as the walk adds to it. buffer and bufferLength are passed down
// unchanged to the step that works out identifiers.
QEXCdrTypeObjectType *QEXCdrTypeObject_assertTypeFromTypeCode(QEXCdrTypeObject *self, int *supported,
                                                              int32_t *memberCount, const QEXCdrTypeCode *typeCode,
                                                              char *buffer, int32_t bufferLength) {
  QEX_TO_PRECONDITION(kAssertMethod, self == ((void *)0) || typeCode == ((void *)0), return nullptr);
  int local = 1;
  int *flag = supported != nullptr ? supported : &local;
  int32_t count = 0;
  QEXCdrTypeObjectType *type = assertType(self, flag, memberCount != nullptr ? memberCount : &count, typeCode, buffer,
                                          bufferLength, 0);
  return type;
}

// Builds the complete TypeObject for a TypeCode, in self or, if that is null, in a new structure.
// On failure the content is released and null returned; a structure allocated here is freed as
// well, while one passed in remains the caller's.
QEXCdrTypeObject *QEXCdrTypeObject_createFromTypeCode(QEXCdrTypeObject *self, const QEXCdrTypeCode *typeCode) {
  static const char *const METHOD = "QEXCdrTypeObject_createFromTypeCode";
  QEX_TO_PRECONDITION(METHOD, typeCode == ((void *)0), return nullptr);
  QEXCdrTypeObject *typeObject = self;
  if (typeObject == nullptr &&
      QEXOsapiHeap_allocateStructure(&typeObject, "struct QEXCdrTypeObject") == nullptr) {
    QEX_TO_ERROR(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(QEXCdrTypeObject)));
    return nullptr;
  }
  // The library pointer is cleared before initialization and replaced by a fresh, empty library
  // after it, so the walk starts with nothing to reuse.
  typeObject->library = nullptr;
  QEXCdrTypeObject_initialize_ex(typeObject, false, false);
  typeObject->library = newLibrary(METHOD);
  if (typeObject->library == nullptr) {
    if (self == nullptr) {
      QEXOsapiHeap_freeStructure(typeObject);
    }
    return nullptr;
  }
  int supported = 1;
  int32_t memberCount = 0;
  QEXCdrTypeObjectType *type =
      QEXCdrTypeObject_assertTypeFromTypeCode(typeObject, &supported, &memberCount, typeCode, nullptr, 0);
  if (type == nullptr) {
    // The severity follows the cause: a warning for a construct TypeObjects cannot hold, an error
    // for everything else.
    if (supported) {
      QEX_TO_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObject");
    } else {
      QEX_TO_WARN(METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObject");
    }
    QEXCdrTypeObject_finalize(typeObject);
    if (self == nullptr) {
      QEXOsapiHeap_freeStructure(typeObject);
    }
    return nullptr;
  }
  // The top-level type is recorded by its identifier. For a primitive TypeCode that is the
  // primitive's own identifier, and the library stays empty.
  typeObject->the_type = type->property.type_id;
  return typeObject;
}

// Releases what the TypeObject refers to but not the structure itself.
// QEXCdrTypeObjectFactory_deleteTypeObject relies on this and frees the surrounding block
// afterwards.
void QEXCdrTypeObject_destroyTypeObject(QEXCdrTypeObject *self) {
  QEX_TO_PRECONDITION("QEXCdrTypeObject_destroyTypeObject", self == ((void *)0), return);
  QEXCdrTypeObject_finalize(self);
}
