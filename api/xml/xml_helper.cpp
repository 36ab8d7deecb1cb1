/*
 * Converts between XML text and typed values in both directions, and adds lookups and a printer
 * for the object tree. The str_to functions write through a pointer and signal bad text by a log
 * message and by setting the context's error to 1, so a caller has to look at that flag. The
 * numeric ones try symbolic constants first and then parseNumber, whose capped magnitude toSigned
 * or toUnsigned narrows to 32 bits. The save functions build their elements from
 * DDS_XMLHelper_save_tag, which also moves the depth of the save context, so opening and closing
 * kinds have to be paired.
 */
#include "api/xml/xml_helper.h"

#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/xml/xml_attribute_text.h"
#include "platform/string_utility.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Characters of a thread-settings kind mask text, terminator included.
constexpr size_t kMaskTextSize = 2048;

// Works on ASCII letters alone and so does not depend on the locale, as the C library's tolower
// does.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(const char *left, const char *right) {
  for (; *left != '\0' && *right != '\0'; ++left, ++right) {
    if (asciiLower(*left) != asciiLower(*right)) {
      return false;
    }
  }
  // The loop ends at the shorter text, so the texts are equal only when both ended together:
  // "true" against "true1" compares the terminator with '1' and fails.
  return *left == *right;
}

// The text is the constant, bare or (when prefixed is set) after "DDS_".
bool isConstant(const char *text, const char *constant, bool prefixed) {
  if (equalsIgnoringCase(text, constant)) {
    return true;
  }
  // The tests run left to right and stop at the first mismatch, so a text shorter than four
  // characters is never read past its terminator. For "DDS_LENGTH_AUTO" the part from index 4,
  // "LENGTH_AUTO", is compared.
  return prefixed && asciiLower(text[0]) == 'd' && asciiLower(text[1]) == 'd' && asciiLower(text[2]) == 's' &&
         text[3] == '_' && equalsIgnoringCase(text + 4, constant);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 lies above both bases, so the digit loop stops at any other character, the terminator
  // included. In base 10 the letters a to f stop it too, as their values start at 10.
  return 99;
}

// The number at the front of a text, as the C library's long conversion reads it: leading white
// space, an optional sign, then digits of the base (hexadecimal when the text's very first two
// characters are "0x" or "0X", which are skipped; else decimal). The magnitude saturates just
// above the 32-bit range, so no text overflows anything. False when no digit was read.
struct ParsedNumber {
  // Stays false for hexadecimal text, which has no place for a sign.
  bool negative;
  uint64_t magnitude;  // capped at kMagnitudeCap
};
// Any magnitude at or above it lies outside every 32-bit range.
constexpr uint64_t kMagnitudeCap = 0x100000000ull;

bool parseNumber(const char *text, ParsedNumber *out) {
  out->negative = false;
  out->magnitude = 0;
  const char *p = text;
  int base = 10;
  // The prefix counts only at the very start. "-0x10" takes the decimal path, reads the 0, stops
  // at the x and gives 0, whereas "0x10" gives 16.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    if (digitValue(text[2]) >= 16) {
      // Only the "0" converts.
      return true;
    }
    p = text + 2;
  } else {
    while (isSpace(*p)) ++p;
    // At most one sign is taken; a second one is no digit and leaves the text without a number.
    if (*p == '+' || *p == '-') {
      out->negative = *p == '-';
      ++p;
    }
  }
  bool any = false;
  // The first character that is no digit of the base ends the number, and what follows is not
  // looked at: "12ms" gives 12.
  for (; digitValue(*p) < base; ++p) {
    any = true;
    // Below the cap the product stays under 2^36, so 64 bits hold it. Once the cap is reached,
    // further digits are consumed but no longer added: 99999999999 reaches the cap at its tenth
    // digit and stays there.
    if (out->magnitude < kMagnitudeCap) {
      out->magnitude = out->magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digitValue(*p));
      if (out->magnitude > kMagnitudeCap) out->magnitude = kMagnitudeCap;
    }
  }
  // Empty text, white space alone or a lone sign gives false.
  return any;
}

// Clamps to the signed range: "3000000000" becomes INT32_MAX. The negative test includes
// 0x80000000 itself, because that magnitude does not fit int32_t and could not be negated after
// the cast.
int32_t toSigned(const ParsedNumber &n) {
  if (n.negative) {
    return n.magnitude >= 0x80000000ull ? INT32_MIN : -static_cast<int32_t>(n.magnitude);
  }
  return n.magnitude > 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(n.magnitude);
}

