// The sequence of heap strings. Every element is null or a string of the DDS_String family that the
// sequence owns (in an owning sequence, every slot up to the maximum, not only up to the length):
// copies duplicate the texts, a change of the maximum gives every kept string a copy of its own,
// and finalize frees them all. A loaned buffer and its strings stay the lender's.
//
// Lists travel as delimited text: a split makes one element per piece between delimiters, empty
// pieces included and white space kept; with the zero character as delimiter the text is a list of
// zero-terminated strings that ends at the first empty one.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/dds_string.h"
#include "korvane/dds_types.h"

struct DDS_StringSeq;

// The element hooks: a new slot holds null; a copy replaces the destination's string with a copy
// of the source's (null frees it), and gives null when the heap cannot hold the copy; an old slot's
// string is freed.
void DDS_StringSeq_initialize_stringI(char **slot);
char **DDS_StringSeq_copy_stringI(char **dst, char *const *src);
void DDS_StringSeq_finalize_stringI(char **slot);

DDS_SEQUENCE_DECLARE(DDS_StringSeq, DDSHookedElement<char *, &DDS_StringSeq_initialize_stringI,
                                                     &DDS_StringSeq_copy_stringI, &DDS_StringSeq_finalize_stringI>);

// Equal lengths and, element by element, the same pointer (two nulls included) or equal texts.
DDS_Boolean DDS_StringSeq_equals(DDS_StringSeq *left, DDS_StringSeq *right);
DDS_Boolean DDS_StringSeq_contains_null_string(DDS_StringSeq *self);
// A null element is not an empty string.
DDS_Boolean DDS_StringSeq_contains_empty_string(DDS_StringSeq *self);
// Splits text at delimiter into the sequence (a null or empty text gives length 0). An owning
// sequence grows to exactly the number of pieces; a loaned one must have that many elements, each a
// string at least as long as its piece. OK, BAD_PARAMETER or OUT_OF_RESOURCES.
DDS_ReturnCode_t DDS_StringSeq_from_delimited_string(DDS_StringSeq *self, const char *text, char delimiter);
// Joins the elements with delimiter into dst of size bytes (every element with one delimiter after
// it, plus one byte). On failure dst holds the empty text.
DDS_ReturnCode_t DDS_StringSeq_to_delimited_string(DDS_StringSeq *self, char *dst, DDS_UnsignedLong size,
                                                   char delimiter);
// The join into a new heap array (*dst must be null on entry; free it with QEXOsapiHeap_freeArray);
// *length receives the array's size.
DDS_ReturnCode_t DDS_StringSeq_to_delimited_string_w_alloc(DDS_StringSeq *self, char **dst, DDS_Long *length,
                                                           char delimiter);
// The sequence becomes copies of the size strings (null entries give null elements); size 0
// leaves it as it is.
DDS_Boolean DDS_StringSeq_from_string_array(DDS_StringSeq *self, const char *const *strings, DDS_Long size);
// The list in the file at file_name when it can be opened (blanks, tabs, line ends and delimiters
// separate items; comment starts a comment to the line end), else the value of the environment
// variable variable_name, split verbatim at delimiter. NO_DATA when neither gives a text.
DDS_ReturnCode_t DDS_StringSeq_from_environment_variable_or_file(DDS_StringSeq *self, const char *variable_name,
                                                                 const char *file_name, char delimiter,
                                                                 char comment);
