// The internal operations of DynamicData samples: what the other DynamicData operations, the type
// plug-in and the type support use of a sample beyond its public interface.
#pragma once

#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_typecode.h"

// Binds type as bind_type does; with_tree false leaves the optional member tree alone (a member
// view shares its parent's).
DDS_ReturnCode_t DDS_DynamicData_bind_typeI(DDS_DynamicData *self, const DDS_TypeCode *type, DDS_Boolean with_tree);
// Gives the sample its own copy of size serialized bytes, whose first byte counts as alignment
// (modulo 8) past an aligned origin, in the encapsulation and section kinds given.
DDS_ReturnCode_t DDS_DynamicData_initialize_from_bufferI(DDS_DynamicData *self, const char *storage, DDS_Long size,
                                                         DDS_Long alignment, DDS_Long encapsulation_kind,
                                                         DDS_Long section_kind);
// The first data byte and the data size; NO_DATA (and null) when the sample holds no data.
DDS_ReturnCode_t DDS_DynamicData_loan_serialized_bufferI(DDS_DynamicData *self, char **value, DDS_Long *size);
// One empty compact section in the encapsulation kind; the position cache is invalidated.
void DDS_DynamicData_reset_formatI(DDS_DynamicData *self, DDS_Long encapsulation_kind);
// False for the big-endian encapsulation kinds (0 and 2), true for every other.
DDS_Boolean DDS_DynamicData_get_buffer_little_endianI(const DDS_DynamicData *self);

// Sizes the cache's offsets for a value of type: a struct's or value type's members, a sequence's
// bound, an array's elements, at most DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH. False when a type-code
// query or the allocation failed (the cache then keeps what it had).
DDS_Boolean DDS_DynamicDataCache_ensure_length(DDS_DynamicDataCache *cache, const DDS_TypeCode *type);
void DDS_DynamicDataCache_finalize(DDS_DynamicDataCache *cache);
// The count must be computed again and no offset is known; the array stays.
void DDS_DynamicDataCache_invalidate(DDS_DynamicDataCache *cache);

// Whether a sample can hold values of type: an aggregate, sequence, array (or an alias of one) or a
// raw-bytes type whose members nowhere use a bitfield or a sparse key, and no sparse type with two
// keys. Refusals are logged under caller.
DDS_Boolean DDS_DynamicData_validate_type(const DDS_TypeCode *type, const char *caller);
DDS_Boolean DDS_DynamicData_validate_members(const DDS_TypeCode *type, const char *caller);

// The sample's optional member tree, with its growth derived from the sample's property.
DDS_Boolean DDS_DynamicData_create_optional_member_tree(DDS_DynamicData *self);
// After a set at or below the sample: its temporary node, and those of the views it is bound
// into, become permanent when the set confirmed them (make_permanent, or a set node).
void DDS_DynamicDataOptionalMemberTree_updateTmpFlags(DDS_DynamicData *self, DDS_Boolean make_permanent);
// Whether the sample stands under an optional member that is only bound, not set: its node (or
// one of its views' parents' nodes, as long as they are temporary) is temporary and set.
DDS_Boolean DDS_DynamicData_optional_tmp_above(const DDS_DynamicData *self);

// Whether the member (by name, or by a non-zero id) is required: 1 for required members of
// structs, value and sparse types and for array elements, 0 for optional members, union members
// and sequence elements.
DDS_ReturnCode_t DDS_DynamicData_is_member_required(DDS_DynamicData *self, DDS_Long *is_required,
                                                    const char *member_name, DDS_Long member_id);
// Records in the tree that the member (by name, or by a non-zero id) of the sample was written:
// an optional member becomes set, a sequence's elements up to it are set, a union keeps one member
// node; with source, the optional members set in source's tree are copied under the member's node.
// node_out (may be null) receives the member's node, null when none was needed.
DDS_ReturnCode_t DDS_DynamicData_set_member_in_optional_tree(DDS_DynamicData *self, const DDS_DynamicData *source,
                                                             DDS_DynamicDataOptionalNode **node_out,
                                                             const char *member_name, DDS_Long member_id,
                                                             DDS_Boolean keep_required);

