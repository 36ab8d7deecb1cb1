// Print formats: how a DynamicData sample is turned into text. A format supplies every text the
// printer writes around the values: what opens and closes the sample, each member, each element of
// an array or sequence and a union's discriminator; how characters and strings are escaped; and
// the literal texts of special values. Three kinds exist: the default layout ("name: value" lines),
// XML and JSON.
//
// A format holds no resources: its texts are constant strings it does not own, so a copy is an
// assignment and finalizing only checks the arguments. A format does not remember its kind: whoever
// finalizes or deletes it passes the kind again.
//
// Every callback writes into an output context (a file, or a caller buffer that keeps counting the
// length the whole text needs; korvane/xml/save_context.h), printf-style.
//
// Applications usually describe the text they want with a DDS_PrintFormatProperty and let
// DDS_PrintFormatProperty_to_print_format make the format.
#pragma once

#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

enum DDS_PrintFormatKind : DDS_Enum {
  DDS_PRINT_FORMAT_DEFAULT = 0,
  DDS_PRINT_FORMAT_XML = 1,
  DDS_PRINT_FORMAT_JSON = 2,
};

struct DDS_PrintFormat;

// Around the whole sample, with the type's name.
typedef void (*DDS_PrintFormat_SampleFunction)(const DDS_PrintFormat *self, QEXXMLSaveContext *dst,
                                               const char *type_name, DDS_Long level);
// Around a named member, and around an optional member that has no value.
typedef void (*DDS_PrintFormat_MemberFunction)(const DDS_PrintFormat *self, QEXXMLSaveContext *dst,
                                               const char *member_name, DDS_Long level);
// Around an element of an array or sequence, with its index.
typedef void (*DDS_PrintFormat_ElementFunction)(const DDS_PrintFormat *self, QEXXMLSaveContext *dst,
                                                DDS_UnsignedLong index, DDS_Long level);
// Around a union's discriminator value; also the indentation.
typedef void (*DDS_PrintFormat_LevelFunction)(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Long level);
typedef void (*DDS_PrintFormat_CharFunction)(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Char c);
// A zero-terminated 8-bit string (read as UTF-8 by the XML and JSON kinds).
typedef void (*DDS_PrintFormat_StringFunction)(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *str);
typedef void (*DDS_PrintFormat_WcharFunction)(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Wchar c);
// count wide characters (no terminator needed).
typedef void (*DDS_PrintFormat_WstringFunction)(const DDS_PrintFormat *self, QEXXMLSaveContext *dst,
                                                const DDS_Wchar *str, DDS_UnsignedLong count);

// A print format. Constructed (and declared on the stack) it holds the initial value: no callback
// and no text, members at level 3, the sample at level 0, no sample bounds, discriminators and
// enumerator names printed. The kind's initializer fills in the rest.
struct DDS_PrintFormat {
  DDS_PrintFormat_SampleFunction print_sample_start = nullptr;
  DDS_PrintFormat_SampleFunction print_sample_end = nullptr;
  // A named member of a structure, union, value or sparse type.
  DDS_PrintFormat_MemberFunction print_complex_member_start = nullptr;
  DDS_PrintFormat_MemberFunction print_complex_member_end = nullptr;
  // A named member of a primitive, enumeration, string or wide-string type.
  DDS_PrintFormat_MemberFunction print_primitive_member_start = nullptr;
  DDS_PrintFormat_MemberFunction print_primitive_member_end = nullptr;
  // A named array or sequence member.
  DDS_PrintFormat_MemberFunction print_collection_member_start = nullptr;
  DDS_PrintFormat_MemberFunction print_collection_member_end = nullptr;
  // Elements of arrays and sequences, by the kind of the element type.
  DDS_PrintFormat_ElementFunction print_complex_element_start = nullptr;
  DDS_PrintFormat_ElementFunction print_complex_element_end = nullptr;
  DDS_PrintFormat_ElementFunction print_primitive_element_start = nullptr;
  DDS_PrintFormat_ElementFunction print_primitive_element_end = nullptr;
  DDS_PrintFormat_ElementFunction print_collection_element_start = nullptr;
  DDS_PrintFormat_ElementFunction print_collection_element_end = nullptr;
  DDS_PrintFormat_LevelFunction print_discriminator_start = nullptr;
  DDS_PrintFormat_LevelFunction print_discriminator_end = nullptr;
  // An optional member without a value, whatever its type.
  DDS_PrintFormat_MemberFunction print_unset_member_start = nullptr;
  DDS_PrintFormat_MemberFunction print_unset_member_end = nullptr;
  // indent_unit level times; nothing for a level of 0 or less.
  DDS_PrintFormat_LevelFunction print_indent = nullptr;
  DDS_PrintFormat_CharFunction print_escaped_char = nullptr;
  DDS_PrintFormat_StringFunction print_escaped_string = nullptr;
  DDS_PrintFormat_WcharFunction print_escaped_wchar = nullptr;
  DDS_PrintFormat_WstringFunction print_escaped_wstring = nullptr;

