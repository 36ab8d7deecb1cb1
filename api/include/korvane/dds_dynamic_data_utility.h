// Walking the serialized forms of DynamicData samples.
//
// Compact form: plain CDR of a type's members in declaration order (value types: the base's
// members first; unions: the discriminator, then the selected member; sequences: a 4-byte count,
// then the elements; a sparse type as a member: its records ended by an id 0). A compact section
// may stop after any complete member.
//
// Sparse form: a run of records, each starting at a multiple of 4 from the stream's alignment
// origin: a 16-bit member id, a 16-bit content length L (a multiple of 4, at most 65532), then L
// content bytes (the member's value in compact form, alignment restarting at the content). Id
// 0xFFFF marks a free record, id 0 ends the list; values are in the stream's byte order.
//
// Every walk works on the caller's stream, allocates nothing and follows the type no deeper than
// the type code itself is nested. Running into the end of the data is a normal outcome (false, or
// a smaller count), reported only where bytes are left that cannot be what the type says. A
// stored count above its sequence's bound is malformed data: the walk fails.
#pragma once

#include "korvane/cdr/stream.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// The member id of a free sparse record and of the end of a sparse list.
inline constexpr DDS_UnsignedShort DDS_DYNAMIC_DATA_SPARSE_FREE_ID = 0xFFFF;
inline constexpr DDS_UnsignedShort DDS_DYNAMIC_DATA_SPARSE_END_ID = 0;
// The longest content of one sparse record.
inline constexpr DDS_UnsignedLong DDS_DYNAMIC_DATA_SPARSE_MAX_CONTENT = 65532;

// ---------------------------------------------------------------------------------------------
// Compact values
// ---------------------------------------------------------------------------------------------
// Advances over the compact value of type at the position.
DDS_Boolean DDS_DynamicDataUtility_skip_compact_type(QEXCdrStream *stream, const DDS_TypeCode *type);
// The same as the element callback of the CDR collection skips: endpoint_data is the type.
int DDS_DynamicDataUtility_skip_compact_type_element(void *endpoint_data, QEXCdrStream *stream,
                                                     int skip_encapsulation, int skip_sample,
                                                     void *endpoint_plugin_qos);
// Bytes the compact value at the position takes, the padding before it included; 0 when it
// cannot be skipped. The position is restored.
DDS_UnsignedLong DDS_DynamicDataUtility_check_size_compact_type(QEXCdrStream *stream, const DDS_TypeCode *type);
// The members (elements, for a sample of a sequence or array type) whose values are complete from
// the position; the position moves with the walk.
DDS_UnsignedLong DDS_DynamicDataUtility_count_compact_members(QEXCdrStream *stream, const DDS_TypeCode *type);
// A union discriminator of type (aliases followed) at its width; float and the kinds a
// discriminator cannot have are refused. Both align before the value.
DDS_Boolean DDS_DynamicDataUtility_deserialize_discriminator(QEXCdrStream *stream, const DDS_TypeCode *type,
                                                             DDS_Long *out_val);
DDS_Boolean DDS_DynamicDataUtility_serialize_discriminator(QEXCdrStream *stream, const DDS_TypeCode *type,
                                                           DDS_Long value);

// ---------------------------------------------------------------------------------------------
// Sparse records
// ---------------------------------------------------------------------------------------------
// Looks for the record of memberId from the stream's position. Found: true, with the offset of
// the record's id (from the stream's buffer) in *headerOffset when asked for; when length is
// given the record's content length goes there and the position is left at the content,
// otherwise just after the id. Not found: false; when the list's end marker (id 0) was met its
// offset goes to *headerOffset (when asked for). A list that runs past the stream's end, or a
// stream without a buffer, is "not found". A null stream is a precondition failure.
DDS_Boolean DDS_DynamicDataUtility_goto_sparse_member_id(QEXCdrStream *stream, DDS_UnsignedShort memberId,
                                                         DDS_UnsignedShort *length, DDS_UnsignedLong *headerOffset);
// goto_sparse_member_id without its two results: found leaves the position just after the id.
DDS_Boolean DDS_DynamicDataUtility_move_to_sparse_member(QEXCdrStream *stream, DDS_UnsignedShort member_id);
// Records from the position up to the end marker or the end of the stream, free ones included.
DDS_UnsignedLong DDS_DynamicDataUtility_count_sparse_membersI(QEXCdrStream *stream);
// The highest member id among the records from the position (free records left out); 0 for none.
DDS_UnsignedShort DDS_DynamicDataStream_max_sparse_member_idI(QEXCdrStream *stream);
// Walks the records from the position: true when an end marker ends them (the position is then
// just after it), false when the stream ends first or a record cannot be passed.
DDS_Boolean DDS_DynamicDataStream_skip_sparse_typeI(QEXCdrStream *stream);
// Finds, first fit from the position, free records (a free record and the free records right
// after it, as one) of at least length content bytes; a larger run is split, its rest staying
// free. True with the position at the run's header, where the caller writes its own record.
DDS_Boolean DDS_DynamicDataUtility_goto_free_sparse_spaceI(QEXCdrStream *stream, DDS_UnsignedShort length);
// With the position at the content of a record of content_length bytes: the total size (header
// and content) of the free records that follow it without a gap, as far as the joined content
// stays within one record's 65532 bytes. The position is restored.
DDS_UnsignedShort DDS_DynamicDataUtility_check_following_sparse_extra_spaceI(QEXCdrStream *stream,
                                                                             DDS_UnsignedShort content_length);
// With the position at the content of a free run: a free record header (length spare - 4) at
// position + used when spare is at least 4. The position is restored.
DDS_Boolean DDS_DynamicDataUtility_split_sparse_empty_spaceI(QEXCdrStream *stream, DDS_UnsignedShort used,
                                                             DDS_UnsignedShort spare);
// With the position just after a record's header: the record becomes free (its length stays).
DDS_Boolean DDS_DynamicDataUtility_remove_current_sparse_member(QEXCdrStream *stream);
// Frees the record of member_id (from the position); false when there is none.
DDS_Boolean DDS_DynamicDataUtility_remove_sparse_member(QEXCdrStream *stream, DDS_UnsignedShort member_id);

// ---------------------------------------------------------------------------------------------
// Sparse record headers
// ---------------------------------------------------------------------------------------------
// Aligns to 4 and writes a header (member_id, member_size); the size must be a multiple of 4.
DDS_Boolean QEXCdrStream_write_param_header(QEXCdrStream *stream, DDS_UnsignedShort member_id,
                                            DDS_UnsignedShort member_size);
// With the position just after a header: rewrites its id, and its length unless new_size is 0;
// the position ends where it began.
DDS_Boolean QEXCdrStream_reset_sparse_member_header(QEXCdrStream *stream, DDS_UnsignedShort new_id,
                                                    DDS_UnsignedShort new_size);
// With the position just after a header: rewrites its length.
DDS_Boolean QEXCdrStream_reset_sparse_member_size(QEXCdrStream *stream, DDS_UnsignedShort new_size);
// Aligns the position to 4 (the alignment stays) and reads the 4-byte value there without
// moving past it; 0 when 4 bytes do not remain.
DDS_UnsignedLong QEXCdrStream_peekUnsignedLong(QEXCdrStream *stream);