// A negative number wraps modulo 2^32, so "-1" gives 4294967295. A magnitude beyond 32 bits gives
// the maximum whatever its sign.
uint32_t toUnsigned(const ParsedNumber &n) {
  if (n.magnitude > 0xFFFFFFFFull) {
    return 0xFFFFFFFFu;
  }
  uint32_t m = static_cast<uint32_t>(n.magnitude);
  return n.negative ? 0u - m : m;
}

// The number part of the signed forms: the value (0 when nothing converts) and whether it did.
bool signedNumber(const char *text, int32_t *value) {
  ParsedNumber n;
  // The value is written in either case, so a caller that reports a failure leaves 0 behind and
  // not the earlier value.
  bool ok = parseNumber(text, &n);
  *value = ok ? toSigned(n) : 0;
  return ok;
}

// A word that stands for a signed number. The prefixed flag tells whether the form with "DDS_" in
// front is accepted as well; MAX_PRIORITY, NORM_PRIORITY and MIN_PRIORITY are known only bare.
struct SignedConstant {
  const char *name;
  int32_t value;
  bool prefixed;
};

// The words are not tied to particular elements, and several share a value: LENGTH_UNLIMITED and
// THREAD_STACK_SIZE_DEFAULT both become -1, so the word that was used cannot be recovered after
// the conversion.
constexpr SignedConstant kSignedConstants[] = {
    {"LENGTH_UNLIMITED", -1, true},
    {"LENGTH_AUTO", -2, true},
    {"AUTO_MAX_TOTAL_INSTANCES", 0, true},
    {"DURATION_INFINITE_SEC", 0x7FFFFFFF, true},
    {"DURATION_AUTO_SEC", -1, true},
    {"DURATION_ZERO_SEC", 0, true},
    {"THREAD_PRIORITY_DEFAULT", 0, true},
    {"THREAD_PRIORITY_HIGH", 3, true},
    {"MAX_PRIORITY", 3, false},
    {"THREAD_PRIORITY_ABOVE_NORMAL", 2, true},
    {"THREAD_PRIORITY_NORMAL", 0, true},
    {"NORM_PRIORITY", 0, false},
    {"THREAD_PRIORITY_BELOW_NORMAL", -2, true},
    {"THREAD_PRIORITY_LOW", -3, true},
    {"MIN_PRIORITY", -3, false},
    {"THREAD_STACK_SIZE_DEFAULT", -1, true},
};

// Has no prefixed flag, since the unsigned reader accepts "DDS_" in front of each of these words.
struct UnsignedConstant {
  const char *name;
  uint32_t value;
};

// The signed words are absent, so LENGTH_UNLIMITED in an unsigned element contains no digit to
// read and is reported as an error.
constexpr UnsignedConstant kUnsignedConstants[] = {
    {"DURATION_INFINITE_NSEC", 0x7FFFFFFFu},
    {"DURATION_AUTO_NSEC", 0u},
    {"DURATION_ZERO_NSEC", 0u},
    {"RTPS_AUTO_ID", 0u},
};

// One flag and its accepted spellings. They are written out in full because the short form drops
// more than the "DDS_" that isConstant can strip.
struct MaskWord {
  const char *forms[3];
  uint32_t bit;
};

// The bits of the listed words are combined with "or": "STDIO|PRIORITY_ENFORCE" gives 0x02 + 0x10
// = 0x12. MASK_DEFAULT adds no bit, so beside other words it has no effect.
constexpr MaskWord kMaskWords[] = {
    {{"MASK_DEFAULT", "DDS_THREAD_SETTINGS_KIND_MASK_DEFAULT", "THREAD_SETTINGS_KIND_MASK_DEFAULT"}, 0x00u},
    {{"FLOATING_POINT", "DDS_THREAD_SETTINGS_FLOATING_POINT", "THREAD_SETTINGS_FLOATING_POINT"}, 0x01u},
    {{"STDIO", "DDS_THREAD_SETTINGS_STDIO", "THREAD_SETTINGS_STDIO"}, 0x02u},
    {{"REALTIME_PRIORITY", "DDS_THREAD_SETTINGS_REALTIME_PRIORITY", "THREAD_SETTINGS_REALTIME_PRIORITY"}, 0x08u},
    {{"PRIORITY_ENFORCE", "DDS_THREAD_SETTINGS_PRIORITY_ENFORCE", "THREAD_SETTINGS_PRIORITY_ENFORCE"}, 0x10u},
};

