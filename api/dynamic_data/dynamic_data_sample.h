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
