// The stream cursor over a DynamicData sample's serialized bytes: a CDR stream over the sample's
// buffer walked in step with a member search over the sample's type, so the cursor knows both where
// it stands in the bytes and which member they belong to.
//
// A cursor lives on the stack of the operation that uses it and owns nothing; it updates the
// sample's position cache as it walks. At the top level of a sample whose buffer has a sparse
// section, members are reached by id (a member stored in the sparse section shadows its compact
// copy); inside a value (after push_state: the CDR stream's dirty flag is set) and in samples
// without a sparse section, members are walked in compact order. Running into the end of the data
// ends a walk (false); truncated or inconsistent bytes fail it.
#pragma once

#include <cstdint>

#include "api/dynamic_data/dynamic_data_search.h"
#include "korvane/cdr/stream.h"
#include "korvane/dds_dynamic_data.h"

struct DDS_DynamicDataStream {
  QEXCdrStream _cdr_stream;
  DDS_DynamicDataSearch search;
  DDS_DynamicData *_data;
  DDS_DynamicDataBuffer *_buffer;
  DDS_DynamicDataCache *_cache;
  DDS_Boolean _is_const;             // read-only: the writers refuse it
  DDS_UnsignedLong member_index;     // of the current member in the current walk (0: the first)
  DDS_UnsignedLong _member_size;     // of the current member's value; 0: not measured yet
};

// What push_state saves (in the caller's storage).
struct DDS_DynamicDataStreamState {
  DDS_Long length;
  char *buffer;
  int64_t relative_offset;  // the alignment origin's distance from buffer
  DDS_Long dirty;
  DDS_DynamicDataSearchState search;
  DDS_UnsignedLong member_index;
  DDS_UnsignedLong member_size;
};

// Size and alignment in CDR of a primitive kind (an enumeration as a long); size 0 for any other
// kind.
struct DDS_DynamicDataPrimitiveLayout {
  int32_t size;
  int32_t alignment;
};
DDS_DynamicDataPrimitiveLayout DDS_DynamicDataStream_primitive_layoutI(DDS_TCKind kind);

// The standard set-up over sample: its type with no member selected, its buffer's data in the
// buffer's byte order, the first data byte counting as the buffer's initial alignment.
void DDS_DynamicDataStream_setup(DDS_DynamicDataStream *stream, DDS_DynamicData *sample, DDS_Boolean is_const);

DDS_Boolean DDS_DynamicDataStream_first_member(DDS_DynamicDataStream *stream);
DDS_Boolean DDS_DynamicDataStream_next_member(DDS_DynamicDataStream *stream);
DDS_Boolean DDS_DynamicDataStream_next_member_no_advance(DDS_DynamicDataStream *stream);
DDS_Boolean DDS_DynamicDataStream_first_compact_memberI(DDS_DynamicDataStream *stream);
DDS_Boolean DDS_DynamicDataStream_next_compact_memberI(DDS_DynamicDataStream *stream);
// True when the member (by name, or by a non-zero id) is stored and the cursor stands at its value.
DDS_Boolean DDS_DynamicDataStream_goto_member(DDS_DynamicDataStream *stream, const char *member_name,
                                              DDS_Long member_id);
DDS_Boolean DDS_DynamicDataStream_goto_sparse_memberI(DDS_DynamicDataStream *stream);
DDS_Boolean DDS_DynamicDataStream_goto_sparse_member_idI(DDS_DynamicDataStream *stream, DDS_UnsignedShort member_id);
DDS_Boolean DDS_DynamicDataStream_goto_sparse_member_index(DDS_DynamicDataStream *stream, DDS_UnsignedLong index);
DDS_Boolean DDS_DynamicDataStream_member_exists(DDS_DynamicDataStream *stream, const char *member_name,
                                                DDS_Long member_id);
