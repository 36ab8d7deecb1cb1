// The type-code factory: the one place where type codes of the record form are made, copied and
// destroyed, and the operations that append members to them.
//
// The factory creates a type code of every constructed kind from a name and a member list, hands
// out the shared built-in records of the null and primitive kinds, clones a type code of either
// form and deletes what it (or the indexed conversion, or the TypeObject conversion) made. A
// record made here owns its name, dimensions, members (their names, labels and representations)
// and every nested type that is not a built-in record; built-in records are shared, never copied
// into, finalized or freed.
//
// Every operation takes the factory first and the exception-code pointer last (it may be null):
// it stores 0 there on entry and, on failure, a code and a fixed failure value (null, false, -1).
// The caller owns every type code a create or clone returns and releases it with
// DDS_TypeCodeFactory_delete_tc.
#pragma once

#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_member_seq.h"
#include "korvane/dds_types.h"

// The factory: one stateless object, never created or destroyed.
struct DDS_TypeCodeFactory;

// The built-in records of the null and primitive kinds: the kind word alone, default index -1,
// every other field zero.
extern DDS_TypeCode DDS_g_tc_null;
extern DDS_TypeCode DDS_g_tc_short;
extern DDS_TypeCode DDS_g_tc_long;
extern DDS_TypeCode DDS_g_tc_ushort;
extern DDS_TypeCode DDS_g_tc_ulong;
extern DDS_TypeCode DDS_g_tc_float;
extern DDS_TypeCode DDS_g_tc_double;
extern DDS_TypeCode DDS_g_tc_boolean;
extern DDS_TypeCode DDS_g_tc_char;
extern DDS_TypeCode DDS_g_tc_octet;
extern DDS_TypeCode DDS_g_tc_longlong;
extern DDS_TypeCode DDS_g_tc_ulonglong;
extern DDS_TypeCode DDS_g_tc_longdouble;
extern DDS_TypeCode DDS_g_tc_wchar;

DDS_TypeCodeFactory *DDS_TypeCodeFactory_get_instance();
// The built-in record of kind 0-9 or 17-20; null for any other kind.
DDS_TypeCode *DDS_TypeCodeFactory_get_primitive_tc(DDS_TypeCodeFactory *self, DDS_TCKind kind);