// The argument checks of the conversions: a missing context can only be logged; a missing value
// or text also fails the document.
bool conversionArgumentsGiven(const char *method, const void *value, const char *str, DDS_XMLContext *context) {
  // The context has to be checked first, because the two checks after it write to context->error.
  DDSLog_checkParameter(kSubmodule, method, context == nullptr, "context", return false);
  DDSLog_checkParameter(kSubmodule, method, value == nullptr, "value", context->error = 1; return false);
  DDSLog_checkParameter(kSubmodule, method, str == nullptr, "str", context->error = 1; return false);
  return true;
}

// The separate declaration carries the format attribute, which lets the compiler check the
// arguments from the fourth on against the format, the third.
void saveOneLine(const char *tag_name, QEXXMLSaveContext *dst, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The opening tag, the formatted value and the closing tag.
void saveOneLine(const char *tag_name, QEXXMLSaveContext *dst, const char *format, ...) {
  // Meant for numbers and fixed words; text that may need escaping takes the path of
  // DDS_XMLHelper_save_string.
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_VALUE_OPEN, dst);
  va_list ap;
  va_start(ap, format);
  QEXXMLSaveContext_vprint(dst, format, ap);
  va_end(ap);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_VALUE_CLOSE, dst);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Error reports
// ---------------------------------------------------------------------------------------------

void DDS_XMLHelper_report_parse_errorI(const char *method, DDS_XMLContext *context, const char *text) {
  // The line number is asked for only while the context refers to a parser; otherwise the same
  // text is logged without one.
  if (context != nullptr && context->expatParserReference != nullptr) {
    DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, QEXXMLContext_getCurrentLineNumber(context),
                 text);
  } else {
    DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_PARSE_FAILURE_s, text);
  }
  // The flag is set whichever message was logged. Without a context the log entry is the only
  // trace of the failure.
  if (context != nullptr) {
    context->error = 1;
  }
}

// Same path as the parse report but with the internal-failure messages. Both set the same flag, so
// only the log tells the two apart.
void DDS_XMLHelper_report_internal_errorI(const char *method, DDS_XMLContext *context, const char *text) {
  if (context != nullptr && context->expatParserReference != nullptr) {
    DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_INTERNAL_FAILURE_ds,
                 QEXXMLContext_getCurrentLineNumber(context), text);
  } else {
    DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_INTERNAL_FAILURE_s, text);
  }
  if (context != nullptr) {
    context->error = 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

void DDS_XMLHelper_str_to_boolean(DDS_Boolean *value, const char *str, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLHelper_str_to_boolean";
  if (!conversionArgumentsGiven(METHOD_NAME, value, str, context)) {
    return;
  }
  // The text must match as a whole and is not trimmed, so " true" is rejected. Rejected text
  // leaves the value unchanged, unlike the number readers, which store 0.
  if (equalsIgnoringCase(str, "true") || equalsIgnoringCase(str, "yes") ||
      equalsIgnoringCase(str, "DDS_BOOLEAN_TRUE") || equalsIgnoringCase(str, "BOOLEAN_TRUE") ||
      std::strcmp(str, "1") == 0) {
    *value = 1;
  } else if (equalsIgnoringCase(str, "false") || equalsIgnoringCase(str, "no") ||
             equalsIgnoringCase(str, "DDS_BOOLEAN_FALSE") || equalsIgnoringCase(str, "BOOLEAN_FALSE") ||
             std::strcmp(str, "0") == 0) {
    *value = 0;
  } else {
    DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context, "boolean expected");
  }
}

void DDS_XMLHelper_str_to_int(DDS_Long *value, const char *str, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLHelper_str_to_int";
  if (!conversionArgumentsGiven(METHOD_NAME, value, str, context)) {
    return;
  }
  // Words come before digits because the number reader would reject them; a match ends the
  // conversion without looking at the number part.
  for (const SignedConstant &c : kSignedConstants) {
    if (isConstant(str, c.name, c.prefixed)) {
      *value = c.value;
      return;
    }
  }
  // Text without a number leaves 0 in the value besides setting the error flag. A number out of
  // range is clamped and not reported.
  if (!signedNumber(str, value)) {
    DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context, "integer expected");
  }
}

