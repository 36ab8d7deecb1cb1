// Values in XML: the text forms that configuration documents give values in, and the writers
// that every save operation produces its XML with.
//
// Reading. Each conversion stores into the destination and reports a bad text through the parse
// context: "Parse error at line %d: %s" (or "Parse error: %s" when no document is being parsed)
// and the context's error flag set to 1. Words and symbolic constants are compared without regard
// to case. Numbers are decimal, or hexadecimal when the text begins with "0x" or "0X" at its
// first character; leading white space and a sign are allowed, text after the digits is ignored,
// and a text without a single digit is "integer expected" with the destination 0. Signed numbers
// outside 32 bits saturate at the smallest and largest 32-bit values; unsigned numbers above
// 0xFFFFFFFF saturate at 0xFFFFFFFF, and a minus sign negates modulo 2^32.
//
// Writing. Every writer formats into a save context (a file or a bounded buffer, see
// xml/save_context.h), four blanks of indentation per depth level; a missing tag, value or
// context logs "!precondition: %s" with the failed test and writes nothing.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "korvane/dds_octet_seq.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "korvane/xml/save_context.h"

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

// "true", "yes", "DDS_BOOLEAN_TRUE", "BOOLEAN_TRUE" or exactly "1" give 1; "false", "no",
// "DDS_BOOLEAN_FALSE", "BOOLEAN_FALSE" or exactly "0" give 0; anything else is "boolean expected".
void DDS_XMLHelper_str_to_boolean(DDS_Boolean *value, const char *str, DDS_XMLContext *context);
// A symbolic constant (LENGTH_UNLIMITED, LENGTH_AUTO, AUTO_MAX_TOTAL_INSTANCES,
// DURATION_INFINITE_SEC, DURATION_AUTO_SEC, DURATION_ZERO_SEC, the THREAD_PRIORITY_* levels,
// THREAD_STACK_SIZE_DEFAULT, each also with "DDS_" before it; MAX_PRIORITY, NORM_PRIORITY and
// MIN_PRIORITY without) or a signed number.
void DDS_XMLHelper_str_to_int(DDS_Long *value, const char *str, DDS_XMLContext *context);
// A symbolic constant (DURATION_INFINITE_NSEC, DURATION_AUTO_NSEC, DURATION_ZERO_NSEC,
// RTPS_AUTO_ID, each also with "DDS_" before it) or an unsigned number.
void DDS_XMLHelper_str_to_unsigned_int(DDS_UnsignedLong *value, const char *str, DDS_XMLContext *context);
// "LENGTH_UNLIMITED" / "DDS_LENGTH_UNLIMITED" (-1) or a signed number, which must lie in
// [min, max]: else "integer in the interval [%d,%d] expected". The value is stored either way.
void DDS_XMLHelper_str_to_int_with_interval(DDS_Long *value, const char *str, DDS_Long min, DDS_Long max,
                                            DDS_XMLContext *context);
// Words joined by "|", each one of MASK_DEFAULT (0), FLOATING_POINT (0x01), STDIO (0x02),
// REALTIME_PRIORITY (0x08) and PRIORITY_ENFORCE (0x10), bare or after "THREAD_SETTINGS_" or
// "DDS_THREAD_SETTINGS_" (MASK_DEFAULT after "THREAD_SETTINGS_KIND_" or
// "DDS_THREAD_SETTINGS_KIND_"). An empty text is 0. An unknown or empty word is "thread mask
// expected"; a text of 2048 characters or more is the internal error "thread settings kind too
// long"; either way the destination keeps its value.
void DDS_XMLHelper_str_to_thread_settings_kind_mask(DDS_UnsignedLong *value, const char *str,
                                                    DDS_XMLContext *context);

// Cut the text at its first "," (respectively "|") and return the text after it; null, text
// unchanged, when there is none.
char *DDS_XMLHelper_separateFirstElementFromCommaSeparatedlist(char *str);
char *DDS_XMLHelper_separateFirstElementFromMask(char *str);

// The current line of the document being parsed; 0 for a null context.
DDS_Long DDS_XMLContext_get_current_line_number(const DDS_XMLContext *context);
// The value of the attribute named exactly name in a start tag's null-terminated name/value
// list, or null.
const char *DDS_XMLHelper_get_attribute_value(const char **attr_list, const char *name);

// ---------------------------------------------------------------------------------------------
// The object tree
// ---------------------------------------------------------------------------------------------

// The first child in document order named exactly xmlChildName.
DDS_XMLObject *DDS_XMLHelper_get_child_by_name(DDS_XMLObject *xmlParent, const char *xmlChildName);
// That child, when its tag is tag_name; else null.
DDS_XMLObject *DDS_XMLHelper_get_child_by_name_and_tag(DDS_XMLObject *xmlParent, const char *xmlChildName,
                                                       const char *tag_name);
