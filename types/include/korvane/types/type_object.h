// The TypeObject records: the in-memory form of a type description (its library of type
// descriptions, modules, structures, unions, enumerations, collections, aliases, bit sets and
// annotation types, down to names, flags and type identifiers), each with its value operations and
// its sequence family.
//
// Every record T has five value operations: QEXCdrTypeObject<T>_initialize_ex (value,
// allocatePointers, allocateMemory) and QEXCdrTypeObject<T>_copy (destination, source), which return
// false at the first member that fails; QEXCdrTypeObject<T>_finalize_ex (value, deletePointers); and
// _initialize and _finalize, which pass true for every flag. Members are handled in declaration
// order. With allocateMemory every name gets a buffer of 256 characters and its terminator and every
// list one initialized slot (maximum 1, length 0); without it nothing is allocated and an initialized
// value is reset in place (names emptied, lists at length 0 with their buffers kept). A copy never
// allocates: names go into the destination's buffers and lists into its existing slots, so a copy
// fails when a source name is longer than 256 characters or a destination list has fewer slots than
// the source holds. A library pointer is allocated only with both flags and freed only with
// deletePointers. None of these operations logs; the sequence operations log their own failures.
//
// A type description begins with its header (QEXCdrTypeObjectType, or QEXCdrTypeObjectCollectionType
// for the collection types) as its base, so the storage of any type arm of a library element reads as
// a QEXCdrTypeObjectType.
#pragma once

#include <cstddef>
#include <cstdint>

#include "korvane/cdr/stream.h"
#include "korvane/types/type_object_sequence.h"

// Declares the five value operations of record TYPE under PREFIX.
#define QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(PREFIX, TYPE)                                 \
  bool PREFIX##_initialize(TYPE *value);                                                \
  bool PREFIX##_initialize_ex(TYPE *value, bool allocatePointers, bool allocateMemory); \
  void PREFIX##_finalize(TYPE *value);                                                  \
  void PREFIX##_finalize_ex(TYPE *value, bool deletePointers);                          \
  bool PREFIX##_copy(TYPE *dst, const TYPE *src)

// The longest name a TypeObject name buffer holds, without its terminator.
constexpr uint32_t QEX_CDR_TYPE_OBJECT_NAME_MAX_LENGTH = 256;

// Scalars.
typedef int32_t QEXCdrTypeObjectLong;
typedef uint32_t QEXCdrTypeObjectMemberId;
typedef uint16_t QEXCdrTypeObjectMemberFlag;
typedef uint16_t QEXCdrTypeObjectTypeFlag;
typedef int16_t QEXCdrTypeObjectTypeKind;
typedef int16_t QEXCdrTypeObjectPrimitiveTypeId;
typedef uint32_t QEXCdrTypeObjectBound;
// A name: a heap string of at most 256 characters (null while the value holds no buffer).
typedef char *QEXCdrTypeObjectObjectName;

// Member flag bits.
constexpr QEXCdrTypeObjectMemberFlag QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY = 0x1;
constexpr QEXCdrTypeObjectMemberFlag QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_OPTIONAL = 0x2;
constexpr QEXCdrTypeObjectMemberFlag QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_SHAREABLE = 0x4;
constexpr QEXCdrTypeObjectMemberFlag QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_UNION_DEFAULT = 0x8;
// Type flag bits (neither of the first two: extensible).
constexpr QEXCdrTypeObjectTypeFlag QEX_CDR_TYPE_OBJECT_TYPE_FLAG_FINAL = 0x1;
constexpr QEXCdrTypeObjectTypeFlag QEX_CDR_TYPE_OBJECT_TYPE_FLAG_MUTABLE = 0x2;
constexpr QEXCdrTypeObjectTypeFlag QEX_CDR_TYPE_OBJECT_TYPE_FLAG_NESTED = 0x4;

// The kinds of library element, in their declaration order (not numeric order).
enum QEXCdrTypeObjectTypeLibraryElementKind : int32_t {
  QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT = 16,
  QEX_CDR_TYPE_OBJECT_ANNOTATION_TYPE_ELEMENT = 23,
  QEX_CDR_TYPE_OBJECT_ARRAY_TYPE_ELEMENT = 17,
  QEX_CDR_TYPE_OBJECT_BITSET_TYPE_ELEMENT = 15,
  QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT = 14,
  QEX_CDR_TYPE_OBJECT_MAP_TYPE_ELEMENT = 20,
  QEX_CDR_TYPE_OBJECT_SEQUENCE_TYPE_ELEMENT = 18,
  QEX_CDR_TYPE_OBJECT_STRING_TYPE_ELEMENT = 19,
  QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT = 22,
  QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT = 21,
  QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT = 24,
};

