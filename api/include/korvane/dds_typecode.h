// Type codes as the function interface sees them: the core's type-code record itself (the record
// form that the factory builds, or the serialized form received from peers), read through
// operations that check their arguments and report failures through an exception code.
//
// Every operation that takes an exception-code pointer takes it last, accepts it null, stores
// DDS_EXCEPTION_NONE in it first, and on failure stores a code and returns a fixed failure value
// (null, false, 0 or the value its comment gives). The field queries never log and never change a
// type code; names, members and nested type codes they return point into the type code and stay
// valid as long as it lives unchanged (adding a member reallocates the member array).
//
// The whole-type operations (alias resolution, boundedness, optional members, extensibility
// consistency, unresolved symbols, member ids) follow nested type codes no deeper than
// QEX_CDR_TYPE_CODE_MAX_DEPTH levels; a deeper type gives DDS_EXCEPTION_BAD_TYPECODE (or false and
// "typecode error" logged where there is no exception code).
#pragma once

#include "korvane/cdr/type_code.h"
#include "korvane/dds_types.h"
#include "korvane/types/type_code.h"

using DDS_TypeCode = QEXCdrTypeCode;
using DDS_TypeCodeMember = QEXCdrTypeCodeMember;
// The indexed form is the same record: its kind word carries DDS_TYPECODE_FLAG_INDEXED and its
// _index field points to the member index.
using DDS_IndexedTypeCode = QEXCdrTypeCode;

// ---------------------------------------------------------------------------------------------
// Kinds
// ---------------------------------------------------------------------------------------------
using DDS_TCKind = QEXCdrTCKind;
inline constexpr DDS_TCKind DDS_TK_NULL = QEX_CDR_TK_NULL;
inline constexpr DDS_TCKind DDS_TK_SHORT = QEX_CDR_TK_SHORT;
inline constexpr DDS_TCKind DDS_TK_LONG = QEX_CDR_TK_LONG;
inline constexpr DDS_TCKind DDS_TK_USHORT = QEX_CDR_TK_USHORT;
inline constexpr DDS_TCKind DDS_TK_ULONG = QEX_CDR_TK_ULONG;
inline constexpr DDS_TCKind DDS_TK_FLOAT = QEX_CDR_TK_FLOAT;
inline constexpr DDS_TCKind DDS_TK_DOUBLE = QEX_CDR_TK_DOUBLE;
inline constexpr DDS_TCKind DDS_TK_BOOLEAN = QEX_CDR_TK_BOOLEAN;
inline constexpr DDS_TCKind DDS_TK_CHAR = QEX_CDR_TK_CHAR;
inline constexpr DDS_TCKind DDS_TK_OCTET = QEX_CDR_TK_OCTET;
inline constexpr DDS_TCKind DDS_TK_STRUCT = QEX_CDR_TK_STRUCT;
inline constexpr DDS_TCKind DDS_TK_UNION = QEX_CDR_TK_UNION;
inline constexpr DDS_TCKind DDS_TK_ENUM = QEX_CDR_TK_ENUM;
inline constexpr DDS_TCKind DDS_TK_STRING = QEX_CDR_TK_STRING;
inline constexpr DDS_TCKind DDS_TK_SEQUENCE = QEX_CDR_TK_SEQUENCE;
inline constexpr DDS_TCKind DDS_TK_ARRAY = QEX_CDR_TK_ARRAY;
inline constexpr DDS_TCKind DDS_TK_ALIAS = QEX_CDR_TK_ALIAS;
inline constexpr DDS_TCKind DDS_TK_LONGLONG = QEX_CDR_TK_LONGLONG;
inline constexpr DDS_TCKind DDS_TK_ULONGLONG = QEX_CDR_TK_ULONGLONG;
inline constexpr DDS_TCKind DDS_TK_LONGDOUBLE = QEX_CDR_TK_LONGDOUBLE;
inline constexpr DDS_TCKind DDS_TK_WCHAR = QEX_CDR_TK_WCHAR;
inline constexpr DDS_TCKind DDS_TK_WSTRING = QEX_CDR_TK_WSTRING;
inline constexpr DDS_TCKind DDS_TK_VALUE = QEX_CDR_TK_VALUE;
inline constexpr DDS_TCKind DDS_TK_SPARSE = QEX_CDR_TK_SPARSE;
inline constexpr DDS_TCKind DDS_TK_RAW_BYTES = QEX_CDR_TK_RAW_BYTES;
inline constexpr DDS_TCKind DDS_TK_RAW_BYTES_KEYED = QEX_CDR_TK_RAW_BYTES_KEYED;

