// Walking the serialized forms of DynamicData samples: the sparse record lists.
//
// A sparse list is a run of records, each starting at a multiple of 4 from the stream's alignment
// origin: a 16-bit member id, a 16-bit content length L (a multiple of 4), then L content bytes.
// Id 0xFFFF marks a free record, id 0 ends the list; values are in the stream's byte order.
#pragma once

#include "korvane/cdr/stream.h"
#include "korvane/dds_types.h"

// The member id of a free sparse record and of the end of a sparse list.
inline constexpr DDS_UnsignedShort DDS_DYNAMIC_DATA_SPARSE_FREE_ID = 0xFFFF;
inline constexpr DDS_UnsignedShort DDS_DYNAMIC_DATA_SPARSE_END_ID = 0;

// Looks for the record of memberId from the stream's position. Found: true, with the offset of
// the record's id (from the stream's buffer) in *headerOffset when asked for; when length is
// given the record's content length goes there and the position is left at the content,
// otherwise just after the id. Not found: false; when the list's end marker (id 0) was met its
// offset goes to *headerOffset (when asked for). A list that runs past the stream's end, or a
// stream without a buffer, is "not found". A null stream is a precondition failure.
DDS_Boolean DDS_DynamicDataUtility_goto_sparse_member_id(QEXCdrStream *stream, DDS_UnsignedShort memberId,
                                                         DDS_UnsignedShort *length, DDS_UnsignedLong *headerOffset);