// The base object's qualified name without its leading "::"; null without a base.
const char *DDS_XMLHelper_get_qualified_base_name(DDS_XMLObject *self);
DDS_Boolean DDS_XMLHelper_is_parent_and_child(DDS_XMLObject *parent, DDS_XMLObject *child);
// The type element (struct, union, enum, valuetype or sparse_valuetype) that name denotes, looked
// up from each child of the root in turn; null when nothing or something else is found.
DDS_XMLObject *DDS_XMLHelper_lookupXmlTypeCode(DDS_XMLObject *xmlRoot, const char *name);
// A debug print of the tree on the standard output, two blanks per level.
void DDS_XMLHelper_print_xml_tree(DDS_XMLObject *root, int level);

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

// The flags of DDS_XMLHelper_save_tag, applied in this order: depth down, indentation, the tag
// ("/" first when closing), line break, depth up.
inline constexpr int32_t DDS_XML_TAG_INDENT = 0x01;
inline constexpr int32_t DDS_XML_TAG_NEWLINE = 0x02;
inline constexpr int32_t DDS_XML_TAG_INCREMENT_DEPTH = 0x04;
inline constexpr int32_t DDS_XML_TAG_DECREMENT_DEPTH = 0x08;
inline constexpr int32_t DDS_XML_TAG_CLOSE = 0x10;
// The four combinations: a value's opening tag (1) and closing tag with line break (18); a
// block's opening line (7) and closing line (27).
inline constexpr int32_t DDS_XML_TAG_VALUE_OPEN = DDS_XML_TAG_INDENT;
inline constexpr int32_t DDS_XML_TAG_VALUE_CLOSE = DDS_XML_TAG_CLOSE | DDS_XML_TAG_NEWLINE;
inline constexpr int32_t DDS_XML_TAG_BLOCK_OPEN = DDS_XML_TAG_INDENT | DDS_XML_TAG_NEWLINE | DDS_XML_TAG_INCREMENT_DEPTH;
inline constexpr int32_t DDS_XML_TAG_BLOCK_CLOSE =
    DDS_XML_TAG_DECREMENT_DEPTH | DDS_XML_TAG_INDENT | DDS_XML_TAG_CLOSE | DDS_XML_TAG_NEWLINE;

// printf-style text, written as it is.
void DDS_XMLHelper_save_freeform(QEXXMLSaveContext *dst, const char *format, ...) __attribute__((format(printf, 2, 3)));
void DDS_XMLHelper_save_tag(const char *tag_name, int32_t kind, QEXXMLSaveContext *dst);

// One value per line: indented opening tag, the value, closing tag, line break.
// "true" when the low octet is non-zero, else "false".
void DDS_XMLHelper_save_bool(const char *tag_name, DDS_Boolean value, QEXXMLSaveContext *dst);
void DDS_XMLHelper_save_int(const char *tag_name, DDS_Long value, QEXXMLSaveContext *dst);
void DDS_XMLHelper_save_long(const char *tag_name, DDS_Long value, QEXXMLSaveContext *dst);
void DDS_XMLHelper_save_unsigned_long(const char *tag_name, DDS_UnsignedLong value, QEXXMLSaveContext *dst);
// "LENGTH_UNLIMITED" for -1, else the number.
void DDS_XMLHelper_save_length(const char *tag_name, DDS_Long value, QEXXMLSaveContext *dst);
// The text with the five characters " & ' < > written as entities; a null text writes nothing,
// not even the tags.
void DDS_XMLHelper_save_string(const char *tag_name, const char *value, QEXXMLSaveContext *dst);
// The octets as decimal numbers joined by ","; a length of 0 writes the empty element.
void DDS_XMLHelper_save_octet_array(const char *tag_name, const DDS_Octet *self, DDS_Long length,
                                    QEXXMLSaveContext *dst);
// As the octet array; an empty sequence writes nothing.
void DDS_XMLHelper_save_octet_seq(const char *tag_name, const DDS_OctetSeq *self, QEXXMLSaveContext *dst);
// A block with one "element" child per element (none for a null string); an empty sequence
// writes the opening and closing lines.
void DDS_XMLHelper_save_long_seq(const char *tag_name, const DDS_LongSeq *self, QEXXMLSaveContext *dst);
void DDS_XMLHelper_save_string_seq(const char *tag_name, const DDS_StringSeq *self, QEXXMLSaveContext *dst);
// The opening tag, "high" and "low" on lines of their own at the same depth, the closing tag.
void DDS_XMLHelper_save_sequence_number(const char *tag_name, const DDS_SequenceNumber_t *self, QEXXMLSaveContext *dst);