  // Texts. The char prefix and suffix also frame wide chars, the string ones wide strings.
  const char *long_double_prefix = nullptr;
  const char *long_double_suffix = nullptr;
  const char *char_prefix = nullptr;
  const char *char_suffix = nullptr;
  const char *string_prefix = nullptr;
  const char *string_suffix = nullptr;
  const char *enumerator_prefix = nullptr;
  const char *enumerator_suffix = nullptr;
  const char *unset_member_text = nullptr;
  const char *nan_text = nullptr;
  const char *infinity_text = nullptr;  // both signs
  const char *member_separator = nullptr;
  const char *newline = nullptr;
  const char *indent_unit = nullptr;

  // Level at which the sample's own members are printed.
  DDS_Long member_indent = 3;
  // Level passed to print_sample_start and print_sample_end.
  DDS_Long sample_indent = 0;
  // Whether print_sample_start and print_sample_end are written around the sample.
  DDS_Boolean print_sample_bounds = DDS_BOOLEAN_FALSE;
  // Whether a union's discriminator is printed before its selected member.
  DDS_Boolean print_discriminator = DDS_BOOLEAN_TRUE;
  // Whether enumeration values are printed by their enumerator's name.
  DDS_Boolean print_enumerator_names = DDS_BOOLEAN_TRUE;
};

// What an application asks of a text form: the kind, whether it is laid out on lines with
// indentation (else everything on one line), enumerations as numbers, and the sample's bounds
// (the type's name in XML, braces in JSON).
struct DDS_PrintFormatProperty {
  DDS_PrintFormatKind kind = DDS_PRINT_FORMAT_DEFAULT;
  DDS_Boolean pretty_layout = DDS_BOOLEAN_FALSE;
  DDS_Boolean enumerators_as_numbers = DDS_BOOLEAN_FALSE;
  DDS_Boolean sample_bounds = DDS_BOOLEAN_FALSE;
};

// Fills self for a kind: OK; BAD_PARAMETER for a null self (untouched) or another kind (self then
// holds the initial value, which is not valid).
DDS_ReturnCode_t DDS_PrintFormat_initialize(DDS_PrintFormat *self, DDS_PrintFormatKind formatKind);
// OK for the three kinds (nothing to release); BAD_PARAMETER for a null self or another kind.
DDS_ReturnCode_t DDS_PrintFormat_finalize(DDS_PrintFormat *self, DDS_PrintFormatKind formatKind);
// A heap format initialized for the kind, or null.
DDS_PrintFormat *DDS_PrintFormat_new(DDS_PrintFormatKind formatKind);
// Finalizes with the kind and frees the format.
void DDS_PrintFormat_delete(DDS_PrintFormat *self, DDS_PrintFormatKind formatKind);
// Whether every callback and every text is set (false for null).
DDS_Boolean DDS_PrintFormat_is_valid(const DDS_PrintFormat *printFormat);

// The format a property describes: the kind's format with members at level 1 and the sample at
// level 0, enumerator names unless enumerators_as_numbers, sample bounds as asked, and without
// pretty_layout no line feeds, no indentation and both levels 0. OK, or ERROR.
DDS_ReturnCode_t DDS_PrintFormatProperty_to_print_format(const DDS_PrintFormatProperty *self,
                                                         DDS_PrintFormat *printFormat);
