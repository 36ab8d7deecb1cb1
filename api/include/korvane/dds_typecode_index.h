// Member lookup: turning a member name, a member id, a union label, an enumerator value or a
// discriminator value into a member index, and the member index that makes those lookups fast.
//
// An indexed type code is an ordinary type-code record whose kind word carries
// DDS_TYPECODE_FLAG_INDEXED and whose index field points to its DDS_TypeCodeIndex: three sorted
// tables searched by binary search. A type code without an index (plain records, serialized type
// codes) is searched linearly through the accessors; both give the same member index, except for a
// label of a union's default member, which the index does not hold (find_member_by_label gives -1
// for it on an indexed union).
//
// The index belongs to its type code: it points at the member names the type code holds and is
// valid until the members change. Lookups only read; any number of threads may search one type
// code at a time as long as nobody adds members to it.
#pragma once

#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// One member name (pointing into the type code, not a copy) and the member's index.
struct DDS_TypeIndexNameEntry {
  const char *name;
  DDS_Long index;
};

// One id (enumerator value, union label, representation id) and the member's index.
struct DDS_TypeIndexIdEntry {
  DDS_Long id;
  DDS_Long index;
};

// One member id of a mutable type and the member's index.
struct DDS_TypeIndexMutableIdEntry {
  DDS_Long id;
  DDS_Long index;
};

// The sorted tables of one type code's members.
//   index_by_name: one entry per member, by name (bytewise).
//   index_by_id: enum: every ordinal; union: every label of every member but the default one;
//     sparse: every representation id; null (count 0) for other kinds.
//   index_by_mutable_id: mutable struct, value and union types only: every member's id.
struct DDS_TypeCodeIndex {
  DDS_Long name_count;
  DDS_TypeIndexNameEntry *index_by_name;
  DDS_Long id_count;
  DDS_TypeIndexIdEntry *index_by_id;
  DDS_Long mutable_id_count;
  DDS_TypeIndexMutableIdEntry *index_by_mutable_id;
};

// The index of the type code's current members; null when a query fails, the type code is
// inconsistent (a union default index outside -1..count-1, counts that overflow) or memory runs
// out. The caller stores it in the type code's index field.
DDS_TypeCodeIndex *DDS_TypeCodeIndex_new(const DDS_TypeCode *type);
// Frees the tables and the record; null does nothing.
void DDS_TypeCodeIndex_delete(DDS_TypeCodeIndex *type);

// Binary searches: the member index, or -1 when the key is not there. A null index or a missing
// table logs a precondition failure and gives -1.
DDS_Long DDS_TypeCodeIndex_find_by_name(const DDS_TypeCodeIndex *type, const char *name);
DDS_Long DDS_TypeCodeIndex_find_by_id(const DDS_TypeCodeIndex *type, DDS_Long id);
DDS_Long DDS_TypeCodeIndex_find_by_mutable_id(const DDS_TypeCodeIndex *type, DDS_Long id);

// The sort comparators (qsort's form): names bytewise, ids in ascending signed order.
int DDS_TypeCodeIndex_compare_name_entries(const void *left, const void *right);
int DDS_TypeCodeIndex_compare_id_entries(const void *left, const void *right);
int DDS_TypeCodeIndex_compare_mutable_id_entries(const void *left, const void *right);

// Lookups on a type code of either form. Each stores 0 in *ex first (ex may be null); not found is
// -1 with code 0.
//
// Struct, union, enum, value and sparse: the member named name; -1 on every failure.
DDS_Long DDS_TypeCode_find_member_by_name(const DDS_TypeCode *self, const char *name, DDS_ExceptionCode_t *ex);
// Sparse, struct and union: the member with a representation of that id, and through
// representation_index (may be null) which representation. 0 for a null type code (3) or an
// unreadable kind (5); -1 for later failures.
DDS_Long DDS_TypeCode_find_member_by_id(const DDS_TypeCode *self, DDS_Long *representation_index, DDS_Long id,
                                        DDS_ExceptionCode_t *ex);
DDS_Long DDS_TypeCode_find_member_index_by_id(const DDS_TypeCode *self, DDS_Long id, DDS_ExceptionCode_t *ex);
// Union: the member that has label; enum: the enumerator of that value. Failure values as
// find_member_by_id.
DDS_Long DDS_TypeCode_find_member_by_label(const DDS_TypeCode *self, DDS_Long label, DDS_ExceptionCode_t *ex);
// Union: the member that the discriminator value selects, else the default member, else -1. A
// default index outside -1..count-1 is a bad type code (5).
DDS_Long DDS_TypeCode_find_member_by_discriminator(const DDS_TypeCode *self, DDS_Long value,
                                                   DDS_ExceptionCode_t *ex);
// Indexed mutable types: the member of that id; -1 without an index.
DDS_Long DDS_TypeCode_find_member_by_mutable_id(const DDS_TypeCode *self, DDS_Long id);
