// Sequences of the built-in Octets, KeyedString and KeyedOctets samples, which the typed readers
// of those types lend their samples into or copy them into.
//
// A slot starts as its type's initialize_ex (no key, no value, length 0) and ends with its
// finalize_ex. Element copies (growth of the maximum, copy, copy_no_alloc, from_array, to_array)
// are the samples' deep assignments: the target is sized to the source first, so a slot that never
// had storage takes any content, and a copy that cannot get its memory fails the sequence
// operation. get returns an independent copy that outlives the sequence.
#pragma once

#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

// dst becomes an independent copy of src: its array replaced by a duplicate of exactly src's
// length (none when src has none; the length is src's). False, after the octet buffer's message,
// when the duplicate cannot be made: dst then holds no array and length 0. Self-assignment and
// null arguments change nothing (false for a null argument).
DDS_Boolean DDS_Octets_assign(DDS_Octets *dst, const DDS_Octets *src);
// key and value replaced by copies of src's (a null source string releases dst's). False when a
// copy cannot be allocated; that string then keeps its old text.
DDS_Boolean DDS_KeyedString_assign(DDS_KeyedString *dst, const DDS_KeyedString *src);
// key as DDS_KeyedString_assign, then length and value as DDS_Octets_assign.
DDS_Boolean DDS_KeyedOctets_assign(DDS_KeyedOctets *dst, const DDS_KeyedOctets *src);

DDS_SEQUENCE_DECLARE(DDS_OctetsSeq, DDSHookedElementWithFlags<DDS_Octets, &DDS_Octets_initialize_ex,
                                                              &DDS_Octets_assign, &DDS_Octets_finalize_ex>);
DDS_SEQUENCE_DECLARE(DDS_KeyedStringSeq,
                     DDSHookedElementWithFlags<DDS_KeyedString, &DDS_KeyedString_initialize_ex,
                                               &DDS_KeyedString_assign, &DDS_KeyedString_finalize_ex>);
DDS_SEQUENCE_DECLARE(DDS_KeyedOctetsSeq,
                     DDSHookedElementWithFlags<DDS_KeyedOctets, &DDS_KeyedOctets_initialize_ex,
                                               &DDS_KeyedOctets_assign, &DDS_KeyedOctets_finalize_ex>);
