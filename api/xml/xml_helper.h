// The internal half of the XML value helpers: the free-form writer over an argument list and the
// two forms in which the configuration classes report a bad document.
#pragma once

#include <cstdarg>

#include "korvane/dds_xml_helper.h"

// The free-form writer over an argument list. The save context's writer measures a text that does
// not fit with its own copy of the list, so the second list is not read; it is taken for the
// callers that prepare one.
void DDS_XMLHelper_save_freeform_w_argsI(QEXXMLSaveContext *dst, const char *format, va_list args,
                                         va_list args_copy) __attribute__((format(printf, 2, 0)));

// "Parse error at line %d: %s" with the context's current line (or "Parse error: %s" when no
// document is being parsed), logged under method; then the context's error flag is set, whether
// or not the message was logged. A null context only logs.
void DDS_XMLHelper_report_parse_errorI(const char *method, DDS_XMLContext *context, const char *text);
// The same for a resource or internal failure: "Internal error while parsing line %d: %s" (or
// "Internal error: %s").
void DDS_XMLHelper_report_internal_errorI(const char *method, DDS_XMLContext *context, const char *text);

// An unsigned attribute value (a number or a symbolic constant) into *value, telling whether it
// failed on its own account: the context's error flag is cleared around the conversion and then
// set again when it was set before or the conversion failed. *value is untouched on failure.
bool DDS_XMLHelper_read_unsignedI(const char *text, DDS_UnsignedLong *value, DDS_XMLContext *context);
// The same with a bound: a number with a minus sign (other than zero) or above max, or a symbolic
// constant above it, is refused with "integer in the interval [0,%u] expected" in the parse error
// form, so that no value wraps into another when stored. *value is untouched on failure.
bool DDS_XMLHelper_read_unsigned_at_mostI(const char *text, DDS_UnsignedLong max, DDS_UnsignedLong *value,
                                          DDS_XMLContext *context);
