// The inner half of the print formats (korvane/dds_print_format.h): the steps of each kind, and the
// writers the sample printer uses for floating-point values.
#pragma once

#include "korvane/dds_print_format.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

// Each kind's texts and callbacks into self: OK, or BAD_PARAMETER (a precondition) for null. The
// default kind leaves the levels and switches as they are; XML and JSON print the sample's bounds
// and enumerator names and no discriminator.
DDS_ReturnCode_t DDS_PrintFormatDefault_initialize(DDS_PrintFormat *self);
DDS_ReturnCode_t DDS_PrintFormatXML_initialize(DDS_PrintFormat *self);
DDS_ReturnCode_t DDS_PrintFormatJSON_initialize(DDS_PrintFormat *self);
// Nothing to release: OK.
DDS_ReturnCode_t DDS_PrintFormatDefault_finalize(DDS_PrintFormat *self);
DDS_ReturnCode_t DDS_PrintFormatXML_finalize(DDS_PrintFormat *self);
DDS_ReturnCode_t DDS_PrintFormatJSON_finalize(DDS_PrintFormat *self);

// The code point a byte stands for when it is escaped: Windows-1252 for 0x80 to 0x9F (its five
// unassigned bytes and every other byte stand for the code point of their own value).
DDS_UnsignedLong DDS_PrintFormat_byte_code_pointI(unsigned char byte);

// A floating-point value as the format writes it: nan_text for a NaN, infinity_text for an
// infinity of either sign, else "%.9g" (float) or "%.17g" (double). The digits are always those of the "C" locale (a
// decimal point, no grouping), whatever locale the application has set. A null format or output writes nothing.
void DDS_PrintFormat_print_floatI(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Float value);
void DDS_PrintFormat_print_doubleI(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Double value);