// True for struct, union, value and sparse.
DDS_Boolean DDS_TCKind_is_aggregation(DDS_TCKind kind);
// True for 1 to 9, enum (12) and 17 to 20.
DDS_Boolean DDS_TCKind_is_primitive(DDS_TCKind kind);
// The position of a primitive kind in the order char, wchar, octet, short, unsigned short, long,
// unsigned long, long long, unsigned long long, float, double, long double, boolean, enum;
// 0xFFFF for any other kind.
DDS_UnsignedShort DDS_TCKind_to_primitive_index(DDS_TCKind kind);

// ---------------------------------------------------------------------------------------------
// Exception codes (value 1 is never produced)
// ---------------------------------------------------------------------------------------------
typedef DDS_Long DDS_ExceptionCode_t;
enum : DDS_ExceptionCode_t {
  DDS_EXCEPTION_NONE = 0,
  DDS_EXCEPTION_SYSTEM = 2,
  DDS_EXCEPTION_BAD_PARAMETER = 3,
  DDS_EXCEPTION_NO_MEMORY = 4,
  DDS_EXCEPTION_BAD_TYPECODE = 5,
  DDS_EXCEPTION_BAD_KIND = 6,
  DDS_EXCEPTION_BOUNDS = 7,
  DDS_EXCEPTION_IMMUTABLE_TYPECODE = 8,
  DDS_EXCEPTION_BAD_MEMBER_NAME = 9,
  DDS_EXCEPTION_BAD_MEMBER_ID = 10,
};

// ---------------------------------------------------------------------------------------------
// Member flags, visibility, value modifiers, extensibility
// ---------------------------------------------------------------------------------------------
// One octet per member; 0 is an optional member, and a key member is always required.
inline constexpr DDS_Octet DDS_MEMBER_FLAG_KEY = QEX_CDR_TYPE_CODE_KEY_MEMBER;
inline constexpr DDS_Octet DDS_MEMBER_FLAG_REQUIRED = QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER;

typedef DDS_Short DDS_Visibility;
inline constexpr DDS_Visibility DDS_VISIBILITY_PRIVATE = QEX_CDR_PRIVATE_MEMBER;
inline constexpr DDS_Visibility DDS_VISIBILITY_PUBLIC = QEX_CDR_PUBLIC_MEMBER;

typedef DDS_Short DDS_ValueModifier;
inline constexpr DDS_ValueModifier DDS_VALUE_MODIFIER_NONE = QEX_CDR_VM_NONE;
inline constexpr DDS_ValueModifier DDS_VALUE_MODIFIER_CUSTOM = QEX_CDR_VM_CUSTOM;
inline constexpr DDS_ValueModifier DDS_VALUE_MODIFIER_ABSTRACT = QEX_CDR_VM_ABSTRACT;
inline constexpr DDS_ValueModifier DDS_VALUE_MODIFIER_TRUNCATABLE = QEX_CDR_VM_TRUNCATABLE;

using DDS_ExtensibilityKind = QEXCdrExtensibilityKind;
inline constexpr DDS_ExtensibilityKind DDS_FINAL_EXTENSIBILITY = FINAL_EXTENSIBILITY;
inline constexpr DDS_ExtensibilityKind DDS_EXTENSIBLE_EXTENSIBILITY = EXTENSIBLE_EXTENSIBILITY;
inline constexpr DDS_ExtensibilityKind DDS_MUTABLE_EXTENSIBILITY = MUTABLE_EXTENSIBILITY;

// Bits of the record's kind word.
inline constexpr DDS_UnsignedLong DDS_TYPECODE_FLAG_INDEXED = QEX_CDR_TYPE_CODE_INDEXED;
inline constexpr DDS_UnsignedLong DDS_TYPECODE_FLAG_FINAL = QEX_CDR_TYPE_CODE_FINAL;
inline constexpr DDS_UnsignedLong DDS_TYPECODE_FLAG_MUTABLE = QEX_CDR_TYPE_CODE_MUTABLE;

