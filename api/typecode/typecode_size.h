// The internal size operations: the maximum size that the type plug-ins ask for, the header test of
// parameter-list members, and the minimum size in the shape of the element-size functions of the
// array and sequence size helpers (types/serialized_size.h).
#pragma once

#include "cdr/type_plugin.h"
#include "korvane/dds_typecode_size.h"
#include "platform/log.h"
#include "types/serialized_size.h"

// "typecode error %d on %s": a read of the type failed with that exception code.
extern const QEXLogMessage DDS_LOG_TYPECODE_ERROR_ds;

// The largest number of bytes a sample takes, from current_alignment; with include_encapsulation
// the encapsulation header is counted in front (ids 0 to 3, else 0). 0 on any failure.
DDS_UnsignedLong DDS_TypeCode_get_cdr_serialized_sample_max_sizeI(const DDS_TypeCode *type,
                                                                  DDS_Boolean include_encapsulation,
                                                                  DDS_UnsignedShort encapsulation_id,
                                                                  DDS_UnsignedLong current_alignment);

// True when a member of that kind and id needs the 12-byte extended parameter header: an id above
// 0x3F00 or a type that is not primitive.
DDS_Boolean DDS_TypeCode_member_needs_extended_headerI(DDS_TCKind kind, DDS_Long member_id);

// The minimum size of the type code param (a const DDS_TypeCode *) without parameter headers; the
// first with union default false, the second with it true. endpoint_data, include_encapsulation and
// encapsulation_id are not used.
uint32_t DDS_TypeCode_get_min_size_callbackI(PRESTypePluginEndpointData endpoint_data, void *param,
                                             int include_encapsulation, QEXEncapsulationId encapsulation_id,
                                             uint32_t current_alignment);
uint32_t DDS_TypeCode_get_min_size_default_union_callbackI(PRESTypePluginEndpointData endpoint_data, void *param,
                                                           int include_encapsulation,
                                                           QEXEncapsulationId encapsulation_id,
                                                           uint32_t current_alignment);
