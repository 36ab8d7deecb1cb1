// Internal side of member lookup: the conversion of any type code (serialized or record form) into a
// tree of records in which every struct, union, enum, value and sparse type carries its member
// index, and the reading of the index of a type code.
#pragma once

#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_index.h"

#include <cstdint>

struct DDS_TypeCodeFactory;

// The fewest bytes a member takes in the serialized form (its length word and its name's length
// word): a serialized type code of L bytes cannot hold more than L / 6 members.
inline constexpr uint64_t DDS_TYPECODE_LEAST_MEMBER_ENCODING = 6;

// Whether count elements of at least leastEncoding bytes each fit in the type code: always for the
// record form, whose counts describe arrays it holds; for the serialized form, when they fit in its
// total length. Counts read from a peer's bytes are checked with it before anything is sized by them.
bool DDS_TypeCode_count_fits_sourceI(const DDS_TypeCode *tc, uint64_t count, uint64_t leastEncoding);

// The index of an indexed record-form type code, else null (plain records, serialized type codes).
DDS_TypeCodeIndex *DDS_TypeCode_get_indexI(const DDS_TypeCode *self);

// A new record-form tree that reads back equal to tc_in, with every aggregation and enum indexed;
// built-in records come back (and are referred to) as themselves. Nesting deeper than
// QEX_CDR_TYPE_CODE_MAX_DEPTH, and counts that a serialized source cannot hold, fail with 5. The
// caller releases the result with DDS_TypeCodeFactory_delete_tc unless it is built-in. Null on
// failure with the code in *ex.
DDS_IndexedTypeCode *DDS_TypeCodeFactory_clone_tc_optimizedI(DDS_TypeCodeFactory *self, const DDS_TypeCode *tc_in,
                                                             DDS_ExceptionCode_t *ex);
