// Measuring a type for the CDR encoding: the largest and smallest number of bytes a sample can
// take, the largest size of its key, and its alignment; and questions about a type as a whole
// (mutable aggregation inside, keyed, raw bytes, total member count, enumerator names, the default
// discriminator of a union).
//
// Sizes are counted from a running offset, the current alignment: the result is the bytes a sample
// adds when it starts there, padding in front of it included. Parameter headers of mutable types
// and optional members are counted as the parameter-list encoding writes them. Sizes are worked out
// in 64 bits; a maximum or minimum above 0x7FFFFBFF (the unbounded size of the type plug-ins) is
// returned as 0x7FFFFBFF. 0 is both a failure (logged) and a legal size. Every walk stops at
// QEX_CDR_TYPE_CODE_MAX_DEPTH levels of nesting ("typecode error" with code 5, result 0).
//
// Everything here only reads the type code: any number of threads may measure one type at once.
#pragma once

#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// The largest size a result reports; larger types (and unbounded ones) are capped here.
inline constexpr DDS_UnsignedLong DDS_TYPECODE_SERIALIZED_SIZE_MAX = 0x7FFFFBFF;

// The largest number of bytes a sample takes; with include_encapsulation the 4-byte header
// (encapsulation ids 0 to 3 only) is counted too. 0 on failure.
DDS_UnsignedLong DDS_TypeCode_get_type_serialized_max_size(const DDS_TypeCode *type,
                                                           DDS_Boolean include_encapsulation,
                                                           DDS_UnsignedShort encapsulation_id,
                                                           DDS_UnsignedLong current_alignment);
// The smallest number of bytes a sample takes (the encapsulation header is never counted).
// union_default: a union takes its default member rather than its smallest; no_headers: parameter
// headers are not counted. 0 on failure.
DDS_UnsignedLong DDS_TypeCode_get_type_serialized_min_size(const DDS_TypeCode *type,
                                                           DDS_Boolean include_encapsulation,
                                                           DDS_UnsignedShort encapsulation_id,
                                                           DDS_UnsignedLong current_alignment,
                                                           DDS_Boolean union_default, DDS_Boolean no_headers);
// The largest number of bytes the key members take; 0 on failure and for types without keys.
DDS_UnsignedLong DDS_TypeCode_get_type_serialized_key_max_size(const DDS_TypeCode *type,
                                                               DDS_Boolean include_encapsulation,
                                                               DDS_UnsignedShort encapsulation_id,
                                                               DDS_UnsignedLong current_alignment);
// The alignment in bytes at which a sample starts; 0 on failure, -1 for a value type without any
// member. Callers treat every result below 1 as no alignment needed.
DDS_Long DDS_TypeCode_get_alignment(const DDS_TypeCode *type);

// True when the type or anything inside it is a mutable struct, union or value type.
DDS_Boolean DDS_TypeCode_has_mutabe_aggregation_type(const DDS_TypeCode *type, DDS_ExceptionCode_t *ex);
// True when the type has key members (of its own or of its bases); member types are not looked into.
DDS_Boolean DDS_TypeCode_is_type_keyed(const DDS_TypeCode *type);
// True for the raw-bytes kinds.
DDS_Boolean DDS_TypeCode_is_type_raw(const DDS_TypeCode *type);
// The name of the enumerator with that ordinal; null (code 0) when no enumerator has it.
const char *DDS_TypeCode_lookup_enum_value(const DDS_TypeCode *type, DDS_Long value, DDS_ExceptionCode_t *ex);
// The member count including those of all concrete base types.
DDS_UnsignedLong DDS_TypeCode_total_member_count(const DDS_TypeCode *type, DDS_ExceptionCode_t *ex);
// The discriminator of a union sample with no chosen member: a value no label uses when the union
// has a default member, else the smallest label. Code 5 and 0 when it cannot be chosen.
DDS_Long DDS_TypeCode_select_default_discriminator(const DDS_TypeCode *type, DDS_ExceptionCode_t *ex);
