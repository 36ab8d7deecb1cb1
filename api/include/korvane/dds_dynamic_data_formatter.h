// The text forms of a DynamicData sample: the sample printed in one of the print formats (the
// default "name: value" layout, XML or JSON) to a file, or into a caller's buffer.
//
// The buffer forms follow one size protocol: *size gives the buffer's capacity in bytes; with a
// null str nothing is stored and *size receives the size the text needs (its length plus the
// terminator); a buffer too small receives the cut, zero-terminated start of the text,
// OUT_OF_RESOURCES and the needed size. The file forms report ERROR when the file refused a write.
//
// Printing completes the sample with the default values of the members it does not store yet.
// A sample whose stored bytes are malformed prints up to the first bad value; the result is then
// ERROR.
#pragma once

#include <cstdio>

#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_print_format.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

DDS_ReturnCode_t DDS_DynamicDataFormatter_print(DDS_DynamicData *self, FILE *fp, DDS_Long indent);
DDS_ReturnCode_t DDS_DynamicDataFormatter_print_xml(DDS_DynamicData *self, FILE *fp, DDS_Long indent);
DDS_ReturnCode_t DDS_DynamicDataFormatter_print_json(DDS_DynamicData *self, FILE *fp, DDS_Long indent);
// indent: the level of the sample's members.
DDS_ReturnCode_t DDS_DynamicDataFormatter_print_w_format(DDS_DynamicData *self, FILE *fp, DDS_Long indent,
                                                         DDS_PrintFormatKind formatKind);
DDS_ReturnCode_t DDS_DynamicDataFormatter_to_string(DDS_DynamicData *self, char *str, DDS_UnsignedLong *size,
                                                    DDS_Long indent);
DDS_ReturnCode_t DDS_DynamicDataFormatter_to_xml(DDS_DynamicData *self, char *str, DDS_UnsignedLong *size,
                                                 DDS_Long indent);
DDS_ReturnCode_t DDS_DynamicDataFormatter_to_json(DDS_DynamicData *self, char *str, DDS_UnsignedLong *size,
                                                  DDS_Long indent);
DDS_ReturnCode_t DDS_DynamicDataFormatter_to_string_w_format_kind(DDS_DynamicData *self, char *str,
                                                                  DDS_UnsignedLong *size, DDS_Long indent,
                                                                  DDS_PrintFormatKind formatKind);
// With the caller's format (e.g. one DDS_PrintFormatProperty_to_print_format made).
DDS_ReturnCode_t DDS_DynamicDataFormatter_to_string_w_format(DDS_DynamicData *self, char *str,
                                                             DDS_UnsignedLong *size,
                                                             const DDS_PrintFormat *printFormat);
// Into the caller's output context (korvane/xml/save_context.h), whose length and error flag tell
// what was written.
DDS_ReturnCode_t DDS_DynamicDataFormatter_print_w_params(DDS_DynamicData *self, QEXXMLSaveContext *dst,
                                                         const DDS_PrintFormat *print_format);