void DDS_XMLHelper_str_to_unsigned_int(DDS_UnsignedLong *value, const char *str, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLHelper_str_to_unsigned_int";
  if (!conversionArgumentsGiven(METHOD_NAME, value, str, context)) {
    return;
  }
  for (const UnsignedConstant &c : kUnsignedConstants) {
    if (isConstant(str, c.name, true)) {
      *value = c.value;
      return;
    }
  }
  // A minus sign is accepted here and wraps, so "-1" is stored as 4294967295 without an error.
  // Callers that need the number as it was written use DDS_XMLHelper_read_unsigned_at_mostI.
  ParsedNumber n;
  bool ok = parseNumber(str, &n);
  *value = ok ? toUnsigned(n) : 0u;
  if (!ok) {
    DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context, "integer expected");
  }
}

// Gives the conversion a yes or no answer. The error flag is cleared for the call, so that a
// failure of this text can be told from an earlier one, and is set again afterwards if either
// occurred. The value is written only on success. The context is dereferenced at once and must not
// be null.
bool DDS_XMLHelper_read_unsignedI(const char *text, DDS_UnsignedLong *value, DDS_XMLContext *context) {
  const int32_t errorBefore = context->error;
  context->error = 0;
  DDS_UnsignedLong parsed = 0;
  DDS_XMLHelper_str_to_unsigned_int(&parsed, text, context);
  const bool failed = context->error != 0;
  // With an earlier error and a good text the function returns true while the flag goes back to 1,
  // so the document still counts as failed.
  context->error = errorBefore != 0 || failed ? 1 : 0;
  if (failed) {
    return false;
  }
  *value = parsed;
  return true;
}

bool DDS_XMLHelper_read_unsigned_at_mostI(const char *text, DDS_UnsignedLong max, DDS_UnsignedLong *value,
                                          DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLHelper_read_unsigned_at_mostI";
  DDS_UnsignedLong parsed = 0;
  if (!DDS_XMLHelper_read_unsignedI(text, &parsed, context)) {
    return false;
  }
  // This first test alone would let wrapped numbers through: "-4294967295" is read as 1 and passes
  // for a max of 255, but its sign and magnitude fail the second test. "-0" passes both.
  bool inRange = parsed <= max;
  ParsedNumber n;
  if (inRange && parseNumber(text, &n)) {
    // The unsigned reading wraps a negative number and saturates a large one; the number as
    // written decides. (A symbolic constant does not parse as a number.)
    inRange = !(n.negative && n.magnitude != 0) && n.magnitude <= max;
  }
  if (!inRange) {
    char message[100];
    // The longest message, with 4294967295 as the limit, is well below the 100 characters of the
    // buffer.
    std::snprintf(message, sizeof(message), "integer in the interval [0,%u] expected", max);
    DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context, message);
    return false;
  }
  *value = parsed;
  return true;
}

void DDS_XMLHelper_str_to_int_with_interval(DDS_Long *value, const char *str, DDS_Long min, DDS_Long max,
                                            DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLHelper_str_to_int_with_interval";
  if (!conversionArgumentsGiven(METHOD_NAME, value, str, context)) {
    return;
  }
  bool ok = true;
  // LENGTH_UNLIMITED is the only word taken here; the rest of the signed table is not consulted.
  // Its -1 still has to lie in the interval, so a min of 0 or more rejects it.
  if (isConstant(str, "LENGTH_UNLIMITED", true)) {
    *value = -1;
  } else {
    ok = signedNumber(str, value);
  }
  // The ok test is needed because text without a number has stored 0, which may well lie inside
  // the interval. The value is already written at this point: with limits 0 and 100, "150" leaves
  // 150 in it along with the error flag.
  if (!ok || *value < min || *value > max) {
    char text[100];
    std::snprintf(text, sizeof(text), "integer in the interval [%d,%d] expected", min, max);
    DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context, text);
  }
}