DDS_Boolean DDS_DynamicDataStream_is_storage_optimizedI(DDS_DynamicDataStream *stream);
DDS_UnsignedLong DDS_DynamicDataStream_count_members(DDS_DynamicDataStream *stream);
DDS_UnsignedLong DDS_DynamicDataStream_get_current_member_size(DDS_DynamicDataStream *stream);
DDS_UnsignedLong DDS_DynamicDataStream_get_current_member_size_as_compact_type(DDS_DynamicDataStream *stream);
DDS_Boolean DDS_DynamicDataStream_align(DDS_DynamicDataStream *stream);
// Enters the current member's value; pop_state leaves it with the position after the nested walk.
void DDS_DynamicDataStream_push_state(DDS_DynamicDataStream *stream, DDS_DynamicDataStreamState *state);
void DDS_DynamicDataStream_pop_state(DDS_DynamicDataStream *stream, const DDS_DynamicDataStreamState *state);
// Back to the start of the entered value.
void DDS_DynamicDataStream_reset_state(QEXCdrStream *cdr_stream, const DDS_DynamicDataStreamState *state);
void DDS_DynamicDataStream_reset_position(DDS_DynamicDataStream *stream);

// Adds to *size (the running offset) the bytes the current member takes serialized from that
// offset, in plain CDR or (parameter_list) with the parameter headers of mutable types and
// optional members, and moves past its stored bytes. False on failure (stored lengths beyond
// their bounds or the data included).
DDS_Boolean DDS_DynamicDataStream_get_size_member(DDS_DynamicDataStream *stream, DDS_Long *size,
                                                  DDS_Boolean parameter_list);
// The same for the members (count 0: all) or elements of the current member's type.
DDS_Boolean DDS_DynamicDataStream_get_size_subtype(DDS_DynamicDataStream *stream, DDS_UnsignedLong count,
                                                   DDS_Long *size, DDS_Boolean parameter_list);
// The serialized size of the sample from initial_align (-1: the buffer's initial alignment), with
// the framing of unions, sequences, sparse and mutable types when include_framing; 0 on failure.
DDS_UnsignedLong DDS_DynamicDataStream_get_serialized_size_with_align(DDS_DynamicDataStream *stream,
                                                                      DDS_Long encapsulation_kind,
                                                                      DDS_Boolean include_framing,
                                                                      DDS_Long initial_align,
                                                                      DDS_Boolean parameter_list);

// Default values (zero bytes, the first enumerator, empty strings and sequences, a union's default
// member after its default discriminator, an empty sparse list) and the filling of samples with
// them.
DDS_Boolean DDS_DynamicDataStream_zero_member(QEXCdrStream *target, DDS_DynamicDataStream *stream);
DDS_Boolean DDS_DynamicDataStream_zero_member_subtype(QEXCdrStream *target, DDS_DynamicDataStream *stream,
                                                      DDS_UnsignedLong count);
DDS_Boolean DDS_DynamicDataStream_zero_current_member(DDS_DynamicDataStream *stream);
// Appends to a compact sample the defaults of the members missing before member_id, with room
// for member_id itself.
DDS_ReturnCode_t DDS_DynamicDataStream_zero_members_upto(DDS_DynamicDataStream *stream, DDS_Long member_id);
// Appends default records for the ids from first_id to last_id to the sparse section.
DDS_ReturnCode_t DDS_DynamicDataStream_sparse_section_zero_upto(DDS_DynamicDataStream *stream, DDS_Long first_id,
                                                                DDS_Long last_id);
// Completes the sample with the defaults of every member it does not hold.
DDS_Boolean DDS_DynamicDataStream_append_default_members(DDS_DynamicDataStream *stream);
// Appends default records for the required (or, with key_only, the key) members a sparse sample
// does not hold.
DDS_Boolean DDS_DynamicDataStream_append_required_sparse_members(DDS_DynamicDataStream *stream,
                                                                 DDS_Boolean key_only);
// Appends a default record for the search's current member.
DDS_Boolean DDS_DynamicDataStream_assert_default_sparse_member(DDS_DynamicDataStream *stream);

// The writers: each makes sure the member exists with room for the value about to be written and
// leaves the cursor at the value (a string at its length word). The cursor must be writable and at
// the top (member_index 0). A compact sample keeps its members in order (missing ones before the
// written one are filled with defaults); a value that changes size grows in place in a union or a
// sparse record and otherwise moves to the sparse section; a union member other than the stored
// one replaces it. ILLEGAL_OPERATION when the member's type does not take the value.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_primitive_member(DDS_DynamicDataStream *stream, const char *member_name,
                                                               DDS_Long member_id, DDS_TCKind kind);