// The identifier by which one type refers to another: _d 0 to 13 a primitive kind, any other value
// a 64-bit constructed-type id.
struct QEXCdrTypeObjectTypeId {
  QEXCdrTypeObjectTypeKind _d;
  union {
    QEXCdrTypeObjectPrimitiveTypeId primitive_type_id;
    uint64_t constructed_type_id;
  } _u;
};

// A 128-bit floating-point value, kept as its 16 bytes.
struct QEXCdrTypeObjectFloat128 {
  unsigned char bytes[16];
};

// The value of an annotation member: a union on the type kind. The scalar arms share one storage;
// the wide-string buffer of the string arm (_d 19) is kept beside them, so that a value of another
// arm never overwrites it and finalizing frees it whatever the arm.
struct QEXCdrTypeObjectAnnotationMemberValue {
  QEXCdrTypeObjectTypeKind _d;
  struct {
    union {
      bool boolean_value;
      uint8_t byte_value;
      int16_t int_16_value;
      uint16_t uint_16_value;
      int32_t int_32_value;
      uint32_t uint_32_value;
      int64_t int_64_value;
      uint64_t uint_64_value;
      float float_32_value;
      double float_64_value;
      QEXCdrTypeObjectFloat128 float_128_value;
      char character_value;
      QEXCdrWchar wide_character_value;
      int32_t enumeration_value;
    };
    QEXCdrWchar *string_value;  // at most 256 wide characters and the terminator
  } _u;
};

struct QEXCdrTypeObjectAnnotationUsageMember;
struct QEXCdrTypeObjectAnnotationUsage;
struct QEXCdrTypeObjectAnnotationMember;
struct QEXCdrTypeObjectMember;
struct QEXCdrTypeObjectUnionMember;
struct QEXCdrTypeObjectEnumeratedConstant;
struct QEXCdrTypeObjectBit;
struct QEXCdrTypeObjectTypeLibraryElement;

QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectLongSeq, QEXCdrTypeObjectLong);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectMemberIdSeq, QEXCdrTypeObjectMemberId);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectMemberFlagSeq, QEXCdrTypeObjectMemberFlag);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectTypeFlagSeq, QEXCdrTypeObjectTypeFlag);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectTypeKindSeq, QEXCdrTypeObjectTypeKind);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectTypeLibraryElementKindSeq, QEXCdrTypeObjectTypeLibraryElementKind);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectPrimitiveTypeIdSeq, QEXCdrTypeObjectPrimitiveTypeId);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectBoundSeq, QEXCdrTypeObjectBound);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectObjectNameSeq, QEXCdrTypeObjectObjectName);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectTypeIdSeq, QEXCdrTypeObjectTypeId);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectAnnotationMemberValueSeq, QEXCdrTypeObjectAnnotationMemberValue);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectAnnotationUsageMemberSeq, QEXCdrTypeObjectAnnotationUsageMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectAnnotationUsageSeq, QEXCdrTypeObjectAnnotationUsage);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectAnnotationMemberSeq, QEXCdrTypeObjectAnnotationMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectMemberSeq, QEXCdrTypeObjectMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectUnionMemberSeq, QEXCdrTypeObjectUnionMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectEnumeratedConstantSeq, QEXCdrTypeObjectEnumeratedConstant);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectBitSeq, QEXCdrTypeObjectBit);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectTypeLibraryElementSeq, QEXCdrTypeObjectTypeLibraryElement);

// One member value of an annotation usage.
struct QEXCdrTypeObjectAnnotationUsageMember {
  QEXCdrTypeObjectMemberId member_id;
  QEXCdrTypeObjectAnnotationMemberValue value;
};

// One annotation applied to a type or a member.
struct QEXCdrTypeObjectAnnotationUsage {
  QEXCdrTypeObjectTypeId type_id;
  QEXCdrTypeObjectAnnotationUsageMemberSeq member;
};

struct QEXCdrTypeObjectMemberProperty {
  QEXCdrTypeObjectMemberFlag flag;
  QEXCdrTypeObjectMemberId member_id;
  QEXCdrTypeObjectTypeId type_id;
  QEXCdrTypeObjectObjectName name;
};

// The member header: every member record begins with it.
struct QEXCdrTypeObjectMember {
  QEXCdrTypeObjectMemberProperty property;
  QEXCdrTypeObjectAnnotationUsageSeq annotation;
};

struct QEXCdrTypeObjectTypeProperty {
  QEXCdrTypeObjectTypeFlag flag;
  QEXCdrTypeObjectTypeId type_id;
  QEXCdrTypeObjectObjectName name;
};