void DDS_XMLHelper_str_to_thread_settings_kind_mask(DDS_UnsignedLong *value, const char *str,
                                                    DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLHelper_str_to_thread_settings_kind_mask";
  if (!conversionArgumentsGiven(METHOD_NAME, value, str, context)) {
    return;
  }
  // Keeps the copy below inside the buffer: 2047 characters plus the terminator is the longest
  // text that fits.
  if (std::strlen(str) >= kMaskTextSize) {
    DDS_XMLHelper_report_internal_errorI(METHOD_NAME, context, "thread settings kind too long");
    return;
  }
  // Splitting writes terminators into the text, so it works on a local copy and leaves the
  // caller's constant string alone.
  char buffer[kMaskTextSize];
  std::memcpy(buffer, str, std::strlen(str) + 1);
  char *text = QEXOsapiUtility_trim(buffer);
  // Text with nothing left after trimming is no error; it gives 0, the same mask as MASK_DEFAULT.
  if (*text == '\0') {
    *value = 0;
    return;
  }
  uint32_t mask = 0;
  char *word = text;
  while (word != nullptr) {
    // The split must come before the trim, so that word ends at its own '|'. "STDIO |
    // FLOATING_POINT" becomes "STDIO " and " FLOATING_POINT", each is trimmed, and the mask is
    // 0x02 + 0x01 = 0x03.
    char *next = DDS_XMLHelper_separateFirstElementFromMask(word);
    char *trimmed = QEXOsapiUtility_trim(word);
    bool known = false;
    for (const MaskWord &w : kMaskWords) {
      for (const char *form : w.forms) {
        if (equalsIgnoringCase(trimmed, form)) {
          mask |= w.bit;
          known = true;
          break;
        }
      }
      // The break above leaves only the loop over the spellings; this one ends the search through
      // the words.
      if (known) break;
    }
    // One unknown word rejects the whole mask. The value is written only after the last word, so
    // it keeps its earlier content. A trailing '|' ends here too, because it yields an empty last
    // word.
    if (!known) {
      DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context, "thread mask expected");
      return;
    }
    word = next;
  }
  *value = mask;
}

namespace {

// Cuts the list in place: "a,b" becomes "a" and the result points at "b" in the same buffer, so
// str must be writable and outlive the result. Null means that no separator was left, whereas "a,"
// returns an empty string, which counts as one more element.
char *separateAt(const char *method, char *str, char separator) {
  DDSLog_precondition(kSubmodule, method, str == ((void *)0), return nullptr);
  char *at = std::strchr(str, separator);
  if (at == nullptr) {
    return nullptr;
  }
  *at = '\0';
  return at + 1;
}

}  // namespace

char *DDS_XMLHelper_separateFirstElementFromCommaSeparatedlist(char *str) {
  return separateAt("DDS_XMLHelper_separateFirstElementFromCommaSeparatedlist", str, ',');
}

char *DDS_XMLHelper_separateFirstElementFromMask(char *str) {
  return separateAt("DDS_XMLHelper_separateFirstElementFromMask", str, '|');
}

DDS_Long DDS_XMLContext_get_current_line_number(const DDS_XMLContext *context) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLContext_get_current_line_number", context == nullptr, "context",
                        return 0);
  return QEXXMLContext_getCurrentLineNumber(context);
}

const char *DDS_XMLHelper_get_attribute_value(const char **attr_list, const char *name) {
  const char *const METHOD_NAME = "DDS_XMLHelper_get_attribute_value";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, attr_list == nullptr, "attr_list", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, name == nullptr, "name", return nullptr);
  // Names and values alternate and a null ends the list, as Expat passes attributes. Stepping by
  // two keeps a value that happens to equal the name from being taken for it. The comparison
  // respects case.
  for (int i = 0; attr_list[i] != nullptr && attr_list[i + 1] != nullptr; i += 2) {
    if (std::strcmp(attr_list[i], name) == 0) {
      return attr_list[i + 1];
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

void DDS_XMLHelper_save_freeform_w_argsI(QEXXMLSaveContext *dst, const char *format, va_list args,
                                         va_list /*args_copy*/) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_freeform_w_argsI",
                      (format == ((void *)0) || dst == ((void *)0)), return);
  // The output is made in one pass, which uses up args, so the second list has no use here. Ending
  // args remains the task of the caller that started it.
  QEXXMLSaveContext_vprint(dst, format, args);
}

void DDS_XMLHelper_save_freeform(QEXXMLSaveContext *dst, const char *format, ...) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_freeform", (format == ((void *)0) || dst == ((void *)0)),
                      return);
  va_list ap;
  va_start(ap, format);
  QEXXMLSaveContext_vprint(dst, format, ap);
  va_end(ap);
}