// The same with the signed and unsigned kinds of one width interchangeable.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_primitive_member_java(DDS_DynamicDataStream *stream,
                                                                    const char *member_name, DDS_Long member_id,
                                                                    DDS_TCKind kind);
// kind: string or wide string; length in characters.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_string_member(DDS_DynamicDataStream *stream, const char *member_name,
                                                            DDS_Long member_id, DDS_TCKind kind,
                                                            DDS_UnsignedLong length);
// A sequence's length word is written; the cursor at the first element. The _java form takes the
// signed and unsigned element kinds of one width interchangeably.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_array_or_seq_member(DDS_DynamicDataStream *stream,
                                                                  const char *member_name, DDS_Long member_id,
                                                                  DDS_TCKind element_kind, DDS_UnsignedLong count);
DDS_ReturnCode_t DDS_DynamicDataStream_assert_array_or_seq_member_java(DDS_DynamicDataStream *stream,
                                                                       const char *member_name, DDS_Long member_id,
                                                                       DDS_TCKind element_kind,
                                                                       DDS_UnsignedLong count);
// A complex member (struct, union, value, sparse type, sequence, array) made to exist with room for
// source's value (null source: as stored, or its default when absent); the cursor at the nested
// value. Returns 1 when the member is not found.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_complex_member(DDS_DynamicDataStream *stream, const char *member_name,
                                                             DDS_Long member_id, DDS_DynamicDataStream *source);
DDS_ReturnCode_t DDS_DynamicDataStream_position_complex_member(DDS_DynamicDataStream *stream,
                                                               const char *member_name, DDS_Long member_id);
// Grows the current member's slot (a union member or a sparse record) in place to new_size.
DDS_Boolean DDS_DynamicDataStream_resize_memberI(DDS_DynamicDataStream *stream, DDS_UnsignedLong new_size);
// A sparse record of member_id with room for size bytes under the cursor (reused, shrunk, freed
// and appended as needed).
DDS_Boolean DDS_DynamicDataStream_assert_sparse_member(DDS_DynamicDataStream *stream, DDS_UnsignedShort member_id,
                                                       DDS_UnsignedShort size);
// Moves the bytes from the position on count bytes forward (room made by the caller).
DDS_Boolean DDS_DynamicDataStream_insert_spaceI(QEXCdrStream *cdr_stream, DDS_UnsignedShort count);
// The current sparse record becomes free space.
DDS_ReturnCode_t DDS_DynamicDataStream_remove_current_member(DDS_DynamicDataStream *stream);

// Puts the cursor's CDR stream over the whole capacity of the sample's storage, at the end of its
// data (the place an appended member starts), and the cache's append offset there.
void DDS_DynamicDataStream_point_at_endI(DDS_DynamicDataStream *stream);

// Reserialization: the member under the DynamicData cursor copied to a plain CDR stream (from) or
// read from one into the sample (to), value by value with byte-order conversion; key_only limits
// structs to their key members at every level. The _subtype forms copy the members (or count
// elements; 0: all) of the member's type.
DDS_Boolean DDS_DynamicDataStream_reserialize_from_member(QEXCdrStream *destination, DDS_DynamicDataStream *source,
                                                          DDS_Boolean key_only);
DDS_Boolean DDS_DynamicDataStream_reserialize_from_member_subtype(QEXCdrStream *destination,
                                                                  DDS_DynamicDataStream *source,
                                                                  DDS_UnsignedLong count, DDS_Boolean key_only);
DDS_Boolean DDS_DynamicDataStream_reserialize_to_member(DDS_DynamicDataStream *destination, QEXCdrStream *source,
                                                        DDS_Boolean key_only);
DDS_Boolean DDS_DynamicDataStream_reserialize_to_member_subtype(DDS_DynamicDataStream *destination,
                                                                QEXCdrStream *source, DDS_UnsignedLong count,
                                                                DDS_Boolean key_only);