// ---------------------------------------------------------------------------------------------
// Field queries (both forms). Accepted kinds in brackets; any other kind gives
// DDS_EXCEPTION_BAD_KIND, an index at or beyond its count DDS_EXCEPTION_BOUNDS, a field the core
// cannot read DDS_EXCEPTION_BAD_TYPECODE.
// ---------------------------------------------------------------------------------------------
// Failure value DDS_TK_NULL.
DDS_TCKind DDS_TypeCode_kind(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [struct, union, enum, alias, value, sparse]
const char *DDS_TypeCode_name(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [struct, union, enum, value, sparse]
DDS_UnsignedLong DDS_TypeCode_member_count(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
const char *DDS_TypeCode_member_name(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex);
// [struct, union, enum, value] The member record; a serialized type code has none (bad type code).
const DDS_TypeCodeMember *DDS_TypeCode_get_member(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                                  DDS_ExceptionCode_t *ex);
// [struct, union, value, sparse] Unions report 0 and false.
DDS_Octet DDS_TypeCode_get_member_flags(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCode_is_member_key(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCode_is_member_required(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                            DDS_ExceptionCode_t *ex);
// [struct, value, sparse]
DDS_Visibility DDS_TypeCode_member_visibility(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                              DDS_ExceptionCode_t *ex);
// [enum]
DDS_Long DDS_TypeCode_member_ordinal(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex);
// [union]
DDS_UnsignedLong DDS_TypeCode_member_label_count(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                                 DDS_ExceptionCode_t *ex);
DDS_Long DDS_TypeCode_member_label(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                   DDS_UnsignedLong label_index, DDS_ExceptionCode_t *ex);
// [struct, union, value, sparse] Representations: a sparse member has one or more of its own; every
// other member has exactly one, itself.
DDS_UnsignedShort DDS_TypeCode_member_representation_count(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                                           DDS_ExceptionCode_t *ex);
// 0x7FFFFFFF when the type code, its kind or the core's read fails; 0 for a failed count or bound.
DDS_Long DDS_TypeCode_member_representation_id(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                               DDS_UnsignedLong representation_index, DDS_ExceptionCode_t *ex);
DDS_Long DDS_TypeCode_member_id(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCode_member_representation_type(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                                      DDS_UnsignedLong representation_index,
                                                      DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCode_member_type(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex);
// -1 for a member that is no bitfield; a union member gives bad type code.
DDS_Short DDS_TypeCode_member_representation_bitfield_bits(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                                           DDS_UnsignedLong representation_index,
                                                           DDS_ExceptionCode_t *ex);
DDS_Short DDS_TypeCode_member_bitfield_bits(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                            DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCode_is_member_representation_bitfield(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                                           DDS_UnsignedLong representation_index,
                                                           DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCode_is_member_bitfield(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                            DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCode_is_member_representation_pointer(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                                          DDS_UnsignedLong representation_index,
                                                          DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCode_is_member_pointer(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                           DDS_ExceptionCode_t *ex);
// [string, wstring, sequence, array, raw bytes, keyed raw bytes] For an array the first dimension.
DDS_UnsignedLong DDS_TypeCode_length(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [sequence, array, alias]
DDS_TypeCode *DDS_TypeCode_content_type(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [struct, value, sparse] A base of kind DDS_TK_NULL counts as no base: null with no error.
DDS_TypeCode *DDS_TypeCode_concrete_base_type(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [union]
DDS_TypeCode *DDS_TypeCode_discriminator_type(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [union] Negative: no default member.
DDS_Long DDS_TypeCode_default_index(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [array]
DDS_UnsignedLong DDS_TypeCode_array_dimension_count(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
DDS_UnsignedLong DDS_TypeCode_array_dimension(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                              DDS_ExceptionCode_t *ex);
// Product of all dimensions; on a dimension that cannot be read, the product of those before it.
DDS_UnsignedLong DDS_TypeCode_element_count(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [struct, value, sparse]
DDS_ValueModifier DDS_TypeCode_type_modifier(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [alias]
DDS_Boolean DDS_TypeCode_is_alias_pointer(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [struct, alias, value, sparse]
DDS_Boolean DDS_TypeCode_is_keyed(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [any] Failure value DDS_EXTENSIBLE_EXTENSIBILITY, also for a null type code.
DDS_ExtensibilityKind DDS_TypeCode_extensibility_kind(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);

// Queries of a member record (from DDS_TypeCode_get_member); bad type code when the core refuses.
DDS_Long DDS_TypeCodeMember_get_id(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex);
const char *DDS_TypeCodeMember_get_name(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeMember_get_type(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeMember_is_bitfield(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeMember_is_key(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeMember_is_pointer(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeMember_is_required(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex);

// ---------------------------------------------------------------------------------------------
// Writable references into the record form, for filling in a type or bound that is resolved
// later. A type code held in serialized form cannot be changed: null with
// DDS_EXCEPTION_IMMUTABLE_TYPECODE.
// ---------------------------------------------------------------------------------------------
// [struct, value, sparse] the base type field.
DDS_TypeCode **DDS_TypeCode_concrete_base_type_refI(DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [sequence, array, alias] the content type field.
DDS_TypeCode **DDS_TypeCode_content_type_refI(DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [union] the discriminator type field.
DDS_TypeCode **DDS_TypeCode_discriminator_type_refI(DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [string, wstring, sequence, array, raw bytes, keyed raw bytes] the bound (an array's first
// dimension).
DDS_UnsignedLong *DDS_TypeCode_length_refI(DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// [array] dimension index.
DDS_UnsignedLong *DDS_TypeCode_array_dimension_refI(DDS_TypeCode *self, DDS_UnsignedLong index,
                                                    DDS_ExceptionCode_t *ex);
// [union] label label_index of member member_index.
DDS_Long *DDS_TypeCode_member_label_refI(DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                         DDS_UnsignedLong label_index, DDS_ExceptionCode_t *ex);
// [struct, union, value, sparse] the type field of member index.
DDS_TypeCode **DDS_TypeCode_member_type_refI(DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex);
// Sets the two extensibility bits of a record-form type code (final, mutable, or neither for
// extensible and any other value). No checks: the factory calls it on records it builds.
void DDS_TypeCode_set_extensibility_kindI(DDS_TypeCode *self, DDS_ExtensibilityKind kind);

// ---------------------------------------------------------------------------------------------
// Whole-type properties (both forms)
// ---------------------------------------------------------------------------------------------
// The first type behind any number of aliases; a type code that is no alias gives bad kind.
DDS_TypeCode *DDS_TypeCode_resolve_alias(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// The type code itself when it is no alias, else the first type behind its aliases; null (logged)
// on a failure.
DDS_TypeCode *DDS_TypeCode_get_content_no_alias(const DDS_TypeCode *self);
// [struct, value, sparse] The base type with its aliases followed; null when there is none.
DDS_TypeCode *DDS_TypeCode_concrete_base_no_alias(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCode_equal(const DDS_TypeCode *self, const DDS_TypeCode *other, DDS_ExceptionCode_t *ex);
// Prints the type as IDL through the log's print function.
void DDS_TypeCode_print_IDL(const DDS_TypeCode *self, DDS_UnsignedLong indent, DDS_ExceptionCode_t *ex);
// Whether a sample (or, with key_only, its key) can hold an unbounded string, wide string or
// sequence.
DDS_Boolean DDS_TypeCode_is_unbounded(const DDS_TypeCode *self, DDS_Boolean key_only, DDS_ExceptionCode_t *ex);
// Whether the type or anything inside it has an optional struct or value member.
DDS_Boolean DDS_TypeCode_has_optional_members(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// Whether no member of a final or extensible type has an element type that is extensible or
// mutable, at any depth; inconsistencies are printed.
DDS_Boolean DDS_TypeCode_is_member_extensibility_consistent(const DDS_TypeCode *self);
// Whether the type refers, at any depth, to a type named "QEX_UnresolvedType".
DDS_Boolean DDS_TypeCode_has_unresolved_symbols(const DDS_TypeCode *self);
// Whether self is of other's kind (struct and value count as one) and has every member id other
// has, through base chains and collection elements.
DDS_Boolean DDS_TypeCode_contains_member_ids_of(const DDS_TypeCode *self, const DDS_TypeCode *other,
                                                DDS_ExceptionCode_t *ex);
// Bytes of the type code's serialized form.
DDS_UnsignedLong DDS_TypeCode_get_serialized_size(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// Serialized size of the TypeObject made from the type code; DDS_EXCEPTION_SYSTEM when none can be
// made.
DDS_UnsignedLong DDS_TypeCode_get_type_object_serialized_size(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// Largest serialized sample (little-endian CDR from offset 0), the encapsulation header included
// when include_encapsulation is set.
DDS_UnsignedLong DDS_TypeCode_get_cdr_serialized_sample_max_size(const DDS_TypeCode *self,
                                                                 DDS_Boolean include_encapsulation);