// Writes one tag; kind is a set of bits, and the order in which they are applied matters. The
// depth drops before the indent, so a closing tag lines up with its opening one, and rises after
// the print, so only the children move inwards. An opening tag at depth 1 with the increment bit
// is written at 1, its children at 2, and the decrement bit brings the closing tag back to 1.
void DDS_XMLHelper_save_tag(const char *tag_name, int32_t kind, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_tag", tag_name == ((void *)0) || dst == ((void *)0), return);
  if ((kind & DDS_XML_TAG_DECREMENT_DEPTH) != 0) {
    --dst->depth;
  }
  if ((kind & DDS_XML_TAG_INDENT) != 0) {
    QEXXMLSaveContext_indent(dst);
  }
  QEXXMLSaveContext_print(dst, "<%s%s>%s", (kind & DDS_XML_TAG_CLOSE) != 0 ? "/" : "", tag_name,
                          (kind & DDS_XML_TAG_NEWLINE) != 0 ? "\n" : "");
  if ((kind & DDS_XML_TAG_INCREMENT_DEPTH) != 0) {
    ++dst->depth;
  }
}

void DDS_XMLHelper_save_bool(const char *tag_name, DDS_Boolean value, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_bool", tag_name == ((void *)0) || dst == ((void *)0), return);
  // Only the low byte decides, and any value in it other than 0 is written as true.
  saveOneLine(tag_name, dst, "%s", (value & 0xFF) != 0 ? "true" : "false");
}

void DDS_XMLHelper_save_int(const char *tag_name, DDS_Long value, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_int", tag_name == ((void *)0) || dst == ((void *)0), return);
  saveOneLine(tag_name, dst, "%d", value);
}

void DDS_XMLHelper_save_long(const char *tag_name, DDS_Long value, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_long", tag_name == ((void *)0) || dst == ((void *)0), return);
  saveOneLine(tag_name, dst, "%d", value);
}

void DDS_XMLHelper_save_unsigned_long(const char *tag_name, DDS_UnsignedLong value, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_unsigned_long", tag_name == ((void *)0) || dst == ((void *)0),
                      return);
  saveOneLine(tag_name, dst, "%u", value);
}

void DDS_XMLHelper_save_length(const char *tag_name, DDS_Long value, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_length", tag_name == ((void *)0) || dst == ((void *)0), return);
  // Only -1 is turned into its word. Another special value such as -2 is written as a number,
  // which DDS_XMLHelper_str_to_int reads back as the same -2.
  if (value == -1) {
    DDS_XMLHelper_save_string(tag_name, "LENGTH_UNLIMITED", dst);
  } else {
    DDS_XMLHelper_save_long(tag_name, value, dst);
  }
}

void DDS_XMLHelper_save_string(const char *tag_name, const char *value, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_string", tag_name == ((void *)0) || dst == ((void *)0), return);
  // A null string writes no element at all, while an empty one writes an element without content,
  // so the two stay distinct in the output.
  if (value == nullptr) {
    return;
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_VALUE_OPEN, dst);
  DDS_XMLHelper_save_escaped_textI(dst, value);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_VALUE_CLOSE, dst);
}

void DDS_XMLHelper_save_octet_array(const char *tag_name, const DDS_Octet *self, DDS_Long length,
                                    QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_octet_array",
                      (tag_name == ((void *)0) || self == ((void *)0) || length < 0 || dst == ((void *)0)), return);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_VALUE_OPEN, dst);
  // The comma goes in front of each octet but the first, so 1, 2, 3 becomes "1,2,3" with none at
  // the end. A length of 0 still writes the empty element, unlike DDS_XMLHelper_save_octet_seq.
  for (DDS_Long i = 0; i < length; ++i) {
    QEXXMLSaveContext_print(dst, i == 0 ? "%u" : ",%u", static_cast<unsigned>(self[i]));
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_VALUE_CLOSE, dst);
}