// Nested access: a typed operation handed along a member path. operation: 0 get, 1 set, 2 member
// information, 3 key test, 4 clearing an optional member; kind: the TCKind of a get or set.
struct DDS_DynamicDataOperation {
  DDS_Long operation;
  DDS_Long kind;
};
inline constexpr DDS_Long DDS_DYNAMIC_DATA_OPERATION_GET = 0;
inline constexpr DDS_Long DDS_DYNAMIC_DATA_OPERATION_SET = 1;
inline constexpr DDS_Long DDS_DYNAMIC_DATA_OPERATION_MEMBER_INFO = 2;
inline constexpr DDS_Long DDS_DYNAMIC_DATA_OPERATION_IS_KEY = 3;
inline constexpr DDS_Long DDS_DYNAMIC_DATA_OPERATION_CLEAR_OPTIONAL = 4;

// Walks the path member_name with temporary member views and runs the operation on its last
// element. Values travel at slot 0 of the arrays: outParams where a get stores its value (a
// string's pointer), inOutParams a string's size, inParams the value a set writes.
DDS_ReturnCode_t DDS_DynamicData_autoBindAndExecuteOperation(DDS_DynamicData *self, void **outParams,
                                                             void **inOutParams, const void **inParams,
                                                             const char *member_name,
                                                             DDS_DynamicDataOperation opKind);
// One get or set (operations 0 and 1) of a primitive, enum, string or wide-string member through the
// typed operation opKind names.
DDS_ReturnCode_t DDS_DynamicData_getSetPrimitive(DDS_DynamicData *self, void **outParams, void **inOutParams,
                                                 const void **inParams, const char *member_name,
                                                 DDS_Long member_id, DDS_DynamicDataOperation opKind);
// The body of the array and sequence getters: with copy false or a null array only the count.
// Messages are logged under function_name.
DDS_ReturnCode_t DDS_DynamicData_get_primitive_arrayI(DDS_DynamicData *self, void *array, DDS_UnsignedLong *length,
                                                      const char *member_name, DDS_Long member_id, DDS_TCKind kind,
                                                      DDS_Boolean copy, const char *function_name);
DDS_ReturnCode_t DDS_DynamicData_get_primitive_array_javaI(DDS_DynamicData *self, void *array,
                                                           DDS_UnsignedLong *length, const char *member_name,
                                                           DDS_Long member_id, DDS_TCKind kind, DDS_Boolean copy,
                                                           const char *function_name);
// The body of the array and sequence setters; is_sequence decides how the optional member tree
// records the write.
DDS_ReturnCode_t DDS_DynamicData_set_primitive_arrayI(DDS_DynamicData *self, const char *member_name,
                                                      DDS_Long member_id, DDS_UnsignedLong length, const void *array,
                                                      DDS_Boolean is_sequence, DDS_TCKind kind,
                                                      const char *function_name);
DDS_ReturnCode_t DDS_DynamicData_set_primitive_array_javaI(DDS_DynamicData *self, const char *member_name,
                                                           DDS_Long member_id, DDS_UnsignedLong length,
                                                           const void *array, DDS_Boolean is_sequence,
                                                           DDS_TCKind kind, const char *function_name);
// The sample's embedded buffer.
DDS_DynamicDataBuffer *DDS_DynamicData_get_bufferI(DDS_DynamicData *self);
// Stores the default values of the required members the sample does not hold yet (key_only: for a
// sparse type, only its missing key members). False for a null or locked sample and on failure.
DDS_Boolean DDS_DynamicData_add_required_membersI(DDS_DynamicData *self, DDS_Boolean key_only);
// Lends the characters of a string (wide string) member inside the sample's storage; length (may
// be null) receives the stored length, terminator included (wide: in characters).
DDS_ReturnCode_t DDS_DynamicData_loan_stringI(DDS_DynamicData *self, char **value, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_loan_wstringI(DDS_DynamicData *self, DDS_Wchar **value, DDS_UnsignedLong *length,
                                               const char *member_name, DDS_Long member_id);
// The serialized size with or without the encapsulation header (include_framing), from the
// alignment initial_align (-1: the buffer's).
DDS_UnsignedLong DDS_DynamicData_get_serialized_size_with_alignI(DDS_DynamicData *self, DDS_Long encapsulation_kind,
                                                                 DDS_Boolean include_framing, DDS_Long initial_align,
                                                                 DDS_Boolean parameter_list_mode);
// Whether the stored bytes are already plain CDR in member order (a block copy serializes them).
DDS_Boolean DDS_DynamicData_is_storage_optimizedI(DDS_DynamicData *self);
// True, with "sample holds a serialized form" logged under method, when the sample's buffer is
// locked: it holds a whole received sample (encapsulation header and payload), which typed reads
// and member walks cannot read as members.
DDS_Boolean DDS_DynamicData_refuse_serialized_formI(const DDS_DynamicData *self, const char *method);