// The type header: every type description begins with it.
struct QEXCdrTypeObjectType {
  QEXCdrTypeObjectTypeProperty property;
  QEXCdrTypeObjectAnnotationUsageSeq annotation;
};

// One member of a union type and the case labels that select it.
struct QEXCdrTypeObjectUnionMember : QEXCdrTypeObjectMember {
  QEXCdrTypeObjectLongSeq label;
};

// One member of an annotation type with its default value.
struct QEXCdrTypeObjectAnnotationMember : QEXCdrTypeObjectMember {
  QEXCdrTypeObjectAnnotationMemberValue default_value;
};

struct QEXCdrTypeObjectEnumeratedConstant {
  int32_t value;
  QEXCdrTypeObjectObjectName name;
};

struct QEXCdrTypeObjectBit {
  int32_t index;
  QEXCdrTypeObjectObjectName name;
};

struct QEXCdrTypeObjectAliasType : QEXCdrTypeObjectType {
  QEXCdrTypeObjectTypeId base_type;
};

struct QEXCdrTypeObjectAnnotationType : QEXCdrTypeObjectType {
  QEXCdrTypeObjectTypeId base_type;
  QEXCdrTypeObjectAnnotationMemberSeq member;
};

struct QEXCdrTypeObjectBitSetType : QEXCdrTypeObjectType {
  QEXCdrTypeObjectBound bit_bound;
  QEXCdrTypeObjectBitSeq bit;
};

struct QEXCdrTypeObjectEnumerationType : QEXCdrTypeObjectType {
  QEXCdrTypeObjectBound bit_bound;
  QEXCdrTypeObjectEnumeratedConstantSeq constant;
};

// The part that the array, sequence, string and map types share.
struct QEXCdrTypeObjectCollectionType : QEXCdrTypeObjectType {
  QEXCdrTypeObjectTypeId element_type;
  bool element_shared;
};

struct QEXCdrTypeObjectArrayType : QEXCdrTypeObjectCollectionType {
  QEXCdrTypeObjectBoundSeq bound;
};

struct QEXCdrTypeObjectSequenceType : QEXCdrTypeObjectCollectionType {
  QEXCdrTypeObjectBound bound;
};

struct QEXCdrTypeObjectStringType : QEXCdrTypeObjectCollectionType {
  QEXCdrTypeObjectBound bound;
};

struct QEXCdrTypeObjectMapType : QEXCdrTypeObjectCollectionType {
  QEXCdrTypeObjectTypeId key_element_type;
  QEXCdrTypeObjectBound bound;
};

struct QEXCdrTypeObjectStructureType : QEXCdrTypeObjectType {
  QEXCdrTypeObjectTypeId base_type;
  QEXCdrTypeObjectMemberSeq member;
};

// The first member describes the discriminator, the others are the cases.
struct QEXCdrTypeObjectUnionType : QEXCdrTypeObjectType {
  QEXCdrTypeObjectUnionMemberSeq member;
};

// The elements of one scope.
struct QEXCdrTypeObjectTypeLibrary {
  QEXCdrTypeObjectTypeLibraryElementSeq element;
};

// A named scope that holds a nested library (owned; null when there is none).
struct QEXCdrTypeObjectModule {
  QEXCdrTypeObjectObjectName name;
  QEXCdrTypeObjectTypeLibrary *library;
};

// One library element: the arm that _d selects is live.
struct QEXCdrTypeObjectTypeLibraryElement {
  QEXCdrTypeObjectTypeLibraryElementKind _d;
  union {
    QEXCdrTypeObjectAliasType alias_type;
    QEXCdrTypeObjectAnnotationType annotation_type;
    QEXCdrTypeObjectArrayType array_type;
    QEXCdrTypeObjectBitSetType bitset_type;
    QEXCdrTypeObjectEnumerationType enumeration_type;
    QEXCdrTypeObjectMapType map_type;
    QEXCdrTypeObjectSequenceType sequence_type;
    QEXCdrTypeObjectStringType string_type;
    QEXCdrTypeObjectStructureType structure_type;
    QEXCdrTypeObjectUnionType union_type;
    QEXCdrTypeObjectModule mod;
  } _u;
};

// A TypeObject: the library of type descriptions (owned; may be null) and the id of the type it
// describes.
struct QEXCdrTypeObject {
  QEXCdrTypeObjectTypeLibrary *library;
  QEXCdrTypeObjectTypeId the_type;
};

QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectMemberPropertySeq, QEXCdrTypeObjectMemberProperty);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectTypePropertySeq, QEXCdrTypeObjectTypeProperty);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectTypeSeq, QEXCdrTypeObjectType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectAliasTypeSeq, QEXCdrTypeObjectAliasType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectAnnotationTypeSeq, QEXCdrTypeObjectAnnotationType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectBitSetTypeSeq, QEXCdrTypeObjectBitSetType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectEnumerationTypeSeq, QEXCdrTypeObjectEnumerationType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectCollectionTypeSeq, QEXCdrTypeObjectCollectionType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectArrayTypeSeq, QEXCdrTypeObjectArrayType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectSequenceTypeSeq, QEXCdrTypeObjectSequenceType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectStringTypeSeq, QEXCdrTypeObjectStringType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectMapTypeSeq, QEXCdrTypeObjectMapType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectStructureTypeSeq, QEXCdrTypeObjectStructureType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectUnionTypeSeq, QEXCdrTypeObjectUnionType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectTypeLibrarySeq, QEXCdrTypeObjectTypeLibrary);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectModuleSeq, QEXCdrTypeObjectModule);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(QEXCdrTypeObjectSeq, QEXCdrTypeObject);

// Value operations.
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectLong, QEXCdrTypeObjectLong);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectMemberId, QEXCdrTypeObjectMemberId);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectMemberFlag, QEXCdrTypeObjectMemberFlag);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectTypeFlag, QEXCdrTypeObjectTypeFlag);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectTypeKind, QEXCdrTypeObjectTypeKind);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectTypeLibraryElementKind, QEXCdrTypeObjectTypeLibraryElementKind);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectPrimitiveTypeId, QEXCdrTypeObjectPrimitiveTypeId);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectBound, QEXCdrTypeObjectBound);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectObjectName, QEXCdrTypeObjectObjectName);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectTypeId, QEXCdrTypeObjectTypeId);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectAnnotationMemberValue, QEXCdrTypeObjectAnnotationMemberValue);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectAnnotationUsageMember, QEXCdrTypeObjectAnnotationUsageMember);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectAnnotationUsage, QEXCdrTypeObjectAnnotationUsage);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectMemberProperty, QEXCdrTypeObjectMemberProperty);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectMember, QEXCdrTypeObjectMember);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectTypeProperty, QEXCdrTypeObjectTypeProperty);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectType, QEXCdrTypeObjectType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectUnionMember, QEXCdrTypeObjectUnionMember);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectAnnotationMember, QEXCdrTypeObjectAnnotationMember);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectEnumeratedConstant, QEXCdrTypeObjectEnumeratedConstant);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectBit, QEXCdrTypeObjectBit);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectAliasType, QEXCdrTypeObjectAliasType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectAnnotationType, QEXCdrTypeObjectAnnotationType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectBitSetType, QEXCdrTypeObjectBitSetType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectEnumerationType, QEXCdrTypeObjectEnumerationType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectCollectionType, QEXCdrTypeObjectCollectionType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectArrayType, QEXCdrTypeObjectArrayType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectSequenceType, QEXCdrTypeObjectSequenceType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectStringType, QEXCdrTypeObjectStringType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectMapType, QEXCdrTypeObjectMapType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectStructureType, QEXCdrTypeObjectStructureType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectUnionType, QEXCdrTypeObjectUnionType);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectTypeLibraryElement, QEXCdrTypeObjectTypeLibraryElement);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectTypeLibrary, QEXCdrTypeObjectTypeLibrary);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObjectModule, QEXCdrTypeObjectModule);
QEX_CDR_TYPE_OBJECT_VALUE_DECLARE(QEXCdrTypeObject, QEXCdrTypeObject);

// The extra operations of the enumerations and unions.
bool QEXCdrTypeObjectMemberFlag_getValues(QEXCdrTypeObjectMemberFlagSeq *values);                 // 1, 2, 4, 8
bool QEXCdrTypeObjectTypeFlag_getValues(QEXCdrTypeObjectTypeFlagSeq *values);                     // 1, 2, 4
bool QEXCdrTypeObjectTypeLibraryElementKind_getValues(QEXCdrTypeObjectTypeLibraryElementKindSeq *values);
QEXCdrTypeObjectTypeKind QEXCdrTypeObjectTypeId_getDefaultDiscriminator();                         // 14
QEXCdrTypeObjectTypeKind QEXCdrTypeObjectAnnotationMemberValue_getDefaultDiscriminator();          // 1
QEXCdrTypeObjectTypeLibraryElementKind QEXCdrTypeObjectTypeLibraryElement_getDefaultDiscriminator(); // 14
bool QEXCdrTypeObjectTypeLibraryElement_isDiscriminatorValid(QEXCdrTypeObjectTypeLibraryElementKind kind);