void DDS_XMLHelper_save_octet_seq(const char *tag_name, const DDS_OctetSeq *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_octet_seq",
                      (tag_name == ((void *)0) || self == ((void *)0) || dst == ((void *)0)), return);
  // The const is cast away for the sequence accessors; this function only reads through the
  // pointer.
  DDS_OctetSeq *seq = const_cast<DDS_OctetSeq *>(self);
  DDS_Long length = DDS_OctetSeq_get_length(seq);
  // An empty sequence leaves no trace in the output, not even an empty element.
  if (length <= 0) {
    return;
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_VALUE_OPEN, dst);
  for (DDS_Long i = 0; i < length; ++i) {
    const DDS_Octet *octet = DDS_OctetSeq_get_reference(seq, i);
    // An octet without a reference is written as 0 and not left out, so the octets after it keep
    // their positions.
    QEXXMLSaveContext_print(dst, i == 0 ? "%u" : ",%u", octet != nullptr ? static_cast<unsigned>(*octet) : 0u);
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_VALUE_CLOSE, dst);
}

void DDS_XMLHelper_save_long_seq(const char *tag_name, const DDS_LongSeq *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_long_seq",
                      (tag_name == ((void *)0) || self == ((void *)0) || dst == ((void *)0)), return);
  DDS_LongSeq *seq = const_cast<DDS_LongSeq *>(self);
  // The enclosing block is written even when the sequence is empty, so the element itself is
  // present either way.
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_OPEN, dst);
  DDS_Long length = DDS_LongSeq_get_length(seq);
  for (DDS_Long i = 0; i < length; ++i) {
    const DDS_Long *element = DDS_LongSeq_get_reference(seq, i);
    // An entry without a reference is skipped, in contrast to the octet sequence, where it is
    // written as 0.
    if (element != nullptr) {
      DDS_XMLHelper_save_long("element", *element, dst);
    }
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_CLOSE, dst);
}

void DDS_XMLHelper_save_string_seq(const char *tag_name, const DDS_StringSeq *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_string_seq",
                      (tag_name == ((void *)0) || self == ((void *)0) || dst == ((void *)0)), return);
  DDS_StringSeq *seq = const_cast<DDS_StringSeq *>(self);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_OPEN, dst);
  DDS_Long length = DDS_StringSeq_get_length(seq);
  for (DDS_Long i = 0; i < length; ++i) {
    char **element = DDS_StringSeq_get_reference(seq, i);
    // This tests the slot and not the string in it. A null string passes the test but is then
    // dropped by DDS_XMLHelper_save_string, so the output can hold fewer elements than the
    // sequence.
    if (element != nullptr) {
      DDS_XMLHelper_save_string("element", *element, dst);
    }
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_CLOSE, dst);
}

void DDS_XMLHelper_save_sequence_number(const char *tag_name, const DDS_SequenceNumber_t *self,
                                        QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_save_sequence_number",
                      tag_name == ((void *)0) || dst == ((void *)0), return);
  // A missing number is allowed and writes nothing; only a missing tag name or destination breaks
  // the precondition.
  if (self == nullptr) {
    return;
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_VALUE_OPEN, dst);
  // The high half is signed and the low half unsigned, so a low half with its top bit set is not
  // written as a negative number.
  DDS_XMLHelper_save_long("high", self->high, dst);
  DDS_XMLHelper_save_unsigned_long("low", self->low, dst);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_VALUE_CLOSE, dst);
}

// ---------------------------------------------------------------------------------------------
// The object tree
// ---------------------------------------------------------------------------------------------

DDS_XMLObject *DDS_XMLHelper_get_child_by_name(DDS_XMLObject *xmlParent, const char *xmlChildName) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_get_child_by_name",
                      xmlParent == ((void *)0) || xmlChildName == ((void *)0), return nullptr);
  return QEXXMLObject_lookUpChild(xmlParent, xmlChildName);
}

DDS_XMLObject *DDS_XMLHelper_get_child_by_name_and_tag(DDS_XMLObject *xmlParent, const char *xmlChildName,
                                                       const char *tag_name) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_get_child_by_name_and_tag",
                      xmlParent == ((void *)0) || xmlChildName == ((void *)0) || tag_name == ((void *)0),
                      return nullptr);
  // The lookup goes by name alone and the tag is checked afterwards. When the child found has
  // another tag the answer is null, and no further child of that name is looked for.
  DDS_XMLObject *child = QEXXMLObject_lookUpChild(xmlParent, xmlChildName);
  if (child == nullptr) {
    return nullptr;
  }
  const char *tag = QEXXMLObject_getTagName(child);
  return tag != nullptr && std::strcmp(tag, tag_name) == 0 ? child : nullptr;
}