DDS_TypeCode *DDS_TypeCodeFactory_create_struct_tc(DDS_TypeCodeFactory *self, const char *name,
                                                   const DDS_StructMemberSeq *members, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_struct_tc_ex(DDS_TypeCodeFactory *self, const char *name,
                                                      DDS_ExtensibilityKind extensibility,
                                                      const DDS_StructMemberSeq *members, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_value_tc(DDS_TypeCodeFactory *self, const char *name,
                                                  DDS_ValueModifier type_modifier,
                                                  const DDS_TypeCode *concrete_base,
                                                  const DDS_ValueMemberSeq *members, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_value_tc_ex(DDS_TypeCodeFactory *self, const char *name,
                                                     DDS_ExtensibilityKind extensibility,
                                                     DDS_ValueModifier type_modifier,
                                                     const DDS_TypeCode *concrete_base,
                                                     const DDS_ValueMemberSeq *members, DDS_ExceptionCode_t *ex);
// A sparse value type without members; representations are added with DDS_TypeCode_add_member
// and DDS_TypeCode_add_representation.
DDS_TypeCode *DDS_TypeCodeFactory_create_sparse_tc(DDS_TypeCodeFactory *self, const char *name,
                                                   DDS_ValueModifier type_modifier,
                                                   const DDS_TypeCode *concrete_base, DDS_ExceptionCode_t *ex);
// default_index: -1 for no default member, else the index of the default member (below the
// member count).
DDS_TypeCode *DDS_TypeCodeFactory_create_union_tc(DDS_TypeCodeFactory *self, const char *name,
                                                  const DDS_TypeCode *discriminator_type, DDS_Long default_index,
                                                  const DDS_UnionMemberSeq *members, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_union_tc_ex(DDS_TypeCodeFactory *self, const char *name,
                                                     DDS_ExtensibilityKind extensibility,
                                                     const DDS_TypeCode *discriminator_type, DDS_Long default_index,
                                                     const DDS_UnionMemberSeq *members, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_enum_tc(DDS_TypeCodeFactory *self, const char *name,
                                                 const DDS_EnumMemberSeq *members, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_enum_tc_ex(DDS_TypeCodeFactory *self, const char *name,
                                                    DDS_ExtensibilityKind extensibility,
                                                    const DDS_EnumMemberSeq *members, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_alias_tc(DDS_TypeCodeFactory *self, const char *name,
                                                  const DDS_TypeCode *original_type, DDS_Boolean is_pointer,
                                                  DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_string_tc(DDS_TypeCodeFactory *self, DDS_UnsignedLong bound,
                                                   DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_wstring_tc(DDS_TypeCodeFactory *self, DDS_UnsignedLong bound,
                                                    DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_sequence_tc(DDS_TypeCodeFactory *self, DDS_UnsignedLong bound,
                                                     const DDS_TypeCode *element_type, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_array_tc(DDS_TypeCodeFactory *self, const DDS_UnsignedLongSeq *dimensions,
                                                  const DDS_TypeCode *element_type, DDS_ExceptionCode_t *ex);
DDS_TypeCode *DDS_TypeCodeFactory_create_raw_bytes_tc(DDS_TypeCodeFactory *self, DDS_UnsignedLong max_length,
                                                      DDS_Boolean keyed, DDS_ExceptionCode_t *ex);

// A new deep copy of a type code of either form (a built-in record gives a new heap record).
DDS_TypeCode *DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory *self, const DDS_TypeCode *tc,
                                           DDS_ExceptionCode_t *ex);
// With allocate true: a new copy stored through tc_out. With allocate false: the serialized form
// of the type code written into the caller's buffer *tc_out of size bytes.
void DDS_TypeCodeFactory_clone_tc_no_mem(DDS_TypeCodeFactory *self, const DDS_TypeCode *tc_in, DDS_Boolean allocate,
                                         DDS_TypeCode **tc_out, DDS_UnsignedLong size, DDS_ExceptionCode_t *ex);
// A new heap record that takes over everything the source record owned; the source is left an
// empty long type code that owns nothing. Null when memory runs out.
DDS_TypeCode *DDS_TypeCodeFactory_move_tc(DDS_TypeCodeFactory *self, DDS_TypeCode *source);
// Frees a type code of either form with everything it owns; a built-in record is left alone.
void DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, DDS_ExceptionCode_t *ex);

struct DDS_StringSeq;
// The type code of the struct, valuetype, sparse_valuetype, union or enum type_name (a scoped
// name "M::T" is allowed) defined in the XML types file file_name, as a new indexed copy the
// caller deletes with DDS_TypeCodeFactory_delete_tc. include_paths (may be null or empty) are the
// directories the file's includes are looked for in; the two bounds are what a string or a
// sequence without a bound of its own gets. Everything the file's parse built is freed before
// the call returns. Null on failure (logged); *ex is 3 for a null factory and otherwise what the
// final copy sets.
DDS_TypeCode *DDS_TypeCodeFactory_create_tc_from_xml_file(DDS_TypeCodeFactory *self, const char *file_name,
                                                          const char *type_name,
                                                          const DDS_StringSeq *include_paths,
                                                          DDS_Long default_string_max_length,
                                                          DDS_Long default_sequence_max_length,
                                                          DDS_ExceptionCode_t *ex);

// ---------------------------------------------------------------------------------------------
// Adding members (record form only; a serialized type code gives 8). Each returns the index of
// what it added, or -1.
// ---------------------------------------------------------------------------------------------
// A struct, value, union or sparse member. id 0x7FFFFFFF or 0x0FFFFFFF asks for the next member
// id; for a union the id is the member's single label. With copy the name is duplicated and the
// type cloned (built-in records are referenced); without, the type code takes the caller's name
// (a heap string) and type over and frees them with itself. Union labels are always copied.
DDS_Long DDS_TypeCode_add_member_ex(DDS_TypeCode *self, const char *name, DDS_Long id, const DDS_TypeCode *type,
                                    DDS_Octet member_flags, DDS_Short visibility, DDS_Boolean is_pointer,
                                    DDS_Short bits, DDS_Boolean copy, DDS_ExceptionCode_t *ex);
DDS_Long DDS_TypeCode_add_member(DDS_TypeCode *self, const char *name, DDS_Long id, const DDS_TypeCode *type,
                                 DDS_Octet member_flags, DDS_ExceptionCode_t *ex);
DDS_Long DDS_TypeCode_add_member_to_enum(DDS_TypeCode *self, const char *name, DDS_Long ordinal,
                                         DDS_ExceptionCode_t *ex);
DDS_Long DDS_TypeCode_add_member_to_union(DDS_TypeCode *self, const char *name, DDS_Long id,
                                          const DDS_LongSeq *labels, const DDS_TypeCode *type,
                                          DDS_Boolean is_pointer, DDS_Boolean copy, DDS_ExceptionCode_t *ex);
DDS_Long DDS_TypeCode_add_union_member(DDS_TypeCode *self, const char *name, DDS_Long id, const DDS_LongSeq *labels,
                                       const DDS_TypeCode *type, DDS_Boolean is_pointer, DDS_ExceptionCode_t *ex);
// A further representation of an existing sparse member; the index within its member.
DDS_Long DDS_TypeCode_add_representation(DDS_TypeCode *self, const char *member_name, DDS_Long representation_id,
                                         const DDS_TypeCode *type, DDS_Boolean is_pointer, DDS_Short bits,
                                         DDS_ExceptionCode_t *ex);
DDS_Long DDS_TypeCode_add_member_representation(DDS_TypeCode *self, const char *member_name,
                                                DDS_Long representation_id, const DDS_TypeCode *type,
                                                DDS_ExceptionCode_t *ex);
// The id an automatically numbered member gets; 0x0FFFFFFF on failure.
DDS_Long DDS_TypeCode_get_next_member_id(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex);
// Whether the id is used by a member of the type or of its base chain.
DDS_Boolean DDS_TypeCode_has_member_id(const DDS_TypeCode *self, DDS_Long id, DDS_ExceptionCode_t *ex);
