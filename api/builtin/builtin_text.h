// The text form of a sample of a built-in or generated type: the sample serialized to CDR, read
// into a DynamicData sample of its type, and printed by the DynamicData formatter in the form a
// print-format property describes.
#pragma once

#include "korvane/dds_print_format.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// Writes the sample as an encapsulated CDR buffer (null buffer: only *length, the size needed);
// false on failure.
using DDS_BuiltinTypeText_SerializeFunction = bool (*)(const void *sample, char *buffer, unsigned int *length);

// str (may be null) and *str_size follow the formatter's size protocol. ERROR when the sample
// cannot be serialized or the buffer or DynamicData sample cannot be made; otherwise the first
// result other than OK of the reading, the format's making and the printing, else OK.
DDS_ReturnCode_t DDS_BuiltinTypeText_to_string(const DDS_TypeCode *type, const void *sample,
                                               DDS_BuiltinTypeText_SerializeFunction serialize, char *str,
                                               DDS_UnsignedLong *str_size, const DDS_PrintFormatProperty *property);