const char *DDS_XMLHelper_get_qualified_base_name(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_get_qualified_base_name", self == ((void *)0), return nullptr);
  DDS_XMLObject *base = QEXXMLObject_getBase(self);
  if (base == nullptr) {
    return nullptr;
  }
  const char *name = QEXXMLObject_getFullyQualifiedName(base);
  // Drops the leading scope mark, so "::Lib::Base" becomes "Lib::Base". The result points into the
  // same string and is not a copy, so it must not be freed.
  if (name != nullptr && name[0] == ':' && name[1] == ':') {
    name += 2;
  }
  return name;
}

DDS_Boolean DDS_XMLHelper_is_parent_and_child(DDS_XMLObject *parent, DDS_XMLObject *child) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_is_parent_and_child",
                      child == ((void *)0) || parent == ((void *)0), return 0);
  // The pointers decide first. Once they are equal both names below come from one object, so the
  // name test then asks in effect whether the object has a qualified name.
  DDS_XMLObject *actual = QEXXMLObject_getParent(child);
  if (actual == nullptr || actual != parent) {
    return 0;
  }
  const char *left = QEXXMLObject_getFullyQualifiedName(actual);
  const char *right = QEXXMLObject_getFullyQualifiedName(parent);
  return left != nullptr && right != nullptr && std::strcmp(left, right) == 0 ? 1 : 0;
}

DDS_XMLObject *DDS_XMLHelper_lookupXmlTypeCode(DDS_XMLObject *xmlRoot, const char *name) {
  const char *const METHOD_NAME = "DDS_XMLHelper_lookupXmlTypeCode";
  DDSLog_precondition(kSubmodule, METHOD_NAME, xmlRoot == ((void *)0), return nullptr);
  // A null name returns quietly, while a name that is not found is logged as an error.
  if (name == nullptr) {
    return nullptr;
  }
  DDS_XMLObject *found = nullptr;
  // The name is looked up from each direct child of the root in turn, and the first hit ends the
  // walk; a type of the same name under a later child is not considered.
  for (DDS_XMLObject *child = QEXXMLObject_getFirstChild(xmlRoot); child != nullptr && found == nullptr;
       child = QEXXMLObject_getNextSibling(child)) {
    found = QEXXMLObject_lookUp(child, name);
  }
  if (found == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "XMLTypeCode");
    return nullptr;
  }
  // Elements that are not types can carry the name as well, so only these five tags are accepted.
  // A hit with another tag gives a message and null, and the search does not resume.
  static constexpr const char *kTypeTags[] = {"struct", "union", "enum", "valuetype", "sparse_valuetype"};
  const char *tag = QEXXMLObject_getTagName(found);
  for (const char *typeTag : kTypeTags) {
    if (tag != nullptr && std::strcmp(tag, typeTag) == 0) {
      return found;
    }
  }
  QEXLog_printf("%s: Type element with name \"%s\" is not a type definition\n", METHOD_NAME, name);
  return nullptr;
}

namespace {

// The tree print, bounded by the parser's depth limit so that no tree exhausts the stack.
void printTree(DDS_XMLObject *object, int level, int remaining) {
  const char *tag = QEXXMLObject_getTagName(object);
  const char *name = QEXXMLObject_getName(object);
  // The empty string padded to a width of level * 2 makes the indent: level 3 gives six spaces.
  std::printf("%*s<%s name=\"%s\">\n", level * 2, "", tag != nullptr ? tag : "", name != nullptr ? name : "");
  // At the limit the element itself is still printed, but its children are left out without a
  // message.
  if (remaining > 0) {
    for (DDS_XMLObject *child = QEXXMLObject_getFirstChild(object); child != nullptr;
         child = QEXXMLObject_getNextSibling(child)) {
      printTree(child, level + 1, remaining - 1);
    }
  }
  std::printf("%*s</%s>\n", level * 2, "", tag != nullptr ? tag : "");
}

}  // namespace

void DDS_XMLHelper_print_xml_tree(DDS_XMLObject *root, int level) {
  DDSLog_precondition(kSubmodule, "DDS_XMLHelper_print_xml_tree", root == ((void *)0), return);
  constexpr int kMaxLevel = 100000;
  // The level is held between 0 and 100000 so that doubling it for the indent cannot overflow. A
  // negative level would not mean no indent, since printf takes a negative width as left-justified
  // padding of the same size.
  printTree(root, level < 0 ? 0 : (level > kMaxLevel ? kMaxLevel : level), QEXXMLParser_MAX_DEPTH);
}
