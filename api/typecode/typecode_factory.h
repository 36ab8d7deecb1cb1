// The type-code factory's internal operations: record reset and initializers per kind, member
// records, copies and release, and the built-in test.
#pragma once

#include "korvane/dds_typecode_factory.h"

// True for the 28 built-in records (the factory's 14 and the core's 14), by address; false for
// null.
DDS_Boolean DDS_TypeCodeFactory_is_builtin_tcI(const DDS_TypeCodeFactory *self, const DDS_TypeCode *tc);

// A reset heap record of the kind ("DDS_TypeCode"); with indexed the kind word carries the
// indexed flag and the index field stays null. Null when memory runs out.
DDS_TypeCode *DDS_TypeCode_create_typecodeI(DDS_TCKind kind, DDS_Boolean indexed);
// Resets a record: kind word = kind (plus the indexed flag), default index -1, everything else
// zero. Owns nothing afterwards (what it owned is not released).
void DDS_TypeCodeFactory_initialize_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, DDS_TCKind kind,
                                        DDS_Boolean indexed);
// Resets a member record: no name, id 0x7FFFFFFF, bits -1, flags 2, visibility 1, no labels
// and representations. A null member is ignored.
void DDS_TypeCodeFactory_initialize_memberI(DDS_TypeCodeFactory *self, DDS_TypeCodeMember *member);

// The initializers: each resets the record to an empty one of its kind, fills it, and on failure
// leaves it finalized (owning nothing). With clone false a nested type is taken over (moved)
// instead of cloned.
DDS_Boolean DDS_TypeCodeFactory_initialize_struct_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, const char *name,
                                                      DDS_ExtensibilityKind extensibility,
                                                      const DDS_StructMemberSeq *members, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeFactory_initialize_value_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, const char *name,
                                                     DDS_ExtensibilityKind extensibility,
                                                     DDS_ValueModifier type_modifier,
                                                     const DDS_TypeCode *concrete_base,
                                                     const DDS_ValueMemberSeq *members, DDS_Boolean clone,
                                                     DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeFactory_initialize_union_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, const char *name,
                                                     DDS_ExtensibilityKind extensibility,
                                                     const DDS_TypeCode *discriminator_type, DDS_Long default_index,
                                                     const DDS_UnionMemberSeq *members, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeFactory_initialize_enum_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, const char *name,
                                                    DDS_ExtensibilityKind extensibility,
                                                    const DDS_EnumMemberSeq *members, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeFactory_initialize_alias_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, const char *name,
                                                     const DDS_TypeCode *original_type, DDS_Boolean is_pointer,
                                                     DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeFactory_initialize_sequence_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc,
                                                        DDS_UnsignedLong bound, const DDS_TypeCode *element_type,
                                                        DDS_Boolean clone, DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeFactory_initialize_array_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc,
                                                     const DDS_UnsignedLongSeq *dimensions,
                                                     const DDS_TypeCode *element_type, DDS_Boolean clone,
                                                     DDS_ExceptionCode_t *ex);
DDS_Boolean DDS_TypeCodeFactory_initialize_string_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, DDS_TCKind kind,
                                                      DDS_UnsignedLong bound, DDS_ExceptionCode_t *ex);

// Copies a type code of record form into a record (deep); on failure the result is finalized.
DDS_Boolean DDS_TypeCodeFactory_copy_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *result, const DDS_TypeCode *tc_in,
                                         DDS_ExceptionCode_t *ex);
// Releases everything a record owns (each distinct nested type once) and clears the fields; the
// record itself stays. A serialized type code is left alone.
void DDS_TypeCodeFactory_finalize_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, DDS_ExceptionCode_t *ex);

// A deep copy of one member record; on failure the destination owns nothing and the source is
// untouched.
DDS_Boolean DDS_TypeCodeMember_copyI(DDS_TypeCodeFactory *self, DDS_TypeCodeMember *result,
                                     const DDS_TypeCodeMember *source, DDS_ExceptionCode_t *ex);
// Frees what a member record owns (a type shared by the member and a representation once).
void DDS_TypeCodeMember_finalizeI(DDS_TypeCodeFactory *self, DDS_TypeCodeMember *member);

// DDS_TypeCode_add_member_ex with copy true.
DDS_Long DDS_TypeCode_add_member_w_flagsI(DDS_TypeCode *self, const char *name, DDS_Long id, const DDS_TypeCode *type,
                                          DDS_Octet member_flags, DDS_Short visibility, DDS_Boolean is_pointer,
                                          DDS_Short bits, DDS_ExceptionCode_t *ex);
