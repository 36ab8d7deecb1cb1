// Heap strings of the function interface. Every narrow string the interface keeps (names, QoS
// texts, property values, sequence elements) comes from the DDS_String family and every wide string
// from the DDS_Wstring family; a string is freed by the family that made it. A null pointer means
// "no string" everywhere: duplicating it gives null, freeing it does nothing, replacing with it frees.
#pragma once

#include <cstddef>

#include "korvane/dds_types.h"

// A zero-filled string with room for length characters and the terminator; null when the heap is
// exhausted.
char *DDS_String_alloc(size_t length);
// Allocates into *string_ptr only while it is null (an existing buffer is kept whatever its size).
// A failed allocation logs "!create <log_field_name>" under log_method_name and gives false.
DDS_Boolean DDS_String_alloc_if_necessary(char **string_ptr, size_t length, const char *log_method_name,
                                          const char *log_field_name);
// A new copy of string; null for null or when the heap is exhausted.
char *DDS_String_dup(const char *string);
void DDS_String_free(char *string);
// Reallocates *string_ptr to fit value and copies it; a null value frees *string_ptr. Gives the new
// *string_ptr, or null (with *string_ptr untouched) when the heap cannot grow it.
char *DDS_String_replace(char **string_ptr, const char *value);
// Copies value into the existing buffer of *string_ptr, capacity bytes long, without
// reallocating; a value that does not fit with its terminator is refused (false, "Out of
// resources for <field>" under log_method_name) and the buffer kept as it was. Duplicates into a
// null *string_ptr; a null value clears the pointer without freeing (with a warning about the
// leak). False only for a refusal or a failed argument check.
DDS_Boolean DDS_String_safe_replace(char **string_ptr, const char *value, size_t capacity,
                                    const char *log_method_name, const char *log_field_name);

// A wide string of length units and its zero unit, zero-filled.
DDS_Wchar *DDS_Wstring_alloc(size_t length);
// The number of units before the zero unit; 0 for null (with a bad-parameter message).
DDS_UnsignedLong DDS_Wstring_length(const DDS_Wchar *string);
// Copies src and its zero unit into dst, which the caller sized; gives dst, or null for a null
// argument.
DDS_Wchar *DDS_Wstring_copy(DDS_Wchar *dst, const DDS_Wchar *src);
// Widens each byte of src, terminator included, into one unit (a byte value 0x00-0xFF becomes the
// code point of the same value); gives dst, or null for a null argument.
DDS_Wchar *DDS_Wstring_copy_and_widen(DDS_Wchar *dst, const char *src);
DDS_Wchar *DDS_Wstring_dup(const DDS_Wchar *string);
DDS_Wchar *DDS_Wstring_dup_and_widen(const char *string);
void DDS_Wstring_free(DDS_Wchar *string);
// As DDS_String_replace, for wide strings.
DDS_Wchar *DDS_Wstring_replace(DDS_Wchar **string_ptr, const DDS_Wchar *value);
